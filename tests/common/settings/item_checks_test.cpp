// Checks of single items: characters of text items, tray-valued items, the dialog
// control of an item, custom functions.
#include <gtest/gtest.h>

#include "tests/common/settings/settings_fixture.h"

namespace {

TEST(ItemChecks, TextCharactersOfTheTwoModes) {
    ASSERT_FALSE(StgIsGlobalFeatureOn(2));  // 7-bit text in this build
    const struct {
        WORD ch;
        int mode1, mode2;
    } cases[] = {
        {u'a', 1, 1}, {u' ', 1, 1}, {u'~', 1, 1}, {u':', 0, 1}, {u'"', 0, 1}, {8, 1, 1},
        {31, 0, 0},   {0, 0, 0},    {127, 0, 0},  {0xe9, 0, 0}, {0x3042, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StgIsAllowedTextChar(c.ch, 1), c.mode1) << c.ch;
        EXPECT_EQ(StgIsAllowedTextChar(c.ch, 2), c.mode2) << c.ch;
        EXPECT_EQ(StgIsAllowedTextChar(c.ch, 0), 0) << c.ch;
        EXPECT_EQ(StgIsAllowedTextChar(c.ch, 3), 0) << c.ch;
    }
}

TEST(ItemChecks, TrayItemsAndDialogLinks) {
    for (WORD id : {13, 123, 125, 127, 342, 346, 408, 918, 923, 997, 998, 999, 1003, 1005, 1006, 1007, 1008, 1009,
                    1120, 1124, 1128, 1132, 1136, 1140, 1144, 1148, 1152, 1156, 10276, 10277, 10278, 10279, 10280,
                    10288})
        EXPECT_EQ(StgIsTrayItem(id), 1) << id;
    for (WORD id : {0, 8, 12, 14, 124, 1004, 1121, 10281, 10287, 10289})
        EXPECT_EQ(StgIsTrayItem(id), 0) << id;

    const ItemGroupLink* link = StgFindItemGroupLink(128);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->dialog, 1038);
    EXPECT_EQ(link->control, 2633);
    link = StgFindItemGroupLink(37);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->dialog, 1001);
    EXPECT_EQ(StgFindItemGroupLink(9), nullptr);
    // Every row is found by its item (the first row of an item wins), and no other id
    // of the whole id range finds one.
    const ItemGroupLink* rows = TblItemGroupLinks();
    for (DWORD id = 0; id <= 0xffff; ++id) {
        const ItemGroupLink* first = nullptr;
        for (int i = 0; i < TblItemGroupLinkCount() && !first; ++i)
            if (rows[i].item == id) first = &rows[i];
        EXPECT_EQ(StgFindItemGroupLink(WORD(id)), first) << id;
    }
}

class ItemContextTest : public settingstest::ContextTest {};

TEST_F(ItemContextTest, CustomFunctionsAndQueriedItems) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    StgSetQueriedItem(99, 1461, 1, ctx);
    StgSetQueriedItem(0, 1492, 1, ctx);
    EXPECT_EQ(StgGetItemValue(ctx, 1461, nullptr), 1u);
    EXPECT_EQ(StgGetCustomFuncValue(ctx, 1461), 1u);
    EXPECT_EQ(StgGetCustomFuncValue(ctx, 1492), 1u);
    EXPECT_EQ(StgGetCustomFuncValue(ctx, 1462), 0u);
    StgSetItemValue(ctx, 1493, 5);
    EXPECT_EQ(StgGetCustomFuncValue(ctx, 1493), 0u);
    EXPECT_EQ(StgEnsureModulesLoaded(ctx), 1);
}

}  // namespace
