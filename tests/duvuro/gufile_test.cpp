// GuFile: open modes and handles, the large-file threshold, positions and the
// end of the file, item transfer, copies, and the safe replacement of a file,
// also when the disk fills up. The full disk is a file-size limit set for a
// child copy of this program, which turns into a small writer when
// DUVURO_FILE_TEST_CHILD names a role.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "duvuro/guasciifile.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufile.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"

namespace os = duvuro::os;
using filetest::Str;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

namespace {

typedef GuFile::_GuFileActionType Action;
const Action kNone = GuFile::GuFileActionNone;
const Action kRead = GuFile::GuFileActionRead;
const Action kWrite = GuFile::GuFileActionWrite;
const Action kUpdate = GuFile::GuFileActionReadWrite;

std::string LastErrorMessage()
{
    GuErrObj* e = GuErrObj::GetLastError();
    return e ? ostest::Narrow(Str(e->GetErrorMessage())) : "<none>";
}

// The names in a folder, sorted, as narrow text.
std::vector<std::string> Listing(const std::u16string& folder)
{
    std::vector<std::string> names;
    for (const std::u16string& name : filetest::SortedNames(folder))
        names.push_back(ostest::Narrow(name));
    return names;
}

[[maybe_unused]] std::string Pattern(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s.push_back(char('A' + i % 23));
    return s;
}

// ---- the child roles ------------------------------------------------------------------------

std::string Flag(const char* name, long long v) { return std::string(name) + "=" + std::to_string(v) + " "; }

// Writes 2 MiB of lines over the target through the safe replacement; a
// file-size limit stops it. ignoreFailure passes success to the final step
// whatever the writes said.
std::string ReplaceRole(const std::u16string& target, bool ignoreFailure)
{
    GuAsciiFile f(target.c_str());
    std::string out = Flag("pre", f.SecurePreWrite(true));
    const std::string line(999, 'x');
    bool failed = false;
    for (int i = 0; i < 2048 && !failed; ++i)
        failed = f.WriteLine(line.c_str()) < 0;
    out += Flag("failed", failed) + Flag("code", GuGetLastErrorCode());
    out += Flag("post", f.SecurePostWrite(GuString(target.c_str()), ignoreFailure || !failed));
    return out + Flag("last", GuGetLastErrorCode());
}

std::string RunRole(const std::string& role, const std::u16string& dir)
{
    const std::u16string target = dir + u"\\target.txt";
    if (role == "replace")
        return ReplaceRole(target, false);
    if (role == "ignored")
        return ReplaceRole(target, true);
    if (role == "close") {
        // A short line stays in the stream's buffer: only the close meets
        // the limit.
        GuAsciiFile f(target.c_str());
        std::string out = Flag("pre", f.SecurePreWrite(true));
        out += Flag("write", f.WriteLine("ten bytes!"));
        out += Flag("post", f.SecurePostWrite(GuString(target.c_str()), true));
        return out + Flag("last", GuGetLastErrorCode());
    }
    if (role == "copy") {
        GuAsciiFile f(target.c_str());
        std::string out = Flag("pre", f.SecurePreReadWrite(true));
        return out + Flag("open", f.IsValid());
    }
    if (role == "append") {
        GuAsciiFile f(target.c_str());
        std::string out = Flag("pre", f.SecurePreReadWrite(true));
        const std::string line(999, 'y');
        bool failed = false;
        for (int i = 0; i < 2048 && !failed; ++i)
            failed = f.WriteLine(line.c_str()) < 0;
        out += Flag("failed", failed);
        out += Flag("post", f.SecurePostWrite(GuString(target.c_str()), !failed));
        return out + Flag("last", GuGetLastErrorCode());
    }
    if (role == "items") {
        GuFile f;
        std::string out = Flag("open", f.OpenWrite((dir + u"\\big.bin").c_str(), true, true));
        std::vector<char> data(1 << 20, 'b');
        out += Flag("items", (long long)f.WriteItems(data.data(), data.size() / 16, 16));
        return out + Flag("code", GuGetLastErrorCode());
    }
    return "unknown role";
}

int RunAsChildWhenAsked()
{
    const char* role = std::getenv("DUVURO_FILE_TEST_CHILD");
    if (!role)
        return 0;
    std::u16string dir;
    os::EnvGet(u"DUVURO_FILE_TEST_DIR", &dir);
    const std::string out = RunRole(role, dir);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

[[maybe_unused]] const int kChildRole = RunAsChildWhenAsked();

} // namespace

// ---- opening ------------------------------------------------------------------------------------

// Each action type and flag pair: the result, the handle kind, what a
// two-byte write does to a file holding "abc", and the permission of a file
// the open creates (read-only in descriptor mode, as the runtime makes it
// for a permission of 0).
TEST(GuFile, OpenModes)
{
    struct Row {
        const char* name;
        bool exists;
        Action type;
        bool large;
        bool create;
        int result;
        bool stream;
        const char* after; // content once "XY" was written and the file closed
        bool createdWritable;
    };
    const Row rows[] = {
        {"read", true, kRead, false, false, 0, true, "abc", false},
        {"read missing", false, kRead, false, false, GU_ERR_OPEN_FAILED, true, "<none>", false},
        {"write appends", true, kWrite, false, false, 0, true, "abcXY", false},
        {"write create empties", true, kWrite, false, true, 0, true, "XY", false},
        {"write missing creates", false, kWrite, false, false, 0, true, "XY", true},
        {"update", true, kUpdate, false, false, 0, true, "XYc", false},
        {"update create empties", true, kUpdate, false, true, 0, true, "XY", false},
        {"update missing creates", false, kUpdate, false, false, 0, true, "XY", true},
        {"large read", true, kRead, true, false, 0, false, "abc", false},
        {"large read missing", false, kRead, true, false, GU_ERR_OPEN_FAILED, false, "<none>", false},
        {"large write appends", true, kWrite, true, false, 0, false, "abcXY", false},
        {"large write create empties", true, kWrite, true, true, 0, false, "XY", false},
        {"large write missing creates", false, kWrite, true, false, 0, false, "XY", false},
        {"large update", true, kUpdate, true, false, 0, false, "XYc", false},
        {"large update create empties", true, kUpdate, true, true, 0, false, "XY", false},
        {"large update missing", false, kUpdate, true, false, GU_ERR_OPEN_FAILED, false, "<none>", false},
        {"large update missing create", false, kUpdate, true, true, GU_ERR_OPEN_FAILED, false, "<none>", false},
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    int i = 0;
    for (const Row& r : rows) {
        const std::u16string path = tmp / (u"f" + ostest::Widen(std::to_string(i)));
        if (r.exists) {
            ASSERT_TRUE(WriteFile(path, "abc")) << "row " << i;
        }
        GuResetError();
        GuFile f;
        EXPECT_EQ(f.Open(path.c_str(), r.type, r.large, r.create), r.result) << "row " << i << " " << r.name;
        if (r.result == 0) {
            EXPECT_TRUE(f.IsValid()) << "row " << i;
            EXPECT_EQ(f.GetFileStream() != nullptr, r.stream) << "row " << i;
            EXPECT_EQ(f.GetFileDescriptor() >= 0, !r.stream) << "row " << i;
            const bool writable = r.type != kRead;
            EXPECT_EQ(f.WriteItems("XY", 2, 1), writable ? 2u : 0u) << "row " << i;
            if (!writable) {
                char buf[8] = {0};
                EXPECT_EQ(f.ReadItems(buf, 8, 1), 3u) << "row " << i;
                EXPECT_EQ(std::string(buf), "abc") << "row " << i;
            }
            EXPECT_TRUE(f.Close()) << "row " << i;
            EXPECT_FALSE(f.IsValid()) << "row " << i;
            if (!r.exists) {
                os::FileStatus st;
                ASSERT_TRUE(os::FileStat(path.c_str(), &st)) << "row " << i;
                EXPECT_EQ(st.ownerWrite, r.createdWritable) << "row " << i;
            }
        } else {
            EXPECT_FALSE(f.IsValid()) << "row " << i;
            EXPECT_EQ(GuGetLastErrorCode(), GU_ERR_OPEN_FAILED) << "row " << i;
            EXPECT_EQ(LastErrorMessage(), ostest::Narrow(path)) << "row " << i;
        }
        EXPECT_EQ(ReadFile(path), r.after) << "row " << i << " " << r.name;
        ++i;
    }
}

// Opening the stored path, reopening an open object, and the path kept as
// given.
TEST(GuFile, OpenStoredPathAndReopen)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string a = tmp / u"a.txt", b = tmp / u"b.txt";
    ASSERT_TRUE(WriteFile(a, "aaa"));
    ASSERT_TRUE(WriteFile(b, "bb"));
    GuFile f(a.c_str());
    EXPECT_EQ(Str(f.GetFileName()), a);
    EXPECT_EQ(f.Open(kRead, false, false), 0);
    // A second open closes the first handle, then takes the new path.
    EXPECT_EQ(f.OpenRead(b.c_str()), 0);
    EXPECT_EQ(Str(f.GetFileName()), b);
    char buf[4] = {0};
    EXPECT_EQ(f.ReadItems(buf, 4, 1), 2u);
    EXPECT_EQ(std::string(buf), "bb");
    // A failed open leaves the object closed.
    EXPECT_EQ(f.OpenRead((tmp / u"missing").c_str()), GU_ERR_OPEN_FAILED);
    EXPECT_FALSE(f.IsValid());
    EXPECT_EQ(f.Tell(), -1);
    GuFile none;
    EXPECT_EQ(none.Open(kRead, false, false), GU_ERR_OPEN_FAILED);
}

// The threshold is 2,147,483,647 bytes: a file that large or larger is read
// through a descriptor, one byte shorter through a stream. The files are
// sparse, made by seeking past the end and writing one byte; the largest is
// made through a stream written past 2 GiB, whose positions are 64-bit.
TEST(GuFile, LargeFileThreshold)
{
    struct Row {
        int64_t size;
        bool stream;
    };
    const Row rows[] = {
        {0x7FFFFFFELL, true},
        {0x7FFFFFFFLL, false},
        {0x80000000LL, false},
        {0x80000001LL, false},
    };
    EXPECT_EQ(GuFile::m_iLargeFileMin, 0x7FFFFFFFLL);
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    int i = 0;
    for (const Row& r : rows) {
        const std::u16string path = tmp / u"sparse.bin";
        {
            GuFile w;
            ASSERT_EQ(w.OpenWrite(path.c_str(), false, true), 0) << "row " << i;
            ASSERT_TRUE(w.SeekTo(r.size - 1, true)) << "row " << i;
            EXPECT_EQ(w.WriteItems("z", 1, 1), 1u) << "row " << i;
            EXPECT_EQ(w.Tell(), r.size) << "row " << i;
            EXPECT_TRUE(w.Close()) << "row " << i;
        }
        os::FileStatus st;
        ASSERT_TRUE(os::FileStat(path.c_str(), &st)) << "row " << i;
        ASSERT_EQ(st.size, r.size) << "row " << i;
        for (Action type : {kRead, kUpdate}) {
            GuFile f;
            ASSERT_EQ(f.Open(path.c_str(), type, false, false), 0) << "row " << i;
            EXPECT_EQ(f.GetFileStream() != nullptr, r.stream) << "row " << i << " type " << type;
            EXPECT_EQ(f.GetFileSize(), uint64_t(r.size)) << "row " << i;
            ASSERT_TRUE(f.SeekTo(r.size - 1, true)) << "row " << i;
            char c = 0;
            EXPECT_EQ(f.ReadItems(&c, 1, 1), 1u) << "row " << i;
            EXPECT_EQ(c, 'z') << "row " << i;
            EXPECT_EQ(f.Tell(), r.size) << "row " << i;
            EXPECT_EQ(f.ReadItems(&c, 1, 1), 0u) << "row " << i;
            EXPECT_TRUE(f.IsEOF()) << "row " << i;
        }
        ASSERT_TRUE(os::FileRemove(path.c_str())) << "row " << i;
        ++i;
    }
}

// ---- positions and the end of the file --------------------------------------------------------

// Positions move from the start or from where they are, both modes alike;
// a move that fails says so and leaves the position.
TEST(GuFile, Positions)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"digits";
    ASSERT_TRUE(WriteFile(path, "0123456789"));
    for (bool large : {false, true}) {
        GuFile f;
        ASSERT_EQ(f.OpenRead(path.c_str(), large), 0);
        struct Step {
            int64_t offset;
            bool fromStart;
            bool ok;
            int64_t tell;
        };
        const Step steps[] = {
            {4, true, true, 4},   {3, false, true, 7}, {-2, false, true, 5}, {-10, false, false, 5},
            {-1, true, false, 5}, {0, true, true, 0},  {12, true, true, 12},
        };
        int i = 0;
        for (const Step& s : steps) {
            EXPECT_EQ(f.SeekTo(s.offset, s.fromStart), s.ok) << "large " << large << " step " << i;
            EXPECT_EQ(f.Tell(), s.tell) << "large " << large << " step " << i;
            ++i;
        }
        ASSERT_TRUE(f.SeekTo(5, true));
        char c = 0;
        EXPECT_EQ(f.ReadItems(&c, 1, 1), 1u);
        EXPECT_EQ(c, '5') << "large " << large;
        EXPECT_TRUE(f.Rewind());
        EXPECT_EQ(f.Tell(), 0) << "large " << large;
    }
    GuFile closed;
    EXPECT_FALSE(closed.SeekTo(0, true));
    EXPECT_EQ(closed.Tell(), -1);
    EXPECT_FALSE(closed.Rewind());
    GuFile writer;
    ASSERT_EQ(writer.OpenWrite((tmp / u"w").c_str(), false, true), 0);
    EXPECT_FALSE(writer.Rewind()); // rewinding is for reading
    EXPECT_TRUE(writer.SeekTo(0, true));
}

