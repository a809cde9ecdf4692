// Module 8 carries the administrator locks into the user's preset and quality files
// (with the user's own value kept under a "Lock" key), snapshots the locked values and
// resets single settings; the small modules 1, 6 and 9 answer their commands and events.
#include <set>
#include <string>

#include "common/persist/persist.h"
#include "tests/common/persist/persist_fixture.h"

namespace {

constexpr char16_t kIni[] = u"C:\\_vdlx\\Durno.ini";
constexpr char16_t kAbsent[] = u"<absent>";

class AdminLocksTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        ASSERT_EQ(std::u16string(CmnGetSettingsIniPath(ctx_)), kIni);
        printer_name_ = testkit::Utf8(CmnGetPrinterName(ctx_));
    }

    // The settings INI lists the files as presets (or quality lists).
    void ListFiles(const std::vector<std::u16string>& files, bool quality = false) {
        std::string text = "[" + printer_name_ + "]\r\n";
        text += std::string(quality ? "QualityCount=" : "Count=") + std::to_string(files.size()) + "\r\n";
        for (size_t i = 0; i < files.size(); ++i) {
            text += std::string(quality ? "QualityList" : "PresetList") + std::to_string(i) + "=" +
                    testkit::Utf8(files[i]) + "\r\n";
        }
        WriteFile(kIni, text);
    }

    // A settings file with the keys in the printer's section.
    void WriteSettings(const std::u16string& file, const std::string& keys) {
        WriteFile(file, "[" + printer_name_ + "]\r\n" + keys);
    }

    std::u16string Key(const std::u16string& file, const std::u16string& key) {
        WCHAR out[260] = {};
        GetPrivateProfileStringW(CmnGetPrinterName(ctx_), key.c_str(), kAbsent, out, 260, file.c_str());
        return out;
    }

    void Set(WORD item, uint64_t value) { StgSetItemValue(ctx_, item, value); }
    uint64_t Get(WORD item) { return StgGetItemValue(ctx_, item, nullptr); }

    SettingsContext* ctx_ = nullptr;
    std::string printer_name_;
};

TEST_F(AdminLocksTest, AMediaLockSkipsPresetsWithoutTheSetting) {
    ListFiles({u"C:\\_vdlx\\a.qsr", u"C:\\_vdlx\\b.qsr"});
    WriteSettings(u"C:\\_vdlx\\a.qsr", "dmDefaultSource=3\r\n");
    WriteSettings(u"C:\\_vdlx\\b.qsr", "qdmMediaType=2\r\n");
    std::string before = ReadFile(u"C:\\_vdlx\\a.qsr");
    Set(10420, 1);
    Set(54, 5);
    StgBroadcastEvent(ctx_, EXT_EVENT_LOCK_PRESETS, nullptr);
    EXPECT_EQ(ReadFile(u"C:\\_vdlx\\a.qsr"), before);
    EXPECT_EQ(Key(u"C:\\_vdlx\\b.qsr", u"qdmMediaType"), u"5");
    EXPECT_EQ(Key(u"C:\\_vdlx\\b.qsr", u"qdmMediaTypeLock"), u"2");
}

TEST_F(AdminLocksTest, ALockAppliedTwiceKeepsTheFirstBackup) {
    ListFiles({u"C:\\_vdlx\\a.qsr"});
    WriteSettings(u"C:\\_vdlx\\a.qsr", "dmDefaultSource=3\r\n");
    Set(10419, 1);
    Set(13, 7);
    StgBroadcastEvent(ctx_, EXT_EVENT_LOCK_PRESETS, nullptr);
    EXPECT_EQ(Key(u"C:\\_vdlx\\a.qsr", u"dmDefaultSource"), u"7");
    EXPECT_EQ(Key(u"C:\\_vdlx\\a.qsr", u"dmDefaultSourceLock"), u"3");
    StgBroadcastEvent(ctx_, EXT_EVENT_LOCK_PRESETS, nullptr);
    EXPECT_EQ(Key(u"C:\\_vdlx\\a.qsr", u"dmDefaultSource"), u"7");
    EXPECT_EQ(Key(u"C:\\_vdlx\\a.qsr", u"dmDefaultSourceLock"), u"3");
}

