// The item-kind table, the kind-data and cell lookups, and the dispatch of
// initialisation, updates, commands and messages to a control's kind.
#include "ui/engine/ui_item_kinds.h"

#include "data/dialog_ids.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_proc.h"
#include "ui/engine/ui_kind_handlers.h"

namespace {

// The hook message that stands for a control update.
constexpr UINT kUpdateMessage = 15;
// Each row gives the kind's code, its click handler, then the init, update, command and message
// handlers and the window procedure. A null handler is allowed: the dispatchers below then do
// nothing or answer 0. They don't call the click handler themselves; it is reached through the
// row. Keep one row per code, because the lookup stops at the first match.
constexpr ItemKindHandler kKinds[] = {
    {UI_KIND_LABEL, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_PICTURE, UiPictureClick, nullptr, UiInvalidateControl, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_PICTURE_OPTION, UiPictureClick, nullptr, UiUpdatePictureOption, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_LABEL_4, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_LABEL_5, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_LABEL_6, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_BUTTON, nullptr, UiInitCodeButton, UiUpdateLabel, UiButtonCommand, UiButtonMessage, UiButtonWindowProc},
    {UI_KIND_TWO_LINE_BUTTON, nullptr, UiInitTwoLineButton, UiUpdateLabel, UiButtonCommand, UiButtonMessage,
     UiButtonWindowProc},
    {UI_KIND_CHECK_BOX, UiCheckBoxClick, nullptr, UiUpdateCheckBox, UiCheckBoxCommand, nullptr, UiItemWindowProc},
    {UI_KIND_RADIO, UiRadioClick, nullptr, UiUpdateRadio, UiRadioCommand, nullptr, UiItemWindowProc},
    {UI_KIND_LIST, nullptr, UiFillListBox, UiSelectListByValue, UiListCommand, nullptr, UiItemWindowProc},
    {UI_KIND_COMBO, nullptr, UiFillComboBox, UiSelectComboByValue, UiComboCommand, nullptr, UiItemWindowProc},
    {UI_KIND_LABEL_44, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_LABEL_45, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_LABEL_46, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_PICTURE_LIST, nullptr, UiFillOwnerDrawnList, nullptr, UiListCommand, UiOwnerDrawnListMessage,
     UiItemWindowProc},
    {UI_KIND_PICTURE_COMBO, nullptr, UiFillComboBox, UiUpdateOwnerDrawnCombo, UiComboCommand, UiDrawComboItem,
     UiItemWindowProc},
    {UI_KIND_CHECK_LIST, nullptr, UiFillOwnerDrawnList, nullptr, UiListCommand, UiCheckListMessage, UiItemWindowProc},
    {UI_KIND_PRESET_LIST, nullptr, UiFillPresetList, nullptr, UiPresetListCommand, UiPresetListMessage,
     UiItemWindowProc},
    {UI_KIND_TEXT_FIELD, nullptr, UiInitTextField, UiUpdateTextField, UiTextFieldCommand, nullptr, UiItemWindowProc},
    {UI_KIND_TEXT_FIELD_62, nullptr, UiInitTextField, UiUpdateTextField, UiTextFieldCommand, nullptr, UiItemWindowProc},
    {UI_KIND_NUMBER_FIELD, nullptr, UiInitNumberField, UiUpdateNumberField, UiNumberFieldCommand, UiNumberFieldMessage,
     UiItemWindowProc},
    {UI_KIND_SPIN, nullptr, UiInitSpinBar, UiUpdateSpinBar, nullptr, UiSpinBarMessage, UiItemWindowProc},
    {UI_KIND_LABEL_64, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_LABEL_65, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_SPIN_BAR, nullptr, UiInitSpinBar, UiUpdateSpinBar, nullptr, UiSpinBarMessage, UiItemWindowProc},
    {UI_KIND_SLIDER, nullptr, UiInitSlider, UiUpdateSlider, nullptr, UiSliderMessage, UiItemWindowProc},
    {UI_KIND_LABEL_83, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_PICTURE_SLIDER, nullptr, UiInitSlider, UiUpdatePictureSlider, nullptr, UiSliderMessage, UiItemWindowProc},
    {UI_KIND_TRACKBAR, nullptr, UiInitTrackbar, UiUpdateTrackbar, nullptr, UiTrackbarMessage, UiItemWindowProc},
    {UI_KIND_LABEL_101, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_LABEL_102, nullptr, nullptr, UiUpdateLabel, nullptr, nullptr, UiItemWindowProc},
    {UI_KIND_TAB, nullptr, UiInitTabControl, nullptr, nullptr, UiTabMessage, UiItemWindowProc},
    {UI_KIND_DIALOG_TREE, nullptr, UiFillDialogTree, nullptr, nullptr, UiIgnoreMessage, UiItemWindowProc},
};
constexpr int kKindCount = int(sizeof kKinds / sizeof kKinds[0]);
// Stops the build when a row is added or lost without this number being changed on purpose.
static_assert(kKindCount == 34);

// Cell sizes of owner-drawn items; the first row of an id counts.
constexpr ControlCellRow kCells[] = {
    {2001, 108, 107}, {2139, 108, 107},                                                          //
    {2085, 77, 78},   {2466, 77, 78},   {2087, 91, 51},   {2467, 91, 51},                        //
    {2100, 49, 42},   {2476, 49, 42},   {2102, 49, 42},   {2477, 49, 42},                        //
    {2134, 42, 42},   {2457, 42, 42},                                                            //
    {2164, 16, 16},   {2385, 16, 16},   {2384, 16, 16},   {2364, 16, 16},   {2709, 16, 16},      //
    {2303, 16, 16},   {2713, 16, 16},   {2813, 16, 16},   {2752, 16, 16},   {2781, 16, 16},      //
    {2771, 16, 16},   {2791, 16, 16},   {2800, 16, 16},   {2817, 16, 16},                        //
    {1121, 0, 0},     {1137, 0, 0},                                                              //
    {2009, 16, 14},   {2007, 16, 14},   {2011, 16, 14},   {2017, 16, 14},   {2023, 16, 14},      //
    {2032, 16, 14},   {2013, 16, 14},   {2036, 16, 14},   {2041, 16, 14},   {2044, 16, 14},      //
    {2053, 16, 14},   {2070, 16, 14},   {2064, 16, 14},   {2066, 16, 14},   {2078, 16, 14},      //
    {2083, 16, 14},   {2089, 16, 14},   {2095, 16, 14},   {2895, 16, 14},   {2109, 16, 14},      //
    {2117, 16, 14},   {3027, 16, 14},   {2135, 16, 14},   {2152, 16, 14},   {2617, 16, 14},      //
    {2168, 16, 14},   {2170, 16, 14},   {2217, 16, 14},   {2632, 16, 14},   {2256, 16, 14},      //
    {2260, 16, 14},   {2572, 16, 14},   {2574, 16, 14},   {2251, 16, 14},   {2253, 16, 14},      //
    {2258, 16, 14},   {2278, 16, 14},   {2885, 16, 14},   {2305, 16, 14},   {2314, 16, 14},      //
    {2316, 16, 14},   {2318, 16, 14},   {2320, 16, 14},   {2334, 16, 14},   {2647, 16, 14},      //
    {2653, 16, 14},   {2655, 16, 14},   {2658, 16, 14},   {2660, 16, 14},   {2663, 16, 14},      //
    {2665, 16, 14},   {3184, 16, 14},   {2349, 16, 14},   {2440, 16, 14},   {2861, 16, 14},      //
    {2443, 16, 14},   {2863, 16, 14},   {2485, 16, 14},   {2484, 16, 14},   {2491, 16, 14},      //
    {2697, 16, 14},   {2865, 16, 14},   {2867, 16, 14},   {2846, 16, 14},   {2855, 16, 14},      //
    {2921, 16, 14},   {2912, 16, 14},   {2914, 16, 14},   {2937, 16, 14},   {2941, 16, 14},      //
    {2948, 16, 14},   {2950, 16, 14},   {2958, 16, 14},   {3029, 16, 14},   {3100, 16, 14},      //
    {3105, 16, 14},   {3112, 16, 14},   {3138, 16, 14},   {3132, 16, 14},   {3134, 16, 14},      //
    {3148, 16, 14},   {3223, 16, 14},   {3227, 16, 14},   {3225, 16, 14},                        //
    {0, 0, 0},
};

// Accepts a null control, so UiControlCommand can do without a check of its own.
const ItemKindHandler* KindOf(const ControlRecord* control) {
    return control ? UiFindItemKind(control->kind) : nullptr;
}

// A handled command or message repaints the page, so that its pictures and previews
// follow the change.
void RepaintPage(const DialogRecord* page) {
    // The message is posted, not sent, so the page handles it after the current handler has
    // returned. Nothing is invalidated here.
    if (page && page->page) PostMessageW(static_cast<HWND>(page->page), WM_PAINT, 0, 0);
}

}  // namespace

