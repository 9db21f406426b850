// The shipped system-check script (TOVCheckSystem.bat beside the built
// program: a cmd batch on Windows, run under Wine here, a shell script
// elsewhere), run by the built program: its sections, its summary, and the
// environment it lists, exact and masked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "quorvane_run.h"

namespace {

using qtest::RunResult;
using qtest::Sandbox;

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

const char kRule[] = "====================";

// "==================== Name ====================" gives "Name".
bool IsHeader(const std::string& line, std::string* name)
{
    const std::string rule = kRule;
    if (line.size() < 2 * rule.size() + 2 || line.compare(0, rule.size() + 1, rule + " ") != 0 ||
        line.compare(line.size() - rule.size() - 1, rule.size() + 1, " " + rule) != 0)
        return false;
    *name = line.substr(rule.size() + 1, line.size() - 2 * rule.size() - 2);
    return true;
}

struct Section {
    std::string name;
    std::vector<std::string> lines; // the non-empty lines under the header
};

std::vector<Section> Sections(const std::string& captured)
{
    std::vector<Section> sections;
    for (const std::string& line : SplitLines(captured)) {
        std::string name;
        if (IsHeader(line, &name))
            sections.push_back({name, {}});
        else if (!sections.empty() && !line.empty())
            sections.back().lines.push_back(line);
    }
    return sections;
}

const Section* Find(const std::vector<Section>& sections, const std::string& name)
{
    for (const Section& s : sections)
        if (s.name == name)
            return &s;
    return nullptr;
}

bool StartsWith(const std::string& s, const std::string& head) { return s.compare(0, head.size(), head) == 0; }

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

// The shipped script, run by the built program in its own folder.
RunResult RunShipped(Sandbox& box) { return box.RunProgram(qtest::BuiltProgram(), box.work(), {"PATH"}); }

// The shipped script, beside the built program, on this platform's shell.
TEST(SystemCheck, ShippedScriptRuns)
{
    Sandbox box;
    box.SetEnv("QUORVANE_TEST_TOKEN", "do-not-show-this");
    const RunResult r = RunShipped(box);
    SCOPED_TRACE("log:\n" + r.log.substr(0, 4000));
    EXPECT_EQ(r.exitCode, 0);
    const std::string captured = qtest::CapturedPart(r.log);
    EXPECT_NE(captured.find("==================== System check ====================\n"), std::string::npos);
    EXPECT_NE(captured.find("Mode            : console\n"), std::string::npos);
    EXPECT_NE(captured.find("==================== Environment ====================\n"), std::string::npos);
    EXPECT_NE(captured.find("QUORVANE_TEST_TOKEN=********\n"), std::string::npos);
    EXPECT_EQ(r.log.find("do-not-show-this"), std::string::npos);
    EXPECT_NE(captured.find("==================== End of system check ====================\n"), std::string::npos);
    EXPECT_EQ(r.log.find("failed to execute"), std::string::npos);
    EXPECT_EQ(r.log.find("script not found"), std::string::npos);
}

// The sections in order; none is empty; the summary names what could not be
// collected and the exit code that goes with it.
TEST(ShippedScript, SectionsInOrderAndTheSummary)
{
#ifdef _WIN32
    const std::vector<std::string> expected = {
        "System check",
        "Operating system",
        "Hardware",
        "Memory",
        "Disks",
        "System information",
        "Network configuration",
        "Environment",
        "Running services",
        "Running processes",
        "Summary",
        "End of system check",
    };
#else
    const std::vector<std::string> expected = {
        "System check",
        "Operating system",
        "Hardware",
        "Memory",
        "Disks",
        "Network configuration",
        "Environment",
        "Running services",
        "Running processes",
        "Summary",
        "End of system check",
    };
#endif
    Sandbox box;
    const RunResult r = RunShipped(box);
    const std::vector<Section> sections = Sections(qtest::CapturedPart(r.log));
    SCOPED_TRACE("log:\n" + r.log);
    std::vector<std::string> names;
    for (const Section& s : sections)
        names.push_back(s.name);
    ASSERT_EQ(names, expected);
    for (const Section& s : sections) {
        if (s.name != "End of system check") {
            EXPECT_FALSE(s.lines.empty()) << "section " << s.name;
        }
    }

    const Section* summary = Find(sections, "Summary");
    ASSERT_NE(summary, nullptr);
    ASSERT_EQ(summary->lines.size(), 2u);
    EXPECT_TRUE(StartsWith(summary->lines[0], "Not collected   : ")) << summary->lines[0];
    const bool everything = summary->lines[0] == "Not collected   : nothing";
    EXPECT_EQ(summary->lines[1], everything ? "Exit code       : 0" : "Exit code       : 1");
}

#ifdef _WIN32
// Where systeminfo and tasklist give nothing (Wine's), wmic or reg query
// answer and say so; wmic's properties come one "Property=value" a line,
// never as columns that run together.
TEST(ShippedScript, WindowsFallbacksAndPropertyLines)
{
    Sandbox box;
    const RunResult r = RunShipped(box);
    const std::vector<Section> sections = Sections(qtest::CapturedPart(r.log));
    SCOPED_TRACE("log:\n" + r.log);
    for (const char* name : {"System information", "Running processes"}) {
        const Section* s = Find(sections, name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(Joined(s->lines).find("(no answer from"), std::string::npos) << name;
        const bool fellBack = !s->lines.empty() && StartsWith(s->lines[0], "(");
        if (fellBack) {
            EXPECT_GT(s->lines.size(), 1u) << name << ": a fallback answers after its note";
        }
    }
    for (const char* name : {"Hardware", "Memory", "Disks"}) {
        const Section* s = Find(sections, name);
        ASSERT_NE(s, nullptr) << name;
        for (const std::string& line : s->lines) {
            const size_t equals = line.find('=');
            const bool property = equals != std::string::npos && equals > 0 &&
                                  std::all_of(line.begin(), line.begin() + long(equals),
                                              [](char c) { return std::isalpha((unsigned char)c) != 0; });
            EXPECT_TRUE(property) << name << ": " << line;
        }
    }
}
#else
// User processes one a line, the kernel's threads only as a count.
TEST(ShippedScript, PosixProcessesWithoutKernelThreads)
{
    Sandbox box;
    const RunResult r = RunShipped(box);
    const std::vector<Section> sections = Sections(qtest::CapturedPart(r.log));
    const Section* s = Find(sections, "Running processes");
    ASSERT_NE(s, nullptr);
    SCOPED_TRACE("section:\n" + Joined(s->lines));
    ASSERT_GE(s->lines.size(), 3u); // the heading, this run's processes, the count
    EXPECT_NE(s->lines.front().find("PID"), std::string::npos);
    const std::string& count = s->lines.back();
    const std::string head = "Kernel threads  : ", tail = " (not listed)";
    ASSERT_TRUE(StartsWith(count, head) && count.size() > head.size() + tail.size()) << count;
    const std::string number = count.substr(head.size(), count.size() - head.size() - tail.size());
    EXPECT_TRUE(std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) << count;
    EXPECT_EQ(count.substr(count.size() - tail.size()), tail);
    for (size_t i = 1; i + 1 < s->lines.size(); ++i) {
        char pid[32] = {}, ppid[32] = {};
        ASSERT_EQ(std::sscanf(s->lines[i].c_str(), "%31s %31s", pid, ppid), 2) << s->lines[i];
        EXPECT_NE(std::string(pid), "2") << s->lines[i];
        EXPECT_NE(std::string(ppid), "2") << s->lines[i];
    }
}
#endif

struct EnvRow {
    const char* name;
    const char* value;
    // The lines the listing holds for it, one after the other.
    std::vector<std::string> listed;
    // Text that must appear nowhere in the log (a secret, a line it must not
    // be read as); null for none.
    const char* never;
};

// Values reach the log byte for byte, whatever cmd or the shell would make
// of them; names that mark a secret, and URL passwords in any value, are
// masked by the library's rule; a value of two lines does not read like two
// variables.
const EnvRow kEnvRows[] = {
    {"XQ", "a\" & echo INJECTED-LINE & rem ", {"XQ=a\" & echo INJECTED-LINE & rem "}, nullptr},
    {"PCT", "50%OS%x", {"PCT=50%OS%x"}, nullptr},
    {"BANG", "wow!", {"BANG=wow!"}, nullptr},
    {"QUOTE", "say \"hi\" & echo X", {"QUOTE=say \"hi\" & echo X"}, nullptr},
    {"QUORVANE_CARETS", "a^b^^c!d%e%", {"QUORVANE_CARETS=a^b^^c!d%e%"}, nullptr},
    {"DB_PASS", "s3cret-db-pass", {"DB_PASS=********"}, "s3cret-db-pass"},
    {"MYSQL_PWD", "s3cret-mysql", {"MYSQL_PWD=********"}, "s3cret-mysql"},
    {"GITHUB_PAT", "s3cret-pat", {"GITHUB_PAT=********"}, "s3cret-pat"},
    {"NPM_AUTH", "s3cret-npm", {"NPM_AUTH=********"}, "s3cret-npm"},
    {"SESSION_COOKIE", "s3cret-cookie", {"SESSION_COOKIE=********"}, "s3cret-cookie"},
    {"VAULT_AUTH", "s3cret-vault", {"VAULT_AUTH=********"}, "s3cret-vault"},
    {"quorvane_api_key", "s3cret-lower", {"quorvane_api_key=********"}, "s3cret-lower"},
    {"QUORVANE_MY_PATH", "not-a-secret", {"QUORVANE_MY_PATH=not-a-secret"}, nullptr},
    {"OLDPWD", "/some/folder", {"OLDPWD=/some/folder"}, nullptr},
    {"HTTPS_PROXY",
     "http://bob:s3cret-proxy@proxy:3128",
     {"HTTPS_PROXY=http://bob:********@proxy:3128"},
     "s3cret-proxy"},
    {"DATABASE_URL", "postgres://u:s3cret-url@db/x", {"DATABASE_URL=postgres://u:********@db/x"}, "s3cret-url"},
    {"QUORVANE_PLAIN_URL", "http://host:8080/x@y", {"QUORVANE_PLAIN_URL=http://host:8080/x@y"}, nullptr},
    {"QUORVANE_TWO_URLS",
     "a=http://u:p1x@h,b=ftp://v:p2x@k/x",
     {"QUORVANE_TWO_URLS=a=http://u:********@h,b=ftp://v:********@k/x"},
     "p1x"},
    {"QUORVANE_LINES",
     "line1\nQUORVANE_FAKE=line2",
     {"QUORVANE_LINES=line1", "    | QUORVANE_FAKE=line2"},
     "\nQUORVANE_FAKE=line2"},
};

TEST(ShippedScript, EnvironmentValuesAreExactAndMasked)
{
    Sandbox box;
    for (const EnvRow& row : kEnvRows)
        box.SetEnv(row.name, row.value);
    const RunResult r = RunShipped(box);
    const std::vector<Section> sections = Sections(qtest::CapturedPart(r.log));
    const Section* env = Find(sections, "Environment");
    ASSERT_NE(env, nullptr) << r.log;
    SCOPED_TRACE("environment:\n" + Joined(env->lines));
    // Nothing a value holds was run.
    EXPECT_EQ(r.log.find("\nINJECTED-LINE\n"), std::string::npos);
    EXPECT_EQ(r.log.find("\nX\n"), std::string::npos);
    for (size_t i = 0; i < sizeof kEnvRows / sizeof kEnvRows[0]; ++i) {
        const EnvRow& row = kEnvRows[i];
        const auto first = std::find(env->lines.begin(), env->lines.end(), row.listed[0]);
        ASSERT_NE(first, env->lines.end()) << "row " << i << " (" << row.name << ")";
        for (size_t k = 1; k < row.listed.size(); ++k) {
            ASSERT_LT(size_t(first - env->lines.begin()) + k, env->lines.size()) << "row " << i;
            EXPECT_EQ(*(first + long(k)), row.listed[k]) << "row " << i << " (" << row.name << ")";
        }
        if (row.never) {
            EXPECT_EQ(r.log.find(row.never), std::string::npos) << "row " << i << " (" << row.name << ")";
        }
    }
}

} // namespace
