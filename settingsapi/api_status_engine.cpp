// The status engine of the driver API: a set runs the gates, the snapshot, the id's
// set handler, the propagation to dependent items with the changed-status set, the
// verify handler, and commits or rolls back; a get fills the caller's record at the
// version asked for.
#include <cstring>
#include <initializer_list>

#include "settingsapi/api.h"
#include "settingsapi/api_status_internal.h"
#include "common/settings/dm_public_fields.h"
#include "common/settings/dm_validate.h"
#include "common/settings/stg_rules.h"
#include "data/item_ids.h"

namespace {

using apistatus::Item;
using apistatus::Refuse;

constexpr DWORD kNoPreset = 255;
constexpr DWORD kCustomPaper = 256;
constexpr int kCapsShiftMargin = 34;
constexpr int kCapsSeparation = 76;
constexpr int kCapsUserMacro = 270;
constexpr long kStatusPaperSize = 7;
constexpr long kFirstRangeRows = 79;     // status ids 1-79
constexpr long kSecondRangeBase = 257;   // status ids 257 up to API_STATUS_ROWS

template <size_t N>
bool In(long id, const long (&ids)[N]) {
    for (long v : ids) {
        if (v == id) return true;
    }
    return false;
}

// The capability answer as the engine asks it (no buffer), at the handle's printer.
LONG AskCaps(SettingsContext* ctx, long id) { return ApiQueryCapability(ctx, id, nullptr); }

// Runs the rule actions of every node of an item, in node-list order.
void RunItem(SettingsContext* ctx, WORD item) {
    if (!ctx->model) return;
    for (const BYTE* n = reinterpret_cast<const BYTE*>(MdlImageHeader(ctx->model)->firstNode); n; n = MdlNodeNext(n)) {
        if (MdlNodeItemId(n) == item) MdlRunNodeActions(n, ctx);
    }
}

// One pass over the node list running the nodes of any of the items.
void RunItemsInOnePass(SettingsContext* ctx, const WORD* items, int count) {
    if (!ctx->model) return;
    for (const BYTE* n = reinterpret_cast<const BYTE*>(MdlImageHeader(ctx->model)->firstNode); n; n = MdlNodeNext(n)) {
        const WORD item = MdlNodeItemId(n);
        for (int i = 0; i < count; ++i) {
            if (items[i] == item) {
                MdlRunNodeActions(n, ctx);
                break;
            }
        }
    }
}

// The node a disabled or hidden test looks at for an item.
bool NodeDisabledOrHidden(SettingsContext* ctx, WORD item) {
    const BYTE* node = ApiFindItemNode(item, ctx);
    return node && (MdlIsOptionDisabled(node, 0, ctx) == 1 || MdlIsOptionHidden(node, 0, ctx) == 1);
}

// ---- The chapter array ----

struct ChapterCopy {
    ChapterEntry* entries = nullptr;
    int32_t count = 0;
    ~ChapterCopy() { StgFree(entries); }
};

// A copy of the first n entries (at most those the array holds); false without memory.
bool CopyChapters(SettingsContext* ctx, int64_t n, ChapterCopy* copy) {
    SettingsState* state = ctx->state;
    if (n < 1) n = 1;
    copy->entries = static_cast<ChapterEntry*>(StgAllocZero(DWORD(n * sizeof(ChapterEntry))));
    if (!copy->entries) return false;
    copy->count = int32_t(n);
    if (state->chapters) {
        const int64_t have = state->chapterCount < n ? state->chapterCount : n;
        if (have > 0) memcpy(copy->entries, state->chapters, size_t(have) * sizeof(ChapterEntry));
    }
    return true;
}

void RestoreChapters(SettingsContext* ctx, const ChapterCopy& copy) {
    SettingsState* state = ctx->state;
    if (!state->chapters || !copy.entries) return;
    const int32_t n = state->chapterCount < copy.count ? state->chapterCount : copy.count;
    if (n > 0) memcpy(state->chapters, copy.entries, size_t(n) * sizeof(ChapterEntry));
}

// ---- The changed-status set ----

bool IsTextType(uint32_t type) {
    return type == IVT_ANSI || type == IVT_WIDE || type == IVT_BYTES || type == IVT_ANSI_TEXT ||
           type == IVT_WIDE_TEXT || type == IVT_BYTE_BLOCK || (type >= IVT_INI_WIDE && type <= IVT_INI_WIDE2);
}

bool IsWideType(uint32_t type) {
    return type == IVT_WIDE || type == IVT_WIDE_TEXT || type == IVT_INI_WIDE || type == IVT_INI_WIDE2;
}

// Text items compare as text up to their terminators; 0 when either value is missing.
bool TextDiffers(SettingsContext* ctx, const ItemDescriptor* item) {
    const BYTE* now = StgItemAddress(ctx, item);
    const BYTE* before = StgBaselineItemAddress(ctx, item);
    if (!now || !before) return false;
    const uint32_t type = STG_TYPE_VALUE(item->typeWord);
    const uint32_t length = STG_TYPE_LENGTH(item->typeWord);
    if (type == IVT_BYTES || type == IVT_BYTE_BLOCK) return memcmp(now, before, length) != 0;
    const uint32_t unit = IsWideType(type) ? 2 : 1;
    for (uint32_t i = 0; i + unit <= length; i += unit) {
        if (memcmp(now + i, before + i, unit) != 0) return true;
        if (now[i] == 0 && (unit == 1 || now[i + 1] == 0)) return false;
    }
    return false;
}

bool ItemChanged(SettingsContext* ctx, WORD id) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    if (!item) return false;
    if (IsTextType(STG_TYPE_VALUE(item->typeWord))) return TextDiffers(ctx, item);
    return StgReadBaselineItem(ctx, item) != StgReadItem(ctx, item);
}

