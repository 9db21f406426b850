// The keyed byte scrambler and its printable form.
#include "duvuro/guscrambler.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The constants of the state update and of the printable offset. Files
// scrambled with them are exchanged between systems and kept on disk:
// they never change.
constexpr uint32_t kMultiplier = 0x6C8E9CF5u;
constexpr uint32_t kAddend = 0x3D2A5F17u;
// At most 63, so that an offset never exceeds the 94 printable characters.
constexpr uint32_t kPrintableMask = 0x3Fu;

constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kSpace = 0x20;
constexpr unsigned char kCaret = 0x5E;
constexpr int kFirstPrintable = 33;
constexpr int kPastPrintable = 127;
constexpr int kPrintableCount = 94;

// Unsigned 32-bit arithmetic throughout: the state wraps, whatever the key
// (-1 and INT_MAX included), without a signed overflow.
inline uint32_t Advance(uint32_t state, unsigned scrambled)
{
    const uint32_t low = uint16_t(state + scrambled);
    return low * kMultiplier + kAddend;
}

inline unsigned char OutputMask(uint32_t state) { return static_cast<unsigned char>(state >> 8); }

inline int PrintableOffset(uint32_t state) { return int((state >> 8) & kPrintableMask); }

inline uint32_t Load(const int* state) { return static_cast<uint32_t>(*state); }

inline void Store(int* state, uint32_t value) { *state = static_cast<int>(value); }

inline int ShiftedKey(int key) { return static_cast<int>(static_cast<uint32_t>(key) << 8); }

// The field's cut: its first space, its terminator, or length characters.
void CutField(char* field, int length)
{
    int i = 0;
    while (i < length && field[i] != 0 && static_cast<unsigned char>(field[i]) != kSpace)
        ++i;
    field[i] = 0;
}

// What "%d" formatted input gives: 1 with the number stored, 0 when the
// text holds something else first, -1 (EOF) when it holds only white
// space. A number beyond the 32-bit range is clamped to it, where the
// runtime's own reading would be undefined.
int ReadDecimal(const char* text, int* value)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (!*p)
        return -1;
    char* end = nullptr;
    const long long n = std::strtoll(p, &end, 10);
    if (end == p)
        return 0;
    *value = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : int(n);
    return 1;
}

} // namespace

void GuEncryptBytes(unsigned char* buffer, int length, int* state)
{
    if (!buffer || !state || length <= 0)
        return;
    uint32_t s = Load(state);
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(buffer[i] ^ OutputMask(s));
        s = Advance(s, c);
        buffer[i] = c;
    }
    Store(state, s);
}

void GuDecryptBytes(char* buffer, int length, int* state)
{
    if (!buffer || !state || length <= 0)
        return;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer);
    uint32_t s = Load(state);
    for (int i = 0; i < length; ++i) {
        const unsigned char b = bytes[i];
        const unsigned char m = OutputMask(s);
        s = Advance(s, b);
        bytes[i] = static_cast<unsigned char>(b ^ m);
    }
    Store(state, s);
}

int GuEncryptString(char* text, int* state)
{
    if (!text || !state)
        return 0;
    uint32_t s = Load(state);
    int last = 0;
    int i = 0;
    for (; text[i]; ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == kLineFeed) {
            last = ch;
            continue;
        }
        if (ch == kSpace)
            ch = kCaret;
        int c = (ch & 0x7F) + PrintableOffset(s);
        if (c >= kPastPrintable)
            c -= kPrintableCount;
        s = Advance(s, unsigned(c));
        text[i] = static_cast<char>(c);
        last = c;
    }
    Store(state, s);
    return i == 0 ? 0 : last;
}

int GuDecryptString(char* text, int* state)
{
    if (!text || !state)
        return 0;
    uint32_t s = Load(state);
    int last = 0;
    int i = 0;
    for (; text[i]; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == kLineFeed) {
            last = ch;
            continue;
        }
        int b = ch & 0x7F;
        const int offset = PrintableOffset(s);
        s = Advance(s, unsigned(b));
        b -= offset;
        if (b < kFirstPrintable)
            b += kPrintableCount;
        last = b;
        text[i] = static_cast<char>(b == kCaret ? kSpace : b);
    }
    Store(state, s);
    return i == 0 ? 0 : last;
}

int GuEncryptIntegerToString(unsigned int value, int key, char* out)
{
    if (!out)
        return 0;
    int state = ShiftedKey(key);
    // Read as a signed 32-bit number: 4294967295 is written "-1".
    std::snprintf(out, 12, "%d", static_cast<int>(value));
    return GuEncryptString(out, &state);
}

int GuDecryptStringToInteger(char* text, int key, int* value)
{
    if (!text || !value)
        return 0;
    int state = ShiftedKey(key);
    GuDecryptString(text, &state);
    return ReadDecimal(text, value);
}

void GuDecryptStringF(char* field, int* length, int* state)
{
    if (!field || !length || !state)
        return;
    CutField(field, *length);
    if (field[0])
        GuDecryptString(field, state);
}

int GuDecryptStringToIntegerF(char* field, int* length, int* key, int* value)
{
    if (!field || !length || !key || !value)
        return 0;
    int state = ShiftedKey(*key);
    GuDecryptStringF(field, length, &state);
    return ReadDecimal(field, value);
}
