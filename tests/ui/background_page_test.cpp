// The background-pattern plug-in's page on the device sheet: the plug-in found through
// the printer's list and the plug-in registry, asked for its page with the request the
// driver fills, and let go again.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/persist/plg_registry.h"
#include "common/settings/dm_public_fields.h"
#include "interfaces/tarvo_api.h"
#include "platform/testing.h"
#include "tests/ui/sheet_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/setup/plg_background.h"
#include "ui/setup/ui_build.h"

namespace {

constexpr char16_t kListedDriver[] = u"VDLX Page Printer";
constexpr char16_t kPluginPath[] = u"C:\\Plugins\\Tarvo.dll";
constexpr char kRegistryKey[] = "Software\\QUARN\\VdlxPlugins\\TarvoUI\\" PLG_BACKGROUND_PLUGIN_ID;

// The in-process plug-in: what it was asked, in order, and how it answers.
struct Plugin {
    std::vector<std::string> calls;
    PluginPageRequest request{};
    std::u16string printerName;
    LONG getAnswer = 0;
    bool makeInstance = true;
    LONG pageAnswer = 0;
    int instance = 0;
};
Plugin* g_plugin = nullptr;

LONG WINAPI CreateInstance(HANDLE* instance) {
    g_plugin->calls.push_back("create instance");
    *instance = g_plugin->makeInstance ? &g_plugin->instance : nullptr;
    return 0;
}
void WINAPI DestroyInstance(HANDLE instance) {
    g_plugin->calls.push_back(instance == &g_plugin->instance ? "destroy instance" : "destroy other");
}
LONG WINAPI CreatePage(const PluginPageRequest* request, HPROPSHEETPAGE* page, HANDLE) {
    g_plugin->calls.push_back("create page");
    g_plugin->request = *request;
    g_plugin->printerName = request->printerName ? request->printerName : u"";
    if (g_plugin->pageAnswer != 0) return g_plugin->pageAnswer;
    PROPSHEETPAGEW sheetPage{};
    sheetPage.dwSize = sizeof sheetPage;
    sheetPage.pszTemplate = MAKEINTRESOURCEW(100);
    *page = CreatePropertySheetPageW(&sheetPage);
    return 0;
}
TbuiInterface g_table = {nullptr, CreateInstance, DestroyInstance, CreatePage};

LONG WINAPI GetInterface(DWORD version, TbuiInterface** table) {
    g_plugin->calls.push_back("get interface " + std::to_string(version));
    *table = g_plugin->getAnswer == 0 ? &g_table : nullptr;
    return g_plugin->getAnswer;
}
void WINAPI DisposeInterface(TbuiInterface* table) {
    g_plugin->calls.push_back(table == &g_table ? "dispose interface" : "dispose other");
}

class BackgroundPageTest : public uitest::UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        // The printer's driver is the model list's model.
        InstallModel(kListedDriver, u"VDLXDEMO.VDM", DemoModel());
        HANDLE printer = AddPrinterOf(u"T1", kListedDriver);
        ASSERT_NE(printer, nullptr);
        printer_ = printer;
        ctx_ = Keep(0, STG_MODE_UI);
        ASSERT_NE(ctx_, nullptr);
        g_plugin = &plugin_;
        plattest::RegisterModule(kPluginPath, {{"TBUIGetInterface", GetInterface},
                                               {"TBUIDisposeInterface", DisposeInterface}});
        ctx_->state->comPropSheet = &uitest::SheetRecorder::Function;
        ctx_->state->comPropSheetHandle = &sheet_;
    }
    void TearDown() override {
        PlgUnloadBackgroundPage(ctx_);
        g_plugin = nullptr;
        UiContextTest::TearDown();
    }

    // The printer's plug-in list names the background-pattern plug-in.
    void ListForPrinter() {
        DWORD count = 1;
        std::u16string countName = u"PluginIDCount", idName = u"PluginID0";
        ASSERT_EQ(SetPrinterDataW(printer_, countName.data(), REG_DWORD, reinterpret_cast<BYTE*>(&count), 4),
                  DWORD(ERROR_SUCCESS));
        std::u16string id = u"" PLG_BACKGROUND_PLUGIN_ID;
        ASSERT_EQ(SetPrinterDataW(printer_, idName.data(), REG_SZ,
                                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(id.c_str())),
                                  DWORD((id.size() + 1) * 2)),
                  DWORD(ERROR_SUCCESS));
    }
    // The registry's entry of the plug-in, with its install path or without one.
    void Register(bool withPath) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, testkit::Utf16(kRegistryKey).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        auto put = [&](const char16_t* name, const std::u16string& text) {
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD((text.size() + 1) * 2));
        };
        put(u"Name", u"Background");
        if (withPath) put(u"InstallPath", kPluginPath);
        RegCloseKey(key);
    }
    HMODULE Loaded() { return GetModuleHandleW(kPluginPath); }

    Plugin plugin_;
    uitest::SheetRecorder sheet_;
};

