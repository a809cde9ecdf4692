// Property sheets and the common property-sheet UI.
#include <map>

#include "tests/platform/user/window_fixture.h"
#include "tests/support/alloc_hook.h"

namespace wintest {
namespace {

// Filled by PageProc in the order messages arrive. A dialog procedure has no argument for test
// data, so it reaches the log through g_log. The Sheets fixture holds the log itself, so each test
// starts with empty lists.
struct PageLog {
    std::vector<std::pair<int, UINT>> notes;  // page template id, notification
    std::vector<std::pair<int, WORD>> commands;
    std::vector<LPARAM> initParams;
    // Indexed by whether the page's template is 201: entry 0 answers for page 200, entry 1 for
    // page 201.
    LRESULT applyAnswer[2] = {PSNRET_NOERROR, PSNRET_NOERROR};
};
// PageProc uses this without a null check, so it must be set before a sheet runs and is good only
// while the fixture it points into lives.
PageLog* g_log = nullptr;

// Works from the record pointer PageProc keeps in DWLP_USER. MAKEINTRESOURCEW put the id in the
// low word of pszTemplate, so LOWORD gives it back, such as 201. The answer is 0 until
// WM_INITDIALOG has stored the pointer.
int TemplateOf(HWND page) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(page, DWLP_USER));
    return psp ? LOWORD(reinterpret_cast<ULONG_PTR>(psp->pszTemplate)) : 0;
}

INT_PTR CALLBACK PageProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_INITDIALOG: {
        auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(l);
        // Stored at creation so that TemplateOf can name the page in every later notification and
        // command.
        SetWindowLongPtrW(h, DWLP_USER, l);
        g_log->initParams.push_back(psp->lParam);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<PSHNOTIFY*>(l);
        int id = TemplateOf(h);
        g_log->notes.push_back({id, n->hdr.code});
        // A dialog procedure's return value only says whether it handled the message. The real
        // answer to PSN_APPLY goes into DWLP_MSGRESULT and counts only together with TRUE. Other
        // notifications return FALSE, which lets the page lose activation on PSN_KILLACTIVE.
        if (n->hdr.code == PSN_APPLY) {
            SetWindowLongPtrW(h, DWLP_MSGRESULT, g_log->applyAnswer[id == 201]);
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND:
        g_log->commands.push_back({TemplateOf(h), LOWORD(w)});
        // Button 3002 stands for an edit on the page: its click tells the sheet, the page's
        // parent, that this page has changed. Any other command, such as 11111 from a button on
        // the sheet, is only logged.
        if (LOWORD(w) == 3002 && HIWORD(w) == BN_CLICKED)
            SendMessageW(GetParent(h), PSM_CHANGED, reinterpret_cast<WPARAM>(h), 0);
        return TRUE;
    }
    return FALSE;
}

// Holds two page records that differ in template (200, 201) and lParam (500, 501), so a log entry
// can be traced to its page. A test hands Run a script that acts on the open sheet, then checks
// the return value and the log. Tests may change pages_ or applyAnswer before calling Run.
class Sheets : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_log = &log_;
        for (int i = 0; i < 2; ++i) {
            pages_[i] = PROPSHEETPAGEW{};
            pages_[i].dwSize = sizeof(PROPSHEETPAGEW);  // the records follow one another at this size
            pages_[i].dwFlags = PSP_HASHELP;
            pages_[i].hInstance = DialogModule();
            pages_[i].pszTemplate = MAKEINTRESOURCEW(200 + i);
            pages_[i].pfnDlgProc = &PageProc;
            pages_[i].lParam = 500 + i;
        }
    }
    // PropertySheetW with these flags returns only when the sheet has closed, so the script runs
    // from the idle hook, with step 0 on the first idle turn, then 1, 2 and so on. The script has
    // to close the sheet itself. The hook refers to this call's locals, so it is good only while
    // the sheet runs.
    INT_PTR Run(std::function<void(HWND sheet, int step)> script, DWORD flags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP) {
        PROPSHEETHEADERW h{};
        h.dwSize = 96;
        h.dwFlags = flags;
        h.hInstance = DialogModule();
        h.pszCaption = u"Printer";
        h.nPages = 2;
        h.ppsp = pages_;
        int step = 0;
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            ASSERT_EQ(e.kind, 0);
            // Steps 0 to 19 reach the script. After that every idle turn fails here and the script
            // is no longer called.
            ASSERT_LT(step, 20) << "the sheet did not close";
            script(e.dialog, step++);
        });
        return PropertySheetW(&h);
    }
    // Keeps the order of arrival. The result is empty for a page that was never notified, so a
    // caller using back() needs a page that was.
    std::vector<UINT> NotesOf(int page) {
        std::vector<UINT> out;
        for (auto& [p, code] : log_.notes)
            if (p == page) out.push_back(code);
        return out;
    }
    PageLog log_;
    PROPSHEETPAGEW pages_[2];
};

