// Install-time display defaults from "Vinsk.ini" and the user's locale, the language of
// the user's locale, and the install keys copied from the model INI.
#include <gtest/gtest.h>

#include <string>
#include <sys/inotify.h>
#include <unistd.h>

#include "tests/ui/ui_fixture.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/ui_language.h"

namespace {

using uitest::UiContextTest;

class DisplayDefaultsTest : public UiContextTest {
protected:
    void TearDown() override {
        plattest::ResetProfile();
        UiContextTest::TearDown();
    }

    // "Vinsk.ini" of the context's settings folder, which set-up has made.
    std::u16string Vinsk(SettingsContext* ctx) {
        WCHAR path[CMN_PATH_CCH] = {};
        CmnBuildSettingsPath(path, CMN_PATH_CCH, u"Vinsk.ini", ctx);
        std::u16string file = path;
        if (!file.empty()) MakeDirs(file.substr(0, file.rfind(u'\\')));
        return file;
    }
    // A key of an INI file ("<none>" when missing).
    static std::u16string Ini(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
        WCHAR value[300];
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", value, 300, file.c_str());
        return value;
    }
    static void PutIni(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                       const std::u16string& value) {
        ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()));
    }
    uint64_t Item(SettingsContext* ctx, WORD id) { return StgGetItemValue(ctx, id, nullptr); }

    // A context on a printer whose driver names a help file of the given language code
    // (the language of its UI resources).
    SettingsContext* ContextWithHelpLanguage(const std::u16string& code) {
        std::u16string help = u"VDLXHLP" + code + u".HLP";
        std::u16string driver = u"VDLX Driver " + code;
        WriteFile(DriverFolder() + help, "help");
        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        di.pName = driver.data();
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
        di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
        di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
        di.pHelpFile = help.data();
        EXPECT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES));
        HANDLE printer = AddPrinterOf(u"P" + code, driver);
        if (!printer) return nullptr;
        SettingsContext* ctx = Open(0, STG_MODE_UI, printer);
        if (ctx) open_.push_back(ctx);
        return ctx;
    }
};

// A locale with a sublanguage matches only a row of that sublanguage: the rows of
// sublanguage 0 stand for the neutral locale of their language alone.
TEST_F(DisplayDefaultsTest, UserLocaleLanguageIsTheFirstRowOfItsSublanguage) {
    const struct {
        LCID lcid;
        WORD language;
    } cases[] = {
        {0x0804, 16},      // zh-CN: the row of sublanguage 2
        {0x0404, 17},      // zh-TW: the row of sublanguage 1
        {0x0411, 0xffff},  // ja-JP: the "jp" row has sublanguage 0
        {0x0409, 0xffff},  // en-US
        {0x0007, 4},       // neutral German
        {0x0009, 1},       // neutral English
        {0x0004, 16},      // neutral Chinese: the first row of the language
        {0x0C04, 0xffff},  // zh-HK: no row of sublanguage 3
        {0x0408, 0xffff},  // Greek: no row
    };
    for (const auto& c : cases) {
        plattest::Profile().lcid = c.lcid;
        EXPECT_EQ(UiGetUserDefaultLanguage(), c.language) << std::hex << c.lcid;
        EXPECT_EQ(UiLanguageFromLcid(c.lcid), c.language) << std::hex << c.lcid;
    }
}

// The help file's two letters before the extension, in any case, name the resources'
// language; a name without a known code is "us".
TEST_F(DisplayDefaultsTest, ResourceLanguageComesFromTheHelpFileName) {
    const struct {
        const char16_t* code;
        WORD index;
        const char16_t* name;
    } cases[] = {{u"US", 1, u"us"}, {u"jp", 0, u"jp"}, {u"Gm", 4, u"gm"}, {u"xx", 1, u"us"}};
    for (const auto& c : cases) {
        SettingsContext* ctx = ContextWithHelpLanguage(c.code);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(UiGetResourceLanguageIndex(ctx), c.index) << testkit::Utf8(c.code);
        EXPECT_EQ(std::u16string(UiGetResourceLanguageCode(ctx)), c.name) << testkit::Utf8(c.code);
    }
    EXPECT_EQ(UiGetLanguagePrimaryId(16), 0x04);
    EXPECT_EQ(UiGetLanguagePrimaryId(0), 0x11);
}

