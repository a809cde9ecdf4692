// The user's lists in the per-printer settings INI: the preset and quality indexes in
// the printer's section, the stamps in sections of the language code; the preset,
// quality list and stamp applied to the settings or saved from them.
#include "common/persist/persist.h"
#include "common/persist/prs_internal.h"
#include "common/persist/prs_user_lists.h"
#include "data/item_ids.h"

namespace {

// Reads and writes the lists that the settings INI keeps for one printer, and carries a chosen
// entry into the current settings or back. For presets and quality lists an index number becomes a
// key, the key gives a stored path, and PrsLoadSettingsIni or PrsSaveSettingsIni moves the
// settings. Stamps have no path: they live in INI sections of their own, reached by swapping the
// context's printer name for the length of one transfer. PrsAddPresetListEntry and PrsSaveStamp
// hold the global mutex while they read and raise a count. A changed preset index or a saved stamp
// section is followed by freeing the preset images.
constexpr DWORD kKeyCch = 48;
// Holds "Stamp", a number of up to 11 characters, a language code of up to 15 and the terminator.
constexpr DWORD kStampCch = 32;
// Stamp 256 can be saved and selected, but PrsSaveStamp does not count it and PrsSaveNewStamp does
// not hand it out.
constexpr int kNoStampLimit = 256;
constexpr DWORD kPresetLoad = 0x8004;  // quiet, preset class
constexpr DWORD kCompanionLoad = PRS_USER_LIST | PRS_QUALITY;
constexpr DWORD kUserQualityLoad = PRS_BLOCK3 | PRS_QUALITY;
constexpr DWORD kRefreshListName = 0x80000;

// A missing section name, INI path or key gives 0, so callers see an empty list and not an error.
int ListInt(SettingsContext* ctx, LPCWSTR section, LPCWSTR key) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!section || !ini || !ini[0]) return 0;
    return int(CmnIniGetInt(section, key, 0, ini));
}

// The folder part of a path (without its last "\"), compared without regard to case.
bool SameFolder(LPCWSTR folder, DWORD length, LPCWSTR path, DWORD folderEnd) {
    while (length > 0 && folder[length - 1] == u'\\') --length;
    // folderEnd is the index of the path's last backslash, which equals the number of characters
    // before it. For the folder "C:\A\" the length drops from 5 to 4; "C:\A\x.ini" has its last
    // backslash at 4 and matches, while "C:\A\B\x.ini" has it at 6 and fails. Equal lengths
    // therefore keep subfolders and longer folder names out.
    return length != 0 && length == folderEnd && _wcsnicmp(folder, path, length) == 0;
}

void WriteNumber(LPCWSTR section, LPCWSTR key, int32_t value, LPCWSTR ini) {
    // The longest value, "-2147483648", takes 11 characters and the terminator.
    WCHAR number[16];
    wsprintfW(number, u"%d", value);
    CmnIniWriteString(section, key, number, ini);
}

}  // namespace

// A drive path directly inside the folder of the settings INI, the common settings
// folder or the user's settings folder of this printer.
BOOL PrsIsListPathAllowed(SettingsContext* ctx, LPCWSTR path) {
    // Relative paths and network paths fail here; the tests run left to right, so a short string
    // stops at its terminator.
    if (!ctx || !path || !path[0] || path[1] != u':' || path[2] != u'\\') return FALSE;
    DWORD end = 0;
    for (DWORD i = 0; path[i]; ++i) {
        // Windows also takes "/" as a separator. In "C:\A\sub/x.ini" the last backslash would
        // still follow "A", and a file in a subfolder would pass as lying directly in the folder.
        if (path[i] == u'/') return FALSE;
        if (path[i] == u'\\') end = i;
    }
    // The prefix test guarantees a backslash at index 2, so end is at least 2 here. A path that
    // ends in a backslash has an empty name and is refused.
    LPCWSTR name = path + end + 1;
    if (!name[0] || lstrcmpW(name, u".") == 0 || lstrcmpW(name, u"..") == 0) return FALSE;

    WCHAR folder[CMN_PATH_CCH] = {};
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (ini && ini[0]) {
        // An INI path without a folder part gives no folder to compare with, hence the test that
        // the file name starts behind the path's start.
        LPCWSTR file = CmnGetFileNamePart(ini);
        if (file > ini && SameFolder(ini, DWORD(file - ini), path, end)) return TRUE;
    }
    DWORD n = CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx);
    if (n && SameFolder(folder, n, path, end)) return TRUE;
    n = CmnGetUserSettingsFolderCtx(folder, CMN_PATH_CCH, ctx);
    return n && SameFolder(folder, n, path, end) ? TRUE : FALSE;
}

