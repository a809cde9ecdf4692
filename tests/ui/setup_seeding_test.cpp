// The settings INI seeded from the model INI (only when new or of another major
// version), the default file's paper sizes with the driver-folder marker, and the
// repair of incomplete user paper-size and stamp lists.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/setup_files_fixture.h"
#include "ui/setup/inst_install.h"

namespace {

using uitest::SetupFilesTest;

constexpr WORD kStampItems[] = {117, 935, 936, 937, 938, 939, 940, 941, 942, 943, 944, 118, 945, 946,
                                947, 948, 949, 950, 951, 952, 929, 930, 931, 932, 933, 1081, 1098};

// What the feature modules were told by event 15.
std::vector<int32_t> g_seedStates;
int RecordSeeding(SettingsContext*, int32_t event, void* param, void*) {
    if (event == 15 && param) g_seedStates.push_back(static_cast<ExtNewIniEvent*>(param)->keepCount);
    return 0;
}
const FeatureModule kRecorder[] = {{0, nullptr, nullptr, nullptr, RecordSeeding}};

class SeedingTest : public SetupFilesTest {
protected:
    void TearDown() override {
        ExtSetModuleTableForTest(nullptr, 0);
        g_seedStates.clear();
        SetupFilesTest::TearDown();
    }

    // A model INI with one paper size, one text stamp and the switches.
    void WriteModelIni(const std::u16string& version = u"322") {
        PutKeys(modelIni_, language_,
                {{u"QstVersion", version},
                 {u"FreeSizeCount", u"1"},
                 {u"StampCount", u"1"},
                 {u"bIsBIDISupportForVDLX", u"1"},
                 {u"bIsBIDISupportForVDLXModel", u"2"}});
        PutKeys(modelIni_, FreeSizeSection(0),
                {{u"QstVersion", u"322"},
                 {Key(915), u"Model size"},
                 {Key(916), u"2400"},
                 {Key(917), u"3600"},
                 {Key(918), u"1"},
                 {Key(919), u"1"}});
        PutKeys(modelIni_, StampSection(0), {{Key(117), u"1"}, {Key(929), u"MODEL TEXT"}});
        PutKeys(modelIni_, u"PrinterInformation", {{u"QUARNINFO", u"model info"}});
    }
    // A settings INI of the given version with lists of its own.
    void WriteSettingsIni(const std::u16string& version) {
        PutKeys(settingsIni_, language_, {{u"QstVersion", version}, {u"FreeSizeCount", u"3"}, {u"StampCount", u"2"}});
        PutKeys(settingsIni_, FreeSizeSection(0), {{Key(916), u"1111"}});
    }
    SettingsContext* RecordingContext() {
        ExtSetModuleTableForTest(kRecorder, 1);
        SettingsContext* ctx = Open(0, STG_MODE_UI);
        if (ctx) open_.push_back(ctx);
        return ctx;
    }
    // A complete stamp n of the kind in the settings INI.
    void WriteStamp(int n, int kind) {
        for (WORD id : kStampItems) PutIni(settingsIni_, StampSection(n), Key(id), id == 117 ? Number(kind) : u"7");
    }
};

// A settings INI of the driver's major version keeps its lists; one of another major
// version, or none at all, is seeded, and the feature modules hear which it was.
TEST_F(SeedingTest, ListsAreSeededOnlyForANewOrForeignSettingsIni) {
    const struct {
        const char* name;
        const char16_t* version;  // null: no settings INI
        bool seeded;
    } cases[] = {{"current", u"322", false}, {"same major", u"301", false}, {"older major", u"299", true},
                 {"no version", u"", true}, {"no file", nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(settingsIni_.c_str());
        WriteModelIni();
        if (c.version) WriteSettingsIni(c.version);
        SettingsContext* ctx = RecordingContext();
        ASSERT_NE(ctx, nullptr);
        g_seedStates.clear();
        EXPECT_EQ(InstApplyPrinterInformation(printer_, nullptr, 0, ctx), 1);
        ASSERT_EQ(g_seedStates.size(), 1u);
        EXPECT_EQ(g_seedStates[0], c.seeded ? 0 : 1);
        if (c.seeded) {
            EXPECT_EQ(Ini(settingsIni_, language_, u"FreeSizeCount"), u"1");
            EXPECT_EQ(Ini(settingsIni_, language_, u"StampCount"), u"1");
            EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(0), Key(916)), u"2400");
            EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(0), u"QstVersion"), u"322");
            EXPECT_EQ(Ini(settingsIni_, StampSection(0), Key(929)), u"MODEL TEXT");
            // Keys the model lacks are copied as empty values.
            EXPECT_EQ(Ini(settingsIni_, StampSection(0), Key(930)), u"");
            EXPECT_EQ(Ini(settingsIni_, language_, u"QstVersion"), u"322");
            EXPECT_EQ(Ini(settingsIni_, language_, u"bIsBIDISupportForVDLX"), u"1");
            EXPECT_EQ(Ini(settingsIni_, language_, u"bIsBIDISupportForVDLXFont"), u"");
        } else {
            EXPECT_EQ(Ini(settingsIni_, language_, u"FreeSizeCount"), u"3");
            EXPECT_EQ(Ini(settingsIni_, language_, u"StampCount"), u"2");
            EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(0), Key(916)), u"1111");
            EXPECT_EQ(Ini(settingsIni_, language_, u"QstVersion"), c.version);
            EXPECT_EQ(Ini(settingsIni_, language_, u"bIsBIDISupportForVDLX"), u"<none>");
        }
        // The printer information is copied either way.
        EXPECT_EQ(Ini(settingsIni_, u"PrinterInformation", u"QUARNINFO"), u"model info");
    }
}

