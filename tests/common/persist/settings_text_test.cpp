// Settings files as INI text: every kind of file written and read back under its own
// section and header, the header checks, the items a file may never carry, the
// administrator-locked items, the status codes and the template text.
#include <cstring>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "tests/common/settings/settings_fixture.h"
#include "data/item_ids.h"

namespace {

constexpr char16_t kFile[] = u"C:\\u\\a.qst";
// Section used by plain saves and loads (flags 0). It names the driver and not a printer, which is
// why a second printer can read the same file; presets and most other kinds go under the printer's
// own name, P1.
constexpr char kDriverSection[] = "[VDLX Demo Printer]\r\n";

// What the interface module's services were asked.
struct UiCalls {
    std::vector<UINT> warnings;
    std::vector<DWORD> applied;
};
// Global because the spies are plain functions behind C-style pointers and have no fixture to
// write to. SetUp empties it, and tests that check several loads clear the part they compare.
UiCalls g_ui;

void SpyWarning(SettingsContext*, HWND, UINT id, LPCWSTR) { g_ui.warnings.push_back(id); }
int SpyApply(SettingsContext*, const void*, DWORD flags) {
    g_ui.applied.push_back(flags);
    return 1;
}

// Gives each test one open context for printer P1, short accessors by item id, and readers for the
// written file as raw text. Tests set items, save or hand-write a file, change the items again and
// load, so a value seen afterwards can only have come from the file.
class SettingsTextTest : public settingstest::ContextTest {
protected:
    // The order matters: the base builds the environment first, and the settings folder can only
    // be asked for once a context exists. That folder has to be there because a plain save also
    // writes a template text, Zanth.txt, next to the file the caller named.
    void SetUp() override {
        ContextTest::SetUp();
        MakeDirs(u"C:\\u");
        g_ui = {};
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        WCHAR folder[CMN_PATH_CCH] = {};
        ASSERT_NE(CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx_), 0u);
        MakeDirs(folder);
    }
    // Undoes overrides that outlive a single test. The services pointer refers to ui_, a member of
    // this fixture, so it has to be withdrawn before the fixture is destroyed.
    void TearDown() override {
        CmnSetUiServices(nullptr);
        StgSetGlobalFeatureBitsForTest(nullptr);
        plattest::ClearFailedCalls();
        ContextTest::TearDown();
    }

    // Both calls are needed: registered services alone show nothing while the module runs under
    // another flavour.
    void UseUiSpies() {
        CmnSetFlavourForTest(CMN_FLAVOUR_UI);
        CmnSetUiServices(&ui_);
    }

    uint64_t Item(WORD id, SettingsContext* ctx = nullptr) { return StgGetItemValue(ctx ? ctx : ctx_, id, nullptr); }
    void Set(WORD id, uint64_t value) { StgSetItemValue(ctx_, id, value); }
    // Returns void because ASSERT_NE can only be used in a void function. A failure leaves this
    // helper, not the calling test.
    void SetText(WORD id, const char16_t* text) { ASSERT_NE(StgWriteItemText(ctx_, StgFindItem(ctx_, id), text), nullptr); }
    std::u16string Text(WORD id) {
        // StgReadItemText receives no length, so the buffer must be larger than the longest text a
        // test reads. Zero-filling keeps the result terminated.
        WCHAR out[1100] = {};
        StgReadItemText(ctx_, StgFindItem(ctx_, id), out);
        return out;
    }

