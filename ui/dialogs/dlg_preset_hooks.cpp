// Feature module 0's dialog hook and event handler: the preset list of page 1001 and
// its buttons, the preset selectors and name fields of the pages, the maintenance
// dialog 1007 and the save dialog 1032.
#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_files.h"
#include "ui/dialogs/dlg_presets.h"
#include "ui/dialogs/dlg_summary.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_hover_tips.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_launcher.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/ui_messages.h"

namespace {
// Answers dialog messages for the preset list, the preset selectors and name fields on the pages,
// the maintenance dialog and the save dialog. DlgPresetDialogHook sorts messages by dialog and
// then by control, while DlgPresetEventHandler decides which maintenance buttons can act. A preset
// is known both by a zero-based slot and by a value code, the slot plus UI_FIRST_PRESET. The pages
// keep the code in one item and the maintenance dialog in another, and MaintenanceButton carries
// it from one to the other and back. After a change of preset, the settings are loaded first, then
// the number is set, then the list and selectors are refreshed.
constexpr WORD kMenuChange = 20002;
constexpr WORD kMenuMaintenance = 20003;
constexpr WORD kPresetMenu = 20001;

// A selector is filled and answered only if its id is listed here; an id left out falls through to
// 0.
constexpr WORD kSelectors[] = {CTLID_BASIC_qdmPresetNo,       CTLID_EDIT_qdmPresetNo,         CTLID_FINISH_qdmPresetNo,
                               CTLID_MASTERPRINT_qdmPresetNo, CTLID_MASTERPRINT2_qdmPresetNo, CTLID_OTHERS_qdmPresetNo,
                               CTLID_CVRMARK_qdmPresetNo};
constexpr WORD kPageNameEdits[] = {CTLID_BASIC_wdmPresetName,       CTLID_EDIT_wdmPresetName,
                                   CTLID_FINISH_wdmPresetName,      CTLID_OTHERS_wdmPresetName,
                                   CTLID_MASTERPRINT_wdmPresetName, CTLID_MASTERPRINT2_wdmPresetName,
                                   CTLID_CVRMARK_wdmPresetName};
// CTLID_PRESET_01 belongs to page 1001. PresetPageHook leaves it unanswered, so that it reaches
// MaintenanceButton like the buttons of the other pages.
constexpr WORD kMaintenanceButtons[] = {CTLID_PRESET_01,      CTLID_BASIC_01,        CTLID_EDIT_01,   CTLID_FINISH_02,
                                        CTLID_MASTERPRINT_01, CTLID_MASTERPRINT2_01, CTLID_OTHERS_01, CTLID_CVRMARK_01};
// The name field each dialog focuses after a refused save.
constexpr struct {
    WORD dialog;
    WORD field;
} kNameFocus[] = {{DLGID_DIALOG_SAVE_PRESET, CTLID_DIALOG_SAVE_PRESET_wdmPresetName},
                  {DLGID_BASIC, CTLID_BASIC_wdmPresetName},
                  {DLGID_EDIT, CTLID_EDIT_wdmPresetName},
                  {DLGID_FINISH, CTLID_FINISH_wdmPresetName},
                  {DLGID_OTHERS, CTLID_OTHERS_wdmPresetName},
                  {DLGID_CVRMARK, CTLID_CVRMARK_wdmPresetName},
                  {DLGID_MASTERPRINT, CTLID_MASTERPRINT_wdmPresetName},
                  {DLGID_MASTERPRINT2, CTLID_MASTERPRINT2_wdmPresetName}};

// Flags in the shared change word. ChangeButton raises the first two to say which ways of saving
// are offered, and SaveDialogHook and PresetPageHook consume the other two.
constexpr DWORD kNewPresetBit = 0x80000000u;
constexpr DWORD kOverwriteBit = 0x40000000;
constexpr DWORD kNoSlotBit = 0x10000000;
constexpr DWORD kNodeNoticeBit = 0x20000000;
// With the node notice, the low 16 bits of the change word hold the id of the control concerned.
constexpr DWORD kNoticeControlMask = 0xFFFF;
// One below the first preset's code, so Slot gives -1 for it and a larger code means a real
// preset.
constexpr uint64_t kNoSlot = UI_FIRST_PRESET - 1;

// Compared with "greater than": a list of 15 entries still takes files, a list of 16 does not.
constexpr int kLoadLimit = 15;

constexpr UINT kCopyPrefix = 564;
constexpr UINT kReadOnlyMessage = 10024;
constexpr UINT kEmptyNameMessage = 10031;
constexpr UINT kOverwriteMessage = 10032;
constexpr UINT kFullMessage = 10049;
constexpr UINT kDuplicateMessage = 10052;
// Room for 1024 characters and the closing null.
constexpr int kTextCch = 1025;
constexpr UINT kLaunchSecondarySheet = 16;

// One value of the backup list: an item of the table and its value code; a zero pair
// ends the list.
struct BackupPair {
    // The position in the context's item table, not an item id.
    uint32_t index;
    uint32_t code;
};

// Owns the backup list. RefreshEntries allocates it inside the maintenance dialog, and
// MaintenanceButton writes it back and frees it once the dialog has closed.
struct PresetStorage {
    BackupPair* backup;
};

template <size_t N>
bool In(const WORD (&ids)[N], WORD id) {
    for (WORD x : ids)
        if (x == id) return true;
    return false;
}

// The subtraction is done on signed numbers, so that kNoSlot gives -1 and does not wrap round to a
// huge value.
int Slot(SettingsContext* ctx) { return int(int64_t(UiPresetNumber(ctx)) - int64_t(UI_FIRST_PRESET)); }

void SetPresetNumber(SettingsContext* ctx, uint64_t code) { StgSetValueCode(ctx, QDV_qdmPresetNo, code); }

int Count(SettingsContext* ctx) { return PrsGetPresetCount(ctx); }

// The preset list of page 1001 and its page, wherever the change is made.
ControlRecord* PresetList(SettingsContext* ctx, DialogRecord** page) {
    *page = StgFindDialog(ctx, DLGID_PRESET);
    return *page ? StgFindControlById(ctx, *page, CTLID_PRESET_qdmPresetNo) : nullptr;
}

// Brings the list of page 1001 into line after a change made elsewhere. If that page or its list
// cannot be found, nothing happens.
void ApplyPresetListChange(SettingsContext* ctx) {
    DialogRecord* page = nullptr;
    if (ControlRecord* list = PresetList(ctx, &page)) UiApplyControlChange(ctx, page, list, 0, 0);
}

ItemDescriptor* SlotItem(SettingsContext* ctx) { return StgFindItem(ctx, QDV_wdmMaintenanceSlot); }

// The maintenance dialog's own selection, kept apart from the preset number so that moving about
// in the dialog does not change the preset chosen on the pages.
void SetSlotValue(SettingsContext* ctx, uint64_t code) {
    if (ItemDescriptor* item = SlotItem(ctx)) StgWriteValueCode(ctx, item, code);
}

PresetStorage* StorageOf(void* storage) { return static_cast<PresetStorage*>(storage); }

// The pointer is cleared, so a second call has no list to free and MaintenanceButton sees that
// nothing is to be restored.
void FreeBackup(PresetStorage* storage) {
    if (!storage) return;
    StgFree(storage->backup);
    storage->backup = nullptr;
}

// The edit's text into its setting, cut to what the setting holds.
void StoreEditText(SettingsContext* ctx, HWND dialog, WORD field, WORD itemId) {
    HWND edit = GetDlgItem(dialog, field);
    ItemDescriptor* item = StgFindItem(ctx, itemId);
    // Without the field or the item, the setting keeps its old text.
    if (!edit || !item) return;
    WCHAR text[kTextCch] = {};
    GetWindowTextW(edit, text, kTextCch);
    StgWriteItemText(ctx, item, text);
}

void Focus(HWND dialog, WORD field, bool selectAll) {
    HWND edit = GetDlgItem(dialog, field);
    if (!edit) return;
    SetFocus(edit);
    // The range from 0 to -1 selects the whole text, so that typing replaces it.
    if (selectAll) SendMessageW(edit, EM_SETSEL, 0, -1);
}

// The name and comment of a maintenance list entry shown in their fields.
void ShowEntryTexts(SettingsContext* ctx, HWND dialog, HWND list, int entry) {
    WCHAR text[kTextCch];
    // Part 1 of an entry is its name and part 2 its comment; NameOrCommentCommand uses the same
    // numbers. The fields then equal the stored texts, so leaving them untouched saves nothing.
    DlgReadPresetListText(ctx, list, entry, 1, text);
    SetDlgItemTextW(dialog, CTLID_MAINTENANCE_wdmPresetName, text);
    DlgReadPresetListText(ctx, list, entry, 2, text);
    SetDlgItemTextW(dialog, CTLID_MAINTENANCE_wdmPresetComment, text);
}

// Entry s of the maintenance list selected and loaded, as the list's value.
void SelectAndLoad(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* list, int slot) {
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the load and the change of the slot value have to be
    // made here by hand.
    SendMessageW(UiControlWindow(list), LB_SETCURSEL, WPARAM(slot), 0);
    DlgLoadPresetByIndex(ctx, slot);
    SetSlotValue(ctx, uint64_t(slot) + UI_FIRST_PRESET);
    UiApplyControlChange(ctx, dialog, list, 0, 0);
}

// Selectors may be combo boxes or list boxes, whose messages and notifications have different
// numbers. The window class decides which set is used.
bool IsCombo(HWND window) {
    WCHAR name[16] = {};
    GetClassNameW(window, name, 16);
    return _wcsicmp(name, u"ComboBox") == 0;
}

// ---- Preset selectors and name fields of the pages ----

// One entry per option of the selector's node while the list holds fewer than the
// index counts: each shows its slot's name and carries the option's value code.
int InitSelector(SettingsContext* ctx, ControlRecord* control) {
    HWND window = UiControlWindow(control);
    const BYTE* node = static_cast<const BYTE*>(control->node);
    if (!window) return 1;
    bool combo = IsCombo(window);
    UINT reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT;
    UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING;
    UINT data = combo ? CB_SETITEMDATA : LB_SETITEMDATA;
    UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT;
    // The list is emptied first, so a second initialisation does not add the names again.
    SendMessageW(window, reset, 0, 0);
    int presets = Count(ctx);
    for (const BYTE* option = node && MdlIsListKind(MdlNodeKindWord(node)) ? MdlNodeData(node) : nullptr; option;
         option = MdlOptionNext(option)) {
        // Stops at the number of presets in the index, even if the model node offers more options.
        if (SendMessageW(window, count, 0, 0) >= presets) break;
        WORD value = UiGetChoiceValue(node, option, nullptr);
        if (value == 0) break;
        WCHAR key[32] = {};
        StgLoadUiString(ctx, value, key, 32, 0);
        WCHAR nameKey[48];
        // The option's string is the stem of the key its name is stored under. At most 31
        // characters, the four of "Name" and the null make 36, which fits the 48.
        wsprintfW(nameKey, u"%sName", key);
        WCHAR name[kTextCch] = {};
        PrsReadListValue(ctx, nameKey, name);
        LRESULT at = SendMessageW(window, add, 0, reinterpret_cast<LPARAM>(name));
        // SelectorCommand reads this code back to learn which preset was picked.
        if (at >= 0) SendMessageW(window, data, WPARAM(at), LPARAM(value));
    }
    int selected = Slot(ctx);
    // Selecting by slot relies on the entries standing in slot order. With no preset chosen the
    // slot is -1 and nothing is selected.
    if (selected >= 0) SendMessageW(window, combo ? CB_SETCURSEL : LB_SETCURSEL, WPARAM(selected), 0);
    return 1;
}

// Loads the picked preset, stores its code as the control's value and then brings the other places
// that show a preset into line.
int SelectorCommand(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WPARAM wParam) {
    HWND window = UiControlWindow(control);
    bool combo = IsCombo(window);
    // Only a choice made in the list loads a preset: the focus or a drop-down alone
    // leaves the user's settings as they are (the selector still shows a preset
    // while none is chosen).
    const WORD code = HIWORD(wParam);
    if (combo ? code != CBN_SELCHANGE && code != CBN_SELENDOK : code != LBN_SELCHANGE) return 1;
    LRESULT selection = SendMessageW(window, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    // A negative index means that there is no selection, and an index past the slots names no
    // preset.
    if (selection < 0 || selection >= UI_PRESET_SLOTS) return 1;
    LRESULT value = SendMessageW(window, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(selection), 0);
    // One choice in a combo box can send both CBN_SELENDOK and CBN_SELCHANGE. The first loads the
    // preset and sets the value, so the second ends here, as does picking the current preset
    // again.
    if (uint64_t(value) == UiGetControlValue(ctx, control)) return 1;
    PrsManagePresetImages(ctx, nullptr, 3);
    DlgLoadPresetByIndex(ctx, int(selection));
    UiSetControlValue(ctx, control, uint64_t(value));
    ApplyPresetListChange(ctx);
    UiRefreshPresetSelectors(ctx);
    UiRefreshPage(ctx, dialog, 0);
    // Tells the property sheet that the page has changed, which enables its Apply button.
    if (HWND page = UiDialogWindow(dialog)) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return 1;
}

// A name typed in a page is taken when the field loses the focus, not at each key.
int PageNameCommand(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, WPARAM wParam) {
    WORD code = HIWORD(wParam);
    // The changes of a single key are claimed without storing anything. Other codes apart from the
    // loss of focus return 0.
    if (code == EN_CHANGE || code == EN_UPDATE) return 1;
    if (code != EN_KILLFOCUS) return 0;
    // The name fields of the different pages all write this one item, so the selectors are
    // refreshed to show the new name.
    StoreEditText(ctx, UiDialogWindow(dialog), control->controlId, QDV_wdmPresetName);
    UiRefreshPresetSelectors(ctx);
    return 1;
}

// A maintenance button: the maintenance dialog opens on the selected preset; what it
// backed up comes back afterwards and the selection falls back to the default preset
// when its slot is gone.
int MaintenanceButton(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, PresetStorage* storage) {
    // Remembered because the maintenance dialog moves the slot value, and a cancelled dialog has
    // to return to this preset.
    const uint64_t selected = UiPresetNumber(ctx);
    SetSlotValue(ctx, selected);
    DlgLoadPresetByIndex(ctx, Slot(ctx));
    ApplyPresetListChange(ctx);
    // The dialog writes its changes of the index at once; Cancel takes them back, so
    // that the index is as it was when the dialog opened.
    PrsPresetListCopy* kept = PrsCopyPresetList(ctx);
    // The button's command goes out only if the conflict check returns 0.
    if (!UiResolveNodeConflict(ctx, dialog, control->node))
        UiNotifyNodeChange(ctx, dialog, control->node, control->command);
    // A zero here means that the dialog was left without accepting. The index is put back before
    // the slot value, as the slot refers to the old order.
    if (kept && !ctx->state->uiSheetChanged) {
        PrsRestorePresetList(ctx, kept);
        SetSlotValue(ctx, selected);
        UiRefreshPresetSelectors(ctx);
    }
    // The copy is freed on both paths, whether or not it was used.
    PrsFreePresetList(kept);
    if (storage && storage->backup) {
        // A pair is written back only if its index still lies within the item table. The option
        // and media values return here because the presets were installed anew after they were
        // saved.
        for (const BackupPair* pair = storage->backup; pair->index || pair->code; ++pair)
            if (pair->index < uint32_t(ctx->itemTable->count))
                StgWriteValueCode(ctx, &ctx->itemTable->items[pair->index], pair->code);
        FreeBackup(storage);
        // The restored options and media can change which trays and paper sizes are on offer, so
        // these lists follow the restore.
        UiRefreshInputTrayLists(ctx);
        UiRefreshOutputTrayLists(ctx);
        UiRefreshPaperSizeLists(ctx);
    }
    ItemDescriptor* slotItem = SlotItem(ctx);
    int n = slotItem ? int(int64_t(StgReadValueCode(ctx, slotItem)) - int64_t(UI_FIRST_PRESET)) : 0;
    // With four presets the valid slots are 0 to 3; a slot of 4, or a negative one, falls back to
    // 0.
    if (n < 0 || n >= Count(ctx)) n = 0;
    DlgLoadPresetByIndex(ctx, n);
    SetPresetNumber(ctx, uint64_t(n) + UI_FIRST_PRESET);
    ApplyPresetListChange(ctx);
    UiRefreshPresetSelectors(ctx);
    UiRefreshPage(ctx, dialog, 0);
    return 1;
}

// ---- Page 1001 ----

// The change button: the secondary sheet opens on page 1003 offering to save the
// settings as a new preset, or to overwrite the selected one when it may be written.
int ChangeButton(SettingsContext* ctx, DialogRecord* page, ControlRecord* list) {
    // Taken before the sheet opens, so that a preset added in it shows as a count one higher.
    int count = Count(ctx);
    // A preset that cannot be written offers only saving as new. A writable one offers
    // overwriting, and saving as new as well while the index has room.
    if (!DlgIsPresetWritable(ctx, Slot(ctx)))
        StgRaiseChange(ctx, kNewPresetBit);
    else
        StgRaiseChange(ctx, count >= PRS_PRESET_LIMIT ? kOverwriteBit : kNewPresetBit | kOverwriteBit);
    if (UiPresetNumber(ctx) == kNoSlot && list) UiNotifyNodeChange(ctx, page, list->node, list->command);
    UiLaunchDialog(ctx, kLaunchSecondarySheet, DLGID_EDIT, UiDialogWindow(page));
    if (ctx->state->uiSheetChanged == 0) PrsFollowPresetStamp(ctx);
    int now = Count(ctx);
    // A new preset stands at the end of the index. Going from 3 to 4 presets loads slot 3 and sets
    // the code to 4 + kNoSlot, which equals UI_FIRST_PRESET + 3.
    if (now == count + 1) {
        DlgLoadPresetByIndex(ctx, now - 1);
        SetPresetNumber(ctx, uint64_t(now) + kNoSlot);
        ApplyPresetListChange(ctx);
    }
    // Overwriting a preset leaves the count as it was but may change what its entry shows, so the
    // list is repainted in either case.
    if (HWND window = UiControlWindow(list)) InvalidateRect(window, nullptr, TRUE);
    return 1;
}

// Goes back to slot 0, the default preset, with the same steps as any other change of preset.
int DefaultButton(SettingsContext* ctx, DialogRecord* page) {
    DlgLoadPresetByIndex(ctx, 0);
    SetPresetNumber(ctx, UI_FIRST_PRESET);
    ApplyPresetListChange(ctx);
    UiRefreshPresetSelectors(ctx);
    // The loaded preset changes settings without change marks: every control shows
    // its setting again.
    UiRefreshPage(ctx, page, 1);
    return 1;
}

// A right click selects the entry under the mouse and shows the preset menu there.
void PresetListMenu(SettingsContext* ctx, DialogRecord* page, ControlRecord* list, LPARAM point) {
    HWND window = UiControlWindow(list);
    HWND pageWindow = UiDialogWindow(page);
    if (!window || !pageWindow || !IsWindowEnabled(window)) return;
    // A made-up left click lets the list box select the entry itself, with its usual
    // notifications, before the menu opens.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(window, WM_LBUTTONUP, 0, point);
    HMENU menu = LoadMenuW(StgLoadUiResourceDll(ctx), MAKEINTRESOURCEW(kPresetMenu));
    if (!menu) return;
    if (HMENU popup = GetSubMenu(menu, 0)) {
        // The menu entries follow the buttons they stand for: position 0 the maintenance button,
        // position 1 the change button.
        if (!IsWindowEnabled(GetDlgItem(pageWindow, CTLID_PRESET_01)))
            EnableMenuItem(popup, 0, MF_BYPOSITION | MF_GRAYED);
        if (!IsWindowEnabled(GetDlgItem(pageWindow, CTLID_PRESET_BUTTON_CHANGE)))
            EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED);
        // The coordinates are signed and relative to the list, while TrackPopupMenu expects screen
        // positions.
        POINT at{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
        ClientToScreen(window, &at);
        // The choice is not returned here. It arrives at the page window as a WM_COMMAND with a
        // menu id, which PresetPageHook passes on to the matching button.
        TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, 0, pageWindow, nullptr);
    }
    // Destroying the menu also destroys its submenu, so the popup needs no call of its own.
    DestroyMenu(menu);
}

int PresetPageHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                   LPARAM lParam) {
    HWND window = UiDialogWindow(page);
    if (!control) {
        // A node-change notice that waited for this page.
        DWORD change = StgGetChangeWord(ctx);
        // The flag and id are cleared before the notice goes out, so that a message handled
        // meanwhile does not send it again.
        if (change & kNodeNoticeBit) {
            StgClearChange(ctx, kNodeNoticeBit | kNoticeControlMask);
            if (ControlRecord* target = StgFindControlById(ctx, page, WORD(change & kNoticeControlMask)))
                UiNotifyNodeChange(ctx, page, target->node, target->command);
        }
        // Menu commands match no control of the page. Posting the button's id instead makes the
        // menu and the button take the same path.
        if (message == WM_COMMAND && (LOWORD(wParam) == kMenuChange || LOWORD(wParam) == kMenuMaintenance))
            PostMessageW(window, WM_COMMAND,
                         LOWORD(wParam) == kMenuChange ? CTLID_PRESET_BUTTON_CHANGE : CTLID_PRESET_01, 0);
        return 0;
    }
    if (control->controlId == CTLID_PRESET_qdmPresetNo) {
        // A double click acts as the change button, but only while that button is enabled. The
        // result 0 leaves the message to the list box as well.
        if (message == WM_LBUTTONDBLCLK && IsWindowEnabled(GetDlgItem(window, CTLID_PRESET_BUTTON_CHANGE)))
            PostMessageW(window, WM_COMMAND, CTLID_PRESET_BUTTON_CHANGE, 0);
        else if (message == WM_RBUTTONDOWN)
            PresetListMenu(ctx, page, control, lParam);
        return 0;
    }
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId) return 0;
    switch (control->controlId) {
    case CTLID_PRESET_BUTTON_CHANGE: {
        DialogRecord* listPage = nullptr;
        return ChangeButton(ctx, page, PresetList(ctx, &listPage));
    }
    case CTLID_PRESET_02:
        return DefaultButton(ctx, page);
    case CTLID_PRESET_03:
        StgReadPrintNotificationCaps(ctx, 0);
        return 0;
    default:
        return 0;
    }
}

