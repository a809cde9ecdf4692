// Opening settings contexts in every kind, the open flags and modes, the context
// cache and the flavour differences.
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/settings/settings_fixture.h"

namespace {

// These tests open settings contexts and check what an open builds, what a failed allocation
// leaves behind, when a released context is handed out again, and how the flavours differ. The
// open flags carry the kind in their low bits, and the mode is passed beside them. Contexts from
// Open are released by the test itself, because the way they are released is often what is being
// tested. The cache tests depend on the faked tick count and on call order: a close stores a
// context with the current tick, and a later open either gets that same pointer back or builds a
// new one.
class ContextOpenTest : public settingstest::ContextTest {};

// The kind decides how much is built. Kinds 0 to 3 get a buffer, a model, a baseline and a
// defaults image. Kind 4 gets none of the first two but still has its item table and model record,
// so callers must not assume a buffer exists.
TEST_F(ContextOpenTest, KindsZeroToThreeHaveModelAndBufferHigherKindsHaveNeither) {
    for (DWORD kind : {0u, 1u, 2u, 3u}) {
        SettingsContext* ctx = Keep(kind | STG_OPEN_REUSE_CACHED);
        ASSERT_NE(ctx, nullptr) << kind;
        EXPECT_NE(ctx->buffer, nullptr);
        EXPECT_NE(ctx->model, nullptr);
        EXPECT_NE(ctx->state->baseline, nullptr);
        EXPECT_NE(ctx->state->defaults, nullptr);
        EXPECT_EQ(ctx->state->kind, kind);
        // The marker sits at byte 220, directly behind the public DEVMODEW part, whose dmSize is
        // 220.
        EXPECT_EQ(std::memcmp(ctx->buffer->bytes + 220, "VDLX", 4), 0);
    }
    SettingsContext* bare = Keep(4);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->buffer, nullptr);
    EXPECT_EQ(bare->model, nullptr);
    EXPECT_NE(bare->itemTable, nullptr);
    EXPECT_NE(bare->modelRecord, nullptr);
    // With no buffer behind the items, a read gives 0 and a write reports 0 instead of touching
    // memory.
    EXPECT_EQ(StgGetItemValue(bare, 8, nullptr), 0u);
    EXPECT_EQ(StgSetItemValue(bare, 8, 9), 0u);
}

// The item table, dialog table and model record are copied for each context because they carry
// state that changes. The symbol lists are the same pointers as in the template, so a context must
// not modify or free them.
TEST_F(ContextOpenTest, ContextOwnsCopiesAndSharesTheSymbols) {
    SettingsContext* a = Keep();
    SettingsContext* b = Keep(STG_OPEN_REUSE_CACHED | 2);
    const SettingsContext* tmpl = StgGetTemplateContext();
    EXPECT_NE(a->itemTable, b->itemTable);
    EXPECT_NE(a->itemTable, tmpl->itemTable);
    EXPECT_NE(a->dialogTable, tmpl->dialogTable);
    EXPECT_NE(a->modelRecord, tmpl->modelRecord);
    EXPECT_EQ(a->itemSymbols, tmpl->itemSymbols);
    EXPECT_EQ(a->messageSymbols, tmpl->messageSymbols);
    EXPECT_EQ(a->itemTable->count, 1993);
    EXPECT_EQ(a->dialogTable->count, 79);
    // A state bit set in one context's descriptor must not show in the other's, which would happen
    // if the two shared an item table.
    StgFindItem(a, 8)->stateBits |= 1;
    EXPECT_EQ(StgFindItem(b, 8)->stateBits & 3, 0u);
}

// The two flags work in reverse: passing them turns the state's switch to 0, and leaving them out
// gives 1. The kind is stored without the flag bits that were passed along with it.
TEST_F(ContextOpenTest, SwitchesKindModeAndNamesOfTheState) {
    SettingsContext* ctx = Keep(STG_OPEN_NO_MUTEX | STG_OPEN_SKIP_ADMIN | 2, STG_MODE_CONFLICT_API);
    EXPECT_EQ(ctx->state->mutexSwitch, 0u);
    EXPECT_EQ(ctx->state->adminSwitch, 0u);
    EXPECT_EQ(ctx->state->kind, 2);
    EXPECT_EQ(ctx->state->mode, STG_MODE_CONFLICT_API);
    EXPECT_EQ(std::u16string(ctx->state->printerName), u"P1");
    EXPECT_EQ(std::u16string(ctx->state->driverName), commontest::kDriver);
    EXPECT_EQ(ctx->state->servedCache, 2u);
    SettingsContext* plain = Keep();
    EXPECT_EQ(plain->state->mutexSwitch, 1u);
    EXPECT_EQ(plain->state->adminSwitch, 1u);
}

