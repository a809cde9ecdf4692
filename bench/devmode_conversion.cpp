// The driver's default DEVMODE as the spooler asks for it (DrvConvertDevMode with
// CDM_DRIVER_DEFAULT) from the built interface module, on the demo printer of a root
// that the built vdlx sets up: one call an iteration, with the module held and the
// printer's settings context in the module's cache after the first call (warm).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "ui/vdlxui_api.h"

namespace {

constexpr char16_t kPrinter[] = u"VDLX Demo Printer";
constexpr char16_t kModule[] = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\vdlxui.dll";

using ConvertFn = decltype(&DrvConvertDevMode);

void BM_DriverDefaultDevmode(benchmark::State& state) {
    benchkit::VdlxRoot root;
    HMODULE module = LoadLibraryW(kModule);
    auto convert = module ? reinterpret_cast<ConvertFn>(reinterpret_cast<void*>(GetProcAddress(module, "DrvConvertDevMode")))
                          : nullptr;
    std::u16string name = kPrinter;
    LONG size = 0;
    if (!convert || convert(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT) || size <= 0) {
        state.SkipWithError("the interface module answers no default DEVMODE size");
    } else {
        std::vector<uint64_t> devmode((size_t(size) + 7) / 8, 0);
        auto* dm = reinterpret_cast<PDEVMODEW>(devmode.data());
        LONG have = size;
        if (!convert(name.data(), nullptr, dm, &have, CDM_DRIVER_DEFAULT)) {
            state.SkipWithError("the interface module answers no default DEVMODE");
        } else {
            for (auto _ : state) {
                have = size;
                if (!convert(name.data(), nullptr, dm, &have, CDM_DRIVER_DEFAULT)) {
                    state.SkipWithError("the default DEVMODE failed");
                    break;
                }
                benchmark::DoNotOptimize(dm->dmCopies);
            }
        }
    }
    if (module) FreeLibrary(module);
}
BENCHMARK(BM_DriverDefaultDevmode)->Unit(benchmark::kMicrosecond);

}  // namespace
