// GuMemFile: loading and decoding files and buffers, plain, "#GENCRYPT"
// and keyed-header.
#include <algorithm>
#include <cstring>

#include "duvuro/detail/gumemfile_block.h"
#include "duvuro/detail/gumemfile_codec.h"
#include "duvuro/guconv.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gumem.h"
#include "duvuro/gumemfile.h"
#include "duvuro/gupath.h"
#include "duvuro/guscrambler.h"
#include "duvuro/gustrutl.h"
#include "duvuro/localization/gulocutl.h"

namespace codec = duvuro::detail;

namespace {

const char kMarker[9] = {'#', 'G', 'E', 'N', 'C', 'R', 'Y', 'P', 'T'};
constexpr size_t kMarkerSize = sizeof kMarker;
constexpr size_t kTagField = 25;
constexpr size_t kVersionField = 10;
constexpr size_t kKeyedHeader = kTagField + kVersionField;
// The longest mark, the bytes looked at for one.
constexpr size_t kMarkMax = 4;
// Bytes of a sequence or unit cut by the end of a block that wait for the
// next one: at most five of a six-byte UTF-8 lead, or three of a UTF-16 pair
// and an odd byte.
constexpr size_t kCarryRoom = 8;
// Room kept past every piece's decoded bound: the zero character after the
// content, and no exact fill (which some members report as full).
constexpr uint64_t kTail = 8;

const GWCHAR kInvalidSequence[] = u"Invalid byte sequence detected in the file";
const GWCHAR kInvalidProperties[] = u"Invalid encryption properties";
const GWCHAR kVersionMismatch[] = u"Header version mismatch";

inline uint64_t BlockSize() { return duvuro::detail::g_memFileBlockSize; }

inline int FormOf(int encoding) { return encoding & GuMemFile::EncodingFormMask; }

// Descrambles one block read from a "#GENCRYPT" file: each starts with the
// key state at the key.
void DescrambleBlock(unsigned char* data, uint64_t n, int key)
{
    int state = key;
    GuDecryptBytes(reinterpret_cast<char*>(data), int(n), &state);
}

// The length of a text in a field of n characters that need not hold a
// terminator.
size_t FieldLength(const char* field, size_t n) { return size_t(std::find(field, field + n, 0) - field); }

} // namespace

// Where decoding reads from: a file at its position, or a caller's buffer.
struct GuMemFile::DecodeSource {
    GuFile* file = nullptr;
    const unsigned char* data = nullptr;
    uint64_t left = 0;

    uint64_t Read(unsigned char* to, uint64_t n)
    {
        if (file)
            return file->ReadItems(reinterpret_cast<char*>(to), n, 1);
        n = std::min(n, left);
        std::memcpy(to, data, size_t(n));
        data += n;
        left -= n;
        return n;
    }
};

