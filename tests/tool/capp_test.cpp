// quorvane's start-up, run and exit codes, over the built program: the
// option table, the usage and help branches, and where the log file goes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "duvuro/os/guos.h"
#include "quorvane_run.h"

namespace {

using qtest::RunResult;
using qtest::Sandbox;

enum class Outcome {
    Usage,  // no path argument: the three lines on the console and in the log, exit 1
    Help,   // --help: the three lines on the console only, no log file, exit 0
    Report, // the report ran, exit 0
};

struct OptionRow {
    const char* name;
    std::vector<std::string> args;
    bool posixlyCorrect;
    Outcome outcome;
};

std::string ClosingLine(const qtest::fs::path& log)
{
    return "Collected information are available in " + qtest::LibraryForm(log) + "\n";
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const OptionRow kOptionRows[] = {
    {"Empty", {}, false, Outcome::Usage},
    {"NologoAlone", {"--nologo"}, false, Outcome::Usage},
    {"NologoAbbreviatedAlone", {"--n"}, false, Outcome::Usage},
    {"Help", {"--help"}, false, Outcome::Help},
    {"HelpAbbreviated", {"--he"}, false, Outcome::Help},
    {"HelpAmongOthers", {"--nologo", "--help", "PATH"}, false, Outcome::Help},
    {"HelpAfterPath", {"PATH", "--help"}, false, Outcome::Help},
    {"HelpWithArgumentIsMisused", {"--help=yes", "PATH"}, false, Outcome::Report},
    {"UnknownLongOptionIgnored", {"--x", "PATH"}, false, Outcome::Report},
    {"ShortHIgnored", {"-h", "PATH"}, false, Outcome::Report},
    {"ShortHAlone", {"-h"}, false, Outcome::Usage},
    {"PathThenNologo", {"PATH", "--nologo"}, false, Outcome::Report},
    {"NologoThenPath", {"--nologo", "PATH"}, false, Outcome::Report},
    {"NologoAbbreviatedThenPath", {"--n", "PATH"}, false, Outcome::Report},
    {"PosixlyCorrectStopsAtPath", {"PATH", "--help"}, true, Outcome::Report},
    {"PosixlyCorrectHelpFirst", {"--help", "PATH"}, true, Outcome::Help},
    {"DashXAlone", {"-x"}, false, Outcome::Usage},
    {"UnknownLongOptionAlone", {"--bogus"}, false, Outcome::Usage},
    {"DoubleDashThenDashX", {"--", "-x"}, false, Outcome::Report},
    {"ConfigFileArgumentIsAPath", {"-configfile", "settings.xml"}, false, Outcome::Report},
    {"ConfigFileAlone", {"-configfile"}, false, Outcome::Usage},
};

void PrintTo(const OptionRow& row, std::ostream* os) { *os << row.name; }

class OptionTable : public testing::TestWithParam<OptionRow> {};

// One process per row: the option scanner and the application are
// process-wide, and so is what the program leaves behind.
TEST_P(OptionTable, ExitCodeConsoleAndLog)
{
    const OptionRow& row = GetParam();
    Sandbox box;
    if (row.posixlyCorrect)
        box.SetEnv("POSIXLY_CORRECT", "1");
    const RunResult r = box.Run(row.args);
    SCOPED_TRACE(std::string("row ") + row.name + "\nconsole:\n" + r.console);

    // The scanner's own messages are off while the tool scans.
    EXPECT_EQ(r.console.find("option"), std::string::npos);
    switch (row.outcome) {
    case Outcome::Usage:
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.console, qtest::HelpLines());
        ASSERT_TRUE(r.hasLog);
        EXPECT_EQ(r.log, qtest::HelpLines());
        break;
    case Outcome::Help:
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.console, qtest::HelpLines());
        EXPECT_FALSE(r.hasLog);
        break;
    case Outcome::Report:
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.console.compare(0, qtest::ReportHead().size(), qtest::ReportHead()), 0);
        EXPECT_TRUE(EndsWith(r.console, ClosingLine(box.work() / "quorvane.log")));
        ASSERT_TRUE(r.hasLog);
        // Every line went to both; none came from a script.
        if (!qtest::FallbackHasScript()) {
            EXPECT_EQ(r.log, r.console);
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, OptionTable, testing::ValuesIn(kOptionRows),
                         [](const testing::TestParamInfo<OptionRow>& info) { return std::string(info.param.name); });

// A mistaken call (no path argument) still shows the usage, but the report
// of an earlier run stays whole: the usage lines are appended to it.
class EarlierReport : public testing::TestWithParam<OptionRow> {};

std::vector<OptionRow> RowsWithoutReport()
{
    std::vector<OptionRow> rows;
    for (const OptionRow& row : kOptionRows)
        if (row.outcome != Outcome::Report)
            rows.push_back(row);
    return rows;
}

TEST_P(EarlierReport, MistakenCallKeepsIt)
{
    const OptionRow& row = GetParam();
    Sandbox box;
    if (row.posixlyCorrect)
        box.SetEnv("POSIXLY_CORRECT", "1");
    const std::string earlier = "an earlier report\nits last line, without a line end";
    qtest::WriteBytes(box.work() / "quorvane.log", earlier);
    const RunResult r = box.Run(row.args);
    SCOPED_TRACE(std::string("row ") + row.name + "\nconsole:\n" + r.console);
    EXPECT_EQ(r.console, qtest::HelpLines());
    ASSERT_TRUE(r.hasLog);
    EXPECT_EQ(r.log, row.outcome == Outcome::Usage ? earlier + qtest::HelpLines() : earlier);
}

INSTANTIATE_TEST_SUITE_P(Options, EarlierReport, testing::ValuesIn(RowsWithoutReport()),
                         [](const testing::TestParamInfo<OptionRow>& info) { return std::string(info.param.name); });

// A folder in which nobody, root included, can create a file.
qtest::fs::path UnwritableFolder()
{
#ifdef _WIN32
    return qtest::fs::path("Z:\\proc");
#else
    return qtest::fs::path("/proc");
#endif
}

// The Desktop the program will use: the sandbox's on POSIX, the Wine
// prefix's (shared, so the file is removed afterwards) on Windows.
qtest::fs::path DesktopOf(const Sandbox& box)
{
#ifdef _WIN32
    std::u16string desktop;
    duvuro::os::DesktopFolder(&desktop);
    return qtest::fs::path(desktop);
#else
    return box.desktop();
#endif
}

TEST(LogFolder, UnwritableCurrentFolderPutsTheLogOnTheDesktop)
{
    Sandbox box;
    const qtest::fs::path desktopLog = DesktopOf(box) / "quorvane.log";
    std::error_code ec;
    qtest::fs::remove(desktopLog, ec);

    const RunResult r = box.RunIn(UnwritableFolder(), {"PATH"});
    SCOPED_TRACE("console:\n" + r.console);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_TRUE(qtest::fs::is_regular_file(desktopLog));
    const std::string log = qtest::ReadBytes(desktopLog);
    qtest::fs::remove(desktopLog, ec);
    EXPECT_TRUE(EndsWith(r.console, ClosingLine(desktopLog)));
    EXPECT_EQ(log.compare(0, qtest::ReportHead().size(), qtest::ReportHead()), 0);
    EXPECT_TRUE(EndsWith(log, ClosingLine(desktopLog)));
}

// The closing line names the log file: a path holding percent signs is data
// on the console as in the log, not a format.
TEST(LogFolder, PercentSignsInThePathReachTheConsoleUnchanged)
{
    Sandbox box;
    const qtest::fs::path folder = box.root() / "100% %s %d %% %n";
    qtest::fs::create_directory(folder);
    const RunResult r = box.RunIn(folder, {"PATH"});
    SCOPED_TRACE("console:\n" + r.console);
    EXPECT_EQ(r.exitCode, 0);
    const std::string closing = ClosingLine(folder / "quorvane.log");
    EXPECT_NE(closing.find("100% %s %d %% %n"), std::string::npos);
    EXPECT_TRUE(EndsWith(r.console, closing));
    ASSERT_TRUE(r.hasLog);
    EXPECT_TRUE(EndsWith(r.log, closing));
}

// A folder name is bytes on POSIX: one that is not UTF-8 is still the
// folder the log is written to, not a reason to fall back to the Desktop.
// Shown in the closing line, the stray byte is U+FFFD.
TEST(LogFolder, CurrentFolderNamedInBytesThatAreNotUtf8)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows names are UTF-16";
#else
    Sandbox box;
    const qtest::fs::path folder = box.root() / "a\xE9"
                                                "b";
    qtest::fs::create_directory(folder);
    const RunResult r = box.RunIn(folder, {"PATH"});
    SCOPED_TRACE("console:\n" + r.console);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_TRUE(r.hasLog);
    EXPECT_FALSE(qtest::fs::exists(box.desktop() / "quorvane.log"));
    EXPECT_EQ(r.log.compare(0, qtest::ReportHead().size(), qtest::ReportHead()), 0);
    const std::string closing = "Collected information are available in " + qtest::LibraryForm(box.root()) +
                                "\\a\xEF\xBF\xBD"
                                "b\\quorvane.log\n";
    EXPECT_TRUE(EndsWith(r.console, closing));
    EXPECT_TRUE(EndsWith(r.log, closing));
#endif
}

