// Loading XML documents.
#include "duvuro/guxmldocument.h"

GuXmlDocument* GuXmlDocument::LoadFileEx(const GWCHAR* path, GuMemFileKeyStr* key, GuXmlError* error)
{
    // Without a parser no file can be read as a document.
    return nullptr;
}
