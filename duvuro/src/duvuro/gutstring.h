// GuTString: the string template of the INI and XML models, one pointer to
// characters preceded by GuString's header, in blocks of an allocator policy.
#ifndef DUVURO_GUTSTRING_H
#define DUVURO_GUTSTRING_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "duvuro/gucrtallocator.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"
#include "duvuro/guwstr.h"

// Character operations of a GuTString; only UTF-16 has them.
template <class CharT>
struct GuTStringTraits;

template <>
struct GuTStringTraits<GWCHAR> {
    // The shared empty record: a zero header, then a zero character.
    static GWCHAR* Nil() { return GetGWCHARNil(); }
    static size_t Length(const GWCHAR* s) { return GuWcsLen(s); }
    // Ordinal by unsigned 16-bit unit.
    static int Compare(const GWCHAR* a, const GWCHAR* b) { return GuWcsCmp(a, b); }
};

// Blocks are exactly a header and capacity characters: there is no growth
// reserve. A string without a block points at the shared empty record, which
// is never written.
template <class CharT, class Traits = GuTStringTraits<CharT>, class Alloc = GuCRTAllocator>
class GuTString {
public:
    typedef GuString::StringDataStr StringDataStr;

    GuTString() = default;
    // len 0 takes the text to its terminator.
    GuTString(const CharT* text, size_t len = 0) { InitContent(text, len); }
    GuTString(const GuTString& other) { InitContent(other.m_pchData, size_t(other.GetLength())); }
    ~GuTString() { FreeData(); }

    GuTString& operator=(const GuTString& other)
    {
        if (this != &other)
            InitContent(other.m_pchData, size_t(other.GetLength()));
        return *this;
    }
    GuTString& operator=(const CharT* text)
    {
        InitContent(text, 0);
        return *this;
    }

    // A fresh block for n characters (capacity n + 1, length n, terminated
    // at n). Flags: 1 keeps the old text and its length; 2 keeps the old text
    // and terminates it, the length staying n for the caller to fill; 4
    // copies nothing. n at most 0 empties the string and gives false. False,
    // the string unchanged, when Alloc has no block.
    bool AllocBuffer(int n, unsigned char flags)
    {
        StringDataStr* old = Header();
        if (n <= 0) {
            if (!IsNil()) {
                old->length = 0;
                m_pchData[0] = 0;
            }
            return false;
        }
        if (n == INT_MAX)
            return false;
        StringDataStr* h = NewBlock(n);
        if (!h)
            return false;
        CharT* chars = reinterpret_cast<CharT*>(h + 1);
        h->length = n;
        chars[n] = 0;
        // Callers ask for at least the old length with 1 and 2; a shorter n
        // still copies only what fits.
        int keep = std::min(old->length, n);
        if (flags & 1) {
            std::memcpy(chars, m_pchData, size_t(keep) * sizeof(CharT));
            chars[keep] = 0;
            h->length = keep;
        } else if (flags & 2) {
            std::memcpy(chars, m_pchData, size_t(keep) * sizeof(CharT));
            chars[keep] = 0;
        }
        ReleaseBlock();
        m_pchData = chars;
        return true;
    }

    // The string becomes len characters of text (len 0: to its terminator);
    // a null text changes nothing. A new block, exactly len + 1 characters,
    // is taken only when the capacity is short, so an empty text leaves a
    // string without a block on the empty record. When Alloc has no block,
    // nothing changes.
    void InitContent(const CharT* text, size_t len)
    {
        if (!text)
            return;
        if (len == 0)
            len = Traits::Length(text);
        if (len >= size_t(INT_MAX))
            return;
        StringDataStr* h = Header();
        if (size_t(h->capacity) < len + 1) {
            if (len == 0)
                return;
            StringDataStr* block = NewBlock(int(len));
            if (!block)
                return;
            CharT* chars = reinterpret_cast<CharT*>(block + 1);
            std::memcpy(chars, text, len * sizeof(CharT));
            ReleaseBlock();
            m_pchData = chars;
            h = block;
        } else {
            // The text may lie in this string's own block.
            std::memmove(m_pchData, text, len * sizeof(CharT));
        }
        m_pchData[len] = 0;
        h->length = int(len);
    }

    // Gives the block back; the string is then on the empty record.
    void FreeData()
    {
        ReleaseBlock();
        m_pchData = Traits::Nil();
    }
    // Forgets the block without giving it back, for an owner that frees all
    // of Alloc's storage at once; the string is then on the empty record.
    void Abandon() { m_pchData = Traits::Nil(); }

    operator const CharT*() const { return m_pchData; }
    // The characters; only a string with a block may be written through it.
    CharT* GetBuffer() { return m_pchData; }
    const StringDataStr* GetData() const { return Header(); }
    int GetLength() const { return Header()->length; }
    // Characters the block holds, terminator included; 0 on the empty record.
    int GetBufferSize() const { return Header()->capacity; }
    bool IsEmpty() const { return Header()->length == 0; }

    int Compare(const CharT* text) const { return Traits::Compare(m_pchData, text ? text : Traits::Nil()); }
    bool operator==(const GuTString& other) const { return Compare(other.m_pchData) == 0; }
    bool operator!=(const GuTString& other) const { return Compare(other.m_pchData) != 0; }
    bool operator==(const CharT* text) const { return Compare(text) == 0; }
    bool operator!=(const CharT* text) const { return Compare(text) != 0; }

private:
    bool IsNil() const { return m_pchData == Traits::Nil(); }
    StringDataStr* Header() const { return reinterpret_cast<StringDataStr*>(m_pchData) - 1; }

    // A block for n characters and the terminator, its capacity set.
    static StringDataStr* NewBlock(int n)
    {
        size_t bytes = sizeof(StringDataStr) + (size_t(n) + 1) * sizeof(CharT);
        StringDataStr* h = static_cast<StringDataStr*>(Alloc::AllocateBytes(bytes));
        if (h)
            h->capacity = n + 1;
        return h;
    }

    void ReleaseBlock()
    {
        if (!IsNil())
            Alloc::DeallocateBytes(Header());
    }

    CharT* m_pchData = Traits::Nil();
};

#endif
