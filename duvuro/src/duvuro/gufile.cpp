// GuFile: opening, closing, item transfer, positions and the safe
// replacement of a file.
#include "duvuro/gufile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "duvuro/guconv.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gumem.h"
#include "duvuro/gupath.h"
#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"

namespace os = duvuro::os;

namespace {

// Large writes go out in pieces of at most this many bytes.
const uint64_t kWriteChunkMax = 16000000;

const GWCHAR* Text(const GuString& s) { return s; }

// The folder part of a path (up to and with its last separator) followed by
// another path's file name; empty when that has none.
GuString BesideAs(const GuString& path, const GWCHAR* target)
{
    const GWCHAR* name = GuPathFindFileNameW(target);
    if (!name || !*name)
        return GuString();
    const GWCHAR* own = GuPathFindFileNameW(Text(path));
    GuString result;
    if (own > Text(path))
        result = GuString(Text(path), int(own - Text(path)));
    result += name;
    return result;
}

// Copies a whole file to a new or emptied file; false unless every byte
// reached the copy and the copy was closed without error.
bool CopyWholeFile(const GuString& source, const GuString& target)
{
    GuFile in;
    if (in.OpenRead(source, false) != 0)
        return false;
    GuFile out;
    if (out.OpenWrite(target, false, true) != 0)
        return false;
    bool ok = true;
    for (;;) {
        // To the real end, whatever size the file system gave at the start.
        char block[65536];
        const uint64_t got = in.ReadItems(block, sizeof block, 1);
        if (got == 0)
            break;
        if (out.WriteItems(block, got, 1) != got) {
            ok = false;
            break;
        }
    }
    if (!in.IsEOF())
        ok = false; // a read error, not the end
    return out.Close() && ok;
}

} // namespace

GU_IMPLEMENT_DYNAMIC(GuFile, GuDynObject)

int64_t GuFile::m_iLargeFileMin = 0x7FFFFFFF;

const char* const GuFile::m_lpszOpenModes[5] = {"rb", "wb", "ab", "wb+", "rb+"};

GuFile::GuFile(const GWCHAR* path)
    : m_strFileName(path ? path : u""),
      m_eActionType(GuFileActionNone),
      m_bStreamMode(true),
      m_iFileDescriptor(-1),
      m_pFileStream(nullptr),
      m_bLargeFile(false),
      m_szEOL{'\r', '\n', 0},
      m_bAutoEOL(true),
      m_bWriteFailed(false),
      m_cStreamDirection(0),
      m_pHandleShare(nullptr)
{
}

GuFile::GuFile(const GuFile& other)
    : GuDynObject(other),
      m_strFileName(other.m_strFileName),
      m_eActionType(GuFileActionNone),
      m_bStreamMode(true),
      m_iFileDescriptor(-1),
      m_pFileStream(nullptr),
      m_bLargeFile(false),
      m_szEOL{other.m_szEOL[0], other.m_szEOL[1], other.m_szEOL[2]},
      m_bAutoEOL(other.m_bAutoEOL),
      m_bWriteFailed(other.m_bWriteFailed),
      m_cStreamDirection(other.m_cStreamDirection),
      m_pHandleShare(nullptr)
{
    ShareHandleOf(other);
}

GuFile& GuFile::operator=(const GuFile& other)
{
    if (this == &other)
        return *this;
    ReleaseHandle();
    GuDynObject::operator=(other);
    m_strFileName = other.m_strFileName;
    for (int i = 0; i < 3; ++i)
        m_szEOL[i] = other.m_szEOL[i];
    m_bAutoEOL = other.m_bAutoEOL;
    m_bWriteFailed = other.m_bWriteFailed;
    m_cStreamDirection = other.m_cStreamDirection;
    ShareHandleOf(other);
    return *this;
}

GuFile::~GuFile() { ReleaseHandle(); }

