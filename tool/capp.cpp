// The quorvane application: start-up, options, the report and the
// system-check step.
#include "capp.h"

#include <cstdlib>
#include <string>

#include "duvuro/gufileutl.h"
#include "duvuro/gulogger.h"
#include "duvuro/gupath.h"
#include "duvuro/guvariable.h"
#include "duvuro/os/guos.h"
#include "program.h"

#ifndef QUORVANE_SCRIPT_FALLBACK_FOLDER
#error "QUORVANE_SCRIPT_FALLBACK_FOLDER is set by the build"
#endif

namespace {

const char kVersion[] = "1.3.1";
const char kBuildPlatform[] = "x64_n6";
const char kProgramName[] = "quorvane";
const GWCHAR kLogFileName[] = u"quorvane.log";
const GWCHAR kUsageFormat[] = u"\nusage: %hs [OPTIONS] PATH\n\n";
const GWCHAR kTitleFormat[] = u"Vandrell quorvane Workstation Diagnostics Version %hs for %hs";
const GWCHAR kNotice[] = u"Copyright (c) Vandrell. All rights reserved.";
const GWCHAR kScriptName[] = u"TOVCheckSystem.bat";

} // namespace

const gu_option CApp::s_longOptions[] = {
    {u"help", u"                For help (this info)", 0, nullptr, 'h'},
    {u"nologo", u"                Suppresses the notice message", 0, nullptr, 'n'},
    {nullptr, nullptr, 0, nullptr, 0},
};

const GWCHAR CApp::s_scriptFallbackFolder[] = u"" QUORVANE_SCRIPT_FALLBACK_FOLDER;

CApp::CApp(int argc, char** argv, unsigned char wide) : GuApplication(argc, argv, wide) {}

CApp::~CApp() { m_arguments.RemoveAll(); }

bool CApp::OnInitialize(const GWCHAR* configPath)
{
    if (!GuApplication::OnInitialize(configPath))
        return false;

    // Lines queued before this point stay queued: the callback drains them
    // with the next line.
    if (GuLogger* logger = GuLogger::GetInstance())
        logger->SetCallback(OnLoggerLines, &m_output, 0);

    // Long options only; whatever the table does not know is passed over in
    // silence (the scanner's own messages are off during each call).
    GuTemplateArray<GuString, GuCRTAllocator>& args = GetCmdLineArguments();
    int longIndex = 0;
    for (;;) {
        const int savedOptErr = gu_opterr;
        gu_opterr = 0;
        const int option = gustring_getopt_long(int(args.GetCount()), &args, u"", s_longOptions, &longIndex);
        gu_opterr = savedOptErr;
        if (option == -1)
            break;
        if (option == 'h') {
            // Before the log file exists: the three lines reach the console only.
            PrintHelp();
            std::exit(0);
        }
    }

    // The scanner has moved every non-option behind the options.
    for (int i = gu_optind < 0 ? 0 : gu_optind; size_t(i) < args.GetCount(); ++i)
        m_arguments.Add(args[size_t(i)]);

    // The log goes to the current folder, or to the Desktop when the current
    // folder takes no new file. Without a Desktop the bare file name is left,
    // relative to the current folder.
    GuFileUtl folder;
    folder.InitWithCurrentDirectory();
    if (!folder.DirectoryHasWritePermission()) {
        std::u16string desktop;
        if (!duvuro::os::DesktopFolder(&desktop))
            desktop.clear();
        folder.SetPath(desktop.c_str(), true);
    }
    // A call without a path argument only shows the usage: it must not
    // destroy the report of an earlier run, which its lines are appended to.
    m_output.CreateLogFile(GuFileUtl::BuildPath(folder.GetPathName(), kLogFileName), m_arguments.IsEmpty());
    return true;
}

int CApp::OnRun()
{
    if (m_arguments.IsEmpty()) {
        PrintHelp();
        return 5;
    }
    GuLogger* logger = GuLogger::GetInstance();
    if (logger) {
        logger->Log(GuLogger::LevelInfo, kTitleFormat, kVersion, kBuildPlatform);
        logger->Log(GuLogger::LevelInfo, kNotice);
        logger->Log(GuLogger::LevelInfo, u"\n");
        logger->Log(GuLogger::LevelInfo, u"==================== Client configuration ====================\n");
        logger->Log(GuLogger::LevelInfo, u"Computer name       : %s", GuVariableGetValueExpanded(u"GU_HOST_NAME"));
        logger->Log(GuLogger::LevelInfo, u"\n\n");
    }

    // A failure of the step is reported there; the run still succeeds.
    CollectSystemInformation();

    if (m_output.m_pLogFile && (logger = GuLogger::GetInstance()) != nullptr)
        logger->Log(GuLogger::LevelInfo, u"Collected information are available in %s",
                    static_cast<const GWCHAR*>(m_output.m_logFilePath));
    return 0;
}

void CApp::OnTerminate() { GuApplication::OnTerminate(); }

void CApp::PrintHelp()
{
    GuLogger* logger = GuLogger::GetInstance();
    if (!logger)
        return;
    logger->Log(GuLogger::LevelInfo, kTitleFormat, kVersion, kBuildPlatform);
    logger->Log(GuLogger::LevelInfo, kNotice);
    logger->Log(GuLogger::LevelInfo, kUsageFormat, kProgramName);
}

void CApp::CollectSystemInformation()
{
    GuLogger* logger = GuLogger::GetInstance();
    GuString path = GuFileUtl::BuildPath(GuVariableGetValueExpanded(u"GU_EXE_DIR"), kScriptName);
    if (!GuPathFileExistsW(path)) {
        const GuString besideTheProgram = path;
        path = GuFileUtl::BuildPath(s_scriptFallbackFolder, kScriptName);
        if (!GuPathFileExistsW(path)) {
            // Where it looked, so that the user knows where to put it.
            if (logger)
                logger->Log(GuLogger::LevelWarning,
                            u"%s : script not found (looked beside the program, %s, and in the fallback folder, %s)",
                            kScriptName, static_cast<const GWCHAR*>(besideTheProgram),
                            static_cast<const GWCHAR*>(path));
            return;
        }
    }
    if (logger)
        logger->Log(GuLogger::LevelInfo, u"Collecting system information ...");

    GuTemplateArray<GuString, GuCRTAllocator> arguments;
    arguments.Add(GuString(u"console"));

    // The script's output goes to the log file only. Without a log file the
    // echo stays on: the output would otherwise reach no one.
    const bool quiet = m_output.m_pLogFile != nullptr;
    if (quiet)
        m_output.m_bConsole = 0;
    const int result = Program::execute(path, arguments, true, nullptr, nullptr, true);
    if (quiet)
        m_output.m_bConsole = 1;

    if ((logger = GuLogger::GetInstance()) != nullptr) {
        if (result != 0)
            logger->Log(GuLogger::LevelError, u"%s : failed to execute the script", static_cast<const GWCHAR*>(path));
        logger->Log(GuLogger::LevelInfo, u"\n");
    }
}
