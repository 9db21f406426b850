// The verbose tracing entry points, over the current application's verbose
// manager, and the library's module ids.
#include "duvuro/verbose/guverboseroutines.h"

#include <cstdarg>

#include "duvuro/detail/gutrace.h"
#include "duvuro/guapplication.h"
#include "duvuro/guformat.h"
#include "duvuro/gupath.h"
#include "duvuro/gustring.h"
#include "duvuro/guvariable.h"
#include "duvuro/verbose/guverboseconfig.h"
#include "duvuro/verbose/guverbosemanager.h"

// Raised and lowered by the current application's verbose manager, which
// keeps it at the level its level test gives.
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

namespace {

// The room of a trace formatted on the stack.
constexpr size_t kLocalTraceUnits = 1024;

GuVerboseManager* CurrentManager()
{
    GuApplication* app = GuApplication::GetCurrentApp();
    return app ? app->GetVerboseManager() : nullptr;
}

} // namespace

int GuVerboseGetVerbosityLevel()
{
    GuVerboseManager* manager = CurrentManager();
    return manager ? manager->GetActiveVerbosityLevel() : -1;
}

bool GuVerboseSetLocation(const char* sourceFile, int line)
{
    GuVerboseManager* manager = CurrentManager();
    return manager && manager->SetLocation(sourceFile, line);
}

bool GuVerboseOutput(int module, const GWCHAR* format, ...)
{
    GuVerboseManager* manager = CurrentManager();
    if (!manager || !format)
        return false;
    // Most traces are short: formatted straight into the stack, they cost
    // neither the length estimate nor an allocation. A longer one (or a
    // format the formatter refuses) takes the string's own road.
    GWCHAR local[kLocalTraceUnits];
    va_list args;
    va_start(args, format);
    const int n = GuVFormatW(local, kLocalTraceUnits, format, args);
    bool written;
    if (n >= 0 && size_t(n) < kLocalTraceUnits) {
        written = manager->OutputMessage(module, local);
    } else {
        GuString text;
        text.FormatV(format, args);
        written = manager->OutputMessage(module, text);
    }
    va_end(args);
    return written;
}

void GuVerboseSetVerbosityLevel(int level)
{
    if (GuVerboseManager* manager = CurrentManager())
        manager->SetVerbosityLevel(level);
}

bool GuVerboseInitialize(const GWCHAR* configPath, bool suspended)
{
    GuVerboseManager* manager = CurrentManager();
    return manager && manager->Start(configPath, suspended, true);
}

bool GuVerboseTerminate()
{
    GuVerboseManager* manager = CurrentManager();
    if (!manager)
        return false;
    if (manager->IsDefaultConfig() && manager->IsVerboseModeEnabled()) {
        // Copied: the next variable read may reuse the result's storage.
        const GuString home(GuVariableGetExpandedPath(u"GU_HOME_DIR"));
        GWCHAR path[GU_MAX_PATH];
        if (GuPathCombineW(path, home, u"guverbose.conf"))
            GuVerboseSaveConfiguration(path, true);
    }
    return true;
}

bool GuVerboseSuspend(bool suspend)
{
    GuVerboseManager* manager = CurrentManager();
    return manager && manager->Suspend(suspend);
}

int GuVerboseRegisterModule(const GWCHAR* name, const GWCHAR* description, int parent, bool failIfExists, bool enable)
{
    GuVerboseManager* manager = CurrentManager();
    return manager ? manager->AddVerboseModule(name, description, parent, failIfExists, enable)
                   : int(GU_VERBOSE_MODULE_NONE);
}

int GuVerboseRegisterModuleEx(const GWCHAR* name, const GWCHAR* description, const GWCHAR* parentFmqn,
                              bool failIfExists, bool enable, bool createParents)
{
    GuVerboseManager* manager = CurrentManager();
    return manager ? manager->AddVerboseModuleByParentName(name, description, parentFmqn, failIfExists, enable,
                                                           createParents)
                   : int(GU_VERBOSE_MODULE_NONE);
}

bool GuVerboseEnableOutput(int module, bool enable, bool recursive)
{
    GuVerboseManager* manager = CurrentManager();
    if (!manager || !manager->EnableOutputMessage(module, enable))
        return false;
    if (!recursive || module == GU_VERBOSE_MODULE_ALL || module == GU_VERBOSE_MODULE_EVERY)
        return true;
    GuTemplateArray<int, GuCRTAllocator> children;
    manager->GetChildrenModules(module, children);
    for (int child : children)
        if (!GuVerboseEnableOutput(child, enable, true))
            return false;
    return true;
}

bool GuVerboseIsOutputEnabled(int module)
{
    GuVerboseManager* manager = CurrentManager();
    return manager && manager->IsOutputMessageEnabled(module);
}

int GuVerboseGetLevel()
{
    GuVerboseManager* manager = CurrentManager();
    return manager ? manager->GetLevel() : 1;
}

bool GuVerboseChangeLevel(int delta)
{
    GuVerboseManager* manager = CurrentManager();
    if (!manager)
        return false;
    // The nesting level is the calling thread's own: no lock guards it.
    const int64_t level = int64_t(manager->GetLevel()) + delta;
    return level >= 1 && level <= 10 && manager->SetLevel(int(level)) == level;
}
