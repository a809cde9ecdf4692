// Presets: the index in the settings INI, loading with its failures, saving, user files,
// companions and names, the index editing of the maintenance dialog, and feature
// module 0's answers in the save and maintenance dialogs.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/ui/module_page_fixture.h"
#include "ui/dialogs/dlg_presets.h"
#include "ui/engine/ui_apply.h"
#include "ui/engine/ui_binding.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_settings.h"

namespace {

using uitest::PageTest;

constexpr WORD kPaper = 8;

// The driver's own feature modules, feature module 0 with the presets, on a context
// bound as the sheets bind it: item 37 and the maintenance list's setting map slot
// numbers to their value codes.
class PresetsTest : public uitest::DriverModulesTest {
protected:
    void SetUp() override {
        DriverModulesTest::SetUp();
        ini_ = CmnGetSettingsIniPath(ctx_);
        folder_ = MakeSettingsFolder();
    }

    std::u16string List(const std::u16string& key) {
        WCHAR out[1025] = {};
        GetPrivateProfileStringW(u"P1", key.c_str(), u"", out, 1025, ini_.c_str());
        return out;
    }
    void SetList(const std::u16string& key, const std::u16string& value) {
        WritePrivateProfileStringW(u"P1", key.c_str(), value.c_str(), ini_.c_str());
    }
    static std::u16string Key(int n, const char16_t* suffix = u"") {
        return u"PresetList" + testkit::Utf16(std::to_string(n)) + suffix;
    }
    // A preset file with the paper size, named in slot n with its name.
    std::u16string Preset(int n, const std::u16string& file, uint64_t paper, const std::u16string& name) {
        std::u16string path = file.find(u'\\') == std::u16string::npos ? folder_ + file : file;
        uint64_t kept = StgGetItemValue(ctx_, kPaper, nullptr);
        StgSetItemValue(ctx_, kPaper, paper);
        EXPECT_TRUE(PrsSaveSettingsIni(ctx_->printer, path.c_str(), PRS_PRESET, ctx_)) << testkit::Utf8(path);
        StgSetItemValue(ctx_, kPaper, kept);
        SetList(Key(n), path);
        SetList(Key(n, u"Name"), name);
        return path;
    }
    void Count(int n) { SetList(u"Count", testkit::Utf16(std::to_string(n))); }
    uint64_t Paper() { return StgGetItemValue(ctx_, kPaper, nullptr); }
    std::u16string Text(WORD id) {
        WCHAR out[1100] = {};
        StgReadItemText(ctx_, StgFindItem(ctx_, id), out);
        return out;
    }
    void PutText(WORD id, const std::u16string& text) { StgWriteItemText(ctx_, StgFindItem(ctx_, id), text.c_str()); }
    std::vector<std::u16string> Boxes() {
        std::vector<std::u16string> texts;
        for (const auto& box : plattest::MessageBoxLog()) texts.push_back(box.text);
        plattest::ClearUserLogs();
        return texts;
    }
    // A list box whose entries carry the slots' index keys, as list 2139's do.
    HWND SlotList(HWND parent, int count) {
        HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS, 0, 0, 100, 100, parent,
                                    reinterpret_cast<HMENU>(2139), nullptr, nullptr);
        for (int i = 0; i < count; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Key(i).c_str()));
        return list;
    }

    std::u16string ini_;
    std::u16string folder_;
};

// ---- Loading ----

TEST_F(PresetsTest, AFileThatCannotBeReadIsToldAndOnlyAMissingFileLosesItsEntry) {
    Preset(0, u"std.qsr", 9, u"Standard");
    const std::u16string mine = folder_ + u"mine.qst";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool kept;       // the entry keeps its file
        bool told;       // 10023 on the first load
        uint64_t paper;  // what the load leaves
    } cases[] = {
        {"readable", [&] { Preset(1, u"mine.qst", 11, u"Mine"); }, true, false, 11},
        {"missing", [&] { Preset(1, u"mine.qst", 11, u"Mine"); DeleteFileW(mine.c_str()); }, false, true, 9},
        {"cannot be opened now",
         [&] {
             Preset(1, u"mine.qst", 11, u"Mine");
             DeleteFileW(mine.c_str());
             CreateDirectoryW(mine.c_str(), nullptr);
         },
         true, true, 9},
        {"of another display language",
         [&] {
             Preset(1, u"mine.qst", 11, u"Mine");
             uint64_t other = StgGetItemValue(ctx_, QDV_qdmLanguageID, nullptr) == 4 ? 1 : 4;
             WritePrivateProfileStringW(u"P1", u"QstLanguage", testkit::Utf16(std::to_string(other)).c_str(),
                                        mine.c_str());
         },
         true, false, 11},
    };
    const uint64_t language = StgGetItemValue(ctx_, QDV_qdmLanguageID, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveDirectoryW(mine.c_str());
        DeleteFileW(mine.c_str());
        c.make();
        Count(2);
        PrsManagePresetImages(ctx_, nullptr, 3);
        StgSetItemValue(ctx_, kPaper, 1);
        Boxes();
        DlgLoadPresetByIndex(ctx_, 1);
        EXPECT_EQ(Paper(), c.paper);
        EXPECT_EQ(List(Key(1)), c.kept ? mine : u"");
        auto boxes = plattest::MessageBoxLog();
        ASSERT_EQ(boxes.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(boxes[0].text, u"The settings file cannot be found or read.");
            EXPECT_EQ(boxes[0].owner, GetActiveWindow());
            EXPECT_EQ(boxes[0].type, UINT(MB_ICONWARNING));
        }
        EXPECT_EQ(Text(QDV_wdmPresetName), u"Mine");
        EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmLanguageID, nullptr), language);
        // Told once: the next load finds an entry without a file and loads the default.
        PrsManagePresetImages(ctx_, nullptr, 3);
        Boxes();
        DlgLoadPresetByIndex(ctx_, 1);
        EXPECT_EQ(Boxes().size(), c.told && c.kept ? 1u : 0u);
    }
}

