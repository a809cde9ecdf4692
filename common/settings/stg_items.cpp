// The item store: items found by id and key, typed reads and writes with their side
// effects, value codes through the value maps, and text items.
#include <atomic>

#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

constexpr uint64_t kNotifyMask = 0x11f0000;

// Position of the first gap of the item table (1559 for this table), found once per
// process; every context holds the same table, so every context finds the same value.
// Found with it: whether the ids rise throughout, which makes the binary search final.
std::atomic<int> g_firstGap{0};
std::atomic<bool> g_sorted{false};

int FirstGap(const ItemTable* table) {
    int gap = g_firstGap.load(std::memory_order_acquire);
    if (gap) return gap;
    gap = table->count;
    bool sorted = true;
    for (int i = 1; i < table->count; ++i) {
        if (gap == table->count && table->items[i - 1].id + 1 != table->items[i].id) gap = i;
        if (table->items[i - 1].id >= table->items[i].id) sorted = false;
    }
    g_sorted.store(sorted, std::memory_order_relaxed);
    g_firstGap.store(gap, std::memory_order_release);
    return gap;
}

// Fallback search over the table in id order: a binary search, then (unless the ids
// are known to rise throughout) a walk down.
ItemDescriptor* SearchItem(const ItemTable* table, WORD id) {
    int count = table->count;
    ItemDescriptor* items = table->items;
    if (count <= 0) return nullptr;
    if (items[0].id == id) return &items[0];
    if (items[count - 1].id == id) return &items[count - 1];
    int low = 0, high = count - 1;
    while (low + 1 < high) {
        int middle = (low + high) / 2;
        if (items[middle].id == id) return &items[middle];
        if (items[middle].id < id) {
            low = middle;
        } else {
            high = middle;
        }
    }
    FirstGap(table);
    if (g_sorted.load(std::memory_order_relaxed)) return nullptr;
    for (int i = count - 1; i >= 0; --i) {
        if (items[i].id == id) return &items[i];
    }
    return nullptr;
}

// The direct index: the descriptor at the id's position when it carries that id;
// null otherwise (and before the first-gap position is known).
inline ItemDescriptor* Direct(SettingsContext* ctx, WORD id) {
    if (!ctx) return nullptr;
    const ItemTable* table = ctx->itemTable;
    if (!table || !table->items) return nullptr;
    int index = id;
    if (id > 10000) {
        int gap = g_firstGap.load(std::memory_order_relaxed);
        if (!gap) return nullptr;
        index = id + gap - 10000;
    }
    if (index == 0 || index > table->count) return nullptr;
    ItemDescriptor* item = &table->items[index - 1];
    return item->id == id ? item : nullptr;
}

// Every lookup the direct index does not answer.
__attribute__((noinline)) ItemDescriptor* FindSlow(SettingsContext* ctx, WORD id) {
    if (!ctx || !ctx->itemTable || !ctx->itemTable->items) return nullptr;
    const ItemTable* table = ctx->itemTable;
    int index = id;
    if (id > 10000) index = id + FirstGap(table) - 10000;
    if (index == 0) return nullptr;
    if (index <= table->count && table->items[index - 1].id == id) return &table->items[index - 1];
    return SearchItem(table, id);
}

// True when the direct index holds every item of the context's table, so that
// its miss is final: ids rising throughout, 1 up to the first gap and 10001 on
// from there (the first-gap item and the last pin the runs between them).
inline bool DirectComplete(SettingsContext* ctx) {
    const int gap = g_firstGap.load(std::memory_order_acquire);
    if (!gap || !g_sorted.load(std::memory_order_relaxed) || !ctx) return false;
    const ItemTable* table = ctx->itemTable;
    if (!table || !table->items || table->count < gap) return false;
    const int count = table->count;
    return table->items[gap - 1].id == uint64_t(gap) &&
           table->items[count - 1].id == uint64_t(10000 + count - gap);
}

inline ItemDescriptor* Find(SettingsContext* ctx, WORD id) {
    ItemDescriptor* item = Direct(ctx, id);
    if (item || DirectComplete(ctx)) return item;
    return FindSlow(ctx, id);
}

inline bool IsBitType(uint32_t type) { return type >= IVT_BIT0 && type <= IVT_BIT31; }

