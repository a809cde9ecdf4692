// Drivers: what GetPrinterDriverW answers, where the files end up, and the
// driver folder.
#include "tests/platform/spool_fixture.h"

namespace {

using spooltest::InsideStr;

class SpoolDriverTest : public spooltest::SpoolTest {};

// A driver of the files the fixture installed, as AddPrinterDriverExW takes it.
DRIVER_INFO_3W InstalledFiles(const char16_t* name) {
    DRIVER_INFO_3W di{};
    di.pName = const_cast<LPWSTR>(name);
    di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
    di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
    di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
    return di;
}

std::vector<std::u16string> MultiSz(LPCWSTR p) {
    std::vector<std::u16string> out;
    for (; p && *p; p += std::u16string(p).size() + 1) out.emplace_back(p);
    return out;
}

TEST_F(SpoolDriverTest, Level3NamesTheInstalledFilesInsideItsBlock) {
    HANDLE h = Add(u"P");
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, block.data(), needed, &needed));
    auto* di = reinterpret_cast<DRIVER_INFO_3W*>(block.data());
    std::u16string dir = std::u16string(spooltest::kVersionDir) + u"\\";
    EXPECT_EQ(di->cVersion, 3u);
    for (LPWSTR s : {di->pName, di->pEnvironment, di->pDriverPath, di->pDataFile, di->pConfigFile,
                     di->pDependentFiles, di->pDefaultDataType})
        EXPECT_TRUE(InsideStr(block, s));
    EXPECT_EQ(std::u16string(di->pName), spooltest::kDriver);
    EXPECT_EQ(std::u16string(di->pEnvironment), u"Windows x64");
    EXPECT_EQ(std::u16string(di->pDriverPath), dir + u"vdlxgr.dll");
    EXPECT_EQ(std::u16string(di->pDataFile), dir + u"VDLXDEMO.VDM");
    EXPECT_EQ(std::u16string(di->pConfigFile), dir + u"vdlxui.dll");
    EXPECT_EQ(MultiSz(di->pDependentFiles), std::vector<std::u16string>{dir + u"vdlxexc.dll"});
    EXPECT_EQ(di->pHelpFile, nullptr);
    EXPECT_EQ(di->pMonitorName, nullptr);
    EXPECT_EQ(std::u16string(di->pDefaultDataType), u"RAW");

    // Level 2 is the front of level 3.
    ASSERT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
    std::vector<BYTE> two(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"windows x64"), 2, two.data(), needed, &needed));
    EXPECT_EQ(std::u16string(reinterpret_cast<DRIVER_INFO_2W*>(two.data())->pDataFile), dir + u"VDLXDEMO.VDM");

    EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows NT x86"), 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PRINTER_DRIVER));
    EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows 95"), 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ENVIRONMENT));
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
    ClosePrinter(h);
}

TEST_F(SpoolDriverTest, FilesElsewhereAreCopiedIntoTheVersionFolderAndMissingOnesRefused) {
    WriteFile(u"C:\\Install\\other.vdm", "*% other model");
    DRIVER_INFO_2W di{};
    di.pName = const_cast<LPWSTR>(u"Other Driver");
    di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
    di.pDataFile = const_cast<LPWSTR>(u"C:\\Install\\other.vdm");
    di.pConfigFile = const_cast<LPWSTR>(u"missing.dll");
    SetLastError(0);
    EXPECT_FALSE(AddPrinterDriverExW(nullptr, 2, reinterpret_cast<LPBYTE>(&di), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 2, reinterpret_cast<LPBYTE>(&di), 0));
    EXPECT_EQ(ReadFile(std::u16string(spooltest::kVersionDir) + u"\\other.vdm"), "*% other model");

    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(u"Uses Other");
    pi.pDriverName = const_cast<LPWSTR>(u"other driver");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(h, nullptr);
    DWORD needed = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, block.data(), needed, &needed));
    auto* info = reinterpret_cast<DRIVER_INFO_2W*>(block.data());
    EXPECT_EQ(std::u16string(info->pDataFile), std::u16string(spooltest::kVersionDir) + u"\\other.vdm");
    EXPECT_EQ(std::u16string(info->pName), u"Other Driver");
    ClosePrinter(h);
}

TEST_F(SpoolDriverTest, InstallingAgainReplacesTheInformation) {
    WriteFile(std::u16string(spooltest::kVersionDir) + u"\\NEWER.VDM", "*% newer");
    DRIVER_INFO_3W di{};
    di.pName = const_cast<LPWSTR>(u"vdlx demo printer");
    di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
    di.pDataFile = const_cast<LPWSTR>(u"NEWER.VDM");
    di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES));
    HANDLE h = Add(u"P");
    DWORD needed = 0;
    GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, block.data(), needed, &needed));
    auto* info = reinterpret_cast<DRIVER_INFO_3W*>(block.data());
    EXPECT_EQ(std::u16string(info->pDataFile), std::u16string(spooltest::kVersionDir) + u"\\NEWER.VDM");
    EXPECT_EQ(info->pDependentFiles, nullptr);
    ClosePrinter(h);
}

