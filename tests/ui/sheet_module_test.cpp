// The installed interface module driven as the spooler and applications drive it: its
// exports are found by name, its sheets run inside the common property-sheet UI, and
// document-properties calls without a sheet reach its silent merge.
#include "tests/ui/sheet_fixture.h"
#include "ui/vdlxui_api.h"

namespace {

class SheetModuleTest : public uitest::SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        module_ = LoadLibraryW((DriverFolder() + u"vdlxui.dll").c_str());
        ASSERT_NE(module_, nullptr) << GetLastError();
        compstui_ = LoadLibraryA("compstui.dll");
        ASSERT_NE(compstui_, nullptr);
        commonSheet_ = Proc<PFNCOMMONPROPERTYSHEETUIW>(compstui_, "CommonPropertySheetUIW");
        documentSheets_ = Proc<decltype(&DrvDocumentPropertySheets)>(module_, "DrvDocumentPropertySheets");
        deviceSheets_ = Proc<decltype(&DrvDevicePropertySheets)>(module_, "DrvDevicePropertySheets");
        ASSERT_NE(commonSheet_, nullptr);
        ASSERT_NE(documentSheets_, nullptr);
        ASSERT_NE(deviceSheets_, nullptr);
    }
    void TearDown() override {
        if (compstui_) FreeLibrary(compstui_);
        // The module entry keeps the module's cached contexts (and the UI resource
        // modules they hold); the exported DllMain lets them go.
        if (auto dllMain = module_ ? Proc<decltype(&DllMain)>(module_, "DllMain") : nullptr)
            dllMain(reinterpret_cast<HINSTANCE>(module_), DLL_PROCESS_DETACH, nullptr);
        if (module_) FreeLibrary(module_);
        SheetTest::TearDown();
    }
    template <class Fn>
    static Fn Proc(HMODULE module, const char* name) {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    // The printer's stored DEVMODE (level 2), or none.
    std::vector<BYTE> StoredDevmode() {
        DWORD needed = 0;
        GetPrinterW(printer_, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (needed == 0 || !GetPrinterW(printer_, 2, info.data(), needed, &needed)) return {};
        const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
        if (!dm) return {};
        const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
        return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
    }
    // Stores a DEVMODE of the printer's defaults with the copies given (level 2).
    void StoreDevmode(SHORT copies) {
        std::vector<BYTE> dm = DefaultDevmode();
        Dm(dm)->dmCopies = copies;
        SetStoredDevmode(dm);
    }
    // Shows the document sheet as "Printing preferences" does and presses the button.
    DWORD ShowDocumentSheet(DEVMODEW* out, DEVMODEW* in, int button) {
        bool shown = false;
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            shown = true;
            plattest::PressSheetButton(e.dialog, button);
        });
        DOCUMENTPROPERTYHEADER header = DocumentHeader(out, in, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
        DWORD result = 77;
        EXPECT_GT(commonSheet_(nullptr, documentSheets_, reinterpret_cast<LPARAM>(&header), &result), 0);
        EXPECT_TRUE(shown);
        plattest::SetIdleHook({});
        return result;
    }

    HMODULE module_ = nullptr;
    HMODULE compstui_ = nullptr;
    PFNCOMMONPROPERTYSHEETUIW commonSheet_ = nullptr;
    decltype(&DrvDocumentPropertySheets) documentSheets_ = nullptr;
    decltype(&DrvDevicePropertySheets) deviceSheets_ = nullptr;
};

TEST_F(SheetModuleTest, ACancelledDocumentSheetLeavesTheStoredAndTheOutputDevmodeAlone) {
    StoreDevmode(2);
    const std::vector<BYTE> stored = StoredDevmode();
    ASSERT_EQ(stored.size(), STG_DEVMODE_SIZE);
    std::vector<BYTE> in = DefaultDevmode();
    Dm(in)->dmCopies = 3;
    std::vector<BYTE> out(STG_DEVMODE_SIZE, 0xCD);
    EXPECT_EQ(ShowDocumentSheet(Dm(out), Dm(in), PSBTN_CANCEL), DWORD(CPSUI_CANCEL));
    EXPECT_EQ(out, std::vector<BYTE>(STG_DEVMODE_SIZE, 0xCD));
    EXPECT_EQ(StoredDevmode(), stored);
}

TEST_F(SheetModuleTest, OkOnTheDocumentSheetDeliversTheOutputDevmode) {
    StoreDevmode(2);
    const std::vector<BYTE> stored = StoredDevmode();
    ASSERT_EQ(stored.size(), STG_DEVMODE_SIZE);
    std::vector<BYTE> in = DefaultDevmode();
    ASSERT_NE(Dm(in)->dmCopies, 3);
    Dm(in)->dmCopies = 3;
    std::vector<BYTE> out(STG_DEVMODE_SIZE, 0xCD);
    EXPECT_EQ(ShowDocumentSheet(Dm(out), Dm(in), PSBTN_OK), DWORD(CPSUI_OK));
    EXPECT_EQ(Dm(out)->dmSize, 220);
    EXPECT_EQ(Dm(out)->dmDriverExtra, STG_DEVMODE_SIZE - 220);
    EXPECT_EQ(Dm(out)->dmCopies, 3);
    EXPECT_EQ(StoredDevmode(), stored);  // storing it is the caller's business
}

