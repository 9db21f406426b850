// The path object: setting and normalising, parts, joins, relative and
// absolute forms, path equality, free names, and what it does on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "duvuro/guasciifile.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariablemanager.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"
#include "duvuro/test_variables.h"

#ifndef _WIN32
#include <filesystem>

#include "duvuro/os/posix/posix_utf8.h"
#endif

namespace os = duvuro::os;
using filetest::SortedNames;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;
using vartest::ScopedManager;

namespace {

// Owning UTF-16 text. Comparing two U values compares their characters, where comparing two GWCHAR
// pointers would compare addresses.
typedef std::u16string U;

// Copies the text, so the value outlives the path's scratch buffer. A null pointer becomes
// "<null>", because a string built from null is undefined behaviour and an empty one would hide
// the difference between no result and an empty result.
U Text(const GWCHAR* text) { return U(text ? text : u"<null>"); }
U Text(const GuString& text) { return U(static_cast<const GWCHAR*>(text)); }

// Runs a body with the current folder changed, and changes back.
class InFolder {
public:
    // The old folder is read before the change, since afterwards it could no longer be asked for.
    // A constructor returns nothing, so a failed change is kept in changed_ and the test has to
    // ask Changed() before relying on relative paths.
    explicit InFolder(const U& folder)
    {
        os::CurrentFolder(&saved_);
        changed_ = os::SetCurrentFolder(folder.c_str());
    }
    // Runs on every way out of the test, including the early return of a failed ASSERT, so later
    // tests start from the folder they expect.
    ~InFolder() { os::SetCurrentFolder(saved_.c_str()); }
    bool Changed() const { return changed_; }

private:
    U saved_;
    bool changed_ = false;
};

#ifdef _WIN32
const bool kCaseBlind = true; // the file system takes names without regard to case
#else
const bool kCaseBlind = false;
#endif

} // namespace

// ---- setting the path ------------------------------------------------------------------------

TEST(GuFileUtlSetPath, Normalises)
{
    // The first two rows hold the same text and differ in the flag alone: as a file the closing
    // separator goes, as a folder one is kept. The null and lone-quote rows are set as folders and
    // still come out empty, so no separator is added to nothing, which would turn it into a root.
    struct Row {
        const GWCHAR* path;
        bool isDirectory;
        const GWCHAR* expected;
    } rows[] = {
        {u"C:/a//b/", false, uR"(C:\a\b)"},
        {u"C:/a//b/", true, uR"(C:\a\b\)"},
        {u"\"C:\\my dir\"", false, uR"(C:\my dir)"},
        {uR"(C:\a\..\b\.\c)", false, uR"(C:\b\c)"},
        {uR"(..\a\..\b)", false, uR"(..\a\..\b)"}, // relative texts are not canonicalised
        {uR"(\)", false, uR"(\)"},                 // a root keeps its separator
        {uR"(C:\)", false, uR"(C:\)"},
        {u"", false, u""},
        {nullptr, true, u""},
        {u"\"", true, u""},
    };
    // The rows have no names, so the counter tells a failure message which one broke. EXPECT
    // rather than ASSERT lets the remaining rows run after a failure.
    int i = 0;
    for (const Row& r : rows) {
        GuFileUtl path;
        // Setting an empty or null path also counts as success; it just leaves the path empty.
        EXPECT_TRUE(path.SetPath(r.path, r.isDirectory)) << "row " << i;
        EXPECT_EQ(Text(path.GetPathName()), U(r.expected)) << "row " << i;
        EXPECT_EQ(Text(static_cast<const GWCHAR*>(path)), U(r.expected)) << "row " << i;
        ++i;
    }
    // The constructors for narrow text and for GuString must normalise in the same way as SetPath:
    // slashes turn into backslashes, and the folder flag decides about the closing separator.
    GuFileUtl narrow("C:/x/y.txt", false);
    EXPECT_EQ(Text(narrow.GetPathName()), uR"(C:\x\y.txt)");
    GuFileUtl fromString(GuString(u"C:/s/"), true);
    EXPECT_EQ(Text(fromString.GetPathName()), uR"(C:\s\)");
}

TEST(GuFileUtlSetPath, Parts)
{
    // The name has two dots to pin down where it is split: the last dot counts, so the title is
    // "f.tar" and the extension ".gz". GetFileExtension returns the dot with it, GetExtension
    // leaves it out.
    GuFileUtl path(uR"(C:\d\f.tar.gz)");
    // Each query overwrites the scratch, so each is read at once.
    std::vector<std::pair<U, U>> results;
    results.emplace_back(Text(path.GetDriveName()), u"C:");
    results.emplace_back(Text(path.GetDirectoryName()), uR"(\d\)");
    results.emplace_back(Text(path.GetPath()), uR"(C:\d\)");
    results.emplace_back(Text(path.GetFileName()), u"f.tar.gz");
    results.emplace_back(Text(path.GetFileTitle()), u"f.tar");
    results.emplace_back(Text(path.GetFileExtension()), u".gz");
    results.emplace_back(Text(path.GetExtension()), u"gz");
    // The parts asked for are put together even when they are not neighbours: drive "C:" and title
    // "f.tar" give "C:f.tar", with the folder and the extension left out between and after them.
    results.emplace_back(Text(path.ExtractPath(GuFileUtl::PartDrive | GuFileUtl::PartName)), u"C:f.tar");
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].first, results[i].second) << "row " << i;
    EXPECT_FALSE(path.IsRelativePath());
    EXPECT_FALSE(path.IsDirectoryPath());
    GuFileUtl relative(uR"(a\b\)", true);
    EXPECT_TRUE(relative.IsRelativePath());
    EXPECT_TRUE(relative.IsDirectoryPath());
    // An empty path counts as relative, while a leading separator makes a path absolute even
    // without a drive.
    EXPECT_TRUE(GuFileUtl().IsRelativePath());
    EXPECT_TRUE(GuFileUtl(uR"(\x)").IsAbsolutePath());
    // Three characters are just enough for a drive: letter, colon and the closing null. The other
    // parts get full-size buffers because SplitPath is given no lengths.
    GWCHAR drive[3], folder[GU_MAX_PATH], name[GU_MAX_PATH], extension[GU_MAX_PATH];
    EXPECT_EQ(path.SplitPath(drive, folder, name, extension), 1);
    EXPECT_EQ(U(folder), uR"(\d\)");
}

