// GuApplication: the application object with its initialise, run and
// terminate steps, the process-wide current and default applications and
// command-line arguments, and the library's start-up and shut-down.
//
// A program derives from GuApplication and overrides OnInitialize (calling
// the base first), OnRun and OnTerminate (calling the base):
//
//   class CApp : public GuApplication {
//   public:
//       CApp(int argc, char** argv, unsigned char wide) : GuApplication(argc, argv, wide) {}
//   protected:
//       bool OnInitialize(const GWCHAR* configPath) override;
//       int OnRun() override;
//       void OnTerminate() override { GuApplication::OnTerminate(); }
//   };
//   int run(int argc, GWCHAR** argv) {
//       CApp app(argc, reinterpret_cast<char**>(argv), 1);
//       return app.Execute(nullptr) ? 1 : 0;
//   }
#ifndef DUVURO_GUAPPLICATION_H
#define DUVURO_GUAPPLICATION_H

#include <cstdint>

#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gulibstate.h"
#include "duvuro/gumemfile.h"
#include "duvuro/guobject.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"
#include "duvuro/guvariablemanager.h"
#include "duvuro/guxmldocument.h"
#include "duvuro/localization/gulocmngr.h"

class GuLogger;
class GuObjectTypeManager;
class GuVerboseManager;

class DUVURO_API GuApplication : public GuObject {
    GU_DECLARE_DYNAMIC(GuApplication)

public:
    // The status word; its low three bits carry the kind (1, 2 or 4).
    typedef uint32_t _ApplicationStatus;

    // argv holds UTF-16 strings when wide is 1, narrow strings otherwise.
    // The first application made while none is current becomes current; an
    // implicit default application is replaced (its variables copied into
    // this one) and deleted. The arguments are recorded once per process.
    GuApplication(int argc = 0, char** argv = nullptr, unsigned char wide = 0);
    // a, b and c are not read. A current application whose object can no
    // longer be read is dropped first, with a message. With initialize 1 the
    // base OnInitialize runs with configPath.
    GuApplication(const GWCHAR* a, const GWCHAR* b, const GWCHAR* c, const GWCHAR* configPath,
                  unsigned char initialize);
    // A copy takes its source's logger, verbose manager and object type
    // manager without owning them: they stay the source's to delete, so the
    // copy must not be used once its source has terminated. Neither changes
    // the current application; a copy is never self-owned nor the default
    // application.
    GuApplication(const GuApplication& other);
    GuApplication& operator=(const GuApplication& other);
    // Runs the base OnTerminate when it has not run, and stops being
    // current.
    ~GuApplication() override;

    // ---- the process-wide application and arguments ------------------------------------------
    // A new application (name, version and organization applied when not
    // empty) that has been initialised and is deleted by
    // TerminateApplication; null when it cannot be made or initialised.
    static GuApplication* CreateApplication(const GWCHAR* name, const GWCHAR* version, const GWCHAR* organization,
                                            const GWCHAR* configPath, int argc, char** argv, unsigned char wide);
    // OnTerminate, then delete when made by CreateApplication; false for null.
    static bool TerminateApplication(GuApplication* app);
    // The current application. Before any application has been made, an
    // implicit default application is built, initialised and made current;
    // once one has been made, none is built again, so the result can be null:
    // callers test for it.
    static GuApplication* GetCurrentApp();
    // The command-line arguments after the program's name, in order.
    static GuTemplateArray<GuString, GuCRTAllocator>& GetCmdLineArguments();
    // An object of a registered type from the current application's type
    // manager; null without one.
    static GuDynObject* CreateTypedObject(const GWCHAR* typeName, GuRuntimeClass* required);

    // ---- running -------------------------------------------------------------------------------------
    // OnInitialize (false: 3), OnRun (23: 0 at once, still current and not
    // terminated), OnTerminate, then no longer current; the result of OnRun.
    int Execute(const GWCHAR* configPath = nullptr);
    // Records the program's name (argv[0] when hasProgramName) and the other
    // arguments, only while the argument array and this application's name
    // are both empty. The number of recorded arguments.
    size_t SetCommandLineArguments(int argc, char** argv, unsigned char wide, unsigned char hasProgramName);

