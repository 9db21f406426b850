// GuString storage: the empty records, blocks and their growth, narrow
// decoding, copies, the buffer protocol, appending and comparison.
#include "duvuro/gustring.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "duvuro/detail/gutrace.h"
#include "duvuro/guconv.h"
#include "duvuro/gumem.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/guwstr.h"

namespace {

// A header followed by its empty text, laid out as a string block is.
struct EmptyRecord {
    GuString::StringDataStr header;
    GWCHAR text[2];
};
static_assert(offsetof(EmptyRecord, text) == sizeof(GuString::StringDataStr),
              "the characters follow their header directly");
static_assert(sizeof(GuString::StringDataStr) == 8, "a block is 8 + 2 x capacity bytes");

// Zero-filled statics: valid before any constructor runs, never freed and
// never written (every writer first tests for a capacity of 0).
EmptyRecord g_emptyString;
EmptyRecord g_gwcharNil;
GWCHAR g_guCharNil[2];
char g_gacharNil[2];
GWCHAR g_spareChar;
unsigned char g_stringAllocatorSwitch;

// The largest capacity a 32-bit header can state, less the terminator.
constexpr int kMaxUnits = INT_MAX - 1;
// The largest count InitContent can reserve four units per unit for.
constexpr size_t kMaxInitCount = (size_t(kMaxUnits) - 4) / 4;

inline GWCHAR* EmptyChars() { return g_emptyString.text; }
inline GuString::StringDataStr* SharedHeader() { return &g_emptyString.header; }

// The header address that belongs to a character pointer, computed without
// dereferencing it (a null pointer gives the address just below zero).
inline GuString::StringDataStr* HeaderOf(GWCHAR* chars)
{
    return reinterpret_cast<GuString::StringDataStr*>(reinterpret_cast<std::uintptr_t>(chars) -
                                                      sizeof(GuString::StringDataStr));
}

// Where string blocks come from: the heap, or the string page allocator
// while the switch is on. A block goes back to the source the switch names
// when it is freed, so the switch is set before the first block exists.
inline void* AllocBlock(unsigned long long bytes)
{
    if (g_stringAllocatorSwitch)
        return bytes <= SIZE_MAX ? GuGetStringAllocator()->Allocate(size_t(bytes)) : nullptr;
    return GuMemAlloc(bytes);
}
inline void FreeBlock(void* p)
{
    if (g_stringAllocatorSwitch)
        GuGetStringAllocator()->Deallocate(p);
    else
        GuMemFree(p);
}
// Growing a block in place saves the copy that a new block costs.
inline void* ReallocBlock(void* p, unsigned long long bytes)
{
    if (g_stringAllocatorSwitch)
        return bytes <= SIZE_MAX ? GuGetStringAllocator()->Reallocate(p, size_t(bytes)) : nullptr;
    return GuMemRealloc(p, bytes);
}

// Characters held for a request of n by the decimal growth rule: the
// largest multiple of m not above n, plus m, m the largest power of ten not
// above n. The power stays within unsigned 32 bits.
long long GrowthHeld(int n)
{
    const unsigned un = unsigned(n);
    unsigned m = 1;
    while (m <= un / 10)
        m *= 10;
    return (long long)(un - un % m) + m;
}

// Ends a text decoded into [chars, end) of the block of header h: a
// terminator that came with the source is not counted in its length.
inline void EndDecoded(GuString::StringDataStr* h, GWCHAR* chars, const GWCHAR* end)
{
    int written = int(end - chars);
    if (written > 0 && chars[written - 1] == 0)
        --written;
    h->length = written;
    chars[written] = 0;
}

} // namespace

const GWCHAR GuString::lpszEOL[3] = u"\r\n";
const GWCHAR GuString::lpwcsEOL[3] = u"\r\n";
const char GuString::lpstrEOL[3] = "\r\n";

GWCHAR* GetGWCHARNil() { return g_gwcharNil.text; }
char* GetGACHARNil() { return g_gacharNil; }
GWCHAR* GetGuCharNil() { return g_guCharNil; }

void GuStringEnableAllocator(int on) { g_stringAllocatorSwitch = static_cast<unsigned char>(on & 0xFF); }

// ---- header check, blocks ------------------------------------------------------------

