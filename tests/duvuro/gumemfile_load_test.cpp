// GuMemFile on files: real files no one here wrote, compared with what
// iconv makes of the same bytes; the "#GENCRYPT" form (its bytes, keys,
// blocks beyond 1,048,576 bytes); the keyed-header form; the frozen bytes
// of a scrambled file that both systems read and write; and every encoding
// across small block boundaries, scrambled or not.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "duvuro/detail/gumemfile_block.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gumemfile.h"
#include "duvuro/guscrambler.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"

namespace os = duvuro::os;
using filetest::Hex;
using filetest::Str;
using filetest::Utf16LE;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::Widen;
using ostest::WriteFile;

namespace {

const size_t kBlock = 1048576;

std::u16string WideContent(GuMemFile& f)
{
    return std::u16string(reinterpret_cast<const char16_t*>(f.GetBuffer()), f.GetFileSize() / 2);
}

std::string NarrowContent(GuMemFile& f)
{
    return std::string(reinterpret_cast<const char*>(f.GetBuffer()), f.GetFileSize());
}

// The first difference of two texts, for a message that can be read.
template <class S>
std::string FirstDifference(const S& a, const S& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
           std::to_string(i);
}

// The path of a file of the host system (a '/' path) as the library takes
// it: under Wine, the host's root is drive Z.
std::u16string LibraryPath(const std::string& hostPath)
{
    std::u16string path = Widen(hostPath);
    for (char16_t& c : path)
        if (c == u'/')
            c = u'\\';
#ifdef _WIN32
    path = u"Z:" + path;
#endif
    return path;
}

// What iconv makes of a host file; false when it cannot be had. Under Wine
// a test can start a host program but neither read its output nor wait
// for it: the Windows build converts the files beforehand
// (iconv_references.sh) and this reads what it made.
bool Iconv(const std::string& hostPath, const char* from, const char* to, std::string* out)
{
#ifdef DUVURO_TEST_ICONV_REFERENCES
    (void)from;
    const std::string name = hostPath.substr(hostPath.find_last_of('/') + 1);
    const std::u16string reference = LibraryPath(std::string(DUVURO_TEST_ICONV_REFERENCES) + "/" + name + "." + to);
    if (!os::FileExists(reference.c_str()))
        return false;
    *out = ReadFile(reference);
    return !out->empty();
#else
    const std::u16string program = LibraryPath("/usr/bin/iconv");
    if (!os::FileExists(program.c_str()))
        return false;
    const std::u16string line =
        u"\"" + program + u"\" -f " + Widen(from) + u" -t " + Widen(to) + u" \"" + Widen(hostPath) + u"\"";
    os::ChildProcess* child = os::ChildStart(line.c_str(), 0);
    if (!child)
        return false;
    *out = ostest::ReadAll(child);
    int code = -1;
    const bool waited = os::ChildWait(child, &code);
    os::ChildClose(child);
    return waited && code == 0 && !out->empty();
#endif
}

// Restores the block size of the memory file after a test that changes it.
class BlockSize {
public:
    explicit BlockSize(uint64_t size) : saved_(duvuro::detail::g_memFileBlockSize)
    {
        duvuro::detail::g_memFileBlockSize = size;
    }
    ~BlockSize() { duvuro::detail::g_memFileBlockSize = saved_; }
    BlockSize(const BlockSize&) = delete;
    BlockSize& operator=(const BlockSize&) = delete;

private:
    uint64_t saved_;
};

// Content scrambled as "#GENCRYPT" scrambles it: each block on its own.
std::string ScrambleBlocks(std::string bytes, int key, size_t block)
{
    for (size_t at = 0; at < bytes.size(); at += block) {
        int state = key;
        GuEncryptBytes(reinterpret_cast<unsigned char*>(&bytes[at]), int(std::min(block, bytes.size() - at)), &state);
    }
    return bytes;
}

std::string UnscrambleBlocks(std::string bytes, int key, size_t block)
{
    for (size_t at = 0; at < bytes.size(); at += block) {
        int state = key;
        GuDecryptBytes(&bytes[at], int(std::min(block, bytes.size() - at)), &state);
    }
    return bytes;
}

std::string Marker() { return "#GENCRYPT"; }

std::string CheckBlock(int key)
{
    std::string check = Marker();
    int state = key;
    GuEncryptBytes(reinterpret_cast<unsigned char*>(&check[0]), 9, &state);
    return check;
}

} // namespace

