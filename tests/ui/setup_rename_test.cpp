// A renamed printer keeps what its users saved: every section the printer keeps under
// its name, in every file of its settings folder, comes to the new name whole and none
// stays behind; and a rename ended after any of its writes is carried on by the next
// use of an ordinary user, who sees what the printer had, and finished by an
// administrator's use, with nothing lost of what either saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "tests/ui/setup_files_fixture.h"
#include "ui/dialogs/dlg_presets.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/ui_build.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kPaperA5 = 11;

// The files of a folder: name to bytes.
using Tree = std::map<std::string, std::string>;
// A file's sections: the header's name as written to the section's lines.
using Sections = std::map<std::string, std::string>;

// A name as the INI files write it, in the system's ANSI code page.
std::string Ansi(const std::u16string& name) {
    char out[1024] = {};
    WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, out, sizeof out, nullptr, nullptr);
    return out;
}

Sections SectionsOf(const std::string& bytes) {
    Sections sections;
    std::istringstream in(bytes);
    std::string line, name;
    bool open = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            name = line.substr(1, line.find(']') - 1);
            open = !sections.count(name);
            if (open) sections[name];
        } else if (open) {
            sections[name] += line + "\n";
        }
    }
    return sections;
}

// What a user of the printer is shown of what was saved for it: the favourites and
// qualities listed, each as its file loads (the paper a favourite prints on, the
// messages its loading showed), and the value of an item the settings INI keeps.
struct Shown {
    std::vector<std::string> lines;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    for (const std::string& line : shown.lines) out << "\n  " << line;
    return out;
}

class RenameTest : public uitest::SetupFilesTest {
protected:
    void TearDown() override {
        plattest::SetFileOperationHook(nullptr);
        SetupFilesTest::TearDown();
    }

