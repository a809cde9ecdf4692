// The flavour of the common library copy a test links, and switching it.
#include "common/modeldata/modeldata.h"
#include "tests/support/testkit.h"

namespace {

TEST(FlavourTest, TestsLinkTheSettingsFlavourAndCanSwitch) {
    EXPECT_EQ(CmnGetFlavour(), CMN_FLAVOUR_SETTINGS);
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    EXPECT_EQ(CmnGetFlavour(), CMN_FLAVOUR_UI);
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
}

}  // namespace
