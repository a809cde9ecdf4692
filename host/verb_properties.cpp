// vdlx properties: the application that opens a printer's "Printing
// preferences" (the document sheet) or the printers folder's "Printer
// properties" (the device sheet), shows a page, writes its picture and closes
// the sheet with OK or Cancel.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/message_boxes.h"
#include "host/property_sheets.h"
#include "platform/vdlxplat.h"

namespace {

// The text states rules the functions below carry out: options that change meaning after an action
// (--list, --page, --png, --ok, --cancel), ids from 1 to 65535, the words of --check and --answer.
// A change to one needs the same change in the other.
const char kHelp[] =
    "usage: vdlx properties PRINTER [--device] [--page ID] [ACTION]... [--png FILE]\n"
    "                       [--ok | --cancel] [--answer ok|cancel|yes|no]\n"
    "                       [--file PATH]... [--summary] [--list]\n"
    "\n"
    "Opens a sheet of the printer's driver as Windows programs do and closes it\n"
    "again:\n"
    "  the document sheet (\"Printing preferences\"): DocumentPropertiesW with\n"
    "      DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER and the printer's per-user\n"
    "      DEVMODE (else the printer's own) as input;\n"
    "  --device         the device sheet (\"Printer properties\"), through\n"
    "      PrinterProperties, with a printer handle that administers the printer\n"
    "      where the user may, else one for use (the sheet then shows its settings\n"
    "      as not to be changed).\n"
    "While the sheet is open, vdlx shows the page asked for, does the actions in\n"
    "the order given, writes a picture of the sheet and presses a button:\n"
    "  --page ID        the page made from dialog ID (for example 1001 to 1010 on\n"
    "                   the document sheet, 1008, 1009 and 1011 on the device\n"
    "                   sheet); a page the sheet does not have is an error (the\n"
    "                   sheet is cancelled). Default: the page the sheet opens on.\n"
    "                   Given again after an action, it turns the sheet open\n"
    "                   innermost to that page, as a person clicks the page's tab.\n"
    "  --click CONTROL  clicks the control\n"
    "  --pick CONTROL=TEXT\n"
    "                   chooses the list's entry whose text is TEXT (in a list of\n"
    "                   pictures, the text of the option the picture shows); the\n"
    "                   text in another case picks the one entry it matches; a\n"
    "                   list view's row is picked by its first column's text\n"
    "  --type CONTROL=TEXT\n"
    "                   gives the field the focus, selects its text, types TEXT one\n"
    "                   character at a time and moves the focus on\n"
    "  --check CONTROL=on|off\n"
    "                   turns the check box (or radio button) on or off\n"
    "                   CONTROL is the control's id, its symbol name (such as\n"
    "                   QDV_dmPaperSize) or the label a person reads beside it\n"
    "                   (\"Paper size\", \"Print on both sides\"; any case, without\n"
    "                   its \":\"); --list shows them. A name no control of the open\n"
    "                   dialog has (the nearest names are told), or that several of\n"
    "                   its controls share, is an error.\n"
    "                   An action goes to the dialog open innermost: an action\n"
    "                   that opens a dialog (a click, or a choice whose rule opens\n"
    "                   one) makes it the target, and an --ok or --cancel after it\n"
    "                   closes it. A\n"
    "                   control the dialog lacks, or that is hidden or disabled, or\n"
    "                   a text no entry shows, is an error: the sheet is cancelled\n"
    "                   and nothing is kept.\n"
    "  --png FILE       writes the picture of the sheet as a PNG; given after an\n"
    "                   action, the picture is taken at its turn, of the dialog\n"
    "                   open innermost (--click \"Job type...\" --png FILE\n"
    "                   --cancel draws the dialog the click opened)\n"
    "  --list           after the actions, prints the dialog open innermost (the\n"
    "                   page shown), as \"dialog ID \"TITLE\"\", and every control of\n"
    "                   it: its id, label, symbol name,\n"
    "                   kind, state (shown or hidden, greyed, locked) and value\n"
    "                   (the words a text shows),\n"
    "                   and the entries of each list (the rows of a list view).\n"
    "                   Given after an action it lists at its turn, so a dialog an\n"
    "                   action opened is listed before an --ok or --cancel after\n"
    "                   it closes it (--click \"Edit...\" --list --cancel); several\n"
    "                   such lists are printed in order\n"
    "  --summary        prints the summary of the settings as the favourites'\n"
    "                   maintenance dialog shows it: after the other actions\n"
    "                   vdlx presses the Favourites page's Maintenance... button,\n"
    "                   reads the dialog's summary text and closes the dialog\n"
    "                   again (Cancel, which keeps nothing it changed); with\n"
    "                   --png the picture is of that dialog. The summary goes to\n"
    "                   standard output, what else is told to standard error.\n"
    "                   Document sheet only, on page 1001 (the default with it).\n"
    "  --ok             presses OK: on the document sheet the driver's output\n"
    "                   DEVMODE then becomes the printer's per-user DEVMODE\n"
    "                   (SetPrinterW level 9), as the printers folder keeps it\n"
    "  --cancel         presses Cancel, which changes nothing (the default)\n"
    "Every message box the driver shows while the sheet is open (a conflict of\n"
    "settings, a warning) is written to standard error with its caption, text\n"
    "and buttons, and answered:\n"
    "  --answer BUTTON  presses ok, cancel, yes or no where the box has that\n"
    "                   button; a box without it takes its default button.\n"
    "                   Default: every box takes its default button.\n"
    "The file dialogs the driver opens meanwhile (to save or open a settings file,\n"
    "choose a stamp image or an overlay) are answered too:\n"
    "  --file PATH      the path the person types into the next file dialog before\n"
    "                   pressing OK (a Windows path, or a name in the folder the\n"
    "                   dialog shows); several --file answer the dialogs in order,\n"
    "                   and a path the dialog refuses makes way for the next one.\n"
    "                   A file dialog with no path left is cancelled.\n";

// The favourites page, its button that opens the maintenance dialog and that dialog's
// summary text.
constexpr WORD kFavouritesPage = 1001;
// AddSummaryActions uses the two ids in different dialogs: this button is on the favourites page,
// the text below is in the dialog the button opens.
constexpr WORD kMaintenanceButton = 2002;
constexpr WORD kSummaryText = 2148;

// ParseArgs fills this from left to right and Run reads it. visit, with its list of actions, goes
// to VisitPropertySheet; the other members decide how boxes and file dialogs are answered and
// which report is printed.
struct Options {
    host::SheetVisit visit;
    bool summary = false;
    bool list = false;           // --list before any action: the list is taken after them all
    bool listedBetween = false;  // --list after an action: taken at its turn
    bool snappedBetween = false;  // --png after an action: the picture is taken at its turn
    // These record only an --ok or --cancel given before the first action. Both are kept so that
    // ParseArgs can refuse the pair; with neither, visit.ok stays false, which stands for Cancel.
    bool okGiven = false, cancelGiven = false;
    // An action may open a dialog (a click, or a choice whose rule opens one): later --ok
    // and --cancel close it.
    bool acted = false;
    host::BoxAnswer answer = host::BoxAnswer::kDefault;
    std::vector<std::u16string> files;  // the file dialogs' answers, in order
};

// The options that count as actions and take a value naming a control. ParseAction's last case
// takes whatever is not --click, --pick or --type for --check, so a new name here needs a case
// there.
const char* const kActionOptions[] = {"--click", "--pick", "--type", "--check"};

bool IsAction(const std::string& a) {
    for (const char* option : kActionOptions)
        if (a == option) return true;
    return false;
}

// A control named by words (a symbol name or a label), not by its id: anything but
// a number.
bool IsControlName(const std::string& text) {
    // The first character alone decides: 2002 goes on to the number check and QDV_dmPaperSize is a
    // name. Text that begins with a dash is kept out of the names so that a number such as -5 is
    // refused by that check.
    return !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0])) && text[0] != '-';
}

