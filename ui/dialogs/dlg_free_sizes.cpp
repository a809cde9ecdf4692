// Feature module 3 of the interface module: the user paper-size dialog 1017 with its
// ten slots, the custom-size dialog 1041, the display-unit dialog 1013, the module's
// commands, and the user-size lists that printer set-up fills from the model INI.
#include "ui/dialogs/dlg_free_sizes.h"

#include "common/persist/persist.h"
#include "common/settings/stg_rules.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_refresh.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_item_kinds.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"

namespace {

// Dialog 1017.
constexpr WORD kSizeEdits[] = {CTLID_wdmFreeSizeLength,         CTLID_wdmFreeSizeWidth,
                               CTLID_FREESIZE_EDIT_LENGTH_INCH, CTLID_FREESIZE_EDIT_WIDTH_INCH,
                               CTLID_FREESIZE_EDIT_WIDTH_MISC,  CTLID_FREESIZE_EDIT_LENGTH_MISC};
constexpr WORD kSizeSpins[] = {CTLID_FREESIZE_SPIN_LENGTH_MM,   CTLID_FREESIZE_SPIN_WIDTH_MM,
                               CTLID_FREESIZE_SPIN_LENGTH_INCH, CTLID_FREESIZE_SPIN_WIDTH_INCH,
                               CTLID_FREESIZE_SPIN_WIDTH_MISC,  CTLID_FREESIZE_SPIN_LENGTH_MISC};
// Dialog 1041.
constexpr WORD kInputEdits[] = {CTLID_qdmPaperFreeSizeLength, CTLID_FREESIZE_INPUT_11, CTLID_FREESIZE_INPUT_12,
                                CTLID_qdmPaperFreeSizeWidth,  CTLID_FREESIZE_INPUT_13, CTLID_FREESIZE_INPUT_14};
constexpr WORD kInputSpins[] = {CTLID_FREESIZE_INPUT_01, CTLID_FREESIZE_INPUT_02, CTLID_FREESIZE_INPUT_03,
                                CTLID_FREESIZE_INPUT_04, CTLID_FREESIZE_INPUT_05, CTLID_FREESIZE_INPUT_06};
constexpr WORD kInputClampers[] = {CTLID_qdmPaperFreeSizeTray, CTLID_DIALOG_FREESIZE_INPUT_qdmPaperFreeSizeOrient_2701,
                                   CTLID_DIALOG_FREESIZE_INPUT_qdmPaperFreeSizeOrient_2702, CTLID_FREESIZE_INPUT_09};

// The slot count also acts as a readiness test: RenameEntries leaves a list alone unless it holds
// exactly this many entries, and InitEntryList refills one that does not.
constexpr int kSlots = 10;
// String id of slot 0. Slot n has id 109 + n, so the ten slots use 109 to 118, and DrawEntry gets
// the slot back by subtracting 109 from an entry's item data.
constexpr UINT kFirstSizeName = 109;
constexpr int kNameCch = 1025;
// The capacity given to CmnWideToAnsi for each of a slot's three name fields, so none of those
// fields may be smaller than this.
constexpr int kAnsiCch = 64;
constexpr int kSectionCch = 32;
constexpr WORD kCustomPaper = 256;
constexpr LONG kDeviceDpi = 1200;
constexpr WORD kUserSizeClass = 128;

// What a slot takes when the model INI has no value: 210 x 297 mm, tray 4, portrait.
constexpr int32_t kDefaultWidth = 9921;
// Worked out at 1200 dots per inch: 297 / 25.4 * 1200 = 14031.5, cut to 14031. In the same way 210
// mm gives 9921.
constexpr int32_t kDefaultLength = 14031;
constexpr int16_t kDefaultTray = 4;
constexpr int16_t kDefaultOrientation = 1;

// The edit items of a user size and the key names they have in every INI section.
constexpr WORD kUserSizeItems[] = {QDV_wdmFreeSizeWidth, QDV_wdmFreeSizeLength, QDV_wdmFreeSizeTray,
                                   QDV_wdmFreeSizeOrient};
// Runs parallel to kUserSizeItems. KeyOf uses one index for both arrays, and
// DlgResetFreeSizesToModel passes 0 to 3 for width, length, tray and orientation, so a change of
// order must be made in all three places.
constexpr const char16_t* kUserSizeKeys[] = {u"wdmFreeSizeWidth", u"wdmFreeSizeLength", u"wdmFreeSizeTray",
                                             u"wdmFreeSizeOrient"};

// The controls of dialog 1041 and the items commands 200 and 201 bind them to.
struct Binding {
    WORD control;
    WORD documentItem;
    WORD outputItem;
};
// Several controls share one item, for example 2682 to 2687 all show item 341 for the document and
// 345 for the output.
constexpr Binding kBindings[] = {
    {2682, 341, 345}, {2683, 341, 345}, {2684, 341, 345}, {2685, 341, 345}, {2686, 341, 345}, {2687, 341, 345},
    {2689, 340, 344}, {2690, 340, 344}, {2691, 340, 344}, {2692, 340, 344}, {2693, 340, 344}, {2694, 340, 344},
    {2697, 342, 346}, {2701, 343, 347}, {2702, 343, 347}, {3073, 1163, 1165}, {3074, 1163, 1165},
};

// Length and width items that command 202 keeps in order; the first pair is the edit set.
struct SizePair {
    WORD length;
    WORD width;
};
// The edit set has to stay first, because OrderSizes compares with element 0 to decide whether the
// current slot must be stored again.
constexpr SizePair kSizePairs[] = {{917, 916}, {341, 340}, {345, 344}};

template <size_t N>
bool In(const WORD (&ids)[N], WORD id) {
    for (WORD x : ids)
        if (x == id) return true;
    return false;
}

uint64_t Get(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

DlgFreeSizeStorage* StorageOf(void* storage) { return static_cast<DlgFreeSizeStorage*>(storage); }

// Reads the slot defensively: null storage, a negative value or one of 10 and above gives slot 0,
// so callers can use the result as an index without a check.
int CurrentSlot(void* storage) {
    DlgFreeSizeStorage* s = StorageOf(storage);
    return s && s->currentSlot >= 0 && s->currentSlot < kSlots ? s->currentSlot : 0;
}

// Stores the slot without a range check, since CurrentSlot checks on reading. Without storage
// nothing is remembered and slot 0 stays the current one.
void SetCurrentSlot(void* storage, int slot) {
    if (DlgFreeSizeStorage* s = StorageOf(storage)) s->currentSlot = slot;
}

ControlRecord* EntryList(SettingsContext* ctx, DialogRecord* page) {
    return StgFindControlById(ctx, page, CTLID_FREESIZE_01);
}

// The entries keep the slots' names and sizes as texts of their own (a list of the
// dialog is read by its texts): an entry whose slot is now named or sized otherwise
// takes its new text, in its place, with its data and the selection kept.
void RenameEntries(SettingsContext* ctx, HWND list) {
    // The loop addresses entries 0 to 9 by position, so a list that is not filled yet is left for
    // InitEntryList.
    if (SendMessageW(list, LB_GETCOUNT, 0, 0) != kSlots) return;
    auto* text = static_cast<LPWSTR>(StgAllocZero(kNameCch * sizeof(WCHAR)));
    auto* shown = static_cast<LPWSTR>(StgAllocZero(kNameCch * sizeof(WCHAR)));
    // Deleting an entry can drop the selection and move the scroll position, so both are noted
    // here and put back after the loop.
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    for (int n = 0; text && shown && n < kSlots; ++n) {
        const LRESULT data = SendMessageW(list, LB_GETITEMDATA, WPARAM(n), 0);
        StgLoadUiString(ctx, UINT(data), text, kNameCch, 1);
        shown[0] = 0;
        // The length excludes the terminator, so up to 1024 characters fit the buffer of 1025. A
        // longer text is not fetched: shown stays empty, and the entry counts as changed unless
        // its new text is empty too.
        if (SendMessageW(list, LB_GETTEXTLEN, WPARAM(n), 0) < kNameCch)
            SendMessageW(list, LB_GETTEXT, WPARAM(n), reinterpret_cast<LPARAM>(shown));
        // Unchanged entries are left untouched, so a repaint after each keystroke replaces only
        // the entry whose text differs.
        if (lstrcmpW(text, shown) == 0) continue;
        // Delete first, then insert at the same index: the list keeps its order, and
        // LB_INSERTSTRING does not sort. The new entry starts without item data, so the string id
        // read above is attached again.
        SendMessageW(list, LB_DELETESTRING, WPARAM(n), 0);
        const LRESULT at = SendMessageW(list, LB_INSERTSTRING, WPARAM(n), reinterpret_cast<LPARAM>(text));
        if (at >= 0) SendMessageW(list, LB_SETITEMDATA, WPARAM(at), data);
    }
    if (selected >= 0) SendMessageW(list, LB_SETCURSEL, WPARAM(selected), 0);
    if (top >= 0) SendMessageW(list, LB_SETTOPINDEX, WPARAM(top), 0);
    StgFree(shown);
    StgFree(text);
}

void RepaintList(SettingsContext* ctx, DialogRecord* page) {
    HWND list = UiControlWindow(EntryList(ctx, page));
    if (!list) return;
    // Only a list that stores strings can be compared by text. An owner-drawn list without
    // LBS_HASSTRINGS returns its item data for LB_GETTEXT, and for that one the invalidation alone
    // is enough, as DrawEntry loads the name afresh.
    if (GetWindowLongW(list, GWL_STYLE) & LBS_HASSTRINGS) RenameEntries(ctx, list);
    InvalidateRect(list, nullptr, TRUE);
}

void SelectEntry(SettingsContext* ctx, DialogRecord* page, int slot) {
    // LB_SETCURSEL sends no LBN_SELCHANGE, so selecting from code does not run EntryListCommand
    // and cannot swap the edit items.
    if (HWND list = UiControlWindow(EntryList(ctx, page))) SendMessageW(list, LB_SETCURSEL, WPARAM(slot), 0);
}

// The edit items into the current slot, the current slot selected and repainted.
void KeepEdits(SettingsContext* ctx, DialogRecord* page, void* storage) {
    int slot = CurrentSlot(storage);
    SelectEntry(ctx, page, slot);
    // The slot is written before the repaint, because the repaint loads the entry texts again and
    // has to find the new name and size.
    PrsItemsToFreeSizeSlot(ctx, slot);
    RepaintList(ctx, page);
}

// ---- Dialog 1017 ----

// The entry list always holds the ten slots' names, each with its string id as data.
int InitEntryList(SettingsContext* ctx, DialogRecord* page, ControlRecord* list, void* storage) {
    PrsLoadAllFreeSizes(ctx);
    HWND window = UiControlWindow(list);
    // A list that already holds ten entries is kept. Any other count is cleared first, so that
    // opening the dialog again cannot add duplicates.
    if (window && SendMessageW(window, LB_GETCOUNT, 0, 0) != kSlots) {
        SendMessageW(window, LB_RESETCONTENT, 0, 0);
        auto* text = static_cast<LPWSTR>(StgAllocZero(kNameCch * sizeof(WCHAR)));
        for (int n = 0; text && n < kSlots; ++n) {
            StgLoadUiString(ctx, kFirstSizeName + UINT(n), text, kNameCch, 1);
            LRESULT at = SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            // The data goes to the index LB_ADDSTRING returned, which need not be n if the list
            // sorts its entries.
            if (at >= 0) SendMessageW(window, LB_SETITEMDATA, WPARAM(at), LPARAM(kFirstSizeName + n));
        }
        StgFree(text);
    }
    SetCurrentSlot(storage, 0);
    if (window) SendMessageW(window, LB_SETCURSEL, 0, 0);
    // Slot 0 is loaded into the edit items before the control's command runs. The notification is
    // made up here because LB_SETCURSEL does not send one itself.
    PrsFreeSizeSlotToItems(ctx, 0);
    UiControlCommand(ctx, page, list, MAKEWPARAM(0, LBN_SELCHANGE), 0);
    return 1;
}

// One entry: the slot's decorated name on the colours of its state.
int DrawEntry(SettingsContext* ctx, ControlRecord* list, const DRAWITEMSTRUCT* item, void* storage) {
    // An action of focus change alone is answered without drawing, and so is an entry without
    // data, which is what an empty list passes.
    if (!item || !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || item->itemData == 0) return 1;
    HDC dc = item->hDC;
    int background, foreground;
    // Any of these bits being set selects the grey colours, so here a non-zero result stands for a
    // control that cannot be used.
    if ((list->state & UI_CONTROL_ENABLED_BITS) != 0) {
        background = COLOR_BTNFACE, foreground = COLOR_GRAYTEXT;
    } else if (int64_t(item->itemData) - int64_t(kFirstSizeName) == CurrentSlot(storage)) {
        background = COLOR_HIGHLIGHT, foreground = COLOR_HIGHLIGHTTEXT;
    } else {
        background = COLOR_WINDOW, foreground = COLOR_MENUTEXT;
    }
    WCHAR text[kNameCch] = {};
    StgLoadUiString(ctx, UINT(item->itemData), text, kNameCch, 1);
    COLORREF oldBackground = SetBkColor(dc, GetSysColor(background));
    SetTextColor(dc, GetSysColor(foreground));
    RECT area = item->rcItem;
    FillRect(dc, &area, GetSysColorBrush(background));
    // DT_NOPREFIX makes an ampersand in a size name appear as typed instead of underlining the
    // next character.
    DrawTextW(dc, text, -1, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
    SetBkColor(dc, oldBackground);
    // DrawFocusRect works by XOR, so it has to come after the fill: on a fresh background it shows
    // the frame, while a second call on the same pixels would erase it.
    if ((item->itemState & ODS_FOCUS) || (item->itemAction & ODA_FOCUS)) DrawFocusRect(dc, &area);
    return 1;
}

int EntryListCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* list, WPARAM wParam, LPARAM lParam,
                     void* storage) {
    HWND window = UiControlWindow(list);
    switch (HIWORD(wParam)) {
    case LBN_SELCHANGE: {
        UiControlCommand(ctx, page, list, wParam, lParam);
        // The edit items still belong to the slot being left, so they are stored there before the
        // new selection is read. Going from slot 2 to slot 5 writes slot 2, makes 5 current and
        // then loads slot 5; loading first would lose the last edits of slot 2.
        PrsItemsToFreeSizeSlot(ctx, CurrentSlot(storage));
        LRESULT selected = window ? SendMessageW(window, LB_GETCURSEL, 0, 0) : LB_ERR;
        // With no selection (LB_ERR) the current slot and the edit items stay as they are, yet the
        // message still counts as handled.
        if (selected >= 0 && selected < kSlots) {
            SetCurrentSlot(storage, int(selected));
            PrsFreeSizeSlotToItems(ctx, int(selected));
            // The control's command runs a second time because the edit items now hold the values
            // of the newly chosen slot.
            UiControlCommand(ctx, page, list, wParam, lParam);
            RepaintList(ctx, page);
            UiRefreshPage(ctx, page, 0);
        }
        return 1;
    }
    case LBN_SETFOCUS:
        if (window && StorageOf(storage) && StorageOf(storage)->currentSlot >= 0) {
            // The list stays where it is scrolled: the focus comes with a click, which
            // picks the entry under it once the focus is taken.
            const LRESULT top = SendMessageW(window, LB_GETTOPINDEX, 0, 0);
            SendMessageW(window, LB_SETCURSEL, WPARAM(CurrentSlot(storage)), 0);
            if (top >= 0) SendMessageW(window, LB_SETTOPINDEX, WPARAM(top), 0);
            if (HWND pageWindow = static_cast<HWND>(page->page)) {
                // Both messages are sent, not posted, so the page window has dealt with the press
                // and the release at its point 0,0 before this handler returns.
                SendMessageW(pageWindow, WM_LBUTTONDOWN, MK_LBUTTON, 0);
                SendMessageW(pageWindow, WM_LBUTTONUP, 0, 0);
            }
        }
        return 1;
    case LBN_KILLFOCUS:
        return 1;
    default:
        return 0;
    }
}

// The Default button: every slot from the model, each passed through the edit items
// as the button's own change, then slot 0 current.
int DefaultButton(SettingsContext* ctx, DialogRecord* page, ControlRecord* button, WPARAM wParam, LPARAM lParam,
                  void* storage) {
    // This changes only the slots. The edit items still hold the old size until the loop below
    // loads them from each slot in turn.
    DlgResetFreeSizesToModel(ctx);
    for (int n = 0; n < kSlots; ++n) {
        PrsFreeSizeSlotToItems(ctx, n);
        UiControlCommand(ctx, page, button, wParam, lParam);
        SetCurrentSlot(storage, n);
        PrsItemsToFreeSizeSlot(ctx, n);
    }
    SelectEntry(ctx, page, 0);
    SetCurrentSlot(storage, 0);
    // After the loop the edit items hold slot 9. Without loading slot 0 again, the next edit would
    // store the values of slot 9 in slot 0.
    PrsFreeSizeSlotToItems(ctx, 0);
    RepaintList(ctx, page);
    UiRefreshPage(ctx, page, 0);
    return 1;
}

// The tray list: the change is the tray list's own; the slot selected in the entry list
// keeps the edit items as they are before and after it, so that a tray chosen last is
// not lost when the dialog closes.
int TrayListCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* tray, WPARAM wParam, LPARAM lParam) {
    HWND list = UiControlWindow(EntryList(ctx, page));
    LRESULT selected = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (selected < 0 || selected >= kSlots) return 0;
    // This runs for every notification of the tray list, before the test for CBN_SELCHANGE; the
    // others then go on as unhandled. The slot comes from the list's selection, not from the
    // storage.
    PrsItemsToFreeSizeSlot(ctx, int(selected));
    if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
    INT_PTR result = UiControlCommand(ctx, page, tray, wParam, lParam);
    PrsItemsToFreeSizeSlot(ctx, int(selected));
    return result ? 1 : 0;
}

int HandleFreeSizeDialog(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam, void* storage) {
    if (!control) return 0;
    // A command is accepted only when its id matches the control record handed in, so no branch
    // below acts on another control's notification.
    if (message == WM_COMMAND && LOWORD(wParam) != control->controlId) return 0;
    WORD id = control->controlId;
    if (id == CTLID_FREESIZE_01) {
        if (message == WM_INITDIALOG) return InitEntryList(ctx, page, control, storage);
        if (message == WM_DRAWITEM)
            return DrawEntry(ctx, control, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), storage);
        if (message == WM_COMMAND) return EntryListCommand(ctx, page, control, wParam, lParam, storage);
        return 0;
    }
    if (id == CTLID_wdmFreeSizeName || In(kSizeEdits, id)) {
        if (message != WM_COMMAND || (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE)) return 0;
        // The control's own processing comes first and brings the typed text into the edit items,
        // which KeepEdits then copies into the slot. EN_CHANGE is included, so the slot follows
        // each change and not just the loss of focus.
        UiControlCommand(ctx, page, control, wParam, lParam);
        KeepEdits(ctx, page, storage);
        return 1;
    }
    if (In(kSizeSpins, id)) {
        // For WM_VSCROLL lParam is the window of the scrolling control, so this lets through only
        // the spin that belongs to this record.
        if (message != WM_VSCROLL || reinterpret_cast<HWND>(lParam) != UiControlWindow(control)) return 0;
        UiControlMessage(ctx, page, control, message, wParam, lParam);
        KeepEdits(ctx, page, storage);
        return 1;
    }
    if (message != WM_COMMAND) return 0;
    if (id == CTLID_wdmFreeSizeTray) return TrayListCommand(ctx, page, control, wParam, lParam);
    if (id == CTLID_FREESIZE_BUTTON_DEFAULT) return DefaultButton(ctx, page, control, wParam, lParam, storage);
    return 0;
}

