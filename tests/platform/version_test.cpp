// Version queries and the computer name, from the machine profile.
#include <cstring>

#include "tests/support/testkit.h"

namespace {

class VersionTest : public testkit::RootTest {};

TEST_F(VersionTest, BothStructureSizesReportTheProfile) {
    struct Case {
        DWORD major, minor, build, platform;
        BYTE product;
        WORD suite;
        DWORD reportedBuild;
    } cases[] = {
        {4, 0, 950, VER_PLATFORM_WIN32_WINDOWS, 0, 0, 0x040003B6},
        {4, 10, 2222, VER_PLATFORM_WIN32_WINDOWS, 0, 0, 0x040A08AE},
        {5, 1, 2600, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0x0100, 2600},
        {5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0x0100, 3790},
        {5, 2, 3790, VER_PLATFORM_WIN32_NT, VER_NT_SERVER, VER_SUITE_TERMINAL | VER_SUITE_ENTERPRISE, 3790},
        {6, 0, 6002, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0x0100, 6002},
        {10, 0, 19045, VER_PLATFORM_WIN32_NT, VER_NT_WORKSTATION, 0x0100, 19045},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " product " << int(c.product));
        auto& p = Profile();
        p.major = c.major;
        p.minor = c.minor;
        p.build = c.build;
        p.platformId = c.platform;
        p.productType = c.product;
        p.suiteMask = c.suite;
        p.spMajor = 2;
        p.csdVersion = u"Service Pack 2";

        OSVERSIONINFOW plain;
        memset(&plain, 0xCC, sizeof plain);
        plain.dwOSVersionInfoSize = sizeof plain;
        ASSERT_TRUE(GetVersionExW(&plain));
        EXPECT_EQ(plain.dwMajorVersion, c.major);
        EXPECT_EQ(plain.dwMinorVersion, c.minor);
        EXPECT_EQ(plain.dwPlatformId, c.platform);
        EXPECT_EQ(plain.dwBuildNumber, c.reportedBuild);
        EXPECT_EQ(std::u16string(plain.szCSDVersion), u"Service Pack 2");

        OSVERSIONINFOEXW ex;
        memset(&ex, 0xCC, sizeof ex);
        ex.dwOSVersionInfoSize = sizeof ex;
        ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
        EXPECT_EQ(ex.dwMajorVersion, c.major);
        EXPECT_EQ(ex.wProductType, c.product);
        EXPECT_EQ(ex.wSuiteMask, c.suite);
        EXPECT_EQ(ex.wServicePackMajor, 2);
        EXPECT_EQ(ex.wReserved, 0);

        OSVERSIONINFOEXA exa;
        exa.dwOSVersionInfoSize = sizeof exa;
        ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&exa)));
        EXPECT_EQ(exa.dwMinorVersion, c.minor);
        EXPECT_STREQ(exa.szCSDVersion, "Service Pack 2");
        EXPECT_EQ(exa.wSuiteMask, c.suite);
    }
}

TEST_F(VersionTest, WrongSizeOrInjectedFailureFails) {
    long before = plattest::VersionQueryCount();
    OSVERSIONINFOEXW ex{};
    for (DWORD size : {DWORD(0), DWORD(148), DWORD(280), DWORD(285)}) {
        ex.dwOSVersionInfoSize = size;
        SetLastError(0);
        EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex))) << size;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER)) << size;
    }
    Profile().versionQueryFails = true;
    ex.dwOSVersionInfoSize = sizeof ex;
    ex.dwMajorVersion = 77;
    EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(ex.dwMajorVersion, 77u);
    EXPECT_EQ(plattest::VersionQueryCount(), before + 5);
}

