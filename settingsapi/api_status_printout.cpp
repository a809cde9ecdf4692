// The output statuses of the driver API that shape the printout: output direction
// (22), orderly output (23), white-paper insertion (24), the printer language (25),
// the print area (27), paper rotation with its mode and layouts (28) and the
// resolution (34).
#include "settingsapi/api_status_internal.h"

#include "common/settings/dm_paper_items.h"
#include "data/item_ids.h"

namespace {

using namespace apistatus;

// The lowest level of each record version of the paper rotation.
constexpr LONG kRotationLevels[] = {1, 12, 14};
constexpr DWORD kNewestRotation = 3;
constexpr DWORD kModeLayouts = 1;   // the mode that takes the layouts
constexpr DWORD kModeRotation = 2;  // the mode that takes the rotation

// ---- Paper rotation (28) ----

struct Rotation {
    DWORD version, rotation, mode, nup, book;
};

// A record as the version it is handled as: 0 as the first, above the newest as the
// newest.
Rotation ReadRotation(const void* record) {
    return Rotation{RecordVersion(U32(record, 0), kNewestRotation), U32(record, 4), U32(record, 8), U32(record, 12),
                    U32(record, 16)};
}

bool LayoutShown(SettingsContext* ctx, WORD item) { return ApiIsOptionUsable(ctx, item, 0, 3) != FALSE; }

// A layout of the record into its item when the item is shown; false when the model
// does not allow it.
bool PutLayout(SettingsContext* ctx, WORD item, DWORD value) {
    if (!LayoutShown(ctx, item)) return true;
    if (!Allowed(ctx, item, value)) return false;
    Put(ctx, item, value);
    return true;
}

LONG SetRotation(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const Rotation r = ReadRotation(record);
    if (!LevelOffers(kRotationLevels, r.version)) return -1;
    if (r.version == 1) {
        if (!Allowed(ctx, QDV_qdmExtOutputPaperRotation, r.rotation)) return -1;
        Put(ctx, QDV_qdmExtOutputPaperRotation, r.rotation);
        return 1;
    }
    if (!Allowed(ctx, QDV_qdmRotationMode, r.mode)) return -1;
    if (r.mode == kModeRotation) {
        if (!Allowed(ctx, QDV_qdmExtOutputPaperRotation, r.rotation)) return -1;
        Put(ctx, QDV_qdmExtOutputPaperRotation, r.rotation);
    }
    // Every mode the model allows is stored, as the verify expects it stored; the
    // layouts follow the mode, whose value the model's rules may look at.
    Put(ctx, QDV_qdmRotationMode, r.mode);
    if (r.version == 3 && r.mode == kModeLayouts &&
        (!PutLayout(ctx, QDV_qdmNupLayout, r.nup) || !PutLayout(ctx, QDV_qdmBookLayout, r.book)))
        return -1;
    return 1;
}

LONG VerifyRotation(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const Rotation r = ReadRotation(record);
    const bool rotation = r.rotation == DWORD(Item(ctx, QDV_qdmExtOutputPaperRotation));
    if (r.version == 1) return rotation ? 1 : -1;
    if (r.mode != DWORD(Item(ctx, QDV_qdmRotationMode))) return -1;
    if (r.mode == kModeRotation) return rotation ? 1 : -1;
    if (r.version == 2) return 1;
    if (LayoutShown(ctx, QDV_qdmNupLayout) && r.nup != DWORD(Item(ctx, QDV_qdmNupLayout))) return -1;
    if (LayoutShown(ctx, QDV_qdmBookLayout) && r.book != DWORD(Item(ctx, QDV_qdmBookLayout))) return -1;
    return 1;
}

LONG GetRotation(SettingsContext* ctx, DWORD, void* record, DWORD version) {
    // A request for version 0 is served at the newest version.
    const DWORD v = version == 0 ? kNewestRotation : RecordVersion(version, kNewestRotation);
    if (!LevelOffers(kRotationLevels, v)) {
        ApiSetLastError(ctx, API_ERROR_VERSION);
        return -1;
    }
    if (!record) return kRecordSize;
    PutU32(record, 4, DWORD(Item(ctx, QDV_qdmExtOutputPaperRotation)));
    if (v >= 2) PutU32(record, 8, DWORD(Item(ctx, QDV_qdmRotationMode)));
    if (v == 3) {
        // A layout the model does not offer leaves its field as the caller passed it.
        if (ApiIsOptionUsable(ctx, QDV_qdmNupLayout, 0, 1)) PutU32(record, 12, DWORD(Item(ctx, QDV_qdmNupLayout)));
        if (ApiIsOptionUsable(ctx, QDV_qdmBookLayout, 0, 1)) PutU32(record, 16, DWORD(Item(ctx, QDV_qdmBookLayout)));
    }
    return kRecordSize;
}

// ---- Resolution (34) ----

// The record carries a value of item 152 (kind 1) or a resolution id whose low 16 bits
// name a row of the resolution table (kind 0).
LONG SetResolution(SettingsContext* ctx, DWORD, void* record, BYTE*, DWORD) {
    const int kind = ApiGetResolutionKind(ctx);
    const DWORD value = U32(record, 4);
    if (kind == -1) {
        ApiSetLastError(ctx, API_ERROR_GENERAL);
        return -1;
    }
    if (kind == 1) {
        if (!Allowed(ctx, QDV_qdmDstResolutionBoth, value)) return -1;
        Put(ctx, QDV_qdmDstResolutionBoth, value);
        ApiRunResolutionActions(ctx);
    } else {
        const ResolutionEntry* row = MdlFindResolution(WORD(value));
        if (!row) {
            ApiSetLastError(ctx, API_ERROR_GENERAL);
            return -1;
        }
        if (!Allowed(ctx, QDV_qdmDstResolutionW, row->xDpi)) return -1;
        Put(ctx, QDV_qdmDstResolutionW, row->xDpi);
    }
    DmApplyResolutionItems(DmGetContextDevmode(ctx), ctx);
    return 1;
}

LONG GetResolution(SettingsContext* ctx, DWORD, void* record, DWORD) {
    if (!record) return kRecordSize;
    const int kind = ApiGetResolutionKind(ctx);
    if (kind == -1) {
        ApiSetLastError(ctx, API_ERROR_GENERAL);
        return -1;
    }
    if (kind == 1) {
        PutU32(record, 4, DWORD(Item(ctx, QDV_qdmDstResolutionBoth)));
        return kRecordSize;
    }
    const WORD dpi = WORD(Item(ctx, QDV_qdmDstResolutionW));
    const WORD id = MdlResolutionIdFromDpi(dpi, dpi);
    if (!id) return -1;
    PutU32(record, 4, id);
    return kRecordSize;
}

constexpr StatusHandlerRow kHandlers[] = {
    {22, SetMainValue, VerifyMainValue, GetMainValue},
    {23, SetMainValue, VerifyMainValue, GetMainValue},
    {24, SetMainValue, VerifyMainValue, GetMainValue},
    {25, SetMainValue, VerifyMainValue, GetMainValue},
    {27, SetMainValue, VerifyMainValue, GetMainValue},
    {28, SetRotation, VerifyRotation, GetRotation},
    {34, SetResolution, ApiAcceptAnyRecord, GetResolution},
};

}  // namespace

const StatusHandlerRows kApiPrintoutStatusHandlers = kHandlers;