TEST_F(PresetsTest, ACachedImageIsAppliedWithoutReadingTheFile) {
    Preset(0, u"std.qsr", 9, u"Standard");
    std::u16string two = Preset(2, u"two.qst", 12, u"Two");
    Count(3);
    DlgLoadPresetByIndex(ctx_, 2);
    ASSERT_EQ(Paper(), 12u);
    DeleteFileW(two.c_str());
    StgSetItemValue(ctx_, kPaper, 1);
    DlgLoadPresetByIndex(ctx_, 2);
    EXPECT_EQ(Paper(), 12u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(List(Key(2)), two);
}

TEST_F(PresetsTest, TheCompanionIsMergedFromTheSettingsFolderUnderTheLanguage) {
    const std::u16string companion = folder_ + u"Std.qsd";
    const std::u16string section = CmnGetUiLanguageCode(ctx_);
    struct Case {
        const char16_t* slotFile;
        bool merged;
    } cases[] = {
        {u"C:\\x\\Std.v2.qsr", true},
        {u"C:\\x\\Other.qsr", false},  // no companion of that name
        {u"C:\\x\\Std", false},        // no "." in the name
        {u"C:\\x\\VeryLongNameOfAFile.qsr", false},
    };
    WritePrivateProfileStringW(section.c_str(), u"wdmPresetName", u"x", companion.c_str());
    // The companion holds paper size 13 under the language's section.
    {
        uint64_t kept = Paper();
        StgSetItemValue(ctx_, kPaper, 13);
        LPWSTR name = CmnGetPrinterName(ctx_);
        std::u16string saved = name;
        lstrcpynW(name, section.c_str(), STG_PRINTER_NAME_CCH);
        ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, companion.c_str(), PRS_PRESET, ctx_));
        lstrcpynW(name, saved.c_str(), STG_PRINTER_NAME_CCH);
        StgSetItemValue(ctx_, kPaper, kept);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.slotFile));
        SetList(Key(1), c.slotFile);
        SetList(Key(1, u"Name"), u"Std");
        Count(2);
        PrsManagePresetImages(ctx_, nullptr, 3);
        StgSetItemValue(ctx_, kPaper, 1);
        DlgLoadPresetCompanion(ctx_, 1);
        EXPECT_EQ(Paper(), c.merged ? 13u : 1u);
        EXPECT_EQ(std::u16string(CmnGetPrinterName(ctx_)), u"P1");
    }
}

// ---- Files of the presets ----

TEST_F(PresetsTest, AFreeUserFileIsOneWithoutThisPrintersSettings) {
    WritePrivateProfileStringW(u"P1", u"QstMachine", u"147", (folder_ + u"user0000.qst").c_str());
    WritePrivateProfileStringW(u"P1", u"Comment", u"no settings", (folder_ + u"user0001.qst").c_str());
    WCHAR name[1025];
    ASSERT_EQ(DlgFindFreeUserFileName(ctx_, name), 1);
    EXPECT_EQ(std::u16string(name), folder_ + u"user0001.qst");
}

TEST_F(PresetsTest, NoNameInUseIsEverGivenOutWhenAllAreTaken) {
    // Written straight into the folder's host directory: looking each new name up in a
    // folder of thousands costs more than the search the test is about.
    const std::string folder = Host(folder_);
    for (int i = 0; i < 10000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "user%04d.qst", i);
        std::ofstream(folder + "/" + name, std::ios::binary) << "[P1]\r\nQstMachine=147\r\n";
    }
    WCHAR name[1025] = u"x";
    EXPECT_EQ(DlgFindFreeUserFileName(ctx_, name), 0);
    EXPECT_EQ(name[0], 0);
    // The slot keeps its installed file rather than one that is in use.
    SetList(Key(1), u"C:\\S\\std.qsr");
    DlgAssignPresetUserFile(ctx_, 1);
    EXPECT_EQ(List(Key(1)), u"C:\\S\\std.qsr");
}

TEST_F(PresetsTest, ASlotGetsAUserFileOfItsOwnOnlyWhenItNeedsOne) {
    // A user file is written as it is given out, so the next one is another.
    const struct {
        int slot;
        const char16_t* file;
        std::u16string after;
    } cases[] = {
        {1, u"C:\\S\\std.qsr", folder_ + u"user0000.qst"},
        {1, u"C:\\S\\STD.QSR", folder_ + u"user0001.qst"},
        {1, u"C:\\S\\a.qst", u"C:\\S\\a.qst"},
        {1, u"", folder_ + u"user0002.qst"},
        {0, u"C:\\S\\std.qsr", u"C:\\S\\std.qsr"},  // the default preset keeps its file
        {16, u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.file) + " in " + std::to_string(c.slot));
        SetList(Key(c.slot), c.file);
        DlgAssignPresetUserFile(ctx_, c.slot);
        EXPECT_EQ(List(Key(c.slot)), c.after);
        if (c.after.find(u"user") != std::u16string::npos) {
            EXPECT_NE(GetPrivateProfileIntW(u"P1", u"QstMachine", 0, c.after.c_str()), 0u) << "the file is written";
        }
    }
}

