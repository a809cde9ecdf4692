// Profile reads: lookup rules, defaults, lists and the cut-to-size rules.
#include "tests/support/testkit.h"

namespace {

// Checks what the profile read calls put in the caller's buffer, the count they return and, in
// some tests, the last error. The fixture writes one ini file before a test body runs, and a test
// that needs other text overwrites the same path, so a read has to see the newest bytes. Tests of
// code pages and of the Windows folder change the shared Profile() settings midway and write new
// files to match, because the expected text depends on both.
const std::u16string kIni = u"C:\\drv\\read.ini";

class ProfileReadTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // LookupRules takes its rows from this text, and ValueIsCutToSizeMinusOne counts on the
        // nine characters of Key1. The last value has no line break, so the end of the file has to
        // close it.
        WriteFile(kIni,
                  "[Main]\r\n"
                  "  Key1 = value one  \r\n"
                  "Quoted=\"  spaced  \"\r\n"
                  "Single='x'\r\n"
                  "Half=\"abc\r\n"
                  "Empty=\r\n"
                  "Bare\r\n"
                  "\r\n"
                  "[main]\r\n"
                  "Key1=second section of the name\r\n"
                  "Only=in the second\r\n"
                  "  [ Other ]  \r\n"
                  "key1=other\n"      // LF alone ends a line too
                  "[a]b]\r\n"
                  "k=bracket\r\n"
                  "[[x]\r\n"
                  "k=open bracket");  // no line break at the end
    }

    std::u16string Read(const char16_t* section, const char16_t* key, const char16_t* def, DWORD* result) {
        WCHAR buf[256];
        *result = GetPrivateProfileStringW(section, key, def, buf, 256, kIni.c_str());
        // Built from the returned count and not up to the terminator, so a wrong count shows in
        // the text as well.
        return std::u16string(buf, *result);
    }
};

// Names match without regard to case, and the first section of a name hides later ones: Only
// stands under the second [main], so a lookup in Main gives the default. A key that is empty or
// has no '=' counts as found and yields an empty value with error 0. One pair of quotes is taken
// off and the blanks inside stay, while the lone quote in Half is kept. Trailing blanks are cut
// from a default, and a null default reads as empty.
TEST_F(ProfileReadTest, LookupRules) {
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* def;
        std::u16string value;
        DWORD error;
    } cases[] = {
        {u"main", u"KEY1", u"d", u"value one", 0},
        {u"MAIN", u"quoted", u"", u"  spaced  ", 0},
        {u"Main", u"Single", u"", u"x", 0},
        {u"Main", u"Half", u"", u"\"abc", 0},
        {u"Main", u"Empty", u"d", u"", 0},
        {u"Main", u"Bare", u"d", u"", 0},
        {u"Main", u"Only", u"first wins", u"first wins", ERROR_FILE_NOT_FOUND},
        {u"Main", u"missing", u"def \t ", u"def", ERROR_FILE_NOT_FOUND},
        {u"Main", u"missing", nullptr, u"", ERROR_FILE_NOT_FOUND},
        {u"nosuch", u"Key1", u"dflt", u"dflt", ERROR_FILE_NOT_FOUND},
        {u" Other ", u" key1 ", u"", u"other", 0},
        {u"a]b", u"k", u"", u"bracket", 0},
        {u"[x", u"K", u"", u"open bracket", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testkit::Utf8(c.section) + "/" + testkit::Utf8(c.key));
        // Starts from a value no row expects, so a row with error 0 proves that a successful read
        // clears the last error.
        SetLastError(12345);
        DWORD n = 0;
        EXPECT_EQ(Read(c.section, c.key, c.def, &n), c.value);
        EXPECT_EQ(n, c.value.size());
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(ProfileReadTest, MissingFileOrFolderGivesTheDefault) {
    WCHAR buf[16];
    struct Case {
        const char16_t* file;
        DWORD error;
    } cases[] = {{u"C:\\drv\\none.ini", ERROR_FILE_NOT_FOUND}, {u"C:\\nodir\\none.ini", ERROR_PATH_NOT_FOUND}};
    for (auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"dflt", buf, 16, c.file), 4u);
        EXPECT_EQ(std::u16string(buf), u"dflt");
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 0xFFFF, c.file), 0xFFFFu);
        // buf still holds the default from the string call, so the zeros checked next show that a
        // failed section read writes two terminators.
        EXPECT_EQ(GetPrivateProfileSectionW(u"S", buf, 16, c.file), 0u);
        EXPECT_EQ(buf[0], 0);
        EXPECT_EQ(buf[1], 0);
    }
}

