// The values of the PJL command table that the current settings allow, the
// administrator locks that fix them, and the chains they are filtered with.
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

class CommandValuesTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
    }
    // The allowed values with room for all of them.
    std::vector<int32_t> Values(WORD item, int skipOff = 0) {
        int32_t values[64] = {}, count = -1;
        EXPECT_EQ(MdlGetCommandValues(ctx_, item, 64, values, &count, skipOff), 0);
        return std::vector<int32_t>(values, values + (count > 0 ? count : 0));
    }
    void Set(WORD item, uint64_t value) { StgSetItemValue(ctx_, item, value); }

    SettingsContext* ctx_ = nullptr;
};

using V = std::vector<int32_t>;

// COLLATE: SORT with a hard disk (or enough memory), SHIFT also needs the finisher,
// OFF is always there.
TEST_F(CommandValuesTest, CollateOffersTheValuesItsConditionsAllow) {
    EXPECT_EQ(Values(119), V({0}));
    EXPECT_EQ(Values(119, 1), V());
    Set(10070, 1);
    EXPECT_EQ(Values(119), V({1, 0}));
    Set(10058, 1);
    EXPECT_EQ(Values(119), V({1, 4, 0}));
    EXPECT_EQ(Values(119, 1), V({1, 4}));
    EXPECT_EQ(MdlListCommandValues(ctx_, 119, 0, nullptr, nullptr), 1);

    int32_t one[1] = {-5}, count = 0;
    EXPECT_EQ(MdlGetCommandValues(ctx_, 119, 1, one, &count, 1), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(one[0], -5);  // nothing copied into a short array
    EXPECT_EQ(MdlGetCommandValues(ctx_, 119, 5, nullptr, &count, 0), 1);
    EXPECT_EQ(count, 3);
    // No command for the item, or one without a value list: no values.
    count = 9;
    EXPECT_EQ(MdlGetCommandValues(ctx_, 0, 5, one, &count, 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(MdlGetCommandValues(ctx_, 12, 5, one, &count, 0), 0);  // COPIES: values of the node
    EXPECT_EQ(MdlGetCommandValues(ctx_, 10012, 5, one, &count, 0), 0);
    EXPECT_EQ(count, 0);
}

// Hidden entries without a condition of their own only turn values back into text:
// OUTBIN's "OPTIONALOUTPUTBIN1", PAPER's user sizes and NUP's second "2IN1P1" are never
// offered, while BINDING's hidden entries follow their condition.
TEST_F(CommandValuesTest, EntriesThatAreNeverOfferedAreLeftOut) {
    EXPECT_EQ(Values(53), V({2, 4}));
    EXPECT_EQ(Values(46), V({1024, 8, 9, 11, 70, 43, 12, 13, 88, 1, 5, 6, 3, 448}));
    EXPECT_EQ(Values(92, 1), V({1, 2, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102}));
    EXPECT_EQ(Values(94), V());
    Set(58, 1);
    EXPECT_EQ(Values(94), V({3, 2, 1, 19, 18, 17, 22, 21, 20}));
    char names[64];
    int32_t size = 0;
    EXPECT_EQ(MdlGetCommandValueNames(ctx_, 53, int32_t(sizeof names), names, &size), 0);
    EXPECT_EQ(std::string(names, size_t(size)), std::string("UPPER\0LOWER\0", 13));
}

TEST_F(CommandValuesTest, ALockFixesTheCommandsOnlyValue) {
    Set(10020, 1);  // TRAY3 and TRAY4 installed
    EXPECT_EQ(Values(13), V({7, 1, 3, 2, 256}));
    Set(1202, 3);
    EXPECT_EQ(Values(13), V({7, 1, 3, 2, 256}));  // the value alone does not lock
    Set(10419, 1);
    EXPECT_EQ(Values(13), V({3}));
    // A locked value that the list does not have leaves the list as it is.
    Set(1202, 99);
    EXPECT_EQ(Values(13), V({7, 1, 3, 2, 256}));
    const MdlLockedValueRow* rows = MdlGetLockedValueTable();
    ASSERT_EQ(MdlGetLockedValueCount(), 8);
    EXPECT_EQ(rows[0].commandItem, 13);
    EXPECT_EQ(rows[3].lockBitItem, 10422);
    EXPECT_EQ(rows[7].lockedValueItem, 1209);
}

TEST_F(CommandValuesTest, NupLockKeepsTheLockedKind) {
    const V all = {1, 2, 33, 37, 34, 38, 65, 69, 66, 70, 97, 101, 98, 102, 0};
    EXPECT_EQ(Values(92), all);
    Set(10418, 1);  // some lock, but not the N-up kind
    EXPECT_EQ(Values(92), all);
    Set(10421, 1);
    Set(1204, 2);
    EXPECT_EQ(Values(92), V({33, 37, 34, 38}));
    Set(1204, 4);
    EXPECT_EQ(Values(92), V({97, 101, 98, 102}));
    Set(10422, 1);  // every kind allowed, but N-up stays on
    EXPECT_EQ(Values(92), V(all.begin(), all.end() - 1));
}

TEST_F(CommandValuesTest, NamesAreZeroSeparatedWithAFinalZero) {
    char buffer[32];
    int32_t size = 0;
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MdlGetCommandValueNames(ctx_, 58, 32, buffer, &size), 0);  // DUPLEX without the duplex unit
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::string(buffer, 5), std::string("OFF\0\0", 5));
    Set(10014, 1);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MdlGetCommandValueNames(ctx_, 58, 8, buffer, &size), 0);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(std::string(buffer, 9), std::string("ON\0OFF\0\0x", 9));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(MdlGetCommandValueNames(ctx_, 58, 7, buffer, &size), 1);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(MdlGetCommandValueNames(ctx_, 58, 100, nullptr, &size), 1);
    EXPECT_EQ(size, 8);
    // The off value of a list counts among the names.
    EXPECT_EQ(MdlGetCommandValueNames(ctx_, 119, 32, buffer, &size), 0);
    EXPECT_EQ(std::string(buffer, size_t(size)), std::string("OFF\0", 5));
    EXPECT_EQ(MdlGetCommandValueNames(ctx_, 10012, 32, buffer, &size), 0);
    EXPECT_EQ(size, 0);
}

