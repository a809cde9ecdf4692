// The driver API as an outside program uses it: vdlxexc.dll loaded from the driver
// folder with LoadLibraryW, its exports taken with GetProcAddress.
#include <cstring>
#include <thread>
#include <vector>

#include "tests/settingsapi/api_fixture.h"

namespace {

using apitest::ApiTest;
using apitest::DriverApi;

// The status ids this build offers whose records are on and whose handlers are all
// bound (the module binds them as this process's copy of its code does, where a row
// that names no handler needs none): the set a handle reports at level 16.
std::vector<long> ExpectedStatusIds() {
    // The level is raised to 16 for the walk and put back before the return, so the caller's own
    // level is unchanged afterwards.
    const LONG active = ApiGetActiveLevel();
    ApiSetActiveLevel(16);
    int count = 0;
    const ApiStatusRow* rows = TblApiStatusRows(&count);
    std::vector<long> ids;
    for (int i = 0; i < count; ++i) {
        const long id = rows[i].id;
        // These three ids are left out before their records are looked at, so a handle that
        // reported one of them would fail the comparison in the level 16 test.
        if (id == 37 || id == 44 || id == 263) continue;
        const StatusRecord* r = ApiFindStatusRecord(id);
        // A handler is demanded only where the row's bit names it. A row with the set and get bits
        // needs r->set and r->get, whatever r->verify holds, and a row with no bits needs just the
        // record.
        const uint16_t named = rows[i].handlers;
        if (r && (!(named & kApiHasSet) || r->set) && (!(named & kApiHasVerify) || r->verify) &&
            (!(named & kApiHasGet) || r->get))
            ids.push_back(id);
    }
    ApiSetActiveLevel(active);
    return ids;
}

// Turns the bit set into ids, lowest first, so back() is the highest. Id 1 is the top bit of byte
// 0, id 8 its lowest bit and id 9 the top bit of byte 1; id 264 gives byte 263 / 8 = 32 and mask
// 0x80 >> 7 = 0x01.
std::vector<long> IdsOf(const BYTE* set, DWORD size) {
    std::vector<long> ids;
    for (long id = 1; id <= long(size) * 8; ++id) {
        if (set[(id - 1) / 8] & (0x80 >> ((id - 1) % 8))) ids.push_back(id);
    }
    return ids;
}

TEST_F(ApiTest, RequestedLevelComesFromTheModelIni) {
    DriverApi& api = LoadModule();
    const struct {
        const char16_t* value;  // null: no "VDLXAPIVer"
        LONG level;
    } cases[] = {{nullptr, 3}, {u"40", 16}, {u"99", 16}, {u"16", 16}, {u"9", 9}, {u"2", 2}, {u"-1", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? testkit::Utf8(c.value) : "absent");
        // The ini goes away before each case, so the absent case really has no value and no case
        // sees the one before it. Requests above 16 come down to 16, while no value and "-1" both
        // end at 3.
        DeleteFileW(ModelIni().c_str());
        if (c.value) SetRequestedLevel(c.value);
        EXPECT_EQ(api.CheckAPIVer("P1"), c.level);
    }
    EXPECT_EQ(api.CheckAPIVer(nullptr), 0);
    EXPECT_EQ(api.CheckAPIVer(""), 0);
    // A name that is given but unknown still gets level 3; the answer 0 is kept for a null or
    // empty name.
    EXPECT_EQ(api.CheckAPIVer("no such printer"), 3);
}

TEST_F(ApiTest, UnknownPrinterOpensNoHandle) {
    DriverApi& api = LoadModule();
    // Counted after the module is loaded, so that loading does not disturb the balance. A refused
    // Enable must give back whatever it allocated on the way.
    long before = plattest::LiveHeapBlocks();
    EXPECT_EQ(api.Enable("no such printer"), 0u);
    EXPECT_EQ(api.Enable(nullptr), 0u);
    EXPECT_EQ(api.Enable(""), 0u);
    EXPECT_EQ(plattest::LiveHeapBlocks(), before);
}

TEST_F(ApiTest, SupportedStatusSetAtLevel16HoldsTheOfferedIds) {
    DriverApi& api = LoadModule();
    DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    // A null buffer asks for the size alone. The buffer below has one byte more than the 64
    // answered, and its 0xEE shows a write past the end.
    ASSERT_EQ(api.GetCaps(h, 0, nullptr), 64);
    BYTE set[65];
    memset(set, 0xEE, sizeof set);
    ASSERT_EQ(api.GetCaps(h, 0, set), 64);
    EXPECT_EQ(set[64], 0xEE);
    // The vectors are compared in order. IdsOf gives ascending ids, so the rows behind the
    // expected list have to be ascending too.
    EXPECT_EQ(IdsOf(set, 64), ExpectedStatusIds());
    EXPECT_TRUE(api.Disable(h));
}

TEST_F(ApiTest, StatusSetSizeFollowsTheActiveLevel) {
    DriverApi& api = LoadModule();
    DWORD h = api.Enable("P1");
    ASSERT_NE(h, 0u);
    const struct {
        DWORD level;
        LONG size;
        long lowest, highest;  // bounds of the highest id in the set: 36 and 258-261 need no handler
    } cases[] = {{5, 32, 36, 36}, {6, 64, 261, 264}, {9, 64, 261, 264}, {10, 64, 261, 269}};
    // One handle is taken through all the levels by repeated Init calls, the level being the
    // second value of the pair. 32 bytes hold ids 1 to 256 and 64 bytes hold 1 to 512, so ids such
    // as 261 can appear only once the larger set is answered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const DWORD info[2] = {0, c.level};
        ASSERT_TRUE(api.Init(h, info));
        BYTE set[65];
        memset(set, 0xEE, sizeof set);
        ASSERT_EQ(api.GetCaps(h, 0, set), c.size);
        EXPECT_EQ(set[c.size], 0xEE) << "filled beyond the size it answered";
        std::vector<long> ids = IdsOf(set, DWORD(c.size));
        ASSERT_FALSE(ids.empty());
        EXPECT_GE(ids.back(), c.lowest);
        EXPECT_LE(ids.back(), c.highest);
    }
    api.Disable(h);
}

