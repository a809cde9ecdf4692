// The walk through the controls of the demo printer's sheets and dialogs: a
// person changes the controls of one dialog, presses OK, opens the dialog again
// and finds each change kept; then prints, and the job differs from the one
// before exactly as the changes say (or, where a change leaves the job as it
// was, the walk says why). The changes of one step do not touch each other, so
// that one run of vdlx makes them all.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/control_lists.h"
#include "tests/host/dialog_routes.h"
#include "tests/host/vdlx_run.h"

namespace hosttest {

// One change a person makes in the dialog.
struct Change {
    Change(int changed, std::vector<std::string> how, std::vector<std::pair<int, std::string>> shown,
           std::vector<std::string> lines, std::string why = "")
        : control(changed),
          actions(std::move(how)),
          kept(std::move(shown)),
          printed(std::move(lines)),
          unprinted(std::move(why)) {}
    // The control changed, as the dialog's list names it: each usable control of
    // a dialog is changed by some step of the walk or says why not (see
    // UnwalkedControls).
    int control;
    std::vector<std::string> actions;  // the vdlx actions that make it
    // Each control's value, as --list shows it, when the dialog is opened again.
    std::vector<std::pair<int, std::string>> kept;
    // The lines the job gains ("+@PJL ...") and loses ("-@PJL ...").
    std::vector<std::string> printed;
    // Why the job stays as it was ("" when it changes).
    std::string unprinted;
};

// A change made with one action, the control showing the value after it.
inline Change Set(int control, const char* action, const std::string& value, const std::string& shown,
                  std::vector<std::string> printed, const char* unprinted = "") {
    return {
        control, {action, std::to_string(control) + "=" + value}, {{control, shown}}, std::move(printed), unprinted};
}

// One step of the walk: a dialog opened from the sheet, changed and closed with
// OK.
struct WalkStep {
    std::string name;
    std::string dialog;               // the id of the dialog changed
    bool device = false;              // the device sheet ("Printer properties")
    std::vector<std::string> open;    // the actions that open the dialog from the sheet
    std::vector<std::string> close;   // the presses that close it and the sheet again
    std::vector<std::string> reopen;  // the actions that open the dialog again to look (default: open)
    std::vector<std::string> leave;   // the presses after that look (default:
                                      // --cancel for each of close)
    std::vector<Change> changes;
};

// The text lines of a printed job that the settings decide: its job header, the
// first page's header and trailer, and the page's size and resolution.
inline std::vector<std::string> JobLines(const std::string& path) {
    const vdlxstream::Stream s = ReadStream(path);
    std::vector<std::string> lines;
    const auto add = [&lines](const std::string& text) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            // The escape at the start of a job and its name carry nothing of the
            // settings.
            const size_t pjl = line.find("@PJL");
            if (pjl != std::string::npos) line = line.substr(pjl);
            if (!line.empty()) lines.push_back(line);
        }
    };
    for (const std::string& text : s.jobText) add(text);
    if (!s.pages.empty()) {
        add(s.pages[0].header);
        add(s.pages[0].trailer);
        for (const vdlxstream::Record& r : s.pages[0].records)
            if (r.width && r.height) {
                lines.push_back("page " + std::to_string(r.width) + " x " + std::to_string(r.height) + " at " +
                                std::to_string(r.dpiX) + " dpi");
                break;
            }
    }
    return lines;
}

// What the second job has that the first has not ("+line") and lacks ("-line").
inline std::multiset<std::string> JobDifference(std::vector<std::string> before, std::vector<std::string> after) {
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    std::vector<std::string> gained, lost;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(gained));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
    std::multiset<std::string> difference;
    for (const std::string& line : gained) difference.insert("+" + line);
    for (const std::string& line : lost) difference.insert("-" + line);
    return difference;
}

// Why a usable control of a dialog is no step's change, keyed "dialog control".
using Unchanged = std::map<std::string, std::string>;

