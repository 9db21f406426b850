// GuVerboseManager: the per-application manager of verbose tracing. It
// holds the module tree (each module enabled or not), the global verbosity
// level, where traces go (the trace file, the logger, the console) and how
// each is prefixed, and writes the traces that the entry points of
// guverboseroutines.h hand it.
//
// A trace line is its prefix and one line of the message:
//   [14:03:07:045]:T4242:H2:gumutex.cpp (88): Create mutex m
// time (when the time prefix is on), "T" and the thread's id (a thread other
// than the one that started tracing), "H" and the nesting level (above 1),
// the source location (when the location prefix is on); a message of
// several lines gives one such line each, empty lines left out.
//
// Locks. The tracing lock (LockThreadAccess) is the innermost lock of the
// library: a thread takes it while it holds any other lock (a critical
// section traces its acquisition while holding itself). While holding it the
// trace path takes no other GuCriticalSection or GuMutex, calls no logger and
// waits on nothing: the message is formatted and converted before, and
// written through the platform's file calls; whatever goes to the logger or
// the console is handed over after the lock is left. Otherwise a thread
// holding some section and waiting here, and a thread holding this lock and
// waiting for that section, would wait for each other for ever. Starting,
// suspending, saving and ending, which read and write files and talk to the
// logger, run under a lock of their own that is taken before, never inside,
// the tracing lock.
#ifndef DUVURO_VERBOSE_GUVERBOSEMANAGER_H
#define DUVURO_VERBOSE_GUVERBOSEMANAGER_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "duvuro/guarray.h"
#include "duvuro/gucriticalsection.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gumap.h"
#include "duvuro/guobject.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"
#include "duvuro/verbose/guverboseroutines.h"

namespace duvuro {
namespace detail {
class VerboseManagerAccess;
} // namespace detail
} // namespace duvuro

class DUVURO_API GuVerboseManager : public GuDynObject {
    GU_DECLARE_DYNCREATE(GuVerboseManager)

public:
    // States of verbose mode; there is no way back to NotStarted.
    enum State : int32_t { NotStarted = 0, Enabled = 1, Suspended = 2 };
    // Where traces go besides the trace file.
    enum GuVerbosePrint_t : int32_t {
        PrintNone = 0,
        PrintApp = 1, // also to the logger, at its verbose level
        PrintTerm = 2 // also to the console
    };
    // How the trace file is named and opened.
    enum GuVerboseManagerFileAccess_t : int32_t {
        FileAccessAuto = 0,   // a new file per start, named by the file name format
        FileAccessUnique = 1, // one file, emptied at each start
        FileAccessAppend = 2, // one file, added to
        FileAccessNone = 3    // no trace file
    };

    // A registered module; the manager owns the records.
    struct GuVerboseModuleStr {
        int32_t id = GU_VERBOSE_MODULE_NONE;
        GuString name;
        GuString description;
        int32_t parent = GU_VERBOSE_MODULE_NONE; // GU_VERBOSE_MODULE_NONE for a top module
        uint8_t enabled = 0;                     // follows the module's place among the enabled ids
    };
    // What the library keeps per thread that traced.
    struct GuVerboseThreadDataStr {
        int32_t level = 1;                // nesting level, 1 to 10
        const char* sourceFile = nullptr; // borrowed: the caller's text after its last '\' or '/'
        int32_t line = -1;
        uint8_t lockDepth = 0; // times the thread entered the tracing lock and has not left it
    };

    typedef GuTMap<GuString, GuVerboseModuleStr*, GuTMapStringHasherNoCase, GuCRTAllocator> ModuleMap;
    typedef GuArrayTempl<GuVerboseModuleStr*> ModuleArray;
    typedef GuTemplateArray<int, GuCRTAllocator> IdArray;

    // The file name format of automatic trace files.
    static const GWCHAR kDefaultFileNameFormat[];

    // Not started, level 3, time prefix on, location prefix off, running on
    // defaults; makes the process-wide thread-local slot when there is none.
    GuVerboseManager();
    // Terminate, then releases the rest.
    ~GuVerboseManager() override;
    // A copy would share the lock, the module records and the trace file of
    // its source: managers are not copied.
    GuVerboseManager(const GuVerboseManager&) = delete;
    GuVerboseManager& operator=(const GuVerboseManager&) = delete;

