// The validate-or-default pass: the items that the model cannot describe keep an
// acceptable value (when validating) or take the fixed default of their table row.
// The rows are data (data/item_defaults.tsv); this file holds their callbacks.
#include <cstddef>

#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

// DmValidateItems returns this on both of its paths, however many items it visited.
constexpr int kPassCount = 600;
constexpr DWORD kSameAsSource = 1024;
constexpr DWORD kMarginTenthMm = 500;  // 50 mm
constexpr LONG kUserMacroBase = 135;

// The result 0 tells a callback's caller that the value was not kept; KeepOr returns 1 when it
// was.
int Write(SettingsContext* ctx, ItemDescriptor* item, uint64_t value) {
    StgWriteItem(ctx, item, value);
    return 0;
}

// Kept in validate mode when the test holds, else the value is written.
int KeepOr(bool keep, int mode, SettingsContext* ctx, ItemDescriptor* item, uint64_t value) {
    // In any mode other than validate the value is overwritten even if the test holds.
    if (mode == DM_MODE_VALIDATE && keep) return 1;
    return Write(ctx, item, value);
}

// The defaults that the context's ModelRecord gives some items instead of their row.
uint64_t RecordDefault(SettingsContext* ctx, WORD itemId, DWORD rowDefault) {
    // Without a context or a record of its own, the built-in record supplies the defaults, so the
    // switch has a record to read from in either case.
    const ModelRecord* record = ctx && ctx->modelRecord ? ctx->modelRecord : TblModelRecord();
    switch (itemId) {
        case 38:
            return record->item38;
        case 39:
            return record->item39;
        case 169:
            return record->item169;
        case 170:
            return record->item170;
        case 171:
            return record->item171;
        case 173:
            return record->item173;
        case 233:
            return record->item233;
        default:
            return rowDefault;
    }
}

// Mode and current value play no part: the row's default is written even when validating.
int Always(WORD, uint64_t, ItemDescriptor* item, DWORD rowDefault, int, SettingsContext* ctx) {
    return Write(ctx, item, rowDefault);
}

int AlwaysVersion(WORD itemId, uint64_t, ItemDescriptor* item, DWORD rowDefault, int, SettingsContext* ctx) {
    return Write(ctx, item, RecordDefault(ctx, itemId, rowDefault));
}

int Allowed(WORD itemId, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode, SettingsContext* ctx) {
    return KeepOr(StgIsValueAllowed(int16_t(itemId), LONG(value)), mode, ctx, item, rowDefault);
}

int AllowedRecord(WORD itemId, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode,
                  SettingsContext* ctx) {
    return KeepOr(StgIsValueAllowed(int16_t(itemId), LONG(value)), mode, ctx, item,
                  RecordDefault(ctx, itemId, rowDefault));
}

const ItemDefaultRow* RowOf(WORD itemId) { return DmFindItemDefaultRow(itemId); }

// Compares unsigned, so a stored -1 becomes 4294967295 and fails any smaller maximum. An item
// without a row has no limits and counts as outside.
int Range(WORD itemId, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode, SettingsContext* ctx) {
    const ItemDefaultRow* row = RowOf(itemId);
    uint32_t v = uint32_t(value);
    bool inside = row && v >= uint32_t(row->minimum) && v <= uint32_t(row->maximum);
    return KeepOr(inside, mode, ctx, item, rowDefault);
}

// The signed twin of Range. With limits -10 and 10 a stored -5 is kept here, while Range would see
// 4294967291 and reject it against the maximum 10.
int RangeSigned(WORD itemId, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode,
                SettingsContext* ctx) {
    const ItemDefaultRow* row = RowOf(itemId);
    int32_t v = int32_t(uint32_t(value));
    bool inside = row && v >= row->minimum && v <= row->maximum;
    return KeepOr(inside, mode, ctx, item, rowDefault);
}

// Up to 50 mm at the horizontal resolution; a widened negative value is far beyond it.
int Margin(WORD, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode, SettingsContext* ctx) {
    // The limit depends on the destination resolution item as it stands at this moment: at 600
    // dpi, 50 mm is about 1181 dots.
    LONG dpi = LONG(StgGetItemValue(ctx, QDV_qdmDstResolutionW, nullptr));
    DWORD limit = StgUserUnitsToDots(STG_UNIT_TENTH_MM, kMarginTenthMm, dpi);
    return KeepOr(uint32_t(value) <= limit, mode, ctx, item, rowDefault);
}

