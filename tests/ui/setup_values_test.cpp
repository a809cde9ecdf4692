// The printer's own values that set-up reads and writes: printer data, the driver's
// registry values, the driver information's help file, the Windows folder and the
// shell test; the batch-install markers and sections; the package serial; the user-code
// provider and the visible-value test of the device capabilities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "tests/ui/ui_fixture.h"
#include "ui/dialogs/dlg_modules.h"
#include "ui/setup/inst_batch_keys.h"
#include "ui/setup/inst_packages.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/jc_session.h"

namespace {

using uitest::UiContextTest;

// The tests drive set-up's functions on the printer and context that UiContextTest supplies, then
// check what reached the store behind them. The helpers go to the spooler and the registry
// directly, so a write by a set-up function is read back by another route, as raw bytes with their
// type. The same helpers plant values of a wrong type or size for the readers to meet. Refused
// calls are checked twice: by their result, and by a marker or an earlier stored value that must
// still be there.
class SetupValuesTest : public UiContextTest {
protected:
    // The ASSERT inside leaves only this helper when the write fails; the calling test runs on and
    // fails at its own checks.
    void SetData(HANDLE printer, const std::u16string& value, DWORD type, const void* data, DWORD size) {
        std::u16string name = value;
        // SetPrinterDataW takes non-const pointers for the name and the data, hence the copied
        // name and the const_cast.
        ASSERT_EQ(SetPrinterDataW(printer, name.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
                  DWORD(ERROR_SUCCESS));
    }
    // A printer-data value's type and bytes ("" and type 0 when missing).
    std::string Data(HANDLE printer, const std::u16string& value, DWORD* type) {
        std::u16string name = value;
        // A value of more than 600 bytes makes the read fail and so looks like a missing one.
        BYTE bytes[600];
        DWORD needed = 0;
        *type = 0;
        if (GetPrinterDataW(printer, name.data(), type, bytes, sizeof bytes, &needed) != ERROR_SUCCESS) return "";
        // After a successful read needed is the number of bytes stored, so terminators and
        // embedded zeros stay in the result and can be compared.
        return std::string(reinterpret_cast<char*>(bytes), needed);
    }
    // A handle of the test's printer that may not change printer data.
    HANDLE UseOnlyHandle() {
        // PRINTER_ACCESS_USE lets the handle print, but SetPrinterDataW needs
        // PRINTER_ACCESS_ADMINISTER and refuses it.
        PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ACCESS_USE};
        HANDLE h = nullptr;
        std::u16string name = u"P1";
        EXPECT_TRUE(OpenPrinterW(name.data(), &h, &d));
        // The handle joins the fixture's list; the tests that ask for one do not close it
        // themselves.
        if (h) printers_.push_back(h);
        return h;
    }
    // The expected bytes of a stored text, with its terminator: u"P1" gives (2 + 1) * 2 = 6 bytes.
    static std::string Bytes(const std::u16string& text) {
        return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(char16_t));
    }
    // HKLM value under key: type and bytes ("" when missing).
    static std::string Hklm(const std::u16string& key, const std::u16string& value, DWORD* type) {
        HKEY h = nullptr;
        *type = 0;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return "";
        BYTE bytes[600];
        DWORD size = sizeof bytes;
        // size goes in as the room in the buffer and comes back as the bytes stored, which become
        // the length of the result.
        LSTATUS status = RegQueryValueExW(h, value.c_str(), nullptr, type, bytes, &size);
        // The key is closed before the status is looked at, so a missing value does not leave it
        // open.
        RegCloseKey(h);
        return status == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(bytes), size) : "";
    }
    static void SetHklm(const std::u16string& key, const std::u16string& value, DWORD type, const void* data,
                        DWORD size) {
        HKEY h = nullptr;
        // RegCreateKeyExW opens the key when it exists already, so a loop may call this again and
        // again and overwrite the same value, type included.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        // An EXPECT and not an ASSERT, so that the key is still closed when the write fails.
        EXPECT_EQ(RegSetValueExW(h, value.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(h);
    }
};

// The size counts bytes, not characters: ten characters and the terminator need 11 * 2 = 22. One
// byte count below that is refused as a whole; the name is never cut short.
TEST_F(SetupValuesTest, HelpFileNameIsReadFromPrinterDataWithinTheCallersSize) {
    WCHAR buffer[32] = u"#";
    EXPECT_EQ(InstGetHelpFileName(buffer, sizeof buffer, printer_), 0);  // not stored
    SetText(printer_, u"HelpFileName", u"VDLXUS.HLP");
    EXPECT_EQ(InstGetHelpFileName(nullptr, sizeof buffer, printer_), 0);
    EXPECT_EQ(InstGetHelpFileName(buffer, 0, printer_), 0);
    EXPECT_EQ(InstGetHelpFileName(buffer, 20, printer_), 0);  // 22 bytes with the terminator
    // One look at the marker covers all the refused calls above that were given the buffer.
    EXPECT_EQ(std::u16string(buffer), u"#");
    EXPECT_EQ(InstGetHelpFileName(buffer, 22, printer_), 1);
    EXPECT_EQ(std::u16string(buffer), u"VDLXUS.HLP");
}

// The size is in characters here, unlike the byte count of InstGetHelpFileName: "VDLXUS.HLP" needs
// 10 + 1 = 11. The fixture's own printer serves as the one without a help file, so a second driver
// is installed that names one.
TEST_F(SetupValuesTest, DriverInfoFileNameIsTheHelpFilesNameAfterTheLastBackslash) {
    // The file has to lie in the driver folder before the driver is added, because
    // AddPrinterDriverExW expects the files it is told of to be there.
    WriteFile(DriverFolder() + u"VDLXUS.HLP", "help");
    DRIVER_INFO_3W di{};
    di.cVersion = 3;
    std::u16string name = u"Help Driver";
    di.pName = name.data();
    di.pEnvironment = const_cast<LPWSTR>(u"Windows x64");
    di.pDriverPath = const_cast<LPWSTR>(u"vdlxgr.dll");
    di.pDataFile = const_cast<LPWSTR>(u"VDLXDEMO.VDM");
    di.pConfigFile = const_cast<LPWSTR>(u"vdlxui.dll");
    di.pHelpFile = const_cast<LPWSTR>(u"VDLXUS.HLP");
    ASSERT_TRUE(AddPrinterDriverExW(nullptr, 3, reinterpret_cast<LPBYTE>(&di), APD_COPY_NEW_FILES));
    // Both contexts are zeroed except for the printer handle, so the function can depend on
    // nothing else in them.
    SettingsContext withHelp{};
    withHelp.printer = AddPrinterOf(u"PH", name);
    SettingsContext withoutHelp{};
    withoutHelp.printer = printer_;
    WCHAR buffer[32] = u"#";
    EXPECT_EQ(InstGetDriverInfoFileName(buffer, 32, &withoutHelp), 0);
    EXPECT_EQ(InstGetDriverInfoFileName(buffer, 10, &withHelp), 0);  // 10 characters and the terminator
    EXPECT_EQ(InstGetDriverInfoFileName(nullptr, 32, &withHelp), 0);
    EXPECT_EQ(InstGetDriverInfoFileName(buffer, 32, nullptr), 0);
    EXPECT_EQ(std::u16string(buffer), u"#");
    // Exactly enough room is accepted; the call with 10 above shows that one character less is
    // not.
    EXPECT_EQ(InstGetDriverInfoFileName(buffer, 11, &withHelp), 1);
    EXPECT_EQ(std::u16string(buffer), u"VDLXUS.HLP");
}

TEST_F(SetupValuesTest, WindowsFolderAndTheShellHost) {
    // A folder other than the usual one shows that the profile's value is used:
    // "C:\Windows\explorer.exe" must not count as the shell below.
    Profile().windowsDir = u"D:\\WinNT";
    WCHAR buffer[64] = u"#";
    // The text needs 8 + 1 = 9 characters. A result of 1 therefore does not prove that the buffer
    // was filled; a caller has to give enough room or look at the text.
    EXPECT_EQ(InstGetWindowsFolder(buffer, 4), 1);  // too small: still 1, nothing copied
    EXPECT_EQ(std::u16string(buffer), u"#");
    EXPECT_EQ(InstGetWindowsFolder(buffer, 64), 1);
    EXPECT_EQ(std::u16string(buffer), u"D:\\WinNT");
    // The whole path has to equal the Windows folder, a backslash and "explorer.exe", without
    // regard to case. A subfolder, another Windows folder, a longer file name and a missing
    // backslash each give 0.
    struct {
        const char16_t* program;
        int shell;
    } cases[] = {
        {u"D:\\WinNT\\explorer.exe", 1},
        {u"d:\\WINNT\\EXPLORER.EXE", 1},
        {u"D:\\WinNT\\system32\\explorer.exe", 0},
        {u"C:\\Windows\\explorer.exe", 0},
        {u"D:\\WinNT\\explorer.exe.bak", 0},
        {u"D:\\WinNTexplorer.exe", 0},
    };
    for (const auto& c : cases) {
        // The path changes on every pass, so an answer kept from the first call would fail the
        // later cases.
        plattest::SetProgramPath(c.program);
        EXPECT_EQ(InstIsExplorerHost(), c.shell) << testkit::Utf8(c.program);
    }
}

TEST_F(SetupValuesTest, PrinterDevmodeIsSeenInTheSpoolersPrinterInformation) {
    PRINTER_INFO_2W* info = static_cast<PRINTER_INFO_2W*>(CmnAllocPrinterInfo(printer_, 2));
    ASSERT_NE(info, nullptr);
    // The printer may start with or without a DEVMODE; the function only has to agree with the
    // level 2 information.
    EXPECT_EQ(InstHasPrinterDevmode(printer_), info->pDevMode ? 1 : 0);
    // SetPrinterW reads the DEVMODE through the pointer in info, so this copy has to live until
    // that call is done.
    std::vector<BYTE> devmode(DmGetContextDevmode(ctx_), DmGetContextDevmode(ctx_) + STG_DEVMODE_SIZE);
    info->pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
    ASSERT_TRUE(SetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(info), 0));
    // The block from CmnAllocPrinterInfo belongs to the caller and is released with GlobalFree.
    // pDevMode points into the vector by now, which frees itself.
    GlobalFree(info);
    EXPECT_EQ(InstHasPrinterDevmode(printer_), 1);
    EXPECT_EQ(InstHasPrinterDevmode(nullptr), 0);
}

