// The frame of the driver API: id sets, level limits, table lookups, supported sets
// and the last error, in this process's copy of the module's code.
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/settingsapi/api_fixture.h"

namespace {

using apitest::ApiTest;
using apitest::StubbedStatus;

// Ids count from 1 and fill each byte from its top bit: byte (id - 1) / 8, mask 0x80 >> ((id - 1)
// % 8). Id 9 gives byte 1 and mask 0x80; id 256 gives byte 31 and mask 0x01.
TEST(ApiIdSet, BitLayout) {
    const struct {
        long id;
        uint32_t byte;
        BYTE mask;
    } cases[] = {{1, 0, 0x80}, {8, 0, 0x01}, {9, 1, 0x80}, {256, 31, 0x01}, {257, 32, 0x80}, {512, 63, 0x01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        BYTE set[API_SET_BYTES] = {};
        ApiAddIdToSet(set, API_SET_BYTES, c.id);
        // Every byte is compared, so a stray bit set beside the right one fails as well.
        for (uint32_t i = 0; i < API_SET_BYTES; ++i) EXPECT_EQ(set[i], i == c.byte ? c.mask : 0) << "byte " << i;
        EXPECT_TRUE(ApiIdInSet(set, API_SET_BYTES, c.id));
    }
    BYTE set[API_SET_BYTES] = {};
    // Id 512 takes the last bit of byte 63, so 513 is the first id past the end. Zero and negative
    // ids have no bit either; adding one must leave the set untouched and asking for it must
    // answer no.
    for (long id : {0L, -1L, 513L, 100000L}) {
        ApiAddIdToSet(set, API_SET_BYTES, id);
        EXPECT_FALSE(ApiIdInSet(set, API_SET_BYTES, id));
    }
    for (BYTE b : set) EXPECT_EQ(b, 0);
    // A 32-byte set takes no id from 257 on.
    BYTE small[32] = {};
    // Id 257 would fall in byte 32, one past this array, so the size passed in has to bound the
    // write.
    ApiAddIdToSet(small, 32, 257);
    for (BYTE b : small) EXPECT_EQ(b, 0);
}

// Needs neither a model nor a handle: the levels, build features and supported sets these tests
// change belong to the process, which is why they must be put back after each test.
class ApiLevelTest : public ::testing::Test {
protected:
    void TearDown() override {
        ApiSetActiveLevel(3);
        ApiSetRequestedLevel(API_LEVEL_MAX);
        StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, -1);
        StgSetBuildFeatureForTest(STG_FEATURE_DRIVER_API_IDS, -1);
        // Last, because the sets are computed from the level and features in force at the call;
        // built earlier, they would still reflect the finished test.
        ApiBuildSupportedSets();
    }
};

TEST_F(ApiLevelTest, RecordsExistPerLevel) {
    // Most pairs sit on either side of a limit, such as status 54 and 55 at level 10. Status 126
    // is within the limit of level 16 but has no row, as the first range of rows ends at 79. Level
    // 40 still finds the last row, a negative level finds nothing, and capability 0x30000 is found
    // even at level 0.
    const struct {
        LONG level;
        long id;
        bool status;  // else capability
        bool found;
    } cases[] = {
        {0, 1, true, false},     {1, 35, true, true},     {1, 36, true, false},     {5, 36, true, true},
        {5, 257, true, false},   {6, 264, true, true},    {9, 265, true, false},    {10, 54, true, true},
        {10, 55, true, false},   {10, 269, true, true},   {16, 79, true, true},     {16, 80, true, false},
        {16, 126, true, false},  {16, 270, true, false},  {16, 0, true, false},     {-5, 1, true, false},
        {40, 79, true, true},    {1, 55, false, true},    {1, 56, false, false},    {6, 275, false, true},
        {6, 276, false, false},  {16, 127, false, true},  {16, 128, false, false},  {16, 282, false, true},
        {16, 0, false, false},   {0, 0x30000, false, true}, {16, 0x30001, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " id " << c.id << (c.status ? " status" : " caps"));
        ApiSetActiveLevel(c.level);
        if (c.status) {
            StatusRecord* r = ApiFindStatusRecord(c.id);
            EXPECT_EQ(r != nullptr, c.found);
            if (r) {
                // Two ranges of ids share the lookup, so a record of a neighbouring id would be a
                // wrong answer that a null check alone lets through.
                EXPECT_EQ(long(r->id), c.id);
            }
        } else {
            CapsRecord* r = ApiFindCapsRecord(c.id);
            EXPECT_EQ(r != nullptr, c.found);
            if (r) {
                EXPECT_EQ(long(r->id), c.id);
            }
        }
    }
}

TEST_F(ApiLevelTest, StatusRecordsCarryTheirRows) {
    ApiSetActiveLevel(16);
    const StatusRecord* r7 = ApiFindStatusRecord(7);
    ASSERT_NE(r7, nullptr);
    EXPECT_EQ(r7->version, 2u);
    EXPECT_EQ(r7->mainItem, 8u);
    const WORD watched7[8] = {8, 10, 9, 0, 0, 0, 0, 0};
    // All eight words are compared, so the unused places after the three items must be zero.
    EXPECT_EQ(memcmp(r7->watched, watched7, sizeof watched7), 0);
    const StatusRecord* r37 = ApiFindStatusRecord(37);
    ASSERT_NE(r37, nullptr);
    // A row that is off is still found by the lookup; being off only keeps it out of the supported
    // sets.
    EXPECT_EQ(r37->on, 0u);
    const StatusRecord* r269 = ApiFindStatusRecord(269);
    ASSERT_NE(r269, nullptr);
    EXPECT_EQ(r269->mainItem, 133u);
    const CapsRecord* c8 = ApiFindCapsRecord(8);
    ASSERT_NE(c8, nullptr);
    EXPECT_EQ(c8->item, 15u);
    EXPECT_EQ(c8->version, 1u);
    EXPECT_EQ(ApiFindCapsRecord(68)->on, 0u);
}

// Fillers for handler slots: AnySet fits both set and verify. What matters to the tests is that
// the slot is not null.
LONG AnySet(SettingsContext*, DWORD, void*, BYTE*, DWORD) { return 1; }
LONG AnyGet(SettingsContext*, DWORD, void*, DWORD) { return 32; }

TEST_F(ApiLevelTest, SupportedSetsFollowLevelRecordAndBuildMask) {
    ApiSetActiveLevel(16);
    ApiBuildSupportedSets();
    // Kind 1 is a status, kind 0 a capability. Statuses 37 and 44 and capabilities 58, 59 and 68
    // are off, 263 and 273 are not in the build, and status 80 lies past the last row. Capability
    // 0x30000 is offered although it is far beyond the 512 ids that have a bit.
    const struct {
        int kind;
        long id;
        BOOL supported;
    } cases[] = {
        {1, 7, TRUE},   {1, 36, TRUE},  {1, 258, TRUE}, {1, 261, TRUE},  {1, 37, FALSE},  {1, 44, FALSE},
        {1, 263, FALSE}, {1, 80, FALSE}, {0, 57, TRUE},  {0, 58, FALSE},  {0, 59, FALSE},  {0, 68, FALSE},
        {0, 273, FALSE}, {0, 82, TRUE},  {0, 0x30000, TRUE}, {0, 0, FALSE}, {1, 0, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.id);
        EXPECT_EQ(ApiIsSupported(c.kind, c.id), c.supported);
    }
    // Built at a low level, the sets hold only the ids that level knows.
    ApiSetActiveLevel(5);
    ApiBuildSupportedSets();
    // Level 5 ends at status 36 and capability 57 and has nothing of the range from 257 on.
    EXPECT_TRUE(ApiIsSupported(1, 36));
    EXPECT_FALSE(ApiIsSupported(1, 38));
    EXPECT_FALSE(ApiIsSupported(1, 257));
    EXPECT_FALSE(ApiIsSupported(0, 58));
    EXPECT_TRUE(ApiIsSupported(0, 57));
    // Ids of a build feature that is off are not offered, even with their handlers.
    ApiSetActiveLevel(16);
    // With every slot filled, a missing handler cannot be what removes these ids later. The guards
    // restore the rows when the test body ends, before TearDown rebuilds the sets.
    StubbedStatus held[] = {StubbedStatus(52), StubbedStatus(53), StubbedStatus(54), StubbedStatus(55)};
    for (StubbedStatus& status : held) {
        ASSERT_TRUE(status);
        status->set = AnySet;
        status->verify = AnySet;
        status->get = AnyGet;
    }
    ApiBuildSupportedSets();
    for (long id : {52L, 53L, 54L, 55L}) EXPECT_TRUE(ApiIsSupported(1, id)) << id;
    StgSetBuildFeatureForTest(STG_FEATURE_USER_AUTHENTICATION, 0);
    StgSetBuildFeatureForTest(STG_FEATURE_DRIVER_API_IDS, 0);
    ApiBuildSupportedSets();
    for (long id : {52L, 53L, 54L}) EXPECT_FALSE(ApiIsSupported(1, id)) << id;
    for (long id : {80L, 81L, 82L}) EXPECT_FALSE(ApiIsSupported(0, id)) << id;
    // Status 55 has the same fillers as the three withdrawn ones, so its staying shows that the
    // features take out their own ids only.
    EXPECT_TRUE(ApiIsSupported(1, 55));
}

// A status whose row names a handler that is not bound answers nothing a caller could
// use, so it is not offered; a row that names no handler is offered as it stands.
TEST_F(ApiLevelTest, StatusWithAnUnboundHandlerIsNotOffered) {
    ApiSetActiveLevel(16);
    // Each pass clears one slot; the guard restores row 7 at the end of the pass, so the next one
    // again has a single slot missing.
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        StubbedStatus paper(7);
        if (slot == 0) paper->set = nullptr;
        if (slot == 1) paper->verify = nullptr;
        if (slot == 2) paper->get = nullptr;
        ApiBuildSupportedSets();
        EXPECT_FALSE(ApiIsSupported(1, 7));
        EXPECT_TRUE(ApiIsSupported(1, 6));
        EXPECT_TRUE(ApiIsSupported(1, 36));
    }
    // A status row that names only a get handler needs only that one.
    StubbedStatus tray(63);
    tray->get = AnyGet;
    ApiBuildSupportedSets();
    EXPECT_TRUE(ApiIsSupported(1, 63));
    // A capability row without an answer is not offered.
    CapsRecord* caps = ApiFindCapsRecord(57);
    ASSERT_NE(caps, nullptr);
    // No guard covers capability rows, so the handler is put back by hand. The check in between is
    // an EXPECT, which lets the test go on to restore it even after a failure.
    const CapsHandler answer = caps->handler;
    caps->handler = nullptr;
    ApiBuildSupportedSets();
    EXPECT_FALSE(ApiIsSupported(0, 57));
    caps->handler = answer;
    ApiBuildSupportedSets();
    EXPECT_TRUE(ApiIsSupported(0, 57));
}