TEST(LogFolder, NoWritableFolderLeavesTheConsoleOnly)
{
#ifdef _WIN32
    GTEST_SKIP() << "Wine's Desktop is the prefix's own, shared by every test and writable";
#else
    Sandbox box;
    box.SetEnv("XDG_DESKTOP_DIR", "/proc/quorvane-no-desktop");
    box.PlaceScript("echo script-line\n");
    const RunResult r = box.RunIn(UnwritableFolder(), {"PATH"});
    SCOPED_TRACE("console:\n" + r.console);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(r.hasLog);
    // The message has a line of its own; then the run goes on.
    const std::string failure = "*** error: failed to create \\proc\\quorvane-no-desktop\\quorvane.log file\n";
    EXPECT_EQ(r.console.compare(0, failure.size(), failure), 0);
    EXPECT_EQ(r.console.compare(failure.size(), qtest::ReportHead().size(), qtest::ReportHead()), 0);
    // Without a log file the script's output is shown rather than lost.
    EXPECT_NE(r.console.find("Collecting system information ...\nscript-line\n\n"), std::string::npos);
    EXPECT_EQ(r.console.find("Collected information are available in"), std::string::npos);
#endif
}

// The configuration file given with -configfile: its variables are the
// ones the tool then sees (the computer name it reports, the folder where it
// looks for its script). One it cannot read leaves the built-in ones.
TEST(Configuration, FileGivenOnTheCommandLineSetsVariables)
{
    Sandbox box;
    const qtest::fs::path scripts = box.root() / "configured scripts";
    qtest::fs::create_directory(scripts);
#ifdef _WIN32
    qtest::WriteBytes(scripts / qtest::kScriptName, "@echo off\r\necho from-the-configured-folder\r\n");
#else
    qtest::WriteBytes(scripts / qtest::kScriptName, "echo from-the-configured-folder\n");
#endif
    const std::string config = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<Configuration>\n"
                               "  <Section Name=\"duvuro\">\n"
                               "    <Section Name=\"variables\">\n"
                               "      <Variable Name=\"GU_HOST_NAME\" Value=\"configured-host &amp; more\"/>\n"
                               "      <Variable Name=\"GU_EXE_DIR\" Value=\"" +
                               qtest::LibraryForm(scripts) +
                               "\\\"/>\n"
                               "    </Section>\n"
                               "  </Section>\n"
                               "</Configuration>\n";
    qtest::WriteBytes(box.work() / "settings.xml", config);
    const RunResult r = box.Run({"-configfile", "settings.xml", "PATH"});
    SCOPED_TRACE("console:\n" + r.console);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.console.find("Computer name       : configured-host & more\n"), std::string::npos);
    ASSERT_TRUE(r.hasLog);
    EXPECT_NE(r.log.find("from-the-configured-folder"), std::string::npos);

    // Cut short, the same file is refused whole: the parser's report, then
    // the run with the built-in variables.
    qtest::WriteBytes(box.work() / "settings.xml", config.substr(0, config.find("    </Section>")));
    const RunResult cut = box.Run({"-configfile", "settings.xml", "PATH"});
    SCOPED_TRACE("console:\n" + cut.console);
    EXPECT_EQ(cut.exitCode, 0);
    EXPECT_EQ(cut.console.find("Error is 14, \nFile         : settings.xml\nParsing error: Malformed\n"), 0u);
    EXPECT_EQ(cut.console.find("configured-host"), std::string::npos);
    EXPECT_NE(cut.console.find(qtest::ReportHead()), std::string::npos);
    EXPECT_EQ(cut.log.find("from-the-configured-folder"), std::string::npos);
}

} // namespace

