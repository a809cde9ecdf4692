// The frame of the feature modules: each context's list with its storage, broadcasts
// in module order until one module answers, the judge hooks, and the events that
// bracket a context's life.
#include <cstring>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

// What the spies saw, in order.
struct Heard {
    // Index of the module in the list, taken from the template argument of the spy.
    int module;
    int32_t event;
    // Only compared with null later, since the block may be freed by the time a test looks at the
    // entry.
    void* storage;
    // This and the next field are taken while the event runs, because they are to show the order
    // of steps inside creation and destruction, which can't be seen afterwards.
    bool chaptersEmpty;
    bool imagesEmpty;
};
// The handlers are plain function pointers without room for a test's own data, so they record into
// globals, which SetUp clears for each test.
std::vector<Heard> g_heard;
std::vector<std::pair<int, WORD>> g_commands;

bool ImagesEmpty(SettingsContext* ctx) {
    for (void* image : ctx->state->presetImages) {
        if (image) return false;
    }
    return true;
}

// A handler isn't told which module it is called for, so the index is a template argument and
// every spied module gets a function of its own. Returning 0 lets the broadcast go on to the next
// module.
template <int Module>
int SpyEvent(SettingsContext* ctx, int32_t event, void*, void* storage) {
    g_heard.push_back({Module, event, storage, ctx->state->chapters == nullptr, ImagesEmpty(ctx)});
    // The storage is still there to use while the module hears of the list going.
    if (storage) static_cast<BYTE*>(storage)[7] = 1;
    return 0;
}

template <int Module>
int SpyCommand(SettingsContext*, WORD command, void*) {
    g_commands.push_back({Module, command});
    return 0;
}

// A result other than 0 counts as an answer and ends the broadcast.
int AnswerAll(SettingsContext*, int32_t, void*, void*) { return 1; }
int AnswerCommand(SettingsContext*, WORD, void*) { return 1; }
int NoEvent(SettingsContext*, int32_t, void*, void*) { return 0; }

// Tests spy in two ways: they overwrite handlers in the records of one open context through
// Module(), or they install a changed table with UseSpyTable before opening one, which is needed
// to hear the event of the list's creation.
class FeatureModulesTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        MakeDirs(u"C:\\_vdlx");
        g_heard.clear();
        g_commands.clear();
    }
    void TearDown() override {
        // The spy table is a member of this fixture, so it must not stay installed once the
        // fixture is gone.
        ExtSetModuleTableForTest(nullptr, 0);
        ContextTest::TearDown();
    }

    // The static table with spies on the event and command slots of every module.
    void UseSpyTable() {
        int count = 0;
        const FeatureModule* table = ExtGetModuleTable(&count);
        // The copy below takes EXT_MODULE_COUNT records whatever the table holds, so the count has
        // to match first.
        ASSERT_EQ(count, EXT_MODULE_COUNT);
        std::memcpy(spies_, table, sizeof spies_);
        // Modules 0, 4 and 9 are the first, the one with storage and the last; the other modules
        // keep their real handlers.
        spies_[0].event = &SpyEvent<0>;
        spies_[4].event = &SpyEvent<4>;
        spies_[9].event = &SpyEvent<9>;
        spies_[9].command = &SpyCommand<9>;
        ExtSetModuleTableForTest(spies_, EXT_MODULE_COUNT);
    }

    static FeatureModule& Module(SettingsContext* ctx, int index) {
        return ctx->state->featureModules->records[index];
    }

    std::vector<int32_t> EventsOf(int module) {
        std::vector<int32_t> events;
        for (const Heard& h : g_heard) {
            if (h.module == module) events.push_back(h.event);
        }
        return events;
    }

    void WriteCmm(int count, int max) {
        // A context is needed here only for its language code, which names the INI section that
        // holds the counters.
        SettingsContext* probe = Keep();
        std::u16string section = StgGetLanguageCode(probe);
        std::string text = "[" + testkit::Utf8(section) + "]\r\nCmmCount=" + std::to_string(count) + "\r\n";
        if (max >= 0) text += "CmmMax=" + std::to_string(max) + "\r\n";
        WriteFile(u"C:\\_vdlx\\Durno.ini", text);
    }

    FeatureModule spies_[EXT_MODULE_COUNT];
};

