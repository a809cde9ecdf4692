// The remote-configuration client on a terminal server, against the module stand-in
// "VARIDAD.dll" answering from a described remote machine: the refresh at
// initialisation, the first document sheet's apply, the DEVMODE fetch, the clear of an
// added connection, and the printer folder with its file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/outside/remote_machine.h"
#include "tests/ui/setup_files_fixture.h"
#include "tests/ui/sheet_fixture.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_safety.h"
#include "ui/setup/inst_state.h"
#include "ui/setup/rcf_server.h"

namespace {

using remotetest::RemoteMachine;
using Names = std::vector<std::string>;
using uitest::SheetRecorder;

std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

int g_stampAnswer = 1;
DWORD g_stampCode = 0;
// Stamps that compare as current: the sync's own steps are what these tests look at.
int CurrentStamps(HANDLE, DWORD* code) {
    *code = 0;
    return 1;
}
int StampCheck(HANDLE, DWORD* code) {
    *code = g_stampCode;
    return g_stampAnswer;
}

class RcfTest : public uitest::SetupFilesTest {
protected:
    void SetUp() override {
        SetupFilesTest::SetUp();
        ASSERT_TRUE(StgIsGlobalFeatureOn(7));
        ASSERT_TRUE(machine_.Install());
        ASSERT_TRUE(RemoteMachine::SwitchOn());
        machine_.Printer(u"P1", 18, u"RP");
        TerminalServer(true);
        RcfSetStampCheck(CurrentStamps);
        folder_ = u"C:\\_vdlx\\P1";
        iniName_ = settingsIni_.substr(settingsIni_.rfind(u'\\') + 1);
        copyIni_ = folder_ + u"\\" + iniName_;
    }
    void TearDown() override {
        RcfSetStampCheck(nullptr);
        StgSetGlobalFeatureBitsForTest(nullptr);
        SetupFilesTest::TearDown();
    }
    // The machine as a terminal server (Windows XP's suite mask tells) or not, and the
    // context opened anew on it.
    void TerminalServer(bool on) {
        Profile().major = 5;
        Profile().minor = 1;
        Profile().suiteMask = WORD(on ? 0x0110 : 0x0100);
        CmnResetSystemCachesForTest();
        ASSERT_NE(ReopenWith(DemoModel()), nullptr);
        settingsIni_ = CmnGetSettingsIniPath(ctx_);
        settingsFolder_ = settingsIni_.substr(0, settingsIni_.rfind(u'\\'));
        MakeDirs(settingsFolder_);
    }
    // The remote machine of the happy path: its Orbek.ini and settings INI with one
    // preset and one quality, one printer-data value and its DEVMODE.
    void DescribeRemote() {
        machine_.File(u"C:\\_vdlx\\Orbek.ini", "[RP]\r\nBidiFlag=1\r\n");
        machine_.File(u"C:\\_vdlx\\" + iniName_,
                      "[RP]\r\nCount=1\r\nPresetList0=C:\\r\\p0.qsd\r\nPresetList0Name=Remote preset\r\n"
                      "PresetList0Comment=From RP\r\nQualityCount=1\r\nQualityList0=C:\\r\\q0.qsq\r\n"
                      "QualityList0Name=Remote quality\r\n");
        machine_.File(u"C:\\r\\p0.qsd", "[RP]\r\n");
        machine_.File(u"C:\\r\\q0.qsq", "[RP]\r\n");
        machine_.Put(u"PrinterData RP", u"RAM", u"01020304");
    }
    // The printer's own Orbek.ini, into which the fetched section is imported.
    std::u16string OrbekIni() {
        WCHAR path[CMN_PATH_CCH];
        return CmnBuildSettingsPath(path, CMN_PATH_CCH, u"Orbek.ini", ctx_);
    }
    std::u16string CopyIni(const std::u16string& section, const std::u16string& key) {
        return Ini(copyIni_, section, key);
    }
    // The calls of the log whose entry is one of those named.
    Names Only(std::initializer_list<const char*> entries) {
        Names out;
        for (const std::string& n : machine_.Names())
            if (std::find(entries.begin(), entries.end(), n) != entries.end()) out.push_back(n);
        return out;
    }
    std::vector<std::vector<std::string>> CallsOf(const std::string& entry) {
        std::vector<std::vector<std::string>> out;
        for (const auto& call : machine_.Calls())
            if (call[0] == entry) out.push_back(call);
        return out;
    }
    bool Loaded() {
        for (const std::string& n : machine_.Names())
            if (n == "Load") return true;
        return false;
    }
    // Every load of the module was followed by its unload.
    bool Freed() {
        int live = 0;
        for (const std::string& n : machine_.Names()) live += n == "Load" ? 1 : n == "Unload" ? -1 : 0;
        return live == 0;
    }

