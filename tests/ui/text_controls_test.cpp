// Text fields as a user meets them (typing, pasting, leaving the field, multi-line
// comments, password fields), labels that show a setting through their option's text,
// and the captions of the owner-drawn buttons.
#include <cstring>
#include <string>

#include "common/modeldata/model_compile.h"
#include "common/modeldata/modeldata.h"
#include "tests/ui/control_page_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/setup/ui_messages.h"

namespace {

// The demo model with the user code of the device page (the printer's user code) given
// another text value.
std::string UserCodeModel(const std::string& value) {
    const std::string node =
        "*OpenUI *QDV_qdmLogCode: String\r\n*OptionCommand: {\"@PJL SET USERCODE=%\"\" \"%\"<0D0A>\"}\r\n*StringValue: ";
    return uitest::DemoModelTextWith(node + "8 Numeric", node + value);
}

class TextFieldTest : public uitest::ControlPageTest {
protected:
    void SetUp() override {
        ControlPageTest::SetUp();
        // The user code as a free text of up to 64 characters.
        WriteModel(UserCodeModel("64 MultiByte"));
    }
    // The user-code field of its page, its item holding the given number of bytes, empty
    // and with the focus. The printer's user code keeps 9 bytes, so the field is given a
    // text item whose storage holds more: the user name of the authentication (129 bytes).
    HWND UserCode(int bytes) {
        if (!page_) page_ = OpenPage(1008);
        if (!page_) return nullptr;
        ItemDescriptor* item = StgFindItem(ctx_, QDV_wdmAuthenticationUserName);
        if (!item || bytes > 129) return nullptr;
        At(1008, 2150)->item = item;
        item->typeWord = (item->typeWord & ~uint64_t(0xffff)) | uint64_t(bytes);
        HWND field = GetDlgItem(page_, 2150);
        SetWindowTextW(field, u"");
        plattest::SetFocusTo(field);
        return field;
    }
    std::u16string Stored(ControlRecord* control) {
        ItemDescriptor* item = ItemOf(control);
        std::u16string text(STG_TYPE_LENGTH(item->typeWord) + 1, u'\0');
        StgReadItemText(ctx_, item, text.data());
        return text.c_str();
    }
    HWND page_ = nullptr;
};

// Each keystroke is stored at once; leaving the field drops the blanks around the text
// from the setting and from the field, unless the control keeps them.
TEST_F(TextFieldTest, LeavingAFieldTrimsItsTextUnlessTheControlKeepsBlanks) {
    const struct {
        uint32_t flags;
        const char16_t* typed;
        const char16_t* whileTyping;
        const char16_t* afterLeaving;
    } cases[] = {
        {0, u"  word  ", u"  word  ", u"word"},
        {0, u"a b", u"a b", u"a b"},
        {0, u"   ", u"   ", u""},
        {0x800000, u"  word  ", u"  word  ", u"  word  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.typed));
        HWND field = UserCode(32);
        ASSERT_NE(field, nullptr);
        ControlRecord* control = At(1008, 2150);
        control->flags = c.flags;
        plattest::Type(field, c.typed);
        EXPECT_EQ(Stored(control), c.whileTyping);
        plattest::KillFocus();
        EXPECT_EQ(Stored(control), c.afterLeaving);
        EXPECT_EQ(plattest::WindowText(field), c.afterLeaving);
    }
}

// A 16-byte item keeps 15 bytes: the sixteenth typed byte is refused, and a longer
// pasted text is stored cut to 15 bytes, never splitting a double-byte character; the
// field shows what was pasted until the focus leaves it, and then what was stored.
TEST_F(TextFieldTest, ATextIsStoredCutToWhatItsItemHolds) {
    HWND field = UserCode(16);
    ASSERT_NE(field, nullptr);
    ControlRecord* control = At(1008, 2150);
    plattest::Type(field, u"0123456789abcdefgh");
    EXPECT_EQ(plattest::WindowText(field), u"0123456789abcde");
    EXPECT_EQ(Stored(control), u"0123456789abcde");

    const struct {
        UINT codePage;
        const char16_t* pasted;
        const char16_t* stored;
    } cases[] = {
        {1252, u"a text longer than fifteen", u"a text longer t"},
        {932, u"\u3042\u3044\u3046\u3048\u304a\u304b\u304d\u304f", u"\u3042\u3044\u3046\u3048\u304a\u304b\u304d"},
        {932, u"x\u3042\u3044\u3046\u3048\u304a\u304b\u304d", u"x\u3042\u3044\u3046\u3048\u304a\u304b\u304d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.pasted));
        plattest::Profile().acp = c.codePage;
        field = UserCode(16);
        plattest::Paste(field, c.pasted);
        plattest::PumpMessages();
        EXPECT_EQ(Stored(control), c.stored);
        EXPECT_EQ(plattest::WindowText(field), c.pasted);
        plattest::KillFocus();
        EXPECT_EQ(plattest::WindowText(field), c.stored);
    }
    plattest::ResetProfile();
}

// While the user types, the field keeps the text as typed even where the setting keeps
// another (a character the code page lacks is stored as '?'), so the caret stays where
// the typing goes on; the stored text shows when the focus leaves.
TEST_F(TextFieldTest, ATypedTextStaysAsTypedUntilTheFocusLeaves) {
    const struct {
        const char16_t* typed;
        const char16_t* stored;
    } cases[] = {
        {u"ab\u03a9cd", u"ab?cd"},
        {u"\u03a9\u03a9x", u"??x"},
        {u"caf\u00e9", u"caf\u00e9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.typed));
        HWND field = UserCode(32);
        ASSERT_NE(field, nullptr);
        ControlRecord* control = At(1008, 2150);
        plattest::Type(field, c.typed);
        plattest::PumpMessages();
        EXPECT_EQ(Stored(control), c.stored);
        EXPECT_EQ(plattest::WindowText(field), c.typed);
        // The page's full refresh leaves the field to the user too.
        UiRefreshPage(ctx_, UiFindPageByWindow(ctx_, page_), 1);
        EXPECT_EQ(plattest::WindowText(field), c.typed);
        plattest::KillFocus();
        plattest::PumpMessages();
        EXPECT_EQ(plattest::WindowText(field), c.stored);
        EXPECT_EQ(Stored(control), c.stored);
    }
}

// The field takes as many characters as the model's text format allows (a path at most
// 260), or without a format as many as the item holds with its terminator.
TEST_F(TextFieldTest, AFieldTakesTheLengthOfItsTextFormat) {
    WriteModel(UserCodeModel("300 MultiByte"));
    HWND field = UserCode(16);
    ASSERT_NE(field, nullptr);
    ControlRecord* control = At(1008, 2150);
    ItemDescriptor* item = ItemOf(control);
    void* node = control->node;
    const uint64_t ansiType = item->typeWord;
    const uint64_t wideType = (ansiType & ~(uint64_t(0x3f) << 24)) | (uint64_t(IVT_WIDE_TEXT) << 24);
    const struct {
        bool format;
        uint32_t flags;
        uint64_t typeWord;
        LRESULT limit;
    } cases[] = {
        {true, 0, ansiType, 300},
        {true, 0x400000, ansiType, 260},
        {false, 0x400000, ansiType, 15},
        {false, 0, wideType, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        control->node = c.format ? node : nullptr;
        control->flags = c.flags;
        item->typeWord = c.typeWord;
        UiInitControl(ctx_, UiFindPageByWindow(ctx_, page_), control);
        EXPECT_EQ(SendMessageW(field, EM_GETLIMITTEXT, 0, 0), c.limit);
    }
    control->node = node;
    control->flags = 0;
    item->typeWord = ansiType;
}

// A comment's line break is kept as backslash and n, and a refresh shows it as a line
// break again.
TEST_F(TextFieldTest, AMultiLineCommentKeepsItsLineBreaks) {
    HWND page = OpenPage(1007);
    ASSERT_NE(page, nullptr);
    HWND comment = GetDlgItem(page, 2146);
    ControlRecord* control = At(1007, 2146);
    ASSERT_TRUE(GetWindowLongW(comment, GWL_STYLE) & ES_MULTILINE);
    plattest::SetFocusTo(comment);
    plattest::Paste(comment, u"a\r\nb");
    EXPECT_EQ(Stored(control), u"a\\nb");
    plattest::KillFocus();
    EXPECT_EQ(Stored(control), u"a\\nb");

    ASSERT_NE(StgWriteItemText(ctx_, ItemOf(control), u"one\\ntwo\\nthree"), nullptr);
    Refresh(page);
    EXPECT_EQ(plattest::WindowText(comment), u"one\r\ntwo\r\nthree");
    // Blanks go from the ends of the whole comment; the field keeps its line breaks.
    plattest::SetFocusTo(comment);
    SetWindowTextW(comment, u" x\r\ny ");
    plattest::KillFocus();
    EXPECT_EQ(Stored(control), u"x\\ny");
    EXPECT_EQ(plattest::WindowText(comment), u"x\r\ny");
}

// A field whose text its page fills (kind data 4) is left alone by the refresh; a
// setting that is not stored is never written.
TEST_F(TextFieldTest, TheRefreshLeavesAFieldItsDialogFills) {
    HWND page = OpenPage(1019);
    ASSERT_NE(page, nullptr);
    HWND password = GetDlgItem(page, 2245);
    HWND owner = GetDlgItem(page, 2423);
    SetWindowTextW(password, u"typed");
    SetWindowTextW(owner, u"typed");
    ASSERT_NE(StgWriteItemText(ctx_, ItemOf(At(1019, 2245)), u"kept"), nullptr);
    ASSERT_NE(StgWriteItemText(ctx_, ItemOf(At(1019, 2423)), u"owner"), nullptr);
    // A stored print, whose owner the dialog shows.
    StgSetValueCode(ctx_, QDV_qdmPrnMethod, 2364);
    Refresh(page);
    EXPECT_EQ(plattest::WindowText(password), u"typed");
    EXPECT_EQ(plattest::WindowText(owner), u"owner");
}

// Any display form with the password bit makes the field show '*' for each character.
TEST_F(TextFieldTest, APasswordFieldShowsStars) {
    WriteModel(UserCodeModel("8 MultiByte | Password"));
    HWND field = UserCode(9);
    ASSERT_NE(field, nullptr);
    ControlRecord* control = At(1008, 2150);
    EXPECT_EQ(SendMessageW(field, EM_GETPASSWORDCHAR, 0, 0), u'*');

    // The display forms the model description cannot combine, put into the model image.
    BYTE* values = const_cast<BYTE*>(MdlNodeData(static_cast<const BYTE*>(control->node)));
    ASSERT_NE(values, nullptr);
    const struct {
        WORD display;
        LRESULT shown;
    } cases[] = {{0x100, u'*'}, {0x300, u'*'}, {0x500, u'*'}, {0x200, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        std::memcpy(values + offsetof(StringValue, textDisplay), &c.display, sizeof c.display);
        SendMessageW(field, EM_SETPASSWORDCHAR, 0, 0);
        UiInitControl(ctx_, UiFindPageByWindow(ctx_, page_), control);
        EXPECT_EQ(SendMessageW(field, EM_GETPASSWORDCHAR, 0, 0), c.shown);
    }
}

// The buttons' captions: a code button shows the string of its control code (one
// without a code keeps its template's caption), a two-string button both strings with
// a blank between them.
TEST_F(TextFieldTest, ButtonsShowTheirCaptions) {
    HWND page = OpenPage(1010);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(plattest::WindowText(GetDlgItem(page, 2160)), UiString(ctx_, 13802) + u" " + UiString(ctx_, 13803));
    EXPECT_EQ(plattest::WindowText(GetDlgItem(page, 2570)), u"Send language");
    HWND maintenance = OpenPage(1007);
    ASSERT_NE(maintenance, nullptr);
    EXPECT_EQ(plattest::WindowText(GetDlgItem(maintenance, 2140)), UiString(ctx_, 13191));
    EXPECT_EQ(UiGetCurrentControlCode(ctx_), 0);
}

// What a button draws of its captions, in order, as the page paints it.
std::vector<plattest::TextRecord> Drawn(HWND button) {
    plattest::ClearTextLog();
    RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return plattest::TextLog();
}

// A two-string button draws its first caption from the top, right of the picture
// square, and its second one the first's height and seven pixels further down; a
// disabled one draws each caption in white one pixel down and right, then greyed.
TEST_F(TextFieldTest, ATwoStringButtonDrawsBothCaptions) {
    // The utility button, which the demo, a printer without a utility, hides.
    WriteModel(DemoModelWith("*Exclusive: { QDV_IDC_PRESET_03 NoUtility NULL NULL NULL NULL NULL NULL }\r\n", ""));
    HWND page = OpenPage(1001);
    ASSERT_NE(page, nullptr);
    HWND button = GetDlgItem(page, 3010);
    RECT client;
    GetClientRect(button, &client);
    std::vector<plattest::TextRecord> lines = Drawn(button);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, UiString(ctx_, 13800));
    EXPECT_EQ(lines[0].box.left, client.bottom);
    EXPECT_EQ(lines[0].box.top, 8);
    EXPECT_EQ(lines[1].box.top, lines[0].box.bottom + 7);

    // Drawn disabled into a bitmap of its own.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_BUTTON;
    draw.CtlID = 3010;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = ODS_DISABLED;
    draw.hwndItem = button;
    draw.hDC = dc;
    draw.rcItem = client;
    plattest::ClearTextLog();
    SendMessageW(page, WM_DRAWITEM, 3010, reinterpret_cast<LPARAM>(&draw));
    lines = plattest::TextLog();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].color, RGB(255, 255, 255));
    EXPECT_EQ(lines[1].color, GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(lines[0].box.left, lines[1].box.left + 1);
    EXPECT_EQ(lines[0].box.top, lines[1].box.top + 1);
    EXPECT_EQ(lines[0].text, lines[1].text);
    // Nothing is drawn for an action that neither draws, selects nor focuses.
    draw.itemAction = 0;
    plattest::ClearTextLog();
    SendMessageW(page, WM_DRAWITEM, 3010, reinterpret_cast<LPARAM>(&draw));
    EXPECT_TRUE(plattest::TextLog().empty());
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    // Its items are as large as its client area.
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_BUTTON;
    measure.CtlID = 3010;
    SendMessageW(page, WM_MEASUREITEM, 3010, reinterpret_cast<LPARAM>(&measure));
    EXPECT_EQ(measure.itemWidth, UINT(client.right));
    EXPECT_EQ(measure.itemHeight, UINT(client.bottom));
}

// A code button draws its control code's string; one without a code, or whose code
// (-1) has no string, draws its own caption. A greyed one draws it twice, in white
// and then grey beside it (Send language, greyed on the demo printer).
TEST_F(TextFieldTest, ACodeButtonDrawsItsCaption) {
    const struct {
        WORD dialog, control;
        std::u16string drawn;  // empty: no text
        size_t times = 1;
    } cases[] = {
        {1007, 2140, u"Delete"},
        {4023, 1, u"OK"},
        {1010, 2570, u"Send language", 2},
        {1001, 2002, u"Maintenance..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        HWND page = OpenPage(c.dialog);
        ASSERT_NE(page, nullptr);
        std::vector<std::u16string> texts;
        for (const auto& line : Drawn(GetDlgItem(page, c.control))) texts.push_back(line.text);
        EXPECT_EQ(texts, c.drawn.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>(c.times, c.drawn));
    }
}

// A press of a button with a setting tells of the setting's change and runs its
// follow-up; a button without one does nothing.
TEST_F(TextFieldTest, AButtonRunsTheFollowUpOfItsSetting) {
    HWND page = OpenPage(1010);
    ASSERT_NE(page, nullptr);
    int opened = 0;
    eventAnswers()[47] = [&](void*) { ++opened; };
    HWND button = GetDlgItem(page, 2160);
    ASSERT_TRUE(plattest::Click(button));
    plattest::PumpMessages();
    EXPECT_EQ(opened, 0);

    ControlRecord* control = At(1010, 2160);
    control->node = const_cast<BYTE*>(StgGetItemNode(ctx_, SHORT(StgFindItem(ctx_, QDV_qdmTonerSave)->symbolKey)));
    ASSERT_NE(control->node, nullptr);
    ASSERT_TRUE(plattest::Click(button));
    plattest::PumpMessages();
    EXPECT_EQ(opened, 1);
    control->node = nullptr;
}

// Labels on the settings of the small UI resource module of the tests.
class LabelTest : public uitest::UiContextTest {};

// The label shows the text of the last option of its setting that has one (the last
// option of the duplex side has none here), as a format for the setting's value code.
TEST_F(LabelTest, ALabelShowsItsOptionTextFormattedWithTheValue) {
    ControlRecord* label = UseControls({{5000, QDV_qdmDuplexType}});
    label->kind = 1;
    label->node = const_cast<BYTE*>(StgGetItemNode(ctx_, label->symbolKey));
    ASSERT_NE(label->node, nullptr);
    HWND window = CreateWindowExW(0, u"STATIC", u"before", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    label->window = window;
    DialogRecord* page = &ctx_->dialogTable->dialogs[0];
    const struct {
        WORD value;
        const char16_t* shown;
    } cases[] = {{6331, u"6331 copies"}, {6329, u"6329 copies"}, {6328, u"6328 copies"}};
    for (const auto& c : cases) {
        StgSetValueCode(ctx_, QDV_qdmDuplexType, c.value);
        UiUpdateControl(ctx_, page, label);
        EXPECT_EQ(plattest::WindowText(window), c.shown);
    }
    // A setting without options leaves the label as it is.
    label->node = const_cast<BYTE*>(StgGetItemNode(ctx_, StgFindItem(ctx_, QDV_dmCopies)->symbolKey));
    SetWindowTextW(window, u"kept");
    UiUpdateControl(ctx_, page, label);
    EXPECT_EQ(plattest::WindowText(window), u"kept");
    DestroyWindow(window);
}

// Only the resource's own text formats: what decoration added is shown as it stands,
// and a format that asks for more than numbers is not used.
TEST(DecoratedFormatTest, OnlyTheLoadedTextFormats) {
    const struct {
        const char16_t* loaded;
        const char16_t* decorated;
        const char16_t* shown;
    } cases[] = {
        {u"%d copies", u"%d copies", u"3 copies"},
        {u"Tray %d", u"Tray %d:%s%n%d", u"Tray 3:%s%n%d"},
        {u"100%% of %d", u"100%% of %d", u"100% of 3"},
        {u"(%s - %s)", u"(%s - %s)", u"(%s - %s)"},
        {u"%d %d", u"%d %d", u"3 0"},
        {u"%I64d", u"%I64d", u"%I64d"},
        {u"plain", u"plain", u"plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.decorated));
        WCHAR out[64];
        const int value = 3;
        UiFormatDecoratedNumbers(c.loaded, c.decorated, &value, 1, out, 64);
        EXPECT_EQ(std::u16string(out), c.shown);
    }
}

}  // namespace
