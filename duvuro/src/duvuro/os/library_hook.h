// The hook each system's LibraryLoad asks first (os/library.cpp).
#ifndef DUVURO_OS_LIBRARY_HOOK_H
#define DUVURO_OS_LIBRARY_HOOK_H

#include "duvuro/os/guos.h"

namespace duvuro {
namespace os {
namespace detail {

LibraryLoadHook CurrentLibraryLoadHook();

} // namespace detail
} // namespace os
} // namespace duvuro

#endif
