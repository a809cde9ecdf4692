// Feature switches, the three-step settings history and item-table snapshots.
#include <cstring>
#include <vector>

#include "common/persist/persist.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

// Checks that settings can be saved and brought back, both as history steps of item values and as
// snapshots of the item descriptors, along with the feature switches. The history tests set items,
// push a step, change the items again and pop, then compare values, marks, the change word and the
// events heard. The event list is static because the callback is a plain function with no fixture
// pointer, so it is cleared each time a listening context is made.
class HistoryTest : public settingstest::ContextTest {
protected:
    // Records the events module 0 hears.
    static int Listen(SettingsContext*, int32_t event, void*, void*) {
        events.push_back(event);
        return 0;
    }
    SettingsContext* Listened() {
        SettingsContext* ctx = Keep();
        ctx->state->featureModules->records[0].event = &Listen;
        events.clear();
        return ctx;
    }
    static bool AnyMarked(SettingsContext* ctx) {
        for (int i = 0; i < ctx->itemTable->count; ++i) {
            if (ctx->itemTable->items[i].stateBits & 3) return true;
        }
        return false;
    }
    static inline std::vector<int32_t> events;
};

TEST_F(HistoryTest, GlobalAndModelFeatureSwitches) {
    const struct {
        DWORD bit;
        BOOL on;
    } bits[] = {{7, TRUE}, {0, FALSE}, {1, FALSE}, {8, FALSE}, {12, FALSE}, {31, FALSE}, {127, FALSE}, {128, FALSE}};
    for (const auto& b : bits) EXPECT_EQ(StgIsGlobalFeatureOn(b.bit), b.on) << b.bit;
    SettingsContext* ctx = Keep();
    EXPECT_FALSE(StgHasModelFeature(ctx, 1));  // the template's only model has mask 0
    // The argument is a mask, not a bit index: 5 & 1 is nonzero, while 5 & 2 is zero. Read as
    // indexes, the two answers would be swapped.
    ctx->state->modelFeatureMask = 5;
    EXPECT_TRUE(StgHasModelFeature(ctx, 1));
    EXPECT_FALSE(StgHasModelFeature(ctx, 2));
    EXPECT_FALSE(StgHasModelFeature(nullptr, 1));
}

TEST_F(HistoryTest, PopWithRestoreUndoesTheChangeAndItsMarks) {
    SettingsContext* ctx = Listened();
    StgSetItemValue(ctx, 8, 9);
    StgRaiseChange(ctx, 0x10000);
    // Taken after the first raise and before the push, so the pop must return to this word and
    // lose only the later 0x20000.
    DWORD word = StgGetChangeWord(ctx);
    StgPushHistory(ctx);
    EXPECT_EQ(events, std::vector<int32_t>{26});
    StgSetItemValue(ctx, 8, 11);
    StgRaiseChange(ctx, 0x20000);
    StgPopHistory(ctx, 1);
    EXPECT_EQ(StgGetItemValue(ctx, 8, nullptr), 9u);
    // The restore leaves no item marked at all, even though item 8 was also set before the push.
    EXPECT_FALSE(AnyMarked(ctx));
    EXPECT_EQ(ctx->state->dirty, 0u);
    EXPECT_EQ(StgGetChangeWord(ctx), word);
    EXPECT_EQ(events, (std::vector<int32_t>{26, 27}));
}

TEST_F(HistoryTest, PopWithoutRestoreKeepsTheChangeAndDropsTheStep) {
    SettingsContext* ctx = Listened();
    StgSetItemValue(ctx, 8, 1);
    StgPushHistory(ctx);
    StgSetItemValue(ctx, 8, 2);
    StgPushHistory(ctx);
    StgSetItemValue(ctx, 8, 3);
    StgPopHistory(ctx, 0);
    EXPECT_EQ(StgGetItemValue(ctx, 8, nullptr), 3u);
    EXPECT_TRUE(StgFindItem(ctx, 8)->stateBits & 1);
    // Two pushes give 26 twice; a pop that restores nothing sends no 27.
    EXPECT_EQ(events, (std::vector<int32_t>{26, 26}));
    StgPopHistory(ctx, 1);  // the older step is now the newest
    EXPECT_EQ(StgGetItemValue(ctx, 8, nullptr), 1u);
}