    // The lines of a section as written ("" when it is missing).
    std::string Section(const std::u16string& file, const std::string& name) {
        std::string text = ReadFile(file);
        size_t at = text.find("[" + name + "]\r\n");
        if (at == std::string::npos) return "";
        size_t end = text.find("\r\n[", at + 1);
        // The end is found at the line break before the next "[", and the + 2 keeps that break so
        // that Has can match the last line too. For "[P1]\r\na=1\r\n[Q]" the break is at 9, and 9
        // + 2 - 0 gives the 11 characters "[P1]\r\na=1\r\n".
        return text.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
    // Matches a whole line only: "dmCopies=7" is found neither in "dmCopies=70" nor in
    // "qdmCopies=7". The section line supplies the leading line break for the first key.
    static bool Has(const std::string& section, const std::string& line) {
        return section.find("\r\n" + line + "\r\n") != std::string::npos;
    }
    // A header that this model and language accept, with the version given.
    std::string Header(int version = 322) {
        return "QstVersion=" + std::to_string(version) + "\r\nQstMachine=147\r\nQstLanguage=" +
               std::to_string(Item(169)) + "\r\n";
    }

    SettingsContext* ctx_ = nullptr;
    CmnUiServices ui_ = {nullptr, SpyApply, SpyWarning, nullptr, nullptr};
};

// ---- Every kind of file: section, header and the items of its class ----

TEST_F(SettingsTextTest, EachKindOfFileComesBackUnderItsSectionAndHeader) {
    // One row is one round trip. Save and load flags are separate because a section need not be
    // read with the flag that wrote it: the language section is saved with PRS_SAVE_LANGUAGE and
    // read with PRS_USER_LIST.
    struct Kind {
        const char* name;
        DWORD saveFlags;
        DWORD loadFlags;
        const char* section;    // "*" the display-language code
        const char* header;     // the first lines behind the section line
        WORD item;              // an item of the class
        uint64_t value;
        WORD outside;           // an item the load leaves alone (0: none)
        bool outsideWritten;    // the save writes it all the same
    };
    // Values such as 4000000000 are above 2147483647, so they would come back wrong if a number
    // were written or parsed as signed 32-bit. The first two rows differ only in
    // PRS_PRESET_ON_WRITE, which keeps item 1169 out of the file; without it the item is written,
    // yet the load still ignores it.
    const Kind kinds[] = {
        {"preset", PRS_PRESET, PRS_PRESET, "P1", "QstVersion=322\r\nQstMachine=147\r\n", 8, 9, 1169, true},
        {"preset on write", PRS_PRESET | PRS_PRESET_ON_WRITE, PRS_PRESET, "P1", "QstVersion=322\r\nQstMachine=147\r\n",
         8, 9, 1169, false},
        {"quality", PRS_QUALITY, PRS_QUALITY, "P1", "QstVersion=322\r\nQstMachine=147\r\n", 15, 2, 8, false},
        {"stamp", PRS_STAMP, PRS_STAMP, "P1", "QstVersion=322\r\n", 1022, 4000000000u, 8, false},
        {"user size", PRS_USER_SIZE, PRS_USER_SIZE, "P1", "QstVersion=322\r\n", 916, 24000, 8, false},
        {"printer options", PRS_OPTION_SET, PRS_OPTION_SET, "P1", "QstVersion=322\r\nQstMachine=147\r\n", 10012,
         4000000000u, 12, false},
        {"quick set", PRS_QSD_SECTION, PRS_QSD_SECTION, "VDLXQsdSection", "QstVersion=322\r\nQstMachine=147\r\n", 8, 11,
         1169, false},
        {"block 3", PRS_BLOCK3, PRS_BLOCK3, "P1", "QstVersion=322\r\nQstMachine=147\r\n", 1169, 4000000001u, 12, false},
        {"language section", PRS_SAVE_LANGUAGE, PRS_USER_LIST, "*", "QstVersion=322\r\nQstMachine=147\r\n", 12, 7, 0,
         false},
    };
    char languageSection[8] = {};
    CmnWideToAnsi(languageSection, StgCopyLanguageCode(ctx_), sizeof languageSection);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        // A save keeps the other sections of an existing file, so each row starts without one;
        // otherwise lines left by an earlier row could satisfy the checks.
        DeleteFileW(kFile);
        Set(k.item, k.value);
        if (k.outside) Set(k.outside, 3);
        ASSERT_EQ(PrsSaveSettingsIni(printer_, kFile, k.saveFlags, ctx_), TRUE);
        EXPECT_EQ(StgGetLastStatus(ctx_), 0);
        std::string section = std::string(k.section) == "*" ? languageSection : k.section;
        std::string lines = Section(kFile, section);
        ASSERT_NE(lines, "");
        // Position 0 means the header follows the section line directly, before any item.
        EXPECT_EQ(lines.find("[" + section + "]\r\n" + k.header), 0u) << lines.substr(0, 120);
        // Stamp and user-size sections carry the version alone, so the machine and system lines
        // must be missing there and present in every other row.
        const bool versionOnly = std::string(k.header) == "QstVersion=322\r\n";
        EXPECT_EQ(lines.find("QstMachine=") != std::string::npos, !versionOnly);
        EXPECT_EQ(lines.find("QstOSKind=") != std::string::npos, !versionOnly);
        LPCWSTR key = StgGetItemKeyName(ctx_, k.item);
        char ansiKey[80] = {};
        CmnWideToAnsi(ansiKey, key, sizeof ansiKey);
        EXPECT_TRUE(Has(lines, std::string(ansiKey) + "=" + std::to_string(k.value))) << ansiKey;
        if (k.outside) {
            char outsideKey[80] = {};
            SCOPED_TRACE(k.outsideWritten);
            CmnWideToAnsi(outsideKey, StgGetItemKeyName(ctx_, k.outside), sizeof outsideKey);
            // The leading line break ties the search to the start of a line, so a longer key that
            // merely ends in the same letters does not count.
            EXPECT_EQ(lines.find(std::string("\r\n") + outsideKey + "=") != std::string::npos, k.outsideWritten)
                << outsideKey;
        }

        // Both items are moved off their saved values. No row saves 1, so k.item has to be
        // restored by the load, while the outside item was saved as 3 and must stay 4 even where
        // the file holds it.
        Set(k.item, 1);
        if (k.outside) Set(k.outside, 4);
        EXPECT_EQ(PrsLoadSettingsIni(printer_, kFile, k.loadFlags, ctx_), TRUE);
        EXPECT_EQ(StgGetLastStatus(ctx_), 0);
        EXPECT_EQ(Item(k.item), k.value);
        EXPECT_TRUE(StgFindItem(ctx_, k.item)->stateBits & 1);
        if (k.outside) {
            EXPECT_EQ(Item(k.outside), 4u);
        }
        EXPECT_EQ(std::u16string(CmnGetPrinterName(ctx_)), u"P1");
    }
}

