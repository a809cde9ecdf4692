// Status pictures through NolCreateBitmapInfo: the layers of the machine, its
// options and its most urgent statuses, in drawing order with their masks.
#include <set>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "statusdata/picture_internal.h"
#include "tests/statusdata/nol_module.h"
#include "tests/statusdata/picture_records.h"
#include "tests/statusdata/status_records.h"

namespace {

using noltest::Drawn;
using noltest::Expand;
using noltest::kAnd;
using noltest::kOr;
using noltest::Layer;

constexpr DWORD kPrinter = NOL_FUNC_PRINTER;
// Combined with a function type by OR. It lets the warning marks of the upper layers through, as
// WarningMarksNeedTheDetailFlag shows.
constexpr DWORD kDetail = NOL_FUNC_DETAIL;

// Layers of the plain printer: without the finisher and the duplex unit the
// outer parts sit 12 pixels further right.
constexpr Layer kBase = {"BM_BASE", 0, 0, 4};
// A Layer is written as name, x, y and layer number. Expected lists are in ascending layer number,
// the order of drawing, so the base in layer 4 comes before the outer parts in layer 24.
constexpr Layer kExterRight = {"BM_EXTER", 12, 0, 24};
// The same parts for a machine that has the finisher or the duplex unit.
constexpr Layer kExter = {"BM_EXTER", 0, 0, 24};

// Fixture for whole pictures. A test describes a machine by its options and statuses in a
// StatusRecords object, Picture() turns that into a tree, calls the module and returns the drawing
// list, and the test compares it with the layers it expects, which Expand() brings into the same
// form. Tests with a table of cases use local records, because options and statuses added to
// records_ add up over the test.
class StatusPictureTest : public noltest::NolModuleTest {
protected:
    void TearDown() override {
        // A test that stops early could leave the allocation failure armed. It is switched off
        // before the base class tears down, so that neither that nor the next test runs into it.
        plattest::FailAllocationAfter(0);
        noltest::NolModuleTest::TearDown();
    }
    void DeviceHas(std::initializer_list<WORD> options, std::initializer_list<DWORD> statuses) {
        records_.AddDeviceInfos(options);
        records_.AddStatuses(statuses);
    }
    // The drawing list of the function's picture, the BitmapInfo checked and disposed.
    std::vector<Drawn> Picture(DWORD functionType) { return Picture(functionType, records_); }
    std::vector<Drawn> Picture(DWORD functionType, noltest::StatusRecords& records) {
        // An arbitrary value that success has to replace: the check for 0 below would otherwise
        // pass on an error code that merely happened to be 0.
        SetLastError(77);
        BitmapInfo* info = nol_.CreateBitmapInfo(functionType, records.Tree(functionType), NOL_TAG_STATUS);
        EXPECT_NE(info, nullptr) << GetLastError();
        // The expectation above does not end the function, so a missing picture has to be caught
        // before it is dereferenced.
        if (!info) return {};
        EXPECT_EQ(GetLastError(), 0u);
        EXPECT_EQ(info->marker, 200);
        EXPECT_EQ(info->recordSize, 48u);
        // The list is built before the picture is disposed, since disposing releases the records
        // it is read from.
        std::vector<Drawn> drawn = noltest::DrawnRecords(info->records, info->count);
        EXPECT_TRUE(nol_.DisposeBitmapInfo(info));
        return drawn;
    }
    noltest::StatusRecords records_;
};

// Spells out the raw records once; the other tests rely on Expand(). Four pictures give eight
// records, and with option 135, the duplex unit, the outer parts stay at x 0.
TEST_F(StatusPictureTest, DuplexFaultOfTheExampleRecordByRecord) {
    DeviceHas({135}, {40261});
    InfoPacket* tree = records_.Tree(kPrinter);
    // Counted after the tree is built, so that just the blocks of the picture itself are measured.
    const long live = plattest::LiveHeapBlocks();
    BitmapInfo* info = nol_.CreateBitmapInfo(kPrinter, tree, NOL_TAG_STATUS);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(info->marker, 200);
    EXPECT_EQ(info->recordSize, 48u);
    ASSERT_EQ(info->count, 8u);
    EXPECT_EQ(GlobalSize(info->records), 8 * sizeof(LayerRecord));  // one block of exactly the records
    // Each picture is two records at the same place: the mask, named with _B, is combined by AND
    // to clear the shape, then the picture by OR to fill it. Swapping the two would let the mask
    // wipe out the picture just drawn.
    EXPECT_EQ(noltest::DrawnRecords(info->records, info->count), (std::vector<Drawn>{
                                                                     {"BM_BASE_B", 0, 0, kAnd, 4},
                                                                     {"BM_BASE", 0, 0, kOr, 4},
                                                                     {"BM_DUPLEX_B", 0, 0, kAnd, 16},
                                                                     {"BM_DUPLEX", 0, 0, kOr, 16},
                                                                     {"BM_EXTER_B", 0, 0, kAnd, 24},
                                                                     {"BM_EXTER", 0, 0, kOr, 24},
                                                                     {"BM_POINT_1_B", 135, 50, kAnd, 250},
                                                                     {"BM_POINT_1", 135, 50, kOr, 250},
                                                                 }));
    const BYTE zero[3] = {};
    // The reserved bytes are part of the record handed to the caller, so they must be zero and not
    // whatever was in the heap block.
    for (DWORD i = 0; i < info->count; ++i)
        EXPECT_TRUE(testkit::BytesEqual(info->records[i].reserved, zero, 3)) << i;
    EXPECT_TRUE(nol_.DisposeBitmapInfo(info));
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);  // the record and its block are gone
}

