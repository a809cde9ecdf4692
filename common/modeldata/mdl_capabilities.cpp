// Device capability queries: the bins, papers, resolutions and option values that the
// model offers under the current settings, the ranges of its numeric settings, the
// custom size limits and the resolution table.
#include <algorithm>
#include <climits>

#include "common/modeldata/mdl_nodes_internal.h"
#include "common/persist/persist.h"
#include "data/item_ids.h"

namespace {

constexpr int kCopiesPosition = 11;
constexpr int kMinExtent = 4;
constexpr WORD kCustomPaper = 256;
constexpr ULONGLONG kUserSizeNameCch = 64;

const ModelRecord* RecordOf(SettingsContext* ctx) {
    return ctx && ctx->modelRecord ? ctx->modelRecord : TblModelRecord();
}

// The answer of feature modules to an event that asks whether every option is listed.
bool EveryOptionListed(SettingsContext* ctx, int32_t event) {
    ExtWideAnswer answer{0};
    StgBroadcastEvent(ctx, event, &answer);
    return answer.answer != 0;
}

// A list node to report from: the node, its first option and the number of options
// visited; empty when the node is missing, of another kind or without options.
struct OptionList {
    const BYTE* node = nullptr;
    const BYTE* first = nullptr;
    int count = 0;
    explicit operator bool() const { return node && first && count > 0; }
};

OptionList ListOf(const BYTE* node, WORD kind) {
    OptionList list;
    if (!node || MdlNodeItemId(node) == 0 || MdlKindOf(MdlNodeKindWord(node)) != kind) return list;
    list.node = node;
    list.first = MdlNodeData(node);
    list.count = MdlCountList(list.first);
    return list;
}

// The paper list: the page node in the slot of item 8, or the PickOne node of another item.
// Another item's identity of the page list (the output paper following the paper list)
// is that item's own list of the page list's options, named by the item's own symbols.
OptionList PaperListOf(SettingsContext* ctx, WORD itemId) {
    if (itemId == QDV_dmPaperSize) return ListOf(MdlImageSlotNode(ctx, QDV_dmPaperSize), MDL_KIND_PICK_PAGE);
    const BYTE* node = MdlGetItemNode(itemId, ctx);
    const bool pageIdentity = node && (MdlNodeKindWord(node) & MDL_KIND_IDENTITY) &&
                              MdlKindOf(MdlNodeKindWord(node)) == MDL_KIND_PICK_PAGE;
    return ListOf(node, pageIdentity ? MDL_KIND_PICK_PAGE : MDL_KIND_PICK_ONE);
}

// Visits at most count options in list order.
template <class Visit>
bool ForEachOption(const OptionList& list, Visit visit) {
    int n = 0;
    for (const BYTE* option = list.first; option && n < list.count; option = MdlOptionNext(option), ++n)
        if (!visit(option)) return false;
    return true;
}

bool Enabled(SettingsContext* ctx, const OptionList& list, const BYTE* option) {
    return !MdlIsOptionDisabled(list.node, SHORT(MdlOptionValue(option)), ctx);
}

// The value symbol of an option that may be reported (null when missing or flag 0).
const ValueSymbol* Reportable(WORD itemId, const BYTE* option) {
    const ValueSymbol* symbol = StgFindValueSymbol(int16_t(itemId), MdlOptionValue(option));
    return symbol && symbol->flag ? symbol : nullptr;
}

// One entry of a buffer of names, zeroed.
LPWSTR NameEntry(LPWSTR names, ULONGLONG width, int index) {
    LPWSTR entry = names + ULONGLONG(index) * width;
    std::fill(entry, entry + width, char16_t(0));
    return entry;
}

int UiCch(ULONGLONG width) { return int(std::min<ULONGLONG>(width, INT_MAX)); }

// The option's resource string with its value text.
void LoadOptionName(SettingsContext* ctx, const BYTE* option, LPWSTR entry, ULONGLONG width) {
    StgLoadUiString(ctx, MdlOptionValue(option), entry, UiCch(width), 1);
}

// A user or custom size slot filled from the custom-size items.
const FreeSizeSlot* SlotOfPaper(SettingsContext* ctx, WORD paper) {
    int slot = PrsPaperToFreeSizeSlot(paper, ctx);
    PrsCustomSizeToSlot(ctx, paper, slot);
    return PrsGetFreeSizeSlot(ctx, slot);
}

// The user-size limits of the ModelRecord in tenths of a millimetre: the minimum
// rounded up, the maximum rounded down, so each stays inside the 1200-dpi limits.
void MetricLimits(LONG min1200, LONG max1200, LONG* min, LONG* max) {
    *min = MdlUnitsToTenthMm(min1200);
    *max = MdlUnitsToTenthMm(max1200);
    if (*max > 0 && LONG(StgTenthMmToDots(DWORD(*max), 1200)) > max1200) --*max;
}

// One custom size extent in tenths of a millimetre: {width, length}.
void CustomExtent(SettingsContext* ctx, bool smallest, LONG out[2]) {
    const ModelRecord* r = RecordOf(ctx);
    LONG limits[2][2];
    MetricLimits(LONG(r->userWidthMin), LONG(r->userWidthMax), &limits[0][0], &limits[0][1]);
    MetricLimits(LONG(r->userLengthMin), LONG(r->userLengthMax), &limits[1][0], &limits[1][1]);
    LONG width = MdlUnitsToTenthMm(LONG(smallest ? r->userWidthMin : r->userWidthMax));
    LONG length = MdlUnitsToTenthMm(LONG(smallest ? r->userLengthMin : r->userLengthMax));
    out[0] = std::clamp(width, limits[0][0], std::max(limits[0][0], limits[0][1]));
    out[1] = std::clamp(length, limits[1][0], std::max(limits[1][0], limits[1][1]));
}

// The value record of a setting's Numeric node; null when it has none.
const BYTE* NumericRecord(SettingsContext* ctx, WORD itemId) {
    const BYTE* node = MdlGetItemNode(itemId, ctx);
    if (!node || MdlKindOf(MdlNodeKindWord(node)) != MDL_KIND_NUMERIC) return nullptr;
    return MdlNodeData(node);
}

// The range of one numeric setting into the outputs that are given; false when one is
// asked for and the setting has no numeric node.
bool RangeOf(SettingsContext* ctx, WORD itemId, LONG* min, LONG* max) {
    if (!min && !max) return true;
    const BYTE* record = NumericRecord(ctx, itemId);
    if (!record) return false;
    if (min) *min = MdlNumericMinimum(record);
    if (max) *max = MdlNumericMaximum(record);
    return true;
}

BOOL RangePair(SettingsContext* ctx, WORD first, WORD second, LONG* min1, LONG* max1, LONG* min2, LONG* max2) {
    if (!min1 && !max1 && !min2 && !max2) return FALSE;
    return RangeOf(ctx, first, min1, max1) && RangeOf(ctx, second, min2, max2);
}

}  // namespace

