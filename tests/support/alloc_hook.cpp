// The C++ allocation functions of every test program: an allocation requested by
// the code under test (the test program itself, with the common library linked
// into it, and the driver modules, files ending in ".dll") counts towards the
// platform's allocation-failure injection, exactly as a heap call does. So the
// out-of-memory tests also fail the C++ allocations of the paths they drive: a
// throwing allocation ends in std::bad_alloc, a nothrow one answers null. The
// platform's own allocations ("libvdlxplat.so") count while a test asks for it
// (testkit::CountPlatformAllocations), so that a failure reaches inside the
// Windows calls too.
//
// Allocations of the system libraries are not counted: the C++ runtime allocates
// for its own reasons. Each allocation goes on to the next definition
// in the process (the C++ runtime's, or the address sanitizer's), so the matching
// delete stays the one that frees it. That definition may call back in here (the
// C++ runtime's array new ends in the plain new, with a return address that is
// ours): an allocation is judged once, where it was asked for.
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/internal.h"
#include "tests/support/alloc_hook.h"

namespace {

// Whose allocations count.
enum class Owner { System, UnderTest, Platform };

// The address ranges of the objects loaded at start-up, which stay loaded for the
// life of the process, with their owner.
struct Range {
    uintptr_t begin;
    uintptr_t end;
    Owner owner;
};
constexpr int kMaxRanges = 256;
Range g_ranges[kMaxRanges];
int g_rangeCount = 0;
bool g_rangesKnown = false;
pthread_mutex_t g_rangeMutex = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> g_platformCounts{false};

bool EndsWith(const char* name, const char* end) {
    size_t n = name ? std::strlen(name) : 0;
    size_t e = std::strlen(end);
    return n >= e && strcasecmp(name + n - e, end) == 0;
}

Owner OwnerOf(const char* name) {
    if (EndsWith(name, ".dll")) return Owner::UnderTest;
    return EndsWith(name, "/libvdlxplat.so") ? Owner::Platform : Owner::System;
}

bool OwnerCounts(Owner owner) {
    return owner == Owner::UnderTest || (owner == Owner::Platform && g_platformCounts.load());
}

int AddObject(dl_phdr_info* info, size_t, void*) {
    // The first object is the program itself.
    Owner owner = g_rangeCount == 0 ? Owner::UnderTest : OwnerOf(info->dlpi_name);
    for (int i = 0; i < info->dlpi_phnum && g_rangeCount < kMaxRanges; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        g_ranges[g_rangeCount++] = Range{begin, begin + segment.p_memsz, owner};
    }
    return 0;
}

// Whether an allocation requested from the code at `caller` counts. Objects loaded
// later (the modules) are looked up by name each time.
bool Counts(const void* caller) {
    pthread_mutex_lock(&g_rangeMutex);
    if (!g_rangesKnown) {
        g_rangesKnown = true;
        dl_iterate_phdr(AddObject, nullptr);
    }
    auto address = reinterpret_cast<uintptr_t>(caller);
    int found = -1;
    for (int i = 0; i < g_rangeCount && found < 0; ++i)
        if (address >= g_ranges[i].begin && address < g_ranges[i].end) found = i;
    bool counts = found >= 0 && OwnerCounts(g_ranges[found].owner);
    pthread_mutex_unlock(&g_rangeMutex);
    if (found >= 0) return counts;
    Dl_info info{};
    return dladdr(caller, &info) != 0 && OwnerCounts(OwnerOf(info.dli_fname));
}

// Set while this thread is inside one of the hooks below.
thread_local bool t_inHook = false;

// Whether the allocation asked for at `caller` fails; an allocation made on the
// way to the next definition is not asked about again.
// Where no failure is asked for, whose allocation it is need not be found.
bool Fails(const void* caller) {
    return !t_inHook && plat::AllocationFailureArmed() && Counts(caller) && plat::AllocationShouldFail();
}

// Marks the hook's call of the next definition.
class InHook {
public:
    InHook() : outer_(t_inHook) { t_inHook = true; }
    ~InHook() { t_inHook = outer_; }
    InHook(const InHook&) = delete;
    InHook& operator=(const InHook&) = delete;

private:
    bool outer_;
};

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using Plain = void* (*)(std::size_t);
using PlainNothrow = void* (*)(std::size_t, const std::nothrow_t&);
using Aligned = void* (*)(std::size_t, std::align_val_t);
using AlignedNothrow = void* (*)(std::size_t, std::align_val_t, const std::nothrow_t&);

}  // namespace

void testkit::CountPlatformAllocations(bool on) { g_platformCounts = on; }

void* operator new(std::size_t size) {
    static const Plain next = Next<Plain>("_Znwm");
    if (Fails(__builtin_return_address(0))) throw std::bad_alloc();
    InHook inside;
    return next(size);
}

void* operator new[](std::size_t size) {
    static const Plain next = Next<Plain>("_Znam");
    if (Fails(__builtin_return_address(0))) throw std::bad_alloc();
    InHook inside;
    return next(size);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
    static const PlainNothrow next = Next<PlainNothrow>("_ZnwmRKSt9nothrow_t");
    if (Fails(__builtin_return_address(0))) return nullptr;
    InHook inside;
    return next(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    static const PlainNothrow next = Next<PlainNothrow>("_ZnamRKSt9nothrow_t");
    if (Fails(__builtin_return_address(0))) return nullptr;
    InHook inside;
    return next(size, tag);
}

void* operator new(std::size_t size, std::align_val_t align) {
    static const Aligned next = Next<Aligned>("_ZnwmSt11align_val_t");
    if (Fails(__builtin_return_address(0))) throw std::bad_alloc();
    InHook inside;
    return next(size, align);
}

void* operator new[](std::size_t size, std::align_val_t align) {
    static const Aligned next = Next<Aligned>("_ZnamSt11align_val_t");
    if (Fails(__builtin_return_address(0))) throw std::bad_alloc();
    InHook inside;
    return next(size, align);
}

void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept {
    static const AlignedNothrow next = Next<AlignedNothrow>("_ZnwmSt11align_val_tRKSt9nothrow_t");
    if (Fails(__builtin_return_address(0))) return nullptr;
    InHook inside;
    return next(size, align, tag);
}

void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept {
    static const AlignedNothrow next = Next<AlignedNothrow>("_ZnamSt11align_val_tRKSt9nothrow_t");
    if (Fails(__builtin_return_address(0))) return nullptr;
    InHook inside;
    return next(size, align, tag);
}
