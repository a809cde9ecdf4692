// Path builders and marker expansion against the Windows and system folders.
#include <string>

#include "common/modeldata/modeldata.h"
#include "tests/support/alloc_hook.h"
#include "tests/support/testkit.h"

namespace {

// Compares the path builders' and expanders' complete output with literal paths under the Windows
// and system folders that the fixture's profile supplies. The builders write into a buffer of a
// given capacity and return its text, while the expanders rewrite a path in place and return a
// BOOL. Boundary tests pin the smallest capacity that works and what the buffer holds after a
// refusal. Expected strings assume C:\Windows and its system32, except in the test that first
// moves both profile folders to D:.
class PathsTest : public testkit::RootTest {
protected:
    // The path must be shorter than CMN_PATH_CCH: copy writes path.size() characters without a
    // terminator, which comes from the zeroed buffer.
    std::u16string Expand(std::u16string path, int mode, BOOL* result = nullptr) {
        WCHAR buffer[CMN_PATH_CCH] = {};
        path.copy(buffer, path.size());
        BOOL ok = CmnExpandPath(buffer, CMN_PATH_CCH, mode, nullptr);
        if (result) *result = ok;
        return buffer;
    }
};

TEST_F(PathsTest, BuildersJoinFolderAndName) {
    WCHAR out[CMN_PATH_CCH];
    EXPECT_EQ(std::u16string(CmnBuildWindowsPath(out, CMN_PATH_CCH, u"x.ini")), u"C:\\Windows\\x.ini");
    EXPECT_EQ(std::u16string(CmnBuildSystemPath(out, CMN_PATH_CCH, u"x.ini")), u"C:\\Windows\\system32\\x.ini");
    EXPECT_EQ(std::u16string(CmnBuildSystemRootPath(out, CMN_PATH_CCH, u"x")), u"C:\\Windows\\x");
    EXPECT_EQ(std::u16string(CmnBuildSystemDrivePath(out, CMN_PATH_CCH, u"x")), u"C:\\x");
    // The text behind a marker is appended as it stands.
    EXPECT_EQ(std::u16string(CmnBuildSystemDrivePath(out, CMN_PATH_CCH, u"\\x")), u"C:\\\\x");
}

TEST_F(PathsTest, BuilderEmptiesADestinationTooSmallAndLeavesItForBadArguments) {
    WCHAR out[32];
    // "C:\Windows\x.ini" is 16 characters: 17 with the terminator.
    out[0] = u'#';
    EXPECT_EQ(std::u16string(CmnBuildWindowsPath(out, 17, u"x.ini")), u"C:\\Windows\\x.ini");
    // Sixteen cells hold the characters but not the terminator, and the result is emptied rather
    // than cut short.
    EXPECT_EQ(std::u16string(CmnBuildWindowsPath(out, 16, u"x.ini")), u"");
    // A one-character marker text: if a refused call wrote anything at the start of the buffer,
    // "#" would no longer come back.
    out[0] = u'#';
    out[1] = 0;
    EXPECT_EQ(std::u16string(CmnBuildWindowsPath(out, 16, nullptr)), u"#");
    EXPECT_EQ(std::u16string(CmnBuildWindowsPath(out, 0, u"x")), u"#");
    // The drive builder needs room for the system folder and for the rest's length + 4.
    std::u16string rest(17, u'r');
    WCHAR wide[32];
    // The result is 3 + 17 = 20 characters, so 21 is an exact fit with the terminator and also
    // equals the rest's 17 + 4.
    EXPECT_EQ(std::u16string(CmnBuildSystemDrivePath(wide, 21, rest.c_str())), u"C:\\" + rest);
    EXPECT_EQ(std::u16string(CmnBuildSystemDrivePath(wide, 20, rest.c_str())), u"");
    EXPECT_EQ(std::u16string(CmnBuildSystemDrivePath(wide, 19, u"x")), u"");  // the folder itself is 19
}

TEST_F(PathsTest, DotDotGroupsClimbFromTheSystemFolder) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"..\\x", u"C:\\Windows\\x"},
        {u"..\\..\\x", u"C:\\x"},
        {u"..\\..\\..\\x", u""},
    };
    WCHAR out[CMN_PATH_CCH];
    for (auto [path, expected] : cases) {
        EXPECT_EQ(std::u16string(CmnBuildSystemRelativePath(out, CMN_PATH_CCH, path)), expected)
            << testkit::Utf8(path);
    }
    // The system folder (19 characters) must fit as well as the result.
    EXPECT_EQ(std::u16string(CmnBuildSystemRelativePath(out, 20, u"..\\x")), u"C:\\Windows\\x");
    // The result needs only 13 cells, but the system folder needs 20 with its terminator, so 19
    // fails.
    EXPECT_EQ(std::u16string(CmnBuildSystemRelativePath(out, 19, u"..\\x")), u"");
    std::u16string rest(10, u'r');
    EXPECT_EQ(std::u16string(CmnBuildSystemRelativePath(out, 22, (u"..\\" + rest).c_str())), u"C:\\Windows\\" + rest);
    EXPECT_EQ(std::u16string(CmnBuildSystemRelativePath(out, 21, (u"..\\" + rest).c_str())), u"");
}

