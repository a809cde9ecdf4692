// The settings of an open sheet as its OK keeps them: after a change, the validation
// and the rule pass that a DEVMODE's merge runs (when the sheet opens again, when a
// job starts) run on the sheet's settings too, so that a rule of another setting
// shows its change on the open page at once instead of when the sheet is opened again
// or the job prints.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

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

// The room an item's holding takes in a snapshot: a number's or a bit's value as 64
// bits, a text's bytes.
size_t HoldingSize(const ItemDescriptor* item) { return std::max(ItemBytes(item), sizeof(uint64_t)); }

// What an item holds, to tell a change from a write of the same value, copied to `to`
// (HoldingSize bytes).
void CopyHolding(SettingsContext* ctx, const ItemDescriptor* item, BYTE* to) {
    const size_t bytes = ItemBytes(item);
    if (bytes <= sizeof(uint64_t)) {
        const uint64_t value = StgReadItem(ctx, item);
        std::memcpy(to, &value, sizeof value);
        return;
    }
    const BYTE* at = StgItemAddress(ctx, item);
    if (at)
        std::memcpy(to, at, bytes);
    else
        std::memset(to, 0, bytes);
}

// A zeroed array, or null without memory: the pass runs inside the sheet's window
// procedures, which no exception may leave.
template <typename T>
std::unique_ptr<T[]> Zeroed(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

}  // namespace

void UiSettleSettings(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer || !ctx->itemTable || !ctx->itemTable->items) return;
    const size_t size = StgGetDriverDevmodeSize();
    auto* bytes = reinterpret_cast<const BYTE*>(ctx->buffer);
    ItemTable* table = ctx->itemTable;
    const size_t count = size_t(table->count);
    // Every item's mark and holding before the passes, the holdings one after another.
    size_t held = 0;
    for (size_t i = 0; i < count; ++i) held += HoldingSize(&table->items[i]);
    auto marks = Zeroed<uint64_t>(count);
    auto before = Zeroed<BYTE>(held), now = Zeroed<BYTE>(std::max(held, size));
    if (!marks || !before || !now) return;
    for (size_t i = 0, at = 0; i < count; at += HoldingSize(&table->items[i]), ++i) {
        marks[i] = table->items[i].stateBits & kMarkBits;
        CopyHolding(ctx, &table->items[i], &before[at]);
    }
    const DWORD changeWord = ctx->state ? ctx->state->changeWord : 0;
    const DWORD dirty = ctx->state ? ctx->state->dirty : 0;

    for (int n = 0; n < kMaxPasses; ++n) {
        std::memcpy(now.get(), bytes, size);
        DmValidateItems(nullptr, ctx, DM_MODE_VALIDATE);
        StgApplyAllItemRules(ctx);
        if (std::memcmp(now.get(), bytes, size) == 0) break;
    }

    // A write of the value an item already held is no change: only the items the passes
    // changed carry a mark, and without one the change word and the written flag stay.
    bool changed = false;
    for (size_t i = 0, at = 0; i < count; ++i) {
        ItemDescriptor& item = table->items[i];
        const size_t room = HoldingSize(&item);
        CopyHolding(ctx, &item, &now[0]);
        const bool differs = std::memcmp(&now[0], &before[at], room) != 0;
        at += room;
        changed = changed || differs;
        item.stateBits = (item.stateBits & ~kMarkBits) | (differs ? 1 : marks[i]);
    }
    if (!changed && ctx->state) {
        ctx->state->changeWord = changeWord;
        ctx->state->dirty = dirty;
    }
}
