// GuMemFile: construction, content, line and item reading, writing,
// streaming to disk and committing. Loading is in gumemfile_load.cpp, the
// codec in gumemfile_codec.cpp.
#include "duvuro/gumemfile.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "duvuro/detail/gumemfile_block.h"
#include "duvuro/detail/gumemfile_codec.h"
#include "duvuro/guconv.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gumem.h"
#include "duvuro/gupath.h"
#include "duvuro/guscrambler.h"
#include "duvuro/guwstr.h"

namespace codec = duvuro::detail;

namespace {

const unsigned char kMarker[9] = {'#', 'G', 'E', 'N', 'C', 'R', 'Y', 'P', 'T'};
constexpr size_t kMarkerSize = sizeof kMarker;
// Default block of a memory file made without a size.
constexpr size_t kDefaultBlock = 1024;
// The scratch area of an encoded write in streaming mode.
constexpr size_t kStreamScratch = 256;
// Room past a commit block for the characters that do not fit it whole;
// more than the longest encoded character.
constexpr size_t kCommitSlack = 64;

constexpr GWCHAR kLF = 0x0A;
constexpr GWCHAR kCR = 0x0D;

inline int FormOf(int encoding) { return encoding & GuMemFile::EncodingFormMask; }

inline uint64_t BlockSize() { return duvuro::detail::g_memFileBlockSize; }

// Line reading in place over units of C: the line from unit *at to its end
// (LF, CR LF, or a zero unit, which takes a following LF with it); *at moves
// past the line end. A lone CR is part of the line.
template <class C>
size_t NextLine(const C* text, size_t count, size_t* at)
{
    const size_t start = *at;
    size_t i = start;
    while (i < count && text[i] != 0 && text[i] != C(kLF) &&
           !(text[i] == C(kCR) && i + 1 < count && text[i + 1] == C(kLF)))
        ++i;
    const size_t length = i - start;
    if (i < count) {
        if (text[i] == C(kCR))
            i += 2;
        else if (text[i] == C(kLF))
            i += 1;
        else if (++i < count && text[i] == C(kLF))
            ++i;
    }
    *at = i;
    return length;
}

inline int ClampToInt(uint64_t n) { return n > uint64_t(INT32_MAX) ? INT32_MAX : int(n); }

} // namespace

namespace duvuro {
namespace detail {
uint64_t g_memFileBlockSize = kMemFileBlockDefault;
} // namespace detail
} // namespace duvuro

GU_IMPLEMENT_DYNCREATE(GuMemFile, GuFile)

// ---- construction and content -------------------------------------------------------------

GuMemFile::GuMemFile(bool wide, size_t growBy)
    : m_pContent(nullptr),
      m_nCapacity(0),
      m_iPosition(0),
      m_iSize(0),
      m_iGrowBy(int64_t(growBy)),
      m_bOwnsContent(false),
      m_nCharSize(wide ? 2 : 1),
      m_bDiskMode(false),
      m_eWriteEncoding(EncodingNone),
      m_eEncoding(EncodingNone)
{
    m_eActionType = GuFileActionReadWrite;
    const size_t n = std::min(growBy, kDefaultBlock);
    if (n == 0)
        return;
    m_pContent = static_cast<unsigned char*>(GuMemCalloc(n));
    if (m_pContent) {
        m_nCapacity = n;
        m_bOwnsContent = true;
    }
}

GuMemFile::GuMemFile(unsigned char* buffer, size_t size, bool wide, size_t growBy) : GuMemFile(wide, 0)
{
    if (buffer && size) {
        Attach(buffer, size, wide, growBy);
        return;
    }
    // Without a buffer: an empty file with room for growBy characters, owned
    // (handing out an unowned block nobody frees would leak it).
    m_iGrowBy = int64_t(growBy);
    const uint64_t n = uint64_t(growBy) * uint64_t(m_nCharSize);
    if (n == 0)
        return;
    m_pContent = static_cast<unsigned char*>(GuMemCalloc(n));
    if (m_pContent) {
        m_nCapacity = n;
        m_bOwnsContent = true;
    }
}

