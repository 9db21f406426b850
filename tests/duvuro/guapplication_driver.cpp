// Life-cycle cases of the application object. The current and default
// applications, the argument array and library start-up are process-wide,
// so each case runs in a process of its own: the program takes the case's
// name, runs it and exits with 0, or prints what went wrong and exits with 1.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/guapplication.h"
#include "duvuro/gulogger.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gustring.h"
#include "duvuro/guvariable.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/verbose/guverbosemanager.h"
#include "duvuro/verbose/guverboseroutines.h"

namespace {

// Drives application objects through construction, a run, shut-down, copying and takeover, and
// compares the process-wide state with what is expected at each point. A failed check prints its
// place and raises this count, but the case goes on, so one run can report several failures. The
// cases lean on TestApp, whose duringRun callback looks at the library while an application is
// running, because a current application that ends with result 0 takes the logger and the library
// down inside Execute. main picks the case by name and turns the count into the exit code.
int g_failures = 0;

// The condition is evaluated once, so it may be a call with effects, such as Execute. The do/while
// wrapper makes the macro a single statement that needs its semicolon. It does not leave the
// function on failure, so code that would crash after a failed check needs a test of its own.
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                                 \
            ++g_failures;                                                                                              \
        }                                                                                                              \
    } while (0)

// Building a std::u16string from a null pointer is undefined, so null becomes the text <null>. A
// missing value then fails a comparison and can be printed like any other.
std::u16string Text(const GWCHAR* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// Copies the actual text before the expected value is evaluated, then compares the copies. Both
// strings are printed on a mismatch, which CHECK could not do. The arguments must not use the
// names a_ and e_, which the macro declares itself.
#define CHECK_TEXT(actual, expected)                                                                                   \
    do {                                                                                                               \
        std::u16string a_ = Text(actual), e_ = (expected);                                                             \
        if (a_ != e_) {                                                                                                \
            std::printf("%s:%d: %s is \"%s\", expected \"%s\"\n", __FILE__, __LINE__, #actual,                        \
                        ostest::Narrow(a_).c_str(), ostest::Narrow(e_).c_str());                                       \
            ++g_failures;                                                                                              \
        }                                                                                                              \
    } while (0)

// A UTF-16 command line as the constructors take it.
char** Wide(const GWCHAR* const* argv) { return reinterpret_cast<char**>(const_cast<GWCHAR**>(argv)); }

// An application whose steps can be chosen and counted.
class TestApp : public GuApplication {
public:
    // The defaults give an application without a command line; wide is 1 for UTF-16 arguments and
    // 0 for narrow ones. The base constructor runs before the members below are initialised and
    // cannot reach the overrides, so the counters cover only what happens after construction.
    TestApp(int argc = 0, char** argv = nullptr, unsigned char wide = 0) : GuApplication(argc, argv, wide) {}

    int runResult = 0;
    // Set to false, it makes initialisation report failure even when the base's part succeeded.
    bool initResult = true;
    int initCalls = 0;
    int runCalls = 0;
    int terminateCalls = 0;
    // Called from OnRun, after initialisation and before any shut-down by Execute. The callbacks
    // capture locals by reference, so those locals must outlive the Execute call.
    std::function<void()> duringRun;

protected:
    bool OnInitialize(const GWCHAR* configPath) override
    {
        ++initCalls;
        // The base comes first in the condition, so its start-up work is done even when initResult
        // is false. A failure of the base is passed on whatever initResult says.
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
        // Counts calls made while the TestApp part still exists. A call from the base destructor
        // goes to the base version and leaves this number alone.
        ++terminateCalls;
        GuApplication::OnTerminate();
    }
};

// A current application whose run gives a non-zero result: Execute answers 0 instead of 23 and
// skips termination, so the application, logger and verbose manager stay up. The object is on the
// heap so that the case can choose when it ends and check the state afterwards.
void RunResult23()
{
    TestApp* app = new TestApp;
    app->runResult = 23;
    CHECK(app->Execute(nullptr) == 0);
    CHECK(GuApplication::GetCurrentApp() == app);
    CHECK(app->terminateCalls == 0);
    CHECK(!DuvUroIsTerminated());
    CHECK(GuLogger::GetInstance() != nullptr);
    CHECK(app->GetVerboseManager() != nullptr);
    // The destructor terminates: the base's steps, not the override.
    delete app;
    CHECK(DuvUroIsTerminated());
    CHECK(GuLogger::GetInstance() == nullptr);
    CHECK(GuApplication::s_pCurApplication == nullptr);
}

// The application built first stays current. The inner block ends the second one while the first
// is still alive, so the checks after it show what the second's destructor left behind.
void SecondNotCurrent()
{
    TestApp first;
    GuLogger* firstLogger = GuLogger::GetInstance();
    CHECK(firstLogger != nullptr);
    {
        TestApp second;
        CHECK(GuApplication::GetCurrentApp() == &first);
        second.runResult = 7;
        // Unlike the current application in RunResult23, one that is not current hands its result
        // 7 back and is terminated although the result is not zero.
        CHECK(second.Execute(nullptr) == 7);
        CHECK(second.terminateCalls == 1);
        // The object still exists here, but its run has already given up its manager; the first
        // application's manager is untouched.
        CHECK(second.GetVerboseManager() == nullptr);
        // The second's end leaves the library and the first alone.
        CHECK(!DuvUroIsTerminated());
        CHECK(GuApplication::GetCurrentApp() == &first);
        CHECK(GuLogger::GetInstance() == firstLogger);
        CHECK(first.GetVerboseManager() != nullptr);
    }
    CHECK(!DuvUroIsTerminated());
    // runResult is still 0 and first is the current application, so this run is the one that ends
    // the library.
    CHECK(first.Execute(nullptr) == 0);
    CHECK(DuvUroIsTerminated());
    CHECK(GuApplication::GetCurrentApp() == nullptr);
}

void DefaultTakeover()
{
    // A library call before any application gets the default application.
    CHECK(GuVariableSetValue(u"DRIVER_BEFORE", u"first", 2));
    // Kept only for the null test. The default application is gone once app is built below, so
    // this pointer must not be used after that.
    GuApplication* made = GuApplication::GetCurrentApp();
    CHECK(made != nullptr);
    CHECK(GuLogger::GetInstance() != nullptr);
    CHECK_TEXT(GuVariableGetValueSimple(u"GU_LISTSEP"), u";");
    CHECK(GuVariableSetValue(u"DRIVER_AFTER", u"second", 3));
    // A line in the default's logger: it goes with that logger.
    GuOutputMessage(0, u"for the default application");
    CHECK(GuLogger::GetInstance() && GuLogger::GetInstance()->Count() == 1);

    const GWCHAR* argv[] = {u"prog"};
    TestApp app(1, Wide(argv), 1);
    CHECK(GuApplication::GetCurrentApp() == &app);
    GuVariableManager* vars = app.GetVariableMngr();
    CHECK_TEXT(vars->GetVariable(u"DRIVER_BEFORE", false), u"first");
    CHECK_TEXT(vars->GetVariable(u"DRIVER_AFTER", false), u"second");
    // The status 3 given with the value arrives too: the takeover carries more than names and
    // texts.
    CHECK(vars->GetVariableStatus(u"DRIVER_AFTER") == 3);
    CHECK_TEXT(vars->GetVariable(u"GU_LISTSEP", false), u";");
    // The default is gone with its logger; the singleton is the new one's.
    CHECK(GuLogger::GetInstance() && GuLogger::GetInstance()->Count() == 0);

    CHECK(app.Execute(nullptr) == 0);
    // After the run no application is current and none is made again.
    CHECK(GuApplication::GetCurrentApp() == nullptr);
    CHECK(!GuVariableSetValue(u"DRIVER_LATE", u"x", 2));
    CHECK(GuApplication::GetCurrentApp() == nullptr);
    CHECK(GuLogger::GetInstance() == nullptr);
}

// Checks the same state twice: inside the block, where the object still exists but is no longer
// current, and after its destructor, which must not bring an application or a logger back.
void CurrentAfterExecute()
{
    {
        TestApp app;
        CHECK(app.Execute(nullptr) == 0);
        CHECK(GuApplication::GetCurrentApp() == nullptr);
        // The library's calls find their "off" state, not a new application.
        CHECK(!GuVariableGetBoolean(u"GU_UTF8CODEPAGE_ENABLE", false));
        CHECK(GuVerboseGetVerbosityLevel() == -1);
        CHECK(GuApplication::GetCurrentApp() == nullptr);
        CHECK(GuApplication::CreateTypedObject(u"Anything", nullptr) == nullptr);
    }
    CHECK(GuApplication::GetCurrentApp() == nullptr);
    CHECK(GuLogger::GetInstance() == nullptr);
}

// Shared body of the three configuration file cases. argv includes the program name and argc
// counts it. The path choice is tested directly on the arguments the constructor recorded, then a
// whole run shows that an unloadable file does not stop Execute and leaves the configuration path
// empty.
void ConfigFile(const GWCHAR* const* argv, int argc, const std::u16string& expected)
{
    TestApp app(argc, Wide(argv), 1);
    CHECK_TEXT(duvuro::detail::SelectConfigurationPath(GuApplication::GetCmdLineArguments(), u"given.xml"),
               expected);
    // A file that cannot be loaded is passed over without a message.
    app.duringRun = [] {
        // Looked at during the run because the logger no longer exists once Execute has returned.
        CHECK(GuLogger::GetInstance() && GuLogger::GetInstance()->Count() == 0);
    };
    CHECK(app.Execute(u"given.xml") == 0);
    CHECK(app.GetConfigurationPathName().IsEmpty());
}

// The option is the last argument, with no path after it, so the path given to Execute stands.
void ConfigFileLast()
{
    const GWCHAR* argv[] = {u"prog", u"a", u"-configfile"};
    ConfigFile(argv, 3, u"given.xml");
}

// The word after the first option starts with a dash and does not count as a path. The search
// stops there: second.xml after the later option is not taken, and given.xml stands.
void ConfigFileDash()
{
    const GWCHAR* argv[] = {u"prog", u"-configfile", u"-x", u"-configfile", u"second.xml"};
    ConfigFile(argv, 5, u"given.xml");
}

// The first option has a usable path, so the later one with "other" is ignored. The blanks and the
// tab around the path are dropped and the variable is replaced from the environment, which gives
// C:\cfg\app.xml.
void ConfigFileUsed()
{
    CHECK(duvuro::os::EnvSet(u"DRIVER_CFG_DIR", u"C:\\cfg"));
    const GWCHAR* argv[] = {u"prog", u"-configfile", u"  ${DRIVER_CFG_DIR}\\app.xml \t", u"-configfile", u"other"};
    ConfigFile(argv, 5, u"C:\\cfg\\app.xml");
}

void ApplicationStatus()
{
    TestApp app;
    CHECK(app.GetApplicationStatus() == 4);
    struct Row {
        uint32_t set;
        // The rows run in order on one application, so each starts from the status the row before
        // stored. Of the lowest three bits only the lowest set one is kept: 3 gives 1, 0x17 gives
        // 0x11 and 0x26 gives 0x22. The fourth row depends on the third: asking for 4 while 10 is
        // stored leaves 10. Reordering the rows changes what they test.
        uint32_t stored;
    } rows[] = {{4, 4}, {3, 1}, {10, 10}, {4, 10}, {8, 8}, {0x17, 0x11}, {0x26, 0x22}, {0, 0}};
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        uint32_t got = app.SetApplicationStatus(rows[i].set);
        if (got != rows[i].stored || app.GetApplicationStatus() != rows[i].stored) {
            // Printed by hand with the row number, since CHECK would show the same line and
            // condition for every row.
            std::printf("row %u: SetApplicationStatus(%u) gave %u, expected %u\n", unsigned(i), rows[i].set, got,
                        rows[i].stored);
            ++g_failures;
        }
    }
    // The version name falls back to the version; both set their variables.
    app.SetApplicationVersion(u"1.3.1");
    CHECK_TEXT(app.GetApplicationVersionName(), u"1.3.1");
    CHECK_TEXT(app.GetVariableMngr()->GetVariable(u"GU_VERSION_NUMBER", false), u"1.3.1");
    app.SetApplicationVersionName(u"Autumn");
    CHECK_TEXT(app.GetApplicationVersionName(), u"Autumn");
    CHECK_TEXT(app.GetVariableMngr()->GetVariable(u"GU_VERSION_NAME", false), u"Autumn");
    app.SetOrganizatioNname(u"Vandrell");
    CHECK_TEXT(app.GetOrganizationName(), u"Vandrell");
    // TestApp declares no runtime class of its own, so it reports the one of GuApplication.
    CHECK(app.GetRuntimeClass() == &GuApplication::GuClassGuApplication);
    CHECK(app.GetBaseRuntimeClass() == &GuObject::GuClassGuObject);
}

