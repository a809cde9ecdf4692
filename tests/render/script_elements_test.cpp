// The elements and formatters of the job-header scripts, each on a small model
// of its own: device-font lists, numbers, conditionals, date and time, names,
// paths, localised texts and colour-data file names.
#include <cstring>
#include <string>
#include <vector>

#include "tests/render/script_fixture.h"

namespace {

using scripttest::ScriptTest;

// Runs job-header script elements one at a time, each on a model built from a few lines of
// settings text. Model opens the settings with a JobStart group that holds the elements, the tests
// then change item values, font lists or texts in the context, and JobStart formats the script
// into the string that is compared. A model must be open before anything is set, since the items
// live in its context. The context keeps its values between runs, so later steps of a test build
// on earlier ones.
class ElementTest : public ScriptTest {
protected:
    // A model of the settings given and a JobStart script of the elements given.
    SettingsContext* Model(const std::string& settings, const std::string& script) {
        return OpenModel(settings + "*CommandGroup: JobStart {\n" + script + "}\n");
    }
    // Puts a font list of the records into items count and list (10006/10007 or 10004/10005).
    template <class Record>
    void SetFontList(WORD countItem, WORD listItem, const std::vector<Record>& records) {
        // The list item holds a handle, so the list it names is released before the handle is
        // overwritten. Tests call this several times on one model.
        StgFontListFree(DWORD(StgGetItemValue(ctx_, listItem, nullptr)));
        auto* block = static_cast<Record*>(StgAllocZero(uint32_t(records.size() * sizeof(Record))));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, records.data(), records.size() * sizeof(Record));
        DWORD handle = StgFontListAdd(block);
        ASSERT_NE(handle, 0u);
        SetValue(listItem, handle);
        // Count and list are separate items, and nothing ties them together. A test can change the
        // count afterwards to make the two disagree.
        SetValue(countItem, records.size());
    }
    static FontListEntry Font(int32_t id, const std::u16string& name) {
        FontListEntry e{};
        e.id = id;
        // The terminator is not copied but comes from the zeroed entry, so the name must be
        // shorter than its field.
        std::memcpy(e.name, name.data(), name.size() * sizeof(char16_t));
        return e;
    }
};

TEST_F(ElementTest, DeviceFontList) {
    ASSERT_NE(Model("", "Type : FontType\n"), nullptr);
    // Entries with the id 0xFFFF are left out. With both left out the line is still written, with
    // an empty list.
    SetFontList<FontListEntry>(10006, 10007, {Font(0xFFFF, u"Hidden"), Font(0xFFFF, u"Hidden2")});
    EXPECT_EQ(JobStart(), "@PJL SET DEVFONTID = \" \r\n") << "the opening quote becomes the closing one";
    // The slash goes only between entries that are written, so the skipped middle entry leaves no
    // double separator.
    SetFontList<FontListEntry>(10006, 10007, {Font(5, u"Mincho"), Font(0xFFFF, u"x"), Font(7, u"Gothic")});
    EXPECT_EQ(JobStart(), "@PJL SET DEVFONTID = \"5+Mincho/7+Gothic\" \r\n");
    // A name is outside text: its quotes cannot end the list.
    SetFontList<FontListEntry>(10006, 10007, {Font(9, u"A\"B\r\n")});
    EXPECT_EQ(JobStart(), "@PJL SET DEVFONTID = \"9+A'B  \" \r\n");
    // A count past the records of the list reads only the list.
    SetFontList<FontListEntry>(10006, 10007, {Font(1, u"One")});
    SetValue(10006, 40);
    EXPECT_EQ(JobStart(), "@PJL SET DEVFONTID = \"1+One\" \r\n");
    // A count of 0 suppresses the whole line, unlike a list whose entries are all skipped.
    SetValue(10006, 0);
    EXPECT_EQ(JobStart(), "");
}

