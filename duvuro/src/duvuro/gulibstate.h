// The library's shut-down state: whether DuvUroTerminate has run in this
// process.
#ifndef DUVURO_GULIBSTATE_H
#define DUVURO_GULIBSTATE_H

#include "duvuro/gutypes.h"

extern "C" {
// True once the library has been shut down. Page allocators, memory pools
// and shared INI files test it and leave their clean-up to process exit.
DUVURO_API bool DuvUroIsTerminated();
} // extern "C"

namespace duvuro {
namespace detail {

// Sets the terminated flag for the rest of the process; the library's
// shut-down calls it as its last step.
void MarkLibraryTerminated();

} // namespace detail
} // namespace duvuro

#endif
