// The layout and finishing functions through the status engine, in this process:
// scaling, cover and mark sheets, N-up, duplex, image shift margin, sort, staple and
// punch, and the trial of a function value.
#include <algorithm>

#include "tests/settingsapi/status_fixture.h"

namespace {

using apitest::Rec32;
using apitest::StatusTest;

constexpr DWORD kGarbage = 0xDEADBEEF;

class LayoutStatusTest : public StatusTest {};

// A record of switch field 0 switches the function off whatever its other fields hold.
TEST_F(LayoutStatusTest, SwitchFieldZeroSwitchesOffWithGarbageFields) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        long id;
        WORD switchItem;
    } cases[] = {{11, 55}, {12, 65}, {13, 64}, {14, 56}, {15, 58}, {19, 61}, {20, 63}, {21, 62}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        PutItem(c.switchItem, 1);
        Rec32 off(1);
        for (DWORD offset = 4; offset < 28; offset += 4) off.at(offset, kGarbage);
        ASSERT_EQ(Set(c.id, off), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(Item(c.switchItem), 0u);
        Rec32 back;
        ASSERT_EQ(Read(c.id, back), 32);
        EXPECT_EQ(back.get(28), 0u);
    }
    // Duplex is brought in line with the DEVMODE's field.
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx_))->dmDuplex, 1);
}

// The administrator's locks are tested before the switch-off path.
TEST_F(LayoutStatusTest, LocksComeBeforeTheSwitchOffPath) {
    ASSERT_NE(Open(), nullptr);
    StgSetBuildFeatureForTest(STG_FEATURE_ADMIN_LOCKS, 1);
    PutItem(10421, 1);  // the N-up kind locked
    PutItem(56, 1);
    Rec32 noType(1);
    EXPECT_EQ(Refused(14, noType), API_ERROR_REFUSED);
    EXPECT_EQ(Item(56), 1u);
    Rec32 someType(1);
    someType.at(4, 33);
    ASSERT_EQ(Set(14, someType), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(56), 0u);
    // Locked duplex takes only the types capability 104 offers.
    PutItem(10423, 1);
    PutItem(58, 1);
    std::vector<LONG> offered(size_t(ApiQueryCapability(ctx_, 104, nullptr)) + 1);
    ASSERT_GT(ApiQueryCapability(ctx_, 104, offered.data()), 0);
    ASSERT_EQ(std::count(offered.begin(), offered.end(), 99), 0);
    Rec32 duplexOff(1);
    duplexOff.at(4, 99);
    EXPECT_EQ(Refused(15, duplexOff), API_ERROR_REFUSED);
    EXPECT_EQ(Item(58), 1u);
    duplexOff.at(4, DWORD(offered[0]));
    ASSERT_EQ(Set(15, duplexOff), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(58), 0u);
}

