// Every page of the demo printer's two sheets as a person first sees it, and every
// feature dialog they open, read with `vdlx properties --list`: a list, number field or
// radio group that is shown and may be used edits a setting the model offers, so it has
// entries and shows a value. Hiding and greying come only from the model's rules and the
// dialogs' own.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/control_lists.h"
#include "tests/host/dialog_routes.h"
#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Sheets";

using Control = hosttest::ListedControl;
using Listed = hosttest::ListedDialog;
using hosttest::ParseLists;

// What is wrong with the usable controls of one page: each fault names the control.
std::vector<std::string> Faults(const std::vector<Control>& controls) {
    std::vector<std::string> faults;
    std::map<std::string, std::pair<int, bool>> radios;  // symbol -> (usable buttons, one is on)
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (!c.usable) continue;
        const std::string name = std::to_string(c.id) + " " + c.symbol;
        if (c.kind == "drop-down list" || c.kind == "list") {
            // A list that keeps no texts of its rows (it paints them) shows the row chosen.
            if (!c.entries && c.value.rfind("entry ", 0) != 0) faults.push_back(name + " has no entries");
            else if (c.value == "none chosen") faults.push_back(name + " shows no value");
            // A person cannot tell two entries of the same text apart.
            std::set<std::string> seen;
            for (const std::string& entry : c.entryTexts)
                if (!seen.insert(entry).second) faults.push_back(name + " offers \"" + entry + "\" twice");
        } else if (c.kind == "text field" && i + 1 < controls.size() && controls[i + 1].kind == "spin") {
            // a number field, whose spin follows it
            if (c.value == "\"\"") faults.push_back(name + " shows no number");
        } else if (c.kind == "radio button") {
            auto& group = radios[c.symbol];
            ++group.first;
            group.second |= c.value == "on";
        }
    }
    for (const auto& [symbol, group] : radios)
        if (!group.second) faults.push_back(symbol + ": no button of the group is on");
    return faults;
}

class SheetControlsTest : public hosttest::RouteFilesTest {
protected:
    SheetControlsTest() : RouteFilesTest(kPrinter) {}
};

// The parser reads what the verb prints: a fault is found where there is one.
TEST(SheetControlsList, FaultsAreFoundInTheListAsPrinted) {
    const std::string out =
        "dialog 1003 \"Layout\"\n"
        "2083 \"N-up kind\" QDV_qdmNUPPOSTKind: drop-down list, shown, value none chosen\n"
        "2017 \"Paper size\" QDV_dmPaperSize: drop-down list, shown, value \"A4\"\n"
        "    entries: \"A4\", \"A3\"\n"
        "2122 \"Image printing\" QDV_qdmImagePrint: drop-down list, shown, greyed, value none chosen\n"
        "2070 \"Scale\" QDV_qdmScaleType: drop-down list, shown, value \"Free zoom\"\n"
        "    entries: \"Free zoom\"\n"
        "2895 \"Fold type\" QDV_qdmFoldType: list, shown, value none chosen\n"
        "    entries: \"No folding\"\n"
        "2059 \"Duplex type\" QDV_qdmDuplexType: drop-down list, shown, value \"Left edge\"\n"
        "    entries: \"Off\", \"Left, top\", \"Off\", \"Left\", \"Left edge\\x09\"\n"
        "2813 \"Chapters\" QDV_IDC_CVRMARK_04: list, shown, value entry 1\n"
        "3045 \"Shift left/right\" QDV_qdmShiftMarginX: text field, shown, value \"\"\n"
        "3046 (no label) QDV_IDC_EDIT_06: spin, shown, value 0\n"
        "2241 \"User ID\" QDV_qdmUserID: text field, shown, value \"\"\n"
        "2126 \"Standard\" QDV_qdmPrintMacro: radio button, shown, value off\n"
        "2127 \"Photo\" QDV_qdmPrintMacro: radio button, shown, value off\n"
        "2026 \"Portrait\" QDV_dmOrientation: radio button, shown, value on\n"
        "2027 \"Landscape\" QDV_dmOrientation: radio button, shown, value off\n";
    const std::vector<Listed> lists = ParseLists(out + "dialog 1022 \"Text stamp\"\n");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].dialog, "1003");
    EXPECT_EQ(lists[1].dialog, "1022");
    EXPECT_TRUE(lists[1].controls.empty());
    EXPECT_EQ(Faults(lists[0].controls),
              (std::vector<std::string>{"2083 QDV_qdmNUPPOSTKind has no entries", "2895 QDV_qdmFoldType shows no value",
                                        "2059 QDV_qdmDuplexType offers \"Off\" twice",
                                        "3045 QDV_qdmShiftMarginX shows no number",
                                        "QDV_qdmPrintMacro: no button of the group is on"}));
}

