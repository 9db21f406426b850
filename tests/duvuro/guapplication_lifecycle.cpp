// Life-cycle cases of the application object. The current and default
// applications, the argument array and library start-up are process-wide,
// so each case runs in a process of its own: CTest runs this program once
// per case (gtest_discover_tests), and a case that finds another one run
// before it in the same process fails at once rather than on its leftovers.
// By hand: guapplication_tests --gtest_filter=Lifecycle.<Case>.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/guapplication.h"
#include "duvuro/guinifile.h"
#include "duvuro/gulogger.h"
#include "duvuro/gumemorypool.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gustring.h"
#include "duvuro/guvariable.h"
#include "duvuro/guxmldocument.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/detail/gutrace.h"
#include "duvuro/verbose/guverboseconfig.h"
#include "duvuro/verbose/guverbosemanager.h"
#include "duvuro/verbose/guverboseroutines.h"
#include "duvuro/localization/gulocdicogen.h"
#include "duvuro/localization/gulocutl.h"

namespace {

std::u16string Text(const GWCHAR* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// A UTF-16 command line as the constructors take it.
char** Wide(const GWCHAR* const* argv) { return reinterpret_cast<char**>(const_cast<GWCHAR**>(argv)); }

// One case per process: a second case would find the application, the
// logger and the arguments the first one left.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int s_cases = 0;
        ASSERT_EQ(++s_cases, 1) << "one life-cycle case per process: ctest runs them so, or pick one with "
                                   "--gtest_filter";
    }
};

// An application whose steps can be chosen and counted.
class TestApp : public GuApplication {
public:
    TestApp(int argc = 0, char** argv = nullptr, unsigned char wide = 0) : GuApplication(argc, argv, wide) {}

    int runResult = 0;
    bool initResult = true;
    int initCalls = 0;
    int runCalls = 0;
    int terminateCalls = 0;
    std::function<void()> duringRun;

protected:
    bool OnInitialize(const GWCHAR* configPath) override
    {
        ++initCalls;
        return GuApplication::OnInitialize(configPath) && initResult;
    }
    int OnRun() override
    {
        ++runCalls;
        if (duringRun)
            duringRun();
        return runResult;
    }
    void OnTerminate() override
    {
        ++terminateCalls;
        GuApplication::OnTerminate();
    }
};

TEST_F(Lifecycle, RunResult23)
{
    TestApp* app = new TestApp;
    app->runResult = 23;
    EXPECT_EQ(app->Execute(nullptr), 0);
    EXPECT_EQ(GuApplication::GetCurrentApp(), app);
    EXPECT_EQ(app->terminateCalls, 0);
    EXPECT_FALSE(DuvUroIsTerminated());
    EXPECT_NE(GuLogger::GetInstance(), nullptr);
    EXPECT_NE(app->GetVerboseManager(), nullptr);
    // The destructor terminates: the base's steps, not the override.
    delete app;
    EXPECT_TRUE(DuvUroIsTerminated());
    EXPECT_EQ(GuLogger::GetInstance(), nullptr);
    EXPECT_EQ(GuApplication::s_pCurApplication, nullptr);
}

TEST_F(Lifecycle, SecondNotCurrent)
{
    TestApp first;
    GuLogger* firstLogger = GuLogger::GetInstance();
    EXPECT_NE(firstLogger, nullptr);
    {
        TestApp second;
        EXPECT_EQ(GuApplication::GetCurrentApp(), &first);
        second.runResult = 7;
        EXPECT_EQ(second.Execute(nullptr), 7);
        EXPECT_EQ(second.terminateCalls, 1);
        EXPECT_EQ(second.GetVerboseManager(), nullptr);
        // The second's end leaves the library and the first alone.
        EXPECT_FALSE(DuvUroIsTerminated());
        EXPECT_EQ(GuApplication::GetCurrentApp(), &first);
        EXPECT_EQ(GuLogger::GetInstance(), firstLogger);
        EXPECT_NE(first.GetVerboseManager(), nullptr);
    }
    EXPECT_FALSE(DuvUroIsTerminated());
    EXPECT_EQ(first.Execute(nullptr), 0);
    EXPECT_TRUE(DuvUroIsTerminated());
    EXPECT_EQ(GuApplication::GetCurrentApp(), nullptr);
}

