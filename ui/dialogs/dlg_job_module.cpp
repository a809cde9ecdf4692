// Feature module 9 of the interface module: small reactions of the main pages, the
// device-settings dialog, the output-tray names, the version dialogs with the model's
// dummy version, the user-code confirmation, the hidden functions and the disk limit,
// the commands 250, 324 and 901, and the hidden gesture (event 14).
#include "ui/dialogs/dlg_job_module.h"

#include "common/modeldata/modeldata.h"
#include "common/persist/bid_query.h"
#include "common/persist/persist.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"
#include "ui/engine/ui_tray_labels.h"
#include "ui/setup/dev_query.h"
#include "ui/setup/jc_session.h"
#include "ui/setup/ui_messages.h"

namespace {

// Dialogs.

// Controls.
constexpr WORD kPageSelections[] = {CTLID_PRESET_dmDefaultSource, CTLID_PRESET_dmPaperSize,
                                    CTLID_PRESET_qdmOutPaperSize, CTLID_BASIC_qdmOutPaperSize,
                                    CTLID_PRESET_qdmScaleType};
// When control CTLID_INIT_01 of dialog 1010 gets a message, InitDialogControl hands that message
// on to each of these labels that the page has.
constexpr WORD kGroupLabels[] = {CTLID_DIALOG_INIT_TRAY_1,     CTLID_MULTI_PURPOSE_TRAY,
                                 CTLID_DIALOG_INIT_TRAY_2,     CTLID_DIALOG_INIT_TRAY_3,
                                 CTLID_DIALOG_INIT_TRAY_4,     CTLID_DIALOG_INIT_LARGE_CAPACITY_TRAY_2566,
                                 CTLID_DIALOG_INIT_TRAY_5,     CTLID_DIALOG_INIT_LARGE_CAPACITY_TRAY_2539,
                                 CTLID_DIALOG_INIT_BYPASS_TRAY};
// The name edits take every second control id from CTLID_wdmPrintPostTray1Name on, so nine names
// span the offsets 0 to 16.
constexpr WORD kTrayNames = 9;

// Items.
constexpr WORD kPunchOn = 62, kStapleOn = 63;
// Read when dialog 1065 is confirmed: 450 and 451 go into the printer data, and a non-zero 452
// leads on to the disk-limit dialog.
constexpr WORD kHidden3 = 450, kHidden4 = 451, kHidden5 = 452;
constexpr WORD kDiskSpace = 681, kCallSource = 706;
constexpr WORD kPrintPostTrayNo = 1021, kDriverVersion = 1249;

// Messages and strings.
constexpr UINT kPrintAreaWarning = 10056;
// StgUseLetterSeries decides between the two texts each time InitDialogControl sets the label.
constexpr UINT kA4FitText = 10100, kLetterFitText = 10101;

constexpr WORD kCommandDeviceQuery = 250, kCommandResolveLast = 324, kCommandCopiesToCycle = 901;
constexpr uint64_t kModelMovesBypassLabel = 140;
constexpr int kVersionCch = 9;

// The module's storage: the real driver version while a dummy one is shown.
struct JobStorage {
    // An empty text means that there is nothing to put back on OK. Nine characters and the
    // terminator fit.
    WCHAR savedVersion[kVersionCch + 1];
};
// The dispatcher casts the caller's raw block to JobStorage, so a struct that outgrows the block
// has to stop the build. Ten 2-byte characters take 20 of the 32 bytes.
static_assert(sizeof(JobStorage) <= DLG_JOB_STORAGE);

template <size_t N>
bool In(const WORD (&ids)[N], WORD id) {
    for (WORD x : ids)
        if (x == id) return true;
    return false;
}

// Matches a command sent by the control itself. The notification code in the high word is left to
// the caller, which has to test it where, as for a combo box, several notifications arrive.
bool IsCommand(const ControlRecord* control, UINT message, WPARAM wParam) {
    return control && message == WM_COMMAND && LOWORD(wParam) == control->controlId;
}
// OK comes without a control record, as a message of the dialog as a whole.
bool IsOk(const ControlRecord* control, UINT message, WPARAM wParam) {
    return !control && message == WM_COMMAND && LOWORD(wParam) == IDOK;
}

// PSM_CHANGED goes to the property sheet, which is the page's parent, and names the page in
// wParam; the sheet then enables its Apply button.
void MarkChanged(DialogRecord* page) {
    if (HWND window = UiDialogWindow(page)) SendMessageW(GetParent(window), PSM_CHANGED, reinterpret_cast<WPARAM>(window), 0);
}

// A printer-data DWORD written, or deleted when the value is 0 (an absent value is
// already deleted). A failure is shown with the system's text: false.
bool StoreFlag(SettingsContext* ctx, HWND owner, LPCWSTR name, uint64_t value, bool deleteZero) {
    // Printer data takes 32 bits, so the upper half of the item value is dropped before the test
    // for 0. With deleteZero a 1 is written and a 0 removes the value; without it a 0 is written
    // like any other number.
    DWORD data = DWORD(value);
    DWORD error;
    if (deleteZero && data == 0) {
        error = DeletePrinterDataW(ctx->printer, const_cast<LPWSTR>(name));
        if (error == ERROR_FILE_NOT_FOUND) error = ERROR_SUCCESS;
    } else {
        error = SetPrinterDataW(ctx->printer, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&data),
                                sizeof data);
    }
    if (error == ERROR_SUCCESS) return true;
    // The user has seen the error by the time false is returned, so callers just answer 1 to keep
    // their dialog open and show nothing more.
    UiShowSystemError(ctx, error, owner);
    return false;
}

