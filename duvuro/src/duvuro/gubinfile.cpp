// GuBinFile: numbers in the file's byte order and string records.
#include "duvuro/gubinfile.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>

#include "duvuro/gumem.h"

namespace {

// Byte-order conversion works in blocks of this many items.
const uint64_t kBlockItems = 512;
// A record buffer grows to the record's length plus this step.
const uint64_t kRecordGrowth = 50;

// Item sizes by bin type: byte, 32-bit integer, 32-bit float, 64-bit integer.
const uint32_t kItemSizes[5][4] = {
    {1, 0, 0, 0}, {1, 4, 4, 8}, {1, 4, 4, 8}, {1, 8, 8, 8}, {1, 0, 0, 0},
};

// Works in place, so ReadBinary can turn the caller's items after a read while WriteBinary must
// turn copies.
void ReverseBytes(char* p, size_t n) { std::reverse(p, p + n); }

// Takes the lowest byte of v and pushes it into r from the right, eight times, so the first byte
// taken ends up highest: 0x0102030405060708 becomes 0x0807060504030201. Swapping twice restores
// the value, which lets reading and writing share it.
uint64_t SwapBytes64(uint64_t v)
{
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i) {
        r = (r << 8) | (v & 0xFF);
        v >>= 8;
    }
    return r;
}

} // namespace

GU_IMPLEMENT_DYNAMIC(GuBinFile, GuFile)

GuBinFile::GuBinFile(const GWCHAR* path) : GuFile(path), m_eBinType(GuBinTypeNative), m_nItemSizes{1, 4, 4, 8} {}

GuBinFile::~GuBinFile() {}

void GuBinFile::SetBinType(GuFileBinType type)
{
    // The cast turns a negative type into a large number, so one comparison keeps the index within
    // the five rows of kItemSizes. A refused type leaves the current type and sizes in place.
    if (unsigned(type) > 4)
        return;
    // The type and the sizes must change together: ReadBinary and WriteBinary pick the conversion
    // from the type and the stored width from the sizes.
    m_eBinType = type;
    for (int i = 0; i < 4; ++i)
        m_nItemSizes[i] = kItemSizes[type][i];
}

// ---- byte order --------------------------------------------------------------------------

void GuBinFile::SwapInt32(int value, int* out)
{
    // On an unsigned copy the right shifts bring in zeros rather than the sign: 0x80000001 becomes
    // 0x01000080.
    uint32_t v;
    std::memcpy(&v, &value, 4);
    v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    std::memcpy(out, &v, 4);
}

void GuBinFile::SwapInt64(long long value, long long* out)
{
    uint64_t v;
    std::memcpy(&v, &value, 8);
    v = SwapBytes64(v);
    std::memcpy(out, &v, 8);
}

void GuBinFile::SwapInt64ToFloat32(long long value, float* out)
{
    uint64_t v;
    std::memcpy(&v, &value, 8);
    v = SwapBytes64(v);
    // The swapped bits are those of the stored double, so they are copied into d; a numeric cast
    // would convert the pattern as an integer. A NaN fails both range tests and takes the plain
    // conversion.
    double d;
    std::memcpy(&d, &v, 8);
    // A double beyond the float range becomes an infinity, not an
    // undefined conversion.
    if (d > double(FLT_MAX))
        *out = std::numeric_limits<float>::infinity();
    else if (d < -double(FLT_MAX))
        *out = -std::numeric_limits<float>::infinity();
    else
        *out = float(d);
}

void GuBinFile::SwapInt64ToInt32(long long value, int* out)
{
    uint64_t v;
    std::memcpy(&v, &value, 8);
    // There is no range check: a stored -2 has the low half 0xFFFFFFFE and comes out as -2, but
    // 4294967301 comes out as 5.
    const uint32_t low = uint32_t(SwapBytes64(v));
    std::memcpy(out, &low, 4);
}

