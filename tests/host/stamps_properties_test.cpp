// Stamps set as a user sets them: the properties verb opens the edit page, a new text
// stamp is made in its dialog, and the entry lands in the printer's settings INI after the
// five fixed stamps; a cancelled dialog keeps nothing; a user's own stamp can be deleted
// and a fixed one cannot; a printed job shows the stamp on its pages.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "tests/host/control_lists.h"
#include "tests/host/dialog_routes.h"
#include "tests/host/vdlx_run.h"

namespace {

constexpr char kPrinter[] = "Stamps";

// The printer, and the picture C:\u\logo.bmp that a picture stamp can be made of.
class StampsPropertiesTest : public hosttest::RouteFilesTest {
protected:
    StampsPropertiesTest() : RouteFilesTest(kPrinter) {}

    // A value of the settings INI that holds the stamps ("" when there is none).
    std::string Ini(const std::string& section, const std::string& key) {
        return hosttest::SettingsIniValue(Host(u"C:\\_vdlx"), section, key);
    }
    // Prints a two-page text and reads its page pictures.
    bool PrintPages(const std::string& name, hosttest::Picture pages[2]) {
        const std::string text = root_ + "/" + name + ".txt", pictures = root_ + "/" + name;
        std::ofstream(text, std::ios::binary) << "First page\n\fSecond page\n";
        const auto r = Vdlx({"print", kPrinter, text, "-o", root_ + "/" + name + ".vdlx", "--pages-png", pictures});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 && hosttest::ReadPng(pictures + "/page-001.png", &pages[0]) &&
               hosttest::ReadPng(pictures + "/page-002.png", &pages[1]);
    }
    // Pixels darker than mid-grey inside the middle third of a page.
    static size_t DarkInTheMiddle(const hosttest::Picture& p) {
        size_t n = 0;
        for (size_t y = p.height / 3; y < 2 * p.height / 3; ++y)
            for (size_t x = p.width / 3; x < 2 * p.width / 3; ++x) {
                const png_byte* px = &p.rgb[(y * p.width + x) * 3];
                if (px[0] + px[1] + px[2] < 3 * 128) ++n;
            }
        return n;
    }
    // Width and height of the box around the dark pixels between a quarter and three
    // quarters of the page's height, where the stamp lies and the page's own text does not.
    static std::pair<size_t, size_t> DarkBox(const hosttest::Picture& p) {
        size_t left = p.width, right = 0, top = p.height, bottom = 0;
        for (size_t y = p.height / 4; y < 3 * p.height / 4; ++y)
            for (size_t x = 0; x < p.width; ++x) {
                const png_byte* px = &p.rgb[(y * p.width + x) * 3];
                if (px[0] + px[1] + px[2] >= 3 * 128) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        if (right < left) return {0, 0};
        return {right - left + 1, bottom - top + 1};
    }
    // The box around the red pixels of a page: left, top, right, bottom (right < left
    // when there is none).
    static std::array<size_t, 4> RedBox(const hosttest::Picture& p) {
        std::array<size_t, 4> box = {p.width, p.height, 0, 0};
        for (size_t y = 0; y < p.height; ++y)
            for (size_t x = 0; x < p.width; ++x) {
                const png_byte* px = &p.rgb[(y * p.width + x) * 3];
                if (px[0] < 200 || px[1] > 80 || px[2] > 80) continue;
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
            }
        return box;
    }
    // Pixels of the pure red a red stamp of full density is drawn in on the screen.
    static size_t PureRed(const hosttest::Picture& p) {
        size_t n = 0;
        for (size_t i = 0; i < p.width * p.height; ++i) {
            const png_byte* px = &p.rgb[i * 3];
            if (px[0] >= 240 && px[1] <= 40 && px[2] <= 40) ++n;
        }
        return n;
    }
    // The picture of a page of the document sheet after the actions, closed with Cancel.
    bool PagePicture(const std::vector<std::string>& actions, const std::string& name, hosttest::Picture* picture) {
        const std::string png = root_ + "/" + name + ".png";
        std::vector<std::string> args = {"properties", kPrinter};
        args.insert(args.end(), actions.begin(), actions.end());
        args.insert(args.end(), {"--png", png, "--cancel"});
        const auto r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 && hosttest::ReadPng(png, picture);
    }
};

TEST_F(StampsPropertiesTest, ANewTextStampMadeInTheSheetIsKeptAndACancelledOneIsNot) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "2091", "--type", "2310=Draft", "--type",
                   "2312=DRAFT", "--cancel", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("us", "StampCount"), "5");  // the fixed stamps the printer's set-up seeded
    EXPECT_EQ(Ini("Stamp5us", "wdmWmCharName"), "");

