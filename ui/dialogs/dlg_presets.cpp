// The preset index in the printer's section of the settings INI ("Count" and, per slot,
// "PresetList%d" with its "Name" and "Comment"), the preset files, their companions and
// the names of the presets.
#include "ui/dialogs/dlg_presets.h"

#include <initializer_list>

#include "common/persist/persist.h"
#include "common/system/system.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"
#include "ui/dialogs/dlg_refresh.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"
#include "ui/setup/ui_messages.h"

namespace {

constexpr int kKeyCch = 48;
constexpr int kValueCch = 1025;
constexpr int kPathCch = CMN_PATH_CCH;
constexpr int kReadonlyCch = 16;
constexpr int kCompanionCch = 20;
constexpr int kUserFiles = 10000;
constexpr DWORD kQuietPresetLoad = PRS_QUIET | PRS_PRESET;
constexpr DWORD kUserFolderOnServer = 0x40000;
constexpr UINT kUnreadableMessage = 10023;
constexpr UINT kEmptyNameMessage = 10031;
constexpr UINT kTooLongMessage = 10024;
constexpr int kNameBytes = 37;
constexpr int kCommentBytes = 513;

// The printer's section of a settings file, as the loader and saver name it.
void FileSection(SettingsContext* ctx, LPWSTR section) {
    section[0] = 0;
    if (LPCWSTR name = CmnGetPrinterName(ctx)) lstrcpynW(section, name, STG_PRINTER_NAME_CCH);
    CmnCleanSectionName(section);
}

// A value of the preset index; empty when there is none.
void ReadIndex(SettingsContext* ctx, LPCWSTR key, LPWSTR out, DWORD cch) {
    out[0] = 0;
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    LPCWSTR section = PrsGetListSection(ctx);
    if (key && ini && ini[0] && section) CmnIniGetString(section, key, u"", out, cch, ini);
}

void WriteIndex(SettingsContext* ctx, LPCWSTR key, LPCWSTR value) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    LPCWSTR section = PrsGetListSection(ctx);
    if (key && ini && ini[0] && section) CmnIniWriteString(section, key, value, ini);
}

// The key followed by "Name" or "Comment"; false when it would not fit.
bool SuffixedKey(LPCWSTR key, LPCWSTR suffix, LPWSTR out) {
    int length = lstrlenW(key) + lstrlenW(suffix);
    if (length >= kKeyCch) return false;
    wsprintfW(out, u"%s%s", key, suffix);
    return true;
}

void ReadIndexSuffixed(SettingsContext* ctx, LPCWSTR key, LPCWSTR suffix, LPWSTR out, DWORD cch) {
    WCHAR full[kKeyCch];
    out[0] = 0;
    if (SuffixedKey(key, suffix, full)) ReadIndex(ctx, full, out, cch);
}

void WriteIndexSuffixed(SettingsContext* ctx, LPCWSTR key, LPCWSTR suffix, LPCWSTR value) {
    WCHAR full[kKeyCch];
    if (SuffixedKey(key, suffix, full)) WriteIndex(ctx, full, value);
}

int Count(SettingsContext* ctx) {
    int count = PrsGetPresetCount(ctx);
    return count < 0 ? 0 : count > PRS_PRESET_LIMIT ? PRS_PRESET_LIMIT : count;
}

void SlotKey(int slot, LPWSTR key) { PrsFormatPresetKey(key, DWORD(slot), 0); }

// Items 925 and 926 from the key's "Name" and "Comment" in the index.
void ReadNameAndComment(SettingsContext* ctx, LPCWSTR key) {
    WCHAR text[kValueCch];
    char ansi[kCommentBytes];
    const struct {
        WORD id;
        LPCWSTR suffix;
        int bytes;
    } fields[] = {{QDV_wdmPresetName, u"Name", kNameBytes}, {QDV_wdmPresetComment, u"Comment", kCommentBytes}};
    for (const auto& field : fields) {
        ReadIndexSuffixed(ctx, key, field.suffix, text, kValueCch);
        // The item holds ANSI text of its length: what does not fit is cut there.
        CmnWideToAnsi(ansi, text, field.bytes);
        ansi[field.bytes - 1] = 0;
        CmnAnsiToWide(text, ansi, kValueCch);
        if (ItemDescriptor* item = StgFindItem(ctx, field.id)) StgWriteItemText(ctx, item, text);
    }
}

