// Profile files on disk: a failed write leaves the old file whole, and writers and
// readers in several processes see whole files only.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/testkit.h"

namespace {

// Checks that profile writes replace an INI file as a whole or not at all. One group of tests
// makes a write fail and looks at the file and its folder afterwards; the other lets forked
// processes use the same file at once and counts lost keys or incomplete reads.
const std::u16string kIni = u"C:\\drv\\shared.ini";

class ProfileFileTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        MakeDirs(u"C:\\drv");
    }

    // Names in the INI file's folder.
    std::vector<std::string> FolderEntries() {
        std::vector<std::string> names;
        // Lists the host's folder directly, so that a temporary file left beside the INI file
        // shows too. If the folder cannot be opened, the list is empty.
        DIR* d = opendir(Host(u"C:\\drv").c_str());
        while (dirent* e = d ? readdir(d) : nullptr)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        if (d) closedir(d);
        return names;
    }

    // Runs body in a child process; the child's exit status is its result.
    static pid_t Spawn(const std::function<bool()>& body) {
        pid_t pid = fork();
        // _exit ends the child here, without running the test program's exit handlers or flushing
        // stdio buffers copied from the parent.
        if (pid == 0) _exit(body() ? 0 : 1);
        return pid;
    }

    static bool Succeeded(pid_t pid) {
        int status = 0;
        // A failed fork gives -1, which waitpid would take as any child, so it is ruled out first.
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST_F(ProfileFileTest, FailedWriteLeavesTheOldFileWhole) {
    std::string old = "[S]\r\nk=old\r\n";
    for (int i = 0; i < 200; ++i) old += "key" + std::to_string(i) + "=value\r\n";
    WriteFile(kIni, old);
    plattest::FailNextProfileWrite();
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"new", kIni.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(ReadFile(kIni), old);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"shared.ini"});  // no temporary file left

    // The failure was for one write only.
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"new", kIni.c_str()));
    WCHAR buf[8];
    GetPrivateProfileStringW(u"S", u"k", u"", buf, 8, kIni.c_str());
    EXPECT_EQ(std::u16string(buf), u"new");
}

TEST_F(ProfileFileTest, FailedFirstWriteCreatesNoFile) {
    plattest::FailNextProfileWrite();
    // The \0 and the literal's own terminator make the double NUL that ends a section's list.
    EXPECT_FALSE(WritePrivateProfileSectionW(u"S", u"a=1\0", kIni.c_str()));
    EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(ProfileFileTest, TwoProcessesWritingOneFileLoseNoKey) {
    constexpr int kWrites = 60;
    auto writer = [&](int id) {
        // id is captured by value, since the parameter is gone when the returned function runs.
        return [id] {
            for (int i = 0; i < kWrites; ++i) {
                std::u16string key = testkit::Utf16("p" + std::to_string(id) + "_" + std::to_string(i));
                if (!WritePrivateProfileStringW(u"Keys", key.c_str(), u"1", kIni.c_str())) return false;
            }
            return true;
        };
    };
    // The writers use different keys, p0_0 to p0_59 and p1_0 to p1_59. All 120 survive only if
    // neither process writes back a copy read before the other's last write.
    pid_t a = Spawn(writer(0));
    pid_t b = Spawn(writer(1));
    ASSERT_TRUE(Succeeded(a));
    ASSERT_TRUE(Succeeded(b));
    for (int id = 0; id < 2; ++id)
        for (int i = 0; i < kWrites; ++i) {
            std::u16string key = testkit::Utf16("p" + std::to_string(id) + "_" + std::to_string(i));
            EXPECT_EQ(GetPrivateProfileIntW(u"Keys", key.c_str(), 0, kIni.c_str()), 1u) << testkit::Utf8(key);
        }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"shared.ini"});
}

TEST_F(ProfileFileTest, ReaderInAnotherProcessNeverSeesPartOfAFile) {
    std::string text = "[S]\r\n";
    for (int i = 0; i < 300; ++i) text += "filler" + std::to_string(i) + "=xxxxxxxxxxxxxxxxxxxxxxxx\r\n";
    // The last line serves as the mark of a whole file: a reader that gets a cut one misses it and
    // receives the default 0.
    text += "end=1\r\n";
    WriteFile(kIni, text);
    pid_t writer = Spawn([] {
        for (int i = 0; i < 100; ++i) {
            std::u16string v = testkit::Utf16(std::to_string(i));
            if (!WritePrivateProfileStringW(u"S", u"filler0", v.c_str(), kIni.c_str())) return false;
        }
        return true;
    });
    int torn = 0;
    // Counted and not asserted at once, so that the loop runs through and the writer is still
    // waited for.
    for (int i = 0; i < 300; ++i)
        if (GetPrivateProfileIntW(u"S", u"end", 0, kIni.c_str()) != 1) ++torn;
    ASSERT_TRUE(Succeeded(writer));
    EXPECT_EQ(torn, 0);
}

}  // namespace
