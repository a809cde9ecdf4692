// Adding printers as vdlx printer add does: AddPrinterW of the demo driver, which has
// the spooler set the printer up through the built interface module
// (DrvPrinterEvent, every set-up step), then the printer data the host writes and
// ClosePrinter. Each run starts from a root that the built vdlx sets up (its demo
// printer already there, so the first printer added is the machine's 2nd) and adds
// 1, 10, 100 or 1,000 printers one after the other. Counters:
//   per_printer  wall time of one add in seconds, over all the adds;
//   cpu_N        the process's CPU seconds for adding the machine's N-th printer,
//                for the 2nd and every hundredth: an add should not cost more with
//                more printers already there.
#include <benchmark/benchmark.h>
#include <time.h>

#include <map>
#include <string>

#include "bench/bench_machine.h"

namespace {

constexpr char16_t kDriver[] = u"VDLX Demo Printer";
constexpr char16_t kHelpFile[] = u"VDLXHPUS.HLP";

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Adds the printer "Setup n" as vdlx printer add does; false when a step fails.
bool AddPrinter(int n) {
    std::string name8 = "Setup " + std::to_string(n);
    std::u16string name(name8.begin(), name8.end());
    std::u16string port = u"FILE:", driver = kDriver;
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    pi.pPrintProcessor = const_cast<LPWSTR>(u"winprint");
    pi.pDatatype = const_cast<LPWSTR>(u"RAW");
    pi.Attributes = PRINTER_ATTRIBUTE_QUEUED;
    pi.Priority = 1;
    pi.DefaultPriority = 1;
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (!printer) return false;
    const DWORD rc = SetPrinterDataW(printer, const_cast<LPWSTR>(u"HelpFileName"), REG_SZ,
                                     reinterpret_cast<LPBYTE>(const_cast<char16_t*>(kHelpFile)), sizeof kHelpFile);
    ClosePrinter(printer);
    return rc == ERROR_SUCCESS;
}

void BM_PrinterAdd(benchmark::State& state) {
    const int count = int(state.range(0));
    // The CPU time of adding the machine's 2nd printer and of every hundredth.
    std::map<int, double> marks;
    for (auto _ : state) {
        state.PauseTiming();
        {
            benchkit::VdlxRoot root;
            state.ResumeTiming();
            for (int i = 1; i <= count; ++i) {
                const int nth = i + 1;
                const double before = CpuSeconds();
                if (!AddPrinter(i)) {
                    state.SkipWithError("a printer cannot be added");
                    break;
                }
                if (nth == 2 || nth % 100 == 0) marks[nth] += CpuSeconds() - before;
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    for (auto& [nth, cpu] : marks)
        state.counters["cpu_" + std::to_string(nth)] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["per_printer"] = benchmark::Counter(double(state.iterations()) * count,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrinterAdd)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrinterAdd)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
