// INI files: the model, its reader and writer, and the INI allocator.
#include "duvuro/guinifile.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "duvuro/guconv.h"
#include "duvuro/gucriticalsection.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gulibstate.h"
#include "duvuro/gumemfile.h"
#include "duvuro/gunumber.h"
#include "duvuro/gupath.h"
#include "duvuro/guwstr.h"

namespace {

const uint64_t kSectionModulus = 1201;
const uint64_t kKeyModulus = 149;
const uint64_t kFilePageBytes = 2097152;
const uint64_t kFallbackPageBytes = 1048576;
const size_t kSaveGrowBy = 262144;
const size_t kLoadGrowBy = 1024;
const GWCHAR kEncodedEquals[] = u"$<%3D>$";
const size_t kEncodedEqualsLength = 7;

// The page allocator of the file the calling thread works on under the INI
// lock. Mended: one process-wide pointer let a thread that built a text
// outside the lock carve it from whichever file another thread was working
// on (and race on the pointer); per thread, a text built outside an INI
// operation always comes from the fallback.
thread_local GuPageAllocator* t_currentAllocator = nullptr;

GuCriticalSection& IniLock()
{
    // Kept to process exit: files may still be closed from static
    // destructors.
    static GuCriticalSection* lock = new GuCriticalSection(true);
    return *lock;
}

GuPageAllocator& FallbackAllocator()
{
    static GuPageAllocator* fallback = [] {
        GuPageAllocator* a = new GuPageAllocator(kFallbackPageBytes, true, false);
        GuRegisterPageAllocator(a);
        return a;
    }();
    return *fallback;
}

// Takes the INI lock and makes a file's allocator (null: the fallback) the
// calling thread's current one, both given back at the end of the scope.
class IniScope {
public:
    explicit IniScope(GuPageAllocator* allocator) : m_hold(&IniLock()), m_saved(t_currentAllocator)
    {
        t_currentAllocator = allocator;
    }
    ~IniScope() { t_currentAllocator = m_saved; }
    IniScope(const IniScope&) = delete;
    IniScope& operator=(const IniScope&) = delete;

private:
    GuCriticalSectionLock m_hold;
    GuPageAllocator* m_saved;
};

// The plain-text forms of reading and writing: a null section or key is
// the empty one, and the file's strings are made under the file's scope.
template <typename Op>
auto ByText(GuPageAllocator* allocator, const GWCHAR* section, const GWCHAR* key, Op op)
{
    IniScope scope(allocator);
    const GuIniString s(section ? section : u""), k(key ? key : u"");
    return op(s, k);
}

// The white space the reader trims: the C library's iswspace set in its
// initial locale, and the Unicode spaces.
bool IsIniSpace(GWCHAR c)
{
    return GuWIsSpace(c) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x205F || c == 0x3000;
}

bool HasLineBreak(const GWCHAR* text)
{
    for (; text && *text; ++text)
        if (*text == u'\r' || *text == u'\n')
            return true;
    return false;
}

// A key that would not read back as itself: a line break, or a first
// non-blank character that starts a section header or a comment. (Leading
// blanks are not kept either, but cannot make another line.)
bool IsUnsafeKey(const GWCHAR* key)
{
    if (HasLineBreak(key))
        return true;
    while (key && IsIniSpace(*key))
        ++key;
    return key && (*key == u'[' || *key == u';');
}

// Replaces every occurrence of from by to in text (to not longer than from
// or not: a new text is built only when from occurs).
void ReplaceAll(GuIniString& text, const GWCHAR* from, size_t fromLength, const GWCHAR* to, size_t toLength)
{
    const GWCHAR* s = text;
    const size_t n = size_t(text.GetLength());
    bool found = false;
    for (size_t i = 0; i + fromLength <= n && !found; ++i)
        found = std::memcmp(s + i, from, fromLength * sizeof(GWCHAR)) == 0;
    if (!found)
        return;
    GuString built;
    for (size_t i = 0; i < n;) {
        if (i + fromLength <= n && std::memcmp(s + i, from, fromLength * sizeof(GWCHAR)) == 0) {
            built.Append(to, toLength);
            i += fromLength;
        } else {
            built += s[i++];
        }
    }
    text.InitContent(static_cast<const GWCHAR*>(built), size_t(built.GetLength()));
}

} // namespace