// The country code's first digit decides paper, unit and locale class; a language the
// table does not know falls back on the UI resources' language.
TEST_F(DisplayDefaultsTest, LocaleDefaultsComeFromTheUsersCountryCode) {
    const struct {
        LCID lcid;  // its country code
        WORD language, paper, unit, localeClass;
    } cases[] = {
        {0x0409, 1, 1, 1, 1},  // 1
        {0x1009, 1, 1, 1, 2},  // 2
        {0x080A, 1, 1, 1, 5},  // 52; a locale with a sublanguage has no row: the resources' "us"
        {0x0416, 1, 1, 1, 5},  // 55
        {0x0407, 1, 9, 0, 0},  // 49
        {0x0809, 1, 9, 0, 0},  // 44
        {0x0408, 1, 9, 0, 0},  // 30, a language without a row: the resources' "us"
    };
    for (const auto& c : cases) {
        plattest::Profile().lcid = c.lcid;
        ctx_->state->install = {};
        EXPECT_EQ(InstGetLocaleDefaults(u"P1", ctx_), 1);
        const auto& values = ctx_->state->install;
        EXPECT_EQ(values.displayLanguage, c.language) << std::hex << c.lcid;
        EXPECT_EQ(values.defaultPaper, c.paper) << std::hex << c.lcid;
        EXPECT_EQ(values.displayUnit, c.unit) << std::hex << c.lcid;
        EXPECT_EQ(values.localeClass, c.localeClass) << std::hex << c.lcid;
    }
}

TEST_F(DisplayDefaultsTest, InstallersValuesAreTakenOverOnce) {
    const std::u16string vinsk = Vinsk(ctx_);
    ASSERT_FALSE(vinsk.empty());
    const std::pair<const char16_t*, const char16_t*> keys[] = {
        {u"VdlxInstDone", u"0"}, {u"DispLang", u"3"},    {u"DefPaper", u"1"},
        {u"DefUnit", u"1"},      {u"UserCode", u"1"},    {u"UserCodeFIX", u"1"},
        {u"UserCodeString", u"12345678"},
    };
    for (const auto& [key, value] : keys) PutIni(vinsk, u"P1", key, value);
    ctx_->modelRecord->modelVariant = 1;
    plattest::Profile().lcid = 0x0407;  // German: the installer's values win over it

    InstLoadDisplayDefaults(u"P1", ctx_);
    EXPECT_EQ(Item(ctx_, QDV_qdmLogCodeUse), 1u);
    EXPECT_EQ(Text(QDV_qdmLogCode), u"12345678");
    EXPECT_EQ(DmGetContextDevmode(ctx_)[1228], 1);
    EXPECT_EQ(Ini(vinsk, u"P1", u"VdlxInstDone"), u"1");
    // The UI resources are English: the display language follows them.
    EXPECT_EQ(Item(ctx_, QDV_qdmLanguageID), 1u);
    EXPECT_EQ(Item(ctx_, QDV_qdmDspLanguageID), 1u);
    EXPECT_EQ(Ini(vinsk, u"P1", u"DispLang"), u"1");
    EXPECT_EQ(Item(ctx_, QDV_dmPaperSize), 1u);
    EXPECT_EQ(Item(ctx_, QDV_qdmDspUnit), 1u);
    EXPECT_EQ(Item(ctx_, QDV_qdmLocaleID), 0u);  // the locale's own class

    // Taken over: the next time the locale decides, and what it decided is written.
    StgSetItemValue(ctx_, QDV_qdmLogCodeUse, 0);
    InstLoadDisplayDefaults(u"P1", ctx_);
    EXPECT_EQ(Item(ctx_, QDV_qdmLogCodeUse), 0u);
    EXPECT_EQ(Item(ctx_, QDV_dmPaperSize), 9u);
    EXPECT_EQ(Item(ctx_, QDV_qdmDspUnit), 0u);
    EXPECT_EQ(Ini(vinsk, u"P1", u"DefPaper"), u"9");
    EXPECT_EQ(Ini(vinsk, u"P1", u"DefUnit"), u"0");
}

