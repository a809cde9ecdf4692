// The install state of a printer: the stamps of the shared and per-user driver INI on
// a terminal server, their comparison, the user's copy made and renewed, and the
// renewal of the shared settings after the printer was renamed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/ui/setup_files_fixture.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/inst_state.h"
#include "ui/setup/ui_build.h"

namespace {

namespace fs = std::filesystem;

using uitest::SetupFilesTest;

// The answer of the driver's terminal-services module.
bool g_terminalServer = false;
int IsTerminalServer() { return g_terminalServer ? 1 : 0; }

class InstallStateTest : public SetupFilesTest {
protected:
    void SetUp() override {
        SetupFilesTest::SetUp();
        plattest::RegisterModule(DriverFolder() + u"Trume.dll",
                                 {{"_IsTSE_WMICOM_VDLX_Printer_Driver", &IsTerminalServer}});
        TerminalServer(true);
        name_ = CmnGetPrinterName(ctx_);
        WCHAR path[CMN_PATH_CCH];
        ASSERT_TRUE(UiGetDriverIniPath(path, nullptr, 1, printer_, nullptr));
        userIni_ = path;
        ASSERT_TRUE(UiGetDriverIniPath(path, nullptr, 0, printer_, nullptr));
        sharedIni_ = path;
        ASSERT_NE(userIni_, sharedIni_);
        userFolder_ = userIni_.substr(0, userIni_.rfind(u'\\'));
        sharedFolder_ = sharedIni_.substr(0, sharedIni_.rfind(u'\\'));
    }
    void TearDown() override {
        plattest::ClearFailedCalls();
        plattest::UseRealClock();
        SetupFilesTest::TearDown();
    }
    void TerminalServer(bool on) {
        g_terminalServer = on;
        CmnResetSystemCachesForTest();
    }
    // The stamps of one driver INI: "" leaves a key out.
    void Stamps(const std::u16string& ini, const std::u16string& time, const std::u16string& type = u"",
                const std::u16string& version = u"", const std::u16string& first = u"") {
        MakeDirs(ini.substr(0, ini.rfind(u'\\')));
        const std::pair<const char16_t*, const std::u16string*> keys[] = {{u"DrvInstTime", &time},
                                                                          {u"DrvInstType", &type},
                                                                          {u"DrvInstVersion", &version},
                                                                          {u"DrvFirstInstTime", &first}};
        for (const auto& [key, value] : keys)
            if (!value->empty()) PutIni(ini, name_, key, *value);
    }
    WORD Compare() {
        WORD code = 0xbeef;
        EXPECT_EQ(InstCompareInstallStampsForPrinter(printer_, &code), 1);
        return code;
    }
    void AdminChange(DWORD value) {
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"AdminChange"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&value), sizeof value),
                  DWORD(ERROR_SUCCESS));
    }
    // The printer as it stands after a rename from "Old": its stored name and its
    // Orbek.ini section under the old name (off a terminal server). The Orbek.ini path.
    std::u16string RenamedFromOld() {
        TerminalServer(false);
        const std::u16string orbek = sharedFolder_ + u"\\Orbek.ini";
        MakeDirs(sharedFolder_);
        PutIni(orbek, u"Old", u"BidiFlag", u"1");
        StoreName(u"Old");
        return orbek;
    }
    std::u16string StoredName() {
        std::string bytes = Data(u"VDLXPrinterName");
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        return text.c_str();
    }
    void StoreName(const std::u16string& name) {
        ASSERT_TRUE(InstSetPrinterDataString(printer_, name.c_str(), DWORD((name.size() + 1) * 2),
                                             u"VDLXPrinterName"));
    }

    std::u16string name_, userIni_, sharedIni_, userFolder_, sharedFolder_;
};

