// INI text held in memory: loading an image, finding sections and keys with one
// search position, building section text, and replacing a section of a file.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "common/system/cmn_ini_hold_internal.h"
#include "tests/support/testkit.h"

namespace {

constexpr char16_t kFile[] = u"C:\\_vdlx\\set.ini";

class IniImageTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        MakeDirs(u"C:\\_vdlx");
        ctx_.state = &state_;
    }
    void TearDown() override {
        plattest::ClearFailedCalls();
        for (LPSTR image : images_) CmnFreeIniImage(image);
        RootTest::TearDown();
    }

    // The bytes as an image, read through the file as callers do.
    LPCSTR Image(std::string_view bytes) {
        WriteFile(kFile, bytes);
        LPSTR image = CmnLoadIniImage(kFile, 0);
        EXPECT_NE(image, nullptr);
        images_.push_back(image);
        return image;
    }

    std::u16string Get(LPCWSTR key, LPCSTR section, DWORD* position, DWORD capacity = 32, WORD* count = nullptr) {
        std::vector<WCHAR> out(capacity + 1, u'#');
        WORD n = CmnIniImageGetString(key, u"dflt", out.data(), capacity, section, position);
        if (count) *count = n;
        return capacity ? std::u16string(out.data()) : std::u16string();
    }

    // Names of the files of the settings folder.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        WIN32_FIND_DATAW d;
        HANDLE h = FindFirstFileW(u"C:\\_vdlx\\*", &d);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            std::u16string name(d.cFileName);
            if (name != u"." && name != u"..") names.push_back(testkit::Utf8(name));
        } while (FindNextFileW(h, &d));
        FindClose(h);
        return names;
    }

    SettingsState state_{};
    SettingsContext ctx_{};
    std::vector<LPSTR> images_;
};

constexpr std::string_view kTwoSections = "[S]\r\nA=1\r\nB=2\r\nC=3\r\n[T]\r\nD=4\r\n";

TEST_F(IniImageTest, KeysOfASectionAreFoundInAnyOrderWithOneSearchPosition) {
    LPCSTR image = Image(kTwoSections);
    LPCSTR s = CmnIniImageFindSection(u"S", image);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s, 4), "A=1\r");
    DWORD position = 0;
    EXPECT_EQ(Get(u"C", s, &position), u"3");
    EXPECT_EQ(Get(u"B", s, &position), u"2");
    EXPECT_EQ(Get(u"A", s, &position), u"1");
    EXPECT_EQ(position, 5u);  // behind the line of A
    EXPECT_EQ(Get(u"a", s, &position), u"1");
    // A key of the next section is not in this one.
    WORD count = 0;
    EXPECT_EQ(Get(u"D", s, &position, 32, &count), u"dflt");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(position, 5u);  // the search ended where it began
    EXPECT_EQ(CmnIniImageFindSection(u"t", image), s + 20);
    EXPECT_EQ(CmnIniImageFindSection(u"U", image), nullptr);
}

TEST_F(IniImageTest, KeysReadInTheirWrittenOrderTakeOneLineEach) {
    LPCSTR s = CmnIniImageFindSection(u"S", Image(kTwoSections));
    DWORD position = 0;
    const struct {
        const char16_t* key;
        DWORD after;
    } reads[] = {{u"A", 5}, {u"B", 10}, {u"C", 15}};
    for (const auto& r : reads) {
        EXPECT_EQ(Get(r.key, s, &position), std::u16string(1, char16_t(u'0' + r.after / 5)));
        EXPECT_EQ(position, r.after);
    }
    // From the section's end a missing key wraps once, meets the end again and
    // starts the next search from the top.
    EXPECT_EQ(Get(u"Z", s, &position), u"dflt");
    EXPECT_EQ(position, 0u);
}

TEST_F(IniImageTest, OnlyLinesThatBeginWithTheKeyAndEqualsAreFound) {
    LPCSTR s = CmnIniImageFindSection(
        u"s", Image("junk before\n[s]\nA =1\n AB=2\nABC=3\r\nAB=4\nE=\r\nF=x\ty z\n; C=5\n[s2]\nG=6"));
    DWORD position = 0;
    EXPECT_EQ(Get(u"A", s, &position), u"dflt");
    EXPECT_EQ(Get(u"AB", s, &position), u"4");
    EXPECT_EQ(Get(u"ABC", s, &position), u"3");
    WORD count = 9;
    EXPECT_EQ(Get(u"E", s, &position, 32, &count), u"");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Get(u"F", s, &position), u"x\ty z");
    EXPECT_EQ(Get(u"; C", s, &position), u"5");  // no comment syntax
    LPCSTR last = CmnIniImageFindSection(u"S2", s);
    ASSERT_NE(last, nullptr);
    position = 0;
    EXPECT_EQ(Get(u"G", last, &position), u"6");  // the last line needs no line end
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(Get(u"G", last, &position), u"6");  // found again after the wrap
}

