// What a person needs to know about a printer's model description: where it is,
// its version, or why it cannot serve printing (the file, the line and the
// reason), since a printer whose description does not compile opens no settings
// and prints nothing. The settings module of the printer's driver folder compiles
// the description (VDLXCheckModelDescription).
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/spool_admin.h"
#include "settingsapi/vdlxexc_api.h"

namespace host {

namespace {

const char* SyntaxText(uint32_t syntax) {
    switch (syntax) {
    case kVdlxSyntaxKeyword: return "no keyword after \"*\"";
    case kVdlxSyntaxOptionWord: return "an empty option word, or more than two in front of \":\"";
    case kVdlxSyntaxQuote: return "a bracket inside a quoted text, or \"%\" in front of a line end";
    case kVdlxSyntaxBracket: return "an unmatched or misplaced bracket";
    case kVdlxSyntaxTooLong: return "a word or value too long";
    default: return "a syntax error";
    }
}

std::string Reason(const VdlxModelCheck& check) {
    switch (check.problem) {
    case kVdlxModelCannotOpen: return "cannot be read (missing, unreadable or empty)";
    case kVdlxModelNoMemory: return "not enough memory to compile it";
    case kVdlxModelSyntax: return std::string("syntax error: ") + SyntaxText(check.syntax);
    case kVdlxModelUnknownKeyword: return "unknown keyword";
    case kVdlxModelUnfinished: return "the description ends inside this statement (cut short?)";
    case kVdlxModelOpenBlock: return "the description ends inside the setting block opened here (no CloseUI)";
    case kVdlxModelNoJobHeader:
        return "the description ends here without the JobStart command group printing needs";
    default: return "does not compile";
    }
}

// The printer's model description path ("" with why when the driver cannot be read).
std::string ModelPath(HANDLE printer, std::u16string* path) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    if (!needed || !GetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed))
        return "the driver cannot be read: " + ErrorText(GetLastError());
    LPCWSTR data = reinterpret_cast<DRIVER_INFO_2W*>(block.data())->pDataFile;
    if (data) *path = data;
    return "";
}

// What the check of a description found.
struct Checked {
    std::string unchecked;  // why the settings module could not check it; "" when it did
    std::string problem;    // the file, line, reason and statement of the failure; "" when it compiles
    std::string version;
};

// Has the settings module compile the description as printing needs it: the module
// of the printer's driver folder, or, without a printer, the module of the folder given.
Checked Check(HANDLE printer, const std::string& name, const std::u16string& path,
              const std::u16string& driverFolder = u"") {
    Checked out;
    if (path.empty()) {
        out.problem = "the driver names no model description";
        return out;
    }
    HMODULE module = nullptr;
    if (printer) {
        out.unchecked = LoadSettingsModule(printer, name, &module);
    } else {
        module = LoadLibraryW((driverFolder + u"vdlxexc.dll").c_str());
        if (!module) out.unchecked = "cannot load the settings module: " + ErrorText(GetLastError());
    }
    VdlxCheckModelDescription check = nullptr;
    if (out.unchecked.empty() && !BindExport(module, &check, "VDLXCheckModelDescription"))
        out.unchecked = "the settings module lacks VDLXCheckModelDescription";
    if (!out.unchecked.empty()) {
        if (module) FreeLibrary(module);
        return out;
    }
    VdlxModelCheck result{};
    const BOOL compiles = check(path.c_str(), &result);
    FreeLibrary(module);
    if (compiles) {
        out.version = Utf8(result.version);
        return out;
    }
    std::string where = Utf8(result.file);
    if (result.line) where += ", line " + std::to_string(result.line);
    out.problem = where + ": " + Reason(result);
    // The statement is the file's bytes: its control characters reach the terminal as text.
    const size_t statement = strnlen(result.statement, sizeof result.statement);
    if (statement) out.problem += ": " + Printable(std::string_view(result.statement, statement));
    return out;
}

}  // namespace

std::string DescribeModel(HANDLE printer, const std::string& name, bool* usable) {
    *usable = false;
    std::u16string path;
    std::string failure = ModelPath(printer, &path);
    if (!failure.empty()) return "model       (" + failure + ")\n";
    const std::string shown = Utf8(path);
    const Checked checked = Check(printer, name, path);
    if (!checked.problem.empty())
        return "model       " + shown + "\n            does not compile: " + checked.problem + "\n";
    // A description the module cannot check may still print: the graphics module judges.
    *usable = true;
    if (!checked.unchecked.empty()) return "model       " + shown + " (not checked: " + checked.unchecked + ")\n";
    return "model       " + shown + " (version " + (checked.version.empty() ? "none" : checked.version) + ")\n";
}

std::string DriverModelProblem(const std::string& driver) {
    DWORD needed = 0, count = 0;
    EnumPrinterDriversW(nullptr, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> block(needed);
    if (!needed || !EnumPrinterDriversW(nullptr, nullptr, 2, block.data(), needed, &needed, &count)) return "";
    const std::u16string wanted = Wide(driver);
    for (DWORD i = 0; i < count; ++i) {
        const auto* d = reinterpret_cast<const DRIVER_INFO_2W*>(block.data()) + i;
        if (!d->pName || lstrcmpiW(d->pName, wanted.c_str()) != 0 || !d->pConfigFile) continue;
        // The settings module stands beside the driver's interface module.
        std::u16string folder = d->pConfigFile;
        folder.erase(folder.find_last_of(u'\\') == std::u16string::npos ? 0 : folder.find_last_of(u'\\') + 1);
        return Check(nullptr, driver, d->pDataFile ? d->pDataFile : u"", folder).problem;
    }
    return "";
}

std::string ModelProblem(const std::string& name) {
    std::u16string wide = Wide(name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(wide.data(), &printer, nullptr)) return "";
    std::u16string path;
    const std::string problem = ModelPath(printer, &path).empty() ? Check(printer, name, path).problem : "";
    ClosePrinter(printer);
    return problem.empty() ? "" : "its model description does not compile: " + problem;
}

std::string DriverFailure(const std::string& printer, DWORD error) {
    const std::string problem = ModelProblem(printer);
    return problem.empty() ? ErrorText(error) : problem;
}

}  // namespace host
