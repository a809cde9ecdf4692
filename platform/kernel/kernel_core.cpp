// Last error, heap, clock, handle table and environment of the process.
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/internal.h"
#include "platform/testing.h"

namespace {

thread_local DWORD t_lastError = 0;

// ---- Heap ----
// Each block carries a header with its size and a tag, so that GlobalSize works
// and a foreign pointer is refused instead of freed.
constexpr uint64_t kHeapTag = 0x564458484541504Bull;  // "KPAEHXDV"
struct alignas(16) BlockHeader {
    uint64_t tag;
    uint64_t size;
};

// The system heap keeps memory a process has freed for its next allocations. The C
// library would hand large blocks back to the kernel on every free (and take them
// again, page fault by page fault, on the next allocation), which makes a driver that
// frees and reallocates its page buffers for every page many times slower than it is
// on the system. Keep freed memory in the process as the system heap does.
[[maybe_unused]] const bool g_heapTuned = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}();

std::atomic<long> g_liveBlocks{0};
std::mutex g_failMutex;
int g_failCountdown = 0;  // 0 = off
bool g_failSticky = false;
bool g_failTriggered = false;
// Whether a test asked for failures at all: the allocators look without the lock.
std::atomic<bool> g_failArmed{false};

// A large block starts on a 64-byte boundary (with the C library's 16 a file read
// into it at offset 0 may take the processor's slow copy; see the file calls): its
// header is tagged apart and the address the C library gave is kept in front of it.
constexpr uint64_t kHeapTagLarge = kHeapTag ^ 0x40;
constexpr SIZE_T kLargeBlock = SIZE_T(64) << 10;
constexpr SIZE_T kLargeSlack = 80;  // room for the header, the address kept and the alignment

// A block of megabytes (a settings file read whole) is asked to be backed by the
// processor's large pages: touching it first then costs a fault every 2 MB instead of
// every 4 KB, the most of the time of reading a large file into a fresh block.
constexpr SIZE_T kHugeBlock = SIZE_T(4) << 20;
void AskHugePages(void* raw, SIZE_T total) {
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(raw) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(raw) + total) & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void* HeapAlloc(UINT flags, SIZE_T bytes) {
    if (plat::AllocationShouldFail()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool large = bytes >= kLargeBlock;
    SIZE_T total;
    if (__builtin_add_overflow(bytes, large ? kLargeSlack : sizeof(BlockHeader), &total) ||
        bytes > (SIZE_T(1) << 40)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, total) : std::malloc(total);
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BlockHeader* h = static_cast<BlockHeader*>(raw);
    if (large) {
        const uintptr_t least = reinterpret_cast<uintptr_t>(raw) + sizeof(BlockHeader) + sizeof(void*);
        const uintptr_t at = (least + 63) & ~uintptr_t(63);
        h = reinterpret_cast<BlockHeader*>(at) - 1;
        std::memcpy(reinterpret_cast<char*>(h) - sizeof(void*), &raw, sizeof raw);
    }
    if (bytes >= kHugeBlock) AskHugePages(raw, total);
    h->tag = large ? kHeapTagLarge : kHeapTag;
    h->size = bytes;
    ++g_liveBlocks;
    return h + 1;
}

BlockHeader* HeaderOf(void* mem) {
    if (!mem || (reinterpret_cast<uintptr_t>(mem) & 15) != 0) return nullptr;
    auto* h = static_cast<BlockHeader*>(mem) - 1;
    return h->tag == kHeapTag || h->tag == kHeapTagLarge ? h : nullptr;
}

void* HeapFree(void* mem) {
    if (!mem) return nullptr;
    BlockHeader* h = HeaderOf(mem);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    void* raw = h;
    if (h->tag == kHeapTagLarge) std::memcpy(&raw, reinterpret_cast<char*>(h) - sizeof(void*), sizeof raw);
    h->tag = 0;
    std::free(raw);
    --g_liveBlocks;
    return nullptr;
}

// ---- Clock ----
std::mutex g_clockMutex;
bool g_testClock = false;
DWORD g_testTicks = 0;
bool g_fixedLocal = false;  // GetLocalTime answers g_localTime
SYSTEMTIME g_localTime{};

ULONGLONG MonotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ULONGLONG(ts.tv_sec) * 1000 + ULONGLONG(ts.tv_nsec) / 1000000;
}

