// Dynamic libraries: dlopen, dlsym and dlclose, with the last failure's text
// kept per thread.
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <utility>

#include "duvuro/os/guos.h"
#include "duvuro/os/library_hook.h"
#include "duvuro/os/posix/posix_utf8.h"

namespace duvuro {
namespace os {

namespace {

// dlerror's text is gone once read and is replaced by the next failure of
// any dl call, so each failure of ours keeps its own copy.
thread_local char t_lastError[512];

void KeepFailure()
{
    const char* text = dlerror();
    if (!text)
        text = "";
    std::strncpy(t_lastError, text, sizeof t_lastError - 1);
    t_lastError[sizeof t_lastError - 1] = 0;
}

} // namespace

LibraryHandle LibraryLoad(const GWCHAR* path)
{
    if (LibraryLoadHook hook = detail::CurrentLibraryLoadHook())
        return hook(path);
    std::string file;
    if (!detail::SystemPath(path, &file)) {
        std::strcpy(t_lastError, "no library path given");
        return nullptr;
    }
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        KeepFailure();
    return library;
}

LibraryHandle LibraryOfProgram()
{
    // A null name opens the program itself; it cannot be unloaded, so the
    // one reference taken here is never given back.
    static void* const program = dlopen(nullptr, RTLD_NOW);
    return program;
}

void* LibrarySymbol(LibraryHandle library, const char* name)
{
    if (!library || !name)
        return nullptr;
    dlerror();
    void* address = dlsym(library, name);
    if (!address)
        KeepFailure();
    return address;
}

LibraryHandle LibraryFindLoaded(const GWCHAR* name)
{
    std::string file;
    if (!detail::SystemPath(name, &file))
        return nullptr;
    // RTLD_NOLOAD takes a reference to a module that is there; it goes back
    // at once, which leaves the module as loaded as it was.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) {
        KeepFailure();
        return nullptr;
    }
    dlclose(library);
    return library;
}

bool LibraryClose(LibraryHandle library)
{
    if (!library)
        return false;
    if (dlclose(library) == 0)
        return true;
    KeepFailure();
    return false;
}

bool LibraryErrorText(std::u16string* text)
{
    std::u16string found = detail::FromSystemText(t_lastError, std::strlen(t_lastError));
    const bool any = !found.empty();
    if (text)
        *text = std::move(found);
    return any;
}

} // namespace os
} // namespace duvuro
