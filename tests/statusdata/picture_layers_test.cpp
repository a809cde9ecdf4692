// Layer tables, the operations on a list of layers, and the ordered, masked
// drawing list built from it.
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "statusdata/picture_internal.h"
#include "tests/statusdata/picture_records.h"
#include "tests/support/testkit.h"

namespace {

using nol::GrowBuffer;
using noltest::Drawn;
using noltest::Expand;
using noltest::kAnd;
using noltest::kCopy;
using noltest::kOr;
using noltest::Layer;

struct Entry {
    std::string name;
    LONG x, y;
    int layer;
    bool operator==(const Entry&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.name << " (" << e.x << ", " << e.y << ") " << e.layer << "}";
}

std::vector<Entry> Entries(const GrowBuffer& layers) {
    std::vector<Entry> out;
    for (size_t i = 0; i < nol::LayerCount(layers); ++i) {
        const LayerRecord* r = nol::LayerAt(layers, i);
        out.push_back({std::string(r->name, strnlen(r->name, sizeof r->name)), r->x, r->y, r->layer});
    }
    return out;
}

std::vector<Drawn> Drawing(const GrowBuffer& list) {
    return noltest::DrawnRecords(reinterpret_cast<const LayerRecord*>(list.Data()), nol::LayerCount(list));
}

class PictureLayersTest : public testkit::RootTest {
protected:
    void SetUp() override {
        testkit::RootTest::SetUp();
        ASSERT_TRUE(layers_.Create(nol::kPictureStep, 1));
    }
    void TearDown() override {
        plattest::FailAllocationAfter(0);
        testkit::RootTest::TearDown();
    }
    void Add(const char* name, LONG x, LONG y, BYTE layer) {
        ASSERT_EQ(nol::AddNamedLayer(layers_, name, x, y, layer), 0u) << name;
    }
    GrowBuffer layers_;
};

TEST(LayerTableTest, RowsOfAStatusElseTheDefaultRow) {
    struct Case {
        DWORD key;
        DWORD status;
        std::vector<Entry> entries;
    } cases[] = {
        {nol::kBaseLayerKey, 10023, {{"BM_BASE", 0, 0, 4}, {"BM_EXTER", 0, 0, 24}}},
        {nol::kBaseLayerKey, DWORD(-254), {{"BM_BASE", 0, 0, 4}, {"BM_POWEROFF", 0, 0, 250}, {"BM_EXTER", 0, 0, 24}}},
        {nol::kBaseLayerKey, 1042001, {{"BM_BASE", 0, 0, 4}, {"BM_POINT_11", 117, 56, 200}, {"BM_EXTER", 0, 0, 24}}},
        {nol::kBaseLayerKey, 610002, {{"BM_BASE", 0, 0, 4}, {"BM_CAUTION", 0, 0, 244}, {"BM_EXTER", 0, 0, 24}}},
        {nol::kBaseLayerKey, 30763, {{"BM_BASE", 0, 0, 4}, {"BM_SERVICE", 0, 0, 248}, {"BM_EXTER", 0, 0, 24}}},
        {104, 40342, {{"BM_LCT", 0, 0, 10}, {"BM_POINT_2", 82, 53, 248}}},
        {101, 40440, {{"BM_BANK_1", 0, 0, 12}, {"BM_POINT_2", 82, 40, 248}}},
        {102, 1, {{"BM_BANK_2", 0, 0, 14}}},
        {15,
         40370,
         {{"BM_MAIL", 0, 0, 18},
          {"BM_POINT_6", 144, 0, 200},
          {"BM_POINT_6", 144, 10, 200},
          {"BM_POINT_6", 144, 20, 200},
          {"BM_POINT_6", 144, 30, 200}}},
        {33, 40370, {{"BM_FIN", 0, 0, 20}, {"BM_POINT_5", 57, 36, 210}, {"BM_POINT_5", 56, 64, 210}}},
        {4, 242001, {{"BM_C_ADF", 0, 0, 26}, {"BM_POINT_4", 149, 1, 220}}},
        {203, 40261, {{"BM_C_SCAN1", 0, 0, 2}}},
        {204, 0, {{"BM_C_LEFT12", 0, 0, 28}}},
        {nol::kFaultPointerKey, 6, {{"BM_POINT_4", 147, 136, 200}}},
        {nol::kFaultPointerKey, 106, {{"BM_POINT_6", 144, 136, 206}}},
        {nol::kFaultPointerKey, 7, {}},  // no default row
        {nol::kFaultPointerKey, 0, {}},
    };
    for (const Case& c : cases) {
        const nol::LayerTable* table = nol::FindLayerTable(c.key);
        ASSERT_NE(table, nullptr) << c.key;
        const nol::LayerRow* row = nol::FindLayerRow(*table, c.status);
        std::vector<Entry> got;
        if (row)
            for (const nol::LayerEntry& e : row->entries) got.push_back({e.name, e.x, e.y, e.layer});
        EXPECT_EQ(got, c.entries) << c.key << " " << int(c.status);
    }
    EXPECT_EQ(nol::FindLayerTable(1), nullptr);  // device info without pictures
    EXPECT_EQ(nol::AllLayerTables().size(), 11u);
}

TEST_F(PictureLayersTest, AddLayerListsTheSamePictureAtTheSamePlaceOnce) {
    Add("BM_POINT_3", 147, 110, 200);
    struct Case {
        const char* name;
        LONG x, y;
        BYTE layer;
        size_t count;
    } cases[] = {
        {"BM_POINT_3", 147, 110, 200, 1},  // the same: not added
        {"BM_POINT_3", 147, 123, 200, 2},  // another place
        {"BM_POINT_3", 148, 110, 200, 3},
        {"BM_POINT_3", 147, 110, 206, 4},  // another layer
        {"BM_POINT_4", 147, 110, 200, 5},  // another picture
        {"BM_POINT_4", 147, 110, 200, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nol::AddNamedLayer(layers_, c.name, c.x, c.y, c.layer), 0u);
        EXPECT_EQ(nol::LayerCount(layers_), c.count) << c.name << " " << c.x << "," << c.y << " " << int(c.layer);
    }
}

TEST_F(PictureLayersTest, NamedLayersHoldAtMost31CharactersAndZeroedPadding) {
    const std::string longest(31, 'N');
    Add(longest.c_str(), -5, 7, 30);
    EXPECT_EQ(nol::AddNamedLayer(layers_, std::string(32, 'N').c_str(), 0, 0, 30), NOL_ERROR_NOT_FOUND);
    EXPECT_EQ(nol::AddNamedLayer(layers_, std::string(200, 'N').c_str(), 0, 0, 30), NOL_ERROR_NOT_FOUND);
    ASSERT_EQ(nol::LayerCount(layers_), 1u);
    Add("BM_FIN", 0, 0, 20);
    const LayerRecord* r = nol::LayerAt(layers_, 1);
    LayerRecord expected{};
    std::memcpy(expected.name, "BM_FIN", 6);
    expected.layer = 20;
    EXPECT_TRUE(testkit::BytesEqual(r, &expected, sizeof expected));
    EXPECT_EQ(nol::LayerAt(layers_, 0)->name[31], '\0');
}

TEST_F(PictureLayersTest, AddLayerReportsAnAppendThatFindsNoMemory) {
    GrowBuffer empty;
    ASSERT_TRUE(empty.Create(nol::kPictureStep, 0));
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(nol::AddNamedLayer(empty, "BM_BASE", 0, 0, 4), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(nol::LayerCount(empty), 0u);
}

TEST_F(PictureLayersTest, AStatusRowStopsAtItsFirstFailingAddition) {
    // Room for one record: the second needs a growth, which fails once.
    GrowBuffer small;
    ASSERT_TRUE(small.Create(sizeof(LayerRecord), 1));
    plattest::FailAllocationAfter(1);
    const nol::LayerTable& base = *nol::FindLayerTable(nol::kBaseLayerKey);
    EXPECT_EQ(nol::AddStatusLayers(base, 45000, small), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    // BM_EXTER would have found memory again, but the row ended at BM_CAUTION.
    EXPECT_EQ(Entries(small), (std::vector<Entry>{{"BM_BASE", 0, 0, 4}}));
}

TEST_F(PictureLayersTest, RemoveAndMoveActOnEveryRecordOfTheLayer) {
    Add("BM_BASE", 0, 0, 4);
    Add("BM_POINT_5", 57, 36, 210);
    Add("BM_EXTER", 0, 0, 24);
    Add("BM_POINT_5", 56, 64, 210);
    Add("BM_CAUTION", 0, 0, 248);
    Add("BM_C_LEFT12", 0, 0, 28);
    nol::MoveLayer(layers_, 210, 0, -13);
    nol::MoveLayer(layers_, 24, 12, 0);
    nol::MoveLayer(layers_, 99, 5, 5);  // no such layer
    nol::RemoveLayer(layers_, 248);
    nol::RemoveLayer(layers_, 28);
    nol::RemoveLayer(layers_, 77);
    EXPECT_EQ(Entries(layers_), (std::vector<Entry>{{"BM_BASE", 0, 0, 4},
                                                    {"BM_POINT_5", 57, 23, 210},
                                                    {"BM_EXTER", 12, 0, 24},
                                                    {"BM_POINT_5", 56, 51, 210}}));
    nol::RemoveLayer(layers_, 210);
    EXPECT_EQ(Entries(layers_), (std::vector<Entry>{{"BM_BASE", 0, 0, 4}, {"BM_EXTER", 12, 0, 24}}));
    // Moved records are compared where they are now.
    Add("BM_EXTER", 0, 0, 24);
    EXPECT_EQ(nol::LayerCount(layers_), 3u);
}

TEST_F(PictureLayersTest, DrawingListOrdersLayersAndMasksTheEvenOnes) {
    Add("BM_EXTER", 0, 0, 24);
    Add("BM_POINT_1", 135, 50, 250);
    Add("BM_ODD", 3, 4, 7);
    Add("BM_BASE", 0, 0, 4);
    Add("BM_NEVER", 0, 0, 0);
    Add("BM_POINT_6", 144, 10, 206);
    Add("BM_NEVER", 0, 0, 255);
    Add("BM_POINT_6", 144, 0, 206);
    GrowBuffer list;
    ASSERT_TRUE(nol::BuildDrawingList(layers_, list));
    EXPECT_EQ(Drawing(list), (std::vector<Drawn>{
                                 {"BM_BASE_B", 0, 0, kAnd, 4},
                                 {"BM_BASE", 0, 0, kOr, 4},
                                 {"BM_ODD", 3, 4, kCopy, 7},
                                 {"BM_EXTER_B", 0, 0, kAnd, 24},
                                 {"BM_EXTER", 0, 0, kOr, 24},
                                 {"BM_POINT_6_B", 144, 10, kAnd, 206},  // buffer order within a layer
                                 {"BM_POINT_6", 144, 10, kOr, 206},
                                 {"BM_POINT_6_B", 144, 0, kAnd, 206},
                                 {"BM_POINT_6", 144, 0, kOr, 206},
                                 {"BM_POINT_1_B", 135, 50, kAnd, 250},
                                 {"BM_POINT_1", 135, 50, kOr, 250},
                             }));
    // The layer list is left as it was.
    EXPECT_EQ(nol::LayerCount(layers_), 8u);
}

TEST_F(PictureLayersTest, DrawingRecordsHaveZeroedNamesAndAlignment) {
    // A record whose padding holds rubbish, as a table row copied raw might.
    LayerRecord dirty;
    std::memset(&dirty, 0xAB, sizeof dirty);
    std::memcpy(dirty.name, "BM_LCT", 7);
    dirty.x = 1;
    dirty.y = 2;
    dirty.layer = 10;
    ASSERT_EQ(nol::AddLayer(layers_, dirty), 0u);
    dirty.layer = 11;
    ASSERT_EQ(nol::AddLayer(layers_, dirty), 0u);
    GrowBuffer list;
    ASSERT_TRUE(nol::BuildDrawingList(layers_, list));
    ASSERT_EQ(nol::LayerCount(list), 3u);
    const char* names[] = {"BM_LCT_B", "BM_LCT", "BM_LCT"};
    const DWORD rops[] = {kAnd, kOr, kCopy};
    for (size_t i = 0; i < 3; ++i) {
        LayerRecord expected{};
        std::strcpy(expected.name, names[i]);
        expected.x = 1;
        expected.y = 2;
        expected.rop = rops[i];
        expected.layer = i < 2 ? 10 : 11;
        EXPECT_TRUE(testkit::BytesEqual(nol::LayerAt(list, i), &expected, sizeof expected)) << i;
    }
}

TEST_F(PictureLayersTest, AMaskNameThatWouldNotFitEndsTheBuildWithoutAList) {
    const std::string fits(29, 'M');
    const std::string tooLong(30, 'M');
    Add(fits.c_str(), 0, 0, 4);
    Add(tooLong.c_str(), 0, 0, 5);  // odd: drawn without a mask, so it may be long
    GrowBuffer list;
    ASSERT_TRUE(nol::BuildDrawingList(layers_, list));
    EXPECT_EQ(Drawing(list), Expand({{fits.c_str(), 0, 0, 4}, {tooLong.c_str(), 0, 0, 5}}));
    EXPECT_EQ(Drawing(list)[0].name, fits + "_B");

    const long live = plattest::LiveHeapBlocks();
    Add(tooLong.c_str(), 0, 0, 6);
    GrowBuffer failed;
    EXPECT_FALSE(nol::BuildDrawingList(layers_, failed));
    EXPECT_EQ(failed.Data(), nullptr);
    EXPECT_EQ(failed.Used(), 0u);
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);
}

TEST_F(PictureLayersTest, ADrawingListWithoutMemoryIsNoList) {
    for (int i = 0; i < 15; ++i) Add("BM_POINT_3", 147, 100 + i, 200);  // 30 records: one growth
    for (int n = 1; n <= 2; ++n) {
        const long live = plattest::LiveHeapBlocks();
        plattest::FailAllocationAfter(n);
        GrowBuffer list;
        EXPECT_FALSE(nol::BuildDrawingList(layers_, list)) << n;
        plattest::FailAllocationAfter(0);
        EXPECT_EQ(list.Data(), nullptr) << n;
        EXPECT_EQ(plattest::LiveHeapBlocks(), live) << n;
    }
    GrowBuffer list;
    ASSERT_TRUE(nol::BuildDrawingList(layers_, list));
    EXPECT_EQ(nol::LayerCount(list), 30u);
    EXPECT_EQ(list.Capacity(), 2 * nol::kPictureStep);
}

}  // namespace
