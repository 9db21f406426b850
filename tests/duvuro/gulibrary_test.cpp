// Dynamic libraries: the names GuLibraryLoadEx tries and where (through the
// operating-system layer's load seam), real loads of the test plugin, the
// composed symbol names, and the answers for missing arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/gufileutl.h"
#include "duvuro/gulibrary.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "test_variables.h"

#ifndef DUVURO_TEST_PLUGIN
#error "DUVURO_TEST_PLUGIN names the test plugin"
#endif

namespace os = duvuro::os;

namespace {

using ostest::LibraryForm;

std::u16string ProgramFolder()
{
    std::u16string program;
    os::ExecutablePath(&program);
    GuFileUtl path(program.c_str());
    return path.GetPath();
}

// The loads asked of the system while it is installed, none of which
// succeeds but the one named.
class RecordedLoads {
public:
    explicit RecordedLoads(std::u16string succeeding = std::u16string())
    {
        s_attempts.clear();
        s_succeeding = std::move(succeeding);
        previous_ = os::SetLibraryLoadHook(&Record);
    }
    ~RecordedLoads() { os::SetLibraryLoadHook(previous_); }
    RecordedLoads(const RecordedLoads&) = delete;
    RecordedLoads& operator=(const RecordedLoads&) = delete;

    static const std::vector<std::u16string>& Attempts() { return s_attempts; }
    static GuModuleHandle Success() { return &s_attempts; }

private:
    static GuModuleHandle Record(const GWCHAR* path)
    {
        s_attempts.push_back(path ? path : u"<null>");
        return path && !s_succeeding.empty() && s_succeeding == path ? Success() : nullptr;
    }

    static std::vector<std::u16string> s_attempts;
    static std::u16string s_succeeding;
    os::LibraryLoadHook previous_;
};

std::vector<std::u16string> RecordedLoads::s_attempts;
std::u16string RecordedLoads::s_succeeding;

std::string Joined(const std::vector<std::u16string>& list)
{
    std::string out;
    for (const std::u16string& item : list)
        out += (out.empty() ? "" : " | ") + ostest::Narrow(item);
    return out;
}

// The text with every "<exe>" and "<list>" put in place.
std::u16string Placed(std::u16string text, const std::u16string& program, const std::u16string& list)
{
    for (const auto& [mark, folder] : {std::pair<std::u16string, std::u16string>{u"<exe>", program},
                                       std::pair<std::u16string, std::u16string>{u"<list>", list}})
        for (size_t at; (at = text.find(mark)) != std::u16string::npos;)
            text.replace(at, mark.size(), folder);
    return text;
}

} // namespace