TEST_F(Sheets, OkAppliesTheCreatedPagesOnly) {
    INT_PTR r = Run([](HWND sheet, int step) {
        if (step == 0) {
            EXPECT_NE(plattest::FindControl(sheet, IDOK), nullptr);
            EXPECT_NE(GetDlgItem(sheet, IDHELP), nullptr);
            // Run's default flags hold PSH_NOAPPLYNOW, which leaves this button out;
            // ChangedPagesAreLoggedAndEnableApply passes flags without it.
            EXPECT_EQ(GetDlgItem(sheet, IDC_PS_APPLYNOW), nullptr);
            plattest::PressSheetButton(sheet, PSBTN_OK);
        }
    });
    EXPECT_EQ(r, 1);
    // OK first asks the current page whether it can be left (PSN_KILLACTIVE) and only then
    // applies.
    EXPECT_EQ(NotesOf(200), (std::vector<UINT>{PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY}));
    EXPECT_TRUE(NotesOf(201).empty());  // never shown, never created
    EXPECT_EQ(log_.initParams, std::vector<LPARAM>{500});
}

TEST_F(Sheets, PagesAreCreatedOnFirstActivationAndBothApply) {
    Run([](HWND sheet, int step) {
        HWND tab = GetDlgItem(sheet, IDC_PS_TABCONTROL);
        if (step == 0) {
            EXPECT_EQ(plattest::Items(tab), (std::vector<std::u16string>{u"First page", u"Second page"}));
            // Selecting the tab makes page 201 and sends page 200 its only PSN_KILLACTIVE. OK in
            // the next step sends that notification to 201 alone, but PSN_APPLY to both, so the
            // two lists come out the same.
            plattest::SelectTab(tab, 1);
        } else if (step == 1) {
            EXPECT_EQ(TemplateOf(plattest::CurrentSheetPage(sheet)), 201);
            plattest::PressSheetButton(sheet, PSBTN_OK);
        }
    });
    EXPECT_EQ(NotesOf(200), (std::vector<UINT>{PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY}));
    EXPECT_EQ(NotesOf(201), (std::vector<UINT>{PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY}));
}

