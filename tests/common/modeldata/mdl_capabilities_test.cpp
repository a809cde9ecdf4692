// Device capability queries: bins, papers, resolutions, extents, copies and ranges
// from the model under the current settings, and the resolution table lookups.
#include <cstring>

#include "common/persist/persist.h"
#include "tests/common/modeldata/mdl_query_fixture.h"

namespace {

using mdltest::Code;
using mdltest::Setting;

// Runs the device capability queries against a small model and compares the counts, buffers and
// error returns they give. The fixture loads this text into ctx_, a test may then change settings,
// edit the model or install a feature module, and the query under test reads the result. The order
// of options in the text is the order of the lists expected below, so moving a line here changes
// those expectations. The exclusive rule at the end ties tray 2 to toner save. The answered event
// and the module table live outside ctx_, which is why the fixture handles them separately.
const char* const kModel = R"(*FileVersion: 7.60
*OpenUI *QDV_dmOrientation: PickOne
*QDV_dmOrientation IDS_ORIENTATION_PORTRAIT: "P"
*QDV_dmOrientation IDS_ORIENTATION_LANDSCAPE: "Landscape"
*DefaultQDV_dmOrientation: IDS_ORIENTATION_PORTRAIT
*CloseUI
*OpenUI *QDV_dmPaperSize: PickPage
*QDV_dmPaperSize IDS_PAPERSIZE_A4: "A4"
*QDV_dmPaperSize IDS_PAPERSIZE_USER1: "USER1"
*QDV_dmPaperSize IDS_PAPERSIZE_A3: "A3"
*DefaultQDV_dmPaperSize: IDS_PAPERSIZE_A4
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A4: "2100 2970"
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_USER1: "1000 1000"
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A3: "2970 4200"
*CloseUI
*OpenUI *QDV_dmDefaultSource: PickSlot
*QDV_dmDefaultSource IDS_SOURCE_TRAY1: ""
*QDV_dmDefaultSource IDS_SOURCE_TRAY2: ""
*QDV_dmDefaultSource IDS_SOURCE_AUTO: ""
*DefaultQDV_dmDefaultSource: IDS_SOURCE_AUTO
*CloseUI
*OpenUI *QDV_qdmTonerSave: Boolean
*DefaultQDV_qdmTonerSave: False
*CloseUI
*OpenUI *QDV_qdmDstResolutionW: PickOne
*QDV_qdmDstResolutionW IDS_DSTRESOLUTIONW_600: "600"
*QDV_qdmDstResolutionW IDS_DSTRESOLUTIONW_1200: "1200"
*DefaultQDV_qdmDstResolutionW: IDS_DSTRESOLUTIONW_600
*CloseUI
*OpenUI *QDV_dmCopies: Numeric
*NumericValue: "1 1 1 500 1 1"
*CloseUI
*OpenUI *QDV_qdmScaleH: Numeric
*NumericValue: "3 100 25 400 1 1"
*CloseUI
*OpenUI *QDV_qdmScaleV: Numeric
*NumericValue: "3 100 20 300 1 1"
*CloseUI
*OpenUI *QDV_qdmMarginOdd: Numeric
*NumericValue: "3 0 -10 200 1 1"
*CloseUI
*Judge 1=TonerSave: QDV_qdmTonerSave != 0
*Item 1=TrayRules: { IDS_SOURCE_TRAY2 TonerSave NULL NULL }
*Exclusive: { QDV_dmDefaultSource NULL NULL TrayRules NULL NULL NULL NULL }
)";

// A feature module that answers one event with 1.
int g_answeredEvent = 0;
// Returns 0 for another event or a null param, leaving the answer untouched; only a match writes
// through param, which is taken to be an ExtAnswer.
int AnswerEvent(SettingsContext*, int32_t event, void* param, void*) {
    if (event != g_answeredEvent || !param) return 0;
    static_cast<ExtAnswer*>(param)->answer = 1;
    return 1;
}
const FeatureModule kAnswering[] = {{0, nullptr, nullptr, nullptr, AnswerEvent}};