// FILETIME: 100 ns units since 1601-01-01.
constexpr ULONGLONG kEpochDiff = 116444736000000000ull;

ULONGLONG NowFileTime() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ULONGLONG(ts.tv_sec) * 10000000ull + ULONGLONG(ts.tv_nsec) / 100 + kEpochDiff;
}

// ---- Handles ----
std::mutex g_handleMutex;
std::map<uintptr_t, std::shared_ptr<plat::KObject>>& HandleTable() {
    static auto* t = new std::map<uintptr_t, std::shared_ptr<plat::KObject>>;
    return *t;
}
uintptr_t g_nextHandle = 0x1000;
std::set<plat::Kind>& Closeable() {
    static auto* s = new std::set<plat::Kind>;
    return *s;
}

}  // namespace

namespace {

// The thread id is asked on every lock entry: keep it per thread, and forget it in a
// forked child, whose only thread has a new id.
thread_local pid_t t_threadId = 0;
// The process id, asked on every database call and lock: kept, and forgotten likewise.
std::atomic<pid_t> g_processId{0};
const int g_forkHook = pthread_atfork(nullptr, nullptr, [] {
    t_threadId = 0;
    g_processId = 0;
});

}  // namespace

namespace plat {

pid_t ThreadId() {
    if (t_threadId == 0) t_threadId = pid_t(syscall(SYS_gettid));
    return t_threadId;
}

pid_t ProcessId() {
    pid_t pid = g_processId.load(std::memory_order_relaxed);
    if (pid == 0) g_processId.store(pid = getpid(), std::memory_order_relaxed);
    return pid;
}

bool AllocationFailureArmed() { return g_failArmed.load(std::memory_order_relaxed); }

bool AllocationShouldFail() {
    if (!AllocationFailureArmed()) return false;
    std::lock_guard<std::mutex> lock(g_failMutex);
    if (g_failTriggered && g_failSticky) return true;
    if (g_failCountdown <= 0) return false;
    if (--g_failCountdown == 0) {
        g_failTriggered = true;
        return true;
    }
    return false;
}

HANDLE AddHandle(std::shared_ptr<KObject> obj) {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    uintptr_t h = g_nextHandle;
    g_nextHandle += 4;
    HandleTable()[h] = std::move(obj);
    return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<KObject> LookupHandle(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto& t = HandleTable();
    auto it = t.find(reinterpret_cast<uintptr_t>(h));
    return it == t.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE h) {
    std::shared_ptr<KObject> doomed;  // destroyed outside the lock
    {
        std::lock_guard<std::mutex> lock(g_handleMutex);
        auto& t = HandleTable();
        auto it = t.find(reinterpret_cast<uintptr_t>(h));
        if (it == t.end()) return false;
        doomed = std::move(it->second);
        t.erase(it);
    }
    return true;
}

void RegisterCloseable(Kind k) {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    Closeable().insert(k);
}

}  // namespace plat

// ---------------------------------------------------------------------------

PLATAPI DWORD WINAPI GetLastError(void) { return t_lastError; }
PLATAPI void WINAPI SetLastError(DWORD code) { t_lastError = code; }

PLATAPI HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) try { return HeapAlloc(flags, bytes); } PLAT_GUARD(nullptr)

PLATAPI HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) try {
    BlockHeader* h = HeaderOf(mem);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* fresh = HeapAlloc(flags, bytes);
    if (!fresh) return nullptr;
    std::memcpy(fresh, mem, h->size < bytes ? h->size : bytes);
    if ((flags & GMEM_ZEROINIT) && bytes > h->size) std::memset(static_cast<BYTE*>(fresh) + h->size, 0, bytes - h->size);
    HeapFree(mem);
    return fresh;
} PLAT_GUARD(nullptr)

