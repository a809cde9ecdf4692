// The public DEVMODE fields: model defaults, judging against the model, the merge of a
// caller's fields into the demo printer's context, the fields carried into the items
// and read back, and the header texts.
#include <cstring>
#include <string>

#include "common/persist/persist.h"
#include "tests/common/modeldata/mdl_query_fixture.h"

namespace {

// A model without sort, print-quality or duplex settings: a page node and little else.
const char* const kBareModel = R"(*FileVersion: 7.60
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
)";

// The same with a print-quality setting whose default is 300 dpi.
const char* const kQualityModel = R"(*FileVersion: 7.60
*OpenUI *QDV_dmPrintQuality: PickOne
*QDV_dmPrintQuality IDS_DSTRESOLUTIONW_300: "300"
*QDV_dmPrintQuality IDS_DSTRESOLUTIONW_600: "600"
*DefaultQDV_dmPrintQuality: IDS_DSTRESOLUTIONW_300
*CloseUI
)";

class PublicFieldsTest : public mdltest::QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        t_ = reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx_));
        ASSERT_NE(t_, nullptr);
    }
    // A caller's DEVMODE of the current size naming only the given fields.
    static DEVMODEW Caller(DWORD fields) {
        DEVMODEW s{};
        s.dmSpecVersion = 0x401;
        s.dmSize = sizeof(DEVMODEW);
        s.dmFields = fields;
        return s;
    }
    void Merge(const DEVMODEW& s) { DmMergePublicFields(t_, &s, ctx_); }

    DEVMODEW* t_ = nullptr;
};

TEST_F(PublicFieldsTest, DefaultsOfAZeroedDevmode) {
    DEVMODEW dm{};
    DmSetPublicDefaults(&dm, nullptr);  // the template's ModelRecord
    EXPECT_EQ(dm.dmFields, 0x7f03u);
    struct Field {
        const char* name;
        LONG actual, expected;
    } fields[] = {
        {"dmSpecVersion", dm.dmSpecVersion, 0x401}, {"dmDriverVersion", dm.dmDriverVersion, 0x400},
        {"dmSize", dm.dmSize, 220},                 {"dmDriverExtra", dm.dmDriverExtra, 1016},
        {"dmOrientation", dm.dmOrientation, 1},     {"dmPaperSize", dm.dmPaperSize, 9},
        {"dmPaperLength", dm.dmPaperLength, 0},     {"dmPaperWidth", dm.dmPaperWidth, 0},
        {"dmScale", dm.dmScale, 100},               {"dmCopies", dm.dmCopies, 1},
        {"dmDefaultSource", dm.dmDefaultSource, 7}, {"dmPrintQuality", dm.dmPrintQuality, 600},
        {"dmColor", dm.dmColor, 2},                 {"dmDuplex", dm.dmDuplex, 1},
        {"dmYResolution", dm.dmYResolution, 600},   {"dmTTOption", dm.dmTTOption, 3},
        {"dmCollate", dm.dmCollate, 0},             {"dmICMMethod", LONG(dm.dmICMMethod), 1},
        {"dmICMIntent", LONG(dm.dmICMIntent), 1},   {"dmMediaType", LONG(dm.dmMediaType), 1},
        {"dmDitherType", LONG(dm.dmDitherType), 1},
    };
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
    EXPECT_EQ(std::u16string(dm.dmFormName), u"A4");
}

