// The preset file, the watermark definition of slot 256 and the watermark selection
// through the status engine, in this process.
#include <string>

#include "common/persist/prs_user_lists.h"
#include "tests/settingsapi/status_fixture.h"

namespace {

using apitest::Rec32;
using apitest::RecN;
using apitest::StatusTest;

constexpr char16_t kPreset[] = u"C:\\presets\\mine.qpo";
constexpr char kPresetAnsi[] = "C:\\presets\\mine.qpo";
constexpr char16_t kBitmap[] = u"C:\\pictures\\logo.bmp";
constexpr char kBitmapAnsi[] = "C:\\pictures\\logo.bmp";

// The items the watermark statuses keep in slot 256, and never in the context.
constexpr WORD kWatermarkItems[] = {117, 929, 930, 935, 937, 938, 939, 941, 944, 945, 946, 947, 948, 949, 950, 951, 952};

class WatermarkStatusTest : public StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        MakeDirs(u"C:\\presets");
        MakeDirs(u"C:\\pictures");
        // A bitmap file: its file header, then an information header of 40 bytes.
        std::string bmp(62, '\0');
        bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40;
        WriteFile(kBitmap, bmp);
    }
    // The printer's settings saved as a preset file with copies, a name and a comment.
    void SavePreset(DWORD copies, const std::u16string& comment) {
        const uint64_t before = Item(12);
        PutItem(12, copies);
        ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer, kPreset, 0, ctx_));
        PutItem(12, before);
        SetIni(kPreset, u"P1", u"wdmPresetName", u"Mine");
        SetIni(kPreset, u"P1", u"wdmPresetComment", comment);
    }
    RecN PresetRecord(const char* path) {
        RecN r(824, 1);
        r.text(4, path);
        return r;
    }
    // A text watermark record of a version.
    RecN TextMark(DWORD version, DWORD position, DWORD angle) {
        static const LONG sizes[] = {0, 372, 412, 420};
        RecN r(size_t(sizes[version]), version);
        r.at(4, 1).at(8, position).at(12, 1).at(16, 0).at(20, 1).at(24, 2).at(28, 3).at(32, 40).at(36, 48).at(40, angle);
        r.text(44, "DRAFT").text(77, "Arial");
        return r;
    }
    std::vector<uint64_t> WatermarkItems() {
        std::vector<uint64_t> values;
        for (WORD item : kWatermarkItems) values.push_back(item == 929 || item == 930 || item == 945 ? 0 : Item(item));
        values.push_back(std::hash<std::string>()(Text(929) + "|" + Text(930) + "|" + Text(945)));
        return values;
    }
};

TEST_F(WatermarkStatusTest, PresetFileIsLoadedIntoTheSettings) {
    ASSERT_NE(Open(), nullptr);
    SavePreset(5, u"first line\\nsecond line");
    RecN r = PresetRecord(kPresetAnsi);
    ASSERT_EQ(Set(1, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(12), 5u);
    EXPECT_EQ(ctx_->state->chaptersLoaded, 1);
    RecN back = PresetRecord(kPresetAnsi);
    EXPECT_EQ(ApiGetStatus(ctx_, 1, nullptr, 0), 824);
    ASSERT_EQ(ApiGetStatus(ctx_, 1, back.data(), 0), 824);
    EXPECT_EQ(back.str(264), "Mine");
    EXPECT_EQ(back.str(301), "first line\r\nsecond line");
}

TEST_F(WatermarkStatusTest, PresetCommentLineBreaksAndNoChangeOnRead) {
    ASSERT_NE(Open(), nullptr);
    SavePreset(7, u"a\\nb\\\\nc");
    const std::vector<BYTE> dm = Devmode(), extended = Extended();
    RecN back = PresetRecord(kPresetAnsi);
    ASSERT_EQ(ApiGetStatus(ctx_, 1, back.data(), 0), 824);
    // Scanned left to right: the second pair's backslash is taken by the first.
    EXPECT_EQ(back.str(301), "a\r\nb\\\r\nc");
    EXPECT_EQ(Devmode(), dm);
    EXPECT_EQ(Extended(), extended);
    EXPECT_NE(Item(12), 7u);
}

TEST_F(WatermarkStatusTest, PresetPathMustBeAbsoluteAndExist) {
    ASSERT_NE(Open(), nullptr);
    SavePreset(5, u"");
    for (const char* path : {"mine.qpo", "presets\\mine.qpo", "C:\\presets\\other.qpo", ""}) {
        SCOPED_TRACE(path);
        RecN r = PresetRecord(path);
        EXPECT_EQ(Refused(1, r.data()), API_ERROR_FILE);
        ApiSetLastError(ctx_, 0);
        EXPECT_EQ(ApiGetStatus(ctx_, 1, r.data(), 0), -1);
        EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_FILE);
    }
    // A path of 260 characters without a terminator is taken up to the field's end.
    RecN full(824, 1);
    full.full(4, 260, 'x');
    EXPECT_EQ(Refused(1, full.data()), API_ERROR_FILE);
}