TEST(GuFileUtlSetPath, ChangeParts)
{
    // The new text is itself split into parts, which explains the second row: "log" has no dot, so
    // its extension part is empty and the old ".txt" is removed with nothing put in its place. A
    // new file name replaces title and extension together; a new title keeps the old extension.
    struct Row {
        const GWCHAR* path;
        char what; // 'e' extension, 'n' file name, 't' title
        const GWCHAR* text;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(C:\d\f.txt)", 'e', u".log", uR"(C:\d\f.log)"},
        {uR"(C:\d\f.txt)", 'e', u"log", uR"(C:\d\f)"}, // only an extension part is taken
        {uR"(C:\d\f.txt)", 'n', u"g.dat", uR"(C:\d\g.dat)"},
        {uR"(C:\d\f.txt)", 't', u"h", uR"(C:\d\h.txt)"},
        {uR"(C:\d\)", 'n', u"x.y", uR"(C:\d\x.y)"},
    };
    int i = 0;
    for (const Row& r : rows) {
        // The folder flag is taken from the row's last character. back() needs a text that is not
        // empty, so an empty path cannot be added to this table without changing this line.
        GuFileUtl path(r.path, U(r.path).back() == u'\\');
        if (r.what == 'e')
            path.ChangeExtension(r.text);
        else if (r.what == 'n')
            path.ChangeFileName(r.text);
        else
            path.ChangeFileTitle(r.text);
        EXPECT_EQ(Text(path.GetPathName()), U(r.expected)) << "row " << i;
        ++i;
    }
    GuFileUtl made;
    // MakePath fills in what the parts lack: "D" gets its colon and "\logs" its closing separator.
    // The null name and extension are left out.
    EXPECT_TRUE(made.MakePath(u"D", uR"(\logs)", nullptr, nullptr));
    EXPECT_EQ(Text(made.GetPathName()), uR"(D:\logs\)");
    EXPECT_FALSE(made.MakePath(nullptr, nullptr, U(300, u'n').c_str(), nullptr));
    EXPECT_EQ(Text(made.GetPathName()), uR"(D:\logs\)"); // a result that cannot be made leaves the path
    // The whole text is taken as a folder, so the last part "y" is not mistaken for a file name
    // and gets a closing separator.
    made.SetDriveAndDirectory(u"E:/x/y");
    EXPECT_EQ(Text(made.GetPathName()), uR"(E:\x\y\)");
}

TEST(GuFileUtlSetPath, Joins)
{
    // The left side is treated as a folder even when it was not set as one: "C:\a" plus "..\b" is
    // joined to "C:\a\..\b" and then reduced to "C:\b", so "a" is a folder that is left again.
    struct Row {
        const GWCHAR* path;
        bool isDirectory;
        const GWCHAR* text;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(C:\a)", false, uR"(..\b)", uR"(C:\b)"},
        {uR"(C:\a\)", true, u"b/c", uR"(C:\a\b\c)"},
        {uR"(..\logs)", false, u"x", uR"(..\logs\x)"}, // stays relative
        {u"", false, u"x", uR"(\x)"},                  // an empty path is the root of no drive
        {u"", false, uR"(\x)", uR"(\x)"},              // ... and its separator is not doubled
        {u"", false, u"/x", uR"(\x)"},
        {uR"(C:\a)", false, uR"(\)", uR"(C:\a)"}, // a single separator changes nothing
        {uR"(C:\a)", false, nullptr, uR"(C:\a)"},
        {uR"(C:\)", true, u"..", uR"(C:\)"}, // no canonical form: the path stays
    };
    int i = 0;
    for (const Row& r : rows) {
        GuFileUtl path(r.path, r.isDirectory);
        EXPECT_EQ(Text(path += r.text), U(r.expected)) << "row " << i;
        ++i;
    }
    // A join that grows too long is refused as a whole. The path keeps its old text instead of a
    // cut-off one that would name some other file.
    GuFileUtl longPath(uR"(C:\a)");
    U tooLong(260, u'x');
    EXPECT_EQ(Text(longPath += tooLong.c_str()), uR"(C:\a)");
}