// ---- The save dialog 1032 ----

int SaveDialogOk(SettingsContext* ctx, DialogRecord* dialog) {
    HWND window = UiDialogWindow(dialog);
    StoreEditText(ctx, window, CTLID_DIALOG_SAVE_PRESET_wdmPresetName, QDV_wdmPresetName);
    StoreEditText(ctx, window, CTLID_DIALOG_SAVE_PRESET_wdmPresetComment, QDV_wdmPresetComment);
    WCHAR name[kTextCch] = {};
    // The name is read back from its setting, so the checks below see the text as it was stored
    // and not as it was typed.
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmPresetName)) StgReadItemText(ctx, item, name);
    auto refuse = [&](UINT message) {
        UiShowWarningBox(ctx, window, message, 0);
        Focus(window, CTLID_DIALOG_SAVE_PRESET_wdmPresetName, true);
        return 1;
    };
    if (!name[0]) return refuse(kEmptyNameMessage);
    int selected = Slot(ctx);
    int s = DlgFindPresetByName(ctx, name, selected);
    // A real preset is selected, so this save overwrites it. A name not in use renames it, its own
    // name is kept, and the name of another preset is refused.
    if (UiPresetNumber(ctx) > kNoSlot) {
        if (s == -1)
            s = selected;
        else if (s != selected)
            return refuse(kDuplicateMessage);
    }
    // A full index only matters for a name that is not there yet, since replacing a preset adds no
    // entry.
    if (Count(ctx) >= PRS_PRESET_LIMIT && s == -1) return refuse(kFullMessage);
    if (s >= 0 && !DlgIsPresetWritable(ctx, s)) return refuse(kReadOnlyMessage);
    // Asked only when saving as new under a name that already exists; an overwrite was chosen
    // before this dialog opened.
    if (s > 0 && UiPresetNumber(ctx) == kNoSlot && UiShowWarningBox(ctx, window, kOverwriteMessage, MB_YESNO) != IDYES) {
        Focus(window, CTLID_DIALOG_SAVE_PRESET_wdmPresetName, true);
        return 1;
    }
    // A new name leaves s at -1, which gives kNoSlot and so a new preset; an s of 2 gives
    // UI_FIRST_PRESET + 2.
    SetPresetNumber(ctx, uint64_t(int64_t(s) + int64_t(UI_FIRST_PRESET)));
    return 0;
}

int SaveDialogHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message, WPARAM wParam) {
    if (control) return 0;
    // Has to come before the dialog is initialised, because DlgInitSavePresetDialog reads the
    // current slot.
    if (StgGetChangeWord(ctx) & kNoSlotBit) {
        SetPresetNumber(ctx, kNoSlot);
        StgClearChange(ctx, kNoSlotBit);
    }
    if (message == WM_INITDIALOG) DlgInitSavePresetDialog(ctx, dialog);
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) return SaveDialogOk(ctx, dialog);
    return 0;
}

// ---- The maintenance dialog 1007 ----

// Moves the selected entry one place back or on; the default preset never moves and
// nothing moves onto its place.
int MoveEntry(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* list, bool back) {
    HWND window = UiDialogWindow(dialog);
    HWND listWindow = UiControlWindow(list);
    int count = Count(ctx);
    int c = int(SendMessageW(listWindow, LB_GETCURSEL, 0, 0));
    // With four entries, moving entry 3 on leaves t at 3 and moving entry 1 back gives 0; the next
    // line stops both. Without a selection c is -1 and nothing moves either.
    int t = back ? (c > 0 ? c - 1 : c) : (c < count - 1 ? c + 1 : c);
    if (t == c || t < 1 || c < 1) return 1;
    DlgSwapPresetEntries(ctx, listWindow, c, t);
    UiRefreshPresetSelectors(ctx);
    SendMessageW(listWindow, LB_SETCURSEL, WPARAM(t), 0);
    // The slot value follows the entry before the page is refreshed, because DlgPresetEventHandler
    // works out the button states from it.
    SetSlotValue(ctx, uint64_t(t) + UI_FIRST_PRESET);
    ShowEntryTexts(ctx, window, listWindow, t);
    // The whole page: which of the buttons can act follows the entry's new place.
    UiRefreshPage(ctx, dialog, 1);
    return 1;
}