GuString::StringDataStr* GuString::RepairData() const
{
    // Without structured exception handling an unreadable pointer cannot be
    // told from a readable one; only the null pointer is caught.
    GuOutputMessage(2, u"***error [GuString]: Wrong usage of memset function is detected !");
    StringDataStr* h = static_cast<StringDataStr*>(AllocBlock(10));
    if (!h) {
        m_pchData = EmptyChars();
        return SharedHeader();
    }
    h->length = 0;
    h->capacity = 1;
    h->Data()[0] = 0;
    m_pchData = h->Data();
    return h;
}

void GuString::FreeData(StringDataStr* header)
{
    if (!header || header == SharedHeader())
        return;
    if (reinterpret_cast<std::uintptr_t>(header) + sizeof(StringDataStr) == 0) {
        GuOutputMessage(4, u"Invalid GuString::StringDataStr usage\n");
        return;
    }
    FreeBlock(header);
}

bool GuString::ReplaceBlock(int n, unsigned char flags, StringDataStr** old)
{
    StringDataStr* h = CheckData();
    if (n <= 0) {
        if (h->capacity != 0)
            Empty();
        return false;
    }
    const bool grow = (flags & AllocGrow) != 0;
    if (grow && n < h->capacity)
        return true;
    if (n > kMaxUnits)
        return false;
    long long held = grow ? GrowthHeld(n) : n;
    if (held > kMaxUnits)
        held = kMaxUnits;
    const unsigned long long bytes = sizeof(StringDataStr) + sizeof(GWCHAR) * (unsigned long long)(held + 1);
    if (grow && !(flags & AllocKeep) && !old && h->capacity != 0) {
        // Nobody reads the old block afterwards, so it may be grown where it
        // lies; the old content is then already in place.
        const int oldLength = h->length < n ? h->length : n;
        StringDataStr* nh = static_cast<StringDataStr*>(ReallocBlock(h, bytes));
        if (!nh)
            return false;
        nh->length = n;
        nh->capacity = int(held + 1);
        GWCHAR* chars = nh->Data();
        chars[oldLength] = 0;
        chars[n] = 0;
        m_pchData = chars;
        return true;
    }
    StringDataStr* nh = static_cast<StringDataStr*>(AllocBlock(bytes));
    if (!nh)
        return false;
    nh->length = n;
    nh->capacity = int(held + 1);
    GWCHAR* chars = nh->Data();
    chars[0] = 0;
    chars[n] = 0;
    const int oldLength = h->length < n ? h->length : n;
    if (flags & AllocKeep) {
        std::memcpy(chars, m_pchData, size_t(oldLength) * sizeof(GWCHAR));
        nh->length = oldLength;
        chars[oldLength] = 0;
    } else if (grow) {
        if (oldLength > 0)
            std::memcpy(chars, m_pchData, size_t(oldLength) * sizeof(GWCHAR));
        if (oldLength < n)
            chars[oldLength] = 0;
    }
    m_pchData = chars;
    if (old)
        *old = h;
    else
        FreeData(h);
    return true;
}

bool GuString::AllocBuffer(int n, unsigned char flags) { return ReplaceBlock(n, flags, nullptr); }

bool GuString::HoldsUnits(const GWCHAR* p, size_t n) const
{
    const StringDataStr* h = CheckData();
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(h);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(h->Data() + h->capacity);
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(p + n);
    return first < end && last > begin;
}

bool GuString::AllocCopy(GuString& dest, int start, int count) const
{
    if (count == 0) {
        dest.Empty();
        return true;
    }
    // dest may be this string: the source is read before its block goes.
    const GWCHAR* source = CheckData()->Data() + start;
    StringDataStr* old = nullptr;
    if (!dest.ReplaceBlock(count, AllocExact, &old))
        return false;
    std::memcpy(dest.m_pchData, source, size_t(count) * sizeof(GWCHAR));
    FreeData(old);
    return true;
}

void GuString::Empty()
{
    StringDataStr* h = CheckData();
    if (h->capacity == 0)
        return;
    h->length = 0;
    m_pchData[0] = 0;
    if (h->capacity > 1)
        m_pchData[1] = 0;
}

