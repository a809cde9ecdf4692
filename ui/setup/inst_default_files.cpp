// The files that come with the driver: the model INI's list of files to copy, the
// default presets and qualities of its default settings file, the preset refresh that
// the sheets run once per printer, the printer-option items kept in the default file,
// and the settings template text.
#include <string_view>

#include "common/persist/persist.h"
#include "data/dialog_ids.h"
#include "ui/setup/inst_engine_calls.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_packages.h"
#include "ui/setup/ui_build.h"
#include "ui/setup/ui_messages.h"

namespace {

// Copies the files a model INI lists and brings in the presets and qualities its default settings
// file names. InstInstallDefaultFiles runs the whole path: it locates the model INI, copies its
// list, reads the default file's name from it and hands that file to the preset and quality
// imports. The UI language code names the section in these files; without one no list is copied
// and nothing is imported. InstRefreshPresets is a separate entry that reinstalls presets until a
// PresetRefresh mark in the settings INI stops it. The quality count and that mark live in the
// same list section.
constexpr DWORD kKeyCch = 48;
constexpr DWORD kMaxListed = 65534;
constexpr int kSyncAlways = 2;
constexpr int kSyncMissing = 1;
constexpr int kCompareTimes = 1;
constexpr DWORD kMissingCount = 0xffff;

constexpr UINT kDropPresetsMessage = 10017;
constexpr UINT kPresetRefreshMessage = 7004;
constexpr DWORD kTemplatePlainFlags = 0x8002;
constexpr DWORD kTemplateTransfer = 0x802;
constexpr DWORD kDefaultFileWrite = PRS_WRITE | PRS_LANGUAGE_SECTION;

LPCWSTR LanguageSection(SettingsContext* ctx) {
    LPCWSTR code = CmnGetUiLanguageCode(ctx);
    return code && code[0] ? code : nullptr;
}

// wsprintfW is not told the size of key: the longest result here, "Defqualityfiles65534", takes 20
// characters and the terminator of the 48.
void FormatNumbered(LPWSTR key, LPCWSTR format, DWORD n) { wsprintfW(key, format, n); }

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
        if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
        if (a != b) return false;
    }
    return true;
}