GuMemFile::GuMemFile(const GWCHAR* path, bool readWrite, Encoding encoding, bool wide, size_t growBy)
    : GuMemFile(wide, 0)
{
    SetFileEncoding(encoding);
    m_iGrowBy = readWrite ? int64_t(growBy) : 0;
    if (!path)
        return;
    if (readWrite)
        OpenReadWrite(path, false, false);
    else
        OpenRead(path, false);
}

GuMemFile::GuMemFile(const GuMemFile& other) : GuFile(other), m_pContent(nullptr), m_bOwnsContent(false)
{
    CopyFrom(other);
}

GuMemFile& GuMemFile::operator=(const GuMemFile& other)
{
    if (this == &other)
        return *this;
    GuMemFile::Close();
    GuFile::operator=(other);
    CopyFrom(other);
    return *this;
}

void GuMemFile::CopyFrom(const GuMemFile& other)
{
    m_nCapacity = other.m_nCapacity;
    m_iPosition = other.m_iPosition;
    m_iSize = other.m_iSize;
    m_iGrowBy = other.m_iGrowBy;
    m_nCharSize = other.m_nCharSize;
    m_bDiskMode = other.m_bDiskMode;
    m_eWriteEncoding = other.m_eWriteEncoding;
    m_eEncoding = other.m_eEncoding;
    m_eActionType = other.m_eActionType;
    m_pContent = other.m_pContent;
    m_bOwnsContent = other.m_bOwnsContent;
    if (m_bOwnsContent && m_pContent) {
        // Content of its own, with the zero character that loaded content
        // ends with.
        const uint64_t n = uint64_t(m_iSize) + uint64_t(m_nCharSize);
        m_pContent = static_cast<unsigned char*>(GuMemCalloc(n));
        if (m_pContent) {
            std::memcpy(m_pContent, other.m_pContent, size_t(m_iSize));
            m_nCapacity = n;
        } else {
            m_nCapacity = 0;
            m_iSize = 0;
            m_iPosition = 0;
            m_bOwnsContent = false;
        }
    }
}

GuMemFile::~GuMemFile() { GuMemFile::Close(); }

void GuMemFile::ReleaseContent()
{
    if (m_bOwnsContent)
        GuMemFree(m_pContent);
    m_pContent = nullptr;
    m_bOwnsContent = false;
    m_nCapacity = 0;
    m_iPosition = 0;
    m_iSize = 0;
}

bool GuMemFile::MakeEmptyContent()
{
    ReleaseContent();
    m_pContent = static_cast<unsigned char*>(GuMemCalloc(uint64_t(m_nCharSize)));
    if (!m_pContent)
        return false;
    m_nCapacity = uint64_t(m_nCharSize);
    m_bOwnsContent = true;
    return true;
}

bool GuMemFile::Create(bool, size_t size)
{
    GuMemFile::Close();
    const size_t n = size ? size : kDefaultBlock;
    m_pContent = static_cast<unsigned char*>(GuMemCalloc(n));
    if (!m_pContent) {
        GuSetError(GU_ERR_OUT_OF_MEMORY);
        return false;
    }
    m_nCapacity = n;
    m_iGrowBy = int64_t(n);
    m_bOwnsContent = true;
    m_eActionType = GuFileActionReadWrite;
    GuResetError();
    return true;
}

bool GuMemFile::Attach(unsigned char* buffer, size_t size, bool wide, size_t growBy)
{
    if (!buffer || size == 0)
        return false;
    GuMemFile::Close();
    m_pContent = buffer;
    m_bOwnsContent = false;
    m_nCapacity = size;
    m_iSize = int64_t(size);
    m_iPosition = 0;
    m_iGrowBy = int64_t(growBy);
    m_eActionType = growBy ? GuFileActionReadWrite : GuFileActionRead;
    m_nCharSize = wide ? 2 : 1;
    return true;
}

