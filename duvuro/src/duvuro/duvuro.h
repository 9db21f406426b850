// The library's umbrella header: every public header of duvuro.
#ifndef DUVURO_DUVURO_H
#define DUVURO_DUVURO_H

#include "duvuro/gutypes.h"
#include "duvuro/guwstr.h"
#include "duvuro/guformat.h"
#include "duvuro/gumem.h"
#include "duvuro/guconv.h"
#include "duvuro/gustring.h"

#endif