TEST_F(PublicFieldsTest, ValidationDefaultsWhatTheDemoModelRejects) {
    DmSetPublicDefaults(t_, ctx_);
    t_->dmOrientation = 3;       // PickOne node: 1 or 2
    t_->dmCopies = 0;            // Numeric node 1-9999
    t_->dmDefaultSource = 99;    // PickSlot node: 1-15 or 256 and above
    t_->dmColor = 0;             // PickOne node: above 0
    t_->dmPaperLength = -5;      // no Numeric node: the default, bit cleared
    t_->dmPaperWidth = 0;        // 0 stays
    t_->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    std::memset(t_->dmFormName, 0, sizeof t_->dmFormName);
    DmValidatePublicFields(0, ctx_);
    EXPECT_EQ(t_->dmOrientation, 1);
    EXPECT_EQ(t_->dmCopies, 1);
    EXPECT_EQ(t_->dmDefaultSource, 7);
    EXPECT_EQ(t_->dmColor, 2);
    EXPECT_EQ(t_->dmPaperLength, 0);
    // Without a node for dmFields the field starts again from the model's 0x7f03.
    EXPECT_EQ(t_->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
    EXPECT_EQ(std::u16string(t_->dmFormName), u"A4");
    EXPECT_EQ(t_->dmFields & DM_FORMNAME, 0u);

    t_->dmCopies = 250;
    t_->dmDefaultSource = 3;  // tray 2
    DmValidatePublicFields(0, ctx_);
    EXPECT_EQ(t_->dmCopies, 250);
    EXPECT_EQ(t_->dmDefaultSource, 3);

    // A value the merge of a caller's DEVMODE refuses is no value of the printer's:
    // tray 3 (2) and a paper the model does not list, or copies beyond the limits.
    t_->dmDefaultSource = 2;
    t_->dmPaperSize = 0x7FFF;
    t_->dmCopies = 10000;
    DmValidatePublicFields(0, ctx_);
    EXPECT_EQ(t_->dmDefaultSource, 7);
    EXPECT_EQ(t_->dmPaperSize, 9);
    EXPECT_EQ(t_->dmCopies, 1);
}

TEST_F(PublicFieldsTest, ACustomSizeNamedOnlyByThePaperSizeBit) {
    DEVMODEW s = Caller(DM_PAPERSIZE);
    s.dmPaperSize = 256;
    s.dmPaperLength = 2970;
    s.dmPaperWidth = 2100;
    t_->dmFields = DM_PAPERSIZE;
    Merge(s);
    EXPECT_EQ(t_->dmPaperSize, 256);
    EXPECT_EQ(t_->dmPaperLength, 2970);
    EXPECT_EQ(t_->dmPaperWidth, 2100);
    EXPECT_EQ(t_->dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH), DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH));
    EXPECT_EQ(Get(341), 14030u);
    EXPECT_EQ(Get(340), 9920u);
}

TEST_F(PublicFieldsTest, ACustomSizeWhileTheUserSizeIsTooLargeIsAPaperId) {
    Set(85, 1);
    Set(340, 1111);
    Set(341, 2222);
    DEVMODEW s = Caller(DM_PAPERSIZE);
    s.dmPaperSize = 256;
    s.dmPaperLength = 2970;
    s.dmPaperWidth = 2100;
    t_->dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
    Merge(s);
    EXPECT_EQ(t_->dmPaperSize, 256);
    EXPECT_EQ(t_->dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH), DWORD(DM_PAPERSIZE));
    EXPECT_EQ(Get(340), 1111u);
    EXPECT_EQ(Get(341), 2222u);
}

TEST_F(PublicFieldsTest, ACustomSizeOutsideTheModelsLimitsIsBroughtInside) {
    LONG min[2], max[2];
    MdlGetCustomSizeLimit(ctx_, min, 0);
    MdlGetCustomSizeLimit(ctx_, max, 1);
    DEVMODEW s = Caller(DM_PAPERLENGTH | DM_PAPERWIDTH);
    s.dmPaperSize = 256;
    s.dmPaperLength = 32000;  // 3.2 m
    s.dmPaperWidth = 10;      // 1 mm
    Merge(s);
    EXPECT_EQ(t_->dmPaperLength, max[1]);
    EXPECT_EQ(t_->dmPaperWidth, min[0]);
    EXPECT_EQ(Get(341), uint64_t(StgUserUnitsToDots(STG_UNIT_TENTH_MM, DWORD(max[1]), 1200)));
}