    RemoteMachine machine_;
    std::u16string folder_, iniName_, copyIni_;
};

// Without a terminal server no operation loads the module.
TEST_F(RcfTest, NotATerminalServerLoadsNoModule) {
    TerminalServer(false);
    DescribeRemote();
    BYTE type = 0;
    std::string dm(DmGetDevmodeSize(), '\0');
    EXPECT_EQ(RcfRefresh(ctx_), 0);
    EXPECT_EQ(RcfSyncServerFiles(ctx_), 0);
    EXPECT_EQ(RcfFetchServerDevmode(ctx_, dm.data(), &type), 0);
    EXPECT_FALSE(Loaded());
    EXPECT_EQ(Data(u"NeptoConnection"), "");
}

// The refresh of a served printer: the calls in their order, the files fetched into the
// printer folder, the printer data taken, and the state written.
TEST_F(RcfTest, RefreshFetchesTheServedPrintersConfiguration) {
    DescribeRemote();
    ASSERT_EQ(RcfRefresh(ctx_), 1);
    Names names = machine_.Names();
    Names head(names.begin(), names.begin() + std::min<size_t>(names.size(), 13));
    EXPECT_EQ(head, (Names{"Load", "TolGetServerType", "TolSaveInformationClear", "TolPrintConfigConnectEx",
                           "TolClientOSType", "TolRegFileGetSize", "TolGetDataFile", "TolRegFileGetSize",
                           "TolGetDataFile", "TolRegFileGetSize", "TolGetDataFile", "TolRegFileGetSize",
                           "TolGetDataFile"}));
    Names tail(names.end() - 3, names.end());
    EXPECT_EQ(tail, (Names{"TolPrintConfigDisConnect", "TolSetDevmode", "Unload"}));
    // Between them only the printer-data items, each asked for its size first.
    std::string before;
    for (size_t i = 13; i + 3 < names.size(); ++i) {
        EXPECT_TRUE(names[i] == "TolGetPrinterDataSize" || names[i] == "TolGetPrinterData") << names[i];
        if (names[i] == "TolGetPrinterData") {
            EXPECT_EQ(before, "TolGetPrinterDataSize");
        }
        before = names[i];
    }
    auto files = CallsOf("TolGetDataFile");
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0][2], "%SystemDrive%\\_vdlx\\Orbek.ini");
    EXPECT_EQ(files[0][3], "C:\\_vdlx\\P1\\Orbek.ini");
    EXPECT_EQ(files[1][2], "%SystemDrive%\\_vdlx\\" + testkit::Utf8(iniName_));
    EXPECT_EQ(files[2][2], "C:\\r\\p0.qsd");
    EXPECT_EQ(files[2][3], "C:\\_vdlx\\P1\\p0.qsd");
    EXPECT_EQ(files[3][2], "C:\\r\\q0.qsq");
    EXPECT_EQ(CallsOf("TolSaveInformationClear")[0], (Names{"TolSaveInformationClear", "P1", "18"}));
    EXPECT_EQ(CallsOf("TolSetDevmode")[0],
              (Names{"TolSetDevmode", "18", "P1", testkit::Utf8(DriverFolder()) + "vdlxui.dll", "DrvConvertDevMode",
                     "0", "0"}));
    auto data = CallsOf("TolGetPrinterData");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0], (Names{"TolGetPrinterData", "18", "RP", "PrinterDriverData", "RAM", "4"}));

    EXPECT_EQ(ReadFile(folder_ + u"\\Orbek.ini"), "[RP]\r\nBidiFlag=1\r\n");
    EXPECT_TRUE(Exists(folder_ + u"\\p0.qsd"));
    EXPECT_TRUE(Exists(folder_ + u"\\q0.qsq"));
    EXPECT_EQ(Data(u"RAM"), "\x01\x02\x03\x04");
    DWORD type = 0;
    EXPECT_EQ(Data(u"NeptoConnection", &type), Dword(1));
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(Data(u"NeptoIni"), Dword(1));
    EXPECT_EQ(Data(u"PresetRefresh"), Dword(1));
    EXPECT_EQ(Ini(settingsIni_, u"P1", u"PresetRefresh"), u"1");
    EXPECT_EQ(CopyIni(u"nepto", u"NeptoFlg"), u"1");
    // Refreshed once: the next initialisation leaves it.
    machine_.ClearLog();
    EXPECT_EQ(RcfRefresh(ctx_), 1);
    EXPECT_FALSE(Loaded());
}

