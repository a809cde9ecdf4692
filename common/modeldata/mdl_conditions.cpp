// Condition chains of the PJL command table and the model data: alternatives of
// and-groups, with required terms that close a clause.
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "data/tables.h"

namespace {

constexpr uint32_t kJoinNext = 2;  // joins the term with the next one by AND
constexpr uint32_t kEndsAlternative = 0;

}  // namespace

// Terms are taken in order. A term that holds either goes on into its and-group or,
// ending it, completes its alternative: the walk then skips to the required term that
// closes the clause and on behind it (or answers 1 when none follows). A term that
// fails skips the rest of its and-group; the next alternative is tried when the group
// ended one, otherwise (a required term failed, or the chain ran out) the answer is 0.
BOOL MdlWalkConditionChain(const ConditionChain* first, MdlItemValueFn value, void* user) {
    BOOL result = TRUE;
    const ConditionChain* p = first;
    while (p) {
        if (value(user, WORD(p->item & 0xffff)) == p->value) {
            result = TRUE;
            if (p->flags & kJoinNext) {
                p = p->next;
                continue;
            }
            while (p && (p->flags == kEndsAlternative || (p->flags & kJoinNext))) p = p->next;
            if (!p) return TRUE;
            p = p->next;  // past the required term
        } else {
            result = FALSE;
            while (p && (p->flags & kJoinNext)) p = p->next;
            if (!p || p->flags != kEndsAlternative) return FALSE;
            p = p->next;
        }
    }
    return result;
}

namespace {

DWORD StoredValue(void* ctx, WORD item) {
    return DWORD(StgGetItemValue(static_cast<SettingsContext*>(ctx), item, nullptr));
}

}  // namespace

BOOL MdlEvalConditionChain(SettingsContext* ctx, const ConditionChain* first) {
    return MdlWalkConditionChain(first, StoredValue, ctx);
}
