// The settings of an open sheet as its OK keeps them: after a change, the validation
// and the rule pass that a DEVMODE's merge runs (when the sheet opens again, when a
// job starts) run on the sheet's settings too, so that a rule of another setting
// shows its change on the open page at once instead of when the sheet is opened again
// or the job prints.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/settings/settings.h"
#include "common/settings/dm_validate.h"
#include "ui/engine/ui_page_refresh.h"

namespace {

// A rule's change can enable another rule: the passes repeat until one changes
// nothing, at most this often (a model whose rules undo each other would never rest).
constexpr int kMaxPasses = 4;
constexpr uint64_t kMarkBits = 3;

// The bytes of an item's storage: bits 0-15 of its type word give their count (a bit
// item's, of the word that holds it).
size_t ItemBytes(const ItemDescriptor* item) { return std::max<size_t>(1, size_t(item->typeWord & 0xFFFF)); }

// What an item holds, to tell a change from a write of the same value: a number's or a
// bit's value, a text's bytes.
std::vector<BYTE> ItemHolds(SettingsContext* ctx, const ItemDescriptor* item) {
    const size_t bytes = ItemBytes(item);
    if (bytes <= sizeof(uint64_t)) {
        const uint64_t value = StgReadItem(ctx, item);
        const BYTE* at = reinterpret_cast<const BYTE*>(&value);
        return std::vector<BYTE>(at, at + sizeof value);
    }
    const BYTE* at = StgItemAddress(ctx, item);
    return at ? std::vector<BYTE>(at, at + bytes) : std::vector<BYTE>();
}

}  // namespace

void UiSettleSettings(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer || !ctx->itemTable || !ctx->itemTable->items) return;
    const size_t size = StgGetDriverDevmodeSize();
    auto* bytes = reinterpret_cast<const BYTE*>(ctx->buffer);
    ItemTable* table = ctx->itemTable;
    std::vector<uint64_t> marks(size_t(table->count));
    std::vector<std::vector<BYTE>> before(size_t(table->count));
    for (int i = 0; i < table->count; ++i) {
        marks[size_t(i)] = table->items[i].stateBits & kMarkBits;
        before[size_t(i)] = ItemHolds(ctx, &table->items[i]);
    }
    const DWORD changeWord = ctx->state ? ctx->state->changeWord : 0;
    const DWORD dirty = ctx->state ? ctx->state->dirty : 0;

    std::vector<BYTE> pass(size);
    for (int n = 0; n < kMaxPasses; ++n) {
        std::memcpy(pass.data(), bytes, size);
        DmValidateItems(nullptr, ctx, DM_MODE_VALIDATE);
        StgApplyAllItemRules(ctx);
        if (std::memcmp(pass.data(), bytes, size) == 0) break;
    }

    // A write of the value an item already held is no change: only the items the passes
    // changed carry a mark, and without one the change word and the written flag stay.
    bool changed = false;
    for (int i = 0; i < table->count; ++i) {
        ItemDescriptor& item = table->items[i];
        const bool differs = ItemHolds(ctx, &item) != before[size_t(i)];
        changed = changed || differs;
        item.stateBits = (item.stateBits & ~kMarkBits) | (differs ? 1 : marks[size_t(i)]);
    }
    if (!changed && ctx->state) {
        ctx->state->changeWord = changeWord;
        ctx->state->dirty = dirty;
    }
}
