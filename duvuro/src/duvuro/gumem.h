// The plain memory functions through which every raw block of the library
// is allocated, freed and filled.
#ifndef DUVURO_GUMEM_H
#define DUVURO_GUMEM_H

#include "duvuro/gutypes.h"

extern "C" {
// Heap blocks. A size of 0 or an exhausted heap gives null (after a report
// through GuTrace); nothing throws.
DUVURO_API void* GuMemAlloc(unsigned long long size);
// size zero-filled bytes.
DUVURO_API void* GuMemCalloc(unsigned long long size);
// A null p allocates; a size of 0 frees p and gives null.
DUVURO_API void* GuMemRealloc(void* p, unsigned long long size);
// Null is ignored.
DUVURO_API void GuMemFree(void* p);

// Byte copies and fills; each returns dst. GuMemCpy copies only when dst,
// src and n are all non-null and non-zero; GuMemMove allows overlapping
// ranges.
DUVURO_API void* GuMemCpy(void* dst, const void* src, unsigned long long n);
DUVURO_API void* GuMemMove(void* dst, const void* src, unsigned long long n);
DUVURO_API void* GuMemSet(void* dst, int value, unsigned long long n);
} // extern "C"

#endif
