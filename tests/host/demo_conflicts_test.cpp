// The demo printer's conflicts of settings as a person meets them in the sheet: the
// message names both settings and what the driver did, and afterwards every control
// involved shows a value its list offers (none is left blank).
#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Conflicts";

// One conflict: what a person does in the sheet (pages turned, choices made) until the
// page that shows the settings involved is open, the message the sheet shows on the
// way, and lines that page's list must show.
struct Conflict {
    const char* name;
    std::vector<std::string> actions;
    const char* message;
    std::vector<const char*> shown;
};

const Conflict kConflicts[] = {
    {"duplex switched on while transparencies are chosen",
     {"--page", "1002", "--pick", "Media type=Transparency", "--check", "Print on both sides=on"},
     "Transparencies cannot be printed on both sides: the media type was set to plain paper.",
     {"2064 \"Media type\" QDV_qdmMediaType: drop-down list, shown, value \"Plain paper\"\n",
      "2045 \"Print on both sides\" QDV_qdmFuncSelectDuplex: check box, shown, value on\n"}},
    {"transparencies chosen on the favourites page, duplex switched on on the finishing page",
     {"--page", "1001", "--pick", "Media type=Transparency", "--page", "1004", "--check", "Print on both sides=on",
      "--page", "1001"},
     "Transparencies cannot be printed on both sides: the media type was set to plain paper.",
     {"2009 \"Media type\" QDV_qdmMediaType: drop-down list, shown, value \"Plain paper\"\n"}},
    {"1200 dpi chosen on the quality page, N-up switched on on the basic page",
     {"--page", "1006", "--pick", "Resolution=1200 dpi", "--page", "1002", "--check", "Pages per sheet=on", "--page",
      "1006"},
     "N-up pages are printed at 600 dpi at most: the resolution was set from 1200 to 600 dpi.",
     {"2130 \"Resolution\" QDV_qdmDstResolutionW: drop-down list, shown, value \"600 dpi\"\n"}},
};

void PrintTo(const Conflict& conflict, std::ostream* out) { *out << conflict.name; }

class DemoConflictsTest : public hosttest::PrinterTest, public ::testing::WithParamInterface<Conflict> {
protected:
    DemoConflictsTest() : PrinterTest({kPrinter}) {}
};

TEST_P(DemoConflictsTest, TheMessageSaysWhatTheDriverDidAndEveryControlInvolvedShowsAValue) {
    const Conflict& conflict = GetParam();
    std::vector<std::string> args = {"properties", kPrinter};
    args.insert(args.end(), conflict.actions.begin(), conflict.actions.end());
    args.push_back("--list");
    const auto r = Vdlx(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, std::string("message box \"") + kPrinter + "\":\n  " + conflict.message + "\n")) << r.err;
    for (const char* line : conflict.shown) EXPECT_TRUE(Contains(r.out, line)) << line << "\nin:\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(DemoPrinter, DemoConflictsTest, ::testing::ValuesIn(kConflicts),
                         [](const ::testing::TestParamInfo<Conflict>& info) {
                             return "Conflict" + std::to_string(info.index);
                         });

}  // namespace
