// GuAsciiFile: the bytes that WriteLine writes, buffered and unbuffered line
// reading with their line counter, the four ReadLine forms at the end of the
// file, and whole-file reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "duvuro/guasciifile.h"
#include "duvuro/guerrobj.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"

namespace os = duvuro::os;
using filetest::ExitChildFile;
using filetest::Hex;
using filetest::Str;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

namespace {

// The narrow form of a text in the process's ANSI code page, as the
// platform converts it.
std::string AnsiOf(const std::u16string& text)
{
    char out[64] = {0};
    const int n = os::WideToMulti(os::AnsiCodePage(), text.c_str(), int(text.size()), out, int(sizeof out));
    return std::string(out, n > 0 ? size_t(n) : 0);
}

// As a child (DUVURO_ASCII_TEST_CHILD set) under a memory limit: a
// buffered open of the file DUVURO_ASCII_TEST_FILE names, and what it says.
int RunAsChildWhenAsked()
{
    if (!std::getenv("DUVURO_ASCII_TEST_CHILD"))
        return 0;
    std::u16string path;
    os::EnvGet(u"DUVURO_ASCII_TEST_FILE", &path);
    GuAsciiFile f(true, nullptr);
    std::string out = "open=" + std::to_string(f.OpenRead(path.c_str()));
    out += " valid=" + std::to_string(f.IsValid()) + " code=" + std::to_string(GuGetLastErrorCode());
    GuErrObj* e = GuErrObj::GetLastError();
    out += " path=" + std::to_string(e && Str(e->GetErrorMessage()) == path);
    GuString text(u"stale");
    out += " content=" + std::to_string(GuAsciiFile::ReadContent(path.c_str(), text));
    out += " empty=" + std::to_string(text.IsEmpty());
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

[[maybe_unused]] const int kChildRole = RunAsChildWhenAsked();

} // namespace

// The bytes of one WriteLine: the text as it is, then the line end when
// auto line end is on (CR LF by default, LF in Unix format); wide text is
// converted to the ANSI code page first.
TEST(GuAsciiFile, WriteLineBytes)
{
    const std::string kLong(600, 'x');
    struct Row {
        const char* narrow; // or null for the wide text
        const char16_t* wide;
        bool autoEol;
        bool unix;
        std::string bytes;
        int result;
    };
    const Row rows[] = {
        {"abc", nullptr, true, false, "abc\r\n", 5},
        {"abc", nullptr, true, true, "abc\n", 4},
        {"abc", nullptr, false, false, "abc", 3},
        {"a\nb", nullptr, false, false, "a\nb", 3},
        {"a\r\nb", nullptr, true, true, "a\r\nb\n", 5},
        {"", nullptr, true, false, "\r\n", 2},
        {"", nullptr, false, false, "", 0},
        // Longer than what goes out in one piece with its line end.
        {kLong.c_str(), nullptr, true, false, kLong + "\r\n", 602},
        {kLong.c_str(), nullptr, true, true, kLong + "\n", 601},
        {nullptr, u"abc", true, false, "abc\r\n", 5},
        {nullptr, u"a\nb", false, false, "a\nb", 3},
        {nullptr, u"", true, true, "\n", 1},
        // Not ASCII: the bytes of the ANSI code page (UTF-8 on POSIX, 1252
        // under an English Windows).
        {nullptr, u"caf\u00E9", false, false, AnsiOf(u"caf\u00E9"), int(AnsiOf(u"caf\u00E9").size())},
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"lines.txt";
    int i = 0;
    for (const Row& r : rows) {
        GuAsciiFile f;
        ASSERT_EQ(f.OpenWrite(path.c_str(), false, true), 0) << "row " << i;
        f.EnableAutoEOL(r.autoEol);
        if (r.unix)
            f.SelectUnixFormat();
        EXPECT_EQ(r.narrow ? f.WriteLine(r.narrow) : f.WriteLine(r.wide), r.result) << "row " << i;
        EXPECT_TRUE(f.Close()) << "row " << i;
        EXPECT_EQ(Hex(ReadFile(path)), Hex(r.bytes)) << "row " << i;
        ++i;
    }
}

// The log file's way: created or emptied, auto line end off, 8-bit and
// wide lines; lines end only where the text holds LF.
TEST(GuAsciiFile, LogFileWriting)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"quorvane.log";
    ASSERT_TRUE(WriteFile(path, "previous run\n"));
    GuAsciiFile log;
    ASSERT_EQ(log.OpenWrite(path.c_str(), false, true), 0);
    EXPECT_TRUE(log.EnableAutoEOL(false));
    EXPECT_EQ(log.WriteLine("*** error: "), 11);
    EXPECT_EQ(log.WriteLine(u"100% done\n"), 10);
    EXPECT_EQ(log.WriteLineFormatted(u"%d items\n", 3), 8);
    GuTemplateArray<GuString, GuCRTAllocator> lines;
    lines.SetSize(2);
    lines[0] = u"a\n";
    lines[1] = u"b\n";
    EXPECT_EQ(log.WriteLines(lines), 4);
    GuObjectArrayTempl<GuString> more;
    more.Add(GuString(u"c\n"));
    EXPECT_EQ(log.WriteLines(more), 2);
    EXPECT_TRUE(log.Close());
    EXPECT_EQ(ReadFile(path), "*** error: 100% done\n3 items\na\nb\nc\n");
}

// WriteLine needs a file open for writing; it writes nothing otherwise and
// records no error.
TEST(GuAsciiFile, WriteLineNeedsWriting)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"r.txt";
    ASSERT_TRUE(WriteFile(path, "abc"));
    GuAsciiFile f;
    EXPECT_EQ(f.WriteLine("x"), -1);
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    GuResetError();
    EXPECT_EQ(f.WriteLine("x"), -1);
    EXPECT_EQ(f.WriteLine(u"x"), -1);
    EXPECT_EQ(GuErrObj::GetLastErrorObject(), nullptr);
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(ReadFile(path), "abc");
    GuAsciiFile w;
    ASSERT_EQ(w.OpenWrite(path.c_str(), false, true), 0);
    EXPECT_EQ(w.WriteLine(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(w.WriteLine(static_cast<const GWCHAR*>(nullptr)), -1);
}

// Lines written to a stream are gathered before they reach it: every other
// way of looking at the file (its position, its size, its handle, a raw
// write, a copy, a closing, the process's exit) finds each line already
// written, in order. The lines cross several gathering blocks, and one of
// them is longer than what is gathered.
namespace {

void WriteSampleLines(GuAsciiFile& f, std::string* expected)
{
    for (int i = 0; i < 400; ++i) {
        const std::string line = i == 250 ? std::string(3000, 'L') : "line " + std::to_string(i);
        ASSERT_EQ(f.WriteLine(line.c_str()), int(line.size() + 2)) << "line " << i;
        *expected += line + "\r\n";
    }
}

void WriteLinesAndExit(const std::u16string& path)
{
    GuAsciiFile* f = new GuAsciiFile; // never closed
    if (f->OpenWrite(path.c_str(), false, true) != 0)
        std::exit(2);
    std::string expected;
    WriteSampleLines(*f, &expected);
    f->WriteLine("last");
    std::exit(0);
}

} // namespace

TEST(GuAsciiFile, WrittenLinesReachTheFileFirst)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"out.txt";
    struct Row {
        const char* what;
        // What the operation adds to the file's content after the lines.
        std::function<std::string(GuAsciiFile&, const std::string& lines)> op;
    };
    const Row rows[] = {
        {"Tell",
         [](GuAsciiFile& f, const std::string& lines) -> std::string {
             return f.Tell() == int64_t(lines.size()) ? "" : "wrong position " + std::to_string(f.Tell());
         }},
        {"GetFileStream",
         [&](GuAsciiFile& f, const std::string& lines) -> std::string {
             std::fflush(f.GetFileStream());
             return ReadFile(path) == lines ? "" : std::string("not on disk");
         }},
        {"GetFileSize",
         [](GuAsciiFile& f, const std::string& lines) -> std::string {
             std::fflush(f.GetFileStream());
             return f.GetFileSize() == lines.size() ? "" : "size " + std::to_string(f.GetFileSize());
         }},
        {"WriteItems",
         [](GuAsciiFile& f, const std::string&) -> std::string { return f.WriteItems("raw", 3, 1) == 3 ? "raw" : ""; }},
        {"stream write",
         [](GuAsciiFile& f, const std::string&) -> std::string {
             return std::fputs("put", f.GetFileStream()) >= 0 ? "put" : "";
         }},
        {"SeekTo end",
         [](GuAsciiFile& f, const std::string&) -> std::string {
             f.SeekTo(0, false);
             return f.WriteLine("after") == 7 ? "after\r\n" : "";
         }},
        {"ConvertToDescriptor",
         [](GuAsciiFile& f, const std::string&) -> std::string {
             if (!f.ConvertToDescriptor())
                 return std::string("no descriptor");
             return os::FdWrite(f.GetFileDescriptor(), "fd", 2) == 2 ? "fd" : "";
         }},
        {"a copy writes",
         [](GuAsciiFile& f, const std::string&) -> std::string {
             GuAsciiFile copy(f);
             copy.WriteLine("copy");
             f.WriteLine("original");
             return "copy\r\noriginal\r\n";
         }},
    };
    for (const Row& r : rows) {
        std::string expected;
        {
            GuAsciiFile f;
            ASSERT_EQ(f.OpenWrite(path.c_str(), false, true), 0) << r.what;
            WriteSampleLines(f, &expected);
            expected += r.op(f, expected);
            EXPECT_TRUE(f.Close()) << r.what;
        }
        EXPECT_EQ(ReadFile(path), expected) << r.what;
    }
    // Lines left in an object the process never closes.
    const std::u16string exitFile = ExitChildFile(u"DUVURO_ASCII_EXIT_FILE", tmp / u"exit.txt");
    EXPECT_EXIT(WriteLinesAndExit(exitFile), ::testing::ExitedWithCode(0), "");
    os::EnvSet(u"DUVURO_ASCII_EXIT_FILE", nullptr);
    std::string expected;
    {
        GuAsciiFile f;
        ASSERT_EQ(f.OpenWrite((tmp / u"scratch.txt").c_str(), false, true), 0);
        WriteSampleLines(f, &expected);
    }
    EXPECT_EQ(ReadFile(exitFile), expected + "last\r\n");
}

// Lines as text in both modes: LF and CR LF ends, a zero byte ending a
// buffered line, a last line without an end; the buffered line counter
// counts the line ends consumed.
TEST(GuAsciiFile, ReadLinesAsText)
{
    struct Row {
        std::string content;
        bool buffered;
        std::vector<std::u16string> lines;
        uint64_t counter; // buffered: after the last line
    };
    const Row rows[] = {
        {"a\r\nb\nc", true, {u"a", u"b", u"c"}, 2},
        {"a\r\nb\nc", false, {u"a", u"b", u"c"}, 0},
        {"a\r\nb\nc\n", true, {u"a", u"b", u"c"}, 3},
        {"\n\nx\r", true, {u"", u"", u"x\r"}, 2},
        {"\n\nx\r", false, {u"", u"", u"x\r"}, 0},
        {"a\rb\r\n", true, {u"a\rb"}, 1},
        {std::string("ab\0cd\nef", 8), true, {u"ab", u"cd", u"ef"}, 2},
        {std::string("ab\0\ncd", 6), true, {u"ab", u"cd"}, 1},
        {std::string("ab\0cd\nef", 8), false, {u"ab", u"ef"}, 0},
        {"caf\xE9\r\n", true, {u"caf\u00E9"}, 1},
        {"caf\xE9\r\n", false, {u"caf\u00E9"}, 0},
        {"caf\xC3\xA9\n", true, {u"caf\u00E9"}, 1},
        {"caf\xC3\xA9\n", false, {u"caf\u00E9"}, 0},
        {"", true, {}, 0},
        {"", false, {}, 0},
        // The CR and the LF fall into two blocks of the growing line buffer.
        {std::string(4095, 'a') + "\r\nz", false, {std::u16string(4095, u'a'), u"z"}, 0},
        {std::string(4095, 'a') + "\r\nz", true, {std::u16string(4095, u'a'), u"z"}, 1},
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"in.txt";
    int i = 0;
    for (const Row& r : rows) {
        ASSERT_TRUE(WriteFile(path, r.content)) << "row " << i;
        GuAsciiFile f(r.buffered, nullptr);
        ASSERT_EQ(f.OpenRead(path.c_str()), 0) << "row " << i;
        EXPECT_EQ(f.GetBuffer() != nullptr, r.buffered) << "row " << i;
        GuString line(u"stale");
        size_t n = 0;
        while (f.ReadLine(line)) {
            ASSERT_LT(n, r.lines.size()) << "row " << i;
            EXPECT_EQ(Str(line), r.lines[n]) << "row " << i << " line " << n;
            ++n;
        }
        EXPECT_EQ(n, r.lines.size()) << "row " << i;
        EXPECT_EQ(f.GetCurrentLine(), r.counter) << "row " << i;
        EXPECT_TRUE(f.IsEOF()) << "row " << i;
        EXPECT_FALSE(f.ReadLine(line)) << "row " << i;
        if (r.buffered) {
            EXPECT_TRUE(line.IsEmpty()) << "row " << i;
        }
        ++i;
    }
}

// Buffered lines in place: pointers into the buffer, line ends overwritten,
// and Rewind starting over with the counter at 0.
TEST(GuAsciiFile, BufferedLinesInPlace)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"in.txt";
    ASSERT_TRUE(WriteFile(path, "a\r\nb\nc"));
    GuAsciiFile f(true, path.c_str());
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    const char* buffer = f.GetBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(f.GetFileSize(), 6u);
    const char* line = nullptr;
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_EQ(line, buffer);
    EXPECT_STREQ(line, "a");
    EXPECT_EQ(f.Tell(), 3);
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_EQ(line, buffer + 3);
    EXPECT_STREQ(line, "b");
    EXPECT_EQ(f.GetCurrentLine(), 2u);
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_STREQ(line, "c");
    EXPECT_EQ(f.GetCurrentLine(), 2u); // the last line has no end
    EXPECT_FALSE(f.ReadLine(line));
    EXPECT_TRUE(f.Rewind());
    EXPECT_EQ(f.GetCurrentLine(), 0u);
    EXPECT_EQ(f.Tell(), 0);
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_STREQ(line, "a");
    // Buffered positions stay within the buffer.
    EXPECT_TRUE(f.SeekTo(6, true));
    EXPECT_TRUE(f.IsEOF());
    EXPECT_FALSE(f.SeekTo(1, false));
    EXPECT_FALSE(f.SeekTo(-1, true));
    EXPECT_TRUE(f.SeekTo(-1, false));
    EXPECT_EQ(f.Tell(), 5);
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(f.GetBuffer(), nullptr);
    EXPECT_EQ(f.GetCurrentLine(), 0u);
}

// ReadLine into a caller's buffer: a line longer than size - 1 bytes goes
// on with the next call; at the end, buffered reading gives 0 and
// unbuffered reading -1.
TEST(GuAsciiFile, ReadLineIntoBuffer)
{
    struct Row {
        std::string content;
        bool buffered;
        bool large;
        int size;
        std::vector<std::string> lines;
        int atEnd;
    };
    const Row rows[] = {
        {"abcdef", true, false, 4, {"abc", "def"}, 0},
        {"abcdef", false, false, 4, {"abc", "def"}, -1},
        {"abcdef", false, true, 4, {"abc", "def"}, -1},
        {"ab\r\ncd\n", true, false, 10, {"ab", "cd"}, 0},
        {"ab\r\ncd\n", false, false, 10, {"ab", "cd"}, -1},
        {"ab\r\ncd\n", false, true, 10, {"ab", "cd"}, -1},
        {"\nx", false, false, 10, {"", "x"}, -1},
        {"\nx", true, false, 10, {"", "x"}, 0},
        // A line of exactly size - 1 bytes: unbuffered reading leaves its LF
        // for the next call, buffered reading consumes it.
        {"abc\nd", false, false, 4, {"abc", "", "d"}, -1},
        {"abc\nd", false, true, 4, {"abc", "", "d"}, -1},
        {"abc\nd", true, false, 4, {"abc", "d"}, 0},
        {"ab\r\n", false, false, 3, {"ab", ""}, -1},
        // A CR alone where the buffer cuts the line is text.
        {"ab\rcd", true, false, 3, {"ab", "\rc", "d"}, 0},
        {"ab\rcd", false, false, 3, {"ab", "\rc", "d"}, -1},
        // A zero byte ends the text; the CR before it is the text's.
        {std::string("a\r\0b\nc", 6), false, false, 10, {"a\r", "c"}, -1},
        {std::string("a\r\0b\nc", 6), false, true, 10, {"a\r", "c"}, -1},
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"in.txt";
    int i = 0;
    for (const Row& r : rows) {
        ASSERT_TRUE(WriteFile(path, r.content)) << "row " << i;
        GuAsciiFile f(r.buffered, nullptr);
        ASSERT_EQ(f.OpenRead(path.c_str(), r.large), 0) << "row " << i;
        char buffer[16];
        for (size_t n = 0; n < r.lines.size(); ++n) {
            EXPECT_EQ(f.ReadLine(buffer, r.size), int(r.lines[n].size())) << "row " << i << " line " << n;
            EXPECT_EQ(std::string(buffer), r.lines[n]) << "row " << i << " line " << n;
        }
        EXPECT_EQ(f.ReadLine(buffer, r.size), r.atEnd) << "row " << i;
        EXPECT_EQ(f.ReadLine(buffer, 0), -1) << "row " << i;
        ++i;
    }
    GuAsciiFile closed;
    char buffer[4];
    EXPECT_EQ(closed.ReadLine(buffer, 4), -1);
}

// Each of the four forms at the end of the file, buffered and not.
TEST(GuAsciiFile, AllFormsAtTheEnd)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"one.txt";
    ASSERT_TRUE(WriteFile(path, "only\n"));
    struct Row {
        bool buffered;
        int narrowAtEnd;
    };
    const Row rows[] = {{true, 0}, {false, -1}};
    int i = 0;
    for (const Row& r : rows) {
        GuAsciiFile f(r.buffered, nullptr);
        ASSERT_EQ(f.OpenRead(path.c_str()), 0) << "row " << i;
        GWCHAR wide[8];
        EXPECT_EQ(f.ReadLine(wide, 8), 4) << "row " << i;
        EXPECT_EQ(Str(wide), u"only") << "row " << i;
        const char* line = nullptr;
        EXPECT_FALSE(f.ReadLine(line)) << "row " << i;
        GuString text(u"stale");
        EXPECT_FALSE(f.ReadLine(text)) << "row " << i;
        char narrow[8];
        EXPECT_EQ(f.ReadLine(narrow, 8), r.narrowAtEnd) << "row " << i;
        EXPECT_EQ(f.ReadLine(wide, 8), -1) << "row " << i;
        EXPECT_EQ(f.ReadLine(wide, 0), 0) << "row " << i;
        ++i;
    }
}

// Unbuffered reading through a descriptor reads ahead in blocks and puts
// back what follows the line, so positions and item reads stay exact; long
// lines grow the line buffer.
TEST(GuAsciiFile, UnbufferedPositionsStayExact)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"long.txt";
    const std::string longLine(10000, 'L');
    ASSERT_TRUE(WriteFile(path, "first\r\n" + longLine + "\nrest"));
    for (bool large : {false, true}) {
        GuAsciiFile f;
        ASSERT_EQ(f.OpenRead(path.c_str(), large), 0);
        EXPECT_EQ(f.GetFileStream() == nullptr, large);
        GuString line;
        ASSERT_TRUE(f.ReadLine(line));
        EXPECT_EQ(Str(line), u"first") << "large " << large;
        EXPECT_EQ(f.Tell(), 7) << "large " << large;
        ASSERT_TRUE(f.ReadLine(line));
        EXPECT_EQ(line.GetLength(), 10000) << "large " << large;
        EXPECT_EQ(f.Tell(), 7 + 10001) << "large " << large;
        char rest[5] = {0};
        EXPECT_EQ(f.ReadItems(rest, 4, 1), 4u) << "large " << large;
        EXPECT_EQ(std::string(rest), "rest") << "large " << large;
    }
}

