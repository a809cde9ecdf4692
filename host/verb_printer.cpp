// vdlx printer: adds, lists, shows and removes printers through the spooler.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/spool_admin.h"

namespace {

// A printer's name is shown, typed and stored: no control characters.
bool HasControlCharacters(const std::string& name) {
    // The test runs on UTF-16 units, not on the UTF-8 bytes. The letter É is the bytes C3 89, and
    // 89 would fall in the range 7F to 9F though the letter itself, U+00C9, is no control
    // character.
    const std::u16string wide = host::Wide(name);
    return std::any_of(wide.begin(), wide.end(), [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); });
}

// args is the whole list of the printer verb, so args[0] is "add" and args[1] the name. All
// arguments are read into one PrinterAdd first; AddPrinter is called only after the last of them
// has passed.
int Add(const host::Args& args) {
    // A name may not begin with a dash, so that a forgotten name in "add --bidi" is reported and
    // no printer called --bidi is made.
    if (args.size() < 2 || args[1].empty() || args[1][0] == '-')
        return host::UsageError("printer add needs a printer name (vdlx printer --help)");
    host::PrinterAdd how;
    how.name = args[1];
    if (HasControlCharacters(how.name))
        return host::UsageError("a printer name has no control characters (tabs, line ends, escapes)");
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--bidi") {
            how.bidi = true;
            continue;
        }
        // Unknown names are refused before a value is looked for, so a wrong option at the end of
        // the line is reported as wrong and not as lacking its value. It also lets the last branch
        // below stand for --data.
        if (a != "--driver" && a != "--server" && a != "--port" && a != "--comment" && a != "--data")
            return host::RefuseArgument("printer", a);
        if (i + 1 >= args.size()) return host::UsageError("option " + a + " needs a value");
        const std::string& v = args[++i];
        if (a == "--driver") {
            how.driver = v;
        } else if (a == "--server") {
            how.server = v;
        } else if (a == "--port") {
            how.port = v;
        } else if (a == "--comment") {
            how.comment = v;
        } else {
            // The first = splits name from value, so the value may hold more of them: Label=sz:a=b
            // gives the name Label and the value sz:a=b. A missing =, an empty name or a value
            // ParseDataValue does not take is refused.
            size_t eq = v.find('=');
            host::PrinterAdd::Data d;
            if (eq == std::string::npos || eq == 0 || !host::ParseDataValue(v.substr(eq + 1), &d.type, &d.bytes))
                return host::UsageError("bad printer data '" + v + "' (NAME=dword:N, NAME=sz:TEXT or NAME=hex:BYTES)");
            d.name = v.substr(0, eq);
            how.data.push_back(d);
        }
    }
    // Adding waits for a demo that is adding its printer at the same time.
    std::string failure;
    host::RootLock lock;
    // The root comes first, then the lock, then the printer. Each step returns when it fails, so
    // AddPrinter runs only after both have succeeded.
    if (host::EnsureRoot(&failure).empty()) return host::Fail(failure);
    if (failure = lock.Acquire(); !failure.empty()) return host::Fail(failure);
    failure = host::AddPrinter(how);
    if (!failure.empty()) return host::Fail(failure);
    // Leading backslashes are dropped from the server and two are put back, so SRV and \\SRV both
    // give \\SRV\Laser for the printer Laser.
    std::string full = how.server.empty() ? how.name : "\\\\" + how.server.substr(how.server.find_first_not_of('\\')) +
                                                           "\\" + how.name;
    printf("printer \"%s\" added\n", full.c_str());
    return 0;
}

// Takes exactly the old and the new name. Only the new one is checked for control characters, as
// it is the one that will be stored; the old one just has to lead to a printer.
int Rename(const host::Args& args) {
    if (args.size() < 3 || args[1].empty() || args[1][0] == '-' || args[2].empty() || args[2][0] == '-')
        return host::UsageError("printer rename needs the printer's name and its new name (vdlx printer --help)");
    if (args.size() > 3) return host::RefuseArgument("printer", args[3]);
    if (HasControlCharacters(args[2]))
        return host::UsageError("a printer name has no control characters (tabs, line ends, escapes)");
    std::string failure;
    host::RootLock lock;
    if (host::EnsureRoot(&failure).empty()) return host::Fail(failure);
    if (failure = lock.Acquire(); !failure.empty()) return host::Fail(failure);
    failure = host::RenamePrinter(args[1], args[2]);
    if (!failure.empty()) return host::Fail(failure);
    printf("printer \"%s\" renamed to \"%s\"\n", args[1].c_str(), args[2].c_str());
    return 0;
}

