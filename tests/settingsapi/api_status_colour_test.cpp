// The colour statuses through the status engine, in this process: the colour planes,
// the adjustment mode, object and colour mode, the adjustments per print object, eco
// colour and colour matching.
#include "tests/settingsapi/colour_fixture.h"
#include "tests/settingsapi/status_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::Rec32;
using apitest::ShowOn;

constexpr WORD kPage = 1002;

// Parts of the colour settings that a test puts other statements in place of.
constexpr char kColorModeList[] = R"(*OpenUI *QDV_qdmColorMode: PickOne
*QDV_qdmColorMode IDS_COLORMODE_AUTO: ""
*QDV_qdmColorMode IDS_COLORMODE_COLOR: ""
*QDV_qdmColorMode IDS_COLORMODE_MONO: ""
*QDV_qdmColorMode IDS_COLORMODE_TWOCOLOR: ""
*DefaultQDV_qdmColorMode: IDS_COLORMODE_AUTO
*CloseUI
)";
constexpr char kTwoColourRule[] = R"(*Item 60: { IDS_COLORMODE_TWOCOLOR AdjustOn NULL NULL }
*Exclusive: { QDV_qdmColorMode NULL NULL Item60 NULL NULL NULL NULL }
)";
constexpr char kMatchingModeList[] = R"(*OpenUI *QDV_qdmColorMatchingMode: PickOne
*QDV_qdmColorMatchingMode IDS_COLORMATCHINGMODE_STANDARD: ""
*QDV_qdmColorMatchingMode IDS_COLORMATCHINGMODE_PHOTO: ""
*DefaultQDV_qdmColorMatchingMode: IDS_COLORMATCHINGMODE_STANDARD
*CloseUI
)";

// A record whose i16 fields at 8, 10, ... are the values given.
Rec32 Shorts(std::initializer_list<int> values) {
    Rec32 r(1);
    DWORD offset = 8;
    for (int v : values) {
        r.bytes[offset] = BYTE(WORD(v));
        r.bytes[offset + 1] = BYTE(WORD(v) >> 8);
        offset += 2;
    }
    return r;
}
int I16(const Rec32& r, DWORD offset) { return SHORT(WORD(r.bytes[offset] | r.bytes[offset + 1] << 8)); }

class ColourStatusTest : public apitest::StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        WriteModel({}, apitest::kColourSettings);
    }
    // The handle, with every colour setting on a page.
    SettingsContext* OpenShown(LONG level = API_LEVEL_MAX) {
        if (!Open(level)) return nullptr;
        // The ICM capabilities ask colour matching as the export does.
        ApiBuildSupportedSets();
        EXPECT_TRUE(ShowOn(ctx_, kPage,
                           {QDV_qdmAdjustMode, QDV_qdmAdjustObject, QDV_qdmColorMatching, QDV_qdmICMType, QDV_qdmICMIntent, QDV_qdmColorMatchingMode,
                            QDV_qdmColorMode, QDV_qdmBrightness, QDV_qdmContrast, QDV_qdmSaturation, QDV_qdmColorBalanceR, QDV_qdmColorBalanceG, QDV_qdmColorBalanceB,
                            QDV_qdmPlaneUseCMYKCyan, QDV_qdmQualityFuncEcoColor, QDV_qdmQualityFuncColorRevision}));
        return ctx_;
    }
    // Colour-matching favourites in the settings INI.
    void StoreFavourites(int count) {
        const std::string lang = testkit::Utf8(StgGetLanguageCode(ctx_));
        std::string text = "[" + lang + "]\r\nCmmCount=" + std::to_string(count) + "\r\n";
        WriteFile(CmnGetSettingsIniPath(ctx_), text);
    }
    int Short(WORD item) { return SHORT(Item(item)); }
};

// With colours adjusted by object the value goes to the chosen object's variant; the
// value is asked of the base item only.
TEST_F(ColourStatusTest, AdjustmentGoesToTheActiveVariant) {
    ASSERT_NE(OpenShown(), nullptr);
    PutItem(QDV_qdmAdjustMode, 1);
    PutItem(QDV_qdmAdjustObject, 2);
    PutItem(QDV_qdmBrightness, 3);
    ASSERT_NE(DmIsItemValueAllowed(QDV_wdmBrightnessImage, 5, ctx_), 1) << "the variant takes 5 on its own";
    Rec32 five = Shorts({5});
    ASSERT_EQ(Set(40, five), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Short(QDV_wdmBrightnessImage), 5);
    EXPECT_EQ(Short(QDV_qdmBrightness), 3);
    Rec32 back;
    ASSERT_EQ(Read(40, back), 32);
    EXPECT_EQ(I16(back, 8), 3);
    EXPECT_EQ(I16(back, 14), 5);
    // Without adjustment by object the base item takes it; a value outside the base
    // item's range is refused.
    PutItem(QDV_qdmAdjustMode, 0);
    Rec32 minus = Shorts({-20});
    ASSERT_EQ(Set(40, minus), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Short(QDV_qdmBrightness), -20);
    Rec32 outside = Shorts({21});
    EXPECT_EQ(Refused(40, outside), API_ERROR_REFUSED);
}