bool IsTextItemCountingAtOnce(WORD id) {
    return id == 202 || id == 204 || id == 205 || id == 206 || id == 207 || id == 208 || id == 953;
}

// Whether a changed watched item counts, by the switch row and the availability the
// item had before the set (entry of the watched item at position slot).
bool ChangeCounts(SettingsContext* ctx, const StatusRecord& s, int slot, WORD item) {
    const ApiStatusSwitchRow* row = nullptr;
    const WORD switchItem = ApiFindSwitchItem(long(s.id), &row);
    if (row) {
        if ((row->flags & 1) && NodeDisabledOrHidden(ctx, switchItem)) return false;
        if ((row->flags & 2) && Item(ctx, switchItem) == 0 && (item == 122 || item == 124)) return false;
    }
    const BYTE* node = ApiFindItemNode(item, ctx);
    const ApiHandleRecord* rec = ctx->state->apiHandle;
    if (!node || !rec || !rec->availability || s.id < 1 || s.id > API_STATUS_ROWS) return true;
    if (MdlIsOptionDisabled(node, 0, ctx) == 1) return false;
    const AvailabilityEntry& was = rec->availability->rows[s.id - 1][slot];
    return MdlIsOptionHidden(node, 0, ctx) != 1 || !was.hidden;
}

// Whether one watched item of another status marks it changed.
bool WatchedItemMarks(SettingsContext* ctx, const StatusRecord& s, int slot, WORD item) {
    if (s.id == 7 && (item == QDV_dmPaperWidth || item == QDV_dmPaperLength)) {
        const DEVMODEW* dm = reinterpret_cast<const DEVMODEW*>(DmGetContextDevmode(ctx));
        const DWORD both = DM_PAPERLENGTH | DM_PAPERWIDTH;
        if (!dm || !dm->dmPaperLength || !dm->dmPaperWidth || (dm->dmFields & both) != both) return false;
        return ItemChanged(ctx, item);
    }
    if (s.id == 11) {
        const uint64_t scaleType = Item(ctx, 87);
        if (item == 90 && scaleType <= 2) return false;
        if (item == 89 && scaleType == 2) return ItemChanged(ctx, item);
    }
    if (s.id == 34) {
        const int kind = ApiGetResolutionKind(ctx);
        if (kind == -1 || (kind == 0 && item == 152) || (kind != 0 && item == 38)) return false;
    }
    if (s.id == 265 || s.id == 268) return ItemChanged(ctx, item);
    if (!ItemChanged(ctx, item)) return false;
    if (IsTextItemCountingAtOnce(item)) return true;
    return ChangeCounts(ctx, s, slot, item);
}

