// Feature module 9 of the interface module as the driver registers it: the version
// dialog's dummy version, the output-tray names, the hidden functions and the disk
// limit with their printer data, the device-settings dialog's options button, the
// hidden gesture, the commands and the events it leaves to the common module.
#include <string>
#include <vector>

#include "common/persist/bid_query.h"
#include "tests/ui/module_page_fixture.h"
#include "ui/dialogs/dlg_job_module.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_settings.h"

namespace {

using uitest::DriverModulesTest;

class JobModuleTest : public DriverModulesTest {
protected:
    std::u16string Text(WORD id) {
        WCHAR out[STG_TEXT_CCH] = {};
        StgReadItemText(ctx_, StgFindItem(ctx_, id), out);
        return out;
    }
    void PutText(WORD id, const std::u16string& text) { StgWriteItemText(ctx_, StgFindItem(ctx_, id), text.c_str()); }
    // A printer-data DWORD, or -1 when the value is absent.
    int64_t PrinterDword(const char16_t* name) {
        DWORD type = 0, value = 0, needed = 0;
        DWORD error = GetPrinterDataW(ctx_->printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value),
                                      sizeof value, &needed);
        if (error != ERROR_SUCCESS) return -1;
        EXPECT_EQ(type, DWORD(REG_DWORD));
        return value;
    }
    void PutPrinterDword(const char16_t* name, DWORD value) {
        ASSERT_EQ(SetPrinterDataW(ctx_->printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                                  sizeof value),
                  DWORD(ERROR_SUCCESS));
    }
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        for (const auto& box : plattest::MessageBoxLog()) texts.push_back(box.text);
        plattest::ClearUserLogs();
        return texts;
    }
};

