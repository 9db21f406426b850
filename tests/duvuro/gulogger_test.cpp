// The logger: the line-end rule, its own file, the alert threshold, error
// records as groups, the backlog, text as data, the queue bound, and the
// singleton's absence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "duvuro/guerrobj.h"
#include "duvuro/gulogger.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"
#include "duvuro/test_variables.h"

using filetest::ExitChildFile;

namespace {

struct Queued {
    std::u16string text;
    int64_t time;
    int level;
};

std::vector<Queued> Drain(GuLogger& logger)
{
    std::vector<Queued> out;
    GuLogger::LogLine line;
    while (logger.Out(line))
        out.push_back({std::u16string(static_cast<const GWCHAR*>(line.text)), line.time, line.level});
    return out;
}

// The singleton and the variable store are process-wide: an application or
// a logger that another case of the same process made must not decide
// which logger is the singleton here, and expanding the file path must not
// build a default application. Each case starts with no singleton and a
// variable store of its own.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedSingleton = GuLogger::m_sSingletonGuLogger;
        GuLogger::m_sSingletonGuLogger = nullptr;
    }
    void TearDown() override { GuLogger::m_sSingletonGuLogger = m_savedSingleton; }

    vartest::ScopedManager m_variables;

private:
    GuLogger* m_savedSingleton = nullptr;
};

TEST_F(LoggerTest, LineEndRule)
{
    struct Row {
        unsigned char level;
        const GWCHAR* text;
        const GWCHAR* queued;
        int storedLevel;
        bool timed;
    } rows[] = {
        {0, u"abc", u"abc\n", 0, true},     {0, u"\nabc", u"\nabc", 0, true},
        {0, u"a\nb", u"a\nb", 0, true},     {0, u"abc\n", u"abc\n", 0, true},
        {6, u"bench", u"bench\n", 6, true}, {128, u"abc", u"abc", 0, false},
        {129, u"warn", u"warn", 1, false},  {0, u"", u"", 0, true},
        {7, u"x", u"x\n", 7, false},        {16, u"", u"", 16, false},
    };
    GuLogger logger;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        logger.LogText(rows[i].level, rows[i].text);
        std::vector<Queued> lines = Drain(logger);
        ASSERT_EQ(lines.size(), 1u) << "row " << i;
        EXPECT_EQ(lines[0].text, std::u16string(rows[i].queued)) << "row " << i;
        EXPECT_EQ(lines[0].level, rows[i].storedLevel) << "row " << i;
        EXPECT_EQ(lines[0].time != 0, rows[i].timed) << "row " << i;
    }
    GuLogger::LogLine line;
    EXPECT_FALSE(logger.Out(line));
}

TEST_F(LoggerTest, OwnFileText)
{
    ostest::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    // The path is opened as given, with its variables expanded.
    m_variables->AddVariable(u"LOGGER_TEST_DIR", folder.Path().c_str(), 0);
    GuLogger logger;
    logger.SetOutputFile(u"${LOGGER_TEST_DIR}\\own.log");
    EXPECT_EQ(logger.SetOutputMode(GuLogger::OutputCallback | GuLogger::OutputFile), GuLogger::OutputCallback);

    logger.LogText(1, u"one-line warning");
    logger.LogText(0, u"information");
    logger.LogText(1, u"\n\ntwo line feeds first");
    logger.LogText(0, u"<a>link</a> and\r\nCR LF");
    logger.LogText(2, u"error");
    logger.LogText(3, u"fatal");
    logger.LogText(4, u"developer");
    logger.LogText(5, u"verbose");
    logger.LogText(6, u"bench");
    logger.LogText(0x81, u"no line end");
    logger.LogText(16, u"");
    logger.LogText(0, u"100% \u00e9\u20ac");
    logger.SetOutputMode(GuLogger::OutputCallback);

    const std::string expected = "\r\nWARNING: one-line warning\r\n"
                                 "information\r\n"
                                 "\r\nWARNING: two line feeds first"
                                 " link  and\r\nCR LF"
                                 "\r\nERROR: error\r\n"
                                 "\r\nFATAL: fatal\r\n"
                                 "\r\nDVPWARNING: developer\r\n"
                                 "\r\nVERBOSE: verbose\r\n"
                                 "\r\nBENCH: bench\r\n"
                                 "\r\nWARNING: no line end"
                                 "100% \xC3\xA9\xE2\x82\xAC\r\n";
    EXPECT_EQ(ostest::ReadFile(folder / u"own.log"), expected);
    // Every line was queued as well.
    EXPECT_EQ(logger.Count(), 12u);

    // Appending keeps what is there; ClearFile truncates.
    logger.SetOutputMode(GuLogger::OutputCallback | GuLogger::OutputFile);
    logger.LogText(0, u"appended");
    EXPECT_EQ(ostest::ReadFile(folder / u"own.log"), expected + "appended\r\n");
    logger.ClearFile();
    logger.LogText(0, u"after clearing");
    logger.SetOutputMode(GuLogger::OutputCallback);
    EXPECT_EQ(ostest::ReadFile(folder / u"own.log"), "after clearing\r\n");

    GuString path;
    ASSERT_TRUE(logger.GetOutputFilePath(path));
    EXPECT_EQ(std::u16string(static_cast<const GWCHAR*>(path)), u"${LOGGER_TEST_DIR}\\own.log");
    logger.SetOutputFile(nullptr);
    EXPECT_FALSE(logger.GetOutputFilePath(path));
}