// Per-user against shared stamps, as the table of codes says: only the first 14
// characters count, and a conversion install compares the driver version part by part.
TEST_F(InstallStateTest, StampsCompareByTimeAdministratorChangeAndDriverVersion) {
    EXPECT_EQ(Compare(), 1) << "no per-user driver INI";
    const struct {
        const char16_t* user;
        const char16_t* shared;
        const char16_t* type;
        const char16_t* userVersion;
        const char16_t* first;
        DWORD adminChange;
        WORD code;
    } cases[] = {
        {u"20240101120000", u"20240101120000", u"1", u"", u"", 0, 0},
        {u"20240101120000", u"2024010112000099", u"1", u"", u"", 0, 0},
        {u"20240101120000", u"20231231235959", u"1", u"", u"", 0, 0},
        {u"20240101120000", u"20240102000000", u"2", u"7.60", u"", 1, 3},
        {u"20240101120000", u"20240102000000", u"2", u"7.60", u"20240101130000", 0, 3},
        {u"20240101120000", u"20240102000000", u"1", u"7.60", u"", 0, 3},
        {u"20240101120000", u"20240102000000", u"", u"7.60", u"", 0, 3},
        {u"20240101120000", u"20240102000000", u"2", u"7.59", u"", 0, 2},
        {u"20240101120000", u"20240102000000", u"2", u"6.99", u"", 0, 2},
        {u"20240101120000", u"20240102000000", u"2", u"7.6", u"", 0, 2},
        {u"20240101120000", u"20240102000000", u"2", u"", u"", 0, 2},
        {u"20240101120000", u"20240102000000", u"2", u"8.10", u"", 0, 0},
        {u"20240101120000", u"20240102000000", u"2", u"7.60", u"20240101110000", 0, 0},
        {u"", u"20240102000000", u"2", u"7.60", u"", 0, 4},
        {u"", u"", u"2", u"7.60", u"", 0, 2},
    };
    MakeDirs(userFolder_);
    for (const auto& c : cases) {
        DeleteFileW(userIni_.c_str());
        DeleteFileW(sharedIni_.c_str());
        PutIni(userIni_, u"Other", u"Key", u"1");
        Stamps(userIni_, c.user, u"", c.userVersion);
        Stamps(sharedIni_, c.shared, c.type, u"", c.first);
        AdminChange(c.adminChange);
        EXPECT_EQ(Compare(), c.code) << testkit::Utf8(c.user) << " / " << testkit::Utf8(c.shared) << " type "
                                     << testkit::Utf8(c.type) << " version " << testkit::Utf8(c.userVersion);
    }
}

