// Compiling model descriptions: the demo model, and a generated description of
// more than 1 MB made of the demo's statements. Throughput is reported as bytes
// of description per second.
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

}  // namespace

BENCHMARK(BM_CompileDemoModel);
BENCHMARK(BM_CompileLargeModel)->Unit(benchmark::kMillisecond);
