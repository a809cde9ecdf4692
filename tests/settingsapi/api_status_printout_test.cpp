// The statuses of the printout through the status engine, in this process: the
// output options, the print area, paper rotation with its mode and layouts, and the
// resolution.
#include "tests/settingsapi/colour_fixture.h"
#include "tests/settingsapi/status_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::Rec32;

// The output options, and a paper rotation whose N-up layout is disabled while the
// book layout is 3.
constexpr char kPrintoutSettings[] = R"(
*OpenUI *QDV_qdmExtOutputDirection: PickOne
*QDV_qdmExtOutputDirection QDMEXTOUTPUTDIRECTION_OFF: ""
*QDV_qdmExtOutputDirection QDMEXTOUTPUTDIRECTION_ON: ""
*DefaultQDV_qdmExtOutputDirection: QDMEXTOUTPUTDIRECTION_OFF
*CloseUI
*OpenUI *QDV_qdmExtOutputOrderly: PickOne
*QDV_qdmExtOutputOrderly QDMEXTOUTPUTORDERLY_OFF: ""
*QDV_qdmExtOutputOrderly QDMEXTOUTPUTORDERLY_ON: ""
*DefaultQDV_qdmExtOutputOrderly: QDMEXTOUTPUTORDERLY_OFF
*CloseUI
*OpenUI *QDV_qdmExtOutputWhitePaper: PickOne
*QDV_qdmExtOutputWhitePaper QDMEXTOUTPUTWHITEPAPER_OFF: ""
*QDV_qdmExtOutputWhitePaper QDMEXTOUTPUTWHITEPAPER_ON: ""
*DefaultQDV_qdmExtOutputWhitePaper: QDMEXTOUTPUTWHITEPAPER_OFF
*CloseUI
*OpenUI *QDV_qdmExtPrintArea: PickOne
*QDV_qdmExtPrintArea QDMEXTPRINTAREA_0: ""
*QDV_qdmExtPrintArea QDMEXTPRINTAREA_1: ""
*QDV_qdmExtPrintArea QDMEXTPRINTAREA_2: ""
*DefaultQDV_qdmExtPrintArea: QDMEXTPRINTAREA_0
*CloseUI
*OpenUI *QDV_qdmExtOutputPaperRotation: PickOne
*QDV_qdmExtOutputPaperRotation QDMEXTOUTPUTPAPERROTATION_OFF: ""
*QDV_qdmExtOutputPaperRotation QDMEXTOUTPUTPAPERROTATION_ON: ""
*DefaultQDV_qdmExtOutputPaperRotation: QDMEXTOUTPUTPAPERROTATION_OFF
*CloseUI
*OpenUI *QDV_qdmRotationMode: Numeric
*NumericValue: "3 1 0 2 1 1"
*CloseUI
*OpenUI *QDV_qdmNupLayout: PickOne
*QDV_qdmNupLayout QDMNUPLAYOUT_0: ""
*QDV_qdmNupLayout QDMNUPLAYOUT_1: ""
*QDV_qdmNupLayout QDMNUPLAYOUT_2: ""
*DefaultQDV_qdmNupLayout: QDMNUPLAYOUT_0
*CloseUI
*OpenUI *QDV_qdmBookLayout: PickOne
*QDV_qdmBookLayout QDMBOOKLAYOUT_0: ""
*QDV_qdmBookLayout QDMBOOKLAYOUT_1: ""
*QDV_qdmBookLayout QDMBOOKLAYOUT_3: ""
*DefaultQDV_qdmBookLayout: QDMBOOKLAYOUT_0
*CloseUI
*Judge 61=BookThree: QDV_qdmBookLayout == QDMBOOKLAYOUT_3
*Exclusive: { QDV_qdmNupLayout BookThree NULL NULL NULL NULL NULL NULL }
)";

// The resolution of both directions, as a list.
constexpr char kResolutionBoth600And1200[] = R"(*OpenUI *QDV_qdmDstResolutionBoth: PickOne
*QDV_qdmDstResolutionBoth IDS_DSTRESOLUTIONBOTH_600: ""
*QDV_qdmDstResolutionBoth IDS_DSTRESOLUTIONBOTH_1200: ""
*DefaultQDV_qdmDstResolutionBoth: IDS_DSTRESOLUTIONBOTH_600
*CloseUI
)";

class PrintoutStatusTest : public apitest::StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        WriteModel({}, kPrintoutSettings);
    }
    // A record of the paper rotation.
    static Rec32 Rotation(DWORD version, DWORD rotation, DWORD mode = 0, DWORD nup = 0, DWORD book = 0) {
        Rec32 r(version);
        r.at(4, rotation).at(8, mode).at(12, nup).at(16, book);
        return r;
    }
};