TEST_F(SetupValuesTest, PermissionAndPrinterNameAreWrittenAsTheSpoolerStoresThem) {
    DWORD type = 0;
    // Four different bytes make the stored order visible: the low byte 04 comes first.
    DWORD permission = 0x01020304;
    EXPECT_EQ(InstWritePermission(printer_, &permission, 4), 1);
    EXPECT_EQ(Data(printer_, u"Permission", &type), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(InstWritePrinterName(printer_), 1);
    EXPECT_EQ(Data(printer_, u"VDLXPrinterName", &type), Bytes(u"P1"));
    EXPECT_EQ(type, DWORD(REG_SZ));
    // A handle without the right to change printer data: nothing written, 0.
    HANDLE useOnly = UseOnlyHandle();
    // The new number differs from the stored one, so a write that got through would show in the
    // bytes read next.
    permission = 7;
    EXPECT_EQ(InstWritePermission(useOnly, &permission, 4), 0);
    EXPECT_EQ(Data(printer_, u"Permission", &type), std::string("\x04\x03\x02\x01", 4));
    // The stored name is first made different from the printer's own. With "P1" still there, a
    // forbidden write of the same name would go unnoticed.
    SetText(printer_, u"VDLXPrinterName", u"Old");
    EXPECT_EQ(InstWritePrinterName(useOnly), 0);
    EXPECT_EQ(Data(printer_, u"VDLXPrinterName", &type), Bytes(u"Old"));
}

TEST_F(SetupValuesTest, DriverRegistryValueIsATextOfTheCallersSize) {
    const std::u16string key = u"SOFTWARE\\QUARN\\VdlxDrv";
    DWORD type = 0;
    // 18 is the size in bytes: eight characters and the terminator, 9 * 2.
    EXPECT_EQ(InstWriteDrvRegistryValue(u"SpoolDirectory", u"C:\\Spool", 18), 1);
    EXPECT_EQ(Hklm(key, u"SpoolDirectory", &type), Bytes(u"C:\\Spool"));
    EXPECT_EQ(type, DWORD(REG_SZ));
    // Six bytes are three characters, and no terminator is added after them. The caller's size
    // alone decides what is stored, so whoever reads such a value cannot count on a closing zero.
    EXPECT_EQ(InstWriteDrvRegistryValue(u"_VDLXDirectory", u"C:\\Settings", 6), 1);  // "C:\" only
    EXPECT_EQ(Hklm(key, u"_VDLXDirectory", &type), std::string("C\0:\0\\\0", 6));
}

TEST_F(SetupValuesTest, SaveDeviceSetupIsOnlyTheNumberOne) {
    const std::u16string key = u"Software\\QUARN\\VdlxDrvCustomSetup";
    EXPECT_EQ(InstIsSaveDeviceSetup(ctx_), 0);  // no key
    // Only the low 16 bits are compared with 1. 0x10001 has the low word 1 and counts; 0x101 has
    // the low word 257 and does not, although its lowest byte is 1.
    const DWORD one = 1, zero = 0, high = 0x10001, two = 2, both = 0x101;
    // Two bytes are enough for that word, and the type is not asked for: 1, 0 as REG_BINARY reads
    // as 1. The text "1" starts with the character code 0x31 and so gives 0.
    const BYTE pair[2] = {1, 0};
    struct {
        DWORD type;
        const void* data;
        DWORD size;
        int set;
    } cases[] = {
        {REG_DWORD, &one, 4, 1},   {REG_DWORD, &zero, 4, 0}, {REG_DWORD, &high, 4, 1},
        {REG_DWORD, &two, 4, 0},   {REG_DWORD, &both, 4, 0}, {REG_BINARY, pair, 2, 1},
        {REG_SZ, u"1", 4, 0},
    };
    for (const auto& c : cases) {
        SetHklm(key, u"SaveDeviceSetup", c.type, c.data, c.size);
        EXPECT_EQ(InstIsSaveDeviceSetup(ctx_), c.set) << c.type << " " << c.size;
    }
}

TEST_F(SetupValuesTest, LockInfoBitsAreReadOnlyForTheTwoGroupItems) {
    // Two different bytes, so that reading the value of the other item would show.
    const BYTE first = 0x5a, second = 0xa5;
    SetData(printer_, u"qdmLock000InfoBit", REG_BINARY, &first, 1);
    SetData(printer_, u"qdmLock001InfoBit", REG_BINARY, &second, 1);
    // Item 10418 goes with "qdmLock000InfoBit" and 10426 with "qdmLock001InfoBit". Their
    // neighbours 10419 and 10427 and the number 0 are refused and leave the output byte alone.
    struct {
        WORD item;
        int result;
        BYTE value;
    } cases[] = {{10418, 1, 0x5a}, {10426, 1, 0xa5}, {10419, 0, 0x11}, {10427, 0, 0x11}, {0, 0, 0x11}};
    for (const auto& c : cases) {
        // The byte is set afresh on each pass to a number that neither stored value has, so an
        // untouched output can be told from a read one.
        BYTE out = 0x11;
        EXPECT_EQ(InstReadLockInfoBits(printer_, &out, c.item), c.result) << c.item;
        EXPECT_EQ(out, c.value) << c.item;
    }
    EXPECT_EQ(InstReadLockInfoBits(printer_, nullptr, 10418), 0);
    // The values belong to one printer: a second printer, for which nothing was stored, gets 0 for
    // the same item.
    HANDLE other = AddPrinter(u"P2");
    BYTE out = 0x11;
    EXPECT_EQ(InstReadLockInfoBits(other, &out, 10418), 0);  // not stored
}

TEST_F(SetupValuesTest, BatchInstallDoneMarkers) {
    EXPECT_EQ(InstIsBatchInstallDone(printer_), 0);  // not stored
    // Any number but zero would do as the mark here: 3 counts as done just as 1 would, while a
    // stored 0 reads like a missing value.
    const DWORD zero = 0, three = 3;
    SetData(printer_, u"BatchInstallDone", REG_BINARY, &zero, 4);
    EXPECT_EQ(InstIsBatchInstallDone(printer_), 0);
    SetData(printer_, u"BatchInstallDone", REG_BINARY, &three, 4);
    EXPECT_EQ(InstIsBatchInstallDone(printer_), 1);
    // The first four bytes hold the number 1, so the answer 0 can only come from the size of the
    // value.
    const BYTE eight[8] = {1};
    SetData(printer_, u"BatchInstallDone", REG_BINARY, eight, 8);  // more than the 4 bytes
    EXPECT_EQ(InstIsBatchInstallDone(printer_), 0);

    const std::u16string ini = u"C:\\Settings\\Durno.ini";
    // The folder is made beforehand; only the file is left for the calls below to create.
    MakeDirs(u"C:\\Settings");
    // Brackets would end a section header early, so "P[1]" is written as "P,1,". Whoever reads the
    // mark has to clean the name in the same way.
    EXPECT_EQ(InstSetBatchInstallDone(ini.c_str(), u"P[1]", 1), 1);
    // The largest 32-bit number shows that the value is written as unsigned; as a signed one it
    // would come out as "-1".
    EXPECT_EQ(InstSetBatchInstallDone(ini.c_str(), u"P2", 4294967295u), 1);
    WCHAR value[32];
    GetPrivateProfileStringW(u"P,1,", u"BatchInstallDone", u"", value, 32, ini.c_str());
    EXPECT_EQ(std::u16string(value), u"1");
    GetPrivateProfileStringW(u"P2", u"BatchInstallDone", u"", value, 32, ini.c_str());
    EXPECT_EQ(std::u16string(value), u"4294967295");
}

// Which keys make a section one of the batch install, on the system "VDLX.ini" and on
// the model INI of the driver folder.
TEST_F(SetupValuesTest, SectionsHoldBatchKeysUnlessEveryBatchKeyIsMissing) {
    const std::u16string systemIni = u"C:\\Windows\\system32\\VDLX.ini";
    const std::u16string modelIni = DriverFolder() + u"Semvik.ini";
    // With neither INI file written yet, all three questions are answered with 0 and not with an
    // error.
    EXPECT_EQ(InstSystemIniHasSection(u"P1"), 0);  // no file
    EXPECT_EQ(InstSystemIniHasPrinterSection(printer_), 0);
    EXPECT_EQ(InstDriverIniHasSection(u"P1", printer_), 0);
    // Some keys count by being there, even when empty, such as "SetUserCode=" and
    // "VDLXDirectory=". "DefaultQst", "SetUserID" and "SetOwnerID" need a value, and
    // "DefaultQst=*" counts as none. The spool keys do not count at all. With feature 0 off,
    // "SetAuthenticationUserName=n" no longer counts, but "SetUserID=u1" still does.
    struct {
        const char* keys;
        int auth;  // build feature 0
        int batch;
    } cases[] = {
        {"", 1, 0},
        {"SpoolDirectory=C:\\Spool\r\nSpoolDirectoryAll=ON\r\n", 1, 0},
        {"DefaultQst=\r\nSetUserID=\r\nSetOwnerID=\r\n", 1, 0},
        {"DefaultQst=*\r\n", 1, 0},
        {"DefaultQst=a.qsb\r\n", 1, 1},
        {"SetUserCode=\r\n", 1, 1},
        {"SetUserID=u1\r\n", 1, 1},
        {"SetOwnerID=me\r\n", 1, 1},
        {"VDLXDirectory=\r\n", 1, 1},
        {"VDLXDirectoryClient=\r\n", 1, 1},
        {"SetAuthenticationMode=\r\n", 1, 1},
        {"SetAuthenticationSecureMode=1\r\n", 1, 1},
        {"SetAuthenticationNetworkKey=k\r\n", 1, 1},
        {"SetAuthenticationUserName=n\r\n", 1, 1},
        {"SetAuthenticationUserName=n\r\n", 0, 0},
        {"SetUserID=u1\r\n", 0, 1},
    };
    for (const auto& c : cases) {
        StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, c.auth);
        // The section [P2] behind it holds a batch key of its own. A search that ran on past the
        // end of [P1] would wrongly find it in the cases that expect 0.
        std::string section = std::string("[P1]\r\n") + c.keys + "[P2]\r\nDefaultQst=b.qsb\r\n";
        WriteFile(systemIni, section);
        WriteFile(modelIni, section);
        EXPECT_EQ(InstSystemIniHasSection(u"P1"), c.batch) << c.keys << c.auth;
        EXPECT_EQ(InstSystemIniHasPrinterSection(printer_), c.batch) << c.keys << c.auth;
        EXPECT_EQ(InstDriverIniHasSection(u"P1", printer_), c.batch) << c.keys << c.auth;
        EXPECT_EQ(InstSystemIniHasSection(u"P3"), 0);
    }
    // The table's last case left the feature forced to 0. The checks below use only "SetOwnerID",
    // which does not depend on it.
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, -1);
    // The section of a printer whose name holds brackets is the cleaned one.
    HANDLE bracketed = AddPrinter(u"P[2]");
    // The file holds only the cleaned name. Both ways in have to clean it: the one that takes the
    // name from the printer handle and the one that is given "P[2]" as text.
    WriteFile(systemIni, "[P,2,]\r\nSetOwnerID=me\r\n");
    EXPECT_EQ(InstSystemIniHasPrinterSection(bracketed), 1);
    EXPECT_EQ(InstSystemIniHasSection(u"P[2]"), 1);
    // Only the system file counts for the printer's section.
    std::remove(Host(systemIni).c_str());
    // The model INI now holds the only batch key for P1, so the two functions must differ; a
    // fallback from one file to the other would make the first answer 1.
    WriteFile(modelIni, "[P1]\r\nSetOwnerID=me\r\n");
    EXPECT_EQ(InstSystemIniHasPrinterSection(printer_), 0);
    EXPECT_EQ(InstDriverIniHasSection(u"P1", printer_), 1);
}

