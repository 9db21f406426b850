// Path functions that ask the file system: existence of files and folders,
// and write access, tested with a probe file that is gone once closed.
#include <string>

#include "duvuro/guconv.h"
#include "duvuro/guformat.h"
#include "duvuro/detail/gutext.h"
#include "duvuro/gupath.h"
#include "duvuro/os/guos.h"

namespace {

namespace os = duvuro::os;

const GWCHAR kProbeName[] = u".gutf_check";
// Numbered probe names tried when a file of the probe's name is already there.
const int kProbeAttempts = 64;

using duvuro::detail::IsPathSeparator;

// A normalised copy, optionally without its trailing separators (a root
// keeps its own).
std::u16string NormalizedCopy(const GWCHAR* path, bool dropTrailing)
{
    std::u16string copy(path);
    GWCHAR* end = GuPathNormalizeW(&copy[0]);
    copy.resize(size_t(end - copy.data()));
    if (dropTrailing)
        copy.resize(duvuro::detail::PathLengthWithoutTrailingSeparators(copy.c_str()));
    return copy;
}

// Narrow text (ANSI code page, or UTF-8 by the switch) as UTF-16.
bool Widen(const char* text, std::u16string* out)
{
    const int need = GuAnsiToUnicodeConv(text, 0, nullptr, 0);
    if (need <= 0)
        return false;
    out->assign(size_t(need), u'\0');
    const int got = GuAnsiToUnicodeConv(text, 0, &(*out)[0], out->size());
    if (got <= 0)
        return false;
    out->resize(size_t(got) - 1);
    return true;
}

// The folder of a file path: the text before its last separator, where a
// root keeps its separator ('\f' lies in '\', 'C:\f' in 'C:\') and a bare
// name lies in the current folder, 'C:f' in the drive's current folder.
std::u16string FolderOf(const GWCHAR* path)
{
    const size_t root = duvuro::detail::PathRootLength(path);
    // Each result is made whole rather than cut down from a copy of the
    // path: GCC 12 warns (-Wrestrict) on the copy's reassignment.
    const size_t last = std::u16string(path).find_last_of(u"\\/");
    if (last != std::u16string::npos)
        return std::u16string(path, last < root ? root : last);
    if (root == 2)
        return std::u16string(path, 2);
    return std::u16string(u".");
}

bool ProbeFolder(const std::u16string& folder)
{
    GWCHAR probe[GU_MAX_PATH];
    if (!GuPathCombineW(probe, folder.c_str(), kProbeName))
        return false;
    for (int attempt = 1; attempt <= kProbeAttempts; ++attempt) {
        if (attempt > 1) {
            // A user's own ".gutf_check" holds the name: it is left as it is
            // (never opened, truncated or deleted) and a numbered name beside
            // it answers the question instead.
            GWCHAR name[32];
            GuFormatW(name, 32, u"%s_%d", kProbeName, attempt);
            if (!GuPathCombineW(probe, folder.c_str(), name))
                return false;
        }
        os::ProbeFile file;
        switch (os::ProbeFileCreate(probe, &file)) {
        case os::ProbeResult::Created:
            os::ProbeFileClose(&file);
            return true;
        case os::ProbeResult::Failed:
            return false;
        case os::ProbeResult::Exists:
            break;
        }
    }
    return false;
}

} // namespace

bool GuPathFileExistsW(const GWCHAR* path) { return path && os::FileExists(path); }

bool GuPathDirectoryExistsW(const GWCHAR* path)
{
    if (!path || !*path)
        return false;
    const std::u16string copy = NormalizedCopy(path, true);
    os::FileStatus status;
    if (os::FileStat(copy.c_str(), &status))
        return status.isFolder;
    if (copy.size() >= 2 && IsPathSeparator(copy[0]) && copy[1] == copy[0]) {
        // A UNC root cannot be queried: whether the process can change into
        // it answers, and the current folder is put back at once.
        std::u16string saved;
        const bool haveSaved = os::CurrentFolder(&saved);
        const bool changed = os::SetCurrentFolder(path);
        if (haveSaved)
            os::SetCurrentFolder(saved.c_str());
        return changed;
    }
    return false;
}

bool GuPathDirectoryHasWriteAccessW(const GWCHAR* path)
{
    if (!path)
        return false;
    const size_t length = std::char_traits<GWCHAR>::length(path);
    if (!GuPathDirectoryExistsW(path) && length > 3 && !GuPathIsDriveNameW(path))
        return false;
    if (length >= size_t(GU_MAX_PATH))
        return false;
    std::u16string copy = NormalizedCopy(path, false);
    if (!os::FileStat(copy.c_str(), nullptr))
        copy.resize(duvuro::detail::PathLengthWithoutTrailingSeparators(copy.c_str()));
    return ProbeFolder(copy);
}

bool GuPathFileHasWriteAccessW(const GWCHAR* path)
{
    if (!path)
        return false;
    if (GuPathFileExistsW(path)) {
        if (std::char_traits<GWCHAR>::length(path) >= size_t(GU_MAX_PATH))
            return false;
        os::FileStatus status;
        return os::FileStat(NormalizedCopy(path, false).c_str(), &status) && status.ownerWrite &&
               os::FileAccess(path, os::AccessWrite);
    }
    return GuPathDirectoryHasWriteAccessW(FolderOf(path).c_str());
}

bool GuPathFileExistsA(const char* path)
{
    std::u16string wide;
    return path && Widen(path, &wide) && GuPathFileExistsW(wide.c_str());
}

bool GuPathDirectoryExistsA(const char* path)
{
    std::u16string wide;
    return path && *path && Widen(path, &wide) && GuPathDirectoryExistsW(wide.c_str());
}

// The narrow forms of the write tests ask first that the path exist, which
// the wide forms do not; the text is converted once for both questions.
bool GuPathDirectoryHasWriteAccessA(const char* path)
{
    std::u16string wide;
    return path && *path && Widen(path, &wide) && GuPathDirectoryExistsW(wide.c_str()) &&
           GuPathDirectoryHasWriteAccessW(wide.c_str());
}

bool GuPathFileHasWriteAccessA(const char* path)
{
    std::u16string wide;
    return path && Widen(path, &wide) && GuPathFileExistsW(wide.c_str()) && GuPathFileHasWriteAccessW(wide.c_str());
}
