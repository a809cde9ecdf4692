// Changes of a model description's text that tests make: options added to a setting,
// a condition given another expression, settings taken out to be defined anew. Each
// finds its place by the setting's or the condition's name, not by the text around it.
#pragma once

#include <string>
#include <utility>

namespace testkit {

// The span of the line at `at`, its line end included.
inline size_t LineEnd(const std::string& text, size_t at) {
    const size_t end = text.find('\n', at);
    return end == std::string::npos ? text.size() : end + 1;
}
// The span of the first block of the setting (its OpenUI line to its CloseUI line),
// or npos when the model has none.
inline std::pair<size_t, size_t> SettingBlock(const std::string& model, const std::string& setting) {
    const std::string open = "*OpenUI *" + setting + ":";
    size_t at = model.find(open);
    while (at != std::string::npos && at != 0 && model[at - 1] != '\n') at = model.find(open, at + 1);
    if (at == std::string::npos) return {std::string::npos, std::string::npos};
    size_t close = model.find("\n*CloseUI", at);
    if (close == std::string::npos) return {std::string::npos, std::string::npos};
    return {at, LineEnd(model, close + 1)};
}
// Adds each option line of `lines` whose option the setting's block lacks, before the
// block's default (or its end): the model keeps working whatever the options around.
inline bool AddMissingOptions(std::string& model, const std::string& setting, const std::string& lines) {
    const auto [begin, end] = SettingBlock(model, setting);
    if (begin == std::string::npos) return false;
    const std::string block = model.substr(begin, end - begin);
    std::string missing;
    for (size_t at = 0; at < lines.size(); at = LineEnd(lines, at)) {
        const std::string line = lines.substr(at, LineEnd(lines, at) - at);
        const size_t colon = line.find(':');
        const std::string option = line.substr(setting.size() + 2, colon - setting.size() - 2);
        if (block.find(" " + option + ":") == std::string::npos &&
            block.find("{ " + option + " ") == std::string::npos)
            missing += line;
    }
    size_t insertAt = model.find("*Default" + setting + ":", begin);
    if (insertAt == std::string::npos || insertAt > end) insertAt = model.rfind("*CloseUI", end);
    model.insert(insertAt, missing);
    return true;
}
// Gives the named condition the expression in place of the model's.
inline bool SetJudge(std::string& model, const std::string& name, const std::string& expression) {
    const size_t at = model.find("=" + name + ":");
    if (at == std::string::npos) return false;
    const size_t from = at + name.size() + 2;
    size_t to = model.find('\n', from);
    if (to != std::string::npos && to > from && model[to - 1] == '\r') --to;
    model.replace(from, to - from, " " + expression);
    return true;
}
// Takes the setting's first block out of the model; false when it has none.
inline bool DropSetting(std::string& model, const std::string& setting) {
    const auto [begin, end] = SettingBlock(model, setting);
    if (begin == std::string::npos) return false;
    model.erase(begin, end - begin);
    return true;
}
// Takes out of the model the settings that the added statements define anew, and the
// model's rules of the settings the added statements give rules of their own (the first
// rule of a setting is the one that counts), so that each setting has the one definition
// the test gives it.
inline void DropSettingsDefinedIn(std::string& model, const std::string& added) {
    for (size_t at = added.find("*OpenUI *"); at != std::string::npos; at = added.find("*OpenUI *", at + 1)) {
        const size_t nameEnd = added.find_first_of(": ", at + 9);
        if (nameEnd == std::string::npos || added[nameEnd] != ':') continue;
        DropSetting(model, added.substr(at + 9, nameEnd - at - 9));
    }
    const std::string rule = "*Exclusive: { ";
    for (size_t at = added.find(rule); at != std::string::npos; at = added.find(rule, at + 1)) {
        const size_t nameEnd = added.find(' ', at + rule.size());
        if (nameEnd == std::string::npos) continue;
        const std::string own = rule + added.substr(at + rule.size(), nameEnd - at - rule.size()) + " ";
        for (size_t m = model.find(own); m != std::string::npos; m = model.find(own, m)) {
            if (m != 0 && model[m - 1] != '\n') {
                ++m;
                continue;
            }
            model.erase(m, LineEnd(model, m) - m);
        }
    }
}

}  // namespace testkit