// The own file's replacements where they meet: every "<a>" and "</a>" a
// blank, every CR LF an LF, the leading LFs of a prefixed level dropped
// after those replacements, every LF stored as CR LF; text beyond ASCII and
// lines beyond the logger's local room.
TEST_F(LoggerTest, OwnFileReplacementsMeet)
{
    ostest::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const std::u16string path = folder / u"meet.log";
    const std::u16string longText(1500, u'x');
    struct Row {
        unsigned char level;
        std::u16string text;
        std::string bytes;
    } rows[] = {
        {0x80, u"<<a>a>", "< a>"},
        {0x80, u"<a></a><a", "  <a"},
        {0x80, u"<a</a>>", "<a >"},
        {0x80, u"</a", "</a"},
        {0x80, u"\r\r\n\n\r", "\r\r\n\r\n\r"},
        {0x80, u"\r<a>\n", "\r \r\n"},
        {0x81, u"\r\n\n<a>x", "\r\nWARNING:  x"},
        {0x82, u"\n\r\n", "\r\nERROR: "},
        {0x82, u"\r\r\nx", "\r\nERROR: \r\r\nx"},
        {0x80, u"caf\u00e9 <a>\U0001F600</a>", "caf\xC3\xA9  \xF0\x9F\x98\x80 "},
        {0x80, longText + u"<a>\n", std::string(1500, 'x') + " \r\n"},
        {0, longText, std::string(1500, 'x') + "\r\n"},
    };
    int i = 0;
    for (const Row& r : rows) {
        ostest::WriteFile(path, "");
        GuLogger logger;
        logger.SetOutputFile(path.c_str());
        logger.SetOutputMode(GuLogger::OutputFile);
        logger.LogText(r.level, r.text.c_str());
        logger.SetOutputMode(0);
        EXPECT_EQ(ostest::ReadFile(path), r.bytes) << "row " << i;
        ++i;
    }
}

// Without a flush per line the own file's ASCII lines are gathered before
// they reach its stream: a flushed line, a line beyond ASCII, a line longer
// than what is gathered, the close and the process's exit each find every
// line before them written, in order.
namespace {

void LogUnflushed(GuLogger& logger, std::string* expected)
{
    for (int i = 0; i < 600; ++i) {
        std::u16string text = u"line " + std::u16string(1, char16_t(u'a' + i % 26));
        std::string bytes = "line " + std::string(1, char('a' + i % 26));
        if (i == 300) {
            text = u"caf\u00e9";
            bytes = "caf\xC3\xA9";
        } else if (i == 400) {
            text = std::u16string(6000, u'y');
            bytes = std::string(6000, 'y');
        }
        logger.LogText(0, text.c_str());
        *expected += bytes + "\r\n";
    }
}

void LogUnflushedAndExit(const std::u16string& path)
{
    GuLogger* logger = new GuLogger; // never destroyed
    logger->EnableFlushAuto(0);
    logger->SetOutputFile(path.c_str());
    logger->SetOutputMode(GuLogger::OutputFile);
    std::string expected;
    LogUnflushed(*logger, &expected);
    std::exit(0);
}

} // namespace