TEST_F(ColourStatusTest, EveryAdjustmentReadsItsBaseAndVariants) {
    ASSERT_NE(OpenShown(), nullptr);
    const struct {
        long id;
        WORD base, text, line, image;
        int value;
    } cases[] = {{40, QDV_qdmBrightness, 970, 971, 972, -7},
                 {41, QDV_qdmContrast, 973, 974, 975, 33},
                 {42, QDV_qdmSaturation, 976, 977, 978, -10},
                 {46, QDV_qdmQualityFuncColorRevision, 1043, 1059, 1075, 1},
                 {39, QDV_qdmColorMode, 964, 965, 966, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        PutItem(QDV_qdmAdjustMode, 1);
        for (int object = 0; object < 3; ++object) {
            PutItem(QDV_qdmAdjustObject, uint64_t(object));
            Rec32 r = Shorts({c.value});
            ASSERT_EQ(Set(c.id, r), 0) << ApiGetLastError(ctx_);
        }
        PutItem(QDV_qdmAdjustMode, 0);
        PutItem(c.base, 0);
        Rec32 back;
        ASSERT_EQ(Read(c.id, back), 32);
        EXPECT_EQ(I16(back, 8), 0);
        EXPECT_EQ(I16(back, 10), c.value);
        EXPECT_EQ(I16(back, 12), c.value);
        EXPECT_EQ(I16(back, 14), c.value);
        EXPECT_EQ(Short(c.text), c.value);
        EXPECT_EQ(Short(c.image), c.value);
    }
}

TEST_F(ColourStatusTest, ColourBalanceTakesAllThreeOrNone) {
    ASSERT_NE(OpenShown(), nullptr);
    PutItem(QDV_qdmAdjustMode, 1);
    PutItem(QDV_qdmAdjustObject, 1);
    Rec32 rgb = Shorts({1, -2, 3});
    ASSERT_EQ(Set(43, rgb), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Short(980), 1);
    EXPECT_EQ(Short(983), -2);
    EXPECT_EQ(Short(986), 3);
    Rec32 blueOut = Shorts({1, 1, 6});
    EXPECT_EQ(Refused(43, blueOut), API_ERROR_REFUSED);
    Rec32 back;
    ASSERT_EQ(Read(43, back), 32);
    // Base red, green, blue; then the text, line and image variants in threes.
    const int expected[] = {0, 0, 0, 0, 0, 0, 1, -2, 3, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(I16(back, 8 + 2 * DWORD(i)), expected[i]) << i;
}

TEST_F(ColourStatusTest, PlanesAreRefusedAllOff) {
    ASSERT_NE(OpenShown(), nullptr);
    Rec32 off(1);
    EXPECT_EQ(Refused(35, off), API_ERROR_REFUSED);
    Rec32 black(1);
    black.at(16, 1);
    ASSERT_EQ(Set(35, black), 0) << ApiGetLastError(ctx_);
    for (WORD i = 0; i < 4; ++i) EXPECT_EQ(Item(WORD(QDV_qdmPlaneUseCMYKCyan + i)), i == 3 ? 1u : 0u);
    Rec32 two(1);
    two.at(4, 2).at(16, 1);
    EXPECT_EQ(Refused(35, two), API_ERROR_REFUSED);
    Rec32 back;
    ASSERT_EQ(Read(35, back), 32);
    EXPECT_EQ(back.get(4), 0u);
    EXPECT_EQ(back.get(16), 1u);
}

// Colour mode 255 needs the function flag and, while colours are adjusted by object,
// the image object; it goes to the image variant.
TEST_F(ColourStatusTest, ExtraColourModeIsForImagesOnly) {
    WriteModel({{kColorModeList, "*OpenUI *QDV_qdmColorMode: Numeric\n*NumericValue: \"3 0 0 255 1 1\"\n*CloseUI\n"},
                {kTwoColourRule, ""}},
               apitest::kColourSettings);
    ASSERT_NE(OpenShown(), nullptr);
    Rec32 extra = Shorts({255});
    EXPECT_EQ(Refused(39, extra), API_ERROR_REFUSED) << "255 without the function flag";
    SetIni(ModelIni(), u"VDLXAPI", u"VDLXAPIFunc1", u"2");
    PutItem(QDV_qdmAdjustMode, 1);
    PutItem(QDV_qdmAdjustObject, 0);
    EXPECT_EQ(Refused(39, extra), API_ERROR_REFUSED);
    PutItem(QDV_qdmAdjustObject, 2);
    ASSERT_EQ(Set(39, extra), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_wdmColorModeImage), 255u);
    EXPECT_EQ(Item(QDV_qdmColorMode), 0u);
    // Without adjustment by object the base item takes it.
    PutItem(QDV_qdmAdjustMode, 0);
    ASSERT_EQ(Set(39, extra), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmColorMode), 255u);
}

