// Helpers of the tracing tests: an application made current for the length
// of a test, whose verbose manager writes into a temporary folder, the trace
// file's lines and the logger's queued messages.
#ifndef DUVURO_TESTS_VERBOSE_TEST_SUPPORT_H
#define DUVURO_TESTS_VERBOSE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duvuro/guapplication.h"
#include "duvuro/gulogger.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/verbose/guverbosemanager.h"

namespace vtest {

// The lines of a trace file, each of which must end with CR LF.
inline std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// An application whose manager is the one the entry points use, with its
// home folder (where the default configuration file goes) in a temporary
// folder, and the trace file trace.log there.
class TracingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.Made());
        ASSERT_EQ(GuApplication::GetCurrentApp(), &app_);
        app_.GetVariableMngr()->AddVariable(u"GU_HOME_DIR", dir_.Path().c_str(), 0);
        ASSERT_NE(GuLogger::GetInstance(), nullptr);
    }

    GuVerboseManager& Manager() { return *app_.GetVerboseManager(); }
    std::u16string TracePath() const { return dir_ / u"trace.log"; }

    // Starts on defaults into trace.log, emptied; the time prefix off unless
    // asked, so that lines compare as they stand.
    void StartToFile(bool timePrefix = false)
    {
        Manager().SetOutputPathName(TracePath().c_str());
        Manager().SetFileAccess(GuVerboseManager::FileAccessUnique);
        Manager().EnableTimePrefix(timePrefix);
        ASSERT_TRUE(Manager().Start(nullptr, false, true));
    }

    // The trace lines written since the session header.
    std::vector<std::string> TraceLines() const
    {
        std::vector<std::string> lines = SplitCrLf(ostest::ReadFile(TracePath()));
        size_t first = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find("A new verbose session starts on") == 0)
                first = i + 2; // the header's own empty line after it
        return std::vector<std::string>(lines.begin() + std::min(first, lines.size()), lines.end());
    }

    // The logger's queued messages, drained.
    std::vector<std::string> LoggerMessages()
    {
        std::vector<std::string> out;
        GuLogger::LogLine line;
        while (GuLogger::GetInstance()->Out(line))
            out.push_back(ostest::Narrow(std::u16string(static_cast<const GWCHAR*>(line.text))));
        return out;
    }

    ostest::TempFolder dir_;
    GuApplication app_;
};

} // namespace vtest

#endif