// ---- GuIniAllocator ----------------------------------------------------------------------------

void* GuIniAllocator::AllocateBytes(size_t size)
{
    GuPageAllocator* current = t_currentAllocator;
    return current ? current->Allocate(size) : FallbackAllocator().Allocate(size);
}

void GuIniAllocator::DeallocateBytes(void* p)
{
    if (!p)
        return;
    GuPageAllocator* current = t_currentAllocator;
    if (current && current->IsManaged(p))
        current->Deallocate(p);
    else
        FallbackAllocator().Deallocate(p);
}

void* GuIniAllocator::ReallocateBytes(void* p, size_t size)
{
    if (!p)
        return AllocateBytes(size);
    GuPageAllocator* current = t_currentAllocator;
    if (current && current->IsManaged(p))
        return current->Reallocate(p, size);
    return FallbackAllocator().Reallocate(p, size);
}

// ---- GuIniSection -----------------------------------------------------------------------------

GuIniSection::GuIniSection(GuIniFile* file, size_t hashModulus) : Base(hashModulus), m_pFile(file) {}

GuIniSection::~GuIniSection() { Base::RemoveAll(); }

bool GuIniSection::GetValue(const GuIniString& key, GuIniString& value) const
{
    const Node* node = Lookup(key);
    if (!node)
        return false;
    value = node->GetValue();
    return true;
}

GuIniSection::Node* GuIniSection::GetValueNode(const GuIniString& key) const { return Lookup(key); }

bool GuIniSection::SetValue(const GuIniString& key, const GuIniString& value) { return SetAt(key, value) != nullptr; }

bool GuIniSection::RemoveKey(const GuIniString& key) { return Base::RemoveKey(key); }

void GuIniSection::RemoveAll() { Base::RemoveAll(); }

int GuIniSection::Count() const { return int(GetCount()); }

const GWCHAR* GuIniSection::GetEncodedKeyName(GuIniString& key)
{
    if (!key.IsEmpty())
        ReplaceAll(key, u"=", 1, kEncodedEquals, kEncodedEqualsLength);
    return key;
}

const GWCHAR* GuIniSection::GetDecodedKeyName(GuIniString& key)
{
    if (!key.IsEmpty())
        ReplaceAll(key, kEncodedEquals, kEncodedEqualsLength, u"=", 1);
    return key;
}

bool GuIniSection::WriteFile(GuMemFile* file, const GuIniString& name)
{
    if (!file || Base::IsEmpty())
        return false;
    IniScope scope(m_pFile ? &m_pFile->m_allocator : nullptr);
    bool ok = file->WriteLineFormatted(u"[%s]", static_cast<const GWCHAR*>(name)) >= 0;
    GuIniString key;
    for (Node* node = GetFirst(); node; node = GetNext(node)) {
        key = node->GetKey();
        ok = file->WriteLineFormatted(u"%s=%s", GetEncodedKeyName(key), static_cast<const GWCHAR*>(node->GetValue())) >=
                 0 &&
             ok;
    }
    return ok;
}

bool GuIniSection::WriteFile(std::FILE* stream, const GuIniString& name)
{
    if (!stream || Base::IsEmpty())
        return false;
    IniScope scope(m_pFile ? &m_pFile->m_allocator : nullptr);
    GuString text;
    text.Format(u"[%s]\n", static_cast<const GWCHAR*>(name));
    GuIniString key;
    for (Node* node = GetFirst(); node; node = GetNext(node)) {
        key = node->GetKey();
        GuString line;
        line.Format(u"%s=%s\n", GetEncodedKeyName(key), static_cast<const GWCHAR*>(node->GetValue()));
        text += line;
    }
    // UTF-8, as the saved file is; the wide C stream functions are not used
    // on the library's text.
    const GWCHAR* source = text;
    const GWCHAR* end = source + text.GetLength();
    const GWCHAR* counted = source;
    const int bytes = GuConvertUTF16ToUTF8(&counted, end, nullptr, nullptr, GuLenientConversion);
    if (bytes <= 0)
        return bytes == 0;
    std::string out(size_t(bytes), '\0');
    char* target = &out[0];
    GuConvertUTF16ToUTF8(&source, end, &target, target + bytes, GuLenientConversion);
    return std::fwrite(out.data(), 1, size_t(target - out.data()), stream) == size_t(target - out.data());
}

