// Opening the demo printer's document sheet as an application does
// (DocumentPropertiesW with DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER), up to
// its first page painted, and closing it with OK: one open an iteration.
// Cold: nothing holds the interface module, so every open loads it and builds
// the printer's settings context anew. Warm: the program holds the module, so a
// second open of the same printer finds its context in the module's cache.
// The root is set up by the built vdlx (driver install, printer add).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_machine.h"

namespace {

constexpr char16_t kPrinter[] = u"VDLX Demo Printer";
constexpr char16_t kModule[] = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\vdlxui.dll";

// The demo root, where the person presses OK as soon as the sheet waits with its
// first page painted.
class SheetRoot {
public:
    SheetRoot() {
        plattest::SetIdleHook([](const plattest::IdleEvent& e) {
            if (e.kind == 0 && e.dialog) plattest::PressSheetButton(e.dialog, PSBTN_OK);
        });
    }
    ~SheetRoot() { plattest::SetIdleHook({}); }
    SheetRoot(const SheetRoot&) = delete;
    SheetRoot& operator=(const SheetRoot&) = delete;

private:
    benchkit::DemoRoot root_;
};

// One open of the document sheet closed with OK; false when it did not answer IDOK.
bool OpenWithOk(HANDLE printer, std::vector<uint64_t>* out) {
    std::u16string name = kPrinter;
    auto* dm = reinterpret_cast<PDEVMODEW>(out->data());
    return DocumentPropertiesW(nullptr, printer, name.data(), dm, dm, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER) ==
           IDOK;
}

void BM_OpenDocumentSheet(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    SheetRoot root;
    std::u16string name = kPrinter;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        state.SkipWithError("the demo printer does not open");
        return;
    }
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    std::vector<uint64_t> devmode(size > 0 ? (size_t(size) + 7) / 8 : 1, 0);
    HMODULE held = warm ? LoadLibraryW(kModule) : nullptr;
    // The DEVMODE the sheet starts from: the driver's, as the application got it.
    if (size <= 0 || DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(devmode.data()),
                                         nullptr, DM_OUT_BUFFER) != IDOK) {
        state.SkipWithError("the interface module answers no DEVMODE");
    } else if (warm && !OpenWithOk(printer, &devmode)) {
        state.SkipWithError("the document sheet does not open");
    } else {
        for (auto _ : state)
            if (!OpenWithOk(printer, &devmode)) {
                state.SkipWithError("the document sheet does not open");
                break;
            }
    }
    if (held) FreeLibrary(held);
    ClosePrinter(printer);
}
BENCHMARK(BM_OpenDocumentSheet)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