// A seeding ended after any of its writes (its process killed there) is finished by
// the next use's: the settings INI then reads byte for byte as one seeded at once, the
// switches behind the settings-file version included.
TEST_F(SeedingTest, ASeedingEndedAfterAnyWriteIsFinishedByTheNextUse) {
    // The paper size's keys are enough to end it at many moments; a stamp's are many more.
    WriteModelIni();
    PutIni(modelIni_, language_, u"StampCount", u"0");
    ASSERT_EQ(InstApplyPrinterInformation(printer_, nullptr, 0, ctx_), 1);
    const std::string whole = ReadFile(settingsIni_);
    ASSERT_EQ(Ini(settingsIni_, language_, u"bIsBIDISupportForVDLX"), u"1");

    int ended = 0;
    for (long writes = 0; writes < 100; ++writes) {
        SCOPED_TRACE("ended after " + std::to_string(writes) + " writes");
        DeleteFileW(settingsIni_.c_str());
        plattest::FailProfileWritesAfter(writes);
        InstApplyPrinterInformation(printer_, nullptr, 0, ctx_);
        plattest::FailProfileWritesAfter(-1);
        const bool finished = Exists(settingsIni_) && ReadFile(settingsIni_) == whole;
        EXPECT_EQ(InstApplyPrinterInformation(printer_, nullptr, 0, ctx_), 1);
        EXPECT_TRUE(ReadFile(settingsIni_) == whole) << ReadFile(settingsIni_);
        if (finished) break;
        ++ended;
    }
    // The seeding writes the lists key by key: it was ended at many moments.
    EXPECT_GT(ended, 6);
}

TEST_F(SeedingTest, MissingModelIniSeedsEmptyListsAndSwitches) {
    EXPECT_EQ(InstApplyPrinterInformation(printer_, nullptr, 0, ctx_), 1);
    EXPECT_EQ(Ini(settingsIni_, language_, u"FreeSizeCount"), u"0");
    EXPECT_EQ(Ini(settingsIni_, language_, u"StampCount"), u"0");
    for (const char16_t* key :
         {u"QstVersion", u"bIsBIDISupportForVDLXModel", u"bIsBIDISupportForVDLXFont", u"bIsBIDISupportForVDLX"})
        EXPECT_EQ(Ini(settingsIni_, language_, key), u"") << testkit::Utf8(key);
    // No marker either: the model INI is not made.
    EXPECT_FALSE(Exists(modelIni_));
}

// A re-installation takes the model's version and nothing of its lists.
TEST_F(SeedingTest, ModeOneCopiesOnlyTheVersion) {
    WriteModelIni();
    WriteSettingsIni(u"299");
    EXPECT_EQ(InstApplyPrinterInformation(printer_, nullptr, 1, ctx_), 1);
    EXPECT_EQ(Ini(settingsIni_, language_, u"QstVersion"), u"322");
    EXPECT_EQ(Ini(settingsIni_, language_, u"FreeSizeCount"), u"3");
    EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(0), Key(916)), u"1111");
    EXPECT_EQ(Ini(settingsIni_, language_, u"bIsBIDISupportForVDLX"), u"<none>");
    EXPECT_EQ(Ini(settingsIni_, u"PrinterInformation", u"QUARNINFO"), u"model info");
}

