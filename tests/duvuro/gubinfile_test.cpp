// GuBinFile: the bytes of numbers under each bin type, string records and
// the byte and bit swaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "duvuro/gubinfile.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"
#include "duvuro/test_files.h"

namespace os = duvuro::os;
using filetest::Hex;
using filetest::Str;
using ostest::ReadFile;
using ostest::TempFolder;
using ostest::WriteFile;

namespace {

typedef GuBinFile::GuFileBinType BinType;

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

} // namespace

// One number of each kind under each bin type: the bytes written, the
// count, and the value read back. Bin types 0 and 4 hold bytes only; bin
// type 3 stores 32-bit numbers as big-endian 64-bit integers and doubles.
TEST(GuBinFile, NumbersByBinType)
{
    enum Kind { Int32, Float32, Int64 };
    struct Row {
        int binType;
        Kind kind;
        std::string bytes;
        uint64_t count;
    };
    const Row rows[] = {
        {1, Int32, Bytes({1, 0, 0, 0}), 1},
        {2, Int32, Bytes({0, 0, 0, 1}), 1},
        {3, Int32, Bytes({0, 0, 0, 0, 0, 0, 0, 1}), 1},
        {0, Int32, "", 0},
        {4, Int32, "", 0},
        {1, Float32, Bytes({0, 0, 0xC0, 0x3F}), 1},
        {2, Float32, Bytes({0x3F, 0xC0, 0, 0}), 1},
        {3, Float32, Bytes({0x3F, 0xF8, 0, 0, 0, 0, 0, 0}), 1},
        {0, Float32, "", 0},
        {1, Int64, Bytes({1, 0, 0, 0, 0, 0, 0, 0}), 1},
        {2, Int64, Bytes({0, 0, 0, 0, 0, 0, 0, 1}), 1},
        {3, Int64, Bytes({0, 0, 0, 0, 0, 0, 0, 1}), 1},
        {4, Int64, "", 0},
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"n.bin";
    int i = 0;
    for (const Row& r : rows) {
        GuBinFile w;
        w.SetBinType(BinType(r.binType));
        ASSERT_EQ(w.OpenWrite(path.c_str(), false, true), 0) << "row " << i;
        const int i32 = 1;
        const float f32 = 1.5f;
        const long long i64 = 1;
        const uint64_t put = r.kind == Int32     ? w.Write(&i32, 1)
                             : r.kind == Float32 ? w.Write(&f32, 1)
                                                 : w.Write(&i64, 1);
        EXPECT_EQ(put, r.count) << "row " << i;
        ASSERT_TRUE(w.Close()) << "row " << i;
        EXPECT_EQ(Hex(ReadFile(path)), Hex(r.bytes)) << "row " << i;
        GuBinFile rd;
        rd.SetBinType(BinType(r.binType));
        ASSERT_EQ(rd.OpenRead(path.c_str()), 0) << "row " << i;
        int ri = 0;
        float rf = 0;
        long long rl = 0;
        const uint64_t got = r.kind == Int32 ? rd.Read(&ri, 1) : r.kind == Float32 ? rd.Read(&rf, 1) : rd.Read(&rl, 1);
        EXPECT_EQ(got, r.count) << "row " << i;
        if (r.count) {
            EXPECT_EQ(r.kind == Int32 ? ri : 1, 1) << "row " << i;
            EXPECT_EQ(r.kind == Float32 ? rf : 1.5f, 1.5f) << "row " << i;
            EXPECT_EQ(r.kind == Int64 ? rl : 1, 1) << "row " << i;
        }
        ++i;
    }
}

// Bin type 3 reads 32-bit numbers out of big-endian 64-bit words: the low
// 32 bits of the integer, the double narrowed to a float.
TEST(GuBinFile, BigEndianWordsRead)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"w.bin";
    ASSERT_TRUE(WriteFile(
        path, Bytes({0,    0,    0,    0,    0,    0,    0,    7,    0,    0,    0,    1,    0xFF, 0xFF, 0xFF, 0xFE,
                     0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18, 0x7F, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})));
    GuBinFile f;
    f.SetBinType(GuBinFile::GuBinTypeBigEndian64);
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    int ints[2] = {0, 0};
    EXPECT_EQ(f.Read(ints, 2), 2u);
    EXPECT_EQ(ints[0], 7);
    EXPECT_EQ(ints[1], -2);
    float floats[3] = {0, 0, 0};
    EXPECT_EQ(f.Read(floats, 3), 2u); // the file ends after two
    EXPECT_FLOAT_EQ(floats[0], 3.14159265f);
    EXPECT_TRUE(floats[1] > 3.4e38f) << "the largest double becomes an infinity";
}

