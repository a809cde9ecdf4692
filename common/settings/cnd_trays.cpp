// Finisher families, their paper lists, the effective orientation and tray matching.
#include <initializer_list>

#include "common/settings/cnd_internal.h"
#include "data/item_ids.h"

// CndReadCachedItem checks a slot number against CND_ITEM_SLOTS and then indexes conditionSlots
// with it, so the two sizes have to agree.
static_assert(sizeof(SettingsState::conditionSlots) / sizeof(ItemDescriptor*) == CND_ITEM_SLOTS);

namespace cnd {
namespace {

// Trays: paper, load orientation and lock item, each read through its own slot
// (3 x index, ...). Tray 5 reads the large-capacity tray's items except on models 140,
// 144 and 150; the external tray has no lock.
enum Tray { kTray1, kTray2, kTray3, kTray4, kTray5, kTray6, kTray7, kLct, kManual, kMulti, kExt1, kNoTray = -1 };
struct TrayItems {
    WORD paper, orientation, lock;
};
// TrayField indexes this table with the Tray value, so the rows must stay in enum order. The 0 in
// the last row stands for no lock item and reads as a clear lock.
constexpr TrayItems kTrays[] = {
    {10175, 10143, 10239}, {10176, 10144, 10240}, {10177, 10145, 10241}, {10178, 10146, 10242},
    {10179, 10147, 10243}, {10180, 10148, 10244}, {10181, 10149, 10245}, {10200, 10168, 10264},
    {10202, 10170, 10266}, {10203, 10171, 10267}, {10204, 10172, 0},
};
// The slot groups lie end to end: trays 0-31, options 32-34, finisher members 35-73, singles
// 74-85. The external tray has index 10 and takes slots 30 and 31; a lock there would land on 32,
// the first option slot.
constexpr int kTraySlots = 0;  // 32 slots: 3 per tray, 2 for the external tray
constexpr int kOptionSlots = 32;  // 3 slots
constexpr int kFinisherSlots = 35;  // 39 slots
constexpr int kSingleSlots = kFinisherSlots + 39;  // 12 slots

// The finisher families' option items; a family is installed when any is set.
struct Member {
    int family;
    WORD item;
};
// A row's index is also its cache slot, counted from kFinisherSlots. An item that belongs to two
// families has two rows and two slots: 10090 is row 19 for CND_FIN2 (slot 54) and row 24 for
// CND_FIN50 (slot 59). The first five rows must stay first, because CndIsFinisherPaper reads them
// by position. An added row also shifts kSingleSlots.
constexpr Member kMembers[] = {
    {CND_FIN2250, 10058}, {CND_FIN2250, 10074}, {CND_FIN2250, 10075}, {CND_FIN2250, 10076}, {CND_FIN2250, 10077},
    {CND_FIN2250, 10050}, {CND_FIN2250, 10078}, {CND_FIN2250, 10079}, {CND_FIN2250, 10080}, {CND_FIN2250, 10081},
    {CND_FIN1000, 10049}, {CND_FINBF11, 10059}, {CND_FIN500, 10060},  {CND_FINVORN, 10061}, {CND_FIN1, 10082},
    {CND_FIN1, 10086},    {CND_FIN1, 10087},    {CND_FIN1, 10088},    {CND_FIN1, 10089},    {CND_FIN2, 10090},
    {CND_FIN2, 10091},    {CND_FIN2, 10092},    {CND_FIN2, 10093},    {CND_FIN50, 10083},   {CND_FIN50, 10090},
    {CND_FIN50, 10091},   {CND_FIN50, 10092},   {CND_FIN50, 10093},   {CND_FIN3, 10084},    {CND_FIN3, 10094},
    {CND_FIN3, 10095},    {CND_FIN3, 10096},    {CND_FIN3, 10097},    {CND_FIN4, 10102},    {CND_FIN4, 10098},
    {CND_FIN4, 10099},    {CND_FIN4, 10100},    {CND_FIN4, 10101},    {CND_FIN4, 10103},
};
static_assert(sizeof(kMembers) / sizeof(kMembers[0]) == 39);

// Item() adds the position in this list to kSingleSlots, so QDV_qdmNUPType, at index 6, is cached
// in slot 80.
constexpr WORD kSingles[] = {QDV_dmOrientation, QDV_dmDefaultSource, QDV_qdmFuncSelectNup, QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectPunch, QDV_qdmFuncSelectStaple,
                             QDV_qdmNUPType,     QDV_qdmDuplexType,    QDV_qdmPunchType, QDV_qdmStapleType,   QDV_qdmMPInputTray,    QDV_qdmCoverInputTray};
static_assert(kSingleSlots + sizeof(kSingles) / sizeof(kSingles[0]) == CND_ITEM_SLOTS);

// The Fin2000 kinds of the Fin2250 family: 10058 and 10074-10077.
constexpr int kFin2000Kinds = 5;

int32_t Read(SettingsContext* ctx, WORD id, int slot) { return int32_t(CndReadCachedItem(ctx, id, slot)); }

bool BypassModel(DWORD model) { return In(int32_t(model), {143, 147, 149, 157}); }

int32_t TrayField(SettingsContext* ctx, Tray tray, int field) {
    TrayItems items = kTrays[tray];
    // Only the ids change for tray 5; its slots stay 12 to 14. If the choice changes with the
    // model, the id compare in CndReadCachedItem rejects the cached descriptor and the item is
    // looked up again.
    if (tray == kTray5 && !In(int32_t(Model(ctx)), {140, 144, 150})) items = kTrays[kLct];
    WORD id = field == 0 ? items.paper : field == 1 ? items.orientation : items.lock;
    return id ? Read(ctx, id, kTraySlots + 3 * tray + field) : 0;
}

int32_t OptionItem(SettingsContext* ctx, WORD id) {
    return Read(ctx, id, kOptionSlots + (id == QDV_qdmSourceOptionTypeLCT1 ? 0 : id == QDV_qdmSourceOptionTypeManual ? 1 : 2));
}

// The tray an explicit source names: 1, 3, 2, 256, 261, 262, 263 and 11 their trays,
// 4 the bypass or the multi-purpose tray, 286 the external tray when external is set.
Tray ExplicitTray(SettingsContext* ctx, int32_t source, bool external) {
    switch (source) {
        case 1: return kTray1;
        case 3: return kTray2;
        case 2: return kTray3;
        case 256: return kTray4;
        case 261: return kTray5;
        case 262: return kTray6;
        case 263: return kTray7;
        case 11: return kLct;
        // Only CndGetTrayPaper passes external as true; for the paper matching functions source
        // 286 names no tray and so holds nothing.
        case 286: return external ? kExt1 : kNoTray;
        case 4:
            // The bypass goes first: the multi-purpose option counts for source 4 only when the
            // model has no bypass of its own and the manual option is clear.
            if (BypassModel(Model(ctx)) || OptionItem(ctx, QDV_qdmSourceOptionTypeManual)) return kManual;
            return OptionItem(ctx, QDV_qdmSourceOptionTypeMulti) ? kMulti : kNoTray;
        default: return kNoTray;
    }
}

// The trays automatic selection searches, in order: the present ones whose lock is clear.
int AutoTrays(SettingsContext* ctx, Tray out[10]) {
    // Ten entries are enough: trays 1 to 7, the large-capacity tray, the multi-purpose tray and
    // the bypass. Trays 1 to 7 are taken on their lock alone, while the others also need their
    // option item or, for the bypass, one of the BypassModel models.
    int n = 0;
    for (Tray t : {kTray1, kTray2, kTray3, kTray4, kTray5, kTray6, kTray7})
        if (!TrayField(ctx, t, 2)) out[n++] = t;
    if (OptionItem(ctx, QDV_qdmSourceOptionTypeLCT1) && !TrayField(ctx, kLct, 2)) out[n++] = kLct;
    if (OptionItem(ctx, QDV_qdmSourceOptionTypeMulti) && !TrayField(ctx, kMulti, 2)) out[n++] = kMulti;
    if (!TrayField(ctx, kManual, 2) && (BypassModel(Model(ctx)) || OptionItem(ctx, QDV_qdmSourceOptionTypeManual)))
        out[n++] = kManual;
    return n;
}

// The load bits of the paper in the tray: 1 fed short edge first, 2 long edge first.
int LoadBits(SettingsContext* ctx, Tray tray, int32_t paper) {
    // A negative paper is refused before any item is read. Any orientation value other than 0
    // counts as long edge first.
    if (paper < 0 || TrayField(ctx, tray, 0) != paper) return 0;
    return TrayField(ctx, tray, 1) ? 2 : 1;
}

// The load bits of the paper over the trays the source stands for.
int SourceBits(SettingsContext* ctx, int32_t source, int32_t paper) {
    if (source == 7) {
        Tray trays[10];
        int bits = 0;
        // The bits of all searched trays are joined: a paper lying short edge first in tray 1 and
        // long edge first in tray 3 gives 1 | 2 = 3.
        for (int i = 0, n = AutoTrays(ctx, trays); i < n; ++i) bits |= LoadBits(ctx, trays[i], paper);
        return bits;
    }
    Tray tray = ExplicitTray(ctx, source, false);
    return tray == kNoTray ? 0 : LoadBits(ctx, tray, paper);
}

// The load bits a load orientation asks for: none for a value other than 0 and 1.
int Wanted(int orientation) { return orientation == 0 ? 1 : orientation == 1 ? 2 : 0; }

// Whether any tray of the source holds the paper with one of the wanted load bits;
// automatic selection stops at the first tray that does.
int Holds(SettingsContext* ctx, int32_t source, int32_t paper, int wanted) {
    // Source 7 is automatic selection. A wanted mask of 0, which Wanted() gives for an unknown
    // orientation, matches no tray, so the answer is then 0.
    if (source == 7) {
        Tray trays[10];
        for (int i = 0, n = AutoTrays(ctx, trays); i < n; ++i)
            if (LoadBits(ctx, trays[i], paper) & wanted) return 1;
        return 0;
    }
    Tray tray = ExplicitTray(ctx, source, false);
    return tray != kNoTray && (LoadBits(ctx, tray, paper) & wanted) ? 1 : 0;
}

// Six families share one list. A family without a list gets a null pointer, which Listed() treats
// as an empty list.
const int16_t* SupportList(int family) {
    switch (family) {
        case CND_FIN2250:
        case CND_FIN1000:
        case CND_FIN1:
        case CND_FIN2:
        case CND_FIN50:
        case CND_FIN3: return TblCndPaperList(CND_LIST_BASE_A);
        case CND_FINBF11: return TblCndPaperList(CND_LIST_FIN_BF11);
        case CND_FIN500: return TblCndPaperList(CND_LIST_FIN500);
        case CND_FINVORN: return TblCndPaperList(CND_LIST_FIN_VORN);
        case CND_FIN4: return TblCndPaperList(CND_LIST_FIN4);
        default: return nullptr;
    }
}

}  // namespace

bool In(int32_t v, std::initializer_list<int32_t> set) {
    for (int32_t s : set)
        if (v == s) return true;
    return false;
}

bool Listed(const int16_t* list, int32_t paper) {
    // Lists end with a 0 entry, so paper 0 can't be found in one.
    if (!list) return false;
    for (; *list; ++list)
        if (*list == paper) return true;
    return false;
}

DWORD Model(SettingsContext* ctx) { return stg::ModelCode(ctx ? ctx->modelRecord : nullptr); }

int32_t Item(SettingsContext* ctx, WORD id) {
    // Ids in kSingles go through their cache slot; any other id costs a full lookup on each call.
    for (size_t i = 0; i < sizeof(kSingles) / sizeof(kSingles[0]); ++i)
        if (kSingles[i] == id) return Read(ctx, id, kSingleSlots + int(i));
    return int32_t(StgGetItemValue(ctx, id, nullptr));
}

int32_t Option(SettingsContext* ctx, int family, WORD id) {
    // Family and item must both match, since an item may stand in more than one family. An item
    // that is not a member of the family reads as 0.
    for (size_t i = 0; i < sizeof(kMembers) / sizeof(kMembers[0]); ++i)
        if (kMembers[i].family == family && kMembers[i].item == id) return Read(ctx, id, kFinisherSlots + int(i));
    return 0;
}

}  // namespace cnd

