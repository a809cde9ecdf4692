// The spooler's calls into the driver's config module: printer events, the
// default DEVMODE, document properties, the document and device sheets and
// device capabilities. The module is an in-process fake reached through the
// loader's calls.
#include <algorithm>
#include <map>

#include "platform/internal.h"
#include "tests/platform/spool_fixture.h"

namespace {

// Stands in for a loaded module: its own address is the handle that FakeLoad gives out, and
// FakeFind and FakeRelease cast it back. Each load yields the same object, so the counters add up
// over all handles, and equal counts mean that nothing is still held.
struct FakeModule {
    std::map<std::string, void*> exports;
    std::u16string loadedPath;
    int loads = 0, releases = 0;
};
// Null while no test is running; FakeLoad then fails instead of handing out the module_ of a
// destroyed fixture.
FakeModule* g_module = nullptr;

// Takes any path, so a wrong one does not fail the load but shows up in loadedPath, which keeps
// only the last.
void* FakeLoad(const std::u16string& path) {
    if (!g_module) return nullptr;
    ++g_module->loads;
    g_module->loadedPath = path;
    return g_module;
}
// Looks in the live map, so a test that erases an entry after the load gets null for it at the
// next lookup.
void* FakeFind(void* module, const char* name) {
    auto& ex = static_cast<FakeModule*>(module)->exports;
    auto it = ex.find(name);
    return it == ex.end() ? nullptr : it->second;
}
// Only counts, because the object is a member of the fixture and is not freed here.
void FakeRelease(void* module) { ++static_cast<FakeModule*>(module)->releases; }

struct Event {
    std::u16string printer;
    INT event;
    DWORD flags;
};
// Filled by FakePrinterEvent in the order of the calls. The name is held as a string of its own,
// so it can be read after the event is over.
std::vector<Event> g_events;
BOOL g_eventResult = TRUE;

// Does what the driver does on initialisation: opens the printer by name with
// all rights and writes printer data, while the spooler waits for it.
BOOL FakePrinterEvent(LPWSTR printer, INT event, DWORD flags, LPARAM) {
    // Recorded before anything can fail, so a refused event is in the list too.
    g_events.push_back({printer, event, flags});
    // Connection events skip this block and go straight to the configured answer.
    if (event == PRINTER_EVENT_INITIALIZE || event == PRINTER_EVENT_DELETE) {
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        // Calls back into the spooler from inside the event. The printer must therefore be
        // openable by name already during INITIALIZE and still during DELETE; otherwise the event
        // answers FALSE.
        if (!OpenPrinterW(printer, &h, &d)) return FALSE;
        DWORD done = 1;
        SetPrinterDataW(h, const_cast<LPWSTR>(u"BatchInstallDone"), REG_DWORD, reinterpret_cast<BYTE*>(&done), 4);
        ClosePrinter(h);
    }
    // Set after the spooler calls above, which could change the last error. The code has to reach
    // the caller of AddPrinterW.
    if (!g_eventResult) SetLastError(ERROR_INVALID_DATA);
    return g_eventResult;
}

// Larger than the public DEVMODEW, so a copy of the public structure alone would not pass the byte
// comparisons in the tests.
constexpr LONG kDevmodeSize = 1236;

BOOL FakeConvertDevMode(LPWSTR printer, PDEVMODEW, PDEVMODEW out, PLONG size, DWORD mode) {
    if (mode != CDM_DRIVER_DEFAULT) return FALSE;
    // A null or short buffer gets the needed size and ERROR_INSUFFICIENT_BUFFER, so the caller can
    // allocate and ask again.
    if (!out || *size < kDevmodeSize) {
        *size = kDevmodeSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Built from the printer name that was passed, so a test can make the same bytes again from
    // that name and compare them.
    auto dm = spooltest::MakeDevmode(printer);
    std::memcpy(out, dm.data(), dm.size());
    *size = kDevmodeSize;
    return TRUE;
}

// What the fake's sheets saw of the common property-sheet UI.
struct SheetLog {
    std::vector<WORD> reasons;
    // The headers are copied at INIT, but the pointers in them still lead to the caller's buffers,
    // which lets a test compare them with what it passed.
    DOCUMENTPROPERTYHEADER doc{};
    DEVICEPROPERTYHEADER device{};
    std::u16string name;
    // Starts at -1, which is neither TRUE nor FALSE, so a sheet that was never destroyed can be
    // told from a cancelled one.
    LPARAM destroyParam = -1;
    bool failInit = false;
    PROPSHEETPAGEW page{};
};
SheetLog* g_sheet = nullptr;

// TRUE for WM_INITDIALOG lets the dialog manager set the focus; other messages get FALSE and so
// the default handling.
INT_PTR CALLBACK PlainPage(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A sheet of one page; on OK the document sheet writes the input DEVMODE with a
// mark into the output and reports CPSUI_OK, as a driver applies its settings.
LONG FakeSheet(PPROPSHEETUI_INFO info, LPARAM param, bool document) {
    g_sheet->reasons.push_back(info->Reason);
    switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
        // Fails before a page is added, so no sheet comes up. The callers turn this into -1, 0 or
        // FALSE, depending on the function.
        if (g_sheet->failInit) return -1;
        if (document) {
            g_sheet->doc = *reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
            g_sheet->name = g_sheet->doc.pszPrinterName;
        } else {
            g_sheet->device = *reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
            g_sheet->name = g_sheet->device.pszPrinterName;
        }
        // The page goes in through the callback that the sheet UI supplies. It lives in the
        // SheetLog, so its address outlasts this call.
        info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                              reinterpret_cast<LPARAM>(&g_sheet->page), 0);
        return 1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* h = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(param);
        // PSUIHDRF_PROPTITLE has the UI extend the title: for the printer \"Device\" the window
        // reads \"Device Properties\".
        h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
        // Points into the string stored at INIT, so INIT has to come first and the name must stay
        // unchanged while the sheet is up.
        h->pTitle = g_sheet->name.data();
        return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: {
        g_sheet->destroyParam = param;
        auto* dph = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
        // The order of the tests matters: for a device sheet lParamInit is not a document header,
        // and checking the flag first keeps dph from being read.
        if (param && document && dph->pdmOut && dph->pdmIn) {
            std::memcpy(dph->pdmOut, dph->pdmIn, kDevmodeSize);
            // Byte 1235, the last one, tells a DEVMODE written by the sheet from the plain copy
            // that a silent call makes.
            reinterpret_cast<BYTE*>(dph->pdmOut)[kDevmodeSize - 1] = 0x5A;
        }
        // Runs only when param is nonzero, that is after OK. On Cancel no result is set, and
        // DocumentPropertiesW then answers IDCANCEL.
        if (param) info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK);
        return 1;
    }
    }
    return 1;
}

