// CApp: the quorvane program's application object. One run initialises
// (library, logger callback, options, log file), writes the report with the
// client configuration and the output of the system-check script, and
// terminates.
#ifndef QUORVANE_CAPP_H
#define QUORVANE_CAPP_H

#include "clogoutput.h"
#include "duvuro/guapplication.h"
#include "duvuro/guarray.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/gugetopt.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"

class CApp : public GuApplication {
public:
    // argv holds UTF-16 strings when wide is 1.
    CApp(int argc, char** argv, unsigned char wide);
    ~CApp() override;

    // The title, the notice and the usage line.
    void PrintHelp();
    // Runs the system-check script, found beside the program (GU_EXE_DIR) or
    // in the fallback folder, with its output going to the log file only.
    void CollectSystemInformation();

    // help and nologo; ended by a row of zeros.
    static const gu_option s_longOptions[];
    // The folder searched for the system-check script after the program's
    // own, fixed when the program is built.
    static const GWCHAR s_scriptFallbackFolder[];

protected:
    bool OnInitialize(const GWCHAR* configPath) override;
    // 5 without a path argument (after the usage), else 0.
    int OnRun() override;
    void OnTerminate() override;

private:
    CLogOutput m_output;
    GuTemplateArray<GuString, GuCRTAllocator> m_arguments; // the path arguments, in order
};

#endif
