// The user paper sizes and the two custom sizes of a context: the "FreeSize%d%s"
// sections of the settings INI, the twelve slots that hold them for the context, the
// per-slot items, and the map between slots and paper ids.
#include <cstring>

#include "common/persist/persist.h"
#include "data/item_ids.h"

namespace {

constexpr int kMapCount = PRS_FREE_SIZE_COUNT + 2;
constexpr WORD kFirstUserPaper = 384;
constexpr WORD kLastUserPaper = 393;
constexpr WORD kCustomPaper = 256;
constexpr WORD kCustomPaper2 = 448;
constexpr int kNameCch = 32;    // UTF-16 names of the custom slots
constexpr int kAnsiCch = 64;    // ANSI names of the user sizes, terminator included
constexpr UINT kFirstSizeName = 109;
constexpr DWORD kSectionCch = 32;

// Slot-to-paper rows: slots 0-9 are papers 384-393, slot 10 is 256 and slot 11 is 448.
struct SlotPaper {
    WORD slot;
    WORD paper;
};
constexpr SlotPaper kSlotPapers[kMapCount] = {{0, 384}, {1, 385}, {2, 386}, {3, 387},  {4, 388},  {5, 389},
                                              {6, 390}, {7, 391}, {8, 392}, {9, 393}, {10, 256}, {11, 448}};

// Items of the custom sizes: width, length, tray, feed direction; name string.
struct CustomSizeItems {
    WORD width, length, tray, orientation;
    UINT nameString;
};
constexpr CustomSizeItems kCustomItems = {340, 341, 342, 343, 752};
constexpr CustomSizeItems kCustomItems2 = {344, 345, 346, 347, 753};

// Items of a user size: user name, width, length, tray, direction; the first set and
// the second.
using SizeItems = WORD[5];
constexpr SizeItems kUserSizeItems = {915, 916, 917, 918, 919};
constexpr SizeItems kUserSizeItems2 = {920, 921, 922, 923, 924};

void ZeroItems(SettingsContext* ctx, const SizeItems& items) {
    for (WORD id : items) {
        ItemDescriptor* item = StgFindItem(ctx, id);
        if (!item) continue;
        if (StgIsTextValueType(STG_TYPE_VALUE(item->typeWord))) {
            StgWriteItemText(ctx, item, u"");
        } else {
            StgWriteItem(ctx, item, 0);
        }
    }
}

void SlotToItems(SettingsContext* ctx, int n, const SizeItems& items) {
    const FreeSizeSlot* s = PrsGetFreeSizeSlot(ctx, n);
    if (!s || !ctx->buffer) return;
    WCHAR name[kAnsiCch] = {};
    CmnAnsiToWideN(name, kAnsiCch, s->userName, int(strnlen(s->userName, sizeof s->userName)));
    if (ItemDescriptor* item = StgFindItem(ctx, items[0])) StgWriteItemText(ctx, item, name);
    StgSetValueCode(ctx, items[1], uint32_t(s->width));
    StgSetValueCode(ctx, items[2], uint32_t(s->length));
    StgSetItemValue(ctx, items[3], uint16_t(s->tray));
    StgSetItemValue(ctx, items[4], uint16_t(s->orientation));
}

// ANSI text of at most 63 characters into a 64-byte field, the rest zeroed.
void PutAnsi(char (&field)[kAnsiCch], LPCWSTR text) {
    CmnWideToAnsi(field, text, kAnsiCch);
}

void ItemsToSlot(SettingsContext* ctx, int n, const SizeItems& items) {
    if (n < 0 || n >= PRS_FREE_SIZE_COUNT) return;
    FreeSizeSlot* s = PrsGetFreeSizeSlot(ctx, n);
    if (!s || !ctx->buffer) return;
    WCHAR user[kAnsiCch + 1] = {};
    ItemDescriptor* nameItem = StgFindItem(ctx, items[0]);
    WCHAR text[STG_TEXT_CCH] = {};
    if (nameItem && StgReadItemText(ctx, nameItem, text)) lstrcpynW(user, text, kAnsiCch);
    PutAnsi(s->userName, user);
    // The rendering module shows no names of its own: both repeat the user's.
    WCHAR display[kAnsiCch] = {};
    if (CmnGetFlavour() == CMN_FLAVOUR_RENDER) {
        lstrcpynW(display, user, kAnsiCch);
    } else {
        StgLoadUiString(ctx, kFirstSizeName + UINT(n), display, kAnsiCch, 0);
    }
    PutAnsi(s->displayName, display);
    PutAnsi(s->displayName2, display);
    s->width = int32_t(StgGetValueCode(ctx, items[1], nullptr));
    s->length = int32_t(StgGetValueCode(ctx, items[2], nullptr));
    s->tray = int16_t(StgGetItemValue(ctx, items[3], nullptr));
    s->orientation = int16_t(StgGetItemValue(ctx, items[4], nullptr));
}

// After a transfer of the first item set with section S, the user size whose section
// is S takes items 916-919 into its own items; any other section changes nothing.
void CopyToSlotItems(SettingsContext* ctx, LPCWSTR section) {
    WCHAR name[kSectionCch];
    for (int n = 0; n < PRS_FREE_SIZE_COUNT; ++n) {
        PrsFormatFreeSizeSection(name, DWORD(n), ctx);
        if (lstrcmpiW(name, section) != 0) continue;
        for (int k = 1; k < 5; ++k) {
            StgSetItemValue(ctx, WORD(QDV_wdmFreeSize1Width + 4 * n + k - 1), StgGetItemValue(ctx, kUserSizeItems[k], nullptr));
        }
        return;
    }
}

void LoadSize(SettingsContext* ctx, int n, const SizeItems& items, DWORD flags) {
    if (!ctx || !ctx->buffer || n < 0) return;
    ZeroItems(ctx, items);
    WCHAR section[kSectionCch];
    PrsFormatFreeSizeSection(section, DWORD(n), ctx);
    PrsTransferUnderSection(ctx, section, flags, FALSE);
    if (flags == PRS_USER_SIZE) CopyToSlotItems(ctx, section);
}

}  // namespace