LONG FakeDeviceSheets(PPROPSHEETUI_INFO info, LPARAM param) { return FakeSheet(info, param, false); }

// The latest header of a call without a sheet. SetUp does not clear it, so a test must make such a
// call before reading it.
DOCUMENTPROPERTYHEADER g_header{};
std::vector<DOCUMENTPROPERTYHEADER> g_headers;  // every header of a call without sheet, as it came
// Kept as a string of its own, because the pointer in g_header need not be valid after the call.
std::u16string g_headerName;
// One entry with two uses: with a sheetInfo it is a callback of the sheet UI, with null it is a
// direct call and param is the document header.
LONG FakePropertySheets(PPROPSHEETUI_INFO sheetInfo, LPARAM param) {
    if (sheetInfo) return FakeSheet(sheetInfo, param, true);
    g_header = *reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param);
    // Copied before cbOut is overwritten below, so the list shows the value that the caller sent.
    g_headers.push_back(g_header);
    g_headerName = g_header.pszPrinterName;
    auto* dph = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param);
    dph->cbOut = kDevmodeSize;
    // Mode 0 or a missing output is a size query and answers 1236; otherwise the input is copied
    // and the answer is 1, which is IDOK.
    if (dph->fMode == 0 || !dph->pdmOut) return kDevmodeSize;
    std::memcpy(dph->pdmOut, dph->pdmIn, kDevmodeSize);
    return 1;
}