TEST_F(SettingsTextTest, APlainSaveIsReadByAnotherPrinterOfTheDriver) {
    Set(12, 7);
    Set(10012, 4000000000u);  // printer options stay out of a plain file
    ASSERT_EQ(PrsSaveSettingsIni(printer_, kFile, 0, ctx_), TRUE);
    std::string text = ReadFile(kFile);
    // rfind with position 0 is a starts-with test: the driver section and its complete header have
    // to open the file.
    ASSERT_EQ(text.rfind(std::string(kDriverSection) + Header(), 0), 0u) << text.substr(0, 120);
    EXPECT_NE(text.find("\r\nQstOSKind="), std::string::npos);
    EXPECT_TRUE(Has(text, "dmCopies=7"));
    EXPECT_EQ(text.find("qdmPrinterMemory"), std::string::npos);
    EXPECT_EQ(text.find("[P1]"), std::string::npos);
    EXPECT_EQ(std::u16string(CmnGetPrinterName(ctx_)), u"P1");

    HANDLE second = AddPrinter(u"P2");
    SettingsContext* other = Open(0, STG_MODE_DRIVER_API, second);
    ASSERT_NE(other, nullptr);
    open_.push_back(other);
    // Differs from the 7 in the file, so the 7 expected below proves that the second printer's
    // context was really filled from P1's save.
    StgSetItemValue(other, 12, 1);
    EXPECT_EQ(PrsLoadSettingsIni(second, kFile, 0, other), TRUE);
    EXPECT_EQ(StgGetLastStatus(other), 0);
    EXPECT_EQ(Item(12, other), 7u);
    EXPECT_EQ(std::u16string(CmnGetPrinterName(other)), u"P2");
}

TEST_F(SettingsTextTest, TheSecondUserSizeSetReadsTheSectionOfTheFirst) {
    SetText(915, u"Postcard");
    Set(916, 12000);
    Set(918, 3);
    ASSERT_EQ(PrsSaveSettingsIni(printer_, kFile, PRS_USER_SIZE, ctx_), TRUE);
    std::string lines = Section(kFile, "P1");
    EXPECT_TRUE(Has(lines, "wdmFreeSizeName=Postcard"));
    EXPECT_EQ(lines.find("wdmSrcFreeSize"), std::string::npos);
    EXPECT_EQ(lines.find("dmDeviceName"), std::string::npos);
    // The second set has no keys of its own in the file. The load reads the first set's
    // wdmFreeSize keys and stores them five ids higher: 915 goes to 920, 916 to 921 and 918 to
    // 923.
    EXPECT_EQ(PrsLoadSettingsIni(printer_, kFile, PRS_USER_SIZE2, ctx_), TRUE);
    EXPECT_EQ(Text(920), u"Postcard");
    EXPECT_EQ(Item(921), 12000u);
    EXPECT_EQ(Item(923), 3u);
}

