// The sweep of the demo printer's document sheet: every usable control of every page
// takes every value it offers, from a fresh printer and from each state the model's
// rules and job-header scripts read (found in the compiled model: the comparisons its
// programs make, and which change of the sheet makes each of them hold). Each change
// is listed on its page as it stands, kept with OK and listed again on the page opened
// anew: the two lists are the same, and the job then printed carries what the page
// shows. A change that leaves the job as it was stands in the table of such controls,
// whose reasons the sweep checks.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings/settings.h"
#include "common/settings/stg_ui_strings.h"
#include "tests/host/model_rules.h"
#include "tests/host/sheet_bench.h"
#include "tests/support/sanitizers.h"

namespace {

using hosttest::ListedControl;
using hosttest::ListedDialog;

constexpr char kPrinter[] = "Sweep";
constexpr WORD kDocumentPages[] = {1001, 1002, 1003, 1004, 1005, 1006, 1010};
// The device sheet's page of installed options and trays' paper and media.
constexpr WORD kDevicePage = 1011;

// One change a person makes on a page.
struct Change {
    WORD page = 0;
    int control = 0;
    std::string symbol;  // the control's symbol name
    std::string name;    // "1004 2066 "Output tray" = Upper tray", for messages
    host::SheetAction action;
};

host::SheetAction Act(host::SheetAction::Kind kind, int control, const std::string& text = "") {
    host::SheetAction a;
    a.kind = kind;
    a.control = WORD(control);
    a.text = text;
    return a;
}

const host::SheetAction kList = Act(host::SheetAction::List, 0);
// The device page's Default: the factory's options and trays.
const host::SheetAction kDeviceDefault = Act(host::SheetAction::Click, 2176);

std::string Unquoted(const std::string& value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"' ? value.substr(1, value.size() - 2)
                                                                            : value;
}

bool NumberText(const std::string& value) {
    const std::string v = Unquoted(value);
    return !v.empty() && (std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '-');
}

std::string Key(WORD page, int control) { return std::to_string(page) + " " + std::to_string(control); }

// Every change a person can make with the usable controls of the page as listed: each
// entry of a list that is not the one shown, a check box turned over, a radio button
// that is off turned on, the two ends of a number field (typed beyond them), a text
// typed into a text field and a button pressed.
std::vector<Change> ChangesOf(WORD page, const ListedDialog& dialog) {
    std::vector<Change> changes;
    for (const ListedControl& c : dialog.controls) {
        if (!c.usable || c.id < 10) continue;
        auto add = [&](host::SheetAction action, const std::string& what) {
            changes.push_back({page, c.id, c.symbol, Key(page, c.id) + " \"" + c.label + "\" " + what, action});
        };
        if (c.kind == "drop-down list" || c.kind == "list") {
            for (const std::string& entry : c.entryTexts)
                if ("\"" + entry + "\"" != c.value) add(Act(host::SheetAction::Pick, c.id, entry), "= " + entry);
        } else if (c.kind == "check box") {
            const std::string to = c.value == "on" ? "off" : "on";
            add(Act(host::SheetAction::Check, c.id, to), to);
        } else if (c.kind == "radio button") {
            if (c.value != "on") add(Act(host::SheetAction::Check, c.id, "on"), "on");
        } else if (c.kind == "text field") {
            if (NumberText(c.value)) {
                for (const char* n : {"0", "99999"}) add(Act(host::SheetAction::Type, c.id, n), std::string("= ") + n);
            } else {
                add(Act(host::SheetAction::Type, c.id, "Swept"), "= Swept");
            }
        } else if (c.kind == "button") {
            add(Act(host::SheetAction::Click, c.id), "pressed");
        }
    }
    return changes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The lines that differ between two lists of one page, "shown ... / kept ...".
std::string ListDifference(const std::string& shown, const std::string& kept) {
    const std::vector<std::string> a = Lines(shown), b = Lines(kept);
    std::string diff;
    for (size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
        const std::string x = k < a.size() ? a[k] : "", y = k < b.size() ? b[k] : "";
        if (x != y) diff += "\n    shown " + x + "\n    kept  " + y;
    }
    return diff;
}

// A page's list as a person sees its settings, without its favourite selector and the
// favourite's name (Default sets the page's settings back, not the favourite chosen).
std::string WithoutFavourite(const std::string& list) {
    std::string kept;
    bool favourite = false;
    for (const std::string& line : Lines(list)) {
        if (line.rfind("    ", 0) != 0)
            favourite = hosttest::Contains(line, " QDV_qdmPresetNo:") || hosttest::Contains(line, " QDV_wdmPresetName:");
        if (!favourite) kept += line + "\n";
    }
    return kept;
}

// Why a change of a control leaves the job as it was, keyed "page control"; each reason
// is checked by the sweep.
enum class Why {
    // The value prints what the value it replaced prints: the model gives both the same
    // job-header line (the right edge binds on the long edge as the left edge does).
    PrintsAsTheValueBefore,
    // A favourite's name: the name typed is the one Save gives the favourite it saves,
    // and the page shows the chosen favourite's name again when it opens.
    NamesTheFavouriteSaved,
    // Default of a page: the page's settings go back to a fresh printer's, and those of
    // the other pages stay; a fresh printer's page stays as it is.
    SetsThePageBack,
    // Default of the favourites page: the favourite "Standard", which holds a fresh
    // printer's settings, is loaded.
    LoadsTheStandardFavourite,
    // The button asks the printer's device for its options, and tells when it cannot be
    // reached.
    AsksTheDevice,
    // The job-header scripts print the setting under conditions the settings do not meet
    // now (the user id with a job type other than normal print).
    PrintedUnderOtherSettings,
    // A choice kept for a switch that is off: once the switch is on, each choice prints
    // (the stamp chosen, which Edit and Delete work on meanwhile).
    PrintsOnceSwitchedOn,
};
struct Reason {
    Why why;
    // NamesTheFavouriteSaved: the presses that save; PrintsOnceSwitchedOn: the switch.
    std::vector<host::SheetAction> actions;
};
const std::map<std::string, Reason> kUnprinted = {
    {"1001 2408",
     {Why::NamesTheFavouriteSaved,
      {Act(host::SheetAction::Click, 2003), Act(host::SheetAction::Click, 11111), Act(host::SheetAction::Ok, 0)}}},
    {"1002 2388", {Why::NamesTheFavouriteSaved, {Act(host::SheetAction::Click, 2038), Act(host::SheetAction::Ok, 0)}}},
    {"1003 2389", {Why::NamesTheFavouriteSaved, {Act(host::SheetAction::Click, 2080), Act(host::SheetAction::Ok, 0)}}},
    {"1004 2390", {Why::NamesTheFavouriteSaved, {Act(host::SheetAction::Click, 2097), Act(host::SheetAction::Ok, 0)}}},
    {"1005 2391", {Why::NamesTheFavouriteSaved, {Act(host::SheetAction::Click, 2115), Act(host::SheetAction::Ok, 0)}}},
    {"1001 2034", {Why::LoadsTheStandardFavourite, {}}},
    {"1003 2093", {Why::SetsThePageBack, {}}},
    {"1004 2107", {Why::SetsThePageBack, {}}},
    {"1005 2113", {Why::SetsThePageBack, {}}},
    {"1006 2137", {Why::SetsThePageBack, {}}},
    {"1010 2160", {Why::AsksTheDevice, {}}},
    {"1002 2044", {Why::PrintsAsTheValueBefore, {}}},
    {"1004 2059", {Why::PrintsAsTheValueBefore, {}}},
    {"1010 2241", {Why::PrintedUnderOtherSettings, {}}},
    {"1003 2089", {Why::PrintsOnceSwitchedOn, {Act(host::SheetAction::Check, 2088, "on")}}},
};

// What the sweep saw of one change.
struct Outcome {
    std::string failure;        // the host gave up (an action opened a dialog, or could not be done)
    std::string shown, kept;    // the page after the change, and opened again after OK
    std::string job;            // the job printed after OK
    std::string devmode;        // the user's DEVMODE after OK
    std::vector<std::string> boxes;
};

// The model's view of a change: the settings bound to the sheet's controls, their
// options' texts and the job-header lines they print.
class ModelView {
public:
    explicit ModelView(HANDLE printer) {
        StgFlushContextCache(1);
        ctx_ = StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_UI, 0, nullptr);
    }
    ~ModelView() {
        if (ctx_) StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
    }
    SettingsContext* ctx() const { return ctx_; }

    // The job-header line a control's value prints: for a list the option whose text the
    // list shows, for a check box its state, for a radio button (on) the option its label
    // names. "" when the model gives the value no line of its own.
    std::string PrintedLine(const ListedControl& c, WORD* item) const {
        const ItemSymbol* symbol = StgFindSymbol(c.symbol.c_str());
        *item = symbol ? symbol->item : 0;
        const BYTE* node = symbol ? MdlFindNodeByKey(SHORT(symbol->key), ctx_) : nullptr;
        if (!node) return "";
        std::string before, after;
        if (const BYTE* texts = MdlNodeCommands(node)) {
            if (const BYTE* b = MdlGetLink(texts, 0)) before = reinterpret_cast<const char*>(b);
            if (const BYTE* a = MdlGetLink(texts, 8)) after = reinterpret_cast<const char*>(a);
        }
        const WORD kind = MdlKindOf(MdlNodeKindWord(node));
        std::string command;
        if (kind == MDL_KIND_BOOLEAN && c.kind == "check box") {
            const BYTE* value = MdlNodeData(node);
            const BYTE* text = value ? MdlGetLink(value, c.value == "on" ? 8 : 16) : nullptr;
            if (!text) return "";
            command = reinterpret_cast<const char*>(text);
        } else if (MdlIsListKind(MdlNodeKindWord(node))) {
            const std::string wanted = c.kind == "radio button" ? (c.value == "on" ? c.label : "") : Unquoted(c.value);
            if (wanted.empty()) return "";
            for (const BYTE* o = MdlNodeData(node); o; o = MdlOptionNext(o)) {
                WCHAR text[STG_TEXT_CCH] = {};
                StgLoadUiString(ctx_, MdlOptionValue(o), text, STG_TEXT_CCH, 1);
                if (testkit::Utf8(text) != wanted) continue;
                if (!MdlOptionCommand(o) || !*MdlOptionCommand(o)) return "";
                command = MdlOptionCommand(o);
                break;
            }
            if (command.empty()) return "";
        } else {
            return "";
        }
        return FirstLine(before + command + after);
    }

    // Whether a job-header script prints the setting under some condition.
    bool PrintedSomewhere(WORD item) const { return item && printed_.count(item); }
    void KnowPrinted(const std::set<WORD>& printed) { printed_ = printed; }

private:
    std::set<WORD> printed_;

    // The first line of a command text whose <hh> pairs stand for bytes.
    static std::string FirstLine(const std::string& text) {
        std::string line;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' || text[i] == '\n') break;
            if (text[i] == '<') {
                const size_t end = text.find('>', i);
                if (end == std::string::npos) break;
                const std::string hex = text.substr(i + 1, end - i - 1);
                if (hex.rfind("0D", 0) == 0 || hex.rfind("0A", 0) == 0) break;
                for (size_t k = 0; k + 1 < hex.size(); k += 2) line += char(std::stoi(hex.substr(k, 2), nullptr, 16));
                i = end;
                continue;
            }
            line += text[i];
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line;
    }

    SettingsContext* ctx_ = nullptr;
};

// The faults the sweep found, by kind; each is reported with every case named.
struct Faults {
    std::vector<std::string> untaken, notKept, unprinted, otherwise, unchecked;

