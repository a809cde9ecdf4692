// The three-step history of the settings buffer, which undoes a tentative change, and
// snapshots of the item table's descriptors.
#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

// Items 10004-10009: the counts and references of the three heap-held font lists.
constexpr int kFontItems = QDV_qdmOptionFont - QDV_qdmFontTableNum + 1;

// All steps must be present, because CopyStep and the copies in push and pop use them without a
// null test. With one step absent, both push and pop do nothing.
bool HasHistory(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->buffer) return false;
    for (SettingsBuffer* step : ctx->state->history) {
        if (!step) return false;
    }
    return true;
}

// The step's substitution table when it is still alive (or the step had none),
// else the current one: a table freed since the push never comes back.
void RestoreSubstitutionTable(SettingsContext* ctx, SettingsBuffer* step) {
    // Count and list are handled as a pair: both must lie in the step before either is written, so
    // a count never ends up beside another table's handle.
    const ItemDescriptor* countItem = StgFindItem(ctx, QDV_qdmFontTableNum);
    const ItemDescriptor* listItem = StgFindItem(ctx, QDV_qdmFontTable);
    BYTE* stepCount = stg::ItemIn(step, countItem);
    BYTE* stepList = stg::ItemIn(step, listItem);
    if (!stepCount || !stepList) return;
    auto stepHandle = DWORD(stg::ReadValue(stepList, uint32_t(listItem->typeWord)));
    // StgPopHistory has already put the held font items back into the buffer, so this reads the
    // handle from before the pop, not the step's.
    auto current = DWORD(StgGetItemValue(ctx, QDV_qdmFontTable, nullptr));
    // StgFontListGet finds nothing for a freed handle; the current pair then stays. A step handle
    // of 0 passes, since having no table is a valid state to return to.
    if (stepHandle != current && stepHandle != 0 && !StgFontListGet(stepHandle)) return;
    // The current handle is about to be overwritten, so it is first recorded for
    // StgFreeRetainedFontTables. If it cannot be recorded, the current table stays in place, as
    // otherwise nothing would free it.
    if (stepHandle != current && current != 0 && !StgRetainFontTable(ctx, current)) return;
    StgSetItemValue(ctx, QDV_qdmFontTableNum, stg::ReadValue(stepCount, uint32_t(countItem->typeWord)));
    StgSetItemValue(ctx, QDV_qdmFontTable, stepHandle);
}

// The image and its change word move together; a pop takes both from the same step.
void CopyStep(SettingsState* state, int to, int from) {
    std::memcpy(state->history[to], state->history[from], sizeof(SettingsBuffer));
    state->historyChange[to] = state->historyChange[from];
}

}  // namespace

// Zeroes the references in the image without freeing the lists, so whoever else holds the handles
// keeps them usable.
void StgClearFontListRefs(SettingsContext* ctx, SettingsBuffer* image) {
    for (WORD id = QDV_qdmFontTableNum; id <= QDV_qdmOptionFont; ++id) {
        const ItemDescriptor* item = StgFindItem(ctx, id);
        BYTE* at = stg::ItemIn(image, item);
        if (at) std::memset(at, 0, stg::NeededBytes(uint32_t(item->typeWord)));
    }
}

void StgPushHistory(SettingsContext* ctx) {
    if (!HasHistory(ctx)) return;
    SettingsState* state = ctx->state;
    // The oldest step is overwritten first. Steps A, B, C with buffer X become X, A, B; copying 0
    // to 1 first would put A in both older places.
    CopyStep(state, 2, 1);
    CopyStep(state, 1, 0);
    std::memcpy(state->history[0], ctx->buffer, sizeof(SettingsBuffer));
    state->historyChange[0] = state->changeWord;
    StgBroadcastEvent(ctx, EXT_EVENT_HISTORY_PUSHED, nullptr);
}

// With restore 0 the newest step is dropped and the buffer stays as it is. The oldest step is not
// emptied: A, B, C becomes B, C, C, so further pops keep arriving at C.
void StgPopHistory(SettingsContext* ctx, int restore) {
    if (!HasHistory(ctx)) return;
    SettingsState* state = ctx->state;
    if (restore) {
        // The font lists belong to the settings, not to the step: a list freed since
        // the push must not come back, and the list held now must not be lost.
        uint64_t fonts[kFontItems];
        // Must be read before the copy below, which replaces these items with the step's handles.
        for (int i = 0; i < kFontItems; ++i) fonts[i] = StgGetItemValue(ctx, WORD(QDV_qdmFontTableNum + i), nullptr);
        std::memcpy(ctx->buffer, state->history[0], sizeof(SettingsBuffer));
        for (int i = 0; i < kFontItems; ++i) {
            const ItemDescriptor* item = StgFindItem(ctx, WORD(QDV_qdmFontTableNum + i));
            BYTE* at = StgItemAddress(ctx, item);
            if (at) stg::WriteValue(at, uint32_t(item->typeWord), fonts[i]);
        }
        // Has to follow the loop above, which supplies the current handle, and precede the shift
        // below, which overwrites step 0.
        RestoreSubstitutionTable(ctx, state->history[0]);
        state->changeWord = state->historyChange[0];
        state->dirty = 0;
        // The state bits live in the descriptors, outside the buffer, so the copy does not reset
        // them; the low two are cleared here for each item.
        if (ctx->itemTable && ctx->itemTable->items) {
            for (int i = 0; i < ctx->itemTable->count; ++i) ctx->itemTable->items[i].stateBits &= ~uint64_t(3);
        }
        StgBroadcastEvent(ctx, EXT_EVENT_HISTORY_RESTORED, nullptr);
    }
    CopyStep(state, 0, 1);
    CopyStep(state, 1, 2);
}

