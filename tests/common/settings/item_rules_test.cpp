// The model's rules applied to items: the rule pass over the item table, one item's
// rule, whether a setting is disabled as a whole, and whether sorting can be chosen.
#include <string>

#include "tests/common/modeldata/mdl_query_fixture.h"
#include "tests/common/modeldata/mdl_test_util.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

class ItemRulesTest : public settingstest::ContextTest {
protected:
    // A context of the printer whose model description is the text.
    void OpenModel(const std::string& text) {
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", text);
        MdlFreeModelCache();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        ASSERT_NE(MdlFindNode(12, ctx_), nullptr);
    }
    void Set(WORD item, uint64_t value) { StgSetItemValue(ctx_, item, value); }
    uint64_t Get(WORD item) { return StgGetItemValue(ctx_, item, nullptr); }
    static SHORT Key(const char* setting) { return SHORT(mdltest::Setting(setting).key); }
    static WORD Item(const char* setting) { return mdltest::Setting(setting).itemId; }

    SettingsContext* ctx_ = nullptr;
};

// Copies above 5 fall back to 2; the horizontal scale's rule sets the vertical scale;
// the paper size is disabled from 3 copies on, and its rule opens the preset dialog
// before it would set the horizontal scale. The vertical scale has no rule.
const char kModel[] =
    "*FileVersion: 7.60\n"
    "*OpenUI *QDV_dmPaperSize: PickPage\n*QDV_dmPaperSize IDS_PAPERSIZE_A4: \"A4\"\n"
    "*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A4: \"2100 2970\"\n*CloseUI\n"
    "*OpenUI *QDV_dmCopies: Numeric\n*NumericValue: \"3 1 1 999 1 1\"\n*CloseUI\n"
    "*OpenUI *QDV_qdmScaleH: Numeric\n*NumericValue: \"3 100 25 400 1 1\"\n*CloseUI\n"
    "*OpenUI *QDV_qdmScaleV: Numeric\n*NumericValue: \"3 100 20 300 1 1\"\n*CloseUI\n"
    "*Judge 1: QDV_dmCopies > 5\n"
    "*Judge 2: QDV_dmCopies >= 3\n"
    "*Action 1: { QDV_dmCopies 2 }\n"
    "*Action 2: { QDV_qdmScaleV 50 }\n"
    "*Action 3: { QDV_IDD_PRESET 0 QDV_qdmScaleH 300 }\n"
    "*Transact 1: { Judge1 Action1 }\n"
    "*Transact 2: { NULL Action2 }\n"
    "*Transact 3: { NULL Action3 }\n"
    "*Exclusive: { QDV_dmCopies NULL NULL NULL NULL Transact1 NULL NULL\n"
    " QDV_qdmScaleH NULL NULL NULL NULL Transact2 NULL NULL\n"
    " QDV_dmPaperSize Judge2 NULL NULL NULL Transact3 NULL NULL }\n";

TEST_F(ItemRulesTest, TheRulePassRunsTheActionsOfEveryItemWithARule) {
    OpenModel(kModel);
    WORD scaleH = Item("QDV_qdmScaleH"), scaleV = Item("QDV_qdmScaleV");
    Set(12, 6);
    Set(scaleH, 100);
    Set(scaleV, 100);
    EXPECT_EQ(StgApplyAllItemRules(ctx_), ctx_->itemTable->count);
    EXPECT_EQ(Get(12), 2u);
    EXPECT_EQ(Get(scaleV), 50u);
    EXPECT_EQ(Get(scaleH), 100u);  // the paper rule stops at its dialog action

    // A second pass finds nothing more to change.
    EXPECT_EQ(StgApplyAllItemRules(ctx_), ctx_->itemTable->count);
    EXPECT_EQ(Get(12), 2u);
    EXPECT_EQ(Get(scaleV), 50u);
    EXPECT_EQ(StgApplyAllItemRules(nullptr), 0);
}

TEST_F(ItemRulesTest, AContextOfAnotherModelRunsTheRulesOfItsOwn) {
    OpenModel(kModel);
    WORD scaleV = Item("QDV_qdmScaleV");
    EXPECT_EQ(StgApplyAllItemRules(ctx_), ctx_->itemTable->count);
    // The same settings, where only the copies have a rule: it sets the vertical scale.
    std::string other = kModel;
    other = other.substr(0, other.find("*Judge 1")) +
            "*Action 2: { QDV_qdmScaleV 50 }\n"
            "*Transact 2: { NULL Action2 }\n"
            "*Exclusive: { QDV_dmCopies NULL NULL NULL NULL Transact2 NULL NULL }\n";
    // The first image stays in the cache while the second is made beside it.
    WriteFile(DriverFolder() + u"VDLXDEMO.VDM", other);
    ctx_ = Keep();
    ASSERT_NE(ctx_, nullptr);
    Set(12, 6);
    Set(scaleV, 100);
    EXPECT_EQ(StgApplyAllItemRules(ctx_), ctx_->itemTable->count);
    EXPECT_EQ(Get(12), 6u);
    EXPECT_EQ(Get(scaleV), 50u);
}