// ---- Dialog 1041 ----

int HandleFreeSizeInputDialog(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                              WPARAM wParam, LPARAM lParam) {
    if (!control) return 0;
    WORD id = control->controlId;
    // Unlike dialog 1017, this dialog has no slots: edits and spins go to whatever items
    // BindInputControls attached, and nothing is stored beyond that.
    if (In(kInputEdits, id)) {
        if (message != WM_COMMAND || LOWORD(wParam) != id) return 0;
        if (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE) return 0;
        UiControlCommand(ctx, page, control, wParam, lParam);
        return 1;
    }
    if (In(kInputSpins, id)) {
        if (message != WM_VSCROLL || reinterpret_cast<HWND>(lParam) != UiControlWindow(control)) return 0;
        UiControlMessage(ctx, page, control, message, wParam, lParam);
        return 1;
    }
    // Only an inch custom size with input type 1 needs the extra clamping. In any other case the
    // answer is 0 and the message is left to the caller.
    if (In(kInputClampers, id) && message == WM_COMMAND && LOWORD(wParam) == id && StgIsInchCustomPaper(ctx) &&
        Get(ctx, QDV_wdmInputFreeSizeType) == 1) {
        // The control's change has to reach its item before the clamp, which would otherwise work
        // on the previous value.
        UiControlCommand(ctx, page, control, wParam, lParam);
        ExtClampCustomPaperItems(ctx);
        return 1;
    }
    return 0;
}