TEST_F(SettingsTextTest, APlainLoadSettlesTheContext) {
    Set(12, 7);
    Set(1169, 5);
    ASSERT_EQ(PrsSaveSettingsIni(printer_, kFile, 0, ctx_), TRUE);
    std::string text = ReadFile(kFile);
    // The 13 is the length of "wdmSpecial1=5". The file now says 9 while the context holds 5, so a
    // load that took the key would show. If the save had not written the key, replace would throw
    // on the npos position.
    text.replace(text.find("wdmSpecial1=5"), 13, "wdmSpecial1=9");
    WriteFile(kFile, text);
    Set(12, 1);
    Set(37, 3);
    UseUiSpies();
    EXPECT_EQ(PrsLoadSettingsIni(printer_, kFile, 0, ctx_), TRUE);
    EXPECT_EQ(Item(12), 7u);
    EXPECT_EQ(Item(1169), 5u);              // the user-information items stay the context's
    // Item 37 was set to 3 before the load; only its low byte is compared with 255.
    EXPECT_EQ(uint8_t(Item(37)), 255);      // the settings came from a file
    EXPECT_EQ(g_ui.applied, std::vector<DWORD>{0x10000008u});

    // A load that is refused settles nothing.
    g_ui.applied.clear();
    // Version 222 differs from 322 in the hundreds, which counts as another major version. 321
    // differs only in the last digit and is accepted, as AnOlderMinorVersionIsReadAndConverted
    // shows.
    WriteFile(kFile, std::string(kDriverSection) + Header(222) + "dmCopies=3\r\n");
    Set(37, 3);
    // A refused header still returns TRUE. The status is what tells the caller that nothing was
    // read, so the return value must not be taken as proof of a load.
    EXPECT_EQ(PrsLoadSettingsIni(printer_, kFile, PRS_QUIET, ctx_), TRUE);
    EXPECT_EQ(StgGetLastStatus(ctx_), PRS_STATUS_HEADER);
    EXPECT_EQ(Item(37), 3u);
    EXPECT_TRUE(g_ui.applied.empty());
}

// ---- Header checks ----

