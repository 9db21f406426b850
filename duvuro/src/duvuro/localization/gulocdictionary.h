// GuLocDictionary: a translation dictionary, source texts (matched without
// regard to case) to translations, stored as a ".lang" file.
//
// ".lang" lines: source, the separator "_>$$>_", translation; in both texts
// "\n" stands for a line feed and "\t" for a tab. A line without the
// separator is ignored; the first separator of a line counts:
//
//   Unknown_>$$>_Inconnu          "Unknown" (or "UNKNOWN") -> "Inconnu"
//   a_>$$>_b_>$$>_c               "a" -> "b_>$$>_c"
//   Two\nlines_>$$>_Deux\nlignes  "Two<LF>lines" -> "Deux<LF>lignes"
//   Untranslated_>$$>_            an entry with an empty translation
//
// Files are read in any encoding the memory file recognises and written as
// UTF-16 little-endian with its mark and CR LF line ends.
#ifndef DUVURO_LOCALIZATION_GULOCDICTIONARY_H
#define DUVURO_LOCALIZATION_GULOCDICTIONARY_H

#include <cstdint>

#include "duvuro/gucrtallocator.h"
#include "duvuro/gumap.h"
#include "duvuro/guobject.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"
#include "duvuro/guwstr.h"

// The entries' hasher: case-blind as GuTMapStringHasherNoCase, with a hash
// that spreads texts over the buckets. The library's sum of units gives
// texts of one length and alphabet a few thousand values in all, so a
// dictionary of tens of thousands of texts would search long chains
// however many buckets it had.
class DUVURO_API GuLocTextHasherNoCase {
public:
    static uint64_t encode(const GuString& key, uint64_t n)
    {
        // FNV-1a over the folded units.
        uint64_t h = 14695981039346656037ull;
        const GWCHAR* s = key;
        for (int i = 0, len = key.GetLength(); i < len; ++i) {
            h ^= uint64_t(GuWToLower(s[i]));
            h *= 1099511628211ull;
        }
        return duvuro::detail::MapReduce(h, n);
    }
    static int compare(const GuString& a, const GuString& b) { return GuTMapStringHasherNoCase::compare(a, b); }
    static int Compare(const GuString& a, const GuString& b) { return compare(a, b); }
    GuLocTextHasherNoCase() = delete;
};

class DUVURO_API GuLocDictionary : public GuDynObject {
    GU_DECLARE_DYNCREATE(GuLocDictionary)

public:
    typedef GuTMap<GuString, GuString, GuLocTextHasherNoCase, GuCRTAllocator> EntryMap;

    GuLocDictionary();
    // A copy has entries of its own (the same texts) and starts uncounted.
    GuLocDictionary(const GuLocDictionary& other);
    GuLocDictionary& operator=(const GuLocDictionary& other);
    ~GuLocDictionary() override;

    // A new counted dictionary (count 1) of that name; null for a null or
    // empty name.
    static GuLocDictionary* CreateDictionary(const GWCHAR* name);
    // A new counted dictionary named after the file (its name without
    // extension) and loaded from it; null when the path names no file, the
    // name would be empty or no line of it gave a translation.
    static GuLocDictionary* CreateDictionaryFromFile(const GWCHAR* path);

    // Reads a ".lang" file (merge: into the entries there; else they are
    // removed first). A translation is taken when overwrite is true or the
    // entry's translation is empty. True when at least one translation was
    // set.
    bool LoadFile(const GWCHAR* path, bool merge, bool overwrite);
    // Writes every entry (skipEmpty: those with a translation); the old file
    // stays whole when the write fails.
    bool SaveFile(const GWCHAR* path, bool skipEmpty);

    // False for a null or empty text or no entry; else out takes the
    // translation, an empty one too.
    bool GetTranslation(const GWCHAR* text, GuString& out) const;
    // Into buffer (size units with the terminator): 0, -3 cut to size - 1,
    // -2 empty translation, -1 no entry, 5 null text or buffer (GuErrorCode).
    int TranslateString(const GWCHAR* text, GWCHAR* buffer, int size) const;
    // Sets or replaces an entry (null translation: an empty one); false for
    // a null or empty source.
    bool SetTranslation(const GWCHAR* source, const GWCHAR* translation);
    // Every translation emptied; the source texts stay.
    void Reset();

    const GuString& GetName() const { return m_strName; }
    const GuString& GetPathName() const { return m_strPathName; }
    const EntryMap& GetEntries() const { return m_entries; }

private:
    void CopyEntries(const GuLocDictionary& other);
    // Keeps lookups at one bucket on average as the dictionary grows.
    void GrowBuckets();

    GuString m_strName;
    GuString m_strPathName;
    EntryMap m_entries;
};

#endif
