// Dictionary generation: while GU_ENABLE_DICO_GEN is true (read once per
// process), every text the program asks to translate is collected, with an
// empty translation, into each generated dictionary; each is written to
// "<folder>/<name>.dico" (the ".lang" format) when it is finalised or when
// the application ends. An existing ".dico" file is read first, so the
// lists grow from run to run. The folder is GU_HOME_DIR unless set. The
// first recorded text starts the dictionary named after the application
// (else after GU_PLATFORM_NAME). Not locked: texts are recorded from the
// thread that translates.
#ifndef DUVURO_LOCALIZATION_GULOCDICOGEN_H
#define DUVURO_LOCALIZATION_GULOCDICOGEN_H

#include "duvuro/gutypes.h"

class GuErrObj;
class GuLocDictionary;

extern "C" {
// Whether generation is on for this process.
DUVURO_API bool GuLocDicoGenIsEnabled();
// Adds text to every generated dictionary.
DUVURO_API void GuLocDicoGenRecordString(const GWCHAR* text);
// The error (also the last error) or null; null when generation is off.
// A name must be a plain file name: one that holds a separator or is ".."
// is refused, so that no name reaches outside the folder.
DUVURO_API const GuErrObj* GuLocInitDicoGen(const GWCHAR* name);
// Saves and drops the generated dictionary of that name.
DUVURO_API const GuErrObj* GuLocFinalizeDicoGen(const GWCHAR* name);
// The output folder, when folder is not null or empty.
DUVURO_API void GuLocSetDicoGenPath(const GWCHAR* folder);
// Saves and drops every generated dictionary; called when the current
// application terminates.
DUVURO_API void GuLocDicoGenTerminate();
DUVURO_API const GuErrObj* GuLocDicoGenInit(const GWCHAR* name);
DUVURO_API const GuErrObj* GuLocDicoGenFinalize(const GWCHAR* name);
DUVURO_API bool GuLocDicoGenSave(GuLocDictionary* dictionary);
} // extern "C"

#endif
