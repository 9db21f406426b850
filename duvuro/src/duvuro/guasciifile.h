// GuAsciiFile: a narrow-text file that reads and writes lines, and that can
// hold a whole file in memory for fast line reading in place.
#ifndef DUVURO_GUASCIIFILE_H
#define DUVURO_GUASCIIFILE_H

#include <cstdarg>
#include <cstdint>

#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gufile.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class DUVURO_API GuAsciiFile : public GuFile {
    GU_DECLARE_DYNAMIC(GuAsciiFile)

public:
    explicit GuAsciiFile(const GWCHAR* path = nullptr);
    // buffered: OpenRead reads the whole file into memory.
    explicit GuAsciiFile(bool buffered, const GWCHAR* path = nullptr);
    // A copy shares the handle and the buffer; the last holder frees it.
    GuAsciiFile(const GuAsciiFile& other);
    GuAsciiFile& operator=(const GuAsciiFile& other);
    ~GuAsciiFile() override;

    // With buffering on, the whole file is read into memory; a buffer that
    // cannot be had closes the file again and gives 10.
    int OpenRead(const GWCHAR* path, bool large = false) override;
    bool Close() override;
    bool Rewind() override;
    uint64_t GetFileSize() override;
    int64_t Tell() override;
    // Buffered reading: false for a position outside the buffer.
    bool SeekTo(int64_t offset, bool fromStart) override;
    bool IsEOF() override;
    // As GuFile's, from where the lines read so far end.
    uint64_t ReadItems(char* buffer, uint64_t count, uint64_t itemSize) override;
    uint64_t WriteItems(const char* data, uint64_t count, uint64_t itemSize) override;

    // As GuFile's, with the descriptor standing where the lines read so far
    // end (lines read through a descriptor are read ahead in blocks).
    int GetFileDescriptor() const;
    bool ConvertToStream();
    // As GuFile's, with the lines written so far handed to the stream first
    // (a file open for writing alone gathers short lines in a block).
    std::FILE* GetFileStream() const;
    bool ConvertToDescriptor();

    // A change takes effect at the next OpenRead.
    void EnableBufferingMode(bool enable) { m_bBufferingMode = enable; }
    bool IsBufferingMode() const { return m_bBufferingMode; }
    const char* GetBuffer() const;
    uint64_t GetCurrentLine() const;

    // ---- reading lines ----------------------------------------------------------------------
    // Buffered: the next line, zero-terminated in the buffer (valid until
    // the buffer is freed); its line end is overwritten.
    bool ReadLine(const char*& line);
    // The next line as text, its line end (LF or CR LF) removed.
    bool ReadLine(GuString& line);
    // The next line into buffer, at most size - 1 bytes (a longer line goes
    // on with the next call); its length, -1 at the end (buffered: 0).
    int ReadLine(char* buffer, int size);
    // The same converted from the ANSI code page; the narrow length.
    int ReadLine(GWCHAR* buffer, int size);

    // ---- writing lines ----------------------------------------------------------------------
    // The bytes of text, then the line end when auto line end is on; the
    // bytes written, or -1 (not open for writing, or a write fell short:
    // error 17).
    int WriteLine(const char* text);
    // Converted to the ANSI code page (UTF-8 by the switch) first.
    int WriteLine(const GWCHAR* text);
    int WriteLineFormatted(const GWCHAR* format, ...);
    // Every line in order; -1 as soon as one fails, else the bytes written.
    int WriteLines(GuObjectArrayTempl<GuString>& lines);
    int WriteLines(const GuTemplateArray<GuString, GuCRTAllocator>& lines);

    // The whole file as text (narrow decoding); its length, or -1 with text
    // emptied when the file cannot be read.
    static int ReadContent(const GWCHAR* path, GuString& text);

protected:
    // Counter, position and size 0; the buffer is freed when asked, and
    // forgotten in any case.
    void ResetBufferedReading(bool freeBuffer);

    uint64_t m_nCurrentLine;
    bool m_bBufferingMode;
    char* m_pBuffer;
    int64_t m_iBufferPos;
    int64_t m_iBufferSize;

private:
    // The file was opened for buffered reading and holds its buffer.
    bool IsBufferedReading() const { return m_bBufferedOpen && m_eActionType == GuFileActionRead && IsHandleOpen(); }
    // Moves the position past the line end at it and counts the line.
    void ConsumeLineEnd();
    // Unbuffered: reads bytes up to the next LF (consumed, not stored), the
    // end of the file or until max bytes are stored; the bytes stored.
    // Descriptors are read ahead in blocks (ReadAheadLine), so that a line
    // costs no call of its own.
    int64_t ReadRawLine(char* out, int64_t max, bool* lineEnd, bool* atEnd);
    int64_t ReadAheadLine(char* out, int64_t max, bool* lineEnd, bool* atEnd);
    // Lines read through a descriptor without read-ahead: in blocks put back
    // after the LF, two calls a line (a copy shares the descriptor).
    int64_t ReadPutBackLine(char* out, int64_t max, bool* lineEnd, bool* atEnd);
    // Puts the descriptor back where the lines read so far end and drops the
    // bytes read ahead of them. Every operation but line reading comes here
    // first, so that none sees the read-ahead.
    // The lines gathered for writing go to the stream as well.
    void SyncReadAhead() const;
    void FreeReadAhead() const;
    // Hands the lines gathered for writing to the stream in one transfer;
    // false when it falls short (error 17 is recorded, the block dropped).
    bool PushWriteBehind() const;
    // Files holding a block for gathered lines are listed, so that a
    // process that exits without closing them still writes them, as the runtime does with
    // what its streams hold.
    void ListWriteBehind() const;
    void UnlistWriteBehind() const;
    static void PushAllAtExit();
    // WriteLine of the n bytes of text (no zero byte among them).
    int WriteLineBytes(const char* text, size_t n);
    void ShareBufferOf(const GuAsciiFile& other);
    // Gives up this object's hold on the buffer; the last holder frees it
    // when freeIt is true.
    void DropBuffer(bool freeIt);

    // Set by a buffered OpenRead, so that a later change of the buffering
    // flag does not change how the open file is read.
    bool m_bBufferedOpen;
    // The number of objects holding this buffer; null while only this one
    // does.
    mutable int* m_pBufferShare;
    // Descriptor mode: the block read ahead and the bytes of it not yet
    // taken by a line, [m_nAheadPos, m_nAheadEnd). Mutable: handing out the
    // descriptor or copying the object puts it back first.
    mutable char* m_pReadAhead;
    mutable size_t m_nAheadPos;
    mutable size_t m_nAheadEnd;
    // A copy shares the descriptor: lines are read without read-ahead, so
    // that each object finds the descriptor where the other left it.
    mutable bool m_bNoReadAhead;
    // A stream open for writing alone: lines short enough are gathered here,
    // [0, m_nWriteBehind), and reach the stream a block at a time, so that
    // a line costs no locked stream call of its own. Every operation but
    // line writing hands them on first (SyncReadAhead).
    mutable char* m_pWriteBehind;
    mutable size_t m_nWriteBehind;
};

#endif
