// What a person needs to know about a printer's model description: where it is,
// its version, or why it cannot serve printing (the file, the line and the
// reason), since a printer whose description does not compile opens no settings
// and prints nothing.
#include <vector>

#include "common/modeldata/model_compile.h"
#include "host/host.h"
#include "host/spool_admin.h"

namespace host {

namespace {

const char* SyntaxText(MdlSyntaxReason reason) {
    switch (reason) {
    case MDL_SYNTAX_KEYWORD: return "no keyword after \"*\"";
    case MDL_SYNTAX_OPTION_WORD: return "an empty option word, or more than two in front of \":\"";
    case MDL_SYNTAX_QUOTE: return "a bracket inside a quoted text, or \"%\" in front of a line end";
    case MDL_SYNTAX_BRACKET: return "an unmatched or misplaced bracket";
    case MDL_SYNTAX_TOO_LONG: return "a word or value too long";
    default: return "a syntax error";
    }
}

std::string Reason(const MdlCompileError& err) {
    switch (err.code) {
    case MDL_COMPILE_CANNOT_OPEN: return "cannot be read (missing, unreadable or empty)";
    case MDL_COMPILE_NO_MEMORY: return "not enough memory to compile it";
    case MDL_COMPILE_SYNTAX: return std::string("syntax error: ") + SyntaxText(err.syntax);
    case MDL_COMPILE_UNKNOWN_KEYWORD: return "unknown keyword";
    case MDL_COMPILE_UNFINISHED: return "the description ends inside this statement (cut short?)";
    case MDL_COMPILE_OPEN_BLOCK: return "the description ends inside the setting block opened here (no CloseUI)";
    case MDL_COMPILE_NO_JOB_HEADER:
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

// Compiles the description as printing needs it: "" and its version, or the file,
// line, reason and statement of the failure.
std::string Compile(const std::u16string& path, std::string* version) {
    MdlCompileError err{};
    ModelCompileUnit* unit =
        path.empty() ? nullptr : MdlCompileModelFile(path.c_str(), &err, MDL_COMPILE_FOR_PRINTING);
    if (!unit) {
        if (path.empty()) return "the driver names no model description";
        std::string where = Utf8(err.file);
        if (err.line) where += ", line " + std::to_string(err.line);
        std::string out = where + ": " + Reason(err);
        if (err.statement[0]) out += ": " + std::string(err.statement);
        return out;
    }
    *version = Utf8(unit->header->version);
    MdlFreeCompileUnit(unit);
    return "";
}

}  // namespace

std::string DescribeModel(HANDLE printer, bool* usable) {
    *usable = false;
    std::u16string path;
    std::string failure = ModelPath(printer, &path);
    if (!failure.empty()) return "model       (" + failure + ")\n";
    std::string shown = Utf8(path), version;
    std::string problem = Compile(path, &version);
    if (!problem.empty()) return "model       " + shown + "\n            does not compile: " + problem + "\n";
    *usable = true;
    return "model       " + shown + " (version " + (version.empty() ? "none" : version) + ")\n";
}

std::string ModelProblem(const std::string& name) {
    std::u16string wide = Wide(name);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(wide.data(), &printer, nullptr)) return "";
    std::u16string path;
    std::string version;
    std::string problem = ModelPath(printer, &path).empty() ? Compile(path, &version) : "";
    ClosePrinter(printer);
    return problem.empty() ? "" : "its model description does not compile: " + problem;
}

}  // namespace host
