// Files and folders by path: remove, rename, create, permissions, listing.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <utility>
#include <vector>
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

struct FolderReader {
    DIR* dir = nullptr;
};

namespace {

bool IsDots(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// The kind of an entry, links followed; d_type spares the status call for
// all but links and file systems that do not fill it in.
void ReadKind(int dfd, const struct dirent* e, FolderEntry* entry)
{
    entry->isFolder = false;
    entry->isOther = false;
    entry->isLink = false;
    entry->isBroken = false;
    switch (e->d_type) {
    case DT_DIR:
        entry->isFolder = true;
        return;
    case DT_REG:
        return;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        entry->isOther = true;
        return;
    }
    struct stat s;
    if (e->d_type == DT_UNKNOWN) {
        if (fstatat(dfd, e->d_name, &s, AT_SYMLINK_NOFOLLOW) != 0) {
            entry->isBroken = true;
            return;
        }
        entry->isLink = S_ISLNK(s.st_mode);
        if (!entry->isLink) {
            entry->isFolder = S_ISDIR(s.st_mode);
            entry->isOther = !entry->isFolder && !S_ISREG(s.st_mode);
            return;
        }
    } else {
        entry->isLink = true;
    }
    if (fstatat(dfd, e->d_name, &s, 0) != 0) {
        entry->isBroken = true;
        return;
    }
    entry->isFolder = S_ISDIR(s.st_mode);
    entry->isOther = !entry->isFolder && !S_ISREG(s.st_mode);
}

int OpenFolderNoFollow(int at, const char* name)
{
    return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Empties the folder open on dfd (which this takes over). The names are read
// first and removed afterwards, so the removals cannot disturb the reading.
// The first failure's errno, or 0.
int EmptyFolder(int dfd)
{
    DIR* dir = fdopendir(dfd);
    if (!dir) {
        const int e = errno;
        close(dfd);
        return e;
    }
    std::vector<std::pair<std::string, bool>> names;
    int failure = 0;
    for (;;) {
        errno = 0;
        struct dirent* e = readdir(dir);
        if (!e) {
            failure = errno;
            break;
        }
        if (IsDots(e->d_name))
            continue;
        bool folder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat s;
            folder = fstatat(dirfd(dir), e->d_name, &s, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(s.st_mode);
        }
        names.emplace_back(e->d_name, folder);
    }
    const int at = dirfd(dir);
    for (const auto& entry : names) {
        const char* name = entry.first.c_str();
        if (entry.second) {
            // O_NOFOLLOW: a folder replaced by a link since it was read is
            // refused here rather than entered.
            const int child = OpenFolderNoFollow(at, name);
            int e = child < 0 ? errno : EmptyFolder(child);
            if (e == ENOTDIR || e == ELOOP) {
                // Not a folder any more: the entry itself goes.
                e = unlinkat(at, name, 0) == 0 ? 0 : errno;
            } else if (unlinkat(at, name, AT_REMOVEDIR) != 0 && e == 0) {
                e = errno;
            }
            if (e && !failure)
                failure = e;
        } else if (unlinkat(at, name, 0) != 0) {
            const int e = errno;
            if (e == EISDIR) {
                // A folder put there since it was read: emptied like the others.
                const int child = OpenFolderNoFollow(at, name);
                int f = child < 0 ? errno : EmptyFolder(child);
                if (unlinkat(at, name, AT_REMOVEDIR) != 0 && f == 0)
                    f = errno;
                if (f && !failure)
                    failure = f;
            } else if (!failure) {
                failure = e;
            }
        }
    }
    closedir(dir);
    return failure;
}

} // namespace

FolderReader* FolderReadOpen(const GWCHAR* folder)
{
    std::string p;
    if (!SystemPath(folder, &p))
        return nullptr;
    DIR* dir = opendir(p.c_str());
    if (!dir)
        return nullptr;
    FolderReader* reader = new (std::nothrow) FolderReader;
    if (!reader) {
        closedir(dir);
        errno = ENOMEM;
        return nullptr;
    }
    reader->dir = dir;
    return reader;
}

bool FolderReadNext(FolderReader* reader, FolderEntry* entry)
{
    if (!reader || !entry) {
        errno = EBADF;
        return false;
    }
    for (;;) {
        errno = 0;
        struct dirent* e = readdir(reader->dir);
        if (!e)
            return false;
        if (IsDots(e->d_name))
            continue;
        // Decoded into the entry's own storage, which the next entry reuses.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(e->d_name);
        const size_t n = std::strlen(e->d_name);
        entry->name.clear();
        size_t i = 0;
        for (; i < n && bytes[i] < 0x80; ++i)
            entry->name.push_back(char16_t(bytes[i]));
        while (i < n)
            detail::AppendUtf16(&entry->name, detail::DecodeUtf8(bytes, n, &i, detail::BadByte::Escape));
        ReadKind(dirfd(reader->dir), e, entry);
        return true;
    }
}

int FolderReadClose(FolderReader* reader)
{
    if (!reader) {
        errno = EBADF;
        return -1;
    }
    const int r = closedir(reader->dir);
    delete reader;
    return r == 0 ? 0 : -1;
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
    const int e = errno;
    FolderReadClose(reader);
    if (e != 0) {
        errno = e;
        return false;
    }
    if (entries)
        *entries = std::move(out);
    return true;
}

bool FolderRemoveContents(const GWCHAR* folder)
{
    std::string p;
    if (!SystemPath(folder, &p))
        return false;
    // A trailing '/' would make O_NOFOLLOW follow a final link after all.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const int dfd = OpenFolderNoFollow(AT_FDCWD, p.c_str());
    if (dfd < 0)
        return false;
    const int e = EmptyFolder(dfd);
    errno = e;
    return e == 0;
}

} // namespace os
} // namespace duvuro
