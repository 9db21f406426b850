// The verbose manager and the entry points over it: starting on defaults,
// the library's modules, levels, the trace prefix and lines, registration,
// suspending, the trace file and its failures, the library's own trace
// sites, and tracing from many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/detail/gutrace.h"
#include "duvuro/gucriticalsection.h"
#include "duvuro/guerrobj.h"
#include "duvuro/guthread.h"
#include "duvuro/os/guos.h"
#include "duvuro/verbose/guverboseroutines.h"
#include "verbose_test_support.h"

namespace {

using vtest::TracingTest;

const char kTraceFile[] = "tests/duvuro/verbose/guverbosemanager_test.cpp";

size_t CountLinesWith(const std::vector<std::string>& lines, const std::string& what)
{
    size_t n = 0;
    for (const std::string& line : lines)
        n += line.find(what) != std::string::npos;
    return n;
}

TEST_F(TracingTest, OffUntilStarted)
{
    EXPECT_EQ(GuVerboseGetVerbosityLevel(), -1);
    EXPECT_EQ(duvuro::detail::TraceCeiling(), -1);
    EXPECT_EQ(g_VerboseModuleDuvUro, 0);
    EXPECT_EQ(g_VerboseModuleVariables, 0);
    EXPECT_FALSE(GuVerboseOutput(GU_VERBOSE_MODULE_ALL, u"nothing"));
    EXPECT_FALSE(Manager().IsOutputMessageEnabled(GU_VERBOSE_MODULE_ALL));
}

// Without a configuration file the library's twelve modules get the ids 1
// to 12, four of them enabled, and the level is config.
TEST_F(TracingTest, DefaultStartRegistersTheLibraryModules)
{
    StartToFile();
    EXPECT_EQ(GuVerboseGetVerbosityLevel(), GU_VERBOSE_CONFIG);
    EXPECT_EQ(duvuro::detail::TraceCeiling(), GU_VERBOSE_CONFIG);
    const struct {
        const int* id;
        const GWCHAR* fmqn;
        bool enabled;
    } rows[] = {
        {&g_VerboseModuleDuvUro, u"DuvUro", true},
        {&g_VerboseModuleVerbose, u"DuvUro.Verbose", false},
        {&g_VerboseModuleThread, u"duvuro.thread", true},
        {&g_VerboseModuleTaskPool, u"DuvUro.TaskPool", true},
        {&g_VerboseModuleMutex, u"DuvUro.Mutex", false},
        {&g_VerboseModuleSemaphore, u"DuvUro.Semaphore", false},
        {&g_VerboseModuleEvent, u"DuvUro.Event", false},
        {&g_VerboseModuleLocalization, u"DuvUro.Localization", false},
        {&g_VerboseModuleCriticalSection, u"DuvUro.CriticalSection", false},
        {&g_VerboseModuleObjectTypeManager, u"DuvUro.ObjectTypeManager", false},
        {&g_VerboseModuleError, u"DuvUro.Error", true},
        {&g_VerboseModuleVariables, u"DuvUro.Variables", false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(*rows[i].id, int(i) + 1);
        EXPECT_EQ(Manager().GetModuleByFMQN(rows[i].fmqn), int(i) + 1);
        EXPECT_EQ(GuVerboseIsOutputEnabled(*rows[i].id), rows[i].enabled);
        // A trace at the level in force is written exactly when its module
        // is enabled; one above it never.
        const std::string text = "row " + std::to_string(i);
        EXPECT_EQ(GuVerboseOutput(*rows[i].id, u"%hs", text.c_str()), rows[i].enabled);
        DUVURO_TRACE(4, *rows[i].id, u"%hs above the level", text.c_str());
    }
    const std::vector<std::string> lines = TraceLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"row 0", "row 2", "row 3", "row 10"}));
    EXPECT_TRUE(GuVerboseEnableOutput(g_VerboseModuleMutex, true, false));
    EXPECT_TRUE(GuVerboseOutput(g_VerboseModuleMutex, u"mutex"));
    EXPECT_EQ(TraceLines().back(), "mutex");
}

