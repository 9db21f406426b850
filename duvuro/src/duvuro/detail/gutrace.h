// The one way the library's own code reports: a developer trace, a message
// for the logger, or an error code. All a component includes to do so; the
// logger's class and the verbose manager stay out of it. Internal: not
// installed.
//
// A trace names its source file once per file, then takes one line:
//
//   namespace {
//   const char kTraceFile[] = "duvuro/src/duvuro/gumutex.cpp";
//   } // namespace
//   ...
//   DUVURO_TRACE(4, g_VerboseModuleMutex, u"Create mutex %s", name);
//   DUVURO_TRACE(0, g_VerboseModuleMutex, u"Failed to create mutex %s (error %d)", name, code);
//
// Levels: 0 severe, 1 warning, 2 info, 3 config, 4 debug, 5 debug1, 6 debug2.
// The level test comes first, so that while tracing is off (level -1) a trace
// costs that test alone: its arguments are not even worked out, and one may
// be a call that makes a text (a masked value, an error's description). Before
// it comes the trace ceiling (below), one load and no call, so that a trace
// in a hot path (a lock's) costs next to nothing while no tracing runs. A
// trace is one statement ("if (x) DUVURO_TRACE(...); else ..." reads right).
// A module id is one of guverboseroutines.h; a new component adds its own
// there. DUVURO_TRACE_AT gives the line itself, for a trace whose reported
// location is fixed wherever its call stands (the last error's).
//
// A message for whoever reads the log (a misuse, a failure the user should
// see) goes to the logger, formatted, at a logger level (gulogger.h):
//
//   GuOutputMessage(2, u"An object (%p) has been destroyed ...", this, count);
//
// A failure that a caller must handle is a code of the error table
// (GuErrorCode, guerrobj.h), recorded as the last error with what failed and
// returned:
//
//   GuSetError(GU_ERR_OPEN_FAILED, u"%s", path);
//   return GU_ERR_OPEN_FAILED;
//
// A new kind of failure gets its code in that table, with its text in
// ErrCodeToStr, rather than a number of its own.
#ifndef DUVURO_DETAIL_GUTRACE_H
#define DUVURO_DETAIL_GUTRACE_H

#include <atomic>

#include "duvuro/gutypes.h"
#include "duvuro/verbose/guverboseroutines.h"

namespace duvuro {
namespace detail {

// The highest level at which any trace of this process may be written: -1
// until tracing starts. Whatever starts tracing raises it to the level it
// traces at (or above) before the first trace, and may lower it once tracing
// has ended; nothing else writes it. A trace above the ceiling is skipped
// without asking the level.
extern DUVURO_API std::atomic<int> g_traceCeiling;

inline int TraceCeiling() { return g_traceCeiling.load(std::memory_order_relaxed); }

} // namespace detail
} // namespace duvuro

// Declared as gulogger.h declares them (gulogger.cpp includes both, so the
// two cannot drift apart); defined there.
extern "C" {
// Formats a message and queues it on the logger singleton as text (a
// percent sign in the result is not read again); dropped when there is no
// logger.
DUVURO_API void GuOutputMessage(unsigned char level, const GWCHAR* format, ...);
// Produces no output.
DUVURO_API void GuTrace(const GWCHAR* format, ...);
} // extern "C"

#define DUVURO_TRACE(level, module, ...) DUVURO_TRACE_AT(__LINE__, level, module, __VA_ARGS__)

#define DUVURO_TRACE_AT(line, level, module, ...)                                                                      \
    do {                                                                                                               \
        if (duvuro::detail::TraceCeiling() >= (level) && GuVerboseGetVerbosityLevel() >= (level) &&                    \
            GuVerboseSetLocation(kTraceFile, (line)))                                                                  \
            GuVerboseOutput((module), __VA_ARGS__);                                                                    \
    } while (0)

#endif
