// GuString: the library's growable UTF-16 string. The object is one pointer
// to the characters, which a header of length and capacity precedes in the
// same block; a string without text of its own points at one shared empty
// record. Copies are deep.
#ifndef DUVURO_GUSTRING_H
#define DUVURO_GUSTRING_H

#include <cstdarg>
#include <cstdint>
#include <iosfwd>

#include "duvuro/gutypes.h"

// The word lists of the splitting members (duvuro/guarray.h).
template <class T>
class GuObjectArrayTempl;
template <class T, class Alloc>
class GuTemplateArray;
class GuCRTAllocator;

class DUVURO_API GuString {
public:
    // The header just before the characters: a block is 8 + 2 x capacity
    // bytes, and an owned block keeps 0 <= length < capacity with a zero
    // unit at index length.
    struct StringDataStr {
        int32_t length;   // units of the text, terminator excluded
        int32_t capacity; // units the block holds, terminator included; 0 only in the shared record
        GWCHAR* Data() { return reinterpret_cast<GWCHAR*>(this + 1); }
        const GWCHAR* Data() const { return reinterpret_cast<const GWCHAR*>(this + 1); }
    };

    // ---- construction --------------------------------------------------------------
    GuString();
    GuString(const GuString& other);
    // A moved-from string is left on the shared empty record.
    GuString(GuString&& other) noexcept;
    GuString& operator=(GuString&& other) noexcept;
    GuString(const StringDataStr& header);
    // Narrow text by the narrow decoding rule; len 0 = up to the terminator.
    GuString(const char* text, int len = 0);
    // len 0 = up to the terminator.
    GuString(const GWCHAR* text, int len = 0);
    explicit GuString(GWCHAR ch, int count = 1);
    // With a format: Format(format, value). Without: the value in 16 columns
    // by FormatFloat, leading white space trimmed.
    explicit GuString(float value, const GWCHAR* format = nullptr);
    ~GuString();

    // GuString objects allocated on their own come from the string block
    // source; null when it is exhausted (nothing throws).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // ---- storage ---------------------------------------------------------------------
    const StringDataStr* GetData() const { return CheckData(); }
    operator const GWCHAR*() const
    {
        CheckData();
        return m_pchData;
    }
    int GetLength() const { return CheckData()->length; }
    // Capacity, terminator included; 0 on the shared record.
    int GetBufferSize() const { return CheckData()->capacity; }
    bool IsEmpty() const { return CheckData()->length == 0; }
    // Length 0; an owned block stays.
    void Empty();
    // Exchanges the two texts; nothing is allocated.
    void Swap(GuString& other) noexcept
    {
        GWCHAR* chars = m_pchData;
        m_pchData = other.m_pchData;
        other.m_pchData = chars;
    }

    // Each first empties the string. Wide and narrow counts of 0 take the
    // text with its terminator; the UTF-8 form's 0 takes the legal UTF-8
    // text before the terminator (an illegal text gives the empty string).
    void InitContent(const GWCHAR* text, size_t count);
    void InitContent(const char* text, size_t count);
    void InitContent(const unsigned char* utf8, size_t count);
    void InitContent(GWCHAR ch, size_t count);

    // ---- buffer protocol: GetBuffer/GetBufferSetLength, write, ReleaseBuffer -------------
    // Room for n units plus the terminator, content kept (the growth rule
    // applies when the block grows); null when the block cannot be had.
    GWCHAR* GetBuffer(size_t n);
    GWCHAR* GetBufferSetLength(size_t n);
    // n of 0 or -1 measures the written text to its terminator.
    void ReleaseBuffer(size_t n = size_t(-1));
    // The characters; allocates nothing, so only an owned block may be
    // written through it.
    GWCHAR* GetUnicodeBuffer() { return CheckData()->Data(); }
    // A narrow copy (ANSI code page, or UTF-8 by the switch) in the string
    // conversion ring: never freed by the caller, valid until the ring
    // reuses its space, so use it at once.
    const char* GetAnsiBuffer() const;
    void ReleaseAnsiBuffer() const {}
    void ReleaseUnicodeBuffer() const {}
    // Narrow: the text converted into out with room for size bytes (size 0
    // = length + 1). Wide: size 0 copies the text with its terminator, else
    // at most size units, zero-padded, unterminated when the text is longer.
    void CopyInBuffer(char* out, size_t size) const;
    void CopyInBuffer(GWCHAR* out, size_t size) const;

    // ---- assignment (each returns the characters) -----------------------------------------
    const GWCHAR* operator=(const GuString& other);
    const GWCHAR* operator=(const GWCHAR* text);
    const GWCHAR* operator=(const char* text);
    const GWCHAR* operator=(const StringDataStr& header);

