// The item passes' lists of a context: the items the rule pass runs and the items the
// validate-or-default pass acts on, found once from the item table and the model image.
//
// What makes a list stale, and so what it is checked against at every use: another
// item table (table pointer, descriptor array, count) or another model image (its
// pointer) on the context. Nothing writes the ids or symbol keys of a context's
// descriptors after the table is copied from the template (a snapshot restored is the
// context's own), the context's image is fixed when it is built and an image is never
// written after relocation, so within one context the lists stay right.
//
// The lists follow from the item ids (and which descriptors carry a symbol key) and
// from the image alone, so the lists made for one context serve every later context
// of the same image and the same ids: the process keeps one copy, under the image's
// serial, which no other image ever gets while the module is loaded.
#include <cstdlib>
#include <mutex>

#include "common/modeldata/model_image.h"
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

// The process's copy of the last lists made: the image's serial, the ids and symbol
// keys (set or not) of the table they were made from, and the lists.
class SharedLists {
public:
    ~SharedLists() { std::free(block_); }
    // Copies the kept lists into index when they were made for the same image and ids.
    bool Take(ULONGLONG serial, const ItemTable* table, StgItemIndex* index) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!block_ || serial != serial_ || table->count != count_ || !SameItems(table)) return false;
        std::memcpy(index->rules, Rules(), size_t(ruleCount_) * sizeof(stg::RuleEntry));
        index->ruleCount = ruleCount_;
        std::memcpy(index->validate, validate_, size_t(validateCount_) * sizeof(stg::ValidateEntry));
        index->validateCount = validateCount_;
        return true;
    }
    // Keeps the lists of index; without memory nothing is kept.
    void Keep(ULONGLONG serial, const ItemTable* table, const StgItemIndex* index) {
        const int count = table->count;
        void* block = std::malloc(size_t(count) * (sizeof(stg::RuleEntry) + sizeof(WORD) + 1));
        if (!block) return;
        WORD* ids = Ids(block, count);
        BYTE* keyed = Keyed(block, count);
        for (int i = 0; i < count; ++i) {
            ids[i] = WORD(table->items[i].id);
            keyed[i] = table->items[i].symbolKey != 0;
        }
        std::memcpy(block, index->rules, size_t(index->ruleCount) * sizeof(stg::RuleEntry));
        std::lock_guard<std::mutex> lock(mutex_);
        std::free(block_);
        block_ = block;
        count_ = count;
        serial_ = serial;
        ruleCount_ = index->ruleCount;
        validateCount_ = index->validateCount;
        std::memcpy(validate_, index->validate, size_t(validateCount_) * sizeof(stg::ValidateEntry));
    }

private:
    // The block holds count rule entries, then count ids, then count keyed flags.
    static WORD* Ids(void* block, int count) {
        return reinterpret_cast<WORD*>(static_cast<stg::RuleEntry*>(block) + count);
    }
    static BYTE* Keyed(void* block, int count) { return reinterpret_cast<BYTE*>(Ids(block, count) + count); }
    const stg::RuleEntry* Rules() const { return static_cast<const stg::RuleEntry*>(block_); }

    bool SameItems(const ItemTable* table) const {
        const WORD* ids = Ids(block_, count_);
        const BYTE* keyed = Keyed(block_, count_);
        for (int i = 0; i < count_; ++i) {
            const ItemDescriptor& item = table->items[i];
            if (WORD(item.id) != ids[i] || (item.symbolKey != 0) != (keyed[i] != 0)) return false;
        }
        return true;
    }

    std::mutex mutex_;
    void* block_ = nullptr;  // the lists and what they were made from; null: none kept
    int count_ = 0;
    ULONGLONG serial_ = 0;
    int ruleCount_ = 0;
    int validateCount_ = 0;
    stg::ValidateEntry validate_[stg::kValidateItemCount] = {};
};

SharedLists g_shared;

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
    // An image outside the module's cache has no serial: its lists are made each time.
    const ULONGLONG serial = ctx->model ? MdlGetModelSerial(ctx->model) : 0;
    if (serial && g_shared.Take(serial, table, index)) return index;
    index->ruleCount = ListRuleEntries(ctx, index->rules);
    index->validateCount = stg::ListValidateEntries(ctx, index->validate);
    if (serial) g_shared.Keep(serial, table, index);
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
