// The operating-system layer: path form, status, the probe file, streams,
// descriptors, renames and folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"

#ifndef _WIN32
#include <filesystem>

#include "duvuro/os/posix/posix_utf8.h"
#endif

namespace os = duvuro::os;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

namespace {

// As a decimal this is 2147483664, 17 past 2147483647. Cut to a signed 32-bit value it would turn
// negative, so a seek, tell or size that narrows its offset cannot pass the two sparse-file tests.
const int64_t kBeyond31Bits = 0x80000010LL; // past the largest 32-bit signed offset

// Gives the names in a folder with their folder flag. A failed listing also comes back empty, so
// an empty result alone does not tell an empty folder from an unreadable one.
std::vector<std::pair<std::u16string, bool>> Listing(const std::u16string& folder)
{
    std::vector<os::FolderEntry> entries;
    std::vector<std::pair<std::u16string, bool>> out;
    if (!os::FolderList(folder.c_str(), &entries))
        return out;
    for (const os::FolderEntry& e : entries)
        out.emplace_back(e.name, e.isFolder);
    // Sorted by UTF-16 code unit, so tests can compare whole vectors without relying on the order
    // FolderList gives. Expected lists must be written in that order: "B.txt" (0x42) before
    // "a.txt" (0x61), and an escaped byte such as 0xDCFF after ASCII letters.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

#ifndef _WIN32
// Paths reach POSIX as UTF-8 with '/', and come back with '\'. Bytes that
// are not UTF-8 cross as U+DC00 + byte and come back as the same bytes.
TEST(OsPathForm, PosixConversions)
{
    namespace d = duvuro::os::detail;
    // Both directions are checked for a row, so the library text must be the exact form that comes
    // back, with '\' and no '/'. Literals are split where a hex escape is followed by a letter
    // such as 'b', which the escape would otherwise swallow as another digit.
    struct Row {
        std::u16string library;
        std::string system;
    } rows[] = {
        {u"\\tmp\\x", "/tmp/x"},
        {u"a\\b\\c", "a/b/c"},
        {u"\\", "/"},
        {u"caf\u00e9\\\u20ac.txt", "caf\xC3\xA9/\xE2\x82\xAC.txt"},
        {u"\\\U0001F600", "/\xF0\x9F\x98\x80"},
        {u"", ""},
        {u"a\xDCE9"
         u"b",
         "a\xE9"
         "b"},                                             // a Latin-1 name
        {u"\xDCFF\xDC80\xDCC0\xDCC1", "\xFF\x80\xC0\xC1"}, // never legal
        {u"x\xDCE2\xDC82", "x\xE2\x82"},                   // a sequence cut by the end
        {u"\xDCE2\xDC82y", "\xE2\x82y"},                   // ... or by an ASCII byte
        {u"\xDCED\xDCA0\xDC80", "\xED\xA0\x80"},           // an encoded surrogate
        {u"\xDCE9\u00e9", "\xE9\xC3\xA9"},                 // a stray byte beside a character
    };
    int i = 0;
    for (const Row& r : rows) {
        // Starts false so that the check below holds only if the conversion sets it.
        bool exact = false;
        EXPECT_EQ(d::ToSystemPath(r.library, &exact), r.system) << "row " << i;
        EXPECT_TRUE(exact) << "row " << i;
        EXPECT_EQ(d::FromSystemPath(r.system), r.library) << "row " << i;
        ++i;
    }
    // Kept out of the table because it works one way only: "a/b/c" comes back as a\b\c, not as the
    // text given here.
    EXPECT_EQ(d::ToSystemPath(u"a/b\\c"), "a/b/c"); // '/' is accepted on the way in
    // The cast gives the null a character-pointer type. A null path converts to an empty text
    // instead of being read.
    EXPECT_EQ(d::ToSystemPath(static_cast<const char16_t*>(nullptr)), "");
}

// Lone surrogates that no system name decodes to have no bytes of their
// own: they are shown as U+FFFD, and a path holding one names no file
// rather than the file of another name.
TEST(OsPathForm, PosixTextsNoNameGivesAreRefused)
{
    namespace d = duvuro::os::detail;
    // U+FFFD as UTF-8. One stands for one refused code unit, so the pair in the first row expects
    // six bytes, while the valid escape that ends the second row still gives its own byte 0xE9.
    const std::string r = "\xEF\xBF\xBD";
    struct Row {
        std::u16string library;
        std::string shown;
    } rows[] = {
        {u"\xDCC3\xDCA9", r + r}, // would read back as U+00E9
        {u"\xDCC3\xDCA9\xDCE9", r + r + "\xE9"},
        {u"a\xD800"
         u"b",
         "a" + r + "b"}, // a lone high surrogate
        {u"\xDC41", r},  // low, but no escaped byte (below 0x80)
        {u"\xDE00", r},
        {u"\xD83D", r}, // half a pair at the end
    };
    int i = 0;
    for (const Row& row : rows) {
        // Starts true, the opposite of the test above, so the conversion has to clear it for a
        // text that has no exact bytes.
        bool exact = true;
        EXPECT_EQ(d::ToSystemText(row.library, &exact), row.shown) << "row " << i;
        EXPECT_FALSE(exact) << "row " << i;
        std::string system;
        // Cleared for every row, so an EILSEQ left by the row before cannot pass for this one.
        errno = 0;
        EXPECT_FALSE(d::SystemPath(row.library.c_str(), &system)) << "row " << i;
        EXPECT_EQ(errno, EILSEQ) << "row " << i;
        ++i;
    }
    // The same refusal seen through the public calls: a folder and a file with such names must
    // fail to be made.
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    EXPECT_FALSE(os::FolderCreate((tmp / u"\xDCC3\xDCA9").c_str()));
    EXPECT_FALSE(WriteFile(tmp / u"a\xD800"
                                 u"b",
                           "x"));
    // A layer that used the shown text as the path would have made a folder named with two U+FFFD.
    // This looks for that name, and the listing after it for anything else left behind.
    EXPECT_FALSE(os::FileExists((tmp / u"\uFFFD\uFFFD").c_str()));
    EXPECT_TRUE(Listing(tmp.Path()).empty());
}

// Names that are not UTF-8, made by another program: each one the folder
// lists can be tested, opened, entered, probed and removed, and names made
// through the layer are the bytes the text escapes.
TEST(OsPathForm, PosixNamesThatAreNotUtf8)
{
    namespace fs = std::filesystem;
    namespace d = duvuro::os::detail;
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    // On POSIX a path built from a narrow string keeps its bytes as they are, so names appended to
    // it below reach the disk without any conversion.
    const fs::path base = d::ToSystemPath(tmp.Path());
    // Three ways to break UTF-8: a lead byte followed by an ASCII letter, a lead byte cut off by
    // the end of the name, and two bytes that UTF-8 does not use.
    const std::string fileBytes[] = {"a\xE9"
                                     "b.txt",
                                     "x\xC3", "\xFF\xFE"};
    for (const std::string& n : fileBytes) {
        // Made with the C library and not with the layer, so the bytes on disk are known
        // independently of the conversions under test.
        std::FILE* f = std::fopen((base / n).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The file holds its own name, so the read further down can tell that the right file was
        // opened and not merely some file.
        std::fputs(n.c_str(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(fs::create_directory(base / "dir\xE9"));

    const auto listed = Listing(tmp.Path());
    // In the order Listing sorts by: 'a', 'd', 'x', then the escaped 0xDCFF.
    const std::vector<std::pair<std::u16string, bool>> expected = {{u"a\xDCE9"
                                                                    u"b.txt",
                                                                    false},
                                                                   {u"dir\xDCE9", true},
                                                                   {u"x\xDCC3", false},
                                                                   {u"\xDCFF\xDCFE", false}};
    EXPECT_EQ(listed, expected);
    for (const auto& entry : listed) {
        const std::u16string path = tmp / entry.first;
        // Turns the listed name back into bytes, which must match both the file's content and the
        // name std::filesystem looks for after the removal.
        const std::string bytes = d::ToSystemText(entry.first);
        SCOPED_TRACE(bytes);
        os::FileStatus st;
        EXPECT_TRUE(os::FileStat(path.c_str(), &st));
        EXPECT_TRUE(os::FileAccess(path.c_str(), os::AccessReadWrite));
        if (entry.second) {
            EXPECT_TRUE(os::FolderExists(path.c_str()));
            std::u16string before, now;
            // The current folder belongs to the whole process, so it is saved here and put back
            // before the entered folder is removed.
            ASSERT_TRUE(os::CurrentFolder(&before));
            ASSERT_TRUE(os::SetCurrentFolder(path.c_str()));
            EXPECT_TRUE(os::CurrentFolder(&now));
            // Compares the full text, so it relies on the temporary folder's path being in the
            // form the system reports for a current folder.
            EXPECT_EQ(now, path);
            os::ProbeFile probe;
            EXPECT_EQ(os::ProbeFileCreate((path + u"\\.probe").c_str(), &probe), os::ProbeResult::Created);
            // Closing removes the probe. Were it left, the folder would not be empty and the
            // FolderRemove below would fail.
            os::ProbeFileClose(&probe);
            // Written by full path while the process stands in the folder, then read back after it
            // has left.
            EXPECT_TRUE(WriteFile(path + u"\\log\xDCE9", "written"));
            ASSERT_TRUE(os::SetCurrentFolder(before.c_str()));
            EXPECT_EQ(ReadFile(path + u"\\log\xDCE9"), "written");
            // Looks the file up by raw bytes, which proves that the escape in the name became the
            // single byte 0xE9 and not a UTF-8 sequence.
            EXPECT_TRUE(fs::is_regular_file(base / bytes / "log\xE9"));
            EXPECT_TRUE(os::FileRemove((path + u"\\log\xDCE9").c_str()));
            EXPECT_TRUE(os::FolderRemove(path.c_str()));
        } else {
            EXPECT_TRUE(os::FileExists(path.c_str()));
            EXPECT_EQ(ReadFile(path), bytes);
            // The permission argument concerns newly created files; this open has no create flag
            // and only reads.
            const int fd = os::FdOpen(path.c_str(), os::OpenRead, os::FilePermission::Writable);
            EXPECT_GE(fd, 0);
            if (fd >= 0)
                os::FdClose(fd);
            EXPECT_TRUE(os::FileRemove(path.c_str()));
        }
        // Checked by bytes and outside the layer, so a removal that hit a differently spelled name
        // would show here.
        EXPECT_FALSE(fs::exists(base / bytes));
    }
    EXPECT_TRUE(Listing(tmp.Path()).empty());

    // Made through the layer, seen by the system as the escaped bytes.
    ASSERT_TRUE(os::FolderCreate((tmp / u"new\xDCE9").c_str()));
    // The new name starts with 0xA0, a UTF-8 continuation byte with no lead byte before it, so it
    // must cross as an escape as well.
    ASSERT_TRUE(os::RenameNoReplace((tmp / u"new\xDCE9").c_str(), (tmp / u"\xDCA0moved").c_str()));
    EXPECT_TRUE(fs::is_directory(base / "\xA0moved"));
}
#endif

TEST(OsPathForm, CurrentFolderRoundTrip)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::u16string before;
    ASSERT_TRUE(os::CurrentFolder(&before));
    // A space and a non-ASCII letter, so the round trip covers more than plain ASCII names.
    std::u16string sub = tmp / u"sub \u00e9";
    ASSERT_TRUE(os::FolderCreate(sub.c_str()));

    std::u16string slashed = sub;
    std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
    // Both spellings name the same folder, and both must read back as the '\' form. The answer is
    // thus the system's own and not an echo of the text given.
    for (const std::u16string& given : {sub, slashed}) {
        ASSERT_TRUE(os::SetCurrentFolder(given.c_str())) << ostest::Narrow(given);
        std::u16string now;
        ASSERT_TRUE(os::CurrentFolder(&now));
        EXPECT_EQ(now, sub);
        EXPECT_EQ(now.find(u'/'), std::u16string::npos);
    }
    // A relative path resolves against the current folder.
    ASSERT_TRUE(WriteFile(sub + u"\\here.txt", "x"));
    EXPECT_TRUE(os::FileExists(u"here.txt"));
    // A failed change must also set errno, which is read at once, before another call can
    // overwrite it.
    EXPECT_FALSE(os::SetCurrentFolder((tmp / u"missing").c_str()));
    EXPECT_EQ(errno, ENOENT);
    // Tests that run later in this process would otherwise inherit the temporary folder as their
    // current one.
    ASSERT_TRUE(os::SetCurrentFolder(before.c_str()));
}

TEST(OsPathForm, NamesRoundTripThroughListing)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    // These need two, three and four bytes in UTF-8 for their non-ASCII characters. U+1F600 is
    // also a surrogate pair in UTF-16 (D83D DE00), which must not be mistaken for escaped bytes.
    const std::u16string names[] = {u"caf\u00e9 \u20ac.txt", u"\U0001F600", u"plain"};
    for (const std::u16string& n : names)
        ASSERT_TRUE(WriteFile(tmp / n, "1")) << ostest::Narrow(n);
    auto listed = Listing(tmp.Path());
    // Three entries, with the three distinct names all found below, leave no room for an extra or
    // doubled one such as "." or "..".
    ASSERT_EQ(listed.size(), 3u);
    for (const std::u16string& n : names) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), std::make_pair(n, false)), listed.end());
        EXPECT_TRUE(os::FileExists((tmp / n).c_str()));
    }
}