// The table is constant and has no closing row, so a caller that walks it needs the count.
const ItemKindHandler* UiGetItemKindTable(int* count) {
    if (count) *count = kKindCount;
    return kKinds;
}

// A kind without a row gives null, which the dispatchers treat as a control with no handlers.
const ItemKindHandler* UiFindItemKind(WORD kind) {
    for (const ItemKindHandler& row : kKinds)
        if (WORD(row.code) == kind) return &row;
    return nullptr;
}

// Kind data begins with a 16-bit tag naming its layout. The block is returned, tag included, only
// when the tag equals subKind, so a caller can't read it as the wrong layout by accident. A null
// answer covers a missing control, missing data and a different tag.
const void* UiGetControlKindData(const ControlRecord* control, WORD subKind) {
    if (!control || !control->kindData) return nullptr;
    return *static_cast<const uint16_t*>(control->kindData) == subKind ? control->kindData : nullptr;
}

// The row with control 0 ends the walk before any comparison, so id 0 is never found. A row that
// is found may still hold zero sizes, as 1121 and 1137 do, so check them before dividing by them,
// as PresetCellText does for hover tips.
const ControlCellRow* UiFindControlCell(WORD controlId) {
    for (const ControlCellRow* row = kCells; row->control != 0; ++row)
        if (WORD(row->control) == controlId) return row;
    return nullptr;
}

