// UTF-8 coding for the POSIX side of the operating-system layer.
#include "duvuro/os/posix/posix_utf8.h"

#include <cerrno>

namespace duvuro {
namespace os {
namespace detail {

namespace {

bool IsTrail(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

} // namespace

// The caller must ensure *i < n, since the lead byte is read without a test. Each call advances *i
// by at least one, so loops over a text end even on malformed bytes.
char32_t DecodeUtf8(const unsigned char* s, size_t n, size_t* i, BadByte bad)
{
    size_t at = *i;
    unsigned char b0 = s[at];
    if (b0 < 0x80) {
        *i = at + 1;
        return b0;
    }
    int need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
    // C0 and C1 could only start overlong forms and F5 to FF would pass U+10FFFF, so these, like a
    // stray trail byte, fall to the last branch, where need = 0 marks them as bad.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        // The second byte's range is narrowed for four leads: E0 and F0 would otherwise admit
        // overlong forms, ED the surrogates U+D800 to U+DFFF, and F4 values above U+10FFFF.
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        need = 0;
        cp = 0;
    }
    size_t used = 1;
    bool ok = need > 0;
    for (int k = 0; ok && k < need; ++k) {
        if (at + used >= n) {
            ok = false;
            break;
        }
        unsigned char b = s[at + used];
        bool inRange = k == 0 ? (b >= lo && b <= hi) : IsTrail(b);
        if (!inRange) {
            // A continuation byte outside the lead's range (E0 80, ED A0,
            // F0 80, F4 90) is taken with the lead, as code page 65001 does.
            if (k == 0 && IsTrail(b))
                ++used;
            ok = false;
            break;
        }
        // Each trail byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
        ++used;
    }
    if (ok) {
        *i = at + used;
        return cp;
    }
    // Only the lead is consumed, whatever the loop looked at, so the next call starts at the
    // following byte. A text ending in E2 82 gives U+DCE2, then U+DC82. ASCII returned earlier, so
    // b0 is at least 0x80 here.
    if (bad == BadByte::Escape) {
        *i = at + 1;
        return 0xDC00 + b0;
    }
    *i = at + used; // the longest ill-formed start counts as one character
    return 0xFFFD;
}

void AppendUtf16(std::u16string* out, char32_t c)
{
    if (c >= 0x10000) {
        // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and lower ten bits 0x200 give
        // DE00. An escaped byte such as U+DCE9 takes the other branch and is stored as it is.
        c -= 0x10000;
        out->push_back(GWCHAR(0xD800 + (c >> 10)));
        out->push_back(GWCHAR(0xDC00 + (c & 0x3FF)));
    } else {
        out->push_back(GWCHAR(c));
    }
}

// The result is the full length even when it exceeds cap; the bytes past cap are counted but not
// written, which may cut a character. A caller with a fixed buffer has to compare the result with
// cap.
size_t EncodeUtf8(const GWCHAR* s, size_t n, char* dst, size_t cap)
{
    // One pass that counts and, while the bytes fit, writes: no scratch
    // text per call, since every logged line and file line comes this way.
    size_t at = 0;
    unsigned char* out = reinterpret_cast<unsigned char*>(dst);
    auto put = [&](unsigned v) {
        if (out && at < cap)
            out[at] = (unsigned char)v;
        ++at;
    };
    for (size_t i = 0; i < n; ++i) {
        // Runs of ASCII, the common case, are copied without the per-byte test.
        if (out) {
            while (i < n && s[i] < 0x80 && at < cap)
                out[at++] = (unsigned char)s[i++];
        } else {
            while (i < n && s[i] < 0x80) {
                ++at;
                ++i;
            }
        }
        if (i == n)
            break;
        char32_t c = s[i];
        // Reached with ASCII only when the run above stopped because dst is full; put then just
        // counts it.
        if (c < 0x80) {
            put(unsigned(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of i skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    return at;
}

std::string ToUtf8(const GWCHAR* s, size_t n)
{
    // The first pass counts with a null dst and the second fills a string of exactly that size.
    std::string out(EncodeUtf8(s, n, nullptr, 0), '\0');
    if (!out.empty())
        EncodeUtf8(s, n, &out[0], out.size());
    return out;
}

std::string ToUtf8(const std::u16string& s) { return ToUtf8(s.data(), s.size()); }

std::u16string FromSystemText(const char* s, size_t n)
{
    std::u16string out;
    // Enough for any input: a byte yields at most one unit, and the four-byte sequences that yield
    // two units use up four.
    out.reserve(n);
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    size_t i = 0;
    while (i < n)
        AppendUtf16(&out, DecodeUtf8(u, n, &i, BadByte::Escape));
    return out;
}

std::u16string FromSystemText(const std::string& s) { return FromSystemText(s.data(), s.size()); }

namespace {

// Starts at DC80, not DC00, because bytes below 0x80 always decode as ASCII and are never escaped.
bool IsEscapedByte(GWCHAR c) { return c >= 0xDC80 && c <= 0xDCFF; }
bool IsHigh(GWCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsSurrogate(GWCHAR c) { return c >= 0xD800 && c <= 0xDFFF; }

const char kReplacement[] = "\xEF\xBF\xBD";

} // namespace

std::string ToSystemText(const GWCHAR* s, size_t n, bool* exact)
{
    std::string out;
    out.reserve(n);
    bool all = true;
    size_t i = 0;
    while (i < n) {
        // Ordinary units and proper pairs are encoded as usual. What remains is a lone surrogate,
        // either an escaped byte or one that has no byte to return to.
        if (!IsSurrogate(s[i]) || (IsHigh(s[i]) && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)) {
            const size_t units = IsSurrogate(s[i]) ? 2 : 1;
            // Four bytes hold the longest result, that of a surrogate pair; a single unit takes at
            // most three.
            char bytes[4];
            out.append(bytes, EncodeUtf8(s + i, units, bytes, sizeof bytes));
            i += units;
            continue;
        }
        if (!IsEscapedByte(s[i])) {
            out += kReplacement; // a lone surrogate no system text gives
            all = false;
            ++i;
            continue;
        }
        // A run of escaped bytes (none of them can pair: a pair starts with
        // a high surrogate). Bytes that FromSystemText would read back as a
        // character did not come from it: each of them is replaced.
        std::string run;
        // The whole run is gathered first, because whether a byte is legal depends on its
        // neighbours.
        for (; i < n && IsEscapedByte(s[i]); ++i)
            run.push_back(char(s[i] - 0xDC00));
        const unsigned char* b = reinterpret_cast<const unsigned char*>(run.data());
        for (size_t k = 0; k < run.size();) {
            size_t next = k;
            DecodeUtf8(b, run.size(), &next, BadByte::Escape);
            // All bytes of the run are 0x80 or above, so an advance of one means the decoder
            // escaped that byte and it may go back as it was. DCE9 alone gives E9, while DCC3 DCA9
            // decodes as one two-byte character and becomes two replacements.
            if (next - k == 1) {
                out.push_back(run[k]);
            } else {
                for (size_t r = k; r < next; ++r)
                    out += kReplacement;
                all = false;
            }
            k = next;
        }
    }
    if (exact)
        *exact = all;
    return out;
}

std::string ToSystemText(const std::u16string& s, bool* exact) { return ToSystemText(s.data(), s.size(), exact); }

std::string ToSystemPath(const GWCHAR* path, bool* exact)
{
    // Set before the null test, so that *exact has a value on that early return too.
    if (exact)
        *exact = true;
    if (!path)
        return std::string();
    size_t n = 0;
    while (path[n])
        ++n;
    std::string out = ToSystemText(path, n, exact);
    // Replacing byte by byte is sound in UTF-8, where the bytes of a longer sequence are all 0x80
    // or above and cannot equal '\\'.
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

std::string ToSystemPath(const std::u16string& path, bool* exact) { return ToSystemPath(path.c_str(), exact); }

bool SystemPath(const GWCHAR* path, std::string* out)
{
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    bool exact = true;
    *out = ToSystemPath(path, &exact);
    // *out already holds the text with its replacements at this point, so it may be used only
    // after a true result.
    if (!exact) {
        errno = EILSEQ;
        return false;
    }
    return true;
}

std::u16string FromSystemPath(const char* path, size_t n)
{
    // Decoding comes first, so the separators are exchanged in UTF-16 and escaped bytes pass
    // through untouched.
    std::u16string out = FromSystemText(path, n);
    for (GWCHAR& c : out)
        if (c == u'/')
            c = u'\\';
    return out;
}

std::u16string FromSystemPath(const std::string& path) { return FromSystemPath(path.data(), path.size()); }

} // namespace detail
} // namespace os
} // namespace duvuro
