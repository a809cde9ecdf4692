// Capability answers of colour and print quality: colour modes, the bounds of the
// adjustments, the user print macros, toner saving, colour matching and the
// colour-matching modes with the user's favourites. None leaves a setting changed.
#include "tests/settingsapi/caps_fixture.h"
#include "tests/settingsapi/colour_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::kColourSettings;
using apitest::kQualitySettings;
using apitest::ClearControls;
using apitest::ShowOn;

constexpr WORD kPrintQualityPage = 1006, kUserOthersPage = 1029, kSomePage = 1002;

// The toner-save level as a list of two levels instead of the demo's switch.
constexpr char kTonerSaveLevels[] = R"(*OpenUI *QDV_qdmTonerSave: PickOne
*QDV_qdmTonerSave QDMTONERSAVE_PORTRAIT: ""
*QDV_qdmTonerSave QDMTONERSAVE_LANDSCAPE: ""
*DefaultQDV_qdmTonerSave: QDMTONERSAVE_LANDSCAPE
*CloseUI)";

class ColourCapsTest : public apitest::CapsTest {
protected:
    void SetUp() override {
        apitest::CapsTest::SetUp();
        WCHAR folder[CMN_PATH_CCH] = {};
        ASSERT_TRUE(CmnGetSettingsFolderForPrinter(folder, CMN_PATH_CCH, printer_));
        folder_ = std::u16string(folder) + u"\\";
        MakeDirs(folder);
    }
    // The demo model with the colour and quality settings, its toner-save switch of the
    // level replaced by a list when asked.
    void Open(bool tonerLevels = false) {
        const std::string extra = std::string(kColourSettings) + kQualitySettings;
        if (!tonerLevels) return OpenWith(extra);
        std::string model = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
        const size_t from = model.find("*OpenUI *QDV_qdmTonerSave: Boolean");
        const size_t to = model.find("*CloseUI", from);
        ASSERT_NE(to, std::string::npos);
        model.replace(from, to + strlen("*CloseUI") - from, kTonerSaveLevels);
        testkit::DropSettingsDefinedIn(model, extra);
        model.insert(model.find("*% end of the VDLX Demo Printer description"), extra);
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", model);
        OpenWith();
    }
    // A quality entry stored in the settings folder: its file holds the user print
    // macro, its list entry the name.
    void StoreQuality(int n, WORD macro, const char16_t* name) {
        const uint64_t kept = Get(QDV_qdmUserPrintMacro);
        Set(QDV_qdmUserPrintMacro, macro);
        const std::u16string file = folder_ + u"q" + testkit::Utf16(std::to_string(n)) + u".qsr";
        ASSERT_TRUE(PrsSaveSettingsIni(ctx_->printer ? ctx_->printer : printer_, file.c_str(), PRS_QUALITY, ctx_));
        const std::u16string key = u"QualityList" + testkit::Utf16(std::to_string(n));
        SetIni(CmnGetSettingsIniPath(ctx_), u"P1", key, file);
        SetIni(CmnGetSettingsIniPath(ctx_), u"P1", key + u"Name", name);
        SetIni(CmnGetSettingsIniPath(ctx_), u"P1", u"QualityCount", testkit::Utf16(std::to_string(n + 1)));
        Set(QDV_qdmUserPrintMacro, kept);
    }
    // Colour-matching favourites named as given, with the controls of their dialogs.
    void StoreFavourites(std::initializer_list<const char*> names) {
        ASSERT_TRUE(apitest::BindControls(ctx_, 4011, {{2823, QDV_wdmFavoriteName}, {2825, QDV_wdmFavoriteProfile}}));
        const std::string lang = testkit::Utf8(StgGetLanguageCode(ctx_));
        std::string text = "[" + lang + "]\r\nCmmCount=" + std::to_string(names.size()) + "\r\n";
        int n = 0;
        for (const char* name : names) {
            text += "[ColorMatching" + std::to_string(n++) + lang + "]\r\nqdmColorMatchingMode=" + name +
                    "\r\nwdmColorProfilePath=C:\\p.icc\r\n";
        }
        WriteFile(CmnGetSettingsIniPath(ctx_), text);
    }
    std::string ItemText(WORD item) {
        WCHAR text[600] = {};
        StgReadItemText(ctx_, StgFindItem(ctx_, item), text);
        return testkit::Utf8(text);
    }
    void UseFuncFlags(const char16_t* flags) {
        SetIni(DriverFolder() + u"Semvik.ini", u"VDLXAPI", u"VDLXAPIFunc1", flags);
    }

    std::u16string folder_;
};

