// The item-kind table, the kind-data and cell lookups, and the dispatch of a control's
// initialisation, commands and messages.
#include <set>

#include "tests/ui/page_fixture.h"
#include "ui/engine/ui_kind_handlers.h"

namespace {

using uitest::HookCall;

class ItemKindTest : public uitest::PageTest {
protected:
    // A control window of the class, child of the host window.
    HWND Child(LPCWSTR className, int id, DWORD style = 0) {
        return CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 100, 20, host_,
                               reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
    }
    // A page window with nothing waiting for it.
    HWND PageWindow(DialogRecord* page) {
        HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        // Takes out the paints left from creating the window, so that later counts start at zero.
        PaintsQueued(window);
        page->page = window;
        return window;
    }
    // WM_PAINT messages waiting for the window (taken from the queue).
    static int PaintsQueued(HWND window) {
        int count = 0;
        MSG m;
        while (PeekMessageW(&m, window, WM_PAINT, WM_PAINT, PM_REMOVE)) {
            ++count;
            // Removing WM_PAINT does not clear the update region; without this the message would
            // come back and the loop would not end.
            ValidateRect(window, nullptr);
        }
        return count;
    }
};

TEST_F(ItemKindTest, TheTableHasItsThirtyFourKindsAndTheFirstRowOfACodeCounts) {
    int count = 0;
    const ItemKindHandler* table = UiGetItemKindTable(&count);
    ASSERT_EQ(count, 34);
    std::set<WORD> codes;
    for (int i = 0; i < count; ++i) codes.insert(WORD(table[i].code));
    // 34 different codes in 34 rows mean that no kind has a second row for the lookup to pass
    // over.
    EXPECT_EQ(codes.size(), 34u);
    // The flags say which handlers a row has. Each of the four is null in some row, so code that
    // dispatches through the table has to test the pointer first; kind 47, for instance, has no
    // onUpdate.
    const struct {
        WORD kind;
        WNDPROC proc;
        bool init, update, command, message;
    } cases[] = {
        {1, UiItemWindowProc, false, true, false, false},
        {21, UiButtonWindowProc, true, true, true, true},
        {24, UiButtonWindowProc, true, true, true, true},
        {47, UiItemWindowProc, true, false, true, true},
        {82, UiItemWindowProc, true, true, false, true},
        {105, UiItemWindowProc, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const ItemKindHandler* row = UiFindItemKind(c.kind);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->windowProc, c.proc);
        EXPECT_EQ(row->onInit != nullptr, c.init);
        EXPECT_EQ(row->onUpdate != nullptr, c.update);
        EXPECT_EQ(row->onCommand != nullptr, c.command);
        EXPECT_EQ(row->onMessage != nullptr, c.message);
    }
    EXPECT_EQ(UiFindItemKind(0), nullptr);
    EXPECT_EQ(UiFindItemKind(7), nullptr);
    // Compared as 16 bits.
    EXPECT_EQ(UiFindItemKind(WORD(0x10000 + 22)), UiFindItemKind(22));
}

TEST_F(ItemKindTest, KindDataIsFoundOnlyUnderItsOwnSubKind) {
    // The leading 8 is the sub-kind that UiGetControlKindData compares with the one asked for. The
    // result is the stored pointer and not a copy, so the data has to live as long as the record
    // uses it.
    static const KindDataStampPreview stamp{8, {60, 0, 117}};
    ControlRecord control{};
    control.kind = 2;
    EXPECT_EQ(UiGetControlKindData(&control, 8), nullptr);  // none set
    control.kindData = &stamp;
    EXPECT_EQ(UiGetControlKindData(&control, 1), nullptr);
    EXPECT_EQ(UiGetControlKindData(&control, 8), &stamp);
    EXPECT_EQ(UiGetControlKindData(nullptr, 8), nullptr);
}

TEST_F(ItemKindTest, OwnerDrawnCellsComeFromTheFirstRowOfTheirId) {
    // Id 1121 has a row of 0 by 0, which is not the same as having no row: 2005 gives null.
    // Callers need to handle both.
    const struct {
        WORD id;
        int width, height;
    } cases[] = {{2256, 16, 14}, {1121, 0, 0}, {2001, 108, 107}, {2139, 108, 107}, {2087, 91, 51},
                 {2100, 49, 42}, {2817, 16, 16}, {3225, 16, 14}, {2007, 16, 14}};
    for (const auto& c : cases) {
        const ControlCellRow* cell = UiFindControlCell(c.id);
        ASSERT_NE(cell, nullptr) << c.id;
        EXPECT_EQ(cell->width, c.width) << c.id;
        EXPECT_EQ(cell->height, c.height) << c.id;
    }
    EXPECT_EQ(UiFindControlCell(2005), nullptr);
    EXPECT_EQ(UiFindControlCell(0), nullptr);
    std::set<int16_t> ids;
    // A row with control 0 ends the table, so 0 cannot be a real id. The set merges repeated ids:
    // 112 counts different ids, not rows.
    for (const ControlCellRow* row = UiGetControlCellTable(); row->control; ++row) ids.insert(row->control);
    EXPECT_EQ(ids.size(), 112u);
}

// A control is subclassed once: the second initialisation keeps the class's own
// procedure as the saved one instead of the kind's.
TEST_F(ItemKindTest, InitialisingTwiceSubclassesOnceAndKeepsTheClassProcedure) {
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    // BS_AUTOCHECKBOX toggles in the class's own procedure, so the click below checks the box only
    // if the kind's procedure passes messages on to it.
    HWND box = Child(u"Button", 2088, BS_AUTOCHECKBOX);
    ASSERT_NE(box, nullptr);
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetClassInfoExW(nullptr, u"Button", &info));
    ControlRecord control{};
    control.controlId = 2088;
    control.kind = 22;
    control.window = box;
    UiInitControl(ctx, nullptr, &control);
    // If this call saved the current procedure again, savedProc would be UiItemWindowProc, and
    // passing a message on would lead back to the same procedure without end.
    UiInitControl(ctx, nullptr, &control);
    EXPECT_EQ(GetWindowLongPtrW(box, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&UiItemWindowProc));
    EXPECT_EQ(control.savedProc, reinterpret_cast<void*>(info.lpfnWndProc));
    // The window holds a plain pointer to its record, so the record has to outlive the window.
    EXPECT_EQ(GetWindowLongPtrW(box, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&control));
    // The subclassed box still works as a check box.
    EXPECT_TRUE(plattest::Click(box));
    EXPECT_EQ(plattest::CheckState(box), BST_CHECKED);

