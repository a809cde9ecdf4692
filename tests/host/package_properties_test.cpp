// A user saves the current settings through the settings-file dialog of the printer's
// "Printing preferences": beside the settings file the driver leaves a settings
// package (list file, main file, preset and quality files in a stamped folder), and
// deleting the settings file through the dialog takes the package with it.
#include <filesystem>

#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Packer";
const std::u16string kDriverDir = std::u16string(testkit::kDriverVersionDir) + u"\\";

class PackagePropertiesTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
        // The printer's model opens the save dialog when toner saving is switched on.
        std::string model = ReadFile(kDriverDir + u"VDLXDEMO.VDM");
        ASSERT_FALSE(model.empty());
        model += "*Judge 90=TonerSaveOn: QDV_qdmFuncSelectTonerSave != 0\r\n"
                 "*Action 90=SaveSettings: { QDV_FILESAVE 0 }\r\n"
                 "*Transact 90=SaveOnTonerSave: { TonerSaveOn SaveSettings }\r\n"
                 "*Exclusive: { QDV_qdmFuncSelectTonerSave NULL NULL NULL NULL SaveOnTonerSave NULL NULL }\r\n";
        WriteFile(kDriverDir + u"VDLXDEMO.VDM", model);
        ASSERT_EQ(Vdlx({"printer", "add", kPrinter}).status, 0);
        plattest::ResetProfile();
        MakeDirs(u"C:\\u");
    }
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args); }
    static std::u16string Get(const std::u16string& file, const std::u16string& section, const std::u16string& key) {
        WCHAR out[1024] = {};
        GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", out, 1024, file.c_str());
        return out;
    }
    static bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
};

TEST_F(PackagePropertiesTest, SavingSettingsThroughTheDialogLeavesAPackageBesideThem) {
    // A favourite of the user's, saved on the favourites page.
    auto r = Vdlx({"properties", kPrinter, "--page", "1001", "--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--click",
                   "11111", "--type", "QDV_wdmPresetName=Draft", "--ok", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Vdlx({"properties", kPrinter, "--page", "1006", "--check", "QDV_qdmFuncSelectTonerSave=on", "--file",
                   "C:\\u\\MySet.qst", "--ok"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(Exists(u"C:\\u\\MySet.qst")) << r.err;
    const std::u16string list = u"C:\\u\\MySet.lst";
    ASSERT_TRUE(Exists(list)) << r.err;
    EXPECT_EQ(Get(list, u"ScenarioInstallData", u"QUARNVDLXDriverFileList"), u"1");
    EXPECT_EQ(Get(list, u"ScenarioInstallData", u"DriverType"), u"VDLX");
    EXPECT_EQ(Get(list, u"ScenarioInstallData", u"DrvInst"), u"VDLX Demo Printer");
    // The main file lies in a stamped folder below the common settings folder.
    const std::u16string main = Get(list, u"ScenarioInstallData", u"DefaultQst");
    ASSERT_TRUE(Exists(main)) << testkit::Utf8(main);
    const std::u16string root = u"C:\\_vdlx\\vdlx\\";
    ASSERT_EQ(main.compare(0, root.size(), root), 0) << testkit::Utf8(main);
    const std::u16string folder = main.substr(0, main.rfind(u'\\'));
    EXPECT_EQ(folder.size(), root.size() + 14 + 5) << testkit::Utf8(folder);
    EXPECT_EQ(folder.substr(folder.size() - 5), u"MySet");
    EXPECT_EQ(Get(main, u"ScenarioInstallData", u"DefaultQstName"), u"C:\\u\\MySet.qst");
    // The presets are in the package, the printer's default first, named as an
    // installation finds them.
    EXPECT_EQ(Get(main, u"us", u"NumDeficonfiles"), u"2");
    std::vector<std::u16string> names;
    for (int i = 1; i <= 2; ++i) {
        const std::u16string presetName = Get(main, u"us", u"Deficonfiles" + testkit::Utf16(std::to_string(i)));
        ASSERT_EQ(presetName.compare(0, 8, u"%sysdir%"), 0) << testkit::Utf8(presetName);
        const std::u16string preset = folder + u"\\" + presetName.substr(8);
        EXPECT_EQ(Get(list, u"ScenarioInstallData", u"OtherFiles" + testkit::Utf16(std::to_string(i))), preset);
        names.push_back(Get(preset, u"us", u"setname"));
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Standard", u"Draft"}));
    EXPECT_EQ(Get(main, u"us", u"NumDefqualityfiles"), u"0");
    // The settings stand under the language section of the main file.
    EXPECT_EQ(Get(main, u"us", u"qdmFuncSelectTonerSave"), u"1");
    EXPECT_EQ(Get(u"C:\\u\\MySet.qst", u"ScenarioInstallData", u"DriverVersion"), u"7.60");
}

// A settings file saved to a folder that does not exist says so from either save
// dialog: the one a rule opens and the open-or-save dialog of the favourites'
// maintenance (which closed as if it had saved).
TEST_F(PackagePropertiesTest, ASaveToAFolderThatDoesNotExistSaysSo) {
    const std::vector<std::string> routes[] = {
        {"--page", "1006", "--check", "QDV_qdmFuncSelectTonerSave=on", "--file", "C:\\nowhere\\Mine.qst", "--ok"},
        {"--page", "1001", "--click", "QDV_IDC_PRESET_01", "--click", "QDV_IDC_MAINTENANCE_08", "--file",
         "C:\\nowhere\\Mine.qst", "--click", "8", "--ok"},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route[1]);
        std::vector<std::string> args = {"properties", kPrinter};
        args.insert(args.end(), route.begin(), route.end());
        auto r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(r.err, "The system cannot find the path specified.")) << r.err;
        EXPECT_FALSE(Exists(u"C:\\nowhere"));
    }
}

}  // namespace