inline uint64_t Read(const BYTE* at, uint32_t typeWord) {
    uint32_t type = STG_TYPE_VALUE(typeWord);
    switch (type) {
        case IVT_I8:
            return uint32_t(int32_t(int8_t(at[0])));
        case IVT_I16:
            return uint32_t(int32_t(int16_t(stg::Get16(at))));
        case IVT_I32:
        case IVT_U32:
            return stg::Get32(at);
        case IVT_U8:
            return at[0];
        case IVT_U16:
            return stg::Get16(at);
        default:
            break;
    }
    if (IsBitType(type)) {
        uint32_t bit = type - IVT_BIT0;
        return (at[bit / 8] >> (bit % 8)) & 1u;
    }
    return uint64_t(uintptr_t(at));
}

inline bool IsAnsiText(uint32_t type) { return type == IVT_ANSI || type == IVT_ANSI_TEXT || type == IVT_INI_ANSI; }
inline bool IsWideText(uint32_t type) {
    return type == IVT_WIDE || type == IVT_WIDE_TEXT || type == IVT_INI_WIDE || type == IVT_INI_WIDE2;
}

// Bits, texts and byte blocks: the rarer stores, kept out of the numeric path.
__attribute__((noinline)) void WriteOther(BYTE* at, uint32_t typeWord, uint64_t value) {
    uint32_t type = STG_TYPE_VALUE(typeWord);
    if (IsBitType(type)) {
        uint32_t bit = type - IVT_BIT0;
        BYTE mask = BYTE(1u << (bit % 8));
        if (value) {
            at[bit / 8] |= mask;
        } else {
            at[bit / 8] &= BYTE(~mask);
        }
        return;
    }
    // Texts up to their terminator and at most the item's length, the rest zeroed, so
    // that a short text is never read past its end; byte blocks length bytes.
    uint32_t length = STG_TYPE_LENGTH(typeWord);
    if (!value) {
        std::memset(at, 0, length);
        return;
    }
    const void* source = reinterpret_cast<const void*>(uintptr_t(value));
    uint32_t take = length;
    if (IsAnsiText(type)) {
        take = uint32_t(strnlen(static_cast<const char*>(source), length));
    } else if (IsWideText(type)) {
        const BYTE* wide = static_cast<const BYTE*>(source);
        uint32_t chars = 0;
        while (chars < length / 2 && (wide[2 * chars] | wide[2 * chars + 1])) ++chars;
        take = 2 * chars;
    }
    std::memmove(at, source, take);
    std::memset(at + take, 0, length - take);
}

inline void Write(BYTE* at, uint32_t typeWord, uint64_t value) {
    switch (STG_TYPE_VALUE(typeWord)) {
        case IVT_I8:
        case IVT_U8:
            at[0] = BYTE(value);
            return;
        case IVT_I16:
        case IVT_U16:
            stg::Put16(at, uint32_t(value));
            return;
        case IVT_I32:
        case IVT_U32:
            stg::Put32(at, uint32_t(value));
            return;
        default:
            WriteOther(at, typeWord, value);
            return;
    }
}

}  // namespace

namespace stg {

uint64_t ReadValue(const BYTE* at, uint32_t typeWord) { return Read(at, typeWord); }
void WriteValue(BYTE* at, uint32_t typeWord, uint64_t value) { Write(at, typeWord, value); }

}  // namespace stg

// ---- Lookup ----

ItemDescriptor* StgFindItem(SettingsContext* ctx, WORD id) { return Find(ctx, id); }

// ---- Addresses and reads ----

BYTE* StgItemAddress(SettingsContext* ctx, const ItemDescriptor* item) {
    return ctx ? stg::ItemIn(ctx->buffer, item) : nullptr;
}

BYTE* StgBaselineItemAddress(SettingsContext* ctx, const ItemDescriptor* item) {
    return (ctx && ctx->state) ? stg::ItemIn(ctx->state->baseline, item) : nullptr;
}

BYTE* StgDefaultItemAddress(SettingsContext* ctx, const ItemDescriptor* item) {
    return (ctx && ctx->state) ? stg::ItemIn(ctx->state->defaults, item) : nullptr;
}

uint64_t StgReadItem(SettingsContext* ctx, const ItemDescriptor* item) {
    const BYTE* at = StgItemAddress(ctx, item);
    return at ? Read(at, uint32_t(item->typeWord)) : 0;
}

uint64_t StgReadBaselineItem(SettingsContext* ctx, const ItemDescriptor* item) {
    const BYTE* at = StgBaselineItemAddress(ctx, item);
    return at ? Read(at, uint32_t(item->typeWord)) : 0;
}

uint64_t StgReadDefaultItem(SettingsContext* ctx, const ItemDescriptor* item) {
    const BYTE* at = StgDefaultItemAddress(ctx, item);
    return at ? Read(at, uint32_t(item->typeWord)) : 0;
}

