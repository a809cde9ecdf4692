// Profile writes: the file each edit leaves, byte for byte.
#include <sys/stat.h>

#include <functional>
#include <vector>

#include "platform/internal.h"
#include "tests/support/testkit.h"

namespace {

// Checks the exact bytes that profile writes leave on disk, and the last error of writes that must
// be refused. The fixture provides a folder but no file, so a test either lets the first write
// create it or lays down its own starting bytes. Tables pair a starting text with one edit and the
// full expected file, and the last test runs several edits in a row on one file. Some tests also
// read values back through the profile calls, which shows how the stored bytes decode.
const std::u16string kIni = u"C:\\drv\\write.ini";

class ProfileWriteTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // The folder has to exist: a write creates a missing file but not a missing folder.
        MakeDirs(u"C:\\drv");
    }
    std::string Read(const char16_t* section, const char16_t* key) {
        WCHAR buf[128];
        GetPrivateProfileStringW(section, key, u"<none>", buf, 128, kIni.c_str());
        return testkit::Utf8(buf);
    }
};

TEST_F(ProfileWriteTest, WrittenKeyReadsBackWithoutRegardToCase) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", kIni.c_str()));
    EXPECT_EQ(ReadFile(kIni), "[S]\r\nk=v\r\n");
    WCHAR buf[8];
    EXPECT_EQ(GetPrivateProfileStringW(u"s", u"K", u"", buf, 8, kIni.c_str()), 1u);
    EXPECT_EQ(std::u16string(buf), u"v");
}