// The load and save calls take no section argument, so the section is written over the printer
// name in the context itself and the name is put back afterwards. Until then, code that asks this
// context for its printer name gets the section, PrsGetListSection included. A section name longer
// than STG_PRINTER_NAME_CCH - 1 characters is cut.
BOOL PrsTransferUnderSection(SettingsContext* ctx, LPCWSTR section, DWORD flags, BOOL save) {
    LPWSTR name = CmnGetPrinterName(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!name || !section || !section[0] || !ini || !ini[0]) return FALSE;
    WCHAR saved[STG_PRINTER_NAME_CCH];
    lstrcpynW(saved, name, STG_PRINTER_NAME_CCH);
    lstrcpynW(name, section, STG_PRINTER_NAME_CCH);
    BOOL result = save ? PrsSaveSettingsIni(ctx->printer, ini, flags, ctx) : PrsLoadSettingsIni(ctx->printer, ini, flags, ctx);
    // There must be no return between the swap and this line, or the context would keep the
    // section as its printer name.
    lstrcpynW(name, saved, STG_PRINTER_NAME_CCH);
    return result;
}

LPCWSTR PrsGetListSection(SettingsContext* ctx) { return CmnGetPrinterName(ctx); }

// An absent key and an empty value give the same answer, FALSE with an empty out. On a null
// argument out is not touched; otherwise it must have room for CMN_PATH_CCH characters.
BOOL PrsReadIniString(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPWSTR out) {
    if (!file || !section || !key || !out) return FALSE;
    CmnIniGetString(section, key, u"", out, CMN_PATH_CCH, file);
    return out[0] ? TRUE : FALSE;
}

int PrsWriteIniNumber(LPCWSTR file, LPCWSTR section, int32_t value, LPCWSTR key) {
    if (file && section && key) WriteNumber(section, key, value, file);
    return 1;
}

BOOL PrsReadListValue(SettingsContext* ctx, LPCWSTR key, LPWSTR dst) {
    if (!dst) return FALSE;
    // Emptied before the checks, because several callers go on with the buffer without looking at
    // the result.
    dst[0] = 0;
    LPCWSTR section = PrsGetListSection(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!key || !section || !ini || !ini[0]) return FALSE;
    return PrsReadIniString(ini, section, key, dst);
}

BOOL PrsReadListPath(SettingsContext* ctx, LPCWSTR key, LPWSTR dst) {
    if (PrsReadListValue(ctx, key, dst) && PrsIsListPathAllowed(ctx, dst)) return TRUE;
    // A value that was read but failed the folder rule is still in dst and is wiped, so a caller
    // that ignores the result holds no refused path.
    if (dst) dst[0] = 0;
    return FALSE;
}

// ---- Presets ----

int PrsGetPresetCount(SettingsContext* ctx) { return ListInt(ctx, PrsGetListSection(ctx), u"Count"); }

// Slot 3 gives "PresetList3", "PresetList3Name" and "PresetList3Comment" for kinds 0, 1 and 2;
// other kinds give the bare key. The longest result has 28 characters, within kKeyCch.
void PrsFormatPresetKey(LPWSTR buffer, DWORD n, DWORD kind) {
    if (!buffer) return;
    wsprintfW(buffer, kind == 1 ? u"PresetList%dName" : kind == 2 ? u"PresetList%dComment" : u"PresetList%d",
              int32_t(n));
}