// The output options, the adjustment mode and object and eco colour.
TEST_F(PrintoutStatusTest, OneValueStatusesStoreTheirItem) {
    WriteModel({}, std::string(kPrintoutSettings) + apitest::kColourSettings);
    ASSERT_NE(Open(), nullptr);
    const struct {
        long id;
        WORD item;
        DWORD value, refused;
    } cases[] = {{22, 183, 1, 2}, {23, 184, 1, 2},  {24, 187, 1, 2},  {25, 201, 1, 3},
                 {27, 173, 2, 3}, {38, 128, 1, 2},  {257, 129, 2, 3}, {263, 154, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Rec32 r(1);
        r.at(4, c.value);
        ASSERT_EQ(Set(c.id, r), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(Item(c.item), c.value);
        Rec32 back;
        ASSERT_EQ(Read(c.id, back), 32);
        EXPECT_EQ(back.get(4), c.value);
        Rec32 bad(1);
        bad.at(4, c.refused);
        EXPECT_EQ(Refused(c.id, bad), API_ERROR_REFUSED);
    }
}

TEST_F(PrintoutStatusTest, RotationOfTheFirstVersionIsTheRotationAlone) {
    ASSERT_NE(Open(), nullptr);
    Rec32 on = Rotation(1, 1, 7, 7, 7);
    ASSERT_EQ(Set(28, on), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmExtOutputPaperRotation), 1u);
    Rec32 bad = Rotation(1, 2);
    EXPECT_EQ(Refused(28, bad), API_ERROR_REFUSED);
    Rec32 back(0);
    back.at(8, 0xAAAA);
    ASSERT_EQ(Read(28, back, 1), 32);
    EXPECT_EQ(back.get(0), 1u);
    EXPECT_EQ(back.get(4), 1u);
    EXPECT_EQ(back.get(8), 0xAAAAu) << "a first-version read fills the rotation only";
}

// No model describes the rotation mode (item 602 has no symbol a model could name), so
// a record of a later version, whose mode is always asked, is refused.
TEST_F(PrintoutStatusTest, RotationModeThatNoModelDescribesIsRefused) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(DmIsItemValueAllowed(QDV_qdmRotationMode, 1, ctx_), 1);
    for (DWORD version : {2u, 3u, 9u}) {
        SCOPED_TRACE(version);
        Rec32 r = Rotation(version, 1, 2, 1, 1);
        EXPECT_EQ(Refused(28, r), API_ERROR_REFUSED);
    }
}

// The verify compares what the record's version and mode stored: the rotation with
// mode 2, the layouts that are shown with any other mode of the third version.
TEST_F(PrintoutStatusTest, RotationVerifyFollowsVersionAndMode) {
    ASSERT_NE(Open(), nullptr);
    const StatusVerifyHandler verify = ApiFindStatusRecord(28)->verify;
    ASSERT_NE(verify, nullptr);
    PutItem(QDV_qdmExtOutputPaperRotation, 1);
    PutItem(QDV_qdmRotationMode, 1);
    PutItem(QDV_qdmNupLayout, 2);
    PutItem(QDV_qdmBookLayout, 1);
    const struct {
        Rec32 record;
        LONG result;
    } cases[] = {
        {Rotation(1, 1), 1},          {Rotation(1, 0), -1},          {Rotation(2, 0, 1), 1},
        {Rotation(2, 1, 2), -1},      {Rotation(2, 1, 0), -1},       {Rotation(3, 0, 1, 2, 1), 1},
        {Rotation(3, 0, 1, 1, 1), -1}, {Rotation(3, 0, 1, 2, 0), -1}, {Rotation(7, 0, 1, 2, 1), 1},
        {Rotation(0, 1, 9), 1},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.record.get(0) << " mode " << c.record.get(8) << " nup "
                                        << c.record.get(12) << " book " << c.record.get(16));
        EXPECT_EQ(verify(ctx_, 28, c.record.bytes, nullptr, 0), c.result);
    }
    // A layout that is disabled is not compared.
    PutItem(QDV_qdmBookLayout, 3);
    Rec32 otherNup = Rotation(3, 0, 1, 0, 3);
    EXPECT_EQ(verify(ctx_, 28, otherNup.bytes, nullptr, 0), 1);
    PutItem(QDV_qdmRotationMode, 2);
    Rec32 modeTwo = Rotation(3, 1, 2, 9, 9);
    EXPECT_EQ(verify(ctx_, 28, modeTwo.bytes, nullptr, 0), 1);
}