// The colour modes are those item 128 = 0 allows, whatever item 128 holds, and item
// 128 is put back.
TEST_F(ColourCapsTest, ColourModesAreListedWithAdjustmentOff) {
    Open();
    ASSERT_TRUE(ShowOn(ctx_, kSomePage, {QDV_qdmColorMode}));
    EXPECT_EQ(Values(61), (std::vector<LONG>{0, 1, 2, 3}));
    Set(QDV_qdmAdjustMode, 1);
    std::vector<DWORD> narrowed(4);
    ASSERT_EQ(MdlGetOptionValues(ctx_, narrowed.data(), QDV_qdmColorMode), 3) << "the model's condition does not hold";
    const std::string before = Settings();
    EXPECT_EQ(Values(61), (std::vector<LONG>{0, 1, 2, 3}));
    EXPECT_EQ(Get(QDV_qdmAdjustMode), 1u);
    EXPECT_EQ(Settings(), before);
    // Bit 1 of the function flags offers colour mode 255 after the model's.
    UseFuncFlags(u"2");
    EXPECT_EQ(Values(61), (std::vector<LONG>{0, 1, 2, 3, 255}));
}

// A model without colour modes offers 255 alone; without bit 1 nothing.
TEST_F(ColourCapsTest, ColourModesOfAModelWithoutTheListAreOnly255) {
    OpenWith("", {"QDV_qdmColorMode"});
    EXPECT_EQ(ApiCapsColorModes(ctx_, 61, nullptr), 0);
    UseFuncFlags(u"2");
    EXPECT_EQ(Values(61, ApiCapsColorModes), std::vector<LONG>{255});
}

TEST_F(ColourCapsTest, AdjustmentBoundsAreUnsigned16BitNumbers) {
    Open();
    ASSERT_TRUE(ShowOn(ctx_, kSomePage, {QDV_qdmSaturation, QDV_qdmColorBalanceR}));
    const struct {
        DWORD id;
        LONG bound;
    } cases[] = {{258, 20},    {259, 65536 - 20}, {260, 40}, {261, 65536 - 30},
                 {262, 10},    {263, 65536 - 10}, {264, 5},  {265, 65536 - 5}};
    for (const auto& c : cases) EXPECT_EQ(Caps(c.id), c.bound) << c.id;
}

TEST_F(ColourCapsTest, AdjustmentWithoutNumericRangeAnswers65535) {
    OpenWith("", {"QDV_qdmBrightness", "QDV_qdmContrast", "QDV_qdmSaturation", "QDV_qdmColorBalanceR",
                  "QDV_qdmColorBalanceG", "QDV_qdmColorBalanceB"});
    for (DWORD id : {258u, 259u, 260u, 261u}) EXPECT_EQ(Caps(id), 65535) << id;
    // The colour mode has a node, but a list, not a range.
    EXPECT_EQ(ApiCapsColorBound(ctx_, 258, nullptr), 65535);
}

// Without item 179 on a page only the current settings (160) are offered, named by
// quality entry 128.
TEST_F(ColourCapsTest, UserMacrosWithoutTheUserMacroSetting) {
    Open();
    ClearControls(ctx_);
    StoreQuality(0, 33, u"Fine");
    EXPECT_EQ(Values(271), std::vector<LONG>{160});
    const std::vector<std::string> names = Names(272);
    ASSERT_EQ(names.size(), 1u);
    PrsApplyQualityListByIndex(ctx_, 128);
    EXPECT_EQ(names[0], ItemText(QDV_wdmUserSetName));
}

TEST_F(ColourCapsTest, UserMacrosListEveryStoredQualityAndLeaveTheSettings) {
    Open();
    ASSERT_TRUE(ShowOn(ctx_, kSomePage, {QDV_qdmUserPrintMacro}));
    // Quality entry n holds the user print macro 32 + n that names it.
    StoreQuality(0, 32, u"Fine");
    StoreQuality(1, 33, u"Draft");
    Set(QDV_qdmUserPrintMacro, 34);
    const std::string before = Settings();
    EXPECT_EQ(Values(271), (std::vector<LONG>{160, 32, 33}));
    const std::vector<std::string> names = Names(272);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], "Fine");
    EXPECT_EQ(names[2], "Draft");
    EXPECT_EQ(Settings(), before);
}