// ---- Dialog 1013 ----

ControlRecord* LimitOption(SettingsContext* ctx, BOOL length) {
    return ExtFindPaperLimitOption(ctx, StgFindDialog(ctx, DLGID_DIALOG_FREESIZE_INPUT), length);
}

// One dimension of the document's custom size shown in 0.01 inch after the unit
// became inch: the device value converted directly when it is the limit's default,
// else through whole 0.1 mm, truncated, held within the limit option.
void ToInch(SettingsContext* ctx, WORD dotsItem, WORD inchItem, BOOL length) {
    auto dots = LONG(Get(ctx, dotsItem));
    LONG inch;
    if (DlgIsLimitDefault(ctx, dots, length)) {
        inch = LONG(StgItemToUserUnits(ctx, 0, dots));
    } else {
        LONG tenthMm = LONG(StgDotsToUserUnits(STG_UNIT_TENTH_MM, dots, kDeviceDpi));
        // Example: 2100 tenths of a millimetre give 210000 / 254 = 826.8, cut to 826, which is
        // 8.26 inch. The 64-bit product cannot overflow for any 32-bit size.
        inch = LONG(int64_t(tenthMm) * 100 / 254);
        LONG low = 0, high = 0;
        ControlRecord* option = LimitOption(ctx, length);
        if (option &&
            DlgGetOptionLimitsInUnits(ctx, StgFindDialog(ctx, DLGID_DIALOG_FREESIZE_INPUT), option, &low, &high)) {
            if (inch > high) inch = high;
            if (inch < low) inch = low;
        }
    }
    // The cast through uint32_t keeps a negative value from being sign-extended into the upper
    // half of the 64-bit item value.
    StgSetItemValue(ctx, inchItem, uint64_t(uint32_t(inch)));
}

