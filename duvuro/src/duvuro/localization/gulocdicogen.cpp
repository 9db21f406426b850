// Dictionary generation.
#include "duvuro/localization/gulocdicogen.h"

void GuLocDicoGenTerminate()
{
    // No text is ever recorded, so no generated dictionary exists.
}
