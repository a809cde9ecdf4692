// The spooler's calls into the driver's config module: printer events, the
// default DEVMODE, document properties and device capabilities. The module is
// an in-process fake reached through the loader's calls.
#include <map>

#include "platform/internal.h"
#include "tests/platform/spool_fixture.h"

namespace {

struct FakeModule {
    std::map<std::string, void*> exports;
    std::u16string loadedPath;
    int loads = 0, releases = 0;
};
FakeModule* g_module = nullptr;

void* FakeLoad(const std::u16string& path) {
    if (!g_module) return nullptr;
    ++g_module->loads;
    g_module->loadedPath = path;
    return g_module;
}
void* FakeFind(void* module, const char* name) {
    auto& ex = static_cast<FakeModule*>(module)->exports;
    auto it = ex.find(name);
    return it == ex.end() ? nullptr : it->second;
}
void FakeRelease(void* module) { ++static_cast<FakeModule*>(module)->releases; }

struct Event {
    std::u16string printer;
    INT event;
    DWORD flags;
};
std::vector<Event> g_events;
BOOL g_eventResult = TRUE;

// Does what the driver does on initialisation: opens the printer by name with
// all rights and writes printer data, while the spooler waits for it.
BOOL FakePrinterEvent(LPWSTR printer, INT event, DWORD flags, LPARAM) {
    g_events.push_back({printer, event, flags});
    if (event == PRINTER_EVENT_INITIALIZE || event == PRINTER_EVENT_DELETE) {
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        if (!OpenPrinterW(printer, &h, &d)) return FALSE;
        DWORD done = 1;
        SetPrinterDataW(h, const_cast<LPWSTR>(u"BatchInstallDone"), REG_DWORD, reinterpret_cast<BYTE*>(&done), 4);
        ClosePrinter(h);
    }
    if (!g_eventResult) SetLastError(ERROR_INVALID_DATA);
    return g_eventResult;
}

constexpr LONG kDevmodeSize = 1236;

BOOL FakeConvertDevMode(LPWSTR printer, PDEVMODEW, PDEVMODEW out, PLONG size, DWORD mode) {
    if (mode != CDM_DRIVER_DEFAULT) return FALSE;
    if (!out || *size < kDevmodeSize) {
        *size = kDevmodeSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto dm = spooltest::MakeDevmode(printer);
    std::memcpy(out, dm.data(), dm.size());
    *size = kDevmodeSize;
    return TRUE;
}

DOCUMENTPROPERTYHEADER g_header{};
std::u16string g_headerName;
LONG FakePropertySheets(void* sheetInfo, LPARAM param) {
    if (sheetInfo) return -1;
    g_header = *reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param);
    g_headerName = g_header.pszPrinterName;
    auto* dph = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(param);
    dph->cbOut = kDevmodeSize;
    if (dph->fMode == 0 || !dph->pdmOut) return kDevmodeSize;
    std::memcpy(dph->pdmOut, dph->pdmIn, kDevmodeSize);
    return 1;
}

DWORD g_propsMode = 0;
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
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    if (GetPrinterW(printer, 2, block.data(), needed, &needed))
        g_capsDriver = reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDriverName;
    return capability == DC_COPIES ? 999 : DWORD(-1);
}

class SpoolModuleTest : public spooltest::SpoolTest {
protected:
    void SetUp() override {
        SpoolTest::SetUp();
        g_events.clear();
        g_eventResult = TRUE;
        module_.exports = {
            {"DrvPrinterEvent", reinterpret_cast<void*>(&FakePrinterEvent)},
            {"DrvConvertDevMode", reinterpret_cast<void*>(&FakeConvertDevMode)},
            {"DrvDocumentPropertySheets", reinterpret_cast<void*>(&FakePropertySheets)},
            {"DrvDocumentProperties", reinterpret_cast<void*>(&FakeDocumentProperties)},
            {"DrvDeviceCapabilities", reinterpret_cast<void*>(&FakeDeviceCapabilities)},
        };
        g_module = &module_;
        plat::SetModuleCalls({FakeLoad, FakeFind, FakeRelease});
    }
    void TearDown() override {
        plat::SetModuleCalls({});
        g_module = nullptr;
        SpoolTest::TearDown();
    }
    DWORD Data(HANDLE h, const char16_t* name) {
        DWORD v = 0, needed = 0;
        DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(name), nullptr, reinterpret_cast<BYTE*>(&v), 4, &needed);
        return rc == 0 ? v : 0xFFFFFFFF;
    }
    FakeModule module_;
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
    EXPECT_TRUE(testkit::BytesEqual(pi->pDevMode, expected.data(), expected.size()));
    EXPECT_EQ(module_.loads, module_.releases);
    ClosePrinter(h);
}