TEST_F(ContextOpenTest, PdevRequestIsStoredAsItsMode) {
    // The request mode is only an input. The state holds STG_MODE_PDEV, so later comparisons must
    // use that value.
    SettingsContext* ctx = Keep(0, STG_MODE_PDEV_REQUEST);
    EXPECT_EQ(ctx->state->mode, STG_MODE_PDEV);
}

TEST_F(ContextOpenTest, ConversionSwitchAddsItsModeBit) {
    // The switch is global and is read by the open, which adds its bit to the requested mode. It
    // has to be set back to 0 below, or later opens in this process would carry the bit too.
    StgSetConversionSwitch(1);
    SettingsContext* ctx = Keep(0, STG_MODE_UI);
    EXPECT_EQ(ctx->state->mode, STG_MODE_UI | STG_MODE_CONVERSION);
    StgSetConversionSwitch(0);
}

TEST_F(ContextOpenTest, FontListsAndTheModelListEntry) {
    SettingsContext* ctx = Keep();
    EXPECT_NE(StgFindModelListEntry(ctx, StgGetFallbackDriverName(ctx)), nullptr);
    std::u16string upper = StgGetFallbackDriverName(ctx);
    // Only ASCII a to z are changed, so the fallback name needs at least one such letter for the
    // second lookup to use a different name.
    for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    EXPECT_EQ(StgFindModelListEntry(ctx, upper.c_str()), nullptr);  // names compare exactly
    EXPECT_EQ(StgFindModelListEntry(ctx, nullptr), nullptr);
}

TEST_F(ContextOpenTest, OutOfMemoryAnywhereFailsTheOpenAndLeaksNothing) {
    StgReleaseSettingsContext(Open(), STG_RELEASE_DESTROY);  // the template is made once, first
    long before = plattest::LiveHeapBlocks();
    int failures = 0;
    // Each round makes allocation n fail and then turns the failure off before releasing or
    // counting, so that those steps run normally.
    for (int n = 1; n <= 60; ++n) {
        plattest::FailAllocationAfter(n);
        SettingsContext* ctx = Open();
        plattest::FailAllocationAfter(0);
        // An open may survive a failed allocation, but then it must still have its buffer and
        // state. Otherwise it returns null and must have freed whatever it had made.
        if (ctx) {
            EXPECT_NE(ctx->buffer, nullptr);
            EXPECT_NE(ctx->state, nullptr);
            StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        } else {
            ++failures;
        }
        EXPECT_EQ(plattest::LiveHeapBlocks(), before) << "after failing allocation " << n;
    }
    // Without this the test would also pass if the injected failures never reached the open.
    EXPECT_GT(failures, 10);
}

// Each of the first 400 allocations of an open fails in turn: among them every control list
// of the dialog table copy, whose failure fails the open. A failed copy frees its own lists
// only, never one of the template's, and the template's records keep their lists.
TEST_F(ContextOpenTest, AFailedControlListCopyFreesNoListOfTheTemplate) {
    StgReleaseSettingsContext(Open(), STG_RELEASE_DESTROY);
    const DialogTable* tmpl = StgGetTemplateContext()->dialogTable;
    ASSERT_NE(tmpl, nullptr);
    std::vector<const ControlRecord*> lists;
    // The list pointers are taken before any failure, so that a list replaced or cleared in the
    // template is noticed at the end.
    for (int i = 0; i < tmpl->count; ++i) lists.push_back(tmpl->dialogs[i].controls);
    ASSERT_NE(lists[0], nullptr);
    // A copy by value, because comparing pointers alone would not reveal a list that was freed or
    // overwritten in place.
    const ControlRecord first = lists[0][0];
    long before = plattest::LiveHeapBlocks();
    int failures = 0;
    for (int n = 1; n <= 400; ++n) {
        plattest::FailAllocationAfter(n);
        SettingsContext* ctx = Open();
        plattest::FailAllocationAfter(0);
        if (ctx) {
            // A context that did open must own its control lists. Sharing one would let its
            // release free the template's.
            for (int i = 0; i < tmpl->count; ++i) EXPECT_NE(ctx->dialogTable->dialogs[i].controls, lists[size_t(i)]);
            StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        } else {
            ++failures;
        }
        EXPECT_EQ(plattest::LiveHeapBlocks(), before) << "after failing allocation " << n;
    }
    // One failure for each dialog's list plus at least one more shows that the loop got through
    // the whole dialog copy.
    EXPECT_GT(failures, tmpl->count);
    for (int i = 0; i < tmpl->count; ++i) EXPECT_EQ(tmpl->dialogs[i].controls, lists[size_t(i)]) << tmpl->dialogs[i].id;
    EXPECT_EQ(std::memcmp(&lists[0][0], &first, sizeof first), 0);
}

