// A printer whose add was ended by a kill at any moment is made whole at its next use:
// after one print its settings files read as those of a printer whose add was not
// killed (the same keys in the same sections; their order and comments aside), and
// the spooler holds for it the same printer data and the same DEVMODE; or, when the
// kill came before the printer was there, everything is as it was. Besides the kills at
// random moments, one add is killed the moment its settings INI first names a
// settings-file version, the mark by which a later use takes the INI as seeded. More
// rounds: scripts/add_kill_rounds.sh.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "tests/host/vdlx_run.h"

namespace {

namespace fs = std::filesystem;

// PRINTER_STATUS_INITIALIZING: the spooler's mark of a printer whose add has not ended.
constexpr int64_t kStatusInitializing = 0x00008000;

// The files of the printers' settings (the settings folder and the model registration),
// each as its sections read: the keys of each section by name, in no order.
using Files = std::map<std::string, std::map<std::string, std::map<std::string, std::string>>>;

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::map<std::string, std::map<std::string, std::string>> Sections(const std::string& bytes) {
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::istringstream in(bytes);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            section = Lower(line.substr(1, line.find(']') - 1));
            sections[section];
        } else if (size_t eq = line.find('='); eq != std::string::npos) {
            sections[section][Lower(line.substr(0, eq))] = line.substr(eq + 1);
        } else if (!line.empty() && line[0] != ';') {
            sections[section]["<line> " + line];
        }
    }
    return sections;
}

// What the spooler holds for printer "P": its status, its DEVMODE and every printer
// datum ("key\\name" to type and bytes); empty when there is no such printer.
struct SpoolerPart {
    bool listed = false;
    int64_t status = 0;
    std::string devmode;
    std::map<std::string, std::pair<int64_t, std::string>> data;
    bool operator==(const SpoolerPart&) const = default;
};