bool FileIsMissing(LPCWSTR path) {
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return false;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A file whose header was refused only for its display language: its header test run
// with the file's language passes. It is then loaded, and the display language stays.
bool LoadedDespiteLanguage(SettingsContext* ctx, LPCWSTR path) {
    WCHAR section[STG_PRINTER_NAME_CCH];
    FileSection(ctx, section);
    constexpr INT kAbsent = -1;
    INT language = INT(CmnIniGetInt(section, u"QstLanguage", kAbsent, path));
    uint64_t current = StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr);
    if (language == kAbsent || uint16_t(language) == uint16_t(current)) return false;
    StgSetItemValue(ctx, QDV_qdmLanguageID, uint64_t(uint16_t(language)));
    bool loaded = false;
    if (PrsCheckIniHeader(path, section, PRS_READ | PRS_QUIET, FALSE, ctx, nullptr, nullptr, nullptr, TRUE, nullptr)) {
        StgSetLastStatus(ctx, PRS_STATUS_DONE);
        PrsLoadSettingsIni(ctx->printer, path, kQuietPresetLoad, ctx);
        loaded = StgGetLastStatus(ctx) == PRS_STATUS_DONE;
    }
    StgSetItemValue(ctx, QDV_qdmLanguageID, current);
    return loaded;
}

// Steps after a preset's settings were read: the stamp it names, its image, the notice.
void FinishPresetLoad(SettingsContext* ctx, LPCWSTR key) {
    PrsFollowPresetStamp(ctx);
    PrsManagePresetImages(ctx, key, 2);
}

// The folder user files are made in: the common settings folder, or the user's on a
// terminal server unless the context's mode says otherwise.
DWORD UserFileFolder(SettingsContext* ctx, LPWSTR folder) {
    bool perUser = CmnIsTerminalServer(ctx->printer) && !(ctx->state->mode & kUserFolderOnServer);
    return perUser ? CmnGetUserSettingsFolderCtx(folder, kPathCch, ctx) : CmnGetSettingsFolder(folder, kPathCch, ctx);
}

bool EntryKey(HWND list, int entry, LPWSTR key) { return DlgGetPresetEntryKey(list, entry, key) != 0; }

}  // namespace

int DlgGetPresetEntryKey(HWND list, int entry, LPWSTR key) {
    if (!key) return 0;
    key[0] = 0;
    if (!list || entry < 0) return 0;
    // An owner-drawn preset list keeps no texts: its entry's value code names the slot.
    LRESULT code = SendMessageW(list, LB_GETITEMDATA, WPARAM(entry), 0);
    if (code >= LRESULT(UI_FIRST_PRESET) && code < LRESULT(UI_FIRST_PRESET) + PRS_PRESET_LIMIT) {
        SlotKey(int(code - LRESULT(UI_FIRST_PRESET)), key);
        return 1;
    }
    if (!(GetWindowLongPtrW(list, GWL_STYLE) & LBS_HASSTRINGS)) return 0;
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(entry), 0);
    if (length <= 0 || length >= kKeyCch) return 0;
    return SendMessageW(list, LB_GETTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(key)) > 0 ? 1 : 0;
}

// ---- Loading ----