TEST_F(LayoutStatusTest, NupTypeStoresItsKind) {
    ASSERT_NE(Open(), nullptr);
    PutItem(93, 0);
    const struct {
        DWORD type;
        LONG level;
        bool accepted;
        DWORD kind;
    } cases[] = {{34, 16, true, 2}, {1, 16, true, 1}, {129, 16, true, 11}, {129, 14, false, 0}, {32770, 16, true, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at level " << c.level);
        ApiSetActiveLevel(c.level);
        PutItem(91, 1);
        Rec32 r(2);
        r.at(4, c.type).at(8, 5).at(28, 1);  // line 5 is no option of the N-up line
        if (!c.accepted) {
            r.at(8, 1);
            EXPECT_EQ(Refused(14, r), API_ERROR_REFUSED);
            continue;
        }
        if (c.type < 32769) {
            // The line is checked where the type carries one.
            EXPECT_EQ(Refused(14, r), API_ERROR_REFUSED);
            r.at(8, 1);
        }
        ASSERT_EQ(Set(14, r), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(Item(91), c.kind);
        EXPECT_EQ(Item(92), c.type);
        EXPECT_EQ(Item(56), 1u);
        // A poster type neither checks nor stores the line.
        EXPECT_EQ(Item(93), c.type < 32769 ? 1u : 0u);
        Rec32 back;
        ASSERT_EQ(Read(14, back), 32);
        EXPECT_EQ(back.get(0), 2u);
        EXPECT_EQ(back.get(4), c.type);
        EXPECT_EQ(back.get(28), 1u);
        PutItem(93, 0);
    }
    // Version 2 needs level 10, for a set and a get alike.
    ApiSetActiveLevel(9);
    Rec32 v2(2);
    v2.at(4, 1).at(28, 1);
    EXPECT_EQ(Refused(14, v2), API_ERROR_REFUSED);
    Rec32 back;
    EXPECT_EQ(Read(14, back, 2), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_VERSION);
    EXPECT_EQ(Read(14, back, 1), 32);
}

TEST_F(LayoutStatusTest, DuplexMarginsInTenthsOfAMillimetre) {
    ASSERT_NE(Open(), nullptr);
    Rec32 r(1);
    r.at(4, 2).at(8, 100).at(12, 100).at(28, 1);
    ASSERT_EQ(Set(15, r), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(58), 1u);
    EXPECT_EQ(Item(94), 2u);
    EXPECT_EQ(Item(67), 1u);
    // 10 mm in 1200-dpi units, rounded down to an even count.
    EXPECT_EQ(Item(98), 472u);
    EXPECT_EQ(Item(99), 472u);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx_))->dmDuplex, 2);
    Rec32 back;
    ASSERT_EQ(Read(15, back), 32);
    EXPECT_EQ(back.get(4), 2u);
    EXPECT_EQ(back.get(8), 100u);
    EXPECT_EQ(back.get(12), 100u);
    EXPECT_EQ(back.get(28), 1u);
    // Margins beyond the model's range are refused.
    Rec32 wide(1);
    wide.at(4, 2).at(8, 1001).at(12, 100).at(28, 1);
    EXPECT_EQ(Refused(15, wide), API_ERROR_REFUSED);
    // Without the margin function the get reports no margins.
    PutItem(67, 0);
    ASSERT_EQ(Read(15, back), 32);
    EXPECT_EQ(back.get(8), 0u);
    EXPECT_EQ(back.get(12), 0u);
}

TEST_F(LayoutStatusTest, MarginIsSwitchedOnAndNeverOff) {
    ASSERT_NE(Open(), nullptr);
    Rec32 r(1);
    r.at(4, 2).at(8, 50).at(12, 30);  // offset 28 is 0
    ASSERT_EQ(Set(18, r), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(67), 1u);
    EXPECT_EQ(Item(95), 2u);
    EXPECT_EQ(Item(96), 236u);
    EXPECT_EQ(Item(97), 140u);
    Rec32 back;
    back.at(28, kGarbage);
    ASSERT_EQ(Read(18, back), 32);
    EXPECT_EQ(back.get(4), 2u);
    EXPECT_EQ(back.get(8), 50u);
    EXPECT_EQ(back.get(12), 30u);
    EXPECT_EQ(back.get(28), kGarbage) << "offset 28 is not written";
    // A direction the model does not offer is refused.
    Rec32 bottom(1);
    bottom.at(4, 4);
    EXPECT_EQ(Refused(18, bottom), API_ERROR_REFUSED);
}

TEST_F(LayoutStatusTest, CoverTypeThatIsHiddenIsRefused) {
    ASSERT_NE(Open(), nullptr);
    const uint64_t tray = Item(125);
    Rec32 hidden(1);
    hidden.at(4, 3).at(8, 3).at(28, 1);  // type 3 into tray 2
    ASSERT_NE(tray, 3u);
    EXPECT_EQ(Refused(12, hidden), API_ERROR_REFUSED);
    EXPECT_EQ(Item(125), tray);
    Rec32 shown(1);
    shown.at(4, 2).at(8, 3).at(28, 1);
    ASSERT_EQ(Set(12, shown), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(124), 2u);
    EXPECT_EQ(Item(125), 3u);
    EXPECT_EQ(Item(65), 1u);
    Rec32 back;
    ASSERT_EQ(Read(12, back), 32);
    EXPECT_EQ(back.get(4), 2u);
    EXPECT_EQ(back.get(8), 3u);
    EXPECT_EQ(back.get(28), 1u);
}

TEST_F(LayoutStatusTest, MarkSheetNeedsAnOptionOfItsType) {
    ASSERT_NE(Open(), nullptr);
    Rec32 missing(1);
    missing.at(4, 2).at(8, 1).at(28, 1);  // type 2 is no option of this model
    EXPECT_EQ(Refused(13, missing), API_ERROR_REFUSED);
    Rec32 r(1);
    r.at(4, 1).at(8, 3).at(28, 1);
    ASSERT_EQ(Set(13, r), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(122), 1u);
    EXPECT_EQ(Item(123), 3u);
    EXPECT_EQ(Item(64), 1u);
}

