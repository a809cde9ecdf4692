// The walk through the feature dialogs that the demo printer's pages open (see
// control_walk.h): covers and separator sheets, stamps, the custom and user
// paper sizes, the job type and the colour settings.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/control_walk.h"

namespace {

using hosttest::Set;
using hosttest::WalkStep;

// Drives vdlx through the document sheet's dialogs, changing their controls and checking what the
// dialogs then show and what the printed job gains or loses. kDialogSteps holds the changes,
// kDialogReasons the controls left alone, and kDialogOpeners and DialogLooks the evidence for
// those reasons. The tables are joined by keys of a dialog and a control, such as "1042 2714", so
// a key changed in one has to be changed in the others. This printer name also serves as the
// section of the settings INI where the looks read the chapters kept.
constexpr char kPrinter[] = "DialogWalk";

// Page 1003's button 3301 opens the covers dialog, 1042. This and kColours stand above
// kDialogSteps because objects at namespace scope in one source file are initialised from top to
// bottom, and the table copies both while it is built.
const std::vector<std::string> kCovers = {"--page", "1003", "--click", "3301"};
// Page 1006's button 3300 opens the colour settings, which have pages of their own: a "--page"
// that follows this way, such as 1038 or 4010, turns to a page in them and no longer to one of the
// sheet.
const std::vector<std::string> kColours = {"--page", "1006", "--click", "3300"};

// Joins a shared way and the actions that follow it. The first list is taken by value, so the
// shared way stays as it is for the next caller: Then(kCovers, {"--click", "3307"}) gives --page
// 1003 --click 3301 --click 3307 and leaves kCovers with its four words.
std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& more) {
    // The order matters, since the actions build on each other: a dialog has to be opened before
    // its controls can be reached.
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// In a row, "+" marks a line the job gains and "-" one it loses; a change with no such lines gives
// its reason instead. The actions after a change close what the way opened, innermost first: 1030
// lies in 1042, which lies in the sheet, hence three --ok. Page sizes are in dots: 7.00 x 11.00 in
// at 600 dpi is 7 x 600 = 4200 by 11 x 600 = 6600, and 9.00 x 12.00 in is 5400 x 7200. Where one
// setting brings several job lines, its switch's change lists them and the other changes refer to
// it.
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
    {"1042 2713", "chooses a favourite, whose settings the dialog then shows"},
    {"1042 2733", "names the favourite Save saves, kept with it"},
    {"1042 2714", "opens the favourites' maintenance"},
    {"1042 2715", "opens the sheet that saves a favourite"},
    {"1042 2813", "shows the chapters of the chapter list, where they are added and deleted"},
    {"1042 3302", "opens the chapter list"},
    {"1042 3303", "opens the back cover"},
    {"1042 3304", "opens the reverse cover"},
    {"1042 3307", "opens the front cover's own dialog"},
    {"1042 3308", "opens the separator sheets' own dialog"},
    {"1044 2800", "the chapters, the last one added chosen, kept in the settings INI; the printer takes no "
                  "chapter list from the job"},
    {"1044 2776", "the pages Add makes chapters of"},
    {"1044 2771", "the tray of the chapters Add makes"},
    {"1044 2792", "adds the chapters of the pages typed"},
    {"1044 2803", "deletes every chapter after asking"},
    {"1037 2584", "names the overlay among the stamp entries, kept in its entry"},
    {"1037 2586", "the overlay's file, which Browse chooses, kept in its entry"},
    {"1037 2587", "chooses the overlay's file"},
    {"1037 2581", "empties the overlay's name and file"},
    {"1023 2341", "the picture's file, which Browse chooses (the picture stamp's step)"},
    {"1041 2695", "opens the display unit"},
    {"1041 2703", "opens the user sizes"},
    {"1017 2364", "chooses the user size the fields beside it show, each listed by its name and size"},
    {"1017 2227", "takes the ten user sizes back to the printer's, the name typed with them"},
    {"1019 2041", "chooses another job type, whose fields the dialog then shows in place of the first's"},
    {"1019 3305", "opens the user authentication"},
    {"1019 3306", "opens the advanced job settings"},
    {"4019 2985", "switches the printer's user authentication, a printer option the document sheet keeps no copy of"},
    {"4019 2986", "switches the printer's network key, a printer option the document sheet keeps no copy of"},
    {"4019 2988", "a network key is never kept: the job-control module holds it only while it is loaded"},
    {"1021 2281", "names a user quality setting, which this printer keeps none of: it saves none"},
    {"4010 2256", "the colour matching of the colour settings' first page, shown as chosen there"},
    {"4010 2574", "the intent of the colour settings' first page, shown as chosen there"},
    {"4010 2827", "opens a new colour profile, kept in the settings INI"},
    {"4010 2828", "opens the chosen colour profile"},
    {"4010 2829", "deletes the chosen colour profile, the last one added"},
    {"1029 2820", "the colour revision of the colour settings' first page, shown as chosen there"},
};

