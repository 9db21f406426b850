// The library's shut-down flag.
#include "duvuro/gulibstate.h"

#include <atomic>

namespace {

// Set once, never cleared: the library does not start again in the same
// process.
std::atomic<bool> g_terminated{false};

} // namespace

bool DuvUroIsTerminated() { return g_terminated.load(std::memory_order_acquire); }

namespace duvuro {
namespace detail {

void MarkLibraryTerminated() { g_terminated.store(true, std::memory_order_release); }

} // namespace detail
} // namespace duvuro
