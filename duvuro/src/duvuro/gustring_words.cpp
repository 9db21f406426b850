// GuString lines, words, lists, star filters, trimming and numbers read off
// the front or back of a text.
#include <cstring>

#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gunumber.h"
#include "duvuro/gustring.h"
#include "duvuro/guwstr.h"

namespace {

// A zero unit counts as outside every set, even if the search would match the set's own
// terminator, so an embedded zero neither ends a word nor gets trimmed.
inline bool InSet(const GWCHAR* set, GWCHAR u) { return u != 0 && GuWcsChr(set, u) != nullptr; }

// The end of the run from start of units in set (inside) or outside it.
int RunEnd(const GWCHAR* chars, int length, int start, const GWCHAR* set, bool inside)
{
    while (start < length && InSet(set, chars[start]) == inside)
        ++start;
    return start;
}

// s = n units of text, which may lie anywhere (also in s itself).
void AssignUnits(GuString& s, const GWCHAR* text, size_t n)
{
    // The zero case is settled without reading text. Otherwise the units are copied aside first,
    // because emptying or refilling s in place could destroy them when text points into s.
    if (n == 0) {
        s.Empty();
        return;
    }
    GuString copy;
    copy.Append(text, n);
    s = copy;
}

// Appends the non-empty fields of list to out: "a;;b;" split at ";" adds "a" and "b". Entries
// already in out are kept and counted in the returned size. A null list or zero separator returns
// 0 and leaves out alone.
template <class List>
size_t DecomposeInto(const GWCHAR* list, GWCHAR sep, List& out)
{
    if (!list || !sep)
        return 0;
    const GWCHAR* p = list;
    for (;;) {
        const GWCHAR* end = p;
        while (*end && *end != sep)
            ++end;
        if (end > p) {
            // An empty string is added first and then filled in its slot. A negative index from
            // Add means there is no slot to fill.
            const int k = out.Add(GuString());
            if (k >= 0)
                AssignUnits(out[size_t(k)], p, size_t(end - p));
        }
        if (!*end)
            break;
        // Reached only when end stands on a separator. The break above keeps p from stepping past
        // the terminator.
        p = end + 1;
    }
    return out.GetSize();
}

} // namespace

// ---- lines and lists ------------------------------------------------------------------------

size_t GuString::GetLineCount() const
{
    const StringDataStr* h = CheckData();
    // A final line feed closes the last line and opens no further one: "a\nb" and "a\nb\n" both
    // count 2, and "\n" counts 1.
    if (h->length == 0)
        return 0;
    size_t feeds = 0;
    for (int i = 0; i < h->length; ++i)
        if (m_pchData[i] == u'\n')
            ++feeds;
    return m_pchData[h->length - 1] == u'\n' ? feeds : feeds + 1;
}

// Unlike the decomposing functions, this counts empty fields: in "a;;b", index 1 is empty with a
// true result, index 2 is "b", and index 3 empties item and returns false. A null list or a
// negative index returns false without touching item.
bool GuExtractSubString(GuString& item, const GWCHAR* list, int index, GWCHAR sep)
{
    if (!list || index < 0)
        return false;
    // Without a separator the whole list is field 0 and no other field exists.
    if (!sep) {
        if (index != 0) {
            item.Empty();
            return false;
        }
        AssignUnits(item, list, GuWcsLen(list));
        return true;
    }
    const GWCHAR* p = list;
    for (int i = 0; i < index; ++i) {
        while (*p && *p != sep)
            ++p;
        if (!*p) {
            item.Empty();
            return false;
        }
        ++p;
    }
    const GWCHAR* end = p;
    while (*end && *end != sep)
        ++end;
    // item may own the text that list points to, so the field goes through the aliasing-proof
    // copy.
    AssignUnits(item, p, size_t(end - p));
    return true;
}

size_t GuDecomposeList(const GWCHAR* list, GWCHAR sep, GuObjectArrayTempl<GuString>& out)
{
    return DecomposeInto(list, sep, out);
}

size_t GuDecomposeList(const GWCHAR* list, GWCHAR sep, GuTemplateArray<GuString, GuCRTAllocator>& out)
{
    return DecomposeInto(list, sep, out);
}

// ---- words ------------------------------------------------------------------------------------------

