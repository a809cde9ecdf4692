// Condition programs run on a context's evaluation stack: operators, item values,
// the owners of the condition items, and a stack that every run leaves as it found it.
#include <vector>

#include "platform/testing.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

using Program = std::vector<ConditionOp>;

constexpr ConditionOp Item(WORD id) { return {MDL_OP_SETTING, id}; }
constexpr ConditionOp Const(WORD v) { return {MDL_OP_CONSTANT, v}; }
constexpr ConditionOp Op(WORD op) { return {MDL_OP_OPERATOR, op}; }
constexpr ConditionOp kEnd = {MDL_OP_OPERATOR, MDL_OPR_END};

class EvalTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        ASSERT_NE(ctx_->state->evalStack, nullptr);
    }
    int32_t Eval(const Program& p) { return MdlEvalCondition(p.data(), ctx_); }
    int16_t Top() const { return ctx_->state->evalTop; }
    void SetText(WORD id, LPCWSTR text) {
        ItemDescriptor* item = StgFindItem(ctx_, id);
        ASSERT_NE(item, nullptr);
        StgWriteItemText(ctx_, item, text);
    }

    SettingsContext* ctx_ = nullptr;
};

TEST_F(EvalTest, OperatorsCompareAndCombine) {
    const struct {
        Program program;
        int32_t want;
    } cases[] = {
        {{Const(3), Const(3), Op(MDL_OPR_EQ), kEnd}, 1},
        {{Const(3), Const(4), Op(MDL_OPR_EQ), kEnd}, 0},
        {{Const(3), Const(4), Op(MDL_OPR_NE), kEnd}, 1},
        {{Const(2), Const(0), Op(MDL_OPR_AND), kEnd}, 0},
        {{Const(2), Const(5), Op(MDL_OPR_AND), kEnd}, 1},
        {{Const(0), Const(5), Op(MDL_OPR_OR), kEnd}, 1},
        {{Const(0), Const(0), Op(MDL_OPR_OR), kEnd}, 0},
        // The left operand is the one pushed first.
        {{Const(5), Const(3), Op(MDL_OPR_GT), kEnd}, 1},
        {{Const(5), Const(3), Op(MDL_OPR_LT), kEnd}, 0},
        {{Const(3), Const(3), Op(MDL_OPR_GE), kEnd}, 1},
        {{Const(4), Const(3), Op(MDL_OPR_LE), kEnd}, 0},
        // "!" takes one operand.
        {{Const(0), Op(MDL_OPR_NOT), kEnd}, 1},
        {{Const(7), Op(MDL_OPR_NOT), kEnd}, 0},
        {{Const(9), Const(0), Op(MDL_OPR_NOT), Op(MDL_OPR_AND), kEnd}, 1},
        // A bare value is the result; unknown kinds and operators are passed over.
        {{Const(42), kEnd}, 42},
        {{Const(1), {7, 3}, Op(11), Op(0), kEnd}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Eval(c.program), c.want) << c.program.size() << " ops, first " << c.program[0].operand;
        EXPECT_EQ(Top(), 0);
    }
    EXPECT_EQ(MdlEvalCondition(nullptr, ctx_), 0);
}

// Item 54 (qdmMediaType) stores 3 as value code 13622.
TEST_F(EvalTest, ItemsReadTheirValueCode) {
    const Program is13622 = {Item(54), Const(13622), Op(MDL_OPR_EQ), kEnd};
    for (WORD stored : {3, 2, 0}) {
        StgSetItemValue(ctx_, 54, stored);
        EXPECT_EQ(Eval(is13622), stored == 3 ? 1 : 0) << stored;
    }
    StgSetItemValue(ctx_, 54, 3);
    EXPECT_EQ(Eval({Item(54), Const(3), Op(MDL_OPR_EQ), kEnd}), 0);
    // An item without a value map reads its stored value.
    StgSetItemValue(ctx_, 12, 3);
    EXPECT_EQ(Eval({Item(12), Const(3), Op(MDL_OPR_EQ), kEnd}), 1);
}

// The order comparisons read both sides as unsigned numbers: -1 is above 1.
TEST_F(EvalTest, OrderComparisonsAreUnsigned) {
    StgSetItemValue(ctx_, 8, uint64_t(-1));  // a signed 16-bit item
    StgSetItemValue(ctx_, 12, 1);
    EXPECT_EQ(Eval({Item(8), Item(12), Op(MDL_OPR_GT), kEnd}), 1);
    EXPECT_EQ(Eval({Item(8), Item(12), Op(MDL_OPR_LT), kEnd}), 0);
    EXPECT_EQ(Eval({Item(8), kEnd}), -1);
}

