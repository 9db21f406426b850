// Plain functions over the current application's framework variables. With
// no current application each gives its "off" value (false, null, 0 or the
// caller's default) and changes nothing.
#ifndef DUVURO_GUVARIABLE_H
#define DUVURO_GUVARIABLE_H

#include <cstdint>

#include "duvuro/guvariablemanager.h"
#include "duvuro/gutypes.h"

class GuXmlDocument;

extern "C" {
// ---- setting --------------------------------------------------------------------------------
// AddVariable on the current manager; false for a null name.
DUVURO_API bool GuVariableSetValue(const GWCHAR* name, const GWCHAR* value, unsigned status);
// Stores "1" or "0".
DUVURO_API bool GuVariableSetBoolean(const GWCHAR* name, bool value, unsigned status);
// Stores the decimal text.
DUVURO_API bool GuVariableSetInteger(const GWCHAR* name, int64_t value, unsigned status);
// ORs the bits into the variable's status.
DUVURO_API bool GuVariableSetStatus(const GWCHAR* name, unsigned status);

// ---- reading (texts live in the variable until its next read or change) ---------------------
DUVURO_API const GWCHAR* GuVariableGetValue(const GWCHAR* name, bool expand);
DUVURO_API const GWCHAR* GuVariableGetValueExpanded(const GWCHAR* name);
DUVURO_API const GWCHAR* GuVariableGetValueSimple(const GWCHAR* name);
// The expanded value read by GuVariableExtractBoolean; the default when the
// variable is unknown or empty.
DUVURO_API bool GuVariableGetBoolean(const GWCHAR* name, bool defaultValue);
// The expanded value read as an integer (base by its prefix); the default
// when the variable is unknown or empty.
DUVURO_API int64_t GuVariableGetInteger(const GWCHAR* name, int64_t defaultValue);
DUVURO_API unsigned GuVariableGetStatus(const GWCHAR* name);
DUVURO_API const GWCHAR* GuVariableGetRealName(const GWCHAR* name);
DUVURO_API const GWCHAR* GuVariableGetExpandedPath(const GWCHAR* name);
// The public listings of GuVariableManager; the list is freed with GuMemFree.
DUVURO_API int GuVariableGetPublicList(GuEnvVariableStr** out);
DUVURO_API int GuVariableGetArray(GuTemplateArray<GuVarDefStr, GuCRTAllocator>& out);
DUVURO_API bool GuVariableRegisterNotificationCallback(GuVariableNotificationCallback callback);
DUVURO_API bool GuVariableUnregisterNotificationCallback(GuVariableNotificationCallback callback);

// ---- expanding texts --------------------------------------------------------------------------
// The expansion of source; with a destination of room units (terminator
// included) a longer expansion is cut and room is returned, else the length
// + 1. 0 for a null source or no application.
DUVURO_API int GuVariableExpandStringW(const GWCHAR* source, GWCHAR* destination, int room);
// The same in narrow text (room in bytes); -1 for a null source or no
// application; a room of 1 empties destination and gives 0.
DUVURO_API int GuVariableExpandStringA(const char* source, char* destination, int room);
// The expansion as a path: separators normalised, the result cut to room - 1
// units and made canonical; the length of destination + 1, or the length of
// the expansion + 1 without a destination. 0 for a null source, a room of 1,
// a path that cannot be made canonical or no application.
DUVURO_API int GuVariableExpandPathW(const GWCHAR* source, GWCHAR* destination, int room);
DUVURO_API int GuVariableExpandPathA(const char* source, char* destination, int room);

// "0", "1", "true", "false", "yes", "no" in any case; any other text, the
// empty one and a null text give the default. Needs no application.
DUVURO_API bool GuVariableExtractBoolean(const GWCHAR* text, bool defaultValue);

// Takes the variables of the document's "duvuro" / "variables" section into
// the current application's manager (GuVariableManager::LoadFromXml);
// nothing for a null document or without an application.
DUVURO_API void GuVariableLoadFromXml(GuXmlDocument* document);
} // extern "C"

#endif
