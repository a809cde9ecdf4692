// The dialog procedure of every page and dialog: initialisation, the private messages,
// commands, property-sheet notifications, help, painting and the forwarding of every
// other message to the controls' kinds; the page procedure, the hooks and the layout.
#include "ui/engine/ui_dialog_proc.h"

#include <algorithm>

#include "common/persist/persist.h"
#include "common/persist/prs_user_lists.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/engine/ui_binding.h"
#include "ui/engine/ui_bitmap_file.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_feature_dialogs.h"
#include "ui/engine/ui_hover_tips.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"
#include "ui/engine/ui_sheet_pages.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/ui_build.h"
#include "ui/setup/ui_messages.h"

namespace {

// Dialog-record flags.
constexpr WORD kDocumentPage = 0x0001;
// This bit or kDocumentPage lets a page do the work of Apply; the administrator lock data is
// written for this one alone.
constexpr WORD kDevicePage = 0x0002;
// A page with just this bit does the work of Apply unless QDV_qdmPresentUIMode is 1.
constexpr WORD kDocumentGroup = 0x0010;

// Control flags and state.
constexpr uint32_t kSaveAsPresetFlag = 0x2000000;
// Keeps the right-click help away from a control, and marks it as one whose Ctrl+Shift right
// double-click is broadcast to the modules.
constexpr uint32_t kNoContextHelp = 0x20000000;

// Change-word bits.
constexpr DWORD kSavePresetSheet = 0x800000;
constexpr DWORD kNewPresetChange = 0x10000000;
constexpr DWORD kFreeSizesLoaded = 0x4000000;
// This bit and the next are requests to AddPresetButtons, which clears them once the sheet's
// buttons are made over.
constexpr DWORD kPresetNewButton = 0x80000000u;
constexpr DWORD kPresetOverwriteButton = 0x40000000;

// Items.
constexpr WORD kSavedPresetItems[] = {13, 54, 53, 15};

// Strings.
constexpr UINT kWatermarkText = 563;
constexpr UINT kTrayFirst = 13724;
constexpr UINT kTraySecond = 13725;
constexpr UINT kNewPresetCaption = 372;
constexpr UINT kOverwriteCaption = 373;
constexpr UINT kBadPictureMessage = 10043;
constexpr UINT kEmptyPresetName = 10031;
constexpr UINT kPresetNotWritable = 10024;
constexpr UINT kPresetNameTaken = 10032;
constexpr UINT kFavouriteNotSaved = 10103;

// Help commands of WinHelp.
constexpr UINT kHelpContextMenu = 10;
constexpr UINT kHelpWmHelp = 12;
constexpr int kTextCch = STG_TEXT_CCH;

// What the handlers need for one message, filled afresh by UiDialogProc. The page is null when the
// window has no dialog record, so a handler either tests it or is called behind such a test; the
// context and its state are present by the time Dispatch runs.
struct Page {
    SettingsContext* ctx;
    DialogRecord* page;
    HWND window;
};

// These are IDOK, IDCANCEL, IDYES, IDNO and IDCLOSE. OnCommand and UiClearPendingOnClose share the
// test, so an id added here both goes through OnClosingCommand and resets the follow-up guard.
bool IsClosingCommand(WORD id) { return id == 1 || id == 2 || id == 6 || id == 7 || id == 8; }

void HideTip(const Page& p) { UiTrackHoverTip(p.ctx, nullptr, p.window, 0, 0); }

void SetControlText(HWND page, WORD controlId, SettingsContext* ctx, UINT stringId) {
    HWND control = GetDlgItem(page, controlId);
    if (!control) return;
    WCHAR text[kTextCch];
    StgLoadUiString(ctx, stringId, text, kTextCch, 0);
    SetWindowTextW(control, text);
}

// The control under a point given in the dialog's client coordinates.
ControlRecord* ControlAtClientPoint(const Page& p, LPARAM lParam) {
    // The macros keep the sign, so a captured mouse left of the client area gives a small negative
    // x instead of one near 65535. The lookup takes screen coordinates, hence the conversion.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(p.window, &pt);
    return UiFindControlAtPoint(p.page, pt.x, pt.y);
}

// Runs the conflict test of the page node (a control of its own standing for the
// page) while the sheet-changed flag is held at 1; true when refused.
bool PageNodeRefused(const Page& p) {
    SettingsState* state = p.ctx->state;
    ControlRecord probe{};
    probe.node = p.page->symbolKey ? const_cast<BYTE*>(StgGetItemNode(p.ctx, p.page->symbolKey)) : nullptr;
    DWORD previous = state->uiSheetChanged;
    state->uiSheetChanged = 1;
    int result = UiApplyControlChange(p.ctx, p.page, &probe, 0, 0);
    // A refusal shows in two ways: the answer 1, or the flag knocked down from 1 to 0 during the
    // test. That is why the flag is raised beforehand and its earlier value restored afterwards.
    bool refused = result == 1 || state->uiSheetChanged == 0;
    state->uiSheetChanged = previous;
    return refused;
}

// ---- WM_INITDIALOG ----

INT_PTR OnInitDialog(const Page& p) {
    SettingsState* state = p.ctx->state;
    // Stays at 1 until UiLayoutPage has fitted and shown the page. The window is disabled for the
    // same stretch, so the user cannot operate controls that are not yet in place; UiLayoutPage
    // enables it again.
    state->layoutPending = 1;
    EnableWindow(p.window, FALSE);
    if (CmnIsVistaOrLater())
        SetWindowLongPtrW(p.window, GWL_EXSTYLE, GetWindowLongPtrW(p.window, GWL_EXSTYLE) & ~LONG_PTR(WS_EX_CONTEXTHELP));
    if (GetWindowTextLengthW(p.window) == 0) SetWindowTextW(p.window, CmnGetPrinterName(p.ctx));
    UiBindDialogTable(p.ctx, nullptr);
    UiGetFeatureDialogs().adaptToDrawingApp(p.ctx, p.window);
    for (int i = 0; p.page->controls && i < p.page->controlCount; ++i) {
        ControlRecord* control = &p.page->controls[i];
        // The handle is null when the template has no such control. The record is still
        // initialised, but OnControlCommand later passes over it. Records further down the table
        // get their new handles only when their turn comes.
        control->window = GetDlgItem(p.window, control->controlId);
        control->savedProc = nullptr;
        UiInitControl(p.ctx, p.page, control);
    }
    // Posted, not sent, so that the layout runs after the initialisation has returned and every
    // control has been set up.
    PostMessageW(p.window, UI_WM_LAYOUT, 0, 0);
    return TRUE;
}

// ---- Commands ----

// The preset buttons: save as a new preset, or overwrite the preset named in the
// preset-name field.
INT_PTR OnPresetButton(const Page& p, WORD command, WORD sentId) {
    SettingsContext* ctx = p.ctx;
    // Raised before the page node is tested, so the test runs with the mark in place; a refusal by
    // that test takes it back.
    if (command == UI_CMD_SAVE_NEW_PRESET) StgRaiseChange(ctx, kNewPresetChange);
    auto refuse = [&] {
        StgClearChange(ctx, kNewPresetChange);
        UiRefreshPage(ctx, p.page, 0);
        return FALSE;
    };
    if (PageNodeRefused(p)) return refuse();
    if (command == UI_CMD_OVERWRITE_PRESET) {
        WCHAR name[kTextCch] = {};
        ItemDescriptor* nameItem = StgFindItem(ctx, QDV_wdmPresetName);
        if (nameItem) StgReadItemText(ctx, nameItem, name);
        // Computed with signs, because the preset number can lie below UI_FIRST_PRESET: two below
        // it gives -2 rather than a huge unsigned number.
        int n = int(int64_t(UiPresetNumber(ctx)) - int64_t(UI_FIRST_PRESET));
        bool refused = false;
        if (!name[0]) {
            UiShowWarningBox(p.ctx, p.window, kEmptyPresetName, 0);
            refused = true;
        } else {
            // A result of 0 or a preset that is not writable is refused, and a negative result
            // passes without a question. With n = 3 and the name found at 5, the user is asked;
            // Yes sets the preset number to UI_FIRST_PRESET + 5 before the save, No refuses.
            int i = UiGetFeatureDialogs().findPresetByName(ctx, name, n);
            if (i == 0 || (i > 0 && !UiGetFeatureDialogs().isPresetWritable(ctx, i))) {
                UiShowWarningBox(p.ctx, p.window, kPresetNotWritable, 0);
                refused = true;
            } else if (i > 0 && i != n) {
                if (UiShowWarningBox(p.ctx, p.window, kPresetNameTaken, MB_YESNO) == IDNO)
                    refused = true;
                else
                    StgSetValueCode(ctx, QDV_qdmPresetNo, uint64_t(i) + UI_FIRST_PRESET);
            }
        }
        if (refused) {
            // The feature modules hear of the refusal through their hooks; the page stays as it
            // is, with no refresh.
            UiRunMessageHooks(ctx, p.page, nullptr, UI_WM_REFUSED, 0, 0);
            return FALSE;
        }
    }
    if (command == UI_CMD_SAVE_NEW_PRESET && UiLaunchDialog(ctx, 4, DLGID_DIALOG_SAVE_PRESET, p.window) == IDCANCEL)
        return FALSE;
    HCURSOR cursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    bool saved = true;
    // The preset number decides here, not the button: an overwrite while the number is below
    // UI_FIRST_PRESET also goes the way of a new preset.
    const bool isNew = UiPresetNumber(ctx) < UI_FIRST_PRESET;
    if (isNew) {
        WCHAR name[kTextCch] = {};
        WCHAR comment[kTextCch] = {};
        if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmPresetName)) StgReadItemText(ctx, item, name);
        if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmPresetComment)) StgReadItemText(ctx, item, comment);
        // Without a free user file there is nothing to save into; a save a refused file
        // stopped says so.
        saved = UiGetFeatureDialogs().saveNewPreset(ctx, name, comment) >= 0;
        if (!saved) UiTellRefusals(ctx, p.window, kFavouriteNotSaved);
    } else {
        UiGetFeatureDialogs().assignPresetUserFile(ctx, int(UiPresetNumber(ctx) - UI_FIRST_PRESET));
    }
    if (saved) {
        // Worked out again from the number as it stands after the save. Index 0 is not written by
        // the next line, which asks for n above 0.
        int n = int(int64_t(UiPresetNumber(ctx)) - int64_t(UI_FIRST_PRESET));
        if (!isNew && n > 0 && n < UI_PRESET_SLOTS) UiGetFeatureDialogs().savePresetByIndex(ctx, n);
        UiRefreshPresetSelectors(ctx);
        // Set after the selectors are refreshed, so the number ends at this preset whatever the
        // refresh did to it.
        StgSetValueCode(ctx, QDV_qdmPresetNo, uint64_t(int64_t(n) + int64_t(UI_FIRST_PRESET)));
        // The sheet's own buttons close the sheet with OK once the preset is saved.
        if (sentId == UI_CMD_SAVE_NEW_PRESET || sentId == UI_CMD_OVERWRITE_PRESET) {
            // The bit must be gone before OK is pressed: while it is set, OnApply answers by
            // posting the preset command again instead of applying, and the sheet would not close.
            // The press itself is posted, so this command finishes its refresh first.
            StgClearChange(ctx, kSavePresetSheet);
            PostMessageW(p.window, WM_COMMAND, UI_CMD_PRESS_OK, 0);
        }
    }
    SetCursor(cursor);
    UiRefreshPage(ctx, p.page, 0);
    return FALSE;
}

