// The tool's log output in-process: the level classes and prefixes, the
// debug switch and the log file's creation. The program itself never logs at
// levels 3 to 6, so these are reached through the logger directly. Each
// case is a process of its own (the logger and the application are
// process-wide); the console echo is off, the file is what is checked.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "clogoutput.h"
#include "duvuro/guapplication.h"
#include "duvuro/gulogger.h"
#include "duvuro/os/guos.h"
#include "quorvane_run.h"

namespace {

namespace fs = qtest::fs;

struct LevelRow {
    unsigned char level;
    const GWCHAR* text;
    const char* written; // what the log file gets
};

// The default application starts the library and makes the logger.
GuLogger* StartLogger()
{
    GuApplication::GetCurrentApp();
    return GuLogger::GetInstance();
}

fs::path FileFor(const qtest::Sandbox& box, size_t i) { return box.work() / ("row" + std::to_string(i) + ".log"); }

GuString LibraryPath(const fs::path& p) { return GuString(p.u16string().c_str()); }

// Each row is logged into a file of its own; making the next file closes the
// previous one, which is then complete on disk.
// The debug switch is read when the output record is made: debug is the
// value TOVSIGN_DEBUG then has (null: unset).
void CheckRows(const LevelRow* rows, size_t count, const char* debug = nullptr)
{
    qtest::Sandbox box;
    box.SetEnv("TOVSIGN_DEBUG", debug);
    GuLogger* logger = StartLogger();
    ASSERT_NE(logger, nullptr);
    CLogOutput output;
    output.m_bConsole = 0;
    logger->SetCallback(OnLoggerLines, &output, 1);
    for (size_t i = 0; i < count; ++i) {
        output.CreateLogFile(LibraryPath(FileFor(box, i)));
        logger->LogText(rows[i].level, rows[i].text);
    }
    output.CreateLogFile(LibraryPath(box.work() / "last.log"));
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(qtest::ReadBytes(FileFor(box, i)), rows[i].written) << "row " << i;
    logger->SetCallback(nullptr, nullptr, 1);
}

TEST(LogLineFormat, LevelClassesAndText)
{
    const LevelRow rows[] = {
        {0, u"plain", "plain\n"},
        {1, u"careful", "*** warning: careful\n"},
        {2, u"broken", "*** error: broken\n"},
        {3, u"fatal", "*** error: fatal\n"},
        {4, u"developer", ""},
        {5, u"verbose", ""},
        {6, u"bench", ""},
        {0, u"@at sign", "at sign\n"},
        {0, u"@@two at signs", "@two at signs\n"},
        {0, u"dos\r\nlines\r\n", "dos\nlines\n"},
        {128, u"\r\r", ""},
        {0, u"50% %s %d %n", "50% %s %d %n\n"},
        {128, u"no line end", "no line end"},
        {1, u"first\nsecond", "*** warning: first\nsecond"},
        {16, u"", ""},
        {32, u"", ""},
    };
    CheckRows(rows, sizeof rows / sizeof rows[0]);
}

struct DebugRow {
    const char* name;
    const char* value; // TOVSIGN_DEBUG, or null for unset
    bool written;
};

void PrintTo(const DebugRow& row, std::ostream* os) { *os << row.name; }

class DebugSwitch : public testing::TestWithParam<DebugRow> {};

TEST_P(DebugSwitch, DebugLevelsFollowTovsignDebug)
{
    const DebugRow& row = GetParam();
    SCOPED_TRACE(std::string("TOVSIGN_DEBUG=") + (row.value ? row.value : "(unset)"));
    const LevelRow on[] = {
        {4, u"developer", "*** debug: developer\n"},
        {5, u"verbose", "*** debug: verbose\n"},
        {6, u"bench", "*** debug: bench\n"},
        {0, u"plain", "plain\n"},
    };
    const LevelRow off[] = {
        {4, u"developer", ""},
        {5, u"verbose", ""},
        {6, u"bench", ""},
        {0, u"plain", "plain\n"},
    };
    CheckRows(row.written ? on : off, 4, row.value);
}

const DebugRow kDebugRows[] = {
    {"Unset", nullptr, false}, {"True", "true", true},    {"UpperYes", "YES", true},
    {"One", "1", true},        {"False", "false", false}, {"NoSwitchText", "maybe", false},
};

INSTANTIATE_TEST_SUITE_P(Values, DebugSwitch, testing::ValuesIn(kDebugRows),
                         [](const testing::TestParamInfo<DebugRow>& info) { return std::string(info.param.name); });

TEST(LogFileCreation, ANewFileReplacesTheOldAndAFailureKeepsIt)
{
    qtest::Sandbox box;
    GuLogger* logger = StartLogger();
    ASSERT_NE(logger, nullptr);
    CLogOutput output;
    output.m_bConsole = 0;
    logger->SetCallback(OnLoggerLines, &output, 1);

    const fs::path first = box.work() / "first.log", second = box.work() / "second.log";
    const fs::path impossible = box.work() / "no such folder" / "third.log";
    output.CreateLogFile(LibraryPath(first));
    logger->LogText(0, u"one");
    output.CreateLogFile(LibraryPath(second));
    // The first is closed: complete on disk.
    EXPECT_EQ(qtest::ReadBytes(first), "one\n");
    logger->LogText(0, u"two");
    output.CreateLogFile(LibraryPath(impossible));
    EXPECT_TRUE(output.m_logFilePath == LibraryPath(second));
    logger->LogText(0, u"three");
    logger->SetCallback(nullptr, nullptr, 1);
    output.CreateLogFile(LibraryPath(box.work() / "last.log"));
    EXPECT_FALSE(fs::exists(impossible));
    EXPECT_EQ(qtest::ReadBytes(second),
              "two\n*** error: failed to create " + std::string(impossible.string()) + " file\nthree\n");
}

// What has been logged is in the file while it is still open; appending
// keeps what an earlier file holds.
TEST(LogFileCreation, LinesReachTheFileAtOnceAndAppendingKeepsIt)
{
    qtest::Sandbox box;
    GuLogger* logger = StartLogger();
    ASSERT_NE(logger, nullptr);
    CLogOutput output;
    output.m_bConsole = 0;
    logger->SetCallback(OnLoggerLines, &output, 1);

    const fs::path log = box.work() / "kept.log";
    output.CreateLogFile(LibraryPath(log));
    logger->LogText(0, u"one");
    EXPECT_EQ(qtest::ReadBytes(log), "one\n");
    logger->LogText(1, u"two");
    EXPECT_EQ(qtest::ReadBytes(log), "one\n*** warning: two\n");
    output.CreateLogFile(LibraryPath(log), true);
    logger->LogText(128, u"three");
    EXPECT_EQ(qtest::ReadBytes(log), "one\n*** warning: two\nthree");
    const fs::path fresh = box.work() / "fresh.log";
    output.CreateLogFile(LibraryPath(fresh), true); // appending creates a missing file
    logger->LogText(0, u"four");
    EXPECT_EQ(qtest::ReadBytes(fresh), "four\n");
    output.CreateLogFile(LibraryPath(log)); // without append: truncated
    logger->LogText(0, u"five");
    EXPECT_EQ(qtest::ReadBytes(log), "five\n");
    logger->SetCallback(nullptr, nullptr, 1);
}

TEST(LogFileCreation, EmptyPathDoesNothing)
{
    StartLogger();
    CLogOutput output;
    output.CreateLogFile(GuString());
    EXPECT_EQ(output.m_pLogFile, nullptr);
    EXPECT_TRUE(output.m_logFilePath.IsEmpty());
}

} // namespace