TEST_F(PathsTest, SystemFolderOnAnotherDrive) {
    Profile().windowsDir = u"D:\\WINNT";
    Profile().systemDir = u"D:\\WINNT\\system32";
    WCHAR out[CMN_PATH_CCH];
    EXPECT_EQ(std::u16string(CmnBuildSystemDrivePath(out, CMN_PATH_CCH, u"y")), u"D:\\y");
    EXPECT_EQ(std::u16string(CmnBuildSystemRelativePath(out, CMN_PATH_CCH, u"..\\y")), u"D:\\WINNT\\y");
}

TEST_F(PathsTest, ExpansionInModeZeroUsesTheWindowsAndSystemFolders) {
    // A marker expands to its folder with a closing backslash, so a backslash behind the marker is
    // doubled. Markers match in any case, and names without a root land in the system folder.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"C:\\x.qsr", u"C:\\x.qsr"},
        {u"%windir%\\x.qsr", u"C:\\Windows\\\\x.qsr"},
        {u"%WINDIR%x.qsr", u"C:\\Windows\\x.qsr"},
        {u"%SysDir%x.qsr", u"C:\\Windows\\system32\\x.qsr"},
        {u"..\\x.qsr", u"C:\\Windows\\x.qsr"},
        {u".\\a.qsr", u"C:\\Windows\\system32\\a.qsr"},
        {u"a.qsr", u"C:\\Windows\\system32\\a.qsr"},
    };
    for (auto [path, expected] : cases) {
        BOOL ok = FALSE;
        EXPECT_EQ(Expand(path, 0, &ok), expected) << testkit::Utf8(path);
        EXPECT_TRUE(ok);
    }
}

TEST_F(PathsTest, ExpansionFailsForLongPathsAndForPathsThatDoNotFit) {
    BOOL ok = TRUE;
    // Expansion fails on the same third climb as the relative builder, and the buffer comes back
    // empty.
    EXPECT_EQ(Expand(u"..\\..\\..\\x", 0, &ok), u"");
    EXPECT_FALSE(ok);
    std::u16string longName(259, u'a');
    Expand(longName, 0, &ok);  // fits the buffer, but not behind the system folder
    EXPECT_FALSE(ok);
    // With the system folder in front, 300 characters would make 320 and fit into 400 cells, so
    // the refusal concerns the path's length and not the capacity.
    WCHAR big[400] = {};
    std::u16string(300, u'a').copy(big, 300);
    EXPECT_FALSE(CmnExpandPath(big, 400, 0, nullptr));
}

