// Plain variable functions over the current application's manager, the text
// and path expansion entry points, and GuString's expansion of its own text.
#include "duvuro/guvariable.h"

#include <cstring>

#include "duvuro/detail/gutext.h"
#include "duvuro/guconv.h"
#include "duvuro/gumem.h"
#include "duvuro/gunumber.h"
#include "duvuro/gupath.h"
#include "duvuro/gustring.h"
#include "duvuro/guwstr.h"

// ---- the current manager ------------------------------------------------------------------

namespace {

GuVariableManager* s_pTestingManager = nullptr;

} // namespace

void duvuro::detail::SetVariableManagerForTesting(GuVariableManager* manager) { s_pTestingManager = manager; }

GuVariableManager* duvuro::detail::GetVariableManagerForTesting() { return s_pTestingManager; }

// CurrentVariableManager is defined by the application module (guapplication.cpp).

using duvuro::detail::CurrentVariableManager;
using duvuro::detail::PathCanonicalizeJoined;

// ---- setting and reading ------------------------------------------------------------------

bool GuVariableSetValue(const GWCHAR* name, const GWCHAR* value, unsigned status)
{
    GuVariableManager* manager = CurrentVariableManager();
    if (!manager || !name)
        return false;
    return manager->AddVariable(name, value, status);
}

bool GuVariableSetBoolean(const GWCHAR* name, bool value, unsigned status)
{
    return GuVariableSetValue(name, value ? u"1" : u"0", status);
}

bool GuVariableSetInteger(const GWCHAR* name, int64_t value, unsigned status)
{
    GWCHAR text[GU_INTTOSTR_SIZE];
    return GuVariableSetValue(name, GuInt64ToStrW(value, text), status);
}

bool GuVariableSetStatus(const GWCHAR* name, unsigned status)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->SetVariableStatus(name, status) : false;
}

const GWCHAR* GuVariableGetValue(const GWCHAR* name, bool expand)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->GetVariable(name, expand) : nullptr;
}

const GWCHAR* GuVariableGetValueExpanded(const GWCHAR* name) { return GuVariableGetValue(name, true); }

const GWCHAR* GuVariableGetValueSimple(const GWCHAR* name) { return GuVariableGetValue(name, false); }

bool GuVariableGetBoolean(const GWCHAR* name, bool defaultValue)
{
    const GWCHAR* value = GuVariableGetValue(name, true);
    return value ? GuVariableExtractBoolean(value, defaultValue) : defaultValue;
}

int64_t GuVariableGetInteger(const GWCHAR* name, int64_t defaultValue)
{
    const GWCHAR* value = GuVariableGetValue(name, true);
    return (value && value[0]) ? GuStrToInt64W(value) : defaultValue;
}

unsigned GuVariableGetStatus(const GWCHAR* name)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->GetVariableStatus(name) : 0;
}

const GWCHAR* GuVariableGetRealName(const GWCHAR* name)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->GetRealVariableName(name) : nullptr;
}

const GWCHAR* GuVariableGetExpandedPath(const GWCHAR* name)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->GetExpandedPath(name) : nullptr;
}

int GuVariableGetPublicList(GuEnvVariableStr** out)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->GetPublicVariableList(out) : 0;
}

int GuVariableGetArray(GuTemplateArray<GuVarDefStr, GuCRTAllocator>& out)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->GetPublicVariableArray(out) : 0;
}

bool GuVariableRegisterNotificationCallback(GuVariableNotificationCallback callback)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->RegisterNotificationCallback(callback) : false;
}

bool GuVariableUnregisterNotificationCallback(GuVariableNotificationCallback callback)
{
    GuVariableManager* manager = CurrentVariableManager();
    return manager ? manager->UnregisterNotificationCallback(callback) : false;
}

bool GuVariableExtractBoolean(const GWCHAR* text, bool defaultValue)
{
    if (!text)
        return defaultValue;
    static const struct {
        const GWCHAR* word;
        bool value;
    } kWords[] = {{u"0", false}, {u"1", true}, {u"true", true}, {u"false", false}, {u"yes", true}, {u"no", false}};
    for (const auto& w : kWords)
        if (GuWcsICmp(text, w.word) == 0)
            return w.value;
    return defaultValue;
}

void GuVariableLoadFromXml(GuXmlDocument* document)
{
    if (GuVariableManager* manager = CurrentVariableManager())
        manager->LoadFromXml(document);
}

// ---- expansion entry points ---------------------------------------------------------------

