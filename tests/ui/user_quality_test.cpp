// User quality settings and the user colour sheet as a user meets them: the colour
// pages following the adjusted object, the list of user settings of page 1006 with
// its save button, and the commands that select and save a user setting.
#include <string>

#include "common/persist/persist.h"
#include "common/persist/prs_user_lists.h"
#include "common/system/system.h"
#include "tests/ui/page_fixture.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/dialogs/dlg_user_quality.h"
#include "ui/engine/ui_binding.h"
#include "ui/engine/ui_page_refresh.h"
#include "ui/engine/ui_settings.h"

namespace {

// The settings of page 1006 that the demo printer does not describe.
constexpr const char* kUserSettingsModel = R"(*% ---- User quality settings ----
*OpenUI *QDV_qdmUseUserMacro: Boolean
*QDV_qdmUseUserMacro True: ""
*QDV_qdmUseUserMacro False: ""
*DefaultQDV_qdmUseUserMacro: False
*CloseUI
*OpenUI *QDV_qdmUserPrintMacro: PickOne
*QDV_qdmUserPrintMacro QDMUSERPRINTMACRO_32: ""
*QDV_qdmUserPrintMacro QDMUSERPRINTMACRO_33: ""
*QDV_qdmUserPrintMacro QDMUSERPRINTMACRO_34: ""
*QDV_qdmUserPrintMacro QDMUSERPRINTMACRO_35: ""
*DefaultQDV_qdmUserPrintMacro: QDMUSERPRINTMACRO_32
*CloseUI
)";

constexpr WORD kBrightness = 138;

class UserQualityTest : public uitest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        const std::string marker = "*% Options and rules added to this printer go above this line";
        // The demo keeps no user settings and greys their box and list; this printer keeps some.
        std::string model = DemoModelWith(marker, kUserSettingsModel + marker);
        const std::string greyed =
            "*OpenUI *QDV_qdmUseUserMacro: TypeUnknown\r\n*CloseUI\r\n"
            "*Exclusive: { QDV_qdmUseUserMacro NULL NoUserQualitySettings NULL NULL NULL NULL NULL }\r\n"
            "*OpenUI *QDV_qdmUserPrintMacro: TypeUnknown\r\n*CloseUI\r\n"
            "*Exclusive: { QDV_qdmUserPrintMacro NULL NoUserQualitySettings NULL NULL NULL NULL NULL }\r\n";
        ASSERT_NE(model.find(greyed), std::string::npos);
        model.erase(model.find(greyed), greyed.size());
        WriteModel(model);
        ExtSetModuleTableForTest(nullptr, 0);
        UiSetCommonServices();
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        UiBindDialogTable(ctx_, nullptr);
        WCHAR folder[CMN_PATH_CCH] = {};
        ASSERT_NE(CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx_), 0u);
        folder_ = folder;
        if (folder_.back() != u'\\') folder_ += u'\\';
        CreateDirectoryW(folder_.c_str(), nullptr);
        plattest::ClearUserLogs();
    }
    void TearDown() override {
        CmnSetUiServices(nullptr);
        PageTest::TearDown();
    }
    uint64_t Get(WORD id) { return StgGetItemValue(ctx_, id, nullptr); }
    void Set(WORD id, uint64_t value) { StgSetItemValue(ctx_, id, value); }
    std::u16string ListValue(const std::u16string& key) {
        WCHAR out[CMN_PATH_CCH] = {};
        CmnIniGetString(PrsGetListSection(ctx_), key.c_str(), u"", out, CMN_PATH_CCH, CmnGetSettingsIniPath(ctx_));
        return out;
    }
    // Quality list n in its own file, holding the brightness.
    std::u16string QualityList(int n, uint64_t brightness, const std::u16string& name) {
        std::u16string path = folder_ + u"quality" + testkit::Utf16(std::to_string(n)) + u".qsr";
        uint64_t kept = Get(kBrightness);
        Set(kBrightness, brightness);
        EXPECT_TRUE(PrsSaveSettingsIni(ctx_->printer, path.c_str(), PRS_QUALITY, ctx_));
        Set(kBrightness, kept);
        std::u16string key = u"QualityList" + testkit::Utf16(std::to_string(n));
        LPCWSTR ini = CmnGetSettingsIniPath(ctx_);
        CmnIniWriteString(PrsGetListSection(ctx_), key.c_str(), path.c_str(), ini);
        CmnIniWriteString(PrsGetListSection(ctx_), (key + u"Name").c_str(), name.c_str(), ini);
        CmnIniWriteString(PrsGetListSection(ctx_), u"QualityCount", u"4", ini);
        return path;
    }
    uint64_t BrightnessIn(const std::u16string& path) {
        return uint64_t(CmnIniGetInt(PrsGetListSection(ctx_), u"qdmBrightness", -1, path.c_str()));
    }
    const ItemDescriptor* BoundItem(WORD dialog, WORD control) {
        ControlRecord* record = Control(ctx_, dialog, control);
        return record ? static_cast<const ItemDescriptor*>(record->item) : nullptr;
    }
    const KindDataColourSample* Sample() {
        ControlRecord* sample = Control(ctx_, 1038, 2249);
        return sample ? static_cast<const KindDataColourSample*>(sample->kindData) : nullptr;
    }
    // Page 1006 laid out and shown, as the sheet shows it.
    HWND OpenQualityPage() {
        HWND page = MakePage(ctx_, 1006);
        if (page) ShowWindow(page, SW_SHOW);
        plattest::PumpMessages();
        return page;
    }
    void InitColourPage() {
        DlgColorModuleHook(ctx_, StgFindDialog(ctx_, 1021), nullptr, WM_INITDIALOG, 0, 0, nullptr);
    }

    SettingsContext* ctx_ = nullptr;
    std::u16string folder_;
};

