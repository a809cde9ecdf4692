// Formatters of the job-header scripts: settings whose item carries a formatter
// id are written as special text (date and time, lengths in device pixels,
// names, paths, localised texts, colour-data file names) instead of through
// their command node's kind.
#include <cstdio>
#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "platform/win32_ddi.h"
#include "render/gr_script.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kLengthUnit = 1200;

// A wide text in ANSI (at most kGrTextMax bytes), made safe, with the node's affixes.
void WideWithAffixes(const BYTE* node, LPCWSTR text, GrTextSink* sink) {
    char ansi[kGrTextMax + 1];
    CmnWideToAnsi(ansi, text, int(sizeof ansi));
    GrAppendAffixedOutside(node, ansi, kGrTextMax, sink);
}

void DateAndTime(const BYTE* node, GrTextSink* sink) {
    char text[16];
    GrLocalDateTimeText(text, 1);
    GrSinkAppendText(sink, "@PJL SET DATE = ");
    GrSinkAppendText(sink, text);
    GrSinkAppendText(sink, " \r\n");
    GrLocalDateTimeText(text, 0);
    GrAppendAffixed(node, text, sink);
}

// A length in 1200-dpi units in pixels of the resolution (item 38), scaled by the
// node's numeric data; negated when asked. Nothing when the product does not fit.
void Length(SettingsContext* ctx, const ItemDescriptor* item, uint64_t value, const BYTE* node, bool negate,
            GrTextSink* sink) {
    const BYTE* data = MdlNodeData(node);
    if (!data) return;
    const int64_t multiplier = MdlGet<WORD>(data, offsetof(NumericValue, multiplier));
    const int64_t divisor = MdlGet<WORD>(data, offsetof(NumericValue, divisor));
    if (divisor == 0) return;
    const int64_t resolution = int64_t(uint32_t(StgGetItemValue(ctx, QDV_qdmDstResolutionW, nullptr)));
    int64_t number = 0;
    if (__builtin_mul_overflow(GrSignedValue(item, value), multiplier, &number) ||
        __builtin_mul_overflow(number, resolution, &number))
        return;
    number /= divisor * kLengthUnit;
    if (negate) number = -number;
    char text[24];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(number));
    GrAppendAffixed(node, text, sink);
}

void PrinterIdentity(SettingsContext* ctx, const BYTE* node, GrTextSink* sink) {
    LPCWSTR driver = CmnGetDriverName(ctx);
    if (driver && driver[0]) {
        GrSinkAppendText(sink, "@PJL SET VDLXDRIVERNAME = ");
        GrQuoteAnsi(sink, driver);
        GrSinkAppendText(sink, " \r\n");
    }
    LPCWSTR printer = CmnGetPrinterName(ctx);
    if (!printer || !printer[0]) return;
    GrAppendPrefix(node, sink);
    GrQuoteAnsi(sink, printer);
    GrAppendSuffix(node, sink);
}

// The printer-data value "LogFileName"; with driverFile, its last three characters
// replaced by "DLL" when it has more than three.
void LogFileName(SettingsContext* ctx, const BYTE* node, bool driverFile, GrTextSink* sink) {
    WCHAR name[CMN_PATH_CCH + 1] = {};
    if (!ctx || !CmnGetPrinterData(ctx->printer, name, CMN_PATH_CCH * sizeof(WCHAR), u"LogFileName")) return;
    size_t length = 0;
    while (length < CMN_PATH_CCH && name[length]) ++length;
    if (length == 0) return;
    if (driverFile && length > 3) memcpy(name + length - 3, u"DLL", 3 * sizeof(WCHAR));
    WideWithAffixes(node, name, sink);
}

// The option's text; where escape 122's table has a row for the option, that
// row's text (loaded from the interface module's resources when the row is empty).
void LocalisedText(SettingsContext* ctx, uint64_t value, const BYTE* node, GrTextSink* sink) {
    const BYTE* option = MdlNodeData(node);
    while (option && MdlOptionValue(option) != WORD(value)) option = MdlOptionNext(option);
    LPCSTR own = option ? MdlOptionCommand(option) : nullptr;
    if (!own) return;
    char text[kGrTextMax + 1];
    if (GrEscapeStringText(ctx, MdlOptionValue(option), text))
        GrAppendAffixedOutside(node, text, kGrTextMax, sink);
    else
        GrAppendAffixed(node, own, sink);
}

}  // namespace

int64_t GrSignedValue(const ItemDescriptor* item, uint64_t value) {
    const uint32_t type = STG_TYPE_VALUE(item->typeWord);
    return (type == IVT_I8 || type == IVT_I16 || type == IVT_I32) ? int64_t(int32_t(value)) : int64_t(uint32_t(value));
}

int GrFormatSetting(SettingsContext* ctx, const ItemDescriptor* item, uint64_t value, const BYTE* node,
                    GrTextSink* sink) {
    switch (item->textKind) {
        case 1:
            DateAndTime(node, sink);
            return 1;
        case 2:
            Length(ctx, item, value, node, false, sink);
            return 1;
        case 3:
            PrinterIdentity(ctx, node, sink);
            return 1;
        case 5: {
            LPCWSTR path = CmnGetSettingsIniPath(ctx);
            if (path && path[0]) WideWithAffixes(node, path, sink);
            return 1;
        }
        case 6:
        case 7:
            LogFileName(ctx, node, item->textKind == 7, sink);
            return 1;
        case 9: {
            const DWORD directions[] = {2, 4};
            Length(ctx, item, value, node, GrItemValueIn(ctx, QDV_qdmShiftDir, 2, directions), sink);
            return 1;
        }
        case 10: {
            const DWORD directions[] = {3, 4};
            Length(ctx, item, value, node, GrItemValueIn(ctx, QDV_qdmShiftDir, 2, directions), sink);
            return 1;
        }
        case 13:
            LocalisedText(ctx, value, node, sink);
            return 1;
        case 102:
            return GrFmtColourData(ctx, item, value, node, sink);
        default:
            return 0;
    }
}

void GrQuoteAnsi(GrTextSink* sink, LPCWSTR text) {
    char ansi[kGrTextMax + 1];
    CmnWideToAnsi(ansi, text ? text : u"", int(sizeof ansi));
    GrSinkAppend(sink, "\"", 1);
    GrSinkAppendOutside(sink, ansi, kGrTextMax);
    GrSinkAppend(sink, "\"", 1);
}

void GrLocalDateTimeText(char* out, int dateFlag) {
    ENG_TIME_FIELDS now{};
    EngQueryLocalTime(&now);
    if (dateFlag == 1)
        snprintf(out, 16, "\"%04u/%02u/%02u\"", unsigned(now.usYear % 10000), unsigned(now.usMonth % 100),
                 unsigned(now.usDay % 100));
    else
        snprintf(out, 16, "\"%02u:%02u:%02u\"", unsigned(now.usHour % 100), unsigned(now.usMinute % 100),
                 unsigned(now.usSecond % 100));
}

BOOL GrItemValueIn(SettingsContext* ctx, WORD item, int count, const DWORD* values) {
    const auto value = DWORD(StgGetItemValue(ctx, item, nullptr));
    for (int i = 0; i < count; ++i)
        if (values[i] == value) return TRUE;
    return FALSE;
}