// A new preset's file is written before the index names it: a save killed at any
// moment leaves no entry without its file.
TEST_F(PresetsTest, ANewPresetKilledAtAnyMomentLeavesNoEntryWithoutItsFile) {
    Preset(0, u"std.qsr", 9, u"Standard");
    Count(1);
    PutText(QDV_wdmPresetName, u"New");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(DlgSaveNewPreset(ctx_, u"New", u""), 1);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    for (int round = 0; round < 16; ++round) {
        testkit::KillWriters(
            [&](int) {
                // Kept below the limit, so that every save adds an entry.
                if (PrsGetPresetCount(ctx_) >= PRS_PRESET_LIMIT) Count(1);
                return DlgSaveNewPreset(ctx_, u"New", u"") > 0;
            },
            1, useconds_t(took.count()) * 2);
        const int count = PrsGetPresetCount(ctx_);
        for (int slot = 0; slot < count; ++slot) {
            const std::u16string file = List(Key(slot));
            EXPECT_NE(GetPrivateProfileIntW(u"P1", u"QstMachine", 0, file.c_str()), 0u)
                << "round " << round << ": " << testkit::Utf8(Key(slot)) << " = " << testkit::Utf8(file);
        }
    }
}

TEST_F(PresetsTest, OnlyAWritablePresetOtherThanTheDefaultMayBeWritten) {
    Preset(0, u"std.qsr", 9, u"Standard");
    std::u16string one = Preset(1, u"one.qst", 10, u"One");
    std::u16string two = Preset(2, u"two.qst", 11, u"Two");
    WritePrivateProfileStringW(u"P1", u"Readonly", u"1", two.c_str());
    Count(3);
    const int want[] = {0, 1, 0, 0};
    for (int slot : {0, 1, 2, 16}) EXPECT_EQ(DlgIsPresetWritable(ctx_, slot), want[slot == 16 ? 3 : slot]) << slot;
}

