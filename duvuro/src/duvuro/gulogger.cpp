// The process-wide logger, its queue and its own file, and the plain
// message functions.
#include "duvuro/gulogger.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "duvuro/detail/gutrace.h" // declares GuOutputMessage and GuTrace again: the two must agree
#include "duvuro/detail/guunits.h"
#include "duvuro/guapplication.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/guformat.h"
#include "duvuro/gumem.h"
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

// A line of up to this many units is formatted and made ready on the stack.
const size_t kLocalLine = 512;
// What the ASCII lines bound for the file are gathered in: the size of the
// stream's own buffer in the common runtimes.
const size_t kFileBlock = 8192;

// Loggers holding gathered bytes, for the push at exit. Never freed: an
// exit handler of another library may still log after ours ran.
std::mutex& FileBlockLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::vector<GuLogger*>& FileBlockLoggers()
{
    static std::vector<GuLogger*>* loggers = new std::vector<GuLogger*>;
    return *loggers;
}

#define DUVURO_LOGGER_SSE2 DUVURO_UNITS_SSE2

using duvuro::detail::HoldsUnit;
using duvuro::detail::MeasureUnits;

// The units of a text with the line-end rule applied, as a string header
// and its units: on the stack when they fit, else a string of their own.
// The record is assigned from it without measuring again, and the logger's
// file is written from it (the callback may have taken the record by then).
class LineText {
public:
    LineText(const GWCHAR* text, bool lineEnd)
    {
        const size_t n = MeasureUnits(text);
        // The line end goes to a non-empty text that holds no LF anywhere.
        const bool add = lineEnd && n > 0 && !HoldsUnit(text, n, u'\n');
        m_length = n + (add ? 1 : 0);
        if (m_length < kLocalLine) {
            std::memcpy(m_local.units, text, n * sizeof(GWCHAR));
            if (add)
                m_local.units[n] = u'\n';
            m_local.units[m_length] = 0;
            m_local.header.length = int32_t(m_length);
            m_local.header.capacity = int32_t(m_length + 1);
            m_units = m_local.units;
            return;
        }
        m_long = text;
        if (add)
            m_long += u'\n';
        m_units = m_long;
    }
    LineText(const LineText&) = delete;
    LineText& operator=(const LineText&) = delete;

    const GWCHAR* Units() const { return m_units; }
    size_t Length() const { return m_length; }
    // The queued record's text becomes these units.
    void AssignTo(GuString& text) const
    {
        if (m_units == m_local.units)
            text = m_local.header;
        else
            text = m_long;
    }

private:
    // A header of the string's own layout followed by its units.
    struct Local {
        GuString::StringDataStr header;
        GWCHAR units[kLocalLine];
    };
    static_assert(sizeof(GuString::StringDataStr) % alignof(GWCHAR) == 0, "the units follow the header");

    Local m_local;
    GuString m_long;
    const GWCHAR* m_units;
    size_t m_length;
};

// What the logger's own file gets from a text, as units into out (room for
// twice the prefix and the text): every "<a>" and "</a>" a blank, every CR
// LF an LF, and for the levels with a prefix the leading LFs dropped and
// the prefix put first; then every LF stored as CR LF. One pass: the three
// replacements cannot interfere (no pattern overlaps another or is made by
// another's blank). Returns the units; every unit or-ed into *bits.
size_t FileForm(const GWCHAR* prefix, const GWCHAR* text, size_t n, GWCHAR* out, unsigned* bits)
{
    GWCHAR* o = out;
    unsigned all = 0;
    size_t i = 0;
    if (prefix) {
        for (const GWCHAR* p = prefix; *p; ++p) {
            if (*p == u'\n')
                *o++ = u'\r';
            *o++ = *p;
            all |= *p;
        }
        while (i < n && (text[i] == u'\n' || (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')))
            i += text[i] == u'\n' ? 1 : 2;
    }
#if DUVURO_LOGGER_SSE2
    // Blocks of 8 units without any of the three are copied whole.
    __m128i seen = _mm_setzero_si128();
    const __m128i lt = _mm_set1_epi16('<'), cr = _mm_set1_epi16('\r'), lf = _mm_set1_epi16('\n');
#endif
    while (i < n) {
#if DUVURO_LOGGER_SSE2
        if (i + 8 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, cr)), _mm_cmpeq_epi16(v, lf));
            if (!_mm_movemask_epi8(special)) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
                seen = _mm_or_si128(seen, v);
                o += 8;
                i += 8;
                continue;
            }
        }
#endif
        GWCHAR c = text[i];
        if (c == u'<' && i + 2 < n && text[i + 1] == u'a' && text[i + 2] == u'>') {
            c = u' ';
            i += 2;
        } else if (c == u'<' && i + 3 < n && text[i + 1] == u'/' && text[i + 2] == u'a' && text[i + 3] == u'>') {
            c = u' ';
            i += 3;
        } else if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            c = u'\n';
            ++i;
        }
        ++i;
        if (c == u'\n')
            *o++ = u'\r';
        *o++ = c;
        all |= c;
    }