// The supported sets at every level against the status and capability tables as the
// system defines them: a status or capability is offered exactly when its level
// knows it, its row is on, the build offers it and every handler its row names is
// bound. A row left out can only be one whose handlers are missing.
TEST_F(ApiLevelTest, SupportedSetsMatchTheTablesAtEveryLevel) {
    // Highest status and capability id of the first and the second range per level.
    const long limits[17][4] = {
        {0, 0, 0, 0},       {35, 35, 55, 55},   {35, 35, 56, 56},   {35, 35, 56, 56},   {36, 36, 57, 57},
        {36, 36, 57, 57},   {45, 264, 69, 275}, {46, 264, 70, 275}, {47, 264, 71, 275}, {47, 264, 71, 275},
        {54, 269, 83, 282}, {56, 269, 86, 282}, {60, 269, 92, 282}, {67, 269, 100, 282}, {72, 269, 117, 282},
        {78, 269, 123, 282}, {126, 269, 127, 282},
    };
    auto inRanges = [](long id, std::initializer_list<std::pair<long, long>> ranges) {
        for (const auto& r : ranges)
            if (id >= r.first && id <= r.second) return true;
        return false;
    };
    // The status rows: which are off, which name no handler and which only a get handler.
    auto statusOn = [](long id) { return id != 37 && id != 44; };
    // Each letter names a slot the row needs: s for set, v for verify, g for get. An empty string
    // means the row names none.
    auto statusHandlers = [](long id) -> const char* {
        if (id == 36 || id == 37 || id == 44 || (id >= 258 && id <= 261)) return "";
        if (id == 54 || id == 63 || id == 75) return "g";
        return "svg";
    };
    // A higher API_LEVEL_MAX needs further rows in limits, which this loop indexes by level.
    for (LONG level = 0; level <= API_LEVEL_MAX; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ApiSetActiveLevel(level);
        ApiBuildSupportedSets();
        const long* limit = limits[level];
        int offered = 0;
        for (long id = 1; id <= 512; ++id) {
            SCOPED_TRACE(testing::Message() << "status " << id);
            // The limits can run past the tables, so they are cut at the last rows: at level 16
            // the limit is 126, yet status 80 is unknown.
            const bool known = (id <= limit[0] && id <= 79) || (id >= 257 && id <= limit[1] && id <= 269);
            const bool built = inRanges(id, {{1, 36}, {38, 43}, {45, 79}, {257, 262}, {264, 269}});
            bool wanted = known && statusOn(id) && built;
            if (wanted) {
                const StatusRecord* r = ApiFindStatusRecord(id);
                ASSERT_NE(r, nullptr);
                const std::string named = statusHandlers(id);
                // Only named slots count: for "g" an empty set or verify slot does not matter.
                const bool bound = (named.find('s') == std::string::npos || r->set) &&
                                   (named.find('v') == std::string::npos || r->verify) &&
                                   (named.find('g') == std::string::npos || r->get);
                // Otherwise a handler bound to such a row would go unnoticed, since an empty name
                // passes the test above whatever the slots hold.
                if (named.empty()) {
                    EXPECT_TRUE(!r->set && !r->verify && !r->get) << "a row without handlers";
                }
                wanted = bound;
            }
            EXPECT_EQ(ApiIsSupported(1, id), wanted ? TRUE : FALSE);
            offered += wanted;
        }
        for (long id = 1; id <= 512; ++id) {
            SCOPED_TRACE(testing::Message() << "capability " << id);
            const bool known = (id <= limit[2] && id <= 127) || (id >= 257 && id <= limit[3] && id <= 282);
            const bool built = inRanges(id, {{1, 57}, {60, 67}, {69, 127}, {257, 272}, {274, 282}});
            bool wanted = known && built && id != 58 && id != 59 && id != 68;
            if (wanted) {
                const CapsRecord* r = ApiFindCapsRecord(id);
                ASSERT_NE(r, nullptr);
                wanted = r->handler != nullptr;
            }
            EXPECT_EQ(ApiIsSupported(0, id), wanted ? TRUE : FALSE);
        }
        // The statuses without handlers are offered from the level that knows them.
        EXPECT_EQ(ApiIsSupported(1, 36), level >= 4 ? TRUE : FALSE);
        EXPECT_EQ(ApiIsSupported(1, 258), level >= 6 ? TRUE : FALSE);
        // The loops take the bound handlers as they find them, so a table with none bound would
        // still agree with itself. This fixed expectation catches that.
        if (level >= 1) {
            EXPECT_TRUE(ApiIsSupported(1, 7)) << "the paper statuses are bound";
        }
        EXPECT_EQ(offered > 0, level >= 1);
    }
}