// The nesting level stays within 1 to 10, and a scope entered at the
// deepest level leaves it as it was.
TEST_F(TracingTest, NestingLevelLimits)
{
    StartToFile();
    EXPECT_EQ(GuVerboseGetLevel(), 1);
    EXPECT_FALSE(GuVerboseChangeLevel(-1));
    int raised = 0;
    for (int i = 0; i < 10; ++i)
        raised += GuVerboseChangeLevel(1);
    EXPECT_EQ(raised, 9);
    EXPECT_EQ(GuVerboseGetLevel(), 10);
    {
        GuVerboseManageLevel deeper;
        EXPECT_EQ(GuVerboseGetLevel(), 10);
    }
    EXPECT_EQ(GuVerboseGetLevel(), 10);
    EXPECT_TRUE(GuVerboseChangeLevel(-9));
    {
        GuVerboseManageLevel deeper;
        EXPECT_EQ(GuVerboseGetLevel(), 2);
    }
    EXPECT_EQ(GuVerboseGetLevel(), 1);
    for (int level : {0, -1, 11})
        EXPECT_EQ(Manager().SetLevel(level), -1) << level;
    EXPECT_EQ(Manager().SetLevel(4), 4);
}

// The verbosity level set through the entry point moves the level test and
// the trace sites' ceiling together.
TEST_F(TracingTest, VerbosityLevelMovesTheCeiling)
{
    StartToFile();
    GuVerboseSetVerbosityLevel(GU_VERBOSE_DEBUG2);
    EXPECT_EQ(GuVerboseGetVerbosityLevel(), GU_VERBOSE_DEBUG2);
    EXPECT_EQ(duvuro::detail::TraceCeiling(), GU_VERBOSE_DEBUG2);
    DUVURO_TRACE(6, g_VerboseModuleDuvUro, u"deep");
    GuVerboseSetVerbosityLevel(GU_VERBOSE_SEVERE);
    EXPECT_EQ(duvuro::detail::TraceCeiling(), GU_VERBOSE_SEVERE);
    DUVURO_TRACE(1, g_VerboseModuleDuvUro, u"skipped");
    DUVURO_TRACE(0, g_VerboseModuleDuvUro, u"severe");
    EXPECT_EQ(TraceLines(), (std::vector<std::string>{"deep", "severe"}));
}

int64_t FixedClock()
{
    return 1700000000LL * 1000 + 45; // 045 milliseconds into a second
}

// The prefix: time, the thread when it is not the one that started, the
// nesting level above 1, the location; ": " after them.
TEST_F(TracingTest, PrefixParts)
{
    const duvuro::detail::TraceClock previous = duvuro::detail::SetTraceClockForTests(FixedClock);
    StartToFile(true);
    duvuro::os::LocalTime t;
    ASSERT_TRUE(duvuro::os::LocalTimeOf(FixedClock() / 1000, &t));
    char time[32];
    std::snprintf(time, sizeof time, "[%02d:%02d:%02d:045]", t.hour, t.minute, t.second);

    EXPECT_TRUE(GuVerboseOutput(g_VerboseModuleDuvUro, u"starter"));
    uint32_t otherId = 0;
    std::thread([&] {
        otherId = GuGetActiveThreadId();
        GuVerboseManageLevel deeper;
        GuVerboseOutput(g_VerboseModuleDuvUro, u"other");
    }).join();
    Manager().EnableLocationPrefix(true);
    Manager().EnableTimePrefix(false);
    ASSERT_TRUE(GuVerboseSetLocation("C:\\src\\dir/file.cpp", 42));
    GuVerboseOutput(g_VerboseModuleDuvUro, u"located");
    std::thread([&] { GuVerboseOutput(g_VerboseModuleDuvUro, u"nowhere"); }).join();
    duvuro::detail::SetTraceClockForTests(previous);

    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(time) + ": starter");
    EXPECT_EQ(lines[1], std::string(time) + ":T" + std::to_string(otherId) + ":H2: other");
    EXPECT_EQ(lines[2], "file.cpp (42): located");
    EXPECT_EQ(lines[3].substr(lines[3].find(':')), ":Unknown (-1): nowhere");
}

