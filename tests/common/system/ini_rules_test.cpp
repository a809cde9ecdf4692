// The rules settings files carry: [disable] by driver, [condition] groups of option
// expressions, the printer setting that refuses companion files; the copy of the rule
// sections, the companion file names and the section finder of INI texts in memory.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

constexpr char16_t kFile[] = u"C:\\_vdlx\\x.qsr";

// COND_A and T are disabled options, COND_B and F enabled ones; other names are no options.
int TestTerm(LPCSTR name, void*) {
    std::string n = name;
    if (n == "COND_A" || n == "T") return 1;
    if (n == "COND_B" || n == "F") return 0;
    // -1 keeps an unknown name apart from an enabled option: !COND_B evaluates to 1, while !X
    // stays 0.
    return -1;
}

std::vector<int32_t> g_events;
// Takes the event slot of a feature module and records the order of the history events in
// g_events, which a test clears right before the call it wants to observe.
int HistorySpy(SettingsContext*, int32_t event, void*, void*) {
    if (event == EXT_EVENT_HISTORY_PUSHED || event == EXT_EVENT_HISTORY_RESTORED) g_events.push_back(event);
    return 0;
}

// Holds a settings context and the two section names the rules depend on: .qsr files keep a
// printer's data under the printer name, .qsd files under the language code. The tests write small
// files, call the function under test and compare its answer or the bytes it leaves.
class IniRulesTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        MakeDirs(u"C:\\_vdlx");
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        printer_name_ = testkit::Utf8(CmnGetPrinterName(ctx_));
        language_ = testkit::Utf8(StgCopyLanguageCode(ctx_));
    }
    void TearDown() override {
        ExtSetModuleTableForTest(nullptr, 0);
        ContextTest::TearDown();
    }

    std::u16string Read(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
        WCHAR out[260] = {};
        // The default "<absent>" tells a missing key or section from one with an empty value: a
        // null comment is stored as "", a deleted rule reads "<absent>".
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<absent>", out, 260, file.c_str());
        return out;
    }

    SettingsContext* ctx_ = nullptr;
    std::string printer_name_;
    std::string language_;
};

// Alternatives of one group are joined by OR, the groups by AND. With F = 0 and T = 1, group 0 =
// {T} and group 2 = {F, T} pass, since each has a true alternative; group 2 = {F} alone fails the
// file.
TEST_F(IniRulesTest, EveryGroupWithAnAlternativeZeroMustHold) {
    const struct {
        const char* rules;
        int passes;
    } cases[] = {
        {"ConditionOption0_0=F\r\nConditionOption0_1=T\r\n", 1},
        {"ConditionOption0_0=T\r\nConditionOption1_0=F\r\n", 0},
        {"ConditionOption0_1=F\r\n", 1},  // a group without alternative 0 is not read
        {"", 1},
        {"ConditionOption0_0=F\r\n", 0},
        {"ConditionOption0_0=F\r\nConditionOption0_2=T\r\n", 0},  // alternatives end at the first gap
        {"ConditionOption0_0=T\r\nConditionOption2_0=F\r\n", 0},  // groups need not be contiguous
        {"ConditionOption0_0=T\r\nConditionOption2_0=F\r\nConditionOption2_1=T\r\n", 1},
        {"ConditionOption0_0=F\r\nConditionOption0_1=F\r\nConditionOption0_2=F\r\nConditionOption0_3=F\r\n"
         "ConditionOption0_4=F\r\nConditionOption0_5=F\r\nConditionOption0_6=F\r\nConditionOption0_7=F\r\n"
         "ConditionOption0_8=F\r\nConditionOption0_9=F\r\n",
         0},
        {"ConditionOption9_0=F\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        WriteFile(kFile, std::string("[condition]\r\n") + c.rules);
        EXPECT_EQ(CmnEvalFileRules(kFile, &TestTerm, nullptr), c.passes);
    }
    EXPECT_EQ(CmnEvalFileRules(u"C:\\_vdlx\\missing.qsr", &TestTerm, nullptr), 1);
}

// Terms are folded into one value from left to right: COND_B | COND_A & COND_B goes 0, 1, 0. A 0
// in front of & settles the text, so COND_B & COND_A | COND_A gives 0, whereas in COND_A & COND_B
// | COND_A the 0 stands in front of | and the last term makes it 1. A name that is no option
// counts as 0 with or without the !.
TEST_F(IniRulesTest, RulesReadLeftToRightWithoutPrecedence) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"COND_A", 1},
        {"!COND_A", 0},
        {"!COND_B", 1},
        {"X", 0},
        {"!X", 0},
        {"COND_B | COND_A & COND_B", 0},
        {"COND_A & COND_B | COND_A", 1},
        {"COND_A | X", 1},  // passed over once the value holds
        {"COND_B & COND_A | COND_A", 0},
        {" \tCOND_A\t&\t!COND_B ", 1},
        {"! COND_A", 0},  // a blank after "!" leaves the name empty
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CmnEvalConditionText(c.text, &TestTerm, nullptr), c.value) << c.text;
}

