// A machine with a printer whose graphics module is the recording test module.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "host/print/print_dc.h"
#include "tests/host/print/recdriver/recdriver.h"
#include "tests/support/ddikit.h"
#include "tests/support/testkit.h"

namespace printtest {

inline constexpr char16_t kPrinter[] = u"Rec Printer";

class PrintTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        const std::u16string dir = testkit::kDriverVersionDir;
        WriteFile(dir + u"\\recdrv.dll", testkit::ReadHostFile(testkit::BuildDir() + "/lib/recdrv.dll"));
        WriteFile(dir + u"\\rec.dat", "data");
        WriteFile(dir + u"\\recui.dll", "interface");
        InstallPrinter(kPrinter, u"Rec Driver", u"recdrv.dll", &printer_);
        ASSERT_NE(printer_, nullptr) << GetLastError();
    }

    // Registers a driver whose graphics module is `module` and adds a printer of it.
    void InstallPrinter(const std::u16string& printer, const std::u16string& driver, const std::u16string& module,
                        HANDLE* handle = nullptr) {
        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        std::u16string name = driver, file = module;
        di.pName = name.data();
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = file.data();
        di.pDataFile = const_cast<LPWSTR>(u"rec.dat");
        di.pConfigFile = const_cast<LPWSTR>(u"recui.dll");
        ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES));
        PRINTER_INFO_2W pi{};
        std::u16string p = printer, port = u"FILE:";
        pi.pPrinterName = p.data();
        pi.pPortName = port.data();
        pi.pDriverName = name.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        ASSERT_NE(h, nullptr) << GetLastError();
        if (handle)
            *handle = h;
        else
            ClosePrinter(h);
    }

    void TearDown() override {
        if (dc_) host::print::DeleteDC(dc_);
        if (module_) FreeLibrary(module_);
        if (printer_) ClosePrinter(printer_);
        RootTest::TearDown();
    }

    // A context on the printer for a module set up with `config`.
    HDC Open(const RecConfig& config, const host::print::Options* options = nullptr) {
        RecConfig c = config;
        EXPECT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"RecConfig"), REG_BINARY,
                                  reinterpret_cast<LPBYTE>(&c), sizeof c),
                  DWORD(ERROR_SUCCESS));
        dc_ = host::print::CreateDCW(nullptr, kPrinter, nullptr, nullptr, options);
        return dc_;
    }

    // The module's calls, one a line; only those starting with `prefix` when given.
    std::vector<std::string> Calls(const std::string& prefix = "") const {
        std::vector<std::string> out;
        for (const auto& c : plat::eng::Calls())
            if (c.name == "module" && c.args.compare(0, prefix.size(), prefix) == 0) out.push_back(c.args);
        return out;
    }
    // The names of the module's calls in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const std::string& line : Calls()) out.push_back(line.substr(0, line.find(' ')));
        return out;
    }
    void ClearCalls() { plat::eng::ClearCalls(); }
    // The page the module's bands drew (the module stays loaded for the test).
    SURFOBJ* Page() {
        if (!module_) module_ = LoadLibraryW((std::u16string(testkit::kDriverVersionDir) + u"\\recdrv.dll").c_str());
        auto page = reinterpret_cast<PFN_RecPage>(reinterpret_cast<void (*)()>(GetProcAddress(module_, "RecPage")));
        return page ? page() : nullptr;
    }

    HANDLE printer_ = nullptr;
    HMODULE module_ = nullptr;
    HDC dc_ = nullptr;
};

inline DOCINFOW Doc(const char16_t* name) {
    DOCINFOW di{};
    di.cbSize = sizeof di;
    di.lpszDocName = name;
    return di;
}

}  // namespace printtest