    void Report() const {
        Report("changes the sheet does not take", untaken);
        Report("changes that OK does not keep as the page shows them", notKept);
        Report("changes of the page that leave the job as it was", unprinted);
        Report("changes whose job does not print what the page shows", otherwise);
        Report("reasons for an unchanged job that do not hold", unchecked);
    }

private:
    static void Report(const std::string& what, const std::vector<std::string>& faults) {
        if (faults.empty()) return;
        std::string text;
        for (const std::string& f : faults) text += "\n  " + f;
        ADD_FAILURE() << faults.size() << " " << what << ":" << text;
    }
};

// The sweep of one printer's document sheet, step by step.
class Sweep {
public:
    Sweep(hosttest::SheetBench& bench, HANDLE printer, const ModelView& model, const hosttest::ModelRules& rules)
        : bench_(bench), printer_(printer), model_(model), rules_(rules) {}

    const Faults& faults() const { return faults_; }

    // Every change of every page, from a fresh printer.
    void FromAFreshPrinter() {
        for (WORD page : kDocumentPages) {
            const hosttest::Visit v = bench_.Open(false, page, {kList}, false);
            ASSERT_EQ(v.failure, "");
            ASSERT_EQ(v.lists.size(), 1u);
            freshPages_[page] = v.lists[0];
            for (const Change& c : ChangesOf(page, hosttest::ParseLists(v.lists[0]).at(0))) changes_.push_back(c);
        }
        freshJob_ = bench_.Job();
        for (size_t i = 0; i < changes_.size(); ++i) {
            freshIndex_[changes_[i].name] = i;
            fresh_.push_back(Try("", changes_[i]));
            if (Taken("", changes_[i], fresh_.back()))
                Judge("", changes_[i], freshPages_[changes_[i].page], freshJob_, fresh_.back());
        }
    }

