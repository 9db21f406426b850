// Path functions: Windows-style path text (backslash canonical, slash
// accepted, drive letters, UNC roots, 260-unit buffers) on caller-owned
// buffers, in a UTF-16 (W) and a narrow (A) form, and the four tests that ask
// the file system whether a file or folder exists or may be written.
#ifndef DUVURO_GUPATH_H
#define DUVURO_GUPATH_H

#include "duvuro/gutypes.h"

// Fixed path buffers hold this many units, the terminator included.
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
enum : int { GU_MAX_PATH = 260 };

extern "C" {
// ---- tests of the text ------------------------------------------------------------
// length 0 takes the text's own length.
DUVURO_API bool GuPathIsDriveNameW(const GWCHAR* path, int length = 0);
DUVURO_API bool GuPathIsDriveNameA(const char* path, int length = 0);
// A null path counts as relative; 'C:file' does not.
DUVURO_API bool GuPathIsRelativeW(const GWCHAR* path);
DUVURO_API bool GuPathIsRelativeA(const char* path);
DUVURO_API bool GuPathIsUNCW(const GWCHAR* path);
DUVURO_API bool GuPathIsUNCA(const char* path);
DUVURO_API bool GuPathIsUNCServerShareW(const GWCHAR* path);
DUVURO_API bool GuPathIsUNCServerShareA(const char* path);

// ---- finding parts (pointers into the caller's text) --------------------------------
// The extension's dot, or the start of the text when there is none.
DUVURO_API const GWCHAR* GuPathFindExtensionW(const GWCHAR* path);
DUVURO_API const char* GuPathFindExtensionA(const char* path);
DUVURO_API const GWCHAR* GuPathFindFileNameW(const GWCHAR* path);
DUVURO_API const char* GuPathFindFileNameA(const char* path);
// Null for a null or empty text.
DUVURO_API const GWCHAR* GuPathFindNextComponentW(const GWCHAR* path);
DUVURO_API const char* GuPathFindNextComponentA(const char* path);
} // extern "C"
// The same for a writable text, giving writable pointers.
inline GWCHAR* GuPathFindExtensionW(GWCHAR* path)
{
    return const_cast<GWCHAR*>(GuPathFindExtensionW(static_cast<const GWCHAR*>(path)));
}
inline char* GuPathFindExtensionA(char* path)
{
    return const_cast<char*>(GuPathFindExtensionA(static_cast<const char*>(path)));
}
inline GWCHAR* GuPathFindFileNameW(GWCHAR* path)
{
    return const_cast<GWCHAR*>(GuPathFindFileNameW(static_cast<const GWCHAR*>(path)));
}
inline char* GuPathFindFileNameA(char* path)
{
    return const_cast<char*>(GuPathFindFileNameA(static_cast<const char*>(path)));
}
inline GWCHAR* GuPathFindNextComponentW(GWCHAR* path)
{
    return const_cast<GWCHAR*>(GuPathFindNextComponentW(static_cast<const GWCHAR*>(path)));
}
inline char* GuPathFindNextComponentA(char* path)
{
    return const_cast<char*>(GuPathFindNextComponentA(static_cast<const char*>(path)));
}

