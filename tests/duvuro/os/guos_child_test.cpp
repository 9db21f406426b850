// The operating-system layer: child processes with their output on one pipe.
// Children are scripts of the platform's shell and this test program itself,
// which turns into a small child when DUVURO_OS_TEST_CHILD names a role.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"

#ifndef _WIN32
#include <filesystem>

#include "duvuro/os/posix/posix_utf8.h"
#endif

namespace os = duvuro::os;
using ostest::ReadAll;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

namespace {

const size_t kBigOutput = 2 * 1024 * 1024;

char PatternByte(size_t i) { return char('a' + i % 26); }

void WriteOut(const std::string& s)
{
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

std::u16string TestFolderOfChild()
{
    std::u16string dir;
    os::EnvGet(u"DUVURO_OS_TEST_DIR", &dir);
    return dir;
}

// The roles of this program as a child; it never reaches the tests then.
int RunAsChildWhenAsked()
{
    const char* role = std::getenv("DUVURO_OS_TEST_CHILD");
    if (!role)
        return 0;
    std::string r = role;
    if (r == "big") {
        std::string chunk;
        for (size_t i = 0; i < kBigOutput; ++i) {
            chunk.push_back(PatternByte(i));
            if (chunk.size() == 65536) {
                WriteOut(chunk);
                chunk.clear();
            }
        }
        WriteOut(chunk);
        std::_Exit(7);
    }
    if (r == "stdin") {
        size_t total = 0, n;
        char buf[256];
        while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0)
            total += n;
        WriteOut("stdin:" + std::to_string(total));
        std::_Exit(0);
    }
    if (r == "hold") {
        // Holds the inherited pipe until the test lets it go (or two
        // minutes pass), and leaves a mark once it no longer holds it.
        std::u16string dir = TestFolderOfChild();
        WriteOut("holding\n");
        WriteFile(dir + u"\\started", "1");
        for (int i = 0; i < 6000 && !os::FileExists((dir + u"\\release").c_str()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::fclose(stdout);
        std::fclose(stderr);
        WriteFile(dir + u"\\done", "1");
        std::_Exit(0);
    }
#ifndef _WIN32
    if (r == "args") {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string out;
        size_t at = all.find('\0') + 1; // past the program
        while (at < all.size()) {
            size_t end = all.find('\0', at);
            out += "[" + all.substr(at, end - at) + "]";
            at = end + 1;
        }
        WriteOut(out);
        std::_Exit(0);
    }
#endif
    std::_Exit(99);
}

[[maybe_unused]] const int kChildRole = RunAsChildWhenAsked();

// Sets the variables that make a started copy of this program a child.
class ChildRole {
public:
    ChildRole(const char16_t* role, const std::u16string& dir = u"")
    {
        os::EnvSet(u"DUVURO_OS_TEST_CHILD", role);
        os::EnvSet(u"DUVURO_OS_TEST_DIR", dir.c_str());
    }
    ~ChildRole()
    {
        os::EnvSet(u"DUVURO_OS_TEST_CHILD", nullptr);
        os::EnvSet(u"DUVURO_OS_TEST_DIR", nullptr);
    }
};

std::u16string Quoted(const std::u16string& path) { return u"\"" + path + u"\" "; }

std::u16string Self()
{
    std::u16string exe;
    os::ExecutablePath(&exe);
    return exe;
}

std::string WithoutCR(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

const unsigned kToolOptions = os::ChildHidden | os::ChildNewGroup;

// A script file of the platform's shell.
struct Script {
    const char* name;
    std::string text;
    bool executable; // POSIX only
};

std::u16string MakeScript(const TempFolder& tmp, const Script& s)
{
    std::u16string path = tmp / ostest::Widen(s.name);
    if (!WriteFile(path, s.text))
        return u"";
#ifndef _WIN32
    if (s.executable)
        std::filesystem::permissions(duvuro::os::detail::ToSystemPath(path), std::filesystem::perms(0755));
#endif
    return path;
}

} // namespace

// Output of both streams arrives on the one pipe in the order written, and
// the exit code is the child's own, read after it ended.
TEST(OsChild, ScriptStreamsInOrderAndExitCode)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
#ifdef _WIN32
    const Script scripts[] = {
        {"TOVCheckSystem.bat", "@echo off\r\necho one\r\n>&2 echo two\r\necho three %~1\r\nexit /b 7\r\n", false},
    };
#else
    const std::string body = "echo one\necho two >&2\necho three $1\nexit 7\n";
    const Script scripts[] = {
        {"TOVCheckSystem.bat", body, false},        // not executable: through /bin/sh
        {"plain.sh", body, true},                   // executable without "#!": exec refuses, /bin/sh runs it
        {"shebang.sh", "#!/bin/sh\n" + body, true}, // run directly
    };
#endif
    int i = 0;
    for (const Script& s : scripts) {
        std::u16string path = MakeScript(tmp, s);
        ASSERT_FALSE(path.empty()) << "row " << i;
        os::ChildProcess* child = os::ChildStart((Quoted(path) + u"\"console\" ").c_str(), kToolOptions);
        ASSERT_NE(child, nullptr) << "row " << i;
        EXPECT_EQ(WithoutCR(ReadAll(child)), "one\ntwo\nthree console\n") << "row " << i;
        int code = -1;
        EXPECT_TRUE(os::ChildWait(child, &code)) << "row " << i;
        EXPECT_EQ(code, 7) << "row " << i;
        EXPECT_TRUE(os::ChildWait(child, &code)) << "row " << i; // asked again: the same answer
        EXPECT_EQ(code, 7) << "row " << i;
        char c;
        EXPECT_EQ(os::ChildRead(child, &c, 1), 0u) << "row " << i;
        os::ChildClose(child);
        ++i;
    }
}

TEST(OsChild, TwoMebibytesThenExitCode)
{
    ChildRole role(u"big");
    os::ChildProcess* child = os::ChildStart(Quoted(Self()).c_str(), kToolOptions | os::ChildBelowNormal);
    ASSERT_NE(child, nullptr);
    std::string out = ReadAll(child);
    int code = -1;
    ASSERT_TRUE(os::ChildWait(child, &code));
    os::ChildClose(child);
    EXPECT_EQ(code, 7);
    ASSERT_EQ(out.size(), kBigOutput);
    size_t bad = 0;
    while (bad < out.size() && out[bad] == PatternByte(bad))
        ++bad;
    EXPECT_EQ(bad, out.size()) << "first wrong byte";
}

// Standard input is the null device, not the test's own input.
TEST(OsChild, StandardInputReadsEmpty)
{
    ChildRole role(u"stdin");
    os::ChildProcess* child = os::ChildStart(Quoted(Self()).c_str(), kToolOptions);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(ReadAll(child), "stdin:0");
    int code = -1;
    EXPECT_TRUE(os::ChildWait(child, &code));
    EXPECT_EQ(code, 0);
    os::ChildClose(child);
}

// A script that leaves a process behind which holds the pipe: reading ends
// once the script has exited, while that process still holds the pipe.
TEST(OsChild, ReadingEndsWhileALeftProcessHoldsThePipe)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::u16string started = tmp / u"started";
#ifdef _WIN32
    Script s = {"holder.bat",
                "@echo off\r\nstart /b \"\" \"" + ostest::Narrow(Self()) + "\"\r\n:wait\r\nif not exist \"" +
                    ostest::Narrow(started) + "\" goto wait\r\necho script done\r\n",
                false};
#else
    Script s = {"holder.sh",
                "\"" + duvuro::os::detail::ToSystemPath(Self()) + "\" &\nwhile [ ! -f \"" +
                    duvuro::os::detail::ToSystemPath(started) + "\" ]; do sleep 0.02; done\necho script done\n",
                false};
#endif
    std::u16string path = MakeScript(tmp, s);
    ASSERT_FALSE(path.empty());
    ChildRole role(u"hold", tmp.Path());
    os::ChildProcess* child = os::ChildStart(Quoted(path).c_str(), kToolOptions);
    ASSERT_NE(child, nullptr);
    std::string out = WithoutCR(ReadAll(child));
    // Ended before the holder let go of the pipe.
    EXPECT_FALSE(os::FileExists((tmp / u"done").c_str()));
    EXPECT_EQ(out, "holding\nscript done\n");
    int code = -1;
    EXPECT_TRUE(os::ChildWait(child, &code));
    EXPECT_EQ(code, 0);
    os::ChildClose(child);
    ASSERT_TRUE(WriteFile(tmp / u"release", "1"));
    // The holder still writes its mark into the folder: wait for it, so the
    // folder can go.
    for (int i = 0; i < 1000 && !os::FileExists((tmp / u"done").c_str()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A line that names no program is refused alike on both systems (EINVAL,
// as Windows's runtime refuses an empty program name), before any file is
// looked for: a missing program after a leading blank is not ENOENT.
TEST(OsChild, StartFailures)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    struct Row {
        std::u16string commandLine;
        int error;
    } rows[] = {
        {Quoted(tmp / u"missing.exe") + u"\"x\" ", ENOENT},
        {Quoted(tmp / u"missing\\TOVCheckSystem.bat"), ENOENT},
        {Quoted(tmp.Path()), 0}, // a folder: any reason
        {u"", EINVAL},
        {u"   ", EINVAL},
        {u"\"\" ", EINVAL},
        {u"\"\"\"x\"", EINVAL},
        {u"\"", EINVAL},
        {u" " + Quoted(tmp / u"missing.exe"), EINVAL},
    };
    int i = 0;
    for (const Row& r : rows) {
        errno = 0;
        EXPECT_EQ(os::ChildStart(r.commandLine.c_str(), kToolOptions), nullptr) << "row " << i;
        if (r.error) {
            EXPECT_EQ(errno, r.error) << "row " << i;
        }
        ++i;
    }
    errno = 0;
    EXPECT_EQ(os::ChildStart(nullptr, 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(os::ChildRead(nullptr, nullptr, 0), 0u);
    EXPECT_FALSE(os::ChildWait(nullptr, nullptr));
    os::ChildClose(nullptr);
}

// Closing without reading or waiting leaves the child to itself.
TEST(OsChild, CloseWithoutWaiting)
{
    ChildRole role(u"stdin");
    os::ChildProcess* child = os::ChildStart(Quoted(Self()).c_str(), kToolOptions);
    ASSERT_NE(child, nullptr);
    os::ChildClose(child);
}

#ifndef _WIN32
// Every way a start can end gives back the descriptors it opened: a refused
// line, a program that is not there, an exec that fails in the forked child
// (a folder), and a child started, read, waited for and closed.
TEST(OsChild, PosixStartsLeaveNoDescriptorOpen)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const auto openDescriptors = [] {
        std::vector<os::FolderEntry> entries;
        return os::FolderList(u"\\proc\\self\\fd", &entries) ? entries.size() : size_t(0);
    };
    const size_t before = openDescriptors();
    ASSERT_GT(before, 0u);
    for (const std::u16string& line : {std::u16string(u"\"\" "), Quoted(tmp / u"missing.exe"), Quoted(tmp.Path())})
        EXPECT_EQ(os::ChildStart(line.c_str(), kToolOptions | os::ChildEndOnInterrupt), nullptr)
            << ostest::Narrow(line);
    {
        ChildRole role(u"stdin");
        os::ChildProcess* child = os::ChildStart(Quoted(Self()).c_str(), kToolOptions | os::ChildEndOnInterrupt);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(ReadAll(child), "stdin:0");
        EXPECT_TRUE(os::ChildWait(child, nullptr));
        os::ChildClose(child);
    }
    EXPECT_EQ(openDescriptors(), before);
}

// POSIX splits the command line as CommandLineToArgvW does (on Windows the
// child's own runtime splits it, so the table is POSIX's).
TEST(OsChild, PosixCommandLineSplitting)
{
    struct Row {
        std::u16string arguments;
        std::string expected;
    } rows[] = {
        {u"\"console\" ", "[console]"},
        {u"a b\tc", "[a][b][c]"},
        {u"\"a b\" \"\" c", "[a b][][c]"},
        {u"a\\b \\\\server", "[a\\b][\\\\server]"},
        {u"a\\\"b", "[a\"b]"},
        {u"\"a\\\\\" b", "[a\\][b]"},
        {u"\"a\\\\\\\"b\"", "[a\\\"b]"},
        {u"x\"y z\"w", "[xy zw]"},
        {u"\"a\"\"b\"", "[a\"b]"},
        {u"\"\"\"", "[\"]"},
        {u"caf\u00e9 \u20ac", "[caf\xC3\xA9][\xE2\x82\xAC]"},
        {u"   ", ""},
    };
    ChildRole role(u"args");
    int i = 0;
    for (const Row& r : rows) {
        os::ChildProcess* child = os::ChildStart((Quoted(Self()) + r.arguments).c_str(), 0);
        ASSERT_NE(child, nullptr) << "row " << i;
        EXPECT_EQ(ReadAll(child), r.expected) << "row " << i;
        int code = -1;
        EXPECT_TRUE(os::ChildWait(child, &code)) << "row " << i;
        EXPECT_EQ(code, 0) << "row " << i;
        os::ChildClose(child);
        ++i;
    }
    // The program name ends at its closing quote or its first blank.
    os::ChildProcess* child = os::ChildStart((Self() + u" x").c_str(), 0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(ReadAll(child), "[x]");
    os::ChildWait(child, nullptr);
    os::ChildClose(child);
}
#endif
