// Install-time display defaults ("Vinsk.ini": display language, paper, unit and the
// installer's user code), the install keys copied from the model INI into the
// settings INI, and the user's default work folders.
#include <optional>
#include <string_view>

#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/ui_build.h"
#include "ui/setup/ui_language.h"

namespace {

constexpr LPCWSTR kVinskIni = u"Vinsk.ini";
constexpr UINT kAbsent = 0x7fff;
constexpr WORD kPaperLetter = 1;
constexpr WORD kPaperA4 = 9;
constexpr WORD kUnitInch = 1;
constexpr WORD kUnitMillimetre = 0;
constexpr DWORD kValueChars = 260;

// The install-key table: the keys copied from the model INI (kind 0), the default
// settings file (kind 1) and the refresh marker (kind 2), in their order.
struct InstallKey {
    LPCWSTR name;
    int kind;
};
constexpr InstallKey kInstallKeys[] = {
    {u"MergeKey", 0},
    {u"MergeSubKey", 0},
    {u"MergeFilePath", 0},
    {u"MergeFileName", 0},
    {u"DrvDefJobMergeFileName", 0},
    {u"DrvDefJobMergeFileExt", 0},
    {u"DrvDefJobMergePath", 0},
    {u"APIJobMergeFileName", 0},
    {u"APIJobMergePath", 0},
    {u"APIUseFlag", 0},
    {u"DriverJobMergeFileName", 0},
    {u"DriverJobMergePath", 0},
    {u"SAVEPrnMethod", 0},
    {u"SAVEACT_FILEMERGEPRINT", 0},
    {u"APIAPLName", 0},
    {u"APIAPLInfo", 0},
    {u"DefaultQst", 1},
    {u"PresetRefresh", 2},
    {u"DrvDefPreviewPath", 0},
};

// Keys that the model INI holds per system generation: the key name followed by "2k"
// (Windows 2000 and later) or "nt".
bool IsPerSystemKey(std::u16string_view key) { return key == u"DrvDefJobMergePath" || key == u"DrvDefPreviewPath"; }

// text + more into out (cch characters with the terminator); false when it does not fit.
bool Join(LPWSTR out, DWORD cch, std::u16string_view text, std::u16string_view more) {
    if (!out || text.size() + more.size() >= cch) return false;
    text.copy(out, text.size());
    more.copy(out + text.size(), more.size());
    out[text.size() + more.size()] = 0;
    return true;
}

std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// The section given, or the context's printer name.
LPCWSTR SectionOf(LPCWSTR section, SettingsContext* ctx) { return section ? section : CmnGetPrinterName(ctx); }

// "Vinsk.ini" in the settings folder; false when the path cannot be built.
bool VinskPath(LPWSTR path, SettingsContext* ctx) {
    path[0] = 0;
    CmnBuildSettingsPath(path, CMN_PATH_CCH, kVinskIni, ctx);
    return path[0] != 0;
}

void WriteNumber(LPCWSTR section, LPCWSTR key, DWORD value, LPCWSTR path) {
    WCHAR digits[16];
    wsprintfW(digits, u"%u", value);
    CmnIniWriteString(section, key, digits, path);
}

}  // namespace

