// The interface module's file operations on quality lists: saving a list with its name,
// reading a list's localised name from its companion, and rewriting every list after a
// settings package was imported. Choosing and applying lists belong to the colour dialogs.
#include "ui/dialogs/dlg_quality_files.h"

#include "common/persist/persist.h"
#include "common/system/system.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_refresh.h"

namespace {

constexpr int kKeyCch = 48;
constexpr DWORD kNameCch = CMN_PATH_CCH;

// The index key of list n; false for a negative n.
bool QualityKey(int n, LPWSTR key) {
    if (n < 0) return false;
    PrsFormatQualityKey(key, DWORD(n));
    return true;
}

// The companion of the key's list: its file name with the extension "qsq" in the
// settings folder; false (path empty) when the key names no file or the path does not fit.
bool CompanionPath(SettingsContext* ctx, LPCWSTR key, LPWSTR path) {
    WCHAR stored[CMN_PATH_CCH], inFolder[CMN_PATH_CCH] = {};
    path[0] = 0;
    return PrsReadListValue(ctx, key, stored) && CmnGetQsrPathInSettingsFolder(inFolder, stored, CMN_PATH_CCH, ctx) &&
           CmnChangeExtToQsq(path, inFolder, CMN_PATH_CCH);
}

}  // namespace

void DlgSaveQualityEntry(SettingsContext* ctx, LPCWSTR key) {
    if (!ctx || !key || lstrlenW(key) + 4 >= kKeyCch) return;
    PrsSaveQualityList(ctx, key);
    ItemDescriptor* item = StgFindItem(ctx, QDV_wdmUserSetName);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    LPCWSTR section = PrsGetListSection(ctx);
    if (!item || !ini || !ini[0] || !section) return;
    WCHAR name[kNameCch] = {};
    if (STG_TYPE_LENGTH(item->typeWord) < kNameCch) StgReadItemText(ctx, item, name);
    WCHAR nameKey[kKeyCch];
    wsprintfW(nameKey, u"%sName", key);
    CmnIniWriteString(section, nameKey, name, ini);
}

void DlgSaveQualityByIndex(SettingsContext* ctx, int n) {
    WCHAR key[kKeyCch];
    if (QualityKey(n, key)) DlgSaveQualityEntry(ctx, key);
}

void DlgReadQualityCompanionName(SettingsContext* ctx, LPCWSTR key) {
    if (!ctx || !key) return;
    WCHAR companion[CMN_PATH_CCH], name[kNameCch] = {};
    LPCWSTR language = CmnGetUiLanguageCode(ctx);
    if (CompanionPath(ctx, key, companion) && language && language[0])
        CmnIniGetString(language, u"qualityname", u"", name, kNameCch, companion);
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmUserSetName)) StgWriteItemText(ctx, item, name);
}

void DlgLoadQualityCompanionName(SettingsContext* ctx, int n) {
    WCHAR key[kKeyCch];
    if (QualityKey(n, key)) DlgReadQualityCompanionName(ctx, key);
}

void DlgRefreshQualityFiles(SettingsContext* ctx) {
    if (!ctx) return;
    const int count = PrsGetQualityCount(ctx);
    // Without lists nothing is read or written, and no history step is taken.
    if (count <= 0) return;
    StgPushHistory(ctx);
    for (int i = 0; i < count; ++i) {
        PrsApplyQualityCompanionByIndex(ctx, i);
        PrsApplyQualityListByIndex(ctx, i);
        DlgSaveQualityByIndex(ctx, i);
    }
    StgPopHistory(ctx, 1);
}
