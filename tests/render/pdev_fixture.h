// The demo printer with its real model description, and PDEVs enabled for it
// through the module's DRVFN table as the graphics engine enables them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "platform/ddi/engine.h"
#include "render/gr_ddi.h"
#include "tests/common/printer_fixture.h"

namespace rtest {

class PdevTest : public commontest::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM", testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
        CmnResetSystemCachesForTest();
        StgFlushContextCache(1);
        MdlFreeModelCache();
        GrSetModuleHandle(reinterpret_cast<HMODULE>(this));
        device_ = plat::eng::CreateDevice();
        printer_ = AddPrinter(u"Demo");
        ASSERT_NE(printer_, nullptr);
        // What DrvEnableDriver does before it hands the engine the table.
        GrEnsureProcessLocks();
        for (const DRVFN& entry : kGrDrvfn) fns_[entry.iFunc] = entry.pfn;
    }
    void TearDown() override {
        for (DHPDEV pdev : open_) Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
        open_.clear();
        StgFlushContextCache(1);
        MdlFreeModelCache();
        GrSetModuleHandle(nullptr);
        plat::eng::DeleteDevice(device_);
        PrinterTest::TearDown();
    }

    template <class F>
    F Fn(ULONG index) {
        return reinterpret_cast<F>(reinterpret_cast<void (*)()>(fns_[index]));
    }

    // What the engine learns of one PDEV.
    struct Enabled {
        Pdev* pdev = nullptr;
        GDIINFO gdi{};
        DEVINFO dev{};
    };
    // Enables and completes a PDEV for the printer as the engine does, with the
    // engine's buffers of the sizes given; the test disables it unless told.
    Enabled Enable(const DEVMODEW* devmode = nullptr, ULONG gdiSize = sizeof(GDIINFO),
                   ULONG devSize = sizeof(DEVINFO), bool keep = true) {
        Enabled e;
        HSURF patterns[HS_DDI_MAX];
        std::fill(std::begin(patterns), std::end(patterns), reinterpret_cast<HSURF>(1));
        DHPDEV dh = Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(const_cast<DEVMODEW*>(devmode), nullptr, HS_DDI_MAX,
                                                              patterns, gdiSize, &e.gdi, devSize, &e.dev, device_,
                                                              const_cast<LPWSTR>(u"Demo"), printer_);
        if (!dh) return e;
        for (HSURF p : patterns) EXPECT_EQ(p, nullptr) << "the pattern surfaces are zeroed";
        Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(dh, device_);
        if (keep) open_.push_back(dh);
        e.pdev = static_cast<Pdev*>(dh);
        return e;
    }
    void Disable(Pdev* pdev) {
        open_.erase(std::remove(open_.begin(), open_.end(), static_cast<DHPDEV>(pdev)), open_.end());
        Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
    }

    HANDLE printer_ = nullptr;
    HDEV device_ = nullptr;
    PFN fns_[INDEX_LAST + 1] = {};
    std::vector<DHPDEV> open_;
};

}  // namespace rtest
