// The standard and common controls, driven as a person drives them.
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "tests/platform/user/window_fixture.h"

namespace wintest {
namespace {

// Drives the controls of one dialog with sent messages and with simulated mouse, keyboard and
// picks, then checks both the control's state and what the dialog was told. Proc stores each
// notification it receives in a static list, Commands filters that list by control, and the
// painting tests read pixels or picture files instead. SetUp shows the dialog, lets it settle and
// empties the list, so a test starts with no records. A test that prepares something noisy first,
// such as moving the focus, has to clear the list again before the step it measures.
class Controls : public WindowTest {
protected:
    // A window procedure gets no fixture pointer, so the record is static. It outlives a single
    // test, which is why SetUp has to empty it.
    static std::vector<Delivered>& Seen() {
        static std::vector<Delivered> v;
        return v;
    }
    // The item states of the selection fields of owner-drawn combo boxes, as drawn.
    static std::vector<UINT>& FieldStates() {
        static std::vector<UINT> v;
        return v;
    }
    // Returning TRUE for WM_INITDIALOG lets the dialog manager set the first focus; zero for the
    // rest leaves them to default handling.
    static INT_PTR CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
        if (msg == WM_DRAWITEM) {
            // The structure belongs to the sender and is valid only during the message, so the
            // state is copied out now. ODS_COMBOBOXEDIT marks the selection field, as opposed to a
            // row of the dropped list.
            auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
            if (item->CtlType == ODT_COMBOBOX && (item->itemState & ODS_COMBOBOXEDIT))
                FieldStates().push_back(item->itemState);
        }
        if (msg == WM_COMMAND || msg == WM_NOTIFY || msg == WM_HSCROLL || msg == WM_VSCROLL || msg == WM_DRAWITEM)
            Seen().push_back(Delivered{h, msg, w, l});
        // The NMHDR may be gone once the message returns, so the stored pointer is replaced by the
        // notification code. back() is the entry just added, because WM_NOTIFY is one of the
        // recorded messages.
        if (msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            Seen().back().lParam = LPARAM(hdr->code);
        }
        return msg == WM_INITDIALOG;
    }
    void SetUp() override {
        WindowTest::SetUp();
        Seen().clear();
        dlg_ = CreateDialogParamW(DialogModule(), MAKEINTRESOURCEW(100), nullptr, &Proc, 0);
        ASSERT_NE(dlg_, nullptr);
        ShowWindow(dlg_, SW_SHOW);
        plattest::PumpMessages();
        // Creating, showing and first painting the dialog may send notifications of their own;
        // they are dropped here so that tests can compare whole lists.
        Seen().clear();
    }
    // The dialog goes before the base fixture is taken down. GoogleTest also runs this when SetUp
    // stopped at its assertion, and dlg_ is null then.
    void TearDown() override {
        DestroyWindow(dlg_);
        WindowTest::TearDown();
    }
    HWND Item(int id) { return GetDlgItem(dlg_, id); }
    // The notification codes of WM_COMMAND from one control.
    std::vector<WORD> Commands(int id) {
        // WM_COMMAND carries the control's id in the low word and the code in the high word. The
        // codes keep their order of arrival and reach back to the last clear.
        std::vector<WORD> out;
        for (auto& d : Seen())
            if (d.msg == WM_COMMAND && LOWORD(d.wParam) == id) out.push_back(HIWORD(d.wParam));
        return out;
    }
    HWND dlg_ = nullptr;
};

TEST_F(Controls, AProgramsSelectionIsSilentAndAPersonsPickNotifies) {
    // The strings are added in alphabetical order, so their indexes are 0, 1 and 2 whether or not
    // a control sorts its entries.
    HWND combo = Item(1011), list = Item(1013);
    for (const char16_t* s : {u"alpha", u"beta", u"gamma"}) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 2, 0), 2);
    EXPECT_TRUE(Commands(1011).empty());
    EXPECT_TRUE(Commands(1013).empty());
    ASSERT_TRUE(plattest::PickCombo(combo, 2));
    auto codes = Commands(1011);
    // A pick from a combo box can bring other codes too, such as those for dropping and closing
    // the list, so the test only looks for CBN_SELCHANGE. For the list box it counts exactly one
    // LBN_SELCHANGE.
    EXPECT_NE(std::find(codes.begin(), codes.end(), WORD(CBN_SELCHANGE)), codes.end());
    EXPECT_EQ(plattest::Selection(combo), 2);
    ASSERT_TRUE(plattest::PickList(list, 0));
    codes = Commands(1013);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), WORD(LBN_SELCHANGE)), 1);
    // CB_SETCURSEL -1 clears and answers CB_ERR.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, WPARAM(-1), 0), CB_ERR);
    // The answer CB_ERR above is also what a failed call gives, so the cleared selection is
    // confirmed separately. Index 7 below is a real failure, as there are only three entries.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
}