int Query(const host::Args& args) {
    if (args.size() < 2 || args[1].empty() || args[1][0] == '-')
        return host::UsageError("printer query needs a printer name (vdlx printer --help)");
    std::string device;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] != "--device") return host::RefuseArgument("printer", args[i]);
        if (i + 1 >= args.size()) return host::UsageError("option --device needs a value");
        device = args[++i];
    }
    std::string failure;
    if (host::EnsureRoot(&failure).empty()) return host::Fail(failure);
    failure = host::QueryPrinter(args[1], device);
    return failure.empty() ? 0 : host::Fail(failure);
}

// ---- Device capabilities, as DeviceCapabilitiesW answers them ----

using host::Capability;
using host::CapabilityList;
using host::NameAt;

// The separator goes in front of each part once there is text, so none trails: 1, 2 and 4 give "1,
// 2, 4". An empty list gives the word in none.
std::string Joined(const std::vector<std::string>& parts, const char* none) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text.empty() ? none : text;
}

// Keeps three answers apart: below 0 there was no answer, 0 is no, anything above is yes. Without
// the first case a driver that does not answer would look like one that said no.
std::string Answer(int value, const char* no, const char* yes) {
    return value < 0 ? "(not answered)" : value == 0 ? no : yes;
}

// Each list is asked for in a call of its own, so lists that belong together can differ in length.
// The count comes from the numbers (papers, bins), and names and sizes are looked up only where
// their list reaches that far.
void ShowCapabilities(const std::string& name) {
    const std::u16string printer = host::Wide(name);
    printf("device capabilities:\n");
    // The last argument is the number of elements that make one entry: 1 for a paper number, 64
    // characters for a paper name, 24 for a bin name, 2 numbers for a resolution.
    const auto papers = CapabilityList<WORD>(printer, DC_PAPERS, 1);
    const auto paperNames = CapabilityList<WCHAR>(printer, DC_PAPERNAMES, 64);
    const auto sizes = CapabilityList<POINT>(printer, DC_PAPERSIZE, 1);
    printf("  papers      %zu\n", papers.size());
    for (size_t i = 0; i < papers.size(); ++i) {
        const std::string paperName = i < paperNames.size() / 64 ? NameAt(paperNames, i, 64) : "";
        // DC_PAPERSIZE answers in tenths of a millimetre: 2100 by 2970 prints as 210.0 x 297.0 mm.
        if (i < sizes.size())
            printf("    %-28s %6.1f x %6.1f mm  (paper %u)\n", paperName.c_str(), sizes[i].x / 10.0, sizes[i].y / 10.0,
                   unsigned(papers[i]));
        else
            printf("    %-28s (paper %u)\n", paperName.c_str(), unsigned(papers[i]));
    }
    const auto bins = CapabilityList<WORD>(printer, DC_BINS, 1);
    const auto binNames = CapabilityList<WCHAR>(printer, DC_BINNAMES, 24);
    printf("  bins        %zu\n", bins.size());
    // The string NameAt returns lives to the end of the printf statement, so its c_str() is good
    // for that call; it must not be kept in a pointer beyond it.
    for (size_t i = 0; i < bins.size(); ++i)
        printf("    %-28s (bin %u)\n", i < binNames.size() / 24 ? NameAt(binNames, i, 24).c_str() : "",
               unsigned(bins[i]));
    std::vector<std::string> parts;
    const auto dpi = CapabilityList<LONG>(printer, DC_ENUMRESOLUTIONS, 2);
    // The numbers come in pairs, across and down: 600, 600, 1200, 1200 give two entries. Testing i
    // + 1 leaves out a last number without a partner.
    for (size_t i = 0; i + 1 < dpi.size(); i += 2)
        parts.push_back(std::to_string(dpi[i]) + " x " + std::to_string(dpi[i + 1]));
    printf("  resolutions %s\n", (Joined(parts, "(none)") + (parts.empty() ? "" : " dpi")).c_str());
    printf("  duplex      %s\n", Answer(Capability(printer, DC_DUPLEX), "no", "yes").c_str());
    printf("  colour      %s\n", Answer(Capability(printer, DC_COLORDEVICE), "no", "yes").c_str());
    printf("  collate     %s\n", Answer(Capability(printer, DC_COLLATE), "no", "yes").c_str());
    printf("  staple      %s\n", Answer(Capability(printer, DC_STAPLE), "no", "yes").c_str());
    const int copies = Capability(printer, DC_COPIES);
    printf("  copies      %s\n", copies < 0 ? "(not answered)" : ("up to " + std::to_string(copies)).c_str());
    const int rate = Capability(printer, DC_PRINTRATEPPM);
    printf("  print rate  %s\n", rate < 0 ? "(not answered)" : (std::to_string(rate) + " pages a minute").c_str());
    // parts is used again for each joined list, so it is emptied first; otherwise the resolutions
    // would show up under n-up.
    parts.clear();
    for (DWORD n : CapabilityList<DWORD>(printer, DC_NUP, 1)) parts.push_back(std::to_string(n));
    printf("  n-up        %s\n", Joined(parts, "(none)").c_str());
    parts.clear();
    const auto ready = CapabilityList<WCHAR>(printer, DC_MEDIAREADY, 64);
    for (size_t i = 0; i < ready.size() / 64; ++i) parts.push_back(NameAt(ready, i, 64));
    printf("  media ready %s\n", Joined(parts, "(none)").c_str());
}