// The tray number inside a code chooses the pointer. 41203 has sub-value 2 and gets BM_POINT_3 at
// y 110; 41303 has sub-value 3 and gets it at y 123. When both are present they come out in that
// order although 41303 was added first, because statuses of equal priority are sorted by
// sub-value. A status that has no pointer still brings the base and the outer parts.
TEST_F(StatusPictureTest, StatusMarksAndFaultPointers) {
    struct Case {
        const char* what;
        std::initializer_list<DWORD> statuses;
        DWORD functionType;
        std::vector<Layer> layers;
    } cases[] = {
        {"a status without a row shows the base default", {10023}, kPrinter, {kBase, kExterRight}},
        {"no response", {DWORD(-254)}, kPrinter, {kBase, kExterRight, {"BM_POWEROFF", 0, 0, 250}}},
        {"service call", {40801}, kPrinter, {kBase, kExterRight, {"BM_SERVICE", 0, 0, 200}}},
        {"toner almost empty without details", {10070}, kPrinter, {kBase, kExterRight}},
        {"toner almost empty with details", {10070}, kPrinter | kDetail,
         {kBase, kExterRight, {"BM_CAUTION", 0, 0, 248}}},
        {"function warnings in layer 244 stay without details", {340101}, kPrinter,
         {kBase, kExterRight, {"BM_CAUTION", 0, 0, 244}}},
        {"paper end 41203: sub-value 2", {41203}, kPrinter, {kBase, kExterRight, {"BM_POINT_3", 147, 110, 200}}},
        {"two trays at the same priority, by sub-value", {41303, 41203}, kPrinter,
         {kBase, kExterRight, {"BM_POINT_3", 147, 110, 200}, {"BM_POINT_3", 147, 123, 200}}},
        {"41000: sub-value 6", {41000}, kPrinter, {kBase, kExterRight, {"BM_POINT_4", 147, 136, 200}}},
        {"40991: sub-value 1", {40991}, kPrinter, {kBase, kExterRight, {"BM_POINT_5", 234, 86, 200}}},
        {"47305: sub-value 3", {47305}, kPrinter, {kBase, kExterRight, {"BM_POINT_3", 147, 123, 200}}},
        {"48900: sub-value 9 has no pointer", {48900}, kPrinter, {kBase, kExterRight}},
        {"40354: sub-value 103", {40354}, kPrinter, {kBase, kExterRight, {"BM_POINT_6", 144, 10, 206}}},
        {"40210", {40210}, kPrinter, {kBase, kExterRight, {"BM_POINT_10", 229, 139, 250}}},
        {"42008", {42008}, kPrinter, {kBase, kExterRight, {"BM_POINT_10", 229, 139, 250}}},
        {"42001 without the duplex unit", {42001}, kPrinter,
         {kBase, kExterRight, {"BM_POINT_11", 117, 56, 200}}},
    };
    for (const Case& c : cases) {
        // Fresh records for every case, or the statuses of the earlier cases would compete for the
        // highest priority.
        noltest::StatusRecords records;
        records.AddStatuses(c.statuses);
        EXPECT_EQ(Picture(c.functionType, records), Expand(c.layers)) << c.what;
    }
}