// Debian's MIME database: 2.4 MB of UTF-8 in many scripts (no mark, so
// ANSI with its UTF-8 decoded), loaded wide against iconv's UTF-16; a
// UTF-16 file with a mark that iconv makes of it loads to the same text,
// narrow too; committed back, both give iconv's and the original bytes.
TEST(GuMemFileReal, FreedesktopMimeDatabase)
{
    const std::string host = "/usr/share/mime/packages/freedesktop.org.xml";
    const std::u16string path = LibraryPath(host);
    if (!os::FileExists(path.c_str()))
        GTEST_SKIP() << host << " is not installed (Debian's shared-mime-info)";
    std::string utf16;
    if (!Iconv(host, "UTF-8", "UTF-16LE", &utf16))
        GTEST_SKIP() << "iconv cannot be run here";
    const std::string original = ReadFile(path);
    ASSERT_GT(original.size(), 2 * kBlock);

    GuMemFile* wide = GuMemFile::LoadFileInMemory(path.c_str(), true);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetFileEncoding(), GuMemFile::EncodingAnsi);
    const std::string loaded = Utf16LE(WideContent(*wide));
    EXPECT_TRUE(loaded == utf16) << FirstDifference(loaded, utf16);

    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string back = tmp / u"back.xml";
    ASSERT_TRUE(wide->CommitModifications(back.c_str(), GuMemFile::EncodingUTF8, 0));
    const std::string utf8 = ReadFile(back);
    EXPECT_TRUE(utf8 == "\xEF\xBB\xBF" + original) << FirstDifference(utf8, "\xEF\xBB\xBF" + original);
    ASSERT_TRUE(wide->CommitModifications(back.c_str(), GuMemFile::EncodingUTF16LE, 0));
    const std::string committed16 = ReadFile(back);
    EXPECT_TRUE(committed16 == "\xFF\xFE" + utf16) << FirstDifference(committed16, "\xFF\xFE" + utf16);

    // iconv's UTF-16 with a mark, little-endian where it runs.
    std::string marked;
    ASSERT_TRUE(Iconv(host, "UTF-8", "UTF-16", &marked));
    ASSERT_EQ(Hex(marked.substr(0, 2)), "FF FE");
    const std::u16string utf16Path = tmp / u"freedesktop-utf16.xml";
    ASSERT_TRUE(WriteFile(utf16Path, marked));
    GuMemFile* fromUtf16 = GuMemFile::LoadFileInMemory(utf16Path.c_str(), true);
    ASSERT_NE(fromUtf16, nullptr);
    EXPECT_EQ(fromUtf16->GetFileEncoding(), GuMemFile::EncodingUTF16LE);
    EXPECT_TRUE(WideContent(*fromUtf16) == WideContent(*wide));

    GuMemFile* narrow8 = GuMemFile::LoadFileInMemory(path.c_str(), false);
    GuMemFile* narrow16 = GuMemFile::LoadFileInMemory(utf16Path.c_str(), false);
    ASSERT_NE(narrow8, nullptr);
    ASSERT_NE(narrow16, nullptr);
    // ANSI narrow content is the file's bytes; from UTF-16 the 8-bit output
    // rule gives the same text, read back by the narrow rule.
    EXPECT_TRUE(NarrowContent(*narrow8) == original);
    GuString a, b;
    a.InitContent(reinterpret_cast<const char*>(narrow8->GetBuffer()), narrow8->GetFileSize());
    b.InitContent(reinterpret_cast<const char*>(narrow16->GetBuffer()), narrow16->GetFileSize());
    EXPECT_TRUE(a == b);
    delete narrow16;
    delete narrow8;
    delete fromUtf16;
    delete wide;
}

