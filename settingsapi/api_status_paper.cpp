// The paper, tray and page statuses of the driver API (ids 2-9): input tray, media
// type, output tray, colour, orientation, paper size, output paper size and copies.
// Sizes in the caller's records are in display units; the DEVMODE holds tenths of a
// millimetre and the custom-size items 1200-dpi units.
#include <cstring>

#include "settingsapi/api.h"
#include "settingsapi/api_status_internal.h"
#include "common/settings/dm_paper_items.h"
#include "common/settings/dm_validate.h"
#include "common/settings/stg_defaults.h"
#include "common/settings/stg_rules.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

// Checks caller records and stores them as setting items, keeping the DEVMODE in step. One shared
// set, verify and get, driven by the kSimple table, serves the statuses with a single value, while
// the two paper sizes have their own functions because their records also carry sides and an
// orientation that depend on the version. The sides of a custom paper size go to the setting items
// and, where they fit, to the DEVMODE; QDV_qdmFuncSelectFreeShortOver records which case applies,
// and verify and get consult it. The paper sets update the dependent items last, after the values
// these build on.
constexpr DWORD kCustomPaper = 256;
constexpr DWORD kCustomOutPaper = 448;
constexpr DWORD kSameAsPaper = 1024;
// The user sizes run from 384 to 393 with both ends included, ten codes.
constexpr DWORD kFirstUserSize = 384;
constexpr DWORD kLastUserSize = 393;
// The largest paper side the DEVMODE's 16-bit fields take, in tenths of a millimetre.
constexpr DWORD kDevmodeSideMax = 32760;
// Selectors passed to MdlQueryPaperExtent, not lengths.
constexpr int kMaxExtent = 0;
constexpr int kMinExtent = 4;

// The statuses whose record is one value of their main item, with the DEVMODE field
// that a set marks.
struct SimpleStatus {
    // dmField is 0 where a set marks nothing in the DEVMODE, as for ids 3 and 4.
    DWORD id;
    WORD item;
    DWORD dmField;
};
constexpr SimpleStatus kSimple[] = {
    {2, 13, DM_DEFAULTSOURCE}, {3, 54, 0}, {4, 53, 0}, {5, 15, DM_COLOR}, {6, 7, DM_ORIENTATION}, {9, 12, DM_COPIES},
};

const SimpleStatus* SimpleOf(DWORD id) {
    for (const SimpleStatus& s : kSimple) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

bool Valid(SettingsContext* ctx, WORD item, DWORD value) {
    return DmGetValueValidityByNode(StgFindItem(ctx, item), item, LONG(value), ctx) == 1;
}
bool IsUserSize(uint64_t paper) { return paper >= kFirstUserSize && paper <= kLastUserSize; }

DEVMODEW* Devmode(SettingsContext* ctx) { return reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx)); }

// An item in 1200-dpi units, in display units.
DWORD ItemInUserUnits(SettingsContext* ctx, WORD item) { return StgItemToUserUnits(ctx, item, 0); }

// ---- Versions ----

// The lowest driver-API level of each record version of ids 7 and 8.
constexpr LONG kPaperLevels[] = {1, 12};
// For id 8, version 1 carries the paper code alone, version 2 from level 10 adds the two sides,
// and version 3 from level 12 adds the orientation.
constexpr LONG kOutPaperLevels[] = {1, 10, 12};

// ---- Simple statuses ----

LONG SetSimple(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const SimpleStatus* s = SimpleOf(id);
    if (!s) return -1;
    const DWORD value = ApiRecordU32(record, 4);
    if (!Allowed(ctx, s->item, value)) return -1;
    StgSetItemValue(ctx, s->item, value);
    // dmFields tells readers of a DEVMODE which members count, so the bit goes with the new value.
    // Without a DEVMODE the item is still stored and the mark skipped.
    if (s->dmField) {
        if (DEVMODEW* dm = Devmode(ctx)) dm->dmFields |= s->dmField;
    }
    return 1;
}