// Listed, registered with its path and answering: the page goes to the sheet, and the
// request carries what the plug-in needs, byte for byte where it should be.
TEST_F(BackgroundPageTest, TheRegisteredPluginAddsItsPage) {
    ListForPrinter();
    Register(true);
    StgSetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, 2);
    EXPECT_EQ(PlgAddBackgroundPage(ctx_), 1);
    EXPECT_EQ(sheet_.pages.size(), 1u);
    EXPECT_EQ(plugin_.calls, (std::vector<std::string>{"get interface 256", "create instance", "create page"}));
    EXPECT_NE(Loaded(), nullptr);

    const PluginPageRequest& r = plugin_.request;
    BYTE bytes[40];
    std::memcpy(bytes, &r, sizeof bytes);
    auto u32 = [&](int at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24); };
    auto u16 = [&](int at) { return uint32_t(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(plugin_.printerName, u"T1");
    EXPECT_EQ(u32(16), 1u);  // not a document sheet of the user default
    EXPECT_EQ(u32(20), uint32_t(DmGetColorFlags(DmGetContextDevmode(ctx_)) & 1));
    EXPECT_EQ(u32(24), 2u);
    // The demo's model-list entry carries no model codes.
    EXPECT_EQ(u16(28), 0u);
    EXPECT_EQ(u16(30), 0u);
    EXPECT_EQ(u16(32), 0u);
    EXPECT_EQ(u16(34), 17u);
    EXPECT_EQ(u16(36), 1u);

    plugin_.calls.clear();
    PlgUnloadBackgroundPage(ctx_);
    EXPECT_EQ(plugin_.calls, (std::vector<std::string>{"destroy instance", "dispose interface"}));
    EXPECT_EQ(Loaded(), nullptr);
    // A second unload has nothing left to let go.
    plugin_.calls.clear();
    PlgUnloadBackgroundPage(ctx_);
    EXPECT_TRUE(plugin_.calls.empty());
}

// The request follows the sheet: a document sheet of the user default and a colour
// device change their words.
TEST_F(BackgroundPageTest, TheRequestTellsTheSheetAndTheDevice) {
    ListForPrinter();
    Register(true);
    DmSetFlag1224(ctx_);
    EXPECT_EQ(PlgAddBackgroundPage(ctx_), 1);
    EXPECT_EQ(plugin_.request.defaults, 0u);
}

// Every failure leaves the sheet without the page and lets go at once of what was
// acquired: the interface refused, no instance, the page refused, the sheet refusing
// the page, an entry missing.
TEST_F(BackgroundPageTest, AFailingPluginIsLetGoAtOnce) {
    ListForPrinter();
    Register(true);
    const struct {
        const char* name;
        LONG getAnswer;
        bool makeInstance;
        LONG pageAnswer;
        LONG_PTR sheetTakes;  // pages the sheet takes (-1: any)
        const char* hidden;   // export hidden, or null
        std::vector<std::string> calls;
    } rows[] = {
        {"interface refused", 5, true, 0, -1, nullptr, {"get interface 256"}},
        {"no instance", 0, false, 0, -1, nullptr, {"get interface 256", "create instance", "dispose interface"}},
        {"page refused",
         0,
         true,
         8,
         -1,
         nullptr,
         {"get interface 256", "create instance", "create page", "destroy instance", "dispose interface"}},
        {"sheet refuses the page",
         0,
         true,
         0,
         0,
         nullptr,
         {"get interface 256", "create instance", "create page", "destroy instance", "dispose interface"}},
        {"no dispose entry", 0, true, 0, -1, "TBUIDisposeInterface", {}},
        {"no get entry", 0, true, 0, -1, "TBUIGetInterface", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        plugin_ = Plugin{};
        plugin_.getAnswer = r.getAnswer;
        plugin_.makeInstance = r.makeInstance;
        plugin_.pageAnswer = r.pageAnswer;
        sheet_.refuseAfter = r.sheetTakes;
        if (r.hidden) plattest::HideExport(kPluginPath, r.hidden);
        EXPECT_EQ(PlgAddBackgroundPage(ctx_), 0);
        EXPECT_TRUE(sheet_.pages.empty());
        EXPECT_EQ(plugin_.calls, r.calls);
        EXPECT_EQ(Loaded(), nullptr);
        plattest::ShowAllExports();
        sheet_.refuseAfter = -1;
    }
}

// A printer whose driver has no entry in the model list gets no page; the module goes.
TEST_F(BackgroundPageTest, ADriverOutsideTheModelListGetsNoPage) {
    printer_ = AddPrinter(u"D1");
    ctx_ = Keep(0, STG_MODE_UI);
    ASSERT_NE(ctx_, nullptr);
    ctx_->state->comPropSheet = &uitest::SheetRecorder::Function;
    ctx_->state->comPropSheetHandle = &sheet_;
    ListForPrinter();
    Register(true);
    EXPECT_EQ(PlgAddBackgroundPage(ctx_), 0);
    EXPECT_TRUE(sheet_.pages.empty());
    EXPECT_TRUE(plugin_.calls.empty());
    EXPECT_EQ(Loaded(), nullptr);
}

// Nothing is loaded unless the printer lists the plug-in and its install path is known.
TEST_F(BackgroundPageTest, WithoutListOrPathNothingIsLoaded) {
    const struct {
        const char* name;
        bool listed;
        bool registered;
        bool withPath;
    } rows[] = {
        {"registered without path", true, true, false},
        {"not registered", true, false, false},
        {"not listed for the printer", false, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, testkit::Utf16(kRegistryKey).c_str());
        std::u16string countName = u"PluginIDCount";
        DeletePrinterDataW(printer_, countName.data());
        if (r.listed) ListForPrinter();
        if (r.registered) Register(r.withPath);
        plugin_ = Plugin{};
        EXPECT_EQ(PlgAddBackgroundPage(ctx_), 0);
        EXPECT_TRUE(plugin_.calls.empty());
        EXPECT_EQ(Loaded(), nullptr);
        PlgUnloadBackgroundPage(ctx_);
        EXPECT_TRUE(plugin_.calls.empty());
    }
}

// The plug-in stand-in the driver package ships: loaded from its file, it hands out
// its page and logs what the driver asked, in order; refusing its interface, it is let
// go at once.
TEST_F(BackgroundPageTest, TheShippedPluginGivesItsPageAndIsLetGo) {
    const std::u16string dll = u"C:\\Plugins\\TarvoUI64.dll";
    MakeDirs(u"C:\\Plugins");
    std::error_code ec;
    std::filesystem::copy_file(testkit::BuildDir() + "/lib/TarvoUI64.dll", Host(dll),
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    ListForPrinter();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, testkit::Utf16(kRegistryKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                   DWORD((dll.size() + 1) * 2));
    RegCloseKey(key);
    const std::string log = Host(u"C:\\Plugins\\TarvoUI64.log");

    EXPECT_EQ(PlgAddBackgroundPage(ctx_), 1);
    EXPECT_EQ(sheet_.pages.size(), 1u);
    EXPECT_NE(GetModuleHandleW(dll.c_str()), nullptr);
    PlgUnloadBackgroundPage(ctx_);
    EXPECT_EQ(GetModuleHandleW(dll.c_str()), nullptr);
    EXPECT_EQ(testkit::ReadHostFile(log),
              "GetInterface 256\nCreateInstance\n"
              "CreatePage size=40 printer=T1 defaults=1 colour=" +
                  std::to_string(DmGetColorFlags(DmGetContextDevmode(ctx_)) & 1) +
                  " authentication=" + std::to_string(StgGetItemValue(ctx_, QDV_qdmPrnFuncAuthenticationMode, nullptr)) +
                  " models=0,0,0 kind=17 version=1\n"
                  "DestroyInstance\nDisposeInterface\nUnload\n");

    std::filesystem::remove(log);
    WritePrivateProfileStringW(u"TarvoUI", u"GetInterface", u"5", u"C:\\Plugins\\TarvoUI64.ini");
    EXPECT_EQ(PlgAddBackgroundPage(ctx_), 0);
    EXPECT_EQ(GetModuleHandleW(dll.c_str()), nullptr);
    EXPECT_EQ(testkit::ReadHostFile(log), "GetInterface 256\nUnload\n");
}

}  // namespace