int DeleteEntry(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* button, ControlRecord* list) {
    HWND listWindow = UiControlWindow(list);
    int count = Count(ctx);
    int c = int(SendMessageW(listWindow, LB_GETCURSEL, 0, 0));
    // This covers the default preset in slot 0 as well as the -1 of a list without a selection.
    if (c <= 0 || c >= count) return 1;
    // The model's alert asks first; a model without one deletes without asking.
    int answer = UiResolveNodeConflict(ctx, dialog, button->node);
    // An answer of 0 means that no alert was shown; any other answer than OK keeps the entry.
    if (answer != 0 && answer != IDOK) return 1;
    // The entry goes to the end, then the end goes.
    for (int i = c; i < count - 1; ++i) DlgSwapPresetEntries(ctx, listWindow, i, i + 1);
    DlgRemovePresetEntry(ctx, listWindow, count - 1);
    UiRefreshPresetSelectors(ctx);
    // The next entry has moved into place c. If the last one was deleted there is none, so the new
    // last entry is taken: of five entries, deleting 4 selects 3.
    if (c == count - 1) c = count - 2;
    SelectAndLoad(ctx, dialog, list, c);
    ShowEntryTexts(ctx, UiDialogWindow(dialog), listWindow, c);
    UiRefreshPage(ctx, dialog, 1);
    return 1;
}