TEST_F(DisplayDefaultsTest, ValuesWithoutDisplayLanguageAreNotTakenOver) {
    const std::u16string vinsk = Vinsk(ctx_);
    for (const auto& [key, value] : {std::pair{u"VdlxInstDone", u"0"}, {u"DefPaper", u"9"}, {u"DefUnit", u"0"},
                                     {u"UserCode", u"1"}, {u"UserCodeString", u"777"}})
        PutIni(vinsk, u"P1", key, value);
    ctx_->modelRecord->modelVariant = 1;
    plattest::Profile().lcid = 0x1009;  // Canada

    EXPECT_EQ(InstLoadInstallDefaults(u"P1", ctx_), 0);
    InstLoadDisplayDefaults(u"P1", ctx_);
    EXPECT_EQ(Item(ctx_, QDV_qdmLogCodeUse), 0u);
    EXPECT_EQ(Text(QDV_qdmLogCode), u"");
    EXPECT_EQ(Ini(vinsk, u"P1", u"VdlxInstDone"), u"0");
    EXPECT_EQ(Ini(vinsk, u"P1", u"DispLang"), u"1");
    EXPECT_EQ(Ini(vinsk, u"P1", u"DefPaper"), u"1");
    EXPECT_EQ(Ini(vinsk, u"P1", u"DefUnit"), u"1");
    EXPECT_EQ(Item(ctx_, QDV_dmPaperSize), 1u);
    EXPECT_EQ(Item(ctx_, QDV_qdmLocaleID), 2u);
}

TEST_F(DisplayDefaultsTest, MissingVinskIsCreatedWithTheLocaleDefaults) {
    const std::u16string vinsk = Vinsk(ctx_);
    ASSERT_EQ(GetFileAttributesW(vinsk.c_str()), INVALID_FILE_ATTRIBUTES);
    ctx_->modelRecord->modelVariant = 1;
    plattest::Profile().lcid = 0x0409;
    EXPECT_EQ(InstLoadInstallDefaults(u"P1", ctx_), 0);
    InstLoadDisplayDefaults(u"P1", ctx_);
    EXPECT_EQ(Ini(vinsk, u"P1", u"DispLang"), u"1");
    EXPECT_EQ(Ini(vinsk, u"P1", u"DefPaper"), u"1");
    EXPECT_EQ(Ini(vinsk, u"P1", u"DefUnit"), u"1");
    EXPECT_EQ(Ini(vinsk, u"P1", u"VdlxInstDone"), u"<none>");
    EXPECT_EQ(Item(ctx_, QDV_dmPaperSize), 1u);
    EXPECT_EQ(Item(ctx_, QDV_qdmLocaleID), 1u);
}

// Japanese UI resources bring A4 and millimetres with them, whatever the locale said; a
// model without a variant always starts on A4.
TEST_F(DisplayDefaultsTest, JapaneseResourcesAndModelsWithoutVariantTakeA4) {
    SettingsContext* ctx = ContextWithHelpLanguage(u"jp");
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(UiGetResourceLanguageIndex(ctx), 0);
    const std::u16string vinsk = Vinsk(ctx);
    const std::u16string section = CmnGetPrinterName(ctx);
    for (const auto& [key, value] :
         {std::pair{u"VdlxInstDone", u"0"}, {u"DispLang", u"3"}, {u"DefPaper", u"1"}, {u"DefUnit", u"1"}})
        PutIni(vinsk, section, key, value);
    ctx->modelRecord->modelVariant = 1;
    plattest::Profile().lcid = 0x0409;

    InstLoadDisplayDefaults(section.c_str(), ctx);
    EXPECT_EQ(Ini(vinsk, section, u"DispLang"), u"0");
    EXPECT_EQ(Ini(vinsk, section, u"DefPaper"), u"9");
    EXPECT_EQ(Ini(vinsk, section, u"DefUnit"), u"0");
    EXPECT_EQ(Item(ctx, QDV_qdmLanguageID), 0u);
    EXPECT_EQ(Item(ctx, QDV_qdmDspLanguageID), 0u);
    EXPECT_EQ(Item(ctx, QDV_qdmDspUnit), 0u);
    EXPECT_EQ(Item(ctx, QDV_dmPaperSize), 9u);
    EXPECT_EQ(Item(ctx, QDV_qdmLocaleID), 1u);

    // The English printer with a US locale but a model without a variant.
    ctx_->modelRecord->modelVariant = 0;
    InstLoadDisplayDefaults(u"P1", ctx_);
    EXPECT_EQ(Ini(Vinsk(ctx_), u"P1", u"DefPaper"), u"9");
    EXPECT_EQ(Item(ctx_, QDV_dmPaperSize), 9u);
    EXPECT_EQ(Item(ctx_, QDV_qdmDspUnit), 1u);
}

