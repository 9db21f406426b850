// The logger singleton and the plain message functions.
#include "duvuro/gulogger.h"

GuLogger* GuLogger::m_sSingletonGuLogger = nullptr;

void GuOutputMessage(unsigned char level, const GWCHAR* format, ...)
{
    // No logger can exist yet, so there is nowhere for the message to go.
    if (!GuLogger::GetInstance())
        return;
}

void GuTrace(const GWCHAR* format, ...) {}