// The OK check of the picture and overlay dialogs: false (and a warning) for a file
// that cannot serve.
bool ChosenFileServes(const Page& p, WORD fileControl) {
    WCHAR path[kTextCch] = {};
    GetDlgItemTextW(p.window, fileControl, path, kTextCch);
    bool serves;
    if (fileControl == CTLID_DIALOG_STAMP_IMAGE_wdmWmImage) {
        serves = UiCheckBitmapFile(path) == UI_BMP_OK;
    } else {
        size_t length = 0;
        while (path[length]) ++length;
        // The length test comes before the subtraction, so a path shorter than four characters
        // never yields a pointer in front of the buffer. For "picture.bmp", 11 characters long,
        // the pattern is matched against the text from index 7, ".bmp".
        serves = UiGetFeatureDialogs().fileExists(path) && length >= 4 && UiGetFeatureDialogs().matchesFilePattern(p.page, path + length - 4);
    }
    if (!serves) {
        UiShowWarningBox(p.ctx, p.window, kBadPictureMessage, 0);
        // OnClosingCommand has already set this to 1 for the OK; since the dialog stays open, it
        // is taken back.
        p.ctx->state->uiSheetChanged = 0;
    }
    return serves;
}

// The maintenance dialog does not close while two presets share a name.
bool DuplicatePresetKeepsOpen(const Page& p) {
    int i = UiGetFeatureDialogs().notifyDuplicatePresetName(p.ctx, p.window, -1);
    if (i < 0) return false;
    ControlRecord* list = StgFindControlById(p.ctx, p.page, CTLID_wdmMaintenanceSlot);
    // LB_SETCURSEL sends the dialog no selection-change notification, so the preset is loaded and
    // the setting written by hand further down. The same index serves as list position and preset
    // index.
    if (HWND window = UiControlWindow(list)) SendMessageW(window, LB_SETCURSEL, WPARAM(i), 0);
    if (HWND name = GetDlgItem(p.window, CTLID_MAINTENANCE_wdmPresetName)) {
        SetFocus(name);
        // The whole name is selected, so that typing replaces it.
        SendMessageW(name, EM_SETSEL, 0, -1);
    }
    UiGetFeatureDialogs().loadPresetByIndex(p.ctx, i);
    if (list && list->item) {
        StgWriteValueCode(p.ctx, static_cast<ItemDescriptor*>(const_cast<void*>(list->item)), uint64_t(i) + UI_FIRST_PRESET);
        UiApplyControlChange(p.ctx, p.page, list, 0, 0);
    }
    UiRefreshPage(p.ctx, p.page, 1);
    p.ctx->state->uiSheetChanged = 0;
    return true;
}

