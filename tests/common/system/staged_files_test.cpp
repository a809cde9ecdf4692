// Staged files: a rewrite of a settings file or of the model cache writes its new
// content under a staging name beside the target, puts it on disk and renames it
// over the target written through. The staged file of a writer that was killed on
// the way is removed by the next write into its folder; that of a writer that
// still runs stays.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/system/cmn_whole_files.h"
#include "tests/common/printer_fixture.h"

namespace {

constexpr char16_t kFolder[] = u"C:\\_vdlx";
constexpr char16_t kFile[] = u"C:\\_vdlx\\set.ini";

class StagedFilesTest : public commontest::PrinterTest {
protected:
    void SetUp() override {
        PrinterTest::SetUp();
        MakeDirs(kFolder);
    }
    // The names in a folder that are not the given ones.
    std::vector<std::string> Others(const std::u16string& folder, const std::vector<std::string>& known) {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(Host(folder))) {
            std::string name = e.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
        }
        return out;
    }
    // A forked writer that makes a staged file for target, tells its name and waits
    // to be told to end; killed, it leaves the file behind.
    struct Writer {
        int ready[2] = {-1, -1}, go[2] = {-1, -1};
        pid_t pid = -1;
        std::u16string staged;
        explicit Writer(const std::u16string& target) {
            if (pipe(ready) != 0 || pipe(go) != 0) return;
            pid = testkit::Spawn([&] {
                close(ready[0]);
                close(go[1]);
                WCHAR path[CMN_PATH_CCH];
                HANDLE h = CmnCreateStagedFile(target.c_str(), path, CMN_PATH_CCH);
                if (h == INVALID_HANDLE_VALUE) return 1;
                DWORD written = 0;
                ::WriteFile(h, "half", 4, &written, nullptr);
                std::u16string name(path);
                if (write(ready[1], name.data(), name.size() * 2) != ssize_t(name.size() * 2)) return 2;
                close(ready[1]);
                char c;
                return read(go[0], &c, 1) >= 0 ? 0 : 3;
            });
            close(ready[1]);
            close(go[0]);
            char16_t buffer[CMN_PATH_CCH] = {};
            ssize_t n = read(ready[0], buffer, sizeof buffer);
            if (n > 0) staged.assign(buffer, size_t(n) / 2);
            close(ready[0]);
        }
        void Kill() {
            kill(pid, SIGKILL);
            testkit::ExitStatus(pid);
            close(go[1]);
        }
        int End() {
            close(go[1]);
            return testkit::ExitStatus(pid);
        }
    };
};

TEST_F(StagedFilesTest, AStagedFileOfAKilledWriterIsRemovedByTheNextRewriteInItsFolder) {
    WriteFile(kFile, "[S]\r\na=1\r\n");
    WriteFile(u"C:\\_vdlx\\~vdlxnotmine.tmp", "x");  // not a staging name
    Writer killed(kFile);
    ASSERT_FALSE(killed.staged.empty());
    ASSERT_TRUE(Exists(killed.staged));
    EXPECT_EQ(killed.staged.substr(0, 14), u"C:\\_vdlx\\~vdlx");
    killed.Kill();
    ASSERT_TRUE(Exists(killed.staged));

    ASSERT_TRUE(CmnIniFileReplaceSection(nullptr, kFile, u"S", "[S]\r\na=2\r\n", 10));
    EXPECT_FALSE(Exists(killed.staged));
    EXPECT_EQ(Others(kFolder, {"set.ini"}), std::vector<std::string>{"~vdlxnotmine.tmp"});
    EXPECT_EQ(ReadFile(kFile), "[S]\r\na=2\r\n");
}

