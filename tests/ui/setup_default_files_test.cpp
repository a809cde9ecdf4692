// The files that come with the driver: the model INI's install list, the default
// qualities and presets, the preset refresh of the sheets and the settings template.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/setup_files_fixture.h"
#include "ui/setup/inst_install.h"

namespace {

using uitest::SetupFilesTest;

class DefaultFilesTest : public SetupFilesTest {
protected:
    void SetUp() override {
        SetupFilesTest::SetUp();
        section_ = CmnGetPrinterName(ctx_);
        list_ = settingsFolder_ + u"\\List.qst";
    }
    void TearDown() override {
        plattest::SetIdleHook({});
        plattest::ResetProfile();
        ExtSetModuleTableForTest(nullptr, 0);
        SetupFilesTest::TearDown();
    }
    std::u16string ListValue(const std::u16string& key) { return Ini(settingsIni_, section_, key); }
    std::u16string Target(const std::u16string& name) { return settingsFolder_ + u"\\" + name; }
    int Import(DWORD flags) {
        std::u16string list = list_, language = language_;
        return InstImportDefaultQualities(list.c_str(), language.c_str(), flags, ctx_);
    }
    // Two quality files of the driver folder, the second without a name.
    void TwoQualityFiles() {
        PutKeys(list_, language_,
                {{u"NumDefqualityfiles", u"2"}, {u"Defqualityfiles1", u"Q1.qsq"}, {u"Defqualityfiles2", u"Q2.qsq"}});
        PutKeys(DriverFolder() + u"Q1.qsq", language_, {{u"qualityname", u"Fine"}});
        PutKeys(DriverFolder() + u"Q2.qsq", language_, {{u"other", u"1"}});
    }
    size_t Boxes() { return plattest::MessageBoxLog().size(); }