unsigned char* GuMemFile::Detach()
{
    unsigned char* content = m_pContent;
    m_pContent = nullptr;
    m_bOwnsContent = false;
    m_nCapacity = 0;
    m_iPosition = 0;
    m_iSize = 0;
    m_iGrowBy = 0;
    return content;
}

bool GuMemFile::EndDiskMode()
{
    if (!m_bDiskMode && !IsHandleOpen())
        return true;
    const _GuFileActionType type = m_eActionType;
    bool ok = GuFile::Close();
    if (!m_strReplaceTarget.IsEmpty()) {
        const GuString target(m_strReplaceTarget);
        m_strReplaceTarget.Empty();
        // The handle is closed already, so the replacement does not call
        // back into Close.
        ok = SecurePostWrite(target, ok);
        m_strFileName = target;
    }
    m_bDiskMode = false;
    m_eWriteEncoding = EncodingNone;
    m_eActionType = type;
    return ok;
}

bool GuMemFile::Close()
{
    const bool ok = EndDiskMode();
    ReleaseContent();
    m_iGrowBy = 0;
    return ok;
}

bool GuMemFile::SetTerminator()
{
    if (!m_pContent)
        return false;
    const uint64_t cs = uint64_t(m_nCharSize);
    const uint64_t chars = uint64_t(m_iSize) / cs;
    if (chars > 0) {
        const unsigned char* last = m_pContent + (chars - 1) * cs;
        if (last[0] == 0 && (cs == 1 || last[1] == 0))
            return true;
    }
    const uint64_t needed = uint64_t(m_iSize) + cs;
    if (needed > m_nCapacity) {
        unsigned char* block;
        if (m_bOwnsContent) {
            block = static_cast<unsigned char*>(GuMemRealloc(m_pContent, needed));
        } else {
            block = static_cast<unsigned char*>(GuMemAlloc(needed));
            if (block)
                std::memcpy(block, m_pContent, size_t(m_iSize));
        }
        if (!block)
            return false;
        m_pContent = block;
        m_bOwnsContent = true;
        m_nCapacity = needed;
    }
    std::memset(m_pContent + m_iSize, 0, size_t(cs));
    m_iSize = int64_t(needed);
    return true;
}

uint64_t GuMemFile::GetFileSize() { return uint64_t(m_iSize); }

uint64_t GuMemFile::GetCharacterCount() const { return m_pContent ? uint64_t(m_iSize) / uint64_t(m_nCharSize) : 0; }

bool GuMemFile::IsValid() { return m_pContent != nullptr || (m_bDiskMode && IsHandleOpen()); }

void GuMemFile::SetFileEncoding(Encoding encoding)
{
    const int form = FormOf(encoding);
    const int order = encoding & EncodingOrderMask;
    if (encoding == EncodingNone)
        m_eEncoding = EncodingNone;
    else if (form == EncodingAnsi || form == EncodingUTF8)
        m_eEncoding = Encoding(form);
    else if (form == EncodingUTF16 || form == EncodingUTF32)
        m_eEncoding = Encoding(form | (order ? order : EncodingLittleEndian));
    else
        m_eEncoding = encoding;
}

GuMemFile::Encoding GuMemFile::ResolveEncoding(Encoding request) const
{
    int form = FormOf(request);
    int order = request & EncodingOrderMask;
    if (form == 0) {
        form = FormOf(m_eEncoding);
        order = m_eEncoding & EncodingOrderMask;
    }
    if ((form == EncodingUTF16 || form == EncodingUTF32) && order == 0)
        order = EncodingLittleEndian;
    return Encoding(form | order);
}

// ---- reading from memory --------------------------------------------------------------------