GWCHAR* GuString::ConcatStr(const GWCHAR* text, int count)
{
    StringDataStr* h = CheckData();
    if (!text || count <= 0 || text[0] == 0)
        return m_pchData;
    const int length = h->length;
    if (count > kMaxUnits - length)
        return nullptr;
    if (h->capacity >= length + count + 1) {
        std::memmove(m_pchData + length, text, size_t(count) * sizeof(GWCHAR));
        h->length = length + count;
        m_pchData[length + count] = 0;
        return m_pchData;
    }
    // The text may be this string's own (s += s): it is then read from the
    // old block, which is freed only after the copy.
    StringDataStr* old = nullptr;
    if (!ReplaceBlock(length + count, AllocGrow, HoldsUnits(text, size_t(count)) ? &old : nullptr))
        return nullptr;
    std::memcpy(m_pchData + length, text, size_t(count) * sizeof(GWCHAR));
    FreeData(old);
    return m_pchData;
}

GWCHAR* GuString::AppendUnit(GWCHAR ch)
{
    CheckData();
    if (!ch)
        return m_pchData;
    return ConcatStr(&ch, 1);
}

// ---- content ---------------------------------------------------------------------------------

template <class Decode>
void GuString::DecodeContent(size_t count, Decode&& decode)
{
    const int room = int(4 * count + 4);
    StringDataStr* old = nullptr;
    if (!ReplaceBlock(room, AllocExact, &old))
        return;
    GWCHAR* t = m_pchData;
    const int result = decode(t, m_pchData + room);
    FreeData(old);
    if (result == GuConversionOK)
        EndDecoded(CheckData(), m_pchData, t);
    else
        Empty();
}

void GuString::InitContent(const GWCHAR* text, size_t count)
{
    Empty();
    if (!text)
        return;
    if (count == 0)
        count = GuWcsLen(text) + 1;
    if ((count == 1 && text[0] == 0) || count > kMaxInitCount)
        return;
    DecodeContent(count, [&](GWCHAR*& t, GWCHAR* end) {
        const GWCHAR* s = text;
        return GuConvertUTF16ToUTF16(&s, text + count, &t, end);
    });
}

void GuString::InitContent(const char* text, size_t count) { InitNarrow(text, count, false); }

void GuString::InitNarrow(const char* text, size_t count, bool tailBytewise)
{
    Empty();
    if (!text)
        return;
    if (count == 0)
        count = std::strlen(text) + 1;
    if ((count == 1 && text[0] == 0) || count > kMaxInitCount)
        return;
    // A count that ends inside an otherwise legal UTF-8 sequence yields the
    // empty string (the caller cut the text, so no character is guessed).
    DecodeContent(count, [&](GWCHAR*& t, GWCHAR* room) {
        const char* s = text;
        const char* end = text + count;
        const int result = GuConvertAnsiToUTF16(&s, end, &t, room, GuLenientConversion);
        if (result != GuSourceExhausted || !tailBytewise)
            return result;
        // What the terminator would do: each byte of the cut sequence is
        // the character of its value. The room holds four units per byte.
        while (s < end)
            *t++ = GWCHAR(static_cast<unsigned char>(*s++));
        return int(GuConversionOK);
    });
}

void GuString::InitContent(const unsigned char* utf8, size_t count)
{
    Empty();
    const char* text = reinterpret_cast<const char*>(utf8);
    if (!text || text[0] == 0)
        return;
    if (count == 0) {
        if (GuUTF8ToUTF16(text, 0, nullptr, 0) == 0)
            return; // not legal UTF-8 throughout
        count = std::strlen(text);
    }
    if (count > kMaxInitCount)
        return;
    DecodeContent(count, [&](GWCHAR*& t, GWCHAR* end) {
        const char* s = text;
        return GuConvertUTF8ToUTF16(&s, text + count, &t, end, GuLenientConversion);
    });
}

void GuString::InitContent(GWCHAR ch, size_t count)
{
    Empty();
    if (count == 0 || count > size_t(kMaxUnits))
        return;
    if (!AllocBuffer(int(count), AllocExact))
        return;
    for (size_t i = 0; i < count; ++i)
        m_pchData[i] = ch;
}

// ---- construction -------------------------------------------------------------------------------

GuString::GuString() : m_pchData(EmptyChars()) {}