SpoolerPart SpoolerPartOf(const std::string& machine) {
    SpoolerPart part;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((machine + "/system.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return part;
    }
    sqlite3_busy_timeout(db, 10000);
    auto blob = [](sqlite3_stmt* q, int col) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(q, col));
        return bytes ? std::string(bytes, size_t(sqlite3_column_bytes(q, col))) : std::string();
    };
    sqlite3_stmt* q = nullptr;
    int64_t id = 0;
    if (sqlite3_prepare_v2(db, "SELECT id, status, devmode FROM spl_printer WHERE fold = 'P'", -1, &q, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW) {
        part.listed = true;
        id = sqlite3_column_int64(q, 0);
        part.status = sqlite3_column_int64(q, 1);
        part.devmode = blob(q, 2);
    }
    sqlite3_finalize(q);
    if (part.listed &&
        sqlite3_prepare_v2(db, "SELECT key, name, type, data FROM spl_data WHERE printer = ?1", -1, &q, nullptr) ==
            SQLITE_OK) {
        sqlite3_bind_int64(q, 1, id);
        while (sqlite3_step(q) == SQLITE_ROW) {
            const std::string name = blob(q, 0) + "\\" + blob(q, 1);
            part.data[name] = {sqlite3_column_int64(q, 2), blob(q, 3)};
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return part;
}

class PrinterAddKillTest : public hosttest::MachineCopiesTest {
protected:
    void SetUp() override {
        MachineCopiesTest::SetUp();
        document_ = root_ + "/page.txt";
        std::ofstream(document_) << "a page\n";
    }
    static Files SettingsFiles(const std::string& machine) {
        Files files;
        const fs::path folder = machine + "/drive_c/_vdlx";
        if (fs::exists(folder)) {
            for (const auto& e : fs::recursive_directory_iterator(folder))
                if (e.is_regular_file())
                    files[fs::relative(e.path(), folder).string()] = Sections(testkit::ReadHostFile(e.path().string()));
        }
        const std::string models = machine + "/drive_c/Windows/system32/hovik.ini";
        if (fs::exists(models)) files["hovik.ini"] = Sections(testkit::ReadHostFile(models));
        return files;
    }
    static bool Listed(const std::string& machine) {
        return hosttest::Contains(hosttest::Run(machine, {"printer", "list"}).out, " P ");
    }
    // One print; false when it failed because there is no such printer.
    bool Print(const std::string& machine) {
        auto r = hosttest::Run(machine, {"print", "P", document_, "-o", machine + "/out.vdlx"});
        if (r.status != 0 && !Listed(machine)) return false;
        EXPECT_EQ(r.status, 0) << r.err;
        return true;
    }
    // Kills the add the moment the settings INI's language section first names a
    // settings-file version; false when the add ended before that.
    static bool KillAtVersionMark(const hosttest::Started& add, const std::string& machine) {
        const std::string ini = machine + "/drive_c/_vdlx/Durno.ini";
        return hosttest::KillWhen(add, [&] {
            const auto sections = Sections(testkit::ReadHostFile(ini));
            const auto language = sections.find("us");
            return language != sections.end() && language->second.count("qstversion") != 0;
        });
    }

    std::string document_;
};

TEST_F(PrinterAddKillTest, APrinterWhoseAddWasKilledIsSetUpAtItsNextUse) {
    const Files before = SettingsFiles(base_);
    // The add that was not killed, and how long it took.
    const std::string whole = Machine("whole");
    const auto start = std::chrono::steady_clock::now();
    auto r = hosttest::Run(whole, {"printer", "add", "P"});
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(Print(whole));
    const Files added = SettingsFiles(whole);
    ASSERT_NE(added, before);
    const SpoolerPart spooled = SpoolerPartOf(whole);
    ASSERT_TRUE(spooled.listed);
    ASSERT_GT(spooled.devmode.size(), sizeof(DEVMODEW));
    ASSERT_TRUE(spooled.data.count("PrinterDriverData\\HelpFileName"));

    // A killed add's machine after its next use, against the add that was not killed:
    // false when the printer was not there.
    int finished = 0, absent = 0;
    auto check = [&](const std::string& machine) {
        const bool interrupted = (SpoolerPartOf(machine).status & kStatusInitializing) != 0;
        if (!Print(machine)) {
            EXPECT_EQ(SettingsFiles(machine), before);
            EXPECT_FALSE(SpoolerPartOf(machine).listed);
            ++absent;
            fs::remove_all(machine);
            return false;
        }
        finished += interrupted;
        const SpoolerPart part = SpoolerPartOf(machine);
        EXPECT_EQ(part.status, spooled.status);
        EXPECT_TRUE(part.devmode == spooled.devmode)
            << "the stored DEVMODE differs (" << part.devmode.size() << " bytes)";
        for (const auto& [name, value] : spooled.data) {
            auto found = part.data.find(name);
            if (found == part.data.end())
                ADD_FAILURE() << "printer data " << name << " is missing";
            else
                EXPECT_TRUE(found->second == value) << "printer data " << name << " differs";
        }
        for (const auto& [name, value] : part.data) EXPECT_TRUE(spooled.data.count(name)) << name << " is not added";
        const Files now = SettingsFiles(machine);
        for (const auto& [name, sections] : added) {
            auto found = now.find(name);
            if (found == now.end()) {
                ADD_FAILURE() << name << " is missing";
                continue;
            }
            for (const auto& [section, keys] : sections) {
                auto same = found->second.find(section);
                if (same == found->second.end()) {
                    ADD_FAILURE() << name << " lacks [" << section << "]";
                } else {
                    EXPECT_EQ(same->second, keys) << name << " [" << section << "]";
                }
            }
            for (const auto& [section, keys] : found->second)
                EXPECT_TRUE(sections.count(section)) << name << " has [" << section << "] of its own";
        }
        for (const auto& [name, sections] : now) EXPECT_TRUE(added.count(name)) << name << " is not made by an add";
        if (!HasFailure()) fs::remove_all(machine);
        return true;
    };

    // Killed while the settings INI is seeded: its version is written, its switches
    // may not be yet.
    {
        SCOPED_TRACE("killed at the settings-file version");
        const std::string machine = Machine("killed-at-version");
        const hosttest::Started add = hosttest::Start(machine, {"printer", "add", "P"});
        const bool killed = KillAtVersionMark(add, machine);
        hosttest::Finish(add);
        EXPECT_TRUE(killed) << "the add ended before its settings INI named a version";
        EXPECT_TRUE(check(machine)) << "the printer was not there";
    }

    // A few rounds here; scripts/add_kill_rounds.sh asks for many.
    const char* asked = getenv("VDLX_ADD_KILL_ROUNDS");
    const int rounds = asked && atoi(asked) > 0 ? atoi(asked) : 4;
    std::mt19937 random(asked ? unsigned(time(nullptr)) : 5u);
    finished = absent = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string machine = Machine("killed" + std::to_string(round));
        const hosttest::Started add = hosttest::Start(machine, {"printer", "add", "P"});
        usleep(useconds_t(std::uniform_int_distribution<long>(0, took.count())(random)));
        kill(add.pid, SIGKILL);
        hosttest::Finish(add);
        check(machine);
    }
    printf("%d adds killed: %d before the printer was there, %d finished at the next use, %d whole already\n", rounds,
           absent, finished, rounds - absent - finished);
}

}  // namespace
