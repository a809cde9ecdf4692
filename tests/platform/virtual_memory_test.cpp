// Virtual memory: regions reserved and committed with VirtualAlloc, released and
// decommitted with VirtualFree, at addresses the system picks or the caller names.
#include <cstring>

#include "tests/support/testkit.h"

namespace {

constexpr uintptr_t kGranularity = 0x10000;

class VirtualMemoryTest : public testkit::RootTest {
protected:
    void TearDown() override {
        plattest::FailAllocationAfter(0);
        EXPECT_EQ(plattest::LiveVirtualRegions(), regions_) << "a region was left reserved";
        testkit::RootTest::TearDown();
    }
    // A 1 MB stretch below 2 GB that nothing holds now: its base.
    uintptr_t FreeLowStretch() {
        for (uintptr_t at = 0x20000000; at < 0x80000000; at += 0x1000000) {
            void* p = VirtualAlloc(reinterpret_cast<void*>(at), 0x100000, MEM_RESERVE, PAGE_NOACCESS);
            if (!p) continue;
            EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
            return at;
        }
        ADD_FAILURE() << "no free stretch below 2 GB";
        return 0;
    }
    long regions_ = plattest::LiveVirtualRegions();
};

TEST_F(VirtualMemoryTest, CommittedPagesAreZeroedWritableAndAligned) {
    auto* p = static_cast<BYTE*>(VirtualAlloc(nullptr, 5000, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kGranularity, 0u);
    EXPECT_EQ(plattest::LiveVirtualRegions(), regions_ + 1);
    // The size is rounded up to whole pages: the second page is there too.
    for (int i = 0; i < 8192; ++i) ASSERT_EQ(p[i], 0) << i;
    memset(p, 0x5A, 8192);
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    // Committing alone without an address reserves as well.
    void* q = VirtualAlloc(nullptr, 1, MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(VirtualFree(q, 0, MEM_RELEASE));
}

TEST_F(VirtualMemoryTest, NamedAddressIsRoundedDownAndTakenOnce) {
    const uintptr_t base = FreeLowStretch();
    ASSERT_NE(base, 0u);
    auto* want = reinterpret_cast<BYTE*>(base + 0x3456);
    auto* p = static_cast<BYTE*>(VirtualAlloc(want, 100, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p), base);
    want[0] = 1;
    want[99] = 2;
    // Any part of a reserved region is taken: another reservation there fails.
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(reinterpret_cast<void*>(base + 0x1000), 16, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(VirtualAlloc(reinterpret_cast<void*>(base), 16, MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    // Released, the address can be had again, with fresh zeros.
    p = static_cast<BYTE*>(VirtualAlloc(want, 100, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p), base);
    EXPECT_EQ(want[0], 0);
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    // The first 64 KB of the address space are never handed out.
    EXPECT_EQ(VirtualAlloc(reinterpret_cast<void*>(0x1000), 16, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
}

TEST_F(VirtualMemoryTest, CommitInsideAReservationAndDecommitLosesTheContents) {
    auto* p = static_cast<BYTE*>(VirtualAlloc(nullptr, 4 * 4096, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(p, nullptr);
    // Committing a range names its pages: the address is rounded down to its page.
    EXPECT_EQ(VirtualAlloc(p + 4096 + 10, 20, MEM_COMMIT, PAGE_READWRITE), p + 4096);
    p[4096] = 7;
    EXPECT_EQ(VirtualAlloc(p + 4096, 4096, MEM_COMMIT, PAGE_READWRITE), p + 4096);
    EXPECT_EQ(p[4096], 7) << "committing committed pages keeps them";
    EXPECT_TRUE(VirtualFree(p + 4096, 4096, MEM_DECOMMIT));
    EXPECT_EQ(VirtualAlloc(p + 4096, 4096, MEM_COMMIT, PAGE_READWRITE), p + 4096);
    EXPECT_EQ(p[4096], 0);
    // Pages beyond the reservation cannot be committed.
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(p + 3 * 4096, 2 * 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_DECOMMIT));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

TEST_F(VirtualMemoryTest, RefusedArgumentsAndUnknownRegions) {
    const struct {
        SIZE_T size;
        DWORD type, protect;
    } refused[] = {{0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE},
                   {16, 0, PAGE_READWRITE},
                   {16, MEM_COMMIT | MEM_RESERVE | MEM_RELEASE, PAGE_READWRITE},
                   {16, MEM_COMMIT | MEM_RESERVE, 0},
                   {16, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE | PAGE_READONLY}};
    for (const auto& r : refused) {
        SetLastError(0);
        EXPECT_EQ(VirtualAlloc(nullptr, r.size, r.type, r.protect), nullptr) << r.type << " " << r.protect;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    auto* p = static_cast<BYTE*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    const struct {
        void* address;
        SIZE_T size;
        DWORD type, error;
    } frees[] = {{p, 8192, MEM_RELEASE, ERROR_INVALID_PARAMETER},
                 {p + 4096, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
                 {p, 0, MEM_COMMIT, ERROR_INVALID_PARAMETER},
                 {p + 4096, 0, MEM_DECOMMIT, ERROR_INVALID_ADDRESS},
                 {p + 4096, 8192, MEM_DECOMMIT, ERROR_INVALID_ADDRESS}};
    for (const auto& f : frees) {
        SetLastError(0);
        EXPECT_FALSE(VirtualFree(f.address, f.size, f.type)) << f.type;
        EXPECT_EQ(GetLastError(), f.error) << f.type;
    }
    EXPECT_EQ(plattest::LiveVirtualRegions(), regions_ + 1) << "a refused free released the region";
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    // Memory a region never held is refused, not unmapped.
    int local = 0;
    EXPECT_FALSE(VirtualFree(&local, 0, MEM_RELEASE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
}

TEST_F(VirtualMemoryTest, InjectedAllocationFailureRefusesWithNotEnoughMemory) {
    plattest::FailAllocationAfter(1);
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    void* p = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
}

}  // namespace
