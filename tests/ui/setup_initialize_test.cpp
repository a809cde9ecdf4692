// The printer set-up pass for each event type: what a local printer and a connection
// get written, the output DEVMODE, the markers, and when the default common folder
// may go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/system/cmn_delete_tree.h"
#include "tests/ui/job_control_recorder.h"
#include "tests/ui/setup_files_fixture.h"
#include "ui/setup/inst_folders.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_internal.h"
#include "ui/setup/inst_printer_data.h"

namespace {

using uitest::SetupFilesTest;

// The printer-identity values that only a local set-up writes.
constexpr const char16_t* kIdentityValues[] = {u"VDLXPrinterName", u"DriverName", u"LogFileName", u"BidiFlag",
                                               u"BidiExFlag",      u"BidiFunc",   u"HelpFileName"};

class InitializeTest : public SetupFilesTest {
protected:
    void SetUp() override {
        SetupFilesTest::SetUp();
        PutKeys(modelIni_, language_, {{u"QstVersion", u"322"}, {u"StampCount", u"0"}});
    }
    void TearDown() override {
        plattest::FailAllocationAfter(0);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv");
        SetupFilesTest::TearDown();
    }
    // The settings INI of another printer.
    std::u16string SettingsIniOf(HANDLE printer) {
        SettingsContext* ctx = Open(0, STG_MODE_UI, printer);
        if (!ctx) return u"";
        std::u16string path = CmnGetSettingsIniPath(ctx);
        StgReleaseSettingsContext(ctx, STG_RELEASE_DESTROY);
        return path;
    }
    std::u16string section() { return CmnGetPrinterName(ctx_); }
    void SetRegistryFolder(const std::u16string& folder) {
        std::u16string value = folder;
        ASSERT_TRUE(InstWriteDrvRegistryValue(u"_VDLXDirectory", value.c_str(), DWORD((value.size() + 1) * 2)));
    }
};

TEST_F(InitializeTest, NothingIsDoneWithoutASettingsContext) {
    const long writes = plattest::PrinterDataWrites();
    plattest::FailAllocationAfter(1, true);
    EXPECT_FALSE(InstInitializePrinter(printer_, nullptr, 1));
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(plattest::PrinterDataWrites(), writes);
    for (const char16_t* value : kIdentityValues) EXPECT_EQ(Data(value), "") << testkit::Utf8(value);
    EXPECT_FALSE(Exists(settingsIni_));
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\QUARN\\PrintLog", 0, KEY_READ, &key), ERROR_SUCCESS);
}

// A new local printer gets its folder, its seeded settings INI and the driver's values
// in its printer data, the bidirectional flags cleared in their sizes.
TEST_F(InitializeTest, LocalSetUpWritesThePrinterIdentityAndSeedsItsSettings) {
    DeleteFileW(settingsIni_.c_str());
    EXPECT_TRUE(InstInitializePrinter(printer_, nullptr, 1));
    for (const char16_t* value : {u"VDLXPrinterName", u"DriverName", u"SPLUserModePrinterDriver", u"DriverIniFileName",
                                  u"DriverGRFileName", u"DriverEDFileName", u"LogFileName"})
        EXPECT_NE(Data(value), "") << testkit::Utf8(value);
    const struct {
        const char16_t* name;
        size_t size;
    } flags[] = {{u"BidiFlag", 4}, {u"BidiExFlag", 4}, {u"BidiFunc", 1}};
    for (const auto& f : flags) {
        DWORD type = 0;
        EXPECT_EQ(Data(f.name, &type), std::string(f.size, '\0')) << testkit::Utf8(f.name);
        EXPECT_EQ(type, DWORD(REG_BINARY)) << testkit::Utf8(f.name);
    }
    EXPECT_TRUE(Exists(settingsFolder_));
    EXPECT_EQ(Ini(settingsIni_, language_, u"QstVersion"), u"322");
    EXPECT_EQ(Ini(settingsIni_, language_, u"FreeSizeCount"), u"0");
    // Without a system VDLX.ini the batch install falls back and leaves no package mark.
    EXPECT_EQ(Ini(settingsIni_, section(), u"PackInstallDone"), u"<none>");
    EXPECT_EQ(Ini(settingsIni_, section(), u"DrvInstVersion"), u"<none>");
}

// A connection writes none of the printer's identity and records the driver version.
TEST_F(InitializeTest, ConnectionWritesNoIdentityButTheDriverVersion) {
    HANDLE shared = AddPrinter(u"Shared", u"\\\\server");
    ASSERT_NE(shared, nullptr);
    for (const char16_t* value : kIdentityValues) {
        std::u16string name = value;
        DeletePrinterDataW(shared, name.data());
    }
    EXPECT_TRUE(InstInitializePrinter(shared, nullptr, 2));
    for (const char16_t* value : kIdentityValues) EXPECT_EQ(Data(value, nullptr, shared), "") << testkit::Utf8(value);
    const std::u16string ini = SettingsIniOf(shared);
    ASSERT_FALSE(ini.empty());
    EXPECT_EQ(Ini(ini, u"\\\\server\\Shared", u"DrvInstVersion"), u"7.60");
    // The check's type 7 runs as a connection.
    PutIni(ini, u"\\\\server\\Shared", u"DrvInstVersion", u"");
    EXPECT_TRUE(InstInitializePrinter(shared, nullptr, 7));
    EXPECT_EQ(Ini(ini, u"\\\\server\\Shared", u"DrvInstVersion"), u"7.60");
    EXPECT_EQ(Data(u"VDLXPrinterName", nullptr, shared), "");
}

// Only the driver-default request fills the caller's DEVMODE, with exactly the DEVMODE
// that leaves the process.
TEST_F(InitializeTest, OnlyTheDefaultRequestFillsTheOutputDevmode) {
    const DWORD size = DmGetDevmodeSize();
    for (DWORD type : {0u, 5u, 1u, 2u, 6u}) {
        SCOPED_TRACE(type);
        std::vector<BYTE> out(size + 16, 0xab);
        EXPECT_TRUE(InstInitializePrinter(printer_, out.data(), type));
        const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
        if (type == 0 || type == 5) {
            EXPECT_EQ(DWORD(dm->dmSize) + dm->dmDriverExtra, size);
            EXPECT_EQ(std::vector<BYTE>(out.begin() + size, out.end()), std::vector<BYTE>(16, 0xab));
        } else {
            EXPECT_EQ(out, std::vector<BYTE>(size + 16, 0xab));
        }
    }
}

// The default common folder may go only when the driver's registry names another
// real folder that exists: compared as folders (by file id), not by name, neither
// inside the other, and no link on the way to it.
TEST_F(InitializeTest, DefaultCommonFolderGivesWayOnlyToAnotherExistingFolder) {
    MakeDirs(u"C:\\Shared\\vdlx");
    WriteFile(u"C:\\blocker", "a file in the way");
    MakeDirs(u"C:\\_vdlx\\_vdlx");
    MakeDirs(u"C:\\_vdlx\\x");
    ASSERT_EQ(symlink(Host(u"C:\\_vdlx").c_str(), Host(u"C:\\Link").c_str()), 0);
    ASSERT_EQ(symlink(Host(u"C:\\Shared").c_str(), Host(u"C:\\LinkShared").c_str()), 0);
    ASSERT_EQ(symlink(Host(u"C:\\Shared").c_str(), Host(u"C:\\Shared\\loop").c_str()), 0);
    const struct {
        const char* name;
        const char16_t* configured;  // null: no value
        bool replaces;
    } cases[] = {{"no value", nullptr, false},
                 {"empty value", u"", false},
                 {"missing folder", u"C:\\Nowhere", false},
                 {"a file, not a folder", u"C:\\blocker", false},
                 {"the default folder itself", u"C:\\_VDLX\\", false},
                 {"the default folder by another way", u"C:\\Shared\\..\\_vdlx", false},
                 {"a link to the default folder", u"C:\\Link", false},
                 {"a folder behind a link to the default folder", u"C:\\Link\\x", false},
                 {"a folder inside the default folder", u"C:\\_vdlx\\_vdlx", false},
                 {"a folder inside it by another way", u"C:\\Shared\\..\\_vdlx\\x\\", false},
                 {"the folder that holds the default folder", u"C:\\", false},
                 {"a link to another folder", u"C:\\LinkShared", false},
                 {"a folder behind a link to another folder", u"C:\\Shared\\loop\\vdlx", false},
                 {"another existing folder", u"C:\\Shared", true},
                 {"another existing folder with a trailing backslash", u"C:\\Shared\\vdlx\\", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv");
        if (c.configured) SetRegistryFolder(c.configured);
        EXPECT_EQ(InstRegistryFolderReplacesDefault(), c.replaces);
    }
}

// The common folder replaced by a link: set-up fails, makes, secures and writes
// nothing behind it and leaves the link; once the link is gone set-up works again.
TEST_F(InitializeTest, ACommonFolderThatIsALinkFailsTheSetUpAndIsLeftAsItIs) {
    WCHAR common[MAX_PATH] = {};
    ASSERT_GT(InstGetCommonFolderForInfo(common, MAX_PATH, printer_, nullptr), 0u);
    ASSERT_EQ(std::u16string(common), u"C:\\_vdlx");
    MakeDirs(u"C:\\Secret");
    WriteFile(u"C:\\Secret\\data.txt", "secret");
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(Host(u"C:\\Secret")))
            files[e.path().string()] = e.is_regular_file() ? testkit::ReadHostFile(e.path().string()) : "<folder>";
        return files;
    };
    const auto before = snapshot();
    std::filesystem::remove_all(Host(common));
    ASSERT_EQ(symlink(Host(u"C:\\Secret").c_str(), Host(common).c_str()), 0);
    for (DWORD type : {1u, 0u, 2u}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(InstInitializePrinter(printer_, nullptr, type));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(GetFileAttributesW(u"C:\\Secret") & FILE_ATTRIBUTE_HIDDEN, 0u);
        EXPECT_TRUE(CmnIsLink(common));
    }
    // The event log says why, once for the process, though three set-ups met the link.
    auto lines = testkit::EventLogLines(root_);
    ASSERT_EQ(lines.size(), 1u);
    for (const auto& line : lines) EXPECT_NE(line.find("\"C:\\\\_vdlx\": it is a link"), std::string::npos) << line;
    ASSERT_TRUE(RemoveDirectoryW(common));
    EXPECT_TRUE(InstInitializePrinter(printer_, nullptr, 1));
    EXPECT_EQ(GetFileAttributesW(common), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(Exists(settingsIni_));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(testkit::EventLogLines(root_).size(), 1u);
}

// A connection or an initialisation never takes the default folder, whatever the
// registry names.
TEST_F(InitializeTest, OnlyTheDefaultRequestMayRemoveTheDefaultFolder) {
    MakeDirs(u"C:\\Shared");
    SetRegistryFolder(u"C:\\Shared");
    ASSERT_TRUE(InstRegistryFolderReplacesDefault());
    HANDLE shared = AddPrinter(u"Shared", u"\\\\server");
    ASSERT_NE(shared, nullptr);
    for (auto [printer, type] : {std::pair{shared, 2u}, std::pair{printer_, 1u}, std::pair{shared, 7u}}) {
        MakeDirs(u"C:\\_vdlx\\keep");
        WriteFile(u"C:\\_vdlx\\keep\\file.txt", "kept");
        EXPECT_TRUE(InstInitializePrinter(printer, nullptr, type));
        EXPECT_TRUE(Exists(u"C:\\_vdlx\\keep\\file.txt")) << type;
    }
}

}  // namespace