int GuMemFile::DecodeBlocks(DecodeSource& source, int key, uint64_t expected)
{
    const bool narrow = m_nCharSize == 1;
    const uint64_t cs = uint64_t(m_nCharSize);
    const uint64_t block = BlockSize();
    const uint64_t step = m_iGrowBy > 0 ? uint64_t(m_iGrowBy) : codec::kMemFileBlockDefault;
    // The output is sized at once by what the input can decode to (twice
    // its bytes for ASCII into UTF-16, which is also what it takes), and
    // grows geometrically should the file have grown meanwhile: never by a
    // small step per block.
    uint64_t capacity = codec::DecodedBound(m_eEncoding, narrow, expected);
    capacity = capacity > UINT64_MAX - kTail ? UINT64_MAX : capacity + kTail;
    unsigned char* read = static_cast<unsigned char*>(GuMemAlloc(block + kCarryRoom));
    unsigned char* out = static_cast<unsigned char*>(GuMemAlloc(capacity));
    if (!out && capacity > expected + kTail) {
        capacity = expected + kTail;
        out = static_cast<unsigned char*>(GuMemAlloc(capacity));
    }
    int code = 0;
    uint64_t size = 0;
    uint64_t carry = 0;
    if (!read || !out)
        code = GU_ERR_OUT_OF_MEMORY;
    while (code == 0) {
        const uint64_t got = source.Read(read + carry, block);
        if (got == 0)
            break;
        if (key > 0)
            DescrambleBlock(read + carry, got, key);
        unsigned char* s = read;
        unsigned char* const end = read + carry + got;
        // After a piece that found no room (its bound is never too small,
        // but the loop must not depend on it) the room asked for doubles.
        bool widen = false;
        while (code == 0 && s < end) {
            const uint64_t bound = codec::DecodedBound(m_eEncoding, narrow, uint64_t(end - s)) + kTail;
            const uint64_t want = widen ? std::max(bound, capacity - size) * 2 : bound;
            if (capacity - size < want) {
                // Half as much again, at least one step, at least this piece.
                uint64_t grown = std::max(capacity + std::max(capacity / 2, step), size + want);
                unsigned char* bigger = static_cast<unsigned char*>(GuMemRealloc(out, grown));
                if (!bigger && grown > size + want) {
                    grown = size + want;
                    bigger = static_cast<unsigned char*>(GuMemRealloc(out, grown));
                }
                if (!bigger) {
                    code = GU_ERR_OUT_OF_MEMORY;
                    break;
                }
                out = bigger;
                capacity = grown;
            }
            unsigned char* t = out + size;
            // The room of this piece only: some members clear the whole
            // target range first.
            const int r = codec::DecodeAndAppendBuffer(m_eEncoding, narrow, &s, end, &t, out + size + want - cs);
            size = uint64_t(t - out);
            if (r == GuConversionOK || r == GuSourceExhausted)
                break;
            if (r == GuSourceIllegal)
                code = GU_ERR_INVALID_DATA;
            widen = true;
        }
        if (code)
            break;
        carry = uint64_t(end - s);
        if (carry > kCarryRoom) {
            code = GU_ERR_INVALID_DATA;
            break;
        }
        std::memmove(read, s, size_t(carry));
    }
    if (code == 0 && carry > 0) {
        // The file ends inside a sequence. ANSI takes each of its bytes as
        // the character of its value (a Latin-1 text may end with one);
        // in any other encoding it is an illegal sequence.
        if (narrow || FormOf(m_eEncoding) == EncodingUTF8 || FormOf(m_eEncoding) == EncodingUTF16 ||
            FormOf(m_eEncoding) == EncodingUTF32) {
            code = GU_ERR_INVALID_DATA;
        } else if (capacity - size < 2 * carry + cs) {
            code = GU_ERR_OUT_OF_MEMORY;
        } else {
            for (uint64_t i = 0; i < carry; ++i) {
                const char16_t u = read[i];
                std::memcpy(out + size, &u, sizeof u);
                size += sizeof u;
            }
        }
    }
    GuMemFree(read);
    if (code) {
        GuMemFree(out);
        GuMemFile::Close();
        if (code == GU_ERR_INVALID_DATA)
            GuSetError(code, u"%s", GuLocalizeStringExW(kInvalidSequence, nullptr));
        else
            GuSetError(code);
        return code;
    }
    std::memset(out + size, 0, size_t(cs));
    // Room far beyond the text (UTF-8 sized for ASCII, CJK text) is given
    // back; the block stays where it is when it cannot shrink.
    if (capacity - size > cs + capacity / 8) {
        if (unsigned char* fitted = static_cast<unsigned char*>(GuMemRealloc(out, size + cs))) {
            out = fitted;
            capacity = size + cs;
        }
    }
    m_pContent = out;
    m_bOwnsContent = true;
    m_nCapacity = capacity;
    m_iSize = int64_t(size);
    m_iPosition = 0;
    return 0;
}

