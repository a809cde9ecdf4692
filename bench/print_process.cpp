// vdlx as a user runs it, one whole process an iteration, with what the kernel
// tells of the child: its CPU time (user and system) and its peak resident
// memory. A root of its own holds the driver and the demo printer (vdlx driver
// install, vdlx printer add). Printing reports the peak in MB and, for pictures,
// the peak above a one-line job's against the largest picture's size.
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_machine.h"

namespace {

constexpr char kPrinter[] = "VDLX Demo Printer";
constexpr int kPictureWidth = 2400, kPictureHeight = 1600;  // 24 bits: 11.5 MB

struct Usage {
    double cpuMs = 0;
    double peakMb = 0;
    bool ok = false;
};

// Runs vdlx with the arguments in the root, its output thrown away.
Usage RunVdlx(const std::string& root, const std::vector<std::string>& args) {
    const std::string exe = benchkit::BuildLibDir() + "/../bin/vdlx";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("VDLX_ROOT", root.c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    Usage u;
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return u;
    u.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    u.cpuMs = (double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec)) / 1e3;
    u.peakMb = double(ru.ru_maxrss) / 1024.0;
    return u;
}

// A root with the driver installed and the demo printer, and a folder of inputs.
class Root {
public:
    Root() {
        char pattern[] = "/tmp/vdlx-bench-process-XXXXXX";
        dir_ = mkdtemp(pattern);
        std::filesystem::create_directories(dir_ + "/in");
        if (!RunVdlx(dir_, {"root", "init"}).ok || !RunVdlx(dir_, {"driver", "install"}).ok ||
            !RunVdlx(dir_, {"printer", "add", kPrinter}).ok) {
            fprintf(stderr, "the demo printer cannot be set up in %s\n", dir_.c_str());
            abort();
        }
    }
    ~Root() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
    const std::string& dir() const { return dir_; }
    std::string In(const std::string& name) const { return dir_ + "/in/" + name; }

private:
    std::string dir_;
};

// A text of `pages` pages of 60 lines of a report, a form feed after each.
std::string TextFile(const Root& root, int pages) {
    const std::string path = root.In("text-" + std::to_string(pages) + ".txt");
    std::ofstream out(path, std::ios::binary);
    char line[96];
    for (int p = 0; p < pages; ++p) {
        for (int l = 0; l < 60; ++l) {
            snprintf(line, sizeof line, "Page %04d line %02d: quarterly figures 1234.56 7890.12 and the remarks\n", p, l);
            out << line;
        }
        out << '\f';
    }
    return path;
}

// A colour picture as a PNG file: gradients and a checker.
std::string PictureFile(const Root& root) {
    const std::string path = root.In("picture.png");
    std::vector<png_byte> rgb(size_t(kPictureWidth) * kPictureHeight * 3);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            png_byte* p = &rgb[(size_t(y) * kPictureWidth + size_t(x)) * 3];
            p[0] = png_byte(255 * x / kPictureWidth);
            p[1] = png_byte(255 * y / kPictureHeight);
            p[2] = png_byte(((x / 50) + (y / 50)) % 2 ? 220 : 40);
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kPictureWidth;
    image.height = kPictureHeight;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        abort();
    }
    return path;
}

// Prints the files in vector mode (the demo printer's own) each iteration.
void Print(benchmark::State& state, const Root& root, const std::vector<std::string>& files, Usage* total) {
    std::vector<std::string> args{"print", kPrinter};
    args.insert(args.end(), files.begin(), files.end());
    args.insert(args.end(), {"-o", root.In("out.vdlx"), "--mode", "vector"});
    for (auto _ : state) {
        const Usage u = RunVdlx(root.dir(), args);
        if (!u.ok) {
            state.SkipWithError("vdlx print failed");
            return;
        }
        total->cpuMs += u.cpuMs;
        total->peakMb = std::max(total->peakMb, u.peakMb);
    }
    state.counters["cpu_ms"] = total->cpuMs / double(state.iterations());
    state.counters["peak_MB"] = total->peakMb;
}

void BM_PrintTextPages(benchmark::State& state) {
    Root root;
    const std::string text = TextFile(root, int(state.range(0)));
    Usage total;
    Print(state, root, {text}, &total);
}
BENCHMARK(BM_PrintTextPages)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintPictures(benchmark::State& state) {
    Root root;
    const std::string picture = PictureFile(root);
    const Usage oneLine = RunVdlx(root.dir(), {"print", kPrinter, TextFile(root, 1), "-o", root.In("out.vdlx"),
                                               "--mode", "vector"});
    Usage total;
    Print(state, root, std::vector<std::string>(size_t(state.range(0)), picture), &total);
    const double pictureMb = double(kPictureWidth) * kPictureHeight * 3 / (1024.0 * 1024.0);
    state.counters["picture_MB"] = pictureMb;
    state.counters["peak/picture"] = total.peakMb / pictureMb;
    state.counters["above_1_line/picture"] = (total.peakMb - oneLine.peakMb) / pictureMb;
}
BENCHMARK(BM_PrintPictures)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// vdlx settings PRINTER: a driver-API handle and the statuses it lists.
void BM_SettingsProcess(benchmark::State& state) {
    Root root;
    Usage total;
    for (auto _ : state) {
        const Usage u = RunVdlx(root.dir(), {"settings", kPrinter});
        if (!u.ok) {
            state.SkipWithError("vdlx settings failed");
            return;
        }
        total.cpuMs += u.cpuMs;
    }
    state.counters["cpu_ms"] = total.cpuMs / double(state.iterations());
}
BENCHMARK(BM_SettingsProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
