// The check of a model description that a program installing or inspecting printers
// asks for: the description compiled as printing needs it, and where and why it does
// not compile. No C++ exception leaves the export.
#include <cstring>

#include "common/modeldata/model_compile.h"
#include "settingsapi/vdlxexc_api.h"

// Compiles a model description for printing and copies either the version from its header or the
// place and kind of the failure into the caller's record. The compile-time checks tie the public
// problem and syntax numbers to the compiler's own, so the codes are handed over without a
// translation table; a code renumbered on one side stops the build.
static_assert(uint32_t(MDL_COMPILE_OK) == kVdlxModelCompiles && uint32_t(MDL_COMPILE_CANNOT_OPEN) == kVdlxModelCannotOpen &&
              uint32_t(MDL_COMPILE_NO_MEMORY) == kVdlxModelNoMemory && uint32_t(MDL_COMPILE_SYNTAX) == kVdlxModelSyntax &&
              uint32_t(MDL_COMPILE_UNKNOWN_KEYWORD) == kVdlxModelUnknownKeyword &&
              uint32_t(MDL_COMPILE_UNFINISHED) == kVdlxModelUnfinished &&
              uint32_t(MDL_COMPILE_OPEN_BLOCK) == kVdlxModelOpenBlock &&
              uint32_t(MDL_COMPILE_NO_JOB_HEADER) == kVdlxModelNoJobHeader);
static_assert(uint32_t(MDL_SYNTAX_NONE) == kVdlxSyntaxNone && uint32_t(MDL_SYNTAX_KEYWORD) == kVdlxSyntaxKeyword &&
              uint32_t(MDL_SYNTAX_OPTION_WORD) == kVdlxSyntaxOptionWord && uint32_t(MDL_SYNTAX_QUOTE) == kVdlxSyntaxQuote &&
              uint32_t(MDL_SYNTAX_BRACKET) == kVdlxSyntaxBracket && uint32_t(MDL_SYNTAX_TOO_LONG) == kVdlxSyntaxTooLong);
// Equal sizes let the two text copies below use the size of the result's fields without reading
// past the error record or cutting its text.
static_assert(sizeof(VdlxModelCheck::file) == sizeof(MdlCompileError::file) &&
              sizeof(VdlxModelCheck::statement) == sizeof(MdlCompileError::statement));

EXCAPI BOOL WINAPI VDLXCheckModelDescription(LPCWSTR path, VdlxModelCheck* result) noexcept {
    if (!path || !*path || !result) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *result = VdlxModelCheck{};
    MdlCompileError err{};
    ModelCompileUnit* unit = MdlCompileModelFile(path, &err, MDL_COMPILE_FOR_PRINTING);
    if (!unit) {
        result->problem = err.code;
        result->syntax = err.syntax;
        result->line = err.line;
        std::memcpy(result->file, err.file, sizeof result->file);
        std::memcpy(result->statement, err.statement, sizeof result->statement);
        return FALSE;
    }
    static_assert(sizeof(VdlxModelCheck::version) >= sizeof(unit->header->version));
    // The version lies in the unit, so it has to be copied before the unit is freed.
    std::memcpy(result->version, unit->header->version, sizeof unit->header->version);
    MdlFreeCompileUnit(unit);
    return TRUE;
}
