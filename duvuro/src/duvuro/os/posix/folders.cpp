// Files and folders by path: remove, rename, create, permissions, listing.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_utf8.h"

namespace duvuro {
namespace os {

namespace {

using detail::FromSystemText;
using detail::SystemPath;

// Where renameat2 cannot refuse a target itself (an old kernel, a file
// system without RENAME_NOREPLACE): a file is linked to its new name, which
// fails on an existing target, and its old name removed; a folder can only
// be tested first, with a window in which the test and the rename race.
bool RenameNoReplaceFallback(const std::string& from, const std::string& to)
{
    struct stat s;
    if (lstat(from.c_str(), &s) != 0)
        return false;
    if (!S_ISDIR(s.st_mode)) {
        if (link(from.c_str(), to.c_str()) == 0) {
            if (unlink(from.c_str()) == 0)
                return true;
            int e = errno;
            unlink(to.c_str());
            errno = e;
            return false;
        }
        if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP))
            return false;
    }
    if (lstat(to.c_str(), &s) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

bool FileRemove(const GWCHAR* path)
{
    std::string p;
    return SystemPath(path, &p) && unlink(p.c_str()) == 0;
}

bool RenameNoReplace(const GWCHAR* from, const GWCHAR* to)
{
    std::string f, t;
    if (!SystemPath(from, &f) || !SystemPath(to, &t))
        return false;
    if (renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    return RenameNoReplaceFallback(f, t);
}

bool RenameReplace(const GWCHAR* from, const GWCHAR* to)
{
    std::string f, t;
    return SystemPath(from, &f) && SystemPath(to, &t) && rename(f.c_str(), t.c_str()) == 0;
}

bool FolderCreate(const GWCHAR* path)
{
    std::string p;
    return SystemPath(path, &p) && mkdir(p.c_str(), 0777) == 0;
}

bool FolderRemove(const GWCHAR* path)
{
    std::string p;
    return SystemPath(path, &p) && rmdir(p.c_str()) == 0;
}

bool FileSetWritable(const GWCHAR* path, bool writable)
{
    std::string p;
    struct stat s;
    if (!SystemPath(path, &p) || stat(p.c_str(), &s) != 0)
        return false;
    // Only the owner's write bit moves: group and world bits stay as set.
    mode_t mode = s.st_mode & 07777;
    mode = writable ? (mode | S_IWUSR) : (mode & ~mode_t(S_IWUSR));
    return chmod(p.c_str(), mode) == 0;
}

bool FolderList(const GWCHAR* folder, std::vector<FolderEntry>* entries)
{
    std::string p;
    if (!SystemPath(folder, &p))
        return false;
    DIR* dir = opendir(p.c_str());
    if (!dir)
        return false;
    int dfd = dirfd(dir);
    std::vector<FolderEntry> out;
    for (;;) {
        errno = 0;
        struct dirent* e = readdir(dir);
        if (!e)
            break;
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        FolderEntry entry;
        entry.name = FromSystemText(e->d_name, std::strlen(e->d_name));
        if (e->d_type == DT_DIR) {
            entry.isFolder = true;
        } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat s;
            entry.isFolder = fstatat(dfd, e->d_name, &s, 0) == 0 && S_ISDIR(s.st_mode);
        }
        out.push_back(std::move(entry));
    }
    int e = errno;
    closedir(dir);
    if (e != 0) {
        errno = e;
        return false;
    }
    if (entries)
        *entries = std::move(out);
    return true;
}

} // namespace os
} // namespace duvuro