TEST(OsHost, ExecutableAndComputer)
{
    std::u16string exe, module, name;
    ASSERT_TRUE(os::ExecutablePath(&exe));
    EXPECT_EQ(exe.find(u'/'), std::u16string::npos);
#ifdef _WIN32
    // A drive, a colon and a separator take three characters, so a full path to a file has to be
    // longer.
    ASSERT_GT(exe.size(), 3u);
    EXPECT_EQ(exe[1], u':');
#else
    // An absolute POSIX path starts with '/', which the layer shows as '\'.
    EXPECT_EQ(exe[0], u'\\');
#endif
    EXPECT_TRUE(os::FileExists(exe.c_str()));
    // The library is linked into the test program, so the executable holds it.
    ASSERT_TRUE(os::LibraryModulePath(&module));
    // This equality holds only while the library is linked statically; built as a shared library
    // it would have a path of its own.
    EXPECT_EQ(module, exe);
    ASSERT_TRUE(os::ComputerName(&name));
    EXPECT_FALSE(name.empty());
}

TEST(OsStatus, FilesAndFolders)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::u16string file = tmp / u"f.txt", missing = tmp / u"none";
    ASSERT_TRUE(WriteFile(file, "hello"));

    os::FileStatus st;
    ASSERT_TRUE(os::FileStat(file.c_str(), &st));
    EXPECT_FALSE(st.isFolder);
    EXPECT_EQ(st.size, 5);
    EXPECT_TRUE(st.ownerRead);
    EXPECT_TRUE(st.ownerWrite);
    // The difference is taken without sign and allowed up to a day, so a file system clock
    // slightly ahead of or behind the host's does not fail the test.
    const int64_t day = 24 * 3600, now = os::WallSeconds();
    EXPECT_LT(st.modified > now ? st.modified - now : now - st.modified, day);
    EXPECT_GT(st.created, 0);
    // The same status object is used again, so isFolder has to be set afresh and not left at the
    // file's false.
    ASSERT_TRUE(os::FileStat(tmp.Path().c_str(), &st));
    EXPECT_TRUE(st.isFolder);

    EXPECT_TRUE(os::FileExists(file.c_str()));
    // The two questions exclude each other: a file is no folder, and below, a folder is no file,
    // although FileStat succeeds for both.
    EXPECT_FALSE(os::FolderExists(file.c_str()));
    EXPECT_TRUE(os::FolderExists(tmp.Path().c_str()));
    EXPECT_FALSE(os::FileExists(tmp.Path().c_str()));
    EXPECT_FALSE(os::FileStat(missing.c_str(), &st));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(os::FileExists(missing.c_str()));
    // Null and empty paths are answered with false and are not errors the caller must rule out
    // first.
    EXPECT_FALSE(os::FileExists(nullptr));
    EXPECT_FALSE(os::FileExists(u""));

    EXPECT_TRUE(os::FileAccess(file.c_str(), os::AccessExists));
    EXPECT_TRUE(os::FileAccess(file.c_str(), os::AccessReadWrite));
    EXPECT_FALSE(os::FileAccess(missing.c_str(), os::AccessExists));
}