// A failure at any step ends the refresh with 0: no state value written, the module
// freed, the connection closed when it was made.
TEST_F(RcfTest, AFailedStepWritesNoStateAndFreesTheModule) {
    const struct {
        const char16_t* entry;
        bool disconnects;
    } cases[] = {{u"TolPrintConfigDisConnect", true},
                 {u"TolSaveInformationClear", false},
                 {u"TolClientOSType", true},
                 {u"TolGetDataFile", true},
                 {u"TolSetDevmode", true}};
    DescribeRemote();
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.entry));
        machine_.ClearLog();
        machine_.Put(u"Fail", c.entry, u"5");
        EXPECT_EQ(RcfRefresh(ctx_), 0);
        machine_.Put(u"Fail", c.entry, u"");
        EXPECT_TRUE(Freed());
        EXPECT_EQ(Only({"TolPrintConfigDisConnect"}).size(), c.disconnects ? 1u : 0u);
        EXPECT_EQ(Data(u"NeptoConnection"), "");
        EXPECT_EQ(Data(u"NeptoIni"), "");
        EXPECT_EQ(CopyIni(u"nepto", u"NeptoFlg"), u"<none>");
    }
}

// Type 19 is cleared as 17 and goes no further; any type but 17-19 does nothing.
TEST_F(RcfTest, ServerTypesDecideWhatIsDone) {
    DescribeRemote();
    const struct {
        int type;
        int refresh, clear;
        Names calls;
    } cases[] = {{19, 0, 0, {"Load", "TolGetServerType", "TolSaveInformationClear", "Unload"}},
                 {17, 0, 1, {"Load", "TolGetServerType", "TolSaveInformationClear", "Unload"}},
                 {3, 0, 0, {"Load", "TolGetServerType", "Unload"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        machine_.Printer(u"P1", c.type, u"RP");
        machine_.ClearLog();
        EXPECT_EQ(RcfClearServerInformation(ctx_), c.clear);
        EXPECT_EQ(machine_.Names(), c.calls);
        if (c.type == 19) {
            EXPECT_EQ(CallsOf("TolSaveInformationClear")[0][2], "17");
        }
        if (c.type == 17) continue;
        machine_.ClearLog();
        EXPECT_EQ(RcfRefresh(ctx_), c.refresh);
        EXPECT_EQ(machine_.Names(), c.calls);
        EXPECT_EQ(Data(u"NeptoConnection"), "");
    }
}

// A remote file of size 0 leaves an empty local file in place of an older copy; the
// import then finds no bidirectional section and deletes the printer's own.
TEST_F(RcfTest, AnEmptyRemoteFileReplacesTheLocalCopy) {
    machine_.Put(u"PrinterData RP", u"RAM", u"01020304");
    WriteFile(folder_ + u"\\Orbek.ini", "[RP]\r\nBidiFlag=1\r\n");
    WriteFile(copyIni_, "[RP]\r\nCount=1\r\nPresetList0=C:\\stale\\old.qsd\r\n");
    const std::u16string localOrbek = OrbekIni();
    PutIni(localOrbek, u"P1", u"BidiFlag", u"1");
    ASSERT_EQ(RcfRefresh(ctx_), 1);
    EXPECT_EQ(Only({"TolGetDataFile"}).size(), 0u);
    EXPECT_TRUE(Exists(folder_ + u"\\Orbek.ini"));
    EXPECT_EQ(ReadFile(folder_ + u"\\Orbek.ini"), "");
    // The settings copy was empty too: only the state written since is in it.
    EXPECT_EQ(CopyIni(u"RP", u"PresetList0"), u"<none>");
    EXPECT_EQ(Only({"TolRegFileGetSize"}).size(), 2u);

    ASSERT_EQ(RcfSyncServerFiles(ctx_), 1);
    EXPECT_EQ(Ini(localOrbek, u"P1", u"BidiFlag"), u"<none>");
}

// Index entries: one without a folder part ends its list, as does a name that is no
// plain file name of this machine.
TEST_F(RcfTest, AnIndexEntryWithoutFolderOrWithABadNameEndsItsList) {
    const struct {
        const char* second;
        const char* fetched;
    } cases[] = {{"p1.qsd", "p0.qsd"},
                 {"C:\\r\\..", "p0.qsd"},
                 {"C:\\r\\CON.qsd", "p0.qsd"},
                 {"C:\\r\\lpt1", "p0.qsd"},
                 {"C:\\r\\", "p0.qsd"},
                 {"C:\\r\\p1.qsd", "p0.qsd p1.qsd p2.qsd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        machine_.ClearLog();
        DeleteFileW(copyIni_.c_str());
        machine_.File(u"C:\\_vdlx\\" + iniName_, std::string("[RP]\r\nCount=3\r\nPresetList0=C:\\r\\p0.qsd\r\n") +
                                                     "PresetList1=" + c.second + "\r\nPresetList2=C:\\r\\p2.qsd\r\n");
        for (const char* p : {"C:\\r\\p0.qsd", "C:\\r\\p1.qsd", "C:\\r\\p2.qsd"}) {
            std::string s = p;
            machine_.File(std::u16string(s.begin(), s.end()), "[RP]\r\n");
        }
        BYTE zero[4] = {};
        SetPrinterDataW(printer_, const_cast<LPWSTR>(u"NeptoConnection"), REG_BINARY, zero, 4);
        ASSERT_EQ(RcfRefresh(ctx_), 1);
        std::string fetched;
        for (const auto& call : CallsOf("TolGetDataFile")) {
            std::string local = call[3].substr(call[3].rfind('\\') + 1);
            if (local.ends_with(".qsd")) fetched += (fetched.empty() ? "" : " ") + local;
        }
        EXPECT_EQ(fetched, c.fetched);
    }
}

// The printer folder is named by the printer's name without the characters a file
// name cannot hold; a name of 260 characters or more is refused.
TEST_F(RcfTest, PrinterFolderTakesTheCleanedName) {
    const struct {
        std::u16string name;
        std::u16string folder;
    } cases[] = {{u"A\\B?C", u"C:\\_vdlx\\ABC"},
                 {u"x\"*/<>|y", u"C:\\_vdlx\\xy"},
                 {u"?", u""},
                 {u"..", u""},
                 {u".", u""},
                 {u"...  ", u""},
                 {u"P. . ", u"C:\\_vdlx\\P"},
                 {u"..\\..\\Windows", u"C:\\_vdlx\\....Windows"},
                 {u"C:P", u""},
                 {u"CON", u""},
                 {u"nul.txt", u""},
                 {u"Lpt9 .ini", u""},
                 {u"COM0", u"C:\\_vdlx\\COM0"},
                 {u"CONSOLE", u"C:\\_vdlx\\CONSOLE"},
                 {std::u16string(259, u'n'), u"C:\\_vdlx\\" + std::u16string(259, u'n')},
                 {std::u16string(260, u'n'), u""}};
    LPWSTR name = CmnGetPrinterName(ctx_);
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.name.substr(0, 20)));
        lstrcpynW(name, c.name.c_str(), STG_PRINTER_NAME_CCH);
        WCHAR folder[RCF_PATH_CCH] = u"junk";
        DWORD n = RcfGetPrinterFolder(folder, ctx_);
        // A folder that does not fit a path is no folder either.
        std::u16string expected = c.folder.size() < RCF_PATH_CCH ? c.folder : u"";
        EXPECT_EQ(std::u16string(folder), expected);
        EXPECT_EQ(n, DWORD(expected.size()));
    }
    // A printer named ".." gets no folder made anywhere.
    lstrcpynW(name, u"..", STG_PRINTER_NAME_CCH);
    EXPECT_EQ(RcfCreatePrinterFolder(ctx_), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    EXPECT_EQ(testkit::EventLogLines(root_).back(),
              "VDLX\tError\t1\tPrinter set-up did not use the name \"..\" for a file or folder: nothing of it is left "
              "for a file name.");
    EXPECT_FALSE(Exists(u"C:\\Orbek.ini"));
    lstrcpynW(name, u"P1", STG_PRINTER_NAME_CCH);
    WCHAR clean[8] = u"a|b";
    EXPECT_EQ(RcfCleanFileName(clean, 3), 0);
    EXPECT_EQ(std::u16string(clean), u"a|b");
    EXPECT_EQ(RcfCleanFileName(clean, 4), 1);
    EXPECT_EQ(std::u16string(clean), u"ab");
}

// Every name set-up turns into a file or folder name: cleaned as Windows would keep
// it, refused with a reason when it could climb out of its folder or name a device.
TEST_F(RcfTest, NamesMadeIntoFileNamesAreCleanedOrRefusedWithAReason) {
    const struct {
        std::u16string name;
        const char16_t* safe;  // null: refused
        bool usableAsItStands;
    } cases[] = {{u"Printer 1", u"Printer 1", true},
                 {u"a..b.qsd", u"a..b.qsd", true},
                 {u"x\"*/<>?\\|y", u"xy", false},
                 {u"name. .", u"name", false},
                 {u"", nullptr, false},
                 {u".", nullptr, false},
                 {u"..", nullptr, false},
                 {u" . ", nullptr, false},
                 {u"a:b", nullptr, false},
                 {u"file.qsd:stream", nullptr, false},
                 {u"aux", nullptr, false},
                 {u"PRN.qsd", nullptr, false},
                 {u"com7.a.b", nullptr, false},
                 {u"LPT1 ", nullptr, false},
                 {u"CON ", nullptr, false},
                 {u"COM10", u"COM10", true},
                 {std::u16string(RCF_PATH_CCH, u'n'), nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.name.substr(0, 20)));
        std::vector<WCHAR> buffer(c.name.begin(), c.name.end());
        buffer.push_back(0);
        LPCWSTR why = u"unset";
        int made = InstMakeSafeFileName(buffer.data(), RCF_PATH_CCH, &why);
        EXPECT_EQ(made, c.safe ? 1 : 0);
        if (c.safe) {
            EXPECT_EQ(std::u16string(buffer.data()), c.safe);
            EXPECT_EQ(why, nullptr);
        } else {
            ASSERT_NE(why, nullptr);
            EXPECT_NE(std::u16string(why), u"");
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
        }
        EXPECT_EQ(RcfIsUsableFileName(c.name.c_str()), c.usableAsItStands ? 1 : 0);
    }
}