namespace {

// Tracing switched on by the variable and set up by the configuration file
// in the current folder: the trace file, named after the host, the date and
// the time, lands beside the log; the run itself is unchanged.
TEST(Tracing, ConfigurationFileLeavesATraceFileBesideTheLog)
{
    Sandbox box;
    box.SetEnv("GU_VERBOSEMODE_ENABLE", "1");
    box.SetEnv("GU_VERBOSECFGFILE_PATH", nullptr);
    qtest::WriteBytes(box.work() / "guverbose.conf", "[config]\r\n"
                                                     "file_path = " +
                                                         qtest::LibraryForm(box.work()) +
                                                         "\r\n"
                                                         "file_access = auto\r\n"
                                                         "level = debug2\r\n"
                                                         "\r\n"
                                                         "[modules]\r\n"
                                                         "DuvUro {\r\n"
                                                         "    Variables\r\n"
                                                         "}\r\n");
    const RunResult r = box.Run({"PATH"});
    SCOPED_TRACE("console:\n" + r.console);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_TRUE(r.hasLog);
    // The start is reported before the report, which follows unchanged.
    const std::string started = "Verbose mode configured with " + qtest::LibraryForm(box.work() / "guverbose.conf") +
                                "\nVerbose output written in ";
    EXPECT_EQ(r.console.compare(0, started.size(), started), 0);
    EXPECT_EQ(r.log.compare(0, started.size(), started), 0) << r.log;
    EXPECT_NE(r.log.find(".log\n" + qtest::ReportHead()), std::string::npos) << r.log;

    std::vector<qtest::fs::path> traces;
    for (const qtest::fs::directory_entry& entry : qtest::fs::directory_iterator(box.work()))
        if (entry.path().filename().string().rfind("Verbose-", 0) == 0)
            traces.push_back(entry.path());
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(r.console.find("Verbose output written in " + qtest::LibraryForm(traces[0]) + "\n"), std::string::npos);
    // Verbose-<host>-<yymmdd>-<hhmmss>.log
    const std::string name = traces[0].filename().string();
    ASSERT_GT(name.size(), std::string("Verbose--000000-000000.log").size()) << name;
    const std::string tail = name.substr(name.size() - 18);
    EXPECT_EQ(tail[0], '-') << name;
    EXPECT_EQ(tail[7], '-') << name;
    EXPECT_EQ(tail.substr(14), ".log") << name;
    for (size_t i : {1u, 2u, 3u, 4u, 5u, 6u, 8u, 9u, 10u, 11u, 12u, 13u})
        EXPECT_TRUE(tail[i] >= '0' && tail[i] <= '9') << name;
    const std::string trace = qtest::ReadBytes(traces[0]);
    EXPECT_NE(trace.find("A new verbose session starts on "), std::string::npos) << trace;
    // The variables' module is on: the start lists them.
    EXPECT_NE(trace.find("Framework variables:\r\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("    GU_VERBOSEMODE_ENABLE=1"), std::string::npos) << trace;
    // Run from a file, tracing writes no default file at its end.
    EXPECT_FALSE(qtest::fs::exists(box.root() / "guverbose.conf"));
}

} // namespace
