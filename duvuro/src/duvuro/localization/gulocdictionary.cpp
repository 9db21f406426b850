// Translation dictionaries and their ".lang" files.
#include "duvuro/localization/gulocdictionary.h"

#include <cstring>

#include "duvuro/detail/gutrace.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gumemfile.h"
#include "duvuro/gupath.h"
#include "duvuro/guwstr.h"

namespace {

const char kTraceFile[] = "duvuro/src/duvuro/localization/gulocdictionary.cpp";
const uint64_t kInitialBuckets = 89;
const size_t kLoadGrowBy = 1024;
const size_t kMaxNameUnits = 255;
// An array, not a pointer, because LoadFile takes its length from sizeof, which counts the
// terminator too.
const GWCHAR kSeparator[] = u"_>$$>_";

typedef GuLocDictionary::EntryMap EntryMap;
typedef GuTMapIterator<GuString, GuString, GuLocTextHasherNoCase, GuCRTAllocator> EntryIterator;

// "\n" and "\t" as the characters they stand for.
void Unescape(GuString& text)
{
    // Most texts hold no backslash and skip both replacements.
    if (text.Find(u'\\') < 0)
        return;
    text.Replace(u"\\n", u"\n");
    text.Replace(u"\\t", u"\t");
}

// An entry must stay on one line of the file: a raw line feed would split it, and LoadFile would
// no longer see source and translation together. Unescape turns the marks back.
GuString Escaped(const GuString& text)
{
    GuString out(text);
    out.Replace(u"\n", u"\\n");
    out.Replace(u"\t", u"\\t");
    return out;
}

} // namespace

GU_IMPLEMENT_DYNCREATE(GuLocDictionary, GuDynObject)

GuLocDictionary::GuLocDictionary() { m_entries.Rehash(kInitialBuckets, true); }

GuLocDictionary::GuLocDictionary(const GuLocDictionary& other)
    : GuDynObject(other), m_strName(other.m_strName), m_strPathName(other.m_strPathName)
{
    m_entries.Rehash(kInitialBuckets, true);
    CopyEntries(other);
}

GuLocDictionary& GuLocDictionary::operator=(const GuLocDictionary& other)
{
    // Without this test a self-assignment would remove the entries before copying them.
    if (this != &other) {
        GuDynObject::operator=(other);
        m_strName = other.m_strName;
        m_strPathName = other.m_strPathName;
        m_entries.RemoveAll();
        CopyEntries(other);
    }
    return *this;
}

GuLocDictionary::~GuLocDictionary() = default;

void GuLocDictionary::CopyEntries(const GuLocDictionary& other)
{
    // The iterator takes a map that is not const; the loop only reads from it.
    EntryIterator it(const_cast<EntryMap*>(&other.m_entries));
    for (; it.GetCurrent(); it.MoveNext()) {
        m_entries.SetAt(it.GetKey(), it.GetValue());
        GrowBuckets();
    }
}

void GuLocDictionary::GrowBuckets()
{
    // Called after each insertion, so the count passes the buckets by one at most. With 89 buckets
    // the 90th entry brings 179, and the 180th brings 359.
    const uint64_t buckets = m_entries.GetBucketCount();
    if (m_entries.GetCount() > buckets)
        m_entries.Rehash(buckets * 2 + 1, true);
}

GuLocDictionary* GuLocDictionary::CreateDictionary(const GWCHAR* name)
{
    if (!name || !*name)
        return nullptr;
    GuDynObject* object = GuDynObject::DynamicCreateObject(&GuClassGuLocDictionary);
    // The new object is named only when the cast confirms its class; otherwise the caller gets
    // null.
    GuLocDictionary* dictionary = static_cast<GuLocDictionary*>(GuDynamicCast(&GuClassGuLocDictionary, object));
    if (dictionary)
        dictionary->m_strName = name;
    return dictionary;
}

GuLocDictionary* GuLocDictionary::CreateDictionaryFromFile(const GWCHAR* path)
{
    if (!path || !*path)
        return nullptr;
    GuString name(GuPathFindFileNameW(path));
    // Only the last extension goes: "app.fr.lang" is named "app.fr", while ".lang" leaves an empty
    // name and is refused below.
    const int dot = name.ReverseFind(u'.');
    if (dot >= 0)
        name = name.Left(size_t(dot));
    if (size_t(name.GetLength()) > kMaxNameUnits)
        name = name.Left(kMaxNameUnits);
    if (name.IsEmpty())
        return nullptr;
    GuLocDictionary* dictionary = CreateDictionary(name);
    if (!dictionary)
        return nullptr;
    // The dictionary is new, so merging removes nothing. Without overwrite, the first translation
    // that is not empty wins when a source occurs twice in the file.
    if (!dictionary->LoadFile(path, true, false)) {
        // Gives back the count that CreateDictionary handed out.
        dictionary->Release();
        return nullptr;
    }
    return dictionary;
}

