// A save through the settings-file dialog killed at any moment: each file the save
// writes (the chosen settings file, its list file, the package's files and the
// template text) is found as it was or whole and new, never in part.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "common/persist/persist.h"
#include "ui/setup/inst_install.h"
#include "data/dialog_ids.h"
#include "tests/ui/page_fixture.h"
#include "ui/engine/ui_launcher.h"

namespace {

constexpr char16_t kFolder[] = u"C:\\u";
constexpr char16_t kChosen[] = u"C:\\u\\MySet.qst";
constexpr char16_t kList[] = u"C:\\u\\MySet.lst";
constexpr char16_t kPackages[] = u"C:\\_vdlx\\vdlx";

// A file's bytes, none for a missing file.
using Bytes = std::optional<std::string>;

// The files of one save that are replaced in place.
struct Files {
    Bytes chosen, list, text;
};

class SettingsFileSaveTest : public uitest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        plattest::SetLocalTime(SYSTEMTIME{2024, 3, 2, 5, 10, 20, 30, 0});
        MakeDirs(kFolder);
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
        WCHAR text[CMN_PATH_CCH];
        ASSERT_TRUE(InstBuildTemplatePath(text, ctx_)[0]);
        text_ = text;
    }

    Bytes Read(const std::u16string& file) const {
        if (!Exists(file)) return std::nullopt;
        return ReadFile(file);
    }
    void Put(const std::u16string& file, const Bytes& bytes) const {
        DeleteFileW(file.c_str());
        if (bytes) WriteFile(file, *bytes);
    }
    Files Now() const { return {Read(kChosen), Read(kList), Read(text_)}; }
    void Restore(const Files& f) const {
        Put(kChosen, f.chosen);
        Put(kList, f.list);
        Put(text_, f.text);
    }

    // One save in a forked child, killed after delay unless it is negative; how long it
    // ran.
    std::chrono::microseconds Save(std::chrono::microseconds delay) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = testkit::Spawn(
            [this] { return UiRunFileDialogAction(ctx_, DLGID_FILESAVE, UI_FILE_SAVE, kChosen) == 1 ? 0 : 1; });
        if (delay.count() >= 0) {
            usleep(useconds_t(delay.count()));
            kill(pid, SIGKILL);
            testkit::ExitStatus(pid);
        } else {
            EXPECT_EQ(testkit::ExitStatus(pid), 0) << "the save failed";
        }
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }

    // The files of a folder, by name.
    std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder) const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            files[e.path().filename().string()] = testkit::ReadHostFile(e.path().string());
        return files;
    }
    // The package folders (staging folders left out) with their files.
    std::map<std::string, std::map<std::string, std::string>> Packages() const {
        std::map<std::string, std::map<std::string, std::string>> packages;
        if (!Exists(kPackages)) return packages;
        for (const auto& e : std::filesystem::directory_iterator(Host(kPackages))) {
            const std::string name = e.path().filename().string();
            if (name.rfind("~vdlx", 0) != 0) packages[name] = FilesIn(e.path());
        }
        return packages;
    }
    // The files of a package by name and size, for a message.
    static std::string Sizes(const std::map<std::string, std::string>& files) {
        std::string text;
        for (const auto& [name, bytes] : files) text += name + ":" + std::to_string(bytes.size()) + " ";
        return text;
    }
    // The names of the staged files and folders of a folder.
    std::vector<std::string> Staged(const std::u16string& folder) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Host(folder))) {
            const std::string name = e.path().filename().string();
            if (name.rfind("~vdlx", 0) == 0) names.push_back(name);
        }
        return names;
    }
    // The package folder a list file names.
    static std::string ListedFolder(const std::string& list) {
        const std::string key = "DefaultQst=C:\\_vdlx\\vdlx\\";
        size_t at = list.find(key);
        if (at == std::string::npos) return "";
        at += key.size();
        return list.substr(at, list.find('\\', at) - at);
    }

    SettingsContext* ctx_ = nullptr;
    std::u16string text_;
};

TEST_F(SettingsFileSaveTest, ASaveKilledAtAnyMomentLeavesEachFileAsItWasOrWholeAndNew) {
    // Nothing there yet, and files of an earlier save of another driver.
    const Files before[] = {
        {},
        {"[Other]\r\nx=1\r\n[ScenarioInstallData]\r\nDriverType=OLD\r\nDrvInst=Old\r\n[VDLX Demo Printer]\r\n"
         "QstVersion=1\r\nqdmTonerSave=0\r\n",
         "[ScenarioInstallData]\r\nQUARNVDLXDriverFileList=1\r\nDefaultQst=C:\\old\\Q0000001.qsb\r\n",
         "old line\r\n[VDLXPrnSection]\r\nold=1\r\n"},
    };
    Files after[2];
    std::chrono::microseconds took[2];
    for (int v = 0; v < 2; ++v) {
        Restore(before[v]);
        took[v] = Save(std::chrono::microseconds(-1));
        after[v] = Now();
        ASSERT_TRUE(after[v].chosen && after[v].list && after[v].text);
        EXPECT_NE(after[v].chosen, before[v].chosen);
        EXPECT_NE(after[v].text, before[v].text);
    }
    const auto packages = Packages();
    ASSERT_EQ(packages.size(), 2u);
    const std::string referenceFolder = ListedFolder(*after[0].list);
    const std::string listedFolder[2] = {referenceFolder, ListedFolder(*after[1].list)};
    ASSERT_EQ(packages.count(referenceFolder), 1u) << *after[0].list;
    const auto package = packages.at(referenceFolder);
    ASSERT_FALSE(package.empty());

    std::mt19937 random(11);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int v = round % 2;
        Restore(before[v]);
        Save(std::chrono::microseconds(std::uniform_int_distribution<long>(0, took[v].count())(random)));
        const Files now = Now();
        EXPECT_TRUE(now.chosen == before[v].chosen || now.chosen == after[v].chosen)
            << "the settings file has " << now.chosen.value_or("").size() << " bytes";
        EXPECT_TRUE(now.text == before[v].text || now.text == after[v].text)
            << "the template text has " << now.text.value_or("").size() << " bytes";
        if (now.list != before[v].list) {
            // The new list names a package folder of its own, whole.
            ASSERT_TRUE(now.list.has_value());
            const std::string folder = ListedFolder(*now.list);
            std::string expected = *after[v].list;
            for (size_t at = 0; (at = expected.find(listedFolder[v], at)) != std::string::npos; at += folder.size())
                expected.replace(at, listedFolder[v].size(), folder);
            EXPECT_EQ(*now.list, expected);
            EXPECT_EQ(Packages().count(folder), 1u) << folder;
        }
        for (const auto& [name, files] : Packages()) EXPECT_TRUE(files == package) << name << " " << Sizes(files);
    }
    // The staged files and folders the kills left go with the next save.
    Save(std::chrono::microseconds(-1));
    EXPECT_EQ(Staged(kFolder), std::vector<std::string>{});
    EXPECT_EQ(Staged(kPackages), std::vector<std::string>{});
}

}  // namespace
