// What a user chooses in the document sheet for a setting that a public DEVMODE field
// holds or carries is what everyone reads after OK: the DEVMODE an application gets as
// the printer's default holds the DEVMODE the sheet kept, the print line and the job say
// its settings, and vdlx settings reads the chosen value for the status carrying the
// setting. The driver once judged the user's kept DEVMODE as it judges its own
// defaults and lost every field the model has no node for (duplex, resolution ...): the
// sheet's choice was read back as the default while the job printed it.
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "data/item_ids.h"
#include "data/tables.h"
#include "tests/host/control_lists.h"
#include "tests/host/devmode_views.h"
#include "tests/host/vdlx_run.h"
#include "tests/support/sanitizers.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Kept";

// A choice of one control as a person makes it, and how vdlx is told.
struct Choice {
    std::string action, argument, what;  // "--pick", "2017=A5", "Paper size=A5"
    std::string entry;                   // a list's entry, "on" or "off" of a check box, a radio's label
    bool on = true;
};

// A control of the document sheet whose setting is a public DEVMODE field or is carried by
// one, with every value it offers.
struct Control {
    std::string page, id, label, kind;
    int item = 0;
    std::set<long> statuses;  // the statuses that watch its item
    std::set<int> fields;     // the public fields (items) its choices move
    std::vector<Choice> choices;
};

// The public fields of the table that carry a dmFields bit, by item.
std::set<int> PublicFieldItems() {
    int count = 0;
    const PublicFieldRule* rules = DmGetPublicFieldRules(&count);
    std::set<int> items;
    for (int i = 0; i < count; ++i)
        if (rules[i].bit) items.insert(rules[i].itemId);
    return items;
}

// The public fields with a dmFields bit whose values differ in two DEVMODEs, by item,
// whether or not either marks them.
std::set<int> FieldsDiffering(const std::string& a, const std::string& b) {
    int count = 0;
    const PublicFieldRule* rules = DmGetPublicFieldRules(&count);
    std::set<int> items;
    for (int i = 0; i < count; ++i) {
        const PublicFieldRule& r = rules[i];
        const size_t bytes = size_t(r.width < 0 ? -r.width : r.width);
        if (r.bit && std::memcmp(a.data() + r.offset, b.data() + r.offset, bytes) != 0) items.insert(r.itemId);
    }
    return items;
}

// A field of the public part as a signed number of its width.
long FieldValue(const std::string& dm, int itemId) {
    int count = 0;
    const PublicFieldRule* rules = DmGetPublicFieldRules(&count);
    const PublicFieldRule& r = rules[itemId - 1];
    const int bytes = r.width < 0 ? -r.width : r.width;
    if (bytes == 2) return *reinterpret_cast<const int16_t*>(dm.data() + r.offset);
    return *reinterpret_cast<const int32_t*>(dm.data() + r.offset);
}

class SheetDevmodeTest : public hosttest::PrinterTest {
protected:
    SheetDevmodeTest() : PrinterTest({kPrinter}) {}

    // The user's kept DEVMODE as this process's spooler reads it once it has heard of the
    // store's change (a write of its own tells it).
    std::string Kept() {
        SetDefaultPrinterW(name_.c_str());
        return hosttest::PrinterDevmode(kPrinter, 9);
    }
    // Puts the user's kept DEVMODE back as it was.
    void Restore(const std::string& dm) {
        hosttest::StoreUserDevmode(root_, "KEPT", dm);
        SetDefaultPrinterW(name_.c_str());
    }

    std::u16string name_ = u"Kept";
};