namespace {

__attribute__((noinline)) uint64_t GetSlow(SettingsContext* ctx, WORD id, ItemDescriptor** out) {
    ItemDescriptor* item = FindSlow(ctx, id);
    if (out) *out = item;
    return StgReadItem(ctx, item);
}

}  // namespace

// The hottest call of the system: the direct index and the typed read, without calls.
uint64_t StgGetItemValue(SettingsContext* ctx, WORD id, ItemDescriptor** out) {
    ItemDescriptor* item = Direct(ctx, id);
    if (!item) return GetSlow(ctx, id, out);
    if (out) *out = item;
    const BYTE* at = stg::ItemIn(ctx->buffer, item);
    return at ? Read(at, uint32_t(item->typeWord)) : 0;
}

uint64_t StgGetBaselineItemValue(SettingsContext* ctx, WORD id, ItemDescriptor** out) {
    ItemDescriptor* item = Find(ctx, id);
    if (out) *out = item;
    return StgReadBaselineItem(ctx, item);
}

uint64_t StgGetDefaultItemValue(SettingsContext* ctx, WORD id, ItemDescriptor** out) {
    ItemDescriptor* item = Find(ctx, id);
    if (out) *out = item;
    return StgReadDefaultItem(ctx, item);
}

// ---- Writes ----

namespace {

// The side effects beyond the marks: the scale rule and the change classes.
__attribute__((noinline)) uint64_t AfterWrite(SettingsContext* ctx, ItemDescriptor* item, uint64_t value) {
    // The vertical scale follows the horizontal one while the scale type is 1.
    if (item->id == QDV_qdmScaleH && StgGetItemValue(ctx, QDV_qdmScaleType, nullptr) == 1) {
        StgSetItemValue(ctx, QDV_qdmScaleV, value);
    }
    uint64_t classes = item->notifyClasses & kNotifyMask;
    if (!classes) return 0;
    return StgRaiseChange(ctx, DWORD(classes));
}

}  // namespace

uint64_t StgWriteItem(SettingsContext* ctx, ItemDescriptor* item, uint64_t value) {
    BYTE* at = StgItemAddress(ctx, item);
    if (!at) return 0;
    Write(at, uint32_t(item->typeWord), value);
    item->stateBits = (item->stateBits & ~uint64_t(3)) | 1;
    if (ctx->state) ctx->state->dirty = 1;
    if (item->id == QDV_qdmScaleH || (item->notifyClasses & kNotifyMask)) return AfterWrite(ctx, item, value);
    return 0;
}

uint64_t StgSetItemValue(SettingsContext* ctx, WORD id, uint64_t value) {
    ItemDescriptor* item = Direct(ctx, id);
    return StgWriteItem(ctx, item ? item : FindSlow(ctx, id), value);
}

void StgWriteBaselineItem(SettingsContext* ctx, const ItemDescriptor* item, uint64_t value) {
    BYTE* at = StgBaselineItemAddress(ctx, item);
    if (at) Write(at, uint32_t(item->typeWord), value);
}

void StgSetBaselineItemValue(SettingsContext* ctx, WORD id, uint64_t value) {
    StgWriteBaselineItem(ctx, Find(ctx, id), value);
}

// ---- Value codes ----

namespace {

// The section of the item's value map that applies now: items 92 and 94 use their
// second section in landscape, items 120 and 121 when the effective orientation is.
const ValueMapEntry* SectionOf(SettingsContext* ctx, const ItemDescriptor* item) {
    if (!item || !item->nameRef || !item->nameRef->valueMap) return nullptr;
    const ValueMapEntry* map = item->nameRef->valueMap;
    bool second = false;
    switch (item->id) {
        case 92:
        case 94:
            second = StgGetItemValue(ctx, QDV_dmOrientation, nullptr) == 2;
            break;
        case 120:
        case 121:
            second = CndIsEffectiveLandscape(ctx) == 1;
            break;
        default:
            break;
    }
    if (second) {
        while (map->code != 0) ++map;
        ++map;
    }
    return map;
}

}  // namespace

uint64_t StgStoredToValueCode(SettingsContext* ctx, const ItemDescriptor* item, uint64_t stored) {
    for (const ValueMapEntry* e = SectionOf(ctx, item); e && e->code != 0; ++e) {
        if (e->code != kValueCodeNone && e->stored == uint32_t(stored)) return e->code;
    }
    return stored;
}

uint64_t StgValueCodeToStored(SettingsContext* ctx, const ItemDescriptor* item, uint64_t code) {
    for (const ValueMapEntry* e = SectionOf(ctx, item); e && e->code != 0; ++e) {
        if (e->code != kValueCodeNone && e->code == uint16_t(code)) return e->stored;
    }
    return code;
}