TEST_F(IniImageTest, ValuesAreCutToTheCapacityAndDefaultsFillIt) {
    LPCSTR s = CmnIniImageFindSection(u"S", Image("[S]\r\nLong=abcdefgh\r\n"));
    DWORD position = 0;
    WORD count = 0;
    EXPECT_EQ(Get(u"Long", s, &position, 4, &count), u"abc");
    EXPECT_EQ(count, 3);
    position = 0;
    EXPECT_EQ(Get(u"Missing", s, &position, 3, &count), u"df");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Get(u"Long", s, &position, 0, &count), u"");
    EXPECT_EQ(count, 0);
    // No section: the default, and the position starts again.
    position = 7;
    EXPECT_EQ(Get(u"Long", nullptr, &position), u"dflt");
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(Get(u"Long", s, nullptr), u"dflt");
    // A position past the end of the text searches from the section start.
    position = 5000;
    EXPECT_EQ(Get(u"Long", s, &position), u"abcdefgh");
}

TEST_F(IniImageTest, NumbersReadAsTheLeadingDigits) {
    LPCSTR s = CmnIniImageFindSection(u"N", Image("[N]\nA=12abc\nB=-5\nC=\nD= 7\n"));
    const struct {
        const char16_t* key;
        int value;
    } cases[] = {{u"A", 12}, {u"B", -5}, {u"C", 99}, {u"D", 7}, {u"E", 99}};
    DWORD position = 0;
    for (const auto& c : cases) EXPECT_EQ(CmnIniImageGetInt(c.key, 99, s, &position), c.value) << testkit::Utf8(c.key);
}