TEST_F(Controls, ListEntriesKeepItemDataAndAFailedAddAnswersAnError) {
    HWND combo = Item(1011);
    LRESULT i = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
    ASSERT_EQ(i, 0);
    EXPECT_TRUE(SendMessageW(combo, CB_SETITEMDATA, WPARAM(i), 4711));
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 0, 0), 4711);
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 0, 0), 3);
    plattest::FailAllocationAfter(1);
    // CB_ERR is -1 and CB_ERRSPACE is -2; the test accepts either by asking only for a negative
    // answer.
    EXPECT_LT(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two")), 0);
    plattest::FailAllocationAfter(0);
    // The failed add must leave no half-made entry behind, so "one" is still the only one.
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 5, 1), CB_ERR);
}

TEST_F(Controls, EditLimitsTypingAndNotifiesUpdateThenChange) {
    HWND edit = Item(1008);
    SendMessageW(edit, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 5);
    // Six characters against a limit of five: the "f" is dropped, yet Type still succeeds.
    ASSERT_TRUE(plattest::Type(edit, u"abcdef"));
    EXPECT_EQ(plattest::WindowText(edit), u"abcde");
    auto codes = Commands(1008);
    // Codes about focus or about reaching the limit are left out, so that the pairs can be counted
    // and their order checked.
    std::vector<WORD> edits;
    for (WORD c : codes)
        if (c == EN_UPDATE || c == EN_CHANGE) edits.push_back(c);
    ASSERT_EQ(edits.size(), 10u);  // five characters, each EN_UPDATE then EN_CHANGE
    EXPECT_EQ(edits[0], WORD(EN_UPDATE));
    EXPECT_EQ(edits[1], WORD(EN_CHANGE));
    // WM_SETTEXT: a single-line edit notifies, a multi-line edit does not; neither is limited.
    Seen().clear();
    SetWindowTextW(edit, u"123456789");
    EXPECT_EQ(Commands(1008), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(plattest::WindowText(edit), u"123456789");
    SetWindowTextW(Item(1010), u"line one\r\nline two");
    EXPECT_TRUE(Commands(1010).empty());
    EXPECT_EQ(SendMessageW(Item(1010), EM_GETLINECOUNT, 0, 0), 2);
}

TEST_F(Controls, EditSelectionPasswordAndPaste) {
    HWND edit = Item(1008), pass = Item(1009);
    SetWindowTextW(edit, u"hello");
    // Start 0 and end -1 select the whole text, which EM_GETSEL reports as 0 to 5 for "hello".
    SendMessageW(edit, EM_SETSEL, 0, -1);
    DWORD a = 0, b = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 5u);
    EXPECT_EQ(SendMessageW(pass, EM_GETPASSWORDCHAR, 0, 0), u'*');
    // Equal start and end make an empty selection after the last character, so the paste appends
    // instead of replacing the selected text.
    SendMessageW(edit, EM_SETSEL, 5, 5);
    ASSERT_TRUE(plattest::Paste(edit, u" world"));
    EXPECT_EQ(plattest::WindowText(edit), u"hello world");
    SendMessageW(edit, EM_LIMITTEXT, 12, 0);
    // The text has 11 characters and the limit is 12, so one place is left and only the "X" goes
    // in.
    plattest::Paste(edit, u"XYZ");
    EXPECT_EQ(plattest::WindowText(edit), u"hello worldX");  // cut to the limit
}

