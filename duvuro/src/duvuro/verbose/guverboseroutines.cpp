// The verbose tracing entry points. Tracing cannot start in this build, so
// it is off: the level test answers -1 and every trace is skipped.
#include "duvuro/verbose/guverboseroutines.h"

#include "duvuro/detail/gutrace.h"

// Tracing never starts in this build: no trace is ever above the ceiling.
std::atomic<int> duvuro::detail::g_traceCeiling{-1};

int g_VerboseModuleDuvUro = 0;
int g_VerboseModuleVerbose = 0;
int g_VerboseModuleThread = 0;
int g_VerboseModuleTaskPool = 0;
int g_VerboseModuleMutex = 0;
int g_VerboseModuleSemaphore = 0;
int g_VerboseModuleEvent = 0;
int g_VerboseModuleLocalization = 0;
int g_VerboseModuleCriticalSection = 0;
int g_VerboseModuleObjectTypeManager = 0;
int g_VerboseModuleError = 0;
int g_VerboseModuleVariables = 0;

int GuVerboseGetVerbosityLevel() { return -1; }

bool GuVerboseSetLocation(const char* sourceFile, int line) { return false; }

bool GuVerboseOutput(int module, const GWCHAR* format, ...) { return false; }
