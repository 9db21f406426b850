// GuString comparison, search, extraction and editing.
#include <climits>
#include <cstring>

#include "duvuro/detail/gutext.h"
#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gumem.h"
#include "duvuro/gustring.h"
#include "duvuro/guwstr.h"

namespace {

// Compares, searches, cuts and edits strings of 16-bit units kept in a block whose header holds
// length and capacity. Public methods go through CheckData, directly or by way of another method,
// before they touch the text. Searches for a text meet in FindUnits, and extraction copies ranges
// into another string with AllocCopy. Edits that shrink the text compact it in place, while
// Splice, Replace and ConvertToDos may replace the block, so the header and text pointer must be
// read again after an allocation. Capacity counts the terminator, which is why a length equal to
// the capacity already needs a larger block.
constexpr int kMaxUnits = INT_MAX - 1;

// Reduces a comparison result to -1, 0 or 1 without a subtraction that could overflow.
inline int Sign(int v) { return (v > 0) - (v < 0); }

// A zero unit is not a member of a set, so the set's own terminator cannot pass for a match and
// embedded zeros are kept by the filters.
inline bool InSet(const GWCHAR* set, GWCHAR u) { return u != 0 && GuWcsChr(set, u) != nullptr; }

using duvuro::detail::IsHighSurrogate;
using duvuro::detail::IsLowSurrogate;

// Occurrence positions: 16 on the stack, then a heap array that doubles.
class PositionList {
public:
    ~PositionList()
    {
        // The heap array exists only after the first growth; until then the pointer refers to the
        // member array, which must not be freed.
        if (m_items != m_fixed)
            GuMemFree(m_items);
    }
    bool Add(int at)
    {
        // A full list moves to twice the room, 16 to 32 at the seventeenth position. The old array
        // is released after the copy, so a failed allocation leaves the list whole and reports
        // false.
        if (m_count == m_room) {
            const size_t room = m_room * 2;
            int* items = static_cast<int*>(GuMemAlloc(room * sizeof(int)));
            if (!items)
                return false;
            std::memcpy(items, m_items, m_count * sizeof(int));
            if (m_items != m_fixed)
                GuMemFree(m_items);
            m_items = items;
            m_room = room;
        }
        m_items[m_count++] = at;
        return true;
    }
    size_t Count() const { return m_count; }
    int operator[](size_t i) const { return m_items[i]; }

private:
    int m_fixed[16];
    int* m_items = m_fixed;
    size_t m_count = 0;
    size_t m_room = 16;
};

} // namespace

// ---- private helpers ---------------------------------------------------------------------

// A scan for the first unit, then one comparison of the rest.
int GuString::FindUnits(const GWCHAR* hay, int n, int from, const GWCHAR* needle, size_t m)
{
    // An empty needle matches where the search begins. Leaving here also keeps m - 1 below from
    // wrapping round.
    if (m == 0)
        return from;
    // The caller keeps from within 0 to n; a negative difference would turn into a huge size here.
    if (m > size_t(n - from))
        return -1;
    const GWCHAR first = needle[0];
    const GWCHAR* p = hay + from;
    // The last start at which the whole needle fits: with n = 10 and m = 3 it is position 7, so
    // the comparison stays inside the text.
    const GWCHAR* last = hay + (n - int(m));
    const size_t rest = (m - 1) * sizeof(GWCHAR);
    for (; p <= last; ++p) {
        if (*p == first && std::memcmp(p + 1, needle + 1, rest) == 0)
            return int(p - hay);
    }
    return -1;
}

// Sets length and terminator together after the units are in place. The caller ensures that n is
// below the capacity.
void GuString::SetLength(int n)
{
    StringDataStr* h = CheckData();
    // A block of capacity 0 has no room for even a terminator and is left unwritten.
    if (h->capacity == 0)
        return;
    h->length = n;
    m_pchData[n] = 0;
}

