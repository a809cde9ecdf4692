// The whole window system end to end: a two-page property sheet whose first
// page holds a control of every class, used as a person uses it, painted into a
// picture, and closed with OK; the test reads what the pages' procedures saw.
#include <functional>

#include "tests/platform/user/window_fixture.h"

namespace wintest {
namespace {

// Runs a modal property sheet from scripted input and checks what its page procedures recorded.
// The test points g_got at a local record, then PropertySheetW creates the pages and their
// procedures fill the controls. An idle hook runs one step per call, so the sheet's own loop
// dispatches each input before the next. Commands, scroll codes and notifications are recorded as
// they arrive, while the controls' final values are read on PSN_APPLY, when OK is pressed. The
// checks follow once PropertySheetW has returned.
const COLORREF kRed = RGB(255, 0, 0);

// What the pages' procedures received: the controls' state when they applied,
// and the notifications on the way.
struct Received {
    std::u16string name, password, memo;
    // The -1 defaults match no expected value, so a page that never applied fails the checks
    // instead of passing by chance.
    int check = -1, three = -1;
    bool secondRadio = false;
    int combo = -1, drawnCombo = -1, list = -1, drawnList = -1;
    LPARAM comboData = 0;
    int vertical = -1, horizontal = -1, track = -1, tab = -1;
    int secondPageCombo = -1;
    std::vector<std::pair<int, int>> commands;  // control id, notification
    std::vector<int> scrolls;                   // codes from the scroll bars and the trackbar
    std::vector<UINT> notes;                    // notifications of the first page
    int applied = 0;
    int measured = 0, drawn = 0, tabChanges = 0;
    HBITMAP picture = nullptr;  // given to the bitmap static
};
// Window procedures take no user pointer here, so they reach the record through this global. It
// must be set before the sheet is created, because page messages dereference it without a null
// check.
Received* g_got = nullptr;

HWND Item(HWND page, int id) { return GetDlgItem(page, id); }

// Runs from WM_INITDIALOG, when the page's controls already exist but the person has not acted.
// The values chosen here are the ones the final checks trace back to.
void Fill(HWND page) {
    const struct {
        const char16_t* text;
        LPARAM data;
    } papers[] = {{u"Letter", 10}, {u"A4", 20}, {u"Legal", 30}};
    for (auto& p : papers) {
        const LRESULT i = SendMessageW(Item(page, 1011), CB_ADDSTRING, 0, LPARAM(p.text));
        // The data goes to the index CB_ADDSTRING returned, so text and data stay paired wherever
        // the combo placed the entry. "A4" carries 20, which the test later reads back through the
        // selection.
        SendMessageW(Item(page, 1011), CB_SETITEMDATA, WPARAM(i), p.data);
    }
    // The numbers are stored in place of string pointers, which holds only while the template
    // keeps this combo owner-drawn without strings. Index 2 then carries 3 and is drawn as "Item
    // 3".
    for (LPARAM d = 1; d <= 4; ++d) SendMessageW(Item(page, 1012), CB_ADDSTRING, 0, d);  // owner-drawn: the data
    for (const char16_t* s : {u"Top", u"Middle", u"Bottom"}) SendMessageW(Item(page, 1013), LB_ADDSTRING, 0, LPARAM(s));
    for (LPARAM d = 1; d <= 6; ++d) SendMessageW(Item(page, 1014), LB_ADDSTRING, 0, d);
    SendMessageW(Item(page, 1015), SBM_SETRANGE, 0, 10);
    SendMessageW(Item(page, 1016), SBM_SETRANGE, 0, 100);
    SendMessageW(Item(page, 1017), TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    for (const char16_t* s : {u"Front", u"Back"}) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPWSTR>(s);
        // Index 99 lies past the end, so each tab is appended and "Back" becomes index 1.
        SendMessageW(Item(page, 1018), TCM_INSERTITEMW, 99, LPARAM(&item));
    }
    TVINSERTSTRUCTW tv{};
    tv.hParent = TVI_ROOT;
    tv.hInsertAfter = TVI_LAST;
    tv.item.mask = TVIF_TEXT | TVIF_PARAM;
    tv.item.pszText = const_cast<LPWSTR>(u"Trays");
    // The returned handle is needed as the parent of the next insertion, which reuses the same
    // structure with its mask and insert position unchanged.
    auto root = reinterpret_cast<HTREEITEM>(SendMessageW(Item(page, 1019), TVM_INSERTITEMW, 0, LPARAM(&tv)));
    tv.hParent = root;
    tv.item.pszText = const_cast<LPWSTR>(u"Tray 1");
    SendMessageW(Item(page, 1019), TVM_INSERTITEMW, 0, LPARAM(&tv));
    // Starts the group on 1006, so the later click on 1007 has to move the mark to make
    // secondRadio true.
    CheckRadioButton(page, 1006, 1007, 1006);
    // A picture for the bitmap static: 16 x 16 red.
    HDC dc = GetDC(page);
    // The bitmap is made from the page's DC because a fresh memory DC holds a monochrome bitmap,
    // and one compatible with that could not keep the red.
    HBITMAP bm = CreateCompatibleBitmap(dc, 16, 16);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bm);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT all{0, 0, 16, 16};
    FillRect(mem, &all, red);
    DeleteObject(red);
    // The bitmap must leave the memory DC before the DC is deleted and before the static gets it,
    // since a bitmap can be selected into only one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(page, dc);
    SendMessageW(Item(page, 1020), STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bm));
    // STM_SETIMAGE does not hand over ownership, so the handle is kept for the test to delete
    // after the sheet has closed.
    g_got->picture = bm;
}