// The same back to the device value after the unit became 0.1 mm: the smallest whole
// 0.1 mm that shows the 0.01 inch value again, as an even device value within the
// limit option.
void ToMetric(SettingsContext* ctx, WORD dotsItem, WORD inchItem, BOOL length) {
    auto dots = LONG(Get(ctx, dotsItem));
    // A size equal to the limit's default keeps its exact device value, which a trip through
    // rounded display units could change.
    if (DlgIsLimitDefault(ctx, dots, length)) return;
    int64_t inch = int64_t(uint32_t(Get(ctx, inchItem)));
    // The division cuts, so the loop below adds the missing step. For 826: 826 * 254 / 100 = 2098,
    // which shows as 825, so it moves to 2099, which shows as 826. One step at most is needed.
    int64_t tenthMm = inch * 254 / 100;
    while (tenthMm * 100 / 254 < inch) ++tenthMm;
    LONG value = LONG(StgUserUnitsToItem(ctx, 0, LONG(tenthMm)));
    LONG low = 0, high = 0;
    ControlRecord* option = LimitOption(ctx, length);
    if (option &&
        DlgGetOptionLimitsInUnits(ctx, StgFindDialog(ctx, DLGID_DIALOG_FREESIZE_INPUT), option, &low, &high)) {
        // The limits arrive in display units and are turned into device units here, because value
        // is already a device value.
        LONG lowDots = LONG(StgUserUnitsToItem(ctx, 0, low));
        LONG highDots = LONG(StgUserUnitsToItem(ctx, 0, high));
        if (value > highDots) value = highDots;
        if (value < lowDots) value = lowDots;
    }
    StgSetItemValue(ctx, dotsItem, uint64_t(uint32_t(value)));
}