LONG VerifySimple(SettingsContext* ctx, DWORD id, void* record, BYTE*, DWORD) {
    const SimpleStatus* s = SimpleOf(id);
    return s && ApiRecordU32(record, 4) == DWORD(Item(ctx, s->item)) ? 1 : -1;
}

LONG GetSimple(SettingsContext* ctx, DWORD id, void* record, DWORD) {
    const SimpleStatus* s = SimpleOf(id);
    if (!s) return -1;
    if (record) ApiPutRecordU32(record, 4, DWORD(Item(ctx, s->item)));
    return kRecordSize;
}

// ---- Paper size (id 7) ----

// The DEVMODE's paper fields for a custom size, with item 85 saying whether it fits.
void PutCustomSizeInDevmode(SettingsContext* ctx, LONG width, LONG length) {
    DEVMODEW* dm = Devmode(ctx);
    const DWORD w = DWORD(ApiUserUnitsToTenthMm(ctx, width));
    const DWORD l = DWORD(ApiUserUnitsToTenthMm(ctx, length));
    // One side over the limit sets both DEVMODE sides to zero. A side of 4 metres is 40000 tenths,
    // above 32760, so the switch item becomes 1 and the get takes the sides from the custom-size
    // items.
    if (w > kDevmodeSideMax || l > kDevmodeSideMax) {
        StgSetItemValue(ctx, QDV_qdmFuncSelectFreeShortOver, 1);
        if (!dm) return;
        dm->dmPaperWidth = 0;
        dm->dmPaperLength = 0;
        dm->dmFields = (dm->dmFields & ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
        return;
    }
    // Written before the null test, so the switch is right even without a DEVMODE.
    StgSetItemValue(ctx, QDV_qdmFuncSelectFreeShortOver, 0);
    if (!dm) return;
    dm->dmPaperWidth = SHORT(WORD(w));
    dm->dmPaperLength = SHORT(WORD(l));
    // DM_PAPERSIZE and the two side bits exclude each other: sides that fit replace the size code,
    // and the over-limit branch above does the reverse.
    dm->dmFields = (dm->dmFields & ~DWORD(DM_PAPERSIZE)) | DM_PAPERLENGTH | DM_PAPERWIDTH;
}

LONG SetPaperSize(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(ApiRecordU32(record, 0), 2);
    if (!LevelOffers(kPaperLevels, version)) return -1;
    const DWORD paper = ApiRecordU32(record, 4);
    if (!Allowed(ctx, QDV_dmPaperSize, paper)) return -1;
    LONG width = LONG(ApiRecordU32(record, 8));
    LONG length = LONG(ApiRecordU32(record, 12));
    const DWORD orientation = ApiRecordU32(record, 16);
    if (paper == kCustomPaper) {
        if (!ApiCheckCustomPaperLimits(ctx, width, length)) return -1;
        if (version >= 2 && !Allowed(ctx, QDV_qdmPaperFreeSizeOrient, orientation)) return -1;
    }
    StgSetItemValue(ctx, QDV_dmPaperSize, paper);
    // For a size other than custom, the sides and orientation in the record are ignored and the
    // DEVMODE is marked as holding a size code.
    if (paper != kCustomPaper) {
        if (DEVMODEW* dm = Devmode(ctx)) dm->dmFields = (dm->dmFields & ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
        StgUpdatePaperDependents(ctx, 1);
        return 1;
    }
    // The record holds the shorter side as width from here on, for the caller too.
    if (width > length) {
        // The verify compares width and length one to one with what was stored, so the record must
        // be swapped along with the locals. A request of 3000 by 2000 comes back as 2000 by 3000.
        ApiPutRecordU32(record, 8, DWORD(length));
        ApiPutRecordU32(record, 12, DWORD(width));
        const LONG w = width;
        width = length;
        length = w;
    }
    PutCustomSizeInDevmode(ctx, width, length);
    StgUserUnitsToItem(ctx, QDV_qdmPaperFreeSizeWidth, width);
    StgUserUnitsToItem(ctx, QDV_qdmPaperFreeSizeLength, length);
    ApiRereadPaperItems(ctx);
    // A version 1 record has no say over the orientation, so this function does not set it.
    if (version >= 2) StgSetItemValue(ctx, QDV_qdmPaperFreeSizeOrient, orientation);
    StgUpdatePaperDependents(ctx, 1);
    return 1;
}

LONG VerifyPaperSize(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD paper = ApiRecordU32(record, 4);
    if (paper != DWORD(Item(ctx, QDV_dmPaperSize))) return -1;
    if (paper != kCustomPaper) return 1;
    const LONG width = LONG(ApiRecordU32(record, 8));
    const LONG length = LONG(ApiRecordU32(record, 12));
    // With the switch at 1 the DEVMODE sides were set to zero and cannot match, so the custom-size
    // items alone decide.
    if (Item(ctx, QDV_qdmFuncSelectFreeShortOver) == 0) {
        if (ApiUserUnitsToTenthMm(ctx, width) != LONG(Item(ctx, QDV_dmPaperWidth)) ||
            ApiUserUnitsToTenthMm(ctx, length) != LONG(Item(ctx, QDV_dmPaperLength)))
            return -1;
    }
    if (StgUserUnitsToItem(ctx, 0, width) != DWORD(StgGetValueCode(ctx, QDV_qdmPaperFreeSizeWidth, nullptr)) ||
        StgUserUnitsToItem(ctx, 0, length) != DWORD(StgGetValueCode(ctx, QDV_qdmPaperFreeSizeLength, nullptr)))
        return -1;
    if (RecordVersion(ApiRecordU32(record, 0), 2) == 1) return 1;
    return ApiRecordU32(record, 16) == DWORD(Item(ctx, QDV_qdmPaperFreeSizeOrient)) ? 1 : -1;
}

// Width and length at offsets 8 and 12: the DEVMODE's, or the custom or user size's
// items when the DEVMODE cannot hold the size.
void PutPaperExtent(SettingsContext* ctx, void* record, uint64_t paper) {
    DWORD width = DWORD(ApiTenthMmToUserUnits(ctx, LONG(Item(ctx, QDV_dmPaperWidth))));
    DWORD length = DWORD(ApiTenthMmToUserUnits(ctx, LONG(Item(ctx, QDV_dmPaperLength))));
    // The set left the DEVMODE sides at zero for a custom size over the limit, so the values read
    // above are replaced. Custom and user sizes keep their sides in different items.
    if (Item(ctx, QDV_qdmFuncSelectFreeShortOver) == 1 && paper == kCustomPaper) {
        width = ItemInUserUnits(ctx, QDV_qdmPaperFreeSizeWidth);
        length = ItemInUserUnits(ctx, QDV_qdmPaperFreeSizeLength);
    } else if (Item(ctx, QDV_qdmFuncSelectFreeShortOver) == 1 && IsUserSize(paper)) {
        width = ItemInUserUnits(ctx, QDV_wdmFreeSizeWidth);
        length = ItemInUserUnits(ctx, QDV_wdmFreeSizeLength);
    }
    ApiPutRecordU32(record, 8, width);
    ApiPutRecordU32(record, 12, length);
}

LONG GetPaperSize(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!LevelOffers(kPaperLevels, version)) {
        ApiSetLastError(ctx, API_ERROR_VERSION);
        return -1;
    }
    // The version is checked first, so a size query for a version the level does not offer fails
    // too.
    if (!record) return kRecordSize;
    const uint64_t paper = Item(ctx, QDV_dmPaperSize);
    ApiPutRecordU32(record, 4, DWORD(paper));
    PutPaperExtent(ctx, record, paper);
    // Stays 0 for version 1 and for papers that are neither custom nor a user size. The two tests
    // below cannot both hit, as 256 lies outside 384 to 393.
    DWORD orientation = 0;
    if (RecordVersion(version, 2) >= 2) {
        if (paper == kCustomPaper) orientation = DWORD(Item(ctx, QDV_qdmPaperFreeSizeOrient));
        if (IsUserSize(paper)) orientation = DWORD(Item(ctx, QDV_wdmSrcFreeSizeOrient));
    }
    ApiPutRecordU32(record, 16, orientation);
    return kRecordSize;
}

// ---- Output paper size (id 8) ----

LONG SetOutPaperSize(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD version = RecordVersion(ApiRecordU32(record, 0), 3);
    if (!LevelOffers(kOutPaperLevels, version)) return -1;
    const DWORD paper = ApiRecordU32(record, 4);
    // The same size as the paper needs no validity of its own.
    if (!Allowed(ctx, QDV_qdmOutPaperSize, paper)) return -1;
    if (paper != kSameAsPaper && !Valid(ctx, QDV_qdmOutPaperSize, paper)) return -1;
    const LONG width = LONG(ApiRecordU32(record, 8));
    const LONG length = LONG(ApiRecordU32(record, 12));
    const DWORD orientation = ApiRecordU32(record, 16);
    // Version 1 has no sides to describe a custom size, so it is refused here, and the get refuses
    // it likewise.
    if (paper == kCustomOutPaper) {
        // A side of no length is no paper, whether or not the model describes the sides.
        if (version == 1 || width <= 0 || length <= 0) return -1;
        // Item 0 is passed to get the converted value for the check; the calls that name the items
        // come below, once the checks have passed.
        if (!Valid(ctx, QDV_qdmPrintFreeSizeWidth, StgUserUnitsToItem(ctx, 0, width)) ||
            !Valid(ctx, QDV_qdmPrintFreeSizeLength, StgUserUnitsToItem(ctx, 0, length)))
            return -1;
        if (version == 3 && !Allowed(ctx, QDV_qdmPrintFreeSizeOrient, orientation)) return -1;
    }
    StgSetItemValue(ctx, QDV_qdmOutPaperSize, paper);
    if (paper == kCustomOutPaper) {
        StgUserUnitsToItem(ctx, QDV_qdmPrintFreeSizeWidth, width);
        StgUserUnitsToItem(ctx, QDV_qdmPrintFreeSizeLength, length);
        ApiRereadPaperItems(ctx);
        if (version == 3) StgSetItemValue(ctx, QDV_qdmPrintFreeSizeOrient, orientation);
    }
    StgUpdatePaperDependents(ctx, 1);
    return 1;
}

LONG VerifyOutPaperSize(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const DWORD paper = ApiRecordU32(record, 4);
    if (paper != DWORD(Item(ctx, QDV_qdmOutPaperSize))) return -1;
    const DWORD version = RecordVersion(ApiRecordU32(record, 0), 3);
    if (paper != kCustomOutPaper || version == 1) return 1;
    if (ApiRecordU32(record, 8) != ItemInUserUnits(ctx, QDV_qdmPrintFreeSizeWidth) ||
        ApiRecordU32(record, 12) != ItemInUserUnits(ctx, QDV_qdmPrintFreeSizeLength))
        return -1;
    if (version == 2) return 1;
    return ApiRecordU32(record, 16) == DWORD(Item(ctx, QDV_qdmPrintFreeSizeOrient)) ? 1 : -1;
}

LONG GetOutPaperSize(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    if (!LevelOffers(kOutPaperLevels, version)) {
        ApiSetLastError(ctx, API_ERROR_VERSION);
        return -1;
    }
    if (!record) return kRecordSize;
    const uint64_t paper = Item(ctx, QDV_qdmOutPaperSize);
    version = RecordVersion(version, 3);
    if (paper == kCustomOutPaper && version == 1) {
        ApiSetLastError(ctx, API_ERROR_VERSION);
        return -1;
    }
    ApiPutRecordU32(record, 4, DWORD(paper));
    // Cleared first, so the paths without an orientation still return a defined value. Version 1
    // then leaves with offsets 8 and 12 as the caller had them.
    ApiPutRecordU32(record, 16, 0);
    if (version == 1) return kRecordSize;
    if (paper == kSameAsPaper) {
        // The sides are those of the input paper, found by the same route as for id 7, while the
        // orientation stays 0.
        PutPaperExtent(ctx, record, Item(ctx, QDV_dmPaperSize));
    } else if (paper == kCustomOutPaper) {
        ApiPutRecordU32(record, 8, ItemInUserUnits(ctx, QDV_qdmPrintFreeSizeWidth));
        ApiPutRecordU32(record, 12, ItemInUserUnits(ctx, QDV_qdmPrintFreeSizeLength));
        if (version == 3) ApiPutRecordU32(record, 16, DWORD(Item(ctx, QDV_qdmPrintFreeSizeOrient)));
    } else if (CndIsUserSizePaper(DWORD(paper), ctx)) {
        ApiPutRecordU32(record, 8, ItemInUserUnits(ctx, QDV_wdmFreeSizeWidth));
        ApiPutRecordU32(record, 12, ItemInUserUnits(ctx, QDV_wdmFreeSizeLength));
        if (version == 3) ApiPutRecordU32(record, 16, DWORD(Item(ctx, QDV_wdmFreeSizeOrient)));
    } else {
        // The remaining sizes take their sides from the model. The array starts at zero, so a
        // lookup that fills nothing in does not leave random values.
        LONG dims[2] = {0, 0};
        MdlGetPaperDims(ctx, dims, QDV_qdmOutPaperSize);
        ApiPutRecordU32(record, 8, DWORD(ApiTenthMmToUserUnits(ctx, dims[0])));
        ApiPutRecordU32(record, 12, DWORD(ApiTenthMmToUserUnits(ctx, dims[1])));
    }
    return kRecordSize;
}

// An id of the single-value group needs a row both here and in kSimple; without the latter
// SimpleOf gives null and its functions return -1.
constexpr StatusHandlerRow kHandlers[] = {
    {2, SetSimple, VerifySimple, GetSimple},
    {3, SetSimple, VerifySimple, GetSimple},
    {4, SetSimple, VerifySimple, GetSimple},
    {5, SetSimple, VerifySimple, GetSimple},
    {6, SetSimple, VerifySimple, GetSimple},
    {7, SetPaperSize, VerifyPaperSize, GetPaperSize},
    {8, SetOutPaperSize, VerifyOutPaperSize, GetOutPaperSize},
    {9, SetSimple, VerifySimple, GetSimple},
};

}  // namespace

