// The user paper sizes and the two custom sizes of a context: the slot of a paper id,
// the custom size copied into its slot and a slot loaded into the user-size items.
#include "common/persist/persist.h"
#include "common/settings/stg_standins.h"

namespace {

constexpr WORD kFirstUserPaper = 384;
constexpr WORD kLastUserPaper = 393;
constexpr int kCustomSlot = 10;   // paper 256
constexpr int kCustomSlot2 = 11;  // paper 448
constexpr WORD kCustomPaper = 256;
constexpr WORD kCustomPaper2 = 448;
constexpr int kNameCch = 32;      // UTF-16 names of the custom slots

// Items of the custom sizes: width, length, tray, feed direction; name string.
struct CustomSizeItems {
    WORD width, length, tray, orientation;
    UINT nameString;
};
constexpr CustomSizeItems kCustomItems = {340, 341, 342, 343, 752};
constexpr CustomSizeItems kCustomItems2 = {344, 345, 346, 347, 753};

// Items that a user size is loaded into: user name, width, length, tray, direction;
// the first set and the second.
constexpr WORD kUserSizeItems[] = {915, 916, 917, 918, 919};
constexpr WORD kUserSizeItems2[] = {920, 921, 922, 923, 924};

// The five items zeroed, then user size n from its slot.
void LoadSlotInto(SettingsContext* ctx, int n, const WORD (&items)[5]) {
    if (!ctx || !ctx->buffer) return;
    for (WORD item : items) StgSetItemValue(ctx, item, 0);
    const FreeSizeSlot* s = n >= 0 && n < PRS_FREE_SIZE_COUNT ? PrsGetFreeSizeSlot(ctx, n) : nullptr;
    if (!s) return;
    WCHAR name[64];
    CmnAnsiToWideN(name, 64, s->userName, int(strnlen(s->userName, sizeof s->userName)));
    if (ItemDescriptor* item = StgFindItem(ctx, items[0])) StgWriteItemText(ctx, item, name);
    StgSetValueCode(ctx, items[1], uint32_t(s->width));
    StgSetValueCode(ctx, items[2], uint32_t(s->length));
    StgSetItemValue(ctx, items[3], uint16_t(s->tray));
    StgSetItemValue(ctx, items[4], uint16_t(s->orientation));
}

}  // namespace

BOOL PrsIsFreeSizePaper(WORD paper) { return paper >= kFirstUserPaper && paper <= kLastUserPaper; }

int PrsPaperToFreeSizeSlot(WORD paper, SettingsContext*) {
    if (PrsIsFreeSizePaper(paper)) return paper - kFirstUserPaper;
    if (paper == kCustomPaper) return kCustomSlot;
    if (paper == kCustomPaper2) return kCustomSlot2;
    return 0;
}

FreeSizeSlot* PrsGetFreeSizeSlot(SettingsContext* ctx, int slot) {
    if (!ctx || !ctx->state || slot < 0 || slot >= STG_FREE_SIZE_SLOTS) return nullptr;
    return &ctx->state->freeSizes[slot];
}

void PrsCustomSizeToSlot(SettingsContext* ctx, WORD paper, int slot) {
    const CustomSizeItems* items = paper == kCustomPaper ? &kCustomItems : paper == kCustomPaper2 ? &kCustomItems2 : nullptr;
    FreeSizeSlot* s = PrsGetFreeSizeSlot(ctx, slot);
    if (!items || !s) return;
    WCHAR name[kNameCch] = {};
    StgLoadUiString(ctx, items->nameString, name, kNameCch, 0);
    std::memset(s->displayName, 0, sizeof s->displayName);
    std::memcpy(s->displayName, name, sizeof name);
    s->width = int32_t(StgGetValueCode(ctx, items->width, nullptr));
    s->length = int32_t(StgGetValueCode(ctx, items->length, nullptr));
    s->tray = int16_t(StgGetItemValue(ctx, items->tray, nullptr));
    s->orientation = int16_t(StgGetItemValue(ctx, items->orientation, nullptr));
}

// The user sizes are kept in the slots, which PrsLoadAllFreeSizes fills; a size is
// loaded from its slot.
void PrsLoadFreeSize(SettingsContext* ctx, int n) { LoadSlotInto(ctx, n, kUserSizeItems); }

void PrsLoadFreeSize2(SettingsContext* ctx, int n) { LoadSlotInto(ctx, n, kUserSizeItems2); }

void PrsLoadAllFreeSizes(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    ctx->state->freeSizesLoaded = 1;
}
