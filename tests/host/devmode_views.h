// How a printer's settings look from outside: the DEVMODE an application gets from the
// driver, the public fields of two DEVMODEs that differ, the settings a job header
// prints, and the statuses vdlx settings reads.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "common/settings/settings.h"
#include "common/settings/dm_public_fields.h"
#include "data/tables.h"
#include "tests/support/testkit.h"

namespace hosttest {

// The DEVMODE an application gets from the driver (DocumentPropertiesW with
// DM_OUT_BUFFER): the printer's, or what the driver makes of one handed in; "" when
// the driver answers none.
inline std::string AppDevmode(const std::string& printer, const std::string* in = nullptr) {
    std::u16string name(printer.begin(), printer.end());
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return {};
    const LONG size = DocumentPropertiesW(nullptr, h, name.data(), nullptr, nullptr, 0);
    std::string out(size_t(std::max<LONG>(size, 0)), '\0'), input = in ? *in : std::string();
    const LONG r = size < LONG(sizeof(DEVMODEW))
                       ? -1
                       : DocumentPropertiesW(nullptr, h, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                             in ? reinterpret_cast<DEVMODEW*>(input.data()) : nullptr,
                                             DM_OUT_BUFFER | (in ? DM_IN_BUFFER : 0));
    ClosePrinter(h);
    return r == IDOK ? out : std::string();
}

// The public fields of DEVMODE a that b does not hold as a holds them: each as
// "item: value -> value". A field with a dmFields bit counts while a marks it, and b
// must mark it too; dmFields itself counts through those bits.
inline std::string Untaken(const std::string& a, const std::string& b) {
    int count = 0;
    const PublicFieldRule* rules = DmGetPublicFieldRules(&count);
    if (a.size() < sizeof(DEVMODEW) || b.size() < sizeof(DEVMODEW)) return " (no DEVMODE)";
    const auto* x = reinterpret_cast<const DEVMODEW*>(a.data());
    const auto* y = reinterpret_cast<const DEVMODEW*>(b.data());
    std::string changed;
    for (int i = 0; i < count; ++i) {
        const PublicFieldRule& r = rules[i];
        if (r.offset == offsetof(DEVMODEW, dmFields) || (r.bit && !(x->dmFields & r.bit))) continue;
        const size_t bytes = size_t(r.width < 0 ? -r.width : r.width);
        const bool same =
            std::memcmp(a.data() + r.offset, b.data() + r.offset, bytes) == 0 && (!r.bit || (y->dmFields & r.bit));
        if (same) continue;
        auto value = [&](const std::string& dm) {
            int64_t v = 0;
            if (bytes == 2) v = *reinterpret_cast<const int16_t*>(dm.data() + r.offset);
            if (bytes == 4) v = *reinterpret_cast<const int32_t*>(dm.data() + r.offset);
            return bytes > 4 ? std::string("(text)") : std::to_string(v);
        };
        changed += " item " + std::to_string(r.itemId) + ": " + value(a) + " -> " + value(b) +
                   (r.bit && !(y->dmFields & r.bit) ? " (unmarked)" : "");
    }
    return changed;
}

// What a job's header says of the settings of a DEVMODE: each public field the header
// prints, as the header prints its values; a value the header has no words for reads
// "(none)".
inline std::string HeaderOf(const DEVMODEW& dm) {
    auto pick = [](SHORT v, std::initializer_list<std::pair<SHORT, const char*>> words) {
        for (const auto& [value, word] : words)
            if (v == value) return std::string(word);
        return std::string("(none)");
    };
    return "COPIES = " + std::to_string(dm.dmCopies) + "\nORIENTATION=" +
           pick(dm.dmOrientation, {{DMORIENT_PORTRAIT, "PORTRAIT"}, {DMORIENT_LANDSCAPE, "LANDSCAPE"}}) +
           "\nRESOLUTION=" + std::to_string(dm.dmPrintQuality) + "\nCOLORMODE=" +
           pick(dm.dmColor, {{DMCOLOR_COLOR, "AUTO"}, {DMCOLOR_MONOCHROME, "MONO"}}) + "\nDUPLEX=" +
           pick(dm.dmDuplex, {{DMDUP_SIMPLEX, "OFF"}, {DMDUP_VERTICAL, "ON"}, {DMDUP_HORIZONTAL, "ON"}}) +
           "\nCOLLATE=" + pick(dm.dmCollate, {{DMCOLLATE_FALSE, "OFF"}, {DMCOLLATE_TRUE, "ON"}});
}

// The same settings as a printed job's header says them (its first line of each).
inline std::string HeaderOf(const std::string& job) {
    std::string out;
    for (const char* name : {"COPIES", "ORIENTATION", "RESOLUTION", "COLORMODE", "DUPLEX", "COLLATE"}) {
        std::smatch m;
        const std::regex line(std::string("@PJL SET (") + name + " ?= ?[^\r\n]*)");
        out += (out.empty() ? "" : "\n") + (std::regex_search(job, m, line) ? m[1].str() : name + std::string("?"));
    }
    return out;
}

// One row of vdlx settings: the value shown and the values the status takes.
struct StatusRow {
    std::string value, allowed;
};

inline std::map<long, StatusRow> StatusRows(const std::string& out) {
    std::map<long, StatusRow> rows;
    const std::regex row(R"(^  (\d+) +Status\w+ +(?:- |\S+ \(\d+\)) +(.*)$)"), allowed(R"(^ +allowed: (.*)$)");
    std::stringstream lines(out);
    long last = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row)) rows[last = std::stol(m[1])].value = m[2];
        else if (std::regex_match(line, m, allowed) && last) rows[last].allowed = m[1];
    }
    return rows;
}

// The item of a setting's symbol (QDV_ and its key name); 0 for none.
inline int ItemOfSymbol(const std::string& symbol) {
    if (symbol.rfind("QDV_", 0) != 0) return 0;
    for (int i = 0; i < TblItemTemplateCount(); ++i) {
        const ItemTemplate& t = TblItemTemplates()[i];
        if (t.keyName && testkit::Utf8(t.keyName) == symbol.substr(4)) return t.id;
    }
    return 0;
}

}  // namespace hosttest