    std::u16string section_, list_;
};

TEST_F(DefaultFilesTest, QualitiesAreAddedToTheListUnderTheirNames) {
    TwoQualityFiles();
    PutIni(settingsIni_, section_, u"QualityCount", u"5");
    EXPECT_EQ(Import(PRS_IMPORT_ADD), 1);
    EXPECT_EQ(ListValue(u"QualityCount"), u"2");
    EXPECT_EQ(ListValue(u"QualityList0"), Target(u"Q1.qsr"));
    EXPECT_EQ(ListValue(u"QualityList0Name"), u"Fine");
    EXPECT_EQ(ListValue(u"QualityList1"), Target(u"Q2.qsr"));
    EXPECT_EQ(ListValue(u"QualityList1Name"), u"NoName");
    // Without the copy flag nothing is copied.
    EXPECT_FALSE(Exists(Target(u"Q1.qsr")));
}

TEST_F(DefaultFilesTest, QualityImportWithoutFilesStillResetsTheList) {
    // No count: success, and the list is still reset.
    PutIni(list_, language_, u"Other", u"1");
    PutIni(settingsIni_, section_, u"QualityCount", u"5");
    EXPECT_EQ(Import(PRS_IMPORT_ADD), 1);
    EXPECT_EQ(ListValue(u"QualityCount"), u"0");
    PutIni(list_, language_, u"NumDefqualityfiles", u"0");
    EXPECT_EQ(Import(PRS_IMPORT_ADD | PRS_IMPORT_REFRESH), 1);
    EXPECT_EQ(ListValue(u"QualityCount"), u"0");
}

// An installation copies a missing quality file under its "qsr" name and marks the list.
TEST_F(DefaultFilesTest, InstalledQualitiesAreCopiedAndTheListMarked) {
    TwoQualityFiles();
    EXPECT_EQ(Import(PRS_IMPORT_REFRESH | PRS_IMPORT_INSTALL), 1);
    EXPECT_TRUE(Exists(Target(u"Q1.qsr")));
    EXPECT_TRUE(Exists(Target(u"Q2.qsr")));
    EXPECT_EQ(Ini(Target(u"Q1.qsr"), language_, u"qualityname"), u"Fine");
    EXPECT_EQ(Ini(list_, language_, u"DrvInstQualityDone"), u"1");
    EXPECT_EQ(ListValue(u"QualityCount"), u"<none>");
    // The delete flag takes the copies away again.
    EXPECT_EQ(Import(PRS_IMPORT_DELETE), 1);
    EXPECT_FALSE(Exists(Target(u"Q1.qsr")));
}

// Each listed file goes where its form names; a missing entry is skipped, and a name
// that leaves its folder or names a drive of its own is refused.
TEST_F(DefaultFilesTest, InstallListCopiesDriverFilesToTheFoldersTheyName) {
    for (const char16_t* name : {u"a.dat", u"b.dat", u"c.dat", u"d.dat", u"e.dat"})
        WriteFile(DriverFolder() + name, testkit::Utf8(name));
    PutKeys(modelIni_, language_,
            {{u"NumInstallfiles", u"6"},
             {u"Installfiles1", u"%sysdir%\\a.dat"},
             {u"Installfiles3", u"%windir%\\b.dat"},
             {u"Installfiles4", u"%sysdir%\\..\\..\\c.dat"},
             {u"Installfiles5", u"C:\\d.dat"},
             {u"Installfiles6", u"%windir%\\sub\\..\\..\\e.dat"}});
    std::u16string model = modelIni_, language = language_;
    EXPECT_EQ(InstInstallFileList(model.c_str(), language.c_str(), ctx_), 1);
    EXPECT_EQ(ReadFile(u"C:\\Windows\\System32\\a.dat"), "a.dat");
    EXPECT_EQ(ReadFile(u"C:\\Windows\\b.dat"), "b.dat");
    EXPECT_FALSE(Exists(u"C:\\c.dat"));
    EXPECT_FALSE(Exists(u"C:\\Windows\\c.dat"));
    EXPECT_FALSE(Exists(u"C:\\d.dat"));
    EXPECT_FALSE(Exists(u"C:\\e.dat"));
}

// Dropping presets is asked first when the caller wants it; Cancel changes nothing.
TEST_F(DefaultFilesTest, DroppedPresetsAreAskedForAndCancelKeepsTheList) {
    // Item 540 refuses preset files whose watermark key is set.
    StgSetItemValue(ctx_, 540, 1);
    const std::string refused = "[" + testkit::Utf8(section_) + "]\r\nqdmFuncSelectWaterMark=1\r\n";
    WriteFile(Target(u"a.qsr"), refused);
    WriteFile(Target(u"b.qsr"), refused);
    auto listed = [&](const std::u16string& path, const std::string& name) {
        WriteFile(path, "[" + testkit::Utf8(language_) + "]\r\nsetname=" + name + "\r\n");
        return path;
    };
    MakeDirs(u"C:\\u");
    PutKeys(list_, language_,
            {{u"NumDeficonfiles", u"3"},
             {u"Deficonfiles1", listed(u"C:\\u\\first.qsd", "first")},
             {u"Deficonfiles2", listed(u"C:\\u\\a.qsd", "a")},
             {u"Deficonfiles3", listed(u"C:\\u\\new.qsd", "new")}});
    PutIni(settingsIni_, section_, u"DefaultQst", list_);
    auto presets = [&] {
        std::vector<std::u16string> out;
        for (int i = 0; i < PrsGetPresetCount(ctx_); ++i) out.push_back(ListValue(u"PresetList" + Number(i)));
        return out;
    };
    auto reset = [&] {
        PrsClearPresetList(ctx_);
        for (const char16_t* name : {u"a.qsr", u"b.qsr", u"c"})
            ASSERT_TRUE(PrsAddPresetListEntry(ctx_, Target(name).c_str(), name, u""));
    };
    const std::vector<std::u16string> before = {Target(u"a.qsr"), Target(u"b.qsr"), Target(u"c")};
    const std::vector<std::u16string> after = {Target(u"b.qsr"), Target(u"c"), Target(u"new.qsr")};

    reset();
    plattest::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(InstInstallDefaultPresets(ctx_, 1), 0);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(plattest::MessageBoxLog()[0].type & MB_TYPEMASK, UINT(MB_OKCANCEL));
    EXPECT_EQ(presets(), before);

    plattest::QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(InstInstallDefaultPresets(ctx_, 1), 1);
    EXPECT_EQ(Boxes(), 2u);
    EXPECT_EQ(presets(), after);

    // Without the low byte nothing is asked.
    reset();
    EXPECT_EQ(InstInstallDefaultPresets(ctx_, 0x100), 1);
    EXPECT_EQ(Boxes(), 2u);
    EXPECT_EQ(presets(), after);
}

// The refresh runs once per printer; a connection whose package was installed and a
// terminal server's document defaults never run it.
TEST_F(DefaultFilesTest, PresetRefreshRunsOncePerPrinter) {
    const struct {
        const char* name;
        DWORD type;
        const char16_t* pack;     // "PackInstallDone" (null: missing)
        const char16_t* refresh;  // "PresetRefresh" (null: missing)
        bool terminalServer;
        size_t boxes;
        bool marked;
    } cases[] = {{"connection with its package", 2, u"1", nullptr, false, 0, false},
                 {"refreshed already", 1, nullptr, u"1", false, 0, false},
                 {"initialisation", 1, nullptr, nullptr, false, 0, true},
                 {"connection", 2, nullptr, nullptr, false, 1, true},
                 {"connection on a terminal server", 2, nullptr, nullptr, true, 0, false},
                 {"defaults on a terminal server", 0, nullptr, nullptr, true, 0, false},
                 {"defaults with the package installed", 0, u"1", u"0", true, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(settingsIni_.c_str());
        BYTE zero[4] = {};
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PresetRefresh"), REG_BINARY, zero, 4),
                  DWORD(ERROR_SUCCESS));
        if (c.pack) PutIni(settingsIni_, section_, u"PackInstallDone", c.pack);
        if (c.refresh) PutIni(settingsIni_, section_, u"PresetRefresh", c.refresh);
        // On Windows XP the suite mask tells a terminal server.
        plattest::Profile().major = 5;
        plattest::Profile().minor = 1;
        plattest::Profile().suiteMask = WORD(c.terminalServer ? 0x0110 : 0x0100);
        CmnResetSystemCachesForTest();
        const size_t boxes = Boxes();
        EXPECT_EQ(InstRefreshPresets(ctx_, c.type), 1);
        EXPECT_EQ(Boxes() - boxes, c.boxes);
        DWORD type = 0;
        EXPECT_EQ(Data(u"PresetRefresh", &type), c.marked ? std::string("\1\0\0\0", 4) : std::string(4, '\0'));
        EXPECT_EQ(type, DWORD(REG_BINARY));
        EXPECT_EQ(ListValue(u"PresetRefresh"), c.marked ? u"1" : c.refresh ? c.refresh : u"<none>");
    }
}

// The document defaults ask through the options dialog; a dialog that leaves the
// options as they were leaves the refresh for next time.
TEST_F(DefaultFilesTest, PresetRefreshOfTheDefaultsAsksThroughTheOptionsDialog) {
    plattest::SetIdleHook([](const plattest::IdleEvent& e) {
        if (e.kind == 0 && e.dialog) SendMessageW(e.dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(InstRefreshPresets(ctx_, 0), 1);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(plattest::MessageBoxLog()[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(ListValue(u"PresetRefresh"), u"<none>");
    EXPECT_EQ(ctx_->state->optionPageAtStart, 0);
}

// The name a settings-file transfer ran under.
std::u16string g_transferName;
int RecordTransfer(SettingsContext* ctx, int32_t event, void*, void*) {
    if (event == EXT_EVENT_SETTINGS_FILE_DONE) g_transferName = CmnGetPrinterName(ctx);
    return 0;
}
const FeatureModule kTransferRecorder[] = {{0, nullptr, nullptr, nullptr, RecordTransfer}};

// A plain transfer of the template runs under the driver's name; another keeps the
// printer's.
TEST_F(DefaultFilesTest, SettingsTemplateIsTransferredUnderTheDriversName) {
    ExtSetModuleTableForTest(kTransferRecorder, 1);
    SettingsContext* ctx = Open(0, STG_MODE_UI);
    ASSERT_NE(ctx, nullptr);
    open_.push_back(ctx);
    const std::u16string name = CmnGetPrinterName(ctx);
    const std::u16string driver = CmnGetDriverName(ctx);
    ASSERT_NE(name, driver);
    const struct {
        DWORD flags;
        std::u16string during;
    } cases[] = {{PRS_WRITE, driver}, {PRS_WRITE | PRS_QUIET, driver}, {PRS_WRITE | PRS_STAMP, name}};
    for (const auto& c : cases) {
        g_transferName.clear();
        EXPECT_EQ(InstSaveSettingsTemplate(printer_, nullptr, c.flags, ctx), 1) << c.flags;
        EXPECT_EQ(g_transferName, c.during) << c.flags;
        EXPECT_EQ(std::u16string(CmnGetPrinterName(ctx)), name);
    }
    EXPECT_TRUE(Exists(settingsFolder_ + u"\\Zanth.txt"));
    ExtSetModuleTableForTest(nullptr, 0);
}

}  // namespace
