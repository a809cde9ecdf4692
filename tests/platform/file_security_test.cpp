// Owners and DACLs applied to files and folders, the hidden attribute and
// symbolic links as Windows reports and removes them.
#include <unistd.h>

#include <cstring>
#include <tuple>

#include "platform/win32_fileinfo.h"
#include "tests/platform/file_testing.h"

namespace {

class FileSecurityTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY, world = SECURITY_WORLD_SID_AUTHORITY;
        ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                             0, 0, &admins_));
        ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone_));
        ASSERT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl_), sizeof acl_, ACL_REVISION));
        ASSERT_TRUE(AddAccessAllowedAce(reinterpret_cast<PACL>(acl_), ACL_REVISION, 0x1301BF, everyone_));
        ASSERT_TRUE(InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION));
        ASSERT_TRUE(SetSecurityDescriptorOwner(&sd_, admins_, FALSE));
        ASSERT_TRUE(SetSecurityDescriptorDacl(&sd_, TRUE, reinterpret_cast<PACL>(acl_), FALSE));
    }
    void TearDown() override {
        FreeSid(admins_);
        FreeSid(everyone_);
        RootTest::TearDown();
    }
    PSID admins_ = nullptr;
    PSID everyone_ = nullptr;
    alignas(4) BYTE acl_[28] = {};
    SECURITY_DESCRIPTOR sd_{};
};

TEST_F(FileSecurityTest, OwnerAndDaclAreKeptWithTheFileAndWhoAppliedThem) {
    WriteFile(u"C:\\s\\a.ini", "x");
    Profile().admin = true;
    Profile().user = u"spooler";
    ASSERT_TRUE(SetFileSecurityW(u"c:\\S\\A.INI", OWNER_SECURITY_INFORMATION, &sd_));
    plattest::FileSecurityRecord r;
    ASSERT_TRUE(plattest::FileSecurityOf(u"C:\\s\\a.ini", &r));
    EXPECT_TRUE(r.dacl.empty());
    ASSERT_EQ(r.owner.size(), 16u);
    EXPECT_TRUE(testkit::BytesEqual(r.owner.data(), admins_, 16));
    EXPECT_EQ(r.ownerSetBy, u"spooler");

    Profile().user = u"admin2";
    ASSERT_TRUE(SetFileSecurityW(u"C:\\s\\a.ini", DACL_SECURITY_INFORMATION, &sd_));
    ASSERT_TRUE(plattest::FileSecurityOf(u"C:\\s\\a.ini", &r));
    EXPECT_TRUE(testkit::BytesEqual(r.dacl.data(), acl_, sizeof acl_));
    EXPECT_EQ(r.dacl.size(), sizeof acl_);
    EXPECT_EQ(r.ownerSetBy, u"spooler");  // the owner stays as it was set
    EXPECT_EQ(r.daclSetBy, u"admin2");

    // A folder keeps its own; a file that goes takes its record with it.
    MakeDirs(u"C:\\s\\sub");
    EXPECT_FALSE(plattest::FileSecurityOf(u"C:\\s\\sub", &r));
    ASSERT_TRUE(SetFileSecurityW(u"C:\\s\\sub", DACL_SECURITY_INFORMATION, &sd_));
    EXPECT_TRUE(plattest::FileSecurityOf(u"C:\\s\\sub", &r));
    ASSERT_TRUE(DeleteFileW(u"C:\\s\\a.ini"));
    WriteFile(u"C:\\s\\a.ini", "y");
    EXPECT_FALSE(plattest::FileSecurityOf(u"C:\\s\\a.ini", &r));
}

