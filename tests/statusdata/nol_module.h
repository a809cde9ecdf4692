// The device-status library as an outside status monitor loads it: the module
// file copied into the simulated system folder, loaded with LoadLibraryW, its
// exports taken with GetProcAddress.
#pragma once

#include <string>

#include "host/monitor/monitor_kit.h"
#include "tests/support/testkit.h"

namespace noltest {

inline constexpr char16_t kModulePath[] = u"C:\\Windows\\system32\\NOLWAd64.dll";

struct Exports {
    decltype(&NolCreateBitmapInfo) CreateBitmapInfo = nullptr;
    decltype(&NolDisposeBitmapInfo) DisposeBitmapInfo = nullptr;
    decltype(&NolLoadBitmap) LoadBitmap = nullptr;
    decltype(&NolGetStatusString) GetStatusString = nullptr;
    decltype(&NolGetDeviceName) GetDeviceName = nullptr;
    decltype(&NolPMInfoToPrnInfoEx) PMInfoToPrnInfoEx = nullptr;
    decltype(&NolPrnInfoExToPrnInfo) PrnInfoExToPrnInfo = nullptr;
    decltype(&NolCreateQueryInfo) CreateQueryInfo = nullptr;
    decltype(&NolCreateEmulUniqQueryInfo) CreateEmulUniqQueryInfo = nullptr;
    decltype(&NolSetCentroDataTo) SetCentroDataTo = nullptr;
    decltype(&NolGetDllVersion) GetDllVersion = nullptr;
    decltype(&NolGetPeripheralProfile) GetPeripheralProfile = nullptr;
    decltype(&NolSetLocale) SetLocale = nullptr;
};

// The exports with their ordinals.
struct ExportName {
    const char* name;
    WORD ordinal;
};
inline constexpr ExportName kExports[] = {
    {"NolCreateBitmapInfo", 2},     {"NolDisposeBitmapInfo", 3},       {"NolLoadBitmap", 4},
    {"NolGetStatusString", 5},      {"NolGetDeviceName", 6},           {"NolPMInfoToPrnInfoEx", 7},
    {"NolPrnInfoExToPrnInfo", 8},   {"NolCreateQueryInfo", 9},         {"NolCreateEmulUniqQueryInfo", 10},
    {"NolSetCentroDataTo", 11},     {"NolGetDllVersion", 12},          {"NolGetPeripheralProfile", 13},
    {"NolSetLocale", 14},
};

// A fresh root per test with the library loaded from its system folder.
class NolModuleTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        std::string image = testkit::ReadHostFile(testkit::BuildDir() + "/lib/NOLWAd64.dll");
        ASSERT_FALSE(image.empty());
        WriteFile(kModulePath, image);
        module_ = LoadLibraryW(kModulePath);
        ASSERT_NE(module_, nullptr) << GetLastError();
        Bind(nol_.CreateBitmapInfo, "NolCreateBitmapInfo");
        Bind(nol_.DisposeBitmapInfo, "NolDisposeBitmapInfo");
        Bind(nol_.LoadBitmap, "NolLoadBitmap");
        Bind(nol_.GetStatusString, "NolGetStatusString");
        Bind(nol_.GetDeviceName, "NolGetDeviceName");
        Bind(nol_.PMInfoToPrnInfoEx, "NolPMInfoToPrnInfoEx");
        Bind(nol_.PrnInfoExToPrnInfo, "NolPrnInfoExToPrnInfo");
        Bind(nol_.CreateQueryInfo, "NolCreateQueryInfo");
        Bind(nol_.CreateEmulUniqQueryInfo, "NolCreateEmulUniqQueryInfo");
        Bind(nol_.SetCentroDataTo, "NolSetCentroDataTo");
        Bind(nol_.GetDllVersion, "NolGetDllVersion");
        Bind(nol_.GetPeripheralProfile, "NolGetPeripheralProfile");
        Bind(nol_.SetLocale, "NolSetLocale");
        SetLastError(0);
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        RootTest::TearDown();
    }
    template <class F>
    void Bind(F& fn, const char* name) {
        fn = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
        ASSERT_NE(fn, nullptr) << name;
    }
    // A record of the current version with empty lists.
    static PrnInfoEx Record() {
        PrnInfoEx r{};
        r.version = NOL_PRNINFOEX_VERSION;
        return r;
    }
    HMODULE module_ = nullptr;
    Exports nol_;
};

}  // namespace noltest