// An action option and its value into the visit's actions; 0 or the usage error.
int ParseAction(const std::string& option, const std::string& value, Options* o) {
    host::SheetAction action;
    // From here on --ok, --cancel, --list, --page and --png are queued as actions and take their
    // turn, where before the first action they set up the visit as a whole.
    o->acted = true;
    std::string control = value;
    if (option == "--click") {
        // For a click the whole value is the control, so an = in a label does not split it.
        action.kind = host::SheetAction::Click;
    } else {
        // The first = is the split: "Paper size=A4" gives the control Paper size and the text A4,
        // and further = signs belong to the text. Nothing after the = gives an empty text, which
        // only --check refuses here.
        const size_t eq = value.find('=');
        if (eq == std::string::npos) return host::UsageError(option + " takes CONTROL=TEXT, not '" + value + "'");
        control = value.substr(0, eq);
        action.text = value.substr(eq + 1);
        action.kind = option == "--pick" ? host::SheetAction::Pick
                      : option == "--type" ? host::SheetAction::Type
                                           : host::SheetAction::Check;
        if (action.kind == host::SheetAction::Check && action.text != "on" && action.text != "off")
            return host::UsageError("--check takes CONTROL=on or CONTROL=off, not '" + value + "'");
    }
    // A name is passed on unresolved, in action.name; whether the dialog has such a control can be
    // known only once it is open.
    if (IsControlName(control)) {
        action.name = control;
        o->visit.actions.push_back(action);
        return 0;
    }
    char* end = nullptr;
    errno = 0;
    // An empty control, as in "=A4", is not given to strtoul, and end then stays null; the test
    // for it comes first below so that *end is not read.
    const unsigned long id = control.empty() ? 0 : std::strtoul(control.c_str(), &end, 10);
    // strtoul takes a minus sign and wraps the number round, so the dash is refused by itself. 0
    // is no control id here, and the limit of 0xFFFF keeps the cast to WORD exact: 65536 would
    // become 0.
    if (control.empty() || control[0] == '-' || *end || errno || id == 0 || id > 0xFFFF)
        return host::UsageError("CONTROL is a control id from 1 to 65535, a control's symbol name or its label, not '" +
                                control + "'");
    action.control = WORD(id);
    o->visit.actions.push_back(action);
    return 0;
}

