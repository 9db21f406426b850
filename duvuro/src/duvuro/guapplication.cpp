// The application object, the process-wide current and default
// applications, the argument array, and library start-up and shut-down.
#include "duvuro/guapplication.h"
#include "duvuro/guinifile.h"

#include <cstring>
#include <string>

#include "duvuro/guconv.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gulogger.h"
#include "duvuro/gumemorypool.h"
#include "duvuro/guobjecttypemanager.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariable.h"
#include "duvuro/guwstr.h"
#include "duvuro/localization/gulocdicogen.h"
#include "duvuro/localization/gulocutl.h"
#include "duvuro/os/guos.h"
#include "duvuro/verbose/guverboseconfig.h"

GU_IMPLEMENT_DYNAMIC(GuApplication, GuObject)

GuApplication* GuApplication::s_pCurApplication = nullptr;
GuApplication* GuApplication::s_pDefaultApplication = nullptr;

namespace {

// The statuses of the built-in variables: the callers' mark 0x02, and most
// of them private too, so the public listings leave them out.
constexpr unsigned kBuiltIn = GU_VARSTATUS_USER2;
constexpr unsigned kBuiltInPrivate = GU_VARSTATUS_PRIVATE | GU_VARSTATUS_USER2;

// DuvUroInitialize has run.
bool g_bLibraryInitialized = false;
// Set by every constructor. Once an application has existed no default
// application is built: after a run has shut the library down, a library
// call must not bring a new application (and a new start-up) to life.
bool g_bApplicationMade = false;
// While GetCurrentApp builds the default application. Building it re-enters
// the library (start-up reads switches, which ask for the current
// application); the half-built state answers with whatever is current.
bool g_bBuildingDefault = false;

GuString Argument(char** argv, int i, unsigned char wide)
{
    if (wide == 1)
        return GuString(reinterpret_cast<const GWCHAR*>(argv[i]));
    return GuString(static_cast<const char*>(argv[i]));
}

} // namespace

// The seam through which the plain variable functions reach the current
// application's store. A manager installed for tests stands in first, so
// that tests of the variable functions never build a default application.
GuVariableManager* duvuro::detail::CurrentVariableManager()
{
    if (GuVariableManager* testing = GetVariableManagerForTesting())
        return testing;
    GuApplication* app = GuApplication::GetCurrentApp();
    return app ? app->GetVariableMngr() : nullptr;
}

// ---- construction and destruction -------------------------------------------------------------

GuApplication::GuApplication(int argc, char** argv, unsigned char wide)
    : m_pVerboseManager(nullptr), m_pLogger(nullptr), m_pObjectTypeManager(nullptr), m_nFlags(0), m_nStatus(4)
{
    std::memset(&m_configKey, 0, sizeof m_configKey);
    ApplyCurrentApplicationRule();
    SetCommandLineArguments(argc, argv, wide, argc >= 1);
    MakeManagers();
}

GuApplication::GuApplication(const GWCHAR* a, const GWCHAR* b, const GWCHAR* c, const GWCHAR* configPath,
                             unsigned char initialize)
    : m_pVerboseManager(nullptr), m_pLogger(nullptr), m_pObjectTypeManager(nullptr), m_nFlags(0), m_nStatus(4)
{
    std::memset(&m_configKey, 0, sizeof m_configKey);
    if (s_pCurApplication && !duvuro::os::MemoryReadable(s_pCurApplication, sizeof(GuApplication))) {
        // A default application at the same address is gone as well: it must
        // not be deleted a second time by the rule below.
        if (s_pDefaultApplication == s_pCurApplication)
            s_pDefaultApplication = nullptr;
        s_pCurApplication = nullptr;
        m_pLogger = new (std::nothrow) GuLogger;
        if (GuLogger* logger = GuLogger::GetInstance())
            logger->LogText(2, u"It seems that an applicative has been already created, but not exists anymore, "
                               u"so reset it to NULL");
    }
    ApplyCurrentApplicationRule();
    // This constructor has no command line.
    if (s_pCurApplication == this)
        GetCmdLineArguments().RemoveAll();
    MakeManagers();
    if (initialize == 1 && !GuApplication::OnInitialize(configPath) && s_pCurApplication == this)
        s_pCurApplication = nullptr;
}

GuApplication::GuApplication(const GuApplication& other)
    : GuObject(other), m_pVerboseManager(nullptr), m_pLogger(nullptr), m_pObjectTypeManager(nullptr), m_nFlags(0)
{
    CopyFrom(other);
}