// The DEVMODE of a served printer (type 18) of the driver's size only; type 17
// reports its type without connecting. An old remote system keeps its files in its
// Windows folder.
TEST_F(RcfTest, DevmodeIsFetchedOnlyFromAServedPrinterOfTheDriversSize) {
    const DWORD size = DmGetDevmodeSize();
    ASSERT_EQ(size, 1236u);
    machine_.Put(u"Printer P1", u"Devmode", u"C:\\dm.bin");
    const struct {
        int type;
        DWORD bytes;
        int result;
        bool connects;
    } cases[] = {{18, size, 1, true}, {18, 1172, 0, true}, {17, size, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        machine_.Printer(u"P1", c.type, u"RP");
        machine_.File(u"C:\\dm.bin", std::string(c.bytes, '\x5a'));
        machine_.ClearLog();
        std::string buffer(size, '\0');
        BYTE type = 0;
        EXPECT_EQ(RcfFetchServerDevmode(ctx_, buffer.data(), &type), c.result);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(buffer, c.result ? std::string(size, '\x5a') : std::string(size, '\0'));
        EXPECT_EQ(Only({"TolPrintConfigConnectEx"}).size(), c.connects ? 1u : 0u);
        EXPECT_EQ(Only({"TolPrintConfigDisConnect"}).size(), c.connects ? 1u : 0u);
        EXPECT_TRUE(Freed());
    }

    machine_.Printer(u"P1", 18, u"RP");
    machine_.Put(u"Machine", u"Major", u"4");
    machine_.Put(u"Machine", u"Platform", u"1");
    machine_.ClearLog();
    ASSERT_EQ(RcfRefresh(ctx_), 1);
    auto sizes = CallsOf("TolRegFileGetSize");
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes[0][2], "%SystemRoot%\\Orbek.ini");
    EXPECT_EQ(sizes[1][2], "%SystemRoot%\\" + testkit::Utf8(iniName_));
}

