// Model data and platform utilities of the common library: what other folders may call.
#pragma once

#include "platform/win32.h"

// The module a copy of the common library is linked into. A few operations differ
// by module; the flavour is fixed at link time and switchable in tests.
enum CmnFlavour {
    CMN_FLAVOUR_UI = 1,        // vdlxui: printer interface
    CMN_FLAVOUR_RENDER = 2,    // vdlxgr: printer graphics
    CMN_FLAVOUR_SETTINGS = 3,  // vdlxexc: settings for outside programs
};

CmnFlavour CmnGetFlavour(void);
void CmnSetFlavourForTest(CmnFlavour flavour);