// The device is asked again, the option and custom-media values kept for the return
// to the page, and the presets installed anew.
int RefreshEntries(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* button, ControlRecord* list,
                   PresetStorage* storage) {
    HWND window = UiDialogWindow(dialog);
    ExtDeviceQuery query{window, 0};
    StgBroadcastEvent(ctx, EXT_EVENT_DEVICE_QUERY, &query);
    UiTrackHoverTip(ctx, button, window, 0, 0);
    if (storage) {
        // A list left from an earlier refresh in the same dialog is freed before the pointer is
        // replaced.
        FreeBackup(storage);
        ItemTable* table = ctx->itemTable;
        int kept = 0;
        // A first pass counts the items, so that the list can be allocated in one piece. The one
        // pair extra stays zero and ends it.
        for (int i = 0; table && i < table->count; ++i)
            if (PrsIsPrinterOptionItem(&table->items[i]) || PrsIsCustomMediaItem(ctx, &table->items[i])) ++kept;
        storage->backup = static_cast<BackupPair*>(StgAllocZero(uint32_t(kept + 1) * sizeof(BackupPair)));
        // If the allocation failed, the loop is skipped and nothing will be restored later.
        for (int i = 0, n = 0; storage->backup && i < table->count; ++i) {
            ItemDescriptor* item = &table->items[i];
            if (!PrsIsPrinterOptionItem(item) && !PrsIsCustomMediaItem(ctx, item)) continue;
            storage->backup[n++] = {uint32_t(i), uint32_t(StgReadValueCode(ctx, item))};
        }
    }
    // The backup must be complete by now, because the values are to be kept as they were before
    // the presets are installed.
    InstInstallDefaultPresets(ctx, 0);
    // A negative result names no duplicate, and then the default preset is selected.
    int s = DlgNotifyDuplicatePresetName(ctx, window, -1);
    if (s < 0) s = 0;
    UiRefreshPresetSelectors(ctx);
    SendMessageW(UiControlWindow(list), LB_SETCURSEL, WPARAM(s), 0);
    Focus(window, CTLID_MAINTENANCE_wdmPresetName, true);
    SelectAndLoad(ctx, dialog, list, s);
    UiRefreshPage(ctx, dialog, 1);
    return 1;
}

