// The print-quality statuses through the status engine, in this process: the quality
// macros with the user's stored quality entries, and toner saving.
#include "tests/settingsapi/colour_fixture.h"
#include "tests/settingsapi/status_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::ClearControls;
using apitest::Rec32;
using apitest::ShowOn;

constexpr WORD kPrintQualityPage = 1006, kUserOthersPage = 1029, kSomePage = 1002;

// A record of the quality macros.
Rec32 Macros(DWORD print, DWORD balance, DWORD user, DWORD on) {
    Rec32 r(1);
    r.at(4, print).at(8, balance).at(12, user).at(28, on);
    return r;
}

class QualityStatusTest : public apitest::StatusTest {
protected:
    void SetUp() override {
        StatusTest::SetUp();
        WriteModel({}, apitest::kQualitySettings);
        // The first stored quality entry, in the printer's settings folder: the handle's
        // opening makes entry 128 of the current settings beside it.
        SettingsContext* ctx = OpenInProcess();
        ASSERT_NE(ctx, nullptr);
        WCHAR folder[CMN_PATH_CCH] = {};
        ASSERT_TRUE(CmnGetSettingsFolder(folder, CMN_PATH_CCH, ctx));
        folder_ = std::u16string(folder) + u"\\";
        MakeDirs(folder);
        StgSetItemValue(ctx, QDV_qdmUserPrintMacro, 32);
        StgSetItemValue(ctx, QDV_qdmPrintMacro, 2);
        ASSERT_TRUE(PrsSaveSettingsIni(printer_, (folder_ + u"q0.qsr").c_str(), PRS_QUALITY, ctx));
        SetIni(CmnGetSettingsIniPath(ctx), u"P1", u"QualityList0", folder_ + u"q0.qsr");
        SetIni(CmnGetSettingsIniPath(ctx), u"P1", u"QualityCount", u"1");
    }
    std::u16string folder_;
};

// The current settings become entry 128, whether or not the user macro is offered.
TEST_F(QualityStatusTest, CurrentSettingsAsUserMacroAreSavedAsEntry128) {
    ASSERT_NE(Open(), nullptr);
    ClearControls(ctx_);
    ASSERT_FALSE(ApiIsItemAvailable(ctx_, QDV_qdmUserPrintMacro));
    const std::u16string entry128 = folder_ + u"qy.qsr";
    ASSERT_EQ(Ini(CmnGetSettingsIniPath(ctx_), u"P1", u"QualityList128"), entry128);
    ASSERT_FALSE((GetFileAttributesW(entry128.c_str()) != INVALID_FILE_ATTRIBUTES));
    PutItem(QDV_qdmPrintMacro, 1);
    Rec32 current = Macros(0, 0, 160, 1);
    ASSERT_EQ(Set(262, current), 0) << ApiGetLastError(ctx_);
    EXPECT_TRUE((GetFileAttributesW(entry128.c_str()) != INVALID_FILE_ATTRIBUTES));
    EXPECT_EQ(Item(QDV_qdmUseUserMacro), 1u);
    EXPECT_EQ(Item(QDV_qdmUserPrintMacro), 160u);
    EXPECT_EQ(Item(QDV_qdmPrintMacro), 1u);
    // A stored entry needs the user macro on a page.
    Rec32 stored = Macros(0, 0, 32, 1);
    EXPECT_EQ(Refused(262, stored), API_ERROR_REFUSED);
    ASSERT_TRUE(ShowOn(ctx_, kSomePage, {QDV_qdmUserPrintMacro}));
    ASSERT_EQ(Set(262, stored), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmPrintMacro), 2u) << "entry 0 was not applied";
    EXPECT_EQ(Item(QDV_qdmUserPrintMacro), 32u);
    Rec32 unknown = Macros(0, 0, 35, 1);
    EXPECT_EQ(Refused(262, unknown), API_ERROR_REFUSED);
}

TEST_F(QualityStatusTest, ModelMacrosWithTheSwitchOff) {
    ASSERT_NE(Open(), nullptr);
    PutItem(QDV_qdmUseUserMacro, 1);
    Rec32 model = Macros(1, 17, 0, 0);
    ASSERT_EQ(Set(262, model), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmUseUserMacro), 0u);
    EXPECT_EQ(Item(QDV_qdmPrintMacro), 1u);
    EXPECT_EQ(Item(QDV_qdmBalanceMacro), 17u);
    Rec32 back;
    ASSERT_EQ(Read(262, back), 32);
    EXPECT_EQ(back.get(4), 1u);
    EXPECT_EQ(back.get(8), 17u);
    EXPECT_EQ(back.get(28), 0u);
    const Rec32 refused[] = {Macros(5, 17, 0, 0), Macros(1, 18, 0, 0), Macros(1, 32, 0, 0)};
    for (Rec32 r : refused) EXPECT_EQ(Refused(262, r), API_ERROR_REFUSED) << r.get(4) << " " << r.get(8);
}