TEST_F(IniRulesTest, ATermIsConsumedWithItsConnector) {
    char name[8];
    int32_t negate = 5, andNext = 5;
    // The 7 characters are two blanks, !, AB, a blank and &. The blank before C is left over for
    // the next call, which skips leading blanks.
    EXPECT_EQ(CmnParseConditionTerm("  !AB & C", name, sizeof name, &negate, &andNext), 7);
    EXPECT_STREQ(name, "AB");
    EXPECT_EQ(negate, 1);
    EXPECT_EQ(andNext, 1);
    EXPECT_EQ(CmnParseConditionTerm("C|D", name, sizeof name, &negate, &andNext), 2);
    EXPECT_STREQ(name, "C");
    EXPECT_EQ(negate, 0);
    EXPECT_EQ(andNext, 0);
    // A name longer than the buffer is consumed whole and cut.
    EXPECT_EQ(CmnParseConditionTerm("ABCDEFGHIJKL", name, sizeof name, &negate, &andNext), 12);
    // Seven characters and the terminator fill the 8-byte buffer, while the returned 12 still
    // moves the caller past the whole name.
    EXPECT_STREQ(name, "ABCDEFG");
    EXPECT_EQ(CmnParseConditionTerm(" !", name, sizeof name, &negate, &andNext), 2);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(CmnParseConditionTerm(nullptr, name, sizeof name, &negate, &andNext), 0);
    EXPECT_EQ(CmnParseConditionTerm("A", nullptr, 8, &negate, &andNext), 0);
    EXPECT_EQ(CmnParseConditionTerm("A", name, sizeof name, nullptr, &andNext), 0);
}

TEST_F(IniRulesTest, AModelWithoutTheConditionSettingLetsEveryFilePass) {
    WriteFile(kFile, "[condition]\r\nConditionOption0_0=NOT_AN_OPTION\r\n");
    // The same file fails when its rules are evaluated directly, so the 1 on the following line
    // comes from the model and not from the file's content.
    EXPECT_EQ(CmnEvalFileRules(kFile, &TestTerm, nullptr), 0);
    EXPECT_EQ(CmnEvalFileConditions(kFile, ctx_), 1);
}

