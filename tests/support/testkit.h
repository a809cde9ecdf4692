// Test kit: a fresh system root per test, file helpers and byte-exact compares.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing.h"
#include "platform/win32.h"

namespace testkit {

// A test with its own system root (a fresh temporary folder with drive C), its own
// machine profile override, the real clock and no allocation failures.
class RootTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The machine profile of this test; change it before the code under test runs.
    plat::MachineProfile& Profile() { return plattest::Profile(); }
    // Host path of a Windows path under this root.
    std::string Host(const std::u16string& win) const;
    // Writes bytes to a Windows path, creating its folders.
    void WriteFile(const std::u16string& win, std::string_view bytes) const;
    // The bytes of a Windows path ("" when missing).
    std::string ReadFile(const std::u16string& win) const;
    bool Exists(const std::u16string& win) const;
    // Makes a folder and its parents.
    void MakeDirs(const std::u16string& win) const;
    // Writes stand-in files of the driver (graphics, interface and settings modules, model
    // description) into the driver folder and registers the driver under name with the spooler.
    void InstallFakeDriver(const std::u16string& name) const;

    std::string root_;
};

// The driver folder of the simulated machine (x64, version 3).
inline constexpr char16_t kDriverVersionDir[] = u"C:\\Windows\\system32\\spool\\drivers\\x64\\3";

// Byte-exact compare of records: reports the first differing offset.
::testing::AssertionResult BytesEqual(const void* actual, const void* expected, size_t size);

// The source and build folders of the project (for fixtures and built modules).
std::string SourceDir();
std::string BuildDir();
// A module built for the tests (a file in the build's library folder), loaded
// once; its handle is its load base, found through one of its exports. Null
// when it cannot be loaded.
HMODULE BuiltModule(const std::string& file, const char* symbol);

// Runs body in a forked child process, which exits with body's result.
template <class Fn>
pid_t Spawn(Fn body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

// Waits for a child; answers its exit status, or -1 when it did not exit normally.
inline int ExitStatus(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a child that runs write over and over, and kills it at a random point
// within maxDelay microseconds after its first complete write; `rounds` times.
inline void KillWriters(const std::function<bool(int)>& write, int rounds, useconds_t maxDelay = 4000) {
    std::mt19937 random(7);
    for (int round = 0; round < rounds; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            for (int i = 0;; ++i) {
                if (!write(i)) _exit(1);
                if (i == 0 && ::write(pipeFds[1], "w", 1) != 1) _exit(1);
            }
        }
        ASSERT_GT(pid, 0);
        close(pipeFds[1]);
        char c = 0;
        bool wrote = read(pipeFds[0], &c, 1) == 1;
        close(pipeFds[0]);
        usleep(std::uniform_int_distribution<useconds_t>(0, maxDelay)(random));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(wrote) << "the writer failed before it was killed";
    }
}

// Reads a whole host file ("" when missing).
std::string ReadHostFile(const std::string& path);
// Leaves a Unix socket bound at a host path (an entry no Windows file system holds);
// false when it cannot be made there.
bool MakeHostSocket(const std::string& path);

// Whether a process has ended within two seconds: gone, or a zombie that whoever
// adopted it has not reaped yet.
bool ProcessEnds(pid_t pid);

// What another program of the machine does while the code under test works: two host
// entries (a file or folder and a link, or a second name) exchanged in one step, again
// and again, every 0.2 to 2 ms (or as fast as it can with tight), from a thread of its
// own until the flipper ends, which leaves them exchanged an even number of times.
// replant (may be empty) runs before each exchange, so that a link that a write put a
// file in place of is put back; the entries then stand either way at the end.
class Flipper {
public:
    Flipper(std::string first, std::string second, bool tight = false, std::function<void()> replant = {});
    ~Flipper();
    Flipper(const Flipper&) = delete;
    Flipper& operator=(const Flipper&) = delete;
    // The exchanges made so far.
    unsigned long flips() const;
    // One exchange of two host entries; false when it could not be made.
    static bool Exchange(const std::string& first, const std::string& second);

private:
    struct State;
    State* state_;
};

// Rounds of a many-round race: the count a test gives, or VDLX_FLIP_ROUNDS when it is
// set (scripts/flip_links.sh runs the races so, many times over).
int FlipRounds(int inSuite);
// Tells what a race met, as a line "flip: TEXT", when it runs many rounds.
void FlipReport(const std::string& text);

// The lines of the root's Application log, each without its time.
std::vector<std::string> EventLogLines(const std::string& root);

// UTF-8 of UTF-16 text and back, lossless, as the platform converts paths and names.
std::string Utf8(std::u16string_view s);
std::u16string Utf16(std::string_view s);

}  // namespace testkit