BOOL StgIsStoredValueMapped(SettingsContext* ctx, const ItemDescriptor* item, uint64_t stored) {
    for (const ValueMapEntry* e = SectionOf(ctx, item); e && e->code != 0; ++e) {
        if (e->code != kValueCodeNone && e->stored == uint32_t(stored)) return TRUE;
    }
    return FALSE;
}

uint64_t StgReadValueCode(SettingsContext* ctx, const ItemDescriptor* item) {
    return StgStoredToValueCode(ctx, item, StgReadItem(ctx, item));
}

uint64_t StgGetValueCode(SettingsContext* ctx, WORD id, ItemDescriptor** out) {
    ItemDescriptor* item = Find(ctx, id);
    if (out) *out = item;
    return StgReadValueCode(ctx, item);
}

uint64_t StgWriteValueCode(SettingsContext* ctx, ItemDescriptor* item, uint64_t code) {
    return StgWriteItem(ctx, item, StgValueCodeToStored(ctx, item, code));
}

uint64_t StgSetValueCode(SettingsContext* ctx, WORD id, uint64_t code) { return StgWriteValueCode(ctx, Find(ctx, id), code); }

// Text items take a resource string id, loaded with its value decoration; all others
// a value code.
uint64_t StgSetItemFromStringId(SettingsContext* ctx, WORD id, uint64_t value) {
    ItemDescriptor* item = Find(ctx, id);
    if (!item) return 0;
    if (!StgIsTextValueType(STG_TYPE_VALUE(item->typeWord)) || !ctx->state)
        return StgWriteValueCode(ctx, item, value);
    StgLoadUiString(ctx, UINT(value), ctx->state->text, STG_TEXT_CCH, 1);
    return uint64_t(uintptr_t(StgWriteItemText(ctx, item, ctx->state->text)));
}

// ---- Text items ----

BOOL StgIsTextValueType(uint32_t type) {
    return type >= IVT_ANSI && type <= IVT_INI_WIDE2 && type != IVT_BYTES && type != IVT_BYTE_BLOCK;
}

BYTE* StgReadItemText(SettingsContext* ctx, const ItemDescriptor* item, LPWSTR buffer) {
    if (!ctx || !item || !buffer) return nullptr;
    BYTE* at = StgItemAddress(ctx, item);
    if (!at) return nullptr;
    uint32_t type = STG_TYPE_VALUE(item->typeWord);
    uint32_t length = STG_TYPE_LENGTH(item->typeWord);
    if (IsAnsiText(type)) {
        // The stored text need not be terminated: read at most the item's bytes.
        uint32_t n = 0;
        while (n < length && at[n]) ++n;
        CmnAnsiToWideN(buffer, int(length) + 1, reinterpret_cast<LPCSTR>(at), int(n));
    } else if (IsWideText(type)) {
        uint32_t chars = length / 2, n = 0;
        for (; n < chars; ++n) {
            WCHAR c = WCHAR(stg::Get16(at + 2 * n));
            if (!c) break;
            buffer[n] = c;
        }
        buffer[n] = 0;
    } else {
        stg::CopyText(buffer, 6, u"wrong");
    }
    return at;
}

BYTE* StgWriteItemText(SettingsContext* ctx, ItemDescriptor* item, LPCWSTR text) {
    if (!ctx || !item || !text) return nullptr;
    BYTE* at = StgItemAddress(ctx, item);
    if (!at) return nullptr;
    StgWriteItem(ctx, item, 0);
    uint32_t type = STG_TYPE_VALUE(item->typeWord);
    uint32_t length = STG_TYPE_LENGTH(item->typeWord);
    if (IsAnsiText(type)) {
        if (length) CmnWideToAnsi(reinterpret_cast<LPSTR>(at), text, int(length));
    } else if (IsWideText(type)) {
        uint32_t chars = length / 2;
        for (uint32_t n = 0; n + 1 < chars && text[n]; ++n) stg::Put16(at + 2 * n, text[n]);
    }
    return at;
}

BOOL StgIsMetricUnit(SettingsContext* ctx) { return StgGetItemValue(ctx, QDV_qdmDspUnit, nullptr) == 0; }

// The product is formed in 64 bits so that a large intermediate does not wrap; the
// quotient is truncated toward zero.
LONG StgMulDiv(LONG a, LONG b, LONG c) {
    if (c == 0) return -1;
    int64_t quotient = int64_t(a) * int64_t(b) / int64_t(c);
    return LONG(uint32_t(uint64_t(quotient)));
}