// The default settings file's paper sizes reach the settings INI, and the model INI
// records it without looking changed.
TEST_F(SeedingTest, DefaultFilePaperSizesAndTheDriverFolderMarker) {
    WriteModelIni();
    PutIni(modelIni_, language_, u"DefaultQst", u"Default.qst");
    const std::u16string defaults = DriverFolder() + u"Default.qst";
    PutKeys(defaults, FreeSizeSection(0), {{Key(916), u"4321"}, {Key(915), u""}});
    const ULONGLONG stamp = 132000000000000000ull;
    ASSERT_TRUE(plattest::SetFileWriteTime(modelIni_, stamp));
    const std::string before = ReadFile(modelIni_);
    WriteSettingsIni(u"322");

    std::u16string settings = settingsIni_, model = modelIni_;
    EXPECT_EQ(InstCopyDefaultFreeSizes(settings.c_str(), model.c_str(), ctx_), 1);
    EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(0), Key(916)), u"4321");
    // An empty value of the default file is a value; a missing one is not copied.
    EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(0), Key(915)), u"");
    EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(0), Key(917)), u"<none>");
    EXPECT_EQ(Ini(modelIni_, u"BatchInstallDone", u"BatchInstallDone"), u"1");
    EXPECT_NE(ReadFile(modelIni_), before);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(modelIni_.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ((ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime, stamp);

    // Without the default file nothing is copied and no marker is written.
    ASSERT_TRUE(DeleteFileW(defaults.c_str()));
    PutIni(modelIni_, u"BatchInstallDone", u"BatchInstallDone", u"0");
    EXPECT_EQ(InstCopyDefaultFreeSizes(settings.c_str(), model.c_str(), ctx_), 0);
    EXPECT_EQ(Ini(modelIni_, u"BatchInstallDone", u"BatchInstallDone"), u"0");
}

// The repair is kept as the driver has always done it: one user paper size lacking a
// value makes the whole list the model's ten, or an empty list when the model does not
// have exactly ten.
TEST_F(SeedingTest, RepairOfUserListsRebuildsPaperSizesFromTheModelOnAnIncompleteEntry) {
    for (int n = 0; n < 10; ++n) {
        PutKeys(modelIni_, FreeSizeSection(n),
                {{u"QstVersion", u"322"},
                 {Key(915), u"M" + Number(n)},
                 {Key(916), Number(3000 + n * 2)},
                 {Key(917), u"5000"},
                 {Key(918), u"1"},
                 {Key(919), u"1"}});
    }
    auto writeUserSizes = [&](bool complete) {
        PutIni(settingsIni_, language_, u"FreeSizeCount", u"10");
        for (int n = 0; n < 10; ++n) {
            PutKeys(settingsIni_, FreeSizeSection(n),
                    {{Key(915), u""}, {Key(916), u"2000"}, {Key(917), u"2000"}, {Key(918), u"1"}, {Key(919), u"1"}});
        }
        if (!complete) PutIni(settingsIni_, FreeSizeSection(4), Key(916), u"");
    };

    // A complete list (empty names are allowed) is left alone.
    PutIni(modelIni_, language_, u"FreeSizeCount", u"10");
    writeUserSizes(true);
    EXPECT_EQ(InstRepairUserLists(ctx_), 1);
    EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(2), Key(916)), u"2000");

    PutIni(modelIni_, language_, u"FreeSizeCount", u"9");
    writeUserSizes(false);
    EXPECT_EQ(InstRepairUserLists(ctx_), 1);
    EXPECT_EQ(Ini(settingsIni_, language_, u"FreeSizeCount"), u"0");

    PutIni(modelIni_, language_, u"FreeSizeCount", u"10");
    writeUserSizes(false);
    const uint64_t width = StgGetItemValue(ctx_, QDV_wdmFreeSizeWidth, nullptr);
    EXPECT_EQ(InstRepairUserLists(ctx_), 1);
    EXPECT_EQ(Ini(settingsIni_, language_, u"FreeSizeCount"), u"10");
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(n), Key(916)), Number(3000 + n * 2)) << n;
        EXPECT_EQ(Ini(settingsIni_, FreeSizeSection(n), Key(915)), u"M" + Number(n)) << n;
    }
    // The settings of the context are as they were.
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_wdmFreeSizeWidth, nullptr), width);
}

// A stamp needs the values of its kind: a text stamp without a picture is whole, a
// picture stamp without its picture name is not; an empty list is rebuilt too.
TEST_F(SeedingTest, RepairOfStampsFollowsTheStampKind) {
    PutKeys(modelIni_, language_, {{u"StampCount", u"2"}});
    for (int n = 0; n < 2; ++n) {
        PutIni(modelIni_, StampSection(n), u"QstVersion", u"322");
        for (WORD id : kStampItems) PutIni(modelIni_, StampSection(n), Key(id), id == 117 ? u"1" : u"3");
        PutIni(modelIni_, StampSection(n), Key(929), u"MODEL" + Number(n));
    }
    const struct {
        const char* name;
        int count;     // settings StampCount
        int kind;      // of the settings' stamp 0
        WORD blank;    // item left empty in stamp 0 (0: none)
        bool rebuilt;
    } cases[] = {{"text stamp without picture", 1, 1, 930, false},
                 {"text stamp without picture name", 1, 1, 932, false},
                 {"picture stamp without picture name", 1, 2, 932, true},
                 {"text stamp without text", 1, 1, 929, true},
                 {"stamp without position", 1, 1, 936, true},
                 {"empty list", 0, 1, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(settingsIni_.c_str());
        PutIni(settingsIni_, language_, u"StampCount", Number(c.count));
        WriteStamp(0, c.kind);
        if (c.blank) PutIni(settingsIni_, StampSection(0), Key(c.blank), u"");
        EXPECT_EQ(InstRepairUserLists(ctx_), 1);
        if (c.rebuilt) {
            EXPECT_EQ(Ini(settingsIni_, language_, u"StampCount"), u"2");
            EXPECT_EQ(Ini(settingsIni_, StampSection(0), Key(929)), u"MODEL0");
            EXPECT_EQ(Ini(settingsIni_, StampSection(1), Key(929)), u"MODEL1");
        } else {
            EXPECT_EQ(Ini(settingsIni_, language_, u"StampCount"), u"1");
            EXPECT_EQ(Ini(settingsIni_, StampSection(0), Key(929)), u"7");
        }
    }
}

}  // namespace
