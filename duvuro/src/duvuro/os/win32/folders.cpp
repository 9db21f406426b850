// Files and folders by path: remove, rename, create, permissions, listing.
#include <windows.h>

#include <direct.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/win32/win32_error.h"
#include "duvuro/os/win32/win32_text.h"

namespace duvuro {
namespace os {

namespace {

using detail::FailWithLastError;
using detail::G;
using detail::PathGiven;
using detail::W;

// Removes, renames, creates and lists files and folders by path, turning system errors into errno
// values. A listing runs through a FolderReader: FolderReadOpen fetches the first entry ahead,
// FolderReadNext hands that out before asking for more, and FolderReadClose frees the reader;
// FolderList drives all three. An errno of 0 from FolderReadNext tells the end of a listing from
// an error. Emptying a folder recurses through EmptyFolder, which carries on past a failure and
// reports the first one.
bool IsDots(const wchar_t* name)
{
    // The name "..." fails at its third character and ".a" at its second; the tests run left to
    // right, so none reads past the terminator.
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

} // namespace

bool FileRemove(const GWCHAR* path) { return PathGiven(path) && _wremove(W(path)) == 0; }

bool RenameNoReplace(const GWCHAR* from, const GWCHAR* to)
{
    if (!PathGiven(from) || !PathGiven(to))
        return false;
    // Without the replace flag an existing target makes the call fail. The copy flag lets a file
    // move to another volume by copy and delete.
    return MoveFileExW(W(from), W(to), MOVEFILE_COPY_ALLOWED) ? true : FailWithLastError();
}

bool RenameReplace(const GWCHAR* from, const GWCHAR* to)
{
    if (!PathGiven(from) || !PathGiven(to))
        return false;
    // Copying is not allowed here, so a move to another volume fails instead of falling back to
    // copy and delete.
    return MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING) ? true : FailWithLastError();
}

bool FolderCreate(const GWCHAR* path) { return PathGiven(path) && _wmkdir(W(path)) == 0; }

bool FolderRemove(const GWCHAR* path) { return PathGiven(path) && _wrmdir(W(path)) == 0; }

bool FileSetWritable(const GWCHAR* path, bool writable)
{
    return PathGiven(path) && _wchmod(W(path), writable ? (_S_IREAD | _S_IWRITE) : _S_IREAD) == 0;
}

// One listing in progress. FindFirstFileW opens the search and fetches an entry in the same call,
// hence the pending flag; find stays INVALID_HANDLE_VALUE when the folder has no entries at all.
struct FolderReader {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data;
    std::u16string folder; // with its separator, for the entries' paths
    bool pending = false;  // data holds an entry not yet handed out
};

namespace {

// "folder\" and "folder\*"; a folder that ends with a separator or a drive's
// colon takes no other.
std::u16string WithSeparator(const GWCHAR* folder)
{
    std::u16string text(folder);
    // "C:\x" becomes "C:\x\", but "C:" stays as it is, because a separator would turn the drive's
    // current folder into its root. The text must not be empty, or back() is undefined.
    if (text.back() != u'\\' && text.back() != u'/' && text.back() != u':')
        text.push_back(u'\\');
    return text;
}

// The kind of an entry. The find data of a reparse point (a symbolic link,
// a junction) describes the link; its target's kind is asked for by path.
void ReadKind(const std::u16string& folder, const WIN32_FIND_DATAW& data, FolderEntry* entry)
{
    DWORD attributes = data.dwFileAttributes;
    entry->isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry->isBroken = false;
    entry->isOther = false;
    if (entry->isLink) {
        // FILE_FLAG_BACKUP_SEMANTICS in the call below is needed to open a folder; without it a
        // link to a folder would be reported as broken.
        const std::u16string path = folder + G(data.cFileName);
        // CreateFileW follows the link; a link to nothing cannot be opened.
        HANDLE h =
            CreateFileW(W(path.c_str()), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION info;
        // A target that exists but cannot be opened or queried counts as broken too, and with its
        // attributes cleared the entry is not a folder.
        if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) {
            entry->isBroken = true;
            attributes = 0;
        } else {
            attributes = info.dwFileAttributes;
        }
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    entry->isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int ErrnoOfLastError() { return detail::ErrnoOf(GetLastError()); }

// Empties a folder (given with its separator); the first failure's errno, or 0.
int EmptyFolder(const std::u16string& folder)
{
    const std::u16string pattern = folder + u"*";
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(W(pattern.c_str()), &data);
    // A folder without even the dot entries answers ERROR_FILE_NOT_FOUND, which means it is empty
    // already.
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : ErrnoOfLastError();
    // The names are gathered and the search closed before anything is removed, so deletions cannot
    // disturb the enumeration and no search handle stays open on a folder about to be removed.
    std::vector<std::pair<std::u16string, DWORD>> names;
    do {
        if (!IsDots(data.cFileName))
            names.emplace_back(G(data.cFileName), data.dwFileAttributes);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    int failure = 0;
    for (const auto& entry : names) {
        const std::u16string path = folder + entry.first;
        const DWORD attributes = entry.second;
        int e = 0;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // The link itself goes, never what it leads to: a link to a
            // folder is removed as a folder, which removes the link only.
            const BOOL done = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(W(path.c_str()))
                                                                      : DeleteFileW(W(path.c_str()));
            e = done ? 0 : ErrnoOfLastError();
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            e = EmptyFolder(path + u"\\");
            // The removal is tried even after a failure inside, but its own error counts only when
            // e is 0; otherwise a "not empty" error would hide the cause deeper down.
            if (!RemoveDirectoryW(W(path.c_str())) && e == 0)
                e = ErrnoOfLastError();
        } else if (!DeleteFileW(W(path.c_str()))) {
            e = ErrnoOfLastError();
        }
        if (e && !failure)
            failure = e;
    }
    return failure;
}

} // namespace

FolderReader* FolderReadOpen(const GWCHAR* folder)
{
    if (!PathGiven(folder))
        return nullptr;
    FolderReader* reader = new (std::nothrow) FolderReader;
    if (!reader) {
        errno = ENOMEM;
        return nullptr;
    }
    reader->folder = WithSeparator(folder);
    const std::u16string pattern = reader->folder + u"*";
    reader->find = FindFirstFileW(W(pattern.c_str()), &reader->data);
    if (reader->find == INVALID_HANDLE_VALUE) {
        // Taken before the delete, which may change the last error.
        const DWORD err = GetLastError();
        // An empty folder without "." and ".." (a root) has no entries.
        if (err != ERROR_FILE_NOT_FOUND) {
            delete reader;
            errno = detail::ErrnoOf(err);
            return nullptr;
        }
    } else {
        reader->pending = true;
    }
    return reader;
}

bool FolderReadNext(FolderReader* reader, FolderEntry* entry)
{
    if (!reader || !entry) {
        errno = EBADF;
        return false;
    }
    // A folder opened without entries ends at once, with the errno of 0 that FolderList takes as
    // success.
    if (reader->find == INVALID_HANDLE_VALUE) {
        errno = 0;
        return false;
    }
    for (;;) {
        if (!reader->pending) {
            if (!FindNextFileW(reader->find, &reader->data)) {
                const DWORD err = GetLastError();
                errno = err == ERROR_NO_MORE_FILES ? 0 : detail::ErrnoOf(err);
                return false;
            }
        }
        reader->pending = false;
        if (IsDots(reader->data.cFileName))
            continue;
        entry->name = G(reader->data.cFileName);
        ReadKind(reader->folder, reader->data, entry);
        return true;
    }
}

int FolderReadClose(FolderReader* reader)
{
    if (!reader) {
        errno = EBADF;
        return -1;
    }
    // The reader is freed even when FindClose fails, so it must not be used again after either
    // result.
    const bool ok = reader->find == INVALID_HANDLE_VALUE || FindClose(reader->find);
    delete reader;
    return ok ? 0 : -1;
}

bool FolderList(const GWCHAR* folder, std::vector<FolderEntry>* entries)
{
    FolderReader* reader = FolderReadOpen(folder);
    if (!reader)
        return false;
    std::vector<FolderEntry> out;
    FolderEntry entry;
    while (FolderReadNext(reader, &entry))
        out.push_back(entry);
    // Saved at once, because closing the reader may change errno.
    const int e = errno;
    FolderReadClose(reader);
    if (e != 0) {
        errno = e;
        return false;
    }
    // Reached only after a complete listing, so a failure leaves the caller's vector untouched.
    if (entries)
        *entries = std::move(out);
    return true;
}

bool FolderRemoveContents(const GWCHAR* folder)
{
    if (!PathGiven(folder))
        return false;
    std::u16string top(folder);
    // Only the attribute query uses the shortened path; EmptyFolder gets the folder as given. A
    // lone separator is kept.
    while (top.size() > 1 && (top.back() == u'\\' || top.back() == u'/'))
        top.pop_back();
    const DWORD attributes = GetFileAttributesW(W(top.c_str()));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FailWithLastError();
    // A link is refused with ELOOP even when it leads to a folder, since emptying through it would
    // delete the contents of its target.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        errno = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ELOOP : ENOTDIR;
        return false;
    }
    const int e = EmptyFolder(WithSeparator(folder));
    // Written on success too, as 0.
    errno = e;
    return e == 0;
}

} // namespace os
} // namespace duvuro
