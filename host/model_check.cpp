// What a person needs to know about a printer's model description: where it is,
// its version, or why it does not compile (the file, the line and the reason),
// since a printer whose description does not compile opens no settings at all.
#include <vector>

#include "common/modeldata/modeldata.h"
#include "host/spool_admin.h"
#include "platform/internal.h"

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
    default: return "does not compile";
    }
}

// The printer's model description (its Windows path) in *path, and "" when it
// compiles, else why not ("FILE, line N: reason: statement"); with *version the
// description's version when it compiles. False when the driver cannot be read.
bool CompileModel(HANDLE printer, std::string* path, std::string* problem, std::string* version) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    if (!needed || !GetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed)) return false;
    LPCWSTR file = reinterpret_cast<DRIVER_INFO_2W*>(block.data())->pDataFile;
    *path = file ? plat::ToUtf8(file) : std::string();
    MdlCompileError err{};
    ModelCompileUnit* unit = file ? MdlCompileModelFile(file, &err) : nullptr;
    if (!unit) {
        *problem = plat::ToUtf8(err.file);
        if (err.line) *problem += ", line " + std::to_string(err.line);
        *problem += ": " + Reason(err);
        if (err.statement[0]) *problem += ": " + std::string(err.statement);
        return true;
    }
    problem->clear();
    if (version) *version = plat::ToUtf8(unit->header->version);
    MdlFreeCompileUnit(unit);
    return true;
}

}  // namespace

std::string DescribeModel(HANDLE printer) {
    std::string shown, problem, version;
    if (!CompileModel(printer, &shown, &problem, &version))
        return "model       (the driver cannot be read: " + ErrorText(GetLastError()) + ")\n";
    if (!problem.empty()) return "model       " + shown + "\n            does not compile: " + problem + "\n";
    return "model       " + shown + " (version " + (version.empty() ? "none" : version) + ")\n";
}

std::string ModelProblem(const std::string& printerName) {
    std::u16string name = plat::FromUtf8(printerName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return "";
    std::string path, problem;
    const bool read = CompileModel(printer, &path, &problem, nullptr);
    ClosePrinter(printer);
    return read && !problem.empty() ? "the model description of printer \"" + printerName +
                                          "\" does not compile: " + problem
                                    : "";
}

}  // namespace host