TEST_F(StatusPictureTest, OnlyTheTwentyMostUrgentStatusesArePictured) {
    // Twenty equally urgent tray statuses with no pointer of their own come first.
    for (int i = 0; i < 19; ++i) records_.AddStatus(41903);
    records_.AddStatus(41203);
    EXPECT_EQ(Picture(kPrinter), Expand({kBase, kExterRight, {"BM_POINT_3", 147, 110, 200}}));
    // Its sub-value 3 would sort ahead of the nineteen 9s. That it is still missing shows that the
    // list is cut at twenty in the order of arrival and sorted afterwards.
    records_.AddStatus(41303);  // the twenty-first is left out
    EXPECT_EQ(Picture(kPrinter), Expand({kBase, kExterRight, {"BM_POINT_3", 147, 110, 200}}));
}

// Entries are dropped as repeats when picture and place both agree. BM_POINT_5 is wanted at y 23
// and at y 51, so it stays in the list twice, while the base, the finisher and the table appear
// once.
TEST_F(StatusPictureTest, SamePictureAtTheSamePlaceIsListedOnce) {
    // Both finisher statuses ask for the base, the finisher and the table.
    DeviceHas({33}, {40341, 40340});
    EXPECT_EQ(Picture(kPrinter), Expand({kBase,
                                         {"BM_FIN", 0, 0, 20},
                                         kExter,
                                         {"BM_TABLE", 0, 0, 28},
                                         {"BM_POINT_5", 57, 23, 210},
                                         {"BM_POINT_5", 57, 51, 210}}));
}

// Option 33 is the finisher, and its height depends on what is below it. With trays 3 and 4 (102)
// or the large-capacity tray (104) it is drawn at y 13, and its pointer moves along from 23 to 36.
// With the tray 3 unit (101) both stay at 0 and 23. If none of these is fitted, a table is added
// in layer 28, and the duplex unit does not count as a support.
TEST_F(StatusPictureTest, FinisherStandsOnABankTheTrayUnitOrATable) {
    struct Case {
        const char* what;
        std::initializer_list<WORD> options;
        std::vector<Layer> layers;
    } cases[] = {
        {"on trays 3 and 4: the finisher moves down",
         {33, 102},
         {kBase, {"BM_BANK_2", 0, 0, 14}, {"BM_FIN", 0, 13, 20}, kExter, {"BM_POINT_5", 57, 36, 210}}},
        {"on the large-capacity tray",
         {104, 33},
         {kBase, {"BM_LCT", 0, 0, 10}, {"BM_FIN", 0, 13, 20}, kExter, {"BM_POINT_5", 57, 36, 210}}},
        {"on the tray 3 unit: its pointers move up",
         {33, 101},
         {kBase, {"BM_BANK_1", 0, 0, 12}, {"BM_FIN", 0, 0, 20}, kExter, {"BM_POINT_5", 57, 23, 210}}},
        {"a bank wins over the tray 3 unit",
         {101, 102, 33},
         {kBase,
          {"BM_BANK_1", 0, 0, 12},
          {"BM_BANK_2", 0, 0, 14},
          {"BM_FIN", 0, 13, 20},
          kExter,
          {"BM_POINT_5", 57, 36, 210}}},
        {"on a table of its own",
         {33},
         {kBase, {"BM_FIN", 0, 0, 20}, kExter, {"BM_TABLE", 0, 0, 28}, {"BM_POINT_5", 57, 23, 210}}},
        {"with the duplex unit",
         {135, 33},
         {kBase,
          {"BM_DUPLEX", 0, 0, 16},
          {"BM_FIN", 0, 0, 20},
          kExter,
          {"BM_TABLE", 0, 0, 28},
          {"BM_POINT_5", 57, 23, 210}}},
    };
    for (const Case& c : cases) {
        noltest::StatusRecords records;
        records.AddDeviceInfos(c.options);
        // A finisher status, chosen because its pointer shows whether pointers follow the
        // finisher's offset.
        records.AddStatus(40340);
        EXPECT_EQ(Picture(kPrinter, records), Expand(c.layers)) << c.what;
    }
}