TEST_F(HistoryTest, ThreeStepsAreKeptAndTheOldestIsRestoredAgain) {
    SettingsContext* ctx = Keep();
    for (DWORD state = 1; state <= 4; ++state) {
        StgSetItemValue(ctx, 12, state);
        StgPushHistory(ctx);
    }
    StgSetItemValue(ctx, 12, 99);
    std::vector<uint64_t> restored;
    for (int pop = 0; pop < 4; ++pop) {
        StgPopHistory(ctx, 1);
        restored.push_back(StgGetItemValue(ctx, 12, nullptr));
    }
    // Four pushes save 1, 2, 3 and 4, but 1 drops out of the three steps. The pops give 4, 3 and
    // 2, and the fourth finds no older step and gives 2 again.
    EXPECT_EQ(restored, (std::vector<uint64_t>{4, 3, 2, 2}));
}

TEST_F(HistoryTest, RestoreNeverBringsBackAFreedFontList) {
    SettingsContext* ctx = Keep();
    DWORD first = StgFontListAdd(StgAllocZero(68));
    StgSetItemValue(ctx, 10006, 1);
    StgSetItemValue(ctx, 10007, first);
    StgPushHistory(ctx);
    // The list is read again meanwhile: the old one is freed, a new one held.
    StgFontListFree(first);
    DWORD second = StgFontListAdd(StgAllocZero(2 * 68));
    StgSetItemValue(ctx, 10006, 2);
    StgSetItemValue(ctx, 10007, second);
    StgSetItemValue(ctx, 12, 7);
    long live = StgFontListLiveCount();
    StgPopHistory(ctx, 1);
    // Proves that the pop really restored; otherwise the font list checks below would pass with a
    // pop that did nothing.
    EXPECT_NE(StgGetItemValue(ctx, 12, nullptr), 7u);
    EXPECT_EQ(StgGetItemValue(ctx, 10007, nullptr), second);
    // Count and handle must stay a pair: the saved count of 1 belongs to the freed list, not to
    // the second one, which holds two records.
    EXPECT_EQ(StgGetItemValue(ctx, 10006, nullptr), 2u);
    EXPECT_NE(StgFontListGet(DWORD(StgGetItemValue(ctx, 10007, nullptr))), nullptr);
    EXPECT_EQ(StgFontListLiveCount(), live);
}

TEST_F(HistoryTest, SnapshotPutsTheDescriptorsBack) {
    SettingsContext* ctx = Keep();
    ItemTable* snapshot = StgSnapshotItemTable(ctx);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_NE(snapshot->items, nullptr);
    EXPECT_EQ(snapshot->count, ctx->itemTable->count);
    StgSetItemValue(ctx, 37, 5);
    ItemDescriptor* item = StgFindItem(ctx, 37);
    EXPECT_TRUE(item->stateBits & 1);
    LPCWSTR key = item->iniKey;
    item->iniKey = u"Changed";
    // The restore also releases the snapshot, so it must not be used afterwards.
    StgRestoreItemTable(ctx, snapshot);
    EXPECT_EQ(item->stateBits & 3, 0u);
    EXPECT_EQ(item->iniKey, key);
    EXPECT_EQ(StgGetItemValue(ctx, 37, nullptr), 5u);  // values are not part of it
    StgRestoreItemTable(ctx, nullptr);
}

TEST_F(HistoryTest, SnapshotWithoutMemoryRestoresNothingAndLeaksNothing) {
    SettingsContext* ctx = Keep();
    long blocks = plattest::LiveHeapBlocks();
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(StgSnapshotItemTable(ctx), nullptr);
    // With the second allocation failing, the table header exists but its item array does not.
    plattest::FailAllocationAfter(2);
    ItemTable* partial = StgSnapshotItemTable(ctx);
    plattest::FailAllocationAfter(0);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->items, nullptr);
    StgSetItemValue(ctx, 37, 5);
    StgRestoreItemTable(ctx, partial);
    // The mark from the set above survives, so a snapshot without items left the live descriptors
    // alone.
    EXPECT_TRUE(StgFindItem(ctx, 37)->stateBits & 1);
    EXPECT_EQ(plattest::LiveHeapBlocks(), blocks);
}

}  // namespace
