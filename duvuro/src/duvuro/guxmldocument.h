// GuXmlDocument: an XML document loaded from a file. The document model and
// its parser are not part of this build, so no file can be loaded yet.
#ifndef DUVURO_GUXMLDOCUMENT_H
#define DUVURO_GUXMLDOCUMENT_H

#include <cstdint>

#include "duvuro/gutypes.h"

class GuXmlError;

// The caller-owned key record of a scrambled file: the tag (25 bytes,
// terminated), the version text (10 bytes and a terminator) and the
// scrambler's starting key. The memory file class is its proper home, as
// GuMemFile::GuMemFileKeyStr.
struct GuMemFileKeyStr {
    char tag[25];
    char version[11];
    int32_t key;
};

class DUVURO_API GuXmlDocument {
public:
    // The document held in the file at path (unscrambled with key when one
    // is given), or null when it cannot be loaded, with the reason in error
    // when one is given. Null for every file in this build.
    static GuXmlDocument* LoadFileEx(const GWCHAR* path, GuMemFileKeyStr* key, GuXmlError* error);

private:
    GuXmlDocument() = delete;
};

#endif