TEST_F(SpoolDriverTest, InstallRefusals) {
    DRIVER_INFO_3W di = InstalledFiles(u"D");
    struct Case {
        DWORD level;
        const char16_t* env;
        bool admin;
        DWORD error;
    } cases[] = {
        {1, nullptr, true, ERROR_INVALID_LEVEL},
        {3, u"Windows 95", true, ERROR_INVALID_ENVIRONMENT},
        {3, nullptr, false, ERROR_ACCESS_DENIED},
    };
    for (auto& c : cases) {
        Profile().admin = c.admin;
        di.pEnvironment = const_cast<LPWSTR>(c.env);
        SetLastError(0);
        EXPECT_FALSE(AddPrinterDriverExW(nullptr, c.level, reinterpret_cast<LPBYTE>(&di), 0));
        EXPECT_EQ(GetLastError(), c.error);
    }
    Profile().admin = true;
    di.pEnvironment = nullptr;
    di.pConfigFile = nullptr;
    EXPECT_FALSE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The drivers of an environment, each record's strings inside the block, in the order
// they were installed; "all" takes every environment.
TEST_F(SpoolDriverTest, EnumeratedDriversPerEnvironmentInTheirBlock) {
    DRIVER_INFO_3W di = InstalledFiles(u"Other Driver");
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 2, reinterpret_cast<LPBYTE>(&di), 0));
    auto names = [](const std::vector<BYTE>& block, DWORD level, DWORD count) {
        std::vector<std::u16string> found;
        const size_t record = level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W);
        for (DWORD i = 0; i < count; ++i) {
            auto* d = reinterpret_cast<const DRIVER_INFO_2W*>(block.data() + i * record);
            for (LPWSTR s : {d->pName, d->pEnvironment, d->pDriverPath, d->pDataFile, d->pConfigFile})
                EXPECT_TRUE(InsideStr(block, s));
            found.push_back(std::u16string(d->pName) + u"|" + d->pEnvironment + u"|" + d->pDataFile);
        }
        return found;
    };
    const std::u16string data = std::u16string(spooltest::kVersionDir) + u"\\VDLXDEMO.VDM";
    const std::vector<std::u16string> both = {std::u16string(spooltest::kDriver) + u"|Windows x64|" + data,
                                              u"Other Driver|Windows x64|" + data};
    for (DWORD level : {2u, 3u}) {
        SCOPED_TRACE(level);
        DWORD needed = 0, returned = 9;
        EXPECT_FALSE(EnumPrinterDriversW(nullptr, nullptr, level, nullptr, 0, &needed, &returned));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(returned, 0u);
        std::vector<BYTE> block(needed);
        EXPECT_FALSE(EnumPrinterDriversW(nullptr, nullptr, level, block.data(), needed - 1, &needed, &returned));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        ASSERT_TRUE(EnumPrinterDriversW(nullptr, const_cast<LPWSTR>(u"windows x64"), level, block.data(), needed,
                                        &needed, &returned));
        ASSERT_EQ(returned, 2u);
        EXPECT_EQ(names(block, level, returned), both);
    }

    // An environment without drivers answers none; "all" lists every environment's.
    DWORD needed = 1, returned = 1;
    ASSERT_TRUE(EnumPrinterDriversW(nullptr, const_cast<LPWSTR>(u"Windows NT x86"), 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);
    // The files of another environment's driver are copied into its folder.
    const std::u16string dir = std::u16string(spooltest::kVersionDir) + u"\\";
    std::u16string files[] = {dir + u"vdlxgr.dll", dir + u"VDLXDEMO.VDM", dir + u"vdlxui.dll"};
    di.pName = const_cast<LPWSTR>(u"Old Driver");
    di.pEnvironment = const_cast<LPWSTR>(u"Windows NT x86");
    di.pDriverPath = files[0].data();
    di.pDataFile = files[1].data();
    di.pConfigFile = files[2].data();
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 2, reinterpret_cast<LPBYTE>(&di), 0)) << GetLastError();
    EnumPrinterDriversW(nullptr, const_cast<LPWSTR>(u"All"), 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> block(needed);
    ASSERT_TRUE(EnumPrinterDriversW(nullptr, const_cast<LPWSTR>(u"All"), 2, block.data(), needed, &needed, &returned));
    const std::vector<std::u16string> all = names(block, 2, returned);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].substr(0, all[2].rfind(u'|')), u"Old Driver|Windows NT x86");

    struct Case {
        const char16_t *server, *env;
        DWORD level;
        DWORD error;
    } refused[] = {{u"\\\\other", nullptr, 2, ERROR_INVALID_NAME},
                   {nullptr, nullptr, 1, ERROR_INVALID_LEVEL},
                   {nullptr, u"Windows 95", 2, ERROR_INVALID_ENVIRONMENT}};
    for (const auto& c : refused) {
        SetLastError(0);
        EXPECT_FALSE(EnumPrinterDriversW(const_cast<LPWSTR>(c.server), const_cast<LPWSTR>(c.env), c.level, nullptr, 0,
                                         &needed, &returned));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(SpoolDriverTest, DriverDirectoryPerEnvironmentWithTheSizeInBytes) {
    struct Case {
        const char16_t* env;
        std::u16string dir;
    } cases[] = {
        {nullptr, u"C:\\Windows\\system32\\spool\\drivers\\x64"},
        {u"Windows x64", u"C:\\Windows\\system32\\spool\\drivers\\x64"},
        {u"Windows NT x86", u"C:\\Windows\\system32\\spool\\drivers\\W32X86"},
    };
    for (auto& c : cases) {
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(c.env), 1, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(needed, DWORD((c.dir.size() + 1) * 2));
        std::vector<WCHAR> buf(needed / 2);
        ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(c.env), 1,
                                               reinterpret_cast<LPBYTE>(buf.data()), needed, &needed));
        EXPECT_EQ(std::u16string(buf.data()), c.dir);
    }
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(u"Bogus"), 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ENVIRONMENT));
}

}  // namespace
