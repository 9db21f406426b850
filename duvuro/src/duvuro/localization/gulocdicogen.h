// Dictionary generation: the collection of every text a program asks to
// translate, written out when the application ends. Generation never starts
// in this build, so there is never anything to write.
#ifndef DUVURO_LOCALIZATION_GULOCDICOGEN_H
#define DUVURO_LOCALIZATION_GULOCDICOGEN_H

#include "duvuro/gutypes.h"

extern "C" {
// Saves and drops every generated dictionary; called when the current
// application terminates.
DUVURO_API void GuLocDicoGenTerminate();
} // extern "C"

#endif
