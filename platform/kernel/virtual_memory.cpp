// Virtual memory: VirtualAlloc / VirtualFree over anonymous mappings. Every region is
// kept in a table, so that only what VirtualAlloc reserved is ever committed,
// decommitted or released, whatever address a caller passes.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/internal.h"
#include "platform/testing.h"

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace {

constexpr uintptr_t kGranularity = 0x10000;
constexpr uintptr_t kPage = 0x1000;
// The lowest address a region may start at; the first 64 KB are never handed out.
constexpr uintptr_t kLowest = 0x10000;
// The end of the user address space of a 64-bit process.
constexpr uintptr_t kHighest = 0x7FFFFFFF0000ull;

std::mutex g_regionMutex;
// Base address -> length of every reserved region.
std::map<uintptr_t, size_t>& Regions() {
    static auto* regions = new std::map<uintptr_t, size_t>;
    return *regions;
}

LPVOID FailAlloc(DWORD error) {
    SetLastError(error);
    return nullptr;
}

BOOL FailFree(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The mapping protection of a page protection; false for one not taken.
bool ProtectionOf(DWORD protect, int* prot) {
    switch (protect) {
        case PAGE_NOACCESS: *prot = PROT_NONE; return true;
        case PAGE_READONLY: *prot = PROT_READ; return true;
        case PAGE_READWRITE: *prot = PROT_READ | PROT_WRITE; return true;
        case PAGE_EXECUTE: *prot = PROT_EXEC; return true;
        case PAGE_EXECUTE_READ: *prot = PROT_READ | PROT_EXEC; return true;
        case PAGE_EXECUTE_READWRITE: *prot = PROT_READ | PROT_WRITE | PROT_EXEC; return true;
        default: return false;
    }
}

uintptr_t RoundUp(uintptr_t value, uintptr_t unit) { return (value + unit - 1) & ~(unit - 1); }

// The region that holds [begin, end) entirely, or Regions().end(). Lock held.
std::map<uintptr_t, size_t>::iterator RegionHolding(uintptr_t begin, uintptr_t end) {
    auto& regions = Regions();
    auto it = regions.upper_bound(begin);
    if (it == regions.begin()) return regions.end();
    --it;
    return end <= it->first + it->second ? it : regions.end();
}

// Whether [begin, end) meets a region of the table. Lock held.
bool MeetsRegion(uintptr_t begin, uintptr_t end) {
    auto& regions = Regions();
    auto it = regions.lower_bound(begin);
    if (it != regions.end() && it->first < end) return true;
    if (it == regions.begin()) return false;
    --it;
    return it->first + it->second > begin;
}

// A new region anywhere, aligned to the granularity. Lock held.
uintptr_t ReserveAnywhere(size_t length) {
    const size_t padded = length + kGranularity;
    void* at = mmap(nullptr, padded, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return 0;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(at);
    const uintptr_t base = RoundUp(raw, kGranularity);
    if (base > raw) munmap(at, base - raw);
    if (raw + padded > base + length) munmap(reinterpret_cast<void*>(base + length), raw + padded - base - length);
    return base;
}

// A new region at exactly base; 0 when any of it is taken. Lock held.
uintptr_t ReserveAt(uintptr_t base, size_t length) {
    void* want = reinterpret_cast<void*>(base);
    void* at = mmap(want, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (at == MAP_FAILED) return 0;
    // A kernel that does not know the flag takes the address as a hint only.
    if (at != want) {
        munmap(at, length);
        return 0;
    }
    return base;
}

bool Commit(uintptr_t begin, uintptr_t end, int prot) {
    return mprotect(reinterpret_cast<void*>(begin), end - begin, prot) == 0;
}

// Decommitted pages lose their contents: committed again, they read as zeros.
void Decommit(uintptr_t begin, uintptr_t end) {
    void* at = reinterpret_cast<void*>(begin);
    madvise(at, end - begin, MADV_DONTNEED);
    mprotect(at, end - begin, PROT_NONE);
}

}  // namespace

PLATAPI LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) try {
    int prot = 0;
    if (size == 0 || type == 0 || (type & ~DWORD(MEM_COMMIT | MEM_RESERVE)) || !ProtectionOf(protect, &prot))
        return FailAlloc(ERROR_INVALID_PARAMETER);
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    if (size > kHighest || (address && (at >= kHighest || size > kHighest - at))) return FailAlloc(ERROR_INVALID_PARAMETER);
    if (plat::AllocationShouldFail()) return FailAlloc(ERROR_NOT_ENOUGH_MEMORY);
    std::lock_guard<std::mutex> hold(g_regionMutex);

    // Committing pages of a region reserved before: the pages that hold the range.
    if (!(type & MEM_RESERVE) && address) {
        const uintptr_t begin = at & ~(kPage - 1), end = RoundUp(at + size, kPage);
        if (RegionHolding(begin, end) == Regions().end()) return FailAlloc(ERROR_INVALID_ADDRESS);
        if (!Commit(begin, end, prot)) return FailAlloc(ERROR_NOT_ENOUGH_MEMORY);
        return reinterpret_cast<LPVOID>(begin);
    }

    // A new region: from the address rounded down to the granularity to the end of the
    // last page of the range; committed from the first page of the range.
    uintptr_t base = 0, commitFrom = 0;
    size_t length = 0;
    if (address) {
        base = at & ~(kGranularity - 1);
        commitFrom = at & ~(kPage - 1);
        length = RoundUp(at + size, kPage) - base;
        if (base < kLowest || MeetsRegion(base, base + length)) return FailAlloc(ERROR_INVALID_ADDRESS);
        if (!ReserveAt(base, length)) return FailAlloc(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_ADDRESS);
    } else {
        length = RoundUp(size, kPage);
        if (!(base = ReserveAnywhere(length))) return FailAlloc(ERROR_NOT_ENOUGH_MEMORY);
        commitFrom = base;
    }
    if ((type & MEM_COMMIT) && !Commit(commitFrom, base + length, prot)) {
        munmap(reinterpret_cast<void*>(base), length);
        return FailAlloc(ERROR_NOT_ENOUGH_MEMORY);
    }
    Regions()[base] = length;
    return reinterpret_cast<LPVOID>(base);
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD type) try {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    std::lock_guard<std::mutex> hold(g_regionMutex);
    auto& regions = Regions();
    if (type == MEM_RELEASE) {
        // A region goes whole, named by its base and a size of 0.
        if (size != 0) return FailFree(ERROR_INVALID_PARAMETER);
        auto it = regions.find(at);
        if (it == regions.end()) return FailFree(ERROR_INVALID_ADDRESS);
        munmap(address, it->second);
        regions.erase(it);
        return TRUE;
    }
    if (type != MEM_DECOMMIT) return FailFree(ERROR_INVALID_PARAMETER);
    if (size == 0) {
        auto it = regions.find(at);
        if (it == regions.end()) return FailFree(ERROR_INVALID_ADDRESS);
        Decommit(it->first, it->first + it->second);
        return TRUE;
    }
    if (size > kHighest || at >= kHighest || size > kHighest - at) return FailFree(ERROR_INVALID_PARAMETER);
    const uintptr_t begin = at & ~(kPage - 1), end = RoundUp(at + size, kPage);
    if (RegionHolding(begin, end) == regions.end()) return FailFree(ERROR_INVALID_ADDRESS);
    Decommit(begin, end);
    return TRUE;
} PLAT_GUARD(FALSE)

namespace plattest {

PLATTEST long LiveVirtualRegions() {
    std::lock_guard<std::mutex> hold(g_regionMutex);
    return long(Regions().size());
}

}  // namespace plattest
