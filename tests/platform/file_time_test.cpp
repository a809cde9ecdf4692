// File times, file information by handle and attribute data by name.
#include <fcntl.h>
#include <sys/stat.h>

#include "tests/platform/file_testing.h"

namespace {

using filetest::FromFileTime;
using filetest::Handle;
using filetest::Open;
using filetest::WriteTimeOf;

class FileTimeTest : public testkit::RootTest {};

TEST_F(FileTimeTest, WriteTimeIsTheModificationTimeIn100NsUnitsSince1601) {
    WriteFile(u"C:\\f.txt", "x");
    // 2020-01-01 00:00:00 UTC and 123456789 ns: the last two digits are cut.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1577836800, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, Host(u"C:\\f.txt").c_str(), times, 0), 0);
    EXPECT_EQ(WriteTimeOf(u"C:\\f.txt"), 132223104001234567ull);

    // The test helper sets the same value back exactly.
    ASSERT_TRUE(plattest::SetFileWriteTime(u"C:\\f.txt", 125911584000000001ull));
    EXPECT_EQ(WriteTimeOf(u"C:\\f.txt"), 125911584000000001ull);
    struct stat st;
    ASSERT_EQ(stat(Host(u"C:\\f.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 946684800);  // 2000-01-01
    EXPECT_EQ(st.st_mtim.tv_nsec, 100);
}

TEST_F(FileTimeTest, SetFileTimeNeedsWriteAttributesAndKeepsWhatIsNotGiven) {
    WriteFile(u"C:\\f.txt", "x");
    ASSERT_TRUE(plattest::SetFileWriteTime(u"C:\\f.txt", 130000000000000000ull));
    Handle rd(Open(u"C:\\f.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
    FILETIME ft{DWORD(131000000000000000ull), DWORD(131000000000000000ull >> 32)};
    EXPECT_FALSE(SetFileTime(rd.get(), nullptr, nullptr, &ft));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    Handle wr(Open(u"C:\\f.txt", FILE_WRITE_ATTRIBUTES, 0));
    FILETIME zero{0, 0};
    EXPECT_TRUE(SetFileTime(wr.get(), nullptr, &ft, &zero));
    EXPECT_EQ(WriteTimeOf(u"C:\\f.txt"), 130000000000000000ull);
    EXPECT_TRUE(SetFileTime(wr.get(), nullptr, nullptr, &ft));
    EXPECT_EQ(WriteTimeOf(u"C:\\f.txt"), 131000000000000000ull);
    FILETIME access{};
    ASSERT_TRUE(GetFileTime(rd.get(), nullptr, &access, nullptr));
    EXPECT_EQ(FromFileTime(access), 131000000000000000ull);
}

TEST_F(FileTimeTest, OlderAndNewerCompareAsFileTimes) {
    WriteFile(u"C:\\old.txt", "x");
    WriteFile(u"C:\\new.txt", "x");
    ASSERT_TRUE(plattest::SetFileWriteTime(u"C:\\old.txt", 130000000000000000ull));
    ASSERT_TRUE(plattest::SetFileWriteTime(u"C:\\new.txt", 130000000000000001ull));
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    Handle ha(Open(u"C:\\old.txt", 0, FILE_SHARE_READ));
    Handle hb(Open(u"C:\\new.txt", 0, FILE_SHARE_READ));
    ASSERT_TRUE(GetFileInformationByHandle(ha.get(), &a));
    ASSERT_TRUE(GetFileInformationByHandle(hb.get(), &b));
    EXPECT_EQ(CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime), -1);
    EXPECT_EQ(CompareFileTime(&b.ftLastWriteTime, &a.ftLastWriteTime), 1);
    EXPECT_EQ(CompareFileTime(&a.ftLastWriteTime, &a.ftLastWriteTime), 0);
}

TEST_F(FileTimeTest, InformationByHandleDescribesTheFile) {
    WriteFile(u"C:\\f.txt", "12345");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\f.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    Handle one(Open(u"C:\\f.txt", 0, 0));
    Handle two(Open(u"c:\\F.TXT", GENERIC_READ, FILE_SHARE_READ));
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    ASSERT_TRUE(GetFileInformationByHandle(one.get(), &a));
    ASSERT_TRUE(GetFileInformationByHandle(two.get(), &b));
    EXPECT_EQ(a.dwFileAttributes, DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(a.nFileSizeLow, 5u);
    EXPECT_EQ(a.nFileSizeHigh, 0u);
    EXPECT_EQ(a.nNumberOfLinks, 1u);
    EXPECT_EQ(FromFileTime(a.ftLastWriteTime), WriteTimeOf(u"C:\\f.txt"));
    // Two handles of one file carry the same identity.
    EXPECT_TRUE(testkit::BytesEqual(&a, &b, sizeof a));
}

class FileAttributeDataTest : public testkit::RootTest {};

TEST_F(FileAttributeDataTest, NamesGiveTheSameFactsAsAnOpenHandle) {
    WriteFile(u"C:\\d\\f.txt", "12345");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\d\\f.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    WIN32_FILE_ATTRIBUTE_DATA d{};
    ASSERT_TRUE(GetFileAttributesExW(u"c:\\D\\F.TXT", GetFileExInfoStandard, &d));
    Handle h(Open(u"C:\\d\\f.txt", 0, FILE_SHARE_READ));
    BY_HANDLE_FILE_INFORMATION byHandle{};
    ASSERT_TRUE(GetFileInformationByHandle(h.get(), &byHandle));
    EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(d.nFileSizeLow, 5u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    EXPECT_EQ(FromFileTime(d.ftLastWriteTime), FromFileTime(byHandle.ftLastWriteTime));
    EXPECT_EQ(FromFileTime(d.ftCreationTime), FromFileTime(byHandle.ftCreationTime));

    ASSERT_TRUE(GetFileAttributesExW(u"C:\\d", GetFileExInfoStandard, &d));
    EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(d.nFileSizeLow, 0u);
}

TEST_F(FileAttributeDataTest, MissingNamesAndOtherLevelsFail) {
    WriteFile(u"C:\\d\\f.txt", "x");
    WIN32_FILE_ATTRIBUTE_DATA d{};
    struct {
        const char16_t* path;
        GET_FILEEX_INFO_LEVELS level;
        DWORD error;
    } cases[] = {
        {u"C:\\d\\missing.txt", GetFileExInfoStandard, ERROR_FILE_NOT_FOUND},
        {u"C:\\nodir\\missing.txt", GetFileExInfoStandard, ERROR_PATH_NOT_FOUND},
        {u"C:\\d\\f.txt", GetFileExMaxInfoLevel, ERROR_INVALID_PARAMETER},
    };
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(GetFileAttributesExW(c.path, c.level, &d)) << testkit::Utf8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << testkit::Utf8(c.path);
    }
}

}  // namespace