TEST_F(PublicFieldsTest, ScaleAndCopiesOutsideTheirLimits) {
    struct Case {
        SHORT scale, copies, expectedScale, expectedCopies;
    } cases[] = {{5000, 3, 100, 3}, {50, 1000, 50, 1}, {0, -2, 100, 1}, {1000, 999, 1000, 999}};
    for (const Case& c : cases) {
        DEVMODEW s = Caller(DM_SCALE | DM_COPIES);
        s.dmScale = c.scale;
        s.dmCopies = c.copies;
        t_->dmFields |= DM_SCALE;
        Merge(s);
        EXPECT_EQ(t_->dmScale, c.expectedScale) << c.scale;
        EXPECT_EQ(t_->dmCopies, c.expectedCopies) << c.copies;
        EXPECT_EQ(t_->dmFields & (DM_SCALE | DM_COPIES), DWORD(DM_COPIES));
    }
}

TEST_F(PublicFieldsTest, CollateWithoutSortValuesIsOff) {
    Set(10070, 0);  // without the hard disk the sort command offers only off
    ASSERT_FALSE(CndIsCollateSupported(ctx_));
    Set(61, 1);
    for (DWORD fields : {DWORD(DM_COLLATE), DWORD(0)}) {
        DEVMODEW s = Caller(fields);
        s.dmCollate = 1;
        t_->dmCollate = 1;
        t_->dmFields |= DM_COLLATE;
        Merge(s);
        EXPECT_EQ(t_->dmCollate, 0) << fields;
        EXPECT_EQ(t_->dmFields & DM_COLLATE, 0u) << fields;
    }
}

TEST_F(PublicFieldsTest, ADeviceResolutionCodeGivesTheModelsDefault) {
    DEVMODEW s = Caller(DM_PRINTQUALITY);
    s.dmPrintQuality = -3;
    UseModel(kBareModel);  // no print-quality node: the ModelRecord's default
    t_->dmPrintQuality = 1200;
    Merge(s);
    EXPECT_EQ(t_->dmPrintQuality, 600);
    EXPECT_EQ(t_->dmYResolution, 600);

    UseModel(kQualityModel);  // the node's default
    t_->dmPrintQuality = 1200;
    Merge(s);
    EXPECT_EQ(t_->dmPrintQuality, 300);
    EXPECT_EQ(t_->dmYResolution, 300);
    EXPECT_NE(t_->dmFields & DM_PRINTQUALITY, 0u);
}

TEST_F(PublicFieldsTest, FormNames) {
    auto named = [](const char16_t* name) {
        DEVMODEW s = Caller(DM_FORMNAME);
        std::u16string n(name);
        std::copy(n.begin(), n.end(), s.dmFormName);
        return s;
    };
    auto setTarget = [this](const char16_t* name) {
        std::memset(t_->dmFormName, 0, sizeof t_->dmFormName);
        std::u16string n(name);
        std::copy(n.begin(), n.end(), t_->dmFormName);
        t_->dmFields |= DM_FORMNAME;
    };
    struct Case {
        const char16_t* target;
        const char16_t* source;
        DWORD extraBits;
        std::u16string expected;
        DWORD bit;
    } cases[] = {
        {u"A4", u"Letter", 0, u"Letter", DM_FORMNAME},
        {u"", u"Letter", 0, u"", 0},                          // an empty target stays empty
        {u"A4", u"", 0, u"", 0},
        {u"A4", u"Letter", DM_ORIENTATION, u"A4", DM_FORMNAME},  // the orientation case comes first
    };
    for (const Case& c : cases) {
        setTarget(c.target);
        DEVMODEW s = named(c.source);
        s.dmFields |= c.extraBits;
        s.dmOrientation = DMORIENT_PORTRAIT;
        Merge(s);
        EXPECT_EQ(std::u16string(t_->dmFormName), c.expected) << int(c.extraBits);
        EXPECT_EQ(t_->dmFields & DM_FORMNAME, c.bit) << int(c.extraBits);
    }
}

