// Plain functions over variables that hold lists of entries separated by
// ";", most often lists of folders: building them without duplicates,
// splitting them, and searching them for a file or folder. With no current
// application each gives its "off" value.
#ifndef DUVURO_GUVARIABLELIST_H
#define DUVURO_GUVARIABLELIST_H

#include <cstddef>

#include "duvuro/guarray.h"
#include "duvuro/gustring.h"
#include "duvuro/gutypes.h"
#include "duvuro/guvariablemanager.h"

// Called with each candidate path of a walk; false ends the walk.
typedef bool (*GuVariableTraversePathCallbackW)(const GWCHAR* path, void* callerData);
typedef bool (*GuVariableTraversePathCallbackA)(const char* path, void* callerData);

extern "C" {
// GuVariableManager::GetVariableWithFullPathName on the current manager.
DUVURO_API const GWCHAR* GuVariableWithFullPathName(const GWCHAR* name, const GWCHAR* baseFolder);
// GuVariableManager::AppendVariable: the variable becomes its previous
// value, separator and value.
DUVURO_API bool GuVariableConcatenateValue(const GWCHAR* name, const GWCHAR* value, GWCHAR separator, unsigned status);
// Appends the entries of values (separated by separator) that the variable
// does not hold yet, compared without regard to case; entries repeated
// among values themselves are all kept.
DUVURO_API bool GuVariableMergeValue(const GWCHAR* name, const GWCHAR* values, GWCHAR separator, unsigned status);
// The expansion of text split at ";" into out, empty entries skipped; the
// number of entries.
DUVURO_API size_t GuVariableSplitValues(const GWCHAR* text, GuObjectArrayTempl<GuString>& out);
// The first entry of the variable's list in which file names an existing
// file (or folder, with directory), joined with file, into destination of
// room units: cut and room returned when it does not fit, else its length +
// 1. 0 when there is none.
DUVURO_API int GuVariableGetPathName(const GWCHAR* variable, const GWCHAR* file, bool directory, GWCHAR* destination,
                                     int room);
// The same walk handing every existing candidate to the callback; true when
// the callback ended it, false when the walk ran out.
DUVURO_API bool GuVariableTraversePathW(const GWCHAR* variable, const GWCHAR* file, bool directory,
                                        GuVariableTraversePathCallbackW callback, void* callerData);
DUVURO_API bool GuVariableTraversePathA(const char* variable, const char* file, bool directory,
                                        GuVariableTraversePathCallbackA callback, void* callerData);
// Whether the two texts, expanded as paths, name the same place.
DUVURO_API bool GuVariablePathAreSame(const GWCHAR* a, const GWCHAR* b);
// Whether the variable's entries occur, in order and one after another,
// among the components of path (split at separator): 1 when they are all of
// them, 2 when they are some of them, -1 when they do not occur, -2 for a
// null path or variable, 0 when path cannot be expanded.
DUVURO_API int GuVariablePathIsIncluded(const GWCHAR* path, GWCHAR separator, const GWCHAR* variable);
// "${variable}", then "\" and subPath when one is given, into destination
// (cut to room - 1 units); the units copied, or the full length without a
// destination. Needs no application.
DUVURO_API int GuVariableBuildPath(const GWCHAR* variable, const GWCHAR* subPath, GWCHAR* destination, int room);
} // extern "C"

#endif