TEST_F(ColourCapsTest, TonerSaveFollowsThePageOfItsSwitch) {
    Open(true);
    Set(QDV_qdmTonerSave, 1);
    // The demo's switch on its print-quality page, without the level.
    EXPECT_EQ(Caps(274), 1);
    EXPECT_EQ(Values(275), std::vector<LONG>{1});
    ClearControls(ctx_);
    EXPECT_EQ(Caps(274), 0);
    EXPECT_EQ(Caps(275), 0);
    ASSERT_TRUE(ShowOn(ctx_, kUserOthersPage, {QDV_qdmFuncSelectTonerSave}));
    EXPECT_EQ(Caps(274), 2);
    // The level is not on the page: the current level alone.
    EXPECT_EQ(Values(275), std::vector<LONG>{1});
    ASSERT_TRUE(ShowOn(ctx_, kPrintQualityPage, {QDV_qdmFuncSelectTonerSave, QDV_qdmTonerSave}));
    EXPECT_EQ(Caps(274), 1);
    EXPECT_EQ(Values(275), (std::vector<LONG>{0, 1}));
    // The level on the other page does not count.
    ASSERT_TRUE(ShowOn(ctx_, kPrintQualityPage, {QDV_qdmFuncSelectTonerSave}));
    ASSERT_TRUE(ShowOn(ctx_, kUserOthersPage, {QDV_qdmTonerSave}));
    EXPECT_EQ(Values(275), std::vector<LONG>{1});
}

TEST_F(ColourCapsTest, ColourMatchingNeedsAnOperatingSystemThatOffersIt) {
    Open();
    const struct {
        LONG os;
        bool offered;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.os);
        DmPutOsKind(ctx_, c.os);
        EXPECT_EQ(Caps(276), c.offered ? 1 : 0);
        EXPECT_EQ(Values(277), c.offered ? (std::vector<LONG>{0, 1}) : std::vector<LONG>{});
        EXPECT_EQ(Values(278), c.offered ? (std::vector<LONG>{1, 2, 3}) : std::vector<LONG>{});
        EXPECT_EQ(Names(279).size(), c.offered ? 3u : 0u);
    }
}

TEST_F(ColourCapsTest, ColourMatchingNeedsItsSetting) {
    OpenWith(R"(*OpenUI *QDV_qdmICMType: PickOne
*QDV_qdmICMType IDS_ICMTYPE_ALL: ""
*QDV_qdmICMType IDS_ICMTYPE_EACH: ""
*DefaultQDV_qdmICMType: IDS_ICMTYPE_ALL
*CloseUI
)",
             {"QDV_qdmColorMatching"});
    DmPutOsKind(ctx_, 2);
    EXPECT_EQ(Caps(276), 0);
    EXPECT_EQ(Caps(277), 0);
}

TEST_F(ColourCapsTest, MatchingModesWithoutFavouritesAreTheModelsOnly) {
    Open();
    StoreFavourites({});
    EXPECT_EQ(Values(281), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(Names(282).size(), 2u);
}

// Reading a favourite's name selects it; the selection is undone.
TEST_F(ColourCapsTest, MatchingModesAddTheFavouritesAndUndoTheirSelection) {
    Open();
    StoreFavourites({"Vivid", "Soft"});
    StgWriteItemText(ctx_, StgFindItem(ctx_, QDV_wdmFavoriteName), u"mine");
    const std::string before = Settings();
    EXPECT_EQ(Values(281), (std::vector<LONG>{1, 2, 200, 201}));
    const std::vector<std::string> names = Names(282);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2], "Vivid");
    EXPECT_EQ(names[3], "Soft");
    EXPECT_EQ(ItemText(QDV_wdmFavoriteName), "mine");
    EXPECT_EQ(Settings(), before);
    // The modes are taken with adjustment off too.
    Set(QDV_qdmAdjustMode, 1);
    EXPECT_EQ(Values(281), (std::vector<LONG>{1, 2, 200, 201}));
    EXPECT_EQ(Get(QDV_qdmAdjustMode), 1u);
}

// Without working memory the favourites' names are not made up: the answer is -1.
TEST_F(ColourCapsTest, MatchingModeNamesWithoutWorkingMemoryAnswerMinusOne) {
    // The model has no modes of its own: the favourite's buffer is the first allocation.
    std::string model = testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM");
    ASSERT_TRUE(testkit::DropSetting(model, "QDV_qdmColorMatchingMode"));
    WriteFile(DriverFolder() + u"VDLXDEMO.VDM", model);
    OpenWith();
    StoreFavourites({"Vivid"});
    EXPECT_EQ(Values(281, ApiCapsMatchingModes), std::vector<LONG>{200});
    char slot[64];
    memset(slot, '#', sizeof slot);
    {
        // The settings INI judged in a run of reads before: its reads in the run then
        // take no memory of their own.
        CmnReadRun run;
        ASSERT_EQ(ApiGetFavouriteCount(ctx_), 1);
        plattest::FailAllocationAfter(1);
        EXPECT_EQ(ApiCapsMatchingModeNames(ctx_, 282, slot), -1);
        plattest::FailAllocationAfter(0);
    }
    EXPECT_EQ(slot[0], '#');
    EXPECT_EQ(ApiCapsMatchingModeNames(ctx_, 282, slot), 1);
    EXPECT_STREQ(slot, "Vivid");
}

}  // namespace
