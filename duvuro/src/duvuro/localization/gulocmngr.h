// GuLocManager: the application's translation manager. No dictionary can be
// loaded in this build, so the manager holds none and every text is left
// as it is.
#ifndef DUVURO_LOCALIZATION_GULOCMNGR_H
#define DUVURO_LOCALIZATION_GULOCMNGR_H

#include "duvuro/gutypes.h"

class DUVURO_API GuLocManager {
public:
    GuLocManager();
    GuLocManager(const GuLocManager& other);
    GuLocManager& operator=(const GuLocManager& other);
    ~GuLocManager();

    // Releases every dictionary and closes the language configuration.
    void Terminate();
};

#endif
