// Document events, the escape-122 string table and the print query.
#include "ui/engine/ui_docevents.h"

#include <cstddef>
#include <cstring>

#include "common/settings/settings.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_help_module.h"
#include "ui/engine/ui_sheet_pages.h"
#include "ui/setup/inst_install.h"

namespace {

struct StringRow {
    WORD key;       // the option whose text the rendering module replaces
    WORD stringId;  // the text's string in the help resource module
    WCHAR text[UI_STRING_TEXT_CCH];
};
static_assert(sizeof(StringRow) == UI_STRING_ROW_SIZE && offsetof(StringRow, text) == 4);

struct StringRowKey {
    WORD key;
    WORD stringId;
};
// The module's rows; the table sent ends with a zero row after them.
constexpr StringRowKey kRows[] = {{731, 15000}, {733, 15001}, {735, 15002}};
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];

// The printer is set up (other answers leave the job and the page as they are).
constexpr int kInstallDone = 1;

// The job's DEVMODE holds the public fields a form match writes.
bool HoldsFormFields(const DEVMODEW* dm) {
    return dm->dmSize >= offsetof(DEVMODEW, dmFormName) + sizeof dm->dmFormName;
}

}  // namespace

int UiDocumentEvent(HANDLE printer, HDC dc, int event, ULONG, PVOID, ULONG, PVOID) {
    switch (event & 0xFFFF) {
        case DOCUMENTEVENT_CREATEDCPRE:
        case DOCUMENTEVENT_CREATEDCPOST:
        case DOCUMENTEVENT_STARTDOCPOST:
            return DOCUMENTEVENT_SUCCESS;
        case DOCUMENTEVENT_STARTDOCPRE:
            InstCheckInstallState(printer);
            UiStringTableEscape(printer, dc);
            return DOCUMENTEVENT_SUCCESS;
        case DOCUMENTEVENT_STARTPAGE:
            InstCheckInstallState(printer);
            return DOCUMENTEVENT_SUCCESS;
        default:
            return DOCUMENTEVENT_UNSUPPORTED;
    }
}

// The table is made afresh on the stack for every document, so that two
// documents started at once on different threads do not share it.
void UiStringTableEscape(HANDLE printer, HDC dc) {
    StringRow table[kRowCount + 1];
    std::memset(table, 0, sizeof table);
    HMODULE help = nullptr;
    for (size_t i = 0; i < kRowCount; ++i) {
        table[i].key = kRows[i].key;
        table[i].stringId = kRows[i].stringId;
        // The field's own capacity: a longer text is cut, never run into the next row.
        UiLoadHelpResourceString(printer, &help, kRows[i].stringId, table[i].text, UI_STRING_TEXT_CCH);
    }
    ExtEscape(dc, UI_STRING_TABLE_ESCAPE, int(sizeof table), reinterpret_cast<LPCSTR>(table), 0, nullptr);
    if (help) FreeLibrary(help);
}

BOOL UiDevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
    if (!info) return FALSE;
    DEVMODEW* dm = info->pDevMode;
    if (!dm) return TRUE;
    HANDLE printer = info->hPrinter;
    if (InstCheckInstallState(printer) != kInstallDone) return TRUE;
    SettingsContext* ctx = StgOpenSettingsContext(printer, printer, nullptr, STG_MODE_UI);
    if (!ctx) return FALSE;
    const BOOL applied = UiApplyDevmode(ctx, dm, UI_APPLY_PRINT_QUERY | DM_IN_BUFFER) ? TRUE : FALSE;
    // The match writes the form's name, index and size into the job's DEVMODE; a
    // DEVMODE too short for those fields keeps what it has.
    if (applied && HoldsFormFields(dm)) {
        UiFormMatch match{};
        UiMatchDevmodeForm(printer, dm, &match);
    }
    StgCloseSettingsContext(ctx);
    return applied;
}
