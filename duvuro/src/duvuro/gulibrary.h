// Dynamic libraries: loading by name with a fixed series of rewritten names
// (so that a library named in the manner of another system, libx.so, is
// found as x.dll), release, symbol look-up and the system's failure text.
//
// Where a library is looked for: an absolute path is loaded as it stands;
// a relative name only from the executable's folder and from the absolute
// folders of the variable GU_LIBPATH_LIST, never from the current folder
// nor the system's search path, so that no one who can write to those can
// plant code in the program.
#ifndef DUVURO_GULIBRARY_H
#define DUVURO_GULIBRARY_H

#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

// A loaded module as the system names it (Windows: an HMODULE); null for
// none.
typedef void* GuModuleHandle;

// Flags of GuLibraryLoadEx.
enum GuLibraryLoadFlags : unsigned {
    GU_LIBRARY_SKIP_LIBPATH_LIST = 8, // no folder of GU_LIBPATH_LIST is searched
};

extern "C" {
// GuLibraryLoadEx(name, 0).
DUVURO_API GuModuleHandle GuLibraryLoad(const GWCHAR* name);
// The name as given, then with the extension ".dll" (".so" names also lose
// a leading "lib"), then without a leading "lib": the first that loads.
// Each relative form is tried in the executable's folder, then in the first
// folder of GU_LIBPATH_LIST that holds it (unless flags has
// GU_LIBRARY_SKIP_LIBPATH_LIST). Null when none loads, or for no name.
//   "libx.so" -> libx.so, x.dll;  "x" -> x, x.dll;  "libx.dll" -> libx.dll, x.dll
DUVURO_API GuModuleHandle GuLibraryLoadEx(const GWCHAR* name, unsigned flags);
// True when a module was given and the system released it.
DUVURO_API bool GuLibraryClose(GuModuleHandle module);
// The address exported under symbol; null for a null module or symbol.
DUVURO_API void* GuLibraryGetSymbol(GuModuleHandle module, const char* symbol);
// The address exported under the library's file name (without a leading
// "lib" and the extension ".dll" or ".so"), the separator (unless it is 0 or
// the name is empty) and symbol:
//   ("C:\x\libfoo.dll", "ObjectCreator", '_') -> "foo_ObjectCreator"
//   (null, "ObjectCreator", '_')              -> "ObjectCreator"
//   ("lib.dll", "ObjectCreator", '_')         -> "ObjectCreator"
DUVURO_API void* GuLibraryGetSymbolEx(GuModuleHandle module, const GWCHAR* library, const GWCHAR* symbol,
                                      GWCHAR separator);
// An already loaded module, its reference count unchanged; null for no name
// or a module that is not loaded.
DUVURO_API GuModuleHandle GuLibraryGetHandle(const GWCHAR* module);
DUVURO_API bool GuLibraryIsLoaded(const GWCHAR* module);
// The system's text for the calling thread's last failed load, look-up or
// release; true when the text is not empty.
DUVURO_API bool GuLibraryGetErrorMsg(GuString& text);
} // extern "C"

#endif