// --ok or --cancel after an action closes the dialog open at its turn (or, with none
// open, decides the sheet's button); before any action it is the sheet's button.
void ParseButton(bool ok, Options* o) {
    // With "--ok --click 2002 --cancel" the first button sets okGiven for the sheet, and the
    // Cancel joins the queue to close the dialog the click opened. cancelGiven stays false, so the
    // two do not clash.
    if (o->acted) {
        host::SheetAction action;
        action.kind = ok ? host::SheetAction::Ok : host::SheetAction::Cancel;
        o->visit.actions.push_back(action);
    } else {
        (ok ? o->okGiven : o->cancelGiven) = true;
    }
}

// --answer WORD: how the driver's message boxes are answered. 0, or the usage error.
int ParseAnswer(const host::Args& args, size_t* i, Options* o) {
    if (*i + 1 >= args.size()) return host::UsageError("option --answer needs a value");
    const std::string& word = args[++*i];
    if (!host::ParseBoxAnswer(word, &o->answer))
        return host::UsageError("--answer takes ok, cancel, yes or no, not '" + word + "'");
    return 0;
}

// --summary: after the person's actions the maintenance dialog opens from the
// favourites page, its summary is read (and drawn) and the dialog is cancelled.
int AddSummaryActions(Options* o) {
    // ParseArgs calls this last, so these steps follow the actions the person gave. The order is
    // fixed: the button opens the dialog, Read takes the text, Snap draws it if --png was given,
    // and Cancel closes it. After the Cancel there would be nothing left to read or draw.
    if (o->visit.device) return host::UsageError("--summary reads the document sheet, not the device sheet");
    if (o->visit.page && o->visit.page != kFavouritesPage)
        return host::UsageError("--summary works on page 1001, the favourites, not page " +
                                std::to_string(o->visit.page));
    o->visit.page = kFavouritesPage;
    // One object serves for all the steps, since push_back stores a copy each time. Its kind is
    // not set for the button, so that press rests on the kind a new SheetAction starts with.
    host::SheetAction action;
    action.control = kMaintenanceButton;
    o->visit.actions.push_back(action);
    action.kind = host::SheetAction::Read;
    action.control = kSummaryText;
    o->visit.actions.push_back(action);
    if (!o->visit.png.empty()) {
        action.kind = host::SheetAction::Snap;
        o->visit.actions.push_back(action);
    }
    action.kind = host::SheetAction::Cancel;
    o->visit.actions.push_back(action);
    return 0;
}