// The checks run from the general to the particular: a waiting conflict message, the button's own
// conflict test, then what the dialog id asks for. Each may return early and leave the dialog
// open; the table forgets the windows only after all have passed.
INT_PTR OnClosingCommand(const Page& p, WORD id) {
    SettingsContext* ctx = p.ctx;
    SettingsState* state = ctx->state;
    bool bidi = DmGetBidiActive(ctx) != 0;
    ControlRecord* control = StgFindControlById(ctx, p.page, id);
    // With bidirectional communication active, the option dialog tests the record of its OK button
    // whichever closing button was pressed.
    if (p.page->id == DLGID_DIALOG_OPTION && bidi) control = StgFindControlById(ctx, p.page, 1);
    if (id == IDOK) {
        // Taking the focus away from a field being edited makes its loss-of-focus handling run
        // now, before the queue is searched for a conflict it may have posted.
        SetFocus(GetDlgItem(p.window, IDOK));
        // A deferred conflict message comes before the dialog ends.
        MSG waiting;
        // The message is looked at but left in the queue, so that Dispatch hands it to
        // OnDeferredConflict. This OK is dropped and the user has to press it again.
        if (PeekMessageW(&waiting, p.window, UI_WM_CONFLICT, UI_WM_CONFLICT, PM_NOREMOVE)) return FALSE;
    }
    if (control && UiApplyControlChange(ctx, p.page, control, 0, 0)) {
        UiRefreshPage(ctx, p.page, 0);
        return FALSE;
    }
    // Cancel and No count as no change; OK, Yes and Close count as one. The cases below can still
    // alter the flag.
    state->uiSheetChanged = id == IDCANCEL || id == IDNO ? 0 : 1;
    switch (p.page->id) {
    case DLGID_DIALOG_FREESIZE_INPUT:
        if (id == IDOK && control) UiNotifyNodeChange(ctx, p.page, control->node, control->command);
        // The paper lists name the custom size with its dimensions: they show the size
        // entered at once.
        if (id == IDOK) UiRefreshPaperSizeLists(ctx);
        break;
    case DLGID_DIALOG_FREESIZE:
        if (id == IDOK) {
            if (control) UiNotifyNodeChange(ctx, p.page, control->node, control->command);
            UiGetFeatureDialogs().refreshFreeSizeSlots(ctx);
            UiRunItemCommand(ctx, 1);
            UiRefreshPaperSizeLists(ctx);
        } else {
            // The dialog's edits are dropped.
            StgClearChange(ctx, kFreeSizesLoaded);
            PrsLoadAllFreeSizes(ctx);
        }
        break;
    case DLGID_DIALOG_OPTION:
        if (id == IDOK || bidi) {
            // Overrides the 0 that a Cancel received above: with bidirectional communication
            // active, leaving this dialog counts as a change by any button, and the tray lists are
            // rebuilt.
            state->uiSheetChanged = 1;
            UiRefreshInputTrayLists(ctx);
            UiRefreshOutputTrayLists(ctx);
        }
        break;
    case DLGID_MAINTENANCE:
        if (id == IDCLOSE) {
            HWND close = GetDlgItem(p.window, IDCLOSE);
            SetFocus(close);
            // The focus is read back because loss-of-focus handling can move it elsewhere. If
            // Close did not keep it, the command counts as handled and the dialog stays open.
            if (!close || GetFocus() != close) return TRUE;
        }
        // Cancel takes the dialog's changes of the index back, shared names included.
        if (id != IDCANCEL && DuplicatePresetKeepsOpen(p)) return FALSE;
        break;
    case DLGID_DIALOG_STAMP_IMAGE:
        if (id == IDOK && !ChosenFileServes(p, CTLID_DIALOG_STAMP_IMAGE_wdmWmImage)) return FALSE;
        break;
    case DLGID_DIALOG_OVERLAY:
        if (id == IDOK && !ChosenFileServes(p, CTLID_DIALOG_OVERLAY_wdmWmImage)) return FALSE;
        break;
    default: {
        // The modules are told that the dialog is closing; nothing they leave in the event is read
        // here, so they cannot stop it this way.
        UiCommandEvent event{p.page, control, id};
        StgBroadcastEvent(ctx, EXT_EVENT_DIALOG_CLOSING, &event);
        break;
    }
    }
    // Forgotten before EndDialog, so messages that arrive while the dialog is being taken down no
    // longer find a page through UiFindPageByWindow.
    p.page->page = nullptr;
    for (int i = 0; p.page->controls && i < p.page->controlCount; ++i) p.page->controls[i].window = nullptr;
    // An entry of this kind is not ended here: its windows are forgotten, and FALSE leaves the
    // command to whoever handles it next.
    if (!UiGetFeatureDialogs().isFileDialogEntry(p.page)) {
        EndDialog(p.window, id);
        return TRUE;
    }
    return FALSE;
}

