// GuFile: a path and one open handle, a buffered stream or a descriptor
// with 64-bit positions, with item transfer, positions, the end-of-file
// test and the safe replacement of a file by a complete new one.
#ifndef DUVURO_GUFILE_H
#define DUVURO_GUFILE_H

#include <cstdint>
#include <cstdio>

#include "duvuro/guobject.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class DUVURO_API GuFile : public GuDynObject {
    GU_DECLARE_DYNAMIC(GuFile)

public:
    enum _GuFileActionType : int32_t {
        GuFileActionNone = 0,
        GuFileActionRead = 1,
        GuFileActionWrite = 2,
        GuFileActionReadWrite = 3
    };

    // A file at least this large that is opened for reading, or reading and
    // writing, is worked through a descriptor (2,147,483,647 bytes, not 2 GiB).
    static int64_t m_iLargeFileMin;

    // Stream modes by index: read, write (create or empty), append, update
    // (create or empty), update.
    static const char* const m_lpszOpenModes[5];

    // Stores the path (none when null); nothing is opened.
    explicit GuFile(const GWCHAR* path = nullptr);
    // A copy shares the open handle: the last of the objects holding it
    // closes it.
    GuFile(const GuFile& other);
    GuFile& operator=(const GuFile& other);
    ~GuFile() override;

    // ---- opening and closing (0 on success, 9 on failure) -----------------------------
    virtual int OpenRead(const GWCHAR* path, bool large = false);
    virtual int OpenWrite(const GWCHAR* path, bool large = false, bool create = false);
    virtual int OpenReadWrite(const GWCHAR* path, bool large = false, bool create = false);
    virtual int Open(const GWCHAR* path, _GuFileActionType type, bool large, bool create);
    // Opens the stored path.
    virtual int Open(_GuFileActionType type, bool large, bool create);
    // True, or false when closing a file that was written fails (its last
    // bytes may be lost; error 17 is recorded).
    virtual bool Close();

    // ---- positions and items ------------------------------------------------------------
    virtual bool Rewind();
    // The size at the path, read from the file system, open or not.
    virtual uint64_t GetFileSize();
    // -1 when not open.
    virtual int64_t Tell();
    // The success of the move.
    virtual bool SeekTo(int64_t offset, bool fromStart);
    virtual bool IsEOF();
    // The whole items read; 0 unless open for reading.
    virtual uint64_t ReadItems(char* buffer, uint64_t count, uint64_t itemSize);
    // The whole items written; 0 unless open for writing. Writing stops at
    // the first chunk that falls short, and error 17 is recorded.
    virtual uint64_t WriteItems(const char* data, uint64_t count, uint64_t itemSize);
    virtual bool IsValid();

    // ---- the object --------------------------------------------------------------------------
    const GWCHAR* GetFileName() const { return m_strFileName; }
    std::FILE* GetFileStream() const { return m_pFileStream; }
    int GetFileDescriptor() const { return m_iFileDescriptor; }
    // Whether the file is open.
    bool IsFileDescriptorValid() const;

    // The line end that text writers add: CR LF by default.
    bool EnableAutoEOL(bool enable);
    bool IsAddingEOL() const { return m_bAutoEOL && m_szEOL[0] != 0; }
    void SelectDosFormat();
    void RestoreDefaultEOL() { SelectDosFormat(); }
    void SelectUnixFormat();

    // ---- the file system at the path -------------------------------------------------------
    bool IsExisting() const;
    bool DirectoryIsExisting() const;
    bool HasWritePermission() const;
    bool Remove();
    bool SetDirectoryAsCurrent();

    // ---- handle kinds -----------------------------------------------------------------------
    // Stream to descriptor: what the stream holds is written first, and the
    // descriptor is left at the stream's position.
    bool ConvertToDescriptor();
    bool ConvertToStream();

    // Copies count bytes from this file to target in blocks of chunkSize;
    // true when every byte was read and written.
    bool CopyItems(GuFile& target, int64_t count, int chunkSize);

    // ---- safe replacement ------------------------------------------------------------------
    // An existing file stays untouched: the object moves to a free name
    // beside it and opens that for writing (with keepOpen false the name is
    // only reserved).
    bool SecurePreWrite(bool keepOpen);
    // As SecurePreWrite, with the existing content copied to the free name
    // first, so that writing appends to it.
    bool SecurePreReadWrite(bool open);
    // Closes the written file and, on success, moves it over target in one
    // step; on failure (success false, or any write or the close fell
    // short) removes it, records error 17 with target and leaves target as
    // it was.
    bool SecurePostWrite(const GuString& target, bool success);

protected:
    // Forgets the handle without closing it.
    void SetFileDescriptorInvalid();
    // The handle test behind IsValid, which a derived class may override.
    bool IsHandleOpen() const { return m_bStreamMode ? m_pFileStream != nullptr : m_iFileDescriptor >= 0; }
    bool CanRead() const
    {
        return IsHandleOpen() && (m_eActionType == GuFileActionRead || m_eActionType == GuFileActionReadWrite);
    }
    bool CanWrite() const
    {
        return IsHandleOpen() && (m_eActionType == GuFileActionWrite || m_eActionType == GuFileActionReadWrite);
    }
    // An update stream must be positioned between a write and a read; these
    // do it when the direction changes.
    void BeforeStreamRead();
    void BeforeStreamWrite();
    // The open file's current size through its handle; -1 when not open.
    int64_t HandleSize();
    // Records a write that fell short: error 17 with the path.
    void WriteFailed();

    GuString m_strFileName;
    _GuFileActionType m_eActionType;
    bool m_bStreamMode;
    int32_t m_iFileDescriptor;
    std::FILE* m_pFileStream;
    bool m_bLargeFile;
    char m_szEOL[3];
    bool m_bAutoEOL;

private:
    // Closes (or, while a copy still holds it, forgets) the handle; false
    // when closing a written file fails.
    bool ReleaseHandle();
    void ShareHandleOf(const GuFile& other);

    // A write fell short since the file was opened: the safe replacement
    // refuses to put such a file in place of the old one.
    bool m_bWriteFailed;
    // The direction of the last stream transfer: 0 none or positioned, 1
    // read, 2 write.
    unsigned char m_cStreamDirection;
    // The number of objects holding this handle; null while only this one
    // does.
    mutable int* m_pHandleShare;
};

namespace duvuro {
namespace detail {

// The narrow form (ANSI code page, or UTF-8 by the switch) of a wide text
// for the span of one call, on the stack when it is short. The text writers
// of the file classes go through it.
class DUVURO_API FileNarrowText {
public:
    explicit FileNarrowText(const GWCHAR* text);
    ~FileNarrowText();
    FileNarrowText(const FileNarrowText&) = delete;
    FileNarrowText& operator=(const FileNarrowText&) = delete;

    // Null when the text cannot be converted; "" for an empty text.
    const char* Get() const { return m_pText; }
    size_t Length() const { return m_nLength; }

private:
    char* Heap(size_t n);

    const char* m_pText;
    size_t m_nLength;
    char* m_pHeap;
    char m_local[1024];
};

} // namespace detail
} // namespace duvuro

#endif
