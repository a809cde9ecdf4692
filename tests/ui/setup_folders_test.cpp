// The settings folders of printer set-up and their access rights, and the small
// file operations of the install steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/system/cmn_delete_tree.h"
#include "tests/ui/ui_fixture.h"
#include "ui/setup/inst_folders.h"

namespace {

using uitest::UiContextTest;

// S-1-5-32-544 and the open DACL: one inherited ACE {Everyone, modify rights}.
const std::vector<BYTE> kAdmins = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
const std::vector<BYTE> kOpenDacl = {2, 0, 28, 0, 1, 0, 0, 0,               // revision 2, 28 bytes, one ACE
                                     0, 3, 20, 0, 0xBF, 0x01, 0x13, 0x00,   // allow, flags 3, 20 bytes, 0x1301BF
                                     1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};   // S-1-1-0

class SetupFoldersTest : public UiContextTest {
protected:
    void SetUp() override {
        UiContextTest::SetUp();
        Profile().admin = true;
    }
    void SetDirectoryValue(const std::u16string& value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"_VDLXDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD((value.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // "owner", "dacl", "owner+dacl" or "" for what set-up applied to a path.
    std::string Secured(const std::u16string& path) {
        plattest::FileSecurityRecord r;
        if (!plattest::FileSecurityOf(path, &r)) return "";
        std::string s;
        if (!r.owner.empty()) s = r.owner == kAdmins ? "owner" : "other owner";
        if (!r.dacl.empty()) s += std::string(s.empty() ? "" : "+") + (r.dacl == kOpenDacl ? "dacl" : "other dacl");
        return s;
    }
    std::u16string CommonFolder(const PRINTER_INFO_2W* info = nullptr) {
        WCHAR buffer[MAX_PATH] = {};
        DWORD n = InstGetCommonFolderForInfo(buffer, MAX_PATH, printer_, info);
        EXPECT_EQ(n, std::u16string(buffer).size());
        return buffer;
    }
};

TEST_F(SetupFoldersTest, CommonFolderIsCreatedHiddenOwnedByAdministratorsAndOpenToEveryone) {
    Profile().systemDir = u"D:\\Windows\\System32";
    MakeDirs(u"D:\\Windows\\System32");
    Profile().user = u"spooler";
    ASSERT_EQ(InstCreateCommonFolder(printer_), 1);
    EXPECT_EQ(GetFileAttributesW(u"D:\\_vdlx"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Secured(u"D:\\_vdlx"), "owner+dacl");
    plattest::FileSecurityRecord r;
    ASSERT_TRUE(plattest::FileSecurityOf(u"D:\\_vdlx", &r));
    EXPECT_EQ(r.daclSetBy, u"spooler");

    // Again on a folder with a file: the file stays, the folder is secured anew and
    // its file is not touched (only the folder is named).
    WriteFile(u"D:\\_vdlx\\a.ini", "[P]\r\n");
    ASSERT_TRUE(SetFileAttributesW(u"D:\\_vdlx", FILE_ATTRIBUTE_NORMAL));
    ASSERT_EQ(InstCreateCommonFolder(printer_), 1);
    EXPECT_EQ(ReadFile(u"D:\\_vdlx\\a.ini"), "[P]\r\n");
    EXPECT_EQ(GetFileAttributesW(u"D:\\_vdlx"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Secured(u"D:\\_vdlx\\a.ini"), "");

    // A refused set is reported, never success.
    plattest::FailCall("SetSecurityInfo", ERROR_ACCESS_DENIED);
    EXPECT_EQ(InstCreateCommonFolder(printer_), 0);
    plattest::ClearFailedCalls();
    // A file where the folder should be is no folder.
    ASSERT_EQ(InstDeleteTree(u"D:\\_vdlx"), 1);
    ASSERT_TRUE(RemoveDirectoryW(u"D:\\_vdlx"));
    WriteFile(u"D:\\_vdlx", "x");
    EXPECT_EQ(InstCreateCommonFolder(printer_), 0);
}

TEST_F(SetupFoldersTest, CommonFolderComesFromTheServedPrinterTheRegistryOrTheSystemDrive) {
    Profile().systemDir = u"D:\\Windows\\System32";
    MakeDirs(u"D:\\Windows\\System32");
    MakeDirs(u"E:\\Client");
    std::u16string client = u"E:\\Client";
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"_VDLXDirectoryClient"), REG_SZ,
                              reinterpret_cast<LPBYTE>(client.data()), DWORD((client.size() + 1) * 2)),
              DWORD(ERROR_SUCCESS));
    PRINTER_INFO_2W local{}, served{};
    std::u16string server = u"\\\\S1";
    served.pServerName = server.data();

