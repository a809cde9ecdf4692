// Number fields and spins as a user works them: numbers read in the setting's scale and
// the language's separator, typed lengths stored in device units with their bounds,
// typed text kept or rewritten by the refresh, and the spin's arrows.
#include "tests/ui/control_page_fixture.h"

namespace {

class NumberControlTest : public uitest::ControlPageTest {
protected:
    // Selects the field's whole text and types over it.
    static void TypeOver(HWND field, const std::u16string& text) {
        plattest::SetFocusTo(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        plattest::Type(field, text);
        plattest::PumpMessages();
    }
    uint64_t Dots(LONG shown) { return StgUserUnitsToItem(ctx_, 0, shown); }
    // The binding margin's and the zoom's fields are greyed while these are off.
    void TurnOnMarginAndZoom(HWND page) {
        Set(QDV_qdmFuncSelectMargin, 1);
        Set(QDV_qdmFuncSelectScale, 1);
        Refresh(page);
    }
};

TEST_F(NumberControlTest, NumbersAreReadInTheScaleWithTheLanguagesSeparator) {
    ctx_ = UiContext();
    ASSERT_NE(ctx_, nullptr);
    const struct {
        const char16_t* text;
        int scale;
        bool comma;
        LONG value;
    } cases[] = {
        {u"12.3", 100, false, 1230},
        {u"12.345", 100, false, 1234},  // digits beyond the scale dropped, not rounded
        {u"-5", 10, false, -50},
        {u"abc", 10, false, 0},
        {u"", 10, false, 0},
        {u"x7.9 mm", 1, false, 7},
        {u"12.5", 0, false, 12},
        {u"12,5", 10, true, 125},
        {u"12.5", 10, true, 120},  // the point is no separator in a comma language
        {u"12,5", 10, false, 120},
        {u"214748364.7", 10, false, 2147483647},
        {u"214748364.8", 10, false, 0},  // beyond 31 bits
        {u"99999999999999999999", 1, false, 0},
    };
    for (const auto& c : cases) {
        StgSetItemValue(ctx_, QDV_qdmLanguageID, c.comma ? 2 : 1);
        EXPECT_EQ(UiParseNumber(c.text, c.scale, ctx_), c.value)
            << testkit::Utf8(c.text) << " at " << c.scale << (c.comma ? " with a comma" : "");
    }
}

// Every typed change of a metric length is stored at once in 1200-dpi units; a number
// the item cannot hold is taken back with a backspace.
TEST_F(NumberControlTest, ATypedLengthIsStoredAtOnceAndAnOversizedOneTakenBack) {
    HWND page = OpenPage(1003);
    ASSERT_NE(page, nullptr);
    TurnOnMarginAndZoom(page);
    Set(QDV_qdmDspUnit, 0);
    Refresh(page);
    HWND field = GetDlgItem(page, 3045);
    plattest::SetFocusTo(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
    const struct {
        char16_t typed;
        LONG tenthMm;
    } steps[] = {{u'1', 10}, {u'2', 120}, {u'.', 120}, {u'5', 125}};
    for (const auto& s : steps) {
        plattest::Type(field, std::u16string(1, s.typed));
        plattest::PumpMessages();
        EXPECT_EQ(Value(QDV_qdmShiftMarginX), Dots(s.tenthMm)) << char(s.typed);
    }
    EXPECT_EQ(plattest::WindowText(field), u"12.5");
    // Letters never reach the field.
    plattest::Type(field, u"a");
    EXPECT_EQ(plattest::WindowText(field), u"12.5");

    // 3000 mm does not fit the 16-bit item: the last digit goes again.
    TypeOver(field, u"3000");
    EXPECT_EQ(plattest::WindowText(field), u"300");
    EXPECT_EQ(Value(QDV_qdmShiftMarginX), Dots(3000));
}

TEST_F(NumberControlTest, AWideLengthStopsWhereItsDeviceValueWouldPass31Bits) {
    HWND page = OpenPage(1003);
    ASSERT_NE(page, nullptr);
    TurnOnMarginAndZoom(page);
    // The shift as a 32-bit item, so that only the 31-bit bound can refuse.
    ItemDescriptor* item = ItemOf(At(1003, 3045));
    item->typeWord = (item->typeWord & ~uint64_t(0x3f00ffff)) | (uint64_t(IVT_U32) << 24) | 4;
    HWND field = GetDlgItem(page, 3045);
    const struct {
        WORD unit;
        const char16_t* typed;
        const char16_t* shown;
        LONG stored;  // display units
    } cases[] = {
        {0, u"45455070", u"45455070", 454550700},
        {0, u"45455071", u"4545507", 45455070},
        {1, u"1789569", u"1789569", 178956900},
        {1, u"1789570", u"178957", 17895700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.typed));
        Set(QDV_qdmDspUnit, c.unit);
        Refresh(page);
        TypeOver(field, c.typed);
        EXPECT_EQ(plattest::WindowText(field), c.shown);
        EXPECT_EQ(Value(QDV_qdmShiftMarginX), Dots(c.stored));
        EXPECT_LE(Value(QDV_qdmShiftMarginX), uint64_t(INT32_MAX));
    }
}

// A field taking the focus notes its value: a conflict of what is typed next is
// answered after the typing, and Cancel goes back to this value.
TEST_F(NumberControlTest, AFieldTakingTheFocusNotesItsValueForALaterConflict) {
    HWND page = OpenPage(1003);
    ASSERT_NE(page, nullptr);
    TurnOnMarginAndZoom(page);
    Set(QDV_qdmShiftMarginY, 2400);
    Refresh(page);
    plattest::SetFocusTo(GetDlgItem(page, 3047));
    plattest::PumpMessages();
    EXPECT_EQ(ctx_->state->editStartControl, At(1003, 3047));
    EXPECT_EQ(ctx_->state->editStartValue, 2400u);
}

// The refresh leaves a focused field's text while it stands for the stored value, shows
// the normal form once the focus has left, and rewrites every length in a new unit.
TEST_F(NumberControlTest, TypedTextStaysUntilTheFocusLeavesOrTheUnitChanges) {
    HWND page = OpenPage(1003);
    ASSERT_NE(page, nullptr);
    TurnOnMarginAndZoom(page);
    Set(QDV_qdmDspUnit, 0);
    Set(QDV_qdmShiftMarginY, 2400);
    Refresh(page);
    HWND field = GetDlgItem(page, 3045);
    HWND other = GetDlgItem(page, 3047);
    TypeOver(field, u"25.40");
    EXPECT_EQ(Value(QDV_qdmShiftMarginX), 1200u);
    Refresh(page);
    EXPECT_EQ(plattest::WindowText(field), u"25.40");

    plattest::SetFocusTo(other);
    plattest::PumpMessages();
    Refresh(page);
    EXPECT_EQ(plattest::WindowText(field), u"25.4");
    EXPECT_EQ(plattest::WindowText(other), u"50.8");

    TypeOver(field, u"25.40");
    Set(QDV_qdmDspUnit, 1);
    // The unit is switched elsewhere; the page, shown again, needs painting.
    InvalidateRect(field, nullptr, FALSE);
    InvalidateRect(other, nullptr, FALSE);
    Refresh(page);
    EXPECT_EQ(plattest::WindowText(field), u"1.00");
    EXPECT_EQ(plattest::WindowText(other), u"2.00");
}

// A length whose display value rounds past the range the field shows is shown at that
// range's bound: the largest length the setting takes, 29999 dots, is 634.98 mm and
// shows as 634.9 mm, since 635.0 mm would be 30000 dots.
TEST_F(NumberControlTest, ARoundedLengthIsShownWithinTheRangeTheFieldShows) {
    const std::string shift =
        "*OpenUI *QDV_qdmShiftMarginX: Numeric\r\n*NumericValue: \"8 0 1 29999 1 10 1 1\"\r\n*CloseUI\r\n";
    std::string model = DemoModel();
    testkit::DropSettingsDefinedIn(model, shift);
    model.insert(model.find("*OpenUI *QDV_qdmScaleV: Numeric"), shift);
    WriteModel(model);
    HWND page = OpenPage(1003);
    ASSERT_NE(page, nullptr);
    TurnOnMarginAndZoom(page);
    HWND field = GetDlgItem(page, 3045);
    ControlRecord* control = At(1003, 3045);
    const struct {
        uint64_t unit;  // 0 millimetres, 1 inches
        uint64_t dots;
        const char16_t* shown;
    } cases[] = {
        {0, 29999, u"634.9"}, {0, 1, u"0.1"}, {0, 1200, u"25.4"}, {1, 29999, u"24.99"}, {1, 1200, u"1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dots << (c.unit ? " in inches" : " in millimetres"));
        Set(QDV_qdmDspUnit, c.unit);
        Set(QDV_qdmShiftMarginX, c.dots);
        SetWindowTextW(field, u"");
        UiUpdateControl(ctx_, UiFindPageByWindow(ctx_, page), control);
        EXPECT_EQ(plattest::WindowText(field), c.shown);
    }
}

// Leaving a field takes the typed number within the setting's range; an emptied field
// keeps the stored value.
TEST_F(NumberControlTest, LeavingAFieldKeepsTheNumberWithinItsRange) {
    HWND page = OpenPage(1001);
    ASSERT_NE(page, nullptr);
    HWND copies = GetDlgItem(page, 2005);
    HWND elsewhere = GetDlgItem(page, 2408);
    const struct {
        const char16_t* typed;
        uint64_t kept;
        const char16_t* shown;
    } cases[] = {{u"7", 7, u"7"}, {u"0", 1, u"1"}, {u"", 1, u"1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.typed));
        plattest::SetFocusTo(copies);
        SetWindowTextW(copies, c.typed);
        plattest::SetFocusTo(elsewhere);
        plattest::PumpMessages();
        EXPECT_EQ(Value(QDV_dmCopies), c.kept);
        Refresh(page);
        EXPECT_TRUE(plattest::WindowText(copies).rfind(c.shown, 0) == 0) << testkit::Utf8(plattest::WindowText(copies));
    }
}

// The upper arrow raises the copies up to the maximum; at the maximum the value stays
// and the page is still marked changed.
TEST_F(NumberControlTest, TheSpinsUpperArrowStopsAtTheMaximumAndStillMarksThePage) {
    HWND page = OpenPage(1001);
    ASSERT_NE(page, nullptr);
    HWND spin = GetDlgItem(page, 2006);
    int changed = 0;
    plattest::SetMessageSpy([&](HWND window, UINT message, WPARAM wParam, LPARAM) {
        if (window == host_ && message == PSM_CHANGED && reinterpret_cast<HWND>(wParam) == page) ++changed;
    });
    const struct {
        uint64_t from;
        int code;
        uint64_t to;
    } cases[] = {{998, SB_LINEUP, 999}, {999, SB_LINEUP, 999}, {999, SB_LINEDOWN, 998}, {1, SB_LINEDOWN, 1},
                 {5, SB_THUMBPOSITION, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        Set(QDV_dmCopies, c.from);
        UiUpdateControl(ctx_, UiFindPageByWindow(ctx_, page), At(1001, 2006));
        EXPECT_EQ(plattest::ScrollPos(spin), int(c.from));
        changed = 0;
        plattest::Scroll(spin, c.code, 40);
        plattest::PumpMessages();
        EXPECT_EQ(Value(QDV_dmCopies), c.to);
        EXPECT_EQ(plattest::ScrollPos(spin), int(c.to));
        EXPECT_GT(changed, 0);
    }
    plattest::SetMessageSpy({});
}

}  // namespace
