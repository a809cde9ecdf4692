// The refresh pass: a caller's DEVMODE merged into the demo printer's context with
// every refresh flag, as at every document start and property-sheet change.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

std::string SourceDir() {
    const char* v = std::getenv("VDLX_SOURCE_DIR");
    return v ? v : VDLX_SOURCE_DIR_DEFAULT;
}

// A root of its own with the driver installed and a printer of the demo model.
class Machine {
public:
    Machine() {
        char pattern[] = "/tmp/vdlx-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        plattest::SetRoot(root_);
        plattest::SetTickCount(100000);
        std::string dir = plattest::HostPath(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3");
        std::filesystem::create_directories(dir);
        std::ifstream in(SourceDir() + "/models/VDLXDEMO.VDM", std::ios::binary);
        std::ostringstream model;
        model << in.rdbuf();
        std::ofstream(dir + "/VDLXDEMO.VDM", std::ios::binary) << model.str();
        for (const char* file : {"vdlxgr.dll", "vdlxui.dll"}) std::ofstream(dir + "/" + file) << "module";
        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        std::u16string name = u"VDLX Demo Printer";
        di.pName = name.data();
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
        di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
        di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
        AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0);
        PRINTER_INFO_2W pi{};
        std::u16string printer = u"Bench", port = u"FILE:";
        pi.pPrinterName = printer.data();
        pi.pPortName = port.data();
        pi.pDriverName = name.data();
        printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        ctx_ = printer_ ? StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr)
                        : nullptr;
        if (!ctx_) {
            fprintf(stderr, "no context: error %u\n", GetLastError());
            abort();
        }
    }
    ~Machine() {
        StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
        StgFlushContextCache(1);
        MdlFreeModelCache();
        ClosePrinter(printer_);
        plattest::SetRoot("");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    SettingsContext* ctx() const { return ctx_; }

private:
    std::string root_;
    HANDLE printer_ = nullptr;
    SettingsContext* ctx_ = nullptr;
};

// An application's DEVMODE: the context's own with a few public fields changed.
void BM_RefreshSettingsAllFlags(benchmark::State& state) {
    Machine machine;
    SettingsContext* ctx = machine.ctx();
    std::vector<BYTE> caller(ctx->buffer->bytes, ctx->buffer->bytes + STG_DEVMODE_SIZE);
    auto* dm = reinterpret_cast<DEVMODEW*>(caller.data());
    dm->dmFields = DM_COPIES | DM_ORIENTATION | DM_PAPERSIZE;
    dm->dmCopies = 2;
    dm->dmOrientation = 2;
    int ok = 0;
    for (auto _ : state) {
        ok += StgRefreshSettings(ctx, caller.data(), STG_REFRESH_ALL);
        benchmark::DoNotOptimize(ctx->buffer->bytes[0]);
    }
    if (ok != int(state.iterations())) state.SkipWithError("a refresh pass failed");
    state.counters["us_per_pass"] =
        benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefreshSettingsAllFlags)->Unit(benchmark::kMicrosecond);

}  // namespace