// Replaces cut units at position at by count units of text. The caller keeps at and at + cut
// inside the string. False means that the result would be too long or memory ran out.
bool GuString::Splice(int at, int cut, const GWCHAR* text, int count)
{
    StringDataStr* h = CheckData();
    const int length = h->length;
    // The sum is made in 64 bits, so it cannot overflow before it is tested against the limit.
    const long long grown = (long long)length - cut + count;
    if (grown > kMaxUnits)
        return false;
    const int n = int(grown);
    if (n == 0) {
        Empty();
        return true;
    }
    const bool own = count > 0 && h->capacity != 0 && HoldsUnits(text, size_t(count));
    // Text from this block that the move of the tail would overwrite is
    // copied first; when the block is replaced it is read from the old one.
    GuString held;
    StringDataStr* old = nullptr;
    // Equality also needs a new block, because the terminator takes one unit. When the text lies
    // in this block, the old one is handed back through old and stays readable until the copy is
    // done.
    if (n >= h->capacity) {
        if (!ReplaceBlock(n, AllocGrow, own ? &old : nullptr))
            return false;
    } else if (own) {
        if (!held.AllocBuffer(count, AllocExact))
            return false;
        std::memcpy(held.m_pchData, text, size_t(count) * sizeof(GWCHAR));
        text = held.m_pchData;
    }
    GWCHAR* chars = m_pchData;
    // The tail moves before the gap is filled. For "abcde" with at 2, cut 1 and count 3, the two
    // units "de" go from 3 to 5 and the new length is 7. The ranges can overlap, hence memmove.
    std::memmove(chars + at + count, (old ? old->Data() : chars) + at + cut,
                 size_t(length - at - cut) * sizeof(GWCHAR));
    if (count > 0)
        std::memcpy(chars + at, text, size_t(count) * sizeof(GWCHAR));
    SetLength(n);
    // Released last, since both the tail and the inserted text may have been read from it.
    FreeData(old);
    return true;
}

// ---- comparison ----------------------------------------------------------------------------

int GuString::Compare(const GuString& other) const { return Sign(GuWcsCmp(CheckData()->Data(), other)); }

// Null gives -1, so even an empty string counts as less than null.
int GuString::Compare(const GWCHAR* text) const
{
    const GWCHAR* chars = CheckData()->Data();
    return text ? Sign(GuWcsCmp(chars, text)) : -1;
}

// The result is passed on as GuWcsICmp gives it, not reduced by Sign, so callers should test its
// sign and not compare it with 1 or -1.
int GuString::CompareNoCase(const GuString& other) const { return GuWcsICmp(CheckData()->Data(), other); }

int GuString::CompareNoCase(const GWCHAR* text) const
{
    const GWCHAR* chars = CheckData()->Data();
    return text ? GuWcsICmp(chars, text) : -1;
}

// The "C" locale collates ordinally.
int GuString::Collate(const GuString& other) const { return Compare(other); }

int GuString::Collate(const GWCHAR* text) const { return Compare(text); }

int GuString::CollateNoCase(const GuString& other) const { return GuWcsICmp(CheckData()->Data(), other); }

// Null is compared as an empty text here, whereas CompareNoCase answers -1 for it.
int GuString::CollateNoCase(const GWCHAR* text) const
{
    const GWCHAR* chars = CheckData()->Data();
    return GuWcsICmp(chars, text ? text : u"");
}

// ---- search ------------------------------------------------------------------------------------

int GuString::Find(const GWCHAR* text, int start) const
{
    const StringDataStr* h = CheckData();
    // A start equal to the length fails too, so nothing is found in an empty string, not even an
    // empty text. At a valid start an empty text is found at once.
    if (!text || start < 0 || start >= h->length)
        return -1;
    return FindUnits(m_pchData, h->length, start, text, GuWcsLen(text));
}

int GuString::Find(GWCHAR ch, int start) const
{
    const StringDataStr* h = CheckData();
    if (start < 0 || start >= h->length)
        return -1;
    // Searching for zero gives the terminator's index without a scan; an embedded zero is not
    // reported.
    if (ch == 0)
        return h->length;
    const GWCHAR* end = m_pchData + h->length;
    for (const GWCHAR* p = m_pchData + start; p < end; ++p)
        if (*p == ch)
            return int(p - m_pchData);
    return -1;
}

bool GuString::FindAt(const GWCHAR* text, int i) const
{
    const StringDataStr* h = CheckData();
    if (!text || i < 0 || i >= h->length)
        return false;
    const size_t n = GuWcsLen(text);
    // The length test comes first so that the comparison cannot run past the text. An empty text
    // matches at any valid position.
    return n <= size_t(h->length - i) && std::memcmp(m_pchData + i, text, n * sizeof(GWCHAR)) == 0;
}

