// The built program's export table: every plain function of the public
// headers, and every variable of C linkage, is found by its undecorated
// name. The names come from the headers themselves
// (cmake/PlainExports.cmake), so a function added without C linkage, or one
// that loses it, is missing here.
#include <gtest/gtest.h>

#include <string>

#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "quorvane_run.h"

namespace {

const char* const kPlainExports[] = {
#include "duvuro_plain_exports.inc"
};
const size_t kCount = sizeof kPlainExports / sizeof kPlainExports[0];

} // namespace

// The list is read from the headers: it holds names of every family,
// overloaded names and the scanner's variables included, and no operator.
TEST(ExportTable, ListReadFromTheHeaders)
{
    const std::string listed = [] {
        std::string all = "|";
        for (const char* name : kPlainExports)
            all += std::string(name) + "|";
        return all;
    }();
    for (const char* name : {"DuvUroInitialize", "GuMemAlloc", "GuSetError", "GuSetErrorCode", "GuError_SetError",
                             "GuPathCombineW", "GuAnsiToUTF16", "GuDecomposeList", "GuWcsLen", "GuStrToIntW",
                             "GuVariableExpandStringW", "GuLocalizeStringExW", "GuVerboseOutput", "gu_getopt_long",
                             "gu_optind", "gu_optarg", "GuGetStringConvAllocator"})
        EXPECT_NE(listed.find(std::string("|") + name + "|"), std::string::npos) << name;
    EXPECT_EQ(listed.find("operator"), std::string::npos);
    EXPECT_EQ(listed.find("|SelectConfigurationPath|"), std::string::npos); // in a namespace
    EXPECT_EQ(listed.find("|g_VerboseModuleDuvUro|"), std::string::npos);   // C++ data
}

#ifdef _WIN32

// The program is loaded as a library; its export table answers.
TEST(ExportTable, PlainNamesResolve)
{
    namespace os = duvuro::os;
    const std::u16string program = qtest::BuiltProgram().u16string();
    os::LibraryHandle module = os::LibraryLoad(program.c_str());
    std::u16string why;
    os::LibraryErrorText(&why);
    ASSERT_NE(module, nullptr) << ostest::Narrow(program) << ": " << ostest::Narrow(why);
    std::string missing;
    for (const char* name : kPlainExports)
        if (!os::LibrarySymbol(module, name))
            missing += std::string(" ") + name;
    EXPECT_EQ(missing, "");
    EXPECT_TRUE(os::LibraryClose(module));
}

#else

// A program cannot be loaded as a library here, so the look-up runs inside
// the program: a probe library is loaded into it ahead of it and asks the
// program's own module.
TEST(ExportTable, PlainNamesResolve)
{
    qtest::Sandbox sandbox;
    sandbox.SetEnv("LD_PRELOAD", QUORVANE_EXPORT_PROBE);
    // A sanitized program wants its runtime loaded first; the probe goes
    // first here on purpose.
    std::u16string asan;
    duvuro::os::EnvGet(u"ASAN_OPTIONS", &asan);
    const std::string options = ostest::Narrow(asan) + (asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    sandbox.SetEnv("ASAN_OPTIONS", options.c_str());
    const qtest::RunResult r = sandbox.Run({});
    EXPECT_EQ(r.console, "export probe: " + std::to_string(kCount) + " names, 0 missing\n");
    EXPECT_EQ(r.exitCode, 0);
}

#endif