TEST_F(SettingsTextTest, AHeaderOfAnotherModelLanguageOrVersionReadsNothing) {
    const struct {
        const char* name;
        std::string header;
    } cases[] = {
        {"machine", "QstVersion=322\r\nQstMachine=148\r\nQstLanguage=" + std::to_string(Item(169)) + "\r\n"},
        {"language", "QstVersion=322\r\nQstMachine=147\r\nQstLanguage=" + std::to_string(Item(169) + 1) + "\r\n"},
        {"major version", Header(222)},
        {"no version", "QstMachine=147\r\nQstLanguage=" + std::to_string(Item(169)) + "\r\n"},
        {"no header", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The items behind the header are valid and differ from the context (3 against 1, 11
        // against 9), so any case whose header was let through would change them.
        WriteFile(kFile, "[P1]\r\n" + c.header + "dmCopies=3\r\ndmPaperSize=11\r\n");
        Set(12, 1);
        Set(8, 9);
        EXPECT_EQ(PrsLoadSettingsIni(printer_, kFile, PRS_PRESET, ctx_), TRUE);
        EXPECT_EQ(StgGetLastStatus(ctx_), PRS_STATUS_HEADER);
        EXPECT_EQ(Item(12), 1u);
        EXPECT_EQ(Item(8), 9u);
    }
    // A section that keeps no header is read as it stands.
    WriteFile(kFile, "[P1]\r\nwdmSrcFreeSizeWidth=500\r\nwdmFreeSizeWidth=600\r\n");
    // FALSE with status 0 means a partial read: the keys found were stored, others of the class
    // were absent. The value has to be 600 from wdmFreeSizeWidth, because this load ignores the
    // wdmSrcFreeSizeWidth line with 500.
    EXPECT_EQ(PrsLoadSettingsIni(printer_, kFile, PRS_USER_SIZE2, ctx_), FALSE);  // the other keys are absent
    EXPECT_EQ(StgGetLastStatus(ctx_), 0);
    EXPECT_EQ(Item(921), 600u);
}

TEST_F(SettingsTextTest, AnOlderMinorVersionIsReadAndConverted) {
    for (int version : {321, 322}) {
        SCOPED_TRACE(version);
        WriteFile(kFile, "[P1]\r\n" + Header(version) + "dmPaperSize=11\r\n");
        Set(8, 9);
        // 5 is a marker value. A conversion run leaves 322 here, so finding 5 again after a 322
        // file proves that no step ran.
        Set(QDV_wdmConvertVersion, 5);
        EXPECT_EQ(PrsLoadSettingsIni(printer_, kFile, PRS_PRESET, ctx_), FALSE);  // the other keys are absent
        EXPECT_EQ(StgGetLastStatus(ctx_), 0);
        EXPECT_EQ(Item(8), 11u);
        // The conversion steps ran up to the layout version only for the older file.
        EXPECT_EQ(Item(QDV_wdmConvertVersion), version == 321 ? 322u : 5u);
    }
    // A stamp section converts as well, though it carries the version alone.
    WriteFile(kFile, "[P1]\r\nQstVersion=321\r\nqdmWmID=2\r\n");
    Set(QDV_wdmConvertVersion, 5);
    // The result is ignored since the section holds only one key of its class; the status and the
    // items decide.
    PrsLoadSettingsIni(printer_, kFile, PRS_STAMP, ctx_);
    EXPECT_EQ(StgGetLastStatus(ctx_), 0);
    EXPECT_EQ(Item(118), 2u);
    EXPECT_EQ(Item(QDV_wdmConvertVersion), 322u);
}

TEST_F(SettingsTextTest, TheInterfaceModuleTellsOfARefusedFileUnlessAskedNotTo) {
    UseUiSpies();
    WriteFile(kFile, std::string(kDriverSection) + Header(222) + "dmCopies=3\r\n");
    const struct {
        DWORD flags;
        // PRS_QUALITY is silent even without PRS_QUIET, while a preset does warn. The status is
        // the same in all four cases; only the message differs.
        size_t warnings;
    } cases[] = {{0, 1}, {PRS_QUIET, 0}, {PRS_QUALITY, 0}, {PRS_PRESET, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        g_ui.warnings.clear();
        EXPECT_EQ(PrsLoadSettingsIni(printer_, kFile, c.flags, ctx_), TRUE);
        EXPECT_EQ(StgGetLastStatus(ctx_), PRS_STATUS_HEADER);
        // The parentheses build a vector of c.warnings copies of the id, so 0 expects an empty
        // list and 1 expects exactly one message.
        EXPECT_EQ(g_ui.warnings, std::vector<UINT>(c.warnings, 10023u));
    }
    // The other modules never show a box.
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
    g_ui.warnings.clear();
    PrsLoadSettingsIni(printer_, kFile, 0, ctx_);
    EXPECT_TRUE(g_ui.warnings.empty());
}

// ---- Items a file never carries ----

TEST_F(SettingsTextTest, SecretsNeverReachAFile) {
    const WORD secrets[] = {207, 208, 608, 609, 610, 682, 683};
    // One unusual text goes into every secret item, so a leak is found by its value even if it
    // were written under an unexpected key.
    for (WORD id : secrets) SetText(id, u"Zq7secret");
    Set(681, 123456789);
    SetText(1112, u"alice");
    for (DWORD flags : {0u, PRS_PRESET, PRS_QUALITY, PRS_USER_LIST, PRS_SAVE_LANGUAGE, PRS_OPTION_SET, PRS_BLOCK3,
                        PRS_PRESET | PRS_PRESET_ON_WRITE}) {
        SCOPED_TRACE(flags);
        DeleteFileW(kFile);
        ASSERT_EQ(PrsSaveSettingsIni(printer_, kFile, flags, ctx_), TRUE);
        std::string text = ReadFile(kFile);
        EXPECT_EQ(text.find("Zq7secret"), std::string::npos);
        EXPECT_EQ(text.find("123456789"), std::string::npos);
        // The key names must be missing as well: an empty "qdmJOBPassword=" line would already
        // fail.
        for (const char* key : {"qdmJOBPassword", "qdmStoredPassword", "qdmSavePassword", "qdmOverlayFileName",
                                "qdmOverlayPassword", "qdmDiskSpace", "wdmAuthenticationPassword"}) {
            EXPECT_EQ(text.find(key), std::string::npos) << key;
        }
    }
    // The user name is no secret: a user-list file keeps it.
    ASSERT_EQ(PrsSaveSettingsIni(printer_, kFile, PRS_USER_LIST, ctx_), TRUE);
    EXPECT_NE(ReadFile(kFile).find("wdmAuthenticationUserName=alice"), std::string::npos);
}

TEST_F(SettingsTextTest, APlainLoadIgnoresWhatAFileMayNotSet) {
    WriteFile(kFile, std::string(kDriverSection) + Header() +
                         "dmCopies=4\r\nqdmJOBPassword=abc\r\ndmDeviceName=Other\r\nqdmPrinterMemory=77\r\n"
                         "wdmDriverVersion=9.99\r\nqdmFunc2SelectJobComplete=1\r\n");
    SetText(207, u"mine");
    Set(10012, 5);
    // The allowed dmCopies=4 is taken although the same file holds forbidden keys. Those are
    // skipped one by one and do not refuse the file, hence status 0.
    EXPECT_EQ(PrsLoadSettingsIni(printer_, kFile, 0, ctx_), FALSE);  // keys of the file are missing
    EXPECT_EQ(StgGetLastStatus(ctx_), 0);
    EXPECT_EQ(Item(12), 4u);
    EXPECT_EQ(Text(207), u"mine");
    EXPECT_EQ(Item(10012), 5u);
    EXPECT_NE(Text(1249), u"9.99");
}

TEST_F(SettingsTextTest, TheSharedOptionSetNeverChangesTheAdministratorLocks) {
    // This item is the control: it has to change from 8 to 4000000000, which proves that the
    // option section was read while the lock items beside it stayed at 0.
    Set(10012, 8);
    Set(10419, 0);
    Set(10434, 0);
    WriteFile(kFile, "[P1]\r\n" + Header() +
                         "qdmPrinterMemory=4000000000\r\nqdmLock000InfoBitTray=1\r\nqdmLockInfoLockInfo=1\r\n"
                         "qdmLockDstResolutionBoth=600\r\ndmCopies=9\r\n");
    ItemDescriptor* tray = StgFindItem(ctx_, 10419);
    ASSERT_NE(tray, nullptr);
    ASSERT_NE(tray->nameRef->keyName, nullptr);
    // Ties id 10419 to the key written in the file above. With a misspelt key the lock would stay
    // 0 for the wrong reason.
    EXPECT_EQ(std::u16string(tray->nameRef->keyName), u"qdmLock000InfoBitTray");
    EXPECT_EQ(PrsLoadSettingsIni(printer_, kFile, PRS_OPTION_SET, ctx_), FALSE);  // other option keys are absent
    EXPECT_EQ(Item(10012), 4000000000u);
    EXPECT_EQ(Item(10419), 0u);
    EXPECT_EQ(Item(10434), 0u);
    EXPECT_EQ(Item(10386), 0u);
    // dmCopies is in the same section but does not belong to the option set, so this load has to
    // pass over it.
    EXPECT_NE(Item(12), 9u);
}

// ---- Printer-option items of a plain file and the template text ----

TEST_F(SettingsTextTest, APlainSaveWritesTheLockInformationAndTheTemplateText) {
    Set(10354, 3);
    Set(10004, 2);  // a font-list count of this process
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        // The only item that differs between the two rounds, so both lock lines in the settings
        // file and the one in the template text must follow it.
        Set(10421, locked ? 1 : 0);
        Set(10386, 0);
        ASSERT_EQ(PrsSaveSettingsIni(printer_, kFile, 0, ctx_), TRUE);
        std::string lines = Section(kFile, "VDLX Demo Printer");
        EXPECT_TRUE(Has(lines, "qdmPrnFuncAuthenticationMode=3"));
        EXPECT_TRUE(Has(lines, std::string("qdmLockInfoLockInfo=") + (locked ? "1" : "0")));
        EXPECT_TRUE(Has(lines, std::string("qdmLock000InfoBitNupKind=") + (locked ? "1" : "0")));
        EXPECT_EQ(lines.find("qdmPrinterMemory"), std::string::npos);
        EXPECT_EQ(Item(10386), 0u);  // the item itself stays

        // The plain save writes this second file by itself, in the settings folder and under a
        // section of its own.
        WCHAR zanth[CMN_PATH_CCH] = {};
        CmnBuildSettingsPath(zanth, CMN_PATH_CCH, u"Zanth.txt", ctx_);
        std::string text = Section(zanth, "VDLXPrnSection");
        ASSERT_NE(text, "");
        EXPECT_EQ(text.find("qdmServerLogCode"), std::string::npos);  // 10001-10003 stay out
        // The count was set to 2 above but goes out as 0, because it is only valid inside this
        // process. The check after the loop shows that the context keeps its 2.
        EXPECT_TRUE(Has(text, "qdmFontTableNum=0"));
        EXPECT_TRUE(Has(text, std::string("qdmLockInfoLockInfo=") + (locked ? "1" : "0")));
        EXPECT_NE(text.find("\r\nwdmPrintPostTray1Name="), std::string::npos);
    }
    EXPECT_EQ(Item(10004), 2u);
}

TEST_F(SettingsTextTest, APlainLoadTakesTheAuthenticationModesOnlyWherePrinterDataMayChange) {
    WriteFile(kFile, std::string(kDriverSection) + Header() + "qdmPrnFuncAuthenticationMode=4\r\n");
    Set(10354, 1);
    PrsLoadSettingsIni(printer_, kFile, 0, ctx_);
    EXPECT_EQ(StgGetLastStatus(ctx_), 0);
    EXPECT_EQ(Item(10354), 1u);  // no "BidiFlag" in the printer data
    // The same file is loaded twice and only this printer data changes in between, so it alone
    // decides whether the mode moves from 1 to 4.
    BYTE flag[4] = {1, 0, 0, 0};
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"BidiFlag"), REG_BINARY, flag, 4), DWORD(ERROR_SUCCESS));
    PrsLoadSettingsIni(printer_, kFile, 0, ctx_);
    EXPECT_EQ(Item(10354), 4u);
}

