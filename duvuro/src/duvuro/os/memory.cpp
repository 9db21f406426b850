// Heap blocks: the runtime library's heap, the same on every platform.
#include <cstdlib>

#include "duvuro/os/guos.h"

namespace duvuro {
namespace os {

void* MemAlloc(size_t n) { return std::malloc(n); }
void* MemCalloc(size_t n) { return std::calloc(n, 1); }
void* MemRealloc(void* p, size_t n) { return std::realloc(p, n); }
void MemFree(void* p) { std::free(p); }

} // namespace os
} // namespace duvuro