TEST_F(WatermarkStatusTest, PresetFileIsRefusedWhileTheMethodKeepsJobs) {
    ASSERT_NE(Open(), nullptr);
    SavePreset(5, u"");
    for (const char16_t* method : {u"3", u"5", u"7"}) {
        // The method is read again from the settings INI by every set.
        SetIni(CmnGetSettingsIniPath(ctx_), u"P1", u"PrnMethod", method);
        RecN r = PresetRecord(kPresetAnsi);
        EXPECT_EQ(Refused(1, r.data()), API_ERROR_REFUSED);
    }
}

// With administrator locks the file must hold each locked setting as it stands.
TEST_F(WatermarkStatusTest, PresetFileMustKeepTheLockedSettings) {
    ASSERT_NE(Open(), nullptr);
    SavePreset(5, u"");
    StgSetBuildFeatureForTest(STG_FEATURE_ADMIN_LOCKS, 1);
    PutItem(10423, 1);  // duplex locked
    const std::u16string now = Item(58) ? u"1" : u"0", other = Item(58) ? u"0" : u"1";
    RecN r = PresetRecord(kPresetAnsi);
    EXPECT_EQ(Refused(1, r.data()), API_ERROR_REFUSED) << "the file says nothing of duplex";
    SetIni(kPreset, u"P1", u"qdmFuncSelectDuplex", other);
    EXPECT_EQ(Refused(1, r.data()), API_ERROR_REFUSED);
    SetIni(kPreset, u"P1", u"qdmFuncSelectDuplex", now);
    ASSERT_EQ(Set(1, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(12), 5u);
}

// A preset file of another version is refused before job control is told anything,
// and leaves the stored items to be loaded.
TEST_F(WatermarkStatusTest, PresetOfAnotherVersionTellsJobControlNothing) {
    UseJobControl();
    ASSERT_NE(Open(), nullptr);
    SavePreset(5, u"");
    std::string text = ReadFile(kPreset);
    const size_t at = text.find("QstVersion=");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 11, "9");
    WriteFile(kPreset, text);
    {
        ApiCallPrinter printer(ctx_);
        PutText(202, "held");
        ApiWriteJobControlValue(ctx_, 0x8);
    }
    PutText(202, "other");
    ctx_->state->chaptersLoaded = 0;
    RecN r = PresetRecord(kPresetAnsi);
    EXPECT_EQ(Refused(1, r.data()), API_ERROR_PRESET_HEADER);
    EXPECT_EQ(ctx_->state->chaptersLoaded, 0);
    {
        ApiCallPrinter printer(ctx_);
        PutText(202, "");
        ApiReadJobControlValues(ctx_, 0x8);
    }
    EXPECT_EQ(Text(202), "held");
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ApiGetStatus(ctx_, 1, r.data(), 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_PRESET_HEADER);
}

TEST_F(WatermarkStatusTest, TextWatermarkAngleAndPosition) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        DWORD position, angle;
        bool accepted;
    } cases[] = {{64, 359, true}, {64, 360, false}, {2, 45, false}, {2, 0, true}, {0, 45, true}, {3, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " at " << c.angle);
        RecN r = TextMark(1, c.position, c.angle);
        if (!c.accepted) {
            EXPECT_EQ(Refused(16, r.data()), API_ERROR_REFUSED);
            continue;
        }
        ASSERT_EQ(Set(16, r.data()), 0) << ApiGetLastError(ctx_);
        RecN back(372, 0);
        ASSERT_EQ(ApiGetStatus(ctx_, 16, back.data(), 1), 372);
        EXPECT_EQ(back.get(8), c.position);
        EXPECT_EQ(back.get(40), c.angle);
    }
}

