// GuLogger: the process-wide message logger. A line of text with a level
// byte is queued, handed to the one registered callback that drains the
// queue, and optionally appended to the logger's own file. The first logger
// made while there is none is the singleton the whole library writes to.
#ifndef DUVURO_GULOGGER_H
#define DUVURO_GULOGGER_H

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "duvuro/guarray.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class GuErrObj;
class GuLogger;
class GuTreeItemLog;
class GuLoggerTreeItem;
class GuCRTAllocator;
template <class T, class Alloc>
class GuTreeItemTempl;

// The base of a class of which one instance is the process-wide one; it
// holds nothing.
template <class T>
class GuSingleInstance {
public:
    virtual ~GuSingleInstance() {}
};

// Called while lines wait in the queue; it drains them through Out.
typedef void (*GuLoggerCallback)(GuLogger* logger, void* userData);

class DUVURO_API GuLogger : public GuSingleInstance<GuLogger> {
public:
    // Level bytes: 0 information, 1 warning, 2 error, 3 fatal, 4 developer
    // warning, 5 verbose, 6 bench; 16 opens and 32 closes a nested group;
    // the bit 0x80 added to any level suppresses the line end.
    enum : unsigned char {
        LevelInfo = 0,
        LevelWarning = 1,
        LevelError = 2,
        LevelFatal = 3,
        LevelDeveloperWarning = 4,
        LevelVerbose = 5,
        LevelBench = 6,
        LevelGroupOpen = 16,
        LevelGroupClose = 32,
        LevelNoLineEnd = 0x80,
    };

    // Output mode bits; lines are queued in every mode.
    enum : unsigned char {
        OutputCallback = 1, // call the callback
        OutputFile = 2,     // write the logger's own file
    };

    // One queued line.
    struct LogLine {
        GuString text;     // the text, with its line end appended by the queueing rule
        int64_t time = 0;  // seconds since 1970 UTC when queued; 0 for levels above 6 and with bit 0x80
        uint8_t level = 0; // the level byte without bit 0x80
    };

    // The queued lines, oldest first; it owns the records. Lines are taken
    // from a head index that moves forward, and the consumed slots are
    // given back once they outnumber the waiting ones, so draining n lines
    // costs O(n) rather than the O(n^2) of popping an array's front.
    class LineQueue : private GuFifoStackTempl<LogLine*> {
    public:
        LineQueue() = default;
        LineQueue(const LineQueue&) = delete;
        LineQueue& operator=(const LineQueue&) = delete;
        ~LineQueue() override { Clear(); }

        // False when the storage cannot grow.
        bool Append(LogLine* line) { return Push(line); }
        // The oldest line, now the caller's; null when none waits.
        LogLine* TakeOldest();
        size_t Waiting() const { return GetCount() - m_nHead; }
        // Deletes every waiting line.
        void Clear();

    private:
        size_t m_nHead = 0; // slots before it have been taken
    };

    // Threshold 1, callback output only, no callback, no file, flush-auto
    // on. Becomes the singleton when there is none.
    GuLogger();
    // Frees the queued lines, closes the file and clears the singleton when
    // it is this logger.
    ~GuLogger() override;

    GuLogger(const GuLogger&) = delete;
    GuLogger& operator=(const GuLogger&) = delete;

    // The singleton, or null when there is no logger; callers test for null.
    static GuLogger* GetInstance() { return m_sSingletonGuLogger; }
    static GuLogger* GetInstancePtr() { return m_sSingletonGuLogger; }

    // Formats and queues with the flush-auto setting; a null format queues
    // an empty text.
    void Log(unsigned char level, const GWCHAR* format, ...);
    // The same with an explicit flush of the logger's file.
    void Log(unsigned char level, unsigned char flush, const GWCHAR* format, ...);
    // The message of an error record, line by line, at the level of its
    // severity (unset, error and fatal: 2; information: 0; warning: 1; any
    // other severity logs nothing). Lines after the first are enclosed in a
    // group on the singleton.
    void Log(GuErrObj* error);
    void Log(const GuErrObj* error);
    // Queues text as it stands: it is never taken as a format.
    void LogText(unsigned char level, const GWCHAR* text);
    // A log tree: each item as one line at its level, children enclosed in
    // a group on the singleton (gutreeitemlog.cpp).
    void Log(const GuTreeItemLog* tree);

