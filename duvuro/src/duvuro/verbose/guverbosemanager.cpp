// The verbose manager: the module tree, the trace output, and starting and
// ending verbose mode.
#include "duvuro/verbose/guverbosemanager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "duvuro/detail/gusecretmask.h"
#include "duvuro/detail/gutrace.h"
#include "duvuro/guapplication.h"
#include "duvuro/guasciifile.h"
#include "duvuro/guconv.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gulogger.h"
#include "duvuro/gupath.h"
#include "duvuro/guthread.h"
#include "duvuro/gutls.h"
#include "duvuro/guvariable.h"
#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"
#include "duvuro/verbose/guverboseconfig.h"

GU_IMPLEMENT_DYNCREATE(GuVerboseManager, GuDynObject)

const GWCHAR GuVerboseManager::kDefaultFileNameFormat[] =
    u"Verbose-${GU_HOST_NAME}-${GU_DATE_TEXT}-${GU_TIME_TEXT}.log";

namespace {

namespace os = duvuro::os;

typedef GuVerboseManager::GuVerboseThreadDataStr ThreadData;

constexpr int kMinNesting = 1;
constexpr int kMaxNesting = 10;

// ---- the clock of the prefixes ----------------------------------------------------------------

std::atomic<duvuro::detail::TraceClock> g_traceClock{nullptr};

int64_t TraceNowMs()
{
    const duvuro::detail::TraceClock clock = g_traceClock.load(std::memory_order_relaxed);
    return clock ? clock() : os::WallMilliseconds();
}

// ---- module ids -----------------------------------------------------------------------------------

// The last id handed out: registration is process-wide, whichever manager
// registers.
std::atomic<int32_t> g_lastModuleId{0};

// ---- per-thread records -------------------------------------------------------------------------

// A thread's record is found through one process-wide thread-local slot, so
// whichever manager traces on the thread finds the same record. The records
// therefore belong to the slot, not to the manager that happened to make
// one: they are freed together with it (when the current application's
// manager ends, or the last manager goes), never by a manager while another
// one may still read them.
std::atomic<int> g_threadSlot{-1};

struct ThreadRecords {
    std::mutex mutex; // innermost: nothing is called while it is held
    std::vector<ThreadData*> all;
    int liveManagers = 0;
};

// Never destroyed: records may be looked up during the process's exit.
ThreadRecords& Records()
{
    static ThreadRecords* records = new ThreadRecords;
    return *records;
}

// Under the records' mutex.
int EnsureSlotLocked()
{
    int slot = g_threadSlot.load(std::memory_order_relaxed);
    if (slot < 0) {
        slot = GuTLSCreate();
        g_threadSlot.store(slot, std::memory_order_release);
    }
    return slot;
}

ThreadData* CallerRecord()
{
    const int slot = g_threadSlot.load(std::memory_order_acquire);
    return slot < 0 ? nullptr : static_cast<ThreadData*>(GuTLSGetValue(slot));
}

ThreadData* MakeCallerRecord()
{
    ThreadRecords& records = Records();
    std::lock_guard<std::mutex> hold(records.mutex);
    const int slot = EnsureSlotLocked();
    if (slot < 0)
        return nullptr;
    ThreadData* record = new (std::nothrow) ThreadData;
    if (!record)
        return nullptr;
    try {
        records.all.push_back(record);
    } catch (...) {
        delete record;
        return nullptr;
    }
    if (!GuTLSSetValue(slot, record)) {
        records.all.pop_back();
        delete record;
        return nullptr;
    }
    return record;
}

ThreadData* CallerRecordOrNew()
{
    ThreadData* record = CallerRecord();
    return record ? record : MakeCallerRecord();
}

// Under the records' mutex.
void ReleaseThreadRecordsLocked()
{
    ThreadRecords& records = Records();
    for (ThreadData* record : records.all)
        delete record;
    records.all.clear();
    records.all.shrink_to_fit();
    const int slot = g_threadSlot.exchange(-1);
    if (slot >= 0)
        GuTLSFree(slot);
}

// The part of a source file's text after its last '\' or '/' (a separator
// in first place does not count); null stays null.
const char* FilePart(const char* file)
{
    if (!file)
        return nullptr;
    const char* part = file;
    for (const char* p = file + (file[0] ? 1 : 0); *p; ++p)
        if (*p == '\\' || *p == '/')
            part = p + 1;
    return part;
}

// ---- the message as the trace file takes it ----------------------------------------------------

// UTF-8 lines of a message. A message with a line feed is split at each one,
// the carriage return before it dropped and empty lines left out; any other
// message is one line as it stands.
struct EncodedMessage {
    std::string bytes;
    std::vector<std::pair<size_t, size_t>> lines; // start and length in bytes
};

// Calls line(start, count) for each line of text, by the rule above.
template <class Line>
void ForEachLine(const GWCHAR* text, Line&& line)
{
    const size_t n = GuWcsLen(text);
    if (!GuWcsChr(text, u'\n')) {
        line(text, n);
        return;
    }
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\n')
            continue;
        size_t end = i;
        if (i < n && end > start && text[end - 1] == u'\r')
            --end;
        if (end > start)
            line(text + start, end - start);
        start = i + 1;
    }
}

