// The program's entry point: GU_DEFINE_MAIN(fn) defines the platform's main
// and calls int fn(int argc, GWCHAR** argv) with the arguments as UTF-16.
// Windows builds use wmain (link with -municode) and pass argv through;
// POSIX decodes the arguments as the layer decodes every byte string of the
// system: UTF-8 as its characters, a byte outside a legal sequence as
// U+DC00 + byte, so that an argument that is a path still names its file.
#ifndef DUVURO_OS_GUENTRY_H
#define DUVURO_OS_GUENTRY_H

#include "duvuro/gutypes.h"

#if defined(_WIN32)

#define GU_DEFINE_MAIN(fn)                                                                                             \
    extern "C" int wmain(int argc, wchar_t** argv)                                                                     \
    {                                                                                                                  \
        static_assert(sizeof(wchar_t) == sizeof(GWCHAR), "Windows arguments are UTF-16");                              \
        return fn(argc, reinterpret_cast<GWCHAR**>(argv));                                                             \
    }

#else

namespace duvuro {
namespace os {
namespace detail {
// The arguments as UTF-16, null-terminated like argv; they live until the
// process ends (they are never freed).
DUVURO_API GWCHAR** ArgumentsFromNarrow(int argc, char** argv);
} // namespace detail
} // namespace os
} // namespace duvuro

#define GU_DEFINE_MAIN(fn)                                                                                             \
    int main(int argc, char** argv) { return fn(argc, ::duvuro::os::detail::ArgumentsFromNarrow(argc, argv)); }

#endif

#endif
