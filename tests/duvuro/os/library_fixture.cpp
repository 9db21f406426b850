// A small shared library for the dynamic-library tests of the
// operating-system layer: one function and one variable exported by plain
// names.
#include "duvuro/gutypes.h"

extern "C" {
DUVURO_API int DuvuroFixtureAnswer() { return 42; }
DUVURO_API int duvuro_fixture_value = 7;
}
