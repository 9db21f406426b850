// quorvane's system-check step and child-process runner, over the built
// program: finding the script, what reaches the log and the console, the
// captured bytes exactly, and the failures of the step.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "duvuro/guapplication.h"
#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gustring.h"
#include "duvuro/os/os_test_support.h"
#include "program.h"
#include "quorvane_run.h"

namespace {

using qtest::RunResult;
using qtest::Sandbox;

using qtest::CapturedPart;
using qtest::kCollected;
using qtest::kCollecting;

#ifdef _WIN32
const char kEol[] = "\r\n";
#else
const char kEol[] = "\n";
#endif

size_t Count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size()))
        ++n;
    return n;
}

std::string Lines(std::initializer_list<const char*> lines)
{
#ifdef _WIN32
    std::string s = "@echo off\r\n";
#else
    std::string s;
#endif
    for (const char* l : lines)
        s += std::string(l) + kEol;
    return s;
}

TEST(SystemCheck, AbsentScriptIsOneWarning)
{
    if (qtest::FallbackHasScript())
        GTEST_SKIP() << "a script is installed in the fallback folder";
    Sandbox box;
    const RunResult r = box.Run({"PATH"});
    SCOPED_TRACE("console:\n" + r.console);
    EXPECT_EQ(r.exitCode, 0);
    // It says where it looked: beside the program, then the fallback folder.
    const std::string warning = "*** warning: TOVCheckSystem.bat : script not found (looked beside the program, " +
                                qtest::LibraryForm(box.bin() / qtest::kScriptName) + ", and in the fallback folder, " +
                                qtest::LibraryForm(qtest::fs::path(qtest::FallbackFolder()) / qtest::kScriptName) +
                                ")\n";
    EXPECT_EQ(Count(r.console, warning), 1u);
    EXPECT_EQ(Count(r.log, warning), 1u);
    EXPECT_EQ(r.log.find(kCollecting), std::string::npos);
}

TEST(SystemCheck, ScriptWritingNothingLeavesAnEmptyLine)
{
    Sandbox box;
    box.PlaceScript(Lines({"exit 0"}));
    const RunResult r = box.Run({"PATH"});
    SCOPED_TRACE("log:\n" + r.log);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.log.find(std::string(kCollecting) + "\n" + kCollected), std::string::npos);
}

TEST(SystemCheck, NonZeroExitOfTheScriptIsNoFailure)
{
    Sandbox box;
#ifdef _WIN32
    box.PlaceScript(Lines({"echo before-exit", "exit /b 7"}));
#else
    box.PlaceScript(Lines({"echo before-exit", "exit 7"}));
#endif
    const RunResult r = box.Run({"PATH"});
    SCOPED_TRACE("log:\n" + r.log);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(CapturedPart(r.log), "before-exit\n");
    EXPECT_EQ(r.log.find("failed to execute"), std::string::npos);
}

// The program's own folder comes from its path, whose bytes need not be
// UTF-8 on POSIX: the script beside it is still found.
TEST(SystemCheck, ScriptBesideAProgramInAFolderNamedInBytesThatAreNotUtf8)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows names are UTF-16";
#else
    Sandbox box;
    const qtest::fs::path bin = box.root() / "bin\xE9";
    qtest::fs::create_directory(bin);
    const qtest::fs::path program = bin / qtest::BuiltProgram().filename();
    qtest::fs::copy_file(qtest::BuiltProgram(), program);
    qtest::WriteBytes(bin / qtest::kScriptName, "echo found-beside-the-program\n");
    const RunResult r = box.RunProgram(program, box.work(), {"PATH"});
    SCOPED_TRACE("console:\n" + r.console);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(CapturedPart(r.log), "found-beside-the-program\n");
#endif
}

TEST(SystemCheck, ScriptThatCannotStartIsReported)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows starts any existing .bat through cmd: a script that exists always starts";
#else
    Sandbox box;
    const qtest::fs::path script = box.PlaceScript("#!/nonexistent/quorvane-interpreter\necho never\n", true);
    const RunResult r = box.Run({"PATH"});
    SCOPED_TRACE("console:\n" + r.console);
    EXPECT_EQ(r.exitCode, 0);
    const std::string failure = "*** error: " + qtest::LibraryForm(script) + " : failed to execute the script\n";
    EXPECT_EQ(Count(r.console, failure), 1u);
    EXPECT_EQ(Count(r.log, failure), 1u);
    EXPECT_EQ(r.log.find("never"), std::string::npos);
#endif
}

TEST(SystemCheck, ScriptOutputReachesTheLogOnly)
{
    Sandbox box;
    box.PlaceScript(Lines({"echo only-in-the-log"}));
    const RunResult r = box.Run({"PATH"});
    SCOPED_TRACE("console:\n" + r.console);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(CapturedPart(r.log), "only-in-the-log\n");
    EXPECT_EQ(r.console.find("only-in-the-log"), std::string::npos);
    // The lines around the script still reach the console.
    EXPECT_NE(r.console.find(std::string(kCollecting) + "\n" + kCollected), std::string::npos);
}

