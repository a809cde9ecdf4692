// The pages of the two property sheets made from the dialog table, the page
// procedure's record of the sheet's end, and the control under a screen point.
#include "tests/support/text_room.h"
#include "tests/ui/sheet_fixture.h"

namespace {

// The demo model's rule that offers no page for output-tray names.
const char kNoTrayNamesPage[] = "*Exclusive: { QDV_IDD_DIALOG_PRINTPOST NotOnThisPrinter NULL NULL NULL NULL NULL NULL }";


using uitest::SheetRecorder;

// What a page's dialog received with WM_INITDIALOG.
struct PageSeen {
    WORD templateId;
    DWORD size;
    DWORD flags;
    LPARAM lParam;
    HINSTANCE instance;
    DLGPROC procedure;
};

class SheetPagesTest : public uitest::SheetTest {
protected:
    // Shows the sheet of the kind through the common property-sheet UI, as the idle
    // hook set drives it.
    void ShowSheet(WORD kind, DWORD* result) {
        DOCUMENTPROPERTYHEADER doc = DocumentHeader(nullptr, nullptr, DM_IN_PROMPT);
        DEVICEPROPERTYHEADER dev = DeviceHeader();
        PFNPROPSHEETUI callback = kind == UI_SHEET_DOCUMENT ? UiDocumentPropertySheets : UiDevicePropertySheets;
        LPARAM header = kind == UI_SHEET_DOCUMENT ? reinterpret_cast<LPARAM>(&doc) : reinterpret_cast<LPARAM>(&dev);
        EXPECT_GT(UiCallCommonPropertySheet(nullptr, callback, header, result), 0);
    }
    // Shows the sheet of the kind through the common property-sheet UI, visits every
    // page in order and closes the sheet with the button; answers the pages seen.
    std::vector<PageSeen> ShowEveryPage(WORD kind, int button, DWORD* result, SettingsContext** ctxSeen = nullptr) {
        std::vector<PageSeen> seen;
        plattest::SetMessageSpy([&](HWND window, UINT message, WPARAM, LPARAM lParam) {
            if (message != WM_INITDIALOG || !(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) return;
            const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
            seen.push_back({WORD(reinterpret_cast<uintptr_t>(page->pszTemplate)), page->dwSize, page->dwFlags,
                            page->lParam, page->hInstance, page->pfnDlgProc});
        });
        int step = 0;
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            ASSERT_LT(step, 20) << "the sheet did not close";
            HWND tab = reinterpret_cast<HWND>(SendMessageW(e.dialog, PSM_GETTABCONTROL, 0, 0));
            int count = int(plattest::Items(tab).size());
            if (step < count) {
                SendMessageW(e.dialog, PSM_SETCURSEL, WPARAM(step), 0);
                if (ctxSeen)
                    *ctxSeen = reinterpret_cast<SettingsContext*>(
                        GetWindowLongPtrW(plattest::CurrentSheetPage(e.dialog), DWLP_USER));
            } else {
                plattest::PressSheetButton(e.dialog, button);
            }
            ++step;
        });
        ShowSheet(kind, result);
        plattest::SetIdleHook({});
        plattest::SetMessageSpy({});
        return seen;
    }
    static std::vector<WORD> Ids(const std::vector<PageSeen>& pages) {
        std::vector<WORD> ids;
        for (const PageSeen& p : pages) ids.push_back(p.templateId);
        return ids;
    }
};

TEST_F(SheetPagesTest, TheDocumentSheetHasItsSevenPagesInTableOrder) {
    DWORD result = 77;
    SettingsContext* ctx = nullptr;
    std::vector<PageSeen> pages = ShowEveryPage(UI_SHEET_DOCUMENT, PSBTN_CANCEL, &result, &ctx);
    EXPECT_EQ(Ids(pages), (std::vector<WORD>{1001, 1002, 1003, 1004, 1005, 1006, 1010}));
    ASSERT_NE(ctx, nullptr);
    for (const PageSeen& p : pages) {
        SCOPED_TRACE(p.templateId);
        EXPECT_EQ(p.size, 96u);
        EXPECT_EQ(p.flags, DWORD(PSP_HASHELP));
        EXPECT_EQ(p.lParam, reinterpret_cast<LPARAM>(ctx));  // the page keeps the sheet's context
        EXPECT_EQ(p.procedure, &UiPageProc);
        EXPECT_NE(p.instance, nullptr);
        EXPECT_EQ(p.instance, ctx->uiResource);  // the template comes from the UI resource module
    }
    EXPECT_EQ(result, DWORD(CPSUI_CANCEL));
}

