// The library's umbrella header: every public header of duvuro. The
// operating-system layer (duvuro/os/) is the library's own business and is
// included where it is needed; only its entry macro (os/guentry.h) is public.
#ifndef DUVURO_DUVURO_H
#define DUVURO_DUVURO_H

#include "duvuro/gutypes.h"
#include "duvuro/guwstr.h"
#include "duvuro/guapplication.h"
#include "duvuro/guarray.h"
#include "duvuro/guasciifile.h"
#include "duvuro/guavlmap.h"
#include "duvuro/gubinfile.h"
#include "duvuro/guconv.h"
#include "duvuro/gucriticalsection.h"
#include "duvuro/gucrtallocator.h"
#include "duvuro/guerrobj.h"
#include "duvuro/guevent.h"
#include "duvuro/gufile.h"
#include "duvuro/gufileutl.h"
#include "duvuro/guformat.h"
#include "duvuro/gugetopt.h"
#include "duvuro/gulibstate.h"
#include "duvuro/gulist.h"
#include "duvuro/gulogger.h"
#include "duvuro/gumap.h"
#include "duvuro/gumem.h"
#include "duvuro/gumutex.h"
#include "duvuro/gunumber.h"
#include "duvuro/guobject.h"
#include "duvuro/guobjecttypemanager.h"
#include "duvuro/gupagealloc.h"
#include "duvuro/gupath.h"
#include "duvuro/gusemaphore.h"
#include "duvuro/gustring.h"
#include "duvuro/gustrutl.h"
#include "duvuro/guthread.h"
#include "duvuro/gutime.h"
#include "duvuro/gutree.h"
#include "duvuro/gutstring.h"
#include "duvuro/guvariable.h"
#include "duvuro/guvariablelist.h"
#include "duvuro/guvariablemanager.h"
#include "duvuro/guxmldocument.h"

#include "duvuro/localization/gulocdicogen.h"
#include "duvuro/localization/gulocmngr.h"
#include "duvuro/localization/gulocutl.h"
#include "duvuro/verbose/guverbosemanager.h"
#include "duvuro/verbose/guverboseroutines.h"

#include "duvuro/os/guentry.h"

#endif