TEST_F(SheetDevmodeTest, EveryValueOfASettingADevmodeFieldCarriesIsKeptHandedOutReadAndPrinted) {
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "what is kept, read and printed does not depend on memory";
    const std::set<int> publicItems = PublicFieldItems();
    int statusCount = 0;
    const ApiStatusRow* statusTable = TblApiStatusRows(&statusCount);
    auto statusesOf = [&](int item) {
        std::set<long> ids;
        for (int i = 0; i < statusCount; ++i)
            for (uint16_t w : statusTable[i].watched)
                if (w && w == item) ids.insert(statusTable[i].id);
        return ids;
    };

    // The sheet's pages, as the sheet names them when asked for one it lacks.
    const hosttest::Result none = Vdlx({"properties", kPrinter, "--page", "9", "--list"});
    std::vector<std::string> pages;
    const std::regex pageName(R"((\d+) \()");
    for (auto it = std::sregex_iterator(none.err.begin(), none.err.end(), pageName); it != std::sregex_iterator(); ++it)
        pages.push_back((*it)[1]);
    ASSERT_GE(pages.size(), 5u) << none.err;

    // Every usable list, check box and radio group of the pages that sets an item a status
    // watches or a public field; the preset list chooses whole sets of settings, and a print
    // type other than normal asks for its user and password in a dialog of its own.
    std::vector<Control> candidates;
    std::set<std::pair<std::string, int>> seen;  // page, item
    for (const std::string& page : pages) {
        const hosttest::Result listed = Vdlx({"properties", kPrinter, "--page", page, "--list"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        for (const hosttest::ListedDialog& dialog : hosttest::ParseLists(listed.out)) {
            for (const hosttest::ListedControl& c : dialog.controls) {
                const int item = hosttest::ItemOfSymbol(c.symbol);
                const bool list = c.kind == "drop-down list" || c.kind == "list";
                const bool box = c.kind == "check box", radio = c.kind == "radio button";
                if (!c.usable || !item || item == 37 || item == 209 || !(list || box || radio)) continue;
                if (!publicItems.count(item) && statusesOf(item).empty()) continue;
                const std::string id = std::to_string(c.id);
                if (radio) {
                    // A radio group is one control; each button is one of its values.
                    Control* group = nullptr;
                    for (Control& k : candidates)
                        if (k.page == page && k.item == item) group = &k;
                    if (!group) {
                        candidates.push_back({page, id, c.label, c.kind, item, statusesOf(item), {}, {}});
                        group = &candidates.back();
                    }
                    group->choices.push_back({"--click", id, group->label + "=" + c.label, c.label, c.value == "on"});
                    continue;
                }
                if (!seen.insert({page, item}).second) continue;
                Control k{page, id, c.label, c.kind, item, statusesOf(item), {}, {}};
                if (box) {
                    for (const char* state : {"on", "off"})
                        k.choices.push_back(
                            {"--check", id + "=" + state, c.label + "=" + state, state, c.value == state});
                } else {
                    for (const std::string& entry : c.entryTexts)
                        k.choices.push_back({"--pick", id + "=" + entry, c.label + "=" + entry, entry,
                                             c.value == entry || c.value == "\"" + entry + "\""});
                }
                candidates.push_back(k);
            }
        }
    }
    ASSERT_FALSE(candidates.empty());

    // A run of the sheet that makes the choices and presses OK.
    using Choices = std::vector<std::pair<const Control*, const Choice*>>;
    auto run = [&](const Choices& choices) {
        std::vector<std::string> args = {"properties", kPrinter};
        for (const auto& [k, c] : choices) args.insert(args.end(), {"--page", k->page, c->action, c->argument});
        args.push_back("--ok");
        return Vdlx(args);
    };
    // Controls that one run of the sheet may set together: they share no item or status,
    // and neither moves the other's field.
    auto touch = [](const Control& a, const Control& b) {
        for (long id : a.statuses)
            if (b.statuses.count(id)) return true;
        return a.item == b.item || a.fields.count(b.item) || b.fields.count(a.item);
    };
    // The choices in runs of choices that do not touch each other, in the order given.
    auto batches = [&](Choices queue) {
        std::vector<Choices> runs;
        while (!queue.empty()) {
            Choices round, rest;
            for (const auto& q : queue) {
                const bool free =
                    std::none_of(round.begin(), round.end(), [&](const auto& r) { return touch(*r.first, *q.first); });
                (free ? round : rest).push_back(q);
            }
            runs.push_back(round);
            queue = rest;
        }
        return runs;
    };

    // The driver's module stays loaded for the test's own calls.
    HANDLE keeper = nullptr;
    ASSERT_TRUE(OpenPrinterW(name_.data(), &keeper, nullptr));
    ASSERT_GT(DocumentPropertiesW(nullptr, keeper, name_.data(), nullptr, nullptr, 0), 0);
    // Which controls a public field holds or carries: those whose item is one, and those of
    // which a value moves one in the DEVMODE OK keeps. Each run of the sheet starts from the
    // printer as it was set up; a run of several choices that moves a field, or that a
    // conflict of its choices cancels, is made again one choice at a time to tell which.
    ASSERT_EQ(Vdlx({"properties", kPrinter, "--ok"}).status, 0);
    const std::string initial = Kept();
    ASSERT_GE(initial.size(), sizeof(DEVMODEW));
    auto moved = [&](const Choices& choices, std::set<int>* fields) {
        Restore(initial);
        const hosttest::Result r = run(choices);
        if (r.status == 0) *fields = FieldsDiffering(initial, Kept());
        return r;
    };
    Choices trials;
    for (Control& k : candidates) {
        if (publicItems.count(k.item)) k.fields.insert(k.item);
        for (const Choice& c : k.choices)
            if (!publicItems.count(k.item) && !c.on) trials.push_back({&k, &c});
    }
    // Halves such a run until each part moves nothing or is one choice; a control found
    // once is tried no more.
    std::map<const Control*, std::set<int>> found;
    std::function<void(const Choices&)> tell = [&](const Choices& round) {
        Choices open;
        for (const auto& choice : round)
            if (!found.count(choice.first)) open.push_back(choice);
        if (open.empty()) return;
        std::set<int> fields;
        const hosttest::Result r = moved(open, &fields);
        if (r.status == 0 && fields.empty()) return;
        if (open.size() == 1) {
            EXPECT_EQ(r.status, 0) << open.front().second->what << ": " << r.err;
            if (r.status == 0) found[open.front().first] = fields;
            return;
        }
        const auto half = open.begin() + std::ptrdiff_t(open.size() / 2);
        tell(Choices(open.begin(), half));
        tell(Choices(half, open.end()));
    };
    for (const Choices& round : batches(trials)) tell(round);
    std::vector<Control> controls;
    for (Control& k : candidates) {
        k.fields.insert(found[&k].begin(), found[&k].end());
        if (!k.fields.empty()) controls.push_back(k);
    }
    // The settings the demo's fields carry are all found: source, paper, orientation,
    // media, duplex, resolution and colour.
    std::set<int> reached;
    for (const Control& k : controls) reached.insert(k.fields.begin(), k.fields.end());
    for (int field : {7, 8, 13, 14, 15, 16, 29}) EXPECT_TRUE(reached.count(field)) << "field of item " << field;

    // Every value of each such control, in batches; a setting that several pages show is
    // walked through every value on the first and chosen on the others with a value other
    // than the one they show.
    Choices queue;
    std::set<int> walked;
    for (const Control& k : controls) {
        const bool first = walked.insert(k.item).second;
        for (const Choice& c : k.choices)
            if (first || !c.on) {
                queue.push_back({&k, &c});
                if (!first) break;
            }
    }
    const std::string text = root_ + "/job.txt", job = root_ + "/job.vdlx";
    std::ofstream(text) << "A job\n";
    Choices alone;  // choices to judge on their own
    // The fields a job header prints (copies, orientation, resolution, colour, duplex,
    // collation): a job is printed where a choice moves one of them.
    const std::set<int> printedFields = {QDV_dmOrientation, QDV_dmCopies, QDV_dmPrintQuality,
                                         QDV_dmColor,       QDV_dmDuplex, QDV_dmCollate};
    // Runs the choices from the printer as it was set up, then reads what each party holds;
    // a choice not read back as made in a batch is made again on its own.
    auto judge = [&](const Choices& round, bool batched) {
        Restore(initial);
        const hosttest::Result chosen = run(round);
        EXPECT_EQ(chosen.status, 0) << chosen.err;
        const std::string& boxes = chosen.err;
        const std::string kept = Kept();
        const std::string app = hosttest::AppDevmode(kPrinter);
        const hosttest::Result read = Vdlx({"settings", kPrinter});
        bool print = false;
        for (const auto& [k, c] : round)
            for (int field : k->fields) print = print || printedFields.count(field);
        const hosttest::Result printed =
            print ? Vdlx({"print", kPrinter, text, "-o", job}) : hosttest::Result{0, "", ""};
        std::string what;
        for (const auto& [k, c] : round) what += " " + c->what;
        SCOPED_TRACE(what);
        if (app.size() < sizeof(DEVMODEW) || read.status || printed.status) {
            ADD_FAILURE() << read.err << printed.err;
            return;
        }
        // The DEVMODE an application gets holds the values OK kept.
        EXPECT_EQ(FieldsDiffering(kept, app), std::set<int>())
            << "the default DEVMODE is not the DEVMODE the sheet kept";
        DEVMODEW dm;
        std::memcpy(&dm, app.data(), sizeof dm);
        if (print) {
            // The print line and the job say that DEVMODE's settings; the job's colour mode
            // names the colour mode chosen, black and white where the DEVMODE's colour is.
            const std::string line = printed.out.substr(0, printed.out.find('\n'));
            EXPECT_TRUE(Contains(line, dm.dmOrientation == DMORIENT_LANDSCAPE ? ", landscape, " : ", portrait, "))
                << line;
            EXPECT_TRUE(
                Contains(line, ", " + std::to_string(dm.dmCopies) + (dm.dmCopies == 1 ? " copy, " : " copies, ")))
                << line;
            EXPECT_EQ(Contains(line, ", one-sided, "), dm.dmDuplex == DMDUP_SIMPLEX) << line << "\ndmDuplex "
                                                                                    << dm.dmDuplex;
            const std::string header = hosttest::PrintedJobHeader(job);
            const std::regex colour("COLORMODE=[^\n]*");
            EXPECT_EQ(std::regex_replace(hosttest::HeaderOf(header), colour, ""),
                      std::regex_replace(hosttest::HeaderOf(dm), colour, ""));
            EXPECT_EQ(Contains(header, "COLORMODE=MONO"), dm.dmColor == DMCOLOR_MONOCHROME) << header;
        }
        // A status whose item is a public field reads that DEVMODE's value.
        const std::map<long, hosttest::StatusRow> rows = hosttest::StatusRows(read.out);
        for (int i = 0; i < statusCount; ++i) {
            const ApiStatusRow& s = statusTable[i];
            if (!rows.count(s.id) || !publicItems.count(s.mainItem)) continue;
            const std::string& value = rows.at(s.id).value;
            EXPECT_EQ(value.substr(0, value.find(' ')), std::to_string(FieldValue(app, s.mainItem)))
                << "status " << s.id << " reads " << value;
        }
        // Each choice is read back as made by the status carrying its item: the entry the
        // status's values name, a switch that the box turns on or off.
        for (const auto& [k, c] : round) {
            std::vector<std::string> misses;
            for (long id : k->statuses) {
                if (!rows.count(id)) continue;
                const hosttest::StatusRow& row = rows.at(id);
                const std::string literal =
                    std::regex_replace(c->entry, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
                const std::regex named("(?:^|, )(-?\\d+) " + literal + "(?:,|$)");
                std::smatch m;
                if (!c->entry.empty() && std::regex_search(row.allowed, m, named) &&
                    row.value.rfind(m[1].str() + " " + c->entry, 0) != 0)
                    misses.push_back("status " + std::to_string(id) + " reads " + row.value);
                const int item = k->item;
                const bool main = std::any_of(statusTable, statusTable + statusCount, [&](const ApiStatusRow& s) {
                    return s.id == id && s.mainItem == item;
                });
                if (k->kind == "check box" && main && Contains(row.value, "(switched ") &&
                    Contains(row.value, "(switched on)") != (c->entry == "on"))
                    misses.push_back("status " + std::to_string(id) + " reads " + row.value);
            }
            if (misses.empty()) continue;
            if (batched) {
                alone.push_back({k, c});
                continue;
            }
            ADD_FAILURE() << c->what << ": " << misses.front() << (boxes.empty() ? "" : "\nboxes: " + boxes);
        }
    };
    for (const Choices& round : batches(queue)) judge(round, round.size() > 1);
    for (const auto& choice : alone) judge({choice}, false);
    ClosePrinter(keeper);
}

}  // namespace