namespace {

// units of text into a destination of room units (room > 0), cut to
// room - 1 and terminated; the units copied.
template <class C>
size_t CopyCut(C* destination, int room, const C* text, size_t units)
{
    if (units > size_t(room - 1))
        units = size_t(room - 1);
    std::memmove(destination, text, units * sizeof(C));
    destination[units] = 0;
    return units;
}

// The expansion of source in the current manager; 0 without one.
int ExpandToText(const GWCHAR* source, GuString& text)
{
    GuVariableManager* manager = CurrentVariableManager();
    if (!manager)
        return 0;
    return duvuro::detail::ExpandVariableText(*manager, source, text, nullptr, nullptr, false);
}

// A destination of room 1 holds the terminator alone, and one of room 0
// (or less) nothing: the call ends with 0 before anything is expanded.
template <class C>
bool NoRoom(C* destination, int room)
{
    if (!destination || room > 1)
        return false;
    if (room == 1)
        destination[0] = 0;
    return true;
}

// The expansion of a narrow source through its wide form; from here on a
// destination that is not the source itself reads as empty.
int ExpandNarrow(const char* source, char* destination, GuConversionAllocator& conversion, GuString& text)
{
    const GWCHAR* wide = conversion.AnsiToUnicode(source);
    if (destination && destination != source)
        destination[0] = 0;
    if (!wide)
        return 0;
    return ExpandToText(wide, text);
}

inline size_t Length(const GWCHAR* text) { return GuWcsLen(text); }
inline size_t Length(const char* text) { return std::strlen(text); }

// The `units` of a normalised path, cut to the room of the destination
// (room > 1), made canonical apart from the destination and copied into it
// cut again: the canonical form of 'C:' or of an empty text is one unit
// longer. The units written plus one, or 0.
template <class C>
int CopyCanonical(const C* path, size_t units, C* destination, int room)
{
    if (units > size_t(room - 1))
        units = size_t(room - 1);
    C* cut = static_cast<C*>(GuMemAlloc((units + 1) * sizeof(C)));
    C* canonical = static_cast<C*>(GuMemAlloc((units + 3) * sizeof(C)));
    int result = 0;
    if (cut && canonical) {
        std::memcpy(cut, path, units * sizeof(C));
        cut[units] = 0;
        if (PathCanonicalizeJoined(canonical, cut))
            result = int(CopyCut(destination, room, canonical, Length(canonical)) + 1);
    }
    GuMemFree(cut);
    GuMemFree(canonical);
    return result;
}

} // namespace

int GuVariableExpandStringW(const GWCHAR* source, GWCHAR* destination, int room)
{
    if (!source || !CurrentVariableManager())
        return 0;
    GuString text;
    const int result = ExpandToText(source, text);
    if (result <= 0)
        return result;
    const size_t length = size_t(text.GetLength());
    if (destination) {
        // A room of 0 (or less) holds not even the terminator.
        if (room <= 0)
            return 0;
        CopyCut(destination, room, static_cast<const GWCHAR*>(text), length);
        if (size_t(room) < length + 1)
            return room;
    }
    return int(length + 1);
}

int GuVariableExpandStringA(const char* source, char* destination, int room)
{
    if (!source || !CurrentVariableManager())
        return -1;
    if (NoRoom(destination, room))
        return 0;
    GuConversionAllocator conversion;
    GuString text;
    const int result = ExpandNarrow(source, destination, conversion, text);
    if (result <= 0)
        return result;
    const char* narrow = text.IsEmpty() ? "" : conversion.UnicodeToAnsi(text);
    if (!narrow || (!narrow[0] && !text.IsEmpty()))
        return 0;
    const size_t length = std::strlen(narrow);
    if (destination) {
        CopyCut(destination, room, narrow, length);
        if (size_t(room) < length + 1)
            return room;
    }
    return int(length + 1);
}

int GuVariableExpandPathW(const GWCHAR* source, GWCHAR* destination, int room)
{
    if (!source || !CurrentVariableManager())
        return 0;
    if (NoRoom(destination, room))
        return 0;
    GuString text;
    const int result = ExpandToText(source, text);
    if (destination && destination != source)
        destination[0] = 0;
    if (result <= 1)
        return result < 0 ? 0 : result;
    if (!destination)
        return text.GetLength() + 1;
    GuPathNormalizeW(text.GetUnicodeBuffer());
    text.ReleaseBuffer();
    return CopyCanonical(static_cast<const GWCHAR*>(text), size_t(text.GetLength()), destination, room);
}

int GuVariableExpandPathA(const char* source, char* destination, int room)
{
    if (!source || !CurrentVariableManager())
        return 0;
    if (NoRoom(destination, room))
        return 0;
    GuConversionAllocator conversion;
    GuString text;
    const int result = ExpandNarrow(source, destination, conversion, text);
    if (result <= 1)
        return result < 0 ? 0 : result;
    char* narrow = conversion.UnicodeToAnsi(text);
    if (!narrow || !narrow[0])
        return 0;
    if (!destination)
        return int(std::strlen(narrow) + 1);
    GuPathNormalizeA(narrow);
    return CopyCanonical(static_cast<const char*>(narrow), std::strlen(narrow), destination, room);
}

// ---- GuString --------------------------------------------------------------------------------

bool GuString::ReplaceEnvironmentVariables(bool asPath)
{
    GuVariableManager* manager = CurrentVariableManager();
    if (!manager)
        return false;
    if (!asPath) {
        // The whole expansion, however long: a text is never cut.
        GuString text;
        if (duvuro::detail::ExpandVariableText(*manager, *this, text, nullptr, nullptr, false) <= 0)
            return false;
        *this = text;
        return true;
    }
    // A path must fit a path buffer once canonical; a longer one is refused
    // rather than cut into the name of some other place.
    const int needed = GuVariableExpandPathW(*this, nullptr, 0);
    if (needed <= 0)
        return false;
    const size_t room = size_t(needed) + 2 > size_t(GU_MAX_PATH) ? size_t(needed) + 2 : size_t(GU_MAX_PATH);
    GWCHAR* path = static_cast<GWCHAR*>(GuMemAlloc(room * sizeof(GWCHAR)));
    if (!path)
        return false;
    const int result = GuVariableExpandPathW(*this, path, int(room));
    const bool ok = result > 0 && result <= GU_MAX_PATH;
    if (ok)
        *this = path;
    GuMemFree(path);
    return ok;
}