// ---- Pages 1001, 1002 and 1004 ----

int PageSelection(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM lParam) {
    if (!IsCommand(control, message, wParam) || HIWORD(wParam) != CBN_SELCHANGE || !In(kPageSelections, control->controlId))
        return 0;
    // The order matters: the command applies the new selection, the sheet is told, and the refresh
    // then shows the page with the new value. The answer 1 reports the message as handled, because
    // the command has already been run here.
    UiControlCommand(ctx, page, control, wParam, lParam);
    MarkChanged(page);
    UiRefreshPage(ctx, page, 1);
    return 1;
}

// Runs the actions of the node behind a list as if for its present setting, without a message from
// the list. A page without that list, or a list without a node, is passed over.
void RunListActions(SettingsContext* ctx, DialogRecord* page, WORD listId) {
    ControlRecord* list = StgFindControlById(ctx, page, listId);
    if (list && list->node) MdlRunNodeActions(static_cast<const BYTE*>(list->node), ctx);
}

int FinishDefault(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                  LPARAM lParam) {
    if (!IsCommand(control, message, wParam) || control->controlId != CTLID_FINISH_01 ||
        !StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0))
        return 0;
    // The default button's command has to run first, because the staple and punch items tested
    // below must hold the values it leaves behind.
    UiControlCommand(ctx, page, control, wParam, lParam);
    // With the defaults locked, stapling or punching can still be on after the button. The actions
    // of the matching type list are then run; an item at 0 needs none.
    if (CndIsDefaultLocked(ctx)) {
        if (StgGetItemValue(ctx, kStapleOn, nullptr) != 0) RunListActions(ctx, page, CTLID_FINISH_qdmStapleType);
        if (StgGetItemValue(ctx, kPunchOn, nullptr) != 0) RunListActions(ctx, page, CTLID_FINISH_qdmPunchType);
    }
    return 1;
}

// ---- Device-settings dialog 1010 ----