bool StatusMarkedByItems(SettingsContext* ctx, const StatusRecord& s) {
    const bool variants = s.id == 39 || s.id == 40 || s.id == 41 || s.id == 42 || s.id == 43 || s.id == 46 ||
                          s.id == 267 || s.id == 269;
    const bool belowTen = ApiGetActiveLevel() < 10;
    for (int slot = 0; slot < API_WATCHED_PER_STATUS && s.watched[slot]; ++slot) {
        const WORD item = s.watched[slot];
        if (belowTen && (item == QDV_qdmExtOutput2SeparationSheet || item == QDV_qdmSeparationSheetCycle)) continue;
        if (s.id == 18 && item == QDV_qdmFuncSelectMargin) {
            // Nothing of the margin counts while its switch stayed as it was.
            if (!ItemChanged(ctx, QDV_qdmFuncSelectMargin)) return false;
            continue;
        }
        if (WatchedItemMarks(ctx, s, slot, item)) return true;
        if (!variants) continue;
        for (int kind = 0; kind < 3; ++kind) {
            const WORD variant = ApiMapVariantItem(ctx, item, kind);
            if (variant != item && WatchedItemMarks(ctx, s, slot, variant)) return true;
        }
    }
    return false;
}

bool PairIn(uint64_t now, DWORD value, const DWORD (*pairs)[2], size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (pairs[i][0] == now && pairs[i][1] == value) return true;
    }
    return false;
}

// The bit of the status being set, by its own rules.
void MarkOwnStatus(SettingsContext* ctx, const StatusRecord& s, const void* record, BYTE* changed, DWORD size) {
    const DWORD value = ApiRecordU32(record, 4);
    static const DWORD kNup[][2] = {{1, 3},     {3, 1},     {3, 2},     {129, 130},
                                    {130, 129}, {161, 163}, {163, 161}, {163, 162}};
    static const DWORD kDuplex[][2] = {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}};
    bool own = false;
    switch (s.id) {
    case 14: own = PairIn(Item(ctx, QDV_qdmNUPType), value, kNup, sizeof kNup / sizeof kNup[0]); break;
    case 15: own = PairIn(Item(ctx, QDV_qdmDuplexType), value, kDuplex, sizeof kDuplex / sizeof kDuplex[0]); break;
    case 19: {
        const LONG caps = AskCaps(ctx, kCapsSeparation);
        own = caps != -1 && caps != 0 && Item(ctx, QDV_qdmExtOutput2SeparationSheet) != 0 &&
              ApiRecordU32(record, 12) != Item(ctx, QDV_qdmSeparationSheetCycle);
        break;
    }
    case 67: own = value != Item(ctx, QDV_qdmFuncSelectChapter); break;
    case 28:
        own = ApiGetActiveLevel() >= 14 && ItemChanged(ctx, QDV_qdmRotationMode) &&
              (ItemChanged(ctx, QDV_qdmNupLayout) || ItemChanged(ctx, QDV_qdmBookLayout));
        break;
    case 66:
        if (ItemChanged(ctx, QDV_qdmExtOutput2ReverseCoverOutside)) {
            if (ApiIsOptionUsable(ctx, 66, 0, 3))
                ApiAddIdToSet(changed, size, 64);
            else if (ApiIsOptionUsable(ctx, 70, 0, 3))
                ApiAddIdToSet(changed, size, 65);
        }
        break;
    default: break;
    }
    if (own) ApiAddIdToSet(changed, size, long(s.id));
}

// Each status id whose changes a set tracks: 1 up to the first range's limit (79 at
// most) and 257 up to the second range's.
template <class Visit>
void ForEachTrackedStatus(Visit visit) {
    long first = ApiGetStatusLimit(0);
    if (first > kFirstRangeRows) first = kFirstRangeRows;
    for (long id = 1; id <= first; ++id) visit(id);
    for (long id = kSecondRangeBase; id <= ApiGetStatusLimit(1); ++id) visit(id);
}

void ComputeChangedSet(SettingsContext* ctx, const StatusRecord& status, const void* record, BYTE* changed,
                       const ChapterCopy& chapters) {
    const DWORD size = ApiGetIdSetSize();
    memset(changed, 0, size);
    auto visit = [&](long id) {
        const StatusRecord* s = ApiFindStatusRecord(id);
        if (!s || !s->on) return;
        if (s == &status) {
            MarkOwnStatus(ctx, *s, record, changed, size);
            const ChapterEntry* now = ctx->state->chapters;
            const bool inRange = now && chapters.entries && Item(ctx, QDV_wdmChapterNum) < uint64_t(chapters.count) &&
                                 Item(ctx, QDV_wdmChapterNum) < uint64_t(ctx->state->chapterCount);
            const bool differ = inRange && ExtCompareChapterLists(ctx, chapters.entries, now) != 0;
            if (differ) ApiAddIdToSet(changed, size, 67);
            if (differ || s->id == 67) StgSaveWorkItems(ctx);
            return;
        }
        if (StatusMarkedByItems(ctx, *s)) ApiAddIdToSet(changed, size, id);
    };
    ForEachTrackedStatus(visit);
}