TEST(GuFileUtlSetPath, SubDirectories)
{
    // The drive is not counted among the folders, but the server and share of a UNC path are, and
    // so is a last part that is a file name. PopSubDirectory takes a folder off a path that ends
    // with a separator; a path without one stays as it is and the call still returns true.
    struct Row {
        const GWCHAR* path;
        bool unc;
        std::vector<U> folders;
        const GWCHAR* popped; // null: PopSubDirectory is false
    } rows[] = {
        {uR"(C:\a\b\c\)", false, {u"a", u"b", u"c"}, uR"(C:\a\b\)"},
        {uR"(\\srv\share\d\)", true, {u"srv", u"share", u"d"}, uR"(\\srv\share\)"},
        {uR"(C:\a\b.txt)", false, {u"a", u"b.txt"}, uR"(C:\a\b.txt)"},
        {uR"(C:\)", false, {}, nullptr},
        {uR"(\tmp\x)", false, {u"tmp", u"x"}, uR"(\tmp\x)"},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuFileUtl path(r.path, U(r.path).back() == u'\\');
        GuObjectArrayTempl<GuString> folders;
        // Starts as the opposite of the expected value, so the check below passes only if
        // GetSubDirectories really sets it.
        bool unc = !r.unc;
        EXPECT_EQ(path.GetSubDirectories(folders, unc), r.folders.size()) << "row " << i;
        EXPECT_EQ(unc, r.unc) << "row " << i;
        // Bounded by both sizes: a wrong count has already been reported above and must not lead
        // to reading past the end of either list.
        for (size_t k = 0; k < folders.GetSize() && k < r.folders.size(); ++k)
            EXPECT_EQ(Text(folders[k]), r.folders[k]) << "row " << i << " folder " << k;
        EXPECT_EQ(path.PopSubDirectory(), r.popped != nullptr) << "row " << i;
        // For a row without an expected text there is nothing to compare, and U cannot be built
        // from null.
        if (r.popped) {
            EXPECT_EQ(Text(path.GetPathName()), U(r.popped)) << "row " << i;
        }
        ++i;
    }
}

// ---- joined texts ---------------------------------------------------------------------------------

TEST(GuFileUtlBuildPath, Examples)
{
    // BuildPath differs from += in its edge cases. An empty first part gives "x" and not "\x", and
    // when one part is null the other comes back unchanged, even with its forward slashes. In "a"
    // plus "..\..\b" the first ".." cancels "a" and the second has nothing left to cancel, so
    // "..\b" remains.
    struct Row {
        const GWCHAR* part1;
        const GWCHAR* part2;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(C:\logs\)", u"app.log", uR"(C:\logs\app.log)"},
        {u"C:/a", u"/b/", uR"(C:\a\b)"},
        {uR"(C:\a)", uR"(..\b)", uR"(C:\b)"},
        {uR"(..\logs)", u"x.log", uR"(..\logs\x.log)"},
        {u"", u"x", u"x"},
        {nullptr, u"x/y", u"x/y"}, // unchanged
        {u"x/y", nullptr, u"x/y"},
        {nullptr, nullptr, u""},
        {uR"(..\..\a)", u"b", uR"(..\..\a\b)"}, // relative texts stay relative
        {u"a", uR"(..\..\b)", uR"(..\b)"},
        {u"..", uR"(\)", uR"(..\)"},
        {uR"(C:\)", uR"(..\x)", uR"(C:\..\x)"}, // no canonical form: the joined text
        {uR"(\\srv\share)", u"f", uR"(\\srv\share\f)"},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(Text(GuFileUtl::BuildPath(r.part1, r.part2)), U(r.expected)) << "row " << i;
        ++i;
    }
    // A long join needs no fixed buffer.
    U deep = u"C:\\" + U(300, u'd');
    // The first part alone has 303 characters, 3 for the root and 300 for the folder, which is
    // more than the text of 260 that += turned down above.
    EXPECT_EQ(Text(GuFileUtl::BuildPath(deep.c_str(), u"f")), deep + u"\\f");
}

TEST(GuFileUtlBuildPath, CurrentFolder)
{
    U current;
    ASSERT_TRUE(os::CurrentFolder(&current));
    GuFileUtl folder;
    ASSERT_TRUE(folder.InitWithCurrentDirectory());
    // The object's path ends with a separator because it names a folder. A current folder that is
    // a root, such as "C:\", already has one and must not get a second.
    U expected = current.back() == u'\\' ? current : current + u"\\";
    EXPECT_EQ(Text(folder.GetPathName()), expected);
    // The path object goes in directly through its conversion to text, so its closing separator
    // must not be doubled by the join.
    EXPECT_EQ(Text(GuFileUtl::BuildPath(folder, u"quorvane.log")), expected + u"quorvane.log");
}

// ---- relative and absolute forms ---------------------------------------------------------------------

