// vdlx features: what a user and an administrator do with the driver's feature modules
// in the printer's dialogs: chapter pages kept in a settings file, colour-matching
// favourites, saved presets and the administrator's locks on them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "common/persist/persist.h"
#include "host/host.h"

namespace {

// Settings item that Chapters sets before it hands over each page or range.
constexpr WORD kChapterKind = 1002;
// Used in two ways: as the value stored in the item above, and as the entry kind that makes
// ChapterText print a range's text.
constexpr BYTE kRangeKind = 3;
// Item read back after saving, to print the number of chapters.
constexpr WORD kChapterNum = 996;
// Condition that is non-zero when the favourites list is full.
constexpr WORD kFullJudgement = 1292;
// Set to 1 with every lock, whichever setting is being fixed.
constexpr WORD kDefaultLock = 10418;

// The settings an administrator can fix in the presets: lock item and setting.
constexpr struct {
    // Matched exactly against SETTING. The error message in Lock and the help text repeat these
    // names by hand, so keep the three in step.
    const char* name;
    WORD lock;
    WORD item;
} kLocks[] = {
    {"tray", 10419, 13},   {"media", 10420, 54},     {"layout", 10421, 56},
    {"duplex", 10423, 58}, {"print-type", 10424, 209}, {"colour", 10426, 15},
};

// A printer's settings as the printer's dialogs hold them, for the life of one command.
class Settings {
public:
    // Also cleans up after an Open that stopped halfway, since both members start null. The
    // context was created on the printer handle, so it is released before that handle is closed.
    ~Settings() {
        if (ctx_) StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
        if (printer_) ClosePrinter(printer_);
    }
    // "" or the reason.
    std::string Open(const std::string& name) {
        // OpenPrinterW takes a non-const name, hence a local string whose buffer can be passed.
        std::u16string n = host::Wide(name);
        if (!OpenPrinterW(n.data(), &printer_, nullptr)) return "cannot open printer \"" + name + "\"";
        ctx_ = StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        // A context without state is also a failure. It is already stored in ctx_, so the
        // destructor still releases it.
        if (!ctx_ || !ctx_->state) return "cannot open the settings of printer \"" + name + "\"";
        // The settings folder is made on first use, as the driver's set-up would have made it.
        WCHAR folder[CMN_PATH_CCH] = {};
        // Fails only when the folder's path is known, creating it fails and the cause is not that
        // it already exists. GetLastError has to follow CreateDirectoryW directly, before another
        // call can replace the error.
        if (CmnGetSettingsFolderForPrinter(folder, CMN_PATH_CCH, printer_) && !CreateDirectoryW(folder, nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return "cannot make the settings folder " + host::Utf8(folder);
        // The chapter limits and the chapter list of the printer, as the dialogs load them.
        StgEnsureModulesLoaded(ctx_);
        return "";
    }
    // Both accessors lend what the object owns; the results must not be used after it is
    // destroyed.
    HANDLE printer() const { return printer_; }
    SettingsContext* ctx() const { return ctx_; }

private:
    HANDLE printer_ = nullptr;
    SettingsContext* ctx_ = nullptr;
};

// One page or range of a list like "1-3,5"; false for anything else.
bool ParsePart(const std::string& part, DWORD* first, DWORD* last) {
    // Splits at the first dash only. "1-2-3" leaves "2-3" as the second number, which the digit
    // check refuses.
    size_t dash = part.find('-');
    auto number = [](const std::string& text, DWORD* out) {
        // strtoul would accept signs and leading blanks, so only digits pass. Five digits at most
        // also keep the conversion from overflowing.
        if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
        unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
        // Pages run from 1 to 65535: "70000" passes the length check but is refused here.
        if (v == 0 || v > 0xffff) return false;
        *out = DWORD(v);
        return true;
    };
    if (dash == std::string::npos) {
        *last = 0;
        // A single page leaves last at 0, which no range can produce because number refuses 0.
        return number(part, first);
    }
    // "3-3" is accepted, "3-1" is not. The outputs may have been written even when the result is
    // false, so callers must check it first.
    return number(part.substr(0, dash), first) && number(part.substr(dash + 1), last) && *first <= *last;
}

// The chapter list as the user wrote it: ranges by their text, pages by number.
std::string ChapterText(SettingsContext* ctx) {
    std::string text;
    // Entries are read from index 0 until the first null one.
    for (int n = 0; const ChapterEntry* entry = ExtGetChapterEntry(ctx, n); ++n) {
        if (!text.empty()) text += ",";
        // A range entry with no text falls back to its page number.
        text += entry->kind == kRangeKind && entry->range[0] ? host::Utf8(entry->range) : std::to_string(entry->page);
    }
    return text.empty() ? "(none)" : text;
}

int Chapters(const host::Args& args) {
    if (args.size() < 3 || args.size() > 4) return host::UsageError("features chapters needs PRINTER FILE [PAGES]");
    Settings s;
    if (std::string failure = s.Open(args[1]); !failure.empty()) return host::Fail(failure);
    SettingsContext* ctx = s.ctx();
    std::u16string file = host::Wide(args[2]);
    if (args.size() == 3) {
        // The transfer can return success and still leave an error in the context's status, so
        // both are checked.
        if (!PrsTransferItemsIni(s.printer(), file.c_str(), PRS_READ, ctx) || StgGetLastStatus(ctx) != 0)
            return host::Fail("cannot read the settings file " + args[2]);
        printf("chapter pages: %s\n", ChapterText(ctx).c_str());
        return 0;
    }
    // PAGES replaces the printer's list; without this the new entries would join those loaded by
    // Open.
    ExtClearChapters(ctx);
    std::string pages = args[3];
    // With "1-3,5" the comma at 3 gives "1-3", then start is 4 and gives "5". The <= lets an empty
    // list or a trailing comma produce an empty part, which ParsePart refuses.
    for (size_t start = 0; start <= pages.size();) {
        size_t comma = pages.find(',', start);
        std::string part = pages.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Slot 0 is the first page, slot 2 the last page or 0, and slot 3 comes back non-zero on
        // refusal. A fresh zeroed record each round keeps an earlier answer from being read again.
        DWORD record[6] = {};
        if (!ParsePart(part, &record[0], &record[2]))
            return host::UsageError("bad chapter pages '" + pages + "' (pages and ranges like 1-3,5)");
        StgSetItemValue(ctx, kChapterKind, kRangeKind);
        ExtModuleOperation(ctx, 2, record);
        // Returns before the file is written, so a refused part leaves FILE as it was.
        if (record[3] != 0) return host::Fail("the chapter list refuses " + part + " (overlapping or full)");
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (!PrsTransferItemsIni(s.printer(), file.c_str(), PRS_WRITE, ctx))
        return host::Fail("cannot write the settings file " + args[2]);
    // The text and the count come from the context, so they show the list as the driver holds it,
    // not as it was typed.
    printf("chapter pages %s (%u) saved into %s\n", ChapterText(ctx).c_str(),
           unsigned(StgGetItemValue(ctx, kChapterNum, nullptr)), args[2].c_str());
    return 0;
}

int Favourites(const host::Args& args) {
    if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "add"))
        return host::UsageError("features favourites needs PRINTER [add]");
    Settings s;
    if (std::string failure = s.Open(args[1]); !failure.empty()) return host::Fail(failure);
    SettingsContext* ctx = s.ctx();
    if (args.size() == 3) {
        // Fullness is tested before the add command is sent, so a full list is reported as a
        // failure.
        if (ExtEvalModuleCondition(ctx, kFullJudgement)) return host::Fail("the favourites are full");
        StgBroadcastCommand(ctx, 111);
    }
    // The condition is evaluated again here, so an add that takes the last free place already
    // prints ", full".
    printf("colour-matching favourites: %d of %d (%d built in)%s\n", ExtGetCmmCount(ctx), ExtGetCmmMax(ctx),
           ExtGetCmmDefault(ctx), ExtEvalModuleCondition(ctx, kFullJudgement) ? ", full" : "");
    return 0;
}

int Preset(const host::Args& args) {
    if (args.size() != 4) return host::UsageError("features preset needs PRINTER NAME FILE");
    Settings s;
    if (std::string failure = s.Open(args[1]); !failure.empty()) return host::Fail(failure);
    std::u16string name = host::Wide(args[2]), file = host::Wide(args[3]);
    // Checked before anything is written, so a refused path creates no file.
    if (!PrsIsListPathAllowed(s.ctx(), file.c_str()))
        return host::Fail("presets are kept in the printer's settings folder, not in " + args[3]);
    // The file is written first and listed only if that worked, so the preset list gains no entry
    // for a failed write.
    if (!PrsTransferItemsIni(s.printer(), file.c_str(), PRS_WRITE, s.ctx()) ||
        !PrsAddPresetListEntry(s.ctx(), file.c_str(), name.c_str(), u""))
        return host::Fail("cannot save preset \"" + args[2] + "\" into " + args[3]);
    printf("preset \"%s\" saved into %s\n", args[2].c_str(), args[3].c_str());
    return 0;
}

int Lock(const host::Args& args) {
    if (args.size() != 4) return host::UsageError("features lock needs PRINTER SETTING VALUE");
    // A linear search by exact name; the end iterator means the setting is unknown.
    const auto* lock = std::find_if(std::begin(kLocks), std::end(kLocks), [&](const auto& l) { return args[2] == l.name; });
    if (lock == std::end(kLocks))
        return host::UsageError("unknown setting '" + args[2] + "' (tray, media, layout, duplex, print-type or colour)");
    char* end = nullptr;
    long value = std::strtol(args[3].c_str(), &end, 10);
    // An empty text needs its own test because strtol then stops at the terminator, just as after
    // a full number. "12x" stops at the x and is refused, and a number too large for long is
    // clamped and fails the range check.
    if (args[3].empty() || *end || value < 0 || value > 0xffff)
        return host::UsageError("bad value '" + args[3] + "' (a number)");
    // Tested before the printer is opened, so a user without the rights changes nothing.
    if (!CmnIsAdministrator()) return host::Fail("locking settings needs an administrator (the machine profile)");
    Settings s;
    if (std::string failure = s.Open(args[1]); !failure.empty()) return host::Fail(failure);
    SettingsContext* ctx = s.ctx();
    // For "duplex 2" the three calls set 10418 to 1, 10423 to 1 and 58 to 2.
    StgSetItemValue(ctx, kDefaultLock, 1);
    StgSetItemValue(ctx, lock->lock, 1);
    StgSetItemValue(ctx, lock->item, uint64_t(value));
    // Sent once all three items hold their new values, so whatever handles the event finds the
    // lock and its value together.
    StgBroadcastEvent(ctx, 59, nullptr);
    LPCWSTR key = StgGetItemKeyName(ctx, lock->item);
    int presets = PrsGetPresetCount(ctx);
    // A missing key name prints as "?" and a negative preset count as 0.
    printf("%s (%s) fixed at %ld in %d saved preset(s)\n", lock->name, key ? host::Utf8(key).c_str() : "?", value,
           presets < 0 ? 0 : presets);
    return 0;
}

int RunFeatures(const host::Args& args) {
    if (args.empty()) return host::UsageError("missing features command (vdlx features --help)");
    const std::string& cmd = args[0];
    // Applies to every argument, so a printer, preset or file name that begins with a dash is
    // refused too, except a lone "-".
    for (const std::string& a : args)
        if (a.size() > 1 && a[0] == '-') return host::RefuseArgument("features", a);
    std::string failure;
    // An empty result means failure here, the reverse of the reason strings used elsewhere. It
    // runs before the dispatch because the commands below open the printer.
    if (host::EnsureRoot(&failure).empty()) return host::Fail(failure);
    if (cmd == "chapters") return Chapters(args);
    if (cmd == "favourites") return Favourites(args);
    if (cmd == "preset") return Preset(args);
    if (cmd == "lock") return Lock(args);
    return host::UsageError("unknown features command '" + cmd + "' (chapters, favourites, preset or lock)");
}

}  // namespace

// The handlers receive the command word as args[0], so PRINTER is args[1] and their size checks
// count one more than the operands shown here.
HOST_VERB(features, "features", "chapter pages, colour favourites, presets and locks of a printer",
          "usage: vdlx features chapters PRINTER FILE [PAGES]\n"
          "       vdlx features favourites PRINTER [add]\n"
          "       vdlx features preset PRINTER NAME FILE\n"
          "       vdlx features lock PRINTER SETTING VALUE\n"
          "\n"
          "  chapters    with PAGES (pages and ranges, like 1-3,5) sets the chapter pages\n"
          "              and saves the printer's settings with them into the settings file\n"
          "              FILE (a path of the simulated machine, like C:\\Users\\me\\job.qst);\n"
          "              without PAGES reads FILE and prints its chapter pages\n"
          "  favourites  prints how many colour-matching favourites the printer keeps, the\n"
          "              limit and whether the list is full; add adds the colour dialog's\n"
          "              current entry as a favourite\n"
          "  preset      saves the printer's settings as the user preset NAME in FILE, a\n"
          "              file of the printer's settings folder (like C:\\_vdlx\\mine.qst)\n"
          "  lock        fixes SETTING (tray, media, layout, duplex, print-type or colour) at\n"
          "              VALUE in every saved preset, keeping the user's own value beside it\n"
          "\n"
          "Locking needs an administrator (the machine profile).\n",
          RunFeatures);
