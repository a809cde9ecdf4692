// What the demo printer's sheets and dialogs draw, as a person sees it: every page of
// both sheets and every dialog the sheets open (the ways dialog_routes.h knows), each
// listed and drawn in a run of vdlx of its own, while a library preloaded into the run
// writes down every line of text its windows draw (tests/host/text_record). Every
// shown control draws the text it lists, whole; every tray or output bin named is one
// the printer's model has; and no character is drawn as a missing glyph.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "common/settings/stg_ui_strings.h"
#include "data/item_ids.h"
#include "data/tables.h"
#include "tests/host/control_lists.h"
#include "tests/host/dialog_routes.h"
#include "tests/host/vdlx_run.h"
#include "tests/support/sanitizers.h"

namespace {

using hosttest::Contains;
using hosttest::ListedControl;
using hosttest::ListedDialog;
using hosttest::Result;

constexpr char kPrinter[] = "Drawn";

// A line the preloaded library wrote: a text drawn (T), a paint begun (P) or a dialog
// told to close (C).
struct Drawn {
    char what = 0;
    std::string window, dialog, top, title, control, cls, text, missing;
    RECT box{}, clip{}, ink{};
    bool cut = false;
};

std::string Unescaped(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char c = field[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

RECT Box(const std::string& field) {
    RECT r{};
    std::sscanf(field.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

bool Meet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::vector<Drawn> ReadRecord(const std::string& path) {
    std::vector<Drawn> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        size_t from = 0;
        for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            f.push_back(Unescaped(line.substr(from, tab - from)));
        f.push_back(Unescaped(line.substr(from)));
        Drawn d;
        d.what = line.empty() ? 0 : line[0];
        if ((d.what == 'P' || d.what == 'C') && f.size() == 2) {
            d.window = f[1];
        } else if (d.what == 'T' && f.size() == 13) {
            d.window = f[1], d.dialog = f[2], d.top = f[3], d.title = f[4], d.control = f[5], d.cls = f[6];
            d.text = f[7], d.box = Box(f[8]), d.clip = Box(f[9]), d.ink = Box(f[10]), d.cut = f[11] == "1";
            d.missing = f[12];
        } else {
            continue;
        }
        lines.push_back(d);
    }
    return lines;
}

// Whether some of the line shows: it has pixels, and some of them lie where it may draw.
bool Shows(const Drawn& d) { return d.what == 'T' && Meet(d.ink, d.clip); }

// Words as a person reads them: line breaks and runs of blanks as one blank, none at
// either end.
std::string Words(std::string text) {
    for (const char* brk : {"\\x0D\\x0A", "\\x0D", "\\x0A", "\r\n", "\r", "\n", "\t"})
        for (size_t at; (at = text.find(brk)) != std::string::npos;) text.replace(at, std::string(brk).size(), " ");
    std::string out;
    for (char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The words of a text that hold a letter or digit, as one line (what an owner-drawn row
// shows of an entry that carries its columns' padding and marks).
std::string LetterWords(const std::string& text) {
    std::istringstream in(Words(text));
    std::string out;
    for (std::string word; in >> word;)
        if (std::any_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            out += (out.empty() ? "" : " ") + word;
    return out;
}

// A caption as the list names a control by it: no trailing ":" or "...".
std::string Caption(const std::string& drawn) {
    std::string text = Words(drawn);
    while (!text.empty() && (text.back() == ':' || text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string Unquoted(const std::string& value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"' ? value.substr(1, value.size() - 2) : value;
}

// One page or dialog to look at: the actions after "vdlx properties PRINTER" that open
// it, and what it is.
struct Way {
    bool device = false;
    std::vector<std::string> actions;
    std::string dialog;
};

// The tray and bin names the demo model has, and those a text could name: the names
// of every tray and bin value code of this system.
struct TrayNames {
    std::set<std::string> model, all;
};

class DrawnTextTest : public hosttest::RouteFilesTest {
protected:
    DrawnTextTest() : RouteFilesTest(kPrinter) {}

    // A run of vdlx with the library that writes down what is drawn.
    Result Recorded(const std::vector<std::string>& args, std::vector<Drawn>* drawn) {
        const std::string file = root_ + "/drawn.txt";
        std::remove(file.c_str());
        std::string preload = testkit::BuildDir() + "/lib/libvdlxtextrecord.so";
        if (const char* before = getenv("LD_PRELOAD"); before && *before) preload = std::string(before) + ":" + preload;
        std::vector<std::string> all = {"properties", kPrinter};
        all.insert(all.end(), args.begin(), args.end());
        const Result r = hosttest::Run(root_, all, {{"LD_PRELOAD", preload}, {"VDLX_TEXT_RECORD", file}});
        *drawn = ReadRecord(file);
        return r;
    }

    // The pages of a sheet, as it names them for a page it lacks.
    std::vector<Way> Pages(bool device) {
        std::vector<std::string> args = {"properties", kPrinter, "--page", "65535"};
        if (device) args.insert(args.begin() + 2, "--device");
        const Result r = Vdlx(args);
        std::vector<Way> ways;
        const size_t at = r.err.find("its pages: ");
        EXPECT_NE(at, std::string::npos) << r.err;
        if (at == std::string::npos) return ways;
        const std::regex page("(\\d+) \\(");
        const std::string list = r.err.substr(at);
        for (auto m = std::sregex_iterator(list.begin(), list.end(), page); m != std::sregex_iterator(); ++m)
            ways.push_back({device, {"--page", (*m)[1]}, (*m)[1]});
        return ways;
    }

    // Every dialog the routes open, each with the first route's actions that reach it:
    // a route is run once with a list after each of its actions.
    std::vector<Way> Dialogs(std::set<std::string>* seen) {
        std::vector<Way> ways;
        for (const hosttest::Route& route : hosttest::kRoutes) {
            // The route's actions in groups (an option and its value), a list after each
            // that acts in the open dialog.
            std::vector<std::vector<std::string>> groups;
            const std::vector<std::string>& a = route.actions;
            for (size_t i = 0; i < a.size(); ++i) {
                // The route's own lists make way for the lists of this sweep.
                if (a[i] == "--list") continue;
                const bool valued = a[i] != "--ok" && a[i] != "--cancel";
                groups.push_back({a[i]});
                if (valued && i + 1 < a.size()) groups.back().push_back(a[++i]);
            }
            std::vector<std::string> args = {"properties", kPrinter};
            std::vector<size_t> listedAfter;
            bool acted = false;
            for (size_t g = 0; g < groups.size(); ++g) {
                args.insert(args.end(), groups[g].begin(), groups[g].end());
                const std::string& option = groups[g][0];
                acted = acted || (option != "--page" && option != "--file");
                if (acted && option != "--file") {
                    args.push_back("--list");
                    listedAfter.push_back(g);
                }
            }
            const std::vector<ListedDialog> lists = hosttest::ParseLists(Vdlx(args).out);
            for (size_t n = 0; n < lists.size() && n < listedAfter.size(); ++n) {
                if (!seen->insert(lists[n].dialog).second) continue;
                Way way{false, {}, lists[n].dialog};
                for (size_t g = 0; g <= listedAfter[n]; ++g)
                    way.actions.insert(way.actions.end(), groups[g].begin(), groups[g].end());
                ways.push_back(way);
            }
        }
        return ways;
    }

    // The names of the trays and bins: of every value code of the tray-code table and
    // of the output bin's value map, and of those among them the options of the model's
    // nodes give.
    TrayNames Trays() {
        TrayNames names;
        CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
        StgFlushContextCache(1);
        MdlFreeModelCache();
        HANDLE printer = nullptr;
        std::u16string name = testkit::Utf16(kPrinter);
        if (!OpenPrinterW(name.data(), &printer, nullptr)) return names;
        SettingsContext* ctx = StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        std::set<WORD> codes;
        for (const ChapterTrayCodeRow* row = TblChapterTrayCodes(nullptr); row->valueCode; ++row)
            codes.insert(row->valueCode);
        const ValueSymbolTable* symbols = TblStringSymbols();
        for (int i = 0; symbols && i < symbols->count; ++i)
            if (symbols->entries[i].item == QDV_qdmOutputTrayID) codes.insert(symbols->entries[i].code);
        auto text = [ctx](WORD code) {
            WCHAR buffer[STG_TEXT_CCH] = {};
            StgLoadUiString(ctx, code, buffer, STG_TEXT_CCH, 0);
            return testkit::Utf8(buffer);
        };
        for (WORD code : codes)
            if (!text(code).empty()) names.all.insert(text(code));
        for (int i = 0; ctx && ctx->itemTable && i < ctx->itemTable->count; ++i) {
            const BYTE* node = MdlFindNode(WORD(ctx->itemTable->items[i].id), ctx);
            if (!node || !MdlIsListKind(MdlNodeKindWord(node))) continue;
            for (const BYTE* option = MdlNodeData(node); option; option = MdlOptionNext(option))
                if (codes.count(MdlOptionValue(option))) names.model.insert(text(MdlOptionValue(option)));
        }
        if (ctx) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        StgFlushContextCache(1);
        MdlFreeModelCache();
        ClosePrinter(printer);
        return names;
    }
};

// The width of a text in the dialogs' font ("MS Shell Dlg", 8 points), as the
// platform measures it in any process.
class DialogFont {
public:
    DialogFont() {
        dc_ = CreateCompatibleDC(nullptr);
        LOGFONTW lf{};
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        std::u16string face = u"MS Shell Dlg";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font_ = CreateFontIndirectW(&lf);
        if (dc_ && font_) old_ = SelectObject(dc_, font_);
    }
    ~DialogFont() {
        if (old_) SelectObject(dc_, old_);
        if (font_) DeleteObject(font_);
        if (dc_) DeleteDC(dc_);
    }
    LONG Width(const std::string& text) const {
        const std::u16string wide = testkit::Utf16(text);
        SIZE size{};
        GetTextExtentPoint32W(dc_, wide.c_str(), int(wide.size()), &size);
        return size.cx;
    }

private:
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Where the rows of scrolling content (a list, a multi-line field) may show in part.
bool Scrolls(const Drawn& d) {
    return d.cls == "ListBox" || d.cls == "ComboLBox" || d.cls == "Edit" || d.cls == "SysListView32" ||
           d.cls == "SysTreeView32";
}

// The faults of one page or dialog as drawn in its run: each as "dialog control: what".
std::vector<std::string> Faults(const Way& way, const ListedDialog& listed, const std::string& title,
                                const std::vector<Drawn>& drawn, const TrayNames& trays, const DialogFont& font) {
    std::vector<std::string> faults;
    const std::string at = way.dialog + " ";
    // Every line that shows, in any window of the run: no missing glyph, no tray or bin
    // the model has not (a name of this system's trays, or a numbered tray of no name).
    const std::regex numbered("\\b(?:Output tray|Tray) \\d+\\b");
    auto strangers = [&trays, &numbered](const std::string& text) {
        std::string found;
        auto word = [&text](const std::string& name, size_t pos) {
            const size_t end = pos + name.size();
            return (pos == 0 || !std::isalnum(static_cast<unsigned char>(text[pos - 1]))) &&
                   (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end])));
        };
        for (const std::string& name : trays.all)
            for (size_t pos = text.find(name); pos != std::string::npos; pos = text.find(name, pos + 1))
                if (word(name, pos) && !trays.model.count(name)) found += " \"" + name + "\"";
        for (auto m = std::sregex_iterator(text.begin(), text.end(), numbered); m != std::sregex_iterator(); ++m)
            if (!trays.model.count(m->str())) found += " \"" + m->str() + "\"";
        return found;
    };
    std::set<std::string> once;
    for (const Drawn& d : drawn) {
        if (!Shows(d)) continue;
        const std::string where = "\"" + d.title + "\" " + d.control + ": \"" + d.text + "\"";
        if (!d.missing.empty()) once.insert(where + " draws \"" + d.missing + "\" as a missing glyph");
        if (const std::string names = strangers(d.text); !names.empty())
            once.insert(where + " names a tray the printer has not:" + names);
    }
    for (const std::string& f : once) faults.push_back(at + f);

    // The dialog listed: the window of its title made last.
    std::string dialog;
    std::set<std::string> dialogs;
    for (const Drawn& d : drawn)
        if (d.what == 'T' && d.title == title && dialogs.insert(d.dialog).second) dialog = d.dialog;
    if (dialog.empty()) return {at + "draws nothing"};
    // What each of its windows shows after its last paint, until the dialog (or the sheet
    // it is a page of) is told to close: a line another line of the window drew over later
    // no longer shows.
    std::map<std::string, std::vector<const Drawn*>> shown;  // by window
    std::string top;
    for (const Drawn& d : drawn) {
        if (d.what == 'C' && !top.empty() && (d.window == dialog || d.window == top)) break;
        if (d.what == 'P') shown[d.window].clear();
        if (d.what != 'T' || d.dialog != dialog) continue;
        top = d.top;
        if (!Shows(d)) continue;
        auto& lines = shown[d.window];
        lines.erase(std::remove_if(lines.begin(), lines.end(), [&d](const Drawn* l) { return Meet(l->ink, d.ink); }),
                    lines.end());
        lines.push_back(&d);
    }
    std::map<std::string, std::vector<const Drawn*>> byControl;
    for (const auto& [window, lines] : shown)
        for (const Drawn* l : lines) {
            byControl[l->control].push_back(l);
            // A glyph that reaches past its cell (the hook of a "J") is no cut text.
            const bool side = (l->ink.left < l->clip.left && l->box.left < l->clip.left) ||
                              (l->ink.right > l->clip.right && l->box.right > l->clip.right);
            const bool end = l->ink.top < l->clip.top || l->ink.bottom > l->clip.bottom;
            const bool covered = l->ink.left >= l->clip.left && l->ink.right <= l->clip.right && !end;
            if (!l->cut || (!side && end && Scrolls(*l)) || (!side && !end && !covered) || l->cls == "Edit") continue;
            faults.push_back(at + l->control + ": \"" + l->text + "\" is cut " +
                             (side ? "at its side" : end ? "at its top or bottom" : "by a window over it") + " (ink " +
                             Text(l->ink) + ", room " + Text(l->clip) + ")");
        }

    for (const ListedControl& c : listed.controls) {
        if (!c.shown) continue;
        const std::string id = std::to_string(c.id);
        std::vector<const Drawn*> lines = byControl[id];
        std::sort(lines.begin(), lines.end(), [](const Drawn* a, const Drawn* b) { return a < b; });
        std::string joined;
        for (const Drawn* l : lines) joined += (joined.empty() ? "" : " ") + l->text;
        if (c.kind == "check box" || c.kind == "radio button" || c.kind == "button" || c.kind == "group box") {
            if (Caption(joined) != c.label)
                faults.push_back(at + id + ": draws \"" + joined + "\", its caption \"" + c.label + "\"");
            continue;
        }
        const std::string value = c.value == "none chosen" ? "" : Unquoted(c.value);
        const bool field = !lines.empty() && lines.front()->cls == "Edit";
        if (c.kind == "text" && !field) {
            // A text the driver paints may follow its words with more (a tray's paper).
            const std::string words = Words(joined), listedWords = Words(value);
            if (listedWords.empty() || words.compare(0, listedWords.size(), listedWords) != 0 ||
                (words.size() > listedWords.size() && std::isalnum(static_cast<unsigned char>(words[listedWords.size()]))))
                faults.push_back(at + id + ": draws \"" + joined + "\", lists \"" + value + "\"");
        } else if ((c.kind == "text field" || c.kind == "text") && c.value != "(hidden)") {
            // A field shows the part of its text it has scrolled to.
            const std::string words = Words(joined), listedWords = Words(value);
            const bool cut = std::any_of(lines.begin(), lines.end(), [](const Drawn* l) { return l->cut; });
            if (lines.size() > 1 ? listedWords.find(words) == std::string::npos : !cut && words != listedWords)
                faults.push_back(at + id + ": draws \"" + joined + "\", lists \"" + value + "\"");
        } else if (c.kind == "drop-down list") {
            if (!c.entries && value.empty())
                faults.push_back(at + id + ": shows an empty list, with nothing to show or choose");
            else if (Words(joined) != Words(value))
                faults.push_back(at + id + ": draws \"" + joined + "\", lists \"" + value + "\"");
        } else if (c.kind == "list" && c.entries) {
            for (const Drawn* l : lines) {
                // The row's lines, left to right.
                std::string row;
                for (const Drawn* o : lines)
                    if (o->box.top == l->box.top && o->box.bottom == l->box.bottom) row += " " + o->text;
                if (l != *std::find_if(lines.begin(), lines.end(), [l](const Drawn* o) { return o->box.top == l->box.top; }))
                    continue;
                const bool entry = std::any_of(c.entryTexts.begin(), c.entryTexts.end(),
                                               [&row](const std::string& e) { return LetterWords(e) == LetterWords(row); });
                if (!entry) faults.push_back(at + id + ": draws the row \"" + Words(row) + "\", none of its entries");
            }
        }
        // Every entry a list offers shows whole once chosen: it fits where the list draws
        // its text.
        // (Only where the list draws its entries' texts as they are.)
        if ((c.kind == "drop-down list" || c.kind == "list") && c.entries && !lines.empty() &&
            std::find(c.entryTexts.begin(), c.entryTexts.end(), lines.front()->text) != c.entryTexts.end()) {
            const Drawn* l = lines.front();
            const LONG room = l->clip.right - l->box.left;
            if (font.Width(l->text) != l->box.right - l->box.left) {
                faults.push_back(at + id + ": \"" + l->text + "\" was drawn " + std::to_string(l->box.right - l->box.left) +
                                 " pixels wide, measured " + std::to_string(font.Width(l->text)));
                continue;
            }
            for (const std::string& e : c.entryTexts)
                if (font.Width(e) > room)
                    faults.push_back(at + id + ": the entry \"" + e + "\" takes " + std::to_string(font.Width(e)) +
                                     " pixels where " + std::to_string(room) + " show");
        }
    }
    return faults;
}

// The title of the last dialog a run listed.
std::string ListedTitle(const std::string& out) {
    const size_t line = out.rfind("\ndialog ") == std::string::npos ? out.find("dialog ") : out.rfind("\ndialog ") + 1;
    if (line == std::string::npos) return "";
    const size_t open = out.find('"', line), end = out.find('\n', line);
    if (open == std::string::npos || open > end) return "";
    return out.substr(open + 1, out.rfind('"', end) - open - 1);
}

TEST_F(DrawnTextTest, EveryPageAndDialogDrawsWhatItListsWholeAndNamesOnlyTheModelsTrays) {
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "what is drawn does not depend on memory";
    const TrayNames trays = Trays();
    const DialogFont font;
    ASSERT_TRUE(trays.model.count("Bypass tray")) << "the model's trays are not read";

    std::vector<Way> ways = Pages(false);
    const std::vector<Way> device = Pages(true);
    ways.insert(ways.end(), device.begin(), device.end());
    std::set<std::string> seen;
    for (const Way& w : ways) seen.insert(w.dialog);
    const std::vector<Way> dialogs = Dialogs(&seen);
    ways.insert(ways.end(), dialogs.begin(), dialogs.end());

    std::vector<std::string> faults;
    const std::string picture = root_ + "/drawn.png";
    for (const Way& way : ways) {
        std::vector<std::string> args;
        if (way.device) args.push_back("--device");
        args.insert(args.end(), way.actions.begin(), way.actions.end());
        args.insert(args.end(), {"--list", "--png", picture});
        args.insert(args.end(), 6, "--cancel");
        std::vector<Drawn> drawn;
        const Result r = Recorded(args, &drawn);
        const std::vector<ListedDialog> lists = hosttest::ParseLists(r.out);
        if (r.status != 0 || lists.empty() || lists.back().dialog != way.dialog) {
            faults.push_back(way.dialog + ": not reached: " + r.err);
            continue;
        }
        for (const std::string& f : Faults(way, lists.back(), ListedTitle(r.out), drawn, trays, font)) faults.push_back(f);
    }
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_EQ(all, "");
    EXPECT_GE(ways.size(), 30u);
}

}  // namespace