TEST_F(SetupValuesTest, PackageSerialCountsInDigitsAndCapitalLetters) {
    // Six places count in base 36, 9 being followed by A, with a carry from the right. In "A9ZZZZ"
    // four Z turn to 0 and the carry makes the 9 an A: "AA0000". "ZZZZZZ" wraps round to zeros.
    // What follows the sixth character stays, as in "00000Z1.qsb", and a serial with a small
    // letter at the end is left as it is.
    struct {
        const char16_t* before;
        const char16_t* after;
    } cases[] = {
        {u"000000", u"000001"},           {u"000008", u"000009"},           {u"000009", u"00000A"},
        {u"00000A", u"00000B"},           {u"00000Y", u"00000Z"},           {u"00000Z", u"000010"},
        {u"0000ZZ", u"000100"},           {u"A9ZZZZ", u"AA0000"},           {u"ZZZZZZ", u"000000"},
        {u"00000Z1.qsb", u"0000101.qsb"}, {u"Z0000Z\\Z", u"Z00010\\Z"}, {u"00000a", u"00000a"},
    };
    for (const auto& c : cases) {
        std::u16string serial = c.before;
        // The text is changed in place and keeps its length, so the caller's buffer has to be
        // writable but needs no spare room.
        InstNextPackageSerial(serial.data());
        EXPECT_EQ(serial, c.after) << testkit::Utf8(c.before);
    }
    // A null pointer has to be let pass without being touched; the check is that the call returns.
    InstNextPackageSerial(nullptr);
}

