// An entry opened as itself and changed through its handle: a link opened as the
// link, attributes set by handle, and deletion when the last handle closes.
#include <unistd.h>

#include "platform/win32_fileinfo.h"
#include "tests/platform/file_testing.h"

namespace {

using filetest::Handle;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class FileHandleInfoTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        WriteFile(u"C:\\outside\\keep.txt", "keep");
        WriteFile(u"C:\\d\\target.txt", "target");
        WriteFile(u"C:\\d\\file.txt", "file");
        WriteFile(u"C:\\d\\plain.txt", "plain");
        WriteFile(u"C:\\d\\full\\inside.txt", "inside");
        MakeDirs(u"C:\\d\\empty");
        ASSERT_TRUE(SetFileAttributesW(u"C:\\d\\target.txt", FILE_ATTRIBUTE_READONLY));
        WriteFile(u"C:\\d\\ro.txt", "ro");
        ASSERT_TRUE(SetFileAttributesW(u"C:\\d\\ro.txt", FILE_ATTRIBUTE_READONLY));
        ASSERT_EQ(symlink(Host(u"C:\\d\\target.txt").c_str(), Host(u"C:\\d\\filelink").c_str()), 0);
        ASSERT_EQ(symlink(Host(u"C:\\d\\gone.txt").c_str(), Host(u"C:\\d\\dangling").c_str()), 0);
        ASSERT_EQ(symlink(Host(u"C:\\outside").c_str(), Host(u"C:\\d\\dirlink").c_str()), 0);
    }
    static HANDLE OpenEntry(const char16_t* path, DWORD access, DWORD flags) {
        return CreateFileW(path, access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    }
    static bool MarkForDeletion(HANDLE h, bool deleting = true) {
        FILE_DISPOSITION_INFO disposition{BOOLEAN(deleting)};
        return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
    }
    static bool SetAttributes(HANDLE h, DWORD attributes) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes;
        return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != FALSE;
    }
    // What the targets of the links hold, as set up.
    void ExpectTargetsUntouched() {
        EXPECT_EQ(ReadFile(u"C:\\d\\target.txt"), "target");
        EXPECT_EQ(GetFileAttributesW(u"C:\\d\\target.txt"), DWORD(FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(ReadFile(u"C:\\outside\\keep.txt"), "keep");
        EXPECT_EQ(GetFileAttributesW(u"C:\\outside"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    }
};

// Each entry opened as itself, marked for deletion and closed: what the handle
// answers, what the mark answers and whether the entry went. A link goes as the
// link; its target stays as it was.
TEST_F(FileHandleInfoTest, AnEntryOpenedAsItselfIsDeletedThroughItsHandle) {
    constexpr DWORD kRights = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    constexpr DWORD kLink = FILE_FLAG_OPEN_REPARSE_POINT;
    constexpr DWORD kFolder = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    const struct {
        const char* name;
        const char16_t* path;
        DWORD access, flags;
        DWORD openError;   // 0: opens
        DWORD attributes;  // what the handle answers
        DWORD markError;   // 0: marked
    } cases[] = {
        {"link to a file", u"C:\\d\\filelink", kRights, kLink, 0,
         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"dangling link", u"C:\\d\\dangling", kRights, kLink, 0, FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"link to a folder, without backup semantics", u"C:\\d\\dirlink", kRights, kLink, ERROR_ACCESS_DENIED, 0, 0},
        {"link to a folder", u"C:\\d\\dirlink", kRights, kFolder, 0,
         FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 0},
        {"empty folder", u"C:\\d\\empty", kRights, kFolder, 0, FILE_ATTRIBUTE_DIRECTORY, 0},
        {"folder with a file", u"C:\\d\\full", kRights, kFolder, 0, FILE_ATTRIBUTE_DIRECTORY, ERROR_DIR_NOT_EMPTY},
        {"plain file", u"C:\\d\\plain.txt", kRights, kLink, 0, FILE_ATTRIBUTE_ARCHIVE, 0},
        {"read-only file", u"C:\\d\\ro.txt", kRights, kLink, 0, FILE_ATTRIBUTE_READONLY,
         ERROR_ACCESS_DENIED},
        {"handle without DELETE", u"C:\\d\\file.txt", FILE_READ_ATTRIBUTES, kLink, 0, FILE_ATTRIBUTE_ARCHIVE,
         ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DWORD before = GetFileAttributesW(c.path);
        Handle h(OpenEntry(c.path, c.access, c.flags));
        if (c.openError) {
            EXPECT_FALSE(h.valid());
            EXPECT_EQ(GetLastError(), c.openError);
            continue;
        }
        ASSERT_TRUE(h.valid()) << GetLastError();
        BY_HANDLE_FILE_INFORMATION info{};
        ASSERT_TRUE(GetFileInformationByHandle(h.get(), &info));
        EXPECT_EQ(info.dwFileAttributes, c.attributes);
        SetLastError(0);
        EXPECT_EQ(MarkForDeletion(h.get()), c.markError == 0);
        if (c.markError) { EXPECT_EQ(GetLastError(), c.markError); }
        h.reset();
        EXPECT_EQ(GetFileAttributesW(c.path), c.markError ? before : INVALID_FILE_ATTRIBUTES);
        ExpectTargetsUntouched();
    }
    EXPECT_EQ(ReadFile(u"C:\\d\\full\\inside.txt"), "inside");
}

// Without FILE_FLAG_OPEN_REPARSE_POINT a link opens what it points to: the handle
// answers the target and a deletion through it takes the target.
TEST_F(FileHandleInfoTest, ALinkOpenedWithoutTheFlagReachesItsTarget) {
    ASSERT_TRUE(SetFileAttributesW(u"C:\\d\\target.txt", FILE_ATTRIBUTE_NORMAL));
    Handle h(OpenEntry(u"C:\\d\\filelink", DELETE | FILE_READ_ATTRIBUTES, 0));
    ASSERT_TRUE(h.valid());
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(h.get(), &info));
    EXPECT_EQ(info.dwFileAttributes, DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(MarkForDeletion(h.get()));
    h.reset();
    EXPECT_EQ(GetFileAttributesW(u"C:\\d\\target.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"C:\\d\\filelink"), DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
}

// A marked file stays while any handle to it is open, no new open reaches it, and
// the mark can be taken back.
TEST_F(FileHandleInfoTest, AMarkedFileGoesWithItsLastHandle) {
    Handle first(OpenEntry(u"C:\\d\\file.txt", DELETE, 0));
    Handle second(OpenEntry(u"C:\\d\\file.txt", GENERIC_READ, 0));
    ASSERT_TRUE(first.valid() && second.valid());
    ASSERT_TRUE(MarkForDeletion(first.get()));
    first.reset();
    EXPECT_NE(GetFileAttributesW(u"C:\\d\\file.txt"), INVALID_FILE_ATTRIBUTES);
    Handle late(OpenEntry(u"C:\\d\\file.txt", GENERIC_READ, 0));
    EXPECT_FALSE(late.valid());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    second.reset();
    EXPECT_EQ(GetFileAttributesW(u"C:\\d\\file.txt"), INVALID_FILE_ATTRIBUTES);

    Handle kept(OpenEntry(u"C:\\d\\ro.txt", DELETE | FILE_WRITE_ATTRIBUTES, 0));
    ASSERT_TRUE(SetAttributes(kept.get(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(MarkForDeletion(kept.get()));
    ASSERT_TRUE(MarkForDeletion(kept.get(), false));
    kept.reset();
    EXPECT_EQ(ReadFile(u"C:\\d\\ro.txt"), "ro");
}

// Attributes set through a handle: what each record changes, the right it needs and
// the records refused. Through a link's own handle the target stays as it was.
TEST_F(FileHandleInfoTest, AttributesAreSetThroughTheHandle) {
    const struct {
        const char* name;
        const char16_t* path;
        DWORD access, flags;
        DWORD attributes, size;
        DWORD error;  // 0: set
        DWORD after;  // what the name answers then
    } cases[] = {
        {"read-only cleared", u"C:\\d\\ro.txt", FILE_WRITE_ATTRIBUTES, 0, FILE_ATTRIBUTE_NORMAL, 40, 0,
         FILE_ATTRIBUTE_NORMAL},
        {"hidden and read-only set", u"C:\\d\\file.txt", FILE_WRITE_ATTRIBUTES, 0,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 40, 0,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {"zero leaves them", u"C:\\d\\target.txt", FILE_WRITE_ATTRIBUTES, 0, 0, 40, 0, FILE_ATTRIBUTE_READONLY},
        {"folder hidden", u"C:\\d\\empty", FILE_WRITE_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS, FILE_ATTRIBUTE_HIDDEN,
         40, 0, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
        {"without FILE_WRITE_ATTRIBUTES", u"C:\\d\\target.txt", FILE_READ_ATTRIBUTES, 0, FILE_ATTRIBUTE_NORMAL, 40,
         ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_READONLY},
        {"short record", u"C:\\d\\target.txt", FILE_WRITE_ATTRIBUTES, 0, FILE_ATTRIBUTE_NORMAL, 36, ERROR_BAD_LENGTH,
         FILE_ATTRIBUTE_READONLY},
        {"folder bit on a file", u"C:\\d\\target.txt", FILE_WRITE_ATTRIBUTES, 0, FILE_ATTRIBUTE_DIRECTORY, 40,
         ERROR_INVALID_PARAMETER, FILE_ATTRIBUTE_READONLY},
        {"through a link's own handle", u"C:\\d\\filelink", FILE_WRITE_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT,
         FILE_ATTRIBUTE_NORMAL, 40, 0, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_REPARSE_POINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Handle h(OpenEntry(c.path, c.access, c.flags));
        ASSERT_TRUE(h.valid()) << GetLastError();
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = c.attributes;
        SetLastError(0);
        EXPECT_EQ(SetFileInformationByHandle(h.get(), FileBasicInfo, &basic, c.size) != FALSE, c.error == 0);
        if (c.error) { EXPECT_EQ(GetLastError(), c.error); }
        EXPECT_EQ(GetFileAttributesW(c.path), c.after);
    }
    EXPECT_EQ(ReadFile(u"C:\\d\\target.txt"), "target");
}

// A write time set through the handle; zero times leave the times.
TEST_F(FileHandleInfoTest, TimesAreSetThroughTheHandleAndZeroLeavesThem) {
    const ULONGLONG before = filetest::WriteTimeOf(u"C:\\d\\file.txt");
    Handle h(OpenEntry(u"C:\\d\\file.txt", FILE_WRITE_ATTRIBUTES, 0));
    ASSERT_TRUE(h.valid());
    FILE_BASIC_INFO basic{};
    ASSERT_TRUE(SetFileInformationByHandle(h.get(), FileBasicInfo, &basic, sizeof basic));
    EXPECT_EQ(filetest::WriteTimeOf(u"C:\\d\\file.txt"), before);
    basic.LastWriteTime.QuadPart = 130000000000000000LL;
    ASSERT_TRUE(SetFileInformationByHandle(h.get(), FileBasicInfo, &basic, sizeof basic));
    EXPECT_EQ(filetest::WriteTimeOf(u"C:\\d\\file.txt"), 130000000000000000ULL);
    basic.LastWriteTime.QuadPart = -3;
    EXPECT_FALSE(SetFileInformationByHandle(h.get(), FileBasicInfo, &basic, sizeof basic));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