// ---- The cache ----

class ContextCacheTest : public settingstest::ContextTest {};

// An age of exactly 500 ms still counts as fresh; the next test shows that 501 does not. Reuse
// does not reset the items, so a caller gets the values as they were left.
TEST_F(ContextCacheTest, ReleasedContextComesBackWithinHalfASecond) {
    SettingsContext* first = Open();
    StgSetItemValue(first, 8, 11);
    StgCloseSettingsContext(first);
    plattest::AdvanceTickCount(500);
    SettingsContext* again = Open();
    EXPECT_EQ(again, first);
    EXPECT_EQ(StgGetItemValue(again, 8, nullptr), 11u);  // the values the first caller left
    StgReleaseSettingsContext(again, STG_RELEASE_DESTROY);
}

TEST_F(ContextCacheTest, OlderEntriesAreDestroyedByTheNextOpen) {
    SettingsContext* old = Open();
    StgSetItemValue(old, 8, 11);
    StgCloseSettingsContext(old);
    plattest::AdvanceTickCount(501);
    SettingsContext* fresh = Open();
    // The value is compared and not the pointer, because the new context may be given the memory
    // of the destroyed one.
    EXPECT_NE(StgGetItemValue(fresh, 8, nullptr), 11u);
    EXPECT_EQ(StgFlushContextCache(1), 0);  // the old one went with the open
    StgReleaseSettingsContext(fresh, STG_RELEASE_DESTROY);
}

TEST_F(ContextCacheTest, AgeIsMeasuredAcrossTheTickWrap) {
    plattest::SetTickCount(0xfffffff0u);
    SettingsContext* first = Open();
    StgCloseSettingsContext(first);
    // The age is an unsigned 32-bit difference: 0x100 - 0xfffffff0 = 0x110, which is 272.
    // Comparing the ticks by size would put the release in the future.
    plattest::SetTickCount(0x100);  // 272 ms later, after the wrap
    SettingsContext* again = Open();
    EXPECT_EQ(again, first);
    StgCloseSettingsContext(again);
    plattest::SetTickCount(0x100 + 501);
    // With 0 the flush destroys expired entries and returns their number, here one entry aged 501
    // ms. With 1 it also takes fresh ones, as the other tests use it.
    EXPECT_EQ(StgFlushContextCache(0), 1);
}

// Each context carries its own mark in item 8, since a destroyed context's memory
// may come back for the next one.
TEST_F(ContextCacheTest, ThirdReleaseDisplacesTheOldest) {
    SettingsContext* a = Open();
    SettingsContext* b = Open(STG_OPEN_REUSE_CACHED | 2);
    SettingsContext* c = Open(STG_OPEN_REUSE_CACHED | 3);
    StgSetItemValue(a, 8, 1);
    StgSetItemValue(b, 8, 2);
    StgSetItemValue(c, 8, 3);
    StgCloseSettingsContext(b);
    plattest::AdvanceTickCount(10);
    StgCloseSettingsContext(a);
    plattest::AdvanceTickCount(10);
    StgCloseSettingsContext(c);  // b is the oldest
    // There are two slots. The closes come at ticks 0, 10 and 20 for b, a and c, so c takes b's
    // place. The first two opens get a and c in either order, hence the sum 1 + 3 = 4, and the
    // third has to be built.
    SettingsContext* got[3] = {Open(), Open(), Open()};
    EXPECT_EQ(StgGetItemValue(got[0], 8, nullptr) + StgGetItemValue(got[1], 8, nullptr), 4u);  // a and c
    EXPECT_NE(StgGetItemValue(got[2], 8, nullptr), 2u);  // b is gone
    for (SettingsContext* ctx : got) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
}