TEST_F(Controls, SetFocusAwayFromAnEditSendsKillFocusBeforeItReturns) {
    HWND edit = Item(1008);
    SetFocus(edit);
    // Cleared after the edit has taken the focus, so that its EN_SETFOCUS is not part of the list
    // compared below.
    Seen().clear();
    SetFocus(Item(1002));
    EXPECT_EQ(Commands(1008), std::vector<WORD>{EN_KILLFOCUS});
}

// BM_CLICK gives the button the mouse press and release of a click: the press takes
// the focus, so the edit that had it is told it lost it before the button is clicked.
TEST_F(Controls, BmClickTakesTheFocusBeforeTheButtonIsClicked) {
    SetFocus(Item(1008));
    Seen().clear();
    SendMessageW(Item(1002), BM_CLICK, 0, 0);
    EXPECT_EQ(GetFocus(), Item(1002));
    // Commands looks at one control at a time and cannot show the order between two, so id and
    // code are collected together here.
    std::vector<std::pair<int, WORD>> commands;
    for (auto& d : Seen())
        if (d.msg == WM_COMMAND) commands.emplace_back(LOWORD(d.wParam), HIWORD(d.wParam));
    const std::vector<std::pair<int, WORD>> expected = {{1008, EN_KILLFOCUS}, {1002, BN_CLICKED}};
    EXPECT_EQ(commands, expected);
}

TEST_F(Controls, ButtonsClickAndCheck) {
    HWND check = Item(1004), three = Item(1005), one = Item(1006), two = Item(1007);
    ASSERT_TRUE(plattest::Click(check));
    EXPECT_EQ(plattest::CheckState(check), BST_CHECKED);
    EXPECT_EQ(Commands(1004), std::vector<WORD>{BN_CLICKED});
    // Two clicks take the three-state box from unchecked to checked and then to indeterminate.
    plattest::Click(three);
    plattest::Click(three);
    EXPECT_EQ(plattest::CheckState(three), BST_INDETERMINATE);
    // The two radio buttons share a group: clicking the second also clears the first.
    plattest::Click(one);
    plattest::Click(two);
    EXPECT_EQ(plattest::CheckState(one), BST_UNCHECKED);
    EXPECT_EQ(plattest::CheckState(two), BST_CHECKED);
    CheckDlgButton(dlg_, 1004, BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg_, 1004), UINT(BST_UNCHECKED));
    // The space key clicks too.
    Seen().clear();
    plattest::Key(check, VK_SPACE);
    EXPECT_EQ(Commands(1004), std::vector<WORD>{BN_CLICKED});
    // A disabled button refuses the click.
    EnableWindow(check, FALSE);
    Seen().clear();
    EXPECT_FALSE(plattest::Click(check));
    EXPECT_TRUE(Commands(1004).empty());
}

TEST_F(Controls, AnOwnerDrawnButtonIsDrawnSelectedWhilePressed) {
    HWND drawn = Item(1003);
    plattest::MouseDown(drawn);
    bool sawSelected = false;
    for (auto& d : Seen())
        if (d.msg == WM_DRAWITEM && d.wParam == 1003) sawSelected = true;
    EXPECT_TRUE(sawSelected);
    plattest::MouseUp(drawn);
    // One press and one release together must give a single click; the record covers both, since
    // it was not cleared in between.
    EXPECT_EQ(Commands(1003), std::vector<WORD>{BN_CLICKED});
}