TEST_F(AdminLocksTest, LiftingALockBringsTheUsersValueBack) {
    const struct {
        const char* file;    // keys of the preset
        uint64_t current;    // the context's value of item 13
        const char16_t* key; // dmDefaultSource afterwards
    } cases[] = {
        {"dmDefaultSource=7\r\ndmDefaultSourceLock=3\r\n", 7, u"3"},
        {"dmDefaultSource=9\r\ndmDefaultSourceLock=7\r\n", 7, u"9"},  // backup equals the context
        {"dmDefaultSource=9\r\n", 7, u"9"},                          // nothing was locked
    };
    ListFiles({u"C:\\_vdlx\\a.qsr"});
    Set(10419, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteSettings(u"C:\\_vdlx\\a.qsr", c.file);
        Set(13, c.current);
        StgBroadcastEvent(ctx_, EXT_EVENT_LOCK_PRESETS, nullptr);
        EXPECT_EQ(Key(u"C:\\_vdlx\\a.qsr", u"dmDefaultSource"), c.key);
        EXPECT_EQ(Key(u"C:\\_vdlx\\a.qsr", u"dmDefaultSourceLock"), kAbsent);
    }
}

TEST_F(AdminLocksTest, EveryLockReachesItsSettingsInEveryPreset) {
    ListFiles({u"C:\\_vdlx\\a.qsr", u"C:\\_vdlx\\b.qsr"});
    const std::string keys =
        "dmDefaultSource=1\r\ndmColor=1\r\nqdmMediaType=1\r\nqdmFuncSelectNup=0\r\nqdmNUPPOSTKind=1\r\n"
        "qdmNUPType=1\r\nqdmFuncSelectDuplex=0\r\nqdmDuplexType=1\r\nqdmPrnMethod=1\r\n";
    WriteSettings(u"C:\\_vdlx\\a.qsr", keys);
    WriteSettings(u"C:\\_vdlx\\b.qsr", keys);
    for (WORD lock : {10419, 10420, 10421, 10423, 10424, 10426}) Set(lock, 1);
    const std::pair<WORD, const char16_t*> items[] = {
        {13, u"dmDefaultSource"}, {15, u"dmColor"},           {54, u"qdmMediaType"},
        {56, u"qdmFuncSelectNup"}, {91, u"qdmNUPPOSTKind"},   {92, u"qdmNUPType"},
        {58, u"qdmFuncSelectDuplex"}, {94, u"qdmDuplexType"}, {209, u"qdmPrnMethod"},
    };
    for (const auto& [item, key] : items) Set(item, item == 56 || item == 58 ? 1 : 2);
    StgBroadcastEvent(ctx_, EXT_EVENT_LOCK_PRESETS, nullptr);
    for (const char16_t* file : {u"C:\\_vdlx\\a.qsr", u"C:\\_vdlx\\b.qsr"}) {
        for (const auto& [item, key] : items) {
            SCOPED_TRACE(testkit::Utf8(key));
            EXPECT_EQ(Key(file, key), item == 56 || item == 58 ? u"1" : u"2");
            EXPECT_EQ(Key(file, std::u16string(key) + u"Lock"), item == 56 || item == 58 ? u"0" : u"1");
        }
    }
}

