// CreateFileW and the calls on an open file: dispositions, errors, reading,
// writing, the file pointer and the file size.
#include <cstring>
#include <vector>

#include "tests/platform/file_testing.h"

namespace {

using filetest::Handle;
using filetest::Open;
using filetest::ReadRest;
using filetest::Write;

// Takes files through CreateFileW and then through reads, writes, moves of the pointer and size
// queries, checking the answer, the last error and the bytes left in the file. Handle owns what
// Open gave it and lets go of it at reset or at the end of its scope. Unqualified ReadFile and
// WriteFile are the fixture's helpers, which work by path and whole content; the API calls of the
// same names need the :: in front. Share modes count as well, so a handle that shares nothing has
// to be closed before the file is opened for data again.
class FileCreateTest : public testkit::RootTest {};

TEST_F(FileCreateTest, DispositionsOnExistingAndMissingFiles) {
    // A refused CREATE_NEW leaves "old" untouched, CREATE_ALWAYS and TRUNCATE_EXISTING empty the
    // file, and the two ALWAYS dispositions succeed on an existing file with ERROR_ALREADY_EXISTS
    // as the last error.
    struct {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;          // last error after the call, success included
        const char* after;    // content afterwards, null when no file
    } cases[] = {
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_NEW, false, true, 0, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {CREATE_ALWAYS, false, true, 0, ""},
        {OPEN_EXISTING, true, true, 0, "old"},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {OPEN_ALWAYS, false, true, 0, ""},
        {TRUNCATE_EXISTING, true, true, 0, ""},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
    };
    int n = 0;
    for (auto& c : cases) {
        // Each row has a file of its own (f0.bin, f1.bin and so on), so a row for a missing file
        // does not meet one left by an earlier row.
        std::u16string path = u"C:\\disp\\f" + testkit::Utf16(std::to_string(n++)) + u".bin";
        MakeDirs(u"C:\\disp");
        if (c.exists) WriteFile(path, "old");
        // The rows that expect 0 show that a successful open clears the last error: 1234 left
        // standing would fail them.
        SetLastError(1234);
        Handle h(Open(path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition));
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.exists ? " existing" : " missing"));
        EXPECT_EQ(h.valid(), c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        h.reset();
        if (c.after)
            EXPECT_EQ(ReadFile(path), c.after);
        else
            EXPECT_FALSE(Exists(path));
    }
}