// The end of the file: a descriptor is at the end once its position is; a
// stream once a read has met the end.
TEST(GuFile, EndOfFile)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"ab";
    ASSERT_TRUE(WriteFile(path, "ab"));
    struct Row {
        bool large;
        bool afterWholeRead;
    };
    const Row rows[] = {{false, false}, {true, true}};
    int i = 0;
    for (const Row& r : rows) {
        GuFile f;
        ASSERT_EQ(f.OpenRead(path.c_str(), r.large), 0) << "row " << i;
        EXPECT_FALSE(f.IsEOF()) << "row " << i;
        char buf[4];
        EXPECT_EQ(f.ReadItems(buf, 2, 1), 2u) << "row " << i;
        EXPECT_EQ(f.IsEOF(), r.afterWholeRead) << "row " << i;
        EXPECT_EQ(f.ReadItems(buf, 1, 1), 0u) << "row " << i;
        EXPECT_TRUE(f.IsEOF()) << "row " << i;
        EXPECT_TRUE(f.Rewind()) << "row " << i;
        EXPECT_FALSE(f.IsEOF()) << "row " << i;
        ++i;
    }
    GuFile closed;
    EXPECT_FALSE(closed.IsEOF());
}

// ---- items -----------------------------------------------------------------------------------------

// Items: whole items only, both modes; a wrong mode, a zero item size or a
// null buffer move nothing and record nothing.
TEST(GuFile, ItemsAndWrongModes)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"items";
    ASSERT_TRUE(WriteFile(path, "0123456789"));
    for (bool large : {false, true}) {
        GuFile f;
        ASSERT_EQ(f.OpenRead(path.c_str(), large), 0);
        GuResetError();
        char buf[16] = {0};
        EXPECT_EQ(f.ReadItems(buf, 3, 3), 3u) << "large " << large;
        EXPECT_EQ(f.ReadItems(buf, 3, 3), 0u) << "large " << large; // one byte left: no whole item
        EXPECT_EQ(f.WriteItems("x", 1, 1), 0u) << "large " << large;
        EXPECT_EQ(f.ReadItems(buf, 1, 0), 0u) << "large " << large;
        EXPECT_EQ(f.ReadItems(nullptr, 1, 1), 0u) << "large " << large;
        EXPECT_EQ(GuErrObj::GetLastErrorObject(), nullptr) << "large " << large;
        GuFile w;
        ASSERT_EQ(w.OpenWrite((tmp / u"out").c_str(), large, true), 0);
        EXPECT_EQ(w.ReadItems(buf, 1, 1), 0u) << "large " << large;
        EXPECT_EQ(w.WriteItems("abcdef", 2, 3), 2u) << "large " << large;
        EXPECT_EQ(w.WriteItems("abcdef", 1, 0), 0u) << "large " << large;
        EXPECT_EQ(GuErrObj::GetLastErrorObject(), nullptr) << "large " << large;
        EXPECT_TRUE(w.Close());
        EXPECT_EQ(ReadFile(tmp / u"out"), "abcdef") << "large " << large;
        os::FileSetWritable((tmp / u"out").c_str(), true);
        os::FileRemove((tmp / u"out").c_str());
    }
    // A type the table does not name opens for update but allows nothing.
    GuFile odd;
    ASSERT_EQ(odd.Open(path.c_str(), kNone, false, false), 0);
    char c;
    EXPECT_EQ(odd.ReadItems(&c, 1, 1), 0u);
    EXPECT_EQ(odd.WriteItems("x", 1, 1), 0u);
    EXPECT_FALSE(odd.SeekTo(0, true));
}