int GuString::FindOneOf(const GWCHAR* set, int start) const
{
    const StringDataStr* h = CheckData();
    if (!set || start < 0 || start >= h->length)
        return -1;
    for (int i = start; i < h->length; ++i)
        if (InSet(set, m_pchData[i]))
            return i;
    return -1;
}

// Finds ch outside bracketed parts by counting depth from start. In "f(a,b),c" a search for the
// comma with round brackets passes index 3 at depth 1 and returns 6.
int GuString::FindOutOf(GWCHAR ch, GWCHAR open, GWCHAR close, int start) const
{
    const StringDataStr* h = CheckData();
    if (start < 0 || start >= h->length)
        return -1;
    int depth = 0;
    for (int i = start; i < h->length; ++i) {
        const GWCHAR u = m_pchData[i];
        // Equal open and close marks act as quotes and toggle the depth between 0 and 1. As the
        // marks are tested first, a ch equal to open is not found; an unmatched close at depth 0
        // is still compared with ch.
        if (u == open)
            depth = open == close ? 1 - depth : depth + 1;
        else if (u == close && depth > 0)
            --depth;
        else if (depth == 0 && u == ch)
            return i;
    }
    return -1;
}

int GuString::ReverseFind(GWCHAR ch, int start) const
{
    const StringDataStr* h = CheckData();
    // A start out of range means the end. The scan includes the terminator there, so a search for
    // zero returns the length.
    if (start < 0 || start > h->length)
        start = h->length;
    for (int i = start; i >= 0; --i)
        if (m_pchData[i] == ch)
            return i;
    return -1;
}

// ---- extraction ------------------------------------------------------------------------------------

GuString GuString::Left(size_t n) const
{
    const int length = CheckData()->length;
    GuString r;
    // The comparison is made before n is narrowed to int, so a huge count yields the whole string
    // instead of a wrapped number.
    AllocCopy(r, 0, n < size_t(length) ? int(n) : length);
    return r;
}

GuString GuString::Right(size_t n) const
{
    const int length = CheckData()->length;
    const int count = n < size_t(length) ? int(n) : length;
    GuString r;
    // Two units from the right of "abcdef" are copied from index 4.
    AllocCopy(r, length - count, count);
    return r;
}

// A count of 0 stands for everything from i on.
GuString GuString::Mid(int i) const { return Mid(i, 0); }

GuString GuString::Mid(int i, size_t n) const
{
    GuString r;
    Mid(r, i, n);
    return r;
}

int GuString::Mid(GuString& out, int i, size_t n) const
{
    const int length = CheckData()->length;
    if (i < 0)
        i = 0;
    if (i >= length) {
        out.Empty();
        return 0;
    }
    const size_t rest = size_t(length - i);
    const int count = int(n == 0 || n > rest ? rest : n);
    // Taking the whole string into itself changes nothing, so the copy is skipped.
    if (&out == this && i == 0 && count == length)
        return length;
    AllocCopy(out, i, count);
    return out.GetLength();
}

// Removes a suffix: "file.txt" with ".txt" keeps 4 units. The result tells whether the suffix
// matched, and a null or empty one counts as matched; without a match, out receives the full text.
bool GuString::Left(const GWCHAR* suffix, GuString& out) const
{
    const int length = CheckData()->length;
    const size_t n = suffix ? GuWcsLen(suffix) : 0;
    int keep = length;
    bool result = n == 0;
    if (n > 0 && n <= size_t(length) && std::memcmp(m_pchData + length - int(n), suffix, n * sizeof(GWCHAR)) == 0) {
        keep = length - int(n);
        result = true;
    }
    if (&out != this || keep != length)
        AllocCopy(out, 0, keep);
    return result;
}

// The mirror case for a prefix: "pre_name" with "pre_" skips 4 units and copies the remaining 4.
bool GuString::Right(const GWCHAR* prefix, GuString& out) const
{
    const int length = CheckData()->length;
    const size_t n = prefix ? GuWcsLen(prefix) : 0;
    int skip = 0;
    bool result = n == 0;
    if (n > 0 && n <= size_t(length) && std::memcmp(m_pchData, prefix, n * sizeof(GWCHAR)) == 0) {
        skip = int(n);
        result = true;
    }
    if (&out != this || skip != 0)
        AllocCopy(out, skip, length - skip);
    return result;
}

