// Saves of several users at the same moment: eight property sheets save a favourite,
// or make a new stamp, at once, and every one of them is kept under a place of its own.
#include <filesystem>
#include <set>

#include "tests/host/vdlx_run.h"

namespace {

constexpr char kPrinter[] = "Shared";
constexpr int kWriters = 8;
// The stamps every demo printer starts with; a new stamp comes after them.
constexpr int kFixedStamps = 5;

class ConcurrentSavesTest : public hosttest::PrinterTest {
protected:
    ConcurrentSavesTest() : PrinterTest({kPrinter}) {}

    // A value of a settings file given by its Windows path ("" when there is none).
    static std::string Value(const std::u16string& file, const std::string& section, const std::string& key) {
        WCHAR out[1025] = {};
        GetPrivateProfileStringW(testkit::Utf16(section).c_str(), testkit::Utf16(key).c_str(), u"", out, 1025,
                                 file.c_str());
        return testkit::Utf8(out);
    }
    // A value of the settings INI that holds the printer's lists.
    std::string Ini(const std::string& section, const std::string& key) {
        for (const auto& entry : std::filesystem::directory_iterator(Host(u"C:\\_vdlx"))) {
            if (entry.path().extension() != ".ini") continue;
            std::string value = Value(u"C:\\_vdlx\\" + testkit::Utf16(entry.path().filename().string()), section, key);
            if (!value.empty()) return value;
        }
        return "";
    }
    // Runs the actions in kWriters sheets at once, "%" in an action replaced by the
    // sheet's number; every run must end well.
    void RunAtOnce(const std::vector<std::string>& actions) {
        std::vector<hosttest::Started> runs;
        for (int i = 0; i < kWriters; ++i) {
            std::vector<std::string> args = {"properties", kPrinter};
            for (std::string a : actions) {
                if (size_t at = a.find('%'); at != std::string::npos) a.replace(at, 1, std::to_string(i));
                args.push_back(a);
            }
            runs.push_back(hosttest::Start(root_, args));
        }
        for (const auto& run : runs) {
            auto r = hosttest::Finish(run);
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
    static std::set<std::string> Expected(const std::string& prefix) {
        std::set<std::string> names;
        for (int i = 0; i < kWriters; ++i) names.insert(prefix + std::to_string(i));
        return names;
    }
};

TEST_F(ConcurrentSavesTest, EightFavouritesSavedAtOnceAreAllKeptEachInAFileOfItsOwn) {
    RunAtOnce({"--page", "1001", "--click", "QDV_IDC_PRESET_BUTTON_CHANGE", "--click", "11111", "--type",
               "QDV_wdmPresetName=Fav%", "--ok", "--ok"});
    // The default favourite of the printer's set-up, then the eight.
    ASSERT_EQ(Ini(kPrinter, "Count"), std::to_string(1 + kWriters));
    std::set<std::string> names, files;
    for (int slot = 1; slot <= kWriters; ++slot) {
        const std::string key = "PresetList" + std::to_string(slot);
        const std::string name = Ini(kPrinter, key + "Name"), file = Ini(kPrinter, key);
        names.insert(name);
        files.insert(file);
        // The file the entry names holds that favourite's own settings.
        EXPECT_EQ(Value(testkit::Utf16(file), kPrinter, "wdmPresetName"), name) << key << " = " << file;
    }
    EXPECT_EQ(names, Expected("Fav"));
    EXPECT_EQ(files.size(), size_t(kWriters)) << "two favourites share a file";
}

TEST_F(ConcurrentSavesTest, EightStampsMadeAtOnceAreAllKept) {
    RunAtOnce({"--page", "1003", "--click", "QDV_IDC_EDIT_BUTTON_CHARSTAMP", "--type", "QDV_wdmWmCharName=S%",
               "--type", "QDV_wdmWmChar=S%", "--ok", "--ok"});
    ASSERT_EQ(Ini("us", "StampCount"), std::to_string(kFixedStamps + kWriters));
    std::set<std::string> names;
    for (int n = kFixedStamps; n < kFixedStamps + kWriters; ++n) {
        const std::string section = "Stamp" + std::to_string(n) + "us";
        const std::string name = Ini(section, "wdmWmCharName");
        names.insert(name);
        EXPECT_EQ(Ini(section, "wdmWmChar"), name) << section;
    }
    EXPECT_EQ(names, Expected("S"));
}

}  // namespace