    // ---- appending (each returns the characters, null when the block cannot be had) -------
    // count 0 = up to the terminator.
    const GWCHAR* Append(const GWCHAR* text, size_t count = 0);
    // Narrow text by the narrow decoding rule, except that a sequence left
    // incomplete at the end of the text is decoded byte by byte.
    const GWCHAR* Append(const char* text, size_t count = 0);
    const GWCHAR* Append(GWCHAR ch) { return operator+=(ch); }
    const GWCHAR* Append(char ch);
    // The text, then CR LF unless the text is non-empty and ends with LF.
    const GWCHAR* AppendLine(const GWCHAR* text);
    const GWCHAR* operator+=(const GuString& other);
    const GWCHAR* operator+=(const GWCHAR* text);
    const GWCHAR* operator+=(GWCHAR ch)
    {
        GWCHAR* chars = m_pchData;
        if (chars && ch) {
            StringDataStr* h = reinterpret_cast<StringDataStr*>(chars) - 1;
            const int length = h->length;
            if (length + 1 < h->capacity) {
                chars[length] = ch;
                chars[length + 1] = 0;
                h->length = length + 1;
                return chars;
            }
        }
        return AppendUnit(ch);
    }
    const GWCHAR* operator+=(char ch);
    const GWCHAR* operator+=(const char* text);

    // ---- element access ------------------------------------------------------------------------
    // 0 outside the text.
    GWCHAR GetAt(int i) const;
    // Outside the text: the process-wide spare character.
    GWCHAR& operator[](int i) const;

    // ---- formatting --------------------------------------------------------------------------------
    void Format(const GWCHAR* format, ...);
    void Format(const char* format, ...);
    void FormatV(const GWCHAR* format, va_list args);
    // Formatted narrowly, then decoded by the narrow decoding rule.
    void FormatV(const char* format, va_list args);
    // x right-aligned in exactly width (at least 2) characters of out,
    // without terminator.
    static void FormatFloat(char* out, float x, size_t width);
    static void FormatFloat(GWCHAR* out, float x, size_t width);
    // The string becomes x in width columns, leading white space trimmed;
    // dropPoint removes a final decimal point.
    const GWCHAR* FormatFloat(float x, size_t width, bool dropPoint);

    // ---- comparison (ordinal by unsigned 16-bit unit; case folding and
    // collation are those of the "C" locale: ASCII letters only, collation
    // ordinal) ----------------------------------------------------------------------------
    // -1, 0 or 1; a null text gives -1.
    int Compare(const GuString& other) const;
    int Compare(const GWCHAR* text) const;
    // Both sides folded to lower case ("_" sorts before "A"); null gives -1.
    int CompareNoCase(const GuString& other) const;
    int CompareNoCase(const GWCHAR* text) const;
    // Null gives -1.
    int Collate(const GuString& other) const;
    int Collate(const GWCHAR* text) const;
    // A null text is taken as empty.
    int CollateNoCase(const GuString& other) const;
    int CollateNoCase(const GWCHAR* text) const;

    // ---- search (-1 when nothing is found; a start below 0 or at or beyond
    // the length is outside) ---------------------------------------------------------------
    // An empty text is found at start.
    int Find(const GWCHAR* text, int start = 0) const;
    // ch 0 finds the terminator (the length).
    int Find(GWCHAR ch, int start = 0) const;
    bool FindAt(const GWCHAR* text, int i) const;
    int FindOneOf(const GWCHAR* set, int start = 0) const;
    // The first ch outside open/close nesting (open == close toggles, as
    // quotes do); a ch equal to open is never found.
    int FindOutOf(GWCHAR ch, GWCHAR open, GWCHAR close, int start = 0) const;
    // The last ch at or before start; a start below 0 or above the length
    // means the length.
    int ReverseFind(GWCHAR ch, int start = -1) const;