// Lines read through a descriptor come from a block read ahead; whatever
// else uses the file finds it where the lines read so far end: the
// position, the end test, items read and written, a relative seek, the
// descriptor handed out, a stream made on it, and a copy that shares it.
// The lines cross the blocks: one is longer than a block, others end just
// before, at and after a block's end.
TEST(GuAsciiFile, DescriptorStandsWhereTheLinesEnd)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"lines.txt";
    std::vector<std::string> lines;
    std::string content;
    for (size_t length : {size_t(3), size_t(0), size_t(70000), size_t(65536 - 70003 - 1 + 65536), size_t(1),
                          size_t(65535), size_t(2), size_t(40)}) {
        lines.push_back(std::string(length, char('a' + lines.size())));
        content += lines.back() + "\n";
    }
    content += "tail";
    ASSERT_TRUE(WriteFile(path, content));
    std::vector<int64_t> ends; // where each line's LF is consumed
    for (size_t at = 0, i = 0; i < lines.size(); ++i) {
        at += lines[i].size() + 1;
        ends.push_back(int64_t(at));
    }
    // Each operation after line k is read: what it must find.
    struct Row {
        const char* what;
        std::function<std::string(GuAsciiFile&)> op;
        std::function<std::string(int64_t at)> expected;
    };
    const Row rows[] = {
        {"Tell", [](GuAsciiFile& f) { return std::to_string(f.Tell()); },
         [](int64_t at) { return std::to_string(at); }},
        {"IsEOF", [](GuAsciiFile& f) { return std::to_string(f.IsEOF()); }, [](int64_t) { return "0"; }},
        {"descriptor", [](GuAsciiFile& f) { return std::to_string(os::FdTell(f.GetFileDescriptor())); },
         [](int64_t at) { return std::to_string(at); }},
        {"ReadItems",
         [](GuAsciiFile& f) {
             char two[2];
             return std::string(two, f.ReadItems(two, 2, 1));
         },
         [&](int64_t at) { return content.substr(size_t(at), 2); }},
        {"SeekTo back one, Tell",
         [](GuAsciiFile& f) {
             const bool moved = f.SeekTo(-1, false);
             return std::to_string(moved) + " " + std::to_string(f.Tell());
         },
         [](int64_t at) { return "1 " + std::to_string(at - 1); }},
        {"copy reads the next line",
         [](GuAsciiFile& f) {
             GuAsciiFile copy(f);
             std::string line(80000, '\0');
             const int n = copy.ReadLine(&line[0], int(line.size()));
             return std::to_string(n) + " " + std::to_string(f.Tell());
         },
         [&](int64_t at) {
             const size_t lf = content.find('\n', size_t(at));
             const size_t n = (lf == std::string::npos ? content.size() : lf) - size_t(at);
             return std::to_string(n) + " " + std::to_string(lf == std::string::npos ? content.size() : lf + 1);
         }},
    };
    for (const Row& r : rows)
        for (size_t k = 0; k + 1 < lines.size(); ++k) {
            GuAsciiFile f;
            ASSERT_EQ(f.OpenRead(path.c_str(), true), 0) << r.what;
            ASSERT_EQ(f.GetFileStream(), nullptr);
            std::string line(80000, '\0');
            for (size_t i = 0; i <= k; ++i) {
                ASSERT_EQ(f.ReadLine(&line[0], int(line.size())), int(lines[i].size())) << r.what << " line " << i;
                ASSERT_EQ(line.c_str(), lines[i]) << r.what << " line " << i;
            }
            EXPECT_EQ(r.op(f), r.expected(ends[k])) << r.what << " after line " << k;
        }

    // A stream made on the descriptor goes on after the line read.
    {
        GuAsciiFile f;
        ASSERT_EQ(f.OpenRead(path.c_str(), true), 0);
        GuString text;
        ASSERT_TRUE(f.ReadLine(text));
        ASSERT_TRUE(f.ConvertToStream());
        ASSERT_TRUE(f.ReadLine(text));
        EXPECT_EQ(text.GetLength(), 0);
        EXPECT_EQ(f.Tell(), ends[1]);
    }
    // Reading and writing one descriptor: a line written after a line read
    // lands right after it.
    {
        GuAsciiFile f;
        ASSERT_EQ(f.OpenReadWrite(path.c_str(), true, false), 0);
        char first[8];
        ASSERT_EQ(f.ReadLine(first, 8), 3);
        f.EnableAutoEOL(false);
        EXPECT_EQ(f.WriteLine("XY"), 2);
        EXPECT_TRUE(f.Close());
        EXPECT_EQ(ReadFile(path).substr(0, 7), "aaa\nXYc");
    }
}