TEST_F(InstallStateTest, DriverVersionsComparePartByPartAsNumbers) {
    const struct {
        const char16_t* a;
        const char16_t* b;
        int order;
    } cases[] = {{u"7.6", u"7.60", -1},  {u"7.60", u"7.60", 0}, {u"7.59", u"7.60", -1}, {u"6.99", u"7.60", -1},
                 {u"8.10", u"7.60", 1},  {u"10.0", u"9.99", 1}, {u"", u"7.60", -1},     {u"7", u"7.0", 0},
                 {u"7.600", u"7.60", 1}, {u"99999999999.1", u"7.60", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(InstCompareDriverVersions(c.a, c.b), c.order) << testkit::Utf8(c.a) << " " << testkit::Utf8(c.b);
}

// The stamp is a terminal server's: elsewhere nothing is written.
TEST_F(InstallStateTest, StampsAreWrittenOnlyOnATerminalServer) {
    plattest::SetLocalTime(SYSTEMTIME{2024, 3, 2, 5, 10, 20, 30, 0});
    TerminalServer(false);
    EXPECT_EQ(InstWriteInstallStamp(printer_, 1, 2), 1);
    EXPECT_FALSE(Exists(sharedIni_));
    EXPECT_FALSE(Exists(userIni_));

    TerminalServer(true);
    ASSERT_EQ(InstWriteInstallStamp(printer_, 1, 2), 1);
    EXPECT_EQ(Ini(sharedIni_, name_, u"DrvInstTime"), u"20240305102030");
    EXPECT_EQ(Ini(sharedIni_, name_, u"DrvFirstInstTime"), u"20240305102030");
    EXPECT_EQ(Ini(sharedIni_, name_, u"DrvInstType"), u"1");
    EXPECT_EQ(Ini(sharedIni_, name_, u"DrvInstVersion"), u"7.60");

    // Only a first installation records its time as the first.
    DeleteFileW(sharedIni_.c_str());
    ASSERT_EQ(InstWriteInstallStamp(printer_, 1, 0), 1);
    EXPECT_EQ(Ini(sharedIni_, name_, u"DrvInstTime"), u"20240305102030");
    EXPECT_EQ(Ini(sharedIni_, name_, u"DrvFirstInstTime"), u"<none>");

    MakeDirs(userFolder_);
    ASSERT_EQ(InstWriteInstallStamp(printer_, 3, 1), 1);
    EXPECT_EQ(Ini(userIni_, name_, u"DrvInstTime"), u"20240305102030");
    EXPECT_EQ(Ini(userIni_, name_, u"DrvInstType"), u"3");
    EXPECT_EQ(Ini(userIni_, name_, u"DrvFirstInstTime"), u"<none>");
}

// Code 1: the user's copy is the shared one, with the preset and quality files moved
// into the user's folder.
TEST_F(InstallStateTest, AMissingUserCopyIsMadeFromTheSharedFiles) {
    MakeDirs(sharedFolder_);
    const std::u16string preset = sharedFolder_ + u"\\fav0.qpo", quality = sharedFolder_ + u"\\q0.qsr";
    WriteFile(preset, "[x]\r\na=1\r\n");
    WriteFile(quality, "[y]\r\nb=2\r\n");
    PutKeys(sharedIni_, name_,
            {{u"Count", u"1"}, {u"PresetList0", preset}, {u"QualityCount", u"1"}, {u"QualityList0", quality},
             {u"Kept", u"yes"}});
    ASSERT_FALSE(Exists(userFolder_));

    EXPECT_EQ(InstCheckInstallState(printer_), 1);
    EXPECT_EQ(Ini(userIni_, name_, u"Kept"), u"yes");
    EXPECT_EQ(Ini(userIni_, name_, u"PresetList0"), userFolder_ + u"\\fav0.qpo");
    EXPECT_EQ(Ini(userIni_, name_, u"QualityList0"), userFolder_ + u"\\q0.qsr");
    EXPECT_EQ(ReadFile(userFolder_ + u"\\fav0.qpo"), "[x]\r\na=1\r\n");
    EXPECT_EQ(ReadFile(userFolder_ + u"\\q0.qsr"), "[y]\r\nb=2\r\n");
    EXPECT_EQ(Ini(userIni_, name_, u"DrvDefJobMergePath"), userFolder_ + u"\\QMP");
    EXPECT_EQ(Ini(userIni_, name_, u"DrvDefPreviewPath"), userFolder_ + u"\\PREVIEW");
    // The shared file keeps its own paths.
    EXPECT_EQ(Ini(sharedIni_, name_, u"PresetList0"), preset);
}

// Code 2 compares the settings-file versions: missing stops, an older minor renews
// from the shipped files, another major sets the printer up again; each renewal ends
// with a fresh per-user stamp, so the next comparison finds the copy current.
TEST_F(InstallStateTest, ARenewalFollowsTheSettingsVersionAndLeavesTheCopyCurrent) {
    MakeDirs(userFolder_);
    PutIni(userIni_, name_, u"Mark", u"1");
    EXPECT_EQ(InstRenewUserSettings(printer_, 2), 1);
    EXPECT_EQ(Ini(userIni_, name_, u"DrvInstTime"), u"<none>") << "no QstVersion: nothing changes";
    EXPECT_EQ(Compare(), 2);

    const struct {
        const char16_t* userVersion;
        bool setUpAgain;
    } cases[] = {{u"321", false}, {u"299", true}};
    for (const auto& c : cases) {
        DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"VDLXPrinterName"));
        PutIni(userIni_, language_, u"QstVersion", c.userVersion);
        PutIni(sharedIni_, language_, u"QstVersion", u"322");
        Stamps(sharedIni_, u"20240102000000", u"2");
        EXPECT_EQ(InstRenewUserSettings(printer_, 2), 1) << testkit::Utf8(c.userVersion);
        // Only the set-up writes the printer's identity.
        EXPECT_EQ(!Data(u"VDLXPrinterName").empty(), c.setUpAgain) << testkit::Utf8(c.userVersion);
        EXPECT_NE(Ini(userIni_, name_, u"DrvInstTime"), u"<none>");
        EXPECT_EQ(Compare(), 0) << testkit::Utf8(c.userVersion);
    }
}

