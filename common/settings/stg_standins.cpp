// The least forms of operations whose owners are not linked into this library; see
// stg_standins.h.
#include <initializer_list>

#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "common/settings/stg_standins.h"

namespace {

constexpr WORD kFirstOptionItem = 10012;

}  // namespace

// The item-set transfer of flag 0x100 in its least form: the printer-option items by
// their key names in the printer's section.
BOOL PrsLoadSettingsIni(HANDLE, LPCWSTR path, DWORD, SettingsContext* ctx) {
    return PrsTransferItemRange(path, PRS_READ, ctx, CmnGetPrinterName(ctx), nullptr, kFirstOptionItem,
                                STG_LAST_OPTION_ID);
}

BOOL PrsSaveSettingsIni(HANDLE, LPCWSTR path, DWORD, SettingsContext* ctx) {
    return PrsTransferItemRange(path, PRS_WRITE, ctx, CmnGetPrinterName(ctx), nullptr, kFirstOptionItem,
                                STG_LAST_OPTION_ID);
}

BOOL PrsIsPrinterOptionItem(const ItemDescriptor* item) {
    if (!item || item->id < kFirstOptionItem || item->id > STG_LAST_OPTION_ID) return FALSE;
    return item->id != 10354 && item->id != 10355;
}

BOOL PrsIsCustomMediaItem(SettingsContext* ctx, const ItemDescriptor* item) {
    return item && item->id >= 1494 && item->id <= 1542 && PrsIsCustomMediaInForce(ctx);
}

LPCWSTR InstGetSystemIniPath(SettingsContext*) { return u""; }

int InstGetDrvInstSet(LPCWSTR, LPCWSTR) { return 0; }

void InstSetDrvInstSet(LPCWSTR, LPCWSTR, int) {}

int InstReadItemByAltName(HANDLE, SettingsContext*, ItemDescriptor*) { return 0; }

void JcRestoreInfoItems(SettingsContext*, DWORD) {}

void JcWriteItemsOnce(SettingsContext*, DWORD) {}

BOOL PrsGetDefaultFontName(SettingsContext*, LPWSTR face, int cch) {
    if (face && cch > 0) face[0] = 0;
    return FALSE;
}

BOOL PlgHasBackgroundPlugin(SettingsContext*) { return FALSE; }

BOOL PlgGetBackgroundPluginPath(SettingsContext*, LPSTR) { return FALSE; }

void PlgQueryUiControlPlugins(SettingsContext*) {}

void PrsFreeSizeSlotToItems(SettingsContext*, int) {}

void PrsFreeSizeSlotToItems2(SettingsContext*, int) {}

void PrsReapplySelectedStamp(SettingsContext*) {}

void PrsApplyQualityListByIndex(SettingsContext*, int) {}

void PrsApplyUserQualityList(SettingsContext*) {}

// Without a bidirectional provider no device answers.
int BidQueryDeviceForState(SettingsContext*, void*) { return 0; }
