// The process-wide logger, its queue and its own file, and the plain
// message functions.
#include "duvuro/gulogger.h"

#include <ctime>
#include <new>
#include <string>

#include "duvuro/detail/gutrace.h" // declares GuOutputMessage and GuTrace again: the two must agree
#include "duvuro/guapplication.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/guvariable.h"
#include "duvuro/os/guos.h"

GuLogger* GuLogger::m_sSingletonGuLogger = nullptr;

namespace {

// The prefixes of the logger's own file, by the low four bits of the level.
const GWCHAR* const kFilePrefixes[7] = {
    nullptr, u"\nWARNING: ", u"\nERROR: ", u"\nFATAL: ", u"\nDVPWARNING: ", u"\nVERBOSE: ", u"\nBENCH: ",
};

// Consumed slots are given back in one move once there are this many and
// they are at least half of the storage.
const size_t kCompactAfter = 64;

} // namespace

// ---- the queue ------------------------------------------------------------------------------

GuLogger::LogLine* GuLogger::LineQueue::TakeOldest()
{
    const size_t count = GetCount();
    if (m_nHead >= count)
        return nullptr;
    LogLine* line = m_storage[m_nHead];
    m_storage[m_nHead] = nullptr;
    ++m_nHead;
    if (m_nHead == count) {
        // Drained: the storage stays for the next lines.
        m_storage.RemoveAll();
        m_nHead = 0;
    } else if (m_nHead >= kCompactAfter && m_nHead * 2 >= count) {
        // Moves fewer elements than were taken since the last move, so each
        // line is moved a bounded number of times.
        m_storage.RemoveAt(0, m_nHead);
        m_nHead = 0;
    }
    return line;
}

void GuLogger::LineQueue::Clear()
{
    for (size_t i = m_nHead; i < GetCount(); ++i)
        delete m_storage[i];
    RemoveAll();
    m_nHead = 0;
}

// ---- life cycle -------------------------------------------------------------------------------

GuLogger::GuLogger()
    : m_nAlertThreshold(1),
      m_pfnCallback(nullptr),
      m_pUserData(nullptr),
      m_nOutputMode(OutputCallback),
      m_pFile(nullptr),
      m_bSuspended(0),
      m_bFlushAuto(1)
{
    if (!m_sSingletonGuLogger)
        m_sSingletonGuLogger = this;
}

GuLogger::~GuLogger()
{
    m_queue.Clear();
    if (m_sSingletonGuLogger == this)
        m_sSingletonGuLogger = nullptr;
    CloseLogFile();
}

// ---- queueing -----------------------------------------------------------------------------------

void GuLogger::AddToLog(unsigned char level, const GWCHAR* text, unsigned char flush)
{
    if (m_bSuspended)
        return;
    LogLine* line = new (std::nothrow) LogLine;
    if (!line)
        return;
    line->level = uint8_t(level & 0x7F);
    if (m_queue.Waiting() >= kMaxQueuedLines)
        delete m_queue.TakeOldest();
    if (!m_queue.Append(line)) {
        // Not queued; the file still gets it.
        delete line;
        line = nullptr;
    }

    GuString copy(text ? text : u"");
    if (!(level & LevelNoLineEnd) && !copy.IsEmpty() && copy.Find(u'\n') < 0)
        copy += u'\n';
    if (line) {
        line->time = level <= LevelBench ? int64_t(std::time(nullptr)) : 0;
        line->text = copy;
    }

    if (m_nOutputMode & OutputCallback)
        CallCallbackIfDue();

    if ((m_nOutputMode & OutputFile) && m_pFile)
        WriteToFile(level, copy, flush);
}

void GuLogger::LogV(unsigned char level, unsigned char flush, const GWCHAR* format, va_list args)
{
    if (m_bSuspended)
        return;
    GuString text;
    if (format)
        text.FormatV(format, args);
    AddToLog(level, text, flush);
}

void GuLogger::Log(unsigned char level, const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(level, m_bFlushAuto, format, args);
    va_end(args);
}

void GuLogger::Log(unsigned char level, unsigned char flush, const GWCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(level, flush, format, args);
    va_end(args);
}

