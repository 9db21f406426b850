// The operating-system layer: environment fallbacks and code-page rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

std::u16string Get(const char16_t* name)
{
    std::u16string v;
    return os::EnvGet(name, &v) ? v : u"<unset>";
}

} // namespace

TEST(OsEnvironment, SetGetRemove)
{
    EXPECT_TRUE(os::EnvSet(u"DUVURO_TEST_VAR", u"caf\u00e9 \u20ac"));
    EXPECT_EQ(Get(u"DUVURO_TEST_VAR"), u"caf\u00e9 \u20ac");
    EXPECT_TRUE(os::EnvSet(u"DUVURO_TEST_VAR", nullptr));
    EXPECT_EQ(Get(u"DUVURO_TEST_VAR"), u"<unset>");
    EXPECT_FALSE(os::EnvSet(u"", u"x"));
    EXPECT_FALSE(os::EnvSet(u"A=B", u"x"));
    EXPECT_FALSE(os::EnvGet(u"", nullptr));
}

TEST(OsEnvironment, ListHoldsWhatWasSet)
{
    ASSERT_TRUE(os::EnvSet(u"DUVURO_LISTED", u"1"));
    bool seen = false;
    for (const auto& e : os::EnvList())
        seen = seen || e == u"DUVURO_LISTED=1";
    EXPECT_TRUE(seen);
}

#ifndef _WIN32
// A POSIX environment lacks the Windows names; they are answered from HOME,
// TMPDIR and the processor count, and a value that is set wins.
TEST(OsEnvironment, PosixFallbacks)
{
    os::EnvSet(u"USERPROFILE", nullptr);
    os::EnvSet(u"TEMP", nullptr);
    os::EnvSet(u"TMP", nullptr);
    os::EnvSet(u"NUMBER_OF_PROCESSORS", nullptr);
    os::EnvSet(u"HOME", u"/home/someone");
    os::EnvSet(u"TMPDIR", u"/var/tmp/x");
    EXPECT_EQ(Get(u"USERPROFILE"), u"/home/someone");
    EXPECT_EQ(Get(u"TEMP"), u"/var/tmp/x");
    EXPECT_EQ(Get(u"TMP"), u"/var/tmp/x");
    std::u16string n = Get(u"NUMBER_OF_PROCESSORS");
    ASSERT_FALSE(n.empty());
    EXPECT_GE(n[0], u'1');
    EXPECT_LE(n[0], u'9');

    os::EnvSet(u"TMPDIR", nullptr);
    EXPECT_EQ(Get(u"TEMP"), u"/tmp");
    os::EnvSet(u"TEMP", u"/own");
    EXPECT_EQ(Get(u"TEMP"), u"/own");

    bool listed = false;
    for (const auto& e : os::EnvList())
        listed = listed || e == u"USERPROFILE=/home/someone";
    EXPECT_TRUE(listed);
}

// A value is bytes: one that is not UTF-8 (a Latin-1 HOME, say) comes back
// unchanged when it is set again, and the system holds the same bytes.
TEST(OsEnvironment, PosixValuesAreBytes)
{
    const std::u16string escaped = u"/home/j\xDCF8rn";
    ASSERT_TRUE(os::EnvSet(u"DUVURO_BYTES", escaped.c_str()));
    ASSERT_NE(std::getenv("DUVURO_BYTES"), nullptr);
    EXPECT_EQ(std::string(std::getenv("DUVURO_BYTES")), "/home/j\xF8rn");
    const std::u16string got = Get(u"DUVURO_BYTES");
    EXPECT_EQ(got, escaped);
    ASSERT_TRUE(os::EnvSet(u"DUVURO_BYTES_AGAIN", got.c_str()));
    EXPECT_EQ(std::string(std::getenv("DUVURO_BYTES_AGAIN")), "/home/j\xF8rn");
    bool listed = false;
    for (const auto& e : os::EnvList())
        listed = listed || e == u"DUVURO_BYTES=" + escaped;
    EXPECT_TRUE(listed);
    os::EnvSet(u"DUVURO_BYTES", nullptr);
    os::EnvSet(u"DUVURO_BYTES_AGAIN", nullptr);
}

