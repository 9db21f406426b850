// GuMemFile in memory and on small files: loading in every encoding, narrow
// and wide; the bytes a commit writes for each encoding and the safe
// replacement of the target; line reading in place and by line; writing;
// streaming to disk; attached buffers and positions.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "duvuro/guerrobj.h"
#include "duvuro/gumem.h"
#include "duvuro/gumemfile.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"

using filetest::Hex;
using filetest::SortedNames;
using filetest::Str;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

namespace {

// Byte and unit literals that may hold zeros.
template <size_t N>
std::string Bytes(const char (&s)[N])
{
    return std::string(s, N - 1);
}
template <size_t N>
std::u16string Units(const char16_t (&s)[N])
{
    return std::u16string(s, N - 1);
}

std::u16string WideContent(GuMemFile& f)
{
    return f.GetBuffer() ? std::u16string(reinterpret_cast<const char16_t*>(f.GetBuffer()), f.GetFileSize() / 2)
                         : std::u16string();
}

std::string NarrowContent(GuMemFile& f)
{
    return f.GetBuffer() ? std::string(reinterpret_cast<const char*>(f.GetBuffer()), f.GetFileSize()) : std::string();
}

std::string BytesOf(const std::u16string& s);

std::string HexOf(const std::u16string& s) { return Hex(BytesOf(s)); }

// Where two byte strings differ: their sizes, and eight bytes of each from
// the first difference (whole texts of megabytes are no message).
std::string Difference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return "equal";
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", at " + std::to_string(i) +
           ": " + Hex(a.substr(i, 8)) + " against " + Hex(b.substr(i, 8));
}

std::string BytesOf(const std::u16string& s)
{
    std::string bytes;
    for (char16_t c : s) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

const size_t kBlock = 1048576;

// The zero character that follows loaded content, beyond its size.
bool Terminated(GuMemFile& f)
{
    const unsigned char* end = f.GetBuffer() + f.GetFileSize();
    return end[0] == 0 && (f.IsASCIICharacter() || end[1] == 0);
}

const GWCHAR kInvalid[] = u"Invalid byte sequence detected in the file";

} // namespace

