// Heap-held font lists behind the 32-bit items 10005, 10007 and 10009.
#include <cstring>
#include <vector>

#include "tests/common/settings/settings_fixture.h"

namespace {

class FontListTest : public settingstest::ContextTest {
protected:
    // A list of count 68-byte records, each filled with its index.
    DWORD MakeList(DWORD count) {
        auto* block = static_cast<BYTE*>(StgAllocZero(count * 68));
        for (DWORD i = 0; i < count; ++i) std::memset(block + i * 68, int(i + 1), 68);
        return StgFontListAdd(block);
    }
};

TEST_F(FontListTest, HandlesNeverOutliveTheirList) {
    long live = StgFontListLiveCount();
    DWORD handle = MakeList(1);
    ASSERT_NE(handle, 0u);
    EXPECT_NE(StgFontListGet(handle), nullptr);
    EXPECT_EQ(StgFontListLiveCount(), live + 1);
    StgFontListFree(handle);
    EXPECT_EQ(StgFontListGet(handle), nullptr);
    StgFontListFree(handle);  // a second free finds nothing
    EXPECT_EQ(StgFontListLiveCount(), live);
    DWORD next = MakeList(1);  // may take the same slot, never the same handle
    EXPECT_NE(next, handle);
    EXPECT_EQ(StgFontListGet(handle), nullptr);
    StgFontListFree(next);
    EXPECT_EQ(StgFontListGet(0), nullptr);
}

TEST_F(FontListTest, BaselineHoldsItsOwnCopies) {
    SettingsContext* ctx = Keep();
    DWORD live = MakeList(3);
    StgSetItemValue(ctx, 10006, 3);
    StgSetItemValue(ctx, 10007, live);
    ASSERT_TRUE(StgCaptureBaseline(ctx));
    EXPECT_EQ(StgGetBaselineItemValue(ctx, 10006, nullptr), 3u);
    DWORD copy = DWORD(StgGetBaselineItemValue(ctx, 10007, nullptr));
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, live);
    EXPECT_EQ(std::memcmp(StgFontListGet(copy), StgFontListGet(live), 3 * 68), 0);
    static_cast<BYTE*>(StgFontListGet(live))[0] = 0x77;
    EXPECT_EQ(static_cast<BYTE*>(StgFontListGet(copy))[0], 1);
    // An empty pair gives the baseline a zero count and no list.
    EXPECT_EQ(StgGetBaselineItemValue(ctx, 10008, nullptr), 0u);
    EXPECT_EQ(StgGetBaselineItemValue(ctx, 10009, nullptr), 0u);
}

TEST_F(FontListTest, CountBeyondTheListIsCutToWhatItHolds) {
    SettingsContext* ctx = Keep();
    StgSetItemValue(ctx, 10006, 1000);  // far more than the block holds
    StgSetItemValue(ctx, 10007, MakeList(2));
    ASSERT_TRUE(StgCaptureBaseline(ctx));
    EXPECT_EQ(StgGetBaselineItemValue(ctx, 10006, nullptr), 2u);
}

TEST_F(FontListTest, DestroyFreesLiveAndBaselineListsForEveryReleaseKind) {
    long before = StgFontListLiveCount();
    for (DWORD kind : {DWORD(STG_RELEASE_DESTROY), 1u, 2u}) {
        SettingsContext* ctx = Open();
        StgSetItemValue(ctx, 10004, 1);
        StgSetItemValue(ctx, 10005, MakeList(2));
        StgSetItemValue(ctx, 10008, 2);
        StgSetItemValue(ctx, 10009, MakeList(2));
        StgCaptureBaseline(ctx);
        EXPECT_EQ(StgFontListLiveCount(), before + 4);
        StgReleaseSettingsContext(ctx, kind);
        EXPECT_EQ(StgFontListLiveCount(), before) << "release kind " << kind;
    }
}

TEST_F(FontListTest, ListHandedOnSurvivesTheRelease) {
    SettingsContext* ctx = Open();
    DWORD list = MakeList(1);
    StgSetItemValue(ctx, 10007, list);
    StgSetItemValue(ctx, 10007, 0);  // the caller took the list over
    StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    EXPECT_NE(StgFontListGet(list), nullptr);
    StgFontListFree(list);
}

// When the table must grow and memory fails, the add answers 0 and frees the list;
// it never throws, and the lists already in the table stay.
TEST_F(FontListTest, TableThatCannotGrowRefusesTheListAndFreesIt) {
    std::vector<DWORD> handles;
    long blocks = 0;
    DWORD refused = 1;
    for (int n = 0; n < 0x10000 && refused; ++n) {
        void* block = StgAllocZero(68);
        ASSERT_NE(block, nullptr);
        blocks = plattest::LiveHeapBlocks();
        plattest::FailAllocationAfter(1, true);
        refused = StgFontListAdd(block);
        plattest::FailAllocationAfter(0);
        if (refused) handles.push_back(refused);
    }
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(plattest::LiveHeapBlocks(), blocks - 1) << "the refused list is freed";
    for (DWORD handle : handles) {
        EXPECT_NE(StgFontListGet(handle), nullptr);
        StgFontListFree(handle);
    }
}

TEST_F(FontListTest, StaleHandleInACopiedImageReadsNothing) {
    SettingsContext* ctx = Keep();
    DWORD list = MakeList(1);
    StgSetItemValue(ctx, 10009, list);
    std::memcpy(ctx->state->history[0], ctx->buffer, sizeof(SettingsBuffer));  // a snapshot holds the handle
    StgFontListFree(list);
    StgSetItemValue(ctx, 10009, 0);
    std::memcpy(ctx->buffer, ctx->state->history[0], sizeof(SettingsBuffer));  // and is put back
    EXPECT_EQ(StgFontListGet(DWORD(StgGetItemValue(ctx, 10009, nullptr))), nullptr);
    long before = StgFontListLiveCount();
    StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    open_.clear();
    EXPECT_EQ(StgFontListLiveCount(), before);
}

}  // namespace