DWORD g_propsMode = 0;
// Answers 2, which the sheets entry does not return itself, so the result alone shows that the
// call came here.
LONG FakeDocumentProperties(HWND, HANDLE, LPWSTR, PDEVMODEW, PDEVMODEW, DWORD mode) {
    g_propsMode = mode;
    return 2;  // IDCANCEL: the person closed the sheet
}

std::u16string g_capsDevice;
std::u16string g_capsDriver;
DWORD FakeDeviceCapabilities(HANDLE printer, LPWSTR device, WORD capability, PVOID, PDEVMODEW) {
    g_capsDevice = device;
    // The handle is a real printer handle: the module asks for the driver.
    DWORD needed = 0;
    // Called without a buffer just to learn the size; this call fails and fills needed.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    // The name points into the block, so it is copied into a string before the block goes away.
    if (GetPrinterW(printer, 2, block.data(), needed, &needed))
        g_capsDriver = reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDriverName;
    // DC_COPIES gets a recognisable number. DWORD(-1) is 0xFFFFFFFF and reaches the caller of
    // DeviceCapabilitiesW as -1.
    return capability == DC_COPIES ? 999 : DWORD(-1);
}

// What DrvUpgradePrinter was handed, call by call.
struct Upgrade {
    DWORD level;
    std::u16string printer, oldDirectory, driver;
};
std::vector<Upgrade> g_upgrades;
BOOL g_upgradeLevel2Result = FALSE;
BOOL FakeUpgradePrinter(DWORD level, LPBYTE info) {
    // The level 2 structure begins with the same two fields as level 1, so both levels can be read
    // through this pointer.
    auto* one = reinterpret_cast<DRIVER_UPGRADE_INFO_1W*>(info);
    Upgrade u{level, one->pPrinterName, one->pOldDriverDirectory, u""};
    // Only level 2 carries a driver name; level 1 records keep it empty.
    if (level == 2) u.driver = reinterpret_cast<DRIVER_UPGRADE_INFO_2W*>(info)->pName;
    g_upgrades.push_back(u);
    // A refused level 2 is what makes the spooler come back with level 1, which is accepted
    // whatever the flag says.
    if (level == 2 && !g_upgradeLevel2Result) SetLastError(ERROR_INVALID_PARAMETER);
    return level == 2 ? g_upgradeLevel2Result : TRUE;
}

