// The batch install's hand-over marker "DrvInstSet" and the system "VDLX.ini" it lives in.
#include "common/settings/stg_install_marker.h"

#include <cstdio>
#include <initializer_list>

#include "data/item_ids.h"

namespace {

constexpr DWORD kPathChars = 260;
// Default handed to the INI read, so that a missing key differs from a stored 0; a stored 32767
// therefore also counts as absent.
constexpr INT kAbsent = 0x7fff;

}  // namespace

LPWSTR InstBuildSystemIniPath(LPWSTR buffer, DWORD size) {
    if (!buffer || size < kPathChars) return nullptr;
    // Emptied first, so a path build that writes nothing leaves an empty string instead of stale
    // text.
    buffer[0] = 0;
    CmnBuildSystemPath(buffer, size, u"VDLX.ini");
    return buffer;
}

LPCWSTR InstGetSystemIniPath(SettingsContext* ctx) {
    // Empty rather than null; the marker functions below return 0 for either.
    if (!ctx || !ctx->state) return u"";
    return InstBuildSystemIniPath(ctx->state->systemIniPath, CMN_PATH_CCH);
}

int InstGetDrvInstSet(LPCWSTR iniPath, LPCWSTR section) {
    if (!iniPath || !iniPath[0] || !section || !section[0]) return 0;
    UINT value = CmnIniGetInt(section, u"DrvInstSet", kAbsent, iniPath);
    // A stored 5 gives 1; a stored 0 or a missing key gives 0.
    return value != 0 && value != UINT(kAbsent) ? 1 : 0;
}

int InstSetDrvInstSet(LPCWSTR iniPath, LPCWSTR section, DWORD value) {
    if (!iniPath || !iniPath[0] || !section || !section[0]) return 0;
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(value));
    // Zero-filled, so the copy needs no terminator of its own; the largest DWORD, 4294967295,
    // takes ten digits.
    WCHAR text[16] = {};
    for (int i = 0; i < n && i < 15; ++i) text[i] = WCHAR(digits[i]);
    return CmnIniWriteString(section, u"DrvInstSet", text, iniPath) ? 1 : 0;
}

void InstDeleteHandedOverSecrets(SettingsContext* ctx) {
    if (!ctx || !ctx->printer) return;
    for (WORD id : {WORD(QDV_qdmJOBPassword), WORD(QDV_qdmStoredPassword), WORD(QDV_wdmAuthenticationPassword),
                    WORD(QDV_wdmAuthenticationNetworkKey)}) {
        ItemDescriptor* item = StgFindItem(ctx, id);
        if (!item || !item->nameRef || !item->nameRef->keyName || !item->nameRef->keyName[0]) continue;
        WCHAR name[STG_TEXT_CCH];
        // DeletePrinterDataW takes a non-const name, hence the writable copy.
        lstrcpynW(name, item->nameRef->keyName, STG_TEXT_CCH);
        DeletePrinterDataW(ctx->printer, name);
    }
}