void EncodeMessage(const GWCHAR* text, EncodedMessage& out)
{
    out.bytes.clear();
    out.lines.clear();
    ForEachLine(text, [&out](const GWCHAR* from, size_t count) {
        const size_t start = out.bytes.size();
        // A UTF-16 unit never takes more than three bytes.
        out.bytes.resize(start + 3 * count);
        const GWCHAR* source = from;
        char* target = &out.bytes[0] + start;
        GuConvertUTF16ToUTF8(&source, from + count, &target, &out.bytes[0] + out.bytes.size(), GuLenientConversion);
        out.bytes.resize(size_t(target - out.bytes.data()));
        out.lines.emplace_back(start, out.bytes.size() - start);
    });
}

// Decimal digits of a value at out (room for 20); the number written.
size_t PutDecimal(char* out, uint64_t value)
{
    char digits[20];
    size_t n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    for (size_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

// The library's module table: name, description, enabled by default; the
// first is the top module, the others its children.
struct BuiltinModule {
    int* id;
    const GWCHAR* name;
    const GWCHAR* description;
    bool enabled;
};

const BuiltinModule kBuiltinModules[] = {
    {&g_VerboseModuleDuvUro, u"DuvUro", u"DuvUro library verbose module", true},
    {&g_VerboseModuleVerbose, u"Verbose", u"Verbose section", false},
    {&g_VerboseModuleThread, u"Thread", u"Thread section", true},
    {&g_VerboseModuleTaskPool, u"TaskPool", u"TaskPool section", true},
    {&g_VerboseModuleMutex, u"Mutex", u"System mutex objects", false},
    {&g_VerboseModuleSemaphore, u"Semaphore", u"System semaphore objects", false},
    {&g_VerboseModuleEvent, u"Event", u"System event objects", false},
    {&g_VerboseModuleLocalization, u"Localization", u"Localization section", false},
    {&g_VerboseModuleCriticalSection, u"CriticalSection", u"CriticalSection object", false},
    {&g_VerboseModuleObjectTypeManager, u"ObjectTypeManager", u"Dynamic object managment", false},
    {&g_VerboseModuleError, u"Error", u"Global errors", true},
    {&g_VerboseModuleVariables, u"Variables", u"Framework variables acitivity", false},
};

// A path with its variables expanded into a path buffer; the text as it
// stands (cut to fit) when it cannot be expanded.
void ExpandPath(const GWCHAR* source, GWCHAR (&out)[GU_MAX_PATH])
{
    if (GuVariableExpandPathW(source, out, GU_MAX_PATH) > 0)
        return;
    GuWcsNCpy(out, source, GU_MAX_PATH - 1);
    out[GU_MAX_PATH - 1] = 0;
}

} // namespace

duvuro::detail::TraceClock duvuro::detail::SetTraceClockForTests(TraceClock clock)
{
    return g_traceClock.exchange(clock);
}

// ---- construction ---------------------------------------------------------------------------------

GuVerboseManager::GuVerboseManager()
    : m_nState(NotStarted),
      m_lock(true),
      m_ePrint(PrintNone),
      m_eFileAccess(FileAccessAuto),
      m_nStartingThread(0),
      m_nTraceFile(-1),
      m_bTimePrefix(true),
      m_bLocationPrefix(false),
      m_bDefaultConfig(true),
      m_nLevel(GU_VERBOSE_CONFIG),
      m_nPrefixSecond(INT64_MIN)
{
    m_szMessage[0] = 0;
    m_szPrefixTime[0] = 0;
    m_fileNameFormat = kDefaultFileNameFormat;
    m_modules.Rehash(20, false);
    ThreadRecords& records = Records();
    std::lock_guard<std::mutex> hold(records.mutex);
    ++records.liveManagers;
    EnsureSlotLocked();
}

GuVerboseManager::~GuVerboseManager()
{
    const bool current = IsCurrentApplicationManager();
    Terminate();
    if (current)
        duvuro::detail::g_traceCeiling.store(-1);
    ThreadRecords& records = Records();
    std::lock_guard<std::mutex> hold(records.mutex);
    if (--records.liveManagers == 0)
        ReleaseThreadRecordsLocked();
}

bool GuVerboseManager::IsCurrentApplicationManager() const
{
    // Read as it stands: asking GetCurrentApp could build an application.
    GuApplication* app = GuApplication::s_pCurApplication;
    return app && app->GetVerboseManager() == this;
}

void GuVerboseManager::UpdateTraceCeiling()
{
    if (!IsCurrentApplicationManager())
        return;
    // Another thread may change the state or the level meanwhile: the
    // ceiling is stored again until it was worked out from what stands.
    for (;;) {
        const int32_t state = m_nState.load();
        const int32_t level = m_nLevel.load();
        duvuro::detail::g_traceCeiling.store(state == Enabled ? level : -1);
        if (m_nState.load() == state && m_nLevel.load() == level)
            return;
    }
}

void GuVerboseManager::SetVerbosityLevel(int level)
{
    m_nLevel.store(level);
    UpdateTraceCeiling();
}

// ---- starting and ending ------------------------------------------------------------------------

bool GuVerboseManager::Start(const GWCHAR* configPath, bool suspended, bool useDefaults)
{
    std::lock_guard<std::recursive_mutex> control(m_control);
    if (m_nState.load() != NotStarted)
        return true;
    m_bDefaultConfig = false;

    if (configPath && configPath[0]) {
        GuVerboseFiler file(configPath);
        if (!GuVerboseReadConfiguration(&file, this))
            return false;
        m_configPath = configPath;
        GuOutputMessage(0, u"Verbose mode configured with %s\n", configPath);
    } else {
        if (!useDefaults)
            return false;
        // Copied: the next variable read may reuse the result's storage.
        const GuString home(GuVariableGetExpandedPath(u"GU_HOME_DIR"));
        if (m_outputPath.IsEmpty()) {
            if (!home.IsEmpty()) {
                m_outputPath = home;
            } else {
                GuFileUtl folder;
                if (folder.InitWithCurrentDirectory())
                    m_outputPath = folder.GetPathName();
            }
        }
        if (m_fileNameFormat.IsEmpty())
            m_fileNameFormat = kDefaultFileNameFormat;
        EnableLocationPrefix(false);
        m_bDefaultConfig = true;
        m_nLevel.store(GU_VERBOSE_CONFIG);
        m_configPath = GuFileUtl::BuildPath(home, u"guverbose.conf");
    }

    GuString missingFolder;
    const GuString tracePath = DeriveTraceFilePath(missingFolder);
    if (!missingFolder.IsEmpty())
        GuOutputMessage(2, u"Verbose: '%s' directory doesn't exists", static_cast<const GWCHAR*>(missingFolder));

    // The library's modules. One the configuration file registered keeps its
    // id; one enabled by default is enabled even when the file disabled it.
    // The module-id variables name the modules of the manager whose traces
    // the library's trace sites reach.
    const bool ownsModuleIds = IsCurrentApplicationManager() || !GuApplication::s_pCurApplication;
    int top = GU_VERBOSE_MODULE_NONE;
    int variables = GU_VERBOSE_MODULE_NONE;
    for (const BuiltinModule& module : kBuiltinModules) {
        const int id = AddVerboseModule(module.name, module.description, top, false, module.enabled);
        if (module.id == &g_VerboseModuleDuvUro)
            top = id;
        if (module.id == &g_VerboseModuleVariables)
            variables = id;
        // Written only when it changes, so that a start that registers the
        // same ids again does not race with traces that read them.
        if (ownsModuleIds && *module.id != id)
            *module.id = id;
    }

    if (tracePath.IsEmpty())
        GuOutputMessage(0, u"No verbose file generated\n");
    else if (WriteSessionHeader(tracePath))
        GuOutputMessage(0, u"Verbose output written in %s\n", static_cast<const GWCHAR*>(tracePath));
    else
        GuOutputMessage(2, u"'%s' : Failed to generate verbose file\n", static_cast<const GWCHAR*>(tracePath));

    LockThreadAccess();
    m_traceFilePath = tracePath;
    if (m_nTraceFile >= 0) {
        os::FdClose(m_nTraceFile);
        m_nTraceFile = -1;
    }
    m_nStartingThread = GuGetActiveThreadId();
    // Released: a thread that sees the state enabled sees the module ids too.
    m_nState.store(Enabled, std::memory_order_release);
    UnlockThreadAccess();
    UpdateTraceCeiling();

    ListVariables(variables);
    if (suspended)
        Suspend(true);
    return true;
}

GuString GuVerboseManager::DeriveTraceFilePath(GuString& missingFolder)
{
    if (m_outputPath.IsEmpty())
        return GuString();
    const GuVerboseManagerFileAccess_t access = GetFileAccess();
    GWCHAR path[GU_MAX_PATH];
    ExpandPath(m_outputPath, path);
    if (GuPathDirectoryExistsW(path)) {
        if (access == FileAccessNone)
            return GuString();
        // An empty format would name the folder itself.
        const GWCHAR* name = m_fileNameFormat.IsEmpty() ? u"verbose.log" : static_cast<const GWCHAR*>(m_fileNameFormat);
        // Expanded again: the format's ${GU_HOST_NAME}, ${GU_DATE_TEXT} and
        // ${GU_TIME_TEXT} become the computer name, date and time of now.
        GWCHAR file[GU_MAX_PATH];
        ExpandPath(GuFileUtl::BuildPath(path, name), file);
        return GuString(file);
    }
    if (GuPathFindExtensionW(path) == static_cast<const GWCHAR*>(path))
        missingFolder = path;
    // "none" writes no file, whatever the path names.
    return access == FileAccessNone ? GuString() : GuString(path);
}

bool GuVerboseManager::WriteSessionHeader(const GuString& path)
{
    GuAsciiFile file;
    // Auto and unique start the file anew; append adds to it.
    const bool append = GetFileAccess() == FileAccessAppend;
    if (file.OpenWrite(path, false, !append) != 0)
        return false;
    const GuString host(GuVariableGetValueExpanded(u"GU_HOST_NAME"));
    const int64_t ms = TraceNowMs();
    const int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    os::LocalTime now;
    if (!os::LocalTimeOf(seconds, &now))
        now = os::LocalTime();
    // A line of 80 dashes, then the host, the date "%y/%m/%d" and the time.
    const GuString dashes(u'-', 80);
    GuString header;
    header.Format(u"\n%s\n\nA new verbose session starts on %s at %02d/%02d/%02d, %02d:%02d:%02d\n\n",
                  static_cast<const GWCHAR*>(dashes), static_cast<const GWCHAR*>(host), now.year % 100, now.month,
                  now.day, now.hour, now.minute, now.second);
    // The trace lines end with CR LF; so do these.
    header.ConvertToDos();
    file.EnableAutoEOL(false);
    const bool written = file.WriteLine(static_cast<const GWCHAR*>(header)) >= 0;
    return file.Close() && written;
}

void GuVerboseManager::ListVariables(int module)
{
    if (GetActiveVerbosityLevel() < GU_VERBOSE_CONFIG || !IsOutputMessageEnabled(module))
        return;
    GuVariableManager* variables = duvuro::detail::CurrentVariableManager();
    if (!variables)
        return;
    OutputMessage(module, u"Framework variables:\n");
    // Values are written by the library's one rule for secrets: a variable
    // whose name marks a secret shows "********", and a URL its user's
    // password the same way.
    GuVariableManager::VariableList* list = variables->GetVariablesList();
    for (GuVariableManager::VariableList::Node* node = list->GetHead(); node; node = node->next) {
        const tagGuEnvVarStr* record = node->data;
        const GuString name(record->name);
        GuString line;
        if (record->status & GU_VARSTATUS_HIDDENALIAS) {
            const GuString expanded(variables->GetVariable(name, true));
            line.Format(u"    %s=%s (%s)\n", static_cast<const GWCHAR*>(name), DUVURO_MASKED_VALUE(name, record->value),
                        DUVURO_MASKED_VALUE(name, expanded));
        } else {
            line.Format(u"    %s=%s\n", static_cast<const GWCHAR*>(name), DUVURO_MASKED_VALUE(name, record->value));
        }
        OutputMessage(module, line);
    }
}

bool GuVerboseManager::Suspend(bool suspend)
{
    std::lock_guard<std::recursive_mutex> control(m_control);
    bool changed;
    if (suspend) {
        if (m_nState.load() != Enabled)
            return false;
        OutputMessage(GU_VERBOSE_MODULE_ALL, u"Verbose mode has been suspended");
        int32_t expected = Enabled;
        changed = m_nState.compare_exchange_strong(expected, Suspended);
    } else {
        int32_t expected = Suspended;
        changed = m_nState.compare_exchange_strong(expected, Enabled);
        if (changed)
            OutputMessage(GU_VERBOSE_MODULE_ALL, u"Verbose mode has been resumed");
    }
    UpdateTraceCeiling();
    return changed;
}

void GuVerboseManager::Terminate()
{
    std::lock_guard<std::recursive_mutex> control(m_control);
    const bool current = IsCurrentApplicationManager();
    LockThreadAccess();
    ReleaseModules();
    if (m_nTraceFile >= 0) {
        os::FdClose(m_nTraceFile);
        m_nTraceFile = -1;
    }
    UnlockThreadAccess();
    if (current) {
        ThreadRecords& records = Records();
        std::lock_guard<std::mutex> hold(records.mutex);
        ReleaseThreadRecordsLocked();
    }
}

void GuVerboseManager::ReleaseModules()
{
    m_modules.RemoveAll();
    for (GuVerboseModuleStr* module : m_moduleArray) {
        module->id = GU_VERBOSE_MODULE_NONE;
        delete module;
    }
    m_moduleArray.RemoveAll();
    m_moduleArray.FreeExtra();
    m_enabledIds.RemoveAll();
}

// ---- modules --------------------------------------------------------------------------------------

GuVerboseManager::GuVerboseModuleStr* GuVerboseManager::GetModuleByID(int module) const
{
    if (module == GU_VERBOSE_MODULE_NONE || module == GU_VERBOSE_MODULE_ALL || module == GU_VERBOSE_MODULE_EVERY)
        return nullptr;
    for (GuVerboseModuleStr* record : m_moduleArray)
        if (record->id == module)
            return record;
    return nullptr;
}

GuString GuVerboseManager::FullNameOf(const GuVerboseModuleStr* module) const
{
    GuString name(module->name);
    // A parent chain is never longer than the modules there are.
    size_t steps = m_moduleArray.GetCount();
    for (const GuVerboseModuleStr* parent = GetModuleByID(module->parent); parent && steps;
         parent = GetModuleByID(parent->parent), --steps)
        name = parent->name + u"." + name;
    return name;
}

GuVerboseManager::GuVerboseModuleStr* GuVerboseManager::GetModuleByName(const GWCHAR* name,
                                                                        const GuVerboseModuleStr* parent)
{
    const GuString fmqn = parent ? FullNameOf(parent) + u"." + name : GuString(name);
    ModuleMap::Node* node = m_modules.Lookup(fmqn);
    return node ? node->value : nullptr;
}

bool GuVerboseManager::IsEnabledId(int module) const
{
    for (int id : m_enabledIds)
        if (id == module)
            return true;
    return false;
}

int GuVerboseManager::AddVerboseModule(const GWCHAR* name, const GWCHAR* description, int parent, bool failIfExists,
                                       bool enable)
{
    if (!name || !name[0] || !LockThreadAccess())
        return GU_VERBOSE_MODULE_NONE;
    int result = GU_VERBOSE_MODULE_NONE;
    const GuVerboseModuleStr* parentRecord = GetModuleByID(parent);
    if (GuVerboseModuleStr* existing = GetModuleByName(name, parentRecord)) {
        if (!failIfExists) {
            result = existing->id;
            if (enable) {
                existing->enabled = 1;
                if (!IsEnabledId(result))
                    m_enabledIds.Add(result);
            }
        }
    } else if (GuVerboseModuleStr* record = new (std::nothrow) GuVerboseModuleStr) {
        record->id = g_lastModuleId.fetch_add(1) + 1;
        record->name = name;
        record->description = description ? description : u"";
        record->parent = parentRecord ? parent : GU_VERBOSE_MODULE_NONE;
        const GuString fmqn = parentRecord ? FullNameOf(parentRecord) + u"." + name : GuString(name);
        if (m_modules.SetAt(fmqn, record) && m_moduleArray.Add(record) >= 0) {
            if (enable) {
                record->enabled = 1;
                m_enabledIds.Add(record->id);
            }
            result = record->id;
        } else {
            m_modules.RemoveKey(fmqn);
            // The id goes back unless another registration took the next.
            int32_t expected = record->id;
            g_lastModuleId.compare_exchange_strong(expected, expected - 1);
            delete record;
        }
    }
    UnlockThreadAccess();
    return result;
}

int GuVerboseManager::AddVerboseModuleByParentName(const GWCHAR* name, const GWCHAR* description,
                                                   const GWCHAR* parentFmqn, bool failIfExists, bool enable,
                                                   bool createParents)
{
    if (!name || !name[0])
        return GU_VERBOSE_MODULE_NONE;
    if (!parentFmqn || !parentFmqn[0])
        return AddVerboseModule(name, description, GU_VERBOSE_MODULE_NONE, failIfExists, enable);
    if (!LockThreadAccess())
        return GU_VERBOSE_MODULE_NONE;
    int parent = GetModuleByFMQN(parentFmqn);
    if (parent == GU_VERBOSE_MODULE_NONE && createParents) {
        const GuString path(parentFmqn);
        const int dot = path.ReverseFind(u'.');
        const GuString outer = dot >= 0 ? path.Left(size_t(dot)) : GuString();
        const GuString last = dot >= 0 ? path.Mid(dot + 1) : path;
        const GuString generated = GuString(u"Automatically generated for ") + name;
        parent = AddVerboseModuleByParentName(last, generated, outer, false, enable, true);
    }
    const int result = parent == GU_VERBOSE_MODULE_NONE
                           ? GU_VERBOSE_MODULE_NONE
                           : AddVerboseModule(name, description, parent, failIfExists, enable);
    UnlockThreadAccess();
    return result;
}

int GuVerboseManager::GetModuleByFMQN(const GWCHAR* fmqn)
{
    if (!fmqn || !fmqn[0] || !LockThreadAccess())
        return GU_VERBOSE_MODULE_NONE;
    ModuleMap::Node* node = m_modules.Lookup(GuString(fmqn));
    const int id = node ? node->value->id : GU_VERBOSE_MODULE_NONE;
    UnlockThreadAccess();
    return id;
}

int GuVerboseManager::GetChildrenModules(int module, GuTemplateArray<int, GuCRTAllocator>& out)
{
    if (module == GU_VERBOSE_MODULE_NONE || !LockThreadAccess())
        return 0;
    int count = 0;
    if (module == GU_VERBOSE_MODULE_ALL || GetModuleByID(module)) {
        const int parent = module == GU_VERBOSE_MODULE_ALL ? int(GU_VERBOSE_MODULE_NONE) : module;
        for (GuTMapIterator<GuString, GuVerboseModuleStr*, GuTMapStringHasherNoCase, GuCRTAllocator> it(&m_modules);
             it.GetCurrent(); it.MoveNext())
            if (it.GetValue()->parent == parent)
                out.Add(it.GetValue()->id);
        count = int(out.GetCount());
    }
    UnlockThreadAccess();
    return count;
}

bool GuVerboseManager::EnableOutputMessage(int module, bool enable)
{
    if (module == GU_VERBOSE_MODULE_NONE)
        return false;
    if (module == GU_VERBOSE_MODULE_ALL) {
        m_nState.store(enable ? Enabled : Suspended, std::memory_order_release);
        UpdateTraceCeiling();
        return true;
    }
    if (!LockThreadAccess())
        return false;
    bool done = true;
    if (module == GU_VERBOSE_MODULE_EVERY) {
        if (!enable)
            m_enabledIds.RemoveAll();
        for (GuVerboseModuleStr* record : m_moduleArray) {
            if (enable && !IsEnabledId(record->id))
                m_enabledIds.Add(record->id);
            record->enabled = enable ? 1 : 0;
        }
    } else {
        GuVerboseModuleStr* record = GetModuleByID(module);
        if (enable) {
            if (!IsEnabledId(module)) {
                if (record && m_enabledIds.Add(module) >= 0)
                    record->enabled = 1;
                else
                    done = false;
            }
        } else {
            size_t kept = 0;
            for (size_t i = 0; i < m_enabledIds.GetCount(); ++i)
                if (m_enabledIds[i] != module)
                    m_enabledIds[kept++] = m_enabledIds[i];
            m_enabledIds.SetSize(kept);
            if (record)
                record->enabled = 0;
        }
    }
    UnlockThreadAccess();
    return done;
}

bool GuVerboseManager::IsOutputMessageEnabled(int module)
{
    if (module == GU_VERBOSE_MODULE_ALL)
        return IsVerboseModeEnabled();
    if (!LockThreadAccess())
        return false;
    const bool enabled = IsEnabledId(module);
    UnlockThreadAccess();
    return enabled;
}

// ---- traces ---------------------------------------------------------------------------------------

bool GuVerboseManager::SetLocation(const char* file, int line)
{
    ThreadData* record = CallerRecordOrNew();
    if (!record)
        return false;
    record->line = line;
    record->sourceFile = FilePart(file);
    return true;
}

int GuVerboseManager::GetLevel()
{
    const ThreadData* record = CallerRecord();
    return record ? record->level : kMinNesting;
}

int GuVerboseManager::SetLevel(int level)
{
    if (level < kMinNesting || level > kMaxNesting)
        return -1;
    ThreadData* record = CallerRecordOrNew();
    if (!record)
        return -1;
    record->level = level;
    return level;
}

bool GuVerboseManager::LockThreadAccess()
{
    ThreadData* record = CallerRecordOrNew();
    if (record)
        ++record->lockDepth;
    if (m_lock.Acquire())
        return true;
    if (record)
        --record->lockDepth;
    return false;
}

bool GuVerboseManager::UnlockThreadAccess()
{
    const bool left = m_lock.Release();
    ThreadData* record = CallerRecord();
    if (record && record->lockDepth)
        --record->lockDepth;
    return left;
}

bool GuVerboseManager::IsThreadAccessLocked()
{
    const ThreadData* record = CallerRecord();
    return record && record->lockDepth != 0;
}

int GuVerboseManager::GetVerboseFileDescriptor()
{
    if (m_nTraceFile < 0 && !m_traceFilePath.IsEmpty())
        m_nTraceFile = os::FdOpen(m_traceFilePath, os::OpenWrite | os::OpenCreate | os::OpenAppend | os::OpenBinary,
                                  os::FilePermission::Writable);
    return m_nTraceFile;
}

size_t GuVerboseManager::BuildPrefix(const GuVerboseThreadDataStr* thread)
{
    // Room for the widest part (a number, a separator) and the closing ": ".
    const size_t room = sizeof m_szMessage - 32;
    char* out = m_szMessage;
    size_t n = 0;
    if (IsTimePrefixEnabled()) {
        const int64_t ms = TraceNowMs();
        const int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        const int millis = int(ms - seconds * 1000);
        if (seconds != m_nPrefixSecond) {
            os::LocalTime now;
            if (!os::LocalTimeOf(seconds, &now))
                now = os::LocalTime();
            char* t = m_szPrefixTime;
            const int parts[3] = {now.hour, now.minute, now.second};
            *t++ = '[';
            for (int part : parts) {
                *t++ = char('0' + part / 10 % 10);
                *t++ = char('0' + part % 10);
                *t++ = ':';
            }
            *t = 0;
            m_nPrefixSecond = seconds;
        }
        const size_t length = std::strlen(m_szPrefixTime);
        std::memcpy(out, m_szPrefixTime, length);
        n = length;
        out[n++] = char('0' + millis / 100);
        out[n++] = char('0' + millis / 10 % 10);
        out[n++] = char('0' + millis % 10);
        out[n++] = ']';
    }
    const uint32_t id = GuGetActiveThreadId();
    if (id != m_nStartingThread) {
        if (n)
            out[n++] = ':';
        out[n++] = 'T';
        n += PutDecimal(out + n, id);
    }
    if (thread && thread->level > kMinNesting) {
        if (n)
            out[n++] = ':';
        out[n++] = 'H';
        n += PutDecimal(out + n, uint64_t(thread->level));
    }
    if (IsLocationPrefixEnabled()) {
        if (n)
            out[n++] = ':';
        const char* file = thread ? thread->sourceFile : nullptr;
        const char* text = file ? file : "Unknown";
        // A long name is cut to the buffer; the message is never cut.
        const size_t length = std::min(std::strlen(text), room - n);
        std::memcpy(out + n, text, length);
        n += length;
        out[n++] = ' ';
        out[n++] = '(';
        if (file && thread->line >= 0) {
            n += PutDecimal(out + n, uint64_t(thread->line));
        } else if (file) {
            out[n++] = '-';
            n += PutDecimal(out + n, uint64_t(-int64_t(thread->line)));
        } else {
            out[n++] = '-';
            out[n++] = '1';
        }
        out[n++] = ')';
    }
    if (n) {
        out[n++] = ':';
        out[n++] = ' ';
    }
    out[n] = 0;
    return n;
}

bool GuVerboseManager::OutputMessage(int module, const GWCHAR* text)
{
    if (!text || module == GU_VERBOSE_MODULE_NONE || m_nState.load(std::memory_order_acquire) != Enabled)
        return false;
    // Converted before the lock is taken: the lock is held for the write
    // alone. A trace made while this one is written (none is: nothing below
    // traces) would only reuse the buffer once it is no longer read.
    thread_local EncodedMessage encoded;
    EncodeMessage(text, encoded);
    if (!LockThreadAccess())
        return false;
    bool written = false;
    GuVerbosePrint_t print = PrintNone;
    std::string prefix;
    const ThreadData* thread = CallerRecord();
    if (m_nState.load(std::memory_order_relaxed) == Enabled &&
        (module == GU_VERBOSE_MODULE_ALL || IsEnabledId(module))) {
        const size_t n = BuildPrefix(thread);
        const int file = GetVerboseFileDescriptor();
        if (file >= 0) {
            m_fileText.clear();
            for (const std::pair<size_t, size_t>& line : encoded.lines) {
                m_fileText.append(m_szMessage, n);
                m_fileText.append(encoded.bytes, line.first, line.second);
                m_fileText.append("\r\n", 2);
            }
            os::FdWrite(file, m_fileText.data(), m_fileText.size());
        }
        print = GetPrintOptions();
        if (print != PrintNone)
            prefix.assign(m_szMessage, n);
        written = true;
    }
    const int nesting = thread ? thread->level : kMinNesting;
    UnlockThreadAccess();
    if (!written || print == PrintNone)
        return written;

    // The logger and the console take locks of their own: they get the
    // lines only now, outside the tracing lock.
    GuString lead(prefix.c_str());
    if (print == PrintTerm && nesting > kMinNesting) {
        // The nesting level shows as indentation on the console.
        GuString mark;
        mark.Format(u":H%d:", nesting);
        const GuString indent = GuString(u":") + GuString(u' ', 4 * nesting - 4);
        lead.Replace(mark, indent);
    }
    ForEachLine(text, [&](const GWCHAR* from, size_t count) {
        const GuString line(from, int(count));
        if (print == PrintApp) {
            GuOutputMessage(GuLogger::LevelVerbose, u"%s%s\n", static_cast<const GWCHAR*>(lead),
                            static_cast<const GWCHAR*>(line));
        } else if (print == PrintTerm) {
            const GuString whole = lead + line + u"\n";
            os::ConsoleWrite(os::Stream::Out, whole, size_t(whole.GetLength()));
        }
    });
    return true;
}