TEST_F(ElementTest, FontTableOptionAppendsTheSubstitutionTable) {
    ASSERT_NE(Model("*OpenUI *QDV_qdmTTFont: FontTbl\n"
                    "*QDV_qdmTTFont QDMTTFONT_0: \"@PJL SET FONTSOURCE=I<0D0A>\"\n"
                    "*QDV_qdmTTFont QDMTTFONT_1: \"\"\n"
                    "*TTFS QDV_qdmTTFont QDMTTFONT_0: IDList {\n { \"Arial\" \"Helvetica\" }\n}\n"
                    "*DefaultQDV_qdmTTFont: QDMTTFONT_0\n*CloseUI\n",
                    "Type : GroupType QDV_qdmTTFont 0\n"),
              nullptr);
    FontSubstEntry a{}, b{};
    // Sizes are in bytes without the terminator, 5 characters being 10 bytes; the zeroed entries
    // supply the end of each text.
    std::memcpy(a.face, u"Arial", 10);
    std::memcpy(a.deviceFont, u"Helvetica", 18);
    std::memcpy(b.face, u"Courier New", 22);
    std::memcpy(b.deviceFont, u"Courier", 14);
    SetFontList<FontSubstEntry>(10004, 10005, {a, b});
    // The table is written after the option's own text. Its pairs come from the font list, which
    // is why Courier New appears although the model's IDList names only Arial.
    EXPECT_EQ(JobStart(), "@PJL SET FONTSOURCE=I\r\n@PJL SET SUBFONTTABLE = \"Arial+Helvetica/Courier New+Courier\" \r\n");
    // The option without substitution pairs writes only its own text.
    SetCode("QDV_qdmTTFont", "QDMTTFONT_1");
    EXPECT_EQ(JobStart(), "");
}

// Numbers are worked out in signed 64-bit arithmetic: negative values print as
// themselves.
TEST_F(ElementTest, NumericValuesAreScaled) {
    // The eighth number is the divisor: 1234 / 10 prints as 123. The third node gives only six
    // numbers, which leaves its divisor at 0.
    ASSERT_NE(Model("*OpenUI *QDV_dmCopies: Numeric\n*OptionCommand: {\"Q=\" \";\"}\n"
                    "*NumericValue: \"1 1 1 9999 1 1 1 10\"\n*CloseUI\n"
                    "*OpenUI *QDV_dmScale: Numeric\n*OptionCommand: {\"[\" \"]\"}\n"
                    "*NumericValue: \"1 100 -100 400 1 1 1 10\"\n*CloseUI\n"
                    "*OpenUI *QDV_qdmScaleH: Numeric\n*OptionCommand: {\"S=\" \";\"}\n"
                    "*NumericValue: \"3 100 25 400 1 1\"\n*CloseUI\n",
                    "Type : GroupType QDV_dmCopies 0\nType : GroupType QDV_dmScale 0\n"
                    "Type : GroupType QDV_qdmScaleH 0\n"),
              nullptr);
    SetValue(12, 1234);
    // Items hold unsigned 64-bit values, so -10 is stored wrapped around and must be read back as
    // signed to give -10 / 10 = -1.
    SetValue(11, uint64_t(-10));
    EXPECT_EQ(JobStart(), "Q=123;[-1]") << "a node with divisor 0 writes nothing";
    // 15 / 10 is cut to 1, not rounded to 2.
    SetValue(11, 15);
    EXPECT_EQ(JobStart(), "Q=123;[1]");
}

TEST_F(ElementTest, LengthsInDevicePixels) {
    // The three settings share this tail, so differences in the output come from the items and not
    // from the nodes.
    const std::string node = "*OptionCommand: {\"=\" \";\"}\n*NumericValue: \"1 0 0 9999 1 1 1 1\"\n*CloseUI\n";
    ASSERT_NE(Model("*OpenUI *QDV_qdmMarginOdd: Numeric\n" + node + "*OpenUI *QDV_qdmShiftMarginX: Numeric\n" + node +
                        "*OpenUI *QDV_qdmShiftMarginY: Numeric\n" + node,
                    "Type : GroupType QDV_qdmMarginOdd 0\nType : GroupType QDV_qdmShiftMarginX 0\n"
                    "Type : GroupType QDV_qdmShiftMarginY 0\n"),
              nullptr);
    SetValue(38, 600);
    SetValue(98, 1200);
    // With the values set here the shifts print as half their number, 120 as 60 and 240 as 120.
    SetValue(96, 120);
    SetValue(97, 240);
    struct {
        uint64_t direction;
        const char* text;
    } cases[] = {
        {0, "=600;=60;=120;"}, {2, "=600;=-60;=120;"}, {3, "=600;=60;=-120;"}, {4, "=600;=-60;=-120;"},
    };
    for (auto& c : cases) {
        SetValue(95, c.direction);
        EXPECT_EQ(JobStart(), c.text) << "direction " << c.direction;
    }
}