    // ---- extraction ------------------------------------------------------------------------
    GuString Left(size_t n) const;
    GuString Right(size_t n) const;
    // i below 0 counts as 0; n 0 means to the end.
    GuString Mid(int i) const;
    GuString Mid(int i, size_t n) const;
    // Returns out's length.
    int Mid(GuString& out, int i, size_t n) const;
    // out = the text less a non-empty suffix it ends with (true); otherwise
    // out = the whole text and the result is true only for a null or empty
    // suffix. out may be this string.
    bool Left(const GWCHAR* suffix, GuString& out) const;
    // The same with a leading prefix.
    bool Right(const GWCHAR* prefix, GuString& out) const;
    // out = the text from pos to the next sep (or the end), pos moved past
    // it; false once pos reaches the length.
    bool ExtractBySeparator(int& pos, GWCHAR sep, GuString& out) const;
    // Lines at LF, a final CR removed.
    bool ExtractLine(int& pos, GuString& line) const;
    // out emptied and filled with the words between separators (null: one
    // space); units inside quote pairs are word units and the quotes stay.
    size_t ExtractWords(GuObjectArrayTempl<GuString>& out, const GWCHAR* separators, GWCHAR quote,
                        bool skipEmpty) const;
    size_t ExtractWords(GuTemplateArray<GuString, GuCRTAllocator>& out, const GWCHAR* separators, GWCHAR quote,
                        bool skipEmpty) const;

    // ---- editing (growth by the growth rule; a failed growth changes nothing) ----------------
    // i below 0 or above the length means the end. Each returns the characters.
    const GWCHAR* Insert(int i, const GWCHAR* text);
    const GWCHAR* Insert(int i, GWCHAR ch);
    // Returns the new length.
    int Delete(int i, size_t n = 1);
    // Returns the number removed.
    int Remove(GWCHAR ch);
    const GWCHAR* SupprChars(const GWCHAR* set);
    // newCh 0 removes every oldCh.
    const GWCHAR* Replace(GWCHAR oldCh, GWCHAR newCh);
    // Every non-overlapping occurrence, left to right; a null or empty
    // newText deletes them. Null when the grown block cannot be had (the
    // string is then unchanged).
    const GWCHAR* Replace(const GWCHAR* oldText, const GWCHAR* newText);
    // A zero ch cuts the length to i.
    void SetAt(int i, GWCHAR ch);
    // A CR before every LF that lacks one.
    const GWCHAR* ConvertToDos();
    // Every CR LF becomes LF.
    const GWCHAR* ConvertToUnix();
    GuString& MakeLower();
    GuString& MakeUpper();
    // Units in reverse order, a surrogate pair kept as one character.
    GuString& MakeReverse();
    // The framework variables in the text expanded (as a path when asPath);
    // false, the string unchanged, when the expansion fails.
    bool ReplaceEnvironmentVariables(bool asPath);

    // ---- lines, words and lists ----------------------------------------------------------------
    // Lines separated by LF; a final LF opens no further line.
    size_t GetLineCount() const;
    // out emptied; the words between delimiters (separators, then ends),
    // the walk stopping at the first character of ends. 0 when either set is
    // null.
    int SplitInWords(GuObjectArrayTempl<GuString>& out, const GWCHAR* separators, const GWCHAR* ends) const;
    int SplitInWords(GuTemplateArray<GuString, GuCRTAllocator>& out, const GWCHAR* separators,
                     const GWCHAR* ends) const;
    GuTemplateArray<GuString, GuCRTAllocator> SplitInWords(const GWCHAR* separators, const GWCHAR* ends) const;
    // The text from the start of word n (-1: the start of the text) up to
    // the first character of ends, trailing separators removed.
    GuString SkipWords(int n, const GWCHAR* separators, const GWCHAR* ends) const;
    // At the first sep: left and right of it, true; else both emptied.
    bool Split(const GWCHAR* sep, GuString& left, GuString& right) const;
    GuString SpanExcluding(const GWCHAR* set, int start = 0) const;
    GuString SpanIncluding(const GWCHAR* set, int start = 0) const;
    // A star pattern matched left to right without backtracking ('?' is a
    // plain character); captures (emptied first) gets what each star group
    // took.
    bool IsMatchingFilter(const GWCHAR* filter, GuObjectArrayTempl<GuString>* captures = nullptr) const;
    bool IsMatchingFilter(const GWCHAR* filter, GuTemplateArray<GuString, GuCRTAllocator>* captures) const;
    // No captures list: a null one names neither twin over the other.
    bool IsMatchingFilter(const GWCHAR* filter, std::nullptr_t) const
    {
        return IsMatchingFilter(filter, static_cast<GuObjectArrayTempl<GuString>*>(nullptr));
    }

    // ---- trimming --------------------------------------------------------------------------------
    // White space of the "C" locale: tab, LF, VT, FF, CR and space.
    void TrimLeft();
    void TrimRight();
    void Trim();
    GuString& TrimLeftRight();
    // False for an empty text or a null set; true when something went and
    // text is left.
    bool TrimLeft(const GWCHAR* set);
    // False for an empty text, a null set or nothing removed.
    bool TrimRight(const GWCHAR* set);
    // True when something went and text is left.
    bool TrimLeft(GWCHAR ch);
    bool TrimRight(GWCHAR ch);
    // False when the text was shorter than n (it is then emptied).
    bool TrimLeftC(size_t n);
    bool TrimRightC(size_t n);

