// The converter engine's paths: its portable loops and its SIMD blocks give
// the same result, the same cursors and the same target bytes (also past
// the output) on the same input, whatever the text and the room.
#include "duvuro/detail/guconvpath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "duvuro/guconv.h"

namespace {

using duvuro::detail::ConversionPath;

// DUVURO_TEST_CONVERSION_PATH=portable (or sse2, avx2) runs the whole
// program on that path: the CTest entries "portable.*" run the conversion
// and string tables so, where the other entries run them on the best path.
class PathFromEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* name = std::getenv("DUVURO_TEST_CONVERSION_PATH");
        if (!name)
            return;
        const std::string path(name);
        if (path == "portable")
            duvuro::detail::SelectConversionPath(ConversionPath::Portable);
        else if (path == "sse2")
            duvuro::detail::SelectConversionPath(ConversionPath::Sse2);
        else if (path == "avx2")
            duvuro::detail::SelectConversionPath(ConversionPath::Avx2);
    }
};
::testing::Environment* const kPathFromEnvironment = ::testing::AddGlobalTestEnvironment(new PathFromEnvironment);

// The engine on one path while the object lives.
class OnPath {
public:
    explicit OnPath(ConversionPath path) : m_previous(duvuro::detail::SelectConversionPath(path)) {}
    ~OnPath() { duvuro::detail::SelectConversionPath(m_previous); }
    OnPath(const OnPath&) = delete;
    OnPath& operator=(const OnPath&) = delete;

private:
    ConversionPath m_previous;
};

// The paths compared with the portable one on this build and processor.
std::vector<ConversionPath> FastPaths()
{
    std::vector<ConversionPath> paths;
    for (ConversionPath p : {ConversionPath::Sse2, ConversionPath::Avx2})
        if (duvuro::detail::ConversionPathAvailable(p))
            paths.push_back(p);
    return paths;
}

const char* Name(ConversionPath p)
{
    return p == ConversionPath::Portable ? "portable" : p == ConversionPath::Sse2 ? "sse2" : "avx2";
}

template <class Src, class Dst>
using Member = int (*)(const Src**, const Src*, Dst**, Dst*, int);

// What one member did with one input: its results with a target and in
// counting mode, the cursors, and every unit of a target buffer that was
// filled with a pattern first and is longer than the room given.
template <class Dst>
struct Outcome {
    int result = 0;
    ptrdiff_t consumed = 0;
    ptrdiff_t written = 0;
    std::vector<Dst> buffer;
    int counted = 0;
    ptrdiff_t countConsumed = 0;
    bool operator==(const Outcome& o) const
    {
        return result == o.result && consumed == o.consumed && written == o.written && buffer == o.buffer &&
               counted == o.counted && countConsumed == o.countConsumed;
    }
};

template <class Src, class Dst>
Outcome<Dst> Run(Member<Src, Dst> member, const std::vector<Src>& source, size_t room, int mode)
{
    Outcome<Dst> o;
    o.buffer.resize(room + 40);
    for (size_t i = 0; i < o.buffer.size(); ++i)
        o.buffer[i] = Dst(0x5A + 3 * i);
    const Src* s = source.data();
    Dst* t = o.buffer.data();
    o.result = member(&s, source.data() + source.size(), &t, o.buffer.data() + room, mode);
    o.consumed = s - source.data();
    o.written = t - o.buffer.data();
    s = source.data();
    o.counted = member(&s, source.data() + source.size(), nullptr, nullptr, mode);
    o.countConsumed = s - source.data();
    return o;
}

template <class Src>
std::string Hex(const std::vector<Src>& v)
{
    std::ostringstream out;
    out << std::hex;
    for (Src u : v)
        out << unsigned(u) << ' ';
    return out.str();
}

// Runs member on source on every path, with the room a whole conversion
// needs, a little more and a little less, and half of it, in both modes;
// every fast path must do what the portable one does. Returns the number
// of disagreements (each reported).
template <class Src, class Dst>
int Compare(const char* what, Member<Src, Dst> member, const std::vector<Src>& source)
{
    size_t needed;
    {
        OnPath portable(ConversionPath::Portable);
        const Src* s = source.data();
        const int bytes = member(&s, source.data() + source.size(), nullptr, nullptr, GuLenientConversion);
        needed = size_t(bytes > 0 ? bytes : 0) / sizeof(Dst);
    }
    int failures = 0;
    for (size_t room : {needed + 64, needed + 1, needed, needed ? needed - 1 : 0, needed / 2 + 1}) {
        for (int mode : {GuStrictConversion, GuLenientConversion}) {
            Outcome<Dst> reference;
            {
                OnPath portable(ConversionPath::Portable);
                reference = Run(member, source, room, mode);
            }
            for (ConversionPath p : FastPaths()) {
                OnPath fast(p);
                if (!(Run(member, source, room, mode) == reference)) {
                    ++failures;
                    ADD_FAILURE() << what << " on " << Name(p) << ", room " << room << ", mode " << mode << ", source "
                                  << Hex(source);
                }
            }
        }
    }
    return failures;
}

