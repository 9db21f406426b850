// GuAsciiFile: line reading (buffered in place, or from the handle) and
// line writing.
#include "duvuro/guasciifile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__amd64__))
#define DUVURO_ASCII_SSE2 1
#include <emmintrin.h>
#else
#define DUVURO_ASCII_SSE2 0
#endif

#include "duvuro/detail/guunits.h"
#include "duvuro/guconv.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gumem.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

// The first block of an unbuffered line; it doubles whenever it is full.
const int64_t kFirstLineBlock = 4096;
// Lines up to this long are written together with their line end.
const size_t kJoinedLine = 512;
// What a descriptor is read ahead by when lines are read through it.
const size_t kReadAheadBlock = 65536;
// What the lines written to a stream are gathered in: the size of the
// stream's own buffer in the common runtimes, so that a line reaches the
// system no later than a block's worth after it was written.
const size_t kWriteBehindBlock = 8192;

// The files holding gathered lines, for the push at exit. Never freed: an
// exit handler of another library may still write lines after ours ran.
std::mutex& WriteBehindLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::vector<const GuAsciiFile*>& WriteBehindFiles()
{
    static std::vector<const GuAsciiFile*>* files = new std::vector<const GuAsciiFile*>;
    return *files;
}

// The first LF or zero byte in [p, end), or end: where a buffered line ends.
// One pass, 16 bytes at a time where SSE2 is there.
inline const char* FindLineEnd(const char* p, const char* end)
{
#if DUVURO_ASCII_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned hits = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, zero))));
        if (hits)
            return p + __builtin_ctz(hits);
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != 0)
        ++p;
    return p;
}

int ClampToInt(int64_t n) { return n > INT_MAX ? INT_MAX : int(n); }

// Writes the lines of either array kind in turn: -1 at the first that
// fails, else the bytes written.
template <class Lines>
int WriteEachLine(GuAsciiFile& file, Lines& lines)
{
    int64_t total = 0;
    for (size_t i = 0; i < lines.GetCount(); ++i) {
        const int n = file.WriteLine(static_cast<const GWCHAR*>(lines[i]));
        if (n < 0)
            return -1;
        total += n;
    }
    return ClampToInt(total);
}

} // namespace

GU_IMPLEMENT_DYNAMIC(GuAsciiFile, GuFile)

GuAsciiFile::GuAsciiFile(const GWCHAR* path)
    : GuFile(path),
      m_nCurrentLine(0),
      m_bBufferingMode(false),
      m_pBuffer(nullptr),
      m_iBufferPos(0),
      m_iBufferSize(0),
      m_bBufferedOpen(false),
      m_pBufferShare(nullptr),
      m_pReadAhead(nullptr),
      m_nAheadPos(0),
      m_nAheadEnd(0),
      m_bNoReadAhead(false),
      m_pWriteBehind(nullptr),
      m_nWriteBehind(0)
{
}

GuAsciiFile::GuAsciiFile(bool buffered, const GWCHAR* path) : GuAsciiFile(path) { m_bBufferingMode = buffered; }

// A copy shares the descriptor: the original puts it back where its lines
// end before the copy takes it, and neither reads ahead from then on.
GuAsciiFile::GuAsciiFile(const GuAsciiFile& other)
    : GuFile((other.SyncReadAhead(), other)),
      m_nCurrentLine(other.m_nCurrentLine),
      m_bBufferingMode(other.m_bBufferingMode),
      m_pBuffer(nullptr),
      m_iBufferPos(0),
      m_iBufferSize(0),
      m_bBufferedOpen(other.m_bBufferedOpen),
      m_pBufferShare(nullptr),
      m_pReadAhead(nullptr),
      m_nAheadPos(0),
      m_nAheadEnd(0),
      m_bNoReadAhead(true),
      m_pWriteBehind(nullptr),
      m_nWriteBehind(0)
{
    other.m_bNoReadAhead = true;
    ShareBufferOf(other);
}

GuAsciiFile& GuAsciiFile::operator=(const GuAsciiFile& other)
{
    if (this == &other)
        return *this;
    DropBuffer(true);
    SyncReadAhead();
    FreeReadAhead();
    other.SyncReadAhead();
    GuFile::operator=(other);
    m_nCurrentLine = other.m_nCurrentLine;
    m_bBufferingMode = other.m_bBufferingMode;
    m_bBufferedOpen = other.m_bBufferedOpen;
    other.m_bNoReadAhead = true;
    m_bNoReadAhead = true;
    ShareBufferOf(other);
    return *this;
}