    // ---- properties -------------------------------------------------------------------------------
    const GuString& GetApplicationName() const { return m_strApplicationName; }
    void SetApplicationName(const GWCHAR* text) { m_strApplicationName = text; }
    const GuString& GetApplicationVersion() const { return m_strVersion; }
    // Also sets GU_VERSION_NUMBER.
    void SetApplicationVersion(const GWCHAR* text);
    // The version while no version name is set.
    const GuString& GetApplicationVersionName() const;
    // Also sets GU_VERSION_NAME.
    void SetApplicationVersionName(const GWCHAR* text);
    const GuString& GetOrganizationName() const { return m_strOrganizationName; }
    void SetOrganizatioNname(const GWCHAR* text) { m_strOrganizationName = text; }
    const GuString& GetPlatformName() const { return m_strPlatformName; }
    // The path of the loaded XML configuration file, or empty.
    const GuString& GetConfigurationPathName() const { return m_strConfigPath; }
    _ApplicationStatus GetApplicationStatus() const { return m_nStatus; }
    // Bit 1 wins, then bit 2 (the low three bits become that kind); a value
    // without kind bits is stored as it is; a value of kind 4 alone changes
    // nothing. The stored status.
    _ApplicationStatus SetApplicationStatus(_ApplicationStatus status);

    GuLocManager* GetLocalizationManager() { return &m_localizationManager; }
    GuVariableManager* GetVariableMngr() { return &m_variableManager; }
    GuVerboseManager* GetVerboseManager() const { return m_pVerboseManager; }
    GuObjectTypeManager* GetObjectTypeManager() const { return m_pObjectTypeManager; }

    // The current application, or null; exported.
    static GuApplication* s_pCurApplication;

protected:
    // Starts the library, registers the built-in variables, loads the XML
    // configuration ("-configfile" path, else configPath) and starts
    // tracing when GU_VERBOSEMODE_ENABLE is true.
    virtual bool OnInitialize(const GWCHAR* configPath);
    // Once per object: ends tracing and dictionary generation and shuts the
    // library down when current; empties the managers and deletes the
    // owned ones.
    virtual void OnTerminate();
    // Does nothing: 23.
    virtual int OnRun();

private:
    enum : uint32_t {
        FlagTerminated = 1,
        FlagSelfOwned = 2,
        FlagDefault = 4,
        // The three manager pointers are a copy's loans from its source.
        FlagBorrowedManagers = 8,
    };

    void ApplyCurrentApplicationRule();
    void MakeManagers();
    void ReleaseManagers();
    void CopyFrom(const GuApplication& other);

    static GuApplication* s_pDefaultApplication;

    GuString m_strApplicationName;
    GuString m_strVersion;
    GuString m_strVersionName;
    GuString m_strOrganizationName;
    GuString m_strPlatformName;
    GuLocManager m_localizationManager;
    GuVerboseManager* m_pVerboseManager;
    GuVariableManager m_variableManager;
    GuLogger* m_pLogger;
    GuObjectTypeManager* m_pObjectTypeManager;
    uint32_t m_nFlags;
    GuString m_strConfigPath;
    GuMemFile::GuMemFileKeyStr m_configKey;
    _ApplicationStatus m_nStatus;
};

// Library start-up: the first call prepares the narrow code page; always
// true, and later calls return at once.
extern "C" DUVURO_API bool DuvUroInitialize();
// Library shut-down: closes every shared INI file, clears every registered
// page allocator and marks the library terminated (DuvUroIsTerminated). The
// library does not start again in the same process.
extern "C" DUVURO_API void DuvUroTerminate();

namespace duvuro {
namespace detail {

// The configuration path OnInitialize uses: the element after the first
// "-configfile" of args, trimmed and with its variables expanded as a path,
// unless it is missing, begins with '-' or cannot be expanded; then given.
DUVURO_API GuString SelectConfigurationPath(const GuTemplateArray<GuString, GuCRTAllocator>& args, const GWCHAR* given);

} // namespace detail
} // namespace duvuro

#endif