// A list entry is outside input: a file outside the printer's settings folders is
// never written, whatever the list says.
TEST_F(AdminLocksTest, ListEntriesOutsideTheSettingsFoldersAreLeftAlone) {
    MakeDirs(u"C:\\other");
    const std::u16string outside[] = {u"C:\\other\\a.qsr", u"C:\\_vdlx\\..\\other\\a.qsr", u"C:\\_vdlx\\../other/a.qsr",
                                      u"a.qsr"};
    WriteFile(u"C:\\other\\a.qsr", "[" + printer_name_ + "]\r\ndmDefaultSource=3\r\n");
    std::string before = ReadFile(u"C:\\other\\a.qsr");
    Set(10419, 1);
    Set(13, 7);
    for (const auto& path : outside) {
        SCOPED_TRACE(testkit::Utf8(path));
        ListFiles({path});
        StgBroadcastEvent(ctx_, EXT_EVENT_LOCK_PRESETS, nullptr);
        EXPECT_EQ(ReadFile(u"C:\\other\\a.qsr"), before);
        EXPECT_FALSE(PrsIsListPathAllowed(ctx_, path.c_str()));
    }
    EXPECT_TRUE(PrsIsListPathAllowed(ctx_, u"c:\\_VDLX\\a.qsr"));
}

TEST_F(AdminLocksTest, TheResolutionLockCarriesItsDotsPerInch) {
    ListFiles({u"C:\\_vdlx\\q.qsq"}, true);
    WriteSettings(u"C:\\_vdlx\\q.qsq", "qdmDstResolutionBoth=1\r\nqdmDstResolutionW=300\r\nqdmDstResolutionH=300\r\n");
    Set(10425, 1);
    Set(152, 4);  // 1200 dpi
    StgBroadcastEvent(ctx_, EXT_EVENT_LOCK_QUALITY_LISTS, nullptr);
    const std::pair<const char16_t*, const char16_t*> locked[] = {
        {u"qdmDstResolutionBoth", u"4"},      {u"qdmDstResolutionBothLock", u"1"},
        {u"qdmDstResolutionW", u"1200"},      {u"qdmDstResolutionWLock", u"300"},
        {u"qdmDstResolutionH", u"1200"},      {u"qdmDstResolutionHLock", u"300"},
    };
    for (const auto& [key, value] : locked) EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", key), value) << testkit::Utf8(key);

    // Lifted while the context holds another resolution: all three come back.
    Set(10425, 0);
    Set(152, 3);
    StgBroadcastEvent(ctx_, EXT_EVENT_LOCK_QUALITY_LISTS, nullptr);
    const std::pair<const char16_t*, const char16_t*> lifted[] = {
        {u"qdmDstResolutionBoth", u"1"},      {u"qdmDstResolutionBothLock", kAbsent},
        {u"qdmDstResolutionW", u"300"},       {u"qdmDstResolutionWLock", kAbsent},
        {u"qdmDstResolutionH", u"300"},       {u"qdmDstResolutionHLock", kAbsent},
    };
    for (const auto& [key, value] : lifted) EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", key), value) << testkit::Utf8(key);
}

TEST_F(AdminLocksTest, LiftingAResolutionLockThatEqualsTheBackupRemovesOnlyItsBackup) {
    ListFiles({u"C:\\_vdlx\\q.qsq"}, true);
    WriteSettings(u"C:\\_vdlx\\q.qsq",
                  "qdmDstResolutionBoth=4\r\nqdmDstResolutionBothLock=1\r\nqdmDstResolutionW=1200\r\n"
                  "qdmDstResolutionWLock=300\r\nqdmDstResolutionH=1200\r\nqdmDstResolutionHLock=300\r\n");
    Set(10425, 0);
    Set(152, 1);
    StgBroadcastEvent(ctx_, EXT_EVENT_LOCK_QUALITY_LISTS, nullptr);
    EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", u"qdmDstResolutionBoth"), u"4");
    EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", u"qdmDstResolutionBothLock"), kAbsent);
    EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", u"qdmDstResolutionW"), u"1200");
    EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", u"qdmDstResolutionWLock"), u"300");
}

TEST_F(AdminLocksTest, AQualityFileWithoutAResolutionHasItsAxesLockedOneByOne) {
    ListFiles({u"C:\\_vdlx\\q.qsq"}, true);
    WriteSettings(u"C:\\_vdlx\\q.qsq", "qdmDstResolutionW=300\r\n");
    Set(10425, 1);
    Set(152, 4);
    Set(38, 600);
    Set(39, 600);
    EXPECT_EQ(ExtLockItemInQualityFiles(ctx_, nullptr, 152, TRUE, 1, kIni), 0);
    EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", u"qdmDstResolutionW"), u"300");
    EXPECT_EQ(ExtLockItemsInQualityLists(ctx_), 1);
    EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", u"qdmDstResolutionW"), u"600");
    EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", u"qdmDstResolutionWLock"), u"300");
    EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", u"qdmDstResolutionH"), kAbsent);
    EXPECT_EQ(Key(u"C:\\_vdlx\\q.qsq", u"qdmDstResolutionBoth"), kAbsent);
}