GuAsciiFile::~GuAsciiFile()
{
    DropBuffer(true);
    SyncReadAhead();
    FreeReadAhead();
}

void GuAsciiFile::SyncReadAhead() const
{
    if (m_nWriteBehind > 0)
        PushWriteBehind();
    if (m_nAheadEnd > m_nAheadPos && !m_bStreamMode && m_iFileDescriptor >= 0)
        os::FdSeek(m_iFileDescriptor, -int64_t(m_nAheadEnd - m_nAheadPos), os::SeekFrom::Current);
    m_nAheadPos = 0;
    m_nAheadEnd = 0;
}

void GuAsciiFile::ListWriteBehind() const
{
    const std::lock_guard<std::mutex> hold(WriteBehindLock());
    static const bool registered = std::atexit(PushAllAtExit) == 0;
    (void)registered;
    WriteBehindFiles().push_back(this);
}

void GuAsciiFile::UnlistWriteBehind() const
{
    const std::lock_guard<std::mutex> hold(WriteBehindLock());
    std::vector<const GuAsciiFile*>& files = WriteBehindFiles();
    const auto at = std::find(files.begin(), files.end(), this);
    if (at != files.end())
        files.erase(at);
}

// Runs before the runtime writes what its streams hold, so the lines go
// out with the rest.
void GuAsciiFile::PushAllAtExit()
{
    std::vector<const GuAsciiFile*> files;
    {
        const std::lock_guard<std::mutex> hold(WriteBehindLock());
        files = WriteBehindFiles();
    }
    for (const GuAsciiFile* f : files)
        f->PushWriteBehind();
}

bool GuAsciiFile::PushWriteBehind() const
{
    const size_t n = m_nWriteBehind;
    if (n == 0)
        return true;
    m_nWriteBehind = 0;
    // The object is only ever const here while a caller looks at its
    // handle; what it gathered is its own writing, not a change of state
    // that caller could see.
    GuAsciiFile* self = const_cast<GuAsciiFile*>(this);
    return self->GuFile::WriteItems(m_pWriteBehind, n, 1) == n;
}

void GuAsciiFile::FreeReadAhead() const
{
    GuMemFree(m_pReadAhead);
    m_pReadAhead = nullptr;
    if (m_pWriteBehind)
        UnlistWriteBehind();
    GuMemFree(m_pWriteBehind);
    m_pWriteBehind = nullptr;
    m_nWriteBehind = 0;
    m_nAheadPos = 0;
    m_nAheadEnd = 0;
}

void GuAsciiFile::ShareBufferOf(const GuAsciiFile& other)
{
    m_pBuffer = nullptr;
    m_iBufferPos = 0;
    m_iBufferSize = 0;
    if (!other.m_pBuffer)
        return;
    if (!other.m_pBufferShare)
        other.m_pBufferShare = new (std::nothrow) int(1);
    if (!other.m_pBufferShare)
        return; // no count, no sharing: the copy reads as empty
    ++*other.m_pBufferShare;
    m_pBufferShare = other.m_pBufferShare;
    m_pBuffer = other.m_pBuffer;
    m_iBufferPos = other.m_iBufferPos;
    m_iBufferSize = other.m_iBufferSize;
}

void GuAsciiFile::DropBuffer(bool freeIt)
{
    if (m_pBufferShare) {
        const bool last = --*m_pBufferShare == 0;
        if (last)
            delete m_pBufferShare;
        m_pBufferShare = nullptr;
        if (!last) {
            m_pBuffer = nullptr;
            return;
        }
    }
    if (freeIt)
        GuMemFree(m_pBuffer);
    m_pBuffer = nullptr;
}

void GuAsciiFile::ResetBufferedReading(bool freeBuffer)
{
    m_nCurrentLine = 0;
    DropBuffer(freeBuffer);
    m_iBufferPos = 0;
    m_iBufferSize = 0;
}

// ---- the GuFile operations ---------------------------------------------------------------