// Every text the sheets' pages show, with the driver's own labels and entries, has
// its room as the stand-in draws it: no label, check box, tab or column title is
// wider than its room.
TEST_F(SheetPagesTest, EveryTextOfEveryPageFitsItsRoom) {
    // The page of the output trays' names too, which a printer with such trays offers.
    WriteModel(DemoModelWith(kNoTrayNamesPage, "*%"));
    for (WORD kind : {WORD(UI_SHEET_DOCUMENT), WORD(UI_SHEET_DEVICE)}) {
        SCOPED_TRACE(kind);
        int step = 0, pages = 0;
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            ASSERT_LT(step, 40) << "the sheet did not close";
            HWND tab = reinterpret_cast<HWND>(SendMessageW(e.dialog, PSM_GETTABCONTROL, 0, 0));
            const int count = int(plattest::Items(tab).size());
            // Every other idle shows the next page; the one after, once the page has
            // laid itself out, measures it.
            if (step % 2 == 0 && step / 2 < count) {
                SendMessageW(e.dialog, PSM_SETCURSEL, WPARAM(step / 2), 0);
            } else if (step % 2 == 1) {
                SCOPED_TRACE("page " + std::to_string(step / 2));
                EXPECT_EQ(testkit::TextsPastTheirRoom(e.dialog), std::vector<std::string>{});
                EXPECT_GT(testkit::TextsSeen(), 5u);
                ++pages;
            } else {
                plattest::PressSheetButton(e.dialog, PSBTN_CANCEL);
            }
            ++step;
        });
        DWORD result = 0;
        ShowSheet(kind, &result);
        plattest::SetIdleHook({});
        EXPECT_EQ(pages, kind == UI_SHEET_DOCUMENT ? 7 : 4);
    }
}

// The device sheet's pages in table order: the demo printer has no output trays to name,
// and its model offers no page for their names.
TEST_F(SheetPagesTest, TheDeviceSheetHasItsPagesInTableOrder) {
    DWORD result = 77;
    std::vector<PageSeen> pages = ShowEveryPage(UI_SHEET_DEVICE, PSBTN_CANCEL, &result);
    EXPECT_EQ(Ids(pages), (std::vector<WORD>{1011, 1009, 1008}));
    for (const PageSeen& p : pages) EXPECT_EQ(p.size, 96u) << p.templateId;
    EXPECT_EQ(result, DWORD(CPSUI_CANCEL));
}

TEST_F(SheetPagesTest, APageWhoseNodeTheModelDisablesIsNotAdded) {
    // The print-quality page is offered only while N-up is on.
    WriteModel(DemoModelWith("*Exclusive: { QDV_qdmNUPType NULL NupOff",
                             "*Exclusive: { QDV_IDD_PRINTQUALITY NupOff NULL NULL NULL NULL NULL NULL }\n"
                             "*Exclusive: { QDV_qdmNUPType NULL NupOff"));
    SettingsContext* ctx = Keep(0, STG_MODE_UI);
    ASSERT_NE(ctx, nullptr);
    SheetRecorder sheet;
    ctx->state->comPropSheet = &SheetRecorder::Function;
    ctx->state->comPropSheetHandle = &sheet;
    EXPECT_EQ(UiAddSheetPages(ctx, UI_SHEET_DOCUMENT), 6);
    ASSERT_NE(StgFindItem(ctx, QDV_qdmFuncSelectNup), nullptr);
    StgSetItemValue(ctx, QDV_qdmFuncSelectNup, 1);
    EXPECT_EQ(UiAddSheetPages(ctx, UI_SHEET_DOCUMENT), 7);
    EXPECT_EQ(sheet.pages.size(), 13u);
}

TEST_F(SheetPagesTest, OnlyPagesTheSheetAcceptsAreCountedAndTheChangedFlagIsCleared) {
    SettingsContext* ctx = Keep(0, STG_MODE_UI);
    ASSERT_NE(ctx, nullptr);
    SheetRecorder sheet;
    sheet.refuseAfter = 3;
    ctx->state->uiSheetChanged = 1;
    // Without the sheet's function or handle nothing is added and the flag stays.
    EXPECT_EQ(UiAddSheetPages(ctx, UI_SHEET_DEVICE), 0);
    EXPECT_EQ(ctx->state->uiSheetChanged, 1u);
    ctx->state->comPropSheet = &SheetRecorder::Function;
    EXPECT_EQ(UiAddSheetPages(ctx, UI_SHEET_DEVICE), 0);
    ctx->state->comPropSheetHandle = &sheet;
    EXPECT_EQ(UiAddSheetPages(ctx, UI_SHEET_DEVICE), 3);
    EXPECT_EQ(ctx->state->uiSheetChanged, 0u);
    EXPECT_EQ(UiAddSheetPages(nullptr, UI_SHEET_DEVICE), 0);
}

