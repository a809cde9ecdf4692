// Share modes between open handles of the process, and what they forbid to delete,
// copy, move and create calls.
#include "tests/platform/file_testing.h"

namespace {

using filetest::Handle;
using filetest::Open;

class FileShareTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        WriteFile(kPath, "content");
    }
    const std::u16string kPath = u"C:\\drv\\shared.dat";
};

constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE, ALL = SR | SW | SD;

TEST_F(FileShareTest, SecondOpenFollowsTheShareRule) {
    struct {
        DWORD access1, share1, access2, share2;
        bool opens;
        const char* why;
    } cases[] = {
        {R, SR, R, SR, true, "readers sharing reading"},
        {R, SR, W, SR | SW, false, "the reader does not share writing"},
        {R, SR | SW, W, SR, true, "each shares what the other uses"},
        {R, SR | SW, W, SW, false, "the writer does not share reading with the reader"},
        {W, SR, R, SR, false, "a reader of a written file must share writing"},
        {W, SR, R, SR | SW, true, "a reader sharing writing with the writer"},
        {R | W, 0, R, ALL, false, "held with share 0"},
        {R | W, 0, 0, 0, true, "an open for attributes only is not checked"},
        {0, 0, R | W, 0, true, "an open for attributes only restricts nothing"},
        {FILE_READ_ATTRIBUTES, 0, W, 0, true, "attribute rights are no data access"},
        {R, SR, DELETE, ALL, false, "the reader does not share deleting"},
        {R, SR | SD, DELETE, ALL, true, "the reader shares deleting"},
        {DELETE, ALL, R, SR, false, "the deleter must be shared with"},
        {FILE_APPEND_DATA, SR, W, SR, false, "appending is writing"},
        {FILE_EXECUTE, 0, R, ALL, false, "executing is reading"},
        {R, ALL, R | W | DELETE, ALL, true, "everything shared"},
    };
    for (auto& c : cases) {
        Handle first(Open(kPath, c.access1, c.share1));
        ASSERT_TRUE(first.valid()) << c.why;
        SetLastError(0);
        Handle second(Open(u"c:\\DRV\\SHARED.dat", c.access2, c.share2));
        EXPECT_EQ(second.valid(), c.opens) << c.why;
        if (!c.opens) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION)) << c.why;
        }
    }
}

TEST_F(FileShareTest, FileHeldWithShareZeroIsFreedByClosing) {
    Handle held(Open(kPath, GENERIC_READ | GENERIC_WRITE, 0));
    ASSERT_TRUE(held.valid());
    HANDLE again = Open(kPath, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_EQ(again, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 32u);
    held.reset();
    Handle now(Open(kPath, GENERIC_READ, FILE_SHARE_READ));
    EXPECT_TRUE(now.valid());
}

TEST_F(FileShareTest, RefusedCreateLeavesTheContent) {
    Handle held(Open(kPath, GENERIC_READ, FILE_SHARE_READ));
    EXPECT_EQ(Open(kPath, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadFile(kPath), "content");
}

TEST_F(FileShareTest, DeleteNeedsDeleteSharing) {
    {
        Handle held(Open(kPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
        EXPECT_FALSE(DeleteFileW(kPath.c_str()));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        EXPECT_TRUE(Exists(kPath));
    }
    {
        Handle attributesOnly(Open(kPath, 0, 0));
        Handle sharing(Open(kPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE));
        EXPECT_TRUE(DeleteFileW(kPath.c_str()));
        EXPECT_FALSE(Exists(kPath));
    }
}

TEST_F(FileShareTest, CopyAndMoveRespectOpenHandles) {
    WriteFile(u"C:\\drv\\other.dat", "other");
    {
        Handle held(Open(kPath, GENERIC_READ | GENERIC_WRITE, 0));
        EXPECT_FALSE(CopyFileW(kPath.c_str(), u"C:\\drv\\copy.dat", FALSE));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(CopyFileW(u"C:\\drv\\other.dat", kPath.c_str(), FALSE));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(MoveFileExW(kPath.c_str(), u"C:\\drv\\moved.dat", 0));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(ReadFile(kPath), "content");
    EXPECT_FALSE(Exists(u"C:\\drv\\copy.dat"));
    // A file cannot be copied onto itself: the copy's reader holds it.
    EXPECT_FALSE(CopyFileW(kPath.c_str(), u"c:\\drv\\SHARED.DAT", FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadFile(kPath), "content");
    // Moving a file open with delete sharing is allowed.
    Handle sharing(Open(kPath, GENERIC_READ, ALL));
    EXPECT_TRUE(MoveFileExW(kPath.c_str(), u"C:\\drv\\moved.dat", 0));
}

}  // namespace