int GuAsciiFile::OpenRead(const GWCHAR* path, bool large)
{
    const int result = GuFile::OpenRead(path, large);
    // Bytes read ahead belong to a descriptor this object no longer holds.
    m_nAheadPos = 0;
    m_nAheadEnd = 0;
    if (result != 0 || !m_bBufferingMode)
        return result;
    int64_t size = HandleSize();
    if (size < 0)
        size = int64_t(GuFile::GetFileSize());
    char* block = uint64_t(size) < uint64_t(SIZE_MAX) ? static_cast<char*>(GuMemAlloc(uint64_t(size) + 1)) : nullptr;
    if (!block) {
        // An open file without its buffer would read as empty: say so.
        const GuString name(m_strFileName);
        Close();
        GuSetError(GU_ERR_OUT_OF_MEMORY, u"%s", static_cast<const GWCHAR*>(name));
        return GU_ERR_OUT_OF_MEMORY;
    }
    // The bytes actually read make the buffer, so a file that shrank (or
    // one whose size the file system does not know) leaves no stale bytes.
    const uint64_t got = size > 0 ? ReadItems(block, uint64_t(size), 1) : 0;
    block[got] = 0;
    m_pBuffer = block;
    m_iBufferSize = int64_t(got);
    m_iBufferPos = std::min(m_iBufferPos, m_iBufferSize);
    m_bBufferedOpen = true;
    return 0;
}

bool GuAsciiFile::Close()
{
    if (m_bBufferedOpen && m_eActionType == GuFileActionRead)
        ResetBufferedReading(true);
    m_bBufferedOpen = false;
    // A block that cannot be written makes the close fall short as well.
    const bool pushed = PushWriteBehind();
    SyncReadAhead();
    FreeReadAhead();
    return GuFile::Close() && pushed;
}

bool GuAsciiFile::Rewind()
{
    m_nCurrentLine = 0;
    m_iBufferPos = 0;
    return GuFile::Rewind();
}

bool GuAsciiFile::SeekTo(int64_t offset, bool fromStart)
{
    if (!IsBufferedReading()) {
        SyncReadAhead();
        return GuFile::SeekTo(offset, fromStart);
    }
    const int64_t base = fromStart ? 0 : m_iBufferPos;
    if (offset < -base || offset > m_iBufferSize - base)
        return false;
    m_iBufferPos = base + offset;
    return true;
}

int64_t GuAsciiFile::Tell()
{
    if (IsBufferedReading())
        return m_iBufferPos;
    PushWriteBehind();
    const int64_t at = GuFile::Tell();
    // The descriptor stands past the bytes read ahead of the lines.
    return at >= 0 ? at - int64_t(m_nAheadEnd - m_nAheadPos) : at;
}

uint64_t GuAsciiFile::GetFileSize()
{
    if (IsBufferedReading())
        return uint64_t(m_iBufferSize);
    // The size the file system gives includes what the stream holds only
    // as far as it has reached the system, as GuFile's does.
    PushWriteBehind();
    return GuFile::GetFileSize();
}

bool GuAsciiFile::IsEOF()
{
    PushWriteBehind();
    if (!IsBufferedReading())
        return m_nAheadEnd > m_nAheadPos ? false : GuFile::IsEOF();
    return m_pBuffer && m_iBufferPos == m_iBufferSize;
}

uint64_t GuAsciiFile::ReadItems(char* buffer, uint64_t count, uint64_t itemSize)
{
    SyncReadAhead();
    return GuFile::ReadItems(buffer, count, itemSize);
}

uint64_t GuAsciiFile::WriteItems(const char* data, uint64_t count, uint64_t itemSize)
{
    SyncReadAhead();
    return GuFile::WriteItems(data, count, itemSize);
}

int GuAsciiFile::GetFileDescriptor() const
{
    SyncReadAhead();
    return m_iFileDescriptor;
}

bool GuAsciiFile::ConvertToStream()
{
    SyncReadAhead();
    return GuFile::ConvertToStream();
}

std::FILE* GuAsciiFile::GetFileStream() const
{
    SyncReadAhead();
    return m_pFileStream;
}

bool GuAsciiFile::ConvertToDescriptor()
{
    SyncReadAhead();
    return GuFile::ConvertToDescriptor();
}

const char* GuAsciiFile::GetBuffer() const { return IsHandleOpen() && m_bBufferingMode ? m_pBuffer : nullptr; }

uint64_t GuAsciiFile::GetCurrentLine() const { return IsHandleOpen() && m_bBufferingMode ? m_nCurrentLine : 0; }

// ---- reading lines -------------------------------------------------------------------------