// The usable controls of the dialog a list shows that no step changes and that
// the reasons do not name: each as "dialog control symbol". Spins step their
// number field, texts and pictures only show, the buttons that end a dialog end
// it, and the radio button that is on is the one the others are chosen from.
inline std::vector<std::string> UnwalkedControls(const ListedDialog& dialog, const std::vector<WalkStep>& steps,
                                                 const Unchanged& reasons) {
    std::set<int> changed;
    for (const WalkStep& step : steps)
        if (step.dialog == dialog.dialog)
            for (const Change& c : step.changes) changed.insert(c.control);
    std::vector<std::string> unwalked;
    for (const ListedControl& c : dialog.controls) {
        // OK, Cancel, Close and Help end the dialog or show its help; a slider
        // moves its number field.
        if (!c.usable || c.kind == "spin" || c.kind == "text" || c.kind == "picture" || c.kind == "slider" || c.id < 10)
            continue;
        // The radio button on at the start is the one a person moves from.
        if (c.kind == "radio button" && c.value == "on") continue;
        const std::string key = dialog.dialog + " " + std::to_string(c.id);
        if (!changed.count(c.id) && !reasons.count(key)) unwalked.push_back(key + " " + c.symbol);
    }
    return unwalked;
}

// How a control that a reason says opens a dialog is pressed on its page (a
// button clicked, a list's entry picked), and the dialog that opens.
struct Opener {
    std::vector<std::string> press;
    std::string dialog;
    // The actions that open the control's own dialog from the sheet (default: the
    // page of that id), and how many Cancels close it and the sheet again.
    std::vector<std::string> reach = {};
    int depth = 1;
};
// Keyed "page control", as the reasons are.
using Openers = std::map<std::string, Opener>;

// The reasons that say their control opens, shows or edits a dialog and that no
// opener presses: each such reason is checked by pressing the control.
inline std::vector<std::string> ReasonsWithoutOpener(const Unchanged& reasons, const Openers& openers) {
    std::vector<std::string> unchecked;
    for (const auto& [key, reason] : reasons) {
        const bool opens = reason.rfind("opens ", 0) == 0 || reason.rfind("edits ", 0) == 0 ||
                           Contains(reason, "(the dialogs' walk)");
        if (opens && !openers.count(key)) unchecked.push_back(key + " " + reason);
    }
    return unchecked;
}

// How the walk sees what a reason says its control does, for a reason that opens
// no dialog: the actions of one run of vdlx on the sheet (its --list presses
// included), and what that run must show, as the words of what it showed instead
// ("" when it shows it).
struct Look {
    std::vector<std::string> actions;
    std::function<std::string(const Result&, const std::vector<ListedDialog>&)> shows;
};
// Keyed "page control", as the reasons are.
using Looks = std::map<std::string, Look>;

// The controls the steps act on, keyed "dialog control": the control each change
// names, each control its actions click, pick, type or check, and each control whose
// value the step sees kept.
inline std::set<std::string> ControlsActedOn(const std::vector<WalkStep>& steps) {
    std::set<std::string> acted;
    for (const WalkStep& step : steps)
        for (const Change& c : step.changes) {
            acted.insert(step.dialog + " " + std::to_string(c.control));
            for (const auto& kept : c.kept) acted.insert(step.dialog + " " + std::to_string(kept.first));
            for (size_t i = 0; i + 1 < c.actions.size(); ++i)
                if (c.actions[i].rfind("--", 0) == 0 && c.actions[i] != "--page")
                    acted.insert(step.dialog + " " + c.actions[i + 1].substr(0, c.actions[i + 1].find('=')));
        }
    return acted;
}

// The reasons the walk does not check, each as "page control reason": a reason that
// opens a dialog is checked by its opener, one that names a step ("(the fonts'
// step)") by that step acting on the control, and every other by its look.
inline std::vector<std::string> UncheckedReasons(const Unchanged& reasons, const Openers& openers, const Looks& looks,
                                                 const std::vector<WalkStep>& steps) {
    const std::set<std::string> acted = ControlsActedOn(steps);
    std::vector<std::string> unchecked;
    for (const auto& [key, reason] : reasons) {
        const bool opens = reason.rfind("opens ", 0) == 0 || reason.rfind("edits ", 0) == 0 ||
                           Contains(reason, "(the dialogs' walk)");
        const bool byStep = Contains(reason, " step)") || Contains(reason, " steps)") || Contains(reason, "(its step)");
        const bool checked = opens ? openers.count(key) > 0 : byStep ? acted.count(key) > 0 : looks.count(key) > 0;
        if (!checked) unchecked.push_back(key + " " + reason);
    }
    return unchecked;
}