bool GuIniSection::DumpStr(GuString& text)
{
    if (Base::IsEmpty())
        return false;
    IniScope scope(m_pFile ? &m_pFile->m_allocator : nullptr);
    for (Node* node = GetFirst(); node; node = GetNext(node)) {
        text += static_cast<const GWCHAR*>(node->GetKey());
        text += u'=';
        text += static_cast<const GWCHAR*>(node->GetValue());
        text += u'\n';
    }
    return true;
}

// ---- GuIniFile: life cycle ---------------------------------------------------------------------

GuIniFile::GuIniFile(const GWCHAR* path)
    : m_sections(kSectionModulus),
      m_bAutoSave(true),
      m_allocator(kFilePageBytes, false, false),
      m_nKeyHashModulus(kKeyModulus),
      m_bCounted(true),
      m_nReferences(0),
      m_bModified(false),
      m_bUnreadable(false)
{
    IniScope scope(&m_allocator);
    if (path && *path) {
        m_strFileName = path;
        LoadFile(path, false);
    }
}

GuIniFile::~GuIniFile()
{
    // Mended: every file once saved itself here, changed or not, which
    // rewrote a file the program had only read (its comments, its blank
    // lines and whatever the reader skipped were gone).
    if (m_bAutoSave && m_bModified && !DuvUroIsTerminated())
        DumpFile(nullptr, false);
    // Also after the shut-down: everything of a file lies in its own pages
    // and its tree nodes, which no shut-down step frees (they were lost).
    IniScope scope(&m_allocator);
    ClearLocked();
    m_strFileName.FreeData();
}

void GuIniFile::Clear()
{
    IniScope scope(&m_allocator);
    ClearLocked();
}

void GuIniFile::ClearLocked()
{
    for (SectionMap::Entry* e = m_sections.GetFirst(); e; e = m_sections.GetNext(e)) {
        GuIniSection* section = e->GetValue();
        section->~GuIniSection();
        GuIniAllocator::DeallocateBytes(section);
    }
    m_sections.RemoveAll();
    m_strFileName.FreeData();
    m_allocator.Clear();
    m_bModified = false;
    m_bUnreadable = false;
}

unsigned int GuIniFile::AddRef()
{
    if (!m_bCounted)
        return GuDynObject::INVALID_REFERENCE;
    return unsigned(++m_nReferences);
}

unsigned int GuIniFile::Release()
{
    if (!m_bCounted)
        return GuDynObject::INVALID_REFERENCE;
    if (--m_nReferences <= 0) {
        delete this;
        return 0;
    }
    return unsigned(m_nReferences);
}

// ---- GuIniFile: reading -------------------------------------------------------------------------

bool GuIniFile::LoadFile(const GWCHAR* given, bool reset)
{
    if (!given || !*given)
        return false;
    // A copy: the path may be this file's own name, which a reset frees.
    const std::u16string owned(given);
    const GWCHAR* path = owned.c_str();
    IniScope scope(&m_allocator);
    if (reset) {
        ClearLocked();
        m_strFileName = path;
    } else if (m_strFileName.IsEmpty()) {
        m_strFileName = path;
    } else if (GuWcsCmp(m_strFileName, path) != 0) {
        // Another file merged in: saving writes the merged whole.
        m_bModified = true;
    }
    GuMemFile file(path, false, GuMemFile::EncodingNone, true, kLoadGrowBy);
    if (!file.IsValid()) {
        // A file that is there but could not be read must not be replaced
        // by what little this object holds.
        if (GuWcsCmp(m_strFileName, path) == 0 && GuPathFileExistsW(path))
            m_bUnreadable = true;
        return false;
    }
    GuIniSection* current = nullptr;
    GuIniString key, value;
    const GWCHAR* line = nullptr;
    while (!file.IsEOF()) {
        const int n = file.ReadLine(line);
        if (n < 0)
            break;
        // A lone CR ends a line too (files from old Macintosh editors).
        const GWCHAR* start = line;
        const GWCHAR* end = line + n;
        for (const GWCHAR* p = start; p <= end; ++p)
            if (p == end || *p == u'\r') {
                ParseLine(start, size_t(p - start), current, key, value);
                start = p + 1;
            }
    }
    if (reset)
        m_strFileName = path;
    return true;
}