class SpoolModuleTest : public spooltest::SpoolTest {
protected:
    // The globals outlive a single test, so the event, header and upgrade lists and the configured
    // answers are reset here. g_propsMode and the g_caps strings are not; they hold the last call
    // made.
    void SetUp() override {
        SpoolTest::SetUp();
        g_events.clear();
        g_eventResult = TRUE;
        module_.exports = {
            {"DrvPrinterEvent", reinterpret_cast<void*>(&FakePrinterEvent)},
            {"DrvConvertDevMode", reinterpret_cast<void*>(&FakeConvertDevMode)},
            {"DrvDocumentPropertySheets", reinterpret_cast<void*>(&FakePropertySheets)},
            {"DrvDevicePropertySheets", reinterpret_cast<void*>(&FakeDeviceSheets)},
            {"DrvDocumentProperties", reinterpret_cast<void*>(&FakeDocumentProperties)},
            {"DrvDeviceCapabilities", reinterpret_cast<void*>(&FakeDeviceCapabilities)},
            {"DrvUpgradePrinter", reinterpret_cast<void*>(&FakeUpgradePrinter)},
        };
        g_headers.clear();
        g_upgrades.clear();
        g_upgradeLevel2Result = FALSE;
        // Set before a test can add a printer, because adding one already loads the module.
        g_module = &module_;
        plat::SetModuleCalls({FakeLoad, FakeFind, FakeRelease});
        g_sheet = &sheet_;
        sheet_.page.dwSize = sizeof(PROPSHEETPAGEW);
        // The page's dialog template, number 200, is a resource of this test module, so the page
        // needs that module as its instance.
        sheet_.page.hInstance = testkit::BuiltModule("testdlg.dll", "TestDialogModule");
        sheet_.page.pszTemplate = MAKEINTRESOURCEW(200);
        sheet_.page.pfnDlgProc = &PlainPage;
    }
    // The person closes the sheet with the button (PSBTN_OK or PSBTN_CANCEL);
    // the sheet's window is kept in shown_.
    void PressWhenShown(int button) {
        // A call that shows a sheet does not return until the sheet closes, so the button has to
        // be pressed from inside the wait. The hook stays in place until it is replaced or
        // cleared, so it must be set before the call.
        plattest::SetIdleHook([this, button](const plattest::IdleEvent& e) {
            if (!e.dialog) return;
            shown_ = e.dialog;
            title_ = plattest::WindowText(e.dialog);
            plattest::PressSheetButton(e.dialog, button);
        });
    }
    // The hook goes first because it holds this pointer. The module calls are taken out before
    // g_module is cleared.
    void TearDown() override {
        plattest::SetIdleHook({});
        g_sheet = nullptr;
        plat::SetModuleCalls({});
        g_module = nullptr;
        SpoolTest::TearDown();
    }
    // Answers 0xFFFFFFFF when the value cannot be read, so a missing value cannot pass for the 1
    // that FakePrinterEvent writes.
    DWORD Data(HANDLE h, const char16_t* name) {
        DWORD v = 0, needed = 0;
        DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(name), nullptr, reinterpret_cast<BYTE*>(&v), 4, &needed);
        return rc == 0 ? v : 0xFFFFFFFF;
    }
    FakeModule module_;
    SheetLog sheet_;
    HWND shown_ = nullptr;
    std::u16string title_;
};

TEST_F(SpoolModuleTest, AddPrinterStoresTheDriverDefaultAndInitialisesThePrinter) {
    HANDLE h = Add(u"Fresh");
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(module_.loadedPath, std::u16string(spooltest::kVersionDir) + u"\\vdlxui.dll");
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].printer, u"Fresh");
    EXPECT_EQ(g_events[0].event, PRINTER_EVENT_INITIALIZE);
    EXPECT_EQ(g_events[0].flags, DWORD(PRINTER_EVENT_FLAG_NO_UI));
    EXPECT_EQ(Data(h, u"BatchInstallDone"), 1u);  // written by the module during the event

    auto block = Info(h, 2);
    auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(block.data());
    ASSERT_NE(pi->pDevMode, nullptr);
    auto expected = spooltest::MakeDevmode(u"Fresh");
    // No DEVMODE was given to Add, so these bytes can only come from FakeConvertDevMode.
    EXPECT_TRUE(testkit::BytesEqual(pi->pDevMode, expected.data(), expected.size()));
    // The handle is still open here: the loads made while adding are given back at once and not
    // kept with the handle.
    EXPECT_EQ(module_.loads, module_.releases);
    ClosePrinter(h);
}

TEST_F(SpoolModuleTest, ConnectionsGetTheConnectionEvents) {
    // The server is given without backslashes; the event still gets the full name \\\\srv\\Far.
    HANDLE h = Add(u"Far", u"srv");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(DeletePrinter(h));
    ClosePrinter(h);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].event, PRINTER_EVENT_ADD_CONNECTION);
    EXPECT_EQ(g_events[0].printer, u"\\\\srv\\Far");
    EXPECT_EQ(g_events[1].event, PRINTER_EVENT_DELETE_CONNECTION);
}

