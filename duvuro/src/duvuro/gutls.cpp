// The thread-local storage wrappers over the operating-system layer.
#include "duvuro/gutls.h"

#include "duvuro/os/guos.h"

int GuTLSCreate()
{
    const int index = duvuro::os::ThreadIndexCreate();
    // A fresh index holds null in every thread already; the store says so
    // for the caller's thread whatever the platform keeps there.
    if (index >= 0 && !duvuro::os::ThreadIndexSet(index, nullptr)) {
        duvuro::os::ThreadIndexFree(index);
        return -1;
    }
    return index;
}

bool GuTLSFree(int index) { return duvuro::os::ThreadIndexFree(index); }

void* GuTLSGetValue(int index) { return duvuro::os::ThreadIndexGet(index); }

bool GuTLSSetValue(int index, void* value) { return duvuro::os::ThreadIndexSet(index, value); }