TEST_F(CommandValuesTest, ShortMemoryIsMinusOne) {
    int32_t values[8], count = 7, size = 7;
    char names[32];
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(MdlGetCommandValues(ctx_, 119, 8, values, &count, 0), -1);
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(MdlGetCommandValueNames(ctx_, 119, 32, names, &size), -1);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(size, 0);
}

TEST_F(CommandValuesTest, CommandRecordsMatchByItemAndUsage) {
    EXPECT_EQ(MdlFindCommandRecord(ctx_, 0, ~0ull), nullptr);  // FORCEFEED has item 0
    const PjlCommandRecord* collate = MdlFindCommandRecord(ctx_, 119, kPjlQueryValues);
    ASSERT_NE(collate, nullptr);
    EXPECT_STREQ(collate->name, "COLLATE");
    EXPECT_EQ(MdlFindCommandRecord(ctx_, 119, kPjlQueryPrinterOption), collate);
    EXPECT_EQ(MdlFindCommandRecord(ctx_, 8, kPjlQueryPrinterOption), nullptr);  // APLPAGESIZE: job only
    EXPECT_EQ(MdlFindCommandRecord(ctx_, 10012, kPjlQueryValues), nullptr);     // values from the node
    EXPECT_EQ(MdlFindCommandRecord(ctx_, 9999, ~0ull), nullptr);
}

// Elements: {next, flags, item, value}; joiner 1 required, 2 and-next, 0 ends an alternative.
struct Chain {
    std::vector<ConditionChain> terms;
    Chain(std::initializer_list<std::pair<uint32_t, int32_t>> t) {
        for (auto [flags, item] : t) terms.push_back({nullptr, flags, item, 1});
        for (size_t i = 0; i + 1 < terms.size(); ++i) terms[i].next = &terms[i + 1];
    }
    const ConditionChain* first() const { return terms.empty() ? nullptr : &terms[0]; }
};