// The colour pages show the settings of the object the adjustments are made for, the
// sample included, and every control shown anew is marked for the refresh.
TEST_F(UserQualityTest, TheColourPagesFollowTheAdjustedObject) {
    struct Case {
        uint64_t mode, object;
        WORD brightness, dither, selector;
        WORD sample[6];
    } cases[] = {
        {0, 2, 138, 137, 133, {138, 139, 140, 141, 142, 143}},
        {1, 0, 970, 967, 961, {970, 973, 976, 979, 982, 985}},
        {1, 1, 971, 968, 962, {971, 974, 977, 980, 983, 986}},
        {1, 2, 972, 969, 963, {972, 975, 978, 981, 984, 987}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " object " << c.object);
        Set(QDV_qdmAdjustMode, c.mode);
        Set(QDV_qdmAdjustObject, c.object);
        UiClearItemMarks(ctx_);
        InitColourPage();
        for (WORD control : {2264, 2263}) {
            ASSERT_NE(BoundItem(1038, control), nullptr);
            EXPECT_EQ(BoundItem(1038, control)->id, c.brightness);
        }
        EXPECT_EQ(BoundItem(1021, 2258)->id, c.dither);
        EXPECT_EQ(BoundItem(4010, 2256)->id, c.selector);
        EXPECT_EQ(Control(ctx_, 4010, 2256)->symbolKey, int16_t(StgFindItem(ctx_, c.selector)->symbolKey));
        ASSERT_NE(Sample(), nullptr);
        EXPECT_EQ(Sample()->code, 1);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(Sample()->ids[k], c.sample[k]) << k;
        EXPECT_TRUE(UiItemMarked(StgFindItem(ctx_, c.brightness)));
        EXPECT_TRUE(UiItemMarked(StgFindItem(ctx_, c.sample[5])));
    }
    // The columns keep copies of their own: showing text again leaves the image copy.
    Set(QDV_qdmAdjustMode, 1);
    Set(QDV_qdmAdjustObject, 2);
    InitColourPage();
    const KindDataColourSample* image = Sample();
    Set(QDV_qdmAdjustObject, 0);
    InitColourPage();
    EXPECT_NE(Sample(), image);
    EXPECT_EQ(image->ids[0], 972);
}