bool GuMemFile::IsReadable() const
{
    return m_pContent && (m_eActionType == GuFileActionRead || m_eActionType == GuFileActionReadWrite);
}

bool GuMemFile::IsWritable() { return m_eActionType == GuFileActionWrite || m_eActionType == GuFileActionReadWrite; }

uint64_t GuMemFile::ReadItems(char* buffer, uint64_t count, uint64_t itemSize)
{
    if (!buffer || count == 0 || itemSize == 0 || !IsReadable() || m_iPosition >= m_iSize)
        return 0;
    const uint64_t n = std::min(count, uint64_t(m_iSize - m_iPosition) / itemSize);
    if (n == 0)
        return 0;
    std::memcpy(buffer, m_pContent + m_iPosition, size_t(n * itemSize));
    m_iPosition += int64_t(n * itemSize);
    return n;
}

int GuMemFile::ReadLine(const char*& line)
{
    if (!IsReadable() || m_nCharSize != 1)
        return -1;
    if (m_iPosition >= m_iSize)
        return 0;
    size_t at = size_t(m_iPosition);
    line = reinterpret_cast<const char*>(m_pContent) + at;
    const size_t n = NextLine(reinterpret_cast<const char*>(m_pContent), size_t(m_iSize), &at);
    m_iPosition = int64_t(at);
    return ClampToInt(n);
}

int GuMemFile::ReadLine(const GWCHAR*& line)
{
    if (!IsReadable() || m_nCharSize != 2)
        return -1;
    const size_t count = size_t(m_iSize) / 2;
    size_t at = size_t(m_iPosition) / 2;
    if (at >= count)
        return 0;
    const GWCHAR* text = reinterpret_cast<const GWCHAR*>(m_pContent);
    line = text + at;
    const size_t n = NextLine(text, count, &at);
    m_iPosition = int64_t(at * 2);
    return ClampToInt(n);
}

int GuMemFile::ReadLine(char* buffer, int size)
{
    if (!buffer || size < 1 || !IsReadable())
        return -1;
    if (m_iPosition >= m_iSize)
        return 0;
    const unsigned char* text = m_pContent;
    const size_t count = size_t(m_iSize);
    size_t i = size_t(m_iPosition);
    size_t copied = 0;
    while (i < count && copied + 1 < size_t(size) && text[i] != 0 && text[i] != kLF &&
           !(text[i] == kCR && i + 1 < count && text[i + 1] == kLF))
        buffer[copied++] = char(text[i++]);
    buffer[copied] = 0;
    // A line that filled the buffer goes on with the next call; one that
    // stopped at its end has the end consumed.
    if (i < count) {
        if (text[i] == kCR && i + 1 < count && text[i + 1] == kLF)
            i += 2;
        else if (text[i] == kLF)
            i += 1;
        else if (text[i] == 0 && ++i < count && text[i] == kLF)
            ++i;
    }
    m_iPosition = int64_t(i);
    return int(copied);
}

int GuMemFile::ReadLine(GWCHAR* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    char* narrow = static_cast<char*>(GuMemAlloc(uint64_t(size)));
    if (!narrow)
        return 0;
    const int n = ReadLine(narrow, size);
    if (n < 1) {
        GuMemFree(narrow);
        return -1;
    }
    GuConversionAllocator conversion;
    const GWCHAR* wide = conversion.AnsiToUnicode(narrow);
    int i = 0;
    for (; wide && i < n && wide[i]; ++i)
        buffer[i] = wide[i];
    for (; i < n; ++i)
        buffer[i] = 0;
    buffer[n] = 0;
    buffer[size - 1] = 0;
    GuMemFree(narrow);
    return n;
}