void GuFile::ShareHandleOf(const GuFile& other)
{
    m_eActionType = GuFileActionNone;
    m_bStreamMode = other.m_bStreamMode;
    m_bLargeFile = other.m_bLargeFile;
    m_iFileDescriptor = -1;
    m_pFileStream = nullptr;
    if (!other.IsHandleOpen())
        return;
    if (!other.m_pHandleShare)
        other.m_pHandleShare = new (std::nothrow) int(1);
    if (!other.m_pHandleShare)
        return; // no count, no sharing: the copy stays closed
    ++*other.m_pHandleShare;
    m_pHandleShare = other.m_pHandleShare;
    m_iFileDescriptor = other.m_iFileDescriptor;
    m_pFileStream = other.m_pFileStream;
    m_eActionType = other.m_eActionType;
}

void GuFile::SetFileDescriptorInvalid()
{
    if (m_pHandleShare) {
        if (--*m_pHandleShare == 0)
            delete m_pHandleShare;
        m_pHandleShare = nullptr;
    }
    m_pFileStream = nullptr;
    m_iFileDescriptor = -1;
}

bool GuFile::ReleaseHandle()
{
    if (!IsHandleOpen()) {
        SetFileDescriptorInvalid();
        return true;
    }
    if (m_pHandleShare && *m_pHandleShare > 1) {
        // Another copy still works with the handle and closes it.
        SetFileDescriptorInvalid();
        return true;
    }
    delete m_pHandleShare;
    m_pHandleShare = nullptr;
    const bool written = m_eActionType == GuFileActionWrite || m_eActionType == GuFileActionReadWrite;
    const bool closed = m_bStreamMode ? std::fclose(m_pFileStream) == 0 : os::FdClose(m_iFileDescriptor);
    SetFileDescriptorInvalid();
    if (!closed && written) {
        // The stream's last block is written only now.
        WriteFailed();
        return false;
    }
    return true;
}

void GuFile::WriteFailed()
{
    m_bWriteFailed = true;
    GuSetError(GU_ERR_WRITE_FAILED, u"%s", Text(m_strFileName));
}

bool GuFile::IsFileDescriptorValid() const { return IsHandleOpen(); }

bool GuFile::IsValid() { return IsHandleOpen(); }

// ---- opening and closing ---------------------------------------------------------------

int GuFile::OpenRead(const GWCHAR* path, bool large) { return Open(path, GuFileActionRead, large, false); }

int GuFile::OpenWrite(const GWCHAR* path, bool large, bool create)
{
    return Open(path, GuFileActionWrite, large, create);
}

int GuFile::OpenReadWrite(const GWCHAR* path, bool large, bool create)
{
    return Open(path, GuFileActionReadWrite, large, create);
}

int GuFile::Open(_GuFileActionType type, bool large, bool create)
{
    const GuString path(m_strFileName);
    return Open(path, type, large, create);
}

int GuFile::Open(const GWCHAR* path, _GuFileActionType type, bool large, bool create)
{
    if (IsHandleOpen())
        Close();
    if (path) {
        const GuString copy(path);
        m_strFileName = copy;
    }
    m_bLargeFile = large;
    m_bWriteFailed = false;
    m_cStreamDirection = 0;
    if (!large && (type == GuFileActionRead || type == GuFileActionReadWrite)) {
        const int64_t size = GuFileUtl::GetFileSize(m_strFileName);
        if (size >= m_iLargeFileMin)
            m_bLargeFile = true;
        if (size == 0 && type == GuFileActionReadWrite && !create && !GuPathFileExistsW(m_strFileName))
            create = true;
    }
    if (!m_bLargeFile) {
        m_bStreamMode = true;
        const char* mode;
        if (type == GuFileActionRead)
            mode = m_lpszOpenModes[0];
        else if (type == GuFileActionWrite)
            mode = create ? m_lpszOpenModes[1] : m_lpszOpenModes[2];
        else
            mode = create ? m_lpszOpenModes[3] : m_lpszOpenModes[4];
        m_pFileStream = os::StreamOpen(m_strFileName, mode);
    } else {
        m_bStreamMode = false;
        unsigned flags = os::OpenBinary;
        if (type == GuFileActionRead)
            flags |= os::OpenRead;
        else if (type == GuFileActionWrite)
            flags |= os::OpenWrite | os::OpenCreate | (create ? os::OpenTruncate : os::OpenAppend);
        else
            flags |= os::OpenReadWrite | (create ? os::OpenTruncate : 0u);
        // A file this open creates is read-only, as the Windows runtime
        // makes it for a permission of 0 (the open itself may still write).
        m_iFileDescriptor = os::FdOpen(m_strFileName, flags, os::FilePermission::ReadOnly);
    }
    if (IsHandleOpen()) {
        m_eActionType = type;
        return 0;
    }
    GuSetError(GU_ERR_OPEN_FAILED, u"%s", Text(m_strFileName));
    return GU_ERR_OPEN_FAILED;
}