    // A printer set up as the spooler's INITIALIZE sets one up, with a favourite of
    // paper A5 and a quality of its own, and an item of the settings INI set.
    HANDLE SetUpPrinter(const std::u16string& name) {
        HANDLE printer = AddPrinter(name);
        UiSetPrinterSetupFlag(TRUE);
        EXPECT_TRUE(InstInitializePrinter(printer, nullptr, 1));
        UiSetPrinterSetupFlag(FALSE);
        SettingsContext* ctx = Open(0, STG_MODE_UI, printer);
        EXPECT_NE(ctx, nullptr);
        StgSetItemValue(ctx, QDV_dmPaperSize, kPaperA5);
        EXPECT_GE(DlgSaveNewPreset(ctx, u"Mine", u"saved before"), 0);
        const std::u16string quality = settingsFolder_ + u"\\Own.qsr";
        EXPECT_TRUE(InstAppendQualityEntry(settingsIni_.c_str(), quality.c_str(), u"Own", 0, ctx));
        PrsSaveQualityListByIndex(ctx, PrsGetQualityCount(ctx) - 1);
        const ItemDescriptor* item = FirstSettingsIniItem(ctx);
        EXPECT_NE(item, nullptr);
        iniItem_ = item ? WORD(item->id) : 0;
        iniKey_ = item ? item->iniKey : u"";
        PutIni(settingsIni_, name, iniKey_, Number(long(StgGetItemValue(ctx, iniItem_, nullptr)) + 1));
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        return printer;
    }
    // The first numeric item kept in the printer's section of the settings INI.
    static ItemDescriptor* FirstSettingsIniItem(SettingsContext* ctx) {
        for (int i = 0; i < ctx->itemTable->count; ++i) {
            ItemDescriptor* item = &ctx->itemTable->items[i];
            if (item->storageKind == 2 && item->iniKey && !item->iniSection &&
                !StgIsTextValueType(STG_TYPE_VALUE(item->typeWord)))
                return item;
        }
        return nullptr;
    }
    // The spooler gives the printer a new name; the driver is not asked.
    void RenameInSpooler(HANDLE printer, const std::u16string& name) {
        auto* info = static_cast<PRINTER_INFO_2W*>(CmnAllocPrinterInfo(printer, 2));
        ASSERT_NE(info, nullptr);
        std::u16string n = name;
        info->pPrinterName = n.data();
        info->pDevMode = nullptr;
        info->pSecurityDescriptor = nullptr;
        ASSERT_TRUE(SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info), 0));
        GlobalFree(info);
        StgFlushContextCache(1);
    }
    std::u16string StoredName(HANDLE printer) {
        const std::string bytes = Data(u"VDLXPrinterName", nullptr, printer);
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        return text.c_str();
    }
    void StoreName(HANDLE printer, const std::u16string& name) {
        ASSERT_TRUE(InstSetPrinterDataString(printer, name.c_str(), DWORD((name.size() + 1) * 2), u"VDLXPrinterName"));
    }
    // A handle of the printer for a user who may print but not change the printer.
    HANDLE UserHandle(const std::u16string& name) {
        HANDLE reader = nullptr;
        PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
        std::u16string n = name;
        EXPECT_TRUE(OpenPrinterW(n.data(), &reader, &use));
        return reader;
    }

    Shown ShownBy(SettingsContext* ctx) {
        Shown shown;
        auto line = [&](const std::string& text) { shown.lines.push_back(text); };
        plattest::ClearUserLogs();
        const uint64_t kept = StgGetItemValue(ctx, iniItem_, nullptr);
        line(testkit::Utf8(iniKey_) + " " + std::to_string(kept));
        const std::u16string section = CmnGetPrinterName(ctx);
        for (int n = 0; n < PrsGetPresetCount(ctx); ++n) {
            const std::u16string key = u"PresetList" + Number(n);
            StgSetItemValue(ctx, QDV_dmPaperSize, 0);
            DlgLoadPreset(ctx, key.c_str());
            line("favourite " + testkit::Utf8(Ini(settingsIni_, section, key + u"Name")) + ": paper " +
                 std::to_string(StgGetItemValue(ctx, QDV_dmPaperSize, nullptr)));
        }
        for (int n = 0; n < PrsGetQualityCount(ctx); ++n) {
            StgSetLastStatus(ctx, -1);
            PrsApplyQualityListByIndex(ctx, n);
            line("quality " + testkit::Utf8(Ini(settingsIni_, section, u"QualityList" + Number(n) + u"Name")) +
                 ": status " + std::to_string(StgGetLastStatus(ctx)));
        }
        for (const auto& box : plattest::MessageBoxLog()) line("box: " + testkit::Utf8(box.text));
        plattest::ClearUserLogs();
        StgSetItemValue(ctx, iniItem_, kept);
        return shown;
    }
    Shown ShownAs(HANDLE printer) {
        SettingsContext* ctx = Open(0, STG_MODE_UI, printer);
        EXPECT_NE(ctx, nullptr);
        if (!ctx) return {};
        Shown shown = ShownBy(ctx);
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        return shown;
    }

    Tree SettingsTree() const {
        Tree tree;
        for (const auto& e : fs::directory_iterator(Host(settingsFolder_)))
            if (e.is_regular_file()) tree[e.path().filename().string()] = testkit::ReadHostFile(e.path().string());
        return tree;
    }
    void PutSettingsTree(const Tree& tree) const {
        for (const auto& e : fs::directory_iterator(Host(settingsFolder_)))
            if (e.is_regular_file()) fs::remove(e.path());
        for (const auto& [name, bytes] : tree) WriteFile(settingsFolder_ + u"\\" + testkit::Utf16(name), bytes);
    }
    // Every section of a file of the tree that a name keeps: file to the section's lines.
    static std::map<std::string, std::string> SectionsNamed(const Tree& tree, const std::string& name) {
        std::map<std::string, std::string> found;
        for (const auto& [file, bytes] : tree) {
            const Sections sections = SectionsOf(bytes);
            if (auto s = sections.find(name); s != sections.end()) found[file] = s->second;
        }
        return found;
    }
    // The files whose sections differ between two such maps ("" when none do).
    static std::string FilesThatDiffer(const std::map<std::string, std::string>& a,
                                       const std::map<std::string, std::string>& b) {
        std::string files;
        for (const auto& [file, lines] : a)
            if (!b.count(file) || b.at(file) != lines) files += file + " ";
        for (const auto& [file, lines] : b)
            if (!a.count(file)) files += file + " ";
        return files;
    }

    // The item of the settings INI that the printer's users set, and its key.
    WORD iniItem_ = 0;
    std::u16string iniKey_;
};

