// Reads of the driver's settings folders made outside any hold (a print, a sheet, the
// settings module): every read the library offers holds the file's folder and judges
// the file, so that a link to another user's file, a second name of it or the folder
// itself a link is refused, counted and reported, and nothing of their file is read,
// even when the link is put there between the judging and the read. Files elsewhere
// (the driver folder's) are read as their paths lead.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/system/system.h"
#include "tests/common/printer_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPlain[] = "[P1]\r\nk=plain\r\nn=1\r\n[condition]\r\nConditionOption1_0=PlainOption\r\n";
constexpr char kSecret[] = "[P1]\r\nk=secret\r\nn=2\r\n[condition]\r\nConditionOption1_0=SecretOption\r\n";

// A read of the library and what it read of the file as text: "plain" or "secret" for
// a value, the bytes for a whole read, "" for nothing.
struct Read {
    const char* name;
    bool byName;  // reads a file outside the settings folders by its name, as it leads
    std::function<std::string(const std::u16string& file)> call;
};

std::string Marked(int n) { return n == 1 ? "plain" : n == 2 ? "secret" : ""; }

const std::vector<Read>& Reads() {
    static const std::vector<Read> reads = {
        {"CmnIniGetString", true,
         [](const std::u16string& f) {
             WCHAR value[64];
             CmnIniGetString(u"P1", u"k", u"", value, 64, f.c_str());
             return testkit::Utf8(value);
         }},
        {"CmnIniGetInt", true, [](const std::u16string& f) { return Marked(int(CmnIniGetInt(u"P1", u"n", 0, f.c_str()))); }},
        {"CmnIniGetSection", true,
         [](const std::u16string& f) {
             WCHAR text[256] = {};
             const DWORD n = CmnIniGetSection(u"P1", text, 256, f.c_str());
             return testkit::Utf8(std::u16string_view(text, n));
         }},
        {"CmnLoadIniImage", false,
         [](const std::u16string& f) {
             LPSTR image = CmnLoadIniImage(f.c_str(), 0);
             const std::string bytes = image ? image : "";
             CmnFreeIniImage(image);
             return bytes;
         }},
        {"CmnReadWholeFile", false,
         [](const std::u16string& f) {
             DWORD size = 0;
             LPSTR bytes = CmnReadWholeFile(f.c_str(), &size, 1u << 20);
             const std::string text = bytes ? std::string(bytes, size) : "";
             if (bytes) GlobalFree(bytes);
             return text;
         }},
        {"CmnCopyFile from it", false,
         [](const std::u16string& f) {
             const std::u16string copy = u"C:\\copies\\copy.ini";
             DeleteFileW(copy.c_str());
             if (!CmnCopyFile(f.c_str(), copy.c_str(), FALSE)) return std::string();
             WCHAR value[64];
             GetPrivateProfileStringW(u"P1", u"k", u"", value, 64, copy.c_str());
             return testkit::Utf8(value);
         }},
        {"CmnEvalFileRules", true,
         [](const std::u16string& f) {
             std::string named;
             CmnEvalFileRules(
                 f.c_str(),
                 [](LPCSTR name, void* data) {
                     *static_cast<std::string*>(data) += name;
                     return 0;
                 },
                 &named);
             return named;
         }},
    };
    return reads;
}

