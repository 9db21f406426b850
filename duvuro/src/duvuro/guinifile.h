// GuIniFile: an INI file in memory, sections of key/value pairs read from any
// supported text encoding and written back as UTF-8 with its mark and CR LF
// line ends; the shared files opened by path (GuIniFileLoad) and the plain
// GuIni* functions over them.
//
// Reading: leading white space of a line is skipped; ";" starts a comment;
// "[name]" (the text up to the last "]" of the line, not trimmed) opens or
// reopens a section; "key = value" inside a section stores the pair (key
// trimmed on the right, "$<%3D>$" in it read as "=", value trimmed on both
// sides). Blank lines are skipped and reading goes on after them; a lone CR
// ends a line as LF does. Sections and keys match without regard to case.
//
//   GuIniFile ini(u"app.ini");                       // [Main] / Count = 010
//   ini.ReadInteger(u"main", u"COUNT", 0);           // 8 (base 0: octal)
//   ini.WriteString(u"Main", u"Name", u"x");         // changed: saved when deleted
//
// Nothing of a file is lost by opening it: a file is written back when it
// is deleted only when something in it changed, and a file that exists but
// could not be read is never written over. Texts that would add lines or
// sections to the saved file (a CR or LF in a section, key or value, a key
// whose first non-blank character is "[" or ";") are refused by the Set and
// Write forms.
//
// All INI work in the process is serialised by one re-entrant lock; the
// strings of a file live in that file's own page allocator.
#ifndef DUVURO_GUINIFILE_H
#define DUVURO_GUINIFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "duvuro/guavlmap.h"
#include "duvuro/gumap.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gustring.h"
#include "duvuro/gutstring.h"
#include "duvuro/gutypes.h"
#include "duvuro/guwstr.h"

class GuMemFile;
class GuIniFile;

namespace duvuro {
namespace detail {
struct IniSharedAccess;
} // namespace detail
} // namespace duvuro

// The allocator policy of every INI string and map node: the page allocator
// of the file being worked on, or, outside INI operations, a process-wide
// thread-safe fallback. A block is given back to whichever of the two holds
// it.
class DUVURO_API GuIniAllocator {
public:
    static void* AllocateBytes(size_t size);
    static void DeallocateBytes(void* p);
    static void* ReallocateBytes(void* p, size_t size);
    GuIniAllocator() = delete;
};

typedef GuTString<GWCHAR, GuTStringTraits<GWCHAR>, GuIniAllocator> GuIniString;

// The hasher of sections and keys: case-blind as GuTStringHasherNoCase
// (whose order of equal hashes it shares), with a hash that spreads names.
// The library's sum of units gives "key12" and "key21" one hash, so the
// keys of an ordinary file tie and are told apart by comparing texts at
// every level of the tree.
class DUVURO_API GuIniHasherNoCase {
public:
    static uint64_t encode(const GuIniString& key, uint64_t n) { return Hash(key, size_t(key.GetLength()), n); }
    template <class Key>
    static int Compare(const Key& a, const Key& b)
    {
        return GuTStringHasherNoCase::Compare(a, b);
    }
    static int CompareText(const GWCHAR* a, const GWCHAR* b) { return GuTStringHasherNoCase::CompareText(a, b); }
    template <class Key>
    static int compare(const Key& a, const Key& b)
    {
        return Compare(a, b);
    }

private:
    // FNV-1a over the folded units.
    static uint64_t Hash(const GWCHAR* s, size_t length, uint64_t n)
    {
        uint64_t h = 14695981039346656037ull;
        for (size_t i = 0; i < length; ++i) {
            h ^= uint64_t(GuWToLower(s[i]));
            h *= 1099511628211ull;
        }
        return duvuro::detail::MapReduce(h, n);
    }
    GuIniHasherNoCase() = delete;
};

// The keys of one section, in insertion order.
class DUVURO_API GuIniSection : public GuAVLMapTempl<GuIniString, GuIniString, GuIniHasherNoCase, GuIniAllocator> {
public:
    typedef GuAVLMapTempl<GuIniString, GuIniString, GuIniHasherNoCase, GuIniAllocator> Base;
    typedef GuAVLMapNodeTempl<GuIniString, GuIniString, GuIniHasherNoCase> Node;

    ~GuIniSection() override;

    bool GetValue(const GuIniString& key, GuIniString& value) const;
    Node* GetValueNode(const GuIniString& key) const;
    bool SetValue(const GuIniString& key, const GuIniString& value);
    bool RemoveKey(const GuIniString& key);
    void RemoveAll();
    int Count() const;
    bool IsEmpty() const { return Base::IsEmpty(); }
    bool IsValid() const { return !Base::IsEmpty(); }
    GuIniFile* GetFile() const { return m_pFile; }

