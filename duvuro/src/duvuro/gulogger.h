// The process-wide logger. Until an application makes one there is no
// logger singleton, and every message for it is dropped.
#ifndef DUVURO_GULOGGER_H
#define DUVURO_GULOGGER_H

#include "duvuro/gutypes.h"

class DUVURO_API GuLogger {
public:
    // The singleton, or null when there is no logger; callers test for null.
    static GuLogger* GetInstance() { return m_sSingletonGuLogger; }
    static GuLogger* GetInstancePtr() { return m_sSingletonGuLogger; }

    static GuLogger* m_sSingletonGuLogger;

private:
    GuLogger() = delete;
};

// Formats a message and queues it on the logger singleton as text; dropped
// when there is no logger.
DUVURO_API void GuOutputMessage(unsigned char level, const GWCHAR* format, ...);
// Produces no output.
DUVURO_API void GuTrace(const GWCHAR* format, ...);

#endif
