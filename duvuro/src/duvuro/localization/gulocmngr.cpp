// The application's translation manager.
#include "duvuro/localization/gulocmngr.h"

#include <cstring>
#include <vector>

#include "duvuro/detail/gutrace.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/guinifile.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariable.h"
#include "duvuro/guwstr.h"
#include "duvuro/localization/gulocdicogen.h"
#include "duvuro/localization/gulocdictionary.h"
#include "duvuro/os/guos.h"

namespace {

const char kTraceFile[] = "duvuro/src/duvuro/localization/gulocmngr.cpp";
const uint64_t kMapBuckets = 89;
// Counts the terminator, so a path built in one of these buffers holds at most 259 units.
const int kPathUnits = 260;
const GWCHAR kConfigurationFile[] = u"Localization.ini";
const GWCHAR kSection[] = u"Localization";
const GWCHAR kLanguageKey[] = u"Language Name";
const GWCHAR kDefaultLanguage[] = u"English";

typedef GuTMapIterator<GuString, GuLocDictionary*, GuTMapStringHasherNoCase, GuCRTAllocator> DictionaryIterator;

// The second test rules out a folder, which must not be handed back as a resource file.
bool IsFile(const GWCHAR* path) { return GuPathFileExistsW(path) && !GuPathDirectoryExistsW(path); }

// The text cut to size - 1 units and terminated; nothing for a size below 1.
void CopyCut(const GWCHAR* text, GWCHAR* buffer, int size)
{
    // Must come first: for a size of 0, size - 1 turned into size_t would be a huge limit.
    if (size <= 0)
        return;
    // With size 4 and the text "Hello", the limit is 3, "Hel" is copied and the terminator goes to
    // index 3.
    const size_t n = GuWcsNLen(text, size_t(size - 1));
    std::memcpy(buffer, text, n * sizeof(GWCHAR));
    buffer[n] = 0;
}

// The expansion of a path with its variables; false when it cannot be made.
bool ExpandPath(const GuString& path, GuString& out)
{
    GWCHAR buffer[kPathUnits];
    buffer[0] = 0;
    // On failure out keeps its old value, so callers can go on with a default set beforehand.
    if (GuVariableExpandPathW(path, buffer, kPathUnits) <= 0)
        return false;
    out = buffer;
    return true;
}

} // namespace

GuLocManager::GuLocManager() : m_pConfiguration(nullptr) { m_dictionaries.Rehash(kMapBuckets, true); }

// The configuration handle starts null instead of being copied, since two managers sharing one
// would both close it.
GuLocManager::GuLocManager(const GuLocManager& other) : m_pConfiguration(nullptr)
{
    m_dictionaries.Rehash(kMapBuckets, true);
    CopyFrom(other);
}

GuLocManager& GuLocManager::operator=(const GuLocManager& other)
{
    // Assigning to itself would release the dictionaries and empty the containers before they
    // could be copied.
    if (this != &other) {
        // Drops this manager's references and its handle first, so CopyFrom fills empty containers
        // and the next use opens the file of the copied configure path. Dictionaries shared with
        // the other manager survive, because it holds references of its own.
        Terminate();
        CopyFrom(other);
    }
    return *this;
}

GuLocManager::~GuLocManager() { Terminate(); }

void GuLocManager::CopyFrom(const GuLocManager& other)
{
    m_strDictionaryPath = other.m_strDictionaryPath;
    m_strConfigurePath = other.m_strConfigurePath;
    m_strResourcesRoot = other.m_strResourcesRoot;
    m_strLocalizedPath = other.m_strLocalizedPath;
    m_strDefaultLocalizedPath = other.m_strDefaultLocalizedPath;
    m_strLanguage = other.m_strLanguage;
    // The iterator wants a non-const map; the loop only reads through it.
    DictionaryIterator it(const_cast<DictionaryMap*>(&other.m_dictionaries));
    // One reference per stored entry, taken only when the insertion worked. Terminate releases
    // once per entry, so the two must match; a dictionary in both the map and the list counts
    // twice.
    for (; it.GetCurrent(); it.MoveNext())
        if (m_dictionaries.SetAt(it.GetKey(), it.GetValue()))
            it.GetValue()->AddRef();
    // Walking from the head and adding at the tail keeps the order, and with it the search
    // priority.
    for (const DictionaryList::Node* node = other.m_searchList.GetHead(); node; node = node->next)
        if (m_searchList.AddTail(node->data))
            node->data->AddRef();
}

