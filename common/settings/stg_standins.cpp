// The least forms of operations whose owners are not linked into this library; see
// stg_standins.h.
#include <initializer_list>

#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "common/settings/stg_standins.h"

void StgLoadUiString(SettingsContext*, UINT, LPWSTR buffer, int cch, int) {
    if (buffer && cch > 0) buffer[0] = 0;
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

DWORD JcOpenSession(SettingsContext*) { return 0; }

DWORD JcCloseSession(SettingsContext*) { return 0; }

DWORD JcSendJobCommandsIfEnabled(SettingsContext*, DWORD) { return 0; }

DWORD JcSendExtendedCommandsIfEnabled(SettingsContext*, DWORD) { return 0; }

void PrsSaveFreeSize(SettingsContext*, int) {}

void PrsItemsToFreeSizeSlot(SettingsContext*, int) {}

void PrsItemsToFreeSizeSlot2(SettingsContext*, int) {}

void PrsApplyStamp(SettingsContext*, int) {}

void PrsSaveStamp(SettingsContext*, int) {}

void PrsSaveQualityListByIndex(SettingsContext*, int) {}

int PrsGetStampCount(SettingsContext* ctx) {
    LPCWSTR path = CmnGetSettingsIniPath(ctx);
    LPCWSTR language = StgCopyLanguageCode(ctx);
    if (!path || !path[0] || !language) return 0;
    return int(CmnIniGetInt(language, u"StampCount", 0, path));
}

BOOL CmnGetQsqPathInDriverDir(LPWSTR dst, LPCWSTR name, DWORD capacity, SettingsContext* ctx) {
    if (!dst || !name) return FALSE;
    LPCWSTR folder = CmnGetDriverDir(ctx);
    WCHAR joined[2 * CMN_PATH_CCH] = {};
    lstrcpynW(joined, folder ? folder : u"", CMN_PATH_CCH);
    int length = lstrlenW(joined);
    lstrcpynW(joined + length, CmnGetFileNamePart(name), CMN_PATH_CCH);
    return CmnChangeExtToQsq(dst, joined, capacity);
}

int CmnCopyRuleSections(LPCWSTR, LPCWSTR, DWORD, SettingsContext*) { return 0; }