// Each byte-order mark, the marks that look alike (FF FE 00 00 against FF FE
// 41 00), files shorter than four bytes (the declared encoding stays unless
// they hold a mark), an empty file, files of a mark alone, ANSI with legal
// UTF-8 and with stray bytes, more than 1 MiB of UTF-8 with characters
// across the read blocks' ends, and the sequences that do not decode (also
// one in the second block, which narrow loading once dropped with the rest
// of that block).
TEST(GuMemFile, EncodingsNarrowAndWide)
{
    // A two-byte character at bytes 1,048,575-1,048,576 of the content (the
    // first read block's end), a four-byte one across the second's.
    const std::string big =
        std::string(kBlock - 1, 'a') + "\xC3\xA9" + std::string(kBlock - 4, 'b') + "\xF0\x9F\x98\x80" + "z";
    const std::u16string bigWide =
        std::u16string(kBlock - 1, u'a') + u"\u00E9" + std::u16string(kBlock - 4, u'b') + u"\U0001F600" + u"z";
    const std::string bigNarrow =
        std::string(kBlock - 1, 'a') + "\xE9" + std::string(kBlock - 4, 'b') + "\xF0\x9F\x98\x80" + "z";
    const std::string badLater = "\xEF\xBB\xBF" + std::string(kBlock + 4, 'a') + "\xFF" + "b";

    struct Row {
        std::string file;
        GuMemFile::Encoding declared;
        GuMemFile::Encoding found;
        int wideCode;
        std::u16string wide;
        int narrowCode;
        std::string narrow;
    };
    using E = GuMemFile;
    const Row rows[] = {
        {Bytes("\xEF\xBB\xBF"
               "a\xC3\xA9"),
         E::EncodingNone, E::EncodingUTF8, 0, u"a\u00E9", 0, Bytes("a\xE9")},
        {Bytes("\xFF\xFE"
               "A\0\xE9\0"),
         E::EncodingNone, E::EncodingUTF16LE, 0, u"A\u00E9", 0, Bytes("A\xE9")},
        {Bytes("\xFE\xFF\0"
               "A\0\xE9"),
         E::EncodingNone, E::EncodingUTF16BE, 0, u"A\u00E9", 0, Bytes("A\xE9")},
        {Bytes("\xFF\xFE\0\0"
               "A\0\0\0"),
         E::EncodingNone, E::EncodingUTF32LE, 0, u"A", 0, "A"},
        {Bytes("\0\0\xFE\xFF\0\0\0"
               "A"),
         E::EncodingNone, E::EncodingUTF32BE, 0, u"A", 0, "A"},
        // FF FE 00 00 is UTF-32; FF FE followed by anything else UTF-16.
        {Bytes("\xFF\xFE\0\0"), E::EncodingNone, E::EncodingUTF32LE, 0, u"", 0, ""},
        {Bytes("\xFF\xFE"
               "A\0"),
         E::EncodingNone, E::EncodingUTF16LE, 0, u"A", 0, "A"},
        // A mark alone, also of two or three bytes: an empty text.
        {Bytes("\xEF\xBB\xBF"), E::EncodingNone, E::EncodingUTF8, 0, u"", 0, ""},
        {Bytes("\xFF\xFE"), E::EncodingAnsi, E::EncodingUTF16LE, 0, u"", 0, ""},
        {Bytes("\xFE\xFF"), E::EncodingNone, E::EncodingUTF16BE, 0, u"", 0, ""},
        // Empty: valid and empty, the declared encoding kept.
        {"", E::EncodingUTF16LE, E::EncodingUTF16LE, 0, u"", 0, ""},
        // Four bytes or more without a mark are ANSI whatever was declared;
        // fewer keep the declaration.
        {"abcd", E::EncodingUTF16LE, E::EncodingAnsi, 0, u"abcd", 0, "abcd"},
        {"ab", E::EncodingUTF16LE, E::EncodingUTF16LE, 0, u"\u6261", 0, Bytes("\xE6\x89\xA1")},
        {"a", E::EncodingNone, E::EncodingNone, 0, u"a", 0, "a"},
        // ANSI: legal UTF-8 decodes as UTF-8, any other byte is the
        // character of its value, also a lead byte that ends the file.
        {Bytes("caf\xE9"), E::EncodingNone, E::EncodingAnsi, 0, u"caf\u00E9", 0, Bytes("caf\xE9")},
        {Bytes("caf\xC3\xA9"), E::EncodingNone, E::EncodingAnsi, 0, u"caf\u00E9", 0, Bytes("caf\xC3\xA9")},
        {Bytes("abc\xC3"), E::EncodingNone, E::EncodingAnsi, 0, u"abc\u00C3", 0, Bytes("abc\xC3")},
        {Bytes("abc\xE2\x82"), E::EncodingNone, E::EncodingAnsi, 0, u"abc\u00E2\u0082", 0, Bytes("abc\xE2\x82")},
        // FF announces six bytes but is a character already: what follows it
        // is read on.
        {Bytes("ab\xFF\xD0\x96"), E::EncodingNone, E::EncodingAnsi, 0, u"ab\u00FF\u0416", 0, Bytes("ab\xFF\xD0\x96")},
        {Bytes("a\r\nb\0\nc"), E::EncodingNone, E::EncodingAnsi, 0, Units(u"a\r\nb\0\nc"), 0, Bytes("a\r\nb\0\nc")},
        {"a\rb", E::EncodingNone, E::EncodingNone, 0, u"a\rb", 0, "a\rb"},
        {Bytes("\xEF\xBB\xBF\xF0\x9F\x98\x80"), E::EncodingNone, E::EncodingUTF8, 0, u"\U0001F600", 0,
         Bytes("\xF0\x9F\x98\x80")},
        {Bytes("\xFE\xFF\xD8"
               "=\xDE\0"),
         E::EncodingNone, E::EncodingUTF16BE, 0, u"\U0001F600", 0, Bytes("\xF0\x9F\x98\x80")},
        {big, E::EncodingNone, E::EncodingAnsi, 0, bigWide, 0, big},
        {"\xEF\xBB\xBF" + big, E::EncodingNone, E::EncodingUTF8, 0, bigWide, 0, bigNarrow},
        {badLater, E::EncodingNone, E::EncodingUTF8, 16, u"", 16, ""},
        // Bytes that do not decode: error 16.
        {Bytes("\xEF\xBB\xBF"
               "a\xFF"
               "b"),
         E::EncodingNone, E::EncodingUTF8, 16, u"", 16, ""},
        {Bytes("\xEF\xBB\xBF"
               "a\xE2\x82"),
         E::EncodingNone, E::EncodingUTF8, 16, u"", 16, ""},
        {Bytes("\xFF\xFE"
               "A\0B"),
         E::EncodingNone, E::EncodingUTF16LE, 16, u"", 16, ""},
        // The width decides what a lone surrogate and a value beyond
        // U+10FFFF give: UTF-16 is copied into wide content as it stands,
        // and the 8-bit output rule writes U+FFFD.
        {Bytes("\xFF\xFE"
               "A\0=\xD8"),
         E::EncodingNone, E::EncodingUTF16LE, 0, u"A\xD83D", 16, ""},
        {Bytes("\xFF\xFE\0\0\0\0\x11\0"), E::EncodingNone, E::EncodingUTF32LE, 16, u"", 0, Bytes("\xEF\xBF\xBD")},
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"text.txt";
    int i = 0;
    for (const Row& r : rows) {
        ASSERT_TRUE(WriteFile(path, r.file)) << "row " << i;
        for (bool wide : {true, false}) {
            const int code = wide ? r.wideCode : r.narrowCode;
            GuResetError();
            GuMemFile f(path.c_str(), false, r.declared, wide, 0);
            EXPECT_EQ(f.IsValid(), code == 0) << "row " << i << " wide " << wide;
            EXPECT_EQ(GuGetLastErrorCode(), code) << "row " << i << " wide " << wide;
            if (code) {
                EXPECT_EQ(Str(GuGetLastErrorDescription()), kInvalid) << "row " << i;
                GuMemFile* none = GuMemFile::LoadFileInMemory(path.c_str(), wide);
                EXPECT_EQ(none, nullptr) << "row " << i << " wide " << wide;
                delete none;
                continue;
            }
            EXPECT_EQ(f.GetFileEncoding(), r.found) << "row " << i << " wide " << wide;
            const std::string got = wide ? BytesOf(WideContent(f)) : NarrowContent(f);
            const std::string want = wide ? BytesOf(r.wide) : r.narrow;
            EXPECT_TRUE(got == want) << "row " << i << " wide " << wide << ": " << Difference(got, want);
            EXPECT_TRUE(Terminated(f)) << "row " << i << " wide " << wide;
            EXPECT_EQ(f.Tell(), 0) << "row " << i;
        }
        ++i;
    }
}

// A buffer is decoded as a file is, but without a mark the encoding it had
// stays; the caller's bytes are not changed (big-endian units are swapped
// in a copy).
TEST(GuMemFile, LoadFromBuffer)
{
    std::string be = Bytes("\xFE\xFF\0"
                           "A\xD8"
                           "=\xDE\0");
    const std::string before = be;
    GuMemFile f(true, 64);
    ASSERT_TRUE(f.LoadFromBuffer(reinterpret_cast<unsigned char*>(&be[0]), be.size(), true));
    EXPECT_EQ(be, before);
    EXPECT_EQ(f.GetFileEncoding(), GuMemFile::EncodingUTF16BE);
    EXPECT_EQ(HexOf(WideContent(f)), HexOf(u"A\U0001F600"));

    // No mark: the file's own encoding (UTF-16 BE from above) decodes it.
    std::string units = Bytes("\0a\0b");
    ASSERT_TRUE(f.LoadFromBuffer(reinterpret_cast<unsigned char*>(&units[0]), units.size(), true));
    EXPECT_EQ(HexOf(WideContent(f)), HexOf(u"ab"));

    // Narrow without an encoding: the bytes as they are.
    GuMemFile n(false, 64);
    std::string raw = Bytes("x\xFF\0y");
    ASSERT_TRUE(n.LoadFromBuffer(reinterpret_cast<unsigned char*>(&raw[0]), raw.size(), false));
    EXPECT_EQ(n.GetFileEncoding(), GuMemFile::EncodingNone);
    EXPECT_EQ(Hex(NarrowContent(n)), Hex(raw));

    // Nothing: true, and no content.
    EXPECT_TRUE(n.LoadFromBuffer(nullptr, 5, false));
    EXPECT_FALSE(n.IsValid());
    std::string bad = Bytes("\xEF\xBB\xBF\xC0\xAF");
    EXPECT_FALSE(n.LoadFromBuffer(reinterpret_cast<unsigned char*>(&bad[0]), bad.size(), false));
    EXPECT_FALSE(n.IsValid());
}

// The bytes a commit writes: the mark of the encoding asked for (0x03 is
// UTF-16 little-endian, 0x01 and 0 have none) and the content in it; each
// file reads back to the same content.
TEST(GuMemFile, CommitEncodings)
{
    struct Row {
        bool wide;
        GuMemFile::Encoding request;
        const char* bytes;
    };
    using E = GuMemFile;
    const Row rows[] = {
        {false, E::EncodingUTF16LE, "FF FE 41 00 E9 00"},
        {false, E::EncodingUTF16, "FF FE 41 00 E9 00"},
        {false, E::EncodingAnsi, "41 E9"},
        {false, E::EncodingNone, "41 E9"},
        {false, E::EncodingUTF8, "EF BB BF 41 C3 A9"},
        {false, E::EncodingUTF16BE, "FE FF 00 41 00 E9"},
        {false, E::EncodingUTF32, "FF FE 00 00 41 00 00 00 E9 00 00 00"},
        {false, E::EncodingUTF32BE, "00 00 FE FF 00 00 00 41 00 00 00 E9"},
        {true, E::EncodingUTF16, "FF FE 41 00 E9 00 AC 20"},
        {true, E::EncodingAnsi, "41 E9 E2 82 AC"},
        {true, E::EncodingUTF8, "EF BB BF 41 C3 A9 E2 82 AC"},
        {true, E::EncodingUTF16BE, "FE FF 00 41 00 E9 20 AC"},
        {true, E::EncodingUTF32BE, "00 00 FE FF 00 00 00 41 00 00 00 E9 00 00 20 AC"},
        {true, E::EncodingUTF32LE, "FF FE 00 00 41 00 00 00 E9 00 00 00 AC 20 00 00"},
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"out.txt";
    int i = 0;
    for (const Row& r : rows) {
        GuMemFile f(r.wide, 64);
        if (r.wide)
            f.WriteItems(reinterpret_cast<const char*>(u"A\u00E9\u20AC"), 3, 2);
        else
            f.WriteItems("A\xE9", 2, 1);
        ASSERT_TRUE(f.CommitModifications(path.c_str(), r.request, 0)) << "row " << i;
        EXPECT_EQ(Hex(ReadFile(path)), r.bytes) << "row " << i;
        GuMemFile* back = GuMemFile::LoadFileInMemory(path.c_str(), r.wide);
        ASSERT_NE(back, nullptr) << "row " << i;
        if (r.wide)
            EXPECT_EQ(HexOf(WideContent(*back)), HexOf(u"A\u00E9\u20AC")) << "row " << i;
        else
            EXPECT_EQ(Hex(NarrowContent(*back)), Hex("A\xE9")) << "row " << i;
        delete back;
        // The content is the memory file's still.
        EXPECT_EQ(f.GetFileSize(), r.wide ? 6u : 2u) << "row " << i;
        ++i;
    }
}

// A commit writes beside the target and moves the new file over it: a
// commit that fails leaves the old file whole and no other file behind.
TEST(GuMemFile, CommitReplacesTheTargetInOneStep)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"data.txt";
    ASSERT_TRUE(WriteFile(path, "0123456789\r\n"));

    GuMemFile* f = GuMemFile::LoadFileInMemory(path.c_str(), true);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->OpenReadWrite(path.c_str(), false, false) == 0);
    ASSERT_TRUE(f->SeekTo(0, true));
    EXPECT_EQ(f->WriteLine(u"new"), 5);
    // No path: the file's own.
    ASSERT_TRUE(f->CommitModifications(nullptr, GuMemFile::EncodingUTF8, 0));
    EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBFnew\r\n56789\r\n");
    EXPECT_EQ(SortedNames(tmp.Path()), std::vector<std::u16string>{u"data.txt"});

    // A lone surrogate has no UTF-8 form: nothing is replaced.
    const GWCHAR bad[] = {u'x', 0xD800, 0};
    ASSERT_TRUE(f->SeekTo(0, true));
    f->WriteLine(bad);
    GuResetError();
    EXPECT_FALSE(f->CommitModifications(nullptr, GuMemFile::EncodingUTF8, 0));
    EXPECT_EQ(GuGetLastErrorCode(), 17);
    EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBFnew\r\n56789\r\n");
    EXPECT_EQ(SortedNames(tmp.Path()), std::vector<std::u16string>{u"data.txt"});
    // In UTF-16 it is kept as it stands.
    EXPECT_TRUE(f->CommitModifications(nullptr, GuMemFile::EncodingUTF16LE, 0));
    delete f;

    // Without a path of its own, and invalid: false.
    GuMemFile anonymous(true, 64);
    EXPECT_FALSE(anonymous.CommitModifications(nullptr, GuMemFile::EncodingUTF8, 0));
    GuMemFile none(true, 0);
    EXPECT_FALSE(none.CommitModifications(path.c_str(), GuMemFile::EncodingUTF8, 0));
}

