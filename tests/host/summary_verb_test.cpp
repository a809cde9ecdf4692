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

// The rows of a summary whose value is a bare number (a length without its unit among
// them) or a string id without its text: a setting the printer's model does not name.
std::vector<std::string> UnnamedRows(const std::string& summary) {
    std::vector<std::string> rows;
    size_t start = 0;
    while (start < summary.size()) {
        size_t end = summary.find('\n', start);
        if (end == std::string::npos) end = summary.size();
        const std::string line = summary.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.rfind(": ");
        if (colon == std::string::npos) continue;
        const std::string value = line.substr(colon + 2);
        const bool number = !value.empty() && value.find_first_not_of("-0123456789.,") == std::string::npos;
        if (number || Contains(value, "string-ID")) rows.push_back(line);
    }
    return rows;
}

// Every row names its setting's value, whichever functions are on.
TEST_F(SummaryVerbTest, EveryRowShowsANameNotANumber) {
    const struct {
        const char* what;
        std::vector<std::string> actions;  // a sheet visit kept before the summary is read
    } kCases[] = {
        {"as set up", {}},
        {"duplex and sort on", {"--page", "1004", "--check", "Print on both sides=on", "--check", "Sort=on", "--ok"}},
        {"zoom on as well", {"--page", "1003", "--check", "Zoom=on", "--ok"}},
        {"staple on as well", {"--page", "1004", "--check", "Staple=on", "--ok"}},
        {"margins on as well", {"--page", "1003", "--check", "Binding margin=on", "--ok"}},
        {"output face down as well", {"--page", "1005", "--pick", "Output direction=Face down", "--ok"}},
        {"9 in 1 as well", {"--page", "1003", "--check", "Combine pages=on", "--pick", "N-up kind=9 in 1", "--ok"}},
        {"a stamp as well", {"--page", "1003", "--check", "Stamp / Overlay=on", "--ok"}},
        {"covers and separator sheets as well",
         {"--page", "1003", "--click", "Covers and chapters", "--check", "Front cover=on", "--check",
          "Separator sheets=on", "--pick", "Cover tray=Tray 2", "--ok", "--ok"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        if (!c.actions.empty()) {
            std::vector<std::string> args = {"properties", kPrinter};
            args.insert(args.end(), c.actions.begin(), c.actions.end());
            auto set = Vdlx(args);
            ASSERT_EQ(set.status, 0) << set.err;
        }
        auto r = Vdlx({"properties", kPrinter, "--summary"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(UnnamedRows(r.out), std::vector<std::string>{}) << r.out;
    }
}

// Both summaries name each value and unit: a shift in the display unit, the N-up kind and
// its layout apart, and in the quality summary the resolution and toner saving as set
// (they read "Resolution: 0" and "Toner save: 0") and words for the switches.
TEST_F(SummaryVerbTest, BothSummariesNameEachValueAndUnit) {
    auto set = Vdlx({"properties", kPrinter, "--page", "1006", "--check", "Toner saving=on", "--pick",
                     "Resolution=1200 dpi", "--page", "1003", "--check", "Binding margin=on", "--type",
                     "Shift left/right=1.5", "--ok"});
    ASSERT_EQ(set.status, 0) << set.err;
    auto r = Vdlx({"properties", kPrinter, "--summary"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\n        Left: 1.50 in\n") || Contains(r.out, "\n        Left: 1.5 mm\n")) << r.out;
    EXPECT_EQ(UnnamedRows(r.out), std::vector<std::string>{}) << r.out;
    set = Vdlx({"properties", kPrinter, "--page", "1006", "--pick", "Resolution=600 dpi", "--page", "1003", "--check",
                "Combine pages=on", "--pick", "N-up kind=4 in 1", "--ok"});
    ASSERT_EQ(set.status, 0) << set.err;
    r = Vdlx({"properties", kPrinter, "--summary"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\n    Layout: 4 in 1\n    Layout: 4 in 1, right then down\n")) << r.out;
    set = Vdlx({"properties", kPrinter, "--page", "1003", "--check", "Combine pages=off", "--page", "1006", "--pick",
                "Resolution=1200 dpi", "--ok"});
    ASSERT_EQ(set.status, 0) << set.err;

    // The quality summary, as its dialog shows it (the list prints its line breaks escaped).
    r = Vdlx({"properties", kPrinter, "--page", "1006", "--click", "Quality summary", "--list", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t at = r.out.find("QDV_IDC_STATUS_LIST: text, shown, value \"");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::string quality = r.out.substr(r.out.find('"', r.out.find("value", at)) + 1);
    quality = quality.substr(0, quality.find("\"\n"));
    for (size_t crlf; (crlf = quality.find("\\x0D\\x0A")) != std::string::npos;) quality.replace(crlf, 8, "\n");
    quality += "\n";
    for (const char* row : {"Resolution: 1200 dpi\n", "Toner save: On\n", "Black text: Off\n",
                            "Photo correction: Off\n", "Edge smoothing: Off\n", "Text as bitmap: Off\n"})
        EXPECT_TRUE(Contains(quality, row)) << row << " in\n" << quality;
    // What stays a bare number is a colour adjustment's level, which has no unit.
    for (const std::string& row : UnnamedRows(quality)) {
        bool level = false;
        for (const char* name : {"Brightness: ", "Contrast: ", "Saturation: ", "Red: ", "Green: ", "Blue: "})
            level = level || Contains(row, name);
        EXPECT_TRUE(level) << row;
    }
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
