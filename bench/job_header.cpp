// Job-header build for the demo printer: the JobStart, PageStart and PageEnd
// scripts measured and rendered into their text blocks and handed to a
// consumer that discards them, as the first page of every job does.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_machine.h"
#include "render/gr_pdev.h"
#include "render/gr_script.h"

namespace {

BOOL Discard(HANDLE, LPVOID data, DWORD size, LPDWORD written) {
    benchmark::DoNotOptimize(data);
    *written = size;
    return TRUE;
}

void BM_JobHeaderDemo(benchmark::State& state) {
    CmnSetFlavourForTest(CMN_FLAVOUR_RENDER);
    benchkit::Machine machine(benchkit::DemoModel());
    SettingsContext* ctx = machine.ctx();
    std::unique_ptr<Pdev> pdev(new Pdev{});
    pdev->pool = GrPoolCreate();
    pdev->stream.owner = pdev.get();
    pdev->stream.consumer = reinterpret_cast<HMODULE>(1);
    pdev->stream.write = Discard;
    GrStreamReset(&pdev->stream);
    int ok = 0;
    for (auto _ : state) {
        ok += GrWriteJobHeader(&pdev->stream, ctx) && GrWritePageHeader(&pdev->stream, ctx) &&
              GrWritePageTrailer(&pdev->stream, ctx);
    }
    if (ok != int(state.iterations())) state.SkipWithError("a text block failed");
    state.counters["us_per_header"] =
        benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    GrPoolDestroy(pdev->pool);
}
BENCHMARK(BM_JobHeaderDemo)->Unit(benchmark::kMicrosecond);

}  // namespace