TEST_F(PublicFieldsTest, DuplexIntoTheItems) {
    UseModel(kBareModel);  // no duplex settings: every duplex type stays as written
    struct Case {
        SHORT duplex, orientation;
        uint64_t function, type, customFunc0;
        uint64_t expectedFunction, expectedType;
    } cases[] = {
        {DMDUP_VERTICAL, DMORIENT_LANDSCAPE, 0, 2, 0, 1, 1},
        {DMDUP_VERTICAL, DMORIENT_PORTRAIT, 0, 1, 0, 1, 3},
        {DMDUP_HORIZONTAL, DMORIENT_PORTRAIT, 1, 19, 0, 1, 17},
        {DMDUP_HORIZONTAL, DMORIENT_PORTRAIT, 1, 20, 0, 1, 20},
        {DMDUP_HORIZONTAL, DMORIENT_LANDSCAPE, 1, 17, 0, 1, 19},
        {DMDUP_HORIZONTAL, DMORIENT_LANDSCAPE, 1, 21, 0, 1, 21},
        {DMDUP_VERTICAL, DMORIENT_PORTRAIT, 1, 1, 0, 1, 3},
        {DMDUP_SIMPLEX, DMORIENT_PORTRAIT, 1, 3, 0, 0, 3},
        {DMDUP_SIMPLEX, DMORIENT_PORTRAIT, 1, 3, 1, 1, 3},
    };
    for (const Case& c : cases) {
        Set(58, c.function);
        Set(94, c.type);
        Set(1461, c.customFunc0);
        t_->dmDuplex = c.duplex;
        t_->dmOrientation = c.orientation;
        t_->dmFields |= DM_DUPLEX;
        DEVMODEW s = Caller(DM_DUPLEX);
        DmPublicFieldsToItems(t_, &s, ctx_);
        EXPECT_EQ(Get(58), c.expectedFunction) << c.duplex << " " << c.orientation << " " << c.type;
        EXPECT_EQ(Get(94), c.expectedType) << c.duplex << " " << c.orientation << " " << c.type;
    }
}

TEST_F(PublicFieldsTest, FieldsBeyondTheCallersSizeAreNotRead) {
    t_->dmMediaType = 1;
    t_->dmICMMethod = 1;
    DEVMODEW s = Caller(DM_MEDIATYPE | DM_ICMMETHOD | DM_COPIES);
    s.dmSpecVersion = 0x320;
    s.dmSize = 156;  // ends before dmICMMethod
    s.dmMediaType = 3;
    s.dmICMMethod = 2;
    s.dmCopies = 4;
    Merge(s);
    EXPECT_EQ(t_->dmMediaType, 1u);
    EXPECT_EQ(t_->dmICMMethod, 1u);
    EXPECT_EQ(t_->dmCopies, 4);
}

TEST_F(PublicFieldsTest, HeaderTextsByModule) {
    const BYTE* dm = DmGetContextDevmode(ctx_);
    auto text = [dm](DWORD offset) { return std::string(reinterpret_cast<const char*>(dm + offset)); };
    DmWriteHeaderTexts(ctx_);
    EXPECT_EQ(text(DM_OFF_INI_FILE_NAME), "Durno.ini");
    EXPECT_EQ(text(DM_OFF_CDC_VERSION), "01.00");
    EXPECT_EQ(text(DM_OFF_QPJL_VERSION), "01.00");
    EXPECT_EQ(text(DM_OFF_QCOM_MARK), "");
    EXPECT_EQ(dm[DM_OFF_QCOM_VERSION], 0);
    CmnSetFlavourForTest(CMN_FLAVOUR_UI);
    DmWriteHeaderTexts(ctx_);
    EXPECT_EQ(text(DM_OFF_QCOM_MARK), "QCOMMON");
    EXPECT_EQ(dm[DM_OFF_QCOM_VERSION], 5);

    char bounded[6];
    std::memset(bounded, 'x', sizeof bounded);
    StgCopyAnsi(bounded, "ab", 4);
    EXPECT_EQ(std::string(bounded, 6), std::string("ab\0\0xx", 6));
    StgCopyAnsi(bounded, "abcdef", 3);
    EXPECT_EQ(std::string(bounded, 4), std::string("abc\0", 4));
}