// Commands with more arguments to read go to their own function at once. list, show and remove are
// checked here and go on to the shared part below, so a usage mistake is reported before
// EnsureRoot runs.
int RunPrinter(const host::Args& args) {
    if (args.empty()) return host::UsageError("missing printer command (vdlx printer --help)");
    const std::string& cmd = args[0];
    if (cmd == "add") return Add(args);
    if (cmd == "query") return Query(args);
    if (cmd == "rename") return Rename(args);
    if (cmd == "list") {
        if (args.size() > 1) return host::RefuseArgument("printer", args[1]);
    } else if (cmd == "show" || cmd == "remove") {
        if (args.size() < 2 || args[1].empty() || args[1][0] == '-')
            return host::UsageError("printer " + cmd + " needs a printer name (vdlx printer --help)");
        if (args.size() > 2) return host::RefuseArgument("printer", args[2]);
    } else if (cmd.size() > 1 && cmd[0] == '-') {
        return host::RefuseArgument("printer", cmd);
    } else {
        return host::UsageError("unknown printer command '" + cmd + "' (add, list, show, query, rename or remove)");
    }
    std::string failure;
    if (host::EnsureRoot(&failure).empty()) return host::Fail(failure);
    if (cmd == "list") {
        failure = host::ListPrinters();
    } else {
        failure = cmd == "show" ? host::ShowPrinter(args[1]) : host::RemovePrinter(args[1]);
        // The capabilities follow only when ShowPrinter succeeded; after a failure the reason is
        // told without a list behind it.
        if (failure.empty() && cmd == "show") ShowCapabilities(args[1]);
        if (failure.empty() && cmd == "remove") printf("printer \"%s\" removed\n", args[1].c_str());
    }
    return failure.empty() ? 0 : host::Fail(failure);
}

}  // namespace

// A new command needs its branch in RunPrinter, its place in the message for unknown commands and
// its lines in this text.
HOST_VERB(printer, "printer", "add, list, show, query, rename or remove printers",
          "usage: vdlx printer add NAME [--driver DRIVER] [--server SERVER] [--bidi]\n"
          "                         [--port PORT] [--comment TEXT] [--data NAME=TYPE:VALUE]...\n"
          "       vdlx printer list\n"
          "       vdlx printer show NAME\n"
          "       vdlx printer query NAME [--device FILE]\n"
          "       vdlx printer rename NAME NEW-NAME\n"
          "       vdlx printer remove NAME\n"
          "\n"
          "  add     adds a printer that uses DRIVER (default \"VDLX Demo Printer\"), unless\n"
          "          the driver's model description does not compile (it says where and\n"
          "          why); with --server it is a connection to SERVER's printer, named\n"
          "          \\\\SERVER\\NAME; --bidi turns on bidirectional communication; --data\n"
          "          writes printer data: NAME=dword:7, NAME=sz:text or NAME=hex:0a0b0c\n"
          "          (repeatable)\n"
          "  list    lists the printers; * marks the default printer\n"
          "  show    prints a printer's information, its model description (or why that\n"
          "          does not compile, and then fails), all its printer data and its\n"
          "          persisted settings by item key; secrets show only as (set) or (empty);\n"
          "          its install state (the install stamps of its settings INI);\n"
          "          then its device capabilities as applications ask for them (papers\n"
          "          with names and sizes, bins, resolutions, duplex, colour, collate,\n"
          "          staple, copies, print rate, N-up and the papers loaded in the\n"
          "          trays)\n"
          "  query   opens the printer's properties (PrinterProperties), whose driver\n"
          "          asks the printer's device (through its bidirectional provider) for\n"
          "          its installed trays, options, paper, media and memory and keeps\n"
          "          them; prints what that changed in the printer data (the driver's\n"
          "          message boxes meanwhile go to standard error); --device names the\n"
          "          device description the provider plays from then on (an INI file:\n"
          "          [Device] Model=..., [Answers] CODE=numbers or text:..., [Values]\n"
          "          CODE=...); the demo printer's device is models/DemoDevice.ini,\n"
          "          which also lands in the driver folder (vdlx printer add NAME --bidi,\n"
          "          then vdlx printer query NAME --device models/DemoDevice.ini)\n"
          "  rename  gives a local printer a new name; its driver then takes its\n"
          "          settings files to the new name (what it could not take yet, it\n"
          "          takes at the printer's next use)\n"
          "  remove  removes a printer and its printer data\n"
          "\n"
          "Adding, renaming and removing printers needs an administrator (the machine\n"
          "profile).\n",
          RunPrinter);
