// The entries of the driver modules start and stop their copy of the common library:
// attach creates the process locks (or leaves them to the first use), detach frees the
// cached contexts and deletes the locks. Lock creations are counted through failure
// injection: the nth InitializeCriticalSectionAndSpinCount from now fails.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/testkit.h"

namespace testkit {

inline void FailNthLockCreation(int n) {
    plattest::FailCall("InitializeCriticalSectionAndSpinCount", ERROR_NOT_ENOUGH_MEMORY, n, false);
}

// Whether the next lock creation fails, that is whether exactly n - 1 creations came
// in since FailNthLockCreation(n).
inline bool NextLockCreationFails() {
    CRITICAL_SECTION cs;
    if (InitializeCriticalSectionAndSpinCount(&cs, 0)) {
        DeleteCriticalSection(&cs);
        return false;
    }
    return true;
}

class ModuleEntryTest : public RootTest {
protected:
    void TearDown() override {
        plattest::ClearFailedCalls();
        RootTest::TearDown();
    }

    // Loads the built module twice from a driver folder: each load creates `locks`
    // locks, and after FreeLibrary the module is gone.
    void AttachAndDetachTwice(const char* file, int locks) {
        MakeDirs(u"C:\\Drivers");
        const std::u16string win = u"C:\\Drivers\\" + Utf16(file);
        std::error_code ec;
        std::filesystem::copy_file(BuildDir() + "/lib/" + file, Host(win), ec);
        ASSERT_FALSE(ec) << ec.message();
        for (int round = 0; round < 2; ++round) {
            FailNthLockCreation(locks + 1);
            HMODULE module = LoadLibraryW(win.c_str());
            ASSERT_NE(module, nullptr) << GetLastError();
            EXPECT_TRUE(NextLockCreationFails()) << "the entry created another number of locks, round " << round;
            plattest::ClearFailedCalls();
            EXPECT_TRUE(FreeLibrary(module));
            EXPECT_EQ(plattest::LoadedModuleReferences(module), 0);
            EXPECT_EQ(GetModuleHandleW(win.c_str()), nullptr);
        }
    }
};

}  // namespace testkit
