// The user-information file: sixteen special functions switched on per user, per
// driver or per printer, in the section that its "Common" section names.
#include "common/settings/settings.h"
#include "common/system/system_internal.h"
#include "data/item_ids.h"

namespace {

constexpr int kFunctionCount = 16;
constexpr DWORD kUserNameCch = 257;

// The section the file's "SectionName" chooses, into section; false when it names
// none of the three or the name cannot be had.
bool ChooseSection(SettingsContext* ctx, LPCWSTR file, LPWSTR section, DWORD capacity) {
    WCHAR choice[16] = {};
    CmnIniGetString(u"Common", u"SectionName", u"", choice, 16, file);
    LPCWSTR name = nullptr;
    if (lstrcmpiW(choice, u"User") == 0) {
        DWORD size = capacity < kUserNameCch ? capacity : kUserNameCch;
        return GetUserNameW(section, &size) && section[0];
    }
    if (lstrcmpiW(choice, u"Driver") == 0) {
        name = CmnGetDriverName(ctx);
    } else if (lstrcmpiW(choice, u"Printer") == 0) {
        name = CmnGetPrinterName(ctx);
    } else {
        return false;
    }
    return name && name[0] && cmn::CopyFits(section, capacity, name);
}

// The expanded path of the user-information file; false when the model INI names
// none or the name does not expand to an absolute path.
bool FindFile(SettingsContext* ctx, LPWSTR file, DWORD capacity) {
    WCHAR modelIni[CMN_PATH_CCH] = {};
    CmnBuildDriverPath(modelIni, CMN_PATH_CCH, StgGetModelIniName(ctx), ctx->printer);
    if (!modelIni[0]) return false;
    CmnIniGetString(CmnGetPrinterName(ctx), u"UserInfomationFile", u"", file, capacity, modelIni);
    return file[0] && CmnExpandSystemPath(file, capacity, ctx);
}

}  // namespace

void CmnLoadUserInfoFunctions(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    WCHAR file[CMN_PATH_CCH] = {};
    WCHAR section[STG_PRINTER_NAME_CCH] = {};
    bool opened = false;
    for (int n = 1; n <= kFunctionCount; ++n) {
        WORD item = WORD(QDV_wdmSpecial1 + n - 1);
        if (!StgIsGlobalFeatureOn(DWORD(n - 1))) {
            StgSetItemValue(ctx, item, 0);
            continue;
        }
        if (!opened) {
            if (!FindFile(ctx, file, CMN_PATH_CCH) || !ChooseSection(ctx, file, section, STG_PRINTER_NAME_CCH)) {
                // Nothing can be read: this and every later function is off.
                for (int rest = n; rest <= kFunctionCount; ++rest) {
                    StgSetItemValue(ctx, WORD(QDV_wdmSpecial1 + rest - 1), 0);
                }
                return;
            }
            opened = true;
        }
        WCHAR key[16];
        wsprintfW(key, u"Function%d", n);
        StgSetItemValue(ctx, item, CmnIniGetInt(section, key, 0, file));
    }
}
