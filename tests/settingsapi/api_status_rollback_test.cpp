// Refused status sets whose handlers or steps write the settings INI at once: a set
// that answers failure leaves every stored file as it was, byte for byte.
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/settingsapi/job_status_fixture.h"
#include "data/item_ids.h"
#include "platform/testing.h"

namespace {

namespace fs = std::filesystem;
using apitest::RecN;
using apitest::StubbedStatus;

LONG RefuseVerify(SettingsContext*, DWORD, void*, BYTE*, DWORD) { return 0; }

// A set handler that writes the settings INI itself: a section added as the library's
// merges write one (the file replaced whole), a key changed and a key added.
LONG WriteIniAtOnce(SettingsContext* ctx, DWORD, void*, BYTE*, DWORD) {
    LPCWSTR ini = CmnGetSettingsIniPath(ctx);
    const char merged[] = "Added=1\r\n";
    CmnIniFileMergeSection(ctx, ini, u"Other", merged, DWORD(sizeof merged - 1));
    CmnIniWriteString(u"P1", u"wdmChapterMax", u"3", ini);
    CmnIniWriteString(u"P1", u"wdmChapterPage7", u"5", ini);
    return 1;
}

class RollbackTest : public apitest::JobStatusTest {
protected:
    void SetUp() override {
        JobStatusTest::SetUp();
        UseJobControl();
    }
    // Every file of the common settings folder with its bytes.
    std::map<std::string, std::string> StoredFiles() {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Host(u"C:\\_vdlx")))
            if (entry.is_regular_file()) files[entry.path().string()] = testkit::ReadHostFile(entry.path().string());
        return files;
    }
};

TEST_F(RollbackTest, ARefusedSetLeavesTheStoredFilesAsTheyWere) {
    // ChapterValue: switch at 4, operation at 8, first page at 20, kind at 24.
    RecN chapterWhileOff(40, 2);
    chapterWhileOff.at(4, 1).at(8, 1).at(20, 5).at(24, 1);
    // PrintMethodValue: method at 4, field flags at 8, user ID at 12.
    RecN method(484, 3);
    method.at(4, 2).at(8, 0x1).text(12, "user1");
    RecN on(32, 1);
    on.at(4, 1);
    const struct {
        const char* what;
        long id;
        RecN record;
        bool refuseVerify;  // the rules' answer stood in for: the check after the set refuses
        StatusSetHandler set = nullptr;  // none: the status's own
    } cases[] = {
        {"keys and a section written at once", 10, method, true, WriteIniAtOnce},
        // The chapter switch is closed to the model: the chapter is stored, then refused.
        {"chapter added while chapters stay off", 67, chapterWhileOff, false},
        {"print method", 10, method, true},
        {"job action", 30, on, true},
        {"preview printing", 57, on, true},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Open(), nullptr);
        StubbedStatus status(c.id);
        ASSERT_TRUE(status);
        if (c.refuseVerify) status->verify = RefuseVerify;
        if (c.set) status->set = c.set;
        const auto before = StoredFiles();
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(Refused(c.id, c.record.data()), API_ERROR_REFUSED);
        EXPECT_EQ(StoredFiles(), before);
        ApiCloseContext(ctx_);
        handles_.clear();
    }
}