// A copy target names a file by one of the driver's forms ("%windir%", "%sysdir%",
// "..\" groups, ".\" or a bare name) and stays inside the folder the form names: no
// drive, no server path and no ".." behind the form.
bool IsContainedTargetForm(std::u16string_view name) {
    if (name.empty() || (name.size() > 1 && name[1] == u':') || StartsWithNoCase(name, u"\\")) return false;
    if (StartsWithNoCase(name, u"%windir%")) {
        name.remove_prefix(8);
    } else if (StartsWithNoCase(name, u"%sysdir%")) {
        name.remove_prefix(8);
    } else if (StartsWithNoCase(name, u".\\")) {
        name.remove_prefix(2);
    } else {
        while (StartsWithNoCase(name, u"..\\")) name.remove_prefix(3);
    }
    if (name.find(u':') != std::u16string_view::npos) return false;
    // Checks the rest part by part, with both slashes as separators. "..\..\a.dll" has lost its
    // leading groups and passes as "a.dll"; "..\a\..\b.dll" is refused for the ".." left in
    // "a\..\b.dll"; "a..b" passes, as ".." is not a whole part there.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos) end = name.size();
        if (name.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

// The file of a name the model INI gives, where the driver uses it: an absolute name is
// brought up to date from the driver folder and kept; on Windows 2000 and later a
// name is taken in the driver folder, on older systems it is copied into the system
// folder and taken there. Empty when the path cannot be made.
void LocateDriverFile(LPWSTR path, LPCWSTR name, SettingsContext* ctx) {
    path[0] = 0;
    if (!name || !name[0]) return;
    if (name[1] == u':') {
        lstrcpynW(path, name, CMN_PATH_CCH);
        CmnSyncDriverFile(path, nullptr, kSyncAlways, ctx);
    } else if (CmnIsNt5OrLater()) {
        CmnBuildDriverPath(path, CMN_PATH_CCH, name, ctx->printer);
    } else {
        CmnSyncDriverFileToSystemDir(name, nullptr, kSyncAlways, ctx);
        CmnBuildSystemPath(path, CMN_PATH_CCH, name);
    }
}

// The model INI's "DefaultQst" of the language section (260 characters); false when
// it is missing or empty.
bool ReadModelDefaultQst(LPCWSTR modelIni, SettingsContext* ctx, LPWSTR value) {
    LPCWSTR section = LanguageSection(ctx);
    return modelIni && modelIni[0] && section && PrsReadIniString(modelIni, section, u"DefaultQst", value);
}

// The listed quality file brought into the settings folder under its "qsr" name.
void RefreshQualityTarget(LPCWSTR file, LPCWSTR target, DWORD flags, SettingsContext* ctx) {
    if (!PrsRefreshListedFile(file, ctx) && (flags & PRS_IMPORT_INSTALL)) PrsRefreshListedFile(file, ctx);
    // A missing target is made only during an install; an existing one takes the rule sections of
    // the listed file unless PRS_IMPORT_KEEP_TARGET is set.
    if (!CmnFileExists(target)) {
        if (flags & PRS_IMPORT_INSTALL) {
            CmnSyncDriverFile(target, CmnGetFileNamePart(file), kSyncMissing, ctx);
            if (!CmnHasQstVersion(target, ctx)) CmnCopyRuleSections(target, file, PRS_QUALITY, ctx);
        }
    } else if (!(flags & PRS_IMPORT_KEEP_TARGET)) {
        CmnCopyRuleSections(target, file, PRS_QUALITY, ctx);
    }
}

// Sets the mark in two places. The four bytes are 1 as a little-endian DWORD, the form in which
// InstWriteInstallKeys reads the printer data back.
void WritePresetRefreshDone(SettingsContext* ctx) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (ini && ini[0]) CmnIniWriteString(PrsGetListSection(ctx), u"PresetRefresh", u"1", ini);
    BYTE one[4] = {1, 0, 0, 0};
    CmnSetPrinterDataBinary(ctx->printer, one, sizeof one, u"PresetRefresh");
}

int ListInt(SettingsContext* ctx, LPCWSTR key) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!ini || !ini[0]) return 0;
    return int(CmnIniGetInt(PrsGetListSection(ctx), key, 0, ini));
}

BOOL ConfirmPresetDrops(void*, SettingsContext* ctx) {
    return UiShowWarningInsert1(ctx, nullptr, kDropPresetsMessage) != IDCANCEL;
}

}  // namespace

// Gives 0 only for a null context or when the buffers cannot be had; a missing model INI or a
// failed import still gives 1.
int InstInstallDefaultFiles(SettingsContext* ctx, DWORD flags) {
    if (!ctx) return 0;
    // Three path buffers, from the heap as a low-memory run reports.
    auto* paths = static_cast<WCHAR*>(StgAllocZero(3 * CMN_PATH_CCH * sizeof(WCHAR)));
    if (!paths) return 0;
    WCHAR* modelIni = paths;
    WCHAR* value = paths + CMN_PATH_CCH;
    WCHAR* defaultFile = paths + 2 * CMN_PATH_CCH;

    InstSplitDefaultFiles(ctx);
    LPCWSTR section = LanguageSection(ctx);
    LocateDriverFile(modelIni, StgGetModelIniName(ctx), ctx);
    if (modelIni[0] && section) InstInstallFileList(modelIni, section, ctx);
    if (ReadModelDefaultQst(modelIni, ctx, value)) {
        LocateDriverFile(defaultFile, value, ctx);
        if (defaultFile[0]) {
            PrsImportPresetFiles(defaultFile, section, flags | PRS_IMPORT_REFRESH, ctx, 0, nullptr);
            InstImportDefaultQualities(defaultFile, section, flags | PRS_IMPORT_REFRESH, ctx);
        }
    }
    StgFree(paths);
    return 1;
}