// The controls that stay empty on a fresh demo printer, and why.
const std::set<std::string> kEmptyByRule = {
    // The fonts page clears the device-font list's choice until a TrueType face is
    // chosen in the list beside it.
    "1009 2384 QDV_IDC_TTF_CHOICE_DEVICEFONT shows no value",
};

// Every page of the document sheet and of the device sheet of a fresh demo printer.
TEST_F(SheetControlsTest, EveryUsableListNumberAndRadioGroupHasEntriesAndAValue) {
    const struct {
        int page;
        bool device;
    } kPages[] = {{1001, false}, {1002, false}, {1003, false}, {1004, false}, {1005, false}, {1006, false},
                  {1010, false}, {1011, true},  {1009, true},  {1008, true}};
    std::vector<std::string> faults;
    for (const auto& p : kPages) {
        SCOPED_TRACE(p.page);
        std::vector<std::string> args = {"properties", kPrinter, "--page", std::to_string(p.page), "--list"};
        if (p.device) args.insert(args.begin() + 2, "--device");
        auto r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Listed> lists = ParseLists(r.out);
        ASSERT_EQ(lists.size(), 1u) << r.out;
        EXPECT_EQ(lists[0].dialog, std::to_string(p.page));
        EXPECT_FALSE(lists[0].controls.empty()) << r.out;
        for (const std::string& fault : Faults(lists[0].controls)) {
            const std::string named = std::to_string(p.page) + " " + fault;
            if (!kEmptyByRule.count(named)) faults.push_back(named);
        }
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// A control that can do nothing where it stands is hidden or greyed there: the page
// prints on the paper of the paper list, so the output paper list, which would choose
// another, is hidden; the printer keeps no user quality setting; the document sheet
// keeps no printer option and the device sheet no setting of a document; the back
// cover's tray goes with its switch, greyed on this printer; the options page's About
// has no device to ask, nor Send language a device to take the language. The same
// printer option stays usable on the device sheet.
TEST_F(SheetControlsTest, ControlsThatCanDoNothingWhereTheyStandAreHiddenOrGreyed) {
    auto document = Vdlx({"properties", kPrinter, "--page", "1001", "--pick", "Paper size=A3", "--list", "--page",
                          "1002", "--list", "--page", "1006", "--list", "--page", "1010", "--list", "--page", "1003",
                          "--click", "3301", "--click", "3303", "--list", "--cancel", "--cancel", "--cancel"});
    ASSERT_EQ(document.status, 0) << document.err;
    auto device = Vdlx({"properties", kPrinter, "--device", "--page", "1009", "--pick", "2384=Courier", "--list",
                        "--page", "1011", "--list", "--cancel"});
    ASSERT_EQ(device.status, 0) << device.err;
    std::vector<Listed> lists = ParseLists(document.out);
    for (const Listed& list : ParseLists(device.out)) lists.push_back(list);
    ASSERT_EQ(lists.size(), 7u) << document.out << device.out;
    const struct {
        size_t list;
        int control;
        bool shown, usable;
        const char* value;
    } kControls[] = {
        {0, 2023, false, false, nullptr}, {1, 2053, false, false, nullptr}, {2, 2133, true, false, "off"},
        {3, 2154, true, false, "on"},     {3, 2155, true, false, nullptr},  {3, 2570, true, false, nullptr},
        {4, 2752, true, false, nullptr},
        {5, 2380, true, false, "on"},     {5, 2381, true, false, "off"},    {5, 2382, true, false, "off"},
        {6, 2617, true, true, nullptr},   {6, 2706, true, false, nullptr},
    };
    for (const auto& c : kControls) {
        SCOPED_TRACE(lists[c.list].dialog + " " + std::to_string(c.control));
        const Control* listed = lists[c.list].Find(c.control);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->shown, c.shown);
        EXPECT_EQ(listed->usable, c.usable);
        if (c.value) {
            EXPECT_EQ(listed->value, c.value);
        }
    }
}

// A dialog shows its visible fields alone, each reached by the label a person reads
// beside it: the custom size once, in the display unit; the job type dialog the
// fields of the job type chosen; the covers' dialogs no tray labels that name no
// tray's paper.
TEST_F(SheetControlsTest, DialogsShowTheirVisibleFieldsAloneEachReachedByItsLabel) {
    auto r = Vdlx({"properties", kPrinter, "--page", "1002", "--click", "Custom size", "--type", "Width=4", "--type",
                   "Length=6", "--list", "--cancel", "--pick", "Print type=Secure print", "--type", "Password=1234",
                   "--list", "--cancel", "--page", "1003", "--click", "3301", "--list", "--click", "3303", "--list",
                   "--cancel", "--click", "3304", "--list", "--cancel", "--cancel", "--cancel"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Listed> lists = ParseLists(r.out);
    ASSERT_EQ(lists.size(), 5u) << r.out;
    // The fields and spins shown, and the labels of the covers' dialogs.
    std::map<std::string, std::vector<std::string>> shown, labels;
    for (const Listed& list : lists)
        for (const Control& c : list.controls) {
            if (c.shown && (c.kind == "text field" || c.kind == "spin"))
                shown[list.dialog].push_back(std::to_string(c.id) + (c.kind == "spin" ? "" : " " + c.value));
            if (c.shown && c.kind == "text") labels[list.dialog].push_back(std::to_string(c.id));
        }
    EXPECT_EQ(shown["1041"], (std::vector<std::string>{"2682 \"6.00\"", "2685", "2689 \"4.00\"", "2692"}));
    EXPECT_EQ(shown["1019"], (std::vector<std::string>{"2241 \"\"", "2245 (hidden)"}));
    for (const char* covers : {"1042", "1043", "4014"}) EXPECT_EQ(labels[covers], std::vector<std::string>{}) << covers;
}

// The controls of the dialogs that stay empty where the routes leave them, and why.
const std::set<std::string> kDialogEmptyByRule = {
    // A way that changed a setting leaves settings that no favourite holds: the
    // favourites list then chooses "no favourite", which it offers no entry for.
    "1001 2001 QDV_qdmPresetNo shows no value",
    "1002 2036 QDV_qdmPresetNo shows no value",
    "1003 2078 QDV_qdmPresetNo shows no value",
    "1042 2713 QDV_qdmPresetNo shows no value",
    // The favourites the user saved: none on a fresh printer.
    "1007 2139 QDV_wdmMaintenanceSlot has no entries",
};

// Controls the demo data leaves without a setting, listed with the reason until the demo
// model gives each its setting: none is left, and a control that goes dead fails above.
const std::set<std::string> kDialogStillDead = {};

// The colour pages adjusted per object: the object list may be used only while text,
// lines and images are adjusted apart, and the colour-matching list, bound then to the
// object chosen, offers the printer's matchings and the user's profiles by their names.
TEST_F(SheetControlsTest, TheColourMatchingListOffersItsChoicesForEachObjectAdjustedApart) {
    ASSERT_EQ(Vdlx({"properties", kPrinter, "--page", "1006", "--click", "Colour settings", "--page", "4010",
                    "--click", "Add", "--type", "QDV_wdmFavoriteName=Office", "--type",
                    "QDV_wdmFavoriteProfile=C:\\u\\office.qcm", "--ok", "--ok", "--ok"})
                  .status,
              0);
    auto r = Vdlx({"properties", kPrinter, "--page", "1006", "--click", "Colour settings", "--page", "1038", "--list",
                   "--pick", "Adjust=Text, lines and images apart", "--list", "--pick", "Objects=Images", "--page",
                   "4010", "--list", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Listed> lists = ParseLists(r.out);
    ASSERT_EQ(lists.size(), 3u) << r.out;
    const auto objects = [](const Listed& list) {
        for (const Control& c : list.controls)
            if (c.id == 2635) return c;
        return Control{};
    };
    EXPECT_FALSE(objects(lists[0]).usable) << "all objects together: no object to choose";
    EXPECT_TRUE(objects(lists[1]).usable);
    EXPECT_EQ(objects(lists[1]).value, "\"Text\"");
    EXPECT_EQ(lists[2].dialog, "4010");
    EXPECT_EQ(Faults(lists[2].controls), std::vector<std::string>{}) << r.out;
    const std::string matching = r.out.substr(r.out.find("dialog 4010"));
    EXPECT_TRUE(Contains(matching, "\"Off\", \"Office\"\n")) << matching;
}

// The colour settings while the system's colour management matches the colours with an
// intent for each object, adjusted per object: the lists of the first page and of the
// other settings' page are bound to the object's own settings, and each offers its
// choices and shows its value.
TEST_F(SheetControlsTest, TheColourPagesBoundToAnObjectOfferTheObjectsOwnSettings) {
    for (const char* object : {"Text", "Lines", "Images"}) {
        SCOPED_TRACE(object);
        auto r = Vdlx({"properties", kPrinter, "--page", "1006", "--click", "Colour settings", "--page", "1021",
                       "--pick", "Colour matching method=By the system's colour management", "--pick",
                       "Colour matching type=An intent for each object", "--page", "1038", "--pick",
                       "Adjust=Text, lines and images apart", "--pick", std::string("Objects=") + object, "--page",
                       "1021", "--list", "--page", "1029", "--list", "--ok", "--ok"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Listed> lists = ParseLists(r.out);
        ASSERT_EQ(lists.size(), 2u) << r.out;
        EXPECT_EQ(Faults(lists[0].controls), std::vector<std::string>{}) << r.out;
        EXPECT_EQ(Faults(lists[1].controls), std::vector<std::string>{}) << r.out;
    }
}

// Every feature dialog the sheets open, on the ways a user goes into them (each on a
// fresh printer whose user settings were kept once, as the routes expect): each dialog
// is listed as it is just before its OK closes it, after the one change the way makes.
class DialogControlsTest : public SheetControlsTest, public ::testing::WithParamInterface<hosttest::Route> {};

TEST_P(DialogControlsTest, EveryUsableListNumberAndRadioGroupOfTheDialogsOnTheWayHasEntriesAndAValue) {
    const hosttest::Route& route = GetParam();
    ASSERT_EQ(Vdlx({"properties", kPrinter, "--ok"}).status, 0);
    std::vector<std::string> args = {"properties", kPrinter};
    for (const std::string& action : route.actions) {
        if (action == "--ok") args.push_back("--list");
        args.push_back(action);
    }
    auto r = Vdlx(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Listed> lists = ParseLists(r.out);
    // One list for each OK of the way (the last of the page the way started on) and
    // each list the way takes itself.
    ASSERT_EQ(lists.size(), size_t(std::count(route.actions.begin(), route.actions.end(), "--ok") +
                                   std::count(route.actions.begin(), route.actions.end(), "--list")))
        << r.out;
    std::set<std::string> faults, mended;
    for (const Listed& list : lists) {
        EXPECT_FALSE(list.controls.empty()) << list.dialog;
        std::set<std::string> found;
        for (const std::string& fault : Faults(list.controls)) {
            const std::string named = list.dialog + " " + fault;
            found.insert(named);
            if (!kDialogEmptyByRule.count(named) && !kEmptyByRule.count(named) && !kDialogStillDead.count(named))
                faults.insert(named);
        }
        // A dead control the list still names is dead wherever its dialog is listed.
        for (const std::string& dead : kDialogStillDead)
            if (dead.rfind(list.dialog + " ", 0) == 0 && !found.count(dead)) mended.insert(dead);
    }
    EXPECT_EQ(faults, std::set<std::string>{}) << r.out;
    EXPECT_EQ(mended, std::set<std::string>{}) << "mended: take them off the list of dead controls\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(FromTheSheets, DialogControlsTest, ::testing::ValuesIn(hosttest::kRoutes),
                         [](const ::testing::TestParamInfo<hosttest::Route>& info) {
                             return "Route" + std::to_string(info.index);
                         });

// The pages whose templates carry OK and Cancel of their own (they are dialogs too)
// show none inside a sheet, where they would close nothing: the sheet's buttons serve.
TEST_F(SheetControlsTest, APageInsideASheetShowsNoOkOrCancelOfItsOwn) {
    const std::vector<std::vector<std::string>> sheets = {
        {"--page", "1010"}, {"--device", "--page", "1011"}};
    for (const std::vector<std::string>& sheet : sheets) {
        std::vector<std::string> args = {"properties", kPrinter};
        args.insert(args.end(), sheet.begin(), sheet.end());
        args.insert(args.end(), {"--list", "--cancel"});
        const hosttest::Result r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<hosttest::ListedDialog> lists = hosttest::ParseLists(r.out);
        ASSERT_EQ(lists.size(), 1u) << r.out;
        for (int id : {IDOK, IDCANCEL}) {
            const hosttest::ListedControl* button = lists[0].Find(id);
            ASSERT_NE(button, nullptr) << lists[0].dialog << " lacks its template's button " << id;
            EXPECT_FALSE(button->shown) << lists[0].dialog << " shows its own button " << id;
        }
    }
}

}  // namespace