class CapabilityTest : public mdltest::QueryTest {
protected:
    // The base class goes first because UseModel works on the context it prepares. Tests that need
    // another model call UseModel again and replace this one.
    void SetUp() override {
        QueryTest::SetUp();
        UseModel(kModel);
    }
    // The table is not part of the context, so it is reset here, or kAnswering would still be
    // installed for the next test.
    void TearDown() override {
        ExtSetModuleTableForTest(nullptr, 0);
        QueryTest::TearDown();
    }
    // The order matters: the context's present modules are destroyed before the table changes, and
    // new ones are created only once the answering table is in place. Swapping the table alone
    // would leave the context with the modules it already had.
    void AnswerWithModule(int event) {
        g_answeredEvent = event;
        StgDestroyFeatureModules(ctx_);
        ExtSetModuleTableForTest(kAnswering, 1);
        StgCreateFeatureModules(ctx_);
    }
    void TonerSave(bool on) { Set(Setting("QDV_qdmTonerSave").itemId, on ? 1 : 0); }
};

// With toner save off the trays report 1, 3 and 7. Turning it on makes the TonerSave judgement
// true, the exclusive rule disables tray 2, and its id 3 disappears without leaving a gap.
TEST_F(CapabilityTest, ATrayDisabledByARuleIsLeftOutOfIdsAndNames) {
    WORD ids[8] = {};
    EXPECT_EQ(MdlGetBinIds(ctx_, ids, 0), 3);
    EXPECT_EQ(std::vector<WORD>(ids, ids + 3), (std::vector<WORD>{1, 3, 7}));
    TonerSave(true);
    EXPECT_EQ(MdlGetBinIds(ctx_, ids, 0), 2);
    EXPECT_EQ(std::vector<WORD>(ids, ids + 2), (std::vector<WORD>{1, 7}));
    // The marker character shows how far the query writes: two trays of 24 characters cover
    // indexes 0 to 47, so index 48, the start of a third entry, must keep its marker.
    WCHAR names[3 * 24];
    std::fill(std::begin(names), std::end(names), u'#');
    EXPECT_EQ(MdlGetBinNames(ctx_, names, 24, 0), 2);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(names[i], 0) << i;  // two entries, zeroed and filled
    EXPECT_EQ(names[48], u'#');
    EXPECT_EQ(MdlGetBinNames(ctx_, nullptr, 24, 0), 2);
}

// Toner save is on, so the rule alone would give two trays. The module's answer to event 33 lifts
// the filter for both the ids and the names.
TEST_F(CapabilityTest, AFeatureModuleAnsweringTheBinEventListsEveryTray) {
    TonerSave(true);
    AnswerWithModule(33);
    WORD ids[8] = {};
    EXPECT_EQ(MdlGetBinIds(ctx_, ids, 0), 3);
    EXPECT_EQ(std::vector<WORD>(ids, ids + 3), (std::vector<WORD>{1, 3, 7}));
    EXPECT_EQ(MdlGetBinNames(ctx_, nullptr, 24, 0), 3);
}

TEST_F(CapabilityTest, ATrayWithoutAReportableSymbolSpoilsTheBinIds) {
    // The tray option's value code is renumbered to one without a value symbol.
    UseModel(kModel, [](ModelCompileUnit* unit) {
        // The edit is made on the compile unit, since the model text offers only named options and
        // could not express such a value.
        static_cast<ModelOption*>(MdlFindNodeSlot(unit->header, 13)->data)->value = 2199;
    });
    // One unreportable tray fails the whole id query with -1; the other two are not returned as a
    // shorter list.
    EXPECT_EQ(MdlGetBinIds(ctx_, nullptr, 0), -1);
    EXPECT_EQ(MdlGetBinNames(ctx_, nullptr, 24, 0), 3);  // names need no symbol
    UseModel("*FileVersion: 7.60\n");
    // Here -1 has another cause: this model has no tray setting at all, so the names fail as well.
    EXPECT_EQ(MdlGetBinIds(ctx_, nullptr, 0), -1);
    EXPECT_EQ(MdlGetBinNames(ctx_, nullptr, 24, 0), -1);
}

