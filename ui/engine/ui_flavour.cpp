// The interface module's copy of the common library runs in the interface flavour.
#include "common/system/system.h"

CmnFlavour CmnModuleFlavour(void) { return CMN_FLAVOUR_UI; }
