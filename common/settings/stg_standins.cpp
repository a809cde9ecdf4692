// The least forms of operations whose owners are not linked into this library; see
// stg_standins.h.
#include <initializer_list>

#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "common/settings/stg_standins.h"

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

void PrsFreeSizeSlotToItems(SettingsContext*, int) {}

void PrsFreeSizeSlotToItems2(SettingsContext*, int) {}

void PrsReapplySelectedStamp(SettingsContext*) {}

void PrsApplyQualityListByIndex(SettingsContext*, int) {}

void PrsApplyUserQualityList(SettingsContext*) {}

void PrsSaveFreeSize(SettingsContext*, int) {}

void PrsItemsToFreeSizeSlot(SettingsContext*, int) {}

void PrsItemsToFreeSizeSlot2(SettingsContext*, int) {}

void PrsApplyStamp(SettingsContext*, int) {}
