// A context of the demo printer for the feature dialogs: the driver's own feature
// modules with the handlers of the interface module, the dialog table bound, and the
// printer's settings folder made.
#pragma once

#include "tests/ui/module_page_fixture.h"

namespace uitest {

class FeatureDialogTest : public DriverModulesTest {
protected:
    void SetUp() override {
        DriverModulesTest::SetUp();
        MakeSettingsFolder();
    }
    void OpenFeatureContext() {
        OpenContext();
        MakeSettingsFolder();
    }

    uint64_t Get(WORD id) { return StgGetItemValue(ctx_, id, nullptr); }
    void Set(WORD id, uint64_t value) { StgSetItemValue(ctx_, id, value); }
};

}  // namespace uitest
