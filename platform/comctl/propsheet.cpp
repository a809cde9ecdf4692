// Property sheets: pages made from PROPSHEETPAGEW records, and the sheet frame
// (a dialog with a tab control and OK, Cancel, Apply and Help buttons as real
// child windows). Pages are created when first shown; OK sends PSN_KILLACTIVE
// to the current page and PSN_APPLY to every page created; Cancel sends
// PSN_RESET to them.
#include <algorithm>
#include <cstring>

#include "platform/testing.h"
#include "platform/user/control_internal.h"

// Turns page records and a sheet header into a working dialog. PropertySheetW copies the records
// into handles, builds the frame's template in memory, adds one tab per page, and registers a
// Sheet under the frame's window, where FrameProc looks it up for each message. Tab clicks,
// buttons and PSM_ messages then go through the same few helpers: LeaveCurrent asks the current
// page, Activate creates and shows another, Apply and Cancel notify the created pages, and Close
// ends the dialog. A page's index in Sheet::pages must equal its tab index. Page handlers may
// destroy the frame during a notification, so the helpers check it with IsWindow.
struct _PSP {
    std::vector<BYTE> copy;  // the caller's PROPSHEETPAGEW, as long as its dwSize says (at least the full record)
    // Points into copy, so the pointer holds only while this object lives and copy is not resized.
    PROPSHEETPAGEW* page() { return reinterpret_cast<PROPSHEETPAGEW*>(copy.data()); }
    bool released = false;
};

