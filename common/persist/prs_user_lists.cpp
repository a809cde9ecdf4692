// The user's lists in the per-printer settings INI: the preset and quality indexes in
// the printer's section, the stamps in sections of the language code.
#include "common/persist/persist.h"
#include "common/settings/stg_standins.h"

namespace {

constexpr DWORD kKeyCch = 48;
constexpr DWORD kStampCch = 32;
constexpr int kNoStampLimit = 256;
constexpr WORD kStampIdItem = 118;
constexpr DWORD kStampClass = 0x20;
constexpr DWORD kQualityClass = 0x10;

int ListInt(SettingsContext* ctx, LPCWSTR section, LPCWSTR key) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!section || !ini || !ini[0]) return 0;
    return int(CmnIniGetInt(section, key, 0, ini));
}

// The folder part of a path (without its last "\"), compared without regard to case.
bool SameFolder(LPCWSTR folder, DWORD length, LPCWSTR path, DWORD folderEnd) {
    while (length > 0 && folder[length - 1] == u'\\') --length;
    return length != 0 && length == folderEnd && _wcsnicmp(folder, path, length) == 0;
}

}  // namespace

// A drive path directly inside the folder of the settings INI, the common settings
// folder or the user's settings folder of this printer.
BOOL PrsIsListPathAllowed(SettingsContext* ctx, LPCWSTR path) {
    if (!ctx || !path || !path[0] || path[1] != u':' || path[2] != u'\\') return FALSE;
    DWORD end = 0;
    for (DWORD i = 0; path[i]; ++i) {
        if (path[i] == u'/') return FALSE;
        if (path[i] == u'\\') end = i;
    }
    LPCWSTR name = path + end + 1;
    if (!name[0] || lstrcmpW(name, u".") == 0 || lstrcmpW(name, u"..") == 0) return FALSE;

    WCHAR folder[CMN_PATH_CCH] = {};
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (ini && ini[0]) {
        LPCWSTR file = CmnGetFileNamePart(ini);
        if (file > ini && SameFolder(ini, DWORD(file - ini), path, end)) return TRUE;
    }
    DWORD n = CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx);
    if (n && SameFolder(folder, n, path, end)) return TRUE;
    n = CmnGetUserSettingsFolderCtx(folder, CMN_PATH_CCH, ctx);
    return n && SameFolder(folder, n, path, end) ? TRUE : FALSE;
}

namespace {

// Runs a load or save of the settings INI under another section: the context's
// printer name stands for the section meanwhile.
template <typename Transfer>
BOOL UnderSection(SettingsContext* ctx, LPCWSTR section, Transfer transfer) {
    LPWSTR name = CmnGetPrinterName(ctx);
    if (!name) return FALSE;
    WCHAR saved[STG_PRINTER_NAME_CCH];
    lstrcpynW(saved, name, STG_PRINTER_NAME_CCH);
    lstrcpynW(name, section, STG_PRINTER_NAME_CCH);
    BOOL result = transfer();
    lstrcpynW(name, saved, STG_PRINTER_NAME_CCH);
    return result;
}

}  // namespace

LPCWSTR PrsGetListSection(SettingsContext* ctx) { return CmnGetPrinterName(ctx); }

int PrsGetPresetCount(SettingsContext* ctx) { return ListInt(ctx, PrsGetListSection(ctx), u"Count"); }

void PrsFormatPresetKey(LPWSTR buffer, DWORD n, DWORD kind) {
    if (!buffer) return;
    wsprintfW(buffer, kind == 1 ? u"PresetList%dName" : kind == 2 ? u"PresetList%dComment" : u"PresetList%d",
              int32_t(n));
}

int PrsGetQualityCount(SettingsContext* ctx) { return ListInt(ctx, PrsGetListSection(ctx), u"QualityCount"); }

void PrsFormatQualityKey(LPWSTR buffer, DWORD n) {
    if (buffer) wsprintfW(buffer, u"QualityList%d", int32_t(n));
}

BOOL PrsAddPresetListEntry(SettingsContext* ctx, LPCWSTR file, LPCWSTR name, LPCWSTR comment) {
    LPCWSTR section = PrsGetListSection(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!section || !ini || !ini[0] || !file) return FALSE;
    int count = PrsGetPresetCount(ctx);
    if (count < 0) count = 0;
    // Images exist for the first 16 entries only.
    if (count >= PRS_PRESET_LIMIT) return FALSE;
    WCHAR key[kKeyCch];
    PrsFormatPresetKey(key, DWORD(count), 0);
    CmnIniWriteString(section, key, file, ini);
    PrsFormatPresetKey(key, DWORD(count), 1);
    CmnIniWriteString(section, key, name ? name : u"", ini);
    PrsFormatPresetKey(key, DWORD(count), 2);
    CmnIniWriteString(section, key, comment ? comment : u"", ini);
    WCHAR number[16];
    wsprintfW(number, u"%d", count + 1);
    CmnIniWriteString(section, u"Count", number, ini);
    PrsManagePresetImages(ctx, nullptr, 3);
    return TRUE;
}

BOOL PrsReadListPath(SettingsContext* ctx, LPCWSTR key, LPWSTR dst) {
    if (!dst) return FALSE;
    dst[0] = 0;
    LPCWSTR section = PrsGetListSection(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!key || !section || !ini || !ini[0]) return FALSE;
    CmnIniGetString(section, key, u"", dst, CMN_PATH_CCH, ini);
    if (PrsIsListPathAllowed(ctx, dst)) return TRUE;
    dst[0] = 0;
    return FALSE;
}

int PrsGetStampCount(SettingsContext* ctx) { return ListInt(ctx, StgGetLanguageCode(ctx), u"StampCount"); }

void PrsSetStampCount(SettingsContext* ctx, DWORD n) {
    LPCWSTR section = StgGetLanguageCode(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!section || !ini || !ini[0]) return;
    WCHAR number[16];
    wsprintfW(number, u"%u", n);
    CmnIniWriteString(section, u"StampCount", number, ini);
}

void PrsFormatStampSection(LPWSTR buffer, DWORD n, SettingsContext* ctx) {
    if (!buffer) return;
    LPCWSTR code = StgGetLanguageCode(ctx);
    wsprintfW(buffer, u"Stamp%d%s", int32_t(n), code ? code : u"");
}

void PrsSaveStamp(SettingsContext* ctx, int n) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!ctx || !ini || !ini[0]) return;
    if (n != kNoStampLimit && n >= PrsGetStampCount(ctx)) PrsSetStampCount(ctx, DWORD(n + 1));
    StgSetItemValue(ctx, kStampIdItem, uint64_t(int64_t(n)));
    WCHAR section[kStampCch];
    PrsFormatStampSection(section, DWORD(n), ctx);
    UnderSection(ctx, section, [&] { return PrsSaveSettingsIni(ctx->printer, ini, kStampClass, ctx); });
    PrsManagePresetImages(ctx, nullptr, 3);
}

void PrsSaveQualityListByIndex(SettingsContext* ctx, int n) {
    if (!ctx || n < 0) return;
    WCHAR key[kKeyCch];
    PrsFormatQualityKey(key, DWORD(n));
    WCHAR path[CMN_PATH_CCH];
    if (PrsReadListPath(ctx, key, path)) PrsSaveSettingsIni(ctx->printer, path, kQualityClass, ctx);
}