    // "[name]" then "key=value" lines (each with the memory file's line
    // end); nothing for a section without keys or a null file.
    bool WriteFile(GuMemFile* file, const GuIniString& name);
    // The same lines ended by "\n", as UTF-8, to a C stream.
    bool WriteFile(std::FILE* stream, const GuIniString& name);
    // "key=value\n" per key, keys as stored (not encoded); false without
    // keys.
    bool DumpStr(GuString& text);

protected:
    friend class GuIniFile;
    GuIniSection(GuIniFile* file, size_t hashModulus);

    // key with every "=" turned into "$<%3D>$" (in place); its characters.
    static const GWCHAR* GetEncodedKeyName(GuIniString& key);
    // key with every "$<%3D>$" turned into "=" (in place); its characters.
    static const GWCHAR* GetDecodedKeyName(GuIniString& key);

private:
    GuIniSection(const GuIniSection&) = delete;
    GuIniSection& operator=(const GuIniSection&) = delete;

    GuIniFile* m_pFile;
};

class DUVURO_API GuIniFile {
public:
    typedef GuAVLMapTempl<GuIniString, GuIniSection*, GuIniHasherNoCase, GuIniAllocator> SectionMap;

    // Loads a non-empty path; a file that cannot be read leaves the object
    // empty with that name.
    explicit GuIniFile(const GWCHAR* path = nullptr);
    // Saves to its name when auto-save is on and the content changed (see
    // the top of this file), unless the library has been shut down.
    virtual ~GuIniFile();

    // Reads path into the object (reset: emptied first and named after
    // path; else merged, named after path only when it had no name). False
    // for a null or empty path or a file that cannot be read.
    bool LoadFile(const GWCHAR* path, bool reset);
    // Writes every section with keys to path (null or empty: the file's
    // name) as UTF-8 with its mark, beside the target and moved over it.
    // rename: a path different from the name becomes the name. False
    // without a target, when the commit fails, or when the target is the
    // name of a file that exists but could not be read.
    bool DumpFile(const GWCHAR* path, bool rename);
    // "[name]\n" per section with keys, each followed by its keys when
    // withKeys.
    bool DumpStr(GuString& text, bool withKeys);
    // Empty, without a name.
    void Clear();

    const GWCHAR* GetString(const GuIniString& section, const GuIniString& key, const GuIniString& defaultValue);
    // Base 0: "0x" hexadecimal, a leading 0 octal.
    int GetInteger(const GuIniString& section, const GuIniString& key, const int& defaultValue);
    double GetDouble(const GuIniString& section, const GuIniString& key, const double& defaultValue);
    float GetReal(const GuIniString& section, const GuIniString& key, const float& defaultValue);
    // Through GetInteger: "true" reads as false.
    bool GetBoolean(const GuIniString& section, const GuIniString& key, const unsigned char& defaultValue);

    // Empty key: every key of the section goes. Empty value: the key goes
    // (true when it was there). The section is created only for a non-empty
    // key and value.
    bool SetString(const GuIniString& section, const GuIniString& key, const GuIniString& value);
    bool SetInteger(const GuIniString& section, const GuIniString& key, const int& value);
    // The fewest decimals that show the value exactly (GuDoubleToStrW):
    // 0.5 -> "0.5", 2 -> "2"; a number whose fixed text would pass 63
    // characters in its shortest exact exponent form: 1e300 -> "1e+300".
    bool SetDouble(const GuIniString& section, const GuIniString& key, const double& value);
    bool SetReal(const GuIniString& section, const GuIniString& key, const float& value);
    bool SetBoolean(const GuIniString& section, const GuIniString& key, const unsigned char& value);

    // The stored value (valid until the file changes); defaultValue itself
    // when the key is missing; null when that is empty and defaultValue null.
    const GWCHAR* ReadString(const GWCHAR* section, const GWCHAR* key, const GWCHAR* defaultValue);
    int ReadInteger(const GWCHAR* section, const GWCHAR* key, int defaultValue);
    double ReadDouble(const GWCHAR* section, const GWCHAR* key, double defaultValue);
    float ReadReal(const GWCHAR* section, const GWCHAR* key, float defaultValue);
    bool ReadBoolean(const GWCHAR* section, const GWCHAR* key, bool defaultValue);
    bool WriteString(const GWCHAR* section, const GWCHAR* key, const GWCHAR* value);
    bool WriteInteger(const GWCHAR* section, const GWCHAR* key, int value);
    bool WriteDouble(const GWCHAR* section, const GWCHAR* key, double value);
    bool WriteReal(const GWCHAR* section, const GWCHAR* key, float value);
    bool WriteBoolean(const GWCHAR* section, const GWCHAR* key, bool value);