bool GuLocDictionary::LoadFile(const GWCHAR* path, bool merge, bool overwrite)
{
    if (!path || !*path || !GuPathFileExistsW(path))
        return false;
    GuMemFile file(path, false, GuMemFile::EncodingNone, true, kLoadGrowBy);
    if (!file.IsValid()) {
        DUVURO_TRACE(0, g_VerboseModuleLocalization, u"%s : Failed to load this dictionary file", path);
        return false;
    }
    // Done only once the file is open, so a file that cannot be read leaves the old entries in
    // place.
    if (!merge)
        m_entries.RemoveAll();
    bool set = false;
    GuString line;
    // Every line: a blank one in the middle does not end the file.
    while (file.ReadLine(line)) {
        const int at = line.Find(kSeparator);
        if (at < 0)
            continue;
        GuString source = line.Left(size_t(at));
        // The separator's sizeof counts seven units with the terminator, hence the minus 1. In
        // "Unknown_>$$>_Inconnu" it is found at 7, so the translation starts at 13.
        GuString translation = line.Mid(at + int(sizeof kSeparator / sizeof kSeparator[0]) - 1);
        Unescape(source);
        Unescape(translation);
        // Unescaping comes first, because the keys hold real line feeds and tabs. The lookup
        // ignores case, so "HELLO" meets an entry made for "Hello".
        EntryMap::Node* node = m_entries.Lookup(source);
        if (!node) {
            node = m_entries.SetAt(source, GuString());
            GrowBuckets();
            if (!node)
                continue;
            // Looked up afresh, so that no pointer from before a possible rehash is used.
            node = m_entries.Lookup(source);
        }
        // A usable line counts as set even with an empty translation, so
        // that a list of texts still to translate loads as a dictionary.
        if (overwrite || node->value.IsEmpty())
            node->value = translation;
        // Also set when an existing translation was kept, so true means that a usable line was
        // found, not that an entry changed.
        set = true;
    }
    file.Close();
    return set;
}

bool GuLocDictionary::SaveFile(const GWCHAR* path, bool skipEmpty)
{
    if (!path || !*path)
        return false;
    // Mended: the lines were collected as narrow text, which lost every
    // character outside the ANSI code page before the file was written as
    // UTF-16.
    GuMemFile file(true, kLoadGrowBy);
    // The lines are gathered in memory and path is only touched by the commit at the end, so a
    // line that fails to write leaves the old file alone.
    file.EnableAutoEOL(true);
    file.SelectDosFormat();
    EntryIterator it(&m_entries);
    for (; it.GetCurrent(); it.MoveNext()) {
        if (skipEmpty && it.GetValue().IsEmpty())
            continue;
        const GuString source = Escaped(it.GetKey());
        const GuString translation = Escaped(it.GetValue());
        // The texts are passed as arguments, not as part of the format, so a percent sign in them
        // stays plain text.
        if (file.WriteLineFormatted(u"%s%s%s", static_cast<const GWCHAR*>(source), kSeparator,
                                    static_cast<const GWCHAR*>(translation)) < 0)
            return false;
    }
    return file.CommitModifications(path, GuMemFile::EncodingUTF16, 0);
}

bool GuLocDictionary::GetTranslation(const GWCHAR* text, GuString& out) const
{
    if (!text || !*text)
        return false;
    // On a miss out keeps its previous content.
    const EntryMap::Node* node = m_entries.Lookup(GuString(text));
    if (!node)
        return false;
    out = node->value;
    return true;
}

int GuLocDictionary::TranslateString(const GWCHAR* text, GWCHAR* buffer, int size) const
{
    // The check on size also keeps size - 1 from going negative before it is converted to size_t
    // below.
    if (!text || !buffer || size <= 0)
        return GU_ERR_INVALID_ARGUMENT;
    if (!*text)
        return GU_ERR_RESULT_NOT_FOUND;
    // The error returns from here on leave the buffer unwritten, without even a terminator.
    const EntryMap::Node* node = m_entries.Lookup(GuString(text));
    if (!node)
        return GU_ERR_RESULT_NOT_FOUND;
    if (node->value.IsEmpty())
        return GU_ERR_RESULT_EMPTY;
    const size_t length = size_t(node->value.GetLength());
    // One unit is kept for the terminator. "Inconnu" has 7 units: size 8 holds it whole, size 5
    // gives "Inco" and the truncated code, and size 1 gives only the terminator.
    const size_t n = length < size_t(size - 1) ? length : size_t(size - 1);
    std::memcpy(buffer, static_cast<const GWCHAR*>(node->value), n * sizeof(GWCHAR));
    buffer[n] = 0;
    return n < length ? GU_ERR_RESULT_TRUNCATED : GU_ERR_NONE;
}

bool GuLocDictionary::SetTranslation(const GWCHAR* source, const GWCHAR* translation)
{
    if (!source || !*source)
        return false;
    // Unlike LoadFile without overwrite, this replaces a translation already there, even with an
    // empty one.
    if (!m_entries.SetAt(GuString(source), GuString(translation ? translation : u"")))
        return false;
    GrowBuckets();
    return true;
}

void GuLocDictionary::Reset()
{
    // Only the values change, so keys and buckets stay as they are. A later LoadFile without
    // overwrite can then fill every emptied entry.
    EntryIterator it(&m_entries);
    for (; it.GetCurrent(); it.MoveNext())
        it.GetValue().Empty();
}
