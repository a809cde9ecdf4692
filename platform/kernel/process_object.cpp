// Process objects: OpenProcess on a process of the machine, and the wait on one,
// which is signalled once the process has ended. A process is known by its id and
// the moment it started, so that an id the system gives again after the process
// ended never stands for the process that was opened.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/kernel/file_internal.h"
#include "platform/kernel/sync_internal.h"
#include "platform/win32_process.h"

namespace {

// A process this one started: its end and exit code are learnt by reaping it, once.
// The last handle to go reaps an ended child at once and leaves a running one to a
// thread of its own, so that no child stays behind as a zombie.
struct Child {
    pid_t owner = plat::ProcessId();
    pid_t pid = 0;
    std::mutex lock;
    bool reaped = false;
    DWORD exitCode = 0;
    // Set by TerminateProcess: the code the child ends with when the kill ends it.
    bool terminated = false;
    DWORD terminateCode = 0;

    // True once the child has ended (reaping it the first time).
    bool Ended() {
        std::lock_guard<std::mutex> hold(lock);
        if (reaped) return true;
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0) return false;
        reaped = true;
        if (r == pid) {
            // A child ended by a signal reports what a shell would: 128 + the signal.
            exitCode = WIFEXITED(status) ? DWORD(WEXITSTATUS(status)) : DWORD(128 + WTERMSIG(status));
            if (terminated && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) exitCode = terminateCode;
        }
        return true;
    }
    ~Child() {
        if (owner != plat::ProcessId() || Ended()) return;
        auto reap = [running = pid] {
            int status = 0;
            while (waitpid(running, &status, 0) < 0 && errno == EINTR) {
            }
        };
        try {
            std::thread(reap).detach();
        } catch (...) {
            reap();  // no thread to spare: the child is waited for here
        }
    }
};

struct ProcessRef : plat::KObject {
    pid_t owner = plat::ProcessId();  // a handle inherited through fork is none of the child's
    pid_t pid = 0;
    unsigned long long started = 0;
    DWORD access = 0;
    std::shared_ptr<Child> child;  // set for a process this one started
    plat::Kind kind() const override { return plat::Kind::Process; }
};

// The primary thread of a started process: it ends with the process.
struct ThreadRef : plat::KObject {
    std::shared_ptr<ProcessRef> process;
    plat::Kind kind() const override { return plat::Kind::Thread; }
};

[[maybe_unused]] const bool kCloseable =
    (plat::RegisterCloseable(plat::Kind::Process), plat::RegisterCloseable(plat::Kind::Thread), true);

// The state of a process from /proc: false when there is no such process; *ended for
// one that has ended and is not yet reaped by its parent.
bool ReadProcess(pid_t pid, unsigned long long* started, bool* ended) {
    char path[48];
    snprintf(path, sizeof path, "/proc/%ld/stat", long(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[1024];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return false;
    text[n] = 0;
    // The command name stands in parentheses and may hold any character: the fields
    // are read behind its last closing parenthesis. Then the state (field 3) and, as
    // field 22, the start time.
    const char* p = strrchr(text, ')');
    if (!p || p[1] != ' ') return false;
    p += 2;
    char state = *p;
    for (int field = 3; field < 22 && *p; ++field) {
        p = strchr(p, ' ');
        if (!p) return false;
        ++p;
    }
    char* end = nullptr;
    unsigned long long start = strtoull(p, &end, 10);
    if (end == p) return false;
    *started = start;
    *ended = state == 'Z' || state == 'X';
    return true;
}

bool HasEnded(const ProcessRef& process) {
    if (process.child) return process.child->Ended();
    unsigned long long started = 0;
    bool ended = false;
    return !ReadProcess(process.pid, &started, &ended) || ended || started != process.started;
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

}  // namespace

namespace plat {

DWORD WaitProcessObject(const std::shared_ptr<KObject>& handle, DWORD ms) {
    auto process = std::static_pointer_cast<ProcessRef>(handle);
    if (process->owner != ProcessId()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (!(process->access & SYNCHRONIZE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return WAIT_FAILED;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // The end of a process that is not a child of this one is told by no event here:
    // the wait looks again every few milliseconds.
    for (;;) {
        if (HasEnded(*process)) return WAIT_OBJECT_0;
        auto now = Clock::now();
        if (ms != INFINITE && now >= deadline) return WAIT_TIMEOUT;
        auto step = std::chrono::milliseconds(5);
        if (ms != INFINITE && deadline - now < step) step = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(step);
    }
}

DWORD WaitThreadObject(const std::shared_ptr<KObject>& handle, DWORD ms) {
    return WaitProcessObject(std::static_pointer_cast<ThreadRef>(handle)->process, ms);
}

bool AddChildProcess(pid_t pid, HANDLE* process, HANDLE* thread) {
    auto child = std::make_shared<Child>();
    child->pid = pid;
    auto ref = std::make_shared<ProcessRef>();
    ref->pid = pid;
    ref->access = PROCESS_ALL_ACCESS;
    ref->child = child;
    auto primary = std::make_shared<ThreadRef>();
    primary->process = ref;
    *process = AddHandle(ref);
    *thread = AddHandle(primary);
    return true;
}

}  // namespace plat

PLATAPI BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode) try {
    auto ref = plat::LookupAs<ProcessRef>(process, plat::Kind::Process);
    if (!ref || ref->owner != plat::ProcessId()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(ref->access & (PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!exitCode) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // The code of an ended process that is no child of this one is not known here.
    *exitCode = !HasEnded(*ref) ? DWORD(STILL_ACTIVE) : ref->child ? ref->child->exitCode : 0;
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI TerminateProcess(HANDLE process, UINT exitCode) try {
    // A process that ends itself does not come back.
    if (process == GetCurrentProcess()) _exit(int(exitCode & 0xff));
    auto ref = plat::LookupAs<ProcessRef>(process, plat::Kind::Process);
    if (!ref || ref->owner != plat::ProcessId()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(ref->access & PROCESS_TERMINATE) || HasEnded(*ref)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (ref->pid == plat::ProcessId()) _exit(int(exitCode & 0xff));
    if (ref->child) {
        std::lock_guard<std::mutex> hold(ref->child->lock);
        ref->child->terminated = true;
        ref->child->terminateCode = exitCode;
    }
    // A process this one started leads its own process group: the group goes with it,
    // so nothing the program started outlives it. Another process is ended alone.
    if (kill(ref->child ? -ref->pid : ref->pid, SIGKILL) != 0) {
        SetLastError(errno == ESRCH ? DWORD(ERROR_ACCESS_DENIED) : plat::ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI HANDLE WINAPI OpenProcess(DWORD access, BOOL, DWORD processId) try {
    // Process 0 is the idle process, which no one opens.
    if (processId == 0 || processId > DWORD(0x7fffffff)) return Fail(ERROR_INVALID_PARAMETER);
    auto process = std::make_shared<ProcessRef>();
    process->pid = pid_t(processId);
    process->access = access;
    bool ended = false;
    if (!ReadProcess(process->pid, &process->started, &ended)) return Fail(ERROR_INVALID_PARAMETER);
    return plat::AddHandle(process);
} PLAT_GUARD(nullptr)