// A file whose size the file system overstates (a /sys file reports 4096
// bytes and holds a few): the buffer holds what was read and nothing more.
// POSIX only: Windows has no such files.
TEST(GuAsciiFile, BufferHoldsWhatWasRead)
{
    const std::u16string path = u"/sys/kernel/mm/transparent_hugepage/enabled";
    os::FileStatus st;
    if (!os::FileStat(path.c_str(), &st) || st.size == 0)
        GTEST_SKIP() << "no /sys file with a stated size here";
    const std::string real = ReadFile(path);
    ASSERT_LT(real.size(), size_t(st.size));
    GuAsciiFile f(true, nullptr);
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    EXPECT_EQ(f.GetFileSize(), real.size());
    GuString text;
    EXPECT_EQ(GuAsciiFile::ReadContent(path.c_str(), text), int(real.size()));
}

// ReadContent: the whole file by the narrow decoding; -1 and an empty text
// when it cannot be opened.
TEST(GuAsciiFile, ReadContent)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"c.txt";
    ASSERT_TRUE(WriteFile(path, "one\r\ntw\xC3\xB6\n"));
    GuString text(u"stale");
    EXPECT_EQ(GuAsciiFile::ReadContent(path.c_str(), text), 9);
    EXPECT_EQ(Str(text), u"one\r\ntw\u00F6\n");
    GuResetError();
    EXPECT_EQ(GuAsciiFile::ReadContent((tmp / u"missing").c_str(), text), -1);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(GuGetLastErrorCode(), GU_ERR_OPEN_FAILED);
}