bool GuMemFile::ReadLine(GuString& line)
{
    if (!IsReadable())
        return false;
    // The end, told apart from an empty line before reading.
    if (uint64_t(m_iPosition) / uint64_t(m_nCharSize) >= uint64_t(m_iSize) / uint64_t(m_nCharSize))
        return false;
    int n;
    if (m_nCharSize == 2) {
        const GWCHAR* text = nullptr;
        n = ReadLine(text);
        if (n > 0)
            line.InitContent(text, size_t(n));
    } else {
        const char* text = nullptr;
        n = ReadLine(text);
        if (n > 0)
            line.InitContent(text, size_t(n));
    }
    if (n < 0)
        return false;
    if (n == 0)
        line.Empty();
    return true;
}

bool GuMemFile::IsEOF() { return m_pContent && m_iPosition == m_iSize; }

int64_t GuMemFile::Tell() { return m_bDiskMode ? GuFile::Tell() : m_iPosition; }

bool GuMemFile::Rewind()
{
    if (m_bDiskMode)
        return GuFile::Rewind();
    m_iPosition = 0;
    return true;
}

bool GuMemFile::SeekTo(int64_t offset, bool fromStart)
{
    if (m_bDiskMode)
        return GuFile::SeekTo(offset, fromStart);
    int64_t target = offset;
    if (!fromStart) {
        // Kept from wrapping: a move past either end is refused.
        if ((offset > 0 && m_iPosition > INT64_MAX - offset) || (offset < 0 && m_iPosition < INT64_MIN - offset))
            return false;
        target = m_iPosition + offset;
    }
    if (target < 0 || target > m_iSize)
        return false;
    m_iPosition = target;
    return true;
}

// ---- writing ------------------------------------------------------------------------------------

bool GuMemFile::Reserve(uint64_t needed)
{
    if (needed <= m_nCapacity)
        return true;
    if (m_iGrowBy <= 0)
        return false;
    const uint64_t step = uint64_t(m_iGrowBy);
    // Geometric growth, in whole steps: writing a large text line by line
    // costs a few copies, not one per step.
    uint64_t capacity = std::max(needed, m_nCapacity + std::max(step, m_nCapacity / 2));
    if (capacity > UINT64_MAX - step)
        return false;
    capacity = (capacity + step - 1) / step * step;
    unsigned char* block;
    if (m_bOwnsContent) {
        block = static_cast<unsigned char*>(GuMemRealloc(m_pContent, capacity));
    } else {
        // An attached buffer is the caller's: the content moves into a
        // block of its own, and the caller's buffer stays as it stands.
        block = static_cast<unsigned char*>(GuMemAlloc(capacity));
        if (block && m_pContent)
            std::memcpy(block, m_pContent, size_t(m_iSize));
    }
    if (!block)
        return false;
    m_pContent = block;
    m_bOwnsContent = true;
    m_nCapacity = capacity;
    return true;
}

int GuMemFile::WriteDiskEncoded(const unsigned char* data, uint64_t bytes, bool narrow, uint64_t* consumed)
{
    alignas(8) unsigned char scratch[kStreamScratch];
    const unsigned char* s = data;
    const unsigned char* end = data + bytes;
    int r;
    do {
        unsigned char* t = scratch;
        r = codec::EncodeBuffer(m_eWriteEncoding, narrow, &s, end, &t, scratch + sizeof scratch, true);
        const uint64_t n = uint64_t(t - scratch);
        if (n && GuFile::WriteItems(reinterpret_cast<const char*>(scratch), n, 1) != n)
            r = GuSourceIllegal;
    } while (r == GuTargetExhausted);
    *consumed = uint64_t(s - data);
    return r;
}

