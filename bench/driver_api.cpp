// Opening and closing a driver-API handle as an outside program does: the
// settings module loaded from the printer's driver folder, VDLXDrvEnable on the
// printer's name and VDLXDrvDisable of the handle, one pair an iteration.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_machine.h"
#include "platform/testing.h"
#include "platform/win32.h"
#include "settingsapi/vdlxexc_api.h"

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

// The page faults of this process so far: a module loaded afresh pays one for each
// page its loader writes and each page its code first touches.
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Opens and closes handles on the printer through the settings module in the
// driver folder, one pair an iteration.
void OpenAndClose(benchmark::State& state, const char* printer) {
    HMODULE module = LoadLibraryW(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\vdlxexc.dll");
    if (!module) {
        state.SkipWithError("the settings module does not load");
        return;
    }
    auto enable = Export<decltype(&VDLXDrvEnable)>(module, "VDLXDrvEnable");
    auto disable = Export<decltype(&VDLXDrvDisable)>(module, "VDLXDrvDisable");
    const long faultsBefore = MinorFaults();
    for (auto _ : state) {
        const DWORD handle = enable(printer);
        if (!handle || !disable(handle)) {
            state.SkipWithError("no driver-API handle");
            break;
        }
    }
    state.counters["page_faults"] =
        benchmark::Counter(double(MinorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
    FreeLibrary(module);
}

// The printer as the spooler alone knows it: the model and the settings module in
// the driver folder, no user-interface module to answer for the printer's DEVMODE
// and no settings folder written by a set-up.
void BM_EnableDisable(benchmark::State& state) {
    benchkit::Machine m(benchkit::DemoModel());
    std::filesystem::copy_file(benchkit::BuildLibDir() + "/vdlxexc.dll",
                               plattest::HostPath(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\vdlxexc.dll"),
                               std::filesystem::copy_options::overwrite_existing);
    OpenAndClose(state, "Bench");
}
BENCHMARK(BM_EnableDisable)->Unit(benchmark::kMicrosecond);

// The printer as `vdlx printer add` sets it up with the installed driver: the
// spooler asks the user-interface module for the DEVMODE, loading it for each of
// the two questions an opening asks.
void BM_EnableDisableInstalled(benchmark::State& state) {
    benchkit::VdlxRoot root;
    OpenAndClose(state, "VDLX Demo Printer");
}
BENCHMARK(BM_EnableDisableInstalled)->Unit(benchmark::kMicrosecond);

}  // namespace