// CopyItems: only what was read is written, a short read or a refused
// chunk size fails, and nothing to copy succeeds at once.
TEST(GuFile, CopyItems)
{
    struct Row {
        int64_t count;
        int chunk;
        bool result;
        const char* copied;
    };
    const Row rows[] = {
        {10, 3, true, "0123456789"},
        {4, 100, true, "0123"},
        {0, 3, true, ""},
        {5, 0, true, ""},
        {5, -1, false, ""},
        {14, 4, false, "0123456789"},
        {12, 5, false, "0123456789"},
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string source = tmp / u"source";
    ASSERT_TRUE(WriteFile(source, "0123456789"));
    int i = 0;
    for (const Row& r : rows) {
        const std::u16string target = tmp / u"target";
        GuFile in, out;
        ASSERT_EQ(in.OpenRead(source.c_str()), 0) << "row " << i;
        ASSERT_EQ(out.OpenWrite(target.c_str(), false, true), 0) << "row " << i;
        EXPECT_EQ(in.CopyItems(out, r.count, r.chunk), r.result) << "row " << i;
        EXPECT_TRUE(out.Close()) << "row " << i;
        EXPECT_EQ(ReadFile(target), r.copied) << "row " << i;
        ++i;
    }
}

// ---- handles ---------------------------------------------------------------------------------------

// Stream to descriptor and back: bytes still in the stream reach the file
// and reading goes on where the stream stood, not where it had read ahead.
TEST(GuFile, ConvertHandles)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string out = tmp / u"out";
    {
        GuFile w;
        ASSERT_EQ(w.OpenWrite(out.c_str(), false, true), 0);
        EXPECT_FALSE(w.ConvertToStream()); // already a stream
        EXPECT_EQ(w.WriteItems("abc", 3, 1), 3u);
        ASSERT_TRUE(w.ConvertToDescriptor());
        EXPECT_EQ(w.GetFileStream(), nullptr);
        EXPECT_GE(w.GetFileDescriptor(), 0);
        EXPECT_FALSE(w.ConvertToDescriptor());
        EXPECT_EQ(w.WriteItems("def", 3, 1), 3u);
        ASSERT_TRUE(w.ConvertToStream());
        EXPECT_EQ(w.GetFileDescriptor(), -1);
        EXPECT_EQ(w.WriteItems("g", 1, 1), 1u);
        EXPECT_TRUE(w.Close());
    }
    EXPECT_EQ(ReadFile(out), "abcdefg");
    const std::u16string in = tmp / u"in";
    ASSERT_TRUE(WriteFile(in, "0123456789"));
    GuFile r;
    ASSERT_EQ(r.OpenRead(in.c_str()), 0);
    char buf[3] = {0};
    EXPECT_EQ(r.ReadItems(buf, 2, 1), 2u);
    ASSERT_TRUE(r.ConvertToDescriptor());
    EXPECT_EQ(r.Tell(), 2);
    EXPECT_EQ(r.ReadItems(buf, 2, 1), 2u);
    EXPECT_EQ(std::string(buf), "23");
    ASSERT_TRUE(r.ConvertToStream());
    EXPECT_EQ(r.ReadItems(buf, 2, 1), 2u);
    EXPECT_EQ(std::string(buf), "45");
    GuFile closed;
    EXPECT_FALSE(closed.ConvertToDescriptor());
    EXPECT_FALSE(closed.ConvertToStream());
}