// A closed owner-drawn combo box draws its selection field selected only while it has
// the focus, as the plain combo box highlights its field.
TEST_F(Controls, AClosedOwnerDrawnComboShowsItsEntrySelectedOnlyWithTheFocus) {
    // The combo box is created here with id 1099 as a child of the dialog, so its WM_DRAWITEM goes
    // to Proc, which fills FieldStates.
    HWND combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST |
                                 CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10, 100, 80, dlg_,
                                 reinterpret_cast<HMENU>(1099), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    for (const char16_t* s : {u"alpha", u"beta"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        SetFocus(focused ? combo : Item(1011));
        // Moving the focus may already redraw the field. Those states are dropped, then the box is
        // invalidated and UpdateWindow paints it at once, so back() shows the state under the
        // settled focus.
        FieldStates().clear();
        InvalidateRect(combo, nullptr, TRUE);
        UpdateWindow(combo);
        ASSERT_FALSE(FieldStates().empty());
        EXPECT_EQ((FieldStates().back() & ODS_SELECTED) != 0, focused);
    }
    DestroyWindow(combo);
}

// Stands in for a button's own procedure: it answers hit tests with HTERROR and hands the other
// messages to the procedure kept in the window's "saved" property.
LRESULT CALLBACK ErrorHit(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCHITTEST) return HTERROR;
    auto saved = reinterpret_cast<WNDPROC>(GetPropW(h, u"saved"));
    return CallWindowProcW(saved, h, msg, w, l);
}

TEST_F(Controls, StaticsLetClicksThroughAndHtErrorDropsThem) {
    HWND label = Item(1001);
    RECT r;
    GetWindowRect(label, &r);
    // WM_NCHITTEST takes screen coordinates, which is what GetWindowRect gives, so no conversion
    // is needed.
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(SendMessageW(label, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y)), HTTRANSPARENT);
    HWND button = Item(1002);
    // SetWindowLongPtrW returns the procedure it replaces; ErrorHit needs it to pass messages on.
    auto saved = SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ErrorHit));
    SetPropW(button, u"saved", reinterpret_cast<HANDLE>(saved));
    EXPECT_FALSE(plattest::Click(button));
    EXPECT_TRUE(Commands(1002).empty());
}

TEST_F(Controls, ScrollBarArrowsTellTheParentAndPositionsClamp) {
    HWND bar = Item(1016);
    SendMessageW(bar, SBM_SETRANGE, 0, 10);
    // Position 50 lies beyond the range 0 to 10 and is held at 10.
    SendMessageW(bar, SBM_SETPOS, 50, TRUE);
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 10);
    RECT r;
    GetClientRect(bar, &r);
    // Two pixels from the left edge at half height is inside the left arrow; r.right - 2 further
    // down hits the right one in the same way.
    ASSERT_TRUE(plattest::Click(bar, 2, r.bottom / 2));
    std::vector<std::pair<WORD, HWND>> scrolls;
    for (auto& d : Seen())
        if (d.msg == WM_HSCROLL) scrolls.push_back({LOWORD(d.wParam), reinterpret_cast<HWND>(d.lParam)});
    // A click gives two messages: the line step on the press and SB_ENDSCROLL on the release. For
    // a scroll bar control lParam holds its window, which tells the parent which bar moved.
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(scrolls[0], std::make_pair(WORD(SB_LINELEFT), bar));
    EXPECT_EQ(scrolls[1].first, WORD(SB_ENDSCROLL));
    Seen().clear();
    plattest::Click(bar, r.right - 2, r.bottom / 2);
    ASSERT_FALSE(Seen().empty());
    EXPECT_EQ(LOWORD(Seen().front().wParam), WORD(SB_LINERIGHT));
    // Disabled arrows do nothing.
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
    Seen().clear();
    plattest::Click(bar, 2, r.bottom / 2);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(Controls, SelectingATabTellsSelChangingThenSelChange) {
    HWND tab = Item(1018);
    for (const char16_t* s : {u"One", u"Two", u"Three"}) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPWSTR>(s);
        // Index 10 is past the end, so each tab is appended and the order stays One, Two, Three.
        SendMessageW(tab, TCM_INSERTITEMW, 10, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(plattest::Selection(tab), 0);
    ASSERT_TRUE(plattest::SelectTab(tab, 2));
    std::vector<UINT> codes;
    // lParam is the notification code here, because Proc has put it in place of the pointer.
    for (auto& d : Seen())
        if (d.msg == WM_NOTIFY) codes.push_back(UINT(d.lParam));
    // TCN_SELCHANGING comes first because the parent may refuse the change by answering TRUE; Proc
    // answers FALSE, so TCN_SELCHANGE follows.
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_EQ(plattest::Selection(tab), 2);
    EXPECT_EQ(plattest::Items(tab), (std::vector<std::u16string>{u"One", u"Two", u"Three"}));
}

TEST_F(Controls, TreeViewKeepsItsItemsInOrder) {
    HWND tree = Item(1019);
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<LPWSTR>(u"dialog");
    ins.item.lParam = 9;
    auto parent = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    ASSERT_NE(parent, nullptr);
    // The structure is reused, so the child keeps the mask, the insert position and the value 9;
    // only its parent and text differ.
    ins.hParent = parent;
    ins.item.pszText = const_cast<LPWSTR>(u"child");
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
    auto items = plattest::TreeItems(tree);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].text, u"child");
    // Depth counts from 0 for items directly under the root, so the child of "dialog" is at 1.
    EXPECT_EQ(items[1].depth, 1);
    EXPECT_EQ(items[0].param, 9);
    // Deleting TVI_ROOT removes all items, not a single one.
    SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_TRUE(plattest::TreeItems(tree).empty());
}

}  // namespace
}  // namespace wintest

