// Module 8: the administrator locks in the user's saved settings. A locked value is
// written into every preset and quality-list file, the user's own value kept beside it
// under the key name followed by "Lock" until the lock is lifted; the limitation page
// resets single settings and shows a snapshot of the locked values.
#include <array>

#include "common/persist/persist.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kValueCch = CMN_PATH_CCH;
constexpr DWORD kKeyCch = 64;
constexpr WORD kCommandSnapshot = 312;
constexpr WORD kFirstResetCommand = 10000;
constexpr WORD kLastResetCommand = 11976;

// The settings each lock fixes in the presets.
struct PresetLock {
    WORD lockItem;
    WORD items[3];
};
constexpr PresetLock kPresetLocks[] = {
    {10419, {13, 0, 0}},   // tray
    {10420, {54, 0, 0}},   // media type
    {10421, {56, 91, 92}}, // layout
    {10423, {58, 94, 0}},  // duplex
    {10424, {209, 0, 0}},  // print type
    {10426, {15, 0, 0}},   // colour
};

// The limitation page shows these items as the locked values.
constexpr WORD kSnapshot[][2] = {{1202, 13}, {1203, 54}, {1204, 91}, {1207, 209}, {1208, 10434}, {1209, 15}};

// ---- The reset commands: runs of commands over runs of items in table order ----

struct ResetRun {
    WORD firstCommand;
    WORD firstItem;
    WORD count;
};
constexpr ResetRun kResetRuns[] = {
    {10000, 35, 652},  {10652, 697, 243}, {10895, 941, 68}, {10963, 1010, 207},
    {11170, 1249, 244}, {11414, 10001, 434}, {11848, 1217, 32}, {11880, 1, 32},
    {11912, 31, 4},    {11916, 687, 6},   {11923, 693, 4},  {11927, 1493, 50},
};

constexpr std::array<ExtResetCommand, EXT_RESET_COMMAND_COUNT + 1> BuildResetTable() {
    std::array<ExtResetCommand, EXT_RESET_COMMAND_COUNT + 1> table{};
    size_t row = 0;
    for (const ResetRun& run : kResetRuns) {
        for (WORD i = 0; i < run.count; ++i) table[row++] = {WORD(run.firstCommand + i), WORD(run.firstItem + i)};
    }
    return table;
}
constexpr auto kResetTable = BuildResetTable();
static_assert(kResetTable[EXT_RESET_COMMAND_COUNT - 1].command == kLastResetCommand);
static_assert(kResetTable[EXT_RESET_COMMAND_COUNT].command == 0);

// ---- One key of one settings file ----

bool Same(LPCWSTR a, LPCWSTR b) { return lstrcmpW(a, b) == 0; }

// The key's value, or empty when the file, section or key is missing.
void Read(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPWSTR dst) {
    CmnIniGetString(section, key, u"", dst, kValueCch, file);
}

// The names of an item's key and of its backup key; false without a key name.
bool KeysOf(SettingsContext* ctx, ItemDescriptor* item, WORD itemId, LPWSTR key, LPWSTR backup) {
    LPCWSTR name = item && item->nameRef && item->nameRef->keyName ? item->nameRef->keyName
                                                                   : StgGetItemKeyName(ctx, itemId);
    if (!name || !name[0] || lstrlenW(name) + 5 >= int(kKeyCch)) return false;
    lstrcpynW(key, name, kKeyCch);
    wsprintfW(backup, u"%sLock", name);
    return true;
}

// The item's own record and its value as the files hold it.
ItemDescriptor* ValueOf(SettingsContext* ctx, ItemDescriptor* item, WORD itemId, LPWSTR value) {
    if (!item) item = StgFindItem(ctx, itemId);
    if (!item) return nullptr;
    PrsFormatItemNumber(ctx, item, value);
    return item;
}

// The backup scheme for one key of one file.
void LockKey(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR backupKey, LPCWSTR value, bool locked) {
    WCHAR current[kValueCch], backup[kValueCch];
    Read(file, section, key, current);
    Read(file, section, backupKey, backup);
    if (locked) {
        // A file without the setting stays as it is; a backup made once stays.
        if (!current[0]) return;
        if (!backup[0]) CmnIniWriteString(section, backupKey, current, file);
        if (!Same(current, value)) CmnIniWriteString(section, key, value, file);
        return;
    }
    if (!backup[0]) return;
    if (!Same(backup, value)) CmnIniWriteString(section, key, backup, file);
    CmnIniWriteString(section, backupKey, nullptr, file);
}

