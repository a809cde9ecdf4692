// The answers of the capability table: each row names its answer and the numbers
// the answer reads (data/api_caps_table.tsv); this file binds the names to handlers
// and holds the answers that are one test or one shared list operation.
//
// Answers and their args:
//   one                    1
//   cmdvalues item         the command-table values of the item
//   cmdnames item, set     their names; lister set 0 option codes and names, 1 trays, 2 papers
//   optvalues item         the enabled options of the item
//   optnames item, mode    their names in naming mode 0 or 1
//   papervalues item       the paper ids; papernames item: their names; papersizes item: their sizes
//   extent which           the custom-size extent (4 the minimum), a 16-bit pair
//   customsize max         the custom-size limit (1 the maximum), a 32-bit pair
//   scale max              the scale range (1 the maxima), a 16-bit pair of items 89 and 90
//   range group, item, max one bound in 0.1 mm: group 0 binding (98/99), 1 shift (96/97),
//                          2 creep (691/692) margins; item 0 or 1 of the pair; max 1 or min 0
//   supported item         the model has a node of the item
//   usable item            supported and not disabled; usableshown: and not hidden
//   anyusable items...     one of the items usable
//   usablevalue gate, item 0 unless the gate item is usable, then the item's value
//   nonzero item           the item's value is not 0; itemvalue item: its value
//   level n                the active level is n or higher
//   funcflag mask, level   a bit of the VDLXAPIFunc1 flags, 0 below the level
//   lengthlimit item       the length limit of the item's text; 0 without node
//   cyclemax gate, item    0 unless the gate usable, then the item's maximum (-1 without one)
//   gatedoptions cap, item 0 when the capability answers 0, else the options (-1 turned into 0)
//   gatedcmdvalues cap, item  0 when the capability answers 0, else the command values
//   marginoverlap cap, item   the capability answers 1 and the item is usable
//   folding gate, items...    the gate usable and one of the items non-zero
//   coversort item         0 unless the item is usable, then the sort is selectable
//   colorbound item, max   one bound of the item's numeric record as an unsigned 16-bit number
//   icmvalues item         the item's options while colour matching is offered
//   icmnames item, mode    their names in naming mode 0 or 1
#include <cstring>

#include "settingsapi/api_caps_internal.h"

