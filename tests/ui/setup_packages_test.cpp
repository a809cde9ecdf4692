// Settings packages: the serial and its clock, the package folder, the files an export
// writes (main, presets, qualities, list), a failed export, unique and cut folder names,
// the removal of a package, and the splitting of combined default files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_packages.h"

namespace {

using uitest::UiContextTest;

const std::u16string kChosen = u"C:\\u\\MySet.qst";
const std::u16string kList = u"C:\\u\\MySet.lst";
const std::u16string kFolder = u"C:\\_vdlx\\vdlx\\20240305102030MySet";
const std::u16string kMain = kFolder + u"\\QSSR0Q61.qsb";

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

class PackagesTest : public UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        Profile().admin = true;
        plattest::SetLocalTime(Time(2024, 3, 5, 10, 20, 30));
        ini_ = CmnGetSettingsIniPath(ctx_);
        WCHAR folder[CMN_PATH_CCH] = {};
        ASSERT_NE(CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx_), 0u);
        folder_ = folder;
        MakeDirs(folder_);
        MakeDirs(u"C:\\u");
        language_ = StgCopyLanguageCode(ctx_);
        plattest::ClearUserLogs();
    }
    void TearDown() override {
        plattest::UseRealClock();
        UiContextTest::TearDown();
    }

    static std::u16string Get(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
        WCHAR out[1024] = {};
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", out, 1024, file.c_str());
        return out;
    }
    // The keys of a section in order, "key=value" each.
    static std::vector<std::u16string> Section(const std::u16string& file, const std::u16string& section) {
        std::vector<WCHAR> text(32767);
        DWORD n = GetPrivateProfileSectionW(section.c_str(), text.data(), DWORD(text.size()), file.c_str());
        std::vector<std::u16string> keys;
        for (DWORD i = 0; i < n; i += DWORD(std::u16string(text.data() + i).size()) + 1)
            keys.emplace_back(text.data() + i);
        return keys;
    }
    static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    void SetList(const std::u16string& key, const std::u16string& value) {
        WritePrivateProfileStringW(u"P1", key.c_str(), value.c_str(), ini_.c_str());
    }
    void SetLanguageKey(const std::u16string& key, const std::u16string& value) {
        WritePrivateProfileStringW(language_.c_str(), key.c_str(), value.c_str(), ini_.c_str());
    }
    // A preset (or quality) file of the printer with its section text, listed under key n.
    std::u16string Entry(const std::u16string& kind, int n, const std::string& text, const std::u16string& name,
                         const std::u16string& comment = u"") {
        std::u16string file = folder_ + u"\\" + kind + testkit::Utf16(std::to_string(n)) + u".qsr";
        WriteFile(file, text);
        std::u16string key = kind + testkit::Utf16(std::to_string(n));
        SetList(key, file);
        SetList(key + u"Name", name);
        if (!comment.empty()) SetList(key + u"Comment", comment);
        return file;
    }
    void Counts(int presets, int qualities) {
        SetList(u"Count", testkit::Utf16(std::to_string(presets)));
        SetList(u"QualityCount", testkit::Utf16(std::to_string(qualities)));
    }
    // The dialog's save: the folder, the settings into the main file, the export.
    int Export(std::u16string* main, const std::u16string& chosen = kChosen) {
        WCHAR buffer[CMN_PATH_CCH] = u"junk";
        if (!InstCreatePackageFolder(chosen.c_str(), buffer, ctx_)) {
            *main = buffer;
            return -1;
        }
        *main = buffer;
        EXPECT_TRUE(PrsSaveSettingsIni(ctx_->printer, buffer, PRS_SAVE_LANGUAGE, ctx_));
        return InstExportSettingsPackage(chosen.c_str(), buffer, ctx_);
    }
    // The list file's section as an export writes it, naming these package files.
    static std::vector<std::u16string> ListKeys(const std::vector<std::u16string>& others) {
        std::vector<std::u16string> keys = {u"QUARNVDLXDriverFileList=1", u"DefaultQst=" + kMain};
        for (size_t i = 0; i < others.size(); ++i)
            keys.push_back(u"OtherFiles" + testkit::Utf16(std::to_string(i + 1)) + u"=" + kFolder + u"\\" + others[i]);
        for (const char16_t* key : {u"DriverType=VDLX", u"QstFileOSVersion=1", u"DriverVersion=7.60"}) keys.push_back(key);
        keys.push_back(std::u16string(u"DrvInst=") + commontest::kDriver);
        return keys;
    }
    void ExpectStampKeys(const std::u16string& file) {
        EXPECT_EQ(Get(file, u"ScenarioInstallData", u"DriverType"), u"VDLX");
        EXPECT_EQ(Get(file, u"ScenarioInstallData", u"QstFileOSVersion"), u"1");
        EXPECT_EQ(Get(file, u"ScenarioInstallData", u"DriverVersion"), u"7.60");
        EXPECT_EQ(Get(file, u"ScenarioInstallData", u"DrvInst"), commontest::kDriver);
    }

    std::u16string ini_, folder_, language_;
};