// The probe is created new: it goes when closed, and a file of its name
// that is already there is neither deleted nor truncated.
TEST(OsProbe, CreatedGoneAndNeverTouchingAnExistingFile)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::u16string probePath = tmp / u".gutf_check";

    os::ProbeFile probe;
    ASSERT_EQ(os::ProbeFileCreate(probePath.c_str(), &probe), os::ProbeResult::Created);
    // The handle is the mark of an open probe: anything but -1 while open, and -1 again once
    // closed or when creation did not succeed.
    EXPECT_NE(probe.handle, -1);
    os::ProbeFileClose(&probe);
    EXPECT_EQ(probe.handle, -1);
    EXPECT_FALSE(os::FileExists(probePath.c_str()));
    EXPECT_TRUE(Listing(tmp.Path()).empty());

    ASSERT_TRUE(WriteFile(probePath, "user data"));
    // An existing file is reported apart from a failure, so a caller can tell a name already in
    // use from a folder it cannot write to.
    EXPECT_EQ(os::ProbeFileCreate(probePath.c_str(), &probe), os::ProbeResult::Exists);
    EXPECT_EQ(probe.handle, -1);
    os::ProbeFileClose(&probe); // closing nothing is harmless
    EXPECT_EQ(ReadFile(probePath), "user data");

    // Here the parent folder is missing, so nothing of that name exists and the result is Failed,
    // not Exists.
    EXPECT_EQ(os::ProbeFileCreate((tmp / u"missing\\.gutf_check").c_str(), &probe), os::ProbeResult::Failed);
    EXPECT_EQ(os::ProbeFileCreate(nullptr, &probe), os::ProbeResult::Failed);
}

