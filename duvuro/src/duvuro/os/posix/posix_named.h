// Named shared-memory files of the user's own, whose holders are counted by
// the system's file locks: the records of the named locks (sync.cpp) and
// the shared-memory areas (shared.cpp). Each file is "/duvuro-<uid>-<tag>
// <hash of the name>"; its holders keep open-file-description locks on it,
// which the system drops when a holder closes it or ends however it ends:
//   byte 0, the holder byte: every holder keeps a read lock on it;
//   byte 1, the gate: opening and closing run under its write lock.
// Under the gate, a write lock on the holder byte succeeds only when no one
// else holds the file (a process that ended holds nothing any more).
#ifndef DUVURO_OS_POSIX_NAMED_H
#define DUVURO_OS_POSIX_NAMED_H

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace duvuro {
namespace os {
namespace detail {

const off_t kHolderByte = 0;
const off_t kGateByte = 1;

// The longest name of a named file's object, in UTF-16 units, as Windows
// allows; its UTF-8 form takes at most kLongestNameBytes.
const size_t kLongestName = 260;
const size_t kLongestNameBytes = kLongestName * 3 + 4;

// The length of a name in UTF-16 units; false (errno ENAMETOOLONG) for one
// too long.
inline bool NameLength(const char16_t* name, size_t* units)
{
    size_t n = 0;
    while (name[n])
        ++n;
    if (n > kLongestName) {
        errno = ENAMETOOLONG;
        return false;
    }
    *units = n;
    return true;
}

// An open-file-description lock on one byte: it belongs to this open of the
// file, not to the process, so two handles of one process count as two.
inline bool LockByte(int fd, short type, off_t at, bool wait)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    int r;
    do
        r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    while (r < 0 && errno == EINTR);
    return r == 0;
}

class OwnedFd {
public:
    explicit OwnedFd(int fd) : fd_(fd) {}
    ~OwnedFd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Get() const { return fd_; }
    int Release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

inline uint64_t Fnv1a(const std::string& s)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// One user's names never meet another's, as the sessions of Windows keep
// theirs apart. The tag keeps the kinds of file apart (a hash can collide,
// so each file also holds its name, which its opener compares).
inline std::string FileOfName(const char* tag, const std::string& name)
{
    static const char kHex[] = "0123456789abcdef";
    std::string file = "/duvuro-" + std::to_string(geteuid()) + "-" + tag;
    const uint64_t h = Fnv1a(name);
    for (int shift = 60; shift >= 0; shift -= 4)
        file.push_back(kHex[(h >> shift) & 0xF]);
    return file;
}

// Whether the name still leads to the open file: the last holder may have
// removed it while this opener waited at the gate.
inline bool StillNamed(const std::string& file, const struct stat& st)
{
    OwnedFd again(shm_open(file.c_str(), O_RDONLY | O_CLOEXEC, 0));
    struct stat now;
    return again.Get() >= 0 && fstat(again.Get(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// One pass at reaching a named file: opened (made when asked), its gate
// taken, and found to be the user's own and still named. Whatever the pass
// took is given back when it ends, however it ends (a mapping may keep the
// open file after its descriptor), except what Keep hands to a handle.
class GatedOpen {
public:
    enum Outcome {
        Failed,  // errno says why
        Removed, // the name went while this pass waited: try again
        Reached,
    };

    GatedOpen() = default;
    ~GatedOpen()
    {
        if (gated_ >= 0) {
            if (holder_)
                LockByte(gated_, F_UNLCK, kHolderByte, false);
            LockByte(gated_, F_UNLCK, kGateByte, false);
        }
        if (fd_ >= 0)
            close(fd_);
    }
    GatedOpen(const GatedOpen&) = delete;
    GatedOpen& operator=(const GatedOpen&) = delete;

    Outcome Begin(const std::string& file, bool create)
    {
        fd_ = shm_open(file.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
        if (fd_ < 0)
            return Failed;
        if (!LockByte(fd_, F_WRLCK, kGateByte, true))
            return Failed;
        gated_ = fd_;
        if (fstat(fd_, &st_) != 0)
            return Failed;
        if (st_.st_uid != geteuid()) {
            errno = EACCES;
            return Failed;
        }
        return StillNamed(file, st_) ? Reached : Removed;
    }

    int Fd() const { return fd_; }
    struct stat& Stat() { return st_; }
    // The descriptor and its holder lock are the handle's from here on; the
    // gate is still given back at the pass's end.
    int Keep()
    {
        holder_ = false;
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
    int gated_ = -1;
    bool holder_ = true;
    struct stat st_ {};
};

// Gives back a holder's locks and removes the name when it was the last
// holder. The locks go one by one: the open file outlives its descriptor
// while a mapping made through it lasts. The descriptor is closed.
inline void ReleaseHolder(int fd, const std::string& file)
{
    if (LockByte(fd, F_WRLCK, kGateByte, true)) {
        LockByte(fd, F_UNLCK, kHolderByte, false);
        struct stat st;
        if (LockByte(fd, F_WRLCK, kHolderByte, false) && fstat(fd, &st) == 0 && StillNamed(file, st))
            shm_unlink(file.c_str());
        LockByte(fd, F_UNLCK, kHolderByte, false);
        LockByte(fd, F_UNLCK, kGateByte, false);
    }
    close(fd);
}

} // namespace detail
} // namespace os
} // namespace duvuro

#endif
