// Path functions: the text functions in both widths and the file-system tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "duvuro/detail/gutext.h"
#include "duvuro/guconv.h"
#include "duvuro/gupath.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"

namespace os = duvuro::os;
using filetest::SortedNames;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

namespace {

// GWCHAR texts are wrapped in this type before they are compared, so EXPECT_EQ looks at the
// characters. Two bare pointers would be compared by address.
typedef std::u16string U;

// The same text in a 260-unit buffer, as callers hold paths.
struct Buffer {
    // The text must have fewer than GU_MAX_PATH units, because it is copied in without a length
    // check and needs one more unit for its terminator. A null text gives an empty path.
    explicit Buffer(const GWCHAR* text = u"")
    {
        U t(text ? text : u"");
        // The filler puts nonzero units behind the terminator. With "ab" the buffer holds 'a',
        // 'b', 0, '#', '#' and so on, so a function that moves or drops the terminator without
        // writing a new one shows up as stray '#' in Text().
        units.assign(GU_MAX_PATH, u'#');
        std::copy(t.begin(), t.end(), units.begin());
        units[t.size()] = 0;
    }
    GWCHAR* Data() { return units.data(); }
    // Reads up to the first zero, so a buffer made with "#" reads "#" for as long as nothing has
    // written to it. Several tests use that to show that an output was left alone.
    U Text() const { return U(units.data()); }
    std::vector<GWCHAR> units;
};

// The narrow form of ASCII text.
std::string N(const U& text) { return ostest::Narrow(text); }

// The count comes first in the string constructor and the character second. Both are integers, so
// swapping them would still compile and build a different text.
U Repeat(char16_t c, size_t n) { return U(n, c); }

} // namespace

// ---- canonical and normal forms --------------------------------------------------------------

TEST(GuPathCanonicalize, Examples)
{
    // In the first row ".." takes away b together with the separator before it, which leaves C:\a,
    // and then \c is copied behind it. Separators are copied as they stand, so '/' survives, but a
    // result cut back to nothing restarts with a '\', as /a/../b giving \b shows.
    struct Row {
        const GWCHAR* source;
        bool ok;
        const GWCHAR* expected; // the output, also what was written on false
    } rows[] = {
        {uR"(C:\a\b\..\c)", true, uR"(C:\a\c)"},
        {uR"(C:/a/b/../c)", true, uR"(C:/a/c)"},
        {uR"(.\a)", true, uR"(a)"},
        {uR"(a\.\b)", true, uR"(a\b)"},
        {uR"(a.\b)", true, uR"(a.\b)"},
        {uR"(..\a)", true, uR"(\a)"},
        {uR"(\..\a)", true, uR"(\a)"},
        {uR"(a\..\b)", true, uR"(\b)"},
        {uR"(\\srv\share\a\..)", true, uR"(\\srv\share)"},
        {uR"(C:)", true, uR"(C:\)"},
        {uR"(C:..)", true, uR"(C:..)"},
        {uR"(/x//y)", true, uR"(/x//y)"},
        {uR"(/a/../b)", true, uR"(\b)"},
        {uR"(\\srv\..\x)", true, uR"(\\srv\x)"},
        {uR"(C:.\x)", true, uR"(C:x)"},
        {uR"(..)", true, u""},
        {uR"(\..)", true, uR"(\)"},
        {u"", true, uR"(\)"},
        {uR"(C:\a\b\..)", true, uR"(C:\a)"}, // a final ".." leaves no separator
        {uR"(C:\a\..)", true, uR"(C:\)"},    // back to a bare drive, which regains its root
        {uR"(C:\..)", false, uR"(C:\)"},
        {uR"(C:\...)", false, uR"(C:\)"},
        {uR"(\\\..)", false, uR"(\\\)"}, // ".." after two backslashes and a separator
        {uR"(a..\b)", true, uR"(a..\b)"},
        {uR"(C:\a\.\.\b\)", true, uR"(C:\a\b\)"},
        // The rules read one character at a time, so a ".." need not be a
        // whole component and what follows it stays in its place.
        {uR"(C:\a\b\..x)", true, uR"(C:\ax)"}, // x takes the place of the separator before b
        {uR"(\..x)", true, uR"(\)"},           // a restart also passes the character after the dots
        {uR"(\a\...\b)", true, uR"(\\b)"},
        {uR"(a//b/..)", true, uR"(a/)"}, // runs are not collapsed: only the separator before b goes
        {uR"(a//b/....)", true, uR"(\)"},
        {uR"(...\x)", true, uR"(.\x)"},
        {uR"(.....)", true, uR"(.)"},
        {uR"(a\.)", true, uR"(a\.)"},    // a final "." has no separator to go with
        {uR"(1:.\y)", true, uR"(1:y)"},  // a "." after any ':' goes with its separator
        {uR"(1:\..)", false, uR"(1:\)"}, // any character and ':' are a drive root to ".."
        {uR"(::\..)", true, uR"(\)"},
        {uR"(a\b:\..)", true, uR"(a)"},
        {uR"(\\..\x)", true, uR"(\\x)"}, // two separators at the start are a root
        {uR"(\/..\x)", true, uR"(\\x)"},
        {uR"(\\srv:\..)", true, uR"(\)"}, // a name ending in ':' is no UNC server
        {uR"(\\srv\share\..)", true, uR"(\\srv)"},
        {uR"(C:\a\..\..\b)", false, uR"(C:\)"},
    };
    // Counts rows from 0 for the failure messages, since an expectation inside the loop would
    // otherwise not tell which row it came from.
    int i = 0;
    for (const Row& r : rows) {
        // Exactly the room the rule promises (source length + 2), so a
        // sanitizer catches a write beyond it.
        std::vector<GWCHAR> out(U(r.source).size() + 2, u'#');
        EXPECT_EQ(GuPathCanonicalizeW(out.data(), r.source), r.ok) << "row " << i;
        // The output is compared on the false rows too, so a failing call still has to leave a
        // terminated text. The buffer starts without any zero, which means the terminator must
        // come from the call.
        EXPECT_EQ(U(out.data()), U(r.expected)) << "row " << i;
        // The two extra units are really used: "C:" grows to "C:\", three characters and a
        // terminator, which is 2 + 2. The empty source becomes "\" and fills 0 + 2.
        std::vector<char> narrow(U(r.source).size() + 2, '#');
        EXPECT_EQ(GuPathCanonicalizeA(narrow.data(), N(r.source).c_str()), r.ok) << "row " << i;
        EXPECT_EQ(std::string(narrow.data()), N(r.expected)) << "row " << i;
        ++i;
    }
    // Left uninitialised because only the results of the two calls with a null argument are
    // checked, and the array is not read.
    GWCHAR out[8];
    EXPECT_FALSE(GuPathCanonicalizeW(nullptr, u"a"));
    EXPECT_FALSE(GuPathCanonicalizeW(out, nullptr));
}