unsigned GuBinFile::SwapNBits(unsigned value, uint64_t n)
{
    // Bit i goes to n - 1 - i; with n above 32 the low bits land beyond the
    // 32 bits of the result, so no shift ever reaches 32.
    unsigned result = 0;
    // With n = 4 the value 3 (bits 0 and 1) becomes 12 (bits 3 and 2). The limit keeps the right
    // shift within the width of value, and n = 0 gives 0.
    const uint64_t bits = std::min<uint64_t>(n, 32);
    for (uint64_t i = 0; i < bits; ++i) {
        const uint64_t to = n - 1 - i;
        // With n = 40, bit 0 would go to 39 and is dropped, while bit 8 lands on 31.
        if (((value >> i) & 1u) && to < 32)
            result |= 1u << to;
    }
    return result;
}

// ---- typed transfer ----------------------------------------------------------------------

uint64_t GuBinFile::ReadBinary(char* data, uint64_t count, unsigned kind)
{
    // TYP_CHAR is refused, as bytes need no conversion and go from their own overloads straight to
    // ReadItems.
    if (!data || count == 0 || kind < TYP_INT32 || kind > TYP_INT64)
        return 0;
    // This is the width in the file. Under bin type 3 it is 8 even for numbers that take 4 bytes
    // in the caller's memory.
    const uint64_t size = m_nItemSizes[kind];
    if (size == 0)
        return 0;
    if (m_eBinType == GuBinTypeBytes || m_eBinType == GuBinTypeNative)
        return ReadItems(data, count, size);
    uint64_t total = 0;
    // The stored width here equals the width in memory, so items are read straight into data and
    // turned where they lie. 64-bit integers come this way under bin type 3 too, having nothing to
    // narrow.
    if (kind == TYP_INT64 || m_eBinType == GuBinTypeBigEndian) {
        for (uint64_t done = 0; done < count;) {
            const uint64_t n = std::min(kBlockItems, count - done);
            char* at = data + done * size;
            const uint64_t got = ReadItems(at, n, size);
            for (uint64_t i = 0; i < got; ++i)
                ReverseBytes(at + i * size, size_t(size));
            total += got;
            // A short block ends the transfer with its items already counted. 1000 items go as
            // blocks of 512 and 488.
            if (got < n)
                break;
            done += n;
        }
        return total;
    }
    // Bin type 3: 32-bit numbers stored as big-endian 64-bit words.
    char scratch[kBlockItems * 8];
    // The words are twice as wide as the caller's items, and reading them into data would run past
    // its end. They are gathered in scratch and narrowed one by one.
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min(kBlockItems, count - done);
        const uint64_t got = ReadItems(scratch, n, 8);
        for (uint64_t i = 0; i < got; ++i) {
            long long word;
            std::memcpy(&word, scratch + i * 8, 8);
            char* to = data + (done + i) * 4;
            // The file does not record the kind: integers are stored as 64-bit integers and floats
            // as doubles, so reading with the wrong kind gives wrong numbers and no error.
            if (kind == TYP_INT32) {
                int v;
                SwapInt64ToInt32(word, &v);
                std::memcpy(to, &v, 4);
            } else {
                float v;
                SwapInt64ToFloat32(word, &v);
                std::memcpy(to, &v, 4);
            }
        }
        total += got;
        if (got < n)
            break;
        done += n;
    }
    return total;
}

