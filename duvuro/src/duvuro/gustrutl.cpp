// Character-string utilities: one template per function over the character
// type, instantiated for narrow and UTF-16 text.
#include "duvuro/gustrutl.h"

#include "duvuro/gumem.h"
#include "duvuro/guwstr.h"

namespace {

// A unit as an unsigned value: a narrow byte above 0x7F is never negative.
inline unsigned Unit(char c) { return static_cast<unsigned char>(c); }
inline unsigned Unit(GWCHAR c) { return c; }

inline unsigned AsciiLower(unsigned u) { return (u >= 'A' && u <= 'Z') ? u + 32 : u; }
inline unsigned AsciiUpper(unsigned u) { return (u >= 'a' && u <= 'z') ? u - 32 : u; }

// The item pointers of a split, counted on a first walk and stored on a
// second into an array of exactly that size.
template <class C>
class Items {
public:
    explicit Items(bool store) : m_store(store) {}
    bool Prepare()
    {
        m_store = true;
        if (m_count == 0)
            return false;
        m_array = static_cast<C**>(GuMemAlloc(m_count * sizeof(C*)));
        m_count = 0;
        return m_array != nullptr;
    }
    void Add(C* item)
    {
        if (m_store && m_array)
            m_array[m_count] = item;
        ++m_count;
    }
    bool Storing() const { return m_store; }
    size_t Count() const { return m_count; }
    C** Array() const { return m_array; }

private:
    bool m_store;
    C** m_array = nullptr;
    size_t m_count = 0;
};

// Mended for every walk below: a missing end character ends the walk at the
// terminator of the text, never past it.
template <class C>
void WalkSplitWithNull(C* text, C sep, C end, bool keepEmpty, Items<C>& items)
{
    if (sep) {
        C* start = text;
        C* p = text;
        for (; *p != end && *p != 0; ++p) {
            if (*p != sep)
                continue;
            if (keepEmpty || p > start)
                items.Add(start);
            if (items.Storing())
                *p = 0;
            start = p + 1;
        }
        if (keepEmpty || p > start)
            items.Add(start);
        return;
    }
    // A list of terminated texts, closed by end after a terminator (end 0:
    // by an empty text).
    C* p = text;
    for (;;) {
        if (end ? *p == end : *p == 0)
            return;
        C* start = p;
        while (*p)
            ++p;
        if (keepEmpty || p > start)
            items.Add(start);
        ++p;
    }
}

template <class C>
void WalkSplit(C* text, C sep, C end, Items<C>& items)
{
    items.Add(text);
    if (sep) {
        if (*text == 0)
            return;
        for (C* p = text + 1; *p != end && *p != 0;) {
            if (*p != sep) {
                ++p;
                continue;
            }
            items.Add(p + 1);
            // The unit after a separator is tested against end alone.
            ++p;
            if (*p == end || *p == 0)
                return;
            ++p;
        }
        return;
    }
    C* p = text;
    if (*p == 0 && end == 0)
        return; // the first text is the closing empty one
    while (*p)
        ++p;
    ++p;
    for (;;) {
        if (end ? *p == end : *p == 0)
            return;
        if (*p) {
            items.Add(p);
            while (*p)
                ++p;
        }
        ++p;
    }
}

template <class C>
int Stricmp(const C* a, const C* b)
{
    if (!a || !b)
        return -1;
    for (;; ++a, ++b) {
        const unsigned ca = Unit(*a), cb = Unit(*b);
        if (ca == cb) {
            if (!ca)
                return 0;
            continue;
        }
        // Two different units fold alike only when they are one letter in
        // both cases.
        if (AsciiLower(ca) == AsciiLower(cb))
            continue;
        return ca < cb ? -1 : 1;
    }
}

template <class C>
bool ContainsWildcard(const C* text, size_t n)
{
    if (!text || !*text)
        return false;
    for (size_t i = 0; (n == 0 || i < n) && text[i]; ++i)
        if (text[i] == C('*') || text[i] == C('?'))
            return true;
    return false;
}

// An iterative glob match with the same results as trying every split of
// each star: on a mismatch only the last star takes one more character, as
// the texts an earlier star could take are covered by the later one. The
// cost is bounded by text length x pattern length, never exponential.
template <bool Fold, class C>
bool Match(const C* pattern, const C* text)
{
    if (!pattern || !text)
        return false;
    const C* p = pattern;
    const C* t = text;
    const C* starPattern = nullptr; // just after the last star
    const C* starText = nullptr;    // where that star's take ends
    while (*t) {
        if (*p == C('*')) {
            while (*p == C('*'))
                ++p;
            if (!*p)
                return true;
            starPattern = p;
            starText = t;
            continue;
        }
        if (*p && (*p == C('?') || (Fold ? AsciiLower(Unit(*p)) == AsciiLower(Unit(*t)) : *p == *t))) {
            ++p;
            ++t;
            continue;
        }
        if (!starPattern)
            return false;
        p = starPattern;
        t = ++starText;
    }
    while (*p == C('*'))
        ++p;
    return !*p;
}

template <class C>
C* Lower(C* text)
{
    if (text)
        for (C* p = text; *p; ++p)
            *p = C(AsciiLower(Unit(*p)));
    return text;
}

template <class C>
C* Upper(C* text)
{
    if (text)
        for (C* p = text; *p; ++p)
            *p = C(AsciiUpper(Unit(*p)));
    return text;
}

template <class C>
C* Nset(C* text, int ch, size_t n)
{
    if (text)
        for (size_t i = 0; i < n && text[i]; ++i)
            text[i] = C(ch);
    return text;
}

template <class C>
C* Reverse(C* text)
{
    if (!text)
        return text;
    C* b = text;
    while (*b)
        ++b;
    for (C* a = text; a < b;) {
        --b;
        const C c = *a;
        *a++ = *b;
        *b = c;
    }
    return text;
}

} // namespace

