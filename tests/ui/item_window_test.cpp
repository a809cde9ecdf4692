// The item window procedure as a user meets it: the byte limit of text fields for typed
// and pasted text, the arrow keys of a number field, the auto-repeat of step buttons on
// the test clock, hit testing of static texts and the hand over pictures, and the lock
// icon's picture and note.
#include "tests/ui/control_page_fixture.h"
#include "common/settings/stg_rules.h"
#include "ui/dialogs/dlg_free_sizes.h"
#include "ui/engine/ui_lock_icon.h"

namespace {

class ItemWindowTest : public uitest::ControlPageTest {
protected:
    // The user-code field of the job page as a text item of the given byte length,
    // holding the text with the caret at its end.
    HWND UserCode(int bytes, const std::u16string& text) {
        if (!jobPage_) jobPage_ = OpenPage(1008);
        HWND page = jobPage_;
        if (!page) return nullptr;
        ItemDescriptor* item = ItemOf(At(1008, 2150));
        item->typeWord = (item->typeWord & ~uint64_t(0xffff)) | uint64_t(bytes);
        HWND field = GetDlgItem(page, 2150);
        // The byte filter alone decides: the field's own limit (the model's 8) is lifted.
        SendMessageW(field, EM_LIMITTEXT, 0, 0);
        SetWindowTextW(field, text.c_str());
        plattest::SetFocusTo(field);
        SendMessageW(field, EM_SETSEL, text.size(), text.size());
        return field;
    }
    HWND jobPage_ = nullptr;
};

// A 10-byte item holds nine single-byte characters: the ninth is typed, the tenth is
// not, and in a double-byte code page a character of two bytes needs two bytes of room;
// typed over a selection, the selected characters make room.
TEST_F(ItemWindowTest, ATextFieldTakesNoMoreCharactersThanItsItemHolds) {
    const struct {
        UINT codePage;
        const char16_t* text;
        int selStart, selEnd;
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {
        {1252, u"12345678", 8, 8, u"9", u"123456789"},
        {1252, u"123456789", 9, 9, u"0", u"123456789"},
        {1252, u"123456789", 9, 9, u"\b", u"12345678"},  // backspace always passes
        {1252, u"123456789", 0, 9, u"x", u"x"},
        {1252, u"123456789", 3, 4, u"x", u"123x56789"},
        {932, u"12345678", 8, 8, u"\u3042", u"12345678"},
        {932, u"12345678", 8, 8, u"a", u"12345678a"},
        {932, u"1234567", 7, 7, u"\u3042", u"1234567\u3042"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.text) + " + " + testkit::Utf8(c.typed) + " in " + std::to_string(c.codePage));
        plattest::Profile().acp = c.codePage;
        HWND field = UserCode(10, c.text);
        ASSERT_NE(field, nullptr);
        SendMessageW(field, EM_SETSEL, WPARAM(c.selStart), LPARAM(c.selEnd));
        plattest::Type(field, c.typed);
        EXPECT_EQ(plattest::WindowText(field), c.shown);
    }
    plattest::ResetProfile();
}

TEST_F(ItemWindowTest, APasteIntoAFullTextFieldIsRefused) {
    HWND field = UserCode(10, u"12345678");
    ASSERT_NE(field, nullptr);
    plattest::Paste(field, u"9");
    EXPECT_EQ(plattest::WindowText(field), u"123456789");
    SendMessageW(field, EM_SETSEL, 9, 9);
    plattest::Paste(field, u"0");
    EXPECT_EQ(plattest::WindowText(field), u"123456789");
    // With a selection the paste replaces it.
    SendMessageW(field, EM_SETSEL, 0, 1);
    plattest::Paste(field, u"a");
    EXPECT_EQ(plattest::WindowText(field), u"a23456789");
}

// The up and down keys step the copies within their range and land on the bound.
TEST_F(ItemWindowTest, TheArrowKeysStepANumberFieldUpToItsBounds) {
    HWND page = OpenPage(1001);
    ASSERT_NE(page, nullptr);
    HWND copies = GetDlgItem(page, 2005);
    const struct {
        uint64_t from;
        UINT key;
        uint64_t to;
        bool told;  // the feature modules hear of the step
    } cases[] = {{998, VK_UP, 999, true},
                 {999, VK_UP, 999, false},
                 {2, VK_DOWN, 1, true},
                 {1, VK_DOWN, 1, false},
                 {5, VK_UP, 6, true}};
    int stepped = 0;
    eventAnswers()[55] = [&](void*) { ++stepped; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        Set(QDV_dmCopies, c.from);
        stepped = 0;
        plattest::Key(copies, c.key);
        plattest::PumpMessages();
        EXPECT_EQ(Value(QDV_dmCopies), c.to);
        EXPECT_EQ(stepped, c.told ? 1 : 0);
    }
}

// A step button steps once when pressed, then, while held, first after about 400 ms and
// every 100 ms after that; with the pointer off the button it pauses.
class StepButtonTest : public ItemWindowTest {
protected:
    // Holds the +10% button of the scale dialog from the start for `hold` ms (the
    // pointer leaving at `off` and coming back at `on`, when given); answers the
    // horizontal scale afterwards.
    uint64_t Hold(DWORD hold, DWORD off = 0, DWORD on = 0) {
        Set(QDV_qdmScaleH, 100);
        HWND button = GetDlgItem(page_, 2235);
        const DWORD start = GetTickCount();
        bool released = false, left = false, back = false;
        plattest::SetIdleHook([&](const plattest::IdleEvent&) {
            DWORD t = GetTickCount() - start;
            if (off && !left && t >= off) {
                left = true;
                plattest::MouseMove(page_, 1, 1);
            } else if (on && !back && t >= on) {
                back = true;
                plattest::MouseMove(button);
            } else if (!released && t >= hold) {
                released = true;
                plattest::MouseUp(button);
            } else {
                plattest::Advance(10);
            }
        });
        plattest::MouseDown(button);
        plattest::PumpMessages();
        plattest::SetIdleHook({});
        EXPECT_TRUE(released);
        return Value(QDV_qdmScaleH);
    }
    HWND page_ = nullptr;
};

TEST_F(StepButtonTest, AHeldStepButtonRepeatsOnTheClockWhileThePointerStaysOnIt) {
    page_ = OpenPage(1018);
    ASSERT_NE(page_, nullptr);
    const struct {
        DWORD hold, off, on;
        uint64_t scale;
    } cases[] = {
        {0, 0, 0, 110},    {250, 0, 0, 110},   {390, 0, 0, 110}, {400, 0, 0, 120},
        {1000, 0, 0, 180}, {1000, 550, 850, 150},  // off during the ticks of 600, 700 and 800
        {2500, 0, 0, 330},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hold);
        EXPECT_EQ(Hold(c.hold, c.off, c.on), c.scale);
    }
    // The range's end stops the steps.
    EXPECT_EQ(Hold(5000), 400u);
}