TEST_F(StagedFilesTest, AStagedFileOfARunningWriterStaysUntilItsWriterEnds) {
    WriteFile(kFile, "[S]\r\na=1\r\n");
    Writer running(kFile);
    ASSERT_FALSE(running.staged.empty());
    ASSERT_TRUE(CmnIniFileReplaceSection(nullptr, kFile, u"S", "[S]\r\na=2\r\n", 10));
    EXPECT_TRUE(Exists(running.staged));
    EXPECT_EQ(CmnSweepStagedFiles(kFolder), 0u);
    EXPECT_TRUE(Exists(running.staged));
    // Its writer ended without putting it in place: the sweep takes it.
    EXPECT_EQ(running.End(), 0);
    EXPECT_EQ(CmnSweepStagedFiles(u"C:\\_vdlx\\"), 1u);
    EXPECT_FALSE(Exists(running.staged));
    EXPECT_EQ(Others(kFolder, {"set.ini"}), std::vector<std::string>{});
}

TEST_F(StagedFilesTest, TheModelCacheIsWrittenThroughAStagedFileToo) {
    std::u16string model = DriverFolder() + u"VDLXDEMO.VDM", cache = DriverFolder() + u"VDLXDEMO.BCS";
    WriteFile(model, testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
    DeleteFileW(cache.c_str());
    Writer killed(cache);
    ASSERT_FALSE(killed.staged.empty());
    killed.Kill();
    MdlFreeModelCache();
    ASSERT_NE(MdlFetchModelImage(model.c_str(), u"7.60"), nullptr);
    MdlFreeModelCache();
    EXPECT_FALSE(Exists(killed.staged));
    EXPECT_TRUE(Exists(cache));
    for (auto& e : std::filesystem::directory_iterator(Host(DriverFolder()))) {
        EXPECT_EQ(e.path().filename().string().find('~'), std::string::npos) << e.path();
    }
}

// A staged copy takes a run of writes: the file stays as it was until the copy is put
// in its place whole, and a copy that is not put in place goes.
TEST_F(StagedFilesTest, AStagedCopyReplacesItsFileOnlyWhenCommitted) {
    const struct {
        const char* name;
        const char* old;  // null: no file
        bool commit;
        const char* failing;  // a call that fails in Commit
    } cases[] = {
        {"kept", "[S]\r\na=1\r\n", true, nullptr},
        {"new", nullptr, true, nullptr},
        {"dropped", "[S]\r\na=1\r\n", false, nullptr},
        {"dropped new", nullptr, false, nullptr},
        {"refused", "[S]\r\na=1\r\n", true, "MoveFileExW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileW(kFile);
        if (c.old) WriteFile(kFile, c.old);
        {
            CmnStagedCopy copy(kFile);
            const std::u16string path = copy.Path();
            ASSERT_NE(path, kFile);
            EXPECT_EQ(path.substr(0, 14), u"C:\\_vdlx\\~vdlx");
            // The copy starts from the file's bytes.
            EXPECT_EQ(ReadFile(path), c.old ? c.old : "");
            ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", path.c_str()));
            ASSERT_TRUE(WritePrivateProfileStringW(u"T", u"c", u"3", path.c_str()));
            EXPECT_EQ(Exists(kFile), c.old != nullptr);
            if (c.old) {
                EXPECT_EQ(ReadFile(kFile), c.old);
            }
            if (c.commit) {
                if (c.failing) plattest::FailCall(c.failing, ERROR_ACCESS_DENIED);
                EXPECT_EQ(copy.Commit(), c.failing == nullptr);
                if (c.failing) {
                    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
                }
                plattest::ClearFailedCalls();
            }
        }
        const bool placed = c.commit && !c.failing;
        if (placed) {
            EXPECT_EQ(ReadFile(kFile), std::string(c.old ? c.old : "") + (c.old ? "b=2\r\n" : "[S]\r\nb=2\r\n") +
                                           "[T]\r\nc=3\r\n");
        } else {
            EXPECT_EQ(Exists(kFile), c.old != nullptr);
            if (c.old) {
                EXPECT_EQ(ReadFile(kFile), c.old);
            }
        }
        EXPECT_EQ(Others(kFolder, {"set.ini"}), std::vector<std::string>{});
    }
    // Where no copy can be made the writes go to the file itself, and meet there what
    // they meet: a missing folder.
    CmnStagedCopy nowhere(u"C:\\missing\\set.ini");
    EXPECT_EQ(std::u16string(nowhere.Path()), u"C:\\missing\\set.ini");
    EXPECT_TRUE(nowhere.Commit());
}

// A staged folder of a killed writer goes with everything in it when the next staged
// folder is made beside it; that of a writer that runs stays.
TEST_F(StagedFilesTest, AStagedFolderOfAKilledWriterIsRemovedWhenTheNextIsMade) {
    auto makeFolder = [](int* ready, int* go) {
        return testkit::Spawn([=] {
            close(ready[0]);
            close(go[1]);
            WCHAR path[CMN_PATH_CCH];
            if (!CmnCreateStagedFolder(kFolder, path, CMN_PATH_CCH)) return 1;
            std::u16string file = std::u16string(path) + u"\\Q1.qsb";
            HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) return 2;
            CloseHandle(h);
            std::u16string name(path);
            if (write(ready[1], name.data(), name.size() * 2) != ssize_t(name.size() * 2)) return 3;
            close(ready[1]);
            char c;
            return read(go[0], &c, 1) >= 0 ? 0 : 4;
        });
    };
    auto folderOf = [](int* ready) {
        char16_t buffer[CMN_PATH_CCH] = {};
        ssize_t n = read(ready[0], buffer, sizeof buffer);
        close(ready[0]);
        return n > 0 ? std::u16string(buffer, size_t(n) / 2) : std::u16string();
    };
    int readyKilled[2], goKilled[2], readyRunning[2], goRunning[2];
    ASSERT_EQ(pipe(readyKilled), 0);
    ASSERT_EQ(pipe(goKilled), 0);
    ASSERT_EQ(pipe(readyRunning), 0);
    ASSERT_EQ(pipe(goRunning), 0);
    pid_t killed = makeFolder(readyKilled, goKilled);
    close(readyKilled[1]);
    close(goKilled[0]);
    const std::u16string killedFolder = folderOf(readyKilled);
    pid_t running = makeFolder(readyRunning, goRunning);
    close(readyRunning[1]);
    close(goRunning[0]);
    const std::u16string runningFolder = folderOf(readyRunning);
    ASSERT_FALSE(killedFolder.empty());
    ASSERT_FALSE(runningFolder.empty());
    EXPECT_EQ(killedFolder.substr(0, 14), u"C:\\_vdlx\\~vdlx");
    EXPECT_NE(killedFolder, runningFolder);
    kill(killed, SIGKILL);
    testkit::ExitStatus(killed);
    close(goKilled[1]);
    ASSERT_TRUE(Exists(killedFolder + u"\\Q1.qsb"));

    WCHAR mine[CMN_PATH_CCH];
    ASSERT_TRUE(CmnCreateStagedFolder(u"C:\\_vdlx\\", mine, CMN_PATH_CCH));
    EXPECT_FALSE(Exists(killedFolder));
    EXPECT_TRUE(Exists(runningFolder + u"\\Q1.qsb"));
    EXPECT_TRUE(Exists(mine));
    EXPECT_EQ(GetFileAttributesW(mine) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    close(goRunning[1]);
    EXPECT_EQ(testkit::ExitStatus(running), 0);
}

// The two writers of the common library, each replacing one file of kFolder.
class CommonWritersTest : public StagedFilesTest {
protected:
    struct Writer {
        const char* name;
        std::u16string target;
        std::function<bool(int)> write;  // writes version i
        std::function<bool()> whole;     // the target holds one complete version
        std::string old;                 // a content the writer never writes
    };

    void SetUp() override {
        StagedFilesTest::SetUp();
        WriteFile(kModel, testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"));
        MdlFreeModelCache();
        ASSERT_NE(MdlFetchModelImage(kModel, u"7.60"), nullptr);
        MdlFreeModelCache();
        image_ = ReadFile(kCache);
        ASSERT_GT(image_.size(), 1000u);
    }
    void TearDown() override {
        plattest::ClearFailedCalls();
        MdlFreeModelCache();
        StagedFilesTest::TearDown();
    }

    // A settings section large enough that writing it takes a while.
    static std::string Section(int i) {
        std::string text = "[S]\r\nversion=" + std::to_string(i % 3) + "\r\n";
        for (int n = 0; n < 3000; ++n) text += "filler" + std::to_string(n) + "=" + std::to_string(i % 3) + "\r\n";
        return text;
    }

    std::vector<Writer> Writers() {
        return {
            {"settings file", kFile,
             [](int i) {
                 std::string text = Section(i);
                 return CmnIniFileReplaceSection(nullptr, kFile, u"S", text.data(), DWORD(text.size())) != FALSE;
             },
             [this] {
                 std::string now = ReadFile(kFile);
                 return now == Section(0) || now == Section(1) || now == Section(2);
             },
             "[S]\r\nold=1\r\n"},
            // The description made newer than the cache file: the next fetch compiles
            // it and writes the cache file again, always with the same image.
            {"model cache file", kCache,
             [](int i) {
                 MdlFreeModelCache();
                 if (!plattest::SetFileWriteTime(kModel, kFuture + ULONGLONG(i))) return false;
                 ULONGLONG before = Writes();
                 return MdlFetchModelImage(kModel, u"7.60") != nullptr && Writes() == before + 1;
             },
             [this] { return ReadFile(kCache) == image_; }, "old image"},
        };
    }

    static ULONGLONG Writes() {
        MdlCacheCounters counters{};
        MdlGetCacheCounters(&counters);
        return counters.fileWrites;
    }

    static constexpr char16_t kModel[] = u"C:\\_vdlx\\demo.VDM";
    static constexpr char16_t kCache[] = u"C:\\_vdlx\\demo.BCS";
    // 1 January 2100 as a file time.
    static constexpr ULONGLONG kFuture = (4102444800ull + 11644473600ull) * 10000000ull;
    std::string image_;
};

TEST_F(CommonWritersTest, AKilledWriterLeavesItsTargetWholeAndItsStagedFileIsSwept) {
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        ASSERT_TRUE(w.write(0));
        testkit::KillWriters(w.write, 15);
        EXPECT_TRUE(w.whole());
        ASSERT_TRUE(w.write(1));
        EXPECT_TRUE(w.whole());
        EXPECT_EQ(Others(kFolder, {"set.ini", "demo.VDM", "demo.BCS"}), std::vector<std::string>{});
    }
}

// Each step must succeed before the next: a write, the flush that puts the file on
// disk or the rename that fails leaves the old file and no staged file; a
// replacement that succeeds has put its folder on disk.
TEST_F(CommonWritersTest, AFailedStepLeavesTheOldFileAndASuccessPutsTheFolderOnDisk) {
    const char* failing[] = {"WriteFile", "FlushFileBuffers", "MoveFileExW", nullptr};
    for (const Writer& w : Writers()) {
        for (const char* call : failing) {
            SCOPED_TRACE(std::string(w.name) + ": " + (call ? call : "no failure"));
            WriteFile(w.target, w.old);
            plattest::SetFileWriteTime(w.target, 0);
            plattest::ClearFoldersPutOnDisk();
            if (call) plattest::FailCall(call, ERROR_DISK_FULL);
            EXPECT_EQ(w.write(1), call == nullptr);
            plattest::ClearFailedCalls();
            if (call) {
                EXPECT_EQ(ReadFile(w.target), w.old);
                EXPECT_EQ(Others(kFolder, {"set.ini", "demo.VDM", "demo.BCS"}), std::vector<std::string>{});
            } else {
                EXPECT_TRUE(w.whole());
                EXPECT_EQ(plattest::FoldersPutOnDisk(), std::vector<std::string>{Host(kFolder)});
            }
        }
    }
}

}  // namespace