TEST_F(PresetsTest, SavingWritesTheFileInTheSettingsFolderAndTheNameInTheIndex) {
    std::u16string one = Preset(1, u"one.qst", 10, u"One");
    SetList(Key(2), u"C:\\elsewhere\\two.qst");
    Count(3);
    StgSetItemValue(ctx_, kPaper, 12);
    PutText(QDV_wdmPresetName, u"Renamed");
    PutText(QDV_wdmPresetComment, u"with a comment");
    DlgSavePresetByIndex(ctx_, 1);
    DlgSavePresetByIndex(ctx_, 2);
    EXPECT_EQ(List(Key(1, u"Name")), u"Renamed");
    EXPECT_EQ(List(Key(1, u"Comment")), u"with a comment");
    StgSetItemValue(ctx_, kPaper, 1);
    DlgLoadPresetByIndex(ctx_, 1);
    EXPECT_EQ(Paper(), 12u);
    // An index entry outside the printer's folders steers no write.
    EXPECT_EQ(GetFileAttributesW(u"C:\\elsewhere\\two.qst"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PresetsTest, RewritingThePresetFilesKeepsTheirReadonlyMark) {
    Preset(0, u"std.qsr", 9, u"Standard");
    std::u16string one = Preset(1, u"one.qst", 10, u"One");
    WritePrivateProfileStringW(u"P1", u"Readonly", u"1", one.c_str());
    Count(2);
    StgSetItemValue(ctx_, kPaper, 5);
    DlgRefreshPresetFiles(ctx_);
    EXPECT_EQ(GetPrivateProfileIntW(u"P1", u"Readonly", 0, one.c_str()), 1u);
    EXPECT_NE(GetPrivateProfileIntW(u"P1", u"QstMachine", 0, one.c_str()), 0u);
    EXPECT_EQ(Paper(), 5u);
}

// ---- Names and index editing ----

TEST_F(PresetsTest, NamesAreFoundAndDuplicatesTold) {
    HWND dialog = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, host_, nullptr, nullptr, nullptr);
    HWND field = CreateWindowExW(0, u"Edit", u"", WS_CHILD, 0, 0, 10, 10, dialog, reinterpret_cast<HMENU>(2145), nullptr,
                                 nullptr);
    ASSERT_NE(field, nullptr);
    const struct {
        std::vector<std::u16string> names;
        int slot;
        const char16_t* typed;
        int duplicate;
    } cases[] = {
        {{u"A", u"B", u"A"}, -1, u"", 2},
        {{u"A", u"B", u"C"}, -1, u"", -1},
        {{u"A", u"B", u"B", u"A"}, -1, u"", 3},
        {{u"A", u"B", u"C"}, 2, u"B", 2},  // the name of another slot: the selected slot
        {{u"A", u"B", u"C"}, 0, u"B", 1},  // from slot 0: the slot that has it
        {{u"A", u"B", u"C"}, 1, u"B", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.names.size() << " names, slot " << c.slot);
        for (size_t i = 0; i < c.names.size(); ++i) SetList(Key(int(i), u"Name"), c.names[i]);
        Count(int(c.names.size()));
        SetWindowTextW(field, c.typed);
        EXPECT_EQ(DlgFindDuplicatePresetName(ctx_, dialog, c.slot), c.duplicate);
    }
    Count(3);
    SetList(Key(2, u"Name"), u"B");
    EXPECT_EQ(DlgFindPresetByName(ctx_, u"B", -1), 1);
    EXPECT_EQ(DlgFindPresetByName(ctx_, u"B", 2), 2);
    EXPECT_EQ(DlgFindPresetByName(ctx_, u"b", -1), -1);
    EXPECT_EQ(DlgFindPresetByName(ctx_, u"Z", 0), -1);
    // The telling form posts the slot to the dialog.
    plattest::PumpMessages();
    EXPECT_EQ(DlgNotifyDuplicatePresetName(ctx_, dialog, -1), 2);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, dialog, DLG_WM_DUPLICATE_PRESET, DLG_WM_DUPLICATE_PRESET, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    DestroyWindow(dialog);
}

TEST_F(PresetsTest, EntriesAreSwappedAndTheLastRemoved) {
    for (int i = 0; i < 3; ++i) {
        std::u16string n = testkit::Utf16(std::to_string(i));
        SetList(Key(i), u"C:\\f" + n + u".qst");
        SetList(Key(i, u"Name"), u"name" + n);
        SetList(Key(i, u"Comment"), u"comment" + n);
    }
    Count(3);
    HWND list = SlotList(host_, 3);
    DlgSwapPresetEntries(ctx_, list, 1, 2);
    EXPECT_EQ(List(Key(1)), u"C:\\f2.qst");
    EXPECT_EQ(List(Key(2)), u"C:\\f1.qst");
    WCHAR text[1025];
    EXPECT_EQ(DlgReadPresetListText(ctx_, list, 1, 1, text), 1);
    EXPECT_EQ(std::u16string(text), u"name2");
    EXPECT_EQ(DlgReadPresetListText(ctx_, list, 2, 2, text), 1);
    EXPECT_EQ(std::u16string(text), u"comment1");
    DlgRemovePresetEntry(ctx_, list, 2);
    EXPECT_EQ(List(Key(2)), u"");
    EXPECT_EQ(List(Key(2, u"Name")), u"");
    EXPECT_EQ(List(Key(2, u"Comment")), u"");
    EXPECT_EQ(List(u"Count"), u"2");
    EXPECT_EQ(DlgReadPresetListText(ctx_, list, 7, 1, text), 0);
    EXPECT_EQ(text[0], 0);
    DestroyWindow(list);
}

TEST_F(PresetsTest, AddedFilesAreNamedByWhatTheyHoldOrByTheirFileName) {
    Preset(0, u"std.qsr", 9, u"Standard");
    Count(1);
    MakeDirs(u"C:\\in");
    // One with a stored name and comment, two without.
    Preset(5, u"C:\\in\\named.qst", 10, u"");
    WritePrivateProfileStringW(u"P1", u"wdmPresetName", u"Stored", u"C:\\in\\named.qst");
    WritePrivateProfileStringW(u"P1", u"wdmPresetComment", u"its comment", u"C:\\in\\named.qst");
    Preset(5, u"C:\\in\\Plain.v1.qst", 11, u"");
    Preset(5, u"C:\\in\\other.qst", 12, u"");
    SetList(Key(5), u"");
    DialogRecord* dialog = StgFindDialog(ctx_, 1007);
    ControlRecord* list = StgFindControlById(ctx_, dialog, 2139);

    DlgAddPresetFiles(ctx_, dialog, list, u"C:\\in\\Plain.v1.qst", 6);
    EXPECT_EQ(List(u"Count"), u"2");
    EXPECT_EQ(List(Key(1)), u"C:\\in\\Plain.v1.qst");
    EXPECT_EQ(List(Key(1, u"Name")), u"Plain.v1");
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_wdmMaintenanceSlot, nullptr), 120u);
    EXPECT_EQ(Paper(), 11u);

    // Several: the folder, then the names.
    DlgAddPresetFiles(ctx_, dialog, list, u"C:\\in named.qst other.qst", 6);
    EXPECT_EQ(List(u"Count"), u"4");
    EXPECT_EQ(List(Key(2, u"Name")), u"Stored");
    EXPECT_EQ(List(Key(2, u"Comment")), u"its comment");
    EXPECT_EQ(List(Key(3)), u"C:\\in\\other.qst");
    EXPECT_EQ(List(Key(3, u"Name")), u"other");
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_wdmMaintenanceSlot, nullptr), 122u);
    EXPECT_EQ(Paper(), 12u);

    // A path that would not fit its buffer is refused and told.
    Boxes();
    std::u16string folder = u"C:\\" + std::u16string(255, u'd');
    DlgAddPresetFiles(ctx_, dialog, list, (folder + u" a.qst b.qst").c_str(), int(folder.size()) + 1);
    EXPECT_EQ(List(u"Count"), u"4");
    EXPECT_EQ(Boxes().size(), 2u);
}

// ---- Feature module 0 ----

TEST_F(PresetsTest, TheMaintenanceButtonsAreEnabledByTheSelectedSlot) {
    DialogRecord* dialog = StgFindDialog(ctx_, 1007);
    ASSERT_NE(dialog, nullptr);
    ControlRecord* list = StgFindControlById(ctx_, dialog, 2139);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->item, nullptr);
    HWND window = SlotList(host_, 4);
    list->window = window;
    Count(4);
    const struct {
        int slot;
        WORD control;
        bool disabled;
    } cases[] = {
        {1, 2143, true},  {1, 2144, false}, {1, 2140, false}, {2, 2143, false}, {3, 2144, true},
        {0, 2143, true},  {0, 2144, true},  {0, 2140, true},  {0, 2705, false}, {-1, 2705, true},
        {3, 2140, false}, {4, 2140, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " control " << c.control);
        StgWriteValueCode(ctx_, static_cast<ItemDescriptor*>(const_cast<void*>(list->item)), uint64_t(119 + c.slot));
        ControlRecord* control = StgFindControlById(ctx_, dialog, c.control);
        ASSERT_NE(control, nullptr);
        control->state = c.disabled ? 0 : 4;
        ExtHiddenQuery query{control, dialog, 0};
        EXPECT_EQ(DlgPresetEventHandler(ctx_, 3, &query, nullptr), 1);
        EXPECT_EQ(query.answered, 1);
        EXPECT_EQ((control->state & 0xC) != 0, c.disabled);
    }
    // The load button while the list holds 16 entries.
    for (int i = 4; i < 16; ++i) SendMessageW(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    ControlRecord* load = StgFindControlById(ctx_, dialog, 2142);
    ExtHiddenQuery query{load, dialog, 0};
    DlgPresetEventHandler(ctx_, 3, &query, nullptr);
    EXPECT_NE(load->state & 0xC, 0);
    list->window = nullptr;
    DestroyWindow(window);
}