int DlgLoadPreset(SettingsContext* ctx, LPCWSTR key) {
    if (!ctx || !ctx->state || !ctx->buffer || !key) return 0;
    // The selected slot is the caller's to set: a preset file or image carries the
    // number its preset had when it was saved, which moves and deletions make stale.
    const uint64_t selected = StgGetItemValue(ctx, QDV_qdmPresetNo, nullptr);
    struct KeepSelection {
        SettingsContext* ctx;
        uint64_t value;
        ~KeepSelection() {
            if (StgGetItemValue(ctx, QDV_qdmPresetNo, nullptr) != value) StgSetItemValue(ctx, QDV_qdmPresetNo, value);
        }
    } keep{ctx, selected};
    if (PrsManagePresetImages(ctx, key, 1)) return 1;

    WCHAR file[kPathCch];
    ReadIndex(ctx, key, file, kPathCch);
    if (!file[0]) {
        WCHAR first[kKeyCch];
        SlotKey(0, first);
        ReadIndex(ctx, first, file, kPathCch);
    }
    StgSetLastStatus(ctx, PRS_STATUS_DONE);
    // Without a file of its own or of the default preset there is nothing to load, and
    // no image is made of settings that are not the preset's.
    if (!file[0]) {
        ReadNameAndComment(ctx, key);
        return 0;
    }
    PrsLoadSettingsIni(ctx->printer, file, kQuietPresetLoad, ctx);
    LONG status = StgGetLastStatus(ctx);
    if (status == PRS_STATUS_HEADER && LoadedDespiteLanguage(ctx, file)) status = PRS_STATUS_DONE;

    bool tell = status != PRS_STATUS_DONE;
    if (tell) {
        // Only a file that is gone loses its entry: one held by another process or on
        // a share that is offline now keeps it for later.
        if (status != PRS_STATUS_UNREADABLE || FileIsMissing(file)) WriteIndex(ctx, key, u"");
        StgSetLastStatus(ctx, PRS_STATUS_DONE);
        WCHAR first[kKeyCch];
        SlotKey(0, first);
        ReadIndex(ctx, first, file, kPathCch);
        PrsLoadSettingsIni(ctx->printer, file, PRS_PRESET, ctx);
    }
    ReadNameAndComment(ctx, key);
    FinishPresetLoad(ctx, key);
    if (tell) UiShowWarningBox(ctx, nullptr, kUnreadableMessage, 0);
    StgNotifyCode11(ctx);
    return 1;
}

void DlgLoadPresetByIndex(SettingsContext* ctx, int slot) {
    if (!ctx || !ctx->state) return;
    if (slot < 0 || slot >= PRS_PRESET_LIMIT) {
        for (WORD id : {WORD(QDV_wdmPresetName), WORD(QDV_wdmPresetComment)})
            if (ItemDescriptor* item = StgFindItem(ctx, id)) StgWriteItemText(ctx, item, u"");
        return;
    }
    WCHAR key[kKeyCch];
    SlotKey(slot, key);
    DlgLoadPreset(ctx, key);
}

void DlgLoadPresetCompanion(SettingsContext* ctx, int slot) {
    if (!ctx || !ctx->state || !ctx->buffer || slot < 0 || slot >= PRS_PRESET_LIMIT) return;
    WCHAR key[kKeyCch];
    SlotKey(slot, key);
    WCHAR file[kPathCch];
    ReadIndex(ctx, key, file, kPathCch);
    StgSetLastStatus(ctx, PRS_STATUS_DONE);
    if (!file[0] || ctx->state->presetImages[slot]) return;

    // "name." of the file name part and "qsd"; a name without "." or too long for its
    // 20 characters has no companion.
    LPCWSTR name = CmnGetFileNamePart(file);
    int dot = 0;
    while (name[dot] && name[dot] != u'.') ++dot;
    if (!name[dot] || dot + 1 + 3 >= kCompanionCch) return;
    WCHAR companionName[kCompanionCch];
    lstrcpynW(companionName, name, dot + 2);
    lstrcatW(companionName, u"qsd");
    WCHAR companion[kPathCch] = {};
    CmnBuildSettingsPath(companion, kPathCch, companionName, ctx);
    if (!companion[0] || !CmnFileExists(companion)) return;

    // The companion keeps its settings under the UI language's section.
    LPWSTR printerName = CmnGetPrinterName(ctx);
    LPCWSTR language = CmnGetUiLanguageCode(ctx);
    if (!printerName || !language) return;
    WCHAR saved[STG_PRINTER_NAME_CCH];
    lstrcpynW(saved, printerName, STG_PRINTER_NAME_CCH);
    lstrcpynW(printerName, language, STG_PRINTER_NAME_CCH);
    PrsLoadSettingsIni(ctx->printer, companion, kQuietPresetLoad, ctx);
    lstrcpynW(printerName, saved, STG_PRINTER_NAME_CCH);
    ReadNameAndComment(ctx, key);
    FinishPresetLoad(ctx, key);
    StgNotifyCode11(ctx);
}

