// Strings decorated with the current values of their settings: tray names, user and
// custom paper sizes with their dimensions and unit, the unit name, details that the
// feature modules fill, the limits of a custom paper size and custom media names; and
// the number texts they use.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "common/settings/stg_ui_internal.h"
#include "data/dialog_ids.h"
#include "data/item_ids.h"

namespace {

enum Kind : int32_t {
    kTrayName = 1,      // ":" and the item's text appended
    kPaperSize = 2,     // a user or custom paper size with its dimensions and unit
    kUnitName = 3,      // the name of the display unit
    kModuleDetail = 4,  // a feature module writes the text (event 16)
    kSizeLimits = 5,    // a format filled with the custom size's minimum and maximum
    kMediaName = 6,     // a custom media name
};

// Runs of the decoration table: count string ids from firstId; the item of the first
// (0: none) counts up with the id.
struct DecorationRun {
    int32_t firstId;
    int32_t count;
    WORD firstItem;
    Kind kind;
};

constexpr DecorationRun kRuns[] = {
    {29, 9, 1452, kTrayName},  {813, 9, 1452, kTrayName},  {50017, 9, 1452, kTrayName},
    {109, 10, 1, kPaperSize},  {752, 1, 11, kPaperSize},   {13379, 1, 11, kPaperSize},
    {753, 1, 12, kPaperSize},  {13383, 1, 12, kPaperSize}, {153, 2, 0, kUnitName},
    {565, 16, 0, kModuleDetail}, {13273, 4, 0, kSizeLimits}, {13708, 16, 1511, kMediaName},
};

constexpr UINT kMetricUnitString = 153;
constexpr UINT kInchUnitString = 154;
constexpr int kUnitNameCch = 17;  // 16 characters
constexpr int kMediaNameCch = 258;  // 257 characters
constexpr int kDetailCch = 260;
constexpr WORD kCustomItemsFirst[2] = {340, 344};  // width, length follows
constexpr int kCustomSlotItem = 11;                // items 11 and 12 of the table
constexpr WORD kLengthLimitLast = 13274;           // 13273 and 13274 show the length

// A text being built into a buffer of cch characters: appends are cut to fit.
struct TextOut {
    LPWSTR buf;
    int cch;
    int len;
    TextOut(LPWSTR b, int c) : buf(b), cch(c), len(0) {
        while (len < cch - 1 && buf[len]) ++len;
        buf[len] = 0;
    }
    void Clear() { buf[len = 0] = 0; }
    void Append(std::u16string_view s) {
        for (char16_t c : s) {
            if (len >= cch - 1 || !c) break;
            buf[len++] = c;
        }
        buf[len] = 0;
    }
    void AppendAscii(const char* s) {
        while (*s && len < cch - 1) buf[len++] = WCHAR(static_cast<unsigned char>(*s++));
        buf[len] = 0;
    }
};

// A zero-filled block of characters, released on every path.
struct WideBlock {
    explicit WideBlock(int chars) : text(static_cast<LPWSTR>(StgAllocZero(uint32_t(chars) * sizeof(WCHAR)))) {}
    ~WideBlock() { StgFree(text); }
    WideBlock(const WideBlock&) = delete;
    WideBlock& operator=(const WideBlock&) = delete;
    LPWSTR text;
};

std::u16string_view View(LPCWSTR s) { return s ? std::u16string_view(s) : std::u16string_view(); }

// The characters a text item's text needs with its terminator, at least minChars; 0
// for an item that is missing or holds no text.
int ItemTextChars(SettingsContext* ctx, WORD itemId, int minChars = 0) {
    ItemDescriptor* item = StgFindItem(ctx, itemId);
    if (!item || !StgIsTextValueType(STG_TYPE_VALUE(item->typeWord))) return 0;
    int chars = int(STG_TYPE_LENGTH(item->typeWord)) + 1;
    return chars < minChars ? minChars : chars;
}

void AppendUnitName(SettingsContext* ctx, TextOut* out) {
    WCHAR unit[kUnitNameCch] = {};
    if (HMODULE module = StgLoadUiResourceDll(ctx))
        LoadStringW(module, StgIsMetricUnit(ctx) ? kMetricUnitString : kInchUnitString, unit, kUnitNameCch);
    out->Append(View(unit));
}

// "(w x l" in the display unit, the unit's name and ")"; the numbers with a decimal
// comma in a language that writes one.
void AppendDimensions(SettingsContext* ctx, TextOut* out, LONG widthDots, LONG lengthDots) {
    DWORD w = StgItemToUserUnits(ctx, 0, widthDots), l = StgItemToUserUnits(ctx, 0, lengthDots);
    char text[64];
    if (StgIsMetricUnit(ctx))
        snprintf(text, sizeof text, "(%lu.%01lu x %lu.%01lu", (unsigned long)(w / 10), (unsigned long)(w % 10),
                 (unsigned long)(l / 10), (unsigned long)(l % 10));
    else
        snprintf(text, sizeof text, "(%lu.%02lu x %lu.%02lu", (unsigned long)(w / 100), (unsigned long)(w % 100),
                 (unsigned long)(l / 100), (unsigned long)(l % 100));
    out->AppendAscii(text);
    AppendUnitName(ctx, out);
    out->Append(u")");
    if (CndIsDecimalCommaLanguage(ctx)) StgUseDecimalComma(out->buf);
}

// A user paper size (slot 0-9): its name, its size brought inside the limits of its
// tray and feed direction, and its unit.
void DecorateUserSize(SettingsContext* ctx, int slotIndex, TextOut* out) {
    const FreeSizeSlot* slot = PrsGetFreeSizeSlot(ctx, slotIndex);
    if (!slot) return;
    LONG width = slot->width, length = slot->length;
    LONG maximum = 0, minimum = 0;
    if (ExtGetPaperSizeLimits(ctx, slot->tray, slot->orientation, &maximum, &minimum, FALSE))
        width = width > maximum ? maximum : width < minimum ? minimum : width;
    if (ExtGetPaperSizeLimits(ctx, slot->tray, slot->orientation, &maximum, &minimum, TRUE))
        length = length > maximum ? maximum : length < minimum ? minimum : length;
    // A size the user has not named keeps the loaded string, its own name ("User size
    // 3"): the ten sizes of a fresh printer are alike, and each must still be told apart.
    if (slot->userName[0]) {
        out->Clear();
        CmnAnsiToWideN(out->buf, out->cch, slot->userName, int(strnlen(slot->userName, sizeof slot->userName)));
        out->len = 0;
        while (out->len < out->cch - 1 && out->buf[out->len]) ++out->len;
    }
    AppendDimensions(ctx, out, width, length);
}

// The tray and feed-direction items of the size dialog open in the context; false
// outside the two size dialogs.
bool LimitKeyItems(SettingsContext* ctx, WORD* tray, WORD* orientation) {
    if (ctx->currentDialog == DLGID_DIALOG_FREESIZE) {
        *tray = 918;
        *orientation = 919;
        return true;
    }
    if (ctx->currentDialog == DLGID_DIALOG_FREESIZE_INPUT) {
        bool paper = StgGetItemValue(ctx, QDV_wdmInputFreeSizeType, nullptr) == 1;
        *tray = paper ? 342 : 346;
        *orientation = paper ? 343 : 347;
        return true;
    }
    return false;
}

void DecorateSizeLimits(SettingsContext* ctx, UINT stringId, TextOut* out) {
    WideBlock format(out->cch);
    if (!format.text) return;
    std::memcpy(format.text, out->buf, size_t(out->len + 1) * sizeof(WCHAR));
    bool metric = StgIsMetricUnit(ctx);
    WCHAR minimum[32], maximum[32];
    WORD tray = 0, orientation = 0;
    if (!LimitKeyItems(ctx, &tray, &orientation)) {
        stg::CopyText(minimum, 32, metric ? u"0" : u"0.00");
        stg::CopyText(maximum, 32, metric ? u"0" : u"0.00");
    } else {
        LONG high = 0, low = 0;
        ExtGetPaperSizeLimits(ctx, int16_t(StgGetItemValue(ctx, tray, nullptr)),
                              int16_t(StgGetItemValue(ctx, orientation, nullptr)), &high, &low,
                              stringId <= kLengthLimitLast);
        stgui::FormatLimit(ctx, low, minimum, 32);
        stgui::FormatLimit(ctx, high, maximum, 32);
    }
    out->Clear();
    stgui::FillPlaceholders(format.text, minimum, maximum, out->buf, out->cch);
}

// A custom media name replaces the string when it is set; outside the rendering module
// it is cut in ANSI to fewer bytes than the buffer has characters, never inside a
// double-byte character.
void DecorateMediaName(SettingsContext* ctx, WORD itemId, TextOut* out) {
    if (!StgIsFeatureOn(ctx, STG_FEATURE_CUSTOM_MEDIA, 0) || !StgIsGlobalFeatureOn(12) || !StgHasModelFeature(ctx, 1))
        return;
    int chars = ItemTextChars(ctx, itemId, kMediaNameCch);
    if (!chars) return;
    WideBlock block(chars);
    LPWSTR name = block.text;
    if (!name) return;
    StgReadItemText(ctx, StgFindItem(ctx, itemId), name);
    name[kMediaNameCch - 1] = 0;
    if (!name[0]) return;
    if (CmnGetFlavour() == CMN_FLAVOUR_RENDER) {
        out->Clear();
        out->Append(View(name));
        return;
    }
    char ansi[2 * kMediaNameCch];
    CmnWideToAnsi(ansi, name, int(sizeof ansi));
    size_t bytes = strlen(ansi);
    if (bytes >= size_t(out->cch)) {
        size_t keep = 0;
        while (keep < bytes) {
            size_t step = IsDBCSLeadByte(BYTE(ansi[keep])) ? 2 : 1;
            if (keep + step >= size_t(out->cch)) break;
            keep += step;
        }
        ansi[keep] = 0;
    }
    out->Clear();
    CmnAnsiToWideN(out->buf, out->cch, ansi, int(strlen(ansi)));
}

const DecorationRun* FindRun(UINT stringId, WORD* item) {
    for (const DecorationRun& run : kRuns) {
        if (int64_t(stringId) >= run.firstId && int64_t(stringId) < int64_t(run.firstId) + run.count) {
            *item = run.firstItem ? WORD(run.firstItem + (stringId - UINT(run.firstId))) : 0;
            return &run;
        }
    }
    return nullptr;
}

}  // namespace