    r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
              "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--ok", "--check", "2088=on", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("us", "StampCount"), "6");
    EXPECT_EQ(Ini("Stamp5us", "wdmWmCharName"), "Draft");
    EXPECT_EQ(Ini("Stamp5us", "wdmWmChar"), "DRAFT");
    EXPECT_EQ(Ini("Stamp5us", "qdmWmKind"), "1");
}

// The five stamps a printer starts with stay; a stamp the user made can be deleted.
TEST_F(StampsPropertiesTest, TheFixedStampsCannotBeDeletedAndAUsersOwnStampCan) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("entries: \"Confidential\", \"Draft\", \"Copy\", \"Urgent\", \"Final\"\n"),
              std::string::npos)
        << r.out;
    for (const char* fixed : {"Confidential", "Final"}) {
        r = Vdlx({"properties", kPrinter, "--page", "1003", "--pick", std::string("2089=") + fixed, "--click", "2406",
                  "--answer", "ok", "--ok"});
        EXPECT_NE(r.status, 0) << fixed << ": the Delete button is greyed";
    }
    EXPECT_EQ(Ini("us", "StampCount"), "5");
    EXPECT_EQ(Ini("Stamp0us", "wdmWmCharName"), "Confidential");

    r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
              "QDV_wdmWmCharName=Mine", "--type", "QDV_wdmWmChar=MINE", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Ini("us", "StampCount"), "6");
    r = Vdlx({"properties", kPrinter, "--page", "1003", "--pick", "2089=Mine", "--click", "2406", "--answer", "ok",
              "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("us", "StampCount"), "5");
    EXPECT_EQ(Ini("Stamp4us", "wdmWmCharName"), "Final");
}

TEST_F(StampsPropertiesTest, AStampSetInThePreferencesIsPrintedInTheMiddleOfEveryPage) {
    hosttest::Picture plain[2], stamped[2];
    ASSERT_TRUE(PrintPages("plain", plain));
    for (const auto& page : plain) EXPECT_EQ(DarkInTheMiddle(page), 0u) << "no stamp yet";

    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
                   "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--ok", "--check", "2088=on", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(PrintPages("stamped", stamped));
    for (const auto& page : stamped) EXPECT_GT(DarkInTheMiddle(page), 10000u) << "the stamp's letters";

    // Switched off again, the pages are plain.
    r = Vdlx({"properties", kPrinter, "--page", "1003", "--check", "2088=off", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(PrintPages("off", plain));
    for (const auto& page : plain) EXPECT_EQ(DarkInTheMiddle(page), 0u) << "the stamp is off";
}

// The angle typed in the text stamp's dialog is the entry's, and the printed stamp is
// turned by it: a word written across the page stands upright at 90 degrees.
TEST_F(StampsPropertiesTest, TheAngleTypedForATextStampTurnsThePrintedStamp) {
    hosttest::Picture pages[2];
    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
                   "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--ok", "--check", "2088=on", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(PrintPages("across", pages));
    const auto [acrossWidth, acrossHeight] = DarkBox(pages[0]);
    EXPECT_GT(acrossWidth, 2 * acrossHeight) << "a word across the page";

    r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_STAMP", "--type", "Angle=90",
              "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("Stamp5us", "wdmWmAngle"), "90");
    ASSERT_TRUE(PrintPages("upright", pages));
    const auto [uprightWidth, uprightHeight] = DarkBox(pages[0]);
    EXPECT_GT(uprightHeight, 2 * uprightWidth) << "the word stands upright";
}

// The size, position and colour chosen in the text stamp's dialog are the entry's, and
// the printed stamp has them: red letters in the bottom right corner, twice as tall at
// 72 points as at 36.
TEST_F(StampsPropertiesTest, TheSizePositionAndColourChosenForATextStampArePrinted) {
    hosttest::Picture pages[2];
    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
                   "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--type", "Size (pt)=36", "--pick",
                   "Position=Bottom right", "--pick", "Colour=Red", "--ok", "--check", "2088=on", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("Stamp5us", "wdmWmFontPoint"), "36");
    EXPECT_EQ(Ini("Stamp5us", "wdmWmPosi"), "32");
    EXPECT_EQ(Ini("Stamp5us", "wdmWmColor"), "1");
    ASSERT_TRUE(PrintPages("small", pages));
    const auto small = RedBox(pages[0]);
    ASSERT_LT(small[0], small[2]) << "red letters";
    EXPECT_GT(small[0], pages[0].width / 2) << "on the right";
    EXPECT_GT(small[1], pages[0].height / 2) << "at the bottom";

    r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_STAMP", "--type",
              "Size (pt)=72", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(PrintPages("large", pages));
    const auto large = RedBox(pages[0]);
    ASSERT_LT(large[1], large[3]) << "red letters";
    const double ratio = double(large[3] - large[1]) / double(small[3] - small[1]);
    EXPECT_GT(ratio, 1.6);
    EXPECT_LT(ratio, 2.4);
}

// The print choice of both stamp dialogs and the picture stamp's scale are the entry's
// own: kept with the entry, and shown again when the entry is edited.
TEST_F(StampsPropertiesTest, ThePrintChoiceAndThePictureScaleAreKeptWithTheEntry) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
                   "QDV_wdmWmCharName=Mine", "--type", "QDV_wdmWmChar=MINE", "--pick",
                   "Print=On a plane of its own", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("Stamp5us", "wdmWMPrinterStamp2PlanePrint"), "1");
    r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_IMAGESTAMP", "--type",
              "QDV_wdmWmImageName=Logo", "--click", "Browse", "--file", "C:\\u\\logo.bmp", "--type",
              "Scale (%)=50", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("Stamp6us", "wdmWmFontScale"), "50");
    EXPECT_EQ(Ini("Stamp6us", "wdmWMPrinterStamp2PlanePrint"), "0");

    const struct {
        const char* entry;
        std::vector<std::string> shown;
    } kEdited[] = {
        {"Mine", {"\"Print\" QDV_wdmWMPrinterStamp2PlanePrint: drop-down list, shown, value \"On a plane of its own\""}},
        {"Logo",
         {"\"Scale (%)\" QDV_wdmWmFontScale: text field, shown, value \"50 %\"",
          "\"Print\" QDV_wdmWMPrinterStamp2PlanePrint: drop-down list, shown, value \"With the page\""}},
    };
    for (const auto& edited : kEdited) {
        SCOPED_TRACE(edited.entry);
        r = Vdlx({"properties", kPrinter, "--page", "1003", "--pick", std::string("2089=") + edited.entry, "--click",
                  "QDV_IDC_EDIT_BUTTON_STAMP", "--list", "--cancel", "--cancel"});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& line : edited.shown) EXPECT_TRUE(hosttest::Contains(r.out, line)) << r.out;
    }
}