// Every line reader gets every line from ReadLine(GuString&), blank lines
// included; a line ends at LF, CR LF or a zero (with an LF after it); a lone
// CR stays in its line. The in-place forms give the same lines, their 0
// for an empty line told from the end by IsEOF.
TEST(GuMemFile, Lines)
{
    struct Row {
        std::string content;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {Bytes("a\r\nb\0\nc"), {"a", "b", "c"}},
        {"a\rb\nc", {"a\rb", "c"}},
        {"a\r", {"a\r"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"first\n\n\nafter the blank lines\n", {"first", "", "", "after the blank lines"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {Bytes("a\0b"), {"a", "b"}},
        {Bytes("\0\0"), {"", ""}},
        {"x", {"x"}},
        {"", {}},
    };
    int i = 0;
    for (const Row& r : rows) {
        for (bool wide : {false, true}) {
            GuMemFile f(wide, 64);
            std::string copy = r.content;
            ASSERT_TRUE(f.LoadFromBuffer(reinterpret_cast<unsigned char*>(&copy[0]), copy.size(), wide));
            std::vector<std::string> got;
            GuString line;
            while (f.ReadLine(line))
                got.push_back(std::string(line.GetAnsiBuffer()));
            EXPECT_EQ(got, r.lines) << "row " << i << " wide " << wide;

            // In place, with IsEOF telling the end from an empty line.
            f.Rewind();
            got.clear();
            while (f.IsValid() && !f.IsEOF()) {
                int n;
                std::string text;
                if (wide) {
                    const GWCHAR* p = nullptr;
                    n = f.ReadLine(p);
                    for (int k = 0; k < n; ++k)
                        text += char(p[k]);
                } else {
                    const char* p = nullptr;
                    n = f.ReadLine(p);
                    text.assign(p, size_t(n));
                }
                ASSERT_GE(n, 0) << "row " << i;
                got.push_back(text);
            }
            EXPECT_EQ(got, r.lines) << "row " << i << " wide " << wide << " in place";
            // The in-place form of the other width is refused.
            const char* narrowLine = nullptr;
            const GWCHAR* wideLine = nullptr;
            if (f.IsValid()) {
                EXPECT_EQ(wide ? f.ReadLine(narrowLine) : f.ReadLine(wideLine), -1) << "row " << i;
            }
        }
        ++i;
    }
}

// The buffer forms: a line longer than the buffer goes on with the next
// call; the wide buffer form gives -1 at an empty line and at the end.
TEST(GuMemFile, LinesIntoBuffers)
{
    GuMemFile f(false, 64);
    std::string text = "abcdef\nabc\n\nxy";
    ASSERT_TRUE(f.LoadFromBuffer(reinterpret_cast<unsigned char*>(&text[0]), text.size(), false));
    char buffer[4];
    const char* expected[] = {"abc", "def", "abc", "", "xy"};
    for (const char* e : expected) {
        EXPECT_EQ(f.ReadLine(buffer, int(sizeof buffer)), int(std::strlen(e))) << e;
        EXPECT_STREQ(buffer, e);
    }
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.ReadLine(buffer, int(sizeof buffer)), 0);
    EXPECT_EQ(f.ReadLine(buffer, 0), -1);

    f.Rewind();
    GWCHAR wide[8];
    struct Step {
        int result;
        std::u16string line;
    };
    const Step steps[] = {{6, u"abcdef"}, {3, u"abc"}, {-1, u""}, {2, u"xy"}, {-1, u""}};
    for (const Step& s : steps) {
        const int n = f.ReadLine(wide, 8);
        EXPECT_EQ(n, s.result);
        if (n > 0) {
            EXPECT_EQ(std::u16string(wide), s.line);
        }
    }
    EXPECT_EQ(f.ReadLine(wide, 0), 0);

    // Not readable (no content): -1 and false.
    GuMemFile none(true, 0);
    const GWCHAR* p = nullptr;
    GuString line;
    EXPECT_EQ(none.ReadLine(p), -1);
    EXPECT_FALSE(none.ReadLine(line));
}

// Lines written in memory: the text, then the line end converted to the
// content's width; -1 for null text or a file that cannot be written.
TEST(GuMemFile, WriteLines)
{
    GuMemFile wide(true, 4);
    EXPECT_EQ(wide.WriteLine(u"a\u00E9"), 4);
    EXPECT_EQ(wide.WriteLine("b"), 3);
    wide.SelectUnixFormat();
    EXPECT_EQ(wide.WriteLineFormatted(u"%d%%", 50), 4);
    wide.EnableAutoEOL(false);
    GuTemplateArray<GuString, GuCRTAllocator> lines;
    lines.SetSize(2);
    lines[0] = u"x";
    lines[1] = u"y";
    EXPECT_EQ(wide.WriteLines(lines), 2);
    EXPECT_EQ(HexOf(WideContent(wide)), HexOf(u"a\u00E9\r\nb\r\n50%\nxy"));
    EXPECT_EQ(wide.WriteLine(static_cast<const GWCHAR*>(nullptr)), -1);
    EXPECT_EQ(wide.GetCharacterCount(), 13u);

    GuMemFile narrow(false, 4);
    EXPECT_EQ(narrow.WriteLine("abc"), 5);
    EXPECT_EQ(narrow.WriteLine(u"d"), 3);
    EXPECT_EQ(NarrowContent(narrow), "abc\r\nd\r\n");

    // Read-only: nothing is written.
    unsigned char bytes[4] = {'a', 'b', 'c', 'd'};
    GuMemFile readOnly(bytes, sizeof bytes, false, 0);
    EXPECT_EQ(readOnly.WriteLine("x"), -1);
    EXPECT_EQ(readOnly.WriteItems("x", 1, 1), 0u);
}

// Create gives an empty block of 1024 bytes for a size of 0; a file with
// grow-by 0 takes no write beyond its capacity; SetTerminator ends the
// content with a zero character once.
TEST(GuMemFile, CapacityAndTerminator)
{
    GuMemFile f(true, 16);
    ASSERT_TRUE(f.Create(false, 0));
    EXPECT_TRUE(f.IsValid());
    EXPECT_EQ(f.GetFileSize(), 0u);
    const std::string k1024(1024, 'x');
    EXPECT_EQ(f.WriteItems(k1024.data(), 1024, 1), 1024u);
    EXPECT_EQ(f.WriteItems("y", 1, 1), 1u); // grows by its own 1024
    EXPECT_EQ(f.GetFileSize(), 1025u);

    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"fixed.txt";
    ASSERT_TRUE(WriteFile(path, "abcd"));
    GuMemFile fixed(path.c_str(), true, GuMemFile::EncodingNone, false, 0);
    ASSERT_TRUE(fixed.IsValid());
    ASSERT_TRUE(fixed.SeekTo(4, true));
    EXPECT_EQ(fixed.WriteItems("e", 1, 1), 1u); // the room of the terminator
    EXPECT_EQ(fixed.WriteItems("f", 1, 1), 0u);
    EXPECT_EQ(NarrowContent(fixed), "abcde");

    GuMemFile t(true, 8);
    t.WriteItems(reinterpret_cast<const char*>(u"ab"), 2, 2);
    ASSERT_TRUE(t.SetTerminator());
    EXPECT_EQ(t.GetFileSize(), 6u);
    ASSERT_TRUE(t.SetTerminator());
    EXPECT_EQ(t.GetFileSize(), 6u);
    GuMemFile empty(true, 0);
    EXPECT_FALSE(empty.SetTerminator());
}

// An attached buffer stays the caller's: writes within it go into it, a
// write beyond moves the content into a block of the memory file's own and
// leaves the buffer as it stood (a stack buffer: any reallocation or free of
// it is a fault AddressSanitizer reports).
TEST(GuMemFile, AttachedBuffer)
{
    unsigned char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    {
        GuMemFile f(buffer, sizeof buffer, false, 4);
        EXPECT_EQ(f.GetBuffer(), buffer);
        ASSERT_TRUE(f.SeekTo(6, true));
        EXPECT_EQ(f.WriteItems("XY", 2, 1), 2u);
        EXPECT_EQ(f.GetBuffer(), buffer);
        EXPECT_EQ(std::string(buffer, buffer + 8), "abcdefXY");
        EXPECT_EQ(f.WriteItems("Z", 1, 1), 1u);
        EXPECT_NE(f.GetBuffer(), buffer);
        EXPECT_EQ(NarrowContent(f), "abcdefXYZ");
        EXPECT_EQ(std::string(buffer, buffer + 8), "abcdefXY");
        GuMemFile copy(f);
        EXPECT_NE(copy.GetBuffer(), f.GetBuffer());
        EXPECT_EQ(NarrowContent(copy), "abcdefXYZ");
    }
    {
        GuMemFile f(true, 64);
        EXPECT_FALSE(f.Attach(nullptr, 4, false, 0));
        EXPECT_FALSE(f.Attach(buffer, 0, false, 0));
        ASSERT_TRUE(f.Attach(buffer, sizeof buffer, false, 0));
        EXPECT_EQ(f.WriteItems("z", 1, 1), 0u); // grow-by 0: read-only
        char out[8];
        EXPECT_EQ(f.ReadItems(out, 3, 2), 3u);
        EXPECT_EQ(std::string(out, out + 6), "abcdef");
        EXPECT_EQ(f.ReadItems(out, 3, 2), 1u);
        EXPECT_EQ(f.Detach(), buffer);
        EXPECT_FALSE(f.IsValid());
    }
    // Detached content is the caller's to free.
    GuMemFile owner(false, 16);
    owner.WriteItems("abc", 3, 1);
    unsigned char* block = owner.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, block + 3), "abc");
    GuMemFree(block);
    // Without a buffer: an empty file with room for growBy characters.
    GuMemFile room(nullptr, 0, true, 8);
    EXPECT_TRUE(room.IsValid());
    EXPECT_EQ(room.GetFileSize(), 0u);
    EXPECT_EQ(room.WriteLine(u"1234567"), 9);
}