// The loop ends when the button loses the capture, even without its release message.
TEST_F(StepButtonTest, TheRepeatEndsWhenTheButtonLosesTheCapture) {
    page_ = OpenPage(1018);
    ASSERT_NE(page_, nullptr);
    Set(QDV_qdmScaleH, 100);
    HWND button = GetDlgItem(page_, 2235);
    const DWORD start = GetTickCount();
    bool released = false;
    plattest::SetIdleHook([&](const plattest::IdleEvent&) {
        DWORD t = GetTickCount() - start;
        if (t >= 450 && GetCapture() == button) {
            ReleaseCapture();
        } else if (t >= 1000 && !released) {
            released = true;  // a repeat that did not end stops here
            plattest::MouseUp(button);
        } else {
            plattest::Advance(10);
        }
    });
    plattest::MouseDown(button);
    plattest::SetIdleHook({});
    EXPECT_FALSE(released);
    EXPECT_EQ(Value(QDV_qdmScaleH), 120u);
    // The clock runs on without stepping.
    plattest::Advance(1000);
    plattest::PumpMessages();
    EXPECT_EQ(Value(QDV_qdmScaleH), 120u);
    plattest::MouseUp(button);
}

// Static texts take the mouse (and so their hover tip); a plain static lets it through.
TEST_F(ItemWindowTest, AStaticTextAnswersHitTestsAsItsClientArea) {
    HWND page = OpenPage(1008);
    ASSERT_NE(page, nullptr);
    HWND label = GetDlgItem(page, 2151);
    ASSERT_EQ(At(1008, 2151)->kind, 1);
    RECT r = plattest::ScreenRect(label);
    LPARAM centre = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(SendMessageW(label, WM_NCHITTEST, 0, centre), HTCLIENT);
    HWND plain = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, page, nullptr, nullptr, nullptr);
    r = plattest::ScreenRect(plain);
    EXPECT_NE(SendMessageW(plain, WM_NCHITTEST, 0, MAKELPARAM(r.left + 5, r.top + 5)), HTCLIENT);
    DestroyWindow(plain);
}