// Whatever the printer keeps under its name, in whichever file of its settings folder
// (its favourites' and qualities' own files among them), reads the same under its new
// name once it is renamed, and nothing stays under the old name; what its users are
// shown is what they were shown before. Names past ASCII are kept as the files write
// them.
TEST_F(RenameTest, EverySectionOfThePrinterComesToItsNewName) {
    const struct {
        const char16_t* from;
        const char16_t* to;
    } cases[] = {{u"R1", u"R1x"}, {u"\u00c9mile", u"\u00cbmile"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.from));
        HANDLE printer = SetUpPrinter(c.from);
        const Shown before = ShownAs(printer);
        ASSERT_EQ(before.lines.size(), 3u) << before;  // the item, "Mine" and "Own"
        const Tree tree = SettingsTree();
        const std::string from = Ansi(c.from), to = Ansi(c.to);
        const auto kept = SectionsNamed(tree, from);
        // The settings INI, Vinsk.ini, the favourite's and the quality's files.
        EXPECT_EQ(kept.size(), 4u);

        RenameInSpooler(printer, c.to);
        SettingsContext* ctx = Open(0, STG_MODE_UI, printer);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(InstHandlePrinterRename(ctx), 1);
        EXPECT_EQ(ShownBy(ctx), before);
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        EXPECT_EQ(StoredName(printer), c.to);
        const Tree renamed = SettingsTree();
        EXPECT_EQ(FilesThatDiffer(SectionsNamed(renamed, to), kept), "");
        EXPECT_EQ(FilesThatDiffer(SectionsNamed(renamed, from), {}), "");
        EXPECT_EQ(ShownAs(printer), before);
    }
}

// A rename ended after any of its writes (its process killed there) loses nothing:
// the next use by an ordinary user, who may not change the printer, shows what the
// printer had and keeps a favourite saved then; an administrator's use then finishes
// the rename, with the printer's and that user's favourites under the new name and
// nothing left under the old one.
TEST_F(RenameTest, ARenameEndedAfterAnyWriteIsCarriedOnByTheNextUses) {
    HANDLE printer = SetUpPrinter(u"R1");
    const Shown before = ShownAs(printer);
    Shown later = before;
    later.lines.insert(later.lines.begin() + 2, "favourite Later: paper " + std::to_string(kPaperA5));
    RenameInSpooler(printer, u"R2");

    // Each state the rename leaves the settings folder in between two of its file
    // operations, once: the states a process ended there leaves behind.
    std::vector<Tree> states;
    SettingsContext* ctx = Open(0, STG_MODE_UI, printer);
    ASSERT_NE(ctx, nullptr);
    plattest::SetFileOperationHook([&](const std::u16string&) {
        Tree now = SettingsTree();
        if (states.empty() || states.back() != now) states.push_back(std::move(now));
    });
    ASSERT_EQ(InstHandlePrinterRename(ctx), 1);
    plattest::SetFileOperationHook(nullptr);
    StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    // Before anything, each file's section carried, and the renewal's own writes.
    ASSERT_GT(states.size(), 4u);

    for (size_t k = 0; k < states.size(); ++k) {
        SCOPED_TRACE("ended after " + std::to_string(k) + " writes");
        PutSettingsTree(states[k]);
        StoreName(printer, u"R1");
        StgFlushContextCache(1);

        HANDLE user = UserHandle(u"R2");
        SettingsContext* mine = Open(0, STG_MODE_UI, user);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(InstHandlePrinterRename(mine), 0);
        EXPECT_EQ(ShownBy(mine), before);
        StgSetItemValue(mine, QDV_dmPaperSize, kPaperA5);
        EXPECT_GE(DlgSaveNewPreset(mine, u"Later", u""), 0);
        StgReleaseSettingsContext(mine, STG_RELEASE_DESTROY);
        ClosePrinter(user);
        EXPECT_EQ(StoredName(printer), u"R1");

        ctx = Open(0, STG_MODE_UI, printer);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(InstHandlePrinterRename(ctx), 1);
        EXPECT_EQ(ShownBy(ctx), later);
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        EXPECT_EQ(StoredName(printer), u"R2");
        EXPECT_EQ(FilesThatDiffer(SectionsNamed(SettingsTree(), "R1"), {}), "");
    }
}

}  // namespace