// The files chosen in the settings-file dialog that the load button opens are added
// to the index; nothing happens while the list is full.
int LoadButton(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* button, ControlRecord* list, WPARAM wParam) {
    if (SendMessageW(UiControlWindow(list), LB_GETCOUNT, 0, 0) > kLoadLimit) return 1;
    // Cleared first, so that a value found after the command can only come from the dialog it
    // opened.
    ctx->state->uiSheetChanged = 0;
    if (UiControlCommand(ctx, dialog, button, wParam, 0) != 1) return 0;
    // Still zero means that no file was accepted; the page is refreshed all the same.
    if (ctx->state->uiSheetChanged) {
        WCHAR chosen[DLG_FILE_CCH];
        lstrcpynW(chosen, DlgGetLastChosenFile(), DLG_FILE_CCH);
        DlgAddPresetFiles(ctx, dialog, list, chosen, DlgGetLastFileOffset());
    }
    UiRefreshPage(ctx, dialog, 1);
    return 1;
}

int NameOrCommentCommand(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, ControlRecord* list,
                         WPARAM wParam) {
    // As on the pages, a text is taken when its field loses the focus, not while it is being
    // typed.
    if (HIWORD(wParam) != EN_KILLFOCUS) return 0;
    HWND window = UiDialogWindow(dialog);
    StoreEditText(
        ctx, window, control->controlId,
        control->controlId == CTLID_MAINTENANCE_wdmPresetName ? WORD(QDV_wdmPresetName) : WORD(QDV_wdmPresetComment));
    HWND listWindow = UiControlWindow(list);
    int c = int(SendMessageW(listWindow, LB_GETCURSEL, 0, 0));
    // Only a name or comment the user changed is saved: the focus leaving an untouched
    // field (after a preset file was added, say) writes no file.
    WCHAR typed[kTextCch] = {}, stored[kTextCch] = {};
    GetDlgItemTextW(window, control->controlId, typed, kTextCch);
    DlgReadPresetListText(ctx, listWindow, c, control->controlId == CTLID_MAINTENANCE_wdmPresetName ? 1 : 2, stored);
    if (lstrcmpW(typed, stored) == 0) return 1;
    // A protected preset keeps its file, its mark and its name.
    if (c > 0 && !DlgCheckPresetNameEmpty(ctx, dialog, listWindow, c) && DlgIsPresetWritable(ctx, c))
        DlgSavePresetByIndex(ctx, c);
    return 1;
}

}  // namespace