// The sample's picture follows the values of the object it shows.
TEST_F(UserQualityTest, TheSampleShowsTheValuesOfTheAdjustedObject) {
    Set(QDV_qdmAdjustMode, 1);
    Set(QDV_qdmAdjustObject, 2);
    Set(972, 90);
    Set(138, 10);
    InitColourPage();
    EXPECT_EQ(StgGetItemValue(ctx_, Sample()->ids[0], nullptr), 90u);
}

TEST_F(UserQualityTest, TheIntentListFollowsTheMatchingTypeAndObject) {
    struct Case {
        uint64_t mode, type, object;
        WORD intent;
    } cases[] = {
        {1, 0, 2, 132}, {1, 1, 0, 958}, {1, 2, 2, 960}, {0, 1, 2, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.type << "/" << c.object);
        Set(QDV_qdmAdjustMode, c.mode);
        Set(QDV_qdmICMType, c.type);
        Set(QDV_qdmAdjustObject, c.object);
        EXPECT_EQ(DlgColorModuleCommand(ctx_, 109, nullptr), 1);
        if (c.mode == 0) {
            DlgColorModuleCommand(ctx_, 108, nullptr);
        }
        EXPECT_EQ(BoundItem(1021, 2574)->id, c.intent);
        EXPECT_EQ(BoundItem(4010, 2574)->id, c.intent);
    }
}

// Commands 310 and 325 act only on a stored user setting (32-39): 310 selects and, when
// user settings are on, applies it; 325 saves the settings into it.
TEST_F(UserQualityTest, CommandsActOnlyOnAStoredUserSetting) {
    std::u16string list2 = QualityList(2, 40, u"Bright");
    HWND page = OpenQualityPage();
    ASSERT_NE(page, nullptr);
    HWND list = GetDlgItem(page, 2134);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);

    Set(QDV_qdmUseUserMacro, 1);
    Set(QDV_qdmUserPrintMacro, 40);
    Set(kBrightness, 20);
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    EXPECT_EQ(DlgColorModuleCommand(ctx_, 310, nullptr), 1);
    EXPECT_EQ(DlgColorModuleCommand(ctx_, 325, nullptr), 1);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Get(kBrightness), 20u);
    EXPECT_EQ(BrightnessIn(list2), 40u);

    Set(QDV_qdmUserPrintMacro, 34);
    EXPECT_EQ(DlgColorModuleCommand(ctx_, 310, nullptr), 1);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Get(kBrightness), 40u);

    // The user setting's own file holds the switches it was saved with.
    Set(QDV_qdmUseUserMacro, 1);
    Set(QDV_qdmUserPrintMacro, 34);
    Set(kBrightness, 30);
    EXPECT_EQ(DlgColorModuleCommand(ctx_, 325, nullptr), 1);
    EXPECT_EQ(BrightnessIn(list2), 30u);

    // With user settings off, the setting is selected but neither applied nor saved.
    Set(QDV_qdmUseUserMacro, 0);
    Set(kBrightness, 40);
    EXPECT_EQ(DlgColorModuleCommand(ctx_, 310, nullptr), 1);
    EXPECT_EQ(DlgColorModuleCommand(ctx_, 325, nullptr), 1);
    EXPECT_EQ(Get(kBrightness), 40u);
    EXPECT_EQ(BrightnessIn(list2), 30u);
    EXPECT_EQ(DlgColorModuleCommand(ctx_, 999, nullptr), 0);
    DestroyWindow(page);
}

// Choosing an entry of the list applies that user setting.
TEST_F(UserQualityTest, ChoosingAUserSettingAppliesIt) {
    QualityList(1, 31, u"Photo");
    QualityList(3, 43, u"Text");
    HWND page = OpenQualityPage();
    HWND list = GetDlgItem(page, 2134);
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
    for (auto [entry, brightness] : {std::pair{3, 43u}, std::pair{1, 31u}}) {
        ASSERT_TRUE(plattest::PickList(list, entry));
        EXPECT_EQ(Get(kBrightness), brightness);
        EXPECT_EQ(UiGetControlValue(ctx_, Control(ctx_, 1006, 2134)),
                  uint64_t(SendMessageW(list, LB_GETITEMDATA, WPARAM(entry), 0)));
    }
    DestroyWindow(page);
}

