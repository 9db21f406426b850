// The test seam of the dynamic-library loads, shared by both systems.
#include <atomic>

#include "duvuro/os/guos.h"
#include "duvuro/os/library_hook.h"

namespace duvuro {
namespace os {

namespace {

std::atomic<LibraryLoadHook> g_loadHook{nullptr};

} // namespace

LibraryLoadHook SetLibraryLoadHook(LibraryLoadHook hook) { return g_loadHook.exchange(hook); }

namespace detail {

LibraryLoadHook CurrentLibraryLoadHook() { return g_loadHook.load(std::memory_order_acquire); }

} // namespace detail

} // namespace os
} // namespace duvuro