    // A kind without a row and a control that a hook takes over stay plain windows.
    HWND other = Child(u"Button", 2090);
    HWND taken = Child(u"Button", 2091);
    ControlRecord unknown{};
    unknown.kind = 99;
    unknown.window = other;
    EXPECT_EQ(UiInitControl(ctx, nullptr, &unknown), 0);
    ControlRecord hooked{};
    hooked.controlId = 2091;
    hooked.kind = 22;
    hooked.window = taken;
    // UiInitControl offers the initialisation to the hooks as WM_INITDIALOG; a nonzero answer ends
    // it before the subclassing, so the class procedure stays and savedProc is still null.
    answer() = [&](const HookCall& call) { return call.control == &hooked && call.message == WM_INITDIALOG; };
    EXPECT_EQ(UiInitControl(ctx, nullptr, &hooked), 0);
    for (HWND w : {other, taken}) EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(info.lpfnWndProc));
    EXPECT_EQ(hooked.savedProc, nullptr);
    // The windows go before their records.
    for (HWND w : {box, other, taken}) DestroyWindow(w);
}

// Messages of a hidden control and right presses on the preset list are dropped
// before the hooks see them; a handled message repaints the page unless it is part of
// painting.
TEST_F(ItemKindTest, HandledMessagesRepaintThePageExceptPaintingOnes) {
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    DialogRecord page{};
    HWND pageWindow = PageWindow(&page);
    ControlRecord slider{};
    slider.controlId = 2260;
    slider.kind = 82;
    answer() = [](const HookCall&) { return 1; };

    // The hooks accept all five messages, so the result is 1 for each and just the repaint
    // differs. WM_DRAWITEM and the colour messages arrive during painting; a repaint from there
    // would ask for the next painting, and so on without end.
    const struct {
        UINT message;
        int paints;
    } handled[] = {{WM_HSCROLL, 1}, {WM_DRAWITEM, 0}, {WM_CTLCOLORLISTBOX, 0}, {WM_CTLCOLORSCROLLBAR, 0},
                   {WM_VSCROLL, 1}};
    for (const auto& c : handled) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(UiHandleControlMessage(ctx, &page, &slider, c.message, 0, 0), 1);
        EXPECT_EQ(PaintsQueued(pageWindow), c.paints);
    }

    // Forgets the calls made so far, so that the empty list checked below speaks for the two
    // dropped messages.
    hooks().clear();
    slider.state = 1;  // hidden
    EXPECT_EQ(UiHandleControlMessage(ctx, &page, &slider, WM_HSCROLL, 0, 0), 0);
    ControlRecord presets{};
    presets.controlId = 2001;
    presets.kind = 50;
    EXPECT_EQ(UiHandleControlMessage(ctx, &page, &presets, WM_RBUTTONDOWN, 0, 0), 0);
    EXPECT_TRUE(hooks().empty());
    // The same control passes a left press on, so it is the message that is filtered and not the
    // list.
    EXPECT_EQ(UiHandleControlMessage(ctx, &page, &presets, WM_LBUTTONDOWN, 0, 0), 1);
    EXPECT_EQ(PaintsQueued(pageWindow), 1);

    // Nothing handles it: no repaint.
    answer() = nullptr;
    // Visible again, so the 0 below comes from nothing handling the message and not from the
    // hidden state.
    slider.state = 0;
    EXPECT_EQ(UiHandleControlMessage(ctx, &page, &slider, WM_HSCROLL, 0, 0), 0);
    EXPECT_EQ(PaintsQueued(pageWindow), 0);
    DestroyWindow(pageWindow);
}

