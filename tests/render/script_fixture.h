// A printer of the graphics module's copy of the common library with a settings
// context, for the job-header script tests: the demo model or a small model of
// the test's own, scripts run to text, and text blocks written to a recording
// stream consumer.
#pragma once

#include <memory>
#include <string>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/settings/settings.h"
#include "render/gr_pdev.h"
#include "render/gr_script.h"
#include "tests/common/modeldata/mdl_test_util.h"
#include "tests/common/printer_fixture.h"
#include "tests/render/render_fixture.h"

namespace scripttest {

class ScriptTest : public commontest::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        CmnResetSystemCachesForTest();
        CmnSetFlavourForTest(CMN_FLAVOUR_RENDER);
        StgFlushContextCache(1);
        MdlFreeModelCache();
        GrResetEscapeStrings();
        plattest::SetTickCount(100000);
        printer_ = AddPrinter(u"Demo");
        pdev_.reset(new Pdev{});
        pdev_->pool = GrPoolCreate();
        ASSERT_NE(pdev_->pool, nullptr);
        pdev_->stream.owner = pdev_.get();
        GrStreamReset(&pdev_->stream);
        pdev_->stream.consumer = reinterpret_cast<HMODULE>(&consumer_);
        pdev_->stream.spool = &consumer_;
        pdev_->stream.write = &rtest::Consumer::Write;
    }
    void TearDown() override {
        if (ctx_) StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
        GrPoolDestroy(pdev_->pool);
        StgFlushContextCache(1);
        MdlFreeModelCache();
        GrResetEscapeStrings();
        ExtSetModuleTableForTest(nullptr, 0);
        CmnResetSystemCachesForTest();
        PrinterTest::TearDown();
    }

    // A context of the demo printer, or of a printer whose model is the text
    // (LF line ends become CR LF).
    SettingsContext* OpenDemo() { return OpenModel(testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM")); }
    SettingsContext* OpenModel(const std::string& text) {
        std::string bytes;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) bytes += '\r';
            bytes += text[i];
        }
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", bytes);
        MdlFreeModelCache();
        ctx_ = StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_PDEV, 0, nullptr);
        EXPECT_NE(ctx_, nullptr);
        EXPECT_NE(ctx_ ? ctx_->model : nullptr, nullptr) << "the model does not compile";
        return ctx_;
    }

    // The text of a script slot; the measure and render passes must agree.
    std::string Run(int slot, int* result = nullptr) {
        DWORD measured = 0;
        int first = GrRunScript(ctx_, slot, 0, nullptr, 0, &measured);
        if (result) *result = first;
        if (first < 0) return "<failed>";
        std::string text(measured, '\0');
        DWORD rendered = 0;
        EXPECT_GE(GrRunScript(ctx_, slot, 1, text.data(), measured, &rendered), 0);
        EXPECT_EQ(rendered, measured) << "measured and rendered lengths differ";
        return text;
    }
    std::string JobStart(int* result = nullptr) { return Run(kGrScriptJobStart, result); }

    // Item writes as the escapes and the settings code make them.
    void SetItemText(WORD id, const char* text) {
        ItemDescriptor* item = StgFindItem(ctx_, id);
        ASSERT_NE(item, nullptr) << id;
        StgWriteItem(ctx_, item, uint64_t(uintptr_t(text)));
    }
    void SetCode(const char* setting, const char* option) {
        StgSetValueCode(ctx_, mdltest::Setting(setting).itemId, mdltest::Code(option));
    }
    void SetValue(WORD id, uint64_t value) { StgSetItemValue(ctx_, id, value); }

    OutputStream* s() { return &pdev_->stream; }

    HANDLE printer_ = nullptr;
    SettingsContext* ctx_ = nullptr;
    std::unique_ptr<Pdev> pdev_;
    rtest::Consumer consumer_;
};

}  // namespace scripttest