TEST_F(Sheets, SetCurSelIdShowsThePageOfThatTemplateAndRefusesAnIdNoPageHas) {
    Run([](HWND sheet, int step) {
        if (step != 0) return;
        // The template id travels in lParam. SendMessageW returns after the switch is done, so the
        // whole sequence fits in one step.
        EXPECT_EQ(SendMessageW(sheet, PSM_SETCURSELID, 0, 201), TRUE);
        EXPECT_EQ(TemplateOf(plattest::CurrentSheetPage(sheet)), 201);
        // No page has template 202, so the sheet answers FALSE and stays on 201 rather than
        // falling back to another page.
        EXPECT_EQ(SendMessageW(sheet, PSM_SETCURSELID, 0, 202), FALSE);
        EXPECT_EQ(TemplateOf(plattest::CurrentSheetPage(sheet)), 201);
        EXPECT_EQ(SendMessageW(sheet, PSM_SETCURSELID, 0, 200), TRUE);
        EXPECT_EQ(TemplateOf(plattest::CurrentSheetPage(sheet)), 200);
        plattest::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    // Page 201 is no longer current when Cancel is pressed, yet it was created and so is told to
    // reset. Its one PSN_KILLACTIVE comes from the switch back to 200.
    EXPECT_EQ(NotesOf(201), (std::vector<UINT>{PSN_SETACTIVE, PSN_KILLACTIVE, PSN_RESET}));
}

// A page whose dialog cannot be made (its template missing) gives way to the next
// one; a sheet where no page can be made answers -1 and shows nothing.
TEST_F(Sheets, ASheetWithoutAPageThatCanBeMadeFails) {
    const struct {
        int first, second;  // the pages' templates (9xx: none in the module)
        INT_PTR answer;
        int shown;  // the template of the page the sheet showed, 0 none
    } cases[] = {{900, 901, -1, 0}, {900, 201, 0, 201}, {200, 901, 0, 200}};
    // With 900 and 901 no page can be made, so the script never runs and shown stays 0. With 900
    // and 201 the sheet opens on 201, and Cancel makes the answer 0. With 200 and 901 the first
    // page is enough to open the sheet.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        pages_[0].pszTemplate = MAKEINTRESOURCEW(c.first);
        pages_[1].pszTemplate = MAKEINTRESOURCEW(c.second);
        int shown = 0;
        INT_PTR r = Run([&](HWND sheet, int step) {
            if (step != 0) return;
            shown = TemplateOf(plattest::CurrentSheetPage(sheet));
            plattest::PressSheetButton(sheet, PSBTN_CANCEL);
        });
        EXPECT_EQ(r, c.answer);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(Sheets, APageRefusingTheApplyKeepsTheSheetOpen) {
    log_.applyAnswer[1] = PSNRET_INVALID_NOCHANGEPAGE;
    int presses = 0;
    INT_PTR r = Run([&](HWND sheet, int step) {
        if (step == 0) {
            // Going to the second tab and back creates page 201 while leaving 200 current. Without
            // the visit 201 would not exist at OK and could not refuse.
            plattest::SelectTab(GetDlgItem(sheet, IDC_PS_TABCONTROL), 1);
            plattest::SelectTab(GetDlgItem(sheet, IDC_PS_TABCONTROL), 0);
        } else if (step == 1) {
            ++presses;
            plattest::PressSheetButton(sheet, PSBTN_OK);
        } else if (step == 2) {
            // Still open, on the page that was current when OK was pressed.
            EXPECT_EQ(TemplateOf(plattest::CurrentSheetPage(sheet)), 200);
            plattest::PressSheetButton(sheet, PSBTN_CANCEL);
        }
    });
    EXPECT_EQ(presses, 1);
    // The refused OK leaves no trace in the return value: the later Cancel decides it, and 201
    // ends with PSN_RESET.
    EXPECT_EQ(r, 0);
    auto second = NotesOf(201);
    EXPECT_EQ(second.back(), UINT(PSN_RESET));
}

TEST_F(Sheets, PressButtonMessagesAndForeignCommandsReachThePage) {
    Run([](HWND sheet, int step) {
        if (step == 0) {
            HWND ok = GetDlgItem(sheet, IDOK);
            RECT r;
            GetWindowRect(ok, &r);
            // For a child window the menu argument carries the control id. The button's parent is
            // the sheet, not the page, so its click reaches the page's log only if the sheet
            // passes the unknown command 11111 on.
            HWND extra = CreateWindowExW(0, u"BUTTON", u"New", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 40, 20,
                                         sheet, reinterpret_cast<HMENU>(11111), nullptr, nullptr);
            plattest::Click(extra);
        } else if (step == 1) {
            // Posted, not sent, so the press is handled from the message queue after the script
            // has returned.
            PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        }
    });
    bool forwarded = false;
    for (auto& [page, id] : log_.commands)
        if (page == 200 && id == 11111) forwarded = true;
    EXPECT_TRUE(forwarded);
    EXPECT_EQ(NotesOf(200).back(), UINT(PSN_APPLY));
}

// PSM_PRESSBUTTON presses the button of that role even when a program gave it
// another id, and never a disabled one.
TEST_F(Sheets, PressButtonFindsTheButtonByItsRole) {
    int steps = 0;
    INT_PTR r = Run([&](HWND sheet, int step) {
        steps = step + 1;
        if (step == 0) {
            // From here a lookup by IDOK would miss the OK button, so the later press has to find
            // it by role.
            SetWindowLongPtrW(GetDlgItem(sheet, IDOK), GWLP_ID, 11111);
            // This message disables Cancel, so the press on the next line must do nothing.
            SendMessageW(sheet, PSM_CANCELTOCLOSE, 0, 0);
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        } else if (step == 1) {
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        }
    });
    // Had Cancel closed the sheet in step 0, steps would have stopped at 1.
    EXPECT_EQ(steps, 2);  // the disabled Cancel did not close the sheet
    EXPECT_EQ(NotesOf(200).back(), UINT(PSN_APPLY));
    EXPECT_NE(r, -1);
}

TEST_F(Sheets, ChangedPagesAreLoggedAndEnableApply) {
    Run(
        [](HWND sheet, int step) {
            HWND page = plattest::CurrentSheetPage(sheet);
            if (step == 0) {
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, IDC_PS_APPLYNOW)));
                // Control 3002 makes PageProc send PSM_CHANGED, which enables Apply for step 1.
                // Applying disables it again but keeps the sheet open, so step 2 has to cancel.
                plattest::Click(GetDlgItem(page, 3002));
            } else if (step == 1) {
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, IDC_PS_APPLYNOW)));
                plattest::PressSheetButton(sheet, PSBTN_APPLYNOW);
            } else {
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, IDC_PS_APPLYNOW)));
                plattest::PressSheetButton(sheet, PSBTN_CANCEL);
            }
        },
        PSH_PROPSHEETPAGE);
    auto changes = plattest::SheetChangeLog();
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(changes.back().changed);
}