// A read of a missing file leaves no empty file behind.
TEST_F(IniImageTest, LoadingNeedsADrivePathAndReadsAMissingFileAsEmptyWithoutMakingIt) {
    LPSTR image = CmnLoadIniImage(u"C:\\_vdlx\\new.ini", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(GlobalSize(image), 1u);
    EXPECT_EQ(image[0], 0);
    EXPECT_FALSE(Exists(u"C:\\_vdlx\\new.ini"));
    EXPECT_TRUE(CmnFreeIniImage(image));
    for (const char16_t* path : {u"rel\\x.ini", u"", u"\\\\server\\share\\x.ini"}) {
        EXPECT_EQ(CmnLoadIniImage(path, 0), nullptr) << testkit::Utf8(path);
    }
    EXPECT_EQ(CmnLoadIniImage(nullptr, 0), nullptr);
    EXPECT_EQ(CmnLoadIniImage(u"C:\\nofolder\\x.ini", 0), nullptr);
    WriteFile(kFile, "[S]\r\n");
    EXPECT_EQ(CmnLoadIniImage(kFile, 1), nullptr);  // shorter than 65,536 bytes
    WriteFile(kFile, std::string(65536, 'x'));
    image = CmnLoadIniImage(kFile, 1);
    EXPECT_NE(image, nullptr);
    CmnFreeIniImage(image);
}

TEST_F(IniImageTest, SectionTextIsWrittenLineByLine) {
    CmnIniText text{};
    ASSERT_TRUE(CmnIniTextInit(&text));
    EXPECT_EQ(text.capacity, 32768u);
    DWORD position = 0;
    EXPECT_TRUE(CmnIniImageAddSection(&position, u"Printer,1", &text));
    EXPECT_TRUE(CmnIniImageAddKey(&position, u"dmCopies", u"3", &text));
    EXPECT_TRUE(CmnIniImageAddKey(&position, u"wdmEmpty", u"", &text));
    EXPECT_TRUE(CmnIniImageAddSection(&position, u"", &text));
    EXPECT_TRUE(CmnIniImageAddKey(&position, u"", u"lost", &text));
    EXPECT_EQ(std::string(text.bytes), "[Printer,1]\r\ndmCopies=3\r\nwdmEmpty=\r\n");
    EXPECT_EQ(position, 36u);
    EXPECT_FALSE(CmnIniImageAddKey(nullptr, u"k", u"v", &text));
    EXPECT_FALSE(CmnIniImageAddKey(&position, u"k", nullptr, &text));
    EXPECT_FALSE(CmnIniImageAddSection(&position, u"S", nullptr));
    CmnIniTextFree(&text);
}

TEST_F(IniImageTest, ALineBreakInAValueCannotStartAKeyOrASection) {
    CmnIniText text{};
    ASSERT_TRUE(CmnIniTextInit(&text));
    DWORD position = 0;
    ASSERT_TRUE(CmnIniImageAddSection(&position, u"S", &text));
    ASSERT_TRUE(CmnIniImageAddKey(&position, u"wdmComment", u"a\r\nqdmLock=1\r\n[Other]\nb", &text));
    ASSERT_TRUE(CmnIniImageAddKey(&position, u"Next\r\n", u"2", &text));
    EXPECT_EQ(std::string(text.bytes), "[S]\r\nwdmComment=aqdmLock=1[Other]b\r\nNext=2\r\n");
    EXPECT_EQ(CmnIniImageFindSection(u"Other", text.bytes), nullptr);
    DWORD read = 0;
    EXPECT_EQ(Get(u"qdmLock", text.bytes + 5, &read), u"dflt");
    CmnIniTextFree(&text);
}

TEST_F(IniImageTest, SectionTextGrowsPastItsFirstSizeOrFailsWhole) {
    CmnIniText text{};
    ASSERT_TRUE(CmnIniTextInit(&text));
    DWORD position = 0;
    std::u16string value(1000, u'v');
    for (int i = 0; i < 100; ++i) {
        std::u16string key = u"Key" + testkit::Utf16(std::to_string(i));
        ASSERT_TRUE(CmnIniImageAddKey(&position, key.c_str(), value.c_str(), &text)) << i;
    }
    EXPECT_GT(text.capacity, 32768u);
    EXPECT_EQ(strlen(text.bytes), size_t(position));
    DWORD read = 0;
    EXPECT_EQ(Get(u"Key99", text.bytes, &read, 2000), value);

    // Out of memory: nothing of the line is added.
    std::string before(text.bytes, position);
    std::u16string huge(size_t(text.capacity), u'h');
    DWORD at = position;
    plattest::FailAllocationAfter(1, true);
    EXPECT_FALSE(CmnIniImageAddKey(&position, u"Huge", huge.c_str(), &text));
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(position, at);
    EXPECT_EQ(std::string(text.bytes), before);
    CmnIniTextFree(&text);
}

TEST_F(IniImageTest, ReplacingASectionPutsItFirstAndKeepsTheRestInOrder) {
    const struct {
        const char* old;  // null: no file
        const char* expected;
    } cases[] = {
        {"[X]\r\nx=1\r\n[S]\r\ns=1\r\n[Y]\r\ny=1\r\n", "[S]\r\ns=2\r\n[X]\r\nx=1\r\n[Y]\r\ny=1\r\n"},
        {"[X]\r\nx=1\r\n[y]\r\ny=1\r\n", "[S]\r\ns=2\r\n[X]\r\nx=1\r\n[y]\r\ny=1\r\n"},
        {"[X]\r\nx=1\r\n[s]\r\nold=1", "[S]\r\ns=2\r\n[X]\r\nx=1\r\n"},
        {"[S]\r\ns=1\r\n[S]\r\nt=1\r\n", "[S]\r\ns=2\r\n[S]\r\nt=1\r\n"},
        {"", "[S]\r\ns=2\r\n"},
        {nullptr, "[S]\r\ns=2\r\n"},
    };
    const std::string section = "[S]\r\ns=2\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old ? c.old : "(no file)");
        DeleteFileW(kFile);
        if (c.old) WriteFile(kFile, c.old);
        ASSERT_TRUE(CmnIniFileReplaceSection(&ctx_, kFile, u"S", section.data(), DWORD(section.size())));
        EXPECT_EQ(ReadFile(kFile), c.expected);
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"set.ini"});
}

TEST_F(IniImageTest, ASectionTextWithoutALineEndDoesNotJoinTheNextLine) {
    WriteFile(kFile, "[X]\r\nx=1\r\n");
    ASSERT_TRUE(CmnIniFileReplaceSection(&ctx_, kFile, u"S", "[S]\r\ns=2", 8));
    EXPECT_EQ(ReadFile(kFile), "[S]\r\ns=2\r\n[X]\r\nx=1\r\n");
}

TEST_F(IniImageTest, FailedRewriteLeavesTheFileByteForByte) {
    const std::string original = "[X]\r\nx=1\r\n[S]\r\ns=1\r\n" + std::string(5000, ';') + "\r\n[Y]\r\ny=1\r\n";
    const std::string section = "[S]\r\ns=2\r\n";
    const struct {
        const char* call;
        int nth;
        DWORD error;
    } cases[] = {
        {"WriteFile", 1, ERROR_DISK_FULL},
        {"WriteFile", 3, ERROR_DISK_FULL},
        {"FlushFileBuffers", 1, ERROR_WRITE_FAULT},
        {"MoveFileExW", 1, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.nth));
        WriteFile(kFile, original);
        state_.lastStatus = 0;
        plattest::FailCall(c.call, c.error, c.nth, false);
        SetLastError(0);
        EXPECT_FALSE(CmnIniFileReplaceSection(&ctx_, kFile, u"S", section.data(), DWORD(section.size())));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(StgGetLastStatus(&ctx_), LONG(c.error));
        plattest::ClearFailedCalls();
        EXPECT_EQ(ReadFile(kFile), original);
        EXPECT_EQ(Files(), std::vector<std::string>{"set.ini"});
    }
}