using namespace cnd;

// Reads an item through a slot that remembers its descriptor, so that repeated condition checks
// skip the search. The slot holds a plain pointer that the next read dereferences, so slots must
// be cleared before the descriptors they point to are freed or moved.
uint64_t CndReadCachedItem(SettingsContext* ctx, WORD id, int slot) {
    // Without a state, or with a slot out of range, the item is still read, only without caching.
    // A null context gives 0.
    if (!ctx || !ctx->state || slot < 0 || slot >= CND_ITEM_SLOTS) return ctx ? StgGetItemValue(ctx, id, nullptr) : 0;
    ItemDescriptor*& cached = ctx->state->conditionSlots[slot];
    if (cached && cached->id == id) return StgReadItem(ctx, cached);
    ItemDescriptor* found = nullptr;
    uint64_t value = StgGetItemValue(ctx, id, &found);
    // A failed search stores null, so the next call searches again, and the missing item reads as
    // 0.
    cached = found;
    return found ? value : 0;
}

int CndIsEffectiveLandscape(SettingsContext* ctx) {
    // Any orientation other than 1 counts as landscape.
    bool portrait = Item(ctx, QDV_dmOrientation) == 1;
    int32_t nup = Item(ctx, QDV_qdmNUPType);
    // N-up types 1 to 18 turn the result round: portrait with type 4 gives 1. This test returns
    // before the duplex one, so an N-up and a duplex turn don't cancel each other out.
    if (Item(ctx, QDV_qdmFuncSelectNup) == 1 && nup >= 1 && nup <= 18) return portrait ? 1 : 0;
    if (Item(ctx, QDV_qdmFuncSelectDuplex) == 1 && Item(ctx, QDV_qdmDuplexType) > 16) return portrait ? 1 : 0;
    return portrait ? 0 : 1;
}

