// GuObjectTypeManager: the application's registry of object types that can
// be created by name. No type is registered in this build, so every request
// by name answers no object.
#ifndef DUVURO_GUOBJECTTYPEMANAGER_H
#define DUVURO_GUOBJECTTYPEMANAGER_H

#include "duvuro/gutypes.h"

class GuDynObject;
class GuRuntimeClass;

class DUVURO_API GuObjectTypeManager {
public:
    GuObjectTypeManager();
    GuObjectTypeManager(const GuObjectTypeManager& other);
    GuObjectTypeManager& operator=(const GuObjectTypeManager& other);
    virtual ~GuObjectTypeManager();

    // A new object of the type registered under name, derived from required
    // when that is given; null when the name is not registered.
    GuDynObject* CreateObjectByName(const GWCHAR* name, GuRuntimeClass* required);
};

#endif