TEST_F(CapabilityTest, PapersReportTheUserSizeFromItsSlot) {
    PrsLoadAllFreeSizes(ctx_);
    FreeSizeSlot* slot = PrsGetFreeSizeSlot(ctx_, 0);
    ASSERT_NE(slot, nullptr);
    std::strcpy(slot->displayName, "My size");
    // Slot sizes are in 1200-dpi units and the answer is in tenths of a millimetre: 9921 * 254 /
    // 1200 rounds to 2100 and 14031 * 254 / 1200 to 2970. The model's own 1000 by 1000 for this
    // paper must not show up.
    slot->width = 9921;
    slot->length = 14031;
    LONG sizes[6] = {};
    ASSERT_EQ(MdlGetPaperSizes(ctx_, sizes, 8), 3);
    EXPECT_EQ(std::vector<LONG>(sizes, sizes + 6), (std::vector<LONG>{2100, 2970, 2100, 2970, 2970, 4200}));
    EXPECT_EQ(MdlGetPaperSizes(ctx_, nullptr, 8), 3);
    WCHAR names[3 * 64];
    EXPECT_EQ(MdlGetPaperNames(ctx_, names, 64, 8), 3);
    // Entries have a fixed width of 64 characters, so the second paper's name starts at offset 64
    // whatever the length of the first.
    EXPECT_EQ(std::u16string(names + 64), u"My size");
    EXPECT_EQ(MdlGetPaperNames(ctx_, nullptr, 64, 8), 3);
    // An entry narrower than the name holds what fits, terminated.
    WCHAR narrow[3 * 4];
    EXPECT_EQ(MdlGetPaperNames(ctx_, narrow, 4, 8), 3);
    // Four characters per entry leave room for three of the name and the terminator.
    EXPECT_EQ(std::u16string(narrow + 4), u"My ");
}

// The custom and user sizes are papers like any other where the model lists them.
TEST_F(CapabilityTest, UserSizesAreOfferedPapers) {
    WORD ids[4] = {};
    EXPECT_EQ(MdlGetPaperIds(ctx_, nullptr, 8), 3);
    ASSERT_EQ(MdlGetPaperIds(ctx_, ids, 8), 3);
    EXPECT_EQ(std::vector<WORD>(ids, ids + 3), (std::vector<WORD>{DMPAPER_A4, 384, DMPAPER_A3}));
    std::string model = kModel;
    const std::string user = "*QDV_dmPaperSize IDS_PAPERSIZE_USER1: \"USER1\"\n";
    // The leading asterisk in the search text keeps the match on the option line and off the
    // PageMMValue line. The custom paper takes the same middle place, so only the second id
    // changes, from 384 to 256.
    model.replace(model.find(user), user.size(), "*QDV_dmPaperSize IDS_PAPERSIZE_CUSTOM: \"CUSTOM\"\n");
    UseModel(model);
    ASSERT_EQ(MdlGetPaperIds(ctx_, ids, 8), 3);
    EXPECT_EQ(std::vector<WORD>(ids, ids + 3), (std::vector<WORD>{DMPAPER_A4, 256, DMPAPER_A3}));
    // A paper option whose symbol cannot be reported spoils the list.
    UseModel(kModel, [](ModelCompileUnit* unit) {
        static_cast<ModelOption*>(MdlFindNodeSlot(unit->header, 8)->data)->value = 2199;
    });
    EXPECT_EQ(MdlGetPaperIds(ctx_, nullptr, 8), -1);
}

// The options of item 152 store their dpi: the resolution ids come from the table.
TEST_F(CapabilityTest, ResolutionsOfTheBothSetting) {
    std::string model = kModel;
    const size_t from = model.find("*OpenUI *QDV_qdmDstResolutionW");
    const size_t to = model.find("*CloseUI", from) + std::strlen("*CloseUI\n");
    // The whole block up to its own CloseUI is swapped, which turns the single-axis setting into a
    // number and makes the new setting the one with options to list.
    model.replace(from, to - from,
                  "*OpenUI *QDV_qdmDstResolutionW: Numeric\n*NumericValue: \"1 600 300 1200 1 1\"\n*CloseUI\n"
                  "*OpenUI *QDV_qdmDstResolutionBoth: PickOne\n"
                  "*QDV_qdmDstResolutionBoth IDS_DSTRESOLUTIONBOTH_600: \"600\"\n"
                  "*QDV_qdmDstResolutionBoth IDS_DSTRESOLUTIONBOTH_1200: \"1200\"\n"
                  "*QDV_qdmDstResolutionBoth IDS_DSTRESOLUTIONBOTH_300: \"300\"\n"
                  "*DefaultQDV_qdmDstResolutionBoth: IDS_DSTRESOLUTIONBOTH_600\n*CloseUI\n");
    UseModel(model);
    Set(38, 600);
    LONG ids[4] = {};
    EXPECT_EQ(MdlQueryResolutionIds(ctx_, ids), 3);
    // Ids follow the order of the options and are not sorted: 600 gives 3, 1200 gives 4 and 300
    // gives 1.
    EXPECT_EQ(std::vector<LONG>(ids, ids + 3), (std::vector<LONG>{3, 4, 1}));
    LONG pairs[8] = {};
    EXPECT_EQ(MdlEnumResolutions(ctx_, pairs, 0), 3);
    EXPECT_EQ(std::vector<LONG>(pairs, pairs + 6), (std::vector<LONG>{600, 600, 1200, 1200, 300, 300}));
}

