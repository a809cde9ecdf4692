// Critical sections: recursion, exclusion between threads, owner fields and
// the injected creation failure.
#include <thread>

#include "tests/support/testkit.h"

namespace {

class CriticalSectionTest : public testkit::RootTest {};

TEST_F(CriticalSectionTest, IsRecursiveForItsOwnerAndExcludesOthers) {
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    EXPECT_EQ(cs.SpinCount, 4000u);

    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_EQ(cs.RecursionCount, 2);
    EXPECT_EQ(cs.OwningThread, reinterpret_cast<HANDLE>(uintptr_t(GetCurrentThreadId())));

    BOOL otherGotIt = TRUE;
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGotIt);

    LeaveCriticalSection(&cs);
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGotIt);  // still held once

    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.RecursionCount, 0);
    std::thread([&] {
        otherGotIt = TryEnterCriticalSection(&cs);
        if (otherGotIt) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGotIt);
    DeleteCriticalSection(&cs);
}

TEST_F(CriticalSectionTest, SerialisesThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            EnterCriticalSection(&cs);
            long seen = counter;
            counter = seen + 1;
            LeaveCriticalSection(&cs);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
}

// The common library keeps a lock that could not be created in state 0 and
// tries again at the next use.
TEST_F(CriticalSectionTest, InjectedCreationFailureReportsNoMemory) {
    CRITICAL_SECTION first, second, third;
    plattest::FailCall("InitializeCriticalSectionAndSpinCount", ERROR_NOT_ENOUGH_MEMORY, 2, /*sticky=*/false);
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&first, 4000));
    SetLastError(0);
    EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(&second, 4000));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(InitializeCriticalSectionAndSpinCount(&third, 4000));  // only that one call failed
    DeleteCriticalSection(&first);
    DeleteCriticalSection(&third);
}

TEST_F(CriticalSectionTest, OwnerMayDeleteWhileHoldingAndReuseTheStructure) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    DeleteCriticalSection(&cs);
    EXPECT_EQ(cs.DebugInfo, nullptr);
    EnterCriticalSection(&cs);  // a deleted section does nothing
    LeaveCriticalSection(&cs);

    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 0));
    BOOL got = FALSE;
    std::thread([&] {
        got = TryEnterCriticalSection(&cs);
        if (got) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(got);
    DeleteCriticalSection(&cs);
}

}  // namespace