void GuLocManager::Terminate()
{
    // References go before the containers are emptied, as the entries are what leads to the
    // dictionaries. Paths and language are kept, so the manager can load again afterwards.
    for (DictionaryIterator it(&m_dictionaries); it.GetCurrent(); it.MoveNext())
        it.GetValue()->Release();
    m_dictionaries.RemoveAll();
    for (DictionaryList::Node* node = m_searchList.GetHead(); node; node = node->next)
        node->data->Release();
    // With both containers empty, a second call, such as the destructor's after an explicit
    // Terminate, releases nothing twice.
    m_searchList.RemoveAll();
    CloseConfiguration();
}

void GuLocManager::CloseConfiguration()
{
    if (m_pConfiguration) {
        GuIniCloseFile(m_pConfiguration);
        m_pConfiguration = nullptr;
    }
}

// ---- language and paths --------------------------------------------------------------------------

GuIniFileStr* GuLocManager::GetConfigurationFile()
{
    if (m_pConfiguration)
        return m_pConfiguration;
    // The bare file name also stays in use when the configure path is set but cannot be expanded.
    GuString path(kConfigurationFile);
    if (!m_strConfigurePath.IsEmpty()) {
        GuString folder;
        if (ExpandPath(m_strConfigurePath, folder))
            path = GuFileUtl::BuildPath(folder, kConfigurationFile);
    }
    // A null result is returned as it is and not remembered, so the next call tries to load again.
    m_pConfiguration = GuIniLoadFileW(path);
    return m_pConfiguration;
}

const GWCHAR* GuLocManager::GetLanguage()
{
    // The file is consulted only while no language is held. SetConfigurePath leaves the held
    // language alone, so it outlives a change of configuration file.
    if (m_strLanguage.IsEmpty()) {
        const GWCHAR* language = GuIniReadStringW(GetConfigurationFile(), kSection, kLanguageKey, kDefaultLanguage);
        // An empty entry counts as missing, because the language becomes a folder name in
        // GetLocalizedPath.
        m_strLanguage = (language && *language) ? language : kDefaultLanguage;
    }
    return m_strLanguage;
}

bool GuLocManager::SetLanguage(const GWCHAR* language, bool reload)
{
    if (!language || !*language)
        return false;
    // The new language has to be stored and the cached path emptied before GetLocalizedPath is
    // called below, which then rebuilds the path from GetLanguage. The default path does not
    // depend on the language and stays.
    m_strLanguage = language;
    m_strLocalizedPath.Empty();
    GuIniFileStr* configuration = GetConfigurationFile();
    GuIniWriteStringW(configuration, kSection, kLanguageKey, language);
    GuIniSaveFileW(configuration, nullptr);
    DUVURO_TRACE(3, g_VerboseModuleLocalization, u"%s : Language updated", language);
    // Without a reload, dictionaries already in the map keep the old language's texts, while those
    // loaded later come from the new folder.
    if (!reload)
        return true;
    const GuString folder(GetLocalizedPath());
    if (folder.IsEmpty())
        return false;
    // Checked before any dictionary is reset, so a language without a folder leaves the loaded
    // texts as they were.
    if (!GuPathDirectoryExistsW(folder)) {
        DUVURO_TRACE(3, g_VerboseModuleLocalization, u"%s : Invalid language name because directory not found",
                     language);
        return false;
    }
    DUVURO_TRACE(4, g_VerboseModuleLocalization, u"Reloading dictionaries ...");
    // Each dictionary is refilled in place, so the pointers in the search list and those handed
    // out to callers still refer to the same objects. The walk covers the map, not the search
    // list.
    for (DictionaryIterator it(&m_dictionaries); it.GetCurrent(); it.MoveNext()) {
        GuLocDictionary* dictionary = it.GetValue();
        dictionary->Reset();
        // The file name comes from the map key, the name under which the dictionary was stored,
        // joined with the new folder.
        const GuString file = DictionaryFile(folder, it.GetKey());
        // A failure is only traced: the dictionary stays in the map, the others are still read and
        // the result is still true.
        if (dictionary->LoadFile(file, true, true))
            DUVURO_TRACE(3, g_VerboseModuleLocalization, u"%s : Dictionary reloaded",
                         static_cast<const GWCHAR*>(it.GetKey()));
        else
            DUVURO_TRACE(1, g_VerboseModuleLocalization, u"%s : Failed to reload dictionary",
                         static_cast<const GWCHAR*>(it.GetKey()));
    }
    return true;
}