TEST_F(PathsTest, ModeOneWithoutADriverFolderFails) {
    BOOL ok = TRUE;
    // Mode 0 resolves this marker from the Windows folder, but mode 1 fails on it and empties the
    // buffer.
    EXPECT_EQ(Expand(u"%windir%\\a.qsr", 1, &ok), u"");
    EXPECT_FALSE(ok);
    Expand(u"a.qsr", 1, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(PathsTest, SystemMarkers) {
    // A relative path keeps its text but returns FALSE, unlike mode 0 of CmnExpandPath, which puts
    // it behind the system folder.
    const struct {
        const char16_t* path;
        const char16_t* expected;
        BOOL result;
    } cases[] = {
        {u"%SYSTEMDRIVE%\\x", u"C:\\\\x", TRUE},
        {u"%systemroot%\\x", u"C:\\Windows\\\\x", TRUE},
        {u"C:\\y", u"C:\\y", TRUE},
        {u"relative\\y", u"relative\\y", FALSE},
    };
    for (const auto& c : cases) {
        WCHAR buffer[CMN_PATH_CCH] = {};
        std::u16string(c.path).copy(buffer, CMN_PATH_CCH);
        EXPECT_EQ(CmnExpandSystemPath(buffer, CMN_PATH_CCH, nullptr), c.result) << testkit::Utf8(c.path);
        EXPECT_EQ(std::u16string(buffer), c.expected);
    }
}

// Building a path needs no memory: with every allocation failing, C++ allocations
// and the platform's own included, the builders still answer in full.
TEST_F(PathsTest, BuildersNeedNoMemory) {
    testkit::CountPlatformAllocations(true);
    WCHAR out[6][CMN_PATH_CCH] = {};
    WCHAR expanded[CMN_PATH_CCH] = u"%SysDir%x.qsr";
    WCHAR system[CMN_PATH_CCH] = u"%SYSTEMROOT%\\x";
    plattest::FailAllocationAfter(1, true);
    CmnBuildWindowsPath(out[0], CMN_PATH_CCH, u"x.ini");
    CmnBuildSystemPath(out[1], CMN_PATH_CCH, u"x.ini");
    CmnBuildSystemRelativePath(out[2], CMN_PATH_CCH, u"..\\x");
    CmnBuildSystemDrivePath(out[3], CMN_PATH_CCH, u"x");
    // The dot in the folder a.b must not be taken for an extension; the name has none, so .qsr is
    // appended.
    CmnChangeExtension(out[4], u"C:\\a.b\\name", u"qsr", CMN_PATH_CCH);
    BOOL expandedOk = CmnExpandPath(expanded, CMN_PATH_CCH, 0, nullptr);
    BOOL systemOk = CmnExpandSystemPath(system, CMN_PATH_CCH, nullptr);
    // Allocation has to work again before the comparisons, because the std::u16string temporaries
    // may allocate. That is why the results wait in stack buffers until here.
    plattest::FailAllocationAfter(0);
    EXPECT_EQ(std::u16string(out[0]), u"C:\\Windows\\x.ini");
    EXPECT_EQ(std::u16string(out[1]), u"C:\\Windows\\system32\\x.ini");
    EXPECT_EQ(std::u16string(out[2]), u"C:\\Windows\\x");
    EXPECT_EQ(std::u16string(out[3]), u"C:\\x");
    EXPECT_EQ(std::u16string(out[4]), u"C:\\a.b\\name.qsr");
    EXPECT_TRUE(expandedOk);
    EXPECT_EQ(std::u16string(expanded), u"C:\\Windows\\system32\\x.qsr");
    EXPECT_TRUE(systemOk);
    EXPECT_EQ(std::u16string(system), u"C:\\Windows\\\\x");
}

TEST_F(PathsTest, FilePathExpansionAlsoWantsADataFileName) {
    WCHAR buffer[CMN_PATH_CCH] = u"C:\\a.qsr";
    EXPECT_TRUE(CmnExpandFilePath(buffer, CMN_PATH_CCH, nullptr));
    // The path is absolute and would expand unchanged, so the refusal comes from its .html
    // extension.
    WCHAR html[CMN_PATH_CCH] = u"C:\\a.html";
    EXPECT_FALSE(CmnExpandFilePath(html, CMN_PATH_CCH, nullptr));
    EXPECT_TRUE(CmnIsCompanionFileUsable(u"anything", nullptr));
}

}  // namespace
