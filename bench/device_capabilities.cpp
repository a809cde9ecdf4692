// Device capabilities of the demo printer as an application asks for a list: the
// interface module's DrvDeviceCapabilities with the application's DEVMODE, once
// with an output buffer (the size query is a call of its own). The program holds
// the module and asks once before it measures, so the printer's settings context
// is in the module's cache (warm). The root is set up by the built vdlx.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_machine.h"
#include "ui/vdlxui_api.h"

namespace {

constexpr char16_t kPrinter[] = u"VDLX Demo Printer";
constexpr char16_t kModule[] = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\vdlxui.dll";

using DeviceCapabilitiesFn = decltype(&DrvDeviceCapabilities);

// bytes of one entry of the list of the index.
size_t EntryBytes(WORD index) { return index == DC_PAPERNAMES ? 64 * sizeof(WCHAR) : sizeof(WORD); }

void BM_DeviceCapabilities(benchmark::State& state) {
    const WORD index = WORD(state.range(0));
    benchkit::VdlxRoot root;
    std::u16string name = kPrinter;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        state.SkipWithError("the demo printer does not open");
        return;
    }
    HMODULE module = LoadLibraryW(kModule);
    auto caps = module ? reinterpret_cast<DeviceCapabilitiesFn>(
                             reinterpret_cast<void*>(GetProcAddress(module, "DrvDeviceCapabilities")))
                       : nullptr;
    // The application's DEVMODE: the driver's, as DocumentPropertiesW hands it out.
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    std::vector<uint64_t> devmode(size > 0 ? (size_t(size) + 7) / 8 : 1, 0);
    auto* dm = reinterpret_cast<PDEVMODEW>(devmode.data());
    const DWORD count = caps ? caps(printer, name.data(), index, nullptr, dm) : GDI_ERROR;
    if (!caps) {
        state.SkipWithError("the interface module has no DrvDeviceCapabilities");
    } else if (size <= 0 || DocumentPropertiesW(nullptr, printer, name.data(), dm, nullptr, DM_OUT_BUFFER) != IDOK) {
        state.SkipWithError("the interface module answers no DEVMODE");
    } else if (count == GDI_ERROR || count == 0) {
        state.SkipWithError("the printer lists nothing");
    } else {
        std::vector<BYTE> out(count * EntryBytes(index));
        for (auto _ : state) {
            if (caps(printer, name.data(), index, out.data(), dm) != count) {
                state.SkipWithError("the list changed its length");
                break;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    if (module) FreeLibrary(module);
    ClosePrinter(printer);
}
BENCHMARK(BM_DeviceCapabilities)->ArgName("index")->Arg(DC_PAPERS)->Arg(DC_PAPERNAMES)->Unit(benchmark::kMicrosecond);

}  // namespace