TEST(GuFileUtlRelative, GetRelativePath)
{
    // With baseIsDirectory false the last part of the base is a file name and is dropped first. In
    // the second row the way therefore starts in "C:\a\b": one step up to "C:\a", then down to
    // "x\y.txt", which gives "..\x\y.txt".
    struct Row {
        const GWCHAR* path;
        const GWCHAR* base;
        bool baseIsDirectory;
        const GWCHAR* expected; // null: no result
    } rows[] = {
        {uR"(C:\a\b\c.txt)", uR"(C:\a)", true, uR"(b\c.txt)"},
        {uR"(C:\a\x\y.txt)", uR"(C:\a\b\f.txt)", false, uR"(..\x\y.txt)"},
        {uR"(C:\a)", uR"(C:\a)", true, u"."},
        {uR"(c:\A)", uR"(C:\a)", true, kCaseBlind ? u"." : uR"(..\A)"}, // the same folder only where case is blind
        {uR"(rel\x)", uR"(C:\a)", true, uR"(rel\x)"},
        {uR"(C:\a)", nullptr, true, nullptr},
        {uR"(C:\a)", uR"(D:\b)", true, uR"(C:\a)"}, // no relative form: the path itself
    };
    int i = 0;
    for (const Row& r : rows) {
        GuFileUtl path(r.path);
        const GWCHAR* got = path.GetRelativePath(r.base, r.baseIsDirectory);
        // Rows without a result compare the pointer itself, because U cannot be built from a null
        // expected text.
        if (!r.expected) {
            EXPECT_EQ(got, nullptr) << "row " << i;
        } else {
            EXPECT_EQ(Text(got), U(r.expected)) << "row " << i;
        }
        ++i;
    }
    GuFileUtl path(uR"(C:\a\b\c.txt)");
    // MakeRelativePath stores the relative form in the object, so GetPathName returns it
    // afterwards.
    EXPECT_TRUE(path.MakeRelativePath(uR"(C:\a)", true));
    EXPECT_EQ(Text(path.GetPathName()), uR"(b\c.txt)");
}

TEST(GuFileUtlRelative, GetAbsolutePath)
{
    // With folderOnly the file name is dropped after the join: "C:\base\a\b.txt" becomes
    // "C:\base\a". Null comes back when there is nothing to resolve, which is the case for a path
    // that is already absolute and for an empty base.
    struct Row {
        const GWCHAR* path;
        const GWCHAR* base;
        bool folderOnly;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(a\b.txt)", uR"(C:\base)", false, uR"(C:\base\a\b.txt)"},
        {uR"(a\b.txt)", uR"(C:\base\)", false, uR"(C:\base\a\b.txt)"}, // one separator, not two
        {u"b.txt", uR"(C:\base\)", false, uR"(C:\base\b.txt)"},
        {u"b.txt", uR"(\)", false, uR"(\b.txt)"}, // two would make a UNC root
        {u"b.txt", uR"(C:\)", false, uR"(C:\b.txt)"},
        {uR"(..\b.txt)", uR"(C:\base\sub)", false, uR"(C:\base\b.txt)"},
        {uR"(a\b.txt)", uR"(C:\base)", true, uR"(C:\base\a)"},
        {uR"(C:\abs.txt)", uR"(C:\base)", false, nullptr},
        {uR"(a\b.txt)", u"", false, nullptr},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuFileUtl path(r.path);
        const GWCHAR* got = path.GetAbsolutePath(r.base, r.folderOnly);
        if (!r.expected) {
            EXPECT_EQ(got, nullptr) << "row " << i;
        } else {
            EXPECT_EQ(Text(got), U(r.expected)) << "row " << i;
        }
        ++i;
    }
    GuFileUtl path(uR"(sub\f.txt)");
    // With true the last part of the base does not count as a folder: "cfg.xml" is dropped and
    // "sub\f.txt" is resolved from "C:\base".
    EXPECT_TRUE(path.MakeAbsolutePath(uR"(C:\base\cfg.xml)", true));
    EXPECT_EQ(Text(path.GetPathName()), uR"(C:\base\sub\f.txt)");
}

// ---- equality ---------------------------------------------------------------------------------------------

// Case matters where the file system's names are case-sensitive (POSIX) and
// not where they are case-blind (Windows).
TEST(GuFileUtlEquality, AreSamePath)
{
    // Has to stay in scope while the rows run, since the variable in them is looked up during each
    // comparison. "%GU_TEST_BASE%\x" becomes "C:\base\x" and so equals "C:/base/x".
    ScopedManager variables;
    variables->AddVariable(u"GU_TEST_BASE", uR"(C:\base)", 0);
    // The windows and posix columns differ only in the rows where letter case is all that
    // separates the two paths. Differences in slashes, "..", or a closing separator are levelled
    // out on both systems.
    struct Row {
        const GWCHAR* a;
        const GWCHAR* b;
        bool windows;
        bool posix;
    } rows[] = {
        {uR"(C:\A\b.txt)", u"c:/a/B.TXT", true, false},
        {uR"(C:\a\b.txt)", u"C:/a/b.txt", true, true},
        {uR"(C:\a)", u"a", false, false}, // one relative
        {uR"(\x\y\..\z)", u"/x/z", true, true},
        {uR"(a\b)", u"a/b/", true, true}, // both relative: the current folder
        {uR"(\\srv\share\f)", u"//srv/share/f", true, true},
        {uR"(\\srv\share\f)", uR"(C:\srv\share\f)", false, false},
        {uR"(C:\a\b)", uR"(C:\a\c)", false, false},
        {uR"(C:\a\b)", uR"(D:\a\b)", false, false},
        {u"", u"", true, true},
        {nullptr, u"x", false, false},
        {u"%GU_TEST_BASE%\\x", u"C:/base/x", true, true}, // expanded first
        {u"${GU_TEST_BASE}/x", uR"(c:\BASE\x)", true, false},
        {u"%GU_NO_SUCH%\\y", u"%GU_NO_SUCH%/y", true, true}, // an unknown name stays as written
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuFileUtl::AreSamePath(r.a, r.b), kCaseBlind ? r.windows : r.posix) << "row " << i;
        ++i;
    }
}