TEST_F(Lifecycle, DefaultTakeover)
{
    // A library call before any application gets the default application.
    EXPECT_TRUE(GuVariableSetValue(u"DRIVER_BEFORE", u"first", 2));
    GuApplication* made = GuApplication::GetCurrentApp();
    EXPECT_NE(made, nullptr);
    EXPECT_NE(GuLogger::GetInstance(), nullptr);
    EXPECT_EQ(Text(GuVariableGetValueSimple(u"GU_LISTSEP")), u";");
    EXPECT_TRUE(GuVariableSetValue(u"DRIVER_AFTER", u"second", 3));
    // A line in the default's logger: it goes with that logger.
    GuOutputMessage(0, u"for the default application");
    EXPECT_TRUE(GuLogger::GetInstance() && GuLogger::GetInstance()->Count() == 1);

    const GWCHAR* argv[] = {u"prog"};
    TestApp app(1, Wide(argv), 1);
    EXPECT_EQ(GuApplication::GetCurrentApp(), &app);
    GuVariableManager* vars = app.GetVariableMngr();
    EXPECT_EQ(Text(vars->GetVariable(u"DRIVER_BEFORE", false)), u"first");
    EXPECT_EQ(Text(vars->GetVariable(u"DRIVER_AFTER", false)), u"second");
    EXPECT_EQ(vars->GetVariableStatus(u"DRIVER_AFTER"), 3);
    EXPECT_EQ(Text(vars->GetVariable(u"GU_LISTSEP", false)), u";");
    // The default is gone with its logger; the singleton is the new one's.
    EXPECT_TRUE(GuLogger::GetInstance() && GuLogger::GetInstance()->Count() == 0);

    EXPECT_EQ(app.Execute(nullptr), 0);
    // After the run no application is current and none is made again.
    EXPECT_EQ(GuApplication::GetCurrentApp(), nullptr);
    EXPECT_FALSE(GuVariableSetValue(u"DRIVER_LATE", u"x", 2));
    EXPECT_EQ(GuApplication::GetCurrentApp(), nullptr);
    EXPECT_EQ(GuLogger::GetInstance(), nullptr);
}

TEST_F(Lifecycle, CurrentAfterExecute)
{
    {
        TestApp app;
        EXPECT_EQ(app.Execute(nullptr), 0);
        EXPECT_EQ(GuApplication::GetCurrentApp(), nullptr);
        // The library's calls find their "off" state, not a new application.
        EXPECT_FALSE(GuVariableGetBoolean(u"GU_UTF8CODEPAGE_ENABLE", false));
        EXPECT_EQ(GuVerboseGetVerbosityLevel(), -1);
        EXPECT_EQ(GuApplication::GetCurrentApp(), nullptr);
        EXPECT_EQ(GuApplication::CreateTypedObject(u"Anything", nullptr), nullptr);
    }
    EXPECT_EQ(GuApplication::GetCurrentApp(), nullptr);
    EXPECT_EQ(GuLogger::GetInstance(), nullptr);
}

void ConfigFile(const GWCHAR* const* argv, int argc, const std::u16string& expected)
{
    TestApp app(argc, Wide(argv), 1);
    EXPECT_EQ(Text(duvuro::detail::SelectConfigurationPath(GuApplication::GetCmdLineArguments(), u"given.xml")),
              expected);
    // A file that cannot be loaded is passed over without a message.
    app.duringRun = [] { EXPECT_TRUE(GuLogger::GetInstance() && GuLogger::GetInstance()->Count() == 0); };
    EXPECT_EQ(app.Execute(u"given.xml"), 0);
    EXPECT_TRUE(app.GetConfigurationPathName().IsEmpty());
}

TEST_F(Lifecycle, ConfigFileLast)
{
    const GWCHAR* argv[] = {u"prog", u"a", u"-configfile"};
    ConfigFile(argv, 3, u"given.xml");
}

TEST_F(Lifecycle, ConfigFileDash)
{
    const GWCHAR* argv[] = {u"prog", u"-configfile", u"-x", u"-configfile", u"second.xml"};
    ConfigFile(argv, 5, u"given.xml");
}

