// Pages and dialogs run with the driver's own feature modules, as the interface module
// registers them, on a bound context of the demo printer.
#pragma once

#include <string>

#include "tests/ui/page_fixture.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/engine/ui_binding.h"

namespace uitest {

class DriverModulesTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ExtSetModuleTableForTest(nullptr, 0);
        UiSetCommonServices();
        OpenContext();
        plattest::ClearUserLogs();
    }
    void TearDown() override {
        CmnSetUiServices(nullptr);
        PageTest::TearDown();
    }
    // The printer's context with its dialog table bound, as the sheets bind it.
    void OpenContext() {
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        UiBindDialogTable(ctx_, nullptr);
    }

    // The printer's settings folder, made, with a trailing backslash.
    std::u16string MakeSettingsFolder() {
        WCHAR folder[CMN_PATH_CCH] = {};
        EXPECT_NE(CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx_), 0u);
        std::u16string path = folder;
        if (path.empty() || path.back() != u'\\') path += u'\\';
        MakeDirs(path);
        return path;
    }

    SettingsContext* ctx_ = nullptr;
};

}  // namespace uitest
