// Loaded into the built quorvane ahead of it (LD_PRELOAD), before the
// program's own start: looks up every plain name of the public headers in
// the program's export table through the operating-system layer (the
// probe's own copy: the program does not export the layer), reports the
// names it misses and ends the process, 0 when none is missing.
#include <cstdlib>
#include <string>

#include "duvuro/os/guos.h"

namespace {

const char* const kPlainExports[] = {
#include "duvuro_plain_exports.inc"
};

int LookUpAndEnd()
{
    namespace os = duvuro::os;
    const os::LibraryHandle program = os::LibraryOfProgram();
    std::string report;
    size_t missing = 0;
    for (const char* name : kPlainExports) {
        if (!program || !os::LibrarySymbol(program, name)) {
            report += std::string("missing: ") + name + "\n";
            ++missing;
        }
    }
    report += "export probe: " + std::to_string(sizeof kPlainExports / sizeof kPlainExports[0]) + " names, " +
              std::to_string(missing) + " missing\n";
    os::ConsoleWriteBytes(os::Stream::Out, report.data(), report.size());
    std::_Exit(missing == 0 ? 0 : 1);
}

const int g_probed = LookUpAndEnd();

} // namespace
