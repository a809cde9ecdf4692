// The item-kind table: one row of handlers per kind of control, the lookups of a
// control's kind data and owner-drawn cell, and the dispatch through which the dialog
// procedure, the page refresh and the feature dialogs reach a control's behaviour.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

// The item kinds of the control table (data/controls.tsv), one row of the kind table
// each; the kinds named by a number show a label and nothing else.
enum UiItemKind : WORD {
    UI_KIND_LABEL = 1,              // a text label
    UI_KIND_PICTURE = 2,            // a picture that a click changes
    UI_KIND_PICTURE_OPTION = 3,     // a picture of an option
    UI_KIND_LABEL_4 = 4,
    UI_KIND_LABEL_5 = 5,
    UI_KIND_LABEL_6 = 6,
    UI_KIND_BUTTON = 21,            // a push button that runs its code
    UI_KIND_CHECK_BOX = 22,
    UI_KIND_SPIN = 23,              // a spin bar beside its number field
    UI_KIND_TWO_LINE_BUTTON = 24,
    UI_KIND_RADIO = 41,
    UI_KIND_LIST = 42,
    UI_KIND_COMBO = 43,
    UI_KIND_LABEL_44 = 44,
    UI_KIND_LABEL_45 = 45,
    UI_KIND_LABEL_46 = 46,
    UI_KIND_PICTURE_LIST = 47,      // an owner-drawn list of pictures
    UI_KIND_PICTURE_COMBO = 48,     // an owner-drawn drop-down list
    UI_KIND_CHECK_LIST = 49,
    UI_KIND_PRESET_LIST = 50,       // the owner-drawn preset list
    UI_KIND_TEXT_FIELD = 61,
    UI_KIND_TEXT_FIELD_62 = 62,
    UI_KIND_NUMBER_FIELD = 63,
    UI_KIND_LABEL_64 = 64,
    UI_KIND_LABEL_65 = 65,
    UI_KIND_SPIN_BAR = 81,
    UI_KIND_SLIDER = 82,
    UI_KIND_LABEL_83 = 83,
    UI_KIND_PICTURE_SLIDER = 84,
    UI_KIND_TRACKBAR = 85,
    UI_KIND_LABEL_101 = 101,
    UI_KIND_LABEL_102 = 102,
    UI_KIND_TAB = 104,              // a tab control
    UI_KIND_DIALOG_TREE = 105,
};

// The slots of a row; an empty slot makes its operation answer 0 (or nothing).
// OnClick: a click routed by the item window procedure, non-zero when handled.
typedef INT_PTR (*UiKindClick)(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam);
// OnInit: fills the control when its page opens; the result goes back unchanged.
typedef INT_PTR (*UiKindInit)(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// OnUpdate: shows the current setting.
typedef void (*UiKindUpdate)(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// OnCommand: a WM_COMMAND notification, non-zero when handled.
typedef INT_PTR (*UiKindCommand)(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam,
                                 LPARAM lParam);
// OnMessage: any other forwarded message, non-zero when handled.
typedef INT_PTR (*UiKindMessage)(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                                 WPARAM wParam, LPARAM lParam);

struct ItemKindHandler {
    uintptr_t code;  // compared as 16 bits
    UiKindClick onClick;
    UiKindInit onInit;
    UiKindUpdate onUpdate;
    UiKindCommand onCommand;
    UiKindMessage onMessage;
    WNDPROC windowProc;  // installed on the control window; null: the control keeps its own
};

// A row of the owner-drawn cell table: the cell size of a control's items in pixels.
struct ControlCellRow {
    int16_t control;  // 0 ends the table
    int16_t width;
    int16_t height;
};

// The 34 rows in lookup order, and their number.
const ItemKindHandler* UiGetItemKindTable(int* count);
// The first row whose code equals the kind code, or null.
const ItemKindHandler* UiFindItemKind(WORD kind);
// The control's kind data when it is set and its first u16 is the sub-kind; else null.
const void* UiGetControlKindData(const ControlRecord* control, WORD subKind);
// The first cell row of the control id, or null.
const ControlCellRow* UiFindControlCell(WORD controlId);
const ControlCellRow* UiGetControlCellTable(void);

// WM_INITDIALOG for one control: the hooks may take it over (null); otherwise the
// control window is subclassed once with its kind's procedure (the window keeps the
// control record as its user data) and the kind's OnInit answers.
INT_PTR UiInitControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// Hook message 15 first, then the kind's OnUpdate.
void UiUpdateControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control);
// The kind's OnCommand, 0 without one.
INT_PTR UiControlCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam,
                         LPARAM lParam);
// The WM_COMMAND path of the dialog procedure: hooks, then the control whose id the
// command names; a handled command repaints the page.
INT_PTR UiHandleControlCommand(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, WPARAM wParam,
                               LPARAM lParam);
// The kind's OnMessage (0 without one); WM_LBUTTONDOWN of a picture slider answers 0.
INT_PTR UiControlMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                         WPARAM wParam, LPARAM lParam);
// Every other message the dialog procedure forwards: nothing for a hidden control or a
// right-button press on the preset list; hooks, then the kind. A handled message
// repaints the page unless it is part of painting.
INT_PTR UiHandleControlMessage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message,
                               WPARAM wParam, LPARAM lParam);
// Selects the first combo entry of the control (by id on the page) whose item data is
// the value and runs the control's command as if the user had chosen it; 0 when there
// is no such control or entry (nothing is selected then).
INT_PTR UiSelectComboItemByData(SettingsContext* ctx, DialogRecord* page, WORD controlId, LPARAM value);