// Follows ownership through copying and assignment. A copy borrows the source's verbose and object
// type managers but gets a variable manager of its own with the same contents. Each copy lives in
// an inner block, so its destructor has run before the source is checked.
void CopyThenDestroy()
{
    const GWCHAR* argv[] = {u"prog"};
    TestApp source(1, Wide(argv), 1);
    source.GetVariableMngr()->AddVariable(u"DRIVER_COPIED", u"yes", 2);
    {
        GuApplication copy(source);
        CHECK(GuApplication::GetCurrentApp() == &source);
        CHECK(copy.GetVerboseManager() == source.GetVerboseManager());
        CHECK(copy.GetObjectTypeManager() == source.GetObjectTypeManager());
        CHECK_TEXT(copy.GetVariableMngr()->GetVariable(u"DRIVER_COPIED", false), u"yes");
        CHECK_TEXT(copy.GetApplicationName(), u"prog");
        CHECK(copy.GetVariableMngr() != source.GetVariableMngr());
    }
    // The copy's end released nothing of the source's.
    CHECK(source.GetVerboseManager() != nullptr);
    // Reads through the manager instead of only comparing its pointer, because a pointer to a
    // released manager would still not be null.
    CHECK(source.GetVerboseManager()->GetVerbosityLevel() == 3);
    CHECK(GuLogger::GetInstance() != nullptr);
    CHECK(!DuvUroIsTerminated());

    {
        // Assignment releases what the target owns and borrows the source's.
        GuApplication target;
        CHECK(GuApplication::GetCurrentApp() == &source);
        target = source;
        CHECK(target.GetVerboseManager() == source.GetVerboseManager());
        CHECK(GuApplication::GetCurrentApp() == &source);
        // Self-assignment must not release the managers before taking them over; the borrowed
        // pointer has to survive.
        target = target;
        CHECK(target.GetVerboseManager() == source.GetVerboseManager());
    }
    CHECK(source.GetVerboseManager() != nullptr);

    // A copy of a self-owned application is not deleted by
    // TerminateApplication; the original is.
    GuApplication* created = GuApplication::CreateApplication(u"made", nullptr, nullptr, nullptr, 0, nullptr, 0);
    CHECK(created != nullptr);
    if (created) {
        GuApplication onStack(*created);
        // Deleting this object would be undefined, as it is on the stack and its destructor runs
        // again at the end of the block. The call still returns true.
        CHECK(GuApplication::TerminateApplication(&onStack));
        // The original goes first, so the copy's destructor runs at the end of the block when the
        // object it was copied from no longer exists.
        CHECK(GuApplication::TerminateApplication(created));
    }
    CHECK(GuApplication::GetCurrentApp() == &source);
    GuOutputMessage(0, u"still logged");
    CHECK(GuLogger::GetInstance() && GuLogger::GetInstance()->Count() == 1);
    CHECK(source.Execute(nullptr) == 0);
    CHECK(DuvUroIsTerminated());
}

