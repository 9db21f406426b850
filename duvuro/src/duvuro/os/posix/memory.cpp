// The readability test of an address.
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "duvuro/os/guos.h"

namespace duvuro {
namespace os {

namespace {

const size_t kChunk = 4096;

// The kernel copies from our own address space and answers EFAULT where a
// page cannot be read, instead of the fault a plain read would take.
// -1: the call is not allowed here (seccomp, an old kernel).
int ReadableBySelfCopy(const char* p, size_t n)
{
    char scratch[kChunk];
    pid_t self = getpid();
    while (n > 0) {
        size_t len = n < kChunk ? n : kChunk;
        struct iovec local = {scratch, len};
        struct iovec remote = {const_cast<char*>(p), len};
        ssize_t r = process_vm_readv(self, &local, 1, &remote, 1, 0);
        if (r < 0)
            return (errno == ENOSYS || errno == EPERM) ? -1 : 0;
        if (size_t(r) != len)
            return 0;
        p += len;
        n -= len;
    }
    return 1;
}

// The same through a pipe: write() of unreadable bytes fails with EFAULT.
bool ReadableByPipe(const char* p, size_t n)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    char scratch[kChunk];
    bool ok = true;
    while (ok && n > 0) {
        size_t len = n < kChunk ? n : kChunk;
        ssize_t w = write(fds[1], p, len);
        if (w <= 0) {
            ok = errno == EINTR;
            continue;
        }
        while (read(fds[0], scratch, sizeof scratch) > 0) {
        }
        p += w;
        n -= size_t(w);
    }
    close(fds[0]);
    close(fds[1]);
    return ok;
}

} // namespace

bool MemoryReadable(const void* p, size_t n)
{
    if (n == 0)
        return true;
    const char* c = static_cast<const char*>(p);
    if (!c || uintptr_t(c) + n < uintptr_t(c))
        return false;
    int r = ReadableBySelfCopy(c, n);
    return r < 0 ? ReadableByPipe(c, n) : r == 1;
}

} // namespace os
} // namespace duvuro