GuApplication& GuApplication::operator=(const GuApplication& other)
{
    if (this != &other) {
        // What this object owns is released before it takes the other's
        // managers on loan.
        ReleaseManagers();
        CopyFrom(other);
    }
    return *this;
}

GuApplication::~GuApplication()
{
    if (!(m_nFlags & FlagTerminated))
        GuApplication::OnTerminate();
    if (s_pCurApplication == this)
        s_pCurApplication = nullptr;
    if (s_pDefaultApplication == this)
        s_pDefaultApplication = nullptr;
}

void GuApplication::CopyFrom(const GuApplication& other)
{
    m_strApplicationName = other.m_strApplicationName;
    m_strVersion = other.m_strVersion;
    m_strVersionName = other.m_strVersionName;
    m_strOrganizationName = other.m_strOrganizationName;
    m_strPlatformName = other.m_strPlatformName;
    m_localizationManager = other.m_localizationManager;
    m_variableManager = other.m_variableManager;
    // Shared pointers with a single owner: deleting them from both objects
    // would free each twice.
    m_pVerboseManager = other.m_pVerboseManager;
    m_pLogger = other.m_pLogger;
    m_pObjectTypeManager = other.m_pObjectTypeManager;
    // Self-owned and default describe how an object was made, not what it
    // holds: a copy on the stack must never be deleted by TerminateApplication.
    m_nFlags = (m_nFlags & (FlagSelfOwned | FlagDefault)) | (other.m_nFlags & FlagTerminated) | FlagBorrowedManagers;
    m_strConfigPath = other.m_strConfigPath;
    m_configKey = other.m_configKey;
    m_nStatus = other.m_nStatus;
}

void GuApplication::ApplyCurrentApplicationRule()
{
    g_bApplicationMade = true;
    if (!s_pCurApplication) {
        s_pCurApplication = this;
    } else if (s_pCurApplication == s_pDefaultApplication) {
        GuVariableManager::VariableList* list = s_pDefaultApplication->m_variableManager.GetVariablesList();
        for (GuVariableManager::VariableList::Node* node = list->GetHead(); node; node = node->next) {
            const tagGuEnvVarStr* record = node->data;
            m_variableManager.AddVariable(record->name, record->value, record->status);
        }
        s_pCurApplication = this;
    }
    if (s_pDefaultApplication) {
        // No longer current, so its termination leaves the library running.
        GuApplication* replaced = s_pDefaultApplication;
        s_pDefaultApplication = nullptr;
        delete replaced;
    }
}

void GuApplication::MakeManagers()
{
    // A manager that cannot be had stays null; every user tests for it.
    m_pVerboseManager = new GuVerboseManager;
    if (!m_pLogger)
        m_pLogger = new (std::nothrow) GuLogger;
    m_pObjectTypeManager = new (std::nothrow) GuObjectTypeManager;
}

void GuApplication::ReleaseManagers()
{
    if (!(m_nFlags & FlagBorrowedManagers)) {
        delete m_pVerboseManager;
        delete m_pLogger;
        delete m_pObjectTypeManager;
    }
    m_pVerboseManager = nullptr;
    m_pLogger = nullptr;
    m_pObjectTypeManager = nullptr;
    m_nFlags &= ~uint32_t(FlagBorrowedManagers);
}

// ---- the process-wide application and arguments ------------------------------------------------

GuApplication* GuApplication::CreateApplication(const GWCHAR* name, const GWCHAR* version, const GWCHAR* organization,
                                                const GWCHAR* configPath, int argc, char** argv, unsigned char wide)
{
    GuApplication* app = new GuApplication(argc, argv, wide);
    if (!app)
        return nullptr;
    if (name && name[0])
        app->m_strApplicationName = name;
    if (version && version[0])
        app->SetApplicationVersion(version);
    if (organization && organization[0])
        app->m_strOrganizationName = organization;
    if (!app->OnInitialize(configPath)) {
        delete app;
        return nullptr;
    }
    app->m_nFlags |= FlagSelfOwned;
    return app;
}

bool GuApplication::TerminateApplication(GuApplication* app)
{
    if (!app)
        return false;
    app->OnTerminate();
    if (app->m_nFlags & FlagSelfOwned)
        delete app;
    return true;
}