// OK of the unit dialog: a changed unit carries the document's custom size across.
int UnitDialogOk(SettingsContext* ctx) {
    uint64_t unit = Get(ctx, QDV_qdmDspUnit);
    // Without a change of unit nothing is converted, so pressing OK repeatedly cannot make the
    // size drift through rounding. Every path of this function answers 0, which leaves the OK
    // press to the caller's normal handling.
    if ((Get(ctx, QDV_wdmDspUnit) & 0xFF) == unit) return 0;
    // The new unit is stored before the sizes are converted, as ToInch and ToMetric are written to
    // run after the change.
    StgSetItemValue(ctx, QDV_wdmDspUnit, unit & 0xFF);
    if (Get(ctx, QDV_dmPaperSize) != kCustomPaper || Get(ctx, QDV_wdmInputFreeSizeType) != 1) return 0;
    // Unit 0 is the metric one; any other value takes the inch path. Both paths handle length and
    // width separately, since each has its own limit option.
    if (unit != 0) {
        ToInch(ctx, QDV_qdmPaperFreeSizeLength, QDV_qdmPaperINCHLength, TRUE);
        ToInch(ctx, QDV_qdmPaperFreeSizeWidth, QDV_qdmPaperINCHWidth, FALSE);
    } else {
        ToMetric(ctx, QDV_qdmPaperFreeSizeLength, QDV_qdmPaperINCHLength, TRUE);
        ToMetric(ctx, QDV_qdmPaperFreeSizeWidth, QDV_qdmPaperINCHWidth, FALSE);
    }
    return 0;
}