TEST_F(AdminLocksTest, TheResetTableCoversEveryItemRunOnce) {
    const ExtResetCommand* table = ExtGetResetCommandTable();
    int rows = 0;
    std::set<WORD> items;
    for (const ExtResetCommand* row = table; row->command; ++row, ++rows) {
        if (rows > 0) {
            EXPECT_LT(table[rows - 1].command, row->command);
        }
        EXPECT_NE(row->command, 11922);
        items.insert(row->item);
    }
    EXPECT_EQ(rows, EXT_RESET_COMMAND_COUNT);
    EXPECT_EQ(table[0].command, 10000);
    EXPECT_EQ(table[0].item, 35);
    const std::pair<WORD, WORD> spots[] = {{10651, 686}, {10652, 697}, {11414, 10001}, {11847, 10434},
                                           {11880, 1},   {11912, 31},  {11923, 693},   {11976, 1542}};
    for (const auto& [command, item] : spots) {
        const WORD wanted = command;  // clang 14 cannot capture a structured binding
        auto* row = std::find_if(table, table + rows, [wanted](const ExtResetCommand& r) { return r.command == wanted; });
        ASSERT_NE(row, table + rows) << command;
        EXPECT_EQ(row->item, item) << command;
    }
    EXPECT_EQ(items.count(940), 0u);  // 940 and 1009 have no reset
    EXPECT_EQ(items.count(1009), 0u);
}

TEST_F(AdminLocksTest, ResetCommandsWorkOnlyUnderTheDefaultLock) {
    uint64_t fallback = StgGetDefaultItemValue(ctx_, 31, nullptr);
    Set(31, fallback ^ 5);
    Set(10418, 0);
    EXPECT_EQ(ExtLockCommand(ctx_, 11912, nullptr), 0);
    EXPECT_EQ(ExtLockCommand(ctx_, 10000, nullptr), 0);
    EXPECT_EQ(Get(31), fallback ^ 5);

    Set(10418, 1);
    EXPECT_EQ(ExtLockCommand(ctx_, 11922, nullptr), 0);
    EXPECT_EQ(ExtLockCommand(ctx_, 11977, nullptr), 0);
    EXPECT_EQ(Get(31), fallback ^ 5);
    StgBroadcastCommand(ctx_, 11912);
    EXPECT_EQ(Get(31), fallback);
    EXPECT_EQ(ExtLockCommand(ctx_, 11912, nullptr), 1);
}

TEST_F(AdminLocksTest, TheSnapshotShowsTheLockedValues) {
    const std::pair<WORD, WORD> pairs[] = {{1202, 13}, {1203, 54}, {1204, 91}, {1207, 209}, {1208, 10434}, {1209, 15}};
    uint64_t value = 2;
    for (const auto& [snapshot, item] : pairs) Set(item, value++);
    Set(1205, 77);
    Set(1206, 78);
    StgBroadcastCommand(ctx_, 312);
    value = 2;
    for (const auto& [snapshot, item] : pairs) EXPECT_EQ(Get(snapshot), value++) << snapshot;
    EXPECT_EQ(Get(1205), 77u);
    EXPECT_EQ(Get(1206), 78u);
}

// ---- Modules 1, 6 and 9 ----