TEST_F(CommandValuesTest, ChainsReadAndOfOrsWithRequiredTerms) {
    Chain chain({{1, 601}, {0, 602}, {2, 603}, {0, 604}});  // A (1), B (0), C (2), D (0)
    const struct {
        int a, b, c, d;
        BOOL want;
    } cases[] = {
        {0, 1, 1, 1, FALSE}, {1, 1, 0, 0, TRUE}, {1, 0, 1, 0, FALSE},
        {1, 0, 1, 1, TRUE},  {1, 0, 0, 1, FALSE}, {0, 0, 0, 0, FALSE},
    };
    for (const auto& c : cases) {
        Set(601, c.a);
        Set(602, c.b);
        Set(603, c.c);
        Set(604, c.d);
        EXPECT_EQ(MdlEvalConditionChain(ctx_, chain.first()), c.want) << c.a << c.b << c.c << c.d;
    }
    EXPECT_TRUE(MdlEvalConditionChain(ctx_, nullptr));
    EXPECT_TRUE(MdlEvalMappedConditionChain(ctx_, nullptr));
}

// Installed-option items are read as their option-support items; items outside the
// map are passed over.
TEST_F(CommandValuesTest, TheMappedChainReadsTheOptionSupportItems) {
    Chain mapped({{2, 10015}, {0, 9999}});
    Set(10015, 0);
    Set(245, 1);
    EXPECT_TRUE(MdlEvalMappedConditionChain(ctx_, mapped.first()));
    EXPECT_FALSE(MdlEvalConditionChain(ctx_, mapped.first()));
    Set(10015, 1);
    Set(245, 0);
    EXPECT_FALSE(MdlEvalMappedConditionChain(ctx_, mapped.first()));
    // The last id of each row, and the first id behind it.
    Chain edges({{2, 10045}, {2, 10353}, {0, 10354}});
    Set(275, 1);
    Set(510, 1);
    EXPECT_TRUE(MdlEvalMappedConditionChain(ctx_, edges.first()));
    Set(510, 0);
    EXPECT_FALSE(MdlEvalMappedConditionChain(ctx_, edges.first()));
}

// A command whose values are tried by applying them: the trial decides, and the
// settings, their change marks and the change word are all as they were.
TEST_F(CommandValuesTest, AValueTrialLeavesTheSettingsAsTheyWere) {
    ConditionChain sets[2] = {{&sets[1], 0, 56, 1}, {nullptr, 0, 91, 300}};  // item 91 keeps a byte
    PjlValueEntry entries[2] = {{0, 2, "TWO", nullptr, &sets[1], nullptr, nullptr},
                                {0, 1, "ONE", nullptr, &sets[0], nullptr, nullptr}};
    sets[0].next = nullptr;
    PjlValueList list{2, entries};
    PjlCommandRecord record{92, 0, PJLF_OWN_LIST | PJLF_VALUE_TRIAL, PJLU_JOB, PJLK_ENUM, "NUP", nullptr, &list,
                            nullptr};
    StgClearChange(ctx_, ~0u);
    ctx_->state->dirty = 0;
    std::vector<BYTE> before(ctx_->buffer->bytes, ctx_->buffer->bytes + STG_SETTINGS_BUFFER_SIZE);
    uint64_t marks = StgFindItem(ctx_, 56)->stateBits;
    DWORD changeWord = StgGetChangeWord(ctx_);

    EXPECT_FALSE(MdlIsCommandValueAllowed(ctx_, &record, &entries[0]));  // 300 does not fit item 91
    EXPECT_TRUE(MdlIsCommandValueAllowed(ctx_, &record, &entries[1]));

    EXPECT_EQ(std::vector<BYTE>(ctx_->buffer->bytes, ctx_->buffer->bytes + STG_SETTINGS_BUFFER_SIZE), before);
    EXPECT_EQ(StgFindItem(ctx_, 56)->stateBits, marks);
    EXPECT_EQ(StgFindItem(ctx_, 92)->stateBits, marks);
    EXPECT_EQ(StgGetChangeWord(ctx_), changeWord);
    EXPECT_EQ(ctx_->state->dirty, 0u);
    EXPECT_FALSE(MdlIsCommandValueAllowed(ctx_, nullptr, &entries[1]));
    EXPECT_FALSE(MdlIsCommandValueAllowed(ctx_, &record, nullptr));
}

TEST_F(CommandValuesTest, RefreshMarksThePrintQuality) {
    auto* dm = reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx_));
    dm->dmFields = DM_COPIES;
    EXPECT_EQ(MdlRefreshPaperItems(ctx_), 0);
    EXPECT_EQ(dm->dmFields, DWORD(DM_COPIES | DM_PRINTQUALITY));
}

}  // namespace