TEST_F(LoggerTest, OwnFileUnflushedLinesKeepTheirOrder)
{
    ostest::TempFolder folder;
    ASSERT_TRUE(folder.Made());
    const std::u16string path = folder / u"unflushed.log";
    std::string expected;
    {
        GuLogger logger;
        logger.EnableFlushAuto(0);
        logger.SetOutputFile(path.c_str());
        logger.SetOutputMode(GuLogger::OutputFile);
        LogUnflushed(logger, &expected);
        logger.Log(0, 1, u"flushed");
        expected += "flushed\r\n";
        EXPECT_EQ(ostest::ReadFile(path), expected);
        logger.LogText(0, u"before the close");
        expected += "before the close\r\n";
        logger.SetOutputMode(0);
        EXPECT_EQ(ostest::ReadFile(path), expected);
    }
    const std::u16string exitFile = ExitChildFile(u"DUVURO_LOGGER_EXIT_FILE", folder / u"exit.log");
    EXPECT_EXIT(LogUnflushedAndExit(exitFile), ::testing::ExitedWithCode(0), "");
    duvuro::os::EnvSet(u"DUVURO_LOGGER_EXIT_FILE", nullptr);
    expected.clear();
    GuLogger scratch;
    LogUnflushed(scratch, &expected);
    EXPECT_EQ(ostest::ReadFile(exitFile), expected);
}

// Log queues what the string's FormatV makes of the format: the whole text
// (short or beyond any stack room), what came before a refused conversion,
// nothing for no format.
TEST_F(LoggerTest, LogQueuesTheFormattedText)
{
    const std::u16string wide(3000, u'w');
    struct Row {
        const char* what;
        void (*log)(GuLogger&, const std::u16string&);
        std::u16string queued;
    } rows[] = {
        {"short", [](GuLogger& l, const std::u16string&) { l.Log(0, u"step %d of %s", 7, u"ten"); },
         u"step 7 of ten\n"},
        {"long", [](GuLogger& l, const std::u16string& w) { l.Log(0, u"[%s]", w.c_str()); }, u"[" + wide + u"]\n"},
        {"refused", [](GuLogger& l, const std::u16string&) { l.Log(0, u"abc%y"); }, u"abc\n"},
        {"lone percent", [](GuLogger& l, const std::u16string&) { l.Log(0, u"%"); }, u""},
        {"no format", [](GuLogger& l, const std::u16string&) { l.Log(0, static_cast<const GWCHAR*>(nullptr)); }, u""},
        {"percent as data", [](GuLogger& l, const std::u16string&) { l.Log(0, u"%s", u"100%"); }, u"100%\n"},
    };
    GuLogger logger;
    int i = 0;
    for (const Row& r : rows) {
        r.log(logger, wide);
        std::vector<Queued> lines = Drain(logger);
        ASSERT_EQ(lines.size(), 1u) << r.what;
        EXPECT_EQ(lines[0].text, r.queued) << "row " << i << ": " << r.what;
        ++i;
    }
}

// Out gives the caller's string what assigning the queued text gives it:
// an exact block of a longer text, and its own block kept for a shorter one.
TEST_F(LoggerTest, OutAssignsLikeAString)
{
    GuLogger logger;
    GuLogger::LogLine line;
    logger.LogText(0x80, u"first line");
    ASSERT_TRUE(logger.Out(line));
    EXPECT_EQ(std::u16string(static_cast<const GWCHAR*>(line.text)), u"first line");
    EXPECT_EQ(line.text.GetBufferSize(), 11);
    logger.LogText(0x80, u"short");
    ASSERT_TRUE(logger.Out(line));
    EXPECT_EQ(std::u16string(static_cast<const GWCHAR*>(line.text)), u"short");
    EXPECT_EQ(line.text.GetBufferSize(), 11);
    logger.LogText(0x80, u"a longer line than both");
    ASSERT_TRUE(logger.Out(line));
    EXPECT_EQ(std::u16string(static_cast<const GWCHAR*>(line.text)), u"a longer line than both");
    EXPECT_EQ(line.text.GetBufferSize(), 24);
    // Records are reused: the texts after them are whole.
    for (const GWCHAR* t : {u"0123456789", u"x", u"", u"two\nlines"}) {
        logger.LogText(0, t);
        GuLogger::LogLine fresh;
        ASSERT_TRUE(logger.Out(fresh));
        std::u16string want(t);
        if (!want.empty() && want.find(u'\n') == std::u16string::npos)
            want += u'\n';
        EXPECT_EQ(std::u16string(static_cast<const GWCHAR*>(fresh.text)), want);
    }
}