    // The states the rules read: the atoms of the rules and script blocks that a change of
    // the sheet moves, each set of them made by the first change that moves it.
    void FindTheStates() {
        const Seen freshSeen = See("");
        std::vector<Seen> seen(changes_.size());
        for (size_t i = 0; i < changes_.size(); ++i) {
            if (!fresh_[i].failure.empty()) continue;
            seen[i] = See(fresh_[i].devmode);
            for (size_t k = 0; k < items_.size(); ++k)
                if (seen[i].values[k] != freshSeen.values[k]) setBy_[changes_[i].control].insert(items_[k]);
        }
        // The atoms the sheet can move: those of the rules of settings it sets, of rules
        // that set settings and of the scripts' blocks.
        std::set<WORD> sheetSets;
        for (const auto& entry : setBy_) sheetSets.insert(entry.second.begin(), entry.second.end());
        std::vector<bool> moving(rules_.atoms().size(), false);
        for (const hosttest::RuleFacts& r : rules_.rules())
            if (sheetSets.count(r.item) || !r.writes.empty() || !r.prints.empty())
                for (size_t a : r.reads) moving[a] = true;
        flipped_.resize(changes_.size());
        for (size_t i = 0; i < changes_.size(); ++i) {
            if (seen[i].held.empty()) continue;
            for (size_t a = 0; a < moving.size(); ++a)
                if (moving[a] && seen[i].held[a] != freshSeen.held[a]) flipped_[i].insert(a);
            flippedBy_[changes_[i].control].insert(flipped_[i].begin(), flipped_[i].end());
            if (!flipped_[i].empty()) states_.emplace(flipped_[i], i);
        }
    }

