// FindFirstFileW / FindNextFileW / FindClose.
#include "tests/platform/file_testing.h"

namespace {

using filetest::Names;
using Strings = std::vector<std::string>;

// Searches folders with wildcard and plain patterns and checks the names, the entry data and the
// errors that come back. SetUp fills C:\dir with seven files of five bytes and the folder Sub, and
// the expected lists are built from exactly these, so a name added there changes several tests.
// Names runs a whole search and returns the names, with the error through its second argument
// where one is passed; the test that reads entry fields calls the API itself.
class FileFindTest : public testkit::RootTest {
protected:
    void SetUp() override {
        // The base class comes first, as the files go into the root it sets up.
        RootTest::SetUp();
        for (auto* name : {u"a.txt", u"B.TXT", u"abc", u"abc.def.ghi", u"x.htm", u"x.html", u"readme"})
            WriteFile(std::u16string(u"C:\\dir\\") + name, "12345");
        MakeDirs(u"C:\\dir\\Sub");
    }
};

TEST_F(FileFindTest, WildcardsMatchAsTheFileSystemDoes) {
    // The lists are in the order expected, which ignores case: B.TXT follows abc.def.ghi. "*."
    // takes names without an extension, and a ? can match nothing before a dot or at the end, so
    // "a?.txt" finds a.txt and "x.htm?" finds x.htm.
    struct {
        const char16_t* pattern;
        Strings names;
    } cases[] = {
        {u"*", {".", "..", "a.txt", "abc", "abc.def.ghi", "B.TXT", "readme", "Sub", "x.htm", "x.html"}},
        {u"*.*", {".", "..", "a.txt", "abc", "abc.def.ghi", "B.TXT", "readme", "Sub", "x.htm", "x.html"}},
        {u"*.TXT", {"a.txt", "B.TXT"}},
        {u"*.", {".", "..", "abc", "readme", "Sub"}},
        {u"?.txt", {"a.txt", "B.TXT"}},
        {u"a?.txt", {"a.txt"}},
        {u"???", {"abc", "Sub"}},
        {u"*.htm", {"x.htm", "x.html"}},  // "x.html" through its short name "X~1.HTM"
        {u"x.htm?", {"x.htm", "x.html"}},
        {u"ABC*", {"abc", "abc.def.ghi"}},
        {u"*.def.*", {"abc.def.ghi"}},
        {u"*e*", {"abc.def.ghi", "readme"}},
        {u"sub", {"Sub"}},
    };
    for (auto& c : cases) EXPECT_EQ(Names(std::u16string(u"c:\\DIR\\") + c.pattern), c.names) << testkit::Utf8(c.pattern);
}

TEST_F(FileFindTest, EntriesDescribeTheFiles) {
    ASSERT_TRUE(SetFileAttributesW(u"C:\\dir\\readme", FILE_ATTRIBUTE_READONLY));
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(u"C:\\DIR\\README", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(testkit::Utf8(d.cFileName), "readme");
    EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(d.nFileSizeLow, 5u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    EXPECT_EQ(d.cAlternateFileName[0], 0);
    EXPECT_EQ(filetest::FromFileTime(d.ftLastWriteTime), filetest::WriteTimeOf(u"C:\\dir\\readme"));
    // A name without wildcards has one match, so the second step already ends the search.
    EXPECT_FALSE(FindNextFileW(h, &d));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    // A folder named without wildcards is found as itself.
    h = FindFirstFileW(u"C:\\dir\\sub", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(testkit::Utf8(d.cFileName), "Sub");
    EXPECT_EQ(d.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(h);
}

TEST_F(FileFindTest, FailuresAndTheirErrors) {
    WriteFile(u"C:\\file.txt", "x");
    // A missing last name gives ERROR_FILE_NOT_FOUND, a missing folder ERROR_PATH_NOT_FOUND, a
    // file used as a folder ERROR_DIRECTORY, and a wildcard before the last name
    // ERROR_INVALID_NAME.
    struct {
        const char16_t* pattern;
        DWORD error;
    } cases[] = {
        {u"C:\\dir\\", ERROR_FILE_NOT_FOUND},  // a trailing separator names nothing
        {u"C:\\", ERROR_FILE_NOT_FOUND},
        {u"\\\\srv\\share", ERROR_FILE_NOT_FOUND},
        {u"C:\\dir\\missing", ERROR_FILE_NOT_FOUND},
        {u"C:\\dir\\*.none", ERROR_FILE_NOT_FOUND},
        {u"C:\\nodir\\missing", ERROR_PATH_NOT_FOUND},
        {u"C:\\nodir\\*", ERROR_PATH_NOT_FOUND},
        {u"C:\\file.txt\\*", ERROR_DIRECTORY},
        {u"C:\\d*r\\a.txt", ERROR_INVALID_NAME},
    };
    for (auto& c : cases) {
        DWORD err = 0;
        EXPECT_TRUE(Names(c.pattern, &err).empty()) << testkit::Utf8(c.pattern);
        EXPECT_EQ(err, c.error) << testkit::Utf8(c.pattern);
    }
}

TEST_F(FileFindTest, RootsListNoDotEntries) {
    EXPECT_EQ(Names(u"C:\\*"), (Strings{"dir"}));
    WriteFile(u"\\\\srv\\share\\x.ini", "x");
    EXPECT_EQ(Names(u"\\\\srv\\share\\*"), (Strings{"x.ini"}));
    // Made after the listing of C:\*, which expects dir alone. Even an empty folder lists its two
    // dot entries, unlike a root.
    MakeDirs(u"C:\\empty");
    EXPECT_EQ(Names(u"C:\\empty\\*"), (Strings{".", ".."}));
}

TEST_F(FileFindTest, RelativePatternsSearchTheCurrentFolder) {
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\dir"));
    EXPECT_EQ(Names(u"*.txt"), (Strings{"a.txt", "B.TXT"}));
    // The .. cancels sub before the search, so the files come from C:\dir.
    EXPECT_EQ(Names(u"sub\\..\\x.*"), (Strings{"x.htm", "x.html"}));
}

}  // namespace