TEST_F(FeatureModulesTest, EveryContextOwnsTheTenModulesWithTheirStorage) {
    SettingsContext* a = Keep();
    SettingsContext* b = Keep(2);
    ASSERT_NE(a->state->featureModules, nullptr);
    ASSERT_EQ(a->state->featureModules->count, EXT_MODULE_COUNT);
    EXPECT_NE(a->state->featureModules->records, b->state->featureModules->records);
    for (int i = 0; i < EXT_MODULE_COUNT; ++i) {
        // Module 4 is the only one with storage; the others are called with null.
        EXPECT_EQ(Module(a, i).storage != nullptr, i == 4) << i;
        EXPECT_EQ(Module(a, i).dialogHook(a, nullptr, nullptr, 0, 0, 0, nullptr), 0) << i;
    }
    EXPECT_NE(Module(a, 4).storage, Module(b, 4).storage);
    // SpyEvent writes to byte 7 of the storage, the last one of these 8.
    EXPECT_EQ(GlobalSize(Module(a, 4).storage), 8u);
}

TEST_F(FeatureModulesTest, ChapterModuleLetsOnlyChapterItemsBeStoredByName) {
    SettingsContext* ctx = Keep();
    Module(ctx, 9).event = &SpyEvent<9>;
    for (int32_t event : {EXT_EVENT_SAVE_ITEM_BY_NAME, EXT_EVENT_LOAD_ITEM_BY_NAME}) {
        const struct {
            WORD item;
            int32_t skip;
            size_t heard;  // events that reached module 9
        } cases[] = {{54, 1, 0}, {996, 0, 1}, {1009, 0, 1}, {1010, 1, 0}};
        // Items 996 and 1009 pass with skip at 0 and travel on to module 9. Items 54 and 1010 are
        // marked to be skipped, and the broadcast ends before module 9 hears of them.
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(event) + ": item " + std::to_string(c.item));
            g_heard.clear();
            ExtItemOffer offer{2, StgFindItem(ctx, c.item), 0};
            StgBroadcastEvent(ctx, event, &offer);
            EXPECT_EQ(offer.skip, c.skip);
            EXPECT_EQ(g_heard.size(), c.heard);
        }
    }
}

TEST_F(FeatureModulesTest, BroadcastsStopAtTheFirstModuleThatAnswers) {
    SettingsContext* ctx = Keep();
    Module(ctx, 2).command = &SpyCommand<2>;
    Module(ctx, 5).command = &AnswerCommand;
    Module(ctx, 8).command = &SpyCommand<8>;
    // Module 2 hears the command and passes it on, module 5 answers, and so module 8 is not asked.
    StgBroadcastCommand(ctx, 303);
    EXPECT_EQ(g_commands, (std::vector<std::pair<int, WORD>>{{2, 303}}));

    Module(ctx, 3).event = &AnswerAll;
    Module(ctx, 1).event = &SpyEvent<1>;
    Module(ctx, 6).event = &SpyEvent<6>;
    // The same with events: module 1 hears it, module 3 answers and module 6 stays out.
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_REPLACED, nullptr);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].module, 1);
}

TEST_F(FeatureModulesTest, ACommandNoModuleHandlesChangesNothing) {
    SettingsContext* ctx = Keep();
    Module(ctx, 9).command = &SpyCommand<9>;
    SettingsBuffer before;
    // The whole settings buffer is kept for a bytewise comparison; the change word is compared on
    // its own.
    std::memcpy(&before, ctx->buffer, sizeof before);
    DWORD word = StgGetChangeWord(ctx);
    StgBroadcastCommand(ctx, 555);
    EXPECT_EQ(g_commands, (std::vector<std::pair<int, WORD>>{{9, 555}}));  // every module was asked
    EXPECT_EQ(std::memcmp(&before, ctx->buffer, sizeof before), 0);
    EXPECT_EQ(StgGetChangeWord(ctx), word);
}