// Returns 0 or the exit status of the first mistake. The order of the arguments matters: o->acted
// turns true at the first action option, and some options after it mean a step in the queue and
// not a setting of the visit. Checks that need the whole line come after the loop.
int ParseArgs(const host::Args& args, Options* o) {
    std::string printer;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--device") {
            o->visit.device = true;
        } else if (a == "--summary") {
            o->summary = true;
        } else if (a == "--list") {
            // After an action the list is taken at its turn, as --ok and --page are.
            if (o->acted) {
                host::SheetAction action;
                action.kind = host::SheetAction::List;
                o->visit.actions.push_back(action);
                o->listedBetween = true;
            } else {
                o->list = true;
            }
        } else if (a == "--ok" || a == "--cancel") {
            ParseButton(a == "--ok", o);
        } else if (IsAction(a)) {
            if (i + 1 >= args.size() || args[i + 1].empty()) return host::UsageError("option " + a + " needs a value");
            if (int mistake = ParseAction(a, args[++i], o)) return mistake;
        } else if (a == "--answer") {
            if (int mistake = ParseAnswer(args, &i, o)) return mistake;
        } else if (a == "--file") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return host::UsageError("option --file needs a path");
            o->files.push_back(host::Wide(args[++i]));
        } else if (a == "--page" || a == "--png") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return host::UsageError("option " + a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--png") {
                // After an action the picture is of the dialog open at its turn, as --list
                // lists it then; before any, of the sheet at the end.
                o->visit.png = v;
                // The Snap step marks only the turn; the path stays in visit.png, where
                // AddSummaryActions and Run look for it.
                if (o->acted) {
                    host::SheetAction action;
                    action.kind = host::SheetAction::Snap;
                    o->visit.actions.push_back(action);
                    o->snappedBetween = true;
                }
                continue;
            }
            char* end = nullptr;
            errno = 0;
            const unsigned long id = std::strtoul(v.c_str(), &end, 10);
            // v is not empty, so v[0] can be read. "1001x" is refused by *end, "-1" by the dash
            // and 65536 by the range.
            if (v[0] == '-' || *end || errno || id == 0 || id > 0xFFFF)
                return host::UsageError("--page takes a dialog id from 1 to 65535, not '" + v + "'");
            // After an action the sheet turns to the page, as a person clicks its tab.
            if (o->acted) {
                host::SheetAction action;
                action.kind = host::SheetAction::Page;
                action.control = WORD(id);
                o->visit.actions.push_back(action);
            } else {
                o->visit.page = WORD(id);
            }
        } else if (a.size() > 1 && a[0] == '-') {
            return host::RefuseArgument("properties", a);
        } else if (printer.empty()) {
            printer = a;
        } else {
            return host::RefuseArgument("properties", a);
        }
    }
    if (printer.empty()) return host::UsageError("missing the printer (vdlx properties --help)");
    // Buttons given after an action are not compared here, as each of them acts at its own turn.
    if (o->okGiven && o->cancelGiven) return host::UsageError("--ok and --cancel exclude each other");
    o->visit.printer = printer;
    o->visit.ok = o->okGiven;
    // Run prints only the first text when --summary is given, so a list read before it would be
    // printed in its place.
    if ((o->list || o->listedBetween) && o->summary) return host::UsageError("--list and --summary exclude each other");
    // A --list from before the first action is added only now, which puts it behind all the
    // actions: "--list --click 2002" lists the dialog after the click.
    if (o->list) {
        host::SheetAction action;
        action.kind = host::SheetAction::List;
        o->visit.actions.push_back(action);
    }
    return o->summary ? AddSummaryActions(o) : 0;
}

