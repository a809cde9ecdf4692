// The controls of a dialog as `vdlx properties --list` prints them: one line a
// control
// (`ID "Label" SYMBOL: kind, shown, greyed, value ...`), then a list's entries
// on a line of their own, each dialog after a line `dialog ID "Title"`.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/host/vdlx_run.h"

namespace hosttest {

// One control as the list prints it.
struct ListedControl {
    int id = 0;
    std::string label;  // the label a person reads beside it, "" for none
    std::string symbol, kind, value;
    bool shown = false, usable = false, entries = false;
    std::vector<std::string> entryTexts;  // a list's entries as printed
};

// One dialog as the list prints it: its line `dialog ID "Title"`, then its
// controls.
struct ListedDialog {
    std::string dialog;  // its id as the list names it
    std::vector<ListedControl> controls;
    // The control of that id, or null.
    const ListedControl* Find(int id) const {
        for (const ListedControl& c : controls)
            if (c.id == id) return &c;
        return nullptr;
    }
};

// Every list the output holds, in order.
inline std::vector<ListedDialog> ParseLists(const std::string& out) {
    std::vector<ListedDialog> lists;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("dialog ", 0) == 0) {
            lists.push_back({line.substr(7, line.find(' ', 7) - 7), {}});
            continue;
        }
        if (lists.empty()) continue;
        std::vector<ListedControl>& controls = lists.back().controls;
        if (line.rfind("    entries: ", 0) == 0) {
            if (!controls.empty()) {
                controls.back().entries = line.size() > 13;
                controls.back().entryTexts = QuotedEntries(line.substr(13));
            }
            continue;
        }
        if (line.empty() || line[0] < '0' || line[0] > '9') continue;
        ListedControl c;
        c.id = std::stoi(line);
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const size_t space = line.rfind(' ', colon);
        c.symbol = line.substr(space + 1, colon - space - 1);
        const size_t quote = line.find(" \"");
        if (quote != std::string::npos && quote < space) {
            std::istringstream label(line.substr(quote + 1));
            label >> std::quoted(c.label);
        }
        const std::string rest = line.substr(colon + 2);
        c.kind = rest.substr(0, rest.find(','));
        c.shown = Contains(rest, ", shown");
        c.usable = c.shown && !Contains(rest, "greyed");
        const size_t value = rest.find(", value ");
        if (value != std::string::npos) c.value = rest.substr(value + 8);
        controls.push_back(c);
    }
    return lists;
}

// The lines `--list` printed for each dialog, in order: its `dialog` line, its
// controls' lines and their entries.
inline std::vector<std::string> ListBlocks(const std::string& out) {
    std::vector<std::string> blocks;
    std::istringstream lines(out);
    std::string line;
    bool inList = false;
    while (std::getline(lines, line)) {
        if (line.rfind("dialog ", 0) == 0) {
            blocks.push_back(line + "\n");
            inList = true;
        } else if (inList && !line.empty() && ((line[0] >= '0' && line[0] <= '9') || line.rfind("    ", 0) == 0)) {
            blocks.back() += line + "\n";
        } else {
            inList = false;
        }
    }
    return blocks;
}

}  // namespace hosttest