TEST_F(SpoolModuleTest, AModuleRefusingThePrinterMakesTheAddFail) {
    g_eventResult = FALSE;
    // Cleared so that the code checked below must come from the failed add.
    SetLastError(0);
    EXPECT_EQ(Add(u"Refused"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    // The fake opened this printer during the event, so it did exist for a while; the failed add
    // has to take it out again.
    EXPECT_EQ(Open(u"Refused", 0), nullptr);
    g_eventResult = TRUE;
    HANDLE h = Add(u"Refused");  // nothing was left behind
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
}

TEST_F(SpoolModuleTest, DeleteTellsTheModuleWhileThePrinterStillExists) {
    HANDLE h = Add(u"Going");
    // Drops the INITIALIZE event of the add, so the one event counted below belongs to the
    // deletion.
    g_events.clear();
    // The fake answers FALSE if it cannot open the printer, so success here also shows that the
    // printer was still there during the event.
    ASSERT_TRUE(DeletePrinter(h));
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].event, PRINTER_EVENT_DELETE);
    EXPECT_EQ(Open(u"Going", 0), nullptr);  // the module could open it; now it is gone
    ClosePrinter(h);
}

TEST_F(SpoolModuleTest, DocumentPropertiesGoesToTheSheetsEntrySilentlyAndToDocumentPropertiesWithoutIt) {
    HANDLE h = Add(u"Docs");
    // A second handle, so the hPrinter check shows that the caller's own handle is passed on and
    // not the one from the add.
    HANDLE use = Open(u"Docs", 0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, use, nullptr, nullptr, nullptr, 0), kDevmodeSize);
    EXPECT_EQ(g_header.cbSize, sizeof(DOCUMENTPROPERTYHEADER));
    EXPECT_EQ(g_header.hPrinter, use);
    // The call gave no device name, so this one was found through the handle.
    EXPECT_EQ(g_headerName, u"Docs");

    auto in = spooltest::MakeDevmode(u"Docs");
    std::vector<BYTE> out(kDevmodeSize);
    EXPECT_EQ(DocumentPropertiesW(nullptr, use, const_cast<LPWSTR>(u"Docs"), reinterpret_cast<PDEVMODEW>(out.data()),
                                  reinterpret_cast<PDEVMODEW>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
              1);  // IDOK
    EXPECT_EQ(g_header.fMode, DWORD(DM_IN_BUFFER | DM_OUT_BUFFER));
    EXPECT_TRUE(testkit::BytesEqual(out.data(), in.data(), out.size()));

    // A module without the sheets entry is asked through DrvDocumentProperties.
    module_.exports.erase("DrvDocumentPropertySheets");
    EXPECT_EQ(DocumentPropertiesW(nullptr, use, nullptr, reinterpret_cast<PDEVMODEW>(out.data()), nullptr,
                                  DM_IN_PROMPT | DM_OUT_BUFFER),
              2);
    EXPECT_EQ(g_propsMode, DWORD(DM_IN_PROMPT | DM_OUT_BUFFER));
    // The prompt went to the module's own function, so the common sheet UI was not started.
    EXPECT_TRUE(sheet_.reasons.empty());
    EXPECT_EQ(DocumentPropertiesW(nullptr, reinterpret_cast<HANDLE>(0x99), nullptr, nullptr, nullptr, 0), -1);
    ClosePrinter(use);
    ClosePrinter(h);
}

