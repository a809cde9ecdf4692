// The three driver modules start and stop their copy of the common library from
// their entry points: attach creates the process locks, detach frees the cached
// contexts and deletes the locks.
#include <filesystem>
#include <string>

#include "tests/common/settings/settings_fixture.h"

namespace {

// Counts lock creations: the nth InitializeCriticalSectionAndSpinCount from now fails,
// the others succeed. NextLockCreationFails then tells whether exactly n - 1
// creations came in between.
void FailNthLockCreation(int n) {
    plattest::FailCall("InitializeCriticalSectionAndSpinCount", ERROR_NOT_ENOUGH_MEMORY, n, false);
}
bool NextLockCreationFails() {
    CRITICAL_SECTION cs;
    if (InitializeCriticalSectionAndSpinCount(&cs, 0)) {
        DeleteCriticalSection(&cs);
        return false;
    }
    return true;
}

class ModuleEntryTest : public settingstest::ContextTest {
protected:
    void TearDown() override {
        plattest::ClearFailedCalls();
        ContextTest::TearDown();
    }
};

// The settings and rendering modules create both process locks when they are
// attached; the interface module creates them on first use. After the last
// FreeLibrary the module is gone, and loading it again attaches it afresh.
TEST_F(ModuleEntryTest, EachModuleAttachesAndDetaches) {
    MakeDirs(u"C:\\Drivers");
    const struct {
        const char* name;
        int locks;  // created at attach
    } modules[] = {{"vdlxexc.dll", 2}, {"vdlxgr.dll", 2}, {"vdlxui.dll", 0}};
    for (const auto& m : modules) {
        SCOPED_TRACE(m.name);
        std::u16string win = u"C:\\Drivers\\" + testkit::Utf16(m.name);
        std::error_code ec;
        std::filesystem::copy_file(testkit::BuildDir() + "/lib/" + m.name, Host(win), ec);
        ASSERT_FALSE(ec) << ec.message();
        for (int round = 0; round < 2; ++round) {
            FailNthLockCreation(m.locks + 1);
            HMODULE module = LoadLibraryW(win.c_str());
            ASSERT_NE(module, nullptr) << GetLastError();
            EXPECT_TRUE(NextLockCreationFails()) << "the entry created another number of locks, round " << round;
            plattest::ClearFailedCalls();
            EXPECT_TRUE(FreeLibrary(module));
            EXPECT_EQ(plattest::LoadedModuleReferences(module), 0);
            EXPECT_EQ(GetModuleHandleW(win.c_str()), nullptr);
        }
    }
}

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
