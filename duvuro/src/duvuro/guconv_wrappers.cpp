// The converter's exported wrappers, the cached switches, the ANSI entry
// points with their start-up probe, and GuConversionAllocator.
#include "duvuro/guconv.h"

#include <atomic>
#include <climits>
#include <cstring>

#include "duvuro/detail/gutext.h"
#include "duvuro/detail/gutrace.h"
#include "duvuro/detail/guunits.h"
#include "duvuro/gumem.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/guvariable.h"
#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"

// ---- wrappers ---------------------------------------------------------------------------

namespace {

// Gives the range-based GuConvert members a plain call form: source, length, target and target
// size go in, a count comes out, and 0 means failure. An exported wrapper picks a member and a
// measuring function and reaches RunMember through RunByteSource or RunUnitSource. The ANSI entry
// points sit above the wrappers and choose between them and the system's conversion by switches
// that are read once and kept. GuConversionAllocator asks those entry points or wrappers for the
// count first, allocates, then converts, and frees its own blocks when it is destroyed.
inline bool Measured(size_t len) { return len == 0 || len == size_t(-1); }

using duvuro::detail::IsHighSurrogate;
using duvuro::detail::IsLowSurrogate;

// Units to the terminator, terminator included; 0 when an unpaired
// surrogate comes first.
size_t MeasureUTF16(const GWCHAR* s)
{
    // A surrogate pair counts as two units: for 0041 D83D DE00 0000 the index goes 0, 1, 3 and the
    // result is 4.
    for (size_t i = 0;; ++i) {
        const GWCHAR c = s[i];
        if (c == 0)
            return i + 1;
        if (IsHighSurrogate(c)) {
            // Reading one unit ahead stays inside the text: the current unit is not zero, so the
            // next one is at worst the terminator, which is no low surrogate.
            if (!IsLowSurrogate(s[i + 1]))
                return 0;
            ++i;
        } else if (IsLowSurrogate(c)) {
            // A low surrogate met here has no high one before it, since the branch above steps
            // over the second half of a pair.
            return 0;
        }
    }
}

// Units before the zero unit.
size_t MeasureUTF32(const unsigned* s)
{
    // Unlike MeasureUTF16 the terminator is left out, so an empty text measures 0 and
    // RunUnitSource converts nothing.
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// The source and target positions go in by address, so that the member can move them; the end
// pointers and the mode go in by value.
template <typename Src, typename Dst>
using Member = int (*)(const Src**, const Src*, Dst**, Dst*, int);

// Runs a member in lenient mode: counting without a target, else into the
// zeroed target range.
template <typename Src, typename Dst>
int RunMember(Member<Src, Dst> member, const Src* source, size_t n, Dst* target, size_t room)
{
    const Src* s = source;
    // Without a target the member's own result is the count; with one its result is compared with
    // a status, and the count comes from how far the target position moved.
    if (!target)
        return member(&s, source + n, nullptr, nullptr, GuLenientConversion);
    // The whole range is cleared, not just the part used, so room must not exceed the real size of
    // the target. Units behind the converted text read as zero.
    std::memset(target, 0, room * sizeof(Dst));
    Dst* t = target;
    if (member(&s, source + n, &t, target + room, GuLenientConversion) != GuConversionOK)
        return 0;
    return int(t - target);
}

// How a source whose length is given as 0 or -1 is measured.
template <typename Src>
using Measure = size_t (*)(const Src*);

// Bytes to the terminator, terminator included.
size_t MeasureAnsi(const char* text) { return std::strlen(text) + 1; }

// The wrappers of byte sources: a null target with a size is refused, a
// target with size 0 counts.
template <typename Dst>
int RunByteSource(Member<char, Dst> member, Measure<char> measure, const char* source, size_t sourceLen, Dst* target,
                  size_t room)
{
    if (!source)
        return 0;
    // Lengths 0 and -1 both mean "measure it"; any other length is taken as given, without the
    // checks the measuring function makes.
    const size_t n = Measured(sourceLen) ? measure(source) : sourceLen;
    // GuMultiByteSize answers 0 for an empty text and for illegal UTF-8, so both end here;
    // MeasureAnsi answers at least 1.
    if (n == 0 || (!target && room))
        return 0;
    return RunMember(member, source, n, room ? target : nullptr, room);
}

// The wrappers of UTF-16 and UTF-32 sources: a source that measures 0
// converts nothing.
template <typename Src, typename Dst>
int RunUnitSource(Member<Src, Dst> member, Measure<Src> measure, const Src* source, size_t sourceLen, Dst* target,
                  size_t room)
{
    if (!source)
        return 0;
    const size_t n = Measured(sourceLen) ? measure(source) : sourceLen;
    // The target is passed on unchanged, so here a null target counts whatever room says.
    return n ? RunMember(member, source, n, target, room) : 0;
}

// GuConvertUTF8ToAnsi takes no mode argument; this drops it to fit the Member signature.
int Utf8ToAnsiMember(const char** s, const char* se, char** t, char* te, int)
{
    return GuConvertUTF8ToAnsi(s, se, t, te);
}

} // namespace

// A measured source includes its terminator: "abc" hands 4 bytes to the member.
int GuAnsiToUTF16(const char* source, size_t sourceLen, GWCHAR* target, size_t targetUnits)
{
    return RunByteSource<GWCHAR>(GuConvertAnsiToUTF16, MeasureAnsi, source, sourceLen, target, targetUnits);
}

int GuAnsiToUTF32(const char* source, size_t sourceLen, unsigned* target, size_t targetUnits)
{
    return RunByteSource<unsigned>(GuConvertAnsiToUTF32, MeasureAnsi, source, sourceLen, target, targetUnits);
}

int GuAnsiToUTF8(const char* source, size_t sourceLen, char* target, size_t targetBytes)
{
    return RunByteSource<char>(GuConvertAnsiToUTF8, MeasureAnsi, source, sourceLen, target, targetBytes);
}

// A measured UTF-8 source excludes its terminator: "abc" hands 3 bytes to the member, and the
// target ends in a zero only where the cleared room is larger than the text.
int GuUTF8ToAnsi(const char* source, size_t sourceLen, char* target, size_t targetBytes)
{
    return RunByteSource<char>(Utf8ToAnsiMember, GuMultiByteSize, source, sourceLen, target, targetBytes);
}

int GuUTF8ToUTF16(const char* source, size_t sourceLen, GWCHAR* target, size_t targetUnits)
{
    return RunByteSource<GWCHAR>(GuConvertUTF8ToUTF16, GuMultiByteSize, source, sourceLen, target, targetUnits);
}

int GuUTF8ToUTF32(const char* source, size_t sourceLen, unsigned* target, size_t targetUnits)
{
    return RunByteSource<unsigned>(GuConvertUTF8ToUTF32, GuMultiByteSize, source, sourceLen, target, targetUnits);
}

// Lengths count units, not bytes. A measured source with an unpaired surrogate gives 0; with an
// explicit length that decision is left to the member.
int GuUTF16ToAnsi(const GWCHAR* source, size_t sourceLen, char* target, size_t targetBytes)
{
    return RunUnitSource<GWCHAR, char>(GuConvertUTF16ToAnsi, MeasureUTF16, source, sourceLen, target, targetBytes);
}

int GuUTF16ToUTF32(const GWCHAR* source, size_t sourceLen, unsigned* target, size_t targetUnits)
{
    return RunUnitSource<GWCHAR, unsigned>(GuConvertUTF16ToUTF32, MeasureUTF16, source, sourceLen, target, targetUnits);
}

int GuUTF16ToUTF8(const GWCHAR* source, size_t sourceLen, char* target, size_t targetBytes)
{
    return RunUnitSource<GWCHAR, char>(GuConvertUTF16ToUTF8, MeasureUTF16, source, sourceLen, target, targetBytes);
}

int GuUTF32ToAnsi(const unsigned* source, size_t sourceLen, char* target, size_t targetBytes)
{
    return RunUnitSource<unsigned, char>(GuConvertUTF32ToAnsi, MeasureUTF32, source, sourceLen, target, targetBytes);
}

int GuUTF32ToUTF16(const unsigned* source, size_t sourceLen, GWCHAR* target, size_t targetUnits)
{
    return RunUnitSource<unsigned, GWCHAR>(GuConvertUTF32ToUTF16, MeasureUTF32, source, sourceLen, target, targetUnits);
}

int GuUTF32ToUTF8(const unsigned* source, size_t sourceLen, char* target, size_t targetBytes)
{
    return RunUnitSource<unsigned, char>(GuConvertUTF32ToUTF8, MeasureUTF32, source, sourceLen, target, targetBytes);
}

// ---- cached switches and the ANSI entry points ---------------------------------------------

namespace {

// -1 until first read, then 0 or 1 for the rest of the run. Every thread
// computes the same value, so a race only repeats the read.
std::atomic<int> g_utf8CodePage{-1};
// Holds the negated variable: 1 means the system converts, 0 means the internal conversion was
// enabled.
std::atomic<int> g_systemConversion{-1};
std::atomic<int> g_conversionAllocator{-1};

const GWCHAR kUtf8CodePageName[] = u"GU_UTF8CODEPAGE_ENABLE";

// With negate the stored value is the opposite of the variable's: false read with negate true
// gives 1. Later changes of the variable are not noticed once the slot is filled.
bool ReadSwitch(std::atomic<int>& slot, const GWCHAR* name, bool negate)
{
    int v = slot.load(std::memory_order_relaxed);
    if (v < 0) {
        v = (GuVariableGetBoolean(name, false) != negate) ? 1 : 0;
        slot.store(v, std::memory_order_relaxed);
    }
    return v != 0;
}

bool UseUtf8CodePage() { return ReadSwitch(g_utf8CodePage, kUtf8CodePageName, false); }

bool UseConversionRing() { return ReadSwitch(g_conversionAllocator, u"GU_STRCONVALLOCATOR_ENABLE", false); }

// The system calls take an int size; a larger room is cut to INT_MAX instead of turning negative.
int ClampToInt(size_t n) { return n > size_t(INT_MAX) ? INT_MAX : int(n); }

// The system conversions of an ASCII text, done here: ASCII is the same
// bytes in UTF-8 and in every ANSI code page, and most texts are ASCII.
// The count with the terminator, as the system answers it (the units
// needed without a target, room 0); 0 when the text is not all ASCII or
// does not fit, for the system to convert (what was written here is what
// it writes there).
int AsciiToUnits(const char* text, GWCHAR* out, size_t room)
{
    size_t n = 0;
    if (!room) {
        // Subtracting 1 as unsigned makes one test out of two: 1 to 0x7F pass, 0 wraps to a huge
        // value and 0x80 becomes 0x7F, so both stop the loop.
        while (n < size_t(INT_MAX) && static_cast<unsigned char>(text[n]) - 1u < 0x7Fu)
            ++n;
        return text[n] == 0 && n < size_t(INT_MAX) ? int(n + 1) : 0;
    }
    while (n < room && static_cast<unsigned char>(text[n]) - 1u < 0x7Fu) {
        out[n] = GWCHAR(text[n]);
        ++n;
    }
    // The room test comes first, so that text[n] is read only inside the range examined. "abc"
    // needs room 4; with room 3 the answer is 0.
    if (n >= room || text[n] != 0 || n >= size_t(INT_MAX))
        return 0;
    out[n] = 0;
    return int(n + 1);
}

int UnitsToAscii(const GWCHAR* text, char* out, size_t room)
{
    const size_t n = duvuro::detail::MeasureUnits(text);
    // A room equal to n has no place for the terminator, so n must be strictly smaller.
    if (n >= size_t(INT_MAX) || (room && n >= room))
        return 0;
    if (!room) {
        // NarrowAsciiUnits writes to a target, so the counting call checks the units itself.
        for (size_t i = 0; i < n; ++i)
            if (text[i] >= 0x80)
                return 0;
        return int(n + 1);
    }
    if (!duvuro::detail::NarrowAsciiUnits(text, n, out))
        return 0;
    out[n] = 0;
    return int(n + 1);
}

} // namespace

bool GuUseSystemConversion()
{
    // The result is dropped on purpose: the call fills the UTF-8 switch together with this one.
    UseUtf8CodePage();
    return ReadSwitch(g_systemConversion, u"GU_STRCONVINTERNAL_ENABLE", true);
}

// The system branch reads to the terminator and ignores len; the internal branch honours it.
int GuAnsiToUnicodeConv(const char* text, size_t len, GWCHAR* out, size_t outUnits)
{
    if (GuUseSystemConversion()) {
        int ascii;
        // A 0 from AsciiToUnits is no error but hands the whole text to the system call below.
        if (text && (ascii = AsciiToUnits(text, out, out ? outUnits : 0)) > 0)
            return ascii;
        const unsigned page = UseUtf8CodePage() ? duvuro::os::CodePageUtf8 : duvuro::os::CodePageAnsi;
        return duvuro::os::MultiToWide(page, text, -1, out, out ? ClampToInt(outUnits) : 0);
    }
    // RunByteSource refuses a null target with a size, so the size is cleared to make the call
    // count.
    if (!out)
        outUnits = 0;
    return UseUtf8CodePage() ? GuUTF8ToUTF16(text, len, out, outUnits) : GuAnsiToUTF16(text, len, out, outUnits);
}

int GuUnicodeToAnsiConv(const GWCHAR* text, size_t len, char* out, size_t outBytes)
{
    if (GuUseSystemConversion()) {
        int ascii;
        if (text && (ascii = UnitsToAscii(text, out, out ? outBytes : 0)) > 0)
            return ascii;
        const unsigned page = UseUtf8CodePage() ? duvuro::os::CodePageUtf8 : duvuro::os::CodePageAnsi;
        return duvuro::os::WideToMulti(page, text, -1, out, out ? ClampToInt(outBytes) : 0);
    }
    if (!out)
        outBytes = 0;
    return UseUtf8CodePage() ? GuUTF16ToUTF8(text, len, out, outBytes) : GuUTF16ToAnsi(text, len, out, outBytes);
}

bool GuInitUtf8CodePage()
{
    // Settled to 0 first, so that a conversion made while the variables are being read and set
    // finds a filled switch and does not read the variable in turn.
    g_utf8CodePage.store(0, std::memory_order_relaxed);
    // An alias carrying the built-in variables' mark.
    GuVariableSetValue(u"QUELT_MB_UTF8_ENABLE", kUtf8CodePageName, GU_VARSTATUS_ALIAS | GU_VARSTATUS_USER2);
    // A value already present wins; the system's code page is consulted only when there is none or
    // it is empty.
    const GWCHAR* value = GuVariableGetValueExpanded(kUtf8CodePageName);
    if (!value || !*value) {
        int maxCharSize = 0;
        const bool multiByte =
            duvuro::os::CodePageMaxCharSize(duvuro::os::AnsiCodePage(), &maxCharSize) && maxCharSize > 1;
        // A code page with characters of up to 2 bytes gives "1", a single-byte one or a failed
        // query "0".
        GuVariableSetValue(kUtf8CodePageName, multiByte ? u"1" : u"0", GU_VARSTATUS_USER2);
    }
    g_utf8CodePage.store(GuVariableGetBoolean(kUtf8CodePageName, false) ? 1 : 0, std::memory_order_relaxed);
    return true;
}

// ---- GuConversionAllocator ---------------------------------------------------------------------

namespace {

// The caller's bytes start after the link, 8-byte aligned.
constexpr size_t kLinkBytes = 8;
static_assert(sizeof(void*) <= kLinkBytes, "the link fits the block's first 8 bytes");

void ReportMisuse(const char* file, int line, const GWCHAR* text)
{
    GuOutputMessage(4, u"%hs:%d %s\n", file ? file : "", line, text);
}

} // namespace

// Texts handed out from this list end here. Blocks taken from the shared string allocator are not
// on it.
GuConversionAllocator::~GuConversionAllocator()
{
    while (m_pHead) {
        // The link lies inside the block, so it is read before the block is freed.
        Block* next = m_pHead->next;
        GuMemFree(m_pHead);
        m_pHead = next;
    }
}

void* GuConversionAllocator::Allocate(size_t n)
{
    if (UseConversionRing())
        return GuGetStringConvAllocator()->Allocate(n);
    // Without this test the sum would wrap to a small size and the block would be shorter than
    // asked for.
    if (n > SIZE_MAX - kLinkBytes)
        return nullptr;
    Block* block = static_cast<Block*>(GuMemAlloc(n + kLinkBytes));
    if (!block)
        return nullptr;
    block->next = m_pHead;
    m_pHead = block;
    return reinterpret_cast<unsigned char*>(block) + kLinkBytes;
}

GWCHAR* GuConversionAllocator::AnsiToUnicode(const char* text)
{
    if (!text)
        return nullptr;
    const int n = GuAnsiToUnicodeConv(text, 0, nullptr, 0);
    // The extra unit covers both ways of counting: a count of 4 for "abc" already has the
    // terminator, a count of 3 from the internal UTF-8 path does not. A failed count still leaves
    // one unit for an empty text.
    const size_t units = size_t(n > 0 ? n : 0) + 1;
    GWCHAR* out = static_cast<GWCHAR*>(Allocate(units * sizeof(GWCHAR)));
    if (!out)
        return nullptr;
    // A conversion that fails writes nothing; the block then reads as an
    // empty text instead of uninitialised memory.
    out[0] = 0;
    GuAnsiToUnicodeConv(text, 0, out, units);
    return out;
}

char* GuConversionAllocator::UnicodeToAnsi(const GWCHAR* text)
{
    if (!text)
        return nullptr;
    const int n = GuUnicodeToAnsiConv(text, 0, nullptr, 0);
    const size_t bytes = size_t(n > 0 ? n : 0) + 1;
    char* out = static_cast<char*>(Allocate(bytes));
    if (!out)
        return nullptr;
    out[0] = 0;
    GuUnicodeToAnsiConv(text, 0, out, bytes);
    return out;
}

char* GuConversionAllocator::AnsiToUtf8(const char* text, int len)
{
    if (!text)
        return nullptr;
    if (len == -1)
        len = ClampToInt(std::strlen(text) + 1);
    // Length 0 means up to and including the terminator; a negative one other than -1 becomes an
    // empty span.
    const size_t span = len == 0 ? std::strlen(text) + 1 : size_t(len < 0 ? 0 : len);
    const char* s = text;
    const int count = GuConvertAnsiToUTF8(&s, text + span, nullptr, nullptr, GuLenientConversion);
    // A source not consumed to its end counts as failure, so no shortened text is returned.
    if (count <= 0 || s != text + span)
        return nullptr;
    char* out = static_cast<char*>(Allocate(size_t(count) + 4));
    if (!out)
        return nullptr;
    // Clears the last counted byte and the 4 spare ones: with count 4, bytes 3 to 7 of 8. A source
    // passed without its terminator still ends in zeros.
    std::memset(out + count - 1, 0, 5);
    GuAnsiToUTF8(text, size_t(len), out, size_t(count) + 4);
    return out;
}

char* GuConversionAllocator::UnicodeToUtf8(const GWCHAR* text, int len)
{
    if (!text)
        return nullptr;
    if (len == -1)
        len = ClampToInt(GuWcsLen(text) + 1);
    if (len < 0)
        return nullptr;
    // With len 0 the wrapper measures the text, so an unpaired surrogate gives count 0 and a null
    // result.
    const int count = GuUTF16ToUTF8(text, size_t(len), nullptr, 0);
    if (count <= 0)
        return nullptr;
    char* out = static_cast<char*>(Allocate(size_t(count) + 4));
    if (!out)
        return nullptr;
    std::memset(out + count - 1, 0, 5);
    GuUTF16ToUTF8(text, size_t(len), out, size_t(count) + 4);
    return out;
}

char* GuConversionAllocator::GCHARToAnsi(const char* text, const char* file, int line)
{
    // Reported before the null test, so that a null text is logged too.
    ReportMisuse(file, line, u"call to GU_T2A(char *) while typeof(GCHAR) -> wchar_t");
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* out = static_cast<char*>(Allocate(n));
    if (out)
        std::memcpy(out, text, n);
    return out;
}

char* GuConversionAllocator::GCHARToAnsi(const GWCHAR* text, const char* file, int line) { return UnicodeToAnsi(text); }

GWCHAR* GuConversionAllocator::GCHARToUnicode(const char* text, const char* file, int line)
{
    ReportMisuse(file, line, u"erroneous call to GU_T2W(char *) while typeof(GCHAR) -> wchar_t");
    return AnsiToUnicode(text);
}

// No conversion is needed, but the caller still gets a copy, which does not depend on the source
// text's lifetime.
GWCHAR* GuConversionAllocator::GCHARToUnicode(const GWCHAR* text, const char* file, int line)
{
    if (!text)
        return nullptr;
    const size_t n = GuWcsLen(text) + 1;
    GWCHAR* out = static_cast<GWCHAR*>(Allocate(n * sizeof(GWCHAR)));
    if (out)
        std::memcpy(out, text, n * sizeof(GWCHAR));
    return out;
}