// ---- compstui ----

struct UiLog {
    std::vector<WORD> reasons;
    LONG_PTR addAnswer = 0;
    PROPSHEETPAGEW page{};
    bool setResult = false;
};
UiLog* g_ui = nullptr;

// Called once for each stage of the common sheet: INIT adds the page, GET_INFO_HEADER supplies
// flags and title, and DESTROY may set the result. Only GET_INFO_HEADER uses lParam here, as the
// header to fill in.
LONG SheetCallback(PPROPSHEETUI_INFO info, LPARAM lParam) {
    g_ui->reasons.push_back(info->Reason);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        EXPECT_EQ(info->lParamInit, 4242);
        g_ui->addAnswer = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                reinterpret_cast<LPARAM>(CreatePropertySheetPageW(&g_ui->page)), 0);
        return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
        // PSUIHDRF_PROPTITLE is why the window title ends in "Properties" though pTitle is only
        // "Demo printer".
        h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
        h->pTitle = const_cast<LPWSTR>(u"Demo printer");
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
        // DESTROY is the last reason, so a result set here replaces the one the closed sheet left.
        if (g_ui->setResult) info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, 1);
        return 1;
    }
    return 1;
}

// Tabs that do not fit one row go in rows, each filling the width, the row of the
// selected tab next to the page; the sheet grows so that the page fits below them.
TEST_F(Sheets, TabsThatDoNotFitGoInRowsAboveThePage) {
    const std::u16string titles[] = {u"Initial settings", u"Favourites", u"Print quality", u"Finishing",
                                     u"Accessories and options", u"Printing options"};
    std::vector<PROPSHEETPAGEW> pages;
    for (const std::u16string& title : titles) {
        // Six pages are made from the two records in turn, each with its own title. The titles
        // array must outlive the sheet's creation because the records only point into it.
        PROPSHEETPAGEW p = pages_[pages.size() % 2];
        p.dwFlags |= PSP_USETITLE;
        p.pszTitle = title.c_str();
        pages.push_back(p);
    }
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof h;
    // With PSH_MODELESS the call returns at once with the sheet's window handle, so this test
    // needs no idle hook and destroys the sheet itself.
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_MODELESS;
    h.hInstance = DialogModule();
    h.pszCaption = u"Printer";
    h.nPages = UINT(pages.size());
    h.ppsp = pages.data();
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&h));
    ASSERT_NE(sheet, nullptr);
    HWND tab = GetDlgItem(sheet, IDC_PS_TABCONTROL);
    RECT client{};
    GetClientRect(tab, &client);
    // Each row's tabs, by their tops.
    auto rows = [&] {
        // The map sorts by top edge: begin() is the highest row and rbegin() the lowest, next to
        // the page. Indexes are added in rising order, so front() is a row's first tab and back()
        // its last.
        std::map<LONG, std::vector<int>> byTop;
        for (int i = 0; i < int(pages.size()); ++i) {
            RECT r{};
            EXPECT_TRUE(SendMessageW(tab, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)));
            EXPECT_GE(r.left, 0);
            EXPECT_LE(r.right, client.right);
            byTop[r.top].push_back(i);
        }
        return byTop;
    };
    auto laid = rows();
    ASSERT_GE(laid.size(), 2u);
    for (auto& [top, row] : laid) {
        RECT last{};
        SendMessageW(tab, TCM_GETITEMRECT, WPARAM(row.back()), reinterpret_cast<LPARAM>(&last));
        // Allows three pixels of slack: in a client area 400 wide, the row's last tab must end at
        // 397 or beyond.
        EXPECT_GE(last.right, client.right - 3) << "row at " << top << " fills the width";
    }
    // The selected first tab's row is the lowest; the page lies below every row, above the buttons.
    EXPECT_EQ(laid.rbegin()->second.front(), 0);
    RECT lowest{};
    SendMessageW(tab, TCM_GETITEMRECT, WPARAM(laid.rbegin()->second.back()), reinterpret_cast<LPARAM>(&lowest));
    // Tab rectangles are relative to the tab control and window rectangles to the screen. All are
    // mapped to the sheet's client area, each RECT as two points, before they are compared.
    MapWindowPoints(tab, sheet, reinterpret_cast<POINT*>(&lowest), 2);
    RECT page{}, ok{};
    GetWindowRect(plattest::CurrentSheetPage(sheet), &page);
    GetWindowRect(GetDlgItem(sheet, IDOK), &ok);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&page), 2);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&ok), 2);
    EXPECT_GE(page.top, lowest.bottom);
    EXPECT_LE(page.bottom, ok.top);
    RECT frame{};
    GetClientRect(sheet, &frame);
    EXPECT_LE(ok.bottom, frame.bottom);
    // The page keeps the height of its template (220 x 140 dialog units).
    RECT units{0, 0, 220, 140};
    // Turns dialog units into pixels with the page's own font. The rectangle starts at 0, so
    // bottom is the height expected.
    MapDialogRect(plattest::CurrentSheetPage(sheet), &units);
    EXPECT_GE(page.bottom - page.top, units.bottom);
    // Choosing a tab of another row brings its row down to the page.
    const int other = laid.begin()->second.front();
    // Tab 0 was found in the lowest row, so the top row's first tab must be another one; otherwise
    // selecting it would move nothing.
    ASSERT_NE(other, 0);
    ASSERT_TRUE(plattest::SelectTab(tab, other));
    // Measures again, since laid still holds the positions from before the selection.
    EXPECT_EQ(rows().rbegin()->second.front(), other);
    DestroyWindow(sheet);
}