TEST_F(FeatureModulesTest, AnUnansweredEventKeepsTheSendersPreset) {
    SettingsContext* ctx = Keep();
    Module(ctx, 4).event = &NoEvent;
    // The sender puts in the value it wants to find if nobody answers, so silence from module 4
    // reads as 1.
    ExtAnswer answer{1};
    StgBroadcastEvent(ctx, EXT_EVENT_LOAD_MODULE_DATA, &answer);
    EXPECT_EQ(answer.answer, 1);
}

TEST_F(FeatureModulesTest, JudgeHookItemsAreAnsweredByTheirModules) {
    SettingsContext* ctx = Keep();
    // A count of 16 at a limit of 16 makes judgement 1292 give 1; with 3 of 16 further down it
    // gives 0.
    WriteCmm(16, 16);
    const struct {
        WORD item;
        int copies;     // item 12
        int cycle;      // item 411
        int expected;
    } cases[] = {
        {1259, 2, 3, 0}, {1275, 2, 3, 0}, {1292, 2, 3, 1},  {1403, 2, 3, 1}, {1403, 3, 3, 0},
        {1403, -1, 1, 1}, {1403, 1, -1, 0}, {1404, 2, 3, 0}, {1418, 2, 3, 0}, {1258, 2, 3, 0},
    };
    // Judgement 1403 asks whether item 12 is less than item 411: 2 and 3 give 1, while 3 and 3
    // give 0. The other items in the table don't depend on the two values.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " " + std::to_string(c.copies) + "/" + std::to_string(c.cycle));
        // A negative number is stored as 16 bits, so -1 becomes 65535. The judgement has to read
        // it back as signed: -1 against 1 gives 1, where an unsigned comparison would give 0.
        StgSetItemValue(ctx, 12, uint64_t(uint16_t(c.copies)));
        StgSetItemValue(ctx, 411, uint64_t(uint16_t(c.cycle)));
        EXPECT_EQ(ExtEvalModuleCondition(ctx, c.item), c.expected);
    }
    WriteCmm(3, 16);
    EXPECT_EQ(ExtEvalModuleCondition(ctx, 1292), 0);
    WriteCmm(16, -1);  // "CmmMax" absent counts as 16
    EXPECT_EQ(ExtEvalModuleCondition(ctx, 1292), 1);
}

TEST_F(FeatureModulesTest, ModulesHearOfTheListAfterTheResetAndBeforeTheirStorageGoes) {
    // The table must be in place before Open, since the modules hear of their creation while the
    // context is being opened.
    UseSpyTable();
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    // The defaults pass and the printer's stored items also tell what they did; only the
    // list events count here.
    std::erase_if(g_heard, [](const Heard& h) {
        return h.event == EXT_EVENT_ITEMS_FROM_DEVMODE || h.event == EXT_EVENT_ITEMS_LOADED;
    });
    ASSERT_EQ(g_heard.size(), 3u);  // modules 0, 4 and 9 heard event 1
    for (const Heard& h : g_heard) {
        EXPECT_EQ(h.event, EXT_EVENT_MODULES_CREATED);
        EXPECT_TRUE(h.chaptersEmpty);
        EXPECT_TRUE(h.imagesEmpty);
        EXPECT_EQ(h.storage != nullptr, h.module == 4);
    }
    g_heard.clear();
    // Counted before the two allocations below, so the last check passes only if those two and at
    // least one older block are freed.
    long blocks = plattest::LiveHeapBlocks();
    // Chapters and an image are planted so that finding both empty in the next event proves that
    // they were cleared before the modules were told.
    ctx->state->chapters = static_cast<ChapterEntry*>(StgAllocZero(40));
    ctx->state->presetImages[3] = StgAllocZero(100);
    StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    ASSERT_EQ(g_heard.size(), 3u);
    for (const Heard& h : g_heard) {
        EXPECT_EQ(h.event, EXT_EVENT_MODULES_DESTROYING);
        EXPECT_TRUE(h.chaptersEmpty);
        EXPECT_TRUE(h.imagesEmpty);
    }
    // The spies report in module order 0, 4, 9, so entry 1 is module 4, whose storage must still
    // exist at that moment.
    EXPECT_NE(g_heard[1].storage, nullptr);
    EXPECT_LT(plattest::LiveHeapBlocks(), blocks);  // the context and all it held went
}