// Wine's own win.ini (ANSI, CR LF), when the Windows build has made its
// prefix.
TEST(GuMemFileReal, WineWinIni)
{
    const std::string host = std::string(DUVURO_TEST_WINEPREFIX) + "/drive_c/windows/win.ini";
    const std::u16string path = LibraryPath(host);
    if (!os::FileExists(path.c_str()))
        GTEST_SKIP() << host << " is not there: run the windows preset first";
    std::string utf16;
    if (!Iconv(host, "WINDOWS-1252", "UTF-16LE", &utf16))
        GTEST_SKIP() << "iconv cannot be run here";
    GuMemFile ini(path.c_str(), false, GuMemFile::EncodingNone, true, 0);
    ASSERT_TRUE(ini.IsValid());
    EXPECT_EQ(Utf16LE(WideContent(ini)), utf16);
    GuString line;
    int lines = 0;
    while (ini.ReadLine(line)) {
        EXPECT_EQ(line.Find(u'\r'), -1) << "line " << lines;
        ++lines;
    }
    EXPECT_GT(lines, 0);
}

// "#GENCRYPT": the marker, the check block, the mark in plain and the
// content scrambled; read back with the key, refused with another, and a
// file without the marker read as a plain file.
TEST(GuMemFileGencrypt, KeyedRoundTrip)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"secret.cfg";
    const std::u16string text = u"user=operator\r\nlabel=\u00E9t\u00E9 \u65E5\u672C\r\n";
    GuMemFile f(true, 64);
    f.WriteItems(reinterpret_cast<const char*>(text.data()), text.size(), 2);
    ASSERT_TRUE(f.CommitModifications(path.c_str(), GuMemFile::EncodingUTF8, 5));
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.substr(0, 9), "#GENCRYPT");
    EXPECT_EQ(Hex(bytes.substr(9, 9)), "23 A2 5F 95 D2 82 0C A6 C1");
    EXPECT_EQ(Hex(bytes.substr(18, 3)), "EF BB BF");
    EXPECT_EQ(UnscrambleBlocks(bytes.substr(21), 5, kBlock),
              "user=operator\r\nlabel=\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\r\n");

    for (bool wide : {true, false}) {
        GuMemFile* back = GuMemFile::LoadEncryptedFileInMemory(path.c_str(), 5, wide);
        ASSERT_NE(back, nullptr) << "wide " << wide;
        EXPECT_EQ(back->GetFileEncoding(), GuMemFile::EncodingUTF8);
        if (wide) {
            EXPECT_TRUE(WideContent(*back) == text);
        } else {
            EXPECT_EQ(NarrowContent(*back), "user=operator\r\nlabel=\xE9t\xE9 \xE6\x97\xA5\xE6\x9C\xAC\r\n");
        }
        EXPECT_EQ(Str(back->GetFileName()), path);
        EXPECT_EQ(back->WriteLine(u"x"), -1); // read-only
        delete back;
    }
    for (int wrong : {6, 0, -5}) {
        GuResetError();
        EXPECT_EQ(GuMemFile::LoadEncryptedFileInMemory(path.c_str(), wrong, true), nullptr) << wrong;
        EXPECT_EQ(GuGetLastErrorCode(), 7) << wrong;
    }

    // No marker, or too short for one: a plain file.
    const std::u16string plain = tmp / u"plain.cfg";
    for (const char* content : {"#GEN", "user=operator\r\n"}) {
        ASSERT_TRUE(WriteFile(plain, content));
        GuMemFile* p = GuMemFile::LoadEncryptedFileInMemory(plain.c_str(), 5, false);
        ASSERT_NE(p, nullptr) << content;
        EXPECT_EQ(NarrowContent(*p), content);
        delete p;
    }
    // The marker without a whole check block.
    ASSERT_TRUE(WriteFile(plain, "#GENCRYPT#GE"));
    EXPECT_EQ(GuMemFile::LoadEncryptedFileInMemory(plain.c_str(), 5, false), nullptr);
    EXPECT_EQ(GuGetLastErrorCode(), 7);
    EXPECT_EQ(GuMemFile::LoadEncryptedFileInMemory(nullptr, 5, false), nullptr);
    ASSERT_TRUE(WriteFile(plain, ""));
    EXPECT_EQ(GuMemFile::LoadEncryptedFileInMemory(plain.c_str(), 5, false), nullptr);
}