TEST_F(ApiTest, LastErrorIsKeptFromLevel9On) {
    DriverApi& api = LoadModule();
    DWORD h = api.Enable("P1");
    ASSERT_NE(h, 0u);
    BYTE dm[STG_DEVMODE_SIZE];
    DWORD info[2] = {0, 8};
    ASSERT_TRUE(api.Init(h, info));
    // Flags of 0 ask for nothing, which makes this a call that is sure to fail. At level 8 the
    // failure leaves no code to read, and GetLastError itself answers -1.
    EXPECT_EQ(api.GetDevmode(h, 0, dm), -1);
    EXPECT_EQ(api.GetLastError(h), -1);
    info[1] = 9;
    ASSERT_TRUE(api.Init(h, info));
    // The failure at level 8 does not show up here: after Init to level 9 the code starts at 0.
    EXPECT_EQ(api.GetLastError(h), 0);
    EXPECT_EQ(api.GetDevmode(h, 0, dm), -1);
    EXPECT_EQ(api.GetLastError(h), API_ERROR_FLAGS);
    // A later success leaves the code in place; an unsupported capability too.
    EXPECT_EQ(api.GetCaps(h, 0, nullptr), 64);
    EXPECT_EQ(api.GetCaps(h, 58, nullptr), 0);
    EXPECT_EQ(api.GetLastError(h), API_ERROR_FLAGS);
    // Flag 0x8 needs an input devmode. The null one fails with a different code, which shows that
    // a new failure replaces the kept code.
    EXPECT_EQ(api.GetDevmodeEx(h, 0x8, dm, nullptr), -1);
    EXPECT_EQ(api.GetLastError(h), API_ERROR_NO_RECORD);
    api.Disable(h);
}