    // Moves the oldest line into line and frees its record; false when the
    // queue is empty.
    bool Out(LogLine& line);
    size_t Count() const;
    // Frees every queued line.
    void Empty();

    // Returns the previous callback; does not call the new one. emptyQueue
    // drops the waiting lines first.
    GuLoggerCallback SetCallback(GuLoggerCallback fn, void* userData, unsigned char emptyQueue);
    // The callback; its user data through userDataOut when given.
    GuLoggerCallback GetCallback(void** userDataOut) const;

    // The callback runs once the queue holds at least n lines. Setting it
    // calls the callback at once when that is already so.
    size_t SetAlertThreshold(size_t n);
    size_t GetAlertThreshold() const { return m_nAlertThreshold; }

    // Opens or closes the logger's file as the file bit comes and goes;
    // calls the callback when the callback bit is newly set and enough lines
    // wait. Returns the previous mode.
    unsigned char SetOutputMode(unsigned char mode);
    unsigned char GetOutputMode() const { return m_nOutputMode; }

    // The logger's own file: text lines with CR LF line ends in UTF-8 (no
    // byte-order mark); variable references in the path are expanded when
    // the file is opened.
    void SetOutputFile(const GWCHAR* path);
    // False when no path is set.
    bool GetOutputFilePath(GuString& out) const;
    // The path becomes folder joined with the application's name (else
    // "DuvUroApp") and "%DATE%-%TIME%.log"; with the file bit set the file is
    // opened and a session header written. A null folder clears the path; an
    // empty one is the current folder (the name alone).
    void GenerateOutputFileName(const GWCHAR* folder);
    // Truncates the file; it stays open only when it was open before.
    void ClearFile();

    // While suspended nothing is logged or queued.
    void Suspend() { m_bSuspended = 1; }
    void Resume() { m_bSuspended = 0; }
    void EnableFlushAuto(unsigned char on) { m_bFlushAuto = on ? 1 : 0; }
    unsigned char IsFlushAutoEnabled() const { return m_bFlushAuto; }

    // The queue never holds more lines than this: past it the oldest line
    // is dropped, so that a logger nobody drains stays bounded.
    static constexpr size_t kMaxQueuedLines = 10000;

    static GuLogger* m_sSingletonGuLogger;

protected:
    // The one path by which a line enters the queue.
    void AddToLog(unsigned char level, const GWCHAR* text, unsigned char flush);
    bool OpenLogFile(unsigned char append);
    void CloseLogFile();
    // The item's lines joined by blanks, as one line; then its children.
    void AddItemToLogger(const GuTreeItemTempl<GuLoggerTreeItem, GuCRTAllocator>* item);
    void AddChildrenToLogger(const GuTreeItemTempl<GuLoggerTreeItem, GuCRTAllocator>* item);

private:
    void LogV(unsigned char level, unsigned char flush, const GWCHAR* format, va_list args);
    void LogError(const GuErrObj* error);
    void WriteToFile(unsigned char level, const GWCHAR* text, size_t length, unsigned char flush);
    void WriteRaw(const GuString& text);
    void WriteUnits(const GWCHAR* units, size_t n, bool ascii);
    // Hands the bytes gathered for the file to its stream in one call.
    void PushFileBlock();
    static void PushAllAtExit();
    void CallCallbackIfDue();

    LineQueue m_queue;
    size_t m_nAlertThreshold;
    GuLoggerCallback m_pfnCallback;
    void* m_pUserData;
    unsigned char m_nOutputMode;
    GuString m_filePath;
    std::FILE* m_pFile;
    unsigned char m_bSuspended;
    unsigned char m_bFlushAuto;
    // The record the last Out emptied, for the next line to take.
    LogLine* m_pSpareLine;
    // ASCII lines bound for the file, [0, m_nFileBlock): they reach the
    // stream a block at a time, so that a line costs no locked stream call
    // of its own. A flush, the close and the process's exit hand them on.
    char* m_pFileBlock;
    size_t m_nFileBlock;
};

extern "C" {
// Formats a message and queues it on the logger singleton as text (a
// percent sign in the result is not read again); dropped when there is no
// logger.
DUVURO_API void GuOutputMessage(unsigned char level, const GWCHAR* format, ...);
// Produces no output.
DUVURO_API void GuTrace(const GWCHAR* format, ...);
} // extern "C"

#endif