// ---- Entry points ----

void DlgInitSavePresetDialog(SettingsContext* ctx, DialogRecord* dialog) {
    HWND window = UiDialogWindow(dialog);
    if (!ctx || !window) return;
    WCHAR text[kTextCch] = {};
    StgLoadUiString(ctx, kCopyPrefix, text, kTextCch, 0);
    WCHAR name[kTextCch] = {};
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmPresetName)) StgReadItemText(ctx, item, name);
    // Both lengths together may reach 1024, which leaves one place for the null. A longer result
    // is not tried and the field keeps its text.
    if (lstrlenW(text) + lstrlenW(name) >= kTextCch) return;
    lstrcatW(text, name);
    if (DlgFindPresetByName(ctx, text, Slot(ctx)) >= 0)
        SetDlgItemTextW(window, CTLID_DIALOG_SAVE_PRESET_wdmPresetName, text);
}

int DlgMaintenanceHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                       WPARAM wParam, LPARAM, void* storage) {
    PresetStorage* own = StorageOf(storage);
    HWND window = UiDialogWindow(dialog);
    ControlRecord* list = StgFindControlById(ctx, dialog, CTLID_wdmMaintenanceSlot);
    if (!control) {
        // A backup from an earlier use is dropped when the dialog opens, so that MaintenanceButton
        // writes back only what this use has saved.
        if (message == WM_INITDIALOG) FreeBackup(own);
        if (message != DLG_WM_DUPLICATE_PRESET || !list) return 0;
        // The message carries the slot of the preset with the duplicate name, which is then
        // selected so that the user can rename it.
        int s = int(wParam);
        UiShowWarningBox(ctx, window, kDuplicateMessage, 0);
        Focus(window, CTLID_MAINTENANCE_wdmPresetName, false);
        SelectAndLoad(ctx, dialog, list, s);
        UiRefreshPage(ctx, dialog, 1);
        return 1;
    }
    // The summary is built just before the control draws itself; the result 0 lets the painting go
    // on.
    if (message == WM_PAINT && control->controlId == CTLID_MAINTENANCE_06) {
        DlgBuildSummaryText(ctx, dialog, control);
        return 0;
    }
    if (message != WM_COMMAND || LOWORD(wParam) != control->controlId || !list) return 0;
    switch (control->controlId) {
    case CTLID_MAINTENANCE_04:
    case CTLID_MAINTENANCE_05:
        // Button 04 moves the entry back and button 05 moves it on.
        return MoveEntry(ctx, dialog, list, control->controlId == CTLID_MAINTENANCE_04);
    case CTLID_MAINTENANCE_01:
        return DeleteEntry(ctx, dialog, control, list);
    case CTLID_MAINTENANCE_02:
        return RefreshEntries(ctx, dialog, control, list, own);
    case CTLID_MAINTENANCE_03:
        return LoadButton(ctx, dialog, control, list, wParam);
    case CTLID_MAINTENANCE_wdmPresetName:
    case CTLID_MAINTENANCE_wdmPresetComment:
        return NameOrCommentCommand(ctx, dialog, control, list, wParam);
    default:
        return 0;
    }
}

