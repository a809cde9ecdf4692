// DrvEscape: each escape reads its input and fills its output only within the
// sizes the caller gave.
#include "render/gr_escape.h"

#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "render/gr_script.h"
#include "render/gr_text.h"
#include "data/item_ids.h"

namespace {

constexpr ULONG kFailed = 0xFFFFFFFF;
constexpr char kTechnology[] = "VDLX";
constexpr size_t kTextCch = 262;  // the longest text item and its terminator, in either form

// The escapes that answer one item as a 16-bit value.
struct ItemEscape {
    ULONG escape;
    WORD item;
};
constexpr ItemEscape kItemEscapes[] = {{119, QDV_dmDefaultSource}, {120, QDV_qdmPrnMethod}, {126, QDV_qdmAPIUseFlag}};

const GrJobString* FindTextEscape(ULONG escape) {
    for (const GrJobString& e : kGrJobStrings)
        if (e.escape == escape) return &e;
    return nullptr;
}

const ItemEscape* FindItemEscape(ULONG escape) {
    for (const ItemEscape& e : kItemEscapes)
        if (e.escape == escape) return &e;
    return nullptr;
}

// The caller's text, in the item's own form, taken from at most inSize bytes: it
// ends at its terminator, at the end of the input or at the item's length.
ULONG SetTextItem(SettingsContext* ctx, WORD id, ULONG inSize, const void* input) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    if (!item || !input || inSize == 0) return 0;
    const size_t length = STG_TYPE_LENGTH(item->typeWord);
    BYTE copy[2 * kTextCch] = {};
    size_t take = inSize < length ? inSize : length;
    if (take > sizeof copy - 2) take = sizeof copy - 2;
    std::memcpy(copy, input, take);
    StgWriteItem(ctx, item, uint64_t(uintptr_t(copy)));
    std::memset(copy, 0, sizeof copy);
    return 1;
}

// The leading decimal number of an ANSI text, as atoi reads it, within inSize bytes.
LONG DecimalOf(const char* text, ULONG inSize) {
    ULONG i = 0;
    while (i < inSize && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    const bool negative = i < inSize && text[i] == '-';
    if (i < inSize && (text[i] == '-' || text[i] == '+')) ++i;
    int64_t value = 0;
    for (; i < inSize && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) return LONG(-value);
    return value > INT32_MAX ? INT32_MAX : LONG(value);
}

// A text with its terminator into the caller's output; 0 when it does not fit
// whole (a cut name would name something else).
ULONG PutText(const char* text, ULONG outSize, void* output) {
    const size_t n = std::strlen(text);
    if (!output || outSize <= n) return 0;
    std::memcpy(output, text, n + 1);
    return 1;
}

ULONG SetCopyCount(Pdev* pdev, ULONG inSize, const void* input, ULONG outSize, void* output) {
    if (!input || inSize < sizeof(DWORD)) return kFailed;
    DWORD asked = 0;
    std::memcpy(&asked, input, sizeof asked);
    const DWORD copies = asked >= kGrMaxCopies ? kGrMaxCopies : asked == 0 ? 1 : asked;
    pdev->copies = int16_t(copies);
    StgSetItemValue(pdev->settings, QDV_dmCopies, copies);
    if (output && outSize >= sizeof(int32_t)) {
        const int32_t stored = int32_t(copies);
        std::memcpy(output, &stored, sizeof stored);
    }
    return 1;
}

ULONG PassThrough(Pdev* pdev, ULONG inSize, const void* input) {
    if (!input || inSize < sizeof(WORD)) return 0;
    WORD count = 0;
    std::memcpy(&count, input, sizeof count);
    // The count the caller claims cannot reach past the input it gave.
    if (count > inSize - sizeof(WORD)) return 0;
    if (!GrWritePassThrough(&pdev->stream, static_cast<const BYTE*>(input) + sizeof(WORD), count)) return kFailed;
    return count;
}

ULONG DeviceUnits(const Pdev* pdev, ULONG outSize, void* output) {
    float units[4] = {float(pdev->printableWidthPx), float(pdev->printableLengthPx), 0.0f, 0.0f};
    if (!output || outSize < sizeof units) return 0;
    if (pdev->flags & kGrPdevPageOpen) {
        units[2] = float(pdev->offsetX);
        units[3] = float(pdev->offsetY);
    }
    std::memcpy(output, units, sizeof units);
    return 1;
}

ULONG SettingsIniPath(SettingsContext* ctx, ULONG inSize, const void* input) {
    if (!input || inSize < sizeof(WCHAR) || !ctx->state) return 0;
    WCHAR* path = ctx->state->settingsIniPath;
    const size_t room = sizeof ctx->state->settingsIniPath / sizeof(WCHAR) - 1;
    const auto* bytes = static_cast<const BYTE*>(input);
    size_t n = 0;
    for (; n < room && 2 * n + 1 < inSize; ++n) {
        const WCHAR ch = WCHAR(bytes[2 * n] | (bytes[2 * n + 1] << 8));
        if (!ch) break;
        path[n] = ch;
    }
    path[n] = 0;
    return 1;
}

ULONG VersionText(SettingsContext* ctx, ULONG outSize, void* output) {
    WCHAR wide[kTextCch] = {};
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_wdmDriverVersion);
        item && STG_TYPE_LENGTH(item->typeWord) < kTextCch) {
        StgReadItemText(ctx, item, wide);
    }
    char text[kTextCch];
    CmnWideToAnsi(text, wide, int(sizeof text));
    return PutText(text, outSize, output);
}

