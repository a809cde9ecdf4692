// Capability answers that combine settings: mark sheets, watermarks, folding,
// authentication, duplex and N-up types. None of them leaves a setting changed.
#include "tests/settingsapi/caps_fixture.h"

namespace {

// The demo printer with mark sheets, watermarks and authentication: the mark paper
// type is disabled while mark sheets are off.
constexpr char kExtraSettings[] = R"(*OpenUI *QDV_qdmFuncSelectMark: Boolean
*DefaultQDV_qdmFuncSelectMark: False
*CloseUI
*OpenUI *QDV_qdmMarkPaperType: PickOne
*QDV_qdmMarkPaperType QDMMARKPAPERTYPE_1: ""
*QDV_qdmMarkPaperType QDMMARKPAPERTYPE_2: ""
*DefaultQDV_qdmMarkPaperType: QDMMARKPAPERTYPE_1
*CloseUI
*OpenUI *QDV_qdmFuncSelectWaterMark: Boolean
*DefaultQDV_qdmFuncSelectWaterMark: False
*CloseUI
*OpenUI *QDV_qdmPrnFuncAuthenticationMode: Boolean
*DefaultQDV_qdmPrnFuncAuthenticationMode: False
*CloseUI
*OpenUI *QDV_qdmPrnFuncAuthenticationSecureMode: Boolean
*DefaultQDV_qdmPrnFuncAuthenticationSecureMode: False
*CloseUI
*Judge 30=MarkOff: QDV_qdmFuncSelectMark == 0
*Exclusive: { QDV_qdmMarkPaperType MarkOff NULL NULL NULL NULL NULL NULL }
)";

// Item numbers as Set, Get and StgSetItemValue take them. A lock can need two items: kTrayLock
// switches it on and kTrayLockValue holds the tray it leaves.
constexpr WORD kMark = 64, kWmKind = 117, kWmId = 118, kWmCharName = 931;
constexpr WORD kTrayLock = 10419, kTrayLockValue = 1202;
constexpr WORD kDuplexInstalled = 10014, kDuplexLock = 10423, kNupKindLock = 10421;

// Opens the printer with the extra settings above, so each test here starts with mark sheets,
// watermarks and authentication present but off by default.
class CompositeTest : public apitest::CapsTest {
protected:
    void SetUp() override {
        apitest::CapsTest::SetUp();
        OpenWith(kExtraSettings);
    }
};

TEST_F(CompositeTest, MarkSheetNeedsTwoSourcesBesidesAutomatic) {
    std::vector<LONG> sources = Values(2);
    // Automatic selection is one of the listed sources, so three entries are the least that leave
    // two real ones.
    ASSERT_GE(sources.size(), 3u);
    EXPECT_EQ(Caps(23), 1);
    // A tray lock leaves one source: {1}, or automatic selection alone.
    StgSetBuildFeatureForTest(STG_FEATURE_ADMIN_LOCKS, 1);
    // The lock item is set only once the build feature is forced on; the value loop below then
    // moves the lock from one source to the other.
    Set(kTrayLock, 1);
    for (LONG locked : {1, 7}) {
        SCOPED_TRACE(locked);
        Set(kTrayLockValue, uint64_t(locked));
        EXPECT_EQ(Values(2), std::vector<LONG>{locked});
        EXPECT_EQ(Caps(23), 0);
    }
    Set(kTrayLock, 0);
    EXPECT_EQ(Caps(23), 1);
    StgSetBuildFeatureForTest(STG_FEATURE_ADMIN_LOCKS, -1);
}

TEST_F(CompositeTest, MarkPaperTypesWhileTheTypeIsDisabled) {
    ASSERT_EQ(Caps(23), 1);
    Set(kMark, 0);
    // The closing 0 ends the list and is no paper type. While kMark is 0 the MarkOff rule disables
    // the item, and only its default, 1, is left before that 0.
    EXPECT_EQ(Values(56), (std::vector<LONG>{1, 0})) << "the type is disabled while mark sheets are off";
    Set(kMark, 1);
    EXPECT_EQ(Values(56), (std::vector<LONG>{1, 2, 0}));
}

// The demo printer as it ships: its separator sheets are printed on the front, blank or
// on both sides (stored 0, 1 and 2). The capability lists those stored values, and the
// status takes each of them and reads it back, and refuses a type the model does not offer.
class DemoSeparatorTest : public apitest::CapsTest {
protected:
    void SetUp() override {
        apitest::CapsTest::SetUp();
        OpenWith();
    }
    // Status 13 with the type and tray, switched on; the answer of the set.
    LONG SetSeparators(DWORD type, DWORD tray) {
        BYTE record[32] = {};
        // Pairs of byte offset and value; the bytes not named here stay zero.
        const DWORD fields[][2] = {{0, 1}, {4, type}, {8, tray}, {28, 1}};
        for (const auto& f : fields) std::memcpy(record + f[0], &f[1], 4);
        return ApiSetStatus(ctx_, 13, record, nullptr, 0);
    }
    DWORD ReadType() {
        BYTE record[32] = {};
        // The call answers the record size, 32, on success. The type is then read from offset 4,
        // where SetSeparators puts it.
        EXPECT_EQ(ApiGetStatus(ctx_, 13, record, 0), 32);
        DWORD type = 0;
        std::memcpy(&type, record + 4, 4);
        return type;
    }
};