TEST_F(PackagesTest, TheClockCountsMonthsOf31DaysAndTheSerialIsItsBase36Digits) {
    struct {
        SYSTEMTIME time;
        DWORD clock;
        const char16_t* serial;
    } cases[] = {
        {Time(1970, 1, 1, 0, 0, 0), 0, u"000000"},
        {Time(1970, 1, 2, 0, 0, 0), 86400, u"001UO0"},
        {Time(2024, 3, 5, 10, 20, 30), 1741342830u, u"SSR0Q6"},
        // 31 days in every month: 1 February follows 31 January by a day.
        {Time(1970, 2, 1, 0, 0, 0), 31u * 86400, u"01LEO0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.serial));
        EXPECT_EQ(InstPackageClock(&c.time), c.clock);
        WCHAR serial[8] = u"#######";
        InstFormatPackageSerial(c.clock, serial);
        EXPECT_EQ(std::u16string(serial), c.serial);
    }
    EXPECT_EQ(InstPackageClock(nullptr), 0u);
    // Six digits keep the low part of a larger number.
    WCHAR serial[8];
    InstFormatPackageSerial(0xFFFFFFFFu, serial);
    EXPECT_EQ(std::u16string(serial), u"Z141Z3");
    InstFormatPackageSerial(36u * 36 * 36 * 36 * 36 * 36 + 11, serial);
    EXPECT_EQ(std::u16string(serial), u"00000B");
}

TEST_F(PackagesTest, TakingOneFromASerialUndoesAddingOne) {
    struct {
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {u"00000A", u"000009"}, {u"000010", u"00000Z"}, {u"T8GW00", u"T8GVZZ"},
        {u"00000B", u"00000A"}, {u"000001", u"000000"}, {u"000000", u"ZZZZZZ"},
    };
    for (const auto& c : cases) {
        std::u16string serial = c.before;
        InstPrevPackageSerial(serial.data());
        EXPECT_EQ(serial, c.after) << testkit::Utf8(c.before);
        InstNextPackageSerial(serial.data());
        EXPECT_EQ(serial, c.before) << testkit::Utf8(c.before);
    }
    std::u16string serial = u"T8GVZZ";
    InstNextPackageSerial(serial.data());
    EXPECT_EQ(serial, u"T8GW00");
    InstPrevPackageSerial(nullptr);
}

TEST_F(PackagesTest, AnExportWritesTheMainListPresetAndQualityFiles) {
    Counts(2, 1);
    Entry(u"PresetList", 0,
          "[P1]\r\nqdmPaper=9\r\nqdmCopies=2\r\n[condition]\r\nConditionOption0_0=Finisher\r\n"
          "[disable]\r\nOther=1\r\n[Unrelated]\r\nx=1\r\n",
          u"First", u"With a comment");
    Entry(u"PresetList", 1, "[P1]\r\nqdmPaper=8\r\n", u"Second");
    Entry(u"QualityList", 0, "[P1]\r\nqdmGamma=3\r\n", u"Sharp");
    std::u16string main;
    ASSERT_EQ(Export(&main), 1);
    EXPECT_EQ(main, kMain);

    // The main file: its lists as an installation finds them, and the chosen name.
    const std::u16string& lang = language_;
    EXPECT_EQ(Get(kMain, lang, u"NumDeficonfiles"), u"2");
    EXPECT_EQ(Get(kMain, lang, u"Deficonfiles1"), u"%sysdir%QSSR0Q60.qsd");
    EXPECT_EQ(Get(kMain, lang, u"Deficonfiles2"), u"%sysdir%QSSR0Q61.qsd");
    EXPECT_EQ(Get(kMain, lang, u"Deficonfiles3"), u"<none>");
    EXPECT_EQ(Get(kMain, lang, u"NumDefqualityfiles"), u"1");
    EXPECT_EQ(Get(kMain, lang, u"Defqualityfiles1"), u"%sysdir%QSSR0Q70.qsq");
    EXPECT_EQ(Get(kMain, lang, u"QstVersion"), u"322");
    EXPECT_EQ(Get(kMain, u"ScenarioInstallData", u"DefaultQstName"), kChosen);
    ExpectStampKeys(kMain);
    // The settings the dialog saved under the language section stay beside the lists.
    EXPECT_NE(Section(kMain, lang).size(), 9u);

    // The list file.
    EXPECT_EQ(Section(kList, u"ScenarioInstallData"), ListKeys({u"QSSR0Q60.qsd", u"QSSR0Q61.qsd", u"QSSR0Q70.qsq"}));
    // The chosen file has the stamp keys too.
    ExpectStampKeys(kChosen);

    // Preset files: the printer section of the preset's own file under the language
    // section, with its name and comment; rule sections only where the preset has them.
    const std::u16string preset0 = kFolder + u"\\QSSR0Q60.qsd", preset1 = kFolder + u"\\QSSR0Q61.qsd";
    EXPECT_EQ(Section(preset0, lang), (std::vector<std::u16string>{u"qdmPaper=9", u"qdmCopies=2", u"setname=First",
                                                                   u"setcomment=With a comment"}));
    EXPECT_EQ(Section(preset0, u"condition"), std::vector<std::u16string>{u"ConditionOption0_0=Finisher"});
    EXPECT_EQ(Section(preset0, u"disable"), std::vector<std::u16string>{u"Other=1"});
    EXPECT_TRUE(Section(preset0, u"Unrelated").empty());
    ExpectStampKeys(preset0);
    EXPECT_EQ(Section(preset1, lang),
              (std::vector<std::u16string>{u"qdmPaper=8", u"setname=Second", u"setcomment="}));
    EXPECT_TRUE(Section(preset1, u"condition").empty());
    EXPECT_TRUE(Section(preset1, u"disable").empty());
    // The quality file, under the serial plus one.
    const std::u16string quality = kFolder + u"\\QSSR0Q70.qsq";
    EXPECT_EQ(Section(quality, lang), (std::vector<std::u16string>{u"qdmGamma=3", u"qualityname=Sharp"}));
    ExpectStampKeys(quality);
}

// What an installation does with a package: its files shipped in the driver folder, and
// the main file's list imported into another printer, which brings each preset into
// the settings folder where "%sysdir%" names it.
TEST_F(PackagesTest, AnotherPrinterTakesThePresetsOfAnExportedPackage) {
    constexpr WORD kPaper = 8;
    const uint64_t paper = StgGetItemValue(ctx_, kPaper, nullptr) == 11 ? 9 : 11;
    uint64_t kept = StgGetItemValue(ctx_, kPaper, nullptr);
    StgSetItemValue(ctx_, kPaper, paper);
    const std::u16string mine = folder_ + u"\\mine.qsr";
    ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, mine.c_str(), PRS_PRESET, ctx_));
    StgSetItemValue(ctx_, kPaper, kept);
    Counts(1, 0);
    SetList(u"PresetList0", mine);
    SetList(u"PresetList0Name", u"Mine");
    std::u16string main;
    ASSERT_EQ(Export(&main), 1);
    ASSERT_TRUE(CopyFileW((kFolder + u"\\QSSR0Q60.qsd").c_str(), (DriverFolder() + u"QSSR0Q60.qsd").c_str(), FALSE));

    HANDLE second = AddPrinter(u"P2");
    ASSERT_NE(second, nullptr);
    SettingsContext* other = StgCreateSettingsContext(second, second, nullptr, 0, STG_MODE_UI, 0, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(PrsImportPresetFiles(main.c_str(), language_.c_str(), PRS_IMPORT_ADD | PRS_IMPORT_REFRESH | PRS_IMPORT_INSTALL,
                                   other, 0,
                                   nullptr),
              1);
    EXPECT_EQ(PrsGetPresetCount(other), 1);
    // The preset came into the settings folder with its name.
    EXPECT_EQ(Get(folder_ + u"\\QSSR0Q60.qsd", language_, u"setname"), u"Mine");
    EXPECT_NE(StgGetItemValue(other, kPaper, nullptr), paper);
    PrsApplyPresetByIndex(other, 0);
    EXPECT_EQ(StgGetItemValue(other, kPaper, nullptr), paper);
    StgReleaseSettingsContext(other, STG_RELEASE_DESTROY);
}