#if DUVURO_LOGGER_SSE2
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), seen);
    for (uint16_t u : lanes)
        all |= u;
#endif
    *bits = all;
    return size_t(o - out);
}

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
      m_bFlushAuto(1),
      m_pSpareLine(nullptr),
      m_pFileBlock(nullptr),
      m_nFileBlock(0)
{
    if (!m_sSingletonGuLogger)
        m_sSingletonGuLogger = this;
}

GuLogger::~GuLogger()
{
    m_queue.Clear();
    delete m_pSpareLine;
    m_pSpareLine = nullptr;
    if (m_sSingletonGuLogger == this)
        m_sSingletonGuLogger = nullptr;
    CloseLogFile();
    if (m_pFileBlock) {
        const std::lock_guard<std::mutex> hold(FileBlockLock());
        std::vector<GuLogger*>& loggers = FileBlockLoggers();
        const auto at = std::find(loggers.begin(), loggers.end(), this);
        if (at != loggers.end())
            loggers.erase(at);
    }
    GuMemFree(m_pFileBlock);
}

// ---- queueing -----------------------------------------------------------------------------------

void GuLogger::AddToLog(unsigned char level, const GWCHAR* text, unsigned char flush)
{
    if (m_bSuspended)
        return;
    // A full queue gives its oldest record to the new line: the same queue
    // as dropping it and making a new one, without the two calls; so does
    // the record the last Out gave back.
    LogLine* line;
    if (m_queue.Waiting() >= kMaxQueuedLines) {
        line = m_queue.TakeOldest();
    } else if (m_pSpareLine) {
        line = m_pSpareLine;
        m_pSpareLine = nullptr;
    } else {
        line = new (std::nothrow) LogLine;
    }
    if (!line)
        return;
    line->level = uint8_t(level & 0x7F);
    if (!m_queue.Append(line)) {
        // Not queued; the file still gets it.
        delete line;
        line = nullptr;
    }

    const LineText ready(text ? text : u"", !(level & LevelNoLineEnd));
    if (line) {
        line->time = level <= LevelBench ? int64_t(std::time(nullptr)) : 0;
        ready.AssignTo(line->text);
    }

    if (m_nOutputMode & OutputCallback)
        CallCallbackIfDue();

    if ((m_nOutputMode & OutputFile) && m_pFile)
        WriteToFile(level, ready.Units(), ready.Length(), flush);
}

void GuLogger::LogV(unsigned char level, unsigned char flush, const GWCHAR* format, va_list args)
{
    if (m_bSuspended)
        return;
    if (!format) {
        AddToLog(level, u"", flush);
        return;
    }
    // The text the string's FormatV would hold: the formatter's whole text,
    // or what it wrote before a conversion it refused.
    GWCHAR local[kLocalLine];
    const int written = GuVFormatW(local, kLocalLine, format, args);
    if (written < int(kLocalLine)) {
        AddToLog(level, local, flush);
        return;
    }
    GuString text;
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
    // Assigning a longer text gives the caller's string an exact block of
    // it; a record that holds just such a block hands it over instead.
    const int length = record->text.GetLength();
    if (length > line.text.GetLength() && record->text.GetBufferSize() == length + 1)
        line.text.Swap(record->text);
    else
        line.text = record->text;
    line.time = record->time;
    line.level = record->level;
    // Kept for the next line: a callback takes each line as it comes.
    delete m_pSpareLine;
    m_pSpareLine = record;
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
    PushFileBlock();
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
        PushFileBlock();
        std::fflush(m_pFile);
    }
}