TEST_F(SetupValuesTest, UserCodeProviderChangesNothing) {
    // A code is stored first, so that a provider which cleared or replaced it would be noticed.
    PutText(QDV_qdmUserCode, u"1234");
    // A copy of the whole DEVMODE, not just the code, so that the comparison at the end also
    // catches a change in another field.
    std::vector<BYTE> before(DmGetContextDevmode(ctx_), DmGetContextDevmode(ctx_) + STG_DEVMODE_SIZE);
    EXPECT_EQ(UcdRefreshProviderCode(ctx_), 0);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"1234");
    EXPECT_EQ(std::vector<BYTE>(DmGetContextDevmode(ctx_), DmGetContextDevmode(ctx_) + STG_DEVMODE_SIZE), before);
}

// Sorting needs the hard disk; staples need the finisher and the hard disk; the neutral "off" values
// never count.
TEST_F(SetupValuesTest, VisibleCommandValuesLeaveTheNeutralValueOut) {
    // Sorting follows the disk alone: 0 without it, 1 with it. Stapling is visible only in the
    // case with both options set; the disk or the finisher by itself gives 0. Item 0 gives 0 even
    // with both present.
    struct {
        WORD item;
        uint64_t hardDisk, finisher;
        int visible;
    } cases[] = {
        {QDV_qdmSortType, 0, 0, 0},   {QDV_qdmSortType, 1, 0, 1},   {QDV_qdmStapleType, 1, 0, 0},
        {QDV_qdmStapleType, 0, 1, 0}, {QDV_qdmStapleType, 1, 1, 1}, {0, 1, 1, 0},
    };
    for (const auto& c : cases) {
        // Both options are written on every pass, so no case inherits an option from the one
        // before.
        StgSetItemValue(ctx_, QDV_qdmOutputOptionTypeHDD, c.hardDisk);
        StgSetItemValue(ctx_, QDV_qdmOutputOptionTypeFin2000, c.finisher);
        EXPECT_EQ(MdlHasVisibleCommandValue(ctx_, c.item), c.visible) << c.item << " " << c.hardDisk << c.finisher;
    }
}