TEST_F(ElementTest, ConditionalsAndSettingsWithoutText) {
    ASSERT_NE(Model("*OpenUI *QDV_qdmTonerSave: Boolean\n*QDV_qdmTonerSave True: \"T\"\n"
                    "*QDV_qdmTonerSave False: \"F\"\n*CloseUI\n"
                    "*OpenUI *QDV_qdmEmulation: PickOne | TypeUnknown\n*QDV_qdmEmulation QDMEMULATION_0: \"E\"\n"
                    "*DefaultQDV_qdmEmulation: QDMEMULATION_0\n*CloseUI\n"
                    "*OpenUI *QDV_qdmFuncSelectDuplex: Boolean\n*CloseUI\n"
                    "*Judge 1=TonerSave: QDV_qdmTonerSave != 0\n",
                    "Command : Always {\nType : GroupType QDV_qdmEmulation 0\nType : GroupType QDV_qdmTonerSave 0\n}\n"
                    "Command : TonerSave {\nType : GroupType QDV_qdmFuncSelectDuplex 0\n} Else {\n"
                    "Type : GroupType QDV_qdmTonerSave 0\n}\n"),
              nullptr);
    // A block without a condition takes its then-list; TypeUnknown writes nothing;
    // a Boolean without texts writes nothing.
    EXPECT_EQ(JobStart(), "FF");
    SetValue(mdltest::Setting("QDV_qdmTonerSave").itemId, 1);
    int result = 0;
    // Now the condition holds and the second block takes its then-list, whose Boolean has no text.
    // The single T is from the Always block.
    EXPECT_EQ(JobStart(&result), "T");
    EXPECT_EQ(result, 1) << "measuring: no failure and some text";
}

TEST_F(ElementTest, DateAndTimeFromTheLocalClock) {
    ASSERT_NE(Model("*OpenUI *QDV_qdmTime: Boolean\n*OptionCommand: {\"@PJL SET TIME = \" \" <0D0A>\"}\n*CloseUI\n",
                    "Type : GroupType QDV_qdmTime 0\n"),
              nullptr);
    // The month, day, hour, minute and second have one digit each, so the output shows that they
    // are padded to two.
    SYSTEMTIME t{};
    t.wYear = 2009;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 8;
    t.wMinute = 5;
    t.wSecond = 9;
    plattest::SetLocalTime(t);
    // The one time element writes two lines. The date line is the formatter's own, as the model
    // gives text for the time only.
    EXPECT_EQ(JobStart(), "@PJL SET DATE = \"2009/03/07\" \r\n@PJL SET TIME = \"08:05:09\" \r\n");
    // The clock is shared by the whole process. The EXPECT above does not leave the test when it
    // fails, so the clock is given back either way.
    plattest::UseRealClock();
}

// The printer name and the settings path belong to items that no model can name
// in a script: their formatters are run as a script element would run them.
TEST_F(ElementTest, DriverAndPrinterNamesAndTheSettingsPath) {
    ASSERT_NE(Model("*OpenUI *QDV_qdmTonerSave: Boolean\n*OptionCommand: {\"@PJL SET VDLXPRINTERNAME = \" \" <0D0A>\"}\n"
                    "*CloseUI\n",
                    ""),
              nullptr);
    // The formatter needs a command node for the text around the value, so the node of the toner
    // setting is borrowed for items that have none.
    const BYTE* node = GrFindCommandNode(SHORT(mdltest::Setting("QDV_qdmTonerSave").key), 0, ctx_);
    ASSERT_NE(node, nullptr);
    auto format = [&](WORD id) {
        char text[400] = {};
        // The sink is told one byte less than the buffer has, so the zeroed last byte remains as
        // terminator.
        GrTextSink sink{text, sizeof text - 1, 0, false};
        ItemDescriptor* item = StgFindItem(ctx_, id);
        // The result is 1 even where nothing is written, as with an empty settings path.
        EXPECT_EQ(GrFormatSetting(ctx_, item, StgReadValueCode(ctx_, item), node, &sink), 1) << id;
        return std::string(text, size_t(sink.position));
    };
    // Item 1 writes the driver's name on a line of its own before the printer's name, and only the
    // second line uses the node's text.
    EXPECT_EQ(format(1), "@PJL SET VDLXDRIVERNAME = \"VDLX Demo Printer\" \r\n@PJL SET VDLXPRINTERNAME = \"Demo\" \r\n");
    // Eight bytes are the three characters and their terminator. They are written straight into
    // the context's own name buffer.
    std::memcpy(CmnGetPrinterName(ctx_), u"P\"1", 8);
    EXPECT_EQ(format(1), "@PJL SET VDLXDRIVERNAME = \"VDLX Demo Printer\" \r\n@PJL SET VDLXPRINTERNAME = \"P'1\" \r\n");
    char path[300];
    // The path depends on the surroundings of the test and may be null. The expected text is
    // therefore built from what the context returns, and an empty path must give no line.
    LPCWSTR ini = CmnGetSettingsIniPath(ctx_);
    CmnWideToAnsi(path, ini ? ini : u"", sizeof path);
    EXPECT_EQ(format(697), path[0] ? "@PJL SET VDLXPRINTERNAME = " + std::string(path) + " \r\n" : std::string());
}