// ---- The dependent rules of a status ----

void RunDependentRules(SettingsContext* ctx, long id, const void* record) {
    switch (id) {
    case 3:
        StgSetItemValue(ctx, QDV_wdmUIStart, 1);
        RunItem(ctx, 54);
        StgSetItemValue(ctx, QDV_wdmUIStart, 0);
        break;
    case 10: {
        struct MethodFlag {
            DWORD method, flags;
            WORD item;
        };
        static const MethodFlag kRules[] = {
            {0, 0x1, 202},    {1, 0x1, 202},    {1, 0x82, 207},   {2, 0x1, 202},   {3, 0x1, 202},
            {3, 0x104, 208},  {3, 0x8, 204},    {3, 0x10, 206},   {5, 0x20, 205},  {7, 0x40, 953},
            {8, 0x1, 202},    {8, 0x200, 206},  {9, 0x1, 202},    {9, 0x400, 206}, {9, 0x800, 208},
            {9, 0x4000, 607}, {10, 0x1, 202},   {10, 0x1000, 206}, {10, 0x2000, 208}, {10, 0x4000, 607},
        };
        const DWORD method = ApiRecordU32(record, 4), flags = ApiRecordU32(record, 8);
        for (const MethodFlag& r : kRules) {
            if (r.method == method && (flags & r.flags)) RunItem(ctx, r.item);
        }
        break;
    }
    case 11: {
        RunItem(ctx, 87);
        const uint64_t type = Item(ctx, 87);
        if (type == 1 || type == 3) {
            if (type == 3) RunItem(ctx, 90);
            RunItem(ctx, 89);
        }
        break;
    }
    case 14: RunItem(ctx, 91); RunItem(ctx, 92); break;
    case 15: RunItem(ctx, 94); break;
    case 19: RunItem(ctx, 119); break;
    case 20: RunItem(ctx, 121); break;
    case 21: RunItem(ctx, 120); break;
    case 35: RunItem(ctx, 145); RunItem(ctx, 146); RunItem(ctx, 147); break;
    case 51: RunItem(ctx, 511); break;
    case 79: {
        static const WORD kFolding[] = {544, 545, 693, 694, 695, 696};
        RunItemsInOnePass(ctx, kFolding, int(sizeof kFolding / sizeof kFolding[0]));
        break;
    }
    case 262:
        StgSetItemValue(ctx, QDV_wdmCtrlWorkPrompt, 1);
        for (WORD item : {WORD(176), WORD(177), WORD(178), WORD(179)}) RunItem(ctx, item);
        StgSetItemValue(ctx, QDV_wdmCtrlWorkPrompt, 0);
        break;
    default: break;
    }
}

// ---- The gates before the set handler ----

// 0 when the set may go on, else the code that refuses it.
DWORD GateCode(SettingsContext* ctx, const StatusRecord& s, const void* record) {
    const long id = long(s.id);
    static const long kNeedMain[] = {5, 35, 39, 42, 43, 46, 48, 51, 79};
    if (In(id, kNeedMain) && !ApiIsItemAvailable(ctx, WORD(s.mainItem))) return API_ERROR_UNSUPPORTED;
    if (((id >= 29 && id <= 33) || (id >= 76 && id <= 78)) && ApiIsTerminalServerSession(ctx))
        return API_ERROR_TERMINAL_SERVER;
    static const long kMacro[] = {34, 35, 38, 39, 40, 41, 42, 43, 46, 49, 257, 265, 266, 267, 268, 269};
    if (In(id, kMacro)) {
        const LONG caps = AskCaps(ctx, kCapsUserMacro);
        if (caps != -1 && caps != 0 && !ApiIsUserMacroColour(ctx)) return API_ERROR_USER_MACRO;
    }
    if ((id == 70 || id == 71) && ApiGetActiveLevel() < 15) return API_ERROR_UNSUPPORTED;
    const BYTE* node = s.mainItem ? ApiFindItemNode(WORD(s.mainItem), ctx) : nullptr;
    if (!node) return 0;
    const bool disabled = MdlIsOptionDisabled(node, 0, ctx) == 1;
    const bool hidden = MdlIsOptionHidden(node, 0, ctx) == 1;
    if (!disabled && !hidden) return 0;
    if (id == 19 && hidden) {
        if (ApiRecordU32(record, 28) == 0) return API_ERROR_REFUSED;
        return NodeDisabledOrHidden(ctx, 119) ? API_ERROR_REFUSED : 0;
    }
    if (id == 28 && hidden) return 0;
    if (id >= 265 && id <= 269) return 0;
    if (StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) &&
        ((id == 15 && CndIsDuplexLocked(ctx)) || (id == 14 && CndIsNupKindLocked(ctx))))
        return 0;
    return API_ERROR_REFUSED;
}

}  // namespace