// ---- Saving ----

void DlgSavePresetEntryFile(SettingsContext* ctx, LPCWSTR key) {
    if (!ctx || !ctx->state || !key) return;
    // Only a file of this printer's settings folders is written: the index may be
    // shared and name any file.
    WCHAR file[kPathCch];
    if (PrsReadListPath(ctx, key, file)) PrsSaveSettingsIni(ctx->printer, file, PRS_PRESET, ctx);
    PrsManagePresetImages(ctx, nullptr, 3);
}

void DlgSavePresetFile(SettingsContext* ctx, LPCWSTR key) {
    if (!ctx || !ctx->state || !key) return;
    DlgSavePresetEntryFile(ctx, key);
    WCHAR text[kCommentBytes + 1];
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmPresetName)) {
        StgReadItemText(ctx, item, text);
        WriteIndexSuffixed(ctx, key, u"Name", text);
    }
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmPresetComment)) {
        StgReadItemText(ctx, item, text);
        WriteIndexSuffixed(ctx, key, u"Comment", text);
    }
}

void DlgSavePresetByIndex(SettingsContext* ctx, int slot) {
    if (slot < 0 || slot >= PRS_PRESET_LIMIT) return;
    WCHAR key[kKeyCch];
    SlotKey(slot, key);
    DlgSavePresetFile(ctx, key);
}

void DlgSavePresetEntryByIndex(SettingsContext* ctx, int slot) {
    if (slot < 0 || slot >= PRS_PRESET_LIMIT) return;
    WCHAR key[kKeyCch];
    SlotKey(slot, key);
    DlgSavePresetEntryFile(ctx, key);
}

int DlgIsSettingsFileWritable(SettingsContext* ctx, LPCWSTR path) {
    if (!ctx || !path || !path[0]) return 1;
    WCHAR section[STG_PRINTER_NAME_CCH];
    FileSection(ctx, section);
    return CmnIniGetInt(section, u"Readonly", 0, path) == 1 ? 0 : 1;
}

int DlgIsPresetWritable(SettingsContext* ctx, int slot) {
    if (!ctx || slot <= 0 || slot >= PRS_PRESET_LIMIT) return 0;
    WCHAR key[kKeyCch];
    SlotKey(slot, key);
    WCHAR file[kPathCch];
    ReadIndex(ctx, key, file, kPathCch);
    return DlgIsSettingsFileWritable(ctx, file);
}

int DlgFindFreeUserFileName(SettingsContext* ctx, LPWSTR buffer) {
    if (!buffer) return 0;
    buffer[0] = 0;
    if (!ctx || !ctx->state) return 0;
    WCHAR folder[kPathCch] = {};
    DWORD length = UserFileFolder(ctx, folder);
    while (length > 0 && folder[length - 1] == u'\\') folder[--length] = 0;
    // "\userNNNN.qst" is 13 characters.
    if (length == 0 || length + 13 >= DWORD(kPathCch)) return 0;
    WCHAR section[STG_PRINTER_NAME_CCH];
    FileSection(ctx, section);
    WCHAR name[kPathCch];
    // The search holds the folder once for all the files it looks at.
    CmnReadRun reads;
    for (int i = 0; i < kUserFiles; ++i) {
        wsprintfW(name, u"%s\\user%04d.qst", folder, i);
        if (CmnIniGetInt(section, u"QstMachine", 0, name) != 0) continue;
        lstrcpynW(buffer, name, kValueCch);
        return 1;
    }
    return 0;
}

namespace {

// A free user file chosen and the preset-class settings written into it, under the
// global mutex that the caller holds: the file counts as taken as soon as it is
// written, so no other save can choose it. False when none is free or it could not be
// written.
bool WriteFreeUserFile(SettingsContext* ctx, LPWSTR file) {
    if (!DlgFindFreeUserFileName(ctx, file)) return false;
    PrsSaveSettingsIni(ctx->printer, file, PRS_PRESET, ctx);
    WCHAR section[STG_PRINTER_NAME_CCH];
    FileSection(ctx, section);
    return CmnIniGetInt(section, u"QstMachine", 0, file) != 0;
}

}  // namespace