TEST_F(ApiTest, NullAndClosedHandlesAreRefused) {
    DriverApi& api = LoadModule();
    const DWORD info[2] = {0, 16};
    BYTE buffer[STG_DEVMODE_SIZE];
    // Disable answers true even for a null handle and for one already closed, unlike the other
    // calls, which answer false or -1.
    EXPECT_TRUE(api.Disable(0));
    EXPECT_FALSE(api.Init(0, info));
    EXPECT_EQ(api.GetLastError(0), -1);
    EXPECT_EQ(api.GetDevmode(0, 1, buffer), -1);
    EXPECT_EQ(api.GetDevmodeEx(0, 8, buffer, buffer), -1);
    EXPECT_EQ(api.GetCaps(0, 0, buffer), -1);
    EXPECT_FALSE(api.SaveQualityData(0));
    EXPECT_FALSE(api.RestoreQualityData(0));

    DWORD h = api.Enable("P1");
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(api.Init(h, nullptr));
    ASSERT_TRUE(api.Init(h, info));
    EXPECT_EQ(api.GetLastError(h), 0);
    EXPECT_TRUE(api.Disable(h));
    // The closed handle still has its old nonzero value, so these calls must notice that it is no
    // longer open rather than just test for null.
    EXPECT_EQ(api.GetLastError(h), -1);
    EXPECT_EQ(api.GetCaps(h, 0, nullptr), -1);
    EXPECT_EQ(api.GetDevmode(h, 2, nullptr), -1);
    EXPECT_TRUE(api.Disable(h));
}

TEST_F(ApiTest, DevmodeRequestsByFlags) {
    DriverApi& api = LoadModule();
    DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    std::vector<BYTE> dm(STG_DEVMODE_SIZE + 1, 0xEE);
    const struct {
        DWORD flags;
        bool withInput;
        LONG result;
        LONG error;  // -2: no failure code to look at
    } cases[] = {
        {0x3, false, STG_DEVMODE_SIZE, 0}, {0x2, false, STG_DEVMODE_SIZE, 0}, {0x4, false, STG_DEVMODE_SIZE, -2},
        {0x0, false, -1, API_ERROR_FLAGS}, {0x18, true, -1, API_ERROR_FLAGS}, {0x10, true, -1, API_ERROR_FLAGS},
        {0x8, false, -1, API_ERROR_NO_RECORD}, {0x8, true, STG_DEVMODE_SIZE, -2},
    };
    // The order of the cases matters. A kept error survives later successes, so the two cases that
    // expect 0 must run before the first failing one, and the last success cannot check the code
    // at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        std::vector<BYTE> input(STG_DEVMODE_SIZE);
        // A fresh default devmode each round gives flag 0x8 a filled input. With it 0x8 succeeds,
        // while 0x18 is refused for its flags although the input is there.
        ASSERT_EQ(api.GetDevmode(h, 0x2, input.data()), STG_DEVMODE_SIZE);
        EXPECT_EQ(api.GetDevmodeEx(h, c.flags, dm.data(), c.withInput ? input.data() : nullptr), c.result);
        if (c.error != -2) {
            EXPECT_EQ(api.GetLastError(h), c.error);
        }
        if (c.result > 0) {
            // The vector is one byte longer than a devmode and is not refilled between cases, so
            // an overrun in one successful case stays visible in the next.
            EXPECT_EQ(dm[STG_DEVMODE_SIZE], 0xEE);
            const auto* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
            EXPECT_EQ(pub->dmSize, STG_PUBLIC_DEVMODE_SIZE);
            EXPECT_EQ(pub->dmDriverExtra, STG_PRIVATE_DEVMODE_SIZE);
        }
    }
    // Without a buffer the size comes back all the same.
    EXPECT_EQ(api.GetDevmode(h, 0x1, nullptr), STG_DEVMODE_SIZE);
    api.Disable(h);
}