// Serves both the parameterised walk and the plain TEST_F checks below. The plain ones have no
// parameter, so GetParam must not be called from them or from DialogLooks, which one of them uses.
class DialogWalkTest : public hosttest::ControlWalkTest {
protected:
    // Names the printer to the base class; the looks that start vdlx themselves pass the same
    // kPrinter, so that they open the sheet of the printer being walked.
    DialogWalkTest() : ControlWalkTest(kPrinter) {}
    // How the walk sees the reasons that open no dialog (below).
    hosttest::Looks DialogLooks();
};

// Runs once for each entry of kDialogSteps, so a failure is reported under the step it belongs to
// and the other steps still run.
TEST_P(DialogWalkTest, EveryChangeIsKeptAndPrintedAsTheModelSays) { Walk(GetParam()); }

// GoogleTest needs the names that StepName returns to differ from each other and to hold nothing
// but letters, digits and underscores. That is why a new step wants a title of its own, as with
// "1022: Default after a change" and "1023: Default after a change".
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogWalkTest, ::testing::ValuesIn(kDialogSteps), hosttest::StepName);

// Every usable control of the dialogs is some step's change or says why not:
// each dialog as it first opens.
TEST_F(DialogWalkTest, EveryUsableControlOfTheDialogsIsWalkedOrSaysWhyNot) {
    // Four runs, each listing a dialog right after it opens and closing it before the next one
    // beside it is opened. A nested dialog needs its own --cancel before its parent's: in the
    // third way 2695 and 2703 each open over 1041 and are cancelled, then one more --cancel leaves
    // 1041 itself. The ways end with the sheet still open, as those of the device pages do.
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
    // Filled by Unwalked with the number of dialogs it was shown, which the second check compares.
    size_t dialogs = 0;
    // Comparing with an empty list instead of testing for emptiness makes a failure print the
    // controls that have neither a step nor a reason.
    EXPECT_EQ(Unwalked(ways, false, kDialogSteps, kDialogReasons, &dialogs), std::vector<std::string>{});
    // One for each --list in the ways: 6 from the covers, 3 from the stamps and the overlay, 5
    // from the basic page and 4 from the colour settings. Without this count a dialog that did not
    // open would go unnoticed, as its controls would simply not be among those looked at. A --list
    // added above raises the number.
    EXPECT_EQ(dialogs, 18u);
}

