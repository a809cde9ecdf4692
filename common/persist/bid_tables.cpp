// The device's codes mapped to items and values: trays, paper, media, finishers and
// the provider's error codes.
#include <array>

#include "common/persist/bid_query.h"

namespace {

// One row per device tray code: its items and its paper-source value.
struct TrayRow {
    int32_t code;
    // The rows of kTrays are filled by position, so the order of these fields must match them. In
    // each row the first five are item ids 32 apart: tray code 3 has 10111, 10143, 10175, 10207
    // and 10239.
    WORD installed, orient, paper, media, lock, value;
};
// Two codes may share one set of items: 4 and 12 both use 10112 but differ in value, 3 against 5.
constexpr TrayRow kTrays[] = {
    {3, 10111, 10143, 10175, 10207, 10239, 1},      {4, 10112, 10144, 10176, 10208, 10240, 3},
    {12, 10112, 10144, 10176, 10208, 10240, 5},     {5, 10113, 10145, 10177, 10209, 10241, 2},
    {6, 10114, 10146, 10178, 10210, 10242, 256},    {8, 10116, 10148, 10180, 10212, 10244, 262},
    {9, 10117, 10149, 10181, 10213, 10245, 263},    {7, 10136, 10168, 10200, 10232, 10264, 11},
    {11, 10136, 10168, 10200, 10232, 10264, 11},    {1, 10138, 10170, 10202, 10234, 10266, 4},
    {2, 10139, 10171, 10203, 10235, 10267, 4},      {101, 10140, 10172, 10204, 10236, 10268, 286},
    {70, 10124, 10156, 10188, 10220, 10252, 298},
};
constexpr size_t kTrayCount = sizeof kTrays / sizeof kTrays[0];

using TrayTable = std::array<BidiCodeRow, kTrayCount + 1>;

// Builds one lookup table from one field of kTrays at compile time, so a tray added there reaches
// all six maps together.
constexpr TrayTable Column(WORD TrayRow::*field) {
    // Zero-filling matters: the loop leaves the last row untouched, and that zero item is the end
    // mark BidFindItemByCode stops at.
    TrayTable table{};
    for (size_t i = 0; i < kTrayCount; ++i) table[i] = {kTrays[i].*field, kTrays[i].code};
    return table;
}

constexpr TrayTable kFieldMap = Column(&TrayRow::installed);
constexpr TrayTable kOrientMap = Column(&TrayRow::orient);
constexpr TrayTable kPaperMap = Column(&TrayRow::paper);
constexpr TrayTable kMediaMap = Column(&TrayRow::media);
constexpr TrayTable kLockMap = Column(&TrayRow::lock);
// Values repeat here (codes 7 and 11 both give 11, codes 1 and 2 both give 4), so a value does not
// lead back to a single tray code.
constexpr TrayTable kBinMap = Column(&TrayRow::value);
// The override tables are empty: the tables above hold.
constexpr BidiCodeRow kNoOverride[] = {{0, 0}};

// Device paper code to paper id (first table: short edge first).
constexpr BidiCodeRow kPaperCodes[] = {
    {2048, 0},  {1, 23},    {3, 58},    {5, 21},    {6, 27},    {7, 25},    {512, 69},  {66, 72},   {8, 5},
    {9, 9},     {11, 13},   {269, 73},  {12, 7},    {13, 11},   {518, 75},  {14, 62},   {28, 31},   {31, 33},
    {37, 52},   {43, 34},   {82, 70},   {70, 17},   {88, 15},   {513, 28},  {514, 60},  {20, 53},   {27, 32},
    {517, 64},  {93, 66},   {2049, 1},  {449, 2},   {267, 90},  {268, 91},  {270, 92},  {271, 93},  {538, 257},
    {533, 258}, {529, 259}, {527, 260}, {525, 261}, {536, 270}, {532, 271}, {528, 272}, {526, 273}, {541, 103},
    {542, 104}, {544, 106}, {545, 108}, {546, 110}, {547, 111}, {548, 112}, {552, 274}, {553, 275}, {554, 276},
    {555, 277}, {556, 278}, {557, 279}, {558, 280}, {559, 281}, {560, 282}, {561, 283}, {562, 284}, {0, 0},
};
// Device paper code to paper id (second table: long edge first).
constexpr BidiCodeRow kPaperCodesRotated[] = {
    {2048, 0}, {1, 22},   {3, 57},   {5, 20},   {6, 26},   {7, 24},  {512, 56}, {268, 88}, {66, 86},
    {8, 4},    {9, 8},    {11, 12},  {271, 89}, {269, 87}, {12, 6},  {13, 10},  {14, 61},  {28, 81},
    {31, 82},  {37, 80},  {43, 78},  {82, 71},  {70, 16},  {88, 14}, {514, 59}, {20, 79},  {27, 83},
    {517, 63}, {93, 65},  {542, 105}, {544, 107}, {545, 109}, {518, 74}, {2049, 1}, {449, 2}, {0, 0},
};

constexpr std::array<BidiCodeRow, 64> MediaTable() {
    constexpr BidiCodeRow kFixed[] = {
        {2048, 0}, {1, 1},    {2, 3},    {257, 6},  {258, 5},  {260, 2},  {262, 13}, {263, 4},  {264, 9},
        {265, 10}, {266, 11}, {267, 12}, {268, 14}, {269, 15}, {270, 16}, {271, 20}, {513, 18}, {515, 19},
        {272, 8},  {3, 21},   {264, 22}, {279, 23}, {263, 4},  {274, 24}, {517, 25}, {280, 26}, {281, 27},
        {282, 28}, {283, 29}, {284, 30}, {285, 31}, {286, 32}, {287, 33}, {288, 34}, {294, 7},  {292, 6},
        {293, 17}, {297, 39}, {291, 40}, {298, 41}, {276, 36}, {275, 37}, {259, 38}, {302, 43}, {519, 44},
        {299, 42}, {520, 45},
    };
    std::array<BidiCodeRow, 64> table{};
    size_t n = 0;
    for (const BidiCodeRow& row : kFixed) table[n++] = row;
    // Adds items 1025 to 1040 for codes 100 to 115. The cast is needed because braces refuse to
    // narrow an int to a WORD.
    for (int k = 0; k < 16; ++k) table[n++] = {WORD(1025 + k), 100 + k};
    return table;
}
// Device media code to media value; the first row of a repeated code wins.
constexpr std::array<BidiCodeRow, 64> kMediaCodes = MediaTable();
// The 47 fixed and 16 generated rows fill indexes 0 to 62, and index 63 stays zero as the end
// mark. A row added to kFixed breaks the build until the array size and these indexes are raised
// with it.
static_assert(kMediaCodes[62].item == 1040 && kMediaCodes[63].item == 0);

constexpr int32_t kFinisherCodes[] = {132, 133, 134, 142, 137, 138, 12, 145};

// The closing 0 is the only end mark a caller of BidGetPreferredTrayOrder gets, since it receives
// a bare pointer. Some codes listed, such as 10 and 51, have no row in kTrays and look up as 0.
constexpr int32_t kPreferredTrays[] = {3, 4, 5, 6, 7, 8, 9, 11, 2, 1, 10, 12, 51, 52, 53, 54, 60, 61, 101, 0};

struct ErrorRow {
    DWORD error;
    DWORD status;
};
constexpr ErrorRow kErrors[] = {
    {2, 200}, {7, 200}, {14, 201}, {10, 202}, {5, 200},  {103, 200}, {59, 200}, {101, 200}, {102, 0}, {55, 200},
    {56, 201}, {57, 200}, {8, 200}, {9, 200}, {58, 200}, {60, 200},  {1, 200},  {6, 200},   {17, 200}, {18, 200},
};

// An override table stands in for its table when its first row is not all zero.
const BidiCodeRow* Chosen(const BidiCodeRow* table, const BidiCodeRow* override) {
    // Testing both fields lets an override begin with a row for code 0, as the paper tables do
    // with {2048, 0}.
    return override && (override[0].item || override[0].code) ? override : table;
}

}  // namespace