TEST(OsStream, Modes)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    struct Row {
        const char* initial; // null: no file
        const char* mode;
        const char* text;
        bool opens;
        std::string expected;
    } rows[] = {
        {nullptr, "wb", "abc", true, "abc"},      {"xyz", "wb", "abc", true, "abc"},
        {"xyz", "ab", "abc", true, "xyzabc"},     {"xyz", "r+b", "A", true, "Ayz"},
        {"xyz", "w+b", "A", true, "A"},           {"xyz", "at+", "A", true, "xyzA"},
        {nullptr, "rb", "", false, "<none>"},     {nullptr, "r+b", "", false, "<none>"},
        {nullptr, "ab", "q", true, "q"},
#ifdef _WIN32
        {nullptr, "wt+", "a\nb", true, "a\r\nb"}, // text mode writes CR LF on Windows only
#else
        {nullptr, "wt+", "a\nb", true, "a\nb"},
#endif
    };
    int i = 0;
    for (const Row& r : rows) {
        // One file per row (s0, s1, ...), so no row starts from what another left.
        std::u16string path = tmp / (u"s" + ostest::Widen(std::to_string(i)));
        if (r.initial) {
            ASSERT_TRUE(WriteFile(path, r.initial)) << "row " << i;
        }
        std::FILE* f = os::StreamOpen(path.c_str(), r.mode);
        EXPECT_EQ(f != nullptr, r.opens) << "row " << i;
        if (f) {
            size_t n = std::char_traits<char>::length(r.text);
            // The count is of characters handed over, not of bytes on disk: "a\nb" counts 3 even
            // where text mode stores 4.
            EXPECT_EQ(std::fwrite(r.text, 1, n, f), n) << "row " << i;
            // Closing flushes the buffer, so it has to come before the file is read back.
            EXPECT_EQ(std::fclose(f), 0) << "row " << i;
        }
        // Also runs for the rows that must not open, to show that the read modes did not create
        // the file.
        EXPECT_EQ(ReadFile(path), r.expected) << "row " << i;
        ++i;
    }
    // A stream opened for reading writes nothing.
    std::u16string path = tmp / u"ro";
    ASSERT_TRUE(WriteFile(path, "xyz"));
    std::FILE* f = os::StreamOpen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite("A", 1, 1, f), 0u);
    std::fclose(f);
    EXPECT_EQ(ReadFile(path), "xyz");
}

