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
    // Flags: 1 keep the content, 2 grow by the growth rule and keep the
    // content, 4 exact size without copying.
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
    // The narrow decoding rule; tailBytewise decodes a sequence that the
    // count leaves incomplete byte by byte instead of failing.
    void InitNarrow(const char* text, size_t count, bool tailBytewise);
    void TrimLeadingSpace();

    // Never null after a member has run; mutable so that the check of a
    // const string can repair it.
    mutable GWCHAR* m_pchData;
};

// The process-wide empty texts; never written.
DUVURO_API GWCHAR* GetGWCHARNil();  // preceded by a zero header
DUVURO_API char* GetGACHARNil();    // the narrow copy of an empty string
DUVURO_API GWCHAR* GetGuCharNil();

// The string-allocator switch (the low byte of on). No string page
// allocator exists in this build: blocks come from GuMemAlloc whatever the
// switch says.
DUVURO_API void GuStringEnableAllocator(int on);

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

namespace duvuro {
namespace detail {

// Scratch bytes from the string conversion ring (2 MiB, locked): valid until
// the ring comes round to them again, never freed by the caller.
// StringConvGiveBack returns the most recent block early.
void* StringConvAllocate(size_t n);
void StringConvGiveBack(void* p);

} // namespace detail
} // namespace duvuro

#endif