// A command of a control: the first control whose kind takes it.
INT_PTR OnControlCommand(const Page& p, WPARAM wParam, LPARAM lParam) {
    SettingsContext* ctx = p.ctx;
    // The preset the page showed before the command. Only a command that chose another
    // one (the preset list, a selector, the maintenance dialog) loads it: any other
    // command, a typed copy count or preset name among them, keeps what the user set.
    const uint64_t shown = UiPresetNumber(ctx);
    for (int i = 0; p.page->controls && i < p.page->controlCount; ++i) {
        ControlRecord* control = &p.page->controls[i];
        // The first control that answers 1 ends the search; all the work below belongs to that one
        // command.
        if (!control->window || UiHandleControlCommand(ctx, p.page, control, wParam, lParam) != 1) continue;
        ControlRecord* presets =
            p.page->id == DLGID_PRESET ? StgFindControlById(ctx, p.page, CTLID_PRESET_qdmPresetNo) : nullptr;
        const uint64_t chosen = UiPresetNumber(ctx);
        int64_t n = int64_t(chosen) - int64_t(UI_FIRST_PRESET);
        // Reloading takes all of these: the page is the preset page, the number moved during this
        // command, and the index lies from 0 to UI_PRESET_SLOTS - 1. Index 0 counts here, unlike
        // in the save of OnPresetButton.
        const bool reload = presets && chosen != shown && n >= 0 && n < UI_PRESET_SLOTS;
        if (reload) {
            // The preset comes back with the copies, paper and source the user has. Only
            // a value the load changed is written back: a value written counts as a
            // setting that differs from the preset, and the page refresh then drops the
            // preset's selection.
            uint64_t kept[4];
            for (int k = 0; k < 4; ++k) kept[k] = StgGetItemValue(ctx, kSavedPresetItems[k], nullptr);
            UiGetFeatureDialogs().loadPresetByIndex(ctx, int(n));
            for (int k = 0; k < 4; ++k)
                if (StgGetItemValue(ctx, kSavedPresetItems[k], nullptr) != kept[k])
                    StgSetItemValue(ctx, kSavedPresetItems[k], kept[k]);
            UiNotifyNodeChange(ctx, p.page, presets->node, presets->command);
        }
        // PSM_CHANGED makes the sheet enable its Apply button. It is sent before the refresh,
        // while the change marks are as the command left them.
        if (UiAnyItemChanged(ctx)) SendMessageW(GetParent(p.window), PSM_CHANGED, reinterpret_cast<WPARAM>(p.window), 0);
        // A loaded preset leaves no change marks: every control shows its setting again.
        UiRefreshPage(ctx, p.page, reload ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

INT_PTR OnCommand(const Page& p, WPARAM wParam, LPARAM lParam) {
    HideTip(p);
    WORD id = LOWORD(wParam);
    ControlRecord* control = p.page ? StgFindControlById(p.ctx, p.page, id) : nullptr;
    // A control with this flag acts as the save button whatever its own id. The real id is still
    // passed along, and OnPresetButton compares it, so such a control saves the preset without
    // closing the sheet.
    WORD command = control && (control->flags & kSaveAsPresetFlag) ? WORD(UI_CMD_SAVE_NEW_PRESET) : id;
    switch (command) {
    case UI_CMD_PRESS_OK:
        SendMessageW(GetParent(p.window), PSM_PRESSBUTTON, PSBTN_OK, 0);
        return FALSE;
    case UI_CMD_SAVE_NEW_PRESET:
    case UI_CMD_OVERWRITE_PRESET:
        return p.page ? OnPresetButton(p, command, id) : FALSE;
    case IDHELP:
        WinHelpW(p.window, UiGetHelpFilePath(p.ctx), HELP_CONTEXT, p.page ? ULONG_PTR(p.page->helpId) : 0);
        return FALSE;
    default:
        if (!p.page) return FALSE;
        if (IsClosingCommand(command)) return OnClosingCommand(p, command);
        return OnControlCommand(p, wParam, lParam);
    }
}

// ---- Property-sheet notifications ----

bool DoesApplyWork(SettingsContext* ctx, const DialogRecord* page) {
    if (page->flags & (kDocumentPage | kDevicePage)) return true;
    // In mode 1 a page that has just the group bit leaves the work of Apply undone.
    return (page->flags & kDocumentGroup) && StgGetItemValue(ctx, QDV_qdmPresentUIMode, nullptr) != 1;
}

// The owner page's apply: the feature modules, the administrator lock data and the
// commit of the printer's settings.
void ApplyWork(const Page& p) {
    SettingsContext* ctx = p.ctx;
    SettingsState* state = ctx->state;
    bool document = (p.page->flags & kDocumentPage) != 0;
    bool device = (p.page->flags & kDevicePage) != 0;
    bool locks = StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) != 0;
    // Decided once, before the commit, and used again after it, so that both halves of the lock
    // work agree even if the commit changes what these tests would answer.
    bool lockData = device && locks && UiGetLockInfo(ctx) == 0 && state->lockDataPending;
    if (document && locks) StgBroadcastCommand(ctx, 326);
    // Written before InstCommitPrinterSettings, so that the commit already finds the tray lock
    // value at 0.
    if (lockData && !CndIsTrayLocked(ctx)) StgSetItemValue(ctx, QDV_qdmLockInfoLockSmallPaperTray, 0);
    // The sheet's end reports the settings applied.
    state->sheetApplied = 1;
    if (CmnIsNt5OrLater()) {
        SendMessageW(GetParent(p.window), PSM_UNCHANGED, reinterpret_cast<WPARAM>(p.window), 0);
        // Held at 0 during the commit and set back to 1 afterwards; on systems before NT 5 there
        // is no commit here and the value stays at 0.
        StgSetItemValue(ctx, QDV_wdmUIStart, 0);
        InstCommitPrinterSettings(ctx);
        StgSetItemValue(ctx, QDV_wdmUIStart, 1);
    } else {
        StgSetItemValue(ctx, QDV_wdmUIStart, 0);
    }
    // The marks go first, so nothing looks changed any more; the refresh therefore gets 1 to bring
    // every control up to date.
    UiClearItemMarks(ctx);
    UiRefreshPage(ctx, p.page, 1);
    if (document) StgBroadcastEvent(ctx, EXT_EVENT_DOCUMENT_APPLIED, nullptr);
    if (lockData) {
        StgBroadcastEvent(ctx, EXT_EVENT_LOCK_QUALITY_LISTS, nullptr);
        StgBroadcastEvent(ctx, EXT_EVENT_LOCK_PRESETS, nullptr);
        if (CndIsDefaultLocked(ctx)) {
            // The settings in force become the defaults before the lock data and the default
            // section are written. Both buffers must hold at least StgGetDriverDevmodeSize()
            // bytes.
            if (state->defaults && ctx->buffer)
                std::copy_n(ctx->buffer->bytes, StgGetDriverDevmodeSize(), state->defaults->bytes);
            InstWriteLockDefaultData(ctx->printer, ctx);
            StgSaveDefaultSection(ctx);
            StgBroadcastEvent(ctx, EXT_EVENT_WRITE_STAMP_LOCKS, nullptr);
        } else {
            StgBroadcastEvent(ctx, EXT_EVENT_DELETE_STAMP_LOCKS, nullptr);
        }
        if (!StgIsServedPrinter(ctx)) InstWriteLockValues(ctx->printer, ctx);
    }
    if (device && locks) state->lockDataPending = 0;
}

// PSN_APPLY; answers true when the notification is answered here.
bool OnApply(const Page& p) {
    SettingsContext* ctx = p.ctx;
    SettingsState* state = ctx->state;
    if (StgGetChangeWord(ctx) & kSavePresetSheet) {
        // A save-as-preset sheet saves first; the preset code presses OK afterwards.
        SetWindowLongPtrW(p.window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        HWND sheet = GetParent(p.window);
        // The sheet's own buttons tell which command is meant: AddPresetButtons gives one of them
        // the overwrite id when overwriting was asked for.
        WORD command = GetDlgItem(sheet, UI_CMD_OVERWRITE_PRESET) ? UI_CMD_OVERWRITE_PRESET : UI_CMD_SAVE_NEW_PRESET;
        PostMessageW(p.window, WM_COMMAND, command, 0);
        return true;
    }
    state->uiSheetChanged = 1;
    ControlRecord probe{};
    probe.node = p.page->symbolKey ? const_cast<BYTE*>(StgGetItemNode(ctx, p.page->symbolKey)) : nullptr;
    if (UiApplyControlChange(ctx, p.page, &probe, 0, 0) == 1 || state->uiSheetChanged == 0) {
        // The notification goes to pages that are not in front as well, so the page the user is
        // looking at is refreshed, not necessarily the one that refused.
        auto current = reinterpret_cast<HWND>(SendMessageW(GetParent(p.window), PSM_GETCURRENTPAGEHWND, 0, 0));
        UiRefreshPage(ctx, UiFindPageByWindow(ctx, current), 1);
        SetWindowLongPtrW(p.window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
        return true;
    }
    SetWindowLongPtrW(p.window, DWLP_MSGRESULT, PSNRET_NOERROR);
    state->uiSheetChanged = 1;
    // Several pages of a sheet receive PSN_APPLY, but ownerDialog names a single one, so the
    // commit runs once for each Apply. UiDialogProc makes the first page that is initialised the
    // owner when none is set.
    if (DoesApplyWork(ctx, p.page) && state->ownerDialog == p.page->id) ApplyWork(p);
    return false;
}

// The sheet's notifications; true when the answer is given here.
bool OnSheetNotify(const Page& p, const NMHDR* header) {
    SettingsState* state = p.ctx->state;
    switch (header->code) {
    case PSN_HELP:
        WinHelpW(p.window, UiGetHelpFilePath(p.ctx), HELP_CONTEXT, p.page ? ULONG_PTR(p.page->helpId) : 0);
        return false;
    case PSN_RESET:
        state->uiSheetChanged = 0;
        return false;
    case PSN_SETACTIVE:
        if (p.page) {
            // Pages share one current dialog id in the context, so it follows the page the user
            // turns to.
            UiSetCurrentDialog(p.ctx, p.page->id);
            UiRefreshPage(p.ctx, p.page, 1);
        }
        return false;
    case PSN_APPLY: {
        if (!p.page) return false;
        // Set around the whole of OnApply, whichever way it returns, so code that runs during the
        // work can tell that an apply is under way.
        state->applyInProgress = 1;
        bool answered = OnApply(p);
        state->applyInProgress = 0;
        return answered;
    }
    default:
        return false;
    }
}

// ---- Messages of the page and its controls ----

// Every control with a window, in table order, until one answers.
INT_PTR ForwardToControls(const Page& p, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!p.page) return FALSE;
    // These two messages carry the control id in wParam, so only the record with that id is asked;
    // other messages are offered to each control in turn.
    bool byId = message == WM_MEASUREITEM || message == WM_DRAWITEM;
    for (int i = 0; p.page->controls && i < p.page->controlCount; ++i) {
        ControlRecord* control = &p.page->controls[i];
        // WM_MEASUREITEM can arrive while the control is still being created, before its record
        // has a window.
        if (!control->window && message != WM_MEASUREITEM) continue;
        if (byId && wParam != control->controlId) continue;
        if (UiHandleControlMessage(p.ctx, p.page, control, message, wParam, lParam) != 1) continue;
        // For the colour messages a dialog procedure must return the brush itself. The control's
        // handler leaves it in DWLP_MSGRESULT, and a plain TRUE would be taken for a brush handle.
        if (message == WM_CTLCOLORSCROLLBAR || message == WM_CTLCOLORLISTBOX)
            return GetWindowLongPtrW(p.window, DWLP_MSGRESULT);
        return TRUE;
    }
    return FALSE;
}

void OnMouse(const Page& p, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!p.page) return;
    // A control that has captured the mouse gets the message even when the pointer has left it;
    // otherwise the control under the pointer does.
    ControlRecord* control = UiFindControlByWindow(p.ctx, p.page, GetCapture());
    if (!control) control = ControlAtClientPoint(p, lParam);
    // The tip stays up when the control took the message, or when the pointer is still over the
    // control the tip belongs to. Any other mouse move hides it.
    if (control && (UiHandleControlMessage(p.ctx, p.page, control, message, wParam, lParam) == 1 ||
                    control->controlId == p.ctx->state->tipControl))
        return;
    if (message == WM_MOUSEMOVE) HideTip(p);
}

void OnTimer(const Page& p) {
    SettingsState* state = p.ctx->state;
    if (!state->tipTimer) return;
    // Each tip delay fires once: the timer is stopped before anything else is decided, so a tip
    // that is not shown now needs a new timer.
    KillTimer(p.window, state->tipTimer);
    state->tipTimer = 0;
    if (!state->tipWindow || !state->tipTarget) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    ControlRecord* target = UiFindControlByWindow(p.ctx, nullptr, state->tipTarget);
    RECT area{};
    WORD kind = target ? target->kind : 0;
    // These kinds are combo boxes, for which the rectangle including the dropped list is taken, so
    // a pointer over the open list still counts as inside. Both calls give screen coordinates, as
    // GetCursorPos does.
    if (kind == UI_KIND_COMBO || kind == UI_KIND_LABEL_45 || kind == UI_KIND_PICTURE_COMBO)
        SendMessageW(state->tipTarget, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&area));
    else
        GetWindowRect(state->tipTarget, &area);
    bool inside = cursor.x >= area.left && cursor.x <= area.right && cursor.y >= area.top && cursor.y <= area.bottom;
    HWND focusParent = GetParent(GetFocus());
    HWND targetParent = GetParent(state->tipTarget);
    // The tip appears only while the focus is in the same dialog as the target or in that dialog's
    // parent. Without a focus window in this thread focusParent is null and the tip stays hidden.
    if (inside && focusParent && (focusParent == targetParent || focusParent == GetParent(targetParent))) {
        ShowWindow(state->tipWindow, SW_SHOWNOACTIVATE);
        UiPaintHoverTip(p.ctx);
    }
}

INT_PTR OnPaint(const Page& p) {
    if (!p.page || !p.page->page) return FALSE;
    if (UiAnyItemChanged(p.ctx)) {
        UiRefreshPage(p.ctx, p.page, 0);
        // The paint region has not been validated here; FALSE lets the default dialog handling do
        // it.
        return FALSE;
    }
    PAINTSTRUCT ps{};
    BeginPaint(p.window, &ps);
    if (!IsRectEmpty(&ps.rcPaint)) UiRefreshPage(p.ctx, p.page, 0);
    EndPaint(p.window, &ps);
    return FALSE;
}

void OnContextMenu(const Page& p, WPARAM wParam, LPARAM lParam) {
    HideTip(p);
    auto source = reinterpret_cast<HWND>(wParam);
    // A window other than the dialog names the control directly. When the dialog itself is the
    // source, the control is found by the pointer's position, which this message gives in screen
    // coordinates.
    if (source != p.window) {
        UiShowContextHelp(p.window, source, WM_CONTEXTMENU);
        return;
    }
    if (!p.page) return;
    ControlRecord* control = UiFindControlAtPoint(p.page, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (control && !(control->flags & kNoContextHelp)) UiShowContextHelp(p.window, UiControlWindow(control), WM_CONTEXTMENU);
}

void OnRightDoubleClick(const Page& p, WPARAM wParam, LPARAM lParam) {
    // Both keys must be down, whatever else is set: with the right button wParam can be 2 + 4 + 8
    // = 14, and 14 masked with 12 leaves 12.
    if (!p.page || (wParam & (MK_CONTROL | MK_SHIFT)) != (MK_CONTROL | MK_SHIFT)) return;
    ControlRecord* control = ControlAtClientPoint(p, lParam);
    if (!control || !(control->flags & kNoContextHelp)) return;
    UiControlEvent event{p.page, control};
    StgBroadcastEvent(p.ctx, EXT_EVENT_CONTROL_DOUBLE_CLICK, &event);
}

void OnDeferredConflict(const Page& p, WPARAM wParam, LPARAM lParam) {
    if (!p.page) return;
    ControlRecord* control = StgFindControlById(p.ctx, p.page, WORD(wParam));
    if (!control || !lParam) return;
    // The lParam is a pointer that travelled through the message queue, so what it points to must
    // outlive the posting. The focus is set last, after a possible refresh.
    if (UiAnswerDeferredConflict(p.ctx, p.page, control, reinterpret_cast<const void*>(lParam), wParam))
        UiRefreshPage(p.ctx, p.page, 0);
    if (HWND window = UiControlWindow(control)) SetFocus(window);
}

// The page's window and its controls' windows are forgotten with the window, so that
// nothing reaches them through the table afterwards.
void ForgetWindows(const Page& p) {
    if (!p.page) return;
    p.page->page = nullptr;
    for (int i = 0; p.page->controls && i < p.page->controlCount; ++i) p.page->controls[i].window = nullptr;
}

INT_PTR Dispatch(const Page& p, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return p.page ? OnInitDialog(p) : TRUE;
    case UI_WM_LAYOUT:
        UiLayoutPage(p.ctx, p.window);
        return FALSE;
    case WM_COMMAND:
        return OnCommand(p, wParam, lParam);
    case WM_NOTIFY:
        HideTip(p);
        // TRUE means the answer is already in DWLP_MSGRESULT. Otherwise the notification goes on
        // to the controls, a PSN_APPLY that succeeded included.
        if (lParam && OnSheetNotify(p, reinterpret_cast<const NMHDR*>(lParam))) return TRUE;
        return ForwardToControls(p, message, wParam, lParam);
    case WM_HELP: {
        HideTip(p);
        auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (info) UiShowContextHelp(p.window, static_cast<HWND>(info->hItemHandle), WM_HELP);
        return TRUE;
    }
    case WM_CONTEXTMENU:
        OnContextMenu(p, wParam, lParam);
        return TRUE;
    case WM_PAINT:
        return OnPaint(p);
    case WM_ERASEBKGND:
        HideTip(p);
        if (p.page && p.page->page) UiRefreshPage(p.ctx, p.page, 0);
        return FALSE;
    case WM_NCPAINT:
    // Left to the default handling and kept from the controls' kinds, which the default branch
    // would otherwise ask.
    case WM_LBUTTONDBLCLK:
        return FALSE;
    case WM_TIMER:
        OnTimer(p);
        return FALSE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        OnMouse(p, message, wParam, lParam);
        return FALSE;
    case WM_RBUTTONDBLCLK:
        OnRightDoubleClick(p, wParam, lParam);
        return FALSE;
    case UI_WM_CONFLICT:
        OnDeferredConflict(p, wParam, lParam);
        return FALSE;
    case WM_DESTROY:
        ForgetWindows(p);
        return FALSE;
    default:
        return ForwardToControls(p, message, wParam, lParam);
    }
}

// The page's OK button becomes the preset dialog's save button (and a new button
// joins it when both are asked for).
void AddPresetButtons(SettingsContext* ctx, HWND page) {
    DWORD word = StgGetChangeWord(ctx);
    HWND sheet = GetParent(page);
    HWND ok = GetDlgItem(sheet, IDOK);
    if (!(word & (kPresetNewButton | kPresetOverwriteButton)) || !ok) return;
    RECT okRect{}, cancelRect{};
    GetWindowRect(ok, &okRect);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&okRect), 2);
    if (HWND cancel = GetDlgItem(sheet, IDCANCEL)) {
        GetWindowRect(cancel, &cancelRect);
        MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&cancelRect), 2);
    }
    int width = okRect.right - okRect.left, height = okRect.bottom - okRect.top;
    int wide = width * 4 / 3;
    MoveWindow(ok, okRect.right - wide, okRect.top, wide, height, TRUE);
    // Puts the new button as far from OK as OK is from Cancel. With OK from 225 to 300 and Cancel
    // at 305, the width 75 becomes 100 and OK starts at 200; the new button starts at 2 * 200 -
    // 305 = 95 and ends at 195, leaving the same gap of 5.
    int newLeft = 2 * (okRect.right - wide) - cancelRect.left;
    WCHAR text[kTextCch];
    if ((word & kPresetNewButton) && (word & kPresetOverwriteButton)) {
        StgLoadUiString(ctx, kNewPresetCaption, text, kTextCch, 0);
        // The style comes from OK, so the button is a visible child like it, but without the
        // default-button bit, which stays with OK.
        DWORD style = DWORD(GetWindowLongPtrW(ok, GWL_STYLE)) & ~DWORD(BS_DEFPUSHBUTTON);
        HWND button = CreateWindowExW(DWORD(GetWindowLongPtrW(ok, GWL_EXSTYLE)), u"BUTTON", text, style, newLeft,
                                      cancelRect.top, wide, height, sheet,
                                      reinterpret_cast<HMENU>(uintptr_t(UI_CMD_SAVE_NEW_PRESET)), nullptr, nullptr);
        if (button) {
            // The new button takes over OK's window procedure, user data and font, so that it
            // behaves and looks like its neighbour.
            SetWindowLongPtrW(button, GWLP_WNDPROC, GetWindowLongPtrW(ok, GWLP_WNDPROC));
            SetWindowLongPtrW(button, GWLP_USERDATA, GetWindowLongPtrW(ok, GWLP_USERDATA));
            SendMessageW(button, WM_SETFONT, WPARAM(SendMessageW(ok, WM_GETFONT, 0, 0)), FALSE);
        }
        StgClearChange(ctx, kPresetNewButton);
    }
    // Read again because the block above may have cleared the new-preset bit. With both requests,
    // OK thus becomes the overwrite button; with one, it takes that one.
    word = StgGetChangeWord(ctx);
    if (word & kPresetNewButton) {
        StgLoadUiString(ctx, kNewPresetCaption, text, kTextCch, 0);
        SetWindowTextW(ok, text);
        SetWindowLongPtrW(ok, GWLP_ID, UI_CMD_SAVE_NEW_PRESET);
        StgClearChange(ctx, kPresetNewButton);
    } else if (word & kPresetOverwriteButton) {
        StgLoadUiString(ctx, kOverwriteCaption, text, kTextCch, 0);
        SetWindowTextW(ok, text);
        SetWindowLongPtrW(ok, GWLP_ID, UI_CMD_OVERWRITE_PRESET);
        StgClearChange(ctx, kPresetOverwriteButton);
    }
    // From here on OnApply turns an OK into a save; OnPresetButton lowers the bit after the preset
    // is saved.
    StgRaiseChange(ctx, kSavePresetSheet);
    UiGetFeatureDialogs().adaptToDrawingApp(ctx, sheet);
}

}  // namespace