TEST_F(ProfileReadTest, ValueIsCutToSizeMinusOne) {
    WCHAR buf[8];
    for (DWORD size : {DWORD(1), DWORD(4), DWORD(8)}) {
        // Size 1 gives an empty string, size 4 gives "val" and size 8 gives "value o". At the
        // smaller sizes the fill would show up in the text if the terminator were missing.
        std::fill(std::begin(buf), std::end(buf), u'#');
        DWORD n = GetPrivateProfileStringW(u"Main", u"Key1", u"", buf, size, kIni.c_str());
        EXPECT_EQ(n, size - 1);
        EXPECT_EQ(std::u16string(buf), std::u16string(u"value one").substr(0, size - 1));
    }
    // With size 0 there is no room even for a terminator, so the buffer must stay untouched.
    buf[0] = u'#';
    EXPECT_EQ(GetPrivateProfileStringW(u"Main", u"Key1", u"", buf, 0, kIni.c_str()), 0u);
    EXPECT_EQ(buf[0], u'#');
    // The default is cut the same way.
    EXPECT_EQ(GetPrivateProfileStringW(u"Main", u"none", u"defaultvalue", buf, 5, kIni.c_str()), 4u);
    EXPECT_EQ(std::u16string(buf), u"defa");
}

TEST_F(ProfileReadTest, ListsAreDoubleTerminatedAndCutToSizeMinusTwo) {
    WriteFile(kIni, "[Main]\r\na=1\r\nbb = 2\r\nc\r\n\r\n[Other]\r\nx=\"q\"\r\n");
    WCHAR buf[64];
    const char16_t* f = kIni.c_str();
    struct Case {
        const char* what;
        DWORD (*call)(LPWSTR, DWORD, LPCWSTR);
        // The whole list with both terminators. The rows pass a length because the constructor
        // would otherwise stop at the first embedded null.
        std::u16string full;
    } cases[] = {
        {"sections", [](LPWSTR o, DWORD s, LPCWSTR file) { return GetPrivateProfileSectionNamesW(o, s, file); },
         std::u16string(u"Main\0Other\0\0", 12)},
        {"sections (NULL section)",
         [](LPWSTR o, DWORD s, LPCWSTR file) { return GetPrivateProfileStringW(nullptr, u"k", u"d", o, s, file); },
         std::u16string(u"Main\0Other\0\0", 12)},
        {"keys",
         [](LPWSTR o, DWORD s, LPCWSTR file) { return GetPrivateProfileStringW(u"main", nullptr, u"d", o, s, file); },
         std::u16string(u"a\0bb\0c\0\0", 8)},
        {"section", [](LPWSTR o, DWORD s, LPCWSTR file) { return GetPrivateProfileSectionW(u"MAIN", o, s, file); },
         std::u16string(u"a=1\0bb=2\0c\0\0", 12)},
        {"quoted entry",
         [](LPWSTR o, DWORD s, LPCWSTR file) { return GetPrivateProfileSectionW(u"Other", o, s, file); },
         std::u16string(u"x=\"q\"\0\0", 7)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list of Main and Other has 12 units, so sizes 64 and 12 both return 11. Size 11
        // returns 9: Main, its null and "Othe", followed by two nulls.
        DWORD full = DWORD(c.full.size());
        // Big enough: everything, the count without the last terminator.
        EXPECT_EQ(c.call(buf, 64, f), full - 1);
        EXPECT_EQ(std::u16string(buf, full), c.full);
        EXPECT_EQ(c.call(buf, full, f), full - 1);
        // One short: size - 2 characters and two terminators.
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(c.call(buf, full - 1, f), full - 3);
        EXPECT_EQ(std::u16string(buf, full - 1), c.full.substr(0, full - 3) + std::u16string(2, u'\0'));
    }
    // A missing section lists nothing.
    EXPECT_EQ(GetPrivateProfileStringW(u"none", nullptr, u"d", buf, 64, f), 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0);
}

// Parsing takes an optional sign and then digits up to the first other character, so 42abc gives
// 42 and 0x10 gives 0. A key that exists without a number gives 0 and not the default 77.
TEST_F(ProfileReadTest, IntegersReadLikeWindows) {
    struct Case {
        const char* text;
        UINT value;
    } cases[] = {{"12", 12},     {"  -7", UINT(-7)}, {"+5", 5},     {"42abc", 42},
                 {"abc", 0},     {"", 0},            {"\"9\"", 9},  {"0x10", 0},
                 {"4294967295", 4294967295u}};
    for (auto& c : cases) {
        WriteFile(kIni, std::string("[S]\r\nn=") + c.text + "\r\n");
        EXPECT_EQ(GetPrivateProfileIntW(u"s", u"N", 77, kIni.c_str()), c.value) << c.text;
        EXPECT_EQ(GetPrivateProfileIntA("S", "n", 77, "C:\\drv\\read.ini"), c.value) << c.text;
    }
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"none", 0xFFFF, kIni.c_str()), 0xFFFFu);
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"none", -1, kIni.c_str()), UINT(-1));
}