    // From each state, every page's changes whose rules read what the state moves, and
    // those of controls the state frees.
    void FromEachState() {
        for (const auto& [moved, si] : states_) {
            const Change& reach = changes_[si];
            for (WORD page : kDocumentPages) {
                bench_.PutUserDevmode(fresh_[si].devmode);
                const hosttest::Visit v = bench_.Open(false, page, {kList}, false);
                ASSERT_EQ(v.lists.size(), 1u) << v.failure;
                for (const Change& c : ChangesFrom(page, v.lists[0], moved)) {
                    const Outcome o = Try(fresh_[si].devmode, c);
                    if (Taken(reach.name, c, o)) Judge(reach.name, c, v.lists[0], fresh_[si].job, o);
                }
            }
        }
    }

    // The device sheet's installed options and trays are states the rules read as well:
    // each change of its page that turns over what the rules read is a state, from which
    // the document pages' changes related to it are swept as from the document's own;
    // the page's Default then takes the printer back to a fresh one. (The device page
    // itself is walked by the walk of the device sheet.)
    void FromEachDeviceState() {
        const hosttest::Visit freshDevice = bench_.Open(true, kDevicePage, {kList}, false);
        ASSERT_EQ(freshDevice.lists.size(), 1u) << freshDevice.failure;
        bench_.PutUserDevmode("");
        const Seen freshSeen = See("");
        std::set<std::set<size_t>> tried;
        for (const Change& c : ChangesOf(kDevicePage, hosttest::ParseLists(freshDevice.lists[0]).at(0))) {
            bench_.PutUserDevmode("");
            const hosttest::Visit made = bench_.Open(true, kDevicePage, {c.action, kList}, true);
            if (!made.failure.empty() || made.lists.size() != 1) {
                Outcome o;
                o.failure = made.failure.empty() ? "no list" : made.failure;
                o.boxes = made.boxes;
                Taken("", c, o);
                continue;
            }
            const Seen seen = See("");
            std::set<size_t> moved;
            for (size_t a = 0; a < seen.held.size() && a < freshSeen.held.size(); ++a)
                if (seen.held[a] != freshSeen.held[a]) moved.insert(a);
            if (!moved.empty() && tried.insert(moved).second) {
                const std::string stateJob = bench_.Job();
                for (WORD page : kDocumentPages) {
                    bench_.PutUserDevmode("");
                    const hosttest::Visit v = bench_.Open(false, page, {kList}, false);
                    ASSERT_EQ(v.lists.size(), 1u) << v.failure;
                    for (const Change& d : ChangesFrom(page, v.lists[0], moved)) {
                        const Outcome o = Try("", d);
                        if (Taken(c.name, d, o)) Judge(c.name, d, v.lists[0], stateJob, o);
                    }
                }
            }
            // Default, and what it leaves (the feed of the tray) set as it was.
            std::vector<host::SheetAction> undo = {kDeviceDefault};
            const std::vector<ListedDialog> state = hosttest::ParseLists(made.lists[0]);
            const std::vector<ListedDialog> fresh = hosttest::ParseLists(freshDevice.lists[0]);
            for (const ListedControl& f : fresh.at(0).controls) {
                const ListedControl* now = state.at(0).Find(f.id);
                if (!now || now->value == f.value || !f.usable) continue;
                if (f.kind == "radio button" && f.value == "on")
                    undo.push_back(Act(host::SheetAction::Check, f.id, "on"));
                else if (f.kind == "check box")
                    undo.push_back(Act(host::SheetAction::Check, f.id, f.value));
            }
            undo.push_back(kList);
            const hosttest::Visit back = bench_.Open(true, kDevicePage, undo, true);
            ASSERT_EQ(back.failure, "");
            ASSERT_EQ(ListDifference(back.lists.at(0), freshDevice.lists[0]), "") << "after " << c.name;
        }
        bench_.PutUserDevmode("");
    }