void GuLogger::LogText(unsigned char level, const GWCHAR* text) { AddToLog(level, text, m_bFlushAuto); }

void GuLogger::Log(GuErrObj* error) { LogError(error); }

void GuLogger::Log(const GuErrObj* error) { LogError(error); }

void GuLogger::LogError(const GuErrObj* error)
{
    if (m_bSuspended || !error)
        return;
    unsigned char level;
    switch (error->GetSeverity()) {
    case GuErrObj::SeverityUnset:
    case GuErrObj::SeverityError:
    case GuErrObj::SeverityFatal:
        level = LevelError;
        break;
    case GuErrObj::SeverityInfo:
        level = LevelInfo;
        break;
    case GuErrObj::SeverityWarning:
        level = LevelWarning;
        break;
    default:
        return;
    }

    GuString message(error->GetErrorMessage());
    GuString line;
    int pos = 0;
    size_t queued = 0;
    while (message.ExtractLine(pos, line)) {
        if (line.IsEmpty())
            continue;
        // The group markers go to the singleton, which need not exist.
        if (queued == 1)
            if (GuLogger* singleton = GetInstance())
                singleton->AddToLog(LevelGroupOpen, u"", 0);
        AddToLog(level, line, m_bFlushAuto);
        ++queued;
    }
    if (queued > 1)
        if (GuLogger* singleton = GetInstance())
            singleton->AddToLog(LevelGroupClose, u"", 0);
}

// ---- draining -----------------------------------------------------------------------------------

bool GuLogger::Out(LogLine& line)
{
    LogLine* record = m_queue.TakeOldest();
    if (!record)
        return false;
    line.text = record->text;
    line.time = record->time;
    line.level = record->level;
    delete record;
    return true;
}

size_t GuLogger::Count() const { return m_queue.Waiting(); }

void GuLogger::Empty() { m_queue.Clear(); }

void GuLogger::CallCallbackIfDue()
{
    if (m_pfnCallback && m_queue.Waiting() >= m_nAlertThreshold)
        m_pfnCallback(this, m_pUserData);
}

GuLoggerCallback GuLogger::SetCallback(GuLoggerCallback fn, void* userData, unsigned char emptyQueue)
{
    GuLoggerCallback previous = m_pfnCallback;
    if (emptyQueue)
        Empty();
    m_pfnCallback = fn;
    m_pUserData = userData;
    return previous;
}

GuLoggerCallback GuLogger::GetCallback(void** userDataOut) const
{
    if (userDataOut)
        *userDataOut = m_pUserData;
    return m_pfnCallback;
}

size_t GuLogger::SetAlertThreshold(size_t n)
{
    size_t previous = m_nAlertThreshold;
    m_nAlertThreshold = n;
    CallCallbackIfDue();
    return previous;
}

unsigned char GuLogger::SetOutputMode(unsigned char mode)
{
    unsigned char previous = m_nOutputMode;
    m_nOutputMode = mode;
    if ((mode & OutputFile) && !m_pFile)
        OpenLogFile(1);
    else if (!(mode & OutputFile) && m_pFile)
        CloseLogFile();
    if ((mode & OutputCallback) && !(previous & OutputCallback))
        CallCallbackIfDue();
    return previous;
}

// ---- the logger's own file ------------------------------------------------------------------------

bool GuLogger::OpenLogFile(unsigned char append)
{
    if (!(m_nOutputMode & OutputFile) || m_filePath.IsEmpty())
        return false;
    CloseLogFile();
    GuString path(m_filePath);
    // A path whose references cannot be expanded is opened as written.
    path.ReplaceEnvironmentVariables(false);
    // Binary, with the CR LF and the UTF-8 done here, so that the file has
    // the same bytes on every platform.
    m_pFile = duvuro::os::StreamOpen(path, append ? "ab" : "wb");
    return m_pFile != nullptr;
}

void GuLogger::CloseLogFile()
{
    if (!m_pFile)
        return;
    std::fflush(m_pFile);
    std::fclose(m_pFile);
    m_pFile = nullptr;
}

void GuLogger::SetOutputFile(const GWCHAR* path)
{
    CloseLogFile();
    m_filePath = path ? path : u"";
    if (!m_filePath.IsEmpty() && (m_nOutputMode & OutputFile))
        OpenLogFile(1);
}