TEST_F(IniImageTest, AFileThatCannotBeReadIsNotRewrittenAsEmpty) {
    WriteFile(kFile, "[X]\r\nx=1\r\n");
    HANDLE other = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CmnIniFileReplaceSection(&ctx_, kFile, u"S", "[S]\r\n", 5));
    EXPECT_EQ(StgGetLastStatus(&ctx_), LONG(ERROR_SHARING_VIOLATION));
    CloseHandle(other);
    EXPECT_EQ(ReadFile(kFile), "[X]\r\nx=1\r\n");
    // A missing folder is reported as it is.
    EXPECT_FALSE(CmnIniFileReplaceSection(&ctx_, u"C:\\nofolder\\x.ini", u"S", "[S]\r\n", 5));
    EXPECT_EQ(StgGetLastStatus(&ctx_), LONG(ERROR_PATH_NOT_FOUND));
}

// A section moved to a new name keeps its lines and its place; every other section
// of either name goes, so that the profile functions find the moved one. Nothing to
// move, or two names that read alike, leave the file unwritten.
TEST_F(IniImageTest, MovingASectionRenamesItInPlaceAndDropsEveryOtherOfEitherName) {
    const struct {
        const char* old;  // null: no file
        const char16_t* from;
        const char16_t* to;
        const char* expected;  // null: as it was
    } cases[] = {
        {"[X]\r\nx=1\r\n[Old]\r\na=1\r\n[Y]\r\ny=1\r\n", u"Old", u"New", "[X]\r\nx=1\r\n[New]\r\na=1\r\n[Y]\r\ny=1\r\n"},
        {"[new]\r\nstale=1\r\n[X]\r\nx=1\r\n[old]\r\na=1\r\n", u"Old", u"New", "[X]\r\nx=1\r\n[New]\r\na=1\r\n"},
        {"[Old]\r\na=1\r\n[New]\r\nstale=1\r\n[Old]\r\nb=1\r\n[New]\r\nc=1\r\n[X]\r\n", u"Old", u"New",
         "[New]\r\na=1\r\n[X]\r\n"},
        {"[X]\r\nx=1\r\n[Old]\r\na=1", u"Old", u"New", "[X]\r\nx=1\r\n[New]\r\na=1\r\n"},
        {"[X]\r\n[Old]", u"Old", u"New", "[X]\r\n[New]\r\n"},
        {"[a,b,]\r\na=1\r\n", u"a[b]", u"c]d", "[c,d]\r\na=1\r\n"},
        {"[\xC9mile]\r\na=1\r\n", u"\u00c9mile", u"\u00cbmile", "[\xCBmile]\r\na=1\r\n"},
        {"[X]\r\nx=1\r\n[New]\r\nkept=1\r\n", u"Old", u"New", nullptr},
        {"[Old]\r\na=1\r\n", u"Old", u"OLD", nullptr},
        {nullptr, u"Old", u"New", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old ? c.old : "(no file)");
        DeleteFileW(kFile);
        if (c.old) WriteFile(kFile, c.old);
        BOOL moved = 2;
        ASSERT_TRUE(CmnIniFileMoveSection(&ctx_, kFile, c.from, c.to, &moved));
        EXPECT_EQ(moved, c.expected ? TRUE : FALSE);
        EXPECT_EQ(Exists(kFile), c.old != nullptr);
        if (!c.old) continue;
        EXPECT_EQ(ReadFile(kFile), c.expected ? c.expected : c.old);
        if (!c.expected || !strstr(c.expected, "a=1")) continue;
        // Read back as the INI helpers read, names cleaned.
        WCHAR value[8] = {};
        CmnIniGetString(c.to, u"a", u"", value, 8, kFile);
        EXPECT_EQ(std::u16string(value), u"1");
        CmnIniGetString(c.from, u"a", u"", value, 8, kFile);
        EXPECT_EQ(std::u16string(value), u"");
    }
}

