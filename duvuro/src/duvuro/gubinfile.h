// GuBinFile: a typed binary file whose numbers are stored in a byte order
// of the file's own (its bin type), and length-prefixed string records.
#ifndef DUVURO_GUBINFILE_H
#define DUVURO_GUBINFILE_H

#include <cstdint>

#include "duvuro/gufile.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class DUVURO_API GuBinFile : public GuFile {
    GU_DECLARE_DYNAMIC(GuBinFile)

public:
    enum GuFileBinType : int32_t {
        GuBinTypeBytes = 0,       // bytes only
        GuBinTypeNative = 1,      // little-endian items
        GuBinTypeBigEndian = 2,   // big-endian items
        GuBinTypeBigEndian64 = 3, // big-endian 64-bit words: 32-bit numbers widened
        GuBinTypeBytesOnly = 4    // bytes only
    };
    // Indexes of the item sizes.
    static constexpr unsigned TYP_CHAR = 0;
    static constexpr unsigned TYP_INT32 = 1;
    static constexpr unsigned TYP_FLT32 = 2;
    static constexpr unsigned TYP_INT64 = 3;

    // Bin type 1.
    explicit GuBinFile(const GWCHAR* path = nullptr);
    ~GuBinFile() override;

    // Values above 4 are ignored.
    void SetBinType(GuFileBinType type);
    GuFileBinType GetBinType() const { return m_eBinType; }

    // Each gives the number of items read or written; numbers whose size
    // is 0 under the bin type move nothing.
    virtual uint64_t Read(GuString* strings, uint64_t count);
    virtual uint64_t Read(char* data, uint64_t count);
    virtual uint64_t Read(float* data, uint64_t count);
    virtual uint64_t Read(long long* data, uint64_t count);
    virtual uint64_t Read(unsigned long long* data, uint64_t count);
    virtual uint64_t Read(int* data, uint64_t count);
    virtual uint64_t Read(unsigned int* data, uint64_t count);
    virtual uint64_t Read(unsigned char* data, uint64_t count);
    virtual uint64_t Write(const GuString* strings, uint64_t count);
    virtual uint64_t Write(const char* data, uint64_t count);
    virtual uint64_t Write(const float* data, uint64_t count);
    virtual uint64_t Write(const long long* data, uint64_t count);
    virtual uint64_t Write(const unsigned long long* data, uint64_t count);
    virtual uint64_t Write(const int* data, uint64_t count);
    virtual uint64_t Write(const unsigned int* data, uint64_t count);
    virtual uint64_t Write(const unsigned char* data, uint64_t count);

    // Bytes taken by a bytes, b 32-bit integers, c 64-bit integers, d
    // floats and e more bytes under the bin type.
    int64_t GetStorageSize(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e) const;
    // Moves forward over that many items.
    bool Seek(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e);

    static void SwapInt32(int value, int* out);
    static void SwapInt64(long long value, long long* out);
    // The eight bytes reversed, read as a double, narrowed to a float.
    static void SwapInt64ToFloat32(long long value, float* out);
    // The eight bytes reversed, the low 32 bits of the result.
    static void SwapInt64ToInt32(long long value, int* out);
    // The lowest n bits in reverse order (bit 0 becomes bit n - 1); bits
    // that land above bit 31 are dropped.
    static unsigned SwapNBits(unsigned value, uint64_t n);

protected:
    // Typed transfer of count numbers of a kind (TYP_INT32, TYP_FLT32,
    // TYP_INT64) with the byte-order conversion of the bin type.
    uint64_t ReadBinary(char* data, uint64_t count, unsigned kind);
    uint64_t WriteBinary(const char* data, uint64_t count, unsigned kind);

    GuFileBinType m_eBinType;
    uint32_t m_nItemSizes[4];
};

#endif
