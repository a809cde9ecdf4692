// The item passes' lists of a context: the items the rule pass runs and the items the
// validate-or-default pass acts on, found once from the item table and the model image.
//
// What makes a list stale, and so what it is checked against at every use: another
// item table (table pointer, descriptor array, count) or another model image (its
// pointer) on the context. Nothing writes the ids or symbol keys of a context's
// descriptors after the table is copied from the template (a snapshot restored is the
// context's own), the context's image is fixed when it is built and an image is never
// written after relocation, so within one context the lists stay right.
#include "common/settings/settings_internal.h"

struct StgItemIndex {
    const ItemTable* table;
    const ItemDescriptor* items;
    int tableCount;
    const CompiledModel* model;
    int ruleCount;
    int validateCount;
    stg::RuleEntry* rules;  // room for tableCount entries
    stg::ValidateEntry validate[stg::kValidateItemCount];
};

namespace {

bool Current(const StgItemIndex* index, SettingsContext* ctx) {
    const ItemTable* table = ctx->itemTable;
    return index->table == table && index->items == table->items && index->tableCount == table->count &&
           index->model == ctx->model;
}

void FreeIndex(StgItemIndex* index) {
    if (!index) return;
    StgFree(index->rules);
    StgFree(index);
}

// In table order: each item whose node varies, and each whose node has actions; an
// item without a node, or whose node has none, can do nothing in the pass.
int ListRuleEntries(SettingsContext* ctx, stg::RuleEntry* entries) {
    const ItemTable* table = ctx->itemTable;
    int n = 0;
    for (int i = 0; i < table->count; ++i) {
        WORD id = WORD(table->items[i].id);
        if (id == 0) continue;
        if (MdlItemNodeVaries(id)) {
            entries[n++] = stg::RuleEntry{nullptr, id};
            continue;
        }
        const BYTE* node = MdlGetItemNode(id, ctx);
        if (node && MdlNodeHasActions(node)) entries[n++] = stg::RuleEntry{node, id};
    }
    return n;
}

StgItemIndex* BuildIndex(SettingsContext* ctx) {
    const ItemTable* table = ctx->itemTable;
    auto* index = static_cast<StgItemIndex*>(StgAllocZero(sizeof(StgItemIndex)));
    if (!index) return nullptr;
    index->rules = static_cast<stg::RuleEntry*>(StgAllocZero(uint32_t(table->count) * sizeof(stg::RuleEntry)));
    if (!index->rules) {
        FreeIndex(index);
        return nullptr;
    }
    index->table = table;
    index->items = table->items;
    index->tableCount = table->count;
    index->model = ctx->model;
    index->ruleCount = ListRuleEntries(ctx, index->rules);
    index->validateCount = stg::ListValidateEntries(ctx, index->validate);
    return index;
}

}  // namespace

namespace stg {

const StgItemIndex* GetItemIndex(SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->itemTable || !ctx->itemTable->items || ctx->itemTable->count <= 0)
        return nullptr;
    SettingsState* state = ctx->state;
    // The template's state is copied into every new context: it never owns lists.
    if (state == &TemplateState()) return nullptr;
    if (state->itemIndex && Current(state->itemIndex, ctx)) return state->itemIndex;
    FreeItemIndex(state);
    state->itemIndex = BuildIndex(ctx);
    return state->itemIndex;
}

const RuleEntry* RuleEntries(const StgItemIndex* index, int* count) {
    *count = index->ruleCount;
    return index->rules;
}

const ValidateEntry* ValidateEntries(const StgItemIndex* index, int* count) {
    *count = index->validateCount;
    return index->validate;
}

void FreeItemIndex(SettingsState* state) {
    if (!state) return;
    FreeIndex(state->itemIndex);
    state->itemIndex = nullptr;
}

}  // namespace stg