// A move that cannot read the file as itself, or cannot write the new file whole,
// fails and leaves every file as it was.
TEST_F(IniImageTest, AMoveThatFailsLeavesTheFilesAsTheyWere) {
    const std::string original = "[X]\r\nx=1\r\n[Old]\r\na=1\r\n";
    WriteFile(kFile, original);
    plattest::FailCall("MoveFileExW", ERROR_DISK_FULL, 1, false);
    EXPECT_FALSE(CmnIniFileMoveSection(&ctx_, kFile, u"Old", u"New", nullptr));
    EXPECT_EQ(StgGetLastStatus(&ctx_), LONG(ERROR_DISK_FULL));
    plattest::ClearFailedCalls();
    EXPECT_EQ(ReadFile(kFile), original);
    EXPECT_EQ(Files(), std::vector<std::string>{"set.ini"});

    MakeDirs(u"C:\\private");
    WriteFile(u"C:\\private\\other.ini", original);
    DeleteFileW(kFile);
    std::filesystem::create_symlink(Host(u"C:\\private\\other.ini"), Host(kFile));
    EXPECT_FALSE(CmnIniFileMoveSection(&ctx_, kFile, u"Old", u"New", nullptr));
    EXPECT_EQ(ReadFile(u"C:\\private\\other.ini"), original);
    EXPECT_TRUE(std::filesystem::is_symlink(Host(kFile)));
}

TEST_F(IniImageTest, LocatingASectionGivesItsLinesUpToTheNextHeader) {
    // A "[" inside a line begins no header.
    const std::string bytes = "[A]\na=1 [B]\n[B] trailing\nb=1\n\n[C]\n";
    DWORD begin = 0, end = 0;
    EXPECT_TRUE(CmnIniLocateSection(bytes.data(), DWORD(bytes.size()), u"b", &begin, &end));
    EXPECT_EQ(bytes.substr(begin, end - begin), "[B] trailing\nb=1\n\n");
    EXPECT_FALSE(CmnIniLocateSection(bytes.data(), DWORD(bytes.size()), u"D", &begin, &end));
    EXPECT_EQ(begin, bytes.size());
    EXPECT_EQ(end, bytes.size());
    // A name longer than any section name is never found, not cut.
    std::u16string longName(600, u'A');
    std::string longSection = "[" + std::string(521, 'A') + "]\n";
    EXPECT_FALSE(CmnIniLocateSection(longSection.data(), DWORD(longSection.size()), longName.c_str(), &begin, &end));
}

TEST_F(IniImageTest, MergingKeysReplacesTheirLinesAndKeepsTheOthers) {
    WriteFile(kFile, "[X]\r\nx=1\r\n[S]\r\na=1\r\nb=2\r\nnote\r\n[Y]\r\ny=1");
    const std::string keys = "B=3\r\nc=4\r\n";
    ASSERT_TRUE(CmnIniFileMergeSection(&ctx_, kFile, u"S", keys.data(), DWORD(keys.size())));
    EXPECT_EQ(ReadFile(kFile), "[S]\r\na=1\r\nnote\r\nB=3\r\nc=4\r\n[X]\r\nx=1\r\n[Y]\r\ny=1");
    ASSERT_TRUE(CmnIniFileMergeSection(&ctx_, kFile, u"New", keys.data(), DWORD(keys.size())));
    EXPECT_EQ(ReadFile(kFile).substr(0, 22), "[New]\r\nB=3\r\nc=4\r\n[S]\r\n");
}

