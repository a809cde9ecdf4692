// The device query of the interface module: the "BidiExFlag" and where it is kept, the
// device's default trays carried into the document settings once, the refresh when a
// document sheet opens, and the query behind the waiting dialog.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/persist/bid_query.h"
#include "platform/testing.h"
#include "tests/ui/page_fixture.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/engine/ui_binding.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/setup/dev_query.h"

namespace {

constexpr char16_t kBidiPrinter[] = u"B1";
constexpr char16_t kDeviceFile[] = u"C:\\_vdlx\\device.ini";
constexpr char kGoodDevice[] =
    "[Device]\nModel=VDLX 5000\n"
    "[Answers]\n1=3 70\n8=text:V1.20\n"
    "[Values]\n2=text:EMU 3.1\n";

class DeviceQueryTest : public uitest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        sent().clear();
        static FeatureModule module[1] = {};
        module[0].event = &Event;
        ExtSetModuleTableForTest(module, 1);
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        std::u16string ini = CmnGetSettingsIniPath(ctx_);
        MakeDirs(ini.substr(0, ini.rfind(u'\\')));
        ModelSupport(ctx_, true);
        Store(u"BidiFlag", 0);
        Store(u"BidiExFlag", 0);
    }

    // Printer data as the set-up writes it: 4 bytes, REG_BINARY.
    void Store(const std::u16string& name, DWORD value, HANDLE printer = nullptr) {
        BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
        std::u16string n = name;
        ASSERT_EQ(SetPrinterDataW(printer ? printer : printer_, n.data(), REG_BINARY, bytes, 4), DWORD(ERROR_SUCCESS));
    }
    void Remove(const std::u16string& name) {
        std::u16string n = name;
        DeletePrinterDataW(printer_, n.data());
    }
    // The bytes of a printer-data value ("" when missing).
    std::string Data(const std::u16string& name) {
        std::u16string n = name;
        BYTE bytes[64];
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(printer_, n.data(), &type, bytes, sizeof bytes, &needed) != ERROR_SUCCESS) return "";
        return std::string(reinterpret_cast<char*>(bytes), needed);
    }
    std::u16string OrbekIni(SettingsContext* ctx) {
        WCHAR path[CMN_PATH_CCH] = {};
        EXPECT_NE(CmnBuildSettingsPath(path, CMN_PATH_CCH, u"Orbek.ini", ctx), nullptr);
        std::u16string p = path;
        MakeDirs(p.substr(0, p.rfind(u'\\')));
        return p;
    }
    // A key of the printer's section of Orbek.ini; null removes it.
    void PutOrbek(const char16_t* key, const char16_t* value) {
        WritePrivateProfileStringW(CmnGetPrinterName(ctx_), key, value, OrbekIni(ctx_).c_str());
    }
    std::u16string Orbek(const char16_t* key) {
        WCHAR value[32];
        GetPrivateProfileStringW(CmnGetPrinterName(ctx_), key, u"<none>", value, 32, OrbekIni(ctx_).c_str());
        return value;
    }
    void ModelSupport(SettingsContext* ctx, bool on) {
        WritePrivateProfileStringW(CmnGetUiLanguageCode(ctx), u"bIsBIDISupportForVDLX", on ? u"1" : u"0",
                                   CmnGetSettingsIniPath(ctx));
    }
    uint64_t Get(WORD id) { return StgGetItemValue(ctx_, id, nullptr); }

    // The events the recording module saw, with the owner of event 17; event 17 is
    // answered with answer17, event 65 with answer65.
    struct Sent {
        int32_t event;
        HWND owner;
    };
    static std::vector<Sent>& sent() {
        static std::vector<Sent> v;
        return v;
    }
    static inline int64_t answer17 = 0, answer65 = 0;
    static int Event(SettingsContext*, int32_t event, void* param, void*) {
        if (event == 17) {
            auto* query = static_cast<ExtDeviceQuery*>(param);
            sent().push_back({event, static_cast<HWND>(query->state)});
            query->result = answer17;
            return 1;
        }
        if (event == 65) {
            sent().push_back({event, nullptr});
            static_cast<ExtWideAnswer*>(param)->answer = answer65;
            return 1;
        }
        return 0;
    }
    static std::vector<int32_t> QueryEvents() {
        std::vector<int32_t> out;
        for (const Sent& s : sent())
            if (s.event == 17 || s.event == 65) out.push_back(s.event);
        return out;
    }

    SettingsContext* ctx_ = nullptr;
};