TEST_F(SpoolModuleTest, DeviceCapabilitiesOpensThePrinterForTheModule) {
    // Closed at once: DeviceCapabilitiesW takes a name and has to open a handle of its own for the
    // module.
    ClosePrinter(Add(u"Caps"));
    EXPECT_EQ(DeviceCapabilitiesW(u"caps", u"FILE:", DC_COPIES, nullptr, nullptr), 999);
    // The name is found without regard to case but reaches the module as the caller wrote it, not
    // as \"Caps\".
    EXPECT_EQ(g_capsDevice, u"caps");
    EXPECT_EQ(g_capsDriver, spooltest::kDriver);
    EXPECT_EQ(DeviceCapabilitiesW(u"caps", nullptr, DC_BINS, nullptr, nullptr), -1);
    SetLastError(0);
    // The result is the same -1 as for a capability the module does not know; only the last error
    // tells the two apart.
    EXPECT_EQ(DeviceCapabilitiesW(u"Nowhere", nullptr, DC_COPIES, nullptr, nullptr), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(module_.loads, module_.releases);
}

TEST_F(SpoolModuleTest, AModuleWithoutTheEntriesIsSimplyNotCalled) {
    // The module still loads; only the lookups of its entries come back null.
    module_.exports.clear();
    HANDLE h = Add(u"Plain");
    ASSERT_NE(h, nullptr);
    auto block = Info(h, 2);
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDevMode, nullptr);
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(DeviceCapabilitiesW(u"Plain", nullptr, DC_COPIES, nullptr, nullptr), -1);
    // A missing DrvPrinterEvent does not count as a refusal, so adding and deleting work without
    // any event.
    EXPECT_TRUE(DeletePrinter(h));
    ClosePrinter(h);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(SpoolModuleTest, APromptedDocumentPropertiesCallShowsTheDocumentSheetAndAnswersTheButton) {
    HANDLE admin = Add(u"Prompted");
    HANDLE use = Open(u"Prompted", 0);
    auto in = spooltest::MakeDevmode(u"Prompted");
    // Filled with 0xEE, so bytes that nobody wrote can be recognised after the call.
    std::vector<BYTE> out(kDevmodeSize, 0xEE);
    auto* pout = reinterpret_cast<PDEVMODEW>(out.data());
    auto* pin = reinterpret_cast<PDEVMODEW>(in.data());
    const DWORD mode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;

    PressWhenShown(PSBTN_OK);
    EXPECT_EQ(DocumentPropertiesW(nullptr, use, nullptr, pout, pin, mode), IDOK);
    EXPECT_NE(shown_, nullptr);
    EXPECT_EQ(sheet_.reasons, (std::vector<WORD>{PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER,
                                                  PROPSHEETUI_REASON_DESTROY}));
    EXPECT_EQ(sheet_.doc.cbSize, sizeof(DOCUMENTPROPERTYHEADER));
    EXPECT_EQ(sheet_.doc.hPrinter, use);
    EXPECT_EQ(sheet_.name, u"Prompted");
    // The sheet gets the caller's own buffers, not copies, which is how its output reaches the
    // caller directly.
    EXPECT_EQ(sheet_.doc.pdmIn, pin);
    EXPECT_EQ(sheet_.doc.pdmOut, pout);
    EXPECT_EQ(sheet_.doc.fMode, mode);
    EXPECT_EQ(sheet_.destroyParam, TRUE);
    // The first 1235 bytes are the input; the last one is the mark set on DESTROY.
    EXPECT_TRUE(testkit::BytesEqual(out.data(), in.data(), kDevmodeSize - 1));
    EXPECT_EQ(out[kDevmodeSize - 1], 0x5A);

    // Cancel: IDCANCEL and the output as it was.
    std::fill(out.begin(), out.end(), BYTE(0xEE));
    sheet_.reasons.clear();
    PressWhenShown(PSBTN_CANCEL);
    EXPECT_EQ(DocumentPropertiesW(nullptr, use, nullptr, pout, pin, mode), IDCANCEL);
    EXPECT_EQ(sheet_.destroyParam, FALSE);
    // All 1236 bytes must still be the filler, so a cancelled sheet has written nothing at all.
    EXPECT_EQ(std::count(out.begin(), out.end(), BYTE(0xEE)), LONG(kDevmodeSize));

    // A prompt without an output DEVMODE is a size query and shows nothing.
    sheet_.reasons.clear();
    EXPECT_EQ(DocumentPropertiesW(nullptr, use, nullptr, nullptr, pin, mode), kDevmodeSize);
    EXPECT_TRUE(sheet_.reasons.empty());

    // A sheet that cannot be made: -1.
    sheet_.failInit = true;
    // Unlike Cancel, which answers 2, a failure to build the sheet answers -1.
    EXPECT_EQ(DocumentPropertiesW(nullptr, use, nullptr, pout, pin, mode), -1);
    ClosePrinter(use);
    ClosePrinter(admin);
    EXPECT_EQ(module_.loads, module_.releases);
}

TEST_F(SpoolModuleTest, AdvancedDocumentPropertiesAnswersTheSizeOrOneForOkAndZeroOtherwise) {
    HANDLE h = Add(u"Advanced");
    auto in = spooltest::MakeDevmode(u"Advanced");
    std::vector<BYTE> out(kDevmodeSize);
    auto* pout = reinterpret_cast<PDEVMODEW>(out.data());
    auto* pin = reinterpret_cast<PDEVMODEW>(in.data());
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, h, nullptr, nullptr, pin), kDevmodeSize);
    EXPECT_TRUE(sheet_.reasons.empty());

    PressWhenShown(PSBTN_OK);
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, h, const_cast<LPWSTR>(u"Advanced"), pout, pin), 1);
    // This function has no mode parameter, so the flags, DM_ADVANCED among them, are put together
    // on the way to the module.
    EXPECT_EQ(sheet_.doc.fMode, DWORD(DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER | DM_ADVANCED));
    EXPECT_EQ(out[kDevmodeSize - 1], 0x5A);
    PressWhenShown(PSBTN_CANCEL);
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, h, nullptr, pout, pin), 0);
    sheet_.failInit = true;
    // Cancel and failure both answer 0 here; DocumentPropertiesW keeps them apart as 2 and -1.
    EXPECT_EQ(AdvancedDocumentPropertiesW(nullptr, h, nullptr, pout, pin), 0);
    ClosePrinter(h);
}