// ---- Bins ----

int MdlGetBinIds(SettingsContext* ctx, WORD* ids, DWORD) {
    bool all = EveryOptionListed(ctx, EXT_EVENT_BINS_LISTED);
    OptionList list = ListOf(MdlImageSlotNode(ctx, QDV_dmDefaultSource), MDL_KIND_PICK_SLOT);
    if (!list) return -1;
    int n = 0;
    bool complete = ForEachOption(list, [&](const BYTE* option) {
        const ValueSymbol* symbol = Reportable(QDV_dmDefaultSource, option);
        if (!symbol) return false;
        if (all || Enabled(ctx, list, option)) {
            if (ids) ids[n] = WORD(symbol->stored);
            ++n;
        }
        return true;
    });
    return complete && n > 0 ? n : -1;
}

int MdlGetBinNames(SettingsContext* ctx, LPWSTR names, ULONGLONG width, DWORD) {
    bool all = EveryOptionListed(ctx, EXT_EVENT_BINS_LISTED);
    OptionList list = ListOf(MdlImageSlotNode(ctx, QDV_dmDefaultSource), MDL_KIND_PICK_SLOT);
    if (!list) return -1;
    int n = 0;
    ForEachOption(list, [&](const BYTE* option) {
        if (all || Enabled(ctx, list, option)) {
            if (names) LoadOptionName(ctx, option, NameEntry(names, width, n), width);
            ++n;
        }
        return true;
    });
    return n > 0 ? n : -1;
}

// ---- Papers ----