namespace {

// A connection, and the check that runs as one, empties the job information the
// module keeps for the printer (with user authentication: owner, job password, user
// id, document name and stored password); a local printer's set-up empties none.
TEST_F(InitializeTest, OnlyAConnectionEmptiesTheJobInformationOfJobControl) {
    ASSERT_TRUE(StgIsFeatureOn(ctx_, STG_FEATURE_USER_AUTHENTICATION, 0));
    uitest::JobControlRecord::Register(DriverFolder() + u"Jarlo64.DLL");
    HANDLE shared = AddPrinter(u"Shared", u"\\\\server");
    ASSERT_NE(shared, nullptr);
    const struct {
        HANDLE printer;
        DWORD type;
        std::vector<DWORD> cleared;
    } cases[] = {{printer_, 1, {}}, {shared, 2, {2, 3, 4, 5, 8}}, {shared, 7, {2, 3, 4, 5, 8}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto& record = uitest::JobControlRecord::Get();
        record.Clear();
        EXPECT_TRUE(InstInitializePrinter(c.printer, nullptr, c.type));
        std::vector<DWORD> cleared;
        for (const auto& [type, text] : record.values)
            if (type < 256) {
                cleared.push_back(type);
                EXPECT_EQ(text, "") << type;
            }
        EXPECT_EQ(cleared, c.cleared);
    }
    plattest::UnregisterModule(DriverFolder() + u"Jarlo64.DLL");
}

}  // namespace