TEST_F(ApiLevelTest, LevelLimits) {
    const struct {
        LONG level;
        LONG status[2];
        LONG caps[2];
    } cases[] = {{0, {0, 0}, {0, 0}},       {3, {35, 35}, {56, 56}},     {6, {45, 264}, {69, 275}},
                 {10, {54, 269}, {83, 282}}, {16, {126, 269}, {127, 282}}, {17, {126, 269}, {127, 282}},
                 {-1, {0, 0}, {0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ApiSetActiveLevel(c.level);
        EXPECT_EQ(ApiGetStatusLimit(0), c.status[0]);
        EXPECT_EQ(ApiGetStatusLimit(1), c.status[1]);
        EXPECT_EQ(ApiGetCapsLimit(0), c.caps[0]);
        EXPECT_EQ(ApiGetCapsLimit(1), c.caps[1]);
        // The third limit is 1 at every level, which fits 0x30000 being found at level 0 and
        // 0x30001 not at 16.
        EXPECT_EQ(ApiGetCapsLimit(2), 1);
    }
}

TEST_F(ApiTest, CheckingTheVersionSetsTheLevels) {
    // The requested level is the INI value, at most 16, or 3 when absent. The active level is only
    // ever lowered to it: from 3, a value of 2 gives 2, while 12 leaves 3.
    const struct {
        const char16_t* value;
        LONG requested;
        LONG active;  // from active level 3
    } cases[] = {{nullptr, 3, 3}, {u"2", 2, 2}, {u"0", 0, 0}, {u"12", 12, 3}, {u"40", 16, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? testkit::Utf8(c.value) : "absent");
        DeleteFileW(ModelIni().c_str());
        if (c.value) SetRequestedLevel(c.value);
        // Set afresh for each case, since the check before may have lowered it.
        ApiSetActiveLevel(3);
        // No case expects 7, so a check that failed to store the requested level would show.
        ApiSetRequestedLevel(7);
        EXPECT_EQ(ApiCheckApiVersion("P1"), c.requested);
        EXPECT_EQ(ApiGetRequestedLevel(), c.requested);
        EXPECT_EQ(ApiGetActiveLevel(), c.active);
    }
    // A missing name changes nothing.
    ApiSetRequestedLevel(7);
    EXPECT_EQ(ApiCheckApiVersion(nullptr), 0);
    EXPECT_EQ(ApiCheckApiVersion(""), 0);
    EXPECT_EQ(ApiGetRequestedLevel(), 7);
}

TEST_F(ApiTest, LastErrorNeedsLevel9AndARecord) {
    SettingsContext* ctx = OpenInProcess();
    ASSERT_NE(ctx, nullptr);
    // The handle is already open, so the level is judged at each call and not at the opening.
    ApiSetActiveLevel(8);
    EXPECT_FALSE(ApiSetLastError(ctx, 7));
    EXPECT_EQ(ApiGetLastError(ctx), -1);
    ApiSetActiveLevel(9);
    // Zero, not 7: the refused call at level 8 stored nothing.
    EXPECT_EQ(ApiGetLastError(ctx), 0);
    EXPECT_TRUE(ApiSetLastError(ctx, 7));
    EXPECT_EQ(ApiGetLastError(ctx), 7);
    // Level 9 is in force here, so the missing context alone causes the refusal.
    EXPECT_FALSE(ApiSetLastError(nullptr, 7));
    EXPECT_EQ(ApiGetLastError(nullptr), -1);
}

}  // namespace