// Each name is tried as given and rewritten, each relative form in the
// program's folder and then in the first absolute folder of GU_LIBPATH_LIST
// holding it; a relative list entry (which names a folder of the current
// folder) and the current folder itself are never searched.
TEST(GuLibraryLoad, NamesAndFoldersTried)
{
    ostest::TempFolder temp;
    ASSERT_TRUE(temp.Made());
    const std::u16string list = temp / u"list";
    const std::u16string relative = temp / u"rel";
    ASSERT_TRUE(os::FolderCreate(list.c_str()));
    ASSERT_TRUE(os::FolderCreate(relative.c_str()));
    for (const GWCHAR* name : {u"x", u"x.dll", u"libx.so", u"libx.dll", u"foo.so", u"foo.dll"}) {
        ASSERT_TRUE(ostest::WriteFile(list + u"\\" + name, "MZ"));
        ASSERT_TRUE(ostest::WriteFile(relative + u"\\" + name, "MZ"));
        ASSERT_TRUE(ostest::WriteFile(temp / name, "MZ"));
    }
    // The relative entry "rel" and the current folder both hold every name.
    ASSERT_TRUE(os::SetCurrentFolder(temp.Path().c_str()));
    vartest::ScopedManager variables;
    ASSERT_TRUE(variables->AddVariable(u"GU_LIBPATH_LIST", (u"rel;" + list).c_str(), 0));
    const std::u16string program = ProgramFolder();
    const std::u16string absolute = temp / u"abs";

    struct Row {
        std::u16string name;
        unsigned flags;
        std::u16string succeeding; // the one load that succeeds, or none
        std::u16string attempts;
    };
    const Row rows[] = {
        {u"x", 0, u"", u"<exe>x | <list>\\x | <exe>x.dll | <list>\\x.dll"},
        {u"libx.so", 0, u"", u"<exe>libx.so | <list>\\libx.so | <exe>x.dll | <list>\\x.dll"},
        {u"libx.dll", 0, u"", u"<exe>libx.dll | <list>\\libx.dll | <exe>x.dll | <list>\\x.dll"},
        // Only a "lib" is dropped from a .so name's title, never any first
        // three characters.
        {u"foo.so", 0, u"", u"<exe>foo.so | <list>\\foo.so | <exe>foo.dll | <list>\\foo.dll"},
        {u"LIBY.SO", 0, u"", u"<exe>LIBY.SO | <exe>Y.dll"},
        // An absolute path: its rewritten forms at the same folder, no list.
        {absolute + u"\\libx.so", 0, u"", absolute + u"\\libx.so | " + absolute + u"\\x.dll"},
        {u"x", GU_LIBRARY_SKIP_LIBPATH_LIST, u"", u"<exe>x | <exe>x.dll"},
        {u"libx.so", GU_LIBRARY_SKIP_LIBPATH_LIST, u"", u"<exe>libx.so | <exe>x.dll"},
        // The first load that succeeds ends the series.
        {u"libx.so", 0, u"<list>\\libx.so", u"<exe>libx.so | <list>\\libx.so"},
        {u"libx.so", 0, u"<exe>x.dll", u"<exe>libx.so | <list>\\libx.so | <exe>x.dll"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        RecordedLoads loads(Placed(row.succeeding, program, list));
        const GuModuleHandle module = GuLibraryLoadEx(row.name.c_str(), row.flags);
        EXPECT_EQ(Joined(loads.Attempts()), ostest::Narrow(Placed(row.attempts, program, list))) << "row " << i;
        EXPECT_EQ(module, row.succeeding.empty() ? nullptr : RecordedLoads::Success()) << "row " << i;
    }

    RecordedLoads loads;
    EXPECT_EQ(GuLibraryLoad(nullptr), nullptr);
    EXPECT_EQ(GuLibraryLoad(u""), nullptr);
    EXPECT_TRUE(loads.Attempts().empty());
}

// The plugin beside the program loads by its file name, and on Windows by
// the other system's name of it (libtypeplugin.so is found as
// typeplugin.dll); a copy of it in the current folder is never loaded.
TEST(GuLibraryLoad, RealLibraries)
{
    const std::u16string plugin = LibraryForm(DUVURO_TEST_PLUGIN);
    GuFileUtl pluginPath(plugin.c_str());
    const std::u16string fileName = pluginPath.GetFileName();
    for (const std::u16string& name : {plugin, fileName, std::u16string(u"libtypeplugin.so")}) {
        GuModuleHandle module = GuLibraryLoad(name.c_str());
        ASSERT_NE(module, nullptr) << ostest::Narrow(name);
        EXPECT_NE(GuLibraryGetSymbol(module, "typeplugin_ObjectCreator"), nullptr) << ostest::Narrow(name);
        EXPECT_TRUE(GuLibraryIsLoaded(plugin.c_str()));
        EXPECT_EQ(GuLibraryGetHandle(plugin.c_str()), module);
        EXPECT_TRUE(GuLibraryClose(module));
    }

    ostest::TempFolder temp;
    ASSERT_TRUE(temp.Made());
    const std::u16string planted = temp / u"planted.dll";
    ASSERT_TRUE(ostest::WriteFile(planted, ostest::ReadFile(plugin)));
    ASSERT_TRUE(os::SetCurrentFolder(temp.Path().c_str()));
    EXPECT_EQ(GuLibraryLoad(u"planted.dll"), nullptr);
    EXPECT_EQ(GuLibraryLoad(u"libplanted.so"), nullptr);
    GuModuleHandle module = GuLibraryLoad(planted.c_str());
    EXPECT_NE(module, nullptr);
    EXPECT_TRUE(GuLibraryClose(module));

    GuString why;
    EXPECT_EQ(GuLibraryLoad((temp / u"missing.dll").c_str()), nullptr);
    EXPECT_TRUE(GuLibraryGetErrorMsg(why));
    EXPECT_FALSE(why.IsEmpty());
}

// The symbol name is the library's file name without "lib" and its
// extension, the separator and the symbol.
TEST(GuLibraryGetSymbolEx, ComposedNames)
{
    const std::u16string plugin = LibraryForm(DUVURO_TEST_PLUGIN);
    GuModuleHandle module = GuLibraryLoad(plugin.c_str());
    ASSERT_NE(module, nullptr);
    struct Row {
        const GWCHAR* library;
        GWCHAR separator;
        const char* found; // the export that answers, or none
    };
    const Row rows[] = {
        {u"C:\\x\\libfoo.dll", u'_', "foo_ObjectCreator"},
        {u"libfoo.so", u'_', "foo_ObjectCreator"},
        {u"LIBfoo.DLL", u'_', "foo_ObjectCreator"},
        {u"foo", u'_', "foo_ObjectCreator"},
        {u"/x/y/libfoo.so", u'_', "foo_ObjectCreator"},
        {nullptr, u'_', "ObjectCreator"},
        {u"C:\\x\\libfoo.dll", 0, "fooObjectCreator"},
        {u"lib.dll", u'_', "ObjectCreator"},
        {u"bar.dll", u'_', nullptr},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        void* expected = row.found ? GuLibraryGetSymbol(module, row.found) : nullptr;
        if (row.found) {
            ASSERT_NE(expected, nullptr) << row.found;
        }
        EXPECT_EQ(GuLibraryGetSymbolEx(module, row.library, u"ObjectCreator", row.separator), expected) << "row " << i;
    }
    EXPECT_EQ(GuLibraryGetSymbolEx(module, u"libfoo.dll", nullptr, u'_'), nullptr);
    EXPECT_EQ(GuLibraryGetSymbolEx(nullptr, u"libfoo.dll", u"ObjectCreator", u'_'), nullptr);
    EXPECT_EQ(GuLibraryGetSymbol(module, nullptr), nullptr);
    EXPECT_EQ(GuLibraryGetSymbol(nullptr, "ObjectCreator"), nullptr);
    EXPECT_TRUE(GuLibraryClose(module));
}

TEST(GuLibraryClose, NoneAndNotLoaded)
{
    EXPECT_FALSE(GuLibraryClose(nullptr));
    EXPECT_EQ(GuLibraryGetHandle(nullptr), nullptr);
    EXPECT_EQ(GuLibraryGetHandle(u""), nullptr);
    EXPECT_FALSE(GuLibraryIsLoaded(nullptr));
    EXPECT_FALSE(GuLibraryIsLoaded(u"duvuro-no-such-module.dll"));
}
