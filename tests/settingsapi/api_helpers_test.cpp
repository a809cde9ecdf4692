// The helpers of the driver API's handlers: colour variants, names and paths from
// outside programs, installed fonts and the full path of a file to be.
#include <cstring>

#include "tests/settingsapi/api_fixture.h"

namespace {

using apitest::ApiTest;

TEST(ApiVariants, MapVariantItem) {
    const struct {
        WORD item;
        int kind;
        WORD expected;
    } cases[] = {{140, 1, 977}, {137, 0, 967}, {163, 2, 1075}, {143, 2, 987}, {132, 1, 959},
                 {54, 0, 54},   {54, 1, 54},   {54, 2, 54},     {140, 3, 140}, {140, -1, 140}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << "/" << c.kind);
        EXPECT_EQ(ApiMapVariantItem(nullptr, c.item, c.kind), c.expected);
    }
}

TEST(ApiNames, PathChecks) {
    const struct {
        const char* text;
        BOOL validWithBackslash, plainName, validPath, presetPath;
    } cases[] = {
        {"C:\\d\\F.QPO", FALSE, FALSE, TRUE, TRUE},
        {"C:\\d\\f.qpo", FALSE, FALSE, TRUE, TRUE},
        {"f.qpo", TRUE, TRUE, TRUE, FALSE},
        {"C:\\d\\f.qpx", FALSE, FALSE, TRUE, FALSE},
        {"C:\\d\\f.qpoo", FALSE, FALSE, TRUE, FALSE},
        {"C:\\d\\a*b.qpo", FALSE, FALSE, FALSE, FALSE},
        {"\\\\srv\\share\\x.qpo", TRUE, FALSE, TRUE, TRUE},
        {"d/f.qpo", FALSE, FALSE, FALSE, FALSE},
        {"a;b", FALSE, FALSE, FALSE, FALSE},
        {"", TRUE, TRUE, TRUE, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Without a drive letter the colon is refused like any other forbidden character.
        BOOL hasDrive = c.text[0] && c.text[1] == ':';
        EXPECT_EQ(ApiIsValidPathChars(c.text, TRUE), hasDrive ? FALSE : c.validWithBackslash);
        EXPECT_EQ(ApiIsPlainFileName(c.text), c.plainName);
        EXPECT_EQ(ApiIsValidPath(c.text), c.validPath);
        EXPECT_EQ(ApiIsPresetFilePath(c.text), c.presetPath);
    }
    EXPECT_FALSE(ApiIsValidPathChars(nullptr, TRUE));
    EXPECT_FALSE(ApiIsValidPath(nullptr));
    EXPECT_FALSE(ApiIsPresetFilePath(nullptr));
}

TEST(ApiNames, FileAndExtensionParts) {
    const struct {
        const char* path;
        const char* name;
        const char* extension;
        int length;
    } cases[] = {
        {"C:\\d\\name.txt", "name.txt", "txt", 3},
        {"name.txt", "name.txt", "name.txt", 0},  // no folder part: the whole text
        {"C:\\d.x\\name", "name", "C:\\d.x\\name", 0},
        {"C:\\d\\a.b.qpo", "a.b.qpo", "qpo", 3},
        {"C:\\d\\", "", "C:\\d\\", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(ApiGetFileNamePart(c.path), c.name);
        int length = -1;
        EXPECT_STREQ(ApiGetExtensionPart(c.path, &length), c.extension);
        EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(ApiGetFileNamePart(nullptr), nullptr);
}

TEST(ApiNames, AlphanumericAndMarginTypes) {
    EXPECT_TRUE(ApiIsAlphanumeric("abcXYZ019"));
    EXPECT_TRUE(ApiIsAlphanumeric(""));
    EXPECT_FALSE(ApiIsAlphanumeric("ab c"));
    EXPECT_FALSE(ApiIsAlphanumeric("a-b"));
    for (DWORD t = 0; t < 6; ++t) EXPECT_EQ(ApiIsMarginDuplexType(t), t >= 1 && t <= 3 ? TRUE : FALSE) << t;
}

// Double-byte characters of code page 932 whose trail byte is a backslash or a colon
// are one character, never a separator.
TEST_F(ApiTest, DoubleByteNamesPassOverTrailBytes) {
    Profile().acp = 932;
    const char name[] = "\x95\x5c\x8e\x86.qpo";  // two characters, the first ending in 0x5C
    EXPECT_TRUE(ApiIsValidPathChars(name, FALSE));
    EXPECT_TRUE(ApiIsPlainFileName(name));
    EXPECT_FALSE(ApiHasChar(name, '\\'));
    EXPECT_TRUE(ApiHasChar(name, '.'));
    const char path[] = "C:\\d\\\x95\x5c.qpo";
    EXPECT_STREQ(ApiGetFileNamePart(path), "\x95\x5c.qpo");
    EXPECT_TRUE(ApiIsPresetFilePath(path));
    // In code page 1252 the same bytes hold a backslash.
    Profile().acp = 1252;
    EXPECT_FALSE(ApiIsValidPathChars(name, FALSE));
}

TEST_F(ApiTest, FontInstalledMatchesTrueTypeFacesExactly) {
    plattest::SetFontFamilies({{u"@Arial", true, 0, 0}, {u"Arial", true, 0, 0}, {u"Courier", false, 0, 0}});
    const struct {
        const char* face;
        BOOL installed;
    } cases[] = {{"Arial", TRUE}, {"arial", FALSE}, {"Courier", FALSE}, {"@Arial", FALSE}, {"Times", FALSE}};
    for (const auto& c : cases) EXPECT_EQ(ApiIsFontInstalled(nullptr, c.face), c.installed) << c.face;
    EXPECT_FALSE(ApiIsFontInstalled(nullptr, nullptr));
}

TEST_F(ApiTest, FullPathLeavesNothingBehind) {
    char full[CMN_PATH_CCH] = {};
    // A file in a folder that does not exist: both are made for a moment only.
    EXPECT_TRUE(ApiGetFullPath("C:\\new\\o.qpo", full));
    EXPECT_STREQ(full, "C:\\new\\o.qpo");
    EXPECT_FALSE(Exists(u"C:\\new\\o.qpo"));
    EXPECT_FALSE(Exists(u"C:\\new"));
    // An existing file is neither truncated nor removed.
    WriteFile(u"C:\\keep\\k.qpo", "contents");
    EXPECT_TRUE(ApiGetFullPath("C:\\keep\\k.qpo", nullptr));
    EXPECT_EQ(ReadFile(u"C:\\keep\\k.qpo"), "contents");
    // Two missing folder levels are not made; a bare name has no folder to make.
    EXPECT_FALSE(ApiGetFullPath("C:\\a\\b\\c.qpo", full));
    EXPECT_FALSE(Exists(u"C:\\a"));
    EXPECT_FALSE(ApiGetFullPath(nullptr, full));
}

TEST_F(ApiTest, ActiveVariantFollowsTheAdjustMode) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    const struct {
        uint64_t mode, object;
        WORD expected;
    } cases[] = {{1, 2, 972}, {1, 0, 970}, {0, 2, 138}, {2, 1, 138}};
    for (const auto& c : cases) {
        StgSetItemValue(ctx, 128, c.mode);
        StgSetItemValue(ctx, 129, c.object);
        ASSERT_EQ(StgGetItemValue(ctx, 128, nullptr), c.mode);
        EXPECT_EQ(ApiGetActiveVariantItem(ctx, 138), c.expected) << c.mode << "/" << c.object;
    }
}

}  // namespace
