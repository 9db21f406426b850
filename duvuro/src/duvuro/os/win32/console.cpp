// Console output: wide output to a real console, bytes when redirected.
#include <windows.h>

#include <string>

#include "duvuro/os/guos.h"
#include "duvuro/os/win32/win32_text.h"

namespace duvuro {
namespace os {

namespace {

HANDLE Handle(Stream s) { return GetStdHandle(s == Stream::Err ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE); }

} // namespace

void ConsoleWriteBytes(Stream s, const char* bytes, size_t n)
{
    HANDLE h = Handle(s);
    if (h == INVALID_HANDLE_VALUE || !h)
        return;
    while (n > 0) {
        DWORD chunk = n > 0x10000 ? 0x10000 : DWORD(n), written = 0;
        if (!WriteFile(h, bytes, chunk, &written, nullptr) || written == 0)
            return;
        bytes += written;
        n -= written;
    }
}

void ConsoleWrite(Stream s, const GWCHAR* text, size_t n)
{
    HANDLE h = Handle(s);
    if (h == INVALID_HANDLE_VALUE || !h || n == 0)
        return;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        DWORD written = 0;
        WriteConsoleW(h, detail::W(text), DWORD(n), &written, nullptr);
        return;
    }
    // Redirected: the bytes of the console's code page, else the ANSI page.
    UINT cp = GetConsoleOutputCP();
    if (cp == 0)
        cp = GetACP();
    int need = WideCharToMultiByte(cp, 0, detail::W(text), int(n), nullptr, 0, nullptr, nullptr);
    if (need <= 0)
        return;
    std::string bytes(size_t(need), '\0');
    WideCharToMultiByte(cp, 0, detail::W(text), int(n), &bytes[0], need, nullptr, nullptr);
    ConsoleWriteBytes(s, bytes.data(), bytes.size());
}

} // namespace os
} // namespace duvuro