// A copy shares the open handle: closing one leaves the other working, and
// the last one closes it (once: the sanitizer build sees a double close).
TEST(GuFile, CopiesShareTheHandle)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"shared";
    {
        GuFile a;
        ASSERT_EQ(a.OpenWrite(path.c_str(), false, true), 0);
        GuFile* b = new GuFile(a);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->IsValid());
        EXPECT_EQ(b->GetFileStream(), a.GetFileStream());
        EXPECT_EQ(b->WriteItems("12", 2, 1), 2u);
        EXPECT_TRUE(b->Close());
        EXPECT_FALSE(b->IsValid());
        EXPECT_EQ(a.WriteItems("34", 2, 1), 2u);
        GuFile c;
        c = a;
        delete b;
        EXPECT_TRUE(a.Close());
        EXPECT_EQ(c.WriteItems("56", 2, 1), 2u);
        EXPECT_FALSE(c.ConvertToDescriptor()) << "the handle is shared";
    }
    EXPECT_EQ(ReadFile(path), "123456");
}

// Line ends of the text writers and the path queries of the object.
TEST(GuFile, LineEndsAndPathQueries)
{
    GuFile f;
    EXPECT_TRUE(f.IsAddingEOL());
    EXPECT_TRUE(f.EnableAutoEOL(false));
    EXPECT_FALSE(f.IsAddingEOL());
    EXPECT_FALSE(f.EnableAutoEOL(true));
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"here.txt";
    GuFile g(path.c_str());
    EXPECT_FALSE(g.IsExisting());
    EXPECT_TRUE(g.DirectoryIsExisting());
    ASSERT_TRUE(WriteFile(path, "x"));
    EXPECT_TRUE(g.IsExisting());
    EXPECT_TRUE(g.HasWritePermission());
    EXPECT_TRUE(g.Remove());
    EXPECT_FALSE(g.IsExisting());
    GuFile nowhere((tmp / u"no\\such\\x.txt").c_str());
    EXPECT_FALSE(nowhere.DirectoryIsExisting());
    EXPECT_TRUE(GuIsKindOf(GuAsciiFile::GuClassGuAsciiFile.GetBaseRuntimeClass(), &GuFile::GuClassGuFile));
    EXPECT_EQ(GuFile::GuClassGuFile.GetBaseRuntimeClass(), &GuDynObject::GuClassGuDynObject);
    EXPECT_FALSE(GuFile::GuClassGuFile.IsDynamicCreationEnabled());
}