// Without print macros of the model, a user's entry makes the balance macro the
// entry's, and the switch reads off unless the entry is the current settings.
TEST_F(QualityStatusTest, BalanceMacroAloneTakesTheUsersEntry) {
    WriteModel({{"*QDV_qdmPrintMacro QDMPRINTMACRO_0: \"\"", ""},
                {"*QDV_qdmPrintMacro QDMPRINTMACRO_1: \"\"", ""},
                {"*QDV_qdmPrintMacro QDMPRINTMACRO_2: \"\"", ""},
                {"*DefaultQDV_qdmPrintMacro: QDMPRINTMACRO_0", ""}},
               apitest::kQualitySettings);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(ShowOn(ctx_, kSomePage, {QDV_qdmUserPrintMacro}));
    Rec32 entry = Macros(0, 0, 32, 1);
    // The handler's own work, before the model's rules look at the balance macro 32,
    // which no model lists.
    ASSERT_EQ(ApiFindStatusRecord(262)->set(ctx_, 262, entry.bytes, nullptr, 0), 1);
    EXPECT_EQ(Item(QDV_qdmBalanceMacro), 32u);
    ASSERT_EQ(Set(262, entry), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmUseUserMacro), 1u);
    Rec32 back;
    ASSERT_EQ(Read(262, back), 32);
    EXPECT_EQ(back.get(12), 32u);
    EXPECT_EQ(back.get(28), 0u);
    Rec32 current = Macros(0, 0, 160, 1);
    ASSERT_EQ(Set(262, current), 0) << ApiGetLastError(ctx_);
    ASSERT_EQ(Read(262, back), 32);
    EXPECT_EQ(back.get(28), 1u);
}

TEST_F(QualityStatusTest, TonerSaveNeedsItsSwitchOnAPage) {
    ASSERT_NE(Open(), nullptr);
    // No page shows the switch: not even the current level is taken.
    ClearControls(ctx_);
    Rec32 current(1);
    current.at(4, 0).at(28, 1);
    PutItem(QDV_qdmTonerSave, 0);
    EXPECT_EQ(Refused(264, current), API_ERROR_REFUSED);
    Rec32 on(1);
    on.at(4, 1).at(28, 1);
    EXPECT_EQ(Refused(264, on), API_ERROR_REFUSED);
    // On the page of the user's own settings only with the user's colour.
    ASSERT_TRUE(ShowOn(ctx_, kUserOthersPage, {QDV_qdmFuncSelectTonerSave}));
    EXPECT_EQ(Refused(264, on), API_ERROR_USER_MACRO);
    PutItem(QDV_qdmUseUserMacro, 1);
    PutItem(QDV_qdmUserPrintMacro, 160);
    // One level is offered, the current one: another is refused even where valid, by
    // the set itself.
    PutItem(QDV_qdmTonerSave, 0);
    EXPECT_EQ(Refused(264, on), API_ERROR_REFUSED);
    EXPECT_EQ(ApiFindStatusRecord(264)->set(ctx_, 264, on.bytes, nullptr, 0), -1);
    EXPECT_EQ(Item(QDV_qdmTonerSave), 0u);
    ASSERT_EQ(Set(264, current), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmFuncSelectTonerSave), 1u);
    Rec32 back;
    ASSERT_EQ(Read(264, back), 32);
    EXPECT_EQ(back.get(4), 0u);
    EXPECT_EQ(back.get(28), 1u);
    Rec32 off(1);
    off.at(4, 7);
    ASSERT_EQ(Set(264, off), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmFuncSelectTonerSave), 0u);
}

TEST_F(QualityStatusTest, TonerSaveLevelOnThePrintQualityPage) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(ShowOn(ctx_, kPrintQualityPage, {QDV_qdmFuncSelectTonerSave, QDV_qdmTonerSave}));
    PutItem(QDV_qdmTonerSave, 0);
    Rec32 on(1);
    on.at(4, 1).at(28, 1);
    ASSERT_EQ(Set(264, on), 0) << ApiGetLastError(ctx_);
    EXPECT_EQ(Item(QDV_qdmTonerSave), 1u);
    EXPECT_EQ(Item(QDV_qdmFuncSelectTonerSave), 1u);
    Rec32 bad(1);
    bad.at(4, 2).at(28, 1);
    EXPECT_EQ(Refused(264, bad), API_ERROR_REFUSED);
}

}  // namespace
