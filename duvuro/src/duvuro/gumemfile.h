// GuMemFile: a whole text file in memory. It loads a file of any supported
// encoding (found by its byte-order mark; text without one is ANSI, in
// which legal UTF-8 sequences decode as UTF-8), decodes it into narrow
// bytes or UTF-16 units, reads lines and items in place, takes writes, and
// commits the content back to disk in a chosen encoding, optionally in the
// scrambled "#GENCRYPT" form under a caller's key. In streaming mode
// (CreateEncoded) writes go straight to a disk file, encoded on the way.
//
// Reading every line, blank ones included (the one loop every line reader
// of the library uses):
//
//   GuString line;
//   while (file.ReadLine(line))   // true for "" too; false only at the end
//       Use(line);
//
// The in-place and buffer forms of ReadLine give 0 (or, for the wide
// buffer form, -1) both at an empty line and at the end; test IsEOF()
// before each call to tell the two apart.
//
// Disk files: every path is opened through GuFile; a commit writes beside
// the target and moves the new file over it in one step, so a failed
// commit leaves the old file whole. The "#GENCRYPT" form is obfuscation,
// not encryption (guscrambler.h).
#ifndef DUVURO_GUMEMFILE_H
#define DUVURO_GUMEMFILE_H

#include <cstdint>

#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gufile.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class DUVURO_API GuMemFile : public GuFile {
    GU_DECLARE_DYNCREATE(GuMemFile)