// Takes one field and moves pos past its separator, so repeated calls walk the text. "a,,b" gives
// "a", an empty field and "b", with pos at 2, 3 and 4.
bool GuString::ExtractBySeparator(int& pos, GWCHAR sep, GuString& out) const
{
    const int length = CheckData()->length;
    // A negative position would read before the text.
    if (pos < 0)
        pos = 0;
    // The end is tested before a field is made, so a separator at the very end adds no empty last
    // field.
    if (pos >= length)
        return false;
    int end = pos;
    while (end < length && m_pchData[end] != sep)
        ++end;
    const int from = pos;
    pos = end < length ? end + 1 : length;
    AllocCopy(out, from, end - from);
    return true;
}

bool GuString::ExtractLine(int& pos, GuString& line) const
{
    if (!ExtractBySeparator(pos, u'\n', line))
        return false;
    const int n = line.GetLength();
    // One carriage return before the line feed belongs to the line ending and is cut; others stay
    // in the line.
    if (n > 0 && line.m_pchData[n - 1] == u'\r')
        line.SetLength(n - 1);
    return true;
}

// One scan serves both list types. Earlier contents of the list are dropped, and the result is the
// number of words it holds afterwards.
template <class List>
size_t GuString::ExtractWordsInto(List& out, const GWCHAR* separators, GWCHAR quote, bool skipEmpty) const
{
    out.RemoveAll();
    const int length = CheckData()->length;
    if (!separators)
        separators = u" ";
    // An empty set, unlike a null one, splits nowhere: the whole text becomes one word.
    const bool noSet = separators[0] == 0;
    bool quoted = false;
    bool inWord = false;
    int wordStart = 0;
    // Each word is made in place in the list, so its text is copied once.
    auto add = [&](int from, int count) {
        const int k = out.Add(GuString());
        // A negative index means that the list could not take the word; it is left out and the
        // scan goes on.
        if (k >= 0 && count > 0)
            AllocCopy(out[size_t(k)], from, count);
    };
    for (int p = 0; p < length; ++p) {
        const GWCHAR u = m_pchData[p];
        // Quotes switch splitting off and on but are not removed, so a "b c" split at spaces gives
        // two words, the second still with its quotes.
        if (quote && u == quote)
            quoted = !quoted;
        if (noSet || quoted || !InSet(separators, u)) {
            if (!inWord) {
                inWord = true;
                wordStart = p;
            }
        } else if (inWord) {
            add(wordStart, p - wordStart);
            inWord = false;
        } else if (!skipEmpty) {
            // A separator that ends no word stands for an empty one: ",a,,b" gives an empty word,
            // "a", an empty word and "b".
            add(0, 0);
        }
    }
    if (inWord)
        add(wordStart, length - wordStart);
    return out.GetSize();
}

size_t GuString::ExtractWords(GuObjectArrayTempl<GuString>& out, const GWCHAR* separators, GWCHAR quote,
                              bool skipEmpty) const
{
    return ExtractWordsInto(out, separators, quote, skipEmpty);
}

size_t GuString::ExtractWords(GuTemplateArray<GuString, GuCRTAllocator>& out, const GWCHAR* separators, GWCHAR quote,
                              bool skipEmpty) const
{
    return ExtractWordsInto(out, separators, quote, skipEmpty);
}

// ---- editing --------------------------------------------------------------------------------------------

const GWCHAR* GuString::Insert(int i, const GWCHAR* text)
{
    const int length = CheckData()->length;
    if (!text)
        return m_pchData;
    const size_t n = GuWcsLen(text);
    // Tested before the cast to int below, which a longer text would not fit.
    if (n == 0 || n > size_t(kMaxUnits))
        return m_pchData;
    // A position outside the text means appending.
    if (i < 0 || i > length)
        i = length;
    Splice(i, 0, text, int(n));
    // Read after Splice, which may have replaced the block. If it failed, this is the text without
    // the insertion.
    return m_pchData;
}

const GWCHAR* GuString::Insert(int i, GWCHAR ch)
{
    const int length = CheckData()->length;
    if (!ch)
        return m_pchData;
    if (i < 0 || i > length)
        i = length;
    Splice(i, 0, &ch, 1);
    return m_pchData;
}

int GuString::Delete(int i, size_t n)
{
    StringDataStr* h = CheckData();
    const int length = h->length;
    if (n == 0)
        return length;
    if (i < 0)
        i = 0;
    if (i >= length)
        return length;
    const int count = n < size_t(length - i) ? int(n) : length - i;
    // The extra unit carries the terminator along. Deleting 2 at index 1 of "abcdef" moves the 4
    // units "def" and terminator from 3 to 1.
    std::memmove(m_pchData + i, m_pchData + i + count, size_t(length - i - count + 1) * sizeof(GWCHAR));
    h->length = length - count;
    return h->length;
}

