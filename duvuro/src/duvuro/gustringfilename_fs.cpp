// GuStringFileName: what the path names on disk — existence, write access,
// size, dates, copying, renaming, and creating and removing folders.
#include <string>
#include <vector>

#include "duvuro/detail/gutext.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gufilefind.h"
#include "duvuro/gupath.h"
#include "duvuro/gustringfilename.h"
#include "duvuro/os/guos.h"

namespace {

namespace os = duvuro::os;

using duvuro::detail::IsPathSeparator;

// A normalised copy with "\" appended; an empty path stays empty, which
// names no folder (never the root).
GuString AsFolder(const GuString& path)
{
    if (path.IsEmpty())
        return GuString();
    GuStringFileName copy(path);
    copy.Normalize();
    GuString text = copy.GetString();
    if (text.IsEmpty() || !IsPathSeparator(text.GetAt(text.GetLength() - 1)))
        text += u'\\';
    return text;
}

bool Status(const GuString& path, os::FileStatus* status) { return !path.IsEmpty() && os::FileStat(path, status); }

} // namespace

bool GuStringFileName::FileIsExisting() const { return GuPathFileExistsW(m_strPath); }

bool GuStringFileName::DirectoryIsExisting() const { return GuPathDirectoryExistsW(m_strPath); }

bool GuStringFileName::FileHasWritePermission() const
{
    return !m_strPath.IsEmpty() && os::FileAccess(m_strPath, os::AccessWrite);
}

bool GuStringFileName::DirectoryHasWritePermission() const
{
    const GuString folder = AsFolder(m_strPath);
    return GuPathDirectoryExistsW(folder) && os::FileAccess(folder, os::AccessWrite);
}

bool GuStringFileName::SetFileWritePermission() const
{
    if (m_strPath.IsEmpty())
        return false;
    os::FileSetWritable(m_strPath, true);
    return os::FileAccess(m_strPath, os::AccessWrite);
}

int64_t GuStringFileName::GetFileSize() const
{
    os::FileStatus status;
    return Status(m_strPath, &status) ? status.size : 0;
}

GuDate GuStringFileName::GetFileCreationDate() const
{
    os::FileStatus status;
    return Status(m_strPath, &status) ? GuDate(status.created) : GuDate();
}

GuDate GuStringFileName::GetFileLastAccessDate() const
{
    os::FileStatus status;
    return Status(m_strPath, &status) ? GuDate(status.accessed) : GuDate();
}

GuDate GuStringFileName::GetFileLastModifDate() const
{
    os::FileStatus status;
    return Status(m_strPath, &status) ? GuDate(status.modified) : GuDate();
}

bool GuStringFileName::Remove() const { return !m_strPath.IsEmpty() && os::FileRemove(m_strPath); }

bool GuStringFileName::RenameIn(const GWCHAR* newName) const
{
    return newName && *newName && !m_strPath.IsEmpty() && os::RenameNoReplace(m_strPath, newName);
}

bool GuStringFileName::CopyIn(const GWCHAR* target) const
{
    // The path object's copy, which writes beside the target and moves the
    // copy over it once whole, so a failed copy never costs the target.
    return !m_strPath.IsEmpty() && GuFileUtl(m_strPath, false).CopyIn(target);
}

uint64_t GuStringFileName::CopyDirectoryFilesIn(const GuStringFileName& target) const
{
    const GuString into = target.GetPathName();
    GuString pattern = GetPathName();
    pattern += u"*";
    GuFileFind find;
    GuString found;
    uint64_t copied = 0;
    for (bool more = find.FindFirstFileNameEx(pattern, found, GuFileFind::Files); more;
         more = find.FindNextFileName(found)) {
        GuString to(into);
        to += GuPathFindFileNameW(found);
        if (GuStringFileName(found).CopyIn(to))
            ++copied;
    }
    return copied;
}

bool GuStringFileName::CreateADirectory()
{
    // The path is taken as a folder: 'C:\d\e' makes e too.
    const GuString folder = AsFolder(m_strPath);
    if (GuPathDirectoryExistsW(folder))
        return true;
    GuStringFileName asFolder(folder);
    GuObjectArrayTempl<GuString> folders;
    bool unc = false;
    const uint64_t count = asFolder.GetSubDirectories(folders, unc);
    if (count == 0 || (unc && count == 1))
        return false;
    const bool relative = asFolder.IsRelativePath();
    GuString walk = asFolder.GetDriveName();
    size_t first = 0;
    if (unc && walk.IsEmpty()) {
        walk = u"\\\\";
        walk += folders[0];
        first = 1;
    }
    for (size_t i = first; i < folders.GetSize(); ++i) {
        if (folders[i].IsEmpty())
            continue;
        if (!(i == 0 && relative))
            walk += u'\\';
        walk += folders[i];
        if (!GuPathDirectoryExistsW(walk) && !os::FolderCreate(walk)) {
            GuError_SetFromErrno(u"%s", static_cast<const GWCHAR*>(walk));
            return false;
        }
    }
    return GuPathDirectoryExistsW(folder);
}

bool GuStringFileName::RemoveDirectory(bool recursive)
{
    const GuString folder = AsFolder(m_strPath);
    if (!GuPathDirectoryExistsW(folder))
        return true;
    // The contents go on folder descriptors, links unfollowed, without a
    // change of the current folder: changing into each folder and removing
    // paths that resolve elsewhere would delete the wrong files.
    if (recursive && !os::FolderRemoveContents(folder)) {
        GuError_SetFromErrno(u"%s", static_cast<const GWCHAR*>(folder));
        return false;
    }
    if (!os::FolderRemove(folder)) {
        GuError_SetFromErrno(u"%s", static_cast<const GWCHAR*>(folder));
        return false;
    }
    return true;
}

uint64_t GuStringFileName::GetChildrenDirectories(GuObjectArrayTempl<GuString>& names) const
{
    names.RemoveAll();
    GuString pattern(m_strPath);
    if (pattern.IsEmpty() || !IsPathSeparator(pattern.GetAt(pattern.GetLength() - 1)))
        pattern += u'\\';
    pattern += u"*";
    GuFileFind find;
    GuString found;
    for (bool more = find.FindFirstFileNameEx(pattern, found, GuFileFind::Folders); more;
         more = find.FindNextFileName(found)) {
        // The name after the folder's own separator, without the one appended.
        const int end = found.GetLength() - 1;
        int start = end;
        while (start > 0 && found.GetAt(start - 1) != u'\\')
            --start;
        names.Add(found.Mid(start, size_t(end - start)));
    }
    return names.GetSize();
}