uint64_t GuMemFile::WriteItems(const char* data, uint64_t count, uint64_t itemSize)
{
    if (!data || count == 0 || itemSize == 0)
        return 0;
    if (m_bDiskMode) {
        if (m_eWriteEncoding == EncodingNone)
            return GuFile::WriteItems(data, count, itemSize);
        if (!IsHandleOpen() || count > UINT64_MAX / itemSize)
            return 0;
        uint64_t consumed = 0;
        if (WriteDiskEncoded(reinterpret_cast<const unsigned char*>(data), count * itemSize, itemSize == 1,
                             &consumed) != GuConversionOK) {
            // Mended: text that could not be encoded leaves the stream
            // incomplete, like a short write, so that closing it does not
            // put it in place of the file it replaces.
            WriteFailed();
            return 0;
        }
        return consumed / itemSize;
    }
    if (!IsValid() || !IsWritable())
        return 0;
    if (count > uint64_t(INT64_MAX - m_iPosition) / itemSize)
        return 0;
    const uint64_t bytes = count * itemSize;
    if (!Reserve(uint64_t(m_iPosition) + bytes))
        return 0;
    std::memcpy(m_pContent + m_iPosition, data, size_t(bytes));
    m_iPosition += int64_t(bytes);
    m_iSize = std::max(m_iSize, m_iPosition);
    return count;
}

int GuMemFile::WriteLine(const char* text)
{
    if (!text || !IsValid() || !IsWritable())
        return -1;
    if (m_nCharSize != 1) {
        GuConversionAllocator conversion;
        const GWCHAR* wide = conversion.AnsiToUnicode(text);
        return wide ? WriteLine(wide) : -1;
    }
    const uint64_t n = std::strlen(text);
    uint64_t written = n ? WriteItems(text, n, 1) : 0;
    if (written != n)
        return -1;
    if (IsAddingEOL()) {
        const uint64_t e = std::strlen(m_szEOL);
        if (WriteItems(m_szEOL, e, 1) != e)
            return -1;
        written += e;
    }
    return ClampToInt(written);
}

int GuMemFile::WriteLine(const GWCHAR* text)
{
    if (!text || !IsValid() || !IsWritable())
        return -1;
    if (m_nCharSize == 1) {
        GuConversionAllocator conversion;
        const char* narrow = conversion.UnicodeToAnsi(text);
        return narrow ? WriteLine(narrow) : -1;
    }
    const uint64_t n = GuWcsLen(text);
    uint64_t written = n ? WriteItems(reinterpret_cast<const char*>(text), n, 2) : 0;
    if (written != n)
        return -1;
    if (IsAddingEOL()) {
        GWCHAR eol[3] = {0, 0, 0};
        uint64_t e = 0;
        while (e < 2 && m_szEOL[e])
            eol[e] = GWCHAR(static_cast<unsigned char>(m_szEOL[e])), ++e;
        if (WriteItems(reinterpret_cast<const char*>(eol), e, 2) != e)
            return -1;
        written += e;
    }
    return ClampToInt(written);
}

int GuMemFile::WriteLineFormatted(const GWCHAR* format, ...)
{
    if (!format)
        return -1;
    GuString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    return WriteLine(static_cast<const GWCHAR*>(text));
}

int GuMemFile::WriteLines(GuTemplateArray<GuString, GuCRTAllocator>& lines)
{
    int64_t total = 0;
    for (size_t i = 0; i < lines.GetSize(); ++i) {
        const int n =
            m_nCharSize == 2 ? WriteLine(static_cast<const GWCHAR*>(lines[i])) : WriteLine(lines[i].GetAnsiBuffer());
        if (n < 0)
            return -1;
        total += n;
    }
    return ClampToInt(uint64_t(total));
}

// ---- streaming ------------------------------------------------------------------------------------