// The summary's lines, each ended with a line feed.
void PrintSummary(const std::u16string& text) {
    std::u16string lines;
    // Carriage returns are dropped here and a missing last line feed is added below, so two lines
    // parted by CR LF come out as two lines each ended by LF. An empty text prints nothing, not
    // even an empty line.
    for (char16_t c : text)
        if (c != u'\r') lines += c;
    if (!lines.empty() && lines.back() != u'\n') lines += u'\n';
    fputs(host::Utf8(lines).c_str(), stdout);
}

int Run(const host::Args& args) {
    Options o;
    // Mistakes in the arguments end the run before the root or a printer is touched.
    if (int mistake = ParseArgs(args, &o)) return mistake;
    std::string error;
    if (host::EnsureRoot(&error).empty()) return host::Fail(error);
    host::SheetSeen seen;
    std::string failure;
    {
        // The answerer lives for this block only, so it is there before the sheet opens and gone
        // before the result is reported. The paths must be queued before the visit too, since the
        // driver's dialogs come up inside that one call.
        host::MessageBoxAnswerer boxes(o.answer);
        for (const std::u16string& file : o.files) PlatQueueFileDialogPath(file.c_str());
        failure = host::VisitPropertySheet(o.visit, &seen);
    }
    if (!failure.empty()) return host::Fail(failure);
    // With --summary or --list standard output carries what they read alone.
    FILE* report = stdout;
    if (o.summary) {
        report = stderr;
        PrintSummary(seen.texts.empty() ? std::u16string() : seen.texts.front());
    } else if (o.list || o.listedBetween) {
        report = stderr;
        for (const std::u16string& list : seen.texts) PrintSummary(list);
    }
    const char* sheet = o.visit.device ? "printer properties" : "printing preferences";
    fprintf(report, "%s of \"%s\"", sheet, o.visit.printer.c_str());
    // Only a page set before the first action, or 1001 from --summary, is named here; pages turned
    // to later are steps in the queue.
    if (o.visit.page) fprintf(report, ", page %u", unsigned(o.visit.page));
    // The button is taken from seen, what the visit found, and not from visit.ok, since a queued
    // Ok or Cancel can decide it too.
    fprintf(report, ": closed with %s\n", seen.accepted ? "OK" : "Cancel");
    if (!o.visit.png.empty())
        fprintf(report, "%s picture: %s (%d x %d)\n",
                o.summary ? "summary" : o.snappedBetween ? "window" : "sheet", o.visit.png.c_str(), seen.width,
                seen.height);
    if (seen.stored) fprintf(report, "the settings are kept as the user's own for \"%s\"\n", o.visit.printer.c_str());
    // A cancelled sheet is still a successful run: Run returns 0 for it, and another status only
    // for a usage mistake, a failed root or a failed visit.
    return 0;
}

}  // namespace

HOST_VERB(properties, "properties", "opens a printer's document or device sheet, draws a page and closes it", kHelp,
          &Run);
