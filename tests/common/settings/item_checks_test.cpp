// Checks of single items: characters of text items, tray-valued items, the dialog
// control of an item, custom functions, and the print-notification capabilities
// read from the system folder's "Quelt.dll".
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/common/settings/settings_fixture.h"

namespace {

TEST(ItemChecks, TextCharactersOfTheTwoModes) {
    ASSERT_FALSE(StgIsGlobalFeatureOn(2));  // 7-bit text in this build
    const struct {
        WORD ch;
        int mode1, mode2;
    } cases[] = {
        {u'a', 1, 1}, {u' ', 1, 1}, {u'~', 1, 1}, {u':', 0, 1}, {u'"', 0, 1}, {8, 1, 1},
        {31, 0, 0},   {0, 0, 0},    {127, 0, 0},  {0xe9, 0, 0}, {0x3042, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StgIsAllowedTextChar(c.ch, 1), c.mode1) << c.ch;
        EXPECT_EQ(StgIsAllowedTextChar(c.ch, 2), c.mode2) << c.ch;
        EXPECT_EQ(StgIsAllowedTextChar(c.ch, 0), 0) << c.ch;
        EXPECT_EQ(StgIsAllowedTextChar(c.ch, 3), 0) << c.ch;
    }
}

TEST(ItemChecks, TrayItemsAndDialogLinks) {
    for (WORD id : {13, 123, 125, 127, 342, 346, 408, 918, 923, 997, 998, 999, 1003, 1005, 1006, 1007, 1008, 1009,
                    1120, 1124, 1128, 1132, 1136, 1140, 1144, 1148, 1152, 1156, 10276, 10277, 10278, 10279, 10280,
                    10288})
        EXPECT_EQ(StgIsTrayItem(id), 1) << id;
    for (WORD id : {0, 8, 12, 14, 124, 1004, 1121, 10281, 10287, 10289})
        EXPECT_EQ(StgIsTrayItem(id), 0) << id;

    const ItemGroupLink* link = StgFindItemGroupLink(128);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->dialog, 1038);
    EXPECT_EQ(link->control, 2633);
    link = StgFindItemGroupLink(37);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->dialog, 1001);
    EXPECT_EQ(StgFindItemGroupLink(9), nullptr);
    // Every row is found by its item (the first row of an item wins), and no other id
    // of the whole id range finds one.
    const ItemGroupLink* rows = TblItemGroupLinks();
    for (DWORD id = 0; id <= 0xffff; ++id) {
        const ItemGroupLink* first = nullptr;
        for (int i = 0; i < TblItemGroupLinkCount() && !first; ++i)
            if (rows[i].item == id) first = &rows[i];
        EXPECT_EQ(StgFindItemGroupLink(WORD(id)), first) << id;
    }
}

class ItemContextTest : public settingstest::ContextTest {};

TEST_F(ItemContextTest, CustomFunctionsAndQueriedItems) {
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    StgSetQueriedItem(99, 1461, 1, ctx);
    StgSetQueriedItem(0, 1492, 1, ctx);
    EXPECT_EQ(StgGetItemValue(ctx, 1461, nullptr), 1u);
    EXPECT_EQ(StgGetCustomFuncValue(ctx, 1461), 1u);
    EXPECT_EQ(StgGetCustomFuncValue(ctx, 1492), 1u);
    EXPECT_EQ(StgGetCustomFuncValue(ctx, 1462), 0u);
    StgSetItemValue(ctx, 1493, 5);
    EXPECT_EQ(StgGetCustomFuncValue(ctx, 1493), 0u);
    EXPECT_EQ(StgEnsureModulesLoaded(ctx), 1);
}

constexpr char16_t kSystemQuelt[] = u"C:\\Windows\\system32\\Quelt.dll";

// The stand-in of the system folder's print-notification module, reading its
// answers from the registry as the notification service's installer leaves them.
class PrintNotificationTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        Reset();
    }
    // The four items are single bits: 1 is the mark of an item left alone where the
    // answers would write 0.
    void Reset() {
        for (WORD id : {562, 563, 530, 531}) StgSetItemValue(ctx_, id, 1);
    }
    void Install() {
        MakeDirs(u"C:\\Windows\\system32");
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/Quelt.dll", Host(kSystemQuelt), ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    void SetDword(HKEY root, const std::u16string& name, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, u"SOFTWARE\\QUARN\\PrintNotification", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    std::vector<uint64_t> Items() {
        std::vector<uint64_t> v;
        for (WORD id : {562, 563, 530, 531}) v.push_back(StgGetItemValue(ctx_, id, nullptr));
        return v;
    }
    SettingsContext* ctx_ = nullptr;
};

TEST_F(PrintNotificationTest, CapabilitiesAndValuesFillTheirItems) {
    Install();
    SetDword(HKEY_LOCAL_MACHINE, CmnGetPrinterName(ctx_), 3);
    SetDword(HKEY_CURRENT_USER, u"NotifyFlags", 1);
    StgReadPrintNotificationCaps(ctx_, 0);
    EXPECT_EQ(Items(), (std::vector<uint64_t>{1, 1, 1, 0}));

    // Flag bit 0 reads the capabilities only.
    SetDword(HKEY_LOCAL_MACHINE, CmnGetPrinterName(ctx_), 2);
    SetDword(HKEY_CURRENT_USER, u"NotifyFlags", 2);
    StgReadPrintNotificationCaps(ctx_, 1);
    EXPECT_EQ(Items(), (std::vector<uint64_t>{0, 1, 1, 0}));
    StgReadPrintNotificationCaps(ctx_, 0);
    EXPECT_EQ(Items(), (std::vector<uint64_t>{0, 1, 0, 1}));
    EXPECT_EQ(GetModuleHandleW(kSystemQuelt), nullptr) << "the module stays loaded";
}

// Without the user's choice the capabilities still count and 530/531 stay.
TEST_F(PrintNotificationTest, AValueThatCannotBeReadLeavesTheChoiceAlone) {
    Install();
    SetDword(HKEY_LOCAL_MACHINE, CmnGetPrinterName(ctx_), 1);
    StgSetItemValue(ctx_, 530, 0);
    StgReadPrintNotificationCaps(ctx_, 0);
    EXPECT_EQ(Items(), (std::vector<uint64_t>{1, 0, 0, 1}));
}

TEST_F(PrintNotificationTest, MissingModuleExportOrPrinterMeansNotSupported) {
    // No module in the system folder.
    StgReadPrintNotificationCaps(ctx_, 0);
    EXPECT_EQ(Items(), (std::vector<uint64_t>{0, 0, 1, 1}));

    Install();
    SetDword(HKEY_CURRENT_USER, u"NotifyFlags", 0);
    // A printer the service does not know.
    Reset();
    StgReadPrintNotificationCaps(ctx_, 0);
    EXPECT_EQ(Items(), (std::vector<uint64_t>{0, 0, 1, 1}));

    // Either export missing.
    SetDword(HKEY_LOCAL_MACHINE, CmnGetPrinterName(ctx_), 3);
    for (const char* missing : {"TolGetPrintNotificationValue", "TolGetPrintNotificationCapability"}) {
        SCOPED_TRACE(missing);
        plattest::HideExport(kSystemQuelt, missing);
        Reset();
        StgReadPrintNotificationCaps(ctx_, 0);
        EXPECT_EQ(Items(), (std::vector<uint64_t>{0, 0, 1, 1}));
        plattest::ShowAllExports();
    }
    Reset();
    StgReadPrintNotificationCaps(ctx_, 0);
    EXPECT_EQ(Items(), (std::vector<uint64_t>{1, 1, 0, 0}));
}

}  // namespace