int PrsGetFreeSizeSlotCount(void) { return PRS_FREE_SIZE_COUNT; }

int PrsGetFreeSizeMapCount(void) { return kMapCount; }

void PrsFormatFreeSizeSection(LPWSTR buffer, DWORD n, SettingsContext* ctx) {
    if (!buffer) return;
    LPCWSTR code = StgGetLanguageCode(ctx);
    wsprintfW(buffer, u"FreeSize%d%s", int32_t(n), code ? code : u"");
}

BOOL PrsIsFreeSizePaper(WORD paper) { return paper >= kFirstUserPaper && paper <= kLastUserPaper; }

int PrsPaperToFreeSizeSlot(WORD paper, SettingsContext*) {
    for (const SlotPaper& row : kSlotPapers) {
        if (row.paper == paper) return row.slot;
    }
    return 0;
}

WORD PrsFreeSizeSlotToPaper(int slot, WORD count, SettingsContext*) {
    if (slot < 0 || slot > int(count)) return 0;
    for (int i = 0; i < int(count) && i < kMapCount; ++i) {
        if (kSlotPapers[i].slot == slot) return kSlotPapers[i].paper;
    }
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

void PrsLoadFreeSize(SettingsContext* ctx, int n) { LoadSize(ctx, n, kUserSizeItems, PRS_USER_SIZE); }

void PrsLoadFreeSize2(SettingsContext* ctx, int n) { LoadSize(ctx, n, kUserSizeItems2, PRS_USER_SIZE2); }

void PrsSaveFreeSize(SettingsContext* ctx, int n) {
    if (!ctx || !ctx->buffer || n < 0) return;
    WCHAR section[kSectionCch];
    PrsFormatFreeSizeSection(section, DWORD(n), ctx);
    PrsTransferUnderSection(ctx, section, PRS_USER_SIZE, TRUE);
    CopyToSlotItems(ctx, section);
}

void PrsFreeSizeSlotToItems(SettingsContext* ctx, int n) { SlotToItems(ctx, n, kUserSizeItems); }

void PrsFreeSizeSlotToItems2(SettingsContext* ctx, int n) { SlotToItems(ctx, n, kUserSizeItems2); }

void PrsItemsToFreeSizeSlot(SettingsContext* ctx, int n) { ItemsToSlot(ctx, n, kUserSizeItems); }

void PrsItemsToFreeSizeSlot2(SettingsContext* ctx, int n) { ItemsToSlot(ctx, n, kUserSizeItems2); }

void PrsFreeSizeSlotToSlotItems(SettingsContext* ctx, int n) {
    const FreeSizeSlot* s = n < PRS_FREE_SIZE_COUNT ? PrsGetFreeSizeSlot(ctx, n) : nullptr;
    if (!s || !ctx->buffer) return;
    WORD first = WORD(QDV_wdmFreeSize1Width + 4 * n);
    StgSetValueCode(ctx, first, uint32_t(s->width));
    StgSetValueCode(ctx, WORD(first + 1), uint32_t(s->length));
    StgSetItemValue(ctx, WORD(first + 2), uint16_t(s->tray));
    StgSetItemValue(ctx, WORD(first + 3), uint16_t(s->orientation));
}

// The loading leaves no trace in the items: it runs between a push and a restoring pop
// of the settings history.
void PrsLoadAllFreeSizes(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->buffer) return;
    if (StgGetChangeWord(ctx) & PRS_USER_SIZES_LOADED) return;
    StgPushHistory(ctx);
    for (int n = 0; n < PRS_FREE_SIZE_COUNT; ++n) {
        PrsLoadFreeSize(ctx, n);
        PrsItemsToFreeSizeSlot(ctx, n);
    }
    StgPopHistory(ctx, 1);
    for (int n = 0; n < PRS_FREE_SIZE_COUNT; ++n) PrsFreeSizeSlotToSlotItems(ctx, n);
    StgRaiseChange(ctx, PRS_USER_SIZES_LOADED);
    ctx->state->freeSizesLoaded = 1;
}