// The row's default is ignored; the value written is the model code of the context's record.
int Machine(WORD, uint64_t value, ItemDescriptor* item, DWORD, int mode, SettingsContext* ctx) {
    return KeepOr(uint32_t(value) == stg::ModelCode(nullptr), mode, ctx, item,
                  stg::ModelCode(ctx ? ctx->modelRecord : nullptr));
}

int Preset(WORD, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode, SettingsContext* ctx) {
    uint32_t v = uint32_t(value);
    // Accepts 0 to 127, and any value whose low byte is 0xff: 0x1ff is kept, 128 is not.
    return KeepOr(v <= 127 || (v & 0xff) == 0xff, mode, ctx, item, rowDefault);
}

// The DEVMODE's print quality, when valid, before the record's default.
int Resolution(WORD itemId, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode,
               SettingsContext* ctx) {
    // An allowed value is kept before the DEVMODE is looked at, so the DEVMODE matters only for a
    // rejected value or outside validate mode.
    if (mode == DM_MODE_VALIDATE && StgIsValueAllowed(int16_t(itemId), LONG(value))) return 1;
    const BYTE* devmode = DmGetContextDevmode(ctx);
    if (devmode) {
        // dmPrintQuality is a signed 16-bit field whose negative values name device-independent
        // qualities. The cast keeps the sign, so 0xfffc arrives as -4 and not as 65532.
        LONG quality = LONG(int16_t(stg::Get16(devmode + offsetof(DEVMODEW, dmPrintQuality))));
        if (DmIsValidPrintQuality(quality, ctx)) return Write(ctx, item, uint32_t(quality));
    }
    return Write(ctx, item, RecordDefault(ctx, itemId, rowDefault));
}

int OutPaper(WORD, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode, SettingsContext* ctx) {
    LONG v = LONG(value);
    // Besides the standard paper ids, 1024 passes, which stands for the same paper as the source.
    return KeepOr(DmIsStandardPaperId(v) || uint32_t(v) == kSameAsSource, mode, ctx, item, rowDefault);
}

int OutputTray(WORD, uint64_t, ItemDescriptor* item, DWORD rowDefault, int mode, SettingsContext* ctx) {
    // The test is constant: validating keeps whatever value is there, and other modes write the
    // row's default.
    return KeepOr(true, mode, ctx, item, rowDefault);
}

int Tray(WORD, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode, SettingsContext* ctx) {
    return KeepOr(DmIsDefaultSourceValue(LONG(value)), mode, ctx, item, rowDefault);
}

int Language(WORD itemId, uint64_t value, ItemDescriptor* item, DWORD rowDefault, int mode, SettingsContext* ctx) {
    return KeepOr(StgIsKnownLanguageId(int(int32_t(uint32_t(value)))), mode, ctx, item,
                  RecordDefault(ctx, itemId, rowDefault));
}

// Leaves the item alone in every mode and reports it as kept, while Nothing also leaves it alone
// but returns 0.
int Keep(WORD, uint64_t, ItemDescriptor*, DWORD, int, SettingsContext*) { return 1; }

int Nothing(WORD, uint64_t, ItemDescriptor*, DWORD, int, SettingsContext*) { return 0; }

// By ItemDefaultKind.
constexpr ItemDefaultCallback kCallbacks[] = {
    nullptr, Always,     AlwaysVersion, Allowed, AllowedRecord, Range, RangeSigned, Margin, Machine,
    Preset,  Resolution, OutPaper,      OutputTray, Tray,       Language, Keep,     Nothing,
};
// This checks only the number of entries. Their order has to follow ItemDefaultKind by hand, since
// a swapped pair would still compile and run the wrong callback.
static_assert(sizeof(kCallbacks) / sizeof(kCallbacks[0]) == IDK_NOTHING + 1);

}  // namespace

// A binary search, so the rows must be sorted by ascending item id. An empty table starts with
// high at -1 and gives null.
const ItemDefaultRow* DmFindItemDefaultRow(WORD itemId) {
    const ItemDefaultRow* rows = TblItemDefaultRows();
    int low = 0, high = TblItemDefaultRowCount() - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        if (rows[middle].item == itemId) return &rows[middle];
        if (rows[middle].item < itemId) low = middle + 1;
        else high = middle - 1;
    }
    return nullptr;
}

