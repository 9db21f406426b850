// The verbose tracing entry points through which every component of the
// library traces, the trace levels, the reserved module ids and the
// library's own module ids. Each entry point works on the current
// application's verbose manager (guverbosemanager.h) and gives its "off"
// value without one.
//
// A trace site is three calls:
//   if (GuVerboseGetVerbosityLevel() >= level &&
//       GuVerboseSetLocation("duvuro/src/duvuro/file.cpp", __LINE__))
//       GuVerboseOutput(g_VerboseModuleXxx, u"format", ...);
// so that while tracing is off a trace costs the level test alone (the
// library's own sites are written with DUVURO_TRACE, detail/gutrace.h).
#ifndef DUVURO_VERBOSE_GUVERBOSEROUTINES_H
#define DUVURO_VERBOSE_GUVERBOSEROUTINES_H

#include <cstdint>

#include "duvuro/gutypes.h"

// The verbosity levels: a trace is written when the global level is at
// least its own.
enum GuVerboseLevel_t : int {
    GU_VERBOSE_SEVERE = 0,
    GU_VERBOSE_WARNING = 1,
    GU_VERBOSE_INFO = 2,
    GU_VERBOSE_CONFIG = 3, // the default
    GU_VERBOSE_DEBUG = 4,
    GU_VERBOSE_DEBUG1 = 5,
    GU_VERBOSE_DEBUG2 = 6
};

// The reserved module ids (registered modules get 1, 2, 3 ...).
enum : int32_t {
    // 0x80000001: no module; the parent of top modules; a failed registration.
    GU_VERBOSE_MODULE_NONE = -0x7FFFFFFF,
    // 0x80000002: the global switch and the root of the tree; enabling it
    // turns verbose mode on, disabling it suspends; its traces are written
    // whenever verbose mode is on.
    GU_VERBOSE_MODULE_ALL = -0x7FFFFFFE,
    // 0x80000003: every registered module at once (enable and disable only).
    GU_VERBOSE_MODULE_EVERY = -0x7FFFFFFD
};

extern "C" {
// The global verbosity level while verbose mode is on (state enabled); -1
// while it is off or suspended. Takes no lock.
DUVURO_API int GuVerboseGetVerbosityLevel();
// Records the calling thread's source location for its next trace (the
// part of sourceFile after its last '\' or '/'; the text is not copied and
// must outlive the thread's tracing); false skips the trace.
DUVURO_API bool GuVerboseSetLocation(const char* sourceFile, int line);
// Formats the arguments (before any lock is taken) and writes one trace for
// the module; false when nothing was written (tracing off, the module not
// enabled, or the lock not taken).
DUVURO_API bool GuVerboseOutput(int module, const GWCHAR* format, ...);
// Sets the level; no check.
DUVURO_API void GuVerboseSetVerbosityLevel(int level);
// Starts tracing from a configuration file, or from defaults without one
// (GuVerboseManager::Start with defaults allowed); suspended starts it
// suspended. False: tracing stays off.
DUVURO_API bool GuVerboseInitialize(const GWCHAR* configPath, bool suspended);
// Ends tracing: when verbose mode runs on defaults and is on, writes the
// configuration to GU_HOME_DIR\guverbose.conf. The application deletes the
// manager afterwards.
DUVURO_API bool GuVerboseTerminate();
// Suspends (from enabled) or resumes (from suspended); true when the state
// changed.
DUVURO_API bool GuVerboseSuspend(bool suspend);
// Registers a module under the parent id (GU_VERBOSE_MODULE_NONE: a top
// module); its id, the existing module's id when failIfExists is false, or
// GU_VERBOSE_MODULE_NONE.
DUVURO_API int GuVerboseRegisterModule(const GWCHAR* name, const GWCHAR* description, int parent, bool failIfExists,
                                       bool enable);
// The same under the parent named by its dotted path ("DuvUro.Thread"); with
// createParents the missing ancestors are registered first:
//   ("X", "", "A.B", false, true, true) with neither A nor A.B registered
//   registers A, A.B and A.B.X, and gives the id of A.B.X.
DUVURO_API int GuVerboseRegisterModuleEx(const GWCHAR* name, const GWCHAR* description, const GWCHAR* parentFmqn,
                                         bool failIfExists, bool enable, bool createParents);
// Enables or disables a module (recursive: with all its descendants too);
// false for an unknown module or at the first failure.
DUVURO_API bool GuVerboseEnableOutput(int module, bool enable, bool recursive);
DUVURO_API bool GuVerboseIsOutputEnabled(int module);
// The calling thread's nesting level, 1 to 10 (1 without a manager).
DUVURO_API int GuVerboseGetLevel();
// Adds delta to the calling thread's nesting level when the sum stays
// within 1 to 10; false otherwise, the level unchanged.
DUVURO_API bool GuVerboseChangeLevel(int delta);
} // extern "C"

// A scope one nesting level deeper: what a function that declares one
// traces, and what its callees trace, is shown one level deeper. Only a
// raise that succeeded is undone, so that a scope entered at the deepest
// level leaves the level as it found it.
class DUVURO_API GuVerboseManageLevel {
public:
    GuVerboseManageLevel() : m_bRaised(GuVerboseChangeLevel(1)) {}
    ~GuVerboseManageLevel()
    {
        if (m_bRaised)
            GuVerboseChangeLevel(-1);
    }
    GuVerboseManageLevel(const GuVerboseManageLevel&) = delete;
    GuVerboseManageLevel& operator=(const GuVerboseManageLevel&) = delete;

private:
    bool m_bRaised;
};

// The library's module ids: 0 until tracing first starts, then the ids
// under which the modules were registered (1 to 12 without a configuration
// file).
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