// Ticking the box applies the user setting chosen in the list.
TEST_F(UserQualityTest, TickingTheBoxAppliesTheChosenUserSetting) {
    QualityList(1, 31, u"Photo");
    HWND page = OpenQualityPage();
    ASSERT_TRUE(plattest::PickList(GetDlgItem(page, 2134), 1));
    Set(kBrightness, 5);
    ASSERT_TRUE(plattest::Click(GetDlgItem(page, 2133)));
    EXPECT_EQ(Get(kBrightness), 31u);
    EXPECT_EQ(Get(QDV_qdmUseUserMacro), 1u);
    DestroyWindow(page);
}

// The module's answers to dialog messages: the name edit takes the focus after a
// refused change, the user settings' entries are twice as tall, the density type
// starts without a choice.
TEST_F(UserQualityTest, TheHookFocusesTheNameAndMeasuresTheUserSettings) {
    HWND focused = nullptr;
    RunDialog(ctx_, 1033, [&](HWND dialog, int) {
        SetFocus(GetDlgItem(dialog, 1));
        SendMessageW(dialog, WM_APP + 7, 0, 0);
        focused = GetFocus();
        EXPECT_EQ(focused, GetDlgItem(dialog, 2455));
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_NE(focused, nullptr);
    MEASUREITEMSTRUCT measure{};
    measure.CtlID = 2134;
    measure.itemHeight = 21;
    EXPECT_EQ(DlgColorModuleHook(nullptr, nullptr, nullptr, WM_MEASUREITEM, 2134, LPARAM(&measure), nullptr), 1);
    EXPECT_EQ(measure.itemHeight, 42u);
    measure.CtlID = 2135;
    EXPECT_EQ(DlgColorModuleHook(nullptr, nullptr, nullptr, WM_MEASUREITEM, 2135, LPARAM(&measure), nullptr), 0);
}

// The save button names the chosen setting in dialog 1033; the icon chosen there
// decides which user setting the settings are saved as.
TEST_F(UserQualityTest, TheSaveButtonSavesAsTheSettingOfTheChosenIcon) {
    std::u16string list2 = QualityList(2, 50, u"Old name");
    QualityList(0, 10, u"Start");
    HWND page = OpenQualityPage();
    HWND list = GetDlgItem(page, 2134);
    plattest::PickList(list, 0);
    Set(kBrightness, 77);
    int step = 0;
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        if (e.kind != 0 || step++ > 0) return;
        SetDlgItemTextW(e.dialog, 2455, u"Evening");
        StgSetValueCode(ctx_, QDV_wdmUserSetType, 6139);
        SendMessageW(e.dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(2136, BN_CLICKED), LPARAM(GetDlgItem(page, 2136)));
    plattest::SetIdleHook({});
    EXPECT_EQ(step, 1);
    EXPECT_EQ(UiGetControlValue(ctx_, Control(ctx_, 1006, 2134)), 137u);
    EXPECT_EQ(BrightnessIn(list2), 10u);  // the chosen setting was the start
    EXPECT_EQ(ListValue(u"QualityList2Name"), u"Evening");
    DestroyWindow(page);
}

TEST_F(UserQualityTest, CancelInTheSaveDialogSavesNothing) {
    std::u16string list2 = QualityList(2, 50, u"Old name");
    HWND page = OpenQualityPage();
    plattest::PickList(GetDlgItem(page, 2134), 2);
    plattest::SetIdleHook([&](const plattest::IdleEvent& e) {
        if (e.kind != 0) return;
        StgSetValueCode(ctx_, QDV_wdmUserSetType, 6139);
        SendMessageW(e.dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(2136, BN_CLICKED), LPARAM(GetDlgItem(page, 2136)));
    plattest::SetIdleHook({});
    EXPECT_EQ(ListValue(u"QualityList2Name"), u"Old name");
    EXPECT_EQ(BrightnessIn(list2), 50u);
    DestroyWindow(page);
}

}  // namespace