TEST_F(PackagesTest, TwelvePresetsAreIndexedWithDigitsThenLetters) {
    Counts(12, 0);
    for (int n = 0; n < 12; ++n) Entry(u"PresetList", n, "[P1]\r\nqdmPaper=9\r\n", u"P");
    std::u16string main;
    ASSERT_EQ(Export(&main), 1);
    EXPECT_EQ(Get(kMain, language_, u"Deficonfiles11"), u"%sysdir%QSSR0Q6A.qsd");
    EXPECT_EQ(Get(kMain, language_, u"Deficonfiles12"), u"%sysdir%QSSR0Q6B.qsd");
    EXPECT_EQ(Get(kList, u"ScenarioInstallData", u"OtherFiles12"), kFolder + u"\\QSSR0Q6B.qsd");
    for (const char16_t* name : {u"QSSR0Q60.qsd", u"QSSR0Q69.qsd", u"QSSR0Q6A.qsd", u"QSSR0Q6B.qsd"})
        EXPECT_TRUE(Exists(kFolder + u"\\" + name)) << testkit::Utf8(name);
    EXPECT_FALSE(Exists(kFolder + u"\\QSSR0Q6C.qsd"));
}

TEST_F(PackagesTest, APrinterWithoutListsExportsEmptyListsAndAnEarlierListFileIsReplaced) {
    // A list file of an earlier export with more files.
    WriteFile(kList, "[ScenarioInstallData]\r\nQUARNVDLXDriverFileList=1\r\nOtherFiles1=C:\\old\\x.qsd\r\n");
    Counts(0, 0);
    std::u16string main;
    ASSERT_EQ(Export(&main), 1);
    EXPECT_EQ(Get(kMain, language_, u"NumDeficonfiles"), u"0");
    EXPECT_EQ(Get(kMain, language_, u"NumDefqualityfiles"), u"0");
    EXPECT_EQ(Get(kMain, language_, u"Deficonfiles1"), u"<none>");
    EXPECT_EQ(Get(kMain, language_, u"Defqualityfiles1"), u"<none>");
    EXPECT_EQ(Get(kMain, language_, u"FreeSizeCount"), u"0");
    EXPECT_EQ(Get(kMain, language_, u"StampCount"), u"0");
    EXPECT_EQ(Section(kList, u"ScenarioInstallData"), ListKeys({}));
}