int InstLoadInstallDefaults(LPCWSTR section, SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    section = SectionOf(section, ctx);
    WCHAR path[CMN_PATH_CCH];
    if (!section || !VinskPath(path, ctx) || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return 0;
    // Only values an installer wrote and marked as not taken over yet.
    if (CmnIniGetInt(section, u"VdlxInstDone", kAbsent, path) != 0) return 0;
    if (CmnIniGetInt(section, u"DispLang", kAbsent, path) == kAbsent) return 0;
    auto& values = ctx->state->install;
    values.userCodeUse = BYTE(CmnIniGetInt(section, u"UserCode", 0, path));
    values.userCodeFixed = BYTE(CmnIniGetInt(section, u"UserCodeFIX", 0, path));
    CmnIniGetString(section, u"UserCodeString", u"", values.userCode, sizeof values.userCode / sizeof(WCHAR), path);
    values.displayLanguage = WORD(CmnIniGetInt(section, u"DispLang", 0, path));
    values.defaultPaper = WORD(CmnIniGetInt(section, u"DefPaper", 0, path));
    values.displayUnit = WORD(CmnIniGetInt(section, u"DefUnit", 0, path));
    CmnIniWriteString(section, u"VdlxInstDone", u"1", path);
    return 1;
}

int InstGetLocaleDefaults(LPCWSTR, SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 1;
    auto& values = ctx->state->install;
    WORD language = UiGetUserDefaultLanguage();
    values.displayLanguage = language != UI_LANGUAGE_UNKNOWN ? language : UiGetResourceLanguageIndex(ctx);
    // The countries whose code begins with 1, 2 or 5 print on Letter in inches.
    WORD country = StgGetLocaleCountry(ctx);
    values.localeClass = country;
    values.defaultPaper = country ? kPaperLetter : kPaperA4;
    values.displayUnit = country ? kUnitInch : kUnitMillimetre;
    return 1;
}

void InstLoadDisplayDefaults(LPCWSTR section, SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    section = SectionOf(section, ctx);
    auto& values = ctx->state->install;
    WCHAR path[CMN_PATH_CCH];
    bool havePath = section && VinskPath(path, ctx);
    auto write = [&](LPCWSTR key, DWORD value) {
        if (havePath) WriteNumber(section, key, value, path);
    };
    // The file holds a section for every printer: the values go in with one rewrite.
    std::optional<CmnIniKeyWrites> group;
    if (havePath) group.emplace(section, path);

    // An installer's values are taken over once; otherwise the user's locale decides.
    if (InstLoadInstallDefaults(section, ctx)) {
        StgSetItemValue(ctx, QDV_qdmLogCodeUse, values.userCodeUse);
        StgWriteItemText(ctx, StgFindItem(ctx, QDV_qdmLogCode), values.userCode);
        DmPutLogCodeUse(ctx, values.userCodeFixed);
        values.localeClass = StgGetLocaleCountry(ctx);
    } else {
        InstGetLocaleDefaults(section, ctx);
        write(u"DispLang", values.displayLanguage);
        write(u"DefPaper", values.defaultPaper);
        write(u"DefUnit", values.displayUnit);
    }

    // The language of the installed UI resources wins; Japanese resources bring A4 and
    // millimetres with them.
    WORD resource = UiGetResourceLanguageIndex(ctx);
    if (resource != values.displayLanguage) {
        values.displayLanguage = resource;
        write(u"DispLang", resource);
        if (resource == 0) {
            values.defaultPaper = kPaperA4;
            values.displayUnit = kUnitMillimetre;
            write(u"DefPaper", kPaperA4);
            write(u"DefUnit", kUnitMillimetre);
        }
    }
    if (ctx->modelRecord && ctx->modelRecord->modelVariant == 0) {
        values.defaultPaper = kPaperA4;
        write(u"DefPaper", kPaperA4);
    }

    StgSetItemValue(ctx, QDV_qdmLanguageID, values.displayLanguage);
    StgSetItemValue(ctx, QDV_qdmDspLanguageID, values.displayLanguage);
    StgSetItemValue(ctx, QDV_qdmLocaleID, values.localeClass);
    StgSetItemValue(ctx, QDV_qdmDspUnit, values.displayUnit);
    StgSetItemValue(ctx, QDV_dmPaperSize, values.defaultPaper);
}

int InstWriteDisplayDefaults(LPCWSTR section, SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    section = SectionOf(section, ctx);
    WCHAR path[CMN_PATH_CCH];
    if (!section || !VinskPath(path, ctx)) return 1;
    WriteNumber(section, u"DispLang", DWORD(StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr)), path);
    uint64_t locale = StgGetItemValue(ctx, QDV_qdmLocaleID, nullptr);
    bool letter = locale == 1 || locale == 2 || locale == 5;
    WriteNumber(section, u"DefPaper", letter ? kPaperLetter : kPaperA4, path);
    WriteNumber(section, u"DefUnit", DWORD(StgGetItemValue(ctx, QDV_qdmDspUnit, nullptr)), path);
    InstWriteUserCodeDefaults(section, 0, ctx);
    CmnIniWriteString(section, u"VdlxInstDone", u"0", path);
    // Taken straight back, which marks them taken over.
    InstLoadInstallDefaults(section, ctx);
    return 1;
}

int InstWriteUserCodeDefaults(LPCWSTR section, DWORD mode, SettingsContext* ctx) {
    if (!ctx || (mode != 0 && mode != 2)) return 0;
    section = SectionOf(section, ctx);
    WCHAR path[CMN_PATH_CCH];
    if (!section || !VinskPath(path, ctx)) return 0;
    CmnIniWriteString(section, u"UserCode", u"0", path);
    CmnIniWriteString(section, u"UserCodeFIX", u"0", path);
    if (mode == 2) return 1;
    CmnIniWriteString(section, u"UserCodeString", u"", path);
    ItemDescriptor* codeItem = nullptr;
    if (!StgGetItemValue(ctx, QDV_qdmLogCodeUse, nullptr)) return 0;
    StgGetItemValue(ctx, QDV_qdmLogCode, &codeItem);
    WCHAR code[kValueChars] = {};
    if (!codeItem || STG_TYPE_LENGTH(codeItem->typeWord) >= kValueChars || !StgReadItemText(ctx, codeItem, code) ||
        !code[0])
        return 0;
    CmnIniWriteString(section, u"UserCode", u"1", path);
    CmnIniWriteString(section, u"UserCodeFIX", u"1", path);
    CmnIniWriteString(section, u"UserCodeString", code, path);
    return 1;
}

