// The least forms of operations whose owners are not linked into this library; see
// stg_standins.h.
#include <initializer_list>

#include "common/settings/settings_internal.h"
#include "common/settings/stg_standins.h"
#include "common/persist/persist.h"

BOOL PrsLoadPrinterSettings(SettingsContext*) { return TRUE; }

BOOL PrsFreeFontLists(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer) return TRUE;
    for (WORD item : {WORD(10007), WORD(10009), WORD(10005)}) {
        DWORD handle = DWORD(StgGetItemValue(ctx, item, nullptr));
        if (handle) {
            StgFontListFree(handle);
            StgSetItemValue(ctx, item, 0);
        }
    }
    return TRUE;
}

void StgLoadUiString(SettingsContext*, UINT, LPWSTR buffer, int cch, int) {
    if (buffer && cch > 0) buffer[0] = 0;
}

LPCWSTR InstGetSystemIniPath(SettingsContext*) { return u""; }

int InstGetDrvInstSet(LPCWSTR, LPCWSTR) { return 0; }

void InstSetDrvInstSet(LPCWSTR, LPCWSTR, int) {}

int InstReadItemByAltName(HANDLE, SettingsContext*, ItemDescriptor*) { return 0; }

void JcRestoreInfoItems(SettingsContext*, DWORD) {}

void JcWriteItemsOnce(SettingsContext*, DWORD) {}

BOOL PrsLoadItemClass(HANDLE, SettingsContext*, int, int) { return TRUE; }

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

// The whole section of the printer's name, read or written; the class flags are not
// told apart here.
BOOL PrsLoadSettingsIni(HANDLE printer, LPCWSTR path, DWORD, SettingsContext* ctx) {
    return PrsTransferItemsIni(printer, path, PRS_READ, ctx);
}

BOOL PrsSaveSettingsIni(HANDLE printer, LPCWSTR path, DWORD, SettingsContext* ctx) {
    return PrsTransferItemsIni(printer, path, PRS_WRITE, ctx);
}

// Without a bidirectional provider no device answers.
int BidQueryDeviceForState(SettingsContext*, void*) { return 0; }
