// The layer tables of the status pictures and the operations on a list of
// layers.
#include <cstring>
#include <iterator>

#include "statusdata/picture_internal.h"

namespace nol {

namespace {

// ---- The base picture (always used) ----
constexpr LayerEntry kBase = {"BM_BASE", 0, 0, 4};
constexpr LayerEntry kExter = {"BM_EXTER", 0, 0, 24};

constexpr LONG kDefaultStatus[] = {kDefaultRowStatus};
constexpr LayerEntry kBaseDefault[] = {kBase, kExter};

constexpr LONG kNoResponse[] = {-254};
constexpr LayerEntry kBasePowerOff[] = {kBase, {"BM_POWEROFF", 0, 0, 250}, kExter};

constexpr LONG kServiceCalls[] = {40720, 40800, 40801, 40802, 50199, 40029, 40763};
constexpr LayerEntry kBaseService[] = {kBase, {"BM_SERVICE", 0, 0, 200}, kExter};

constexpr LONG kInsideFaults[] = {40130, 40011, 40159, 40200, 40145, 40144, 40143, 40142,
                                  40155, 40154, 40153, 40152, 40158, 42019, 40139};
constexpr LayerEntry kBasePoint8[] = {kBase, {"BM_POINT_8", 147, 66, 200}, kExter};

constexpr LONG kCautionError[] = {45000};
constexpr LayerEntry kBaseCaution[] = {kBase, {"BM_CAUTION", 0, 0, 200}, kExter};

constexpr LONG kPoint9Errors[] = {1040010, 1040130, 40205};
constexpr LayerEntry kBasePoint9[] = {kBase, {"BM_POINT_9", 212, 45, 200}, kExter};

constexpr LONG kPoint7Errors[] = {40370, 40300};
constexpr LayerEntry kBasePoint7[] = {kBase, {"BM_POINT_7", 167, 42, 200}, kExter};

constexpr LONG kPoint10Errors[] = {40201, 42000};
constexpr LayerEntry kBasePoint10[] = {kBase, {"BM_POINT_10", 229, 125, 200}, kExter};

constexpr LONG kPoint11Errors[] = {40204, 1040204, 40157, 1040157, 40023, 1040023,
                                   40025, 1040025, 40100, 1040100, 42001, 1042001};
constexpr LayerEntry kBasePoint11[] = {kBase, {"BM_POINT_11", 117, 56, 200}, kExter};

constexpr LONG kFunctionCautions[] = {340101, 440101, 540101, 640101, 340200, 340010, 340011,
                                      340012, 340013, 640200, 640201, 640202, 640203, 610002};
constexpr LayerEntry kBaseCaution244[] = {kBase, {"BM_CAUTION", 0, 0, 244}, kExter};

constexpr LONG kWarnings[] = {50101, 50102, 50103, 50104, 50108, 50109, 50105,
                              10070, 30720, 50112, 50113, 50114, 30418};
constexpr LayerEntry kBaseCaution248[] = {kBase, {"BM_CAUTION", 0, 0, 248}, kExter};

constexpr LONG kPoint9Warnings[] = {30010, 40230, 550001};
constexpr LayerEntry kBasePoint9Warning[] = {kBase, {"BM_POINT_9", 212, 45, 248}, kExter};

constexpr LONG kServiceWarning[] = {30763};
constexpr LayerEntry kBaseService248[] = {kBase, {"BM_SERVICE", 0, 0, 248}, kExter};

constexpr LayerRow kBaseRows[] = {
    {kDefaultStatus, kBaseDefault},      {kNoResponse, kBasePowerOff},     {kServiceCalls, kBaseService},
    {kInsideFaults, kBasePoint8},        {kCautionError, kBaseCaution},    {kPoint9Errors, kBasePoint9},
    {kPoint7Errors, kBasePoint7},        {kPoint10Errors, kBasePoint10},   {kPoint11Errors, kBasePoint11},
    {kFunctionCautions, kBaseCaution244}, {kWarnings, kBaseCaution248},    {kPoint9Warnings, kBasePoint9Warning},
    {kServiceWarning, kBaseService248},
};

// ---- Paper banks and the large-capacity tray (101, 102, 104) ----
constexpr LONG kBankFaults[] = {40440, 40342};

constexpr LayerEntry kLct = {"BM_LCT", 0, 0, 10};
constexpr LayerEntry kLctDefault[] = {kLct};
constexpr LayerEntry kLctFault[] = {kLct, {"BM_POINT_2", 82, 53, 248}};
constexpr LayerRow kLctRows[] = {{kDefaultStatus, kLctDefault}, {kBankFaults, kLctFault}};

constexpr LayerEntry kBank1 = {"BM_BANK_1", 0, 0, 12};
constexpr LayerEntry kBank1Default[] = {kBank1};
constexpr LayerEntry kBank1Fault[] = {kBank1, {"BM_POINT_2", 82, 40, 248}};
constexpr LayerRow kBank1Rows[] = {{kDefaultStatus, kBank1Default}, {kBankFaults, kBank1Fault}};

constexpr LayerEntry kBank2 = {"BM_BANK_2", 0, 0, 14};
constexpr LayerEntry kBank2Default[] = {kBank2};
constexpr LayerEntry kBank2Fault[] = {kBank2, {"BM_POINT_2", 82, 53, 248}};
constexpr LayerRow kBank2Rows[] = {{kDefaultStatus, kBank2Default}, {kBankFaults, kBank2Fault}};

// ---- Duplex unit (135) ----
constexpr LayerEntry kDuplex = {"BM_DUPLEX", 0, 0, 16};
constexpr LayerEntry kDuplexDefault[] = {kDuplex};
constexpr LONG kDuplexFaults[] = {40261, 42009};
constexpr LayerEntry kDuplexFault[] = {kDuplex, {"BM_POINT_1", 135, 50, 250}};
constexpr LayerRow kDuplexRows[] = {{kDefaultStatus, kDuplexDefault}, {kDuplexFaults, kDuplexFault}};

// ---- Mailbox (15) ----
constexpr LayerEntry kMail = {"BM_MAIL", 0, 0, 18};
constexpr LayerEntry kMailDefault[] = {kMail};
constexpr LONG kMailFull[] = {40370};
constexpr LayerEntry kMailBins[] = {kMail,
                                    {"BM_POINT_6", 144, 0, 200},
                                    {"BM_POINT_6", 144, 10, 200},
                                    {"BM_POINT_6", 144, 20, 200},
                                    {"BM_POINT_6", 144, 30, 200}};
constexpr LONG kMailJams[] = {40250, 42007};
constexpr LayerEntry kMailJam[] = {kMail, {"BM_POINT_11", 117, 10, 200}};
constexpr LONG kMailWarning[] = {30750};
constexpr LayerEntry kMailCaution[] = {kMail, {"BM_CAUTION", 0, 0, 248}};
constexpr LayerRow kMailRows[] = {
    {kDefaultStatus, kMailDefault}, {kMailFull, kMailBins}, {kMailJams, kMailJam}, {kMailWarning, kMailCaution}};

// ---- Finisher (33) ----
constexpr LayerEntry kFin = {"BM_FIN", 0, 0, 20};
constexpr LayerEntry kFinDefault[] = {kFin};
constexpr LONG kFinUpper[] = {40340};
constexpr LayerEntry kFinUpperPoint[] = {kFin, {"BM_POINT_5", 57, 36, 210}};
constexpr LONG kFinLower[] = {40341};
constexpr LayerEntry kFinLowerPoint[] = {kFin, {"BM_POINT_5", 57, 64, 210}};
constexpr LONG kFinFull[] = {40370};
constexpr LayerEntry kFinBothPoints[] = {kFin, {"BM_POINT_5", 57, 36, 210}, {"BM_POINT_5", 56, 64, 210}};
constexpr LONG kFinJams[] = {40540, 40156, 40242, 42005};
constexpr LayerEntry kFinJam[] = {kFin, {"BM_POINT_2", 82, 53, 210}};
constexpr LONG kFinStaple[] = {40244};
constexpr LayerEntry kFinStaplePoint[] = {kFin, {"BM_POINT_12", 125, 52, 210}};
constexpr LONG kFinPunch[] = {40243};
constexpr LayerEntry kFinPunchPoint[] = {kFin, {"BM_POINT_12", 112, 39, 210}};
constexpr LONG kFinWarnings[] = {30740, 30744};
constexpr LayerEntry kFinCaution[] = {kFin, {"BM_CAUTION", 0, 0, 248}};
constexpr LayerRow kFinRows[] = {
    {kDefaultStatus, kFinDefault}, {kFinUpper, kFinUpperPoint},   {kFinLower, kFinLowerPoint},
    {kFinFull, kFinBothPoints},    {kFinJams, kFinJam},           {kFinStaple, kFinStaplePoint},
    {kFinPunch, kFinPunchPoint},   {kFinWarnings, kFinCaution},
};

// ---- Document feeder (4), scanner unit (203), left trays (204) ----
constexpr LayerEntry kAdf = {"BM_C_ADF", 0, 0, 26};
constexpr LayerEntry kAdfDefault[] = {kAdf};
constexpr LONG kAdfFaults[] = {240101, 242001};
constexpr LayerEntry kAdfFault[] = {kAdf, {"BM_POINT_4", 149, 1, 220}};
constexpr LayerRow kAdfRows[] = {{kDefaultStatus, kAdfDefault}, {kAdfFaults, kAdfFault}};

constexpr LayerEntry kScanDefault[] = {{"BM_C_SCAN1", 0, 0, 2}};
constexpr LayerRow kScanRows[] = {{kDefaultStatus, kScanDefault}};

constexpr LayerEntry kLeftDefault[] = {{"BM_C_LEFT12", 0, 0, 28}};
constexpr LayerRow kLeftRows[] = {{kDefaultStatus, kLeftDefault}};

// ---- Fault pointers, by the sub-value naming the tray or bin (no default) ----
constexpr LONG kSub1[] = {1};
constexpr LayerEntry kPointSub1[] = {{"BM_POINT_5", 234, 86, 200}};
constexpr LONG kSub2[] = {2};
constexpr LayerEntry kPointSub2[] = {{"BM_POINT_3", 147, 110, 200}};
constexpr LONG kSub3[] = {3};
constexpr LayerEntry kPointSub3[] = {{"BM_POINT_3", 147, 123, 200}};
constexpr LONG kSub4[] = {4};
constexpr LayerEntry kPointSub4[] = {{"BM_POINT_3", 147, 136, 200}};
constexpr LONG kSub5[] = {5};
constexpr LayerEntry kPointSub5[] = {{"BM_POINT_3", 147, 149, 200}};
constexpr LONG kSub6[] = {6};
constexpr LayerEntry kPointSub6[] = {{"BM_POINT_4", 147, 136, 200}};
constexpr LONG kSub102[] = {102};
constexpr LayerEntry kPointSub102[] = {{"BM_POINT_6", 144, 0, 206}};
constexpr LONG kSub103[] = {103};
constexpr LayerEntry kPointSub103[] = {{"BM_POINT_6", 144, 10, 206}};
constexpr LONG kSub104[] = {104};
constexpr LayerEntry kPointSub104[] = {{"BM_POINT_6", 144, 20, 206}};
constexpr LONG kSub105[] = {105};
constexpr LayerEntry kPointSub105[] = {{"BM_POINT_6", 144, 30, 206}};
constexpr LONG kSub106[] = {106};
constexpr LayerEntry kPointSub106[] = {{"BM_POINT_6", 144, 136, 206}};
constexpr LayerRow kFaultRows[] = {
    {kSub1, kPointSub1},     {kSub2, kPointSub2},     {kSub3, kPointSub3},     {kSub4, kPointSub4},
    {kSub5, kPointSub5},     {kSub6, kPointSub6},     {kSub102, kPointSub102}, {kSub103, kPointSub103},
    {kSub104, kPointSub104}, {kSub105, kPointSub105}, {kSub106, kPointSub106},
};

constexpr LayerTable kTables[] = {
    {kBaseLayerKey, kBaseRows}, {104, kLctRows},  {101, kBank1Rows}, {102, kBank2Rows},
    {135, kDuplexRows},         {15, kMailRows},  {33, kFinRows},    {4, kAdfRows},
    {203, kScanRows},           {204, kLeftRows}, {kFaultPointerKey, kFaultRows},
};

constexpr const LayerTable* kTableList[] = {&kTables[0], &kTables[1], &kTables[2], &kTables[3],
                                            &kTables[4], &kTables[5], &kTables[6], &kTables[7],
                                            &kTables[8], &kTables[9], &kTables[10]};
static_assert(std::size(kTableList) == std::size(kTables));

const LayerRow* RowOf(const LayerTable& table, DWORD status) {
    for (const LayerRow& row : table.rows)
        for (LONG s : row.statuses)
            if (DWORD(s) == status) return &row;
    return nullptr;
}

LayerRecord* MutableLayerAt(GrowBuffer& layers, size_t index) {
    return reinterpret_cast<LayerRecord*>(layers.Data()) + index;
}

}  // namespace

const LayerTable* FindLayerTable(DWORD key) {
    for (const LayerTable& table : kTables)
        if (table.key == key) return &table;
    return nullptr;
}

std::span<const LayerTable* const> AllLayerTables() { return kTableList; }

const LayerRow* FindLayerRow(const LayerTable& table, DWORD status) {
    if (const LayerRow* row = RowOf(table, status)) return row;
    return RowOf(table, DWORD(kDefaultRowStatus));
}

size_t LayerCount(const GrowBuffer& layers) { return layers.Used() / sizeof(LayerRecord); }

const LayerRecord* LayerAt(const GrowBuffer& layers, size_t index) {
    return reinterpret_cast<const LayerRecord*>(layers.Data()) + index;
}

DWORD AddLayer(GrowBuffer& layers, const LayerRecord& record) {
    for (size_t i = 0, n = LayerCount(layers); i < n; ++i) {
        const LayerRecord* r = LayerAt(layers, i);
        if (r->layer == record.layer && r->x == record.x && r->y == record.y &&
            std::strncmp(r->name, record.name, sizeof r->name) == 0)
            return NO_ERROR;
    }
    if (!layers.Seek(0, GrowBuffer::Origin::End) || !layers.Write(&record, sizeof record))
        return ERROR_NOT_ENOUGH_MEMORY;
    return NO_ERROR;
}

DWORD AddNamedLayer(GrowBuffer& layers, const char* name, LONG x, LONG y, BYTE layer) {
    if (!name) return ERROR_INVALID_PARAMETER;
    LayerRecord record{};
    const size_t length = strnlen(name, sizeof record.name);
    if (length >= sizeof record.name) return NOL_ERROR_NOT_FOUND;
    std::memcpy(record.name, name, length);
    record.x = x;
    record.y = y;
    record.layer = layer;
    return AddLayer(layers, record);
}

void RemoveLayer(GrowBuffer& layers, BYTE layer) {
    size_t i = 0;
    while (i < LayerCount(layers)) {
        if (LayerAt(layers, i)->layer != layer) {
            ++i;
            continue;
        }
        // Both calls stay within the used size, so neither can fail.
        (void)layers.Seek(ptrdiff_t(i * sizeof(LayerRecord)), GrowBuffer::Origin::Begin);
        (void)layers.Delete(sizeof(LayerRecord));
    }
}

void MoveLayer(GrowBuffer& layers, BYTE layer, LONG dx, LONG dy) {
    for (size_t i = 0, n = LayerCount(layers); i < n; ++i) {
        LayerRecord* r = MutableLayerAt(layers, i);
        if (r->layer != layer) continue;
        // Positions come from the tables and stay small; wrap rather than overflow.
        r->x = LONG(DWORD(r->x) + DWORD(dx));
        r->y = LONG(DWORD(r->y) + DWORD(dy));
    }
}

DWORD AddStatusLayers(const LayerTable& table, DWORD status, GrowBuffer& layers) {
    const LayerRow* row = FindLayerRow(table, status);
    if (!row) return NO_ERROR;
    for (const LayerEntry& e : row->entries) {
        DWORD error = AddNamedLayer(layers, e.name, e.x, e.y, e.layer);
        if (error != NO_ERROR) return error;
    }
    return NO_ERROR;
}

}  // namespace nol