// OK records an accepted sheet, and only the owner page (the first page made)
// commits it, writing the output DEVMODE; Cancel records none.
TEST_F(SheetPagesTest, OkMarksTheSheetChangedAndOnlyTheOwnerPageCommits) {
    for (int button : {PSBTN_OK, PSBTN_CANCEL}) {
        SCOPED_TRACE(button);
        std::vector<BYTE> out(STG_DEVMODE_SIZE, 0);
        SettingsContext* ctx = nullptr;
        HWND owner = nullptr;
        int step = 0;
        const size_t logged = plattest::SheetChangeLog().size();
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            if (step++ == 0) {
                owner = plattest::CurrentSheetPage(e.dialog);
                ctx = reinterpret_cast<SettingsContext*>(GetWindowLongPtrW(owner, DWLP_USER));
                if (ctx) ctx->state->uiSheetChanged = 77;
                SendMessageW(e.dialog, PSM_SETCURSEL, 2, 0);  // a second page
                return;
            }
            plattest::PressSheetButton(e.dialog, button);
        });
        DOCUMENTPROPERTYHEADER doc = DocumentHeader(Dm(out), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
        DWORD result = 77;
        EXPECT_GT(UiCallCommonPropertySheet(nullptr, UiDocumentPropertySheets, reinterpret_cast<LPARAM>(&doc), &result),
                  0);
        ASSERT_NE(ctx, nullptr);
        bool ok = button == PSBTN_OK;
        // The closed context waits in the context cache.
        EXPECT_EQ(ctx->state->uiSheetChanged, ok ? 1u : 0u);
        EXPECT_EQ(result, ok ? DWORD(CPSUI_OK) : DWORD(CPSUI_CANCEL));
        EXPECT_EQ(Dm(out)->dmSize + Dm(out)->dmDriverExtra, ok ? STG_DEVMODE_SIZE : 0u);
        std::vector<HWND> committed;
        std::vector<plattest::SheetChangeRecord> log = plattest::SheetChangeLog();
        for (size_t i = logged; i < log.size(); ++i)
            if (!log[i].changed) committed.push_back(log[i].page);
        EXPECT_EQ(committed, ok ? std::vector<HWND>{owner} : std::vector<HWND>{});
    }
}

// ---- The control under a point ----

class ControlAtPointTest : public uitest::SheetTest {
protected:
    HWND Window(int x, int y, int w, int h) {
        HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr,
                                      nullptr);
        EXPECT_NE(window, nullptr);
        windows_.push_back(window);
        return window;
    }
    void TearDown() override {
        for (HWND w : windows_) DestroyWindow(w);
        SheetTest::TearDown();
    }
    std::vector<HWND> windows_;
};

TEST_F(ControlAtPointTest, TheLastShownControlWhoseRectangleHoldsThePointWins) {
    ControlRecord controls[4] = {};
    controls[0].controlId = 1;
    controls[0].window = Window(10, 10, 100, 50);  // 10..110 x 10..60
    controls[1].controlId = 2;
    controls[1].window = Window(50, 20, 100, 50);  // 50..150 x 20..70
    controls[2].controlId = 3;                     // no window
    controls[3].controlId = 4;
    controls[3].window = Window(0, 0, 400, 400);
    controls[3].state = 1;  // hidden
    DialogRecord dialog{};
    dialog.controls = controls;
    dialog.controlCount = 4;
    ASSERT_EQ(plattest::ScreenRect(static_cast<HWND>(controls[0].window)).left, 10);

    const struct {
        LONG x, y;
        int id;  // 0: none
    } cases[] = {
        {10, 10, 1},    // left and top edges are inside
        {60, 30, 2},    // both hold it: the later control wins
        {30, 30, 1},    //
        {109, 15, 1},   //
        {110, 15, 0},   // the right edge is outside, and the hidden control does not count
        {149, 69, 2},   //
        {150, 69, 0},   //
        {149, 70, 0},   // the bottom edge is outside
        {300, 300, 0},  // only the hidden control is there
    };
    for (const auto& c : cases) {
        ControlRecord* hit = UiFindControlAtPoint(&dialog, c.x, c.y);
        EXPECT_EQ(hit ? hit->controlId : 0, c.id) << c.x << "," << c.y;
    }
    controls[3].state = 0;  // shown again: it lies over all the others
    ControlRecord* hit = UiFindControlAtPoint(&dialog, 60, 30);
    EXPECT_EQ(hit ? hit->controlId : 0, 4);
    EXPECT_EQ(UiFindControlAtPoint(nullptr, 60, 30), nullptr);
}

}  // namespace