TEST_F(EvalTest, ATextItemReadsItsLength) {
    const Program length = {Item(203), kEnd};  // qdmUserCode, an ANSI text
    SetText(203, u"");
    EXPECT_EQ(Eval(length), 0);
    SetText(203, u"abc");
    EXPECT_EQ(Eval(length), 3);
    SetText(203, u"12345678");  // the longest text the item keeps
    EXPECT_EQ(Eval(length), 8);
}

// A text item's read allocates a buffer, so a failing allocation shows whether the
// item was read again: a repeated read takes the cached value, a read after another
// item fetches again.
TEST_F(EvalTest, AnItemReadTwiceInARowIsFetchedOnce) {
    SetText(203, u"abc");
    StgSetItemValue(ctx_, 12, 2);
    const Program once = {Item(203), kEnd};
    const Program twice = {Item(203), Item(203), Op(MDL_OPR_EQ), kEnd};
    // A, B, A: 2 > A holds only when the second read of A failed, so A was fetched again.
    const Program again = {Item(203), Item(12), Item(203), Op(MDL_OPR_GT), Op(MDL_OPR_AND), kEnd};
    plattest::FailAllocationAfter(1);
    int32_t failed = Eval(once);
    plattest::FailAllocationAfter(2);
    int32_t sameTwice = Eval(twice);
    plattest::FailAllocationAfter(2);
    int32_t aba = Eval(again);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(failed, 0);  // no buffer: length 0
    EXPECT_EQ(sameTwice, 1);
    EXPECT_EQ(aba, 1);
    EXPECT_EQ(Eval(again), 0);
    EXPECT_EQ(Top(), 0);
}

TEST_F(EvalTest, ConditionItemsAreAnsweredByTheirOwners) {
    // 723-914: the driver's own conditions, never the stored bit.
    StgSetItemValue(ctx_, 723, 1);
    EXPECT_EQ(StgGetItemValue(ctx_, 723, nullptr), 1u);
    EXPECT_EQ(Eval({Item(723), kEnd}), CndEvaluateCondition(ctx_, 723));
    EXPECT_EQ(Eval({Item(723), kEnd}), 0);
    // "QDV_SameSizeTray1" (821): tray 1 holds the output paper.
    StgSetItemValue(ctx_, 46, 9);
    StgSetItemValue(ctx_, 10175, 9);
    EXPECT_EQ(Eval({Item(821), kEnd}), 1);
    StgSetItemValue(ctx_, 10175, 8);
    EXPECT_EQ(Eval({Item(821), kEnd}), 0);
    // 1259-1418: the feature modules; 1403 is "copies below the separation cycle".
    StgSetItemValue(ctx_, 12, 2);
    StgSetItemValue(ctx_, 411, 3);
    EXPECT_EQ(Eval({Item(1403), kEnd}), 1);
    StgSetItemValue(ctx_, 411, 2);
    EXPECT_EQ(Eval({Item(1403), kEnd}), 0);
    // 1419: the core hook.
    StgSetItemValue(ctx_, 348, 0x100);
    StgSetItemValue(ctx_, 601, 1);
    StgSetItemValue(ctx_, 705, 1);
    EXPECT_EQ(Eval({Item(1419), kEnd}), 1);
    StgSetItemValue(ctx_, 1419, 0);
    EXPECT_EQ(Eval({Item(1419), kEnd}), 1);
}

TEST_F(EvalTest, CoreHookNeedsEveryCondition) {
    auto ready = [&] {
        StgSetItemValue(ctx_, 348, 0x1100);
        StgSetItemValue(ctx_, 243, 0);
        StgSetItemValue(ctx_, 704, 2);
        StgSetItemValue(ctx_, 601, 1);
        StgSetItemValue(ctx_, 705, 1);
    };
    ready();
    EXPECT_EQ(MdlEvalCoreHook(ctx_, 1419), 1);
    EXPECT_EQ(MdlEvalCoreHook(ctx_, 1420), 0);
    EXPECT_EQ(MdlEvalCoreHook(ctx_, 1450), 0);
    const struct {
        WORD item;
        uint64_t value;
    } broken[] = {{348, 0x1000}, {243, 1}, {704, 3}, {601, 0}, {705, 0}};
    for (const auto& b : broken) {
        ready();
        StgSetItemValue(ctx_, b.item, b.value);
        EXPECT_EQ(MdlEvalCoreHook(ctx_, 1419), 0) << b.item;
    }
}