// The demo model's "QDV_ConditionOption" disables its 1200-dpi option while N-up is on
// and its shift-bin option while no finisher is installed.
TEST_F(IniRulesTest, TheDemoPrinterJudgesFilesByItsConditionOptions) {
    WriteFile(DriverFolder() + u"VDLXDEMO.VDM", testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
    // The model file has just been written to disk; without emptying the cache the new context
    // could still be built from a model loaded before.
    MdlFreeModelCache();
    SettingsContext* demo = Keep();
    ASSERT_NE(demo, nullptr);
    const ItemSymbol* symbol = StgFindSymbol("QDV_ConditionOption");
    ASSERT_NE(symbol, nullptr);
    // Without this node the model would let the files pass unjudged, and the cases below would say
    // nothing about conditions.
    ASSERT_NE(MdlGetNodeByKey(SHORT(symbol->key), demo), nullptr);
    const struct {
        const char* rule;
        uint64_t nup;  // item 56
        // A term is 1 when its option is disabled: N-up 1 disables the 1200-dpi option, so its
        // rule passes; N-up 0 enables it, so the rule gives 0 and the negated form passes.
        int passes;
    } cases[] = {
        {"IDS_DSTRESOLUTIONW_1200", 1, 1},
        {"IDS_DSTRESOLUTIONW_1200", 0, 0},
        {"!IDS_DSTRESOLUTIONW_1200", 0, 1},
        {"IDS_DSTRESOLUTIONW_1200 | IDS_DSTRESOLUTIONW_600", 0, 0},
        {"NOT_AN_OPTION", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " nup " + std::to_string(c.nup));
        WriteFile(kFile, std::string("[condition]\r\nConditionOption0_0=") + c.rule + "\r\n");
        // Conditions are judged against the context's current item values, so the same file text
        // can pass in one case and fail in the next.
        StgSetItemValue(demo, 56, c.nup);
        EXPECT_EQ(CmnEvalFileConditions(kFile, demo), c.passes);
        EXPECT_EQ(CmnCheckSettingsFile(kFile, demo), c.passes ? CMN_FILE_PASSES : CMN_FILE_CONDITIONS_FAIL);
    }
}

// The entry has to sit in [disable], carry this driver's name and be 1; change one of the three
// and the file stays enabled.
TEST_F(IniRulesTest, DisableHidesAFileFromTheNamedDriverOnly) {
    std::string driver = testkit::Utf8(CmnGetDriverName(ctx_));
    const struct {
        std::string section;
        int enabled;
    } cases[] = {
        {"[disable]\r\n" + driver + "=1\r\n", 0},
        {"[disable]\r\nDriverY=1\r\n", 1},
        {"[disable]\r\n" + driver + "=0\r\n", 1},
        {"[other]\r\n" + driver + "=1\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        WriteFile(kFile, c.section);
        EXPECT_EQ(CmnIsFileEnabledForDriver(kFile, ctx_), c.enabled);
    }
}

// The section that counts depends on the extension: .qsr files are looked up under the printer
// name, .qsd files under the language code. That is why wrong.qsd, with its mark under the printer
// name, is still allowed.
TEST_F(IniRulesTest, TheTintBlockSettingRefusesWatermarkedCompanionFiles) {
    WriteFile(u"C:\\_vdlx\\on.qsr", "[" + printer_name_ + "]\r\nqdmFuncSelectWaterMark=1\r\n");
    WriteFile(u"C:\\_vdlx\\off.qsr", "[" + printer_name_ + "]\r\nqdmFuncSelectWaterMark=0\r\n");
    WriteFile(u"C:\\_vdlx\\off.qsd", "[" + language_ + "]\r\nqdmFuncSelectWaterMark=0\r\n");
    WriteFile(u"C:\\_vdlx\\on.qsd", "[" + language_ + "]\r\nqdmFuncSelectWaterMark=1\r\n");
    WriteFile(u"C:\\_vdlx\\wrong.qsd", "[" + printer_name_ + "]\r\nqdmFuncSelectWaterMark=1\r\n");
    const struct {
        // With 0 the mark is ignored. With 1 a .qst file, a name without extension, the upper-case
        // .QSR and a null path are refused as well, even x.qst, which this test does not write.
        uint64_t tintBlock;
        const char16_t* path;
        int allowed;
    } cases[] = {
        {0, u"C:\\_vdlx\\on.qsr", 1}, {0, u"C:\\_vdlx\\x.qst", 1},   {1, u"C:\\_vdlx\\on.qsr", 0},
        {1, u"C:\\_vdlx\\off.qsr", 1}, {1, u"C:\\_vdlx\\off.qsd", 1}, {1, u"C:\\_vdlx\\on.qsd", 0},
        {1, u"C:\\_vdlx\\wrong.qsd", 1}, {1, u"C:\\_vdlx\\x.qst", 0},   {1, u"C:\\_vdlx\\OFF.QSR", 0},
        {1, u"C:\\_vdlx\\off", 0},     {1, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? testkit::Utf8(c.path) : "null");
        StgSetItemValue(ctx_, 540, c.tintBlock);
        EXPECT_EQ(CmnIsFileAllowedForModel(c.path, ctx_), c.allowed);
    }
}

TEST_F(IniRulesTest, AFileThatFailsItsRulesIsNotOffered) {
    std::string driver = testkit::Utf8(CmnGetDriverName(ctx_));
    WriteFile(kFile, "[disable]\r\n" + driver + "=1\r\n");
    EXPECT_EQ(CmnCheckSettingsFile(kFile, ctx_), CMN_FILE_NOT_FOR_DRIVER);
    // 0x40 asks for the rules to be checked before the entry is made; a refused file gives 0 and
    // leaves the index empty.
    EXPECT_EQ(CmnAddSettingsFileEntry(nullptr, kFile, u"A", u"c", 0x40, ctx_), 0);
    EXPECT_EQ(PrsGetPresetCount(ctx_), 0);

    StgSetItemValue(ctx_, 540, 1);
    WriteFile(u"C:\\_vdlx\\y.qst", "");
    EXPECT_EQ(CmnCheckSettingsFile(u"C:\\_vdlx\\y.qst", ctx_), CMN_FILE_NOT_FOR_MODEL);

    // Without the rule flag the file is added; an empty name becomes "NoName".
    std::u16string ini = CmnGetSettingsIniPath(ctx_);
    std::u16string section = CmnGetPrinterName(ctx_);
    EXPECT_EQ(CmnAddSettingsFileEntry(nullptr, kFile, u"", u"note", 0, ctx_), 1);
    EXPECT_EQ(Read(ini, section, u"PresetList0"), kFile);
    EXPECT_EQ(Read(ini, section, u"PresetList0Name"), u"NoName");
    EXPECT_EQ(Read(ini, section, u"PresetList0Comment"), u"note");
    EXPECT_EQ(CmnAddSettingsFileEntry(nullptr, kFile, u"B", nullptr, 0, ctx_), 1);
    EXPECT_EQ(Read(ini, section, u"PresetList1Comment"), u"");
    EXPECT_EQ(Read(ini, section, u"Count"), u"2");
}

TEST_F(IniRulesTest, ThePresetIndexHoldsSixteenEntries) {
    // Something must be in the slot beforehand, or the null found after the loop would prove
    // nothing. Adding an entry frees it, so the test doesn't.
    ctx_->state->presetImages[2] = StgAllocZero(8);
    for (int i = 0; i < PRS_PRESET_LIMIT; ++i)
        ASSERT_EQ(CmnAddSettingsFileEntry(nullptr, kFile, u"N", u"", 0, ctx_), 1) << i;
    EXPECT_EQ(ctx_->state->presetImages[2], nullptr);  // a new entry frees the images
    // Entries 0 to 15 are taken. The seventeenth is refused, and neither the count nor a
    // PresetList16 key may show a trace of it.
    EXPECT_EQ(CmnAddSettingsFileEntry(nullptr, kFile, u"N", u"", 0, ctx_), 0);
    EXPECT_EQ(PrsGetPresetCount(ctx_), PRS_PRESET_LIMIT);
    std::u16string ini = CmnGetSettingsIniPath(ctx_);
    EXPECT_EQ(Read(ini, CmnGetPrinterName(ctx_), u"PresetList16"), u"<absent>");
}

TEST_F(IniRulesTest, QstVersionMarksASettingsFileOfThePrinter) {
    WriteFile(kFile, "[" + printer_name_ + "]\r\nQstVersion=322\r\n");
    EXPECT_EQ(CmnHasQstVersion(kFile, ctx_), 1);
    WriteFile(kFile, "[" + printer_name_ + "]\r\nQstMachine=1\r\n[other]\r\nQstVersion=322\r\n");
    EXPECT_EQ(CmnHasQstVersion(kFile, ctx_), 0);
}

TEST_F(IniRulesTest, CompanionFilesAreNamedInTheDriverFolder) {
    std::u16string folder = CmnGetDriverDir(ctx_);
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(folder.back(), u'\\');
    WCHAR out[CMN_PATH_CCH];
    EXPECT_TRUE(CmnGetQsqPathInDriverDir(out, u"C:\\users\\a\\preset1.qsd", CMN_PATH_CCH, ctx_));
    EXPECT_EQ(std::u16string(out), folder + u"preset1.qsq");
    // Flag 0x4 turns the extension into .qsd; with 0 the name keeps the one it came with.
    EXPECT_TRUE(CmnGetQsdQsqPathInDriverDir(out, u"C:\\users\\a\\preset1.qsr", CMN_PATH_CCH, 0x4, ctx_));
    EXPECT_EQ(std::u16string(out), folder + u"preset1.qsd");
    EXPECT_TRUE(CmnGetQsdQsqPathInDriverDir(out, u"preset1.qsr", CMN_PATH_CCH, 0, ctx_));
    EXPECT_EQ(std::u16string(out), folder + u"preset1.qsr");
    // A destination too small stays empty rather than cut.
    out[0] = u'x';
    // preset1.qsq and its terminator need 12 characters after the folder, and only 5 are given.
    // The x put in before shows that the buffer is really emptied.
    EXPECT_FALSE(CmnGetQsqPathInDriverDir(out, u"preset1.qsd", DWORD(folder.size() + 5), ctx_));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(CmnGetQsqPathInDriverDir(nullptr, u"a.qsd", CMN_PATH_CCH, ctx_));
    EXPECT_FALSE(CmnGetQsqPathInDriverDir(out, nullptr, CMN_PATH_CCH, ctx_));

    EXPECT_TRUE(CmnChangeExtToQsd(out, u"C:\\a\\b.qsr", CMN_PATH_CCH));
    EXPECT_EQ(std::u16string(out), u"C:\\a\\b.qsd");
    EXPECT_TRUE(CmnGetQsrPathInSettingsFolder(out, u"D:\\z\\b.qsd", CMN_PATH_CCH, ctx_));
    EXPECT_EQ(std::u16string(out), u"C:\\_vdlx\\b.qsr");
}

TEST_F(IniRulesTest, TheSectionFinderStaysInsideTheText) {
    // The sections start at bytes 0, 8 and 22 of 26. A section's size runs from its own bracket to
    // the next header or the end of the text, so [printer] has 22 - 8 = 14 bytes.
    const char text[] = "[a]\nx=1\n[printer]\ny=2\n[b]\n";
    const int32_t length = int32_t(sizeof text - 1);
    const struct {
        const char* name;
        int32_t length;        // the text length given
        int32_t offset;        // -1: not found
        // Names match without regard to case but only as a whole, so print finds nothing. Length
        // 16 ends right before the closing bracket of [printer] at index 16, so that header is not
        // seen. Counting the terminator as text makes [b] 5 bytes instead of 4.
        int32_t sectionBytes;
    } cases[] = {
        {"PRINTER", length, 8, 14}, {"a", length, 0, 8}, {"b", length, 22, 4}, {"print", length, -1, 0},
        {"c", length, -1, 0},       {"printer", 16, -1, 0}, {"b", int32_t(sizeof text), 22, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.length));
        int32_t bytes = -7;
        LPCSTR found = CmnFindIniImageSection(c.name, text, c.length, &bytes);
        if (c.offset < 0) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        EXPECT_EQ(found, text + c.offset);
        EXPECT_EQ(bytes, c.sectionBytes);
        EXPECT_EQ(CmnFindIniImageSection(c.name, text, c.length, nullptr), text + c.offset);
    }
    // The last section of a text without a line end.
    const char tail[] = "[p]\nk=v";
    int32_t bytes = 0;
    EXPECT_EQ(CmnFindIniImageSection("p", tail, int32_t(sizeof tail - 1), &bytes), tail);
    EXPECT_EQ(bytes, 7);
    EXPECT_EQ(CmnFindIniImageSection("p", nullptr, 5, &bytes), nullptr);
    EXPECT_EQ(CmnFindIniImageSection("p", tail, 0, &bytes), nullptr);
}

TEST_F(IniRulesTest, RuleSectionsAreCopiedWithTheSettingsLeftAsTheyWere) {
    const std::u16string target = u"C:\\_vdlx\\t.qsr";
    const std::u16string source = u"C:\\_vdlx\\s.qsd";
    // GONE and DriverX have no counterpart in the source. They must vanish, because a rule section
    // is replaced as a whole and not merged key by key.
    WriteFile(target, "[condition]\r\nConditionOption0_0=OLD\r\nConditionOption1_0=GONE\r\n[disable]\r\nDriverX=1\r\n");
    WriteFile(source, "[condition]\r\nConditionOption0_0=NEW\r\n[" + language_ + "]\r\nReadonly=1\r\n");

    int count = 0;
    const FeatureModule* table = ExtGetModuleTable(&count);
    // The table is reached through a const pointer, so a copy gets the spy in its first slot. The
    // vector has to outlive the calls made through it.
    std::vector<FeatureModule> spies(table, table + count);
    spies[0].event = &HistorySpy;
    ExtSetModuleTableForTest(spies.data(), count);
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    g_events.clear();
    StgSetItemValue(ctx, 12, 3);
    SettingsBuffer before;
    std::memcpy(&before, ctx->buffer, sizeof before);

    EXPECT_EQ(CmnCopyRuleSections(target.c_str(), source.c_str(), 0, ctx), 1);
    EXPECT_EQ(Read(target, u"condition", u"ConditionOption0_0"), u"NEW");
    EXPECT_EQ(Read(target, u"condition", u"ConditionOption1_0"), u"<absent>");
    EXPECT_EQ(Read(target, u"disable", u"DriverX"), u"<absent>");
    // The source keeps Readonly under the language code and the target under the printer name, so
    // the copy moves it to another section.
    EXPECT_EQ(Read(target, CmnGetPrinterName(ctx), u"Readonly"), u"1");
    // Exactly one push and one restore, in this order: the copy uses the context for the source's
    // settings and must put the old ones back.
    EXPECT_EQ(g_events, (std::vector<int32_t>{EXT_EVENT_HISTORY_PUSHED, EXT_EVENT_HISTORY_RESTORED}));
    EXPECT_EQ(std::memcmp(&before, ctx->buffer, sizeof before), 0);

    // Without memory for the section text nothing changes.
    std::string kept = ReadFile(target);
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(CmnCopyRuleSections(target.c_str(), source.c_str(), 0, ctx), 0);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(ReadFile(target), kept);
}

TEST_F(IniRulesTest, ASourceThatGivesNoSettingsLeavesTheTargetsSettingsAlone) {
    const std::u16string target = u"C:\\_vdlx\\t.qsq";
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    const std::u16string printer = CmnGetPrinterName(ctx);
    // dmCopies=7 is the mark to watch: if the context's settings were saved into the target, they
    // could overwrite it.
    WriteFile(target, "[" + std::string(printer.begin(), printer.end()) + "]\r\ndmCopies=7\r\n[condition]\r\nConditionOption0_0=A\r\n");
    std::string kept = ReadFile(target);
    // No such file: the target stays byte for byte.
    EXPECT_EQ(CmnCopyRuleSections(target.c_str(), u"C:\\_vdlx\\missing.qsq", 0x10, ctx), 0);
    EXPECT_EQ(ReadFile(target), kept);
    // A source the load refuses (no header) never puts the context's settings into the target.
    const std::u16string source = u"C:\\_vdlx\\s.qsq";
    WriteFile(source, "[disable]\r\nDriverY=1\r\n");
    StgSetItemValue(ctx, 12, 3);
    // The answer is 1 despite the refused load: the rule sections are still copied, and just the
    // settings part is left out.
    EXPECT_EQ(CmnCopyRuleSections(target.c_str(), source.c_str(), 0x10, ctx), 1);
    EXPECT_EQ(Read(target, CmnGetPrinterName(ctx), u"dmCopies"), u"7");
    EXPECT_EQ(Read(target, u"disable", u"DriverY"), u"1");
}

// What a copy of the rule sections leaves in the target, as the profile functions write
// each part of it one call after the other.
std::string CopiedByProfileCalls(const std::u16string& target, const std::u16string& source, SettingsContext* ctx) {
    for (LPCWSTR section : {u"condition", u"disable"}) {
        // A null key removes the whole section, so a target rule goes even when the source has
        // none to take its place.
        WritePrivateProfileStringW(section, nullptr, nullptr, target.c_str());
        WCHAR text[4096] = {};
        if (GetPrivateProfileSectionW(section, text, 4096, source.c_str()) != 0)
            WritePrivateProfileSectionW(section, text, target.c_str());
    }
    // The load overwrites the context's settings; the pop at the end brings them back, so the
    // caller can use the same context for the next case.
    StgPushHistory(ctx);
    // Saving after a failed or unfinished load would write the context's own settings into the
    // target.
    if (PrsLoadSettingsIni(ctx->printer, source.c_str(), 0x2000, ctx) && StgGetLastStatus(ctx) == PRS_STATUS_DONE)
        PrsSaveSettingsIni(ctx->printer, target.c_str(), 0x2000, ctx);
    WCHAR readOnly[64] = {};
    GetPrivateProfileStringW(StgCopyLanguageCode(ctx), u"Readonly", u"", readOnly, 64, source.c_str());
    // An absent mark reads as empty, and then none is written.
    if (readOnly[0]) WritePrivateProfileStringW(CmnGetPrinterName(ctx), u"Readonly", readOnly, target.c_str());
    StgPopHistory(ctx, 1);
    return testkit::ReadHostFile(plattest::HostPath(target));
}

TEST_F(IniRulesTest, TheCopyLeavesTheBytesTheProfileCallsLeave) {
    const std::u16string source = u"C:\\_vdlx\\s.qsd";
    const std::u16string target = u"C:\\_vdlx\\t.qsr", expected = u"C:\\_vdlx\\e.qsr";
    const std::string p = printer_name_;
    const struct {
        const char* name;
        std::string target;  // "<none>": no file
        std::string source;
    } cases[] = {
        {"no target yet", "<none>", "[" + language_ + "]\r\nReadonly=1\r\n"},
        {"empty target", "", "[" + language_ + "]\r\nReadonly=1\r\n"},
        {"other printers' sections", "[Other]\r\nk=1\r\n[More]\r\nk=2\r\n", "[" + language_ + "]\r\nReadonly=1\r\n"},
        {"own section further down", "[Other]\r\nk=1\r\n[" + p + "]\r\nReadonly=0\r\nx=1\r\n",
         "[" + language_ + "]\r\nReadonly=1\r\n"},
        {"bare line feeds", "[Other]\nk=1\n", "[" + language_ + "]\r\nReadonly=1\r\n"},
        {"no final line end", "[Other]\r\nk=1", "[" + language_ + "]\r\nReadonly=1\r\n"},
        {"lines ended by carriage returns alone",
         "[Other]\rk=1\r[condition]\rConditionOption0_0=X\r[More]\r\nk=2\r\n", "[" + language_ + "]\r\nReadonly=1\r\n"},
        {"rule sections written loosely", "  [ Condition ]\r\nConditionOption0_0=X\r\n[Other]\r\nk=1\r\n",
         "[" + language_ + "]\r\nReadonly=1\r\n"},
        {"rule sections in the source", "[disable]\r\nDriverX=1\r\n[Other]\r\nk=1\r\n",
         "[condition]\r\nConditionOption0_0=A\r\n[" + language_ + "]\r\nReadonly=2\r\n"},
        {"bytes of another code page", "[Other]\r\nk=\xe9\r\n", "[" + language_ + "]\r\nReadonly=1\r\n"},
        {"no read-only mark", "[Other]\r\nk=1\r\n", "[" + language_ + "]\r\nsetname=x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(source, c.source);
        for (const auto& file : {target, expected}) {
            DeleteFileW(file.c_str());
            if (c.target != "<none>") WriteFile(file, c.target);
        }
        // The reference works on its own file and ends with the context restored, so the copy
        // under test starts from the same settings.
        const std::string want = CopiedByProfileCalls(expected, source, ctx_);
        EXPECT_EQ(CmnCopyRuleSections(target.c_str(), source.c_str(), 0, ctx_), 1);
        EXPECT_EQ(ReadFile(target), want);
    }
}

// How often a file was read and replaced while a watch was on its folder: reads are
// its closes, after an open without writing, that follow a read of its bytes (a handle
// that only holds the file reads nothing), writes the renames that put a new file
// under its name.
class FileTraffic {
public:
    FileTraffic(const std::u16string& folder, const std::string& name) : name_(name) {
        // Non-blocking, so that the read in Count returns an error once the queue is empty and the
        // loop ends.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The watch is on the folder since a rename puts a new file under the name, and a watch on
        // the old file would not follow it. Count then picks out the events that carry the right
        // name.
        inotify_add_watch(fd_, plattest::HostPath(folder).c_str(), IN_ACCESS | IN_CLOSE_NOWRITE | IN_MOVED_TO);
    }
    ~FileTraffic() { close(fd_); }
    FileTraffic(const FileTraffic&) = delete;
    FileTraffic& operator=(const FileTraffic&) = delete;
    void Count() {
        alignas(inotify_event) char buf[65536];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len && name_ == e->name) {
                    // One open may give several read events or a single merged one, so they only
                    // set a flag; the close turns it into one read.
                    if (e->mask & IN_ACCESS) accessed_ = true;
                    if ((e->mask & IN_CLOSE_NOWRITE) && accessed_) ++reads, accessed_ = false;
                    if (e->mask & IN_MOVED_TO) ++writes;
                }
                // Records vary in length: the name follows the fixed part, and len counts it with
                // its padding.
                p += sizeof(inotify_event) + e->len;
            }
        }
    }
    int reads = 0, writes = 0;

