// The object type registry of an application.
#include "duvuro/guobjecttypemanager.h"

GuObjectTypeManager::GuObjectTypeManager() {}

GuObjectTypeManager::GuObjectTypeManager(const GuObjectTypeManager& other) {}

GuObjectTypeManager& GuObjectTypeManager::operator=(const GuObjectTypeManager& other) { return *this; }

GuObjectTypeManager::~GuObjectTypeManager() {}

GuDynObject* GuObjectTypeManager::CreateObjectByName(const GWCHAR* name, GuRuntimeClass* required)
{
    // The registry is empty: no name is known.
    return nullptr;
}