void ApiRunItemActions(SettingsContext* ctx, WORD item) { RunItem(ctx, item); }

// ---- Support routines of the engine ----

WORD ApiFindSwitchItem(long id, const ApiStatusSwitchRow** row) {
    int n = 0;
    const ApiStatusSwitchRow* rows = TblApiStatusSwitchRows(&n);
    for (int i = 0; i < n; ++i) {
        if (rows[i].status == id) {
            if (row) *row = &rows[i];
            return rows[i].item;
        }
    }
    if (row) *row = nullptr;
    return 0;
}

LONG ApiUserUnitsToTenthMm(SettingsContext* ctx, LONG value) {
    if (StgIsMetricUnit(ctx) || value <= 0) return value;
    const DWORD tenthMm = StgHundredthInchToTenthMm(DWORD(value));
    return tenthMm > 0x7fffffffu ? LONG(0x7fffffff) : LONG(tenthMm);
}

LONG ApiTenthMmToUserUnits(SettingsContext* ctx, LONG value) {
    if (StgIsMetricUnit(ctx) || value <= 0) return value;
    return LONG(StgTenthMmToHundredthInch(DWORD(value)));
}

void ApiSetCustomPaper(SettingsContext* ctx, const void* record) {
    DEVMODEW* dm = ctx && record ? reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx)) : nullptr;
    if (!dm) return;
    StgSetItemValue(ctx, QDV_dmPaperSize, ApiRecordU32(record, 4));
    // A size the DEVMODE's fields cannot hold stays marked by item 85 with the fields
    // as the set handler left them.
    if (Item(ctx, QDV_qdmFuncSelectFreeShortOver) == 1) return;
    dm->dmPaperWidth = SHORT(ApiUserUnitsToTenthMm(ctx, LONG(ApiRecordU32(record, 8))));
    dm->dmPaperLength = SHORT(ApiUserUnitsToTenthMm(ctx, LONG(ApiRecordU32(record, 12))));
    dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DWORD(DM_PAPERSIZE);
}

void ApiBeginChangeTracking(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    if (ctx->state->baseline) {
        StgFreeBaselineCopies(ctx);
        StgCaptureBaseline(ctx);
    }
    ApiHandleRecord* rec = ctx->state->apiHandle;
    if (!rec || !rec->availability) return;
    // Rows are written (below) and read (ChangeCounts) only for the ids that
    // ApiFindStatusRecord answers, 1-79 and 257-269: the rows between are never
    // touched and stay as the handle allocated them, zero.
    AvailabilityEntry (*rows)[API_WATCHED_PER_STATUS] = rec->availability->rows;
    memset(rows[0], 0, kFirstRangeRows * sizeof rows[0]);
    memset(rows[kSecondRangeBase - 1], 0, (API_STATUS_ROWS - (kSecondRangeBase - 1)) * sizeof rows[0]);
    auto capture = [&](long id) {
        const StatusRecord* s = ApiFindStatusRecord(id);
        if (!s || !s->on || id > API_STATUS_ROWS) return;
        for (int slot = 0; slot < API_WATCHED_PER_STATUS && s->watched[slot]; ++slot) {
            const BYTE* node = ApiFindItemNode(s->watched[slot], ctx);
            if (!node) continue;
            AvailabilityEntry& e = rec->availability->rows[id - 1][slot];
            e.disabled = MdlIsOptionDisabled(node, 0, ctx) == 1;
            e.hidden = MdlIsOptionHidden(node, 0, ctx) == 1;
        }
    };
    ForEachTrackedStatus(capture);
}