TEST_F(SpoolModuleTest, ConnectionsGetTheConnectionEvents) {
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
    SetLastError(0);
    EXPECT_EQ(Add(u"Refused"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    EXPECT_EQ(Open(u"Refused", 0), nullptr);
    g_eventResult = TRUE;
    HANDLE h = Add(u"Refused");  // nothing was left behind
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
}

TEST_F(SpoolModuleTest, DeleteTellsTheModuleWhileThePrinterStillExists) {
    HANDLE h = Add(u"Going");
    g_events.clear();
    ASSERT_TRUE(DeletePrinter(h));
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].event, PRINTER_EVENT_DELETE);
    EXPECT_EQ(Open(u"Going", 0), nullptr);  // the module could open it; now it is gone
    ClosePrinter(h);
}

TEST_F(SpoolModuleTest, DocumentPropertiesGoesToTheSheetsEntrySilentlyAndToDocumentPropertiesWhenPrompting) {
    HANDLE h = Add(u"Docs");
    HANDLE use = Open(u"Docs", 0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, use, nullptr, nullptr, nullptr, 0), kDevmodeSize);
    EXPECT_EQ(g_header.cbSize, sizeof(DOCUMENTPROPERTYHEADER));
    EXPECT_EQ(g_header.hPrinter, use);
    EXPECT_EQ(g_headerName, u"Docs");

    auto in = spooltest::MakeDevmode(u"Docs");
    std::vector<BYTE> out(kDevmodeSize);
    EXPECT_EQ(DocumentPropertiesW(nullptr, use, const_cast<LPWSTR>(u"Docs"), reinterpret_cast<PDEVMODEW>(out.data()),
                                  reinterpret_cast<PDEVMODEW>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
              1);  // IDOK
    EXPECT_EQ(g_header.fMode, DWORD(DM_IN_BUFFER | DM_OUT_BUFFER));
    EXPECT_TRUE(testkit::BytesEqual(out.data(), in.data(), out.size()));

    EXPECT_EQ(DocumentPropertiesW(nullptr, use, nullptr, reinterpret_cast<PDEVMODEW>(out.data()), nullptr,
                                  DM_IN_PROMPT | DM_OUT_BUFFER),
              2);
    EXPECT_EQ(g_propsMode, DWORD(DM_IN_PROMPT | DM_OUT_BUFFER));
    EXPECT_EQ(DocumentPropertiesW(nullptr, reinterpret_cast<HANDLE>(0x99), nullptr, nullptr, nullptr, 0), -1);
    ClosePrinter(use);
    ClosePrinter(h);
}

TEST_F(SpoolModuleTest, DeviceCapabilitiesOpensThePrinterForTheModule) {
    ClosePrinter(Add(u"Caps"));
    EXPECT_EQ(DeviceCapabilitiesW(u"caps", u"FILE:", DC_COPIES, nullptr, nullptr), 999);
    EXPECT_EQ(g_capsDevice, u"caps");
    EXPECT_EQ(g_capsDriver, spooltest::kDriver);
    EXPECT_EQ(DeviceCapabilitiesW(u"caps", nullptr, DC_BINS, nullptr, nullptr), -1);
    SetLastError(0);
    EXPECT_EQ(DeviceCapabilitiesW(u"Nowhere", nullptr, DC_COPIES, nullptr, nullptr), -1);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(module_.loads, module_.releases);
}

TEST_F(SpoolModuleTest, AModuleWithoutTheEntriesIsSimplyNotCalled) {
    module_.exports.clear();
    HANDLE h = Add(u"Plain");
    ASSERT_NE(h, nullptr);
    auto block = Info(h, 2);
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(block.data())->pDevMode, nullptr);
    EXPECT_EQ(DocumentPropertiesW(nullptr, h, nullptr, nullptr, nullptr, 0), -1);
    EXPECT_EQ(DeviceCapabilitiesW(u"Plain", nullptr, DC_COPIES, nullptr, nullptr), -1);
    EXPECT_TRUE(DeletePrinter(h));
    ClosePrinter(h);
    EXPECT_TRUE(g_events.empty());
}

}  // namespace
