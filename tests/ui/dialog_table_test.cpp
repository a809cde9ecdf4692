// The control-key and control-code tables, and the user-data path of the set-up code.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_fixture.h"
#include "ui/engine/ui_dialog_table.h"

namespace {

using uitest::UiContextTest;

// Exercises the look-ups with control records built on the spot and compares the answers with
// fixed rows, so a change to either table must be mirrored here. The key look-ups take only a
// record and a key and run without a fixture. The tests on this class use the fixture's context,
// because the current control code and the sheet's paint DC are kept in its state. The path tests
// fill the buffer with '#' first, so untouched characters can be told from written ones.
class DialogTableTest : public UiContextTest {};

ControlRecord Control(WORD id, uint16_t state = 0) {
    ControlRecord c{};
    c.controlId = id;
    c.state = state;
    return c;
}

TEST(ControlKeyTable, ValuesFollowTheControlsEnabledState) {
    struct Case {
        int16_t key;
        int16_t normal;
        int16_t locked;
    } rows[] = {{13137, 7447, 7451}, {13138, 7446, 7450}, {13139, 7445, 7449}, {13140, 7448, 7452}};
    for (const Case& row : rows) {
        ControlRecord enabled = Control(2937), hidden = Control(2937, 0x1);
        EXPECT_EQ(UiGetControlKeyValue(&enabled, row.key), row.normal) << row.key;
        // Hidden but enabled: the normal value.
        EXPECT_EQ(UiGetControlKeyValue(&hidden, row.key), row.normal) << row.key;
        // Either 0x4 or 0x8 is enough to lock the control, and the hidden bit 0x1 makes no
        // difference: key 13138 gives 7446 for states 0 and 1, but 7450 for 0x4, 0x8, 0xc and 0xd.
        for (uint16_t disabled : {0x4, 0x8, 0xc, 0xd}) {
            ControlRecord c = Control(2937, disabled);
            EXPECT_EQ(UiGetControlKeyValue(&c, row.key), row.locked) << row.key << " state " << disabled;
        }
        EXPECT_EQ(UiGetControlKeyExtra(&enabled, row.key), 0);
    }
    // A value belongs to the pair of control and key. A known key on control 2938, or control 2937
    // with a key just past the last row, gives 0, the same answer as a null record.
    ControlRecord other = Control(2938), c2937 = Control(2937);
    EXPECT_EQ(UiGetControlKeyValue(&other, 13138), 0);
    EXPECT_EQ(UiGetControlKeyValue(&c2937, 13141), 0);
    EXPECT_EQ(UiGetControlKeyValue(&c2937, 0), 0);
    EXPECT_EQ(UiGetControlKeyValue(nullptr, 13138), 0);
    EXPECT_EQ(UiGetControlKeyExtra(nullptr, 13138), 0);
}

TEST_F(DialogTableTest, CurrentControlCodeComesFromTheControlsRowOrIsCleared) {
    struct Case {
        WORD control;
        WORD code;
    } cases[] = {
        {2003, 13187}, {2140, 13191}, {2143, 13189}, {2144, 13190}, {2502, 13192}, {2503, 13193},
        {2792, 13194}, {2802, 13195}, {2803, 13196}, {2037, 0xffff}, {2002, 0xffff}, {3115, 0xffff},
        // Not listed: the code before is cleared.
        {2004, 0},     {2937, 0},
    };
    for (const Case& c : cases) {
        // A stale non-zero code is planted before each case, so a 0 afterwards proves that the
        // call cleared it and did not just leave it alone.
        ctx_->state->currentControlCode = 4711;
        ControlRecord control = Control(c.control);
        UiSetCurrentControlCode(ctx_, &control);
        EXPECT_EQ(UiGetCurrentControlCode(ctx_), c.code) << c.control;
    }
    UiClearCurrentControlCode(ctx_);
    EXPECT_EQ(ctx_->state->currentControlCode, 0);
    // The table ends at control 0 after its 24 rows.
    int rows = 0;
    // The walk has no other bound than the row with control 0, so that row must stay last. The
    // count has to be raised together with the table.
    for (const ControlCodeRow* row = UiGetControlCodeTable(); row->control != 0; ++row) ++rows;
    EXPECT_EQ(rows, 24);
}

TEST_F(DialogTableTest, UserDataPathJoinsTheUserFolderAndTheNameOnlyWhenItFits) {
    WCHAR folder[CMN_PATH_CCH] = {};
    DWORD n = CmnGetUserSettingsFolder(folder, CMN_PATH_CCH);
    ASSERT_GT(n, 0u);
    const std::u16string name = u"Joined.ini";
    const std::u16string whole = std::u16string(folder) + u"\\" + name;

    std::u16string buffer(300, u'#');
    EXPECT_EQ(UiJoinUserDataPath(buffer.data(), 300, name.c_str()), buffer.data());
    EXPECT_EQ(std::u16string(buffer.c_str()), whole);
    // Just large enough for the path and its terminator, and one less.
    buffer.assign(300, u'#');
    // The capacity counts characters including the terminator, so length plus one is the smallest
    // that works.
    UiJoinUserDataPath(buffer.data(), DWORD(whole.size() + 1), name.c_str());
    EXPECT_EQ(std::u16string(buffer.c_str()), whole);
    buffer.assign(300, u'#');
    // With one character less the result is an empty string, not a shortened path that could name
    // another file.
    UiJoinUserDataPath(buffer.data(), DWORD(whole.size()), name.c_str());
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(buffer[whole.size()], u'#');  // nothing written past the capacity
    // A folder that alone fills the capacity.
    buffer.assign(300, u'#');
    UiJoinUserDataPath(buffer.data(), n, name.c_str());
    EXPECT_EQ(buffer[0], u'\0');
    // Capacity 0 or a null name: the buffer stays as it was.
    buffer.assign(300, u'#');
    UiJoinUserDataPath(buffer.data(), 0, name.c_str());
    UiJoinUserDataPath(buffer.data(), 300, nullptr);
    EXPECT_EQ(buffer, std::u16string(300, u'#'));
    EXPECT_EQ(UiJoinUserDataPath(nullptr, 300, name.c_str()), nullptr);
}

TEST_F(DialogTableTest, PaintDcOfTheSheetIsUsedAndNeverReleased) {
    HDC memory = CreateCompatibleDC(nullptr);
    ASSERT_NE(memory, nullptr);
    ctx_->state->paintDc = memory;
    // The sheet's DC wins even without a window to take one from.
    EXPECT_EQ(UiGetPaintDc(ctx_, nullptr), memory);
    UiReleasePaintDc(ctx_, nullptr, memory);
    // Still the caller's: it measures text.
    SIZE size{};
    // A null text still succeeds and gives a height, so a line can be measured before there is
    // text.
    EXPECT_TRUE(UiMeasureText(memory, nullptr, &size));
    EXPECT_GT(size.cy, 0);
    SIZE text{};
    EXPECT_TRUE(UiMeasureText(memory, u"WWWW", &text));
    SIZE two{};
    EXPECT_TRUE(UiMeasureText(memory, u"WW", &two));
    EXPECT_GT(text.cx, two.cx);
    // A window's DC is released unless the sheet paints into its own.
    HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    TEXTMETRICW metrics{};
    // The sheet's DC is still set here and differs from this one, yet the release is skipped: what
    // counts is that a sheet DC exists, not that the handles match. GetTextMetricsW serves as the
    // probe for a live handle.
    UiReleasePaintDc(ctx_, window, dc);
    EXPECT_TRUE(GetTextMetricsW(dc, &metrics));
    ctx_->state->paintDc = nullptr;
    UiReleasePaintDc(ctx_, window, dc);
    EXPECT_FALSE(GetTextMetricsW(dc, &metrics));
    HDC own = UiGetPaintDc(ctx_, window);
    EXPECT_NE(own, nullptr);
    EXPECT_NE(own, memory);
    UiReleasePaintDc(ctx_, window, own);
    DestroyWindow(window);
    // Deleted last, after the state stopped pointing to it, so the context is not left with a dead
    // handle.
    DeleteDC(memory);
}

}  // namespace
