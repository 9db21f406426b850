// The directory listing: the folder reader, searches in code-unit order
// with the filter on the entry's name, the walk over the found paths, and
// the recursive file collection, against a real tree too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "duvuro/gufilefind.h"
#include "duvuro/gumem.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"

#ifndef _WIN32
#include "duvuro/os/posix/posix_utf8.h"
#endif

namespace os = duvuro::os;
using ostest::TempFolder;
using ostest::WriteFile;

namespace {

typedef std::u16string U;

U Text(const GuString& text) { return U(static_cast<const GWCHAR*>(text)); }

// Every path a search finds, in order.
std::vector<U> Search(const U& pattern, GuFileFind::Option kind)
{
    std::vector<U> paths;
    GuFileFind find;
    GuString name;
    for (bool more = find.FindFirstFileNameEx(pattern.c_str(), name, kind); more; more = find.FindNextFileName(name))
        paths.push_back(Text(name));
    return paths;
}

std::vector<U> Texts(const GuObjectArrayTempl<GuString>& array)
{
    std::vector<U> out;
    for (size_t i = 0; i < array.GetSize(); ++i)
        out.push_back(Text(array[i]));
    return out;
}

// A folder holding 'B.txt', 'a.txt', 'c.TXT', 'd.log' and the folders
// 'sub' and 'Zed'.
class Listing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.Made());
        for (const char16_t* name : {u"c.TXT", u"a.txt", u"B.txt", u"d.log"})
            ASSERT_TRUE(WriteFile(tmp_ / name, "x"));
        ASSERT_TRUE(os::FolderCreate((tmp_ / u"sub").c_str()));
        ASSERT_TRUE(os::FolderCreate((tmp_ / u"Zed").c_str()));
    }
    U Path(const U& name) const { return tmp_ / name; }

    TempFolder tmp_;
};

TEST_F(Listing, CodeUnitOrderAndKinds)
{
    struct Row {
        const char16_t* filter;
        GuFileFind::Option kind;
        std::vector<U> names; // under the folder
    } rows[] = {
        {u"*.txt", GuFileFind::Files, {u"B.txt", u"a.txt", u"c.TXT"}}, // the filter ignores case, the order not
        {u"*", GuFileFind::Folders, {u"Zed\\", u"sub\\"}},
        {u"*", GuFileFind::FilesAndFolders, {u"B.txt", u"Zed\\", u"a.txt", u"c.TXT", u"d.log", u"sub\\"}},
        {u"*.txt", GuFileFind::Folders, {}},
        {u"a*.txt", GuFileFind::Files, {u"a.txt"}}, // the name alone is matched, not the full path
        {u"?.*", GuFileFind::Files, {u"B.txt", u"a.txt", u"c.TXT", u"d.log"}},
        {u"*u*", GuFileFind::FilesAndFolders, {u"sub\\"}},
        {u"none", GuFileFind::FilesAndFolders, {}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        std::vector<U> expected;
        for (const U& name : rows[i].names)
            expected.push_back(Path(name));
        EXPECT_EQ(Search(Path(rows[i].filter), rows[i].kind), expected) << "row " << i;
    }
}

// A filter that spells letters of the folder's own path matches no entry for
// them: '*b*' takes the entries named with a b only.
TEST_F(Listing, FilterIgnoresTheFolderPath)
{
    ASSERT_TRUE(os::FolderCreate(Path(u"abc").c_str()));
    ASSERT_TRUE(WriteFile(Path(u"abc\\x.txt"), "x"));
    ASSERT_TRUE(WriteFile(Path(u"abc\\b.dat"), "x"));
    EXPECT_EQ(Search(Path(u"abc\\*b*"), GuFileFind::Files), std::vector<U>{Path(u"abc\\b.dat")});
    EXPECT_EQ(Search(Path(u"abc\\*.*"), GuFileFind::Files), (std::vector<U>{Path(u"abc\\b.dat"), Path(u"abc\\x.txt")}));
}

TEST_F(Listing, WalkEndsAndStaysEnded)
{
    GuFileFind find;
    GuString name(u"untouched");
    EXPECT_FALSE(find.FindNextFileName(name)); // before any search
    ASSERT_TRUE(find.FindFirstFileName(Path(u"*.txt").c_str(), name, false));
    EXPECT_EQ(Text(name), Path(u"B.txt"));
    EXPECT_TRUE(find.FindNextFileName(name));

    GuFileFind copy(find); // the paths and where the walk stands
    GuFileFind assigned;
    assigned = find;
    for (GuFileFind* f : {&find, &copy, &assigned}) {
        EXPECT_TRUE(f->FindNextFileName(name));
        EXPECT_EQ(Text(name), Path(u"c.TXT"));
        for (int again = 0; again < 3; ++again)
            EXPECT_FALSE(f->FindNextFileName(name));
        EXPECT_EQ(Text(name), Path(u"c.TXT"));
    }
    EXPECT_EQ(copy.GetSize(), 3u);
    find.FindCloseName();
    EXPECT_TRUE(find.IsEmpty());
    EXPECT_FALSE(find.FindNextFileName(name));
    EXPECT_EQ(copy.GetSize(), 3u);

    // A failed search empties the list.
    EXPECT_FALSE(copy.FindFirstFileName(Path(u"*.none").c_str(), name, false));
    EXPECT_TRUE(copy.IsEmpty());
}

TEST_F(Listing, PatternWithoutFolderSearchesTheCurrentFolder)
{
    U saved;
    ASSERT_TRUE(os::CurrentFolder(&saved));
    ASSERT_TRUE(os::SetCurrentFolder(tmp_.Path().c_str()));
    const std::vector<U> found = Search(u"*.log", GuFileFind::Files);
    os::SetCurrentFolder(saved.c_str());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].substr(found[0].size() - 6), U(u"\\d.log"));
    EXPECT_TRUE(os::FileExists(found[0].c_str()));
}