// The first sync after the refresh applies the fetched settings once: the user lists,
// the presets and qualities moved into the common settings folder, the bidirectional
// section; then the state says applied and later syncs do nothing.
TEST_F(RcfTest, TheFirstSyncAppliesTheFetchedSettingsOnce) {
    DescribeRemote();
    const std::u16string lang = language_;
    machine_.File(u"C:\\_vdlx\\" + iniName_,
                  "[RP]\r\nCount=1\r\nPresetList0=C:\\r\\p0.qsd\r\nPresetList0Name=Remote preset\r\n"
                  "PresetList0Comment=From RP\r\nQualityCount=1\r\nQualityList0=C:\\r\\q0.qsq\r\n"
                  "QualityList0Name=Remote quality\r\n[" +
                      testkit::Utf8(lang) + "]\r\nFreeSizeCount=1\r\n[" + testkit::Utf8(FreeSizeSection(0)) +
                      "]\r\n" + testkit::Utf8(Key(915)) + "=Remote size\r\n");
    ASSERT_EQ(RcfRefresh(ctx_), 1);
    machine_.ClearLog();
    ASSERT_EQ(RcfSyncServerFiles(ctx_), 1);
    EXPECT_EQ(Only({"TolPrintConfigConnectEx", "TolRegFileGetSize", "TolGetPrinterDataSize"}).size(), 0u);
    EXPECT_TRUE(Freed());
    EXPECT_EQ(Ini(settingsIni_, lang, u"FreeSizeCount"), u"1");
    EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(0), Key(915)), u"Remote size");
    WCHAR common[RCF_PATH_CCH];
    ASSERT_NE(CmnGetCommonSettingsFolder(common, RCF_PATH_CCH, ctx_), 0u);
    EXPECT_EQ(Ini(settingsIni_, u"P1", u"PresetList0"), std::u16string(common) + u"\\p0.qsd");
    EXPECT_EQ(Ini(settingsIni_, u"P1", u"PresetList0Name"), u"Remote preset");
    EXPECT_EQ(Ini(settingsIni_, u"P1", u"PresetList0Comment"), u"From RP");
    EXPECT_EQ(Ini(settingsIni_, u"P1", u"QualityList0"), std::u16string(common) + u"\\q0.qsq");
    EXPECT_EQ(Ini(settingsIni_, u"P1", u"QualityList0Name"), u"Remote quality");
    EXPECT_TRUE(Exists(std::u16string(common) + u"\\p0.qsd"));
    EXPECT_EQ(Ini(OrbekIni(), u"P1", u"BidiFlag"), u"1");
    EXPECT_EQ(Ini(OrbekIni(), u"P1", u"BidiExFlag"), u"1");
    EXPECT_EQ(Data(u"NeptoIni"), Dword(2));
    EXPECT_EQ(CopyIni(u"nepto", u"NeptoFlg"), u"2");

    machine_.ClearLog();
    EXPECT_EQ(RcfSyncServerFiles(ctx_), 0);
    EXPECT_FALSE(Loaded());
}