// Codes 3 and 4 set the user's copy up again through the state check.
TEST_F(InstallStateTest, TheStateCheckRenewsAStaleCopy) {
    MakeDirs(userFolder_);
    PutIni(userIni_, u"Other", u"Key", u"1");
    Stamps(sharedIni_, u"20240102000000", u"1");
    Stamps(userIni_, u"20240101120000");
    ASSERT_EQ(Compare(), 3);
    EXPECT_EQ(InstCheckInstallState(printer_), 1);
    EXPECT_EQ(Compare(), 0);
    EXPECT_NE(Data(u"VDLXPrinterName"), "");
}

// A served printer whose shared settings lack the batch marker is set up as a check
// and takes the driver version; one set up by a batch install of another driver
// version only takes the version.
TEST_F(InstallStateTest, AServedPrinterIsBroughtToThisDriver) {
    TerminalServer(false);
    PutKeys(modelIni_, language_, {{u"QstVersion", u"322"}, {u"StampCount", u"0"}});
    HANDLE served = AddPrinter(u"S1", u"\\\\SRV");
    ASSERT_NE(served, nullptr);
    WCHAR path[CMN_PATH_CCH];
    ASSERT_TRUE(UiGetDriverIniPath(path, nullptr, 0, served, nullptr));
    const std::u16string shared = path;
    const std::u16string section = UiQueryPrinterName(served, path, CMN_PATH_CCH);
    MakeDirs(shared.substr(0, shared.rfind(u'\\')));

    PutIni(shared, section, u"BatchInstallDone", u"1");
    PutIni(shared, section, u"DrvInstVersion", u"7.50");
    EXPECT_EQ(InstUpdateInstallState(served, 1, nullptr), 1);
    EXPECT_EQ(Ini(shared, section, u"DrvInstVersion"), u"7.60");
    EXPECT_EQ(Ini(shared, language_, u"QstVersion"), u"<none>");

    DeleteFileW(shared.c_str());
    PutIni(shared, section, u"BatchInstallDone", u"0");
    PutIni(shared, section, u"DrvInstVersion", u"7.50");
    EXPECT_EQ(InstUpdateInstallState(served, 1, nullptr), 1);
    EXPECT_EQ(Ini(shared, section, u"DrvInstVersion"), u"7.60");
    EXPECT_EQ(Ini(shared, language_, u"QstVersion"), u"322");
    EXPECT_FALSE(UiIsPrinterSetupFlagSet());
    ClosePrinter(served);
}

// A served printer whose client folder is usable: a copy without a settings version is
// set up as a connection, an older one renewed; either way it takes the driver's
// versions. A folder named but missing is left alone.
TEST_F(InstallStateTest, AClientFolderTakesTheDriversVersions) {
    TerminalServer(false);
    PutKeys(modelIni_, language_, {{u"QstVersion", u"322"}, {u"StampCount", u"0"}});
    HANDLE served = AddPrinter(u"S2", u"\\\\SRV");
    ASSERT_NE(served, nullptr);
    const std::u16string folder = u"C:\\Client";
    ASSERT_TRUE(InstSetPrinterDataString(served, folder.c_str(), DWORD((folder.size() + 1) * 2),
                                         u"_VDLXDirectoryClient"));
    WCHAR name[CMN_PATH_CCH];
    const std::u16string section = UiQueryPrinterName(served, name, CMN_PATH_CCH);
    const std::u16string client = folder + u"\\_vdlx\\Durno.ini";
    // The batch marker and version keep the served printer's own step out of the way.
    const auto mark = [&] {
        PutKeys(client, section, {{u"BatchInstallDone", u"1"}, {u"DrvInstVersion", u"7.60"}});
    };

    EXPECT_EQ(InstCheckInstallState(served), 1);
    EXPECT_FALSE(Exists(client)) << "no client folder: nothing to renew";

    MakeDirs(folder + u"\\_vdlx");
    WCHAR path[CMN_PATH_CCH];
    ASSERT_TRUE(UiGetDriverIniPath(path, nullptr, 0, served, nullptr));
    ASSERT_EQ(std::u16string(path), client);
    const struct {
        const char16_t* stored;
        bool setUp;  // the user lists seeded as a connection's set-up seeds them
    } cases[] = {{u"", true}, {u"321", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.stored));
        mark();
        WritePrivateProfileStringW(section.c_str(), u"QstVersion", c.stored[0] ? c.stored : nullptr, client.c_str());
        WritePrivateProfileStringW(language_.c_str(), nullptr, nullptr, client.c_str());
        EXPECT_EQ(InstCheckInstallState(served), 1);
        EXPECT_EQ(Ini(client, section, u"QstVersion"), u"322");
        EXPECT_EQ(Ini(client, section, u"DrvInstVersion"), u"7.60");
        EXPECT_EQ(Ini(client, language_, u"FreeSizeCount") != u"<none>", c.setUp);
    }
    ClosePrinter(served);
}