TEST_F(ApiTest, CapabilitiesOutsideTheSupportedSetAnswerZero) {
    DriverApi& api = LoadModule();
    DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    BYTE dm[STG_DEVMODE_SIZE];
    // This failure plants a known code first. If a capability call in the loop set or cleared the
    // last error, API_ERROR_FLAGS would no longer be read back.
    ASSERT_EQ(api.GetDevmode(h, 0x40000, dm), -1);
    ASSERT_EQ(api.GetLastError(h), API_ERROR_FLAGS);
    // 600 lies beyond the 512 ids that 64 bytes can hold, so it must not be used to index the set.
    // 0x30001 has the low word 1, so a lookup that cut the id to 16 bits would wrongly look for id
    // 1.
    for (DWORD id : {58u, 59u, 68u, 273u, 283u, 600u, 0x30001u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(api.GetCaps(h, id, dm), 0);
        EXPECT_EQ(api.GetLastError(h), API_ERROR_FLAGS);
    }
    api.Disable(h);
}

// The bulk block's ids are taken before the supported set is looked at, which holds
// neither: freeing needs only a handle value and frees nothing it does not know,
// building needs an open handle.
TEST_F(ApiTest, BulkBlockIdsComeBeforeTheSupportedSet) {
    DriverApi& api = LoadModule();
    DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    BYTE notABlock[16] = {1, 2, 3};
    EXPECT_EQ(api.GetCaps(h, API_CAPS_FREE_BLOCK, nullptr), 1);
    // This buffer is on the stack, so handing it to a heap free would be an error. The call
    // answers 1 and must leave its bytes alone.
    EXPECT_EQ(api.GetCaps(h, API_CAPS_FREE_BLOCK, notABlock), 1);
    EXPECT_EQ(notABlock[2], 3);
    EXPECT_EQ(api.GetCaps(0, API_CAPS_FREE_BLOCK, nullptr), -1);
    EXPECT_EQ(api.GetCaps(0, API_CAPS_BUILD_BLOCK, nullptr), -1);
    EXPECT_TRUE(api.Disable(h));
    // The handle is closed but its value is not zero, which is enough for freeing; building on the
    // same value is refused.
    EXPECT_EQ(api.GetCaps(h, API_CAPS_FREE_BLOCK, nullptr), 1);
    EXPECT_EQ(api.GetCaps(h, API_CAPS_BUILD_BLOCK, nullptr), -1);
}

// Two handles of two printers used at once from two threads: each keeps its own
// last error and its own settings.
TEST_F(ApiTest, HandlesOnTwoThreadsStayApart) {
    AddPrinter(u"P2");
    DriverApi& api = LoadModule();
    DWORD h1 = api.Enable("P1"), h2 = api.Enable("P2");
    ASSERT_NE(h1, 0u);
    ASSERT_NE(h2, 0u);
    ASSERT_NE(h1, h2);
    const DWORD info[2] = {0, 16};
    // Init is called on h1 alone and before either thread starts, yet h2 is also expected to
    // answer codes that are kept from level 9 on.
    ASSERT_TRUE(api.Init(h1, info));
    // Each thread writes its own flag, and the flags are read only after both joins, so they need
    // no lock and the assertions stay on the main thread.
    bool ok[2] = {true, true};
    // Every round makes one good request, then one that fails in this handle's own way, then reads
    // the code. A code from the other thread's handle would differ, and the loop stops at the
    // first mismatch.
    auto work = [&api](DWORD h, DWORD badFlags, const void* input, LONG code, bool* fine) {
        std::vector<BYTE> dm(STG_DEVMODE_SIZE);
        for (int round = 0; round < 40 && *fine; ++round) {
            if (api.GetDevmode(h, 0x2, dm.data()) != STG_DEVMODE_SIZE) *fine = false;
            if (api.GetDevmodeEx(h, badFlags, dm.data(), input) != -1) *fine = false;
            if (api.GetLastError(h) != code) *fine = false;
        }
    };
    std::vector<BYTE> input(STG_DEVMODE_SIZE);
    std::thread t1(work, h1, 0x0u, input.data(), API_ERROR_FLAGS, &ok[0]);
    std::thread t2(work, h2, 0x8u, nullptr, API_ERROR_NO_RECORD, &ok[1]);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok[0]);
    EXPECT_TRUE(ok[1]);
    EXPECT_EQ(api.GetLastError(h1), API_ERROR_FLAGS);
    EXPECT_EQ(api.GetLastError(h2), API_ERROR_NO_RECORD);
    EXPECT_TRUE(api.Disable(h1));
    // Closing the first handle must not take the second one's state with it.
    EXPECT_EQ(api.GetLastError(h2), API_ERROR_NO_RECORD);
    EXPECT_TRUE(api.Disable(h2));
}