// Seeking far past the end and writing one byte gives a file of more than 2 GB in size, whose gap
// reads as zeros and, where the file system supports it, takes no real space.
TEST(OsStream, SparseSeekPast31Bits)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::u16string path = tmp / u"big";
    std::FILE* f = os::StreamOpen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(os::StreamSeek(f, kBeyond31Bits, os::SeekFrom::Start));
    EXPECT_EQ(os::StreamTell(f), kBeyond31Bits);
    ASSERT_EQ(std::fputc('Z', f), 'Z');
    EXPECT_EQ(os::StreamTell(f), kBeyond31Bits + 1);
    EXPECT_EQ(os::StreamSize(f), kBeyond31Bits + 1); // the buffered byte counts
    // StreamSize must leave the position where it was; a later write would otherwise land
    // elsewhere.
    EXPECT_EQ(os::StreamTell(f), kBeyond31Bits + 1);

    // C requires a seek or a flush between writing and reading on the same stream, so this one is
    // needed before the fgetc, not just to reach the start.
    ASSERT_TRUE(os::StreamSeek(f, 0, os::SeekFrom::Start));
    EXPECT_EQ(std::fgetc(f), 0);
    // One before the end is the offset of 'Z': the size is kBeyond31Bits + 1, so the position is
    // kBeyond31Bits.
    ASSERT_TRUE(os::StreamSeek(f, -1, os::SeekFrom::End));
    EXPECT_EQ(os::StreamTell(f), kBeyond31Bits);
    EXPECT_EQ(std::fgetc(f), 'Z');
    // After 'Z' is read the position equals the size. Two back is kBeyond31Bits - 1, the last byte
    // of the gap, hence the zero.
    ASSERT_TRUE(os::StreamSeek(f, -2, os::SeekFrom::Current));
    EXPECT_EQ(std::fgetc(f), 0);
    EXPECT_GE(os::StreamDescriptor(f), 0);
    EXPECT_EQ(std::fclose(f), 0);

    os::FileStatus st;
    // Asked after the close, so the size from the path is checked on its own against the one the
    // stream gave.
    ASSERT_TRUE(os::FileStat(path.c_str(), &st));
    EXPECT_EQ(st.size, kBeyond31Bits + 1);
}