GuApplication* GuApplication::GetCurrentApp()
{
    if (s_pCurApplication || g_bBuildingDefault || g_bApplicationMade)
        return s_pCurApplication;
    g_bBuildingDefault = true;
    // By the current-application rule it becomes current as it is made.
    GuApplication* app = new GuApplication();
    if (app) {
        if (app->OnInitialize(nullptr)) {
            app->m_nFlags |= FlagSelfOwned | FlagDefault;
        } else {
            delete app;
            app = nullptr;
        }
    }
    s_pDefaultApplication = app;
    g_bBuildingDefault = false;
    return s_pCurApplication;
}

GuTemplateArray<GuString, GuCRTAllocator>& GuApplication::GetCmdLineArguments()
{
    static GuTemplateArray<GuString, GuCRTAllocator> arguments;
    return arguments;
}

GuDynObject* GuApplication::CreateTypedObject(const GWCHAR* typeName, GuRuntimeClass* required)
{
    GuApplication* app = GetCurrentApp();
    if (!app || !app->m_pObjectTypeManager)
        return nullptr;
    return app->m_pObjectTypeManager->CreateObjectByName(typeName, required);
}

size_t GuApplication::SetCommandLineArguments(int argc, char** argv, unsigned char wide, unsigned char hasProgramName)
{
    GuTemplateArray<GuString, GuCRTAllocator>& arguments = GetCmdLineArguments();
    if (!arguments.IsEmpty() || !m_strApplicationName.IsEmpty() || !argv)
        return arguments.GetSize();
    int first = 0;
    if (hasProgramName && argc >= 1) {
        GuString program = Argument(argv, 0, wide);
        m_strApplicationName = program;
        GuFileUtl path(program);
        if (path.IsAbsolutePath())
            m_variableManager.AddVariable(u"GU_EXE_DIR", path.GetPath(), kBuiltInPrivate);
        const GWCHAR* title = path.GetFileTitle();
        if (title && title[0])
            m_strApplicationName = title;
        first = 1;
    }
    for (int i = first; i < argc; ++i)
        arguments.Add(Argument(argv, i, wide));
    return arguments.GetSize();
}

// ---- running ------------------------------------------------------------------------------------

int GuApplication::Execute(const GWCHAR* configPath)
{
    if (!OnInitialize(configPath))
        return 3;
    const int result = OnRun();
    // Kept: 23 ends the run at once; the destructor terminates later.
    if (result == 23)
        return 0;
    OnTerminate();
    if (s_pCurApplication == this)
        s_pCurApplication = nullptr;
    return result;
}

int GuApplication::OnRun() { return 23; }

GuString duvuro::detail::SelectConfigurationPath(const GuTemplateArray<GuString, GuCRTAllocator>& args,
                                                 const GWCHAR* given)
{
    for (size_t i = 0; i < args.GetSize(); ++i) {
        if (args[i] != u"-configfile")
            continue;
        if (i + 1 < args.GetSize()) {
            GuString path(args[i + 1]);
            path.Trim();
            if (!path.IsEmpty() && path.GetAt(0) != u'-' && path.ReplaceEnvironmentVariables(true))
                return path;
        }
        break;
    }
    return GuString(given);
}