TEST(GuFileUtlEquality, Operator)
{
    // The operator follows the same case rule as AreSamePath. Two empty paths are equal, but an
    // empty path does not equal one with text.
    struct Row {
        const GWCHAR* a;
        const GWCHAR* b;
        bool windows;
        bool posix;
    } rows[] = {
        {uR"(C:\a)", uR"(c:\A)", true, false},
        {uR"(C:\a)", uR"(C:\a)", true, true},
        {u"", u"", true, true},
        {uR"(C:\a)", u"", false, false},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuFileUtl(r.a) == GuFileUtl(r.b), kCaseBlind ? r.windows : r.posix) << "row " << i;
        ++i;
    }
}

TEST(GuFileUtlMisc, AbbreviateAndNames)
{
    GuFileUtl path(uR"(C:\dir1\dir2\dir3\file.txt)");
    // The full path has 26 characters. Replacing "dir1\dir2" by "..." leaves exactly 20, so this
    // row also shows that a result as long as the limit is accepted.
    EXPECT_EQ(Text(path.GetAbbreviatePathName(20, false)), uR"(C:\...\dir3\file.txt)");
    // The low 32 bits of this limit are all zero. If it were cut to 32 bits on the way it would
    // become 0 and the path would be shortened.
    EXPECT_EQ(Text(path.GetAbbreviatePathName(uint64_t(1) << 40, false)), uR"(C:\dir1\dir2\dir3\file.txt)");
    // Abbreviating makes a text for display; the stored path must still name the real file.
    EXPECT_EQ(Text(path.GetPathName()), uR"(C:\dir1\dir2\dir3\file.txt)");
    EXPECT_EQ(Text(GuFileUtl().GetAbbreviatePathName(5, true)), u"");
    struct Row {
        const GWCHAR* name;
        bool valid;
    } rows[] = {{u"ab", true}, {u"a:b", false}, {u"a b.txt", true}, {u"a|b", false}, {u"a\"b", false}};
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(GuFileUtl::CheckFileNameValidity(GuString(r.name)), r.valid) << "row " << i;
        ++i;
    }
}

TEST(GuFileUtlMisc, ReplaceEnvironmentVariables)
{
    ScopedManager variables;
    // The value has forward slashes and a "." part on purpose: the expected results show that the
    // path is normalised again after the value has been put in.
    variables->AddVariable(u"GU_TEST_LOGS", u"C:/logs/./app", 0);
    struct Row {
        const GWCHAR* path;
        bool ok;
        const GWCHAR* expected;
    } rows[] = {
        {uR"(%GU_TEST_LOGS%\x.log)", true, uR"(C:\logs\app\x.log)"},
        {uR"(${GU_TEST_LOGS}\..\y)", true, uR"(C:\logs\y)"},
        {uR"(C:\a\b)", true, uR"(C:\a\b)"},
        {u"", true, u""}, // nothing stays nothing, not the root
    };
    int i = 0;
    for (const Row& r : rows) {
        // Before the expansion these texts are relative, and relative texts are not canonicalised.
        // That is what keeps "${GU_TEST_LOGS}\..\y" whole here; reduced too early, the ".." would
        // cancel the variable and leave just "y".
        GuFileUtl path(r.path);
        EXPECT_EQ(path.ReplaceEnvironmentVariables(), r.ok) << "row " << i;
        EXPECT_EQ(Text(path.GetPathName()), U(r.expected)) << "row " << i;
        ++i;
    }
}

// ---- on disk ------------------------------------------------------------------------------------------------

TEST(GuFileUtlDisk, FreeFileNames)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    U f = tmp / u"f.txt";
    EXPECT_EQ(Text(GuFileUtl::GetFreeFileName(f.c_str(), true)), f); // nothing there: the path itself
    ASSERT_TRUE(WriteFile(f, "1"));
    // Numbering starts at 2, as the existing file counts as the first. With true the number goes
    // before the extension, so the file keeps its type; with false it goes after the whole name.
    EXPECT_EQ(Text(GuFileUtl::GetFreeFileName(f.c_str(), true)), tmp / u"f_2.txt");
    EXPECT_EQ(Text(GuFileUtl::GetFreeFileName(f.c_str(), false)), tmp / u"f.txt~2");
    ASSERT_TRUE(WriteFile(tmp / u"f_2.txt", "2"));
    // Each step builds on the files made before it: with "f.txt" and "f_2.txt" both taken, the
    // search has to go on to 3.
    EXPECT_EQ(Text(GuFileUtl::GetFreeFileName(f.c_str(), true)), tmp / u"f_3.txt");
    // A path with a forward slash must find the same files, and the answer comes back with the
    // library's separators.
    U slashed = tmp.Path() + u"/f.txt";
    EXPECT_EQ(Text(GuFileUtl::GetFreeFileName(slashed.c_str(), true)), tmp / u"f_3.txt");
    EXPECT_EQ(Text(GuFileUtl::GetFreeFileName(u"", true)), u"");
}

