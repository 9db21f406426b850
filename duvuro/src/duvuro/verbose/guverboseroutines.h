// The verbose tracing entry points through which every component of the
// library traces, and the library's module ids.
//
// A trace site is three calls:
//   if (GuVerboseGetVerbosityLevel() >= level &&
//       GuVerboseSetLocation("duvuro/src/duvuro/file.cpp", __LINE__))
//       GuVerboseOutput(g_VerboseModuleXxx, u"format", ...);
// so that while tracing is off a trace costs the level test alone.
#ifndef DUVURO_VERBOSE_GUVERBOSEROUTINES_H
#define DUVURO_VERBOSE_GUVERBOSEROUTINES_H

#include "duvuro/gutypes.h"

extern "C" {
// The global verbosity level (0 severe ... 6 debug2) while tracing runs;
// -1 while it is off. Takes no lock.
DUVURO_API int GuVerboseGetVerbosityLevel();
// Records the calling thread's source location for the next trace; false
// skips the trace. The text must outlive the thread's tracing.
DUVURO_API bool GuVerboseSetLocation(const char* sourceFile, int line);
// Formats the arguments and writes one trace line for the module; false
// when nothing was written.
DUVURO_API bool GuVerboseOutput(int module, const GWCHAR* format, ...);
} // extern "C"

// The library's module ids: 0 until tracing starts, then the ids under
// which the modules were registered.
extern DUVURO_API int g_VerboseModuleDuvUro;
extern DUVURO_API int g_VerboseModuleVerbose;
extern DUVURO_API int g_VerboseModuleThread;
extern DUVURO_API int g_VerboseModuleTaskPool;
extern DUVURO_API int g_VerboseModuleMutex;
extern DUVURO_API int g_VerboseModuleSemaphore;
extern DUVURO_API int g_VerboseModuleEvent;
extern DUVURO_API int g_VerboseModuleLocalization;
extern DUVURO_API int g_VerboseModuleCriticalSection;
extern DUVURO_API int g_VerboseModuleObjectTypeManager;
extern DUVURO_API int g_VerboseModuleError;
extern DUVURO_API int g_VerboseModuleVariables;

#endif
