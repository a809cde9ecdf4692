// Process objects: OpenProcess on a process of the machine, and the wait on one,
// which is signalled once the process has ended. A process is known by its id and
// the moment it started, so that an id the system gives again after the process
// ended never stands for the process that was opened.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/kernel/sync_internal.h"

namespace {

struct ProcessRef : plat::KObject {
    pid_t owner = plat::ProcessId();  // a handle inherited through fork is none of the child's
    pid_t pid = 0;
    unsigned long long started = 0;
    DWORD access = 0;
    plat::Kind kind() const override { return plat::Kind::Process; }
};

[[maybe_unused]] const bool kCloseable = (plat::RegisterCloseable(plat::Kind::Process), true);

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

}  // namespace plat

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
