// A named mutex serialises processes: a second process (a fork of the test)
// waits while this one owns the mutex, gets it after the last release, and is
// told WAIT_ABANDONED when the owning process died holding it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <new>
#include <thread>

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

// A pipe pair for a child and its parent to take turns.
struct Turns {
    int toParent[2] = {-1, -1};
    int toChild[2] = {-1, -1};
    bool Open() { return pipe(toParent) == 0 && pipe(toChild) == 0; }
    void Tell(int fd[2], char byte) { (void)!write(fd[1], &byte, 1); }
    char Hear(int fd[2]) {
        char byte = -1;
        return read(fd[0], &byte, 1) == 1 ? byte : char(-1);
    }
    ~Turns() {
        for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
            if (fd >= 0) close(fd);
    }
};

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

TEST_F(NamedMutexTest, OnlyTheOwningThreadReleasesItAcrossProcesses) {
    HANDLE h = CreateMutexW(nullptr, FALSE, kName);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, INFINITE), DWORD(WAIT_OBJECT_0));

    // Another process may not release it, and trying leaves it held.
    int child = InChild([]() -> int {
        HANDLE c = CreateMutexW(nullptr, FALSE, kName);
        if (!c) return kFailed;
        SetLastError(0);
        if (ReleaseMutex(c) || GetLastError() != ERROR_NOT_OWNER) return kFailed;
        return Code(WaitForSingleObject(c, 0));
    });
    EXPECT_EQ(child, kTimeout);

    // Neither may another thread of this process.
    BOOL released = TRUE;
    DWORD error = 0;
    DWORD waited = 0;
    std::thread([&] {
        released = ReleaseMutex(h);
        error = GetLastError();
        waited = WaitForSingleObject(h, 0);
    }).join();
    EXPECT_FALSE(released);
    EXPECT_EQ(error, DWORD(ERROR_NOT_OWNER));
    EXPECT_EQ(waited, DWORD(WAIT_TIMEOUT));

    EXPECT_TRUE(ReleaseMutex(h));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(h));  // released once too often
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    EXPECT_EQ(ChildWaits(0), kExisted | kObject);
    CloseHandle(h);
}

TEST_F(NamedMutexTest, ThreadEndingHoldingItAbandonsItForOtherProcesses) {
    HANDLE h = CreateMutexW(nullptr, FALSE, kName);
    ASSERT_NE(h, nullptr);
    // The child's thread ends holding the mutex; the child itself goes on and ends normally.
    int child = InChild([]() -> int {
        HANDLE c = CreateMutexW(nullptr, FALSE, kName);
        DWORD got = WAIT_FAILED;
        std::thread([&] { got = WaitForSingleObject(c, 30000); }).join();
        return Code(got);
    });
    ASSERT_EQ(child, kObject);
    EXPECT_EQ(WaitForSingleObject(h, 30000), DWORD(WAIT_ABANDONED));
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(ChildWaits(30000), kExisted | kObject);  // told once
    CloseHandle(h);
}

// Two processes add to a count in a shared page, each reading it, letting the other
// run, and writing it back while it owns the mutex: no addition may be lost, and
// every wait (with a time limit) gets the mutex in the end.
TEST_F(NamedMutexTest, TwoProcessesTakeTurns) {
    constexpr int kRounds = 2000;
    struct Shared {
        std::atomic<int> ready;
        volatile int count;
    };
    void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    auto* shared = new (page) Shared{};
    auto rounds = [shared]() -> int {
        HANDLE c = CreateMutexW(nullptr, FALSE, kName);
        if (!c) return kFailed;
        // Both start together, so that their rounds overlap.
        shared->ready.fetch_add(1);
        while (shared->ready.load() < 2) std::this_thread::yield();
        for (int i = 0; i < kRounds; ++i) {
            DWORD r = WaitForSingleObject(c, 30000);
            if (r != WAIT_OBJECT_0) return Code(r);
            int seen = shared->count;
            std::this_thread::yield();
            shared->count = seen + 1;
            if (!ReleaseMutex(c)) return kFailed;
        }
        CloseHandle(c);
        return kObject;
    };
    pid_t pid = fork();
    if (pid == 0) _exit(rounds());
    int mine = rounds();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(mine, kObject);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kObject);
    EXPECT_EQ(shared->count, 2 * kRounds);
    munmap(page, sizeof(Shared));
}

// An object file that another process holds open but that is not a mutex of this
// layout (a build that kept something else there, a short file) is refused, not read.
TEST_F(NamedMutexTest, ForeignObjectFileIsRefused) {
    for (size_t size : {size_t(0), size_t(48), size_t(4096)}) {
        // Creating the mutex once makes the object folder; then a child leaves other
        // bytes in the file and keeps it open as a process of another build would.
        HANDLE first = CreateMutexW(nullptr, FALSE, u"Local\\Foreign");
        ASSERT_NE(first, nullptr);
        CloseHandle(first);
        std::string path = root_ + "/kernel/objects/Local/Foreign.object";
        Turns turns;
        ASSERT_TRUE(turns.Open());
        pid_t pid = fork();
        if (pid == 0) {
            close(turns.toChild[1]);  // so that the parent's end closing ends the wait below
            int fd = open(path.c_str(), O_RDWR);
            std::string junk(size, ' ');
            struct flock mark {};
            mark.l_type = F_RDLCK;
            mark.l_whence = SEEK_SET;
            mark.l_len = 1;
            bool ok = fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, junk.data(), junk.size(), 0) == ssize_t(size) &&
                      fcntl(fd, F_OFD_SETLK, &mark) == 0;
            turns.Tell(turns.toParent, ok ? 1 : 0);
            turns.Hear(turns.toChild);
            _exit(0);
        }
        ASSERT_EQ(turns.Hear(turns.toParent), 1);
        SetLastError(0);
        EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"Local\\Foreign"), nullptr) << size;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << size;
        EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\Foreign"), nullptr) << size;
        turns.Tell(turns.toChild, 0);
        int status = 0;
        waitpid(pid, &status, 0);

        // Once nobody has it open the name makes a new mutex again.
        HANDLE again = CreateMutexW(nullptr, TRUE, u"Local\\Foreign");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
        EXPECT_TRUE(ReleaseMutex(again));
        CloseHandle(again);
    }
}

}  // namespace