int MdlGetPaperIds(SettingsContext* ctx, WORD* ids, WORD itemId) {
    OptionList list = PaperListOf(ctx, itemId);
    if (!list) return -1;
    bool pages = itemId == QDV_dmPaperSize;
    int n = 0;
    bool complete = ForEachOption(list, [&](const BYTE* option) {
        const ValueSymbol* symbol = pages ? Reportable(itemId, option)
                                          : StgFindValueSymbol(int16_t(itemId), MdlOptionValue(option));
        if (!symbol) return false;
        if (!pages || Enabled(ctx, list, option)) {
            if (ids) ids[n] = WORD(symbol->stored);
            ++n;
        }
        return true;
    });
    return complete && n > 0 ? n : -1;
}

int MdlGetPaperNames(SettingsContext* ctx, LPWSTR names, ULONGLONG width, WORD itemId) {
    OptionList list = PaperListOf(ctx, itemId);
    if (!list) return -1;
    PrsLoadAllFreeSizes(ctx);
    bool pages = itemId == QDV_dmPaperSize;
    int n = 0;
    ForEachOption(list, [&](const BYTE* option) {
        if (pages && !Enabled(ctx, list, option)) return true;
        if (names) {
            LPWSTR entry = NameEntry(names, width, n);
            const ValueSymbol* symbol = StgFindValueSymbol(int16_t(itemId), MdlOptionValue(option));
            const FreeSizeSlot* slot =
                symbol && PrsIsFreeSizePaper(WORD(symbol->stored)) ? SlotOfPaper(ctx, WORD(symbol->stored)) : nullptr;
            if (slot) {
                // The user sizes' names are ANSI text; an entry narrower than the name cuts it.
                ULONGLONG cch = std::min(width, kUserSizeNameCch);
                if (cch) CmnAnsiToWideN(entry, int(cch), slot->displayName, int(strnlen(slot->displayName, 64)));
            } else {
                LoadOptionName(ctx, option, entry, width);
            }
        }
        ++n;
        return true;
    });
    return n > 0 ? n : -1;
}

// Only the page list (item 8) has sizes; any other item has none to report.
int MdlGetPaperSizes(SettingsContext* ctx, LONG* sizes, WORD itemId) {
    if (itemId != QDV_dmPaperSize) return -1;
    OptionList list = PaperListOf(ctx, itemId);
    if (!list) return -1;
    PrsLoadAllFreeSizes(ctx);
    int n = 0;
    ForEachOption(list, [&](const BYTE* option) {
        if (!Enabled(ctx, list, option)) return true;
        if (sizes) {
            const ValueSymbol* symbol = StgFindValueSymbol(int16_t(itemId), MdlOptionValue(option));
            WORD paper = symbol ? WORD(symbol->stored) : 0;
            const FreeSizeSlot* slot =
                PrsIsFreeSizePaper(paper) || paper == kCustomPaper ? SlotOfPaper(ctx, paper) : nullptr;
            sizes[2 * n] = slot ? MdlUnitsToTenthMm(slot->width) : MdlPageWidth(option);
            sizes[2 * n + 1] = slot ? MdlUnitsToTenthMm(slot->length) : MdlPageLength(option);
        }
        ++n;
        return true;
    });
    return n > 0 ? n : -1;
}

int MdlGetOptionValues(SettingsContext* ctx, DWORD* values, WORD itemId) {
    OptionList list = ListOf(MdlGetItemNode(itemId, ctx), MDL_KIND_PICK_ONE);
    if (!list) return -1;
    int n = 0;
    bool complete = ForEachOption(list, [&](const BYTE* option) {
        const ValueSymbol* symbol = Reportable(itemId, option);
        if (!symbol) return false;
        if (Enabled(ctx, list, option)) {
            if (values) values[n] = DWORD(symbol->stored);
            ++n;
        }
        return true;
    });
    return complete && n > 0 ? n : -1;
}

int MdlQueryOptionValues(SettingsContext* ctx, DWORD* values, WORD itemId) {
    return MdlGetOptionValues(ctx, values, itemId);
}

// ---- Resolutions ----