void GuLogger::WriteToFile(unsigned char level, const GWCHAR* text, size_t length, unsigned char flush)
{
    const unsigned kind = level & 0x0F;
    const GWCHAR* prefix = kind >= 1 && kind <= 6 ? kFilePrefixes[kind] : nullptr;
    const size_t room = 2 * (length + 16);
    GWCHAR local[2 * kLocalLine];
    std::u16string heap;
    GWCHAR* units = room <= 2 * kLocalLine ? local : (heap.resize(room), &heap[0]);
    unsigned bits = 0;
    const size_t n = FileForm(prefix, text, length, units, &bits);
    WriteUnits(units, n, bits < 0x80);
    if (flush) {
        PushFileBlock();
        std::fflush(m_pFile);
    }
}

void GuLogger::WriteRaw(const GuString& text)
{
    if (!m_pFile || text.IsEmpty())
        return;
    // Every LF is stored as CR LF, as a text-mode stream would store it.
    std::u16string units;
    units.reserve(size_t(text.GetLength()) + 16);
    unsigned bits = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const GWCHAR c = text.GetAt(i);
        if (c == u'\n')
            units += u'\r';
        units += c;
        bits |= c;
    }
    WriteUnits(units.data(), units.size(), bits < 0x80);
}

void GuLogger::WriteUnits(const GWCHAR* units, size_t n, bool ascii)
{
    if (!m_pFile || n == 0)
        return;
    // ASCII is the same bytes in UTF-8; anything else goes through the
    // system's conversion, as every other character of the file does.
    if (ascii && n <= kFileBlock / 2) {
        if (!m_pFileBlock) {
            // Listed while it has its block: a line flushed at once costs
            // no list change.
            m_pFileBlock = static_cast<char*>(GuMemAlloc(kFileBlock));
            if (m_pFileBlock) {
                const std::lock_guard<std::mutex> hold(FileBlockLock());
                static const bool registered = std::atexit(PushAllAtExit) == 0;
                (void)registered;
                FileBlockLoggers().push_back(this);
            }
        }
        if (m_pFileBlock) {
            if (m_nFileBlock + n > kFileBlock)
                PushFileBlock();
            char* bytes = m_pFileBlock + m_nFileBlock;
            for (size_t i = 0; i < n; ++i)
                bytes[i] = char(units[i]);
            m_nFileBlock += n;
            return;
        }
    }
    // Whatever was gathered goes first, so that the file keeps the order.
    PushFileBlock();
    if (ascii) {
        char local[2 * kLocalLine];
        std::string heap;
        char* bytes = n <= sizeof local ? local : (heap.resize(n), &heap[0]);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = char(units[i]);
        std::fwrite(bytes, 1, n, m_pFile);
        return;
    }
    const int count = int(n);
    const int bytes = duvuro::os::WideToMulti(duvuro::os::CodePageUtf8, units, count, nullptr, 0);
    if (bytes <= 0)
        return;
    std::string encoded(size_t(bytes), '\0');
    if (duvuro::os::WideToMulti(duvuro::os::CodePageUtf8, units, count, &encoded[0], bytes) != bytes)
        return;
    std::fwrite(encoded.data(), 1, encoded.size(), m_pFile);
}

void GuLogger::PushFileBlock()
{
    if (m_nFileBlock == 0)
        return;
    if (m_pFile)
        std::fwrite(m_pFileBlock, 1, m_nFileBlock, m_pFile);
    m_nFileBlock = 0;
}

// Runs before the runtime writes what its streams hold, so the lines go
// out with the rest.
void GuLogger::PushAllAtExit()
{
    std::vector<GuLogger*> loggers;
    {
        const std::lock_guard<std::mutex> hold(FileBlockLock());
        loggers = FileBlockLoggers();
    }
    for (GuLogger* logger : loggers)
        logger->PushFileBlock();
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