int InstWriteInstallKeys(SettingsContext* ctx, DWORD mode, LPCWSTR file) {
    if (!ctx || !ctx->state) return 0;
    WCHAR target[CMN_PATH_CCH];
    WCHAR printer[STG_PRINTER_NAME_CCH];
    LPCWSTR settingsIni = CmnGetSettingsIniPath(ctx);
    LPCWSTR name = CmnGetPrinterName(ctx);
    if (!settingsIni || !settingsIni[0] || !name || !name[0] ||
        !Join(target, CMN_PATH_CCH, settingsIni, u"") || !Join(printer, STG_PRINTER_NAME_CCH, name, u""))
        return 0;

    if (mode == 1) {
        for (const InstallKey& key : kInstallKeys)
            if (key.kind == 1) CmnIniWriteString(printer, key.name, file ? file : u"", target);
        return 1;
    }
    if (mode != 0 && mode != 2) return 1;

    WCHAR source[CMN_PATH_CCH];
    WCHAR language[8];
    LPCWSTR modelIni = CmnGetModelIniPath(ctx);
    if (!modelIni || !modelIni[0] || !Join(source, CMN_PATH_CCH, modelIni, u"") ||
        !Join(language, 8, View(CmnGetUiLanguageCode(ctx)), u""))
        return 0;
    std::u16string_view suffix = CmnIsNt5OrLater() ? u"2k" : u"nt";
    // The keys and the items go into the printer's section of the settings INI with
    // one rewrite of the file (it holds a section for every printer), under the global
    // mutex as the item saves are.
    CmnGlobalMutexHold hold(ctx);
    CmnIniKeyWrites group(printer, target);
    for (const InstallKey& key : kInstallKeys) {
        if (key.kind == 0) {
            WCHAR value[kValueChars];
            // What a user or an administrator set is kept in mode 2.
            if (mode == 2 && CmnIniGetString(printer, key.name, u"", value, kValueChars, target) > 0) continue;
            WCHAR sourceKey[64];
            if (!Join(sourceKey, 64, key.name, IsPerSystemKey(key.name) ? suffix : u"")) continue;
            CmnIniGetString(language, sourceKey, u"", value, kValueChars, source);
            CmnIniWriteString(printer, key.name, value, target);
        } else if (key.kind == 2) {
            DWORD refresh = 0;
            bool on = mode == 2 || (CmnGetPrinterData(ctx->printer, &refresh, sizeof refresh, key.name) && refresh);
            CmnIniWriteString(printer, key.name, on ? u"1" : u"0", target);
        }
    }
    PrsSaveAllItems(ctx->printer, ctx);
    return 1;
}

int InstWriteDefaultWorkFolders(HANDLE printer) {
    WCHAR ini[CMN_PATH_CCH] = {};
    WCHAR name[STG_PRINTER_NAME_CCH] = {};
    WCHAR folder[CMN_PATH_CCH] = {};
    if (!UiGetDriverIniPath(ini, nullptr, 1, printer, nullptr) || !ini[0]) return 0;
    if (!UiQueryPrinterName(printer, name, STG_PRINTER_NAME_CCH) || !name[0]) return 0;
    DWORD length = CmnGetUserSettingsFolder(folder, CMN_PATH_CCH);
    if (length == 0 || length >= CMN_PATH_CCH) return 0;
    WCHAR path[CMN_PATH_CCH];
    if (!Join(path, CMN_PATH_CCH, folder, u"\\QMP")) return 0;
    CmnIniWriteString(name, u"DrvDefJobMergePath", path, ini);
    if (!Join(path, CMN_PATH_CCH, folder, u"\\PREVIEW")) return 0;
    CmnIniWriteString(name, u"DrvDefPreviewPath", path, ini);
    return 1;
}

LPWSTR InstMakeDriverPath(LPWSTR buffer, DWORD size, SettingsContext* ctx) {
    if (!buffer || size == 0 || !ctx) return buffer;
    std::u16string_view name = buffer;
    if (name.size() >= 2 && name[1] == u':') return buffer;
    WCHAR path[CMN_PATH_CCH];
    DWORD room = size < CMN_PATH_CCH ? size : CMN_PATH_CCH;
    if (Join(path, room, View(CmnGetDriverDir(ctx)), name)) Join(buffer, room, path, u"");
    return buffer;
}

LPWSTR InstExpandDriverPath(LPWSTR buffer, DWORD size, SettingsContext* ctx) {
    if (buffer && size) CmnExpandPath(buffer, size, 0, ctx);
    return buffer;
}
