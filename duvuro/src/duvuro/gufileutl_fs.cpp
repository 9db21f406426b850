// GuFileUtl: what the path names on disk — existence, write access, size,
// dates, copying, renaming, removing, and creating and removing folders.
#include <cstdio>
#include <string>
#include <vector>

#include "duvuro/detail/gutext.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gupath.h"
#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"

namespace {

namespace os = duvuro::os;

using duvuro::detail::IsPathSeparator;

std::u16string Normalized(const GWCHAR* text)
{
    std::u16string copy(text ? text : u"");
    copy.resize(size_t(GuPathNormalizeW(&copy[0]) - copy.data()));
    return copy;
}

// Normalised, without trailing separators (a root keeps its own).
std::u16string Bare(const GWCHAR* text)
{
    std::u16string copy = Normalized(text);
    copy.resize(duvuro::detail::PathLengthWithoutTrailingSeparators(copy.c_str()));
    return copy;
}

// Normalised, without trailing separators, then with exactly one.
std::u16string AsFolder(const GWCHAR* text)
{
    std::u16string copy = Normalized(Bare(text).c_str());
    if (!copy.empty() && !IsPathSeparator(copy.back()))
        copy += u'\\';
    return copy;
}

bool Status(const GuString& path, os::FileStatus* status) { return !path.IsEmpty() && os::FileStat(path, status); }

} // namespace

// ---- tests -----------------------------------------------------------------------------------------

bool GuFileUtl::FileIsExisting() const { return !IsEmpty() && GuPathFileExistsW(m_strPath); }

bool GuFileUtl::DirectoryIsExisting() const { return GuPathDirectoryExistsW(m_strPath); }

bool GuFileUtl::DirectoryHasWritePermission() const
{
    return GuPathDirectoryHasWriteAccessW(AsFolder(m_strPath).c_str());
}

bool GuFileUtl::FileHasWritePermission() const { return !IsEmpty() && os::FileAccess(m_strPath, os::AccessWrite); }

bool GuFileUtl::SetFileWritePermission() const
{
    // The owner's write permission, which is what clearing a read-only
    // attribute grants; the group's and others' permissions stay as they are.
    if (IsEmpty())
        return false;
    os::FileSetWritable(m_strPath, true);
    return os::FileAccess(m_strPath, os::AccessWrite);
}

bool GuFileUtl::IsDirectoryName(const GWCHAR* path)
{
    os::FileStatus status;
    return path && os::FileStat(Bare(path).c_str(), &status) && status.isFolder;
}

bool GuFileUtl::IsFileName(const GWCHAR* path)
{
    os::FileStatus status;
    return path && os::FileStat(Bare(path).c_str(), &status) && !status.isFolder;
}

int64_t GuFileUtl::GetFileSize(const GWCHAR* path)
{
    if (!path)
        return 0;
    os::FileStatus status;
    if (os::FileStat(path, &status) && status.size != 0)
        return status.size;
    // Files whose status tells no size (those of /proc, say) are measured.
    std::FILE* stream = os::StreamOpen(path, "rt");
    if (!stream)
        return 0;
    const int64_t size = os::StreamSize(stream);
    std::fclose(stream);
    return size < 0 ? 0 : size;
}

GuDate GuFileUtl::GetFileCreationDate() const
{
    os::FileStatus status;
    return Status(m_strPath, &status) ? GuDate(status.created) : GuDate();
}

GuDate GuFileUtl::GetFileLastAccessDate() const
{
    os::FileStatus status;
    return Status(m_strPath, &status) ? GuDate(status.accessed) : GuDate();
}

GuDate GuFileUtl::GetFileLastModifDate() const
{
    os::FileStatus status;
    return Status(m_strPath, &status) ? GuDate(status.modified) : GuDate();
}

// ---- copying, removing, renaming ----------------------------------------------------------------------

bool GuFileUtl::CopyIn(const GWCHAR* target) const
{
    if (!target || !*target || IsEmpty())
        return false;
    const int64_t size = GetFileSize(m_strPath);
    const int source = os::FdOpen(m_strPath, os::OpenRead | os::OpenBinary, os::FilePermission::Writable);
    if (source < 0)
        return false;
    if (os::FileExists(target) && !os::FileAccess(target, os::AccessWrite)) {
        os::FdClose(source);
        return false;
    }
    // The copy is written beside the target under a free name and moved over
    // it only once complete, so a failed read or write never costs the
    // target, and a copy onto the source itself keeps it.
    GuString written;
    int output = -1;
    for (int attempt = 0; attempt < 8 && output < 0; ++attempt) {
        written = GetFreeFileName(target, false);
        if (written.IsEmpty())
            break;
        output = os::FdOpen(written, os::OpenWrite | os::OpenCreate | os::OpenExclusive | os::OpenBinary,
                            os::FilePermission::Writable);
        if (output < 0 && !os::FileExists(written))
            break; // not a lost race for the name: the folder refuses it
    }
    if (output < 0) {
        os::FdClose(source);
        return false;
    }
    bool ok = true;
    if (size > 0) {
        std::vector<unsigned char> block(4096);
        for (;;) {
            const int64_t got = os::FdRead(source, block.data(), block.size());
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            if (os::FdWrite(output, block.data(), size_t(got)) != got) {
                ok = false;
                break;
            }
        }
    }
    os::FdClose(source);
    ok = os::FdClose(output) && ok;
    const bool inPlace = GuWcsCmp(written, Bare(target).c_str()) == 0;
    if (ok && !inPlace)
        ok = os::RenameReplace(written, target);
    if (!ok)
        os::FileRemove(written);
    return ok;
}