// The definition goes to slot 256 only; reading it gives the record as stored.
TEST_F(WatermarkStatusTest, DefinitionLeavesTheItemsAndReadsBack) {
    ASSERT_NE(Open(), nullptr);
    PutText(929, "MINE");
    const std::vector<uint64_t> items = WatermarkItems();
    // A record of version 2: from version 3 on, a text stamp of the demo printer, whose
    // stamps may print on a plane of their own, takes no colour of its own.
    RecN r = TextMark(2, 64, 30);
    ASSERT_EQ(Set(16, r.data()), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(WatermarkItems(), items);
    RecN back(430, 0, 0xEE);
    EXPECT_EQ(ApiGetStatus(ctx_, 16, nullptr, 0), 420);
    ASSERT_EQ(ApiGetStatus(ctx_, 16, back.data(), 0), 420);
    EXPECT_EQ(back.get(0), 3u);
    for (DWORD offset = 4; offset <= 40; offset += 4) EXPECT_EQ(back.get(offset), r.get(offset)) << offset;
    EXPECT_EQ(back.str(44), "DRAFT");
    EXPECT_EQ(back.str(77), "Arial");
    EXPECT_EQ(back.str(109), "");
    for (DWORD offset = 372; offset < 420; offset += 4) EXPECT_EQ(back.get(offset), 0u) << offset;
    for (size_t i = 420; i < 430; ++i) EXPECT_EQ(back.bytes[i], 0xEE) << i;
    EXPECT_EQ(WatermarkItems(), items);
    // Red, green and blue of the colour went to the slot with it.
    WCHAR section[64];
    PrsFormatStampSection(section, 256, ctx_);
    EXPECT_EQ(Ini(CmnGetSettingsIniPath(ctx_), section, StgGetItemKeyName(ctx_, 950)), u"255");
}

TEST_F(WatermarkStatusTest, BitmapScaleAndFile) {
    ASSERT_NE(Open(), nullptr);
    auto bitmap = [](DWORD scale, const char* path) {
        RecN r(372, 1);
        r.at(4, 2).at(8, 0).at(12, 0).at(36, scale).text(109, path);
        return r;
    };
    RecN small = bitmap(29, kBitmapAnsi);
    EXPECT_EQ(Refused(16, small.data()), API_ERROR_REFUSED);
    RecN missing = bitmap(30, "C:\\pictures\\none.bmp");
    EXPECT_EQ(Refused(16, missing.data()), API_ERROR_FILE);
    RecN fits = bitmap(30, kBitmapAnsi);
    ASSERT_EQ(Set(16, fits.data()), 0) << ApiGetLastError(ctx_);
    RecN back(372, 0);
    ASSERT_EQ(ApiGetStatus(ctx_, 16, back.data(), 1), 372);
    EXPECT_EQ(back.get(4), 2u);
    EXPECT_EQ(back.get(36), 30u);
    EXPECT_EQ(back.str(109), kBitmapAnsi);
    EXPECT_EQ(back.str(44), "");
}

TEST_F(WatermarkStatusTest, TextFontMustBeInstalled) {
    ASSERT_NE(Open(), nullptr);
    RecN r = TextMark(1, 0, 0);
    r.text(77, "No Such Face");
    EXPECT_EQ(Refused(16, r.data()), API_ERROR_FONT);
    RecN noText = TextMark(1, 0, 0);
    noText.text(44, "");
    EXPECT_EQ(Refused(16, noText.data()), API_ERROR_REFUSED);
}

LONG ListsText(SettingsContext*, DWORD, void* buffer) {
    if (buffer) static_cast<LONG*>(buffer)[0] = 1;
    return 1;
}
LONG ListsNone(SettingsContext*, DWORD, void*) { return 0; }

// A text printed on two planes takes no colour of its own.
TEST_F(WatermarkStatusTest, TwoPlaneTextStoresColourZero) {
    ASSERT_NE(Open(), nullptr);
    CapsRecord* twoPlane = ApiFindCapsRecord(77);
    ASSERT_NE(twoPlane, nullptr);
    const CapsHandler handler = twoPlane->handler;
    twoPlane->handler = ListsText;
    RecN r = TextMark(3, 0, 0);
    r.at(28, 99).at(412, 1);  // a colour no list holds
    const LONG result = Set(16, r.data());
    RecN back(420, 0);
    const LONG read = ApiGetStatus(ctx_, 16, back.data(), 3);
    // Where no kind prints on two planes, the colour must be one of the list.
    RecN notTwoPlane = TextMark(3, 0, 0);
    notTwoPlane.at(28, 99);
    twoPlane->handler = ListsNone;
    const LONG refused = Refused(16, notTwoPlane.data());
    twoPlane->handler = handler;
    ASSERT_EQ(result, 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(r.get(28), 0u);
    ASSERT_EQ(read, 420);
    EXPECT_EQ(back.get(28), 0u);
    EXPECT_EQ(back.get(412), 1u);
    EXPECT_EQ(refused, API_ERROR_REFUSED);
}

// The stand-in of capability 77 whose list then cannot be held.
LONG ListsTextWithoutMemory(SettingsContext*, DWORD, void* buffer) {
    if (!buffer) plattest::FailAllocationAfter(1);  // the list's buffer, asked for next
    return ListsText(nullptr, 0, buffer);
}

// A read that cannot hold the list of capability 77 answers -1 and still puts the
// settings back.
TEST_F(WatermarkStatusTest, ReadWithoutMemoryForTheTwoPlaneListRestoresTheSettings) {
    ASSERT_NE(Open(), nullptr);
    RecN r = TextMark(3, 0, 0);
    ASSERT_EQ(Set(16, r.data()), 0) << ApiGetLastError(ctx_);
    PutText(929, "MINE");
    const std::vector<uint64_t> items = WatermarkItems();
    const std::vector<BYTE> dm = Devmode(), extended = Extended();
    CapsRecord* twoPlane = ApiFindCapsRecord(77);
    ASSERT_NE(twoPlane, nullptr);
    const CapsHandler handler = twoPlane->handler;
    twoPlane->handler = ListsTextWithoutMemory;
    RecN back(420, 0);
    ApiSetLastError(ctx_, 0);
    const LONG read = ApiGetStatus(ctx_, 16, back.data(), 3);
    plattest::FailAllocationAfter(0);
    twoPlane->handler = handler;
    EXPECT_EQ(read, -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
    EXPECT_EQ(WatermarkItems(), items);
    EXPECT_EQ(Devmode(), dm);
    EXPECT_EQ(Extended(), extended);
}

TEST_F(WatermarkStatusTest, PatternKindNeedsItsFunctionFlagAndLevel) {
    ASSERT_NE(Open(), nullptr);
    RecN r(412, 2);
    r.at(4, 128).text(109, "PAT").at(400, 3);
    EXPECT_EQ(Refused(16, r.data()), API_ERROR_REFUSED);
    SetIni(ModelIni(), u"VDLXAPI", u"VDLXAPIFunc1", u"1");
    ASSERT_EQ(Set(16, r.data()), 0) << ApiGetLastError(ctx_);
    RecN back(412, 0);
    ASSERT_EQ(ApiGetStatus(ctx_, 16, back.data(), 2), 412);
    EXPECT_EQ(back.get(4), 128u);
    EXPECT_EQ(back.str(109), "PAT");
    EXPECT_EQ(back.get(400), 3u);
    // A version-1 reader cannot be told of the kind.
    RecN v1(372, 0);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ApiGetStatus(ctx_, 16, v1.data(), 1), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_VERSION);
    RecN longPath(412, 2);
    longPath.at(4, 128).text(109, "123456789012345678901234567890123").at(400, 3);
    EXPECT_EQ(Refused(16, longPath.data()), API_ERROR_REFUSED);
}

TEST_F(WatermarkStatusTest, EmptySlotCannotBeRead) {
    ASSERT_NE(Open(), nullptr);
    WCHAR section[64];
    PrsFormatStampSection(section, 256, ctx_);
    ASSERT_TRUE(WritePrivateProfileStringW(section, nullptr, nullptr, CmnGetSettingsIniPath(ctx_)));
    RecN back(420, 0);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ApiGetStatus(ctx_, 16, back.data(), 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_NO_WATERMARK);
    Rec32 slot(1);
    slot.at(4, 256).at(28, 1);
    EXPECT_EQ(Refused(17, slot), API_ERROR_REFUSED);
}

TEST_F(WatermarkStatusTest, SelectionNumbersStampsFromOne) {
    ASSERT_NE(Open(), nullptr);
    for (int n = 0; n < 3; ++n) {
        PutItem(117, 1);
        PrsSaveStamp(ctx_, n);
    }
    Rec32 third(1);
    third.at(4, 3).at(28, 1);
    ASSERT_EQ(Set(17, third), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(118), 2u);
    EXPECT_EQ(Item(60), 1u);
    Rec32 back;
    ASSERT_EQ(Read(17, back), 32);
    EXPECT_EQ(back.get(4), 3u);
    EXPECT_EQ(back.get(28), 1u);
    Rec32 unknown(1);
    unknown.at(4, 9).at(28, 1);
    EXPECT_EQ(Refused(17, unknown), API_ERROR_REFUSED);
    // Switch field 0 switches watermarks off whatever the id.
    Rec32 off(1);
    off.at(4, 9);
    ASSERT_EQ(Set(17, off), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(60), 0u);
    EXPECT_EQ(Item(118), 2u);
    Rec32 slot(1);
    slot.at(4, 256).at(28, 1);
    ASSERT_EQ(Set(17, slot), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(118), 256u);
    ASSERT_EQ(Read(17, back), 32);
    EXPECT_EQ(back.get(4), 256u);
}

}  // namespace