// The buffering flag of an open file changes nothing until the next open;
// a copy shares the buffer and the handle, and the last holder frees them
// (once: the sanitizer build sees a double free).
TEST(GuAsciiFile, BufferingFlagAndCopies)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"in.txt";
    ASSERT_TRUE(WriteFile(path, "x\ny\n"));
    GuAsciiFile f(true, nullptr);
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    f.EnableBufferingMode(false);
    EXPECT_FALSE(f.IsBufferingMode());
    GuString line;
    ASSERT_TRUE(f.ReadLine(line));
    EXPECT_EQ(Str(line), u"x");
    EXPECT_EQ(f.Tell(), 2); // still the buffer's position
    f.EnableBufferingMode(true);
    GuAsciiFile* copy = new GuAsciiFile(f);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetBuffer(), f.GetBuffer());
    ASSERT_TRUE(copy->ReadLine(line));
    EXPECT_EQ(Str(line), u"y");
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(copy->ReadLine(line));
    delete copy;
    GuAsciiFile g;
    g = f;
    EXPECT_FALSE(g.IsValid());
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    g = f;
    EXPECT_TRUE(g.IsValid());
    EXPECT_TRUE(g.ReadLine(line));
    EXPECT_EQ(Str(line), u"x");
}

// A file too large for the memory the process may have: the buffered open
// fails with 10 (error 10 with the path) and leaves the file closed, rather
// than an open file that reads as empty. POSIX only, and not in the
// sanitizer build: the memory limit is ulimit -v for a child copy of this
// program, which Windows lacks and which the sanitizer's own address-space
// reservation would exceed.
TEST(GuAsciiFile, BufferThatCannotBeHadFailsTheOpen)
{
#if defined(_WIN32)
    GTEST_SKIP() << "no per-process memory limit on Windows";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
#else
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"huge.txt";
    {
        GuFile w;
        ASSERT_EQ(w.OpenWrite(path.c_str(), false, true), 0);
        ASSERT_TRUE(w.SeekTo((int64_t(1) << 30) - 1, true)); // 1 GiB, sparse
        ASSERT_EQ(w.WriteItems("\n", 1, 1), 1u);
        ASSERT_TRUE(w.Close());
    }
    std::u16string self;
    ASSERT_TRUE(os::ExecutablePath(&self));
    std::string selfSystem = ostest::Narrow(self);
    std::replace(selfSystem.begin(), selfSystem.end(), '\\', '/');
    os::EnvSet(u"DUVURO_ASCII_TEST_CHILD", u"1");
    os::EnvSet(u"DUVURO_ASCII_TEST_FILE", path.c_str());
    const std::string script = "ulimit -v 524288; exec '" + selfSystem + "'"; // 512 MiB
    os::ChildProcess* child = os::ChildStart((u"\"/bin/sh\" -c \"" + ostest::Widen(script) + u"\"").c_str(), 0);
    os::EnvSet(u"DUVURO_ASCII_TEST_CHILD", nullptr);
    os::EnvSet(u"DUVURO_ASCII_TEST_FILE", nullptr);
    ASSERT_NE(child, nullptr);
    const std::string out = ostest::ReadAll(child);
    int code = -1;
    EXPECT_TRUE(os::ChildWait(child, &code));
    os::ChildClose(child);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "open=10 valid=0 code=10 path=1 content=-1 empty=1");
#endif
}
