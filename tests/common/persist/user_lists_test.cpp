// The user's lists: presets applied from their files with their images, quality lists
// and their names, stamps in their own sections, user paper sizes in sections, slots
// and per-slot items, the default presets of the driver, and all of them carried
// through a settings file.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/persist/persist.h"
#include "tests/common/persist/persist_fixture.h"
#include "tests/support/sanitizers.h"

namespace {

using persisttest::kSettingsIni;

constexpr char16_t kPreset0[] = u"C:\\u\\p0.qst";
constexpr char16_t kPreset3[] = u"C:\\u\\p3.qst";

std::vector<int32_t> g_events;
int EventSpy(SettingsContext*, int32_t event, void*, void*) {
    g_events.push_back(event);
    return 0;
}

class UserListsTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        MakeDirs(u"C:\\u");
        g_events.clear();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        ASSERT_EQ(std::u16string(CmnGetSettingsIniPath(ctx_)), kSettingsIni);
        language_ = StgGetLanguageCode(ctx_);
        WCHAR folder[CMN_PATH_CCH] = {};
        ASSERT_NE(CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx_), 0u);
        folder_ = folder;
        if (folder_.back() != u'\\') folder_ += u'\\';
        MakeDirs(folder);
    }

    // Every module's event slot spied on.
    void SpyEvents() {
        int count = 0;
        const FeatureModule* table = ExtGetModuleTable(&count);
        ASSERT_EQ(count, EXT_MODULE_COUNT);
        std::memcpy(spies_, table, sizeof spies_);
        spies_[0].event = &EventSpy;
        ExtSetModuleTableForTest(spies_, EXT_MODULE_COUNT);
        MdlFreeModelCache();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
    }

    uint64_t Item(WORD id, SettingsContext* ctx = nullptr) { return Get(ctx ? ctx : ctx_, id); }
    void Set(WORD id, uint64_t value, SettingsContext* ctx = nullptr) { StgSetItemValue(ctx ? ctx : ctx_, id, value); }
    void SetText(WORD id, const char16_t* text) { ASSERT_NE(StgWriteItemText(ctx_, StgFindItem(ctx_, id), text), nullptr); }
    std::u16string Text(WORD id, SettingsContext* ctx = nullptr) {
        WCHAR out[1100] = {};
        StgReadItemText(ctx ? ctx : ctx_, StgFindItem(ctx ? ctx : ctx_, id), out);
        return out;
    }
    std::u16string Lang(const std::u16string& prefix) { return prefix + language_; }
    static std::u16string Num(int n) { return testkit::Utf16(std::to_string(n)); }
    // The list section's key.
    void SetList(const std::u16string& key, const std::u16string& value) { SetIni(kSettingsIni, u"P1", key, value); }
    std::u16string List(const std::u16string& key) { return Ini(kSettingsIni, u"P1", key); }

    SettingsContext* ctx_ = nullptr;
    std::u16string language_;
    std::u16string folder_;
    FeatureModule spies_[EXT_MODULE_COUNT];
};

// ---- Presets ----

TEST_F(UserListsTest, APresetIsLoadedFromItsFileAndItsImageCaptured) {
    SpyEvents();
    Set(8, 9);
    Set(15, 2);
    ASSERT_EQ(PrsSaveSettingsIni(printer_, kPreset0, PRS_PRESET, ctx_), TRUE);
    Set(8, 11);
    ASSERT_EQ(PrsSaveSettingsIni(printer_, kPreset3, PRS_PRESET, ctx_), TRUE);
    SetList(u"PresetList0", kPreset0);
    SetList(u"PresetList3", kPreset3);
    SetList(u"Count", u"4");

    // An index outside 0-15 loads nothing.
    for (int n : {16, -1, 100}) {
        SCOPED_TRACE(n);
        Set(8, 1);
        g_events.clear();
        PrsApplyPresetByIndex(ctx_, n);
        EXPECT_EQ(Item(8), 1u);
        EXPECT_TRUE(g_events.empty());
        EXPECT_EQ(PrsManagePresetImages(ctx_, (u"PresetList" + Num(n)).c_str(), 1), 0);
    }

    PrsApplyPresetByIndex(ctx_, 3);
    EXPECT_EQ(Item(8), 11u);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), 11), 1);
    // An empty entry stands for preset 0's file.
    SetList(u"PresetList3", u"");
    Set(8, 1);
    Set(15, 1);
    g_events.clear();
    PrsApplyPresetByIndex(ctx_, 3);
    EXPECT_EQ(Item(8), 9u);
    EXPECT_EQ(Item(15), 2u);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), 11), 1);

    // The image of index 3 holds what was applied.
    Set(8, 1);
    Set(15, 1);
    EXPECT_EQ(PrsManagePresetImages(ctx_, u"PresetList3", 1), 1);
    EXPECT_EQ(Item(8), 9u);
    EXPECT_EQ(Item(15), 2u);
    EXPECT_EQ(PrsManagePresetImages(ctx_, u"PresetList2", 1), 0);
    EXPECT_EQ(PrsManagePresetImages(ctx_, u"PresetList03x", 1), 0);
    // A change of the index frees the images.
    ASSERT_TRUE(PrsAddPresetListEntry(ctx_, u"C:\\u\\p4.qst", u"four", u""));
    EXPECT_EQ(PrsManagePresetImages(ctx_, u"PresetList3", 1), 0);
}

