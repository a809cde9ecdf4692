// A named mutex serialises processes: a second process (a fork of the test)
// waits while this one owns the mutex, gets it after the last release, and is
// told WAIT_ABANDONED when the owning process died holding it.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/support/testkit.h"

namespace {

constexpr const char16_t* kName = u"Global\\VdlxMutexTse";

// Exit codes of a child: what its CreateMutexW and its wait gave.
enum : int { kObject = 0, kTimeout = 1, kAbandoned = 2, kFailed = 3, kExisted = 8 };

int Code(DWORD wait) {
    switch (wait) {
    case WAIT_OBJECT_0:
        return kObject;
    case WAIT_TIMEOUT:
        return kTimeout;
    case WAIT_ABANDONED:
        return kAbandoned;
    default:
        return kFailed;
    }
}

// Runs fn in a forked child and answers its exit code (-1 when it did not end normally).
int InChild(const std::function<int()>& fn) {
    pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child that opens the mutex, waits up to ms for it and ends (releasing what it got).
int ChildWaits(DWORD ms) {
    return InChild([ms]() -> int {
        HANDLE h = CreateMutexW(nullptr, FALSE, kName);
        if (!h) return kFailed;
        int existed = GetLastError() == ERROR_ALREADY_EXISTS ? kExisted : 0;
        DWORD r = WaitForSingleObject(h, ms);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(h);
        return existed | Code(r);
    });
}

class NamedMutexTest : public testkit::RootTest {};

TEST_F(NamedMutexTest, SecondProcessWaitsUntilTheLastRelease) {
    HANDLE h = CreateMutexW(nullptr, FALSE, kName);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
    ASSERT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));
    ASSERT_TRUE(ReleaseMutex(h));  // still owned once

    EXPECT_EQ(ChildWaits(100), kExisted | kTimeout);

    ASSERT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(ChildWaits(30000), kExisted | kObject);

    // And the other way round: while a child holds it, this process waits.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    if (pid == 0) {
        HANDLE c = CreateMutexW(nullptr, FALSE, kName);
        char byte = char(Code(WaitForSingleObject(c, 30000)));
        (void)!write(toParent[1], &byte, 1);
        (void)!read(toChild[0], &byte, 1);  // hold it until the parent has looked
        ReleaseMutex(c);
        _exit(0);
    }
    char got = -1;
    ASSERT_EQ(read(toParent[0], &got, 1), 1);
    EXPECT_EQ(got, kObject);
    EXPECT_EQ(WaitForSingleObject(h, 50), DWORD(WAIT_TIMEOUT));
    (void)!write(toChild[1], &got, 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WaitForSingleObject(h, 30000), DWORD(WAIT_OBJECT_0));  // released normally: not abandoned
    ReleaseMutex(h);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
    CloseHandle(h);
}

TEST_F(NamedMutexTest, ProcessDyingWhileHoldingAbandonsIt) {
    HANDLE h = CreateMutexW(nullptr, FALSE, kName);
    ASSERT_NE(h, nullptr);
    int held = InChild([]() -> int {
        HANDLE c = CreateMutexW(nullptr, FALSE, kName);
        return Code(WaitForSingleObject(c, 30000));  // ends without releasing
    });
    ASSERT_EQ(held, kObject);

    EXPECT_EQ(WaitForSingleObject(h, 30000), DWORD(WAIT_ABANDONED));
    EXPECT_EQ(ChildWaits(0), kExisted | kTimeout);  // the abandoned mutex is now ours
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(ChildWaits(30000), kExisted | kObject);  // abandonment is told once
    CloseHandle(h);
}

TEST_F(NamedMutexTest, ObjectOpenInAnotherProcessExists) {
    // The child creates it and keeps it open while this process looks.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    pid_t pid = fork();
    if (pid == 0) {
        HANDLE c = CreateMutexW(nullptr, TRUE, u"Local\\FromChild");
        char byte = c && GetLastError() == ERROR_SUCCESS ? 1 : 0;
        (void)!write(toParent[1], &byte, 1);
        (void)!read(toChild[0], &byte, 1);
        _exit(0);  // dies owning it
    }
    char created = 0;
    ASSERT_EQ(read(toParent[0], &created, 1), 1);
    EXPECT_EQ(created, 1);
    HANDLE opened = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Local\\FromChild");
    EXPECT_NE(opened, nullptr);
    HANDLE again = CreateMutexW(nullptr, TRUE, u"Local\\FromChild");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(again, 0), DWORD(WAIT_TIMEOUT));  // the child was its initial owner
    (void)!write(toChild[1], &created, 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WaitForSingleObject(again, 30000), DWORD(WAIT_ABANDONED));
    ReleaseMutex(again);
    CloseHandle(again);
    CloseHandle(opened);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);

    SetLastError(0);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\FromChild"), nullptr);  // nobody has it open any more
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
