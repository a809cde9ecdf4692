// Attributes, delete, copy, move and folders.
#include <sys/stat.h>

#include "tests/platform/file_testing.h"

namespace {

using filetest::Handle;
using filetest::Open;
using filetest::WriteTimeOf;

class FileOpsTest : public testkit::RootTest {};

// Early 2013, with a fraction of a second.
constexpr ULONGLONG kOldTime = 130015872001234567ull;

TEST_F(FileOpsTest, AttributesOfNames) {
    WriteFile(u"C:\\d\\file.txt", "x");
    WriteFile(u"C:\\d\\ro.txt", "x");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\d\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    struct {
        const char16_t* path;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {u"C:\\d\\file.txt", FILE_ATTRIBUTE_ARCHIVE, 0},
        {u"c:\\D\\FILE.TXT", FILE_ATTRIBUTE_ARCHIVE, 0},
        {u"C:\\d\\ro.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0},
        {u"C:\\d", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"C:\\d\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"C:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
        {u"C:\\d\\missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {u"C:\\nodir\\missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {u"C:\\d\\file.txt\\", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
    };
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(c.path), c.attributes) << testkit::Utf8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << testkit::Utf8(c.path);
    }
}

TEST_F(FileOpsTest, ReadOnlyIsKeptInTheFileAndNormalClearsEverything) {
    WriteFile(u"C:\\f.txt", "x");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\f.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(u"C:\\f.txt"), DWORD(FILE_ATTRIBUTE_READONLY));
    // Another process sees it: the owner may no longer write.
    struct stat st;
    ASSERT_EQ(stat(Host(u"C:\\f.txt").c_str(), &st), 0);
    EXPECT_FALSE(st.st_mode & S_IWUSR);

    ASSERT_TRUE(SetFileAttributesW(u"C:\\f.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"C:\\f.txt"), DWORD(FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\f.txt", FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(u"C:\\f.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));

    // Writing marks the file for archiving again.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\f.txt", FILE_ATTRIBUTE_NORMAL));
    Handle h(Open(u"C:\\f.txt", GENERIC_WRITE, 0));
    ASSERT_TRUE(filetest::Write(h.get(), "y"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\f.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));

    EXPECT_FALSE(SetFileAttributesW(u"C:\\missing.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileOpsTest, ReadOnlyFileIsDeletedOnlyAfterItsAttributeIsCleared) {
    WriteFile(u"C:\\drv\\old.mdl", "x");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\drv\\old.mdl", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(DeleteFileW(u"C:\\drv\\old.mdl"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(Exists(u"C:\\drv\\old.mdl"));
    ASSERT_TRUE(SetFileAttributesW(u"C:\\drv\\old.mdl", FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(u"c:\\DRV\\OLD.MDL"));
    EXPECT_FALSE(Exists(u"C:\\drv\\old.mdl"));
}

TEST_F(FileOpsTest, DeleteRefusals) {
    MakeDirs(u"C:\\folder");
    struct {
        const char16_t* path;
        DWORD error;
    } cases[] = {
        {u"C:\\folder", ERROR_ACCESS_DENIED},
        {u"C:\\missing.txt", ERROR_FILE_NOT_FOUND},
        {u"C:\\nodir\\missing.txt", ERROR_PATH_NOT_FOUND},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(DeleteFileW(c.path)) << testkit::Utf8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << testkit::Utf8(c.path);
    }
}

TEST_F(FileOpsTest, CopyKeepsContentWriteTimeAndAttributes) {
    WriteFile(u"C:\\drv\\src.ini", "[S]\r\nk=v\r\n");
    ASSERT_TRUE(plattest::SetFileWriteTime(u"C:\\drv\\src.ini", kOldTime));
    ASSERT_TRUE(CopyFileW(u"C:\\drv\\src.ini", u"C:\\sys\\..\\dst.ini", TRUE));
    EXPECT_EQ(ReadFile(u"C:\\dst.ini"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(WriteTimeOf(u"C:\\drv\\src.ini"), kOldTime);
    EXPECT_EQ(WriteTimeOf(u"C:\\dst.ini"), kOldTime);

    // A read-only source gives a read-only copy.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\drv\\src.ini", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CopyFileW(u"C:\\drv\\src.ini", u"C:\\ro.ini", FALSE));
    EXPECT_EQ(GetFileAttributesW(u"C:\\ro.ini"), DWORD(FILE_ATTRIBUTE_READONLY));
}

TEST_F(FileOpsTest, CopyRefusals) {
    WriteFile(u"C:\\src.txt", "new");
    WriteFile(u"C:\\there.txt", "old");
    WriteFile(u"C:\\ro.txt", "old");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
    MakeDirs(u"C:\\folder");
    struct {
        const char16_t* from;
        const char16_t* to;
        BOOL failIfExists;
        DWORD error;
    } cases[] = {
        {u"C:\\src.txt", u"C:\\there.txt", TRUE, ERROR_FILE_EXISTS},
        {u"C:\\src.txt", u"C:\\ro.txt", FALSE, ERROR_ACCESS_DENIED},
        {u"C:\\src.txt", u"C:\\folder", FALSE, ERROR_ACCESS_DENIED},
        {u"C:\\src.txt", u"C:\\nodir\\x.txt", FALSE, ERROR_PATH_NOT_FOUND},
        {u"C:\\missing.txt", u"C:\\x.txt", FALSE, ERROR_FILE_NOT_FOUND},
        {u"C:\\folder", u"C:\\x.txt", FALSE, ERROR_ACCESS_DENIED},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(CopyFileW(c.from, c.to, c.failIfExists)) << testkit::Utf8(c.to);
        EXPECT_EQ(GetLastError(), c.error) << testkit::Utf8(c.from) << " -> " << testkit::Utf8(c.to);
    }
    EXPECT_EQ(ReadFile(u"C:\\there.txt"), "old");
    EXPECT_EQ(ReadFile(u"C:\\ro.txt"), "old");
    EXPECT_FALSE(Exists(u"C:\\x.txt"));
    // Overwriting is allowed when asked for.
    EXPECT_TRUE(CopyFileW(u"C:\\src.txt", u"C:\\there.txt", FALSE));
    EXPECT_EQ(ReadFile(u"C:\\there.txt"), "new");
}

TEST_F(FileOpsTest, MoveRenamesReplacesAndCrossesVolumesOnlyByCopy) {
    MakeDirs(u"D:\\");
    WriteFile(u"C:\\a.txt", "a");
    WriteFile(u"C:\\b.txt", "b");
    ASSERT_TRUE(plattest::SetFileWriteTime(u"C:\\a.txt", kOldTime));

    EXPECT_FALSE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExW(u"C:\\a.txt", u"c:\\B.TXT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadFile(u"C:\\b.txt"), "a");
    EXPECT_FALSE(Exists(u"C:\\a.txt"));

    // Only the case changes.
    EXPECT_TRUE(MoveFileW(u"C:\\b.txt", u"C:\\B.txt"));
    EXPECT_EQ(filetest::Names(u"C:\\b*"), std::vector<std::string>{"B.txt"});

    // Drives are volumes of their own.
    EXPECT_FALSE(MoveFileExW(u"C:\\B.txt", u"D:\\b.txt", 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SAME_DEVICE));
    EXPECT_TRUE(MoveFileExW(u"C:\\B.txt", u"D:\\b.txt", MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(ReadFile(u"D:\\b.txt"), "a");
    EXPECT_EQ(WriteTimeOf(u"D:\\b.txt"), kOldTime);

    // Folders move within a volume but never replace or cross.
    MakeDirs(u"C:\\dir\\sub");
    WriteFile(u"C:\\dir\\sub\\f.txt", "f");
    EXPECT_TRUE(MoveFileW(u"C:\\dir", u"C:\\moved"));
    EXPECT_EQ(ReadFile(u"C:\\moved\\sub\\f.txt"), "f");
    EXPECT_FALSE(MoveFileW(u"C:\\moved", u"D:\\moved"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SAME_DEVICE));

    // A read-only target is not replaced; a missing source or target folder fails.
    WriteFile(u"C:\\ro.txt", "ro");
    WriteFile(u"C:\\new.txt", "new");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(MoveFileExW(u"C:\\new.txt", u"C:\\ro.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(MoveFileW(u"C:\\missing.txt", u"C:\\x.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(MoveFileW(u"C:\\new.txt", u"C:\\nodir\\x.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileOpsTest, InjectedWriteFailuresReportTheirErrorAndChangeNothing) {
    Handle h(Open(u"C:\\w.txt", GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(h.valid());
    plattest::FailCall("WriteFile", ERROR_DISK_FULL, 2, false);
    EXPECT_TRUE(filetest::Write(h.get(), "one"));
    DWORD put = 7;
    EXPECT_FALSE(::WriteFile(h.get(), "two", 3, &put, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(put, 0u);
    EXPECT_TRUE(filetest::Write(h.get(), "three"));  // it failed once only

    plattest::FailCall("FlushFileBuffers", ERROR_WRITE_FAULT, 1, false);
    EXPECT_FALSE(FlushFileBuffers(h.get()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_FAULT));
    h.reset();
    EXPECT_EQ(ReadFile(u"C:\\w.txt"), "onethree");

    WriteFile(u"C:\\v.txt", "v");
    plattest::FailCall("MoveFileExW", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(MoveFileExW(u"C:\\v.txt", u"C:\\w.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(MoveFileW(u"C:\\v.txt", u"C:\\u.txt"));  // sticky
    plattest::ClearFailedCalls();
    EXPECT_EQ(ReadFile(u"C:\\w.txt"), "onethree");
    EXPECT_TRUE(MoveFileW(u"C:\\v.txt", u"C:\\u.txt"));
}

TEST_F(FileOpsTest, FoldersAreCreatedAndRemoved) {
    EXPECT_TRUE(CreateDirectoryW(u"C:\\Printers", nullptr));
    EXPECT_TRUE(CreateDirectoryW(u"c:\\PRINTERS\\Data\\", nullptr));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Printers\\data"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    WriteFile(u"C:\\Printers\\data\\f.txt", "x");

    // Each refusal with its error, in order.
    auto refused = [](BOOL result) { return result ? DWORD(0) : GetLastError(); };
    EXPECT_EQ(refused(CreateDirectoryW(u"C:\\printers", nullptr)), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(refused(CreateDirectoryW(u"C:\\Printers\\data\\f.txt", nullptr)), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(refused(CreateDirectoryW(u"C:\\none\\sub", nullptr)), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(refused(RemoveDirectoryW(u"C:\\Printers")), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_EQ(refused(RemoveDirectoryW(u"C:\\Printers\\data\\f.txt")), DWORD(ERROR_DIRECTORY));
    EXPECT_EQ(refused(RemoveDirectoryW(u"C:\\none")), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(refused(RemoveDirectoryW(u"C:\\")), DWORD(ERROR_ACCESS_DENIED));

    ASSERT_TRUE(DeleteFileW(u"C:\\Printers\\data\\f.txt"));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\Printers\\Data"));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\Printers\\"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Printers"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileOpsTest, CurrentFolderCannotBeRemoved) {
    MakeDirs(u"C:\\work");
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));
    EXPECT_FALSE(RemoveDirectoryW(u"c:\\WORK"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\"));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\work"));
}

}  // namespace