void GuAsciiFile::ConsumeLineEnd()
{
    int64_t pos = m_iBufferPos;
    if (pos >= m_iBufferSize)
        return; // the zero byte after the data ends the last line
    char* buf = m_pBuffer;
    switch (buf[pos]) {
    case '\r':
        // A CR alone is text, where a caller's buffer has cut the line.
        if (buf[pos + 1] != '\n')
            return;
        buf[pos] = 0;
        pos += 2;
        break;
    case '\n':
        buf[pos] = 0;
        pos += 1;
        break;
    case 0:
        pos += 1;
        if (pos < m_iBufferSize && buf[pos] == '\n')
            pos += 1;
        break;
    default:
        return; // a line cut by the caller's buffer goes on
    }
    m_iBufferPos = pos;
    ++m_nCurrentLine;
}

bool GuAsciiFile::ReadLine(const char*& line)
{
    if (!m_bBufferedOpen || !CanRead() || !m_pBuffer || m_iBufferPos >= m_iBufferSize)
        return false;
    char* start = m_pBuffer + m_iBufferPos;
    const char* end = m_pBuffer + m_iBufferSize;
    // The line ends at the first LF or zero byte; a CR right before the LF
    // belongs to the line end.
    const char* stop = FindLineEnd(start, end);
    size_t n = size_t(stop - start);
    if (stop < end && *stop == '\n' && n > 0 && start[n - 1] == '\r')
        --n;
    line = start;
    m_iBufferPos += int64_t(n);
    ConsumeLineEnd();
    return true;
}

int64_t GuAsciiFile::ReadRawLine(char* out, int64_t max, bool* lineEnd, bool* atEnd)
{
    *lineEnd = false;
    *atEnd = false;
    if (max <= 0)
        return 0;
    if (m_bStreamMode) {
        // fgets finds the LF inside the stream's buffer. Its length is not
        // told, so a mark at the last place shows a buffer filled to the
        // end, and a zero byte before the LF is counted as stored (the text
        // ends there for every caller, and no CR before it is taken for
        // the line end's).
        BeforeStreamRead();
        const int64_t room = std::min<int64_t>(max, INT_MAX - 1);
        out[room] = 1;
        if (!std::fgets(out, int(room + 1), m_pFileStream)) {
            *atEnd = true;
            return 0;
        }
        if (out[room] == 0) {
            if (out[room - 1] != '\n')
                return room;
            *lineEnd = true;
            return room - 1;
        }
        const int64_t len = int64_t(std::strlen(out));
        if (std::feof(m_pFileStream)) {
            *atEnd = true;
            return len > 0 ? len : 1;
        }
        *lineEnd = true;
        return len > 0 && out[len - 1] == '\n' ? len - 1 : len + 1;
    }
    return m_bNoReadAhead ? ReadPutBackLine(out, max, lineEnd, atEnd) : ReadAheadLine(out, max, lineEnd, atEnd);
}

int64_t GuAsciiFile::ReadAheadLine(char* out, int64_t max, bool* lineEnd, bool* atEnd)
{
    if (!m_pReadAhead) {
        m_pReadAhead = static_cast<char*>(GuMemAlloc(kReadAheadBlock));
        m_nAheadPos = 0;
        m_nAheadEnd = 0;
        if (!m_pReadAhead)
            return ReadPutBackLine(out, max, lineEnd, atEnd);
    }
    int64_t n = 0;
    while (n < max) {
        if (m_nAheadPos == m_nAheadEnd) {
            const int64_t got = os::FdRead(m_iFileDescriptor, m_pReadAhead, kReadAheadBlock);
            m_nAheadPos = 0;
            m_nAheadEnd = got > 0 ? size_t(got) : 0;
            if (got <= 0) {
                *atEnd = true;
                break;
            }
        }
        const char* from = m_pReadAhead + m_nAheadPos;
        const size_t have = m_nAheadEnd - m_nAheadPos;
        const size_t look = std::min<size_t>(have, size_t(max - n));
        if (const char* lf = static_cast<const char*>(std::memchr(from, '\n', look))) {
            const size_t used = size_t(lf - from);
            std::memcpy(out + n, from, used);
            m_nAheadPos += used + 1;
            *lineEnd = true;
            return n + int64_t(used);
        }
        std::memcpy(out + n, from, look);
        m_nAheadPos += look;
        n += int64_t(look);
    }
    return n;
}

