// The module's driver entry: the engine-version and size checks, the DRVFN
// table in its order, the user-mode query, and the PDEV guard of every entry.
#include <gtest/gtest.h>

#include <memory>

#include "render/gr_ddi.h"
#include "tests/support/testkit.h"

namespace {

// An export of the built module, found by name as the engine finds it.
template <class Fn>
Fn Export(const char* name) {
    // Null when the module is not available, which callers must check before using the function.
    HMODULE module = testkit::BuiltModule("vdlxgr.dll", name);
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

TEST(DriverEntry, ExportsAnswerThroughTheBuiltModule) {
    HMODULE module = testkit::BuiltModule("vdlxgr.dll", "DrvEnableDriver");
    ASSERT_NE(module, nullptr);
    auto enable = Export<PFN_DrvEnableDriver>("DrvEnableDriver");
    auto query = Export<PFN_DrvQueryDriverInfo>("DrvQueryDriverInfo");
    // DrvDisableDriver is looked up but not called; its presence among the exports is all that is
    // tested.
    ASSERT_TRUE(enable && query && GetProcAddress(module, "DrvDisableDriver"));
    EXPECT_EQ(GetProcAddress(module, "DrvBitBlt"), nullptr) << "the DDI entries are reached through the table only";
    DRVENABLEDATA data{};
    EXPECT_TRUE(enable(0x30000, 16, &data));
    EXPECT_EQ(data.c, 30u);
    DWORD out = 0, needed = 0;
    EXPECT_TRUE(query(DRVQUERY_USERMODE, &out, 4, &needed));
    EXPECT_EQ(out, 1u);
}

TEST(DriverEntry, EngineVersionAndSizeAreChecked) {
    auto enable = Export<PFN_DrvEnableDriver>("DrvEnableDriver");
    ASSERT_NE(enable, nullptr);
    struct Case {
        // The size is what the caller claims for its DRVENABLEDATA. In a 64-bit build the
        // structure takes 4 + 4 + 8 = 16 bytes, so 15 is refused and a larger claim of 24 is
        // accepted.
        ULONG version, size;
        BOOL result;
        DWORD error;
    };
    // The version is checked before anything is filled in: 0x2FFFF, the last value below 0x30000,
    // fails as a bad driver level, while a short size fails as an invalid parameter.
    const Case cases[] = {
        {0x20000, 16, FALSE, ERROR_BAD_DRIVER_LEVEL},
        {0x2FFFF, 16, FALSE, ERROR_BAD_DRIVER_LEVEL},
        {0x30000, 8, FALSE, ERROR_INVALID_PARAMETER},
        {0x30000, 15, FALSE, ERROR_INVALID_PARAMETER},
        {0x30000, 16, TRUE, 0},
        {0x30101, 24, TRUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        DRVENABLEDATA data{};
        // Cleared for every row so that an error from the row before can't pass for this one, and
        // so that success is shown to leave it at 0.
        SetLastError(0);
        EXPECT_EQ(enable(c.version, c.size, &data), c.result);
        EXPECT_EQ(GetLastError(), c.error);
        if (c.result) {
            // The driver reports its own version, 0x30101, even to an engine that asked with
            // 0x30000.
            EXPECT_EQ(data.iDriverVersion, 0x30101u);
        }
    }
}

TEST(DriverEntry, TableListsThirtyEntriesInItsOrder) {
    auto enable = Export<PFN_DrvEnableDriver>("DrvEnableDriver");
    ASSERT_NE(enable, nullptr);
    DRVENABLEDATA data{};
    ASSERT_TRUE(enable(0x30000, sizeof data, &data));
    // These are the DDI function indices in the order of the table. The order is not numeric, so
    // adding or moving an entry means changing this list and the count of 30 together.
    const ULONG order[30] = {0, 2, 1, 7, 3, 4, 33, 32, 35, 34, 57, 58, 18, 20, 14,
                             15, 16, 12, 24, 37, 13, 19, 26, 28, 27, 64, 65, 69, 53, 23};
    // Must stop the test on a mismatch, because the loop below reads 30 entries without looking at
    // the count again.
    ASSERT_EQ(data.c, 30u);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(data.pdrvfn[i].iFunc, order[i]) << i;
        EXPECT_NE(data.pdrvfn[i].pfn, nullptr);
    }
}

TEST(DriverEntry, UserModeQueryFollowsTheSizeProtocol) {
    auto query = Export<PFN_DrvQueryDriverInfo>("DrvQueryDriverInfo");
    ASSERT_NE(query, nullptr);
    // The 7 is a marker: a refused call must leave the output untouched.
    DWORD out = 7, needed = 0;
    SetLastError(0);
    // One byte short of a DWORD. The call fails but still reports the 4 bytes needed, so a caller
    // can allocate and try again.
    EXPECT_FALSE(query(DRVQUERY_USERMODE, &out, 3, &needed));
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(out, 7u);
    EXPECT_FALSE(query(DRVQUERY_USERMODE, nullptr, 4, &needed));
    EXPECT_TRUE(query(DRVQUERY_USERMODE, &out, 4, &needed));
    EXPECT_EQ(out, 1u);
    // An unknown query fails with a different error even though the buffer is large enough.
    EXPECT_FALSE(query(2, &out, 4, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

template <class Fn>
Fn Entry(ULONG index) {
    // Searches the table by index as linked into this test, not through the built module, so the
    // entries can be called directly. An index that is not listed gives null.
    for (const DRVFN& entry : kGrDrvfn) {
        if (entry.iFunc == index) return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(entry.pfn));
    }
    return nullptr;
}

TEST(DriverEntry, EveryEntryChecksBothGuardsOfThePdev) {
    std::unique_ptr<Pdev> pdev(new Pdev{});
    pdev->guard = kGrPdevGuard;
    pdev->guardEnd = kGrPdevGuard;
    SURFOBJ so{};
    so.dhpdev = pdev.get();
    EXPECT_TRUE(GrCheckPdev(pdev.get()));
    // A good PDEV reaches the entry itself.
    SetLastError(0);
    EXPECT_TRUE(Entry<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(pdev.get(), pdev.get())) << "no document started";
    Entry<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev.get(), reinterpret_cast<HDEV>(0x1234));
    EXPECT_EQ(pdev->engineDevice, reinterpret_cast<HDEV>(0x1234));

    // The front guard stays valid, so a refusal from here on can come only from the check of the
    // end guard.
    pdev->guardEnd = 0;  // overwritten behind the record
    struct Case {
        const char* name;
        ULONG result;
        ULONG expected;
    };
    SetLastError(0);
    // The entries are called while this table is being initialised, before the loop runs. Most
    // arguments are null, so the guard check has to come before any use of them. DrvStrokePath
    // reports failure as DDI_ERROR, where the others return 0.
    const Case cases[] = {
        {"DrvBitBlt", static_cast<ULONG>(Entry<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(&so, nullptr, nullptr, nullptr, nullptr,
                                                                              nullptr, nullptr, nullptr, nullptr,
                                                                              nullptr, 0xCCCC)),
         0},
        {"DrvStrokePath", static_cast<ULONG>(Entry<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(
                              &so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0)),
         DDI_ERROR},
        {"DrvEscape", Entry<PFN_DrvEscape>(INDEX_DrvEscape)(&so, 0, 0, nullptr, 0, nullptr), 0},
        {"DrvResetPDEV", static_cast<ULONG>(Entry<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(pdev.get(), pdev.get())), 0},
        {"DrvStartPage (no surface)", static_cast<ULONG>(Entry<PFN_DrvStartPage>(INDEX_DrvStartPage)(nullptr)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    // Read once after all five calls, so it confirms the error code but not which entry set it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // This entry returns nothing, so the refusal shows only in the device handle keeping its
    // earlier value.
    Entry<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev.get(), nullptr);
    EXPECT_EQ(pdev->engineDevice, reinterpret_cast<HDEV>(0x1234)) << "a bad PDEV is left alone";
}

}  // namespace
