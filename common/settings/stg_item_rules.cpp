// The rules of the model description applied to items: the rule pass over every
// item, and the questions the settings ask of a setting's node.
#include "common/modeldata/modeldata.h"
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

}  // namespace

// Only the items whose node has actions, or whose node varies, can do anything; the
// context's lists name them in table order.
int StgApplyAllItemRules(SettingsContext* ctx) {
    if (!ctx || !ctx->itemTable) return 0;
    ItemTable* table = ctx->itemTable;
    if (const StgItemIndex* index = stg::GetItemIndex(ctx)) {
        int count = 0;
        const stg::RuleEntry* entries = stg::RuleEntries(index, &count);
        for (int i = 0; i < count; ++i) {
            const BYTE* node = entries[i].node ? entries[i].node : MdlGetItemNode(entries[i].id, ctx);
            if (node) MdlRunNodeActions(node, ctx);
        }
        return table->count;
    }
    for (int i = 0; i < table->count; ++i) {
        WORD id = WORD(table->items[i].id);
        if (id == 0) continue;
        if (const BYTE* node = MdlGetItemNode(id, ctx)) MdlRunNodeActions(node, ctx);
    }
    return table->count;
}

int StgApplyItemRule(SettingsContext* ctx, WORD itemId) {
    if (!StgFindItem(ctx, itemId)) return 0;
    const BYTE* node = MdlGetItemNode(itemId, ctx);
    return node ? MdlRunNodeActions(node, ctx) : 0;
}

const BYTE* StgGetItemNode(SettingsContext* ctx, SHORT key) { return MdlFindNodeByKey(key, ctx); }

int StgIsItemDisabled(SettingsContext* ctx, SHORT key) {
    if (key == 0) return 0;
    const BYTE* node = MdlFindNodeByKey(key, ctx);
    return node ? MdlIsOptionDisabled(node, 0, ctx) : 0;
}

const BYTE* StgNextNodeValue(const BYTE* node, const BYTE* option) {
    if (!node || !option) return nullptr;
    return MdlIsListKind(MdlNodeKindWord(node)) ? MdlOptionNext(option) : nullptr;
}

// A command offers a handful of values; a larger count is no answer.
int StgIsSortSelectable(SettingsContext* ctx) {
    int32_t count = 0;
    if (MdlListCommandValues(ctx, QDV_qdmSortType, 0, nullptr, &count) != 1 || count <= 0 || count > 0xffff) return 0;
    auto* values = static_cast<int32_t*>(StgAllocZero(uint32_t(count) * sizeof(int32_t)));
    if (!values) return 0;
    int32_t filled = count;
    int answer = 1;
    if (MdlListCommandValues(ctx, QDV_qdmSortType, count, values, &filled) != 0) answer = 0;
    else if (filled == 1 && values[0] == 0) answer = 0;
    StgFree(values);
    return answer;
}
