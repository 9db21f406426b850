// Plain variable functions.
#include "duvuro/guvariable.h"

bool GuVariableGetBoolean(const GWCHAR* name, bool defaultValue)
{
    // There is no current application to hold variables, so every switch
    // reads as its default.
    return defaultValue;
}