void DlgAssignPresetUserFile(SettingsContext* ctx, int slot) {
    if (!ctx || !ctx->state || slot <= 0 || slot >= PRS_PRESET_LIMIT) return;
    WCHAR key[kKeyCch];
    SlotKey(slot, key);
    CmnGlobalMutexHold hold(ctx);
    WCHAR file[kValueCch];
    ReadIndex(ctx, key, file, kValueCch);
    int length = lstrlenW(file);
    // An installed file ("...r") is never overwritten by the user's settings.
    bool installed = length >= 3 && (file[length - 1] == u'r' || file[length - 1] == u'R');
    if (file[0] && !installed) return;
    // The entry names the file only once it is written: a save ended half way leaves
    // no entry without its file.
    WCHAR own[kValueCch];
    if (WriteFreeUserFile(ctx, own)) WriteIndex(ctx, key, own);
}

int DlgSaveNewPreset(SettingsContext* ctx, LPCWSTR name, LPCWSTR comment) {
    if (!ctx || !ctx->state || !ctx->buffer) return -1;
    // The file's choice, its writing and the new entry are one step under the mutex
    // that guards the index: saves of other processes at the same time each get a
    // file and a slot of their own.
    CmnGlobalMutexHold hold(ctx);
    int slot = PrsGetPresetCount(ctx);
    if (slot < 0) slot = 0;
    if (slot >= PRS_PRESET_LIMIT) return -1;
    const uint64_t selected = StgGetValueCode(ctx, QDV_qdmPresetNo, nullptr);
    StgSetValueCode(ctx, QDV_qdmPresetNo, uint64_t(slot) + UI_FIRST_PRESET);
    WCHAR file[kValueCch];
    if (WriteFreeUserFile(ctx, file)) {
        if (PrsAddPresetListEntry(ctx, file, name, comment)) return slot;
        // A file no entry names would keep its name taken for good: it goes.
        CmnDeleteFile(file);
    }
    StgSetValueCode(ctx, QDV_qdmPresetNo, selected);
    return -1;
}

void DlgRefreshPresetFiles(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->buffer) return;
    WCHAR section[STG_PRINTER_NAME_CCH];
    FileSection(ctx, section);
    StgPushHistory(ctx);
    int count = Count(ctx);
    for (int slot = 0; slot < count; ++slot) {
        WCHAR key[kKeyCch];
        SlotKey(slot, key);
        WCHAR file[kPathCch];
        ReadIndex(ctx, key, file, kPathCch);
        WCHAR readonly[kReadonlyCch] = {};
        if (file[0]) CmnIniGetString(section, u"Readonly", u"", readonly, kReadonlyCch, file);
        DlgLoadPresetCompanion(ctx, slot);
        DlgLoadPresetByIndex(ctx, slot);
        DlgSavePresetByIndex(ctx, slot);
        // The rewrite replaced the section: a protected file stays protected.
        if (readonly[0] && PrsIsListPathAllowed(ctx, file)) CmnIniWriteString(section, u"Readonly", readonly, file);
    }
    StgPopHistory(ctx, 1);
}

// ---- Names ----

int DlgFindPresetByName(SettingsContext* ctx, LPCWSTR name, int preferred) {
    if (!ctx || !name) return -1;
    int count = Count(ctx);
    int found = -1;
    WCHAR key[kKeyCch];
    WCHAR text[kValueCch];
    for (int slot = 0; slot < count; ++slot) {
        SlotKey(slot, key);
        ReadIndexSuffixed(ctx, key, u"Name", text, kValueCch);
        if (lstrcmpW(text, name) != 0) continue;
        if (slot == preferred) return slot;
        if (found < 0) found = slot;
    }
    return found;
}