// A look's check: the control's value or entries differ between the first two
// lists of the run (before and after the pick).
inline std::string FieldsChange(const std::vector<ListedDialog>& lists, const std::vector<int>& fields) {
    if (lists.size() < 2) return "fewer than two lists";
    std::string same;
    for (int id : fields) {
        const ListedControl *before = lists[0].Find(id), *after = lists[1].Find(id);
        if (!before || !after) return std::to_string(id) + " is not listed";
        if (before->value != after->value || before->entryTexts != after->entryTexts) return "";
        same += " " + std::to_string(id) + "=" + before->value;
    }
    return "the fields stay as they were:" + same;
}

// The lists of the dialog of that id, in the order the run printed them.
inline std::vector<ListedDialog> ListsOf(const std::vector<ListedDialog>& lists, const std::string& dialog) {
    std::vector<ListedDialog> of;
    for (const ListedDialog& d : lists)
        if (d.dialog == dialog) of.push_back(d);
    return of;
}

// Each control's value as a list shows it, "id=value".
inline std::vector<std::string> Values(const ListedDialog& dialog) {
    std::vector<std::string> values;
    for (const ListedControl& c : dialog.controls) values.push_back(std::to_string(c.id) + "=" + c.value);
    return values;
}

// A look's check: the control of the dialog's first list has exactly these entries.
inline std::string EntriesAre(const std::vector<ListedDialog>& lists, const std::string& dialog, int id,
                              const std::vector<std::string>& entries) {
    const std::vector<ListedDialog> of = ListsOf(lists, dialog);
    const ListedControl* c = of.empty() ? nullptr : of[0].Find(id);
    if (!c) return std::to_string(id) + " is not listed in " + dialog;
    if (c->entryTexts == entries) return "";
    std::string shown;
    for (const std::string& e : c->entryTexts) shown += " \"" + e + "\"";
    return std::to_string(id) + " has the entries" + shown;
}

// A printer the walk changes step by step, with the files the routes choose;
// each step is a case of the test's steps.
class ControlWalkTest : public RouteFilesTest, public ::testing::WithParamInterface<WalkStep> {
protected:
    explicit ControlWalkTest(const char* printer) : RouteFilesTest(printer), printer_(printer) {}

