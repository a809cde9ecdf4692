// The demo printer's sheet, its statuses and its jobs agree: every value a list of the
// document sheet offers for a setting that a status of the driver API carries, chosen
// in the sheet and kept with OK, is what vdlx settings reads for the status, is among
// the values the status's capabilities list, and is what the job prints.
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/tables.h"
#include "tests/host/devmode_views.h"
#include "tests/host/pjl_words.h"
#include "tests/host/vdlx_run.h"
#include "tests/support/sanitizers.h"

namespace {

using hosttest::Contains;
using hosttest::ItemOfSymbol;
using hosttest::StatusRow;
using hosttest::StatusRows;
using hosttest::VocabularyCommand;
using hosttest::VocabularyText;

constexpr char kPrinter[] = "VDLX Demo Printer";

// A list of the sheet that sets an item a status carries.
struct SheetList {
    std::string page, id, label;
    int item = 0;
    long status = 0;
    std::string switchBox;  // the check box that switches the status's function on ("" none)
    std::string shown;      // the entry shown on a fresh printer
    std::vector<std::string> entries;
    bool greyed = false;  // greyed on a fresh printer: its switch's box lets it act
};

class SheetStatusesTest : public testkit::RootTest {
protected:
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args); }
};

TEST_F(SheetStatusesTest, EveryValueTheSheetOffersIsReadPrintedAndListed) {
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "what is shown, read and printed does not depend on memory";
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    ASSERT_EQ(Vdlx({"printer", "add", kPrinter}).status, 0);
    ASSERT_TRUE(WritePrivateProfileStringW(
        u"VDLXAPI", u"VDLXAPIVer", u"16", (std::u16string(testkit::kDriverVersionDir) + u"\\Semvik.ini").c_str()));
    auto fresh = Vdlx({"settings", kPrinter});
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    const std::map<long, StatusRow> freshRows = StatusRows(fresh.out);

    // The lists of the document sheet's pages, each bound to the status that carries its
    // item.
    std::string listed;
    for (const char* page : {"1002", "1004", "1005", "1006"}) {
        auto sheet = Vdlx({"properties", kPrinter, "--page", page, "--list"});
        ASSERT_EQ(sheet.status, 0) << sheet.err;
        listed += sheet.out;
    }
    int rows = 0;
    const ApiStatusRow* statuses = TblApiStatusRows(&rows);
    std::vector<SheetList> lists;
    std::map<std::string, std::map<int, std::string>> boxes;  // page: item -> check box id
    std::set<int> seen;
    const std::regex control(R"re(^(\d+) "([^"]*)" (QDV_\w+): (drop-down list|list|check box), shown(, greyed)?, value "?([^"]*)"?$)re");
    std::stringstream lines(listed);
    std::string page;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (line.rfind("dialog ", 0) == 0) page = line.substr(7, 4);
        if (!std::regex_match(line, m, control)) continue;
        const int item = ItemOfSymbol(m[3]);
        if (m[4] == "check box") {
            boxes[page][item] = m[1];
            continue;
        }
        std::string entries;
        if (!std::getline(lines, entries) || entries.rfind("    entries: ", 0) != 0) continue;
        // The preset list chooses whole sets of settings, and a print type other than normal
        // asks for its user and password in a dialog of its own.
        if (!item || item == 37 || item == 209 || !seen.insert(item).second) continue;
        for (int i = 0; i < rows; ++i) {
            const ApiStatusRow& s = statuses[i];
            bool watched = false;
            for (uint16_t w : s.watched) watched = watched || w == item;
            if (!watched || !freshRows.count(s.id)) continue;
            lists.push_back({page, m[1], m[2], item, long(s.id), "", m[6], hosttest::QuotedEntries(entries.substr(13)),
                             m[5].matched});
            break;
        }
    }
    for (SheetList& l : lists) {
        for (int i = 0; i < rows; ++i)
            if (statuses[i].id == l.status && boxes[l.page].count(statuses[i].mainItem))
                l.switchBox = boxes[l.page][statuses[i].mainItem];
    }
    // A list greyed until its function is switched on is walked with the switch on; one
    // greyed for another reason is none the user can choose from.
    lists.erase(std::remove_if(lists.begin(), lists.end(),
                               [](const SheetList& l) { return l.greyed && l.switchBox.empty(); }),
                lists.end());
    // The statuses the sheet's lists reach, found from the sheet and the status table.
    std::set<long> reached;
    for (const SheetList& l : lists) reached.insert(l.status);
    for (long status : {2L, 3L, 4L, 7L, 15L, 20L, 21L, 25L, 34L, 51L}) EXPECT_TRUE(reached.count(status)) << status;

    const std::string text = root_ + "/job.txt", job = root_ + "/job.vdlx";
    std::ofstream(text) << "A job\n";
    // What a choice gave: the status's row and the job's header.
    struct Outcome {
        StatusRow row;
        std::string header;
    };
    std::map<std::pair<const SheetList*, size_t>, Outcome> outcomes;
    // Makes choices of entries in one run of the sheet, then reads the statuses and prints.
    const auto choose = [&](const std::vector<std::pair<const SheetList*, size_t>>& choices) {
        std::vector<std::string> args = {"properties", kPrinter};
        for (const auto& [l, entry] : choices) {
            args.insert(args.end(), {"--page", l->page});
            if (!l->switchBox.empty()) args.insert(args.end(), {"--check", l->switchBox + "=on"});
            args.insert(args.end(), {"--pick", l->id + "=" + l->entries[entry]});
        }
        args.push_back("--ok");
        auto chosen = Vdlx(args);
        auto read = Vdlx({"settings", kPrinter});
        // A job is printed where the vocabulary has words to compare it with.
        bool words = false;
        for (const auto& choice : choices) words = words || VocabularyCommand(choice.first->item);
        auto printed = words ? Vdlx({"print", kPrinter, text, "-o", job}) : hosttest::Result{0, "", ""};
        if (chosen.status || read.status || printed.status) {
            ADD_FAILURE() << chosen.err << read.err << printed.err;
            return false;
        }
        const std::map<long, StatusRow> rows = StatusRows(read.out);
        const std::string header = words ? hosttest::PrintedJobHeader(job) : "";
        for (const auto& choice : choices)
            outcomes[choice] = {rows.count(choice.first->status) ? rows.at(choice.first->status) : StatusRow{}, header};
        return true;
    };
    const auto value = [](const StatusRow& row) { return row.value.substr(0, row.value.find(' ')); };
    // Each list is walked from the printer as it was set up, one choice a run of the sheet,
    // and put back after.
    for (const SheetList& l : lists) {
        for (size_t e = 0; e < l.entries.size(); ++e) ASSERT_TRUE(choose({{&l, e}}));
        std::vector<std::string> back = {"properties", kPrinter, "--page", l.page, "--pick", l.id + "=" + l.shown};
        if (!l.switchBox.empty()) back.insert(back.end(), {"--check", l.switchBox + "=off"});
        back.push_back("--ok");
        ASSERT_EQ(Vdlx(back).status, 0);
    }
    std::map<const SheetList*, std::map<std::string, std::string>> valueOf;  // entry -> value read
    std::set<std::string> unlisted;
    for (const auto& [choice, outcome] : outcomes) {
        const SheetList& l = *choice.first;
        const std::string& entry = l.entries[choice.second];
        SCOPED_TRACE(l.label + "=" + entry);
        const StatusRow& row = outcome.row;
        ASSERT_FALSE(row.value.empty());
        const std::string v = value(row);
        valueOf[&l][entry] = v;
        // A value the status's capabilities list, its name the entry's where they name it;
        // a value the driver's PJL vocabulary has no text for cannot be listed.
        std::string command;
        const std::string vocabulary = VocabularyText(l.item, uint32_t(std::stoul(v)), &command);
        if (!row.allowed.empty() && !std::regex_search(", " + row.allowed + ",", std::regex(", " + v + "[ ,]"))) {
            unlisted.insert(l.label + "=" + entry);
            EXPECT_EQ(vocabulary, "") << row.value << " is not among " << row.allowed;
        }
        if (Contains(row.allowed, v + " " + entry)) {
            EXPECT_EQ(row.value.rfind(v + " " + entry, 0), 0u) << row.value;
        }
        // A function switched on by a value other than none, where the fresh printer's value
        // is none.
        if (Contains(row.value, "(switched ") && freshRows.at(l.status).value.rfind("0 ", 0) == 0) {
            EXPECT_EQ(Contains(row.value, "(switched on)"), v != "0") << row.value;
        }
        // The job prints the value's text of the driver's vocabulary.
        if (!vocabulary.empty() && Contains(outcome.header, "@PJL SET " + command + "=") &&
            !Contains(row.value, "(switched off)") && !hosttest::WordedByTheModel(command)) {
            EXPECT_TRUE(Contains(outcome.header, "@PJL SET " + command + "=" + vocabulary + "\r\n")) << outcome.header;
        }
    }
    // The sheet's values outside the lists of outside programs: media and sorting the
    // vocabulary has no word for.
    EXPECT_EQ(unlisted, (std::set<std::string>{"Media type=Thin paper"}));
    // Each entry of a list is a value of its own.
    for (const auto& [l, values] : valueOf) {
        std::set<std::string> distinct;
        for (const auto& [entry, value] : values) distinct.insert(value);
        EXPECT_EQ(distinct.size(), l->entries.size()) << l->label;
    }
}

}  // namespace