struct CallbackLog {
    std::vector<size_t> countsSeen;
    bool drain = false;
    std::vector<Queued> drained;
};

void Record(GuLogger* logger, void* userData)
{
    CallbackLog* log = static_cast<CallbackLog*>(userData);
    log->countsSeen.push_back(logger->Count());
    if (log->drain)
        for (const Queued& q : Drain(*logger))
            log->drained.push_back(q);
}

TEST_F(LoggerTest, AlertThreshold)
{
    GuLogger logger;
    CallbackLog log;
    EXPECT_EQ(logger.SetCallback(Record, &log, 0), nullptr);
    EXPECT_EQ(logger.SetAlertThreshold(3), 1u);
    logger.LogText(0, u"1");
    logger.LogText(0, u"2");
    EXPECT_TRUE(log.countsSeen.empty());
    logger.LogText(0, u"3");
    EXPECT_EQ(log.countsSeen, std::vector<size_t>({3}));

    // A threshold already reached calls at once.
    EXPECT_EQ(logger.SetAlertThreshold(2), 3u);
    EXPECT_EQ(log.countsSeen, std::vector<size_t>({3, 3}));

    // Without the callback bit nothing is called; setting the bit again
    // calls when enough lines wait.
    logger.SetOutputMode(0);
    logger.LogText(0, u"4");
    EXPECT_EQ(log.countsSeen.size(), 2u);
    logger.SetOutputMode(GuLogger::OutputCallback);
    EXPECT_EQ(log.countsSeen, std::vector<size_t>({3, 3, 4}));

    void* userData = nullptr;
    EXPECT_EQ(logger.GetCallback(&userData), &Record);
    EXPECT_EQ(userData, &log);
}

TEST_F(LoggerTest, ErrorRecordsAsGroups)
{
    GuResetError();
    GuLogger logger;
    ASSERT_EQ(GuLogger::GetInstance(), &logger);

    GuErrObj* warning = new GuErrObj(GuErrObj::SeverityWarning, u"first\nsecond\r\n\nthird 100%", nullptr, 0);
    logger.Log(warning);
    std::vector<Queued> lines = Drain(logger);
    const Queued expected[] = {
        {u"first\n", 0, 1}, {u"", 0, 16}, {u"second\n", 0, 1}, {u"third 100%\n", 0, 1}, {u"", 0, 32},
    };
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].text, expected[i].text) << "line " << i;
        EXPECT_EQ(lines[i].level, expected[i].level) << "line " << i;
    }

    // Severity to level; one line makes no group; an unknown severity logs
    // nothing.
    struct Row {
        int severity;
        int level; // -1: nothing
    } rows[] = {{0, 2}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, -1}, {-1, -1}};
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const GuErrObj* record = new GuErrObj(GuErrObj::Severity(rows[i].severity), u"only line", nullptr, 0);
        logger.Log(record);
        std::vector<Queued> got = Drain(logger);
        if (rows[i].level < 0) {
            EXPECT_TRUE(got.empty()) << "row " << i;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << "row " << i;
        EXPECT_EQ(got[0].level, rows[i].level) << "row " << i;
        EXPECT_EQ(got[0].text, u"only line\n") << "row " << i;
    }
    logger.Log(static_cast<GuErrObj*>(nullptr));
    EXPECT_EQ(logger.Count(), 0u);

    // The markers go to the singleton, also for another logger's lines.
    GuLogger other;
    other.Log(new GuErrObj(GuErrObj::SeverityError, u"a\nb", nullptr, 0));
    EXPECT_EQ(other.Count(), 2u);
    std::vector<Queued> markers = Drain(logger);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].level, 16);
    EXPECT_EQ(markers[1].level, 32);
    GuResetError();
}

TEST_F(LoggerTest, GroupsWithoutSingleton)
{
    GuResetError();
    GuLogger* first = new GuLogger;
    GuLogger second;
    delete first;
    ASSERT_EQ(GuLogger::GetInstance(), nullptr);
    // The lines are kept; the markers have nowhere to go.
    second.Log(new GuErrObj(GuErrObj::SeverityWarning, u"a\nb\nc", nullptr, 0));
    std::vector<Queued> lines = Drain(second);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, u"c\n");
    GuResetError();
}