// Positions stay within the content: a move past either end is refused and
// changes nothing; reading at the end reads nothing.
TEST(GuMemFile, Positions)
{
    GuMemFile f(false, 16);
    f.WriteItems("hello", 5, 1);
    struct Row {
        int64_t offset;
        bool fromStart;
        bool ok;
        int64_t after;
    };
    const Row rows[] = {
        {5, true, true, 5},           {6, true, false, 5},         {-1, true, false, 5},
        {-2, false, true, 3},         {3, false, false, 3},        {INT64_MAX, false, false, 3},
        {INT64_MIN, false, false, 3}, {INT64_MAX, true, false, 3}, {0, true, true, 0},
    };
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_EQ(f.SeekTo(r.offset, r.fromStart), r.ok) << "row " << i;
        EXPECT_EQ(f.Tell(), r.after) << "row " << i;
        ++i;
    }
    char out[8];
    ASSERT_TRUE(f.SeekTo(5, true));
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.ReadItems(out, 1, 1), 0u);
    EXPECT_EQ(f.WriteItems("!", 1, 1), 1u);
    ASSERT_TRUE(f.Rewind());
    EXPECT_EQ(f.ReadItems(out, 8, 1), 6u);
    EXPECT_EQ(std::string(out, 6), "hello!");
}