int DlgPresetDialogHook(SettingsContext* ctx, DialogRecord* dialog, ControlRecord* control, UINT message,
                        WPARAM wParam, LPARAM lParam, void* storage) {
    if (!ctx || !ctx->state || !dialog) return 0;
    // Looks up the name field of the dialog that received the message. A dialog without a row in
    // the table answers 0.
    if (message == DLG_WM_FOCUS_NAME && !control) {
        for (const auto& row : kNameFocus) {
            if (row.dialog != dialog->id) continue;
            Focus(UiDialogWindow(dialog), row.field, false);
            return 1;
        }
        return 0;
    }
    if (dialog->id == DLGID_MAINTENANCE)
        return DlgMaintenanceHook(ctx, dialog, control, message, wParam, lParam, storage);
    if (dialog->id == DLGID_DIALOG_SAVE_PRESET) return SaveDialogHook(ctx, dialog, control, message, wParam);
    if (dialog->id == DLGID_PRESET) {
        // A result of 0 does not end the search: the maintenance button of this page is handled
        // further down.
        if (int result = PresetPageHook(ctx, dialog, control, message, wParam, lParam)) return result;
    }
    if (!control) return 0;
    WORD id = control->controlId;
    if (In(kSelectors, id) && control->item) {
        if (message == WM_INITDIALOG) return InitSelector(ctx, control);
        if (message == WM_COMMAND && LOWORD(wParam) == id) return SelectorCommand(ctx, dialog, control, wParam);
        return 0;
    }
    if (In(kPageNameEdits, id) && message == WM_COMMAND && LOWORD(wParam) == id)
        return PageNameCommand(ctx, dialog, control, wParam);
    if (In(kMaintenanceButtons, id) && message == WM_COMMAND && LOWORD(wParam) == id)
        return MaintenanceButton(ctx, dialog, control, StorageOf(storage));
    return 0;
}

int DlgPresetEventHandler(SettingsContext* ctx, int32_t event, void* param, void* storage) {
    // Tested before the context, as freeing the backup needs nothing but the storage.
    if (event == EXT_EVENT_MODULES_DESTROYING) {
        FreeBackup(StorageOf(storage));
        return 0;
    }
    auto* query = static_cast<ExtHiddenQuery*>(param);
    if (event != EXT_EVENT_CONTROL_STATE || !ctx || !query || !query->control || !query->dialog) return 0;
    ControlRecord* control = query->control;
    WORD id = control->controlId;
    // Other controls are left unanswered, so their state is decided elsewhere.
    if (id != CTLID_MAINTENANCE_04 && id != CTLID_MAINTENANCE_05 && id != CTLID_MAINTENANCE_01 &&
        id != CTLID_MAINTENANCE_03 && id != CTLID_MAINTENANCE_07)
        return 0;
    ControlRecord* list = StgFindControlById(ctx, query->dialog, CTLID_wdmMaintenanceSlot);
    if (!list || !list->item) return 0;
    int64_t n = int64_t(StgReadValueCode(ctx, static_cast<const ItemDescriptor*>(list->item))) - int64_t(UI_FIRST_PRESET);
    int64_t count = Count(ctx);
    bool disabled = false;
    switch (id) {
    case CTLID_MAINTENANCE_04:
        // Entry 1 cannot move back because that would put it in the default preset's place. With
        // four presets, slots 2 and 3 can.
        disabled = !(1 < n && n < count);
        break;
    case CTLID_MAINTENANCE_05:
        // The last entry has nowhere to go. With four presets, slots 1 and 2 can move on.
        disabled = !(0 < n && n < count - 1);
        break;
    case CTLID_MAINTENANCE_01:
        // Slot 0 is left out here, just as DeleteEntry refuses it.
        disabled = !(0 < n && n < count);
        break;
    case CTLID_MAINTENANCE_03:
        disabled = SendMessageW(UiControlWindow(list), LB_GETCOUNT, 0, 0) > kLoadLimit;
        break;
    default:
        disabled = n < 0;
        break;
    }
    // Old enable bits are cleared before the new state is set, so that a button enabled now loses
    // an earlier disabled mark. The other state bits stay.
    control->state = uint16_t((control->state & ~UI_CONTROL_ENABLED_BITS) | (disabled ? UI_CONTROL_DISABLED : 0));
    query->answered = 1;
    return 1;
}