TEST_F(FileSecurityTest, RefusalsAnswerTheirErrorsAndChangeNothing) {
    WriteFile(u"C:\\s\\a.ini", "x");
    SECURITY_DESCRIPTOR bad = sd_;
    bad.Revision = 2;
    SECURITY_DESCRIPTOR noOwner{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&noOwner, SECURITY_DESCRIPTOR_REVISION));
    struct Case {
        const char16_t* path;
        SECURITY_INFORMATION info;
        PSECURITY_DESCRIPTOR sd;
        bool admin;
        DWORD error;
    } cases[] = {
        {u"C:\\s\\missing.ini", DACL_SECURITY_INFORMATION, &sd_, true, ERROR_FILE_NOT_FOUND},
        {u"C:\\none\\a.ini", DACL_SECURITY_INFORMATION, &sd_, true, ERROR_PATH_NOT_FOUND},
        {u"C:\\s\\a.ini", DACL_SECURITY_INFORMATION, &bad, true, ERROR_INVALID_SECURITY_DESCR},
        {u"C:\\s\\a.ini", DACL_SECURITY_INFORMATION, nullptr, true, ERROR_INVALID_SECURITY_DESCR},
        {u"C:\\s\\a.ini", OWNER_SECURITY_INFORMATION, &noOwner, true, ERROR_INVALID_OWNER},
        // A standard user may not give a file to the administrators.
        {u"C:\\s\\a.ini", OWNER_SECURITY_INFORMATION, &sd_, false, ERROR_INVALID_OWNER},
    };
    for (auto& c : cases) {
        Profile().admin = c.admin;
        SetLastError(0);
        EXPECT_FALSE(SetFileSecurityW(c.path, c.info, c.sd)) << testkit::Utf8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << testkit::Utf8(c.path);
    }
    plattest::FileSecurityRecord r;
    EXPECT_FALSE(plattest::FileSecurityOf(u"C:\\s\\a.ini", &r));

    // Once the administrators own it with a DACL that does not grant WRITE_DAC, a
    // standard user can no longer change the DACL.
    Profile().admin = true;
    ASSERT_TRUE(SetFileSecurityW(u"C:\\s\\a.ini", OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &sd_));
    Profile().admin = false;
    SetLastError(0);
    EXPECT_FALSE(SetFileSecurityW(u"C:\\s\\a.ini", DACL_SECURITY_INFORMATION, &sd_));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    Profile().admin = true;
    plattest::FailCall("SetFileSecurityW", ERROR_WRITE_FAULT);
    SetLastError(0);
    EXPECT_FALSE(SetFileSecurityW(u"C:\\s\\a.ini", DACL_SECURITY_INFORMATION, &sd_));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_FAULT));
}

