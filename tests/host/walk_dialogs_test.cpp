// The walk through the feature dialogs that the demo printer's pages open (see
// control_walk.h): covers and separator sheets, stamps, the custom and user
// paper sizes, the job type and the colour settings.
#include <string>
#include <vector>

#include "tests/host/control_walk.h"

namespace {

using hosttest::Set;
using hosttest::WalkStep;

constexpr char kPrinter[] = "DialogWalk";

const std::vector<std::string> kCovers = {"--page", "1003", "--click", "3301"};
const std::vector<std::string> kColours = {"--page", "1006", "--click", "3300"};

std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

const std::vector<WalkStep> kDialogSteps = {
    {"1042: the front cover and the separator sheets",
     "1042",
     false,
     kCovers,
     {"--ok", "--ok"},
     {},
     {},
     {{2071, {"--check", "2071=on"}, {{2071, "on"}}, {"+@PJL SET COVER=PRINTFRONT", "+@PJL SET COVERSOURCE=TRAY2"}},
      Set(2440, "--pick", "Tray 2", "\"Tray 2\"", {}, "printed with the front cover (the front cover's change)"),
      {2073,
       {"--check", "2073=on"},
       {{2073, "on"}},
       {"+@PJL SET SEPARATOR=PRINTFRONT", "+@PJL SET SEPARATORSOURCE=BYPASS"}},
      Set(2443, "--pick", "Bypass tray", "\"Bypass tray\"", {},
          "printed with the separator sheets (the separator sheets' change)")}},
    {"1030: the front cover's own dialog",
     "1030",
     false,
     Then(kCovers, {"--click", "3307"}),
     {"--ok", "--ok", "--ok"},
     {},
     {},
     {{2437, {"--check", "2437=on"}, {{2437, "on"}}, {"+@PJL SET COVER=BLANK", "+@PJL SET COVERSOURCE=TRAY1"}},
      Set(2438, "--pick", "Blank", "\"Blank\"", {}, "printed with the front cover (the front cover's change)"),
      Set(2440, "--pick", "Tray 1", "\"Tray 1\"", {}, "printed with the front cover (the front cover's change)")}},
    {"1031: the separator sheets' own dialog",
     "1031",
     false,
     Then(kCovers, {"--click", "3308"}),
     {"--ok", "--ok", "--ok"},
     {},
     {},
     {{2441, {"--check", "2441=on"}, {{2441, "on"}}, {"+@PJL SET SEPARATOR=BLANK", "+@PJL SET SEPARATORSOURCE=TRAY1"}},
      Set(2442, "--pick", "Blank", "\"Blank\"", {}, "printed with the separator sheets (their switch's change)"),
      Set(2443, "--pick", "Tray 1", "\"Tray 1\"", {}, "printed with the separator sheets (their switch's change)")}},
    {"4014: the reverse cover",
     "4014",
     false,
     Then(kCovers, {"--click", "3304"}),
     {"--ok", "--ok", "--ok"},
     {},
     {},
     {{2845,
       {"--check", "2845=on"},
       {{2845, "on"}},
       {"+@PJL SET REVERSECOVER=PRINTBOTH", "+@PJL SET REVERSECOVERSOURCE=TRAY2", "+@PJL SET REVERSECOVERMEDIA=THICK",
        "+@PJL SET REVERSECOVERFACE=OUTSIDE"}},
      Set(2846, "--pick", "Tray 2", "\"Tray 2\"", {}, "printed with the reverse cover (its switch's change)"),
      Set(2855, "--pick", "Printed on both sides", "\"Printed on both sides\"", {},
          "printed with the reverse cover (its switch's change)"),
      Set(2863, "--pick", "Thick paper", "\"Thick paper\"", {}, "printed with the reverse cover (its switch's change)"),
      Set(2867, "--pick", "Outside", "\"Outside\"", {}, "printed with the reverse cover (its switch's change)")}},
    // The stamp made is chosen on the layout page and printed: the stamp is
    // drawn on the page, and the job header names the plane the printer prints
    // it on.
    {"1022: a new text stamp",
     "1022",
     false,
     {"--page", "1003", "--click", "2091"},
     {"--ok", "--check", "2088=on", "--ok"},
     {"--page", "1003", "--pick", "2089=Walk", "--click", "2090"},
     {"--cancel", "--cancel"},
     {Set(2310, "--type", "Walk", "\"Walk\"", {}, "names the stamp in the stamp list"),
      Set(2312, "--type", "WALK", "\"WALK\"", {}, "the stamp is drawn on the page, not named in its text"),
      Set(2314, "--pick", "Courier New", "\"Courier New\"", {},
          "the stamp is drawn on the page, not named in its text"),
      Set(2316, "--type", "48", "\"48 pt\"", {}, "the stamp is drawn on the page, not named in its text"),
      Set(2305, "--pick", "Top left", "\"Top left\"", {}, "the stamp is drawn on the page, not named in its text"),
      Set(2320, "--pick", "Red", "\"Red\"", {}, "the stamp is drawn on the page, not named in its text"),
      Set(2322, "--type", "45", "\"45°\"", {}, "the stamp is drawn on the page, not named in its text"),
      Set(2878, "--pick", "On a plane of its own", "\"On a plane of its own\"", {"+@PJL SET WMKPLANE=SEPARATE"})}},
    {"1022: Default after a change",
     "1022",
     false,
     {"--page", "1003", "--click", "2091"},
     {"--ok", "--ok"},
     {"--page", "1003", "--pick", "2089=Back", "--click", "2090"},
     {"--cancel", "--cancel"},
     {{2330,
       {"--type", "2310=Back", "--type", "2312=BACK", "--type", "2316=48", "--pick", "2320=Red", "--click", "2330"},
       {{2316, "\"72 pt\""}, {2320, "\"Black\""}},
       {},
       "Default sets the stamp's size, place, colour, angle and print back"}}},
    {"1023: a new picture stamp",
     "1023",
     false,
     {"--page", "1003", "--click", "2092"},
     {"--ok", "--check", "2088=on", "--ok"},
     {"--page", "1003", "--pick", "2089=Logo", "--click", "2090"},
     {"--cancel", "--cancel"},
     {Set(2339, "--type", "Logo", "\"Logo\"", {}, "names the stamp in the stamp list"),
      {2342,
       {"--click", "2342", "--file", "C:\\u\\logo.bmp"},
       {{2341, "\"C:\\u\\logo.bmp\""}},
       {},
       "the picture is drawn on the page, not named in its text"},
      Set(2344, "--type", "50", "\"50 %\"", {}, "the picture is drawn on the page, not named in its text"),
      Set(2879, "--pick", "On a plane of its own", "\"On a plane of its own\"", {"+@PJL SET WMKPLANE=SEPARATE"})}},
    {"1023: Default after a change",
     "1023",
     false,
     {"--page", "1003", "--click", "2092"},
     {"--ok", "--ok"},
     {"--page", "1003", "--pick", "2089=Seal", "--click", "2090"},
     {"--cancel", "--cancel"},
     {{2347,
       {"--type", "2339=Seal", "--click", "2342", "--file", "C:\\u\\logo.bmp", "--type", "2344=50", "--click", "2347"},
       {{2344, "\"100 %\""}},
       {},
       "Default sets the picture's scale and print back"}}},
    // The sizes show in the display unit, inches on this machine.
    {"1041: a custom size",
     "1041",
     false,
     {"--page", "1002", "--click", "2416"},
     {"--ok", "--ok"},
     {},
     {},
     {Set(2682, "--type", "11.00", "\"11.00\"",
          {"-@PJL SET PAPER=A4", "+@PJL SET PAPER=CUSTOM", "-page 4760 x 6816 at 600 dpi",
           "+page 4200 x 6600 at 600 dpi"}),
      Set(2689, "--type", "7.00", "\"7.00\"", {}, "the size printed (the length's change)"),
      Set(2697, "--pick", "Tray 2", "\"Tray 2\"", {}, "the job names the tray of the document's paper source")}},
    {"1041: a custom size turned",
     "1041",
     false,
     {"--page", "1002", "--click", "2416"},
     {"--ok", "--ok"},
     {},
     {},
     {{2702,
       {"--type", "2682=11.00", "--type", "2689=7.00", "--click", "2702"},
       {{2702, "on"}},
       {"-@PJL SET PAPER=A4", "+@PJL SET PAPER=CUSTOM", "-page 4760 x 6816 at 600 dpi",
        "+page 4200 x 6600 at 600 dpi"}}}},
    // A custom size not typed yet is A4, the size its name shows.
    {"1041: Default after a change",
     "1041",
     false,
     {"--page", "1002", "--click", "2416"},
     {"--ok", "--ok"},
     {},
     {},
     {{2704,
       {"--pick", "2697=Tray 2", "--click", "2702", "--click", "2704"},
       {{2697, "\"Auto select\""}, {2701, "on"}},
       {"-@PJL SET PAPER=A4", "+@PJL SET PAPER=CUSTOM", "-page 4760 x 6816 at 600 dpi",
        "+page 4960 x 7015 at 600 dpi"}}}},
    {"1013: the display unit",
     "1013",
     false,
     {"--page", "1002", "--click", "2416", "--click", "2695"},
     {"--ok", "--ok", "--ok"},
     {},
     {},
     {{2182,
       {"--click", "2182"},
       {{2182, "on"}},
       {"-@PJL SET PAPER=A4", "+@PJL SET PAPER=CUSTOM", "-page 4760 x 6816 at 600 dpi",
        "+page 4960 x 7015 at 600 dpi"}}}},
    // A user size chosen as the paper prints on a sheet of its size.
    {"1017: a user size, printed as the paper",
     "1017",
     false,
     {"--page", "1002", "--click", "2416", "--click", "2703"},
     {"--ok", "--ok", "--pick", "2017=User size 1", "--ok"},
     {},
     {},
     {Set(2365, "--type", "Poster", "\"Poster\"", {}, "names the user size"),
      Set(2220, "--type", "12.00", "\"12.00\"",
          {"-@PJL SET PAPER=A4", "+@PJL SET PAPER=CUSTOM", "-page 4760 x 6816 at 600 dpi",
           "+page 5400 x 7200 at 600 dpi"}),
      Set(2224, "--type", "9.00", "\"9.00\"", {}, "the size printed (the length's change)"),
      Set(2217, "--pick", "Tray 2", "\"Tray 2\"", {}, "the job names the tray of the document's paper source")}},
    {"1017: a user size turned",
     "1017",
     false,
     {"--page", "1002", "--click", "2416", "--click", "2703"},
     {"--ok", "--ok", "--ok"},
     {},
     {},
     {{2680,
       {"--click", "2680"},
       {{2680, "on"}},
       {"-@PJL SET PAPER=A4", "+@PJL SET PAPER=CUSTOM", "-page 4760 x 6816 at 600 dpi",
        "+page 4960 x 7015 at 600 dpi"}}}},
    // A stored print names the user, the owner and the document; the passwords
    // go to the job-control module alone.
    {"1019: a stored print",
     "1019",
     false,
     {"--page", "1002", "--pick", "2041=Stored print"},
     {"--ok", "--type", "2527=1234", "--ok", "--ok"},
     {"--page", "1002", "--pick", "2041=Stored print"},
     {"--cancel", "--cancel"},
     {Set(2241, "--type", "u1", "\"u1\"",
          {"-@PJL SET JOBTYPE=NORMAL", "+@PJL SET JOBTYPE=STORED", "+@PJL SET USERID=\"u1\""}),
      Set(2423, "--type", "Ann", "\"Ann\"", {"+@PJL SET OWNER=\"Ann\""}),
      Set(2532, "--type", "Report", "\"Report\"", {"+@PJL SET DOCUMENT=\"Report\""}),
      Set(2533, "--type", "1234", "\"\"", {},
          "a password is never kept: the job-control module holds it only while it is loaded")}},
    {"1019: a secure print",
     "1019",
     false,
     {"--page", "1002", "--pick", "2041=Secure print"},
     {"--ok", "--type", "2527=1234", "--ok", "--ok"},
     {"--page", "1002", "--pick", "2041=Secure print"},
     {"--cancel", "--cancel"},
     {{2245,
       {"--type", "2241=u2", "--type", "2245=1234"},
       {{2241, "\"u2\""}, {2245, "\"\""}},
       {"-@PJL SET JOBTYPE=NORMAL", "+@PJL SET JOBTYPE=SECURE", "+@PJL SET USERID=\"u2\""},
       ""}}},
    {"1038: the colour balance",
     "1038",
     false,
     Then(kColours, {"--page", "1038"}),
     {"--ok", "--ok"},
     {},
     {},
     {Set(2278, "--pick", "Photo", "\"Photo\"", {"-@PJL SET BALANCEPRESET=FINE", "+@PJL SET BALANCEPRESET=PHOTO"}),
      Set(2263, "--type", "10", "\"10\"", {"+@PJL SET BRIGHTNESS=10"}),
      Set(2266, "--type", "20", "\"20\"", {"+@PJL SET CONTRAST=20"}),
      Set(2269, "--type", "5", "\"5\"", {"+@PJL SET SATURATION=5"}),
      Set(2272, "--type", "1", "\"1\"", {"+@PJL SET BALANCERED=1"}),
      Set(2274, "--type", "2", "\"2\"", {"+@PJL SET BALANCEGREEN=2"}),
      Set(2276, "--type", "3", "\"3\"", {"+@PJL SET BALANCEBLUE=3"})}},
    // Text, lines and images adjusted apart keep their settings in the sheet:
    // the job still names the colour matching, intent and screen of all
    // objects.
    {"1038: text, lines and images adjusted apart",
     "1038",
     false,
     Then(kColours, {"--page", "1038"}),
     {"--ok", "--ok"},
     {},
     {},
     {Set(2633, "--pick", "Text, lines and images apart", "\"Text, lines and images apart\"", {},
          "the settings of text, lines and images apart are the sheet's; the job names those of all objects"),
      Set(2635, "--pick", "Images", "\"Images\"", {},
          "chooses the object the page adjusts apart, whose settings are the sheet's")}},
    {"1021: the colour settings",
     "1021",
     false,
     Then(kColours, {"--page", "1021"}),
     {"--ok", "--ok"},
     {},
     {},
     {Set(2251, "--pick", "Full colour from the driver", "\"Full colour from the driver\"", {},
          "how the driver sends the colours, which the job header does not name"),
      Set(2256, "--pick", "Photographic", "\"Photographic\"",
          {"-@PJL SET COLORMATCHING=STANDARD", "+@PJL SET COLORMATCHING=PHOTO"}),
      Set(2258, "--pick", "Fine detail", "\"Fine detail\"", {"-@PJL SET SCREEN=STANDARD", "+@PJL SET SCREEN=FINE"}),
      Set(2260, "--pick", "Black and white", "\"Black and white\"",
          {"-@PJL SET COLORMODE=AUTO", "+@PJL SET COLORMODE=MONO"}),
      Set(2574, "--pick", "Contrast", "\"Contrast\"",
          {"-@PJL SET RENDERINTENT=SATURATION", "+@PJL SET RENDERINTENT=PERCEPTUAL"}),
      Set(2820, "--pick", "On", "\"On\"", {"+@PJL SET COLORREVISION=ON"})}},
    {"1021: the colour matching by the system",
     "1021",
     false,
     Then(kColours, {"--page", "1021"}),
     {"--ok", "--ok"},
     {},
     {},
     {Set(2572, "--pick", "By the system's colour management", "\"By the system's colour management\"", {},
          "the system's colour management matches the colours before the job is made"),
      Set(2253, "--pick", "An intent for each object", "\"An intent for each object\"", {},
          "the intents of text, lines and images apart are the sheet's; the job names the one of all objects")}},
    {"1029: black text and photographs",
     "1029",
     false,
     Then(kColours, {"--page", "1029"}),
     {"--ok", "--ok"},
     {},
     {},
     {{2821, {"--check", "2821=on"}, {{2821, "on"}}, {"+@PJL SET BLACKTEXT=ON"}},
      {2822, {"--check", "2822=on"}, {{2822, "on"}}, {"+@PJL SET PHOTOCORRECTION=ON"}}}},
};

// The dialogs and why their controls that no step changes are not changed.
const hosttest::Unchanged kDialogReasons = {
    {"1042 2713", "chooses a favourite, as the favourites page does"},
    {"1042 2733", "names the favourite Save saves, kept with it"},
    {"1042 2714", "opens the favourites' maintenance"},
    {"1042 2715", "opens the sheet that saves a favourite"},
    {"1042 2813", "shows the chapters of the chapter list, where they are added and deleted"},
    {"1042 3302", "opens the chapter list"},
    {"1042 3303", "opens the back cover"},
    {"1042 3304", "opens the reverse cover"},
    {"1042 3307", "opens the front cover's own dialog"},
    {"1042 3308", "opens the separator sheets' own dialog"},
    {"1044 2800",
     "the chapters, kept in the settings INI (dialog_reach_test); the printer takes no chapter list from the job"},
    {"1044 2776", "the pages Add makes chapters of (dialog_reach_test)"},
    {"1044 2771", "the tray of the chapters Add makes (dialog_reach_test)"},
    {"1044 2792", "adds the chapters of the pages typed (dialog_reach_test)"},
    {"1044 2803", "deletes every chapter after asking (dialog_reach_test)"},
    {"1037 2584", "names the overlay, kept in its stamp entry (dialog_reach_test)"},
    {"1037 2586", "the overlay's file, which Browse chooses (dialog_reach_test)"},
    {"1037 2587", "chooses the overlay's file (dialog_reach_test)"},
    {"1037 2581", "empties the overlay's name and file"},
    {"1023 2341", "the picture's file, which Browse chooses (the picture stamp's step)"},
    {"1041 2695", "opens the display unit"},
    {"1041 2703", "opens the user sizes"},
    {"1017 2364", "chooses the user size the fields beside it show"},
    {"1017 2227", "takes the ten user sizes back to the printer's (the user sizes' own tests)"},
    {"1019 2041", "the job type, chosen on the page that opens this dialog (the job types' steps)"},
    {"1019 3305", "opens the user authentication"},
    {"1019 3306", "opens the advanced job settings"},
    {"4019 2985",
     "switches the printer's user authentication, a printer option the document sheet keeps no copy of; the "
     "job-control module keeps the user (dialog_reach_test)"},
    {"4019 2986", "switches the printer's network key, a printer option the document sheet keeps no copy of"},
    {"4019 2988", "a network key is never kept: the job-control module holds it only while it is loaded"},
    {"1038 2279", "binds the page's fields to the text's settings, which the sheet does not keep"},
    {"1038 2280", "binds the page's fields to the lines' settings, which the sheet does not keep"},
    {"1038 2282", "binds the page's fields to the images' settings, which the sheet does not keep"},
    {"1021 2281", "names a user quality setting, which this printer keeps none of"},
    {"4010 2256", "the colour matching of the colour settings' first page (its step)"},
    {"4010 2574", "the intent of the colour settings' first page (its step)"},
    {"4010 2827", "adds a colour profile, kept in the settings INI (dialog_reach_test)"},
    {"4010 2828", "changes the chosen colour profile (dialog_reach_test)"},
    {"4010 2829", "deletes the chosen colour profile"},
    {"1029 2820", "the colour revision of the colour settings' first page (its step)"},
};

class DialogWalkTest : public hosttest::ControlWalkTest {
protected:
    DialogWalkTest() : ControlWalkTest(kPrinter) {}
};

TEST_P(DialogWalkTest, EveryChangeIsKeptAndPrintedAsTheModelSays) { Walk(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogWalkTest, ::testing::ValuesIn(kDialogSteps), hosttest::StepName);

// Every usable control of the dialogs is some step's change or says why not:
// each dialog as it first opens.
TEST_F(DialogWalkTest, EveryUsableControlOfTheDialogsIsWalkedOrSaysWhyNot) {
    const std::vector<std::vector<std::string>> ways = {
        Then(kCovers, {"--list",   "--click", "3302", "--list", "--cancel", "--click", "3303", "--list",
                       "--cancel", "--click", "3304", "--list", "--cancel", "--click", "3307", "--list",
                       "--cancel", "--click", "3308", "--list", "--cancel", "--cancel"}),
        {"--page", "1003", "--click", "2091", "--list", "--cancel", "--click", "2092", "--list", "--cancel", "--click",
         "2407", "--list", "--cancel"},
        {"--page",   "1002",    "--click", "2416",   "--list",   "--click",  "2695",   "--list",
         "--cancel", "--click", "2703",    "--list", "--cancel", "--cancel", "--pick", "2041=Stored print",
         "--list",   "--click", "3306",    "--list", "--cancel", "--cancel"},
        Then(kColours, {"--page", "1021", "--list", "--page", "1038", "--list", "--page", "4010", "--list", "--page",
                        "1029", "--list", "--cancel"}),
    };
    size_t dialogs = 0;
    EXPECT_EQ(Unwalked(ways, false, kDialogSteps, kDialogReasons, &dialogs), std::vector<std::string>{});
    EXPECT_EQ(dialogs, 18u);
}

// The controls the reasons say open a dialog, and the dialog each opens, with the
// way to the dialog that holds them: the covers (1042, from the layout page), the
// custom size (1041, from the basic page) and the job type (1019, from the
// favourites page, for a secure print).
const std::vector<std::string> kToCovers = {"--page", "1003", "--click", "3301"};
const std::vector<std::string> kToCustomSize = {"--page", "1002", "--click", "2416"};
const std::vector<std::string> kToJobType = {"--page", "1001", "--pick", "2032=Secure print"};
const hosttest::Openers kDialogOpeners = {
    {"1042 2714", {{"--click", "2714"}, "1007", kToCovers, 2}},
    {"1042 2715", {{"--click", "2715"}, "1032", kToCovers, 2}},
    {"1042 3302", {{"--click", "3302"}, "1044", kToCovers, 2}},
    {"1042 3303", {{"--click", "3303"}, "1043", kToCovers, 2}},
    {"1042 3304", {{"--click", "3304"}, "4014", kToCovers, 2}},
    {"1042 3307", {{"--click", "3307"}, "1030", kToCovers, 2}},
    {"1042 3308", {{"--click", "3308"}, "1031", kToCovers, 2}},
    {"1041 2695", {{"--click", "2695"}, "1013", kToCustomSize, 2}},
    {"1041 2703", {{"--click", "2703"}, "1017", kToCustomSize, 2}},
    {"1019 3305", {{"--click", "3305"}, "4022", kToJobType, 2}},
    {"1019 3306", {{"--click", "3306"}, "4019", kToJobType, 2}},
};

// Every control a reason says opens a dialog is pressed, and that dialog is seen
// open.
TEST_F(DialogWalkTest, EveryControlSaidToOpenADialogOpensIt) {
    EXPECT_EQ(hosttest::ReasonsWithoutOpener(kDialogReasons, kDialogOpeners), std::vector<std::string>{});
    EXPECT_EQ(OpenersNotOpening(kDialogOpeners, false), std::vector<std::string>{});
}

// How the walk sees what the reasons of the covers say: the name typed beside the
// covers' Save is the name the favourite saved is listed under.
const hosttest::Looks kDialogLooks = {
    {"1042 2733",
     {Then(kToCovers, {"--type", "2733=Walked 1042", "--click", "2715", "--ok", "--list", "--cancel", "--cancel"}),
      [](const hosttest::Result&, const std::vector<hosttest::ListedDialog>& lists) -> std::string {
          const std::vector<hosttest::ListedDialog> of = hosttest::ListsOf(lists, "1042");
          const hosttest::ListedControl* list = of.empty() ? nullptr : of[0].Find(2713);
          if (!list) return "no list of favourites";
          for (const std::string& e : list->entryTexts)
              if (e == "Walked 1042") return "";
          return "the favourites listed are not named as typed";
      }}},
};

// The looks of the dialogs' reasons see what their reasons say.
TEST_F(DialogWalkTest, TheReasonsLookedAtAreSeen) { EXPECT_EQ(LooksNotSeen(kDialogLooks, false), std::vector<std::string>{}); }

}  // namespace
