// Text output streams with an indentation level: GuTextStream, and its two
// forms GuStringStream (into a string) and GuFileStream (into a file, in a
// chosen encoding). The XML writers write through them.
//
//   GuStringStream out(2, u' ');
//   out.ChangeLevel(1);
//   out.AddIndentation();            // "  "
//   out << u"<a>" << 42;             // "  <a>42"
//   out.AddNewLine();                // "  <a>42\r\n"
#ifndef DUVURO_GUTEXTSTREAM_H
#define DUVURO_GUTEXTSTREAM_H

#include <cstdint>

#include "duvuro/gufile.h"
#include "duvuro/gumemfile.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class DUVURO_API GuTextStream {
public:
    virtual ~GuTextStream();

    // A length of -1 takes the whole terminated text; true when the text
    // was taken.
    virtual bool WriteString(const GWCHAR* text, int length = -1) = 0;
    virtual bool WriteString(const char* text, int length = -1) = 0;

    // Numbers as the number conversions write them: 42, -7, 2.5.
    GuTextStream& operator<<(int value);
    GuTextStream& operator<<(unsigned int value);
    GuTextStream& operator<<(long value);
    GuTextStream& operator<<(unsigned long value);
    GuTextStream& operator<<(float value);
    GuTextStream& operator<<(double value);
    GuTextStream& operator<<(long double value);
    // The whole text; nothing for null.
    GuTextStream& operator<<(const char* text);
    GuTextStream& operator<<(const GWCHAR* text);
    GuTextStream& operator<<(GWCHAR ch);

    // Width x level indentation characters when the level is above 0, the
    // character is not 0 and the width above 0 (the write's result);
    // otherwise nothing, and true.
    bool AddIndentation();
    bool IsIndentationLevel() const { return m_nLevel > 0 && m_cIndentChar != 0 && m_nIndentWidth > 0; }
    bool AddNewLine() { return WriteString(static_cast<const GWCHAR*>(m_strNewLine), m_strNewLine.GetLength()); }
    void ChangeLevel(int delta) { m_nLevel += delta; }
    int GetLevel() const { return m_nLevel; }
    const GuString& GetNewLine() const { return m_strNewLine; }
    // Set when the stream could not be made, or (mended) when a write fell
    // short: the text it holds is then incomplete.
    bool IsErrorDetected() const { return m_bError != 0; }

    GuTextStream(const GuTextStream&) = delete;
    GuTextStream& operator=(const GuTextStream&) = delete;

protected:
    explicit GuTextStream(int indentWidth = 2, GWCHAR indentChar = u' ', const GWCHAR* newLine = u"\r\n");

    unsigned char m_bError;
    int32_t m_nLevel;
    int32_t m_nIndentWidth;
    GWCHAR m_cIndentChar;
    GuString m_strNewLine;
    // The longest indentation written so far; shallower lines write a
    // prefix of it, so a level that goes up and down rebuilds nothing.
    GuString m_strIndentCache;
    GWCHAR m_szNumber[64];
};

// Everything written is appended to the output.
class DUVURO_API GuStringStream : public GuTextStream {
public:
    explicit GuStringStream(int indentWidth = 2, GWCHAR indentChar = u' ');
    ~GuStringStream() override;

    // Narrow text is decoded as GuString::Append decodes it. Both true.
    bool WriteString(const GWCHAR* text, int length = -1) override;
    bool WriteString(const char* text, int length = -1) override;

    const GuString& GetOutput() const { return m_strOutput; }

private:
    GuString m_strOutput;
};

// Writes into a file: one the caller lends, or one the stream makes at a
// path and owns.
class DUVURO_API GuFileStream : public GuTextStream {
public:
    // A lent file (width 2, space, CR LF); the stream never releases it.
    explicit GuFileStream(GuFile* file);
    // A memory file streaming to path in encoding (its byte-order mark
    // first when the file is started anew; with overwrite an existing file
    // is replaced only when the stream is closed, and stays whole until
    // then). When the file cannot be made the stream has none and its error
    // flag is set.
    GuFileStream(const GWCHAR* path, bool overwrite, GuMemFile::Encoding encoding);
    ~GuFileStream() override;

    // Wide text goes to the file as 2-byte items, narrow text as bytes.
    // False without a file, and (mended) when the file took less than the
    // whole text, which also sets the error flag. A file the stream owns
    // gets wide text in runs of a few thousand units (a document is written
    // in many small pieces); a shortfall then shows at a later write or at
    // Close. A lent file gets every piece at once, in case its owner writes
    // to it in between.
    bool WriteString(const GWCHAR* text, int length = -1) override;
    bool WriteString(const char* text, int length = -1) override;

    // Commits a memory file (CommitModifications(null, ANSI, no key): a
    // stream ends and takes its target's place), closes the file and, when
    // the stream owns it, releases it. True when there was nothing to close,
    // or when the file was completed (mended: false, with the old target
    // kept whole, when it could not be, or when a write fell short).
    bool Close();

    GuFile* GetFile() const { return m_pFile; }

private:
    static constexpr int kBufferUnits = 4096;

    // Hands the buffered units to the file; false (error flag set) when it
    // took fewer.
    bool Flush();
    bool Put(const GWCHAR* text, uint64_t n);

    GuFile* m_pFile;
    GuString m_strPath; // empty for a lent file
    int m_nBuffered;    // units in m_buffer, owned files only
    GWCHAR m_buffer[kBufferUnits];
};

#endif