public:
    // The low four bits give the form, the next four the byte order.
    enum Encoding : int32_t {
        EncodingNone = 0x00,
        EncodingAnsi = 0x01, // narrow text, no mark
        EncodingUTF8 = 0x02, // EF BB BF
        // Requests without a byte order: stored and written little-endian.
        EncodingUTF16 = 0x03,
        EncodingUTF32 = 0x04,
        EncodingUTF16LE = 0x13, // FF FE
        EncodingUTF16BE = 0x23, // FE FF
        EncodingUTF32LE = 0x14, // FF FE 00 00
        EncodingUTF32BE = 0x24, // 00 00 FE FF
        EncodingFormMask = 0x0F,
        EncodingOrderMask = 0xF0,
        EncodingLittleEndian = 0x10,
        EncodingBigEndian = 0x20
    };

    // The key record of a keyed-header file, owned by the caller;
    // LoadEncryptedFileInMemoryEx writes into it.
    struct GuMemFileKeyStr {
        char tag[25];     // terminated
        char version[11]; // 10 characters compared and copied back, and a terminator
        int32_t key;      // the scrambler's starting key state
    };

    // ---- construction and content ------------------------------------------------------
    // Empty, read/write, with an owned block of min(growBy, 1024) bytes
    // (none when growBy is 0: the file is then not valid).
    explicit GuMemFile(bool wide = true, size_t growBy = 1024);
    // With a buffer: Attach(buffer, size, wide, growBy). Without one (or
    // with size 0): an empty file whose owned block holds growBy
    // characters.
    GuMemFile(unsigned char* buffer, size_t size, bool wide, size_t growBy);
    // Loads path (OpenReadWrite when readWrite, else OpenRead) after storing
    // the declared encoding; grow-by is growBy when readWrite, else 0. A
    // failed load leaves an empty, invalid memory file (the last error says
    // why).
    GuMemFile(const GWCHAR* path, bool readWrite, Encoding encoding, bool wide, size_t growBy);
    // A copy has content of its own (a copy of the owned block; an attached
    // buffer stays the caller's and is shared), so that neither frees what
    // the other uses. A copy of a streaming file shares its disk file
    // (GuFile's rule) but leaves the final replacement to the original.
    GuMemFile(const GuMemFile& other);
    GuMemFile& operator=(const GuMemFile& other);
    ~GuMemFile() override;

    // An owned empty block of size bytes (1024 for 0), grow-by size, read
    // and write; false with error 10 when there is no memory. The bool has
    // no effect.
    bool Create(bool unused, size_t size);
    // The caller's buffer becomes the content, not owned: size bytes,
    // position 0, read-only when growBy is 0. Writes within the size go into
    // the buffer; a write that needs more room moves the content into an
    // owned block of its own and leaves the caller's buffer as it stands
    // (it is never reallocated or freed). False for a null buffer or size 0.
    bool Attach(unsigned char* buffer, size_t size, bool wide, size_t growBy);
    // Hands the content block to the caller, who frees it with GuMemFree
    // (an attached buffer is the caller's already); the file is left empty.
    unsigned char* Detach();
    // Ends streaming (see CreateEncoded) and frees owned content; the path,
    // the action type and the encoding stay. False only when a streamed file
    // could not be completed (error 17; an old file it was to replace is
    // kept).
    bool Close() override;
    // Decodes size bytes of a buffer (a byte-order mark found becomes the
    // encoding; none leaves the encoding as it was) into owned content; true
    // with no content for size 0 or a null buffer; false, with no content,
    // for bytes that do not decode or missing memory.
    bool LoadFromBuffer(unsigned char* buffer, size_t size, bool wide);
    // Makes the content end with a zero character, counted in the size;
    // false without content or memory.
    bool SetTerminator();
    // Loaded content is always followed by one zero character that the size
    // does not count, so the last line and a whole-text parser may read it
    // as a terminated text.
    const unsigned char* GetBuffer() const { return m_pContent; }
    // Bytes of content.
    uint64_t GetFileSize() override;
    uint64_t GetCharacterCount() const;
    bool IsASCIICharacter() const { return m_nCharSize == 1; }
    Encoding GetFileEncoding() const { return m_eEncoding; }
    // Content present, or streaming with the disk file open.
    bool IsValid() override;

    // ---- loading from disk (0 or an error code) ------------------------------------------
    // Type 1 (read): the file must exist (else 9). Types 2 and 3 load the
    // file when it exists and create is false, else start empty; only a
    // commit writes to disk. Another type: error 5.
    int Open(const GWCHAR* path, _GuFileActionType type, bool large, bool create) override;
    int Open(_GuFileActionType type, bool large, bool create) override;

    // New memory files made by class (delete them): null for a null or
    // missing path and for a file that does not load.
    static GuMemFile* LoadFileInMemory(const GWCHAR* path, bool wide);
    // A "#GENCRYPT" file scrambled with key, or a plain file (one that does
    // not begin with the marker). A wrong key: error 7, null.
    static GuMemFile* LoadEncryptedFileInMemory(const GWCHAR* path, int key, bool wide);
    // A keyed-header file whose tag begins with key->tag and whose version
    // agrees with key->version (a case-blind wildcard pattern, or the same
    // first character); the header's version is copied into key->version.
    // A file without the tag is read as a plain file, with the record's tag
    // and version emptied. Errors: 5 "Invalid encryption properties" for a
    // record without tag or version, 16 "Header version mismatch".
    static GuMemFile* LoadEncryptedFileInMemoryEx(const GWCHAR* path, GuMemFileKeyStr* key, bool wide);

    // ---- reading from memory -----------------------------------------------------------
    // Whole items from the position; 0 at the end.
    uint64_t ReadItems(char* buffer, uint64_t count, uint64_t itemSize) override;
    // In place: line points at the content (not terminated); the result is
    // the line's length, 0 for an empty line and at the end, -1 when the
    // file is not readable or holds the other width. A line ends at LF, CR
    // LF or a zero character (a zero followed by LF ends it too); a lone CR
    // belongs to the line.
    int ReadLine(const char*& line);
    int ReadLine(const GWCHAR*& line);
    // The next line of bytes (whatever the width) into buffer, at most size
    // - 1 bytes, terminated; its length; -1 when size < 1 or not readable.
    int ReadLine(char* buffer, int size);
    // The same, converted from the ANSI code page; the narrow length, or -1
    // at an empty line, at the end and when not readable; 0 for size < 1.
    int ReadLine(GWCHAR* buffer, int size);
    // Every line, blank ones included: true with the line (possibly empty);
    // false only when no line is left or the file is not readable. Narrow
    // content is decoded by GuString's narrow rule.
    bool ReadLine(GuString& line);
    bool IsEOF() override;
    int64_t Tell() override;
    bool Rewind() override;
    // A position from 0 to the size; false, the position unchanged, for any
    // other (streaming: the disk file's move).
    bool SeekTo(int64_t offset, bool fromStart) override;

    // ---- writing -----------------------------------------------------------------------
    // In memory: count items at the position, the content growing as
    // needed (geometrically, by at least grow-by; grow-by 0: it cannot grow
    // and nothing is written); the items written, 0 on failure.
    // Streaming: encoded in the write encoding on the way to disk; the whole
    // items taken, 0 when a conversion fails or the disk refuses a piece. A
    // narrow piece that ends inside a UTF-8 sequence has those last bytes
    // written as characters of their own values.
    uint64_t WriteItems(const char* data, uint64_t count, uint64_t itemSize) override;
    // The text, then the line end when auto line end is on (converted to the
    // content's width first); the items written, or -1 (null text, not
    // writable, or a piece not written whole).
    int WriteLine(const char* text);
    int WriteLine(const GWCHAR* text);
    int WriteLineFormatted(const GWCHAR* format, ...);
    // Every line in order; -1 as soon as one fails, else the sum.
    int WriteLines(GuTemplateArray<GuString, GuCRTAllocator>& lines);
    // Streams to path: 0, 5 for a null or empty path, or the open error.
    // truncate: the file is started anew with the encoding's mark (an
    // existing file is replaced only when the stream is closed, so it stays
    // whole until then; a stream with a write that fell short, or text that
    // could not be encoded, is removed when closed, and Close gives false).
    // Else an existing non-empty file is appended to in its own encoding
    // (its mark's; without a mark, the request when it is ANSI or UTF-8,
    // else UTF-8) and no mark is written; a missing or empty file is started
    // with the mark.
    virtual int CreateEncoded(const GWCHAR* path, Encoding encoding, bool truncate);
    // Writes the content to path (null or empty: the memory file's own
    // path) in encoding (0: the file's own; ANSI when that is 0), beside
    // the target first and then moved over it; the content stays as it was.
    // key 0: plain; otherwise "#GENCRYPT", the scrambled check block, the
    // mark and the content, scrambled in blocks of 1,048,576 bytes when key
    // is positive. Content whose scrambled first bytes would read as another
    // byte-order mark (ANSI, which has none; UTF-16 little-endian followed
    // by 00 00, which reads as UTF-32) is written as UTF-8, or UTF-16
    // big-endian, with its mark instead, so that it reads back as the same
    // text. Streaming without a path ends the
    // stream (no marker or mark is added to it; false with a key, which a
    // stream cannot take). False when nothing was replaced.
    bool CommitModifications(const GWCHAR* path, Encoding encoding, int key);