// The form joined paths take: a relative text stays relative.
TEST(GuPathCanonicalize, JoinedKeepsRelativeTextsRelative)
{
    // A ".." that finds no component to remove is kept here: in a\..\..\b the first one removes a,
    // the second stays, and the result is ..\b. A text that cancels out completely becomes "." and
    // not an empty path. Separators are also unified, so a//b gives a\b, where the plain form
    // would keep the run.
    struct Row {
        const GWCHAR* source;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(..\a)", uR"(..\a)"},      {uR"(..\..\a\b)", uR"(..\..\a\b)"},
        {uR"(a\..\..\b)", uR"(..\b)"}, {uR"(a\..\b)", uR"(b)"},
        {uR"(a\..)", uR"(.)"},         {uR"(.\a\.\b\)", uR"(a\b\)"},
        {uR"(a//b)", uR"(a\b)"},       {uR"(C:\a\..\b)", uR"(C:\b)"}, // absolute texts keep the plain rule
        {uR"(\a\..\..\b)", uR"(\b)"},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::vector<GWCHAR> out(U(r.source).size() + 2, u'#');
        // No row fails, since none of them climbs above a drive root. The rooted text \a\..\..\b
        // stops at its leading separator and still counts as a success.
        EXPECT_TRUE(duvuro::detail::PathCanonicalizeJoined(out.data(), r.source)) << "row " << i;
        EXPECT_EQ(U(out.data()), U(r.expected)) << "row " << i;
        ++i;
    }
}

