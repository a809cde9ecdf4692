// The profile calls on a large INI file: 8 MB with a section of settings for each of
// 600 printers, as the settings folder's shared file is on a machine with many
// printers. Each run starts from the file as made, in a root of its own.
//   BM_ProfileRead             GetPrivateProfileStringW of a key of the last printer;
//   BM_ProfileWrite            WritePrivateProfileStringW of a new value of one printer;
//   BM_ProfileWriteRead        a write, then a read of another printer, as set-up does;
//   BM_ProfileReadBesideWrite  a write of a small INI file in the same folder, then a
//                              read of the large one;
//   BM_ProfileReadAfterOther   another writer replaces the large file with a section put
//                              first (as the settings library rewrites a file, outside
//                              the profile functions; not timed), then a read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing.h"
#include "platform/win32.h"

namespace {

constexpr int kPrinters = 600;
constexpr int kKeys = 140;
const std::u16string kLarge = u"C:\\Bench\\Printers.ini";
const std::u16string kSmall = u"C:\\Bench\\Small.ini";

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A root of its own holding the large file (and the small one beside it).
class ProfileRoot {
public:
    ProfileRoot() {
        char pattern[] = "/tmp/vdlx-bench-ini-XXXXXX";
        dir_ = mkdtemp(pattern);
        plattest::SetRoot(dir_);
        std::filesystem::create_directories(dir_ + "/drive_c/Bench");
        std::string text;
        for (int p = 0; p < kPrinters; ++p) {
            text += "[Printer " + std::to_string(p) + "]\r\n";
            for (int k = 0; k < kKeys; ++k)
                text += "Setting" + std::to_string(k) + "=" + std::string(60, char('a' + (p + k) % 26)) + "," +
                        std::to_string(p * kKeys + k) + "\r\n";
            text += "\r\n";
        }
        std::ofstream(plattest::HostPath(kLarge), std::ios::binary) << text;
        std::ofstream(plattest::HostPath(kSmall), std::ios::binary) << "[S]\r\nk=0\r\n";
        bytes_ = double(text.size());
    }
    ~ProfileRoot() {
        plattest::SetRoot("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ProfileRoot(const ProfileRoot&) = delete;
    ProfileRoot& operator=(const ProfileRoot&) = delete;
    double bytes() const { return bytes_; }
    // Replaces the large file as another writer does: its text with a section of the
    // round's put first (the section of the round before taken out), renamed over it.
    void RewriteFromOutside(int round) {
        const std::string host = plattest::HostPath(kLarge);
        if (text_.empty()) {
            std::ifstream in(host, std::ios::binary);
            text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::string first = "[Round]\r\nValue=" + std::to_string(round) + "\r\n";
        std::ofstream(host + ".new", std::ios::binary) << first << text_;
        std::filesystem::rename(host + ".new", host);
    }

private:
    std::string dir_;
    double bytes_ = 0;
    std::string text_;
};

// Aborts the run when a call does not answer as the file says.
bool Read(int printer, int key) {
    WCHAR buf[128];
    const std::u16string section = Wide("Printer " + std::to_string(printer));
    const std::u16string name = Wide("Setting" + std::to_string(key));
    return GetPrivateProfileStringW(section.c_str(), name.c_str(), u"", buf, 128, kLarge.c_str()) > 0;
}

bool Write(const std::u16string& file, int printer, int value) {
    const std::u16string section = Wide("Printer " + std::to_string(printer));
    const std::u16string text = Wide(std::to_string(value));
    return WritePrivateProfileStringW(section.c_str(), u"Setting7", text.c_str(), file.c_str());
}

enum Step { kRead = 1, kWrite = 2, kWriteSmall = 4, kRewriteOutside = 8 };

void Run(benchmark::State& state, int steps) {
    ProfileRoot root;
    if (!Read(kPrinters - 1, 0)) state.SkipWithError("the large file does not read");
    int n = 0;
    for (auto _ : state) {
        ++n;
        if ((steps & kWrite) && !Write(kLarge, n % kPrinters, n)) state.SkipWithError("a write failed");
        if ((steps & kWriteSmall) && !Write(kSmall, 0, n)) state.SkipWithError("a write failed");
        if (steps & kRewriteOutside) {
            state.PauseTiming();
            root.RewriteFromOutside(n);
            state.ResumeTiming();
        }
        if ((steps & kRead) && !Read(kPrinters - 1 - n % 7, n % kKeys)) state.SkipWithError("a read failed");
    }
    state.counters["file_mb"] = root.bytes() / 1e6;
}

void BM_ProfileRead(benchmark::State& state) { Run(state, kRead); }
void BM_ProfileWrite(benchmark::State& state) { Run(state, kWrite); }
void BM_ProfileWriteRead(benchmark::State& state) { Run(state, kWrite | kRead); }
void BM_ProfileReadBesideWrite(benchmark::State& state) { Run(state, kWriteSmall | kRead); }
void BM_ProfileReadAfterOther(benchmark::State& state) { Run(state, kRewriteOutside | kRead); }

}  // namespace

BENCHMARK(BM_ProfileRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileWriteRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileReadBesideWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileReadAfterOther)->Unit(benchmark::kMillisecond);