// The model INI's dummy version is shown while the version dialog is open; OK puts
// the driver's own version back.
TEST_F(JobModuleTest, TheVersionDialogShowsTheDummyVersionWhileOpen) {
    LPCWSTR ini = CmnGetModelIniPath(ctx_);
    ASSERT_NE(ini, nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(u"common", u"DummyVersion", u"9.99", ini));
    PutText(1249, u"7.60");
    std::u16string shown;
    INT_PTR result = RunDialog(ctx_, 1025, [&](HWND dialog, int) {
        shown = Text(1249);
        plattest::Click(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, u"9.99");
    EXPECT_EQ(Text(1249), u"7.60");

    // Without a dummy the version stays as it is.
    ASSERT_TRUE(WritePrivateProfileStringW(u"common", u"DummyVersion", nullptr, ini));
    RunDialog(ctx_, 1025, [&](HWND dialog, int) {
        shown = Text(1249);
        plattest::Click(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(shown, u"7.60");
    EXPECT_EQ(Text(1249), u"7.60");
}

// The job module answers a drop-down list's change by marking the list's control record,
// so that the next refresh of its page keeps the list's entries.
TEST_F(JobModuleTest, AChangedListIsMarkedForTheNextRefresh) {
    HWND page = MakePage(ctx_, 1002);
    ASSERT_NE(page, nullptr);
    DialogRecord* record = StgFindDialog(ctx_, 1002);
    ControlRecord* list = StgFindControlById(ctx_, record, 2064);
    ASSERT_NE(list, nullptr);
    StgBroadcastEvent(ctx_, EXT_EVENT_COMBO_PICKED, list);
    list->extraFlags &= ~2;
    StgBroadcastEvent(ctx_, EXT_EVENT_COMBO_PICKED, list);
    EXPECT_EQ(list->extraFlags & 2, 2);
    DestroyWindow(page);
}

// The tray name being edited is the one whose edit has the focus.
TEST_F(JobModuleTest, TheFocusedTrayNameEditIsTheOneBeingEdited) {
    std::vector<uint64_t> seen;
    RunDialog(ctx_, 1015, [&](HWND dialog, int) {
        SetFocus(GetDlgItem(dialog, 2193));
        seen.push_back(StgGetItemValue(ctx_, 1021, nullptr));
        SetFocus(GetDlgItem(dialog, 2195));
        seen.push_back(StgGetItemValue(ctx_, 1021, nullptr));
        SetFocus(GetDlgItem(dialog, 2209));
        seen.push_back(StgGetItemValue(ctx_, 1021, nullptr));
        SetFocus(GetDlgItem(dialog, IDOK));
        seen.push_back(StgGetItemValue(ctx_, 1021, nullptr));
        plattest::Click(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(seen, (std::vector<uint64_t>{1, 2, 9, 0}));
}

// OK of the hidden functions writes "QMFSave" and "QDFSave" for functions that are on
// and deletes them for functions that are off (an absent value is no failure).
TEST_F(JobModuleTest, HiddenFunctionsAreWrittenOrDeleted) {
    struct Case {
        uint64_t qmf, qdf;
        int64_t wantQmf, wantQdf;
    } cases[] = {{1, 0, 1, -1}, {0, 1, -1, 1}, {0, 0, -1, -1}, {1, 1, 1, 1}};
    PutPrinterDword(u"QDFSave", 1);
    for (const Case& c : cases) {
        StgSetItemValue(ctx_, 450, c.qmf);
        StgSetItemValue(ctx_, 451, c.qdf);
        StgSetItemValue(ctx_, 452, 0);
        INT_PTR result = RunDialog(ctx_, 1065, [&](HWND dialog, int) { plattest::Click(GetDlgItem(dialog, IDOK)); });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(PrinterDword(u"QMFSave"), c.wantQmf);
        EXPECT_EQ(PrinterDword(u"QDFSave"), c.wantQdf);
    }
    EXPECT_TRUE(Boxes().empty());
}

// A write that fails is told with the system's text and keeps the dialog open.
TEST_F(JobModuleTest, AFailedHiddenFunctionWriteKeepsTheDialogOpen) {
    StgSetItemValue(ctx_, 450, 1);
    StgSetItemValue(ctx_, 452, 0);
    plattest::FailCall("SetPrinterDataW", ERROR_ACCESS_DENIED, 1, false);
    bool openAfterFailure = false;
    INT_PTR result = RunDialog(ctx_, 1065, [&](HWND dialog, int step) {
        if (step == 1) openAfterFailure = IsWindow(dialog) != FALSE;
        plattest::Click(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(openAfterFailure);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    WCHAR system[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, system, 512, nullptr);
    EXPECT_NE(boxes[0].find(std::u16string(system).substr(0, 10)), std::u16string::npos);
    EXPECT_EQ(PrinterDword(u"QMFSave"), 1);
}

// The disk limit: -1 is no limit to write and keeps the dialog open without a word;
// any other value is written as "DiskLimit".
TEST_F(JobModuleTest, TheDiskLimitIsWrittenOnlyWhenValid) {
    StgSetItemValue(ctx_, 681, uint64_t(uint32_t(-1)));
    int steps = 0;
    RunDialog(ctx_, 4029, [&](HWND dialog, int step) {
        steps = step + 1;
        if (step == 1) StgSetItemValue(ctx_, 681, 100);
        plattest::Click(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(PrinterDword(u"DiskLimit"), 100);
}

// The options button of the device settings: when the device cannot be asked, the
// state byte records it, the user is told (7002) and the command goes no further.
TEST_F(JobModuleTest, AFailedDeviceQueryOfTheOptionsButtonIsTold) {
    DialogRecord* dialog = StgFindDialog(ctx_, 1010);
    ControlRecord* button = Control(ctx_, 1010, 2160);
    ASSERT_NE(button, nullptr);
    // A model the driver asks devices for, on a printer whose spooler does not talk to it.
    MakeSettingsFolder();
    ASSERT_TRUE(BidIsModelSupported(ctx_));
    ASSERT_EQ(DmGetBidiActive(ctx_), 0);
    EXPECT_EQ(DlgHandleJobDialogs(ctx_, dialog, button, WM_COMMAND, 2160, 0, nullptr), 1);
    EXPECT_NE(DmGetBidiActive(ctx_), 0);
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], UiString(ctx_, 7002));
}

// The hidden gesture opens the hidden functions only for call source 1; it answers
// either way.
TEST_F(JobModuleTest, TheHiddenGestureOpensTheHiddenFunctionsOnlyForCallSourceOne) {
    for (uint64_t source : {0, 2, 1}) {
        StgSetItemValue(ctx_, 706, source);
        std::vector<WORD> opened;
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            if (e.kind != 0) return;
            opened.push_back(WORD(UiGetCurrentDialog(ctx_)));
            PostMessageW(e.dialog, WM_COMMAND, IDCANCEL, 0);
        });
        UiControlEvent gesture{StgFindDialog(ctx_, 1025), Control(ctx_, 1025, 2361)};
        EXPECT_EQ(DlgJobEvent(ctx_, EXT_EVENT_CONTROL_DOUBLE_CLICK, &gesture, nullptr), 1);
        plattest::SetIdleHook({});
        EXPECT_EQ(opened, source == 1 ? std::vector<WORD>{1065} : std::vector<WORD>{}) << source;
    }
}

TEST_F(JobModuleTest, CommandsAndTheEventsOfTheCommonModule) {
    // 901 copies a positive copy count into the separation cycle.
    StgSetItemValue(ctx_, 411, 7);
    StgSetItemValue(ctx_, 12, 3);
    EXPECT_EQ(DlgJobCommand(ctx_, 901, nullptr), 1);
    EXPECT_EQ(StgGetItemValue(ctx_, 411, nullptr), 3u);
    EXPECT_EQ(DlgJobCommand(ctx_, 324, nullptr), 1);
    EXPECT_EQ(DlgJobCommand(ctx_, 327, nullptr), 0);
    // Events other than 14 are the common module's.
    ExtWideAnswer answer{0};
    EXPECT_EQ(DlgJobEvent(ctx_, 21, &answer, nullptr), 1);
    EXPECT_EQ(answer.answer, 1);
    ControlRecord record{};
    EXPECT_EQ(DlgJobEvent(ctx_, 67, &record, nullptr), 1);
    EXPECT_EQ(record.extraFlags & 2, 2);
    EXPECT_EQ(DlgJobEvent(ctx_, 99, nullptr, nullptr), 0);
}

// Choosing another print area warns first; the fit box names the paper series in use.
TEST_F(JobModuleTest, TheDeviceSettingsWarnOfAPrintAreaChange) {
    DialogRecord* dialog = StgFindDialog(ctx_, 1010);
    ControlRecord* area = Control(ctx_, 1010, 2152);
    ASSERT_NE(area, nullptr);
    HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 80, 80, host_, nullptr,
                                 nullptr, nullptr);
    area->window = combo;
    uint64_t current = UiGetControlValue(ctx_, area);
    for (uint64_t data : {current, current + 1}) {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"area"));
        SendMessageW(combo, CB_SETITEMDATA, 0, LPARAM(data));
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        EXPECT_EQ(DlgHandleJobDialogs(ctx_, dialog, area, WM_COMMAND, MAKEWPARAM(2152, CBN_SELCHANGE), 0, nullptr), 0);
        EXPECT_EQ(Boxes(), data == current ? std::vector<std::u16string>{}
                                           : std::vector<std::u16string>{UiString(ctx_, 10056)});
    }
    area->window = nullptr;
    DestroyWindow(combo);
}

}  // namespace