int GuString::Remove(GWCHAR ch)
{
    const int before = CheckData()->length;
    if (!ch)
        return 0;
    const GWCHAR set[2] = {ch, 0};
    SupprChars(set);
    // The length is read again, and the difference is the number of units removed.
    return before - CheckData()->length;
}

const GWCHAR* GuString::SupprChars(const GWCHAR* set)
{
    StringDataStr* h = CheckData();
    if (!set || !set[0] || h->length == 0)
        return m_pchData;
    int kept = 0;
    // Kept units slide down over removed ones; kept does not pass i, so no unit is overwritten
    // before it is read.
    for (int i = 0; i < h->length; ++i)
        if (!InSet(set, m_pchData[i]))
            m_pchData[kept++] = m_pchData[i];
    SetLength(kept);
    return m_pchData;
}

const GWCHAR* GuString::Replace(GWCHAR oldCh, GWCHAR newCh)
{
    StringDataStr* h = CheckData();
    if (!oldCh || h->length == 0)
        return m_pchData;
    // A zero replacement means removal and is handled below, since storing it would put
    // terminators inside the text.
    if (newCh) {
        for (int i = 0; i < h->length; ++i)
            if (m_pchData[i] == oldCh)
                m_pchData[i] = newCh;
        return m_pchData;
    }
    const GWCHAR set[2] = {oldCh, 0};
    return SupprChars(set);
}

// Mended: the text is rebuilt in one pass (forwards when it shrinks,
// backwards in the grown block when it grows), not by moving the whole tail
// at every occurrence, which made a replacement quadratic in the text.
const GWCHAR* GuString::Replace(const GWCHAR* oldText, const GWCHAR* newText)
{
    StringDataStr* h = CheckData();
    if (!oldText || !oldText[0])
        return m_pchData;
    const int length = h->length;
    const size_t m = GuWcsLen(oldText);
    // Besides ending a hopeless search, this bounds m by an int length, which makes the casts of m
    // below exact.
    if (m > size_t(length))
        return m_pchData;
    size_t k = newText ? GuWcsLen(newText) : 0;
    if (k > size_t(kMaxUnits))
        return nullptr;

    PositionList found;
    // Matches do not overlap, as each search resumes behind the last match: "aa" in "aaaa" is
    // found at 0 and 2.
    for (int at = FindUnits(m_pchData, length, 0, oldText, m); at >= 0;
         at = FindUnits(m_pchData, length, at + int(m), oldText, m)) {
        if (!found.Add(at))
            return nullptr;
        if (at + int(m) == length)
            break;
    }
    const size_t count = found.Count();
    if (count == 0)
        return m_pchData;
    const long long diff = (long long)k - (long long)m;
    // The final length is known before anything is written, so the null returns for excess length
    // or lack of memory come before the rebuild begins.
    const long long grown = length + diff * (long long)count;
    if (grown > kMaxUnits)
        return nullptr;

    // A replacement taken from this string's own block would move under the
    // rebuild (or go with the old block), so it is copied first.
    GuString held;
    if (k > 0 && HoldsUnits(newText, k)) {
        if (!held.AllocBuffer(int(k), AllocExact))
            return nullptr;
        std::memcpy(held.m_pchData, newText, k * sizeof(GWCHAR));
        newText = held.m_pchData;
    }
    if (grown >= h->capacity && !AllocBuffer(int(grown), AllocGrow))
        return nullptr;

    GWCHAR* chars = m_pchData;
    const size_t units = sizeof(GWCHAR);
    if (diff <= 0) {
        // Shrinking or equal: writing does not get ahead of reading. In "a--b--c" with "--" made
        // "+", matches at 1 and 4 put "b" at 2 and "c" at 4, giving "a+b+c".
        int write = found[0];
        for (size_t j = 0; j < count; ++j) {
            const int from = found[j] + int(m);
            const int to = j + 1 < count ? found[j + 1] : length;
            if (k > 0)
                std::memcpy(chars + write, newText, k * units);
            write += int(k);
            std::memmove(chars + write, chars + from, size_t(to - from) * units);
            write += to - from;
        }
    } else {
        // Growing: the last piece moves first, into free room. In "a-b-c" with "-" made "--", "c"
        // moves by 2 to index 6, then "b" by 1 to index 3, and the replacements land at 4 and 1.
        for (size_t j = count; j-- > 0;) {
            const int from = found[j] + int(m);
            const int to = j + 1 < count ? found[j + 1] : length;
            const long long shift = diff * (long long)(j + 1);
            std::memmove(chars + from + shift, chars + from, size_t(to - from) * units);
            std::memcpy(chars + found[j] + diff * (long long)j, newText, k * units);
        }
    }
    SetLength(int(grown));
    return m_pchData;
}