// Conversion runs in blocks of 512 items through scratch: more than one
// block round-trips, and the caller's data is left as it was.
TEST(GuBinFile, ManyItemsRoundTrip)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"many.bin";
    std::vector<long long> data(1300);
    std::vector<int> ints(1100);
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = (long long)(k * 0x0102030405ULL);
    for (size_t k = 0; k < ints.size(); ++k)
        ints[k] = int(k) * 7 - 3000;
    const std::vector<long long> before = data;
    for (int binType : {1, 2, 3}) {
        GuBinFile w;
        w.SetBinType(BinType(binType));
        ASSERT_EQ(w.OpenWrite(path.c_str(), false, true), 0);
        EXPECT_EQ(w.Write(data.data(), data.size()), data.size()) << "bin type " << binType;
        EXPECT_EQ(w.Write(ints.data(), ints.size()), ints.size()) << "bin type " << binType;
        EXPECT_EQ(data, before) << "bin type " << binType;
        ASSERT_TRUE(w.Close());
        GuBinFile r;
        r.SetBinType(BinType(binType));
        ASSERT_EQ(r.OpenRead(path.c_str()), 0);
        std::vector<long long> back(data.size());
        std::vector<int> backInts(ints.size());
        EXPECT_EQ(r.Read(back.data(), back.size()), back.size()) << "bin type " << binType;
        EXPECT_EQ(r.Read(backInts.data(), backInts.size()), backInts.size()) << "bin type " << binType;
        EXPECT_EQ(back, data) << "bin type " << binType;
        EXPECT_EQ(backInts, ints) << "bin type " << binType;
    }
}

// Item sizes follow the bin type; a type above 4 changes nothing.
TEST(GuBinFile, BinTypeAndStorageSize)
{
    struct Row {
        int binType;
        int64_t size; // of one item of each kind plus one more byte
    };
    const Row rows[] = {{0, 2}, {1, 18}, {2, 18}, {3, 26}, {4, 2}};
    int i = 0;
    for (const Row& r : rows) {
        GuBinFile f;
        f.SetBinType(BinType(r.binType));
        EXPECT_EQ(int(f.GetBinType()), r.binType) << "row " << i;
        EXPECT_EQ(f.GetStorageSize(1, 1, 1, 1, 1), r.size) << "row " << i;
        f.SetBinType(BinType(5));
        EXPECT_EQ(int(f.GetBinType()), r.binType) << "row " << i;
        EXPECT_EQ(f.GetStorageSize(1, 1, 1, 1, 1), r.size) << "row " << i;
        ++i;
    }
    EXPECT_EQ(GuBinFile().GetBinType(), GuBinFile::GuBinTypeNative);
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"s.bin";
    ASSERT_TRUE(WriteFile(path, std::string(40, 'x') + "!"));
    GuBinFile f;
    ASSERT_EQ(f.OpenRead(path.c_str()), 0);
    EXPECT_TRUE(f.Seek(2, 2, 1, 1, 10)); // 12 bytes, 8 + 8 + 4
    EXPECT_EQ(f.Tell(), 32);
}

// String records: a 64-bit length in the file's order, then the narrow
// bytes without terminator.
TEST(GuBinFile, StringRecords)
{
    struct Row {
        int binType;
        std::string bytes;
    };
    const Row rows[] = {
        {1, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 1, 0, 0, 0, 0, 0, 0, 0, 'z'})},
        {2, Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 1, 'z'})},
    };
    const GuString strings[3] = {GuString(u""), GuString(u"ab"), GuString(u"z")};
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"r.bin";
    int i = 0;
    for (const Row& r : rows) {
        GuBinFile w;
        w.SetBinType(BinType(r.binType));
        ASSERT_EQ(w.OpenWrite(path.c_str(), false, true), 0) << "row " << i;
        EXPECT_EQ(w.Write(strings, 3), 3u) << "row " << i;
        EXPECT_EQ(w.Write(static_cast<const GuString*>(nullptr), 3), 0u) << "row " << i;
        ASSERT_TRUE(w.Close()) << "row " << i;
        EXPECT_EQ(Hex(ReadFile(path)), Hex(r.bytes)) << "row " << i;
        GuBinFile rd;
        rd.SetBinType(BinType(r.binType));
        ASSERT_EQ(rd.OpenRead(path.c_str()), 0) << "row " << i;
        GuString back[4] = {GuString(u"x"), GuString(u"x"), GuString(u"x"), GuString(u"untouched")};
        EXPECT_EQ(rd.Read(back, 4), 3u) << "row " << i;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Str(back[k]), Str(strings[k])) << "row " << i << " string " << k;
        EXPECT_EQ(Str(back[3]), u"untouched") << "row " << i;
        ++i;
    }
}