TEST_F(SpoolModuleTest, PrinterPropertiesShowsTheDeviceSheetWithoutPermissionForAUseHandle) {
    HANDLE admin = Add(u"Device");
    // Opened in lower case; the sheet must still show the stored spelling \"Device\", as checked
    // in the loop.
    HANDLE use = Open(u"device", PRINTER_ACCESS_USE);
    struct Case {
        HANDLE h;
        int button;
        WORD flags;
    } cases[] = {
        {admin, PSBTN_OK, 0},
        {admin, PSBTN_CANCEL, 0},
        {use, PSBTN_OK, DPS_NOPERMISSION},
    };
    for (const Case& c : cases) {
        // Clears what the last case left behind but carries over the page, which only SetUp fills.
        sheet_ = SheetLog{{}, {}, {}, {}, -1, false, sheet_.page};
        shown_ = nullptr;
        PressWhenShown(c.button);
        EXPECT_TRUE(PrinterProperties(nullptr, c.h));  // shown, whichever button closed it
        EXPECT_NE(shown_, nullptr);
        // Two WORDs make 4 bytes, 4 more are padding, and a handle and a pointer of 8 bytes each
        // bring it to 24 on a 64-bit build.
        EXPECT_EQ(sheet_.device.cbSize, 24);
        // The missing permission is passed on as a flag and does not stop the sheet: a use handle
        // still gets to see it.
        EXPECT_EQ(sheet_.device.Flags, c.flags);
        EXPECT_EQ(sheet_.device.hPrinter, c.h);
        EXPECT_EQ(sheet_.name, u"Device");
        EXPECT_EQ(sheet_.destroyParam, c.button == PSBTN_OK ? TRUE : FALSE);
        EXPECT_EQ(title_, u"Device Properties");
    }
    sheet_.failInit = true;
    EXPECT_FALSE(PrinterProperties(nullptr, admin));
    SetLastError(0);
    EXPECT_FALSE(PrinterProperties(nullptr, reinterpret_cast<HANDLE>(0x99)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    module_.exports.erase("DrvDevicePropertySheets");
    EXPECT_FALSE(PrinterProperties(nullptr, admin));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    ClosePrinter(use);
    ClosePrinter(admin);
    EXPECT_EQ(module_.loads, module_.releases);
}

// A handle's calls go to one load of the module, released when the handle is
// closed; another handle loads its own.
TEST_F(SpoolModuleTest, AHandleKeepsItsConfigModuleUntilItIsClosed) {
    HANDLE admin = Add(u"Kept");
    HANDLE use = Open(u"Kept", 0);
    // Taken after the add, which loads and releases the module itself, so the checks below count
    // only what the handles do.
    const int before = module_.loads, released = module_.releases;
    auto in = spooltest::MakeDevmode(u"Kept");
    std::vector<BYTE> out(kDevmodeSize);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(DocumentPropertiesW(nullptr, use, nullptr, nullptr, nullptr, 0), kDevmodeSize);
        EXPECT_EQ(DocumentPropertiesW(nullptr, use, nullptr, reinterpret_cast<PDEVMODEW>(out.data()),
                                      reinterpret_cast<PDEVMODEW>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
                  1);
    }
    // Six calls through one handle cost a single load.
    EXPECT_EQ(module_.loads, before + 1);
    EXPECT_EQ(module_.releases, released);
    // The other handle does not share that load: this is the second one since the counts were
    // taken.
    EXPECT_EQ(DocumentPropertiesW(nullptr, admin, nullptr, nullptr, nullptr, 0), kDevmodeSize);
    EXPECT_EQ(module_.loads, before + 2);
    ClosePrinter(use);
    EXPECT_EQ(module_.releases, released + 1);
    ClosePrinter(admin);
    EXPECT_EQ(module_.loads, module_.releases);
}

// The module is told the size of the caller's buffer as it answered a size query.
TEST_F(SpoolModuleTest, DocumentPropertiesTellsTheModuleTheSizeItAnswered) {
    HANDLE h = Add(u"Sized");
    auto in = spooltest::MakeDevmode(u"Sized");
    std::vector<BYTE> out(kDevmodeSize);
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, reinterpret_cast<PDEVMODEW>(out.data()),
                                  reinterpret_cast<PDEVMODEW>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
              1);
    // One call with an output became two for the module: first a query with mode 0 and no buffer,
    // then the real one.
    ASSERT_EQ(g_headers.size(), 2u);
    EXPECT_EQ(g_headers[0].fMode, 0u);
    EXPECT_EQ(g_headers[0].pdmOut, nullptr);
    EXPECT_EQ(g_headers[1].fMode, DWORD(DM_IN_BUFFER | DM_OUT_BUFFER));
    // These 1236 bytes are the answer to the query just before; DocumentPropertiesW has no
    // parameter for the buffer's size.
    EXPECT_EQ(g_headers[1].cbOut, DWORD(kDevmodeSize));
    // A size query is passed on alone.
    g_headers.clear();
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0), kDevmodeSize);
    EXPECT_EQ(g_headers.size(), 1u);
    ClosePrinter(h);
}

