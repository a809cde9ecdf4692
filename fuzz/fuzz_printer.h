// A printer of the spooler stand-in for fuzz targets that need a settings context:
// the driver's stand-in files in the driver folder of a root of the target's own, the
// driver registered, and one printer "Fuzz" of it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_root.h"
#include "platform/win32.h"

namespace fuzzprinter {

inline constexpr char16_t kDriver[] = u"VDLX Demo Printer";

// Aborts when the machine cannot be set up: nothing could be fuzzed.
inline HANDLE AddDemoPrinter() {
    namespace fs = std::filesystem;
    fuzzroot::Make();
    fs::path dir = fs::path(fuzzroot::Path()) / "drive_c/Windows/system32/spool/drivers/x64/3";
    fs::create_directories(dir);
    for (const char* file : {"vdlxgr.dll", "vdlxui.dll", "vdlxexc.dll", "VDLXDEMO.VDM"}) {
        std::ofstream(dir / file) << "*% stand-in\n";
    }
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    di.pName = const_cast<LPWSTR>(kDriver);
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
    pi.pDriverName = const_cast<LPWSTR>(kDriver);
    HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (!printer) abort();
    return printer;
}

}  // namespace fuzzprinter