TEST(GuFileUtlDisk, CreateAndRemoveFolders)
{
    TempFolder tmp, elsewhere;
    ASSERT_TRUE(tmp.Made());
    ASSERT_TRUE(elsewhere.Made());
    // Another folder is made current so that an absolute path wrongly taken as relative would
    // leave something there to be seen. Declared after the two temporary folders, this object is
    // destroyed before them and has left the folder by then; Windows does not remove a folder that
    // is current.
    InFolder in(elsewhere.Path());
    ASSERT_TRUE(in.Changed());
    // An absolute path in the library's form ('\tmp\...\x\y' on POSIX) is
    // made where it says, and nothing under the current folder.
    U deep = tmp / uR"(x\y)";
    GuFileUtl folder(deep.c_str(), true);
    // Neither "x" nor "x\y" exists yet, so one call has to make the missing parent as well.
    EXPECT_TRUE(folder.CreateDir());
    EXPECT_TRUE(GuPathDirectoryExistsW(deep.c_str()));
    EXPECT_TRUE(SortedNames(elsewhere.Path()).empty());
    EXPECT_TRUE(folder.CreateDir()); // already there
    // A relative path grows in the current folder.
    EXPECT_TRUE(GuFileUtl::CreateADirectory(uR"(rel\deeper)"));
    EXPECT_TRUE(GuPathDirectoryExistsW((elsewhere / uR"(rel\deeper)").c_str()));

    // A file and an empty subfolder are put in, so the removal below has to clear out the contents
    // first; a plain system call removes only empty folders.
    ASSERT_TRUE(WriteFile(tmp / uR"(x\y\a.txt)", "a"));
    ASSERT_TRUE(os::FolderCreate((tmp / uR"(x\y\empty)").c_str()));
    EXPECT_TRUE(GuFileUtl::RemoveADirectory(deep.c_str()));
    EXPECT_FALSE(GuPathDirectoryExistsW(deep.c_str()));
    EXPECT_TRUE(GuFileUtl::RemoveADirectory(deep.c_str())); // nothing left to remove

    // A file is no folder: removing it as one fails and keeps it.
    U file = tmp / u"keep.txt";
    ASSERT_TRUE(WriteFile(file, "k"));
    EXPECT_FALSE(GuFileUtl::RemoveADirectory(file.c_str()));
    EXPECT_EQ(ReadFile(file), "k");
    EXPECT_FALSE(GuFileUtl::CreateADirectory(nullptr));
    EXPECT_TRUE(GuFileUtl::RemoveAFile(file.c_str()));
    // A second removal of a file is a failure, unlike that of a folder, where nothing left to
    // remove counts as success.
    EXPECT_FALSE(GuFileUtl::RemoveAFile(file.c_str()));
}

TEST(GuFileUtlDisk, FolderUnderAFileFails)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    // A plain file stands where the parent folder would have to be, so "sub" cannot be made below
    // it on either system.
    ASSERT_TRUE(WriteFile(tmp / u"file", "x"));
    GuFileUtl folder((tmp / uR"(file\sub)").c_str(), true);
    EXPECT_FALSE(folder.CreateDir());
}

TEST(GuFileUtlDisk, CopyIn)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    U source = tmp / u"src.bin";
    // The multiplication by 7 wraps at 256, so 37 gives 259 and is stored as 3. As 7 is odd, each
    // run of 256 bytes holds every byte value once, among them zero and both line-end characters.
    // A copy that stopped at a zero or translated line ends would not match.
    std::string content(10000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    ASSERT_TRUE(WriteFile(source, content));
    GuFileUtl file(source.c_str());
    // To a new file, then over an existing one.
    EXPECT_TRUE(file.CopyIn((tmp / u"new.bin").c_str()));
    EXPECT_EQ(ReadFile(tmp / u"new.bin"), content);
    ASSERT_TRUE(WriteFile(tmp / u"old.bin", "old"));
    EXPECT_TRUE(file.CopyIn((tmp / u"old.bin").c_str()));
    EXPECT_EQ(ReadFile(tmp / u"old.bin"), content);
    // Onto itself: the file stays whole.
    EXPECT_TRUE(file.CopyIn(source.c_str()));
    EXPECT_EQ(ReadFile(source), content);
    // A source that cannot be read never costs the target.
    ASSERT_TRUE(WriteFile(tmp / u"target.bin", "target"));
    GuFileUtl missing((tmp / u"missing.bin").c_str());
    EXPECT_FALSE(missing.CopyIn((tmp / u"target.bin").c_str()));
    EXPECT_EQ(ReadFile(tmp / u"target.bin"), "target");
    // CopyIn does not make missing folders for its target. The listing below confirms that no
    // "nodir" has appeared.
    EXPECT_FALSE(file.CopyIn((tmp / uR"(nodir\x.bin)").c_str()));
    std::vector<U> expected = {u"new.bin", u"old.bin", u"src.bin", u"target.bin"};
    EXPECT_EQ(SortedNames(tmp.Path()), expected); // no copy left behind
}

TEST(GuFileUtlDisk, RenameNeverReplaces)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    ASSERT_TRUE(WriteFile(tmp / u"a.txt", "a"));
    ASSERT_TRUE(WriteFile(tmp / u"b.txt", "b"));
    GuFileUtl a((tmp / u"a.txt").c_str());
    // After the refusal the object still names "a.txt", which the next rename depends on.
    EXPECT_FALSE(a.RenameIn(u"b.txt")); // the target exists, on every system
    EXPECT_EQ(ReadFile(tmp / u"a.txt"), "a");
    EXPECT_EQ(ReadFile(tmp / u"b.txt"), "b");
    EXPECT_TRUE(a.RenameIn(u"c.txt")); // relative: in the path's own folder
    EXPECT_EQ(ReadFile(tmp / u"c.txt"), "a");
    EXPECT_TRUE(GuFileUtl::Rename((tmp / u"c.txt").c_str(), false, (tmp / u"d.txt").c_str()));
    EXPECT_EQ(ReadFile(tmp / u"d.txt"), "a");
    ASSERT_TRUE(os::FolderCreate((tmp / u"dir").c_str()));
    // A folder path ends with a separator; a relative new name lies beside
    // the folder, not inside it (where no rename can move a folder).
    EXPECT_TRUE(GuFileUtl::Rename((tmp / u"dir").c_str(), true, u"dir2"));
    EXPECT_TRUE(GuPathDirectoryExistsW((tmp / u"dir2").c_str()));
    EXPECT_TRUE(GuFileUtl((tmp / u"dir2").c_str(), true).RenameIn(u"dir3"));
    EXPECT_TRUE(GuPathDirectoryExistsW((tmp / u"dir3").c_str()));
    EXPECT_FALSE(GuFileUtl::Rename(u"", false, u"x"));
}

