// The item-kind table: one row of handlers per kind of control, the lookups of a
// control's kind data and owner-drawn cell, and the dispatch through which the dialog
// procedure, the page refresh and the feature dialogs reach a control's behaviour.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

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
