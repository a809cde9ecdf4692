// The module's link to the common property-sheet UI, the pages of a sheet made from
// the dialog table (their procedure is UiPageProc), the control under a screen point
// and the printer's forms matched against a DEVMODE.
#pragma once

#include "common/settings/settings.h"
#include "ui/setup/ui_build.h"  // the sheet kinds

// Pages are made with this size of PROPSHEETPAGEW (the layout with the activation
// context, without the header bitmap).
#define UI_PAGE_SIZE 96

// A matched form: a copy of the spooler's record whose pName points at name.
struct UiFormMatch {
    FORM_INFO_1W form;
    WCHAR name[36];
};

// Results of UiMatchDevmodeForm.
#define UI_FORM_FOUND 0
#define UI_FORM_CUSTOM 1
#define UI_FORM_NONE 2

// Loads "compstui.dll", runs its "CommonPropertySheetUIW" with the four arguments
// and lets the library go; -1 when the library or the entry is missing.
LONG UiCallCommonPropertySheet(HWND owner, PFNPROPSHEETUI callback, LPARAM parameter, LPDWORD result);
// One page per dialog of the kind (UI_SHEET_DOCUMENT or UI_SHEET_DEVICE) whose page
// node the model does not disable, handed to the sheet recorded in the context's
// state; the number the sheet accepted. Clears the sheet-changed flag.
int UiAddSheetPages(SettingsContext* ctx, WORD kind);
// The last shown control (in table order) whose window rectangle holds the screen
// point, right and bottom edges excluded; null when none does.
ControlRecord* UiFindControlAtPoint(const DialogRecord* dialog, LONG x, LONG y);
// The printer's forms (level 1) in a block the caller frees with GlobalFree, their
// number in count; null when they cannot be read.
FORM_INFO_1W* UiEnumForms(HANDLE printer, DWORD* count);
// Finds the form of the DEVMODE's paper (by width and length, else by index, else by
// name) and brings the DEVMODE in line with it: UI_FORM_FOUND, UI_FORM_CUSTOM (a
// size no form has, described in match) or UI_FORM_NONE.
int UiMatchDevmodeForm(HANDLE printer, DEVMODEW* devmode, UiFormMatch* match);
// 1 when the printer takes the form: a user or printer form always, a built-in form
// when a paper of the model is of its size or larger.
BOOL UiFormFitsModelPaper(const UiFormMatch* match, SettingsContext* ctx);