TEST_F(SheetModuleTest, PrinterPropertiesShowsTheDeviceSheet) {
    auto properties = Proc<decltype(&PrinterProperties)>(module_, "PrinterProperties");
    ASSERT_NE(properties, nullptr);
    for (int button : {PSBTN_OK, PSBTN_CANCEL}) {
        std::u16string caption;
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            caption = plattest::WindowText(e.dialog);
            plattest::PressSheetButton(e.dialog, button);
        });
        EXPECT_EQ(properties(nullptr, printer_), button == PSBTN_OK ? TRUE : FALSE);
        EXPECT_FALSE(caption.empty());
    }
}

// The module entry leaves the module handle alone; the exported DllMain records it for
// the sheet header.
TEST_F(SheetModuleTest, TheExportedDllMainGivesTheSheetHeaderItsModule) {
    auto dllMain = Proc<decltype(&DllMain)>(module_, "DllMain");
    ASSERT_NE(dllMain, nullptr);
    auto headerInstance = [&] {
        uitest::SheetRecorder sheet;
        DEVICEPROPERTYHEADER header = DeviceHeader();
        PROPSHEETUI_INFO info = Info(&sheet, &header);
        EXPECT_EQ(deviceSheets_(&info, 0), 1);
        PROPSHEETUI_INFO_HEADER h{};
        h.cbSize = sizeof h;
        info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
        EXPECT_EQ(deviceSheets_(&info, reinterpret_cast<LPARAM>(&h)), 1);
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        deviceSheets_(&info, 0);
        return h.hInst;
    };
    EXPECT_EQ(headerInstance(), nullptr);
    // Attach empties the context cache as a fresh process has it: detach first lets
    // the cached contexts go.
    EXPECT_EQ(dllMain(reinterpret_cast<HINSTANCE>(module_), DLL_PROCESS_DETACH, nullptr), 1);
    EXPECT_EQ(dllMain(reinterpret_cast<HINSTANCE>(module_), DLL_PROCESS_ATTACH, nullptr), 1);
    EXPECT_EQ(headerInstance(), reinterpret_cast<HINSTANCE>(module_));
    EXPECT_EQ(dllMain(reinterpret_cast<HINSTANCE>(module_), DLL_THREAD_ATTACH, nullptr), 1);
    EXPECT_EQ(dllMain(reinterpret_cast<HINSTANCE>(module_), DLL_PROCESS_DETACH, nullptr), 1);
}

// A document-properties call without a prompt reaches the module's silent merge.
TEST_F(SheetModuleTest, DocumentPropertiesWithoutAPromptMergesSilently) {
    std::u16string name = name_;
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), nullptr, nullptr, 0), LONG(STG_DEVMODE_SIZE));
    std::vector<BYTE> in = DefaultDevmode();
    Dm(in)->dmCopies = 3;
    std::vector<BYTE> out(STG_DEVMODE_SIZE, 0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(DWORD(Dm(out)->dmSize) + Dm(out)->dmDriverExtra, STG_DEVMODE_SIZE);
    EXPECT_EQ(Dm(out)->dmCopies, 3);
}

// The spooler adds a printer as Windows does: the module initialises it and hands out
// the driver's default DEVMODE, which the printer keeps.
TEST_F(SheetModuleTest, AnAddedPrinterKeepsTheDriversDefaultDevmode) {
    HANDLE added = AddPrinter(u"P2");
    ASSERT_NE(added, nullptr);
    DWORD needed = 0;
    GetPrinterW(added, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterW(added, 2, info.data(), needed, &needed));
    const DEVMODEW* stored = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(DWORD(stored->dmSize) + stored->dmDriverExtra, STG_DEVMODE_SIZE);
    EXPECT_TRUE(DmIsPrivateCurrent(stored, 0));

    auto convert = Proc<decltype(&DrvConvertDevMode)>(module_, "DrvConvertDevMode");
    ASSERT_NE(convert, nullptr);
    std::u16string name = u"P2";
    std::vector<BYTE> fresh(STG_DEVMODE_SIZE);
    LONG size = LONG(fresh.size());
    ASSERT_TRUE(convert(name.data(), nullptr, Dm(fresh), &size, CDM_DRIVER_DEFAULT));
    EXPECT_TRUE(testkit::BytesEqual(stored, fresh.data(), STG_DEVMODE_SIZE));
}

}  // namespace