void ExeDirAbsolute()
{
    const GWCHAR* argv[] = {u"C:\\Tools\\bin\\quorvane.exe", u"a", u"b c"};
    TestApp app(3, Wide(argv), 1);
    CHECK_TEXT(app.GetApplicationName(), u"quorvane");
    CHECK_TEXT(app.GetVariableMngr()->GetVariable(u"GU_EXE_DIR", false), u"C:\\Tools\\bin\\");
    GuTemplateArray<GuString, GuCRTAllocator>& args = GuApplication::GetCmdLineArguments();
    CHECK(args.GetSize() == 2);
    // A wrong count has been reported already; this keeps the case from indexing past the end of
    // the array.
    if (args.GetSize() == 2) {
        CHECK_TEXT(args[0], u"a");
        CHECK_TEXT(args[1], u"b c");
    }
    // Recorded once: a later call changes nothing.
    const GWCHAR* again[] = {u"D:\\other.exe", u"z"};
    CHECK(app.SetCommandLineArguments(2, Wide(again), 1, 1) == 2);
    CHECK_TEXT(app.GetApplicationName(), u"quorvane");
    // Initialisation keeps a GU_EXE_DIR that has a value.
    CHECK(app.Execute(nullptr) == 0);
}

void ExeDirFromModule()
{
    // Narrow arguments; a relative program path gives no GU_EXE_DIR until
    // initialisation takes the module's folder.
    char program[] = "quorvane";
    char* argv[] = {program};
    TestApp app(1, argv, 0);
    CHECK_TEXT(app.GetApplicationName(), u"quorvane");
    CHECK(app.GetVariableMngr()->GetVariable(u"GU_EXE_DIR", false) == nullptr);
    CHECK(GuApplication::GetCmdLineArguments().IsEmpty());
    std::u16string module;
    CHECK(duvuro::os::LibraryModulePath(&module));
    // Keeps the trailing backslash: C:\a\b.dll gives C:\a\. Without any backslash, npos + 1 wraps
    // to 0 and the folder is empty.
    std::u16string folder = module.substr(0, module.find_last_of(u"\\") + 1);
    app.duringRun = [&] { CHECK_TEXT(GuVariableGetValueSimple(u"GU_EXE_DIR"), folder); };
    CHECK(app.Execute(nullptr) == 0);
}