const GWCHAR* GuLocManager::GetLocalizedPath()
{
    // Cached until SetLanguage or SetDictionaryPath empties it.
    if (!m_strLocalizedPath.IsEmpty())
        return m_strLocalizedPath;
    GuString folder;
    if (!ExpandPath(m_strDictionaryPath, folder)) {
        DUVURO_TRACE(0, g_VerboseModuleLocalization, u"%s : Failed to expand it",
                     static_cast<const GWCHAR*>(m_strDictionaryPath));
        // Still empty here, so the caller gets an empty text rather than null, and the next call
        // tries the expansion again.
        return m_strLocalizedPath;
    }
    m_strLocalizedPath = GuFileUtl::BuildPath(folder, GetLanguage());
    DUVURO_TRACE(3, g_VerboseModuleLocalization, u"%s : Localized path",
                 static_cast<const GWCHAR*>(m_strLocalizedPath));
    return m_strLocalizedPath;
}

const GWCHAR* GuLocManager::GetDefaultLocalizedPath()
{
    // Built from the dictionary path alone, so only SetDictionaryPath empties it.
    if (!m_strDefaultLocalizedPath.IsEmpty())
        return m_strDefaultLocalizedPath;
    GuString folder;
    if (!ExpandPath(m_strDictionaryPath, folder))
        return m_strDefaultLocalizedPath;
    m_strDefaultLocalizedPath = GuFileUtl::BuildPath(folder, kDefaultLanguage);
    DUVURO_TRACE(3, g_VerboseModuleLocalization, u"%s : Default localized path",
                 static_cast<const GWCHAR*>(m_strDefaultLocalizedPath));
    return m_strDefaultLocalizedPath;
}

int GuLocManager::GetLocalizedPathName(const GWCHAR* path, GWCHAR* buffer, int size)
{
    if (!path || !*path)
        return 0;
    GuString relative, full;
    // Two forms are needed: relative is joined to the language folders, full is the last resort.
    // With root "C:\App\Res" and path "img\a.png", full is "C:\App\Res\img\a.png", and the French
    // and English folders are each tried with "img\a.png".
    if (GuPathIsRelativeW(path)) {
        relative = path;
        full = m_strResourcesRoot.IsEmpty() ? GuString() : GuFileUtl::BuildPath(m_strResourcesRoot, path);
        if (!m_strResourcesRoot.IsEmpty() && full.IsEmpty())
            return 0;
    } else {
        full = path;
        // Without a root, an absolute path has no relative form, so the language folders are
        // skipped and the path itself is the answer.
        if (!m_strResourcesRoot.IsEmpty()) {
            GWCHAR rel[kPathUnits];
            // A path that cannot be expressed relative to the root gives 0 as well.
            if (!GuPathRelativePathToW(rel, m_strResourcesRoot, true, path, false))
                return 0;
            relative = rel;
        }
    }
    GuString candidate;
    const GuString localized = GuFileUtl::BuildPath(GetLocalizedPath(), relative);
    const GuString fallback = GuFileUtl::BuildPath(GetDefaultLocalizedPath(), relative);
    // The empty test keeps the bare language folder out of the search. Unlike the two variants,
    // full is accepted without checking that it exists; a relative path with no root leaves it
    // empty and ends in -1.
    if (!relative.IsEmpty() && IsFile(localized))
        candidate = localized;
    else if (!relative.IsEmpty() && IsFile(fallback))
        candidate = fallback;
    else if (!full.IsEmpty())
        candidate = full;
    else
        return -1;
    // Includes the terminator: "a.txt" needs 6, and a buffer of 5 gives -1 with nothing written. A
    // null buffer just asks for the size.
    const int needed = candidate.GetLength() + 1;
    if (buffer) {
        if (size < needed)
            return -1;
        std::memcpy(buffer, static_cast<const GWCHAR*>(candidate), size_t(needed) * sizeof(GWCHAR));
    }
    return needed;
}

int GuLocManager::GetLanguages(GuObjectArrayTempl<GuString>& out)
{
    GuString folder;
    if (!ExpandPath(m_strDictionaryPath, folder))
        return 0;
    if (!GuPathDirectoryExistsW(folder)) {
        DUVURO_TRACE(0, g_VerboseModuleLocalization, u"%s : Directory not found", static_cast<const GWCHAR*>(folder));
        return 0;
    }
    std::vector<duvuro::os::FolderEntry> entries;
    duvuro::os::FolderList(folder, &entries);
    bool found = false;
    for (const duvuro::os::FolderEntry& entry : entries) {
        if (!entry.isFolder)
            continue;
        GuString name(entry.name.c_str());
        // Without trailing separators the name can be passed to SetLanguage as it is.
        name.TrimRight(u"/\\");
        out.Add(name);
        found = true;
        DUVURO_TRACE(3, g_VerboseModuleLocalization, u"%s : Language detected", static_cast<const GWCHAR*>(name));
    }
    if (!found)
        DUVURO_TRACE(1, g_VerboseModuleLocalization, u"%s : Dictionary file not found from",
                     static_cast<const GWCHAR*>(folder));
    // Names are appended, so the count includes what the array held before: 2 entries there and 3
    // folders found give 5.
    return int(out.GetSize());
}