    // Default sets a page back: from the first state made on its page, and from its first
    // change that a job shows, Default shows the fresh printer's page, OK keeps it and the
    // job is a fresh printer's; the favourite a change took away is not chosen again.
    // From a state made on another page it leaves the job as it was. The favourites
    // page's Default loads "Standard": from a state made anywhere, a fresh printer's page
    // and job.
    void CheckDefaults() {
        std::map<WORD, std::vector<size_t>> madeOn;
        for (const auto& [moved, si] : states_)
            if (madeOn[changes_[si].page].empty()) madeOn[changes_[si].page].push_back(si);
        std::set<WORD> printedOn;
        for (size_t i = 0; i < changes_.size(); ++i) {
            if (!fresh_[i].failure.empty() || fresh_[i].job == freshJob_ || printedOn.count(changes_[i].page) ||
                kUnprinted.count(Key(changes_[i].page, changes_[i].control)))
                continue;
            printedOn.insert(changes_[i].page);
            auto& on = madeOn[changes_[i].page];
            if (std::find(on.begin(), on.end(), i) == on.end()) on.push_back(i);
        }
        for (const auto& [key, reason] : kUnprinted) {
            const bool standard = reason.why == Why::LoadsTheStandardFavourite;
            if (reason.why != Why::SetsThePageBack && !standard) continue;
            const WORD page = WORD(std::stoi(key));
            const int button = std::stoi(key.substr(key.find(' ') + 1));
            if (madeOn[page].empty()) faults_.unchecked.push_back(key + ": no change of the page to set back");
            std::vector<std::pair<size_t, bool>> from;  // a change, and whether it was made on the page
            for (size_t si : madeOn[page]) from.emplace_back(si, true);
            for (const auto& [other, made] : madeOn)
                if (other != page && !made.empty()) {
                    from.emplace_back(made.front(), false);
                    break;
                }
            for (const auto& [si, here] : from) {
                const Change press{page, button, "", key + " Default pressed", Act(host::SheetAction::Click, button)};
                const Outcome o = Try(fresh_[si].devmode, press);
                const std::string after = "after " + changes_[si].name + ": " + press.name;
                if (!o.failure.empty()) {
                    faults_.unchecked.push_back(after + ": " + o.failure);
                    continue;
                }
                if (!here && !standard) {
                    if (o.job != fresh_[si].job) faults_.unchecked.push_back(after + ": another page's setting set back");
                    continue;
                }
                const std::string freshPage = WithoutFavourite(freshPages_[page]);
                if (const std::string diff = ListDifference(WithoutFavourite(o.shown), freshPage); !diff.empty())
                    faults_.unchecked.push_back(after + ": Default shows another page than a fresh printer's" + diff);
                if (const std::string diff = ListDifference(WithoutFavourite(o.kept), freshPage); !diff.empty())
                    faults_.unchecked.push_back(after + ": OK keeps another page than a fresh printer's" + diff);
                if (o.job != freshJob_) faults_.unchecked.push_back(after + ": not a fresh printer's job");
                for (const ListedDialog& d : hosttest::ParseLists(o.shown))
                    for (const ListedControl& c : d.controls)
                        if (!standard && c.symbol == "QDV_qdmPresetNo" && c.kind == "drop-down list" &&
                            c.value != "none chosen")
                            faults_.unchecked.push_back(after + ": Default chooses the favourite " + c.value + " again");
            }
        }
    }