// The file of list entry n ("PresetList%d" or "QualityList%d") in the settings INI;
// false for an empty entry or one outside this printer's settings folders.
bool ListFile(SettingsContext* ctx, LPCWSTR ini, LPCWSTR format, int n, LPWSTR file) {
    WCHAR key[kKeyCch];
    wsprintfW(key, format, n);
    file[0] = 0;
    LPCWSTR section = PrsGetListSection(ctx);
    if (!section || !ini || !ini[0]) return false;
    CmnIniGetString(section, key, u"", file, kValueCch, ini);
    return PrsIsListPathAllowed(ctx, file) != FALSE;
}

// Every file of a list gets the item's lock.
int LockInList(SettingsContext* ctx, ItemDescriptor* item, WORD itemId, BOOL locked, int count, LPCWSTR ini,
               LPCWSTR format) {
    WCHAR key[kKeyCch], backupKey[kKeyCch], value[kValueCch], file[kValueCch];
    if (!KeysOf(ctx, item, itemId, key, backupKey) || !ValueOf(ctx, item, itemId, value)) return 1;
    LPCWSTR section = CmnGetPrinterName(ctx);
    for (int i = 0; section && i < count; ++i) {
        if (ListFile(ctx, ini, format, i, file)) LockKey(file, section, key, backupKey, value, locked != FALSE);
    }
    return 1;
}

// Items 38 and 39 of one quality file: backed up and set to the locked resolution's
// dots per inch, or given their backups back.
void LockResolutionAxes(SettingsContext* ctx, LPCWSTR file, LPCWSTR section, WORD resolution, bool lock,
                        bool backUp) {
    const ResolutionEntry* entry = MdlFindResolution(resolution);
    for (WORD axis : {QDV_qdmDstResolutionW, QDV_qdmDstResolutionH}) {
        WCHAR key[kKeyCch], backupKey[kKeyCch], current[kValueCch];
        if (!KeysOf(ctx, nullptr, axis, key, backupKey)) continue;
        if (!lock) {
            Read(file, section, backupKey, current);
            if (!current[0]) continue;
            CmnIniWriteString(section, key, current, file);
            CmnIniWriteString(section, backupKey, nullptr, file);
            continue;
        }
        if (backUp) {
            Read(file, section, key, current);
            if (!current[0]) continue;
            CmnIniWriteString(section, backupKey, current, file);
        }
        if (!entry) continue;
        WCHAR dpi[16];
        wsprintfW(dpi, u"%u", uint32_t(axis == QDV_qdmDstResolutionW ? entry->xDpi : entry->yDpi));
        CmnIniWriteString(section, key, dpi, file);
    }
}

}  // namespace

int ExtLockItemInPresetFiles(SettingsContext* ctx, ItemDescriptor* item, WORD itemId, BOOL locked, int presetCount,
                             LPCWSTR settingsIni) {
    if (!ctx || !ctx->state) return 1;
    return LockInList(ctx, item, itemId, locked, presetCount, settingsIni, u"PresetList%d");
}