struct CapturedRow {
    const char* pattern;  // what the script writes (qtest::EmitPattern)
    std::string expected; // what the log holds of it
};

// The log keeps what the script wrote, byte for byte, except that CR LF
// becomes LF and a lone CR goes, also when a read ends between the two; the
// text is data (no formatting), and a leading at sign of a chunk is dropped
// by the writer.
const CapturedRow kCapturedRows[] = {
    {"percent", "100% done %s %d %% %n\n"},
    {"crlf", "one\ntwo\nthreefour\n\n"},
    {"at", "@kept one\n"},
    {"nolf", "no line feed"},
    {"crlfsplit", std::string(qtest::kReadChunk - 1, 'a') + "\nafter the boundary\n"},
    {"utf8split", qtest::EmitPattern("utf8split")},
    {"big", qtest::EmitPattern("big")},
};

void PrintTo(const CapturedRow& row, std::ostream* os) { *os << row.pattern; }

class CapturedOutput : public testing::TestWithParam<CapturedRow> {};

TEST_P(CapturedOutput, LogHoldsTheScriptOutput)
{
    const CapturedRow& row = GetParam();
    Sandbox box;
    // The log in UTF-8 on Windows too, so that both hold the same bytes.
    box.SetEnv("GU_UTF8CODEPAGE_ENABLE", "true");
    box.PlaceEmitterScript(row.pattern);
    const RunResult r = box.Run({"PATH"});
    SCOPED_TRACE(std::string("row ") + row.pattern);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_TRUE(r.hasLog);
    const std::string captured = CapturedPart(r.log);
    EXPECT_EQ(captured.size(), row.expected.size());
    EXPECT_TRUE(captured == row.expected) << "captured part differs; it begins:\n" << captured.substr(0, 200);
    EXPECT_EQ(r.log.find('\r'), std::string::npos);
    EXPECT_LT(r.console.size(), 2000u);
}

INSTANTIATE_TEST_SUITE_P(Script, CapturedOutput, testing::ValuesIn(kCapturedRows),
                         [](const testing::TestParamInfo<CapturedRow>& info) {
                             return std::string(info.param.pattern);
                         });

// ---- a run that is stopped while its script runs -------------------------------

struct StopRow {
    const char* name;
    duvuro::os::StopRequest how;
    int exitCode; // of the stopped program
};

void PrintTo(const StopRow& row, std::ostream* os) { *os << row.name; }

const StopRow kStopRows[] = {
#ifdef _WIN32
    // Ended from outside (a kill from the task manager): the job ends with
    // the program's last handle.
    {"Killed", duvuro::os::StopRequest::Terminate, 1},
    {"CtrlBreak", duvuro::os::StopRequest::Interrupt, int(0xC000013A)},
#else
    {"Sigint", duvuro::os::StopRequest::Interrupt, 128 + 2},
    {"Sigterm", duvuro::os::StopRequest::Terminate, 128 + 15},
#endif
};

class StoppedRun : public testing::TestWithParam<StopRow> {};

// The script runs a child that beats into a file while the program is
// stopped: what the program had logged is in its log file, and the script
// with everything it started has ended with the program.
TEST_P(StoppedRun, ScriptEndsWithTheProgramAndTheLogKeepsWhatWasReported)
{
    const StopRow& row = GetParam();
    Sandbox box;
    const qtest::fs::path beat = box.root() / "heartbeat";
#ifdef _WIN32
    box.PlaceScript("@\"" + qtest::SelfPath().string() + "\" --heartbeat \"" + beat.string() + "\"\r\n");
#else
    box.PlaceScript("\"" + qtest::SelfPath().string() + "\" --heartbeat \"" + beat.string() + "\"\n");
#endif
    const RunResult r = box.RunAndStop({"PATH"}, "script-started", row.how);
    if (!r.stopDelivered)
        GTEST_SKIP() << "the stop request cannot be delivered here (Ctrl-Break needs a console this test shares)";
    SCOPED_TRACE(std::string("row ") + row.name + "\nconsole:\n" + r.console + "\nlog:\n" + r.log);
    EXPECT_EQ(r.exitCode, row.exitCode);
    ASSERT_TRUE(r.hasLog);
    EXPECT_EQ(r.log.compare(0, qtest::ReportHead().size(), qtest::ReportHead()), 0);
    EXPECT_NE(r.log.find(std::string(kCollecting) + "script-started\n"), std::string::npos);
    EXPECT_EQ(r.log.find(kCollected), std::string::npos);
    EXPECT_TRUE(qtest::HeartbeatStops(beat)) << "the script's child still runs";
}