// A negative key scrambles the check block only: the content stays plain
// and reads back with the same key. The marker and an ANSI text without a
// mark, narrow.
TEST(GuMemFileGencrypt, NegativeKeyLeavesTheContentPlain)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"open.cfg";
    GuMemFile f(false, 64);
    f.WriteLine("visible text");
    ASSERT_TRUE(f.CommitModifications(path.c_str(), GuMemFile::EncodingAnsi, -3));
    EXPECT_EQ(ReadFile(path), Marker() + CheckBlock(-3) + "visible text\r\n");
    GuMemFile* back = GuMemFile::LoadEncryptedFileInMemory(path.c_str(), -3, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(NarrowContent(*back), "visible text\r\n");
    EXPECT_EQ(back->GetFileEncoding(), GuMemFile::EncodingAnsi);
    delete back;
    EXPECT_EQ(GuMemFile::LoadEncryptedFileInMemory(path.c_str(), 3, false), nullptr);
}

// Content of more than one block: each block of 1,048,576 encoded bytes is
// scrambled on its own, counted from the content's first byte after the
// mark, and characters cut by a block's end read back whole.
TEST(GuMemFileGencrypt, BeyondOneBlock)
{
    std::u16string text(kBlock - 1, u'a');
    text += u"\u00E9";                        // UTF-8 bytes 1,048,575 and 1,048,576
    text += std::u16string(kBlock - 4, u'b'); // up to 2,097,150
    text += u"\U0001F600 end\r\n";            // four bytes across 2,097,152
    std::string utf8(kBlock - 1, 'a');
    utf8 += "\xC3\xA9" + std::string(kBlock - 4, 'b') + "\xF0\x9F\x98\x80 end\r\n";
    std::string narrow(kBlock - 1, 'a');
    narrow += "\xE9" + std::string(kBlock - 4, 'b') + "\xF0\x9F\x98\x80 end\r\n";
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"large.cfg";
    GuMemFile f(true, 0);
    ASSERT_TRUE(f.Create(false, 4096));
    f.WriteItems(reinterpret_cast<const char*>(text.data()), text.size(), 2);
    ASSERT_TRUE(f.CommitModifications(path.c_str(), GuMemFile::EncodingUTF8, 5));
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 21 + utf8.size());
    EXPECT_TRUE(bytes.substr(21) == ScrambleBlocks(utf8, 5, kBlock));
    for (bool wide : {true, false}) {
        GuMemFile* back = GuMemFile::LoadEncryptedFileInMemory(path.c_str(), 5, wide);
        ASSERT_NE(back, nullptr) << "wide " << wide;
        if (wide) {
            const std::u16string got = WideContent(*back);
            EXPECT_TRUE(got == text) << FirstDifference(got, text);
        } else {
            const std::string got = NarrowContent(*back);
            EXPECT_TRUE(got == narrow) << FirstDifference(got, narrow);
        }
        delete back;
    }
}

