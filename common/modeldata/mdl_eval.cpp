// Condition programs of the model image run on the context's evaluation stack.
//
// The stack is bounded: a run remembers the top it found and puts it back on every
// way out, and a push beyond the stack or a pop below the run's own entries ends the
// run with result 0. So a fault of one program never leaves entries behind for the
// next, and a condition item that runs further programs while it is read pushes
// above the entries of the running program.
#include <cwchar>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/settings/settings.h"
#include "data/item_ids.h"

namespace {

constexpr int16_t kStackEntries = MDL_EVAL_STACK_ENTRIES;

// Condition items the evaluator answers itself or asks their owners for.
constexpr WORD kConditionFirst = 723;
constexpr WORD kConditionLast = 914;

SettingsState* StackOf(SettingsContext* ctx) {
    return ctx && ctx->state && ctx->state->evalStack ? ctx->state : nullptr;
}

// The number of characters of a text item. The buffer holds the item's length in
// characters and a terminator, the most the reader writes for either text kind.
int32_t TextLength(SettingsContext* ctx, const ItemDescriptor* item) {
    uint32_t length = STG_TYPE_LENGTH(item->typeWord);
    auto* text = static_cast<LPWSTR>(StgAllocZero((length + 1) * sizeof(WCHAR)));
    if (!text) return 0;
    int32_t count = 0;
    if (StgReadItemText(ctx, item, text)) {
        while (text[count]) ++count;
    }
    StgFree(text);
    return count;
}

// The value a program reads for an item: the owners of the condition items answer
// for theirs, text items give their length, all others their value code.
int32_t ItemValue(SettingsContext* ctx, const ItemDescriptor* item, WORD id) {
    if (id >= kConditionFirst && id <= kConditionLast) return int32_t(CndEvaluateCondition(ctx, id));
    if (id >= QDV_wdmJudgeHookUcf00 && id <= QDV_wdmJudgeHookUcf915) return int32_t(ExtEvalModuleCondition(ctx, id));
    if (id >= QDV_wdmJudgeHookCore00 && id <= QDV_wdmJudgeHookCore31) return int32_t(MdlEvalCoreHook(ctx, id));
    if (StgIsTextValueType(STG_TYPE_VALUE(item->typeWord))) return TextLength(ctx, item);
    return int32_t(StgReadValueCode(ctx, item));
}

// One run on the stack: pushes and pops stay between the run's base and the end.
class Run {
public:
    explicit Run(SettingsState* state) : state_(state), base_(state->evalTop) {}
    ~Run() { state_->evalTop = base_; }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool Usable() const { return base_ >= 0 && base_ <= kStackEntries; }
    bool Push(int32_t value) {
        if (state_->evalTop < 0 || state_->evalTop >= kStackEntries) return false;
        state_->evalStack[state_->evalTop++] = value;
        return true;
    }
    bool Pop(int32_t* value) {
        if (state_->evalTop <= base_ || state_->evalTop > kStackEntries) return false;
        *value = state_->evalStack[--state_->evalTop];
        return true;
    }

private:
    SettingsState* state_;
    int16_t base_;
};

// 1 or 0 for a binary operator; the order comparisons read both sides unsigned.
int32_t Apply(WORD op, int32_t left, int32_t right) {
    auto l = uint32_t(left), r = uint32_t(right);
    switch (op) {
        case MDL_OPR_EQ: return left == right;
        case MDL_OPR_NE: return left != right;
        case MDL_OPR_AND: return left != 0 && right != 0;
        case MDL_OPR_OR: return left != 0 || right != 0;
        case MDL_OPR_GT: return l > r;
        case MDL_OPR_LT: return l < r;
        case MDL_OPR_GE: return l >= r;
        default: return l <= r;  // MDL_OPR_LE
    }
}

}  // namespace

int MdlAllocEvalStack(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return -1;
    ctx->state->evalTop = 0;
    ctx->state->evalStack = static_cast<int32_t*>(StgAllocZero(kStackEntries * sizeof(int32_t)));
    return ctx->state->evalStack ? 0 : -1;
}

void MdlFreeEvalStack(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    StgFree(ctx->state->evalStack);
    ctx->state->evalStack = nullptr;
    ctx->state->evalTop = 0;
}

int MdlEvalPush(SettingsContext* ctx, int32_t value) {
    SettingsState* state = StackOf(ctx);
    if (!state || state->evalTop < 0 || state->evalTop >= kStackEntries) return -1;
    state->evalStack[state->evalTop++] = value;
    return state->evalTop;
}

int32_t MdlEvalPop(SettingsContext* ctx) {
    SettingsState* state = StackOf(ctx);
    if (!state || state->evalTop <= 0 || state->evalTop > kStackEntries) return 0;
    return state->evalStack[--state->evalTop];
}

int32_t MdlEvalCondition(const ConditionOp* program, SettingsContext* ctx) {
    SettingsState* state = StackOf(ctx);
    if (!program || !state) return 0;
    Run run(state);
    if (!run.Usable()) return 0;
    bool cached = false;
    WORD cachedId = 0;
    int32_t cachedValue = 0;
    for (const ConditionOp* op = program;; ++op) {
        WORD kind = MdlGet<WORD>(op, 0), operand = MdlGet<WORD>(op, 2);
        if (kind == MDL_OP_SETTING) {
            if (!cached || cachedId != operand) {
                ItemDescriptor* item = StgFindItem(ctx, operand);
                if (!item) return 0;
                cachedValue = ItemValue(ctx, item, operand);
                cachedId = operand;
                cached = true;
            }
            if (!run.Push(cachedValue)) return 0;
        } else if (kind == MDL_OP_CONSTANT) {
            if (!run.Push(int32_t(operand))) return 0;
        } else if (kind == MDL_OP_OPERATOR && operand >= MDL_OPR_EQ && operand <= MDL_OPR_END) {
            int32_t right = 0, left = 0;
            if (!run.Pop(&right)) return 0;
            if (operand == MDL_OPR_END) return right;
            if (operand == MDL_OPR_NOT) {
                if (!run.Push(right == 0)) return 0;
                continue;
            }
            if (!run.Pop(&left) || !run.Push(Apply(operand, left, right))) return 0;
        }
        // Any other kind or operator is passed over.
    }
}

// Item 1419: the preview module can take the job: the front function has bit 0x100,
// the driver API is not in use, private flag bit 0 is clear, and preview printing is
// chosen and installed. The other core hooks are 0.
int MdlEvalCoreHook(SettingsContext* ctx, WORD id) {
    if (id != QDV_wdmJudgeHookCore00 || !ctx) return 0;
    if (!(StgGetItemValue(ctx, QDV_qdmFrontFunc, nullptr) & 0x100)) return 0;
    if (StgGetItemValue(ctx, QDV_qdmAPIUseFlag, nullptr) != 0) return 0;
    if (StgGetItemValue(ctx, QDV_qdmJobBinder, nullptr) & 1) return 0;
    if ((StgGetItemValue(ctx, QDV_qdmPreviewPrint, nullptr) & 0xff) == 0) return 0;
    if ((StgGetItemValue(ctx, QDV_qdmPLInstalled, nullptr) & 0xff) == 0) return 0;
    return 1;
}