TEST_F(ColourStatusTest, IcmSettingsNeedColourMatchingOnAndTheModeNeedsItOff) {
    ASSERT_NE(OpenShown(), nullptr);
    PutItem(QDV_qdmColorMatching, 0);
    Rec32 type(1);
    type.at(4, 1);
    Rec32 intent = Shorts({3});
    EXPECT_EQ(Refused(266, type), API_ERROR_REFUSED);
    EXPECT_EQ(Refused(267, intent), API_ERROR_REFUSED);
    Rec32 mode = Shorts({2});
    ASSERT_EQ(Set(269, mode), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmColorMatchingMode), 2u);

    Rec32 on(1);
    on.at(4, 1);
    ASSERT_EQ(Set(265, on), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmColorMatching), 1u);
    EXPECT_EQ(Refused(269, mode), API_ERROR_REFUSED);
    ASSERT_EQ(Set(266, type), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmICMType), 1u);
    PutItem(QDV_qdmAdjustMode, 1);
    PutItem(QDV_qdmAdjustObject, 0);
    ASSERT_EQ(Set(267, intent), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(958), 3u);
    Rec32 back;
    ASSERT_EQ(Read(267, back), 32);
    EXPECT_EQ(I16(back, 10), 3);
    ASSERT_EQ(Read(266, back), 32);
    EXPECT_EQ(back.get(4), 1u);
}

// Colour matching exists only where its capability answers: not on Windows NT 4; the
// matching mode does not depend on it.
TEST_F(ColourStatusTest, ColourMatchingStatusesNeedTheirCapability) {
    ASSERT_NE(OpenShown(), nullptr);
    DmPutOsKind(ctx_, 1);
    Rec32 on(1);
    on.at(4, 1);
    EXPECT_EQ(Refused(265, on), API_ERROR_REFUSED);
    for (long id : {265L, 266L, 267L}) {
        SCOPED_TRACE(id);
        ApiSetLastError(ctx_, 0);
        Rec32 back;
        EXPECT_EQ(Read(id, back), -1);
        EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
    }
    Rec32 back;
    EXPECT_EQ(Read(269, back), 32);
}

// Without modes of the model or favourites the matching mode is not offered.
TEST_F(ColourStatusTest, MatchingModeNeedsModesToOffer) {
    WriteModel({{kMatchingModeList, ""}}, apitest::kColourSettings);
    ASSERT_NE(OpenShown(), nullptr);
    ApiSetLastError(ctx_, 0);
    Rec32 back;
    EXPECT_EQ(Read(269, back), -1);
    EXPECT_EQ(ApiGetLastError(ctx_), API_ERROR_GENERAL);
    Rec32 mode = Shorts({0});
    EXPECT_EQ(Refused(269, mode), API_ERROR_REFUSED);
}

// Values from 200 name favourites; the mode takes as many as exist, even where the
// model would take more.
TEST_F(ColourStatusTest, MatchingModeTakesOnlyExistingFavourites) {
    WriteModel({{kMatchingModeList,
                 "*OpenUI *QDV_qdmColorMatchingMode: Numeric\n*NumericValue: \"3 1 0 300 1 1\"\n*CloseUI\n"}},
               apitest::kColourSettings);
    ASSERT_NE(OpenShown(), nullptr);
    StoreFavourites(2);
    Rec32 second = Shorts({201});
    ASSERT_EQ(Set(269, second), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmColorMatchingMode), 201u);
    Rec32 third = Shorts({202});
    EXPECT_EQ(Refused(269, third), API_ERROR_REFUSED);
}

// Status 263 has handlers, but the module does not offer it.
TEST_F(ColourStatusTest, EcoColourIsNotOfferedByTheModule) {
    apitest::DriverApi& api = LoadModule();
    const DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    Rec32 r(1);
    EXPECT_EQ(api.GetStatus(h, 263, r.bytes, 0), -1);
    EXPECT_EQ(api.GetLastError(h), API_ERROR_UNSUPPORTED);
    r.at(4, 1);
    EXPECT_EQ(api.SetStatus(h, 263, r.bytes, nullptr, 0), -1);
    EXPECT_EQ(api.GetLastError(h), API_ERROR_UNSUPPORTED);
    api.Disable(h);
}

}  // namespace