void MoveBypassLabel(DialogRecord* page) {
    HWND dialog = UiDialogWindow(page);
    HWND manual = GetDlgItem(dialog, CTLID_DIALOG_INIT_BYPASS_TRAY);
    HWND bypass = GetDlgItem(dialog, CTLID_MULTI_PURPOSE_TRAY);
    if (!manual || !bypass) return;
    RECT r{};
    GetWindowRect(manual, &r);
    // GetWindowRect gives screen coordinates, but MoveWindow wants those of the dialog's client
    // area. The count 2 converts the rectangle as its two corner points: with the client area
    // starting at x = 250, a label from 300 to 400 becomes 50 to 150 and keeps its width of 100.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(bypass, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

int InitDialogControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                      LPARAM lParam) {
    HWND dialog = UiDialogWindow(page);
    if (!control) {
        // The label can be moved once the dialog's controls exist, which is the case at
        // WM_INITDIALOG. The answer stays 0, so the rest of the initialization goes on.
        if (message == WM_INITDIALOG && ctx->modelRecord && ctx->modelRecord->modelCode == kModelMovesBypassLabel)
            MoveBypassLabel(page);
        return 0;
    }
    switch (control->controlId) {
    case CTLID_INIT_BUTTON_OPTION:
        if (!IsCommand(control, message, wParam)) return 0;
        // A non-zero answer lets the button's command go on to the engine. On 0 the state is
        // updated, the warning is shown and the 1 below ends the command here.
        if (BidQueryDeviceForState(ctx, dialog)) return 0;
        DmSetBidiActive(ctx);
        DevWarnDeviceUnreachable(ctx, dialog);
        return 1;
    case CTLID_OTHERS_BUTTON_VERSION:
        if (!IsCommand(control, message, wParam)) return 0;
        // The query and the reading of the items are done before 0 passes the click on, so
        // whatever the click leads to finds the items already read.
        DevQueryDeviceWithWait(ctx, dialog);
        JcReadItemsOnce(ctx, 1);
        return 0;
    case CTLID_qdmExtPrintArea: {
        if (!IsCommand(control, message, wParam) || HIWORD(wParam) != CBN_SELCHANGE) return 0;
        HWND combo = UiControlWindow(control);
        // CB_GETCURSEL gives -1 when nothing is selected, and such an index must not be used to
        // ask for item data.
        LRESULT chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // The warning appears when the chosen entry's data differs from the control's value, so
        // choosing the same entry again stays silent. Storing the choice is left to the engine by
        // the answer 0.
        if (chosen >= 0 &&
            uint64_t(SendMessageW(combo, CB_GETITEMDATA, WPARAM(chosen), 0)) != UiGetControlValue(ctx, control))
            UiShowWarningBox(ctx, dialog, kPrintAreaWarning, 0);
        return 0;
    }
    case CTLID_INIT_01:
        for (WORD id : kGroupLabels)
            if (ControlRecord* label = StgFindControlById(ctx, page, id)) UiPaintTrayLabels(ctx, page, label, message);
        return 0;
    case CTLID_qdmUserID:
        return message == WM_PASTE ? DlgRefuseUserIdPaste(UiControlWindow(control)) : 0;
    case CTLID_INIT_BUTTON_USERCODE:
        if (!IsCommand(control, message, wParam)) return 0;
        // The language is sent inside a session of its own, which is closed again before the click
        // goes on. Begin and end have to stay paired around anything added here.
        JcBeginSession(ctx);
        JcSendLanguage(ctx);
        JcEndSession(ctx);
        return 0;
    case CTLID_INIT_CHOICE_A4FIT:
        if (message == WM_PAINT && (control->state & UI_CONTROL_SHOWN_BITS) == 0) {
            WCHAR text[STG_TEXT_CCH];
            StgLoadUiString(ctx, StgUseLetterSeries(ctx) ? kLetterFitText : kA4FitText, text, STG_TEXT_CCH, 0);
            SetWindowTextW(UiControlWindow(control), text);
        }
        return 0;
    default:
        (void)lParam;
        // Controls without a case of their own are offered to the tray-label painter with the
        // message unchanged, and its answer becomes the answer of the hook.
        return UiPaintTrayLabels(ctx, page, control, message);
    }
}

// ---- Output-tray names dialog 1015 ----

int PrintPostControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam) {
    if (!control) return 0;
    // The offset serves as both filter and tray number. Offset 8 is the fifth name (8 / 2 + 1 =
    // 5), an odd offset such as 7 is some other control, and 18 is past the last name because 18 /
    // 2 is 9.
    int offset = int(control->controlId) - int(CTLID_wdmPrintPostTray1Name);
    if (offset < 0 || offset % 2 != 0 || offset / 2 >= kTrayNames) return 0;
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
        // Item 1021 holds the number of the tray whose name has the focus, 1 to 9, or 0. Windows
        // sends WM_KILLFOCUS to the old field before WM_SETFOCUS to the new one, so a move between
        // two names ends with the new number and not with 0.
        StgSetItemValue(ctx, kPrintPostTrayNo, message == WM_SETFOCUS ? uint64_t(offset / 2 + 1) : 0);
        UiRefreshPage(ctx, page, 0);
        return 0;
    }
    if (!IsCommand(control, message, wParam) || HIWORD(wParam) != EN_CHANGE) return 0;
    // The typed name has to be stored before the output-tray lists are refreshed, or they would be
    // rebuilt with the previous text.
    UiControlCommand(ctx, page, control, wParam, lParam);
    UiRefreshOutputTrayLists(ctx);
    return 1;
}

// ---- Version dialogs 1025 and 4027 ----

