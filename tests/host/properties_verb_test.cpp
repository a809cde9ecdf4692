// The properties verb: the driver's document and device sheets opened as an
// application and the printers folder open them, a page drawn, and the sheet
// closed with OK or Cancel; and the demo's pictures of both sheets.
#include <strings.h>

#include <filesystem>
#include <set>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Sheets";
constexpr char kDocumentPages[] = "1001,1002,1003,1004,1005,1006,1010";
constexpr char kDevicePages[] = "1011,1009,1008";

class PropertiesVerbTest : public hosttest::PrinterTest {
protected:
    PropertiesVerbTest() : PrinterTest({kPrinter}) {}

    // The printer's DEVMODE at a level (2: what the user gets, 9: the user's own), "" when none.
    std::string Devmode(DWORD level) { return hosttest::PrinterDevmode(kPrinter, level); }
    // The picture of the same pages shown by the sheet verb: the size the sheet has.
    hosttest::Picture SheetOfPages(const std::string& pages) {
        const std::string png = root_ + "/plain.png";
        hosttest::Picture p;
        auto r = Vdlx({"sheet", testkit::BuildDir() + "/lib/VDLXUIUS.dll", pages, "--png", png});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(hosttest::ReadPng(png, &p));
        return p;
    }
    static size_t Colours(const hosttest::Picture& p) {
        std::set<uint32_t> seen;
        for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
            seen.insert(uint32_t(p.rgb[i]) << 16 | uint32_t(p.rgb[i + 1]) << 8 | p.rgb[i + 2]);
        return seen.size();
    }
    static COLORREF At(const hosttest::Picture& p, png_uint_32 x, png_uint_32 y) {
        const png_byte* px = &p.rgb[(size_t(y) * p.width + x) * 3];
        return RGB(px[0], px[1], px[2]);
    }
};

// Both sheets are drawn with the size of a sheet of their pages, a caption, and
// more than a blank frame; another page draws another picture.
TEST_F(PropertiesVerbTest, BothSheetsAreDrawnAsPicturesOfTheirPages) {
    struct Case {
        bool device;
        const char* pages;
        const char* otherPage;
    } cases[] = {{false, kDocumentPages, "1003"}, {true, kDevicePages, "1009"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device ? "device sheet" : "document sheet");
        const std::string first = root_ + "/first.png", other = root_ + "/other.png";
        std::vector<std::string> args = {"properties", kPrinter, "--png", first};
        if (c.device) args.push_back("--device");
        auto r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.out, "sheet picture: " + first)) << r.out;
        EXPECT_TRUE(Contains(r.out, "closed with Cancel")) << r.out;
        hosttest::Picture a, b;
        ASSERT_TRUE(hosttest::ReadPng(first, &a));
        const hosttest::Picture plain = SheetOfPages(c.pages);
        EXPECT_EQ(a.width, plain.width);
        EXPECT_EQ(a.height, plain.height);
        EXPECT_EQ(At(a, a.width / 2, 8), GetSysColor(COLOR_ACTIVECAPTION));
        EXPECT_GT(Colours(a), 4u) << "more than a blank frame";

        args = {"properties", kPrinter, "--png", other, "--page", c.otherPage};
        if (c.device) args.push_back("--device");
        r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(hosttest::ReadPng(other, &b));
        EXPECT_EQ(b.width, a.width);
        EXPECT_NE(b.rgb, a.rgb) << "page " << c.otherPage << " looks like the first";
    }
}

// Every page shown by its id is drawn laid out, with its controls in place: the page
// area holds more than its background.
TEST_F(PropertiesVerbTest, EveryPageIsDrawnWithItsControls) {
    struct Case {
        bool device;
        std::string pages;
    } cases[] = {{false, kDocumentPages}, {true, kDevicePages}};
    for (const Case& c : cases) {
        size_t start = 0;
        while (start < c.pages.size()) {
            size_t end = c.pages.find(',', start);
            if (end == std::string::npos) end = c.pages.size();
            const std::string page = c.pages.substr(start, end - start);
            start = end + 1;
            SCOPED_TRACE(page);
            const std::string png = root_ + "/page.png";
            std::vector<std::string> args = {"properties", kPrinter, "--png", png, "--page", page};
            if (c.device) args.push_back("--device");
            auto r = Vdlx(args);
            ASSERT_EQ(r.status, 0) << r.err;
            hosttest::Picture p;
            ASSERT_TRUE(hosttest::ReadPng(png, &p));
            // Below the tabs and above the buttons, inside the tab control's frame.
            std::set<COLORREF> colours;
            for (int y = 80; y < int(p.height) - 70; ++y)
                for (int x = 24; x < int(p.width) - 24; ++x) colours.insert(At(p, x, y));
            EXPECT_GT(colours.size(), 2u) << "a blank page";
        }
    }
}

