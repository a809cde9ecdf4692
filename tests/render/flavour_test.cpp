// The graphics module's parts run their copy of the common library in the render flavour.
#include "common/modeldata/modeldata.h"
#include "tests/support/testkit.h"

namespace {

TEST(RenderModuleFlavourTest, TheModulesPartsLinkTheRenderFlavour) { EXPECT_EQ(CmnModuleFlavour(), CMN_FLAVOUR_RENDER); }

}  // namespace