TEST_F(ContextCacheTest, EqualTicksDisplaceTheFirstSlot) {
    SettingsContext* a = Open();
    SettingsContext* b = Open(STG_OPEN_REUSE_CACHED | 2);
    SettingsContext* c = Open(STG_OPEN_REUSE_CACHED | 3);
    StgSetItemValue(a, 8, 1);
    StgSetItemValue(b, 8, 2);
    StgSetItemValue(c, 8, 3);
    StgCloseSettingsContext(a);
    StgCloseSettingsContext(b);
    StgCloseSettingsContext(c);  // same tick: a, in the first slot, goes
    // After the displacement c is in the first slot and b in the second. The search starts at the
    // first slot, so c comes out before b.
    SettingsContext* got1 = Open();
    SettingsContext* got2 = Open();
    EXPECT_EQ(StgGetItemValue(got1, 8, nullptr), 3u);
    EXPECT_EQ(StgGetItemValue(got2, 8, nullptr), 2u);
    StgReleaseSettingsContext(got1, STG_RELEASE_DESTROY);
    StgReleaseSettingsContext(got2, STG_RELEASE_DESTROY);
}

TEST_F(ContextCacheTest, JobBinderPassThroughModesAreNeverCached) {
    for (DWORD mode : {0u, 1u, 2u, 3u}) {
        SettingsContext* ctx = Open();
        StgSetItemValue(ctx, 704, mode);
        StgCloseSettingsContext(ctx);
        // An odd value in item 704 makes the close destroy the context: 1 and 3 leave nothing to
        // flush, 0 and 2 leave one entry. The flush also empties the cache for the next round.
        EXPECT_EQ(StgFlushContextCache(1), (mode & 1) ? 0 : 1) << mode;
    }
}

TEST_F(ContextCacheTest, DevcapsTableIsSeparateFromTheOthers) {
    SettingsContext* caps = Open(0, STG_MODE_DEVCAPS);
    StgReleaseSettingsContext(caps, STG_RELEASE_CACHE);  // into table 2
    // The release kind picks the table a context goes into, while the open's mode picks the table
    // that is searched. A devcaps open therefore does not find the context stored in table 2,
    // although its mode matches.
    SettingsContext* asked = Open(0, STG_MODE_DEVCAPS);
    EXPECT_NE(asked, caps);
    StgReleaseSettingsContext(asked, STG_RELEASE_CACHE_DEVCAPS);  // into table 1
    SettingsContext* other = Open(0, STG_MODE_DEVCAPS | 0);
    EXPECT_EQ(other, asked);
    StgReleaseSettingsContext(other, STG_RELEASE_CACHE_DEVCAPS);
    SettingsContext* driverApi = Open(0, STG_MODE_DRIVER_API);
    EXPECT_NE(driverApi, asked);
    StgReleaseSettingsContext(driverApi, STG_RELEASE_DESTROY);
    // One is caps, still in table 2 because its mode did not suit the driver API open, and the
    // other is asked in table 1.
    EXPECT_EQ(StgFlushContextCache(1), 2);
}

TEST_F(ContextCacheTest, ModeAndPrinterMustMatch) {
    HANDLE second = AddPrinter(u"P2");
    SettingsContext* ctx = Open();
    StgCloseSettingsContext(ctx);
    SettingsContext* otherMode = Open(0, STG_MODE_CONFLICT_API);
    EXPECT_NE(otherMode, ctx);
    SettingsContext* otherPrinter = Open(0, STG_MODE_DRIVER_API, second);
    EXPECT_NE(otherPrinter, ctx);
    // The two opens that did not match must have left the entry where it was.
    SettingsContext* same = Open();
    EXPECT_EQ(same, ctx);
    for (SettingsContext* c : {otherMode, otherPrinter, same}) StgReleaseSettingsContext(c, STG_RELEASE_DESTROY);
}

TEST_F(ContextCacheTest, FlagsDecideWhetherAnotherHandleOrAKindMayReuse) {
    HANDLE other = OpenPrinter(u"P1");
    ASSERT_NE(other, nullptr);
    SettingsContext* ctx = Open();
    StgCloseSettingsContext(ctx);
    SettingsContext* flagged = Open(STG_OPEN_NO_MUTEX | STG_OPEN_SKIP_ADMIN);  // 0x300: low bits set, no 0x800
    EXPECT_NE(flagged, ctx);
    // This handle is for the same printer P1, so the name alone is not enough for reuse without
    // flags.
    SettingsContext* otherHandle = Open(0, STG_MODE_DRIVER_API, other);
    EXPECT_NE(otherHandle, ctx);
    // 0x1b00 holds the 0x300 that failed above together with 0x800 and 0x1000. With these the
    // entry is given out although the handle differs.
    SettingsContext* any = Open(0x1b00, STG_MODE_DRIVER_API, other);
    EXPECT_EQ(any, ctx);
    EXPECT_EQ(any->printer, other);  // it now uses the caller's handles
    EXPECT_EQ(any->printer2, other);
    for (SettingsContext* c : {flagged, otherHandle, any}) StgReleaseSettingsContext(c, STG_RELEASE_DESTROY);
}

