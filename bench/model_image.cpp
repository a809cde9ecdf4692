// The model image cache: a fetch of an image already in the module's list; a
// fetch that loads the cache file (open, read, check, relocate) against a full
// compile of the same description, for the demo model, a generated model of more
// than 1 MB and one whose image passes 600 KB; checking and relocating that image
// in memory alone; and the spooler's shape of
// one context for each of 6,000 printers over 4 models. Loads report the image's
// MB/s and how many times faster than the compile they are (compile_ratio).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "bench/bench_machine.h"

namespace {

constexpr char16_t kDriverDir[] = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3";

// The demo's statements repeated past a size: past 1 MB is the model compiler's
// large model; past 2.2 MB its image passes 600 KB.
std::string Repeated(size_t bytes) {
    std::string demo = benchkit::DemoModel(), out;
    while (!demo.empty() && out.size() < bytes) out += demo;
    return out;
}
std::string Large() { return Repeated(1000000); }
std::string Image600K() { return Repeated(2200000); }

// A system root of its own for the benchmark, removed at the end.
class Root {
public:
    Root() {
        char pattern[] = "/tmp/vdlx-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        plattest::SetRoot(root_);
        plattest::SetTickCount(100000);
        std::filesystem::create_directories(plattest::HostPath(kDriverDir));
    }
    ~Root() {
        StgFlushContextCache(1);
        MdlFreeModelCache();
        plattest::SetRoot("");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // Writes a file of the driver folder; its Windows path.
    std::u16string Put(const std::u16string& name, const std::string& bytes) {
        std::u16string win = std::u16string(kDriverDir) + u"\\" + name;
        std::ofstream(plattest::HostPath(win), std::ios::binary) << bytes;
        return win;
    }

private:
    std::string root_;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A full compile: the description read and compiled, the image built and relocated.
CompiledModel* CompileImage(const std::u16string& path, DWORD* size) {
    BYTE* image = MdlMakeImage(MdlCompileModelFile(path.c_str()), size);
    if (image && !MdlRelocateImage(image, *size)) {
        GlobalFree(image);
        image = nullptr;
    }
    return reinterpret_cast<CompiledModel*>(image);
}

double SecondsPerCompile(const std::u16string& path) {
    constexpr int kRounds = 20;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        DWORD size = 0;
        GlobalFree(CompileImage(path, &size));
    }
    return Seconds(start) / kRounds;
}

void Compile(benchmark::State& state, const std::string& text) {
    Root root;
    std::u16string path = root.Put(u"VDLXDEMO.VDM", text);
    DWORD size = 0;
    for (auto _ : state) {
        CompiledModel* image = CompileImage(path, &size);
        if (!image) {
            state.SkipWithError("compile failed");
            return;
        }
        GlobalFree(image);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["image_bytes"] = size;
}

// A fetch with an empty list and a current cache file: what another module or
// process does when it first needs the model.
void LoadCacheFile(benchmark::State& state, const std::string& text) {
    Root root;
    std::u16string path = root.Put(u"VDLXDEMO.VDM", text);
    if (!MdlFetchModelImage(path.c_str(), u"7.60")) {  // compiles and writes the cache file
        state.SkipWithError("no image");
        return;
    }
    DWORD size = MdlImageHeader(MdlFetchModelImage(path.c_str(), u"7.60"))->totalSize;
    double compile = SecondsPerCompile(path);
    MdlFreeModelCache();
    MdlCacheCounters before, after;
    MdlGetCacheCounters(&before);
    double loading = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        CompiledModel* image = MdlFetchModelImage(path.c_str(), u"7.60");
        loading += Seconds(start);
        benchmark::DoNotOptimize(image);
        state.PauseTiming();
        MdlFreeModelCache();
        state.ResumeTiming();
    }
    MdlGetCacheCounters(&after);
    if (after.compiles != before.compiles || after.fileLoads - before.fileLoads != state.iterations())
        state.SkipWithError("the cache file was not used");
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["image_bytes"] = size;
    state.counters["compile_ratio"] = compile / (loading / double(state.iterations()));
}

void BM_CompileDemo(benchmark::State& state) { Compile(state, benchkit::DemoModel()); }
void BM_CompileLarge(benchmark::State& state) { Compile(state, Large()); }
void BM_LoadCacheFileDemo(benchmark::State& state) { LoadCacheFile(state, benchkit::DemoModel()); }
void BM_LoadCacheFileLarge(benchmark::State& state) { LoadCacheFile(state, Large()); }
void BM_LoadCacheFile600K(benchmark::State& state) { LoadCacheFile(state, Image600K()); }
void BM_Compile600K(benchmark::State& state) { Compile(state, Image600K()); }

// Check and relocation alone, over a copy of the stored image in memory.
void BM_Relocate600K(benchmark::State& state) {
    std::string text = Image600K();
    DWORD size = 0;
    BYTE* stored = MdlMakeImage(MdlCompileModelText(text.data(), DWORD(text.size()), u"large.vdm"), &size);
    auto* work = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, size));
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work, stored, size);
        state.ResumeTiming();
        if (!MdlRelocateImage(work, size)) state.SkipWithError("refused");
    }
    GlobalFree(work);
    GlobalFree(stored);
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["image_bytes"] = size;
}

