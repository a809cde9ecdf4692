// The spooler's printer events and the driver upgrade: what each event answers, what
// it tells the job-control module and in which order, what it resets in the printer's
// settings INI, and that the client's identity comes back on every way out.
#include "tests/ui/job_control_recorder.h"
#include "tests/ui/sheet_fixture.h"
#include "ui/engine/ui_printer_events.h"
#include "ui/setup/ui_build.h"

namespace {

class PrinterEventsTest : public uitest::SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        uitest::JobControlRecord::Register(DriverFolder() + u"Jarlo64.DLL");
        plattest::ClearPrinterClientCalls();
    }
    void TearDown() override {
        RevertToSelf();
        plattest::UnregisterModule(DriverFolder() + u"Jarlo64.DLL");
        SheetTest::TearDown();
    }
    void SetBatchInstallDone(DWORD value) {
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"BatchInstallDone"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&value), sizeof value),
                  DWORD(ERROR_SUCCESS));
    }
    // The printer's settings INI and its section, as the module writes them.
    void SettingsIni(std::u16string* path, std::u16string* section) {
        SettingsContext* ctx = Open(0, STG_MODE_UI);
        ASSERT_NE(ctx, nullptr);
        *path = CmnGetSettingsIniPath(ctx);
        *section = CmnGetPrinterName(ctx);
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        ASSERT_FALSE(path->empty());
        MakeDirs(path->substr(0, path->rfind(u'\\')));
    }
    static std::u16string Ini(const std::u16string& path, const std::u16string& section, const char16_t* key) {
        WCHAR value[64] = {};
        GetPrivateProfileStringW(section.c_str(), key, u"<none>", value, 64, path.c_str());
        return value;
    }
    // The thread works for a client, as the spooler's thread does when it calls.
    static void ActForClient() { ASSERT_TRUE(ImpersonateSelf(SecurityImpersonation)); }
    static std::vector<std::string> ClientRoundTrip() {
        return {"RevertToPrinterSelf: client token", "ImpersonatePrinterClient: resumed"};
    }
};

TEST_F(PrinterEventsTest, RemovingAConnectionEndsItsJobControlAndResetsItsInstallMarkers) {
    std::u16string path, section;
    SettingsIni(&path, &section);
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"BatchInstallDone", u"1", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), u"DrvInstVersion", u"4.10", path.c_str()));
    ActForClient();
    EXPECT_TRUE(UiPrinterEvent(name_.data(), PRINTER_EVENT_DELETE_CONNECTION, 0, 0));
    EXPECT_EQ(uitest::JobControlRecord::Get().events, (std::vector<DWORD>{2, 3, 4, 5, 8, 9, 10}));
    EXPECT_EQ(Ini(path, section, u"BatchInstallDone"), u"0");
    EXPECT_EQ(Ini(path, section, u"DrvInstVersion"), u"");
    EXPECT_EQ(plattest::PrinterClientCalls(), ClientRoundTrip());
}

TEST_F(PrinterEventsTest, DeletingAPrinterTellsTheJobControlModule) {
    EXPECT_TRUE(UiPrinterEvent(name_.data(), PRINTER_EVENT_DELETE, 0, 0));
    EXPECT_EQ(uitest::JobControlRecord::Get().events, (std::vector<DWORD>{256, 257, 258}));
    EXPECT_GE(uitest::JobControlRecord::Get().sessions, 1);
}

TEST_F(PrinterEventsTest, EventsOfAPrinterThatCannotBeOpenedOrOfOtherCodes) {
    std::u16string nowhere = u"Nowhere";
    ActForClient();
    // The removals report success whatever happened; the set-ups report the failure.
    EXPECT_TRUE(UiPrinterEvent(nowhere.data(), PRINTER_EVENT_DELETE_CONNECTION, 0, 0));
    EXPECT_TRUE(UiPrinterEvent(nowhere.data(), PRINTER_EVENT_DELETE, 0, 0));
    EXPECT_FALSE(UiPrinterEvent(nowhere.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    EXPECT_FALSE(UiPrinterEvent(nowhere.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_TRUE(uitest::JobControlRecord::Get().events.empty());
    for (INT event : {0, 5, 7, 0x10003}) EXPECT_TRUE(UiPrinterEvent(name_.data(), event, 0, 0)) << event;
    EXPECT_TRUE(uitest::JobControlRecord::Get().events.empty());
    // The connection events gave the identity back; the initialisation failed before
    // it dropped it.
    std::vector<std::string> once = ClientRoundTrip(), twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(plattest::PrinterClientCalls(), twice);
}

// Initialisation restores the identity, closes the printer and clears the set-up flag
// whichever step ends it.
TEST_F(PrinterEventsTest, InitialisationGivesTheIdentityBackOnEveryWayOut) {
    for (DWORD done : {1u, 0u}) {
        SCOPED_TRACE(done);
        SetBatchInstallDone(done);
        plattest::ClearPrinterClientCalls();
        ActForClient();
        EXPECT_TRUE(UiPrinterEvent(name_.data(), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0));
        EXPECT_EQ(plattest::PrinterClientCalls(), ClientRoundTrip());
        EXPECT_FALSE(UiIsPrinterSetupFlagSet());
        HANDLE token = nullptr;
        EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));  // impersonating again
        if (token) CloseHandle(token);
        RevertToSelf();
    }
    ActForClient();
    plattest::ClearPrinterClientCalls();
    EXPECT_TRUE(UiPrinterEvent(name_.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    EXPECT_EQ(plattest::PrinterClientCalls(), ClientRoundTrip());
    EXPECT_FALSE(UiIsPrinterSetupFlagSet());
}

TEST_F(PrinterEventsTest, UpgradingTakesLevelOneOfAPrinterThatExists) {
    std::u16string name = name_, nowhere = u"Nowhere", old = DriverFolder();
    DRIVER_UPGRADE_INFO_1W one{name.data(), old.data()};
    DRIVER_UPGRADE_INFO_2W two{};
    two.pPrinterName = name.data();
    two.pOldDriverDirectory = old.data();
    DRIVER_UPGRADE_INFO_1W missing{nowhere.data(), old.data()};
    struct Case {
        DWORD level;
        void* info;
    } refused[] = {{2, &two}, {0, &one}, {1, nullptr}, {1, &missing}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.level);
        SetLastError(0);
        EXPECT_FALSE(UiUpgradePrinter(c.level, static_cast<LPBYTE>(c.info)));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    EXPECT_TRUE(UiUpgradePrinter(1, reinterpret_cast<LPBYTE>(&one)));
}

}  // namespace