// The preview of the preset page follows the settings: another paper and orientation,
// an N-up layout or duplex printing each draw another preview, and no two alike.
TEST_F(PropertiesVerbTest, ThePresetPagePreviewShowsTheSettings) {
    const std::string png = root_ + "/preview.png";
    // The preview area of page 1001: below the choice lists, right of the preset column.
    auto preview = [&](const std::vector<std::string>& picks) {
        std::vector<std::string> args = {"properties", kPrinter, "--page", "1001", "--png", png};
        args.insert(args.end(), picks.begin(), picks.end());
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << r.err;
        hosttest::Picture p;
        EXPECT_TRUE(hosttest::ReadPng(png, &p));
        std::vector<COLORREF> area;
        for (png_uint_32 y = 360; y < 470 && y < p.height; ++y)
            for (png_uint_32 x = 205; x < 340 && x < p.width; ++x) area.push_back(At(p, x, y));
        return area;
    };
    auto keep = [&](const std::vector<std::string>& actions) {
        std::vector<std::string> args = {"properties", kPrinter, "--page", "1002"};
        args.insert(args.end(), actions.begin(), actions.end());
        args.push_back("--ok");
        auto r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
    };
    const std::vector<COLORREF> a4Portrait = preview({});
    std::set<COLORREF> shown(a4Portrait.begin(), a4Portrait.end());
    EXPECT_GT(shown.size(), 3u) << "no preview drawn";
    std::vector<std::vector<COLORREF>> seen = {a4Portrait};
    struct Case {
        const char* name;
        std::vector<std::string> kept;   // kept on page 1002 before the preview is drawn
        std::vector<std::string> picks;  // picked on page 1001
    } cases[] = {
        {"A3 landscape", {}, {"--pick", "QDV_dmPaperSize=A3", "--pick", "QDV_dmOrientation=Landscape"}},
        {"2-up", {"--check", "QDV_qdmFuncSelectNup=on"}, {}},
        {"duplex", {"--check", "QDV_qdmFuncSelectNup=off", "--check", "QDV_qdmFuncSelectDuplex=on"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.kept.empty()) keep(c.kept);
        const std::vector<COLORREF> area = preview(c.picks);
        for (const auto& other : seen) EXPECT_NE(area, other);
        seen.push_back(area);
    }
}

TEST_F(PropertiesVerbTest, APageTheSheetLacksIsAnErrorAndDrawsNothing) {
    const std::string png = root_ + "/none.png";
    struct Case {
        bool device;
        const char* page;
    } cases[] = {{false, "1011"}, {true, "1001"}, {false, "4242"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        std::vector<std::string> args = {"properties", kPrinter, "--page", c.page, "--png", png, "--ok"};
        if (c.device) args.push_back("--device");
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(Contains(r.err, std::string("no page ") + c.page)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
    EXPECT_EQ(Devmode(9), "") << "the sheet was cancelled: nothing kept";
}

// --png after an action draws the window open at its turn: a dialog that an action opened
// over the sheet (the job type, the covers and chapters), or the sheet with the page
// changed; a picture taken while a dialog was open used to be of the sheet beneath.
TEST_F(PropertiesVerbTest, APictureAfterAnActionIsOfTheWindowOpenInnermost) {
    const std::string png = root_ + "/at-turn.png";
    hosttest::Picture sheet;
    auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--png", png});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(hosttest::ReadPng(png, &sheet));
    const struct {
        const char* what;
        std::vector<std::string> actions;  // then --png, then the closing buttons
        std::vector<std::string> closing;
        bool dialog;
    } kCases[] = {
        {"job type", {"--page", "1002", "--pick", "QDV_qdmPrnMethod=Secure print"}, {"--cancel"}, true},
        {"covers and chapters", {"--page", "1003", "--click", "Covers and chapters"}, {"--cancel"}, true},
        {"a page changed", {"--page", "1002", "--check", "Print on both sides=on"}, {}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(png);
        std::vector<std::string> args = {"properties", kPrinter};
        args.insert(args.end(), c.actions.begin(), c.actions.end());
        args.insert(args.end(), {"--png", png});
        args.insert(args.end(), c.closing.begin(), c.closing.end());
        r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        hosttest::Picture p;
        ASSERT_TRUE(hosttest::ReadPng(png, &p));
        EXPECT_EQ(p.width != sheet.width || p.height != sheet.height, c.dialog) << p.width << " x " << p.height;
        EXPECT_TRUE(Contains(r.out, "window picture: " + png)) << r.out;
        if (!c.dialog) {
            EXPECT_NE(p.rgb, sheet.rgb) << "the box ticked shows";
        }
    }
}

TEST_F(PropertiesVerbTest, CancelLeavesTheStoredDevmodeAndOkStoresTheUsersOwn) {
    const std::string before = Devmode(2);
    ASSERT_EQ(Devmode(9), "");

    auto r = Vdlx({"properties", kPrinter, "--cancel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Devmode(2), before);
    EXPECT_EQ(Devmode(9), "");
    EXPECT_FALSE(Contains(r.out, "kept as the user's own")) << r.out;

    r = Vdlx({"properties", kPrinter, "--page", "1002", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "closed with OK")) << r.out;
    EXPECT_TRUE(Contains(r.out, "kept as the user's own")) << r.out;
    const std::string mine = Devmode(9);
    ASSERT_EQ(mine.size(), 1236u);
    EXPECT_EQ(Devmode(2), mine) << "level 2 shows the user's own DEVMODE";
    auto* dm = reinterpret_cast<const DEVMODEW*>(mine.data());
    EXPECT_EQ(dm->dmSize, sizeof(DEVMODEW));
    EXPECT_EQ(dm->dmDriverExtra, 1236 - sizeof(DEVMODEW));

    // Cancel keeps the user's own DEVMODE as it is, and so does OK on the device sheet.
    r = Vdlx({"properties", kPrinter, "--page", "1004"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Devmode(9), mine);
    r = Vdlx({"properties", kPrinter, "--device", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Devmode(9), mine);
}

// The person's actions: a paper size picked on the page of the paper control is kept
// after OK as the user's own DEVMODE, and nothing is kept after Cancel or after an
// action that cannot be done.
// A change the model's rules catch shows its message box, which the verb writes to
// standard error and answers: duplex printing on transparencies is told with what the
// driver changed.
TEST_F(PropertiesVerbTest, AConflictsMessageBoxIsShownAndAnswered) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--pick", "2064=Transparency", "--check", "2045=on",
                   "--answer", "cancel", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "message box \"Sheets\":\n  Transparencies cannot be printed on both sides: the media type "
                                 "was set to plain paper.\n"))
        << r.err;
    // The box has no Cancel: it takes its default button.
    EXPECT_TRUE(Contains(r.err, "buttons: OK (default OK); answered OK\n")) << r.err;
}

TEST_F(PropertiesVerbTest, APickedPaperSizeIsKeptOnlyAfterOk) {
    const std::string before = Devmode(2);
    const auto paperOf = [](const std::string& dm) { return reinterpret_cast<const DEVMODEW*>(dm.data())->dmPaperSize; };
    ASSERT_EQ(paperOf(before), DMPAPER_A4);

    auto r = Vdlx({"properties", kPrinter, "--page", "1001", "--pick", "2017=A3", "--cancel"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Devmode(9), "");
    EXPECT_EQ(Devmode(2), before);

    // A control no page has, an entry no list shows, an action the control does not
    // take: errors, and nothing is kept.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"properties", kPrinter, "--pick", "2017=A3", "--click", "9999", "--ok"},
             {"properties", kPrinter, "--pick", "2017=A33", "--ok"},
             {"properties", kPrinter, "--type", "2017=A3", "--ok"},    // not a text field
             {"properties", kPrinter, "--check", "2017=on", "--ok"},  // not a check box
             {"properties", kPrinter, "--page", "1002", "--pick", "2017=A3", "--check", "2045=on", "--click", "1", "--ok"},  // OK is the sheet's
         }) {
        r = Vdlx(args);
        EXPECT_EQ(r.status, 1) << args[4] << ": " << r.out;
        EXPECT_TRUE(Contains(r.err, "cancelled")) << r.err;
        EXPECT_EQ(Devmode(9), "");
    }

    r = Vdlx({"properties", kPrinter, "--page", "1001", "--pick", "2017=A3", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string mine = Devmode(9);
    ASSERT_EQ(mine.size(), 1236u);
    EXPECT_EQ(paperOf(mine), DMPAPER_A3);

    // Actions run in their order: the last pick counts.
    r = Vdlx({"properties", kPrinter, "--pick", "2017=B4", "--pick", "2017=A4", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(paperOf(Devmode(9)), DMPAPER_A4);
}

// A list of pictures is picked by the text of the option its entry shows: the N-up
// layouts of page 1003 by their names.
TEST_F(PropertiesVerbTest, AnEntryOfAListOfPicturesIsPickedByItsOptionsText) {
    auto pick = [&](const std::string& text) {
        return Vdlx({"properties", kPrinter, "--page", "1003", "--check", "2084=on", "--pick", "2085=" + text, "--ok"});
    };
    auto r = pick("4 in 1, right then down");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string fourUp = Devmode(9);
    ASSERT_EQ(fourUp.size(), 1236u);
    r = pick("9 in 1, right then down");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Devmode(9), fourUp);
    r = pick("4 in 1, right then down");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Devmode(9), fourUp);
    // A text that no entry's option has: an error, and nothing is kept.
    r = pick("4in1");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "has no entry \"4in1\"")) << r.err;
    EXPECT_EQ(Devmode(9), fourUp);
}

TEST_F(PropertiesVerbTest, AControlIsNamedByItsSymbolNameInTheOpenDialog) {
    const auto paperOf = [](const std::string& dm) { return reinterpret_cast<const DEVMODEW*>(dm.data())->dmPaperSize; };
    auto r = Vdlx({"properties", kPrinter, "--page", "1001", "--pick", "QDV_dmPaperSize=A3", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(paperOf(Devmode(9)), DMPAPER_A3);

    // A name no control of the page has, a name the driver does not know, and a name
    // that several radio buttons of one page share: errors, and nothing more is kept.
    const std::string kept = Devmode(9);
    for (const char* pick : {"QDV_qdmBrightness=A4", "QDV_NO_SUCH_CONTROL=A4"}) {
        r = Vdlx({"properties", kPrinter, "--page", "1001", "--pick", "QDV_dmPaperSize=A4", "--pick", pick, "--ok"});
        EXPECT_EQ(r.status, 1) << pick;
        EXPECT_TRUE(Contains(r.err, "has no control " + std::string(pick).substr(0, std::string(pick).find('='))))
            << r.err;
        EXPECT_EQ(Devmode(9), kept);
    }
    r = Vdlx({"properties", kPrinter, "--page", "1002", "--check", "QDV_dmOrientation=on", "--ok"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "several controls")) << r.err;
    EXPECT_EQ(Devmode(9), kept);
}

// A control is named by the label a person reads beside it, as typed in any case and
// with or without its colon; a list entry by its text in another case where it is the
// only entry that matches.
TEST_F(PropertiesVerbTest, AControlIsNamedByTheLabelBesideIt) {
    const auto devmode = [](const std::string& dm) { return reinterpret_cast<const DEVMODEW*>(dm.data()); };
    struct Case {
        const char* pick;
        const char* check;
        short paper;
        short duplex;
    } cases[] = {
        {"Paper size=A5", "Print on both sides=on", DMPAPER_A5, DMDUP_VERTICAL},
        {"paper SIZE:=b5", "print on both sides=off", DMPAPER_B5, DMDUP_SIMPLEX},
        {"Paper size=a3", "Print on both sides:=on", DMPAPER_A3, DMDUP_VERTICAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--pick", c.pick, "--check", c.check, "--ok"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string mine = Devmode(9);
        ASSERT_EQ(mine.size(), 1236u);
        EXPECT_EQ(devmode(mine)->dmPaperSize, c.paper);
        EXPECT_EQ(devmode(mine)->dmDuplex, c.duplex);
    }
    // The buttons of a radio group, which share their symbol name, by their labels.
    auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--check", "Landscape=on", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(devmode(Devmode(9))->dmOrientation, DMORIENT_LANDSCAPE);
}

// What the person named and the dialog lacks is answered with what it has: the nearest
// names of its controls, the entries of the list, the pages of the sheet.
TEST_F(PropertiesVerbTest, AMissingNameEntryOrPageIsAnsweredWithWhatExists) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--page", "1002", "--pick", "Paper sise=A5"}, "the dialog has no control Paper sise (nearest: Paper size"},
        {{"--page", "1002", "--pick", "QDV-dmPaperSize=A5"}, "(nearest: QDV_dmPaperSize"},
        {{"--page", "1002", "--pick", "Paper size=A55"}, "has no entry \"A55\" (its entries: \"A3\", \"A4\", \"A5\""},
        {{"--page", "4242"}, "the sheet has no page 4242; its pages: 1001 (Favourites), 1002 (Basic)"},
        {{"--page", "1002", "--check", "Print on both sides=on", "--page", "4242"}, "the open sheet has no page 4242"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args = {"properties", kPrinter};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("--ok");
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, c.said)) << r.err;
    }
    EXPECT_EQ(Devmode(9), "") << "nothing kept";
}

// --list tells every control of the page as a person sees it: its label, symbol name,
// kind, state and value, and a list's entries.
TEST_F(PropertiesVerbTest, TheListOfAPageShowsEveryControlWithItsLabelAndValue) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--check", "Print on both sides=on", "--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {
             "2017 \"Paper size\" QDV_dmPaperSize: drop-down list, shown, value \"A4\"\n",
             "2007 \"Paper source\" QDV_dmDefaultSource: drop-down list, shown, value \"Auto select\"\n",
             "2045 \"Print on both sides\" QDV_qdmFuncSelectDuplex: check box, shown, value on\n",
             "2047 \"Pages per sheet\" QDV_qdmFuncSelectNup: check box, shown, value off\n",
             "2048 \"Layout\" QDV_qdmNUPType: drop-down list, shown, greyed, value \"2 in 1, left to right\"\n",
             "2005 \"Copies\" QDV_dmCopies: text field, shown, value \"1\"\n",
             "2026 \"Portrait\" QDV_dmOrientation: radio button, shown, value on\n",
             "2027 \"Landscape\" QDV_dmOrientation: radio button, shown, value off\n",
             "2006 (no label) QDV_IDC_BASIC_05: spin, shown, value",
             "2416 \"Custom size\" QDV_IDC_BASIC_06: button, shown\n",
         })
        EXPECT_TRUE(Contains(r.out, line)) << line << "\nin:\n" << r.out;
    EXPECT_TRUE(Contains(r.out, "\"Paper size\" QDV_dmPaperSize: drop-down list, shown, value \"A4\"\n    entries: \"A3\", \"A4\", \"A5\""))
        << r.out;
    // Every control of the page's template is on the list, once.
    for (const char* id : {"2036", "2388", "2037", "2038", "2039", "2067", "2007", "2017", "2053", "2066", "2064", "2041",
                           "2044", "2045", "2047", "2048", "2005", "2006", "2025", "2026", "2027", "2070", "2416"}) {
        const std::string at = std::string("\n") + id + " ";
        EXPECT_EQ(r.out.find(at), r.out.rfind(at)) << id;
        EXPECT_TRUE(Contains("\n" + r.out, at)) << id << " is missing";
    }
    EXPECT_TRUE(Contains(r.err, "closed with Cancel")) << r.err;
    EXPECT_EQ(Devmode(9), "") << "the list changes nothing";
}

// OK and Cancel have the same ids in every dialog: a dialog whose OK runs a command of
// its own names it, every other dialog's OK has no name.
TEST_F(PropertiesVerbTest, AnOkButtonIsNamedOnlyInTheDialogThatBindsIt) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--list",
                   "--cancel", "--page", "1006", "--click", "Colour settings", "--page", "4010", "--click", "Add",
                   "--list", "--cancel", "--cancel", "--cancel"});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t added = r.out.find("dialog 4011");
    ASSERT_NE(added, std::string::npos) << r.out;
    EXPECT_TRUE(Contains(r.out.substr(0, added), "\n1 \"OK\": button, shown\n")) << r.out;
    EXPECT_TRUE(Contains(r.out.substr(added), "\n1 \"OK\" QDV_IDC_CMMADDPROFILE_01: button, shown\n")) << r.out;
}

TEST_F(PropertiesVerbTest, MistakesInTheCommandLineAreUsageErrors) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"properties"},
             {"properties", kPrinter, "--ok", "--cancel"},
             {"properties", kPrinter, "--page", "0"},
             {"properties", kPrinter, "--page", "x1"},
             {"properties", kPrinter, "--png"},
             {"properties", kPrinter, "--sheet"},
             {"properties", kPrinter, "second"},
             {"properties", kPrinter, "--answer"},
             {"properties", kPrinter, "--answer", "maybe"},
             {"properties", kPrinter, "--answer", "OK"},
             {"properties", kPrinter, "--click", "20x17"},
             {"properties", kPrinter, "--click", "0"},
             {"properties", kPrinter, "--pick", "2017"},
             {"properties", kPrinter, "--check", "2045=maybe"},
             {"properties", kPrinter, "--type"},
             {"properties", kPrinter, "--file"},
             {"properties", kPrinter, "--file", ""},
         }) {
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 2) << args.back();
    }
    auto r = Vdlx({"properties", "No Such Printer"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "No Such Printer")) << r.err;
    r = Vdlx({"properties", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Contains(r.out, "DocumentPropertiesW")) << r.out;
    EXPECT_TRUE(Contains(r.out, "--device")) << r.out;
    EXPECT_TRUE(Contains(r.out, "--answer BUTTON")) << r.out;
    // A sheet that shows no message box closes as asked, whatever the answer.
    r = Vdlx({"properties", kPrinter, "--answer", "no", "--cancel"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Contains(r.err, "message box")) << r.err;
    // So does one that opens no file dialog, whatever paths are given for them.
    r = Vdlx({"properties", kPrinter, "--file", "C:\\mine.qst", "--file", "other", "--cancel"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Vdlx({"properties", kPrinter, "--file"});
    EXPECT_TRUE(Contains(r.err, "--file needs a path")) << r.err;
}

TEST_F(PropertiesVerbTest, TheDemoDrawsBothSheetsBesideThePrintedPages) {
    auto r = Vdlx({"demo"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"preferences", "properties"}) {
        SCOPED_TRACE(name);
        const std::string png = root_ + "/demo/" + name + ".png";
        EXPECT_TRUE(Contains(r.out, png)) << r.out;
        hosttest::Picture p;
        ASSERT_TRUE(hosttest::ReadPng(png, &p));
        const hosttest::Picture plain = SheetOfPages(std::string(name) == "preferences" ? kDocumentPages : kDevicePages);
        EXPECT_EQ(p.width, plain.width);
        EXPECT_EQ(p.height, plain.height);
        EXPECT_GT(Colours(p), 4u);
    }
}

// Without its UI resource modules the driver makes no page: each sheet fails at once,
// naming the files missing from the driver folder, and nothing is kept.
TEST_F(PropertiesVerbTest, ASheetWithoutItsResourceModulesNamesThem) {
    int removed = 0;
    for (const auto& e : std::filesystem::directory_iterator(Host(testkit::kDriverVersionDir))) {
        const std::string name = e.path().filename().string();
        if (strcasecmp(name.c_str(), "VDLXUIUS.dll") == 0 || strcasecmp(name.c_str(), "VDLXUIGM.dll") == 0)
            removed += std::filesystem::remove(e.path()) ? 1 : 0;
    }
    ASSERT_EQ(removed, 2);
    const struct {
        bool device;
        const char* said;
    } cases[] = {{false, "the driver cannot show the document sheet"},
                 {true, "the driver cannot show the printer's properties"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> args = {"properties", kPrinter, "--ok"};
        if (c.device) args.push_back("--device");
        auto r = hosttest::RunWithin(60, root_, args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, c.said)) << r.err;
        EXPECT_TRUE(Contains(r.err, "missing from the driver folder: ")) << r.err;
        EXPECT_TRUE(Contains(r.err, "VDLXUIUS.dll")) << r.err;
    }
    EXPECT_EQ(Devmode(9), "");
}

}  // namespace

// A dialog that answers every Cancel with a message and stays open is given up after a
// few refusals: the verb names the dialog and its message, cancels the sheet and exits
// 1 instead of pressing Cancel without end. The printer's interface module is one whose
// device page opens such a dialog.
TEST_F(PropertiesVerbTest, ADialogThatWillNotCloseIsGivenUp) {
    std::string installed;
    for (const auto& e : std::filesystem::directory_iterator(Host(testkit::kDriverVersionDir)))
        if (strcasecmp(e.path().filename().c_str(), "vdlxui.dll") == 0) installed = e.path().string();
    ASSERT_FALSE(installed.empty());
    std::filesystem::copy_file(testkit::BuildDir() + "/lib/refusingui.dll", installed,
                               std::filesystem::copy_options::overwrite_existing);

    auto r = hosttest::RunWithin(60, root_, {"properties", kPrinter, "--device", "--click", "1001", "--cancel"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "the dialog \"Unsaved settings\" would not close (it said: \"The settings cannot be "
                                "kept or dropped now.\")"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "the sheet was cancelled")) << r.err;
    size_t boxes = 0;
    for (size_t at = r.err.find("message box"); at != std::string::npos; at = r.err.find("message box", at + 1)) ++boxes;
    EXPECT_GE(boxes, 2u) << "Cancel was refused";
    EXPECT_LE(boxes, 6u) << "the refusals are not pressed without end";
}
