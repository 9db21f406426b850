// The text output streams.
#include "duvuro/gutextstream.h"

#include <cstring>

#include "duvuro/gunumber.h"
#include "duvuro/guobject.h"
#include "duvuro/guwstr.h"

// ---- GuTextStream ----------------------------------------------------------------------------

GuTextStream::GuTextStream(int indentWidth, GWCHAR indentChar, const GWCHAR* newLine)
    : m_bError(0), m_nLevel(0), m_nIndentWidth(indentWidth), m_cIndentChar(indentChar), m_strNewLine(newLine)
{
    m_szNumber[0] = 0;
}

GuTextStream::~GuTextStream() = default;

// The cached run of indentation characters only grows, and a shallower level writes its first n
// units: width 2 at level 3 writes 6, and level 1 later writes 2 from the same cache.
bool GuTextStream::AddIndentation()
{
    if (!IsIndentationLevel())
        return true;
    // Multiplied in 64 bits, since two large int32 factors would overflow an int before the range
    // check below could see it.
    const int64_t wanted = int64_t(m_nIndentWidth) * int64_t(m_nLevel);
    if (wanted > INT32_MAX - 1)
        return false;
    const int n = int(wanted);
    // n is at least 1 here, and the length test comes first, so GetAt(0) is not asked of an empty
    // cache.
    if (m_strIndentCache.GetLength() < n || m_strIndentCache.GetAt(0) != m_cIndentChar)
        m_strIndentCache.InitContent(m_cIndentChar, size_t(n));
    // A cache still too short after the rebuild must not be written, as n units would be read past
    // its end.
    if (m_strIndentCache.GetLength() < n)
        return false;
    return WriteString(static_cast<const GWCHAR*>(m_strIndentCache), n);
}

// The numeric operators format into the shared m_szNumber, so each number must be written before
// the next is converted. They drop WriteString's result; on a file stream a shortfall shows in
// IsErrorDetected.
GuTextStream& GuTextStream::operator<<(int value)
{
    WriteString(GuIntToStrW(int32_t(value), m_szNumber));
    return *this;
}

GuTextStream& GuTextStream::operator<<(unsigned int value)
{
    WriteString(GuUIntToStrW(uint32_t(value), m_szNumber));
    return *this;
}

GuTextStream& GuTextStream::operator<<(long value)
{
    WriteString(GuInt64ToStrW(int64_t(value), m_szNumber));
    return *this;
}

GuTextStream& GuTextStream::operator<<(unsigned long value)
{
    WriteString(GuUnint64ToStrW(uint64_t(value), m_szNumber));
    return *this;
}

GuTextStream& GuTextStream::operator<<(float value)
{
    WriteString(GuFloatToStrW(value, m_szNumber));
    return *this;
}

GuTextStream& GuTextStream::operator<<(double value)
{
    WriteString(GuDoubleToStrW(value, m_szNumber));
    return *this;
}

GuTextStream& GuTextStream::operator<<(long double value)
{
    WriteString(GuDoubleToStrW(double(value), m_szNumber));
    return *this;
}

GuTextStream& GuTextStream::operator<<(const char* text)
{
    if (text)
        WriteString(text, -1);
    return *this;
}

GuTextStream& GuTextStream::operator<<(const GWCHAR* text)
{
    if (text)
        WriteString(text, -1);
    return *this;
}

GuTextStream& GuTextStream::operator<<(GWCHAR ch)
{
    // The explicit length matters: a lone character has no terminator behind it.
    WriteString(&ch, 1);
    return *this;
}

// ---- GuStringStream ----------------------------------------------------------------------------

GuStringStream::GuStringStream(int indentWidth, GWCHAR indentChar) : GuTextStream(indentWidth, indentChar) {}

GuStringStream::~GuStringStream() = default;

bool GuStringStream::WriteString(const GWCHAR* text, int length)
{
    // Append's count of 0 means the whole text: a length of 0 writes nothing.
    if (text && length != 0)
        m_strOutput.Append(text, length < 0 ? 0 : size_t(length));
    return true;
}