INSTANTIATE_TEST_SUITE_P(Stop, StoppedRun, testing::ValuesIn(kStopRows),
                         [](const testing::TestParamInfo<StopRow>& info) { return std::string(info.param.name); });

// ---- the runner in-process ---------------------------------------------------

using Arguments = GuTemplateArray<GuString, GuCRTAllocator>;

std::string Narrow(const GuString& s)
{
    return ostest::Narrow(std::u16string(static_cast<const GWCHAR*>(s), size_t(s.GetLength())));
}

std::string LastErrorMessage()
{
    GuErrObj* e = GuErrObj::GetLastErrorObject();
    return e ? Narrow(GuString(e->GetErrorMessage())) : std::string("<none>");
}

GuString Wide(const std::string& s) { return GuString(s.c_str()); }

struct Started {
    int result = -1;
    int exitCode = -1;
    std::string output;
};

// Runs the program through the runner, its output into a string.
Started Execute(const std::string& program, const Arguments& args)
{
    GuApplication::GetCurrentApp(); // the library started, variables at hand
    Started s;
    GuString output;
    s.result = Program::execute(Wide(program), args, true, &output, &s.exitCode, false);
    s.output = Narrow(output);
    return s;
}

TEST(Runner, RefusalsAreRecordedAsTheLastError)
{
    Sandbox box;
    const std::string missing = (box.bin() / "missing.bat").string();
    Started s = Execute("", Arguments());
    EXPECT_EQ(s.result, GU_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(LastErrorMessage(), "Program::execute : invalid executable path");
    s = Execute(missing, Arguments());
    EXPECT_EQ(s.result, GU_ERR_NOT_FOUND);
    EXPECT_EQ(LastErrorMessage(), "'" + missing + "' : File not found");
}

TEST(Runner, AFileThatCannotStartGivesTheCommandLine)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows starts any existing .bat through cmd: a script that exists always starts";
#else
    Sandbox box;
    const qtest::fs::path script = box.PlaceScript("#!/nonexistent/quorvane-interpreter\n", true);
    Arguments args;
    args.Add(GuString(u"console"));
    const Started s = Execute(script.string(), args);
    EXPECT_EQ(s.result, GU_ERR_REFUSED);
    // The quoted path, the quoted argument and the blank after it.
    EXPECT_EQ(LastErrorMessage(), "\"" + qtest::LibraryForm(script) + "\" \"console\"  ! failed to execute it");
#endif
}

TEST(Runner, ArgumentsAreQuotedUnlessTheyBeginWithAQuote)
{
    Sandbox box;
#ifdef _WIN32
    // cmd shows each argument as it came, quotes included.
    const qtest::fs::path script = box.PlaceScript("@echo off\r\necho [%1]\r\necho [%2]\r\necho [%3]\r\necho [%4]\r\n");
    const std::string expected = "[\"plain\"]\r\n[\"with space\"]\r\n[\"pre-quoted\"]\r\n[tail]\r\n";
#else
    // The shell gets the words the command line splits into.
    const qtest::fs::path script = box.PlaceScript("for a in \"$@\"; do echo \"[$a]\"; done\n");
    const std::string expected = "[plain]\n[with space]\n[pre-quoted]\n[tail]\n";
#endif
    Arguments args;
    args.Add(GuString(u"plain"));
    args.Add(GuString(u"with space"));
    args.Add(GuString(u"\"pre-quoted\" tail"));
    const Started s = Execute(script.string(), args);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.output, expected);
}

// The exit code is the child's own, read once it has ended, also when it
// closed its output long before.
TEST(Runner, ExitCodeIsReadAfterTheChildHasEnded)
{
    Sandbox box;
#ifdef _WIN32
    const qtest::fs::path script = box.PlaceScript("@echo off\r\necho going\r\nexit /b 5\r\n");
    const std::string expected = "going\r\n";
#else
    const qtest::fs::path script = box.PlaceScript("echo going\nexec >/dev/null 2>&1\nsleep 1\nexit 5\n");
    const std::string expected = "going\n";
#endif
    const Started s = Execute(script.string(), Arguments());
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.exitCode, 5);
    EXPECT_EQ(s.output, expected);
}

TEST(Runner, WithoutReadingItReturnsOnceStarted)
{
    Sandbox box;
#ifdef _WIN32
    const qtest::fs::path script = box.PlaceScript("@exit /b 0\r\n");
#else
    const qtest::fs::path script = box.PlaceScript("exit 0\n");
#endif
    GuApplication::GetCurrentApp();
    GuString output;
    int exitCode = -1;
    EXPECT_EQ(Program::execute(Wide(script.string()), Arguments(), false, &output, &exitCode, false), 0);
    EXPECT_EQ(exitCode, -1);
    EXPECT_TRUE(output.IsEmpty());
}

} // namespace
