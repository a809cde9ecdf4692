// The old file calls: opening by ANSI path, reading at an offset, errors, handles.
#include <sys/stat.h>

#include <cstring>

#include "tests/support/testkit.h"

namespace {

// Runs the old `_l*` file calls against files placed under the fixture's test root. Tests put
// content in place with WriteFile or `_lcreat`, go through an HFILE, then check return values,
// file positions and the bytes read back. Failure checks clear the last error before the call, so
// a code left by an earlier step cannot pass for the expected one.
class LFileTest : public testkit::RootTest {};

// A bitmap file header (14 bytes) followed by the info header's size field.
std::string BitmapHead(uint32_t infoSize) {
    std::string b = "BM";
    b.append(12, '\0');
    // Writes the size low byte first, whatever the host's byte order: 40 becomes 28 00 00 00 in
    // hex, at offsets 14 to 17, for 18 bytes in all.
    for (int i = 0; i < 4; ++i) b += char((infoSize >> (8 * i)) & 0xFF);
    return b;
}

TEST_F(LFileTest, ReadsAWordAtAnOffset) {
    WriteFile(u"C:\\drv\\PREVIEW.BMP", BitmapHead(40));
    HFILE h = _lopen("c:\\DRV\\preview.bmp", OF_READ | OF_SHARE_DENY_WRITE);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_GT(h, 0);
    EXPECT_EQ(_llseek(h, 14, 0), 14);
    uint32_t size = 0;
    EXPECT_EQ(_lread(h, &size, 4), 4u);
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(_lread(h, &size, 4), 0u);  // at the end
    // The read at the end left the position at 18, so moving back 4 from the current position
    // gives 14.
    EXPECT_EQ(_llseek(h, -4, 1), 14);
    EXPECT_EQ(_llseek(h, 0, 2), 18);
    EXPECT_EQ(_lclose(h), 0);
}

TEST_F(LFileTest, OpenFailuresAndTheirErrors) {
    WriteFile(u"C:\\drv\\locked.bin", "x");
    // Mode 0444 on the host file is what makes the write opens and the `_lcreat` below fail with
    // access denied.
    ASSERT_EQ(chmod(Host(u"C:\\drv\\locked.bin").c_str(), 0444), 0);
    MakeDirs(u"C:\\drv\\folder");
    struct Case {
        const char* path;
        int mode;
        DWORD error;
    } cases[] = {
        {"C:\\drv\\missing.bin", OF_READ, ERROR_FILE_NOT_FOUND},
        {"C:\\nodir\\missing.bin", OF_READ, ERROR_PATH_NOT_FOUND},
        {"C:\\drv\\folder", OF_READ, ERROR_ACCESS_DENIED},
        {"C:\\drv\\locked.bin", OF_WRITE, ERROR_ACCESS_DENIED},
        {"C:\\drv\\locked.bin", OF_READWRITE, ERROR_ACCESS_DENIED},
        {"C:\\drv\\locked.bin", 3, ERROR_INVALID_PARAMETER},
        {"", OF_READ, ERROR_PATH_NOT_FOUND},
    };
    // A missing file and a missing folder give different errors, and mode 3 is rejected as a
    // parameter although the file exists.
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(_lopen(c.path, c.mode), HFILE_ERROR) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    // Reading still works, so the refusals above come from the access asked for, not from the file
    // itself.
    HFILE h = _lopen("C:\\drv\\locked.bin", OF_READ);
    EXPECT_NE(h, HFILE_ERROR);
    _lclose(h);
    SetLastError(0);
    EXPECT_EQ(_lcreat("C:\\drv\\locked.bin", 0), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    SetLastError(0);
    EXPECT_EQ(_lcreat("C:\\nodir\\new.bin", 0), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(LFileTest, CreateWriteTruncate) {
    MakeDirs(u"C:\\out");
    HFILE h = _lcreat("C:\\out\\new.bin", 0);
    ASSERT_NE(h, HFILE_ERROR);
    EXPECT_EQ(_lwrite(h, "hello world", 11), 11u);
    EXPECT_EQ(_llseek(h, 5, 0), 5);
    EXPECT_EQ(_lwrite(h, "", 0), 0u);  // ends the file here
    EXPECT_EQ(_llseek(h, 0, 2), 5);
    EXPECT_EQ(_llseek(h, 0, 0), 0);
    // `_lread` adds no terminator; the zeroed bytes after the five read end the string for the
    // comparison.
    char buf[16] = {};
    EXPECT_EQ(_lread(h, buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "hello");
    EXPECT_EQ(_lclose(h), 0);
    EXPECT_EQ(ReadFile(u"C:\\out\\new.bin"), "hello");

    // _lcreat truncates an existing file; attribute 1 leaves it read-only.
    h = _lcreat("C:\\out\\new.bin", 1);
    ASSERT_NE(h, HFILE_ERROR);
    // The creating handle can write although the file is now read-only; only the later open for
    // writing is refused.
    EXPECT_EQ(_lwrite(h, "ro", 2), 2u);
    _lclose(h);
    // Had the old content survived, this would read "rollo".
    EXPECT_EQ(ReadFile(u"C:\\out\\new.bin"), "ro");
    EXPECT_EQ(_lopen("C:\\out\\new.bin", OF_WRITE), HFILE_ERROR);
}

TEST_F(LFileTest, AccessAndHandleChecks) {
    WriteFile(u"C:\\f.bin", "abc");
    HFILE r = _lopen("C:\\f.bin", OF_READ);
    HFILE w = _lopen("C:\\f.bin", OF_WRITE);
    ASSERT_NE(r, HFILE_ERROR);
    ASSERT_NE(w, HFILE_ERROR);
    EXPECT_NE(r, w);
    char buf[4];
    SetLastError(0);
    // `_lread` and `_lwrite` return UINT, so their failure value is HFILE_ERROR, -1, converted to
    // unsigned.
    EXPECT_EQ(_lwrite(r, "x", 1), UINT(HFILE_ERROR));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    SetLastError(0);
    EXPECT_EQ(_lread(w, buf, 1), UINT(HFILE_ERROR));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    SetLastError(0);
    EXPECT_EQ(_llseek(r, -1, 0), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    SetLastError(0);
    EXPECT_EQ(_llseek(r, 0, 3), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(_lclose(w), 0);
    EXPECT_EQ(_lclose(r), 0);
    // `r` was closed just above, so it stands for a stale handle beside values that were never
    // opened here.
    for (HFILE bad : {r, HFILE(0), HFILE(-1), HFILE(12345)}) {
        SetLastError(0);
        EXPECT_EQ(_lclose(bad), HFILE_ERROR) << bad;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << bad;
        EXPECT_EQ(_lread(bad, buf, 1), UINT(HFILE_ERROR)) << bad;
    }
    // Another kind of handle is not a file of these calls.
    HANDLE other = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(_lclose(HFILE(reinterpret_cast<intptr_t>(other))), HFILE_ERROR);
    // Succeeds only because the refused `_lclose` left the event open.
    EXPECT_TRUE(CloseHandle(other));
}

TEST_F(LFileTest, PathIsAnsiInTheSystemCodePage) {
    // Must precede the open: under code page 932 the bytes 93 FA and 96 7B decode to U+65E5 and
    // U+672C, the folder created below.
    Profile().acp = 932;
    WriteFile(u"C:\\\u65E5\u672C\\a.bin", "sjis");
    HFILE h = _lopen("C:\\\x93\xFA\x96\x7B\\A.BIN", OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    char buf[8] = {};
    EXPECT_EQ(_lread(h, buf, 8), 4u);
    EXPECT_STREQ(buf, "sjis");
    _lclose(h);
}

}  // namespace
