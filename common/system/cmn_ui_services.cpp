// The services of the interface and rendering modules that the common library
// calls. Each module fills its table when it starts; the other modules keep the
// least forms.
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"

namespace {

constexpr LPCWSTR kLastTableCount = u"LastFontTableNum";

void NoItemCommand(SettingsContext*, WORD) {}

// Outside the interface module a DEVMODE is applied as every module refreshes.
int RefreshWithDevmode(SettingsContext* ctx, const void* devmode, DWORD flags) {
    return StgRefreshSettings(ctx, devmode, flags);
}

void NoWarning(SettingsContext*, HWND, UINT, LPCWSTR) {}

BOOL DeleteLastFontTables(HANDLE printer) {
    BYTE count[2] = {};
    DWORD type = 0, needed = 0;
    // A stored value longer than two bytes fails with ERROR_MORE_DATA and, like a missing one,
    // ends with nothing deleted and TRUE.
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(kLastTableCount), &type, count, sizeof count, &needed) !=
        ERROR_SUCCESS) {
        return TRUE;
    }
    // The count is stored low byte first: bytes 0x2C, 0x01 give 44 + 256 = 300.
    int last = count[0] | count[1] << 8;
    WCHAR name[32];
    for (int n = 1; n <= last; ++n) {
        wsprintfW(name, u"TTFontTable%d", n);
        // Results are ignored, so a gap in the numbering doesn't stop the loop. The stored count
        // itself stays.
        DeletePrinterDataW(printer, name);
        wsprintfW(name, u"DevFontTable%d", n);
        DeletePrinterDataW(printer, name);
    }
    return TRUE;
}

int NothingRead(HANDLE, SettingsContext*, ItemDescriptor*) { return 0; }

BOOL MergeByRefresh(SettingsContext* ctx, const void* devmode, DWORD flags) {
    return StgRefreshSettings(ctx, devmode, flags) ? TRUE : FALSE;
}

// The entries follow the member order of CmnUiServices; a new member needs its least form here, or
// it would be null and the forwarding calls would crash.
const CmnUiServices kLeastUiServices = {NoItemCommand, RefreshWithDevmode, NoWarning, DeleteLastFontTables,
                                        NothingRead};
// Starts with the least forms, so calls made before a module sets its services already have a
// target. It is a plain global without a lock: set it before other threads call through it.
CmnUiServices g_ui = kLeastUiServices;
const CmnGrServices kLeastGrServices = {MergeByRefresh};
CmnGrServices g_gr = kLeastGrServices;

template <class T>
void Take(T* slot, T given) {
    // A null entry leaves the slot as it is, which keeps the table free of null pointers.
    if (given) *slot = given;
}

}  // namespace

void CmnSetUiServices(const CmnUiServices* services) {
    // Resetting first means that an entry missing from the new table falls back to its least form,
    // not to the one set earlier. The table is copied entry by entry, so the caller's structure
    // need not outlive the call.
    g_ui = kLeastUiServices;
    if (!services) return;
    Take(&g_ui.runItemCommand, services->runItemCommand);
    Take(&g_ui.applyDevmode, services->applyDevmode);
    Take(&g_ui.showWarningWithText, services->showWarningWithText);
    Take(&g_ui.deleteLastFontTables, services->deleteLastFontTables);
    Take(&g_ui.readItemByAltName, services->readItemByAltName);
}

void UiRunItemCommand(SettingsContext* ctx, WORD command) { g_ui.runItemCommand(ctx, command); }

int CmnApplyUiDevmode(SettingsContext* ctx, const void* devmode, DWORD flags) {
    // Called without a null test, relying on the setter to keep each slot filled.
    return g_ui.applyDevmode(ctx, devmode, flags);
}

void UiShowWarningWithText(SettingsContext* ctx, HWND owner, UINT messageId, LPCWSTR text) {
    g_ui.showWarningWithText(ctx, owner, messageId, text);
}

BOOL InstDeleteLastFontTables(HANDLE printer) { return g_ui.deleteLastFontTables(printer); }

int CmnReadItemByAltName(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item) {
    return g_ui.readItemByAltName(printer, ctx, item);
}

void CmnSetGrServices(const CmnGrServices* services) {
    // Same order as for the interface services: reset, then take what is given, so null restores
    // the refresh form.
    g_gr = kLeastGrServices;
    if (services) Take(&g_gr.mergeDevmodeIntoContext, services->mergeDevmodeIntoContext);
}

BOOL GrMergeDevmodeIntoContext(SettingsContext* ctx, const void* devmode, DWORD flags) {
    return g_gr.mergeDevmodeIntoContext(ctx, devmode, flags);
}
