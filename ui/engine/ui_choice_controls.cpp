// Choice lists, radio buttons and check boxes: a drop-down list or list box filled
// with the options of the control's node, a radio button per option, a check box for
// an on/off setting; each shows the current value and turns the user's choice into a
// setting change, refusing options that the model hides where the control says so.
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_kind_handlers.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/setup/ui_messages.h"

#include "common/persist/persist.h"

namespace {

// Kind data 4: the refuse flag and the picture of a refused option.
constexpr WORD kKindDataList = 4;
constexpr int kTextCch = 1025;

// The value type is in bits 24 to 29 of the type word. Without a usable item the answer is false,
// and UiChoiceMask then keeps all 64 bits.
bool IsSixteenBit(SettingsContext* ctx, const ControlRecord* control) {
    const ItemDescriptor* item = UiChoiceItem(ctx, control);
    if (!item) return false;
    uint32_t type = uint32_t(item->typeWord >> 24) & 0x3F;
    return type == IVT_I16 || type == IVT_U16;
}


// Whether the button shows the check state in the page.
bool IsChecked(const DialogRecord* page, const ControlRecord* control) {
    // The indeterminate state counts as not checked.
    return IsDlgButtonChecked(UiPageWindowOf(page, control), control->controlId) == BST_CHECKED;
}

}  // namespace

// ---- Shared by the choice kinds ----