TEST_F(Sheets, CommonPropertySheetUiRunsTheCallbackThroughItsReasons) {
    UiLog ui;
    g_ui = &ui;
    ui.page = pages_[0];
    ui.setResult = true;
    HMODULE compstui = LoadLibraryA("compstui.dll");
    ASSERT_NE(compstui, nullptr);
    auto entry = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(reinterpret_cast<void*>(GetProcAddress(compstui, "CommonPropertySheetUIW")));
    ASSERT_NE(entry, nullptr);
    HWND title = nullptr;
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        // Also proves that the sheet was shown: title stays null if the hook never runs.
        title = e.dialog;
        EXPECT_EQ(plattest::WindowText(e.dialog), u"Demo printer Properties");
        plattest::PressSheetButton(e.dialog, PSBTN_CANCEL);
    });
    // A start value that is neither 0 nor 1, so the final 1 must have been written by the call.
    DWORD result = 77;
    EXPECT_GT(entry(nullptr, &SheetCallback, 4242, &result), 0);
    EXPECT_NE(title, nullptr);
    EXPECT_NE(ui.addAnswer, 0);
    EXPECT_EQ(ui.reasons, (std::vector<WORD>{PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER,
                                              PROPSHEETUI_REASON_DESTROY}));
    EXPECT_EQ(result, 1u);  // the callback's SET_RESULT wins over the cancelled sheet
    FreeLibrary(compstui);
}

