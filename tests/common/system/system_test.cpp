// Version, server-class, terminal-services and administrator tests.
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "tests/common/printer_fixture.h"

namespace {

// Each test describes a simulated system through Profile(), then calls the Cmn functions and
// checks their answers. A test sets whatever it depends on before the call, since some answers
// combine the version, the suite mask, a registered module and the printer handle.
class SystemTest : public commontest::PrinterTest {
protected:
    // Called with two arguments it describes a platform 2 system of product type 1, so
    // SetVersion(6, 0) also resets a product type set earlier. The suite mask and the other
    // profile fields keep their values.
    void SetVersion(DWORD major, DWORD minor, DWORD platformId = 2, BYTE productType = 1) {
        Profile().major = major;
        Profile().minor = minor;
        Profile().platformId = platformId;
        Profile().productType = productType;
    }
};

TEST_F(SystemTest, GenerationTestsFollowTheVersion) {
    const struct {
        DWORD major, minor, platformId;
        BYTE productType;
        BOOL vista, win9x, win98, server;
    } cases[] = {
        {4, 0, 1, 1, FALSE, TRUE, FALSE, FALSE},   // Windows 95
        {4, 10, 1, 1, FALSE, TRUE, TRUE, FALSE},   // Windows 98
        {5, 1, 2, 1, FALSE, FALSE, FALSE, FALSE},  // XP
        {5, 2, 2, 1, FALSE, FALSE, FALSE, FALSE},  // 5.2 workstation
        {5, 2, 2, 3, FALSE, FALSE, FALSE, TRUE},   // 5.2 server
        {6, 0, 2, 1, TRUE, FALSE, FALSE, TRUE},    // every 6.x counts as server class
        {10, 0, 2, 1, TRUE, FALSE, FALSE, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " platform " << c.platformId);
        SetVersion(c.major, c.minor, c.platformId, c.productType);
        EXPECT_EQ(CmnIsVistaOrLater(), c.vista);
        EXPECT_EQ(CmnIsWin9x(), c.win9x);
        EXPECT_EQ(CmnIsWin98OrMe(), c.win98);
        EXPECT_EQ(CmnIsServerClassSystem(), c.server);
    }
    // The last case left 10.0 in the profile, for which both functions answered TRUE, so FALSE
    // here comes from the failed query alone.
    Profile().versionQueryFails = true;
    EXPECT_FALSE(CmnIsVistaOrLater());
    EXPECT_FALSE(CmnIsServerClassSystem());
}

TEST_F(SystemTest, Nt5TestAsksTheSystemOncePerProcess) {
    CmnIsNt5OrLater();
    long before = plattest::VersionQueryCount();
    SetVersion(4, 0);
    EXPECT_TRUE(CmnIsNt5OrLater());
    EXPECT_EQ(plattest::VersionQueryCount(), before);
}

TEST_F(SystemTest, WorkstationsAskTheSuiteMask) {
    HANDLE printer = AddPrinter(u"P1");
    // 5.1 and 5.2 with product type 1 are not server class, so the suite mask decides even though
    // a printer is passed.
    for (auto [minor, product] : {std::pair<DWORD, BYTE>{1, 1}, {2, 1}}) {
        SetVersion(5, minor, 2, product);
        Profile().suiteMask = VER_SUITE_TERMINAL;
        EXPECT_TRUE(CmnIsTerminalServer(printer));
        Profile().suiteMask = VER_SUITE_SINGLEUSERTS;
        EXPECT_FALSE(CmnIsTerminalServer(printer));
    }
    SetVersion(10, 0);
    Profile().suiteMask = VER_SUITE_TERMINAL;
    EXPECT_TRUE(CmnIsTerminalServer(nullptr));  // no printer: the suite mask too
}

int AnswerYes() { return 1; }
// Nonzero but not 1: the module's answer counts as yes only when it is 1, not whenever it is
// nonzero.
int AnswerTwo() { return 2; }

// The suite mask is set against the expected answer in the first two steps: terminal with no
// module gives FALSE, and 0 with a module answering 1 gives TRUE. A fallback to the mask would
// fail the first, and a module without the expected export also means no.
TEST_F(SystemTest, ServerClassWithAPrinterAsksOnlyThePrintersModule) {
    HANDLE printer = AddPrinter(u"P1");
    SetVersion(6, 0);
    Profile().suiteMask = VER_SUITE_TERMINAL;
    EXPECT_FALSE(CmnIsTerminalServer(printer));  // module absent: no version test follows
    std::u16string module = std::u16string(commontest::kVersionDir) + u"\\Trume.dll";
    plattest::RegisterModule(module, {{"_IsTSE_WMICOM_VDLX_Printer_Driver", &AnswerYes}});
    Profile().suiteMask = 0;
    EXPECT_TRUE(CmnIsTerminalServer(printer));
    plattest::UnregisterModule(module);
    plattest::RegisterModule(module, {{"_IsTSE_WMICOM_VDLX_Printer_Driver", &AnswerTwo}});
    EXPECT_FALSE(CmnIsTerminalServer(printer));
    plattest::UnregisterModule(module);
    plattest::RegisterModule(module, {{"SomethingElse", &AnswerYes}});
    EXPECT_FALSE(CmnIsTerminalServer(printer));
    plattest::UnregisterModule(module);
}

// Without a driver folder (no driver information and no system folder) nothing is
// loaded: a bare "Trume.dll" would be looked for along the search path.
TEST_F(SystemTest, NoDriverFolderLoadsNoModuleByItsBareName) {
    SetVersion(6, 0);
    plattest::SetProgramPath(u"C:\\Program\\monitor.exe");
    const std::u16string module = u"C:\\Program\\Trume.dll";
    // The module sits beside the program and would answer 1, so a load by bare name that found it
    // would turn the result to TRUE.
    plattest::RegisterModule(module, {{"_IsTSE_WMICOM_VDLX_Printer_Driver", &AnswerYes}});
    Profile().systemDir = u"C:\\" + std::u16string(300, u'x');  // does not fit a path buffer
    HANDLE noDriver = reinterpret_cast<HANDLE>(uintptr_t(0x1234));
    EXPECT_FALSE(CmnIsTerminalServer(noDriver));
    plattest::UnregisterModule(module);
}

TEST_F(SystemTest, AdministratorTestFollowsTheToken) {
    Profile().admin = true;
    EXPECT_TRUE(CmnIsAdministrator());
    Profile().admin = false;
    EXPECT_FALSE(CmnIsAdministrator());
    EXPECT_FALSE(CmnIsAdminCtx(nullptr));
    SettingsState state{};
    SettingsContext ctx{};
    // Profile().admin is still false from here on, so the TRUE for switch 0 comes from the
    // context's state and not from the token.
    ctx.state = &state;
    state.adminSwitch = 1;
    EXPECT_FALSE(CmnIsAdminCtx(&ctx));
    state.adminSwitch = 0;  // opened with flag 0x200
    EXPECT_TRUE(CmnIsAdminCtx(&ctx));
}

TEST_F(SystemTest, AdministratorTestAnswersNoWhenAStepFails) {
    // With an administrator's token, each FALSE below can only come from the call made to fail.
    Profile().admin = true;
    for (const char* call : {"AllocateAndInitializeSid", "InitializeAcl", "AddAccessAllowedAce",
                             "InitializeSecurityDescriptor", "AccessCheck", "IsValidSecurityDescriptor"}) {
        plattest::FailCall(call, ERROR_NOT_ENOUGH_MEMORY, 1, false);
        EXPECT_FALSE(CmnIsAdministrator()) << call;
        plattest::ClearFailedCalls();
    }
    // Without impersonation only the process's primary token is left, which an
    // access check does not take.
    plattest::FailCall("ImpersonateSelf", ERROR_ACCESS_DENIED, 1, false);
    EXPECT_FALSE(CmnIsAdministrator());
    // No ClearFailedCalls comes between the two calls: the failure set up above strikes once, and
    // the second call must impersonate afresh.
    EXPECT_TRUE(CmnIsAdministrator());  // nothing was left behind
}

}  // namespace
