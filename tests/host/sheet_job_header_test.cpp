// What a person chooses on the demo printer's sheet is what the printer is told:
// each choice made on a page and kept with OK puts its line into the header of the
// next printed job.
#include <fstream>

#include "tests/host/vdlx_run.h"

namespace {

constexpr char kPrinter[] = "Office";

class SheetJobHeaderTest : public hosttest::PrinterTest {
protected:
    SheetJobHeaderTest() : PrinterTest({kPrinter}) {}

    // The header of a printed one-page text.
    std::string PrintedHeader() {
        const std::string text = root_ + "/page.txt", out = root_ + "/page.vdlx";
        std::ofstream(text, std::ios::binary) << "A page\n";
        const auto r = Vdlx({"print", kPrinter, text, "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        return hosttest::PrintedJobHeader(out);
    }
    // Keeps the actions on a page with OK; false (with the failure reported) when the
    // sheet refused them.
    bool Keep(const std::string& page, const std::vector<std::string>& actions) {
        std::vector<std::string> args = {"properties", kPrinter, "--page", page};
        args.insert(args.end(), actions.begin(), actions.end());
        args.push_back("--ok");
        const auto r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0;
    }
};

// One choice a case, each kept on top of the ones before; the header then carries the
// line of every choice made so far.
TEST_F(SheetJobHeaderTest, ChoicesKeptOnTheSheetReachThePrintedJobHeader) {
    const struct {
        const char* page;
        std::vector<std::string> actions;
        const char* line;
    } cases[] = {
        {"1002",
         {"--check", "QDV_qdmFuncSelectNup=on", "--pick", "QDV_qdmNUPType=4 in 1, right then down"},
         "@PJL SET NUP=4\r\n"},
        {"1006", {"--pick", "QDV_qdmColorMode=Black and white"}, "@PJL SET COLORMODE=MONO\r\n"},
        {"1006", {"--pick", "QDV_qdmDstResolutionW=300 dpi"}, "@PJL SET RESOLUTION=300\r\n"},
        {"1005", {"--pick", "QDV_qdmEmulation=VDLX"}, "@PJL SET PERSONALITY=VDLX\r\n"},
        {"1003",
         {"--check", "Binding margin=on", "--pick", "Binding position=Top edge"},
         "@PJL SET BINDINGEDGE=TOP\r\n"},
        {"1004", {"--pick", "Fold type=Z fold"}, "@PJL SET FOLD=ZFOLD\r\n"},
        {"1005", {"--pick", "Output direction=Face down"}, "@PJL SET OUTPUTFACE=DOWN\r\n"},
        {"1006", {"--pick", "Image printing=On"}, "@PJL SET IMAGEPRINT=ON\r\n"},
        {"1006", {"--click", "Photo"}, "@PJL SET RENDERMODE=PHOTO\r\n"},
        {"1010", {"--pick", "Print area=Extended"}, "@PJL SET PRINTAREA=EXTENDED\r\n"},
        {"1006",
         {"--click", "Colour settings", "--page", "4010", "--pick", "Colour matching=Photographic", "--ok"},
         "@PJL SET COLORMATCHING=PHOTO\r\n"},
        {"1006", {"--click", "Colour settings", "--page", "4010", "--pick", "Intent=Colorimetric", "--ok"},
         "@PJL SET RENDERINTENT=COLORIMETRIC\r\n"},
        {"1006", {"--click", "Colour settings", "--page", "1038", "--pick", "Balance preset=Draft", "--ok"},
         "@PJL SET BALANCEPRESET=DRAFT\r\n"},
        {"1006", {"--click", "Colour settings", "--page", "1029", "--pick", "Colour revision=On", "--ok"},
         "@PJL SET COLORREVISION=ON\r\n"},
        {"1006", {"--click", "Colour settings", "--page", "1021", "--pick", "Dithering=Line art", "--ok"},
         "@PJL SET SCREEN=LINEART\r\n"},
        // The duplex types a landscape page offers are its own: its left edge is the
        // sheet's short edge.
        {"1002",
         {"--click", "Landscape", "--check", "Print on both sides=on", "--pick", "QDV_qdmDuplexType=Left edge"},
         "@PJL SET BINDING=SHORTEDGE\r\n"},
    };
    const std::string before = PrintedHeader();
    std::vector<std::string> kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_FALSE(hosttest::Contains(before, c.line)) << "the choice is not the default";
        ASSERT_TRUE(Keep(c.page, c.actions));
        kept.push_back(c.line);
        const std::string header = PrintedHeader();
        for (const std::string& line : kept) EXPECT_TRUE(hosttest::Contains(header, line)) << line << header;
    }
}

// The finisher staples and punches as chosen on page 1004; a fresh demo printer offers
// both (its finisher is installed and tray 1 holds the A4 paper the document asks for).
// The two are not used together: the model asks the person to drop punching then.
TEST_F(SheetJobHeaderTest, StapleAndPunchChosenOnTheFinishingPageReachTheJob) {
    const struct {
        std::vector<std::string> actions;
        const char* line;
        const char* gone;
    } cases[] = {
        {{"--check", "Staple=on", "--pick", "Staple position=Staple top left"}, "@PJL SET STAPLE=LEFTTOPSLANT\r\n",
         "@PJL SET PUNCH="},
        {{"--pick", "Staple position=Two staples left"}, "@PJL SET STAPLE=LEFT2\r\n", "@PJL SET PUNCH="},
        {{"--check", "Staple=off", "--check", "Punch=on", "--pick", "Punch position=Punch left"},
         "@PJL SET PUNCH=LEFT\r\n", "@PJL SET STAPLE="},
        {{"--pick", "Punch position=Punch top"}, "@PJL SET PUNCH=TOP\r\n", "@PJL SET STAPLE="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(Keep("1004", c.actions));
        const std::string header = PrintedHeader();
        EXPECT_TRUE(hosttest::Contains(header, c.line)) << header;
        EXPECT_FALSE(hosttest::Contains(header, c.gone)) << header;
    }
}

// The covers and separator sheets switched on in their dialogs reach the job: what each
// is printed with and its tray, and the reverse cover's media and the side that faces out.
TEST_F(SheetJobHeaderTest, CoversAndSeparatorSheetsChosenInTheirDialogsReachTheJob) {
    const std::string before = PrintedHeader();
    for (const char* command : {"@PJL SET COVER", "@PJL SET SEPARATOR", "@PJL SET REVERSECOVER"})
        EXPECT_FALSE(hosttest::Contains(before, command)) << "switched off: " << command;
    ASSERT_TRUE(Keep("1003", {"--click", "Covers and chapters", "--click", "Cover details", "--check", "2437=on",
                              "--pick", "QDV_qdmCoverType=Blank", "--pick", "QDV_qdmCoverInputTray=Tray 2", "--ok",
                              "--click", "Separator details", "--check", "2441=on", "--pick",
                              "QDV_qdmMarkPaperType=Printed on both sides", "--pick", "QDV_qdmMPInputTray=Tray 1",
                              "--ok", "--click", "Reverse cover", "--check", "QDV_qdmFuncSelectReverseCover=on",
                              "--pick", "QDV_qdmReverseCoverMediaType=Thick paper", "--pick",
                              "QDV_qdmExtOutput2ReverseCoverOutside=Outside", "--ok", "--ok"}));
    const std::string header = PrintedHeader();
    for (const char* lines : {"@PJL SET COVER=BLANK\r\n@PJL SET COVERSOURCE=TRAY2\r\n",
                              "@PJL SET SEPARATOR=PRINTBOTH\r\n@PJL SET SEPARATORSOURCE=TRAY1\r\n",
                              "@PJL SET REVERSECOVER=BLANK\r\n@PJL SET REVERSECOVERSOURCE=AUTO\r\n"
                              "@PJL SET REVERSECOVERMEDIA=THICK\r\n@PJL SET REVERSECOVERFACE=OUTSIDE\r\n"})
        EXPECT_TRUE(hosttest::Contains(header, lines)) << lines << header;
}

// The N-up kind and the layout of page 1003 agree in the job: a kind picked prints its
// first layout, a layout picked afterwards prints as picked, whatever was picked before.
TEST_F(SheetJobHeaderTest, TheNupKindPickedPrintsALayoutOfThatKind) {
    const struct {
        std::vector<std::string> actions;
        const char* lines;
    } cases[] = {
        {{"--check", "Combine pages=on", "--pick", "N-up kind=9 in 1"},
         "@PJL SET NUP=9\r\n@PJL SET NUPORDER=RIGHTTHENDOWN\r\n"},
        {{"--pick", "Layout=16 in 1, down then right"}, "@PJL SET NUP=16\r\n@PJL SET NUPORDER=DOWNTHENRIGHT\r\n"},
        {{"--pick", "N-up kind=Booklet"}, "@PJL SET NUP=BOOKLET\r\n"},
        {{"--pick", "N-up kind=4 in 1"}, "@PJL SET NUP=4\r\n@PJL SET NUPORDER=RIGHTTHENDOWN\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_TRUE(Keep("1003", c.actions));
        const std::string header = PrintedHeader();
        EXPECT_TRUE(hosttest::Contains(header, c.lines)) << header;
    }
}

}  // namespace