void GuIniFile::ParseLine(const GWCHAR* line, size_t length, GuIniSection*& current, GuIniString& key,
                          GuIniString& value)
{
    size_t i = 0;
    while (i < length && IsIniSpace(line[i]))
        ++i;
    if (i == length || line[i] == u';')
        return; // blank, or a comment
    const GWCHAR* text = line + i;
    const size_t n = length - i;
    if (text[0] == u'[') {
        size_t close = n;
        for (size_t j = n; j-- > 1;)
            if (text[j] == u']') {
                close = j;
                break;
            }
        if (close != n) {
            GuIniString name;
            if (close > 1)
                name.InitContent(text + 1, close - 1);
            current = GetSection(name, true);
            return;
        }
    }
    if (!current)
        return;
    size_t equals = 0;
    while (equals < n && text[equals] != u'=')
        ++equals;
    if (equals == 0 || equals == n)
        return;
    size_t keyEnd = equals;
    while (keyEnd > 0 && IsIniSpace(text[keyEnd - 1]))
        --keyEnd;
    size_t valueStart = equals + 1;
    while (valueStart < n && IsIniSpace(text[valueStart]))
        ++valueStart;
    size_t valueEnd = n;
    while (valueEnd > valueStart && IsIniSpace(text[valueEnd - 1]))
        --valueEnd;
    key.InitContent(text, keyEnd);
    for (size_t j = 0; j < keyEnd; ++j)
        if (text[j] == u'$') {
            GuIniSection::GetDecodedKeyName(key);
            break;
        }
    if (valueEnd > valueStart)
        value.InitContent(text + valueStart, valueEnd - valueStart);
    else
        value.AllocBuffer(0, 0); // empty, keeping its block
    current->SetValue(key, value);
}

// ---- GuIniFile: writing -------------------------------------------------------------------------

bool GuIniFile::DumpFile(const GWCHAR* path, bool rename)
{
    IniScope scope(&m_allocator);
    const bool toName = !path || !*path;
    const GWCHAR* target = toName ? static_cast<const GWCHAR*>(m_strFileName) : path;
    if (!target || !*target)
        return false;
    const bool isName = toName || GuWcsCmp(target, m_strFileName) == 0;
    if (isName && m_bUnreadable) {
        GuSetError(GU_ERR_REFUSED, u"%s", target);
        return false;
    }
    GuMemFile file(true, kSaveGrowBy);
    file.EnableAutoEOL(true);
    file.SelectDosFormat();
    for (SectionMap::Entry* e = m_sections.GetFirst(); e; e = m_sections.GetNext(e))
        e->GetValue()->WriteFile(&file, e->GetKey());
    const bool ok = file.CommitModifications(target, GuMemFile::EncodingUTF8, 0);
    if (ok && isName)
        m_bModified = false;
    if (rename && !toName && !isName) {
        m_strFileName = path;
        m_bUnreadable = false;
        if (ok)
            m_bModified = false;
    }
    return ok;
}

bool GuIniFile::DumpStr(GuString& text, bool withKeys)
{
    IniScope scope(&m_allocator);
    for (SectionMap::Entry* e = m_sections.GetFirst(); e; e = m_sections.GetNext(e)) {
        GuIniSection* section = e->GetValue();
        if (section->IsEmpty())
            continue;
        text += u'[';
        text += static_cast<const GWCHAR*>(e->GetKey());
        text += u"]\n";
        if (withKeys)
            section->DumpStr(text);
    }
    return true;
}