int DlgFindDuplicatePresetName(SettingsContext* ctx, HWND dialog, int slot) {
    if (!ctx) return -1;
    int count = Count(ctx);
    WCHAR names[PRS_PRESET_LIMIT][kPathCch];
    WCHAR key[kKeyCch];
    for (int i = 0; i < count; ++i) {
        SlotKey(i, key);
        ReadIndexSuffixed(ctx, key, u"Name", names[i], kPathCch);
    }
    if (slot < 0) {
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                if (lstrcmpW(names[i], names[j]) == 0) return j;
        return -1;
    }
    WCHAR typed[kPathCch] = {};
    if (dialog) GetDlgItemTextW(dialog, CTLID_MAINTENANCE_wdmPresetName, typed, kPathCch);
    for (int i = 0; i < count; ++i)
        if (i != slot && lstrcmpW(names[i], typed) == 0) return slot > 0 ? slot : i;
    return -1;
}

int DlgNotifyDuplicatePresetName(SettingsContext* ctx, HWND dialog, int slot) {
    int found = DlgFindDuplicatePresetName(ctx, dialog, slot);
    if (found >= 0 && dialog) PostMessageW(dialog, DLG_WM_DUPLICATE_PRESET, WPARAM(found), 0);
    return found;
}

int DlgCheckPresetNameEmpty(SettingsContext* ctx, DialogRecord* page, HWND list, int entry) {
    HWND dialog = UiDialogWindow(page);
    if (!ctx || !dialog) return 0;
    if (GetWindowTextLengthW(GetDlgItem(dialog, CTLID_MAINTENANCE_wdmPresetName)) > 0) return 0;
    UiShowWarningBox(ctx, dialog, kEmptyNameMessage, 0);
    SetFocus(GetDlgItem(dialog, CTLID_MAINTENANCE_wdmPresetName));
    if (list) SendMessageW(list, LB_SETCURSEL, WPARAM(entry), 0);
    return 1;
}

// ---- Index editing ----

void DlgSwapIniValues(SettingsContext* ctx, LPCWSTR section, LPCWSTR key1, LPCWSTR key2) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!ini || !ini[0] || !section || !key1 || !key2) return;
    WCHAR first[kValueCch], second[kValueCch];
    CmnIniGetString(section, key1, u"", first, kValueCch, ini);
    CmnIniGetString(section, key2, u"", second, kValueCch, ini);
    CmnIniWriteString(section, key1, second, ini);
    CmnIniWriteString(section, key2, first, ini);
}

void DlgSwapPresetEntries(SettingsContext* ctx, HWND list, int first, int second) {
    WCHAR a[kKeyCch], b[kKeyCch];
    if (!ctx || !EntryKey(list, first, a) || !EntryKey(list, second, b)) return;
    LPCWSTR section = PrsGetListSection(ctx);
    DlgSwapIniValues(ctx, section, a, b);
    for (LPCWSTR suffix : {u"Name", u"Comment"}) {
        WCHAR ka[kKeyCch], kb[kKeyCch];
        if (SuffixedKey(a, suffix, ka) && SuffixedKey(b, suffix, kb)) DlgSwapIniValues(ctx, section, ka, kb);
    }
    PrsManagePresetImages(ctx, nullptr, 3);
}

void DlgSetPresetEntryText(SettingsContext* ctx, HWND list, int entry, LPCWSTR name, LPCWSTR comment) {
    WCHAR key[kKeyCch];
    if (!ctx || !EntryKey(list, entry, key)) return;
    WriteIndexSuffixed(ctx, key, u"Name", name ? name : u"");
    WriteIndexSuffixed(ctx, key, u"Comment", comment ? comment : u"");
}

void DlgRemovePresetEntry(SettingsContext* ctx, HWND list, int entry) {
    WCHAR key[kKeyCch];
    if (!ctx || !EntryKey(list, entry, key)) return;
    WriteIndex(ctx, key, u"");
    WriteIndexSuffixed(ctx, key, u"Name", u"");
    WriteIndexSuffixed(ctx, key, u"Comment", u"");
    int count = PrsGetPresetCount(ctx);
    if (count > 0) {
        WCHAR number[16];
        wsprintfW(number, u"%d", count - 1);
        WriteIndex(ctx, u"Count", number);
    }
    PrsManagePresetImages(ctx, nullptr, 3);
}