TEST_F(Listing, UnreadableFolders)
{
    EXPECT_EQ(Search(Path(u"missing\\*"), GuFileFind::FilesAndFolders), std::vector<U>{});
    EXPECT_EQ(Search(Path(u"a.txt\\*"), GuFileFind::FilesAndFolders), std::vector<U>{}); // a file, no folder
    GuObjectArrayTempl<GuString> files;
    EXPECT_EQ(GuFileFind::GetAllFiles(Path(u"missing\\*").c_str(), true, files), 0);

    // A folder the process may not read (not for root, whom permissions do
    // not stop) gives nothing, and a recursive walk goes on past it.
    ASSERT_TRUE(WriteFile(Path(u"sub\\hidden.txt"), "x"));
    ASSERT_TRUE(WriteFile(Path(u"Zed\\seen.txt"), "x"));
#ifndef _WIN32
    std::error_code error;
    const std::filesystem::path sub(duvuro::os::detail::ToSystemPath(Path(u"sub")));
    std::filesystem::permissions(sub, std::filesystem::perms::none, error);
    std::vector<os::FolderEntry> probe;
    const bool unreadable = !error && !os::FolderList(Path(u"sub").c_str(), &probe);
    if (unreadable) {
        EXPECT_EQ(Search(Path(u"sub\\*"), GuFileFind::FilesAndFolders), std::vector<U>{});
        EXPECT_EQ(GuFileFind::GetAllFiles(Path(u"*.txt").c_str(), true, files), 4);
        EXPECT_EQ(Texts(files).back(), Path(u"Zed\\seen.txt"));
    }
    std::filesystem::permissions(sub, std::filesystem::perms::owner_all, error);
    // Folders that even root may not read, where the system has them: one
    // that cannot be opened, one whose reading fails once open.
    bool systemFolder = false;
    for (const char16_t* folder : {u"\\proc\\1\\fdinfo", u"\\proc\\1\\map_files"}) {
        if (!os::FolderExists(folder) || os::FolderList(folder, &probe))
            continue;
        systemFolder = true;
        EXPECT_EQ(Search(U(folder) + u"\\*", GuFileFind::FilesAndFolders), std::vector<U>{});
        EXPECT_EQ(GuFileFind::GetAllFiles((U(folder) + u"\\*").c_str(), true, files), 0);
        GuDirEntry** entries = nullptr;
        const int n = GuScanDir(folder, &entries, nullptr, nullptr);
        EXPECT_LE(n, 0);
        if (n == 0)
            GuMemFree(entries);
    }
    if (!unreadable && !systemFolder)
        GTEST_SKIP() << "no folder here that this process may not read";
#endif
}

