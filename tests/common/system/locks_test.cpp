// Process locks and the named global mutex.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "tests/support/testkit.h"

namespace {

class LocksTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        CmnFreeProcessLocks();  // start from locks not created yet, as the interface module does
    }
    void TearDown() override {
        plattest::ClearFailedCalls();
        CmnFreeProcessLocks();
        RootTest::TearDown();
    }

    // A context whose only part is the state with its switches.
    struct BareContext {
        SettingsState state{};
        SettingsContext ctx{};
        explicit BareContext(DWORD mutexSwitch, DWORD adminSwitch = 1) {
            state.mutexSwitch = mutexSwitch;
            state.adminSwitch = adminSwitch;
            ctx.state = &state;
        }
    };

    // Whether another thread enters and leaves both process locks. A lock held here
    // would block it for good: the wait is bounded only so that such a fault fails
    // the test instead of hanging it (the thread is then left blocked).
    static bool OthersCanEnterTheLocks() {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> entered = done->get_future();
        std::thread([done] {
            for (int lock : {CMN_LOCK_CACHE_1, CMN_LOCK_CACHE_2}) {
                CmnEnterLock(lock);
                CmnLeaveLock(lock);
            }
            done->set_value();
        }).detach();
        return entered.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }

    // Whether another thread could take the global mutex at once.
    static bool OthersCanTakeMutex() {
        bool taken = false;
        std::thread other([&] {
            HANDLE h = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\VdlxMutexTse");
            if (!h) return;
            DWORD wait = WaitForSingleObject(h, 0);
            taken = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
            if (taken) ReleaseMutex(h);
            CloseHandle(h);
        });
        other.join();
        return taken;
    }
};

// Unknown ids create no lock and take none: afterwards another thread enters both
// locks at once, and a lock created later is the first creation since.
TEST_F(LocksTest, UnknownLockIdsDoNothing) {
    plattest::FailCall("InitializeCriticalSectionAndSpinCount", ERROR_NOT_ENOUGH_MEMORY, 1, false);
    for (int id : {3, 0, -1}) {
        CmnEnterLock(id);  // never left: it must not have taken anything
        CmnLeaveLock(id);
        CmnEnterLock(id);
    }
    CRITICAL_SECTION probe;
    EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(&probe, 0)) << "an unknown id created a lock";
    plattest::ClearFailedCalls();
    ASSERT_TRUE(CmnInitProcessLocks());
    for (int id : {3, 0, -1}) CmnEnterLock(id);
    EXPECT_TRUE(OthersCanEnterTheLocks());
}

TEST_F(LocksTest, LazilyCreatedLockSerialisesThreadsEnteringTogether) {
    constexpr int kThreads = 8, kRounds = 2000;
    long counter = 0;  // guarded by lock 1 only
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) {
            }
            for (int i = 0; i < kRounds; ++i) {
                CmnEnterLock(CMN_LOCK_CACHE_1);
                long seen = counter;
                counter = seen + 1;
                CmnLeaveLock(CMN_LOCK_CACHE_1);
            }
        });
    }
    go.store(true);
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, long(kThreads) * kRounds);
}

TEST_F(LocksTest, LockThatCannotBeCreatedIsSkippedAndTriedAgain) {
    plattest::FailCall("InitializeCriticalSectionAndSpinCount", ERROR_NOT_ENOUGH_MEMORY, 1, false);
    CmnEnterLock(CMN_LOCK_CACHE_2);  // creation fails: no lock taken
    CmnLeaveLock(CMN_LOCK_CACHE_2);  // and none left
    CmnEnterLock(CMN_LOCK_CACHE_2);  // created now
    bool entered = false;
    std::thread other([&] {
        CmnEnterLock(CMN_LOCK_CACHE_2);
        entered = true;
        CmnLeaveLock(CMN_LOCK_CACHE_2);
    });
    CmnLeaveLock(CMN_LOCK_CACHE_2);
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(LocksTest, AttachCreatesBothLocksAndAnswersLockTwo) {
    EXPECT_TRUE(CmnInitProcessLocks());
    EXPECT_TRUE(CmnInitProcessLocks());  // a second call keeps what exists
    CmnFreeProcessLocks();
    plattest::FailCall("InitializeCriticalSectionAndSpinCount", ERROR_NOT_ENOUGH_MEMORY, 2, false);
    EXPECT_FALSE(CmnInitProcessLocks());
}

TEST_F(LocksTest, GlobalMutexIsReentrantForItsThread) {
    CmnAcquireGlobalMutex(nullptr);
    CmnAcquireGlobalMutex(nullptr);
    EXPECT_FALSE(OthersCanTakeMutex());
    CmnReleaseGlobalMutex(nullptr);
    EXPECT_FALSE(OthersCanTakeMutex());
    CmnReleaseGlobalMutex(nullptr);
    EXPECT_TRUE(OthersCanTakeMutex());
}

TEST_F(LocksTest, ContextOptedOutOfTheMutexNeverTakesIt) {
    BareContext optedOut(0), normal(1);
    CmnAcquireGlobalMutex(&normal.ctx);  // creates the mutex
    CmnReleaseGlobalMutex(&normal.ctx);
    CmnAcquireGlobalMutex(&optedOut.ctx);
    EXPECT_TRUE(OthersCanTakeMutex());
    CmnReleaseGlobalMutex(&optedOut.ctx);
    {
        CmnGlobalMutexHold hold(&normal.ctx);
        EXPECT_FALSE(OthersCanTakeMutex());
    }
    EXPECT_TRUE(OthersCanTakeMutex());
}

TEST_F(LocksTest, MutexThatCannotBeCreatedLeavesTheOperationsWithoutEffect) {
    plattest::FailCall("CreateMutexW", ERROR_ACCESS_DENIED, 1, false);
    CmnAcquireGlobalMutex(nullptr);  // runs without serialisation
    CmnReleaseGlobalMutex(nullptr);
    CmnAcquireGlobalMutex(nullptr);  // the next acquire tries again
    EXPECT_FALSE(OthersCanTakeMutex());
    CmnReleaseGlobalMutex(nullptr);
}

TEST_F(LocksTest, MutexNeedsItsSecurityDescriptor) {
    for (const char* call : {"InitializeSecurityDescriptor", "SetSecurityDescriptorDacl", "InitializeAcl",
                             "AddAccessAllowedAce", "AllocateAndInitializeSid"}) {
        plattest::FailCall(call, ERROR_INVALID_PARAMETER, 1, false);
        EXPECT_EQ(StgCreateGlobalMutex(), nullptr) << call;
        plattest::ClearFailedCalls();
    }
    HANDLE mutex = StgCreateGlobalMutex();
    ASSERT_NE(mutex, nullptr);
    Profile().admin = false;  // a plain user may wait on it and release it
    HANDLE user = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, u"Global\\VdlxMutexTse");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(WaitForSingleObject(user, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(user));
    CloseHandle(user);
    CloseHandle(mutex);
}

}  // namespace