namespace stgui {

void FormatLimit(SettingsContext* ctx, LONG dots, LPWSTR out, int cch) {
    bool metric = StgIsMetricUnit(ctx);
    StgFormatFixedPoint(out, cch, metric ? 10 : 100, LONG(StgItemToUserUnits(ctx, 0, dots)), ctx);
    // A whole number of millimetres is shown without its tenths: "90.0" becomes "90".
    int n = 0;
    while (n < cch && out[n]) ++n;
    if (metric && n >= 3 && out[n - 1] == u'0') out[n - 2] = 0;
}

void FillPlaceholders(LPCWSTR format, LPCWSTR first, LPCWSTR second, LPWSTR out, int cch) {
    if (!out || cch <= 0) return;
    TextOut text(out, cch);
    text.Clear();
    int used = 0;
    for (size_t i = 0; format[i]; ++i) {
        if (format[i] == u'%' && format[i + 1] == u'%') {
            text.Append(u"%");
            ++i;
        } else if (format[i] == u'%' && format[i + 1] == u's') {
            text.Append(View(used == 0 ? first : used == 1 ? second : u""));
            ++used;
            ++i;
        } else {
            text.Append(std::u16string_view(format + i, 1));
        }
    }
}

}  // namespace stgui

void StgDecorateUiString(SettingsContext* ctx, UINT stringId, LPWSTR buffer, int cch) {
    if (!ctx || !buffer || cch <= 0) return;
    WORD item = 0;
    const DecorationRun* run = FindRun(stringId, &item);
    if (!run) return;
    // The decoration is built in a copy: one that runs out of memory leaves the string
    // as it was loaded.
    WideBlock work(cch);
    if (!work.text) return;
    TextOut out(work.text, cch);
    out.Append(View(buffer));
    switch (run->kind) {
    case kTrayName: {
        int chars = ItemTextChars(ctx, item);
        if (!chars) return;
        WideBlock block(chars);
        LPWSTR name = block.text;
        if (!name) return;
        StgReadItemText(ctx, StgFindItem(ctx, item), name);
        out.Append(u":");
        out.Append(View(name));
        break;
    }
    case kPaperSize:
        if (item < kCustomSlotItem) {
            DecorateUserSize(ctx, item - 1, &out);
        } else {
            WORD first = kCustomItemsFirst[item - kCustomSlotItem];
            AppendDimensions(ctx, &out, LONG(StgGetValueCode(ctx, first, nullptr)),
                             LONG(StgGetValueCode(ctx, WORD(first + 1), nullptr)));
        }
        break;
    case kUnitName:
        out.Clear();
        AppendUnitName(ctx, &out);
        break;
    case kModuleDetail: {
        // The modules write up to the event's own size, whatever the caller's buffer.
        WideBlock detail(kDetailCch + 1);
        if (!detail.text) return;
        std::memcpy(detail.text, out.buf, size_t(std::min(out.len, kDetailCch - 1)) * sizeof(WCHAR));
        ExtStringEvent event{int32_t(stringId), detail.text};
        StgBroadcastEvent(ctx, EXT_EVENT_DECORATE_STRING, &event);
        detail.text[kDetailCch - 1] = 0;
        out.Clear();
        out.Append(View(detail.text));
        break;
    }
    case kSizeLimits:
        DecorateSizeLimits(ctx, stringId, &out);
        break;
    case kMediaName:
        DecorateMediaName(ctx, item, &out);
        break;
    }
    std::memcpy(buffer, work.text, size_t(cch) * sizeof(WCHAR));
    buffer[cch - 1] = 0;
}