void BM_FetchFromList(benchmark::State& state) {
    Root root;
    std::u16string path = root.Put(u"VDLXDEMO.VDM", benchkit::DemoModel());
    CompiledModel* first = MdlFetchModelImage(path.c_str(), u"7.60");
    for (auto _ : state) {
        if (MdlFetchModelImage(path.c_str(), u"7.60") != first) state.SkipWithError("not the same image");
    }
}

// 6,000 printers over 4 drivers, each with a model of its own name: the time to
// open one context per printer (all held open, as a spooler would), the compiles
// it took (4) and the peak memory of the process.
void BM_SpoolerShape(benchmark::State& state) {
    constexpr int kPrinters = 6000;
    Root root;
    root.Put(u"vdlxgr.dll", "graphics");
    root.Put(u"vdlxui.dll", "interface");
    const char16_t* models[] = {u"MODELONE.VDM", u"MODELTWO.VDM", u"MODELTRI.VDM", u"MODELFOR.VDM"};
    std::string demo = benchkit::DemoModel();
    for (int m = 0; m < 4; ++m) {
        root.Put(models[m], demo);
        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        std::u16string name = u"Model " + std::u16string(1, char16_t(u'A' + m));
        di.pName = name.data();
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
        di.pDataFile = const_cast<LPWSTR>(models[m]);
        di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
        AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0);
    }
    std::vector<HANDLE> printers;
    for (int p = 0; p < kPrinters; ++p) {
        PRINTER_INFO_2W pi{};
        std::string n = "Printer " + std::to_string(p);
        std::u16string name(n.begin(), n.end()), port = u"FILE:", driver = u"Model " + std::u16string(1, char16_t(u'A' + p % 4));
        pi.pPrinterName = name.data();
        pi.pPortName = port.data();
        pi.pDriverName = driver.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        if (!h) {
            state.SkipWithError("cannot add the printers");
            return;
        }
        printers.push_back(h);
    }
    MdlFreeModelCache();
    MdlCacheCounters before, after;
    MdlGetCacheCounters(&before);
    std::vector<SettingsContext*> contexts;
    for (auto _ : state) {
        for (HANDLE h : printers) {
            SettingsContext* ctx = StgCreateSettingsContext(h, h, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
            if (!ctx) {
                state.SkipWithError("no context");
                break;
            }
            contexts.push_back(ctx);
        }
    }
    MdlGetCacheCounters(&after);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    for (SettingsContext* ctx : contexts) StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
    state.counters["compiles"] = after.compiles - before.compiles;
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["printers"] = kPrinters;
    for (HANDLE h : printers) ClosePrinter(h);
}

}  // namespace

BENCHMARK(BM_FetchFromList);
BENCHMARK(BM_LoadCacheFileDemo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadCacheFileLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadCacheFile600K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Relocate600K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileDemo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompileLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Compile600K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpoolerShape)->Iterations(1)->Unit(benchmark::kMillisecond);