uint64_t GuBinFile::WriteBinary(const char* data, uint64_t count, unsigned kind)
{
    if (!data || count == 0 || kind < TYP_INT32 || kind > TYP_INT64)
        return 0;
    const uint64_t size = m_nItemSizes[kind];
    if (size == 0)
        return 0;
    if (m_eBinType == GuBinTypeBytes || m_eBinType == GuBinTypeNative)
        return WriteItems(data, count, size);
    // The caller's data stays as it is: conversion goes through scratch.
    char scratch[kBlockItems * 8];
    uint64_t total = 0;
    const bool widen = kind != TYP_INT64 && m_eBinType == GuBinTypeBigEndian64;
    // The two strides differ when widening: under bin type 3 the number at index 3 is read from
    // byte 12 and its word is built at byte 24 of scratch.
    const uint64_t from = widen ? 4 : size;
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min(kBlockItems, count - done);
        for (uint64_t i = 0; i < n; ++i) {
            const char* item = data + (done + i) * from;
            char* to = scratch + i * size;
            if (!widen) {
                std::memcpy(to, item, size_t(size));
                ReverseBytes(to, size_t(size));
                continue;
            }
            // The mirror of reading under bin type 3: a big-endian 64-bit
            // integer, or a big-endian double.
            uint64_t word;
            if (kind == TYP_INT32) {
                int v;
                std::memcpy(&v, item, 4);
                // Widening a signed value extends the sign, so -1 becomes eight 0xFF bytes.
                // SwapInt64ToInt32 keeps the low half and gets -1 back.
                const long long wide = v;
                std::memcpy(&word, &wide, 8);
            } else {
                float v;
                std::memcpy(&v, item, 4);
                // A float has an exact double, so 0.1f narrows back to the same float when read.
                const double wide = v;
                std::memcpy(&word, &wide, 8);
            }
            word = SwapBytes64(word);
            std::memcpy(to, &word, 8);
        }
        const uint64_t put = WriteItems(scratch, n, size);
        // WriteItems counts items, not bytes, so the same sum holds for widened and unwidened
        // numbers.
        total += put;
        if (put < n)
            break;
        done += n;
    }
    return total;
}

// ---- items by type -----------------------------------------------------------------------

uint64_t GuBinFile::Read(char* data, uint64_t count) { return ReadItems(data, count, m_nItemSizes[TYP_CHAR]); }

// A byte has size 1 in every row of kItemSizes, so bytes pass unchanged under each bin type.
uint64_t GuBinFile::Read(unsigned char* data, uint64_t count)
{
    return ReadItems(reinterpret_cast<char*>(data), count, m_nItemSizes[TYP_CHAR]);
}

uint64_t GuBinFile::Read(float* data, uint64_t count)
{
    return ReadBinary(reinterpret_cast<char*>(data), count, TYP_FLT32);
}

uint64_t GuBinFile::Read(long long* data, uint64_t count)
{
    return ReadBinary(reinterpret_cast<char*>(data), count, TYP_INT64);
}

uint64_t GuBinFile::Read(unsigned long long* data, uint64_t count)
{
    return ReadBinary(reinterpret_cast<char*>(data), count, TYP_INT64);
}

uint64_t GuBinFile::Read(int* data, uint64_t count)
{
    return ReadBinary(reinterpret_cast<char*>(data), count, TYP_INT32);
}

uint64_t GuBinFile::Read(unsigned int* data, uint64_t count)
{
    return ReadBinary(reinterpret_cast<char*>(data), count, TYP_INT32);
}

uint64_t GuBinFile::Write(const char* data, uint64_t count) { return WriteItems(data, count, m_nItemSizes[TYP_CHAR]); }

uint64_t GuBinFile::Write(const unsigned char* data, uint64_t count)
{
    return WriteItems(reinterpret_cast<const char*>(data), count, m_nItemSizes[TYP_CHAR]);
}

uint64_t GuBinFile::Write(const float* data, uint64_t count)
{
    return WriteBinary(reinterpret_cast<const char*>(data), count, TYP_FLT32);
}

uint64_t GuBinFile::Write(const long long* data, uint64_t count)
{
    return WriteBinary(reinterpret_cast<const char*>(data), count, TYP_INT64);
}

uint64_t GuBinFile::Write(const unsigned long long* data, uint64_t count)
{
    return WriteBinary(reinterpret_cast<const char*>(data), count, TYP_INT64);
}

uint64_t GuBinFile::Write(const int* data, uint64_t count)
{
    return WriteBinary(reinterpret_cast<const char*>(data), count, TYP_INT32);
}