void UiFillOptionEntries(SettingsContext* ctx, const ControlRecord* control, bool combo, bool withText, int limit,
                         UiEntryText entryText) {
    HWND list = UiControlWindow(control);
    SendMessageW(list, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    WCHAR text[kTextCch] = {};
    UiForEachShownOption(ctx, control, [&](WORD value) {
        // Tested before each addition, so a limit of 3 leaves at most three entries. A negative
        // limit means none.
        if (limit >= 0 && SendMessageW(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0) >= limit) return false;
        if (withText && entryText)
            entryText(ctx, value, text);
        else if (withText)
            StgLoadUiString(ctx, value, text, kTextCch, 1);
        // The position comes from the list's answer, since a sorted list may insert the entry
        // anywhere. A negative answer is an error, and then there is no entry to attach data to.
        LRESULT index = SendMessageW(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // The option value travels as item data. Selecting and reading the choice go by this
        // value, never by position or text, so hidden options and sorting do not disturb them.
        if (index >= 0) SendMessageW(list, combo ? CB_SETITEMDATA : LB_SETITEMDATA, WPARAM(index), LPARAM(value));
        return true;
    });
}

// The guard used throughout the handlers: null means the control has no setting that can be
// treated as a number, and the handler does nothing. Item types from IVT_ANSI up to, but not
// including, IVT_BIT0 are ruled out.
ItemDescriptor* UiChoiceItem(SettingsContext* ctx, const ControlRecord* control) {
    if (!control || control->symbolKey == 0) return nullptr;
    ItemDescriptor* item = StgFindItemByKey(ctx, WORD(control->symbolKey));
    if (!item) return nullptr;
    uint32_t type = uint32_t(item->typeWord >> 24) & 0x3F;
    return type >= IVT_ANSI && type < IVT_BIT0 ? nullptr : item;
}

// Brings a value to the width of the item before it is compared. For a 16-bit item, -1 widened to
// 64 one bits and an entry holding 65535 both become 0xFFFF and match.
uint64_t UiChoiceCode(SettingsContext* ctx, const ControlRecord* control, uint64_t value) { return value & UiChoiceMask(ctx, control); }

uint64_t UiChoiceValue(SettingsContext* ctx, const ControlRecord* control) {
    return UiChoiceCode(ctx, control, UiGetControlValue(ctx, control));
}

namespace {

// Answers the kind data just when all conditions hold: the refuse flag is set, the control has a
// node and the model hides this option now. The control itself must not be null.
const KindDataList* RefusingKindData(SettingsContext* ctx, const ControlRecord* control, uint64_t value) {
    auto* data = static_cast<const KindDataList*>(UiGetControlKindData(control, kKindDataList));
    if (!data || !data->refuse || !control->node) return nullptr;
    if (!MdlIsOptionHidden(static_cast<const BYTE*>(control->node), SHORT(value), ctx)) return nullptr;
    return data;
}

}  // namespace

int UiIsOptionRefused(SettingsContext* ctx, const ControlRecord* control, uint64_t value) {
    // A refusal needs a note to explain it, because UiShowRefusedOption loads its text by this id.
    // Without one the option can be chosen even though the model hides it, and
    // UiRefusedOptionPicture may still answer a picture for it.
    return control && control->lockNoteId != 0 && RefusingKindData(ctx, control, value) ? 1 : 0;
}

uint32_t UiRefusedOptionPicture(SettingsContext* ctx, const ControlRecord* control, uint64_t value) {
    const KindDataList* data = RefusingKindData(ctx, control, value);
    return data ? data->picture : 0;
}

void UiShowRefusedOption(SettingsContext* ctx, const ControlRecord* control) {
    WCHAR text[kTextCch];
    StgLoadUiString(ctx, control->lockNoteId, text, kTextCch, 1);
    UiMessageBox(UiControlWindow(control), text, u"Information", MB_ICONINFORMATION);
}

// Selects the first entry whose data equals the value under the mask. Without a match, clear
// decides between no selection and the one already there. Setting a selection by message sends no
// change notification, so the command handlers are not entered again from here.
void UiSelectEntryByValue(HWND list, bool combo, uint64_t value, uint64_t mask, bool clear) {
    const UINT getCount = combo ? CB_GETCOUNT : LB_GETCOUNT;
    const UINT getData = combo ? CB_GETITEMDATA : LB_GETITEMDATA;
    const UINT getSel = combo ? CB_GETCURSEL : LB_GETCURSEL;
    const UINT setSel = combo ? CB_SETCURSEL : LB_SETCURSEL;
    LRESULT count = SendMessageW(list, getCount, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if ((uint64_t(SendMessageW(list, getData, WPARAM(i), 0)) & mask) != (value & mask)) continue;
        // Left alone when the right entry is already selected.
        if (SendMessageW(list, getSel, 0, 0) != i) SendMessageW(list, setSel, WPARAM(i), 0);
        return;
    }
    if (clear) SendMessageW(list, setSel, WPARAM(-1), 0);
}

uint64_t UiChoiceMask(SettingsContext* ctx, const ControlRecord* control) { return IsSixteenBit(ctx, control) ? 0xFFFF : ~uint64_t(0); }

// Falls back to the control's parent window when there is no page record or it holds no window
// yet.
HWND UiPageWindowOf(const DialogRecord* page, const ControlRecord* control) {
    if (page && page->page) return static_cast<HWND>(page->page);
    return GetParent(UiControlWindow(control));
}

// ---- Drop-down lists (kinds 43 and 48) ----

INT_PTR UiFillComboBox(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    if (!UiChoiceItem(ctx, control) || !UiControlWindow(control)) return 0;
    UiFillOptionEntries(ctx, control, true, true, -1);
    // Must follow the filling, which empties the list and with it the selection.
    UiSelectComboByValue(ctx, page, control);
    return 0;
}

void UiSelectComboByValue(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    if (!UiChoiceItem(ctx, control) || !UiControlWindow(control)) return;
    UiSelectEntryByValue(UiControlWindow(control), true, UiChoiceValue(ctx, control), UiChoiceMask(ctx, control), true);
}

void UiUpdateOwnerDrawnCombo(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    ItemDescriptor* item = UiChoiceItem(ctx, control);
    // The selection is renewed just when one of the two low state bits of the item is set. A value
    // without an entry leaves the shown selection in place, unlike in UiSelectComboByValue.
    if (!item || !UiControlWindow(control) || !(item->stateBits & 3)) return;
    UiSelectEntryByValue(UiControlWindow(control), true, UiChoiceValue(ctx, control), UiChoiceMask(ctx, control), false);
}

INT_PTR UiComboCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM) {
    if (UiHiWord(wParam) != CBN_SELCHANGE || !page || !UiChoiceItem(ctx, control)) return 0;
    // The setting changes only from the page the user works on.
    if (UiGetCurrentDialog(ctx) != page->id) return 0;
    HWND combo = UiControlWindow(control);
    // Read before anything is applied; it serves to undo a refused choice and to tell afterwards
    // whether the setting really changed.
    uint64_t old = UiChoiceValue(ctx, control);
    LRESULT selection = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (selection < 0) return 0;
    uint64_t chosen = UiChoiceCode(ctx, control, uint64_t(SendMessageW(combo, CB_GETITEMDATA, WPARAM(selection), 0)));
    if (UiIsOptionRefused(ctx, control, chosen)) {
        UiShowRefusedOption(ctx, control);
        // The list has already moved to the refused entry by the time the notification arrives, so
        // the old one is selected again.
        UiSelectEntryByValue(combo, true, old, UiChoiceMask(ctx, control), false);
    } else if (chosen == old) {
        // The same entry again: the conflict check runs once more.
        UiApplyControlChange(ctx, page, control, 0, 0);
    } else {
        UiApplyControlChange(ctx, page, control, chosen, 1);
        // The value is read back, because applying a choice need not leave the setting changed.
        // The event goes out just when it differs from the old value.
        if (UiChoiceValue(ctx, control) != old) {
            // The module that answers marks the list's control record, passed as itself.
            StgBroadcastEvent(ctx, EXT_EVENT_COMBO_PICKED, control);
        }
    }
    return 1;
}

// ---- List boxes (kind 42; the owner-drawn lists share the command) ----

INT_PTR UiFillListBox(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    // Unlike UiFillComboBox this leaves the list without a selection; UiSelectListByValue sets it
    // in a separate call.
    if (!UiChoiceItem(ctx, control) || !UiControlWindow(control)) return 0;
    UiFillOptionEntries(ctx, control, false, true, -1);
    return 0;
}

void UiSelectListByValue(SettingsContext* ctx, DialogRecord*, ControlRecord* control) {
    if (!UiChoiceItem(ctx, control) || !UiControlWindow(control)) return;
    // List boxes compare all 32 bits of the value code.
    UiSelectEntryByValue(UiControlWindow(control), false, StgReadValueCode(ctx, UiChoiceItem(ctx, control)), 0xFFFFFFFF, true);
}

INT_PTR UiListCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM) {
    if (UiHiWord(wParam) != LBN_SELCHANGE || !UiChoiceItem(ctx, control)) return 0;
    HWND list = UiControlWindow(control);
    LRESULT selection = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (selection < 0) return 0;
    uint64_t old = UiChoiceValue(ctx, control);
    uint64_t chosen = UiChoiceCode(ctx, control, uint64_t(SendMessageW(list, LB_GETITEMDATA, WPARAM(selection), 0)));
    // Tested before the refusal, so picking the current value again shows no message even if the
    // model now hides it. A drop-down list tests the refusal first and runs the conflict check for
    // a repeated choice.
    if (chosen == old) return 0;
    if (UiIsOptionRefused(ctx, control, chosen)) {
        UiShowRefusedOption(ctx, control);
        // Puts the selection back on the current value, as the user's click has already moved it.
        UiSelectEntryByValue(list, false, old, UiChoiceMask(ctx, control), false);
        return 1;
    }
    UiApplyControlChange(ctx, page, control, chosen, 1);
    return 1;
}

