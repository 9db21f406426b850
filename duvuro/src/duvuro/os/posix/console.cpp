// Console output: UTF-8 on standard output and standard error.
#include <cerrno>
#include <unistd.h>

#include "duvuro/os/guos.h"
#include "duvuro/os/posix/posix_utf8.h"

namespace duvuro {
namespace os {

// Encodes UTF-16 to UTF-8 and writes it straight to descriptor 1 or 2, looping until every byte is
// out or an error silently drops the rest.
void ConsoleWriteBytes(Stream s, const char* bytes, size_t n)
{
    int fd = s == Stream::Err ? 2 : 1;
    while (n > 0) {
        ssize_t w = ::write(fd, bytes, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A short write moves on: 4 of 10 bytes leaves 6.
        bytes += w;
        n -= size_t(w);
    }
}

void ConsoleWrite(Stream s, const GWCHAR* text, size_t n)
{
    std::string bytes = detail::ToUtf8(text, n);
    ConsoleWriteBytes(s, bytes.data(), bytes.size());
}

} // namespace os
} // namespace duvuro