// A null value drops the key, a null key drops the section whatever the value is, and a null entry
// list drops the section too, while an empty list leaves the bare header. A replaced line is
// written as key=value with the key spelled as stored, so "y = 2" set to 7 through Y becomes
// "y=7". A blank line belongs to the section above it: deleting A takes it away, and deleting B
// leaves it.
TEST_F(ProfileWriteTest, EditsLeaveTheExpectedFile) {
    // The blanks in "y = 2" show whether a line was rewritten or left alone, and the empty line
    // before [B] shows where a new key goes: after y, ahead of the gap.
    const std::string base = "[A]\r\nx=1\r\ny = 2\r\n\r\n[B]\r\nz=3\r\n";
    const char16_t* f = kIni.c_str();
    struct Case {
        const char* what;
        std::string before;
        // The lambdas capture f by reference, so a plain function pointer would not do and they
        // must run while f is in scope.
        std::function<BOOL()> edit;
        std::string after;
    } cases[] = {
        {"replace in place", base, [&] { return WritePrivateProfileStringW(u"A", u"x", u"9", f); },
         "[A]\r\nx=9\r\ny = 2\r\n\r\n[B]\r\nz=3\r\n"},
        {"replace keeps the stored spelling", base, [&] { return WritePrivateProfileStringW(u"a", u"Y", u"7", f); },
         "[A]\r\nx=1\r\ny=7\r\n\r\n[B]\r\nz=3\r\n"},
        {"new key after the last key, before blank lines", base,
         [&] { return WritePrivateProfileStringW(u"A", u"w", u"4", f); },
         "[A]\r\nx=1\r\ny = 2\r\nw=4\r\n\r\n[B]\r\nz=3\r\n"},
        {"new key in an empty section", "[A]\r\n[B]\r\n",
         [&] { return WritePrivateProfileStringW(u"A", u"k", u"v", f); },
         "[A]\r\nk=v\r\n[B]\r\n"},
        {"new section at the end", base, [&] { return WritePrivateProfileStringW(u"C", u"q", u"5", f); },
         base + "[C]\r\nq=5\r\n"},
        {"value with blanks kept as given", base, [&] { return WritePrivateProfileStringW(u"B", u"z", u" 8 ", f); },
         "[A]\r\nx=1\r\ny = 2\r\n\r\n[B]\r\nz= 8 \r\n"},
        {"NULL value deletes the key", base, [&] { return WritePrivateProfileStringW(u"A", u"y", nullptr, f); },
         "[A]\r\nx=1\r\n\r\n[B]\r\nz=3\r\n"},
        {"NULL key deletes the section", base, [&] { return WritePrivateProfileStringW(u"a", nullptr, u"v", f); },
         "[B]\r\nz=3\r\n"},
        {"NULL key deletes every section of the name", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nx=2\r\n",
         [&] { return WritePrivateProfileStringW(u"A", nullptr, nullptr, f); }, "[B]\r\n"},
        {"the value already there changes nothing", base, [&] { return WritePrivateProfileStringW(u"a", u"X", u"1", f); },
         base},
        {"the value already there with blanks about '=' is written plain", base,
         [&] { return WritePrivateProfileStringW(u"A", u"y", u"2", f); }, "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n"},
        {"a quoted value is written plain", "[A]\r\nx=\"1\"\r\n",
         [&] { return WritePrivateProfileStringW(u"A", u"x", u"1", f); }, "[A]\r\nx=1\r\n"},
        {"the value in a later section of the name still goes to the first", "[A]\r\n[B]\r\n[a]\r\nk=v\r\n",
         [&] { return WritePrivateProfileStringW(u"A", u"k", u"v", f); }, "[A]\r\nk=v\r\n[B]\r\n[a]\r\nk=v\r\n"},
        {"deleting a missing key changes nothing", base,
         [&] { return WritePrivateProfileStringW(u"A", u"none", nullptr, f); }, base},
        {"line breaks become CR LF", "[A]\nx=1", [&] { return WritePrivateProfileStringW(u"A", u"y", u"2", f); },
         "[A]\r\nx=1\r\ny=2\r\n"},
        {"the first section of a name gets the key", "[A]\r\n[B]\r\n[a]\r\n",
         [&] { return WritePrivateProfileStringW(u"A", u"k", u"v", f); }, "[A]\r\nk=v\r\n[B]\r\n[a]\r\n"},
        {"section replaced, blank separator kept", base,
         [&] { return WritePrivateProfileSectionW(u"a", u"p=1\0q = 2\0", f); },
         "[A]\r\np=1\r\nq = 2\r\n\r\n[B]\r\nz=3\r\n"},
        {"section emptied", base, [&] { return WritePrivateProfileSectionW(u"B", u"\0", f); },
         "[A]\r\nx=1\r\ny = 2\r\n\r\n[B]\r\n"},
        {"section created at the end", base, [&] { return WritePrivateProfileSectionW(u"C", u"a=1\0b=2\0", f); },
         base + "[C]\r\na=1\r\nb=2\r\n"},
        {"NULL entries delete the section", base, [&] { return WritePrivateProfileSectionW(u"B", nullptr, f); },
         "[A]\r\nx=1\r\ny = 2\r\n\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(kIni, c.before);
        SetLastError(0);
        // Edits that find nothing to change, such as deleting a missing key, must also report
        // success.
        EXPECT_TRUE(c.edit());
        EXPECT_EQ(ReadFile(kIni), c.after);
    }
}

TEST_F(ProfileWriteTest, SectionNamesWithBracketsAreWrittenAsGiven) {
    struct Case {
        const char16_t* section;
        const char* header;
    } cases[] = {{u"a]b", "[a]b]"}, {u"[x", "[[x]"}, {u"p[1]", "[p[1]]"}, {u"Drv,Name,", "[Drv,Name,]"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.header);
        WriteFile(kIni, "");
        ASSERT_TRUE(WritePrivateProfileStringW(c.section, u"k", u"v", kIni.c_str()));
        // The second write has to find the section that the first one made. If [a]b] were read
        // back as "a", another header would be appended and the comparison below would fail.
        ASSERT_TRUE(WritePrivateProfileStringW(c.section, u"k2", u"w", kIni.c_str()));
        EXPECT_EQ(ReadFile(kIni), std::string(c.header) + "\r\nk=v\r\nk2=w\r\n");
        EXPECT_EQ(Read(c.section, u"k"), "v");
        WCHAR names[32];
        // The count is the name plus its own terminator, so a]b gives 4; the closing terminator of
        // the list is left out.
        EXPECT_EQ(GetPrivateProfileSectionNamesW(names, 32, kIni.c_str()), plat::View(c.section).size() + 1);
        EXPECT_EQ(std::u16string(names), c.section);
    }
}

// A section or key whose name the system code page cannot hold is written in the bytes
// of that page and found again by them: writes in a row edit the one section (a
// section was looked for by its UTF-16 name and appended again at every write).
TEST_F(ProfileWriteTest, ANameThePageCannotHoldIsFoundByItsWrittenBytes) {
    // A character outside the page is stored as one '?', even U+1F5A8, which takes two UTF-16
    // units.
    const struct {
        const char16_t *section, *key;
        const char* header;  // the section's line, then its one key as written
        const char* line;
    } cases[] = {
        {u"\U0001F5A8 P", u"k", "[? P]", "k="},
        {u"\u03A9mega", u"k", "[?mega]", "k="},
        {u"S", u"\u03A9k", "[S]", "?k="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        WriteFile(kIni, "");
        // Values run from v0 to v4. The key under test and n are written in turn, and the fifth
        // round must leave v4 in both, under a single header.
        for (int i = 0; i < 5; ++i) {
            const std::u16string value = u"v" + std::u16string(1, char16_t(u'0' + i));
            ASSERT_TRUE(WritePrivateProfileStringW(c.section, c.key, value.c_str(), kIni.c_str()));
            ASSERT_TRUE(WritePrivateProfileStringW(c.section, u"n", value.c_str(), kIni.c_str()));
            // The lookup uses the Unicode names although the file holds '?' in their place, so
            // reads have to match by the encoded form as well.
            EXPECT_EQ(Read(c.section, c.key), testkit::Utf8(value));
        }
        EXPECT_EQ(ReadFile(kIni), std::string(c.header) + "\r\n" + c.line + "v4\r\nn=v4\r\n");
        // A whole section is replaced in place as well.
        ASSERT_TRUE(WritePrivateProfileSectionW(c.section, u"a=1\0", kIni.c_str()));
        // Both old keys are gone and the header keeps its stored bytes. The literal's own null
        // after the written one gives the double terminator that ends the entry list.
        EXPECT_EQ(ReadFile(kIni), std::string(c.header) + "\r\na=1\r\n");
    }
}

TEST_F(ProfileWriteTest, SectionRoundTrip) {
    ASSERT_TRUE(WritePrivateProfileSectionW(u"S", u"a=1\0b=2\0", kIni.c_str()));
    WCHAR buf[32];
    // Two entries of three characters with a terminator each make 8; the list's last terminator is
    // the ninth unit and is not counted.
    EXPECT_EQ(GetPrivateProfileSectionW(u"S", buf, 32, kIni.c_str()), 8u);
    EXPECT_EQ(std::u16string(buf, 9), std::u16string(u"a=1\0b=2\0\0", 9));
    char a[32];
    ASSERT_TRUE(WritePrivateProfileSectionA("T", "c=3\0", "C:\\drv\\write.ini"));
    EXPECT_EQ(GetPrivateProfileSectionA("t", a, 32, "C:\\drv\\write.ini"), 4u);
    EXPECT_EQ(std::string(a, 5), std::string("c=3\0\0", 5));
}

TEST_F(ProfileWriteTest, FlushAndBadArguments) {
    // With section, key and value all null the call is a flush request: it succeeds, even without
    // a file name, and creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Exists(kIni));
    SetLastError(0);
    // A null section together with a key is an error, unlike the flush above. The last error is
    // zeroed first so that the code seen comes from this call.
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", kIni.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileSectionW(nullptr, u"a=1\0", kIni.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ProfileWriteTest, FileCreationAndRefusals) {
    // A write creates the file in an existing folder; a delete creates nothing.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", nullptr, kIni.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", nullptr, nullptr, kIni.c_str()));
    EXPECT_FALSE(Exists(kIni));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\nodir\\x.ini"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // The same refusal must come back on repeated tries, and it must not stick: once the folder
    // exists, this write has to succeed.
    for (int i = 0; i < 3; ++i) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\nodir\\x.ini"));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    }
    // The folder made meanwhile by another program: the next write makes the file.
    ASSERT_EQ(mkdir((Host(u"C:\\") + "/NoDir").c_str(), 0755), 0);
    // The folder was made through the host's mkdir, so the profile code is not told of it, and it
    // is spelled NoDir, so nodir must be matched without regard to case.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\nodir\\x.ini"));
    EXPECT_TRUE(Exists(u"C:\\NoDir\\x.ini"));

    // A read-only file is not written.
    WriteFile(kIni, "[S]\r\nk=old\r\n");
    ASSERT_EQ(chmod(Host(kIni).c_str(), 0444), 0);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"new", kIni.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    SetLastError(0);
    // In a writable file this edit would leave the bytes as they are, but having nothing to change
    // does not turn the refusal into a success.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"old", kIni.c_str()));  // not even the value it holds
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFile(kIni), "[S]\r\nk=old\r\n");
    EXPECT_EQ(Read(u"S", u"k"), "old");

    // A folder is not a file.
    MakeDirs(u"C:\\drv\\folder.ini");
    SetLastError(0);
    // The name exists but is a folder, which gives access denied and not the path error of a
    // missing folder.
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\drv\\folder.ini"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(ProfileWriteTest, WriteKeepsTheFileMode) {
    WriteFile(kIni, "[S]\r\n");
    // A mode that new files seldom get by default, so a write that put a fresh file in place
    // without carrying the mode over would show.
    ASSERT_EQ(chmod(Host(kIni).c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", kIni.c_str()));
    struct stat st;
    ASSERT_EQ(stat(Host(kIni).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(ProfileWriteTest, EncodingOfTheFile) {
    // ANSI in the system code page.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"caf\u00E9 \u3042", kIni.c_str()));
    // U+00E9 has a byte in this page and U+3042 has none, so one becomes E9 and the other '?'.
    EXPECT_EQ(ReadFile(kIni), "[S]\r\nk=caf\xE9 ?\r\n");
    Profile().acp = 932;
    WriteFile(kIni, "");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "j", "\x82\xA0", "C:\\drv\\write.ini"));
    EXPECT_EQ(ReadFile(kIni), "[S]\r\nj=\x82\xA0\r\n");
    EXPECT_EQ(Read(u"S", u"j"), "\u3042");

    // A UTF-16LE file stays one.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : std::u16string(u"[S]\r\nk=1\r\n")) bytes += {char(c & 0xFF), char(c >> 8)};
    WriteFile(kIni, bytes);
    // UTF-16 holds both characters, so neither turns into '?'. U+1F600 is two units and adds four
    // bytes.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"w", u"\u65E5\U0001F600", kIni.c_str()));
    std::string expected = "\xFF\xFE";
    for (char16_t c : std::u16string(u"[S]\r\nk=1\r\nw=\u65E5\U0001F600\r\n"))
        expected += {char(c & 0xFF), char(c >> 8)};
    EXPECT_EQ(ReadFile(kIni), expected);
}

// A file is read as text in the system code page (or UTF-16) and written back as that
// text encodes, each line with a CR LF: bytes the page reads otherwise (a lead byte
// without its trail byte, a bracket that is a trail byte) are not taken as they stand,
// and a value the page cannot hold reads back as the file holds it.
TEST_F(ProfileWriteTest, AFileIsWrittenAsItsTextEncodes) {
    // Builds the bytes of a UTF-16LE file: the mark FF FE, then the low byte of each unit before
    // the high one.
    auto utf16 = [](std::u16string_view text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
        return bytes;
    };
    const struct {
        const char* what;
        UINT acp;
        std::string before;
        const char16_t *section, *key, *value;  // written
        std::string after;
        // Where this differs from key, it checks a line the edit did not name but which was
        // encoded anew. In the first row, 82 without a trail byte reads as U+30FB and goes back as
        // 81 45.
        const char16_t* readKey;  // read from the section afterwards
        const char* read;
    } cases[] = {
        {"a lead byte at the end of a line", 932, "[S]\r\nk=\x82\r\nj=1\r\n", u"S", u"j", u"2",
         "[S]\r\nk=\x81\x45\r\nj=2\r\n", u"k", "\u30FB"},
        {"a closing bracket that is a trail byte", 932, "[a\x81\x5D\r\nk=1\r\n", u"a\u2010", u"k", u"2",
         "[a\x81\x5D\r\nk=2\r\n", u"k", "2"},
        {"line feeds and carriage returns alone, no last break", 1252, "[A]\na=1\r[B]\r\nb=\xE9", u"B", u"c", u"3",
         "[A]\r\na=1\r\n[B]\r\nb=\xE9\r\nc=3\r\n", u"b", "\u00E9"},
        {"UTF-16 with line feeds and an odd last byte", 1252, utf16(u"[S]\nk=1\n") + "x", u"S", u"j", u"2",
         utf16(u"[S]\r\nk=1\r\nj=2\r\n"), u"k", "1"},
        {"a value the page cannot hold", 1252, "[S]\r\n", u"S", u"k", u"\u65E5x", "[S]\r\nk=?x\r\n", u"k", "?x"},
    };
    // In the second row 5D is the trail byte of U+2010, so the header has no closing bracket and
    // still opens a section named "a" plus U+2010. In the fourth row the odd last byte cannot form
    // a unit and is dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the file is read, since the page decides how bytes pair up into characters.
        Profile().acp = c.acp;
        WriteFile(kIni, c.before);
        ASSERT_EQ(Read(u"none", u"none"), "<none>");  // the file is kept from here
        ASSERT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, kIni.c_str()));
        EXPECT_EQ(ReadFile(kIni), c.after);
        EXPECT_EQ(Read(c.section, c.readKey), c.read);
    }
}

}  // namespace