// The shift of 12 pixels applies to the outer parts and to the left trays (204), and either the
// finisher or the duplex unit cancels it. Pointers are listed at fixed places here. Within one
// layer, entries keep the order in which they were added, which is why BM_POINT_7 stands ahead of
// the mailbox's four BM_POINT_6.
TEST_F(StatusPictureTest, WithoutFinisherAndDuplexTheOuterPartsMoveRight) {
    struct Case {
        const char* what;
        std::initializer_list<WORD> options;
        DWORD status;
        DWORD functionType;
        std::vector<Layer> layers;
    } cases[] = {
        {"left trays move with the outer parts", {204}, 10023, kPrinter,
         {kBase, kExterRight, {"BM_C_LEFT12", 12, 0, 28}}},
        {"the duplex unit keeps them in place", {204, 135}, 10023, kPrinter,
         {kBase, {"BM_DUPLEX", 0, 0, 16}, kExter, {"BM_C_LEFT12", 0, 0, 28}}},
        // The base's pointer comes before the mailbox's in layer 200.
        {"mailbox full", {15}, 40370, kPrinter,
         {kBase,
          {"BM_MAIL", 0, 0, 18},
          kExterRight,
          {"BM_POINT_7", 167, 42, 200},
          {"BM_POINT_6", 144, 0, 200},
          {"BM_POINT_6", 144, 10, 200},
          {"BM_POINT_6", 144, 20, 200},
          {"BM_POINT_6", 144, 30, 200}}},
        {"document feeder of the scanner", {4}, 242001, NOL_FUNC_SCANNER,
         {kBase, kExterRight, {"BM_C_ADF", 0, 0, 26}, {"BM_POINT_4", 149, 1, 220}}},
    };
    for (const Case& c : cases) {
        noltest::StatusRecords records;
        records.AddDeviceInfos(c.options);
        records.AddStatus(c.status);
        EXPECT_EQ(Picture(c.functionType, records), Expand(c.layers)) << c.what;
    }
}

// Option 203 is drawn in layer 2, behind the base, in one of three forms: BM_C_SCAN1 with trays 3
// and 4 or the large-capacity tray, BM_C_SCAN2 with the tray 3 unit or the finisher, BM_C_SCAN3
// alone. The unit below is swapped for its BM_C_ form too. With both 102 and 104 just the bank is
// swapped, and BM_LCT keeps its plain picture. The last case also has the left trays, yet
// BM_C_TABLE is all that is expected in layer 28.
TEST_F(StatusPictureTest, ScannerUnitReplacesThePartsItCovers) {
    struct Case {
        const char* what;
        std::initializer_list<WORD> options;
        std::vector<Layer> layers;
    } cases[] = {
        {"alone", {203}, {{"BM_C_SCAN3", 0, 0, 2}, kBase, kExterRight}},
        {"with trays 3 and 4", {203, 102},
         {{"BM_C_SCAN1", 0, 0, 2}, kBase, {"BM_C_BANK2", 0, 0, 14}, kExterRight}},
        {"with the large-capacity tray", {104, 203},
         {{"BM_C_SCAN1", 0, 0, 2}, kBase, {"BM_C_LCT", 0, 0, 10}, kExterRight}},
        {"with both: the bank wins", {104, 102, 203},
         {{"BM_C_SCAN1", 0, 0, 2}, kBase, {"BM_LCT", 0, 0, 10}, {"BM_C_BANK2", 0, 0, 14}, kExterRight}},
        {"with the tray 3 unit", {203, 101},
         {{"BM_C_SCAN2", 0, 0, 2}, kBase, {"BM_C_BANK1", 0, 0, 12}, kExterRight}},
        {"with the finisher", {203, 33, 204},
         {{"BM_C_SCAN2", 0, 0, 2}, kBase, {"BM_FIN", 0, 0, 20}, kExter, {"BM_C_TABLE", 0, 0, 28}}},
    };
    for (const Case& c : cases) {
        noltest::StatusRecords records;
        records.AddDeviceInfos(c.options);
        // A status without a row of its own, which brings in the base and the outer parts and no
        // mark that would clutter the comparison.
        records.AddStatus(10023);
        EXPECT_EQ(Picture(kPrinter, records), Expand(c.layers)) << c.what;
    }
}