ItemDefaultCallback DmGetItemDefaultCallback(const ItemDefaultRow* row) {
    // A missing row, a kind beyond IDK_NOTHING and kind 0 all give null, so callers can pass a
    // search result straight in and test only the callback.
    if (!row || row->callback > IDK_NOTHING) return nullptr;
    return kCallbacks[row->callback];
}

namespace {

// One item of the pass: the model judges an open item; one it cannot describe goes to
// its row's callback.
void ValidateItem(SettingsContext* ctx, WORD id, int mode) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    uint64_t value = StgReadItem(ctx, item);
    // Any verdict other than IV_NOT_OPEN means the model has dealt with the item, and the row must
    // not touch it.
    if (DmValidateItemValue(id, LONG(value), ctx) != IV_NOT_OPEN) return;
    const ItemDefaultRow* row = DmFindItemDefaultRow(id);
    // A callback exists only when the row does, which is why row->defaultValue needs no test of
    // its own.
    if (ItemDefaultCallback callback = DmGetItemDefaultCallback(row))
        callback(id, value, item, row->defaultValue, mode, ctx);
}

}  // namespace

// An open item without a node, and an item that is not open and has no callback, are
// left as they are: the context's lists hold the others, in id order.
int stg::ListValidateEntries(SettingsContext* ctx, ValidateEntry* entries) {
    // The caller provides the array. It needs room for one entry per id in the range, which is
    // kValidateItemCount.
    int n = 0;
    for (WORD id = QDV_qdmMachineID; id <= QDV_qdmExtFunc19; ++id) {
        const ItemDescriptor* item = StgFindItem(ctx, id);
        if (item && item->symbolKey) {
            // A null row marks an item for the model's judgement. An item whose node varies is
            // listed even if it has no node at the moment, because it may have one when the pass
            // runs.
            if (MdlItemNodeVaries(id) || MdlGetItemNode(id, ctx)) entries[n++] = ValidateEntry{nullptr, id};
            continue;
        }
        const ItemDefaultRow* row = DmFindItemDefaultRow(id);
        // Items that are not open are stored with their row, so the pass can run the callback
        // without searching again.
        if (DmGetItemDefaultCallback(row)) entries[n++] = ValidateEntry{row, id};
    }
    return n;
}

int DmValidateItems(const void*, SettingsContext* ctx, int mode) {
    static_assert(QDV_qdmExtFunc19 - QDV_qdmMachineID + 1 == stg::kValidateItemCount);
    const StgItemIndex* index = stg::GetItemIndex(ctx);
    if (!index) {
        // Without an index each id in the range is visited and judged from scratch.
        for (WORD id = QDV_qdmMachineID; id <= QDV_qdmExtFunc19; ++id) ValidateItem(ctx, id, mode);
        return kPassCount;
    }
    int count = 0;
    const stg::ValidateEntry* entries = stg::ValidateEntries(index, &count);
    for (int i = 0; i < count; ++i) {
        const stg::ValidateEntry& entry = entries[i];
        if (!entry.row) {
            ValidateItem(ctx, entry.id, mode);
            continue;
        }
        ItemDescriptor* item = StgFindItem(ctx, entry.id);
        // ListValidateEntries stores a row only if it has a callback, so the result is called
        // without a null test.
        DmGetItemDefaultCallback(entry.row)(entry.id, StgReadItem(ctx, item), item, entry.row->defaultValue, mode,
                                            ctx);
    }
    return kPassCount;
}

// ---- Small item queries and notices ----

void StgNotifyCode11(SettingsContext* ctx) { StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_APPLIED, nullptr); }

void StgNotifyCode13(SettingsContext* ctx) { StgBroadcastEvent(ctx, EXT_EVENT_FIELDS_MERGED, nullptr); }

LONG StgGetWatermarkId(SettingsContext* ctx) {
    // The stored id is reported only while the watermark function is on; -1 means no watermark.
    if (StgGetItemValue(ctx, QDV_qdmFuncSelectWaterMark, nullptr) == 0) return -1;
    return LONG(StgGetItemValue(ctx, QDV_qdmWmID, nullptr));
}

LONG StgGetUserMacroIndex(SettingsContext* ctx) {
    if (StgGetItemValue(ctx, QDV_qdmUseUserMacro, nullptr) != 1) return -1;
    // The value codes count from 135, so code 135 gives index 0 and code 137 gives index 2. The
    // result is -1 unless the use item is exactly 1.
    return LONG(StgGetValueCode(ctx, QDV_qdmUserPrintMacro, nullptr)) - kUserMacroBase;
}