// A command reaches the control it names after the hooks; the hooks see the commands
// of every control.
TEST_F(ItemKindTest, CommandsGoToTheHooksThenToTheNamedControl) {
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    DialogRecord page{};
    HWND pageWindow = PageWindow(&page);
    ControlRecord box{};
    box.controlId = 2088;
    box.kind = 22;
    // Goes by the id in the command and not by the record: 2088 is answered with 1 and 2089 with
    // 0.
    answer() = [](const HookCall& call) { return call.message == WM_COMMAND && LOWORD(call.wParam) == 2088; };
    EXPECT_EQ(UiHandleControlCommand(ctx, &page, &box, MAKEWPARAM(2088, BN_CLICKED), 0), 1);
    EXPECT_EQ(PaintsQueued(pageWindow), 1);
    // The record passed is still the box, but the command names 2089, so the box does not take it:
    // the result is 0 and the page is not repainted.
    EXPECT_EQ(UiHandleControlCommand(ctx, &page, &box, MAKEWPARAM(2089, BN_CLICKED), 0), 0);
    EXPECT_EQ(PaintsQueued(pageWindow), 0);
    ASSERT_EQ(hooks().size(), 2u);
    EXPECT_EQ(hooks()[1].control, &box);
    DestroyWindow(pageWindow);
}

TEST_F(ItemKindTest, AComboValueThatNoEntryCarriesSelectsNothing) {
    SettingsContext* ctx = UiContext();
    ASSERT_NE(ctx, nullptr);
    HWND combo = Child(u"ComboBox", 2007, CBS_DROPDOWNLIST);
    ASSERT_NE(combo, nullptr);
    // The entries share one text, so the item data alone tells them apart: 260 at index 0 and 261
    // at index 1.
    for (LPARAM data : {LPARAM(260), LPARAM(261)}) {
        LRESULT i = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Tray"));
        SendMessageW(combo, CB_SETITEMDATA, WPARAM(i), data);
    }
    // Starts from a known selection. After the search for 999 it is still 0, so a failed search
    // keeps the old choice instead of clearing it to -1.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    ControlRecord controls[1] = {};
    controls[0].controlId = 2007;
    controls[0].kind = 48;
    controls[0].window = combo;
    // The combo is looked up by its id among the page's controls, so the array and its count must
    // both be set; 2009 is not there and gives 0.
    DialogRecord page{};
    page.controls = controls;
    page.controlCount = 1;
    EXPECT_EQ(UiSelectComboItemByData(ctx, &page, 2007, 999), 0);
    EXPECT_EQ(plattest::Selection(combo), 0);
    UiSelectComboItemByData(ctx, &page, 2007, 261);
    EXPECT_EQ(plattest::Selection(combo), 1);
    EXPECT_EQ(UiSelectComboItemByData(ctx, &page, 2009, 261), 0);
    DestroyWindow(combo);
}

}  // namespace
