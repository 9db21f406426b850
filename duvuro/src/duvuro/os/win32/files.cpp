// Files: status and access, the write-access probe, streams and descriptors.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "duvuro/os/guos.h"
#include "duvuro/os/win32/win32_text.h"

namespace duvuro {
namespace os {

namespace {

using detail::PathGiven;
using detail::W;

// Wraps the C runtime's wide-path, stream and descriptor calls with 64-bit offsets and sizes, and
// goes to Win32 directly for name comparison and for a probe file that deletes itself. Functions
// that open or query a path test it with PathGiven before any system call. Descriptor reads and
// writes share one loop, Transfer, which hides the runtime's short counts. What is opened here by
// path through the runtime is kept from child processes: streams by NotInherited after opening,
// descriptors by a flag in the open itself.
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

// Runtime streams and descriptors are inheritable by default; ours stay out
// of child processes.
void NotInherited(int fd)
{
    intptr_t h = _get_osfhandle(fd);
    if (h != -1)
        SetHandleInformation(reinterpret_cast<HANDLE>(h), HANDLE_FLAG_INHERIT, 0);
}

// A read or write (step) repeated until all n bytes at `at` are done, the
// file ends or an error stops it, in chunks the runtime's unsigned count
// takes. The bytes done, or -1 when an error came before any.
template <class Byte, class Step>
int64_t Transfer(int fd, Byte* at, size_t n, Step step)
{
    size_t done = 0;
    while (done < n) {
        size_t left = n - done;
        // For 0x50000000 bytes the first step asks for 0x40000000 and, if that is filled, the
        // second for 0x10000000. The cap also keeps each count within the int that a step returns.
        unsigned chunk = left > 0x40000000u ? 0x40000000u : unsigned(left);
        int r = step(fd, at + done, chunk);
        if (r < 0)
            return done ? int64_t(done) : -1;
        if (r == 0)
            break;
        done += size_t(r);
    }
    return int64_t(done);
}

} // namespace

bool FileStat(const GWCHAR* path, FileStatus* status)
{
    struct _stat64 s;
    if (!PathGiven(path) || _wstat64(W(path), &s) != 0)
        return false;
    if (status) {
        status->isFolder = (s.st_mode & _S_IFDIR) != 0;
        status->ownerRead = (s.st_mode & _S_IREAD) != 0;
        status->ownerWrite = (s.st_mode & _S_IWRITE) != 0;
        status->size = int64_t(s.st_size);
        status->modified = int64_t(s.st_mtime);
        status->accessed = int64_t(s.st_atime);
        // On Windows st_ctime is the creation time, not the last status change that POSIX keeps
        // there.
        status->created = int64_t(s.st_ctime);
    }
    return true;
}

bool PathNamesEqual(const GWCHAR* a, const GWCHAR* b)
{
    // Two nulls are equal; a null and a name are not.
    if (!a || !b)
        return a == b;
    // The ordinal comparison ignores case without regard to the user's locale.
    return CompareStringOrdinal(detail::W(a), -1, detail::W(b), -1, TRUE) == CSTR_EQUAL;
}

bool FileAccess(const GWCHAR* path, int mode)
{
    // Bits outside AccessReadWrite are dropped, as the runtime rejects a mode it does not know.
    return PathGiven(path) && _waccess(W(path), mode & AccessReadWrite) == 0;
}

ProbeResult ProbeFileCreate(const GWCHAR* path, ProbeFile* probe)
{
    if (!probe || !PathGiven(path))
        return ProbeResult::Failed;
    // Set before the attempt, so that ProbeFileClose does nothing after Exists or Failed.
    probe->handle = -1;
    // Create-new, not open-always: a user's own file of that name would be
    // opened with delete-on-close and so deleted by the probe.
    HANDLE h = CreateFileW(W(path), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        return (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) ? ProbeResult::Exists : ProbeResult::Failed;
    }
    probe->handle = reinterpret_cast<intptr_t>(h);
    return ProbeResult::Created;
}

void ProbeFileClose(ProbeFile* probe)
{
    if (!probe || probe->handle == -1)
        return;
    // Closing the handle is what deletes the file. The reset to -1 then makes a second call return
    // early.
    CloseHandle(reinterpret_cast<HANDLE>(probe->handle));
    probe->handle = -1;
}

std::FILE* StreamOpen(const GWCHAR* path, const char* mode)
{
    if (!mode || !*mode) {
        errno = EINVAL;
        return nullptr;
    }
    if (!PathGiven(path))
        return nullptr;
    std::wstring m(mode, mode + std::char_traits<char>::length(mode));
    std::FILE* f = _wfopen(W(path), m.c_str());
    if (f)
        NotInherited(_fileno(f));
    return f;
}

std::FILE* StreamOnDescriptor(int fd, const char* mode)
{
    if (fd < 0 || !mode || !*mode) {
        errno = EBADF;
        return nullptr;
    }
    // On success the stream owns the descriptor: closing the stream closes fd, so FdClose must not
    // follow.
    return _fdopen(fd, mode);
}

int StreamDescriptor(std::FILE* stream) { return stream ? _fileno(stream) : -1; }

bool StreamSeek(std::FILE* stream, int64_t offset, SeekFrom from)
{
    return stream && _fseeki64(stream, offset, Whence(from)) == 0;
}

int64_t StreamTell(std::FILE* stream) { return stream ? int64_t(_ftelli64(stream)) : -1; }

int64_t StreamSize(std::FILE* stream)
{
    if (!stream)
        return -1;
    // The position is kept for the seek back below. The seek to the end also flushes buffered
    // output, so bytes not yet written count in the size.
    int64_t at = _ftelli64(stream);
    if (at < 0 || _fseeki64(stream, 0, SEEK_END) != 0)
        return -1;
    int64_t end = _ftelli64(stream);
    _fseeki64(stream, at, SEEK_SET);
    return end;
}

int FdOpen(const GWCHAR* path, unsigned flags, FilePermission permission)
{
    if (!PathGiven(path))
        return -1;
    int f = _O_NOINHERIT;
    // The masked bits are compared as one value; whatever matches neither case, no bits included,
    // opens for reading only.
    switch (flags & OpenReadWrite) {
    case OpenWrite:
        f |= _O_WRONLY;
        break;
    case OpenReadWrite:
        f |= _O_RDWR;
        break;
    default:
        f |= _O_RDONLY;
        break;
    }
    if (flags & OpenCreate)
        f |= _O_CREAT;
    if (flags & OpenTruncate)
        f |= _O_TRUNC;
    if (flags & OpenAppend)
        f |= _O_APPEND;
    if (flags & OpenExclusive)
        f |= _O_EXCL;
    if (flags & OpenBinary)
        f |= _O_BINARY;
    // The permission takes effect only when the call creates the file; an existing file keeps its
    // own.
    int mode = permission == FilePermission::ReadOnly ? _S_IREAD : (_S_IREAD | _S_IWRITE);
    return _wsopen(W(path), f, _SH_DENYNO, mode);
}

int64_t FdRead(int fd, void* buffer, size_t n)
{
    // On a pipe this waits until n bytes have come or the input ends, since a short read only
    // leads to another.
    return Transfer(fd, static_cast<char*>(buffer), n, [](int f, char* p, unsigned k) { return _read(f, p, k); });
}

int64_t FdWrite(int fd, const void* data, size_t n)
{
    return Transfer(fd, static_cast<const char*>(data), n,
                    [](int f, const char* p, unsigned k) { return _write(f, p, k); });
}

int64_t FdSeek(int fd, int64_t offset, SeekFrom from) { return int64_t(_lseeki64(fd, offset, Whence(from))); }

int64_t FdTell(int fd) { return int64_t(_telli64(fd)); }

int64_t FdSize(int fd) { return int64_t(_filelengthi64(fd)); }

// An error makes _eof return -1, which counts here as not at the end.
bool FdAtEnd(int fd) { return _eof(fd) == 1; }

bool FdTruncate(int fd, int64_t length)
{
    if (length < 0) {
        errno = EINVAL;
        return false;
    }
    // This lengthens as well as cuts: a file of 10 bytes given length 16 gains 6 zero bytes.
    return _chsize_s(fd, length) == 0;
}

bool FdClose(int fd) { return fd >= 0 && _close(fd) == 0; }

} // namespace os
} // namespace duvuro