int UiRunMessageHooks(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                      LPARAM lParam) {
    UiInitPageLabels(ctx, page, control, message);
    if (!ctx || !ctx->state || !ctx->state->featureModules) return 0;
    FeatureModuleList* list = ctx->state->featureModules;
    for (int i = 0; list->records && i < list->count; ++i) {
        const FeatureModule& module = list->records[i];
        if (!module.dialogHook) continue;
        // The first non-zero answer ends the round, so the order of the modules matters.
        // UiDialogProc treats just 1 as handled: another non-zero answer keeps the remaining
        // modules from seeing the message, yet the page still processes it.
        if (int result = module.dialogHook(ctx, page, control, message, wParam, lParam, module.storage)) return result;
    }
    return 0;
}

int UiInitPageLabels(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message) {
    if (message != WM_INITDIALOG || control || !ctx || !page || !page->page) return 0;
    HWND window = static_cast<HWND>(page->page);
    if (page->id == DLGID_EDIT) {
        ControlRecord* overlay = StgFindControlById(ctx, page, CTLID_EDIT_BUTTON_OVERLAY);
        if (overlay && !UiIsNodeRestricted(ctx, overlay->node, CTLID_EDIT_BUTTON_OVERLAY))
            SetControlText(window, CTLID_qdmFuncSelectWaterMark, ctx, kWatermarkText);
    } else if (page->id == DLGID_DIALOG_OPTION) {
        // The two labels trade places with the machine type: for the value 0, control 2173 gets
        // string 13725 and 2175 gets 13724; for other values it is the reverse.
        bool first = StgGetItemValue(ctx, QDV_qdmMachineTypeFeed, nullptr) == 0;
        SetControlText(window, 2173, ctx, first ? kTraySecond : kTrayFirst);
        SetControlText(window, 2175, ctx, first ? kTrayFirst : kTraySecond);
    }
    return 0;
}