std::vector<char> Bytes(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

// Texts of every script the blocks treat alike or apart.
const char* const kFillers[] = {
    "plain ASCII text, 0123456789 ",
    "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
    "e ",
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE",
    "\xF0\x9F\x98\x80 ok \xF0\x9F\x91\x8D",
};

std::string Filler(size_t bytes, size_t kind)
{
    std::string s;
    while (s.size() < bytes)
        s += kFillers[kind % 5];
    return s.substr(0, bytes);
}

// Sequences at the edges of each rule: legal ones of every length and at
// every bound, and every way a sequence is ill-formed or cut.
const std::string kSpecialBytes[] = {
    "A",
    "\x7F",
    "\xC2\x80",
    "\xDF\xBF",
    "\xE0\xA0\x80",
    "\xED\x9F\xBF",
    "\xEE\x80\x80",
    "\xEF\xBF\xBF",
    "\xF0\x90\x80\x80",
    "\xF0\x9F\x98\x80",
    "\xF4\x8F\xBF\xBF",
    "\x80",
    "\xBF",
    "\xC0\x80",
    "\xC1\xBF",
    "\xC2",
    "\xC3\x41",
    "\xE0\x9F\xBF",
    "\xE0\x80\x80",
    "\xED\xA0\x80",
    "\xED\xBF\xBF",
    "\xE2\x82",
    "\xE2\x41\x82",
    "\xE2\x82\x41",
    "\xF0\x8F\xBF\xBF",
    "\xF4\x90\x80\x80",
    "\xF5\x80\x80\x80",
    "\xF0\x9F\x98",
    "\xF0\x9F\x41\x80",
    "\xF8\x88\x80\x80\x80",
    "\xFF",
    "\xC3\xA9\x80",
    "\xE2\x82\xAC\x80\x80",
    std::string(1, '\0'),
};

// The byte members, on one input.
int CompareBytes(const std::vector<char>& text)
{
    return Compare<char, GWCHAR>("GuConvertUTF8ToUTF16", GuConvertUTF8ToUTF16, text) +
           Compare<char, GWCHAR>("GuConvertAnsiToUTF16", GuConvertAnsiToUTF16, text) +
           Compare<char, unsigned>("GuConvertUTF8ToUTF32", GuConvertUTF8ToUTF32, text) +
           Compare<char, unsigned>("GuConvertAnsiToUTF32", GuConvertAnsiToUTF32, text);
}

int CompareUnits(const std::vector<GWCHAR>& text)
{
    return Compare<GWCHAR, char>("GuConvertUTF16ToUTF8", GuConvertUTF16ToUTF8, text) +
           Compare<GWCHAR, char>("GuConvertUTF16ToAnsi", GuConvertUTF16ToAnsi, text) +
           Compare<GWCHAR, unsigned>("GuConvertUTF16ToUTF32", GuConvertUTF16ToUTF32, text);
}

// A small generator of the same numbers everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    unsigned Next(unsigned bound)
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return unsigned((m_state >> 33) % bound);
    }

private:
    uint64_t m_state;
};

std::vector<GWCHAR> Units(const std::u16string& s) { return std::vector<GWCHAR>(s.begin(), s.end()); }

} // namespace

// Every edge sequence at every place of a block, behind ASCII and behind
// text of each other script, with text of each script after it.
TEST(GuConversionPaths, EdgeSequencesEverywhere)
{
    if (FastPaths().empty())
        GTEST_SKIP() << "only the portable path on this build";
    int failures = 0;
    for (const std::string& piece : kSpecialBytes) {
        for (size_t before = 0; before < 70 && failures < 20; ++before)
            for (size_t kind = 0; kind < 5; ++kind) {
                const std::string text = Filler(before, kind) + piece + Filler(90, kind + 1);
                failures += CompareBytes(Bytes(text));
            }
    }
    EXPECT_EQ(failures, 0);
}