// An export killed at any moment leaves the list file's section whole: the list of the
// export before or of the one killed, never a part of either.
TEST_F(PackagesTest, AnExportKilledAtAnyMomentLeavesTheListFileWhole) {
    Counts(2, 1);
    Entry(u"PresetList", 0, "[P1]\r\nqdmPaper=9\r\n", u"First");
    Entry(u"PresetList", 1, "[P1]\r\nqdmPaper=8\r\n", u"Second");
    Entry(u"QualityList", 0, "[P1]\r\nqdmGamma=3\r\n", u"Sharp");
    std::u16string main;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Export(&main), 1);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    auto names = [&] {
        std::vector<std::u16string> keys;
        for (const auto& line : Section(kList, u"ScenarioInstallData")) keys.push_back(line.substr(0, line.find(u'=')));
        return keys;
    };
    const std::vector<std::u16string> whole = names();
    ASSERT_EQ(whole.size(), 9u);
    for (int round = 0; round < 16; ++round) {
        // The kill falls anywhere in the next export, the list's writing included.
        testkit::KillWriters(
            [&](int) {
                std::u16string made;
                return Export(&made) == 1;
            },
            1, useconds_t(took.count()) * 2);
        ASSERT_EQ(names(), whole) << "round " << round;
    }
}

TEST_F(PackagesTest, UserPaperSizesAndStampsAreCopiedAndAnEmptyOneFailsTheExport) {
    Counts(1, 0);
    Entry(u"PresetList", 0, "[P1]\r\nqdmPaper=9\r\n", u"P");
    WCHAR section[64];
    PrsFormatFreeSizeSection(section, 0, ctx_);
    WritePrivateProfileStringW(section, u"wdmFreeSizeName", u"Card", ini_.c_str());
    SetLanguageKey(u"FreeSizeCount", u"1");
    PrsFormatStampSection(section, 0, ctx_);
    const std::u16string stamp0 = section;
    WritePrivateProfileStringW(section, u"wdmWmText", u"DRAFT", ini_.c_str());
    SetLanguageKey(u"StampCount", u"1");
    std::u16string main;
    ASSERT_EQ(Export(&main), 1);
    PrsFormatFreeSizeSection(section, 0, ctx_);
    EXPECT_EQ(Get(kMain, section, u"wdmFreeSizeName"), u"Card");
    EXPECT_EQ(Get(kMain, language_, u"FreeSizeCount"), u"1");
    EXPECT_EQ(Get(kMain, stamp0, u"wdmWmText"), u"DRAFT");
    EXPECT_EQ(Get(kMain, language_, u"StampCount"), u"1");

    // Two stamps, the second without its section: the export fails before the list
    // file; the dialog removes the package folder, the chosen file keeps its stamp keys.
    plattest::SetLocalTime(Time(2024, 3, 5, 10, 20, 31));
    SetLanguageKey(u"StampCount", u"2");
    std::u16string chosen = u"C:\\u\\Other.qst";
    ASSERT_EQ(Export(&main, chosen), 0);
    EXPECT_FALSE(Exists(u"C:\\u\\Other.lst"));
    ExpectStampKeys(chosen);
    EXPECT_EQ(InstDeleteFolder(main.c_str()), 1);
    EXPECT_FALSE(Exists(u"C:\\_vdlx\\vdlx\\20240305102031Other"));
    // The first package is untouched.
    EXPECT_TRUE(Exists(kMain));
}