// ---- Commands ----

void BindInputControls(SettingsContext* ctx, bool document) {
    // The document and the output paper share this one dialog, so the binding has to be set for
    // the right side before the dialog is used. Control 2689, for instance, gets item 340 for the
    // document and 344 for the output.
    DialogRecord* dialog = StgFindDialog(ctx, DLGID_DIALOG_FREESIZE_INPUT);
    if (!dialog) return;
    for (const Binding& row : kBindings) {
        if (ControlRecord* control = StgFindControlById(ctx, dialog, row.control))
            control->item = StgFindItem(ctx, document ? row.documentItem : row.outputItem);
    }
}

// Swaps each pair whose length is below its width: 9921 by 14031 becomes length 14031 and width
// 9921. Equal sides stay as they are.
void OrderSizes(SettingsContext* ctx, void* storage) {
    for (const SizePair& pair : kSizePairs) {
        auto length = uint32_t(Get(ctx, pair.length));
        auto width = uint32_t(Get(ctx, pair.width));
        if (length >= width) continue;
        StgSetItemValue(ctx, pair.length, width);
        StgSetItemValue(ctx, pair.width, length);
        // The current slot holds a copy of the edit set, so a swap there is stored again;
        // otherwise the slot would keep the sides in the old order.
        if (pair.length == kSizePairs[0].length) PrsItemsToFreeSizeSlot(ctx, CurrentSlot(storage));
    }
    if (!StgIsInchCustomPaper(ctx) || Get(ctx, QDV_wdmInputFreeSizeType) != 1) return;
    // The inch sizes are items of their own and do not follow the device values, so they need the
    // same swap while an inch custom size is in use.
    auto length = uint32_t(Get(ctx, QDV_qdmPaperINCHLength));
    auto width = uint32_t(Get(ctx, QDV_qdmPaperINCHWidth));
    if (length >= width) return;
    StgSetItemValue(ctx, QDV_qdmPaperINCHLength, width);
    StgSetItemValue(ctx, QDV_qdmPaperINCHWidth, length);
}

// "FreeSize%d%s" of slot n into a buffer of kSectionCch characters.
void SlotSection(SettingsContext* ctx, int n, LPWSTR section) { PrsFormatFreeSizeSection(section, DWORD(n), ctx); }

LPCWSTR KeyOf(SettingsContext* ctx, int k) {
    // The item's own key name wins; the fixed name steps in when it is null or empty. Index k must
    // be 0 to 3.
    LPCWSTR key = StgGetItemKeyName(ctx, kUserSizeItems[k]);
    return key && key[0] ? key : kUserSizeKeys[k];
}

}  // namespace

// Chooses the handler by dialog id. The unit dialog is served only for IDOK arriving without a
// control record; 0 means that the message was not handled here.
int DlgUserSizeHook(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                    LPARAM lParam, void* storage) {
    if (!ctx || !page) return 0;
    switch (page->id) {
    case DLGID_DIALOG_FREESIZE:
        return HandleFreeSizeDialog(ctx, page, control, message, wParam, lParam, storage);
    case DLGID_DIALOG_FREESIZE_INPUT:
        return HandleFreeSizeInputDialog(ctx, page, control, message, wParam, lParam);
    case DLGID_DIALOG_UNIT:
        if (!control && message == WM_COMMAND && LOWORD(wParam) == IDOK) return UnitDialogOk(ctx);
        return 0;
    default:
        return 0;
    }
}