// The count is read and the entry with the new count written under the global
// mutex, in one rewrite of the file: saves of other processes at the same time each
// get an index of their own, and no name is ever paired with another entry's file.
BOOL PrsAddPresetListEntry(SettingsContext* ctx, LPCWSTR file, LPCWSTR name, LPCWSTR comment) {
    LPCWSTR section = PrsGetListSection(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!section || !ini || !ini[0] || !file) return FALSE;
    {
        prs::IniEdit edit(ctx, ini);
        int count = PrsGetPresetCount(ctx);
        // A negative number in the file is taken as an empty list, so the new entry goes into slot
        // 0.
        if (count < 0) count = 0;
        // Images exist for the first 16 entries only.
        if (count >= PRS_PRESET_LIMIT) return FALSE;
        WCHAR key[kKeyCch];
        // The old count is the new entry's slot: with 3 entries the keys of slot 3 are set and the
        // count becomes 4.
        PrsFormatPresetKey(key, DWORD(count), 0);
        edit.Set(section, key, file);
        PrsFormatPresetKey(key, DWORD(count), 1);
        // A null name or comment is still set, as empty text. PrsClearPresetList leaves old keys
        // in the file, and a skipped key could show an old name beside the new file.
        edit.Set(section, key, name ? name : u"");
        PrsFormatPresetKey(key, DWORD(count), 2);
        edit.Set(section, key, comment ? comment : u"");
        edit.SetNumber(section, u"Count", count + 1);
        if (!edit.Commit()) return FALSE;
    }
    PrsManagePresetImages(ctx, nullptr, 3);
    return TRUE;
}

namespace {

// The keys of the preset index: "Count", then each slot's file, name and comment.
constexpr int kListKeys = 1 + 3 * PRS_PRESET_LIMIT;
// Maps 0 to 48 onto the index keys, three per slot behind the count. For i = 5, (5 - 1) / 3 is
// slot 1 and (5 - 1) % 3 is kind 1, so "PresetList1Name"; i = 48 is "PresetList15Comment". Copy
// and restore both use this order, so values[i] belongs to the same key in each.
void ListKey(int i, LPWSTR key) {
    if (i == 0)
        lstrcpynW(key, u"Count", int(kKeyCch));
    else
        PrsFormatPresetKey(key, DWORD((i - 1) / 3), DWORD((i - 1) % 3));
}

}  // namespace

struct PrsPresetListCopy {
    WCHAR values[kListKeys][CMN_PATH_CCH * 4 + 1];
};

// The caller owns the copy. Without an INI path it still gets one, with empty values, and not
// null.
PrsPresetListCopy* PrsCopyPresetList(SettingsContext* ctx) {
    if (!ctx || !PrsGetListSection(ctx)) return nullptr;
    auto* copy = static_cast<PrsPresetListCopy*>(StgAllocZero(sizeof(PrsPresetListCopy)));
    if (!copy) return nullptr;
    LPCWSTR section = PrsGetListSection(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    // Held over the whole loop, so that the count and the entries come from one state of the file.
    CmnGlobalMutexHold hold(ctx);
    WCHAR key[kKeyCch];
    for (int i = 0; i < kListKeys; ++i) {
        ListKey(i, key);
        if (ini && ini[0]) CmnIniGetString(section, key, u"", copy->values[i], CMN_PATH_CCH * 4 + 1, ini);
    }
    return copy;
}

BOOL PrsRestorePresetList(SettingsContext* ctx, const PrsPresetListCopy* copy) {
    LPCWSTR section = PrsGetListSection(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!copy || !section || !ini || !ini[0]) return FALSE;
    bool changed = false;
    {
        prs::IniEdit edit(ctx, ini);
        WCHAR key[kKeyCch];
        WCHAR now[CMN_PATH_CCH * 4 + 1];
        for (int i = 0; i < kListKeys; ++i) {
            ListKey(i, key);
            // Read with the same limit as the copy: a longer value is cut alike on both sides and
            // does not count as a difference. A key missing now and when copied reads as empty
            // twice and is skipped as well.
            CmnIniGetString(section, key, u"", now, CMN_PATH_CCH * 4 + 1, ini);
            if (lstrcmpW(now, copy->values[i]) == 0) continue;
            changed = true;
            edit.Set(section, key, copy->values[i]);
        }
        if (changed && !edit.Commit()) return FALSE;
    }
    if (changed) PrsManagePresetImages(ctx, nullptr, 3);
    return TRUE;
}

void PrsFreePresetList(PrsPresetListCopy* copy) { StgFree(copy); }

void PrsClearPresetList(SettingsContext* ctx) {
    LPCWSTR section = PrsGetListSection(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!section || !ini || !ini[0]) return;
    {
        prs::IniEdit edit(ctx, ini);
        // With the count at 0 the next PrsAddPresetListEntry starts at slot 0 and overwrites the
        // old entries one by one.
        edit.Set(section, u"Count", u"0");
        edit.Commit();
    }
    PrsManagePresetImages(ctx, nullptr, 3);
}

// The order matters: the file is loaded, its stamp settled, the result captured as the preset's
// image, and the event sent last, when the settings are complete.
void PrsApplyPreset(SettingsContext* ctx, LPCWSTR key) {
    if (!ctx || !ctx->state || !ctx->buffer || !key) return;
    WCHAR path[CMN_PATH_CCH];
    // A key without a stored path falls back to slot 0.
    if (!PrsReadListValue(ctx, key, path)) {
        WCHAR first[kKeyCch];
        PrsFormatPresetKey(first, 0, 0);
        PrsReadListValue(ctx, first, path);
    }
    // Set before the load, so that a status left by earlier work is not taken for this one's.
    StgSetLastStatus(ctx, PRS_STATUS_DONE);
    PrsLoadSettingsIni(ctx->printer, path, kPresetLoad, ctx);
    // Has to come before the capture, or the image would hold a stamp number that may no longer
    // exist.
    PrsFollowPresetStamp(ctx);
    PrsManagePresetImages(ctx, key, 2);
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_APPLIED, nullptr);
}