TEST_F(PackagesTest, APresetWhoseFileCannotBeReadFailsTheExport) {
    Counts(2, 0);
    Entry(u"PresetList", 0, "[P1]\r\nqdmPaper=9\r\n", u"P");
    SetList(u"PresetList1", u"C:\\gone\\x.qsr");
    std::u16string main;
    EXPECT_EQ(Export(&main), 0);
    EXPECT_FALSE(Exists(kList));
    // A quality file without the printer's section fails it as well.
    Counts(0, 1);
    Entry(u"QualityList", 0, "[Other]\r\nqdmGamma=3\r\n", u"Q");
    plattest::SetLocalTime(Time(2024, 3, 5, 10, 20, 32));
    EXPECT_EQ(Export(&main), 0);
    EXPECT_FALSE(Exists(kList));
}

TEST_F(PackagesTest, FoldersAreUniqueAndLongBaseNamesAreCutToKeepThePathInBounds) {
    Counts(0, 0);
    std::u16string first, second, third;
    ASSERT_EQ(Export(&first), 1);
    // The same second and name: a folder of its own.
    ASSERT_EQ(Export(&second), 1);
    ASSERT_EQ(Export(&third), 1);
    EXPECT_EQ(first, kMain);
    EXPECT_EQ(second, kFolder + u"-2\\QSSR0Q61.qsb");
    EXPECT_EQ(third, kFolder + u"-3\\QSSR0Q61.qsb");
    EXPECT_EQ(Get(kList, u"ScenarioInstallData", u"DefaultQst"), third);

    // 260 - 34 - 8 ("C:\_vdlx") = 218 characters of a 250-character name, 216 with "-2".
    std::u16string base(250, u'n');
    for (size_t i = 0; i < base.size(); i += 10) base[i] = u'0' + char16_t(i / 10 % 10);
    std::u16string chosen = u"C:\\u\\" + base + u".qst";
    std::u16string cut, cutAgain;
    ASSERT_EQ(Export(&cut, chosen), 1);
    EXPECT_EQ(cut, u"C:\\_vdlx\\vdlx\\20240305102030" + base.substr(0, 218) + u"\\QSSR0Q61.qsb");
    EXPECT_EQ(cut.size(), 259u);
    ASSERT_EQ(Export(&cutAgain, chosen), 1);
    EXPECT_EQ(cutAgain, u"C:\\_vdlx\\vdlx\\20240305102030" + base.substr(0, 216) + u"-2\\QSSR0Q61.qsb");
    EXPECT_TRUE(Exists(cutAgain));
}