    // ---- numbers ---------------------------------------------------------------------------------
    // A leading [-]digits number read by the base-0 parse, then cut off.
    bool TrimLeftNumber(int& value);
    // A trailing run of decimal digits, read and cut off.
    bool TrimRightNumber(int& value);
    // A leading decimal floating-point number, read and cut off.
    bool TrimLeftValue(float& value);
    bool TrimLeftValue(double& value);
    int ToInt(int base = 10) const;
    long long ToInt64(int base = 10) const;
    unsigned ToUInt(int base = 10) const;
    unsigned long long ToUnint64(int base = 10) const;
    double ToDouble() const;
    float ToFloat() const;
    float ToReal() const;

    // ---- numbers and bytes to text ------------------------------------------------------------------
    // Fixed notation; decimals -1 picks the fewest that show x exactly.
    const GWCHAR* FromDouble(double x, int decimals = -1);
    const GWCHAR* FromFloat(float x, int decimals = -1);
    const GWCHAR* FromReal(float x, int decimals = -1);
    // radix 0 = 10; 2-16 lower-case digits; above 16 or negative: errno
    // EINVAL and empty; 1: ERANGE and empty unless v is 0.
    const GWCHAR* FromInt(int v, int radix = 10);
    const GWCHAR* FromUInt(unsigned v, int radix = 10);
    const GWCHAR* FromInt64(long long v, int radix = 10);
    const GWCHAR* FromUnint64(unsigned long long v, int radix = 10);
    // len -1 or 0: up to the terminator.
    static GuString FromAscii(const char* text, int len = -1);
    static GuString FromUtf8(const unsigned char* text, int len = -1);
    // byteOrder 1024 little-endian, 2048 big-endian, 0 by the byte-order
    // mark (none: empty).
    static GuString FromUtf16(const unsigned char* bytes, int byteCount, int byteOrder);
    static GuString FromUtf32(const unsigned char* bytes, int byteCount, int byteOrder);

    // The library's line end, wide and narrow.
    static const GWCHAR lpszEOL[3];
    static const GWCHAR lpwcsEOL[3];
    static const char lpstrEOL[3];

protected:
    void Init() {}
    // The header to use; repairs a null character pointer.
    StringDataStr* CheckData() const
    {
        if (!m_pchData)
            return RepairData();
        return reinterpret_cast<StringDataStr*>(m_pchData) - 1;
    }
    static void FreeData(StringDataStr* header);
    // The flags of AllocBuffer: one of them.
    enum : unsigned char {
        AllocKeep = 1,  // exact size, the content kept
        AllocGrow = 2,  // the growth rule, the content kept; a block that holds n already stays
        AllocExact = 4, // exact size, nothing copied
    };
    bool AllocBuffer(int n, unsigned char flags);
    bool AllocCopy(GuString& dest, int start, int count) const;
    GWCHAR* ConcatStr(const GWCHAR* text, int count);

private:
    StringDataStr* RepairData() const;
    // The slow path of appending one unit: the check, a zero unit, growth.
    GWCHAR* AppendUnit(GWCHAR ch);
    // AllocBuffer that hands the old block to the caller instead of freeing
    // it, so that a source lying in it can still be read.
    bool ReplaceBlock(int n, unsigned char flags, StringDataStr** old);
    // True when any of the units [p, p + n) lies in this string's block.
    bool HoldsUnits(const GWCHAR* p, size_t n) const;
    // The first occurrence of needle[0, m) in hay[from, n), or -1; an empty
    // needle is found at from.
    static int FindUnits(const GWCHAR* hay, int n, int from, const GWCHAR* needle, size_t m);
    // The text decoded from count source units into a fresh block of
    // 4 x count + 4 units: decode(t, end) writes from t, moves t past what it
    // wrote and returns the conversion result. The old block goes only
    // afterwards, as the source may lie in it; anything but success leaves
    // the string empty.
    template <class Decode>
    void DecodeContent(size_t count, Decode&& decode);
    // The narrow decoding rule; tailBytewise decodes a sequence that the
    // count leaves incomplete byte by byte instead of failing.
    void InitNarrow(const char* text, size_t count, bool tailBytewise);
    void TrimLeadingSpace();
    // Units [at, at + cut) replaced by count units of text, which may lie in
    // this string's block; false, nothing changed, when growth fails.
    bool Splice(int at, int cut, const GWCHAR* text, int count);
    // Length n (below the capacity) with its terminator.
    void SetLength(int n);
    const GWCHAR* FromMagnitude(unsigned long long magnitude, bool negative, int radix);
    template <class F>
    const GWCHAR* FromFixed(F x, int decimals);
    template <class List>
    size_t ExtractWordsInto(List& out, const GWCHAR* separators, GWCHAR quote, bool skipEmpty) const;
    template <class List>
    int SplitWordsInto(List& out, const GWCHAR* separators, const GWCHAR* ends) const;
    template <class List>
    bool MatchFilter(const GWCHAR* filter, List* captures) const;