TEST_F(Lifecycle, ConfigFileUsed)
{
    EXPECT_TRUE(duvuro::os::EnvSet(u"DRIVER_CFG_DIR", u"C:\\cfg"));
    const GWCHAR* argv[] = {u"prog", u"-configfile", u"  ${DRIVER_CFG_DIR}\\app.xml \t", u"-configfile", u"other"};
    ConfigFile(argv, 5, u"C:\\cfg\\app.xml");
}

// A configuration file that loads: its variables are taken after the
// built-in ones, its document stays loaded, shared, and its path is kept.
TEST_F(Lifecycle, ConfigFileLoaded)
{
    ostest::TempFolder dir;
    const std::u16string path = dir / u"app.xml";
    ASSERT_TRUE(ostest::WriteFile(path, "<?xml version='1.0' encoding='UTF-8'?>\n"
                                        "<Configuration>\n"
                                        "  <Section Name='duvuro'>\n"
                                        "    <Section Name='variables'>\n"
                                        "      <Variable Name='DRIVER_FROM_FILE' Value='C:\\data\\new'/>\n"
                                        "      <Variable Name='GU_LISTSEP' Value=','/>\n"
                                        "    </Section>\n"
                                        "  </Section>\n"
                                        "</Configuration>\n"));
    const std::u16string spelled = dir.Path() + u"\\.\\app.xml";
    const GWCHAR* argv[] = {u"prog", u"-configfile", spelled.c_str()};
    TestApp app(3, Wide(argv), 1);
    app.duringRun = [&] {
        EXPECT_EQ(Text(GuVariableGetValueSimple(u"DRIVER_FROM_FILE")), u"C:\\data\\new");
        EXPECT_EQ(Text(GuVariableGetValueSimple(u"GU_LISTSEP")), u",");
        // The path as the document reports it: made canonical.
        EXPECT_EQ(Text(app.GetConfigurationPathName()), path);
        // Shared: a later load of the file is the same document.
        GuXmlDocument* again = GuXmlDocument::LoadFile(path.c_str(), nullptr);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->IsShared());
        EXPECT_EQ(Text(again->GetPathName()), path);
        GuXmlDocument::ShareDocument(again, false);
        EXPECT_TRUE(GuLogger::GetInstance() && GuLogger::GetInstance()->Count() == 0);
    };
    EXPECT_EQ(app.Execute(nullptr), 0);
    EXPECT_EQ(app.runCalls, 1);
}

TEST_F(Lifecycle, ApplicationStatus)
{
    TestApp app;
    EXPECT_EQ(app.GetApplicationStatus(), 4);
    struct Row {
        uint32_t set;
        uint32_t stored;
    } rows[] = {{4, 4}, {3, 1}, {10, 10}, {4, 10}, {8, 8}, {0x17, 0x11}, {0x26, 0x22}, {0, 0}};
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        EXPECT_EQ(app.SetApplicationStatus(rows[i].set), rows[i].stored) << "row " << i;
        EXPECT_EQ(app.GetApplicationStatus(), rows[i].stored) << "row " << i;
    }
    // The version name falls back to the version; both set their variables.
    app.SetApplicationVersion(u"1.3.1");
    EXPECT_EQ(Text(app.GetApplicationVersionName()), u"1.3.1");
    EXPECT_EQ(Text(app.GetVariableMngr()->GetVariable(u"GU_VERSION_NUMBER", false)), u"1.3.1");
    app.SetApplicationVersionName(u"Autumn");
    EXPECT_EQ(Text(app.GetApplicationVersionName()), u"Autumn");
    EXPECT_EQ(Text(app.GetVariableMngr()->GetVariable(u"GU_VERSION_NAME", false)), u"Autumn");
    app.SetOrganizatioNname(u"Vandrell");
    EXPECT_EQ(Text(app.GetOrganizationName()), u"Vandrell");
    EXPECT_EQ(app.GetRuntimeClass(), &GuApplication::GuClassGuApplication);
    EXPECT_EQ(app.GetBaseRuntimeClass(), &GuObject::GuClassGuObject);
}