private:
    int fd_ = -1;
    std::string name_;
    bool accessed_ = false;
};

// The preset copy in the settings folder holds a section for every printer: a copy of
// the shipped preset into it (its settings and its read-only mark) reads it once and
// writes it once, and leaves the bytes that the profile calls one after the other leave.
TEST_F(IniRulesTest, TheCopyReadsAndWritesALargeTargetOnce) {
    const std::u16string source = u"C:\\_vdlx\\s.qsd";
    const std::u16string target = u"C:\\_vdlx\\t.qsr", expected = u"C:\\_vdlx\\e.qsr";
    WriteFile(source, testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXSTD.qsd"));
    std::string others;
    for (int i = 0; i < 200; ++i) others += "[Printer " + std::to_string(i) + "]\r\nQstVersion=322\r\nReadonly=1\r\n";
    for (const auto& file : {target, expected}) WriteFile(file, others);
    const std::string want = CopiedByProfileCalls(expected, source, ctx_);
    ASSERT_NE(want.find("[" + printer_name_ + "]\r\n"), std::string::npos);
    ASSERT_NE(want.find("Readonly=1\r\n"), std::string::npos);

    // The watch starts only now, so the writes that set up the target don't count.
    FileTraffic traffic(u"C:\\_vdlx", "t.qsr");
    EXPECT_EQ(CmnCopyRuleSections(target.c_str(), source.c_str(), 0, ctx_), 1);
    // The events are collected before ReadFile opens the target, which would otherwise show up as
    // one more read.
    traffic.Count();
    EXPECT_EQ(traffic.reads, 1);
    EXPECT_EQ(traffic.writes, 1);
    EXPECT_EQ(ReadFile(target), want);
}

}  // namespace