// A message is split at line feeds, carriage returns dropped and empty lines
// left out; each line carries the same prefix.
TEST_F(TracingTest, MessageLines)
{
    StartToFile();
    // Longer than any buffer on the way: written whole.
    const std::u16string longText = std::u16string(3000, u'x') + u"\n" + std::u16string(5000, u'y');
    const struct {
        const GWCHAR* text;
        std::vector<std::string> lines;
    } rows[] = {
        {longText.c_str(), {std::string(3000, 'x'), std::string(5000, 'y')}},
        {u"a\r\nb\n", {"a", "b"}},
        {u"one", {"one"}},
        {u"carriage\r alone", {"carriage\r alone"}},
        {u"\n\nx\n\ny", {"x", "y"}},
        {u"\n", {}},
        {u"caf\u00e9", {"caf\xc3\xa9"}},
    };
    Manager().EnableLocationPrefix(true);
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const size_t before = TraceLines().size();
        ASSERT_TRUE(GuVerboseSetLocation("m.cpp", int(i)));
        EXPECT_TRUE(GuVerboseOutput(g_VerboseModuleDuvUro, u"%s", rows[i].text));
        const std::vector<std::string> all = TraceLines();
        std::vector<std::string> expected;
        for (const std::string& line : rows[i].lines)
            expected.push_back("m.cpp (" + std::to_string(i) + "): " + line);
        EXPECT_EQ(std::vector<std::string>(all.begin() + before, all.end()), expected);
    }
}