// The shared settings INI of the common settings folder is every user's: the server's
// settings are not applied to it, and the fetched files keep waiting.
TEST_F(RcfTest, TheSharedSettingsIniTakesNoServerSettings) {
    DescribeRemote();
    ASSERT_EQ(RcfRefresh(ctx_), 1);
    SettingsContext* shared = Keep(0, STG_MODE_UI | STG_MODE_CONVERSION);
    ASSERT_NE(shared, nullptr);
    const std::u16string sharedIni = CmnGetSettingsIniPath(shared);
    ASSERT_NE(sharedIni, settingsIni_);
    EXPECT_EQ(RcfSyncServerFiles(shared), 0);
    EXPECT_EQ(Ini(sharedIni, u"P1", u"PresetList0"), u"<none>");
    EXPECT_EQ(Data(u"NeptoIni"), Dword(1));
    EXPECT_EQ(CopyIni(u"nepto", u"NeptoFlg"), u"1");
    EXPECT_EQ(RcfSyncServerFiles(ctx_), 1);
}

// The sync waits for current install stamps: stale ones are renewed first, and a
// printer whose stamps cannot be compared is left alone.
TEST_F(RcfTest, TheSyncWaitsForCurrentInstallStamps) {
    DescribeRemote();
    ASSERT_EQ(RcfRefresh(ctx_), 1);
    RcfSetStampCheck(StampCheck);
    g_stampAnswer = 0;
    g_stampCode = 0;
    EXPECT_EQ(RcfSyncServerFiles(ctx_), 0);
    EXPECT_EQ(Data(u"NeptoIni"), Dword(1));
    g_stampAnswer = 1;
    g_stampCode = 2;
    EXPECT_EQ(RcfSyncServerFiles(ctx_), 0);
    g_stampCode = 1;
    EXPECT_EQ(RcfSyncServerFiles(ctx_), 1);
    EXPECT_EQ(Data(u"NeptoIni"), Dword(2));
}

