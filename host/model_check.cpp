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

}  // namespace

std::string DescribeModel(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    if (!needed || !GetPrinterDriverW(printer, nullptr, 2, block.data(), needed, &needed))
        return "model       (the driver cannot be read: " + ErrorText(GetLastError()) + ")\n";
    LPCWSTR path = reinterpret_cast<DRIVER_INFO_2W*>(block.data())->pDataFile;
    std::string shown = path ? plat::ToUtf8(path) : std::string();
    MdlCompileError err{};
    ModelCompileUnit* unit = path ? MdlCompileModelFile(path, &err) : nullptr;
    if (!unit) {
        std::string where = plat::ToUtf8(err.file);
        if (err.line) where += ", line " + std::to_string(err.line);
        std::string out = "model       " + shown + "\n            does not compile: " + where + ": " + Reason(err);
        if (err.statement[0]) out += ": " + std::string(err.statement);
        return out + "\n";
    }
    std::string version = plat::ToUtf8(unit->header->version);
    MdlFreeCompileUnit(unit);
    return "model       " + shown + " (version " + (version.empty() ? "none" : version) + ")\n";
}

}  // namespace host
