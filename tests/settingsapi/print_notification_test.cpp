// The print-notification capabilities and the user's choice, read from the
// system folder's "Quelt.dll" when the driver API asks for them.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/common/settings/settings_fixture.h"

namespace {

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
