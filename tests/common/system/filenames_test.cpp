// File-name parts, extensions and line stepping.
#include <string>

#include "common/modeldata/modeldata.h"
#include "tests/support/testkit.h"

namespace {

// Pins down how the file-name helpers split a path, swap its extension, tell absolute paths from
// relative ones and step through lines of text. The table cases run one path through several
// helpers, so that their answers are checked against each other's rules with the path in the
// trace. Str copies a returned pointer into a string and turns null into a visible marker, so a
// wrong null fails the comparison.
std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

struct PartCase {
    const char16_t* path;
    const char16_t* namePart;
    // With no extension this is still a non-null string, the name part or the path itself, so only
    // extensionLength 0 tells that there is none.
    const char16_t* extension;
    int extensionLength;
    // Counts up to the first dot of the name part, while the extension starts after the last:
    // a.b.htm has base length 1 and extension htm.
    int baseLength;
};

TEST(FileNamePartsTest, NameExtensionAndBaseOfPaths) {
    const PartCase cases[] = {
        {u"C:\\dir\\name.ext", u"name.ext", u"ext", 3, 4},
        {u"C:\\dir.x\\name", u"name", u"name", 0, 4},  // the folder's dot is not the extension
        {u"a.b.htm", u"a.b.htm", u"htm", 3, 1},
        {u"plain", u"plain", u"plain", 0, 5},
        {u"C:\\dir\\", u"", u"C:\\dir\\", 0, 0},  // empty file-name part: the path itself
        {u"", u"", u"", 0, 0},
        {u".htm", u".htm", u"htm", 3, 0},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(testing::Message() << testkit::Utf8(c.path));
        EXPECT_EQ(Str(CmnGetFileNamePart(static_cast<LPCWSTR>(c.path))), c.namePart);
        int length = -1;
        EXPECT_EQ(Str(CmnGetFileExtension(static_cast<LPCWSTR>(c.path), &length)), c.extension);
        EXPECT_EQ(length, c.extensionLength);
        // Starts at -1, which no case expects, so a base length of 0 has to come from the call.
        int base = -1;
        CmnGetBaseNamePart(c.path, &base);
        EXPECT_EQ(base, c.baseLength);
    }
    EXPECT_EQ(CmnGetFileNamePart(static_cast<LPCWSTR>(nullptr)), nullptr);
    EXPECT_EQ(CmnGetFileExtension(static_cast<LPCWSTR>(nullptr), nullptr), nullptr);
}

TEST(FileNamePartsTest, ShortExtensionNeedsABaseNameAndOneToThreeCharacters) {
    const std::pair<const char16_t*, BOOL> cases[] = {
        {u"a.htm", TRUE},     {u"a.html", FALSE},         {u".htm", FALSE}, {u"a", FALSE},
        {u"a.", FALSE},       {u"C:\\x.y\\b.q", TRUE},    {u"a.b.qst", TRUE},
    };
    for (auto [path, expected] : cases) {
        EXPECT_EQ(CmnHasShortExtension(path), expected) << testkit::Utf8(path);
        EXPECT_EQ(CmnIsDataFileName(path), expected ? 1 : 0);
    }
}

TEST(FileNamePartsTest, ChangeExtensionReplacesTheLastExtensionOfTheNamePart) {
    WCHAR out[32];
    ASSERT_TRUE(CmnChangeExtension(out, u"C:\\d.x\\file.a.qst", u"qsq", 32));
    EXPECT_EQ(std::u16string(out), u"C:\\d.x\\file.a.qsq");
    ASSERT_TRUE(CmnChangeExtToQsq(out, u"C:\\d.x\\file", 32));
    EXPECT_EQ(std::u16string(out), u"C:\\d.x\\file.qsq");
    EXPECT_FALSE(CmnChangeExtension(out, u"", u"qsq", 32));
    EXPECT_FALSE(CmnChangeExtension(out, nullptr, u"qsq", 32));
}

TEST(FileNamePartsTest, ChangedNameThatDoesNotFitIsNotCut) {
    WCHAR out[10];
    out[0] = u'x';
    EXPECT_FALSE(CmnChangeExtension(out, u"C:\\a.b", u"qsq", 8));  // needs 9 with the terminator
    // A refused change still empties the buffer: the x put there before is gone.
    EXPECT_EQ(out[0], 0);
    EXPECT_TRUE(CmnChangeExtension(out, u"C:\\a.b", u"qsq", 9));
    EXPECT_EQ(std::u16string(out), u"C:\\a.qsq");
}

TEST(FileNamePartsTest, AbsolutePathsAreDriveRootedOrUnc) {
    EXPECT_TRUE(CmnIsAbsolutePath(u"C:\\x"));
    EXPECT_TRUE(CmnIsAbsolutePath(u"\\\\server\\share"));
    EXPECT_FALSE(CmnIsAbsolutePath(u"C:x"));
    EXPECT_FALSE(CmnIsAbsolutePath(u"\\x"));
    EXPECT_FALSE(CmnIsAbsolutePath(u"x"));
    EXPECT_FALSE(CmnIsAbsolutePath(nullptr));
}

TEST(FileNamePartsTest, SkipLineStepsOverTheLineFeedOrTheTerminator) {
    const char text[] = "ab\r\ncd";
    DWORD count = 0;
    LPCSTR next = CmnSkipLine(text, &count);
    EXPECT_EQ(next, text + 4);
    EXPECT_EQ(count, 4u);
    next = CmnSkipLine(next, &count);
    EXPECT_EQ(next, text + 7);  // behind the terminator
    // The count is set anew by each call, not added up: 4 for ab with its line break, then 3 for
    // cd and the terminator.
    EXPECT_EQ(count, 3u);
}

}  // namespace