// Mode 1 writes resolution ids. Every answer is a dpi (the options of items 38 and
// 152 store their dpi, a numeric setting holds one, the default resolution is one):
// its id is the table's first row of that dpi.
int MdlEnumResolutions(SettingsContext* ctx, LONG* entries, int mode) {
    bool all = EveryOptionListed(ctx, EXT_EVENT_RESOLUTIONS_LISTED);
    LONG v = LONG(StgGetItemValue(ctx, QDV_qdmDstResolutionW, nullptr));
    int n = 0;
    bool ok = false;
    auto put = [&](LONG x, LONG y, LONG id) {
        if (entries && mode == 1) entries[n] = id;
        if (entries && mode != 1) {
            entries[2 * n] = x;
            entries[2 * n + 1] = y;
        }
        ++n;
    };
    OptionList dpiList = ListOf(MdlGetItemNode(QDV_qdmDstResolutionW, ctx), MDL_KIND_PICK_ONE);
    if (dpiList) {
        ok = ForEachOption(dpiList, [&](const BYTE* option) {
            const ValueSymbol* symbol = Reportable(QDV_qdmDstResolutionW, option);
            if (!symbol) return false;
            if (all || Enabled(ctx, dpiList, option)) {
                LONG s = LONG(symbol->stored);
                put(s, s, MdlResolutionIdFromDpi(WORD(s), WORD(s)));
            }
            return true;
        });
    } else if (MdlGetNodeKind(QDV_qdmDstResolutionW, ctx) == MDL_KIND_NUMERIC && v != 0) {
        OptionList idList = ListOf(MdlGetItemNode(QDV_qdmDstResolutionBoth, ctx), MDL_KIND_PICK_ONE);
        if (idList) {
            LONG previousX = 0, previousY = 0;
            ok = ForEachOption(idList, [&](const BYTE* option) {
                const ValueSymbol* symbol = Reportable(QDV_qdmDstResolutionBoth, option);
                if (!symbol) return false;
                if (!all && !Enabled(ctx, idList, option)) return true;
                // The options of item 152 store their dpi: the table gives the id.
                const WORD dpi = WORD(symbol->stored);
                const ResolutionEntry* row = MdlFindResolution(MdlResolutionIdFromDpi(dpi, dpi));
                if (!row) return false;
                if (mode == 1) {
                    put(row->xDpi, row->yDpi, LONG(row->id));
                } else if (row->xDpi == row->yDpi && row->xDpi != previousX && row->yDpi != previousY) {
                    put(row->xDpi, row->yDpi, LONG(symbol->stored));
                    previousX = row->xDpi;
                    previousY = row->yDpi;
                }
                return true;
            });
        } else if (MdlGetNodeKind(QDV_qdmDstResolutionBoth, ctx) == MDL_KIND_NUMERIC) {
            put(v, v, MdlResolutionIdFromDpi(WORD(v), WORD(v)));
            ok = true;
        }
    }
    if (ok && n > 0) return n;
    LONG d = LONG(RecordOf(ctx)->defaultResolution);
    n = 0;
    put(d, d, MdlResolutionIdFromDpi(WORD(d), WORD(d)));
    return 1;
}

int MdlQueryResolutionIds(SettingsContext* ctx, LONG* ids) { return MdlEnumResolutions(ctx, ids, 1); }

// ---- Single values ----

LONG MdlGetLandscapeAngle(SettingsContext* ctx) { return LONG(RecordOf(ctx)->landscapeAngle); }

LONG MdlGetMaxCopies(SettingsContext* ctx) {
    if (ctx && ctx->itemTable && ctx->itemTable->items && ctx->itemTable->count > kCopiesPosition) {
        WORD id = WORD(ctx->itemTable->items[kCopiesPosition].id);
        const BYTE* record = id ? NumericRecord(ctx, id) : nullptr;
        if (record) return MdlNumericMaximum(record);
    }
    return LONG(RecordOf(ctx)->maxCopies);
}

DWORD MdlGetPaperExtent(SettingsContext* ctx, SHORT* pair, int which) {
    LONG extent[2];
    CustomExtent(ctx, which == kMinExtent, extent);
    if (pair) {
        pair[0] = SHORT(extent[0]);
        pair[1] = SHORT(extent[1]);
    }
    return (DWORD(WORD(extent[1])) << 16) | WORD(extent[0]);
}

DWORD MdlQueryPaperExtent(SettingsContext* ctx, SHORT* pair, int which) { return MdlGetPaperExtent(ctx, pair, which); }