// What the callback of the allocation-failure test adds, from which allocation on
// every allocation fails while it adds, and what the add answered.
struct AddWithoutMemory {
    bool adds = false;  // without a page to add, the sheet's own record is what fails
    UINT function = 0;
    LPARAM page = 0;
    int failAt = 0;
    // Starts at -1 so that an add that was never tried cannot pass for a refused one, which
    // answers 0.
    LONG_PTR answer = -1;
    DWORD lastError = 0;
    bool called = false;
};
AddWithoutMemory* g_add = nullptr;

LONG AddWithoutMemoryCallback(PPROPSHEETUI_INFO info, LPARAM) {
    g_add->called = true;
    if (info->Reason != PROPSHEETUI_REASON_INIT) return 1;
    // Failures are switched on just around the add, so only its own allocations are hit. The last
    // error is read straight after the add, before another call can replace it.
    plattest::FailAllocationAfter(g_add->failAt, true);
    g_add->answer = info->pfnComPropSheet(info->hComPropSheet, g_add->function, g_add->page, 0);
    g_add->lastError = GetLastError();
    plattest::FailAllocationAfter(0);
    return 1;
}

TEST_F(Sheets, AllocationFailureInTheCommonSheetUiIsItsDocumentedErrorNeverAnException) {
    HMODULE compstui = LoadLibraryA("compstui.dll");
    ASSERT_NE(compstui, nullptr);
    auto entry = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
        reinterpret_cast<void*>(GetProcAddress(compstui, "CommonPropertySheetUIW")));
    ASSERT_NE(entry, nullptr);
    // Once an add succeeds the sheet really opens, and this cancels it so that entry can return.
    plattest::SetIdleHook([](const plattest::IdleEvent& e) { plattest::PressSheetButton(e.dialog, PSBTN_CANCEL); });
    testkit::CountPlatformAllocations(true);
    // Runs the sheet with every allocation failing from the failAt-th on (0: none fails);
    // whether it threw, its answer and last error.
    struct Run {
        bool threw = false;
        LONG answer = 0;
        DWORD lastError = 0;
    };
    auto run = [&](int failAt, AddWithoutMemory& add) {
        Run r;
        g_add = &add;
        DWORD result = 77;
        // Without a page to add, failures start before entry and hit the sheet's own record. With
        // one, the callback switches them on itself, so the sheet gets as far as INIT.
        if (!add.adds) plattest::FailAllocationAfter(failAt, true);
        try {
            r.answer = entry(nullptr, &AddWithoutMemoryCallback, 0, &result);
        } catch (...) {
            r.threw = true;
        }
        r.lastError = GetLastError();
        plattest::FailAllocationAfter(0);
        return r;
    };

    // Without memory for the sheet's own record the callback is never called.
    AddWithoutMemory none;
    Run sheet = run(1, none);
    EXPECT_FALSE(sheet.threw);
    EXPECT_EQ(sheet.answer, ERR_CPSUI_ALLOCMEM_FAILED);
    EXPECT_EQ(sheet.lastError, DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_FALSE(none.called);

    // A page the callback adds: at whichever allocation the add fails, it answers 0
    // and the sheet has no page to show; later, the page is added.
    for (UINT function : {UINT(CPSFUNC_ADD_HPROPSHEETPAGE), UINT(CPSFUNC_ADD_PROPSHEETPAGEW)}) {
        int refused = 0;
        // Each round lets one more allocation succeed, until the add works. If an add needed three
        // allocations, rounds 1 to 3 would be refused and round 4 would break out, leaving refused
        // at 3.
        for (int failAt = 1; failAt < 32; ++failAt) {
            SCOPED_TRACE(testing::Message() << "function " << function << ", failing from allocation " << failAt);
            AddWithoutMemory add;
            add.adds = true;
            add.function = function;
            add.failAt = failAt;
            HPROPSHEETPAGE made = nullptr;
            if (function == CPSFUNC_ADD_HPROPSHEETPAGE) {
                // Made before failures are switched on, and anew in each round. The other function
                // takes the address of a record instead, so it leaves no handle to destroy.
                made = CreatePropertySheetPageW(&pages_[0]);
                ASSERT_NE(made, nullptr);
                add.page = reinterpret_cast<LPARAM>(made);
            } else {
                add.page = reinterpret_cast<LPARAM>(&pages_[1]);
            }
            Run r = run(failAt, add);
            EXPECT_FALSE(r.threw);
            // After a successful add the page belongs to the sheet, so the loop leaves before the
            // destroy below.
            if (add.answer != 0) break;
            ++refused;
            EXPECT_EQ(add.lastError, DWORD(ERROR_NOT_ENOUGH_MEMORY));
            EXPECT_EQ(r.answer, ERR_CPSUI_NO_PROPSHEETPAGE);
            if (made) {
                EXPECT_TRUE(DestroyPropertySheetPage(made));  // a page not added stays its caller's
            }
        }
        // Without this, an add that worked in the first round would pass with no failure ever
        // tested.
        EXPECT_GT(refused, 0) << function;
    }
    testkit::CountPlatformAllocations(false);
    FreeLibrary(compstui);
}