TEST_F(DemoSeparatorTest, TheTypesListedAreTheStoredValuesTheStatusTakes) {
    constexpr DWORD kTray2 = 3;
    EXPECT_EQ(Values(56), (std::vector<LONG>{0, 1, 2, 0}));
    // Ending on 0 matters: the refused type 3 below must leave this last accepted value in item
    // 122.
    for (DWORD type : {1u, 2u, 0u}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(SetSeparators(type, kTray2), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(ReadType(), type);
        EXPECT_EQ(Get(122), uint64_t(type));
    }
    EXPECT_EQ(SetSeparators(3, kTray2), -1) << "a type the model does not offer";
    EXPECT_EQ(Get(122), 0u);
}

TEST_F(CompositeTest, WatermarksWithoutStoredStamps) {
    ASSERT_EQ(Caps(31), 1);
    ASSERT_EQ(PrsGetStampCount(ctx_), 0);
    EXPECT_EQ(Values(32), (std::vector<LONG>{256}));
    // One byte more than a 64-byte name slot, so a write past the slot would replace the last '#'.
    char slot[64 + 1];
    memset(slot, '#', sizeof slot);
    EXPECT_EQ(Caps(33), 1);
    EXPECT_EQ(Caps(33, slot), 1);
    EXPECT_EQ(slot[0], 0);
    EXPECT_EQ(slot[64], '#');
}

TEST_F(CompositeTest, WatermarkValuesAndNamesOfStoredStamps) {
    // Stamp 0 a text stamp, stamp 1 of kind 0.
    Set(kWmKind, 1);
    // A text item takes its string as a pointer carried in the 64-bit value.
    StgSetItemValue(ctx_, kWmCharName, reinterpret_cast<uint64_t>("Confidential"));
    // Saving stores the current watermark settings under the given index, so kind and name have to
    // be set before each save.
    PrsSaveStamp(ctx_, 0);
    Set(kWmKind, 0);
    StgSetItemValue(ctx_, kWmCharName, reinterpret_cast<uint64_t>("Draft"));
    PrsSaveStamp(ctx_, 1);
    ASSERT_EQ(PrsGetStampCount(ctx_), 2);
    // Kind 2 and id 7 differ from what was set for the stamps, so a query that applied a stamp and
    // did not restore the settings would show up in the comparison.
    Set(kWmKind, 2);
    Set(kWmId, 7);
    const std::string before = Settings();

    // Entry 256 comes first, then each stored stamp as its index plus one: stamps 0 and 1 are
    // listed as 1 and 2.
    EXPECT_EQ(Values(32), (std::vector<LONG>{256, 1, 2}));
    // Slots follow the order of the value list: offset 0 belongs to 256, 64 to stamp 0 and 128 to
    // stamp 1.
    std::vector<char> slots(3 * 64, '#');
    ASSERT_EQ(Caps(33), 3);
    ASSERT_EQ(Caps(33, slots.data()), 3);
    EXPECT_STREQ(slots.data(), "");
    EXPECT_STREQ(slots.data() + 64, "Confidential");
    EXPECT_STREQ(slots.data() + 128, "") << "a stamp of kind 0 has no name";
    EXPECT_EQ(Settings(), before) << "applying the stamps is undone";
    EXPECT_EQ(Get(kWmId), 7u);
}

TEST_F(CompositeTest, FoldValuesFollowTheFoldingUnit) {
    Set(10290, 0);
    EXPECT_EQ(Values(75, ApiCapsFoldValues), (std::vector<LONG>{0}));
    Set(10290, 1);
    EXPECT_EQ(Values(75, ApiCapsFoldValues), (std::vector<LONG>{0, 1, 2, 3}));
}

TEST_F(CompositeTest, AuthenticationModes) {
    // The single answer is the highest mode of the list: 2 goes with {0, 1, 2}, and 1 with {0, 1}.
    EXPECT_EQ(Caps(82), 2);
    EXPECT_EQ(Values(92), (std::vector<LONG>{0, 1, 2}));
    // Without the advanced dialog the secure mode is never offered.
    DialogRecord* advanced = StgFindDialog(ctx_, 4019);
    ASSERT_NE(advanced, nullptr);
    // Clearing the id hides the record from a search for 4019. The pointer is kept because the id
    // must be put back through it.
    advanced->id = 0;
    EXPECT_EQ(Caps(82), 1);
    EXPECT_EQ(Values(92), (std::vector<LONG>{0, 1}));
    advanced->id = 4019;
}

TEST_F(CompositeTest, LocksRemoveTheLeadingZero) {
    Set(kDuplexInstalled, 1);
    StgSetBuildFeatureForTest(STG_FEATURE_ADMIN_LOCKS, 1);
    // The full lists are taken with the lock feature on but both locks off, so later differences
    // come from the locks alone.
    const std::vector<LONG> types = Values(103), options = Values(104), nup = Values(106);
    // Empty lists must stop the test here, since types[0] and begin() + 1 need at least one
    // element.
    ASSERT_FALSE(types.empty());
    ASSERT_FALSE(options.empty());
    ASSERT_FALSE(nup.empty());
    EXPECT_EQ(types[0], 0);
    EXPECT_EQ(options[0], 0);
    EXPECT_EQ(nup[0], 0);
    Set(kDuplexLock, 1);
    EXPECT_EQ(Values(103), std::vector<LONG>(types.begin() + 1, types.end()));
    EXPECT_EQ(Values(104), std::vector<LONG>(options.begin() + 1, options.end()));
    EXPECT_EQ(Values(106), nup);
    // The duplex lock is cleared before the N-up lock is set, so the last check can expect the
    // full duplex list again.
    Set(kDuplexLock, 0);
    Set(kNupKindLock, 1);
    EXPECT_EQ(Values(106), std::vector<LONG>(nup.begin() + 1, nup.end()));
    EXPECT_EQ(Values(103), types);
    StgSetBuildFeatureForTest(STG_FEATURE_ADMIN_LOCKS, -1);
}

TEST_F(CompositeTest, NupTypesAreTheCommandValuesWhenKind9IsNotAllowed) {
    ASSERT_NE(DmIsItemValueAllowed(91, 9, ctx_), 1);
    // Asked without a buffer, the function answers the count. A negative answer becomes an empty
    // list and skips the fill.
    const LONG n = ApiCapsCommandValues(ctx_, 0, nullptr, 92);
    std::vector<LONG> command(size_t(n > 0 ? n : 0));
    if (n > 0) ApiCapsCommandValues(ctx_, 0, command.data(), 92);
    EXPECT_EQ(Values(105), command);
}

TEST_F(CompositeTest, TrialsLeaveTheDevmodePartAsItWas) {
    Set(kDuplexInstalled, 1);
    // Compared after every query, so the trace names the capability that left a change behind.
    const std::string before = DevmodePart();
    for (DWORD id : {103u, 104u, 105u, 106u}) {
        SCOPED_TRACE(id);
        Values(id);
        EXPECT_EQ(DevmodePart(), before);
    }
}

}  // namespace

