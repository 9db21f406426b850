// The library's umbrella header: every public header of duvuro. The
// operating-system layer (duvuro/os/) is the library's own business and is
// included where it is needed.
#ifndef DUVURO_DUVURO_H
#define DUVURO_DUVURO_H

#include "duvuro/gutypes.h"
#include "duvuro/guwstr.h"
#include "duvuro/guformat.h"
#include "duvuro/gumem.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/guconv.h"
#include "duvuro/gustring.h"
#include "duvuro/gutstring.h"
#include "duvuro/guarray.h"
#include "duvuro/gulist.h"
#include "duvuro/gutree.h"
#include "duvuro/guobject.h"
#include "duvuro/guerrobj.h"
#include "duvuro/gugetopt.h"
#include "duvuro/gulogger.h"
#include "duvuro/guvariable.h"
#include "duvuro/localization/gulocutl.h"
#include "duvuro/verbose/guverboseroutines.h"

#endif