TEST_F(Sheets, SystemModulesCanBeMadeMissingAndReportTheirVersion) {
    plattest::SetSystemModuleMissing(u"compstui.dll", true);
    EXPECT_EQ(LoadLibraryA("compstui.dll"), nullptr);
    // Undone in the same test, so that later loads of the module work again.
    plattest::SetSystemModuleMissing(u"compstui.dll", false);
    HMODULE comctl = LoadLibraryA("comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    auto get = reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(comctl, "DllGetVersion")));
    ASSERT_NE(get, nullptr);
    // The first member is the structure's size, which DllGetVersion needs filled in before the
    // call.
    DLLVERSIONINFO v{sizeof v, 0, 0, 0, 0};
    ASSERT_EQ(get(&v), S_OK);
    // Major times 100 plus minor: 6.0 gives 600, and 5.82 gives the 582 expected below. The second
    // query uses the same function pointer, so the new version shows without loading the module
    // again.
    EXPECT_EQ(v.dwMajorVersion * 100 + v.dwMinorVersion, 600u);
    plattest::SetCommonControlsVersion(582);
    get(&v);
    EXPECT_EQ(v.dwMajorVersion * 100 + v.dwMinorVersion, 582u);
    FreeLibrary(comctl);
}

}  // namespace
}  // namespace wintest
