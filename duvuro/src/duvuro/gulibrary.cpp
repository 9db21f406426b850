// Dynamic libraries: the name rewriting and the search behind
// GuLibraryLoadEx, and the plain wrappers of the operating-system layer.
#include "duvuro/gulibrary.h"

#include <string>

#include "duvuro/guconv.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariablelist.h"
#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"

namespace {

const GWCHAR kLibPathList[] = u"GU_LIBPATH_LIST";
const GWCHAR kLibPrefix[] = u"lib";
const size_t kLibPrefixLength = 3;

bool BeginsWithLib(const GWCHAR* text) { return text && GuWcsNICmp(text, kLibPrefix, kLibPrefixLength) == 0; }

// Whether text ends with suffix, without regard to case.
bool EndsWithNoCase(const GuString& text, const GWCHAR* suffix)
{
    const int n = text.GetLength();
    const int m = int(GuWcsLen(suffix));
    return n >= m && GuWcsICmp(static_cast<const GWCHAR*>(text) + (n - m), suffix) == 0;
}

// The folder of the running program, with its trailing separator; empty
// when the system does not tell.
const std::u16string& ProgramFolder()
{
    static const std::u16string folder = [] {
        std::u16string path;
        if (!duvuro::os::ExecutablePath(&path))
            return std::u16string();
        GuFileUtl file(path.c_str());
        return std::u16string(file.GetPath());
    }();
    return folder;
}

// A relative name is never handed to the system as it stands: the system
// would look for it in the current folder and along the search path too.
GuModuleHandle LoadOne(const GuString& name)
{
    if (!GuPathIsRelativeW(name))
        return duvuro::os::LibraryLoad(name);
    const std::u16string& folder = ProgramFolder();
    if (folder.empty())
        return nullptr;
    GuFileUtl path(folder.c_str());
    path += name;
    return duvuro::os::LibraryLoad(path);
}

// Takes the first absolute candidate of the list's folders that exists
// (false ends the walk): a relative entry would be read against the
// current folder.
bool TakeAbsolute(const GWCHAR* candidate, void* found)
{
    if (GuPathIsRelativeW(candidate))
        return true;
    *static_cast<std::u16string*>(found) = candidate;
    return false;
}

GuModuleHandle LoadFromList(const GuString& name, unsigned flags)
{
    if ((flags & GU_LIBRARY_SKIP_LIBPATH_LIST) || !GuPathIsRelativeW(name))
        return nullptr;
    std::u16string found;
    if (!GuVariableTraversePathW(kLibPathList, name, false, &TakeAbsolute, &found))
        return nullptr;
    return duvuro::os::LibraryLoad(found.c_str());
}

GuModuleHandle LoadWithList(const GuString& name, unsigned flags)
{
    if (GuModuleHandle module = LoadOne(name))
        return module;
    return LoadFromList(name, flags);
}

} // namespace

GuModuleHandle GuLibraryLoad(const GWCHAR* name) { return GuLibraryLoadEx(name, 0); }

GuModuleHandle GuLibraryLoadEx(const GWCHAR* name, unsigned flags)
{
    if (!name || !*name)
        return nullptr;
    const GuString given(name);
    if (GuModuleHandle module = LoadWithList(given, flags))
        return module;

    // The name of another system: another extension, and the "lib" that
    // such a name begins with dropped. Only a title that begins with "lib"
    // loses its first three characters (foo.so becomes foo.dll, not o.dll).
    GuFileUtl path(given);
    const GuString extension(path.GetFileExtension());
    if (extension.CompareNoCase(u".dll") != 0) {
        if (extension.CompareNoCase(u".so") == 0) {
            const GuString title(path.GetFileTitle());
            if (BeginsWithLib(title))
                path.ChangeFileTitle(title.Mid(int(kLibPrefixLength)));
        }
        path.ChangeExtension(u".dll");
    }
    const GuString rewritten(path.GetPathName());
    if (rewritten != given)
        if (GuModuleHandle module = LoadWithList(rewritten, flags))
            return module;

    const GuString title(path.GetFileTitle());
    if (BeginsWithLib(title)) {
        path.ChangeFileTitle(title.Mid(int(kLibPrefixLength)));
        path.ChangeExtension(u".dll");
        const GuString bare(path.GetPathName());
        if (bare != rewritten && bare != given)
            if (GuModuleHandle module = LoadWithList(bare, flags))
                return module;
    }
    return nullptr;
}

bool GuLibraryClose(GuModuleHandle module) { return module && duvuro::os::LibraryClose(module); }

void* GuLibraryGetSymbol(GuModuleHandle module, const char* symbol)
{
    if (!module || !symbol)
        return nullptr;
    return duvuro::os::LibrarySymbol(module, symbol);
}

void* GuLibraryGetSymbolEx(GuModuleHandle module, const GWCHAR* library, const GWCHAR* symbol, GWCHAR separator)
{
    if (!module || !symbol)
        return nullptr;
    GuString name;
    if (library) {
        GuString stem(GuPathFindFileNameW(library));
        if (BeginsWithLib(stem))
            stem = stem.Mid(int(kLibPrefixLength));
        if (EndsWithNoCase(stem, u".dll"))
            stem = stem.Left(size_t(stem.GetLength() - 4));
        else if (EndsWithNoCase(stem, u".so"))
            stem = stem.Left(size_t(stem.GetLength() - 3));
        name = stem;
        if (separator != 0 && !name.IsEmpty())
            name += separator;
    }
    name += symbol;
    GuConversionAllocator conversion;
    const char* narrow = conversion.UnicodeToAnsi(name);
    return narrow ? duvuro::os::LibrarySymbol(module, narrow) : nullptr;
}

GuModuleHandle GuLibraryGetHandle(const GWCHAR* module)
{
    if (!module || !*module)
        return nullptr;
    return duvuro::os::LibraryFindLoaded(module);
}

bool GuLibraryIsLoaded(const GWCHAR* module) { return GuLibraryGetHandle(module) != nullptr; }

bool GuLibraryGetErrorMsg(GuString& text)
{
    std::u16string found;
    duvuro::os::LibraryErrorText(&found);
    text = found.c_str();
    return !text.IsEmpty();
}