// Another user of the machine exchanges what stands at the settings INI's name for one
// file operation of a refused set, at each operation in turn (its copy of the file, its
// own writes, its rollback): with a link to their private INI, a second name of it, a
// link to an empty file of theirs, or the settings folder with an empty folder. Nothing
// of their file is read into the settings INI, their file is not written, the settings
// INI keeps what it had, and a set that met the link says so (the link's error is the
// last error).
TEST_F(RollbackTest, AFileSwappedAtEachStepOfARefusedSetIsNeitherReadInNorWritten) {
    ASSERT_NE(Open(), nullptr);
    StubbedStatus status(10);
    ASSERT_TRUE(status);
    status->verify = RefuseVerify;
    status->set = WriteIniAtOnce;
    RecN method(484, 3);
    method.at(4, 2).at(8, 0x1).text(12, "user1");
    constexpr char16_t kPrivate[] = u"C:\\Users\\mallory\\private.ini";
    constexpr char16_t kEmpty[] = u"C:\\Users\\mallory\\empty.ini";
    const std::string secret = "[Secret]\r\nSecretKey=1234\r\n[P1]\r\nVdlxInstDone=0\r\n";
    WriteFile(kPrivate, secret);
    WriteFile(kEmpty, "");
    const std::u16string ini = persisttest::kSettingsIni, folder = u"C:\\_vdlx";
    const std::string host = Host(ini), hostFolder = Host(folder);
    const std::string original = ReadFile(ini);
    ASSERT_NE(original.find("[P1]"), std::string::npos);
    auto named = [](const std::u16string& path, const std::u16string& what) {
        return path.size() >= what.size() && lstrcmpiW(path.substr(0, what.size()).c_str(), what.c_str()) == 0 &&
               (path.size() == what.size() || path[what.size()] == u'\\');
    };
    const struct {
        const char* name;
        const std::u16string& watched;  // the operations counted: on the file, or in the folder
        std::function<void()> plant;
        std::function<void()> giveUp;  // the other user puts back what they moved aside
    } kinds[] = {
        {"a link to a private file", ini, [&] { fs::rename(host, host + ".aside"); fs::create_symlink(Host(kPrivate), host); },
         [&] {
             if (fs::is_symlink(host)) fs::rename(host + ".aside", host);
             fs::remove(host + ".aside");
         }},
        {"a second name of a private file", ini,
         [&] { fs::rename(host, host + ".aside"); fs::create_hard_link(Host(kPrivate), host); },
         [&] {
             std::error_code e;
             if (fs::equivalent(host, Host(kPrivate), e)) fs::rename(host + ".aside", host);
             fs::remove(host + ".aside");
         }},
        {"a link to an empty file", ini, [&] { fs::rename(host, host + ".aside"); fs::create_symlink(Host(kEmpty), host); },
         [&] {
             if (fs::is_symlink(host)) fs::rename(host + ".aside", host);
             fs::remove(host + ".aside");
         }},
        {"the folder swapped for an empty one", folder,
         [&] {
             fs::rename(hostFolder, hostFolder + ".aside");
             fs::create_directory(hostFolder);
         },
         [&] {
             fs::remove_all(hostFolder);
             fs::rename(hostFolder + ".aside", hostFolder);
         }},
    };
    int told = 0;
    for (const auto& kind : kinds) {
        int operations = 0;
        plattest::SetFileOperationHook([&](const std::u16string& path) { operations += named(path, kind.watched); });
        EXPECT_EQ(Refused(10, method.data()), API_ERROR_REFUSED);
        plattest::SetFileOperationHook(nullptr);
        ASSERT_EQ(ReadFile(ini), original);
        ASSERT_GT(operations, 2);
        for (int n = 1; n <= operations; ++n) {
            SCOPED_TRACE(std::string(kind.name) + ", at operation " + std::to_string(n));
            // Planted for one operation: at the next one the other user puts it back, as
            // a program exchanging the two again and again would.
            int seen = 0;
            bool planted = false;
            plattest::SetFileOperationHook([&](const std::u16string& path) {
                if (!named(path, kind.watched)) return;
                ++seen;
                if (seen == n) kind.plant();
                if (seen == n + 1) kind.giveUp();
                planted = seen == n;
            });
            SetLastError(0);
            EXPECT_EQ(ApiSetStatus(ctx_, 10, method.data(), nullptr, 0), -1);
            const DWORD error = GetLastError();
            plattest::SetFileOperationHook(nullptr);
            if (planted) kind.giveUp();
            EXPECT_EQ(ReadFile(kPrivate), secret);
            EXPECT_EQ(ReadFile(kEmpty), "");
            for (const auto& e : fs::recursive_directory_iterator(hostFolder)) {
                if (e.is_regular_file()) {
                    EXPECT_EQ(testkit::ReadHostFile(e.path().string()).find("SecretKey"), std::string::npos) << e.path();
                }
            }
            // Put back whole; or, where the rollback met the link and so said, left with
            // what the set wrote before it, nothing lost.
            const std::string now = ReadFile(ini);
            const bool link = error == ERROR_STOPPED_ON_SYMLINK || error == ERROR_CANT_RESOLVE_FILENAME;
            told += link;
            if (!link) {
                EXPECT_EQ(now, original) << error;
            } else {
                EXPECT_GE(now.size(), original.size()) << now;
                EXPECT_NE(now.find("[P1]\r\n"), std::string::npos) << now;
            }
            WriteFile(ini, original);
        }
    }
    // Some plants met the copy or the rollback, which said so.
    EXPECT_GT(told, 0);
}

}  // namespace