    // Never null after a member has run; mutable so that the check of a
    // const string can repair it.
    mutable GWCHAR* m_pchData;
};

extern "C" {
// The process-wide empty texts; never written.
DUVURO_API GWCHAR* GetGWCHARNil(); // preceded by a zero header
DUVURO_API char* GetGACHARNil();   // the narrow copy of an empty string
DUVURO_API GWCHAR* GetGuCharNil();

// item = field index of list (fields between sep; an empty field counts);
// false for a null list or a negative index, and false with item emptied
// when there are fewer fields. A zero sep makes the list one field.
DUVURO_API bool GuExtractSubString(GuString& item, const GWCHAR* list, int index, GWCHAR sep);
// Appends every non-empty field to out (not emptied first) and returns
// out's count; 0, out untouched, for a null list or a zero sep. The form
// over a GuObjectArrayTempl is the one exported by its plain name.
DUVURO_API size_t GuDecomposeList(const GWCHAR* list, GWCHAR sep, GuObjectArrayTempl<GuString>& out);

// The string-allocator switch (the low byte of on): while it is on, string
// blocks come from the string page allocator (GuGetStringAllocator), else
// from GuMemAlloc. Set it before the first string block exists and never
// change it while one does; such strings must all live on one thread.
DUVURO_API void GuStringEnableAllocator(int on);
} // extern "C"

DUVURO_API size_t GuDecomposeList(const GWCHAR* list, GWCHAR sep, GuTemplateArray<GuString, GuCRTAllocator>& out);

// Ordinal comparison by unsigned 16-bit unit; a null text is unequal to
// every string and orders after every string.
DUVURO_API bool operator==(const GuString& a, const GuString& b);
DUVURO_API bool operator==(const GuString& a, const GuString* b);
DUVURO_API bool operator==(const GuString* a, const GuString& b);
DUVURO_API bool operator==(const GuString& a, const GWCHAR* b);
DUVURO_API bool operator==(const GWCHAR* a, const GuString& b);
DUVURO_API bool operator==(const GuString& a, GWCHAR b);
DUVURO_API bool operator==(GWCHAR a, const GuString& b);
DUVURO_API bool operator!=(const GuString& a, const GuString& b);
DUVURO_API bool operator!=(const GuString& a, const GuString* b);
DUVURO_API bool operator!=(const GuString* a, const GuString& b);
DUVURO_API bool operator!=(const GuString& a, const GWCHAR* b);
DUVURO_API bool operator!=(const GWCHAR* a, const GuString& b);
DUVURO_API bool operator!=(const GuString& a, GWCHAR b);
DUVURO_API bool operator!=(GWCHAR a, const GuString& b);
DUVURO_API bool operator<(const GuString& a, const GuString& b);
DUVURO_API bool operator<(const GuString& a, const GWCHAR* b);
DUVURO_API bool operator<(const GWCHAR* a, const GuString& b);
DUVURO_API bool operator<=(const GuString& a, const GuString& b);
DUVURO_API bool operator<=(const GuString& a, const GWCHAR* b);
DUVURO_API bool operator<=(const GWCHAR* a, const GuString& b);
DUVURO_API bool operator>(const GuString& a, const GuString& b);
DUVURO_API bool operator>(const GuString& a, const GWCHAR* b);
DUVURO_API bool operator>(const GWCHAR* a, const GuString& b);
DUVURO_API bool operator>=(const GuString& a, const GuString& b);
DUVURO_API bool operator>=(const GuString& a, const GWCHAR* b);
DUVURO_API bool operator>=(const GWCHAR* a, const GuString& b);

// Writes the address of the characters.
DUVURO_API std::ostream& operator<<(std::ostream& os, const GuString& s);

DUVURO_API GuString operator+(const GuString& a, const GuString& b);
DUVURO_API GuString operator+(const GuString& a, const GWCHAR* b);
DUVURO_API GuString operator+(const GWCHAR* a, const GuString& b);

#endif