// Keys of several sections go into the file in one rewrite: the merged sections first
// in the order given, then the rest of the file in its own order.
TEST_F(IniImageTest, MergingSeveralSectionsKeepsTheRestInItsOrder) {
    WriteFile(kFile, "[A]\r\na=1\r\n[S]\r\ns=1\r\nt=2\r\n[B]\r\nb=1\r\n[T]\r\nt=1\r\n[C]\r\nc=1\r\n");
    const std::string forT = "t=9\r\n", forS = "s=8\r\n", forNew = "n=7\r\n";
    const CmnIniSectionKeys sections[] = {
        {u"T", forT.data(), DWORD(forT.size())},
        {u"s", forS.data(), DWORD(forS.size())},
        {u"New", forNew.data(), DWORD(forNew.size())},
    };
    ASSERT_TRUE(CmnIniFileMergeSections(&ctx_, kFile, sections, 3));
    EXPECT_EQ(ReadFile(kFile),
              "[T]\r\nt=9\r\n[s]\r\nt=2\r\ns=8\r\n[New]\r\nn=7\r\n[A]\r\na=1\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n");

    // A name given twice, no section or too many change nothing.
    std::string before = ReadFile(kFile);
    const CmnIniSectionKeys twice[] = {sections[0], {u"t", forS.data(), DWORD(forS.size())}};
    EXPECT_FALSE(CmnIniFileMergeSections(&ctx_, kFile, twice, 2));
    EXPECT_EQ(StgGetLastStatus(&ctx_), LONG(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(CmnIniFileMergeSections(&ctx_, kFile, sections, 0));
    std::vector<std::u16string> names;
    std::vector<CmnIniSectionKeys> many;
    for (int i = 0; i <= CMN_INI_MERGE_LIMIT; ++i) names.push_back(u"S" + testkit::Utf16(std::to_string(i)));
    for (const auto& name : names) many.push_back({name.c_str(), forS.data(), DWORD(forS.size())});
    EXPECT_FALSE(CmnIniFileMergeSections(&ctx_, kFile, many.data(), CMN_INI_MERGE_LIMIT + 1));
    EXPECT_TRUE(CmnIniFileMergeSections(&ctx_, kFile, many.data(), CMN_INI_MERGE_LIMIT));
    EXPECT_NE(ReadFile(kFile), before);
    EXPECT_NE(ReadFile(kFile).find("[A]\r\na=1\r\n[B]\r\nb=1\r\n[C]\r\nc=1\r\n"), std::string::npos);
}

// Rewrites of a held file change the bytes held and leave the file alone until the
// hold is committed; the file then reads as the same rewrites one after the other on
// disk leave it: sections put first into the room in front of the bytes, put first
// from further down, replaced by larger text than the room holds, merged, and an image
// loaded meanwhile sees the bytes held.
TEST_F(IniImageTest, AHeldFileIsRewrittenInMemoryAndWrittenOnceAsTheRewritesOnDiskWouldLeaveIt) {
    const std::string original = "[X]\r\nx=1\r\n[S]\r\ns=1\r\n[Y]\r\ny=1\r\n";
    const std::string large = "[Big]\r\n" + std::string(300000, 'l') + "\r\n";
    struct Step {
        const char* section;
        std::string text;
        bool merge;
    };
    const std::vector<Step> steps = {
        {"N", "[N]\r\nn=1\r\n", false},       // absent: put in front
        {"N", "[N]\r\nn=22\r\nm=3\r\n", false},  // first: replaced in front
        {"S", "[S]\r\ns=2\r\n", false},       // further down
        {"Big", large, false},                  // more than the room in front
        {"Big", "[Big]\r\nl=1\r\n", false},
        {"Y", "y=5\r\nz=6\r\n", true},
        {"Y", "y=7\r\n", true},
    };
    auto run = [&](const Step& step) {
        return step.merge ? CmnIniFileMergeSection(&ctx_, kFile, testkit::Utf16(step.section).c_str(), step.text.data(),
                                                   DWORD(step.text.size()))
                          : CmnIniFileReplaceSection(&ctx_, kFile, testkit::Utf16(step.section).c_str(), step.text.data(),
                                                     DWORD(step.text.size()));
    };
    WriteFile(kFile, original);
    for (const Step& step : steps) ASSERT_TRUE(run(step));
    const std::string expected = ReadFile(kFile);

    WriteFile(kFile, original);
    {
        CmnIniFileHold hold(&ctx_, kFile);
        ASSERT_NE(hold.bytes(), nullptr);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.section);
            ASSERT_TRUE(run(step));
            EXPECT_EQ(ReadFile(kFile), original);
            LPSTR image = CmnLoadIniImage(kFile, 0);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(std::string(image), std::string(hold.bytes(), hold.size()));
            CmnFreeIniImage(image);
        }
        EXPECT_EQ(std::string(hold.bytes(), hold.size()), expected);
        EXPECT_TRUE(hold.Commit());
    }
    EXPECT_EQ(ReadFile(kFile), expected);
    EXPECT_EQ(Files(), std::vector<std::string>{"set.ini"});
}

