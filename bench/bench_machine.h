// What the benchmarks share: the demo model from the source tree, and a root of
// their own with the driver installed, one printer and its settings context.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/modeldata/model_image.h"
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "platform/testing.h"
#include "platform/win32.h"

namespace benchkit {

#ifdef VDLX_SOURCE_DIR_DEFAULT
inline std::string SourceDir() {
    const char* v = std::getenv("VDLX_SOURCE_DIR");
    return v ? v : VDLX_SOURCE_DIR_DEFAULT;
}

// The demo model description as its bytes.
inline std::string DemoModel() {
    std::ifstream in(SourceDir() + "/models/VDLXDEMO.VDM", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
#endif

// The build's module folder, beside the folder of the running program.
inline std::string BuildLibDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe(buf, n > 0 ? size_t(n) : 0);
    return exe.substr(0, exe.rfind('/')) + "/../lib";
}

// A root of its own with the driver installed for the model text given, one printer
// "Bench" and a settings context of the driver API for it. Aborts when the printer or
// its context cannot be made: a benchmark of nothing would report nonsense.
class Machine {
public:
    explicit Machine(const std::string& model) {
        char pattern[] = "/tmp/vdlx-bench-XXXXXX";
        root_ = mkdtemp(pattern);
        plattest::SetRoot(root_);
        plattest::SetTickCount(100000);
        std::string dir = plattest::HostPath(u"C:\\Windows\\system32\\spool\\drivers\\x64\\3");
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/VDLXDEMO.VDM", std::ios::binary) << model;
        for (const char* file : {"vdlxgr.dll", "vdlxui.dll"}) std::ofstream(dir + "/" + file) << "module";
        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        std::u16string name = u"VDLX Demo Printer";
        di.pName = name.data();
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
        di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
        di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
        AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0);
        PRINTER_INFO_2W pi{};
        std::u16string printer = u"Bench", port = u"FILE:";
        pi.pPrinterName = printer.data();
        pi.pPortName = port.data();
        pi.pDriverName = name.data();
        printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        if (!printer_) {
            fprintf(stderr, "no printer: error %u\n", GetLastError());
            abort();
        }
        ctx_ = StgCreateSettingsContext(printer_, printer_, nullptr, 0, STG_MODE_DRIVER_API, 0, nullptr);
        if (!ctx_) {
            fprintf(stderr, "no context: error %u\n", GetLastError());
            abort();
        }
    }
    ~Machine() {
        StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
        StgFlushContextCache(1);
        MdlFreeModelCache();
        ClosePrinter(printer_);
        plattest::SetRoot("");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    SettingsContext* ctx() const { return ctx_; }
    HANDLE printer() const { return printer_; }

private:
    std::string root_;
    HANDLE printer_ = nullptr;
    SettingsContext* ctx_ = nullptr;
};

// A root of its own set up by the built vdlx (root init, driver install, the printer
// "VDLX Demo Printer" added), in use until it goes. Aborts when a step fails.
class VdlxRoot {
public:
    VdlxRoot() {
        char pattern[] = "/tmp/vdlx-bench-root-XXXXXX";
        dir_ = mkdtemp(pattern);
        const std::string vdlx = "VDLX_ROOT='" + dir_ + "' '" + BuildLibDir() + "/../bin/vdlx' ";
        for (const char* step : {"root init", "driver install", "printer add 'VDLX Demo Printer'"})
            if (std::system((vdlx + step + " >/dev/null 2>&1").c_str()) != 0) {
                fprintf(stderr, "vdlx %s failed in %s\n", step, dir_.c_str());
                abort();
            }
        plattest::SetRoot(dir_);
        plattest::ResetProfile();
        plattest::UseRealClock();
    }
    ~VdlxRoot() {
        plattest::SetRoot("");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    VdlxRoot(const VdlxRoot&) = delete;
    VdlxRoot& operator=(const VdlxRoot&) = delete;
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

}  // namespace benchkit