int64_t GuAsciiFile::ReadPutBackLine(char* out, int64_t max, bool* lineEnd, bool* atEnd)
{
    // Reads ahead in growing blocks straight into the caller's buffer and
    // puts back what follows the LF: two calls a line, never one a byte.
    int64_t n = 0;
    int64_t block = 256;
    while (n < max) {
        const int64_t want = std::min(block, max - n);
        const int64_t got = os::FdRead(m_iFileDescriptor, out + n, size_t(want));
        if (got <= 0) {
            *atEnd = true;
            break;
        }
        if (const char* lf = static_cast<const char*>(std::memchr(out + n, '\n', size_t(got)))) {
            const int64_t used = int64_t(lf - (out + n));
            const int64_t back = got - used - 1;
            if (back > 0)
                os::FdSeek(m_iFileDescriptor, -back, os::SeekFrom::Current);
            *lineEnd = true;
            return n + used;
        }
        n += got;
        if (got < want) {
            *atEnd = true;
            break;
        }
        block = std::min<int64_t>(block * 2, 65536);
    }
    return n;
}

bool GuAsciiFile::ReadLine(GuString& line)
{
    // An open file is read the way it was opened; a closed one by the flag.
    if (IsHandleOpen() ? m_bBufferedOpen : m_bBufferingMode) {
        const char* text = nullptr;
        if (!ReadLine(text)) {
            line.Empty();
            return false;
        }
        line = text;
        return true;
    }
    if (!IsHandleOpen() || m_eActionType != GuFileActionRead)
        return false;
    line.Empty();
    ++m_nCurrentLine;
    char local[kFirstLineBlock];
    char* bytes = local;
    char* heap = nullptr;
    int64_t room = kFirstLineBlock;
    int64_t n = 0;
    bool lineEnd = false, atEnd = false;
    for (;;) {
        // One byte of the room stays free for the terminator.
        n += ReadRawLine(bytes + n, room - 1 - n, &lineEnd, &atEnd);
        if (lineEnd || atEnd)
            break;
        char* grown = static_cast<char*>(GuMemRealloc(heap, uint64_t(room) * 2));
        if (!grown) {
            GuMemFree(heap);
            return false;
        }
        if (!heap)
            std::memcpy(grown, local, size_t(n));
        heap = bytes = grown;
        room *= 2;
    }
    if (lineEnd && n > 0 && bytes[n - 1] == '\r')
        --n;
    bytes[n] = 0;
    // The same narrow decoding as buffered reading, so both give one text.
    line = bytes;
    GuMemFree(heap);
    return lineEnd || n > 0;
}

int GuAsciiFile::ReadLine(char* buffer, int size)
{
    if (!buffer || size <= 0 || !CanRead())
        return -1;
    if (!IsBufferedReading()) {
        ++m_nCurrentLine;
        bool lineEnd = false, atEnd = false;
        int64_t n = ReadRawLine(buffer, size - 1, &lineEnd, &atEnd);
        if (n == 0 && atEnd)
            return -1;
        if (lineEnd && n > 0 && buffer[n - 1] == '\r')
            --n;
        buffer[n] = 0;
        return int(std::strlen(buffer));
    }
    if (!m_pBuffer)
        return -1;
    if (m_iBufferPos >= m_iBufferSize)
        return 0;
    const char* buf = m_pBuffer;
    const int64_t stop = std::min(m_iBufferSize, m_iBufferPos + int64_t(size - 1));
    // The copy ends at a zero byte, an LF or a CR followed by an LF: a CR
    // that the size leaves as the last byte to copy still sees the LF after
    // it (the buffer holds a zero byte after the data).
    const char* at = FindLineEnd(buf + m_iBufferPos, buf + stop);
    if (at > buf + m_iBufferPos && at[-1] == '\r' && *at == '\n')
        --at;
    int64_t pos = int64_t(at - buf);
    const size_t n = size_t(pos - m_iBufferPos);
    std::memcpy(buffer, buf + m_iBufferPos, n);
    buffer[n] = 0;
    m_iBufferPos = pos;
    ConsumeLineEnd();
    return int(n);
}