void PrsFollowPresetStamp(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->buffer) return;
    // The preset's stamp while it still exists; else no stamp.
    bool on = StgGetItemValue(ctx, QDV_qdmFuncSelectWaterMark, nullptr) != 0;
    uint64_t stamp = StgGetItemValue(ctx, QDV_qdmWmID, nullptr);
    int count = PrsGetStampCount(ctx);
    // The count is tested before the cast because a negative count would turn into a huge unsigned
    // one and list every number. With 3 stamps, 2 is listed and 3 is not; a number stored as
    // negative is huge here and fails too.
    bool listed = count > 0 && stamp < uint64_t(count);
    uint64_t kind = StgGetItemValue(ctx, QDV_qdmWmKind, nullptr);
    if (on && listed) {
        if (kind >= 1 && kind <= 3) {
            PrsApplyStamp(ctx, int(stamp));
            StgSetItemValue(ctx, QDV_qdmWmID, stamp);
        }
    } else {
        // Only a value that changes is written: a write counts as the user's change.
        if (on) StgSetItemValue(ctx, QDV_qdmFuncSelectWaterMark, 0);
        if (stamp != 0) StgSetItemValue(ctx, QDV_qdmWmID, 0);
    }
}

void PrsApplyPresetByIndex(SettingsContext* ctx, int n) {
    // The range is that of the image slots, not of the stored count.
    if (n < 0 || n >= PRS_PRESET_IMAGE_COUNT) return;
    WCHAR key[kKeyCch];
    PrsFormatPresetKey(key, DWORD(n), 0);
    PrsApplyPreset(ctx, key);
}

BOOL PrsGetDefaultPresetFile(SettingsContext* ctx, LPWSTR path) {
    if (!path) return FALSE;
    path[0] = 0;
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!ini || !ini[0] || ini[1] != u':') return FALSE;
    return PrsReadListValue(ctx, u"DefaultQst", path);
}

// ---- Quality lists ----

int PrsGetQualityCount(SettingsContext* ctx) { return ListInt(ctx, PrsGetListSection(ctx), u"QualityCount"); }

void PrsFormatQualityKey(LPWSTR buffer, DWORD n) {
    if (buffer) wsprintfW(buffer, u"QualityList%d", int32_t(n));
}

void PrsApplyQualityListName(SettingsContext* ctx, LPCWSTR key) {
    // A key has at most 47 characters here, so with "Name" and the terminator it needs 52 of the
    // 56 in nameKey. The render flavour leaves the name item alone.
    if (!key || lstrlenW(key) >= int(kKeyCch) || CmnGetFlavour() == CMN_FLAVOUR_RENDER) return;
    WCHAR nameKey[kKeyCch + 8];
    wsprintfW(nameKey, u"%sName", key);
    WCHAR name[CMN_PATH_CCH];
    // A list without a stored name writes empty text, which removes the name of the list applied
    // before.
    PrsReadListValue(ctx, nameKey, name);
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmUserSetName)) StgWriteItemText(ctx, item, name);
}

void PrsApplyQualityList(SettingsContext* ctx, LPCWSTR key) {
    if (!ctx || !key) return;
    WCHAR path[CMN_PATH_CCH];
    PrsReadListValue(ctx, key, path);
    PrsLoadSettingsIni(ctx->printer, path, PRS_QUALITY, ctx);
    PrsApplyQualityListName(ctx, key);
}

