// Stamps set as a user sets them: the properties verb opens the edit page, a new text
// stamp is made in its dialog, and the entry lands in the printer's settings INI; a
// cancelled dialog keeps nothing; a printed job shows the stamp on its pages.
#include <filesystem>
#include <fstream>

#include "tests/host/vdlx_run.h"

namespace {

constexpr char kPrinter[] = "Stamps";

class StampsPropertiesTest : public hosttest::PrinterTest {
protected:
    StampsPropertiesTest() : PrinterTest({kPrinter}) {}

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
};

TEST_F(StampsPropertiesTest, ANewTextStampMadeInTheSheetIsKeptAndACancelledOneIsNot) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "2091", "--type", "2310=Draft", "--type",
                   "2312=DRAFT", "--cancel", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("us", "StampCount"), "0");  // as the printer's set-up seeded it
    EXPECT_EQ(Ini("Stamp0us", "wdmWmCharName"), "");

    r = Vdlx({"properties", kPrinter, "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
              "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--ok", "--check", "2088=on", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ini("us", "StampCount"), "1");
    EXPECT_EQ(Ini("Stamp0us", "wdmWmCharName"), "Draft");
    EXPECT_EQ(Ini("Stamp0us", "wdmWmChar"), "DRAFT");
    EXPECT_EQ(Ini("Stamp0us", "qdmWmKind"), "1");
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

}  // namespace