// Commands 200 to 205 answer 1 even if they found nothing to do, for example when dialog 1041 does
// not exist. Only an unknown number answers 0.
int DlgFreeSizeCommand(SettingsContext* ctx, WORD command, void* storage) {
    switch (command) {
    case 200:
    case 201:
        BindInputControls(ctx, command == 200);
        return 1;
    case 202:
        OrderSizes(ctx, storage);
        return 1;
    case 203:
        UiGetFreeSizeTray(ctx, WORD(Get(ctx, QDV_dmPaperSize)), 1);
        return 1;
    case 204:
        UiGetFreeSizeTray(ctx, WORD(Get(ctx, QDV_qdmOutPaperSize)), 1);
        return 1;
    case 205:
        PrsItemsToFreeSizeSlot(ctx, CurrentSlot(storage));
        return 1;
    default:
        return 0;
    }
}

// The maximum comes before the minimum here, the reverse of DlgGetOptionLimitsInUnits. Both are
// pointers to 32-bit values, so take care when changing from one call to the other.
int DlgGetFreeSizeRange(SettingsContext* ctx, const ControlRecord* control, int32_t* maximum, int32_t* minimum) {
    return ExtGetOptionPaperLimits(ctx, control, maximum, minimum);
}

// Answers FALSE when the limit option is absent, has no node or is not numeric, which sends ToInch
// and ToMetric down their converting path.
BOOL DlgIsLimitDefault(SettingsContext* ctx, int32_t value, BOOL length) {
    ControlRecord* option = LimitOption(ctx, length);
    const BYTE* node = option ? static_cast<const BYTE*>(option->node) : nullptr;
    if (!node || MdlKindOf(MdlNodeKindWord(node)) != MDL_KIND_NUMERIC) return FALSE;
    return MdlNumericDefault(MdlNodeData(node)) == value ? TRUE : FALSE;
}

// Tries the option's paper limits first and falls back to the range of a numeric node. On 0
// neither output has been written, so callers must test the result before using them.
int DlgGetOptionLimitsInUnits(SettingsContext* ctx, DialogRecord*, const ControlRecord* control, LONG* minimum,
                              LONG* maximum) {
    if (!control || !minimum || !maximum) return 0;
    int32_t high = 0, low = 0;
    if (ExtGetOptionPaperLimits(ctx, control, &high, &low)) {
        *minimum = LONG(StgItemToUserUnits(ctx, 0, low));
        *maximum = LONG(StgItemToUserUnits(ctx, 0, high));
        return 1;
    }
    const BYTE* node = static_cast<const BYTE*>(control->node);
    if (!node || MdlKindOf(MdlNodeKindWord(node)) != MDL_KIND_NUMERIC) return 0;
    const BYTE* values = MdlNodeData(node);
    LONG nodeMin = MdlNumericMinimum(values), nodeMax = MdlNumericMaximum(values);
    // The display value converted back must stay within the node's range.
    LONG shownMin = LONG(StgItemToUserUnits(ctx, 0, nodeMin));
    // Rounding may show a limit that lies outside the range once converted back. If a node maximum
    // of 1000 were shown as 212 and 212 meant 1001, the loop would give 211; the minimum is moved
    // up in the same way.
    LONG shownMax = LONG(StgItemToUserUnits(ctx, 0, nodeMax));
    while (shownMax > 0 && LONG(StgUserUnitsToItem(ctx, 0, shownMax)) > nodeMax) --shownMax;
    while (LONG(StgUserUnitsToItem(ctx, 0, shownMin)) < nodeMin) ++shownMin;
    *minimum = shownMin;
    *maximum = shownMax;
    return 1;
}

LPWSTR DlgGetUiLanguageSection(SettingsContext* ctx) { return CmnGetUiLanguageCode(ctx); }

// Rebuilds the slots in memory only: neither the edit items nor an INI file is written. A caller
// that shows the sizes has to load a slot into the edit items afterwards, as DefaultButton does.
void DlgResetFreeSizesToModel(SettingsContext* ctx) {
    auto* text = static_cast<LPWSTR>(StgAllocZero(CMN_PATH_CCH * sizeof(WCHAR)));
    if (!text) return;
    LPCWSTR modelIni = CmnGetModelIniPath(ctx);
    for (int n = 0; n < kSlots; ++n) {
        FreeSizeSlot* slot = PrsGetFreeSizeSlot(ctx, n);
        if (!slot) break;
        StgLoadUiString(ctx, kFirstSizeName + UINT(n), text, CMN_PATH_CCH, 0);
        CmnWideToAnsi(slot->userName, text, kAnsiCch);
        CmnWideToAnsi(slot->displayName, text, kAnsiCch);
        // The last argument 1 asks for the form of the text that the entry list shows; the two
        // names above take the form for 0.
        StgLoadUiString(ctx, kFirstSizeName + UINT(n), text, CMN_PATH_CCH, 1);
        CmnWideToAnsi(slot->displayName2, text, kAnsiCch);
        WCHAR section[kSectionCch];
        SlotSection(ctx, n, section);
        bool model = modelIni && modelIni[0];
        // A key absent from the model INI and a model without an INI end in the same default, so
        // every slot reached gets a complete size.
        slot->width = model ? int32_t(CmnIniGetInt(section, KeyOf(ctx, 0), kDefaultWidth, modelIni)) : kDefaultWidth;
        slot->length = model ? int32_t(CmnIniGetInt(section, KeyOf(ctx, 1), kDefaultLength, modelIni)) : kDefaultLength;
        slot->tray = model ? int16_t(CmnIniGetInt(section, KeyOf(ctx, 2), kDefaultTray, modelIni)) : kDefaultTray;
        slot->orientation =
            model ? int16_t(CmnIniGetInt(section, KeyOf(ctx, 3), kDefaultOrientation, modelIni)) : kDefaultOrientation;
    }
    StgFree(text);
}

