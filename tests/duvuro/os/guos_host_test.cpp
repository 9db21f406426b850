// The operating-system layer: time, the memory probe, the Desktop folder and
// the program's arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/os/guentry.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"

#ifndef _WIN32
#include "duvuro/os/posix/posix_utf8.h"
#endif

namespace os = duvuro::os;
using ostest::ScopedEnv;
using ostest::TempFolder;
using ostest::WriteFile;

// Checks the clocks and the local-time conversion, the probe that tells whether memory can be
// read, the search for the Desktop folder, and the conversion of byte arguments to UTF-16. The
// time zone and Desktop tests steer the layer through environment variables held in ScopedEnv
// objects, and the Desktop rows also rewrite the user-dirs files before each look-up. Windows has
// a Desktop test of its own, and the time zone and argument tests are built for POSIX alone.
TEST(OsTime, MonotonicAndWallClock)
{
    int64_t last = os::MonotonicMs();
    EXPECT_GE(last, 0);
    for (int i = 0; i < 100000; ++i) {
        int64_t now = os::MonotonicMs();
        // Many calls fall within one millisecond, so equal readings pass and only a step backwards
        // fails.
        ASSERT_GE(now, last) << "call " << i;
        last = now;
    }
    EXPECT_GT(os::WallSeconds(), 1700000000); // later than November 2023
    // The millisecond clock is the same wall clock.
    const int64_t before = os::WallSeconds();
    // Read between two readings in seconds, so the check holds even when a second turns over: with
    // 99 before and 100 after, both 99999 ms and 100000 ms pass.
    const int64_t ms = os::WallMilliseconds();
    const int64_t after = os::WallSeconds();
    EXPECT_GE(ms / 1000, before);
    EXPECT_LE(ms / 1000, after);

    os::LocalTime t;
    ASSERT_TRUE(os::LocalTimeOf(os::WallSeconds(), &t));
    EXPECT_GE(t.year, 2023);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_TRUE(t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
    EXPECT_TRUE(t.weekday >= 0 && t.weekday <= 6);
    // Days of the year count from 0, so 365 is 31 December of a leap year.
    EXPECT_TRUE(t.yearDay >= 0 && t.yearDay <= 365);
    EXPECT_FALSE(os::LocalTimeOf(0, nullptr));
}

#ifndef _WIN32
// Local time follows TZ when it changes (the Windows runtime reads TZ once).
TEST(OsTime, PosixLocalTimeFollowsTimeZone)
{
    // Months count from 1, weekdays from Sunday as 0, and yearDay from 0. Second 951782400 is 29
    // February 2000, so yearDay is 31 + 28 = 59. A POSIX TZ offset is positive to the west: XYZ-2
    // is two hours ahead and shows 02:00, while XYZ+5:30 is behind and shows 18:30 on the evening
    // before, a Wednesday and day 364.
    struct Row {
        const char16_t* tz;
        int64_t seconds;
        int year, month, day, hour, minute, weekday, yearDay;
    } rows[] = {
        {u"UTC0", 0, 1970, 1, 1, 0, 0, 4, 0},
        {u"UTC0", 365 * 86400LL, 1971, 1, 1, 0, 0, 5, 0},
        {u"UTC0", 951782400LL, 2000, 2, 29, 0, 0, 2, 59},
        {u"XYZ-2", 0, 1970, 1, 1, 2, 0, 4, 0},
        {u"XYZ+5:30", 0, 1969, 12, 31, 18, 30, 3, 364},
    };
    int i = 0;
    for (const Row& r : rows) {
        ScopedEnv tz(u"TZ", r.tz);
        os::LocalTime t;
        ASSERT_TRUE(os::LocalTimeOf(r.seconds, &t)) << "row " << i;
        EXPECT_EQ(t.year, r.year) << "row " << i;
        EXPECT_EQ(t.month, r.month) << "row " << i;
        EXPECT_EQ(t.day, r.day) << "row " << i;
        EXPECT_EQ(t.hour, r.hour) << "row " << i;
        EXPECT_EQ(t.minute, r.minute) << "row " << i;
        EXPECT_EQ(t.weekday, r.weekday) << "row " << i;
        EXPECT_EQ(t.yearDay, r.yearDay) << "row " << i;
        ++i;
    }
}
#endif

TEST(OsMemory, ReadabilityProbe)
{
    char local[10000] = {};
    std::vector<char> heap(100000, 'x');
    EXPECT_TRUE(os::MemoryReadable(local, sizeof local));
    EXPECT_TRUE(os::MemoryReadable(heap.data(), heap.size()));
    // Eight letters and the terminating zero make 9 bytes.
    EXPECT_TRUE(os::MemoryReadable("constant", 9));
    EXPECT_TRUE(os::MemoryReadable(nullptr, 0)); // nothing to read
    EXPECT_FALSE(os::MemoryReadable(nullptr, 1));
    // Not null, but so low that nothing is mapped there; a test for null alone would miss it.
    EXPECT_FALSE(os::MemoryReadable(reinterpret_cast<const void*>(uintptr_t(0x10)), 8));
    // Kernel space: never readable from a program.
    EXPECT_FALSE(os::MemoryReadable(reinterpret_cast<const void*>(uintptr_t(0xFFFF800000000000ULL)), 8));
    // Wrapping around the end of the address space.
    EXPECT_FALSE(os::MemoryReadable(reinterpret_cast<const void*>(~uintptr_t(0) - 3), 8));
}

#ifndef _WIN32
// Desktop lookup: the variable, else the user-dirs file of XDG_CONFIG_HOME
// or of ~/.config, else ~/Desktop (Windows asks the shell instead).
TEST(OsDesktop, PosixLookupOrder)
{
    TempFolder home;
    ASSERT_TRUE(home.Made());
    std::string h = duvuro::os::detail::ToSystemPath(home.Path());
    ASSERT_TRUE(os::FolderCreate((home / u".config").c_str()));
    ASSERT_TRUE(os::FolderCreate((home / u"cfg").c_str()));
    ScopedEnv envHome(u"HOME", ostest::Widen(h).c_str());

    // The rows also pin the parsing: spaces around the equals sign are accepted, the last of two
    // assignments wins, and a relative path, $HOMEX or an unclosed quote falls back to Desktop.
    // Once XDG_CONFIG_HOME is set, the file in ~/.config is not consulted, even if the other
    // folder has none. An empty variable counts as unset.
    struct Row {
        const char16_t* variable;   // XDG_DESKTOP_DIR, null: unset
        const char16_t* configHome; // XDG_CONFIG_HOME below HOME, null: unset
        const char* homeFile;       // ~/.config/user-dirs.dirs, null: none
        const char* cfgFile;        // ~/cfg/user-dirs.dirs, null: none
        std::u16string expected;    // below HOME unless it starts with '\'
    } rows[] = {
        {u"/srv/desk", nullptr, "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", nullptr, u"\\srv\\desk"},
        {u"$HOME/Var", nullptr, nullptr, nullptr, u"Var"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", nullptr, u"Bureau"},
        {nullptr, nullptr, "# comment\nXDG_MUSIC_DIR=\"$HOME/M\"\n  XDG_DESKTOP_DIR = \"/abs/d\"\n", nullptr,
         u"\\abs\\d"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b c\"\n", nullptr, u"b c"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"$HOME\"\n", nullptr, u""},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"relative\"\n", nullptr, u"Desktop"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"$HOMEX/d\"\n", nullptr, u"Desktop"},
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"$HOME/unclosed\n", nullptr, u"Desktop"},
        {nullptr, u"cfg", "XDG_DESKTOP_DIR=\"$HOME/FromHome\"\n", "XDG_DESKTOP_DIR=\"$HOME/FromCfg\"\n", u"FromCfg"},
        {nullptr, u"cfg", "XDG_DESKTOP_DIR=\"$HOME/FromHome\"\n", nullptr, u"Desktop"},
        {nullptr, nullptr, nullptr, nullptr, u"Desktop"},
        {u"", nullptr, nullptr, nullptr, u"Desktop"},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::u16string homeFile = home / u".config\\user-dirs.dirs", cfgFile = home / u"cfg\\user-dirs.dirs";
        // A file left by the row before would answer for this one. The results are ignored because
        // there may be nothing to remove.
        os::FileRemove(homeFile.c_str());
        os::FileRemove(cfgFile.c_str());
        if (r.homeFile) {
            ASSERT_TRUE(WriteFile(homeFile, r.homeFile)) << "row " << i;
        }
        if (r.cfgFile) {
            ASSERT_TRUE(WriteFile(cfgFile, r.cfgFile)) << "row " << i;
        }
        std::u16string cfg = r.configHome ? ostest::Widen(h) + u"/" + r.configHome : u"";
        // A null unsets the variable, which keeps the values of the surrounding environment out of
        // the row.
        ScopedEnv variable(u"XDG_DESKTOP_DIR", r.variable);
        ScopedEnv config(u"XDG_CONFIG_HOME", r.configHome ? cfg.c_str() : nullptr);
        std::u16string expected = r.expected;
        // An empty expectation means the home folder itself, as from a bare $HOME; Var becomes Var
        // below home, and \srv\desk is compared as it stands.
        if (expected.empty() || expected[0] != u'\\')
            expected = expected.empty() ? home.Path() : home / expected;
        std::u16string got;
        EXPECT_TRUE(os::DesktopFolder(&got)) << "row " << i;
        EXPECT_EQ(got, expected) << "row " << i;
        ++i;
    }
    // With no home folder either, the fallback has nothing to stand on, so the look-up must fail.
    ScopedEnv noHome(u"HOME", nullptr);
    ScopedEnv noVariable(u"XDG_DESKTOP_DIR", nullptr);
    ScopedEnv noConfig(u"XDG_CONFIG_HOME", nullptr);
    std::u16string got;
    EXPECT_FALSE(os::DesktopFolder(&got));
}

