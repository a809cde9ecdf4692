// A machine with the demo driver installed, for the spooler's tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace spooltest {

inline constexpr char16_t kDriver[] = u"VDLX Demo Printer";
inline constexpr const char16_t* kVersionDir = testkit::kDriverVersionDir;

// A DEVMODE of 220 public bytes and `extra` private bytes with a pattern.
inline std::vector<BYTE> MakeDevmode(const std::u16string& device, WORD extra = 1016) {
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    std::memcpy(dm->dmDeviceName, device.c_str(), std::min<size_t>(device.size(), 31) * 2);
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = extra;
    dm->dmFields = 0x7f03;
    dm->dmOrientation = DMORIENT_PORTRAIT;
    dm->dmPaperSize = DMPAPER_A4;
    for (size_t i = sizeof(DEVMODEW); i < bytes.size(); ++i) bytes[i] = BYTE(i * 7);
    return bytes;
}

class SpoolTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        InstallDriver(kDriver);
    }

    // Writes the driver's files into the version folder and registers it.
    void InstallDriver(const std::u16string& name) { InstallFakeDriver(name); }

    // Adds a printer; a server name makes it a connection. Answers its handle (all rights).
    HANDLE Add(const std::u16string& name, const std::u16string& server = u"", DWORD attributes = 0,
               const std::vector<BYTE>* devmode = nullptr) {
        PRINTER_INFO_2W pi{};
        std::u16string n = name, s = server, port = u"FILE:", driver = kDriver;
        pi.pPrinterName = n.data();
        pi.pServerName = s.empty() ? nullptr : s.data();
        pi.pPortName = port.data();
        pi.pDriverName = driver.data();
        pi.pDevMode = devmode ? reinterpret_cast<LPDEVMODEW>(const_cast<BYTE*>(devmode->data())) : nullptr;
        pi.Attributes = attributes;
        return AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    }

    HANDLE Open(const std::u16string& name, DWORD access) {
        PRINTER_DEFAULTSW d{nullptr, nullptr, access};
        HANDLE h = nullptr;
        std::u16string n = name;
        return OpenPrinterW(n.data(), &h, &d) ? h : nullptr;
    }

    // The whole information block of a level, fetched with the two calls.
    std::vector<BYTE> Info(HANDLE h, DWORD level) {
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> block(needed);
        EXPECT_TRUE(GetPrinterW(h, level, block.data(), needed, &needed));
        return block;
    }
};

// True when [p, p + bytes) lies inside the block.
inline bool Inside(const std::vector<BYTE>& block, const void* p, size_t bytes) {
    auto* b = static_cast<const BYTE*>(p);
    return b >= block.data() && b + bytes <= block.data() + block.size();
}

inline bool InsideStr(const std::vector<BYTE>& block, LPCWSTR s) {
    if (!Inside(block, s, 2)) return false;
    size_t n = 0;
    while (Inside(block, s + n, 2) && s[n]) ++n;
    return Inside(block, s + n, 2);
}

}  // namespace spooltest