TEST(GuFileUtlDisk, StatusSizeAndDates)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    U f = tmp / u"f.txt";
    ASSERT_TRUE(WriteFile(f, "12345"));
    GuFileUtl file(f.c_str());
    EXPECT_TRUE(file.FileIsExisting());
    EXPECT_FALSE(file.DirectoryIsExisting());
    EXPECT_EQ(file.GetFileSize(), 5);
    EXPECT_EQ(GuFileUtl::GetFileSize(nullptr), 0);
    // A missing file and a null name also give 0, so a size of 0 does not tell an empty file from
    // one that is not there.
    EXPECT_EQ(GuFileUtl::GetFileSize((tmp / u"none").c_str()), 0);
    EXPECT_TRUE(GuFileUtl::IsFileName(f.c_str()));
    EXPECT_FALSE(GuFileUtl::IsDirectoryName(f.c_str()));
    EXPECT_TRUE(GuFileUtl::IsDirectoryName((tmp.Path() + u"\\").c_str()));
    // The root is written differently on each system, so it is enough that one of the two forms is
    // recognised.
    EXPECT_TRUE(GuFileUtl::IsDirectoryName(uR"(\)") || GuFileUtl::IsDirectoryName(u"C:\\"));
    const long long now = os::WallSeconds();
    // The dates are compared in seconds. Two minutes of leeway allow for coarse file times, a slow
    // run and a file system clock that is slightly off.
    EXPECT_LE(std::llabs(file.GetFileLastModifDate().getDate() - now), 120);
    EXPECT_LE(std::llabs(file.GetFileLastAccessDate().getDate() - now), 120);
    EXPECT_LE(std::llabs(file.GetFileCreationDate().getDate() - now), 120);
    // No file: the current time.
    EXPECT_LE(std::llabs(GuFileUtl((tmp / u"none").c_str()).GetFileLastModifDate().getDate() - now), 120);
    EXPECT_TRUE(file.Remove());
    EXPECT_FALSE(file.FileIsExisting());
    EXPECT_FALSE(GuFileUtl().Remove());
}

TEST(GuFileUtlDisk, WritePermission)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    U f = tmp / u"f.txt";
    ASSERT_TRUE(WriteFile(f, "x"));
    ASSERT_TRUE(os::FileSetWritable(f.c_str(), false));
#ifndef _WIN32
    namespace fs = std::filesystem;
    const std::string systemPath = duvuro::os::detail::ToSystemPath(f);
    // Leaves read access alone for everyone, so a write bit for group or others found further down
    // can only have come from SetFileWritePermission.
    fs::permissions(systemPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#endif
    GuFileUtl file(f.c_str());
    EXPECT_TRUE(file.SetFileWritePermission());
    os::FileStatus status;
    // The permission bit itself is read here. On POSIX a process running as root may write
    // whatever the bits say, so a check of access alone could pass without the bit being set.
    ASSERT_TRUE(os::FileStat(f.c_str(), &status));
    EXPECT_TRUE(status.ownerWrite);
#ifndef _WIN32
    // The owner's write access, not everyone's.
    const fs::perms perms = fs::status(systemPath).permissions();
    EXPECT_EQ(perms & fs::perms::others_write, fs::perms::none);
    EXPECT_EQ(perms & fs::perms::group_write, fs::perms::none);
#endif
    EXPECT_TRUE(file.FileHasWritePermission());
    EXPECT_FALSE(GuFileUtl().SetFileWritePermission());

    GuFileUtl folder(tmp.Path().c_str(), true);
    EXPECT_TRUE(folder.DirectoryHasWritePermission());
    EXPECT_TRUE(folder.DirectoryIsExisting());
    // The same folder without the folder flag, and so without a closing separator, must give the
    // same answer.
    GuFileUtl asFile(tmp.Path().c_str(), false);
    EXPECT_TRUE(asFile.DirectoryHasWritePermission());
#ifndef _WIN32
    // On Linux "/proc" takes no new files, not even from root, so the expected refusal does not
    // depend on the account the tests run under.
    EXPECT_FALSE(GuFileUtl(uR"(\proc)", true).DirectoryHasWritePermission());
    EXPECT_TRUE(GuFileUtl(uR"(\)", true).DirectoryIsExisting());
#endif
}

