// A printer's property sheets as applications and the printers folder open
// them: the document sheet ("Printing preferences") through DocumentPropertiesW
// and the device sheet ("Printer properties") through PrinterProperties. The
// host plays the person: it shows a page, takes a picture of the sheet and
// presses OK or Cancel.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

// One thing the person does in the innermost open dialog, in command-line order.
struct SheetAction {
    // Read: the text the control shows is kept (SheetSeen::texts); Snap: the picture is
    // taken of the window open innermost (a page with its sheet), in place of the
    // sheet's at the end; List: the list of the controls of the dialog open innermost is
    // kept (SheetSeen::texts); Page: the sheet whose page is open innermost turns to
    // another page, as its tab is clicked.
    enum Kind { Click, Pick, Type, Check, Ok, Cancel, Read, Snap, List, Page } kind = Click;
    WORD control = 0;  // the control id (Click, Pick, Type, Check, Read), the page's dialog id (Page), or 0 with a name
    std::string name;  // the control's symbol name, found in the open dialog at its turn
    std::string text;  // Pick: the entry's text; Type: the characters; Check: "on" or "off"
};

struct SheetVisit {
    std::string printer;
    bool device = false;  // the device sheet, else the document sheet
    WORD page = 0;        // the dialog id of the page to show; 0: the page the sheet opens on
    std::string png;      // where the picture of the sheet goes; "" for none
    bool ok = false;      // OK closes the sheet, else Cancel
    // Done on the page shown before its picture is taken; an Ok or Cancel closes the
    // sub-dialog open at its turn, or, with none open, decides the sheet's button.
    std::vector<SheetAction> actions;
};

struct SheetSeen {
    int width = 0, height = 0;  // of the picture written
    std::vector<std::u16string> texts;  // what the Read and List actions read, in order
    bool accepted = false;      // the sheet answered OK
    bool stored = false;        // the document sheet's DEVMODE became the user's own default
};

// Opens the sheet, shows the page, writes the picture and presses the button.
// After OK on the document sheet its output DEVMODE becomes the printer's
// per-user DEVMODE (SetPrinterW level 9), as the printers folder keeps it.
// "" or the reason; a page the sheet does not have, or an action that cannot be
// done (a control the dialog lacks, hidden or disabled, a text no entry shows), is a
// reason: the sheet is then cancelled and nothing is kept.
std::string VisitPropertySheet(const SheetVisit& visit, SheetSeen* seen);

}  // namespace host
