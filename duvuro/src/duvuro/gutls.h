// Thread-local storage: numbered values, one per thread, for the per-thread
// memory pools, the XML allocator and the tracing facility.
#ifndef DUVURO_GUTLS_H
#define DUVURO_GUTLS_H

#include "duvuro/gutypes.h"

extern "C" {
// A new slot, its value null in every thread (the calling one included);
// -1 when the system has no slot left. A thread's value is simply dropped
// when the thread ends.
DUVURO_API int GuTLSCreate();
// Gives the slot back; false for -1 (or any negative index) and when the
// system refuses.
DUVURO_API bool GuTLSFree(int index);
// The calling thread's value; null for -1 and for a thread that stored none.
DUVURO_API void* GuTLSGetValue(int index);
// False for -1, or when the system cannot store the value.
DUVURO_API bool GuTLSSetValue(int index, void* value);
} // extern "C"

#endif