TEST_F(PresetsTest, TheSaveDialogRefusesWhatMayNotBeSaved) {
    Preset(0, u"std.qsr", 9, u"Standard");
    Preset(1, u"one.qst", 10, u"One");
    std::u16string two = Preset(2, u"two.qst", 11, u"Two");
    WritePrivateProfileStringW(u"P1", u"Readonly", u"1", two.c_str());
    Preset(3, u"three.qst", 12, u"Three");
    DialogRecord* dialog = StgFindDialog(ctx_, 1032);
    ASSERT_NE(dialog, nullptr);
    HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, host_, nullptr, nullptr, nullptr);
    HWND name = CreateWindowExW(0, u"Edit", u"", WS_CHILD, 0, 0, 10, 10, window, reinterpret_cast<HMENU>(2452), nullptr,
                                nullptr);
    dialog->page = window;
    const char16_t* kNotOverwritten =
        u"This name cannot be used: it is empty or names no file, the file has another extension, the path is longer "
        u"than 258 characters, or it names a favourite that cannot be overwritten. Choose another name.";
    const struct {
        int count;
        uint64_t selected;  // item 37 before OK
        const char16_t* typed;
        int answer;  // to 10032
        const char16_t* told;
        int result;
        uint64_t after;
    } cases[] = {
        {4, 118, u"New", 0, nullptr, 0, 118},
        {16, 118, u"New", 0, u"No more than 16 favourites can be kept. Choose fewer files, or replace or delete a favourite.", 1, 118},
        {16, 118, u"Three", IDYES, u"A favourite with this name exists already. Replace it?", 0, 122},  // an existing name is taken with 16 presets
        {4, 118, u"Three", IDNO, u"A favourite with this name exists already. Replace it?", 1, 118},
        {4, 118, u"Standard", 0, kNotOverwritten, 1, 118},  // slot 0
        {4, 118, u"Two", 0, kNotOverwritten, 1, 118},       // read-only
        {4, 120, u"Three", 0, u"Another favourite has this name already. Choose another name.", 1, 120},            // the name of another slot than the selected
        {4, 120, u"One", 0, nullptr, 0, 120},
        {4, 120, u"Changed", 0, nullptr, 0, 120},
        {4, 118, u"", 0, u"Enter a name for the favourite.", 1, 118},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testkit::Utf8(c.typed) << " with " << c.count << ", item 37 " << c.selected);
        Count(c.count);
        StgSetValueCode(ctx_, QDV_qdmPresetNo, c.selected);
        SetWindowTextW(name, c.typed);
        plattest::ClearUserLogs();
        if (c.answer) plattest::QueueMessageBoxAnswer(c.answer);
        EXPECT_EQ(DlgPresetDialogHook(ctx_, dialog, nullptr, WM_COMMAND, IDOK, 0, nullptr), c.result);
        EXPECT_EQ(Boxes(), c.told ? std::vector<std::u16string>{c.told} : std::vector<std::u16string>{});
        EXPECT_EQ(UiPresetNumber(ctx_), c.after);
        if (c.result) {
            EXPECT_EQ(GetFocus(), name);
        }
    }
    dialog->page = nullptr;
    DestroyWindow(window);
}

TEST_F(PresetsTest, EntriesMoveButTheDefaultPresetStaysFirst) {
    for (int i = 0; i < 3; ++i) Preset(i, u"p" + testkit::Utf16(std::to_string(i)) + u".qst", 9 + i, u"n" + testkit::Utf16(std::to_string(i)));
    Count(3);
    UiSetCurrentDialog(ctx_, 1007);
    HWND window = CreateDialogParamW(StgLoadUiResourceDll(ctx_), MAKEINTRESOURCEW(1007), host_, UiDialogProc,
                                     reinterpret_cast<LPARAM>(ctx_));
    ASSERT_NE(window, nullptr);
    plattest::PumpMessages();
    DialogRecord* dialog = StgFindDialog(ctx_, 1007);
    HWND listWindow = GetDlgItem(window, 2139);
    auto press = [&](WORD id, int selected) {
        SendMessageW(listWindow, LB_SETCURSEL, WPARAM(selected), 0);
        return DlgPresetDialogHook(ctx_, dialog, StgFindControlById(ctx_, dialog, id), WM_COMMAND, id, 0, nullptr);
    };
    // Move back on entry 1 would put it in the default's place: nothing moves.
    EXPECT_EQ(press(2143, 1), 1);
    EXPECT_EQ(List(Key(1, u"Name")), u"n1");
    EXPECT_EQ(press(2144, 0), 1);
    EXPECT_EQ(List(Key(0, u"Name")), u"n0");
    // Move next on entry 1 of 3.
    EXPECT_EQ(press(2144, 1), 1);
    EXPECT_EQ(List(Key(1, u"Name")), u"n2");
    EXPECT_EQ(List(Key(2, u"Name")), u"n1");
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_wdmMaintenanceSlot, nullptr), 121u);
    EXPECT_EQ(SendMessageW(listWindow, LB_GETCURSEL, 0, 0), 2);
    WCHAR shown[64];
    GetDlgItemTextW(window, 2145, shown, 64);
    EXPECT_EQ(std::u16string(shown), u"n1");
    // Delete entry 1 of 3: the old entry 2 takes its place.
    EXPECT_EQ(press(2140, 1), 1);
    EXPECT_EQ(List(u"Count"), u"2");
    EXPECT_EQ(List(Key(1, u"Name")), u"n1");
    EXPECT_EQ(List(Key(2)), u"");
    EXPECT_EQ(Paper(), 10u);  // the preset now in entry 1 is loaded
    // The default preset is never deleted.
    EXPECT_EQ(press(2140, 0), 1);
    EXPECT_EQ(List(u"Count"), u"2");
    DestroyWindow(window);
}