int ExtLockItemsInPresets(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 1;
    int result = 1;
    int count = PrsGetPresetCount(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    for (const PresetLock& lock : kPresetLocks) {
        BOOL locked = StgGetItemValue(ctx, lock.lockItem, nullptr) != 0;
        for (WORD id : lock.items) {
            if (id) result = ExtLockItemInPresetFiles(ctx, nullptr, id, locked, count, ini);
        }
    }
    return result;
}

int ExtLockItemInQualityFiles(SettingsContext* ctx, ItemDescriptor* item, WORD itemId, BOOL locked, int listCount,
                              LPCWSTR settingsIni) {
    if (!ctx || !ctx->state || !settingsIni || !settingsIni[0]) return 1;
    if (itemId != QDV_qdmDstResolutionBoth) return LockInList(ctx, item, itemId, locked, listCount, settingsIni, u"QualityList%d");

    WCHAR key[kKeyCch], backupKey[kKeyCch], value[kValueCch], file[kValueCch];
    WCHAR current[kValueCch], backup[kValueCch];
    item = ValueOf(ctx, item, itemId, value);
    if (!item || !KeysOf(ctx, item, itemId, key, backupKey)) return 1;
    LPCWSTR section = CmnGetPrinterName(ctx);
    auto resolution = WORD(StgReadItem(ctx, item));
    for (int i = 0; section && i < listCount; ++i) {
        WCHAR entry[kKeyCch];
        wsprintfW(entry, u"QualityList%d", i);
        CmnIniGetString(PrsGetListSection(ctx), entry, u"", file, kValueCch, settingsIni);
        // An entry that names a file elsewhere is left alone; one without a
        // resolution hands the walk to items 38 and 39.
        if (file[0] && !PrsIsListPathAllowed(ctx, file)) continue;
        current[0] = 0;
        if (file[0]) Read(file, section, key, current);
        if (!current[0]) return 0;
        Read(file, section, backupKey, backup);
        if (locked) {
            bool changed = !Same(current, value);
            if (!backup[0]) CmnIniWriteString(section, backupKey, current, file);
            if (changed) CmnIniWriteString(section, key, value, file);
            if (!backup[0] || changed) LockResolutionAxes(ctx, file, section, resolution, true, !backup[0]);
            continue;
        }
        if (!backup[0]) continue;
        if (!Same(backup, value)) {
            CmnIniWriteString(section, key, backup, file);
            LockResolutionAxes(ctx, file, section, resolution, false, false);
        }
        CmnIniWriteString(section, backupKey, nullptr, file);
    }
    return 1;
}

int ExtLockItemsInQualityLists(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 1;
    BOOL locked = StgGetItemValue(ctx, QDV_qdmLock000InfoBitResolution, nullptr) != 0;
    int count = PrsGetQualityCount(ctx);
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    int result = ExtLockItemInQualityFiles(ctx, nullptr, QDV_qdmDstResolutionBoth, locked, count, ini);
    if (result != 0) return result;
    for (WORD axis : {QDV_qdmDstResolutionW, QDV_qdmDstResolutionH})
        result = ExtLockItemInQualityFiles(ctx, nullptr, axis, locked, count, ini);
    return result;
}

void ExtSnapshotLockedItems(SettingsContext* ctx) {
    if (!ctx) return;
    for (const auto& pair : kSnapshot) StgSetItemValue(ctx, pair[0], StgGetItemValue(ctx, pair[1], nullptr));
}

const ExtResetCommand* ExtGetResetCommandTable(void) { return kResetTable.data(); }

int ExtResetItemForCommand(SettingsContext* ctx, WORD command) {
    if (!ctx || !ctx->state) return 0;
    for (const ExtResetCommand* row = kResetTable.data(); row->command; ++row) {
        if (row->command != command) continue;
        ItemDescriptor* item = StgFindItem(ctx, row->item);
        if (!item) return 1;
        BYTE* at = StgItemAddress(ctx, item);
        const BYTE* fallback = StgDefaultItemAddress(ctx, item);
        if (at && fallback && StgIsTextValueType(STG_TYPE_VALUE(item->typeWord))) {
            // A text takes its default text, not a number.
            StgWriteItem(ctx, item, 0);
            for (uint32_t i = 0; i < STG_TYPE_LENGTH(item->typeWord); ++i) at[i] = fallback[i];
        } else {
            StgWriteItem(ctx, item, StgReadDefaultItem(ctx, item));
        }
        return 1;
    }
    return 0;
}

int ExtLockCommand(SettingsContext* ctx, WORD command, void*) {
    if (command == kCommandSnapshot) {
        ExtSnapshotLockedItems(ctx);
        return 1;
    }
    // The limitation page resets settings only while the default lock is set.
    if (command >= kFirstResetCommand && command <= kLastResetCommand && CndIsDefaultLocked(ctx))
        return ExtResetItemForCommand(ctx, command);
    return 0;
}

int ExtLockEvent(SettingsContext* ctx, int32_t event, void*, void*) {
    switch (event) {
        case EXT_EVENT_LOCK_PRESETS:
            ExtLockItemsInPresets(ctx);
            return 1;
        case EXT_EVENT_LOCK_QUALITY_LISTS:
            ExtLockItemsInQualityLists(ctx);
            return 1;
        default:
            return 0;
    }
}