int GuMemFile::DecodeFile(GuFile* file, int key)
{
    GuResetError();
    if (!file) {
        GuSetError(GU_ERR_INVALID_ARGUMENT);
        return GU_ERR_INVALID_ARGUMENT;
    }
    EndDiskMode();
    ReleaseContent();
    const uint64_t total = file->GetFileSize();
    if (total == 0) {
        if (MakeEmptyContent())
            return 0;
        GuMemFile::Close();
        GuSetError(GU_ERR_OUT_OF_MEMORY);
        return GU_ERR_OUT_OF_MEMORY;
    }
    const int64_t start = std::max<int64_t>(file->Tell(), 0);
    uint64_t remaining = total > uint64_t(start) ? total - uint64_t(start) : 0;
    unsigned char head[kMarkMax];
    const uint64_t got = file->ReadItems(reinterpret_cast<char*>(head), kMarkMax, 1);
    // A mark is looked for in whatever was read, so that a file of a
    // two- or three-byte mark alone is an empty text of that encoding.
    size_t markLength = 0;
    const int found = GuDetectBom(head, size_t(got), &markLength);
    if (found)
        m_eEncoding = Encoding(found);
    else if (got == kMarkMax)
        m_eEncoding = EncodingAnsi;
    if (!file->SeekTo(start + int64_t(markLength), true)) {
        GuMemFile::Close();
        GuSetError(GU_ERR_TRUNCATED, u"%s", file->GetFileName());
        return GU_ERR_TRUNCATED;
    }
    remaining = remaining > markLength ? remaining - markLength : 0;
    if (m_nCharSize == 1 && m_eEncoding == EncodingNone) {
        // The bytes as they are, in one read.
        unsigned char* bytes = static_cast<unsigned char*>(GuMemAlloc(remaining + 1));
        if (!bytes) {
            GuMemFile::Close();
            GuSetError(GU_ERR_OUT_OF_MEMORY);
            return GU_ERR_OUT_OF_MEMORY;
        }
        const uint64_t n = remaining ? file->ReadItems(reinterpret_cast<char*>(bytes), remaining, 1) : 0;
        if (n != remaining) {
            GuMemFree(bytes);
            GuMemFile::Close();
            GuSetError(GU_ERR_TRUNCATED, u"%s", file->GetFileName());
            return GU_ERR_TRUNCATED;
        }
        // Block by block, as the content was scrambled.
        if (key > 0)
            for (uint64_t at = 0; at < n; at += BlockSize())
                DescrambleBlock(bytes + at, std::min(BlockSize(), n - at), key);
        bytes[n] = 0;
        m_pContent = bytes;
        m_bOwnsContent = true;
        m_nCapacity = remaining + 1;
        m_iSize = int64_t(n);
        m_iPosition = 0;
        return 0;
    }
    DecodeSource source;
    source.file = file;
    const int r = DecodeBlocks(source, key, remaining);
    if (r == 0)
        GuResetError();
    return r;
}

bool GuMemFile::LoadFromBuffer(unsigned char* buffer, size_t size, bool wide)
{
    GuMemFile::Close();
    m_nCharSize = wide ? 2 : 1;
    if (!buffer || size == 0)
        return true;
    size_t markLength = 0;
    const int found = GuDetectBom(buffer, std::min(size, kMarkMax), &markLength);
    if (found)
        SetFileEncoding(Encoding(found));
    const size_t n = size - markLength;
    if (wide || m_eEncoding != EncodingNone) {
        DecodeSource source;
        source.data = buffer + markLength;
        source.left = n;
        return DecodeBlocks(source, 0, n) == 0;
    }
    unsigned char* bytes = static_cast<unsigned char*>(GuMemAlloc(uint64_t(n) + 1));
    if (!bytes)
        return false;
    std::memcpy(bytes, buffer + markLength, n);
    bytes[n] = 0;
    m_pContent = bytes;
    m_bOwnsContent = true;
    m_nCapacity = n + 1;
    m_iSize = int64_t(n);
    m_iPosition = 0;
    return true;
}

int GuMemFile::Open(const GWCHAR* path, _GuFileActionType type, bool large, bool create)
{
    if (type != GuFileActionRead && type != GuFileActionWrite && type != GuFileActionReadWrite) {
        GuSetError(GU_ERR_INVALID_ARGUMENT);
        return GU_ERR_INVALID_ARGUMENT;
    }
    const GuString target(path ? path : u"");
    EndDiskMode();
    // The disk file is only ever read here: opening it for writing would
    // empty or create it long before anything is committed.
    if (type != GuFileActionRead && (create || !GuPathFileExistsW(target))) {
        if (!MakeEmptyContent()) {
            GuMemFile::Close();
            GuSetError(GU_ERR_OUT_OF_MEMORY);
            return GU_ERR_OUT_OF_MEMORY;
        }
        m_strFileName = target;
        m_eActionType = type;
        return 0;
    }
    GuFile disk;
    int r = disk.Open(target, GuFileActionRead, false, false);
    if (r != 0) {
        ReleaseContent();
        return r;
    }
    r = DecodeFile(&disk, 0);
    disk.Close();
    if (r == 0) {
        m_strFileName = target;
        m_eActionType = type;
    }
    return r;
}

int GuMemFile::Open(_GuFileActionType type, bool large, bool create)
{
    const GuString path(m_strFileName);
    return Open(path, type, large, create);
}