    // Null while there is no name.
    const GWCHAR* GetFileName() const;
    int GetNbSections() const;
    // The previous setting.
    bool EnableAutoSave(bool enable);
    bool IsSaveAllowed() const { return m_bAutoSave; }
    // Whether a change was made since the file was read, cleared or saved
    // to its name.
    bool IsModified() const { return m_bModified; }
    const SectionMap& GetSections() const { return m_sections; }

protected:
    friend class GuIniSection;
    // The shared-file functions count references.
    friend struct duvuro::detail::IniSharedAccess;

    GuIniSection* GetSection(const GuIniString& name, bool create);
    GuIniSection* CreateSection(const GuIniString& name);
    // INVALID_REFERENCE (0xFFFFFFFF) when the file is not counted.
    unsigned int AddRef();
    // INVALID_REFERENCE when not counted; at 0 the file is deleted.
    unsigned int Release();

private:
    GuIniFile(const GuIniFile&) = delete;
    GuIniFile& operator=(const GuIniFile&) = delete;

    // key and value: scratch strings the caller reuses from line to line.
    void ParseLine(const GWCHAR* line, size_t length, GuIniSection*& current, GuIniString& key, GuIniString& value);
    bool SetStringLocked(const GuIniString& section, const GuIniString& key, const GuIniString& value);
    bool StoreNumber(const GuIniString& section, const GuIniString& key, double value, bool isFloat);
    void ClearLocked();

    SectionMap m_sections;
    GuIniString m_strFileName;
    bool m_bAutoSave;
    GuPageAllocator m_allocator;
    uint64_t m_nKeyHashModulus;
    bool m_bCounted;
    int32_t m_nReferences;
    bool m_bModified;
    // The name is that of a file that exists but could not be read: it is
    // never written over.
    bool m_bUnreadable;
};

// The handle of the plain functions.
struct GuIniFileStr {
    GuString path;
    int32_t unused;
    GuIniFile* file; // shared; null once released
};

extern "C" {
// The shared file of path (compared without regard to case), its count
// raised; else a new one, listed with count 1 (also for a path that does not
// exist). Null when none can be made.
DUVURO_API GuIniFile* GuIniFileLoad(const GWCHAR* path);
DUVURO_API bool GuIniFileIsLoaded(const GWCHAR* path);
// Drops one reference of a shared file: true when that deleted it (or when
// the library is shut down or no file is listed); false while references
// remain, for null, an uncounted or an unlisted file.
DUVURO_API bool GuIniFileClose(GuIniFile* file);
// Deletes every shared file, first opened first (each saving itself as its
// destructor does).
DUVURO_API bool GuIniFileCloseAll();
// The default file pointer: not owned.
DUVURO_API void GuIniFileSetDefault(GuIniFile* file);
DUVURO_API GuIniFile* GuIniFileGetDefault();

DUVURO_API GuIniFileStr* GuIniLoadFileW(const GWCHAR* path);
DUVURO_API GuIniFileStr* GuIniLoadFileA(const char* path);
DUVURO_API void GuIniCloseFile(GuIniFileStr* handle);
// acquire: one more reference (the file loaded again when the handle had
// released it); the new count, 0 for null. Else one reference less: the
// count left, the handle's file forgotten (and unlisted) at 0.
DUVURO_API int GuIniSharedFile(GuIniFileStr* handle, bool acquire);
DUVURO_API const GWCHAR* GuIniReadStringW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key,
                                          const GWCHAR* defaultValue);
// Into a buffer of 4096 bytes that the next call overwrites.
DUVURO_API const char* GuIniReadStringA(GuIniFileStr* handle, const char* section, const char* key,
                                        const char* defaultValue);
DUVURO_API int GuIniReadIntegerW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key, int defaultValue);
DUVURO_API int GuIniReadIntegerA(GuIniFileStr* handle, const char* section, const char* key, int defaultValue);
DUVURO_API bool GuIniReadBooleanW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key, bool defaultValue);
DUVURO_API bool GuIniReadBooleanA(GuIniFileStr* handle, const char* section, const char* key, bool defaultValue);
DUVURO_API bool GuIniWriteStringW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key, const GWCHAR* value);
DUVURO_API bool GuIniWriteStringA(GuIniFileStr* handle, const char* section, const char* key, const char* value);
DUVURO_API bool GuIniWriteIntegerW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key, int value);
DUVURO_API bool GuIniWriteIntegerA(GuIniFileStr* handle, const char* section, const char* key, int value);
DUVURO_API bool GuIniWriteBooleanW(GuIniFileStr* handle, const GWCHAR* section, const GWCHAR* key, bool value);
DUVURO_API bool GuIniWriteBooleanA(GuIniFileStr* handle, const char* section, const char* key, bool value);
// Writes the file to path (null: its own name) without taking that name.
DUVURO_API bool GuIniSaveFileW(GuIniFileStr* handle, const GWCHAR* path);
DUVURO_API bool GuIniSaveFileA(GuIniFileStr* handle, const char* path);
} // extern "C"

#endif