// Shares the signed path. Under bin type 3 the value 4294967295 is therefore stored as a 64-bit
// -1; reading it back as unsigned int restores it.
uint64_t GuBinFile::Write(const unsigned int* data, uint64_t count)
{
    return WriteBinary(reinterpret_cast<const char*>(data), count, TYP_INT32);
}

// ---- string records ----------------------------------------------------------------------

uint64_t GuBinFile::Write(const GuString* strings, uint64_t count)
{
    if (!strings || count == 0)
        return 0;
    // Counts finished records. One broken off after its length is not counted, though its bytes
    // may already be in the file.
    uint64_t done = 0;
    for (; done < count; ++done) {
        const duvuro::detail::FileNarrowText narrow(strings[done]);
        if (!narrow.Get())
            break;
        // The length goes through the typed Write and so follows the bin type: a three-byte text
        // under bin type 2 starts with seven zero bytes and a 3. An empty text is its length
        // alone.
        const long long n = (long long)narrow.Length();
        // Under the byte-only bin types the length has no size and moves
        // nothing by design; elsewhere a short write ends the records.
        if (Write(&n, 1) != 1 && m_nItemSizes[TYP_INT64] != 0)
            break;
        if (n > 0 && Write(narrow.Get(), uint64_t(n)) != uint64_t(n))
            break;
    }
    return done;
}

uint64_t GuBinFile::Read(GuString* strings, uint64_t count)
{
    if (!strings || count == 0)
        return 0;
    char* buffer = nullptr;
    uint64_t room = 0;
    uint64_t done = 0;
    for (; done < count; ++done) {
        long long n = 0;
        // Under the byte-only bin types the length reads as no item, so no record is returned.
        // Strings from done onward keep what they held.
        if (Read(&n, 1) != 1 || n < 0)
            break;
        // The length comes from the file: no record holds more than what
        // is left of it, so a damaged length cannot drive the allocation.
        const int64_t size = HandleSize();
        const int64_t at = Tell();
        const uint64_t left = size >= 0 && at >= 0 && size > at ? uint64_t(size - at) : 0;
        // A length of 1000 with 20 bytes left gives want = 20. A negative size or position gives
        // 0, and the record becomes an empty string.
        const uint64_t want = std::min(uint64_t(n), left);
        // The extra byte is for the closing zero. A first record of 10 bytes asks for 61, which
        // then serves records of up to 60. The result goes to grown first, so that a failure still
        // leaves buffer for the free after the loop.
        if (want + 1 > room) {
            char* grown = static_cast<char*>(GuMemRealloc(buffer, want + 1 + kRecordGrowth));
            if (!grown)
                break;
            buffer = grown;
            room = want + 1 + kRecordGrowth;
        }
        const uint64_t got = want > 0 ? ReadItems(buffer, want, 1) : 0;
        // The zero goes after the bytes that arrived, not after want, so a short read does not
        // bring in leftovers of the previous record. Such a shortened record still counts as read.
        buffer[got] = 0;
        strings[done] = buffer;
    }
    GuMemFree(buffer);
    return done;
}

// ---- positions -----------------------------------------------------------------------------

int64_t GuBinFile::GetStorageSize(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e) const
{
    // Unsigned arithmetic: wrapping is defined, overflow of int64 is not.
    const uint64_t bytes = (uint64_t(a) + uint64_t(e)) * m_nItemSizes[TYP_CHAR] +
                           uint64_t(b) * m_nItemSizes[TYP_INT32] + uint64_t(c) * m_nItemSizes[TYP_INT64] +
                           uint64_t(d) * m_nItemSizes[TYP_FLT32];
    // Counts of 1, 2, 1, 1 and 3 give 24 bytes under bin type 1 and 36 under bin type 3. A
    // negative count wraps back correctly: -2 integers of four bytes give -8.
    return int64_t(bytes);
}

bool GuBinFile::Seek(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e)
{
    // Ten 32-bit integers are 40 bytes under bin type 2 and 80 under bin type 3, so the bin type
    // must be set before seeking.
    return SeekTo(GetStorageSize(a, b, c, d, e), false);
}
