// quorvane: gathers diagnostic information about the workstation into
// quorvane.log. The entry point runs one CApp and maps its result to the exit
// code: 1 for any non-zero result, else 0.
#include "capp.h"
#include "duvuro/os/guentry.h"

namespace {

int RunQuorvane(int argc, GWCHAR** argv)
{
    int result;
    {
        CApp app(argc, reinterpret_cast<char**>(argv), 1);
        result = app.Execute(nullptr);
    }
    return result != 0 ? 1 : 0;
}

} // namespace

GU_DEFINE_MAIN(RunQuorvane)
