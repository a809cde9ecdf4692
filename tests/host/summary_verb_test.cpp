// The properties verb's --summary: the settings summary read from the driver's
// maintenance dialog as a person reads it, printed, and drawn as a picture.
#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Sheets";

class SummaryVerbTest : public hosttest::PrinterTest {
protected:
    SummaryVerbTest() : PrinterTest({kPrinter}) {}
};

// Standard output holds the summary alone, one setting a line, as the dialog shows it.
TEST_F(SummaryVerbTest, TheSummaryIsPrintedAsTheMaintenanceDialogShowsIt) {
    auto r = Vdlx({"properties", kPrinter, "--summary"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Paper source: ", 0), 0u) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nDuplex: Off\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nStaple: Off\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "\r"));
    EXPECT_FALSE(Contains(r.out, "closed with")) << r.out;
    EXPECT_TRUE(Contains(r.err, "closed with Cancel")) << r.err;
}

// The picture is of the maintenance dialog, not of the sheet.
TEST_F(SummaryVerbTest, ThePictureIsOfTheDialogThatShowsTheSummary) {
    const std::string sheet = root_ + "/sheet.png", summary = root_ + "/summary.png";
    auto r = Vdlx({"properties", kPrinter, "--page", "1001", "--png", sheet});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Vdlx({"properties", kPrinter, "--summary", "--png", summary});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "summary picture: " + summary)) << r.err;
    hosttest::Picture a, b;
    ASSERT_TRUE(hosttest::ReadPng(sheet, &a));
    ASSERT_TRUE(hosttest::ReadPng(summary, &b));
    EXPECT_NE(std::make_pair(a.width, a.height), std::make_pair(b.width, b.height));
}

TEST_F(SummaryVerbTest, TheSummaryIsOnlyOnTheDocumentSheetsFavourites) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"properties", kPrinter, "--summary", "--device"},
          std::vector<std::string>{"properties", kPrinter, "--page", "1002", "--summary"}}) {
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(Contains(r.err, "--summary")) << r.err;
    }
}

}  // namespace
