// The refresh pass: a caller's DEVMODE merged into the demo printer's context with
// every refresh flag, as at every document start and property-sheet change.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

// An application's DEVMODE: the context's own with a few public fields changed.
void BM_RefreshSettingsAllFlags(benchmark::State& state) {
    benchkit::Machine machine(benchkit::DemoModel());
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