TEST_F(AdminLocksTest, TheStampCommandSavesOnlyAListedSelectedStamp) {
    std::string code = testkit::Utf8(StgGetLanguageCode(ctx_));
    WriteFile(kIni, "[" + code + "]\r\nStampCount=3\r\n");
    const struct {
        uint64_t on;
        uint64_t stamp;
        bool saved;
    } cases[] = {{1, 1, true}, {1, 3, false}, {0, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.on) + "/" + std::to_string(c.stamp));
        Set(60, c.on);
        Set(118, c.stamp);
        EXPECT_EQ(ExtStampCommand(ctx_, 327, nullptr), 1);
        std::u16string section = u"Stamp" + testkit::Utf16(std::to_string(c.stamp)) + StgGetLanguageCode(ctx_);
        WCHAR out[64] = {};
        GetPrivateProfileSectionW(section.c_str(), out, 64, kIni);
        EXPECT_EQ(out[0] != 0, c.saved);
        EXPECT_EQ(GetPrivateProfileIntW(StgGetLanguageCode(ctx_), u"StampCount", 0, kIni), 3u);
    }
    EXPECT_EQ(ExtStampCommand(ctx_, 326, nullptr), 0);
}

TEST_F(AdminLocksTest, Control2384IsHiddenOutsideTheUserDefaults) {
    ControlRecord control{};
    DialogRecord dialog{};
    const struct {
        WORD control;
        WORD dialog;
        uint64_t userDefaults;  // item 706
        int answer;
        int32_t answered;
        uint16_t hidden;  // bits 2-3
    } cases[] = {
        {2384, 4003, 0, 1, 1, 1}, {2384, 4003, 1, 1, 0, 0}, {2384, 4004, 1, 1, 1, 1}, {2385, 4003, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.control) + " " + std::to_string(c.dialog) + " " +
                     std::to_string(c.userDefaults));
        control.controlId = c.control;
        control.state = 0x3;
        dialog.id = c.dialog;
        Set(706, c.userDefaults);
        ExtHiddenQuery query{&control, &dialog, 0};
        EXPECT_EQ(ExtHiddenControlEvent(ctx_, 3, &query, nullptr), c.answer);
        EXPECT_EQ(query.answered, c.answered);
        EXPECT_EQ((control.state >> 2) & 3, c.hidden);
        EXPECT_EQ(control.state & 3, 3);
    }
}

TEST_F(AdminLocksTest, Module9AnswersItsRules) {
    for (CmnFlavour flavour : {CMN_FLAVOUR_SETTINGS, CMN_FLAVOUR_RENDER, CMN_FLAVOUR_UI}) {
        SCOPED_TRACE(int(flavour));
        CmnSetFlavourForTest(flavour);
        bool render = flavour == CMN_FLAVOUR_RENDER;
        const struct {
            int32_t event;
            int64_t preset;
            int64_t answer;
            int handled;
        } cases[] = {
            {54, 0, 1, 1}, {30, 5, 0, 1}, {21, 0, render ? 0 : 1, render ? 0 : 1}, {33, 0, 0, 0},
        };
        for (const auto& c : cases) {
            ExtWideAnswer answer{c.preset};
            EXPECT_EQ(ExtMiscEvent(ctx_, c.event, &answer, nullptr), c.handled) << c.event;
            EXPECT_EQ(answer.answer, c.answer) << c.event;
        }
        ExtDeviceQuery query{nullptr, 9};
        EXPECT_EQ(ExtMiscEvent(ctx_, 17, &query, nullptr), render ? 0 : 1);
        EXPECT_EQ(query.result, render ? 9 : 0);  // no device answers here
    }
    CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);

    // The automatic output paper takes the smaller class through the broadcast.
    EXPECT_TRUE(StgGetAutoOutputPaper(ctx_) == 1 || StgGetAutoOutputPaper(ctx_) == 9);

    Set(411, 4);
    Set(12, 0);
    StgBroadcastCommand(ctx_, 901);
    EXPECT_EQ(Get(411), 4u);
    Set(12, 5);
    StgBroadcastCommand(ctx_, 901);
    EXPECT_EQ(Get(411), 5u);
    EXPECT_EQ(ExtMiscCommand(ctx_, 900, nullptr), 0);
}

