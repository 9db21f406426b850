// The plain memory functions over the platform heap.
#include "duvuro/gumem.h"

#include <cstdint>
#include <cstring>

#include "duvuro/detail/gutrace.h"
#include "duvuro/os/guos.h"

namespace {

// A size the platform cannot even express is as exhausted as a failed heap.
inline bool Representable(unsigned long long size) { return size <= SIZE_MAX; }

void ReportAlloc(unsigned long long size)
{
    GuTrace(u"(!) DUVURO : Memory exhausted! Cannot allocate %d bytes.\n", int(size));
}

} // namespace

void* GuMemAlloc(unsigned long long size)
{
    void* p = size && Representable(size) ? duvuro::os::MemAlloc(size_t(size)) : nullptr;
    if (!p)
        ReportAlloc(size);
    return p;
}

void* GuMemCalloc(unsigned long long size)
{
    void* p = size && Representable(size) ? duvuro::os::MemCalloc(size_t(size)) : nullptr;
    if (!p)
        ReportAlloc(size);
    return p;
}

void* GuMemRealloc(void* p, unsigned long long size)
{
    void* q = nullptr;
    if (size == 0) {
        // The Windows heap frees on a zero size; every platform does the same
        // here, so the caller never holds a block of unknown size.
        duvuro::os::MemFree(p);
    } else if (Representable(size)) {
        q = duvuro::os::MemRealloc(p, size_t(size));
    }
    if (!q)
        GuTrace(u"(!) DUVURO : Memory exhausted! Cannot reallocate %d bytes.\n", int(size));
    return q;
}

void GuMemFree(void* p)
{
    if (p)
        duvuro::os::MemFree(p);
}

void* GuMemCpy(void* dst, const void* src, unsigned long long n)
{
    if (dst && src && n)
        std::memcpy(dst, src, size_t(n));
    return dst;
}

void* GuMemMove(void* dst, const void* src, unsigned long long n)
{
    if (n)
        std::memmove(dst, src, size_t(n));
    return dst;
}

void* GuMemSet(void* dst, int value, unsigned long long n)
{
    if (n)
        std::memset(dst, value, size_t(n));
    return dst;
}
