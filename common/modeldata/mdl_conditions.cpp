// Condition chains of the PJL command table and the model data: alternatives of
// and-groups, with required terms that close a clause.
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "data/tables.h"

namespace {

constexpr uint32_t kJoinNext = 2;  // joins the term with the next one by AND
constexpr uint32_t kEndsAlternative = 0;

// Terms are taken in order. A term that holds either goes on into its and-group or,
// ending it, completes its alternative: the walk then skips to the required term that
// closes the clause and on behind it (or answers 1 when none follows). A term that
// fails skips the rest of its and-group; the next alternative is tried when the group
// ended one, otherwise (a required term failed, or the chain ran out) the answer is 0.
// Terms the source does not take are passed over as if they were not in the chain.
template <class Source>
BOOL WalkChain(const ConditionChain* first, const Source& source) {
    auto next = [&](const ConditionChain* p) {
        while (p && !source.Takes(p)) p = p->next;
        return p;
    };
    BOOL result = TRUE;
    const ConditionChain* p = next(first);
    while (p) {
        if (source.Holds(p)) {
            result = TRUE;
            if (p->flags & kJoinNext) {
                p = next(p->next);
                continue;
            }
            while (p && (p->flags == kEndsAlternative || (p->flags & kJoinNext))) p = next(p->next);
            if (!p) return TRUE;
            p = next(p->next);  // past the required term
        } else {
            result = FALSE;
            while (p && (p->flags & kJoinNext)) p = next(p->next);
            if (!p || p->flags != kEndsAlternative) return FALSE;
            p = next(p->next);
        }
    }
    return result;
}

// Every term, compared with the value the caller's function gives.
struct FunctionSource {
    MdlItemValueFn value;
    void* user;
    bool Takes(const ConditionChain*) const { return true; }
    bool Holds(const ConditionChain* p) const { return value(user, WORD(p->item & 0xffff)) == p->value; }
};

DWORD StoredValue(void* ctx, WORD item) {
    return DWORD(StgGetItemValue(static_cast<SettingsContext*>(ctx), item, nullptr));
}

// The installed-option items (qdmSourceOptionTypeDuplex ... qdmOutputOption4Type31),
// 32 ids a row, onto their option-support items (qdmInOptionSupportDuplex ...
// qdmOutOption4Support31).
struct ItemIdMapRow {
    WORD first;
    WORD target;
};
constexpr ItemIdMapRow kItemIdMap[] = {{10014, 244}, {10046, 276}, {10078, 308}, {10290, 412}, {10322, 479}};
constexpr WORD kMapRowIds = 32;

// 0 for an id in no row.
WORD MapItemId(WORD id) {
    for (const ItemIdMapRow& row : kItemIdMap)
        if (id >= row.first && id - row.first < kMapRowIds) return WORD(id - row.first + row.target);
    return 0;
}

struct MappedSource {
    SettingsContext* ctx;
    bool Takes(const ConditionChain* p) const { return MapItemId(WORD(p->item & 0xffff)) != 0; }
    bool Holds(const ConditionChain* p) const {
        return StoredValue(ctx, MapItemId(WORD(p->item & 0xffff))) == p->value;
    }
};

}  // namespace

BOOL MdlWalkConditionChain(const ConditionChain* first, MdlItemValueFn value, void* user) {
    if (!value) return first ? FALSE : TRUE;
    return WalkChain(first, FunctionSource{value, user});
}

BOOL MdlEvalConditionChain(SettingsContext* ctx, const ConditionChain* first) {
    return WalkChain(first, FunctionSource{StoredValue, ctx});
}

BOOL MdlEvalMappedConditionChain(SettingsContext* ctx, const ConditionChain* first) {
    return WalkChain(first, MappedSource{ctx});
}
