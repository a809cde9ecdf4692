// The baseline: a copy of the settings buffer taken when a context is built, against
// which the savers tell what changed. It holds its own copies of the font lists.
#include <initializer_list>

#include "common/settings/settings_internal.h"

namespace {

struct FontListPair {
    WORD countItem;
    WORD listItem;
    DWORD recordSize;
};

// Device fonts, option fonts and the substitution table.
constexpr FontListPair kPairs[] = {
    {10006, 10007, 68},
    {10008, 10009, 68},
    {10004, 10005, 128},
};

// A copy of the live list of one pair as a new table entry; 0 when there is nothing
// to copy or no memory. The count is cut to what the live block really holds.
DWORD CopyList(SettingsContext* ctx, const FontListPair& pair, DWORD* count) {
    *count = 0;
    DWORD wanted = DWORD(StgGetItemValue(ctx, pair.countItem, nullptr));
    void* live = StgFontListGet(DWORD(StgGetItemValue(ctx, pair.listItem, nullptr)));
    if (wanted == 0 || !live) return 0;
    SIZE_T held = GlobalSize(live) / pair.recordSize;
    if (wanted > held) wanted = DWORD(held);
    uint32_t bytes;
    if (wanted == 0 || __builtin_mul_overflow(wanted, pair.recordSize, &bytes)) return 0;
    void* copy = StgAllocZero(bytes);
    if (!copy) return 0;
    std::memcpy(copy, live, bytes);
    DWORD handle = StgFontListAdd(copy);
    if (handle) *count = wanted;
    return handle;
}

}  // namespace

BOOL StgCaptureBaseline(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->state->baseline || !ctx->buffer) return FALSE;
    // The copies the baseline held before are its own: free them first.
    StgFreeBaselineCopies(ctx);
    std::memcpy(ctx->state->baseline, ctx->buffer, sizeof(SettingsBuffer));
    for (const FontListPair& pair : kPairs) {
        DWORD count = 0;
        DWORD handle = CopyList(ctx, pair, &count);
        StgSetBaselineItemValue(ctx, pair.countItem, count);
        StgSetBaselineItemValue(ctx, pair.listItem, handle);
    }
    return TRUE;
}

BOOL StgFreeBaselineCopies(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->state->baseline) return FALSE;
    // A baseline never captured has no block offsets yet and holds no lists.
    if (!stg::HasBlockOffsets(ctx->state->baseline)) return TRUE;
    for (WORD item : {WORD(10007), WORD(10009), WORD(10005)}) {
        StgFontListFree(DWORD(StgGetBaselineItemValue(ctx, item, nullptr)));
        StgSetBaselineItemValue(ctx, item, 0);
    }
    return TRUE;
}