    // ---- life cycle -----------------------------------------------------------------------------
    // Starts verbose mode from the configuration file at configPath, or
    // from defaults without one (when useDefaults); a manager already
    // started gives true at once. False, the state left at NotStarted, for a
    // file that cannot be read or is malformed, or without a path when
    // useDefaults is false.
    bool Start(const GWCHAR* configPath, bool suspended, bool useDefaults);
    // Empties the module tree and closes the trace file; the current
    // application's manager also frees every thread's record and the
    // thread-local slot.
    void Terminate();
    // Suspends (from Enabled: "Verbose mode has been suspended" is written
    // first) or resumes (from Suspended: "Verbose mode has been resumed" is
    // written after); true when the state changed.
    bool Suspend(bool suspend);

    // ---- modules --------------------------------------------------------------------------------
    // Registration: GU_VERBOSE_MODULE_NONE for a null or empty name, for an
    // existing module when failIfExists, or when memory runs out. An
    // existing module (same name under the same parent, without regard to
    // case) keeps its id and is enabled when asked. A parent id that names
    // no module registers a top module.
    int AddVerboseModule(const GWCHAR* name, const GWCHAR* description, int parent, bool failIfExists, bool enable);
    // The same under the parent's dotted path; see GuVerboseRegisterModuleEx.
    int AddVerboseModuleByParentName(const GWCHAR* name, const GWCHAR* description, const GWCHAR* parentFmqn,
                                     bool failIfExists, bool enable, bool createParents);
    // The id of the module with that dotted path (no case); NONE for none.
    int GetModuleByFMQN(const GWCHAR* fmqn);
    // Appends the ids of the module's children (ALL: the top modules) in the
    // module map's order; out's count.
    int GetChildrenModules(int module, GuTemplateArray<int, GuCRTAllocator>& out);
    // ALL: the state becomes Enabled or Suspended; EVERY: every registered
    // module; any other id: that module (false when it is not registered).
    // The enabled ids are a set: a module disabled once is off, however
    // often it was enabled.
    bool EnableOutputMessage(int module, bool enable);
    // ALL: verbose mode is on; another id: the module is enabled.
    bool IsOutputMessageEnabled(int module);
    // The module records in order of registration. Read them while no other
    // thread registers (or between LockThreadAccess and UnlockThreadAccess).
    const ModuleArray& GetModules() const { return m_moduleArray; }

    // ---- traces ---------------------------------------------------------------------------------
    // Writes text as one trace of the module (one line per line of the
    // text); the level is the caller's test. False when verbose mode is not
    // on, the module is NONE or not enabled, or the text is null.
    bool OutputMessage(int module, const GWCHAR* text);
    // Records the calling thread's location for its next trace.
    bool SetLocation(const char* file, int line);
    // The calling thread's nesting level (1 without a record).
    int GetLevel();
    // Sets it; -1 for a level outside 1 to 10 or when the thread's record
    // cannot be had.
    int SetLevel(int level);
    // Enters the tracing lock, the calling thread's lock depth raised first,
    // so that the lock's own traces are skipped; true when the lock was
    // taken.
    bool LockThreadAccess();
    bool UnlockThreadAccess();
    // Whether the calling thread is inside the tracing lock; a critical
    // section skips its own traces then.
    static bool IsThreadAccessLocked();

    // ---- settings ---------------------------------------------------------------------------------
    void EnableTimePrefix(bool enable) { m_bTimePrefix.store(enable, std::memory_order_relaxed); }
    bool IsTimePrefixEnabled() const { return m_bTimePrefix.load(std::memory_order_relaxed); }
    void EnableLocationPrefix(bool enable) { m_bLocationPrefix.store(enable, std::memory_order_relaxed); }
    bool IsLocationPrefixEnabled() const { return m_bLocationPrefix.load(std::memory_order_relaxed); }
    GuVerboseManagerFileAccess_t GetFileAccess() const
    {
        return GuVerboseManagerFileAccess_t(m_eFileAccess.load(std::memory_order_relaxed));
    }
    void SetFileAccess(GuVerboseManagerFileAccess_t access) { m_eFileAccess.store(access, std::memory_order_relaxed); }
    GuVerbosePrint_t GetPrintOptions() const { return GuVerbosePrint_t(m_ePrint.load(std::memory_order_relaxed)); }
    void SetPrintOptions(GuVerbosePrint_t options) { m_ePrint.store(options, std::memory_order_relaxed); }
    int GetVerbosityLevel() const { return m_nLevel.load(std::memory_order_relaxed); }
    void SetVerbosityLevel(int level);
    // The level test: the level while Enabled, else -1.
    int GetActiveVerbosityLevel() const
    {
        return m_nState.load(std::memory_order_acquire) == Enabled ? m_nLevel.load(std::memory_order_relaxed) : -1;
    }
    // Verbose mode runs on defaults; the default configuration file is
    // written when it ends.
    bool IsDefaultConfig() const { return m_bDefaultConfig; }
    bool IsVerboseModeEnabled() const { return m_nState.load(std::memory_order_acquire) == Enabled; }
    bool IsVerboseModeSuspended() const { return m_nState.load(std::memory_order_acquire) == Suspended; }
    // The configuration file read, or to be written.
    const GWCHAR* GetVerboseConfigPathName() const { return m_configPath; }
    void SetVerboseConfigPathName(const GWCHAR* path) { m_configPath = path ? path : u""; }
    // The folder or file that receives traces, as configured.
    const GWCHAR* GetOutputPathName() const { return m_outputPath; }
    void SetOutputPathName(const GWCHAR* path) { m_outputPath = path ? path : u""; }
    // The trace file actually written; empty: none.
    const GWCHAR* GetVerboseFilePathName() const { return m_traceFilePath; }
    bool IsOutputFileEnabled() const { return !m_traceFilePath.IsEmpty(); }
    const GWCHAR* GetFileNameFormat() const { return m_fileNameFormat; }
    void SetFileNameFormat(const GWCHAR* format) { m_fileNameFormat = format ? format : u""; }

private:
    friend class duvuro::detail::VerboseManagerAccess;

