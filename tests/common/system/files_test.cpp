// File operations and keeping driver-folder files in sync.
#include <unistd.h>

#include <string>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "tests/common/printer_fixture.h"

namespace {

// Checks the helpers that test, delete, copy, compare, read and write files, and those that bring
// a file from the driver folder to the system folder or another target. The tests lay out files
// with chosen bytes, attributes and write times, call a helper and look at what is on disk
// afterwards, since the answer alone does not tell whether anything was copied. The sync tests
// also pass ctx_, which SetUp fills.
constexpr ULONGLONG kHour = 36000000000ull;
// File times count steps of 100 nanoseconds, so kHour is 3600 times 10,000,000. kBase is only a
// fixed point; the cases depend on the distance from it.
constexpr ULONGLONG kBase = 133000000000000000ull;

class FilesTest : public commontest::PrinterTest {
protected:
    // ctx_ keeps a pointer to state_, so both are members of the fixture and live equally long.
    // Both printer fields get the same printer.
    void SetUp() override {
        PrinterTest::SetUp();
        ctx_.state = &state_;
        ctx_.printer = ctx_.printer2 = AddPrinter(u"P1");
    }
    // The time is set last because writing the bytes would stamp the file anew. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void Put(const std::u16string& path, const std::string& bytes, ULONGLONG time) {
        WriteFile(path, bytes);
        ASSERT_TRUE(plattest::SetFileWriteTime(path, time));
    }

    SettingsState state_{};
    SettingsContext ctx_{};
};

