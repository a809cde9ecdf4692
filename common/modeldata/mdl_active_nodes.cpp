// The node to use for a setting: the one that the model's conditions leave active,
// and the node of the free-size settings, which depends on the free-size type.
#include "common/modeldata/mdl_nodes_internal.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kNotDisabled = 1;
constexpr DWORD kNotHidden = 2;

// A node passes when its rule's own programs (option 0) neither disable nor hide it,
// as far as the flags ask; a node without a rule passes.
bool Passes(const BYTE* node, DWORD flags, SettingsContext* ctx) {
    const BYTE* rule = MdlNodeRule(node);
    if (!rule) return true;
    if ((flags & kNotDisabled) && MdlEvalDisable(rule, 0, ctx)) return false;
    if ((flags & kNotHidden) && MdlEvalHide(rule, 0, ctx)) return false;
    return true;
}

}  // namespace

const BYTE* MdlFindActiveNode(WORD itemId, SettingsContext* ctx, DWORD flags) {
    if (!ctx || !ctx->model) return nullptr;
    const BYTE* node = MdlFindNode(itemId, ctx);
    flags &= kNotDisabled | kNotHidden;
    if (!flags) return node;
    if (node && Passes(node, flags, ctx)) return node;
    // Variants (non-zero variant field) are never taken from the list.
    for (const BYTE* n = reinterpret_cast<const BYTE*>(MdlImageHeader(ctx->model)->firstNode); n; n = MdlNodeNext(n))
        if (MdlNodeItemId(n) == itemId && MdlNodeVariant(n) == 0 && Passes(n, flags, ctx)) return n;
    return nullptr;
}

const BYTE* MdlGetItemNode(WORD itemId, SettingsContext* ctx) {
    if (!MdlItemNodeVaries(itemId)) return MdlFindNode(itemId, ctx);
    if (!ctx || !ctx->model) return nullptr;
    MdlTemporaryItemValue freeSizeType(ctx, QDV_wdmInputFreeSizeType, 1);
    return MdlFindActiveNode(itemId, ctx, kNotDisabled);
}

BOOL MdlItemNodeVaries(WORD itemId) { return itemId == QDV_qdmPaperFreeSizeWidth || itemId == QDV_qdmPaperFreeSizeLength; }

const BYTE* MdlGetNodeOfItemAt(SettingsContext* ctx, int position) {
    if (!ctx || !ctx->itemTable || !ctx->itemTable->items || position < 0 || position >= ctx->itemTable->count)
        return nullptr;
    return MdlGetItemNode(WORD(ctx->itemTable->items[position].id), ctx);
}