TEST_F(SetupValuesTest, DriverNameAndTheRecordedPrinterName) {
    DWORD type = 0;
    EXPECT_EQ(InstWriteDriverName(printer_), 1);
    EXPECT_EQ(Data(printer_, u"DriverName", &type), Bytes(commontest::kDriver));
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(InstWriteDriverName(UseOnlyHandle()), 0);
    EXPECT_EQ(InstWriteDriverName(nullptr), 0);

    // 261 characters are the longest name of 260 and its terminator, the 522 bytes that the limits
    // further down are about.
    WCHAR buffer[261] = u"#";
    EXPECT_EQ(InstReadPrinterName(printer_, buffer, ctx_), 0);  // not recorded yet
    EXPECT_EQ(std::u16string(buffer), u"#");
    SetText(printer_, u"VDLXPrinterName", u"Before Rename");
    // With a buffer given, the context is not needed and may be null.
    EXPECT_EQ(InstReadPrinterName(printer_, buffer, nullptr), 1);
    EXPECT_EQ(std::u16string(buffer), u"Before Rename");
    // Without a buffer the name goes into the context's printer name.
    std::u16string own = ctx_->state->printerName;
    EXPECT_EQ(InstReadPrinterName(printer_, nullptr, ctx_), 1);
    EXPECT_EQ(std::u16string(ctx_->state->printerName), u"Before Rename");
    // The read above replaced the context's own printer name, so the saved one is copied back
    // before the test goes on.
    lstrcpynW(ctx_->state->printerName, own.c_str(), STG_PRINTER_NAME_CCH);
    EXPECT_EQ(InstReadPrinterName(printer_, nullptr, nullptr), 0);

    // 260 characters and the terminator fill the 522 bytes; 261 characters leave no room
    // for it and are not taken.
    const std::u16string longest(260, u'n');
    SetText(printer_, u"VDLXPrinterName", longest);
    EXPECT_EQ(InstReadPrinterName(printer_, buffer, ctx_), 1);
    EXPECT_EQ(std::u16string(buffer), longest);
    // The marker is set again because the buffer still holds the longest name from the read
    // before.
    buffer[0] = u'#';
    buffer[1] = 0;
    const std::u16string unterminated(261, u'u');
    // 261 * 2 = 522 bytes fit the room exactly but carry no terminator, because the size given
    // stops just before the string's own. Taking them would leave the caller with a text that has
    // no end.
    SetData(printer_, u"VDLXPrinterName", REG_SZ, unterminated.data(), 522);
    EXPECT_EQ(InstReadPrinterName(printer_, buffer, ctx_), 0);
    EXPECT_EQ(std::u16string(buffer), u"#");
}