// No count comes with this table: walk it until the row whose control is 0.
const ControlCellRow* UiGetControlCellTable(void) { return kCells; }

// The page's hooks run first. An answer of exactly 1 means that the hook has taken over, and the
// control is then neither subclassed nor initialised; any other answer lets the kind go on.
INT_PTR UiInitControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    if (!control) return 0;
    if (UiRunMessageHooks(ctx, page, control, WM_INITDIALOG, 0, 0) == 1) return 0;
    const ItemKindHandler* kind = KindOf(control);
    if (!kind) return 0;
    // A control is subclassed once: later calls find its own procedure kept.
    HWND window = static_cast<HWND>(control->window);
    // This comes before onInit, so messages that the init handler sends to the window already pass
    // through the kind's procedure. Without the savedProc test a second call would store the
    // kind's own procedure as the earlier one, and the real earlier one would be lost.
    if (kind->windowProc && !control->savedProc && window && IsWindow(window)) {
        control->savedProc =
            reinterpret_cast<void*>(SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kind->windowProc)));
        // The window now holds a plain pointer to the record, so the record must stay at its
        // address for as long as the window may use it.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    }
    // Runs on every call, also when the subclassing was skipped, so an init handler may meet a
    // control that is already filled.
    return kind->onInit ? kind->onInit(ctx, page, control) : 0;
}

// Hooks see an update as kUpdateMessage and stop it with exactly 1, as in UiInitControl. Kinds
// with no update handler, such as the preset list and the tab, take no further step here.
void UiUpdateControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control) {
    if (!control) return;
    if (UiRunMessageHooks(ctx, page, control, kUpdateMessage, 0, 0) == 1) return;
    const ItemKindHandler* kind = KindOf(control);
    if (kind && kind->onUpdate) kind->onUpdate(ctx, page, control);
}