void UiClearPendingOnClose(SettingsContext* ctx, UINT message, WPARAM wParam, LPARAM lParam, int force) {
    if (!ctx || !ctx->state) return;
    // The follow-up guard is reset when the sheet applies or resets, or on a closing button,
    // before the message itself is handled. A force of 1 resets it whatever the message is.
    bool clear = force == 1;
    if (message == WM_NOTIFY && lParam) {
        UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        clear = clear || code == PSN_APPLY || code == PSN_RESET;
    }
    if (message == WM_COMMAND) clear = clear || IsClosingCommand(LOWORD(wParam));
    if (clear) ctx->state->followUpGuard = 0;
}

void UiShowContextHelp(HWND dialog, HWND controlWindow, UINT message) {
    auto* ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
    DialogRecord* page = UiFindPageByWindow(ctx, dialog);
    ControlRecord* control = page ? UiFindControlByWindow(ctx, page, controlWindow) : nullptr;
    // A control that the conditions hide gets no help, even if its window can still be named as
    // the source.
    if (!control || (control->state & UI_CONTROL_SHOWN_BITS)) return;
    // WinHelp reads a list of control id and help id pairs that ends with a pair of zeros; here it
    // holds the one control.
    DWORD pairs[4] = {control->controlId, control->helpId, 0, 0};
    LPCWSTR file = UiGetHelpFilePath(ctx);
    if (message == WM_HELP) {
        WinHelpW(controlWindow, file, kHelpWmHelp, reinterpret_cast<ULONG_PTR>(pairs));
        return;
    }
    // A static text of kind 4 cannot take the help itself: the dialog does.
    WinHelpW(control->kind == 4 ? dialog : controlWindow, file, kHelpContextMenu, reinterpret_cast<ULONG_PTR>(pairs));
}