    // Null for NONE, ALL, EVERY or an unknown id. Under the tracing lock.
    GuVerboseModuleStr* GetModuleByID(int module) const;
    // The module whose dotted path is the parent's, "." and name (name alone
    // without a parent). Under the tracing lock.
    GuVerboseModuleStr* GetModuleByName(const GWCHAR* name, const GuVerboseModuleStr* parent);
    // The dotted path of a record. Under the tracing lock.
    GuString FullNameOf(const GuVerboseModuleStr* module) const;
    bool IsEnabledId(int module) const;
    // The trace file's descriptor, opened for appending on first use; -1
    // when it cannot be (tried again at the next trace). Each trace goes to
    // it in one write: through to the system at once, with no second copy
    // in a stream's buffer. Under the tracing lock.
    int GetVerboseFileDescriptor();
    // Writes the prefix of a trace of the calling thread into the message
    // buffer; its length. Under the tracing lock.
    size_t BuildPrefix(const GuVerboseThreadDataStr* thread);
    // The ceiling of every trace site follows the level test of the current
    // application's manager.
    void UpdateTraceCeiling();
    bool IsCurrentApplicationManager() const;
    // The trace file path from the output path, the file access and the
    // file name format; missingFolder gets an output path that names no
    // folder and has no extension.
    GuString DeriveTraceFilePath(GuString& missingFolder);
    // Writes the session header into the trace file; false when it cannot be
    // opened.
    bool WriteSessionHeader(const GuString& path);
    // The variables of the current application, as traces of the module.
    void ListVariables(int module);
    void ReleaseModules();

    std::atomic<int32_t> m_nState;
    GuCriticalSection m_lock;
    // Start, Suspend, saving and Terminate: taken before the tracing lock.
    std::recursive_mutex m_control;
    ModuleMap m_modules;
    ModuleArray m_moduleArray;
    IdArray m_enabledIds;
    GuString m_configPath;
    GuString m_outputPath;
    GuString m_traceFilePath;
    GuString m_fileNameFormat;
    std::atomic<int32_t> m_ePrint;
    std::atomic<int32_t> m_eFileAccess;
    // The prefix of the trace being written (narrow: every part is ASCII but
    // the source file's name, which is the caller's narrow text).
    char m_szMessage[4096];
    // The bytes of the trace being written: prefix, line and line end per
    // line, handed to the file in one write.
    std::string m_fileText;
    uint32_t m_nStartingThread;
    int m_nTraceFile;
    std::atomic<bool> m_bTimePrefix;
    std::atomic<bool> m_bLocationPrefix;
    bool m_bDefaultConfig;
    std::atomic<int32_t> m_nLevel;
    // "[hh:mm:ss:" of the last second a trace was written in: the local time
    // is worked out once a second.
    int64_t m_nPrefixSecond;
    char m_szPrefixTime[16];
};

namespace duvuro {
namespace detail {

// Tests only: the wall clock (milliseconds since 1970-01-01 00:00 UTC) whose
// local time the trace prefixes and the session header show. Null restores
// the system's clock; the previous clock is returned (null for the
// system's).
typedef int64_t (*TraceClock)();
DUVURO_API TraceClock SetTraceClockForTests(TraceClock clock);

} // namespace detail
} // namespace duvuro

#endif
