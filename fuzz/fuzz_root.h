// A system root of its own for a fuzz target that reads files through the
// platform: a fresh folder, on a memory file system where the machine has one (the
// platform's writes sync to disk), removed when the program ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing.h"
#include "platform/win32.h"

namespace fuzzroot {

inline void Remove();

inline std::string& Path() {
    static std::string path;
    return path;
}

inline void Make() {
    if (!Path().empty()) return;
    struct stat st;
    std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/vdlx-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    Path() = pattern;
    plattest::SetRoot(Path());
    atexit(Remove);
}

inline void Remove() {
    std::error_code ec;
    std::filesystem::remove_all(Path(), ec);
}

inline constexpr char16_t kDemoDriver[] = u"VDLX Demo Printer";

// The demo driver's files in the driver folder, the driver registered with the
// spooler and a printer "Fuzz" of it; answers the printer's handle.
inline HANDLE AddDemoPrinter() {
    namespace fs = std::filesystem;
    Make();
    fs::path dir = fs::path(Path()) / "drive_c/Windows/system32/spool/drivers/x64/3";
    fs::create_directories(dir);
    for (const char* file : {"vdlxgr.dll", "vdlxui.dll", "vdlxexc.dll", "VDLXDEMO.VDM"}) {
        std::ofstream(dir / file) << "*% stand-in\n";
    }
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = const_cast<LPWSTR>(kDemoDriver);
    di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
    di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
    di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
    di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
    di.pDependentFiles = const_cast<LPWSTR>(u"vdlxexc.dll\0");
    di.pDefaultDataType = const_cast<LPWSTR>(u"RAW");
    if (!AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES)) abort();
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(u"Fuzz");
    pi.pPortName = const_cast<LPWSTR>(u"FILE:");
    pi.pDriverName = const_cast<LPWSTR>(kDemoDriver);
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (!printer) abort();
    return printer;
}

}  // namespace fuzzroot
