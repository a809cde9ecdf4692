// Windows paths on the simulated machine.
#include "platform/internal.h"
#include "tests/support/testkit.h"

namespace {

class PathMapTest : public testkit::RootTest {};

TEST_F(PathMapTest, CanonicalFormsOfWindowsPaths) {
    struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"c:\\DRV\\sample01.mdl", u"C:\\DRV\\sample01.mdl"},
        {u"C:/a/b/../c/./d.ini", u"C:\\a\\c\\d.ini"},
        {u"C:\\a\\b\\", u"C:\\a\\b\\"},
        {u"c:", u"C:\\"},
        {u"\\\\srv\\share\\x.ini", u"\\\\srv\\share\\x.ini"},
        {u"\\\\?\\C:\\long\\name", u"C:\\long\\name"},
        {u"C:\\a\\..\\..\\b", u"C:\\b"},
        {u"C:\\name. . ", u"C:\\name"},
        {u"rel\\x", u"C:\\rel\\x"},
        {u"\\rooted", u"C:\\rooted"},
        {u"\\\\srvonly", u""},
    };
    for (auto& c : cases) EXPECT_EQ(plat::CanonicalPath(c.in), c.out) << testkit::Utf8(c.in);
}

TEST_F(PathMapTest, ExistingNamesAreFoundWithoutRegardToCase) {
    WriteFile(u"C:\\drv\\SAMPLE01.MDL", "x");
    EXPECT_EQ(Host(u"c:\\DRV\\sample01.mdl"), root_ + "/drive_c/drv/SAMPLE01.MDL");
    EXPECT_EQ(Host(u"C:\\new\\File.txt"), root_ + "/drive_c/new/File.txt");
    EXPECT_EQ(Host(u"\\\\srv\\share\\x.ini"), root_ + "/unc/srv/share/x.ini");
    EXPECT_EQ(Host(u"D:\\x"), root_ + "/drive_d/x");
}

TEST_F(PathMapTest, HostPathsMapBackWithBackslashes) {
    EXPECT_EQ(plat::UnmapPath(root_ + "/drive_c/Windows/system32"), u"C:\\Windows\\system32");
    EXPECT_EQ(plat::UnmapPath(root_ + "/drive_d"), u"D:\\");
    EXPECT_EQ(plat::UnmapPath(root_ + "/unc/srv/share/a"), u"\\\\srv\\share\\a");
    EXPECT_EQ(plat::UnmapPath("/elsewhere"), u"");
}

TEST_F(PathMapTest, ReservedCharactersAreRefused) {
    std::string host;
    DWORD err = 0;
    EXPECT_FALSE(plat::MapPath(u"C:\\a|b", &host, &err));
    EXPECT_EQ(err, DWORD(ERROR_INVALID_NAME));
}

}  // namespace