TEST_F(LayoutStatusTest, ScaleTypesAndCentering) {
    ASSERT_NE(Open(), nullptr);
    // Type 1 takes one percentage for both directions.
    Rec32 same(1);
    same.at(4, 1).at(8, 150).at(12, 999).at(28, 1);
    ASSERT_EQ(Set(11, same), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(89), 150u);
    EXPECT_EQ(Item(90), 150u);
    Rec32 both(2);
    both.at(4, 3).at(8, 120).at(12, 80).at(16, 1).at(28, 1);
    ASSERT_EQ(Set(11, both), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(87), 3u);
    EXPECT_EQ(Item(89), 120u);
    EXPECT_EQ(Item(90), 80u);
    EXPECT_EQ(Item(88), 1u);
    Rec32 back;
    ASSERT_EQ(Read(11, back), 32);
    EXPECT_EQ(back.get(0), 2u);
    EXPECT_EQ(back.get(8), 120u);
    EXPECT_EQ(back.get(12), 80u);
    EXPECT_EQ(back.get(16), 1u);
    // A percentage outside the model's range and version 2 below level 14.
    Rec32 big(1);
    big.at(4, 3).at(8, 401).at(12, 100).at(28, 1);
    EXPECT_EQ(Refused(11, big), API_ERROR_REFUSED);
    ApiSetActiveLevel(13);
    EXPECT_EQ(Refused(11, both), API_ERROR_REFUSED);
}

// The trial puts back every setting it touched, the extended block included, whatever
// its answer.
TEST_F(LayoutStatusTest, TrialLeavesEverySettingAsItWas) {
    ASSERT_NE(Open(), nullptr);
    ApiCallPrinter printer(ctx_);
    ASSERT_TRUE(printer.ok());
    const struct {
        long id;
        WORD switchItem, valueItem;
        DWORD value;
        BOOL answer;
    } cases[] = {{51, 78, 511, 2, FALSE}, {51, 78, 511, 1, TRUE}, {21, 62, 120, 0, TRUE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.value);
        // The rules of folding set the density of the watermark, an item of the
        // extended block, and switch folding off again for the letter fold.
        ASSERT_NE(Item(937), 80u);
        const std::vector<BYTE> dm = Devmode(), extended = Extended();
        EXPECT_EQ(ApiTryFunctionValue(ctx_, c.id, c.switchItem, c.valueItem, c.value), c.answer);
        EXPECT_EQ(Devmode(), dm);
        EXPECT_EQ(Extended(), extended);
    }
    // A function already on is not tried.
    PutItem(78, 1);
    EXPECT_TRUE(ApiTryFunctionValue(ctx_, 51, 78, 511, 2));
}

TEST_F(LayoutStatusTest, TrialWithoutMemoryAnswersErrorHundred) {
    ASSERT_NE(Open(), nullptr);
    ApiCallPrinter printer(ctx_);
    ASSERT_TRUE(printer.ok());
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        ApiSetLastError(ctx_, 0);
        const std::vector<BYTE> dm = Devmode();
        plattest::FailAllocationAfter(n);
        const BOOL answer = ApiTryFunctionValue(ctx_, 20, 63, 121, 0);
        plattest::FailAllocationAfter(0);
        EXPECT_FALSE(answer);
        EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
        EXPECT_EQ(Devmode(), dm);
    }
}

TEST_F(LayoutStatusTest, SortOnAModelWithoutSeparationSheets) {
    ASSERT_NE(Open(), nullptr);
    Rec32 r(2);
    r.at(4, 1).at(8, kGarbage).at(12, kGarbage).at(28, 1);
    ASSERT_EQ(Set(19, r), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(119), 1u);
    EXPECT_EQ(Item(61), 1u);
    Rec32 back(0);
    back.at(8, kGarbage).at(12, kGarbage);
    ASSERT_EQ(Read(19, back), 32);
    EXPECT_EQ(back.get(0), 2u);
    EXPECT_EQ(back.get(4), 1u);
    EXPECT_EQ(back.get(8), 0u);
    EXPECT_EQ(back.get(12), 0u);
    EXPECT_EQ(back.get(28), 1u);
    ApiSetActiveLevel(9);
    EXPECT_EQ(Read(19, back, 2), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_VERSION);
}

}  // namespace
