// The file-name string: file-name checks and repairs, parts, relative and
// absolute forms, folder lists, free names, and folders on disk, the
// recursive removal over a tree with links among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "duvuro/guerrobj.h"
#include "duvuro/gustringfilename.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"

namespace os = duvuro::os;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

namespace {

typedef std::u16string U;

// Both overloads read up to the terminating null, so a comparison through them does not see
// anything stored beyond it.
U Text(const GuString& text) { return U(static_cast<const GWCHAR*>(text)); }
U Text(const GuStringFileName& path) { return U(static_cast<const GWCHAR*>(path)); }

// A path of the library's form as the standard library takes it.
std::filesystem::path Native(U path)
{
#ifndef _WIN32
    // Outside Windows a backslash is an ordinary character in a file name, so without this swap
    // "a\\b" would name one entry and not a folder with a child. The path is taken by value, so
    // the caller's string keeps its form.
    for (char16_t& c : path)
        if (c == u'\\')
            c = u'/';
#endif
    return std::filesystem::path(path);
}

// A symbolic link to a folder; false where the system will not make one
// (Wine, Windows without the privilege).
bool FolderLink(const U& target, const U& link)
{
    std::error_code error;
    // The overload with an error code turns a refusal into a false result, where the other one
    // would throw and end the test. Windows keeps folder links and file links apart, hence the
    // separate helper for each.
    std::filesystem::create_directory_symlink(Native(target), Native(link), error);
    return !error;
}

bool FileLink(const U& target, const U& link)
{
    std::error_code error;
    std::filesystem::create_symlink(Native(target), Native(link), error);
    return !error;
}

// The current folder changed for the life of the object.
class InFolder {
public:
    explicit InFolder(const U& folder)
    {
        // The old folder has to be read before the new one is set, or the destructor would have
        // nothing to go back to.
        os::CurrentFolder(&saved_);
        os::SetCurrentFolder(folder.c_str());
    }
    // Runs on each way out of the test, including the early return of a failed ASSERT, so later
    // tests start in the folder they expect.
    ~InFolder() { os::SetCurrentFolder(saved_.c_str()); }

private:
    U saved_;
};

U CurrentFolder()
{
    U folder;
    os::CurrentFolder(&folder);
    return folder;
}

// The order of the characters matters as well as the set, because the message checked in the next
// test lists them in this order.
TEST(GuStringFileName, ForbiddenCharacters) { EXPECT_EQ(U(GuStringFileName::ForbibbenChars), U(u"/\\:*?\"<>|")); }

// A null result means that the name is valid. An empty name and "..." both pass; only the exact
// names "." and ".." are refused for their dots. A refusal returns the error object and also
// records it as the last error.
TEST(GuStringFileName, CheckFileNameValidity)
{
    const U forbidden = U(u"A filename cannot contain any of the following characters : ") + u"/\\:*?\"<>|";
    const U dots = u"A filename cannot be \".\" or \"..\"";
    struct Row {
        const char16_t* name;
        const U* message; // null: the name is valid
    } rows[] = {
        {u"ab", nullptr},     {u"a.b", nullptr},     {u"...", nullptr},    {u"", nullptr},      {u"a:b", &forbidden},
        {u"a/b", &forbidden}, {u"a\\b", &forbidden}, {u"*", &forbidden},   {u"a?", &forbidden}, {u"\"q\"", &forbidden},
        {u"<", &forbidden},   {u">", &forbidden},    {u"a|b", &forbidden}, {u".", &dots},       {u"..", &dots},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        // Clearing first ensures that the last error compared below was set by this row and not
        // left by an earlier one.
        GuErrObj::ResetLastError();
        const GuErrObj* error = GuStringFileName::CheckFileNameValidity(GuString(r.name));
        if (!r.message) {
            EXPECT_EQ(error, nullptr) << "row " << i;
            continue;
        }
        // Must be an ASSERT, since the pointer is dereferenced in the lines that follow.
        ASSERT_NE(error, nullptr) << "row " << i;
        EXPECT_EQ(U(error->GetErrorMessage()), *r.message) << "row " << i;
        int code = 0;
        // The error carries a message but no numeric code, so asking for one reports false.
        EXPECT_FALSE(error->GetErrorCode(code)) << "row " << i;
        EXPECT_EQ(GuErrObj::GetLastError(), error) << "row " << i;
    }
}

// The count is of the characters dealt with, not of the underscores written. In "a<>|b" three
// forbidden characters collapse into one underscore and count 3; in " x?" the leading blank is
// dropped and the '?' replaced, which counts 2. With lettersAndDigits set, other characters are
// removed without a substitute, so "a-b.c" becomes "abc", and accented letters go too.
TEST(GuStringFileName, FixFileNameValidity)
{
    struct Row {
        const char16_t* name;
        bool lettersAndDigits;
        const char16_t* fixed;
        uint64_t count;
    } rows[] = {
        {u" x?", false, u"x_", 2},     {u"my file?.txt", false, u"my_file_.txt", 2},
        {u"a<>|b", false, u"a_b", 3},  {u"ok.txt", false, u"ok.txt", 0},
        {u"", false, u"", 0},          {u"???", false, u"_", 3}, // never an empty name
        {u"  ", false, u"_", 2},       {u"..", false, u"_", 2},  // no folder name either
        {u".", false, u"_", 1},        {u"a-b.c", true, u"abc", 2},
        {u"Abc09", true, u"Abc09", 0}, {u"\u00e9t\u00e9", true, u"t", 2},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        GuString name(r.name);
        EXPECT_EQ(GuStringFileName::FixFileNameValidity(name, r.lettersAndDigits), r.count) << "row " << i;
        EXPECT_EQ(Text(name), U(r.fixed)) << "row " << i;
        // Ties the two functions together: whatever the plain repair produces must pass the
        // validity check.
        if (!r.lettersAndDigits) {
            EXPECT_EQ(GuStringFileName::CheckFileNameValidity(name), nullptr) << "row " << i;
        }
    }
}

// The parts fit together: path name is drive plus directory, and file name is bare name plus
// extension. The extension keeps its dot and starts at the last one, so "f.tar.gz" splits into
// "f.tar" and ".gz". For a network path, server and share belong to the directory and the drive is
// empty. A path ending in a separator has no file name.
TEST(GuStringFileName, Parts)
{
    struct Row {
        const char16_t* path;
        const char16_t *drive, *directory, *pathName, *fileName, *extension, *bare, *bareWithFolder;
    } rows[] = {
        {u"C:\\d\\e\\f.txt", u"C:", u"\\d\\e\\", u"C:\\d\\e\\", u"f.txt", u".txt", u"f", u"C:\\d\\e\\f"},
        {u"d/f.tar.gz", u"", u"d/", u"d/", u"f.tar.gz", u".gz", u"f.tar", u"d/f.tar"},
        {u"\\\\srv\\share\\f", u"", u"\\\\srv\\share\\", u"\\\\srv\\share\\", u"f", u"", u"f", u"\\\\srv\\share\\f"},
        {u"f", u"", u"", u"", u"f", u"", u"f", u"f"},
        {u"C:\\d\\", u"C:", u"\\d\\", u"C:\\d\\", u"", u"", u"", u"C:\\d\\"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        const GuStringFileName p(r.path);
        EXPECT_EQ(Text(p.GetDriveName()), U(r.drive)) << "row " << i;
        EXPECT_EQ(Text(p.GetDirectoryName()), U(r.directory)) << "row " << i;
        EXPECT_EQ(Text(p.GetPathName()), U(r.pathName)) << "row " << i;
        EXPECT_EQ(Text(p.GetFileName()), U(r.fileName)) << "row " << i;
        EXPECT_EQ(Text(p.GetExtension()), U(r.extension)) << "row " << i;
        EXPECT_EQ(Text(p.GetFileNameWithoutExtension(false)), U(r.bare)) << "row " << i;
        EXPECT_EQ(Text(p.GetFileNameWithoutExtension(true)), U(r.bareWithFolder)) << "row " << i;
    }
}

TEST(GuStringFileName, Editing)
{
    GuStringFileName p(u"C:\\d\\old.txt");
    // Only the name part of the argument is used. "new.doc" replaces "old" with "new", and the
    // path keeps its own ".txt".
    p.ChangeFileName(u"new.doc");
    EXPECT_EQ(Text(p), U(u"C:\\d\\new.txt"));
    // Likewise only the extension part counts: "x.log" supplies ".log" and its "x" is ignored.
    p.ChangeExtension(u"x.log");
    EXPECT_EQ(Text(p), U(u"C:\\d\\new.log"));
    p.ChangeExtension(u"log"); // no dot, so no extension
    EXPECT_EQ(Text(p), U(u"C:\\d\\new"));

    // The flags choose which parts come from which path. Drive and folder come from the first,
    // name and extension from the second, so the folder "x" of the second is dropped.
    p.MakePath(u"C:\\a\\f.txt", GuStringFileName::PartDrive | GuStringFileName::PartFolder, u"x\\g.doc",
               GuStringFileName::PartName | GuStringFileName::PartExtension);
    EXPECT_EQ(Text(p), U(u"C:\\a\\g.doc"));
    // The four-part form supplies the punctuation that its pieces lack: the colon after the drive,
    // the separator after the folder and the dot before the extension.
    p.MakePath(u"D", u"\\dir", u"file", u"txt");
    EXPECT_EQ(Text(p), U(u"D:\\dir\\file.txt"));

    GuStringFileName q(u"\"C:\\a b\\f.txt\"");
    q.Normalize();
    EXPECT_EQ(Text(q), U(u"C:\\a b\\f.txt"));
    GuStringFileName s(u"a/b\\c");
    // Zeros select the default, which turns mixed separators into backslashes.
    s.FixSeparators(0, 0);
    EXPECT_EQ(Text(s), U(u"a\\b\\c"));
    s.SetUnixSeparators();
    EXPECT_EQ(Text(s), U(u"a/b/c"));
    s.FixSeparators(u'/', u'|');
    EXPECT_EQ(Text(s), U(u"a|b|c"));
    GuStringFileName d(u"C:\\d");
    // Called twice on purpose: the second call must see the trailing separator and not add
    // another.
    d.NormalizeDirectory();
    d.NormalizeDirectory();
    EXPECT_EQ(Text(d), U(u"C:\\d\\"));
    GuStringFileName empty;
    // An empty path stays empty, since a lone separator would turn "no folder" into the root.
    empty.NormalizeDirectory();
    EXPECT_EQ(Text(empty), U());
}

// A drive makes a path absolute even with no separator after it, as in "C:f", and so does a
// leading separator of either kind. The parent flag is set only for a path that starts with "..",
// not for one that starts with ".".
TEST(GuStringFileName, IsRelativePath)
{
    struct Row {
        const char16_t* path;
        bool relative;
        bool parent;
    } rows[] = {
        {u"C:\\a\\f", false, false}, {u"C:f", false, false},    {u"\\a\\f", false, false}, {u"/a/f", false, false},
        {u"a\\f", true, false},      {u"..\\a\\f", true, true}, {u"f", true, false},       {u".\\f", true, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        // Starts as the opposite of the expected value, so a call that does not write the flag
        // fails the row.
        bool parent = !rows[i].parent;
        EXPECT_EQ(GuStringFileName(rows[i].path).IsRelativePath(&parent), rows[i].relative) << "row " << i;
        EXPECT_EQ(parent, rows[i].parent) << "row " << i;
    }
}

TEST(GuStringFileName, AbsoluteToRelative)
{
    struct Row {
        const char16_t* path;
        const char16_t* base;
        bool ok;
        const char16_t* result; // the path afterwards
    } rows[] = {
        {u"C:\\a\\c\\f.txt", u"C:\\a\\b\\", true, u"..\\c\\f.txt"},
        {u"C:\\a\\b\\c\\f.txt", u"C:\\a\\b\\", true, u"c\\f.txt"},
        {u"C:\\a\\f.txt", u"C:\\a\\", true, u"f.txt"},
        {u"C:\\x\\f.txt", u"C:\\a\\b\\", true, u"..\\..\\x\\f.txt"},
        {u"D:\\a\\f.txt", u"C:\\a\\b\\", false, u"D:\\a\\f.txt"},
        {u"a\\f.txt", u"C:\\a\\", false, u"a\\f.txt"},
        {u"C:\\a\\f.txt", u"a\\", false, u"C:\\a\\f.txt"},
        {u"\\x\\f.txt", u"\\y\\", false, u"\\x\\f.txt"}, // nothing in common, no drive
        {u"\\\\s\\h\\f.txt", u"\\a\\", false, u"\\\\s\\h\\f.txt"},
        {u"\\\\s\\h\\d\\f.txt", u"\\\\s\\h\\e\\", true, u"..\\d\\f.txt"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuStringFileName p(rows[i].path);
        EXPECT_EQ(p.AbsolutePath2RelativePath(GuStringFileName(rows[i].base)), rows[i].ok) << "row " << i;
        EXPECT_EQ(Text(p), U(rows[i].result)) << "row " << i;
    }
}

TEST(GuStringFileName, RelativeToAbsolute)
{
    struct Row {
        const char16_t* path;
        const char16_t* base;
        bool ok;
        const char16_t* result;
    } rows[] = {
        {u"..\\c\\f.txt", u"C:\\a\\b\\", true, u"C:\\a\\c\\f.txt"},
        {u"c/f.txt", u"C:\\a\\", true, u"C:\\a\\c\\f.txt"},
        {u".\\f.txt", u"C:\\a\\", true, u"C:\\a\\f.txt"},
        {u"..\\..\\f.txt", u"C:\\a\\b\\", true, u"C:\\f.txt"},
        {u"..\\..\\..\\f.txt", u"C:\\a\\b\\", false, u"..\\..\\..\\f.txt"},
        {u"C:\\f.txt", u"C:\\a\\", false, u"C:\\f.txt"},
        {u"f.txt", u"a\\", false, u"f.txt"},
        {u"..\\f.txt", u"\\\\s\\h\\d\\", true, u"\\\\s\\h\\f.txt"},
        {u"..\\..\\f.txt", u"\\\\s\\h\\d\\", false, u"..\\..\\f.txt"}, // above the share
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuStringFileName p(rows[i].path);
        EXPECT_EQ(p.RelativePath2AbsolutePath(GuStringFileName(rows[i].base)), rows[i].ok) << "row " << i;
        EXPECT_EQ(Text(p), U(rows[i].result)) << "row " << i;
    }
}

TEST(GuStringFileName, CombinedForms)
{
    // The base has no trailing separator here, yet "b" is taken as a folder and not as a file
    // name. The paired forms above are given bases that end in one.
    EXPECT_EQ(Text(GuStringFileName(u"..\\c\\f.txt").GetAbsolutePath(GuStringFileName(u"C:\\a\\b"))),
              U(u"C:\\a\\c\\f.txt"));
    // The roles are reversed from AbsolutePath2RelativePath: the object is the base folder and the
    // argument is the path to express.
    EXPECT_EQ(Text(GuStringFileName(u"C:\\a\\b").GetRelativePath(GuStringFileName(u"C:\\a\\c\\f.txt"), false)),
              U(u"..\\c\\f.txt"));
    // With different drives there is no relative form, and this call reports that as an empty
    // string.
    EXPECT_EQ(Text(GuStringFileName(u"C:\\a").GetRelativePath(GuStringFileName(u"D:\\a"), false)), U());
}

// A "." is dropped and a ".." cancels the folder before it: in "a\b\.\..\c\f.txt" the climb
// removes "b" and leaves "a\c\f.txt". A climb with no folder left to cancel is kept, so
// "a\..\..\f.txt" becomes "..\f.txt". The separators keep their style.
TEST(GuStringFileName, CompressRelativePath)
{
    struct Row {
        const char16_t* path;
        const char16_t* result;
    } rows[] = {
        {u"a\\b\\.\\..\\c\\f.txt", u"a\\c\\f.txt"},
        {u"..\\a\\f.txt", u"..\\a\\f.txt"}, // a climb at the start stays
        {u"a\\..\\f.txt", u"f.txt"},        // not an empty path
        {u"a\\..\\..\\f.txt", u"..\\f.txt"},
        {u".\\f.txt", u"f.txt"},
        {u"C:\\a\\..\\f.txt", u"C:\\f.txt"},
        {u"C:\\..\\f.txt", u"C:\\..\\f.txt"}, // nothing above a root
        {u"a/./b/../f", u"a/f"},
        {u"f.txt", u"f.txt"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuStringFileName p(rows[i].path);
        p.CompressRelativePath();
        EXPECT_EQ(Text(p), U(rows[i].result)) << "row " << i;
    }
}

// The maximum counts characters and may be met exactly: the first path is 23 long and passes
// unchanged at 23. At 20, "C:\...\dir3\f.txt" takes 17, and putting "dir1" back would need 22. At
// 12 only "C:\...\f.txt" fits, and at 11 the file name stands alone. If even that is too long, its
// last characters are returned.
TEST(GuStringFileName, AbbreviatePathName)
{
    struct Row {
        const char16_t* path;
        uint64_t maximum;
        // When set, the file name is returned whole even where it exceeds the maximum, so callers
        // with a fixed width cannot rely on the limit: "long.txt" comes back for a maximum of 4.
        bool keep;
        const char16_t* result;
    } rows[] = {
        {u"C:\\dir1\\dir2\\dir3\\f.txt", 20, false, u"C:\\...\\dir3\\f.txt"},
        {u"C:\\dir1\\dir2\\dir3\\f.txt", 23, false, u"C:\\dir1\\dir2\\dir3\\f.txt"}, // fits
        {u"C:\\dir1\\dir2\\dir3\\f.txt", 0, false, u""},
        {u"C:\\dir1\\dir2\\dir3\\f.txt", 5, true, u"f.txt"},
        {u"C:\\dir1\\dir2\\dir3\\long.txt", 4, false, u".txt"},
        {u"C:\\dir1\\dir2\\dir3\\long.txt", 4, true, u"long.txt"},
        {u"C:\\dir1\\dir2\\dir3\\f.txt", 12, false, u"C:\\...\\f.txt"},
        {u"C:\\dir1\\dir2\\dir3\\f.txt", 11, false, u"f.txt"},           // head, "..." and tail do not fit
        {u"\\a\\bb\\cc\\ddd\\f.txt", 15, false, u"\\a\\bb\\...\\f.txt"}, // the shorter end first
        {u"C:\\a\\bbbbbbbb\\c\\dd\\f.txt", 19, false, u"C:\\a\\...\\c\\dd\\f.txt"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const GuStringFileName p(rows[i].path);
        EXPECT_EQ(Text(p.GetAbbreviatePathName(rows[i].maximum, rows[i].keep)), U(rows[i].result)) << "row " << i;
    }
    // An extension longer than a path's part may be: the file name still
    // goes whole, or cut from its end.
    const std::u16string name = u"name." + std::u16string(300, u'x');
    // The name is 305 characters long and is tried with and without a folder before it. Keeping
    // returns all 305 despite the maximum of 10, and cutting leaves the last four.
    for (const std::u16string& path : {name, u"C:\\dir\\" + name}) {
        const GuStringFileName p(path.c_str());
        EXPECT_EQ(Text(p.GetAbbreviatePathName(10, true)), name);
        EXPECT_EQ(Text(p.GetAbbreviatePathName(4, false)), u"xxxx");
    }
}

// The list holds the folders from the root down. For a network path it begins with server and
// share and the flag is set; a drive is not listed. Popping removes the folder nearest the file
// and keeps the file name, and with no folder to remove it returns false and leaves the path
// alone.
TEST(GuStringFileName, FolderLists)
{
    struct Row {
        const char16_t* path;
        std::vector<U> folders;
        bool unc;
        const char16_t* popped; // after PopSubDirectory; null: false
    } rows[] = {
        {u"\\\\srv\\share\\d\\f.txt", {u"srv", u"share", u"d"}, true, u"\\\\srv\\share\\f.txt"},
        {u"C:\\a\\b\\f.txt", {u"a", u"b"}, false, u"C:\\a\\f.txt"},
        {u"C:\\a\\f.txt", {u"a"}, false, u"C:\\f.txt"},
        {u"a\\b\\f.txt", {u"a", u"b"}, false, u"a\\f.txt"}, // stays relative
        {u"C:\\f.txt", {}, false, nullptr},
        {u"f.txt", {}, false, nullptr},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& r = rows[i];
        GuStringFileName p(r.path);
        GuObjectArrayTempl<GuString> folders;
        // Starts inverted, so that a flag left unwritten shows up as a failure.
        bool unc = !r.unc;
        EXPECT_EQ(p.GetSubDirectories(folders, unc), r.folders.size()) << "row " << i;
        std::vector<U> got;
        for (size_t k = 0; k < folders.GetSize(); ++k)
            got.push_back(Text(folders[k]));
        EXPECT_EQ(got, r.folders) << "row " << i;
        EXPECT_EQ(unc, r.unc) << "row " << i;
        EXPECT_EQ(p.PopSubDirectory(), r.popped != nullptr) << "row " << i;
        EXPECT_EQ(Text(p), U(r.popped ? r.popped : r.path)) << "row " << i;
    }
    GuStringFileName p(u"C:\\a\\f.txt");
    // The new folder goes in between the existing folders and the file name, the reverse of
    // popping.
    p.AppendSubDirectory(u"b");
    EXPECT_EQ(Text(p), U(u"C:\\a\\b\\f.txt"));
}

// The order is by code unit and ignores language rules: 'B' (0x42) sorts before 'a' (0x61), and
// U+00E9 after 'z' (0x7A). Units compare as unsigned, so a lone surrogate 0xD800 comes before
// 0xFFFF, and a prefix comes before the longer name. The results are exactly -1, 0 or 1.
TEST(GuStringFileName, Compare)
{
    struct Row {
        const char16_t *a, *b;
        int result;
    } rows[] = {
        {u"a", u"a", 0},      {u"a", u"b", -1},           {u"b", u"a", 1}, {u"B", u"a", -1}, {u"a", u"ab", -1},
        {u"\u00e9", u"z", 1}, {u"\xD800", u"\xFFFF", -1}, {u"", u"", 0},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuStringFileName a(rows[i].a), b(rows[i].b);
        EXPECT_EQ(GuCompareStringFileName(a, b), rows[i].result) << "row " << i;
        GuStringFileName *pa = &a, *pb = &b;
        // This comparer is handed pointers to the objects and must rank them just as the first one
        // does.
        EXPECT_EQ(GuStringFileNameCompareObject(pa, pb), rows[i].result) << "row " << i;
    }
}

// Numbering starts at 2 and goes up until a name is free. The first argument chooses the form:
// true puts "_n" before the extension, false puts "~n" at the very end. A name that is free
// already is not changed.
TEST(GuStringFileName, FreeFileName)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    ASSERT_TRUE(WriteFile(tmp / u"f.txt", "x"));
    ASSERT_TRUE(WriteFile(tmp / u"f_2.txt", "x"));
    ASSERT_TRUE(WriteFile(tmp / u"e", "x"));

    GuStringFileName free(U(tmp / u"g.txt").c_str());
    free.SetFreeFileName(true, nullptr);
    EXPECT_EQ(Text(free), tmp / u"g.txt"); // already free

    GuStringFileName after(U(tmp / u"f.txt").c_str());
    // "f.txt" and "f_2.txt" both exist on disk, so 3 is the first free number.
    after.SetFreeFileName(true, nullptr);
    EXPECT_EQ(Text(after), tmp / u"f_3.txt");
    GuStringFileName tilde(U(tmp / u"f.txt").c_str());
    tilde.SetFreeFileName(false, nullptr);
    EXPECT_EQ(Text(tilde), tmp / u"f.txt~2");
    GuStringFileName bare(U(tmp / u"e").c_str());
    // A name with no extension gains a dot before the tilde.
    bare.SetFreeFileName(false, nullptr);
    EXPECT_EQ(Text(bare), tmp / u"e.~2");

    // Names taken but not on disk, given in no order.
    GuObjectArrayTempl<GuStringFileName> taken;
    // The entries are deliberately out of order, so the search must not depend on the caller
    // sorting them.
    for (const char16_t* name : {u"f_5.txt", u"f_3.txt", u"zz.txt", u"f_4.txt", u"a.txt"})
        taken.Add(GuStringFileName(U(tmp / name).c_str()));
    GuStringFileName listed(U(tmp / u"f.txt").c_str());
    // Disk and list count together: the plain name and 2 are taken on disk, 3 to 5 in the list,
    // which leaves 6.
    listed.SetFreeFileName(true, &taken);
    EXPECT_EQ(Text(listed), tmp / u"f_6.txt");
    GuStringFileName onlyListed(U(tmp / u"zz.txt").c_str());
    // "zz.txt" does not exist on disk, but being listed is enough to make it taken.
    onlyListed.SetFreeFileName(true, &taken);
    EXPECT_EQ(Text(onlyListed), tmp / u"zz_2.txt");
}

TEST(GuStringFileName, FilesOnDisk)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    ASSERT_TRUE(WriteFile(tmp / u"f.txt", "12345"));
    const GuStringFileName f(U(tmp / u"f.txt").c_str());
    EXPECT_TRUE(f.FileIsExisting());
    EXPECT_FALSE(f.DirectoryIsExisting());
    EXPECT_EQ(f.GetFileSize(), 5);
    EXPECT_TRUE(f.FileHasWritePermission());
    EXPECT_TRUE(f.SetFileWritePermission());
    EXPECT_TRUE(GuStringFileName(tmp.Path().c_str()).DirectoryHasWritePermission());
    EXPECT_FALSE(GuStringFileName(U(tmp / u"none").c_str()).DirectoryHasWritePermission());
    // A missing file reports size 0, so a zero size does not show that the file exists.
    EXPECT_EQ(GuStringFileName(U(tmp / u"none").c_str()).GetFileSize(), 0);

    EXPECT_TRUE(f.CopyIn(U(tmp / u"g.txt").c_str()));
    EXPECT_EQ(ReadFile(tmp / u"g.txt"), "12345");
    // A copy from a missing source must fail without leaving an empty target behind, as the next
    // line confirms.
    EXPECT_FALSE(GuStringFileName(U(tmp / u"none").c_str()).CopyIn(U(tmp / u"h.txt").c_str()));
    EXPECT_FALSE(os::FileExists((tmp / u"h.txt").c_str()));

    // A rename never replaces.
    EXPECT_FALSE(GuStringFileName(U(tmp / u"g.txt").c_str()).RenameIn(U(tmp / u"f.txt").c_str()));
    EXPECT_TRUE(GuStringFileName(U(tmp / u"g.txt").c_str()).RenameIn(U(tmp / u"h.txt").c_str()));
    EXPECT_EQ(ReadFile(tmp / u"h.txt"), "12345");
    EXPECT_TRUE(GuStringFileName(U(tmp / u"h.txt").c_str()).Remove());
    // Removing a file that is already gone is a failure, whereas RemoveDirectory reports success
    // for a folder that is not there.
    EXPECT_FALSE(GuStringFileName(U(tmp / u"h.txt").c_str()).Remove());
}

TEST(GuStringFileName, FoldersOnDisk)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    // The path names the folder, trailing separator or not.
    GuStringFileName nested(U(tmp / u"a\\b\\c").c_str());
    // Creates the missing parents as well: neither "a" nor "a\b" exists before this call.
    EXPECT_TRUE(nested.CreateADirectory());
    EXPECT_TRUE(os::FolderExists((tmp / u"a\\b\\c").c_str()));
    EXPECT_TRUE(nested.CreateDirectory()); // already there
    // A regular file stands where the next path needs a folder, so creating "sub" below it has to
    // fail and record an error.
    ASSERT_TRUE(WriteFile(tmp / u"file", "x"));
    GuErrObj::ResetLastError();
    EXPECT_FALSE(GuStringFileName(U(tmp / u"file\\sub\\").c_str()).CreateADirectory());
    EXPECT_NE(GuErrObj::GetLastError(), nullptr);
    EXPECT_FALSE(GuStringFileName(u"").CreateADirectory()); // no folder at all

    ASSERT_TRUE(os::FolderCreate((tmp / u"a\\C").c_str()));
    ASSERT_TRUE(WriteFile(tmp / u"a\\x.txt", "x"));
    GuObjectArrayTempl<GuString> names;
    // Only direct children that are folders are listed: "b" and "C" count, while "c" inside "b"
    // and the file "x.txt" do not.
    EXPECT_EQ(GuStringFileName(U(tmp / u"a").c_str()).GetChildrenDirectories(names), 2u);
    ASSERT_EQ(names.GetSize(), 2u);
    EXPECT_EQ(Text(names[0]), U(u"C")); // code-unit order
    EXPECT_EQ(Text(names[1]), U(u"b"));

    // Only regular files are copied, each under its own name.
    ASSERT_TRUE(WriteFile(tmp / u"a\\y.txt", "yy"));
    ASSERT_TRUE(os::FolderCreate((tmp / u"copy").c_str()));
    // Only the folder part of the target matters, so "any" is neither created nor used as a name.
    // The count of 2 covers "x.txt" and "y.txt"; the subfolders "b" and "C" are left out.
    EXPECT_EQ(
        GuStringFileName(U(tmp / u"a\\").c_str()).CopyDirectoryFilesIn(GuStringFileName(U(tmp / u"copy\\any").c_str())),
        2u);
    EXPECT_EQ(ReadFile(tmp / u"copy\\x.txt"), "x");
    EXPECT_EQ(ReadFile(tmp / u"copy\\y.txt"), "yy");

    // Without recursive only an empty folder goes.
    GuErrObj::ResetLastError();
    // "a" still holds files and folders, so the call is refused, and the nested folder must
    // survive the attempt.
    EXPECT_FALSE(GuStringFileName(U(tmp / u"a").c_str()).RemoveDirectory(false));
    EXPECT_NE(GuErrObj::GetLastError(), nullptr);
    EXPECT_TRUE(os::FolderExists((tmp / u"a\\b\\c").c_str()));
    EXPECT_TRUE(GuStringFileName(U(tmp / u"a\\b\\c").c_str()).RemoveDirectory(false));
    EXPECT_FALSE(os::FolderExists((tmp / u"a\\b\\c").c_str()));
    EXPECT_TRUE(GuStringFileName(U(tmp / u"none").c_str()).RemoveDirectory(true)); // nothing to remove
    EXPECT_TRUE(GuStringFileName(u"").RemoveDirectory(true));                      // an empty path is no root
}

// The recursive removal over a tree with links that lead out of it, and a
// file of the same name as one in the tree in the folder around it, which is
// also the current folder: whatever the links lead to, and that file, stay;
// the current folder is the same afterwards. Where links cannot be made
// (Wine) the same tree goes without them.
TEST(GuStringFileName, RecursiveRemovalStaysInsideTheTree)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const U tree = tmp / u"tree";
    const U outside = tmp / u"outside";
    // Parents are listed before their children, so each step has just one level to create.
    for (const U& folder : {tree, tree + u"\\sub", tree + u"\\sub\\deeper", outside})
        ASSERT_TRUE(os::FolderCreate(folder.c_str()));
    // Same name as a file in the tree but different content, so the later read would reveal a
    // removal that hit the wrong one.
    ASSERT_TRUE(WriteFile(tmp / u"f.txt", "parent"));
    ASSERT_TRUE(WriteFile(outside + u"\\keep.txt", "outside"));
    ASSERT_TRUE(WriteFile(tree + u"\\f.txt", "tree"));
    ASSERT_TRUE(WriteFile(tree + u"\\sub\\f.txt", "tree"));
    ASSERT_TRUE(WriteFile(tree + u"\\sub\\deeper\\g.txt", "tree"));
    // The second link is tried only if the first could be made, and the flag is true only when
    // both exist.
    const bool linked =
        FolderLink(outside, tree + u"\\link") && FileLink(outside + u"\\keep.txt", tree + u"\\sub\\flink");

    // Makes the folder around the tree current, so a removal that used a bare "f.txt" would delete
    // the outer file. Declared after tmp, this object is destroyed first, and the temporary folder
    // is no longer current when tmp goes.
    InFolder here(tmp.Path());
    // Read back from the system and not taken from tmp, since the system may spell the same folder
    // differently.
    const U before = CurrentFolder();
    EXPECT_TRUE(GuStringFileName(tree.c_str()).RemoveDirectory(true));
    EXPECT_EQ(CurrentFolder(), before);
    // The tree can only be gone if the links in it were removed too, as entries of their own and
    // not by way of what they point to.
    EXPECT_FALSE(os::FolderExists(tree.c_str()));
    EXPECT_EQ(ReadFile(tmp / u"f.txt"), "parent");
    EXPECT_EQ(ReadFile(outside + u"\\keep.txt"), "outside");
    // Leaves a note in the log that this pass did not exercise links, since the test itself still
    // succeeds.
    if (!linked)
        std::printf("links could not be made here: the tree held none\n");
}

// A folder path that is itself a link is not emptied through it.
TEST(GuStringFileName, RecursiveRemovalOfALinkLeavesItsTarget)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    ASSERT_TRUE(os::FolderCreate((tmp / u"target").c_str()));
    ASSERT_TRUE(WriteFile(tmp / u"target\\keep.txt", "kept"));
    // Skips instead of going on without links as the test above does, because here the link is the
    // whole subject.
    if (!FolderLink(tmp / u"target", tmp / u"link"))
        GTEST_SKIP() << "no symbolic links here";
    GuErrObj::ResetLastError();
    // A link given as the folder itself is refused with an error, unlike a link met inside a tree,
    // which is removed along with it.
    EXPECT_FALSE(GuStringFileName(U(tmp / u"link").c_str()).RemoveDirectory(true));
    EXPECT_NE(GuErrObj::GetLastError(), nullptr);
    EXPECT_EQ(ReadFile(tmp / u"target\\keep.txt"), "kept");
}

} // namespace
