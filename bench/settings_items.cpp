// Item access and context opening: typed reads and writes by id, lookup in both id
// ranges, and opening a context from the cache against building one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/settings/settings.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// A root of its own with the driver installed and one printer.
class Machine {
public:
    Machine() {
        char pattern[] = "/tmp/vdlx-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        plattest::SetRoot(root_);
        plattest::SetTickCount(100000);
        std::string dir = plattest::HostPath(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3");
        std::filesystem::create_directories(dir);
        // Stand-in modules and a model description of no statements.
        for (const char* file : {"vdlxgr.dll", "vdlxui.dll", "VDLXDEMO.VDM"}) {
            FILE* f = fopen((dir + "/" + file).c_str(), "wb");
            if (f) {
                fputs("*% bench\r\n", f);
                fclose(f);
            }
        }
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
        if (!printer_) {
            fprintf(stderr, "no printer: error %u\n", GetLastError());
            abort();
        }
        ctx_ = StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
    }
    ~Machine() {
        StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
        StgFlushContextCache(1);
        ClosePrinter(printer_);
        plattest::SetRoot("");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    SettingsContext* ctx() const { return ctx_; }
    HANDLE printer() const { return printer_; }

private:
    std::string root_;
    HANDLE printer_ = nullptr;
    SettingsContext* ctx_ = nullptr;
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

// Items of each kind: 8 "dmPaperSize" (16-bit), 101 (one bit), 1249 (9-byte text).
constexpr WORD kNumeric = 8, kBit = 101, kText = 1249;

void BM_GetItemValue(benchmark::State& state) {
    SettingsContext* ctx = TheMachine().ctx();
    WORD id = WORD(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(StgGetItemValue(ctx, id, nullptr));
}
BENCHMARK(BM_GetItemValue)->Arg(kNumeric)->Arg(kBit)->Arg(kText)->Arg(10417);

void BM_SetItemValue(benchmark::State& state) {
    SettingsContext* ctx = TheMachine().ctx();
    WORD id = WORD(state.range(0));
    static const char text[16] = "01.00.00";
    uint64_t value = id == kText ? uint64_t(uintptr_t(text)) : 9;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StgSetItemValue(ctx, id, value));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetItemValue)->Arg(kNumeric)->Arg(kBit)->Arg(kText)->Arg(10417);

void BM_FindItem(benchmark::State& state) {
    SettingsContext* ctx = TheMachine().ctx();
    WORD id = WORD(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(StgFindItem(ctx, id));
}
BENCHMARK(BM_FindItem)->Arg(1000)->Arg(10200)->Arg(5000);

// Open and close within the cache's 500 ms: the same context comes back each time.
void BM_OpenCached(benchmark::State& state) {
    HANDLE printer = TheMachine().printer();
    StgCloseSettingsContext(StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_CONFLICT_API, 0, nullptr));
    for (auto _ : state) {
        SettingsContext* ctx = StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_CONFLICT_API, 0, nullptr);
        StgCloseSettingsContext(ctx);
    }
    StgFlushContextCache(1);
}
BENCHMARK(BM_OpenCached);

// Open and destroy: every open builds the context from the template.
void BM_OpenBuilt(benchmark::State& state) {
    HANDLE printer = TheMachine().printer();
    for (auto _ : state) {
        SettingsContext* ctx = StgCreateSettingsContext(printer, printer, nullptr, 0, STG_MODE_CONFLICT_API, 0, nullptr);
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    }
}
BENCHMARK(BM_OpenBuilt);

}  // namespace
