// A printer's property sheets, opened as an application and the printers folder
// open them. The sheets are modal: while the spooler's call runs them, a
// thread timer of the host (the modal loop dispatches it, as Windows' does)
// finds the sheet and shows the page, at its next ticks (once the messages the page
// posted itself, such as its layout, have run) does the person's actions one a tick,
// then takes the picture and presses the button, as a program automating its own
// dialog does.
#include "host/property_sheets.h"

#include <cstring>
#include <vector>

#include "host/dialog_controls.h"
#include "host/host.h"
#include "host/message_boxes.h"
#include "host/png_file.h"
#include "host/print/print_dc.h"
#include "host/sheet_actions.h"
#include "host/spool_admin.h"

namespace host {

namespace {

// How often the timer looks for the sheet, and for how long (the sheet shows
// long before; a sheet that never shows ends the call by itself).
constexpr UINT kTickMs = 10;
constexpr int kMaxTicks = 6000;
// A dialog still open at the tick after its Cancel was pressed refused to close; after
// this many refusals in a row the host gives up on it.
constexpr int kMaxRefusals = 3;

// What the timer is to do with the sheet, and what it found. One sheet at a time.
struct Automation {
    const SheetVisit* visit = nullptr;
    HWND sheet = nullptr;  // the spooler's sheet, once found (a sheet a page opens is not it)
    UINT_PTR timer = 0;
    int ticks = 0;
    bool found = false, pageMissing = false, painted = false, shown = false;
    bool ok = false;         // the button that closes the sheet
    bool abandoning = false; // an action failed: the open dialogs close, then the sheet
    size_t next = 0;         // the next action
    std::string failure;     // why an action could not be done
    HWND closing = nullptr;  // the dialog whose Cancel the abandoning pressed last
    int refusals = 0;        // how often in a row it stayed open
    int boxesBefore = 0;     // the message boxes answered before that press
    std::string refusal;     // what the dialog said when it stayed open
    HANDLE printer = nullptr;
    bool namesRead = false;  // the driver's control names, read at the first action that names a control
    std::vector<ControlName> names;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    bool snapped = false;             // the picture is of a dialog, taken by a Snap action
    std::vector<std::u16string> texts;  // read by the Read and List actions
    std::string pages;                  // the sheet's pages, when the one asked for is missing
};
Automation* g_automation = nullptr;

bool IsSheet(HWND window) { return window && IsWindowVisible(window) && SheetPage(window); }

// The property sheet the spooler's call shows: the active window, else the
// first dialog window of the thread that is a sheet.
HWND FindSheet() {
    HWND active = GetActiveWindow();
    if (IsSheet(active)) return active;
    for (HWND w = FindWindowExW(nullptr, nullptr, u"#32770", nullptr); w; w = FindWindowExW(nullptr, w, u"#32770", nullptr))
        if (IsSheet(w) && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) return w;
    return nullptr;
}

// Closes a dialog an action opened with its OK or Cancel button; a sheet that a page
// opened with its own buttons, as a person presses them.
void PressClosingButton(HWND dialog, bool ok) {
    if (HWND frame = SheetOfPage(dialog))
        SendMessageW(frame, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
    else
        SendMessageW(dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
}

// Cancels the innermost dialog an action opened: true, or false when none is open.
bool CancelInnermost(HWND sheet) {
    HWND dialog = InnermostDialog(sheet);
    if (!dialog || dialog == SheetPage(sheet)) return false;
    PressClosingButton(dialog, false);
    return true;
}

// After an action failed: every dialog the actions opened is cancelled, one a tick
// (a dialog closes once its modal loop has seen it close), then the sheet, so that
// nothing is kept.
void Abandon(Automation* a) {
    a->abandoning = true;
    a->ok = false;
}

std::string Caption(HWND window) {
    std::u16string text(size_t(GetWindowTextLengthW(window)) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return Printable(Utf8(text));
}

// Ends a dialog that refuses its Cancel, as its owner would end it: a sheet a page
// opened ends as a whole.
void GiveUpOn(Automation* a, HWND dialog) {
    HWND frame = SheetOfPage(dialog);
    HWND ended = frame ? frame : dialog;
    std::string why = "the dialog \"" + Caption(ended) + "\" would not close";
    if (!a->refusal.empty()) why += " (it said: \"" + a->refusal + "\")";
    a->failure = a->failure.empty() ? why : a->failure + "; " + why;
    a->closing = nullptr;
    a->refusals = 0;
    EndDialog(ended, frame ? 0 : IDCANCEL);
}

void CloseForAbandon(Automation* a, HWND sheet) {
    HWND dialog = InnermostDialog(sheet);
    const bool inner = dialog && dialog != SheetPage(sheet);
    if (inner && dialog == a->closing) {
        // Still open since its Cancel: a refusal, with what the dialog said meanwhile.
        const BoxSeen box = LastMessageBox();
        if (box.count != a->boxesBefore) a->refusal = box.text;
        if (++a->refusals >= kMaxRefusals) {
            GiveUpOn(a, dialog);
            return;
        }
    } else {
        a->refusals = 0;
        a->refusal.clear();
    }
    a->closing = inner ? dialog : nullptr;
    a->boxesBefore = LastMessageBox().count;
    if (CancelInnermost(sheet)) return;
    KillTimer(nullptr, a->timer);
    a->timer = 0;
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

// Does the next action in the innermost dialog. A click that opens a modal dialog
// returns only once it is closed: the ticks of its modal loop do the actions that
// follow, in it.
void RunNextAction(Automation* a, HWND sheet) {
    const SheetAction& action = a->visit->actions[a->next++];
    HWND dialog = InnermostDialog(sheet);
    if (action.kind == SheetAction::Ok || action.kind == SheetAction::Cancel) {
        const bool ok = action.kind == SheetAction::Ok;
        if (!dialog || dialog == SheetPage(sheet)) {
            a->ok = ok;
            return;
        }
        if (HWND frame = SheetOfPage(dialog)) {
            HWND button = GetDlgItem(frame, ok ? IDOK : IDCANCEL);
            if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button)) {
                a->failure = std::string("the open sheet has no ") + (ok ? "OK" : "Cancel") + " button to press";
                Abandon(a);
                return;
            }
        }
        PressClosingButton(dialog, ok);
        return;
    }
    if (action.kind == SheetAction::Page) {
        HWND frame = dialog ? SheetOfPage(dialog) : nullptr;
        if (!frame || !SendMessageW(frame, PSM_SETCURSELID, 0, LPARAM(action.control))) {
            a->failure = "the open sheet has no page " + std::to_string(action.control);
            Abandon(a);
        }
        return;
    }
    if (action.kind == SheetAction::Snap) {
        // The window open innermost: a page is drawn with the sheet that holds it.
        HWND frame = dialog ? SheetOfPage(dialog) : nullptr;
        HWND window = frame ? frame : dialog;
        a->snapped = true;
        a->painted = window && WindowPixels(window, &a->pixels, &a->width, &a->height);
        return;
    }
    if (action.kind == SheetAction::Read) {
        HWND control = dialog ? GetDlgItem(dialog, action.control) : nullptr;
        if (!control) {
            a->failure = "the dialog has no control " + std::to_string(action.control) + " to read";
            Abandon(a);
            return;
        }
        // The control shows its text once it has painted, as a person sees it.
        UpdateWindow(control);
        std::u16string text(size_t(GetWindowTextLengthW(control)) + 1, u'\0');
        text.resize(size_t(GetWindowTextW(control, text.data(), int(text.size()))));
        a->texts.push_back(text);
        return;
    }
    std::string failure;
    if ((!action.name.empty() || action.kind == SheetAction::List) && !a->namesRead) {
        failure = LoadControlNames(a->printer, &a->names);
        a->namesRead = failure.empty();
    }
    if (action.kind == SheetAction::List) {
        // Without the driver's names the controls are listed by id and label alone.
        failure.clear();
        if (dialog) a->texts.push_back(Wide(ListControls(dialog, a->names)));
        else failure = "no dialog takes input";
    } else if (failure.empty()) {
        failure = DoSheetAction(action, dialog, a->names);
    }
    // An action whose dialog failed inside it has already said why.
    if (failure.empty() || a->abandoning) return;
    a->failure = failure;
    Abandon(a);
}

// The sheet's pages for a message, "1001 (Favourites), 1002 (Basic)": every dialog of
// the driver's control names that the sheet can show, with its tab's text.
std::string SheetPages(HWND sheet, HANDLE printer) {
    std::vector<ControlName> names;
    if (!LoadControlNames(printer, &names).empty()) return "";
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    std::string pages;
    WORD last = 0;
    for (const ControlName& record : names) {
        if (record.dialog == last) continue;
        last = record.dialog;
        if (pages.find(std::to_string(record.dialog) + " ") != std::string::npos ||
            !SendMessageW(sheet, PSM_SETCURSELID, 0, LPARAM(record.dialog)))
            continue;
        WCHAR text[128] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        const LRESULT at = tabs ? SendMessageW(tabs, TCM_GETCURSEL, 0, 0) : -1;
        const bool titled = at >= 0 && SendMessageW(tabs, TCM_GETITEMW, WPARAM(at), reinterpret_cast<LPARAM>(&item));
        pages += (pages.empty() ? "" : ", ") + std::to_string(record.dialog) + " (" +
                 (titled ? Printable(Utf8(text)) : std::string("untitled")) + ")";
    }
    return pages;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    Automation* a = g_automation;
    if (!a || id != a->timer) return;
    HWND sheet = a->sheet ? a->sheet : FindSheet();
    if (!sheet || !IsWindow(sheet)) {
        if (a->sheet || ++a->ticks >= kMaxTicks) {
            KillTimer(nullptr, a->timer);
            a->timer = 0;
        }
        return;
    }
    if (a->abandoning) {
        CloseForAbandon(a, sheet);
        return;
    }
    const SheetVisit& v = *a->visit;
    if (!a->shown) {
        a->sheet = sheet;
        a->found = true;
        a->shown = true;
        if (v.page && !SendMessageW(sheet, PSM_SETCURSELID, 0, LPARAM(v.page))) {
            KillTimer(nullptr, a->timer);
            a->timer = 0;
            a->pageMissing = true;
            a->pages = SheetPages(sheet, a->printer);
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        }
        return;
    }
    // One action a tick, so that what an action posts runs before the next.
    if (a->next < v.actions.size()) {
        RunNextAction(a, sheet);
        return;
    }
    if (InnermostDialog(sheet) != SheetPage(sheet)) {
        a->failure = "a dialog that an action opened is still open (close it with --ok or --cancel)";
        Abandon(a);
        return;
    }
    KillTimer(nullptr, a->timer);
    a->timer = 0;
    if (!v.png.empty() && !a->snapped) a->painted = WindowPixels(sheet, &a->pixels, &a->width, &a->height);
    SendMessageW(sheet, PSM_PRESSBUTTON, a->ok ? PSBTN_OK : PSBTN_CANCEL, 0);
}

// Runs the spooler's call with the timer armed; "" or the reason.
template <class Call>
std::string Automate(const SheetVisit& visit, Automation* a, Call call) {
    a->visit = &visit;
    a->ok = visit.ok;
    g_automation = a;
    a->timer = SetTimer(nullptr, 0, kTickMs, &OnTimer);
    if (!a->timer) {
        g_automation = nullptr;
        return "cannot start a timer: " + ErrorText(GetLastError());
    }
    std::string failure = call();
    if (a->timer) KillTimer(nullptr, a->timer);
    g_automation = nullptr;
    return failure;
}

// The printer's level-2 DEVMODE: the user's own where there is one, else the
// printer's; empty when it has none.
std::vector<uint64_t> CurrentDevmode(HANDLE printer) {
    const std::vector<BYTE> dm = host::print::PrinterDevmode(printer);
    std::vector<uint64_t> copy((dm.size() + 7) / 8, 0);
    if (!dm.empty()) std::memcpy(copy.data(), dm.data(), dm.size());
    return copy;
}

// Why the driver could not show a sheet, naming the driver's files that are missing
// from the driver folder: a sheet whose pages come from a missing module has none to
// show.
std::string CannotShow(const std::string& what, HANDLE printer, const std::string& name) {
    std::string why = what + ": " + DriverFailure(name, GetLastError());
    std::string missing;
    for (const std::u16string& file : DriverDependentFiles(printer))
        if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
            missing += (missing.empty() ? "" : ", ") + Utf8(file);
    if (!missing.empty()) why += " (missing from the driver folder: " + missing + ")";
    return why;
}

std::string DocumentSheet(const SheetVisit& visit, HANDLE printer, Automation* a, SheetSeen* seen) {
    std::u16string name = Wide(visit.printer);
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    if (size <= 0) return "the driver answers no DEVMODE size: " + DriverFailure(visit.printer, GetLastError());
    std::vector<uint64_t> in = CurrentDevmode(printer);
    std::vector<uint64_t> out((size_t(size) + 7) / 8, 0);
    auto* pin = in.empty() ? nullptr : reinterpret_cast<PDEVMODEW>(in.data());
    auto* pout = reinterpret_cast<PDEVMODEW>(out.data());
    const DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER | (pin ? DM_IN_BUFFER : 0);
    LONG answer = 0;
    std::string failure = Automate(visit, a, [&]() -> std::string {
        answer = DocumentPropertiesW(nullptr, printer, name.data(), pout, pin, mode);
        if (answer < 0) return CannotShow("the driver cannot show the document sheet", printer, visit.printer);
        return "";
    });
    if (!failure.empty()) return failure;
    seen->accepted = answer == IDOK;
    if (seen->accepted && !a->pageMissing && a->failure.empty()) {
        PRINTER_INFO_9W own{pout};
        if (!SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&own), 0))
            return "cannot keep the settings as the user's own: " + ErrorText(GetLastError());
        seen->stored = true;
    }
    return "";
}

std::string DeviceSheet(const SheetVisit& visit, HANDLE printer, Automation* a, SheetSeen* seen) {
    return Automate(visit, a, [&]() -> std::string {
        if (!PrinterProperties(nullptr, printer))
            return CannotShow("the driver cannot show the printer's properties", printer, visit.printer);
        seen->accepted = a->ok && a->failure.empty();
        return "";
    });
}

// The printer opened as the printers folder opens it: to administer it where
// the user may, else for use.
HANDLE OpenForSheet(const std::string& printer, bool device) {
    std::u16string name = Wide(printer);
    HANDLE h = nullptr;
    if (device) {
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (OpenPrinterW(name.data(), &h, &all)) return h;
        if (GetLastError() != ERROR_ACCESS_DENIED) return nullptr;
    }
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    return OpenPrinterW(name.data(), &h, &use) ? h : nullptr;
}

}  // namespace

std::string VisitPropertySheet(const SheetVisit& visit, SheetSeen* seen) {
    *seen = SheetSeen{};
    HANDLE printer = OpenForSheet(visit.printer, visit.device);
    if (!printer) return OpenFailure(visit.printer, GetLastError());
    Automation a;
    a.printer = printer;
    std::string failure = visit.device ? DeviceSheet(visit, printer, &a, seen) : DocumentSheet(visit, printer, &a, seen);
    ClosePrinter(printer);
    if (!failure.empty()) return failure;
    if (!a.found) return "the sheet did not show";
    if (a.pageMissing)
        return "the sheet has no page " + std::to_string(visit.page) + (a.pages.empty() ? "" : "; its pages: " + a.pages);
    if (!a.failure.empty()) return a.failure + "; the sheet was cancelled";
    seen->texts = a.texts;
    if (!visit.png.empty()) {
        if (!a.painted) return "cannot paint the sheet";
        if (!WritePng(visit.png, a.pixels, a.width, a.height))
            return "cannot write the picture " + visit.png + ": " + ErrorText(GetLastError());
        seen->width = a.width;
        seen->height = a.height;
    }
    return "";
}

}  // namespace host