void StgFormatFixedPoint(LPWSTR buffer, int cch, LONG divisor, LONG value, SettingsContext* ctx) {
    if (!buffer || cch <= 0) return;
    int decimals = 0;
    for (LONG d = divisor; d > 1; d /= 10) ++decimals;
    if (decimals > 4) decimals = 0;
    int64_t v = value;
    bool negative = v < 0;
    uint64_t magnitude = uint64_t(negative ? -v : v);
    char text[48];
    if (decimals == 0) {
        snprintf(text, sizeof text, "%s%llu", negative ? "-" : "", (unsigned long long)magnitude);
    } else {
        uint64_t scale = 1;
        for (int i = 0; i < decimals; ++i) scale *= 10;
        snprintf(text, sizeof text, "%s%llu.%0*llu", negative ? "-" : "", (unsigned long long)(magnitude / scale),
                 decimals, (unsigned long long)(magnitude % scale));
    }
    TextOut out(buffer, cch);
    out.Clear();
    out.AppendAscii(text);
    if (ctx && CndIsDecimalCommaLanguage(ctx)) StgUseDecimalComma(buffer);
}

void StgUseDecimalComma(LPWSTR text) {
    if (!text) return;
    size_t start = 0;
    for (size_t i = 0; text[i]; ++i)
        if (text[i] == u'(') start = i;
    for (size_t i = start; text[i]; ++i)
        if (text[i] == u'.') text[i] = u',';
}