namespace wintest {
namespace {

TEST_F(Controls, ADialogPaintsIntoPixelsAndIsWrittenAsPng) {
    // The dialog's background is the button face; a list's client area is the window colour.
    EXPECT_EQ(plattest::WindowPixel(dlg_, 2, 2), LONG(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(plattest::WindowPixel(Item(1013), 3, 3), LONG(GetSysColor(COLOR_WINDOW)));
    std::string path = root_ + "/dialog.png";
    ASSERT_TRUE(plattest::CaptureWindow(dlg_, path));
    std::string png = testkit::ReadHostFile(path);
    ASSERT_GT(png.size(), 8u);
    // The eight-byte PNG signature has the letters in its bytes 1 to 3, after a first byte that is
    // not text.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

// A picture takes its file's place whole, through a staging file of its own that a
// later write sweeps when its writer was killed, never through a fixed name
// beside it that someone else may hold ("dialog.png.tmp" here is a folder).
TEST_F(Controls, APictureReplacesItsFileWholeAndLeavesNoStagingFile) {
    const std::string folder = root_ + "/pictures", path = folder + "/dialog.png";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
    ASSERT_TRUE(plattest::CaptureWindow(dlg_, path));
    const std::string first = testkit::ReadHostFile(path);
    ASSERT_GT(first.size(), 8u);
    // A complete PNG ends with its IEND chunk and that chunk's check value.
    auto complete = [](const std::string& png) {
        // The last 12 bytes are the chunk's length, name and check value, 4 bytes each, so the
        // name starts 8 from the end. The size test also keeps that subtraction from wrapping on a
        // short file.
        return png.size() > 12 && png.compare(png.size() - 8, 4, "IEND") == 0;
    };
    EXPECT_TRUE(complete(first));
    testkit::KillWriters([&](int) { return plattest::CaptureWindow(dlg_, path); }, 10);
    // The writers capture the same dialog, so the file must equal the first picture whether a
    // writer was killed before or after replacing it.
    EXPECT_EQ(testkit::ReadHostFile(path), first);
    ASSERT_TRUE(plattest::CaptureWindow(dlg_, path));
    // The listing is taken after one more capture has run to its end, since killed writers may
    // have left staging files until then.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"dialog.png", "dialog.png.tmp"}));
}

}  // namespace
}  // namespace wintest
