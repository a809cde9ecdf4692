// Opening and closing a driver-API handle as an outside program does: the
// settings module loaded from the printer's driver folder, VDLXDrvEnable on the
// printer's name and VDLXDrvDisable of the handle, one pair an iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_machine.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace {

template <class F>
F Export(HMODULE module, const char* name) {
    auto f = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    if (!f) {
        fprintf(stderr, "the settings module lacks %s\n", name);
        abort();
    }
    return f;
}

void BM_EnableDisable(benchmark::State& state) {
    benchkit::Machine m(benchkit::DemoModel());
    const std::u16string folder = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\";
    std::filesystem::copy_file(benchkit::BuildLibDir() + "/vdlxexc.dll", plattest::HostPath(folder + u"vdlxexc.dll"),
                               std::filesystem::copy_options::overwrite_existing);
    HMODULE module = LoadLibraryW((folder + u"vdlxexc.dll").c_str());
    if (!module) {
        state.SkipWithError("the settings module does not load");
        return;
    }
    auto enable = Export<DWORD(WINAPI*)(LPCSTR)>(module, "VDLXDrvEnable");
    auto disable = Export<BOOL(WINAPI*)(DWORD)>(module, "VDLXDrvDisable");
    for (auto _ : state) {
        const DWORD handle = enable("Bench");
        if (!handle || !disable(handle)) {
            state.SkipWithError("no driver-API handle");
            break;
        }
    }
    FreeLibrary(module);
}
BENCHMARK(BM_EnableDisable)->Unit(benchmark::kMicrosecond);

}  // namespace
