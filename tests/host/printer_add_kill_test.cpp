// A printer whose add was ended by a kill at any moment is set up at its next use:
// after one print its settings files read as those of a printer whose add was not
// killed (the same keys in the same sections; their order and comments aside), or,
// when the kill came before the printer was there, as they were.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "tests/host/vdlx_run.h"

namespace {

namespace fs = std::filesystem;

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

class PrinterAddKillTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        base_ = root_ + "/base";
        fs::create_directories(base_);
        ASSERT_EQ(hosttest::Run(base_, {"driver", "install"}).status, 0);
        document_ = root_ + "/page.txt";
        std::ofstream(document_) << "a page\n";
    }

    // A fresh machine with the driver installed, as the base is.
    std::string Machine(const std::string& name) {
        const std::string machine = root_ + "/" + name;
        fs::copy(base_, machine, fs::copy_options::recursive);
        return machine;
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

    std::string base_, document_;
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

    std::mt19937 random(5);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string machine = Machine("killed" + std::to_string(round));
        const hosttest::Started add = hosttest::Start(machine, {"printer", "add", "P"});
        usleep(useconds_t(std::uniform_int_distribution<long>(0, took.count())(random)));
        kill(add.pid, SIGKILL);
        hosttest::Finish(add);
        if (!Print(machine)) {
            EXPECT_EQ(SettingsFiles(machine), before);
            continue;
        }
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
    }
}

}  // namespace