int VersionDialog(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                  JobStorage* storage) {
    ItemDescriptor* version = StgFindItem(ctx, kDriverVersion);
    if (!control && message == WM_INITDIALOG) {
        // Without storage the real version could not be put back, so no dummy is shown either.
        if (!storage) return 0;
        WCHAR dummy[kVersionCch + 1] = {};
        if (LPCWSTR ini = CmnGetModelIniPath(ctx)) CmnIniGetString(u"common", u"DummyVersion", u"", dummy, kVersionCch, ini);
        // Emptied on each opening, so that a text left from an earlier one cannot be written back
        // on OK when the model has no dummy version.
        storage->savedVersion[0] = 0;
        if (dummy[0] && version) {
            WCHAR current[STG_TEXT_CCH] = {};
            StgReadItemText(ctx, version, current);
            // The real text is saved before the dummy overwrites the item. It is read into a
            // full-size buffer first, because StgReadItemText takes no length, and then cut to
            // nine characters.
            lstrcpynW(storage->savedVersion, current, kVersionCch + 1);
            StgWriteItemText(ctx, version, dummy);
        }
        return 0;
    }
    if (IsOk(control, message, wParam)) {
        // OK puts the real version back before the answer 0 lets the engine go on, so the engine's
        // own handling of OK meets the real text and not the dummy.
        if (storage && storage->savedVersion[0] && version) {
            StgWriteItemText(ctx, version, storage->savedVersion);
            storage->savedVersion[0] = 0;
        }
        return 0;
    }
    // The text is built at each paint of this control, and the 0 that follows lets the painting
    // itself go on.
    if (page->id == DLGID_DIALOG_VERSION2 && control && control->controlId == CTLID_VERSION2_02 && message == WM_PAINT)
        DlgBuildSummaryText(ctx, page, control);
    return 0;
}

// ---- Hidden functions 1065 and disk limit 4029 ----

int HiddenFunctionsOk(SettingsContext* ctx, DialogRecord* page) {
    // Answers 1 to keep dialog 1065 open and 0 to let OK proceed. The steps are not undone: if the
    // second value fails, or the disk-limit dialog is cancelled, what was written before stays in
    // the printer data.
    HWND dialog = UiDialogWindow(page);
    if (!StoreFlag(ctx, dialog, u"QMFSave", StgGetItemValue(ctx, kHidden3, nullptr), true)) return 1;
    if (!StoreFlag(ctx, dialog, u"QDFSave", StgGetItemValue(ctx, kHidden4, nullptr), true)) return 1;
    // The disk-limit dialog opens on top of this one, after both flags are stored. Cancelling it
    // returns the user to a refreshed dialog 1065.
    if (StgGetItemValue(ctx, kHidden5, nullptr) != 0 &&
        UiLaunchDialog(ctx, UI_LAUNCH_SINGLE, DLGID_DIALOG_DISKLIMIT, dialog) == IDCANCEL) {
        UiRefreshPage(ctx, page, 1);
        return 1;
    }
    return 0;
}

int DiskLimitDialog(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam) {
    // Answering 1 swallows a paste into the disk-space field; other messages of controls go to the
    // engine.
    if (control) return control->controlId == CTLID_qdmDiskSpace && message == WM_PASTE ? 1 : 0;
    if (!IsOk(control, message, wParam)) return 0;
    HWND dialog = UiDialogWindow(page);
    auto limit = int32_t(uint32_t(StgGetItemValue(ctx, kDiskSpace, nullptr)));
    // Cut to 32 bits, an item value of 0xFFFFFFFF reads as -1. OK is refused for it, and the focus
    // returns to the field.
    if (limit == -1) {
        if (HWND edit = GetDlgItem(dialog, CTLID_qdmDiskSpace)) SetFocus(edit);
        return 1;
    }
    // Zero is a limit of its own here and is written rather than deleted, hence the false. A
    // failed write answers 1, so the dialog stays open.
    return StoreFlag(ctx, dialog, u"DiskLimit", uint32_t(limit), false) ? 0 : 1;
}

}  // namespace