TEST_F(ProfileReadTest, AnsiFilesReadInTheSystemCodePage) {
    WriteFile(kIni, "[S]\r\nname=caf\xE9\r\n");
    WCHAR w[16];
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"name", u"", w, 16, kIni.c_str()), 4u);
    EXPECT_EQ(std::u16string(w), u"caf\u00E9");
    char a[16];
    EXPECT_EQ(GetPrivateProfileStringA("S", "name", "", a, 16, "C:\\drv\\read.ini"), 4u);
    EXPECT_STREQ(a, "caf\xE9");

    // Shift-JIS: the A form never cuts a double-byte character in half.
    Profile().acp = 932;
    WriteFile(kIni, "[\x93\xFA\x96\x7B]\r\nname=\x82\xA0\x82\xA2\r\n");
    EXPECT_EQ(GetPrivateProfileStringW(u"\u65E5\u672C", u"name", u"", w, 16, kIni.c_str()), 2u);
    EXPECT_EQ(std::u16string(w), u"\u3042\u3044");
    // Size 4 leaves three bytes for text. The second character would need bytes three and four, so
    // one whole character of two bytes is returned.
    EXPECT_EQ(GetPrivateProfileStringA("\x93\xFA\x96\x7B", "name", "", a, 4, "C:\\drv\\read.ini"), 2u);
    EXPECT_STREQ(a, "\x82\xA0");
    EXPECT_EQ(GetPrivateProfileSectionNamesA(a, 16, "C:\\drv\\read.ini"), 5u);
    EXPECT_EQ(std::string(a, 6), std::string("\x93\xFA\x96\x7B\0\0", 6));
}

TEST_F(ProfileReadTest, Utf16FileWithByteOrderMark) {
    std::u16string text = u"[S]\r\nname=\u3042x\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
    WriteFile(kIni, bytes);
    WCHAR w[16];
    EXPECT_EQ(GetPrivateProfileStringW(u"s", u"NAME", u"", w, 16, kIni.c_str()), 2u);
    EXPECT_EQ(std::u16string(w), u"\u3042x");
    // Seven characters and one terminator; the ninth unit closes the list without being counted.
    EXPECT_EQ(GetPrivateProfileSectionW(u"S", w, 16, kIni.c_str()), 8u);
    EXPECT_EQ(std::u16string(w, 9), std::u16string(u"name=\u3042x\0\0", 9));
}

TEST_F(ProfileReadTest, BareFileNameLivesInTheWindowsFolder) {
    WriteFile(u"C:\\Windows\\bare.ini", "[S]\r\nk=windows folder\r\n");
    WriteFile(u"C:\\Windows\\win.ini", "[S]\r\nk=win.ini\r\n");
    WCHAR w[32];
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", w, 32, u"BARE.INI"), 14u);
    EXPECT_EQ(std::u16string(w), u"windows folder");
    // A null file name stands for win.ini in the same folder.
    GetPrivateProfileStringW(u"S", u"k", u"", w, 32, nullptr);
    EXPECT_EQ(std::u16string(w), u"win.ini");
    // The folder is resolved at the time of the call, so the same bare name now reaches another
    // file.
    Profile().windowsDir = u"D:\\WINNT";
    WriteFile(u"D:\\WINNT\\bare.ini", "[S]\r\nk=moved\r\n");
    GetPrivateProfileStringW(u"S", u"k", u"", w, 32, u"bare.ini");
    EXPECT_EQ(std::u16string(w), u"moved");
}

}  // namespace