// ---- Page 1001 ----

// A right click on the preset list shows menu 20001 with the entries of the
// disabled buttons greyed; its change entry becomes the change button's command.
TEST_F(PresetsTest, TheListsMenuGreysWhatItsButtonsCannotDoAndPostsTheirCommands) {
    Preset(0, u"std.qsr", 9, u"Standard");
    Count(1);
    HWND page = MakePage(ctx_, 1001);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    plattest::PumpMessages();
    HWND list = GetDlgItem(page, 2001);
    ASSERT_NE(list, nullptr);
    for (bool maintenanceOn : {false, true}) {
        SCOPED_TRACE(maintenanceOn ? "maintenance button enabled" : "maintenance button disabled");
        EnableWindow(GetDlgItem(page, 2002), maintenanceOn);
        EnableWindow(GetDlgItem(page, 2003), TRUE);
        plattest::ClearPopupMenus();
        plattest::QueuePopupMenuCommand(20002);
        // The menu's command reaches the page, which posts the change button's; the
        // sheet that button opens is cancelled.
        std::vector<WPARAM> commands;
        plattest::SetMessageSpy([&](HWND to, UINT message, WPARAM wParam, LPARAM) {
            // The buttons' and the menu's commands, not the list's notices.
            if (to == page && message == WM_COMMAND && HIWORD(wParam) == 0 && LOWORD(wParam) != 2001)
                commands.push_back(wParam);
        });
        plattest::SetIdleHook([](const plattest::IdleEvent& e) {
            if (e.kind == 0) plattest::PressSheetButton(e.dialog, PSBTN_CANCEL);
        });
        plattest::RightClick(list, 5, 5);
        plattest::PumpMessages();
        plattest::SetIdleHook({});
        plattest::SetMessageSpy({});
        auto menus = plattest::PopupMenuLog();
        ASSERT_EQ(menus.size(), 1u);
        std::vector<plattest::PopupMenuItemRecord> items;
        for (const auto& item : menus[0].items)
            if (item.depth == 0) items.push_back(item);
        ASSERT_GE(items.size(), 2u);
        EXPECT_EQ((items[0].flags & MF_GRAYED) != 0, !maintenanceOn);
        EXPECT_EQ(items[1].flags & MF_GRAYED, 0u);
        EXPECT_EQ(menus[0].chosen, 20002u);
        EXPECT_EQ(commands, (std::vector<WPARAM>{20002, 2003}));
    }
    // A disabled list shows no menu.
    EnableWindow(list, FALSE);
    plattest::ClearPopupMenus();
    SendMessageW(list, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(plattest::PopupMenuLog().empty());
    DestroyWindow(page);
}

// A preset selector of a page loads a preset only when the user chooses one: the focus
// alone keeps the settings, though the selector still shows a preset while none is
// chosen; a choice loads it and the page's paper list shows its paper.
TEST_F(PresetsTest, APresetSelectorLoadsOnlyAChoice) {
    Preset(0, u"std.qsr", 9, u"Standard");
    Preset(1, u"one.qst", 8, u"One");
    Count(2);
    StgSetItemValue(ctx_, kPaper, 11);
    // The page opens with the first preset chosen; the save dialog then takes the
    // choice away, as it does for a new preset.
    StgSetValueCode(ctx_, QDV_qdmPresetNo, 119);
    HWND page = MakePage(ctx_, 1002);
    ASSERT_NE(page, nullptr);
    plattest::PumpMessages();
    StgSetValueCode(ctx_, QDV_qdmPresetNo, 118);
    HWND selector = GetDlgItem(page, 2036);
    HWND paper = GetDlgItem(page, 2017);
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(paper, nullptr);
    for (WORD code : {WORD(CBN_SETFOCUS), WORD(CBN_DROPDOWN), WORD(CBN_KILLFOCUS)}) {
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(2036, code), reinterpret_cast<LPARAM>(selector));
        EXPECT_EQ(Paper(), 11u) << "notification " << code;
        EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmPresetNo, nullptr), 118u) << "notification " << code;
    }
    SendMessageW(selector, CB_SETCURSEL, 1, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(2036, CBN_SELCHANGE), reinterpret_cast<LPARAM>(selector));
    EXPECT_EQ(Paper(), 8u);
    WCHAR shown[64] = {};
    GetWindowTextW(paper, shown, 64);
    EXPECT_EQ(std::u16string(shown), u"A3");
    DestroyWindow(page);
}