int CndIsFinisherInstalled(SettingsContext* ctx, int family) {
    // One set member is enough. Items 10090 to 10093 belong to both CND_FIN2 and CND_FIN50, so any
    // of them makes both families count as installed.
    for (size_t i = 0; i < sizeof(kMembers) / sizeof(kMembers[0]); ++i)
        if (kMembers[i].family == family && Read(ctx, kMembers[i].item, kFinisherSlots + int(i))) return 1;
    return 0;
}

int CndIsFinisherPaper(SettingsContext* ctx, int family, SHORT paper, int extended) {
    // This refusal has to stand before the list check, or a list entry for 517 or 93 would let the
    // paper through on model 146.
    if ((family == CND_FIN500 || family == CND_FINVORN) && Model(ctx) == 146 && (paper == 517 || paper == 93))
        return 0;
    if (Listed(SupportList(family), paper)) return 1;
    if (!extended) return 0;
    switch (family) {
        case CND_FIN2250:
            if (paper == 11) return 1;
            // Paper 6 needs one of the first five members, slots 35 to 39. Another member of the
            // family, such as 10050, does not make it acceptable.
            if (paper == 6)
                for (int i = 0; i < kFin2000Kinds; ++i)
                    if (Read(ctx, kMembers[i].item, kFinisherSlots + i)) return 1;
            return 0;
        case CND_FIN1:
        case CND_FIN2:
        case CND_FIN50:
        case CND_FIN3:
            if (paper == 11) return 1;
            return paper == 6 ? CndIsFinisherInstalled(ctx, family) : 0;
        case CND_FIN4: return paper == 6 ? CndIsFinisherInstalled(ctx, family) : 0;
        default: return 0;
    }
}