    EXPECT_EQ(CommonFolder(&local), u"D:\\_vdlx");
    EXPECT_EQ(CommonFolder(&served), u"E:\\Client\\_vdlx");
    SetDirectoryValue(u"");  // present but empty counts as absent
    EXPECT_EQ(CommonFolder(&local), u"D:\\_vdlx");
    SetDirectoryValue(u"E:\\S\\_vdlx");
    EXPECT_EQ(CommonFolder(&local), u"E:\\S\\_vdlx");
    EXPECT_EQ(CommonFolder(&served), u"E:\\Client\\_vdlx");
    // The system-drive folder stays where it is.
    WCHAR buffer[MAX_PATH];
    EXPECT_EQ(InstGetSystemDriveFolder(buffer, MAX_PATH), 8u);
    EXPECT_EQ(std::u16string(buffer), u"D:\\_vdlx");
}

TEST_F(SetupFoldersTest, SettingsFilesAreSecuredOnlyWhenTheyAreThePlainFilesOfTheFolder) {
    std::u16string folder = CommonFolder();
    WriteFile(folder + u"\\a.ini", "a");
    WriteFile(folder + u"\\sub\\b.ini", "b");
    WriteFile(u"C:\\elsewhere\\target.ini", "t");
    WriteFile(u"C:\\elsewhere\\linked.ini", "l");
    ASSERT_EQ(symlink(Host(u"C:\\elsewhere\\target.ini").c_str(), Host(folder + u"\\sym.ini").c_str()), 0);
    ASSERT_EQ(link(Host(u"C:\\elsewhere\\linked.ini").c_str(), Host(folder + u"\\hard.ini").c_str()), 0);

    InstSecureSettingsFiles(ctx_);
    EXPECT_EQ(Secured(folder), "owner+dacl");
    EXPECT_EQ(Secured(folder + u"\\a.ini"), "owner+dacl");
    EXPECT_EQ(Secured(folder + u"\\sub"), "");
    EXPECT_EQ(Secured(folder + u"\\sub\\b.ini"), "");
    // Nothing reaches through a link to a file outside.
    EXPECT_EQ(Secured(u"C:\\elsewhere\\target.ini"), "");
    EXPECT_EQ(Secured(u"C:\\elsewhere\\linked.ini"), "");

    // A failure on one file fails the step.
    plattest::FailCall("SetSecurityInfo", ERROR_ACCESS_DENIED, 2);
    EXPECT_EQ(InstSecureCommonFolder(printer_), 0);
    plattest::ClearFailedCalls();
    EXPECT_EQ(InstSecureCommonFolder(printer_), 1);
    // Sub-folders with flag 2, their files with flag 4.
    ASSERT_EQ(InstApplyOpenDacl(folder.c_str(), INST_SECURE_SUBFOLDERS | INST_SECURE_DESCEND), 1);
    EXPECT_EQ(Secured(folder + u"\\sub"), "dacl");
    EXPECT_EQ(Secured(folder + u"\\sub\\b.ini"), "dacl");
    EXPECT_EQ(InstApplyOpenDacl(u"C:\\missing", INST_SECURE_PATH_ONLY), 0);
}

// An entry that becomes a link after the folder was listed is never secured through:
// each entry is secured through a handle opened on the entry itself, which finds the
// link there and leaves it, whatever the listing said.
TEST_F(SetupFoldersTest, AnEntrySwappedForALinkAfterTheListingIsNotSecuredThrough) {
    const std::u16string folder = CommonFolder();
    const struct {
        const char* name;
        const char16_t* entry;
        const char16_t* target;
        DWORD flags;
    } cases[] = {{"a file", u"\\a.ini", u"C:\\elsewhere\\target.ini", 0},
                 {"a sub-folder", u"\\sub", u"C:\\elsewhere", INST_SECURE_SUBFOLDERS | INST_SECURE_DESCEND}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Host(folder));
        std::filesystem::remove_all(Host(u"C:\\elsewhere"));
        WriteFile(folder + u"\\a.ini", "a");
        WriteFile(folder + u"\\sub\\b.ini", "b");
        WriteFile(u"C:\\elsewhere\\target.ini", "t");
        const std::string entry = Host(folder + c.entry), target = Host(c.target);
        // Once the folder's listing is taken (the first time only), the entry is moved
        // aside and a link to the target put in its place.
        bool swapped = false;
        plattest::SetSearchListedHook([&](const std::u16string&) {
            if (swapped) return;
            swapped = true;
            std::filesystem::rename(entry, entry + ".moved");
            std::filesystem::create_symlink(target, entry);
        });
        InstApplyOpenDacl(folder.c_str(), c.flags);
        InstApplyAdminOwner(folder.c_str(), c.flags);
        plattest::SetSearchListedHook(nullptr);
        ASSERT_TRUE(swapped);
        EXPECT_EQ(Secured(folder), "owner+dacl");
        EXPECT_EQ(Secured(c.target), "");
        EXPECT_EQ(Secured(u"C:\\elsewhere\\target.ini"), "");
        EXPECT_TRUE(CmnIsLink((folder + c.entry).c_str()));
    }
}

