// The set-up of printers as the spooler asks for it (DrvPrinterEvent with
// PRINTER_EVENT_INITIALIZE, every set-up step) by the built interface module, on
// printers of the demo model in a root that the built vdlx sets up: one printer, and
// 10 and 100 printers set up one after the other. The "per_printer" counter is the
// time of one printer's set-up in seconds; it should not grow with the number of printers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_machine.h"

namespace {

constexpr char16_t kDriver[] = u"VDLX Demo Printer";
constexpr char16_t kModule[] = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\vdlxui.dll";

using PrinterEventFn = BOOL (*)(LPWSTR, INT, DWORD, LPARAM);

// Printers "Setup 1".."Setup n" of the demo driver; the spooler sets each up once as
// it adds it. Their names, or none when one cannot be added.
std::vector<std::u16string> AddPrinters(int count) {
    std::vector<std::u16string> names;
    for (int i = 1; i <= count; ++i) {
        std::string name8 = "Setup " + std::to_string(i);
        std::u16string name(name8.begin(), name8.end());
        std::u16string port = u"FILE:", driver = kDriver;
        PRINTER_INFO_2W pi{};
        pi.pPrinterName = name.data();
        pi.pPortName = port.data();
        pi.pDriverName = driver.data();
        HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        if (!printer) return {};
        ClosePrinter(printer);
        names.push_back(name);
    }
    return names;
}

void BM_PrinterSetUp(benchmark::State& state) {
    benchkit::VdlxRoot root;
    const int count = int(state.range(0));
    std::vector<std::u16string> names = AddPrinters(count);
    HMODULE module = LoadLibraryW(kModule);
    auto event = module ? reinterpret_cast<PrinterEventFn>(
                              reinterpret_cast<void*>(GetProcAddress(module, "DrvPrinterEvent")))
                        : nullptr;
    if (names.empty()) {
        state.SkipWithError("the printers cannot be added");
    } else if (!event) {
        state.SkipWithError("the interface module has no DrvPrinterEvent");
    } else {
        for (auto _ : state) {
            for (std::u16string& name : names)
                if (!event(name.data(), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0)) {
                    state.SkipWithError("a printer's set-up failed");
                    break;
                }
        }
        state.counters["per_printer"] = benchmark::Counter(double(state.iterations()) * count,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    if (module) FreeLibrary(module);
}
BENCHMARK(BM_PrinterSetUp)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
