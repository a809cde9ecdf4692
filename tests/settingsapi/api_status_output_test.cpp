// The finishing, margin and output statuses through the status engine, in this
// process: fold and the folding unit, index rotation, the margin group, the manual
// tray's orientation, the on/off outputs and the tray report.
#include "tests/settingsapi/status_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::ClearControls;
using apitest::Rec32;
using apitest::RecN;
using apitest::StatusTest;

class OutputStatusTest : public StatusTest {};

TEST_F(OutputStatusTest, OnOffOutputsStoreTheirValue) {
    ASSERT_NE(Open(), nullptr);
    SetIni(ModelIni(), u"VDLXAPI", u"VDLXAPIFunc1", u"512");
    const struct {
        long id;
        WORD item;
    } cases[] = {{45, 383}, {49, 174}, {72, 393}, {74, 394}, {268, 196}, {73, 539}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        for (DWORD value : {1u, 0u}) {
            Rec32 r(1);
            r.at(4, value);
            ASSERT_EQ(Set(c.id, r), 0) << ApiGetLastError(ctx_);
            EXPECT_EQ(Item(c.item), value);
            Rec32 back;
            back.at(4, 7);
            ASSERT_EQ(Read(c.id, back), 32);
            EXPECT_EQ(back.get(4), value);
        }
        Rec32 two(1);
        two.at(4, 2);
        EXPECT_EQ(Refused(c.id, two), API_ERROR_REFUSED);
    }
}