    // The other reasons of the table: the device's options are asked for (with no device
    // to ask, the user is told so); a favourite's name typed and saved is the name the
    // page's favourites list offers; a choice kept for a switch prints once it is on.
    void CheckTheOtherReasons() {
        for (const auto& [key, reason] : kUnprinted) {
            const WORD page = WORD(std::stoi(key));
            const int control = std::stoi(key.substr(key.find(' ') + 1));
            if (reason.why == Why::AsksTheDevice) {
                bench_.PutUserDevmode("");
                const hosttest::Visit v = bench_.Open(false, page, {Act(host::SheetAction::Click, control)}, false);
                bool told = false;
                for (const std::string& box : v.boxes)
                    told = told || hosttest::Contains(box, "The printer cannot be reached.");
                if (!told) faults_.unchecked.push_back(key + ": nothing told");
            } else if (reason.why == Why::NamesTheFavouriteSaved) {
                bench_.PutUserDevmode("");
                const std::string named = "Named on " + std::to_string(page);
                std::vector<host::SheetAction> actions = {Act(host::SheetAction::Type, control, named)};
                actions.insert(actions.end(), reason.actions.begin(), reason.actions.end());
                actions.push_back(kList);
                const hosttest::Visit v = bench_.Open(false, page, actions, false);
                bool offered = false;
                for (const ListedDialog& d : hosttest::ParseLists(v.lists.empty() ? "" : v.lists.back()))
                    for (const ListedControl& c : d.controls)
                        if (c.symbol == "QDV_qdmPresetNo")
                            offered = offered || std::count(c.entryTexts.begin(), c.entryTexts.end(), named) > 0;
                if (!offered)
                    faults_.unchecked.push_back(key + ": no favourite \"" + named + "\" listed" +
                                                (v.failure.empty() ? "" : " (" + v.failure + ")"));
            } else if (reason.why == Why::PrintsOnceSwitchedOn) {
                const Change on{page, reason.actions.at(0).control, "", key + " switched on", reason.actions.at(0)};
                const Outcome switched = Try("", on);
                if (!switched.failure.empty()) {
                    faults_.unchecked.push_back(key + ": " + switched.failure);
                    continue;
                }
                for (const Change& c : changes_) {
                    if (c.page != page || c.control != control) continue;
                    const Outcome o = Try(switched.devmode, c);
                    if (!o.failure.empty() || o.job == switched.job)
                        faults_.unchecked.push_back("after " + on.name + ": " + c.name + " leaves the job as it was " +
                                                    o.failure);
                }
            }
        }
    }

private:
    // The rules' view of the settings a DEVMODE holds: which atoms hold, and the value of
    // each setting (in the order of items_).
    struct Seen {
        std::string held;
        std::vector<uint64_t> values;
    };

    SettingsContext* Context() const {
        StgFlushContextCache(1);
        return StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_UI, 0, nullptr);
    }

    Seen See(const std::string& devmode) {
        bench_.PutUserDevmode(devmode);
        SettingsContext* ctx = Context();
        Seen seen;
        if (!ctx) return seen;
        seen.held = rules_.Holding(ctx);
        items_.clear();
        for (int k = 0; k < ctx->itemTable->count; ++k) {
            items_.push_back(WORD(ctx->itemTable->items[k].id));
            seen.values.push_back(StgGetItemValue(ctx, items_.back(), nullptr));
        }
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        return seen;
    }

