// vdlx pjl: a job's "@PJL SET" lines exchanged with the settings module's conflict
// API, as a print application that writes its own job header does: the module is
// loaded from the printer's driver folder, the lines before the first empty line
// are the job's base, every line after it is applied on its own, and the lines the
// driver changed are printed after each step.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/driver_api.h"
#include "host/host.h"
#include "host/spool_admin.h"
#include "settingsapi/vdlxexc_conflict.h"

namespace {

using Exports = VdlxConflictApi;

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
                  BindExport(module_, &api_.GetCommandChange, "ExcGetCommandChange") &&
                  BindExport(module_, &api_.GetCommandValue, "ExcGetCommandValue");
        if (!ok) return "the settings module lacks the conflict API's exports";
        std::string ansi;
        if (std::string failure = host::AnsiPrinterName(printer, &ansi); !failure.empty()) return failure;
        handle_ = api_.GetExclusive(ansi.c_str());
        return handle_ ? "" : host::CannotOpenSettings(printer);
    }
    // The waiting change text (handed out once), or "" when there is none.
    std::string Change() { return Read(api_.GetCommandChange); }
    std::string Base() { return Read(api_.GetCommandBase); }
    // The values the driver lists for a command (ExcGetCommandValue, not only those
    // possible now), each without its NUL; none for a name it does not know.
    std::vector<std::string> Values(const std::string& name) {
        LONG length = 0;
        if (api_.GetCommandValue(handle_, name.c_str(), 0, 0, nullptr, &length) != 1 || length <= 0) return {};
        std::vector<char> list(size_t(length), '\0');
        if (api_.GetCommandValue(handle_, name.c_str(), 0, length, list.data(), &length) != 0) return {};
        std::vector<std::string> values;
        for (size_t at = 0; at < list.size() && list[at];) {
            values.emplace_back(list.data() + at);
            at += values.back().size() + 1;
        }
        return values;
    }
    const Exports& api() const { return api_; }
    void* handle() const { return handle_; }

private:
    // A text of the handle through a reader export: the length, then the text.
    std::string Read(decltype(&ExcGetCommandBase) reader) {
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

// Prints a block of CR LF lines with the host's line ends and without the blank the
// writer puts before each line end.
void PrintLines(const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        line.erase(line.find_last_not_of(" \t") + 1);
        printf("%s\n", host::Printable(line).c_str());
        at = end + 2;
    }
}

// ---- Reading "@PJL SET" lines as the driver does ----

bool Blank(char c) { return c == ' ' || c == '\t'; }

struct SetLine {
    std::string name, value;
};

// One line (without its line end) in the grammar the conflict API takes: "" and the
// name and value, or what is wrong with it.
std::string ReadSetLine(const std::string& line, SetLine* out) {
    constexpr size_t kLongest = 271;
    size_t at = 0;
    auto skip = [&] {
        while (at < line.size() && Blank(line[at])) ++at;
    };
    auto token = [&] {
        const size_t from = at;
        while (at < line.size() && !Blank(line[at])) ++at;
        return line.substr(from, at - from);
    };
    skip();
    if (line.compare(at, 4, "@PJL") != 0) return "it does not begin with \"@PJL\"";
    at += 4;
    skip();
    if (line.compare(at, 3, "SET") != 0) return "\"SET\" does not follow \"@PJL\"";
    at += 3;
    skip();
    out->name = token();
    if (out->name.size() > kLongest) return "the name is longer than 271 characters";
    skip();
    if (at >= line.size() || line[at] != '=')
        return out->name.find('=') != std::string::npos ? "a blank must stand between the name and \"=\""
                                                         : "\"=\" does not follow the name";
    ++at;
    skip();
    out->value = token();
    if (out->value.size() > kLongest) return "the value is longer than 271 characters";
    skip();
    if (at < line.size()) return "the value holds a blank";
    return "";
}

// The lines of a CR LF text, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& values) {
    std::string text;
    for (const std::string& v : values) text += (text.empty() ? "" : ", ") + v;
    return text;
}