TEST_F(UserListsTest, APresetKeepsItsStampOnlyWhileTheStampExists) {
    WriteFile(kSettingsIni, "[" + testkit::Utf8(language_) + "]\r\nStampCount=3\r\n");
    SetList(u"PresetList0", kPreset0);
    SetList(u"Count", u"1");
    const struct {
        uint64_t on, stamp, kind;
        uint64_t wantOn, wantStamp, wantLinePitch;
    } cases[] = {
        {1, 2, 1, 1, 2, 77},  // a listed stamp of a kind that is drawn: applied
        {1, 2, 0, 1, 2, 5},   // listed, of another kind: left as it is
        {1, 3, 1, 0, 0, 5},   // not listed: no stamp
        {0, 2, 1, 0, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.on) + "/" + std::to_string(c.stamp) + "/" + std::to_string(c.kind));
        // Stamp 2 of the kind; the preset saves the settings with the stamp selected.
        Set(60, c.on);
        Set(117, c.kind);
        Set(1022, 77);
        PrsSaveStamp(ctx_, 2);
        Set(118, c.stamp);
        ASSERT_EQ(PrsSaveSettingsIni(printer_, kPreset0, PRS_PRESET, ctx_), TRUE);
        Set(1022, 5);
        PrsApplyPresetByIndex(ctx_, 0);
        EXPECT_EQ(Item(60), c.wantOn);
        EXPECT_EQ(Item(118), c.wantStamp);
        EXPECT_EQ(Item(1022), c.wantLinePitch);
    }
}

TEST_F(UserListsTest, APresetImageRestoresABitItemsOwnBitOnly) {
    ItemDescriptor* neighbour = StgFindItem(ctx_, 55);
    ASSERT_NE(neighbour, nullptr);
    // Item 55 shares item 56's word but is not in the image.
    neighbour->stateBits &= ~uint64_t(0xcc);
    Set(55, 0);
    Set(56, 1);
    Set(8, 9);
    EXPECT_EQ(PrsManagePresetImages(ctx_, u"PresetList5", 2), 0);
    Set(55, 1);
    Set(56, 0);
    Set(8, 1);
    EXPECT_EQ(PrsManagePresetImages(ctx_, u"PresetList5", 1), 1);
    EXPECT_EQ(Item(56), 1u);
    EXPECT_EQ(Item(55), 1u);
    EXPECT_EQ(Item(8), 9u);
    PrsManagePresetImages(ctx_, nullptr, 3);
    EXPECT_EQ(PrsManagePresetImages(ctx_, u"PresetList5", 1), 0);
}

TEST_F(UserListsTest, ThePresetIndexGrowsByEntriesAndIsClearedByCount) {
    SetList(u"Count", u"2");
    PrsManagePresetImages(ctx_, u"PresetList0", 2);
    ASSERT_TRUE(PrsAddPresetListEntry(ctx_, u"C:\\u\\c.qst", u"Name c", u"Comment c"));
    EXPECT_EQ(List(u"PresetList2"), u"C:\\u\\c.qst");
    EXPECT_EQ(List(u"PresetList2Name"), u"Name c");
    EXPECT_EQ(List(u"PresetList2Comment"), u"Comment c");
    EXPECT_EQ(List(u"Count"), u"3");
    EXPECT_EQ(PrsManagePresetImages(ctx_, u"PresetList0", 1), 0);
    PrsManagePresetImages(ctx_, u"PresetList0", 2);
    PrsClearPresetList(ctx_);
    EXPECT_EQ(List(u"Count"), u"0");
    EXPECT_EQ(List(u"PresetList2"), u"C:\\u\\c.qst");
    EXPECT_EQ(PrsManagePresetImages(ctx_, u"PresetList0", 1), 0);
}

// Eight processes save a preset each at the same moment, twenty rounds (six under
// the sanitizers, where a process runs several times slower): every save finds an
// index of its own, so no entry is lost and every name stays beside its own file.
TEST_F(UserListsTest, EightProcessesSavingPresetsAtOnceLoseNothing) {
    constexpr int kProcesses = 8, kRounds = testkit::kUnderSanitizers ? 6 : 20;
    auto name = [](int round, int p) { return u"r" + Num(round) + u"k" + Num(p); };
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PrsClearPresetList(ctx_);
        std::vector<int> statuses = persisttest::RunTogether(kProcesses, [&](int p) {
            std::u16string file = folder_ + name(round, p) + u".qst";
            return PrsAddPresetListEntry(ctx_, file.c_str(), name(round, p).c_str(), u"") ? 0 : 1;
        });
        EXPECT_EQ(statuses, std::vector<int>(kProcesses, 0));
        ASSERT_EQ(PrsGetPresetCount(ctx_), kProcesses);
        std::vector<std::u16string> names;
        for (int i = 0; i < kProcesses; ++i) {
            std::u16string entry = List(u"PresetList" + Num(i) + u"Name");
            EXPECT_EQ(List(u"PresetList" + Num(i)), folder_ + entry + u".qst") << i;
            names.push_back(entry);
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    }
}

// ---- Quality lists ----

TEST_F(UserListsTest, AQualityListIsAppliedWithItsNameAndSavedOnlyInTheSettingsFolder) {
    std::u16string inFolder = folder_ + u"q0.qsr";
    Set(15, 2);
    Set(8, 9);
    ASSERT_EQ(PrsSaveSettingsIni(printer_, inFolder.c_str(), PRS_QUALITY, ctx_), TRUE);
    SetList(u"QualityList0", inFolder);
    SetList(u"QualityList0Name", u"Fine");
    SetList(u"QualityCount", u"1");
    Set(15, 1);
    Set(8, 1);
    PrsApplyQualityListByIndex(ctx_, 0);
    EXPECT_EQ(Item(15), 2u);
    EXPECT_EQ(Item(8), 1u);  // not of the quality class
    EXPECT_EQ(Text(927), u"Fine");

    // The rendering module takes no name.
    SetText(927, u"");
    CmnSetFlavourForTest(CMN_FLAVOUR_RENDER);
    PrsApplyQualityListByIndex(ctx_, 0);
    EXPECT_EQ(Text(927), u"");
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);

    Set(15, 1);
    PrsSaveQualityListByIndex(ctx_, 0);
    std::string saved = ReadFile(inFolder);
    EXPECT_NE(saved.find("dmColor=1"), std::string::npos);

    // A list entry that names a file elsewhere is read, but never written.
    WriteFile(u"C:\\u\\other.qsq", "keep");
    SetList(u"QualityList1", u"C:\\u\\other.qsq");
    PrsSaveQualityListByIndex(ctx_, 1);
    EXPECT_EQ(ReadFile(u"C:\\u\\other.qsq"), "keep");
}

