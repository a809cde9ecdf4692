// Conversion of an older private layout by the model's rule, one layout version per
// step, and the upgrade of a DEVMODE's private part in a context.
#include <string>
#include <vector>

#include "common/settings/settings.h"
#include "tests/common/settings/settings_fixture.h"
#include "data/item_ids.h"

namespace {

// The steps of the fixture's rule: at 301 the rule ends the conversion, at 302 and
// at 322 it marks the step in an item; at 303 it lowers the step number. One run
// tests every group in order, so the group of 322 comes first.
constexpr char kModel[] = R"(*% Conversion steps of the private layout.
*Judge 1=At301: QDV_wdmConvertVersion == 301
*Judge 2=At302: QDV_wdmConvertVersion == 302
*Judge 3=At322: QDV_wdmConvertVersion == 322
*Judge 4=At303: QDV_wdmConvertVersion == 303
*Action 1: { QDV_wdmConvertVersion 322 }
*Action 2: { QDV_qdmMediaType 99 }
*Action 3: { QDV_qdmFuncSelectTonerSave 1 }
*Action 4: { QDV_wdmConvertVersion 250 }
*Transact 1=Steps: { At322 Action3 At302 Action2 At301 Action1 At303 Action4 }
*Exclusive: { QDV_ConvertDevmode NULL NULL NULL NULL Steps NULL NULL }
)";

void Put16(BYTE* p, uint16_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
void Put32(BYTE* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}
uint32_t Get32(const BYTE* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class DevmodeConvertTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", kModel);
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        ASSERT_NE(ctx_->model, nullptr);
        Reset();
    }
    void Reset() {
        StgSetItemValue(ctx_, QDV_wdmConvertVersion, 5);
        StgSetItemValue(ctx_, QDV_qdmMediaType, 7);
        StgSetItemValue(ctx_, QDV_qdmFuncSelectTonerSave, 0);
    }
    uint64_t Item(WORD id) { return StgGetItemValue(ctx_, id, nullptr); }

    SettingsContext* ctx_ = nullptr;
};

TEST_F(DevmodeConvertTest, OneStepPerVersionUpToTheTarget) {
    // From 321: the single step 322 runs.
    EXPECT_EQ(DmRunConvertSteps(321, 322, ctx_), 1);
    EXPECT_EQ(Item(QDV_wdmConvertVersion), 322u);
    EXPECT_EQ(Item(QDV_qdmFuncSelectTonerSave), 1u);

    // From 300: step 301 raises the item to the target, so step 302 never runs.
    Reset();
    EXPECT_EQ(DmRunConvertSteps(300, 322, ctx_), 1);
    EXPECT_EQ(Item(QDV_wdmConvertVersion), 322u);
    EXPECT_EQ(Item(QDV_qdmMediaType), 7u);
    EXPECT_EQ(Item(QDV_qdmFuncSelectTonerSave), 0u);

    // Already current: no step, the item stays.
    Reset();
    EXPECT_EQ(DmRunConvertSteps(322, 322, ctx_), 1);
    EXPECT_EQ(Item(QDV_wdmConvertVersion), 5u);
    EXPECT_EQ(DmRunConvertSteps(400, 322, ctx_), 1);
    EXPECT_EQ(Item(QDV_wdmConvertVersion), 5u);
}

// The next step number comes from the loop: a rule that lowers the item does not
// repeat steps, and the steps after it still run.
TEST_F(DevmodeConvertTest, RuleCannotMoveTheStepsBack) {
    EXPECT_EQ(DmRunConvertSteps(302, 322, ctx_), 1);
    EXPECT_EQ(Item(QDV_qdmFuncSelectTonerSave), 1u);  // step 322 was reached
    EXPECT_EQ(Item(QDV_wdmConvertVersion), 322u);
    EXPECT_EQ(Item(QDV_qdmMediaType), 7u);  // no step before 303 ran

    Reset();
    EXPECT_EQ(DmRunConvertSteps(301, 303, ctx_), 1);
    EXPECT_EQ(Item(QDV_qdmMediaType), 99u);
    EXPECT_EQ(Item(QDV_wdmConvertVersion), 250u);  // the last rule's value stays
}

// A stored version at the top of the range has no newer step: the version count
// must not wrap round to the oldest step.
TEST_F(DevmodeConvertTest, TopmostStoredVersionRunsNoStep) {
    EXPECT_EQ(DmRunConvertSteps(0xffffffffu, 322, ctx_), 1);
    EXPECT_EQ(Item(QDV_wdmConvertVersion), 5u);
    EXPECT_EQ(Item(QDV_qdmMediaType), 7u);
}

TEST_F(DevmodeConvertTest, WithoutTheRuleSymbolNothingRuns) {
    const ItemSymbolTable* own = ctx_->itemSymbols;
    std::vector<ItemSymbol> entries;
    for (int i = 0; i < own->count; ++i)
        if (std::string(own->entries[i].name) != "QDV_ConvertDevmode") entries.push_back(own->entries[i]);
    ASSERT_EQ(entries.size() + 1, size_t(own->count));
    ItemSymbolTable without{int16_t(entries.size()), entries.data()};
    ctx_->itemSymbols = &without;
    EXPECT_EQ(DmRunConvertSteps(321, 322, ctx_), 0);
    EXPECT_EQ(Item(QDV_wdmConvertVersion), 5u);

    // A symbol without a key names no rule either.
    ItemSymbol keyless{0, 0, 0, "QDV_ConvertDevmode"};
    ItemSymbolTable onlyKeyless{1, &keyless};
    ctx_->itemSymbols = &onlyKeyless;
    EXPECT_EQ(DmRunConvertSteps(321, 322, ctx_), 0);
    EXPECT_EQ(Item(QDV_wdmConvertVersion), 5u);
    ctx_->itemSymbols = own;
    EXPECT_EQ(DmRunConvertSteps(0, 0, nullptr), 0);
}

TEST_F(DevmodeConvertTest, UpgradeConvertsAnOlderMinorAndStampsTheContext) {
    BYTE* own = DmGetContextDevmode(ctx_);
    struct Case {
        DWORD layout;
        int result;
        uint64_t convertVersion;  // the item after the call
    } cases[] = {{321, 1, 322}, {322, 0, 5}, {222, 0, 5}, {422, 0, 5}};
    for (const Case& c : cases) {
        Reset();
        std::vector<BYTE> dm(own, own + DmGetDevmodeSize());
        Put16(dm.data() + 68, 220);
        Put16(dm.data() + 70, 1016);
        Put32(dm.data() + 357, c.layout);
        Put32(own + 357, 111);
        EXPECT_EQ(DmUpgradePrivateDevmode(dm.data(), ctx_), c.result) << c.layout;
        EXPECT_EQ(Item(QDV_wdmConvertVersion), c.convertVersion) << c.layout;
        EXPECT_EQ(Get32(own + 357), c.result ? 322u : 111u) << c.layout;
    }
    EXPECT_EQ(DmUpgradePrivateDevmode(nullptr, ctx_), 0);
}

// The range may end at the last 16-bit id: the walk still ends.
TEST_F(DevmodeConvertTest, ValidateItemRangeEndsAtTheLastId) {
    EXPECT_EQ(StgValidateItemRange(ctx_, 10430, 0xffff), 0xffff);
    EXPECT_EQ(StgValidateItemRange(ctx_, 40, 35), 35);
}

}  // namespace
