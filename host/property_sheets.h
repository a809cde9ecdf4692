// A printer's property sheets as applications and the printers folder open
// them: the document sheet ("Printing preferences") through DocumentPropertiesW
// and the device sheet ("Printer properties") through PrinterProperties. The
// host plays the person: it shows a page, takes a picture of the sheet and
// presses OK or Cancel.
#pragma once

#include <string>

#include "platform/win32.h"

namespace host {

struct SheetVisit {
    std::string printer;
    bool device = false;  // the device sheet, else the document sheet
    WORD page = 0;        // the dialog id of the page to show; 0: the page the sheet opens on
    std::string png;      // where the picture of the sheet goes; "" for none
    bool ok = false;      // OK closes the sheet, else Cancel
};

struct SheetSeen {
    int width = 0, height = 0;  // of the picture written
    bool accepted = false;      // the sheet answered OK
    bool stored = false;        // the document sheet's DEVMODE became the user's own default
};

// Opens the sheet, shows the page, writes the picture and presses the button.
// After OK on the document sheet its output DEVMODE becomes the printer's
// per-user DEVMODE (SetPrinterW level 9), as the printers folder keeps it.
// "" or the reason; a page the sheet does not have is a reason (the sheet is
// then cancelled).
std::string VisitPropertySheet(const SheetVisit& visit, SheetSeen* seen);

}  // namespace host