void PrsApplyQualityListByIndex(SettingsContext* ctx, int n) {
    if (n < 0) return;
    WCHAR key[kKeyCch];
    PrsFormatQualityKey(key, DWORD(n));
    PrsApplyQualityList(ctx, key);
}

// A quality list is written only into this printer's settings folders.
void PrsSaveQualityList(SettingsContext* ctx, LPCWSTR key) {
    if (!ctx) return;
    WCHAR path[CMN_PATH_CCH];
    if (PrsReadListPath(ctx, key, path)) PrsSaveSettingsIni(ctx->printer, path, PRS_QUALITY, ctx);
}

void PrsSaveQualityListByIndex(SettingsContext* ctx, int n) {
    if (n < 0) return;
    WCHAR key[kKeyCch];
    PrsFormatQualityKey(key, DWORD(n));
    PrsSaveQualityList(ctx, key);
}

void PrsApplyQualityCompanionByIndex(SettingsContext* ctx, int n) {
    if (!ctx || n < 0) return;
    WCHAR key[kKeyCch];
    PrsFormatQualityKey(key, DWORD(n));
    // The path goes through three steps: as stored, then its counterpart in the settings folder,
    // then with the companion's extension. If one of them fails, settings and name stay as they
    // are.
    WCHAR stored[CMN_PATH_CCH], inFolder[CMN_PATH_CCH] = {}, companion[CMN_PATH_CCH] = {};
    if (!PrsReadListValue(ctx, key, stored) || !CmnGetQsrPathInSettingsFolder(inFolder, stored, CMN_PATH_CCH, ctx) ||
        !CmnChangeExtToQsq(companion, inFolder, CMN_PATH_CCH)) {
        return;
    }
    // The name goes with the settings: a companion that did not load leaves both alone.
    if (PrsLoadSettingsIni(ctx->printer, companion, kCompanionLoad, ctx) && StgGetLastStatus(ctx) == PRS_STATUS_DONE) {
        PrsApplyQualityListName(ctx, key);
    }
}

void PrsApplyUserQualityList(SettingsContext* ctx) {
    if (!ctx || StgGetItemValue(ctx, QDV_qdmUseUserMacro, nullptr) != 1) return;
    uint64_t macro = StgGetItemValue(ctx, QDV_qdmUserPrintMacro, nullptr);
    int flavour = CmnGetFlavour();
    bool wide = flavour == CMN_FLAVOUR_UI || flavour == CMN_FLAVOUR_RENDER;
    // Values 32 to 39 select lists 0 to 7. Value 160, which becomes "QualityList128", counts in
    // the UI and render flavours alone.
    if (!(macro >= 32 && macro <= 39) && !(wide && macro == 160)) return;
    WCHAR key[kKeyCch];
    PrsFormatQualityKey(key, DWORD(macro - 32));
    WCHAR path[CMN_PATH_CCH];
    PrsReadListValue(ctx, key, path);
    PrsLoadSettingsIni(ctx->printer, path, kUserQualityLoad, ctx);
    // The name follows when the context's refresh flags ask for it; otherwise just the settings
    // change.
    if (ctx->state && (ctx->state->refreshFlags & kRefreshListName)) PrsApplyQualityListName(ctx, key);
}

// ---- Stamps ----

int PrsGetStampCount(SettingsContext* ctx) { return ListInt(ctx, StgGetLanguageCode(ctx), u"StampCount"); }

BOOL PrsSetStampCount(SettingsContext* ctx, DWORD n) {
    LPCWSTR section = StgGetLanguageCode(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!section || !ini || !ini[0]) return FALSE;
    WCHAR number[16];
    wsprintfW(number, u"%u", n);
    return CmnIniWriteString(section, u"StampCount", number, ini);
}

void PrsFormatStampSection(LPWSTR buffer, DWORD n, SettingsContext* ctx) {
    if (!buffer) return;
    LPCWSTR code = StgGetLanguageCode(ctx);
    // Each language code has its own stamps: number 2 with the code "X" gives "Stamp2X", and
    // without a code "Stamp2".
    wsprintfW(buffer, u"Stamp%d%s", int32_t(n), code ? code : u"");
}

void PrsLoadStampSection(SettingsContext* ctx, LPCWSTR section) {
    PrsTransferUnderSection(ctx, section, PRS_STAMP, FALSE);
}

