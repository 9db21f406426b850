// Files: status and access, the write-access probe, streams and descriptors.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_utf8.h"

namespace duvuro {
namespace os {

namespace {

using detail::SystemPath;

// Answers questions about paths and opens, moves through and sizes files, either as C streams or
// as raw descriptors. Paths go through SystemPath first, and a path it refuses fails before any
// system call on the file. Whence serves both kinds of seek, StreamMode both ways of making a
// stream, and Transfer both descriptor reads and writes. Descriptors opened here are
// close-on-exec, and failures come back as false, null, -1 or a ProbeResult.
int Whence(SeekFrom from)
{
    switch (from) {
    case SeekFrom::Current:
        return SEEK_CUR;
    case SeekFrom::End:
        return SEEK_END;
    default:
        return SEEK_SET;
    }
}

// The mode for fopen: 't' dropped, close-on-exec added so that no child
// process inherits the file.
std::string StreamMode(const char* mode)
{
    std::string m;
    // An 'e' from the caller is dropped too, so the one added below is the only one: "rt" becomes
    // "re".
    for (const char* p = mode; *p; ++p)
        if (*p != 't' && *p != 'e')
            m.push_back(*p);
    m.push_back('e');
    return m;
}

// A read or write (step) repeated until all n bytes at `at` are done, the
// file ends or an error stops it; a call cut by a signal is made again.
// The bytes done, or -1 when an error came before any.
template <class Byte, class Step>
int64_t Transfer(int fd, Byte* at, size_t n, Step step)
{
    size_t done = 0;
    while (done < n) {
        ssize_t r = step(fd, at + done, n - done);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            // Progress wins over the error: if 6 of 10 bytes were done before it, the answer is 6,
            // not -1.
            return done ? int64_t(done) : -1;
        }
        // Without this stop, a read at the end of the file would loop forever.
        if (r == 0)
            break;
        done += size_t(r);
    }
    return int64_t(done);
}

} // namespace

bool FileStat(const GWCHAR* path, FileStatus* status)
{
    std::string p;
    if (!SystemPath(path, &p))
        return false;
    // Filled locally, so the caller's status stays untouched on failure.
    FileStatus st;
    struct statx sx;
    if (statx(AT_FDCWD, p.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        st.isFolder = S_ISDIR(sx.stx_mode);
        st.ownerRead = (sx.stx_mode & S_IRUSR) != 0;
        st.ownerWrite = (sx.stx_mode & S_IWUSR) != 0;
        st.size = int64_t(sx.stx_size);
        st.modified = sx.stx_mtime.tv_sec;
        st.accessed = sx.stx_atime.tv_sec;
        // Not every file system records a birth time; the mask tells whether it was filled in, and
        // the time of the last status change stands in otherwise.
        st.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    } else {
        // Only a kernel without statx goes on to stat; other errors are the real answer for this
        // path.
        if (errno != ENOSYS)
            return false;
        struct stat s;
        if (stat(p.c_str(), &s) != 0)
            return false;
        st.isFolder = S_ISDIR(s.st_mode);
        st.ownerRead = (s.st_mode & S_IRUSR) != 0;
        st.ownerWrite = (s.st_mode & S_IWUSR) != 0;
        st.size = int64_t(s.st_size);
        st.modified = s.st_mtime;
        st.accessed = s.st_atime;
        st.created = s.st_ctime;
    }
    if (status)
        *status = st;
    return true;
}

// Two nulls are equal and a null differs from any name, settled before GuWcsCmp is reached.
bool PathNamesEqual(const GWCHAR* a, const GWCHAR* b)
{
    if (!a || !b)
        return a == b;
    return GuWcsCmp(a, b) == 0;
}

bool FileAccess(const GWCHAR* path, int mode)
{
    std::string p;
    if (!SystemPath(path, &p))
        return false;
    // F_OK is 0, so a mode with neither bit asks only whether the path exists.
    int m = F_OK;
    if (mode & AccessWrite)
        m |= W_OK;
    if (mode & AccessRead)
        m |= R_OK;
    return access(p.c_str(), m) == 0;
}

ProbeResult ProbeFileCreate(const GWCHAR* path, ProbeFile* probe)
{
    std::string p;
    if (!probe || !SystemPath(path, &p))
        return ProbeResult::Failed;
    // Marks the probe as empty, so ProbeFileClose does nothing after a failed open or unlink.
    probe->handle = -1;
    int fd;
    do
        fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == EEXIST ? ProbeResult::Exists : ProbeResult::Failed;
    // O_EXCL made the name ours, so unlinking it at once removes only our
    // file; the open descriptor then stands for the delete-on-close file.
    if (unlink(p.c_str()) != 0) {
        // close may overwrite errno, and the caller needs the reason unlink failed.
        int e = errno;
        close(fd);
        errno = e;
        return ProbeResult::Failed;
    }
    probe->handle = fd;
    return ProbeResult::Created;
}

void ProbeFileClose(ProbeFile* probe)
{
    if (!probe || probe->handle < 0)
        return;
    close(int(probe->handle));
    probe->handle = -1;
}

std::FILE* StreamOpen(const GWCHAR* path, const char* mode)
{
    std::string p;
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    if (!SystemPath(path, &p))
        return nullptr;
    return std::fopen(p.c_str(), StreamMode(mode).c_str());
}

// On success the stream owns fd and fclose closes it; on failure fd stays with the caller.
std::FILE* StreamOnDescriptor(int fd, const char* mode)
{
    if (fd < 0 || !mode || !*mode) {
        errno = EBADF;
        return nullptr;
    }
    return fdopen(fd, StreamMode(mode).c_str());
}

int StreamDescriptor(std::FILE* stream) { return stream ? fileno(stream) : -1; }

bool StreamSeek(std::FILE* stream, int64_t offset, SeekFrom from)
{
    return stream && fseeko(stream, off_t(offset), Whence(from)) == 0;
}

int64_t StreamTell(std::FILE* stream) { return stream ? int64_t(ftello(stream)) : -1; }

int64_t StreamSize(std::FILE* stream)
{
    if (!stream)
        return -1;
    // Remembered because the size is found by seeking to the end; a stream that cannot seek, such
    // as a pipe, fails here.
    off_t at = ftello(stream);
    if (at < 0 || fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    off_t end = ftello(stream);
    fseeko(stream, at, SEEK_SET);
    return int64_t(end);
}

// The permission matters only when the call makes the file, and the umask still applies: 0666
// under umask 022 gives 0644.
int FdOpen(const GWCHAR* path, unsigned flags, FilePermission permission)
{
    std::string p;
    if (!SystemPath(path, &p))
        return -1;
    int f = O_CLOEXEC;
    // O_RDONLY is 0 rather than a bit to add, so the access mode is picked whole; read-only is
    // what remains when neither write case matches.
    switch (flags & OpenReadWrite) {
    case OpenWrite:
        f |= O_WRONLY;
        break;
    case OpenReadWrite:
        f |= O_RDWR;
        break;
    default:
        f |= O_RDONLY;
        break;
    }
    if (flags & OpenCreate)
        f |= O_CREAT;
    if (flags & OpenTruncate)
        f |= O_TRUNC;
    if (flags & OpenAppend)
        f |= O_APPEND;
    if (flags & OpenExclusive)
        f |= O_EXCL;
    // Never mode 0: a file made "read-only" must stay readable by its owner.
    mode_t mode = permission == FilePermission::ReadOnly ? 0444 : 0666;
    int fd;
    do
        fd = open(p.c_str(), f, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Waits for all n bytes or the end of the file, so a pipe that delivers in pieces still fills the
// buffer.
int64_t FdRead(int fd, void* buffer, size_t n)
{
    return Transfer(fd, static_cast<char*>(buffer), n, [](int f, char* p, size_t k) { return read(f, p, k); });
}

int64_t FdWrite(int fd, const void* data, size_t n)
{
    return Transfer(fd, static_cast<const char*>(data), n,
                    [](int f, const char* p, size_t k) { return write(f, p, k); });
}

int64_t FdSeek(int fd, int64_t offset, SeekFrom from) { return int64_t(lseek(fd, off_t(offset), Whence(from))); }

int64_t FdTell(int fd) { return int64_t(lseek(fd, 0, SEEK_CUR)); }

// Asks fstat, so the file offset does not move, unlike the seeking in StreamSize.
int64_t FdSize(int fd)
{
    struct stat s;
    return fstat(fd, &s) == 0 ? int64_t(s.st_size) : -1;
}

// An offset beyond the end counts too: 12 in a 10-byte file is true. A pipe has no offset, so it
// answers false.
bool FdAtEnd(int fd)
{
    int64_t at = FdTell(fd), size = FdSize(fd);
    return at >= 0 && size >= 0 && at >= size;
}

// A length beyond the current size extends the file with zero bytes, and the file offset stays
// where it was.
bool FdTruncate(int fd, int64_t length)
{
    if (length < 0) {
        errno = EINVAL;
        return false;
    }
    int r;
    do
        r = ftruncate(fd, off_t(length));
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// Not repeated on EINTR, unlike the calls above: Linux has already released the number by then,
// and a second close could hit a file another thread just opened.
bool FdClose(int fd) { return fd >= 0 && close(fd) == 0; }

} // namespace os
} // namespace duvuro