TEST_F(SetupValuesTest, PrinterOptionItemsAreTheInstalledOptions) {
    // Single items are meant, not a range: 10012 is an option while its neighbour 10011 is not.
    const struct {
        WORD id;
        int option;
    } cases[] = {{10012, 1}, {10434, 1}, {10001, 0}, {10011, 0}, {10354, 0}, {10355, 0}, {QDV_qdmUserCode, 0}};
    for (const auto& c : cases) EXPECT_EQ(InstIsPrinterOptionItem(StgFindItem(ctx_, c.id)), c.option) << c.id;
    EXPECT_EQ(InstIsPrinterOptionItem(nullptr), 0);
}

// The job-control items travel in printer data under their key names, whatever name
// (or none) the descriptor stores them under.
TEST_F(SetupValuesTest, ItemsAreReadAndWrittenUnderTheirAlternateName) {
    DWORD type = 0;
    ItemDescriptor* userCode = StgFindItem(ctx_, QDV_qdmUserCode);
    ASSERT_NE(userCode, nullptr);
    // Without an iniKey the descriptor gives no name to store under, so the name seen in printer
    // data below must come from its key name.
    ASSERT_EQ(userCode->iniKey, nullptr);
    PutText(QDV_qdmUserCode, u"U1");
    EXPECT_EQ(InstWriteItemByAltName(printer_, ctx_, userCode), 1);
    // The text is stored with one byte per character: 'U', '1', 0. Only these first three bytes
    // are compared, so the length of the stored value is left open.
    EXPECT_EQ(Data(printer_, u"qdmUserCode", &type).substr(0, 3), std::string("U1\0", 3));
    // The descriptor stays in the context's table after the call, so a name lent to it for the
    // call has to be gone again.
    EXPECT_EQ(userCode->iniKey, nullptr);
    // The context gets another text first; only a real read from printer data can bring "U1" back.
    PutText(QDV_qdmUserCode, u"zz");
    EXPECT_EQ(InstReadItemByAltName(printer_, ctx_, userCode), 1);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"U1");
    EXPECT_EQ(userCode->iniKey, nullptr);

    // An item stored under a name of its own moves under its key name for the call.
    ItemDescriptor* logCode = StgFindItem(ctx_, QDV_qdmLogCode);
    ASSERT_NE(logCode, nullptr);
    // The pointer is kept, not a copy of the text, because the check after the write wants the
    // very same string back in the descriptor.
    const LPCWSTR ownName = logCode->iniKey;
    ASSERT_EQ(std::u16string(ownName), u"UserCode");
    PutText(QDV_qdmLogCode, u"L7");
    EXPECT_EQ(InstWriteItemByAltName(printer_, ctx_, logCode), 1);
    EXPECT_EQ(Data(printer_, u"qdmLogCode", &type).substr(0, 3), std::string("L7\0", 3));
    // Nothing may land under the item's own name, where the value would be taken for the one that
    // the descriptor normally stores.
    EXPECT_EQ(Data(printer_, u"UserCode", &type), "");
    EXPECT_EQ(logCode->iniKey, ownName);

    // Nothing stored under the key name, no descriptor, no key name, no right to write.
    ItemDescriptor* logUse = StgFindItem(ctx_, QDV_qdmLogCodeUse);
    EXPECT_EQ(InstReadItemByAltName(printer_, ctx_, logUse), 0);
    EXPECT_EQ(InstReadItemByAltName(printer_, ctx_, nullptr), 0);
    EXPECT_EQ(InstWriteItemByAltName(printer_, ctx_, nullptr), 0);
    ItemDescriptor* nameless = nullptr;
    // The first choice is an item that has an iniKey but no key name. It shows that the functions
    // do not fall back to the iniKey.
    for (int16_t i = 0; i < ctx_->itemTable->count && !nameless; ++i) {
        ItemDescriptor& item = ctx_->itemTable->items[i];
        if (item.nameRef && !item.nameRef->keyName && item.iniKey) nameless = &item;
    }
    // If the table has no such item, any one without a key name will do.
    for (int16_t i = 0; i < ctx_->itemTable->count && !nameless; ++i) {
        ItemDescriptor& item = ctx_->itemTable->items[i];
        if (!item.nameRef || !item.nameRef->keyName) nameless = &item;
    }
    ASSERT_NE(nameless, nullptr);
    EXPECT_EQ(InstReadItemByAltName(printer_, ctx_, nameless), 0);
    EXPECT_EQ(InstWriteItemByAltName(printer_, ctx_, nameless), 0);
    // The context now holds "U2" while "U1" is stored, so a write through the handle without the
    // right would be seen.
    PutText(QDV_qdmUserCode, u"U2");
    EXPECT_EQ(InstWriteItemByAltName(UseOnlyHandle(), ctx_, userCode), 0);
    EXPECT_EQ(Data(printer_, u"qdmUserCode", &type).substr(0, 3), std::string("U1\0", 3));
}

// The common library reaches the read through the module's services; without them (as
// in the other modules) nothing is read.
TEST_F(SetupValuesTest, CommonLibraryReadsUnderTheAlternateNameThroughTheModulesServices) {
    ItemDescriptor* userCode = StgFindItem(ctx_, QDV_qdmUserCode);
    PutText(QDV_qdmUserCode, u"S1");
    ASSERT_EQ(InstWriteItemByAltName(printer_, ctx_, userCode), 1);
    // The text is emptied so that the two reads can be told apart: it stays empty without the
    // services and becomes "S1" with them.
    PutText(QDV_qdmUserCode, u"");
    CmnSetUiServices(nullptr);
    EXPECT_EQ(CmnReadItemByAltName(printer_, ctx_, userCode), 0);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"");
    // This registers the module's services again, after which the same call with the same
    // arguments succeeds.
    UiSetCommonServices();
    EXPECT_EQ(CmnReadItemByAltName(printer_, ctx_, userCode), 1);
    EXPECT_EQ(Text(QDV_qdmUserCode), u"S1");
}

}  // namespace
