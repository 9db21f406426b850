// The verbose manager and the entry points that start, end, locate and save
// tracing.
#include "duvuro/verbose/guverbosemanager.h"

#include <string>

#include "duvuro/guapplication.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariable.h"
#include "duvuro/guwstr.h"
#include "duvuro/os/guos.h"

GU_IMPLEMENT_DYNCREATE(GuVerboseManager, GuDynObject)

GuVerboseManager::GuVerboseManager() : m_nState(NotStarted), m_bDefaultConfig(true), m_nLevel(3) {}

GuVerboseManager::~GuVerboseManager() {}

namespace {

GuVerboseManager* CurrentVerboseManager()
{
    GuApplication* app = GuApplication::GetCurrentApp();
    return app ? app->GetVerboseManager() : nullptr;
}

// folder, a separator and name in a path buffer, when the file is there.
bool FindIn(const GWCHAR* folder, const GWCHAR* name, GuString* out)
{
    if (!folder || !folder[0] || GuWcsLen(folder) >= size_t(GU_MAX_PATH))
        return false;
    GWCHAR path[GU_MAX_PATH];
    GuWcsCpy(path, folder);
    if (!GuPathAddSeparatorW(path) || !GuPathAppendW(path, name) || !GuPathFileExistsW(path))
        return false;
    *out = path;
    return true;
}

} // namespace

bool GuVerboseInitialize(const GWCHAR* configPath, bool suspended)
{
    if (!CurrentVerboseManager())
        return false;
    // Starting needs the module registry, the configuration reader and the
    // trace output, none of which exists yet: tracing stays off.
    return false;
}

bool GuVerboseTerminate()
{
    GuVerboseManager* manager = CurrentVerboseManager();
    if (!manager)
        return false;
    // Verbose mode never runs, so no default configuration is due.
    return true;
}

bool GuVerboseSearchConfigPathName(const GWCHAR* fileName, GuString* out)
{
    if (!out)
        return false;
    const GWCHAR* name = (fileName && fileName[0]) ? fileName : u"guverbose.conf";
    const GWCHAR* configured = GuVariableGetExpandedPath(u"GU_VERBOSECFGFILE_PATH");
    if (configured && configured[0]) {
        *out = configured;
        return true;
    }
    std::u16string current;
    if (duvuro::os::CurrentFolder(&current) && FindIn(current.c_str(), name, out))
        return true;
    // Copied: the next variable read may reuse the result's storage.
    GuString home(GuVariableGetExpandedPath(u"GU_HOME_DIR"));
    return FindIn(home, name, out);
}

bool GuVerboseSaveConfiguration(const GWCHAR* path, bool setAsConfigPath)
{
    if (!CurrentVerboseManager())
        return false;
    // The configuration writer does not exist yet: nothing is written.
    return false;
}
