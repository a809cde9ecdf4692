// A machine with the driver installed and printers of the spooler stand-in, for the
// tests of the common library.
#pragma once

#include <string>

#include "tests/support/testkit.h"

namespace commontest {

inline constexpr char16_t kDriver[] = u"VDLX Demo Printer";
inline constexpr const char16_t* kVersionDir = testkit::kDriverVersionDir;

class PrinterTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        InstallFakeDriver(kDriver);
    }

    void TearDown() override {
        for (HANDLE h : printers_) ClosePrinter(h);
        printers_.clear();
        RootTest::TearDown();
    }

    // Adds a printer (a connection when a server is named) and answers a handle
    // with all rights, closed when the test ends.
    HANDLE AddPrinter(const std::u16string& name, const std::u16string& server = u"", DWORD attributes = 0,
                      const std::u16string& driverName = kDriver) {
        PRINTER_INFO_2W pi{};
        std::u16string n = name, s = server, port = u"FILE:", driver = driverName;
        pi.pPrinterName = n.data();
        pi.pServerName = s.empty() ? nullptr : s.data();
        pi.pPortName = port.data();
        pi.pDriverName = driver.data();
        pi.Attributes = attributes;
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
        EXPECT_NE(h, nullptr) << GetLastError();
        if (h) printers_.push_back(h);
        return h;
    }

    // Registers a driver whose model description is file (in the driver folder).
    void InstallModel(const std::u16string& driver, const std::u16string& file, const std::string& text) {
        WriteFile(DriverFolder() + file, text);
        DRIVER_INFO_3W di{};
        di.cVersion = 3;
        std::u16string name = driver, data = file;
        di.pName = name.data();
        di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
        di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
        di.pDataFile = data.data();
        di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
        di.pDependentFiles = const_cast<LPWSTR>(u"vdlxexc.dll\0");
        ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES));
    }
    // Adds a printer of that driver.
    HANDLE AddPrinterOf(const std::u16string& name, const std::u16string& driver) {
        return AddPrinter(name, u"", 0, driver);
    }

    // A further handle of a printer by its full name.
    HANDLE OpenPrinter(const std::u16string& fullName) {
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        std::u16string n = fullName;
        if (!OpenPrinterW(n.data(), &h, &d)) return nullptr;
        printers_.push_back(h);
        return h;
    }

    // Stores a text value in the printer data.
    void SetText(HANDLE printer, const std::u16string& value, const std::u16string& text) {
        std::u16string name = value;
        ASSERT_EQ(SetPrinterDataW(printer, name.data(), REG_SZ,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                                  DWORD((text.size() + 1) * sizeof(char16_t))),
                  DWORD(ERROR_SUCCESS));
    }

    std::u16string DriverFolder() const { return std::u16string(kVersionDir) + u"\\"; }

    std::vector<HANDLE> printers_;
};

}  // namespace commontest