// A printer initialised on the terminal server fetches its configuration through the
// module; an added connection then clears the module's saved information.
TEST_F(RcfTest, InitialisingAPrinterRefreshesItOnce) {
    DescribeRemote();
    ASSERT_TRUE(InstInitializePrinter(printer_, nullptr, 1));
    EXPECT_EQ(Data(u"NeptoConnection"), Dword(1));
    EXPECT_EQ(Data(u"NeptoIni"), Dword(1));
    EXPECT_EQ(Only({"TolSetDevmode"}).size(), 1u);
    machine_.ClearLog();
    ASSERT_TRUE(InstInitializePrinter(printer_, nullptr, 2));
    EXPECT_EQ(Only({"TolSaveInformationClear", "TolPrintConfigConnectEx"}), Names{"TolSaveInformationClear"});
}

// With feature 7 off and feature 0 on, the older module and its refresh: connected
// without server data, the files fetched into the common folder's "vdlx" and imported
// at once, no DEVMODE set, and only "NeptoConnection" records it.
TEST_F(RcfTest, TheLegacyRefreshUsesTheOlderModule) {
    DescribeRemote();
    const DWORD older[4] = {0x1, 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(older);
    ASSERT_TRUE(machine_.Install(u"C:\\Windows\\system32\\DAVEZER.dll"));
    ASSERT_TRUE(RemoteMachine::SwitchOn(u"NEPTO_FLG"));
    EXPECT_EQ(RcfDispatchRefresh(7, 0, ctx_), 0);
    EXPECT_FALSE(Loaded());
    ASSERT_EQ(RcfDispatchRefresh(0, 0, ctx_), 1);
    EXPECT_EQ(Only({"TolSaveInformationClear", "TolPrintConfigConnect", "TolPrintConfigConnectEx", "TolSetDevmode",
                    "TolPrintConfigDisConnect"}),
              (Names{"TolSaveInformationClear", "TolPrintConfigConnect", "TolPrintConfigDisConnect"}));
    auto files = CallsOf("TolGetDataFile");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0][3], "C:\\_vdlx\\vdlx\\Orbek.ini");
    EXPECT_EQ(Ini(OrbekIni(), u"P1", u"BidiFlag"), u"1");
    EXPECT_EQ(Data(u"RAM"), "\x01\x02\x03\x04");
    EXPECT_EQ(Data(u"NeptoConnection"), Dword(1));
    EXPECT_EQ(Data(u"NeptoIni"), "");
    EXPECT_TRUE(Freed());
}