bool GuFile::Close()
{
    const bool ok = ReleaseHandle();
    m_eActionType = GuFileActionNone;
    return ok;
}

// ---- positions and items ---------------------------------------------------------------

void GuFile::BeforeStreamRead()
{
    if (m_cStreamDirection == 2)
        os::StreamSeek(m_pFileStream, 0, os::SeekFrom::Current);
    m_cStreamDirection = 1;
}

void GuFile::BeforeStreamWrite()
{
    if (m_cStreamDirection == 1)
        os::StreamSeek(m_pFileStream, 0, os::SeekFrom::Current);
    m_cStreamDirection = 2;
}

int64_t GuFile::HandleSize()
{
    if (!IsHandleOpen())
        return -1;
    return m_bStreamMode ? os::StreamSize(m_pFileStream) : os::FdSize(m_iFileDescriptor);
}

bool GuFile::Rewind()
{
    if (!CanRead())
        return false;
    return SeekTo(0, true);
}

uint64_t GuFile::GetFileSize()
{
    const int64_t size = GuFileUtl::GetFileSize(m_strFileName);
    return size > 0 ? uint64_t(size) : 0;
}

int64_t GuFile::Tell()
{
    if (!IsHandleOpen())
        return -1;
    return m_bStreamMode ? os::StreamTell(m_pFileStream) : os::FdTell(m_iFileDescriptor);
}

bool GuFile::SeekTo(int64_t offset, bool fromStart)
{
    if (!IsHandleOpen() || m_eActionType == GuFileActionNone)
        return false;
    const os::SeekFrom from = fromStart ? os::SeekFrom::Start : os::SeekFrom::Current;
    // Both modes use 64-bit positions: a stream written past 2 GiB must not
    // have its offsets cut to 32 bits and land elsewhere.
    if (m_bStreamMode) {
        if (!os::StreamSeek(m_pFileStream, offset, from))
            return false;
        // A successful seek ends the end-of-file state; the 64-bit seek of
        // the Windows runtime (msvcrt through MinGW) forgets to say so.
        std::clearerr(m_pFileStream);
        m_cStreamDirection = 0;
        return true;
    }
    return os::FdSeek(m_iFileDescriptor, offset, from) >= 0;
}

bool GuFile::IsEOF()
{
    if (!IsHandleOpen())
        return false;
    return m_bStreamMode ? std::feof(m_pFileStream) != 0 : os::FdAtEnd(m_iFileDescriptor);
}

uint64_t GuFile::ReadItems(char* buffer, uint64_t count, uint64_t itemSize)
{
    if (!CanRead() || !buffer || count == 0 || itemSize == 0)
        return 0;
    count = std::min(count, uint64_t(SIZE_MAX) / itemSize);
    if (m_bStreamMode) {
        BeforeStreamRead();
        return std::fread(buffer, size_t(itemSize), size_t(count), m_pFileStream);
    }
    const int64_t got = os::FdRead(m_iFileDescriptor, buffer, size_t(count * itemSize));
    return got > 0 ? uint64_t(got) / itemSize : 0;
}

