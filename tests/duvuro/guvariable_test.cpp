// Tests of the plain variable functions over the current manager, their
// "off" values without one, and the text and path expansion entry points.
#include "duvuro/guvariable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "duvuro/guapplication.h"
#include "duvuro/gustring.h"
#include "duvuro/guvariablelist.h"
#include "duvuro/guwstr.h"
#include "duvuro/test_variables.h"

using vartest::N;
using vartest::ScopedManager;

namespace {

// Only the address of this function is used: registering and unregistering it are both expected to
// be refused, so its result has no effect on the checks.
bool NeverCalled(const GWCHAR*, const GWCHAR*) { return true; }

// Runs in a process of its own: once an application has come and gone, no
// application is current and none is built again.
void CheckOffValuesAndExit()
{
    {
        // The inner scope destroys the application before the first check, so what follows looks
        // at the state after its end and not at the state before any was built.
        GuApplication app;
    }
    std::string failures;
    // Failures are gathered as text instead of stopping at the first, so one run names each call
    // that gave a wrong off value. The text goes to stderr and the exit code carries the verdict
    // to the parent process.
    auto check = [&](bool ok, const char* what) {
        if (!ok)
            failures += std::string(what) + "\n";
    };
    check(GuApplication::GetCurrentApp() == nullptr, "an application is current");
    check(duvuro::detail::CurrentVariableManager() == nullptr, "a manager is current");
    // Both buffers start with a known word, so the later comparison shows whether a refused
    // expansion wrote into its destination. Their size matches the room of 16 passed to the calls.
    GWCHAR wide[16] = u"keep";
    char narrow[16] = "keep";
    GuEnvVariableStr* list = nullptr;
    GuTemplateArray<GuVarDefStr, GuCRTAllocator> array;
    check(!GuVariableSetValue(u"A", u"1", 0), "SetValue");
    check(!GuVariableSetBoolean(u"A", true, 0), "SetBoolean");
    check(!GuVariableSetInteger(u"A", 5, 0), "SetInteger");
    check(!GuVariableSetStatus(u"A", 1), "SetStatus");
    check(GuVariableGetValue(u"HOME", true) == nullptr, "GetValue");
    check(GuVariableGetValueExpanded(u"HOME") == nullptr, "GetValueExpanded");
    check(GuVariableGetValueSimple(u"HOME") == nullptr, "GetValueSimple");
    // Both defaults are asked for, because a function that gave one fixed answer would still pass
    // with a single default.
    check(GuVariableGetBoolean(u"A", true) && !GuVariableGetBoolean(u"A", false), "GetBoolean");
    check(GuVariableGetInteger(u"A", 42) == 42, "GetInteger");
    check(GuVariableGetStatus(u"A") == 0, "GetStatus");
    check(GuVariableGetRealName(u"A") == nullptr, "GetRealName");
    check(GuVariableGetExpandedPath(u"A") == nullptr, "GetExpandedPath");
    check(GuVariableGetPublicList(&list) == 0 && !list, "GetPublicList");
    check(GuVariableGetArray(array) == 0, "GetArray");
    check(!GuVariableRegisterNotificationCallback(&NeverCalled), "Register");
    check(!GuVariableUnregisterNotificationCallback(&NeverCalled), "Unregister");
    check(GuVariableExpandStringW(u"$HOME", wide, 16) == 0, "ExpandStringW");
    // The narrow string expansion reports -1 where the wide one and both path forms report 0.
    // Callers that test for failure have to keep the two conventions apart.
    check(GuVariableExpandStringA("$HOME", narrow, 16) == -1, "ExpandStringA");
    check(GuVariableExpandPathW(u"$HOME", wide, 16) == 0, "ExpandPathW");
    check(GuVariableExpandPathA("$HOME", narrow, 16) == 0, "ExpandPathA");
    check(N(wide) == "keep" && std::string(narrow) == "keep", "destinations untouched");
    GuString text(u"$HOME");
    check(!text.ReplaceEnvironmentVariables(false) && N(text) == "$HOME", "ReplaceEnvironmentVariables");
    check(GuVariableWithFullPathName(u"A", nullptr) == nullptr, "WithFullPathName");
    check(!GuVariableConcatenateValue(u"A", u"x", u';', 0), "ConcatenateValue");
    check(!GuVariableMergeValue(u"A", u"x", u';', 0), "MergeValue");
    GuObjectArrayTempl<GuString> words;
    check(GuVariableSplitValues(u"a;b", words) == 0, "SplitValues");
    // The buffer is passed again after its content was checked above, so here only the result
    // counts.
    check(GuVariableGetPathName(u"PATH", u"sh", false, wide, 16) == 0, "GetPathName");
    check(!GuVariableTraversePathW(
              u"PATH", u"sh", false, [](const GWCHAR*, void*) { return true; }, nullptr),
          "TraversePathW");
    check(!GuVariableTraversePathA(
              "PATH", "sh", false, [](const char*, void*) { return true; }, nullptr),
          "TraversePathA");
    check(!GuVariablePathAreSame(u"a", u"a"), "PathAreSame");
    // Without a manager the answer is 0, which differs from the -1 for a path that is not included
    // and the -2 for a null argument that the list tests expect.
    check(GuVariablePathIsIncluded(u"a", u'\\', u"A") == 0, "PathIsIncluded");
    // These need no application.
    check(GuVariableExtractBoolean(u"yes", false), "ExtractBoolean");
    // The result is the length of ${V}, four characters with no terminator counted. The null
    // buffer with room 0 asks for the length alone.
    check(GuVariableBuildPath(u"V", nullptr, nullptr, 0) == 4, "BuildPath");
    std::fprintf(stderr, "%s", failures.c_str());
    // The process has to end here, because the calling test judges it by its exit code: 0 only
    // when no check added a line.
    std::exit(failures.empty() ? 0 : 1);
}

TEST(GuVariablePlain, OffValuesWithoutApplication)
{
    // The death test runs the function in a child process, so neither the spent application nor
    // the call to exit reaches the other tests of this program.
    EXPECT_EXIT(CheckOffValuesAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST(GuVariablePlain, BooleanWords)
{
    // The plain functions take no manager argument and work on the current one, so m has to live
    // until the last call of the test.
    ScopedManager m;
    struct Row {
        const GWCHAR* value;
        int expected; // -1: the caller's default
    } rows[] = {
        {u"TRUE", 1}, {u"Yes", 1}, {u"1", 1},   {u"true", 1}, {u"No", 0},    {u"0", 0},  {u"FALSE", 0},
        {u"on", -1},  {u"", -1},   {u" 1", -1}, {u"1 ", -1},  {u"yess", -1}, {u"2", -1},
    };
    // Each value is tried with both defaults. A row of -1 must follow the default, so "on" gives
    // false and then true; the other rows must ignore it, so "Yes" gives true both times.
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        ASSERT_TRUE(GuVariableSetValue(u"SWITCH", rows[i].value, 0)) << "row " << i;
        for (bool def : {false, true}) {
            const bool expected = rows[i].expected < 0 ? def : rows[i].expected == 1;
            EXPECT_EQ(GuVariableGetBoolean(u"SWITCH", def), expected) << "row " << i << " default " << def;
            // The same word is judged once through the stored variable and once directly, so the
            // two functions cannot drift apart in the words they accept.
            EXPECT_EQ(GuVariableExtractBoolean(rows[i].value, def), expected) << "row " << i << " default " << def;
        }
    }
    EXPECT_TRUE(GuVariableExtractBoolean(nullptr, true));
    EXPECT_TRUE(GuVariableGetBoolean(u"DUVURO_T_UNKNOWN", true));
    // A switch given through a reference.
    GuVariableSetValue(u"INNER", u"yes", 0);
    GuVariableSetValue(u"OUTER", u"%INNER%", 0);
    // OUTER expands to the value of INNER, which is yes. The default is false, so a true answer
    // can only come from the expanded text.
    EXPECT_TRUE(GuVariableGetBoolean(u"OUTER", false));
    EXPECT_TRUE(GuVariableSetBoolean(u"B", true, 0));
    EXPECT_EQ(N(GuVariableGetValueSimple(u"B")), "1");
    EXPECT_TRUE(GuVariableSetBoolean(u"B", false, 0));
    EXPECT_EQ(N(GuVariableGetValueSimple(u"B")), "0");
}

TEST(GuVariablePlain, IntegersStatusAndNames)
{
    ScopedManager m;
    // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not
    // fit a signed 64-bit literal before the minus sign is applied. The status 2 given here is
    // needed by the status check further down.
    EXPECT_TRUE(GuVariableSetInteger(u"I", -9223372036854775807LL - 1, 2));
    EXPECT_EQ(N(GuVariableGetValueSimple(u"I")), "-9223372036854775808");
    EXPECT_EQ(GuVariableGetInteger(u"I", 0), -9223372036854775807LL - 1);
    GuVariableSetValue(u"HEX", u"0x10", 0);
    // Text with a 0x prefix is read as hexadecimal, so 0x10 is 16 and not 0 or 10.
    EXPECT_EQ(GuVariableGetInteger(u"HEX", 0), 16);
    GuVariableSetValue(u"EMPTY_I", u"", 0);
    EXPECT_EQ(GuVariableGetInteger(u"EMPTY_I", 7), 7);
    EXPECT_EQ(GuVariableGetInteger(u"DUVURO_T_UNKNOWN", 7), 7);
    EXPECT_FALSE(GuVariableSetValue(nullptr, u"x", 0));
    EXPECT_TRUE(GuVariableSetStatus(u"I", 1));
    // Setting a status adds bits and does not replace them: 2 came with the integer above, 1 was
    // added just now, and together they give 3.
    EXPECT_EQ(GuVariableGetStatus(u"I"), 3u);
    // An alias stores the name of another variable as its value. The real name of AL is therefore
    // I, and reading AL yields the number stored in I.
    GuVariableSetValue(u"AL", u"I", GU_VARSTATUS_ALIAS);
    EXPECT_EQ(N(GuVariableGetRealName(u"AL")), "I");
    EXPECT_EQ(N(GuVariableGetValue(u"AL", false)), "-9223372036854775808");
    GuVariableSetValue(u"P", u"C:/a/./b", 0);
    EXPECT_EQ(N(GuVariableGetExpandedPath(u"P")), "C:\\a\\b");
    // Nothing can be read from a document in this build.
    GuVariableLoadFromXml(nullptr);
    EXPECT_EQ(GuVariableGetValue(u"GU_VERSION_NAME", false), nullptr);
}

TEST(GuVariableExpand, StringRooms)
{
    ScopedManager m;
    GuVariableSetValue(u"TEN", u"0123456789", 0);
    // Results count the terminator, and a cut result equals the room. Ten digits need 11: room 5
    // holds four digits and returns 5, room 10 holds nine and returns 10, room 11 holds them all
    // and returns 11. A result equal to the room therefore does not tell a cut text from an exact
    // fit.
    struct Row {
        int room;
        int result;
        const char* text; // null: the destination stays untouched
    } rows[] = {
        {5, 5, "0123"}, {10, 10, "012345678"}, {11, 11, "0123456789"}, {64, 11, "0123456789"},
        {1, 1, ""},     {0, 0, nullptr},       {-3, 0, nullptr},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GWCHAR buffer[66];
        for (GWCHAR& c : buffer)
            c = u'#';
        // The call gets the address of the second element, so the first one serves as a guard
        // against writes before the destination. The largest room, 64, still fits in the 66
        // elements.
        EXPECT_EQ(GuVariableExpandStringW(u"%TEN%", buffer + 1, rows[i].room), rows[i].result) << "row " << i;
        EXPECT_EQ(buffer[0], u'#') << "row " << i;
        if (rows[i].text)
            EXPECT_EQ(N(buffer + 1), rows[i].text) << "row " << i;
        else
            EXPECT_EQ(buffer[1], u'#') << "row " << i;
    }
    // A null destination with room 0 asks for the size needed, ten digits and a terminator. A real
    // buffer with room 0, as in the table, gets 0 instead.
    EXPECT_EQ(GuVariableExpandStringW(u"%TEN%", nullptr, 0), 11);
    EXPECT_EQ(GuVariableExpandStringW(nullptr, nullptr, 0), 0);
    // Past the scratch size of older versions, whole.
    const std::u16string big(5000, u'y');
    GuVariableSetValue(u"BIG", big.c_str(), 0);
    std::u16string out(6000, u'#');
    // The count is 5000 letters, two brackets and the terminator, which makes 5003; the length
    // checked next leaves the terminator out and is 5002.
    EXPECT_EQ(GuVariableExpandStringW(u"<$BIG>", &out[0], 6000), 5003);
    EXPECT_EQ(GuWcsLen(out.c_str()), 5002u);
}

TEST(GuVariableExpand, NarrowRooms)
{
    ScopedManager m;
    GuVariableSetValue(u"TEN", u"0123456789", 0);
    // The narrow form differs from the wide one at room 1: it returns 0 where the wide form
    // returns 1. Larger rooms follow the same rule, with the terminator counted.
    struct Row {
        int room;
        int result;
        const char* text;
    } rows[] = {{5, 5, "0123"}, {11, 11, "0123456789"}, {1, 0, ""}, {0, 0, "####"}};
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        // A terminator after four marks lets an untouched buffer be compared as a string, which
        // the row with room 0 relies on when it expects "####".
        buffer[4] = 0;
        EXPECT_EQ(GuVariableExpandStringA("%TEN%", buffer, rows[i].room), rows[i].result) << "row " << i;
        EXPECT_STREQ(buffer, rows[i].text) << "row " << i;
    }
    EXPECT_EQ(GuVariableExpandStringA("%TEN%!", nullptr, 0), 12);
    EXPECT_EQ(GuVariableExpandStringA(nullptr, nullptr, 0), -1);
    // In place.
    char inPlace[32] = "<$TEN>";
    // Source and destination are the same array, and the result of 12 characters is longer than
    // the source of 6. Writing while still reading would destroy the part of the source not yet
    // read. The count of 13 includes the terminator.
    EXPECT_EQ(GuVariableExpandStringA(inPlace, inPlace, 32), 13);
    EXPECT_STREQ(inPlace, "<0123456789>");
}

TEST(GuVariableExpand, Paths)
{
    ScopedManager m;
    GuVariableSetValue(u"SUB", u"x", 0);
    // Variables are replaced first and the path is made canonical afterwards, and results count
    // the terminator. The first row becomes C:/a/x/../b and then C:\a\b, six characters and a
    // result of 7. Where the room is too small the result equals the room, as long as a canonical
    // form exists.
    struct Row {
        const GWCHAR* source;
        int room;
        int result;
        const char* text;
    } rows[] = {
        {u"C:/a/%SUB%/../b", 64, 7, "C:\\a\\b"},
        {u"C:/a//$SUB", 64, 7, "C:\\a\\x"},
        {u"C:\\a\\bcd", 5, 5, "C:\\a"}, // cut, then canonical
        {u"C:", 3, 3, "C:"},            // 'C:\' does not fit: cut again, never past the room
        {u"C:", 4, 4, "C:\\"},
        {u"", 8, 1, ""},
        {u"C:\\..", 16, 0, ""}, // no canonical form
        {u"C:\\a", 1, 0, ""},
        {u"../logs/%SUB%", 64, 10, "..\\logs\\x"}, // a relative path stays relative
        {u"a/../../b", 64, 5, "..\\b"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GWCHAR buffer[66];
        for (GWCHAR& c : buffer)
            c = u'#';
        EXPECT_EQ(GuVariableExpandPathW(rows[i].source, buffer, rows[i].room), rows[i].result) << "row " << i;
        EXPECT_EQ(N(buffer), rows[i].text) << "row " << i;
        // The element just past the room must keep its mark, which shows that the canonical step
        // does not write beyond the room either, even where it adds a separator to "C:".
        EXPECT_EQ(buffer[rows[i].room], u'#') << "row " << i;

        char narrowSource[64], narrow[66];
        std::string s = N(rows[i].source);
        // The copy is not bounded, so the source of a new row has to stay below 64 characters.
        std::strcpy(narrowSource, s.c_str());
        std::memset(narrow, '#', sizeof narrow);
        EXPECT_EQ(GuVariableExpandPathA(narrowSource, narrow, rows[i].room), rows[i].result) << "narrow row " << i;
        EXPECT_STREQ(narrow, rows[i].text) << "narrow row " << i;
        EXPECT_EQ(narrow[rows[i].room], '#') << "narrow row " << i;
    }
    // Measuring gives the size before the path is made canonical. The expanded C:/a/x/../b has 11
    // characters, so 12 is returned, although the final path needs only 7. The figure is enough
    // room, not the exact length.
    EXPECT_EQ(GuVariableExpandPathW(u"C:/a/%SUB%/../b", nullptr, 0), 12);
    EXPECT_EQ(GuVariableExpandPathW(nullptr, nullptr, 0), 0);
    GWCHAR untouched[4] = u"###";
    // Room 0 with a real buffer is not a request for the size: the result is 0 and the buffer is
    // left as it was.
    EXPECT_EQ(GuVariableExpandPathW(u"C:\\a", untouched, 0), 0);
    EXPECT_EQ(N(untouched), "###");
}

TEST(GuVariableExpand, StringReplacesItsOwnVariables)
{
    ScopedManager m;
    GuVariableSetValue(u"D", u"C:/data", 0);
    GuString text(u"${D}/logs/../app.log");
    // With false only the variables are replaced, so the slashes and the ".." step stay. With
    // true, as in the second case, the same text also becomes a canonical path.
    EXPECT_TRUE(text.ReplaceEnvironmentVariables(false));
    EXPECT_EQ(N(text), "C:/data/logs/../app.log");
    GuString path(u"${D}/logs/../app.log");
    EXPECT_TRUE(path.ReplaceEnvironmentVariables(true));
    EXPECT_EQ(N(path), "C:\\data\\app.log");

    // A text is never cut; a path that cannot fit a path buffer is refused.
    GuVariableSetValue(u"LONG", std::u16string(300, u'z').c_str(), 0);
    GuString longText(u"<$LONG>");
    EXPECT_TRUE(longText.ReplaceEnvironmentVariables(false));
    // The length is 300 letters and two brackets; unlike the results of the expansion functions it
    // leaves out the terminator.
    EXPECT_EQ(longText.GetLength(), 302);
    GuString longPath(u"C:\\$LONG\\f");
    EXPECT_FALSE(longPath.ReplaceEnvironmentVariables(true));
    // After a refusal the string keeps its unexpanded text, so the reference is still there and a
    // caller never sees a half-replaced path.
    EXPECT_EQ(N(longPath), "C:\\$LONG\\f");
    // Long before canonical, short after.
    GuString shortened(u"C:\\$LONG\\..\\f");
    // The expanded text has over 300 characters, like the refused one above, but the ".." step
    // removes the long folder and leaves four. The limit thus applies to the canonical path and
    // not to the text in between.
    EXPECT_TRUE(shortened.ReplaceEnvironmentVariables(true));
    EXPECT_EQ(N(shortened), "C:\\f");
}

} // namespace
