// What the print benchmarks share: the demo printer with the built graphics
// module and stream consumer in its driver folder, the job's DEVMODE, and a
// document started on it through the host's drawing front end.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_machine.h"
#include "host/print/print_dc.h"

namespace benchkit {

// The fixed-pitch face the benchmarks set text in, `em` pixels high.
inline LOGFONTW TextFont(int em) {
    LOGFONTW font{};
    font.lfHeight = -em;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    const std::u16string face = u"DejaVu Sans Mono";
    face.copy(font.lfFaceName, face.size());
    return font;
}

// The demo model's printer "Bench" with the built modules, and a job's DEVMODE:
// the printer's settings with the items given changed.
class PrintMachine {
public:
    explicit PrintMachine(std::initializer_list<std::pair<WORD, uint64_t>> items) : machine_(DemoModel()) {
        const std::string dir = plattest::HostPath(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3");
        const std::string lib = BuildLibDir();
        const auto replace = std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy_file(lib + "/vdlxgr.dll", dir + "/vdlxgr.dll", replace);
        std::filesystem::copy_file(lib + "/Kepla.dll", dir + "/Kepla.dll", replace);
        for (const auto& [id, value] : items) {
            ItemDescriptor* item = StgFindItem(machine_.ctx(), id);
            if (!item) {
                fprintf(stderr, "no item %u\n", id);
                abort();
            }
            StgWriteItem(machine_.ctx(), item, value);
        }
        const BYTE* bytes = machine_.ctx()->buffer->bytes;
        devmode_.assign(bytes, bytes + STG_DEVMODE_SIZE);
    }
    const DEVMODEW* devmode() const { return reinterpret_cast<const DEVMODEW*>(devmode_.data()); }
    std::string HostPath(const std::u16string& win) const { return plattest::HostPath(win); }

    // A printer context with a document started to the output file; null when
    // the driver refused either.
    HDC StartJob(const char16_t* docName, const std::u16string& output) const {
        HDC dc = host::print::CreateDCW(nullptr, u"Bench", nullptr, devmode());
        if (!dc) return nullptr;
        DOCINFOW di{};
        di.cbSize = sizeof di;
        di.lpszDocName = docName;
        di.lpszOutput = output.c_str();
        if (host::print::StartDocW(dc, &di) > 0) return dc;
        host::print::DeleteDC(dc);
        return nullptr;
    }

    // The benchmark's iterations of a job printed to the output file; false,
    // with the benchmark told, when a job failed. *bytes is the file's size.
    bool Run(benchmark::State& state, const std::u16string& output, const std::function<bool()>& print,
             uint64_t* bytes) const {
        for (auto _ : state) {
            if (!print()) {
                state.SkipWithError("the job failed");
                return false;
            }
            struct stat st;
            *bytes = stat(HostPath(output).c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
        }
        return true;
    }

private:
    Machine machine_;
    std::vector<BYTE> devmode_;
};

}  // namespace benchkit
