// The status engine in this process: version rules, gates, rollback, the changed
// set and the get engine, with the paper statuses and stub handlers.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "tests/settingsapi/api_fixture.h"
#include "data/item_ids.h"

namespace {

using apitest::ApiTest;
using apitest::StubbedStatus;

struct Record {
    BYTE bytes[32] = {};
    Record(DWORD version, DWORD value) {
        ApiPutRecordU32(bytes, 0, version);
        ApiPutRecordU32(bytes, 4, value);
    }
    DWORD at(DWORD offset) const { return ApiRecordU32(bytes, offset); }
};

bool InSet(const BYTE* set, long id) { return ApiIdInSet(set, API_SET_BYTES, id); }

std::vector<BYTE> DevmodeBytes(SettingsContext* ctx) {
    const BYTE* dm = DmGetContextDevmode(ctx);
    return std::vector<BYTE>(dm, dm + DmGetDevmodeSize());
}

class StatusEngineTest : public ApiTest {
protected:
    SettingsContext* Open(LONG level = API_LEVEL_MAX) {
        ApiSetActiveLevel(level);
        return OpenInProcess();
    }
    // The other orientation than the current one.
    DWORD OtherOrientation(SettingsContext* ctx) { return Get(ctx, QDV_dmOrientation) == 1 ? 2 : 1; }
};

TEST_F(StatusEngineTest, NewerRecordWithModeTwoOnlyAnswersTheVersion) {
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    ApiSetLastError(ctx, 9);
    const DWORD before = DWORD(Get(ctx, QDV_dmOrientation));
    Record r(2, OtherOrientation(ctx));
    std::vector<BYTE> dm = DevmodeBytes(ctx);
    EXPECT_EQ(ApiSetStatus(ctx, 6, r.bytes, nullptr, 2), 1);
    EXPECT_EQ(Get(ctx, QDV_dmOrientation), before);
    EXPECT_EQ(DevmodeBytes(ctx), dm);
    EXPECT_EQ(ApiGetLastError(ctx), 9);

    // Any other mode applies the newer record and answers the status's version.
    EXPECT_EQ(ApiSetStatus(ctx, 6, r.bytes, nullptr, 0), 1);
    EXPECT_EQ(Get(ctx, QDV_dmOrientation), r.at(4));
    EXPECT_EQ(ApiGetLastError(ctx), 9);
    // A record of the status's own version answers 0.
    Record back(1, before);
    EXPECT_EQ(ApiSetStatus(ctx, 6, back.bytes, nullptr, 0), 0);
    EXPECT_EQ(Get(ctx, QDV_dmOrientation), before);
}

TEST_F(StatusEngineTest, GetFillsTheVersionAskedFor) {
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    const struct {
        DWORD asked;
        LONG result;
        DWORD written;  // the record's version field afterwards
    } cases[] = {{0, 32, 2}, {1, 32, 1}, {2, 32, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        Record r(77, 0);
        EXPECT_EQ(ApiGetStatus(ctx, 7, nullptr, c.asked), c.result);
        EXPECT_EQ(ApiGetStatus(ctx, 7, r.bytes, c.asked), c.result);
        EXPECT_EQ(r.at(0), c.written);
        EXPECT_EQ(r.at(4), Get(ctx, 8));
    }
    ApiSetLastError(ctx, 0);
    Record r(77, 0);
    EXPECT_EQ(ApiGetStatus(ctx, 7, r.bytes, 3), -1);
    EXPECT_EQ(ApiGetLastError(ctx), API_ERROR_VERSION);
    EXPECT_EQ(r.at(0), 77u);
}

TEST_F(StatusEngineTest, RecordsWithoutHandlersOrUnknownAtTheLevel) {
    SettingsContext* ctx = Open(16);
    ASSERT_NE(ctx, nullptr);
    Record r(1, 0);
    ApiSetLastError(ctx, 0);
    EXPECT_EQ(ApiSetStatus(ctx, 36, r.bytes, nullptr, 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx), API_ERROR_GENERAL);
    ApiSetLastError(ctx, 9);
    EXPECT_EQ(ApiGetStatus(ctx, 36, r.bytes, 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx), 9);
    // Switched-off rows and a missing record.
    EXPECT_EQ(ApiSetStatus(ctx, 37, r.bytes, nullptr, 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx), API_ERROR_UNSUPPORTED);
    EXPECT_EQ(ApiSetStatus(ctx, 6, nullptr, nullptr, 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx), API_ERROR_NO_RECORD);
    // Level 14 knows id 70, yet its set needs level 15.
    StubbedStatus crops(70);
    crops->set = [](SettingsContext*, DWORD, void*, BYTE*, DWORD) -> LONG { return 1; };
    ApiSetActiveLevel(14);
    EXPECT_EQ(ApiSetStatus(ctx, 70, r.bytes, nullptr, 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx), API_ERROR_UNSUPPORTED);
    // At level 3 id 36 is unknown: both fail.
    ApiSetLastError(ctx, 9);
    ApiSetActiveLevel(3);
    EXPECT_EQ(ApiSetStatus(ctx, 36, r.bytes, nullptr, 0), -1);
    EXPECT_EQ(ApiGetStatus(ctx, 36, r.bytes, 0), -1);
    ApiSetActiveLevel(16);
    EXPECT_EQ(ApiGetLastError(ctx), 9);
}

LONG RefuseVerify(SettingsContext*, DWORD, void*, BYTE*, DWORD) { return 0; }

TEST_F(StatusEngineTest, RefusedVerifyRollsEverythingBack) {
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    StubbedStatus status(6);
    ASSERT_TRUE(status);
    status->verify = RefuseVerify;
    StgSetItemValue(ctx, QDV_qdmPresetNo, 3);
    std::vector<BYTE> dm = DevmodeBytes(ctx);
    std::vector<BYTE> extended(StgGetExtendedBlock(ctx), StgGetExtendedBlock(ctx) + StgGetExtendedBlockSize());
    BYTE changed[API_SET_BYTES];
    memset(changed, 0xFF, sizeof changed);
    Record r(1, OtherOrientation(ctx));
    EXPECT_EQ(ApiSetStatus(ctx, 6, r.bytes, changed, 0), -1);
    EXPECT_EQ(ApiGetLastError(ctx), API_ERROR_REFUSED);
    EXPECT_EQ(DevmodeBytes(ctx), dm);
    EXPECT_EQ(std::vector<BYTE>(StgGetExtendedBlock(ctx), StgGetExtendedBlock(ctx) + StgGetExtendedBlockSize()),
              extended);
    EXPECT_EQ(Get(ctx, QDV_qdmPresetNo), 3u);
    for (BYTE b : changed) EXPECT_EQ(b, 0);
}

// A set that is rolled back saves the work items the feature modules keep by name, and
// nothing else of the third block: a settings-INI key of that block that another
// process wrote since the handle read it stays as that process left it.
TEST_F(StatusEngineTest, ARolledBackSetLeavesTheOtherWorkItemsOfTheSettingsIniAlone) {
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    ItemDescriptor* overlay = StgFindItem(ctx, 953);
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(int(STG_TYPE_BLOCK(overlay->typeWord)), IB_EXTENDED);
    ASSERT_TRUE(PrsSaveItems(ctx->printer, ctx, IB_EXTENDED, 0));
    ASSERT_NE(Ini(persisttest::kSettingsIni, u"P1", u"OverlayDataPath"), u"(absent)");
    SetIni(persisttest::kSettingsIni, u"P1", u"OverlayDataPath", u"C:\\Other\\overlay.dat");
    StubbedStatus status(6);
    ASSERT_TRUE(status);
    status->verify = RefuseVerify;
    Record r(1, OtherOrientation(ctx));
    EXPECT_EQ(ApiSetStatus(ctx, 6, r.bytes, nullptr, 0), -1);
    EXPECT_EQ(Ini(persisttest::kSettingsIni, u"P1", u"OverlayDataPath"), u"C:\\Other\\overlay.dat");
}

TEST_F(StatusEngineTest, SuccessfulSetMarksNoPresetExceptForPresetStatuses) {
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    StgSetItemValue(ctx, QDV_qdmPresetNo, 3);
    Record r(1, OtherOrientation(ctx));
    ASSERT_EQ(ApiSetStatus(ctx, 6, r.bytes, nullptr, 0), 0);
    // Value code 255, which no preset maps: no preset selected.
    EXPECT_EQ(BYTE(Get(ctx, QDV_qdmPresetNo)), 255);
}

// A set handler that stands for the model's rules storing N-up type 1.
LONG StoreNupOne(SettingsContext* ctx, DWORD, void*, BYTE*, DWORD) {
    StgSetItemValue(ctx, QDV_qdmNUPType, 1);
    return 1;
}

TEST_F(StatusEngineTest, OwnBitOfNupFollowsTheStoredAndAskedTypes) {
    const struct {
        DWORD asked;
        bool own;
    } cases[] = {{3, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        SettingsContext* ctx = Open();
        ASSERT_NE(ctx, nullptr);
        StubbedStatus status(14);
        ASSERT_TRUE(status);
        status->set = StoreNupOne;
        status->verify = nullptr;
        BYTE changed[API_SET_BYTES];
        memset(changed, 0xFF, sizeof changed);
        Record r(1, c.asked);
        ASSERT_EQ(ApiSetStatus(ctx, 14, r.bytes, changed, 0), 0);
        ASSERT_EQ(Get(ctx, QDV_qdmNUPType), 1u);
        EXPECT_EQ(InSet(changed, 14), c.own);
    }
}

TEST_F(StatusEngineTest, ChangedSetBelowLevelSixStaysInItsThirtyTwoBytes) {
    SettingsContext* ctx = Open(5);
    ASSERT_NE(ctx, nullptr);
    BYTE changed[API_SET_BYTES];
    memset(changed, 0xEE, sizeof changed);
    Record r(1, OtherOrientation(ctx));
    ASSERT_EQ(ApiSetStatus(ctx, 6, r.bytes, changed, 0), 0);
    for (int i = 32; i < API_SET_BYTES; ++i) EXPECT_EQ(changed[i], 0xEE) << i;
}

// A set handler that stores the orientation and, as the model's rules might, the copies.
LONG OrientationAndCopies(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    StgSetItemValue(ctx, QDV_dmOrientation, ApiRecordU32(record, 4));
    StgSetItemValue(ctx, 12, ApiRecordU32(record, 8));
    return 1;
}

// Another status is marked when one of its watched items changed, and only then.
TEST_F(StatusEngineTest, ChangedSetNamesTheStatusesWhoseItemsChanged) {
    for (bool copiesChange : {true, false}) {
        SCOPED_TRACE(copiesChange);
        SettingsContext* ctx = Open();
        ASSERT_NE(ctx, nullptr);
        StubbedStatus status(6);
        ASSERT_TRUE(status);
        status->set = OrientationAndCopies;
        const DWORD copies = DWORD(Get(ctx, 12));
        BYTE changed[API_SET_BYTES];
        memset(changed, 0xFF, sizeof changed);
        Record r(1, OtherOrientation(ctx));
        ApiPutRecordU32(r.bytes, 8, copiesChange ? copies + 1 : copies);
        ASSERT_EQ(ApiSetStatus(ctx, 6, r.bytes, changed, 0), 0);
        EXPECT_EQ(InSet(changed, 9), copiesChange);
        EXPECT_FALSE(InSet(changed, 6));  // the status set marks itself only by its own rules
        EXPECT_FALSE(InSet(changed, 4));
        for (long id = 80; id <= 256; ++id) EXPECT_FALSE(InSet(changed, id)) << id;
    }
}

}  // namespace

namespace {

int g_setCalls = 0;
LONG CountingSet(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    ++g_setCalls;
    StgSetItemValue(ctx, 7, ApiRecordU32(record, 4));
    return 1;
}

// Without any of its snapshots a set could not be undone: it fails with error 100
// before its handler runs.
TEST_F(StatusEngineTest, SetWithoutItsSnapshotsIsNotTried) {
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    StubbedStatus status(6);
    ASSERT_TRUE(status);
    status->set = CountingSet;
    ApiCallPrinter printer(ctx, true);  // held, so that the set opens nothing itself
    ASSERT_TRUE(printer.ok());
    const DWORD before = DWORD(Get(ctx, QDV_dmOrientation));
    for (int n : {1, 2, 3}) {  // the DEVMODE, the extended block, the chapter list
        SCOPED_TRACE(n);
        g_setCalls = 0;
        ApiSetLastError(ctx, 0);
        Record r(1, OtherOrientation(ctx));
        plattest::FailAllocationAfter(n);
        EXPECT_EQ(ApiSetStatus(ctx, 6, r.bytes, nullptr, 0), -1);
        plattest::FailAllocationAfter(0);
        EXPECT_EQ(ApiGetLastError(ctx), API_ERROR_GENERAL);
        EXPECT_EQ(g_setCalls, 0);
        EXPECT_EQ(Get(ctx, QDV_dmOrientation), before);
    }
    Record r(1, OtherOrientation(ctx));
    EXPECT_EQ(ApiSetStatus(ctx, 6, r.bytes, nullptr, 0), 0);
    EXPECT_EQ(g_setCalls, 1);
}

}  // namespace