TEST_F(UserListsTest, TheSelectedUserQualityListIsApplied) {
    std::u16string inFolder = folder_ + u"q2.qsr";
    Set(961, 2);
    Set(15, 1);
    ASSERT_EQ(PrsSaveSettingsIni(printer_, inFolder.c_str(), PRS_QUALITY, ctx_), TRUE);
    SetList(u"QualityList2", inFolder);
    SetList(u"QualityList128", inFolder);
    // The step takes the quality items of the extended block only.
    Set(15, 2);
    const struct {
        uint64_t use, macro;
        CmnFlavour flavour;
        uint64_t want;
    } cases[] = {
        {1, 34, CMN_FLAVOUR_SETTINGS, 2},
        {0, 34, CMN_FLAVOUR_SETTINGS, 1},
        {1, 31, CMN_FLAVOUR_SETTINGS, 1},
        {1, 40, CMN_FLAVOUR_SETTINGS, 1},
        {1, 34, CMN_FLAVOUR_RENDER, 2},
        {1, 160, CMN_FLAVOUR_SETTINGS, 1},  // list 128 only in the interface and rendering modules
        {1, 160, CMN_FLAVOUR_RENDER, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.use) + "/" + std::to_string(c.macro));
        CmnSetFlavourForTest(c.flavour);
        Set(176, c.use);
        Set(179, c.macro);
        Set(961, 1);
        PrsApplyUserQualityList(ctx_);
        EXPECT_EQ(Item(961), c.want);
        EXPECT_EQ(Item(15), 2u);
    }
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
}

TEST_F(UserListsTest, TheCompanionOfAQualityListComesFromTheSettingsFolder) {
    Set(15, 2);
    // Companion files keep their settings under the language code.
    ASSERT_EQ(PrsSaveSettingsIni(printer_, (folder_ + u"fine.qsq").c_str(), PRS_SAVE_LANGUAGE | PRS_QUALITY, ctx_), TRUE);
    SetList(u"QualityList0", u"D:\\elsewhere\\fine.qsd");
    SetList(u"QualityList0Name", u"Fine");
    Set(15, 1);
    PrsApplyQualityCompanionByIndex(ctx_, 0);
    EXPECT_EQ(Item(15), 2u);
    EXPECT_EQ(Text(927), u"Fine");
}

// The name of a quality list goes with its settings: a companion that is missing or
// refused by its header gives neither.
TEST_F(UserListsTest, AQualityWhoseCompanionDoesNotLoadKeepsItsOldName) {
    SetList(u"QualityList0", u"D:\\elsewhere\\fine.qsd");
    SetList(u"QualityList0Name", u"Fine");
    const struct {
        const char* name;
        const char* content;  // null: no companion file
    } cases[] = {
        {"missing", nullptr},
        {"another major version", "[P1]\r\nQstVersion=222\r\ndmColor=2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string companion = folder_ + u"fine.qsq";
        DeleteFileW(companion.c_str());
        if (c.content) WriteFile(companion, c.content);
        SetText(927, u"Before");
        Set(15, 1);
        PrsApplyQualityCompanionByIndex(ctx_, 0);
        EXPECT_EQ(Item(15), 1u);
        EXPECT_EQ(Text(927), u"Before");
        EXPECT_EQ(Exists(companion), c.content != nullptr);
    }
}

// A quality list of another model takes its rule sections from the driver's own copy;
// a list path that names a file outside this printer's settings folders is read but
// never written, whatever the shared settings INI says.
TEST_F(UserListsTest, AQualityListOutsideTheSettingsFoldersIsNotRewrittenByItsRules) {
    WriteFile(DriverFolder() + u"other.qsq", "[condition]\r\nCondition1=1\r\n[P1]\r\ndmColor=2\r\n");
    const std::string foreign = "[P1]\r\nQstVersion=222\r\ndmColor=2\r\n";
    const std::u16string outside = u"C:\\u\\other.qsr", inside = folder_ + u"other.qsr";
    for (const std::u16string& path : {outside, inside}) {
        SCOPED_TRACE(testkit::Utf8(path));
        WriteFile(path, foreign);
        SetList(u"QualityList0", path);
        PrsApplyQualityListByIndex(ctx_, 0);
        EXPECT_EQ(StgGetLastStatus(ctx_), PRS_STATUS_HEADER);
        std::string after = ReadFile(path);
        if (path == outside) {
            EXPECT_EQ(after, foreign);
        } else {
            EXPECT_NE(after.find("[condition]"), std::string::npos) << after;
        }
    }
}

// ---- Stamps ----

TEST_F(UserListsTest, AStampIsSavedInItsOwnSectionAndAppliedFromIt) {
    WriteFile(kSettingsIni, "[" + testkit::Utf8(language_) + "]\r\nStampCount=3\r\n");
    Set(1022, 4000);
    PrsSaveStamp(ctx_, 256);
    EXPECT_EQ(Ini(kSettingsIni, language_, u"StampCount"), u"3");
    EXPECT_EQ(Item(118), 256u);
    PrsSaveStamp(ctx_, 5);
    EXPECT_EQ(Ini(kSettingsIni, language_, u"StampCount"), u"6");
    EXPECT_EQ(Item(118), 5u);
    EXPECT_EQ(Ini(kSettingsIni, Lang(u"Stamp5"), u"QstVersion"), u"322");
    EXPECT_EQ(Ini(kSettingsIni, Lang(u"Stamp5"), u"QstMachine"), u"(absent)");
    EXPECT_EQ(Ini(kSettingsIni, Lang(u"Stamp5"), u"wdmWmLinePitch"), u"4000");
    EXPECT_EQ(std::u16string(CmnGetPrinterName(ctx_)), u"P1");

    Set(1022, 1);
    Set(118, 0);
    PrsApplyStamp(ctx_, 5);
    EXPECT_EQ(Item(1022), 4000u);
    EXPECT_EQ(Item(118), 5u);
    EXPECT_EQ(std::u16string(CmnGetPrinterName(ctx_)), u"P1");

    // The selected stamp again, while the stamp function is on with an allowed kind.
    const struct {
        uint64_t on, kind, want;
    } cases[] = {{1, 1, 4000}, {0, 1, 1}, {1, 9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.on) + "/" + std::to_string(c.kind));
        Set(60, c.on);
        Set(117, c.kind);
        Set(118, 5);
        Set(1022, 1);
        PrsReapplySelectedStamp(ctx_);
        EXPECT_EQ(Item(1022), c.want);
    }
}