void GuString::SetAt(int i, GWCHAR ch)
{
    StringDataStr* h = CheckData();
    if (i < 0 || i >= h->length)
        return;
    m_pchData[i] = ch;
    // Storing zero cuts the string at i, keeping the length in step with the terminator.
    if (ch == 0)
        h->length = i;
}

const GWCHAR* GuString::ConvertToDos()
{
    StringDataStr* h = CheckData();
    const int length = h->length;
    // Only line feeds without a carriage return before them are counted, so converting twice adds
    // nothing.
    int missing = 0;
    for (int i = 0; i < length; ++i)
        if (m_pchData[i] == u'\n' && (i == 0 || m_pchData[i - 1] != u'\r'))
            ++missing;
    if (missing == 0)
        return m_pchData;
    if ((long long)length + missing > kMaxUnits)
        return m_pchData;
    const int grown = length + missing;
    if (grown >= h->capacity && !AllocBuffer(grown, AllocGrow))
        return m_pchData;
    // Backwards from the terminator: every unit moves once, and the unit
    // before a line feed is still unmoved when it is tested.
    GWCHAR* chars = m_pchData;
    int to = grown;
    // Once no insertion is outstanding, the remaining front part already stands in its place. For
    // "a\nb" the terminator, "b" and the line feed each move up by one, the carriage return goes
    // to index 1, and "a" is not touched.
    for (int from = length; missing > 0; --from) {
        const GWCHAR u = chars[from];
        chars[to--] = u;
        if (u == u'\n' && (from == 0 || chars[from - 1] != u'\r')) {
            chars[to--] = u'\r';
            --missing;
        }
    }
    // The terminator has moved with the text, so only the length is missing. The header is fetched
    // anew because the block may have been replaced.
    CheckData()->length = grown;
    return m_pchData;
}

// Every carriage return goes, also one that ends no line: a text of only
// carriage returns becomes empty.
const GWCHAR* GuString::ConvertToUnix()
{
    StringDataStr* h = CheckData();
    const int length = h->length;
    if (length == 0)
        return m_pchData;
    int kept = 0;
    for (int i = 0; i < length; ++i)
        if (m_pchData[i] != u'\r')
            m_pchData[kept++] = m_pchData[i];
    SetLength(kept);
    return m_pchData;
}

GuString& GuString::MakeLower()
{
    StringDataStr* h = CheckData();
    // Units are mapped one for one, so the length stays and a surrogate pair is not treated as one
    // character.
    for (int i = 0; i < h->length; ++i)
        m_pchData[i] = GuWToLower(m_pchData[i]);
    return *this;
}

GuString& GuString::MakeUpper()
{
    StringDataStr* h = CheckData();
    for (int i = 0; i < h->length; ++i)
        m_pchData[i] = GuWToUpper(m_pchData[i]);
    return *this;
}

// Mended: a surrogate pair stays one character in its own order; reversed
// unit by unit it became two unpaired surrogates.
GuString& GuString::MakeReverse()
{
    StringDataStr* h = CheckData();
    GWCHAR* chars = m_pchData;
    const int length = h->length;
    // Pairs are swapped first so that the full reversal restores their order: a, high, low, b
    // becomes a, low, high, b and then b, high, low, a. The extra step of i keeps a swapped pair
    // from being examined again.
    for (int i = 0; i + 1 < length; ++i) {
        if (IsHighSurrogate(chars[i]) && IsLowSurrogate(chars[i + 1])) {
            const GWCHAR high = chars[i];
            chars[i] = chars[i + 1];
            chars[i + 1] = high;
            ++i;
        }
    }
    for (int a = 0, b = length - 1; a < b; ++a, --b) {
        const GWCHAR u = chars[a];
        chars[a] = chars[b];
        chars[b] = u;
    }
    return *this;
}
