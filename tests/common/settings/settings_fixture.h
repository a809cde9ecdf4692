// Settings contexts opened on printers of the spooler stand-in.
#pragma once

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "tests/common/printer_fixture.h"

namespace settingstest {

class ContextTest : public commontest::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        CmnResetSystemCachesForTest();
        CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
        StgSetConversionSwitch(0);
        StgFlushContextCache(1);
        MdlFreeModelCache();
        plattest::SetTickCount(100000);
        printer_ = AddPrinter(u"P1");
    }
    void TearDown() override {
        for (SettingsContext* ctx : open_) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        open_.clear();
        StgFlushContextCache(1);
        MdlFreeModelCache();
        CmnSetFlavourForTest(CMN_FLAVOUR_SETTINGS);
        StgSetConversionSwitch(0);
        CmnResetSystemCachesForTest();
        PrinterTest::TearDown();
    }

    // Opens a context that the test releases itself (or that TearDown destroys).
    SettingsContext* Open(DWORD flags = 0, DWORD mode = STG_MODE_DRIVER_API, HANDLE printer = nullptr,
                          DWORD requestWord = 0) {
        HANDLE h = printer ? printer : printer_;
        return StgCreateSettingsContext(h, h, nullptr, flags, mode, requestWord, nullptr);
    }
    // Opens a context destroyed when the test ends.
    SettingsContext* Keep(DWORD flags = 0, DWORD mode = STG_MODE_DRIVER_API) {
        SettingsContext* ctx = Open(flags, mode);
        if (ctx) open_.push_back(ctx);
        return ctx;
    }

    HANDLE printer_ = nullptr;
    std::vector<SettingsContext*> open_;
};

}  // namespace settingstest