// Normalizing only rewrites separators: '/' turns into '\' and a run shrinks to one. Dots are left
// to the canonical forms.
TEST(GuPathNormalize, SeparatorRuns)
{
    // A leading pair is kept only when both separators are the same character, so //srv/sh becomes
    // \\srv\sh while \/srv shrinks to \srv. A longer run of '\' at the start, as in \\\x, shrinks
    // to the pair.
    struct Row {
        const GWCHAR* text;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(a//b\\c/)", uR"(a\b\c\)"},
        {uR"(//srv/sh)", uR"(\\srv\sh)"},
        {uR"(\/srv)", uR"(\srv)"},
        {uR"(\\\x)", uR"(\\x)"},
        {u"", u""},
        {u"abc", u"abc"},
    };
    int i = 0;
    for (const Row& r : rows) {
        Buffer b(r.text);
        GWCHAR* end = GuPathNormalizeW(b.Data());
        EXPECT_EQ(b.Text(), U(r.expected)) << "row " << i;
        EXPECT_EQ(end, b.Data() + b.Text().size()) << "row " << i;
        // The string's own storage is enough because normalizing does not lengthen a text. For the
        // empty row the first element is the string's terminator, which the call may read.
        std::string narrow = N(r.text);
        GuPathNormalizeA(&narrow[0]);
        // Rebuilt from c_str() because the string object keeps its old size after the text was
        // shortened in place. Comparing the object itself would include the units behind the new
        // terminator.
        EXPECT_EQ(std::string(narrow.c_str()), N(r.expected)) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuPathNormalizeW(nullptr), nullptr);
}

// ---- joining --------------------------------------------------------------------------------------

TEST(GuPathCombine, Joins)
{
    // A file that starts with a separator is still joined below the folder, so C:/x/ and /y give
    // C:\x\y. A missing or empty file skips the clean-up and copies the folder with its '/'
    // intact. An empty or null folder yields the file in its canonical form, and only two nulls,
    // or a climb above a root, give a null result.
    struct Row {
        const GWCHAR* folder;
        const GWCHAR* file;
        const GWCHAR* expected; // null: the result is null
    } rows[] = {
        {uR"(C:\a)", uR"(..\b)", uR"(C:\b)"},
        {uR"(C:/x/)", uR"(/y)", uR"(C:\x\y)"},
        {uR"(C:/a)", u"", uR"(C:/a)"}, // the folder copied as it stands
        {uR"(C:/a)", nullptr, uR"(C:/a)"},
        {u"", u"b", u"b"}, // the file alone, never an unfilled buffer
        {nullptr, uR"(x\.\y)", uR"(x\y)"},
        {nullptr, uR"(\x)", uR"(\x)"},
        {nullptr, u"", u""},
        {nullptr, nullptr, nullptr},
        {uR"(..\logs)", u"x", uR"(..\logs\x)"}, // a relative folder stays relative
        {u"a", uR"(..\..\b)", uR"(..\b)"},
        {u"a", u"..", u"."},
        {uR"(C:\)", u"..", nullptr}, // ".." above a drive root
        {uR"(\\srv\share)", u"f", uR"(\\srv\share\f)"},
    };
    int i = 0;
    for (const Row& r : rows) {
        // Starts with a visible text so that a call that returns success without writing is
        // noticed, above all in the row that expects an empty result.
        Buffer d(u"garbage");
        GWCHAR* result = GuPathCombineW(d.Data(), r.folder, r.file);
        // For a null result only the pointer is checked; the test makes no promise about what the
        // destination holds then.
        if (!r.expected) {
            EXPECT_EQ(result, nullptr) << "row " << i;
        } else {
            EXPECT_EQ(result, d.Data()) << "row " << i;
            EXPECT_EQ(d.Text(), U(r.expected)) << "row " << i;
        }
        std::vector<char> narrow(GU_MAX_PATH, 'x');
        // A null argument gets an empty string here only to have something to declare. The call
        // below passes a real null for it, because null and empty differ: two nulls give a null
        // result, while a null folder with an empty file gives "".
        std::string folder = r.folder ? N(r.folder) : "", file = r.file ? N(r.file) : "";
        char* narrowResult =
            GuPathCombineA(narrow.data(), r.folder ? folder.c_str() : nullptr, r.file ? file.c_str() : nullptr);
        EXPECT_EQ(narrowResult != nullptr, r.expected != nullptr) << "row " << i;
        // The buffer is read only after a success. It was filled with 'x' and has no terminator of
        // its own, so reading it after a failed call could run past its end.
        if (r.expected && narrowResult) {
            EXPECT_EQ(std::string(narrow.data()), N(r.expected)) << "row " << i;
        }
        ++i;
    }
    EXPECT_EQ(GuPathCombineW(nullptr, u"a", u"b"), nullptr);
}

// The longest path is 259 units, as the 260 of GU_MAX_PATH include the terminator. The separator
// that the join adds counts as well.
TEST(GuPathCombine, LengthLimit)
{
    struct Row {
        size_t folderLength;
        const GWCHAR* file;
        bool ok;
    } rows[] = {
        {255, u"abc", true},                                             // 255 + '\' + 3 = 259
        {255, u"abcd", false},                                           // 260
        {258, u"", true},      {259, u"", true},      {260, u"", false}, // a folder of 260 never fits
        {259, u"x", false},    {260, nullptr, false},
    };
    int i = 0;
    for (const Row& r : rows) {
        // "C:\" already supplies three units, so the repeated part is shortened by 3 to bring the
        // folder to exactly folderLength.
        U folder = u"C:\\" + Repeat(u'f', r.folderLength - 3);
        // Exactly 260 units: nothing may be written past them.
        std::vector<GWCHAR> d(GU_MAX_PATH, u'#');
        GWCHAR* result = GuPathCombineW(d.data(), folder.c_str(), r.file);
        EXPECT_EQ(result != nullptr, r.ok) << "row " << i;
        if (result) {
            // A null or empty file adds no separator, which is why a folder of 259 units still
            // fits with one of them but not with "x", where the total would be 259 + 1 + 1 = 261.
            U expected = folder + (r.file && *r.file ? u"\\" + U(r.file) : U());
            EXPECT_EQ(U(d.data()), expected) << "row " << i;
        }
        ++i;
    }
}

// Here the path is both the first input and the destination, so the join must not destroy its own
// source before it knows that it succeeds.
TEST(GuPathAppend, ToItsOwnBuffer)
{
    // In the third row two of the ".." use up b and a and the third one meets C:\, so the call
    // fails and C:\a\b must still be there in full. In the last row logs is used up by the first
    // ".." and the second one stays, giving ..\x. A null addition is a success that changes
    // nothing.
    struct Row {
        const GWCHAR* path;
        const GWCHAR* more;
        bool ok;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(C:\a)", uR"(\\b)", true, uR"(C:\a\b)"},
        {uR"(C:\a)", nullptr, true, uR"(C:\a)"},
        {uR"(C:\a\b)", uR"(..\..\..)", false, uR"(C:\a\b)"}, // a failed join leaves the path
        {uR"(logs)", uR"(..\..\x)", true, uR"(..\x)"},
    };
    int i = 0;
    for (const Row& r : rows) {
        Buffer b(r.path);
        EXPECT_EQ(GuPathAppendW(b.Data(), r.more), r.ok) << "row " << i;
        EXPECT_EQ(b.Text(), U(r.expected)) << "row " << i;
        ++i;
    }
}

// ---- separators at the end ------------------------------------------------------------------------

TEST(GuPathSeparator, AddAtTheLimit)
{
    // With 258 units the separator makes 259 and just fits. A text of 259 units is refused even if
    // it already ends in a separator and would need no change. An empty text is accepted but stays
    // empty, since a separator would turn it into a root.
    struct Row {
        U text;
        bool ok;
        U expected;
    } rows[] = {
        {Repeat(u'a', 258), true, Repeat(u'a', 258) + u"\\"},
        {Repeat(u'a', 259), false, Repeat(u'a', 259)},
        {Repeat(u'a', 258) + u"\\", false, Repeat(u'a', 258) + u"\\"},
        {u"", true, u""},
        {u"x/", true, u"x/"},
        {u"x", true, u"x\\"},
    };
    int i = 0;
    for (const Row& r : rows) {
        Buffer b(r.text.c_str());
        GWCHAR* end = GuPathAddSeparatorW(b.Data());
        EXPECT_EQ(end != nullptr, r.ok) << "row " << i;
        // On success the pointer is the terminator behind the separator: "x" becomes "x\" and the
        // result is the start plus 2.
        if (end) {
            EXPECT_EQ(end, b.Data() + r.expected.size()) << "row " << i;
        }
        // Checked for refused rows as well, where the text has to be unchanged.
        EXPECT_EQ(b.Text(), r.expected) << "row " << i;
        std::string narrow = N(r.text);
        // Adding can lengthen the text, so the narrow string is enlarged to the full path size
        // first. The zeros that fill it up also terminate the text.
        narrow.resize(GU_MAX_PATH, '\0');
        EXPECT_EQ(GuPathAddSeparatorA(&narrow[0]) != nullptr, r.ok) << "row " << i;
        EXPECT_EQ(std::string(narrow.c_str()), N(r.expected)) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuPathAddSeparatorW(nullptr), nullptr);
}

TEST(GuPathSeparator, RemoveEveryTrailingOne)
{
    struct Row {
        U text;
        bool ok;
        U expected;
    } rows[] = {
        {uR"(C:\)", true, u"C:"},
        {uR"(\\)", true, u""},
        {uR"(a\/)", true, u"a"},
        {u"a", true, u"a"},
        {Repeat(u'a', 258) + u"\\", true, Repeat(u'a', 258)},
        {Repeat(u'a', 259), true, Repeat(u'a', 259)},
        {u"", false, u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        Buffer b(r.text.c_str());
        GWCHAR* end = GuPathRemoveSeparatorW(b.Data());
        EXPECT_EQ(end != nullptr, r.ok) << "row " << i;
        // The pointer is the new terminator, so for a\/ it is the start plus 1. The test for null
        // comes first because the empty row returns none.
        if (end) {
            EXPECT_EQ(end, b.Data() + r.expected.size()) << "row " << i;
        }
        EXPECT_EQ(b.Text(), r.expected) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuPathRemoveSeparatorW(nullptr), nullptr);
}

// ---- cutting ----------------------------------------------------------------------------------------

TEST(GuPathCut, RemoveFileSpec)
{
    // The cut is made at the last separator or ':' and takes that character too. So C:\b.txt
    // leaves C: without its root, and C:b leaves just C. A text with neither of them is reported
    // as false and stays as it is.
    struct Row {
        const GWCHAR* text;
        bool ok;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(C:\a\b.txt)", true, uR"(C:\a)"},
        {uR"(C:\b.txt)", true, u"C:"},
        {uR"(\b)", true, u""},
        {u"C:b", true, u"C"},
        {u"b", false, u"b"},
        {uR"(a/b)", true, u"a"},
    };
    int i = 0;
    for (const Row& r : rows) {
        Buffer b(r.text);
        EXPECT_EQ(GuPathRemoveFileSpecW(b.Data()), r.ok) << "row " << i;
        EXPECT_EQ(b.Text(), U(r.expected)) << "row " << i;
        ++i;
    }
}

TEST(GuPathCut, RemoveLastComponent)
{
    struct Row {
        const GWCHAR* text;
        bool ok;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(C:\a\b\)", true, uR"(C:\a\)"}, {uR"(C:\a\b)", true, uR"(C:\a\)"}, {uR"(C:\)", false, u"C:"},
        {uR"(\b)", true, uR"(\)"},          {u"abc", false, u"abc"},           {u"", false, u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        Buffer b(r.text);
        EXPECT_EQ(GuPathRemoveLastComponentW(b.Data()), r.ok) << "row " << i;
        EXPECT_EQ(b.Text(), U(r.expected)) << "row " << i;
        ++i;
    }
}

// The cut is at the last dot of the last component, a leading dot or one
// before a space included; a dot inside a folder name is never cut.
TEST(GuPathCut, RemoveFileExt)
{
    struct Row {
        const GWCHAR* text;
        bool ok;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(C:\d\f.txt)", true, uR"(C:\d\f)"},
        {u"x.tar.gz", true, u"x.tar"},
        {uR"(dir.d\file)", false, uR"(dir.d\file)"},
        {uR"(C:\my.dir\)", false, uR"(C:\my.dir\)"},
        {u".hidden", true, u""},
        {u"a b.c d", true, u"a b"},
        {uR"(d/.cfg)", true, uR"(d/)"},
        {u"a.", true, u"a"},
        {u"name", false, u"name"},
        {u"", false, u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        Buffer b(r.text);
        EXPECT_EQ(GuPathRemoveFileExtW(b.Data()), r.ok) << "row " << i;
        EXPECT_EQ(b.Text(), U(r.expected)) << "row " << i;
        std::string narrow = N(r.text);
        EXPECT_EQ(GuPathRemoveFileExtA(&narrow[0]), r.ok) << "row " << i;
        EXPECT_EQ(std::string(narrow.c_str()), N(r.expected)) << "row " << i;
        ++i;
    }
}

// ---- finding ------------------------------------------------------------------------------------------

TEST(GuPathFind, Extension)
{
    // The offset is that of the last dot: in x.tar.gz the dots are at 1 and 5, and 5 is expected.
    // A space after the dot discards it, while a space before it does no harm, as "a b.c" with
    // offset 3 shows.
    struct Row {
        const GWCHAR* text;
        int offset; // -1: the start of the text (no extension)
    } rows[] = {
        {uR"(dir.x\file)", -1}, {u"a b.c d", -1}, // " " resets the search
        {u"x.tar.gz", 5},       {u"a:b.c", 3},    // ":" does not
        {u".hidden", -1},       {uR"(d/.cfg)", 2}, {u"a b.c", 3}, {u"name", -1}, {u"", -1},
    };
    int i = 0;
    for (const Row& r : rows) {
        const GWCHAR* found = GuPathFindExtensionW(r.text);
        // No extension is reported as the start of the text. The leading dot of .hidden is at
        // offset 0 as well, so the result for it equals the one for a text with no dot.
        EXPECT_EQ(found - r.text, r.offset < 0 ? 0 : r.offset) << "row " << i;
        // Held in a variable because the result points into the argument. Both c_str() calls must
        // refer to the same living string for the difference to mean an offset.
        std::string narrow = N(r.text);
        EXPECT_EQ(GuPathFindExtensionA(narrow.c_str()) - narrow.c_str(), r.offset < 0 ? 0 : r.offset) << "row " << i;
        ++i;
    }
}

TEST(GuPathFind, FileNameAndNextComponent)
{
    struct Row {
        const GWCHAR* text;
        const GWCHAR* fileName;
        const GWCHAR* next; // null: a null result
    } rows[] = {
        {uR"(C:\a\b.txt)", u"b.txt", uR"(a\b.txt)"},
        {uR"(C:\a\)", uR"(a\)", uR"(a\)"},
        {uR"(a\b\c)", u"c", uR"(b\c)"},
        {uR"(\\srv\sh)", u"sh", uR"(srv\sh)"},
        {uR"(a\)", uR"(a\)", u""},
        {u"file", u"file", u""},
        {uR"(\)", uR"(\)", u""},
        {u"", u"", nullptr},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(U(GuPathFindFileNameW(r.text)), U(r.fileName)) << "row " << i;
        const GWCHAR* next = GuPathFindNextComponentW(r.text);
        if (!r.next) {
            EXPECT_EQ(next, nullptr) << "row " << i;
        } else {
            EXPECT_EQ(U(next ? next : u"<null>"), U(r.next)) << "row " << i;
        }
        ++i;
    }
    EXPECT_EQ(GuPathFindNextComponentW(static_cast<const GWCHAR*>(nullptr)), nullptr);
}

// ---- splitting and composing -----------------------------------------------------------------------

TEST(GuPathSplit, Parts)
{
    // The extension starts at the last dot of the last component, so b.c.d splits into b.c and .d,
    // and .profile has an empty name. The drive is taken from any character before ':', as 1:x
    // shows. Drive and folder keep their ':' and separators, so the four parts put together give
    // the path again.
    struct Row {
        U path;
        int result;
        const GWCHAR* drive;
        const GWCHAR* folder;
        U name;
        const GWCHAR* extension;
    } rows[] = {
        {uR"(C:\dir\file.txt)", 1, u"C:", uR"(\dir\)", u"file", u".txt"},
        {uR"(a\b.c.d)", 1, u"", uR"(a\)", u"b.c", u".d"},
        {u".profile", 1, u"", u"", u"", u".profile"},
        {u"1:x", 1, u"1:", u"", u"x", u""},
        {uR"(dir.x\file)", 1, u"", uR"(dir.x\)", u"file", u""},
        {uR"(C:/a/)", 1, u"C:", u"/a/", u"", u""},
        {u"\\" + Repeat(u'n', 256), 1, u"", uR"(\)", Repeat(u'n', 256), u""},
        // A last component of 257: the folder before it is written, the rest not.
        {u"\\" + Repeat(u'n', 257), -1, u"", uR"(\)", u"#", u"#"},
    };
    int i = 0;
    for (const Row& r : rows) {
        // Each output starts as "#", which separates a part written as empty from a part not
        // written at all. The row with result -1 depends on this: its name and extension still
        // read "#".
        Buffer drive(u"#"), folder(u"#"), name(u"#"), extension(u"#");
        EXPECT_EQ(GuPathSplitW(r.path.c_str(), drive.Data(), folder.Data(), name.Data(), extension.Data()), r.result)
            << "row " << i;
        EXPECT_EQ(drive.Text(), U(r.drive)) << "row " << i;
        EXPECT_EQ(folder.Text(), U(r.folder)) << "row " << i;
        EXPECT_EQ(name.Text(), r.name) << "row " << i;
        EXPECT_EQ(extension.Text(), U(r.extension)) << "row " << i;
        ++i;
    }
    // A null path has a result of its own, 0, apart from 1 for success and -1 for a part that is
    // too long.
    EXPECT_EQ(GuPathSplitW(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // A long folder part that is not asked for does not stop the name.
    U longFolder = u"\\" + Repeat(u'd', 257) + u"\\f.x";
    // The folder part is 1 + 257 + 1 = 259 units, longer than the last component may be. Only the
    // name is requested, so the other three outputs are null and the split must skip them.
    Buffer name;
    EXPECT_EQ(GuPathSplitW(longFolder.c_str(), nullptr, nullptr, name.Data(), nullptr), 1);
    EXPECT_EQ(name.Text(), u"f");
}

TEST(GuPathMake, PartsAndLimit)
{
    // Missing punctuation is supplied: D gets its ':', \dir its closing '\' and txt its dot. What
    // is there already is not doubled, so \dir/ keeps its '/' as the end. Null and empty parts add
    // nothing.
    struct Row {
        const GWCHAR* drive;
        const GWCHAR* folder;
        U name;
        const GWCHAR* extension;
        // The limit is again 259 units. A name of 257 with ".e" gives 259 and fits, while 258 with
        // ".e" gives 260 and returns -2 with an empty text.
        int result;
        U expected;
    } rows[] = {
        {u"D", uR"(\dir)", u"file", u"txt", 0, uR"(D:\dir\file.txt)"},
        {u"C:", uR"(\dir/)", u"f", u".e", 0, uR"(C:\dir/f.e)"},
        {nullptr, nullptr, u"n", nullptr, 0, u"n"},
        {u"", u"", u"", u"", 0, u""},
        {nullptr, nullptr, Repeat(u'n', 259), nullptr, 0, Repeat(u'n', 259)},
        {nullptr, nullptr, Repeat(u'n', 260), nullptr, -2, u""},
        {nullptr, nullptr, Repeat(u'n', 257), u"e", 0, Repeat(u'n', 257) + u".e"},
        {nullptr, nullptr, Repeat(u'n', 258), u"e", -2, u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        // Filled without a zero, so the empty text expected after -2 must have been written by the
        // call.
        std::vector<GWCHAR> d(GU_MAX_PATH, u'#');
        EXPECT_EQ(GuPathMakeW(d.data(), r.drive, r.folder, r.name.c_str(), r.extension), r.result) << "row " << i;
        EXPECT_EQ(U(d.data()), r.expected) << "row " << i;
        ++i;
    }
    // A null destination returns -1, which differs from the -2 for a path that is too long.
    EXPECT_EQ(GuPathMakeW(nullptr, u"C", nullptr, nullptr, nullptr), -1);
}

// ---- relating paths ------------------------------------------------------------------------------------

TEST(GuPathCommonPrefix, Lengths)
{
    // The common part ends at a whole component: C:\a\b and C:\a\c share C:\a, 4 units, without
    // the separator behind it. At a drive root the separator is included, so C:\a and C:\b share
    // 3. Two leading backslashes alone are no common part, so \\a and \\b give 0.
    struct Row {
        const GWCHAR* first;
        const GWCHAR* second;
        int wide;
        // The text comes from the first path, so c:\A is expected with its own case. When two
        // given paths share nothing the output is not written and stays "#". With a null first
        // path the second one is copied out although the length is 0, and two nulls give an empty
        // text.
        const GWCHAR* output;
        int narrow; // the narrow form stops at any difference, '\' against '/' too
    } rows[] = {
        {uR"(C:\a\b)", uR"(C:\a\c)", 4, uR"(C:\a)", 4},
        {uR"(C:\a)", uR"(C:\b)", 3, uR"(C:\)", 3},
        {uR"(c:\A\x)", uR"(C:/a/y)", 4, uR"(c:\A)", 3},
        {uR"(C:\a)", uR"(C:\a\b)", 4, uR"(C:\a)", 4},
        {uR"(C:\a\b)", uR"(C:\a\b)", 6, uR"(C:\a\b)", 6},
        {uR"(\\s\a)", uR"(C:\a)", 0, u"#", 0},
        {uR"(\\s\a\b)", uR"(\\s\a\c)", 5, uR"(\\s\a)", 5},
        {uR"(\\a)", uR"(\\b)", 0, u"#", 0},
        {u"abc", u"abd", 0, u"#", 0},
        {nullptr, uR"(x\y)", 0, uR"(x\y)", 0},
        {nullptr, nullptr, 0, u"", 0},
    };
    int i = 0;
    for (const Row& r : rows) {
        Buffer out(u"#");
        EXPECT_EQ(GuPathCommonPrefixW(r.first, r.second, out.Data()), r.wide) << "row " << i;
        EXPECT_EQ(out.Text(), U(r.output)) << "row " << i;
        std::string a = r.first ? N(r.first) : "", b = r.second ? N(r.second) : "";
        // Passes no output buffer, which also shows that the length can be asked for alone.
        EXPECT_EQ(GuPathCommonPrefixA(r.first ? a.c_str() : nullptr, r.second ? b.c_str() : nullptr, nullptr), r.narrow)
            << "row " << i;
        ++i;
    }
}

TEST(GuPathRelativePathTo, Examples)
{
    // From a file the climb starts at its folder: f.txt lies in C:\a\b, one ".." leads to C:\a,
    // and x\y.txt follows. From a folder its last component counts as a level too. A target below
    // the start gets ".\" in front. Paths with no common root fail and set the output to empty.
    struct Row {
        const GWCHAR* from;
        bool fromIsFolder;
        const GWCHAR* to;
        bool toIsFolder;
        bool ok;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(C:\a\b\f.txt)", false, uR"(C:\a\x\y.txt)", false, true, uR"(..\x\y.txt)"},
        {uR"(C:\a\b\)", true, uR"(C:\a\b\c)", true, true, uR"(.\c)"},
        {uR"(C:\a)", true, uR"(D:\a)", true, false, u""},
        {uR"(C:\a\b\c)", true, uR"(C:\a)", true, true, uR"(..\..)"},
        {uR"(C:\a)", true, uR"(C:\a\b\c.txt)", false, true, uR"(.\b\c.txt)"},
        {uR"(C:\a)", true, uR"(\\s\a)", true, false, u""},
    };
    int i = 0;
    for (const Row& r : rows) {
        Buffer out(u"#");
        EXPECT_EQ(GuPathRelativePathToW(out.Data(), r.from, r.fromIsFolder, r.to, r.toIsFolder), r.ok) << "row " << i;
        EXPECT_EQ(out.Text(), U(r.expected)) << "row " << i;
        std::vector<char> narrow(GU_MAX_PATH, '#');
        EXPECT_EQ(
            GuPathRelativePathToA(narrow.data(), N(r.from).c_str(), r.fromIsFolder, N(r.to).c_str(), r.toIsFolder),
            r.ok)
            << "row " << i;
        EXPECT_EQ(std::string(narrow.data()), N(r.expected)) << "row " << i;
        ++i;
    }
    Buffer out;
    // Three units of "C:\" and 257 more make 260, one too many for a path with its terminator.
    U tooLong = u"C:\\" + Repeat(u'a', 257);
    EXPECT_FALSE(GuPathRelativePathToW(out.Data(), tooLong.c_str(), true, uR"(C:\a)", true));
    EXPECT_FALSE(GuPathRelativePathToW(nullptr, uR"(C:\a)", true, uR"(C:\a)", true));
    // '\' against '/' ends the narrow form's common part where the wide one goes on.
    std::vector<char> narrow(GU_MAX_PATH, '#');
    // The narrow form shares only "C:", so it climbs over b and a with two ".." and then adds the
    // rest of the target, /a/b/c, with its own separators.
    EXPECT_TRUE(GuPathRelativePathToA(narrow.data(), R"(C:\a\b)", true, "C:/a/b/c", true));
    EXPECT_EQ(std::string(narrow.data()), R"(..\../a/b/c)");
    // The wide form takes '\' and '/' as equal and finds all of C:\a\b in the target. What remains
    // is /c, placed behind the ".".
    EXPECT_TRUE(GuPathRelativePathToW(out.Data(), uR"(C:\a\b)", true, u"C:/a/b/c", true));
    EXPECT_EQ(out.Text(), u"./c");
}

// ---- shortening and quotes -------------------------------------------------------------------------------

TEST(GuPathAbbreviateName, Examples)
{
    // The full first path has 26 units. With 20 allowed, C:\...\dir3\file.txt takes 3 + 4 + 5 + 8
    // = 20 and fits exactly, so the maximum does not count the terminator. With 16 the dir3 part
    // has to go as well, leaving 15. For a UNC path the server and share stay together as the
    // head.
    struct Row {
        const GWCHAR* path;
        int maximum;
        // Decides what happens when even the bare file name is too long: true keeps it whole
        // beyond the maximum, as with 16 units against 8, and false empties the text.
        bool keep;
        // The length of the shortened text, but 0 has two meanings: the path already fits and is
        // unchanged, as with a maximum of 26, or nothing fits and the text is now empty.
        int result;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(C:\dir1\dir2\dir3\file.txt)", 20, false, 20, uR"(C:\...\dir3\file.txt)"},
        {uR"(C:\dir1\dir2\dir3\file.txt)", 16, false, 15, uR"(C:\...\file.txt)"},
        {uR"(C:\dir1\dir2\dir3\file.txt)", 14, false, 8, u"file.txt"}, // head and "\...\" do not fit
        {uR"(C:\dir1\dir2\dir3\file.txt)", 26, false, 0, uR"(C:\dir1\dir2\dir3\file.txt)"},
        {uR"(C:\dir1\verylongname.txt)", 8, true, 16, u"verylongname.txt"},
        {uR"(C:\dir1\verylongname.txt)", 8, false, 0, u""},
        {uR"(\\server\share\d1\d2\f.txt)", 25, false, 24, uR"(\\server\share\...\f.txt)"},
        {uR"(\\server\share\d1\d2\f.txt)", 23, false, 5, u"f.txt"},
        {uR"(C:\a\b)", 0, false, 0, u""}, // no room at all: nothing is written before the text
        {uR"(C:\a\b)", 0, true, 1, u"b"},
    };
    int i = 0;
    for (const Row& r : rows) {
        Buffer b(r.path);
        EXPECT_EQ(GuPathAbbreviateNameW(b.Data(), r.maximum, r.keep), r.result) << "row " << i;
        EXPECT_EQ(b.Text(), U(r.expected)) << "row " << i;
        std::string narrow = N(r.path);
        EXPECT_EQ(GuPathAbbreviateNameA(&narrow[0], r.maximum, r.keep), r.result) << "row " << i;
        EXPECT_EQ(std::string(narrow.c_str()), N(r.expected)) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuPathAbbreviateNameW(nullptr, 10, true), 0);
}

TEST(GuPathUnquoteSpaces, Quotes)
{
    // Only a quote in first position opens. Everything up to the next quote is kept, and without a
    // closing quote the text becomes empty, so "abc with its single leading quote is lost. A quote
    // further on has no effect.
    struct Row {
        const GWCHAR* text;
        const GWCHAR* expected;
    } rows[] = {
        {u"\"a b\"", u"a b"}, {u"\"abc", u""},
        {u"abc\"", u"abc\""}, {u"\"", u""}, // a lone quote opens and never closes
        {u"\"\"", u""},       {u"a \"b\"", u"a \"b\""},
    };
    int i = 0;
    for (const Row& r : rows) {
        // Exactly the text's own room.
        U text(r.text);
        // The vector has room for the characters and the terminator added next, so a write beyond
        // the original text leaves the allocation, where a sanitizer can see it.
        std::vector<GWCHAR> b(text.begin(), text.end());
        b.push_back(0);
        GuPathUnquoteSpacesW(b.data());
        EXPECT_EQ(U(b.data()), U(r.expected)) << "row " << i;
        std::string narrow = N(r.text);
        GuPathUnquoteSpacesA(&narrow[0]);
        EXPECT_EQ(std::string(narrow.c_str()), N(r.expected)) << "row " << i;
        ++i;
    }
    // There is no result to check; the call just has to return with a null text.
    GuPathUnquoteSpacesW(nullptr);
}

// ---- simple tests -----------------------------------------------------------------------------------------

TEST(GuPathTests, DriveUncRelative)
{
    // A drive needs a letter, so 1:x counts as relative, although the split above accepts "1:" as
    // a drive. UNC needs two equal separators at the start, while the server-share test also takes
    // the mixed pair in \/s\h. That test wants exactly two components: a closing separator or a
    // third component makes it false.
    struct Row {
        const GWCHAR* text;
        bool drive;
        bool unc;
        bool serverShare;
        // Relative means neither a drive nor a leading separator. C:file therefore is not
        // relative, whereas an empty text and a null one are.
        bool relative;
    } rows[] = {
        {uR"(C:\a)", true, false, false, false},    {u"C:file", true, false, false, false},
        {u"1:x", false, false, false, true},        {uR"(\\s\h)", false, true, true, false},
        {uR"(\/s\h)", false, false, true, false},   {uR"(//s/h)", false, true, true, false},
        {uR"(\\s)", false, true, false, false},     {uR"(\\s\h\)", false, true, false, false},
        {uR"(\\s\h\d)", false, true, false, false}, {uR"(\/s)", false, false, false, false},
        {uR"(a\b)", false, false, false, true},     {u"", false, false, false, true},
        {u"C", false, false, false, true},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuPathIsDriveNameW(r.text), r.drive) << "row " << i;
        EXPECT_EQ(GuPathIsUNCW(r.text), r.unc) << "row " << i;
        EXPECT_EQ(GuPathIsUNCServerShareW(r.text), r.serverShare) << "row " << i;
        EXPECT_EQ(GuPathIsRelativeW(r.text), r.relative) << "row " << i;
        std::string narrow = N(r.text);
        EXPECT_EQ(GuPathIsDriveNameA(narrow.c_str()), r.drive) << "row " << i;
        EXPECT_EQ(GuPathIsUNCServerShareA(narrow.c_str()), r.serverShare) << "row " << i;
        ++i;
    }
    EXPECT_TRUE(GuPathIsRelativeW(nullptr));
    EXPECT_FALSE(GuPathIsDriveNameW(u"C:", 1)); // a given length of 1 holds no drive
    EXPECT_FALSE(GuPathIsUNCW(nullptr));
}

// ---- the file system -----------------------------------------------------------------------------------------

namespace {

// The root of the folder's file system in the library's form: 'X:\' on
// Windows, '\' on POSIX.
U RootOf(const U& path) { return GuPathIsDriveNameW(path.c_str()) ? path.substr(0, 3) : U(u"\\"); }

} // namespace

// The wide and narrow forms are asked the same questions, and no row is both a file and a folder.
TEST(GuPathFileSystem, Existence)
{
    TempFolder tmp;
    // The set-up uses ASSERT because the rows mean nothing without the folder and its contents,
    // while the checks use EXPECT so that one bad row does not hide the rest.
    ASSERT_TRUE(tmp.Made());
    ASSERT_TRUE(WriteFile(tmp / u"f.txt", "x"));
    ASSERT_TRUE(os::FolderCreate((tmp / u"sub").c_str()));
    // A folder is found with one trailing separator, with two, and with '/' in place of '\'. An
    // empty path is neither a file nor a folder, not the current folder.
    struct Row {
        U path;
        bool file;
        bool folder;
    } rows[] = {
        {tmp / u"f.txt", true, false},
        {tmp / u"sub", false, true},
        {tmp / u"sub\\", false, true},
        {tmp / u"sub\\\\", false, true},
        {tmp.Path() + u"/sub/", false, true},
        {tmp / u"none", false, false},
        {RootOf(tmp.Path()), false, true}, // a root is a folder ('/' on POSIX)
        {u"", false, false},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuPathFileExistsW(r.path.c_str()), r.file) << "row " << i;
        EXPECT_EQ(GuPathDirectoryExistsW(r.path.c_str()), r.folder) << "row " << i;
        EXPECT_EQ(GuPathFileExistsA(N(r.path).c_str()), r.file) << "row " << i;
        EXPECT_EQ(GuPathDirectoryExistsA(N(r.path).c_str()), r.folder) << "row " << i;
        ++i;
    }
    EXPECT_FALSE(GuPathFileExistsW(nullptr));
    EXPECT_FALSE(GuPathDirectoryExistsW(nullptr));
}

// Both questions are asked about the same paths, since a path that is no folder can still name a
// file that could be written.
TEST(GuPathFileSystem, WriteAccess)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    ASSERT_TRUE(WriteFile(tmp / u"f.txt", "x"));
    // For nodir the folder question is false because it does not exist, yet the file question is
    // true: as a file name it lies in the temporary folder, which is writable. One level deeper,
    // nodir\missing.txt has no existing folder to answer for it and both are false.
    struct Row {
        U path;
        bool folderAccess;
        bool fileAccess;
    } rows[] = {
        {tmp.Path(), true, true}, // a folder path: the folder it lies in answers
        {tmp.Path() + u"\\", true, true},
        {tmp / u"f.txt", false, true},
        {tmp / u"missing.txt", false, true}, // a missing file: its folder answers
        {tmp / u"nodir\\missing.txt", false, false},
        {tmp / u"nodir", false, true},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuPathDirectoryHasWriteAccessW(r.path.c_str()), r.folderAccess) << "row " << i;
        EXPECT_EQ(GuPathFileHasWriteAccessW(r.path.c_str()), r.fileAccess) << "row " << i;
        ++i;
    }
    // The narrow forms answer only for what exists.
    EXPECT_TRUE(GuPathDirectoryHasWriteAccessA(N(tmp.Path()).c_str()));
    EXPECT_TRUE(GuPathFileHasWriteAccessA(N(tmp / u"f.txt").c_str()));
    // The wide form answered true for this same missing file in the table above, so the two widths
    // are not interchangeable here.
    EXPECT_FALSE(GuPathFileHasWriteAccessA(N(tmp / u"missing.txt").c_str()));
    EXPECT_FALSE(GuPathDirectoryHasWriteAccessW(nullptr));
    EXPECT_FALSE(GuPathFileHasWriteAccessW(nullptr));
    // No probe file is left behind.
    EXPECT_EQ(SortedNames(tmp.Path()), std::vector<U>{u"f.txt"});
}

// The attribute is taken away and given back on one file, so the two answers can differ only
// because of it.
TEST(GuPathFileSystem, ReadOnlyFile)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    U file = tmp / u"ro.txt";
    ASSERT_TRUE(WriteFile(file, "x"));
    ASSERT_TRUE(os::FileSetWritable(file.c_str(), false));
    // The owner's write bit is gone, which answers even where the access test
    // would let a privileged user write.
    EXPECT_FALSE(GuPathFileHasWriteAccessW(file.c_str()));
    // Without this second half, a function that always refused this file would pass the test.
    os::FileSetWritable(file.c_str(), true);
    EXPECT_TRUE(GuPathFileHasWriteAccessW(file.c_str()));
}

// A user's own ".gutf_check" is never opened, emptied or deleted by the probe.
TEST(GuPathFileSystem, ProbeKeepsAUsersFile)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    U own = tmp / u".gutf_check";
    ASSERT_TRUE(WriteFile(own, "mine"));
    EXPECT_TRUE(GuPathDirectoryHasWriteAccessW(tmp.Path().c_str()));
    EXPECT_TRUE(GuPathFileHasWriteAccessW((tmp / u"new.txt").c_str()));
    EXPECT_EQ(ReadFile(own), "mine");
    EXPECT_EQ(SortedNames(tmp.Path()), std::vector<U>{u".gutf_check"});
}

// Names beyond ASCII reach the file system whole, surrogate pairs included.
// The narrow twins take text in the ANSI code page: they find what that page
// can name (everything in UTF-8; in 1252 only Latin-1 names).
TEST(GuPathFileSystem, NamesBeyondAscii)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const unsigned page = os::AnsiCodePage();
    // The narrow expectations below are known for UTF-8 (65001) and 1252 only. On another page the
    // test stops here and does not guess.
    ASSERT_TRUE(page == 65001 || page == 1252) << "no expectations for the ANSI code page " << page;
    // Four bytes for each UTF-16 unit are more than enough, as UTF-8 needs at most three, and one
    // more holds the terminator. A failed conversion gives an empty string, which names no file or
    // folder, and so matches the expected false for names outside the page.
    auto narrow = [](const U& text) {
        std::vector<char> out(4 * text.size() + 1);
        return GuUnicodeToAnsiConv(text.c_str(), 0, out.data(), out.size()) > 0 ? std::string(out.data())
                                                                                : std::string();
    };
    // Collects each name put into the temporary folder, to be compared with the real listing at
    // the end.
    std::vector<U> made;
    int i = 0;
    for (const filetest::ForeignName& row : filetest::kForeignNames) {
        // The folder and the file share one foreign name and differ by ".txt", so both kinds of
        // object are tested with the same characters.
        const U folder = tmp / row.name;
        const U file = folder + u".txt";
        ASSERT_TRUE(WriteFile(file, "x")) << "row " << i;
        ASSERT_TRUE(os::FolderCreate(folder.c_str())) << "row " << i;
        made.push_back(U(row.name));
        made.push_back(U(row.name) + u".txt");

        EXPECT_TRUE(GuPathFileExistsW(file.c_str())) << "row " << i;
        EXPECT_FALSE(GuPathDirectoryExistsW(file.c_str())) << "row " << i;
        EXPECT_FALSE(GuPathFileExistsW(folder.c_str())) << "row " << i;
        EXPECT_TRUE(GuPathDirectoryExistsW(folder.c_str())) << "row " << i;
        EXPECT_TRUE(GuPathDirectoryExistsW((folder + u"\\").c_str())) << "row " << i;
        EXPECT_FALSE(GuPathFileExistsW((folder + u"-none.txt").c_str())) << "row " << i;
        EXPECT_FALSE(GuPathDirectoryExistsW((folder + u"-none").c_str())) << "row " << i;

        EXPECT_TRUE(GuPathDirectoryHasWriteAccessW(folder.c_str())) << "row " << i;
        EXPECT_TRUE(GuPathFileHasWriteAccessW(file.c_str())) << "row " << i;
        // The file does not exist, so its folder answers. The foreign name occurs twice in this
        // path, as the folder and as part of the file name.
        EXPECT_TRUE(GuPathFileHasWriteAccessW((folder + u"\\" + row.name + u".new").c_str())) << "row " << i;
        EXPECT_FALSE(GuPathFileHasWriteAccessW((folder + u"-none\\x.txt").c_str())) << "row " << i;
        ASSERT_TRUE(os::FileSetWritable(file.c_str(), false)) << "row " << i;
        EXPECT_FALSE(GuPathFileHasWriteAccessW(file.c_str())) << "row " << i;
        // Has to come before the narrow checks below, which expect write access to this same file.
        ASSERT_TRUE(os::FileSetWritable(file.c_str(), true)) << "row " << i;
        EXPECT_TRUE(GuPathFileHasWriteAccessW(file.c_str())) << "row " << i;

        // Decides the narrow expectations: UTF-8 can express each of the names, 1252 only the rows
        // marked for it.
        const bool named = page == 65001 || row.in1252;
        EXPECT_EQ(GuPathFileExistsA(narrow(file).c_str()), named) << "row " << i;
        EXPECT_EQ(GuPathDirectoryExistsA(narrow(folder).c_str()), named) << "row " << i;
        EXPECT_EQ(GuPathFileHasWriteAccessA(narrow(file).c_str()), named) << "row " << i;
        EXPECT_EQ(GuPathDirectoryHasWriteAccessA(narrow(folder).c_str()), named) << "row " << i;

        // The probes are gone, and nothing else was made in the folder.
        EXPECT_TRUE(SortedNames(folder).empty()) << "row " << i;
        ++i;
    }
    // The names come back from the folder exactly as they were made.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(SortedNames(tmp.Path()), made);
}