TEST_F(LoggerTest, BacklogGoesToLaterCallback)
{
    GuLogger logger;
    logger.LogText(0, u"early 1");
    logger.Log(1, u"early %d", 2);
    CallbackLog log;
    log.drain = true;
    logger.SetCallback(Record, &log, 0);
    EXPECT_TRUE(log.countsSeen.empty());
    logger.LogText(2, u"next");
    ASSERT_EQ(log.drained.size(), 3u);
    EXPECT_EQ(log.drained[0].text, u"early 1\n");
    EXPECT_EQ(log.drained[1].text, u"early 2\n");
    EXPECT_EQ(log.drained[1].level, 1);
    EXPECT_EQ(log.drained[2].text, u"next\n");
    EXPECT_EQ(logger.Count(), 0u);

    // Emptying the queue when the callback is set drops the backlog.
    logger.SetCallback(nullptr, nullptr, 0);
    logger.LogText(0, u"dropped");
    logger.SetCallback(Record, &log, 1);
    EXPECT_EQ(logger.Count(), 0u);
}

TEST_F(LoggerTest, TextIsData)
{
    GuLogger logger;
    logger.Log(0, u"%s", u"100% %d %s");
    GuOutputMessage(1, u"%s and %d", u"50% %n", 7);
    logger.LogText(0, u"%s %d");
    logger.Log(0, 0, nullptr);
    std::vector<Queued> lines = Drain(logger);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, u"100% %d %s\n");
    EXPECT_EQ(lines[1].text, u"50% %n and 7\n");
    EXPECT_EQ(lines[1].level, 1);
    EXPECT_EQ(lines[2].text, u"%s %d\n");
    EXPECT_EQ(lines[3].text, u"");
}

TEST_F(LoggerTest, QueueIsBoundedAndKeepsOrder)
{
    GuLogger logger;
    const size_t extra = 5;
    GuString text;
    for (size_t i = 0; i < GuLogger::kMaxQueuedLines + extra; ++i) {
        text.Format(u"%u", unsigned(i));
        logger.LogText(0, text);
    }
    EXPECT_EQ(logger.Count(), GuLogger::kMaxQueuedLines);
    // Taking lines, adding more and taking again keeps the order across the
    // queue's internal moves.
    GuLogger::LogLine line;
    size_t next = extra;
    for (int i = 0; i < 7000; ++i, ++next) {
        ASSERT_TRUE(logger.Out(line));
        ASSERT_EQ(vartest::N(line.text), std::to_string(next) + "\n");
    }
    for (size_t i = 0; i < 100; ++i) {
        text.Format(u"%u", unsigned(GuLogger::kMaxQueuedLines + extra + i));
        logger.LogText(0, text);
    }
    size_t taken = 0;
    while (logger.Out(line)) {
        ASSERT_EQ(vartest::N(line.text), std::to_string(next) + "\n");
        ++next;
        ++taken;
    }
    EXPECT_EQ(taken, GuLogger::kMaxQueuedLines - 7000 + 100);
    logger.LogText(0, u"again");
    EXPECT_EQ(logger.Count(), 1u);
    logger.Empty();
    EXPECT_EQ(logger.Count(), 0u);
}

TEST_F(LoggerTest, SuspendedLoggerTakesNothing)
{
    GuLogger logger;
    logger.Suspend();
    logger.LogText(0, u"a");
    logger.Log(0, u"b");
    logger.Log(new GuErrObj(GuErrObj::SeverityError, u"c", nullptr, 0));
    EXPECT_EQ(logger.Count(), 0u);
    logger.Resume();
    logger.LogText(0, u"d");
    EXPECT_EQ(logger.Count(), 1u);
    GuResetError();
}

TEST_F(LoggerTest, NoSingleton)
{
    EXPECT_EQ(GuLogger::GetInstance(), nullptr);
    GuOutputMessage(2, u"nowhere %d", 1);
    GuTrace(u"nothing %d", 2);
    {
        GuLogger logger;
        EXPECT_EQ(GuLogger::GetInstance(), &logger);
        EXPECT_EQ(GuLogger::GetInstancePtr(), &logger);
        GuOutputMessage(2, u"kept %d", 1);
        EXPECT_EQ(logger.Count(), 1u);
    }
    // After the singleton is gone messages are dropped, not held for the
    // next logger.
    EXPECT_EQ(GuLogger::GetInstance(), nullptr);
    GuOutputMessage(2, u"dropped");
    GuLogger later;
    EXPECT_EQ(GuLogger::GetInstance(), &later);
    EXPECT_EQ(later.Count(), 0u);
}

} // namespace