void StalePointer()
{
    // An address nothing can be read at stands for an application that is
    // gone.
    GuApplication::s_pCurApplication = reinterpret_cast<GuApplication*>(uintptr_t(16));
    const GWCHAR* argv[] = {u"prog", u"arg"};
    {
        GuApplication app(nullptr, nullptr, nullptr, nullptr, 0);
        CHECK(GuApplication::GetCurrentApp() == &app);
        GuLogger* logger = GuLogger::GetInstance();
        CHECK(logger && logger->Count() == 1);
        GuLogger::LogLine line;
        if (logger && logger->Out(line)) {
            CHECK(line.level == 2);
            CHECK_TEXT(line.text, u"It seems that an applicative has been already created, but not exists anymore, "
                                  u"so reset it to NULL\n");
        }
        // The arguments of an application without a command line are none.
        GuApplication second(2, Wide(argv), 1);
        CHECK(GuApplication::GetCurrentApp() == &app);
        // Only "arg" is recorded, without the program name. The array belongs to the process, so
        // an application that is not current can fill it, and the third one below, made without a
        // command line, does not empty it.
        CHECK(GuApplication::GetCmdLineArguments().GetSize() == 1);
        // A current application that can be read stays current.
        GuApplication third(nullptr, nullptr, nullptr, nullptr, 0);
        CHECK(GuApplication::GetCurrentApp() == &app);
        CHECK(GuApplication::GetCmdLineArguments().GetSize() == 1);
    }
    // With initialize 1 the base initialisation runs at once.
    GuApplication::s_pCurApplication = reinterpret_cast<GuApplication*>(uintptr_t(16));
    // The file does not exist, yet initialisation still sets the built-in variables checked below.
    GuApplication app(nullptr, nullptr, nullptr, u"missing.xml", 1);
    CHECK(GuApplication::GetCurrentApp() == &app);
    CHECK(GuApplication::GetCmdLineArguments().IsEmpty());
    CHECK_TEXT(app.GetVariableMngr()->GetVariable(u"GU_LISTSEP", false), u";");
    CHECK_TEXT(app.GetVariableMngr()->GetVariable(u"GU_CONFIG_NAME", false), u"winx64");
}