int DlgReadPresetListText(SettingsContext* ctx, HWND list, int entry, int kind, LPWSTR out) {
    if (!out) return 0;
    out[0] = 0;
    WCHAR key[kKeyCch];
    if (!ctx || (kind != 1 && kind != 2) || !EntryKey(list, entry, key)) return 0;
    ReadIndexSuffixed(ctx, key, kind == 1 ? u"Name" : u"Comment", out, kValueCch);
    return out[0] ? 1 : 0;
}

namespace {

// One chosen file added to the index with the name and comment it carries, loaded and
// shown selected in the maintenance list.
void AddPresetFile(SettingsContext* ctx, DialogRecord* page, ControlRecord* list, LPCWSTR file) {
    WCHAR section[STG_PRINTER_NAME_CCH];
    FileSection(ctx, section);
    WCHAR name[kValueCch] = {}, comment[kValueCch] = {};
    CmnIniGetString(section, u"wdmPresetName", u"", name, kValueCch, file);
    CmnIniGetString(section, u"wdmPresetComment", u"", comment, kValueCch, file);
    if (!name[0]) {
        // The file's name without its folder and its last extension.
        lstrcpynW(name, CmnGetFileNamePart(file), kValueCch);
        for (int i = lstrlenW(name) - 1; i > 0; --i) {
            if (name[i] != u'.') continue;
            name[i] = 0;
            break;
        }
    }
    if (!PrsAddPresetListEntry(ctx, file, name, comment)) return;
    int count = PrsGetPresetCount(ctx);
    DlgLoadPresetByIndex(ctx, count - 1);
    ItemDescriptor* slot = StgFindItem(ctx, QDV_wdmMaintenanceSlot);
    uint64_t code = uint64_t(count) + UI_FIRST_PRESET - 1;
    if (slot) StgWriteValueCode(ctx, slot, code);
    if (list) UiApplyControlChange(ctx, page, list, 0, 0);
    UiRefreshPresetSelectors(ctx);
    if (slot) StgWriteValueCode(ctx, slot, code);
}

}  // namespace

void DlgAddPresetFiles(SettingsContext* ctx, DialogRecord* page, ControlRecord* list, LPCWSTR chosen, int fileOffset) {
    if (!ctx || !ctx->state || !chosen || fileOffset < 0 || fileOffset > lstrlenW(chosen)) return;
    HWND owner = UiDialogWindow(page);
    LPCWSTR names = chosen + fileOffset;
    bool several = false;
    for (LPCWSTR p = names; *p; ++p) several |= *p == u' ';
    if (!several) {
        if (lstrlenW(chosen) >= kPathCch)
            UiShowWarningBox(ctx, owner, kTooLongMessage, 0);
        else
            AddPresetFile(ctx, page, list, chosen);
        return;
    }
    // "folder name1 name2 ...": each name joined to the folder.
    WCHAR folder[kPathCch] = {};
    int folderCch = fileOffset;
    while (folderCch > 0 && chosen[folderCch - 1] == u' ') --folderCch;
    if (folderCch <= 0 || folderCch >= kPathCch) {
        UiShowWarningBox(ctx, owner, kTooLongMessage, 0);
        return;
    }
    lstrcpynW(folder, chosen, folderCch + 1);
    LPCWSTR separator = folder[folderCch - 1] == u'\\' ? u"" : u"\\";
    for (LPCWSTR p = names; *p;) {
        while (*p == u' ') ++p;
        LPCWSTR end = p;
        while (*end && *end != u' ') ++end;
        int nameCch = int(end - p);
        if (nameCch > 0) {
            if (folderCch + lstrlenW(separator) + nameCch >= kPathCch) {
                UiShowWarningBox(ctx, owner, kTooLongMessage, 0);
            } else {
                WCHAR path[kPathCch];
                wsprintfW(path, u"%s%s", folder, separator);
                int at = lstrlenW(path);
                lstrcpynW(path + at, p, nameCch + 1);
                AddPresetFile(ctx, page, list, path);
            }
        }
        p = end;
    }
}