// The controls the reasons say open a dialog, and the dialog each opens, with the
// way to the dialog that holds them: the covers (1042, from the layout page), the
// custom size (1041, from the basic page), the job type (1019, from the
// favourites page, for a secure print) and the colour matching (4010, a page of
// the colour settings, whose new and chosen profiles open 4011).
const std::vector<std::string> kToCovers = {"--page", "1003", "--click", "3301"};
// Leads to 1041, from which 2695 opens the display unit and 2703 the user sizes; the looks at the
// user sizes start from here too.
const std::vector<std::string> kToCustomSize = {"--page", "1002", "--click", "2416"};
// Picking the secure print is itself what opens the job type dialog, so no --click follows.
const std::vector<std::string> kToJobType = {"--page", "1001", "--pick", "2032=Secure print"};
// Built from kColours, and needed by the table below while that is initialised, so it has to stay
// above it.
const std::vector<std::string> kToColourMatching = Then(kColours, {"--page", "4010"});
// Each entry gives the action, the dialog expected to open and the way to the control's own
// dialog. Two controls may lead to one dialog: 2827 and 2828 both open 4011, for a new profile and
// for the chosen one. A reason in kDialogReasons that says "opens" has its entry here under the
// same key; the reasons that say something else are left to DialogLooks or to a step.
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
    {"4010 2827", {{"--click", "2827"}, "4011", kToColourMatching, 2}},
    {"4010 2828", {{"--click", "2828"}, "4011", kToColourMatching, 2}},
    {"1019 3305", {{"--click", "3305"}, "4022", kToJobType, 2}},
    {"1019 3306", {{"--click", "3306"}, "4019", kToJobType, 2}},
};

// Every control a reason says opens a dialog is pressed, and that dialog is seen
// open.
TEST_F(DialogWalkTest, EveryControlSaidToOpenADialogOpensIt) {
    // Compares just the two tables, so a reason that says a dialog opens but has no entry is found
    // by its key even though nothing would be pressed for it.
    EXPECT_EQ(hosttest::ReasonsWithoutOpener(kDialogReasons, kDialogOpeners), std::vector<std::string>{});
    // This is the part that presses the controls. The false stands for the document sheet, where
    // the walk through the device sheet passes true.
    EXPECT_EQ(OpenersNotOpening(kDialogOpeners, false), std::vector<std::string>{});
}