void GuLocManager::SetDictionaryPath(const GWCHAR* path)
{
    m_strDictionaryPath = path;
    // Both cached paths derive from the dictionary path. Dictionaries already loaded are untouched
    // until a reload.
    m_strLocalizedPath.Empty();
    m_strDefaultLocalizedPath.Empty();
    DUVURO_TRACE(3, g_VerboseModuleLocalization, u"%s : New dictionary path", path ? path : u"");
}

void GuLocManager::SetConfigurePath(const GWCHAR* path)
{
    m_strConfigurePath = path;
    // Makes the next GetConfigurationFile open the file in the new folder.
    CloseConfiguration();
    DUVURO_TRACE(3, g_VerboseModuleLocalization, u"%s : New configuration path", path ? path : u"");
}

void GuLocManager::SetResourcesRootDir(const GWCHAR* path) { m_strResourcesRoot = path; }

// ---- dictionaries ---------------------------------------------------------------------------------

GuString GuLocManager::DictionaryFile(const GWCHAR* folder, const GWCHAR* name) const
{
    GWCHAR path[kPathUnits];
    const size_t n = GuWcsNLen(folder, size_t(kPathUnits - 1));
    std::memcpy(path, folder, n * sizeof(GWCHAR));
    path[n] = 0;
    // An empty result tells LoadDictionary that no path could be built.
    if (!GuPathAppendW(path, name))
        return GuString();
    GuString file(path);
    // Appended rather than replacing an extension, so a name such as "a.b" gives "a.b.lang".
    file += u".lang";
    return file;
}

GuLocDictionary* GuLocManager::GetDictionary(const GWCHAR* name, bool load, bool addToSearchList)
{
    if (!name || !*name)
        return nullptr;
    GuLocDictionary* dictionary = nullptr;
    // A dictionary already loaded is returned as it is: addToSearchList has no effect on it. The
    // caller gets no reference of its own.
    if (m_dictionaries.Lookup(GuString(name), dictionary))
        return dictionary;
    return load ? LoadDictionary(name, addToSearchList) : nullptr;
}

GuLocDictionary* GuLocManager::LoadDictionary(const GWCHAR* name, bool addToSearchList)
{
    if (!name || !*name)
        return nullptr;
    GuLocDictionary* dictionary = nullptr;
    // Lets GetTranslation and TranslateString call this for every text, reading the file once. A
    // failed load is not remembered, so a missing file is tried again each time.
    if (m_dictionaries.Lookup(GuString(name), dictionary))
        return dictionary;
    const GuString file = DictionaryFile(GetLocalizedPath(), name);
    dictionary = file.IsEmpty() ? nullptr : GuLocDictionary::CreateDictionaryFromFile(file);
    if (!dictionary) {
        DUVURO_TRACE(0, g_VerboseModuleLocalization, u"Failed to load %s", static_cast<const GWCHAR*>(file));
        return nullptr;
    }
    if (m_dictionaries.SetAt(GuString(name), dictionary))
        dictionary->AddRef();
    // Counting the creation reference, a dictionary stored in both places stands at 3 here and at
    // 2 after the release below. If neither container took it, that release brings it to 0 and
    // null is returned instead of a dead pointer.
    if (addToSearchList && m_searchList.AddTail(dictionary))
        dictionary->AddRef();
    DUVURO_TRACE(3, g_VerboseModuleLocalization, u"%s : Dictionary loaded", static_cast<const GWCHAR*>(file));
    // The creation reference: the map (and the list) hold their own.
    if (dictionary->Release() == 0)
        return nullptr;
    return dictionary;
}

