// A favourite or a stamp that a refused folder or file kept from being saved is said so
// where the user saved it, in one box that names the link and why, and leaves nothing
// of it behind (a favourite's file no entry names kept its name taken for good); a save
// that went through is listed. For every file and folder a set-up printer keeps, each
// in turn made a link to another user's file, a second name of it, a link to another
// user's folder or a link to nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/host/planted_links.h"
#include "tests/host/vdlx_run.h"
#include "tests/support/sanitizers.h"

namespace {

namespace fs = std::filesystem;
using namespace hosttest::links;
using hosttest::Contains;

class RefusalSavesTest : public testkit::RootTest {};

// A save of the document sheet: the dialog's clicks, what the settings INI holds once it
// is saved, and the box's first words when it is not.
struct Save {
    const char* what;
    std::vector<std::string> args;
    const char* listed;
    const char* notSaved;
};

// The favourites' files of a settings folder, by name.
std::set<std::string> UserFiles(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (fs::is_regular_file(e.symlink_status()) && e.path().extension() == ".qst")
            names.insert(e.path().filename().string());
    return names;
}

TEST_F(RefusalSavesTest, ASaveThatARefusalStoppedSaysSoAndLeavesNothing) {
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "checked in the tree without the sanitizers";
    const std::string prepared = root_ + "/prepared", work = root_ + "/work";
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"driver", "install"},
             std::vector<std::string>{"printer", "add", "P1"},
             std::vector<std::string>{"properties", "P1", "--page", "1002", "--click", "Save", "--type", "2452=Mine",
                                      "--ok", "--ok"},
         })
        ASSERT_EQ(hosttest::Run(prepared, args).status, 0) << args[0];
    const Save saves[] = {
        {"favourite",
         {"properties", "P1", "--page", "1002", "--click", "Save", "--type", "2452=Again", "--ok", "--cancel"},
         "PresetList2Name=Again",
         "The favourite was not saved."},
        {"stamp",
         {"properties", "P1", "--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type",
          "QDV_wdmWmCharName=Again", "--type", "QDV_wdmWmChar=AGAIN", "--ok", "--cancel"},
         "wdmWmCharName=Again",
         "The stamp was not saved"},
    };
    size_t refused = 0, saved = 0;
    for (const fs::path& found : SettingsEntries(prepared)) {
        for (const Kind kind : KindsFor(found, true)) {
            for (const Save& save : saves) {
                CopyRoot(prepared, work);
                const fs::path settings = fs::path(work) / "drive_c/_vdlx";
                const Planted planted = Plant(work, fs::path(work) / found.lexically_relative(prepared), kind);
                SCOPED_TRACE(std::string(save.what) + ", " + planted.link + " made " + KindName(kind));
                const std::set<std::string> files = UserFiles(settings);
                const hosttest::Result r = hosttest::Run(work, save.args);
                const std::string ini = testkit::ReadHostFile((settings / "Durno.ini").string());
                const bool listed = fs::is_regular_file(fs::symlink_status(settings / "Durno.ini")) &&
                                    planted.entry != settings / "Durno.ini" && Contains(ini, save.listed);
                if (Refusals(work) == 0) {
                    EXPECT_EQ(r.status, 0) << r.err;
                    EXPECT_TRUE(listed);
                    ++saved;
                    continue;
                }
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(BoxesNaming(r.err, planted.link), 1) << r.err;
                if (listed) continue;
                ++refused;
                // Not saved: a box says so first, then what stood in the way and why.
                const size_t box = r.err.find(":\n  " + std::string(save.notSaved));
                ASSERT_NE(box, std::string::npos) << r.err;
                const std::string text = r.err.substr(box, r.err.find("  buttons:", box) - box);
                EXPECT_TRUE(Contains(text, "The driver did not use \"" + planted.link + "\": it is ")) << r.err;
                EXPECT_EQ(UserFiles(settings), files);
            }
        }
    }
    // Both ends of the rule are met.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(saved, 0u);
}

}  // namespace