// Stamps saved by eight processes at once: every stamp's section is written and the
// count names them all.
TEST_F(UserListsTest, EightProcessesSavingStampsAtOnceKeepEveryStampCounted) {
    constexpr int kProcesses = 8, kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PrsSetStampCount(ctx_, 0);
        std::vector<int> statuses = persisttest::RunTogether(kProcesses, [&](int p) {
            Set(1022, uint64_t(1000 * round + p));
            PrsSaveStamp(ctx_, p);
            return 0;
        });
        EXPECT_EQ(statuses, std::vector<int>(kProcesses, 0));
        EXPECT_EQ(Ini(kSettingsIni, language_, u"StampCount"), Num(kProcesses));
        for (int p = 0; p < kProcesses; ++p) {
            EXPECT_EQ(Ini(kSettingsIni, Lang(u"Stamp" + Num(p)), u"wdmWmLinePitch"), Num(1000 * round + p)) << p;
        }
    }
}

// ---- User paper sizes ----

TEST_F(UserListsTest, PapersAndSlotsMapBothWays) {
    const struct {
        WORD paper;
        int slot;
        BOOL user;
    } cases[] = {{100, 0, FALSE}, {384, 0, TRUE}, {393, 9, TRUE}, {394, 0, FALSE},
                 {256, 10, FALSE}, {448, 11, FALSE}, {383, 0, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        EXPECT_EQ(PrsPaperToFreeSizeSlot(c.paper, ctx_), c.slot);
        EXPECT_EQ(PrsIsFreeSizePaper(c.paper), c.user);
    }
    EXPECT_EQ(PrsFreeSizeSlotToPaper(11, 12, ctx_), 448);
    EXPECT_EQ(PrsFreeSizeSlotToPaper(10, 12, ctx_), 256);
    EXPECT_EQ(PrsFreeSizeSlotToPaper(3, 12, ctx_), 387);
    EXPECT_EQ(PrsFreeSizeSlotToPaper(11, 10, ctx_), 0);  // beyond the count
    EXPECT_EQ(PrsFreeSizeSlotToPaper(10, 10, ctx_), 0);  // not among the first rows
    EXPECT_EQ(PrsFreeSizeSlotToPaper(-1, 12, ctx_), 0);
    EXPECT_EQ(PrsGetFreeSizeSlotCount(), 10);
    EXPECT_EQ(PrsGetFreeSizeMapCount(), 12);
}

TEST_F(UserListsTest, AUserSizeIsSavedAndLoadedInItsSectionAndCopiedToItsOwnItems) {
    SetText(915, u"Postcard");
    Set(916, 12000);
    Set(917, 18000);
    Set(918, 3);
    Set(919, 2);
    PrsSaveFreeSize(ctx_, 4);
    EXPECT_EQ(Ini(kSettingsIni, Lang(u"FreeSize4"), u"wdmFreeSizeName"), u"Postcard");
    EXPECT_EQ(Ini(kSettingsIni, Lang(u"FreeSize4"), u"wdmFreeSizeWidth"), u"12000");
    EXPECT_EQ(Ini(kSettingsIni, Lang(u"FreeSize4"), u"QstVersion"), u"322");
    // Size 4 keeps its own copy in items 1134-1137.
    EXPECT_EQ(Item(1134), 12000u);
    EXPECT_EQ(Item(1135), 18000u);
    EXPECT_EQ(Item(1136), 3u);
    EXPECT_EQ(Item(1137), 2u);
    EXPECT_EQ(Item(1118), 0u);

    // Loading zeroes the five items first.
    PrsLoadFreeSize(ctx_, 6);
    EXPECT_EQ(Text(915), u"");
    EXPECT_EQ(Item(916), 0u);
    EXPECT_EQ(Item(918), 0u);
    PrsLoadFreeSize(ctx_, 4);
    EXPECT_EQ(Text(915), u"Postcard");
    EXPECT_EQ(Item(917), 18000u);
    EXPECT_EQ(Item(919), 2u);
    PrsLoadFreeSize2(ctx_, 4);
    EXPECT_EQ(Text(920), u"Postcard");
    EXPECT_EQ(Item(921), 12000u);
    EXPECT_EQ(Item(923), 3u);
    EXPECT_EQ(std::u16string(CmnGetPrinterName(ctx_)), u"P1");
}

TEST_F(UserListsTest, TheSlotsAreFilledOncePerContextWithoutTouchingTheItems) {
    std::string code = testkit::Utf8(language_);
    WriteFile(kSettingsIni, "[FreeSize0" + code + "]\r\nQstVersion=322\r\nwdmFreeSizeName=Card\r\nwdmFreeSizeWidth=6000\r\n"
                            "wdmFreeSizeLength=9000\r\nwdmFreeSizeTray=2\r\nwdmFreeSizeOrient=1\r\n[FreeSize9" + code +
                            "]\r\nQstVersion=322\r\nwdmFreeSizeName=Banner\r\nwdmFreeSizeWidth=10000\r\n"
                            "wdmFreeSizeLength=90000\r\n");
    SetText(915, u"Mine");
    Set(916, 111);
    Set(1118, 5);
    StgClearChange(ctx_, PRS_USER_SIZES_LOADED);
    PrsLoadAllFreeSizes(ctx_);
    EXPECT_TRUE(StgGetChangeWord(ctx_) & PRS_USER_SIZES_LOADED);
    EXPECT_EQ(Text(915), u"Mine");
    EXPECT_EQ(Item(916), 111u);
    const FreeSizeSlot* s0 = PrsGetFreeSizeSlot(ctx_, 0);
    const FreeSizeSlot* s9 = PrsGetFreeSizeSlot(ctx_, 9);
    ASSERT_NE(s0, nullptr);
    EXPECT_STREQ(s0->userName, "Card");
    EXPECT_EQ(s0->width, 6000);
    EXPECT_EQ(s0->length, 9000);
    EXPECT_EQ(s0->tray, 2);
    EXPECT_EQ(s0->orientation, 1);
    EXPECT_STREQ(s9->userName, "Banner");
    EXPECT_EQ(PrsGetFreeSizeSlot(ctx_, 5)->width, 0);
    // The per-slot items follow the slots.
    EXPECT_EQ(Item(1118), 6000u);
    EXPECT_EQ(Item(1120), 2u);
    EXPECT_EQ(Item(1154), 10000u);

    // Once loaded, the sections are not read again until the change class is cleared.
    WriteFile(kSettingsIni, "[FreeSize0" + code + "]\r\nQstVersion=322\r\nwdmFreeSizeName=Other\r\n");
    PrsLoadAllFreeSizes(ctx_);
    EXPECT_STREQ(PrsGetFreeSizeSlot(ctx_, 0)->userName, "Card");
    StgClearChange(ctx_, PRS_USER_SIZES_LOADED);
    PrsLoadAllFreeSizes(ctx_);
    EXPECT_STREQ(PrsGetFreeSizeSlot(ctx_, 0)->userName, "Other");
}

TEST_F(UserListsTest, SlotsAndItemsCopyIntoEachOther) {
    FreeSizeSlot* s = PrsGetFreeSizeSlot(ctx_, 2);
    ASSERT_NE(s, nullptr);
    std::strcpy(s->userName, "Slip");
    s->width = 5000;
    s->length = 7000;
    s->tray = 4;
    s->orientation = 2;
    PrsFreeSizeSlotToItems2(ctx_, 2);
    EXPECT_EQ(Text(920), u"Slip");
    EXPECT_EQ(Item(921), 5000u);
    EXPECT_EQ(Item(922), 7000u);
    EXPECT_EQ(Item(923), 4u);
    EXPECT_EQ(Item(924), 2u);
    PrsFreeSizeSlotToSlotItems(ctx_, 2);
    EXPECT_EQ(Item(1126), 5000u);
    EXPECT_EQ(Item(1129), 2u);

    // Items into a slot: a user name of more than 63 characters is cut.
    std::u16string longName(70, u'x');
    SetText(915, longName.c_str());
    Set(916, 8000);
    Set(918, 1);
    PrsItemsToFreeSizeSlot(ctx_, 7);
    const FreeSizeSlot* t = PrsGetFreeSizeSlot(ctx_, 7);
    EXPECT_EQ(std::strlen(t->userName), std::min<size_t>(63, STG_TYPE_LENGTH(StgFindItem(ctx_, 915)->typeWord)));
    EXPECT_EQ(t->width, 8000);
    EXPECT_EQ(t->tray, 1);
    // The rendering module repeats the user name as both display names.
    SetText(915, u"Tag");
    CmnSetFlavourForTest(CMN_FLAVOUR_RENDER);
    PrsItemsToFreeSizeSlot(ctx_, 7);
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
    EXPECT_STREQ(t->displayName, "Tag");
    EXPECT_STREQ(t->displayName2, "Tag");
    // Slots 10 and 11 are the custom sizes: no user size goes there.
    PrsItemsToFreeSizeSlot(ctx_, 10);
    EXPECT_STREQ(PrsGetFreeSizeSlot(ctx_, 10)->userName, "");
}

// ---- Through a settings file ----

TEST_F(UserListsTest, APlainSaveWritesTheSelectedUserListsAndLeavesTheSettingsAlone) {
    std::string code = testkit::Utf8(language_);
    // Stamp 1 uses font 300; quality list 0 sets colour 2; user size 3 is a postcard.
    WriteFile(kSettingsIni, "[" + code + "]\r\nStampCount=2\r\n[Stamp1" + code +
                                "]\r\nQstVersion=322\r\nwdmWmFont=300\r\n[FreeSize3" + code +
                                "]\r\nQstVersion=322\r\nwdmFreeSizeName=Postcard\r\nwdmFreeSizeWidth=12000\r\n");
    std::u16string quality = folder_ + u"q0.qsr";
    Set(176, 1);
    Set(179, 135);  // quality list 0
    Set(961, 2);
    ASSERT_EQ(PrsSaveSettingsIni(printer_, quality.c_str(), PRS_QUALITY, ctx_), TRUE);
    SetList(u"QualityList0", quality);
    Set(60, 1);
    Set(118, 1);
    Set(933, 5);
    Set(961, 1);
    Set(8, 387);  // user size 3
    Set(46, 387);
    SettingsBuffer before = *ctx_->buffer;
    std::u16string file = u"C:\\u\\plain.qst";
    ASSERT_EQ(PrsSaveSettingsIni(printer_, file.c_str(), 0, ctx_), TRUE);
    EXPECT_EQ(std::memcmp(&before, ctx_->buffer, sizeof before), 0);
    EXPECT_EQ(Ini(file, u"VDLX Demo Printer", u"wdmWmFont"), u"300");
    EXPECT_EQ(Ini(file, u"VDLX Demo Printer", u"wdmColorMatchingText"), u"2");
    EXPECT_EQ(Ini(file, u"VDLX Demo Printer", u"wdmFreeSizeName"), u"Postcard");
    EXPECT_EQ(Ini(file, u"VDLX Demo Printer", u"wdmSrcFreeSizeName"), u"Postcard");
}

TEST_F(UserListsTest, EveryListSurvivesASaveAndLoadOfASettingsFile) {
    // A preset saved from the settings and loaded back restores every item of the class.
    Set(8, 9);
    Set(15, 2);
    Set(56, 1);
    std::u16string preset = folder_ + u"mine.qsr";
    ASSERT_EQ(PrsSaveSettingsIni(printer_, preset.c_str(), PRS_PRESET, ctx_), TRUE);
    ASSERT_TRUE(PrsAddPresetListEntry(ctx_, preset.c_str(), u"Mine", u"for tests"));
    // The settings as the preset gives them (the save writes the DEVMODE's own media
    // type, which the settings may have set otherwise).
    PrsApplyPresetByIndex(ctx_, 0);
    std::vector<std::pair<WORD, uint64_t>> classItems;
    for (int i = 0; i < ctx_->itemTable->count; ++i) {
        const ItemDescriptor& d = ctx_->itemTable->items[i];
        if ((d.stateBits & 0x0c) && d.id <= 1248 && !StgIsTextValueType(STG_TYPE_VALUE(d.typeWord)))
            classItems.push_back({WORD(d.id), StgReadItem(ctx_, &d)});
    }
    ASSERT_GT(classItems.size(), 50u);
    for (const auto& [id, value] : classItems) {
        if (id != 37 && id != 60 && id != 118 && id != 169) Set(id, value ^ 1);
    }

    // A second context on the same printer sees the same list and applies it.
    SettingsContext* other = Open();
    ASSERT_NE(other, nullptr);
    open_.push_back(other);
    EXPECT_EQ(PrsGetPresetCount(other), 1);
    PrsApplyPresetByIndex(other, 0);
    EXPECT_EQ(Item(8, other), 9u);
    EXPECT_EQ(Item(56, other), 1u);
    PrsManagePresetImages(ctx_, nullptr, 3);
    PrsApplyPresetByIndex(ctx_, 0);
    EXPECT_EQ(Item(8), 9u);
    EXPECT_EQ(Item(15), 2u);
    int differing = 0;
    for (const auto& [id, value] : classItems) {
        if (id == 37 || id == 60 || id == 118 || id == 169) continue;  // the preset number and the stamp settle after loading
        if (StgGetItemValue(ctx_, id, nullptr) != value) {
            ADD_FAILURE() << "item " << id << " " << value << " " << StgGetItemValue(ctx_, id, nullptr);
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0);

    // A plain save carries the selected stamp and user size; a plain load puts them back
    // into their sections.
    PrsSetStampCount(ctx_, 1);
    Set(60, 1);
    Set(933, 700);
    PrsSaveStamp(ctx_, 0);
    SetText(915, u"Slip");
    Set(916, 4000);
    PrsSaveFreeSize(ctx_, 1);
    Set(46, 385);  // output paper: user size 1
    std::u16string file = u"C:\\u\\all.qst";
    ASSERT_EQ(PrsSaveSettingsIni(printer_, file.c_str(), 0, ctx_), TRUE);
    std::u16string stampSection = Lang(u"Stamp0"), sizeSection = Lang(u"FreeSize1");
    WritePrivateProfileStringW(stampSection.c_str(), nullptr, nullptr, kSettingsIni);
    WritePrivateProfileStringW(sizeSection.c_str(), nullptr, nullptr, kSettingsIni);
    Set(933, 1);
    SetText(915, u"");
    ASSERT_EQ(PrsLoadSettingsIni(printer_, file.c_str(), 0, ctx_), TRUE);
    EXPECT_EQ(Ini(kSettingsIni, stampSection, u"wdmWmFont"), u"700");
    EXPECT_EQ(Ini(kSettingsIni, sizeSection, u"wdmFreeSizeName"), u"Slip");
    EXPECT_EQ(Ini(kSettingsIni, sizeSection, u"wdmFreeSizeWidth"), u"4000");
    EXPECT_STREQ(PrsGetFreeSizeSlot(ctx_, 1)->userName, "Slip");
    EXPECT_EQ(Item(1122), 4000u);
}

// ---- Default presets ----

// What an import told of the files its rules refused.
struct Refusals {
    using List = std::vector<std::pair<std::u16string, CmnFileRule>>;
    List told;
    PrsRefusalReport report{&Refusals::Told, this};
    static void Told(void* user, LPCWSTR file, CmnFileRule reason) {
        static_cast<Refusals*>(user)->told.emplace_back(file, reason);
    }
    const PrsRefusalReport* Report() const { return &report; }
};

class DefaultPresetsTest : public UserListsTest {
protected:
    void SetUp() override {
        UserListsTest::SetUp();
        list_ = folder_ + u"defaults.ini";
        SetList(u"DefaultQst", list_);
    }
    // A listed settings file with its name and comment under the language section.
    std::u16string Listed(const std::u16string& path, const std::string& name, const std::string& extra = "") {
        WriteFile(path, "[" + testkit::Utf8(language_) + "]\r\nsetname=" + name + "\r\nsetcomment=about " + name +
                            "\r\n" + extra);
        return path;
    }
    // The list file naming the given paths (count: "NumDeficonfiles", -1 = as many).
    void ListFile(const std::vector<std::u16string>& paths, int count = -1, const std::u16string& at = u"") {
        std::string text = "[" + testkit::Utf8(language_) + "]\r\nNumDeficonfiles=" +
                           std::to_string(count < 0 ? int(paths.size()) : count) + "\r\n";
        for (size_t i = 0; i < paths.size(); ++i)
            text += "Deficonfiles" + std::to_string(i + 1) + "=" + testkit::Utf8(paths[i]) + "\r\n";
        WriteFile(at.empty() ? list_ : at, text);
    }
    std::vector<std::u16string> Presets() {
        std::vector<std::u16string> out;
        int count = PrsGetPresetCount(ctx_);
        for (int i = 0; i < count; ++i) out.push_back(List(u"PresetList" + Num(i)));
        return out;
    }
    std::u16string Target(const std::u16string& name) { return folder_ + name; }

    std::u16string list_;
};

TEST_F(DefaultPresetsTest, AListWithAMissingEntryInstallsNothing) {
    ASSERT_TRUE(PrsAddPresetListEntry(ctx_, u"C:\\u\\mine.qst", u"Mine", u""));
    ListFile({Listed(u"C:\\u\\d1.qsd", "one")}, 2);
    EXPECT_FALSE(PrsInstallDefaultPresets(ctx_, 0));
    EXPECT_EQ(Presets(), std::vector<std::u16string>{u"C:\\u\\mine.qst"});
    // No list file at all.
    SetList(u"DefaultQst", u"");
    EXPECT_FALSE(PrsInstallDefaultPresets(ctx_, 0));
    EXPECT_EQ(PrsGetPresetCount(ctx_), 1);
}

TEST_F(DefaultPresetsTest, TheCheckedImportSkipsTheFirstFileAndKnownOnes) {
    std::vector<std::u16string> files = {Listed(u"C:\\u\\d1.qsd", "one"), Listed(u"C:\\u\\d2.qsd", "two", "[condition]\r\nConditionOption0_0=X\r\n"),
                                         Listed(u"C:\\u\\d3.qsd", "three"), Listed(u"C:\\u\\known012.qsd", "known")};
    ListFile(files);
    PresetListEntry known{};
    lstrcpynW(known.path, Target(u"KNOWN012x.qsr").c_str(), 260);
    EXPECT_EQ(PrsImportPresetFiles(list_.c_str(), language_.c_str(), 0xC1, ctx_, 1, &known), 1);
    EXPECT_EQ(Presets(), (std::vector<std::u16string>{Target(u"d2.qsr"), Target(u"d3.qsr")}));
    EXPECT_EQ(List(u"PresetList0Name"), u"two");
    EXPECT_EQ(List(u"PresetList1Comment"), u"about three");
    // The rule sections of the listed file went into the new target.
    EXPECT_EQ(Ini(Target(u"d2.qsr"), u"condition", u"ConditionOption0_0"), u"X");
}

TEST_F(DefaultPresetsTest, TheIndexStopsAtSixteenEntries) {
    std::vector<std::u16string> files;
    for (int i = 0; i < 20; ++i) files.push_back(Listed(u"C:\\u\\f" + Num(i) + u".qsd", "f" + std::to_string(i)));
    ListFile(files);
    EXPECT_EQ(PrsImportPresetFiles(list_.c_str(), language_.c_str(), 0x101, ctx_, 0, nullptr), 1);
    EXPECT_EQ(PrsGetPresetCount(ctx_), 16);
    EXPECT_EQ(List(u"PresetList15"), Target(u"f15.qsr"));
    EXPECT_EQ(List(u"PresetList16"), u"(absent)");
}

// Every settings file the rules refuse is told with its name and the rule it failed.
TEST_F(DefaultPresetsTest, FilesRefusedByTheirRulesAreNotAddedAndAreReported) {
    std::string driver = testkit::Utf8(CmnGetDriverName(ctx_));
    ListFile({Listed(u"C:\\u\\a.qsd", "a"), Listed(u"C:\\u\\b.qsd", "b", "[disable]\r\n" + driver + "=1\r\n"),
              Listed(u"C:\\u\\c.qsd", "c", "[disable]\r\nOther Driver=1\r\n")});
    Refusals refusals;
    EXPECT_EQ(PrsImportPresetFilesReporting(list_.c_str(), language_.c_str(), 0x141, ctx_, 0, nullptr,
                                            refusals.Report()),
              1);
    EXPECT_EQ(Presets(), (std::vector<std::u16string>{Target(u"a.qsr"), Target(u"c.qsr")}));
    EXPECT_EQ(refusals.told, (Refusals::List{{u"C:\\u\\b.qsd", CMN_FILE_NOT_FOR_DRIVER}}));
    PrsClearPresetList(ctx_);
    refusals.told.clear();
    EXPECT_EQ(PrsImportPresetFilesReporting(list_.c_str(), language_.c_str(), 0x01, ctx_, 0, nullptr,
                                            refusals.Report()),
              1);
    EXPECT_EQ(Presets(), (std::vector<std::u16string>{Target(u"a.qsr"), Target(u"c.qsr")}));
    EXPECT_EQ(refusals.told, (Refusals::List{{u"C:\\u\\b.qsd", CMN_FILE_NOT_FOR_DRIVER}}));
    // Without a report the import is the same.
    PrsClearPresetList(ctx_);
    EXPECT_EQ(PrsImportPresetFiles(list_.c_str(), language_.c_str(), 0x01, ctx_, 0, nullptr), 1);
    EXPECT_EQ(Presets(), (std::vector<std::u16string>{Target(u"a.qsr"), Target(u"c.qsr")}));
}

TEST_F(DefaultPresetsTest, TheDoneMarkIsWrittenOnlyIntoAListFileOfTheSettingsFolders) {
    ListFile({Listed(u"C:\\u\\a.qsd", "a")});
    EXPECT_EQ(PrsImportPresetFiles(list_.c_str(), language_.c_str(), 0x101, ctx_, 0, nullptr), 1);
    EXPECT_EQ(Ini(list_, language_, u"DrvInstPresetDone"), u"1");
    EXPECT_EQ(PrsImportPresetFiles(list_.c_str(), language_.c_str(), 0x001, ctx_, 0, nullptr), 1);

    std::u16string elsewhere = u"C:\\u\\defaults.ini";
    ListFile({u"C:\\u\\a.qsd"}, -1, elsewhere);
    std::string before = ReadFile(elsewhere);
    EXPECT_EQ(PrsImportPresetFiles(elsewhere.c_str(), language_.c_str(), 0x101, ctx_, 0, nullptr), 1);
    EXPECT_EQ(ReadFile(elsewhere), before);
}

TEST_F(DefaultPresetsTest, ExistingPresetsAreKeptOrDroppedByTheirRules) {
    // Item 540 refuses files whose watermark key is set.
    Set(540, 1);
    WriteFile(Target(u"a.qsr"), "[P1]\r\nqdmFuncSelectWaterMark=1\r\n");
    WriteFile(Target(u"b.qsr"), "[P1]\r\nqdmFuncSelectWaterMark=1\r\n");
    ASSERT_TRUE(PrsAddPresetListEntry(ctx_, Target(u"a.qsr").c_str(), u"A", u""));
    ASSERT_TRUE(PrsAddPresetListEntry(ctx_, Target(u"b.qsr").c_str(), u"B", u"bee"));
    ASSERT_TRUE(PrsAddPresetListEntry(ctx_, Target(u"c").c_str(), u"C", u""));
    ListFile({Listed(u"C:\\u\\first.qsd", "first"), Listed(u"C:\\u\\a.qsd", "a"), Listed(u"C:\\u\\new.qsd", "new")});
    Refusals refusals;
    EXPECT_TRUE(PrsInstallDefaultPresetsReporting(ctx_, refusals.Report()));
    EXPECT_EQ(refusals.told, (Refusals::List{{Target(u"a.qsr"), CMN_FILE_NOT_FOR_MODEL}}));
    // a is dropped and not added again; b (not a default) and c (no extension) stay;
    // the new default joins, the first listed file never does.
    EXPECT_EQ(Presets(), (std::vector<std::u16string>{Target(u"b.qsr"), Target(u"c"), Target(u"new.qsr")}));
    EXPECT_EQ(List(u"PresetList0Comment"), u"bee");
    // Only the settings module installs them.
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    EXPECT_FALSE(PrsInstallDefaultPresets(ctx_, 0));
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
}

TEST_F(DefaultPresetsTest, EntriesAreFoundByTheFirstEightCharactersOfTheirNames) {
    PresetListEntry entries[2] = {};
    lstrcpynW(entries[0].path, u"D:\\y\\other.qsd", 260);
    lstrcpynW(entries[1].path, u"D:\\y\\preset01B.qsd", 260);
    const struct {
        const char16_t* file;
        BOOL found;
        int index;
    } cases[] = {{u"C:\\x\\PRESET01A.qsr", TRUE, 1}, {u"C:\\x\\preset02A.qsr", FALSE, -1},
                 {u"other.qst", TRUE, 0}, {u"C:\\x\\othe.qsd", FALSE, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.file));
        int index = -1;
        EXPECT_EQ(PrsFindPresetEntry(c.file, 2, entries, &index), c.found);
        EXPECT_EQ(index, c.index);
    }
}

TEST_F(DefaultPresetsTest, TheDriversCopyIsBroughtIntoTheSettingsFolderAndDeletedOnRequest) {
    std::u16string driverCopy = DriverFolder() + u"d1.qsd";
    Listed(driverCopy, "one");
    ListFile({driverCopy});
    EXPECT_EQ(PrsImportPresetFiles(list_.c_str(), language_.c_str(), 0x102, ctx_, 0, nullptr), 1);
    EXPECT_TRUE(ReadFile(Target(u"d1.qsr")).find("setname=one") != std::string::npos);
    EXPECT_EQ(PrsImportPresetFiles(list_.c_str(), language_.c_str(), 0x122, ctx_, 0, nullptr), 1);
    EXPECT_FALSE(CmnFileExists(Target(u"d1.qsr").c_str()));

    // A listed file outside the settings folders is never rewritten from the driver's.
    WriteFile(u"C:\\u\\d1.qsd", "mine");
    ListFile({u"C:\\u\\d1.qsd"});
    EXPECT_EQ(PrsImportPresetFiles(list_.c_str(), language_.c_str(), 0x002, ctx_, 0, nullptr), 0);
    EXPECT_EQ(ReadFile(u"C:\\u\\d1.qsd"), "mine");
    // One of the settings folder is.
    WriteFile(Target(u"d1.qsd"), "old");
    ListFile({Target(u"d1.qsd")});
    EXPECT_EQ(PrsImportPresetFiles(list_.c_str(), language_.c_str(), 0x002, ctx_, 0, nullptr), 1);
    EXPECT_NE(ReadFile(Target(u"d1.qsd")), "old");
}

// ---- Other ----

TEST_F(UserListsTest, TheDefaultFontIsArialOutsideJapanese) {
    WCHAR face[40] = {};
    ASSERT_TRUE(PrsGetDefaultFontName(ctx_, face, 40));
    EXPECT_EQ(std::u16string(face), CmnIsJapaneseUiResource(ctx_) ? u"ＭＳ Ｐゴシック" : u"Arial");
    WCHAR small[3] = {};
    PrsGetDefaultFontName(ctx_, small, 3);
    EXPECT_EQ(std::u16string(small), CmnIsJapaneseUiResource(ctx_) ? u"ＭＳ" : u"Ar");
}

}  // namespace
