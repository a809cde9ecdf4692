// vdlx printer: adds, lists, shows and removes printers through the spooler.
#include <algorithm>
#include <cstdio>

#include "host/host.h"
#include "host/spool_admin.h"

namespace {

int Add(const host::Args& args) {
    if (args.size() < 2 || args[1].empty() || args[1][0] == '-')
        return host::UsageError("printer add needs a printer name (vdlx printer --help)");
    host::PrinterAdd how;
    how.name = args[1];
    // A printer's name is shown, typed and stored: no control characters.
    const std::u16string wide = host::Wide(how.name);
    if (std::any_of(wide.begin(), wide.end(), [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }))
        return host::UsageError("a printer name has no control characters (tabs, line ends, escapes)");
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--bidi") {
            how.bidi = true;
            continue;
        }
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
    if (host::EnsureRoot(&failure).empty()) return host::Fail(failure);
    if (failure = lock.Acquire(); !failure.empty()) return host::Fail(failure);
    failure = host::AddPrinter(how);
    if (!failure.empty()) return host::Fail(failure);
    std::string full = how.server.empty() ? how.name : "\\\\" + how.server.substr(how.server.find_first_not_of('\\')) +
                                                           "\\" + how.name;
    printf("printer \"%s\" added\n", full.c_str());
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

int RunPrinter(const host::Args& args) {
    if (args.empty()) return host::UsageError("missing printer command (vdlx printer --help)");
    const std::string& cmd = args[0];
    if (cmd == "add") return Add(args);
    if (cmd == "query") return Query(args);
    if (cmd == "list") {
        if (args.size() > 1) return host::RefuseArgument("printer", args[1]);
    } else if (cmd == "show" || cmd == "remove") {
        if (args.size() < 2 || args[1].empty() || args[1][0] == '-')
            return host::UsageError("printer " + cmd + " needs a printer name (vdlx printer --help)");
        if (args.size() > 2) return host::RefuseArgument("printer", args[2]);
    } else if (cmd.size() > 1 && cmd[0] == '-') {
        return host::RefuseArgument("printer", cmd);
    } else {
        return host::UsageError("unknown printer command '" + cmd + "' (add, list, show, query or remove)");
    }
    std::string failure;
    if (host::EnsureRoot(&failure).empty()) return host::Fail(failure);
    if (cmd == "list") {
        failure = host::ListPrinters();
    } else {
        failure = cmd == "show" ? host::ShowPrinter(args[1]) : host::RemovePrinter(args[1]);
        if (failure.empty() && cmd == "remove") printf("printer \"%s\" removed\n", args[1].c_str());
    }
    return failure.empty() ? 0 : host::Fail(failure);
}

}  // namespace

HOST_VERB(printer, "printer", "add, list, show, query or remove printers",
          "usage: vdlx printer add NAME [--driver DRIVER] [--server SERVER] [--bidi]\n"
          "                         [--port PORT] [--comment TEXT] [--data NAME=TYPE:VALUE]...\n"
          "       vdlx printer list\n"
          "       vdlx printer show NAME\n"
          "       vdlx printer query NAME [--device FILE]\n"
          "       vdlx printer remove NAME\n"
          "\n"
          "  add     adds a printer that uses DRIVER (default \"VDLX Demo Printer\"); with\n"
          "          --server it is a connection to SERVER's printer, named \\\\SERVER\\NAME;\n"
          "          --bidi turns on bidirectional communication; --data writes printer\n"
          "          data: NAME=dword:7, NAME=sz:text or NAME=hex:0a0b0c (repeatable)\n"
          "  list    lists the printers; * marks the default printer\n"
          "  show    prints a printer's information, its model description (or why that\n"
          "          does not compile, and then fails), all its printer data and its\n"
          "          persisted settings by item key; secrets show only as (set) or (empty)\n"
          "  query   asks the printer's device (through the driver's bidirectional\n"
          "          provider) for its installed trays, options, paper, media and memory,\n"
          "          saves them and prints what changed; --device names the device\n"
          "          description the provider plays from then on (an INI file: [Device]\n"
          "          Model=..., [Answers] CODE=numbers or text:..., [Values] CODE=...)\n"
          "  remove  removes a printer and its printer data\n"
          "\n"
          "Adding and removing printers needs an administrator (the machine profile).\n",
          RunPrinter);