void UiLayoutPage(SettingsContext* ctx, HWND window) {
    if (!ctx || !ctx->state || !window) return;
    DialogRecord* page = UiFindPageByWindow(ctx, window);
    RECT client{};
    GetClientRect(window, &client);
    // Three pixels are kept free at the right and bottom edges. The extents start at this
    // available size, so the scaling below can shrink the page's controls but not enlarge them.
    LONG availableX = client.right - 3, availableY = client.bottom - 3;
    LONG extentX = availableX, extentY = availableY;
    auto childRect = [&](HWND child) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r = childRect(child);
        extentX = std::max(extentX, r.right);
        extentY = std::max(extentY, r.bottom);
    }
    // Controls that reach beyond the page shrink with their places to fit it.
    if (extentX > availableX || extentY > availableY) {
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            RECT r = childRect(child);
            // The edges are scaled, not the sizes, so controls that touched still touch. With 497
            // available and an extent of 600, a control from 100 to 600 goes to 83 to 497.
            int left = MulDiv(r.left, availableX, extentX), top = MulDiv(r.top, availableY, extentY);
            int right = MulDiv(r.right, availableX, extentX), bottom = MulDiv(r.bottom, availableY, extentY);
            MoveWindow(child, left, top, right - left, bottom - top, TRUE);
        }
    }
    // The refresh decides about the page's own controls.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!page || !UiFindControlByWindow(ctx, page, child)) ShowWindow(child, SW_SHOW);
    // Ends the state OnInitDialog began: input is allowed and the pending mark lowered. The change
    // marks of the initialisation are dropped before the refresh, which is asked with 1 to cover
    // every control.
    EnableWindow(window, TRUE);
    ctx->state->layoutPending = 0;
    UiClearItemMarks(ctx);
    UiRefreshPage(ctx, page, 1);
}

