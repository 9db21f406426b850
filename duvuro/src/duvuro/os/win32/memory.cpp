// Heap blocks of the runtime library's heap, and the readability test.
#include <windows.h>

#include <cstdlib>

#include "duvuro/os/guos.h"

namespace duvuro {
namespace os {

void* MemAlloc(size_t n) { return std::malloc(n); }
void* MemCalloc(size_t n) { return std::calloc(n, 1); }
void* MemRealloc(void* p, size_t n) { return std::realloc(p, n); }
void MemFree(void* p) { std::free(p); }

bool MemoryReadable(const void* p, size_t n) { return n == 0 || (p && !IsBadReadPtr(p, n)); }

} // namespace os
} // namespace duvuro
