// What a person does in a driver's dialog, done with the messages Windows sends when
// a person clicks, picks, types and checks.
#pragma once

#include <string>

#include "host/control_names.h"
#include "host/property_sheets.h"

namespace host {

// The dialog the person works in: the sheet's current page while the sheet takes
// input, else the open dialog of this thread that takes it (a modal dialog that a
// page opened, or the current page of a sheet that a page opened); null when there
// is none.
HWND InnermostDialog(HWND sheet);
// The current page of a property sheet; null for a window that is not a sheet.
HWND SheetPage(HWND window);
// The property sheet whose current page the dialog is; null for any other dialog.
HWND SheetOfPage(HWND dialog);
// Does the click, pick, type or check in the dialog (on a sheet's page, in the page
// or among the sheet's own buttons); "" or the reason it cannot be done (the dialog
// lacks the control, it is hidden or disabled, no entry shows the text, the control
// is not of a kind the action works on). An action that names its control by symbol
// finds it in the dialog through names.
std::string DoSheetAction(const SheetAction& action, HWND dialog, const std::vector<ControlName>& names);

}  // namespace host
