// Item access and context opening: typed reads and writes by id, lookup in both id
// ranges, and opening a context from the cache against building one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_machine.h"
#include "common/settings/settings.h"
#include "common/system/system.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

using benchkit::Machine;

Machine& TheMachine() {
    static Machine machine("*% bench\r\n");  // a model description of no statements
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

// A key of the printer's section of the settings INI read through the common library,
// alone (each read holds the settings folder and judges the file for itself) and in a
// run of reads (the folder held and the file judged by the run's first read).
void BM_SettingsIniRead(benchmark::State& state) {
    SettingsContext* ctx = TheMachine().ctx();
    const std::u16string ini = CmnGetSettingsIniPath(ctx);
    const std::string host = plattest::HostPath(ini);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    if (FILE* f = fopen(host.c_str(), "wb")) {
        std::string text = "[Bench]\r\n";
        for (int k = 0; k < 140; ++k) text += "Setting" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    CmnReadRun* run = state.range(0) ? new CmnReadRun : nullptr;
    for (auto _ : state) {
        if (CmnIniGetInt(u"Bench", u"Setting70", -1, ini.c_str()) != 70) state.SkipWithError("the key was not read");
    }
    delete run;
}
BENCHMARK(BM_SettingsIniRead)->ArgName("run")->Arg(0)->Arg(1);

}  // namespace