TEST_F(Lifecycle, CopyThenDestroy)
{
    const GWCHAR* argv[] = {u"prog"};
    TestApp source(1, Wide(argv), 1);
    source.GetVariableMngr()->AddVariable(u"DRIVER_COPIED", u"yes", 2);
    {
        GuApplication copy(source);
        EXPECT_EQ(GuApplication::GetCurrentApp(), &source);
        EXPECT_EQ(copy.GetVerboseManager(), source.GetVerboseManager());
        EXPECT_EQ(copy.GetObjectTypeManager(), source.GetObjectTypeManager());
        EXPECT_EQ(Text(copy.GetVariableMngr()->GetVariable(u"DRIVER_COPIED", false)), u"yes");
        EXPECT_EQ(Text(copy.GetApplicationName()), u"prog");
        EXPECT_NE(copy.GetVariableMngr(), source.GetVariableMngr());
    }
    // The copy's end released nothing of the source's.
    EXPECT_NE(source.GetVerboseManager(), nullptr);
    EXPECT_EQ(source.GetVerboseManager()->GetVerbosityLevel(), 3);
    EXPECT_NE(GuLogger::GetInstance(), nullptr);
    EXPECT_FALSE(DuvUroIsTerminated());

    {
        // Assignment releases what the target owns and borrows the source's.
        GuApplication target;
        EXPECT_EQ(GuApplication::GetCurrentApp(), &source);
        target = source;
        EXPECT_EQ(target.GetVerboseManager(), source.GetVerboseManager());
        EXPECT_EQ(GuApplication::GetCurrentApp(), &source);
        target = target;
        EXPECT_EQ(target.GetVerboseManager(), source.GetVerboseManager());
    }
    EXPECT_NE(source.GetVerboseManager(), nullptr);

    // A copy of a self-owned application is not deleted by
    // TerminateApplication; the original is.
    GuApplication* created = GuApplication::CreateApplication(u"made", nullptr, nullptr, nullptr, 0, nullptr, 0);
    EXPECT_NE(created, nullptr);
    if (created) {
        GuApplication onStack(*created);
        EXPECT_TRUE(GuApplication::TerminateApplication(&onStack));
        EXPECT_TRUE(GuApplication::TerminateApplication(created));
    }
    EXPECT_EQ(GuApplication::GetCurrentApp(), &source);
    GuOutputMessage(0, u"still logged");
    EXPECT_TRUE(GuLogger::GetInstance() && GuLogger::GetInstance()->Count() == 1);
    EXPECT_EQ(source.Execute(nullptr), 0);
    EXPECT_TRUE(DuvUroIsTerminated());
}

TEST_F(Lifecycle, ExeDirAbsolute)
{
    const GWCHAR* argv[] = {u"C:\\Tools\\bin\\quorvane.exe", u"a", u"b c"};
    TestApp app(3, Wide(argv), 1);
    EXPECT_EQ(Text(app.GetApplicationName()), u"quorvane");
    EXPECT_EQ(Text(app.GetVariableMngr()->GetVariable(u"GU_EXE_DIR", false)), u"C:\\Tools\\bin\\");
    GuTemplateArray<GuString, GuCRTAllocator>& args = GuApplication::GetCmdLineArguments();
    EXPECT_EQ(args.GetSize(), 2);
    if (args.GetSize() == 2) {
        EXPECT_EQ(Text(args[0]), u"a");
        EXPECT_EQ(Text(args[1]), u"b c");
    }
    // Recorded once: a later call changes nothing.
    const GWCHAR* again[] = {u"D:\\other.exe", u"z"};
    EXPECT_EQ(app.SetCommandLineArguments(2, Wide(again), 1, 1), 2);
    EXPECT_EQ(Text(app.GetApplicationName()), u"quorvane");
    // Initialisation keeps a GU_EXE_DIR that has a value.
    EXPECT_EQ(app.Execute(nullptr), 0);
}