// Names are exact on POSIX.
TEST(OsEnvironment, PosixNamesAreCaseSensitive)
{
    os::EnvSet(u"DUVURO_CASE", u"upper");
    os::EnvSet(u"duvuro_case", nullptr);
    EXPECT_EQ(Get(u"duvuro_case"), u"<unset>");
}
#endif

TEST(OsCodePage, Utf8Decoding)
{
    struct Row {
        const char* bytes;
        int len;
        std::u16string expected;
    } rows[] = {
        {"A\xC3\xA9", -1, std::u16string(u"A\u00e9") + u'\0'},
        {"A\xC3\xA9", 3, u"A\u00e9"},
        {"\xE9", 1, u"\uFFFD"},               // lone Latin-1 byte
        {"\xE2\x82", 2, u"\uFFFD"},           // truncated sequence
        {"\xED\xA0\x80", 3, u"\uFFFD\uFFFD"}, // encoded surrogate
        {"\xE0\x80\xAF", 3, u"\uFFFD\uFFFD"}, // overlong, 3 bytes
        {"\xE2\x82x", 3, u"\uFFFDx"},         // cut by an ASCII byte
        {"\xC0\xAF", 2, u"\uFFFD\uFFFD"},     // overlong
        {"\xF0\x9F\x98\x80", 4, u"\U0001F600"},
        {"\xF4\x90\x80\x80", 4, u"\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", 5, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xEF\xBF\xBE", 3, u"\uFFFE"}, // a noncharacter is legal
    };
    int i = 0;
    for (const Row& r : rows) {
        int need = os::MultiToWide(os::CodePageUtf8, r.bytes, r.len, nullptr, 0);
        ASSERT_EQ(need, int(r.expected.size())) << "row " << i;
        std::u16string out(size_t(need), u'?');
        EXPECT_EQ(os::MultiToWide(os::CodePageUtf8, r.bytes, r.len, &out[0], need), need) << "row " << i;
        EXPECT_EQ(out, r.expected) << "row " << i;
        // A target one unit short fails whole (Wine, unlike Windows, writes
        // half of a surrogate pair, so the pair row is left out).
        bool pair = r.expected.size() == 2 && r.expected[0] >= 0xD800 && r.expected[0] <= 0xDBFF;
        if (need > 1 && !pair) {
            EXPECT_EQ(os::MultiToWide(os::CodePageUtf8, r.bytes, r.len, &out[0], need - 1), 0) << "row " << i;
        }
        ++i;
    }
}

TEST(OsCodePage, Utf8Encoding)
{
    struct Row {
        std::u16string text;
        std::string expected;
    } rows[] = {
        {u"caf\u00e9", "caf\xC3\xA9"},
        {u"\u20ac", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
        {std::u16string(1, char16_t(0xDC00)) + u"x", "\xEF\xBF\xBDx"},
    };
    int i = 0;
    for (const Row& r : rows) {
        int n = int(r.text.size());
        int need = os::WideToMulti(os::CodePageUtf8, r.text.data(), n, nullptr, 0);
        ASSERT_EQ(need, int(r.expected.size())) << "row " << i;
        std::string out(size_t(need), '?');
        EXPECT_EQ(os::WideToMulti(os::CodePageUtf8, r.text.data(), n, &out[0], need), need) << "row " << i;
        EXPECT_EQ(out, r.expected) << "row " << i;
        ++i;
    }
    char small[2];
    EXPECT_EQ(os::WideToMulti(os::CodePageUtf8, u"\u20ac", 1, small, 2), 0);
    EXPECT_EQ(os::WideToMulti(12345, u"x", 1, small, 2), 0);
    int size = 0;
    EXPECT_FALSE(os::CodePageMaxCharSize(12345, &size));
}

#ifndef _WIN32
// The POSIX ANSI code page is UTF-8, answered as code page 65001.
TEST(OsCodePage, PosixAnsiIsUtf8)
{
    EXPECT_EQ(os::AnsiCodePage(), 65001u);
    int size = 0;
    EXPECT_TRUE(os::CodePageMaxCharSize(os::AnsiCodePage(), &size));
    EXPECT_EQ(size, 4);
    char out[8] = {};
    EXPECT_EQ(os::WideToMulti(os::CodePageAnsi, u"\u00e9", -1, out, 8), 3);
    EXPECT_STREQ(out, "\xC3\xA9");
}
#endif