uint64_t GuFile::WriteItems(const char* data, uint64_t count, uint64_t itemSize)
{
    if (!CanWrite() || !data || count == 0 || itemSize == 0)
        return 0;
    // Bytes, the common case, need no division.
    const bool bytes = itemSize == 1;
    if (!bytes)
        count = std::min(count, uint64_t(SIZE_MAX) / itemSize);
    const uint64_t total = count * itemSize;
    const uint64_t chunk = bytes                       ? kWriteChunkMax
                           : itemSize > kWriteChunkMax ? total
                                                       : kWriteChunkMax / itemSize * itemSize;
    if (m_bStreamMode)
        BeforeStreamWrite();
    uint64_t written = 0;
    for (uint64_t done = 0; done < total;) {
        const uint64_t n = std::min(chunk, total - done);
        const uint64_t items = bytes ? n : n / itemSize;
        uint64_t put;
        if (m_bStreamMode) {
            put = std::fwrite(data + done, size_t(itemSize), size_t(items), m_pFileStream);
        } else {
            const int64_t wrote = os::FdWrite(m_iFileDescriptor, data + done, size_t(n));
            put = wrote > 0 ? uint64_t(wrote) / itemSize : 0;
        }
        written += put;
        if (put < items) {
            // Going on would leave a gap and shift what follows.
            WriteFailed();
            break;
        }
        done += n;
    }
    return written;
}

// ---- the object and the file system ----------------------------------------------------

bool GuFile::EnableAutoEOL(bool enable)
{
    const bool previous = m_bAutoEOL;
    m_bAutoEOL = enable;
    return previous;
}

void GuFile::SelectDosFormat()
{
    m_szEOL[0] = '\r';
    m_szEOL[1] = '\n';
    m_szEOL[2] = 0;
}

void GuFile::SelectUnixFormat()
{
    m_szEOL[0] = '\n';
    m_szEOL[1] = 0;
    m_szEOL[2] = 0;
}

bool GuFile::IsExisting() const { return GuPathFileExistsW(m_strFileName); }

bool GuFile::DirectoryIsExisting() const
{
    GuFileUtl path(m_strFileName, false);
    return GuPathDirectoryExistsW(path.GetPath());
}

bool GuFile::HasWritePermission() const { return os::FileAccess(m_strFileName, os::AccessWrite); }

bool GuFile::Remove() { return os::FileRemove(m_strFileName); }

bool GuFile::SetDirectoryAsCurrent()
{
    GuFileUtl path(m_strFileName, false);
    GuFileUtl folder(path.GetPath(), true);
    return folder.SetAsCurrentDirectory();
}

// ---- handle kinds ----------------------------------------------------------------------

bool GuFile::ConvertToDescriptor()
{
    // A handle that copies share stays as it is: they would keep a stream
    // this object gave up.
    if (!IsHandleOpen() || !m_bStreamMode || m_pHandleShare)
        return false;
    const int fd = os::StreamDescriptor(m_pFileStream);
    if (fd < 0)
        return false;
    // The stream's buffered bytes and read-ahead would otherwise be lost or
    // skipped: write them, and put the descriptor where the stream stood.
    const int64_t at = os::StreamTell(m_pFileStream);
    if (std::fflush(m_pFileStream) != 0 && CanWrite())
        WriteFailed();
    if (at >= 0)
        os::FdSeek(fd, at, os::SeekFrom::Start);
    m_pFileStream = nullptr;
    m_iFileDescriptor = fd;
    m_bStreamMode = false;
    m_bLargeFile = true;
    m_cStreamDirection = 0;
    return true;
}

bool GuFile::ConvertToStream()
{
    if (!IsHandleOpen() || m_bStreamMode || m_pHandleShare)
        return false;
    const char* mode = m_eActionType == GuFileActionRead ? "rb" : m_eActionType == GuFileActionWrite ? "wb" : "rb+";
    std::FILE* stream = os::StreamOnDescriptor(m_iFileDescriptor, mode);
    if (!stream)
        return false;
    m_pFileStream = stream;
    m_iFileDescriptor = -1;
    m_bStreamMode = true;
    m_bLargeFile = false;
    m_cStreamDirection = 0;
    return true;
}

bool GuFile::CopyItems(GuFile& target, int64_t count, int chunkSize)
{
    if (count <= 0 || chunkSize == 0)
        return true;
    if (chunkSize < 0)
        return false;
    const uint64_t blockSize = uint64_t(std::min<int64_t>(count, chunkSize));
    char* block = static_cast<char*>(GuMemAlloc(blockSize));
    if (!block)
        return false;
    bool ok = true;
    while (count > 0) {
        const uint64_t n = uint64_t(std::min<int64_t>(count, chunkSize));
        // Only what was read is written: a short read ends the copy.
        const uint64_t got = ReadItems(block, n, 1);
        const uint64_t put = got ? target.WriteItems(block, got, 1) : 0;
        if (got != n || put != got) {
            ok = false;
            break;
        }
        count -= int64_t(n);
    }
    GuMemFree(block);
    return ok;
}

