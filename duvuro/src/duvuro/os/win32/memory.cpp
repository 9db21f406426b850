// The readability test of an address.
#include <windows.h>

#include "duvuro/os/guos.h"

namespace duvuro {
namespace os {

bool MemoryReadable(const void* p, size_t n) { return n == 0 || (p && !IsBadReadPtr(p, n)); }

} // namespace os
} // namespace duvuro