// POSIX arguments are bytes: UTF-8 as its characters, any other byte as
// U+DC00 + byte, so that a path among them still names its file.
TEST(OsEntry, PosixArgumentsFromNarrow)
{
    // In a2 the byte E9 would begin a three-byte UTF-8 sequence, but no continuation bytes follow,
    // so each one becomes DC00 + E9 = DCE9. The four bytes of a4 are one character, which takes
    // two UTF-16 units.
    char a0[] = "prog", a1[] = "caf\xC3\xA9", a2[] = "\xE9t\xE9", a3[] = "", a4[] = "\xF0\x9F\x98\x80";
    char* argv[] = {a0, a1, a2, a3, a4, nullptr};
    const std::u16string expected[] = {u"prog", u"caf\u00e9", u"\xDCE9t\xDCE9", u"", u"\U0001F600"};
    GWCHAR** wide = duvuro::os::detail::ArgumentsFromNarrow(5, argv);
    ASSERT_NE(wide, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::u16string(wide[i]), expected[i]) << "argument " << i;
    // Like argv, the result ends with a null after the last argument.
    EXPECT_EQ(wide[5], nullptr);
    // The arrays stay: a later call makes new ones.
    GWCHAR** again = duvuro::os::detail::ArgumentsFromNarrow(1, argv);
    EXPECT_NE(again, wide);
    EXPECT_EQ(std::u16string(wide[1]), expected[1]);
    // Even with no arguments there is an array to walk, holding just the closing null.
    EXPECT_EQ(duvuro::os::detail::ArgumentsFromNarrow(0, nullptr)[0], nullptr);
}
#else
// The folder depends on the machine and the user, so only success and a non-empty path can be
// checked.
TEST(OsDesktop, WindowsShellAnswers)
{
    std::u16string got;
    ASSERT_TRUE(os::DesktopFolder(&got));
    EXPECT_FALSE(got.empty());
}
#endif