// The favourites page's buttons are labelled: the maintenance button keeps its own
// caption, the change button shows the one the code table gives it.
TEST_F(PresetsTest, TheFavouritesButtonsShowTheirCaptions) {
    Preset(0, u"std.qsr", 9, u"Standard");
    Count(1);
    HWND page = MakePage(ctx_, 1001);
    ASSERT_NE(page, nullptr);
    plattest::PumpMessages();
    WCHAR text[64] = {};
    GetWindowTextW(GetDlgItem(page, 2002), text, 64);
    EXPECT_EQ(std::u16string(text), u"Maintenance...");
    GetWindowTextW(GetDlgItem(page, 2003), text, 64);
    EXPECT_EQ(std::u16string(text), UiString(ctx_, 13187));
    DestroyWindow(page);
}

// The default button loads the default preset, and the page shows its settings at once.
TEST_F(PresetsTest, TheDefaultButtonShowsTheDefaultPresetsSettings) {
    Preset(0, u"std.qsr", 9, u"Standard");
    Count(1);
    StgSetItemValue(ctx_, kPaper, 8);
    HWND page = MakePage(ctx_, 1001);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    plattest::PumpMessages();
    HWND paper = GetDlgItem(page, 2017);
    ASSERT_NE(paper, nullptr);
    WCHAR shown[64] = {};
    GetWindowTextW(paper, shown, 64);
    ASSERT_EQ(std::u16string(shown), u"A3");
    plattest::Click(GetDlgItem(page, 2034));
    plattest::PumpMessages();
    EXPECT_EQ(Paper(), 9u);
    GetWindowTextW(paper, shown, 64);
    EXPECT_EQ(std::u16string(shown), u"A4");
    DestroyWindow(page);
}

// The change button opens the sheet with the buttons that save a new preset, that
// overwrite the selected one, or both, by what may be written and how many are kept.
TEST_F(PresetsTest, TheChangeButtonOffersANewPresetOrTheOverwriteOfTheSelectedOne) {
    Preset(0, u"std.qsr", 9, u"Standard");
    std::u16string one = Preset(1, u"one.qst", 10, u"One");
    HWND page = MakePage(ctx_, 1001);
    ASSERT_NE(page, nullptr);
    plattest::PumpMessages();
    constexpr int kSaveNew = 11111, kOverwrite = 22222;
    const struct {
        bool readOnly;
        int count;
        bool saveNew, overwrite;
    } cases[] = {{true, 4, true, false}, {false, 16, false, true}, {false, 4, true, true}, {true, 16, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.readOnly ? "read-only" : "writable") << ", " << c.count << " kept");
        WritePrivateProfileStringW(u"P1", u"Readonly", c.readOnly ? u"1" : nullptr, one.c_str());
        Count(c.count);
        StgSetValueCode(ctx_, QDV_qdmPresetNo, 120);
        int opened = 0;
        bool saveNew = false, overwrite = false;
        plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
            if (e.kind != 0) return;
            if (opened++ == 0) {
                saveNew = plattest::FindControl(e.dialog, kSaveNew) != nullptr;
                overwrite = plattest::FindControl(e.dialog, kOverwrite) != nullptr;
            }
            plattest::PressSheetButton(e.dialog, PSBTN_CANCEL);
        });
        SendMessageW(page, WM_COMMAND, 2003, 0);
        plattest::SetIdleHook({});
        EXPECT_GE(opened, 1) << "no sheet opened";
        EXPECT_EQ(saveNew, c.saveNew);
        EXPECT_EQ(overwrite, c.overwrite);
        EXPECT_EQ(StgGetChangeWord(ctx_) & 0xC0000000u, 0u);
    }
    DestroyWindow(page);
}

// The load button of the maintenance dialog adds the files chosen in the settings-
// file dialog it opens, under the names they carry; a full list opens nothing.
TEST_F(PresetsTest, TheLoadButtonAddsTheChosenFilesUnlessTheListIsFull) {
    for (int i = 0; i < 2; ++i) Preset(i, u"p" + testkit::Utf16(std::to_string(i)) + u".qst", 9 + i, u"n" + testkit::Utf16(std::to_string(i)));
    Count(2);
    // A settings file from elsewhere that names itself, and one that does not.
    std::u16string named = Preset(5, u"named.qst", 12, u"");
    std::u16string plain = Preset(6, u"plain.qst", 13, u"");
    SetList(Key(5), u"");
    SetList(Key(6), u"");
    WCHAR section[STG_PRINTER_NAME_CCH];
    lstrcpynW(section, CmnGetPrinterName(ctx_), STG_PRINTER_NAME_CCH);
    CmnCleanSectionName(section);
    WritePrivateProfileStringW(section, u"wdmPresetName", u"Named one", named.c_str());
    UiSetCurrentDialog(ctx_, 1007);
    HWND window = CreateDialogParamW(StgLoadUiResourceDll(ctx_), MAKEINTRESOURCEW(1007), host_, UiDialogProc,
                                     reinterpret_cast<LPARAM>(ctx_));
    ASSERT_NE(window, nullptr);
    plattest::PumpMessages();
    HWND listWindow = GetDlgItem(window, 2139);
    plattest::QueueFileDialogAnswer(named);
    SendMessageW(window, WM_COMMAND, 2142, 0);
    EXPECT_EQ(plattest::FileDialogLog().size(), 1u);
    EXPECT_EQ(List(u"Count"), u"3");
    EXPECT_EQ(List(Key(2)), named);
    EXPECT_EQ(List(Key(2, u"Name")), u"Named one");
    EXPECT_EQ(Paper(), 12u);  // the new preset is loaded
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_wdmMaintenanceSlot, nullptr), 121u);
    EXPECT_EQ(SendMessageW(listWindow, LB_GETCOUNT, 0, 0), 3);
    // A file that does not name itself is named by its file name.
    plattest::QueueFileDialogAnswer(plain);
    SendMessageW(window, WM_COMMAND, 2142, 0);
    EXPECT_EQ(List(u"Count"), u"4");
    EXPECT_EQ(List(Key(3, u"Name")), u"plain");
    // Cancel adds nothing.
    plattest::QueueFileDialogCancel();
    SendMessageW(window, WM_COMMAND, 2142, 0);
    EXPECT_EQ(List(u"Count"), u"4");
    // With 16 entries the button opens no dialog.
    while (SendMessageW(listWindow, LB_GETCOUNT, 0, 0) < 16)
        SendMessageW(listWindow, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    size_t shown = plattest::FileDialogLog().size();
    plattest::QueueFileDialogAnswer(named);
    SendMessageW(window, WM_COMMAND, 2142, 0);
    EXPECT_EQ(plattest::FileDialogLog().size(), shown);
    EXPECT_EQ(List(u"Count"), u"4");
    DestroyWindow(window);
}