const StatusHandlerRows kApiPaperStatusHandlers = kHandlers;

BOOL ApiCheckCustomPaperLimits(SettingsContext* ctx, LONG width, LONG length) {
    // Zero is refused before the conversion, whatever minimum the model gives.
    if (width == 0 || length == 0) return FALSE;
    // The model's limits are in tenths of a millimetre.
    const int64_t w = ApiUserUnitsToTenthMm(ctx, width);
    const int64_t l = ApiUserUnitsToTenthMm(ctx, length);
    // Index 0 holds the width limit and 1 the length limit.
    int64_t max[2], min[2];
    // Below API_LEVEL_MAX the limits come as SHORT, which tops out at 32767 tenths or 3276.7 mm;
    // from that level on they come as LONG, which has room for longer sides.
    if (ApiGetActiveLevel() < API_LEVEL_MAX) {
        SHORT hi[2] = {0, 0}, lo[2] = {0, 0};
        MdlQueryPaperExtent(ctx, hi, kMaxExtent);
        MdlQueryPaperExtent(ctx, lo, kMinExtent);
        max[0] = hi[0], max[1] = hi[1], min[0] = lo[0], min[1] = lo[1];
    } else {
        LONG hi[2] = {0, 0}, lo[2] = {0, 0};
        MdlQueryCustomSizeLimit(ctx, hi, 1);
        MdlQueryCustomSizeLimit(ctx, lo, 0);
        max[0] = hi[0], max[1] = hi[1], min[0] = lo[0], min[1] = lo[1];
    }
    // Both ends are inclusive. If a query for the maximum fills nothing in, its zeros refuse every
    // positive side.
    return w >= min[0] && w <= max[0] && l >= min[1] && l <= max[1] ? TRUE : FALSE;
}
