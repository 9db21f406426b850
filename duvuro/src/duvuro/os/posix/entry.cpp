// The UTF-16 arguments of a POSIX program.
#include <cstring>
#include <string>

#include "duvuro/os/guentry.h"
#include "duvuro/os/posix/posix_utf8.h"

namespace duvuro {
namespace os {
namespace detail {

namespace {

// Every array made, reachable from here until the process ends.
struct Held {
    GWCHAR** arguments;
    Held* next;
};
Held* g_held = nullptr;

} // namespace

GWCHAR** ArgumentsFromNarrow(int argc, char** argv)
{
    if (argc < 0)
        argc = 0;
    // Held for the whole process: the pointers go into the application's
    // argument array and may be read until exit.
    GWCHAR** out = new GWCHAR*[size_t(argc) + 1];
    for (int i = 0; i < argc; ++i) {
        const char* a = argv && argv[i] ? argv[i] : "";
        std::u16string w = FromSystemText(a, std::strlen(a));
        out[i] = new GWCHAR[w.size() + 1];
        std::memcpy(out[i], w.c_str(), (w.size() + 1) * sizeof(GWCHAR));
    }
    out[argc] = nullptr;
    g_held = new Held{out, g_held};
    return out;
}

} // namespace detail
} // namespace os
} // namespace duvuro
