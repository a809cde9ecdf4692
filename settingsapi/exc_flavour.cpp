// The settings module's copy of the common library runs in the settings flavour.
#include "common/system/system.h"

CmnFlavour CmnModuleFlavour(void) { return CMN_FLAVOUR_SETTINGS; }