namespace {

TEST_F(CompositeTest, PresetNamesFollowTheirValues) {
    const std::u16string ini = CmnGetSettingsIniPath(ctx_);
    const std::u16string section = PrsGetListSection(ctx_);
    // Count tells how many presets are listed. The keys count from 0 while the values count from
    // 1, so PresetList0Name belongs to value 1.
    SetIni(ini, section, u"Count", u"2");
    SetIni(ini, section, u"PresetList0Name", u"Office");
    SetIni(ini, section, u"PresetList1Name", u"Draft");
    EXPECT_EQ(Values(85), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(Names(86), (std::vector<std::string>{"Office", "Draft"}));
    // A name longer than its slot is not cut: the answer fails.
    SetIni(ini, section, u"PresetList1Name", std::u16string(64, u'x'));
    std::vector<char> slots(2 * 64, '#');
    // The 64 characters need 65 bytes with the terminator. Slot 0 is already filled when slot 1
    // fails, and slot 1 is left as an empty string instead of the '#' bytes.
    EXPECT_EQ(Caps(86, slots.data()), -1);
    EXPECT_STREQ(slots.data(), "Office");
    EXPECT_EQ(slots[64], 0);
}

TEST_F(CompositeTest, WatermarkKindsWithTheFunctionFlag) {
    ASSERT_EQ(Caps(31), 1);
    std::vector<LONG> kinds = Values(30);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], 1);
    EXPECT_EQ(kinds[1], 2);
    EXPECT_EQ(kinds.back() == 128, false) << "kind 128 needs bit 0 of the function flags";
    // The context stays open, so the next query must pick up the changed flag by itself.
    ASSERT_TRUE(WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIFunc1", u"1", ModelIni().c_str()));
    std::vector<LONG> withFlag = Values(30);
    // Kind 128 is expected at the end, behind the unchanged kinds.
    kinds.push_back(128);
    EXPECT_EQ(withFlag, kinds);
    ApiSetActiveLevel(2);
    // The list now includes 128, so one less is the count without it.
    EXPECT_EQ(ApiCapsAsk(ctx_, 30, nullptr), LONG(kinds.size()) - 1) << "not below level 3";
}

}  // namespace