    // The job lines of a text page printed on the printer now.
    std::vector<std::string> PrintedLines() {
        const std::string out = root_ + "/walk.vdlx", text = root_ + "/walk.txt";
        std::ofstream(text) << "A page of text.\n";
        const Result r = Vdlx({"print", printer_, text, "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 ? JobLines(out) : std::vector<std::string>{};
    }

    // Makes the step's changes, opens the dialog again and prints: every change
    // is kept and the job changed as the changes say.
    void Walk(const WalkStep& step) {
        SCOPED_TRACE(step.name);
        const std::vector<std::string> before = PrintedLines();
        std::vector<std::string> change = {"properties", printer_};
        if (step.device) change.push_back("--device");
        change.insert(change.end(), step.open.begin(), step.open.end());
        for (const Change& c : step.changes) change.insert(change.end(), c.actions.begin(), c.actions.end());
        change.insert(change.end(), step.close.begin(), step.close.end());
        const Result made = Vdlx(change);
        ASSERT_EQ(made.status, 0) << made.out << made.err;

        std::vector<std::string> look = {"properties", printer_};
        if (step.device) look.push_back("--device");
        const std::vector<std::string>& reopen = step.reopen.empty() ? step.open : step.reopen;
        look.insert(look.end(), reopen.begin(), reopen.end());
        look.push_back("--list");
        if (step.leave.empty()) look.insert(look.end(), step.close.size(), "--cancel");
        else look.insert(look.end(), step.leave.begin(), step.leave.end());
        const Result seen = Vdlx(look);
        ASSERT_EQ(seen.status, 0) << seen.out << seen.err;
        const std::vector<ListedDialog> lists = ParseLists(seen.out);
        ASSERT_FALSE(lists.empty()) << seen.out;
        const ListedDialog& dialog = lists.back();
        for (const Change& c : step.changes)
            for (const auto& [id, value] : c.kept) {
                const ListedControl* shown = dialog.Find(id);
                ASSERT_NE(shown, nullptr) << id << " is not in dialog " << dialog.dialog << "\n" << seen.out;
                EXPECT_EQ(shown->value, value) << "control " << id << " after the change of " << c.control << "\n"
                                               << made.err;
            }

        std::multiset<std::string> expected;
        for (const Change& c : step.changes) {
            EXPECT_TRUE(c.printed.empty() != c.unprinted.empty())
                << "the change of " << c.control << " prints lines or says why it prints none";
            expected.insert(c.printed.begin(), c.printed.end());
        }
        const std::vector<std::string> after = PrintedLines();
        EXPECT_EQ(JobDifference(before, after), expected) << made.err;
    }

    // The controls that no step changes and no reason names, of every dialog the
    // ways list (each way the actions of one run of vdlx, with its --list
    // presses); dialogs: how many dialogs the ways listed.
    std::vector<std::string> Unwalked(const std::vector<std::vector<std::string>>& ways, bool device,
                                      const std::vector<WalkStep>& steps, const Unchanged& reasons, size_t* dialogs) {
        std::vector<std::string> unwalked;
        *dialogs = 0;
        for (const std::vector<std::string>& way : ways) {
            std::vector<std::string> args = {"properties", printer_};
            if (device) args.push_back("--device");
            args.insert(args.end(), way.begin(), way.end());
            const Result r = Vdlx(args);
            EXPECT_EQ(r.status, 0) << r.err;
            for (const ListedDialog& dialog : ParseLists(r.out)) {
                ++*dialogs;
                for (const std::string& control : UnwalkedControls(dialog, steps, reasons)) unwalked.push_back(control);
            }
        }
        return unwalked;
    }

    // The openers that do not open their dialog, each as "dialog control: what the
    // press listed"; one run of vdlx a dialog presses all of the dialog's openers in
    // turn.
    std::vector<std::string> OpenersNotOpening(const Openers& openers, bool device) {
        std::map<std::vector<std::string>, std::vector<std::pair<std::string, const Opener*>>> byDialog;
        for (const auto& [key, opener] : openers) {
            std::vector<std::string> reach = opener.reach;
            if (reach.empty()) reach = {"--page", key.substr(0, key.find(' '))};
            byDialog[reach].push_back({key, &opener});
        }
        std::vector<std::string> failed;
        for (const auto& [reach, pressed] : byDialog) {
            std::vector<std::string> args = {"properties", printer_};
            if (device) args.push_back("--device");
            args.insert(args.end(), reach.begin(), reach.end());
            for (const auto& [key, opener] : pressed) {
                args.insert(args.end(), opener->press.begin(), opener->press.end());
                args.insert(args.end(), {"--list", "--cancel"});
            }
            args.insert(args.end(), size_t(pressed.front().second->depth), "--cancel");
            const Result r = Vdlx(args);
            const std::vector<ListedDialog> lists = ParseLists(r.out);
            for (size_t i = 0; i < pressed.size(); ++i) {
                const std::string seen = i < lists.size() ? lists[i].dialog : "nothing (" + r.err + ")";
                if (seen != pressed[i].second->dialog) failed.push_back(pressed[i].first + ": " + seen);
            }
        }
        return failed;
    }

    // The looks whose run does not show what their reason says, each as "page
    // control: what the run showed instead".
    std::vector<std::string> LooksNotSeen(const Looks& looks, bool device) {
        std::vector<std::string> failed;
        std::map<std::vector<std::string>, Result> runs;  // looks of the same actions share their run
        for (const auto& [key, look] : looks) {
            auto run = runs.find(look.actions);
            if (run == runs.end()) {
                std::vector<std::string> args = {"properties", printer_};
                if (device) args.push_back("--device");
                args.insert(args.end(), look.actions.begin(), look.actions.end());
                run = runs.emplace(look.actions, Vdlx(args)).first;
            }
            const Result& r = run->second;
            const std::string instead =
                r.status != 0 ? "vdlx failed: " + r.err : look.shows(r, ParseLists(r.out));
            if (!instead.empty()) failed.push_back(key + ": " + instead);
        }
        return failed;
    }

private:
    std::string printer_;
};

inline void PrintTo(const WalkStep& step, std::ostream* out) { *out << step.name; }

// The name of a step's case: its place in the walk.
inline std::string StepName(const ::testing::TestParamInfo<WalkStep>& info) {
    return "Step" + std::to_string(info.index);
}

}  // namespace hosttest