TEST_F(ContextCacheTest, SilentDocumentPropertiesWantTheSameRequestWord) {
    SettingsContext* one = Open(0, STG_MODE_DOCPROP_SILENT, nullptr, 1);
    StgCloseSettingsContext(one);
    SettingsContext* two = Open(0, STG_MODE_DOCPROP_SILENT, nullptr, 2);
    EXPECT_NE(two, one);
    StgCloseSettingsContext(two);
    SettingsContext* again = Open(0, STG_MODE_DOCPROP_SILENT, nullptr, 2);
    EXPECT_EQ(again, two);
    // Word 2 was refused the context opened with word 1, yet word 5 receives it, so the match is
    // not plain equality of the words.
    SettingsContext* anyWord = Open(0, STG_MODE_DOCPROP_SILENT, nullptr, 5);
    EXPECT_EQ(anyWord, one);
    StgReleaseSettingsContext(again, STG_RELEASE_DESTROY);
    StgReleaseSettingsContext(anyWord, STG_RELEASE_DESTROY);
}

TEST_F(ContextCacheTest, OtherReleaseKindsDestroy) {
    StgReleaseSettingsContext(Open(), 1);
    StgReleaseSettingsContext(Open(), STG_RELEASE_DESTROY);
    EXPECT_EQ(StgFlushContextCache(1), 0);
    // The high half of the release kind is ignored, so this one is cached like a plain
    // STG_RELEASE_CACHE.
    StgReleaseSettingsContext(Open(), 0x10000 | STG_RELEASE_CACHE);  // only the low half counts
    EXPECT_EQ(StgFlushContextCache(1), 1);
    EXPECT_EQ(StgFlushContextCache(1), 0);
}

TEST_F(ContextCacheTest, DetachDestroysEveryCachedContext) {
    StgCloseSettingsContext(Open());
    // One entry goes into each table, so the detach has to clear both.
    StgReleaseSettingsContext(Open(0, STG_MODE_DEVCAPS), STG_RELEASE_CACHE_DEVCAPS);
    long withCache = plattest::LiveHeapBlocks();
    CmnProcessDetach();
    EXPECT_LT(plattest::LiveHeapBlocks(), withCache);
    EXPECT_EQ(StgFlushContextCache(1), 0);
    // Attaches the module again for whatever runs after this test in the same process.
    CmnProcessAttach();
}

// ---- Flavours ----

class ContextFlavourTest : public settingstest::ContextTest {};

TEST_F(ContextFlavourTest, RenderingContextsShareTheTemplatesDialogs) {
    CmnSetFlavourForTest(CMN_FLAVOUR_RENDER);
    SettingsContext* render = Keep(0, STG_MODE_PDEV_REQUEST);
    // The rendering context borrows the template's table, so its release must leave that table
    // alone. The UI flavour gets its own copy with all 79 dialogs.
    EXPECT_EQ(render->dialogTable, StgGetTemplateContext()->dialogTable);
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    SettingsContext* ui = Keep(0, STG_MODE_UI);
    EXPECT_NE(ui->dialogTable, StgGetTemplateContext()->dialogTable);
    ASSERT_NE(ui->dialogTable, nullptr);
    EXPECT_EQ(ui->dialogTable->count, 79);
}

TEST_F(ContextFlavourTest, EachFlavourOpensAndReleasesEveryKind) {
    // The model image stays in the module's list once the first context has entered it.
    StgReleaseSettingsContext(Open(), STG_RELEASE_DESTROY);
    for (CmnFlavour flavour : {CMN_FLAVOUR_UI, CMN_FLAVOUR_RENDER, CMN_FLAVOUR_SETTINGS}) {
        CmnSetFlavourForTest(flavour);
        // Counted anew for each flavour, so a leak is reported under the flavour that caused it.
        long before = plattest::LiveHeapBlocks();
        for (DWORD kind : {0u, 1u, 3u, 4u}) {
            SettingsContext* ctx = Open(kind | STG_OPEN_REUSE_CACHED, STG_MODE_UI);
            ASSERT_NE(ctx, nullptr) << flavour << " kind " << kind;
            StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        }
        EXPECT_EQ(plattest::LiveHeapBlocks(), before) << flavour;
    }
}

}  // namespace