PLATAPI HGLOBAL WINAPI GlobalFree(HGLOBAL mem) try { return HeapFree(mem); } PLAT_GUARD(mem)

PLATAPI SIZE_T WINAPI GlobalSize(HGLOBAL mem) try {
    BlockHeader* h = HeaderOf(mem);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return h->size;
} PLAT_GUARD(0)

PLATAPI LPVOID WINAPI GlobalLock(HGLOBAL mem) try {
    if (!HeaderOf(mem)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return mem;
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI GlobalUnlock(HGLOBAL mem) try {
    // A fixed block has no lock count: Windows answers FALSE with no error.
    SetLastError(HeaderOf(mem) ? NO_ERROR : ERROR_INVALID_HANDLE);
    return FALSE;
} PLAT_GUARD(FALSE)

PLATAPI HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) try { return HeapAlloc(flags, bytes); } PLAT_GUARD(nullptr)
PLATAPI HLOCAL WINAPI LocalFree(HLOCAL mem) try { return HeapFree(mem); } PLAT_GUARD(mem)
PLATAPI SIZE_T WINAPI LocalSize(HLOCAL mem) try { return GlobalSize(mem); } PLAT_GUARD(0)
PLATAPI LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes) try { return HeapAlloc(0, bytes); } PLAT_GUARD(nullptr)
PLATAPI void WINAPI CoTaskMemFree(LPVOID mem) try { HeapFree(mem); } PLAT_GUARD()

PLATAPI int WINAPI MulDiv(int number, int numerator, int denominator) try {
    if (denominator == 0) return -1;
    const int64_t product = int64_t(number) * numerator;
    const uint64_t magnitude = uint64_t(product < 0 ? -product : product);
    const uint64_t divisor = uint64_t(denominator < 0 ? -int64_t(denominator) : int64_t(denominator));
    const uint64_t q = (magnitude + divisor / 2) / divisor;
    const bool negative = (product < 0) != (denominator < 0);
    if (q > (negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX))) return -1;
    return negative ? int(-int64_t(q)) : int(q);
} PLAT_GUARD(-1)

PLATAPI DWORD WINAPI GetTickCount(void) try {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_testClock) return g_testTicks;
    return DWORD(MonotonicMs());
} PLAT_GUARD(0)

PLATAPI ULONGLONG WINAPI GetTickCount64(void) try {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_testClock) return g_testTicks;
    return MonotonicMs();
} PLAT_GUARD(0)

PLATAPI void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft) try {
    ULONGLONG t = NowFileTime();
    ft->dwLowDateTime = DWORD(t);
    ft->dwHighDateTime = DWORD(t >> 32);
} PLAT_GUARD()

namespace {

// Days from civil date (proleptic Gregorian), after H. Hinnant's algorithm.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int64_t(yoe) + era * 400 + (*m <= 2);
}

constexpr int64_t kDays1601To1970 = 134774;

}  // namespace