bool GuFileUtl::Remove() const { return !IsEmpty() && os::FileRemove(m_strPath); }

bool GuFileUtl::RemoveAFile(const GWCHAR* path) { return path && os::FileRemove(Bare(path).c_str()); }

bool GuFileUtl::RenameIn(const GWCHAR* newName) const
{
    if (!newName || !*newName || IsEmpty())
        return false;
    std::u16string to;
    if (!GuPathIsRelativeW(newName)) {
        to = newName;
    } else {
        // A relative new name lies in the folder that holds the entry; for a
        // folder path ('C:\x\dir\') that is its parent, not the folder itself.
        GuFileUtl self(Bare(m_strPath).c_str(), false);
        const GuString folder(self.ExtractPath(PartDrive | PartFolder));
        GuFileUtl name(Bare(newName).c_str(), false);
        const GWCHAR* absolute = name.GetAbsolutePath(folder, false);
        to = absolute && *absolute ? std::u16string(absolute) : std::u16string(newName);
    }
    // Never over an existing entry: the rename fails where the target exists,
    // on every system.
    return os::RenameNoReplace(Bare(m_strPath).c_str(), Bare(to.c_str()).c_str());
}

bool GuFileUtl::Rename(const GWCHAR* path, bool isDirectory, const GWCHAR* newName)
{
    if (!path || !*path || !newName || !*newName)
        return false;
    return GuFileUtl(path, isDirectory).RenameIn(newName);
}

bool GuFileUtl::SetAsCurrentDirectory() const
{
    std::u16string folder = Normalized(m_strPath);
    if (folder.empty() || !IsPathSeparator(folder.back()))
        folder += u'\\';
    return GuPathDirectoryExistsW(folder.c_str()) && os::SetCurrentFolder(folder.c_str());
}

// ---- folders --------------------------------------------------------------------------------------------

bool GuFileUtl::CreateDir()
{
    if (GuPathDirectoryExistsW(m_strPath))
        return true;
    GuObjectArrayTempl<GuString> folders;
    bool unc = false;
    const uint64_t count = GetSubDirectories(folders, unc);
    if (count == 0 || (unc && count == 1))
        return true;
    GWCHAR drive[3] = {0};
    GWCHAR folder[257] = {0};
    GuPathSplitW(m_strPath, drive, folder, nullptr, nullptr);
    // The walk starts at the path's root: the drive, then the root separator
    // of an absolute folder part, so a relative path grows in the current
    // folder and an absolute one ('\tmp\x') never does.
    std::u16string walk(drive);
    size_t first = 0;
    if (unc && !drive[0]) {
        walk = u"\\\\";
        walk += static_cast<const GWCHAR*>(folders[0]);
        first = 1;
    } else if (IsPathSeparator(folder[0])) {
        walk += u'\\';
    }
    for (size_t i = first; i < folders.GetSize(); ++i) {
        if (folders[i].IsEmpty())
            continue;
        if (!walk.empty() && !IsPathSeparator(walk.back()) && !(walk.size() == 2 && walk[1] == u':'))
            walk += u'\\';
        walk += static_cast<const GWCHAR*>(folders[i]);
        if (!GuPathDirectoryExistsW(walk.c_str()) && !os::FolderCreate(walk.c_str())) {
            GuError_SetFromErrno(u"%s", walk.c_str());
            return false;
        }
    }
    return GuPathDirectoryExistsW(m_strPath);
}

bool GuFileUtl::RemoveDir() const
{
    const std::u16string folder = AsFolder(m_strPath);
    if (folder.empty())
        return false;
    if (!GuPathDirectoryExistsW(folder.c_str())) {
        // Nothing to remove is done; a file there is no folder removed.
        return !os::FileExists(Bare(folder.c_str()).c_str());
    }
    if (os::FolderRemove(folder.c_str()))
        return true;
    std::vector<os::FolderEntry> entries;
    if (!os::FolderList(folder.c_str(), &entries)) {
        GuError_SetFromErrno(u"%s", folder.c_str());
        return false;
    }
    for (int pass = 0; pass < 2; ++pass) {
        // Files first, then the subfolders, which go only when empty.
        for (const os::FolderEntry& entry : entries) {
            if (entry.isFolder != (pass == 1))
                continue;
            const std::u16string child = folder + entry.name;
            if (!(entry.isFolder ? os::FolderRemove(child.c_str()) : os::FileRemove(child.c_str()))) {
                GuError_SetFromErrno(u"%s", child.c_str());
                return false;
            }
        }
    }
    if (!os::FolderRemove(folder.c_str())) {
        GuError_SetFromErrno(u"%s", folder.c_str());
        return false;
    }
    return true;
}

bool GuFileUtl::CreateADirectory(const GWCHAR* path)
{
    if (!path)
        return false;
    GuFileUtl folder(path, true);
    return folder.CreateDir();
}

bool GuFileUtl::RemoveADirectory(const GWCHAR* path)
{
    if (!path)
        return false;
    if (GuFileUtl(path, true).RemoveDir())
        return true;
    return GuPathFileExistsW(path) && GuFileUtl(path, false).RemoveDir();
}