// TRUE means the handle is recorded, was already, or is 0 and needs no record. On FALSE the list
// is unchanged and the caller must keep the handle reachable.
BOOL StgRetainFontTable(SettingsContext* ctx, DWORD handle) {
    if (!ctx || !ctx->state) return FALSE;
    if (handle == 0) return TRUE;
    SettingsState* state = ctx->state;
    for (int i = 0; i < state->retainedFontTableCount; ++i)
        if (state->retainedFontTables[i] == handle) return TRUE;
    if (state->retainedFontTableCount == state->retainedFontTableCapacity) {
        // Capacity runs 8, 16, 32 and so on up to 65536 entries; the next doubling is refused.
        int32_t wanted = state->retainedFontTableCapacity ? state->retainedFontTableCapacity * 2 : 8;
        uint32_t bytes = 0;
        if (wanted > 0x10000 || __builtin_mul_overflow(uint32_t(wanted), uint32_t(sizeof(DWORD)), &bytes)) return FALSE;
        auto* grown = static_cast<DWORD*>(StgAllocZero(bytes));
        if (!grown) return FALSE;
        if (state->retainedFontTableCount)
            std::memcpy(grown, state->retainedFontTables, size_t(state->retainedFontTableCount) * sizeof(DWORD));
        // The old array is released only after the new one is allocated and filled, so a failed
        // allocation loses no handle.
        StgFree(state->retainedFontTables);
        state->retainedFontTables = grown;
        state->retainedFontTableCapacity = wanted;
    }
    state->retainedFontTables[state->retainedFontTableCount++] = handle;
    return TRUE;
}

void StgFreeRetainedFontTables(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    SettingsState* state = ctx->state;
    auto current = ctx->buffer ? DWORD(StgGetItemValue(ctx, QDV_qdmFontTable, nullptr)) : 0;
    // A pop can make a retained handle current again, so that one is spared. Without a buffer the
    // comparison is with 0, which is never recorded, and all retained lists are freed.
    for (int i = 0; i < state->retainedFontTableCount; ++i)
        if (state->retainedFontTables[i] != current) StgFontListFree(state->retainedFontTables[i]);
    StgFree(state->retainedFontTables);
    state->retainedFontTables = nullptr;
    state->retainedFontTableCount = 0;
    state->retainedFontTableCapacity = 0;
}

// The caller owns the snapshot and hands it to StgRestoreItemTable, which frees it. Item values in
// the settings buffer are not part of it.
ItemTable* StgSnapshotItemTable(SettingsContext* ctx) {
    if (!ctx || !ctx->itemTable) return nullptr;
    auto* snapshot = static_cast<ItemTable*>(StgAllocZero(sizeof(ItemTable)));
    if (!snapshot) return nullptr;
    *snapshot = *ctx->itemTable;
    // The struct copy brought the live array's address along; left in place, it would make
    // StgRestoreItemTable free the live descriptors.
    snapshot->items = nullptr;
    uint32_t bytes = 0;
    if (snapshot->count > 0 && ctx->itemTable->items &&
        !__builtin_mul_overflow(uint32_t(snapshot->count), uint32_t(sizeof(ItemDescriptor)), &bytes)) {
        snapshot->items = static_cast<ItemDescriptor*>(StgAllocZero(bytes));
        // If this allocation fails, the snapshot is still returned with null items, and restoring
        // it changes nothing.
        if (snapshot->items) std::memcpy(snapshot->items, ctx->itemTable->items, bytes);
    }
    return snapshot;
}

// Consumes the snapshot even when nothing can be restored, so it must not be used afterwards.
void StgRestoreItemTable(SettingsContext* ctx, ItemTable* snapshot) {
    if (!snapshot) return;
    if (ctx && ctx->itemTable && ctx->itemTable->items && snapshot->items) {
        // The smaller count bounds the copy: with 100 saved and 120 live descriptors, the first
        // 100 are restored and the last 20 stay.
        int count = ctx->itemTable->count < snapshot->count ? ctx->itemTable->count : snapshot->count;
        if (count > 0) std::memcpy(ctx->itemTable->items, snapshot->items, size_t(count) * sizeof(ItemDescriptor));
    }
    StgFree(snapshot->items);
    StgFree(snapshot);
}