// Execute answers 3 when initialisation fails and calls neither OnRun nor OnTerminate. The
// application stays current and the library stays up until the object is destroyed.
void InitFails()
{
    TestApp app;
    app.initResult = false;
    CHECK(app.Execute(nullptr) == 3);
    CHECK(app.initCalls == 1);
    CHECK(app.runCalls == 0);
    CHECK(app.terminateCalls == 0);
    CHECK(GuApplication::GetCurrentApp() == &app);
    CHECK(!DuvUroIsTerminated());
}

void CreateAndTerminate()
{
    CHECK(DuvUroInitialize());
    CHECK(!GuApplication::TerminateApplication(nullptr));
    GuApplication* app = GuApplication::CreateApplication(u"made", u"2.0", u"Org", nullptr, 0, nullptr, 0);
    CHECK(app != nullptr);
    if (!app)
        return;
    CHECK(GuApplication::GetCurrentApp() == app);
    CHECK_TEXT(app->GetApplicationName(), u"made");
    CHECK_TEXT(app->GetApplicationVersion(), u"2.0");
    CHECK_TEXT(app->GetOrganizationName(), u"Org");
    CHECK_TEXT(GuVariableGetValueSimple(u"GU_VERSION_NUMBER"), u"2.0");
    CHECK(GuVariableGetValueSimple(u"GU_HOME_DIR") != nullptr);
    // Fetched before the shut-down and used after it: this allocator outlives the library,
    // although the registry is empty by then.
    GuPageAllocator* conv = GuGetStringConvAllocator();
    CHECK(GuApplication::TerminateApplication(app));
    CHECK(DuvUroIsTerminated());
    CHECK(GuApplication::GetCurrentApp() == nullptr);
    CHECK(GuGetPageAllocatorRegistry()->GetCount() == 0);
    // The string conversion ring keeps its lock and still serves narrow
    // copies to several threads at once.
    CHECK(duvuro::detail::PageAllocatorHasLock(*conv));
    // Each thread writes only its own element, and the results are checked after the joins,
    // because g_failures is a plain int that several threads must not change at once.
    bool copiesIntact[4] = {true, true, true, true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&copiesIntact, t] {
            // Each thread has its own letter, so thread 2 expects forty times 'c'. A buffer handed
            // to two threads at the same time would show up as foreign letters in the comparison.
            const GuString text(GWCHAR(u'a' + t), 40);
            const std::string expected(40, char('a' + t));
            for (int k = 0; k < 2000; ++k)
                if (expected != text.GetAnsiBuffer())
                    copiesIntact[t] = false;
        });
    for (std::thread& th : threads)
        th.join();
    for (bool intact : copiesIntact)
        CHECK(intact);
    // The library does not start again.
    CHECK(DuvUroInitialize());
    // The call above returns true even so, so its result does not tell whether the library is
    // running.
    CHECK(DuvUroIsTerminated());
}

