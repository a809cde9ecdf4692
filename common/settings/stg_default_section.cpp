// The printer's defaults section of the settings INI: the administrator's default
// settings under the items' key names, in the section "<printer>.DefaultSection".
#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kRead = 0x1;
constexpr DWORD kWrite = 0x2;
constexpr DWORD kLanguageSection = 0x8;

// The printer's ranges that the defaults section holds besides the item walk.
constexpr WORD kRanges[2][2] = {{10001, 10434}, {1452, 1542}};

// The section name into the state's printer-name buffer, the printer's own name kept
// in the second name buffer; false when the name does not fit (nothing changed).
bool EnterSection(SettingsContext* ctx, LPWSTR section) {
    SettingsState* state = ctx->state;
    LPCWSTR printer = CmnGetPrinterName(ctx);
    std::u16string_view suffix = u".DefaultSection";
    std::u16string_view name = printer ? std::u16string_view(printer) : std::u16string_view();
    if (name.empty() || name.size() + suffix.size() >= STG_PRINTER_NAME_CCH) return false;
    name.copy(section, name.size());
    suffix.copy(section + name.size(), suffix.size());
    section[name.size() + suffix.size()] = 0;
    stg::CopyText(state->text2, STG_PRINTER_NAME_CCH, printer);
    stg::CopyText(state->printerName, STG_PRINTER_NAME_CCH, section);
    return true;
}

void LeaveSection(SettingsContext* ctx) {
    stg::CopyText(ctx->state->printerName, STG_PRINTER_NAME_CCH, ctx->state->text2);
}

// Every item through the transfer with the section as the printer's name, then the
// two ranges key by key.
int Transfer(SettingsContext* ctx, DWORD direction) {
    if (!ctx || !ctx->state) return 0;
    WCHAR section[STG_PRINTER_NAME_CCH];
    WCHAR key[STG_PRINTER_NAME_CCH];
    CmnGlobalMutexHold hold(ctx);
    LPWSTR path = CmnGetSettingsIniPath(ctx);
    if (!path || !path[0] || !EnterSection(ctx, section)) return 0;
    if (direction == kRead) {
        // The section counts as present only when it holds the machine id.
        LPCWSTR machineKey = StgGetItemKeyName(ctx, QDV_qdmMachineID);
        ctx->state->text[0] = 0;
        if (machineKey) CmnIniGetString(section, machineKey, u"", ctx->state->text, STG_PRINTER_NAME_CCH, path);
        if (!ctx->state->text[0]) {
            LeaveSection(ctx);
            return 0;
        }
    }
    PrsTransferItemsIni(ctx->printer, path, direction, ctx);
    LeaveSection(ctx);
    // A section of another model or language, or one that cannot be read, is not
    // taken at all.
    if (direction == kRead && StgGetLastStatus(ctx) != 0) return 0;
    for (const auto& range : kRanges) {
        PrsTransferItemRange(path, direction | kLanguageSection, ctx, section, key, range[0], range[1]);
    }
    return 1;
}

}  // namespace

int StgLoadDefaultSection(SettingsContext* ctx) { return Transfer(ctx, kRead); }

int StgSaveDefaultSection(SettingsContext* ctx) { return Transfer(ctx, kWrite); }