// The previews of the basic and layout pages draw the stamp that is switched on over their
// sheet, upright or turned with the paper, and nothing once it is off.
TEST_F(StampsPropertiesTest, TheStampSwitchedOnIsDrawnInThePreviewsOfTheBasicAndLayoutPages) {
    const std::vector<std::vector<std::string>> views = {
        {"--page", "1003"},
        {"--page", "1002"},
        {"--page", "1002", "--check", "Landscape=on"},
    };
    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
                   "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--pick", "Colour=Red", "--ok",
                   "--check", "2088=on", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(views[i].back());
        hosttest::Picture page;
        ASSERT_TRUE(PagePicture(views[i], "on" + std::to_string(i), &page));
        EXPECT_GT(PureRed(page), 20u) << "the red stamp over the preview's sheet";
    }

    r = Vdlx({"properties", kPrinter, "--page", "1003", "--check", "2088=off", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(views[i].back());
        hosttest::Picture page;
        ASSERT_TRUE(PagePicture(views[i], "off" + std::to_string(i), &page));
        EXPECT_EQ(PureRed(page), 0u) << "the stamp is off";
    }
}

// A stamp entry picked while the stamp is off is the one the Edit button edits, is
// kept with OK and is the one printed once the stamp is switched on.
TEST_F(StampsPropertiesTest, AnEntryPickedWhileTheStampIsOffIsEditedKeptAndPrintedWhenSwitchedOn) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--check", "2088=on", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    hosttest::Picture first[2], picked[2];
    ASSERT_TRUE(PrintPages("first", first));
    r = Vdlx({"properties", kPrinter, "--page", "1003", "--check", "2088=off", "--pick", "2089=Draft", "--click",
              "QDV_IDC_EDIT_BUTTON_STAMP", "--list", "--cancel", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<hosttest::ListedDialog> lists = hosttest::ParseLists(r.out);
    ASSERT_EQ(lists.size(), 1u) << r.out;
    EXPECT_EQ(lists[0].dialog, "1022") << "the Edit button opens the entry's text stamp dialog";
    const hosttest::ListedControl* name = lists[0].Find(2310);
    ASSERT_NE(name, nullptr) << r.out;
    EXPECT_EQ(name->value, "\"Draft\"");

    r = Vdlx({"properties", kPrinter, "--page", "1003", "--check", "2088=on", "--list", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    lists = hosttest::ParseLists(r.out);
    ASSERT_EQ(lists.size(), 1u) << r.out;
    ASSERT_NE(lists[0].Find(2089), nullptr) << r.out;
    EXPECT_EQ(lists[0].Find(2089)->value, "\"Draft\"");
    ASSERT_TRUE(PrintPages("picked", picked));
    EXPECT_GT(DarkInTheMiddle(picked[0]), 10000u) << "the stamp's letters";
    EXPECT_NE(picked[0].rgb, first[0].rgb) << "the entry picked is printed, not the first entry";
}

}  // namespace
