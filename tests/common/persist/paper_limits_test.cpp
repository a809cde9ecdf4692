// Custom paper-size limits: the limits by tray and feed direction in whole display
// units, the custom size shown in inches kept with the DEVMODE's tenths of a
// millimetre, and the controls whose range the module answers.
#include <string>

#include "common/persist/persist.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

// Checks how custom paper sizes are limited, shown, and carried between the items and a DEVMODE.
// Each test sets items by number on the fixture's context, then calls a function directly or
// broadcasts an event, and reads the outcome from the event or from the items. Item 171 chooses
// the display unit, and the expected sizes depend on it, so the tests that convert sizes set it
// first. Limits are in 1200-dpi units, where a hundredth of an inch is 12 units and a tenth of a
// millimetre about 4.7.
class PaperLimitsTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override {
        // The limits test ends its last pass with the feature bits still set, so they are cleared
        // here before the base class tears down.
        StgSetGlobalFeatureBitsForTest(nullptr);
        ContextTest::TearDown();
    }

    // Display unit: 0 tenths of a millimetre, 1 hundredths of an inch.
    void Inches(bool on) { StgSetItemValue(ctx_, 171, on ? 1 : 0); }
    uint64_t Get(WORD item) { return StgGetItemValue(ctx_, item, nullptr); }

    SettingsContext* ctx_ = nullptr;
};

TEST_F(PaperLimitsTest, LimitsComeByTrayAndFeedDirectionInWholeDisplayUnits) {
    // The inch rows hold exact results, the millimetre rows the bounds that a result must stay
    // within. A minimum goes up to the next whole unit: 6992 is 582.67 hundredths of an inch, so
    // it becomes 583, or 6996.
    const struct {
        bool inches;
        int16_t tray, direction;
        bool length;
        int result;
        int32_t maximum, minimum;
    } cases[] = {
        {true, 4, 1, true, 1, 59520, 6996},   // 49.60 and 5.83 inches exactly
        {true, 4, 1, false, 1, 14412, 4260},
        {true, 4, 2, true, 1, 14412, 6996},
        {true, 7, 1, true, 0, -1, -1},
        {true, 4, 3, true, 0, -1, -1},
        // 59526 units are 1260.0 mm and a bit: the maximum comes down to 1260.0 mm.
        {false, 4, 1, true, 1, 59526, 6992},
        {false, 4, 1, false, 1, 14408, 4250},
    };
    // Bits 7 and 15 of the first word. The table runs once without and once with them, and the
    // same limits must come out.
    DWORD bits15[4] = {(1u << 7) | (1u << 15), 0, 0, 0};
    for (bool substitution : {false, true}) {
        StgSetGlobalFeatureBitsForTest(substitution ? bits15 : nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.tray) + "/" + std::to_string(c.direction) + (c.length ? " length" : " width") +
                         (c.inches ? " in" : " mm") + (substitution ? " with bit 15" : ""));
            Inches(c.inches);
            int32_t maximum = -1, minimum = -1;
            EXPECT_EQ(ExtGetPaperSizeLimits(ctx_, c.tray, c.direction, &maximum, &minimum, c.length), c.result);
            // A refused tray or direction has only its result checked; the -1 limits in its row
            // are not compared.
            if (!c.result) continue;
            // Whole display units that convert back inside the row's limits.
            DWORD flag = StgGetUnitFlag(ctx_);
            // A limit between two display units would not survive this round trip. In inches 59520
            // shows as 4960 and comes back as 59520, while 59526 would be 4960.5.
            EXPECT_EQ(StgUserUnitsToDots(flag, StgDotsToUserUnits(flag, maximum, 1200), 1200), DWORD(maximum));
            EXPECT_EQ(StgUserUnitsToDots(flag, StgDotsToUserUnits(flag, minimum, 1200), 1200), DWORD(minimum));
            if (c.inches) {
                EXPECT_EQ(maximum, c.maximum);
                EXPECT_EQ(minimum, c.minimum);
            } else {
                // The result may lie up to 11 units inside the bound, so a maximum bound of 59526
                // admits 59515 to 59526. That leaves room for rounding to a display step without
                // accepting a limit that is far too tight.
                EXPECT_LE(maximum, c.maximum);
                EXPECT_GE(minimum, c.minimum);
                EXPECT_GT(maximum, c.maximum - 12);
                EXPECT_LT(minimum, c.minimum + 12);
            }
        }
    }
}