// A memory file made by class: wide, with a block, read and write.
TEST(GuMemFile, RuntimeClass)
{
    GuObject* object = GuMemFile::GuClassGuMemFile.CreateDynObject();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKindOf(&GuFile::GuClassGuFile));
    GuMemFile* f = static_cast<GuMemFile*>(object);
    EXPECT_TRUE(f->IsValid());
    EXPECT_FALSE(f->IsASCIICharacter());
    EXPECT_EQ(f->GetFileEncoding(), GuMemFile::EncodingNone);
    EXPECT_EQ(f->WriteLine(u"x"), 3);
    delete f;

    EXPECT_EQ(GuMemFile::LoadFileInMemory(nullptr, true), nullptr);
    EXPECT_EQ(GuMemFile::LoadFileInMemory(u"\\no\\such\\file.txt", true), nullptr);
    GuMemFile g(true, 64);
    EXPECT_EQ(g.Open(u"x.txt", GuFile::_GuFileActionType(4), false, false), 5);
    EXPECT_EQ(GuGetLastErrorCode(), 5);
    EXPECT_EQ(g.OpenRead(u"\\no\\such\\file.txt"), 9);
    EXPECT_FALSE(g.IsValid());
}

// Streaming: every write is encoded on its way to disk. A new file starts
// with the mark; text appended to an existing file is in that file's own
// encoding, so the file reads back whole (nothing stored is dropped for a
// mark of another encoding); truncate starts anew.
TEST(GuMemFile, CreateEncoded)
{
    struct Row {
        const char* existing; // hexadecimal bytes, or null for no file
        GuMemFile::Encoding request;
        bool truncate;
        const char* bytes;
        std::u16string text; // what the file reads back as
    };
    using E = GuMemFile;
    const Row rows[] = {
        {nullptr, E::EncodingUTF8, false, "EF BB BF C3 A9 E2 82 AC", u"\u00E9\u20AC"},
        {nullptr, E::EncodingUTF16, false, "FF FE E9 00 AC 20", u"\u00E9\u20AC"},
        {nullptr, E::EncodingUTF16BE, true, "FE FF 00 E9 20 AC", u"\u00E9\u20AC"},
        {nullptr, E::EncodingUTF32LE, false, "FF FE 00 00 E9 00 00 00 AC 20 00 00", u"\u00E9\u20AC"},
        {nullptr, E::EncodingAnsi, false, "E9 E2 82 AC", u"\u00E9\u20AC"},
        {nullptr, E::EncodingNone, false, "E9 00 AC 20", u"\u00E9\u20AC"}, // units as they are
        {"FF FE 41 00", E::EncodingUTF8, false, "FF FE 41 00 E9 00 AC 20", u"A\u00E9\u20AC"},
        {"FF FE 41 00", E::EncodingUTF16LE, false, "FF FE 41 00 E9 00 AC 20", u"A\u00E9\u20AC"},
        {"FF FE 41 00", E::EncodingUTF8, true, "EF BB BF C3 A9 E2 82 AC", u"\u00E9\u20AC"},
        {"00 00 FE FF 00 00 00 41", E::EncodingUTF8, false, "00 00 FE FF 00 00 00 41 00 00 00 E9 00 00 20 AC",
         u"A\u00E9\u20AC"},
        {"EF BB BF 61", E::EncodingAnsi, false, "EF BB BF 61 C3 A9 E2 82 AC", u"a\u00E9\u20AC"},
        {"6F 6C 64 0A", E::EncodingUTF16, false, "6F 6C 64 0A C3 A9 E2 82 AC", u"old\n\u00E9\u20AC"},
        {"6F 6C 64 0A", E::EncodingAnsi, false, "6F 6C 64 0A E9 E2 82 AC", u"old\n\u00E9\u20AC"},
        {"", E::EncodingUTF16, false, "FF FE E9 00 AC 20", u"\u00E9\u20AC"},
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"stream.txt";
    int i = 0;
    for (const Row& r : rows) {
        ostest::os::FileRemove(path.c_str());
        if (r.existing) {
            std::string bytes;
            for (const char* p = r.existing; *p; p += p[2] ? 3 : 2)
                bytes += char(std::stoi(std::string(p, 2), nullptr, 16));
            ASSERT_TRUE(WriteFile(path, bytes)) << "row " << i;
        }
        GuMemFile f(true, 64);
        f.EnableAutoEOL(false);
        ASSERT_EQ(f.CreateEncoded(path.c_str(), r.request, r.truncate), 0) << "row " << i;
        EXPECT_TRUE(f.IsValid()) << "row " << i;
        EXPECT_EQ(f.WriteLine(u"\u00E9"), 1) << "row " << i;
        EXPECT_EQ(f.WriteItems(reinterpret_cast<const char*>(u"\u20AC"), 1, 2), 1u) << "row " << i;
        EXPECT_TRUE(f.Close()) << "row " << i;
        EXPECT_EQ(Hex(ReadFile(path)), r.bytes) << "row " << i;
        EXPECT_EQ(SortedNames(tmp.Path()), std::vector<std::u16string>{u"stream.txt"}) << "row " << i;
        if (r.request != E::EncodingNone) {
            GuMemFile* back = GuMemFile::LoadFileInMemory(path.c_str(), true);
            ASSERT_NE(back, nullptr) << "row " << i;
            EXPECT_EQ(HexOf(WideContent(*back)), HexOf(r.text)) << "row " << i;
            delete back;
        }
        ++i;
    }
    GuMemFile f(true, 64);
    EXPECT_EQ(f.CreateEncoded(nullptr, E::EncodingUTF8, true), 5);
    EXPECT_EQ(f.CreateEncoded(u"", E::EncodingUTF8, true), 5);
}

// Streaming over an existing file with truncate writes beside it: the old
// file is whole until the stream ends, by Close or by a commit without a
// path (which adds no second mark); a commit in place cannot scramble.
TEST(GuMemFile, StreamReplacesOnClose)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"doc.xml";
    ASSERT_TRUE(WriteFile(path, "<old/>"));
    for (int key : {0, 5}) {
        GuMemFile f(false, 64);
        ASSERT_EQ(f.CreateEncoded(path.c_str(), GuMemFile::EncodingUTF8, true), 0);
        EXPECT_EQ(f.WriteLine("<new/>"), 8);
        EXPECT_EQ(ReadFile(path), key ? "\xEF\xBB\xBF<new/>\r\n" : "<old/>");
        EXPECT_EQ(f.CommitModifications(nullptr, GuMemFile::EncodingUTF8, key), key == 0);
        EXPECT_FALSE(f.IsValid());
        EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF<new/>\r\n");
        EXPECT_EQ(SortedNames(tmp.Path()), std::vector<std::u16string>{u"doc.xml"});
        EXPECT_EQ(Str(f.GetFileName()), path);
    }
}