TEST_F(PackagesTest, MoreQualitiesThanAPackageNamesAreRefusedBeforeAnythingIsWritten) {
    Counts(0, 37);
    WCHAR buffer[CMN_PATH_CCH] = u"junk";
    EXPECT_EQ(InstCreatePackageFolder(kChosen.c_str(), buffer, ctx_), 0);
    EXPECT_EQ(std::u16string(buffer), u"");
    EXPECT_FALSE(Exists(u"C:\\_vdlx\\vdlx"));
    auto boxes = plattest::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"36"), std::u16string::npos) << testkit::Utf8(boxes[0].text);
    // An export called all the same writes nothing, the chosen file included.
    EXPECT_EQ(InstExportSettingsPackage(kChosen.c_str(), kMain.c_str(), ctx_), 0);
    EXPECT_FALSE(Exists(kChosen));
    EXPECT_FALSE(Exists(kMain));
    // 36 fit.
    Counts(0, 36);
    for (int n = 0; n < 36; ++n) Entry(u"QualityList", n, "[P1]\r\nqdmGamma=1\r\n", u"Q");
    std::u16string main;
    ASSERT_EQ(Export(&main), 1);
    EXPECT_EQ(Get(kMain, language_, u"Defqualityfiles36"), u"%sysdir%QSSR0Q7Z.qsq");
}

TEST_F(PackagesTest, AnExportWithoutItsWorkBufferFailsAndTheDialogRemovesTheFolder) {
    Counts(0, 0);
    WCHAR buffer[CMN_PATH_CCH] = {};
    ASSERT_EQ(InstCreatePackageFolder(kChosen.c_str(), buffer, ctx_), 1);
    plattest::FailAllocationAfter(1, true);
    int result = InstExportSettingsPackage(kChosen.c_str(), buffer, ctx_);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(Exists(kList));
    EXPECT_FALSE(Exists(kChosen));
    WriteFile(buffer, "[x]\r\n");
    EXPECT_EQ(InstDeleteFolder(buffer), 1);
    EXPECT_FALSE(Exists(kFolder));
    // A folder without entries stays: nothing was handled in it.
    MakeDirs(kFolder);
    EXPECT_EQ(InstDeleteFolder(kMain.c_str()), 0);
    EXPECT_TRUE(Exists(kFolder));
}