GuString::GuString(const GuString& other) : m_pchData(EmptyChars())
{
    const StringDataStr* h = other.CheckData();
    if (h != SharedHeader())
        InitContent(other.m_pchData, size_t(h->length) + 1);
}

GuString::GuString(GuString&& other) noexcept : m_pchData(EmptyChars()) { Swap(other); }

GuString& GuString::operator=(GuString&& other) noexcept
{
    if (this != &other) {
        GuString dropped;
        Swap(other);
        other.Swap(dropped);
    }
    return *this;
}

GuString::GuString(const StringDataStr& header) : m_pchData(EmptyChars())
{
    if (&header != SharedHeader())
        InitContent(header.Data(), size_t(header.length));
}

GuString::GuString(const char* text, int len) : m_pchData(EmptyChars()) { InitContent(text, size_t(len)); }

GuString::GuString(const GWCHAR* text, int len) : m_pchData(EmptyChars()) { InitContent(text, size_t(len)); }

GuString::GuString(GWCHAR ch, int count) : m_pchData(EmptyChars()) { InitContent(ch, size_t(count)); }

GuString::GuString(float value, const GWCHAR* format) : m_pchData(EmptyChars())
{
    if (format) {
        Format(format, double(value));
        return;
    }
    GWCHAR* chars = GetBufferSetLength(16);
    if (!chars)
        return;
    FormatFloat(chars, value, 16);
    TrimLeadingSpace();
}

GuString::~GuString()
{
    FreeData(HeaderOf(m_pchData));
    m_pchData = EmptyChars();
}

void* GuString::operator new(size_t size) noexcept { return AllocBlock(size); }

void GuString::operator delete(void* p) noexcept { FreeBlock(p); }

// ---- assignment -----------------------------------------------------------------------------------

const GWCHAR* GuString::operator=(const GuString& other)
{
    if (&other == this)
        return m_pchData;
    const StringDataStr* oh = other.CheckData();
    StringDataStr* h = CheckData();
    if (oh->length > h->length) {
        other.AllocCopy(*this, 0, oh->length);
        return m_pchData;
    }
    if (h->capacity == 0)
        return m_pchData; // both empty: the shared record stays unwritten
    std::memmove(m_pchData, other.m_pchData, size_t(oh->length) * sizeof(GWCHAR));
    h->length = oh->length;
    m_pchData[oh->length] = 0;
    return m_pchData;
}

const GWCHAR* GuString::operator=(const GWCHAR* text)
{
    StringDataStr* h = CheckData();
    if (!text || !text[0]) {
        Empty();
        return m_pchData;
    }
    if (text == m_pchData)
        return m_pchData;
    const size_t n = GuWcsLen(text);
    if (n > size_t(kMaxUnits))
        return m_pchData;
    // A text inside this string's own block is read before that block goes.
    StringDataStr* old = nullptr;
    if (int(n) > h->length && !ReplaceBlock(int(n), AllocExact, &old))
        return m_pchData;
    std::memmove(m_pchData, text, n * sizeof(GWCHAR));
    CheckData()->length = int(n);
    m_pchData[n] = 0;
    FreeData(old);
    return m_pchData;
}

const GWCHAR* GuString::operator=(const char* text)
{
    CheckData();
    if (!text || !text[0]) {
        Empty();
        return m_pchData;
    }
    if (static_cast<const void*>(text) == static_cast<const void*>(m_pchData))
        return m_pchData;
    InitContent(text, 0);
    return m_pchData;
}

const GWCHAR* GuString::operator=(const StringDataStr& header)
{
    StringDataStr* h = CheckData();
    const int n = header.length;
    if (&header == h || n < 0)
        return m_pchData;
    StringDataStr* old = nullptr;
    if (n >= h->capacity && !ReplaceBlock(n, AllocExact, &old))
        return m_pchData;
    std::memmove(m_pchData, header.Data(), size_t(n) * sizeof(GWCHAR));
    CheckData()->length = n;
    m_pchData[n] = 0;
    FreeData(old);
    return m_pchData;
}

// ---- buffer protocol --------------------------------------------------------------------------------

