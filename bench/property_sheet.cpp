// Opening the demo printer's document sheet as an application does
// (DocumentPropertiesW with DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER), up to
// its first page painted, and closing it with OK: one open an iteration.
// Cold: the first open of a fresh process, where nothing of the interface
// module is there yet, so the open maps and relocates the module and builds the
// printer's settings context. A module freed to its last reference stays mapped
// for the rest of its process (and a later load starts it again in place), so a
// cold open is measured in a process of its own: each iteration starts this
// program again, which opens the printer and the machine's fonts, measures one
// open (the process's own start, the printer's open and the fonts' are not in it)
// and hands the time back. Warm: the
// program holds the module, so a second open of the same printer finds its
// context in the module's cache. Both report the CPU time of an open (every
// thread of the process) as the benchmark's manual time.
// The root is set up by the built vdlx (driver install, printer add).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_machine.h"

namespace {

constexpr char16_t kPrinter[] = u"VDLX Demo Printer";
constexpr char16_t kModule[] = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3\\vdlxui.dll";
// Set in a cold open's process: the root, and the file of the DEVMODE it starts from.
constexpr char kColdRoot[] = "VDLX_BENCH_COLD_ROOT";
constexpr char kColdDevmode[] = "VDLX_BENCH_COLD_DEVMODE";

// The person presses OK as soon as the sheet waits with its first page painted.
class PressOk {
public:
    PressOk() {
        plattest::SetIdleHook([](const plattest::IdleEvent& e) {
            if (e.kind == 0 && e.dialog) plattest::PressSheetButton(e.dialog, PSBTN_OK);
        });
    }
    ~PressOk() { plattest::SetIdleHook({}); }
    PressOk(const PressOk&) = delete;
    PressOk& operator=(const PressOk&) = delete;
};

// One open of the document sheet closed with OK; false when it did not answer IDOK.
bool OpenWithOk(HANDLE printer, std::vector<uint64_t>* devmode) {
    std::u16string name = kPrinter;
    auto* dm = reinterpret_cast<PDEVMODEW>(devmode->data());
    return DocumentPropertiesW(nullptr, printer, name.data(), dm, dm, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER) ==
           IDOK;
}

// The CPU time of the process, every thread's: the open's own cost, which the
// machine's load does not stretch as it stretches the real time.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The machine's fonts opened, as a running system has them before any application
// opens a sheet: the platform opens its font library and looks its faces up when a
// face is first asked for, which is no cost of the driver's.
void OpenTheFonts() {
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::u16string face = u"MS Shell Dlg";
    face.copy(lf.lfFaceName, face.size());
    HFONT font = CreateFontIndirectW(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, u"Paper size", 10, &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
}

// A cold open's process: one timed open, its seconds on standard output; the exit
// status says whether it worked. Runs before the benchmarks are looked at.
[[maybe_unused]] const bool kColdChild = [] {
    const char* root = getenv(kColdRoot);
    const char* file = getenv(kColdDevmode);
    if (!root || !file) return false;
    plattest::SetRoot(root);
    plattest::ResetProfile();
    plattest::UseRealClock();
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint64_t> devmode((bytes.size() + 7) / 8 + 1, 0);
    bytes.copy(reinterpret_cast<char*>(devmode.data()), bytes.size());
    std::u16string name = kPrinter;
    HANDLE printer = nullptr;
    if (bytes.empty() || !OpenPrinterW(name.data(), &printer, nullptr)) _exit(2);
    OpenTheFonts();
    PressOk ok;
    const double start = CpuSeconds();
    const bool opened = OpenWithOk(printer, &devmode);
    const double seconds = CpuSeconds() - start;
    printf("%.9f\n", seconds);
    fflush(stdout);
    _exit(opened ? 0 : 3);
}();

// Runs this program as a cold open's process; its seconds, or a negative number
// when it failed.
double ColdOpen(const std::string& root, const std::string& devmodeFile) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv(kColdRoot, root.c_str(), 1);
        setenv(kColdDevmode, devmodeFile.c_str(), 1);
        execl("/proc/self/exe", "bench_property_sheet", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[64];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atof(text.c_str());
}

void BM_OpenDocumentSheet(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    benchkit::VdlxRoot root;
    PressOk ok;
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
    } else if (warm) {
        for (auto _ : state) {
            const double start = CpuSeconds();
            if (!OpenWithOk(printer, &devmode)) {
                state.SkipWithError("the document sheet does not open");
                break;
            }
            state.SetIterationTime(CpuSeconds() - start);
        }
    } else {
        const std::string file = root.dir() + "/devmode.bin";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(devmode.data()), size);
        for (auto _ : state) {
            const double seconds = ColdOpen(root.dir(), file);
            if (seconds < 0) {
                state.SkipWithError("the document sheet does not open in a fresh process");
                break;
            }
            state.SetIterationTime(seconds);
        }
    }
    if (held) FreeLibrary(held);
    ClosePrinter(printer);
}
BENCHMARK(BM_OpenDocumentSheet)->ArgName("warm")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