void ApiPropagateStatusChange(SettingsContext* ctx, const StatusRecord* status, const void* record, BYTE* changed) {
    if (!ctx || !ctx->state || !ctx->state->baseline || !status) return;
    const bool uiMode = Item(ctx, QDV_qdmUIModeChange) == 1;
    if (uiMode) StgSetItemValue(ctx, QDV_qdmUIModeChange, 0);
    ChapterCopy chapters;
    if (CopyChapters(ctx, int64_t(Item(ctx, QDV_wdmChapterNum)) + 1, &chapters)) {
        if (status->mainItem) RunItem(ctx, WORD(status->mainItem));
        RunDependentRules(ctx, long(status->id), record);
        uint64_t width = 0, length = 0;
        const bool custom = Item(ctx, QDV_dmPaperSize) == kCustomPaper;
        if (custom) {
            width = Item(ctx, QDV_dmPaperWidth);
            length = Item(ctx, QDV_dmPaperLength);
        }
        BYTE* devmode = DmGetContextDevmode(ctx);
        DmSyncDevmodeAndItems(devmode, ctx, 3);
        const bool setsCustomSize = status->id == kStatusPaperSize && ApiRecordU32(record, 4) == kCustomPaper;
        if (setsCustomSize) {
            ApiSetCustomPaper(ctx, record);
        } else if (Item(ctx, QDV_dmPaperSize) == kCustomPaper && custom) {
            DEVMODEW* dm = reinterpret_cast<DEVMODEW*>(devmode);
            dm->dmPaperWidth = SHORT(width);
            dm->dmPaperLength = SHORT(length);
            dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DWORD(DM_PAPERSIZE);
        }
        if (ApiGetActiveLevel() < 6 && status->id == 35) StgSetItemValue(ctx, QDV_qdmUseUserMacro, 1);
        ApiRefreshFromDevmode(ctx, nullptr);
        // The refresh derives the custom-size items from the DEVMODE, whose tenths of a
        // millimetre round a size given in inches: the set's own size stays in them.
        if (setsCustomSize && Item(ctx, QDV_dmPaperSize) == kCustomPaper) {
            StgUserUnitsToItem(ctx, QDV_qdmPaperFreeSizeWidth, LONG(ApiRecordU32(record, 8)));
            StgUserUnitsToItem(ctx, QDV_qdmPaperFreeSizeLength, LONG(ApiRecordU32(record, 12)));
        }
        StgNotifyCode11(ctx);
        if (changed) ComputeChangedSet(ctx, *status, record, changed, chapters);
    }
    if (uiMode) StgSetItemValue(ctx, QDV_qdmUIModeChange, 1);
}

// ---- Set and get ----

namespace {

// Why the settings INI could not be copied or put back (a link met there, most often),
// made the thread's last error once the set's holds and handles are let go, so that the
// caller can tell it: the driver API's own codes have no word for it.
struct FileError {
    DWORD error = 0;
    ~FileError() {
        if (error) SetLastError(error);
    }
};

}  // namespace