// Where "BidiExFlag" is read: Orbek.ini for a printer that is not served and has the
// key there (7 counts as absent, any other non-zero value as on), the printer data
// otherwise; and a user who may not write back "BidiFlag" counts as flagged.
TEST_F(DeviceQueryTest, TheExtendedFlagIsReadFromOrbekIniOrThePrinterData) {
    const struct {
        const char* name;
        bool served;
        const char16_t* ini;  // null: absent
        DWORD data;
        int expected;
    } rows[] = {
        {"data on", false, nullptr, 1, 1},
        {"data off", false, nullptr, 0, 0},
        {"data bit 0 only", false, nullptr, 2, 0},
        {"ini 7 is absent, data on", false, u"7", 1, 1},
        {"ini 7 is absent, data off", false, u"7", 0, 0},
        {"ini on", false, u"1", 0, 1},
        {"ini off wins over data", false, u"0", 1, 0},
        {"ini non-zero is on", false, u"3", 0, 1},
        {"served: ini never read (on)", true, u"1", 0, 0},
        {"served: ini never read (off)", true, u"0", 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DmPutServedPrinter(ctx_, r.served ? 1 : 0);
        PutOrbek(u"BidiExFlag", r.ini);
        Store(u"BidiExFlag", r.data);
        EXPECT_EQ(DevIsBidiExFlagSet(ctx_), r.expected);
    }
    // Without a "BidiFlag" to write back the user may not change printer data.
    DmPutServedPrinter(ctx_, 0);
    PutOrbek(u"BidiExFlag", nullptr);
    Store(u"BidiExFlag", 0);
    Remove(u"BidiFlag");
    EXPECT_EQ(DevIsBidiExFlagSet(ctx_), 1);
}

// The flag is set where it is read: in Orbek.ini when the file holds it for a printer
// that is not served, else in the printer data (4 bytes).
TEST_F(DeviceQueryTest, SettingTheExtendedFlagWritesWhereItIsRead) {
    const struct {
        const char* name;
        bool served;
        const char16_t* ini;
        const char16_t* iniAfter;
        bool dataOn;
    } rows[] = {
        {"ini holds it", false, u"0", u"1", false},
        {"ini 7 is absent", false, u"7", u"7", true},
        {"no ini key", false, nullptr, u"<none>", true},
        {"served", true, u"0", u"0", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        DmPutServedPrinter(ctx_, r.served ? 1 : 0);
        PutOrbek(u"BidiExFlag", r.ini);
        Store(u"BidiExFlag", 0);
        EXPECT_EQ(DevSetBidiExFlag(ctx_), 1);
        EXPECT_EQ(Orbek(u"BidiExFlag"), r.iniAfter);
        EXPECT_EQ(Data(u"BidiExFlag"), r.dataOn ? std::string("\1\0\0\0", 4) : std::string(4, '\0'));
    }
}

// The device's default trays reach the document items once: the low 16 bits of the
// cover, bypass and reverse-cover trays, the whole chapter tray also into the settings
// INI; after the sheet closed (the flag set) a second sheet leaves the user's trays.
TEST_F(DeviceQueryTest, TheDeviceDefaultTraysAreAppliedOnlyOnce) {
    Store(u"BidiFlag", 1);
    StgSetItemValue(ctx_, QDV_qdmCoverDefTray, 0x00050003);
    StgSetItemValue(ctx_, QDV_qdmMPDefTray, 0x00070004);
    StgSetItemValue(ctx_, QDV_qdmReverseCoverDefTray, 0x00090006);
    StgSetItemValue(ctx_, QDV_qdmChapterDefTray1, 7);
    ASSERT_EQ(DevIsBidiExFlagSet(ctx_), 0);
    DevApplyStoredDeviceValues(ctx_);
    EXPECT_EQ(Get(QDV_qdmCoverInputTray), 3u);
    EXPECT_EQ(Get(QDV_qdmBackCoverInputTray), 3u);
    EXPECT_EQ(Get(QDV_qdmMPInputTray), 4u);
    EXPECT_EQ(Get(QDV_qdmReverseCoverInputTray), 6u);
    EXPECT_EQ(Get(QDV_wdmChapterTray), 7u);
    WCHAR text[16] = {};
    GetPrivateProfileStringW(CmnGetPrinterName(ctx_), u"wdmChapterTray", u"", text, 16, CmnGetSettingsIniPath(ctx_));
    EXPECT_EQ(std::u16string(text), u"7");

    // The sheet closes, the next one opens on the same device answers.
    EXPECT_EQ(DevSetBidiExFlag(ctx_), 1);
    for (WORD id : {QDV_qdmCoverInputTray, QDV_qdmBackCoverInputTray, QDV_qdmMPInputTray,
                    QDV_qdmReverseCoverInputTray, QDV_wdmChapterTray})
        StgSetItemValue(ctx_, id, 1);
    EXPECT_EQ(DevIsBidiExFlagSet(ctx_), 1);
    DevApplyStoredDeviceValues(ctx_);
    for (WORD id : {QDV_qdmCoverInputTray, QDV_qdmBackCoverInputTray, QDV_qdmMPInputTray,
                    QDV_qdmReverseCoverInputTray, QDV_wdmChapterTray})
        EXPECT_EQ(Get(id), 1u) << id;
}

// A user without the right to change printer data never gets the trays applied, even
// with the device's answers stored.
TEST_F(DeviceQueryTest, AUserWhoMayNotWritePrinterDataKeepsTheTrays) {
    Store(u"BidiFlag", 1);
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE handle = nullptr;
    std::u16string name = u"P1";
    ASSERT_TRUE(OpenPrinterW(name.data(), &handle, &use));
    printers_.push_back(handle);
    SettingsContext* user = Open(0, STG_MODE_UI, handle);
    ASSERT_NE(user, nullptr);
    open_.push_back(user);
    EXPECT_EQ(DevIsBidiExFlagSet(user), 1);
    StgSetItemValue(user, QDV_qdmCoverDefTray, 3);
    StgSetItemValue(user, QDV_qdmCoverInputTray, 1);
    DevApplyStoredDeviceValues(user);
    EXPECT_EQ(StgGetItemValue(user, QDV_qdmCoverInputTray, nullptr), 1u);
}

// The refresh when a document sheet opens: nothing without model support; the stored
// state taken when "BidiFlag" is on (with "BidiFunc", 0 when missing); a query (event
// 17) when it is off or a module asks for a fresh one, its low 32 bits the result.
TEST_F(DeviceQueryTest, TheRefreshTakesTheStoredStateOrQueriesTheDevice) {
    answer17 = 0x100000005;
    ModelSupport(ctx_, false);
    EXPECT_EQ(DevRefreshBidiState(ctx_, nullptr), 1);
    EXPECT_TRUE(QueryEvents().empty());

    ModelSupport(ctx_, true);
    HWND owner = host_;
    EXPECT_EQ(DevRefreshBidiState(ctx_, owner), 5);
    ASSERT_EQ(QueryEvents(), (std::vector<int32_t>{17}));
    EXPECT_EQ(sent().back().owner, owner);

    sent().clear();
    Store(u"BidiFlag", 1);
    BYTE func = 0x42;
    std::u16string funcName = u"BidiFunc";
    SetPrinterDataW(printer_, funcName.data(), REG_BINARY, &func, 1);
    EXPECT_EQ(DevRefreshBidiState(ctx_, nullptr), 1);
    EXPECT_EQ(QueryEvents(), (std::vector<int32_t>{65}));
    EXPECT_EQ(DmGetBidiFunc(ctx_), 0x42);
    Remove(u"BidiFunc");
    EXPECT_EQ(DevRefreshBidiState(ctx_, nullptr), 1);
    EXPECT_EQ(DmGetBidiFunc(ctx_), 0);

    sent().clear();
    answer65 = 1;
    EXPECT_EQ(DevRefreshBidiState(ctx_, nullptr), 5);
    EXPECT_EQ(QueryEvents(), (std::vector<int32_t>{65, 17}));
    answer65 = 0;

    // Orbek.ini's "BidiFlag" decides for a printer that is not served.
    sent().clear();
    DmPutServedPrinter(ctx_, 0);
    PutOrbek(u"BidiFlag", u"0");
    EXPECT_EQ(DevRefreshBidiState(ctx_, nullptr), 5);
    EXPECT_EQ(QueryEvents(), (std::vector<int32_t>{17}));
    sent().clear();
    PutOrbek(u"BidiFlag", u"7");
    EXPECT_EQ(DevRefreshBidiState(ctx_, nullptr), 1);
    EXPECT_EQ(QueryEvents(), (std::vector<int32_t>{65}));
    sent().clear();
    DmPutServedPrinter(ctx_, 1);
    PutOrbek(u"BidiFlag", u"0");
    EXPECT_EQ(DevRefreshBidiState(ctx_, nullptr), 1);
    EXPECT_EQ(QueryEvents(), (std::vector<int32_t>{65}));
}

// The query behind the waiting dialog, on a printer with a device.
class WaitQueryTest : public DeviceQueryTest {
protected:
    void SetUp() override {
        DeviceQueryTest::SetUp();
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/Solva64.dll", Host(DriverFolder() + u"Solva64.dll"),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
        bidi_ = AddPrinter(kBidiPrinter, u"", PRINTER_ATTRIBUTE_ENABLE_BIDI);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\BidiDevices", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::u16string file = kDeviceFile;
        RegSetValueExW(key, kBidiPrinter, 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                       DWORD((file.size() + 1) * 2));
        RegCloseKey(key);
        MakeDirs(u"C:\\_vdlx");
        WriteFile(kDeviceFile, kGoodDevice);
        device_ = Open(0, STG_MODE_UI, bidi_);
        ASSERT_NE(device_, nullptr);
        open_.push_back(device_);
        ASSERT_NE(StgLoadUiResourceDll(device_), nullptr);
        ModelSupport(device_, true);
        WritePrivateProfileStringW(u"Models", CmnGetDriverName(device_), u"VDLX 5000", CmnGetModelIniPath(device_));
        plattest::SetMessageSpy([this](HWND window, UINT message, WPARAM, LPARAM lParam) {
            if (message == WM_SETTEXT && lParam && GetDlgCtrlID(window) == 5005)
                waitTexts_.push_back(reinterpret_cast<LPCWSTR>(lParam));
            if (message == WM_SETTEXT && lParam && GetDlgCtrlID(window) == 5005) waitDialog_ = GetParent(window);
            if (message == WM_DESTROY && window && window == waitDialog_) waitClosed_ = true;
        });
    }
    void TearDown() override {
        CmnSetUiServices(nullptr);
        DeviceQueryTest::TearDown();
    }
    std::string Version(SettingsContext* ctx, WORD id) {
        ItemDescriptor* item = StgFindItem(ctx, id);
        const char* at = reinterpret_cast<const char*>(StgItemAddress(ctx, item));
        return std::string(at, strnlen(at, STG_TYPE_LENGTH(item->typeWord)));
    }
    void PutVersions(SettingsContext* ctx, const char* text) {
        for (WORD id : {QDV_qdmSystemVersion, QDV_qdmEmulationVersion})
            StgSetItemValue(ctx, id, uint64_t(uintptr_t(text)));
    }

    HANDLE bidi_ = nullptr;
    SettingsContext* device_ = nullptr;
    std::vector<std::u16string> waitTexts_;
    HWND waitDialog_ = nullptr;
    bool waitClosed_ = false;
};

TEST_F(WaitQueryTest, TheQueryRunsBehindTheWaitingDialog) {
    EXPECT_EQ(DevQueryDeviceWithWait(device_, host_), 1);
    EXPECT_EQ(Version(device_, QDV_qdmSystemVersion), "V1.20");
    EXPECT_EQ(Version(device_, QDV_qdmEmulationVersion), "EMU 3.1");
    ASSERT_EQ(waitTexts_.size(), 1u);
    EXPECT_EQ(waitTexts_[0], UiString(device_, 7001));
    EXPECT_TRUE(waitClosed_);
    EXPECT_FALSE(IsWindow(waitDialog_));
}

// Command 250 of a control (the "About..." button of the installable options page
// carries it) asks the device through the driver's own feature modules, behind the
// waiting dialog, owned by the page that is open.
TEST_F(WaitQueryTest, CommandTwoFiftyQueriesBehindTheWaitingDialog) {
    ExtSetModuleTableForTest(nullptr, 0);
    UiSetCommonServices();
    SettingsContext* ctx = Open(0, STG_MODE_UI, bidi_);
    ASSERT_NE(ctx, nullptr);
    open_.push_back(ctx);
    ASSERT_NE(StgLoadUiResourceDll(ctx), nullptr);
    UiBindDialogTable(ctx, nullptr);
    HWND page = MakePage(ctx, 1011);
    ASSERT_NE(page, nullptr);
    plattest::PumpMessages();
    UiSetCurrentDialog(ctx, 1011);
    PutVersions(ctx, "old");
    waitTexts_.clear();
    UiItemCommandService(ctx, 250);
    ASSERT_EQ(waitTexts_.size(), 1u);
    EXPECT_EQ(waitTexts_[0], UiString(ctx, 7001));
    EXPECT_TRUE(waitClosed_);
    EXPECT_EQ(Version(ctx, QDV_qdmSystemVersion), "V1.20");
    DestroyWindow(page);
}

// Without model support nothing is asked and the versions stay; without the printer's
// bidirectional attribute, or with a device that fails, they are emptied. The waiting
// dialog shows only while a query runs.
TEST_F(WaitQueryTest, WithoutAQueryTheVersionsStayOrAreEmptied) {
    const struct {
        const char* name;
        bool bidiPrinter;
        bool supported;
        const char* device;
        int result;
        const char* versions;
        size_t waits;
    } rows[] = {
        {"model without support", true, false, kGoodDevice, 1, "old", 0},
        {"printer without the attribute", false, true, kGoodDevice, 0, "", 0},
        {"device refuses the session", true, true, "[Device]\nModel=VDLX 5000\nFailOpen=5\n", 0, "", 0},
        {"query fails on the device", true, true, "[Device]\nModel=VDLX 5000\nFailBegin=5\n", 0, "", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        waitTexts_.clear();
        SettingsContext* ctx = r.bidiPrinter ? device_ : ctx_;
        if (!r.bidiPrinter)
            WritePrivateProfileStringW(u"Models", CmnGetDriverName(ctx), u"VDLX 5000", CmnGetModelIniPath(ctx));
        WriteFile(kDeviceFile, r.device);
        ModelSupport(ctx, r.supported);
        PutVersions(ctx, "old");
        EXPECT_EQ(DevQueryDeviceWithWait(ctx, host_), r.result);
        EXPECT_EQ(Version(ctx, QDV_qdmSystemVersion), r.versions);
        EXPECT_EQ(Version(ctx, QDV_qdmEmulationVersion), r.versions);
        EXPECT_EQ(waitTexts_.size(), r.waits);
        ModelSupport(ctx, true);
    }
}

// The two zeroed buffers come first: without them nothing is asked or changed, and the
// one that could be had is given back.
TEST_F(WaitQueryTest, WithoutMemoryForTheVersionsNothingChanges) {
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        PutVersions(device_, "old");
        long blocks = plattest::LiveHeapBlocks();
        plattest::FailAllocationAfter(failing);
        int result = DevQueryDeviceWithWait(device_, host_);
        plattest::FailAllocationAfter(0);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(plattest::LiveHeapBlocks(), blocks);
        EXPECT_EQ(Version(device_, QDV_qdmSystemVersion), "old");
        EXPECT_TRUE(waitTexts_.empty());
    }
}

// The buffers are given back on every road: no model support, no attribute, a query.
TEST_F(WaitQueryTest, TheBuffersAreFreedOnEveryPath) {
    DevQueryDeviceWithWait(device_, host_);  // loads what the query keeps loaded
    for (bool supported : {false, true}) {
        for (SettingsContext* ctx : {device_, ctx_}) {
            ModelSupport(ctx, supported);
            long blocks = plattest::LiveHeapBlocks();
            DevQueryDeviceWithWait(ctx, host_);
            EXPECT_EQ(plattest::LiveHeapBlocks(), blocks) << supported << " " << (ctx == device_);
        }
    }
}

}  // namespace
