// Plain functions over the current application's variables.
#ifndef DUVURO_GUVARIABLE_H
#define DUVURO_GUVARIABLE_H

#include "duvuro/gutypes.h"

// The Boolean value of a variable: "0", "1", "true", "false", "yes", "no" in
// any case; any other text, or no current application, gives the default.
DUVURO_API bool GuVariableGetBoolean(const GWCHAR* name, bool defaultValue);

#endif