TEST(OsDescriptor, SparseSeekTruncateAndStream)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::u16string path = tmp / u"big";
    int fd = os::FdOpen(path.c_str(), os::OpenReadWrite | os::OpenCreate | os::OpenTruncate | os::OpenBinary,
                        os::FilePermission::Writable);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(os::FdSeek(fd, kBeyond31Bits, os::SeekFrom::Start), kBeyond31Bits);
    EXPECT_EQ(os::FdWrite(fd, "Z", 1), 1);
    EXPECT_EQ(os::FdTell(fd), kBeyond31Bits + 1);
    EXPECT_EQ(os::FdSize(fd), kBeyond31Bits + 1);
    EXPECT_TRUE(os::FdAtEnd(fd));

    // Starts as neither 0 nor 'Z', so a read that reports a byte without storing one is noticed.
    char c = 'x';
    EXPECT_EQ(os::FdSeek(fd, 0, os::SeekFrom::Start), 0);
    EXPECT_FALSE(os::FdAtEnd(fd));
    EXPECT_EQ(os::FdRead(fd, &c, 1), 1);
    EXPECT_EQ(c, 0);
    // FdSeek returns the new position, unlike StreamSeek, which only tells whether it worked.
    EXPECT_EQ(os::FdSeek(fd, -1, os::SeekFrom::End), kBeyond31Bits);
    EXPECT_EQ(os::FdRead(fd, &c, 1), 1);
    EXPECT_EQ(c, 'Z');
    EXPECT_EQ(os::FdRead(fd, &c, 1), 0); // the end

    // Truncation keeps the position; a read there finds the end.
    ASSERT_TRUE(os::FdTruncate(fd, 3));
    EXPECT_EQ(os::FdSize(fd), 3);
    EXPECT_EQ(os::FdTell(fd), kBeyond31Bits + 1);
    EXPECT_EQ(os::FdRead(fd, &c, 1), 0);
    // A negative length is refused, and the file keeps its three bytes.
    EXPECT_FALSE(os::FdTruncate(fd, -1));
    // The position is still past 2 GB after the truncation. Without this seek the write would
    // stretch the file out again instead of filling its three bytes.
    ASSERT_EQ(os::FdSeek(fd, 0, os::SeekFrom::Start), 0);
    EXPECT_EQ(os::FdWrite(fd, "abc", 3), 3);

    // The descriptor handed to a stream goes on at its position.
    ASSERT_EQ(os::FdSeek(fd, 1, os::SeekFrom::Start), 1);
    std::FILE* f = os::StreamOnDescriptor(fd, "rb+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(os::StreamDescriptor(f), fd);
    EXPECT_EQ(std::fgetc(f), 'b');
    // The stream owns the descriptor from here on, so there is no FdClose for it.
    EXPECT_EQ(std::fclose(f), 0); // closes the descriptor too
    EXPECT_EQ(ReadFile(path), "abc");
    EXPECT_FALSE(os::FdClose(-1));
}

TEST(OsDescriptor, OpenFlags)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const unsigned B = os::OpenBinary;
    // Without truncate or append, writing "ab" over "xyz" replaces two bytes and keeps the third:
    // "abz". Exclusive together with create fails if the file exists and leaves it as it was. The
    // last row opens for reading only, so the open works and the write gives -1.
    struct Row {
        const char* initial; // null: no file
        unsigned flags;
        bool opens;
        int64_t written; // of writing "ab"
        std::string expected;
    } rows[] = {
        {nullptr, os::OpenWrite | os::OpenCreate | B, true, 2, "ab"},
        {"xyz", os::OpenWrite | B, true, 2, "abz"},
        {"xyz", os::OpenWrite | os::OpenAppend | B, true, 2, "xyzab"},
        {"xyz", os::OpenWrite | os::OpenTruncate | B, true, 2, "ab"},
        {"xyz", os::OpenReadWrite | os::OpenCreate | os::OpenTruncate | B, true, 2, "ab"},
        {nullptr, os::OpenWrite | B, false, 0, "<none>"},
        {nullptr, os::OpenReadWrite | B, false, 0, "<none>"},
        {"xyz", os::OpenWrite | os::OpenCreate | os::OpenExclusive | B, false, 0, "xyz"},
        {nullptr, os::OpenWrite | os::OpenCreate | os::OpenExclusive | B, true, 2, "ab"},
        {"xyz", os::OpenRead | B, true, -1, "xyz"},
    };
    int i = 0;
    for (const Row& r : rows) {
        std::u16string path = tmp / (u"d" + ostest::Widen(std::to_string(i)));
        if (r.initial) {
            ASSERT_TRUE(WriteFile(path, r.initial)) << "row " << i;
        }
        int fd = os::FdOpen(path.c_str(), r.flags, os::FilePermission::Writable);
        // Where the open must fail, the written count of the row is not looked at; only the file's
        // state is compared.
        EXPECT_EQ(fd >= 0, r.opens) << "row " << i;
        if (fd >= 0) {
            EXPECT_EQ(os::FdWrite(fd, "ab", 2), r.written) << "row " << i;
            EXPECT_TRUE(os::FdClose(fd)) << "row " << i;
        }
        EXPECT_EQ(ReadFile(path), r.expected) << "row " << i;
        ++i;
    }
}