// Messages pass through here in a fixed order: the context and page are found, the follow-up guard
// is reset if need be, the feature modules' hooks are asked, and Dispatch runs only if no hook
// answered 1. Refused files are reported last, once the work is done.
INT_PTR UiDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // What a message reads of the settings folders (a list's entries, a page's
    // settings) is one run.
    CmnReadRun reads;
    // Owner-drawn controls are measured while they are made, before the dialog knows
    // its context.
    if (message == WM_MEASUREITEM) {
        if (UiRunMessageHooks(nullptr, nullptr, nullptr, message, wParam, lParam) == 1) return TRUE;
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (const ControlCellRow* cell = measure ? UiFindControlCell(WORD(measure->CtlID)) : nullptr) {
            // A zero or negative cell size leaves the proposed measure as it is. A control without
            // a cell row goes on to the ordinary path below.
            if (cell->width > 0) measure->itemWidth = UINT(cell->width);
            if (cell->height > 0) measure->itemHeight = UINT(cell->height);
            return TRUE;
        }
    }
    Page p{nullptr, nullptr, window};
    if (message == WM_INITDIALOG) {
        p.ctx = reinterpret_cast<SettingsContext*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        if (p.ctx && p.ctx->state) {
            // The record is found by the current dialog id, so that id must be set before the
            // window is created or, for a sheet page, by UiPageProc. Storing the window in the
            // record is what lets later messages find the page.
            p.page = StgFindDialog(p.ctx, UiGetCurrentDialog(p.ctx));
            if (p.page) {
                p.page->page = window;
                if (p.ctx->state->ownerDialog == 0) p.ctx->state->ownerDialog = p.page->id;
            }
            UiBindDialogTable(p.ctx, nullptr);
        }
    } else {
        p.ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(window, DWLP_USER));
        p.page = UiFindPageByWindow(p.ctx, window);
    }
    // Without a context (before WM_INITDIALOG, or a window the table does not know)
    // nothing of the page is handled.
    if (!p.ctx || !p.ctx->state) return FALSE;
    if (message == WM_COMMAND) p.ctx->state->lastCommandId = LOWORD(wParam);
    UiClearPendingOnClose(p.ctx, message, wParam, lParam, 0);
    // Both counts are taken before the work, so that the end of the function can tell what this
    // message added and whether somebody has already reported it.
    const DWORD refusals = CmnFileRefusals(), told = p.ctx->state->refusalsTold;
    INT_PTR answer;
    if (UiRunMessageHooks(p.ctx, p.page, nullptr, message, wParam, lParam) == 1) {
        UiRefreshPage(p.ctx, p.page, 0);
        // Painting is still passed to the default handling, which validates the region; TRUE would
        // leave it invalid and bring the message back.
        answer = message == WM_PAINT ? FALSE : TRUE;
    } else {
        answer = Dispatch(p, message, wParam, lParam);
    }
    // A button the user pressed on a page whose work met a refused folder or file says
    // so, once (a dialog it opened, or the work itself, may have told it already); what
    // a dialog's buttons met is told by the work that failed for it, else with the
    // button of the page that opened the dialog, and what the sheet met before when the
    // sheet closes.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && !(p.page && p.page->modal) &&
        CmnFileRefusals() != refusals) {
        // If the count met was 2 and is now 5, and a nested dialog has moved refusalsTold
        // meanwhile, the mark is brought up to 5 without a second message. If it has not moved,
        // the user is told now; the window may be gone by then, hence the IsWindow test.
        if (p.ctx->state->refusalsTold != told)
            p.ctx->state->refusalsTold = CmnFileRefusals();
        else
            UiTellRefusals(p.ctx, IsWindow(window) ? window : nullptr, 0);
    }
    return answer;
}

INT_PTR UiPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG) return UiDialogProc(window, message, wParam, lParam);
    // A sheet page is initialised with a pointer to its PROPSHEETPAGEW, whose own lParam carries
    // the context; a plain dialog gets the context directly.
    auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* ctx = sheetPage ? reinterpret_cast<SettingsContext*>(sheetPage->lParam) : nullptr;
    if (!ctx || !ctx->state) return TRUE;
    // The template pointer holds an integer resource id, which is also the dialog id. It has to be
    // set before UiDialogProc runs, because that looks the page's record up by it.
    UiSetCurrentDialog(ctx, WORD(reinterpret_cast<uintptr_t>(sheetPage->pszTemplate)));
    AddPresetButtons(ctx, window);
    // The layout shows the children once it has fitted them.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ShowWindow(child, SW_HIDE);
    // The context replaces the page structure as lParam, so that sheet pages and plain dialogs
    // share one initialisation.
    return UiDialogProc(window, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(ctx));
}