// A second model beside the demo: letter paper and landscape by default.
constexpr char kLetterModel[] = R"(*FileVersion: 7.60
*OpenUI *QDV_dmOrientation: PickOne
*QDV_dmOrientation IDS_ORIENTATION_PORTRAIT: "P"
*QDV_dmOrientation IDS_ORIENTATION_LANDSCAPE: "L"
*DefaultQDV_dmOrientation: IDS_ORIENTATION_LANDSCAPE
*CloseUI
*OpenUI *QDV_dmPaperSize: PickPage
*QDV_dmPaperSize IDS_PAPERSIZE_A4: "A4"
*QDV_dmPaperSize IDS_PAPERSIZE_LETTER: "LETTER"
*DefaultQDV_dmPaperSize: IDS_PAPERSIZE_LETTER
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A4: "2100 2970"
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_LETTER: "2159 2794"
*CloseUI
)";

// Handles of printers of two models, used at once from two threads: each sees the
// settings of its own model and keeps its own last error.
TEST_F(ApiTest, HandlesOfTwoModelsOnTwoThreadsStayApart) {
    InstallModel(u"VDLX Letter Printer", u"VDLXLTR.VDM", kLetterModel);
    ASSERT_NE(AddPrinterOf(u"L1", u"VDLX Letter Printer"), nullptr);
    DriverApi& api = LoadModule();
    DWORD demo = EnableAt("P1", 16), letter = EnableAt("L1", 16);
    ASSERT_NE(demo, 0u);
    ASSERT_NE(letter, 0u);
    struct Expect {
        DWORD handle;
        short paper, orientation;
        DWORD badFlags;
        LONG error;
        bool fine = true;
    } runs[] = {{demo, DMPAPER_A4, DMORIENT_PORTRAIT, 0x0, API_ERROR_FLAGS},
                {letter, DMPAPER_LETTER, DMORIENT_LANDSCAPE, 0x8, API_ERROR_NO_RECORD}};
    // The pointer into dm stays valid because the vector is never resized; GetDevmode refills it
    // each round, through flag 0x2 on even rounds and 0x1 on odd ones. The two models differ in
    // both paper and orientation, so a mix-up of either value is caught.
    auto work = [&api](Expect* e) {
        std::vector<BYTE> dm(STG_DEVMODE_SIZE);
        const auto* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
        for (int round = 0; round < 40 && e->fine; ++round) {
            if (api.GetDevmode(e->handle, round % 2 ? 0x1 : 0x2, dm.data()) != STG_DEVMODE_SIZE) e->fine = false;
            if (pub->dmPaperSize != e->paper || pub->dmOrientation != e->orientation) e->fine = false;
            if (api.GetDevmodeEx(e->handle, e->badFlags, dm.data(), nullptr) != -1) e->fine = false;
            if (api.GetLastError(e->handle) != e->error) e->fine = false;
        }
    };
    std::thread t1(work, &runs[0]);
    std::thread t2(work, &runs[1]);
    t1.join();
    t2.join();
    for (const Expect& e : runs) {
        SCOPED_TRACE(e.handle);
        EXPECT_TRUE(e.fine);
        EXPECT_EQ(api.GetLastError(e.handle), e.error);
        EXPECT_TRUE(api.Disable(e.handle));
    }
}

}  // namespace
