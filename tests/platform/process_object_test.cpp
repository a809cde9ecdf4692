// Process objects: OpenProcess finds a process of the machine by its id, and a wait on
// it is signalled once the process has ended, also when the process is no child of
// the waiter's and when its id is later given to another process.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/testkit.h"

namespace {

class ProcessObjectTest : public testkit::RootTest {};

// A child that lives until the test writes to its pipe.
struct Sleeper {
    int go[2] = {-1, -1};
    pid_t pid = -1;
    Sleeper() {
        if (pipe(go) != 0) return;
        pid = testkit::Spawn([this] {
            close(go[1]);
            char c;
            return read(go[0], &c, 1) == 1 ? 0 : 1;
        });
        close(go[0]);
    }
    int Release() {
        char c = 1;
        if (write(go[1], &c, 1) != 1) return -1;
        close(go[1]);
        return testkit::ExitStatus(pid);
    }
};

TEST_F(ProcessObjectTest, ARunningProcessIsNotSignalledAndAnEndedOneIs) {
    Sleeper child;
    ASSERT_GT(child.pid, 0);
    HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(child.pid));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(h, 30), DWORD(WAIT_TIMEOUT));

    // Ended and not yet reaped by its parent, then gone altogether.
    ASSERT_EQ(kill(child.pid, SIGKILL), 0);
    EXPECT_EQ(WaitForSingleObject(h, 5000), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(testkit::ExitStatus(child.pid), -1);
    EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(CloseHandle(h));
    SetLastError(0);
    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, DWORD(child.pid)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(ProcessObjectTest, AWaitWithATimeOutSeesTheEndOfAProcessOnTheWay) {
    Sleeper child;
    ASSERT_GT(child.pid, 0);
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, DWORD(child.pid));
    ASSERT_NE(h, nullptr);
    pid_t killer = testkit::Spawn([&] {
        usleep(50000);
        return kill(child.pid, SIGKILL) == 0 ? 0 : 1;
    });
    // Bounded so that a wait that misses the end fails instead of hanging.
    EXPECT_EQ(WaitForSingleObject(h, 20000), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(testkit::ExitStatus(killer), 0);
    testkit::ExitStatus(child.pid);
    CloseHandle(h);
}

TEST_F(ProcessObjectTest, IdsThatNameNoProcessAndWaitsWithoutTheRightAreRefused) {
    for (DWORD id : {DWORD(0), DWORD(0x7ffffff0), DWORD(0xffffffff)}) {
        SetLastError(0);
        EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, id), nullptr) << id;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << id;
    }
    // This process: running while it waits on itself.
    HANDLE self = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(self);
    self = OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(WaitForSingleObject(self, 10), DWORD(WAIT_TIMEOUT));
    // A handle does not reach a forked child: it is none of the child's handles.
    pid_t child = testkit::Spawn([&] {
        return WaitForSingleObject(self, 0) == WAIT_FAILED && GetLastError() == ERROR_INVALID_HANDLE ? 0 : 1;
    });
    EXPECT_EQ(testkit::ExitStatus(child), 0);
    EXPECT_TRUE(CloseHandle(self));
    EXPECT_FALSE(CloseHandle(self));
}

}  // namespace