// A picture linked to a radio group steps the group shown on its own page: to the next
// shown option, wrapping to the first. The sort options also stand on another page
// earlier in the table, whose buttons no one sees and whose hidden option is not
// marked hidden there.
TEST_F(ItemWindowTest, APictureLinkedToARadioGroupStepsTheGroupOfItsPageAndWraps) {
    constexpr WORD kSortDialog = 1014;
    // Three sort options: the model disables shift sort (N-up is off by default).
    WriteModel(DemoModelWith("*Exclusive: { QDV_ConditionOption",
                             "*Item 7: { IDS_SORTTYPE_SHIFT NupOff NULL NULL }\n"
                             "*Exclusive: { QDV_qdmSortType NULL NULL Item7 NULL NULL NULL NULL }\n"
                             "*Exclusive: { QDV_ConditionOption"));
    HWND page = OpenPage(kSortDialog);
    ASSERT_NE(page, nullptr);
    const WORD options[] = {2331, 2332, 2333};
    for (WORD id : options) ASSERT_FALSE(UiIsControlHidden(At(kSortDialog, id))) << id;
    ASSERT_TRUE(UiIsControlHidden(At(kSortDialog, 2334)));
    ASSERT_FALSE(UiIsControlHidden(At(1004, 2334)));  // the other page was never refreshed

    // The picture: a bound control of the page (its button goes) whose record is made a
    // picture linked to the group by its setting's key.
    ControlRecord* picture = At(kSortDialog, 9);
    DestroyWindow(static_cast<HWND>(picture->window));
    HWND window = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 0, 0, 12, 12, page,
                                  reinterpret_cast<HMENU>(uintptr_t(picture->controlId)), nullptr, nullptr);
    picture->kind = 2;
    picture->linkedId = At(kSortDialog, 2331)->symbolKey;
    picture->window = window;
    picture->savedProc = reinterpret_cast<void*>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiItemWindowProc)));
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(picture));
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    StgSetValueCode(ctx_, QDV_qdmSortType, 2332);
    Refresh(page);
    for (WORD expected : {2333, 2331, 2332}) {
        EXPECT_TRUE(plattest::Click(window));
        plattest::PumpMessages();
        EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmSortType, nullptr), expected);
        for (WORD id : options)
            EXPECT_EQ(IsDlgButtonChecked(page, id), id == expected ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED)) << id;
    }
    DestroyWindow(window);
}