TEST_F(FilesTest, ExistsOnlyForFilesThatOpenForReading) {
    WriteFile(u"C:\\d\\f.txt", "x");
    EXPECT_TRUE(CmnFileExists(u"C:\\d\\f.txt"));
    EXPECT_FALSE(CmnFileExists(u"C:\\d"));  // a folder counts as missing
    EXPECT_FALSE(CmnFileExists(u"C:\\d\\none.txt"));
    EXPECT_FALSE(CmnFileExists(nullptr));
    HANDLE held = CreateFileW(u"C:\\d\\f.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CmnFileExists(u"C:\\d\\f.txt"));  // held without read sharing
    CloseHandle(held);
}

TEST_F(FilesTest, DeleteReportsWhetherTheFileWent) {
    WriteFile(u"C:\\d\\ro.txt", "x");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\d\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // The read-only attribute must not stop a deletion; the second call fails because the file is
    // gone by then.
    EXPECT_TRUE(CmnDeleteFile(u"C:\\d\\ro.txt"));
    EXPECT_FALSE(Exists(u"C:\\d\\ro.txt"));
    EXPECT_FALSE(CmnDeleteFile(u"C:\\d\\ro.txt"));
    EXPECT_FALSE(CmnDeleteFile(nullptr));
}

// A link goes as the link: its target keeps its attributes and bytes. A folder and
// a folder's link are not files and stay; a file that cannot go keeps its read-only
// attribute.
TEST_F(FilesTest, DeleteRemovesALinkAsTheLinkAndLeavesItsTarget) {
    WriteFile(u"C:\\outside\\victim.txt", "victim");
    WriteFile(u"C:\\outside\\sub\\deep.txt", "deep");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\outside\\victim.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    WriteFile(u"C:\\d\\held.txt", "held");
    ASSERT_EQ(symlink(Host(u"C:\\outside\\victim.txt").c_str(), Host(u"C:\\d\\link.txt").c_str()), 0);
    ASSERT_EQ(symlink(Host(u"C:\\outside\\gone.txt").c_str(), Host(u"C:\\d\\dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink(Host(u"C:\\outside\\sub").c_str(), Host(u"C:\\d\\sublink").c_str()), 0);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\d\\held.txt", FILE_ATTRIBUTE_READONLY));
    // Mapped, it opens for deletion but cannot go.
    HANDLE held = CreateFileW(u"C:\\d\\held.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingW(held, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const struct {
        const char16_t* path;
        bool deleted;
        DWORD attributesAfter;  // when it stays
    } cases[] = {
        {u"C:\\d\\link.txt", true, 0},
        {u"C:\\d\\dangling.txt", true, 0},
        {u"C:\\d\\sublink", false, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
        {u"C:\\outside\\sub", false, FILE_ATTRIBUTE_DIRECTORY},
        {u"C:\\d\\held.txt", false, FILE_ATTRIBUTE_READONLY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.path));
        EXPECT_EQ(CmnDeleteFile(c.path), c.deleted ? TRUE : FALSE);
        // The attributes are those of the entry itself: sublink shows the reparse point flag,
        // which its target lacks.
        EXPECT_EQ(GetFileAttributesW(c.path), c.deleted ? INVALID_FILE_ATTRIBUTES : c.attributesAfter);
    }
    CloseHandle(mapping);
    CloseHandle(held);
    EXPECT_EQ(ReadFile(u"C:\\outside\\victim.txt"), "victim");
    // Clearing read-only through the link before deleting it would show up here as a changed
    // target.
    EXPECT_EQ(GetFileAttributesW(u"C:\\outside\\victim.txt"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(ReadFile(u"C:\\outside\\sub\\deep.txt"), "deep");
    EXPECT_EQ(ReadFile(u"C:\\d\\held.txt"), "held");
}

TEST_F(FilesTest, CopyOfAReadOnlyFileIsWritableWithTheArchiveBit) {
    WriteFile(u"C:\\d\\src.txt", "data");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\d\\src.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(CmnCopyFile(u"C:\\d\\src.txt", u"C:\\d\\dst.txt", FALSE));
    EXPECT_EQ(ReadFile(u"C:\\d\\dst.txt"), "data");
    // Compared as a whole, so the source's read-only attribute must not have come along with the
    // bytes.
    EXPECT_EQ(GetFileAttributesW(u"C:\\d\\dst.txt"), DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_FALSE(CmnCopyFile(u"C:\\d\\src.txt", u"C:\\d\\dst.txt", TRUE));
    EXPECT_FALSE(CmnCopyFile(u"C:\\d\\none.txt", u"C:\\d\\dst2.txt", FALSE));
}

TEST_F(FilesTest, CompareTimesByMode) {
    Put(u"C:\\d\\a", "a", kBase);
    Put(u"C:\\d\\same", "b", kBase);
    Put(u"C:\\d\\newer", "c", kBase + kHour);
    Put(u"C:\\d\\older", "d", kBase - kHour);
    const struct {
        const char16_t* second;
        // Mode 0 wants equal times, mode 1 a second file that is not older, and mode 2 answers
        // false even for equal times. The first file is at kBase, so newer at kBase + kHour fails
        // mode 0 and passes mode 1, while older at kBase - kHour fails mode 1.
        int mode;
        BOOL expected;
    } cases[] = {
        {u"C:\\d\\same", 0, TRUE},   {u"C:\\d\\newer", 0, FALSE}, {u"C:\\d\\same", 1, TRUE},
        {u"C:\\d\\newer", 1, TRUE},  {u"C:\\d\\older", 1, FALSE}, {u"C:\\d\\none", 1, FALSE},
        {u"C:\\d\\same", 2, FALSE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CmnCompareFileTimes(u"C:\\d\\a", c.second, c.mode), c.expected)
            << testkit::Utf8(c.second) << " mode " << c.mode;
    }
}

TEST_F(FilesTest, ByteHelpersAnswerTheBytesMoved) {
    HANDLE file = CreateFileW(u"C:\\bytes.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CmnWriteFileBytes(file, "hello", 5), 5);
    // The write left the position at 5, where a read would only find the end of the file.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buffer[16] = {};
    EXPECT_EQ(CmnReadFileBytes(file, buffer, sizeof buffer), 5);  // a short read reports what came
    EXPECT_EQ(std::string(buffer), "hello");
    // The end of the file answers 0, distinct from the -1 that the closed handle gives below.
    EXPECT_EQ(CmnReadFileBytes(file, buffer, sizeof buffer), 0);
    CloseHandle(file);
    EXPECT_EQ(CmnReadFileBytes(file, buffer, sizeof buffer), -1);
    EXPECT_EQ(CmnWriteFileBytes(file, "x", 1), -1);
}

TEST_F(FilesTest, SyncModeOneOnlyFillsAMissingCopy) {
    Put(DriverFolder() + u"x.dat", "new", kBase + kHour);
    EXPECT_TRUE(CmnSyncDriverFileToSystemDir(u"x.dat", nullptr, 1, &ctx_));
    EXPECT_EQ(ReadFile(u"C:\\Windows\\system32\\x.dat"), "new");
    // The copy is now an hour older than the driver's file and still stays: mode 1 asks only
    // whether a copy is there.
    Put(u"C:\\Windows\\system32\\x.dat", "old", kBase);
    EXPECT_TRUE(CmnSyncDriverFileToSystemDir(u"x.dat", nullptr, 1, &ctx_));
    EXPECT_EQ(ReadFile(u"C:\\Windows\\system32\\x.dat"), "old");
    EXPECT_FALSE(CmnSyncDriverFileToSystemDir(u"none.dat", nullptr, 1, &ctx_));
}

TEST_F(FilesTest, SyncReplacesAnOlderCopyAndKeepsACurrentOne) {
    Put(DriverFolder() + u"src.dat", "new", kBase + kHour);
    Put(u"C:\\Windows\\system32\\x.dat", "old", kBase);
    ASSERT_TRUE(SetFileAttributesW(u"C:\\Windows\\system32\\x.dat", FILE_ATTRIBUTE_READONLY));
    // The second name is the source in the driver folder; where null is passed instead, the
    // target's own file name is looked up there.
    EXPECT_TRUE(CmnSyncDriverFileToSystemDir(u"x.dat", u"src.dat", 0, &ctx_));
    EXPECT_EQ(ReadFile(u"C:\\Windows\\system32\\x.dat"), "new");
    // Up to date now: nothing is copied and the answer is false.
    EXPECT_FALSE(CmnSyncDriverFileToSystemDir(u"x.dat", u"src.dat", 0, &ctx_));
}

TEST_F(FilesTest, SyncToAnAbsoluteTarget) {
    Put(DriverFolder() + u"f.dat", "driver", kBase);
    Put(u"C:\\t\\f.dat", "newer", kBase + kHour);
    // Compare mode 0 replaces a target whose time differs either way.
    EXPECT_TRUE(CmnSyncDriverFile(u"C:\\t\\f.dat", nullptr, 0, &ctx_));
    EXPECT_EQ(ReadFile(u"C:\\t\\f.dat"), "driver");
    // Compare mode 1 keeps a target that is not older.
    Put(u"C:\\t\\f.dat", "newer", kBase + kHour);
    // The last argument is the compare mode, the 0 before the context the sync mode. The target is
    // an hour newer and so counts as current; false means here that nothing was copied.
    EXPECT_FALSE(CmnSyncDriverFileEx(u"C:\\t\\f.dat", nullptr, 0, &ctx_, 1));
    EXPECT_EQ(ReadFile(u"C:\\t\\f.dat"), "newer");
    // A target that is the source itself is there already.
    std::u16string self = DriverFolder() + u"f.dat";
    // Source and target are one file, which must not be emptied by a copy onto itself.
    EXPECT_TRUE(CmnSyncDriverFile(self.c_str(), nullptr, 0, &ctx_));
    EXPECT_EQ(ReadFile(self), "driver");
    // A relative target goes to the system folder.
    EXPECT_TRUE(CmnSyncDriverFile(u"f.dat", nullptr, 1, &ctx_));
    // Mode 1 copies here because the system folder had no f.dat yet.
    EXPECT_EQ(ReadFile(u"C:\\Windows\\system32\\f.dat"), "driver");
}

}  // namespace