// Installing a driver again upgrades each of its printers through the config module:
// level 2 first, level 1 when the module refuses it.
TEST_F(SpoolModuleTest, InstallingADriverAgainUpgradesItsPrinters) {
    ClosePrinter(Add(u"First"));
    ClosePrinter(Add(u"Second"));
    InstallDriver(u"Other Driver");
    EXPECT_TRUE(g_upgrades.empty());  // a new driver has no printers to upgrade
    InstallDriver(spooltest::kDriver);
    // Two printers with two levels each: First 2, First 1, Second 2, Second 1.
    ASSERT_EQ(g_upgrades.size(), 4u);
    std::u16string folder = spooltest::kVersionDir;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Even positions are the level 2 attempts and odd ones the level 1 retries; positions 0
        // and 1 belong to First, 2 and 3 to Second.
        EXPECT_EQ(g_upgrades[i].level, i % 2 == 0 ? 2u : 1u);
        EXPECT_EQ(g_upgrades[i].printer, i < 2 ? u"First" : u"Second");
        EXPECT_EQ(g_upgrades[i].oldDirectory, folder);
    }
    EXPECT_EQ(g_upgrades[0].driver, spooltest::kDriver);
    g_upgrades.clear();
    g_upgradeLevel2Result = TRUE;
    SetLastError(0);
    InstallDriver(spooltest::kDriver);
    EXPECT_EQ(g_upgrades.size(), 2u);  // level 2 taken: no level 1
    EXPECT_EQ(module_.loads, module_.releases);
}

}  // namespace