ULONG ConsumerName(const Pdev* pdev, ULONG outSize, void* output) {
    char text[2 * CMN_PATH_CCH + 1] = {};
    if (const WCHAR* name = pdev->consumerName) {
        uint32_t chars = 0;
        while (chars < CMN_PATH_CCH && name[chars]) ++chars;
        const uint32_t written = GrUnicodeToCodePage(text, sizeof text - 1, name, chars * sizeof(WCHAR), kGrToDeviceText);
        text[written] = 0;
    }
    return PutText(text, outSize, output);
}

}  // namespace

ULONG GrQueryEscapeSupport(const Pdev* pdev, ULONG escape) {
    switch (escape) {
        case kGrEscQuerySupport:
        case kGrEscSetCopyCount:
        case kGrEscTechnology:
        case kGrEscDeviceUnits:
        case kGrEscVersion:
        case kGrEscConsumerName:
            return 1;
        case kGrEscPassThrough:
            return pdev && (pdev->jobBinder & 1) ? 1 : 0;
        default:
            return escape >= kGrEscUserCode && escape <= kGrEscApiUseFlag ? 1 : 0;
    }
}

ULONG APIENTRY DrvEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID input, ULONG outSize, PVOID output) {
    Pdev* pdev = GrPdevOf(surface);
    if (!GrCheckPdev(pdev)) return GrFail<ULONG>(0, ERROR_INVALID_PARAMETER);
    if (!GrQueryEscapeSupport(pdev, escape)) return 0;
    SettingsContext* ctx = pdev->settings;
    if (const GrJobString* text = FindTextEscape(escape)) return SetTextItem(ctx, text->item, inSize, input);
    if (const ItemEscape* item = FindItemEscape(escape)) {
        if (output && outSize >= sizeof(WORD)) {
            const WORD value = WORD(StgGetItemValue(ctx, item->item, nullptr));
            std::memcpy(output, &value, sizeof value);
        }
        return 1;
    }
    switch (escape) {
        case kGrEscQuerySupport: {
            if (!input || inSize < sizeof(WORD)) return 0;
            WORD asked = 0;
            std::memcpy(&asked, input, sizeof asked);
            if (asked == kGrEscSetCopyCount) return kGrMaxCopies;
            return GrQueryEscapeSupport(pdev, asked);
        }
        case kGrEscSetCopyCount:
            return SetCopyCount(pdev, inSize, input, outSize, output);
        case kGrEscPassThrough:
            return PassThrough(pdev, inSize, input);
        case kGrEscTechnology:
            return PutText(kTechnology, outSize, output);
        case kGrEscDeviceUnits:
            return DeviceUnits(pdev, outSize, output);
        case kGrEscTelLine:
            if (!input || inSize == 0) return 0;
            StgSetItemValue(ctx, QDV_qdmTelLine, uint64_t(uint32_t(DecimalOf(static_cast<const char*>(input), inSize))));
            return 1;
        case kGrEscSettingsIniPath:
            return SettingsIniPath(ctx, inSize, input);
        case kGrEscStringTable:
            if (input) GrFillEscapeStrings(input, inSize);
            return 1;
        case kGrEscVersion:
            return VersionText(ctx, outSize, output);
        case kGrEscConsumerName:
            return ConsumerName(pdev, outSize, output);
        default:
            return 0;
    }
}