class SettingsReadsTest : public commontest::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        CmnForgetDriverFoldersForTest();
        CmnForgetReportedEntries();
        WriteFile(kPrivateFile, kSecret);
        WriteFile(kPrivateFolder + std::u16string(u"\\Durno.ini"), kSecret);
        MakeDirs(u"C:\\copies");
    }
    void TearDown() override {
        plattest::SetFileOperationHook(nullptr);
        CmnForgetDriverFoldersForTest();
        PrinterTest::TearDown();
    }

    // The driver's settings folders, as the library names them for a local printer, for
    // a printer of a server that names its own, for the driver's registry value and for
    // the user.
    std::vector<std::pair<std::string, std::u16string>> SettingsFolders() {
        std::vector<std::pair<std::string, std::u16string>> folders;
        WCHAR out[CMN_PATH_CCH] = {};
        HANDLE local = AddPrinter(u"Local");
        if (CmnGetCommonSettingsFolderForPrinter(out, CMN_PATH_CCH, local)) folders.push_back({"the common folder", out});
        MakeDirs(u"C:\\served");
        HANDLE served = AddPrinter(u"Shared", u"server");
        SetText(served, u"_VDLXDirectoryClient", u"C:\\served");
        if (CmnGetCommonSettingsFolderForPrinter(out, CMN_PATH_CCH, served))
            folders.push_back({"a served printer's folder", out});
        if (CmnGetUserSettingsFolder(out, CMN_PATH_CCH)) folders.push_back({"the user's folder", out});
        HKEY key = nullptr;
        const std::u16string named = u"D:\\Shared\\settings";
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\QUARN\\VdlxDrv", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"_VDLXDirectory", 0, REG_SZ, reinterpret_cast<const BYTE*>(named.c_str()),
                       DWORD((named.size() + 1) * 2));
        RegCloseKey(key);
        if (CmnGetCommonSettingsFolderForPrinter(out, CMN_PATH_CCH, local))
            folders.push_back({"the folder the registry names", out});
        EXPECT_EQ(folders.size(), 4u);
        return folders;
    }

    // What stands at the settings file's name (or its folder's).
    enum Plant { kPlainFile, kMissing, kLink, kSecondName, kFolderLink };
    void PlantAt(const std::u16string& folder, Plant plant) {
        const std::string host = Host(folder);
        fs::remove_all(host);
        fs::create_directories(fs::path(host).parent_path());
        switch (plant) {
        case kPlainFile: WriteFile(folder + u"\\Durno.ini", kPlain); break;
        case kMissing: MakeDirs(folder); break;
        case kLink:
            MakeDirs(folder);
            fs::create_symlink(Host(kPrivateFile), host + "/Durno.ini");
            break;
        case kSecondName:
            MakeDirs(folder);
            fs::create_hard_link(Host(kPrivateFile), host + "/Durno.ini");
            break;
        case kFolderLink: fs::create_directory_symlink(Host(kPrivateFolder), host); break;
        }
    }

    std::vector<std::string> Events() { return testkit::EventLogLines(root_); }

    static constexpr char16_t kPrivateFile[] = u"C:\\Users\\mallory\\private.ini";
    static constexpr char16_t kPrivateFolder[] = u"C:\\Users\\mallory\\settings";
};

// Each read of each settings folder, outside any hold, of a plain file, of no file, and
// of another user's file put there three ways: theirs is refused, counted and reported
// once, and nothing of it is read.
TEST_F(SettingsReadsTest, EveryReadOfASettingsFolderRefusesWhatAnotherUserPutThere) {
    const struct {
        const char* name;
        Plant plant;
    } plants[] = {{"a plain file", kPlainFile},
                  {"no file", kMissing},
                  {"a link to their private file", kLink},
                  {"a second name of it", kSecondName},
                  {"the folder a link to theirs", kFolderLink}};
    for (const auto& [where, folder] : SettingsFolders()) {
        for (const auto& plant : plants) {
            for (const Read& read : Reads()) {
                SCOPED_TRACE(std::string(read.name) + " in " + where + " of " + plant.name);
                PlantAt(folder, plant.plant);
                CmnForgetReportedEntries();
                const size_t events = Events().size();
                const DWORD refusals = CmnFileRefusals();
                const std::string got = read.call(folder + u"\\Durno.ini");
                EXPECT_EQ(got.find("ecret"), std::string::npos) << got;
                EXPECT_EQ(ReadFile(kPrivateFile), kSecret);
                if (plant.plant == kPlainFile || plant.plant == kMissing) {
                    EXPECT_EQ(got.find("lain") != std::string::npos, plant.plant == kPlainFile) << got;
                    EXPECT_EQ(CmnFileRefusals(), refusals);
                    EXPECT_EQ(Events().size(), events);
                } else {
                    EXPECT_EQ(got, "");
                    EXPECT_GT(CmnFileRefusals(), refusals);
                    EXPECT_EQ(Events().size(), events + 1);
                }
            }
        }
    }
}

