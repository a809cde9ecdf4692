// Statuses through the loaded module, as an outside program reads and changes them.
#include <cstring>
#include <vector>

#include "tests/settingsapi/api_fixture.h"

namespace {

using apitest::ApiTest;
using apitest::DriverApi;

constexpr DWORD kA4 = 9;
constexpr DWORD kA5 = 11;

// One 32-byte status record, zeroed before the version goes in at byte 0 and the value at byte 4,
// so the fields a test leaves alone go to a set as zero. Record r(0) serves as an empty buffer for
// a get.
struct Record {
    BYTE bytes[32];
    explicit Record(DWORD version, DWORD value = 0) {
        memset(bytes, 0, sizeof bytes);
        ApiPutRecordU32(bytes, 0, version);
        ApiPutRecordU32(bytes, 4, value);
    }
    DWORD at(DWORD offset) const { return ApiRecordU32(bytes, offset); }
};

class StatusModuleTest : public ApiTest {
protected:
    // The values of the paper, tray and page statuses the demo model offers.
    std::vector<DWORD> PageStatuses(DWORD h) {
        // Seven statuses with seven DWORDs each give 49 values in a fixed order, so comparing two
        // snapshots with == catches a change in any field. Offset 0 is skipped because it holds
        // the version, not a setting.
        std::vector<DWORD> values;
        for (DWORD id : {2u, 3u, 4u, 6u, 7u, 8u, 9u}) {
            Record r(0);
            // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_EQ(api_.GetStatus(h, id, r.bytes, 0), 32) << id;
            for (DWORD offset = 4; offset < 32; offset += 4) values.push_back(r.at(offset));
        }
        return values;
    }
};

TEST_F(StatusModuleTest, PaperSizeReadsBackAtEveryVersion) {
    DriverApi& api = LoadModule();
    DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    Record a5(1, kA5);
    BYTE changed[64];
    ASSERT_EQ(api.SetStatus(h, 7, a5.bytes, changed, 0), 0) << api.GetLastError(h);
    for (DWORD version : {1u, 2u}) {
        SCOPED_TRACE(version);
        Record r(0);
        ASSERT_EQ(api.GetStatus(h, 7, r.bytes, version), 32);
        EXPECT_EQ(r.at(0), version);
        EXPECT_EQ(r.at(4), kA5);
        // A5 is 148 by 210 mm, so width and length come back in tenths of a millimetre.
        EXPECT_EQ(r.at(8), 1480u);
        EXPECT_EQ(r.at(12), 2100u);
    }
    Record v3(0);
    EXPECT_EQ(api.GetStatus(h, 7, v3.bytes, 3), -1);
    EXPECT_EQ(api.GetLastError(h), API_ERROR_VERSION);
    EXPECT_TRUE(api.Disable(h));
}

// Thick paper is disabled outside the bypass tray: the set is refused with error 7 and
// every setting stays as it was.
TEST_F(StatusModuleTest, RefusedSetLeavesEverySetting) {
    DriverApi& api = LoadModule();
    DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    const std::vector<DWORD> statuses = PageStatuses(h);
    BYTE changed[64];
    // Filled with ones so that the zero check below proves the refused call cleared all 64 bytes.
    memset(changed, 0xFF, sizeof changed);
    Record thick(1, 257);
    EXPECT_EQ(api.SetStatus(h, 3, thick.bytes, changed, 0), -1);
    EXPECT_EQ(api.GetLastError(h), API_ERROR_REFUSED);
    for (BYTE b : changed) EXPECT_EQ(b, 0);
    EXPECT_EQ(PageStatuses(h), statuses);
    EXPECT_TRUE(api.Disable(h));
}

TEST_F(StatusModuleTest, SetOnAnotherPrinterChangesNothingHere) {
    AddPrinter(u"P2");
    DriverApi& api = LoadModule();
    DWORD h1 = EnableAt("P1", 16), h2 = EnableAt("P2", 16);
    ASSERT_NE(h1, 0u);
    ASSERT_NE(h2, 0u);
    Record a4(1, kA4);
    // The first printer gets A4 so that its paper differs from the A5 set on the second; a value
    // crossing between the handles would then show.
    ASSERT_EQ(api.SetStatus(h1, 7, a4.bytes, nullptr, 0), 0);
    // Taken after this handle's own set, so only the calls on h2 can make the later comparison
    // differ.
    const std::vector<DWORD> statuses = PageStatuses(h1);
    Record a5(1, kA5), copies(1, 4);
    ASSERT_EQ(api.SetStatus(h2, 7, a5.bytes, nullptr, 0), 0) << api.GetLastError(h2);
    ASSERT_EQ(api.SetStatus(h2, 9, copies.bytes, nullptr, 0), 0) << api.GetLastError(h2);
    Record r(0);
    // Shows that the set on h2 took effect; otherwise the unchanged h1 would prove nothing.
    ASSERT_EQ(api.GetStatus(h2, 7, r.bytes, 0), 32);
    EXPECT_EQ(r.at(4), kA5);
    EXPECT_EQ(PageStatuses(h1), statuses);
    EXPECT_TRUE(api.Disable(h2));
    EXPECT_TRUE(api.Disable(h1));
}

TEST_F(StatusModuleTest, ExportsRefuseIdsOutsideTheSupportedSet) {
    DriverApi& api = LoadModule();
    DWORD h = EnableAt("P1", 16);
    ASSERT_NE(h, 0u);
    Record r(1, 1);
    for (DWORD id : {0u, 37u, 44u, 80u, 263u, 270u}) {
        SCOPED_TRACE(id);
        // The temporary vector lives until the end of this full expression, so its pointer is
        // valid only during the call.
        ASSERT_TRUE(api.Init(h, std::vector<DWORD>{0, 16}.data()));
        EXPECT_EQ(api.SetStatus(h, id, r.bytes, nullptr, 0), -1);
        EXPECT_EQ(api.GetLastError(h), API_ERROR_UNSUPPORTED);
        EXPECT_EQ(api.GetStatus(h, id, r.bytes, 0), -1);
        EXPECT_EQ(api.GetLastError(h), API_ERROR_UNSUPPORTED);
    }
    // Id 7 is accepted in the tests above, so here it is the zero handle that gets refused.
    EXPECT_EQ(api.SetStatus(0, 7, r.bytes, nullptr, 0), -1);
    EXPECT_EQ(api.GetStatus(0, 7, r.bytes, 0), -1);
    EXPECT_TRUE(api.Disable(h));
}

}  // namespace