// Why the driver refuses a command's value, with the values it takes: an enumerated
// command lists its value texts, a numeric one its minimum, maximum and step.
std::string ValueRefused(Session& session, const SetLine& line) {
    std::string why = "the driver does not take " + line.name + " = " + line.value;
    const std::vector<std::string> values = session.Values(line.name);
    const bool numeric =
        values.size() == 3 && std::all_of(values.begin(), values.end(), [](const std::string& v) {
            return !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
        });
    if (numeric) return why + " (numbers from " + values[0] + " to " + values[1] + ")";
    if (!values.empty()) return why + " (one of " + Joined(values) + ")";
    return why;
}

// Why the driver refuses a job (ExcSetCommandBase answered -1): the first line that
// breaks the grammar, else the first line whose value the driver cannot take, found
// by handing the driver the job up to each line in turn.
std::string WhyJobRefused(Session& session, const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        SetLine line;
        if (std::string wrong = ReadSetLine(lines[i], &line); !wrong.empty())
            return "job line " + std::to_string(i + 1) + " \"" + lines[i] + "\": " + wrong;
    }
    std::string prefix;
    for (size_t i = 0; i < lines.size(); ++i) {
        prefix += lines[i] + "\r\n";
        if (session.api().SetCommandBase(session.handle(), prefix.c_str(), nullptr) != -1) continue;
        SetLine line;
        ReadSetLine(lines[i], &line);
        return "job line " + std::to_string(i + 1) + ": " + ValueRefused(session, line);
    }
    return "the driver refuses the job's lines";
}

// Why the driver finds a job incomplete (ExcSetCommandBase answered -2): the commands
// it must set that the job lacks, else those whose value the driver does not know.
std::string WhyJobIncomplete(Session& session, const std::vector<std::string>& lines) {
    std::string missing, refused;
    for (const char* required : {"TRAY", "PAPER", "APLPAGESIZE", "APLPAGELAYOUT"}) {
        const SetLine* found = nullptr;
        std::vector<SetLine> read(lines.size());
        for (size_t i = 0; i < lines.size() && !found; ++i)
            if (ReadSetLine(lines[i], &read[i]).empty() && read[i].name == required) found = &read[i];
        if (!found) {
            missing += std::string(missing.empty() ? "" : ", ") + required;
            continue;
        }
        const std::vector<std::string> values = session.Values(required);
        if (std::find(values.begin(), values.end(), found->value) == values.end())
            refused += (refused.empty() ? "" : "; ") + ValueRefused(session, *found);
    }
    if (!missing.empty()) return "the job does not set " + missing;
    return refused.empty() ? "the job must set TRAY, PAPER, APLPAGESIZE and APLPAGELAYOUT" : refused;
}

// True when the job's current lines set the command.
bool JobSets(Session& session, const std::string& name) {
    for (const std::string& text : Lines(session.Base())) {
        SetLine line;
        if (ReadSetLine(text, &line).empty() && line.name == name) return true;
    }
    return false;
}

// Fails with a reason that may quote the job's lines, shown without their
// control characters.
int Refuse(const std::string& why) { return host::Fail(host::Printable(why)); }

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
        case -1: return Refuse(WhyJobRefused(session, Lines(base)));
        case -2: return Refuse(WhyJobIncomplete(session, Lines(base)));
        case 1:
            printf("# the driver changes the job:\n");
            PrintLines(session.Change());
            break;
        default: break;
    }
    for (const std::string& update : updates) {
        const std::string raw = update.substr(0, update.size() - 2), shown = host::Printable(raw);
        printf("# %s\n", shown.c_str());
        SetLine line;
        if (std::string wrong = ReadSetLine(raw, &line); !wrong.empty()) return Refuse("\"" + shown + "\": " + wrong);
        const LONG result = api.UpdateCommand(session.handle(), update.c_str(), nullptr);
        if (result < 0) return Refuse(ValueRefused(session, line));
        if (result == 1) PrintLines(session.Change());
        if (result == 0 && !JobSets(session, line.name))
            printf("# the job does not set %s: nothing changed\n", host::Printable(line.name).c_str());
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
          "job that the driver changed are printed, and at the end the job as it stands.\n"
          "A line the driver refuses is named with the reason, and a line for a command\n"
          "the job does not set changes nothing, which is said.\n",
          Run);
