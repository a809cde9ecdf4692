// The user quality settings of the quality page as a user meets them through
// `vdlx properties`: a printer that keeps none greys the box that uses one, the list
// of them and the button that saves one, and a person cannot choose them; a printer
// whose driver package brings a user setting offers it, and the setting chosen is kept
// after OK and printed.
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/control_lists.h"
#include "tests/host/vdlx_run.h"

namespace {

using hosttest::Contains;

constexpr char kPrinter[] = "Quality";
const std::u16string kDriverDir = std::u16string(testkit::kDriverVersionDir) + u"\\";

// The demo's rules that grey the box, the list and the save button: a model of a
// printer that keeps user settings has none of them.
const char* const kGreyingRules[] = {
    "*OpenUI *QDV_qdmUseUserMacro: TypeUnknown\r\n*CloseUI\r\n"
    "*Exclusive: { QDV_qdmUseUserMacro NULL NoUserQualitySettings NULL NULL NULL NULL NULL }\r\n",
    "*OpenUI *QDV_qdmUserPrintMacro: TypeUnknown\r\n*CloseUI\r\n"
    "*Exclusive: { QDV_qdmUserPrintMacro NULL NoUserQualitySettings NULL NULL NULL NULL NULL }\r\n",
    "*Exclusive: { QDV_IDC_PRINTQUALITY_BUTTON_USER NULL NoUserQualitySettings NULL NULL NULL NULL NULL }\r\n",
};
// The box and the list of a printer that keeps one user setting.
constexpr char kUserSettingNodes[] =
    "*OpenUI *QDV_qdmUseUserMacro: Boolean\r\n*QDV_qdmUseUserMacro True: \"\"\r\n"
    "*QDV_qdmUseUserMacro False: \"\"\r\n*DefaultQDV_qdmUseUserMacro: False\r\n*CloseUI\r\n"
    "*OpenUI *QDV_qdmUserPrintMacro: PickOne\r\n*QDV_qdmUserPrintMacro QDMUSERPRINTMACRO_32: \"\"\r\n"
    "*DefaultQDV_qdmUserPrintMacro: QDMUSERPRINTMACRO_32\r\n*CloseUI\r\n";
// The user setting the package brings: photo printing, for the printer it is set up on.
const std::string kPhotoQuality = std::string("[us]\r\nqualityname=Photo printing\r\n[") + kPrinter +
                                  "]\r\nQstVersion=322\r\nQstMachine=147\r\nQstLanguage=1\r\nqdmPrintMacro=1\r\n";

struct Case {
    const char* name;
    bool kept;  // the driver package brings a user setting and the model offers it
};
const Case kCases[] = {{"DemoKeepsNone", false}, {"PackageBringsOne", true}};

class UserSettingsPropertiesTest : public testkit::RootTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        RootTest::SetUp();
        ASSERT_EQ(Vdlx({"driver", "install"}).status, 0);
        if (GetParam().kept) {
            std::string model = ReadFile(kDriverDir + u"VDLXDEMO.VDM");
            for (const char* rule : kGreyingRules) {
                const size_t at = model.find(rule);
                ASSERT_NE(at, std::string::npos) << rule;
                model.erase(at, std::string(rule).size());
            }
            WriteFile(kDriverDir + u"VDLXDEMO.VDM", model + kUserSettingNodes);
            std::string package = ReadFile(kDriverDir + u"VDLXDEMO.qsb");
            const std::string presets = "Deficonfiles1=.\\VDLXSTD.qsd\n";
            const size_t at = package.find(presets);
            ASSERT_NE(at, std::string::npos);
            package.insert(at + presets.size(), "NumDefqualityfiles=1\nDefqualityfiles1=.\\PHOTO.qsq\n");
            WriteFile(kDriverDir + u"VDLXDEMO.qsb", package);
            WriteFile(kDriverDir + u"PHOTO.qsq", kPhotoQuality);
        }
        ASSERT_EQ(Vdlx({"printer", "add", kPrinter}).status, 0);
        plattest::ResetProfile();
    }
    hosttest::Result Vdlx(const std::vector<std::string>& args) { return hosttest::Run(root_, args); }
    // Page 1006 as the sheet shows it after the actions.
    hosttest::ListedDialog Page(std::vector<std::string> actions) {
        std::vector<std::string> args = {"properties", kPrinter, "--page", "1006"};
        args.insert(args.end(), actions.begin(), actions.end());
        args.insert(args.end(), {"--list", "--cancel"});
        const hosttest::Result r = Vdlx(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<hosttest::ListedDialog> lists = hosttest::ParseLists(r.out);
        return lists.size() == 1 ? lists[0] : hosttest::ListedDialog{};
    }
    // A control's value as listed, "(not listed)" when the page lacks it.
    static std::string Value(const hosttest::ListedDialog& page, int id) {
        const hosttest::ListedControl* c = page.Find(id);
        return c ? c->value : "(not listed)";
    }
    std::string PrintedHeader(const std::string& name) {
        const std::string text = root_ + "/" + name + ".txt", out = root_ + "/" + name + ".vdlx";
        std::ofstream(text, std::ios::binary) << "A page\n";
        const hosttest::Result r = Vdlx({"print", kPrinter, text, "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        return hosttest::PrintedJobHeader(out);
    }
};

TEST_P(UserSettingsPropertiesTest, TheUserSettingsAreUsableExactlyWhereOneIsKept) {
    const bool kept = GetParam().kept;
    const hosttest::ListedDialog fresh = Page({});
    for (int id : {2133, 2134, 2136}) {
        const hosttest::ListedControl* c = fresh.Find(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_TRUE(c->shown) << id;
        EXPECT_EQ(c->usable, kept) << id;
    }
    ASSERT_NE(fresh.Find(2134), nullptr);
    EXPECT_EQ(fresh.Find(2134)->entryTexts, kept ? std::vector<std::string>{"QualityList0"} : std::vector<std::string>{});
    const std::string photo = "@PJL SET RENDERMODE=PHOTO\r\n";
    EXPECT_FALSE(Contains(PrintedHeader("fresh"), photo));

    const hosttest::Result chosen = Vdlx({"properties", kPrinter, "--page", "1006", "--check",
                                          "Use a user setting=on", "--pick", "User settings=QualityList0", "--ok"});
    if (!kept) {
        // Neither is picked: the sheet names the greyed control and keeps nothing.
        EXPECT_NE(chosen.status, 0);
        EXPECT_TRUE(Contains(chosen.err, "control Use a user setting is disabled")) << chosen.err;
        const hosttest::Result picked =
            Vdlx({"properties", kPrinter, "--page", "1006", "--pick", "User settings=QualityList0", "--ok"});
        EXPECT_NE(picked.status, 0);
        EXPECT_TRUE(Contains(picked.err, "control User settings is disabled")) << picked.err;
        EXPECT_EQ(Value(Page({}), 2133), "off");
        return;
    }
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    // The setting chosen is kept: reopened, the page shows it in use, with its photo
    // printing, and the job prints it.
    const hosttest::ListedDialog reopened = Page({});
    EXPECT_EQ(Value(reopened, 2133), "on");
    EXPECT_EQ(Value(reopened, 2134), "\"QualityList0\"");
    EXPECT_EQ(Value(reopened, 2127), "on");
    EXPECT_TRUE(Contains(PrintedHeader("kept"), photo));
}

INSTANTIATE_TEST_SUITE_P(Printers, UserSettingsPropertiesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