TEST_F(FeatureModulesTest, FailedAllocationsLeaveModulesOutButJudgementsWork) {
    UseSpyTable();
    SettingsContext* ctx = Keep();
    // 2 is less than 3, so judgement 1403 should give 1 even when no module list exists.
    StgSetItemValue(ctx, 12, 2);
    StgSetItemValue(ctx, 411, 3);

    // No list: broadcasts reach nobody, judge hooks still answer.
    StgDestroyFeatureModules(ctx);
    g_heard.clear();
    g_commands.clear();  // the load of the printer's items asked for the lock snapshot
    // The argument tells which allocation fails: the first is the list, the second the record
    // array and the third the storage of module 4. Passing 0 ends the failures, so later
    // allocations work again.
    plattest::FailAllocationAfter(1);
    StgCreateFeatureModules(ctx);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(ctx->state->featureModules, nullptr);
    StgBroadcastEvent(ctx, EXT_EVENT_SETTINGS_REPLACED, nullptr);
    StgBroadcastCommand(ctx, 901);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(ExtEvalModuleCondition(ctx, 1403), 1);

    // No record array: an empty list.
    plattest::FailAllocationAfter(2);
    StgCreateFeatureModules(ctx);
    plattest::FailAllocationAfter(0);
    ASSERT_NE(ctx->state->featureModules, nullptr);
    EXPECT_EQ(ctx->state->featureModules->count, 0);
    EXPECT_TRUE(g_heard.empty());
    StgDestroyFeatureModules(ctx);

    // No storage for module 4: it is asked with a null storage.
    plattest::FailAllocationAfter(3);
    StgCreateFeatureModules(ctx);
    plattest::FailAllocationAfter(0);
    // Exactly one entry, because g_heard was last cleared before the first failure and the missing
    // and the empty list since then told nobody.
    ASSERT_EQ(EventsOf(4), std::vector<int32_t>{EXT_EVENT_MODULES_CREATED});
    for (const Heard& h : g_heard) EXPECT_EQ(h.storage, nullptr);
    EXPECT_EQ(ctx->state->featureModules->count, EXT_MODULE_COUNT);
}

TEST_F(FeatureModulesTest, ACachedContextHearsItsBirthAndDeathOnce) {
    UseSpyTable();
    SettingsContext* first = Open();
    std::erase_if(g_heard, [](const Heard& h) {
        return h.event == EXT_EVENT_ITEMS_FROM_DEVMODE || h.event == EXT_EVENT_ITEMS_LOADED;
    });
    StgCloseSettingsContext(first);
    // 400 ticks after closing, the context is still cached, so Open returns the same pointer and
    // the modules hear no second creation.
    plattest::AdvanceTickCount(400);
    SettingsContext* again = Open();
    EXPECT_EQ(again, first);
    EXPECT_EQ(EventsOf(0), std::vector<int32_t>{EXT_EVENT_MODULES_CREATED});
    StgCloseSettingsContext(again);
    plattest::AdvanceTickCount(501);
    // After 501 ticks it is old enough for the flush to destroy it, which is when the modules hear
    // the second event. The next flush finds nothing left and adds no event.
    EXPECT_EQ(StgFlushContextCache(0), 1);
    EXPECT_EQ(EventsOf(0), (std::vector<int32_t>{EXT_EVENT_MODULES_CREATED, EXT_EVENT_MODULES_DESTROYING}));
    EXPECT_EQ(StgFlushContextCache(1), 0);
    EXPECT_EQ(EventsOf(0).size(), 2u);
}

}  // namespace
