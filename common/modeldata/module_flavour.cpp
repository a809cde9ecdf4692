// The flavour of this copy of the common library.
#include "common/modeldata/modeldata.h"

namespace {

#if defined(VDLX_FLAVOUR_UI)
CmnFlavour g_flavour = CMN_FLAVOUR_UI;
#elif defined(VDLX_FLAVOUR_GR)
CmnFlavour g_flavour = CMN_FLAVOUR_RENDER;
#else
CmnFlavour g_flavour = CMN_FLAVOUR_SETTINGS;
#endif

}  // namespace

CmnFlavour CmnGetFlavour(void) { return g_flavour; }

void CmnSetFlavourForTest(CmnFlavour flavour) { g_flavour = flavour; }