// Enabled modules are a set: however often a module was enabled, disabling
// it once turns it off, and enabling every module again adds nothing.
TEST_F(TracingTest, EnablingEveryModuleTwice)
{
    StartToFile();
    EXPECT_TRUE(GuVerboseEnableOutput(GU_VERBOSE_MODULE_EVERY, true, false));
    EXPECT_TRUE(GuVerboseEnableOutput(GU_VERBOSE_MODULE_EVERY, true, false));
    EXPECT_TRUE(GuVerboseIsOutputEnabled(g_VerboseModuleMutex));
    EXPECT_TRUE(GuVerboseEnableOutput(g_VerboseModuleMutex, false, false));
    EXPECT_FALSE(GuVerboseIsOutputEnabled(g_VerboseModuleMutex));
    EXPECT_FALSE(GuVerboseOutput(g_VerboseModuleMutex, u"off"));
    EXPECT_TRUE(GuVerboseIsOutputEnabled(g_VerboseModuleEvent));

    EXPECT_TRUE(GuVerboseEnableOutput(GU_VERBOSE_MODULE_EVERY, false, false));
    EXPECT_FALSE(GuVerboseIsOutputEnabled(g_VerboseModuleDuvUro));
    // ALL is the global switch, not a module among the others.
    EXPECT_TRUE(GuVerboseIsOutputEnabled(GU_VERBOSE_MODULE_ALL));
    EXPECT_TRUE(GuVerboseOutput(GU_VERBOSE_MODULE_ALL, u"global"));

    const struct {
        int module;
        bool enable;
        bool result;
    } rows[] = {
        {GU_VERBOSE_MODULE_NONE, true, false},
        {GU_VERBOSE_MODULE_NONE, false, false},
        {999, true, false},
        {999, false, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(GuVerboseEnableOutput(row.module, row.enable, false), row.result) << row.module << row.enable;
    EXPECT_FALSE(GuVerboseOutput(999, u"never registered"));
    EXPECT_FALSE(GuVerboseOutput(GU_VERBOSE_MODULE_NONE, u"none"));
}

// Recursive enabling reaches every descendant.
TEST_F(TracingTest, RecursiveEnable)
{
    StartToFile();
    const int sub = GuVerboseRegisterModuleEx(u"Leaf", u"", u"App.Sub", false, false, true);
    ASSERT_NE(sub, int(GU_VERBOSE_MODULE_NONE));
    const int app = Manager().GetModuleByFMQN(u"App");
    EXPECT_TRUE(GuVerboseEnableOutput(app, true, true));
    for (const GWCHAR* fmqn : {u"App", u"App.Sub", u"App.Sub.Leaf"})
        EXPECT_TRUE(GuVerboseIsOutputEnabled(Manager().GetModuleByFMQN(fmqn))) << ostest::Narrow(fmqn);
    EXPECT_TRUE(GuVerboseEnableOutput(g_VerboseModuleDuvUro, false, true));
    EXPECT_FALSE(GuVerboseIsOutputEnabled(g_VerboseModuleThread));
    EXPECT_FALSE(GuVerboseIsOutputEnabled(g_VerboseModuleError));
}

TEST_F(TracingTest, Registration)
{
    StartToFile();
    // Neither A nor A.B exists: both are made, described after what they were
    // made for, and the new module's id comes back.
    const int x = GuVerboseRegisterModuleEx(u"X", u"the x", u"A.B", false, true, true);
    const int a = Manager().GetModuleByFMQN(u"A");
    const int ab = Manager().GetModuleByFMQN(u"a.b");
    EXPECT_EQ(Manager().GetModuleByFMQN(u"A.B.X"), x);
    ASSERT_NE(a, int(GU_VERBOSE_MODULE_NONE));
    ASSERT_NE(ab, int(GU_VERBOSE_MODULE_NONE));
    // In a process of its own, after the library's twelve: 13, 14, 15.
    EXPECT_EQ(ab, a + 1);
    EXPECT_EQ(x, a + 2);
    std::vector<std::string> descriptions;
    for (const GuVerboseManager::GuVerboseModuleStr* record : Manager().GetModules())
        if (record->id >= a)
            descriptions.push_back(ostest::Narrow(std::u16string(static_cast<const GWCHAR*>(record->description))));
    EXPECT_EQ(descriptions,
              (std::vector<std::string>{"Automatically generated for B", "Automatically generated for X", "the x"}));
    GuTemplateArray<int, GuCRTAllocator> children;
    EXPECT_EQ(Manager().GetChildrenModules(ab, children), 1);
    EXPECT_EQ(children[0], x);

    const struct {
        const GWCHAR* name;
        const GWCHAR* parent;
        bool failIfExists;
        bool createParents;
        int expected;
    } rows[] = {
        {u"x", u"A.B", false, false, x},                     // existing, without regard to case
        {u"X", u"A.B", true, false, GU_VERBOSE_MODULE_NONE}, // existing, asked to fail
        {u"Y", u"No.Such", false, false, GU_VERBOSE_MODULE_NONE},
        {u"", u"A", false, false, GU_VERBOSE_MODULE_NONE},
        {nullptr, u"A", false, false, GU_VERBOSE_MODULE_NONE},
        {u"X", u"", false, false, a + 3}, // a top module X beside A.B.X
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(GuVerboseRegisterModuleEx(rows[i].name, u"", rows[i].parent, rows[i].failIfExists, true,
                                            rows[i].createParents),
                  rows[i].expected)
            << "row " << i;
    // An unknown parent: a top module.
    EXPECT_EQ(GuVerboseRegisterModule(u"Z", u"", 12345, false, false), a + 4);
    EXPECT_EQ(Manager().GetModuleByFMQN(u"Z"), a + 4);
    EXPECT_EQ(Manager().GetModuleByFMQN(nullptr), int(GU_VERBOSE_MODULE_NONE));
}

TEST_F(TracingTest, SuspendAndResume)
{
    StartToFile();
    EXPECT_FALSE(GuVerboseSuspend(false));
    EXPECT_TRUE(GuVerboseSuspend(true));
    EXPECT_TRUE(Manager().IsVerboseModeSuspended());
    EXPECT_EQ(GuVerboseGetVerbosityLevel(), -1);
    EXPECT_EQ(duvuro::detail::TraceCeiling(), -1);
    EXPECT_FALSE(GuVerboseOutput(g_VerboseModuleDuvUro, u"while suspended"));
    EXPECT_FALSE(GuVerboseSuspend(true));
    EXPECT_TRUE(GuVerboseSuspend(false));
    EXPECT_EQ(GuVerboseGetVerbosityLevel(), GU_VERBOSE_CONFIG);
    EXPECT_TRUE(GuVerboseOutput(g_VerboseModuleDuvUro, u"after"));
    // The global switch suspends and resumes too.
    EXPECT_TRUE(GuVerboseEnableOutput(GU_VERBOSE_MODULE_ALL, false, false));
    EXPECT_TRUE(Manager().IsVerboseModeSuspended());
    EXPECT_TRUE(GuVerboseEnableOutput(GU_VERBOSE_MODULE_ALL, true, false));
    EXPECT_EQ(TraceLines(),
              (std::vector<std::string>{"Verbose mode has been suspended", "Verbose mode has been resumed", "after"}));
}

TEST_F(TracingTest, StartSuspended)
{
    Manager().SetOutputPathName(TracePath().c_str());
    Manager().SetFileAccess(GuVerboseManager::FileAccessUnique);
    Manager().EnableTimePrefix(false);
    ASSERT_TRUE(GuVerboseInitialize(nullptr, true));
    EXPECT_TRUE(Manager().IsVerboseModeSuspended());
    EXPECT_EQ(GuVerboseGetVerbosityLevel(), -1);
    EXPECT_EQ(TraceLines(), (std::vector<std::string>{"Verbose mode has been suspended"}));
    // Started once: a second start changes nothing.
    EXPECT_TRUE(GuVerboseInitialize(nullptr, false));
    EXPECT_TRUE(Manager().IsVerboseModeSuspended());
}

// Where the trace file goes, by the output path and the file access; what
// the logger is told.
TEST_F(TracingTest, TraceFilePlaces)
{
    const std::u16string folder = dir_.Path();
    const struct {
        std::u16string output;
        GuVerboseManager::GuVerboseManagerFileAccess_t access;
        const GWCHAR* format;
        std::u16string traceFile; // empty: none
        const char* message;      // what the logger is told of the file
    } rows[] = {
        {folder, GuVerboseManager::FileAccessUnique, u"fixed.log", folder + u"\\fixed.log",
         "Verbose output written in"},
        {folder, GuVerboseManager::FileAccessAppend, u"", folder + u"\\verbose.log", "Verbose output written in"},
        {folder, GuVerboseManager::FileAccessNone, u"fixed.log", u"", "No verbose file generated"},
        {folder + u"\\nofolder", GuVerboseManager::FileAccessAuto, u"x.log", folder + u"\\nofolder",
         "directory doesn't exists"},
        {folder + u"\\missing\\t.log", GuVerboseManager::FileAccessUnique, u"x.log", folder + u"\\missing\\t.log",
         "Failed to generate verbose file"},
        {u"", GuVerboseManager::FileAccessAuto, u"x.log", u"", "No verbose file generated"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        GuVerboseManager manager;
        manager.SetOutputPathName(rows[i].output.c_str());
        manager.SetFileAccess(rows[i].access);
        manager.SetFileNameFormat(rows[i].format);
        LoggerMessages();
        // A configuration file keeps the output path as it stands (defaults
        // would fill an empty one).
        const std::u16string conf = dir_ / u"empty.conf";
        ASSERT_TRUE(ostest::WriteFile(conf, "[config]\r\n"));
        ASSERT_TRUE(manager.Start(conf.c_str(), false, false));
        EXPECT_EQ(std::u16string(manager.GetVerboseFilePathName()), rows[i].traceFile);
        size_t told = 0;
        for (const std::string& message : LoggerMessages())
            told += message.find(rows[i].message) != std::string::npos;
        EXPECT_EQ(told, 1u);
    }
}

// A trace file that cannot be made is reported once; traces go on (to the
// other outputs) and the file is tried again at each.
TEST_F(TracingTest, UnopenableTraceFileIsReportedOnce)
{
    const std::u16string path = dir_ / u"missing\\trace.log";
    Manager().SetOutputPathName(path.c_str());
    Manager().SetFileAccess(GuVerboseManager::FileAccessUnique);
    Manager().SetPrintOptions(GuVerboseManager::PrintApp);
    Manager().EnableTimePrefix(false);
    LoggerMessages();
    ASSERT_TRUE(Manager().Start(nullptr, false, true));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(GuVerboseOutput(g_VerboseModuleDuvUro, u"line %d", i));
    const std::vector<std::string> messages = LoggerMessages();
    EXPECT_EQ(CountLinesWith(messages, "Failed to generate verbose file"), 1u);
    EXPECT_EQ(CountLinesWith(messages, "line "), 3u);
    // Once the folder exists, the next trace opens the file.
    ASSERT_TRUE(duvuro::os::FolderCreate((dir_ / u"missing").c_str()));
    EXPECT_TRUE(GuVerboseOutput(g_VerboseModuleDuvUro, u"now written"));
    EXPECT_EQ(vtest::SplitCrLf(ostest::ReadFile(path)), (std::vector<std::string>{"now written"}));
}

// Auto names the file after the host, the date and the time of the start;
// the session header says the same.
TEST_F(TracingTest, AutomaticFileName)
{
    app_.GetVariableMngr()->AddVariable(u"GU_HOST_NAME", u"hostx", 0);
    app_.GetVariableMngr()->AddVariable(u"GU_DATE_TEXT", u"YYMMDD", 0);
    app_.GetVariableMngr()->AddVariable(u"GU_TIME_TEXT", u"HHMMSS", 0);
    Manager().SetOutputPathName(dir_.Path().c_str());
    ASSERT_TRUE(Manager().Start(nullptr, false, true));
    const std::string name = ostest::Narrow(std::u16string(Manager().GetVerboseFilePathName()));
    const std::string folder = ostest::Narrow(dir_.Path()) + "\\";
    ASSERT_EQ(name.compare(0, folder.size(), folder), 0) << name;
    const std::string file = name.substr(folder.size());
    // Verbose-hostx-YYMMDD-HHMMSS.log with digits for the date and time.
    ASSERT_EQ(file.size(), std::string("Verbose-hostx-000000-000000.log").size()) << file;
    EXPECT_EQ(file.substr(0, 14), "Verbose-hostx-");
    for (size_t i : {14u, 15u, 16u, 17u, 18u, 19u, 21u, 22u, 23u, 24u, 25u, 26u})
        EXPECT_TRUE(file[i] >= '0' && file[i] <= '9') << file;
    const std::string content = ostest::ReadFile(Manager().GetVerboseFilePathName());
    EXPECT_EQ(content.compare(0, 84, "\r\n" + std::string(80, '-') + "\r\n"), 0) << content;
    EXPECT_NE(content.find("\r\nA new verbose session starts on hostx at "), std::string::npos) << content;
}

// The variables are listed when their module is on, with the values of
// names that mark secrets masked.
TEST_F(TracingTest, VariableListingMasksSecrets)
{
    GuVariableManager* variables = app_.GetVariableMngr();
    variables->AddVariable(u"DB_PASSWORD", u"hunter2", 0);
    variables->AddVariable(u"API_TOKEN", u"tok-123", 0);
    variables->AddVariable(u"PROXY", u"http://bob:pw9@proxy:3128", 0);
    variables->AddVariable(u"PLAIN", u"visible", 0);
    const int top = Manager().AddVerboseModule(u"DuvUro", u"", GU_VERBOSE_MODULE_NONE, false, true);
    Manager().AddVerboseModule(u"Variables", u"", top, false, true);
    StartToFile();
    const std::vector<std::string> lines = TraceLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Framework variables:");
    EXPECT_EQ(CountLinesWith(lines, "    DB_PASSWORD=********"), 1u);
    EXPECT_EQ(CountLinesWith(lines, "    API_TOKEN=********"), 1u);
    EXPECT_EQ(CountLinesWith(lines, "    PROXY=http://bob:********@proxy:3128"), 1u);
    EXPECT_EQ(CountLinesWith(lines, "    PLAIN=visible"), 1u);
    const std::string all = ostest::ReadFile(TracePath());
    for (const char* secret : {"hunter2", "tok-123", "pw9"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
}

// The library's own trace sites reach the file: a lock's (whose traces are
// made while it is held, and skipped inside the tracing lock) and the last
// error's.
TEST_F(TracingTest, LibraryTraceSites)
{
    StartToFile();
    GuVerboseSetVerbosityLevel(GU_VERBOSE_DEBUG2);
    EXPECT_TRUE(GuVerboseEnableOutput(g_VerboseModuleCriticalSection, true, false));
    {
        GuCriticalSection section(true);
        EXPECT_TRUE(section.Acquire());
        EXPECT_TRUE(section.Release());
    }
    GuSetError(GU_ERR_OPEN_FAILED, u"%s", u"some/path");
    const std::vector<std::string> lines = TraceLines();
    EXPECT_EQ(CountLinesWith(lines, "Create a new critical section"), 1u);
    EXPECT_EQ(CountLinesWith(lines, "Critical section acquired successfully"), 1u);
    EXPECT_EQ(CountLinesWith(lines, "some/path"), 1u);
}

// ---- many threads ----------------------------------------------------------------------------------

// Eight threads trace at once: every line whole, none lost, each thread's
// lines in its own order.
TEST_F(TracingTest, ConcurrentTracesKeepLinesWhole)
{
    StartToFile();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 400;
    std::vector<std::thread> threads;
    std::vector<uint32_t> ids(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &ids] {
            ids[size_t(t)] = GuGetActiveThreadId();
            for (int i = 0; i < kPerThread; ++i) {
                GuVerboseManageLevel deeper;
                DUVURO_TRACE(3, g_VerboseModuleThread, u"thread %d line %d\nsecond %d", t, i, i);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), size_t(2 * kThreads * kPerThread));
    std::vector<int> next(kThreads, 0);
    for (size_t i = 0; i < lines.size(); i += 2) {
        int t = -1, n = -1;
        unsigned id = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "T%u:H2: thread %d line %d", &id, &t, &n), 3) << lines[i];
        ASSERT_TRUE(t >= 0 && t < kThreads) << lines[i];
        EXPECT_EQ(id, ids[size_t(t)]);
        EXPECT_EQ(n, next[size_t(t)]++) << lines[i];
        EXPECT_EQ(lines[i + 1], "T" + std::to_string(id) + ":H2: second " + std::to_string(n));
    }
}

// Tracing is suspended and resumed, the level and the modules changed, and
// modules registered, while other threads trace.
TEST_F(TracingTest, ConcurrentSwitchingWhileTracing)
{
    Manager().SetOutputPathName(TracePath().c_str());
    Manager().SetFileAccess(GuVerboseManager::FileAccessUnique);
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    // A lock the threads share, whose own traces are on at the deepest level.
    GuCriticalSection shared(true);
    std::vector<std::thread> threads;
    // The threads start tracing before tracing starts.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                // The module ids are read once the level test lets the
                // trace through, as every trace site does.
                if (GuVerboseGetVerbosityLevel() >= 2 && GuVerboseSetLocation(kTraceFile, __LINE__)) {
                    if (GuVerboseOutput(g_VerboseModuleDuvUro, u"busy"))
                        written.fetch_add(1);
                    GuVerboseIsOutputEnabled(g_VerboseModuleMutex);
                }
                shared.Acquire();
                shared.Release();
            }
        });
    ASSERT_TRUE(GuVerboseInitialize(nullptr, false));
    for (int round = 0; round < 200; ++round) {
        GuVerboseSuspend(true);
        GuVerboseSetVerbosityLevel(round % 2 ? GU_VERBOSE_SEVERE : GU_VERBOSE_DEBUG2);
        GuVerboseSuspend(false);
        GuVerboseEnableOutput(g_VerboseModuleMutex, round % 2 == 0, false);
        GuVerboseRegisterModuleEx(u"Leaf", u"", (u"Grown.R" + ostest::Widen(std::to_string(round))).c_str(), false,
                                  true, true);
        GuVerboseEnableOutput(GU_VERBOSE_MODULE_EVERY, round % 3 != 0, false);
        GuVerboseEnableOutput(g_VerboseModuleDuvUro, true, false);
        GuVerboseEnableOutput(g_VerboseModuleCriticalSection, true, false);
    }
    stop.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GT(written.load(), 0);
    EXPECT_EQ(CountLinesWith(TraceLines(), "busy"), size_t(written.load()));
}

} // namespace