// ---- safe replacement ------------------------------------------------------------------

bool GuFile::SecurePreWrite(bool keepOpen)
{
    if (IsExisting()) {
        if (!HasWritePermission())
            return false;
        const GuString free = GuFileUtl::GetFreeFileName(m_strFileName, false);
        if (free.IsEmpty())
            return false;
        m_strFileName = free;
    }
    if (Open(GuFileActionWrite, false, false) != 0)
        return false;
    if (!keepOpen) {
        Close();
        os::FileRemove(m_strFileName);
    }
    return true;
}

bool GuFile::SecurePreReadWrite(bool open)
{
    // With no old content to keep, the file is prepared as a new one.
    if (!IsExisting())
        return SecurePreWrite(open);
    if (!HasWritePermission())
        return false;
    const GuString copy = GuFileUtl::GetFreeFileName(m_strFileName, false);
    if (copy.IsEmpty())
        return false;
    // Writing will append to the copy, which may later replace the
    // original: it must hold every byte of it.
    if (!CopyWholeFile(m_strFileName, copy)) {
        os::FileRemove(copy);
        return false;
    }
    m_strFileName = copy;
    if (open && Open(GuFileActionWrite, false, false) != 0) {
        os::FileRemove(copy);
        return false;
    }
    return true;
}

bool GuFile::SecurePostWrite(const GuString& target, bool success)
{
    if (IsHandleOpen())
        Close();
    // A write or the close that fell short makes the file incomplete, even
    // when the caller did not notice.
    if (!success || m_bWriteFailed) {
        os::FileRemove(m_strFileName);
        GuSetError(GU_ERR_WRITE_FAILED, u"%s", Text(target));
        return false;
    }
    // The same file, by the file system's rule for names: written in place.
    if (m_strFileName == target || GuFileUtl(m_strFileName, false) == GuFileUtl(target, false))
        return true;
    const GuString destination = BesideAs(m_strFileName, target);
    if (destination.IsEmpty())
        return false;
    // One step: the old file stays whole until the new one takes its name.
    if (!os::RenameReplace(m_strFileName, destination))
        return false;
    m_strFileName = target;
    return true;
}

// ---- narrow text of the writers --------------------------------------------------------

namespace duvuro {
namespace detail {

FileNarrowText::FileNarrowText(const GWCHAR* text) : m_pText(nullptr), m_nLength(0), m_pHeap(nullptr)
{
    const size_t n = GuWcsLen(text);
    if (n == 0) {
        m_local[0] = 0;
        m_pText = m_local;
        return;
    }
    // A UTF-16 unit never takes more than three bytes in UTF-8 or in an
    // ANSI code page.
    size_t room = 3 * n + 1;
    char* out = room <= sizeof m_local ? m_local : Heap(room);
    int r = out ? GuUnicodeToAnsiConv(text, n + 1, out, room) : 0;
    if (r <= 0 && out) {
        const int need = GuUnicodeToAnsiConv(text, n + 1, nullptr, 0);
        if (need > 0 && size_t(need) > room) {
            room = size_t(need);
            out = Heap(room);
            r = out ? GuUnicodeToAnsiConv(text, n + 1, out, room) : 0;
        }
    }
    if (r <= 0 || !out)
        return;
    out[std::min(size_t(r), room - 1)] = 0;
    m_pText = out;
    m_nLength = std::strlen(out);
}

FileNarrowText::~FileNarrowText() { GuMemFree(m_pHeap); }

char* FileNarrowText::Heap(size_t n)
{
    GuMemFree(m_pHeap);
    m_pHeap = static_cast<char*>(GuMemAlloc(n));
    return m_pHeap;
}

} // namespace detail
} // namespace duvuro