    // Whether the scripts print a setting with the settings the user's DEVMODE holds now.
    bool PrintsNow(WORD item) const {
        SettingsContext* ctx = Context();
        const bool prints = ctx && rules_.Prints(item, ctx);
        if (ctx) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        return prints;
    }

    // Whether a rule or script block that a control's changes touch (a rule of a setting
    // they set, one that sets one, a block that prints one, or one that reads an atom
    // they move) reads an atom the state moves.
    bool Related(int control, const std::set<size_t>& state) {
        const std::set<WORD>& set = setBy_[control];
        const std::set<size_t>& moves = flippedBy_[control];
        auto touches = [&](const hosttest::RuleFacts& r) {
            if (set.count(r.item)) return true;
            for (WORD w : r.writes)
                if (set.count(w)) return true;
            for (WORD p : r.prints)
                if (set.count(p)) return true;
            for (size_t a : r.reads)
                if (moves.count(a)) return true;
            return false;
        };
        for (const hosttest::RuleFacts& r : rules_.rules()) {
            if (!touches(r)) continue;
            for (size_t a : r.reads)
                if (state.count(a)) return true;
        }
        return false;
    }

    // The changes of a page, listed in a state that moves the atoms moved, worth trying:
    // those of controls related to the state, and of controls that a fresh printer greys
    // and the state lets a person use. Of a control's values, those that move the same
    // atoms from a fresh printer stand for each other.
    std::vector<Change> ChangesFrom(WORD page, const std::string& list, const std::set<size_t>& moved) {
        const ListedDialog freshList = hosttest::ParseLists(freshPages_[page]).at(0);
        std::vector<Change> here;
        for (const Change& c : ChangesOf(page, hosttest::ParseLists(list).at(0))) {
            const ListedControl* before = freshList.Find(c.control);
            const bool freed = !before || !before->usable;
            if (!freed && !Related(c.control, moved)) continue;
            const auto f = freshIndex_.find(c.name);
            bool repeat = false;
            if (f != freshIndex_.end())
                for (const Change& h : here) {
                    const auto g = freshIndex_.find(h.name);
                    if (h.control == c.control && g != freshIndex_.end() && flipped_[g->second] == flipped_[f->second] &&
                        fresh_[g->second].failure.empty() == fresh_[f->second].failure.empty())
                        repeat = true;
                }
            if (!repeat) here.push_back(c);
        }
        return here;
    }

    // The change made from the user's DEVMODE start ("" for a fresh printer's).
    Outcome Try(const std::string& start, const Change& change) {
        Outcome o;
        bench_.PutUserDevmode(start);
        const hosttest::Visit made = bench_.Open(false, change.page, {change.action, kList}, true);
        o.boxes = made.boxes;
        if (!made.failure.empty() || made.lists.size() != 1) {
            o.failure = made.failure.empty() ? "no list" : made.failure;
            return o;
        }
        o.shown = made.lists[0];
        const hosttest::Visit seen = bench_.Open(false, change.page, {kList}, false);
        o.kept = seen.lists.empty() ? seen.failure : seen.lists[0];
        o.devmode = bench_.UserDevmode();
        o.job = bench_.Job();
        return o;
    }

    // Whether a change was made. One that opens a dialog is left to the walk of the
    // dialogs, and one that a message refuses (the box told the user why) is not made;
    // any other that the host cannot make is a fault.
    bool Taken(const std::string& state, const Change& c, const Outcome& o) {
        if (o.failure.empty()) return true;
        if (!hosttest::Contains(o.failure, "a dialog that an action opened is still open") && o.boxes.empty())
            faults_.untaken.push_back((state.empty() ? "" : "after " + state + ": ") + c.name + ": " + o.failure);
        return false;
    }