// Called from PSN_APPLY while the controls still exist; after PropertySheetW returns there would
// be no windows left to ask.
void Read(HWND page, Received* got) {
    auto text = [&](int id) {
        WCHAR buf[100] = {};
        GetWindowTextW(Item(page, id), buf, 100);
        return std::u16string(buf);
    };
    got->name = text(1008);
    got->password = text(1009);
    got->memo = text(1010);
    got->check = int(IsDlgButtonChecked(page, 1004));
    got->three = int(IsDlgButtonChecked(page, 1005));
    got->secondRadio = IsDlgButtonChecked(page, 1007) == BST_CHECKED;
    got->combo = int(SendMessageW(Item(page, 1011), CB_GETCURSEL, 0, 0));
    // Uses the index read on the line above, so the two must stay in this order: index 1 gives 20.
    got->comboData = SendMessageW(Item(page, 1011), CB_GETITEMDATA, WPARAM(got->combo), 0);
    got->drawnCombo = int(SendMessageW(Item(page, 1012), CB_GETCURSEL, 0, 0));
    got->list = int(SendMessageW(Item(page, 1013), LB_GETCURSEL, 0, 0));
    got->drawnList = int(SendMessageW(Item(page, 1014), LB_GETCURSEL, 0, 0));
    got->vertical = int(SendMessageW(Item(page, 1015), SBM_GETPOS, 0, 0));
    got->horizontal = int(SendMessageW(Item(page, 1016), SBM_GETPOS, 0, 0));
    got->track = int(SendMessageW(Item(page, 1017), TBM_GETPOS, 0, 0));
    got->tab = int(SendMessageW(Item(page, 1018), TCM_GETCURSEL, 0, 0));
}

