// The operating-system layer's dynamic libraries: loading by absolute path,
// symbol look-up, release, the failure texts, and the running program's own
// exports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "duvuro/gumem.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"

#ifndef DUVURO_TEST_LIBRARY
#error "DUVURO_TEST_LIBRARY names the fixture library"
#endif

namespace os = duvuro::os;

namespace {

// The fixture's path in the library's form.
std::u16string FixturePath() { return ostest::LibraryForm(DUVURO_TEST_LIBRARY); }

// A function's address as a plain address, and back.
template <typename F>
void* AddressOf(F* f)
{
    void* p;
    std::memcpy(&p, &f, sizeof p);
    return p;
}
template <typename F>
F* FunctionAt(void* p)
{
    F* f;
    std::memcpy(&f, &p, sizeof f);
    return f;
}

std::string ErrorText()
{
    std::u16string text;
    return os::LibraryErrorText(&text) ? ostest::Narrow(text) : std::string();
}

} // namespace

TEST(OsLibrary, LoadLookUpAndClose)
{
    os::LibraryHandle library = os::LibraryLoad(FixturePath().c_str());
    ASSERT_NE(library, nullptr) << ostest::Narrow(FixturePath()) << ": " << ErrorText();

    void* answer = os::LibrarySymbol(library, "DuvuroFixtureAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(FunctionAt<int()>(answer)(), 42);
    void* value = os::LibrarySymbol(library, "duvuro_fixture_value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*static_cast<int*>(value), 7);

    // A name the library does not export: none, and the system says why.
    EXPECT_EQ(os::LibrarySymbol(library, "DuvuroFixtureMissing"), nullptr);
    EXPECT_FALSE(ErrorText().empty());
    EXPECT_EQ(os::LibrarySymbol(library, nullptr), nullptr);
    EXPECT_EQ(os::LibrarySymbol(nullptr, "DuvuroFixtureAnswer"), nullptr);

    EXPECT_TRUE(os::LibraryClose(library));
    EXPECT_FALSE(os::LibraryClose(nullptr));
}

TEST(OsLibrary, LoadFailures)
{
    ostest::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    struct Row {
        const char* what;
        std::u16string path;
        bool hasPath;
    } rows[] = {
        {"missing file", folder / u"missing.dll", true},
        {"a folder", folder.Path(), true},
        {"not a library", folder / u"text.dll", true},
        {"empty path", u"", true},
        {"null path", u"", false},
    };
    ASSERT_TRUE(ostest::WriteFile(folder / u"text.dll", "not a library\n"));
    for (const Row& r : rows) {
        EXPECT_EQ(os::LibraryLoad(r.hasPath ? r.path.c_str() : nullptr), nullptr) << r.what;
        EXPECT_FALSE(ErrorText().empty()) << r.what;
    }
}

// The running program's module finds what the program exports by its plain
// name: the library's C functions linked into it.
TEST(OsLibrary, ProgramExports)
{
    os::LibraryHandle program = os::LibraryOfProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program, os::LibraryOfProgram());
    EXPECT_EQ(os::LibrarySymbol(program, "GuMemAlloc"), AddressOf(&GuMemAlloc)) << ErrorText();
    EXPECT_EQ(os::LibrarySymbol(program, "DuvuroNoSuchExport"), nullptr);
}

// A loaded module is found by its path without a reference of its own: the
// one close that matches the load unloads it.
TEST(OsLibrary, FindLoadedTakesNoReference)
{
    EXPECT_EQ(os::LibraryFindLoaded(FixturePath().c_str()), nullptr);
    os::LibraryHandle library = os::LibraryLoad(FixturePath().c_str());
    ASSERT_NE(library, nullptr) << ErrorText();
    EXPECT_EQ(os::LibraryFindLoaded(FixturePath().c_str()), library);
    EXPECT_EQ(os::LibraryFindLoaded(FixturePath().c_str()), library);
    EXPECT_TRUE(os::LibraryClose(library));
    EXPECT_EQ(os::LibraryFindLoaded(FixturePath().c_str()), nullptr);
    EXPECT_EQ(os::LibraryFindLoaded(nullptr), nullptr);
    EXPECT_EQ(os::LibraryFindLoaded(u""), nullptr);
}

namespace {

std::u16string g_hookedPath;
int g_hookedAnswer = 0;

os::LibraryHandle HookedLoad(const GWCHAR* path)
{
    g_hookedPath = path ? path : u"<null>";
    return &g_hookedAnswer;
}

} // namespace

// While the hook is set, every load is its to answer, the system untouched;
// unset, the system loads again.
TEST(OsLibrary, LoadHook)
{
    EXPECT_EQ(os::SetLibraryLoadHook(&HookedLoad), nullptr);
    EXPECT_EQ(os::LibraryLoad(FixturePath().c_str()), &g_hookedAnswer);
    EXPECT_EQ(g_hookedPath, FixturePath());
    EXPECT_EQ(os::LibraryFindLoaded(FixturePath().c_str()), nullptr);
    EXPECT_EQ(os::LibraryLoad(nullptr), &g_hookedAnswer);
    EXPECT_EQ(g_hookedPath, u"<null>");
    EXPECT_EQ(os::SetLibraryLoadHook(nullptr), &HookedLoad);

    os::LibraryHandle library = os::LibraryLoad(FixturePath().c_str());
    ASSERT_NE(library, nullptr) << ErrorText();
    EXPECT_NE(library, static_cast<os::LibraryHandle>(&g_hookedAnswer));
    EXPECT_TRUE(os::LibraryClose(library));
}