// Ranking finds no table for this function type, but that does not make the picture fail. Even the
// base is absent, since it comes in through the statuses; the scanner unit remains because its
// rule depends on the options.
TEST_F(StatusPictureTest, TheDeviceAsAWholeHasNoStatusLayers) {
    // No priority table: no ranked status, so only the options' own rules add layers.
    DeviceHas({203, 135}, {40261});
    EXPECT_EQ(Picture(NOL_FUNC_DEVICE), Expand({{"BM_C_SCAN3", 0, 0, 2}}));

    // With no options either, nothing is left to draw. That is still a success: the caller gets a
    // picture with count 0 and a null records pointer, and has to dispose of it like any other.
    noltest::StatusRecords bare;
    bare.AddStatus(40261);
    BitmapInfo* info = nol_.CreateBitmapInfo(NOL_FUNC_DEVICE, bare.Tree(NOL_FUNC_DEVICE), NOL_TAG_STATUS);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(info->count, 0u);
    EXPECT_EQ(info->records, nullptr);
    EXPECT_TRUE(nol_.DisposeBitmapInfo(info));
}

// The same records are drawn twice, once with the flag and once without. The marks in layer 248
// are the whole difference between the two lists; base, options and outer parts do not depend on
// the flag.
TEST_F(StatusPictureTest, WarningMarksNeedTheDetailFlag) {
    struct Case {
        std::initializer_list<WORD> options;
        DWORD status;
        std::vector<Layer> plain;
        std::vector<Layer> detailed;
    } cases[] = {
        {{104}, 40440,
         {kBase, {"BM_LCT", 0, 0, 10}, kExterRight},
         {kBase, {"BM_LCT", 0, 0, 10}, kExterRight, {"BM_POINT_2", 82, 53, 248}}},
        {{33, 101}, 30744,
         {kBase, {"BM_BANK_1", 0, 0, 12}, {"BM_FIN", 0, 0, 20}, kExter},
         {kBase, {"BM_BANK_1", 0, 0, 12}, {"BM_FIN", 0, 0, 20}, kExter, {"BM_CAUTION", 0, 0, 248}}},
        {{}, 30763, {kBase, kExterRight}, {kBase, kExterRight, {"BM_SERVICE", 0, 0, 248}}},
    };
    for (const Case& c : cases) {
        noltest::StatusRecords records;
        records.AddDeviceInfos(c.options);
        records.AddStatus(c.status);
        EXPECT_EQ(Picture(kPrinter, records), Expand(c.plain)) << c.status;
        EXPECT_EQ(Picture(kPrinter | kDetail, records), Expand(c.detailed)) << c.status;
    }

    // Layer 246 goes with 248; 244 stays.
    PrnInfoEx work{};
    work.version = NOL_PRNINFOEX_VERSION;
    // The filter is tried directly on a hand-made list. No statuses are passed in, so whatever is
    // missing afterwards was removed from the layers already there: without the flag 246 and 248
    // go and one entry is left, with it all three stay.
    for (DWORD type : {kPrinter, kPrinter | kDetail}) {
        nol::GrowBuffer layers;
        ASSERT_TRUE(layers.Create(nol::kPictureStep, 1));
        for (BYTE layer : {244, 246, 248}) ASSERT_EQ(nol::AddNamedLayer(layers, "BM_CAUTION", 0, 0, layer), 0u);
        ASSERT_EQ(nol::CollectRankedLayers(type, &work, {}, layers), 0u);
        // The & binds tighter than the conditional, so this reads as (type & kDetail) ? 3 : 1.
        ASSERT_EQ(nol::LayerCount(layers), type & kDetail ? 3u : 1u);
        EXPECT_EQ(nol::LayerAt(layers, 0)->layer, 244);
    }
}

// Fails a later allocation on each round until the picture succeeds. Every failing round must
// report ERROR_NOT_ENOUGH_MEMORY and return the heap to its earlier level.
TEST_F(StatusPictureTest, NoMemoryGivesNoPictureAndLeaksNothing) {
    // Enough layers for the drawing list to grow.
    DeviceHas({135, 15, 33, 102, 4, 203, 204}, {40370});
    const std::vector<Drawn> whole = Picture(kPrinter);
    // Guards the premise of the test: with a shorter list the buffer might not have to grow, and
    // that allocation would go untested.
    ASSERT_GT(whole.size(), 20u);
    int failures = 0;
    for (int n = 1; n < 50; ++n) {
        // The tree is built before the failure is armed, so that the count n applies to
        // allocations made for the picture.
        InfoPacket* tree = records_.Tree(kPrinter);
        const long live = plattest::LiveHeapBlocks();
        plattest::FailAllocationAfter(n);
        BitmapInfo* info = nol_.CreateBitmapInfo(kPrinter, tree, NOL_TAG_STATUS);
        // Read at once, because later calls may change the thread's last error.
        const DWORD error = GetLastError();
        plattest::FailAllocationAfter(0);
        if (info) {
            // Only a failed trimming of the block may be met here: the picture is whole.
            EXPECT_EQ(noltest::DrawnRecords(info->records, info->count), whole) << n;
            EXPECT_TRUE(nol_.DisposeBitmapInfo(info));
            EXPECT_EQ(plattest::LiveHeapBlocks(), live) << n;
            // The first success ends the loop; the records match the undisturbed picture, so there
            // is nothing further to provoke.
            break;
        }
        ++failures;
        EXPECT_EQ(error, DWORD(ERROR_NOT_ENOUGH_MEMORY)) << n;
        EXPECT_EQ(plattest::LiveHeapBlocks(), live) << n;
    }
    EXPECT_GE(failures, 3);  // the layer list, the drawing list and the record at least
}