int GuMemFile::CreateEncoded(const GWCHAR* path, Encoding encoding, bool truncate)
{
    if (!path || !*path) {
        GuSetError(GU_ERR_INVALID_ARGUMENT);
        return GU_ERR_INVALID_ARGUMENT;
    }
    const GuString target(path);
    GuMemFile::Close();
    Encoding resolved = ResolveEncoding(encoding);
    m_strFileName = target;
    bool withMark = true;
    const bool exists = GuPathFileExistsW(target);
    if (exists && !truncate && GuFileUtl::GetFileSize(target) > 0) {
        // Text appended to a file must be in the file's own encoding, or
        // the file no longer reads back; nothing already stored is lost.
        withMark = false;
        unsigned char head[4];
        uint64_t got = 0;
        GuFile probe;
        if (probe.OpenRead(target, false) == 0) {
            got = probe.ReadItems(reinterpret_cast<char*>(head), sizeof head, 1);
            probe.Close();
        }
        const int found = got >= 2 ? GuDetectBom(head, size_t(got), nullptr) : 0;
        const int form = FormOf(resolved);
        if (found)
            resolved = Encoding(found);
        else if (form == EncodingUTF16 || form == EncodingUTF32)
            resolved = EncodingUTF8; // units without a mark would read as ANSI
    }
    m_eWriteEncoding = EncodingNone;
    int r;
    if (exists && truncate) {
        // Started anew beside the old file, which stays whole until the
        // stream is closed.
        const GuString beside = HasWritePermission() ? GuFileUtl::GetFreeFileName(target, false) : GuString();
        if (beside.IsEmpty()) {
            GuSetError(GU_ERR_OPEN_FAILED, u"%s", static_cast<const GWCHAR*>(target));
            return GU_ERR_OPEN_FAILED;
        }
        r = GuFile::Open(beside, GuFileActionWrite, false, true);
        if (r == 0)
            m_strReplaceTarget = target;
    } else {
        r = GuFile::Open(target, GuFileActionWrite, false, truncate);
        // Mended: a file started anew is completed like a replacement, so
        // that one whose writes fell short is removed when the stream is
        // closed instead of being left, cut, under its name.
        if (r == 0 && truncate)
            m_strReplaceTarget = target;
    }
    if (r != 0)
        return r;
    m_bDiskMode = true;
    if (resolved != EncodingNone) {
        unsigned char mark[4];
        const size_t n = withMark ? codec::MarkBytes(resolved, mark) : 0;
        if (n)
            GuFile::WriteItems(reinterpret_cast<const char*>(mark), n, 1);
        m_eWriteEncoding = resolved;
    }
    return 0;
}

// ---- committing -----------------------------------------------------------------------------------

namespace {

// The blocks of a commit: encoded content gathered into blocks of the
// format's size, each scrambled on its own when the key is positive, and
// written as they fill.
class CommitBlocks {
public:
    CommitBlocks(GuFile* file, unsigned char* block, int key) : m_file(file), m_block(block), m_key(key) {}

    bool Write(const unsigned char* data, size_t n)
    {
        return n == 0 || m_file->WriteItems(reinterpret_cast<const char*>(data), n, 1) == n;
    }

    // Encodes the whole content.
    bool Encode(int encoding, bool narrow, const unsigned char* s, const unsigned char* end)
    {
        const size_t block = size_t(BlockSize());
        size_t used = 0;
        int r;
        do {
            unsigned char* t = m_block + used;
            r = codec::EncodeBuffer(encoding, narrow, &s, end, &t, m_block + block + kCommitSlack, true);
            used = size_t(t - m_block);
            while (used >= block) {
                if (!Flush(block))
                    return false;
                std::memmove(m_block, m_block + block, used - block);
                used -= block;
            }
        } while (r == GuTargetExhausted);
        return r == GuConversionOK && Flush(used);
    }

private:
    bool Flush(size_t n)
    {
        if (m_key > 0) {
            int state = m_key;
            GuEncryptBytes(m_block, int(n), &state);
        }
        return Write(m_block, n);
    }