TEST_F(ElementTest, LogFileNames) {
    ASSERT_NE(Model("*OpenUI *QDV_wdmLogFileName: String\n*OptionCommand: {\"L=\" \";\"}\n*CloseUI\n"
                    "*OpenUI *QDV_wdmDriverFileName: String\n*OptionCommand: {\"D=\" \";\"}\n*CloseUI\n",
                    "Type : GroupType QDV_wdmLogFileName 0\nType : GroupType QDV_wdmDriverFileName 0\n"),
              nullptr);
    // Both settings are fed from the one text LogFileName, so without it the second is empty as
    // well.
    EXPECT_EQ(JobStart(), "") << "no log file name: nothing for either";
    SetText(printer_, u"LogFileName", u"C:\\logs\\job.LOG");
    // The driver file name is the log file name with its last three characters replaced by DLL.
    EXPECT_EQ(JobStart(), "L=C:\\logs\\job.LOG;D=C:\\logs\\job.DLL;");
    SetText(printer_, u"LogFileName", u"a\"b\r\n");
    // The cut is made on the raw text: of the five characters the first two remain, DLL follows,
    // and the quote is then turned into an apostrophe.
    EXPECT_EQ(JobStart(), "L=a'b  ;D=a'DLL;");
    SetText(printer_, u"LogFileName", u"ab");
    // Two characters are too few to replace three, so the name is passed on unchanged.
    EXPECT_EQ(JobStart(), "L=ab;D=ab;");
}

// Formatter 13 takes the text escape 122 delivered for the option; only an empty
// row is loaded again, and an option without a row writes its own text.
TEST_F(ElementTest, LocalisedTextsOfEscape122) {
    ASSERT_NE(Model("*OpenUI *QDV_qdmHFPageForm: PickOne\n*OptionCommand: {\"F=\" \";\"}\n"
                    "*QDV_qdmHFPageForm QDMHFPAGEFORM_0: \"own\"\n*DefaultQDV_qdmHFPageForm: QDMHFPAGEFORM_0\n*CloseUI\n",
                    "Type : GroupType QDV_qdmHFPageForm 0\n"),
              nullptr);
    const WORD option = mdltest::Code("QDMHFPAGEFORM_0");
    EXPECT_EQ(JobStart(), "F=own;") << "no row has the option's key";

    // Rows as the interface module sends them: key, string id, text; a terminating row.
    auto rows = [](std::vector<std::pair<WORD, std::u16string>> in) {
        // One row more than the texts is allocated and left zero as the terminating row. Within a
        // row the key is at 0, low byte first, and the text at 4; the string id at 2 stays 0.
        std::vector<uint8_t> bytes((in.size() + 1) * kGrEscapeRowSize, 0);
        for (size_t i = 0; i < in.size(); ++i) {
            uint8_t* row = bytes.data() + i * kGrEscapeRowSize;
            row[0] = uint8_t(in[i].first);
            row[1] = uint8_t(in[i].first >> 8);
            std::memcpy(row + 4, in[i].second.data(), in[i].second.size() * 2);
        }
        return bytes;
    };
    // The module's rows are keyed 731, 733 and 735, options of the interface
    // module's own settings; here the second row is keyed by this option.
    const WORD keys[kGrEscapeRows] = {731, option, 735};
    // Gives the rows their keys and empties them. From here on the option has a row, so its own
    // text is no longer used.
    GrResetEscapeStrings(keys);
    EXPECT_EQ(JobStart(), "F=;") << "an empty row is loaded (no resources here: empty)";
    // The second row carries the key 733 and not the option's key, yet its text is found for the
    // option. Rows are filled by position and keep the keys they were given at the reset.
    std::vector<uint8_t> table = rows({{731, u"one"}, {733, u"Zwei \"2\""}, {735, u"three"}});
    GrFillEscapeStrings(table.data(), DWORD(table.size()));
    EXPECT_EQ(JobStart(), "F=Zwei '2';");
    EXPECT_EQ(JobStart(), "F=Zwei '2';") << "the delivered text is not thrown away";
    // An input that does not hold the row leaves it empty.
    GrFillEscapeStrings(table.data(), kGrEscapeRowSize + 10);
    EXPECT_EQ(JobStart(), "F=;");
}

