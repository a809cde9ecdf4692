// The driver's folders as an ordinary local user leaves them for the next run: a link
// where the common folder stood after set-up, a link where a terminal server user's
// own folder goes, a configured folder whose parent is a link. No run of the program
// puts a file behind the link, and each run tells the event log of it once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/host/vdlx_run.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kTarget[] = u"C:\\Users\\mallory\\catch";

class FolderLinksTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        MakeDirs(kTarget);
    }
    hosttest::Result Vdlx(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
        return hosttest::Run(root_, args, env);
    }
    // Replaces a folder with a link to the user's folder, the folder kept aside.
    void LinkInPlaceOf(const std::u16string& folder) {
        if (fs::exists(Host(folder))) fs::rename(Host(folder), Host(folder) + ".aside");
        fs::create_directories(fs::path(Host(folder)).parent_path());
        fs::create_directory_symlink(Host(kTarget), Host(folder));
    }
    size_t LinkReports() {
        size_t n = 0;
        for (const std::string& line : testkit::EventLogLines(root_)) n += line.find("it is a link") != std::string::npos;
        return n;
    }
    // What landed behind the link.
    std::vector<std::string> Caught() {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(Host(kTarget))) names.push_back(e.path().string());
        return names;
    }
};

// After set-up a user replaced the common folder with a link: the settings module's
// handle (the settings INI and the working stamp it keeps) and a favourite saved from
// the document sheet all refuse it.
TEST_F(FolderLinksTest, ACommonFolderReplacedByALinkAfterSetUpGetsNoFile) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    ASSERT_EQ(Vdlx({"printer", "add", "P1"}).status, 0);
    LinkInPlaceOf(u"C:\\_vdlx");
    const std::vector<std::vector<std::string>> runs = {
        {"settings", "P1"},
        {"properties", "P1", "--page", "1001", "--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--click", "11111", "--type",
         "QDV_wdmPresetName=Mine", "--ok", "--ok"},
    };
    size_t reports = 0;
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        Vdlx(args);
        EXPECT_EQ(Caught(), std::vector<std::string>{});
        EXPECT_EQ(LinkReports(), ++reports);
    }
    EXPECT_TRUE(fs::is_symlink(Host(u"C:\\_vdlx")));
}

// On a terminal server each user keeps settings in a folder of their own: a link there
// is refused by the add and by the first use that would set the user up.
TEST_F(FolderLinksTest, ATerminalServerUsersFolderThatIsALinkGetsNoFile) {
    const std::map<std::string, std::string> server = {{"VDLX_SUITE_MASK", "16"}};
    ASSERT_EQ(Vdlx({"driver", "install"}, server).status, 0);
    LinkInPlaceOf(u"C:\\Users\\user\\AppData\\LocalLow\\_vdlx");
    Vdlx({"printer", "add", "P1"}, server);
    EXPECT_EQ(Caught(), std::vector<std::string>{});
    const size_t afterAdd = LinkReports();
    EXPECT_LE(afterAdd, 1u);
    Vdlx({"properties", "P1", "--ok"}, server);
    EXPECT_EQ(Caught(), std::vector<std::string>{});
    EXPECT_EQ(LinkReports(), afterAdd + 1);
    EXPECT_TRUE(fs::is_symlink(Host(u"C:\\Users\\user\\AppData\\LocalLow\\_vdlx")));
}

// A folder configured for the settings ("VDLXDirectory" of the batch install) that is
// a link: the common folder is not made behind it.
TEST_F(FolderLinksTest, AConfiguredFolderThatIsALinkGetsNoCommonFolder) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    LinkInPlaceOf(u"C:\\Evil");
    WriteFile(u"C:\\Windows\\system32\\VDLX.ini", "[P1]\r\nVDLXDirectory=C:\\Evil\r\n");
    Vdlx({"printer", "add", "P1"});
    EXPECT_EQ(Caught(), std::vector<std::string>{});
    ASSERT_EQ(LinkReports(), 1u);
    EXPECT_NE(testkit::EventLogLines(root_).back().find("C:\\\\Evil\": it is a link"), std::string::npos)
        << testkit::EventLogLines(root_).back();
}

}  // namespace