TEST_F(PaperLimitsTest, ControlsTakeTheLimitsOfTheDialogTheyBelongTo) {
    Inches(true);
    ControlRecord control{};
    const struct {
        uint64_t dialog;
        WORD control;
        uint64_t inputType;  // item 1019
        int answered;
        int64_t maximum;
    } cases[] = {
        {1017, 2220, 0, 1, 59520}, {1017, 2224, 0, 1, 14412}, {1041, 2682, 1, 1, 59520}, {1041, 2692, 1, 1, 14412},
        {1041, 2682, 0, 1, 14412},  // the output size: tray 4, direction 2
        {1041, 2500, 1, 0, 0},     {1002, 2682, 1, 0, 0},
    };
    // Three pairs of tray and direction. Only items 346 and 347 hold direction 2, whose length
    // maximum is 14412 instead of 59520, so the row with input type 0 shows which pair was used.
    StgSetItemValue(ctx_, 918, 4);
    StgSetItemValue(ctx_, 919, 1);
    StgSetItemValue(ctx_, 342, 4);
    StgSetItemValue(ctx_, 343, 1);
    StgSetItemValue(ctx_, 346, 4);
    StgSetItemValue(ctx_, 347, 2);
    for (const auto& c : cases) {
        ctx_->currentDialog = c.dialog;
        control.controlId = c.control;
        StgSetItemValue(ctx_, 1019, c.inputType);
        // The answer fields start at zero, so a control or dialog that nobody answers for is
        // expected to leave both answered and maximum at 0.
        ExtRangeEvent event{&control, 0, 0, 0};
        StgBroadcastEvent(ctx_, EXT_EVENT_CONTROL_RANGE, &event);
        EXPECT_EQ(event.answered, c.answered) << c.dialog << " " << c.control;
        EXPECT_EQ(event.maximum, c.maximum) << c.dialog << " " << c.control;
        // The control's range in display units comes from the same limits.
        LONG min = -1, max = -1;
        EXPECT_EQ(StgGetNodeRangeInUnits(ctx_, &control, &min, &max) != 0, c.answered == 1);
        if (c.answered) {
            // In inches 59520 becomes 4960 here. The next two checks turn both ends of the range
            // back into the event's own numbers, so display rounding must not move a limit.
            EXPECT_EQ(max, LONG(StgItemToUserUnits(ctx_, 0, LONG(c.maximum)))) << c.dialog << " " << c.control;
            EXPECT_EQ(StgUserUnitsToItem(ctx_, 0, max), DWORD(c.maximum));
            EXPECT_EQ(StgUserUnitsToItem(ctx_, 0, min), DWORD(event.minimum));
        }
    }
    ctx_->currentDialog = 0;
}

TEST_F(PaperLimitsTest, TheCustomSizeInInchesFollowsTheDevmode) {
    Inches(true);
    StgSetItemValue(ctx_, 8, 256);
    StgSetItemValue(ctx_, 1019, 1);
    DEVMODEW dm{};
    dm.dmPaperLength = 2970;
    dm.dmPaperWidth = 2100;
    // The conversion cuts off and does not round: 2970 tenths of a millimetre are 1169.29
    // hundredths of an inch, and 2100 are 826.77, which gives 826 and not 827.
    StgBroadcastEvent(ctx_, EXT_EVENT_CUSTOM_SIZE_TAKEN, &dm);
    EXPECT_EQ(Get(594), 1169u);
    EXPECT_EQ(Get(595), 826u);

    // Back into the DEVMODE: the smallest tenths of a millimetre that show the same.
    DEVMODEW out{};
    DmUserSizeEvent event{&out, 0};
    StgBroadcastEvent(ctx_, EXT_EVENT_USER_SIZE_TO_DEVMODE, &event);
    EXPECT_EQ(event.handled, 1);
    // The value itself must reach the shown number and one tenth less must fall below it. For 826
    // that is 2099, as 2098 gives 825.98, so the width need not return as the original 2100.
    for (auto [tenthMm, shown] : {std::pair<SHORT, DWORD>{out.dmPaperLength, 1169}, {out.dmPaperWidth, 826}}) {
        EXPECT_GE(StgTenthMmToHundredthInch(DWORD(tenthMm)), shown);
        EXPECT_LT(StgTenthMmToHundredthInch(DWORD(tenthMm - 1)), shown);
    }

    // Edit controls read and store the shown value.
    ControlRecord control{};
    control.controlId = 2683;
    ExtControlValue value{&control, 0};
    StgBroadcastEvent(ctx_, EXT_EVENT_ASK_SHOWN_VALUE, &value);
    EXPECT_EQ(value.value, 1169);
    value.value = 1000;
    // A typed value is already in hundredths of an inch and is stored as it is; the scroll
    // position below is treated the same way.
    StgBroadcastEvent(ctx_, EXT_EVENT_VALUE_TYPED, &value);
    EXPECT_EQ(Get(594), 1000u);
    control.controlId = 2693;  // a width scroll bar
    value.value = 700;
    StgBroadcastEvent(ctx_, EXT_EVENT_POSITION_TAKEN, &value);
    EXPECT_EQ(Get(595), 700u);
    control.controlId = 2690;
    value.value = 12000;  // 10 inches in 1200-dpi units
    // Unlike the typed value and the position, this one arrives in 1200-dpi units and is divided
    // by 12 before it is stored.
    StgBroadcastEvent(ctx_, EXT_EVENT_VALUE_TAKEN, &value);
    EXPECT_EQ(Get(595), 1000u);

    // Shown in millimetres nothing is taken, but the events are still answered.
    Inches(false);
    // Taken over, this length would show as 393. The 1000 still found in item 594 is the value
    // typed earlier, not this one.
    dm.dmPaperLength = 1000;
    StgBroadcastEvent(ctx_, EXT_EVENT_CUSTOM_SIZE_TAKEN, &dm);
    EXPECT_EQ(Get(594), 1000u);
    control.controlId = 2682;
    // An arbitrary number that differs from the 1000 in item 594, so a value filled in by mistake
    // would be noticed.
    value.value = 5;
    StgBroadcastEvent(ctx_, EXT_EVENT_ASK_SHOWN_VALUE, &value);
    EXPECT_EQ(value.value, 5);
    DEVMODEW untouched{};
    DmUserSizeEvent none{&untouched, 0};
    StgBroadcastEvent(ctx_, EXT_EVENT_USER_SIZE_TO_DEVMODE, &none);
    EXPECT_EQ(none.handled, 0);
}