int InstInstallFileList(LPCWSTR listFile, LPCWSTR section, SettingsContext* ctx) {
    if (!listFile || !section || !ctx) return 1;
    DWORD count = CmnIniGetInt(section, u"NumInstallfiles", 0, listFile);
    if (count > kMaxListed) count = kMaxListed;
    WCHAR key[kKeyCch], target[CMN_PATH_CCH];
    for (DWORD u = 1; u <= count; ++u) {
        FormatNumbered(key, u"Installfiles%u", u);
        // A missing or refused entry is skipped and the numbering goes on, so a gap does not end
        // the list. The form is checked before expansion, while "%windir%" and "..\" can still be
        // told apart from the rest of the name.
        if (!PrsReadIniString(listFile, section, key, target) || !IsContainedTargetForm(target)) continue;
        if (!CmnExpandPath(target, CMN_PATH_CCH, 0, ctx) || !CmnIsAbsolutePath(target)) continue;
        CmnSyncDriverFileEx(target, nullptr, kSyncAlways, ctx, kCompareTimes);
    }
    return 1;
}

// Only the count goes to 0; old numbered entries stay until InstAppendQualityEntry writes over
// them.
int InstResetQualityCount(SettingsContext* ctx) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!ini || !ini[0]) return 0;
    return CmnIniWriteString(PrsGetListSection(ctx), u"QualityCount", u"0", ini) ? 1 : 0;
}

int InstReadQualityName(LPCWSTR file, LPCWSTR section, LPWSTR buffer) {
    if (!buffer) return 0;
    // The import loop reuses one buffer, so a failed read must clear the name left by the file
    // before.
    if (!PrsReadIniString(file, section, u"qualityname", buffer)) buffer[0] = 0;
    return buffer[0] ? 1 : 0;
}

// Appends at the index the stored count gives, not the one the caller passes, so skipped files
// leave no gap: after a reset, if the second of three listed files is skipped, the third gets
// index 1. The count is raised last, once the entry it covers is written, and only that write
// decides the result.
int InstAppendQualityEntry(LPCWSTR settingsIni, LPCWSTR target, LPCWSTR name, DWORD, SettingsContext* ctx) {
    LPCWSTR section = PrsGetListSection(ctx);
    if (!settingsIni || !target || !section) return 0;
    int n = int(CmnIniGetInt(section, u"QualityCount", 0, settingsIni));
    if (n < 0) n = 0;
    WCHAR key[kKeyCch], nameKey[kKeyCch], number[16];
    PrsFormatQualityKey(key, DWORD(n));
    wsprintfW(nameKey, u"%sName", key);
    CmnIniWriteString(section, key, target, settingsIni);
    CmnIniWriteString(section, nameKey, name && name[0] ? name : u"NoName", settingsIni);
    wsprintfW(number, u"%d", n + 1);
    return CmnIniWriteString(section, u"QualityCount", number, settingsIni) ? 1 : 0;
}