// A renamed printer's Orbek.ini values move to its new name, and its stored name
// follows.
TEST_F(InstallStateTest, ARenameCarriesTheOrbekSectionAndTheStoredName) {
    const std::u16string orbek = RenamedFromOld();
    EXPECT_EQ(InstHandlePrinterRename(ctx_), 1);
    EXPECT_EQ(Ini(orbek, name_, u"BidiFlag"), u"1");
    EXPECT_EQ(Ini(orbek, u"Old", u"BidiFlag"), u"<none>");
    EXPECT_EQ(StoredName(), name_);
    EXPECT_NE(Data(u"DriverName"), "");
    // Done once: the name now matches.
    EXPECT_EQ(InstHandlePrinterRename(ctx_), 0);
}

// A caller who may not write the printer's data brings the printer's sections to the
// new name (its Orbek.ini values here) and leaves the rest of the rename to a caller
// who may: no install keys, the old name stays stored.
TEST_F(InstallStateTest, ARenameIsFinishedOnlyByACallerWhoMayWritePrinterData) {
    const std::u16string orbek = RenamedFromOld();
    DeleteFileW(settingsIni_.c_str());

    HANDLE reader = nullptr;
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    std::u16string name = name_;
    ASSERT_TRUE(OpenPrinterW(name.data(), &reader, &use));
    SettingsContext* readOnly = Open(0, STG_MODE_UI, reader);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(InstHandlePrinterRename(readOnly), 0);
    StgReleaseSettingsContext(readOnly, STG_RELEASE_DESTROY);
    ClosePrinter(reader);

    plattest::FailCall("SetPrinterDataW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(InstHandlePrinterRename(ctx_), 0);
    plattest::ClearFailedCalls();

    EXPECT_EQ(Ini(orbek, name_, u"BidiFlag"), u"1");
    EXPECT_EQ(Ini(orbek, u"Old", u"BidiFlag"), u"<none>");
    EXPECT_EQ(Ini(settingsIni_, name_, u"PresetRefresh"), u"<none>");
    EXPECT_EQ(StoredName(), u"Old");
}

// The settings INI exchanged for a link to another user's file at each file operation
// of a rename in turn (a file replaced whole is judged again at its next use): the
// rename is carried out whole, or refused with the old name kept for the next try,
// and the other file is never written.
TEST_F(InstallStateTest, ARenameThatMeetsALinkIsRefusedWhole) {
    RenamedFromOld();
    const std::u16string ini = CmnGetSettingsIniPath(ctx_);
    const std::string host = Host(ini), aside = host + ".aside", other = Host(u"C:\\other.ini");
    WriteFile(u"C:\\other.ini", "[Secret]\r\nKey=1\r\n");
    int operations = 0;
    plattest::SetFileOperationHook([&](const std::u16string& path) { operations += lstrcmpiW(path.c_str(), ini.c_str()) == 0; });
    ASSERT_EQ(InstHandlePrinterRename(ctx_), 1);
    plattest::SetFileOperationHook(nullptr);
    ASSERT_GT(operations, 1);
    int refused = 0;
    for (int n = 1; n <= operations; ++n) {
        SCOPED_TRACE(n);
        StoreName(u"Old");
        WritePrivateProfileStringW(name_.c_str(), nullptr, nullptr, ini.c_str());
        int seen = 0;
        plattest::SetFileOperationHook([&](const std::u16string& path) {
            if (lstrcmpiW(path.c_str(), ini.c_str()) != 0 || ++seen != n) return;
            fs::rename(host, aside);
            fs::create_symlink(other, host);
        });
        const int result = InstHandlePrinterRename(ctx_);
        plattest::SetFileOperationHook(nullptr);
        // The other user gives up: their link goes, and the file set aside comes back
        // unless a write replaced the link with the file as it now is.
        if (seen >= n && fs::is_symlink(host)) {
            fs::remove(host);
            fs::rename(aside, host);
        }
        fs::remove(aside);
        EXPECT_EQ(ReadFile(u"C:\\other.ini"), "[Secret]\r\nKey=1\r\n");
        if (result == 1) {
            EXPECT_EQ(StoredName(), name_);
            EXPECT_NE(Ini(ini, name_, u"PresetRefresh"), u"<none>");
            continue;
        }
        ++refused;
        EXPECT_EQ(result, -1);
        EXPECT_EQ(StoredName(), u"Old");
    }
    EXPECT_GT(refused, 0);
}

// A served printer or the client's view of one is never renamed here.
TEST_F(InstallStateTest, AClientViewHasNoRename) {
    TerminalServer(false);
    StoreName(u"Old");
    ASSERT_TRUE(InstSetPrinterDataString(printer_, u"PC1", 8, u"ClientName"));
    EXPECT_EQ(InstIsClientView(ctx_), 1);
    EXPECT_EQ(InstHandlePrinterRename(ctx_), 0);
    EXPECT_EQ(StoredName(), u"Old");
}

}  // namespace