bool GuStringStream::WriteString(const char* text, int length)
{
    if (text && length != 0)
        m_strOutput.Append(text, length < 0 ? 0 : size_t(length));
    return true;
}

// ---- GuFileStream ----------------------------------------------------------------------------

GuFileStream::GuFileStream(GuFile* file) : GuTextStream(2, u' ', u"\r\n"), m_pFile(file), m_nBuffered(0) {}

GuFileStream::GuFileStream(const GWCHAR* path, bool overwrite, GuMemFile::Encoding encoding)
    : GuTextStream(2, u' ', u"\r\n"), m_pFile(nullptr), m_nBuffered(0)
{
    GuMemFile* file = static_cast<GuMemFile*>(GuDynObject::DynamicCreateObject(&GuMemFile::GuClassGuMemFile));
    if (!file || file->CreateEncoded(path, encoding, overwrite) != 0) {
        if (file)
            file->Release();
        // m_pFile stays null, so later writes return false while Close still answers true; only
        // this flag tells of the failure.
        m_bError = 1;
        return;
    }
    m_pFile = file;
    // The stored path also marks ownership: WriteString buffers, and Close releases the file, only
    // when it is not empty.
    m_strPath = path;
}

GuFileStream::~GuFileStream()
{
    if (m_pFile)
        Close();
}

bool GuFileStream::Put(const GWCHAR* text, uint64_t n)
{
    // WriteItems is compared in items, not bytes: 10 units are 10 items of 2 bytes.
    if (m_pFile->WriteItems(reinterpret_cast<const char*>(text), n, 2) == n)
        return true;
    m_bError = 1;
    return false;
}

bool GuFileStream::Flush()
{
    const int n = m_nBuffered;
    // Emptied before the write, so a run that falls short is not sent again by a later Flush.
    m_nBuffered = 0;
    return n == 0 || Put(m_buffer, uint64_t(n));
}

bool GuFileStream::WriteString(const GWCHAR* text, int length)
{
    if (!m_pFile)
        return false;
    if (!text)
        return true;
    const uint64_t n = length < 0 ? GuWcsLen(text) : uint64_t(length);
    if (n == 0)
        return true;
    if (m_strPath.IsEmpty())
        return Put(text, n);
    // With 4000 units buffered 96 are free: a text of 100 flushes first, then starts the buffer
    // anew.
    if (n > uint64_t(kBufferUnits - m_nBuffered) && !Flush())
        return false;
    // The buffer is empty here, since any buffered unit would have forced the flush above; the
    // direct write therefore keeps the order.
    if (n >= uint64_t(kBufferUnits))
        return Put(text, n);
    std::memcpy(m_buffer + m_nBuffered, text, size_t(n) * sizeof(GWCHAR));
    m_nBuffered += int(n);
    return true;
}

bool GuFileStream::WriteString(const char* text, int length)
{
    if (!m_pFile)
        return false;
    if (!text)
        return true;
    uint64_t n = 0;
    if (length < 0)
        while (text[n])
            ++n;
    else
        n = uint64_t(length);
    if (n == 0)
        return true;
    // Narrow text bypasses the buffer, so wide text written earlier must reach the file first.
    if (!Flush())
        return false;
    if (m_pFile->WriteItems(text, n, 1) == n)
        return true;
    m_bError = 1;
    return false;
}

bool GuFileStream::Close()
{
    if (!m_pFile)
        return true;
    // Must run while m_pFile is still set, as Put writes through it. A shortfall is kept in
    // m_bError and read below.
    Flush();
    GuFile* file = m_pFile;
    m_pFile = nullptr;
    bool ok = true;
    // A streamed memory file that fell short refuses to take its target's
    // place (the memory file keeps count of its failed writes).
    if (GuMemFile* memory = dynamic_cast<GuMemFile*>(file))
        ok = memory->CommitModifications(nullptr, GuMemFile::EncodingAnsi, 0);
    // file->Close() stands first so that the file is closed even when the commit failed.
    ok = file->Close() && ok && !m_bError;
    if (!m_strPath.IsEmpty())
        file->Release();
    return ok;
}
