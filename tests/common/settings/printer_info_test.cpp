// Printer information: the spooler's two-call fetch and the caches of the state.
#include <string>

#include "tests/common/settings/settings_fixture.h"

namespace {

class PrinterInfoTest : public settingstest::ContextTest {};

TEST_F(PrinterInfoTest, FetchGivesASelfContainedBlock) {
    auto* info = static_cast<PRINTER_INFO_2W*>(StgGetPrinterInfo(printer_, 2));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::u16string(info->pPrinterName), u"P1");
    EXPECT_EQ(std::u16string(info->pDriverName), commontest::kDriver);
    StgFree(info);
    auto* driver = static_cast<DRIVER_INFO_3W*>(StgGetPrinterDriverInfo(printer_, 3));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(std::u16string(driver->pDriverPath), DriverFolder() + u"vdlxgr.dll");
    StgFree(driver);
    EXPECT_EQ(StgGetPrinterInfo(nullptr, 2), nullptr);
    EXPECT_EQ(StgGetPrinterDriverInfo(reinterpret_cast<HANDLE>(0x1234), 3), nullptr);
}

TEST_F(PrinterInfoTest, NoMemoryForTheBlockGivesNullAndLeavesNothing) {
    long before = plattest::LiveHeapBlocks();
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(StgGetPrinterInfo(printer_, 2), nullptr);
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(plattest::LiveHeapBlocks(), before);
}

TEST_F(PrinterInfoTest, ServedAndBidiTestsAreCachedPerContext) {
    HANDLE served = AddPrinter(u"Far", u"server", PRINTER_ATTRIBUTE_ENABLE_BIDI);
    SettingsContext* ctx = Open(0, STG_MODE_DRIVER_API, served);
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(StgIsServedPrinter(ctx));
    EXPECT_TRUE(StgIsBidiEnabledPrinter(ctx));
    EXPECT_TRUE(StgIsServedPrinterHandle(served));
    // The answers stay those of the first fetch.
    ctx->printer = printer_;
    EXPECT_TRUE(StgIsServedPrinter(ctx));
    EXPECT_TRUE(StgIsBidiEnabledPrinter(ctx));
    StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    SettingsContext* local = Keep();
    EXPECT_FALSE(StgIsServedPrinter(local));
    EXPECT_FALSE(StgIsBidiEnabledPrinter(local));
    EXPECT_FALSE(StgIsServedPrinterHandle(printer_));
}

TEST_F(PrinterInfoTest, UnreadablePrinterCountsAsLocalAndNameless) {
    SettingsState state{};
    SettingsContext ctx{};
    ctx.state = &state;
    EXPECT_FALSE(StgIsServedPrinter(&ctx));
    EXPECT_EQ(state.servedCache, 2u);
    EXPECT_FALSE(StgIsBidiEnabledPrinter(&ctx));
    StgCachePrinterInfo(nullptr, &ctx);
    EXPECT_EQ(state.printerName[0], 0);
}

TEST_F(PrinterInfoTest, CachedNamesAreNotReplaced) {
    SettingsState state{};
    SettingsContext ctx{};
    ctx.state = &state;
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"First");
    info.pDriverName = const_cast<LPWSTR>(u"Driver");
    info.Attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI;
    StgCachePrinterInfo(&info, &ctx);
    info.pPrinterName = const_cast<LPWSTR>(u"Second");
    info.Attributes = 0;
    StgCachePrinterInfo(&info, &ctx);
    EXPECT_EQ(std::u16string(state.printerName), u"First");
    EXPECT_EQ(state.attributes, DWORD(PRINTER_ATTRIBUTE_ENABLE_BIDI));
    std::u16string longName(100, u'd');
    SettingsState fresh{};
    ctx.state = &fresh;
    info.pDriverName = longName.data();
    StgCachePrinterInfo(&info, &ctx);
    EXPECT_EQ(std::u16string(fresh.driverName), std::u16string(64, u'd'));  // cut to its buffer
}

}  // namespace