// Runs the kind's handler alone: no hooks, no check of the id in wParam and no repaint.
// UiHandleControlCommand adds those; UiSelectComboItemByData relies on their absence.
INT_PTR UiControlCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam,
                         LPARAM lParam) {
    const ItemKindHandler* kind = KindOf(control);
    return kind && kind->onCommand ? kind->onCommand(ctx, page, control, wParam, lParam) : 0;
}

// The full path of a command: hooks, then the kind's handler, then a repaint if either answered
// non-zero. Here any non-zero hook answer stops the kind's handler, not just 1 as for init and
// update.
INT_PTR UiHandleControlCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam,
                               LPARAM lParam) {
    if (!control) return 0;
    INT_PTR result = UiRunMessageHooks(ctx, page, control, WM_COMMAND, wParam, lParam);
    // The low word of wParam is the sender's id. Hooks see every command passed in, but the kind's
    // handler runs only for its own control: a command from 2139 offered to control 2001 stops
    // here with 0.
    if (result == 0 && LOWORD(wParam) == control->controlId) result = UiControlCommand(ctx, page, control, wParam, lParam);
    if (result != 0) RepaintPage(page);
    return result;
}

// Runs the kind's message handler without hooks or repaint. UiHandleControlMessage is the path
// that has both.
INT_PTR UiControlMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam) {
    if (!control) return 0;
    // The picture slider shares UiSliderMessage with the plain slider, but its left button press
    // is reported as not handled; its other messages still reach that handler.
    if (message == WM_LBUTTONDOWN && control->kind == UI_KIND_PICTURE_SLIDER) return 0;
    const ItemKindHandler* kind = KindOf(control);
    return kind && kind->onMessage ? kind->onMessage(ctx, page, control, message, wParam, lParam) : 0;
}

// Two tests come before the hooks, so a message they drop is seen by neither hook nor kind. After
// that the order is that of a command: hooks, the kind's handler if they answered 0, then the
// repaint. Painting messages are left out of the repaint because each repaint could bring on the
// next one without end.
INT_PTR UiHandleControlMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam) {
    if (!control) return 0;
    if (message == WM_RBUTTONDOWN && control->controlId == CTLID_PRESET_qdmPresetNo) return 0;
    // Only the value 1 under the mask drops the message; any other combination of these bits goes
    // on.
    if ((control->state & UI_CONTROL_SHOWN_BITS) == 1) return 0;
    INT_PTR result = UiRunMessageHooks(ctx, page, control, message, wParam, lParam);
    if (result == 0) result = UiControlMessage(ctx, page, control, message, wParam, lParam);
    // Draw-item and colour messages are themselves part of painting.
    if (result != 0 && message != WM_DRAWITEM && message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR)
        RepaintPage(page);
    return result;
}

// Picks the first entry whose item data equals value and then acts as if the user had chosen it.
// When no entry matches, the selection stays as it was. The answer 0 is ambiguous: it can mean no
// page, control, window or match, or that the handler itself answered 0.
INT_PTR UiSelectComboItemByData(SettingsContext* ctx, DialogRecord* page, WORD controlId, LPARAM value) {
    if (!page) return 0;
    ControlRecord* control = StgFindControlById(ctx, page, controlId);
    if (!control || !control->window) return 0;
    HWND combo = static_cast<HWND>(control->window);
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    // If the count can't be read it is negative, and the loop doesn't run.
    for (LRESULT i = 0; i < count; ++i) {
        if (SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0) != value) continue;
        SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the handler is called directly to make the new
        // choice take effect. The id in the low word is 0, which UiHandleControlCommand would turn
        // away for a control with a non-zero id; UiControlCommand doesn't look at it. Hooks and
        // the page repaint are therefore skipped too.
        return UiControlCommand(ctx, page, control, MAKEWPARAM(0, CBN_SELCHANGE), 0);
    }
    return 0;
}
