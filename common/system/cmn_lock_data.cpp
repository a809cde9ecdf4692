// Stored formats of the printer data that the administrator locks and the custom
// media table use: the locked default settings, the lock values, and the custom
// media records.
#include <cstring>

#include "common/persist/persist.h"
#include "common/settings/settings.h"
#include "common/system/system_internal.h"
#include "data/item_ids.h"

namespace {

constexpr LPCWSTR kLockDefaultData = u"LockDefaultData";
constexpr WORD kCommandLocksApplied = 312;

// ---- Custom media ----
constexpr DWORD kRecordSize = CMN_CUSTOM_MEDIA_RECORD_SIZE;
constexpr DWORD kNameOffset = 8;
constexpr DWORD kNameBytes = kRecordSize - kNameOffset;
// A count above this cannot be stored in "CustomMediaDataNum" anyway.
constexpr DWORD kMaxRecords = 0xffff;

// Record fields are little-endian whatever the machine.
uint32_t Le32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutLe32(BYTE* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

struct Block {
    BYTE* bytes = nullptr;
    ~Block() { StgFree(bytes); }
};

// The rows of the slot table, which ends with a zero row.
int SlotCount() {
    const CustomMediaSlot* slots = StgGetCustomMediaSlotTable();
    int n = 0;
    while (slots && slots[n].quoteItem) ++n;
    return n;
}

// A 4-byte lock value into its item (and a second one); false when it cannot be read.
bool ApplyValue(HANDLE printer, SettingsContext* ctx, LPCWSTR valueName, WORD item, WORD second = 0) {
    BYTE value[4] = {};
    if (!CmnGetPrinterData(printer, value, sizeof value, valueName)) return false;
    StgSetItemValue(ctx, item, Le32(value));
    if (second) StgSetItemValue(ctx, second, Le32(value));
    return true;
}

}  // namespace

// The stored image must be exactly one settings buffer: a shorter value would leave
// part of the old image behind, a longer one is not this layout.
BOOL CmnReadLockDefaultData(HANDLE printer, SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->state->defaults) return FALSE;
    Block read;
    read.bytes = static_cast<BYTE*>(StgAllocZero(STG_SETTINGS_BUFFER_SIZE));
    if (!read.bytes) return FALSE;
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(kLockDefaultData), &type, read.bytes, STG_SETTINGS_BUFFER_SIZE,
                        &needed) != ERROR_SUCCESS ||
        needed != STG_SETTINGS_BUFFER_SIZE) {
        return FALSE;
    }
    std::memcpy(ctx->state->defaults->bytes, read.bytes, STG_SETTINGS_BUFFER_SIZE);
    // References to font lists are meaningful only in the process that made them.
    StgClearFontListRefs(ctx, ctx->state->defaults);
    return TRUE;
}

BOOL CmnWriteLockDefaultData(HANDLE printer, SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->state->defaults) return FALSE;
    auto* copy = static_cast<SettingsBuffer*>(StgAllocZero(sizeof(SettingsBuffer)));
    if (!copy) return FALSE;
    std::memcpy(copy, ctx->state->defaults, sizeof(SettingsBuffer));
    StgClearFontListRefs(ctx, copy);
    BOOL written = CmnSetPrinterDataBinary(printer, copy, sizeof(SettingsBuffer), kLockDefaultData);
    StgFree(copy);
    return written;
}

BOOL CmnApplyLockData(HANDLE printer, SettingsContext* ctx) {
    if (!ctx) return FALSE;
    if (CndIsTrayLocked(ctx) && !ApplyValue(printer, ctx, u"LockTrayData", 13)) return FALSE;
    if (CndIsMediaLocked(ctx) && !ApplyValue(printer, ctx, u"LockMediaData", 54)) return FALSE;
    if (CndIsPrintTypeLocked(ctx) && !ApplyValue(printer, ctx, u"LockPrnMethodData", 209, 689)) return FALSE;
    if (CndIsColorLocked(ctx) && !ApplyValue(printer, ctx, u"LockColorData", 15)) return FALSE;
    if (CndIsNupKindLocked(ctx)) {
        StgSetItemValue(ctx, QDV_qdmFuncSelectNup, 1);
        if (!ApplyValue(printer, ctx, u"LockNUPPOSTKindData", 91)) return FALSE;
        if (!ApplyValue(printer, ctx, u"LockNUPTypeData", 92)) return FALSE;
    }
    if (CndIsDuplexLocked(ctx)) {
        StgSetItemValue(ctx, QDV_qdmFuncSelectDuplex, 1);
        if (!ApplyValue(printer, ctx, u"LockDuplexTypeData", 94)) return FALSE;
    }
    if (CndIsResolutionLocked(ctx))
        StgSetItemValue(ctx, QDV_qdmDstResolutionBoth, StgGetItemValue(ctx, QDV_qdmLockDstResolutionBoth, nullptr));
    StgBroadcastCommand(ctx, kCommandLocksApplied);
    return TRUE;
}