template <class List>
int GuString::SplitWordsInto(List& out, const GWCHAR* separators, const GWCHAR* ends) const
{
    // Cleared before the arguments are checked, so null separators or ends still leave an empty
    // list instead of old words.
    out.RemoveAll();
    if (!separators || !ends)
        return 0;
    const int length = CheckData()->length;
    // Between two delimiters there is no delimiter, so a word needs no
    // further cleaning.
    auto add = [&](int from, int count) {
        const int k = out.Add(GuString());
        if (k >= 0)
            AllocCopy(out[size_t(k)], from, count);
    };
    // w is where the current word starts. With separators " ," and ends ";", the text "a, b;c"
    // stores "a" at the comma, moves w over the space, stores "b" at ";" and stops there,
    // returning 2.
    int w = 0;
    for (int p = 0; p < length; ++p) {
        const GWCHAR u = m_pchData[p];
        const bool end = InSet(ends, u);
        if (!end && !InSet(separators, u))
            continue;
        // No units lie between w and this delimiter, so a run of delimiters adds no empty words.
        if (p == w)
            ++w;
        else {
            add(w, p - w);
            w = p + 1;
        }
        if (end)
            return int(out.GetSize());
    }
    // The last word has no delimiter behind it to trigger the store inside the loop.
    if (w < length)
        add(w, length - w);
    return int(out.GetSize());
}

int GuString::SplitInWords(GuObjectArrayTempl<GuString>& out, const GWCHAR* separators, const GWCHAR* ends) const
{
    return SplitWordsInto(out, separators, ends);
}

int GuString::SplitInWords(GuTemplateArray<GuString, GuCRTAllocator>& out, const GWCHAR* separators,
                           const GWCHAR* ends) const
{
    return SplitWordsInto(out, separators, ends);
}

GuTemplateArray<GuString, GuCRTAllocator> GuString::SplitInWords(const GWCHAR* separators, const GWCHAR* ends) const
{
    GuTemplateArray<GuString, GuCRTAllocator> out;
    SplitWordsInto(out, separators, ends);
    return out;
}

GuString GuString::SkipWords(int n, const GWCHAR* separators, const GWCHAR* ends) const
{
    GuString r;
    // n is the zero-based word the result starts with: 1 on "one two three" gives "two three". The
    // value -1 starts at the very beginning, leading separators included. A lower n, or one past
    // the last word, gives an empty string.
    if (!separators || !ends || n < -1)
        return r;
    GuTemplateArray<GuString, GuCRTAllocator> words;
    const int count = SplitWordsInto(words, separators, ends);
    if (n >= count)
        return r;
    const int length = CheckData()->length;
    int start = 0;
    if (n >= 0) {
        int from = 0;
        // Each search starts behind the previous word, which places repeated words correctly: in
        // "a a b", word 1 is found at 2, not at 0. Only delimiters lie in between, so the first
        // match is the word itself.
        for (int i = 0; i <= n; ++i) {
            const GuString& word = words[size_t(i)];
            start = FindUnits(m_pchData, length, from, word, size_t(word.GetLength()));
            if (start < 0)
                return r;
            from = start + word.GetLength();
        }
    }
    // The result stops before the first unit of ends, the same place where the word split stopped,
    // and separators just before it are dropped.
    int end = length;
    for (int i = 0; i < length; ++i) {
        if (InSet(ends, m_pchData[i])) {
            end = i;
            break;
        }
    }
    while (end > start && InSet(separators, m_pchData[end - 1]))
        --end;
    if (end > start)
        AllocCopy(r, start, end - start);
    return r;
}

bool GuString::Split(const GWCHAR* sep, GuString& left, GuString& right) const
{
    const int length = CheckData()->length;
    // sep is matched as a whole, not as a set: "a::b" with "::" gives "a" and "b". A null, empty
    // or absent sep empties both outputs, even one that is this string.
    const size_t m = sep ? GuWcsLen(sep) : 0;
    const int at = m ? FindUnits(m_pchData, length, 0, sep, m) : -1;
    if (at < 0) {
        left.Empty();
        right.Empty();
        return false;
    }
    // Either output may be this string: both parts are cut before either is
    // stored.
    GuString l, r;
    AllocCopy(l, 0, at);
    AllocCopy(r, at + int(m), length - at - int(m));
    left.Swap(l);
    right.Swap(r);
    return true;
}

GuString GuString::SpanExcluding(const GWCHAR* set, int start) const
{
    const int length = CheckData()->length;
    GuString r;
    // start moves only the scan, while the copy begins at 0: "abc;d" with ";" and start 1 gives
    // "abc". A start outside the text gives an empty string.
    if (set && start >= 0 && start < length)
        AllocCopy(r, 0, RunEnd(m_pchData, length, start, set, false));
    return r;
}

GuString GuString::SpanIncluding(const GWCHAR* set, int start) const
{
    const int length = CheckData()->length;
    GuString r;
    // The units before start are included without being tested: "x12y" with the digits as set and
    // start 1 gives "x12".
    if (set && start >= 0 && start < length)
        AllocCopy(r, 0, RunEnd(m_pchData, length, start, set, true));
    return r;
}