// ---- safe replacement ----------------------------------------------------------------------------

// An existing file stays whole while its replacement is written beside it
// under a free name; the replacement then takes its name in one step.
TEST(GuFile, SafeReplaceOfAnExistingFile)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string target = tmp / u"data.txt";
    ASSERT_TRUE(WriteFile(target, "old content"));
    GuAsciiFile f(target.c_str());
    ASSERT_TRUE(f.SecurePreWrite(true));
    EXPECT_NE(Str(f.GetFileName()), target);
    EXPECT_TRUE(f.IsValid());
    EXPECT_EQ(ReadFile(target), "old content");
    EXPECT_EQ(Listing(tmp.Path()), (std::vector<std::string>{"data.txt", "data.txt~2"}));
    EXPECT_EQ(f.WriteLine("new"), 5);
    EXPECT_EQ(ReadFile(target), "old content");
    ASSERT_TRUE(f.SecurePostWrite(GuString(target.c_str()), true));
    EXPECT_EQ(Str(f.GetFileName()), target);
    EXPECT_FALSE(f.IsValid());
    EXPECT_EQ(ReadFile(target), "new\r\n");
    EXPECT_EQ(Listing(tmp.Path()), (std::vector<std::string>{"data.txt"}));
}

// The other paths of the safe replacement: a name only reserved, a file
// that did not exist written in place, and a failure that removes the
// written file, records error 17 with the target and keeps the target.
TEST(GuFile, SafeReplaceVariants)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string target = tmp / u"t.txt";
    ASSERT_TRUE(WriteFile(target, "keep"));
    {
        GuFile f(target.c_str());
        ASSERT_TRUE(f.SecurePreWrite(false));
        EXPECT_FALSE(f.IsValid());
        EXPECT_EQ(Str(f.GetFileName()), tmp / u"t.txt~2");
        EXPECT_EQ(Listing(tmp.Path()), (std::vector<std::string>{"t.txt"}));
    }
    {
        GuAsciiFile f(target.c_str());
        ASSERT_TRUE(f.SecurePreWrite(true));
        EXPECT_EQ(f.WriteLine("half"), 6);
        GuResetError();
        EXPECT_FALSE(f.SecurePostWrite(GuString(target.c_str()), false));
        EXPECT_EQ(GuGetLastErrorCode(), GU_ERR_WRITE_FAILED);
        EXPECT_EQ(LastErrorMessage(), ostest::Narrow(target));
        EXPECT_EQ(ReadFile(target), "keep");
        EXPECT_EQ(Listing(tmp.Path()), (std::vector<std::string>{"t.txt"}));
    }
    {
        const std::u16string fresh = tmp / u"fresh.txt";
        GuAsciiFile f(fresh.c_str());
        ASSERT_TRUE(f.SecurePreWrite(true));
        EXPECT_EQ(Str(f.GetFileName()), fresh); // nothing to keep: written in place
        EXPECT_EQ(f.WriteLine("n"), 3);
        EXPECT_TRUE(f.SecurePostWrite(GuString(fresh.c_str()), true));
        EXPECT_EQ(ReadFile(fresh), "n\r\n");
        GuAsciiFile g((tmp / u"gone.txt").c_str());
        ASSERT_TRUE(g.SecurePreWrite(true));
        EXPECT_FALSE(g.SecurePostWrite(GuString((tmp / u"gone.txt").c_str()), false));
        EXPECT_FALSE(os::FileExists((tmp / u"gone.txt").c_str()));
    }
}

