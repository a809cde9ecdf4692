// The settings module's parts run their copy of the common library in the settings flavour.
#include "common/modeldata/modeldata.h"
#include "tests/support/testkit.h"

namespace {

TEST(SettingsModuleFlavourTest, TheModulesPartsLinkTheSettingsFlavour) {
    EXPECT_EQ(CmnModuleFlavour(), CMN_FLAVOUR_SETTINGS);
}

}  // namespace
