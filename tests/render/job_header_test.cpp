// The job header, page header and page trailer of the demo printer as written to
// the stream consumer and read back with the stream reader, for a few settings.
#include <string>

#include "tests/render/script_fixture.h"

namespace {

using scripttest::ScriptTest;

// What every demo job header begins and ends with.
const std::string kJobLead =
    "\x1b%-12345X@PJL\r\n"
    "@PJL COMMENT VDLX Demo Printer (driver 7.60)\r\n@PJL SET TIMEOUT=60\r\n"
    "@PJL JOB NAME=\"VDLX Job\"\r\n";
// The lines of the default settings from the copies to the duplex line.
const std::string kDefaultSettings =
    "@PJL SET COPIES = 1\r\n"
    "@PJL SET COLLATE=OFF\r\n"
    "@PJL SET PAPER=A4\r\n"
    "@PJL SET ORIENTATION=PORTRAIT\r\n"
    "@PJL SET MEDIATYPE=PLAIN\r\n"
    "@PJL SET RESOLUTION=600\r\n"
    "@PJL SET ECONOMODE=OFF\r\n"
    "@PJL SET PERSONALITY=AUTO\r\n"
    "@PJL SET COLORMODE=AUTO\r\n"
    "@PJL SET COLORMATCHING=STANDARD\r\n"
    "@PJL SET RENDERINTENT=SATURATION\r\n"
    "@PJL SET SCREEN=STANDARD\r\n"
    "@PJL SET BALANCEPRESET=FINE\r\n"
    "@PJL SET DUPLEX=OFF\r\n";
// The model's substitution table and device fonts, as the printer's font lists hold them.
const std::string kSubstitutionTable =
    "@PJL SET SUBFONTTABLE = \"Arial+Helvetica/Courier New+Courier/Times New Roman+Times Roman/Symbol+Symbol\" \r\n";
const std::string kJobTail =
    "@PJL SET DEVFONTID = \"1+Courier/2+Helvetica/3+Times Roman/4+Letter Gothic/5+Symbol\" \r\n"
    "@PJL SET PAGEPROTECT=AUTO\r\n"
    "@PJL ENTER LANGUAGE=VDLX\r\n";

class DemoHeaderTest : public ScriptTest {
protected:
    // The whole first page of a job: job header, job-name line, page header,
    // an empty page and the trailer, read back from the stream.
    vdlxstream::Stream PrintPage(const char* jobName) {
        consumer_.bytes.clear();
        EXPECT_TRUE(GrWriteJobHeader(s(), ctx_));
        if (jobName) {
            EXPECT_TRUE(GrWriteJobNameLine(s(), jobName, DWORD(strlen(jobName))));
        }
        EXPECT_TRUE(GrWritePageHeader(s(), ctx_));
        EXPECT_NE(GrRecPageBegin(s(), 100, 80, 600, 600), nullptr);
        EXPECT_NE(GrRecPageEnd(s()), nullptr);
        EXPECT_TRUE(GrFlushStream(s()));
        EXPECT_TRUE(GrWritePageTrailer(s(), ctx_));
        vdlxstream::Stream stream;
        vdlxstream::Error error;
        EXPECT_TRUE(vdlxstream::Decode(consumer_.bytes, &stream, &error)) << error.offset << ": " << error.message;
        return stream;
    }
};

TEST_F(DemoHeaderTest, DefaultSettingsGiveTheModelsLines) {
    ASSERT_NE(OpenDemo(), nullptr);
    const std::string expected = kJobLead +
                                 "@PJL SET USERCODE=\"\"\r\n@PJL SET JOBTYPE=NORMAL\r\n" + kDefaultSettings +
                                 "@PJL SET OUTBIN=UPPER\r\n"
                                 "@PJL SET FONTSOURCE=I\r\n" +
                                 kSubstitutionTable + kJobTail;
    vdlxstream::Stream stream = PrintPage("Report");
    ASSERT_EQ(stream.jobText.size(), 2u);
    EXPECT_EQ(stream.jobText[0], expected);
    EXPECT_EQ(stream.jobText[1], "@PJL SET JOBNAME = \"Report\"\r\n");
    ASSERT_EQ(stream.pages.size(), 1u);
    EXPECT_EQ(stream.pages[0].header, "") << "the automatic tray has an empty command";
    EXPECT_EQ(stream.pages[0].trailer, "") << "no binding line without duplex";
}

TEST_F(DemoHeaderTest, DuplexStapleAndChosenOptions) {
    ASSERT_NE(OpenDemo(), nullptr);
    SetItemText(203, "4711");
    SetValue(12, 3);
    SetCode("QDV_qdmSortType", "IDS_SORTTYPE_SORT");
    SetCode("QDV_dmPaperSize", "IDS_PAPERSIZE_A3");
    SetCode("QDV_dmOrientation", "IDS_ORIENTATION_LANDSCAPE");
    SetCode("QDV_qdmMediaType", "IDS_MEDIATYPE_THICK");
    SetCode("QDV_qdmDstResolutionW", "IDS_DSTRESOLUTIONW_1200");
    SetValue(mdltest::Setting("QDV_qdmFuncSelectTonerSave").itemId, 1);
    SetValue(mdltest::Setting("QDV_qdmFuncSelectDuplex").itemId, 1);
    SetCode("QDV_qdmDuplexType", "IDS_DUPLEXTYPE_TOP_L");
    SetValue(mdltest::Setting("QDV_qdmFuncSelectStaple").itemId, 1);
    SetCode("QDV_qdmStapleType", "IDB_E_STP_2T_L");
    SetCode("QDV_qdmOutputTrayID", "IDS_OUTPUTTRAYID_FINISHERSHIFT");
    SetCode("QDV_dmDefaultSource", "IDS_SOURCE_TRAY2");
    const std::string expected = kJobLead +
                                 "@PJL SET USERCODE=\"4711\"\r\n@PJL SET JOBTYPE=NORMAL\r\n"
                                 "@PJL SET COPIES = 3\r\n"
                                 "@PJL SET COLLATE=ON\r\n"
                                 "@PJL SET PAPER=A3\r\n"
                                 "@PJL SET ORIENTATION=LANDSCAPE\r\n"
                                 "@PJL SET MEDIATYPE=THICK\r\n"
                                 "@PJL SET RESOLUTION=1200\r\n"
                                 "@PJL SET ECONOMODE=ON\r\n"
                                 "@PJL SET PERSONALITY=AUTO\r\n"
                                 "@PJL SET COLORMODE=AUTO\r\n"
                                 "@PJL SET COLORMATCHING=STANDARD\r\n"
                                 "@PJL SET RENDERINTENT=SATURATION\r\n"
                                 "@PJL SET SCREEN=STANDARD\r\n"
                                 "@PJL SET BALANCEPRESET=FINE\r\n"
                                 "@PJL SET DUPLEX=ON\r\n"
                                 "@PJL SET BINDING=LONGEDGE\r\n"
                                 "@PJL SET STAPLE=TOP2\r\n"
                                 "@PJL SET OUTBIN=FINISHERSHIFT\r\n"
                                 "@PJL SET FONTSOURCE=I\r\n" +
                                 kSubstitutionTable + kJobTail;
    vdlxstream::Stream stream = PrintPage(nullptr);
    ASSERT_EQ(stream.jobText.size(), 1u);
    EXPECT_EQ(stream.jobText[0], expected);
    ASSERT_EQ(stream.pages.size(), 1u);
    EXPECT_EQ(stream.pages[0].header, "@PJL SET MEDIASOURCE=TRAY2\r\n");
    EXPECT_EQ(stream.pages[0].trailer, "@PJL SET BINDING=LONGEDGE\r\n");
}

// Each N-up layout, colour mode, colour matching, rendering intent, balance preset and
// printer language prints its own line; the
// N-up line only while N-up is on.
TEST_F(DemoHeaderTest, NupColourAndLanguageChoicesPrintTheirLines) {
    const struct {
        const char* setting;
        const char* option;
        bool nup;
        const char* line;
    } cases[] = {
        {"QDV_qdmNUPType", "IDS_NUPTYPE_2IN1P1_P", true, "@PJL SET NUP=2\r\n@PJL SET NUPORDER=LEFTTORIGHT\r\n"},
        {"QDV_qdmNUPType", "IDS_NUPTYPE_4IN1P1_P", true, "@PJL SET NUP=4\r\n@PJL SET NUPORDER=RIGHTTHENDOWN\r\n"},
        {"QDV_qdmNUPType", "IDS_NUPTYPE_4IN1P4_P", true, "@PJL SET NUP=4\r\n@PJL SET NUPORDER=DOWNTHENLEFT\r\n"},
        {"QDV_qdmNUPType", "IDS_NUPTYPE_9IN1P2_P", true, "@PJL SET NUP=9\r\n@PJL SET NUPORDER=DOWNTHENRIGHT\r\n"},
        {"QDV_qdmNUPType", "IDS_NUPTYPE_16IN1P1_P", true, "@PJL SET NUP=16\r\n"},
        {"QDV_qdmColorMode", "IDS_COLORMODE_MONO", false, "@PJL SET COLORMODE=MONO\r\n"},
        {"QDV_qdmColorMode", "IDS_COLORMODE_COLOR", false, "@PJL SET COLORMODE=COLOR\r\n"},
        {"QDV_qdmEmulation", "QDMEMULATION_2", false, "@PJL SET PERSONALITY=VDLX\r\n"},
        {"QDV_qdmColorMatchingMode", "IDS_COLORMATCHINGMODE_PHOTO", false, "@PJL SET COLORMATCHING=PHOTO\r\n"},
        {"QDV_qdmICMIntent", "IDS_ICMINTENT_COLORIMETRIC", false, "@PJL SET RENDERINTENT=COLORIMETRIC\r\n"},
        {"QDV_qdmBalanceMacro", "IDS_BALANCEMACRO_DRAFT", false, "@PJL SET BALANCEPRESET=DRAFT\r\n"},
        {"QDV_qdmDitherType", "IDS_DITHERTYPE_LINEART", false, "@PJL SET SCREEN=LINEART\r\n"},
    };
    ASSERT_NE(OpenDemo(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        SetValue(mdltest::Setting("QDV_qdmFuncSelectNup").itemId, c.nup ? 1 : 0);
        SetCode(c.setting, c.option);
        vdlxstream::Stream stream = PrintPage(nullptr);
        ASSERT_EQ(stream.jobText.size(), 1u);
        EXPECT_NE(stream.jobText[0].find(c.line), std::string::npos) << stream.jobText[0];
        EXPECT_EQ(stream.jobText[0].find("@PJL SET NUP=") != std::string::npos, c.nup) << stream.jobText[0];
    }
}

// Text, lines and images adjusted apart keep their settings in the sheet: the job still
// names the colour matching, intent and halftone screen of all objects.
TEST_F(DemoHeaderTest, TextLinesAndImagesApartKeepTheMatchingIntentAndScreenOfAllObjects) {
    ASSERT_NE(OpenDemo(), nullptr);
    for (const char* mode : {"IDS_ADJUSTMODE_APART", "IDS_ADJUSTMODE_TOGETHER"}) {
        SCOPED_TRACE(mode);
        SetCode("QDV_qdmAdjustMode", mode);
        const std::string header = JobStart();
        for (const char* line : {"@PJL SET COLORMATCHING=STANDARD\r\n", "@PJL SET RENDERINTENT=SATURATION\r\n",
                                 "@PJL SET SCREEN=", "@PJL SET BALANCEPRESET=FINE\r\n"})
            EXPECT_NE(header.find(line), std::string::npos) << line << header;
    }
}

TEST_F(DemoHeaderTest, NoFinisherAndPunchWithoutStaple) {
    ASSERT_NE(OpenDemo(), nullptr);
    SetValue(mdltest::Setting("QDV_qdmOutputOptionTypeFin1000").itemId, 0);
    SetValue(mdltest::Setting("QDV_qdmFuncSelectPunch").itemId, 1);
    SetCode("QDV_qdmPunchType", "IDB_E_PUN_L_P");
    SetCode("QDV_qdmTTFont", "QDMTTFONT_1");
    const std::string expected = kJobLead +
                                 "@PJL SET USERCODE=\"\"\r\n@PJL SET JOBTYPE=NORMAL\r\n" + kDefaultSettings +
                                 "@PJL SET PUNCH=LEFT\r\n"
                                 "@PJL SET FINISH=NONE\r\n" +
                                 kJobTail;
    EXPECT_EQ(JobStart(), expected);
}

// Outside text (a document name, a user code sent with an escape) must never
// end the quoted value and start a PJL command of its own.
TEST_F(DemoHeaderTest, OutsideTextCannotAddPjlLines) {
    ASSERT_NE(OpenDemo(), nullptr);
    const char* attack = "a\" \r\n@PJL SET ...";
    SetItemText(203, attack);
    vdlxstream::Stream stream = PrintPage(attack);
    ASSERT_EQ(stream.jobText.size(), 2u);
    EXPECT_EQ(stream.jobText[1], "@PJL SET JOBNAME = \"a'   @PJL SET ...\"\r\n");
    const std::string& header = stream.jobText[0];
    // The user code item holds nine bytes: one line, its quotes intact.
    EXPECT_NE(header.find("@PJL SET USERCODE=\"a'   @PJL\"\r\n"), std::string::npos) << header;
    size_t lines = 0;
    for (size_t at = 0; (at = header.find("\r\n@PJL SET USERCODE", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(header.find("\r\n@PJL\""), std::string::npos);
}

TEST_F(DemoHeaderTest, LongJobNamesAreCutWithoutSplittingACharacter) {
    ASSERT_NE(OpenDemo(), nullptr);
    std::string name(kGrJobNameMax + 40, 'n');
    vdlxstream::Stream stream = PrintPage(name.c_str());
    ASSERT_EQ(stream.jobText.size(), 2u);
    EXPECT_EQ(stream.jobText[1], "@PJL SET JOBNAME = \"" + std::string(kGrJobNameMax, 'n') + "\"\r\n");
    // In a double-byte code page a lead byte whose trail byte would fall past the
    // limit is left out with it.
    Profile().acp = 932;
    std::string dbcs(kGrJobNameMax - 1, 'n');
    dbcs += "\x82\xa0";
    EXPECT_EQ(GrWholeCharBytes(dbcs.c_str(), kGrJobNameMax), size_t(kGrJobNameMax - 1));
    EXPECT_EQ(GrWholeCharBytes(dbcs.c_str(), kGrJobNameMax + 1), size_t(kGrJobNameMax + 1));
}

// The render pass never writes past the capacity it is given: a text that has
// grown since it was measured fails the run.
TEST_F(DemoHeaderTest, RenderStopsAtTheCapacity) {
    ASSERT_NE(OpenDemo(), nullptr);
    DWORD measured = 0;
    ASSERT_EQ(GrRunScript(ctx_, kGrScriptJobStart, 0, nullptr, 0, &measured), 1);
    std::string buffer(measured + 8, '#');
    DWORD rendered = 0;
    EXPECT_EQ(GrRunScript(ctx_, kGrScriptJobStart, 1, buffer.data(), measured - 1, &rendered), -1);
    EXPECT_LT(rendered, measured);
    EXPECT_EQ(buffer.substr(measured - 1), std::string(9, '#'));
    EXPECT_EQ(GrRunScript(ctx_, kGrScriptJobStart, 1, buffer.data(), measured, &rendered), 0);
    EXPECT_EQ(rendered, measured);
}

// A failing script writes nothing, so the page start fails without a torn block.
TEST_F(DemoHeaderTest, AFailingScriptWritesNoBlock) {
    ASSERT_NE(OpenModel("*OpenUI *QDV_dmCopies: Numeric\n*NumericValue: \"1 1 1 999 1 1 1 1\"\n*CloseUI\n"
                        "*CommandGroup: JobStart {\nType : GroupType QDV_dmCopies 0\nType : GroupType QDV_qdmTonerSave 0\n}\n"),
              nullptr);
    int result = 0;
    EXPECT_EQ(JobStart(&result), "<failed>");
    EXPECT_EQ(result, -1) << "the toner-save setting has no command node in this model";
    EXPECT_FALSE(GrWriteJobHeader(s(), ctx_));
    EXPECT_TRUE(consumer_.bytes.empty());
    // The scripts that the model lacks give empty blocks.
    EXPECT_TRUE(GrWritePageTrailer(s(), ctx_));
    EXPECT_EQ(consumer_.bytes, (std::vector<uint8_t>{0xF1, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