// Every public field a caller names, merged into the demo printer's context, carried into
// the items and read back.
TEST_F(PublicFieldsTest, RoundTripOfEveryPublicField) {
    DmSetPublicDefaults(t_, ctx_);
    Set(61, 0);
    DEVMODEW s = Caller(DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                        DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION |
                        DM_COLLATE | DM_FORMNAME | DM_ICMMETHOD | DM_ICMINTENT | DM_MEDIATYPE | DM_DITHERTYPE);
    struct Row {
        const char* field;
        SHORT* in;
        SHORT* out;
        SHORT incoming, expected;
    };
    Row rows[] = {
        {"dmOrientation", &s.dmOrientation, &t_->dmOrientation, 1, 1},
        {"dmPaperSize", &s.dmPaperSize, &t_->dmPaperSize, DMPAPER_A3, DMPAPER_A3},
        {"dmPaperLength", &s.dmPaperLength, &t_->dmPaperLength, 1000, 4200},  // the paper's own size
        {"dmPaperWidth", &s.dmPaperWidth, &t_->dmPaperWidth, 1000, 2970},
        {"dmScale", &s.dmScale, &t_->dmScale, 50, 50},
        {"dmCopies", &s.dmCopies, &t_->dmCopies, 12, 12},
        {"dmDefaultSource", &s.dmDefaultSource, &t_->dmDefaultSource, 7, 7},
        {"dmPrintQuality", &s.dmPrintQuality, &t_->dmPrintQuality, 1200, 1200},
        {"dmColor", &s.dmColor, &t_->dmColor, 1, 1},
        {"dmDuplex", &s.dmDuplex, &t_->dmDuplex, DMDUP_VERTICAL, DMDUP_VERTICAL},
        {"dmYResolution", &s.dmYResolution, &t_->dmYResolution, 300, 1200},  // follows dmPrintQuality
        {"dmTTOption", &s.dmTTOption, &t_->dmTTOption, 2, 2},
        {"dmCollate", &s.dmCollate, &t_->dmCollate, 1, 1},  // the demo sorts with its hard disk
    };
    for (Row& r : rows) *r.in = r.incoming;
    s.dmICMMethod = 2;
    s.dmICMIntent = 2;
    s.dmMediaType = 2;
    s.dmDitherType = 3;
    std::u16string form = u"Letter";
    std::copy(form.begin(), form.end(), s.dmFormName);

    Merge(s);
    DmPublicFieldsToItems(t_, &s, ctx_);
    DmSyncDevmodeAndItems(t_, ctx_, 2);

    for (const Row& r : rows) EXPECT_EQ(*r.out, r.expected) << r.field;
    EXPECT_EQ(t_->dmICMMethod, 2u);
    EXPECT_EQ(t_->dmICMIntent, 2u);
    EXPECT_EQ(t_->dmMediaType, 1u);  // the demo's media setting does not list 2: its default
    EXPECT_EQ(t_->dmDitherType, 3u);
    EXPECT_EQ(std::u16string(t_->dmFormName), u"A4");  // the orientation case comes first
    EXPECT_EQ(t_->dmFields & (DM_SCALE | DM_PAPERLENGTH | DM_PAPERWIDTH), 0u);
    EXPECT_EQ(t_->dmFields & (DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLLATE),
              DWORD(DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLLATE));
    // The items that mirror the fields.
    EXPECT_EQ(Get(38), 1200u);
    EXPECT_EQ(Get(39), 1200u);
    EXPECT_EQ(Get(58), 1u);
    EXPECT_EQ(Get(94), 3u);
    EXPECT_EQ(Get(54), 1u);
    EXPECT_EQ(Get(193), 1u);
}

}  // namespace