// ---- star filters ------------------------------------------------------------------------------------

template <class List>
bool GuString::MatchFilter(const GWCHAR* filter, List* captures) const
{
    // A "*" stands for zero or more units, and a run of stars counts as one with one capture.
    // "ab12cd34" against "ab*cd*" captures "12" and "34". After a failed match, captures made up
    // to that point remain in the list.
    if (captures)
        captures->RemoveAll();
    if (!filter || !filter[0])
        return false;
    const int length = CheckData()->length;
    auto capture = [&](int from, int count) {
        if (!captures)
            return;
        const int k = captures->Add(GuString());
        if (k >= 0)
            AllocCopy((*captures)[size_t(k)], from, count);
    };
    // The remaining text is [t, length); the remaining filter starts at f.
    int t = 0;
    const GWCHAR* f = filter;
    for (;;) {
        bool star = false;
        while (*f == u'*') {
            ++f;
            star = true;
        }
        // The filter can run out here only behind a star, since a filter ending in literal text
        // returns below. The star takes whatever is left, possibly nothing.
        if (!*f) {
            capture(t, length - t);
            return true;
        }
        const GWCHAR* next = GuWcsChr(f, u'*');
        const size_t rest = size_t(length - t);
        if (!next) {
            const size_t n = GuWcsLen(f);
            if (n > rest)
                return false;
            // The last literal must close the text, so it is compared at the end and not searched
            // for: "*.txt" on "a.txt.txt" captures "a.txt". The length test above stops it from
            // overlapping units already matched.
            if (star) {
                if (std::memcmp(m_pchData + length - n, f, n * sizeof(GWCHAR)) != 0)
                    return false;
                capture(t, int(rest - n));
                return true;
            }
            return n == rest && std::memcmp(m_pchData + t, f, n * sizeof(GWCHAR)) == 0;
        }
        const size_t n = size_t(next - f);
        if (star) {
            // Taking the earliest occurrence leaves the most text for the rest of the filter, so
            // no backtracking is needed.
            const int at = FindUnits(m_pchData, length, t, f, n);
            if (at < 0)
                return false;
            capture(t, at - t);
            t = at + int(n);
        } else {
            if (n > rest || std::memcmp(m_pchData + t, f, n * sizeof(GWCHAR)) != 0)
                return false;
            t += int(n);
        }
        f = next;
    }
}

bool GuString::IsMatchingFilter(const GWCHAR* filter, GuObjectArrayTempl<GuString>* captures) const
{
    return MatchFilter(filter, captures);
}

bool GuString::IsMatchingFilter(const GWCHAR* filter, GuTemplateArray<GuString, GuCRTAllocator>* captures) const
{
    return MatchFilter(filter, captures);
}

// ---- trimming -------------------------------------------------------------------------------------------

void GuString::TrimLeft() { TrimLeadingSpace(); }

void GuString::TrimRight()
{
    const int length = CheckData()->length;
    int n = length;
    while (n > 0 && GuWIsSpace(m_pchData[n - 1]))
        --n;
    if (n != length)
        SetLength(n);
}

void GuString::Trim()
{
    TrimLeft();
    TrimRight();
}

GuString& GuString::TrimLeftRight()
{
    Trim();
    return *this;
}

// True means that something was cut and text remains. False therefore covers both an untouched
// string and one trimmed down to nothing.
bool GuString::TrimLeft(const GWCHAR* set)
{
    const int length = CheckData()->length;
    if (length == 0 || !set)
        return false;
    int k = 0;
    while (k < length && InSet(set, m_pchData[k]))
        ++k;
    if (k == 0)
        return false;
    Delete(0, size_t(k));
    return length - k > 0;
}

// Here true means just that something was cut, even when nothing remains, unlike the left-hand
// version.
bool GuString::TrimRight(const GWCHAR* set)
{
    const int length = CheckData()->length;
    if (length == 0 || !set)
        return false;
    int n = length;
    while (n > 0 && InSet(set, m_pchData[n - 1]))
        --n;
    if (n == length)
        return false;
    SetLength(n);
    return true;
}

// A zero ch cuts nothing. The result follows the set version: false also when the whole text was
// cut away.
bool GuString::TrimLeft(GWCHAR ch)
{
    const int length = CheckData()->length;
    int k = 0;
    while (ch && k < length && m_pchData[k] == ch)
        ++k;
    if (k == 0)
        return false;
    Delete(0, size_t(k));
    return length - k > 0;
}

// Returns false when nothing was cut and also when the text consisted entirely of ch.
bool GuString::TrimRight(GWCHAR ch)
{
    const int length = CheckData()->length;
    int n = length;
    while (ch && n > 0 && m_pchData[n - 1] == ch)
        --n;
    if (n == length)
        return false;
    SetLength(n);
    return n > 0;
}