TEST_F(Listing, GetAllFilesDepthFirst)
{
    ASSERT_TRUE(os::FolderCreate(Path(u"sub\\inner").c_str()));
    ASSERT_TRUE(os::FolderCreate(Path(u"Zed\\deep").c_str()));
    for (const char16_t* name :
         {u"sub\\s.txt", u"sub\\inner\\i.txt", u"Zed\\z.txt", u"Zed\\deep\\d.TXT", u"Zed\\deep\\skip.log"})
        ASSERT_TRUE(WriteFile(Path(name), "x"));
    GuObjectArrayTempl<GuString> files;
    files.Add(GuString(u"stale")); // replaced
    EXPECT_EQ(GuFileFind::GetAllFiles(Path(u"*.txt").c_str(), true, files), 7);
    const std::vector<U> expected = {Path(u"B.txt"),
                                     Path(u"a.txt"),
                                     Path(u"c.TXT"),
                                     Path(u"Zed\\z.txt"),
                                     Path(u"Zed\\deep\\d.TXT"),
                                     Path(u"sub\\s.txt"),
                                     Path(u"sub\\inner\\i.txt")};
    EXPECT_EQ(Texts(files), expected);

    EXPECT_EQ(GuFileFind::GetAllFiles(Path(u"*.txt").c_str(), false, files), 3);
    EXPECT_EQ(Texts(files), std::vector<U>(expected.begin(), expected.begin() + 3));
    EXPECT_EQ(GuFileFind::GetAllFiles(u"\\x", false, files), -1);
    EXPECT_EQ(GuFileFind::GetAllFiles(nullptr, false, files), -1);
}

