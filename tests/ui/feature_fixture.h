// A context of the demo printer for the feature dialogs: the driver's own feature
// modules with the handlers of the interface module, the dialog table bound, and the
// printer's settings folder made.
#pragma once

#include "tests/ui/page_fixture.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_binding.h"

namespace uitest {

class FeatureDialogTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ExtSetModuleTableForTest(nullptr, 0);
        UiSetCommonServices();
        OpenFeatureContext();
    }
    void TearDown() override {
        CmnSetUiServices(nullptr);
        PageTest::TearDown();
    }
    void OpenFeatureContext() {
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        UiBindDialogTable(ctx_, nullptr);
        WCHAR folder[CMN_PATH_CCH] = {};
        ASSERT_NE(CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx_), 0u);
        MakeDirs(folder);
    }

    uint64_t Get(WORD id) { return StgGetItemValue(ctx_, id, nullptr); }
    void Set(WORD id, uint64_t value) { StgSetItemValue(ctx_, id, value); }

    SettingsContext* ctx_ = nullptr;
};

}  // namespace uitest
