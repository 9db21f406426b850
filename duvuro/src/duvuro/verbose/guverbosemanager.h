// GuVerboseManager: the per-application manager of verbose tracing, and the
// entry points that start, end, locate and save its configuration. Tracing
// cannot start in this build (there is no module registry and no trace
// output), so a manager stays in its "not started" state and the level test
// answers -1.
#ifndef DUVURO_VERBOSE_GUVERBOSEMANAGER_H
#define DUVURO_VERBOSE_GUVERBOSEMANAGER_H

#include <cstdint>

#include "duvuro/guobject.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class DUVURO_API GuVerboseManager : public GuDynObject {
    GU_DECLARE_DYNCREATE(GuVerboseManager)

public:
    // States of verbose mode; there is no way back to NotStarted.
    enum State : int32_t { NotStarted = 0, Enabled = 1, Suspended = 2 };

    // Not started, level 3, running on defaults.
    GuVerboseManager();
    ~GuVerboseManager() override;

    int GetVerbosityLevel() const { return m_nLevel; }
    void SetVerbosityLevel(int level) { m_nLevel = level; }
    bool IsVerboseModeEnabled() const { return m_nState == Enabled; }
    bool IsVerboseModeSuspended() const { return m_nState == Suspended; }
    // Verbose mode runs on defaults and the default configuration file is
    // written when it ends.
    bool IsDefaultConfig() const { return m_bDefaultConfig; }
    const GWCHAR* GetVerboseConfigPathName() const { return m_configPath; }
    void SetVerboseConfigPathName(const GWCHAR* path) { m_configPath = path ? path : u""; }

    // Whether the calling thread holds the manager's lock; a critical
    // section skips its own traces then, so that the lock's tracing does not
    // enter the trace path again. Always false in this build: tracing never
    // starts, so no thread takes that lock.
    //
    // The lock order this lock must keep: a thread takes it while it holds
    // any other lock (a critical section or mutex traces its acquisition
    // while holding itself), so it is the innermost of all. While holding
    // it the trace path takes no other GuCriticalSection or GuMutex and
    // waits on nothing (it formats and converts its text before, and writes
    // through the platform's file calls); otherwise a thread holding some
    // section and waiting here, and a thread holding this lock and waiting
    // for that section, would wait for each other for ever.
    static bool IsThreadAccessLocked() { return false; }

private:
    int32_t m_nState;
    GuString m_configPath;
    bool m_bDefaultConfig;
    int32_t m_nLevel;
};

extern "C" {
// Starts tracing on the current application's manager from a configuration
// file, or from defaults without one. False: tracing stays off (always so in
// this build, and without a current application or manager).
DUVURO_API bool GuVerboseInitialize(const GWCHAR* configPath, bool suspended);
// Ends tracing on the current application's manager, writing the default
// configuration when verbose mode ran on defaults; the application deletes
// the manager afterwards. False without a current application or manager.
DUVURO_API bool GuVerboseTerminate();
// Finds the tracing configuration file (fileName null: "guverbose.conf"):
// GU_VERBOSECFGFILE_PATH when it has a value (not tested for existence),
// else the file in the current folder, else in GU_HOME_DIR, when it exists
// there. False, out unchanged, when none is found.
DUVURO_API bool GuVerboseSearchConfigPathName(const GWCHAR* fileName, GuString* out);
// Writes the current manager's configuration to path (empty: its
// configuration path). False when nothing was written: without a manager,
// and always in this build, which has no configuration writer.
DUVURO_API bool GuVerboseSaveConfiguration(const GWCHAR* path, bool setAsConfigPath);
} // extern "C"

#endif