    // Checks one change seen from a state (its page listed and its job printed before):
    // the page after the change is the page OK keeps, the job carries the value the
    // changed control shows, and a change of the page that leaves the job as it was has
    // its reason in the table.
    void Judge(const std::string& state, const Change& c, const std::string& before, const std::string& beforeJob,
               const Outcome& o) {
        const std::string name = state.empty() ? c.name : "after " + state + ": " + c.name;
        const auto reason = kUnprinted.find(Key(c.page, c.control));
        const bool names = reason != kUnprinted.end() && reason->second.why == Why::NamesTheFavouriteSaved;
        const std::string diff = ListDifference(names ? WithoutFavourite(o.shown) : o.shown,
                                                names ? WithoutFavourite(o.kept) : o.kept);
        if (!diff.empty()) faults_.notKept.push_back(name + diff);
        // A change of the page: one of its settings, not the favourite it names.
        const bool changed = WithoutFavourite(o.shown) != WithoutFavourite(before);
        const std::vector<ListedDialog> kept = hosttest::ParseLists(o.kept), was = hosttest::ParseLists(before);
        const ListedControl* shown = kept.empty() ? nullptr : kept[0].Find(c.control);
        const ListedControl* old = was.empty() ? nullptr : was[0].Find(c.control);
        if (changed && o.job == beforeJob) {
            WORD item = 0;
            if (reason == kUnprinted.end())
                faults_.unprinted.push_back(name + ListDifference(o.shown, before));
            else if (reason->second.why == Why::PrintsAsTheValueBefore &&
                     (!shown || !old || model_.PrintedLine(*shown, &item).empty() ||
                      model_.PrintedLine(*shown, &item) != model_.PrintedLine(*old, &item)))
                faults_.unprinted.push_back(name + ": the model prints " + (shown ? shown->value : "?") +
                                            " otherwise than " + (old ? old->value : "?"));
            else if (reason->second.why == Why::PrintedUnderOtherSettings &&
                     (!shown || (model_.PrintedLine(*shown, &item), !model_.PrintedSomewhere(item)) || PrintsNow(item)))
                faults_.unprinted.push_back(name + ": the scripts print it with the settings kept, or never");
        }
        if (!shown || o.job == beforeJob) return;
        WORD item = 0;
        const std::string line = model_.PrintedLine(*shown, &item);
        const std::vector<std::string> printed = hosttest::PjlLines(o.job);
        if (!line.empty() && std::find(printed.begin(), printed.end(), line) == printed.end() && PrintsNow(item))
            faults_.otherwise.push_back(name + ": the page shows " + shown->value + " and the job lacks \"" + line +
                                        "\"");
    }

    hosttest::SheetBench& bench_;
    HANDLE printer_;
    const ModelView& model_;
    const hosttest::ModelRules& rules_;
    Faults faults_;
    std::map<WORD, std::string> freshPages_;     // each page's list on a fresh printer
    std::string freshJob_;
    std::vector<Change> changes_;                // the changes a fresh printer's pages offer
    std::vector<Outcome> fresh_;                 // and what each made from a fresh printer
    std::map<std::string, size_t> freshIndex_;   // a change's place in changes_, by its name
    std::vector<WORD> items_;                    // the settings, in the order See reads them
    std::map<int, std::set<WORD>> setBy_;        // the settings each control's changes set
    std::vector<std::set<size_t>> flipped_;      // the atoms each change moves
    std::map<int, std::set<size_t>> flippedBy_;  // the atoms each control's changes move
    std::map<std::set<size_t>, size_t> states_;  // the atoms a state moves, and the change that makes it
};

class SheetSweepTest : public hosttest::PrinterTest {
protected:
    SheetSweepTest() : PrinterTest({kPrinter}) {}
};

TEST_F(SheetSweepTest, EveryChangeOfEveryPageIsShownAsOkKeepsItAndPrinted) {
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "checked in the tree without the sanitizers";
    hosttest::SheetBench bench(kPrinter);
    ASSERT_TRUE(bench.Loaded());
    std::u16string printerName = testkit::Utf16(kPrinter);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(printerName.data(), &printer, nullptr));
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    ModelView model(printer);
    ASSERT_NE(model.ctx(), nullptr);
    const hosttest::ModelRules rules(model.ctx());
    model.KnowPrinted(rules.printed());

    Sweep sweep(bench, printer, model, rules);
    sweep.FromAFreshPrinter();
    if (!HasFatalFailure()) sweep.FindTheStates();
    if (!HasFatalFailure()) sweep.FromEachState();
    if (!HasFatalFailure()) sweep.FromEachDeviceState();
    if (!HasFatalFailure()) sweep.CheckDefaults();
    if (!HasFatalFailure()) sweep.CheckTheOtherReasons();
    ClosePrinter(printer);
    sweep.faults().Report();
}

}  // namespace