TEST(GuPathFileSystem, NamesInTheCurrentFolder)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    U saved;
    // The current folder belongs to the whole process, so it is saved here and set back at the
    // end. Otherwise later tests in the same run would start in this temporary folder.
    ASSERT_TRUE(os::CurrentFolder(&saved));
    ASSERT_TRUE(os::SetCurrentFolder(tmp.Path().c_str()));
    ASSERT_TRUE(WriteFile(tmp / u"here.txt", "x"));
    // A bare name lies in the current folder; so does a missing one, whose
    // folder answers the write test (cutting the name off would leave the
    // name itself, no folder at all).
    EXPECT_TRUE(GuPathFileExistsW(u"here.txt"));
    // The path has no separator to cut at, so the function must take the current folder in its
    // place. The file is not there, and the answer comes from the folder being writable.
    EXPECT_TRUE(GuPathFileHasWriteAccessW(u"newfile.txt"));
    EXPECT_TRUE(GuPathDirectoryHasWriteAccessW(u"."));
    // The checks above are EXPECT and not ASSERT, so a failing one still gets here and the old
    // folder is restored.
    EXPECT_TRUE(os::SetCurrentFolder(saved.c_str()));
}

#ifndef _WIN32
// Where even a privileged user cannot create a file.
TEST(GuPathFileSystem, PosixUnwritableFolder)
{
    EXPECT_TRUE(GuPathDirectoryExistsW(uR"(\proc)"));
    // The folder exists, as the line before shows, so the refusal is about writing and not about a
    // path that was not found.
    EXPECT_FALSE(GuPathDirectoryHasWriteAccessW(uR"(\proc)"));
    // The file is missing and its folder is asked, which has to give the same refusal as the
    // direct question.
    EXPECT_FALSE(GuPathFileHasWriteAccessW(uR"(\proc\newfile)"));
    // The root is a folder, so the file test must say no to it even though it exists.
    EXPECT_FALSE(GuPathFileExistsW(uR"(\)"));
}

// A UNC root that cannot be queried is tried by changing into it; the
// current folder is the same afterwards.
TEST(GuPathFileSystem, PosixUncRootKeepsCurrentFolder)
{
    U before, after;
    ASSERT_TRUE(os::CurrentFolder(&before));
    // The answer is false since there is no such share, but the failed attempt must also leave the
    // process where it was. Comparing the folder before and after checks that.
    EXPECT_FALSE(GuPathDirectoryExistsW(uR"(\\duvuro-no-such-server\share)"));
    ASSERT_TRUE(os::CurrentFolder(&after));
    EXPECT_EQ(after, before);
}
#endif
