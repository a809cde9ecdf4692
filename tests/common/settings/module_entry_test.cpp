// The common library's start and stop as a module's entry drives them: attach creates
// the process locks, detach frees the cached contexts and deletes the locks. Each
// module's own entry is tested with the module (tests/render, tests/settingsapi,
// tests/ui).
#include "tests/common/settings/settings_fixture.h"
#include "tests/support/module_entry.h"

namespace {

using testkit::FailNthLockCreation;
using testkit::NextLockCreationFails;

class ModuleEntryTest : public settingstest::ContextTest {
protected:
    void TearDown() override {
        plattest::ClearFailedCalls();
        ContextTest::TearDown();
    }
};

// The entry of the settings and rendering modules.
BOOL LibraryEntry(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        CmnProcessAttach();
    } else if (reason == DLL_PROCESS_DETACH) {
        CmnProcessDetach();
    }
    return TRUE;
}

// Driven by the loader as a module's entry, the library's detach destroys the
// contexts left in the cache and deletes the locks, which the next use creates anew.
TEST_F(ModuleEntryTest, DetachFreesCachedContextsAndDeletesTheLocks) {
    const std::u16string win = u"C:\\Drivers\\entry.dll";
    plattest::RegisterModule(win, {}, LibraryEntry);
    CmnFreeProcessLocks();
    long before = plattest::LiveHeapBlocks();
    FailNthLockCreation(3);
    HMODULE module = LoadLibraryW(win.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_TRUE(NextLockCreationFails()) << "attach creates both locks";
    plattest::ClearFailedCalls();

    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    StgReleaseSettingsContext(ctx, STG_RELEASE_CACHE);
    EXPECT_GT(plattest::LiveHeapBlocks(), before) << "the released context is cached";

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(plattest::LiveHeapBlocks(), before) << "detach destroys the cached context";
    // Both locks were deleted: the flush, which enters each, creates them again.
    FailNthLockCreation(3);
    EXPECT_EQ(StgFlushContextCache(1), 0);
    EXPECT_TRUE(NextLockCreationFails());
    plattest::UnregisterModule(win);
}

}  // namespace