// VerifyVersionInfoW against the default profile 10.0.19045, workstation, SP 0.
TEST_F(VersionTest, VerifyComparesLikeTheSystem) {
    struct Case {
        const char* what;
        DWORD type;
        BYTE condition;
        DWORD major, minor;
        WORD spMajor;
        WORD suite;
        BYTE product;
        BOOL result;
    } cases[] = {
        {">= 5.1 SP1: major decides", VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL,
         5, 1, 1, 0, 0, TRUE},
        {">= 10.0 SP0", VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL, 10, 0, 0, 0, 0,
         TRUE},
        {">= 10.0 SP1: service pack decides", VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
         VER_GREATER_EQUAL, 10, 0, 1, 0, 0, FALSE},
        {">= 10.1", VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER_EQUAL, 10, 1, 0, 0, 0, FALSE},
        {"> 10.0", VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER, 10, 0, 0, 0, 0, FALSE},
        {"< 11", VER_MAJORVERSION, VER_LESS, 11, 0, 0, 0, 0, TRUE},
        {"== 6", VER_MAJORVERSION, VER_EQUAL, 6, 0, 0, 0, 0, FALSE},
        {"minor alone <= 0", VER_MINORVERSION, VER_LESS_EQUAL, 0, 0, 0, 0, 0, TRUE},
        {"suite terminal, or", VER_SUITENAME, VER_OR, 0, 0, 0, VER_SUITE_TERMINAL, 0, FALSE},
        {"suite single-user or terminal", VER_SUITENAME, VER_OR, 0, 0, 0,
         VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS, 0, TRUE},
        {"suite both, and", VER_SUITENAME, VER_AND, 0, 0, 0, VER_SUITE_TERMINAL | VER_SUITE_SINGLEUSERTS, 0, FALSE},
        {"workstation", VER_PRODUCT_TYPE, VER_EQUAL, 0, 0, 0, 0, VER_NT_WORKSTATION, TRUE},
        {"server", VER_PRODUCT_TYPE, VER_EQUAL, 0, 0, 0, 0, VER_NT_SERVER, FALSE},
    };
    for (auto& c : cases) {
        OSVERSIONINFOEXW want{};
        want.dwOSVersionInfoSize = sizeof want;
        want.dwMajorVersion = c.major;
        want.dwMinorVersion = c.minor;
        want.wServicePackMajor = c.spMajor;
        want.wSuiteMask = c.suite;
        want.wProductType = c.product;
        ULONGLONG mask = 0;
        for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1)
            if (c.type & bit) mask = VerSetConditionMask(mask, bit, c.condition);
        SetLastError(0);
        EXPECT_EQ(VerifyVersionInfoW(&want, c.type, mask), c.result) << c.what;
        if (!c.result) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_OLD_WIN_VERSION)) << c.what;
        }
    }

    // The terminal-server test of the driver, on a terminal server.
    Profile().suiteMask = VER_SUITE_TERMINAL;
    OSVERSIONINFOEXW ts{};
    ts.dwOSVersionInfoSize = sizeof ts;
    ts.wSuiteMask = VER_SUITE_TERMINAL;
    EXPECT_TRUE(VerifyVersionInfoW(&ts, VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_OR)));

    // The major version's condition covers the minor one when that has none.
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwMajorVersion = 10;
    v.dwMinorVersion = 1;
    EXPECT_FALSE(VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION,
                                    VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_OLD_WIN_VERSION));
}

TEST_F(VersionTest, ConditionMaskLayoutAndBadRequests) {
    EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_GREATER_EQUAL), 3ull);
    EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 3ull << 3);
    EXPECT_EQ(VerSetConditionMask(0, VER_SUITENAME, VER_OR), 7ull << 18);
    EXPECT_EQ(VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL), 1ull << 21);
    EXPECT_EQ(VerSetConditionMask(5, VER_PRODUCT_TYPE, 0), 5ull);

    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    struct Case {
        DWORD type;
        ULONGLONG mask;
    } cases[] = {
        {0, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)},
        {VER_MAJORVERSION, 0},
        {VER_MINORVERSION | VER_BUILDNUMBER, VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL)},
        {VER_MAJORVERSION, VerSetConditionMask(0, VER_MAJORVERSION, VER_AND)},
        {VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_EQUAL)},
        {0x100, VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL)},
    };
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(VerifyVersionInfoW(&want, c.type, c.mask)) << c.type;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_ARGUMENTS)) << c.type;
    }
}

TEST_F(VersionTest, ComputerNameSizeProtocol) {
    Profile().computer = u"PRINTHOST";
    DWORD size = 0;
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 10u);
    WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
    size = 9;
    EXPECT_FALSE(GetComputerNameW(name, &size));
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(std::u16string(name), u"PRINTHOST");
    char ansi[16];
    size = sizeof ansi;
    ASSERT_TRUE(GetComputerNameA(ansi, &size));
    EXPECT_EQ(size, 9u);
    EXPECT_STREQ(ansi, "PRINTHOST");
}

}  // namespace
