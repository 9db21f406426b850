// Files and folders by path: remove, rename, create, permissions, listing.
#include <windows.h>

#include <direct.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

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

bool IsDots(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

} // namespace

bool FileRemove(const GWCHAR* path) { return PathGiven(path) && _wremove(W(path)) == 0; }

bool RenameNoReplace(const GWCHAR* from, const GWCHAR* to)
{
    if (!PathGiven(from) || !PathGiven(to))
        return false;
    return MoveFileExW(W(from), W(to), MOVEFILE_COPY_ALLOWED) ? true : FailWithLastError();
}

bool RenameReplace(const GWCHAR* from, const GWCHAR* to)
{
    if (!PathGiven(from) || !PathGiven(to))
        return false;
    return MoveFileExW(W(from), W(to), MOVEFILE_REPLACE_EXISTING) ? true : FailWithLastError();
}

bool FolderCreate(const GWCHAR* path) { return PathGiven(path) && _wmkdir(W(path)) == 0; }

bool FolderRemove(const GWCHAR* path) { return PathGiven(path) && _wrmdir(W(path)) == 0; }

bool FileSetWritable(const GWCHAR* path, bool writable)
{
    return PathGiven(path) && _wchmod(W(path), writable ? (_S_IREAD | _S_IWRITE) : _S_IREAD) == 0;
}

bool FolderList(const GWCHAR* folder, std::vector<FolderEntry>* entries)
{
    if (!PathGiven(folder))
        return false;
    std::u16string pattern(folder);
    if (pattern.back() != u'\\' && pattern.back() != u'/' && pattern.back() != u':')
        pattern.push_back(u'\\');
    pattern.push_back(u'*');
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(W(pattern.c_str()), &data);
    if (h == INVALID_HANDLE_VALUE) {
        // An empty folder without "." and ".." (a root) has no entries.
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            return FailWithLastError();
        if (entries)
            entries->clear();
        return true;
    }
    std::vector<FolderEntry> out;
    do {
        if (IsDots(data.cFileName))
            continue;
        FolderEntry e;
        e.name = G(data.cFileName);
        e.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        out.push_back(std::move(e));
    } while (FindNextFileW(h, &data));
    DWORD err = GetLastError();
    FindClose(h);
    if (err != ERROR_NO_MORE_FILES) {
        errno = detail::ErrnoOf(err);
        return false;
    }
    if (entries)
        *entries = std::move(out);
    return true;
}

} // namespace os
} // namespace duvuro