bool GuLocManager::AddDictionary(GuLocDictionary* dictionary)
{
    if (!dictionary || dictionary->GetName().IsEmpty())
        return false;
    DUVURO_TRACE(6, g_VerboseModuleLocalization, u"Request to store a new dictionary : %s (%p)",
                 static_cast<const GWCHAR*>(dictionary->GetName()), static_cast<void*>(dictionary));
    GuLocDictionary* known = nullptr;
    // The name may already lead to this same dictionary, for instance one loaded without the
    // search list; it then skips the map and can still join the list.
    if (!m_dictionaries.Lookup(dictionary->GetName(), known)) {
        if (m_dictionaries.SetAt(dictionary->GetName(), dictionary))
            dictionary->AddRef();
    } else if (known != dictionary) {
        DUVURO_TRACE(1, g_VerboseModuleLocalization, u"%s (%p) : A dictionary already exists with the same name",
                     static_cast<const GWCHAR*>(dictionary->GetName()), static_cast<void*>(dictionary));
        return false;
    }
    // Keeps a dictionary on the list at most once through this method, which matters because
    // RemoveDictionary takes off just one node.
    for (const DictionaryList::Node* node = m_searchList.GetHead(); node; node = node->next)
        if (node->data == dictionary)
            return true;
    if (m_searchList.AddTail(dictionary))
        dictionary->AddRef();
    return true;
}

bool GuLocManager::RemoveDictionary(GuLocDictionary* dictionary)
{
    if (!dictionary || dictionary->GetName().IsEmpty())
        return false;
    // Held while both references go, so that the name stays readable.
    dictionary->AddRef();
    GuLocDictionary* known = nullptr;
    // The pointer is compared too, so a different dictionary stored under the same name stays in
    // the map.
    if (m_dictionaries.Lookup(dictionary->GetName(), known) && known == dictionary &&
        m_dictionaries.RemoveKey(dictionary->GetName()))
        dictionary->Release();
    bool listed = false;
    for (DictionaryList::Node* node = m_searchList.GetHead(); node; node = node->next)
        if (node->data == dictionary) {
            m_searchList.RemoveNode(node);
            dictionary->Release();
            listed = true;
            // The walk must stop here, as the removed node can no longer be used to reach the next
            // one.
            break;
        }
    // May be the last reference, so the dictionary must not be touched after this. The result
    // speaks of the list alone: one found only in the map is removed, yet gives false.
    dictionary->Release();
    return listed;
}

// ---- translation ------------------------------------------------------------------------------------

bool GuLocManager::GetTranslation(const GWCHAR* dictionary, const GWCHAR* text, GuString& out)
{
    if (!text || !*text)
        return false;
    // Done before any lookup, so texts that are found and texts that are missed are both passed
    // on.
    GuLocDicoGenRecordString(text);
    if (dictionary && *dictionary) {
        // Loaded on demand into the map but kept off the search list, so naming it once does not
        // affect unnamed lookups.
        if (GuLocDictionary* named = LoadDictionary(dictionary, false)) {
            if (named->GetTranslation(text, out))
                return true;
        } else {
            DUVURO_TRACE(0, g_VerboseModuleLocalization, u"Failed to load '%s'", dictionary);
        }
    }
    // From the tail, as additions go there: if A and then B were added and both have the text, B
    // wins.
    for (DictionaryList::Node* node = m_searchList.GetTail(); node; node = node->prev)
        if (node->data->GetTranslation(text, out))
            return true;
    out = text;
    DUVURO_TRACE(1, g_VerboseModuleLocalization, u"Failed to find translation for %s", text);
    return false;
}

int GuLocManager::TranslateString(const GWCHAR* dictionary, const GWCHAR* text, GWCHAR* buffer, int size)
{
    if (!text || !*text || !buffer)
        return GU_ERR_INVALID_ARGUMENT;
    GuLocDicoGenRecordString(text);
    if (dictionary && *dictionary) {
        if (GuLocDictionary* named = LoadDictionary(dictionary, false)) {
            const int result = named->TranslateString(text, buffer, size);
            // A cut translation counts as found and ends the search. Other results, such as an
            // empty translation, fall through to the search list.
            if (result == GU_ERR_NONE || result == GU_ERR_RESULT_TRUNCATED)
                return result;
        } else {
            DUVURO_TRACE(0, g_VerboseModuleLocalization, u"Failed to load '%s'", dictionary);
        }
    }
    for (DictionaryList::Node* node = m_searchList.GetTail(); node; node = node->prev) {
        const int result = node->data->TranslateString(text, buffer, size);
        if (result == GU_ERR_NONE || result == GU_ERR_RESULT_TRUNCATED)
            return result;
    }
    // The source text stands in for the translation, cut to fit; the code returned tells the
    // caller about the miss, not about the cut.
    CopyCut(text, buffer, size);
    DUVURO_TRACE(1, g_VerboseModuleLocalization, u"Failed to find translation for %s", text);
    return GU_ERR_RESULT_NOT_FOUND;
}