int GuAsciiFile::ReadLine(GWCHAR* buffer, int size)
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
    // n narrow bytes never give more than n UTF-16 units.
    GWCHAR* wide = static_cast<GWCHAR*>(GuMemCalloc(uint64_t(n + 1) * sizeof(GWCHAR)));
    if (wide && GuAnsiToUnicodeConv(narrow, size_t(n) + 1, wide, size_t(n) + 1) <= 0)
        wide[0] = 0;
    int i = 0;
    for (; wide && i < n && wide[i]; ++i)
        buffer[i] = wide[i];
    for (; i < n; ++i)
        buffer[i] = 0;
    buffer[n] = 0;
    buffer[size - 1] = 0;
    GuMemFree(wide);
    GuMemFree(narrow);
    return n;
}

// ---- writing lines -------------------------------------------------------------------------

int GuAsciiFile::WriteLine(const char* text)
{
    if (!text || !CanWrite())
        return -1;
    return WriteLineBytes(text, std::strlen(text));
}

int GuAsciiFile::WriteLineBytes(const char* text, size_t n)
{
    ++m_nCurrentLine;
    const size_t e = m_bAutoEOL ? (m_szEOL[0] ? (m_szEOL[1] ? 2 : 1) : 0) : 0;
    // A stream open for writing alone, its handle not shared with a copy:
    // a short line joins the block gathered for the stream.
    if (m_bStreamMode && m_eActionType == GuFileActionWrite && !m_bNoReadAhead && n + e <= kJoinedLine &&
        m_pFileStream) {
        if (n + e == 0)
            return 0;
        if (!m_pWriteBehind) {
            // Listed while it has its block: a line flushed at once costs
            // no list change.
            m_pWriteBehind = static_cast<char*>(GuMemAlloc(kWriteBehindBlock));
            if (m_pWriteBehind)
                ListWriteBehind();
        }
        if (m_pWriteBehind) {
            // A block that falls short loses the lines gathered in it; the
            // line that found it so is reported as not written, as a line
            // whose own transfer fell short is.
            if (m_nWriteBehind + n + e > kWriteBehindBlock && !PushWriteBehind())
                return -1;
            std::memcpy(m_pWriteBehind + m_nWriteBehind, text, n);
            std::memcpy(m_pWriteBehind + m_nWriteBehind + n, m_szEOL, e);
            m_nWriteBehind += n + e;
            return int(n + e);
        }
    }
    // A write that falls short has recorded error 17; the line is not
    // reported as written.
    if (e == 0) {
        if (n > 0 && WriteItems(text, n, 1) != n)
            return -1;
        return ClampToInt(int64_t(n));
    }
    if (n + e <= kJoinedLine) {
        // A short line and its end go out in one transfer.
        char joined[kJoinedLine];
        std::memcpy(joined, text, n);
        std::memcpy(joined + n, m_szEOL, e);
        if (n + e > 0 && WriteItems(joined, n + e, 1) != n + e)
            return -1;
        return int(n + e);
    }
    if (WriteItems(text, n, 1) != n)
        return -1;
    if (e > 0 && WriteItems(m_szEOL, e, 1) != e)
        return -1;
    return ClampToInt(int64_t(n + e));
}

int GuAsciiFile::WriteLine(const GWCHAR* text)
{
    if (!text || !CanWrite())
        return -1;
    // An ASCII text is the same bytes in every ANSI code page and in UTF-8.
    const size_t n = duvuro::detail::MeasureUnits(text);
    char local[kJoinedLine];
    if (n < sizeof local && duvuro::detail::NarrowAsciiUnits(text, n, local))
        return WriteLineBytes(local, n);
    const duvuro::detail::FileNarrowText narrow(text);
    if (!narrow.Get())
        return -1;
    return WriteLine(narrow.Get());
}

int GuAsciiFile::WriteLineFormatted(const GWCHAR* format, ...)
{
    if (!format)
        return -1;
    GuString line;
    va_list args;
    va_start(args, format);
    line.FormatV(format, args);
    va_end(args);
    return WriteLine(static_cast<const GWCHAR*>(line));
}

int GuAsciiFile::WriteLines(GuObjectArrayTempl<GuString>& lines) { return WriteEachLine(*this, lines); }

int GuAsciiFile::WriteLines(const GuTemplateArray<GuString, GuCRTAllocator>& lines)
{
    return WriteEachLine(*this, lines);
}

int GuAsciiFile::ReadContent(const GWCHAR* path, GuString& text)
{
    GuAsciiFile file(true, nullptr);
    if (file.OpenRead(path, false) != 0) {
        text.Empty();
        return -1;
    }
    if (file.m_pBuffer)
        text = file.m_pBuffer;
    else
        text.Empty();
    file.Close();
    return text.GetLength();
}