// A held file whose rewrites leave its bytes as they were read is not written again
// (the file stays the one read); a rewrite that leaves one byte otherwise is written.
// The printer's section is put first without a key and the key merged back, as the
// copy of a preset does each time it is made again.
TEST_F(IniImageTest, AHeldFileRewrittenBackToItsBytesIsNotWrittenAgain) {
    const std::string original = "[P]\r\np=1\r\nReadonly=1\r\n[S]\r\ns=1\r\n";
    struct Step {
        const char* section;
        std::string text;
        bool merge;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::string expected;  // empty: the file as read
    } cases[] = {
        {"the section put first without the key, the key merged back",
         {{"P", "[P]\r\np=1\r\n", false}, {"P", "Readonly=1\r\n", true}},
         ""},
        {"the section made longer, then put back",
         {{"P", "[P]\r\np=1\r\nlong=" + std::string(5000, 'x') + "\r\nReadonly=1\r\n", false},
          {"P", "[P]\r\np=1\r\nReadonly=1\r\n", false}},
         ""},
        {"the key merged back with another value",
         {{"P", "[P]\r\np=1\r\n", false}, {"P", "Readonly=2\r\n", true}},
         "[P]\r\np=1\r\nReadonly=2\r\n[S]\r\ns=1\r\n"},
        {"a section of the same length put first in place of another",
         {{"S", "[S]\r\ns=2\r\n", false}, {"P", "[P]\r\np=1\r\nReadonly=1\r\n", false}},
         "[P]\r\np=1\r\nReadonly=1\r\n[S]\r\ns=2\r\n"},
    };
    const std::string host = plattest::HostPath(kFile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(kFile, original);
        struct stat before {};
        ASSERT_EQ(stat(host.c_str(), &before), 0);
        {
            CmnIniFileHold hold(&ctx_, kFile);
            ASSERT_NE(hold.bytes(), nullptr);
            for (const Step& step : c.steps) {
                const std::u16string section = testkit::Utf16(step.section);
                ASSERT_TRUE(step.merge ? CmnIniFileMergeSection(&ctx_, kFile, section.c_str(), step.text.data(),
                                                                DWORD(step.text.size()))
                                       : CmnIniFileReplaceSection(&ctx_, kFile, section.c_str(), step.text.data(),
                                                                  DWORD(step.text.size())));
            }
            EXPECT_TRUE(hold.Commit());
        }
        struct stat after {};
        ASSERT_EQ(stat(host.c_str(), &after), 0);
        EXPECT_EQ(ReadFile(kFile), c.expected.empty() ? original : c.expected);
        EXPECT_EQ(after.st_ino == before.st_ino, c.expected.empty());
    }
}

// A hold looks at its file's bytes as they are read, a chunk of 256 KB at a time: what
// it answers of them (the sections asked for, canonical text) is what the looks at the
// bytes whole answer, wherever a header, a line end or a fault stands against the
// chunks; so is its canonical answer after sections are put first.
TEST_F(IniImageTest, AHeldFileAnswersOfItsBytesAsTheLooksAtThemWhole) {
    constexpr size_t kChunk = 256u << 10;
    // Canonical lines of 64 bytes up to the given size.
    auto filler = [](size_t size) {
        std::string text;
        for (int n = 0; text.size() + 64 <= size; ++n) {
            char line[80];
            snprintf(line, sizeof line, "k%05d=%055d\r\n", n, n);
            text += line;
        }
        return text;
    };
    const std::string head = "[P]\r\np=1\r\n";
    auto at = [&](size_t where, const std::string& put, const std::string& rest = "x=1\r\n") {
        std::string text = head + filler(where - head.size());
        text += std::string(where - text.size(), 'y');  // a value that runs up to where
        return text + put + rest;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"clean over three chunks", head + filler(3 * kChunk)},
        {"a header across the first chunk's end", at(kChunk - 6, "\r\n[condition]\r\n")},
        {"a header at the second chunk's start", at(kChunk - 2, "\r\n[disable]\r\n")},
        {"a header whose bracket ends a chunk", at(kChunk - 3, "\r\n[Other]\r\n")},
        {"blanks in front of a header across a chunk's end", at(kChunk - 4, "\r\n    [condition]\r\n")},
        {"the name in a value across a chunk's end", at(kChunk - 4, "[condition]\r\n")},
        {"a carriage return ending a chunk, its line feed the next one's first", at(kChunk - 1, "\r\n")},
        {"a bare line feed at a chunk's start", at(kChunk, "\n")},
        {"a bare carriage return ending a chunk", at(kChunk - 1, "\r", "x=1\r\n")},
        {"a byte of another code page at a chunk's start", at(kChunk, "\xE9\r\n")},
        {"a header with a byte of another code page in the second chunk", at(kChunk + 100, "\r\n[\xE9]\r\n")},
        {"no final line end", head + filler(kChunk) + "x=1"},
        {"a leading byte of another encoding", "\xFF\xFE" + filler(kChunk + 10)},
        {"an empty file", ""},
    };
    const LPCWSTR names[] = {u"condition", u"disable", u"Other"};
    // Sections put first: a new one (clean, or with a fault of its own), then one from
    // further down.
    const char* const firsts[] = {"[N]\r\nn=1\r\n", "[Q]\r\nq=\xE9\r\n"};
    for (const auto& c : cases) {
        for (const char* first : firsts) {
            SCOPED_TRACE(std::string(c.what) + ", then " + first);
            WriteFile(kFile, c.bytes);
            CmnIniFileHold hold(&ctx_, kFile, names, 3);
            ASSERT_NE(hold.bytes(), nullptr);
            ASSERT_EQ(std::string(hold.bytes(), hold.size()), c.bytes);
            const DWORD size = DWORD(c.bytes.size());
            EXPECT_EQ(hold.SectionsPresent(), CmnIniBytesMayHaveSections(c.bytes.data(), size, names, 3));
            EXPECT_EQ(hold.BytesAreCanonical(), CmnIniBytesAreCanonical(c.bytes.data(), size));
            for (const char* text : {first, "[P]\r\np=2\r\n"}) {
                const std::u16string section = testkit::Utf16(std::string(text + 1, 1));
                ASSERT_TRUE(CmnIniFileReplaceSection(&ctx_, kFile, section.c_str(), text, DWORD(strlen(text))));
                EXPECT_EQ(hold.BytesAreCanonical(), CmnIniBytesAreCanonical(hold.bytes(), hold.size())) << text;
            }
            hold.Commit();
        }
    }
}