// Names beyond ASCII, a surrogate pair among them, on disk through the
// path object.
TEST(GuFileUtlDisk, NamesBeyondAscii)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    int i = 0;
    for (const filetest::ForeignName& row : filetest::kForeignNames) {
        const U name(row.name);
        // The slash operator binds tighter than the plus, so this is (tmp / name) + ".txt". The
        // extension also keeps the file apart from the folder of the same name made below.
        const U path = tmp / name + u".txt";
        ASSERT_TRUE(WriteFile(path, "12345")) << "row " << i;
        GuFileUtl file(path.c_str());
        EXPECT_EQ(Text(file.GetFileName()), name + u".txt") << "row " << i;
        EXPECT_TRUE(file.FileIsExisting()) << "row " << i;
        EXPECT_FALSE(file.DirectoryIsExisting()) << "row " << i;
        EXPECT_EQ(file.GetFileSize(), 5) << "row " << i;
        EXPECT_TRUE(file.FileHasWritePermission()) << "row " << i;
        ASSERT_TRUE(os::FileSetWritable(path.c_str(), false)) << "row " << i;
        EXPECT_TRUE(file.SetFileWritePermission()) << "row " << i;
        os::FileStatus status;
        ASSERT_TRUE(os::FileStat(path.c_str(), &status)) << "row " << i;
        EXPECT_TRUE(status.ownerWrite) << "row " << i;

        // A folder of that name made by the path object, with a folder of
        // the same name inside it.
        GuFileUtl folder((tmp / name + u"\\" + name).c_str(), true);
        EXPECT_TRUE(folder.CreateDir()) << "row " << i;
        EXPECT_TRUE(folder.DirectoryIsExisting()) << "row " << i;
        EXPECT_FALSE(folder.FileIsExisting()) << "row " << i;
        EXPECT_TRUE(folder.DirectoryHasWritePermission()) << "row " << i;
        // The listing must give back the very name that was asked for, so this also checks the way
        // through the system's encoding and back.
        EXPECT_EQ(SortedNames(tmp / name), std::vector<U>{name}) << "row " << i; // no probe left
        // The inner folder is the one whose write permission was just checked, so anything that
        // check left behind would turn up here.
        EXPECT_TRUE(SortedNames(tmp / name + u"\\" + name).empty()) << "row " << i;
        ++i;
    }
}

TEST(GuFileUtlDisk, SetAsCurrentDirectory)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    U saved;
    ASSERT_TRUE(os::CurrentFolder(&saved));
    GuFileUtl folder(tmp.Path().c_str(), false);
    EXPECT_TRUE(folder.SetAsCurrentDirectory());
    // Written under a relative name and read back under the absolute one, which proves that the
    // folder of the whole process has changed and not just the object.
    ASSERT_TRUE(WriteFile(u"here.txt", "h"));
    EXPECT_EQ(ReadFile(tmp / u"here.txt"), "h");
    EXPECT_FALSE(GuFileUtl((tmp / u"none").c_str()).SetAsCurrentDirectory());
    // Changed back while tmp still exists, so that the process is not left in a folder about to be
    // removed.
    EXPECT_TRUE(os::SetCurrentFolder(saved.c_str()));
}

#ifndef _WIN32
// A folder another program named in bytes that are not UTF-8, as the tool
// meets it as its current folder: taken as it is, found writable, and a file
// written into it lands in it, under the name asked for.
TEST(GuFileUtlDisk, PosixFolderNamedInBytesThatAreNotUtf8)
{
    namespace fs = std::filesystem;
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    // The literal is split because "b" is also a hexadecimal digit: in one piece the escape would
    // run on and take it in as part of the number.
    const fs::path raw = fs::path(duvuro::os::detail::ToSystemPath(tmp.Path())) / "a\xE9"
                                                                                  "b";
    ASSERT_TRUE(fs::create_directory(raw));
    // The byte E9 cannot be decoded as UTF-8 here and is shown as the lone surrogate DCE9, which
    // is DC00 plus E9. Valid UTF-8 does not produce a lone surrogate, so the original byte can be
    // recovered from it.
    ASSERT_EQ(SortedNames(tmp.Path()), std::vector<U>{u"a\xDCE9"
                                                      u"b"});
    const U folderName = tmp / u"a\xDCE9"
                               u"b";

    U saved;
    ASSERT_TRUE(os::CurrentFolder(&saved));
    ASSERT_TRUE(os::SetCurrentFolder(folderName.c_str()));
    GuFileUtl folder;
    EXPECT_TRUE(folder.InitWithCurrentDirectory());
    EXPECT_EQ(Text(folder.GetPathName()), folderName + u"\\"); // a folder ends with its separator
    EXPECT_TRUE(folder.DirectoryIsExisting());
    EXPECT_TRUE(folder.DirectoryHasWritePermission());
    // The object holds an absolute path by now, so the steps below reach the folder without it
    // being current.
    ASSERT_TRUE(os::SetCurrentFolder(saved.c_str()));

    const GuString log = GuFileUtl::BuildPath(folder.GetPathName(), u"quorvane.log");
    GuAsciiFile file;
    ASSERT_EQ(file.OpenWrite(log, false, true), 0);
    // The text brings its own line end. Without an automatic one the file holds exactly the 7
    // letters and the newline, which are the 8 bytes checked below.
    file.EnableAutoEOL(false);
    file.WriteLine(u"written\n");
    // Closed before the size is checked, as text still held in a buffer would not be counted.
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(GuPathFileExistsW(log));
    EXPECT_EQ(GuFileUtl(log).GetFileSize(), 8);
    // Asked through the standard library with the raw bytes, so an error the library made in both
    // directions of its name conversion could not hide itself.
    EXPECT_TRUE(fs::is_regular_file(raw / "quorvane.log"));
    EXPECT_EQ(SortedNames(folderName), std::vector<U>{u"quorvane.log"});
    EXPECT_TRUE(GuFileUtl::RemoveAFile(log));
    EXPECT_FALSE(fs::exists(raw / "quorvane.log"));
}
#endif