PLATAPI BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) try {
    if (!ft || !st) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG t = (ULONGLONG(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    if (t >= 0x8000000000000000ull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG ms = t / 10000;
    int64_t days = int64_t(ms / 86400000ull) - kDays1601To1970;
    ULONGLONG rest = ms % 86400000ull;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    st->wYear = WORD(y);
    st->wMonth = WORD(m);
    st->wDay = WORD(d);
    st->wDayOfWeek = WORD(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    st->wHour = WORD(rest / 3600000);
    st->wMinute = WORD(rest / 60000 % 60);
    st->wSecond = WORD(rest / 1000 % 60);
    st->wMilliseconds = WORD(rest % 1000);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) try {
    if (!st || !ft || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 || st->wDay > 31 || st->wHour > 23 ||
        st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999 || st->wYear < 1601 || st->wYear > 30827) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDays1601To1970;
    ULONGLONG ms = ULONGLONG(days) * 86400000ull + st->wHour * 3600000ull + st->wMinute * 60000ull +
                   st->wSecond * 1000ull + st->wMilliseconds;
    ULONGLONG t = ms * 10000;
    ft->dwLowDateTime = DWORD(t);
    ft->dwHighDateTime = DWORD(t >> 32);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI void WINAPI GetSystemTime(LPSYSTEMTIME st) try {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, st);
} PLAT_GUARD()

PLATAPI void WINAPI GetLocalTime(LPSYSTEMTIME st) try {
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        if (g_fixedLocal) {
            *st = g_localTime;
            return;
        }
    }
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    FILETIME ft;
    ULONGLONG t = NowFileTime() + ULONGLONG(int64_t(lt.tm_gmtoff) * 10000000);
    ft.dwLowDateTime = DWORD(t);
    ft.dwHighDateTime = DWORD(t >> 32);
    FileTimeToSystemTime(&ft, st);
} PLAT_GUARD()

PLATAPI LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) try {
    ULONGLONG x = (ULONGLONG(a->dwHighDateTime) << 32) | a->dwLowDateTime;
    ULONGLONG y = (ULONGLONG(b->dwHighDateTime) << 32) | b->dwLowDateTime;
    return x < y ? -1 : (x > y ? 1 : 0);
} PLAT_GUARD(0)

PLATAPI void WINAPI Sleep(DWORD ms) try {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
} PLAT_GUARD()

PLATAPI BOOL WINAPI CloseHandle(HANDLE h) try {
    auto obj = plat::LookupHandle(h);
    bool ok = false;
    if (obj) {
        std::lock_guard<std::mutex> lock(g_handleMutex);
        ok = Closeable().count(obj->kind()) != 0;
    }
    if (!ok || !plat::RemoveHandle(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI DWORD WINAPI GetCurrentProcessId(void) try { return DWORD(getpid()); } PLAT_GUARD(0)
PLATAPI DWORD WINAPI GetCurrentThreadId(void) try { return DWORD(plat::ThreadId()); } PLAT_GUARD(0)
PLATAPI HANDLE WINAPI GetCurrentProcess(void) try { return reinterpret_cast<HANDLE>(LONG_PTR(-1)); } PLAT_GUARD(nullptr)
PLATAPI HANDLE WINAPI GetCurrentThread(void) try { return reinterpret_cast<HANDLE>(LONG_PTR(-2)); } PLAT_GUARD(nullptr)

PLATAPI DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) try {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* v = getenv(plat::ToUtf8(name).c_str());
    if (!v) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::u16string w = plat::FromUtf8(v);
    if (!buffer || size <= w.size()) return DWORD(w.size() + 1);  // size needed, terminator included
    std::memcpy(buffer, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
    return DWORD(w.size());
} PLAT_GUARD(0)

PLATAPI BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) try {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string n = plat::ToUtf8(name);
    if (n.find('=') != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int rc = value ? setenv(n.c_str(), plat::ToUtf8(value).c_str(), 1) : unsetenv(n.c_str());
    if (rc != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
} PLAT_GUARD(FALSE)

// ---- Test controls ----
namespace plattest {

PLATTEST void SetTickCount(DWORD ms) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_testClock = true;
    g_testTicks = ms;
}

PLATTEST void AdvanceTickCount(DWORD ms) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (!g_testClock) {
        g_testClock = true;
        g_testTicks = DWORD(MonotonicMs());
    }
    g_testTicks += ms;  // wraps like the real counter after 49.7 days
}

PLATTEST void UseRealClock() {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_testClock = false;
    g_fixedLocal = false;
}

PLATTEST void SetLocalTime(const SYSTEMTIME& time) {
    std::lock_guard<std::mutex> lock(g_clockMutex);
    g_fixedLocal = true;
    g_localTime = time;
}

PLATTEST void FailAllocationAfter(int n, bool sticky) {
    std::lock_guard<std::mutex> lock(g_failMutex);
    g_failCountdown = n > 0 ? n : 0;
    g_failSticky = sticky;
    g_failTriggered = false;
    g_failArmed = n > 0;
}

PLATTEST long LiveHeapBlocks() { return g_liveBlocks.load(); }

}  // namespace plattest