TEST_F(OutputStatusTest, PageSeparationNeedsItsFunctionFlag) {
    ASSERT_NE(Open(), nullptr);
    SetIni(ModelIni(), u"VDLXAPI", u"VDLXAPIFunc1", u"511");
    Rec32 r(1);
    r.at(4, 1);
    EXPECT_EQ(Refused(73, r), API_ERROR_REFUSED);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(Read(73, r), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
    // The flags are read anew on each call.
    SetIni(ModelIni(), u"VDLXAPI", u"VDLXAPIFunc1", u"512");
    EXPECT_EQ(Set(73, r), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Read(73, r), 32);
}

// Outputs whose setting no control shows cannot be set at all.
TEST_F(OutputStatusTest, UnavailableMainItemsAnswerErrorTwo) {
    ASSERT_NE(Open(), nullptr);
    ClearControls(ctx_);
    for (long id : {48L, 51L, 79L}) {
        SCOPED_TRACE(id);
        Rec32 r(1);
        r.at(4, 1).at(28, 1);
        EXPECT_EQ(Refused(id, r), API_ERROR_UNSUPPORTED);
    }
    ShowControls({193});
    Rec32 emf(1);
    emf.at(4, 1);
    ASSERT_EQ(Set(48, emf), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(193), 1u);
}

TEST_F(OutputStatusTest, FoldGoesThroughTheTrial) {
    ASSERT_NE(Open(), nullptr);
    ShowControls({78});
    // The model's rules switch folding off for the letter fold.
    Rec32 letter(1);
    letter.at(4, 2).at(28, 1);
    EXPECT_EQ(Refused(51, letter), API_ERROR_REFUSED);
    Rec32 half(1);
    half.at(4, 1).at(28, 1);
    ASSERT_EQ(Set(51, half), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(78), 1u);
    EXPECT_EQ(Item(511), 1u);
    Rec32 back;
    ASSERT_EQ(Read(51, back), 32);
    EXPECT_EQ(back.get(4), 1u);
    EXPECT_EQ(back.get(28), 1u);
    // Switching off looks at no fold type.
    Rec32 off(1);
    off.at(4, 0xDEADBEEF);
    ASSERT_EQ(Set(51, off), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(78), 0u);
    EXPECT_EQ(Item(511), 1u);
}

TEST_F(OutputStatusTest, FoldingTypeOffLeavesTheFoldingItems) {
    ASSERT_NE(Open(), nullptr);
    ShowControls({543});
    const WORD items[] = {544, 545, 693, 694, 695, 696};
    PutItem(543, 1);
    PutItem(544, 1);
    PutItem(693, 6);
    PutItem(695, 1);
    std::vector<uint64_t> before;
    for (WORD item : items) before.push_back(Item(item));
    Rec32 off(1);
    off.at(4, 255).at(8, 3).at(12, 2);
    ASSERT_EQ(Set(79, off), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(543), 0u);
    for (size_t i = 0; i < std::size(items); ++i) EXPECT_EQ(Item(items[i]), before[i]) << items[i];
    Rec32 back;
    ASSERT_EQ(Read(79, back), 32);
    EXPECT_EQ(back.get(4), 255u);
    EXPECT_EQ(back.get(8), 1u);  // the sub-type of type 6
    EXPECT_EQ(back.get(12), 1u);
    // No model can describe the folding type: every type but 255 is refused.
    Rec32 on(1);
    on.at(4, 6).at(8, 1);
    EXPECT_EQ(Refused(79, on), API_ERROR_REFUSED);
}

TEST_F(OutputStatusTest, ManualTrayOrientation) {
    ASSERT_NE(Open(), nullptr);
    Rec32 r(1);
    r.at(4, 1).at(8, 1);
    ASSERT_EQ(Set(58, r), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(386), 1u);
    EXPECT_EQ(Item(403), 1u);
    Rec32 off(1);
    off.at(4, 0).at(8, 7);  // value 2 is not looked at
    ASSERT_EQ(Set(58, off), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(386), 0u);
    EXPECT_EQ(Item(403), 1u);
    Rec32 back;
    ASSERT_EQ(Read(58, back), 32);
    EXPECT_EQ(back.get(4), 0u);
    EXPECT_EQ(back.get(8), 1u);
    Rec32 bad(1);
    bad.at(4, 1).at(8, 7);
    EXPECT_EQ(Refused(58, bad), API_ERROR_REFUSED);
}

TEST_F(OutputStatusTest, IndexRotationNeedsIndexPaper) {
    ASSERT_NE(Open(), nullptr);
    Rec32 r(1);
    r.at(4, 2);
    ASSERT_NE(Item(54), 272u);
    EXPECT_EQ(Refused(62, r), API_ERROR_MEDIA_TYPE);
    Rec32 three(1);
    three.at(4, 3);
    EXPECT_EQ(Refused(62, three), API_ERROR_REFUSED);
    // The media type as the set's reload of the printer data leaves it.
    PutItem(54, 272);
    const struct {
        DWORD value;
        uint64_t rotation, shift;
    } cases[] = {{2, 1, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        PutItem(54, 272);
        Rec32 v(1);
        v.at(4, c.value);
        ASSERT_EQ(Set(62, v), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(Item(197), c.rotation);
        EXPECT_EQ(Item(195), c.shift);
        Rec32 back;
        ASSERT_EQ(Read(62, back), 32);
        EXPECT_EQ(back.get(4), c.value);
    }
}

// The margin group needs the margin switch shown, and switches it on.
TEST_F(OutputStatusTest, MarginGroupSwitchesTheMarginOn) {
    ASSERT_NE(Open(), nullptr);
    const struct {
        long id;
        Rec32 record;
        WORD item;
        uint64_t value;
    } cases[] = {
        {68, Rec32(1).at(4, 2).at(28, 1), 690, 2},
        {69, Rec32(1).at(4, 1), 80, 1},
        {70, Rec32(1).at(4, 1).at(8, 1), 82, 1},
        {71, Rec32(1).at(4, 100).at(8, 50), 692, 236},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.id);
        PutItem(QDV_qdmFuncSelectMargin, 0);
        ASSERT_EQ(Set(c.id, c.record), 0) << ApiGetLastError(ctx_);
        EXPECT_EQ(Item(QDV_qdmFuncSelectMargin), 1u);
        EXPECT_EQ(Item(c.item), c.value);
        Rec32 back;
        ASSERT_EQ(Read(c.id, back), 32);
        EXPECT_EQ(back.get(4), c.record.get(4));
        EXPECT_EQ(back.get(8), c.record.get(8));
        EXPECT_EQ(back.get(28), c.record.get(28));
    }
    // Without the margin the creep margin reads as none.
    PutItem(QDV_qdmFuncSelectMargin, 0);
    Rec32 back;
    ASSERT_EQ(Read(71, back), 32);
    EXPECT_EQ(back.get(4), 0u);
    EXPECT_EQ(back.get(8), 0u);
    // Crop marks and the creep margin need level 15.
    ApiSetActiveLevel(14);
    Rec32 crops = cases[2].record, creep = cases[3].record;
    EXPECT_EQ(Refused(70, crops), API_ERROR_UNSUPPORTED);
    EXPECT_EQ(Refused(71, creep), API_ERROR_UNSUPPORTED);
}

TEST_F(OutputStatusTest, MarginGroupWithoutTheMarginSwitch) {
    // The margin switch is not part of the model.
    WriteModel({{"*OpenUI *QDV_qdmFuncSelectMargin: Boolean", "*OpenUI *QDV_qdmReserved1234: Boolean"}});
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(MdlGetItemNode(QDV_qdmFuncSelectMargin, ctx_), nullptr);
    for (auto r : {Rec32(1).at(4, 1).at(28, 1), Rec32(1).at(4, 1), Rec32(1).at(4, 1).at(8, 1), Rec32(1).at(4, 100)}) {
        for (long id : {68L, 69L, 70L, 71L}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(Refused(id, r), API_ERROR_REFUSED);
        }
    }
}

// The creep margin is stored in 1200-dpi units: a length the item cannot hold does not
// come back as it was given, and the set is refused.
TEST_F(OutputStatusTest, CreepMarginMustComeBackAsGiven) {
    ASSERT_NE(Open(), nullptr);
    Rec32 fits(1);
    fits.at(4, 13000).at(8, 1);
    ASSERT_EQ(Set(71, fits), 0) << ApiGetLastError(ctx_);
    Rec32 back;
    ASSERT_EQ(Read(71, back), 32);
    EXPECT_EQ(back.get(4), 13000u);
    EXPECT_EQ(back.get(8), 1u);
    Rec32 over(1);
    over.at(4, 14000).at(8, 1);  // 66,140 units in an item of 16 bits
    EXPECT_EQ(Refused(71, over), API_ERROR_REFUSED);
    ASSERT_EQ(Read(71, back), 32);
    EXPECT_EQ(back.get(4), 13000u);
}

TEST_F(OutputStatusTest, PrinterSideNeedsItsCapability) {
    WriteModel({{"*OpenUI *QDV_qdmExtOutputprinterSide: PickOne", "*OpenUI *QDV_qdmReserved1235: PickOne"}});
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(ApiQueryCapability(ctx_, 280, nullptr), 0);
    Rec32 r(1);
    EXPECT_EQ(Refused(268, r), API_ERROR_REFUSED);
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(Read(268, r), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
}

class TrayReportTest : public StatusTest {
protected:
    // Paper, orientation, media and lock of the manual (27) and multi-purpose (28) trays,
    // and the tray they share (4) available.
    void FillTrayItems() {
        PutItem(10021, 1);  // the bypass tray installed
        for (WORD i : {27, 28}) {
            PutItem(WORD(10175 + i), 100 + i);
            PutItem(WORD(10143 + i), i == 27 ? 0 : 1);
            PutItem(WORD(10207 + i), 300 + i);
            PutItem(WORD(10239 + i), i == 27 ? 1 : 0);
        }
    }
    RecN Report(DWORD tray) {
        RecN r(60, 1, 0xEE);
        r.at(4, tray);
        EXPECT_EQ(ApiGetStatus(ctx_, 63, r.data(), 0), 56);
        return r;
    }
};

TEST_F(TrayReportTest, ManualTrayWhileTheMultiPurposeTrayIsRuledOut) {
    ASSERT_NE(Open(), nullptr);
    FillTrayItems();
    // Without a rule for the multi-purpose option its condition is not 0.
    ASSERT_NE(MdlEvalItemCondition(13, 8, ctx_), 0);
    RecN r = Report(4);
    EXPECT_EQ(r.get(0), 1u);
    EXPECT_EQ(r.get(8), 127u);
    EXPECT_EQ(r.get(12), 0u);
    EXPECT_EQ(r.get(16), 327u);
    EXPECT_EQ(r.get(20), 1u);
    // The default limits of tray 4, in tenths of a millimetre.
    EXPECT_EQ(r.get(24), StgItemToUserUnits(ctx_, 0, 59526));
    EXPECT_EQ(r.get(28), StgItemToUserUnits(ctx_, 0, 6992));
    EXPECT_EQ(r.get(32), StgItemToUserUnits(ctx_, 0, 14408));
    EXPECT_EQ(r.get(36), StgItemToUserUnits(ctx_, 0, 4250));
    EXPECT_EQ(r.get(40), StgItemToUserUnits(ctx_, 0, 14408));
    EXPECT_EQ(r.get(52), StgItemToUserUnits(ctx_, 0, 6992));
    for (size_t i = 56; i < 60; ++i) EXPECT_EQ(r.bytes[i], 0xEE) << i;
    EXPECT_EQ(ApiGetStatus(ctx_, 63, nullptr, 0), 56);
}

TEST_F(TrayReportTest, MultiPurposeTrayWhenItsConditionIsZero) {
    // The rule of the paper sources disables the multi-purpose tray's option in place of
    // the demo's own rule.
    WriteModel({{"*Exclusive: { QDV_dmDefaultSource NULL NULL SourceTrayRules NULL NULL NULL NULL }",
                 "*Item 41: { WDMWMTEXTPATTERN_8 NULL NULL NULL }\n"
                 "*Exclusive: { QDV_dmDefaultSource NULL NULL Item41 NULL NULL NULL NULL }"}});
    ASSERT_NE(Open(), nullptr);
    FillTrayItems();
    ASSERT_EQ(MdlEvalItemCondition(13, 8, ctx_), 0);
    RecN r = Report(4);
    EXPECT_EQ(r.get(8), 128u);
    EXPECT_EQ(r.get(12), 1u);
    EXPECT_EQ(r.get(16), 328u);
    EXPECT_EQ(r.get(20), 0u);
}

TEST_F(TrayReportTest, TrayThatIsNotAvailable) {
    ASSERT_NE(Open(), nullptr);
    RecN r(56, 1, 0xEE);
    r.at(4, 2);  // tray 3 is no paper source of the demo printer
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(ApiGetStatus(ctx_, 63, r.data(), 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_REFUSED);
    EXPECT_EQ(r.bytes[8], 0xEE);
    // Tray 1 has no limits of its own.
    RecN one = Report(1);
    for (DWORD offset = 24; offset < 56; offset += 4) EXPECT_EQ(one.get(offset), 0u) << offset;
    // The report cannot be set.
    ApiSetLastError(ctx_, 0);
    EXPECT_EQ(Set(63, one.data()), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
}

}  // namespace