namespace {

const ApiCapsRow& Row(DWORD id) { return *ApiCapsFindRow(id); }
int32_t Arg(DWORD id, int i) { return Row(id).args[i]; }
WORD ItemArg(DWORD id, int i) { return WORD(Arg(id, i)); }
LONG Flag(bool on) { return on ? 1 : 0; }
LONG Value(SettingsContext* ctx, WORD item) { return LONG(StgGetItemValue(ctx, item, nullptr)); }
bool Usable(SettingsContext* ctx, WORD item) { return ApiIsOptionUsable(ctx, item, 0, 1) != FALSE; }

// ---- Listers of model codes and names ----

int OptionCodes(SettingsContext* ctx, WORD* codes, WORD item) { return ApiListOptionCodes(ctx, codes, item, 0); }
int OptionNames(SettingsContext* ctx, LPWSTR names, ULONGLONG width, WORD item) {
    return ApiListOptionNames(ctx, names, width, item, 0);
}
int BinCodes(SettingsContext* ctx, WORD* codes, WORD item) { return MdlGetBinIds(ctx, codes, item); }
int BinNames(SettingsContext* ctx, LPWSTR names, ULONGLONG width, WORD item) {
    return MdlGetBinNames(ctx, names, width, item);
}
struct ListerSet {
    ApiCapsCodeLister codes;
    ApiCapsNameLister names;
};
constexpr ListerSet kListers[] = {{OptionCodes, OptionNames}, {BinCodes, BinNames}, {MdlGetPaperIds, MdlGetPaperNames}};

// ---- Answers ----

LONG CommandValues(SettingsContext* ctx, DWORD id, void* buffer) {
    return ApiCapsCommandValues(ctx, id, static_cast<LONG*>(buffer), ItemArg(id, 0));
}

LONG CommandNames(SettingsContext* ctx, DWORD id, void* buffer) {
    const int set = Arg(id, 1);
    if (set < 0 || set >= int(sizeof kListers / sizeof kListers[0])) return -1;
    return ApiCapsCommandNames(ctx, id, static_cast<LPSTR>(buffer), ItemArg(id, 0), Row(id).slotWidth,
                               kListers[set].codes, kListers[set].names);
}

LONG OptionValues(SettingsContext* ctx, DWORD id, void* buffer) {
    return ApiCapsOptionValues(ctx, id, static_cast<LONG*>(buffer), ItemArg(id, 0));
}

LONG OptionNamesAnswer(SettingsContext* ctx, DWORD id, void* buffer) {
    return ApiCapsOptionNames(ctx, id, static_cast<LPSTR>(buffer), ItemArg(id, 0), Row(id).slotWidth, Arg(id, 1));
}

LONG PaperValues(SettingsContext* ctx, DWORD id, void* buffer) {
    return ApiCapsWidenCodes(ctx, id, static_cast<LONG*>(buffer), ItemArg(id, 0), MdlGetPaperIds);
}

LONG PaperNames(SettingsContext* ctx, DWORD id, void* buffer) {
    return ApiCapsNarrowNames(ctx, id, static_cast<LPSTR>(buffer), Row(id).slotWidth, ItemArg(id, 0),
                              MdlGetPaperNames);
}

LONG PaperSizes(SettingsContext* ctx, DWORD id, void* buffer) {
    return MdlGetPaperSizes(ctx, static_cast<LONG*>(buffer), ItemArg(id, 0));
}

LONG Extent(SettingsContext* ctx, DWORD id, void* buffer) {
    return LONG(MdlQueryPaperExtent(ctx, static_cast<SHORT*>(buffer), Arg(id, 0)));
}

LONG CustomSize(SettingsContext* ctx, DWORD id, void* buffer) {
    return MdlQueryCustomSizeLimit(ctx, static_cast<LONG*>(buffer), Arg(id, 0));
}

LONG Scale(SettingsContext* ctx, DWORD id, void* buffer) {
    SHORT minima[2] = {}, maxima[2] = {};
    if (!MdlGetScaleRange(ctx, minima, maxima)) return -1;
    const SHORT* pair = Arg(id, 0) ? maxima : minima;
    if (buffer) memcpy(buffer, pair, sizeof minima);
    return LONG((DWORD(WORD(pair[1])) << 16) | WORD(pair[0]));
}

LONG Range(SettingsContext* ctx, DWORD id, void*) {
    using RangeOperation = BOOL (*)(SettingsContext*, LONG*, LONG*, LONG*, LONG*);
    constexpr RangeOperation kOperations[] = {MdlGetBindingMarginRange, MdlGetShiftMarginRange,
                                              MdlGetCreepMarginRange};
    const int group = Arg(id, 0);
    if (group < 0 || group > 2) return -1;
    // Only the one bound is asked for.
    LONG bound = 0;
    LONG* outs[4] = {};
    outs[Arg(id, 1) * 2 + (Arg(id, 2) ? 1 : 0)] = &bound;
    if (!kOperations[group](ctx, outs[0], outs[1], outs[2], outs[3])) return -1;
    return LONG(StgDotsToUserUnits(1, bound, 1200));
}

LONG ShiftMargin(SettingsContext* ctx, DWORD, void*) {
    LONG maximum = 0;
    return Flag(MdlGetShiftMarginRange(ctx, nullptr, nullptr, nullptr, &maximum));
}

LONG Landscape(SettingsContext* ctx, DWORD, void*) { return Flag(MdlGetLandscapeAngle(ctx) != 0); }
LONG MaxCopies(SettingsContext* ctx, DWORD, void*) { return MdlGetMaxCopies(ctx); }
LONG Resolutions(SettingsContext* ctx, DWORD, void* buffer) {
    return MdlQueryResolutionIds(ctx, static_cast<LONG*>(buffer));
}

LONG Supported(SettingsContext* ctx, DWORD id, void*) { return Flag(MdlIsItemSupported(ctx, 0, ItemArg(id, 0))); }
LONG UsableAnswer(SettingsContext* ctx, DWORD id, void*) { return Flag(Usable(ctx, ItemArg(id, 0))); }
LONG UsableShown(SettingsContext* ctx, DWORD id, void*) {
    return Flag(ApiIsOptionUsable(ctx, ItemArg(id, 0), 0, 3) != FALSE);
}

LONG AnyUsable(SettingsContext* ctx, DWORD id, void*) {
    for (int i = 0; i < Row(id).argCount; ++i) {
        if (Usable(ctx, ItemArg(id, i))) return 1;
    }
    return 0;
}

LONG UsableValue(SettingsContext* ctx, DWORD id, void*) {
    return Usable(ctx, ItemArg(id, 0)) ? Value(ctx, ItemArg(id, 1)) : 0;
}

LONG NonZero(SettingsContext* ctx, DWORD id, void*) { return Flag(Value(ctx, ItemArg(id, 0)) != 0); }
LONG ItemValue(SettingsContext* ctx, DWORD id, void*) { return Value(ctx, ItemArg(id, 0)); }
LONG Level(SettingsContext*, DWORD id, void*) { return Flag(ApiGetActiveLevel() >= Arg(id, 0)); }

LONG FuncFlag(SettingsContext* ctx, DWORD id, void*) {
    if (ApiGetActiveLevel() < Arg(id, 1)) return 0;
    return Flag(ApiHasFuncFlags(ctx, DWORD(Arg(id, 0))) != FALSE);
}

LONG JobBinder(SettingsContext* ctx, DWORD, void*) { return Flag(CmnIsZavudoziRozInstalled(2, ctx) == 1); }

LONG LengthLimit(SettingsContext* ctx, DWORD id, void*) {
    const BYTE* node = ApiFindItemNode(ItemArg(id, 0), ctx);
    const BYTE* value = node ? MdlNodeData(node) : nullptr;
    return value ? LONG(MdlGet<WORD>(value, offsetof(StringValue, number1))) : 0;
}

LONG CycleMax(SettingsContext* ctx, DWORD id, void*) {
    if (!Usable(ctx, ItemArg(id, 0))) return 0;
    const BYTE* value = MdlGetNodeData(ItemArg(id, 1), ctx, nullptr);
    return value ? MdlNumericMaximum(value) : -1;
}

LONG GatedOptions(SettingsContext* ctx, DWORD id, void* buffer) {
    if (ApiCapsAsk(ctx, DWORD(Arg(id, 0)), nullptr) == 0) return 0;
    const LONG n = MdlQueryOptionValues(ctx, static_cast<DWORD*>(buffer), ItemArg(id, 1));
    return n == -1 ? 0 : n;
}

LONG GatedCommandValues(SettingsContext* ctx, DWORD id, void* buffer) {
    if (ApiCapsAsk(ctx, DWORD(Arg(id, 0)), nullptr) == 0) return 0;
    return ApiCapsCommandValues(ctx, id, static_cast<LONG*>(buffer), ItemArg(id, 1));
}

LONG MarginOverlap(SettingsContext* ctx, DWORD id, void*) {
    return Flag(ApiCapsAsk(ctx, DWORD(Arg(id, 0)), nullptr) == 1 && Usable(ctx, ItemArg(id, 1)));
}

LONG Folding(SettingsContext* ctx, DWORD id, void*) {
    if (!Usable(ctx, ItemArg(id, 0))) return 0;
    for (int i = 1; i < Row(id).argCount; ++i) {
        if (Value(ctx, ItemArg(id, i)) != 0) return 1;
    }
    return 0;
}

LONG CoverSort(SettingsContext* ctx, DWORD id, void*) {
    return Usable(ctx, ItemArg(id, 0)) ? Flag(StgIsSortSelectable(ctx) != 0) : 0;
}

LONG Duplex(SettingsContext* ctx, DWORD, void*) {
    if (StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && CndIsDuplexLocked(ctx)) return 1;
    return Flag(MdlHasDuplexOption(ctx));
}

// The emulation list is not offered for model variant 1.
LONG Emulation(SettingsContext* ctx, DWORD id, void* buffer) {
    if (ctx->modelRecord && ctx->modelRecord->modelVariant == 1) {
        ApiSetLastError(ctx, API_ERROR_MODEL_VARIANT);
        return -1;
    }
    return MdlQueryOptionValues(ctx, static_cast<DWORD*>(buffer), ItemArg(id, 0));
}

LONG PresetValues(SettingsContext* ctx, DWORD, void* buffer) {
    const int n = PrsGetPresetCount(ctx);
    auto* values = static_cast<LONG*>(buffer);
    for (int i = 0; values && i < n; ++i) values[i] = i + 1;
    return n < 0 ? 0 : n;
}

struct AnswerBinding {
    const char* answer;
    CapsHandler handler;
};
constexpr AnswerBinding kBindings[] = {
    {"one", ApiCapsAlwaysOne},
    {"cmdvalues", CommandValues},
    {"cmdnames", CommandNames},
    {"optvalues", OptionValues},
    {"optnames", OptionNamesAnswer},
    {"papervalues", PaperValues},
    {"papernames", PaperNames},
    {"papersizes", PaperSizes},
    {"extent", Extent},
    {"customsize", CustomSize},
    {"scale", Scale},
    {"range", Range},
    {"shiftmargin", ShiftMargin},
    {"landscape", Landscape},
    {"maxcopies", MaxCopies},
    {"resolutions", Resolutions},
    {"supported", Supported},
    {"usable", UsableAnswer},
    {"usableshown", UsableShown},
    {"anyusable", AnyUsable},
    {"usablevalue", UsableValue},
    {"nonzero", NonZero},
    {"itemvalue", ItemValue},
    {"level", Level},
    {"funcflag", FuncFlag},
    {"jobbinder", JobBinder},
    {"lengthlimit", LengthLimit},
    {"cyclemax", CycleMax},
    {"gatedoptions", GatedOptions},
    {"gatedcmdvalues", GatedCommandValues},
    {"marginoverlap", MarginOverlap},
    {"folding", Folding},
    {"coversort", CoverSort},
    {"duplex", Duplex},
    {"emulation", Emulation},
    {"presetvalues", PresetValues},
    {"color", ApiCapsColor},
    {"printmethods", ApiCapsPrintMethods},
    {"scaleselectable", ApiCapsScaleSelectable},
    {"marksheet", ApiCapsMarkSheet},
    {"watermarkkinds", ApiCapsWatermarkKinds},
    {"watermarkvalues", ApiCapsWatermarkValues},
    {"watermarknames", ApiCapsWatermarkNames},
    {"markpapers", ApiCapsMarkPapers},
    {"foldvalues", ApiCapsFoldValues},
    {"twoplanevalues", ApiCapsTwoPlaneValues},
    {"authentication", ApiCapsAuthentication},
    {"authvalues", ApiCapsAuthenticationValues},
    {"presetnames", ApiCapsPresetNames},
    {"loadshare", ApiCapsLoadShareValues},
    {"duplextypes", ApiCapsDuplexTypes},
    {"duplexoptions", ApiCapsDuplexOptions},
    {"nuptypes", ApiCapsNupTypes},
    {"nupoptions", ApiCapsNupOptions},
    {"colormodes", ApiCapsColorModes},
    {"colorbound", ApiCapsColorBound},
    {"usermacros", ApiCapsUserMacros},
    {"usermacronames", ApiCapsUserMacroNames},
    {"tonersave", ApiCapsTonerSave},
    {"tonersavevalues", ApiCapsTonerSaveValues},
    {"colormatching", ApiCapsColorMatching},
    {"icmvalues", ApiCapsIcmValues},
    {"icmnames", ApiCapsIcmNames},
    {"matchingmodes", ApiCapsMatchingModes},
    {"matchingmodenames", ApiCapsMatchingModeNames},
};

}  // namespace

const ApiCapsRow* ApiCapsFindRow(DWORD id) {
    int count = 0;
    const ApiCapsRow* rows = TblApiCapsRows(&count);
    int at = -1;
    if (id >= 1 && id <= 127) at = int(id) - 1;
    else if (id >= 257 && id <= 282) at = 127 + int(id) - 257;
    else if (id == API_CAPS_EXTRA_ID) at = count - 1;
    return at >= 0 && at < count && rows[at].id == id ? &rows[at] : nullptr;
}

CapsHandler ApiCapsHandlerFor(const ApiCapsRow* row) {
    if (!row || !row->answer) return nullptr;
    for (const AnswerBinding& b : kBindings) {
        if (strcmp(b.answer, row->answer) == 0) return b.handler;
    }
    return nullptr;
}

LONG ApiCapsAsk(SettingsContext* ctx, DWORD id, void* buffer) {
    const ApiCapsRow* row = ApiCapsFindRow(id);
    CapsHandler handler = ApiCapsHandlerFor(row);
    return handler ? handler(ctx, id, buffer) : 0;
}