// A length read from the file never drives an allocation beyond what is
// left of the file (a huge length takes the bytes that are there); a
// negative length ends the records.
TEST(GuBinFile, DamagedRecordLengths)
{
    struct Row {
        std::string bytes;
        uint64_t count;
        std::u16string first;
    };
    const Row rows[] = {
        {Bytes({0, 0, 0, 0, 0, 1, 0, 0}) + "abc", 1, u"abc"},                         // 2^40 bytes claimed
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + "abc", 1, u"abc"}, // the largest length
        {Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + "abc", 0, u"x"},   // -2
        {Bytes({1, 0, 0, 0, 0, 0, 0, 0}) + "q" + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 1, u"q"},
        {Bytes({1, 0, 0, 0}), 0, u"x"}, // no whole length
    };
    TempFolder tmp;
    ASSERT_TRUE(tmp.Made());
    const std::u16string path = tmp / u"d.bin";
    int i = 0;
    for (const Row& r : rows) {
        ASSERT_TRUE(WriteFile(path, r.bytes)) << "row " << i;
        for (bool large : {false, true}) {
            GuBinFile f;
            ASSERT_EQ(f.OpenRead(path.c_str(), large), 0) << "row " << i;
            GuString back[2] = {GuString(u"x"), GuString(u"x")};
            EXPECT_EQ(f.Read(back, 2), r.count) << "row " << i << " large " << large;
            EXPECT_EQ(Str(back[0]), r.first) << "row " << i << " large " << large;
        }
        ++i;
    }
}

// Byte swaps and the bit reversal; no n makes an undefined shift.
TEST(GuBinFile, Swaps)
{
    struct BitRow {
        unsigned value;
        uint64_t n;
        unsigned expected;
    };
    const BitRow bits[] = {
        {1, 3, 4},
        {6, 2, 1},
        {0xFFFFFFFFu, 0, 0},
        {1, 1, 1},
        {1, 32, 0x80000000u},
        {0x80000000u, 32, 1},
        {0x12345678u, 32, 0x1E6A2C48u},
        {1, 33, 0},
        {2, 33, 0x80000000u},
        {0xFFFFFFFFu, 64, 0},
        {0xFFFFFFFFu, 40, 0xFFFFFF00u},
        {5, 1000000, 0},
    };
    int i = 0;
    for (const BitRow& r : bits) {
        EXPECT_EQ(GuBinFile::SwapNBits(r.value, r.n), r.expected) << "row " << i;
        ++i;
    }
    int i32 = 0;
    GuBinFile::SwapInt32(0x01020304, &i32);
    EXPECT_EQ(i32, 0x04030201);
    long long i64 = 0;
    GuBinFile::SwapInt64(0x0102030405060708LL, &i64);
    EXPECT_EQ(i64, 0x0807060504030201LL);
    GuBinFile::SwapInt64ToInt32(0x0700000001000000LL, &i32); // bytes 00 00 00 01 00 00 00 07
    EXPECT_EQ(i32, 7);
    double d = -2.5;
    long long raw;
    std::memcpy(&raw, &d, 8);
    GuBinFile::SwapInt64(raw, &raw);
    float f = 0;
    GuBinFile::SwapInt64ToFloat32(raw, &f);
    EXPECT_EQ(f, -2.5f);
}

// The runtime class record and the typed reads of a file that is not open.
TEST(GuBinFile, RecordAndClosedFile)
{
    EXPECT_EQ(GuBinFile::GuClassGuBinFile.GetBaseRuntimeClass(), &GuFile::GuClassGuFile);
    EXPECT_FALSE(GuBinFile::GuClassGuBinFile.IsDynamicCreationEnabled());
    GuBinFile f;
    int v = 0;
    GuString s;
    EXPECT_EQ(f.Read(&v, 1), 0u);
    EXPECT_EQ(f.Write(&v, 1), 0u);
    EXPECT_EQ(f.Read(&s, 1), 0u);
}