BOOL MdlGetCustomSizeLimit(SettingsContext* ctx, LONG* pair, int flag) {
    LONG extent[2];
    CustomExtent(ctx, flag == 0, extent);
    if (pair) {
        pair[0] = extent[0];
        pair[1] = extent[1];
    }
    return TRUE;
}

BOOL MdlQueryCustomSizeLimit(SettingsContext* ctx, LONG* pair, int flag) {
    return MdlGetCustomSizeLimit(ctx, pair, flag);
}

void MdlGetCustomSizeLimits(SettingsContext* ctx, LONG* min, LONG* max) {
    if (!min || !max) return;
    const ModelRecord* r = RecordOf(ctx);
    min[0] = LONG(r->userWidthMin);
    min[1] = LONG(r->userLengthMin);
    max[0] = LONG(r->userWidthMax);
    max[1] = LONG(r->userLengthMax);
}

LONG MdlGetCustomMinWidth(SettingsContext* ctx) { return LONG(RecordOf(ctx)->userWidthMin); }
LONG MdlGetCustomMinLength(SettingsContext* ctx) { return LONG(RecordOf(ctx)->userLengthMin); }
LONG MdlGetCustomMaxWidth(SettingsContext* ctx) { return LONG(RecordOf(ctx)->userWidthMax); }
LONG MdlGetCustomMaxLength(SettingsContext* ctx) { return LONG(RecordOf(ctx)->userLengthMax); }

BOOL MdlGetScaleRange(SettingsContext* ctx, SHORT* min, SHORT* max) {
    if (!min && !max) return FALSE;
    const BYTE* h = NumericRecord(ctx, 89);
    const BYTE* v = NumericRecord(ctx, 90);
    if (!h || !v) return FALSE;
    if (min) {
        min[0] = SHORT(MdlNumericMinimum(h));
        min[1] = SHORT(MdlNumericMinimum(v));
    }
    if (max) {
        max[0] = SHORT(MdlNumericMaximum(h));
        max[1] = SHORT(MdlNumericMaximum(v));
    }
    return TRUE;
}

BOOL MdlGetBindingMarginRange(SettingsContext* ctx, LONG* min1, LONG* max1, LONG* min2, LONG* max2) {
    return RangePair(ctx, 98, 99, min1, max1, min2, max2);
}

BOOL MdlGetShiftMarginRange(SettingsContext* ctx, LONG* min1, LONG* max1, LONG* min2, LONG* max2) {
    return RangePair(ctx, 96, 97, min1, max1, min2, max2);
}

BOOL MdlGetCreepMarginRange(SettingsContext* ctx, LONG* min1, LONG* max1, LONG* min2, LONG* max2) {
    return RangePair(ctx, 691, 692, min1, max1, min2, max2);
}

BOOL MdlHasDuplexOption(SettingsContext* ctx) { return StgGetItemValue(ctx, QDV_qdmSourceOptionTypeDuplex, nullptr) != 0; }

BOOL MdlIsItemSupported(SettingsContext* ctx, DWORD, WORD itemId) {
    const BYTE* node = MdlGetItemNode(itemId, ctx);
    return node && MdlNodeKindWord(node) != MDL_KIND_TYPE_UNKNOWN;
}

// ---- The resolution table ----

const ResolutionEntry* MdlFindResolution(WORD id) {
    if (id == 0) return nullptr;
    for (const ResolutionEntry* row = StgGetResolutionTable(); row->id; ++row)
        if (row->id == id) return row;
    return nullptr;
}

WORD MdlResolutionIdFromDpi(WORD x, WORD y) {
    if (x == 0 || y == 0) return 0;
    for (const ResolutionEntry* row = StgGetResolutionTable(); row->id; ++row)
        if (row->xDpi == x && row->yDpi == y) return row->id;
    return 0;
}

namespace {

// The id of the first row from row on with that x dpi.
WORD FirstWithXDpi(const ResolutionEntry* row, WORD x) {
    if (x == 0) return 0;
    for (; row->id; ++row)
        if (row->xDpi == x) return row->id;
    return 0;
}

}  // namespace

WORD MdlResolutionIdFromXDpi(WORD x) { return FirstWithXDpi(StgGetResolutionTable(), x); }

WORD MdlNextResolutionIdWithXDpi(WORD x, WORD id) {
    const ResolutionEntry* at = MdlFindResolution(id);
    return at ? FirstWithXDpi(at + 1, x) : 0;
}