TEST_F(DisplayDefaultsTest, DisplayDefaultsAreWrittenAsAnInstallersAndTakenBack) {
    const std::u16string vinsk = Vinsk(ctx_);
    StgSetItemValue(ctx_, QDV_qdmLanguageID, 4);
    StgSetItemValue(ctx_, QDV_qdmLocaleID, 5);
    StgSetItemValue(ctx_, QDV_qdmDspUnit, 1);
    StgSetItemValue(ctx_, QDV_qdmLogCodeUse, 1);
    PutText(QDV_qdmLogCode, u"4321");
    EXPECT_EQ(InstWriteDisplayDefaults(u"P1", ctx_), 1);
    EXPECT_EQ(Ini(vinsk, u"P1", u"DispLang"), u"4");
    EXPECT_EQ(Ini(vinsk, u"P1", u"DefPaper"), u"1");
    EXPECT_EQ(Ini(vinsk, u"P1", u"DefUnit"), u"1");
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCode"), u"1");
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCodeFIX"), u"1");
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCodeString"), u"4321");
    EXPECT_EQ(Ini(vinsk, u"P1", u"VdlxInstDone"), u"1");
    EXPECT_EQ(ctx_->state->install.displayLanguage, 4);
    EXPECT_EQ(std::u16string(ctx_->state->install.userCode), u"4321");

    StgSetItemValue(ctx_, QDV_qdmLocaleID, 0);
    StgSetItemValue(ctx_, QDV_qdmLogCodeUse, 0);
    EXPECT_EQ(InstWriteDisplayDefaults(u"P1", ctx_), 1);
    EXPECT_EQ(Ini(vinsk, u"P1", u"DefPaper"), u"9");
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCode"), u"0");
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCodeString"), u"");
}

TEST_F(DisplayDefaultsTest, UserCodeDefaultsByMode) {
    const std::u16string vinsk = Vinsk(ctx_);
    StgSetItemValue(ctx_, QDV_qdmLogCodeUse, 1);
    PutText(QDV_qdmLogCode, u"99");
    EXPECT_EQ(InstWriteUserCodeDefaults(u"P1", 0, ctx_), 1);
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCodeString"), u"99");
    // Mode 2 resets the switches and keeps the text.
    EXPECT_EQ(InstWriteUserCodeDefaults(u"P1", 2, ctx_), 1);
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCode"), u"0");
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCodeFIX"), u"0");
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCodeString"), u"99");
    // Mode 0 with the user code in use but empty: reset, nothing else.
    PutText(QDV_qdmLogCode, u"");
    EXPECT_EQ(InstWriteUserCodeDefaults(u"P1", 0, ctx_), 0);
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCode"), u"0");
    EXPECT_EQ(Ini(vinsk, u"P1", u"UserCodeString"), u"");
    EXPECT_EQ(InstWriteUserCodeDefaults(u"P1", 1, ctx_), 0);
}