TEST_F(EvalTest, AnUnknownItemEndsTheRunWithZeroAndTheStackAsItWas) {
    EXPECT_EQ(StgFindItem(ctx_, 2000), nullptr);
    EXPECT_EQ(Eval({Const(1), Const(1), Item(2000), Op(MDL_OPR_EQ), kEnd}), 0);
    EXPECT_EQ(Top(), 0);
    // Inside a run that already holds entries.
    MdlEvalPush(ctx_, 77);
    EXPECT_EQ(Eval({Const(5), Item(2000), kEnd}), 0);
    EXPECT_EQ(Top(), 1);
    EXPECT_EQ(MdlEvalPop(ctx_), 77);
}

TEST_F(EvalTest, PushAndPopStayInsideTheStack) {
    for (int i = 0; i < MDL_EVAL_STACK_ENTRIES; ++i) ASSERT_EQ(MdlEvalPush(ctx_, i), i + 1);
    EXPECT_EQ(MdlEvalPush(ctx_, 999), -1);
    EXPECT_EQ(Top(), MDL_EVAL_STACK_ENTRIES);
    EXPECT_EQ(MdlEvalPop(ctx_), MDL_EVAL_STACK_ENTRIES - 1);
    // A run on a nearly full stack that would overflow ends with 0 and takes nothing.
    EXPECT_EQ(Eval({Const(1), Const(2), Op(MDL_OPR_AND), kEnd}), 0);
    EXPECT_EQ(Top(), MDL_EVAL_STACK_ENTRIES - 1);
    while (Top() > 0) MdlEvalPop(ctx_);
    EXPECT_EQ(MdlEvalPop(ctx_), 0);
    EXPECT_EQ(Top(), 0);
    EXPECT_EQ(MdlEvalPush(nullptr, 1), -1);
    EXPECT_EQ(MdlEvalPop(nullptr), 0);
}

TEST_F(EvalTest, ARunNeverPopsTheEntriesOfTheRunAroundIt) {
    MdlEvalPush(ctx_, 11);
    MdlEvalPush(ctx_, 22);
    // An operator with too few operands of its own.
    EXPECT_EQ(Eval({Const(1), Op(MDL_OPR_EQ), kEnd}), 0);
    EXPECT_EQ(Eval({Const(1), Op(MDL_OPR_NOT), Op(MDL_OPR_NOT), Op(MDL_OPR_AND), kEnd}), 0);
    EXPECT_EQ(Eval({kEnd}), 0);
    EXPECT_EQ(Top(), 2);
    EXPECT_EQ(MdlEvalPop(ctx_), 22);
    EXPECT_EQ(MdlEvalPop(ctx_), 11);
    // More values than the stack holds.
    Program deep(300, Const(1));
    deep.push_back(kEnd);
    EXPECT_EQ(Eval(deep), 0);
    EXPECT_EQ(Top(), 0);
}

TEST_F(EvalTest, AThousandMixedRunsLeaveTheTopWhereItWas) {
    SetText(203, u"ab");
    const Program programs[] = {
        {Const(0), Op(MDL_OPR_NOT), Item(12), kEnd},  // leaves a value behind
        {Item(2000), kEnd},
        {Item(54), Const(3), Op(MDL_OPR_EQ), kEnd},
        {Item(203), Item(1403), Item(1419), Op(MDL_OPR_OR), Op(MDL_OPR_OR), kEnd},
        {Item(723), Op(MDL_OPR_NOT), kEnd},
        {Const(1), Op(MDL_OPR_AND), kEnd},
    };
    for (int i = 0; i < 1000; ++i) Eval(programs[i % 6]);
    EXPECT_EQ(Top(), 0);
}

TEST_F(EvalTest, TheStackIsFreedWithItsContext) {
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    EXPECT_NE(ctx->state->evalStack, nullptr);
    MdlFreeEvalStack(ctx);
    EXPECT_EQ(ctx->state->evalStack, nullptr);
    EXPECT_EQ(MdlEvalCondition(Program{Const(1), kEnd}.data(), ctx), 0);
    EXPECT_EQ(MdlAllocEvalStack(ctx), 0);
    EXPECT_EQ(MdlEvalCondition(Program{Const(1), kEnd}.data(), ctx), 1);
    StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    plattest::FailAllocationAfter(1);
    SettingsContext failing{};
    SettingsState state{};
    failing.state = &state;
    EXPECT_EQ(MdlAllocEvalStack(&failing), -1);
    plattest::FailAllocationAfter(0);
}

}  // namespace