TEST(GuConversionPaths, EdgeUnitsEverywhere)
{
    if (FastPaths().empty())
        GTEST_SKIP() << "only the portable path on this build";
    const std::u16string specials[] = {
        u"A",
        u"\u007F",
        u"\u0080",
        u"\u00FF",
        u"\u0100",
        u"\u07FF",
        u"\u0800",
        u"\uD7FF",
        u"\uE000",
        u"\uFFFF",
        u"\U0001F600",
        u"\U0010FFFF",
        std::u16string(1, char16_t(0xD800)),
        std::u16string(1, char16_t(0xDBFF)),
        std::u16string(1, char16_t(0xDC00)),
        std::u16string(1, char16_t(0xDFFF)),
        std::u16string{char16_t(0xDC00), char16_t(0xD800)},
        std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},
        std::u16string(1, char16_t(0)),
    };
    const std::u16string fillers[] = {u"plain ASCII text ", u"Cr\u00E8me br\u00FBl\u00E9e ", u"\u041F\u0440\u0438 ",
                                      u"\u65E5\u672C\u8A9E", u"\U0001F600 ok \U0001F44D"};
    int failures = 0;
    for (const std::u16string& special : specials)
        for (size_t before = 0; before < 40 && failures < 20; ++before)
            for (size_t kind = 0; kind < 5; ++kind) {
                std::u16string text;
                while (text.size() < before)
                    text += fillers[kind];
                text.resize(before);
                text += special;
                while (text.size() < before + special.size() + 50)
                    text += fillers[(kind + 1) % 5];
                failures += CompareUnits(Units(text));
            }
    EXPECT_EQ(failures, 0);
}

// Random texts: mostly legal characters of every length with now and then
// a byte or a unit that breaks a rule.
TEST(GuConversionPaths, RandomTexts)
{
    if (FastPaths().empty())
        GTEST_SKIP() << "only the portable path on this build";
    Random random(20240611);
    const char* const pieces[] = {"a",
                                  " ",
                                  "\xC3\xA9",
                                  "\xD0\x96",
                                  "\xE2\x82\xAC",
                                  "\xE6\x97\xA5",
                                  "\xF0\x9F\x98\x80",
                                  "\xEF\xBF\xBF",
                                  "\xF4\x8F\xBF\xBF"};
    int failures = 0;
    for (int round = 0; round < 1500 && failures < 20; ++round) {
        std::string text;
        const unsigned length = random.Next(260);
        while (text.size() < length) {
            if (random.Next(40) == 0)
                text += char(random.Next(256));
            else
                text += pieces[random.Next(9)];
        }
        failures += CompareBytes(Bytes(text));

        std::vector<GWCHAR> units;
        const unsigned count = random.Next(200);
        while (units.size() < count) {
            const unsigned kind = random.Next(60);
            if (kind == 0)
                units.push_back(GWCHAR(0xD800 + random.Next(0x800)));
            else if (kind < 6)
                for (GWCHAR u : {GWCHAR(0xD800 + random.Next(0x400)), GWCHAR(0xDC00 + random.Next(0x400))})
                    units.push_back(u);
            else if (kind < 30)
                units.push_back(GWCHAR(random.Next(0x80)));
            else if (kind < 45)
                units.push_back(GWCHAR(0x80 + random.Next(0x780)));
            else
                units.push_back(GWCHAR(0x800 + random.Next(0xD000)));
        }
        failures += CompareUnits(units);
    }
    EXPECT_EQ(failures, 0);
}

// The wrappers on the same texts, terminated: the same counts and targets.
TEST(GuConversionPaths, Wrappers)
{
    if (FastPaths().empty())
        GTEST_SKIP() << "only the portable path on this build";
    std::string text;
    for (size_t kind = 0; kind < 5; ++kind)
        text += Filler(77, kind);
    text += "\xE9 tail";
    const std::u16string wide = u"wide text \u00E9\u20AC\U0001F600 and more wide text to fill a block or two";
    for (size_t room : {size_t(0), size_t(20), size_t(300), size_t(1000)}) {
        std::vector<GWCHAR> w16[2];
        std::vector<char> n8[2];
        int r[2][3];
        for (int which = 0; which < 2; ++which) {
            OnPath on(which == 0 ? ConversionPath::Portable : FastPaths().back());
            w16[which].assign(room + 8, 0x4242);
            n8[which].assign(room + 8, 0x42);
            r[which][0] = GuUTF8ToUTF16(text.c_str(), 0, room ? w16[which].data() : nullptr, room);
            r[which][1] = GuAnsiToUTF16(text.c_str(), 0, w16[which].data() + 4, room);
            r[which][2] = GuUTF16ToUTF8(wide.c_str(), 0, room ? n8[which].data() : nullptr, room);
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(r[0][k], r[1][k]) << "room " << room << ", wrapper " << k;
        EXPECT_EQ(w16[0], w16[1]) << "room " << room;
        EXPECT_EQ(n8[0], n8[1]) << "room " << room;
    }
}