class InstallKeysTest : public DisplayDefaultsTest {
protected:
    void SetUp() override {
        DisplayDefaultsTest::SetUp();
        modelIni_ = CmnGetModelIniPath(ctx_);
        settingsIni_ = CmnGetSettingsIniPath(ctx_);
        ASSERT_FALSE(modelIni_.empty());
        ASSERT_FALSE(settingsIni_.empty());
        MakeDirs(settingsIni_.substr(0, settingsIni_.rfind(u'\\')));
        language_ = CmnGetUiLanguageCode(ctx_);
        PutIni(modelIni_, language_, u"DrvDefJobMergePath2k", u"X");
        PutIni(modelIni_, language_, u"DrvDefJobMergePath", u"Y");
        PutIni(modelIni_, language_, u"MergeKey", u"M");
        PutIni(modelIni_, language_, u"DrvDefPreviewPath2k", u"V");
        PutIni(modelIni_, language_, u"DefaultQst", u"D.qst");
    }
    std::u16string Key(const std::u16string& key) { return Ini(settingsIni_, u"P1", key); }
    void PresetRefresh(DWORD value) {
        ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PresetRefresh"), REG_DWORD,
                                  reinterpret_cast<LPBYTE>(&value), 4),
                  DWORD(ERROR_SUCCESS));
    }

    std::u16string modelIni_, settingsIni_, language_;
};

TEST_F(InstallKeysTest, ModeZeroCopiesEveryKeyOfTheModelIni) {
    PutIni(modelIni_, language_, u"APIUseFlag", u"9");
    StgSetItemValue(ctx_, 243, 1);  // "qdmAPIUseFlag", kept under "APIUseFlag"
    EXPECT_EQ(InstWriteInstallKeys(ctx_, 0, nullptr), 1);
    EXPECT_EQ(Key(u"DrvDefJobMergePath"), u"X");  // the Windows 2000 key
    EXPECT_EQ(Key(u"DrvDefPreviewPath"), u"V");
    EXPECT_EQ(Key(u"MergeKey"), u"M");
    for (const char16_t* key : {u"MergeSubKey", u"SAVEPrnMethod", u"APIAPLInfo"})
        EXPECT_EQ(Key(key), u"") << testkit::Utf8(key);
    // The items saved afterwards have the last word on their own keys.
    EXPECT_EQ(Key(u"APIUseFlag"), u"1");
    EXPECT_EQ(Key(u"DefaultQst"), u"<none>");
    EXPECT_EQ(Key(u"PresetRefresh"), u"0");  // no printer data
    PresetRefresh(3);
    EXPECT_EQ(InstWriteInstallKeys(ctx_, 0, nullptr), 1);
    EXPECT_EQ(Key(u"PresetRefresh"), u"1");
    PresetRefresh(0);
    EXPECT_EQ(InstWriteInstallKeys(ctx_, 0, nullptr), 1);
    EXPECT_EQ(Key(u"PresetRefresh"), u"0");
}