// A file created read-only can still be written through the open that made
// it, and reads back as read-only but readable; the owner's write
// permission can be given and taken.
TEST(OsDescriptor, PermissionOfACreatedFile)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::u16string ro = tmp / u"ro", rw = tmp / u"rw";
    // Both files are made the same way apart from the permission, so any difference in their
    // status comes from that argument.
    for (const auto& p :
         {std::make_pair(ro, os::FilePermission::ReadOnly), std::make_pair(rw, os::FilePermission::Writable)}) {
        int fd = os::FdOpen(p.first.c_str(), os::OpenWrite | os::OpenCreate | os::OpenBinary, p.second);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(os::FdWrite(fd, "data", 4), 4);
        EXPECT_TRUE(os::FdClose(fd));
    }
    os::FileStatus st;
    ASSERT_TRUE(os::FileStat(ro.c_str(), &st));
    EXPECT_TRUE(st.ownerRead);
    EXPECT_FALSE(st.ownerWrite);
    EXPECT_EQ(ReadFile(ro), "data");
    ASSERT_TRUE(os::FileStat(rw.c_str(), &st));
    EXPECT_TRUE(st.ownerWrite);

#ifndef _WIN32
    // 0444 and 0666 under the same umask; the write bit moves alone.
    namespace fs = std::filesystem;
    // Reads the mode bits through std::filesystem, because FileStatus is only asked here about the
    // owner's read and write.
    auto perms = [](const std::u16string& p) { return fs::status(duvuro::os::detail::ToSystemPath(p)).permissions(); };
    // With a umask of 002, for example, mask is 0664 and the read-only file has 0444. Giving write
    // makes that 0644, and taking it from the other file makes 0464: the group's write bit stays.
    const fs::perms mask = perms(rw); // 0666 less the umask
    EXPECT_EQ(perms(ro), fs::perms(0444) & mask);
    ASSERT_TRUE(os::FileSetWritable(ro.c_str(), true));
    EXPECT_EQ(perms(ro), (fs::perms(0444) & mask) | fs::perms::owner_write);
    ASSERT_TRUE(os::FileSetWritable(rw.c_str(), false));
    EXPECT_EQ(perms(rw), mask & ~fs::perms::owner_write);
    ASSERT_TRUE(os::FileSetWritable(rw.c_str(), true));
#else
    ASSERT_TRUE(os::FileSetWritable(ro.c_str(), true));
#endif
    ASSERT_TRUE(os::FileStat(ro.c_str(), &st));
    EXPECT_TRUE(st.ownerWrite);
    ASSERT_TRUE(os::FileSetWritable(ro.c_str(), false));
    ASSERT_TRUE(os::FileStat(ro.c_str(), &st));
    EXPECT_FALSE(st.ownerWrite);
    EXPECT_TRUE(st.ownerRead);
    EXPECT_FALSE(os::FileSetWritable((tmp / u"missing").c_str(), true));
}