// SecurePreReadWrite: writing appends to a copy of the old content, which
// replaces the old file only at the end.
TEST(GuFile, SafeReplaceAppendingToACopy)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string target = tmp / u"log.txt";
    ASSERT_TRUE(WriteFile(target, "line 1\r\n"));
    GuAsciiFile f(target.c_str());
    ASSERT_TRUE(f.SecurePreReadWrite(true));
    EXPECT_NE(Str(f.GetFileName()), target);
    EXPECT_EQ(f.WriteLine("line 2"), 8);
    EXPECT_EQ(ReadFile(target), "line 1\r\n");
    ASSERT_TRUE(f.SecurePostWrite(GuString(target.c_str()), true));
    EXPECT_EQ(ReadFile(target), "line 1\r\nline 2\r\n");
    EXPECT_EQ(Listing(tmp.Path()), (std::vector<std::string>{"log.txt"}));
    // With open false the copy waits, closed, under its free name.
    GuAsciiFile g(target.c_str());
    ASSERT_TRUE(g.SecurePreReadWrite(false));
    EXPECT_FALSE(g.IsValid());
    EXPECT_EQ(ReadFile(Str(g.GetFileName())), "line 1\r\nline 2\r\n");
    // A missing file: with open false only the name was reserved.
    GuAsciiFile h((tmp / u"none.txt").c_str());
    ASSERT_TRUE(h.SecurePreReadWrite(false));
    EXPECT_FALSE(os::FileExists((tmp / u"none.txt").c_str()));
}