TEST_F(SettingsTextTest, TheTemplateTextReadsBackIntoThePrinterItems) {
    Set(10012, 4000000000u);
    SetText(1452, u"Upper");
    Set(10005, 7);
    ASSERT_EQ(PrsExportSettingsText(kFile, 0, ctx_), TRUE);
    std::string lines = Section(kFile, "VDLXPrnSection");
    EXPECT_TRUE(Has(lines, "qdmPrinterMemory=4000000000"));
    // An explicit export includes item 10001, whose key the template text of a plain save leaves
    // out.
    EXPECT_TRUE(Has(lines, "qdmServerLogCode=" + std::to_string(Item(10001))));
    Set(10012, 1);
    SetText(1452, u"x");
    Set(10005, 0);
    // Despite its name, this call reads: it takes the section from the file and stores it in the
    // context, as the restored values below show.
    EXPECT_EQ(PrsWriteSettingsSections(kFile, 0, ctx_), TRUE);
    EXPECT_EQ(Item(10012), 4000000000u);
    EXPECT_EQ(Text(1452), u"Upper");
    EXPECT_EQ(Item(10005), 0u);  // a font list is never taken from a file
}

// ---- Administrator locks against a file ----

TEST_F(SettingsTextTest, ALockedItemThatDiffersRefusesThePlainLoad) {
    UseUiSpies();
    Set(13, 1);
    Set(10419, 1);  // trays locked
    // Item 13 is 1 and locked. Source 3 differs and refuses the whole file, source 1 agrees and
    // lets the rest in.
    for (int source : {3, 1}) {
        SCOPED_TRACE(source);
        WriteFile(kFile, std::string(kDriverSection) + Header() + "dmDefaultSource=" + std::to_string(source) +
                             "\r\ndmCopies=6\r\n");
        Set(12, 2);
        g_ui.warnings.clear();
        BOOL result = PrsLoadSettingsIni(printer_, kFile, 0, ctx_);
        if (source == 3) {
            EXPECT_EQ(result, FALSE);
            EXPECT_EQ(StgGetLastStatus(ctx_), PRS_STATUS_LOCKED);
            // The copies stay at 2 and not the file's 6, so the lock check has to finish before
            // any item is stored.
            EXPECT_EQ(Item(12), 2u);
            EXPECT_EQ(Item(13), 1u);
            EXPECT_EQ(g_ui.warnings, std::vector<UINT>{12041u});
        } else {
            // The return value is not checked here, because the short file lacks many keys; status
            // 0 is what separates this load from a refused one.
            EXPECT_EQ(StgGetLastStatus(ctx_), 0);
            EXPECT_EQ(Item(12), 6u);
            EXPECT_TRUE(g_ui.warnings.empty());
        }
    }
}