int DlgHandleJobDialogs(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam, void* storage) {
    if (!ctx || !ctx->state) return 0;
    // Tested before the page, because a refused change is answered with 1 even when no page comes
    // with it.
    if (message == UI_WM_REFUSED) {
        if (page && page->id == DLGID_DIALOG_PRINTTYPE)
            return DlgHandleJobTypeDialog(ctx, page, control, message, wParam, lParam);
        if (page && page->id == DLGID_DIALOG_AUTHENTICATION)
            return DlgHandleAuthenticationDialogs(ctx, page, control, message, wParam, lParam);
        return 1;
    }
    if (!page) return 0;
    switch (page->id) {
    case DLGID_PRESET:
    case DLGID_BASIC:
        return PageSelection(ctx, page, control, message, wParam, lParam);
    case DLGID_FINISH:
        return FinishDefault(ctx, page, control, message, wParam, lParam);
    case DLGID_DIALOG_INIT:
        return InitDialogControl(ctx, page, control, message, wParam, lParam);
    case DLGID_DIALOG_PRINTPOST:
        return PrintPostControl(ctx, page, control, message, wParam, lParam);
    case DLGID_DIALOG_PRINTTYPE:
        return DlgHandleJobTypeDialog(ctx, page, control, message, wParam, lParam);
    case DLGID_DIALOG_VERSION:
    case DLGID_DIALOG_VERSION2:
        return VersionDialog(ctx, page, control, message, wParam, static_cast<JobStorage*>(storage));
    case DLGID_DIALOG_USERCODE_INPUT:
        // OK in the user-code dialog opens the confirmation on top of it. The answer No returns to
        // the input dialog; any other result lets OK proceed.
        if (!IsOk(control, message, wParam)) return 0;
        return UiLaunchDialog(ctx, UI_LAUNCH_SINGLE, DLGID_DIALOG_USERCODE_CONFIRMATION, UiDialogWindow(page)) == IDNO
                   ? 1
                   : 0;
    case DLGID_DIALOG_HIDDEN_FUNC:
        return IsOk(control, message, wParam) ? HiddenFunctionsOk(ctx, page) : 0;
    case DLGID_DIALOG_DISKLIMIT:
        return DiskLimitDialog(ctx, page, control, message, wParam);
    default:
        // The range relies on the numeric order of the dialog ids. An id inside it that has a case
        // above is served there, so a new dialog numbered within the range needs its own case if
        // it is not to reach the authentication handler.
        if (page->id >= DLGID_ADVANCED && page->id <= DLGID_DIALOG_AUTHENTICATION)
            return DlgHandleAuthenticationDialogs(ctx, page, control, message, wParam, lParam);
        return 0;
    }
}

int DlgJobHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
               LPARAM lParam, void* storage) {
    return DlgHandleJobDialogs(ctx, page, control, message, wParam, lParam, storage);
}

int DlgJobCommand(SettingsContext* ctx, WORD command, void*) {
    if (!ctx || !ctx->state) return 0;
    DialogRecord* current = StgFindDialog(ctx, UiGetCurrentDialog(ctx));
    switch (command) {
    case kCommandDeviceQuery:
        DevQueryDeviceWithWait(ctx, UiDialogWindow(current));
        JcReadItemsOnce(ctx, 1);
        return 1;
    case kCommandResolveLast: {
        // The control is looked up in the current dialog by the id of the last command. The
        // command counts as handled even when there is no dialog, control or node to resolve.
        ControlRecord* last = current ? StgFindControlById(ctx, current, ctx->state->lastCommandId) : nullptr;
        if (last && last->node) UiResolveNodeConflict(ctx, current, last->node);
        return 1;
    }
    case kCommandCopiesToCycle:
        ExtCopyItem12To411(ctx);
        return 1;
    default:
        return 0;
    }
}

int DlgJobEvent(SettingsContext* ctx, int32_t event, void* param, void* storage) {
    if (event != EXT_EVENT_CONTROL_DOUBLE_CLICK) return ExtMiscEvent(ctx, event, param, storage);
    auto* gesture = static_cast<UiControlEvent*>(param);
    // The gesture is answered with 1 whether or not the dialog opens, so it is not passed on when
    // item 706 is not 1.
    if (!ctx || !ctx->state || StgGetItemValue(ctx, kCallSource, nullptr) != 1) return 1;
    HWND page = gesture ? UiDialogWindow(gesture->page) : nullptr;
    UiLaunchDialog(ctx, UI_LAUNCH_SINGLE, DLGID_DIALOG_HIDDEN_FUNC, page);
    // Changes made in the hidden-functions dialog reach no page by themselves. The sheet is
    // therefore asked for its active page and told that this page has changed, which enables
    // Apply.
    if (ctx->state->uiSheetChanged && page) {
        HWND sheet = GetParent(page);
        LRESULT current = SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        SendMessageW(sheet, PSM_CHANGED, WPARAM(current), 0);
    }
    return 1;
}