// The settings INI holds a section for every printer: the keys and the items go into
// the printer's section with one rewrite of the file, and the file ends byte for byte
// as the writes one by one leave it.
TEST_F(InstallKeysTest, ModeZeroRewritesTheSettingsIniOnceToTheBytesOfTheWritesOneByOne) {
    const std::string start = "[Other]\r\nMergeKey=9\r\n\r\n[P1]\r\nmergekey=old\r\nUser=1\r\n\r\n[Q]\r\nk=v\r\n";
    // An open group of another section keeps set-up's own from opening: the writes go
    // in one by one.
    WriteFile(settingsIni_, start);
    {
        CmnIniKeyWrites elsewhere(u"Other", settingsIni_.c_str());
        EXPECT_EQ(InstWriteInstallKeys(ctx_, 0, nullptr), 1);
    }
    const std::string oneByOne = ReadFile(settingsIni_);
    ASSERT_NE(oneByOne.find("mergekey=M\r\nUser=1\r\nMergeSubKey=\r\n"), std::string::npos) << oneByOne;

    // Each rewrite puts a new file in the folder under the file's name.
    WriteFile(settingsIni_, start);
    const std::string host = Host(settingsIni_);
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, host.substr(0, host.rfind('/')).c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    EXPECT_EQ(InstWriteInstallKeys(ctx_, 0, nullptr), 1);
    int rewrites = 0;
    alignas(inotify_event) char events[8192];
    const std::string name = host.substr(host.rfind('/') + 1);
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
        for (char* p = events; p < events + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            if ((event->mask & IN_MOVED_TO) && event->len && name == event->name) ++rewrites;
            p += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_EQ(rewrites, 1);
    EXPECT_EQ(ReadFile(settingsIni_), oneByOne);
}

TEST_F(InstallKeysTest, ModeTwoKeepsWhatIsSetAndMarksTheRefresh) {
    PutIni(settingsIni_, u"P1", u"DrvDefJobMergePath", u"Z");
    PutIni(settingsIni_, u"P1", u"MergeKey", u"");
    PutIni(settingsIni_, u"P1", u"PresetRefresh", u"0");
    EXPECT_EQ(InstWriteInstallKeys(ctx_, 2, nullptr), 1);
    EXPECT_EQ(Key(u"DrvDefJobMergePath"), u"Z");
    EXPECT_EQ(Key(u"MergeKey"), u"M");
    EXPECT_EQ(Key(u"DrvDefPreviewPath"), u"V");
    EXPECT_EQ(Key(u"PresetRefresh"), u"1");
}

TEST_F(InstallKeysTest, ModeOneRecordsTheDefaultSettingsFile) {
    EXPECT_EQ(InstWriteInstallKeys(ctx_, 1, u"C:\\S\\default.qst"), 1);
    EXPECT_EQ(Key(u"DefaultQst"), u"C:\\S\\default.qst");
    EXPECT_EQ(Key(u"MergeKey"), u"<none>");
    EXPECT_EQ(Key(u"PresetRefresh"), u"<none>");
}

TEST_F(InstallKeysTest, ContextWithoutPrinterNameWritesNothing) {
    ASSERT_EQ(InstWriteInstallKeys(ctx_, 1, u"a.qst"), 1);
    std::string before = ReadFile(settingsIni_);
    // Without its printer the context's name cannot be found.
    HANDLE printers[2] = {ctx_->printer, ctx_->printer2};
    ctx_->printer = ctx_->printer2 = nullptr;
    ctx_->state->printerName[0] = 0;
    EXPECT_EQ(InstWriteInstallKeys(ctx_, 0, nullptr), 0);
    EXPECT_EQ(InstWriteInstallKeys(ctx_, 1, u"b.qst"), 0);
    ctx_->printer = printers[0];
    ctx_->printer2 = printers[1];
    EXPECT_EQ(InstWriteInstallKeys(nullptr, 0, nullptr), 0);
    EXPECT_EQ(ReadFile(settingsIni_), before);
}

TEST_F(DisplayDefaultsTest, DriverPathsAndWorkFolders) {
    WCHAR path[CMN_PATH_CCH] = u"plug.ini";
    std::u16string dir = CmnGetDriverDir(ctx_);
    EXPECT_EQ(std::u16string(InstMakeDriverPath(path, CMN_PATH_CCH, ctx_)), dir + u"plug.ini");
    WCHAR absolute[CMN_PATH_CCH] = u"E:\\x.ini";
    EXPECT_EQ(std::u16string(InstMakeDriverPath(absolute, CMN_PATH_CCH, ctx_)), u"E:\\x.ini");
    WCHAR small[12] = u"plug.ini";  // the driver folder does not fit: left as it is
    EXPECT_EQ(std::u16string(InstMakeDriverPath(small, 12, ctx_)), u"plug.ini");

    WCHAR ini[CMN_PATH_CCH] = {};
    ASSERT_TRUE(CmnGetIniFileNameForApi(ini, CMN_PATH_CCH, 1, printer_));
    const std::u16string iniPath = ini;
    MakeDirs(iniPath.substr(0, iniPath.rfind(u'\\')));
    WCHAR folder[CMN_PATH_CCH] = {};
    ASSERT_GT(CmnGetUserSettingsFolder(folder, CMN_PATH_CCH), 0u);
    EXPECT_EQ(InstWriteDefaultWorkFolders(printer_), 1);
    EXPECT_EQ(Ini(ini, u"P1", u"DrvDefJobMergePath"), std::u16string(folder) + u"\\QMP");
    EXPECT_EQ(Ini(ini, u"P1", u"DrvDefPreviewPath"), std::u16string(folder) + u"\\PREVIEW");
}

}  // namespace
