// Settings contexts whose model image is a small description of the test's own:
// the context is opened on the demo printer, then reads the test's image.
#pragma once

#include <functional>
#include <string>

#include "tests/common/modeldata/mdl_test_util.h"
#include "tests/common/settings/settings_fixture.h"

namespace mdltest {

class QueryTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM",
                  testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        cached_ = ctx_->model;
    }
    void TearDown() override {
        if (ctx_) ctx_->model = cached_;
        if (image_) GlobalFree(image_);
        ContextTest::TearDown();
    }

    // Compiles the text, lets tweak change the unit, and gives the context the image.
    void UseModel(const std::string& text, const std::function<void(ModelCompileUnit*)>& tweak = nullptr) {
        MdlCompileError err{};
        ModelCompileUnit* unit = Compile(text, &err);
        ASSERT_NE(unit, nullptr) << "line " << err.line << ": " << err.statement;
        if (tweak) tweak(unit);
        DWORD size = 0;
        BYTE* bytes = MdlMakeImage(unit, &size);
        ASSERT_NE(bytes, nullptr);
        ASSERT_TRUE(MdlRelocateImage(bytes, size));
        if (image_) GlobalFree(image_);
        image_ = bytes;
        ctx_->model = reinterpret_cast<CompiledModel*>(bytes);
    }

    void Set(WORD item, uint64_t value) { StgSetItemValue(ctx_, item, value); }
    uint64_t Get(WORD item) { return StgGetItemValue(ctx_, item, nullptr); }

    SettingsContext* ctx_ = nullptr;
    CompiledModel* cached_ = nullptr;
    BYTE* image_ = nullptr;
};

}  // namespace mdltest