// Cutting exactly the whole length succeeds and leaves an empty string; asking for more also
// empties it but returns false.
bool GuString::TrimLeftC(size_t n)
{
    const int length = CheckData()->length;
    if (n > size_t(length)) {
        Empty();
        return false;
    }
    Delete(0, n);
    return true;
}

bool GuString::TrimRightC(size_t n)
{
    const int length = CheckData()->length;
    if (n > size_t(length)) {
        Empty();
        return false;
    }
    if (n > 0)
        SetLength(length - int(n));
    return true;
}

// ---- numbers ----------------------------------------------------------------------------------------------

// The value is read by the base-0 parse, as intended ("012" is octal 10).
// Mended: what is cut is what the parse read. Cutting the decimal digits
// alone left "x1F" of "0x1F" (read as 31) and dropped the 9 of "019" (read
// as 1), so the text left no longer followed the value.
bool GuString::TrimLeftNumber(int& value)
{
    const int length = CheckData()->length;
    // A digit must follow the optional minus, which rules out a lone "-", leading spaces and a "+"
    // before the parse runs.
    const int sign = length > 0 && m_pchData[0] == u'-' ? 1 : 0;
    if (sign >= length || !GuWIsDigit(m_pchData[sign]))
        return false;
    const GWCHAR* end = m_pchData;
    const int64_t v = duvuro::detail::StrToIntBase(m_pchData, 0, &end);
    // The low 32 bits are kept without clamping, so a parsed 4294967297 is stored as 1.
    value = int(uint32_t(uint64_t(v)));
    Delete(0, size_t(end - m_pchData));
    return true;
}

bool GuString::TrimRightNumber(int& value)
{
    const int length = CheckData()->length;
    // Only digits are taken, so a minus stays in the text: "a-12" gives 12 and leaves "a-".
    int start = length;
    while (start > 0 && GuWIsDigit(m_pchData[start - 1]))
        --start;
    if (start == length)
        return false;
    // Decimal, wrapping in 32 bits as the formatted input does.
    uint32_t v = 0;
    for (int i = start; i < length; ++i)
        v = v * 10u + uint32_t(m_pchData[i] - u'0');
    value = int(v);
    SetLength(start);
    return true;
}

bool GuString::TrimLeftValue(float& value)
{
    const int length = CheckData()->length;
    const GWCHAR* c = m_pchData;
    // The scan measures how far a number's shape reaches: minus, digits, point, digits, exponent.
    // Because run accepts repeated units, the shape is not yet proof of a number; ShapeToFloat
    // decides that.
    int i = 0;
    auto run = [&](GWCHAR u) {
        const int from = i;
        while (i < length && c[i] == u)
            ++i;
        return i > from;
    };
    auto digits = [&] {
        while (i < length && GuWIsDigit(c[i]))
            ++i;
    };
    run(u'-');
    digits();
    run(u'.');
    digits();
    if (i < length && (run(u'E') || run(u'e')) && i < length) {
        if (!run(u'-'))
            run(u'+');
        digits();
    }
    float v = 0;
    // value and the text are changed only once the conversion has succeeded. On "1.5e-3x" six
    // units are cut and "x" remains.
    if (i == 0 || !duvuro::detail::ShapeToFloat(c, size_t(i), &v))
        return false;
    value = v;
    Delete(0, size_t(i));
    return true;
}

bool GuString::TrimLeftValue(double& value)
{
    // The number passes through a float, so value has float precision: 0.1 arrives as about
    // 0.1000000015. On failure value is untouched.
    float v = 0;
    if (!TrimLeftValue(v))
        return false;
    value = v;
    return true;
}

// Values outside 32 bits keep their low half instead of being clamped; 4294967297 becomes 1.
int GuString::ToInt(int base) const { return int(uint32_t(uint64_t(GuStrToIntBaseW(CheckData()->Data(), base)))); }

long long GuString::ToInt64(int base) const { return GuStrToIntBaseW(CheckData()->Data(), base); }

unsigned GuString::ToUInt(int base) const { return unsigned(uint64_t(GuStrToIntBaseW(CheckData()->Data(), base))); }

// Uses a separate unsigned parse, where the other integer conversions share the signed 64-bit one.
unsigned long long GuString::ToUnint64(int base) const
{
    return duvuro::detail::StrToUnsigned(CheckData()->Data(), base);
}

double GuString::ToDouble() const { return duvuro::detail::StrToDouble(CheckData()->Data()); }

float GuString::ToFloat() const { return float(ToDouble()); }

float GuString::ToReal() const { return ToFloat(); }
