// A printer added while a link stood in the driver's settings folder: the add that met
// the link fails naming it and is not marked done, and once the link is gone the next
// use (a print; a new add where the printer was refused whole) finishes the set-up, so
// that the printer, its data and every settings file end as an add without the link
// leaves them. For every file and folder a set-up printer keeps, each in turn made a
// link to another user's file, a second name of it or a link to another user's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/host/planted_links.h"
#include "tests/host/vdlx_run.h"
#include "tests/support/sanitizers.h"

namespace {

namespace fs = std::filesystem;
using namespace hosttest::links;
using hosttest::Contains;

class RefusalNextUseTest : public testkit::RootTest {
protected:
    // What the machine shows of printer P2 and holds in the settings folder.
    struct State {
        std::string shown;
        std::map<std::string, std::string> settings;
        bool operator==(const State&) const = default;
    };
    static State StateOf(const std::string& root) {
        return State{hosttest::Run(root, {"printer", "show", "P2"}).out,
                     Snapshot((fs::path(root) / "drive_c/_vdlx").string())};
    }
};

TEST_F(RefusalNextUseTest, AnAddThatMetALinkIsFinishedAtTheNextUseOnceItIsGone) {
    if (testkit::kUnderSanitizers) GTEST_SKIP() << "checked in the tree without the sanitizers";
    const std::string prepared = root_ + "/prepared", work = root_ + "/work", page = root_ + "/page.txt";
    std::ofstream(page) << "A page.\n";
    ASSERT_EQ(hosttest::Run(prepared, {"driver", "install"}).status, 0);
    ASSERT_EQ(hosttest::Run(prepared, {"printer", "add", "P1"}).status, 0);
    const std::vector<std::string> add = {"printer", "add", "P2"}, use = {"print", "P2", page, "-o", root_ + "/p.vdlx"};

    // The add and the use without a link.
    CopyRoot(prepared, work);
    ASSERT_EQ(hosttest::Run(work, add).status, 0);
    ASSERT_EQ(hosttest::Run(work, use).status, 0);
    const State whole = StateOf(work);
    ASSERT_TRUE(Contains(whole.shown, "VDLXSetupDone            REG_DWORD    1")) << whole.shown;

    size_t unfinished = 0;
    for (const fs::path& found : SettingsEntries(prepared)) {
        for (const Kind kind : KindsFor(found, false)) {
            CopyRoot(prepared, work);
            const Planted planted = Plant(work, fs::path(work) / found.lexically_relative(prepared), kind);
            SCOPED_TRACE(planted.link + " made " + KindName(kind));
            const hosttest::Result added = hosttest::Run(work, add);
            if (Refusals(work) == 0) {
                EXPECT_EQ(added.status, 0) << added.err;
                continue;
            }
            ++unfinished;
            EXPECT_EQ(added.status, 1);
            EXPECT_TRUE(Contains(added.err, planted.link)) << added.err;
            EXPECT_FALSE(Contains(added.out, "added")) << added.out;
            // The link goes; the next use finishes what the add left.
            Restore(prepared, work, planted.entry);
            const bool there = hosttest::Run(work, {"printer", "show", "P2"}).status == 0;
            if (!there) {
                EXPECT_EQ(hosttest::Run(work, add).status, 0);
            }
            const size_t told = Refusals(work);
            const hosttest::Result used = hosttest::Run(work, use);
            EXPECT_EQ(used.status, 0) << used.err;
            EXPECT_EQ(Refusals(work), told);
            EXPECT_TRUE(StateOf(work) == whole) << "the next use did not finish the set-up";
        }
    }
    EXPECT_GT(unfinished, 0u);
}

}  // namespace