// Scrambled content must not read as another mark: ANSI (which has none)
// that would scramble into one is written as UTF-8 with its mark, UTF-16
// little-endian whose first unit would scramble into 00 00 (FF FE 00 00 is
// UTF-32) as UTF-16 big-endian; both read back as the same text.
TEST(GuMemFileGencrypt, ScrambledContentNeverReadsAsAnotherMark)
{
    // With key 5 the first byte is not masked: the content must start with
    // FF, and a second byte that scrambles to FE.
    int second = -1;
    for (int b = 0x20; b < 0x7F && second < 0; ++b) {
        unsigned char probe[2] = {0xFF, static_cast<unsigned char>(b)};
        int state = 5;
        GuEncryptBytes(probe, 2, &state);
        if (probe[1] == 0xFE)
            second = b;
    }
    if (second < 0) {
        for (int b = 0x80; b < 0x100 && second < 0; ++b) {
            unsigned char probe[2] = {0xFF, static_cast<unsigned char>(b)};
            int state = 5;
            GuEncryptBytes(probe, 2, &state);
            if (probe[1] == 0xFE)
                second = b;
        }
    }
    ASSERT_GE(second, 0);
    const std::string content = std::string("\xFF") + char(second) + "rest of the text\r\n";
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"ansi.cfg";
    GuMemFile f(false, 64);
    f.WriteItems(content.data(), content.size(), 1);
    ASSERT_TRUE(f.CommitModifications(path.c_str(), GuMemFile::EncodingAnsi, 5));
    EXPECT_EQ(Hex(ReadFile(path).substr(18, 3)), "EF BB BF");
    GuMemFile* back = GuMemFile::LoadEncryptedFileInMemory(path.c_str(), 5, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Hex(NarrowContent(*back)), Hex(content));
    delete back;

    // With key 5 the first byte is not masked: a unit 0xhh00 whose high byte
    // scrambles to 00.
    int high = -1;
    for (int b = 1; b < 0x100 && high < 0; ++b) {
        unsigned char probe[2] = {0x00, static_cast<unsigned char>(b)};
        int state = 5;
        GuEncryptBytes(probe, 2, &state);
        if (probe[1] == 0x00)
            high = b;
    }
    ASSERT_GE(high, 0);
    const std::u16string wideText = std::u16string(1, char16_t(high << 8)) + u"rest";
    GuMemFile w(true, 64);
    w.WriteItems(reinterpret_cast<const char*>(wideText.data()), wideText.size(), 2);
    ASSERT_TRUE(w.CommitModifications(path.c_str(), GuMemFile::EncodingUTF16LE, 5));
    EXPECT_EQ(Hex(ReadFile(path).substr(18, 2)), "FE FF");
    GuMemFile* wideBack = GuMemFile::LoadEncryptedFileInMemory(path.c_str(), 5, true);
    ASSERT_NE(wideBack, nullptr);
    EXPECT_TRUE(WideContent(*wideBack) == wideText);
    EXPECT_EQ(wideBack->GetFileEncoding(), GuMemFile::EncodingUTF16BE);
    delete wideBack;

    // Content that scrambles into no mark stays ANSI.
    GuMemFile g(false, 64);
    g.WriteLine("plain");
    ASSERT_TRUE(g.CommitModifications(path.c_str(), GuMemFile::EncodingAnsi, 5));
    EXPECT_EQ(ReadFile(path).size(), 18u + 7u);
}

// The keyed-header form: a 25-byte tag field, a 10-byte version, the mark
// in plain and the content scrambled with the record's key.
TEST(GuMemFileGencrypt, KeyedHeader)
{
    std::string header = std::string("QUORVANE") + std::string(17, '\0') + "2.1.0" + std::string(5, '\0');
    ASSERT_EQ(header.size(), 35u);
    const std::string file = header + "\xEF\xBB\xBF" + ScrambleBlocks("key=value\r\n", 77, kBlock);
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"keyed.cfg";
    ASSERT_TRUE(WriteFile(path, file));

    struct Row {
        const char* tag;
        const char* version;
        int code; // 0: loaded with the key; -1: loaded as a plain file
        const char* message;
    };
    const Row rows[] = {
        {"QUORVANE", "2.*", 0, ""},
        {"QUORVANE", "2.1.?", 0, ""},
        {"QUORVANE", "2", 0, ""}, // the same first character
        {"QUOR", "*", 0, ""},     // the tag field begins with the tag
        {"QUORVANE", "3.*", 16, "Header version mismatch"},
        {"", "2.*", 5, "Invalid encryption properties"},
        {"QUORVANE", "", 5, "Invalid encryption properties"},
        {"OTHER", "2.*", -1, ""},
    };
    int i = 0;
    for (const Row& r : rows) {
        GuMemFile::GuMemFileKeyStr key{};
        std::strcpy(key.tag, r.tag);
        std::strcpy(key.version, r.version);
        key.key = 77;
        GuResetError();
        GuMemFile* f = GuMemFile::LoadEncryptedFileInMemoryEx(path.c_str(), &key, true);
        if (r.code > 0) {
            EXPECT_EQ(f, nullptr) << "row " << i;
            EXPECT_EQ(GuGetLastErrorCode(), r.code) << "row " << i;
            EXPECT_EQ(Str(GuGetLastErrorDescription()), Widen(r.message)) << "row " << i;
        } else if (r.code == 0) {
            ASSERT_NE(f, nullptr) << "row " << i;
            EXPECT_TRUE(WideContent(*f) == u"key=value\r\n") << "row " << i;
            EXPECT_EQ(std::string(key.version), "2.1.0") << "row " << i;
        } else {
            ASSERT_NE(f, nullptr) << "row " << i;
            EXPECT_EQ(f->GetFileEncoding(), GuMemFile::EncodingAnsi) << "row " << i;
            EXPECT_TRUE(WideContent(*f).substr(0, 8) == u"QUORVANE") << "row " << i;
            EXPECT_EQ(key.tag[0], 0) << "row " << i;
            EXPECT_EQ(key.version[0], 0) << "row " << i;
        }
        delete f;
        ++i;
    }
    EXPECT_EQ(GuMemFile::LoadEncryptedFileInMemoryEx(path.c_str(), nullptr, true), nullptr);
}