void VerboseEnabled()
{
    CHECK(duvuro::os::EnvSet(u"GU_VERBOSEMODE_ENABLE", u"1"));
    TestApp app;
    app.duringRun = [] {
        CHECK(GuVariableGetBoolean(u"GU_VERBOSEMODE_ENABLE", false));
        // Tracing cannot start yet: the level test stays off.
        CHECK(GuVerboseGetVerbosityLevel() == -1);
    };
    CHECK(app.Execute(nullptr) == 0);
    // Proves that the callback was reached; otherwise its checks could be skipped without a
    // failure.
    CHECK(app.runCalls == 1);
}

void VerboseConfigSearch()
{
    ostest::TempFolder home;
    ostest::TempFolder work;
    CHECK(home.Made() && work.Made());
    std::u16string previous;
    CHECK(duvuro::os::CurrentFolder(&previous));
    TestApp app;
    app.duringRun = [&] {
        CHECK(GuVariableSetValue(u"GU_HOME_DIR", home.Path().c_str(), 3));
        CHECK(duvuro::os::SetCurrentFolder(work.Path().c_str()));
        // The folder is read back so that the expected path uses the system's own spelling of it.
        // The backslash is added only where it is missing, as a drive root already ends in one.
        std::u16string current;
        CHECK(duvuro::os::CurrentFolder(&current));
        if (!current.empty() && current.back() != u'\\')
            current += u'\\';

        GuString found(u"unchanged");
        CHECK(!GuVerboseSearchConfigPathName(nullptr, &found));
        // A failed search must leave the output string as it was.
        CHECK_TEXT(found, u"unchanged");
        // The home folder, then the current folder, which comes first.
        CHECK(ostest::WriteFile(home / u"guverbose.conf", ""));
        // Only the home folder has the file at this point. The one in the current folder is
        // written afterwards, since it would hide this result.
        CHECK(GuVerboseSearchConfigPathName(nullptr, &found));
        CHECK_TEXT(found, home / u"guverbose.conf");
        CHECK(ostest::WriteFile(work / u"guverbose.conf", ""));
        CHECK(GuVerboseSearchConfigPathName(nullptr, &found));
        CHECK_TEXT(found, current + u"guverbose.conf");
        CHECK(!GuVerboseSearchConfigPathName(u"other.conf", &found));
        // The configured path is taken without looking for the file.
        CHECK(GuVariableSetValue(u"GU_VERBOSECFGFILE_PATH", u"C:\\nowhere\\v.conf", 3));
        // The variable also wins over the name passed in: other.conf was not found just above, and
        // now the call succeeds.
        CHECK(GuVerboseSearchConfigPathName(u"other.conf", &found));
        CHECK_TEXT(found, u"C:\\nowhere\\v.conf");

        // Tracing stays off: nothing starts and nothing is written.
        CHECK(!GuVerboseInitialize(nullptr, false));
        CHECK(!GuVerboseSaveConfiguration(nullptr, true));
        CHECK(GuVerboseTerminate());
        CHECK(GuVerboseGetVerbosityLevel() == -1);
        // Goes back before the temporary folders are destroyed, because Windows does not remove a
        // folder that is the current one of a process.
        CHECK(duvuro::os::SetCurrentFolder(previous.c_str()));
    };
    CHECK(app.Execute(nullptr) == 0);
    // Without an application there is no manager to work on.
    CHECK(!GuVerboseTerminate());
    CHECK(!GuVerboseInitialize(nullptr, false));
}