TEST_F(ElementTest, EscapeTableTakesOnlyWholeRowsOfTheInput) {
    ASSERT_NE(Model("", ""), nullptr);
    // The keys of the input stay zero, which again shows filling by position: the third row is the
    // one found under 735.
    std::vector<uint8_t> input(4 * kGrEscapeRowSize, 0);
    for (int i = 0; i < 4; ++i) {
        uint8_t* text = input.data() + i * kGrEscapeRowSize + 4;
        // Every text fills its row without a terminator.
        for (DWORD c = 0; c < (kGrEscapeRowSize - 4) / 2; ++c) text[2 * c] = uint8_t('a' + i);
    }
    GrFillEscapeStrings(input.data(), DWORD(input.size()));
    char out[kGrTextMax + 1];
    ASSERT_TRUE(GrEscapeStringText(ctx_, 735, out));
    EXPECT_EQ(std::string(out), std::string(kGrTextMax, 'c')) << "cut at 260 characters; the fourth row is ignored";
    // The table has no row for 737, which is reported as FALSE and not as an empty text.
    EXPECT_FALSE(GrEscapeStringText(ctx_, 737, out));
    // One byte short of two rows: the first is whole and keeps its text, the second is not.
    GrFillEscapeStrings(input.data(), 2 * kGrEscapeRowSize - 1);
    ASSERT_TRUE(GrEscapeStringText(ctx_, 731, out));
    EXPECT_EQ(std::string(out), std::string(kGrTextMax, 'a'));
    ASSERT_TRUE(GrEscapeStringText(ctx_, 733, out));
    EXPECT_EQ(std::string(out), "") << "a row the input does not hold whole is emptied";
}

// ---- Colour-data file names ----

class ColourDataTest : public ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        std::string settings;
        // Three nodes of one setting differ only in their variant, and the script runs them as 0,
        // 1 and 3. A run can therefore give up to three lines, in that order.
        for (const char* variant : {"", " 1", " 3"})
            settings += std::string("*OpenUI *QDV_wdmColorProfilePath") + variant +
                        ": String\n*OptionCommand: {\"@PJL SET CMS=\" \"<0D0A>\"}\n*CloseUI\n";
        ASSERT_NE(Model(settings, "Type : GroupType QDV_wdmColorProfilePath 0\n"
                                  "Type : GroupType QDV_wdmColorProfilePath 1\n"
                                  "Type : GroupType QDV_wdmColorProfilePath 3\n"),
                  nullptr);
        char folder[300];
        // The folder is known only once Model has opened a context. Line joins it to the file name
        // without adding a separator.
        CmnWideToAnsi(folder, CmnGetDriverDir(ctx_), sizeof folder);
        folder_ = folder;
    }
    std::string Line(const char* file) { return "@PJL SET CMS=" + folder_ + file + "\r\n"; }
    std::string folder_;
};