// Whether a target that differs only in case is the written file itself is
// the file system's answer: in place where names are case-blind (Windows),
// a rename where they are not (POSIX).
TEST(GuFile, SafeReplaceCaseRuleOfTheFileSystem)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string written = tmp / u"Data.txt", target = tmp / u"DATA.TXT";
    GuAsciiFile f(written.c_str());
    ASSERT_TRUE(f.SecurePreWrite(true));
    EXPECT_EQ(f.WriteLine("x"), 3);
    const bool caseBlind = os::FileExists(target.c_str());
    ASSERT_TRUE(f.SecurePostWrite(GuString(target.c_str()), true));
    EXPECT_EQ(ReadFile(target), "x\r\n");
    EXPECT_EQ(Listing(tmp.Path()), (std::vector<std::string>{caseBlind ? "Data.txt" : "DATA.TXT"}))
        << "case-blind " << caseBlind;
}

// A full disk while the replacement is written: the written file is
// removed, error 17 is recorded and the old file is intact byte for byte,
// also when the caller does not notice the failure or when only the close
// meets it. POSIX only: the disk fills up by a file-size limit (ulimit -f,
// in blocks of 512 bytes), which Windows has no counterpart for.
TEST(GuFile, SafeReplaceSurvivesAFullDisk)
{
#ifdef _WIN32
    GTEST_SKIP() << "no per-process file-size limit on Windows";
#else
    struct Row {
        const char16_t* role;
        int blocks;
        const char* output;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {u"replace", 64, "pre=1 failed=1 code=17 post=0 last=17 ", {"target.txt"}},
        {u"ignored", 64, "pre=1 failed=1 code=17 post=0 last=17 ", {"target.txt"}},
        {u"close", 0, "pre=1 write=12 post=0 last=17 ", {"target.txt"}},
        {u"copy", 1, "pre=0 open=0 ", {"target.txt"}},
        {u"append", 8, "pre=1 failed=1 post=0 last=17 ", {"target.txt"}},
        {u"items", 64, "open=0 items=2048 code=17 ", {"big.bin", "target.txt"}},
    };
    std::u16string self;
    ASSERT_TRUE(os::ExecutablePath(&self));
    std::string selfSystem = ostest::Narrow(self);
    std::replace(selfSystem.begin(), selfSystem.end(), '\\', '/');
    const std::string old = Pattern(1000);
    int i = 0;
    for (const Row& r : rows) {
        TempFolder tmp;
        ASSERT_TRUE(tmp.Made());
        const std::u16string target = tmp / u"target.txt";
        ASSERT_TRUE(WriteFile(target, old));
        os::EnvSet(u"DUVURO_FILE_TEST_CHILD", r.role);
        os::EnvSet(u"DUVURO_FILE_TEST_DIR", tmp.Path().c_str());
        const std::string script =
            "trap '' XFSZ; ulimit -f " + std::to_string(r.blocks) + "; exec '" + selfSystem + "'";
        os::ChildProcess* child = os::ChildStart((u"\"/bin/sh\" -c \"" + ostest::Widen(script) + u"\"").c_str(), 0);
        os::EnvSet(u"DUVURO_FILE_TEST_CHILD", nullptr);
        os::EnvSet(u"DUVURO_FILE_TEST_DIR", nullptr);
        ASSERT_NE(child, nullptr) << "row " << i;
        const std::string out = ostest::ReadAll(child);
        int code = -1;
        EXPECT_TRUE(os::ChildWait(child, &code)) << "row " << i;
        os::ChildClose(child);
        EXPECT_EQ(code, 0) << "row " << i;
        EXPECT_EQ(out, r.output) << "row " << i;
        EXPECT_TRUE(ReadFile(target) == old) << "row " << i << ": the old file changed";
        EXPECT_EQ(Listing(tmp.Path()), r.left) << "row " << i;
        ++i;
    }
#endif
}
