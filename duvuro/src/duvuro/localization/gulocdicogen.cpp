// Dictionary generation.
#include "duvuro/localization/gulocdicogen.h"

#include <atomic>

#include "duvuro/detail/gutrace.h"
#include "duvuro/guapplication.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gumap.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariable.h"
#include "duvuro/guwstr.h"
#include "duvuro/localization/gulocdictionary.h"

namespace {

const uint64_t kMapBuckets = 89;
const int kPathUnits = 260;
const unsigned char kDeveloperWarning = 4;

typedef GuTMap<GuString, GuLocDictionary*, GuTMapStringHasherNoCase, GuCRTAllocator> GeneratedMap;
typedef GuTMapIterator<GuString, GuLocDictionary*, GuTMapStringHasherNoCase, GuCRTAllocator> GeneratedIterator;

struct GuLocDicoGenState {
    GuLocDicoGenState() { dictionaries.Rehash(kMapBuckets, true); }
    ~GuLocDicoGenState()
    {
        for (GeneratedIterator it(&dictionaries); it.GetCurrent(); it.MoveNext())
            it.GetValue()->Release();
    }
    GeneratedMap dictionaries;
    GuString folder;
};

GuLocDicoGenState& State()
{
    static GuLocDicoGenState state;
    return state;
}

enum SwitchState : int { SwitchUnread = -1, SwitchOff = 0, SwitchOn = 1 };
std::atomic<int> g_switch{SwitchUnread};
// Set while this thread reads the switch. Mended: the read asks for the
// current application, whose first request builds the default application,
// whose start-up translates a text, which reads the switch again: a
// function-local static initialised inside its own initialisation. The
// inner read now answers off without keeping the answer.
thread_local bool t_readingSwitch = false;

// Set while this thread records a text. Starting a dictionary reads its
// file, and a failure there makes an error text, which is translated and so
// recorded: without this the half-started dictionary would be started again
// and again.
thread_local bool t_recording = false;

// A name that appending to the folder keeps inside it.
bool IsPlainName(const GuString& name)
{
    if (name.IsEmpty() || name == u"." || name == u".." || !GuFileUtl::CheckFileNameValidity(name))
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name.GetAt(i) < 0x20)
            return false;
    return true;
}

GuString DicoFile(const GuString& folder, const GWCHAR* name)
{
    GWCHAR path[kPathUnits];
    const size_t n = GuWcsNLen(folder, size_t(kPathUnits - 1));
    for (size_t i = 0; i < n; ++i)
        path[i] = static_cast<const GWCHAR*>(folder)[i];
    path[n] = 0;
    if (!GuPathAppendW(path, name))
        return GuString();
    GuString file(path);
    file += u".dico";
    return file;
}

} // namespace

bool GuLocDicoGenIsEnabled()
{
    const int known = g_switch.load(std::memory_order_acquire);
    if (known != SwitchUnread)
        return known == SwitchOn;
    if (t_readingSwitch)
        return false;
    t_readingSwitch = true;
    const bool on = GuVariableGetBoolean(u"GU_ENABLE_DICO_GEN", false);
    t_readingSwitch = false;
    int expected = SwitchUnread;
    g_switch.compare_exchange_strong(expected, on ? SwitchOn : SwitchOff, std::memory_order_acq_rel);
    return g_switch.load(std::memory_order_acquire) == SwitchOn;
}

void GuLocDicoGenRecordString(const GWCHAR* text)
{
    if (!text || t_recording || !GuLocDicoGenIsEnabled())
        return;
    t_recording = true;
    struct Done {
        ~Done() { t_recording = false; }
    } done;
    GuLocDicoGenState& state = State();
    if (state.dictionaries.IsEmpty()) {
        GuString name;
        if (GuApplication* app = GuApplication::GetCurrentApp())
            name = app->GetApplicationName();
        if (name.IsEmpty())
            name = GuVariableGetValueExpanded(u"GU_PLATFORM_NAME");
        if (name.IsEmpty()) {
            GuOutputMessage(kDeveloperWarning, u"Failed to initialized the dico generation");
            return;
        }
        GuLocDicoGenInit(name);
    }
    for (GeneratedIterator it(&state.dictionaries); it.GetCurrent(); it.MoveNext())
        it.GetValue()->SetTranslation(text, nullptr);
}