TEST_F(ColourDataTest, FileByMatchingModeAndObjectClass) {
    SetValue(234, 0);
    SetValue(133, 129);
    EXPECT_EQ(JobStart(), "") << "a monochrome device gets no colour data";
    SetValue(234, 1);
    // With the value 129 the three variants name the same file, whereas 128 below gives each its
    // own.
    EXPECT_EQ(JobStart(), Line("QCMDEFC2.qcm") + Line("QCMDEFC2.qcm") + Line("QCMDEFC2.qcm"));
    SetValue(133, 128);
    EXPECT_EQ(JobStart(), Line("QCMDEFC3.qcm") + Line("QCMDEFC1.qcm") + Line("QCMDEFC2.qcm"));
    SetValue(133, 131);
    EXPECT_EQ(JobStart(), Line("QCMDEFC2.qcm")) << "only the image class maps 131";
    SetValue(133, 0);
    EXPECT_EQ(JobStart(), "");
    // Per-object matching.
    SetValue(128, 1);
    SetValue(961, 6);
    SetValue(962, 32);
    SetValue(963, 2);
    EXPECT_EQ(JobStart(), Line("QCMDEFC3.qcm") + Line("QCMDEFC1.qcm") + Line("QCMDEFC2.qcm"));
}

TEST_F(ColourDataTest, TableRowsOfTheModels) {
    // The caller supplies the buffer for the name. The longest name here has 12 characters and a
    // terminator.
    char name[16];
    struct {
        uint64_t model;
        DWORD matching;
        const char* file;
    } cases[] = {
        {147, 32, "QCMDEFC1.qcm"}, {148, 32, "QCM148CH.qcm"}, {148, 36, "QCM148C1.qcm"}, {149, 36, "QCM149CH.qcm"},
        {149, 37, "QCM149CB.qcm"}, {148, 37, "QCM148C1.qcm"}, {150, 2, "Mekor.dat"},     {150, 32, "Mekor.dat"},
    };
    // The same matching value can name different files: 36 gives QCM148C1 for model 148 but
    // QCM149CH for 149. Model 147 gets a general QCMDEFC file, and 150 gets one file for both
    // values tried.
    for (auto& c : cases) EXPECT_STREQ(GrColourDataFileName(c.model, c.matching, name), c.file) << c.model;
}

// A user colour-matching entry: the module of the letter's command makes the
// entry's profile current, and the job header receives its path.
int g_commands[4];
int g_commandCount;
int ProfileCommand(SettingsContext* ctx, WORD command, void*) {
    if (g_commandCount < 4) g_commands[g_commandCount++] = command;
    ItemDescriptor* item = StgFindItem(ctx, 991);
    // A command other than 'u' stores the text "wrong", so a wrong letter shows in the job header
    // too. The item receives a pointer, which stays valid because both texts are literals.
    const char* path = command == 'u' ? "C:\\profiles\\user205.icm" : "wrong";
    StgWriteItem(ctx, item, uint64_t(uintptr_t(path)));
    return 1;
}

TEST_F(ColourDataTest, UserEntryWritesItsProfilePath) {
    static const FeatureModule modules[] = {{0, nullptr, ProfileCommand, nullptr, nullptr}};
    // The table has to be in place before the modules are created. The context already has modules
    // from its opening, so they are destroyed and created again to take it up.
    ExtSetModuleTableForTest(modules, 1);
    StgDestroyFeatureModules(ctx_);
    StgCreateFeatureModules(ctx_);
    // A dialog table of the one dialog with the profile control.
    ControlRecord control{};
    control.controlId = 2825;
    control.symbolKey = int16_t(StgFindItem(ctx_, 991)->symbolKey);
    DialogRecord dialog{};
    dialog.id = 4011;
    dialog.controls = &control;
    dialog.controlCount = 1;
    DialogTable table{1, &dialog};
    // Puts the context's own table back on every way out, including a failed ASSERT. Being
    // declared after the local table, it runs before that table is destroyed.
    struct Swap {
        SettingsContext* ctx;
        DialogTable* own;
        ~Swap() { ctx->dialogTable = own; }
    } swap{ctx_, ctx_->dialogTable};
    ctx_->dialogTable = &table;

    SetValue(234, 1);
    SetValue(128, 1);
    SetValue(961, 0);
    SetValue(962, 0);
    SetValue(963, 205);
    // Reset directly before the run, so that the commands counted are those of this JobStart.
    g_commandCount = 0;
    EXPECT_EQ(JobStart(), "@PJL SET CMS=C:\\profiles\\user205.icm\r\n");
    ASSERT_GE(g_commandCount, 1);
    // 117 is the character code of 'u', the letter for which ProfileCommand stores the profile
    // path.
    EXPECT_EQ(g_commands[0], 117);
    // Without the profile control nothing is written for the entry.
    dialog.controlCount = 0;
    EXPECT_EQ(JobStart(), "");
}

}  // namespace