TEST_F(PackagesTest, DeletingAPackageRemovesOnlyAPackageFolderOfThatName) {
    // No list file: nothing else goes.
    MakeDirs(kFolder);
    WriteFile(kMain, "[x]\r\n");
    EXPECT_EQ(InstDeletePackage(kChosen.c_str(), ctx_), 1);
    EXPECT_TRUE(Exists(kMain));
    std::remove(Host(kMain).c_str());
    RemoveDirectoryW(kFolder.c_str());

    Counts(1, 0);
    Entry(u"PresetList", 0, "[P1]\r\nqdmPaper=9\r\n", u"P");
    std::u16string main;
    ASSERT_EQ(Export(&main), 1);
    EXPECT_EQ(InstDeletePackage(kChosen.c_str(), ctx_), 1);
    EXPECT_FALSE(Exists(kFolder));
    EXPECT_FALSE(Exists(kList));
    EXPECT_TRUE(Exists(u"C:\\_vdlx\\vdlx"));

    // A list file that names a folder elsewhere, or another name's package: the folder
    // stays, the list file goes.
    MakeDirs(u"C:\\keep");
    WriteFile(u"C:\\keep\\QSSR0Q61.qsb", "[x]\r\n");
    MakeDirs(u"C:\\_vdlx\\vdlx\\20240305102030Other");
    WriteFile(u"C:\\_vdlx\\vdlx\\20240305102030Other\\QSSR0Q61.qsb", "[x]\r\n");
    MakeDirs(u"C:\\_vdlx\\vdlx\\20240305102030MySet\\deeper");
    WriteFile(u"C:\\_vdlx\\vdlx\\20240305102030MySet\\deeper\\QSSR0Q61.qsb", "[x]\r\n");
    for (const char16_t* named : {u"C:\\keep\\QSSR0Q61.qsb", u"C:\\_vdlx\\vdlx\\20240305102030Other\\QSSR0Q61.qsb",
                                  u"C:\\_vdlx\\vdlx\\20240305102030MySet\\deeper\\QSSR0Q61.qsb",
                                  u"C:\\_vdlx\\vdlx\\..\\..\\keep\\QSSR0Q61.qsb"}) {
        SCOPED_TRACE(testkit::Utf8(named));
        WriteFile(kList, "[ScenarioInstallData]\r\nQUARNVDLXDriverFileList=1\r\nDefaultQst=" +
                             testkit::Utf8(named) + "\r\n");
        EXPECT_EQ(InstDeletePackage(kChosen.c_str(), ctx_), 1);
        EXPECT_TRUE(Exists(named));
        EXPECT_FALSE(Exists(kList));
    }
    // A file of that name that is no package list is left alone.
    WriteFile(kList, "[Notes]\r\nDefaultQst=C:\\keep\\QSSR0Q61.qsb\r\n");
    EXPECT_EQ(InstDeletePackage(kChosen.c_str(), ctx_), 1);
    EXPECT_TRUE(Exists(kList));

    // A package folder made unique is a package of its file.
    std::u16string second;
    ASSERT_EQ(Export(&main), 1);
    ASSERT_EQ(Export(&second), 1);
    ASSERT_EQ(second.find(kFolder + u"-"), 0u) << testkit::Utf8(second);
    EXPECT_EQ(InstDeletePackage(kChosen.c_str(), ctx_), 1);
    EXPECT_FALSE(Exists(second.substr(0, second.rfind(u'\\'))));
    EXPECT_TRUE(Exists(main));
}

// A link where a package folder, the packages' "vdlx" or the common folder belongs is
// never searched: the deletion of a package takes at most the link itself.
TEST_F(PackagesTest, DeletingAPackageNeverFollowsALink) {
    const struct {
        const char* name;
        std::u16string link;
        std::u16string target;
        bool linkGoes;
    } cases[] = {{"the package folder", kFolder, u"C:\\outside", true},
                 {"the packages' folder", u"C:\\_vdlx\\vdlx", u"C:\\outside\\vdlx", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Host(u"C:\\_vdlx\\vdlx"));
        std::filesystem::remove_all(Host(u"C:\\outside"));
        WriteFile(u"C:\\outside\\QSSR0Q61.qsb", "victim");
        WriteFile(u"C:\\outside\\vdlx\\20240305102030MySet\\QSSR0Q61.qsb", "victim");
        MakeDirs(u"C:\\_vdlx\\vdlx");
        if (c.link == u"C:\\_vdlx\\vdlx") RemoveDirectoryW(c.link.c_str());
        ASSERT_EQ(symlink(Host(c.target).c_str(), Host(c.link).c_str()), 0);
        WriteFile(kList, "[ScenarioInstallData]\r\nQUARNVDLXDriverFileList=1\r\nDefaultQst=" + testkit::Utf8(kMain) +
                             "\r\n");

        EXPECT_EQ(InstDeletePackage(kChosen.c_str(), ctx_), 1);
        EXPECT_EQ(GetFileAttributesW(c.link.c_str()) == INVALID_FILE_ATTRIBUTES, c.linkGoes);
        EXPECT_EQ(ReadFile(u"C:\\outside\\QSSR0Q61.qsb"), "victim");
        EXPECT_EQ(ReadFile(u"C:\\outside\\vdlx\\20240305102030MySet\\QSSR0Q61.qsb"), "victim");
        EXPECT_FALSE(Exists(kList));
        // The matched files of a folder behind a link are not searched either.
        EXPECT_EQ(InstDeleteMatchingFiles((c.link + u"\\*.*").c_str()), 0);
    }
    EXPECT_EQ(ReadFile(u"C:\\outside\\vdlx\\20240305102030MySet\\QSSR0Q61.qsb"), "victim");
}