GWCHAR* GuString::GetBuffer(size_t n)
{
    StringDataStr* h = CheckData();
    if (n >= size_t(h->capacity)) {
        if (n > size_t(kMaxUnits))
            return nullptr;
        const int oldLength = h->length;
        if (!AllocBuffer(int(n), AllocGrow))
            return n == 0 ? m_pchData : nullptr;
        if (oldLength == 0)
            CheckData()->length = 0;
    }
    return m_pchData;
}

GWCHAR* GuString::GetBufferSetLength(size_t n)
{
    if (!GetBuffer(n))
        return nullptr;
    StringDataStr* h = CheckData();
    if (n < size_t(h->capacity)) {
        h->length = int(n);
        m_pchData[n] = 0;
    }
    return m_pchData;
}

void GuString::ReleaseBuffer(size_t n)
{
    StringDataStr* h = CheckData();
    if (n == 0 || n == size_t(-1))
        n = GuWcsNLen(m_pchData, size_t(h->capacity));
    if (n < size_t(h->capacity)) {
        h->length = int(n);
        m_pchData[n] = 0;
    }
}

const char* GuString::GetAnsiBuffer() const
{
    const StringDataStr* h = CheckData();
    if (h->length == 0)
        return GetGACHARNil();
    const size_t length = size_t(h->length);
    // Room for the longest narrow form: a UTF-16 unit never takes more than
    // three bytes. (Two bytes a unit would cut, on POSIX and in UTF-8 mode,
    // texts such as paths of CJK characters.)
    size_t size = (length + 2) * 2;
    if (size < 3 * length + 1)
        size = 3 * length + 1;
    char* out = static_cast<char*>(GuGetStringConvAllocator()->Allocate(size));
    if (!out)
        return GetGACHARNil();
    const int r = GuUnicodeToAnsiConv(m_pchData, length + 1, out, size);
    if (r <= 0)
        out[0] = 0;
    else if (size_t(r) < size)
        out[r] = 0;
    else
        out[size - 1] = 0;
    return out;
}

void GuString::CopyInBuffer(char* out, size_t size) const
{
    if (!out)
        return;
    const StringDataStr* h = CheckData();
    out[0] = 0;
    if (size == 0)
        size = size_t(h->length) + 1;
    // A conversion that fails for want of room may have written part of the
    // text without its terminator.
    if (GuUnicodeToAnsiConv(m_pchData, size_t(h->length) + 1, out, size) <= 0)
        out[0] = 0;
}

void GuString::CopyInBuffer(GWCHAR* out, size_t size) const
{
    if (!out)
        return;
    const StringDataStr* h = CheckData();
    if (size == 0)
        std::memcpy(out, m_pchData, (size_t(h->length) + 1) * sizeof(GWCHAR));
    else
        GuWcsNCpy(out, m_pchData, size);
}

// ---- appending ------------------------------------------------------------------------------------------

const GWCHAR* GuString::Append(const GWCHAR* text, size_t count)
{
    if (!text)
        return CheckData()->Data();
    if (count == 0)
        count = GuWcsLen(text);
    if (count > size_t(kMaxUnits))
        return nullptr;
    return ConcatStr(text, int(count));
}

const GWCHAR* GuString::Append(const char* text, size_t count)
{
    if (!text)
        return CheckData()->Data();
    // Appending never loses the appended text to a final byte that merely
    // looks like the start of a sequence ("caf\xE9"): that sequence is
    // decoded byte by byte, as the terminator would have it.
    GuString decoded;
    decoded.InitNarrow(text, count, true);
    return ConcatStr(decoded.m_pchData, decoded.CheckData()->length);
}

// One byte alone is never a whole multi-byte sequence, so it is always the
// character of its value.
const GWCHAR* GuString::Append(char ch) { return operator+=(GWCHAR(static_cast<unsigned char>(ch))); }

const GWCHAR* GuString::operator+=(char ch) { return operator+=(GWCHAR(static_cast<unsigned char>(ch))); }

const GWCHAR* GuString::AppendLine(const GWCHAR* text)
{
    if (!text)
        return CheckData()->Data();
    const GWCHAR* r = Append(text, 0);
    const size_t n = GuWcsLen(text);
    if (n > 0 && text[n - 1] == u'\n')
        return r;
    return Append(lpszEOL, 2);
}

const GWCHAR* GuString::operator+=(const GuString& other)
{
    const StringDataStr* h = other.CheckData();
    return ConcatStr(other.m_pchData, h->length);
}