// ---- GuIniFile: sections ----------------------------------------------------------------------

GuIniSection* GuIniFile::GetSection(const GuIniString& name, bool create)
{
    if (SectionMap::Entry* e = m_sections.Lookup(name))
        return e->GetValue();
    return create ? CreateSection(name) : nullptr;
}

GuIniSection* GuIniFile::CreateSection(const GuIniString& name)
{
    void* storage = GuIniAllocator::AllocateBytes(sizeof(GuIniSection));
    if (!storage)
        return nullptr;
    GuIniSection* section = new (storage) GuIniSection(this, size_t(m_nKeyHashModulus));
    if (!m_sections.SetAt(name, section)) {
        section->~GuIniSection();
        GuIniAllocator::DeallocateBytes(storage);
        return nullptr;
    }
    return section;
}

const GWCHAR* GuIniFile::GetFileName() const
{
    return m_strFileName.IsEmpty() ? nullptr : static_cast<const GWCHAR*>(m_strFileName);
}

int GuIniFile::GetNbSections() const
{
    IniScope scope(const_cast<GuPageAllocator*>(&m_allocator));
    return int(m_sections.GetCount());
}

bool GuIniFile::EnableAutoSave(bool enable)
{
    const bool previous = m_bAutoSave;
    m_bAutoSave = enable;
    return previous;
}

// ---- GuIniFile: typed values ----------------------------------------------------------------------

const GWCHAR* GuIniFile::GetString(const GuIniString& section, const GuIniString& key, const GuIniString& defaultValue)
{
    IniScope scope(&m_allocator);
    if (GuIniSection* s = GetSection(section, false))
        if (GuIniSection::Node* node = s->GetValueNode(key))
            return node->GetValue();
    return defaultValue;
}

int GuIniFile::GetInteger(const GuIniString& section, const GuIniString& key, const int& defaultValue)
{
    IniScope scope(&m_allocator);
    if (GuIniSection* s = GetSection(section, false))
        if (GuIniSection::Node* node = s->GetValueNode(key))
            return int(GuStrToIntBaseW(node->GetValue(), 0));
    return defaultValue;
}

double GuIniFile::GetDouble(const GuIniString& section, const GuIniString& key, const double& defaultValue)
{
    IniScope scope(&m_allocator);
    if (GuIniSection* s = GetSection(section, false))
        if (GuIniSection::Node* node = s->GetValueNode(key))
            return GuStrToDoubleW(node->GetValue());
    return defaultValue;
}

float GuIniFile::GetReal(const GuIniString& section, const GuIniString& key, const float& defaultValue)
{
    return float(GetDouble(section, key, double(defaultValue)));
}