// The paper-path picture names the paper source or output tray drawn under the pointer
// in its tip, anchored at the area's top-right corner, and a click chooses it in its
// list. The output areas move while the finisher (item 10049) is installed.
TEST_F(ItemWindowTest, ThePaperPathPictureTellsAndChoosesTheTrayUnderThePointer) {
    HWND page = OpenPage(1002);
    ASSERT_NE(page, nullptr);
    HWND picture = GetDlgItem(page, 2067);
    HWND sources = GetDlgItem(page, 2007), outputs = GetDlgItem(page, 2066);
    ASSERT_EQ(StgGetValueCode(ctx_, 10049, nullptr), 1u);
    const RECT r = plattest::ScreenRect(picture);
    ControlRecord* control = At(1002, 2067);
    struct Case {
        const char* name;
        POINT at;        // in the picture
        WORD tray;       // 0: no area there
        POINT corner;    // the area's top-right corner in the picture
        HWND list;
    } cases[] = {
        {"paper source", {50, 98}, 2102, {180, 96}, sources},
        {"output tray, shifted by the finisher", {105, 40}, 2343, {210, 36}, outputs},
        {"output tray shown with the finisher only", {10, 30}, 2348, {40, 20}, outputs},
        {"the finisher's old place", {65, 40}, 0, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plattest::MouseMove(picture, c.at.x, c.at.y);
        EXPECT_EQ(control->tipId, c.tray);
        HWND tip = ctx_->state->tipWindow;
        if (!c.tray) {
            EXPECT_EQ(tip, nullptr);
            continue;
        }
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(plattest::WindowText(tip), UiString(ctx_, c.tray));
        RECT t = plattest::ScreenRect(tip);
        EXPECT_EQ(t.left, r.left + c.corner.x);
        EXPECT_EQ(t.top, r.top + c.corner.y);

        EXPECT_TRUE(plattest::Click(picture, c.at.x, c.at.y));
        plattest::PumpMessages();
        auto data = plattest::ItemData(c.list);
        int shown = plattest::Selection(c.list);
        ASSERT_GE(shown, 0);
        EXPECT_EQ(data[size_t(shown)], LONG_PTR(c.tray));
    }
    EXPECT_EQ(StgGetValueCode(ctx_, 13, nullptr), 2102u);
}

// A click on a lock icon tells the lock note in an information box captioned with the
// printer's name.
TEST_F(ItemWindowTest, ALockIconsClickShowsTheLockNote) {
    HWND page = OpenPage(1001);
    ASSERT_NE(page, nullptr);
    ControlRecord* control = At(1001, 2005);
    control->lockNoteId = 13810;  // a note of the administrator's locks
    HWND icon = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 0, 20, 20, page,
                                nullptr, nullptr, nullptr);
    SetWindowLongPtrW(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiLockIconWindowProc));
    SetWindowLongPtrW(icon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    SetWindowPos(icon, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    plattest::ClearUserLogs();
    EXPECT_TRUE(plattest::Click(icon));
    auto boxes = plattest::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].type & 0xF0, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(boxes[0].caption, std::u16string(CmnGetPrinterName(ctx_)));
    EXPECT_EQ(boxes[0].text, UiString(ctx_, 13810));
    EXPECT_FALSE(boxes[0].text.empty());
    EXPECT_EQ(boxes[0].owner, GetDlgItem(page, 2005));
    DestroyWindow(icon);
}

// A length field of the user-size dialog steps with the arrow keys within the limits of
// the tray and feed direction the dialog edits, which are narrower than its setting's.
TEST_F(ItemWindowTest, TheArrowKeysKeepAUserSizeWithinItsTraysLimits) {
    WriteModel(DemoModelWith("*% end of the VDLX Demo Printer description",
                             "*OpenUI *QDV_wdmFreeSizeLength: Numeric\r\n"
                             "*NumericValue: \"6 14031 1 200000 1 10 1 1\"\r\n*CloseUI\r\n"
                             "*% end of the VDLX Demo Printer description"));
    ctx_ = UiContext();
    ASSERT_NE(ctx_, nullptr);
    Set(QDV_wdmFreeSizeTray, 4);
    Set(QDV_wdmFreeSizeOrient, 1);
    UiSetCurrentDialog(ctx_, 1017);
    HWND dialog = CreateDialogParamW(StgLoadUiResourceDll(ctx_), MAKEINTRESOURCEW(1017), host_, UiDialogProc,
                                     reinterpret_cast<LPARAM>(ctx_));
    ASSERT_NE(dialog, nullptr);
    plattest::PumpMessages();
    ControlRecord* control = At(1017, 2220);
    ASSERT_NE(control, nullptr);
    int32_t high = 0, low = 0;
    ASSERT_EQ(DlgGetFreeSizeRange(ctx_, control, &high, &low), 1);
    ASSERT_GT(low, 1);
    ASSERT_LT(high, 200000);
    const int64_t step = StgUserUnitsToItem(ctx_, 0, 1);
    const struct {
        int64_t from;
        UINT key;
        int64_t to;
    } cases[] = {{high, VK_UP, high}, {high - 1, VK_UP, high}, {high - 2 * step, VK_UP, high - step},
                 {low, VK_DOWN, low}, {low + 1, VK_DOWN, low}};
    HWND field = GetDlgItem(dialog, 2220);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.key == VK_UP ? " up" : " down"));
        Set(QDV_wdmFreeSizeLength, uint64_t(c.from));
        plattest::Key(field, c.key);
        plattest::PumpMessages();
        EXPECT_EQ(int64_t(Value(QDV_wdmFreeSizeLength)), c.to);
    }
    DestroyWindow(dialog);
}