    GuFile* m_file;
    unsigned char* m_block;
    int m_key;
};

// The encoding that the loader will find at the start of content written
// in an encoding and scrambled with a positive key: it looks at the first
// four bytes after the check block, the plain mark and then scrambled
// content.
int FoundOnLoad(int encoding, const unsigned char* content, uint64_t size, bool narrow, int key)
{
    alignas(8) unsigned char head[80];
    const size_t markLength = codec::MarkBytes(encoding, head);
    // Eight units give at least four bytes unless the content is shorter.
    const uint64_t prefix = std::min<uint64_t>(size, narrow ? 4 : 16);
    const unsigned char* s = content;
    unsigned char* t = head + markLength;
    if (codec::EncodeBuffer(encoding, narrow, &s, content + prefix, &t, head + sizeof head, prefix == size) ==
        GuSourceIllegal)
        return -1; // the commit fails on it anyway
    const size_t n = std::min<size_t>(4, size_t(t - head));
    if (n > markLength) {
        int state = key;
        GuEncryptBytes(head + markLength, int(n - markLength), &state);
    }
    return GuDetectBom(head, n, nullptr);
}

// Scrambled content can begin with bytes that, after its mark or in place
// of one, read as another mark: ANSI (which has none) as any, UTF-16
// little-endian followed by 00 00 as UTF-32. The same text then goes in an
// encoding whose mark reads as itself whatever follows.
GuMemFile::Encoding UnambiguousEncoding(GuMemFile::Encoding encoding, const unsigned char* content, uint64_t size,
                                        bool narrow, int key)
{
    unsigned char mark[4];
    const size_t markLength = codec::MarkBytes(encoding, mark);
    const int meant = markLength ? GuDetectBom(mark, markLength, nullptr) : 0;
    const int found = FoundOnLoad(encoding, content, size, narrow, key);
    if (found < 0 || found == meant)
        return encoding;
    if (FormOf(encoding) == GuMemFile::EncodingAnsi)
        return GuMemFile::EncodingUTF8;
    if (encoding == GuMemFile::EncodingUTF16LE)
        return GuMemFile::EncodingUTF16BE;
    return encoding;
}

} // namespace

bool GuMemFile::CommitModifications(const GWCHAR* path, Encoding encoding, int key)
{
    if (!IsValid())
        return false;
    Encoding resolved = ResolveEncoding(encoding);
    if (FormOf(resolved) == 0)
        resolved = EncodingAnsi;
    const bool ownPath = !path || !*path;
    if (ownPath && m_bDiskMode && IsHandleOpen()) {
        // The stream began with its own mark and holds what was written:
        // committing ends it. A key cannot scramble what is already out.
        const bool ok = GuMemFile::Close();
        return ok && key == 0;
    }
    const GuString target(ownPath ? static_cast<const GWCHAR*>(m_strFileName) : path);
    if (target.IsEmpty())
        return false;
    unsigned char* block = static_cast<unsigned char*>(GuMemAlloc(BlockSize() + kCommitSlack));
    if (!block) {
        GuSetError(GU_ERR_OUT_OF_MEMORY, u"%s", static_cast<const GWCHAR*>(target));
        return false;
    }
    GuFile out(target);
    if (!out.SecurePreWrite(true)) {
        GuMemFree(block);
        return false;
    }
    const bool narrow = m_nCharSize == 1;
    const unsigned char* content = m_pContent ? m_pContent : block;
    const uint64_t size = m_pContent ? uint64_t(m_iSize) : 0;
    CommitBlocks blocks(&out, block, key);
    bool ok = true;
    if (key != 0) {
        unsigned char check[kMarkerSize];
        std::memcpy(check, kMarker, kMarkerSize);
        int state = key;
        GuEncryptBytes(check, int(kMarkerSize), &state);
        ok = blocks.Write(kMarker, kMarkerSize) && blocks.Write(check, kMarkerSize);
    }
    if (key > 0)
        resolved = UnambiguousEncoding(resolved, content, size, narrow, key);
    unsigned char mark[4];
    const size_t markLength = codec::MarkBytes(resolved, mark);
    ok = ok && blocks.Write(mark, markLength);
    ok = ok && blocks.Encode(resolved, narrow, content, content + size);
    GuMemFree(block);
    return out.SecurePostWrite(target, ok);
}
