// The driver's folders as an ordinary local user leaves them for the next run: a link
// where the common folder stood after set-up, a link where a terminal server user's
// own folder goes, a configured folder whose parent is a link. No run of the program
// puts a file behind the link, each run tells the event log of it once (whichever of
// the driver's modules meet it), and a save the link refused says so where the user
// saved.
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
    // Each of the commands that use printer P1 tells the event log of the link once at
    // most, and those that reach it through the driver's modules do tell it.
    void EachCommandTellsOnce(const std::map<std::string, std::string>& env) {
        const std::string page = root_ + "/page.txt";
        std::ofstream(page) << "a page\n";
        const std::vector<std::vector<std::string>> runs = {
            {"settings", "P1"},
            {"print", "P1", page, "-o", root_ + "/page.vdlx"},
            {"printer", "show", "P1"},
            {"properties", "P1", "--ok"},
        };
        for (const auto& args : runs) {
            SCOPED_TRACE(args[0] + " " + args[1]);
            const size_t before = LinkReports();
            Vdlx(args, env);
            const size_t told = LinkReports() - before;
            EXPECT_LE(told, 1u);
            if (args[0] == "settings" || args[0] == "print") {
                EXPECT_EQ(told, 1u);
            }
        }
        EXPECT_EQ(Caught(), std::vector<std::string>{});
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

// One command reaches a link through the interface, rendering and settings modules,
// each with a copy of the common library of its own, and through several set-up passes:
// each command tells it once. The user's own folder of a terminal server, and a
// configured folder whose parent is a link.
TEST_F(FolderLinksTest, EachCommandTellsTheUsersFolderThatIsALinkOnce) {
    const std::map<std::string, std::string> server = {{"VDLX_SUITE_MASK", "16"}};
    ASSERT_EQ(Vdlx({"driver", "install"}, server).status, 0);
    LinkInPlaceOf(u"C:\\Users\\user\\AppData\\LocalLow\\_vdlx");
    Vdlx({"printer", "add", "P1"}, server);
    EachCommandTellsOnce(server);
}

TEST_F(FolderLinksTest, EachCommandTellsAConfiguredFolderBehindALinkOnce) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    ASSERT_EQ(Vdlx({"printer", "add", "P1"}).status, 0);
    // Then the administrator configures a folder whose parent a user made a link.
    LinkInPlaceOf(u"C:\\Evil");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string folder = u"C:\\Evil\\Settings";
    ASSERT_EQ(RegSetValueExW(key, u"_VDLXDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             DWORD((folder.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EachCommandTellsOnce({});
}

// A save that a link refused says so where the user saved: a new stamp with the common
// folder a link, and a settings file whose package would go behind a link (the file
// itself is the user's and is saved; its package is not made).
TEST_F(FolderLinksTest, ASaveALinkRefusedSaysSo) {
    ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
    ASSERT_EQ(Vdlx({"printer", "add", "P1"}).status, 0);
    MakeDirs(u"C:\\u");
    LinkInPlaceOf(u"C:\\_vdlx\\vdlx");
    auto r = Vdlx({"properties", "P1", "--page", "1001", "--click", "QDV_IDC_PRESET_01", "--click",
                   "QDV_IDC_MAINTENANCE_08", "--file", "C:\\u\\Mine.qst", "--click", "8", "--ok"});
    EXPECT_NE(r.err.find("saved without its settings package"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(Host(u"C:\\u\\Mine.qst")));
    EXPECT_FALSE(fs::exists(Host(u"C:\\u\\Mine.lst")));
    EXPECT_EQ(Caught(), std::vector<std::string>{});

    fs::remove(Host(u"C:\\_vdlx\\vdlx"));
    LinkInPlaceOf(u"C:\\_vdlx");
    r = Vdlx({"properties", "P1", "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
              "QDV_wdmWmCharName=Draft", "--type", "QDV_wdmWmChar=DRAFT", "--ok", "--ok"});
    EXPECT_NE(r.err.find("The stamp was not saved"), std::string::npos) << r.err;
    EXPECT_EQ(Caught(), std::vector<std::string>{});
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