// ---- Custom media ----

BOOL CmnResetCustomMediaItems(HANDLE, SettingsContext* ctx) {
    if (!ctx) return FALSE;
    StgSetItemValue(ctx, QDV_wdmCustomMediaDataNum, StgGetItemValue(ctx, QDV_wdmCustomMediaMaxNum, nullptr));
    const CustomMediaSlot* slots = StgGetCustomMediaSlotTable();
    for (int i = 0; i < SlotCount(); ++i) {
        StgSetItemValue(ctx, slots[i].quoteItem, 1);
        StgWriteItemText(ctx, StgFindItem(ctx, slots[i].nameItem), u"");
        StgSetItemValue(ctx, slots[i].charsetItem, 0);
    }
    return TRUE;
}

// One record per slot of item 1493, the rows of the slot table filled from the items,
// the rest zero.
BOOL CmnSaveCustomMedia(HANDLE printer, SettingsContext* ctx) {
    if (!ctx) return FALSE;
    uint64_t records = StgGetItemValue(ctx, QDV_wdmCustomMediaMaxNum, nullptr);
    uint32_t bytes = 0;
    if (records > kMaxRecords || __builtin_mul_overflow(uint32_t(records), kRecordSize, &bytes)) return FALSE;
    Block block;
    if (bytes) {
        block.bytes = static_cast<BYTE*>(StgAllocZero(bytes));
        if (!block.bytes) return FALSE;
    }
    const CustomMediaSlot* slots = StgGetCustomMediaSlotTable();
    for (uint32_t i = 0; i < records && int(i) < SlotCount(); ++i) {
        BYTE* record = block.bytes + i * kRecordSize;
        PutLe32(record, uint32_t(StgGetItemValue(ctx, slots[i].quoteItem, nullptr)));
        PutLe32(record + 4, uint32_t(StgGetItemValue(ctx, slots[i].charsetItem, nullptr)));
        const ItemDescriptor* name = StgFindItem(ctx, slots[i].nameItem);
        const BYTE* text = StgItemAddress(ctx, name);
        if (text) {
            size_t length = strnlen(reinterpret_cast<const char*>(text), STG_TYPE_LENGTH(name->typeWord));
            std::memcpy(record + kNameOffset, text, length < kNameBytes ? length : kNameBytes - 1);
        }
    }
    BYTE count[2];
    uint32_t number = uint32_t(StgGetItemValue(ctx, QDV_wdmCustomMediaDataNum, nullptr));
    count[0] = BYTE(number);
    count[1] = BYTE(number >> 8);
    BOOL countWritten = CmnSetPrinterDataBinary(printer, count, sizeof count, u"CustomMediaDataNum");
    BOOL dataWritten = CmnSetPrinterDataBinary(printer, block.bytes, bytes, u"CustomMediaData");
    return countWritten && dataWritten;
}

BOOL CmnLoadCustomMedia(HANDLE printer, SettingsContext* ctx) {
    if (!ctx) return FALSE;
    CmnResetCustomMediaItems(printer, ctx);
    BYTE number[2] = {};
    if (!CmnGetPrinterData(printer, number, sizeof number, u"CustomMediaDataNum")) return FALSE;
    DWORD stored = DWORD(number[0]) | DWORD(number[1]) << 8;
    if (stored == 0) return FALSE;
    uint64_t records = StgGetItemValue(ctx, QDV_wdmCustomMediaMaxNum, nullptr);
    uint32_t bytes = 0;
    if (records == 0 || records > kMaxRecords || __builtin_mul_overflow(uint32_t(records), kRecordSize, &bytes)) {
        return FALSE;
    }
    Block block;
    block.bytes = static_cast<BYTE*>(StgAllocZero(bytes));
    if (!block.bytes) return FALSE;
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"CustomMediaData"), &type, block.bytes, bytes, &needed) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    // Only rows that the records read, item 1493 and the slot table all hold.
    DWORD count = stored;
    if (count > needed / kRecordSize) count = needed / kRecordSize;
    if (count > records) count = DWORD(records);
    if (count > DWORD(SlotCount())) count = DWORD(SlotCount());
    StgSetItemValue(ctx, QDV_wdmCustomMediaDataNum, count);
    const CustomMediaSlot* slots = StgGetCustomMediaSlotTable();
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* record = block.bytes + i * kRecordSize;
        StgSetValueCode(ctx, slots[i].quoteItem, Le32(record));
        // The name need not be terminated in the record: the item takes at most its
        // own length (257 bytes), which lies inside the record's 260.
        StgSetItemValue(ctx, slots[i].nameItem, uint64_t(uintptr_t(record + kNameOffset)));
        StgSetValueCode(ctx, slots[i].charsetItem, Le32(record + 4));
    }
    return TRUE;
}