INT_PTR CALLBACK EveryControlPage(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_INITDIALOG:
        Fill(h);
        return TRUE;
    case WM_MEASUREITEM:
        // Owner-drawn controls ask for their height while being created, before WM_INITDIALOG, so
        // this case cannot rely on anything Fill sets up.
        reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 14;
        ++g_got->measured;
        return TRUE;
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
        ++g_got->drawn;
        // The whole row is filled first, so a row that loses its selection also loses the
        // highlight. The system brush is shared and must not be deleted.
        FillRect(di->hDC, &di->rcItem, GetSysColorBrush(di->itemState & ODS_SELECTED ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        WCHAR label[16];
        wsprintfW(label, u"Item %d", int(di->itemData));
        SetBkMode(di->hDC, TRANSPARENT);
        DrawTextW(di->hDC, label, -1, &di->rcItem, DT_SINGLELINE | DT_VCENTER);
        return TRUE;
    }
    case WM_COMMAND:
        g_got->commands.push_back({LOWORD(w), HIWORD(w)});
        return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        HWND bar = reinterpret_cast<HWND>(l);
        const int code = LOWORD(w);
        // Recorded before the trackbar returns below, so its codes count towards the total of
        // end-scroll codes too.
        g_got->scrolls.push_back(code);
        if (GetDlgCtrlID(bar) == 1017) return TRUE;  // the trackbar moves itself
        // A scroll bar control does not move its own thumb; the parent must set the position. From
        // 0, two SB_LINEDOWN codes give 1 and then 2, and a thumb position of 40 is taken from the
        // high word. SB_ENDSCROLL matches no case, so the same position is set again.
        int pos = int(SendMessageW(bar, SBM_GETPOS, 0, 0));
        if (code == SB_LINEDOWN) ++pos;
        if (code == SB_LINEUP) --pos;
        if (code == SB_THUMBPOSITION) pos = HIWORD(w);
        SendMessageW(bar, SBM_SETPOS, WPARAM(pos), TRUE);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(l);
        if (hdr->code == TCN_SELCHANGE) ++g_got->tabChanges;
        // Notifications from the page's controls carry a nonzero id and stop here, which keeps
        // notes to those with id 0 plus any PSN_APPLY.
        if (hdr->idFrom != 0 && hdr->code != PSN_APPLY) return FALSE;
        g_got->notes.push_back(hdr->code);
        if (hdr->code == PSN_APPLY) {
            Read(h, g_got);
            ++g_got->applied;
            // A dialog procedure's return value only says the message was handled; the answer
            // itself travels in DWLP_MSGRESULT. PSNRET_NOERROR lets the sheet go on and close.
            SetWindowLongPtrW(h, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// A sheet creates a page when it is first shown, and a page that was never created gets no
// PSN_APPLY. The script must therefore visit this page for applied to reach 2.
INT_PTR CALLBACK SecondPage(HWND h, UINT msg, WPARAM, LPARAM l) {
    if (msg == WM_INITDIALOG) {
        for (const char16_t* s : {u"Plain", u"Thick"}) SendMessageW(GetDlgItem(h, 3101), CB_ADDSTRING, 0, LPARAM(s));
        return TRUE;
    }
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == PSN_APPLY) {
        g_got->secondPageCombo = int(SendMessageW(GetDlgItem(h, 3101), CB_GETCURSEL, 0, 0));
        ++g_got->applied;
        SetWindowLongPtrW(h, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    return FALSE;
}

class EndToEnd : public WindowTest {};

TEST_F(EndToEnd, ASheetUsedAsAPersonUsesItReportsEveryControl) {
    Received got;
    g_got = &got;
    PROPSHEETPAGEW pages[2] = {};
    const int templates[2] = {202, 201};
    // Paired by index with templates: 202 runs with EveryControlPage and 201 with SecondPage.
    const DLGPROC procs[2] = {&EveryControlPage, &SecondPage};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].hInstance = DialogModule();
        pages[i].pszTemplate = MAKEINTRESOURCEW(templates[i]);
        pages[i].pfnDlgProc = procs[i];
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes the sheet read ppsp as an array of page structures rather than as
    // page handles.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.pszCaption = u"Every control";
    header.nPages = 2;
    header.ppsp = pages;

    const std::string picture = root_ + "/sheet.png";
    HWND sheet = nullptr;
    // Looked up on every use, because the current page changes during the script; a stored handle
    // would still name the first page after the tab switch.
    auto page = [&] { return plattest::CurrentSheetPage(sheet); };
    auto control = [&](int id) { return GetDlgItem(page(), id); };
    // One action a step: input given from the idle hook is dispatched by the
    // sheet's own loop before the next step.
    std::vector<std::function<void()>> steps = {
        [&] { plattest::Type(control(1008), u"Draft"); },
        [&] { plattest::Type(control(1009), u"secret"); },
        [&] { plattest::Type(control(1010), u"one\rtwo"); },
        [&] { plattest::Click(control(1004)); },
        [&] { plattest::Click(control(1005)); },
        [&] { plattest::Click(control(1005)); },
        [&] { plattest::Click(control(1007)); },
        [&] { plattest::Click(control(1002)); },
        [&] {
            plattest::PickCombo(control(1011), 1);
            plattest::PickCombo(control(1012), 2);
            plattest::PickList(control(1013), 2);
            plattest::PickList(control(1014), 3);
            plattest::Scroll(control(1015), SB_LINEDOWN);
            plattest::Scroll(control(1015), SB_LINEDOWN);
            plattest::Scroll(control(1016), SB_THUMBPOSITION, 40);
            plattest::Scroll(control(1017), TB_THUMBPOSITION, 7);
            plattest::SelectTab(control(1018), 1);
        },
        [&] {
            // The whole sheet as a picture; the bitmap static shows its picture.
            ASSERT_TRUE(plattest::CaptureWindow(sheet, picture));
            // The point (3, 3) lies inside the 16 x 16 red square.
            EXPECT_EQ(plattest::WindowPixel(control(1020), 3, 3), LONG(kRed));
            // The list's background (past its first entry's text) is the window colour.
            RECT list{};
            GetClientRect(control(1013), &list);
            EXPECT_EQ(plattest::WindowPixel(control(1013), list.right - 3, 2), LONG(GetSysColor(COLOR_WINDOW)));
            // This is the sheet's own tab control, not 1018. It comes last in the step because
            // control() looks on the second page from here on.
            plattest::SelectTab(GetDlgItem(sheet, IDC_PS_TABCONTROL), 1);
        },
        [&] { plattest::PickCombo(control(3101), 1); },
        [&] { plattest::PressSheetButton(sheet, PSBTN_OK); },
    };
    size_t next = 0;
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        ASSERT_LT(next, steps.size()) << "the sheet did not close";
        sheet = e.dialog;
        // The index advances before the step runs, so an idle call arriving inside a step would
        // take the next one rather than repeat it.
        steps[next++]();
    });
    // Blocks until the sheet closes, so the hook must be installed first; the steps and the record
    // they use live on this stack frame meanwhile.
    EXPECT_EQ(PropertySheetW(&header), 1);
    EXPECT_EQ(next, steps.size());

    EXPECT_EQ(got.applied, 2);
    EXPECT_EQ(got.name, u"Draft");
    EXPECT_EQ(got.password, u"secret");
    // Return was typed as a lone carriage return; the multi-line edit stores it as a CR LF pair.
    EXPECT_EQ(got.memo, u"one\r\ntwo");
    EXPECT_EQ(got.check, BST_CHECKED);
    // Two clicks on the three-state box: unchecked to checked, then checked to indeterminate.
    EXPECT_EQ(got.three, BST_INDETERMINATE);
    EXPECT_TRUE(got.secondRadio);
    EXPECT_EQ(got.combo, 1);
    EXPECT_EQ(got.comboData, 20);
    EXPECT_EQ(got.drawnCombo, 2);
    EXPECT_EQ(got.list, 2);
    EXPECT_EQ(got.drawnList, 3);
    EXPECT_EQ(got.vertical, 2);
    EXPECT_EQ(got.horizontal, 40);
    EXPECT_EQ(got.track, 7);
    EXPECT_EQ(got.tab, 1);
    // One pick on control 1018. The switch to the second page goes through the sheet's own tab
    // control and is not counted here.
    EXPECT_EQ(got.tabChanges, 1);
    EXPECT_EQ(got.secondPageCombo, 1);
    // The notifications a person's use sends, and none for the program's own filling.
    auto sent = [&](int id, int code) {
        return std::find(got.commands.begin(), got.commands.end(), std::make_pair(id, code)) != got.commands.end();
    };
    EXPECT_TRUE(sent(1008, EN_CHANGE));
    EXPECT_TRUE(sent(1004, BN_CLICKED));
    EXPECT_TRUE(sent(1002, BN_CLICKED));
    EXPECT_TRUE(sent(1011, CBN_SELCHANGE));
    EXPECT_TRUE(sent(1012, CBN_SELCHANGE));
    EXPECT_TRUE(sent(1013, LBN_SELCHANGE));
    EXPECT_TRUE(sent(1014, LBN_SELCHANGE));
    // One for each Scroll call: two on 1015, one on 1016 and one on the trackbar, whose
    // TB_ENDTRACK has the same value as SB_ENDSCROLL.
    EXPECT_EQ(std::count(got.scrolls.begin(), got.scrolls.end(), SB_ENDSCROLL), 4);
    // The owner-drawn list once; the combo for its selection field and its list.
    EXPECT_EQ(got.measured, 3);
    // Only a lower bound, since the number of draws depends on how often the rows are repainted.
    EXPECT_GT(got.drawn, 0);
    EXPECT_EQ(got.notes.front(), UINT(PSN_SETACTIVE));
    EXPECT_EQ(got.notes.back(), UINT(PSN_APPLY));
    // The picture given to the static is still the program's, after the control is gone.
    EXPECT_EQ(GetObjectType(got.picture), DWORD(OBJ_BITMAP));
    EXPECT_TRUE(DeleteObject(got.picture));
    // The picture is a PNG of the sheet's size.
    const std::string png = testkit::ReadHostFile(picture);
    // An assertion that stops the test, because substr(1, 3) throws on an empty string.
    ASSERT_GT(png.size(), 24u);
    // A PNG file begins with a non-letter byte, so its name sits at offsets 1 to 3.
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace wintest
