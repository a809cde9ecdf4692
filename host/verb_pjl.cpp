// vdlx pjl: a job's "@PJL SET" lines exchanged with the settings module's conflict
// API, as a print application that writes its own job header does: the module is
// loaded from the printer's driver folder, the lines before the first empty line
// are the job's base, every line after it is applied on its own, and the lines the
// driver changed are printed after each step.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/spool_admin.h"

namespace {

struct Exports {
    void*(WINAPI* GetExclusive)(LPCSTR);
    void(WINAPI* FreeExclusive)(void*);
    LONG(WINAPI* SetCommandBase)(void*, LPCSTR, LONG*);
    LONG(WINAPI* GetCommandBase)(void*, LONG, LPSTR, LONG*);
    LONG(WINAPI* UpdateCommand)(void*, LPCSTR, LONG*);
    LONG(WINAPI* GetCommandChange)(void*, LONG, LPSTR, LONG*);
};

// The module and the handle, released on every path.
class Session {
public:
    ~Session() {
        if (handle_ && api_.FreeExclusive) api_.FreeExclusive(handle_);
        if (module_) FreeLibrary(module_);
    }
    // Loads the module of the printer's driver folder and opens a handle. "" or the reason.
    std::string Open(const std::string& printer) {
        if (std::string failure = host::LoadSettingsModule(printer, &module_); !failure.empty()) return failure;
        using host::BindExport;
        bool ok = BindExport(module_, &api_.GetExclusive, "ExcGetExclusive") &&
                  BindExport(module_, &api_.FreeExclusive, "ExcFreeExclusive") &&
                  BindExport(module_, &api_.SetCommandBase, "ExcSetCommandBase") &&
                  BindExport(module_, &api_.GetCommandBase, "ExcGetCommandBase") &&
                  BindExport(module_, &api_.UpdateCommand, "ExcUpdateCommand") &&
                  BindExport(module_, &api_.GetCommandChange, "ExcGetCommandChange");
        if (!ok) return "the settings module lacks the conflict API's exports";
        handle_ = api_.GetExclusive(printer.c_str());
        return handle_ ? "" : "the settings of \"" + printer + "\" cannot be opened";
    }
    // The waiting change text (handed out once), or "" when there is none.
    std::string Change() { return Read(api_.GetCommandChange); }
    std::string Base() { return Read(api_.GetCommandBase); }
    const Exports& api() const { return api_; }
    void* handle() const { return handle_; }

private:
    // A text of the handle through a reader export: the length, then the text.
    std::string Read(LONG(WINAPI* reader)(void*, LONG, LPSTR, LONG*)) {
        LONG length = 0;
        if (reader(handle_, 0, nullptr, &length) != 1 || length <= 0) return "";
        std::vector<char> text(size_t(length), '\0');
        if (reader(handle_, length, text.data(), &length) != 0) return "";
        return text.data();
    }

    HMODULE module_ = nullptr;
    void* handle_ = nullptr;
    Exports api_{};
};

// Prints a block of CR LF lines with the host's line ends.
void PrintLines(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        printf("%s\n", host::Printable(text.substr(at, end - at)).c_str());
        at = end + 2;
    }
}

int Run(const host::Args& args) {
    std::string printer;
    for (const std::string& a : args) {
        if (!a.empty() && a[0] == '-') return host::RefuseArgument("pjl", a);
        if (!printer.empty()) return host::UsageError("pjl takes one printer name");
        printer = a;
    }
    if (printer.empty()) return host::UsageError("pjl needs a printer name (see vdlx pjl --help)");
    std::string failure;
    if (host::EnsureRoot(&failure).empty()) return host::Fail(failure);

    // Lines with the host's or Windows' line ends become "@PJL SET" lines ended by CR LF.
    std::string base;
    std::vector<std::string> updates;
    bool inBase = true;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            inBase = false;
            continue;
        }
        (inBase ? base : updates.emplace_back()) += line + "\r\n";
    }
    if (base.empty()) return host::Fail("no job lines on standard input");

    Session session;
    if (std::string failure = session.Open(printer); !failure.empty()) return host::Fail(failure);
    const Exports& api = session.api();
    switch (api.SetCommandBase(session.handle(), base.c_str(), nullptr)) {
        case -1: return host::Fail("the job's lines are not all \"@PJL SET NAME = VALUE\" lines");
        case -2: return host::Fail("the job must set TRAY, PAPER, APLPAGESIZE and APLPAGELAYOUT");
        case 1:
            printf("# the driver changes the job:\n");
            PrintLines(session.Change());
            break;
        default: break;
    }
    for (const std::string& update : updates) {
        const std::string shown = host::Printable(update.substr(0, update.size() - 2));
        printf("# %s\n", shown.c_str());
        const LONG result = api.UpdateCommand(session.handle(), update.c_str(), nullptr);
        if (result < 0) return host::Fail("not a \"@PJL SET NAME = VALUE\" line: " + shown);
        if (result == 1) PrintLines(session.Change());
    }
    printf("# the job now:\n");
    PrintLines(session.Base());
    return 0;
}

}  // namespace

HOST_VERB(pjl, "pjl", "apply \"@PJL SET\" lines through the conflict API and show what the driver changes",
          "usage: vdlx pjl PRINTER < LINES\n"
          "\n"
          "Loads the settings module (vdlxexc.dll) from the printer's driver folder, as a\n"
          "print application does, and reads \"@PJL SET NAME = VALUE\" lines from standard\n"
          "input. The lines before the first empty line are the job; it must set TRAY,\n"
          "PAPER, APLPAGESIZE and APLPAGELAYOUT. Every line after it is applied on its own\n"
          "with the driver's rules. After the job and after each line the lines of the\n"
          "job that the driver changed are printed, and at the end the job as it stands.\n",
          Run);