namespace plat::user {

namespace {

// Allocated on first use and never freed, so the log works whatever order static objects are set
// up or torn down in.
std::vector<plattest::SheetChangeRecord>& ChangeLog() {
    static auto* v = new std::vector<plattest::SheetChangeRecord>;
    return *v;
}

// Exists for its side effect: the initializer registers a callback that empties the log on a root
// change.
const bool g_reset = [] {
    plat::OnRootChange([] { ChangeLog().clear(); });
    return true;
}();

struct SheetPage {
    HPROPSHEETPAGE handle = nullptr;
    // Null until EnsurePage makes the dialog; loops that notify pages skip such entries.
    HWND window = nullptr;
    // Set and cleared through MarkChanged; one set flag is enough to keep Apply enabled.
    bool changed = false;
    std::u16string title;
};

// State of one open sheet. A modal sheet's lives on the stack of PropertySheetW, a modeless one's
// on the heap.
struct Sheet {
    HWND frame = nullptr;
    HWND tab = nullptr;
    std::vector<SheetPage> pages;
    // Index into pages and of the selected tab; -1 until the first Activate succeeds.
    int current = -1;
    DWORD flags = 0;
    bool applied = false;  // a successful apply happened
    bool ownsHandles = false;
    INT_PTR extraResult = 0;  // ID_PSRESTARTWINDOWS / ID_PSREBOOTSYSTEM
    // The frame's own buttons by role (OK, Cancel, Apply, Help): a program may give
    // a button another id, and the sheet still knows it for PSM_PRESSBUTTON.
    std::map<int, HWND> buttons;
};

// Maps a frame to its state without owning it: PropertySheetW adds and erases the entries.
std::map<HWND, Sheet*>& Sheets() {
    static auto* m = new std::map<HWND, Sheet*>;
    return *m;
}

Sheet* SheetOf(HWND frame) {
    auto it = Sheets().find(frame);
    return it == Sheets().end() ? nullptr : it->second;
}

// Drops the callback's answer, which suits the add and release notices. EnsurePage calls the
// callback itself because there the answer decides whether the page is made.
void CallPageCallback(HPROPSHEETPAGE h, UINT msg, HWND window = nullptr) {
    PROPSHEETPAGEW* p = h->page();
    if ((p->dwFlags & PSP_USECALLBACK) && p->pfnCallback) p->pfnCallback(window, msg, p);
}

const BYTE* PageTemplate(HPROPSHEETPAGE h, size_t* size) {
    PROPSHEETPAGEW* p = h->page();
    if (p->dwFlags & PSP_DLGINDIRECT) {
        *size = SIZE_MAX / 2;
        // The record gives no length for a template in memory, so the size set above is a huge
        // bound and not a measured length.
        return reinterpret_cast<const BYTE*>(p->pResource);
    }
    return DialogTemplateOf(p->hInstance, p->pszTemplate, size);
}

// Text for the page's tab: the record's own title when PSP_USETITLE is set, either a string or a
// string resource id, otherwise the caption in the dialog template. Without a template it is
// empty.
std::u16string PageTitle(HPROPSHEETPAGE h) {
    PROPSHEETPAGEW* p = h->page();
    if ((p->dwFlags & PSP_USETITLE) && p->pszTitle) {
        if (!IS_INTRESOURCE(p->pszTitle)) return p->pszTitle;
        WCHAR buf[256];
        LoadStringW(p->hInstance, LOWORD(reinterpret_cast<ULONG_PTR>(p->pszTitle)), buf, 256);
        return buf;
    }
    size_t size = 0;
    std::u16string caption;
    if (const BYTE* t = PageTemplate(h, &size)) TemplateInfo(t, size, &caption, nullptr);
    return caption;
}

// Sends synchronously, so the record can live on the stack. The frame is named as the sender, and
// the result is the page's answer, which callers read as a refusal or a PSNRET_ code.
LRESULT Notify(HWND page, HWND frame, UINT code, LPARAM lParam = 0) {
    PSHNOTIFY n{{frame, 0, code}, lParam};
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Pages are children of the frame, not of the tab control, so the tab's screen rectangle is first
// mapped to frame coordinates; TCM_ADJUSTRECT with FALSE then cuts it down to the area inside the
// tabs.
RECT PageArea(Sheet& s) {
    RECT r;
    GetWindowRect(s.tab, &r);
    MapWindowPoints(nullptr, s.frame, reinterpret_cast<POINT*>(&r), 2);
    SendMessageW(s.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return r;
}

// Creates a page's dialog the first time it is shown.
bool EnsurePage(Sheet& s, int index) {
    SheetPage& p = s.pages[size_t(index)];
    if (p.window) return true;
    HPROPSHEETPAGE h = p.handle;
    PROPSHEETPAGEW* rec = h->page();
    // A zero answer to PSPCB_CREATE refuses the page. Its window stays null, so a later attempt
    // asks again.
    if ((rec->dwFlags & PSP_USECALLBACK) && rec->pfnCallback && !rec->pfnCallback(nullptr, PSPCB_CREATE, rec))
        return false;
    size_t size = 0;
    const BYTE* t = PageTemplate(h, &size);
    if (!t) return false;
    // The record itself is the creation parameter, so the page's WM_INITDIALOG receives the
    // sheet's copy, including any caller data after the standard fields.
    p.window = CreateChildDialog(rec->hInstance, t, size, s.frame, rec->pfnDlgProc, reinterpret_cast<LPARAM>(rec),
                                 WS_CHILD | DS_CONTROL | DS_3DLOOK | WS_TABSTOP,
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_DISABLED | DS_MODALFRAME |
                                     WS_THICKFRAME);
    if (!p.window) return false;
    RECT area = PageArea(s);
    // Page and tab control are siblings that overlap, so the page must be on top or the tab
    // control would cover it.
    SetWindowPos(p.window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOACTIVATE);
    return true;
}

// The Help button exists only with PSH_HASHELP; it is enabled only while the current page has
// PSP_HASHELP, so this runs after each page switch.
void UpdateHelp(Sheet& s) {
    HWND help = GetDlgItem(s.frame, IDHELP);
    if (!help || s.current < 0) return;
    EnableWindow(help, (s.pages[size_t(s.current)].handle->page()->dwFlags & PSP_HASHELP) != 0);
}

// Shows page index: PSN_SETACTIVE, then the page replaces the current one.
bool Activate(Sheet& s, int index) {
    // PSM_SETCURSEL passes on whatever index the sender gave, so the range is checked before pages
    // is touched.
    if (index < 0 || index >= int(s.pages.size())) return false;
    if (!EnsurePage(s, index)) return false;
    HWND page = s.pages[size_t(index)].window;
    // Sent while a newly chosen page is still hidden, so it can update its controls before they
    // are seen.
    Notify(page, s.frame, PSN_SETACTIVE);
    if (!IsWindow(s.frame)) return false;
    int old = s.current;
    s.current = index;
    // TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so this does not come back into
    // FrameProc as another page switch.
    SendMessageW(s.tab, TCM_SETCURSEL, WPARAM(index), 0);
    ShowWindow(page, SW_SHOW);
    // The test against index matters when the current page is activated again, as Apply may do:
    // without it the page would be shown and then hidden.
    if (old >= 0 && old != index && s.pages[size_t(old)].window) ShowWindow(s.pages[size_t(old)].window, SW_HIDE);
    UpdateHelp(s);
    return true;
}

// PSN_KILLACTIVE to the current page; true when the page lets itself be left.
bool LeaveCurrent(Sheet& s) {
    if (s.current < 0) return true;
    HWND page = s.pages[size_t(s.current)].window;
    // A nonzero answer to PSN_KILLACTIVE means the page wants to stay.
    return !page || Notify(page, s.frame, PSN_KILLACTIVE) == 0;
}

// PSN_APPLY to every created page, in order; false when a page refused.
bool Apply(Sheet& s, bool ok) {
    if (!LeaveCurrent(s)) return false;
    for (size_t i = 0; i < s.pages.size(); ++i) {
        HWND page = s.pages[i].window;
        // A page that was never shown has no window and no edits to store.
        if (!page) continue;
        // The flag tells pages whether OK (TRUE) or an apply that leaves the sheet open (FALSE) is
        // running.
        LRESULT r = Notify(page, s.frame, PSN_APPLY, ok ? TRUE : FALSE);
        if (!IsWindow(s.frame)) return false;
        if (r == PSNRET_INVALID) {
            // Brings the refusing page to the front. With three created pages where the second
            // refuses, the first has already applied, the third is not asked, and the change flags
            // stay set.
            Activate(s, int(i));
            return false;
        }
        if (r == PSNRET_INVALID_NOCHANGEPAGE) {
            // The page that was current when the button was pressed keeps the focus.
            return false;
        }
    }
    s.applied = true;
    for (auto& p : s.pages) p.changed = false;
    // With PSH_NOAPPLYNOW there is no such button, so the lookup may give null.
    if (HWND apply = GetDlgItem(s.frame, IDC_PS_APPLYNOW)) EnableWindow(apply, FALSE);
    return true;
}

// Destroys the page dialogs before ending the frame. The IsWindow test covers pages that are
// already gone.
void Close(Sheet& s, INT_PTR result) {
    for (auto& p : s.pages)
        if (p.window && IsWindow(p.window)) DestroyWindow(p.window);
    EndDialog(s.frame, result);
}

// A restart or reboot request outranks the plain result. Otherwise one successful apply is enough
// for 1: pressing Apply and then Cancel returns 1, while Cancel alone returns 0.
INT_PTR SheetResult(const Sheet& s) { return s.extraResult ? s.extraResult : (s.applied ? 1 : 0); }

void Cancel(Sheet& s) {
    // Only the current page may veto, and it is asked before any page gets PSN_RESET, so a veto
    // leaves all pages as they were.
    if (s.current >= 0 && s.pages[size_t(s.current)].window &&
        Notify(s.pages[size_t(s.current)].window, s.frame, PSN_QUERYCANCEL))
        return;
    for (auto& p : s.pages)
        if (p.window) Notify(p.window, s.frame, PSN_RESET, FALSE);
    Close(s, SheetResult(s));
}

void MarkChanged(Sheet& s, HWND page, bool changed) {
    ChangeLog().push_back(plattest::SheetChangeRecord{s.frame, page, changed});
    for (auto& p : s.pages)
        if (p.window == page) p.changed = changed;
    // Looks at all pages: if two are changed and one reports itself unchanged again, Apply stays
    // enabled for the other.
    bool any = std::any_of(s.pages.begin(), s.pages.end(), [](const SheetPage& p) { return p.changed; });
    if (HWND apply = GetDlgItem(s.frame, IDC_PS_APPLYNOW)) EnableWindow(apply, any);
}

INT_PTR CALLBACK FrameProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    Sheet* s = SheetOf(h);
    // Messages that arrive while the frame has no entry in Sheets get the default handling.
    if (!s) return FALSE;
    // A dialog procedure's return value only says whether the message was handled; the value the
    // sender sees goes through DWLP_MSGRESULT.
    auto answer = [&](LRESULT r) {
        SetWindowLongPtrW(h, DWLP_MSGRESULT, r);
        return TRUE;
    };
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // A refused apply leaves the sheet open.
            if (Apply(*s, true)) Close(*s, SheetResult(*s));
            return TRUE;
        case IDCANCEL:
            Cancel(*s);
            return TRUE;
        case IDC_PS_APPLYNOW:
            Apply(*s, false);
            return TRUE;
        case IDHELP:
            if (s->current >= 0 && s->pages[size_t(s->current)].window)
                Notify(s->pages[size_t(s->current)].window, h, PSN_HELP);
            return TRUE;
        default:
            // Commands of other frame children go to the current page.
            if (s->current >= 0 && s->pages[size_t(s->current)].window)
                SendMessageW(s->pages[size_t(s->current)].window, WM_COMMAND, wParam, lParam);
            return TRUE;
        }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // Only the tab control's notifications matter here, and hdr is checked first because it is
        // read right after.
        if (!hdr || hdr->hwndFrom != s->tab) return FALSE;
        // The tab control reads TRUE as "stay", the opposite of LeaveCurrent's result, so the two
        // are swapped.
        if (hdr->code == TCN_SELCHANGING) return answer(LeaveCurrent(*s) ? FALSE : TRUE);
        if (hdr->code == TCN_SELCHANGE) {
            int want = int(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
            // The tab control has already moved its selection by now. If the page cannot be shown,
            // the selection goes back to the page still on screen.
            if (!Activate(*s, want)) SendMessageW(s->tab, TCM_SETCURSEL, WPARAM(s->current), 0);
        }
        return TRUE;
    }
    case PSM_CHANGED:
        MarkChanged(*s, reinterpret_cast<HWND>(wParam), true);
        return TRUE;
    case PSM_UNCHANGED:
        MarkChanged(*s, reinterpret_cast<HWND>(wParam), false);
        return TRUE;
    case PSM_PRESSBUTTON: {
        int id = 0;
        // Turns the PSBTN_ code into the standard command id, which is also the key in s->buttons;
        // unknown codes are ignored.
        switch (wParam) {
        case PSBTN_OK:
            id = IDOK;
            break;
        case PSBTN_CANCEL:
            id = IDCANCEL;
            break;
        case PSBTN_APPLYNOW:
            id = IDC_PS_APPLYNOW;
            break;
        case PSBTN_HELP:
            id = IDHELP;
            break;
        default:
            return TRUE;
        }
        // The button of that role, whatever its id now: a disabled one is not pressed.
        auto known = s->buttons.find(id);
        HWND button = known != s->buttons.end() && IsWindow(known->second) ? known->second : nullptr;
        // Posted, not sent, so the sender gets control back before the sheet acts. The command
        // carries the role's id and not the button's present one, so the WM_COMMAND case above
        // recognizes it.
        if (button && IsWindowEnabled(button))
            PostMessageW(h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
    }
    case PSM_GETCURRENTPAGEHWND:
        return answer(s->current >= 0 ? reinterpret_cast<LRESULT>(s->pages[size_t(s->current)].window) : 0);
    case PSM_GETTABCONTROL:
        return answer(reinterpret_cast<LRESULT>(s->tab));
    case PSM_SETCURSEL: {
        int index = int(wParam);
        // A page handle in lParam takes precedence over the index in wParam; if no page has that
        // handle, the index is used.
        if (lParam)
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (s->pages[i].handle == reinterpret_cast<HPROPSHEETPAGE>(lParam)) index = int(i);
        if (!LeaveCurrent(*s)) return answer(FALSE);
        return answer(Activate(*s, index) ? TRUE : FALSE);
    }
    case PSM_SETCURSELID: {
        // The page made from the dialog template with that resource id.
        for (size_t i = 0; i < s->pages.size(); ++i) {
            const PROPSHEETPAGEW* p = s->pages[i].handle->page();
            // Templates in memory and templates with string names have no numeric id to compare.
            if ((p->dwFlags & PSP_DLGINDIRECT) || !IS_INTRESOURCE(p->pszTemplate)) continue;
            if (LOWORD(reinterpret_cast<ULONG_PTR>(p->pszTemplate)) != LOWORD(lParam)) continue;
            if (!LeaveCurrent(*s)) return answer(FALSE);
            return answer(Activate(*s, int(i)) ? TRUE : FALSE);
        }
        return answer(FALSE);
    }
    case PSM_APPLY:
        return answer(Apply(*s, false) ? TRUE : FALSE);
    case PSM_CANCELTOCLOSE:
        EnableWindow(GetDlgItem(h, IDCANCEL), FALSE);
        SetDlgItemTextW(h, IDOK, u"Close");
        return TRUE;
    case PSM_QUERYSIBLINGS:
        // Asks the created pages in order and stops at the first nonzero answer, which becomes the
        // result.
        for (auto& p : s->pages)
            if (p.window)
                if (LRESULT r = SendMessageW(p.window, PSM_QUERYSIBLINGS, wParam, lParam)) return answer(r);
        return answer(0);
    case PSM_RESTARTWINDOWS:
        // Kept until the sheet closes, where SheetResult returns it, even when the sheet is
        // cancelled.
        s->extraResult |= ID_PSRESTARTWINDOWS;
        return TRUE;
    case PSM_REBOOTSYSTEM:
        s->extraResult |= ID_PSREBOOTSYSTEM;
        return TRUE;
    case PSM_SETTITLEW:
        SetWindowTextW(h, reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case WM_CLOSE:
        // The close box behaves as Cancel, so the current page can veto it too.
        Cancel(*s);
        return TRUE;
    }
    return FALSE;
}

// Appends a dialog item of the frame template (extended form).
void AddItem(std::vector<BYTE>* t, DWORD style, short x, short y, short cx, short cy, DWORD id, const char16_t* cls,
             const std::u16string& text) {
    while (t->size() % 4) t->push_back(0);
    auto put = [&](const void* p, size_t n) { t->insert(t->end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n); };
    DWORD zero = 0;
    // The two zero fields are the help id and the extended style, which come before the style in
    // the extended item layout.
    put(&zero, 4);
    put(&zero, 4);
    style |= WS_CHILD | WS_VISIBLE;
    put(&style, 4);
    short xy[4] = {x, y, cx, cy};
    put(xy, 8);
    put(&id, 4);
    std::u16string c = cls;
    // The added 1 writes the terminating zero too, which marks where the next field begins.
    put(c.c_str(), (c.size() + 1) * 2);
    put(text.c_str(), (text.size() + 1) * 2);
    // Zero bytes of creation data follow the item.
    WORD extra = 0;
    put(&extra, 2);
}

// Writes the bytes of an extended dialog template sized in dialog units around the largest page.
// The field order is fixed by the format, so each put must stay in its place.
std::vector<BYTE> FrameTemplate(const PROPSHEETHEADERW* hdr, const std::u16string& caption, SIZE page) {
    std::vector<BYTE> t;
    auto put = [&](const void* p, size_t n) { t.insert(t.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n); };
    bool help = (hdr->dwFlags & PSH_HASHELP) != 0, apply = !(hdr->dwFlags & PSH_NOAPPLYNOW);
    // For a page of 200 by 150 units the tab control is 208 by 170, the buttons start at 184 and
    // the frame is 205 high. Its width is 231 and not 222, because four buttons need 4 * 56 + 7.
    short tabW = short(page.cx + 8), tabH = short(page.cy + 20);
    short buttonsY = short(7 + tabH + 7);
    short width = short(std::max<int>(tabW + 14, 4 * 56 + 7));
    short height = short(buttonsY + 14 + 7);
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_SETFONT | WS_CLIPSIBLINGS;
    if (!(hdr->dwFlags & PSH_NOCONTEXTHELP)) style |= DS_CONTEXTHELP;
    // Version 1 and the 0xFFFF signature mark the template as the extended form.
    WORD head[2] = {1, 0xFFFF};
    put(head, 4);
    DWORD helpId = 0, ex = WS_EX_CONTROLPARENT;
    put(&helpId, 4);
    put(&ex, 4);
    put(&style, 4);
    // Must match the number of AddItem calls below: the tab control, OK and Cancel, plus Apply and
    // Help when wanted.
    WORD count = WORD(3 + (apply ? 1 : 0) + (help ? 1 : 0));
    put(&count, 2);
    short rect[4] = {0, 0, width, height};
    put(rect, 8);
    WORD none = 0;
    // Two zero words: no menu, and the default dialog window class.
    put(&none, 2);
    put(&none, 2);
    put(caption.c_str(), (caption.size() + 1) * 2);
    // These font fields are expected only because DS_SETFONT is in the style.
    WORD font[2] = {8, FW_NORMAL};
    put(font, 4);
    BYTE italicCharset[2] = {0, 1};
    put(italicCharset, 2);
    std::u16string face = u"MS Shell Dlg";
    put(face.c_str(), (face.size() + 1) * 2);
    AddItem(&t, WS_TABSTOP | WS_CLIPSIBLINGS | TCS_MULTILINE, 7, 7, tabW, tabH, IDC_PS_TABCONTROL, u"SysTabControl32",
            u"");
    // Buttons from the right edge: Help, Apply, Cancel, OK.
    short x = short(width - 7 - 50);
    std::vector<std::pair<DWORD, std::u16string>> buttons;
    if (help) buttons.push_back({IDHELP, u"Help"});
    if (apply) buttons.push_back({IDC_PS_APPLYNOW, u"&Apply"});
    buttons.push_back({IDCANCEL, u"Cancel"});
    buttons.push_back({IDOK, u"OK"});
    std::vector<std::pair<short, std::pair<DWORD, std::u16string>>> placed;
    for (auto& b : buttons) {
        placed.push_back({x, b});
        // Each button is 50 wide with a gap of 6. In a frame 231 wide with all four, Help is at
        // 174, Apply at 118, Cancel at 62 and OK at 6.
        x = short(x - 56);
    }
    // Tab order: OK, Cancel, Apply, Help.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        DWORD id = it->second.first;
        DWORD bstyle = WS_TABSTOP | (id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // Nothing has changed yet; MarkChanged enables Apply once a page reports a change.
        if (id == IDC_PS_APPLYNOW) bstyle |= WS_DISABLED;
        AddItem(&t, bstyle, it->first, buttonsY, 50, 14, id, u"Button", it->second.second);
    }
    return t;
}

// Tabs in more rows than the frame was made for take room from the pages: the
// tab control and the frame grow by what the largest page lacks, and the
// buttons move down with the frame's bottom.
void FitPagesBelowTabs(Sheet& s, SIZE pageUnits) {
    RECT page{0, 0, pageUnits.cx, pageUnits.cy};
    // The page size comes from templates in dialog units, while window rectangles are in pixels;
    // the frame's font gives the conversion.
    MapDialogRect(s.frame, &page);
    const RECT area = PageArea(s);
    // If the page needs 300 pixels and the tabs leave 282, lacking is 18, and tab control, frame
    // and buttons all use that same amount. Zero or less means the page already fits.
    const int lacking = int(page.bottom - (area.bottom - area.top));
    if (lacking <= 0) return;
    RECT tab{}, frame{};
    GetWindowRect(s.tab, &tab);
    GetWindowRect(s.frame, &frame);
    SetWindowPos(s.tab, nullptr, 0, 0, tab.right - tab.left, tab.bottom - tab.top + lacking,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(s.frame, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + lacking,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const auto& [id, button] : s.buttons) {
        RECT r{};
        GetWindowRect(button, &r);
        // SetWindowPos places a child in its parent's client coordinates, so the screen rectangle
        // is mapped first.
        MapWindowPoints(nullptr, s.frame, reinterpret_cast<POINT*>(&r), 2);
        SetWindowPos(button, nullptr, r.left, r.top + lacking, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace

}  // namespace plat::user

using namespace plat::user;

PLATAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) try {
    // The oldest record layout is the minimum, since its fields are read without further checks.
    if (!page || page->dwSize < PROPSHEETPAGEW_V1_SIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Owns the page until release below, so an exception while copying does not leak it.
    std::unique_ptr<_PSP> h(new (std::nothrow) _PSP);
    if (!h) return plat::NoMemory<HPROPSHEETPAGE>(nullptr);
    // The copy keeps what the caller passed beyond the record (its own data
    // travels with the page, as comctl32 keeps it).
    size_t size = std::max<size_t>(page->dwSize, sizeof(PROPSHEETPAGEW));
    h->copy.assign(size, 0);
    // Copies the record's pointers, not what they point to: title and template strings stay the
    // caller's and must outlive their use by the sheet.
    std::memcpy(h->copy.data(), page, page->dwSize);
    CallPageCallback(h.get(), PSPCB_ADDREF);
    return h.release();
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) try {
    if (!page) return FALSE;
    // Must come before the delete, because the callback is given the page's own copy of the
    // record.
    CallPageCallback(page, PSPCB_RELEASE);
    delete page;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW hdr) try {
    if (!hdr || hdr->dwSize < PROPSHEETHEADERW_V1_SIZE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Sheet s;
    s.flags = hdr->dwFlags;
    // Holds only the pages created here from ppsp records; cleanup destroys these and leaves
    // handles passed in phpage alone.
    std::vector<HPROPSHEETPAGE> made;
    for (UINT i = 0; i < hdr->nPages; ++i) {
        HPROPSHEETPAGE h;
        if (hdr->dwFlags & PSH_PROPSHEETPAGE) {
            auto* base = reinterpret_cast<const BYTE*>(hdr->ppsp);
            // Records follow one another at the size each one gives.
            size_t offset = 0;
            // Sizes may differ between records, so the offset is the sum of those before: after
            // two records of 104 bytes the third starts at 208.
            for (UINT k = 0; k < i; ++k) offset += reinterpret_cast<const PROPSHEETPAGEW*>(base + offset)->dwSize;
            h = CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(base + offset));
            if (h) made.push_back(h);
        } else {
            h = hdr->phpage[i];
        }
        if (h) s.pages.push_back(SheetPage{h, nullptr, false, PageTitle(h)});
    }
    auto cleanup = [&] {
        for (HPROPSHEETPAGE h : made) DestroyPropertySheetPage(h);
    };
    if (s.pages.empty()) {
        cleanup();
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // The frame is large enough for the largest page.
    SIZE page{0, 0};
    for (auto& p : s.pages) {
        size_t size = 0;
        SIZE dlu{};
        // A page whose template cannot be found or read adds nothing to the size; it fails later,
        // when it is to be shown.
        if (const BYTE* t = PageTemplate(p.handle, &size); t && TemplateInfo(t, size, nullptr, &dlu)) {
            page.cx = std::max(page.cx, dlu.cx);
            page.cy = std::max(page.cy, dlu.cy);
        }
    }
    std::u16string caption;
    if (hdr->pszCaption) {
        // A pointer value that fits in 16 bits is a string resource id, not an address.
        if (IS_INTRESOURCE(hdr->pszCaption)) {
            WCHAR buf[256];
            LoadStringW(hdr->hInstance, LOWORD(reinterpret_cast<ULONG_PTR>(hdr->pszCaption)), buf, 256);
            caption = buf;
        } else {
            caption = hdr->pszCaption;
        }
    }
    if (hdr->dwFlags & PSH_PROPTITLE) caption += u" Properties";
    std::vector<BYTE> tmpl = FrameTemplate(hdr, caption, page);
    // An owner has to be a top-level window, so a child passed as parent is replaced by its root.
    HWND owner = hdr->hwndParent ? GetAncestor(hdr->hwndParent, GA_ROOT) : nullptr;
    // The frame knows its sheet before its first message.
    HWND frame = CreateDialogIndirectParamW(hdr->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner,
                                            nullptr, 0);
    if (!frame) {
        cleanup();
        return -1;
    }
    s.frame = frame;
    s.tab = GetDlgItem(frame, IDC_PS_TABCONTROL);
    // Recorded while the buttons still have the ids from the template, so each role stays known if
    // a program changes an id later.
    for (int id : {IDOK, IDCANCEL, IDC_PS_APPLYNOW, IDHELP})
        if (HWND button = GetDlgItem(frame, id)) s.buttons[id] = button;
    // Registered before FrameProc is installed, since that procedure ignores messages for a frame
    // it cannot find here.
    Sheets()[frame] = &s;
    SetWindowLongPtrW(frame, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&FrameProc));
    if (DialogData* d = DialogOf(frame)) d->modal = !(hdr->dwFlags & PSH_MODELESS);
    for (auto& p : s.pages) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = p.title.data();
        SendMessageW(s.tab, TCM_INSERTITEMW, WPARAM(s.pages.size()), reinterpret_cast<LPARAM>(&item));
    }
    // Needs all tabs in place, as their number decides the rows, and must run before the first
    // Activate, because EnsurePage sizes a page only once, when it creates it.
    FitPagesBelowTabs(s, page);
    UINT start = (hdr->dwFlags & PSH_USEPSTARTPAGE) ? 0 : hdr->nStartPage;
    if (start >= s.pages.size()) start = 0;
    // A start page whose dialog cannot be made gives way to the next one that can; a
    // sheet where no page can be made fails (-1) instead of waiting with nothing shown.
    bool shown = false;
    // Wraps around: with three pages and start 2 the order is 2, 0, 1. The loop also ends if a
    // page's handler destroys the frame.
    for (size_t tried = 0; tried < s.pages.size() && !shown && IsWindow(frame); ++tried)
        shown = Activate(s, int((start + tried) % s.pages.size()));
    if (!shown) {
        // The last error stays what the failed page left (a missing template, a refusal).
        const DWORD error = GetLastError();
        if (IsWindow(frame)) DestroyWindow(frame);
        Sheets().erase(frame);
        cleanup();
        SetLastError(error);
        return -1;
    }
    INT_PTR result = -1;
    if (IsWindow(frame)) {
        if (hdr->dwFlags & PSH_MODELESS) {
            // A modeless sheet lives on; its state stays with the frame.
            Sheets().erase(frame);
            // The local s ends with this call, so the map must point to a heap copy before
            // returning. The pages in made skip cleanup because the open sheet still uses their
            // handles.
            auto* kept = new Sheet(std::move(s));
            Sheets()[frame] = kept;
            ShowWindow(frame, SW_SHOW);
            return reinterpret_cast<INT_PTR>(frame);
        }
        result = RunModalLoop(frame, owner);
    }
    // The entry points at the local s, so it must go before this function returns.
    Sheets().erase(frame);
    cleanup();
    return result;
} PLAT_GUARD(-1)

namespace plattest {

// Returns a copy, so later changes to the log do not affect the caller's list.
PLATTEST std::vector<SheetChangeRecord> SheetChangeLog() { return ChangeLog(); }

PLATTEST HWND CurrentSheetPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Clicks the real button as a user could, so a missing, disabled or hidden one gives false. Unlike
// PSM_PRESSBUTTON it looks the button up by its present id, so one given another id is not found.
PLATTEST bool PressSheetButton(HWND sheet, int button) {
    int id = button == PSBTN_OK ? IDOK
             : button == PSBTN_CANCEL ? IDCANCEL
             : button == PSBTN_APPLYNOW ? IDC_PS_APPLYNOW
             : button == PSBTN_HELP ? IDHELP
                                    : 0;
    HWND b = id ? GetDlgItem(sheet, id) : nullptr;
    if (!b || !IsWindowEnabled(b) || !IsWindowVisible(b)) return false;
    return Click(b);
}

}  // namespace plattest