// The driver folder is none of the settings folders: what an administrator put there
// is read as its path leads, links and all.
TEST_F(SettingsReadsTest, AFileOfTheDriverFolderIsReadAsItsPathLeads) {
    SettingsFolders();
    const std::u16string file = DriverFolder() + u"Linked.ini";
    fs::create_symlink(Host(kPrivateFile), Host(file));
    const DWORD refusals = CmnFileRefusals();
    for (const Read& read : Reads()) {
        // The whole-file reads judge every file they read, wherever it is.
        if (!read.byName) continue;
        SCOPED_TRACE(read.name);
        EXPECT_NE(read.call(file).find("ecret"), std::string::npos);
    }
    EXPECT_EQ(CmnFileRefusals(), refusals);
}

// Another user exchanges the settings file (or its folder) with theirs at one file
// operation of a read, each in turn, and puts it back at the next: whatever the read
// met, it never read their file. A file missing when it was judged is never read
// through a link put there afterwards.
TEST_F(SettingsReadsTest, ALinkPutThereAtAnyStepOfAReadIsNeverRead) {
    const std::u16string folder = SettingsFolders().front().second;
    const std::u16string file = folder + u"\\Durno.ini";
    const std::string hostFile = Host(file), hostFolder = Host(folder);
    auto under = [&](const std::u16string& path, const std::u16string& what) {
        return path.size() >= what.size() && lstrcmpiW(path.substr(0, what.size()).c_str(), what.c_str()) == 0;
    };
    const struct {
        const char* name;
        Plant before;
        const std::u16string& watched;
        std::function<void()> plant, giveUp;
    } kinds[] = {
        {"the file a link to theirs", kPlainFile, file,
         [&] {
             fs::rename(hostFile, hostFile + ".aside");
             fs::create_symlink(Host(kPrivateFile), hostFile);
         },
         [&] {
             fs::remove(hostFile);
             fs::rename(hostFile + ".aside", hostFile);
         }},
        {"the file a second name of theirs", kPlainFile, file,
         [&] {
             fs::rename(hostFile, hostFile + ".aside");
             fs::create_hard_link(Host(kPrivateFile), hostFile);
         },
         [&] {
             fs::remove(hostFile);
             fs::rename(hostFile + ".aside", hostFile);
         }},
        {"the folder a link to theirs", kPlainFile, folder,
         [&] {
             fs::rename(hostFolder, hostFolder + ".aside");
             fs::create_directory_symlink(Host(kPrivateFolder), hostFolder);
         },
         [&] {
             fs::remove(hostFolder);
             fs::rename(hostFolder + ".aside", hostFolder);
         }},
        {"no file, then a link to theirs", kMissing, file,
         [&] { fs::create_symlink(Host(kPrivateFile), hostFile); }, [&] { fs::remove(hostFile); }},
    };
    for (const auto& kind : kinds) {
        for (const Read& read : Reads()) {
            PlantAt(folder, kind.before);
            int operations = 0;
            plattest::SetFileOperationHook([&](const std::u16string& path) { operations += under(path, kind.watched); });
            read.call(file);
            plattest::SetFileOperationHook(nullptr);
            ASSERT_GT(operations, 0) << read.name;
            for (int n = 1; n <= operations; ++n) {
                SCOPED_TRACE(std::string(read.name) + ", " + kind.name + " at operation " + std::to_string(n));
                PlantAt(folder, kind.before);
                int seen = 0;
                bool planted = false;
                plattest::SetFileOperationHook([&](const std::u16string& path) {
                    if (!under(path, kind.watched)) return;
                    ++seen;
                    if (seen == n) kind.plant();
                    if (seen == n + 1) kind.giveUp();
                    planted = seen == n;
                });
                const std::string got = read.call(file);
                plattest::SetFileOperationHook(nullptr);
                if (planted) kind.giveUp();
                EXPECT_EQ(got.find("ecret"), std::string::npos) << got;
                EXPECT_EQ(ReadFile(kPrivateFile), kSecret);
            }
        }
    }
}

}  // namespace