protected:
    // Decodes file from its position to its end into owned content (the
    // file open for reading); a positive key descrambles each block. 0, or
    // 5, 7, 10, 16 with the memory file closed.
    int DecodeFile(GuFile* file, int key);

private:
    struct DecodeSource;

    // A memory file made by class (as CreateDynObject makes it) of the width.
    static GuMemFile* NewByClass(bool wide);

    void SetFileEncoding(Encoding encoding);
    Encoding ResolveEncoding(Encoding request) const;
    // Frees owned content and forgets any content, keeping grow-by.
    void ReleaseContent();
    // Content of no bytes: an owned zero character.
    bool MakeEmptyContent();
    // Closes a streamed disk file, completing a replacement it stands for.
    bool EndDiskMode();
    int DecodeBlocks(DecodeSource& source, int key, uint64_t expected);
    bool Reserve(uint64_t needed);
    bool IsReadable() const;
    bool IsWritable();
    int WriteDiskEncoded(const unsigned char* data, uint64_t bytes, bool narrow, uint64_t* consumed);
    void CopyFrom(const GuMemFile& other);

    unsigned char* m_pContent;
    uint64_t m_nCapacity;
    int64_t m_iPosition;
    int64_t m_iSize;
    int64_t m_iGrowBy;
    bool m_bOwnsContent;
    int64_t m_nCharSize;
    bool m_bDiskMode;
    Encoding m_eWriteEncoding;
    Encoding m_eEncoding;
    // Streaming that replaces an existing file writes beside it; this is
    // the file it replaces when the stream is closed (empty otherwise).
    GuString m_strReplaceTarget;
};

#endif
