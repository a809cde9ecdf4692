// The graphics module's copy of the common library runs in the render flavour.
#include "common/system/system.h"

CmnFlavour CmnModuleFlavour(void) { return CMN_FLAVOUR_RENDER; }