TEST_F(FileCreateTest, RefusedOpensGiveTheWindowsError) {
    WriteFile(u"C:\\data\\file.txt", "x");
    WriteFile(u"C:\\data\\ro.txt", "x");
    // Set after the content is written, since writing to a read-only file is what the rows below
    // see refused.
    ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // Where the path breaks decides the error: a missing folder, or a file standing where a folder
    // is needed, is ERROR_PATH_NOT_FOUND, while a separator after a file's name is
    // ERROR_INVALID_NAME. The last two rows use 0 and 6, just outside the valid dispositions 1 to
    // 5.
    struct {
        const char16_t* path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {u"C:\\nowhere\\x.txt", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"C:\\nowhere\\x.txt", GENERIC_WRITE, CREATE_NEW, ERROR_PATH_NOT_FOUND},
        {u"C:\\data\\file.txt\\x", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"C:\\data\\file.txt\\", GENERIC_READ, OPEN_EXISTING, ERROR_INVALID_NAME},
        {u"C:\\data\\a|b", GENERIC_READ, OPEN_ALWAYS, ERROR_INVALID_NAME},
        {u"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        // A folder cannot be opened as a file, whatever is asked.
        {u"C:\\data", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"C:\\data", 0, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"C:\\data\\", GENERIC_READ, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
        // A read-only file is never written or emptied.
        {u"C:\\data\\ro.txt", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"C:\\data\\ro.txt", FILE_APPEND_DATA, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"C:\\data\\ro.txt", GENERIC_READ, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
        // Truncation needs write access; dispositions are checked.
        {u"C:\\data\\file.txt", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {u"C:\\data\\file.txt", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {u"C:\\data\\file.txt", GENERIC_READ, 6, ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) {
        SetLastError(0);
        HANDLE h = Open(c.path, c.access, FILE_SHARE_READ, c.disposition);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << testkit::Utf8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << testkit::Utf8(c.path) << " access " << c.access;
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    // The CREATE_ALWAYS row asked for read access alone and would still have emptied the file; the
    // content shows the refusal came first.
    EXPECT_EQ(ReadFile(u"C:\\data\\ro.txt"), "x");
    Handle ro(Open(u"C:\\data\\ro.txt", GENERIC_READ, FILE_SHARE_READ));
    EXPECT_TRUE(ro.valid());
}

TEST_F(FileCreateTest, NamesAreFoundWithoutRegardToCaseAndOnShares) {
    WriteFile(u"C:\\drv\\SAMPLE01.MDL", "model");
    Handle h(Open(u"c:\\DRV\\sample01.mdl", GENERIC_READ, FILE_SHARE_READ));
    ASSERT_TRUE(h.valid());
    EXPECT_EQ(ReadRest(h.get()), "model");

    Handle unc(Open(u"\\\\srv\\share\\x.ini", GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(unc.valid());
    EXPECT_TRUE(Write(unc.get(), "[S]\r\n"));
    // Opened sharing nothing, so the second open would be refused while this handle lives.
    unc.reset();
    Handle back(Open(u"//SRV/Share/X.INI", GENERIC_READ, FILE_SHARE_READ));
    ASSERT_TRUE(back.valid());
    EXPECT_EQ(ReadRest(back.get()), "[S]\r\n");
    EXPECT_EQ(ReadFile(u"\\\\srv\\share\\x.ini"), "[S]\r\n");
}

TEST_F(FileCreateTest, ReadWriteAndThePointer) {
    Handle h(Open(u"C:\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(h.valid());
    ASSERT_TRUE(Write(h.get(), "hello world"));
    EXPECT_EQ(SetFilePointer(h.get(), 6, nullptr, FILE_BEGIN), 6u);
    EXPECT_EQ(ReadRest(h.get()), "world");

    // At the end a read succeeds with nothing.
    char c;
    DWORD got = 99;
    EXPECT_TRUE(::ReadFile(h.get(), &c, 1, &got, nullptr));
    EXPECT_EQ(got, 0u);

    // Moving before the start fails and leaves the pointer.
    EXPECT_EQ(SetFilePointer(h.get(), -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // The pointer is still at 11, where the read ended; the refused move would have led to 11 - 20
    // = -9.
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 11u);
    EXPECT_EQ(SetFilePointer(h.get(), -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, 3), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    // Writing past the end fills the gap with zeros.
    LARGE_INTEGER to{}, now{};
    // Three bytes past the end of 11, so "!" becomes the byte at offset 14 and the size 15.
    to.QuadPart = 14;
    ASSERT_TRUE(SetFilePointerEx(h.get(), to, &now, FILE_BEGIN));
    EXPECT_EQ(now.QuadPart, 14);
    ASSERT_TRUE(Write(h.get(), "!"));
    EXPECT_EQ(GetFileSize(h.get(), nullptr), 15u);
    // The length is given because a std::string made from the literal alone would stop at the
    // first zero, after 11 characters.
    EXPECT_EQ(ReadFile(u"C:\\f.bin"), std::string("hello world\0\0\0!", 15));

    // SetEndOfFile cuts at the pointer.
    EXPECT_EQ(SetFilePointer(h.get(), 5, nullptr, FILE_BEGIN), 5u);
    ASSERT_TRUE(SetEndOfFile(h.get()));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h.get(), &size));
    EXPECT_EQ(size.QuadPart, 5);
    EXPECT_TRUE(FlushFileBuffers(h.get()));
    EXPECT_EQ(ReadFile(u"C:\\f.bin"), "hello");
}

TEST_F(FileCreateTest, LargePointersUseTheHighPart) {
    Handle h(Open(u"C:\\big.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(h.valid());
    LONG high = 1;
    // High part 1 and low part 5 make the position 4294967296 + 5; the answer carries the low part
    // and high the rest.
    EXPECT_EQ(SetFilePointer(h.get(), 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    // Without a high part the position no longer fits the answer.
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A position whose low part looks like the failure value clears the last error.
    high = 0;
    SetLastError(1234);
    // With a high part the low one counts as unsigned, so this is position 4294967295 and not -1.
    // Only the last error tells the answer from a failure.
    EXPECT_EQ(SetFilePointer(h.get(), LONG(0xFFFFFFFF), &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    EXPECT_EQ(high, 0);
    ASSERT_TRUE(Write(h.get(), "x"));
    DWORD sizeHigh = 7;
    SetLastError(1234);
    // One byte at 4294967295 makes the size exactly 4294967296: low part 0, high part 1.
    EXPECT_EQ(GetFileSize(h.get(), &sizeHigh), 0u);
    EXPECT_EQ(sizeHigh, 1u);
}

TEST_F(FileCreateTest, CallsNeedTheAccessTheHandleWasOpenedWith) {
    WriteFile(u"C:\\f.txt", "abc");
    Handle rd(Open(u"C:\\f.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
    Handle wr(Open(u"C:\\f.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
    // Shares nothing, yet opens beside a reader and a writer, because access 0 takes no part in
    // the sharing check.
    Handle attr(Open(u"C:\\f.txt", 0, 0));
    ASSERT_TRUE(rd.valid() && wr.valid() && attr.valid());
    char buf[4];
    DWORD n = 0;
    EXPECT_FALSE(::WriteFile(rd.get(), "z", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(rd.get()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(FlushFileBuffers(rd.get()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(::ReadFile(wr.get(), buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(::ReadFile(attr.get(), buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Queries need no data access.
    EXPECT_EQ(GetFileSize(attr.get(), nullptr), 3u);
    EXPECT_EQ(ReadFile(u"C:\\f.txt"), "abc");
}

TEST_F(FileCreateTest, AppendOnlyWritesGoToTheEnd) {
    WriteFile(u"C:\\log.txt", "one\n");
    Handle h(Open(u"C:\\log.txt", FILE_APPEND_DATA, FILE_SHARE_READ));
    ASSERT_TRUE(h.valid());
    // The move succeeds but does not steer the write. If it did, "two\n" would replace "one\n", as
    // both are 4 bytes long.
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_BEGIN), 0u);
    ASSERT_TRUE(Write(h.get(), "two\n"));
    EXPECT_EQ(ReadFile(u"C:\\log.txt"), "one\ntwo\n");
}

TEST_F(FileCreateTest, ExplicitOffsetsReadAndReportTheEnd) {
    WriteFile(u"C:\\f.txt", "0123456789");
    Handle h(Open(u"C:\\f.txt", GENERIC_READ, FILE_SHARE_READ));
    OVERLAPPED ov{};
    ov.u.s.Offset = 7;
    char buf[8] = {};
    DWORD got = 0;
    // 8 bytes are asked for from offset 7 of 10, so 3 arrive, and the file pointer follows to 7 +
    // 3 = 10.
    ASSERT_TRUE(::ReadFile(h.get(), buf, 8, &got, &ov));
    EXPECT_EQ(std::string(buf, got), "789");
    EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 10u);
    ov.u.s.Offset = 10;
    // At the end, a read with an OVERLAPPED fails with ERROR_HANDLE_EOF, where one without it
    // succeeds with 0 bytes.
    EXPECT_FALSE(::ReadFile(h.get(), buf, 8, &got, &ov));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_HANDLE_EOF));
    EXPECT_EQ(got, 0u);
}

// Large reads and writes move their bytes the same wherever the buffer stands against
// the file offset (some placements go through a block of their own, a chunk at a time),
// up to a short read at the end of the file.
TEST_F(FileCreateTest, LargeTransfersMoveTheirBytesWhereverTheBufferStands) {
    constexpr DWORD kSize = (1u << 20) + 4099;  // chunks and a part of one
    std::vector<BYTE> pattern(kSize);
    // The product wraps in 32 bits and the bits taken from it vary with i, so a chunk that lands
    // in the wrong place shows in the comparison.
    for (DWORD i = 0; i < kSize; ++i) pattern[i] = BYTE((i * 2654435761u) >> 13);
    // Rounding up to a page takes at most 4095 bytes and standsAt at most 4095 more, within the
    // three spare pages.
    std::vector<BYTE> room(kSize + 3 * 4096);
    const uintptr_t base = (reinterpret_cast<uintptr_t>(room.data()) + 4095) & ~uintptr_t(4095);
    struct {
        DWORD offset;    // file offset of the transfer
        DWORD standsAt;  // where the buffer stands in a page
    } cases[] = {{0, 0}, {0, 16}, {0, 40}, {0, 4080}, {100, 116}, {4000, 4020}, {4096, 8}, {77, 2048}, {3, 4095}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", buffer at " << c.standsAt);
        BYTE* buf = reinterpret_cast<BYTE*>(base + c.standsAt);
        // CREATE_ALWAYS empties what the row before wrote, or the size check could see a longer
        // file.
        Handle h(Open(u"C:\\large.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
        ASSERT_TRUE(h.valid());
        std::memcpy(buf, pattern.data(), kSize);
        OVERLAPPED at{};
        at.u.s.Offset = c.offset;
        DWORD moved = 0;
        ASSERT_TRUE(::WriteFile(h.get(), buf, kSize, &moved, &at));
        EXPECT_EQ(moved, kSize);
        const std::string file = ReadFile(u"C:\\large.bin");
        ASSERT_EQ(file.size(), size_t(c.offset) + kSize);
        EXPECT_EQ(file.compare(c.offset, kSize, reinterpret_cast<const char*>(pattern.data()), kSize), 0);

        // Read back from a little further on: the read ends short, at the end of the file.
        std::memset(buf, 0xEE, kSize);
        at.u.s.Offset = c.offset + 5;
        ASSERT_TRUE(::ReadFile(h.get(), buf, kSize, &moved, &at));
        // The file holds offset + kSize bytes, so a read from offset + 5 finds 5 fewer than it
        // asks for.
        ASSERT_EQ(moved, kSize - 5);
        // The 0xEE fill wiped the pattern that the write had left in buf, so equal bytes must come
        // from the read.
        EXPECT_EQ(std::memcmp(buf, pattern.data() + 5, kSize - 5), 0);
        EXPECT_EQ(buf[kSize - 5], 0xEE);
    }
}

TEST_F(FileCreateTest, HandlesCloseOnceAndUnknownHandlesAreRefused) {
    // A plain HANDLE, since the test closes it itself. No other is opened before the later calls,
    // so its value cannot belong to a new object.
    HANDLE h = Open(u"C:\\f.txt", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    DWORD n = 0;
    EXPECT_FALSE(::WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(FileCreateTest, NewFilesCanBeCreatedReadOnlyAndStillWrittenThroughTheirHandle) {
    // The read-only attribute binds later opens, not the handle that created the file.
    // FILE_ATTRIBUTE_ARCHIVE comes in addition, without being asked for.
    Handle h(CreateFileW(u"C:\\ro.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr));
    ASSERT_TRUE(h.valid());
    EXPECT_TRUE(Write(h.get(), "data"));
    h.reset();
    EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(ReadFile(u"C:\\ro.txt"), "data");
}

}  // namespace