const GuErrObj* GuLocInitDicoGen(const GWCHAR* name)
{
    return GuLocDicoGenIsEnabled() ? GuLocDicoGenInit(name) : nullptr;
}

const GuErrObj* GuLocFinalizeDicoGen(const GWCHAR* name)
{
    return GuLocDicoGenIsEnabled() ? GuLocDicoGenFinalize(name) : nullptr;
}

void GuLocSetDicoGenPath(const GWCHAR* folder)
{
    if (folder && *folder && GuLocDicoGenIsEnabled())
        State().folder = folder;
}

const GuErrObj* GuLocDicoGenInit(const GWCHAR* name)
{
    if (!GuLocDicoGenIsEnabled())
        return nullptr;
    GuLocDicoGenState& state = State();
    const GuString key(name ? name : u"");
    GuLocDictionary* known = nullptr;
    if (state.dictionaries.Lookup(key, known))
        return GuSetError(u"Dictionary already initalized for: %s", static_cast<const GWCHAR*>(key));
    // Mended: the name (the application's, or GU_PLATFORM_NAME from the
    // environment) was appended to the folder as it came, so "../x" or an
    // absolute path wrote the file anywhere.
    if (!IsPlainName(key))
        return GuSetError(u"Invalid dictionary name: %s", static_cast<const GWCHAR*>(key));
    if (state.folder.IsEmpty())
        state.folder = GuVariableGetExpandedPath(u"GU_HOME_DIR");
    if (state.folder.IsEmpty())
        return GuSetError(u"Dictionary path is not initialized");
    if (!GuPathDirectoryExistsW(state.folder))
        GuFileUtl::CreateADirectory(state.folder);
    const GuString file = DicoFile(state.folder, key);
    GuLocDictionary* dictionary = nullptr;
    if (!file.IsEmpty())
        dictionary = GuPathFileExistsW(file) ? GuLocDictionary::CreateDictionaryFromFile(file)
                                             : GuLocDictionary::CreateDictionary(key);
    if (!dictionary)
        return GuSetError(u"Unable to create the dictionary for : %s", static_cast<const GWCHAR*>(file));
    if (!state.dictionaries.SetAt(key, dictionary)) {
        dictionary->Release();
        return GuSetError(u"Unable to create the dictionary for : %s", static_cast<const GWCHAR*>(file));
    }
    return nullptr;
}

const GuErrObj* GuLocDicoGenFinalize(const GWCHAR* name)
{
    if (!GuLocDicoGenIsEnabled())
        return nullptr;
    GuLocDicoGenState& state = State();
    const GuString key(name ? name : u"");
    GuLocDictionary* dictionary = nullptr;
    if (!state.dictionaries.Lookup(key, dictionary) || !dictionary)
        return GuSetError(u"Dictionary not initialized for %s", static_cast<const GWCHAR*>(key));
    GuLocDicoGenSave(dictionary);
    state.dictionaries.RemoveKey(key);
    dictionary->Release();
    return nullptr;
}

bool GuLocDicoGenSave(GuLocDictionary* dictionary)
{
    if (!dictionary || !GuLocDicoGenIsEnabled())
        return false;
    const GuString file = DicoFile(State().folder, dictionary->GetName());
    return !file.IsEmpty() && dictionary->SaveFile(file, false);
}

void GuLocDicoGenTerminate()
{
    // Off (or never read while no text was recorded): nothing was collected.
    if (g_switch.load(std::memory_order_acquire) != SwitchOn)
        return;
    GuLocDicoGenState& state = State();
    for (GeneratedIterator it(&state.dictionaries); it.GetCurrent(); it.MoveNext())
        GuLocDicoGenSave(it.GetValue());
    for (GeneratedIterator it(&state.dictionaries); it.GetCurrent(); it.MoveNext())
        it.GetValue()->Release();
    state.dictionaries.RemoveAll();
}