void PrsApplyStamp(SettingsContext* ctx, int n) {
    if (!ctx) return;
    WCHAR section[kStampCch];
    PrsFormatStampSection(section, DWORD(n), ctx);
    PrsLoadStampSection(ctx, section);
    // Set after the load, so that n stands whatever number the section may have brought in. The
    // signed cast keeps a negative n readable again as the same int.
    StgSetItemValue(ctx, QDV_qdmWmID, uint64_t(int64_t(n)));
}

BOOL PrsSaveStampSection(SettingsContext* ctx, LPCWSTR section) {
    const BOOL saved = PrsTransferUnderSection(ctx, section, PRS_STAMP, TRUE);
    // Runs after a failed save as well, so images captured before the attempt are not reused.
    PrsManagePresetImages(ctx, nullptr, 3);
    return saved;
}

// The count is read and raised under the global mutex, after the stamp's section is
// written: other processes never find a count that names a stamp not written yet,
// and two saves at the same time keep the larger count.
BOOL PrsSaveStamp(SettingsContext* ctx, int n) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!ctx || !ini || !ini[0]) return FALSE;
    CmnGlobalMutexHold hold(ctx);
    // Set before the save, so that a section which carries the selected number gets n and not the
    // stamp selected earlier.
    StgSetItemValue(ctx, QDV_qdmWmID, uint64_t(int64_t(n)));
    WCHAR section[kStampCch];
    PrsFormatStampSection(section, DWORD(n), ctx);
    // A count is never raised over a stamp whose section was not written.
    if (!PrsSaveStampSection(ctx, section)) return FALSE;
    // With a count of 3, saving stamp 3 raises it to 4, while saving stamp 1 over itself leaves it
    // at 3.
    if (n != kNoStampLimit && n >= PrsGetStampCount(ctx)) return PrsSetStampCount(ctx, DWORD(n + 1));
    return TRUE;
}

int PrsSaveNewStamp(SettingsContext* ctx, int limit) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    if (!ctx || !ini || !ini[0]) return -1;
    // The number is the count as it stands under the mutex, not as the caller last
    // read it: other processes may have added stamps since.
    CmnGlobalMutexHold hold(ctx);
    int n = PrsGetStampCount(ctx);
    // The count is also the first free number. At 255 the new stamp is 255 and the count becomes
    // 256; the next call is refused even under a larger limit, since 256 is not a countable
    // number.
    if (n < 0 || n >= limit || n >= kNoStampLimit) return -1;
    // PrsSaveStamp takes the mutex a second time, so the hold has to nest within one thread.
    // Keeping it from the count to the write is what makes n unique.
    return PrsSaveStamp(ctx, n) ? n : PRS_STAMP_NOT_WRITTEN;
}

void PrsReapplySelectedStamp(SettingsContext* ctx) {
    if (!ctx || StgGetItemValue(ctx, QDV_qdmFuncSelectWaterMark, nullptr) == 0) return;
    // A kind outside the allowed values stops here, before the load would replace the current
    // stamp settings.
    if (!StgIsValueAllowed(QDV_qdmWmKind, LONG(StgGetItemValue(ctx, QDV_qdmWmKind, nullptr)))) return;
    PrsApplyStamp(ctx, int(StgGetItemValue(ctx, QDV_qdmWmID, nullptr)));
}

COLORREF PrsStampColour(int colourCode, int channel) {
    const DWORD v = DWORD(channel < 0 ? 0 : channel > 255 ? 255 : channel);
    DWORD r = v, g = v, b = v;
    switch (colourCode) {
    case 1: r = 255; break;
    case 2: g = 255; break;
    case 3: b = 255; break;
    case 4: g = b = 255; break;
    case 5: r = b = 255; break;
    case 6: r = g = 255; break;
    default: break;
    }
    // COLORREF keeps red in the low byte. Code 1 with channel 100 gives red 255 and 100 for the
    // others, 0x6464FF. At channel 255 every code gives white.
    return r | g << 8 | b << 16;
}

// ---- The default font ----

BOOL PrsGetDefaultFontName(SettingsContext* ctx, LPWSTR face, int cch) {
    if (!face || cch <= 0) return FALSE;
    // The copy is cut to cch - 1 characters and terminated, so a cch of 1 gives an empty name.
    lstrcpynW(face, CmnIsJapaneseUiResource(ctx) ? u"ＭＳ Ｐゴシック" : u"Arial", cch);
    return TRUE;
}