TEST(OsRename, NoReplaceKeepsBothAndReplaceIsOneStep)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::u16string a = tmp / u"a", b = tmp / u"b", c = tmp / u"c";
    ASSERT_TRUE(WriteFile(a, "A"));
    ASSERT_TRUE(WriteFile(b, "B"));

    // Both files must survive with their content, and EEXIST tells the caller that the target was
    // the reason.
    EXPECT_FALSE(os::RenameNoReplace(a.c_str(), b.c_str()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadFile(a), "A");
    EXPECT_EQ(ReadFile(b), "B");

    EXPECT_TRUE(os::RenameNoReplace(a.c_str(), c.c_str()));
    EXPECT_FALSE(os::FileExists(a.c_str()));
    EXPECT_EQ(ReadFile(c), "A");

    EXPECT_TRUE(os::RenameReplace(c.c_str(), b.c_str()));
    // The source name is gone and b holds "A", so its old content "B" was replaced without b being
    // removed first.
    EXPECT_FALSE(os::FileExists(c.c_str()));
    EXPECT_EQ(ReadFile(b), "A");

    // The first rename took a away and the replace took c away, so the target is free and the
    // missing source is the only cause of failure.
    EXPECT_FALSE(os::RenameNoReplace(a.c_str(), c.c_str())); // no source
    EXPECT_EQ(errno, ENOENT);

    // Folders: renamed, but never over another folder.
    std::u16string d1 = tmp / u"d1", d2 = tmp / u"d2", d3 = tmp / u"d3";
    ASSERT_TRUE(os::FolderCreate(d1.c_str()));
    ASSERT_TRUE(os::FolderCreate(d2.c_str()));
    // A file inside d1 shows later that the folder's content moved along with its name.
    ASSERT_TRUE(WriteFile(d1 + u"\\in", "1"));
    // d2 is empty on purpose: a plain POSIX rename may replace an empty folder, so this case shows
    // that the layer prevents it.
    EXPECT_FALSE(os::RenameNoReplace(d1.c_str(), d2.c_str()));
    EXPECT_TRUE(os::FolderExists(d1.c_str()));
    EXPECT_TRUE(os::FolderExists(d2.c_str()));
    EXPECT_TRUE(os::RenameNoReplace(d1.c_str(), d3.c_str()));
    EXPECT_EQ(ReadFile(d3 + u"\\in"), "1");
}

TEST(OsFolder, CreateListRemove)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    std::u16string d = tmp / u"d";
    ASSERT_TRUE(os::FolderCreate(d.c_str()));
    EXPECT_FALSE(os::FolderCreate(d.c_str()));
    EXPECT_EQ(errno, EEXIST);
    // The parent x does not exist, and it is not made on the way.
    EXPECT_FALSE(os::FolderCreate((tmp / u"x\\y").c_str())); // one level at a time
    ASSERT_TRUE(WriteFile(tmp / u"B.txt", "1"));
    ASSERT_TRUE(WriteFile(tmp / u"a.txt", "1"));

    using Entry = std::pair<std::u16string, bool>;
    // In Listing's code unit order, so the capital 'B' comes before the small 'a'. The link added
    // below sorts after "d" and can simply be appended.
    std::vector<Entry> expected = {{u"B.txt", false}, {u"a.txt", false}, {u"d", true}};
#ifndef _WIN32
    // A link to a folder is listed as a folder (symbolic links need a
    // privilege on Windows).
    std::filesystem::create_directory_symlink(duvuro::os::detail::ToSystemPath(d),
                                              duvuro::os::detail::ToSystemPath(tmp / u"link"));
    expected.push_back({u"link", true});
#endif
    EXPECT_EQ(Listing(tmp.Path()), expected);
    EXPECT_TRUE(Listing(d).empty());
    std::vector<os::FolderEntry> entries;
    // A missing folder and a plain file both make FolderList return false, which the Listing
    // helper would hide; hence the direct calls.
    EXPECT_FALSE(os::FolderList((tmp / u"missing").c_str(), &entries));
    EXPECT_FALSE(os::FolderList((tmp / u"a.txt").c_str(), &entries));

    ASSERT_TRUE(WriteFile(d + u"\\f", "1"));
    // Removal does not reach into a folder: the file has to go first, after which the same call
    // succeeds below.
    EXPECT_FALSE(os::FolderRemove(d.c_str())); // not empty
    EXPECT_FALSE(os::FileRemove(d.c_str()));   // a folder is no file
    EXPECT_TRUE(os::FileRemove((d + u"\\f").c_str()));
    // The second removal of the same file fails with ENOENT, so a caller can tell an absent file
    // from one that could not be removed.
    EXPECT_FALSE(os::FileRemove((d + u"\\f").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(os::FolderRemove(d.c_str()));
    EXPECT_FALSE(os::FolderExists(d.c_str()));
}

// Path equality follows the file system: case-blind on Windows only.
TEST(OsPathNames, EqualityFollowsTheFileSystem)
{
#ifdef _WIN32
    const bool caseBlind = true;
#else
    const bool caseBlind = false;
#endif
    // Only the row that differs in case depends on the platform. Two nulls count as equal, and a
    // null differs from the name "a" without being read.
    struct Row {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    } rows[] = {
        {u"C:\\Dir\\File.txt", u"C:\\Dir\\File.txt", true},
        {u"C:\\Dir\\File.txt", u"c:\\dir\\FILE.TXT", caseBlind},
        {u"\\tmp\\a", u"\\tmp\\b", false},
        {u"", u"", true},
        {nullptr, nullptr, true},
        {u"a", nullptr, false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(duvuro::os::PathNamesEqual(rows[i].a, rows[i].b), rows[i].equal) << "row " << i;
}
