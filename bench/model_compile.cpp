// Compiling model descriptions: the demo model, a generated description of more
// than 1 MB made of the demo's statements, and two shapes that once took time
// growing with the square of their size: many variants of one setting, and many
// printable areas of one page option. Throughput is reported as bytes of
// description per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/modeldata/model_compile.h"

namespace {

const char* kDemoModel = "models/VDLXDEMO.VDM";

std::string SourceDir() {
    const char* v = std::getenv("VDLX_SOURCE_DIR");
    return v ? v : VDLX_SOURCE_DIR_DEFAULT;
}

std::string Demo() {
    std::ifstream in(SourceDir() + "/" + kDemoModel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The demo's statements repeated until the text passes 1 MB: every block, rule,
// script and font list is compiled again as in a large model of many settings.
std::string Large() {
    std::string demo = Demo();
    std::string out;
    out.reserve(1100000);
    while (out.size() < 1000000) out += demo;
    return out;
}

// One setting with n variant blocks, each with its own default.
std::string ManyVariants(int n) {
    std::string out = "*OpenUI *QDV_dmOrientation: PickOne\r\n"
                      "*QDV_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\r\n"
                      "*QDV_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"L\"\r\n"
                      "*CloseUI: *QDV_dmOrientation\r\n";
    for (int i = 1; i <= n; ++i) {
        out += "*OpenUI *QDV_dmOrientation " + std::to_string(i) + ": PickOne\r\n";
        out += "*DefaultQDV_dmOrientation: IDS_ORIENTATION_LANDSCAPE\r\n";
        out += "*CloseUI: *QDV_dmOrientation\r\n";
    }
    return out;
}

// One page option with n printable areas.
std::string ManyPageValues(int n) {
    std::string out = "*OpenUI *QDV_dmPaperSize: PickPage\r\n"
                      "*QDV_dmPaperSize IDS_PAPERSIZE_A4: \"A4\"\r\n";
    for (int i = 1; i <= n; ++i)
        out += "*PageValue QDV_dmPaperSize IDS_PAPERSIZE_A4: " + std::to_string(i) +
               " IDS_ORIENTATION_PORTRAIT \"100 100 4760 6816 0 0\"\r\n";
    out += "*CloseUI: *QDV_dmPaperSize\r\n";
    return out;
}

void Compile(benchmark::State& state, const std::string& text) {
    if (text.empty()) {
        state.SkipWithError("demo model not found");
        return;
    }
    for (auto _ : state) {
        ModelCompileUnit* unit = MdlCompileModelText(text.data(), DWORD(text.size()), u"bench.mdl");
        if (!unit) {
            state.SkipWithError("compile failed");
            return;
        }
        benchmark::DoNotOptimize(unit->header);
        MdlFreeCompileUnit(unit);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}

void BM_CompileDemoModel(benchmark::State& state) { Compile(state, Demo()); }
void BM_CompileLargeModel(benchmark::State& state) { Compile(state, Large()); }
void BM_CompileManyVariants(benchmark::State& state) { Compile(state, ManyVariants(int(state.range(0)))); }
void BM_CompileManyPageValues(benchmark::State& state) { Compile(state, ManyPageValues(int(state.range(0)))); }

}  // namespace

BENCHMARK(BM_CompileDemoModel);
BENCHMARK(BM_CompileLargeModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileManyVariants)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileManyPageValues)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);
