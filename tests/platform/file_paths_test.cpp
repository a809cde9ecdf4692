// Folders of the system and the process, full path names and the program's name.
#include "tests/platform/file_testing.h"

namespace {

using filetest::Handle;
using filetest::Open;

class FilePathsTest : public testkit::RootTest {};

TEST_F(FilePathsTest, SystemFoldersFollowTheTwoCallRule) {
    Profile().windowsDir = u"C:\\WINDOWS";
    Profile().systemDir = u"D:\\Win\\system32";
    struct {
        UINT (*call)(LPWSTR, UINT);
        const char16_t* expect;
    } cases[] = {
        {GetWindowsDirectoryW, u"C:\\WINDOWS"},
        {GetSystemWindowsDirectoryW, u"C:\\WINDOWS"},
        {GetSystemDirectoryW, u"D:\\Win\\system32"},
    };
    for (auto& c : cases) {
        std::u16string expect = c.expect;
        UINT len = UINT(expect.size());
        WCHAR buf[64];
        EXPECT_EQ(c.call(nullptr, 0), len + 1);
        buf[0] = u'#';
        EXPECT_EQ(c.call(buf, len), len + 1);  // no room for the terminator: nothing copied
        EXPECT_EQ(buf[0], u'#');
        EXPECT_EQ(c.call(buf, len + 1), len);
        EXPECT_EQ(std::u16string(buf), expect);
    }
}

TEST_F(FilePathsTest, TempPathIsTheWindowsTempFolder) {
    WCHAR buf[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, buf);
    EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\Temp\\");
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(GetFileAttributesW(buf), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetTempPathW(4, buf), 17u);
}

TEST_F(FilePathsTest, FullPathNamesAndTheirFilePart) {
    MakeDirs(u"C:\\work");
    ASSERT_TRUE(SetCurrentDirectoryW(u"c:\\work\\"));
    struct {
        const char16_t* in;
        const char16_t* full;
        const char16_t* filePart;  // null when there is none
    } cases[] = {
        {u"C:\\a\\b\\..\\c.txt", u"C:\\a\\c.txt", u"c.txt"},
        {u"c:/x/y", u"c:\\x\\y", u"y"},
        {u"C:\\a\\dir\\", u"C:\\a\\dir\\", nullptr},
        {u"rel\\x.ini", u"C:\\work\\rel\\x.ini", u"x.ini"},
        {u"..\\up.ini", u"C:\\up.ini", u"up.ini"},
        {u"\\\\srv\\share\\x.ini", u"\\\\srv\\share\\x.ini", u"x.ini"},
    };
    for (auto& c : cases) {
        WCHAR buf[MAX_PATH];
        LPWSTR part = buf;
        std::u16string full = c.full;
        EXPECT_EQ(GetFullPathNameW(c.in, MAX_PATH, buf, &part), full.size()) << testkit::Utf8(c.in);
        EXPECT_EQ(std::u16string(buf), full);
        if (c.filePart)
            EXPECT_EQ(part ? std::u16string(part) : u"<null>", c.filePart) << testkit::Utf8(c.in);
        else
            EXPECT_EQ(part, nullptr) << testkit::Utf8(c.in);
        EXPECT_EQ(GetFullPathNameW(c.in, DWORD(full.size()), buf, &part), full.size() + 1);
    }
}

// The volumes keep no 8.3 names: an existing path comes back as given, with the
// folder queries' two-call rule; a missing one fails with the error of what is missing.
TEST_F(FilePathsTest, ShortPathNamesOfExistingPathsOnly) {
    WriteFile(u"C:\\Long Folder\\long name.txt", "x");
    const std::u16string path = u"c:\\long folder\\Long Name.txt";
    WCHAR buf[MAX_PATH];
    EXPECT_EQ(GetShortPathNameW(path.c_str(), buf, MAX_PATH), path.size());
    EXPECT_EQ(std::u16string(buf), path);
    EXPECT_EQ(GetShortPathNameW(path.c_str(), buf, DWORD(path.size())), path.size() + 1);
    EXPECT_EQ(GetShortPathNameW(path.c_str(), nullptr, 0), path.size() + 1);
    const struct {
        const char16_t* path;
        DWORD error;
    } missing[] = {{u"C:\\Long Folder\\none.txt", ERROR_FILE_NOT_FOUND},
                   {u"C:\\No Folder\\none.txt", ERROR_PATH_NOT_FOUND},
                   {nullptr, ERROR_INVALID_PARAMETER}};
    for (const auto& c : missing) {
        SetLastError(0);
        EXPECT_EQ(GetShortPathNameW(c.path, buf, MAX_PATH), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(FilePathsTest, CurrentFolderServesRelativeNames) {
    WCHAR buf[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 3u);
    EXPECT_EQ(std::u16string(buf), u"C:\\");
    WriteFile(u"C:\\Work\\data.txt", "d");
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work\\"));
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), 8u);
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 7u);
    EXPECT_EQ(std::u16string(buf), u"C:\\Work");
    Handle h(Open(u"DATA.TXT", GENERIC_READ, FILE_SHARE_READ));
    EXPECT_TRUE(h.valid());

    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\missing"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Work\\data.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buf), 7u);
}

TEST_F(FilePathsTest, ProgramNameIsAWindowsPath) {
    WCHAR buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::u16string name(buf);
    ASSERT_EQ(n, name.size());
    // The loader names the program by a Windows path ending in the program's name.
    EXPECT_EQ(name.rfind(u"C:\\", 0), 0u);
    EXPECT_NE(name.find(u"test_platform"), std::u16string::npos);

    // Too small: cut, terminated, the buffer size answered.
    WCHAR small[8];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::u16string(small), name.substr(0, 7));
}

}  // namespace