TEST_F(SettingsTextTest, EachLockGuardsItsOwnItems) {
    // A row agrees when the lock does not cover the item or the file's value equals the current
    // one; a missing key counts as a difference. Item 91 depends on two locks: with 10421 alone, 3
    // against 1 is refused, with 10422 added 3 passes, but 5 is still refused.
    const struct {
        WORD lockBits[2];
        WORD item;
        const char* fileValue;
        uint64_t current;
        BOOL agrees;
    } cases[] = {
        {{10419}, 13, "7", 1, FALSE},  {{10419}, 13, "1", 1, TRUE},     {{10419}, 13, "", 1, FALSE},
        {{10418}, 13, "7", 1, TRUE},   // another lock leaves the tray free
        {{10420}, 54, "5", 1, FALSE},  {{10426}, 15, "2", 2, TRUE},     {{10426}, 15, "1", 2, FALSE},
        {{10425}, 152, "600", 300, FALSE}, {{10424}, 209, "2", 2, TRUE}, {{10423}, 58, "1", 0, FALSE},
        {{10421}, 91, "3", 1, FALSE},  {{10421, 10422}, 91, "3", 1, TRUE}, {{10421, 10422}, 91, "5", 1, FALSE},
    };
    const WORD allLocks[] = {10418, 10419, 10420, 10421, 10422, 10423, 10424, 10425, 10426};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << "=" << c.fileValue);
        // The context lives through all rows, so locks set by earlier rows have to be cleared.
        // Rows naming one lock leave the second slot at 0, which the next loop skips.
        for (WORD bit : allLocks) Set(bit, 0);
        for (WORD bit : c.lockBits) {
            if (bit) Set(bit, 1);
        }
        Set(c.item, c.current);
        LPCWSTR key = StgGetItemKeyName(ctx_, c.item);
        char ansi[80] = {};
        CmnWideToAnsi(ansi, key, sizeof ansi);
        // An empty fileValue leaves the key out entirely rather than writing it without a value.
        // The check needs no header, so none is written.
        WriteFile(kFile, std::string("[P1]\r\n") + (c.fileValue[0] ? std::string(ansi) + "=" + c.fileValue + "\r\n" : ""));
        EXPECT_EQ(PrsCheckLockedItem(ctx_, kFile, u"P1", key, c.item), c.agrees);
    }
}

// ---- Status codes and the file ----