// What the bytes say of the profile functions' reading: text they write back as it is
// (long runs are passed sixteen bytes at a time, looked at every 64 bytes, so the
// cases put each fault and each line end at every place of a block and of a look),
// and whether a section header may be in it.
TEST(IniBytesTest, CanonicalTextIsSevenBitWithEveryLineEndedByCrLf) {
    std::string clean = "[Printer 12]\r\nReadonly=1\r\nsetname=abcdefghijklmnop\r\n";
    for (int i = 0; i < 3; ++i) clean += "k" + std::to_string(i) + "=abcdefghijklmnopqrstuvwxyz0123456789\r\n";
    EXPECT_TRUE(CmnIniBytesAreCanonical(clean.data(), DWORD(clean.size())));
    EXPECT_TRUE(CmnIniBytesAreCanonical("", 0));
    const struct {
        const char* what;
        std::string fault;
    } cases[] = {
        {"a byte of another code page", "\xE9"}, {"a zero byte", std::string(1, '\0')},
        {"a bare line feed", "\n"},               {"a bare carriage return", "\r"},
        {"a carriage return twice", "\r\r\n"},
    };
    for (size_t pad = 0; pad < 80; ++pad) {
        SCOPED_TRACE("a line end at byte " + std::to_string(pad + 12));
        const std::string shifted = std::string(pad, 'x') + clean;
        EXPECT_TRUE(CmnIniBytesAreCanonical(shifted.data(), DWORD(shifted.size())));
    }
    for (const auto& c : cases) {
        for (size_t at = 14; at <= clean.size(); ++at) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(at));
            std::string bytes = clean;
            bytes.insert(at, c.fault);
            EXPECT_FALSE(CmnIniBytesAreCanonical(bytes.data(), DWORD(bytes.size())));
        }
    }
    const std::string open = "[A]\r\nk=1";
    EXPECT_FALSE(CmnIniBytesAreCanonical(open.data(), DWORD(open.size()))) << "no final line end";
}

TEST(IniBytesTest, ASectionMayBeThereWhereAHeaderLineNamesIt) {
    const std::string pad = "[Other]\r\nk=value of some length\r\n";
    const struct {
        const char* what;
        std::string bytes;
        bool may;
    } cases[] = {
        {"a header of the name", pad + "[condition]\r\nx=1\r\n", true},
        {"letter case and blanks aside", pad + "  [ Condition ]  \r\n", true},
        {"after a bare line feed", "k=1\n[condition]", true},
        {"after a carriage return alone", "k=1\r[condition]\r", true},
        {"at the very start", "[condition]", true},
        {"without a closing bracket", pad + "[condition", true},
        {"a header with bytes of another code page", pad + "[\xE9]\r\n", true},
        {"a leading byte of another encoding", "\xFF\xFE[Other]", true},
        {"no header of the name", pad + "[conditions]\r\n[cond]\r\n", false},
        {"the name inside a value", pad + "k=[condition]\r\n", false},
        {"the name behind another byte", pad + "x[condition]\r\n", false},
        {"no header at all", "k=1\r\nj=2\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CmnIniBytesMayHaveSection(c.bytes.data(), DWORD(c.bytes.size()), u"condition") != FALSE, c.may);
    }
    // Several names in one pass: a bit for each name whose header may be there.
    const LPCWSTR names[] = {u"condition", u"disable", u"Other"};
    const struct {
        std::string bytes;
        DWORD may;
    } several[] = {
        {pad + "[disable]\r\n", 6u},
        {pad + "[condition]\r\n[disable]\r\n", 7u},
        {"k=1\r\n", 0u},
        {"[\xE9]\r\n", 7u},
    };
    for (const auto& c : several) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(CmnIniBytesMayHaveSections(c.bytes.data(), DWORD(c.bytes.size()), names, 3), c.may);
    }
}

}  // namespace
