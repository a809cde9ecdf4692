// Whole-file writes (INI files, copies, the machine profile, the host's files): a
// writer killed at any point leaves the target whole and no file of its own behind,
// and writers in several processes do not trip over each other.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "platform/vdlxplat.h"
#include "tests/platform/file_testing.h"

namespace {

const std::u16string kFolder = u"C:\\w";

class WholeFileTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        MakeDirs(kFolder);
    }

    // The names FindFirstFileW lists in a folder.
    static std::set<std::u16string> Listed(const std::u16string& folder) {
        std::set<std::u16string> names;
        WIN32_FIND_DATAW d;
        HANDLE h = FindFirstFileW((folder + u"\\*").c_str(), &d);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            std::u16string n = d.cFileName;
            if (n != u"." && n != u"..") names.insert(n);
        } while (FindNextFileW(h, &d));
        FindClose(h);
        return names;
    }
};

// Large enough that a write takes a while; each version is recognisable.
std::string Version(int i) {
    std::string text = "version " + std::to_string(i % 3) + "\n";
    while (text.size() < 96 * 1024) text += "filler line of the version " + std::to_string(i % 3) + "\n";
    return text;
}

TEST_F(WholeFileTest, KilledWritersLeaveTheTargetWholeAndNothingElse) {
    const std::u16string ini = kFolder + u"\\a.ini", copy = kFolder + u"\\copy.bin", whole = kFolder + u"\\whole.bin";
    std::string iniText = "[S]\r\nk=start\r\n";
    for (int i = 0; i < 2000; ++i) iniText += "filler" + std::to_string(i) + "=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n";
    iniText += "end=1\r\n";
    WriteFile(ini, iniText);
    for (int i = 0; i < 3; ++i) WriteFile(u"C:\\src\\" + testkit::Utf16(std::to_string(i)) + u".bin", Version(i));
    const std::string wholeHost = Host(whole);
    const std::u16string moved = kFolder + u"\\moved.bin";
    MakeDirs(u"C:\\stage");
    const std::string movedHost = Host(moved), stageHost = Host(u"C:\\stage");

    struct Writer {
        const char* name;
        std::function<bool(int)> write;
        std::function<bool()> whole;  // the target holds one complete version
    } writers[] = {
        {"INI writer",
         [&](int i) {
             std::u16string v = testkit::Utf16(std::to_string(i) + std::string(size_t(i % 50), 'v'));
             return WritePrivateProfileStringW(u"S", u"k", v.c_str(), ini.c_str()) != FALSE;
         },
         [&] { return GetPrivateProfileIntW(u"S", u"end", 0, ini.c_str()) == 1; }},
        {"CopyFileW",
         [&](int i) {
             std::u16string from = u"C:\\src\\" + testkit::Utf16(std::to_string(i % 3)) + u".bin";
             return CopyFileW(from.c_str(), copy.c_str(), FALSE) != FALSE;
         },
         [&] {
             std::string now = ReadFile(copy);
             return now == Version(0) || now == Version(1) || now == Version(2);
         }},
        {"PlatWriteWholeFile",
         [&](int i) {
             std::string v = Version(i);
             return PlatWriteWholeFile(wholeHost.c_str(), v.data(), v.size()) != FALSE;
         },
         [&] {
             std::string now = ReadFile(whole);
             return now == Version(0) || now == Version(1) || now == Version(2);
         }},
        {"PlatMoveWholeFile",
         [&](int i) {
             // A finished file of a work folder, moved over the target.
             std::string v = Version(i);
             std::string from = stageHost + "/" + std::to_string(getpid()) + "-" + std::to_string(i) + ".bin";
             return PlatWriteWholeFile(from.c_str(), v.data(), v.size()) &&
                    PlatMoveWholeFile(from.c_str(), movedHost.c_str());
         },
         [&] {
             std::string now = ReadFile(moved);
             return now == Version(0) || now == Version(1) || now == Version(2);
         }},
    };
    // New files unnamed until complete, and named from the start where the file
    // system has no unnamed files.
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed new files" : "named new files");
        plattest::UseUnnamedNewFiles(unnamed);
        for (auto& w : writers) {
            SCOPED_TRACE(w.name);
            testkit::KillWriters(w.write, 25);
            EXPECT_TRUE(w.whole());
            // The next writer in the folder clears what a killed writer's named
            // file left.
            ASSERT_TRUE(w.write(1));
            EXPECT_TRUE(w.whole());
        }
        EXPECT_EQ(Listed(kFolder), (std::set<std::u16string>{u"a.ini", u"copy.bin", u"moved.bin", u"whole.bin"}));
    }
    plattest::UseUnnamedNewFiles(true);
}