// Wherever a link is met, the folder given included, the removal takes the link and
// leaves what it points to.
TEST_F(SetupFoldersTest, RemovingTheSystemDriveFolderNeverFollowsALink) {
    const struct {
        const char* name;
        const char16_t* link;
        const char16_t* target;
    } cases[] = {{"the folder itself", u"C:\\_vdlx", u"C:\\outside"},
                 {"a folder inside", u"C:\\_vdlx\\j", u"C:\\outside"},
                 {"a folder deeper inside", u"C:\\_vdlx\\a\\b\\deep", u"C:\\outside\\sub"},
                 {"a file inside", u"C:\\_vdlx\\a\\f", u"C:\\outside\\victim.txt"},
                 {"the folder itself, its target gone", u"C:\\_vdlx", u"C:\\gone"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Host(u"C:\\_vdlx"));
        std::filesystem::remove_all(Host(u"C:\\outside"));
        WriteFile(u"C:\\outside\\victim.txt", "victim");
        WriteFile(u"C:\\outside\\sub\\deep.txt", "deep");
        if (std::u16string(c.link) != u"C:\\_vdlx") {
            WriteFile(u"C:\\_vdlx\\a\\b\\c.txt", "c");
            WriteFile(u"C:\\_vdlx\\top.ini", "t");
        }
        ASSERT_EQ(symlink(Host(c.target).c_str(), Host(c.link).c_str()), 0);

        EXPECT_EQ(InstRemoveSystemDriveFolder(printer_), 1);
        EXPECT_EQ(GetFileAttributesW(u"C:\\_vdlx"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(ReadFile(u"C:\\outside\\victim.txt"), "victim");
        EXPECT_EQ(ReadFile(u"C:\\outside\\sub\\deep.txt"), "deep");
    }
    // Nothing to search: nothing removed.
    EXPECT_EQ(InstRemoveSystemDriveFolder(printer_), 0);
    // Emptying a folder that is a link takes the link, never what is behind it.
    ASSERT_EQ(symlink(Host(u"C:\\outside").c_str(), Host(u"C:\\_vdlx").c_str()), 0);
    InstDeleteTree(u"C:\\_vdlx");
    EXPECT_EQ(GetFileAttributesW(u"C:\\_vdlx"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadFile(u"C:\\outside\\victim.txt"), "victim");
}

// A link where set-up keeps a folder is not used: nothing is made, secured or
// written behind it, the link stays, and once it is gone the folder is made as usual.
TEST_F(SetupFoldersTest, ALinkWhereSetUpKeepsAFolderIsNotUsed) {
    WriteFile(u"C:\\Secret\\data.txt", "secret");
    ASSERT_EQ(symlink(Host(u"C:\\Secret").c_str(), Host(u"C:\\_vdlx").c_str()), 0);
    EXPECT_EQ(InstCreateCommonFolder(printer_), 0);
    // The log keeps each "\" of a text as "\\".
    const std::string kLinkReport = "VDLX\tError\t2\tPrinter set-up did not use \"C:\\\\_vdlx\": it is a link where set-up "
                                    "keeps a folder. Set-up works there again once the link is removed.";
    EXPECT_EQ(testkit::EventLogLines(root_), std::vector<std::string>{kLinkReport});
    EXPECT_EQ(GetFileAttributesW(u"C:\\Secret") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Secured(u"C:\\Secret"), "");
    EXPECT_TRUE(CmnIsLink(u"C:\\_vdlx"));
    EXPECT_EQ(ReadFile(u"C:\\Secret\\data.txt"), "secret");
    ASSERT_TRUE(RemoveDirectoryW(u"C:\\_vdlx"));
    EXPECT_EQ(InstCreateCommonFolder(printer_), 1);
    EXPECT_EQ(GetFileAttributesW(u"C:\\_vdlx"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));

    // Any folder set-up makes: a link there is refused as it stands.
    MakeDirs(u"C:\\_vdlx");
    ASSERT_EQ(symlink(Host(u"C:\\Secret").c_str(), Host(u"C:\\_vdlx\\vdlx").c_str()), 0);
    EXPECT_EQ(InstCreateDirectory(u"C:\\_vdlx\\vdlx"), 0);
    EXPECT_TRUE(CmnIsLink(u"C:\\_vdlx\\vdlx"));
    auto lines = testkit::EventLogLines(root_);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("\"C:\\\\_vdlx\\\\vdlx\": it is a link"), std::string::npos) << lines[1];
}

TEST_F(SetupFoldersTest, CopyIfChangedCopiesOnlyWhatIsMissingOrOfAnotherTime) {
    WriteFile(u"C:\\s\\src.ini", "new");
    constexpr ULONGLONG kOld = 132223104000000000ull;  // 2020-01-01
    struct Case {
        const char* name;
        const char16_t* target;
        const char16_t* source;
        DWORD mode;
        const char* before;  // the target's bytes before, or null for none
        bool sameTime;
        int result;
        const char* after;
    } cases[] = {
        {"relative target", u"s\\t.ini", u"C:\\s\\src.ini", 2, nullptr, false, 0, nullptr},
        {"same path in other case", u"c:\\S\\SRC.INI", u"C:\\s\\src.ini", 2, nullptr, false, 1, nullptr},
        {"mode 1, target there", u"C:\\s\\t.ini", u"C:\\s\\src.ini", 1, "old", false, 1, "old"},
        {"mode 1, target missing", u"C:\\s\\t.ini", u"C:\\s\\src.ini", 1, nullptr, false, 1, "new"},
        {"mode 1, source missing", u"C:\\s\\t.ini", u"C:\\s\\none.ini", 1, nullptr, false, 0, nullptr},
        {"mode 2, equal times", u"C:\\s\\t.ini", u"C:\\s\\src.ini", 2, "old", true, 0, "old"},
        {"mode 2, other times", u"C:\\s\\t.ini", u"C:\\s\\src.ini", 2, "old", false, 1, "new"},
    };
    for (auto& c : cases) {
        DeleteFileW(u"C:\\s\\t.ini");
        ASSERT_TRUE(plattest::SetFileWriteTime(u"C:\\s\\src.ini", kOld + 10000000));
        if (c.before) {
            WriteFile(c.target, c.before);
            ASSERT_TRUE(plattest::SetFileWriteTime(c.target, c.sameTime ? kOld + 10000000 : kOld));
        }
        EXPECT_EQ(InstCopyFileIfChanged(c.target, c.source, c.mode), c.result) << c.name;
        if (c.after) {
            EXPECT_EQ(ReadFile(c.target), c.after) << c.name;
        }
        if (!c.after) {
            EXPECT_FALSE(Exists(u"C:\\s\\t.ini")) << c.name;
        }
    }
}

TEST_F(SetupFoldersTest, IniWriteKeepsTheFilesTime) {
    constexpr ULONGLONG kNewYear2020 = 132223104000000000ull;
    WriteFile(u"C:\\s\\k.ini", "[P]\r\nA=1\r\n");
    ASSERT_TRUE(plattest::SetFileWriteTime(u"C:\\s\\k.ini", kNewYear2020));
    auto writeTime = [](const std::u16string& path, ULONGLONG* creation) {
        WIN32_FILE_ATTRIBUTE_DATA d{};
        EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d));
        if (creation) *creation = (ULONGLONG(d.ftCreationTime.dwHighDateTime) << 32) | d.ftCreationTime.dwLowDateTime;
        return (ULONGLONG(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
    };
    EXPECT_EQ(InstIniWriteKeepTime(u"P", u"B", u"2", u"C:\\s\\k.ini"), 1);
    EXPECT_EQ(writeTime(u"C:\\s\\k.ini", nullptr), kNewYear2020);
    EXPECT_EQ(InstIniWriteKeepTime(u"P", u"A", nullptr, u"C:\\s\\k.ini"), 1);
    EXPECT_EQ(writeTime(u"C:\\s\\k.ini", nullptr), kNewYear2020);
    WCHAR value[8];
    EXPECT_EQ(GetPrivateProfileStringW(u"P", u"B", u"", value, 8, u"C:\\s\\k.ini"), 1u);
    EXPECT_EQ(GetPrivateProfileStringW(u"P", u"A", u"*", value, 8, u"C:\\s\\k.ini"), 1u);
    EXPECT_EQ(std::u16string(value), u"*");

    usleep(20000);
    EXPECT_EQ(InstIniWriteKeepTime(u"P", u"K", u"v", u"C:\\s\\new.ini"), 1);
    // A new file keeps the time it was made with: its write time is not later than the
    // birth of the file the INI write leaves (which may be a replacement made after it).
    ULONGLONG created = 0;
    EXPECT_LE(writeTime(u"C:\\s\\new.ini", &created), created);
}

TEST_F(SetupFoldersTest, SmallFileOperations) {
    MakeDirs(u"C:\\p\\empty");
    EXPECT_EQ(InstDeleteMatchingFiles(u"C:\\p\\empty\\*.*"), 0);
    WriteFile(u"C:\\p\\one\\ro.qsd", "x");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\p\\one\\ro.qsd", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(InstDeleteMatchingFiles(u"C:\\p\\one\\*.*"), 1);
    EXPECT_FALSE(Exists(u"C:\\p\\one\\ro.qsd"));
    // A link among the matches goes as the link; its target keeps its attributes.
    WriteFile(u"C:\\outside\\ro.txt", "keep");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\outside\\ro.txt", FILE_ATTRIBUTE_READONLY));
    ASSERT_EQ(symlink(Host(u"C:\\outside\\ro.txt").c_str(), Host(u"C:\\p\\one\\l.txt").c_str()), 0);
    EXPECT_EQ(InstDeleteMatchingFiles(u"C:\\p\\one\\*.txt"), 1);
    EXPECT_EQ(GetFileAttributesW(u"C:\\outside\\ro.txt"), DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ReadFile(u"C:\\outside\\ro.txt"), "keep");

    WriteFile(u"C:\\p\\r.ini", "x");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\p\\r.ini", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(InstClearReadOnly(u"C:\\p\\r.ini"), 1);
    EXPECT_EQ(GetFileAttributesW(u"C:\\p\\r.ini"), DWORD(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(InstClearReadOnly(u"C:\\p\\missing.ini"), 1);

    EXPECT_EQ(InstCreateDirectory(nullptr), 0);
    EXPECT_EQ(InstCreateDirectory(u"C:\\p\\new"), 1);
    EXPECT_EQ(InstCreateDirectory(u"C:\\p\\new"), 1);
    EXPECT_EQ(InstCreateDirectory(u"C:\\p\\r.ini"), 0);
    EXPECT_EQ(InstCreateDirectory(u"C:\\nowhere\\new"), 0);

    WriteFile(u"C:\\p\\src.ini", "[PrinterInformation]\r\nQUARNINFO=Model 7\r\n");
    EXPECT_EQ(InstCopyPrinterInfoKey(u"C:\\p\\src.ini", u"C:\\p\\dst.ini"), 1);
    WCHAR value[32];
    GetPrivateProfileStringW(u"PrinterInformation", u"QUARNINFO", u"", value, 32, u"C:\\p\\dst.ini");
    EXPECT_EQ(std::u16string(value), u"Model 7");
}

}  // namespace