TEST_F(CapabilityTest, ResolutionsOfTheDpiSetting) {
    LONG pairs[8] = {};
    EXPECT_EQ(MdlEnumResolutions(ctx_, pairs, 0), 2);
    // An option holds one dpi value, which is reported for both axes, so two options fill four
    // LONGs.
    EXPECT_EQ(std::vector<LONG>(pairs, pairs + 4), (std::vector<LONG>{600, 600, 1200, 1200}));
    LONG ids[4] = {};
    EXPECT_EQ(MdlQueryResolutionIds(ctx_, ids), 2);
    EXPECT_EQ(std::vector<LONG>(ids, ids + 2), (std::vector<LONG>{3, 4}));
    EXPECT_EQ(MdlEnumResolutions(ctx_, nullptr, 0), 2);
}

TEST_F(CapabilityTest, AModelWithoutAResolutionSettingAnswersTheDefaultResolution) {
    UseModel("*FileVersion: 7.60\n");
    LONG pair[2] = {};
    EXPECT_EQ(MdlEnumResolutions(ctx_, pair, 0), 1);
    EXPECT_EQ(pair[0], 600);
    EXPECT_EQ(pair[1], 600);
}

TEST_F(CapabilityTest, OptionValuesOfAPickOneSetting) {
    DWORD values[4] = {};
    EXPECT_EQ(MdlGetOptionValues(ctx_, values, 38), 2);
    EXPECT_EQ(values[0], 600u);
    EXPECT_EQ(values[1], 1200u);
    EXPECT_EQ(MdlQueryOptionValues(ctx_, nullptr, 12), -1);  // Numeric
}

TEST_F(CapabilityTest, PaperExtentsStayInsideTheDeviceLimits) {
    SHORT pair[2] = {};
    // The return value packs the length into the high word and the width into the low word, while
    // the buffer holds width first. Query 4 is the minimum extent and 5 the maximum, in tenths of
    // a millimetre.
    EXPECT_EQ(MdlGetPaperExtent(ctx_, pair, 4), (1480u << 16) | 900u);
    EXPECT_EQ(pair[0], 900);
    EXPECT_EQ(pair[1], 1480);
    EXPECT_EQ(MdlQueryPaperExtent(ctx_, pair, 5), (12600u << 16) | 3050u);
    EXPECT_EQ(pair[0], 3050);
    EXPECT_EQ(pair[1], 12600);
    LONG limit[2] = {};
    EXPECT_TRUE(MdlGetCustomSizeLimit(ctx_, limit, 1));
    EXPECT_EQ(limit[0], 3050);
    EXPECT_EQ(limit[1], 12600);
    LONG min[2] = {}, max[2] = {};
    MdlGetCustomSizeLimits(ctx_, min, max);
    EXPECT_EQ(min[0], MdlGetCustomMinWidth(ctx_));
    EXPECT_EQ(max[1], MdlGetCustomMaxLength(ctx_));
}

TEST_F(CapabilityTest, CopiesAngleAndRanges) {
    // The third and fourth numbers of a NumericValue line are the limits: "1 1 1 500 1 1" allows 1
    // to 500 copies, and the scale lines give 25 to 400 across and 20 to 300 down.
    EXPECT_EQ(MdlGetMaxCopies(ctx_), 500);
    EXPECT_EQ(MdlGetLandscapeAngle(ctx_), 90);
    SHORT min[2] = {}, max[2] = {};
    EXPECT_TRUE(MdlGetScaleRange(ctx_, min, max));
    EXPECT_EQ(min[0], 25);
    EXPECT_EQ(min[1], 20);
    EXPECT_EQ(max[0], 400);
    EXPECT_EQ(max[1], 300);
    EXPECT_FALSE(MdlGetScaleRange(ctx_, nullptr, nullptr));
    LONG lo = 0, hi = 0, other = 0;
    EXPECT_TRUE(MdlGetBindingMarginRange(ctx_, &lo, &hi, nullptr, nullptr));
    EXPECT_EQ(lo, -10);
    EXPECT_EQ(hi, 200);
    EXPECT_FALSE(MdlGetBindingMarginRange(ctx_, &lo, &hi, &other, nullptr));  // no node for 99
    EXPECT_FALSE(MdlGetBindingMarginRange(ctx_, nullptr, nullptr, nullptr, nullptr));
    UseModel("*FileVersion: 7.60\n");
    // Without a copies setting the maximum falls back to 999, whereas a missing scale setting
    // makes the range query fail.
    EXPECT_EQ(MdlGetMaxCopies(ctx_), 999);
    EXPECT_FALSE(MdlGetScaleRange(ctx_, min, max));
}

TEST_F(CapabilityTest, ResolutionTableLookups) {
    EXPECT_EQ(MdlResolutionIdFromXDpi(300), 1);
    // Several ids share one horizontal dpi, and each call continues after the id passed in: 300
    // dpi runs 1, 34, 35 and then 0, which ends the walk. An id outside that chain, such as 99,
    // also gives 0.
    EXPECT_EQ(MdlNextResolutionIdWithXDpi(300, 1), 34);
    EXPECT_EQ(MdlNextResolutionIdWithXDpi(300, 34), 35);
    EXPECT_EQ(MdlNextResolutionIdWithXDpi(300, 35), 0);
    EXPECT_EQ(MdlNextResolutionIdWithXDpi(300, 99), 0);
    EXPECT_EQ(MdlNextResolutionIdWithXDpi(0, 1), 0);
    EXPECT_EQ(MdlResolutionIdFromDpi(600, 600), 3);
    EXPECT_EQ(MdlResolutionIdFromDpi(0, 600), 0);
    EXPECT_EQ(MdlResolutionIdFromDpi(600, 300), 0);
    EXPECT_EQ(MdlFindResolution(0), nullptr);
    ASSERT_NE(MdlFindResolution(37), nullptr);
    EXPECT_EQ(MdlFindResolution(37)->xDpi, 1200);
}

TEST_F(CapabilityTest, OutputPaperDimsFollowTheSourceACustomSizeOrAnotherPaper) {
    LONG page[2] = {}, out[2] = {};
    Set(8, DMPAPER_A4);
    // With 1024 in item 46 the output paper follows the source page, so both queries must agree.
    Set(46, 1024);
    ASSERT_TRUE(MdlGetPageSizeDims(ctx_, page));
    ASSERT_TRUE(MdlGetOutputPaperDims(ctx_, out));
    EXPECT_EQ(std::vector<LONG>(out, out + 2), std::vector<LONG>(page, page + 2));
    // Another paper: item 8 takes it for the query only.
    Set(46, DMPAPER_A3);
    ASSERT_TRUE(MdlGetOutputPaperDims(ctx_, out));
    EXPECT_EQ(out[0], 2970);
    EXPECT_EQ(out[1], 4200);
    EXPECT_EQ(Get(8), uint64_t(DMPAPER_A4));
    // The custom size of paper 448 comes from items 344 and 345 in 1200-dpi units.
    StgSetValueCode(ctx_, 344, 9921);
    // The values are A4 again, 9921 by 14031, converted to 2100 by 2970 tenths of a millimetre.
    StgSetValueCode(ctx_, 345, 14031);
    Set(46, 448);
    ASSERT_TRUE(MdlGetOutputPaperDims(ctx_, out));
    EXPECT_EQ(out[0], 2100);
    EXPECT_EQ(out[1], 2970);
}

TEST_F(CapabilityTest, TheFreeSizeNodeQueryLeavesItsItemAsItWas) {
    Set(1019, 3);
    ItemDescriptor* item = StgFindItem(ctx_, 1019);
    ASSERT_NE(item, nullptr);
    // The two low state bits and the dirty flag are cleared after the Set, so a query that wrote
    // item 1019 and restored just its value would still be caught by the checks below.
    item->stateBits &= ~uint64_t(3);
    ctx_->state->dirty = 0;
    MdlGetItemNode(340, ctx_);
    EXPECT_EQ(Get(1019), 3u);
    EXPECT_EQ(item->stateBits & 3, 0u);
    EXPECT_EQ(ctx_->state->dirty, 0u);
}

}  // namespace
