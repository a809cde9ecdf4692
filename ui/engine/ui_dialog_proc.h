// The one dialog procedure of every page and dialog of the driver, the page procedure
// of the property-sheet pages, the message hooks, context help and the page layout.
#pragma once

#include "common/settings/settings.h"

// Private messages and command ids of the dialog engine.
#define UI_WM_CONFLICT (WM_APP + 1)  // wParam control id and start value (bits 32-63), lParam conflict entry
#define UI_WM_LAYOUT (WM_APP + 6)    // lay the page out and show it
#define UI_WM_REFUSED (WM_APP + 7)   // offered to the hooks after a refused change
#define UI_CMD_SAVE_NEW_PRESET 11111
#define UI_CMD_OVERWRITE_PRESET 22222
#define UI_CMD_PRESS_OK 32771

// Event 14: a control answering the control-and-shift right double click.
struct UiControlEvent {
    DialogRecord* page;
    ControlRecord* control;
};
// Event 25: a dialog ends with a command.
struct UiCommandEvent {
    DialogRecord* page;
    ControlRecord* control;
    int64_t command;
};

// The dialog procedure; for WM_INITDIALOG the lParam is the context.
INT_PTR UiDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The page procedure of every property page: on WM_INITDIALOG lParam is the page's
// PROPSHEETPAGEW, whose lParam is the context and whose template is the dialog id; the
// page is prepared and every message goes on to the dialog procedure.
INT_PTR UiPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The built-in hook, then the dialog hook of every feature module in list order until
// one answers; 1 when a hook consumed the message.
int UiRunMessageHooks(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                      LPARAM lParam);
// The built-in hook: the texts that depend on a setting when a page initialises; 0.
int UiInitPageLabels(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message);
// Clears the follow-up guard when forced, on PSN_APPLY and PSN_RESET, and on the
// closing commands 1, 2, 6, 7 and 8.
void UiClearPendingOnClose(SettingsContext* ctx, UINT message, WPARAM wParam, LPARAM lParam, int force);
// WinHelp for the control of the dialog with that window, unless it is missing or hidden.
void UiShowContextHelp(HWND dialog, HWND control, UINT message);
// Fits the children to the page, shows those the refresh does not decide, enables the
// page and refreshes it fully.
void UiLayoutPage(SettingsContext* ctx, HWND page);
