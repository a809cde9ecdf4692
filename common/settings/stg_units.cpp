// Length units: 1200-dpi device units, dots at a print resolution, tenths of a
// millimetre and hundredths of an inch. Conversions round so that a value converts
// back within its source.
#include <cstdint>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kDeviceDpi = 1200;
constexpr uint64_t kCustomPaper = 256;

DWORD Saturate(uint64_t v) { return v > 0xffffffffu ? 0xffffffffu : DWORD(v); }

// a * b / c truncated, 0 for a zero divisor.
DWORD MulDiv64(uint64_t a, uint64_t b, uint64_t c) { return c ? Saturate(a * b / c) : 0; }

// 1200-dpi units in the display unit of the flag (truncated) and back.
DWORD DeviceToDisplay(DWORD flag, DWORD dots) {
    return (flag & STG_UNIT_TENTH_MM) ? StgDotsToTenthMm(dots, kDeviceDpi) : StgDotsToHundredthInch(dots, kDeviceDpi);
}
DWORD DisplayToDevice(DWORD flag, DWORD value) {
    return (flag & STG_UNIT_TENTH_MM) ? StgTenthMmToDots(value, kDeviceDpi)
                                      : StgHundredthInchToDots(value, kDeviceDpi);
}

bool KnownFlag(DWORD flag) { return (flag & (STG_UNIT_TENTH_MM | STG_UNIT_HUNDREDTH_INCH)) != 0; }

}  // namespace

DWORD StgDotsToTenthMm(DWORD dots, DWORD dpi) { return MulDiv64(dots, 254, dpi); }

// The resolution is divided first, as the stored values were always made this way;
// below 100 dpi the divisor would be 0.
DWORD StgDotsToHundredthInch(DWORD dots, DWORD dpi) { return dpi < 100 ? 0 : dots / (dpi / 100); }

DWORD StgTenthMmToDots(DWORD tenthMm, DWORD dpi) { return MulDiv64(tenthMm, dpi, 254); }

DWORD StgHundredthInchToDots(DWORD hundredthInch, DWORD dpi) { return Saturate(uint64_t(hundredthInch) * (dpi / 100)); }

DWORD StgRescaleUnits(DWORD value, DWORD fromDpi, DWORD toDpi) { return toDpi ? MulDiv64(value, toDpi, fromDpi) : 0; }

DWORD StgHundredthInchToTenthMm(DWORD hundredthInch) {
    uint64_t n = uint64_t(hundredthInch) * 254 / 100;
    while (n * 100 / 254 < hundredthInch) ++n;
    return Saturate(n);
}

DWORD StgTenthMmToHundredthInch(DWORD tenthMm) { return DWORD(uint64_t(tenthMm) * 100 / 254); }

DWORD StgUserUnitsToDots(DWORD unitFlag, DWORD value, LONG dpi) {
    if (!KnownFlag(unitFlag) || dpi <= 0) return 0;
    // Down to an even count of device units that shows as no more than the value.
    DWORD n = DisplayToDevice(unitFlag, value);
    while (n != 0 && (DeviceToDisplay(unitFlag, n) > value || (n & 1))) --n;
    return StgRescaleUnits(n, kDeviceDpi, DWORD(dpi));
}

DWORD StgDotsToUserUnits(DWORD unitFlag, LONG value, LONG dpi) {
    if (!KnownFlag(unitFlag) || value < 0 || dpi <= 0) return 0;
    DWORD device = StgRescaleUnits(DWORD(value), DWORD(dpi), kDeviceDpi);
    // Up to the first display count that converts back to at least the device units.
    DWORD i = DeviceToDisplay(unitFlag, device);
    while (i < 0xffffffffu && DisplayToDevice(unitFlag, i) < device) ++i;
    return i;
}

DWORD StgGetUnitFlag(SettingsContext* ctx) { return StgIsMetricUnit(ctx) ? STG_UNIT_TENTH_MM : STG_UNIT_HUNDREDTH_INCH; }

DWORD StgItemToUserUnits(SettingsContext* ctx, WORD itemId, LONG value) {
    if (value < 0) return 0;
    LONG dots = itemId ? LONG(StgGetValueCode(ctx, itemId, nullptr)) : value;
    return StgDotsToUserUnits(StgGetUnitFlag(ctx), dots, LONG(kDeviceDpi));
}

DWORD StgUserUnitsToItem(SettingsContext* ctx, WORD itemId, LONG value) {
    if (value < 0) return 0;
    DWORD dots = StgUserUnitsToDots(StgGetUnitFlag(ctx), DWORD(value), LONG(kDeviceDpi));
    if (itemId) StgSetValueCode(ctx, itemId, dots);
    return dots;
}

namespace {

// 1200-dpi limits in display units: the maximum rounded down, the minimum rounded up,
// so that each converts back inside the device limits.
LONG ShownMaximum(SettingsContext* ctx, LONG high) {
    DWORD m = StgItemToUserUnits(ctx, 0, high);
    if (m && StgUserUnitsToItem(ctx, 0, LONG(m)) > DWORD(high)) --m;
    return LONG(m);
}

LONG ShownMinimum(SettingsContext* ctx, LONG low) {
    DWORD n = StgItemToUserUnits(ctx, 0, low);
    if (low > 0 && StgUserUnitsToItem(ctx, 0, LONG(n)) < DWORD(low)) ++n;
    return LONG(n);
}

}  // namespace

int StgGetFreeSizeLimits(SettingsContext* ctx, WORD itemId, LONG* min, LONG* max) {
    if (itemId != 916 && itemId != 917) return 0;
    const ModelRecord* record = ctx && ctx->modelRecord ? ctx->modelRecord : TblModelRecord();
    uint64_t low = itemId == 916 ? record->userWidthMin : record->userLengthMin;
    uint64_t high = itemId == 916 ? record->userWidthMax : record->userLengthMax;
    if (max) *max = ShownMaximum(ctx, LONG(high));
    if (min) *min = ShownMinimum(ctx, LONG(low));
    return 1;
}

int StgGetNodeRangeInUnits(SettingsContext* ctx, ControlRecord* control, LONG* min, LONG* max) {
    if (!ctx || !control || !min || !max) return 0;
    // The custom paper-size limits module knows the limits of its dialogs' controls.
    ExtRangeEvent limits{control, 0, 0, 0};
    StgBroadcastEvent(ctx, EXT_EVENT_CONTROL_RANGE, &limits);
    if (limits.answered) {
        *max = LONG(StgItemToUserUnits(ctx, 0, LONG(limits.maximum)));
        *min = LONG(StgItemToUserUnits(ctx, 0, LONG(limits.minimum)));
        return 1;
    }
    const BYTE* node = static_cast<const BYTE*>(control->node);
    if (!node || MdlKindOf(MdlNodeKindWord(node)) != MDL_KIND_NUMERIC || !MdlNodeData(node)) return 0;
    const BYTE* values = MdlNodeData(node);
    *max = ShownMaximum(ctx, MdlNumericMaximum(values));
    *min = ShownMinimum(ctx, MdlNumericMinimum(values));
    return 1;
}

int StgIsInchCustomPaper(SettingsContext* ctx) {
    return !StgIsMetricUnit(ctx) && StgGetItemValue(ctx, QDV_dmPaperSize, nullptr) == kCustomPaper ? 1 : 0;
}