// A node change in the user paper-size dialog after the dialog was accepted brings every
// user size's slot into its four items; otherwise the items keep their values.
TEST_F(PaperLimitsTest, AnAcceptedUserSizeDialogCopiesTheSlotsIntoTheirItems) {
    // Each slot gets its own width and length, so a copy from the wrong slot or into the wrong
    // item shows up.
    for (int n = 0; n < 10; ++n) {
        FreeSizeSlot* slot = PrsGetFreeSizeSlot(ctx_, n);
        ASSERT_NE(slot, nullptr);
        slot->width = 10000 + n;
        slot->length = 20000 + n;
        slot->tray = int16_t(n % 3 + 1);
        slot->orientation = int16_t(n % 2 + 1);
    }
    const struct {
        const char* name;
        WORD dialog;
        DWORD accepted;
        CmnFlavour flavour;
        bool copied;
    } cases[] = {
        {"not accepted", 1017, 0, CMN_FLAVOUR_SETTINGS, false},
        {"another dialog", 1041, 1, CMN_FLAVOUR_SETTINGS, false},
        {"accepted", 1017, 1, CMN_FLAVOUR_SETTINGS, true},
        {"accepted in the interface module", 1017, 1, CMN_FLAVOUR_UI, true},
        {"rendering module", 1017, 1, CMN_FLAVOUR_RENDER, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for every case, because a case that copies overwrites all 40 items. No slot
        // holds a 7 in any field, so a 7 afterwards means the item was left alone.
        for (WORD item = 1118; item < 1158; ++item) StgSetItemValue(ctx_, item, 7);
        DialogRecord dialog{};
        dialog.id = c.dialog;
        ctx_->state->uiSheetChanged = c.accepted;
        // The flavour is changed for the broadcast alone and put back before the items are read.
        CmnSetFlavourForTest(c.flavour);
        ExtNodeChangedEvent event{&dialog, nullptr};
        StgBroadcastEvent(ctx_, EXT_EVENT_NODE_CHANGED, &event);
        CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
        for (int n = 0; n < 10; ++n) {
            // Four items in a row belong to one slot: width, length, tray, orientation. Slot 4
            // starts at item 1134 and gives 10004, 20004, 2 and 1.
            auto first = WORD(1118 + 4 * n);
            EXPECT_EQ(Get(first), c.copied ? uint64_t(10000 + n) : 7u) << n;
            EXPECT_EQ(Get(first + 1), c.copied ? uint64_t(20000 + n) : 7u) << n;
            EXPECT_EQ(Get(first + 2), c.copied ? uint64_t(n % 3 + 1) : 7u) << n;
            EXPECT_EQ(Get(first + 3), c.copied ? uint64_t(n % 2 + 1) : 7u) << n;
        }
    }
    ctx_->state->uiSheetChanged = 0;
}

TEST_F(PaperLimitsTest, TheStaticTablesOfTheLibrary) {
    const BidiCodeRow* codes = BidGetOptionCodeMap(0);
    // Order counts as well as content. Item 10023 stands twice with different codes, so the item
    // number alone does not identify a row.
    const struct {
        WORD item;
        int32_t code;
    } expected[] = {{10014, 1},   {10018, 104}, {10020, 102}, {10021, 16},  {10023, 101},
                    {10023, 30},  {10057, 15},  {10058, 33},  {10063, 203}, {10070, 3},
                    {10074, 132}, {10075, 133}, {10076, 134}, {10064, 204}, {10049, 150}, {10290, 160}};
    int n = 0;
    for (; codes[n].item; ++n) {
        // Stops before expected is read past its 16 rows if the library's table grows; the count
        // after the loop catches one that became shorter.
        ASSERT_LT(n, 16);
        EXPECT_EQ(codes[n].item, expected[n].item);
        EXPECT_EQ(codes[n].code, expected[n].code);
    }
    EXPECT_EQ(n, 16);
    EXPECT_STREQ(StgGetDefaultOtherText(0), "8703870207d014");
    EXPECT_STREQ(StgGetDefaultOtherText(1), "8702870207d014");
    EXPECT_EQ(StgGetValueSubstitutionTable()->itemId, 0);
    EXPECT_EQ(ExtGetModelPaperLimitTable(ctx_), nullptr);
}

}  // namespace
