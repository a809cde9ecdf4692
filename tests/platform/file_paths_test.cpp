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

// GetShortPathNameW replaces each name that is not 8.3 by its alias and keeps the
// rest as given; GetLongPathNameW turns aliases back. Both follow the folder
// queries' two-call rule and fail with the error of what is missing.
TEST_F(FilePathsTest, ShortAndLongPathNamesOfExistingPaths) {
    WriteFile(u"C:\\Long Folder\\long name.txt", "x");
    const struct {
        DWORD (*call)(LPCWSTR, LPWSTR, DWORD);
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {GetShortPathNameW, u"c:\\long folder\\Long Name.txt", u"c:\\LONGFO~1\\LONGNA~1.TXT"},
        {GetShortPathNameW, u"C:/Long Folder/", u"C:/LONGFO~1/"},
        {GetShortPathNameW, u"c:\\LONGFO~1\\long name.txt", u"c:\\LONGFO~1\\LONGNA~1.TXT"},
        {GetLongPathNameW, u"c:\\longfo~1\\LONGNA~1.TXT", u"c:\\Long Folder\\long name.txt"},
        {GetLongPathNameW, u"C:\\LONG FOLDER\\longna~1.txt", u"C:\\LONG FOLDER\\long name.txt"},
    };
    for (const auto& c : cases) {
        const std::u16string in = c.in, out = c.out;
        WCHAR buf[MAX_PATH];
        EXPECT_EQ(c.call(in.c_str(), buf, MAX_PATH), out.size()) << testkit::Utf8(in);
        EXPECT_EQ(std::u16string(buf), out);
        buf[0] = u'#';
        EXPECT_EQ(c.call(in.c_str(), buf, DWORD(out.size())), out.size() + 1);
        EXPECT_EQ(buf[0], u'#');
        EXPECT_EQ(c.call(in.c_str(), nullptr, 0), out.size() + 1);
        // The answer may go to the question's own buffer.
        in.copy(buf, in.size());
        buf[in.size()] = 0;
        EXPECT_EQ(c.call(buf, buf, MAX_PATH), out.size());
        EXPECT_EQ(std::u16string(buf), out);
    }
    const struct {
        const char16_t* path;
        DWORD error;
    } missing[] = {{u"C:\\Long Folder\\none.txt", ERROR_FILE_NOT_FOUND},
                   {u"C:\\No Folder\\none.txt", ERROR_PATH_NOT_FOUND},
                   {u"C:\\LONGFO~2\\LONGNA~1.TXT", ERROR_PATH_NOT_FOUND},
                   {nullptr, ERROR_INVALID_PARAMETER}};
    for (auto call : {GetShortPathNameW, GetLongPathNameW}) {
        for (const auto& c : missing) {
            WCHAR buf[MAX_PATH];
            SetLastError(0);
            EXPECT_EQ(call(c.path, buf, MAX_PATH), 0u);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

// The alias of a name: upper-cased, blanks and periods dropped, what 8.3 cannot
// hold as "_", six characters, the lowest "~N" free in the folder (a name that is
// 8.3 holds its own), the extension cut to three; an 8.3 name is its own alias.
TEST_F(FilePathsTest, AliasesFollowTheGenerationRule) {
    const struct {
        const char16_t* name;
        const char16_t* alias;
    } cases[] = {
        {u"PRESET~1.QST", u"PRESET~1.QST"},  // 8.3 already: taken by itself
        {u"Preset One.qst", u"PRESET~2.QST"},
        {u"Preset Two.qst", u"PRESET~3.QST"},
        {u"preset.qst", u"preset.qst"},
        {u"a+b=c;d.text", u"A_B_C_~1.TEX"},
        {u"x.tar.gz", u"XTAR~1.GZ"},
        {u"\u00dcber.txt", u"_BER~1.TXT"},
        {u"noextension at all", u"NOEXTE~1"},
        {u"ab.cdef", u"AB~1.CDE"},
    };
    for (const auto& c : cases) WriteFile(u"C:\\S\\" + std::u16string(c.name), "x");
    for (const auto& c : cases) {
        const std::u16string path = u"C:\\S\\" + std::u16string(c.name);
        WCHAR buf[MAX_PATH];
        ASSERT_NE(GetShortPathNameW(path.c_str(), buf, MAX_PATH), 0u) << testkit::Utf8(c.name);
        EXPECT_EQ(std::u16string(buf), u"C:\\S\\" + std::u16string(c.alias)) << testkit::Utf8(c.name);
        // And the alias leads back to the name.
        const std::u16string back = u"c:\\s\\" + std::u16string(c.alias);
        ASSERT_NE(GetLongPathNameW(back.c_str(), buf, MAX_PATH), 0u) << testkit::Utf8(c.alias);
        EXPECT_EQ(std::u16string(buf).substr(5), c.name) << testkit::Utf8(c.alias);
    }
}

// An alias, once given, stays with its file while others come and go; a renamed
// file gets the alias of its new name.
TEST_F(FilePathsTest, AnAliasStaysWhenItsNeighboursGo) {
    WriteFile(u"C:\\S\\Preset One.qst", "1");
    WriteFile(u"C:\\S\\Preset Two.qst", "2");
    auto shortName = [](const char16_t* path) {
        WCHAR buf[MAX_PATH] = {};
        GetShortPathNameW(path, buf, MAX_PATH);
        return std::u16string(buf);
    };
    EXPECT_EQ(shortName(u"C:\\S\\Preset Two.qst"), u"C:\\S\\PRESET~2.QST");
    ASSERT_TRUE(DeleteFileW(u"C:\\S\\PRESET~1.QST"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\S\\Preset One.qst"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(shortName(u"C:\\S\\Preset Two.qst"), u"C:\\S\\PRESET~2.QST");
    EXPECT_EQ(GetFileAttributesW(u"C:\\S\\PRESET~1.QST"), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(MoveFileW(u"C:\\S\\PRESET~2.QST", u"C:\\S\\Preset Three.qst"));
    EXPECT_EQ(shortName(u"C:\\S\\Preset Three.qst"), u"C:\\S\\PRESET~1.QST");
}

// Every file call reaches one file through any spelling of its path: any case,
// the short alias of any of its names, and both mixed.
TEST_F(FilePathsTest, EveryFileCallReachesTheFileThroughItsAlias) {
    WriteFile(u"C:\\Setting Files\\Preset One.qst", "[VDLX]\r\nUSED=0\r\n");
    const std::u16string alias = u"c:\\SETTIN~1\\preset~1.qst";
    EXPECT_NE(GetFileAttributesW(alias.c_str()), INVALID_FILE_ATTRIBUTES);
    {
        Handle h(Open(alias, GENERIC_READ, FILE_SHARE_READ));
        ASSERT_TRUE(h.valid());
        EXPECT_EQ(filetest::ReadRest(h.get()), "[VDLX]\r\nUSED=0\r\n");
    }
    HFILE lf = _lopen("C:\\SETTIN~1\\PRESET~1.QST", OF_READ);
    ASSERT_NE(lf, HFILE_ERROR);
    _lclose(lf);

    // One file, any spelling: written through the alias, read through the long name.
    ASSERT_TRUE(WritePrivateProfileStringW(u"VDLX", u"USED", u"1", u"C:\\SETTIN~1\\PRESET~1.QST"));
    EXPECT_EQ(GetPrivateProfileIntW(u"vdlx", u"used", 0, u"c:\\setting files\\preset one.QST"), 1u);
    ASSERT_TRUE(WritePrivateProfileStringW(u"VDLX", u"USED", u"0", u"c:\\setting files\\PRESET ONE.qst"));
    EXPECT_EQ(GetPrivateProfileIntW(u"VDLX", u"USED", 7, u"C:\\SETTIN~1\\PRESET~1.QST"), 0u);

    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(alias.c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_EQ(std::u16string(found.cFileName), u"Preset One.qst");
    EXPECT_EQ(std::u16string(found.cAlternateFileName), u"PRESET~1.QST");

    ASSERT_TRUE(MoveFileW(alias.c_str(), u"C:\\SETTIN~1\\Other One.qst"));
    EXPECT_NE(GetFileAttributesW(u"C:\\Setting Files\\Other One.qst"), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(DeleteFileW(u"C:\\SETTIN~1\\OTHERO~1.QST"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Setting Files\\Other One.qst"), INVALID_FILE_ATTRIBUTES);
}

// A folder listing reports each long name's alias, and a pattern matches a name
// or its alias, as on Windows; 8.3 names report none.
TEST_F(FilePathsTest, FolderListingsReportAndMatchAliases) {
    WriteFile(u"C:\\L\\Preset One.qsts", "x");
    WriteFile(u"C:\\L\\short.qst", "x");
    WriteFile(u"C:\\L\\other.txt", "x");
    std::vector<std::pair<std::u16string, std::u16string>> listed;
    WIN32_FIND_DATAW d{};
    HANDLE find = FindFirstFileW(u"C:\\L\\*.qst", &d);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do listed.emplace_back(d.cFileName, d.cAlternateFileName);
    while (FindNextFileW(find, &d));
    FindClose(find);
    const std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"Preset One.qsts", u"PRESET~1.QST"},  // through its alias
        {u"short.qst", u""},
    };
    EXPECT_EQ(listed, expected);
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
