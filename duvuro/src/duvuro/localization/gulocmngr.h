// GuLocManager: the application's translation manager. It knows the
// language (kept in "Localization.ini", section "Localization", key
// "Language Name", default "English"), the folder that holds one sub-folder
// of ".lang" files per language, the dictionaries loaded so far and the
// search list consulted when a text is translated without naming a
// dictionary (most recently added first):
//
//   <dictionary path>/English/Errors.lang
//   <dictionary path>/French/Errors.lang     language "French":
//   GetDictionary(u"Errors", true, true)     loads French/Errors.lang
//
// Not locked: used from one thread at a time.
#ifndef DUVURO_LOCALIZATION_GULOCMNGR_H
#define DUVURO_LOCALIZATION_GULOCMNGR_H

#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gulist.h"
#include "duvuro/gumap.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class GuLocDictionary;
struct GuIniFileStr;

class DUVURO_API GuLocManager {
public:
    typedef GuTMap<GuString, GuLocDictionary*, GuTMapStringHasherNoCase, GuCRTAllocator> DictionaryMap;
    typedef GuTList<GuLocDictionary*, GuCRTAllocator> DictionaryList;

    GuLocManager();
    // A copy has the same settings and the same dictionaries, each with a
    // reference of its own; it opens its own "Localization.ini" handle.
    GuLocManager(const GuLocManager& other);
    GuLocManager& operator=(const GuLocManager& other);
    ~GuLocManager();

    // Releases every dictionary and closes the language configuration.
    void Terminate();

    // "Localization.ini" in the configure path (variables expanded), or in
    // the current folder while that path is empty; opened on first use.
    GuIniFileStr* GetConfigurationFile();
    const GWCHAR* GetLanguage();
    // Sets and saves the language. reload: every loaded dictionary is read
    // again from the new language's folder; false (the language still
    // changed) when that folder does not exist.
    bool SetLanguage(const GWCHAR* language, bool reload);
    // The dictionary path joined with the language, and with "English".
    const GWCHAR* GetLocalizedPath();
    const GWCHAR* GetDefaultLocalizedPath();
    // The language's variant of a resource file, else the English one, else
    // the path itself (made absolute against the resources root): the length
    // + 1 (copied when buffer has room for it), -1 when none is found or the
    // buffer is short, 0 for a null or empty path.
    int GetLocalizedPathName(const GWCHAR* path, GWCHAR* buffer, int size);
    // The language folders found under the dictionary path; their number.
    int GetLanguages(GuObjectArrayTempl<GuString>& out);

    void SetDictionaryPath(const GWCHAR* path);
    const GuString& GetDictionaryPath() const { return m_strDictionaryPath; }
    void SetConfigurePath(const GWCHAR* path);
    void SetResourcesRootDir(const GWCHAR* path);
    const GuString& GetResourcesRootDir() const { return m_strResourcesRoot; }

    // The loaded dictionary of that name; when absent and load, read from
    // the localized path (and put on the search list when asked).
    GuLocDictionary* GetDictionary(const GWCHAR* name, bool load, bool addToSearchList);
    // Into the map and onto the search list, each taking a reference; false
    // for null, a dictionary without a name, or another of the same name.
    bool AddDictionary(GuLocDictionary* dictionary);
    // Out of the map and the search list; true when it was on the list.
    bool RemoveDictionary(GuLocDictionary* dictionary);
    DictionaryList& GetDefaultDictionaries() { return m_searchList; }

    // The named dictionary first, then the search list: false, out the text
    // itself, when none has the text (an empty translation counts as found).
    bool GetTranslation(const GWCHAR* dictionary, const GWCHAR* text, GuString& out);
    // The same into a buffer, skipping empty translations: 0, -3 cut, -1 the
    // text copied instead, 5 for a null or empty text or a null buffer.
    int TranslateString(const GWCHAR* dictionary, const GWCHAR* text, GWCHAR* buffer, int size);

protected:
    GuLocDictionary* LoadDictionary(const GWCHAR* name, bool addToSearchList);

private:
    void CopyFrom(const GuLocManager& other);
    void CloseConfiguration();
    GuString DictionaryFile(const GWCHAR* folder, const GWCHAR* name) const;

    DictionaryMap m_dictionaries;
    DictionaryList m_searchList;
    GuString m_strDictionaryPath;
    GuString m_strConfigurePath;
    GuString m_strResourcesRoot;
    GuString m_strLocalizedPath;
    GuString m_strDefaultLocalizedPath;
    GuString m_strLanguage;
    GuIniFileStr* m_pConfiguration;
};

#endif