const GWCHAR* GuString::operator+=(const GWCHAR* text)
{
    if (!text)
        return CheckData()->Data();
    return Append(text, 0);
}

const GWCHAR* GuString::operator+=(const char* text)
{
    if (!text)
        return CheckData()->Data();
    return Append(text, std::strlen(text));
}

GuString operator+(const GuString& a, const GuString& b)
{
    GuString r(a);
    r += b;
    return r;
}

GuString operator+(const GuString& a, const GWCHAR* b)
{
    GuString r(a);
    if (b)
        r += b;
    return r;
}

GuString operator+(const GWCHAR* a, const GuString& b)
{
    GuString r(a);
    r += b;
    return r;
}

// ---- element access --------------------------------------------------------------------------------------

GWCHAR GuString::GetAt(int i) const
{
    const StringDataStr* h = CheckData();
    return (i < 0 || i >= h->length) ? GWCHAR(0) : m_pchData[i];
}

GWCHAR& GuString::operator[](int i) const
{
    const StringDataStr* h = CheckData();
    return (i < 0 || i >= h->length) ? g_spareChar : m_pchData[i];
}

void GuString::TrimLeadingSpace()
{
    const int length = CheckData()->length;
    int k = 0;
    while (k < length && GuWIsSpace(m_pchData[k]))
        ++k;
    Delete(0, size_t(k));
}

// ---- comparison ------------------------------------------------------------------------------------------

bool operator==(const GuString& a, const GuString& b) { return GuWcsCmp(a, b) == 0; }
bool operator==(const GuString& a, const GuString* b) { return b && a == *b; }
bool operator==(const GuString* a, const GuString& b) { return a && *a == b; }
bool operator==(const GuString& a, const GWCHAR* b) { return b && GuWcsCmp(a, b) == 0; }
bool operator==(const GWCHAR* a, const GuString& b) { return a && GuWcsCmp(a, b) == 0; }
bool operator==(const GuString& a, GWCHAR b) { return a.GetLength() == 1 && a.GetAt(0) == b; }
bool operator==(GWCHAR a, const GuString& b) { return b == a; }
bool operator!=(const GuString& a, const GuString& b) { return !(a == b); }
bool operator!=(const GuString& a, const GuString* b) { return !(a == b); }
bool operator!=(const GuString* a, const GuString& b) { return !(a == b); }
bool operator!=(const GuString& a, const GWCHAR* b) { return !(a == b); }
bool operator!=(const GWCHAR* a, const GuString& b) { return !(a == b); }
bool operator!=(const GuString& a, GWCHAR b) { return !(a == b); }
bool operator!=(GWCHAR a, const GuString& b) { return !(a == b); }

// A null text orders after every string.
bool operator<(const GuString& a, const GuString& b) { return GuWcsCmp(a, b) < 0; }
bool operator<(const GuString& a, const GWCHAR* b) { return !b || GuWcsCmp(a, b) < 0; }
bool operator<(const GWCHAR* a, const GuString& b) { return a && GuWcsCmp(a, b) < 0; }
bool operator<=(const GuString& a, const GuString& b) { return GuWcsCmp(a, b) <= 0; }
bool operator<=(const GuString& a, const GWCHAR* b) { return !b || GuWcsCmp(a, b) <= 0; }
bool operator<=(const GWCHAR* a, const GuString& b) { return a && GuWcsCmp(a, b) <= 0; }
bool operator>(const GuString& a, const GuString& b) { return GuWcsCmp(a, b) > 0; }
bool operator>(const GuString& a, const GWCHAR* b) { return b && GuWcsCmp(a, b) > 0; }
bool operator>(const GWCHAR* a, const GuString& b) { return !a || GuWcsCmp(a, b) > 0; }
bool operator>=(const GuString& a, const GuString& b) { return GuWcsCmp(a, b) >= 0; }
bool operator>=(const GuString& a, const GWCHAR* b) { return b && GuWcsCmp(a, b) >= 0; }
bool operator>=(const GWCHAR* a, const GuString& b) { return !a || GuWcsCmp(a, b) >= 0; }

std::ostream& operator<<(std::ostream& os, const GuString& s)
{
    return os << static_cast<const void*>(static_cast<const GWCHAR*>(s));
}