// A local printer whose set-up began and did not end (its add was killed), or that was
// never set up (its add was killed before the driver was asked), is set up at the next
// state check; a printer set up, or one a batch install set up, or one the check of
// the device capabilities asks about, is left as it is.
TEST_F(InstallStateTest, AnUnfinishedSetUpIsRunAgainAtTheNextCheck) {
    TerminalServer(false);
    auto dword = [this](const char16_t* name, DWORD value) {
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                                  sizeof value),
                  DWORD(ERROR_SUCCESS));
    };
    const struct {
        const char* name;
        std::function<void()> state;
        DWORD flags;
        bool setUp;
    } cases[] = {
        {"begun, not ended", [&] { dword(u"VDLXSetupDone", 0); }, 1, true},
        {"never begun", [] {}, 1, true},
        {"ended", [&] { dword(u"VDLXSetupDone", 1); }, 1, false},
        {"set up before the marker", [&] { StoreName(name_); }, 1, false},
        {"set up by a batch install", [&] { dword(u"BatchInstallDone", 1); }, 1, false},
        {"asked by the capabilities", [&] { dword(u"VDLXSetupDone", 0); }, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char16_t* value : {u"VDLXSetupDone", u"VDLXPrinterName", u"BatchInstallDone"})
            DeletePrinterDataW(printer_, const_cast<LPWSTR>(value));
        DeleteFileW(settingsIni_.c_str());
        c.state();
        const std::string before = Data(u"VDLXSetupDone");
        EXPECT_EQ(InstUpdateInstallState(printer_, c.flags, nullptr), 1);
        // The set-up seeds the settings INI and ends with its marker.
        EXPECT_EQ(Ini(settingsIni_, name_, u"PresetRefresh") != u"<none>", c.setUp);
        EXPECT_EQ(Data(u"VDLXSetupDone"), c.setUp ? std::string("\1\0\0\0", 4) : before);
        EXPECT_FALSE(UiIsPrinterSetupFlagSet());
    }
}