bool GuIniFile::GetBoolean(const GuIniString& section, const GuIniString& key, const unsigned char& defaultValue)
{
    return GetInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool GuIniFile::SetString(const GuIniString& section, const GuIniString& key, const GuIniString& value)
{
    IniScope scope(&m_allocator);
    return SetStringLocked(section, key, value);
}

bool GuIniFile::SetStringLocked(const GuIniString& section, const GuIniString& key, const GuIniString& value)
{
    // Mended: a line break in any of the three, or a key that reads as a
    // header or a comment, wrote lines of its own into the saved file.
    if (HasLineBreak(section) || HasLineBreak(value) || IsUnsafeKey(key))
        return false;
    GuIniSection* s = GetSection(section, !key.IsEmpty() && !value.IsEmpty());
    if (!s)
        return false;
    if (key.IsEmpty()) {
        if (!s->IsEmpty())
            m_bModified = true;
        s->RemoveAll();
        return true;
    }
    if (value.IsEmpty()) {
        const bool removed = s->RemoveKey(key);
        m_bModified = m_bModified || removed;
        return removed;
    }
    if (GuIniSection::Node* node = s->GetValueNode(key))
        if (node->GetValue() == value)
            return true; // the same text: nothing to save
    const bool stored = s->SetValue(key, value);
    m_bModified = m_bModified || stored;
    return stored;
}

bool GuIniFile::SetInteger(const GuIniString& section, const GuIniString& key, const int& value)
{
    GWCHAR text[16];
    GuSnprintfW(text, 16, u"%d", value);
    return WriteString(section, key, text);
}

bool GuIniFile::StoreNumber(const GuIniString& section, const GuIniString& key, double value, bool isFloat)
{
    GWCHAR text[64];
    if (isFloat)
        GuFloatToStrW(float(value), text);
    else
        GuDoubleToStrW(value, text);
    return WriteString(section, key, text);
}

bool GuIniFile::SetDouble(const GuIniString& section, const GuIniString& key, const double& value)
{
    return StoreNumber(section, key, value, false);
}

bool GuIniFile::SetReal(const GuIniString& section, const GuIniString& key, const float& value)
{
    return StoreNumber(section, key, double(value), true);
}

bool GuIniFile::SetBoolean(const GuIniString& section, const GuIniString& key, const unsigned char& value)
{
    return SetString(section, key, GuIniString(value ? u"1" : u"0"));
}

// The Read and Write forms build their copies of the texts under the lock,
// in the file's own allocator, and drop them last made first, which gives
// their room back at once.

const GWCHAR* GuIniFile::ReadString(const GWCHAR* section, const GWCHAR* key, const GWCHAR* defaultValue)
{
    return ByText(&m_allocator, section, key, [&](const GuIniString& s, const GuIniString& k) -> const GWCHAR* {
        const GWCHAR* found = nullptr;
        if (GuIniSection* sec = GetSection(s, false))
            if (GuIniSection::Node* node = sec->GetValueNode(k))
                found = node->GetValue();
        if (!found)
            return defaultValue;
        return (*found == 0 && !defaultValue) ? nullptr : found;
    });
}

int GuIniFile::ReadInteger(const GWCHAR* section, const GWCHAR* key, int defaultValue)
{
    return ByText(&m_allocator, section, key,
                  [&](const GuIniString& s, const GuIniString& k) { return GetInteger(s, k, defaultValue); });
}

double GuIniFile::ReadDouble(const GWCHAR* section, const GWCHAR* key, double defaultValue)
{
    return ByText(&m_allocator, section, key,
                  [&](const GuIniString& s, const GuIniString& k) { return GetDouble(s, k, defaultValue); });
}

float GuIniFile::ReadReal(const GWCHAR* section, const GWCHAR* key, float defaultValue)
{
    return ByText(&m_allocator, section, key,
                  [&](const GuIniString& s, const GuIniString& k) { return GetReal(s, k, defaultValue); });
}

bool GuIniFile::ReadBoolean(const GWCHAR* section, const GWCHAR* key, bool defaultValue)
{
    return ByText(&m_allocator, section, key,
                  [&](const GuIniString& s, const GuIniString& k) { return GetBoolean(s, k, defaultValue ? 1 : 0); });
}

bool GuIniFile::WriteString(const GWCHAR* section, const GWCHAR* key, const GWCHAR* value)
{
    return ByText(&m_allocator, section, key, [&](const GuIniString& s, const GuIniString& k) {
        const GuIniString v(value ? value : u"");
        return SetString(s, k, v);
    });
}

bool GuIniFile::WriteInteger(const GWCHAR* section, const GWCHAR* key, int value)
{
    return ByText(&m_allocator, section, key,
                  [&](const GuIniString& s, const GuIniString& k) { return SetInteger(s, k, value); });
}

bool GuIniFile::WriteDouble(const GWCHAR* section, const GWCHAR* key, double value)
{
    return ByText(&m_allocator, section, key,
                  [&](const GuIniString& s, const GuIniString& k) { return SetDouble(s, k, value); });
}

bool GuIniFile::WriteReal(const GWCHAR* section, const GWCHAR* key, float value)
{
    return ByText(&m_allocator, section, key,
                  [&](const GuIniString& s, const GuIniString& k) { return SetReal(s, k, value); });
}

bool GuIniFile::WriteBoolean(const GWCHAR* section, const GWCHAR* key, bool value)
{
    return ByText(&m_allocator, section, key,
                  [&](const GuIniString& s, const GuIniString& k) { return SetBoolean(s, k, value ? 1 : 0); });
}