GuMemFile* GuMemFile::NewByClass(bool wide)
{
    GuMemFile* file = static_cast<GuMemFile*>(CreateDynObject());
    if (file)
        file->m_nCharSize = wide ? 2 : 1;
    return file;
}

GuMemFile* GuMemFile::LoadFileInMemory(const GWCHAR* path, bool wide)
{
    if (!path || !GuPathFileExistsW(path))
        return nullptr;
    GuMemFile* file = NewByClass(wide);
    if (!file)
        return nullptr;
    if (file->OpenRead(path, false) != 0) {
        delete file;
        return nullptr;
    }
    return file;
}

GuMemFile* GuMemFile::LoadEncryptedFileInMemory(const GWCHAR* path, int key, bool wide)
{
    if (!path || !GuPathFileExistsW(path) || GuFileUtl::GetFileSize(path) <= 0)
        return nullptr;
    GuFile in;
    if (in.OpenRead(path, false) != 0)
        return nullptr;
    char head[kMarkerSize];
    if (in.ReadItems(head, kMarkerSize, 1) != kMarkerSize || std::memcmp(head, kMarker, kMarkerSize) != 0) {
        in.Close();
        return LoadFileInMemory(path, wide);
    }
    char check[kMarkerSize];
    const uint64_t got = in.ReadItems(check, kMarkerSize, 1);
    int state = key;
    GuDecryptBytes(check, int(got), &state);
    if (got != kMarkerSize || std::memcmp(check, kMarker, kMarkerSize) != 0) {
        in.Close();
        GuSetError(GU_ERR_TRUNCATED, u"%s", path);
        return nullptr;
    }
    GuMemFile* file = NewByClass(wide);
    if (!file) {
        in.Close();
        return nullptr;
    }
    const int r = file->DecodeFile(&in, key);
    in.Close();
    if (r != 0) {
        delete file;
        return nullptr;
    }
    file->m_strFileName = path;
    file->m_eActionType = GuFileActionRead;
    GuResetError();
    return file;
}

GuMemFile* GuMemFile::LoadEncryptedFileInMemoryEx(const GWCHAR* path, GuMemFileKeyStr* key, bool wide)
{
    if (!path || !key || !GuPathFileExistsW(path))
        return nullptr;
    if (!key->tag[0] || !key->version[0]) {
        GuSetErrorCode(GU_ERR_INVALID_ARGUMENT, u"%s", GuLocalizeStringExW(kInvalidProperties, nullptr));
        return nullptr;
    }
    if (GuFileUtl::GetFileSize(path) <= 0)
        return nullptr;
    GuFile in;
    if (in.OpenRead(path, false) != 0)
        return nullptr;
    char header[kKeyedHeader];
    const uint64_t got = in.ReadItems(header, kKeyedHeader, 1);
    const size_t tagLength = FieldLength(key->tag, sizeof key->tag);
    if (got != kKeyedHeader || std::memcmp(header, key->tag, tagLength) != 0) {
        key->tag[0] = 0;
        key->version[0] = 0;
        in.Close();
        return LoadFileInMemory(path, wide);
    }
    // Both versions as terminated texts of at most ten characters: the
    // header's field need not be terminated, nor the caller's record.
    char found[kVersionField + 1];
    std::memcpy(found, header + kTagField, kVersionField);
    found[kVersionField] = 0;
    char wanted[kVersionField + 1];
    const size_t wantedLength = FieldLength(key->version, kVersionField);
    std::memcpy(wanted, key->version, wantedLength);
    wanted[wantedLength] = 0;
    if (!GuStringMatchStringiA(wanted, found) && wanted[0] != found[0]) {
        GuSetError(GU_ERR_INVALID_DATA, u"%s", GuLocalizeStringExW(kVersionMismatch, nullptr));
        in.Close();
        return nullptr;
    }
    GuMemFile* file = NewByClass(wide);
    if (!file) {
        in.Close();
        return nullptr;
    }
    const int r = file->DecodeFile(&in, key->key);
    in.Close();
    if (r != 0) {
        delete file;
        return nullptr;
    }
    std::memcpy(key->version, header + kTagField, kVersionField);
    key->version[kVersionField] = 0;
    file->m_strFileName = path;
    file->m_eActionType = GuFileActionRead;
    GuResetError();
    return file;
}
