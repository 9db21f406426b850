// Tests of list variables: appending, merging, splitting, absolute entries,
// and the searches of path lists.
#include "duvuro/guvariablelist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/guvariable.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_variables.h"

using vartest::N;
using vartest::ScopedManager;
using vartest::W;

namespace {

TEST(GuVariableList, PathIsIncluded)
{
    ScopedManager m;
    // Finding the first entry is not enough for a match: b occurs in a\b\c, but the list b;d still
    // gives -1 because d does not follow.
    struct Row {
        const GWCHAR* list; // null: the variable is unset
        const GWCHAR* path;
        int expected;
    } rows[] = {
        {u"b;c", u"a\\b\\c", 2},    {u"a;b", u"a\\b", 1},   {u"b;d", u"a\\b\\c", -1},
        {u"B;C", u"a/b/c", 2},      // case-blind; separators normalised first
        {u"a;c", u"a\\b\\a\\c", 2}, // the second occurrence of a matches
        {u"a;b;c", u"a\\b", -1},    // the path is shorter than the list
        {u"c", u"a\\b\\c", 2},      {u"x", u"a\\b\\c", -1}, {nullptr, u"a\\b", -1}, // no entry at all
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // All rows share the variable L, so each sets it anew. A null value unsets it, which keeps
        // the list of an earlier row out of the last one.
        GuVariableSetValue(u"L", rows[i].list, 0);
        EXPECT_EQ(GuVariablePathIsIncluded(rows[i].path, u'\\', u"L"), rows[i].expected) << "row " << i;
    }
    EXPECT_EQ(GuVariablePathIsIncluded(nullptr, u'\\', u"L"), -2);
    EXPECT_EQ(GuVariablePathIsIncluded(u"a", u'\\', nullptr), -2);
    // L is still unset from the last row, where an ordinary path gave -1. The 0 here therefore
    // comes from the path itself, which has no canonical form, and is kept apart from -1 for no
    // match and -2 for a null argument.
    EXPECT_EQ(GuVariablePathIsIncluded(u"C:\\..", u'\\', u"L"), 0);
}

TEST(GuVariableList, ConcatenateAndAddValue)
{
    ScopedManager m;
    // Separators are not treated alike. On an unset variable a comma is stored in front of the new
    // text, while a semicolon is left out. A semicolon already at the end is kept and another one
    // added, so a; becomes a;;x.
    struct Row {
        const GWCHAR* previous; // null: unset
        GWCHAR separator;
        const char* stored;
    } rows[] = {
        {nullptr, u',', ",x"}, {nullptr, u';', "x"}, {u"a", u',', "a,x"}, {u"a", u';', "a;x"}, {u"a;", u';', "a;;x"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Concatenating builds on the stored value, so the variable is unset before each row;
        // otherwise the result of the previous row would be carried into the next.
        GuVariableSetValue(u"C", nullptr, 0);
        if (rows[i].previous)
            GuVariableSetValue(u"C", rows[i].previous, 0);
        EXPECT_TRUE(GuVariableConcatenateValue(u"C", u"x", rows[i].separator, 0)) << "row " << i;
        EXPECT_EQ(N(GuVariableGetValueSimple(u"C")), rows[i].stored) << "row " << i;
    }
    EXPECT_FALSE(GuVariableConcatenateValue(u"C", u"", u';', 0));
    EXPECT_FALSE(GuVariableConcatenateValue(nullptr, u"x", u';', 0));
    // A name longer than any reference buffer keeps its self-reference.
    const std::u16string longName = u"V" + std::u16string(200, u'N');
    GuVariableSetValue(longName.c_str(), u"first", 0);
    EXPECT_TRUE(GuVariableConcatenateValue(longName.c_str(), u"second", u';', 0));
    // The old value must still be in front. A self-reference cut short would name some other
    // variable, and "first" would be lost.
    EXPECT_EQ(N(GuVariableGetValueSimple(longName.c_str())), "first;second");

    // AddValueToList: trailing separators collapse into one; an empty
    // previous value leaves a leading one; the list mark is added.
    GuVariableSetValue(u"LST", u"a;;", 0);
    EXPECT_TRUE(m->AddValueToList(u"LST", u"b", 0));
    EXPECT_EQ(N(GuVariableGetValueSimple(u"LST")), "a;b");
    // The status passed to the call was 0, so the list bit must come from the call itself. The
    // mask leaves other bits out of the comparison.
    EXPECT_EQ(GuVariableGetStatus(u"LST") & GU_VARSTATUS_LIST, unsigned(GU_VARSTATUS_LIST));
    GuVariableSetValue(u"EMPTY_L", u"", 0);
    EXPECT_TRUE(m->AddValueToList(u"EMPTY_L", u"b", 0));
    EXPECT_EQ(N(GuVariableGetValueSimple(u"EMPTY_L")), ";b");
    EXPECT_TRUE(m->AddValueToList(u"NEW_L", u"b", 0));
    EXPECT_EQ(N(GuVariableGetValueSimple(u"NEW_L")), "b");
    // A null value to add counts as success and not as an error; only the returned flag is checked
    // here.
    EXPECT_TRUE(m->AddValueToList(u"NEW_L", nullptr, 0));
    EXPECT_FALSE(m->AddValueToList(u"", u"b", 0));
}

TEST(GuVariableList, MergeValue)
{
    ScopedManager m;
    // The new entries are split at the comma passed to the call, while the stored list is joined
    // with semicolons: b,c merged into a;b finds b present and appends c. New entries are compared
    // with the old list only, not with each other, which is why b,b merged into a gives a;b;b. A
    // trailing semicolon is not doubled, unlike with concatenation.
    struct Row {
        const GWCHAR* previous; // null: unset
        const GWCHAR* values;
        const char* stored;
    } rows[] = {
        {u"a;b", u"b,c", "a;b;c"}, {u"a;b;c", u"b", "a;b;c"}, // nothing new: unchanged
        {u"a;B", u"b,C", "a;B;C"},                            // compared case-blind
        {u"a", u"b,b", "a;b;b"},                              // repeats among the new entries are all kept
        {u"a;", u"c", "a;c"},      {nullptr, u"x,y", "x;y"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuVariableSetValue(u"M", nullptr, 0);
        if (rows[i].previous)
            GuVariableSetValue(u"M", rows[i].previous, 0);
        EXPECT_TRUE(GuVariableMergeValue(u"M", rows[i].values, u',', 0)) << "row " << i;
        EXPECT_EQ(N(GuVariableGetValueSimple(u"M")), rows[i].stored) << "row " << i;
    }
    GuVariableSetValue(u"M2", u"a;b", 0);
    // This check fixes the starting point: a plain set with status 0 leaves the list bit clear
    // even though the value holds a semicolon. The bit found afterwards must then come from the
    // merge.
    EXPECT_EQ(GuVariableGetStatus(u"M2") & GU_VARSTATUS_LIST, 0u);
    EXPECT_TRUE(GuVariableMergeValue(u"M2", u"b,c", u',', 0));
    EXPECT_EQ(GuVariableGetStatus(u"M2") & GU_VARSTATUS_LIST, unsigned(GU_VARSTATUS_LIST));
    EXPECT_FALSE(GuVariableMergeValue(nullptr, u"x", u',', 0));
}

TEST(GuVariableList, SplitValuesAndBuildPath)
{
    ScopedManager m;
    GuVariableSetValue(u"PART", u"p;q", 0);
    // Empty entries are dropped wherever they stand. References are replaced too, and separators
    // inside their values split as well, so x;%PART%;y with PART holding p;q yields four words and
    // not three.
    struct Row {
        const GWCHAR* text;
        const char* words; // joined with '|'
    } rows[] = {
        {u"a;;b;", "a|b"}, {u";a", "a"}, {u"x;%PART%;y", "x|p|q|y"}, {u"", ""}, {u";;", ""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuObjectArrayTempl<GuString> out;
        // The output array starts with an entry that must not survive, which shows that splitting
        // replaces the content and does not append to it.
        out.Add(GuString(u"stale"));
        const size_t n = GuVariableSplitValues(rows[i].text, out);
        std::string joined;
        for (size_t j = 0; j < out.GetSize(); ++j)
            joined += (j ? "|" : "") + N(out[j]);
        EXPECT_EQ(joined, rows[i].words) << "row " << i;
        EXPECT_EQ(n, out.GetSize()) << "row " << i;
    }

    // Unlike the expansion functions, building counts characters without the terminator: ${V_1}
    // gives 6, and room 4 holds three characters and gives 3. For "/a" the count is taken before
    // the doubled separator is folded, 6 + 1 + 2 = 9, while the finished text has only 8
    // characters. The result can therefore be larger than the length of the text.
    struct BuildRow {
        const GWCHAR* sub;
        int room;
        int result;
        const char* text;
    } builds[] = {
        {nullptr, 64, 6, "${V_1}"},
        {u"a//b", 64, 10, "${V_1}\\a\\b"},
        {u"/a", 64, 9, "${V_1}\\a"}, // normalised again once copied
        {nullptr, 4, 3, "${V"},
    };
    for (size_t i = 0; i < sizeof builds / sizeof builds[0]; ++i) {
        GWCHAR out[66];
        EXPECT_EQ(GuVariableBuildPath(u"V_1", builds[i].sub, out, builds[i].room), builds[i].result) << "row " << i;
        EXPECT_EQ(N(out), builds[i].text) << "row " << i;
    }
    // A null buffer with room 0 asks for the length: six characters of reference, one separator
    // and one letter. A real buffer with room 0 gets 0 and stays untouched.
    EXPECT_EQ(GuVariableBuildPath(u"V_1", u"a", nullptr, 0), 8);
    EXPECT_EQ(GuVariableBuildPath(nullptr, u"a", nullptr, 0), 0);
    GWCHAR untouched[2] = u"#";
    EXPECT_EQ(GuVariableBuildPath(u"V_1", nullptr, untouched, 0), 0);
    EXPECT_EQ(untouched[0], u'#');
}

TEST(GuVariableList, FullPathNames)
{
    ScopedManager m;
    // The list holds one entry of each kind: relative, empty, absolute with a "." step, and
    // quoted. Only the relative one takes the base folder; the empty one is dropped, the step is
    // folded and the quotes are removed.
    GuVariableSetValue(u"LIBS", u"rel\\lib;;C:/abs/./x;\"C:\\q d\"", 0);
    EXPECT_EQ(N(GuVariableWithFullPathName(u"LIBS", u"C:\\base")), "C:\\base\\rel\\lib;C:\\abs\\x;C:\\q d");
    // With a null base folder the value of this variable takes its place. Its trailing separator
    // must not appear twice in the joined path, and it is also removed when the variable itself is
    // asked for.
    GuVariableSetValue(u"GU_BASE_DIR", u"D:\\root\\", 0);
    EXPECT_EQ(N(GuVariableWithFullPathName(u"LIBS", nullptr)), "D:\\root\\rel\\lib;C:\\abs\\x;C:\\q d");
    EXPECT_EQ(N(GuVariableWithFullPathName(u"GU_BASE_DIR", nullptr)), "D:\\root");
    EXPECT_EQ(GuVariableWithFullPathName(u"DUVURO_T_UNKNOWN", nullptr), nullptr);
    // The stored value is left alone.
    EXPECT_EQ(N(GuVariableGetValueSimple(u"LIBS")), "rel\\lib;;C:/abs/./x;\"C:\\q d\"");
}

// Callback that records each path in the vector behind data and asks to stop at the second one. It
// returns true at size 1 and false at size 2, so a third match must never reach it.
bool CountUntilSecond(const GWCHAR* path, void* data)
{
    auto* seen = static_cast<std::vector<std::string>*>(data);
    seen->push_back(N(path));
    return seen->size() < 2;
}

// Callback for the narrow traversal that records each path and always asks to go on, so the search
// has to run to the end of the list.
bool CountAll(const char* path, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back(path);
    return true;
}

TEST(GuVariableList, SearchesOfPathLists)
{
    // The folder is declared before the manager and is therefore destroyed after it, so it
    // outlives the variables that point into it.
    ostest::TempFolder dir;
    ASSERT_TRUE(dir.Made());
    ScopedManager m;
    for (const char* d : {"d1", "d2", "d3", "d4"})
        ASSERT_TRUE(duvuro::os::FolderCreate((dir / W(d)).c_str()));
    // The folder d1 gets no file, so the first hit lies in the second real entry and a search must
    // go past both a folder without the file and an empty entry. Three matches remain, one more
    // than the stopping callback accepts.
    for (const char* f : {"d2\\f.txt", "d3\\f.txt", "d4\\f.txt"})
        ASSERT_TRUE(ostest::WriteFile(dir / W(f), "x"));
    ASSERT_TRUE(duvuro::os::FolderCreate((dir / u"d3\\sub").c_str()));
    // Entries through a variable reference, and an empty one.
    GuVariableSetValue(u"T_ROOT", dir.Path().c_str(), 0);
    GuVariableSetValue(u"SEARCH", u"${T_ROOT}\\d1;;${T_ROOT}\\d2;${T_ROOT}\\d3;${T_ROOT}\\d4", 0);

    const std::string found = ostest::Narrow(dir / u"d2\\f.txt");
    // This length leaves out the terminator, while the results count it. Room length + 1 is an
    // exact fit; room length loses the last character and returns the room, the same rule as for
    // string expansion.
    const int length = int(found.size());
    struct Row {
        int room;
        int result;
        std::string text;
    } rows[] = {
        {length + 1, length + 1, found},
        {length, length, found.substr(0, size_t(length - 1))},
        {300, length + 1, found},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GWCHAR out[300];
        EXPECT_EQ(GuVariableGetPathName(u"SEARCH", u"f.txt", false, out, rows[i].room), rows[i].result) << "row " << i;
        EXPECT_EQ(N(out), rows[i].text) << "row " << i;
    }
    GWCHAR untouched[2] = u"#";
    EXPECT_EQ(GuVariableGetPathName(u"SEARCH", u"f.txt", false, untouched, 0), 0);
    EXPECT_EQ(untouched[0], u'#');
    GWCHAR out[300];
    EXPECT_EQ(GuVariableGetPathName(u"SEARCH", u"missing.txt", false, out, 300), 0);
    EXPECT_EQ(GuVariableGetPathName(u"SEARCH", u"sub", false, out, 300), 0); // a folder is no file
    // The flag selects what is looked for: with true the folder in d3 is found under the very name
    // that was refused with false.
    EXPECT_EQ(GuVariableGetPathName(u"SEARCH", u"sub", true, out, 300), int((dir / u"d3\\sub").size()) + 1);
    EXPECT_EQ(GuVariableGetPathName(u"DUVURO_T_UNKNOWN", u"f.txt", false, out, 300), 0);

    std::vector<std::string> seen;
    // True means that the callback ended the traversal. The full traversal below returns false
    // although it found three files, so the result does not tell whether anything was found.
    EXPECT_TRUE(GuVariableTraversePathW(u"SEARCH", u"f.txt", false, &CountUntilSecond, &seen));
    // The check has to stop the test on failure, because the next lines index both elements.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], found);
    EXPECT_EQ(seen[1], ostest::Narrow(dir / u"d3\\f.txt"));
    std::vector<std::string> all;
    EXPECT_FALSE(GuVariableTraversePathA("SEARCH", "f.txt", false, &CountAll, &all));
    EXPECT_EQ(all.size(), 3u);
    EXPECT_FALSE(GuVariableTraversePathW(u"SEARCH", u"f.txt", false, nullptr, nullptr));
    EXPECT_FALSE(GuVariableTraversePathW(u"SEARCH", nullptr, false, &CountUntilSecond, &seen));
}

TEST(GuVariableList, PathsAreSame)
{
    ScopedManager m;
    GuVariableSetValue(u"DRV", u"C:", 0);
    GuVariableSetValue(u"SUB", u"a/b", 0);
    // Whether letter case counts is the path object's business (the file
    // system's rule), so every row here spells its names alike.
    struct Row {
        const GWCHAR* a;
        const GWCHAR* b;
        bool same;
    } rows[] = {
        {u"C:\\A\\b.txt", u"C:/A//b.txt", true},
        {u"C:\\a", u"a", false},
        {u"$DRV\\x\\..\\y", u"C:\\y", true},
        {u"C:\\%SUB%", u"C:\\a\\b", true},
        {u"C:\\a\\b", u"C:\\a\\c", false},
        {u"C:\\a\\", u"C:\\a", true},
        {u"\\\\srv\\share\\f", u"\\\\srv\\share\\f\\", true},
        {u"\\\\srv\\share\\f", u"C:\\srv\\share\\f", false},
        {u"", u"", true},
        {u"rel\\x\\", u"rel\\x", true}, // both relative: against the current folder
        {u"C:\\..", u"C:\\", false},    // no canonical form
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(GuVariablePathAreSame(rows[i].a, rows[i].b), rows[i].same) << "row " << i;
    // A null path is refused as not the same, so false can mean a missing argument or a path
    // without canonical form as well as two different paths.
    EXPECT_FALSE(GuVariablePathAreSame(nullptr, u"x"));
}

} // namespace
