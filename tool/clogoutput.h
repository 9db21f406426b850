// CLogOutput: where the tool's lines go. The logger callback OnLoggerLines
// drains the logger's queue into the writers, which put the level prefix in
// front of each line and write it to the log file quorvane.log and, while
// the echo is on, to the console.
#ifndef QUORVANE_CLOGOUTPUT_H
#define QUORVANE_CLOGOUTPUT_H

#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class GuAsciiFile;
class GuLogger;

class CLogOutput {
public:
    // The debug switch from TOVSIGN_DEBUG, the echo on, no log file.
    CLogOutput();
    // Closes the log file, so that it is complete on disk.
    ~CLogOutput();
    CLogOutput(const CLogOutput&) = delete;
    CLogOutput& operator=(const CLogOutput&) = delete;

    // The writers. A leading at sign of the text is dropped. The format forms
    // format their arguments; the GuString forms write a queued line as it
    // stands (a percent sign in it is data). WriteDebug writes only while the
    // debug switch is on.
    void WriteText(const GWCHAR* format, ...);
    void WriteWarning(const GWCHAR* format, ...);
    void WriteError(const GWCHAR* format, ...);
    void WriteDebug(const GWCHAR* format, ...);
    void WriteErrorA(const char* format, ...);
    void WriteText(const GuString& text);
    void WriteWarning(const GuString& text);
    void WriteError(const GuString& text);
    void WriteDebug(const GuString& text);

    // Creates (or truncates; with append, appends to) the log file at path
    // and keeps it, closing the previous one. A file that cannot be created
    // is reported on the console and the previous one, if any, stays in use.
    // An empty path does nothing. Every line written to it goes through to
    // the file at once.
    void CreateLogFile(const GuString& path, bool append = false);

    GuAsciiFile* m_pLogFile;  // owned; null until CreateLogFile succeeds
    unsigned char m_bDebug;   // lines of the debug levels are written
    unsigned char m_bConsole; // lines are echoed to the console
    GuString m_logFilePath;   // the created log file

private:
    void Write(const char* prefix, const GuString& line);
    void Write(const char* prefix, const GWCHAR* line, size_t length);
    void WriteAsItStands(const char* prefix, const GuString& text);
};

// The logger callback; userData is the CLogOutput. Drains the whole queue:
// carriage returns removed, empty lines (the group markers) skipped, each
// line handed to the writer of its level.
void OnLoggerLines(GuLogger* logger, void* userData);

#endif