int GuStrArrayFind(const GWCHAR** array, int count, const GWCHAR* text, bool caseSensitive, int start)
{
    if (!array || !text || count < 0)
        return -1;
    if (start < 0)
        start = 0;
    for (int i = start; i < count; ++i) {
        if (!array[i])
            continue;
        if (caseSensitive ? GuWcsCmp(array[i], text) == 0 : GuWcsICmp(array[i], text) == 0)
            return i;
    }
    return -1;
}

int GuStrSplitWithNULL(GWCHAR* text, GWCHAR sep, GWCHAR end, GWCHAR*** items, bool keepEmpty)
{
    if (!text || !items)
        return 0;
    Items<GWCHAR> found(false);
    WalkSplitWithNull(text, sep, end, keepEmpty, found);
    // The second walk writes the zeros, also when no array can be had.
    const bool stored = found.Prepare();
    WalkSplitWithNull(text, sep, end, keepEmpty, found);
    *items = stored ? found.Array() : nullptr;
    return stored ? int(found.Count()) : 0;
}

int GuStrSplit(GWCHAR* text, GWCHAR sep, GWCHAR end, GWCHAR*** items)
{
    if (!text || !items)
        return 0;
    Items<GWCHAR> found(false);
    WalkSplit(text, sep, end, found);
    if (!found.Prepare()) {
        *items = nullptr;
        return 0;
    }
    WalkSplit(text, sep, end, found);
    *items = found.Array();
    return int(found.Count());
}

int GuStrSplitCommandLine(GWCHAR* commandLine, GWCHAR*** args)
{
    if (!args)
        return 0;
    *args = nullptr;
    if (!commandLine)
        return 0;
    size_t room = 5;
    GWCHAR** array = static_cast<GWCHAR**>(GuMemAlloc(room * sizeof(GWCHAR*)));
    if (!array)
        return 0;
    size_t count = 0;
    GWCHAR* p = commandLine;
    for (;;) {
        while (*p == u'\t' || *p == u' ' || *p == u':')
            ++p;
        if (!*p)
            break;
        GWCHAR* start;
        if (*p == u'"' || *p == u'\'') {
            const GWCHAR quote = *p;
            start = ++p;
            while (*p && *p != quote)
                ++p;
        } else {
            // A tab does not end an unquoted argument.
            start = p;
            while (*p && *p != u' ')
                ++p;
        }
        if (count == room) {
            GWCHAR** grown = static_cast<GWCHAR**>(GuMemRealloc(array, (room + 5) * sizeof(GWCHAR*)));
            if (!grown) {
                GuMemFree(array);
                return 0;
            }
            array = grown;
            room += 5;
        }
        array[count++] = start;
        if (*p)
            *p++ = 0;
        while (*p == u' ' || *p == u'\t')
            ++p;
    }
    if (count == 0) {
        GuMemFree(array);
        return 0;
    }
    *args = array;
    return int(count);
}

int GuStricmpA(const char* a, const char* b) { return Stricmp(a, b); }
int GuStricmpW(const GWCHAR* a, const GWCHAR* b) { return Stricmp(a, b); }

bool GuStringContainsWildcardA(const char* text, size_t n) { return ContainsWildcard(text, n); }
bool GuStringContainsWildcardW(const GWCHAR* text, size_t n) { return ContainsWildcard(text, n); }

bool GuStringMatchStringA(const char* pattern, const char* text) { return Match<false>(pattern, text); }
bool GuStringMatchStringW(const GWCHAR* pattern, const GWCHAR* text) { return Match<false>(pattern, text); }
bool GuStringMatchStringiA(const char* pattern, const char* text) { return Match<true>(pattern, text); }
bool GuStringMatchStringiW(const GWCHAR* pattern, const GWCHAR* text) { return Match<true>(pattern, text); }

char* GuStrlwrA(char* text) { return Lower(text); }
GWCHAR* GuStrlwrW(GWCHAR* text) { return Lower(text); }
char* GuStruprA(char* text) { return Upper(text); }
GWCHAR* GuStruprW(GWCHAR* text) { return Upper(text); }
char* GuStrnsetA(char* text, int ch, size_t n) { return Nset(text, ch, n); }
GWCHAR* GuStrnsetW(GWCHAR* text, int ch, size_t n) { return Nset(text, ch, n); }
char* GuStrrevA(char* text) { return Reverse(text); }
GWCHAR* GuStrrevW(GWCHAR* text) { return Reverse(text); }
