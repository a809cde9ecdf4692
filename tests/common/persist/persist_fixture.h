// Contexts on a printer of the demo driver, with helpers that read and write the
// printer's stores directly.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/persist/persist.h"
#include "tests/common/settings/settings_fixture.h"

namespace persisttest {

inline constexpr char16_t kSettingsIni[] = u"C:\\_vdlx\\Durno.ini";
inline constexpr char16_t kOrbekIni[] = u"C:\\_vdlx\\Orbek.ini";

class PersistTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        MakeDirs(u"C:\\_vdlx");
    }
    void TearDown() override {
        StgSetGlobalFeatureBitsForTest(nullptr);
        ExtSetModuleTableForTest(nullptr, 0);
        CmnSetUiServices(nullptr);
        ContextTest::TearDown();
    }

    // The demo model, with its font lists, for the printer's driver.
    void UseDemoModel() {
        WriteFile(DriverFolder() + u"VDLXDEMO.VDM",
                  testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
    }

    // The stored bytes and type of a printer-data value; false when absent.
    bool Stored(const std::u16string& name, std::string* bytes, DWORD* type = nullptr, HANDLE printer = nullptr) {
        std::u16string n = name;
        HANDLE h = printer ? printer : printer_;
        DWORD t = 0, needed = 0;
        if (GetPrinterDataW(h, n.data(), &t, nullptr, 0, &needed) == ERROR_FILE_NOT_FOUND) return false;
        std::string data(needed, '\0');
        if (GetPrinterDataW(h, n.data(), &t, reinterpret_cast<BYTE*>(data.data()), needed, &needed) != ERROR_SUCCESS)
            return false;
        if (bytes) *bytes = data;
        if (type) *type = t;
        return true;
    }
    void Store(const std::u16string& name, const std::string& bytes, DWORD type = REG_BINARY) {
        std::u16string n = name;
        ASSERT_EQ(SetPrinterDataW(printer_, n.data(), type,
                                  reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())), DWORD(bytes.size())),
                  DWORD(ERROR_SUCCESS));
    }
    std::u16string Ini(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                       const std::u16string& fallback = u"(absent)") {
        WCHAR value[600] = {};
        GetPrivateProfileStringW(section.c_str(), key.c_str(), fallback.c_str(), value, 600, path.c_str());
        return value;
    }
    void SetIni(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                const std::u16string& value) {
        ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str()));
    }
    // A handle of P1 that may only print.
    HANDLE UseOnlyHandle() {
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
        HANDLE h = nullptr;
        std::u16string n = u"P1";
        if (!OpenPrinterW(n.data(), &h, &d)) return nullptr;
        printers_.push_back(h);
        return h;
    }
    uint64_t Get(SettingsContext* ctx, WORD item) { return StgGetItemValue(ctx, item, nullptr); }
};

// Runs body(0) ... body(n - 1) in n forked processes that start at the same moment,
// each making its own handle of the named mutex as a process that loads the module
// does; answers their exit statuses in order.
template <class Fn>
std::vector<int> RunTogether(int n, Fn body) {
    CmnFreeProcessLocks();
    int go[2];
    if (pipe(go) != 0) return std::vector<int>(size_t(n), -1);
    std::vector<pid_t> children;
    for (int i = 0; i < n; ++i) {
        children.push_back(testkit::Spawn([&, i] {
            close(go[1]);
            char c;
            while (read(go[0], &c, 1) < 0 && errno == EINTR) {
            }
            return body(i);
        }));
    }
    // The last write end closes: every child reads the end of the pipe at once.
    close(go[0]);
    close(go[1]);
    std::vector<int> statuses;
    for (pid_t child : children) statuses.push_back(testkit::ExitStatus(child));
    return statuses;
}

inline std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}

}  // namespace persisttest