// The printer of a print server on a terminal server, as the spooler and an
// application meet it: initialised, then its document sheet opened twice.
class RcfSheetTest : public uitest::SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        ASSERT_TRUE(machine_.Install());
        ASSERT_TRUE(RemoteMachine::SwitchOn());
        machine_.Printer(u"P1", 18, u"RP");
        Profile().major = 5;
        Profile().minor = 1;
        Profile().suiteMask = 0x0110;
        CmnResetSystemCachesForTest();
    }
    // The document sheet's INIT and DESTROY; fn sees the sheet's context.
    template <class Fn>
    void WithDocumentSheet(Fn fn) {
        SheetRecorder sheet;
        DOCUMENTPROPERTYHEADER header = DocumentHeader();
        PROPSHEETUI_INFO info = Info(&sheet, &header);
        ASSERT_EQ(UiDocumentPropertySheets(&info, 0), 1);
        ASSERT_NE(ContextOf(info), nullptr);
        fn(ContextOf(info));
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        UiDocumentPropertySheets(&info, 0);
    }

    RemoteMachine machine_;
};

TEST_F(RcfSheetTest, TheServersSettingsAreFetchedAtInitialisationAndAppliedByTheFirstDocumentSheet) {
    SettingsContext* probe = Keep(0, STG_MODE_UI);
    ASSERT_NE(probe, nullptr);
    std::u16string settingsIni = CmnGetSettingsIniPath(probe);
    std::u16string iniName = settingsIni.substr(settingsIni.rfind(u'\\') + 1);
    machine_.File(u"C:\\_vdlx\\Orbek.ini", "[RP]\r\nBidiFlag=1\r\n");
    machine_.File(u"C:\\_vdlx\\" + iniName,
                  "[RP]\r\nCount=1\r\nPresetList0=C:\\r\\p0.qsd\r\nPresetList0Name=Remote preset\r\n");
    machine_.File(u"C:\\r\\p0.qsd", "[RP]\r\n");
    machine_.Put(u"PrinterData RP", u"RAM", u"00010000");

    // Set up as the spooler's initialisation does: the set-up, then the install stamp.
    ASSERT_TRUE(InstInitializePrinter(printer_, nullptr, 1));
    ASSERT_TRUE(InstWriteInstallStamp(printer_, 1, 2));
    machine_.ClearLog();
    WithDocumentSheet([&](SettingsContext* ctx) {
        WCHAR value[64] = {};
        GetPrivateProfileStringW(u"P1", u"PresetList0Name", u"", value, 64, CmnGetSettingsIniPath(ctx));
        EXPECT_EQ(std::u16string(value), u"Remote preset");
        EXPECT_EQ(StgGetItemValue(ctx, 10012, nullptr), 0x100u);
    });
    EXPECT_EQ(machine_.Names(), (Names{"Load", "TolGetServerType", "Unload"}));
    DWORD applied = 0, type = 0, needed = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(u"NeptoIni"), &type, reinterpret_cast<BYTE*>(&applied), 4, &needed);
    EXPECT_EQ(applied, 2u);
    EXPECT_TRUE(Exists(u"C:\\_vdlx\\p0.qsd"));

    // Applied once: the next sheet leaves the module alone.
    machine_.ClearLog();
    WithDocumentSheet([](SettingsContext*) {});
    EXPECT_TRUE(machine_.Names().empty());
}

}  // namespace