TEST(GuScanDir, Reader)
{
    GuDirEntry** entries = reinterpret_cast<GuDirEntry**>(1);
    errno = 0;
    EXPECT_EQ(GuScanDir(nullptr, &entries, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(GuScanDir(u"", &entries, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(GuCloseDir(nullptr), -1);
    EXPECT_EQ(errno, EBADF);

    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    EXPECT_EQ(GuScanDir((tmp / u"missing").c_str(), &entries, nullptr, nullptr), -1);
    EXPECT_EQ(errno, ENOENT);
    // More entries than the first slots hold, so the array grows.
    std::vector<U> names;
    for (int i = 0; i < 25; ++i) {
        names.push_back(U(u"f") + ostest::Widen(std::to_string(100 - i)));
        ASSERT_TRUE(WriteFile(tmp / names.back(), "x"));
    }
    ASSERT_TRUE(os::FolderCreate((tmp / u"d").c_str()));
    const int n = GuScanDir(tmp.Path().c_str(), &entries, nullptr, GuFileFindCompareNames);
    ASSERT_EQ(n, 26);
    std::vector<U> got;
    for (int i = 0; i < n; ++i) {
        got.push_back(entries[i]->name);
        EXPECT_EQ(entries[i]->isFolder, got.back() == u"d") << i;
        GuMemFree(entries[i]);
    }
    GuMemFree(entries);
    names.push_back(u"d");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(got, names);

    // The filter keeps what it returns 1 for.
    const int folders = GuScanDir(
        tmp.Path().c_str(), &entries, [](const GuDirEntry* e) { return e->isFolder ? 1 : 0; }, nullptr);
    ASSERT_EQ(folders, 1);
    EXPECT_EQ(U(entries[0]->name), U(u"d"));
    GuMemFree(entries[0]);
    GuMemFree(entries);
}

// Names that share long prefixes, end inside one another, or hold units
// past 0x7FFF come in code-unit order from the reader and the search alike.
TEST(GuScanDir, OrderOfNamesThatShareTheirStart)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::vector<U> names = {u"prefix-abcdefghij1",
                            u"prefix-abcdefghij0",
                            u"prefix-abcdefgh",
                            u"prefix-abcdefghi",
                            u"prefix-",
                            u"prefix-B",
                            u"prefix-a",
                            u"prefix-\u00e9",
                            u"prefix-\u4e2d",
                            u"prefix-\ufffd",
                            u"prefix-abcdefgh\u00e9",
                            u"prefix-abcdefgg"};
    for (const U& name : names)
        ASSERT_TRUE(WriteFile(tmp / name, "x"));
    std::sort(names.begin(), names.end());
    GuDirEntry** entries = nullptr;
    const int n = GuScanDir(tmp.Path().c_str(), &entries, nullptr, GuFileFindCompareNames);
    ASSERT_EQ(n, int(names.size()));
    std::vector<U> got;
    for (int i = 0; i < n; ++i) {
        got.push_back(entries[i]->name);
        GuMemFree(entries[i]);
    }
    GuMemFree(entries);
    EXPECT_EQ(got, names);
    std::vector<U> paths;
    for (const U& name : names)
        paths.push_back(tmp / name);
    EXPECT_EQ(Search(tmp / u"*", GuFileFind::Files), paths);
}

// A folder large enough to be sorted by radix: numbers of every length,
// names past ASCII, and names whose first sixteen units are all alike.
TEST(GuScanDir, OrderOfALargeFolder)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::vector<U> names;
    for (int i = 0; i < 2500; ++i) {
        const U number = ostest::Widen(std::to_string((i * 7919) % 2500));
        names.push_back(u"item-" + number);
        names.push_back(u"item-" + number + u"x\u00e9");
    }
    for (int i = 0; i < 100; ++i)
        names.push_back(u"item-abcdefghijk" + ostest::Widen(std::to_string(i)));
    names.push_back(u"item-\ufffd");
    for (const U& name : names)
        ASSERT_TRUE(WriteFile(tmp / name, ""));
    std::sort(names.begin(), names.end());
    GuDirEntry** entries = nullptr;
    const int n = GuScanDir(tmp.Path().c_str(), &entries, nullptr, GuFileFindCompareNames);
    ASSERT_EQ(n, int(names.size()));
    std::vector<U> got;
    for (int i = 0; i < n; ++i) {
        got.push_back(entries[i]->name);
        GuMemFree(entries[i]);
    }
    GuMemFree(entries);
    EXPECT_TRUE(got == names);
    std::vector<U> paths;
    for (const U& name : names)
        paths.push_back(tmp / name);
    EXPECT_TRUE(Search(tmp / u"*", GuFileFind::Files) == paths);
}

TEST(GuScanDir, CompareNames)
{
    struct Row {
        const char16_t *a, *b;
        int result;
    } rows[] = {
        {u"a", u"a", 0},      {u"B", u"a", -1},          {u"a", u"B", 1}, {u"a", u"ab", -1},
        {u"\u00e9", u"z", 1}, {u"\xFFFF", u"\xD800", 1}, {u"", u"a", -1},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const GuDirEntry a{rows[i].a, false, false, false, false};
        const GuDirEntry b{rows[i].b, false, false, false, false};
        EXPECT_EQ(GuFileFindCompareNames(&a, &b), rows[i].result) << "row " << i;
    }
}

#ifndef _WIN32
// Names beyond ASCII and names that are no UTF-8 come back in a form that
// opens the same file; a name may hold ':' or '\' and is not split there.
TEST(GuFileFindPosix, NamesOfEveryKind)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::string folder = duvuro::os::detail::ToSystemPath(tmp.Path());
    for (const char* name : {"\xC3\xA9t\xC3\xA9.txt", "bad\xFF.txt", "a:b.txt"})
        ASSERT_TRUE(WriteFile(duvuro::os::detail::FromSystemPath(folder + "/" + name), "x")) << name;
    const std::vector<U> found = Search(tmp / u"*.txt", GuFileFind::Files);
    const std::vector<U> expected = {tmp / u"a:b.txt", tmp / u"bad\xDCFF.txt", tmp / u"\u00e9t\u00e9.txt"};
    EXPECT_EQ(found, expected);
    for (const U& path : found)
        EXPECT_TRUE(os::FileExists(path.c_str()));
}

// A real tree no test wrote, walked recursively, gives the regular files the
// standard library's walk finds (neither follows links to folders).
TEST(GuFileFindPosix, RealTreeMatchesStandardWalk)
{
    const char* roots[] = {"/usr/include", "/usr/share/zoneinfo"};
    const char* root = nullptr;
    for (const char* r : roots)
        if (std::filesystem::is_directory(r)) {
            root = r;
            break;
        }
    if (!root)
        GTEST_SKIP() << "no system tree to compare with";
    std::set<std::string> expected;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error)
            break;
        std::error_code kind;
        if (it->is_regular_file(kind))
            expected.insert(it->path().string());
    }
    ASSERT_FALSE(error);
    GuObjectArrayTempl<GuString> files;
    const int n = GuFileFind::GetAllFiles((duvuro::os::detail::FromSystemPath(root) + u"\\*").c_str(), true, files);
    std::set<std::string> got;
    for (size_t i = 0; i < files.GetSize(); ++i)
        got.insert(duvuro::os::detail::ToSystemPath(Text(files[i])));
    EXPECT_EQ(size_t(n), files.GetSize());
    EXPECT_EQ(got.size(), files.GetSize()); // no path twice
    EXPECT_EQ(got, expected);
}
#endif

} // namespace
