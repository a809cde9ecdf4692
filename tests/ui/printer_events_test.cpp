// The spooler's printer events and the driver upgrade: what each event answers, what
// it tells the job-control module and in which order, what it resets in the printer's
// settings INI, and that the client's identity comes back on every way out.
#include "interfaces/jarlo_api.h"
#include "tests/ui/sheet_fixture.h"
#include "ui/engine/ui_build.h"
#include "ui/engine/ui_printer_events.h"

namespace {

// A job-control module that records the events it is sent, in order.
std::vector<DWORD> g_jcEvents;
int g_jcSessions = 0;

DWORD WINAPI RecOpen(LPCWSTR, HANDLE* session) {
    ++g_jcSessions;
    *session = reinterpret_cast<HANDLE>(0x5E55);
    return 0;
}
DWORD WINAPI RecClose(HANDLE) { return 0; }
DWORD WINAPI RecGet(HANDLE, DWORD, DWORD, void*, DWORD, DWORD* needed) {
    if (needed) *needed = 0;
    return JC_E_NO_VALUE;
}
DWORD WINAPI RecSet(HANDLE, DWORD, DWORD, const void*, DWORD) { return 0; }
DWORD WINAPI RecSendEvent(HANDLE, DWORD event) {
    g_jcEvents.push_back(event);
    return 0;
}
DWORD WINAPI RecLanguage(HANDLE, DWORD, const JcLanguageRecord*) { return 0; }
DWORD WINAPI RecSetMode(HANDLE, DWORD, DWORD) { return 0; }
DWORD WINAPI RecGetValue(HANDLE, DWORD, DWORD, DWORD, void*, DWORD, DWORD* needed) {
    if (needed) *needed = 0;
    return ERROR_NOT_SUPPORTED;
}
DWORD WINAPI RecFlags(HANDLE, DWORD, DWORD* flags) {
    if (flags) *flags = 0;
    return 0;
}
JcInterface g_jcTable = {RecOpen, RecClose, RecGet, RecSet, RecSendEvent, RecLanguage, RecSetMode, RecGetValue, RecFlags};
DWORD WINAPI RecGetInterface(DWORD version, void** table, ULONG_PTR) {
    if (version != JC_VERSION && version != JC_VERSION_BASIC) return ERROR_NOT_SUPPORTED;
    *table = &g_jcTable;
    return 0;
}
void WINAPI RecDispose(void*, ULONG_PTR, ULONG_PTR) {}

class PrinterEventsTest : public uitest::SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        g_jcEvents.clear();
        g_jcSessions = 0;
        plattest::RegisterModule(DriverFolder() + u"Jarlo64.DLL",
                                 {{"JCGetInterface", reinterpret_cast<void*>(&RecGetInterface)},
                                  {"JCDisposeInterface", reinterpret_cast<void*>(&RecDispose)}});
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
    EXPECT_EQ(g_jcEvents, (std::vector<DWORD>{2, 3, 4, 5, 8, 9, 10}));
    EXPECT_EQ(Ini(path, section, u"BatchInstallDone"), u"0");
    EXPECT_EQ(Ini(path, section, u"DrvInstVersion"), u"");
    EXPECT_EQ(plattest::PrinterClientCalls(), ClientRoundTrip());
}

TEST_F(PrinterEventsTest, DeletingAPrinterTellsTheJobControlModule) {
    EXPECT_TRUE(UiPrinterEvent(name_.data(), PRINTER_EVENT_DELETE, 0, 0));
    EXPECT_EQ(g_jcEvents, (std::vector<DWORD>{256, 257, 258}));
    EXPECT_GE(g_jcSessions, 1);
}

TEST_F(PrinterEventsTest, EventsOfAPrinterThatCannotBeOpenedOrOfOtherCodes) {
    std::u16string nowhere = u"Nowhere";
    ActForClient();
    // The removals report success whatever happened; the set-ups report the failure.
    EXPECT_TRUE(UiPrinterEvent(nowhere.data(), PRINTER_EVENT_DELETE_CONNECTION, 0, 0));
    EXPECT_TRUE(UiPrinterEvent(nowhere.data(), PRINTER_EVENT_DELETE, 0, 0));
    EXPECT_FALSE(UiPrinterEvent(nowhere.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0));
    EXPECT_FALSE(UiPrinterEvent(nowhere.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_TRUE(g_jcEvents.empty());
    for (INT event : {0, 5, 7, 0x10003}) EXPECT_TRUE(UiPrinterEvent(name_.data(), event, 0, 0)) << event;
    EXPECT_TRUE(g_jcEvents.empty());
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