int InstImportDefaultQualities(LPCWSTR listFile, LPCWSTR section, DWORD flags, SettingsContext* ctx) {
    if (!listFile || !section || !ctx) return 0;
    // Done before the list is read, so an empty or missing list still leaves a count of 0.
    if (flags & PRS_IMPORT_ADD) InstResetQualityCount(ctx);
    DWORD count = CmnIniGetInt(section, u"NumDefqualityfiles", int(kMissingCount), listFile);
    if (count == 0 || count == kMissingCount) return 1;
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!ini || !CmnIsAbsolutePath(ini)) return 0;
    if (count > kMaxListed) count = kMaxListed;

    auto* buffers = static_cast<WCHAR*>(StgAllocZero(3 * CMN_PATH_CCH * sizeof(WCHAR)));
    if (!buffers) return 0;
    WCHAR* file = buffers;
    WCHAR* target = buffers + CMN_PATH_CCH;
    WCHAR* name = buffers + 2 * CMN_PATH_CCH;
    WCHAR key[kKeyCch];
    for (DWORD u = 1; u <= count; ++u) {
        FormatNumbered(key, u"Defqualityfiles%u", u);
        if (!PrsReadIniString(listFile, section, key, file) || !CmnExpandFilePath(file, CMN_PATH_CCH, ctx)) continue;
        target[0] = 0;
        if (!CmnGetQsrPathInSettingsFolder(target, file, CMN_PATH_CCH, ctx) || !target[0]) continue;
        if (flags & PRS_IMPORT_ADD) {
            InstReadQualityName(file, section, name);
            InstAppendQualityEntry(ini, target, name, u - 1, ctx);
            // Rule sections are copied here only together with an added entry; PRS_IMPORT_RULES
            // alone does nothing in this loop.
            if (flags & PRS_IMPORT_RULES) CmnCopyRuleSections(target, file, PRS_QUALITY, ctx);
        }
        if (flags & PRS_IMPORT_REFRESH) RefreshQualityTarget(file, target, flags, ctx);
        if (flags & PRS_IMPORT_DELETE) CmnDeleteFile(target);
    }
    StgFree(buffers);
    // The mark goes only into a list file of this printer's settings folders.
    if ((flags & PRS_IMPORT_INSTALL) && PrsIsListPathAllowed(ctx, listFile))
        PrsWriteIniNumber(listFile, section, 1, u"DrvInstQualityDone");
    return 1;
}

// Asks before dropping presets only when the low byte of flags is not 0: 0x01 asks, 0x100 does
// not, and InstRefreshPresets passes 0 to run without a question.
int InstInstallDefaultPresets(SettingsContext* ctx, DWORD flags) {
    if (!ctx) return 0;
    PrsConfirmDrops confirm = (flags & 0xff) ? ConfirmPresetDrops : nullptr;
    return PrsReinstallDefaultPresets(ctx, nullptr, confirm, nullptr) ? 1 : 0;
}

// Type 0 shows a message and the option dialog before the reinstall, type 2 only the message, and
// type 1 neither. The result is 1 on every path; a run that stops before the reinstall does not
// set the mark, so a later call can try again.
int InstRefreshPresets(SettingsContext* ctx, DWORD type) {
    if (!ctx || !ctx->state || !UiIsBuildFeatureOn(UI_BUILD_FEATURE_PRESET_REFRESH)) return 1;
    int pack = ListInt(ctx, u"PackInstallDone");
    if (type == 2 && pack == 1) return 1;
    // With DmGetBidiActive or PackInstallDone at 1, type 0 becomes 1, which skips the dialog and
    // the terminal server test.
    if (type == 0 && (DmGetBidiActive(ctx) == 1 || pack == 1)) type = 1;
    if (ListInt(ctx, u"PresetRefresh") != 0) return 1;

    bool terminalServer = CmnIsTerminalServer(ctx->printer) != FALSE;
    switch (type) {
    case 0: {
        if (terminalServer) return 1;
        UiShowMessageWithNumber(ctx, nullptr, kPresetRefreshMessage, MB_ICONINFORMATION, 0);
        SettingsState* state = ctx->state;
        // Cleared first, so the test after the dialog sees only changes made in this run. With no
        // engine calls handed in, launchDialog does nothing, the field stays 0 and the refresh is
        // put off.
        state->uiSheetChanged = 0;
        state->optionPageAtStart = 1;
        InstGetEngineCalls().launchDialog(ctx, DLGID_DIALOG_OPTION, nullptr);
        state->optionPageAtStart = 0;
        // The user left the options as they were: the refresh asks again next time.
        if (state->uiSheetChanged != 1) return 1;
        PrsSaveItems(ctx->printer, ctx, 2, 0);
        break;
    }
    case 1:
        break;
    case 2:
        if (terminalServer) return 1;
        UiShowMessageWithNumber(ctx, nullptr, kPresetRefreshMessage, MB_ICONINFORMATION, 0);
        break;
    default:
        return 1;
    }
    InstInstallDefaultPresets(ctx, 0);
    // Marked after the reinstall, so a run broken off in between is done again next time.
    WritePresetRefreshDone(ctx);
    return 1;
}