bool GuApplication::OnInitialize(const GWCHAR* configPath)
{
    if (!DuvUroInitialize())
        return false;

    GuVariableManager& variables = m_variableManager;
    variables.AddVariable(u"GU_LISTSEP", u";", kBuiltIn);
    variables.AddVariable(u"GU_HOME_DIR", u"${USERPROFILE}", kBuiltInPrivate);
    std::u16string host;
    if (!duvuro::os::ComputerName(&host))
        host.clear();
    variables.AddVariable(u"GU_HOST_NAME", host.empty() ? GuLocalizeStringExW(u"Unknown", nullptr) : host.c_str(),
                          kBuiltInPrivate);
    variables.AddVariable(u"GU_CONFIG_NAME", u"winx64", kBuiltInPrivate);
    // Placeholders: the store computes these four whenever they are read.
    variables.AddVariable(u"GU_DATE_TEXT", u"YYMMDD", kBuiltInPrivate);
    variables.AddVariable(u"GU_DATE_STR", u"DN MM DD YY", kBuiltInPrivate);
    variables.AddVariable(u"GU_TIME_TEXT", u"HHMMSS", kBuiltInPrivate);
    variables.AddVariable(u"GU_TIME_STR", u"HH:MM:SS", kBuiltInPrivate);
    const GWCHAR* temp = variables.GetVariable(u"TEMP", false);
    variables.AddVariable(u"GU_TEMP_DIR", (temp && temp[0]) ? u"${TEMP}" : u"${TMP}", kBuiltInPrivate);

    const GWCHAR* exeDir = variables.GetVariable(u"GU_EXE_DIR", false);
    if (!exeDir || !exeDir[0]) {
        std::u16string module;
        // A name longer than a path buffer would come back cut: the variable
        // then stays unset.
        if (duvuro::os::LibraryModulePath(&module) && !module.empty() && module.size() < size_t(GU_MAX_PATH)) {
            GWCHAR folder[GU_MAX_PATH + 1];
            GuWcsCpy(folder, module.c_str());
            GuPathRemoveFileSpecW(folder);
            GuPathAddSeparatorW(folder);
            variables.AddVariable(u"GU_EXE_DIR", folder, kBuiltInPrivate);
        }
    }

    GuString path = duvuro::detail::SelectConfigurationPath(GetCmdLineArguments(), configPath);
    if (!path.IsEmpty()) {
        GuMemFile::GuMemFileKeyStr* key = (m_configKey.tag[0] && m_configKey.version[0]) ? &m_configKey : nullptr;
        // A file that cannot be loaded is passed over in silence. One that
        // loads stays loaded, shared, for the rest of the run.
        if (GuXmlDocument* document = GuXmlDocument::LoadFileEx(path, key, nullptr)) {
            GuXmlDocument::ShareDocument(document, true);
            const GWCHAR* loaded = document->GetPathName();
            m_strConfigPath = loaded ? loaded : u"";
            m_variableManager.LoadFromXml(document);
        }
    }

    if (GuVariableExtractBoolean(variables.GetVariable(u"GU_VERBOSEMODE_ENABLE", true), false)) {
        GuString verboseConfig;
        if (!GuVerboseSearchConfigPathName(nullptr, &verboseConfig) || !GuVerboseInitialize(verboseConfig, false)) {
            GuVerboseInitialize(nullptr, false);
            GuVerboseSaveConfiguration(nullptr, true);
        }
    }
    return true;
}

void GuApplication::OnTerminate()
{
    if (m_nFlags & FlagTerminated)
        return;
    if (s_pCurApplication == this) {
        if (m_pVerboseManager)
            GuVerboseTerminate();
        GuLocDicoGenTerminate();
    }
    m_nFlags |= FlagTerminated;
    m_localizationManager.Terminate();
    m_variableManager.Terminate();
    // Deleting the logger clears the singleton when it is this one.
    ReleaseManagers();
    if (s_pCurApplication == this)
        DuvUroTerminate();
}

// ---- properties ---------------------------------------------------------------------------------

void GuApplication::SetApplicationVersion(const GWCHAR* text)
{
    m_strVersion = text;
    m_variableManager.AddVariable(u"GU_VERSION_NUMBER", text, kBuiltInPrivate);
}

const GuString& GuApplication::GetApplicationVersionName() const
{
    return m_strVersionName.IsEmpty() ? m_strVersion : m_strVersionName;
}

void GuApplication::SetApplicationVersionName(const GWCHAR* text)
{
    m_strVersionName = text;
    m_variableManager.AddVariable(u"GU_VERSION_NAME", text, kBuiltInPrivate);
}

GuApplication::_ApplicationStatus GuApplication::SetApplicationStatus(_ApplicationStatus status)
{
    const _ApplicationStatus kindBits = 7;
    if (status & 1)
        m_nStatus = (status & ~kindBits) | 1;
    else if (status & 2)
        m_nStatus = (status & ~kindBits) | 2;
    else if (!(status & kindBits))
        m_nStatus = status;
    return m_nStatus;
}

// ---- library start-up and shut-down -------------------------------------------------------------

bool DuvUroInitialize()
{
    if (g_bLibraryInitialized)
        return true;
    g_bLibraryInitialized = true;
    // Reads GU_MEMORYPOOL_ENABLE; when it is on, the starting thread gets its
    // pool here.
    GuTemplateClassAllocator();
    GuInitUtf8CodePage();
    return true;
}

void DuvUroTerminate()
{
    // Shared INI files are closed (and saved when changed) while the library
    // still works.
    GuIniFileCloseAll();
    // The registered allocators lose their pages but keep their locks: other
    // threads may still be converting through the string conversion ring.
    duvuro::detail::ClearRegisteredPageAllocators();
    // The shutting-down thread's own pool, while its blocks can still be
    // freed (POSIX runs no thread-end cleanup for the main thread).
    duvuro::detail::EndThreadMemoryPool();
    duvuro::detail::MarkLibraryTerminated();
}