// Writes one after another in one process edit the document the last write left: each
// file holds every line as the edits made it, the lines the edits did not touch as
// they were.
TEST_F(ProfileWriteTest, WritesInARowLeaveEachEditInTheFile) {
    const char16_t* f = kIni.c_str();
    auto utf16 = [](std::u16string_view text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
        return bytes;
    };
    struct Step {
        std::function<BOOL()> edit;
        std::string after;
    };
    struct Case {
        const char* what;
        std::string before;
        // Order matters, as a step starts from the file the one before it left. Edits that add or
        // remove lines move the sections behind them: in the third case w=2 under A pushes [C]
        // down a line before z is changed, and dropping x pulls [B] up again before v is added
        // there. The UTF-16 case ends by deleting its one section, which leaves just the two bytes
        // of the mark.
        std::vector<Step> steps;
    } cases[] = {
        {"ANSI file, values changed and back",
         "[A]\r\nx=caf\xE9\r\ny=2\r\n",
         {{[&] { return WritePrivateProfileStringW(u"A", u"x", u"1", f); }, "[A]\r\nx=1\r\ny=2\r\n"},
          {[&] { return WritePrivateProfileStringW(u"A", u"y", u"\u00E9t\u00E9", f); }, "[A]\r\nx=1\r\ny=\xE9t\xE9\r\n"},
          {[&] { return WritePrivateProfileStringW(u"A", u"x", u"caf\u00E9", f); },
           "[A]\r\nx=caf\xE9\r\ny=\xE9t\xE9\r\n"},
          {[&] { return WritePrivateProfileStringW(u"B", u"z", u"3", f); },
           "[A]\r\nx=caf\xE9\r\ny=\xE9t\xE9\r\n[B]\r\nz=3\r\n"},
          {[&] { return WritePrivateProfileStringW(u"A", nullptr, nullptr, f); }, "[B]\r\nz=3\r\n"},
          {[&] { return WritePrivateProfileSectionW(u"B", u"p=\u00E9\0q=1\0", f); }, "[B]\r\np=\xE9\r\nq=1\r\n"}}},
        {"UTF-16 file, keys added and the last section deleted",
         utf16(u"[S]\r\nk=1\r\n"),
         {{[&] { return WritePrivateProfileStringW(u"S", u"k", u"\u65E5", f); }, utf16(u"[S]\r\nk=\u65E5\r\n")},
          {[&] { return WritePrivateProfileStringW(u"S", u"w", u"2", f); }, utf16(u"[S]\r\nk=\u65E5\r\nw=2\r\n")},
          {[&] { return WritePrivateProfileStringW(u"S", u"k", u"1", f); }, utf16(u"[S]\r\nk=1\r\nw=2\r\n")},
          {[&] { return WritePrivateProfileStringW(u"S", nullptr, nullptr, f); }, utf16(u"")}}},
        {"keys added and taken out in front of the sections written next",
         "[A]\r\nx=1\r\n[B]\r\ny=1\r\n[C]\r\nz=1\r\n",
         {{[&] { return WritePrivateProfileStringW(u"A", u"w", u"2", f); },
           "[A]\r\nx=1\r\nw=2\r\n[B]\r\ny=1\r\n[C]\r\nz=1\r\n"},
          {[&] { return WritePrivateProfileStringW(u"C", u"z", u"3", f); },
           "[A]\r\nx=1\r\nw=2\r\n[B]\r\ny=1\r\n[C]\r\nz=3\r\n"},
          {[&] { return WritePrivateProfileStringW(u"A", u"x", nullptr, f); },
           "[A]\r\nw=2\r\n[B]\r\ny=1\r\n[C]\r\nz=3\r\n"},
          {[&] { return WritePrivateProfileStringW(u"B", u"v", u"4", f); },
           "[A]\r\nw=2\r\n[B]\r\ny=1\r\nv=4\r\n[C]\r\nz=3\r\n"},
          {[&] { return WritePrivateProfileStringW(u"D", u"q", u"5", f); },
           "[A]\r\nw=2\r\n[B]\r\ny=1\r\nv=4\r\n[C]\r\nz=3\r\n[D]\r\nq=5\r\n"},
          {[&] { return WritePrivateProfileStringW(u"B", nullptr, nullptr, f); },
           "[A]\r\nw=2\r\n[C]\r\nz=3\r\n[D]\r\nq=5\r\n"},
          {[&] { return WritePrivateProfileSectionW(u"A", u"m=6\0n=7\0", f); },
           "[A]\r\nm=6\r\nn=7\r\n[C]\r\nz=3\r\n[D]\r\nq=5\r\n"},
          {[&] { return WritePrivateProfileStringW(u"D", u"q", u"8", f); },
           "[A]\r\nm=6\r\nn=7\r\n[C]\r\nz=3\r\n[D]\r\nq=8\r\n"}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written once per case and not between steps, so the edits build on one another.
        WriteFile(kIni, c.before);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(c.steps[i].edit());
            // Compared after each step, so a failure points at the first edit that went wrong; the
            // trace gives its index, counted from 0.
            EXPECT_EQ(ReadFile(kIni), c.steps[i].after);
        }
    }
}