int InstSaveOptionItemsToDefaultFile(SettingsContext* ctx) {
    if (!ctx) return 0;
    auto* buffers = static_cast<WCHAR*>(StgAllocZero(2 * CMN_PATH_CCH * sizeof(WCHAR)));
    if (!buffers) return 0;
    WCHAR* modelIni = buffers;
    WCHAR* file = buffers + CMN_PATH_CCH;
    LPCWSTR section = LanguageSection(ctx);
    UiGetModelIniPath(ctx->printer, modelIni, CMN_PATH_CCH);
    if (section && ReadModelDefaultQst(modelIni, ctx, file)) {
        // InstMakeDriverPath leaves the buffer as it is when the joined path does not fit; the
        // absolute-path test then keeps a relative name from being written to.
        InstMakeDriverPath(file, CMN_PATH_CCH, ctx);
        if (CmnIsAbsolutePath(file)) {
            WCHAR key[CMN_PATH_CCH];
            PrsWriteIniHeader(file, nullptr, ctx, section, nullptr, FALSE);
            PrsTransferItemRange(file, kDefaultFileWrite, ctx, section, key, 10001, 10434);
            PrsTransferItemRange(file, kDefaultFileWrite, ctx, section, key, 1452, 1542);
        }
    }
    StgFree(buffers);
    return 1;
}

// A plain read or write of the template is the driver's, not the printer's: the
// context carries the driver's name for the transfer.
int InstSaveSettingsTemplate(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx) {
    if (!ctx) return 0;
    LPWSTR name = CmnGetPrinterName(ctx);
    LPCWSTR driver = CmnGetDriverName(ctx);
    // Only flags made of the bits 0x8000 and 0x2 take the driver's name: 0, 2 and 0x8002 do, 0x802
    // does not because of its 0x800 bit.
    if ((flags & ~kTemplatePlainFlags) != 0 || !name || !driver || !driver[0])
        return InstTransferSettingsTemplate(printer, path, flags, ctx);
    WCHAR saved[STG_PRINTER_NAME_CCH];
    lstrcpynW(saved, name, STG_PRINTER_NAME_CCH);
    // The name is swapped in the context's own buffer, so code that reads the printer name during
    // the transfer sees the driver's. It must be put back before any return.
    lstrcpynW(name, driver, STG_PRINTER_NAME_CCH);
    int result = InstTransferSettingsTemplate(printer, path, flags, ctx);
    lstrcpynW(name, saved, STG_PRINTER_NAME_CCH);
    return result;
}

LPWSTR InstBuildTemplatePath(LPWSTR dst, SettingsContext* ctx) {
    if (!dst) return dst;
    dst[0] = 0;
    return CmnBuildSettingsPath(dst, CMN_PATH_CCH, u"Zanth.txt", ctx);
}

int InstTransferSettingsTemplate(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx) {
    if (!ctx) return 0;
    WCHAR file[CMN_PATH_CCH] = {};
    InstBuildTemplatePath(file, ctx);
    // The caller's path is only a fallback for when the settings folder gives none.
    if (!file[0] && path) lstrcpynW(file, path, CMN_PATH_CCH);
    if (!file[0]) return 0;
    return PrsTransferItemsIni(printer, file, flags | kTemplateTransfer, ctx) ? 1 : 0;
}
