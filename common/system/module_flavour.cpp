// The flavour of this copy of the common library: the module it is linked into
// defines CmnModuleFlavour in a file of its own; tests may switch it.
#include "common/system/system.h"

namespace {

// Zero while no test has switched the flavour.
CmnFlavour g_testFlavour = CmnFlavour(0);

}  // namespace

CmnFlavour CmnGetFlavour(void) { return g_testFlavour != 0 ? g_testFlavour : CmnModuleFlavour(); }

void CmnSetFlavourForTest(CmnFlavour flavour) { g_testFlavour = flavour; }