extern "C" {
// ---- in-place edits ---------------------------------------------------------------------
// The new end; null for a null path or when length + 1 is 260 or more.
DUVURO_API GWCHAR* GuPathAddSeparatorW(GWCHAR* path);
DUVURO_API char* GuPathAddSeparatorA(char* path);
// The new terminator; null for a null or empty path.
DUVURO_API GWCHAR* GuPathRemoveSeparatorW(GWCHAR* path);
DUVURO_API char* GuPathRemoveSeparatorA(char* path);
// The new terminator; null for a null path.
DUVURO_API GWCHAR* GuPathNormalizeW(GWCHAR* path);
DUVURO_API char* GuPathNormalizeA(char* path);
DUVURO_API bool GuPathRemoveFileExtW(GWCHAR* path);
DUVURO_API bool GuPathRemoveFileExtA(char* path);
DUVURO_API bool GuPathRemoveFileSpecW(GWCHAR* path);
DUVURO_API bool GuPathRemoveFileSpecA(char* path);
DUVURO_API bool GuPathRemoveLastComponentW(GWCHAR* path);
DUVURO_API bool GuPathRemoveLastComponentA(char* path);
DUVURO_API void GuPathUnquoteSpacesW(GWCHAR* path);
DUVURO_API void GuPathUnquoteSpacesA(char* path);
// The new length; 0 when nothing changed or the path is null.
DUVURO_API int GuPathAbbreviateNameW(GWCHAR* path, int maximum, bool keepFileName);
DUVURO_API int GuPathAbbreviateNameA(char* path, int maximum, bool keepFileName);

// ---- composing ------------------------------------------------------------------------------
// The destination needs room for the source length plus two units.
DUVURO_API bool GuPathCanonicalizeW(GWCHAR* destination, const GWCHAR* source);
DUVURO_API bool GuPathCanonicalizeA(char* destination, const char* source);
// The destination (260 units) or null; it may be the folder buffer.
DUVURO_API GWCHAR* GuPathCombineW(GWCHAR* destination, const GWCHAR* folder, const GWCHAR* file);
DUVURO_API char* GuPathCombineA(char* destination, const char* folder, const char* file);
DUVURO_API bool GuPathAppendW(GWCHAR* path, const GWCHAR* more);
DUVURO_API bool GuPathAppendA(char* path, const char* more);
// 0, -1 for a null destination, -2 when the result would exceed 259 units.
DUVURO_API int GuPathMakeW(GWCHAR* destination, const GWCHAR* drive, const GWCHAR* folder, const GWCHAR* name,
                           const GWCHAR* extension);
DUVURO_API int GuPathMakeA(char* destination, const char* drive, const char* folder, const char* name,
                           const char* extension);
// Drive: room for 3 units; the others 257 each; any may be null. 1, -1 when
// a part exceeds 256 units, 0 for a null path.
DUVURO_API int GuPathSplitW(const GWCHAR* path, GWCHAR* drive, GWCHAR* folder, GWCHAR* name, GWCHAR* extension);
DUVURO_API int GuPathSplitA(const char* path, char* drive, char* folder, char* name, char* extension);
// The common prefix's length; output (260 units) may be null.
DUVURO_API int GuPathCommonPrefixW(const GWCHAR* first, const GWCHAR* second, GWCHAR* output);
DUVURO_API int GuPathCommonPrefixA(const char* first, const char* second, char* output);
DUVURO_API bool GuPathRelativePathToW(GWCHAR* destination, const GWCHAR* from, bool fromIsFolder, const GWCHAR* to,
                                      bool toIsFolder);
DUVURO_API bool GuPathRelativePathToA(char* destination, const char* from, bool fromIsFolder, const char* to,
                                      bool toIsFolder);

// ---- the file system --------------------------------------------------------------------------
DUVURO_API bool GuPathFileExistsW(const GWCHAR* path);
DUVURO_API bool GuPathFileExistsA(const char* path);
// On a UNC root this changes the process's current folder for a moment.
DUVURO_API bool GuPathDirectoryExistsW(const GWCHAR* path);
DUVURO_API bool GuPathDirectoryExistsA(const char* path);
// Creates the probe file ".gutf_check" there, deleted when closed.
DUVURO_API bool GuPathDirectoryHasWriteAccessW(const GWCHAR* path);
DUVURO_API bool GuPathDirectoryHasWriteAccessA(const char* path);
DUVURO_API bool GuPathFileHasWriteAccessW(const GWCHAR* path);
DUVURO_API bool GuPathFileHasWriteAccessA(const char* path);
} // extern "C"

#endif