TEST_F(AdminLocksTest, ARejectedDevmodeValueTakesTheModelDefaultAsStored) {
    WriteFile(DriverFolder() + u"VDLXDEMO.VDM", testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
    MdlFreeModelCache();
    SettingsContext* demo = Keep();
    ASSERT_NE(MdlFindNode(13, demo), nullptr);
    DmResolutionEvent event{nullptr, StgFindItem(demo, 13), 999};
    StgBroadcastEvent(demo, EXT_EVENT_RESOLUTION_REJECTED, &event);
    EXPECT_EQ(event.value, 7);  // automatic selection, stored as its DMBIN number
}

TEST_F(AdminLocksTest, PluginRestrictionsAndListRefreshFlags) {
    DialogRecord dialog{};
    dialog.id = 1003;
    const struct {
        WORD control;
        uint64_t copyGuard;  // item 541
        uint64_t watermark;  // item 542
        uint16_t disabled;
    } cases[] = {
        {2928, 1, 0, 1}, {2974, 1, 0, 1}, {2928, 0, 1, 0}, {2088, 0, 1, 1}, {2407, 0, 1, 1}, {2088, 1, 0, 0},
        {2100, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        ControlRecord control{};
        control.controlId = c.control;
        control.state = 0xc;
        Set(541, c.copyGuard);
        Set(542, c.watermark);
        ExtControlOffer offer{&dialog, &control};
        EXPECT_EQ(ExtMiscEvent(ctx_, 66, &offer, nullptr), 1);
        EXPECT_EQ(control.state & 3, c.disabled);
        EXPECT_EQ(control.state & 0xc, 0xc);
    }
    ControlRecord control{};
    control.controlId = 2928;
    dialog.id = 1004;
    Set(541, 1);
    ExtControlOffer other{&dialog, &control};
    ExtMiscEvent(ctx_, 66, &other, nullptr);
    EXPECT_EQ(control.state, 0);

    control.extraFlags = 0x10;
    EXPECT_EQ(ExtMiscEvent(ctx_, 67, &control, nullptr), 1);
    EXPECT_EQ(control.extraFlags, 0x12);
}

TEST_F(AdminLocksTest, ACancelledColourDialogGetsItsSelectorsBack) {
    DialogRecord dialog{};
    dialog.flags = 0x20;
    SettingsState* state = ctx_->state;
    Set(133, 1);
    Set(962, 1);
    Set(961, 1);
    state->cmmBackup[0] = 3;
    state->cmmBackup[1] = 4;
    state->cmmBackup[2] = 2;
    state->cmmBackupFlags = 0x5;  // items 133 and 962
    StgBroadcastEvent(ctx_, EXT_EVENT_DIALOG_CANCELLED, &dialog);
    EXPECT_EQ(Get(133), 3u);
    EXPECT_EQ(Get(962), 2u);
    EXPECT_EQ(Get(961), 1u);
    EXPECT_EQ(state->cmmBackupFlags, 0);  // the restore also clears the backup

    // Other dialogs keep the backup as it is.
    dialog.flags = 0x10;
    state->cmmBackupFlags = 0x1;
    Set(133, 1);
    StgBroadcastEvent(ctx_, EXT_EVENT_DIALOG_CANCELLED, &dialog);
    StgBroadcastEvent(ctx_, EXT_EVENT_DIALOG_KEPT, &dialog);
    EXPECT_EQ(Get(133), 1u);
    EXPECT_EQ(state->cmmBackupFlags, 0x1);
    dialog.flags = 0x20;
    StgBroadcastEvent(ctx_, EXT_EVENT_DIALOG_KEPT, &dialog);
    EXPECT_EQ(state->cmmBackupFlags, 0);
    EXPECT_EQ(Get(133), 1u);
}

TEST_F(AdminLocksTest, EmptyValueItems) {
    for (WORD id : {524, 1112}) EXPECT_TRUE(ExtIsEmptyValueItem(id)) << id;
    for (WORD id : {523, 525, 1111, 1113, 0}) EXPECT_FALSE(ExtIsEmptyValueItem(id)) << id;
}

}  // namespace