// ---- The favourites page as a user works it ----

// Typing on the favourites page keeps what is typed while a favourite is chosen: a copy
// count is an ordinary change and takes the choice away, the favourite's own name keeps
// it; neither brings the favourite's settings back over the typing.
TEST_F(PresetsTest, TypingOnTheFavouritesPageKeepsWhatIsTyped) {
    Preset(0, u"std.qsr", 9, u"Standard");
    Preset(1, u"one.qst", 8, u"One");
    Count(2);
    const struct {
        const char* what;
        WORD field;
        const char16_t* typed;
        uint64_t chosen;  // item 37 afterwards
    } cases[] = {
        {"copies", 2005, u"3", 118},
        {"the favourite's name", 2408, u"Renamed", 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND page = MakePage(ctx_, 1001);
        ASSERT_NE(page, nullptr);
        ShowWindow(page, SW_SHOW);
        plattest::PumpMessages();
        ASSERT_TRUE(plattest::PickList(GetDlgItem(page, 2001), 1));
        plattest::PumpMessages();
        ASSERT_EQ(StgGetValueCode(ctx_, QDV_qdmPresetNo, nullptr), 120u);
        ASSERT_EQ(Paper(), 8u);
        ASSERT_EQ(Text(QDV_wdmPresetName), u"One");

        HWND field = GetDlgItem(page, c.field);
        plattest::SetFocusTo(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        plattest::Type(field, c.typed);
        plattest::PumpMessages();
        EXPECT_EQ(plattest::WindowText(field), c.typed);
        EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmPresetNo, nullptr), c.chosen);
        if (c.field == 2005)
            EXPECT_EQ(StgGetItemValue(ctx_, QDV_dmCopies, nullptr), 3u);
        else
            EXPECT_EQ(Text(QDV_wdmPresetName), c.typed);
        EXPECT_EQ(Paper(), 8u);  // the settings the favourite brought stay
        DestroyWindow(page);
    }
}

// The maintenance button ends with the favourite its dialog leaves chosen loaded (the
// default one when none was chosen); the page then shows that favourite's paper and
// orientation, not the ones the user had picked before.
TEST_F(PresetsTest, TheFavouritesPageShowsTheFavouriteTheMaintenanceDialogLeaves) {
    Preset(0, u"std.qsr", 9, u"Standard");
    Count(1);
    StgSetValueCode(ctx_, QDV_qdmPresetNo, 118);
    HWND page = MakePage(ctx_, 1001);
    ASSERT_NE(page, nullptr);
    ShowWindow(page, SW_SHOW);
    plattest::PumpMessages();
    HWND paper = GetDlgItem(page, 2017), orientation = GetDlgItem(page, 2013);
    // The entry of a list whose item data is the value code.
    auto pick = [](HWND list, LONG_PTR code) {
        auto data = plattest::ItemData(list);
        for (size_t i = 0; i < data.size(); ++i)
            if (data[i] == code) return plattest::PickCombo(list, int(i));
        return false;
    };
    // What the list shows: the value code of its selected entry.
    auto shown = [](HWND list) {
        auto data = plattest::ItemData(list);
        int at = plattest::Selection(list);
        return at >= 0 && size_t(at) < data.size() ? uint64_t(data[size_t(at)]) : uint64_t(0);
    };
    ASSERT_TRUE(pick(orientation, 2027));  // landscape
    plattest::PumpMessages();
    ASSERT_TRUE(pick(paper, LONG_PTR(StgStoredToValueCode(ctx_, StgFindItem(ctx_, kPaper), 8))));
    plattest::PumpMessages();
    ASSERT_EQ(Paper(), 8u);
    ASSERT_EQ(StgGetValueCode(ctx_, QDV_dmOrientation, nullptr), 2027u);

    int opened = 0;
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        if (e.kind != 0) return;
        ++opened;
        plattest::Click(GetDlgItem(e.dialog, IDCLOSE));
    });
    plattest::Click(GetDlgItem(page, 2002));
    plattest::PumpMessages();
    plattest::SetIdleHook({});
    ASSERT_GE(opened, 1) << "the maintenance dialog did not open";
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmPresetNo, nullptr), 119u);
    EXPECT_EQ(Paper(), 9u);
    EXPECT_EQ(StgGetValueCode(ctx_, QDV_dmOrientation, nullptr), 2026u);
    EXPECT_EQ(shown(paper), StgGetValueCode(ctx_, kPaper, nullptr));
    EXPECT_EQ(shown(orientation), 2026u);
    DestroyWindow(page);
}

}  // namespace