// A writer killed between naming its new file and putting it in place leaves a
// staging file ".vdlx-new-<process>-<n>"; the next write in the folder removes it
// once its writer is gone, and leaves those of live writers alone.
TEST_F(WholeFileTest, StagingFilesOfDeadWritersGoWithTheNextWrite) {
    pid_t dead = testkit::Spawn([] { return 0; });
    ASSERT_EQ(testkit::ExitStatus(dead), 0);
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const std::string folder = Host(kFolder);
    pid_t live = fork();
    if (live == 0) {
        // A writer at work: its staging file is open and locked.
        std::string name = folder + "/.vdlx-new-" + std::to_string(getpid()) + "-0";
        int fd = open(name.c_str(), O_RDWR | O_CREAT, 0600);
        bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
        char c = locked ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        read(hold[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    std::string liveName = ".vdlx-new-" + std::to_string(live) + "-0";
    std::string deadName = ".vdlx-new-" + std::to_string(dead) + "-3";
    WriteFile(kFolder + u"\\" + testkit::Utf16(deadName), "left behind");

    std::string target = folder + "/t.bin";
    EXPECT_TRUE(PlatWriteWholeFile(target.c_str(), "new", 3));
    EXPECT_EQ(Listed(kFolder), (std::set<std::u16string>{testkit::Utf16(liveName), u"t.bin"}));
    EXPECT_EQ(write(hold[1], "x", 1), 1);
    EXPECT_EQ(testkit::ExitStatus(live), 0);
}

TEST_F(WholeFileTest, ProcessesSettingUpOneRootAtOnceAllSucceed) {
    std::vector<pid_t> children;
    for (int c = 0; c < 4; ++c)
        children.push_back(testkit::Spawn([] {
            for (int i = 0; i < 25; ++i)
                if (!PlatSaveMachineProfile(TRUE)) return 1;
            return 0;
        }));
    for (pid_t pid : children) EXPECT_EQ(testkit::ExitStatus(pid), 0);
    EXPECT_NE(testkit::ReadHostFile(root_ + "/machine.ini").find("user=user\n"), std::string::npos);
}

TEST_F(WholeFileTest, FailuresReportTheReasonAndLeaveNoFile) {
    std::string missing = root_ + "/no/such/folder/f.bin";
    SetLastError(0);
    EXPECT_FALSE(PlatWriteWholeFile(missing.c_str(), "x", 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(PlatWriteWholeFile(nullptr, "x", 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // An empty file is a whole file too.
    std::string empty = Host(kFolder + u"\\empty.bin");
    EXPECT_TRUE(PlatWriteWholeFile(empty.c_str(), nullptr, 0));
    EXPECT_TRUE(Exists(kFolder + u"\\empty.bin"));
    EXPECT_EQ(ReadFile(kFolder + u"\\empty.bin"), "");
    EXPECT_EQ(Listed(kFolder), std::set<std::u16string>{u"empty.bin"});
}

// A move written through is on disk when the call returns: the folder that gained
// the name and the one that lost it. A move that is not written through leaves
// the folders to the system.
TEST_F(WholeFileTest, MovesWrittenThroughPutTheirFoldersOnDisk) {
    MakeDirs(u"C:\\other");
    MakeDirs(u"D:\\");
    const std::string folder = Host(kFolder), other = Host(u"C:\\other");
    struct Case {
        const char* name;
        std::function<bool()> move;
        std::vector<std::string> synced;
    } cases[] = {
        {"MoveFileExW in one folder",
         [] { return MoveFileExW(u"C:\\w\\a", u"C:\\w\\b", MOVEFILE_REPLACE_EXISTING) != FALSE; }, {}},
        {"MoveFileExW written through in one folder",
         [] {
             return MoveFileExW(u"C:\\w\\a", u"C:\\w\\b", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
         },
         {folder}},
        {"MoveFileExW written through to another folder",
         [] { return MoveFileExW(u"C:\\w\\a", u"C:\\other\\b", MOVEFILE_WRITE_THROUGH) != FALSE; }, {other, folder}},
        {"MoveFileExW written through to another drive",
         [] {
             return MoveFileExW(u"C:\\w\\a", u"D:\\b", MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH) != FALSE;
         },
         {root_ + "/drive_d", folder}},
        {"PlatMoveWholeFile to another folder",
         [&] { return PlatMoveWholeFile((folder + "/a").c_str(), (other + "/b").c_str()) != FALSE; }, {other, folder}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(kFolder + u"\\a", "moved");
        plattest::ClearFoldersPutOnDisk();
        ASSERT_TRUE(c.move());
        EXPECT_EQ(plattest::FoldersPutOnDisk(), c.synced);
        EXPECT_FALSE(Exists(kFolder + u"\\a"));
    }
}

TEST_F(WholeFileTest, AMoveThatFailsLeavesBothFilesAsTheyWere) {
    const std::string from = Host(kFolder + u"\\from.bin"), to = Host(kFolder + u"\\to.bin");
    WriteFile(kFolder + u"\\from.bin", "new");
    WriteFile(kFolder + u"\\to.bin", "old");
    MakeDirs(kFolder + u"\\sub");
    struct Case {
        const char* name;
        std::string from, to;
        DWORD error;
    } cases[] = {
        {"missing file", Host(kFolder + u"\\none.bin"), to, ERROR_FILE_NOT_FOUND},
        {"folder", Host(kFolder), to, ERROR_ACCESS_DENIED},
        {"target in a missing folder", from, root_ + "/none/to.bin", ERROR_FILE_NOT_FOUND},
        {"target is a folder", from, Host(kFolder + u"\\sub"), ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(PlatMoveWholeFile(c.from.c_str(), c.to.c_str()));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(ReadFile(kFolder + u"\\from.bin"), "new");
        EXPECT_EQ(ReadFile(kFolder + u"\\to.bin"), "old");
    }
    EXPECT_FALSE(PlatMoveWholeFile(nullptr, to.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// A file of another host file system (a work folder in memory) is copied whole
// and then removed.
TEST_F(WholeFileTest, AMoveFromAnotherFileSystemCopiesTheFileWhole) {
    struct stat shm, root;
    if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &root) != 0 || shm.st_dev == root.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system to move from";
    const std::string from = "/dev/shm/vdlx-move-" + std::to_string(getpid());
    const std::string text = Version(2);
    ASSERT_TRUE(PlatWriteWholeFile(from.c_str(), text.data(), text.size()));
    WriteFile(kFolder + u"\\to.bin", "old");
    plattest::ClearFoldersPutOnDisk();
    ASSERT_TRUE(PlatMoveWholeFile(from.c_str(), Host(kFolder + u"\\to.bin").c_str()));
    EXPECT_EQ(ReadFile(kFolder + u"\\to.bin"), text);
    EXPECT_NE(access(from.c_str(), F_OK), 0);
    EXPECT_EQ(plattest::FoldersPutOnDisk(), (std::vector<std::string>{Host(kFolder), "/dev/shm"}));
    EXPECT_EQ(Listed(kFolder), std::set<std::u16string>{u"to.bin"});
}

}  // namespace