TEST_F(PrintoutStatusTest, RotationReadLeavesTheFieldOfADisabledLayout) {
    ASSERT_NE(Open(), nullptr);
    PutItem(QDV_qdmRotationMode, 1);
    PutItem(QDV_qdmBookLayout, 3);
    PutItem(QDV_qdmNupLayout, 1);
    Rec32 back(0);
    back.at(12, 0xBEEF).at(16, 0xBEEF);
    ASSERT_EQ(Read(28, back), 32);
    EXPECT_EQ(back.get(0), 3u);
    EXPECT_EQ(back.get(8), 1u);
    EXPECT_EQ(back.get(12), 0xBEEFu);
    EXPECT_EQ(back.get(16), 3u);
    PutItem(QDV_qdmBookLayout, 0);
    ASSERT_EQ(Read(28, back), 32);
    EXPECT_EQ(back.get(12), 1u);
}

// The second version is read from level 12, the third from level 14; a read of the
// current version is one of the third.
TEST_F(PrintoutStatusTest, RotationReadsFollowTheLevel) {
    const struct {
        LONG level;
        DWORD newest;
    } cases[] = {{11, 1}, {12, 2}, {14, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_NE(Open(c.level), nullptr);
        for (DWORD version = 1; version <= 3; ++version) {
            Rec32 r(0);
            ApiSetLastError(ctx_, 0);
            if (version <= c.newest) {
                EXPECT_EQ(Read(28, r, version), 32) << version;
                EXPECT_EQ(r.get(0), version);
            } else {
                EXPECT_EQ(Read(28, r, version), -1) << version;
                EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_VERSION) << version;
            }
        }
        Rec32 current(0);
        EXPECT_EQ(Read(28, current), c.newest == 3 ? 32 : -1);
    }
}

// The demo model lists resolutions: the record carries a resolution id, of which only
// the low 16 bits count.
TEST_F(PrintoutStatusTest, ResolutionIdsOfAListedResolution) {
    ASSERT_NE(Open(), nullptr);
    Rec32 r300(1);
    r300.at(4, 1);
    ASSERT_EQ(Set(34, r300), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmDstResolutionW), 300u);
    Rec32 r17(1);
    r17.at(4, 0x50000 | 17);
    ASSERT_EQ(Set(34, r17), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmDstResolutionW), 600u);
    EXPECT_EQ(Item(QDV_qdmDstResolutionH), 600u);
    EXPECT_EQ(Item(QDV_dmPrintQuality), 600u);
    EXPECT_EQ(Item(QDV_dmYResolution), 600u);
    Rec32 back;
    ASSERT_EQ(Read(34, back), 32);
    EXPECT_EQ(back.get(4), 3u);
    // No row: error 100; a row the model refuses: error 7.
    for (DWORD value : {0x10000u, 0x111u}) {
        Rec32 none(1);
        none.at(4, value);
        EXPECT_EQ(Refused(34, none), API_ERROR_GENERAL) << value;
    }
    PutItem(QDV_qdmFuncSelectNup, 1);
    Rec32 r1200(1);
    r1200.at(4, 4);
    EXPECT_EQ(Refused(34, r1200), API_ERROR_REFUSED);
}

// A numeric resolution: the record carries a value of item 152.
TEST_F(PrintoutStatusTest, ResolutionOfANumericModel) {
    WriteModel({{"*OpenUI *QDV_qdmDstResolutionW: PickOne",
                 "*OpenUI *QDV_qdmDstResolutionW: Numeric\r\n*NumericValue: \"3 600 300 1200 1 1\""},
                {"*OptionCommand: {\"@PJL SET RESOLUTION=\" \"<0D0A>\"}", ""},
                {"*QDV_qdmDstResolutionW IDS_DSTRESOLUTIONW_300: \"300\"", ""},
                {"*QDV_qdmDstResolutionW IDS_DSTRESOLUTIONW_600: \"600\"", ""},
                {"*QDV_qdmDstResolutionW IDS_DSTRESOLUTIONW_1200: \"1200\"", ""},
                {"*DefaultQDV_qdmDstResolutionW: IDS_DSTRESOLUTIONW_600", ""},
                {"*Item 5: { IDS_DSTRESOLUTIONW_1200 NupOn NULL NULL }", ""},
                {"*Item 6=ConditionRules: { IDS_DSTRESOLUTIONW_1200 NupOn NULL NULL", "*Item 6=ConditionRules: {"}},
               std::string(kPrintoutSettings) + kResolutionBoth600And1200);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(ApiGetResolutionKind(ctx_), 1);
    Rec32 r(1);
    r.at(4, 1200);
    ASSERT_EQ(Set(34, r), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmDstResolutionBoth), 1200u);
    Rec32 back;
    ASSERT_EQ(Read(34, back), 32);
    EXPECT_EQ(back.get(4), 1200u);
    Rec32 bad(1);
    bad.at(4, 300);
    EXPECT_EQ(Refused(34, bad), API_ERROR_REFUSED);
}

}  // namespace