// How the walk sees what the reasons say, each look one run of vdlx: the
// covers' favourite saved under the name typed beside Save is listed under it,
// and choosing a favourite in the covers' list shows its covers; a chapter added
// shows in the covers' chapter list and the chapter list keeps its pages and
// tray, and Delete all asks and empties it; an overlay is named in the stamp
// list with the file Browse chose, both shown again when it is edited and
// emptied by Default; the user sizes are listed by name and size, and the one
// picked fills the fields; Default of the user sizes names the first the printer's way;
// Delete of the colour profiles deletes the one last added; the colour settings
// chosen on their first page show as chosen on the pages that show them again;
// another job type chosen in the job type dialog shows its own fields; the
// advanced job settings' printer options are not kept by the document sheet;
// the quality page saves no user setting.
hosttest::Looks DialogWalkTest::DialogLooks() {
    using hosttest::ListedControl;
    using hosttest::ListedDialog;
    using hosttest::ListsOf;
    using hosttest::Result;
    using Lists = std::vector<ListedDialog>;
    // Each look pairs the actions of one run with a function that returns "" when the run showed
    // what the reason says, or else a text telling what was seen. The functions outlive this
    // method, so they capture the helpers and strings declared here by copy; a reference to one of
    // these locals would dangle. Some also hold this, through ini or directly, so the looks must
    // not be kept longer than the test object.
    hosttest::Looks looks;
    // A control's value in the n-th list of a dialog, or why there is none.
    const auto value = [](const Lists& lists, const std::string& dialog, size_t n, int id) -> std::string {
        // Counts from 0 among the lists of this one dialog, not among all lists of the run: in the
        // overlay's run, list 0 of 1037 is the second --list, because the first one listed page
        // 1003.
        const Lists of = ListsOf(lists, dialog);
        // Guards both failures at once: a dialog listed fewer times than expected and a control
        // that is not in the list. The pointer leads into the local copy "of", so the value is
        // copied out before that goes away.
        const ListedControl* c = n < of.size() ? of[n].Find(id) : nullptr;
        // The text in brackets equals none of the values the looks want, so a control that was not
        // listed is reported by expect like a wrong value, with its id and list named.
        return c ? c->value : "(" + std::to_string(id) + " is not in list " + std::to_string(n) + " of " + dialog + ")";
    };
    // "" when the value is as expected, else what was shown.
    const auto expect = [](const std::string& what, const std::string& shown, const std::string& wanted) {
        // Results are joined with +, so one look reports all of its mismatches together and is
        // still "" when there are none. For example, a count of 1 where 2 is wanted gives "the
        // chapters kept shows 1, not 2; ". Listed text arrives in quotes and switches as on or
        // off, so the wanted value has to be written the same way.
        return shown == wanted ? std::string() : what + " shows " + shown + ", not " + wanted + "; ";
    };
    // Reads what a run left in the settings INI, not what a dialog displayed. Values come back
    // without the quotes that listed text has, so 3 is compared with "3" and not with "\"3\"".
    const auto ini = [this](const std::string& section, const std::string& key) {
        return hosttest::SettingsIniValue(Host(u"C:\\_vdlx"), section, key);
    };

    // List 0 is taken after saving, list 1 with Standard picked and list 2 with the saved
    // favourite picked. The step through Standard is needed: the front cover was already switched
    // on by hand, so finding it on after picking the saved favourite would prove nothing unless
    // something had switched it off in between.
    const std::vector<std::string> favourites =
        Then(kToCovers, {"--check", "2071=on", "--type", "2733=Walked 1042", "--click", "2715", "--ok", "--list",
                         "--pick", "2713=Standard", "--list", "--pick", "2713=Walked 1042", "--list", "--cancel",
                         "--cancel"});
    // Uses list 0, taken right after the save, so the new name has to be there without the dialog
    // being opened again.
    looks["1042 2733"] = {favourites, [](const Result&, const Lists& lists) -> std::string {
                              const Lists of = ListsOf(lists, "1042");
                              // Points into "of", which therefore has to be a named local that
                              // lives until the entries have been read.
                              const ListedControl* list = of.empty() ? nullptr : of[0].Find(2713);
                              if (!list) return "no list of favourites";
                              // Looks for the whole name anywhere in the list, so other favourites
                              // and their order do not matter.
                              for (const std::string& e : list->entryTexts)
                                  if (e == "Walked 1042") return "";
                              return "the favourites listed are not named as typed";
                          }};
    // Shares the run above and reads its two later lists.
    looks["1042 2713"] = {favourites, [value, expect](const Result&, const Lists& lists) {
                              // Off, then on: the pair shows that it is the choice in 2713 that
                              // moves the switch.
                              return expect("the front cover with Standard", value(lists, "1042", 1, 2071), "off") +
                                     expect("the front cover with the favourite saved", value(lists, "1042", 2, 2071),
                                            "on");
                          }};

    // The covers dialog pictured with no chapter, then with one: vdlx draws one
    // picture a run, so the look's own run draws the second.
    const auto covers = [this](const char* picture, std::vector<std::string> chapter) {
        // Opens the chapter list and presses Delete all before adding anything, so the picture
        // depends on the chapters passed in and not on ones kept earlier.
        std::vector<std::string> actions = Then(kToCovers, {"--click", "3302", "--click", "2803"});
        actions.insert(actions.end(), chapter.begin(), chapter.end());
        // The first --ok closes the chapter list, because the picture has to show the covers
        // dialog behind it; the two --cancel then close the covers and the sheet.
        return Then(actions, {"--ok", "--png", root_ + "/" + picture, "--cancel", "--cancel"});
    };
    // The look's own run adds a chapter for page 3 and draws covers-one.png; it is finished by the
    // time the function below is called.
    looks["1042 2813"] = {covers("covers-one.png", {"--type", "2776=3", "--click", "2792"}),
                          [this, covers](const Result& r, const Lists&) -> std::string {
                              // The same actions without the chapter, drawn into a file of another
                              // name so that the first picture is not overwritten.
                              std::vector<std::string> none = covers("covers-none.png", {});
                              // A run started directly through Vdlx needs the command and the
                              // printer in front; the actions stored in a look are written without
                              // them.
                              none.insert(none.begin(), {"properties", kPrinter});
                              const Result drawn = Vdlx(none);
                              hosttest::Picture one, empty;
                              // A picture that cannot be read is reported with the error text of
                              // both runs, since either one may have failed to draw.
                              if (!hosttest::ReadPng(root_ + "/covers-one.png", &one) ||
                                  !hosttest::ReadPng(root_ + "/covers-none.png", &empty))
                                  return "no pictures of the covers: " + r.err + drawn.err;
                              // A single differing pixel is enough. That says something about the
                              // chapter because the two runs' actions differ in nothing else that
                              // could show in the dialog.
                              return one.rgb != empty.rgb ? "" : "the chapter list looks the same with a chapter";
                          }};

    // Adds two chapters, page 3 from Tray 2 and then page 5, and lists 1044 before leaving it.
    // Four looks share these actions, most of them reading the settings INI afterwards, so the way
    // out is three --ok, for the chapter list, the covers and the sheet, and not --cancel.
    const std::vector<std::string> chapters =
        Then(kToCovers, {"--click", "3302", "--type", "2776=3", "--pick", "2771=Tray 2", "--click", "2792", "--type",
                         "2776=5", "--click", "2792", "--list", "--ok", "--ok", "--ok"});
    looks["1044 2800"] = {chapters, [value, expect, ini](const Result&, const Lists& lists) {
                              // The list shows its chosen entry by position: with two chapters
                              // added, "entry 2" means the last one is chosen. The count in the
                              // INI is checked beside it, as the list alone says nothing of what
                              // was kept.
                              return expect("the chapter list", value(lists, "1044", 0, 2800), "entry 2") +
                                     expect("the chapters kept", ini(kPrinter, "wdmChapterNum"), "2");
                          }};
    // Two different pages are used so that swapped or repeated chapters would be noticed.
    looks["1044 2776"] = {chapters, [expect, ini](const Result&, const Lists&) {
                              return expect("the first chapter", ini(kPrinter, "wdmChapterPage1"), "3") +
                                     expect("the second chapter", ini(kPrinter, "wdmChapterPage2"), "5");
                          }};
    // Tray 2 is kept as its stored value, 3.
    looks["1044 2771"] = {chapters, [expect, ini](const Result&, const Lists&) {
                              // This 3 has nothing to do with the 3 of the first chapter's page,
                              // which is the page number as typed.
                              return expect("the first chapter's tray", ini(kPrinter, "wdmChapterTray1"), "3");
                          }};
    // Add was pressed twice, so a count of 2 shows that each press made one chapter.
    looks["1044 2792"] = {chapters, [expect, ini](const Result&, const Lists&) {
                              return expect("the chapters kept", ini(kPrinter, "wdmChapterNum"), "2");
                          }};
    // A chapter is added first, so that Delete all has something to ask about and to remove.
    looks["1044 2803"] = {Then(kToCovers, {"--click", "3302", "--type", "2776=3", "--click", "2792", "--click", "2803",
                                           "--ok", "--ok", "--ok"}),
                          [expect, ini](const Result& r, const Lists&) -> std::string {
                              // The count of 0 below could not tell whether the question was put,
                              // so its text is looked for first, in the run's error output.
                              if (!hosttest::Contains(r.err, "Delete all chapters?")) return "nothing asked: " + r.err;
                              return expect("the chapters kept", ini(kPrinter, "wdmChapterNum"), "0");
                          }};

    // Makes an overlay, lists page 1003, then opens the overlay again through the stamp list and
    // lists 1037 before and after Default. Reopening it is what makes list 0 of 1037 show kept
    // values and not merely what was just typed.
    const std::vector<std::string> overlay = {
        "--page", "1003", "--click", "2407", "--type", "2584=Form", "--click", "2587", "--file", "C:\\u\\form.qpo",
        "--ok", "--list", "--pick", "2089=Form", "--click", "2090", "--list", "--click", "2581", "--list", "--cancel",
        "--cancel"};
    // Checks the name in two places: among the entries of the stamp list, and in the overlay's own
    // dialog once it is opened from there.
    looks["1037 2584"] = {overlay, [value, expect](const Result&, const Lists& lists) -> std::string {
                              const Lists page = ListsOf(lists, "1003");
                              // A null pointer here means that page 1003 or its stamp list was not
                              // listed; it is tested before the entries are searched.
                              const ListedControl* stamps = page.empty() ? nullptr : page[0].Find(2089);
                              if (!stamps || std::find(stamps->entryTexts.begin(), stamps->entryTexts.end(), "Form") ==
                                                 stamps->entryTexts.end())
                                  return "the stamp entries do not name the overlay";
                              return expect("the name edited", value(lists, "1037", 0, 2584), "\"Form\"");
                          }};
    // The button and the file field have one piece of evidence between them: the field can show
    // this path only if Browse took the file and the field kept it.
    for (const char* browsed : {"1037 2586", "1037 2587"})
        looks[browsed] = {overlay, [value, expect](const Result&, const Lists& lists) {
                              return expect("the file edited", value(lists, "1037", 0, 2586), "\"C:\\u\\form.qpo\"");
                          }};
    // List 1 of 1037 is the one taken after Default. The wanted "\"\"" is an empty text that was
    // really listed, which differs from the bracketed message for a control that was not found.
    looks["1037 2581"] = {overlay, [value, expect](const Result&, const Lists& lists) {
                              return expect("the name after Default", value(lists, "1037", 1, 2584), "\"\"") +
                                     expect("the file after Default", value(lists, "1037", 1, 2586), "\"\"");
                          }};

    // The name is listed once before Default is pressed, to show that it had been changed, and
    // once after. All is cancelled, as both lists come from within the run.
    looks["1017 2227"] = {Then(kToCustomSize, {"--click", "2703", "--type", "2365=Poster", "--list", "--click", "2227",
                                               "--list", "--cancel", "--cancel", "--cancel"}),
                          [value, expect](const Result&, const Lists& lists) {
                              return expect("the name typed", value(lists, "1017", 0, 2365), "\"Poster\"") +
                                     expect("the name after Default", value(lists, "1017", 1, 2365), "\"User size 1\"");
                          }};

    // The user sizes are listed each by its name and size, a name typed renames its
    // entry, and the fields show the size picked: the third, unnamed, then the first
    // again.
    looks["1017 2364"] = {
        Then(kToCustomSize, {"--click", "2703", "--type", "2365=Poster", "--type", "2224=5.00", "--list", "--pick",
                             "2364=User size 3(8.27 x 11.70 in)", "--list", "--pick", "2364=Poster(5.00 x 11.70 in)",
                             "--list", "--cancel", "--cancel", "--cancel"}),
        [value, expect](const Result&, const Lists& lists) {
            // The list of ten expected after the edits: the renamed first size with its new width,
            // and nine untouched ones. The entries are text with the size in it, so typing 5.00
            // changes the entry too, and the later --pick has to use the new text, "Poster(5.00 x
            // 11.70 in)".
            std::vector<std::string> sizes = {"Poster(5.00 x 11.70 in)"};
            // Runs from 2, as the first size is already in the list, to 10 for the last of the
            // ten.
            for (int n = 2; n <= 10; ++n) sizes.push_back("User size " + std::to_string(n) + "(8.27 x 11.70 in)");
            // Visiting the third size in between matters: its empty name and 8.27 show that the
            // fields follow the choice, and "Poster" and 5.00 coming back show that the first size
            // kept its edits meanwhile.
            return hosttest::EntriesAre(lists, "1017", 2364, sizes) +
                   expect("the name of the third", value(lists, "1017", 1, 2365), "\"\"") +
                   expect("the width of the third", value(lists, "1017", 1, 2224), "\"8.27\"") +
                   expect("the name of the first again", value(lists, "1017", 2, 2365), "\"Poster\"") +
                   expect("the width of the first again", value(lists, "1017", 2, 2224), "\"5.00\"");
        }};

    // Another job type chosen in the job type dialog: a stored print's owner,
    // document and password give way to the secure print's password, which its
    // label reaches.
    looks["1019 2041"] = {
        {"--page", "1002", "--pick", "2041=Stored print", "--list", "--pick", "2041=Secure print", "--list", "--type",
         "Password=1234", "--cancel", "--cancel"},
        [](const Result&, const Lists& lists) -> std::string {
            // Keeps the lists of the job type dialog alone; the pointers that Find returns below
            // lead into this copy.
            const Lists of = ListsOf(lists, "1019");
            // Exactly two lists are expected, one for each job type; this also protects the of[0]
            // and of[1] below.
            if (of.size() != 2) return "the job type dialog is not listed twice";
            std::string wrong;
            // Adds to "wrong" by reference, so the calls below gather all the mismatches into one
            // text. A control that was not listed counts as wrong whichever way it was expected.
            const auto shows = [&wrong](const ListedDialog& dialog, const char* type, int id, bool shown) {
                const ListedControl* c = dialog.Find(id);
                if (!c || c->shown != shown)
                    wrong += std::string(type) + (shown ? " hides " : " shows ") + std::to_string(id) + "; ";
            };
            // The stored print has the owner, the document and its own password field 2533, while
            // 2245, the secure print's password, stays hidden; the four checks are then turned
            // round for the second list.
            for (int id : {2423, 2532, 2533}) shows(of[0], "the stored print", id, true);
            shows(of[0], "the stored print", 2245, false);
            for (int id : {2423, 2532, 2533}) shows(of[1], "the secure print", id, false);
            shows(of[1], "the secure print", 2245, true);
            return wrong;
        }};

    // A secure print with user authentication and a network key: after OK the job
    // type dialog opened again shows both off and no key.
    looks["4019 2985"] = {
        Then(kToJobType, {"--click", "3306", "--check", "2985=on", "--check", "2986=on", "--type", "2988=abc", "--ok",
                          "--type", "2999=abc", "--ok", "--type", "2245=1234", "--ok", "--type", "2527=1234", "--ok",
                          "--ok"}),
        [this, value, expect](const Result& r, const Lists&) -> std::string {
            // Tested before anything else: had the first run been refused, the options would be
            // off for that reason and the comparison below would pass without having shown that
            // they are not kept.
            if (r.status != 0) return "the printer options were not taken: " + r.err;
            // A second run is needed because the first would still show what had just been
            // entered. Each value was typed twice there, abc into 2988 and 2999 and 1234 into 2245
            // and 2527, with an --ok after each dialog; this run only looks, so three --cancel are
            // enough.
            std::vector<std::string> again = Then(kToJobType, {"--click", "3306", "--list", "--cancel", "--cancel",
                                                               "--cancel"});
            again.insert(again.begin(), {"properties", kPrinter});
            // Parses the second run's output here, since the lists handed to the function belong
            // to the first run, which has no --list.
            const Lists lists = hosttest::ParseLists(Vdlx(again).out);
            return expect("user authentication", value(lists, "4019", 0, 2985), "off") +
                   expect("the network key's switch", value(lists, "4019", 0, 2986), "off") +
                   expect("the network key", value(lists, "4019", 0, 2988), "\"\"");
        }};
    // One look answers for both switches and the key. These copies have to come after the
    // assignment above, or they would take an empty look.
    looks["4019 2986"] = looks["4019 2985"];
    looks["4019 2988"] = looks["4019 2985"];
    // The quality page lists no user setting and its save button is greyed.
    looks["1021 2281"] = {{"--page", "1006", "--list", "--cancel"}, [](const Result&, const Lists& lists) -> std::string {
                              // The reason is about a field of the colour settings, but the
                              // evidence is on the quality page, 1006, where the saved settings
                              // would be listed.
                              const Lists of = ListsOf(lists, "1006");
                              const ListedControl* list = of.empty() ? nullptr : of[0].Find(2134);
                              const ListedControl* save = of.empty() ? nullptr : of[0].Find(2136);
                              // Both controls must have been found before either is read; a page
                              // that was not listed ends here too.
                              if (!list || !save) return "the user settings are not listed";
                              if (!list->entryTexts.empty()) return "the quality page lists user settings";
                              // An empty list could also mean that nothing has been saved so far,
                              // so the save button must be unusable as well.
                              return save->usable ? "the user setting's save is usable" : "";
                          }};

    // The three settings are picked on page 1021 and then read on the pages that repeat them. All
    // of it happens before the --cancel, so the looks depend on the pages sharing their values
    // while open and not on anything being kept.
    const std::vector<std::string> colours =
        Then(kColours, {"--page", "1021", "--pick", "2256=Photographic", "--pick", "2574=Contrast", "--pick",
                        "2820=On", "--page", "4010", "--list", "--page", "1029", "--list", "--cancel", "--cancel"});
    // The index is 0 although the run lists twice, because each page is listed once and lists are
    // counted by page.
    looks["4010 2256"] = {colours, [value, expect](const Result&, const Lists& lists) {
                              return expect("the colour matching", value(lists, "4010", 0, 2256), "\"Photographic\"");
                          }};
    looks["4010 2574"] = {colours, [value, expect](const Result&, const Lists& lists) {
                              return expect("the intent", value(lists, "4010", 0, 2574), "\"Contrast\"");
                          }};
    looks["1029 2820"] = {colours, [value, expect](const Result&, const Lists& lists) {
                              return expect("the colour revision", value(lists, "1029", 0, 2820), "\"On\"");
                          }};
    // Adds Office, then Home, and deletes without picking anything, so the deletion falls on the
    // profile chosen at that moment. The two --ok at the end close the colour settings and the
    // sheet so that the settings INI can be read.
    looks["4010 2829"] = {Then(kColours, {"--page", "4010", "--click", "2827", "--type", "2823=Office", "--ok",
                                          "--click", "2827", "--type", "2823=Home", "--ok", "--click", "2829", "--ok",
                                          "--ok"}),
                          [expect, ini](const Result&, const Lists&) {
                              // The count alone would be 1 whichever profile had gone; the name
                              // left in the first section shows that it was Home, the last one
                              // added.
                              return expect("the colour profiles kept", ini("us", "CmmCount"), "1") +
                                     expect("the profile left", ini("ColorMatching0us", "qdmColorMatchingMode"),
                                            "Office");
                          }};
    return looks;
}

// Every reason a control of the dialogs is left unchanged is checked, and each
// look sees what its reason says.
TEST_F(DialogWalkTest, EveryReasonForAnUnchangedControlIsSeen) {
    // Built once and used by both checks, within the life of the test object the looks refer to.
    const hosttest::Looks looks = DialogLooks();
    EXPECT_EQ(hosttest::UncheckedReasons(kDialogReasons, kDialogOpeners, looks, kDialogSteps),
              std::vector<std::string>{});
    // Runs the looks themselves; the check before it settles just that each reason has something
    // to vouch for it.
    EXPECT_EQ(LooksNotSeen(looks, false), std::vector<std::string>{});
}

}  // namespace