// A picture shows the hand over the pictures of its options (the areas the preview
// table gives them) and nowhere else; a picture control (kind 2) whose linked control
// cannot be worked shows none, an icon (kind 3) still does.
TEST_F(ItemWindowTest, APictureShowsTheHandOverThePicturesOfItsOptions) {
    HWND page = OpenPage(1002);
    ASSERT_NE(page, nullptr);
    // The orientation icon shows the N-up layouts here, whose pictures all start at the
    // top-left corner and reach 147 x 123 at most. Its window stands beside the page's
    // controls, where nothing covers it.
    ControlRecord* picture = At(1002, 2025);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->linkedId, 2026);
    picture->node = const_cast<BYTE*>(StgGetItemNode(ctx_, SHORT(StgFindItem(ctx_, QDV_qdmNUPType)->symbolKey)));
    ASSERT_NE(picture->node, nullptr);
    RECT client{};
    GetClientRect(page, &client);
    MoveWindow(static_cast<HWND>(picture->window), client.right + 10, 0, 200, 150, FALSE);
    ControlRecord* linked = StgFindControlById(ctx_, nullptr, 2026);
    ASSERT_NE(linked, nullptr);
    const uint16_t linkedState = linked->state;
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const struct {
        const char* what;
        WORD kind;
        POINT at;
        bool linkedGreyed;
        bool hand;
    } cases[] = {
        {"an option's picture", 3, {10, 10}, false, true},
        {"only the largest option's picture", 3, {140, 110}, false, true},
        {"beside every option's picture", 3, {180, 130}, false, false},
        {"a picture control", 2, {10, 10}, false, true},
        {"a picture control, its linked control greyed", 2, {10, 10}, true, false},
        {"an icon, its linked control greyed", 3, {10, 10}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        picture->kind = c.kind;
        linked->state = uint16_t(c.linkedGreyed ? (linkedState | 0x4) : (linkedState & ~0xC));
        SetCursor(arrow);
        ctx_->state->savedCursor = nullptr;
        RECT r = plattest::ScreenRect(static_cast<HWND>(picture->window));
        SendMessageW(static_cast<HWND>(picture->window), WM_NCHITTEST, 0, MAKELPARAM(r.left + c.at.x, r.top + c.at.y));
        EXPECT_EQ(GetCursor() == ctx_->state->lockHoverCursor, c.hand);
    }
    linked->state = linkedState;
    picture->kind = 3;
    SetCursor(arrow);
    ctx_->state->savedCursor = nullptr;
}

// A lock icon shows the information picture: every pixel of the picture but its
// transparent ones.
TEST_F(ItemWindowTest, ALockIconShowsTheInformationPicture) {
    HWND page = OpenPage(1001);
    ASSERT_NE(page, nullptr);
    ControlRecord* control = At(1001, 2005);
    HWND icon = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | SS_BITMAP, 0, 0,
                                20, 20, page, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&UiLockIconWindowProc));
    SetWindowLongPtrW(icon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    SetWindowPos(icon, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    int width = 0, height = 0;
    const std::vector<COLORREF> information = PicturePixels(7006, &width, &height);
    ASSERT_FALSE(information.empty());
    const COLORREF key = information[0];
    int drawn = 0, wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            COLORREF pixel = information[size_t(y * width + x)];
            if (pixel == key) continue;
            ++drawn;
            if (plattest::WindowPixel(icon, x, y) != LONG(pixel)) ++wrong;
        }
    }
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(wrong, 0);
    DestroyWindow(icon);
}

}  // namespace