// ---- Radio buttons (kind 41): the control id is the option it stands for ----

void UiUpdateRadio(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    if (!UiChoiceItem(ctx, control)) return;
    // Each button compares its own id with the value and sets just itself, so the buttons of a
    // group come right once each of them has been updated.
    bool on = WORD(UiGetControlValue(ctx, control)) == control->controlId;
    CheckDlgButton(UiPageWindowOf(page, control), control->controlId, on ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR UiRadioCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam, LPARAM) {
    if (!UiChoiceItem(ctx, control) || LOWORD(wParam) != control->controlId) return 0;
    bool isValue = WORD(UiGetControlValue(ctx, control)) == control->controlId;
    // A notification is ignored when the button already shows what the setting says. With the
    // setting at 3, button 5 being checked disagrees and sets 5.
    if (IsChecked(page, control) == isValue) return 0;
    UiApplyControlChange(ctx, page, control, control->controlId, 1);
    return 1;
}

// Applies the option without looking at the button's state or the current value, unlike
// UiRadioCommand.
INT_PTR UiRadioClick(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
    if (!UiChoiceItem(ctx, control)) return 0;
    UiApplyControlChange(ctx, page, control, control->controlId, 1);
    return 1;
}

// ---- Check boxes (kind 22): 0 or 1, 2 shows the indeterminate state ----

void UiUpdateCheckBox(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    if (!UiChoiceItem(ctx, control)) return;
    // The value goes straight in as the check state, since 0, 1 and 2 are the numbers of
    // unchecked, checked and indeterminate.
    CheckDlgButton(UiPageWindowOf(page, control), control->controlId, UINT(UiGetControlValue(ctx, control)));
}

INT_PTR UiCheckBoxCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM, LPARAM) {
    if (!UiChoiceItem(ctx, control)) return 0;
    uint64_t value = UiGetControlValue(ctx, control);
    bool checked = IsChecked(page, control);
    // Acts when box and setting disagree: unchecked with 1 sets 0, checked with 0 sets 1. A
    // setting of 2 matches neither case and is left alone.
    if (!((!checked && value == 1) || (checked && value == 0))) return 0;
    UiApplyControlChange(ctx, page, control, value ? 0 : 1, 1);
    return 1;
}

INT_PTR UiCheckBoxClick(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT, WPARAM, LPARAM) {
    if (!UiChoiceItem(ctx, control)) return 0;
    // Toggles from the setting, not from the box as shown. Any value other than 0 becomes 0, so a
    // click on the indeterminate state switches off.
    UiApplyControlChange(ctx, page, control, UiGetControlValue(ctx, control) ? 0 : 1, 1);
    return 1;
}