// SetSecurityInfo answers its error itself: what the handle was opened for decides
// which parts it may set, and malformed parts are refused before the handle's rights.
TEST_F(FileSecurityTest, SecurityThroughAHandleAnswersItsErrors) {
    WriteFile(u"C:\\s\\a.ini", "x");
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    auto open = [&](DWORD access) {
        return CreateFileW(u"C:\\s\\a.ini", access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    alignas(4) BYTE badSid[12] = {9, 1};
    alignas(4) BYTE badAcl[8] = {2, 0, 8, 0, 1, 0, 0, 0};  // one ACE that the ACL has no room for
    const PACL dacl = reinterpret_cast<PACL>(acl_);
    const struct {
        const char* name;
        DWORD access;
        SE_OBJECT_TYPE type;
        SECURITY_INFORMATION info;
        PSID owner;
        PACL dacl;
        bool admin;
        DWORD answer;
        const char* kept;  // what the file keeps after it: "", "owner", "dacl", "owner+dacl", "null dacl"
    } cases[] = {
        {"DACL without WRITE_DAC", GENERIC_READ | GENERIC_WRITE, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
         dacl, true, ERROR_ACCESS_DENIED, ""},
        {"owner without WRITE_OWNER", WRITE_DAC, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, admins_, nullptr, true,
         ERROR_ACCESS_DENIED, ""},
        {"both with WRITE_DAC only", WRITE_DAC, SE_FILE_OBJECT,
         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, admins_, dacl, true, ERROR_ACCESS_DENIED, ""},
        {"SACL without ACCESS_SYSTEM_SECURITY", WRITE_DAC | WRITE_OWNER, SE_FILE_OBJECT, SACL_SECURITY_INFORMATION,
         nullptr, nullptr, true, ERROR_ACCESS_DENIED, ""},
        {"no owner named", WRITE_OWNER, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, nullptr, nullptr, true,
         ERROR_INVALID_PARAMETER, ""},
        {"malformed owner", WRITE_OWNER, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, badSid, nullptr, true,
         ERROR_INVALID_SID, ""},
        {"malformed DACL", WRITE_DAC, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
         reinterpret_cast<PACL>(badAcl), true, ERROR_INVALID_ACL, ""},
        {"a registry key's type", WRITE_DAC, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION, nullptr, dacl, true,
         ERROR_INVALID_PARAMETER, ""},
        // A standard user may not give a file to the administrators.
        {"owner the caller may not assign", WRITE_OWNER, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, admins_, nullptr,
         false, ERROR_INVALID_OWNER, ""},
        {"DACL", WRITE_DAC, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, admins_, dacl, true, ERROR_SUCCESS, "dacl"},
        {"owner and DACL", WRITE_DAC | WRITE_OWNER, SE_FILE_OBJECT,
         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, admins_, dacl, true, ERROR_SUCCESS, "owner+dacl"},
        {"a null DACL", GENERIC_ALL, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, true, ERROR_SUCCESS,
         "null dacl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(u"C:\\s\\a.ini", "x");
        ASSERT_TRUE(DeleteFileW(u"C:\\s\\a.ini"));  // a new file keeps nothing
        WriteFile(u"C:\\s\\a.ini", "x");
        Profile().admin = c.admin;
        HANDLE h = open(c.access);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(SetSecurityInfo(h, c.type, c.info, c.owner, nullptr, c.dacl, nullptr), c.answer);
        CloseHandle(h);
        plattest::FileSecurityRecord r;
        std::string kept;
        if (plattest::FileSecurityOf(u"C:\\s\\a.ini", &r)) {
            if (!r.owner.empty()) kept = "owner";
            if (!r.dacl.empty()) kept += kept.empty() ? "dacl" : "+dacl";
            if (kept.empty()) kept = "null dacl";
        }
        EXPECT_EQ(kept, c.kept);
    }
    // A handle that is no file's, or none.
    HANDLE search = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW fd;
    search = FindFirstFileW(u"C:\\s\\*.*", &fd);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetSecurityInfo(search, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr),
              DWORD(ERROR_INVALID_HANDLE));
    FindClose(search);
    EXPECT_EQ(SetSecurityInfo(nullptr, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr),
              DWORD(ERROR_INVALID_HANDLE));
}

// The handle reaches the entry it was opened on: renamed, with a link put in its old
// place, the file is still the one secured; a link opened as itself is secured as the
// link, which the stand-in keeps nothing for, and its target is never touched.
TEST_F(FileSecurityTest, SecurityThroughAHandleReachesTheEntryOpenedNeverALinksTarget) {
    WriteFile(u"C:\\s\\a.ini", "x");
    WriteFile(u"C:\\outside\\t.ini", "t");
    MakeDirs(u"C:\\outside\\dir");
    const PACL dacl = reinterpret_cast<PACL>(acl_);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD asItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    plattest::FileSecurityRecord r;

    HANDLE h = CreateFileW(u"C:\\s\\a.ini", WRITE_DAC, share, nullptr, OPEN_EXISTING, asItself, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(MoveFileW(u"C:\\s\\a.ini", u"C:\\s\\b.ini"));
    ASSERT_EQ(symlink(Host(u"C:\\outside\\t.ini").c_str(), Host(u"C:\\s\\a.ini").c_str()), 0);
    EXPECT_EQ(SetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr),
              DWORD(ERROR_SUCCESS));
    CloseHandle(h);
    EXPECT_TRUE(plattest::FileSecurityOf(u"C:\\s\\b.ini", &r));
    EXPECT_FALSE(plattest::FileSecurityOf(u"C:\\outside\\t.ini", &r));

    ASSERT_EQ(symlink(Host(u"C:\\outside\\dir").c_str(), Host(u"C:\\s\\dirlink").c_str()), 0);
    for (const char16_t* link : {u"C:\\s\\a.ini", u"C:\\s\\dirlink"}) {
        SCOPED_TRACE(testkit::Utf8(link));
        h = CreateFileW(link, WRITE_DAC | WRITE_OWNER, share, nullptr, OPEN_EXISTING, asItself, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(SetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, admins_,
                                  nullptr, dacl, nullptr),
                  DWORD(ERROR_SUCCESS));
        CloseHandle(h);
    }
    EXPECT_FALSE(plattest::FileSecurityOf(u"C:\\outside\\t.ini", &r));
    EXPECT_FALSE(plattest::FileSecurityOf(u"C:\\outside\\dir", &r));
}

TEST_F(FileSecurityTest, HiddenAndSystemAreKeptWithFilesAndFolders) {
    WriteFile(u"C:\\d\\f.txt", "x");
    struct Case {
        const char16_t* path;
        DWORD set;
        DWORD reads;
    } cases[] = {
        {u"C:\\d", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {u"C:\\d", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_DIRECTORY},
        {u"C:\\d\\f.txt", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
        {u"C:\\d\\f.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY},
        {u"C:\\d\\f.txt", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(SetFileAttributesW(c.path, c.set)) << testkit::Utf8(c.path);
        EXPECT_EQ(GetFileAttributesW(c.path), c.reads) << testkit::Utf8(c.path) << " " << c.set;
    }
    // The search reports it too.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\d\\f.txt", FILE_ATTRIBUTE_HIDDEN));
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(u"C:\\d\\f.txt", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fd.dwFileAttributes, DWORD(FILE_ATTRIBUTE_HIDDEN));
    FindClose(h);
}

TEST_F(FileSecurityTest, SymbolicLinksReportReparsePointsAndAreRemovedAsLinks) {
    WriteFile(u"C:\\outside\\keep.txt", "keep");
    WriteFile(u"C:\\d\\target.txt", "t");
    ASSERT_EQ(symlink(Host(u"C:\\outside").c_str(), Host(u"C:\\d\\dirlink").c_str()), 0);
    ASSERT_EQ(symlink(Host(u"C:\\d\\target.txt").c_str(), Host(u"C:\\d\\filelink").c_str()), 0);
    ASSERT_EQ(symlink(Host(u"C:\\d\\gone.txt").c_str(), Host(u"C:\\d\\dangling").c_str()), 0);

    EXPECT_EQ(GetFileAttributesW(u"C:\\d\\dirlink"), DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(GetFileAttributesW(u"C:\\d\\filelink") & FILE_ATTRIBUTE_REPARSE_POINT, DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
    // The search lists every link, the dangling one too.
    int links = 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(u"C:\\d\\*.*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ++links;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    EXPECT_EQ(links, 3);

    // A folder link goes with RemoveDirectoryW (DeleteFileW refuses it), a file link
    // and a dangling one with DeleteFileW; every target stays.
    EXPECT_FALSE(DeleteFileW(u"C:\\d\\dirlink"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\d\\dirlink"));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\d\\target.txt", FILE_ATTRIBUTE_READONLY));  // the link is still deletable
    EXPECT_TRUE(DeleteFileW(u"C:\\d\\filelink"));
    EXPECT_TRUE(DeleteFileW(u"C:\\d\\dangling"));
    EXPECT_EQ(ReadFile(u"C:\\outside\\keep.txt"), "keep");
    EXPECT_EQ(ReadFile(u"C:\\d\\target.txt"), "t");
    EXPECT_EQ(GetFileAttributesW(u"C:\\d\\dirlink"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"C:\\d\\dangling"), INVALID_FILE_ATTRIBUTES);
}

// A folder opens only with backup semantics, as the folder itself: a link to it
// gives the same file id. A link whose target is gone still answers for itself.
TEST_F(FileSecurityTest, FoldersOpenWithBackupSemanticsAndLinksAnswerForThemselves) {
    MakeDirs(u"C:\\outside\\sub");
    ASSERT_EQ(symlink(Host(u"C:\\outside").c_str(), Host(u"C:\\dirlink").c_str()), 0);
    ASSERT_EQ(symlink(Host(u"C:\\gone").c_str(), Host(u"C:\\dangling").c_str()), 0);
    EXPECT_EQ(GetFileAttributesW(u"C:\\dangling"), DWORD(FILE_ATTRIBUTE_REPARSE_POINT));

    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const struct {
        const char* name;
        DWORD flags, disposition;
        bool opens;
    } cases[] = {{"without backup semantics", 0, OPEN_EXISTING, false},
                 {"with backup semantics", FILE_FLAG_BACKUP_SEMANTICS, OPEN_EXISTING, true},
                 {"opened always", FILE_FLAG_BACKUP_SEMANTICS, OPEN_ALWAYS, true},
                 {"made anew", FILE_FLAG_BACKUP_SEMANTICS, CREATE_ALWAYS, false}};
    auto id = [](HANDLE h, DWORD* attributes) {
        BY_HANDLE_FILE_INFORMATION info{};
        EXPECT_TRUE(GetFileInformationByHandle(h, &info));
        *attributes = info.dwFileAttributes;
        return std::tuple(info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE folder = CreateFileW(u"C:\\outside", GENERIC_READ, share, nullptr, c.disposition, c.flags, nullptr);
        EXPECT_EQ(folder != INVALID_HANDLE_VALUE, c.opens);
        if (folder == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
            continue;
        }
        HANDLE linked = CreateFileW(u"C:\\dirlink", 0, share, nullptr, OPEN_EXISTING, c.flags, nullptr);
        ASSERT_NE(linked, INVALID_HANDLE_VALUE);
        DWORD a = 0, b = 0;
        EXPECT_EQ(id(folder, &a), id(linked, &b));
        EXPECT_EQ(a & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
        // Nothing is read from a folder.
        char byte;
        DWORD read = 0;
        EXPECT_FALSE(::ReadFile(folder, &byte, 1, &read, nullptr));
        HANDLE sub = CreateFileW(u"C:\\outside\\sub", 0, share, nullptr, OPEN_EXISTING, c.flags, nullptr);
        ASSERT_NE(sub, INVALID_HANDLE_VALUE);
        EXPECT_NE(id(sub, &b), id(folder, &a));
        CloseHandle(sub);
        CloseHandle(linked);
        CloseHandle(folder);
    }
    // The folder is still there and may go: an open folder handle is gone with its close.
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\outside\\sub"));
}

}  // namespace