void LoggerSessionHeader()
{
    ostest::TempFolder folder;
    CHECK(folder.Made());
    const GWCHAR* argv[] = {u"C:\\bin\\drvapp.exe"};
    TestApp app(1, Wide(argv), 1);
    std::u16string host;
    std::string content;
    app.duringRun = [&] {
        GuLogger* logger = GuLogger::GetInstance();
        CHECK(logger != nullptr);
        if (!logger)
            return;
        // Read during the run, while there is an application to hold the variables, and kept for
        // the comparison after Execute.
        host = Text(GuVariableGetValueExpanded(u"GU_HOST_NAME"));
        logger->SetOutputMode(GuLogger::OutputCallback | GuLogger::OutputFile);
        logger->GenerateOutputFileName(folder.Path().c_str());
        GuString path;
        CHECK(logger->GetOutputFilePath(path));
        // The name comes from the program, drvapp.exe, and the date and time marks stay in the
        // path as literal text.
        CHECK_TEXT(path, folder / u"drvapp%DATE%-%TIME%.log");
        logger->LogText(1, u"after the header");
        logger->SetOutputMode(GuLogger::OutputCallback);
        content = ostest::ReadFile(folder / u"drvapp%DATE%-%TIME%.log");
        // An empty folder is the current one: the name alone.
        logger->GenerateOutputFileName(u"");
        CHECK(logger->GetOutputFilePath(path));
        CHECK_TEXT(path, u"drvapp%DATE%-%TIME%.log");
        // No folder clears the path.
        logger->GenerateOutputFileName(nullptr);
        CHECK(!logger->GetOutputFilePath(path));
    };
    CHECK(app.Execute(nullptr) == 0);
    const std::string start = "New session started on " + ostest::Narrow(host) + ", ";
    const std::string end = "\r\nPlatform : winx64\r\n\r\nWARNING: after the header\r\n";
    // The length test must come before the second comparison: with content shorter than end, the
    // unsigned subtraction would wrap and compare would throw. It also keeps start and end from
    // overlapping. The text between them varies with date and time, so only " at " is looked for.
    if (content.compare(0, start.size(), start) != 0 || content.size() < start.size() + end.size() ||
        content.compare(content.size() - end.size(), end.size(), end) != 0 ||
        content.find(" at ") == std::string::npos) {
        std::printf("unexpected log file content: [%s]\n", content.c_str());
        ++g_failures;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::map<std::string, void (*)()> cases = {
        {"run_result_23", RunResult23},
        {"second_not_current", SecondNotCurrent},
        {"default_takeover", DefaultTakeover},
        {"current_after_execute", CurrentAfterExecute},
        {"configfile_last", ConfigFileLast},
        {"configfile_dash", ConfigFileDash},
        {"configfile_used", ConfigFileUsed},
        {"application_status", ApplicationStatus},
        {"copy_then_destroy", CopyThenDestroy},
        {"exe_dir_absolute", ExeDirAbsolute},
        {"exe_dir_module", ExeDirFromModule},
        {"stale_pointer", StalePointer},
        {"init_fails", InitFails},
        {"create_and_terminate", CreateAndTerminate},
        {"verbose_enabled", VerboseEnabled},
        {"verbose_config_search", VerboseConfigSearch},
        {"logger_session_header", LoggerSessionHeader},
    };
    // A missing or unknown name lists the cases and exits with 2, which keeps a wrong call apart
    // from a failed check. The lookup here also means that at() below cannot throw.
    if (argc != 2 || !cases.count(argv[1])) {
        std::printf("usage: guapplication_driver CASE\ncases:");
        for (const auto& c : cases)
            std::printf(" %s", c.first.c_str());
        std::printf("\n");
        return 2;
    }
    cases.at(argv[1])();
    if (g_failures)
        std::printf("%s: %d check(s) failed\n", argv[1], g_failures);
    return g_failures ? 1 : 0;
}