TEST_F(SettingsTextTest, StatusCodesTellWhatWentWrong) {
    // No drive: nothing is touched.
    EXPECT_EQ(PrsSaveSettingsIni(printer_, u"a.qst", 0, ctx_), FALSE);
    EXPECT_EQ(PrsLoadSettingsIni(printer_, u"a.qst", 0, ctx_), FALSE);
    EXPECT_FALSE(Exists(u"C:\\u\\a.qst"));

    // A missing folder on save is the system's error, never a file-status code.
    EXPECT_EQ(PrsSaveSettingsIni(printer_, u"C:\\nowhere\\a.qst", 0, ctx_), FALSE);
    // System errors are reported as PRS_STATUS_SYSTEM plus the Windows error code, which keeps
    // them apart from the file-status codes.
    EXPECT_EQ(StgGetLastStatus(ctx_), LONG(PRS_STATUS_SYSTEM + ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(Exists(u"C:\\nowhere"));

    // A file that cannot be read on load.
    Set(12, 2);
    EXPECT_EQ(PrsLoadSettingsIni(printer_, u"C:\\nowhere\\a.qst", 0, ctx_), FALSE);
    // The same missing folder gives a different code on load: a file-status code and not the
    // system's error.
    EXPECT_EQ(StgGetLastStatus(ctx_), PRS_STATUS_UNREADABLE);
    EXPECT_EQ(Item(12), 2u);

    // A good save clears the status.
    EXPECT_EQ(PrsSaveSettingsIni(printer_, kFile, 0, ctx_), TRUE);
    EXPECT_EQ(StgGetLastStatus(ctx_), 0);
}

TEST_F(SettingsTextTest, AFailedWriteKeepsTheOldFile) {
    Set(12, 3);
    // The driver section stands second and holds an old value, so the final save can show that it
    // is replaced, moved to the top and that [Other] survives.
    WriteFile(kFile, "[Other]\r\nx=1\r\n[VDLX Demo Printer]\r\nQstVersion=322\r\ndmCopies=1\r\n");
    std::string before = ReadFile(kFile);
    // The save is made to fail once while writing and once while moving a file. In both cases the
    // old content must be unchanged byte for byte.
    for (const char* call : {"WriteFile", "MoveFileExW"}) {
        SCOPED_TRACE(call);
        plattest::FailCall(call, ERROR_DISK_FULL, 1, true);
        EXPECT_EQ(PrsSaveSettingsIni(printer_, kFile, 0, ctx_), FALSE);
        plattest::ClearFailedCalls();
        EXPECT_EQ(StgGetLastStatus(ctx_), LONG(PRS_STATUS_SYSTEM + ERROR_DISK_FULL));
        EXPECT_EQ(ReadFile(kFile), before);
    }
    EXPECT_EQ(PrsSaveSettingsIni(printer_, kFile, 0, ctx_), TRUE);
    std::string after = ReadFile(kFile);
    EXPECT_EQ(after.rfind(kDriverSection, 0), 0u);  // the section moves to the top
    EXPECT_NE(after.find("[Other]\r\nx=1\r\n"), std::string::npos);
    // Item 12 is 3, so the old line with 1 must be gone: the section is replaced and not added to.
    EXPECT_EQ(after.find("dmCopies=1\r\n"), std::string::npos);
}

// ---- Custom media ----

TEST_F(SettingsTextTest, ACustomMediaTypeIsSavedAsThePlainMediaType) {
    // Bits 7 and 12 of the first word, 0x1080 together. With bit 0 of the model mask set and item
    // 468 at 0, they make the save replace custom media types; TearDown removes the override.
    const DWORD bits[4] = {(1u << 7) | (1u << 12), 0, 0, 0};
    StgSetGlobalFeatureBitsForTest(bits);
    ctx_->state->modelFeatureMask |= 1;
    Set(468, 0);
    Set(54, 1030);
    Set(29, 1040);
    ASSERT_EQ(PrsSaveSettingsIni(printer_, kFile, 0, ctx_), TRUE);
    std::string lines = Section(kFile, "VDLX Demo Printer");
    EXPECT_TRUE(Has(lines, "qdmMediaType=1"));
    EXPECT_TRUE(Has(lines, "dmMediaType=1"));
    // Only the written text is changed to 1. The context has to keep 1030 and 1040, or saving
    // would alter the user's current choice.
    EXPECT_EQ(Item(54), 1030u);
    EXPECT_EQ(Item(29), 1040u);

    // Not with the switch item on, nor in a preset.
    for (DWORD flags : {0u, PRS_PRESET}) {
        // Each round breaks just one condition: the plain save runs with the switch on, the preset
        // with the switch off. Either one is enough for 1030 to be written as it is.
        Set(468, flags ? 0 : 1);
        ASSERT_EQ(PrsSaveSettingsIni(printer_, kFile, flags, ctx_), TRUE);
        EXPECT_TRUE(Has(Section(kFile, flags ? "P1" : "VDLX Demo Printer"), "qdmMediaType=1030"));
    }
}

}  // namespace