TEST_F(Lifecycle, ExeDirFromModule)
{
    // Narrow arguments; a relative program path gives no GU_EXE_DIR until
    // initialisation takes the module's folder.
    char program[] = "quorvane";
    char* argv[] = {program};
    TestApp app(1, argv, 0);
    EXPECT_EQ(Text(app.GetApplicationName()), u"quorvane");
    EXPECT_EQ(app.GetVariableMngr()->GetVariable(u"GU_EXE_DIR", false), nullptr);
    EXPECT_TRUE(GuApplication::GetCmdLineArguments().IsEmpty());
    std::u16string module;
    EXPECT_TRUE(duvuro::os::LibraryModulePath(&module));
    std::u16string folder = module.substr(0, module.find_last_of(u"\\") + 1);
    app.duringRun = [&] { EXPECT_EQ(Text(GuVariableGetValueSimple(u"GU_EXE_DIR")), folder); };
    EXPECT_EQ(app.Execute(nullptr), 0);
}

TEST_F(Lifecycle, StalePointer)
{
    // An address nothing can be read at stands for an application that is
    // gone.
    GuApplication::s_pCurApplication = reinterpret_cast<GuApplication*>(uintptr_t(16));
    const GWCHAR* argv[] = {u"prog", u"arg"};
    {
        GuApplication app(nullptr, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(GuApplication::GetCurrentApp(), &app);
        GuLogger* logger = GuLogger::GetInstance();
        EXPECT_TRUE(logger && logger->Count() == 1);
        GuLogger::LogLine line;
        if (logger && logger->Out(line)) {
            EXPECT_EQ(line.level, 2);
            EXPECT_EQ(Text(line.text), u"It seems that an applicative has been already created, but not exists "
                                       u"anymore, so reset it to NULL\n");
        }
        // The arguments of an application without a command line are none.
        GuApplication second(2, Wide(argv), 1);
        EXPECT_EQ(GuApplication::GetCurrentApp(), &app);
        EXPECT_EQ(GuApplication::GetCmdLineArguments().GetSize(), 1);
        // A current application that can be read stays current.
        GuApplication third(nullptr, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(GuApplication::GetCurrentApp(), &app);
        EXPECT_EQ(GuApplication::GetCmdLineArguments().GetSize(), 1);
    }
    // With initialize 1 the base initialisation runs at once.
    GuApplication::s_pCurApplication = reinterpret_cast<GuApplication*>(uintptr_t(16));
    GuApplication app(nullptr, nullptr, nullptr, u"missing.xml", 1);
    EXPECT_EQ(GuApplication::GetCurrentApp(), &app);
    EXPECT_TRUE(GuApplication::GetCmdLineArguments().IsEmpty());
    EXPECT_EQ(Text(app.GetVariableMngr()->GetVariable(u"GU_LISTSEP", false)), u";");
    EXPECT_EQ(Text(app.GetVariableMngr()->GetVariable(u"GU_CONFIG_NAME", false)), u"winx64");
}

TEST_F(Lifecycle, InitFails)
{
    TestApp app;
    app.initResult = false;
    EXPECT_EQ(app.Execute(nullptr), 3);
    EXPECT_EQ(app.initCalls, 1);
    EXPECT_EQ(app.runCalls, 0);
    EXPECT_EQ(app.terminateCalls, 0);
    EXPECT_EQ(GuApplication::GetCurrentApp(), &app);
    EXPECT_FALSE(DuvUroIsTerminated());
}

TEST_F(Lifecycle, CreateAndTerminate)
{
    EXPECT_TRUE(DuvUroInitialize());
    EXPECT_FALSE(GuApplication::TerminateApplication(nullptr));
    GuApplication* app = GuApplication::CreateApplication(u"made", u"2.0", u"Org", nullptr, 0, nullptr, 0);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(GuApplication::GetCurrentApp(), app);
    EXPECT_EQ(Text(app->GetApplicationName()), u"made");
    EXPECT_EQ(Text(app->GetApplicationVersion()), u"2.0");
    EXPECT_EQ(Text(app->GetOrganizationName()), u"Org");
    EXPECT_EQ(Text(GuVariableGetValueSimple(u"GU_VERSION_NUMBER")), u"2.0");
    EXPECT_NE(GuVariableGetValueSimple(u"GU_HOME_DIR"), nullptr);
    GuPageAllocator* conv = GuGetStringConvAllocator();
    EXPECT_TRUE(GuApplication::TerminateApplication(app));
    EXPECT_TRUE(DuvUroIsTerminated());
    EXPECT_EQ(GuApplication::GetCurrentApp(), nullptr);
    EXPECT_EQ(GuGetPageAllocatorRegistry()->GetCount(), 0);
    // The string conversion ring keeps its lock and still serves narrow
    // copies to several threads at once.
    EXPECT_TRUE(duvuro::detail::PageAllocatorHasLock(*conv));
    bool copiesIntact[4] = {true, true, true, true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&copiesIntact, t] {
            const GuString text(GWCHAR(u'a' + t), 40);
            const std::string expected(40, char('a' + t));
            for (int k = 0; k < 2000; ++k)
                if (expected != text.GetAnsiBuffer())
                    copiesIntact[t] = false;
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(copiesIntact[t]) << "thread " << t;
    // The library does not start again.
    EXPECT_TRUE(DuvUroInitialize());
    EXPECT_TRUE(DuvUroIsTerminated());
}

// With GU_VERBOSEMODE_ENABLE true and no configuration file, initialisation
// starts tracing on defaults and writes the default file; the end of the run
// writes it again and turns every trace site off.
TEST_F(Lifecycle, VerboseEnabled)
{
    ostest::TempFolder home;
    ASSERT_TRUE(home.Made());
    EXPECT_TRUE(duvuro::os::EnvSet(u"GU_VERBOSEMODE_ENABLE", u"1"));
    EXPECT_TRUE(duvuro::os::EnvSet(u"USERPROFILE", home.Path().c_str()));
    EXPECT_TRUE(duvuro::os::EnvSet(u"GU_VERBOSECFGFILE_PATH", nullptr));
    TestApp app;
    bool written = false;
    app.duringRun = [&] {
        EXPECT_TRUE(GuVariableGetBoolean(u"GU_VERBOSEMODE_ENABLE", false));
        EXPECT_EQ(GuVerboseGetVerbosityLevel(), 3);
        EXPECT_EQ(duvuro::detail::TraceCeiling(), 3);
        written = duvuro::os::FileExists((home / u"guverbose.conf").c_str());
        EXPECT_TRUE(duvuro::os::FileRemove((home / u"guverbose.conf").c_str()));
    };
    EXPECT_EQ(app.Execute(nullptr), 0);
    EXPECT_EQ(app.runCalls, 1);
    EXPECT_TRUE(written);
    EXPECT_TRUE(duvuro::os::FileExists((home / u"guverbose.conf").c_str()));
    EXPECT_EQ(duvuro::detail::TraceCeiling(), -1);
    EXPECT_EQ(GuVerboseGetVerbosityLevel(), -1);
}

// With GU_MEMORYPOOL_ENABLE on, start-up gives the starting thread its pool
// (blocks of 10500096 bytes), a later thread gets one of 262144 bytes that
// ends with it, and shut-down ends the first.
TEST_F(Lifecycle, MemoryPoolAtStartup)
{
    EXPECT_TRUE(duvuro::os::EnvSet(u"GU_MEMORYPOOL_ENABLE", u"1"));
    TestApp app;
    int liveAtRun = -1, liveAfterThread = -1;
    uint64_t startupBlock = 0, threadBlock = 0;
    app.duringRun = [&] {
        liveAtRun = duvuro::detail::LiveThreadMemoryPools();
        GuMemoryPool* startup = GuTemplateClassAllocator();
        ASSERT_NE(startup, nullptr);
        startupBlock = startup->GetBlockSize();
        EXPECT_NE(startup->Allocate(100), nullptr);
        std::thread([&] {
            GuMemoryPool* pool = GuTemplateClassAllocator();
            threadBlock = pool && pool != startup ? pool->GetBlockSize() : 0;
            if (pool)
                pool->Allocate(100);
        }).join();
        liveAfterThread = duvuro::detail::LiveThreadMemoryPools();
    };
    EXPECT_EQ(app.Execute(nullptr), 0);
    EXPECT_EQ(liveAtRun, 1);
    EXPECT_EQ(startupBlock, 10500096u);
    EXPECT_EQ(threadBlock, 262144u);
    EXPECT_EQ(liveAfterThread, 1);
    EXPECT_EQ(duvuro::detail::LiveThreadMemoryPools(), 0);
}

// The first call, with no application yet, builds the default one, whose
// start-up comes back into the call: one pool is made, the start-up one.
TEST_F(Lifecycle, MemoryPoolFirstCallStartsTheLibrary)
{
    EXPECT_TRUE(duvuro::os::EnvSet(u"GU_MEMORYPOOL_ENABLE", u"1"));
    GuMemoryPool* pool = GuTemplateClassAllocator();
    ASSERT_NE(pool, nullptr);
    EXPECT_NE(GuApplication::GetCurrentApp(), nullptr);
    EXPECT_EQ(pool->GetBlockSize(), 10500096u);
    EXPECT_EQ(GuTemplateClassAllocator(), pool);
    EXPECT_EQ(duvuro::detail::LiveThreadMemoryPools(), 1);
}

TEST_F(Lifecycle, MemoryPoolOff)
{
    EXPECT_TRUE(duvuro::os::EnvSet(u"GU_MEMORYPOOL_ENABLE", u"0"));
    TestApp app;
    GuMemoryPool* here = reinterpret_cast<GuMemoryPool*>(1);
    GuMemoryPool* there = reinterpret_cast<GuMemoryPool*>(1);
    app.duringRun = [&] {
        here = GuTemplateClassAllocator();
        std::thread([&] { there = GuTemplateClassAllocator(); }).join();
    };
    EXPECT_EQ(app.Execute(nullptr), 0);
    EXPECT_EQ(here, nullptr);
    EXPECT_EQ(there, nullptr);
    EXPECT_EQ(duvuro::detail::LiveThreadMemoryPools(), 0);
}

TEST_F(Lifecycle, VerboseConfigSearch)
{
    ostest::TempFolder home;
    ostest::TempFolder work;
    ASSERT_TRUE(home.Made() && work.Made());
    std::u16string previous;
    EXPECT_TRUE(duvuro::os::CurrentFolder(&previous));
    TestApp app;
    app.duringRun = [&] {
        EXPECT_TRUE(GuVariableSetValue(u"GU_HOME_DIR", home.Path().c_str(), 3));
        EXPECT_TRUE(duvuro::os::SetCurrentFolder(work.Path().c_str()));
        std::u16string current;
        EXPECT_TRUE(duvuro::os::CurrentFolder(&current));
        if (!current.empty() && current.back() != u'\\')
            current += u'\\';

        GuString found(u"unchanged");
        EXPECT_FALSE(GuVerboseSearchConfigPathName(nullptr, &found));
        EXPECT_EQ(Text(found), u"unchanged");
        // The home folder, then the current folder, which comes first.
        EXPECT_TRUE(ostest::WriteFile(home / u"guverbose.conf", ""));
        EXPECT_TRUE(GuVerboseSearchConfigPathName(nullptr, &found));
        EXPECT_EQ(Text(found), home / u"guverbose.conf");
        EXPECT_TRUE(ostest::WriteFile(work / u"guverbose.conf", ""));
        EXPECT_TRUE(GuVerboseSearchConfigPathName(nullptr, &found));
        EXPECT_EQ(Text(found), current + u"guverbose.conf");
        EXPECT_FALSE(GuVerboseSearchConfigPathName(u"other.conf", &found));
        // The configured path is taken without looking for the file.
        EXPECT_TRUE(GuVariableSetValue(u"GU_VERBOSECFGFILE_PATH", u"C:\\nowhere\\v.conf", 3));
        EXPECT_TRUE(GuVerboseSearchConfigPathName(u"other.conf", &found));
        EXPECT_EQ(Text(found), u"C:\\nowhere\\v.conf");

        // A configured path that names no file cannot start tracing;
        // defaults can, and write their file where the home folder is.
        EXPECT_FALSE(GuVerboseInitialize(u"C:\\nowhere\\v.conf", false));
        EXPECT_EQ(GuVerboseGetVerbosityLevel(), -1);
        EXPECT_TRUE(GuVerboseInitialize(nullptr, false));
        EXPECT_EQ(GuVerboseGetVerbosityLevel(), 3);
        EXPECT_TRUE(GuVerboseSaveConfiguration(nullptr, true));
        EXPECT_NE(ostest::ReadFile(home / u"guverbose.conf").find("[modules]"), std::string::npos);
        EXPECT_TRUE(GuVerboseTerminate());
        EXPECT_TRUE(duvuro::os::SetCurrentFolder(previous.c_str()));
    };
    EXPECT_EQ(app.Execute(nullptr), 0);
    // Without an application there is no manager to work on.
    EXPECT_FALSE(GuVerboseTerminate());
    EXPECT_FALSE(GuVerboseInitialize(nullptr, false));
}

TEST_F(Lifecycle, LoggerSessionHeader)
{
    ostest::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const GWCHAR* argv[] = {u"C:\\bin\\drvapp.exe"};
    TestApp app(1, Wide(argv), 1);
    std::u16string host;
    std::string content;
    app.duringRun = [&] {
        GuLogger* logger = GuLogger::GetInstance();
        ASSERT_NE(logger, nullptr);
        host = Text(GuVariableGetValueExpanded(u"GU_HOST_NAME"));
        logger->SetOutputMode(GuLogger::OutputCallback | GuLogger::OutputFile);
        logger->GenerateOutputFileName(folder.Path().c_str());
        GuString path;
        EXPECT_TRUE(logger->GetOutputFilePath(path));
        EXPECT_EQ(Text(path), folder / u"drvapp%DATE%-%TIME%.log");
        logger->LogText(1, u"after the header");
        logger->SetOutputMode(GuLogger::OutputCallback);
        content = ostest::ReadFile(folder / u"drvapp%DATE%-%TIME%.log");
        // An empty folder is the current one: the name alone.
        logger->GenerateOutputFileName(u"");
        EXPECT_TRUE(logger->GetOutputFilePath(path));
        EXPECT_EQ(Text(path), u"drvapp%DATE%-%TIME%.log");
        // No folder clears the path.
        logger->GenerateOutputFileName(nullptr);
        EXPECT_FALSE(logger->GetOutputFilePath(path));
    };
    EXPECT_EQ(app.Execute(nullptr), 0);
    const std::string start = "New session started on " + ostest::Narrow(host) + ", ";
    const std::string end = "\r\nPlatform : winx64\r\n\r\nWARNING: after the header\r\n";
    ASSERT_GE(content.size(), start.size() + end.size()) << content;
    EXPECT_EQ(content.substr(0, start.size()), start);
    EXPECT_EQ(content.substr(content.size() - end.size()), end);
    EXPECT_NE(content.find(" at "), std::string::npos) << content;
}

} // namespace

// The end of the current application writes the generated dictionaries and
// closes every shared INI file, saving the changed ones; a file deleted
// after the shut-down saves nothing.
TEST_F(Lifecycle, TerminateWritesDictionariesAndClosesIniFiles)
{
    ostest::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const std::u16string shared = folder / u"shared.ini", late = folder / u"late.ini";
    TestApp* app = new TestApp;
    GuIniFile* lateFile = nullptr;
    app->duringRun = [&] {
        GuVariableSetValue(u"GU_ENABLE_DICO_GEN", u"yes", 0);
        app->SetApplicationName(u"Life");
        GuLocSetDicoGenPath(folder.Path().c_str());
        GuLocalizeStringW(u"recorded");
        GuIniFile* file = GuIniFileLoad(shared.c_str());
        ASSERT_NE(file, nullptr);
        file->WriteString(u"S", u"k", u"v");
        lateFile = new GuIniFile(late.c_str());
        lateFile->WriteString(u"S", u"k", u"v");
    };
    EXPECT_EQ(app->Execute(nullptr), 0);
    EXPECT_TRUE(DuvUroIsTerminated());
    EXPECT_EQ(ostest::ReadFile(shared), "\xEF\xBB\xBF[S]\r\nk=v\r\n");
    EXPECT_FALSE(GuIniFileIsLoaded(shared.c_str()));
    EXPECT_EQ(ostest::ReadFile(folder / u"Life.dico"),
              std::string("\xFF\xFE") + std::string("r\0e\0c\0o\0r\0d\0e\0d\0_\0>\0$\0$\0>\0_\0\r\0\n\0", 32));
    delete lateFile;
    EXPECT_EQ(ostest::ReadFile(late), "<none>");
    delete app;
}
