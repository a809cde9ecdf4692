// Length units: device units, dots, tenths of a millimetre and hundredths of an inch,
// rounded so that a value converts back within its source.
#include <gtest/gtest.h>

#include "tests/common/settings/settings_fixture.h"

namespace {

// Products are formed in more than 32 bits and then divided: 9921 dots at 1200 dpi give 9921 * 254
// / 1200 = 2099.9, cut to 2099. A result too large for a DWORD saturates at 0xffffffff, and a zero
// resolution gives 0. Hundredths of an inch to tenths of a millimetre is the exception that rounds
// up, 2.54 becoming 3.
TEST(UnitArithmetic, ConversionsTruncateInSixtyFourBits) {
    const struct {
        const char* what;
        DWORD got, expected;
    } cases[] = {
        {"A4 width in 0.1 mm truncates", StgDotsToTenthMm(9921, 1200), 2099},
        {"dots to 0.1 mm, zero resolution", StgDotsToTenthMm(9921, 0), 0},
        {"dots to 0.1 mm beyond 32-bit product", StgDotsToTenthMm(0xffffffffu, 1200), 909101410},
        {"dots to 1/100 inch", StgDotsToHundredthInch(1200, 1200), 100},
        {"dots to 1/100 inch, divisor below 100", StgDotsToHundredthInch(1200, 99), 0},
        {"dots to 1/100 inch, zero resolution", StgDotsToHundredthInch(1200, 0), 0},
        {"0.1 mm to dots", StgTenthMmToDots(2100, 1200), 9921},
        {"0.1 mm to dots beyond 32-bit product", StgTenthMmToDots(0xffffffffu, 1200), 0xffffffffu},
        {"0.1 mm to dots, zero resolution", StgTenthMmToDots(2100, 0), 0},
        {"1/100 inch to dots", StgHundredthInchToDots(850, 600), 5100},
        {"1/100 inch to dots saturates", StgHundredthInchToDots(0xffffffffu, 1200), 0xffffffffu},
        {"rescale 600 to 1200", StgRescaleUnits(4960, 600, 1200), 9920},
        {"rescale, large product", StgRescaleUnits(3000000000u, 1200, 1200), 3000000000u},
        {"rescale from zero resolution", StgRescaleUnits(100, 0, 1200), 0},
        {"rescale to zero resolution", StgRescaleUnits(100, 1200, 0), 0},
        {"1/100 inch to 0.1 mm", StgHundredthInchToTenthMm(100), 254},
        {"1/100 inch to 0.1 mm rounds up", StgHundredthInchToTenthMm(1), 3},
        {"0.1 mm to 1/100 inch", StgTenthMmToHundredthInch(254), 100},
        {"0.1 mm to 1/100 inch truncates", StgTenthMmToHundredthInch(253), 99},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Going to dots rounds down and going to display units rounds up, so the pair does not drift. At
// 600 dpi 4960 dots are 2099.7 tenths of a millimetre, shown as 2100, and 2100 gives 4960 again.
// An unknown unit flag, or a resolution or dot count out of range, gives 0.
TEST(UnitArithmetic, DisplayUnitsRoundToConvertBackWithinTheSource) {
    const struct {
        const char* what;
        DWORD got, expected;
    } cases[] = {
        // 2100 tenths of a millimetre: 9921 device units, odd, so 9920 at 1200 dpi.
        {"A4 width to 600 dpi", StgUserUnitsToDots(STG_UNIT_TENTH_MM, 2100, 600), 4960},
        {"A4 width to 1200 dpi", StgUserUnitsToDots(STG_UNIT_TENTH_MM, 2100, 1200), 9920},
        {"inch to 1200 dpi", StgUserUnitsToDots(STG_UNIT_HUNDREDTH_INCH, 850, 1200), 10200},
        {"unknown flag to dots", StgUserUnitsToDots(4, 2100, 600), 0},
        {"zero resolution to dots", StgUserUnitsToDots(STG_UNIT_TENTH_MM, 2100, 0), 0},
        {"negative resolution to dots", StgUserUnitsToDots(STG_UNIT_TENTH_MM, 2100, -600), 0},
        // 2099 converts back to only 9916 device units.
        {"A4 dots to 0.1 mm", StgDotsToUserUnits(STG_UNIT_TENTH_MM, 9921, 1200), 2100},
        {"inch dots to 1/100 inch", StgDotsToUserUnits(STG_UNIT_HUNDREDTH_INCH, 1200, 1200), 100},
        {"inch dots rounded up", StgDotsToUserUnits(STG_UNIT_HUNDREDTH_INCH, 1201, 1200), 101},
        {"600 dpi dots to 0.1 mm", StgDotsToUserUnits(STG_UNIT_TENTH_MM, 4960, 600), 2100},
        {"unknown flag to units", StgDotsToUserUnits(0, 9921, 1200), 0},
        {"zero resolution to units", StgDotsToUserUnits(STG_UNIT_TENTH_MM, 9921, 0), 0},
        {"negative dots to units", StgDotsToUserUnits(STG_UNIT_TENTH_MM, -5, 1200), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Every display value converts to dots that show as no more than itself, and every
// dot count shows as a value whose dots reach it.
TEST(UnitArithmetic, RoundTripsStayWithinTheSource) {
    for (DWORD flag : {STG_UNIT_TENTH_MM, STG_UNIT_HUNDREDTH_INCH}) {
        // The odd step makes v alternate between even and odd, so both parities reach the evenness
        // check and the dot counts below.
        for (DWORD v = 0; v < 5000; v += 7) {
            DWORD dots = StgUserUnitsToDots(flag, v, 1200);
            EXPECT_EQ(dots % 2, 0u) << flag << " " << v;
            EXPECT_LE(StgDotsToUserUnits(flag, LONG(dots), 1200), v) << flag << " " << v;
            // Here v is reused as a dot count, to test the opposite direction.
            DWORD shown = StgDotsToUserUnits(flag, LONG(v), 1200);
            // The plain conversions are used because StgUserUnitsToDots drops to an even count:
            // 9921 dots show as 2100, which gives 9921 here but 9920 there, short of the source.
            DWORD back = flag == STG_UNIT_TENTH_MM ? StgTenthMmToDots(shown, 1200) : StgHundredthInchToDots(shown, 1200);
            EXPECT_GE(back, v) << flag << " " << v;
        }
    }
}

class UnitsTest : public settingstest::ContextTest {};

TEST_F(UnitsTest, FreeSizeLimitsConvertBackInsideTheDeviceLimits) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    const ModelRecord* record = ctx->modelRecord;
    // The expected limits below are worked out from these two widths, so the test stops if the
    // model record has others.
    ASSERT_EQ(record->userWidthMin, 4250u);
    ASSERT_EQ(record->userWidthMax, 14412u);
    const struct {
        DWORD unit;
        WORD item;
        LONG min, max;
    } cases[] = {
        {0, 916, 900, 3050},
        {1, 916, 355, 1201},
        {0, 917, 1480, 12600},
        {1, 917, 583, 4960},
    };
    // A minimum rounds up and a maximum rounds down, so neither leaves the device range. Width
    // 4250 is 899.6 tenths of a millimetre, shown as 900; 14412 is 3050.5, shown as 3050.
    for (const auto& c : cases) {
        StgSetItemValue(ctx, 171, c.unit);
        // Starting at -1 exposes a call that reports success without writing its results.
        LONG min = -1, max = -1;
        EXPECT_EQ(StgGetFreeSizeLimits(ctx, c.item, &min, &max), 1);
        EXPECT_EQ(min, c.min) << c.unit << " " << c.item;
        EXPECT_EQ(max, c.max) << c.unit << " " << c.item;
        uint64_t low = c.item == 916 ? record->userWidthMin : record->userLengthMin;
        uint64_t high = c.item == 916 ? record->userWidthMax : record->userLengthMax;
        EXPECT_GE(StgUserUnitsToItem(ctx, 0, min), low);
        EXPECT_LE(StgUserUnitsToItem(ctx, 0, max), high);
    }
    // An item that is neither the width nor the length returns 0 and must leave both outputs as
    // they were.
    LONG untouched = 7;
    EXPECT_EQ(StgGetFreeSizeLimits(ctx, 918, &untouched, &untouched), 0);
    EXPECT_EQ(untouched, 7);
    EXPECT_EQ(StgGetFreeSizeLimits(ctx, 916, nullptr, nullptr), 1);
}

TEST_F(UnitsTest, ItemConversionsFollowTheDisplayUnit) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    StgSetItemValue(ctx, 171, 0);
    // Converting for item 340 also stores the result, which the next line reads back.
    EXPECT_EQ(StgUserUnitsToItem(ctx, 340, 2100), 9920u);
    EXPECT_EQ(StgGetValueCode(ctx, 340, nullptr), 9920u);
    // With item 340 the stored 9920 is converted and the 0 passed is ignored; with item 0 the
    // passed value is converted.
    EXPECT_EQ(StgItemToUserUnits(ctx, 340, 0), 2100u);
    EXPECT_EQ(StgItemToUserUnits(ctx, 0, 9921), 2100u);
    EXPECT_EQ(StgItemToUserUnits(ctx, 0, -1), 0u);
    // A negative size returns 0 without being stored, so item 340 still holds 9920 afterwards.
    EXPECT_EQ(StgUserUnitsToItem(ctx, 340, -1), 0u);
    EXPECT_EQ(StgGetValueCode(ctx, 340, nullptr), 9920u);
    StgSetItemValue(ctx, 171, 1);
    EXPECT_EQ(StgItemToUserUnits(ctx, 0, 10200), 850u);
    EXPECT_EQ(StgUserUnitsToItem(ctx, 0, 850), 10200u);
}

// Paper 256 is the custom size. Unit 2 also counts as inches here, so code that compares the unit
// with 1 alone would fail the last row.
TEST_F(UnitsTest, InchCustomPaperNeedsBothTheUnitAndTheCustomSize) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    const struct {
        DWORD unit, paper;
        int expected;
    } cases[] = {{1, 256, 1}, {0, 256, 0}, {1, 9, 0}, {2, 256, 1}};
    for (const auto& c : cases) {
        StgSetItemValue(ctx, 171, c.unit);
        StgSetItemValue(ctx, 8, c.paper);
        EXPECT_EQ(StgIsInchCustomPaper(ctx), c.expected) << c.unit << " " << c.paper;
    }
}

}  // namespace
