// The application's translation manager.
#include "duvuro/localization/gulocmngr.h"

GuLocManager::GuLocManager() {}

GuLocManager::GuLocManager(const GuLocManager& other) {}

GuLocManager& GuLocManager::operator=(const GuLocManager& other) { return *this; }

GuLocManager::~GuLocManager() { Terminate(); }

void GuLocManager::Terminate()
{
    // No dictionary is ever loaded and the language configuration is never
    // opened, so there is nothing to release.
}