bool GuLogger::GetOutputFilePath(GuString& out) const
{
    if (m_filePath.IsEmpty())
        return false;
    out = m_filePath;
    return true;
}

void GuLogger::ClearFile()
{
    const bool wasOpen = m_pFile != nullptr;
    CloseLogFile();
    if ((m_nOutputMode & OutputFile) && !m_filePath.IsEmpty() && OpenLogFile(0) && !wasOpen)
        CloseLogFile();
}

void GuLogger::GenerateOutputFileName(const GWCHAR* folder)
{
    CloseLogFile();
    // Only no folder at all clears the path; an empty one is the current
    // folder, where the name alone lies.
    if (!folder) {
        m_filePath.Empty();
        return;
    }
    GuString name;
    GuApplication* app = GuApplication::GetCurrentApp();
    if (app && !app->GetApplicationName().IsEmpty())
        name = app->GetApplicationName();
    else
        name = u"DuvUroApp";
    name += u"%DATE%-%TIME%.log";
    m_filePath = GuFileUtl::BuildPath(folder, name);

    if ((m_nOutputMode & OutputFile) && OpenLogFile(1)) {
        // Each value is copied before the next read, which may reuse the
        // variable functions' result storage.
        GuString host(GuVariableGetValueExpanded(u"GU_HOST_NAME"));
        GuString date(GuVariableGetValueExpanded(u"GU_DATE_STR"));
        GuString time(GuVariableGetValueExpanded(u"GU_TIME_STR"));
        GuString platform(GuVariableGetValueExpanded(u"GU_CONFIG_NAME"));
        if (platform.IsEmpty())
            platform = u"Undefined";
        GuString header;
        header.Format(u"New session started on %s, %s at %s\nPlatform : %s\n", static_cast<const GWCHAR*>(host),
                      static_cast<const GWCHAR*>(date), static_cast<const GWCHAR*>(time),
                      static_cast<const GWCHAR*>(platform));
        WriteRaw(header);
        std::fflush(m_pFile);
    }
}

void GuLogger::WriteToFile(unsigned char level, const GuString& text, unsigned char flush)
{
    GuString out(text);
    out.Replace(u"<a>", u" ");
    out.Replace(u"</a>", u" ");
    out.Replace(u"\r\n", u"\n");
    const unsigned kind = level & 0x0F;
    if (kind >= 1 && kind <= 6) {
        int leading = 0;
        while (out.GetAt(leading) == u'\n')
            ++leading;
        if (leading)
            out.Delete(0, size_t(leading));
        out.Insert(0, kFilePrefixes[kind]);
    }
    WriteRaw(out);
    if (flush)
        std::fflush(m_pFile);
}

void GuLogger::WriteRaw(const GuString& text)
{
    if (!m_pFile || text.IsEmpty())
        return;
    // Every LF is stored as CR LF, as a text-mode stream would store it.
    std::u16string units;
    units.reserve(size_t(text.GetLength()) + 16);
    for (int i = 0; i < text.GetLength(); ++i) {
        GWCHAR c = text.GetAt(i);
        if (c == u'\n')
            units += u'\r';
        units += c;
    }
    const int n = int(units.size());
    const int bytes = duvuro::os::WideToMulti(duvuro::os::CodePageUtf8, units.data(), n, nullptr, 0);
    if (bytes <= 0)
        return;
    std::string encoded(size_t(bytes), '\0');
    if (duvuro::os::WideToMulti(duvuro::os::CodePageUtf8, units.data(), n, &encoded[0], bytes) != bytes)
        return;
    std::fwrite(encoded.data(), 1, encoded.size(), m_pFile);
}

// ---- plain functions ------------------------------------------------------------------------------------

void GuOutputMessage(unsigned char level, const GWCHAR* format, ...)
{
    GuLogger* logger = GuLogger::GetInstance();
    if (!logger)
        return;
    GuString text;
    if (format) {
        va_list args;
        va_start(args, format);
        text.FormatV(format, args);
        va_end(args);
    }
    logger->LogText(level, text);
}

void GuTrace(const GWCHAR* format, ...) {}
