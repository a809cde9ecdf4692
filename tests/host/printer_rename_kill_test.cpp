// A printer rename ended by a kill at any moment loses nothing: the printer keeps its
// old name, or, renamed, shows a user who may not change it the favourites it had and
// keeps one that user saves then, and an administrator's next use finishes the rename
// with every favourite listed and nothing left under the old name. One kill at a chosen
// moment and one at random here; scripts/rename_kill_rounds.sh asks for many.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>

#include "tests/host/vdlx_run.h"

namespace {

namespace fs = std::filesystem;

using hosttest::Contains;

// The "Basic" page's favourites: the selector's line and its entries.
std::string Favourites(const std::string& listed) {
    const size_t at = listed.find("QDV_qdmPresetNo");
    if (at == std::string::npos) return "(no selector) " + listed;
    const size_t entries = listed.find('\n', listed.find('\n', at) + 1);
    return listed.substr(at, entries == std::string::npos ? std::string::npos : entries - at);
}

class PrinterRenameKillTest : public hosttest::MachineCopiesTest {
protected:
    void SetUp() override {
        MachineCopiesTest::SetUp();
        ASSERT_EQ(hosttest::Run(base_, {"printer", "add", "P"}).status, 0);
        ASSERT_EQ(SaveFavourite(base_, "P", "Mine", {}).status, 0);
    }
    static hosttest::Result SaveFavourite(const std::string& machine, const std::string& printer,
                                          const std::string& name, const std::map<std::string, std::string>& env) {
        return hosttest::Run(machine,
                             {"properties", printer, "--page", "1002", "--pick", "Paper size=A5", "--click", "Save",
                              "--type", "2452=" + name, "--ok", "--ok"},
                             env);
    }
    static std::string Listed(const std::string& machine, const std::string& printer,
                              const std::map<std::string, std::string>& env = {}) {
        auto r = hosttest::Run(machine, {"properties", printer, "--page", "1002", "--list"}, env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(Contains(r.out, "message box")) << r.out;
        return Favourites(r.out);
    }
    // The files of the machine's settings folder that keep a section of the printer "P".
    static std::string FilesKeepingP(const std::string& machine) {
        std::string files;
        for (const auto& e : fs::recursive_directory_iterator(machine + "/drive_c/_vdlx"))
            if (e.is_regular_file() && Contains(testkit::ReadHostFile(e.path().string()), "[P]\r\n"))
                files += e.path().filename().string() + " ";
        return files;
    }
};

TEST_F(PrinterRenameKillTest, ARenameKilledAtAnyMomentLosesNothing) {
    const std::string before = Listed(base_, "P");
    ASSERT_TRUE(Contains(before, "value \"Mine\"\n    entries: \"Standard\", \"Mine\"")) << before;
    const std::string whole = Machine("whole");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(hosttest::Run(whole, {"printer", "rename", "P", "R2"}).status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    fs::remove_all(whole);

    const std::map<std::string, std::string> user = {{"VDLX_ADMIN", "0"}};
    int kept = 0, unfinished = 0, finished = 0;
    // The machine after a killed rename, checked through its next uses.
    auto check = [&](const std::string& machine) {
        if (Contains(hosttest::Run(machine, {"printer", "list"}).out, " P ")) {
            // Killed before the spooler renamed it: the printer is as it was.
            EXPECT_EQ(Listed(machine, "P"), before);
            ++kept;
            fs::remove_all(machine);
            return;
        }
        const std::string stored = hosttest::Run(machine, {"printer", "show", "R2"}).out;
        ++(Contains(stored, "VDLXPrinterName          REG_SZ       \"P\"") ? unfinished : finished);
        EXPECT_EQ(Listed(machine, "R2", user), before);
        auto r = SaveFavourite(machine, "R2", "Later", user);
        EXPECT_EQ(r.status, 0) << r.err;
        r = hosttest::Run(machine, {"properties", "R2", "--device", "--ok"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Contains(hosttest::Run(machine, {"printer", "show", "R2"}).out,
                             "VDLXPrinterName          REG_SZ       \"R2\""));
        EXPECT_TRUE(Contains(Listed(machine, "R2"), "entries: \"Standard\", \"Mine\", \"Later\""));
        EXPECT_EQ(FilesKeepingP(machine), "");
        if (!HasFailure()) fs::remove_all(machine);
    };

    // Killed the moment the settings INI names the printer anew, while its other files
    // still keep the old name.
    {
        SCOPED_TRACE("killed once the settings INI was carried");
        const std::string machine = Machine("killed-carrying");
        const std::string ini = machine + "/drive_c/_vdlx/Durno.ini";
        const hosttest::Started rename = hosttest::Start(machine, {"printer", "rename", "P", "R2"});
        const bool killed = hosttest::KillWhen(rename, [&] { return Contains(testkit::ReadHostFile(ini), "[R2]\r\n"); });
        hosttest::Finish(rename);
        EXPECT_TRUE(killed) << "the rename ended before the settings INI named the printer anew";
        check(machine);
        printf("killed once the settings INI was carried: %s\n", unfinished ? "unfinished" : "finished");
    }

    const char* asked = getenv("VDLX_RENAME_KILL_ROUNDS");
    const int rounds = asked && atoi(asked) > 0 ? atoi(asked) : 1;
    std::mt19937 random(asked ? unsigned(time(nullptr)) : 7u);
    kept = unfinished = finished = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string machine = Machine("killed" + std::to_string(round));
        const hosttest::Started rename = hosttest::Start(machine, {"printer", "rename", "P", "R2"});
        usleep(useconds_t(std::uniform_int_distribution<long>(0, took.count())(random)));
        kill(rename.pid, SIGKILL);
        hosttest::Finish(rename);
        check(machine);
    }
    printf("%d renames killed: %d before the spooler renamed the printer, %d unfinished, %d finished\n", rounds,
           kept, unfinished, finished);
}

}  // namespace
