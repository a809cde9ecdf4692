// Printers of the demo driver for the driver API, and the module loaded from the
// driver folder as an outside program loads it.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include "common/modeldata/model_image.h"
#include "settingsapi/api.h"
#include "settingsapi/vdlxexc_api.h"
#include "tests/common/persist/persist_fixture.h"

namespace apitest {

// The exports of vdlxexc.dll, taken with GetProcAddress.
using DriverApi = VdlxDriverApi;

// A status record of this process's table with handlers of the test, put back when
// the test ends.
class StubbedStatus {
public:
    explicit StubbedStatus(long id) : record_(ApiFindStatusRecord(id)) {
        if (record_) saved_ = *record_;
    }
    ~StubbedStatus() {
        if (record_) *record_ = saved_;
    }
    StubbedStatus(const StubbedStatus&) = delete;
    StubbedStatus& operator=(const StubbedStatus&) = delete;
    StatusRecord* operator->() { return record_; }
    explicit operator bool() const { return record_ != nullptr; }

private:
    StatusRecord* record_;
    StatusRecord saved_{};
};

class ApiTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        UseDemoModel();
    }
    void TearDown() override {
        for (SettingsContext* ctx : handles_) ApiCloseContext(ctx);
        handles_.clear();
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
        ApiSetActiveLevel(3);
        ApiSetRequestedLevel(API_LEVEL_MAX);
        StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, -1);
        StgSetBuildFeatureForTest(STG_FEATURE_DRIVER_API_IDS, -1);
        PersistTest::TearDown();
    }

    std::u16string ModelIni() const { return DriverFolder() + u"Semvik.ini"; }
    void SetRequestedLevel(const std::u16string& value) {
        ASSERT_TRUE(WritePrivateProfileStringW(u"VDLXAPI", u"VDLXAPIVer", value.c_str(), ModelIni().c_str()));
    }

    // The built module copied into the driver folder and loaded from there; the model
    // INI asks for level 16.
    DriverApi& LoadModule() {
        SetRequestedLevel(u"16");
        std::u16string win = DriverFolder() + u"vdlxexc.dll";
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/vdlxexc.dll", Host(win),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        EXPECT_FALSE(ec) << ec.message();
        module_ = LoadLibraryW(win.c_str());
        EXPECT_NE(module_, nullptr) << ::GetLastError();
        auto take = [this](auto& slot, const char* name) {
            FARPROC proc = GetProcAddress(module_, name);
            memcpy(&slot, &proc, sizeof slot);
            EXPECT_NE(reinterpret_cast<void*>(slot), nullptr) << name;
        };
        take(api_.CheckAPIVer, "VDLXDrvCheckAPIVer");
        take(api_.Enable, "VDLXDrvEnable");
        take(api_.Init, "VDLXDrvInit");
        take(api_.Disable, "VDLXDrvDisable");
        take(api_.GetLastError, "VDLXDrvGetLastError");
        take(api_.GetDevmode, "VDLXDrvGetDevmode");
        take(api_.GetDevmodeEx, "VDLXDrvGetDevmodeEx");
        take(api_.GetCaps, "VDLXDrvGetCaps");
        take(api_.SaveQualityData, "VDLXDrvSaveQualityData");
        take(api_.RestoreQualityData, "VDLXDrvRestoreQualityData");
        take(api_.SetStatus, "VDLXDrvSetStatus");
        take(api_.GetStatus, "VDLXDrvGetStatus");
        return api_;
    }

    // A handle of the loaded module at a level (0 when it does not open).
    DWORD EnableAt(const char* printer, DWORD level) {
        DWORD h = api_.Enable(printer);
        const DWORD info[2] = {0, level};
        if (h && !api_.Init(h, info)) return 0;
        return h;
    }

    // A handle opened in this process's copy of the API (closed when the test ends).
    SettingsContext* OpenInProcess(const char* printer = "P1") {
        ApiHandle h = ApiOpenHandle(printer);
        SettingsContext* ctx = ApiContextOfHandle(h);
        if (ctx) handles_.push_back(ctx);
        return ctx;
    }

    HMODULE module_ = nullptr;
    DriverApi api_{};
    std::vector<SettingsContext*> handles_;
};

}  // namespace apitest