// Scans in table order, so with a repeated code the earlier row counts: media code 6 gives 257,
// not the later 292.
WORD BidFindItemByCode(int32_t code, const BidiCodeRow* table) {
    // The end test looks at the item, not the code. Code 0 is therefore a valid key where a row
    // has it: it gives 2048 in the paper tables but 0 in the tray maps.
    for (const BidiCodeRow* row = table; row && row->item; ++row)
        if (row->code == code) return row->item;
    // A null table also ends here. Since item 0 marks the end, 0 can only mean that nothing was
    // found.
    return 0;
}

BOOL BidIsFinisherCode(int32_t code) {
    for (int32_t c : kFinisherCodes)
        if (c == code) return TRUE;
    return FALSE;
}

DWORD BidMapError(DWORD error) {
    for (const ErrorRow& row : kErrors)
        if (row.error == error) return row.status;
    // Reached only by errors without a row; error 102 has one and returns its status 0.
    return BID_STATUS_FAILED;
}

// All six override getters return the same kNoOverride, so a row put there would replace every
// tray map at once.
const BidiCodeRow* BidGetTrayFieldMapOverride(void) { return kNoOverride; }
const BidiCodeRow* BidGetTrayOrientMapOverride(void) { return kNoOverride; }
const BidiCodeRow* BidGetTrayPaperMapOverride(void) { return kNoOverride; }
const BidiCodeRow* BidGetTrayMediaMapOverride(void) { return kNoOverride; }
const BidiCodeRow* BidGetTrayLockMapOverride(void) { return kNoOverride; }
const BidiCodeRow* BidGetTrayBinMapOverride(void) { return kNoOverride; }

// The result points to constant static data, which the caller must not free.
const BidiCodeRow* BidGetTrayFieldMap(void) { return Chosen(kFieldMap.data(), BidGetTrayFieldMapOverride()); }
const BidiCodeRow* BidGetTrayOrientMap(void) { return Chosen(kOrientMap.data(), BidGetTrayOrientMapOverride()); }
const BidiCodeRow* BidGetTrayPaperMap(void) { return Chosen(kPaperMap.data(), BidGetTrayPaperMapOverride()); }
const BidiCodeRow* BidGetTrayMediaMap(void) { return Chosen(kMediaMap.data(), BidGetTrayMediaMapOverride()); }
const BidiCodeRow* BidGetTrayLockMap(void) { return Chosen(kLockMap.data(), BidGetTrayLockMapOverride()); }
const BidiCodeRow* BidGetTrayBinMap(void) { return Chosen(kBinMap.data(), BidGetTrayBinMapOverride()); }
const BidiCodeRow* BidGetPaperCodeMap(void) { return kPaperCodes; }
// Paper id 1 is code 23 in the first table and 22 in this one, so a code missing from one may be
// in the other.
const BidiCodeRow* BidGetPaperCodeMapRotated(void) { return kPaperCodesRotated; }
const BidiCodeRow* BidGetMediaCodeMap(void) { return kMediaCodes.data(); }
const int32_t* BidGetPreferredTrayOrder(void) { return kPreferredTrays; }