// Files written on one system are read on the other: a scrambled UTF-8
// commit has these bytes on both, and these bytes read back as the text.
TEST(GuMemFileGencrypt, FrozenBytesOnBothSystems)
{
    const std::u16string text = u"duvuro\r\n\u00E9t\u00E9 \u65E5\u672C \U0001F600\r\n";
    const char* golden =
        "23 47 45 4E 43 52 59 50 54 23 A2 5F 95 D2 82 0C A6 C1 EF BB BF 64 CA B7 4A 92 E3 33 9E D4 B1 3C "
        "A6 8D 98 B4 80 D8 4F 3F 4B 47 64 D4 72 DC 74 09";
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"golden.cfg";
    GuMemFile f(true, 64);
    f.WriteItems(reinterpret_cast<const char*>(text.data()), text.size(), 2);
    ASSERT_TRUE(f.CommitModifications(path.c_str(), GuMemFile::EncodingUTF8, 5));
    EXPECT_EQ(Hex(ReadFile(path)), golden);

    std::string bytes;
    for (const char* p = golden; *p; p += p[2] ? 3 : 2)
        bytes += char(std::stoi(std::string(p, 2), nullptr, 16));
    const std::u16string stored = tmp / u"stored.cfg";
    ASSERT_TRUE(WriteFile(stored, bytes));
    GuMemFile* back = GuMemFile::LoadEncryptedFileInMemory(stored.c_str(), 5, true);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(WideContent(*back) == text);
    delete back;
}

// Every encoding, narrow and wide, scrambled and not, across block
// boundaries at every offset: the block made small, text with characters of
// one to four bytes is committed and read back unchanged.
TEST(GuMemFileGencrypt, SmallBlocksEveryEncoding)
{
    BlockSize small(16);
    using E = GuMemFile;
    const E::Encoding encodings[] = {E::EncodingAnsi,    E::EncodingUTF8,    E::EncodingUTF16LE,
                                     E::EncodingUTF16BE, E::EncodingUTF32LE, E::EncodingUTF32BE};
    std::u16string base = u"A\u00E9\u20AC\U0001F600\u65E5\r\nline \u00FC\U0001F680\r\n";
    // The 8-bit form of the same text: up to U+00FF one byte, the rest
    // UTF-8.
    std::string narrowBase = "A\xE9\xE2\x82\xAC\xF0\x9F\x98\x80\xE6\x97\xA5\r\nline \xFC\xF0\x9F\x9A\x80\r\n";
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"small.cfg";
    for (int shift = 0; shift < 8; ++shift) {
        std::u16string text(size_t(shift), u'x');
        std::string narrow(size_t(shift), 'x');
        for (int k = 0; k < 6; ++k) {
            text += base;
            narrow += narrowBase;
        }
        for (E::Encoding encoding : encodings) {
            for (int key : {0, 5, -3, INT_MAX}) {
                GuMemFile f(true, 64);
                f.WriteItems(reinterpret_cast<const char*>(text.data()), text.size(), 2);
                ASSERT_TRUE(f.CommitModifications(path.c_str(), encoding, key));
                for (bool wide : {true, false}) {
                    GuMemFile* back = key ? GuMemFile::LoadEncryptedFileInMemory(path.c_str(), key, wide)
                                          : GuMemFile::LoadFileInMemory(path.c_str(), wide);
                    ASSERT_NE(back, nullptr)
                        << "shift " << shift << " encoding " << encoding << " key " << key << " wide " << wide;
                    if (wide)
                        EXPECT_TRUE(WideContent(*back) == text)
                            << "shift " << shift << " encoding " << encoding << " key " << key;
                    else
                        EXPECT_EQ(Hex(NarrowContent(*back)), Hex(narrow))
                            << "shift " << shift << " encoding " << encoding << " key " << key;
                    delete back;
                }
            }
        }
    }
}
