// The demo printer's sheet pages as a person first sees them: every list and
// number field that is shown and may be used edits a setting the model offers,
// so it has entries to choose from and shows a value.
#include <string>
#include <vector>

#include "tests/ui/page_fixture.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/engine/ui_binding.h"
#include "ui/engine/ui_dialog_table.h"

namespace {

// Item kinds of the lists that show one chosen option, of the check list, and of the
// number field.
constexpr uint16_t kListKinds[] = {42, 43, 47, 48};
constexpr uint16_t kCheckList = 49;
constexpr uint16_t kNumberField = 63;

class DemoPagesTest : public uitest::PageTest {
protected:
    // What is wrong with one control of the open page, "" when nothing is.
    static std::string Fault(HWND page, const ControlRecord& control) {
        HWND window = GetDlgItem(page, control.controlId);
        if (!window || !IsWindowVisible(window) || !IsWindowEnabled(window)) return "";
        bool combo = false;
        for (uint16_t k : kListKinds) combo |= k == control.kind;
        if (combo || control.kind == kCheckList) {
            // Drop-down lists answer the combo messages, the others the list box's.
            const bool dropDown = control.kind == 43 || control.kind == 48;
            const LRESULT count = SendMessageW(window, dropDown ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
            if (count <= 0) return "has no entries";
            if (control.kind == kCheckList) return "";
            if (SendMessageW(window, dropDown ? CB_GETCURSEL : LB_GETCURSEL, 0, 0) < 0) return "shows no value";
            return "";
        }
        if (control.kind == kNumberField && GetWindowTextLengthW(window) == 0) return "shows no value";
        return "";
    }
};

// Every page of the document sheet and of the device sheet: no control that a person
// may use is an empty list or a blank number field. Off while lists of the pages still
// edit settings the demo model lacks; --gtest_also_run_disabled_tests names them.
TEST_F(DemoPagesTest, DISABLED_EveryUsableListAndNumberOfTheSheetPagesHasEntriesAndAValue) {
    const WORD pages[] = {1001, 1002, 1003, 1004, 1005, 1006, 1010, 1011, 1009, 1008, 1015};
    // The driver's own feature modules fill the lists they own, as on a real sheet.
    ExtSetModuleTableForTest(nullptr, 0);
    UiSetCommonServices();
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    UiBindDialogTable(ctx, nullptr);
    for (WORD id : pages) {
        SCOPED_TRACE(id);
        HWND page = MakePage(ctx, id);
        ASSERT_NE(page, nullptr);
        plattest::PumpMessages();
        UiSetCurrentDialog(ctx, id);
        const DialogRecord* record = StgFindDialog(ctx, id);
        ASSERT_NE(record, nullptr);
        for (int i = 0; i < record->controlCount; ++i) {
            const ControlRecord& control = record->controls[i];
            const std::string fault = Fault(page, control);
            EXPECT_EQ(fault, "") << "control " << control.controlId << " (kind " << control.kind << ")";
        }
        DestroyWindow(page);
    }
}

}  // namespace