// 87 is ERROR_INVALID_PARAMETER. Function types 0x10 and 0x8001 are refused, and so is a record of
// version 403, while the extra bit 0x10000 on the printer type is let through. A refused call must
// return null and leave the heap as it was.
TEST_F(StatusPictureTest, RefusedFunctionTypesAndRecords) {
    PrnInfoEx work{};
    work.version = NOL_PRNINFOEX_VERSION;
    const long live = plattest::LiveHeapBlocks();
    struct Case {
        DWORD functionType;
        DWORD version;
        DWORD error;
    } cases[] = {{0x10, 404, 87}, {0x8001, 404, 87}, {kPrinter, 403, 87}, {kPrinter | 0x10000, 404, 0}};
    for (const Case& c : cases) {
        work.version = c.version;
        // Preset to a value no case expects, so the successful case proves that the error is
        // written as 0 and not left alone.
        DWORD error = 77;
        BitmapInfo* info = nol::CreatePicture(c.functionType, &work, &error);
        EXPECT_EQ(error, c.error) << c.functionType;
        EXPECT_EQ(info != nullptr, c.error == 0) << c.functionType;
        if (info) nol_.DisposeBitmapInfo(info);
    }
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);
}

// Collects the names that can be drawn and loads each from the module, so that a misspelt table
// entry or a forgotten resource is noticed here and not as a gap in a picture. The set removes
// names used in several tables.
TEST_F(StatusPictureTest, EveryPictureNameIsABitmapOfTheModule) {
    std::set<std::string> names;
    for (const nol::LayerTable* table : nol::AllLayerTables())
        for (const nol::LayerRow& row : table->rows)
            for (const nol::LayerEntry& e : row.entries) {
                names.insert(e.name);
                names.insert(std::string(e.name) + "_B");
            }
    // The pictures that rules add rather than tables.
    const std::initializer_list<WORD> configurations[] = {{33}, {203}, {203, 102}, {203, 104}, {203, 101}, {203, 33}};
    // These option sets trigger the rules that swap or add pictures, such as the table and the
    // BM_C_ forms, whose names the walk over the tables above need not contain.
    for (const auto& options : configurations) {
        noltest::StatusRecords records;
        records.AddDeviceInfos(options);
        // Brings BM_POINT_10 into the drawing list; its mask is among the names required below.
        records.AddStatus(40210);
        BitmapInfo* info = nol_.CreateBitmapInfo(kPrinter, records.Tree(kPrinter), NOL_TAG_STATUS);
        ASSERT_NE(info, nullptr);
        for (const Drawn& d : noltest::DrawnRecords(info->records, info->count)) names.insert(d.name);
        nol_.DisposeBitmapInfo(info);
    }
    // Makes sure that the configurations really triggered those rules. If one stopped doing so,
    // its names would drop out of the set and the loading check would pass without them.
    for (const char* added : {"BM_TABLE", "BM_C_TABLE", "BM_C_SCAN2", "BM_C_SCAN3", "BM_C_BANK1", "BM_C_BANK2",
                              "BM_C_LCT", "BM_POINT_10_B"})
        EXPECT_TRUE(names.count(added)) << added;
    // 33 * 2 = 66. Adding or removing a picture means changing this number.
    EXPECT_EQ(names.size(), 66u);  // 33 pictures and their masks
    for (const std::string& name : names) {
        HBITMAP bitmap = nol_.LoadBitmap(name.c_str());
        EXPECT_NE(bitmap, nullptr) << name;
        // A loaded bitmap belongs to the caller and has to be deleted, or each name would leave a
        // GDI object behind.
        if (bitmap) DeleteObject(bitmap);
    }
}

}  // namespace