LONG ApiSetStatus(SettingsContext* ctx, long id, void* record, BYTE* changed, DWORD mode) {
    if (!ctx || !ctx->state) return -1;
    FileError fileError;
    StatusRecord* status = ApiFindStatusRecord(id);
    if (!status) return Refuse(ctx, API_ERROR_GENERAL);
    if (!status->on) return Refuse(ctx, API_ERROR_UNSUPPORTED);
    if (!record) return Refuse(ctx, API_ERROR_NO_RECORD);
    if (!status->set) return Refuse(ctx, API_ERROR_GENERAL);
    ApiCallPrinter printer(ctx, true);
    if (!printer.ok()) return Refuse(ctx, API_ERROR_GENERAL);
    const bool newer = ApiRecordU32(record, 0) > status->version;
    if (newer && mode == API_SET_ONLY_IF_CURRENT) return LONG(status->version);

    // Without the snapshots a refused change could not be undone: nothing is tried. The
    // settings lock is held from the copy of the settings INI to the set's end, so that
    // what a rollback gives back is what the set found, and no other writer's key is
    // taken back with it.
    CmnGlobalMutexHold settingsLock(ctx);
    void* devmodeCopy = ApiSaveDevmodeCopy(ctx);
    void* extendedCopy = ApiSaveExtendedCopy(ctx);
    ApiIniCopy* iniCopy = ApiSaveIniCopy(ctx);
    if (!iniCopy) fileError.error = GetLastError();
    ChapterCopy chapters;
    if (!devmodeCopy || !extendedCopy || !iniCopy ||
        !CopyChapters(ctx, int64_t(Item(ctx, QDV_wdmChapterMax)) + 1, &chapters)) {
        ApiRestoreDevmodeCopy(ctx, devmodeCopy, FALSE);
        ApiRestoreExtendedCopy(ctx, extendedCopy, FALSE);
        ApiRestoreIniCopy(ctx, iniCopy, FALSE);
        return Refuse(ctx, API_ERROR_GENERAL);
    }
    LONG result = 0;
    const bool marginLink = (id == 14 || id == 15) && Item(ctx, QDV_qdmFuncSelectMargin) != 0;
    PrsLoadPrinterData(ctx->printer, 1, ctx);
    ApiBeginChangeTracking(ctx);
    if (DWORD code = GateCode(ctx, *status, record)) {
        result = Refuse(ctx, code);
    } else {
        const LONG before = ApiGetLastError(ctx);
        ApiSetLastError(ctx, API_ERROR_REFUSED);
        if (status->set(ctx, DWORD(id), record, changed, mode) != 1) {
            result = -1;
        } else {
            ApiSetLastError(ctx, DWORD(before));
            ApiPropagateStatusChange(ctx, status, record, changed);
            if (changed && AskCaps(ctx, kCapsShiftMargin) == 0) {
                uint32_t byte;
                BYTE mask;
                if (ApiIdBit(18, &byte, &mask)) changed[byte] &= BYTE(~mask);
            }
            if (status->verify && status->verify(ctx, DWORD(id), record, changed, mode) != 1) result = Refuse(ctx, API_ERROR_REFUSED);
        }
    }
    if (result != -1) {
        if (marginLink && Item(ctx, QDV_qdmFuncSelectMargin) == 0) ApiClearMarginItems(ctx);
        result = newer ? LONG(status->version) : 0;
        if (id != 50 && id != 56) StgSetValueCode(ctx, QDV_qdmPresetNo, kNoPreset);
    }

    if (result == -1) {
        ApiRestoreDevmodeCopy(ctx, devmodeCopy, TRUE);
        ApiRestoreExtendedCopy(ctx, extendedCopy, TRUE);
        if (changed) memset(changed, 0, ApiGetIdSetSize());
        RestoreChapters(ctx, chapters);
        StgSaveWorkItems(ctx);
        // The save writes what the restored items hold; what the set stored beyond
        // them (keys of chapters it added, values handlers wrote at once) goes too.
        if (!ApiRestoreIniCopy(ctx, iniCopy, TRUE)) fileError.error = GetLastError();
    } else {
        ApiRestoreDevmodeCopy(ctx, devmodeCopy, FALSE);
        ApiRestoreExtendedCopy(ctx, extendedCopy, FALSE);
        ApiRestoreIniCopy(ctx, iniCopy, FALSE);
    }
    // The print method reaches the printer's storage only once the change stands.
    if (result != -1) {
        if (ItemDescriptor* item = StgFindItem(ctx, QDV_qdmPrnMethod)) PrsWriteItem(ctx->printer, ctx, item, CmnGetSettingsIniPath(ctx));
    }
    return result;
}

LONG ApiGetStatus(SettingsContext* ctx, long id, void* record, DWORD version) {
    if (!ctx || !ctx->state) return -1;
    const StatusRecord* status = ApiFindStatusRecord(id);
    if (!status) return Refuse(ctx, API_ERROR_GENERAL);
    if (!status->on) return Refuse(ctx, API_ERROR_UNSUPPORTED);
    if (!status->get) return -1;
    ApiCallPrinter printer(ctx);
    if (!printer.ok()) return Refuse(ctx, API_ERROR_GENERAL);
    if (version > status->version) return Refuse(ctx, API_ERROR_VERSION);
    const DWORD fill = version == 0 ? status->version : version;
    const LONG before = ApiGetLastError(ctx);
    ApiSetLastError(ctx, API_ERROR_GENERAL);
    const LONG result = status->get(ctx, DWORD(id), record, fill);
    if (record) ApiPutRecordU32(record, 0, fill);
    if (result != -1) ApiSetLastError(ctx, DWORD(before));
    return result;
}
