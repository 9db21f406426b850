// The tool's log output: level prefixes, the log file and the console echo.
#include "clogoutput.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "duvuro/detail/guunits.h"
#include "duvuro/guasciifile.h"
#include "duvuro/gulogger.h"
#include "duvuro/guvariable.h"
#include "duvuro/os/guos.h"

namespace {

const char kTextPrefix[] = "";
const char kWarningPrefix[] = "*** warning: ";
const char kErrorPrefix[] = "*** error: ";
const char kDebugPrefix[] = "*** debug: ";

// A leading at sign is never written (one only: "@@x" keeps one).
const GWCHAR* SkipAt(const GWCHAR* text) { return text && text[0] == u'@' ? text + 1 : text; }

GuString Formatted(const GWCHAR* format, va_list args)
{
    GuString line;
    if (format)
        line.FormatV(SkipAt(format), args);
    return line;
}

GuString Formatted(const char* format, va_list args)
{
    GuString line;
    if (format)
        line.FormatV(format[0] == '@' ? format + 1 : format, args);
    return line;
}

} // namespace

CLogOutput::CLogOutput()
    : m_pLogFile(nullptr), m_bDebug(GuVariableGetBoolean(u"TOVSIGN_DEBUG", false) ? 1 : 0), m_bConsole(1)
{
}

CLogOutput::~CLogOutput()
{
    if (m_pLogFile) {
        m_pLogFile->Close();
        delete m_pLogFile;
        m_pLogFile = nullptr;
    }
}

void CLogOutput::Write(const char* prefix, const GuString& line) { Write(prefix, line, size_t(line.GetLength())); }

void CLogOutput::Write(const char* prefix, const GWCHAR* line, size_t length)
{
    const size_t prefixLength = std::strlen(prefix);
    if (m_pLogFile) {
        // Automatic line ends are off: the text brings its own LF.
        if (prefixLength)
            m_pLogFile->WriteLine(prefix);
        m_pLogFile->WriteLine(line);
        // Each line goes through to the file at once: a run that is
        // interrupted or killed leaves on disk what it had reported.
        if (std::FILE* stream = m_pLogFile->GetFileStream())
            std::fflush(stream);
    }
    if (m_bConsole) {
        if (prefixLength)
            duvuro::os::ConsoleWriteBytes(duvuro::os::Stream::Out, prefix, prefixLength);
        duvuro::os::ConsoleWrite(duvuro::os::Stream::Out, line, length);
    }
}

// A queued line as it stands, less a leading at sign.
void CLogOutput::WriteAsItStands(const char* prefix, const GuString& text)
{
    const GWCHAR* line = text;
    size_t length = size_t(text.GetLength());
    if (line[0] == u'@') {
        ++line;
        --length;
    }
    Write(prefix, line, length);
}

void CLogOutput::WriteText(const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const GuString line = Formatted(format, args);
    va_end(args);
    Write(kTextPrefix, line);
}

void CLogOutput::WriteWarning(const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const GuString line = Formatted(format, args);
    va_end(args);
    Write(kWarningPrefix, line);
}

void CLogOutput::WriteError(const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const GuString line = Formatted(format, args);
    va_end(args);
    Write(kErrorPrefix, line);
}

void CLogOutput::WriteDebug(const GWCHAR* format, ...)
{
    if (!m_bDebug)
        return;
    va_list args;
    va_start(args, format);
    const GuString line = Formatted(format, args);
    va_end(args);
    Write(kDebugPrefix, line);
}

void CLogOutput::WriteErrorA(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const GuString line = Formatted(format, args);
    va_end(args);
    Write(kErrorPrefix, line);
}

void CLogOutput::WriteText(const GuString& text) { WriteAsItStands(kTextPrefix, text); }

void CLogOutput::WriteWarning(const GuString& text) { WriteAsItStands(kWarningPrefix, text); }

void CLogOutput::WriteError(const GuString& text) { WriteAsItStands(kErrorPrefix, text); }

void CLogOutput::WriteDebug(const GuString& text)
{
    if (m_bDebug)
        WriteAsItStands(kDebugPrefix, text);
}

void CLogOutput::CreateLogFile(const GuString& path, bool append)
{
    if (path.IsEmpty())
        return;
    GuAsciiFile* file = new GuAsciiFile();
    // "wb": created or truncated; "ab": created or appended to; both without
    // line-end translation.
    if (!file || file->OpenWrite(path, false, !append) != 0) {
        delete file;
        // The writers add no line end of their own; without one the message
        // would run into the next line.
        WriteError(u"failed to create %s file\n", static_cast<const GWCHAR*>(path));
        return;
    }
    m_logFilePath = path;
    if (m_pLogFile) {
        m_pLogFile->Close();
        delete m_pLogFile;
    }
    m_pLogFile = file;
    m_pLogFile->EnableAutoEOL(false);
}

void OnLoggerLines(GuLogger* logger, void* userData)
{
    CLogOutput* output = static_cast<CLogOutput*>(userData);
    if (!logger || !output)
        return;
    // Kept from one call to the next: the logger hands each text over into
    // the block this record already holds, so that a line written through
    // at once costs no block of its own.
    static thread_local GuLogger::LogLine line;
    while (logger->Out(line)) {
        // The record is ours now: its text is edited in place, and most
        // lines hold no carriage return at all.
        GuString& text = line.text;
        if (duvuro::detail::HoldsUnit(text, size_t(text.GetLength()), u'\r'))
            text.Remove(u'\r');
        if (text.IsEmpty())
            continue;
        switch (line.level) {
        case GuLogger::LevelInfo:
            output->WriteText(text);
            break;
        case GuLogger::LevelWarning:
            output->WriteWarning(text);
            break;
        case GuLogger::LevelError:
        case GuLogger::LevelFatal:
            output->WriteError(text);
            break;
        default:
            output->WriteDebug(text);
            break;
        }
    }
}