TEST_F(PackagesTest, CombinedDefaultFilesAreSplitIntoTheFilesTheyList) {
    const std::u16string driver = DriverFolder();
    WriteFile(driver + u"Semvik.ini", "[" + testkit::Utf8(language_) + "]\r\nDefaultQst=Defaults.qst\r\n");
    WriteFile(driver + u"Defaults.qst", "[" + testkit::Utf8(language_) +
                                            "]\r\nDeficonfiles0=Combined.qsd\r\nNumDeficonfiles=3\r\n"
                                            "Deficonfiles1=%sysdir%Q0A1B2C0.qsd\r\n"
                                            "Deficonfiles2=%sysdir%..\\..\\evil.qsd\r\n"
                                            "Deficonfiles3=%sysdir%Q0A1B2C9.qsd\r\n"
                                            "Defqualityfiles0=Qualities.qsq\r\nNumDefqualityfiles=1\r\n"
                                            "Defqualityfiles1=%sysdir%Q0A1B2D0.qsq\r\n");
    const std::string lang = testkit::Utf8(language_);
    WriteFile(driver + u"Combined.qsd", "[conditionQ0A1B2C0.qsd]\r\nConditionOption0_0=Finisher\r\n"
                                        "[disableQ0A1B2C0.qsd]\r\nOther=1\r\n"
                                        "[" + lang + "Q0A1B2C0.qsd]\r\nqdmPaper=9\r\nsetname=Shipped\r\n"
                                        "[" + lang + "evil.qsd]\r\nqdmPaper=1\r\n"
                                        "[conditionQ0A1B2C9.qsd]\r\nConditionOption1_0=Punch\r\n");
    WriteFile(driver + u"Qualities.qsq", "[" + lang + "Q0A1B2D0.qsq]\r\nqdmGamma=2\r\nqualityname=Fine\r\n"
                                         "[conditionQ0A1B2D0.qsq]\r\nConditionOption0_0=X\r\n");
    EXPECT_EQ(InstSplitDefaultFiles(ctx_), 1);

    // On this system "%sysdir%" names the settings folder.
    const std::u16string preset = folder_ + u"\\Q0A1B2C0.qsd";
    EXPECT_EQ(Section(preset, u"condition"), std::vector<std::u16string>{u"ConditionOption0_0=Finisher"});
    EXPECT_EQ(Section(preset, u"disable"), std::vector<std::u16string>{u"Other=1"});
    EXPECT_EQ(Section(preset, language_), (std::vector<std::u16string>{u"qdmPaper=9", u"setname=Shipped"}));
    // Only the sections the combined file has.
    const std::u16string only = folder_ + u"\\Q0A1B2C9.qsd";
    EXPECT_EQ(Section(only, u"condition"), std::vector<std::u16string>{u"ConditionOption1_0=Punch"});
    EXPECT_TRUE(Section(only, language_).empty());
    // Qualities take only the language section.
    const std::u16string quality = folder_ + u"\\Q0A1B2D0.qsq";
    EXPECT_EQ(Section(quality, language_), (std::vector<std::u16string>{u"qdmGamma=2", u"qualityname=Fine"}));
    EXPECT_TRUE(Section(quality, u"condition").empty());
    // A name that climbs out of the folder is not written.
    WCHAR evil[CMN_PATH_CCH] = u"%sysdir%..\\..\\evil.qsd";
    CmnExpandFilePath(evil, CMN_PATH_CCH, ctx_);
    EXPECT_FALSE(Exists(evil)) << testkit::Utf8(evil);
    EXPECT_FALSE(Exists(u"C:\\evil.qsd"));

    // Without a default file nothing happens.
    WriteFile(driver + u"Semvik.ini", "[" + lang + "]\r\nDefaultQst=Missing.qst\r\n");
    std::remove(Host(preset).c_str());
    EXPECT_EQ(InstSplitDefaultFiles(ctx_), 1);
    EXPECT_FALSE(Exists(preset));
}

}  // namespace
