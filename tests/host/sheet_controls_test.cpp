// Every page of the demo printer's two sheets as a person first sees it, read with
// `vdlx properties --list`: a list, number field or radio group that is shown and may
// be used edits a setting the model offers, so it has entries and shows a value.
// Hiding and greying come only from the model's rules and the dialogs' own.
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Sheets";

// One control as the list prints it: `ID "Label" SYMBOL: kind, shown, greyed, value ...`,
// then its entries on a line of their own.
struct Control {
    int id = 0;
    std::string symbol, kind, value;
    bool usable = false, entries = false;
};

std::vector<Control> ParseList(const std::string& out) {
    std::vector<Control> controls;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("    entries: ", 0) == 0) {
            if (!controls.empty()) controls.back().entries = line.size() > 13;
            continue;
        }
        if (line.empty() || line[0] < '0' || line[0] > '9') continue;
        Control c;
        c.id = std::stoi(line);
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const size_t space = line.rfind(' ', colon);
        c.symbol = line.substr(space + 1, colon - space - 1);
        const std::string rest = line.substr(colon + 2);
        c.kind = rest.substr(0, rest.find(','));
        c.usable = Contains(rest, ", shown") && !Contains(rest, "greyed");
        const size_t value = rest.find(", value ");
        if (value != std::string::npos) c.value = rest.substr(value + 8);
        controls.push_back(c);
    }
    return controls;
}

// What is wrong with the usable controls of one page: each fault names the control.
std::vector<std::string> Faults(const std::vector<Control>& controls) {
    std::vector<std::string> faults;
    std::map<std::string, std::pair<int, bool>> radios;  // symbol -> (usable buttons, one is on)
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (!c.usable) continue;
        const std::string name = std::to_string(c.id) + " " + c.symbol;
        if (c.kind == "drop-down list" || c.kind == "list") {
            if (!c.entries) faults.push_back(name + " has no entries");
            else if (c.value == "none chosen") faults.push_back(name + " shows no value");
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

class SheetControlsTest : public hosttest::PrinterTest {
protected:
    SheetControlsTest() : PrinterTest({kPrinter}) {}
};

// The parser reads what the verb prints: a fault is found where there is one.
TEST(SheetControlsList, FaultsAreFoundInTheListAsPrinted) {
    const std::string out =
        "2083 \"N-up kind\" QDV_qdmNUPPOSTKind: drop-down list, shown, value none chosen\n"
        "2017 \"Paper size\" QDV_dmPaperSize: drop-down list, shown, value \"A4\"\n"
        "    entries: \"A4\", \"A3\"\n"
        "2122 \"Image printing\" QDV_qdmImagePrint: drop-down list, shown, greyed, value none chosen\n"
        "2070 \"Scale\" QDV_qdmScaleType: drop-down list, shown, value \"Free zoom\"\n"
        "    entries: \"Free zoom\"\n"
        "2895 \"Fold type\" QDV_qdmFoldType: list, shown, value none chosen\n"
        "    entries: \"No folding\"\n"
        "3045 \"Shift left/right\" QDV_qdmShiftMarginX: text field, shown, value \"\"\n"
        "3046 (no label) QDV_IDC_EDIT_06: spin, shown, value 0\n"
        "2241 \"User ID\" QDV_qdmUserID: text field, shown, value \"\"\n"
        "2126 \"Standard\" QDV_qdmPrintMacro: radio button, shown, value off\n"
        "2127 \"Photo\" QDV_qdmPrintMacro: radio button, shown, value off\n"
        "2026 \"Portrait\" QDV_dmOrientation: radio button, shown, value on\n"
        "2027 \"Landscape\" QDV_dmOrientation: radio button, shown, value off\n";
    EXPECT_EQ(Faults(ParseList(out)),
              (std::vector<std::string>{"2083 QDV_qdmNUPPOSTKind has no entries", "2895 QDV_qdmFoldType shows no value",
                                        "3045 QDV_qdmShiftMarginX shows no number",
                                        "QDV_qdmPrintMacro: no button of the group is on"}));
}

// The controls that stay empty on a fresh demo printer, and why.
const std::set<std::string> kEmptyByRule = {
    // The fonts page clears the device-font list's choice until a TrueType face is
    // chosen in the list beside it.
    "1009 2384 QDV_IDC_TTF_CHOICE_DEVICEFONT shows no value",
    // The user's own quality settings: none is saved on a fresh printer.
    "1006 2134 QDV_qdmUserPrintMacro has no entries",
};

// Every page of the document sheet and of the device sheet of a fresh demo printer.
TEST_F(SheetControlsTest, EveryUsableListNumberAndRadioGroupHasEntriesAndAValue) {
    const struct {
        int page;
        bool device;
    } kPages[] = {{1001, false}, {1002, false}, {1003, false}, {1004, false}, {1005, false}, {1006, false},
                  {1010, false}, {1011, true},  {1009, true},  {1008, true},  {1015, true}};
    std::vector<std::string> faults;
    for (const auto& p : kPages) {
        SCOPED_TRACE(p.page);
        std::vector<std::string> args = {"properties", kPrinter, "--page", std::to_string(p.page), "--list"};
        if (p.device) args.insert(args.begin() + 2, "--device");
        auto r = Vdlx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Control> controls = ParseList(r.out);
        EXPECT_FALSE(controls.empty()) << r.out;
        for (const std::string& fault : Faults(controls)) {
            const std::string named = std::to_string(p.page) + " " + fault;
            if (!kEmptyByRule.count(named)) faults.push_back(named);
        }
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace
