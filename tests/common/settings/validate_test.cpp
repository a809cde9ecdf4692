// Item validation under a model of the test's own: validity codes, resets and clamps,
// the refresh flags, the N-up and finishing rules, the simple and test-only forms, the
// public-field tests, and the validate-or-default pass with its table callbacks.
#include <cstddef>
#include <cstring>

#include "tests/common/modeldata/mdl_query_fixture.h"
#include "data/item_ids.h"

namespace {

using mdltest::Code;

// Judge 1 holds in portrait: it disables THICK media and the left duplex binding, hides
// THIN media, and disables the 4-in-1 N-up type.
const char* const kModel = R"(*FileVersion: 7.60
*OpenUI *QDV_dmOrientation: PickOne
*QDV_dmOrientation IDS_ORIENTATION_PORTRAIT: "P"
*QDV_dmOrientation IDS_ORIENTATION_LANDSCAPE: "Landscape"
*DefaultQDV_dmOrientation: IDS_ORIENTATION_PORTRAIT
*CloseUI
*OpenUI *QDV_dmPaperSize: PickPage
*QDV_dmPaperSize IDS_PAPERSIZE_A4: "A4"
*DefaultQDV_dmPaperSize: IDS_PAPERSIZE_A4
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A4: "2100 2970"
*CloseUI
*OpenUI *QDV_qdmPresetNo: PickOne
*QDV_qdmPresetNo IDS_PRESETNO_0: "0"
*QDV_qdmPresetNo IDS_PRESETNO_1: "1"
*DefaultQDV_qdmPresetNo: IDS_PRESETNO_0
*CloseUI
*OpenUI *QDV_qdmScaleH: Numeric
*NumericValue: "1 100 25 400 1 1"
*CloseUI
*OpenUI *QDV_qdmMediaType: PickOne
*QDV_qdmMediaType IDS_MEDIATYPE_PLAIN: "PLAIN"
*QDV_qdmMediaType IDS_MEDIATYPE_THIN: "THIN"
*QDV_qdmMediaType IDS_MEDIATYPE_THICK: "THICK"
*DefaultQDV_qdmMediaType: IDS_MEDIATYPE_PLAIN
*CloseUI
*OpenUI *QDV_qdmFuncSelectDuplex: Boolean
*DefaultQDV_qdmFuncSelectDuplex: False
*CloseUI
*OpenUI *QDV_qdmDuplexType: PickOne
*QDV_qdmDuplexType IDS_DUPLEXTYPE_TOP_P: "TOP"
*QDV_qdmDuplexType IDS_DUPLEXTYPE_LEFT_P: "LEFT"
*DefaultQDV_qdmDuplexType: IDS_DUPLEXTYPE_TOP_P
*CloseUI
*OpenUI *QDV_qdmFuncSelectNup: Boolean
*DefaultQDV_qdmFuncSelectNup: False
*CloseUI
*OpenUI *QDV_qdmNUPPOSTKind: PickOne
*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_1: "1"
*QDV_qdmNUPPOSTKind QDMNUPPOSTKIND_2: "2"
*DefaultQDV_qdmNUPPOSTKind: QDMNUPPOSTKIND_1
*CloseUI
*OpenUI *QDV_qdmNUPType: PickOne
*QDV_qdmNUPType IDS_NUPTYPE_2IN1P1_P: "2"
*QDV_qdmNUPType IDS_NUPTYPE_2IN1P2_P: "2B"
*QDV_qdmNUPType IDS_NUPTYPE_4IN1P1_P: "4"
*DefaultQDV_qdmNUPType: IDS_NUPTYPE_2IN1P1_P
*CloseUI
*OpenUI *QDV_qdmColorMode: PickOne
*QDV_qdmColorMode IDS_COLORMODE_COLOR: "C"
*DefaultQDV_qdmColorMode: IDS_COLORMODE_COLOR
*CloseUI
*OpenUI *QDV_qdmUserPrintMacro: PickOne
*QDV_qdmUserPrintMacro QDMUSERPRINTMACRO_32: "32"
*DefaultQDV_qdmUserPrintMacro: QDMUSERPRINTMACRO_32
*CloseUI
*Judge 1=Portrait: QDV_dmOrientation == IDS_ORIENTATION_PORTRAIT
*Item 1=MediaRules: { IDS_MEDIATYPE_THICK Portrait NULL NULL IDS_MEDIATYPE_THIN NULL Portrait NULL }
*Item 2=DuplexRules: { IDS_DUPLEXTYPE_LEFT_P Portrait NULL NULL }
*Item 3=NupRules: { IDS_NUPTYPE_4IN1P1_P Portrait NULL NULL IDS_NUPTYPE_2IN1P2_P Portrait NULL NULL }
*Exclusive: { QDV_qdmMediaType NULL NULL MediaRules NULL NULL NULL NULL }
*Exclusive: { QDV_qdmDuplexType NULL NULL DuplexRules NULL NULL NULL NULL }
*Exclusive: { QDV_qdmNUPType NULL NULL NupRules NULL NULL NULL NULL }
)";

class ValidateTest : public mdltest::QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        UseModel(kModel);
        Set(QDV_dmOrientation, 1);
        ctx_->state->refreshFlags = 0;
    }
    void TearDown() override {
        CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
        QueryTest::TearDown();
    }
    // The stored value of an option of an item with a value map.
    uint64_t Stored(WORD item, const char* option) {
        return StgValueCodeToStored(ctx_, StgFindItem(ctx_, item), Code(option));
    }
    int Validity(WORD item, LONG value) {
        return DmGetValueValidity(StgFindItem(ctx_, item), item, value, ctx_, MdlGetItemNode(item, ctx_));
    }
};

TEST_F(ValidateTest, ValidityCodesFollowTheNodeKindAndConditions) {
    // Range, list, disabled and hidden options; items the model cannot describe.
    EXPECT_EQ(Validity(QDV_qdmScaleH, 25), IV_VALID);
    EXPECT_EQ(Validity(QDV_qdmScaleH, 400), IV_VALID);
    EXPECT_EQ(Validity(QDV_qdmScaleH, 24), IV_INVALID);
    EXPECT_EQ(Validity(QDV_qdmScaleH, -1), IV_INVALID);
    EXPECT_EQ(Validity(QDV_qdmFuncSelectDuplex, 1), IV_VALID);
    EXPECT_EQ(Validity(QDV_qdmFuncSelectDuplex, 2), IV_INVALID);
    EXPECT_EQ(Validity(QDV_qdmMediaType, LONG(Stored(QDV_qdmMediaType, "IDS_MEDIATYPE_PLAIN"))), IV_VALID);
    EXPECT_EQ(Validity(QDV_qdmMediaType, LONG(Stored(QDV_qdmMediaType, "IDS_MEDIATYPE_THICK"))), IV_DISABLED);
    EXPECT_EQ(Validity(QDV_qdmMediaType, LONG(Stored(QDV_qdmMediaType, "IDS_MEDIATYPE_THIN"))), IV_HIDDEN);
    // Mapped but not an option of the node, and not a stored value of the map at all.
    EXPECT_EQ(Validity(QDV_qdmMediaType, LONG(Stored(QDV_qdmMediaType, "IDS_MEDIATYPE_TRANSPARENCY"))), IV_INVALID);
    EXPECT_EQ(Validity(QDV_qdmMediaType, 9999), IV_INVALID);
    Set(QDV_dmOrientation, 2);
    EXPECT_EQ(Validity(QDV_qdmMediaType, LONG(Stored(QDV_qdmMediaType, "IDS_MEDIATYPE_THICK"))), IV_VALID);

    EXPECT_EQ(DmIsItemValueAllowed(57, 0, ctx_), IV_NOT_OPEN);  // no symbol key
    EXPECT_EQ(DmIsItemValueAllowed(9999, 0, ctx_), IV_NOT_OPEN);
    EXPECT_EQ(DmIsItemValueAllowed(13, 1, ctx_), IV_NO_NODE);
    EXPECT_EQ(DmValidateItemValue(13, 1, ctx_), IV_NO_NODE);
    EXPECT_EQ(DmGetValueValidityByNode(StgFindItem(ctx_, QDV_qdmScaleH), QDV_qdmScaleH, 500, ctx_), IV_INVALID);
}

TEST_F(ValidateTest, RejectedValuesAreResetDisabledOnesKeptOnRequestHiddenOnesNever) {
    uint64_t plain = Stored(QDV_qdmMediaType, "IDS_MEDIATYPE_PLAIN");
    uint64_t thick = Stored(QDV_qdmMediaType, "IDS_MEDIATYPE_THICK");
    uint64_t thin = Stored(QDV_qdmMediaType, "IDS_MEDIATYPE_THIN");
    Set(QDV_qdmMediaType, thick);
    EXPECT_EQ(DmValidateItemValue(QDV_qdmMediaType, LONG(thick), ctx_), 1);
    EXPECT_EQ(Get(QDV_qdmMediaType), plain);

    ctx_->state->refreshFlags = STG_REFRESH_KEEP_DISABLED;
    Set(QDV_qdmMediaType, thick);
    EXPECT_EQ(DmValidateItemValue(QDV_qdmMediaType, LONG(thick), ctx_), 1);
    EXPECT_EQ(Get(QDV_qdmMediaType), thick);
    // The flag keeps a disabled value only, never one that is not an option.
    Set(QDV_qdmMediaType, 9999);
    EXPECT_EQ(DmValidateItemValue(QDV_qdmMediaType, 9999, ctx_), 1);
    EXPECT_EQ(Get(QDV_qdmMediaType), plain);

    ctx_->state->refreshFlags = 0;
    Set(QDV_qdmMediaType, thin);
    EXPECT_EQ(DmValidateItemValue(QDV_qdmMediaType, LONG(thin), ctx_), 1);
    EXPECT_EQ(Get(QDV_qdmMediaType), thin);
    EXPECT_EQ(DmIsItemValueAllowed(QDV_qdmMediaType, LONG(thin), ctx_), 1);
    EXPECT_EQ(DmIsItemValueAllowed(QDV_qdmMediaType, LONG(thick), ctx_), 0);
}

TEST_F(ValidateTest, ARejectedPresetNumberIsKeptWhenItNamesASlotOrNone) {
    struct Case {
        LONG value;
        uint64_t after;
    } cases[] = {
        {125, 5},    // preset id of slot 6
        {118, 5},    // no preset
        {0x1ff, 5},  // low byte 255
        {127, 5},
        {200, 0},  // reset to value code 0
        {-2, 0},
    };
    for (const Case& c : cases) {
        Set(QDV_qdmPresetNo, 5);
        EXPECT_EQ(DmValidateItemValue(QDV_qdmPresetNo, c.value, ctx_), 1) << c.value;
        EXPECT_EQ(Get(QDV_qdmPresetNo), c.after) << c.value;
    }
    // The simple form lets the item's value map decide first: a value it does not map is
    // refused and nothing is written.
    Set(QDV_qdmPresetNo, 5);
    EXPECT_EQ(DmValidateItemValueSimple(QDV_qdmPresetNo, 200, ctx_), 0);
    EXPECT_EQ(Get(QDV_qdmPresetNo), 5u);
}

TEST_F(ValidateTest, TheZoomClampsUnderItsRefreshFlagAndResetsWithoutIt) {
    struct Case {
        DWORD flags;
        LONG value;
        uint64_t after;
    } cases[] = {
        {STG_REFRESH_CLAMP_ZOOM, 10, 25},  {STG_REFRESH_CLAMP_ZOOM, 500, 400},
        {STG_REFRESH_CLAMP_ZOOM, -5, 25},  {0, 10, 100},
        {0, 500, 100},
    };
    for (const Case& c : cases) {
        ctx_->state->refreshFlags = c.flags;
        Set(QDV_qdmScaleH, 77);
        EXPECT_EQ(DmValidateItemValue(QDV_qdmScaleH, c.value, ctx_), 1);
        EXPECT_EQ(Get(QDV_qdmScaleH), c.after) << c.flags << " " << c.value;
    }
    // Any other item resets, flag or not; an accepted value stays.
    ctx_->state->refreshFlags = STG_REFRESH_CLAMP_ZOOM;
    Set(QDV_qdmFuncSelectDuplex, 1);
    DmValidateItemValue(QDV_qdmFuncSelectDuplex, 7, ctx_);
    EXPECT_EQ(Get(QDV_qdmFuncSelectDuplex), 0u);
    Set(QDV_qdmScaleH, 300);
    DmValidateItemValue(QDV_qdmScaleH, 300, ctx_);
    EXPECT_EQ(Get(QDV_qdmScaleH), 300u);
}

TEST_F(ValidateTest, AFinishingTypeIsDisabledOnlyWhileItsFunctionIsOn) {
    LONG left = LONG(Stored(QDV_qdmDuplexType, "IDS_DUPLEXTYPE_LEFT_P"));
    Set(QDV_qdmFuncSelectDuplex, 0);
    EXPECT_EQ(Validity(QDV_qdmDuplexType, left), IV_VALID);
    Set(QDV_qdmFuncSelectDuplex, 1);
    EXPECT_EQ(Validity(QDV_qdmDuplexType, left), IV_DISABLED);
    EXPECT_EQ(Validity(QDV_qdmDuplexType, LONG(Stored(QDV_qdmDuplexType, "IDS_DUPLEXTYPE_TOP_P"))), IV_VALID);
    Set(QDV_dmOrientation, 2);  // the second section of the map: the portrait stored value is not an option
    EXPECT_EQ(Validity(QDV_qdmDuplexType, LONG(Stored(QDV_qdmDuplexType, "IDS_DUPLEXTYPE_LEFT_P"))), IV_INVALID);
}

TEST_F(ValidateTest, ValidatingTheNupTypeBringsThePostKindInLine) {
    Set(QDV_qdmFuncSelectNup, 1);
    Set(QDV_qdmNUPPOSTKind, 1);
    Set(QDV_qdmNUPType, 33);
    // Asking changes nothing.
    EXPECT_EQ(DmIsItemValueAllowed(QDV_qdmNUPType, 33, ctx_), 1);  // a listed type is always valid
    EXPECT_EQ(DmGetValueValidityByNode(StgFindItem(ctx_, QDV_qdmNUPType), QDV_qdmNUPType, 33, ctx_), IV_VALID);
    EXPECT_EQ(Get(QDV_qdmNUPPOSTKind), 1u);
    EXPECT_EQ(Get(QDV_qdmNUPType), 33u);
    // Validating does.
    EXPECT_EQ(DmValidateItemValue(QDV_qdmNUPType, 33, ctx_), 1);
    EXPECT_EQ(Get(QDV_qdmNUPPOSTKind), 2u);
    EXPECT_EQ(Get(QDV_qdmNUPType), 33u);

    // Kind 1 with a disabled type of kind 1: the first type of the orientation.
    Set(QDV_qdmNUPPOSTKind, 1);
    Set(QDV_qdmNUPType, 2);
    DmValidateItemValue(QDV_qdmNUPType, 2, ctx_);
    EXPECT_EQ(Get(QDV_qdmNUPType), 1u);
    EXPECT_EQ(Get(QDV_qdmNUPPOSTKind), 1u);

    // Kind 2 and a type of kind 1: both follow.
    Set(QDV_qdmNUPPOSTKind, 2);
    Set(QDV_qdmNUPType, 1);
    DmValidateItemValue(QDV_qdmNUPType, 1, ctx_);
    EXPECT_EQ(Get(QDV_qdmNUPPOSTKind), 1u);
    EXPECT_EQ(Get(QDV_qdmNUPType), 1u);

    // With N-up off nothing moves.
    Set(QDV_qdmFuncSelectNup, 0);
    Set(QDV_qdmNUPPOSTKind, 1);
    DmValidateItemValue(QDV_qdmNUPType, 33, ctx_);
    EXPECT_EQ(Get(QDV_qdmNUPPOSTKind), 1u);
}

TEST_F(ValidateTest, NupTypesMapToTheirPostKinds) {
    struct Case {
        LONG type;
        int kind;
    } cases[] = {{1, 1}, {3, 1}, {33, 2}, {38, 2}, {35, 0}, {65, 3}, {70, 3}, {97, 4}, {102, 4}, {129, 11},
                 {130, 11}, {161, 10}, {164, 10}, {165, 0}, {32769, 9}, {32771, 9}, {32772, 0}, {0, 0}, {-1, 0}};
    for (const Case& c : cases) {
        int out = 7;
        EXPECT_EQ(DmNupTypeToKind(c.type, &out), c.kind) << c.type;
        EXPECT_EQ(out, 1);
    }
    EXPECT_EQ(DmNupTypeToKind(33, nullptr), 2);
}

TEST_F(ValidateTest, TheMacroAndColourModeExceptionsHoldOutsideTheInterfaceModule) {
    for (CmnFlavour flavour : {CMN_FLAVOUR_SETTINGS, CMN_FLAVOUR_RENDER}) {
        CmnSetFlavourForTest(flavour);
        EXPECT_EQ(Validity(QDV_qdmUserPrintMacro, 160), IV_VALID);
        EXPECT_EQ(Validity(QDV_qdmColorMode, 255), IV_VALID);
        EXPECT_EQ(Validity(QDV_qdmUserPrintMacro, 33), IV_INVALID);
    }
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    EXPECT_EQ(Validity(QDV_qdmUserPrintMacro, 160), IV_INVALID);
    EXPECT_EQ(Validity(QDV_qdmColorMode, 255), IV_INVALID);
    EXPECT_EQ(Validity(QDV_qdmUserPrintMacro, 32), IV_VALID);
}

TEST_F(ValidateTest, TheSimpleFormsJudgeDisabledAsInvalidAndIgnoreHiding) {
    uint64_t thick = Stored(QDV_qdmMediaType, "IDS_MEDIATYPE_THICK");
    uint64_t thin = Stored(QDV_qdmMediaType, "IDS_MEDIATYPE_THIN");
    EXPECT_EQ(DmIsItemValueAllowedSimple(QDV_qdmMediaType, LONG(thick), ctx_), 0);
    EXPECT_EQ(DmIsItemValueAllowedSimple(QDV_qdmMediaType, LONG(thin), ctx_), 1);
    EXPECT_EQ(DmIsItemValueAllowedSimple(QDV_qdmMediaType, 9999, ctx_), 0);
    // A mapped list item is never reset by the simple form: the map decides.
    Set(QDV_qdmMediaType, thick);
    EXPECT_EQ(DmValidateItemValueSimple(QDV_qdmMediaType, LONG(thick), ctx_), 1);
    EXPECT_EQ(DmValidateItemValueSimple(QDV_qdmMediaType, 9999, ctx_), 0);
    EXPECT_EQ(Get(QDV_qdmMediaType), thick);
    // An unmapped item is reset.
    Set(QDV_qdmScaleH, 10);
    EXPECT_EQ(DmValidateItemValueSimple(QDV_qdmScaleH, 10, ctx_), 1);
    EXPECT_EQ(Get(QDV_qdmScaleH), 100u);
    EXPECT_EQ(DmValidateItemValueSimple(57, 1, ctx_), IV_NOT_OPEN);
    EXPECT_EQ(DmIsItemValueAllowedSimple(13, 1, ctx_), IV_NO_NODE);
}

TEST_F(ValidateTest, ANodeWithoutConstraintIsNoNodeForTheSimpleForms) {
    UseModel(kModel, [](ModelCompileUnit* unit) {
        ModelNode* n = mdltest::NodeOf(unit, "QDV_qdmScaleH");
        ASSERT_NE(n, nullptr);
        n->kind = 0x2000;
    });
    EXPECT_EQ(DmIsItemValueAllowedSimple(QDV_qdmScaleH, 10, ctx_), IV_NO_NODE);
    EXPECT_EQ(DmValidateItemValueSimple(QDV_qdmScaleH, 10, ctx_), IV_NO_NODE);
    // The full test sees a node of no known kind: every value passes.
    EXPECT_EQ(DmIsItemValueAllowed(QDV_qdmScaleH, 10, ctx_), 1);
}

TEST_F(ValidateTest, PublicFieldsAskTheModelFirstThenTheFixedTests) {
    // Item 8 has a node: the model decides, and its rejection is final.
    LONG a4 = LONG(StgValueCodeToStored(ctx_, StgFindItem(ctx_, 8), Code("IDS_PAPERSIZE_A4")));
    EXPECT_EQ(DmIsValidPaperSize(a4, ctx_), 1);
    EXPECT_EQ(DmIsValidPaperSize(1, ctx_), 0);
    // No nodes for the others: the fixed tests, on the 16-bit fields as signed 16-bit values.
    struct Case {
        int (*test)(LONG, SettingsContext*);
        LONG value;
        int expected;
    } cases[] = {
        {DmIsValidDefaultSource, 15, 1},    {DmIsValidDefaultSource, 16, 0},   {DmIsValidDefaultSource, 260, 1},
        {DmIsValidDefaultSource, 0x10001, 1}, {DmIsValidPrintQuality, 600, 1}, {DmIsValidPrintQuality, 601, 0},
        {DmIsValidDuplex, 3, 1},            {DmIsValidDuplex, 4, 0},           {DmIsValidColor, 2, 1},
        {DmIsValidColor, 0x10000, 0},       {DmIsValidTTOption, 4, 1},         {DmIsValidTTOption, 5, 0},
        {DmIsValidICMMethod, 4, 1},         {DmIsValidICMMethod, 0x10001, 0},  {DmIsValidICMIntent, 2, 1},
        {DmIsValidICMIntent, 5, 0},         {DmIsValidMediaType, 3, 1},        {DmIsValidMediaType, 4, 0},
        {DmIsValidDitherType, 10, 1},       {DmIsValidDitherType, 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(c.value, ctx_), c.expected) << c.value;
    EXPECT_EQ(DmIsStandardPaperId(118), 1);
    EXPECT_EQ(DmIsStandardPaperId(119), 0);
    EXPECT_EQ(DmIsStandardPaperId(256), 1);
    EXPECT_EQ(DmIsDeviceResolutionCode(-4), 1);
    EXPECT_EQ(DmIsDeviceResolutionCode(0), 0);
    // The orientation node rejects nothing it lists; without the node the fixed test.
    EXPECT_EQ(DmIsValidOrientation(2, ctx_), 1);
    ctx_->model = nullptr;
    EXPECT_EQ(DmIsValidOrientation(2, ctx_), 1);
    EXPECT_EQ(DmIsValidOrientation(3, ctx_), 0);
    EXPECT_EQ(DmIsValidPaperSize(a4, ctx_), 0);
}

// ---- The validate-or-default pass ----

TEST_F(ValidateTest, ThePassWritesDefaultsInModeOneAndKeepsAcceptableValuesInModeTwo) {
    // Items without a symbol key, which only their rows can judge.
    struct Case {
        WORD item;
        uint64_t stored;
        uint64_t afterValidate;
        uint64_t afterDefaults;
    } cases[] = {
        {57, 1, 0, 0},     // always written
        {182, 0, 0, 1},    // allowed for its own item, else the row default
        {233, 5, 16, 16},  // the ModelRecord's version default
        {411, 99, 99, 1},  // signed range
        {400, 0, 5, 5},    // outside the range 1-9
        {35, 147, 147, 147},
        {172, 9, 9, 9},  // always kept
    };
    for (int mode : {DM_MODE_VALIDATE, DM_MODE_WRITE_DEFAULTS}) {
        for (const Case& c : cases) Set(c.item, c.stored);
        EXPECT_EQ(DmValidateItems(nullptr, ctx_, mode), 600);
        for (const Case& c : cases) {
            uint64_t expected = mode == DM_MODE_VALIDATE ? c.afterValidate : c.afterDefaults;
            EXPECT_EQ(Get(c.item), expected) << "item " << c.item << " mode " << mode;
        }
    }
    // A value a row rejects in mode 2.
    Set(182, 7);
    Set(35, 12);
    DmValidateItems(nullptr, ctx_, DM_MODE_VALIDATE);
    EXPECT_EQ(Get(182), 1u);
    EXPECT_EQ(Get(35), 147u);
}

// Each callback kind on its own, called through the table.
TEST_F(ValidateTest, EveryCallbackKindKeepsOrWritesAsItsRowSays) {
    auto run = [&](WORD item, uint64_t value, int mode) {
        const ItemDefaultRow* row = DmFindItemDefaultRow(item);
        ItemDefaultCallback callback = DmGetItemDefaultCallback(row);
        EXPECT_NE(callback, nullptr) << item;
        if (!callback) return -1;
        Set(item, value);
        return callback(item, Get(item), StgFindItem(ctx_, item), row->defaultValue, mode, ctx_);
    };
    struct Case {
        WORD item;
        uint64_t value;
        int kept;        // the answer in mode 2
        uint64_t after;  // the value after mode 2
    } cases[] = {
        {89, 20, 1, 20},        {89, 401, 0, 100},       {116, 5, 0, 10},        {138, uint64_t(-50), 1, uint64_t(-50) & 0xffffffff},
        {138, uint64_t(-51), 0, 0}, {37, 127, 1, 127},   {37, uint64_t(-1), 1, 0xffffffff},
        {37, uint64_t(-100), 0, 0}, {46, 1024, 1, 1024}, {46, 118, 1, 118},      {46, 5000, 0, 1024},
        {53, 9, 1, 9},          {125, 15, 1, 15},        {125, 256, 1, 256},     {125, 16, 0, 7},
        {169, 3, 1, 3},         {169, 250, 0, 0},        {38, 1200, 1, 1200},    {172, 3, 1, 3},
        {171, 1, 1, 1},         {171, 2, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.item, c.value, DM_MODE_VALIDATE), c.kept) << c.item << " " << c.value;
        EXPECT_EQ(Get(c.item), c.after) << c.item << " " << c.value;
    }
    // Mode 1 writes wherever mode 2 would have kept, except the items that are always kept.
    EXPECT_EQ(run(89, 20, DM_MODE_WRITE_DEFAULTS), 0);
    EXPECT_EQ(Get(89), 100u);
    EXPECT_EQ(run(53, 9, DM_MODE_WRITE_DEFAULTS), 0);
    EXPECT_EQ(Get(53), 0u);
    EXPECT_EQ(run(172, 3, DM_MODE_WRITE_DEFAULTS), 1);
    EXPECT_EQ(Get(172), 3u);
    // qdmWmID: nothing written in any mode.
    EXPECT_EQ(run(118, 4, DM_MODE_VALIDATE), 0);
    EXPECT_EQ(run(118, 4, DM_MODE_WRITE_DEFAULTS), 0);
    EXPECT_EQ(Get(118), 4u);
    // No row, or a row without a callback.
    EXPECT_EQ(DmFindItemDefaultRow(40), nullptr);
    EXPECT_EQ(DmFindItemDefaultRow(616), nullptr);
    EXPECT_EQ(DmGetItemDefaultCallback(nullptr), nullptr);
}

TEST_F(ValidateTest, TheResolutionFallsBackOnTheDevmodeThenTheModelRecord) {
    const ItemDefaultRow* row = DmFindItemDefaultRow(QDV_qdmDstResolutionW);
    ASSERT_NE(row, nullptr);
    ItemDefaultCallback callback = DmGetItemDefaultCallback(row);
    BYTE* dm = DmGetContextDevmode(ctx_);
    ASSERT_NE(dm, nullptr);
    auto putQuality = [&](int16_t q) { std::memcpy(dm + offsetof(DEVMODEW, dmPrintQuality), &q, 2); };
    putQuality(1200);
    Set(QDV_qdmDstResolutionW, 450);
    EXPECT_EQ(callback(QDV_qdmDstResolutionW, 450, StgFindItem(ctx_, QDV_qdmDstResolutionW), row->defaultValue, 2, ctx_), 0);
    EXPECT_EQ(Get(QDV_qdmDstResolutionW), 1200u);
    putQuality(-3);  // a DMRES code is not a print quality of this printer
    EXPECT_EQ(callback(QDV_qdmDstResolutionW, 450, StgFindItem(ctx_, QDV_qdmDstResolutionW), row->defaultValue, 2, ctx_), 0);
    EXPECT_EQ(Get(QDV_qdmDstResolutionW), 600u);
}

TEST_F(ValidateTest, TheMarginsAreComparedUnsignedAgainstFiftyMillimetres) {
    const ItemDefaultRow* row = DmFindItemDefaultRow(QDV_qdmMarginOdd);
    ASSERT_NE(row, nullptr);
    ItemDefaultCallback callback = DmGetItemDefaultCallback(row);
    Set(QDV_qdmDstResolutionW, 600);
    DWORD limit = StgUserUnitsToDots(STG_UNIT_TENTH_MM, 500, 600);
    ASSERT_GT(limit, 1000u);
    struct Case {
        uint64_t stored;
        uint64_t after;
    } cases[] = {{0xffff, 0}, {limit, limit}, {limit + 1, 0}, {0, 0}};
    for (const Case& c : cases) {
        Set(QDV_qdmMarginOdd, c.stored);
        callback(QDV_qdmMarginOdd, Get(QDV_qdmMarginOdd), StgFindItem(ctx_, QDV_qdmMarginOdd), row->defaultValue, DM_MODE_VALIDATE, ctx_);
        EXPECT_EQ(Get(QDV_qdmMarginOdd), c.after) << c.stored;
    }
    // A value widened from a signed field is far beyond the limit.
    Set(QDV_qdmMarginOdd, 500);
    callback(QDV_qdmMarginOdd, 0xffffffffu, StgFindItem(ctx_, QDV_qdmMarginOdd), row->defaultValue, DM_MODE_VALIDATE, ctx_);
    EXPECT_EQ(Get(QDV_qdmMarginOdd), 0u);
    // At 1200 dpi the limit doubles.
    Set(QDV_qdmDstResolutionW, 1200);
    Set(QDV_qdmMarginOdd, limit + 1);
    callback(QDV_qdmMarginOdd, Get(QDV_qdmMarginOdd), StgFindItem(ctx_, QDV_qdmMarginOdd), row->defaultValue, DM_MODE_VALIDATE, ctx_);
    EXPECT_EQ(Get(QDV_qdmMarginOdd), limit + 1);
}

TEST_F(ValidateTest, ItemsTheModelDescribesAreLeftToTheModel) {
    // Item 91 has a row, but its node decides: a listed value stays in mode 1 too.
    Set(QDV_qdmNUPPOSTKind, 2);
    DmValidateItems(nullptr, ctx_, DM_MODE_WRITE_DEFAULTS);
    EXPECT_EQ(Get(QDV_qdmNUPPOSTKind), 2u);
    // A rejected one goes to the node default, not the row default.
    Set(QDV_qdmScaleH, 10);
    DmValidateItems(nullptr, ctx_, DM_MODE_VALIDATE);
    EXPECT_EQ(Get(QDV_qdmScaleH), 100u);
}

TEST_F(ValidateTest, WatermarkAndUserMacroQueries) {
    Set(60, 0);
    Set(118, 3);
    EXPECT_EQ(StgGetWatermarkId(ctx_), -1);
    Set(60, 1);
    EXPECT_EQ(StgGetWatermarkId(ctx_), 3);
    Set(176, 0);
    Set(QDV_qdmUserPrintMacro, 137);
    EXPECT_EQ(StgGetUserMacroIndex(ctx_), -1);
    Set(176, 1);
    EXPECT_EQ(StgGetUserMacroIndex(ctx_), 2);
}

// The demo printer's languages are the options 1 and 2; a printer set up while its
// language was stored as 0 takes the model's default, the automatic language.
class DemoValidateTest : public mdltest::QueryTest {};

TEST_F(DemoValidateTest, APrinterLanguageStoredAsZeroTakesTheAutomaticLanguage) {
    const uint64_t automatic = StgValueCodeToStored(ctx_, StgFindItem(ctx_, QDV_qdmEmulation), Code("QDMEMULATION_1"));
    ASSERT_NE(automatic, 0u);
    Set(QDV_qdmEmulation, 0);
    EXPECT_EQ(DmValidateItemValue(QDV_qdmEmulation, 0, ctx_), 1);
    EXPECT_EQ(Get(QDV_qdmEmulation), automatic);
    Set(QDV_qdmEmulation, 2);
    EXPECT_EQ(DmValidateItemValue(QDV_qdmEmulation, 2, ctx_), 1);
    EXPECT_EQ(Get(QDV_qdmEmulation), 2u) << "the second language is kept";
}

}  // namespace