TEST_F(ItemRulesTest, OneItemsRuleRunsAloneAndGivesItsResult) {
    OpenModel(kModel);
    WORD scaleH = Item("QDV_qdmScaleH"), scaleV = Item("QDV_qdmScaleV");
    Set(12, 6);
    Set(scaleH, 100);
    Set(scaleV, 100);
    EXPECT_EQ(StgApplyItemRule(ctx_, 12), 0);
    EXPECT_EQ(Get(12), 2u);
    EXPECT_EQ(Get(scaleV), 100u);  // the other rules did not run
    EXPECT_EQ(StgApplyItemRule(ctx_, 8), 1001);  // the preset dialog
    EXPECT_EQ(Get(scaleH), 100u);
    EXPECT_EQ(StgApplyItemRule(ctx_, scaleH), 0);
    EXPECT_EQ(Get(scaleV), 50u);

    // A node without a rule, an item without a node, an item outside the table.
    Set(scaleV, 100);
    EXPECT_EQ(StgApplyItemRule(ctx_, scaleV), 0);
    EXPECT_EQ(Get(scaleV), 100u);
    EXPECT_EQ(MdlFindNode(13, ctx_), nullptr);
    EXPECT_EQ(StgApplyItemRule(ctx_, 13), 0);
    EXPECT_EQ(StgApplyItemRule(ctx_, 0), 0);
    EXPECT_EQ(StgApplyItemRule(ctx_, 0xfff0), 0);
}

TEST_F(ItemRulesTest, ASettingIsDisabledWhenItsRuleHolds) {
    OpenModel(kModel);
    SHORT paper = Key("QDV_dmPaperSize");
    EXPECT_EQ(StgGetItemNode(ctx_, paper), MdlFindNode(8, ctx_));
    EXPECT_EQ(StgGetItemNode(ctx_, Key("QDV_qdmMediaType")), nullptr);

    const struct {
        const char* setting;
        uint64_t copies;
        int disabled;
    } cases[] = {
        {"QDV_dmPaperSize", 1, 0},
        {"QDV_dmPaperSize", 2, 0},
        {"QDV_dmPaperSize", 3, 1},
        {"QDV_dmPaperSize", 9, 1},
        {"QDV_dmCopies", 9, 0},     // a rule without a disable program
        {"QDV_qdmScaleV", 9, 0},    // a node without a rule
        {"QDV_qdmMediaType", 9, 0},  // no node in this model
    };
    for (const auto& c : cases) {
        Set(12, c.copies);
        EXPECT_EQ(StgIsItemDisabled(ctx_, Key(c.setting)), c.disabled) << c.setting << " copies " << c.copies;
    }
    EXPECT_EQ(StgIsItemDisabled(ctx_, 0), 0);
}

// The passes keep lists of the items they act on for the context; a context that gets
// another image (as these tests give it) acts on the items of that image.
class ItemPassImageTest : public mdltest::QueryTest {
protected:
    static WORD Item(const char* setting) { return mdltest::Setting(setting).itemId; }
};

TEST_F(ItemPassImageTest, ThePassesFollowTheImageTheContextHolds) {
    const std::string paperOnly =
        "*FileVersion: 7.60\n"
        "*OpenUI *QDV_dmPaperSize: PickPage\n*QDV_dmPaperSize IDS_PAPERSIZE_A4: \"A4\"\n"
        "*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A4: \"2100 2970\"\n*CloseUI\n";
    // The vertical resolution has no node in the demo model either.
    const std::string withResolution =
        std::string(kModel) + "*OpenUI *QDV_qdmDstResolutionH: Numeric\n*NumericValue: \"3 600 300 1200 1 1\"\n*CloseUI\n";
    WORD scaleH = Item("QDV_qdmScaleH"), scaleV = Item("QDV_qdmScaleV"), resolution = Item("QDV_qdmDstResolutionH");
    UseModel(paperOnly);
    Set(scaleH, 10);
    Set(scaleV, 100);
    Set(resolution, 5);
    StgApplyAllItemRules(ctx_);
    DmValidateItems(nullptr, ctx_, DM_MODE_VALIDATE);
    EXPECT_EQ(Get(scaleV), 100u);  // no rule sets it
    EXPECT_EQ(Get(resolution), 5u);  // no node: nothing judges it

    UseModel(withResolution);
    StgApplyAllItemRules(ctx_);
    EXPECT_EQ(Get(scaleV), 50u);  // the rule of the horizontal scale's node ran
    DmValidateItems(nullptr, ctx_, DM_MODE_VALIDATE);
    EXPECT_EQ(Get(resolution), 600u);  // outside 300-1200: back to the node's default
}

// On the demo printer, sorting needs a hard disk or enough memory; without it the
// sort command offers OFF alone.
TEST_F(ItemRulesTest, SortingIsSelectableWhenTheCommandOffersMoreThanOff) {
    ctx_ = Keep();
    ASSERT_NE(ctx_, nullptr);
    int32_t values[8] = {}, count = 0;
    ASSERT_EQ(MdlListCommandValues(ctx_, 119, 8, values, &count), 0);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(values[0], 0);
    EXPECT_EQ(StgIsSortSelectable(ctx_), 0);

    Set(10070, 1);  // the hard disk: SORT and OFF
    EXPECT_EQ(StgIsSortSelectable(ctx_), 1);
    Set(10058, 1);  // and the finisher: SHIFT too
    EXPECT_EQ(StgIsSortSelectable(ctx_), 1);
}

}  // namespace