// The result is 1 for a paper that is not excluded. Families without an exclusion list accept
// every paper.
int CndIsNotExcludedPaper(SettingsContext*, int family, SHORT paper) {
    switch (family) {
        case CND_FIN2250:
        case CND_FIN1:
        case CND_FIN2:
        case CND_FIN50:
        case CND_FIN3: return Listed(TblCndPaperList(CND_LIST_EXCLUSION_E1), paper) ? 0 : 1;
        case CND_FIN4: return Listed(TblCndPaperList(CND_LIST_EXCLUSION_E2), paper) ? 0 : 1;
        default: return 1;
    }
}

int CndIsLongPaper(SettingsContext*, SHORT paper) {
    return Listed(TblCndPaperList(CND_LIST_LONG_PAPER), paper) ? 1 : 0;
}

int CndTrayHoldsPaper(SettingsContext* ctx, SHORT source, SHORT paper, int orientation) {
    return ctx ? Holds(ctx, source, paper, Wanted(orientation)) : 0;
}

int CndTrayHasPaper(SettingsContext* ctx, SHORT source, SHORT paper) {
    // The mask 3 covers both load bits, so the paper may lie either way round.
    return ctx ? Holds(ctx, source, paper, 3) : 0;
}

int CndGetSourceLoadBits(SettingsContext* ctx, SHORT paper) {
    return ctx ? SourceBits(ctx, SHORT(Item(ctx, QDV_dmDefaultSource)), paper) : 0;
}

void CndGetTrayPaper(SettingsContext* ctx, SHORT source, SHORT* paper, LONG* orientation) {
    if (!ctx) return;
    Tray tray = ExplicitTray(ctx, source, true);
    // With no matching tray, which includes automatic source 7, both outputs keep what the caller
    // put there, so the caller must set them beforehand.
    if (tray == kNoTray) return;
    if (paper) *paper = SHORT(TrayField(ctx, tray, 0));
    if (orientation) *orientation = TrayField(ctx, tray, 1);
}

int CndSourceHoldsPaper(SettingsContext* ctx, SHORT paper, int orientation) {
    return ctx ? CndTrayHoldsPaper(ctx, SHORT(Item(ctx, QDV_dmDefaultSource)), paper, orientation) : 0;
}

int CndSourceHoldsPaperAutoTray1(SettingsContext* ctx, SHORT paper, int orientation) {
    if (!ctx) return 0;
    SHORT source = SHORT(Item(ctx, QDV_dmDefaultSource));
    // On models where automatic selection does not reach every tray, source 7 is narrowed to tray
    // 1 before the match.
    if (source == 7 && !CndIsAutoSourceAnyTray(ctx)) source = 1;
    return CndTrayHoldsPaper(ctx, source, paper, orientation);
}

int CndIsAutoSourceAnyTray(SettingsContext* ctx) {
    DWORD model = Model(ctx);
    if (In(int32_t(model), {138, 142, 144, 146, 149, 150, 151, 157, 158})) return 1;
    // Models 145 and 148 qualify only in variant 1; the models listed above qualify in any
    // variant.
    return (model == 145 || model == 148) && stg::ModelVariant(ctx ? ctx->modelRecord : nullptr) == 1 ? 1 : 0;
}
