// The operating-system layer's folder reader and the emptying of a folder
// that never follows a link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"

namespace os = duvuro::os;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

namespace {

// Checks how a folder's entries are reported, how a reader or a removal fails on bad input, and
// that emptying a folder deletes links without touching what they lead to. The tests build their
// trees in a temporary folder, with backslashes between names, and ReadAll turns a listing into
// sorted rows that can be compared by index. Links are made through the standard library, not the
// layer under test; where the system refuses them, the link checks are skipped.
typedef std::u16string U;

// On POSIX std::filesystem takes a backslash for an ordinary character, so out\keep has to become
// out/keep there. The path comes by value, which leaves the caller's string unchanged.
std::filesystem::path Native(U path)
{
#ifndef _WIN32
    for (char16_t& c : path)
        if (c == u'\\')
            c = u'/';
#endif
    return std::filesystem::path(path);
}

// Reports failure instead of throwing, because a system may refuse symbolic links. The target need
// not exist, which is how a broken link is made.
bool Link(const U& target, const U& link, bool folder)
{
    std::error_code error;
    if (folder)
        std::filesystem::create_directory_symlink(Native(target), Native(link), error);
    else
        std::filesystem::create_symlink(Native(target), Native(link), error);
    return !error;
}

struct Seen {
    U name;
    bool isFolder, isOther, isLink, isBroken;
    bool operator<(const Seen& o) const { return name < o.name; }
};

std::vector<Seen> ReadAll(const U& folder)
{
    std::vector<Seen> out;
    os::FolderReader* reader = os::FolderReadOpen(folder.c_str());
    // A failed open gives an empty list, which the callers' size assertions then catch.
    if (!reader)
        return out;
    os::FolderEntry e;
    while (os::FolderReadNext(reader, &e))
        out.push_back({e.name, e.isFolder, e.isOther, e.isLink, e.isBroken});
    // The false that ends the loop must leave errno at 0. It is read before the close, which could
    // change it.
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(os::FolderReadClose(reader), 0);
    // Directory order is not guaranteed.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(OsFolderReader, KindsOfEntries)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    ASSERT_TRUE(WriteFile(tmp / u"file", "x"));
    ASSERT_TRUE(os::FolderCreate((tmp / u"folder").c_str()));
    std::vector<Seen> seen = ReadAll(tmp.Path());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].name == u"file" && !seen[0].isFolder && !seen[0].isLink && !seen[0].isBroken);
    EXPECT_TRUE(seen[1].name == u"folder" && seen[1].isFolder && !seen[1].isLink);

    if (!Link(tmp / u"folder", tmp / u"toFolder", true) || !Link(tmp / u"file", tmp / u"toFile", false) ||
        !Link(tmp / u"nothing", tmp / u"toNothing", false))
        GTEST_SKIP() << "no symbolic links here";
    seen = ReadAll(tmp.Path());
    ASSERT_EQ(seen.size(), 5u);
    // The rows stand in sorted order. A link to a folder counts as both folder and link, while a
    // link to nothing is a broken link and no folder.
    struct Row {
        const char16_t* name;
        bool isFolder, isLink, isBroken;
    } rows[] = {
        {u"file", false, false, false},   {u"folder", true, false, false},   {u"toFile", false, true, false},
        {u"toFolder", true, true, false}, {u"toNothing", false, true, true},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[i].name, U(rows[i].name)) << "row " << i;
        EXPECT_EQ(seen[i].isFolder, rows[i].isFolder) << "row " << i;
        EXPECT_EQ(seen[i].isLink, rows[i].isLink) << "row " << i;
        EXPECT_EQ(seen[i].isBroken, rows[i].isBroken) << "row " << i;
        EXPECT_FALSE(seen[i].isOther) << "row " << i;
    }
}

TEST(OsFolderReader, Failures)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    errno = 0;
    EXPECT_EQ(os::FolderReadOpen((tmp / u"missing").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(os::FolderReadClose(nullptr), -1);
    EXPECT_EQ(errno, EBADF);
    os::FolderEntry e;
    EXPECT_FALSE(os::FolderReadNext(nullptr, &e));
    EXPECT_FALSE(os::FolderRemoveContents((tmp / u"missing").c_str()));
    ASSERT_TRUE(WriteFile(tmp / u"file", "x"));
    EXPECT_FALSE(os::FolderRemoveContents((tmp / u"file").c_str()));
    EXPECT_EQ(ReadFile(tmp / u"file"), "x");
}

// Links in the folder go as links; what they lead to stays, and so does a
// folder that is itself a link.
TEST(OsFolderReader, RemoveContentsNeverFollowsLinks)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const U tree = tmp / u"tree";
    for (const U& f : {tree, tree + u"\\a", tree + u"\\a\\b", tmp / u"out"})
        ASSERT_TRUE(os::FolderCreate(f.c_str()));
    ASSERT_TRUE(WriteFile(tmp / u"out\\keep", "kept"));
    ASSERT_TRUE(WriteFile(tree + u"\\a\\b\\f", "x"));
    ASSERT_TRUE(WriteFile(tree + u"\\g", "x"));
    // The chain stops at the first link refused, so asLink exists whenever links is true.
    const bool links = Link(tmp / u"out", tree + u"\\a\\toOut", true) &&
                       Link(tmp / u"out\\keep", tree + u"\\toKeep", false) && Link(tmp / u"out", tmp / u"asLink", true);
    if (links) {
        EXPECT_FALSE(os::FolderRemoveContents((tmp / u"asLink").c_str()));
        // With a trailing separator, POSIX path look-up goes through the link to the folder, so
        // this spelling needs its own check.
        EXPECT_FALSE(os::FolderRemoveContents((tmp / u"asLink\\").c_str()));
        EXPECT_EQ(ReadFile(tmp / u"out\\keep"), "kept");
    }
    EXPECT_TRUE(os::FolderRemoveContents(tree.c_str()));
    std::vector<os::FolderEntry> left;
    ASSERT_TRUE(os::FolderList(tree.c_str(), &left));
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(ReadFile(tmp / u"out\\keep"), "kept");
    EXPECT_TRUE(os::FolderRemove(tree.c_str()));
}

} // namespace