// Writes the slots held in memory to their sections. The history push and pop bracket the loop
// because it overwrites the edit items ten times, and those belong to the slot the user is working
// on.
void DlgRefreshFreeSizeSlots(SettingsContext* ctx) {
    if (!ctx) return;
    // Each slot passes through the edit items on its way to its section.
    StgPushHistory(ctx);
    for (int slot = 0; slot < kSlots; ++slot) {
        PrsFreeSizeSlotToItems(ctx, slot);
        PrsSaveFreeSize(ctx, slot);
    }
    StgPopHistory(ctx, 1);
}

// Differs from DlgRefreshFreeSizeSlots in its source: each size is loaded again by PrsLoadFreeSize
// instead of being taken from the slot in memory. Load and save alternate, one slot at a time.
void DlgResaveFreeSizes(SettingsContext* ctx) {
    if (!ctx) return;
    StgPushHistory(ctx);
    for (int slot = 0; slot < kSlots; ++slot) {
        PrsLoadFreeSize(ctx, slot);
        PrsSaveFreeSize(ctx, slot);
    }
    StgPopHistory(ctx, 1);
}

// Answers 10 or 0, so test for non-zero and not for 1. Only a count of exactly 10 is full: 9, 11
// or a missing key gives 0.
int DlgIsFreeSizeListFull(SettingsContext* ctx) {
    LPCWSTR modelIni = CmnGetModelIniPath(ctx);
    LPCWSTR section = DlgGetUiLanguageSection(ctx);
    if (!modelIni || !modelIni[0] || !section) return 0;
    return CmnIniGetInt(section, u"FreeSizeCount", 0, modelIni) == UINT(kSlots) ? kSlots : 0;
}

// Writes to the settings INI, whereas DlgIsFreeSizeListFull reads its count from the model INI.
// FALSE is returned when the path or the language section is not available.
BOOL DlgWriteFreeSizeCount(SettingsContext* ctx, int count) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    LPCWSTR section = DlgGetUiLanguageSection(ctx);
    if (!ini || !ini[0] || !section) return FALSE;
    // Sixteen characters hold any int: the longest, -2147483648, takes 11 and the terminator.
    WCHAR number[16];
    wsprintfW(number, u"%d", count);
    return CmnIniWriteString(section, u"FreeSizeCount", number, ini);
}

void DlgLoadFreeSizeByIndex(SettingsContext* ctx, int n) {
    WCHAR section[kSectionCch];
    SlotSection(ctx, n, section);
    DlgLoadModelIniSection(ctx, section);
}

// PrsLoadSettingsIni takes no section argument, so the section name is put in the place of the
// context's printer name for the length of the call. The buffer behind CmnGetPrinterName must
// therefore be writable and hold STG_PRINTER_NAME_CCH characters.
void DlgLoadModelIniSection(SettingsContext* ctx, LPCWSTR section) {
    LPWSTR printer = ctx ? CmnGetPrinterName(ctx) : nullptr;
    LPCWSTR modelIni = ctx ? CmnGetModelIniPath(ctx) : nullptr;
    if (!printer || !section || !modelIni || !modelIni[0]) return;
    WCHAR saved[STG_PRINTER_NAME_CCH];
    // A copy is needed because the next line overwrites the very buffer that printer points to.
    lstrcpynW(saved, printer, STG_PRINTER_NAME_CCH);
    lstrcpynW(printer, section, STG_PRINTER_NAME_CCH);
    // Name, width and length are emptied first, so a section without these keys does not leave the
    // previous size standing. Tray and orientation are not reset.
    if (ItemDescriptor* name = StgFindItem(ctx, QDV_wdmFreeSizeName)) StgWriteItemText(ctx, name, u"");
    StgSetItemValue(ctx, QDV_wdmFreeSizeWidth, 0);
    StgSetItemValue(ctx, QDV_wdmFreeSizeLength, 0);
    PrsLoadSettingsIni(ctx->printer, modelIni, kUserSizeClass, ctx);
    // Puts the printer name back. No return may be added between the overwrite and this line, or
    // the context would go on under the section's name.
    lstrcpynW(printer, saved, STG_PRINTER_NAME_CCH);
}
