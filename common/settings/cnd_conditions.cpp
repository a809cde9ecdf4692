// The condition items 723-914: the paper-set, staple, punch, FinBF11, same-paper and
// position-class rules, and the dispatch the model's condition programs reach.
#include <initializer_list>

#include "common/settings/cnd_internal.h"
#include "data/item_ids.h"

using namespace cnd;

namespace {

// Answers numbered yes-or-no questions about whether the current settings fit the installed
// finishers and the loaded trays. CndEvaluateCondition rejects ids without a rule, takes one
// snapshot of the settings as Facts, and hands both to Answer. Answer finds the finisher family
// and rule from the id's place in a block of consecutive ids, or takes a single id from its
// switch. The staple and punch rules combine the selected code with the paper, its feed direction
// and the page orientation. The position-class rules walk the model's tray list and first ask
// CndIsBypassFree whether the bypass is in use.
constexpr WORD kChapterUseTrays[] = {997, 998, 999, 1005, 1006, 1007, 1008};
constexpr int32_t kBypass = 4;

// What the rules read of the current settings.
struct Facts {
    SettingsContext* ctx;
    int32_t paper;  // P, the effective output paper
    bool landscape;
    // Both can be true, when the source can feed the paper either way, and both false, when it
    // does not hold it.
    bool b0, b1;  // the paper source holds P fed short edge first, long edge first
    DWORD model;

    // Reads the settings once, so that the rules consulted for one id judge the same paper,
    // orientation and model. The object keeps the plain context pointer and is meant to live for
    // one evaluation.
    explicit Facts(SettingsContext* c)
        : ctx(c), paper(StgGetEffectiveOutPaper(c)), landscape(CndIsEffectiveLandscape(c) != 0), model(Model(c)) {
        int bits = CndGetSourceLoadBits(c, SHORT(paper));
        // Bit 0 becomes b0 and bit 1 becomes b1, so a value of 3 sets both.
        b0 = bits & 1;
        b1 = bits & 2;
    }
    bool Held() const { return b0 || b1; }
    bool Is(std::initializer_list<int32_t> set) const { return In(paper, set); }
    bool Long() const { return CndIsLongPaper(ctx, SHORT(paper)) != 0; }
    bool Installed(int family) const { return CndIsFinisherInstalled(ctx, family) != 0; }
    // List and Ext ask the same function and differ in the last argument: 0 is the basic paper
    // list of the family, 1 the extended one.
    bool List(int family) const { return CndIsFinisherPaper(ctx, family, SHORT(paper), 0) != 0; }
    bool Ext(int family) const { return CndIsFinisherPaper(ctx, family, SHORT(paper), 1) != 0; }
    bool NotExcl(int family) const { return CndIsNotExcludedPaper(ctx, family, SHORT(paper)) != 0; }
    bool Opt(int family, WORD id) const { return Option(ctx, family, id) != 0; }
    // Top positions (S) and side positions (X), with a load bit taken as clear.
    bool Same(bool clearB0, bool clearB1) const {
        // With just b0 set, a portrait page gives Same and a landscape page gives Cross; with just
        // b1 set it is the other way round. With both bits set, both hold in either orientation.
        return (b0 && !clearB0 && !landscape) || (b1 && !clearB1 && landscape);
    }
    bool Cross(bool clearB0, bool clearB1) const {
        return (b0 && !clearB0 && landscape) || (b1 && !clearB1 && !landscape);
    }
};

// ---- Paper-set rules ----

bool UsesExtendedList(int family) { return !In(family, {CND_FIN1000, CND_FIN500, CND_FINVORN}); }

// Papers refused by PortSet even when the family's list contains them. The three papers of
// CND_FIN500 are refused on every model, the other cases on one model each.
bool PortExcept(const Facts& f, int family) {
    switch (family) {
        case CND_FIN500: return f.Is({13, 93, 7});
        case CND_FINVORN: return f.model == 142 && f.paper == 512;
        case CND_FIN1:
        case CND_FIN2:
        case CND_FIN50:
        case CND_FIN3: return f.model == 138 && f.paper == 11;
        default: return false;
    }
}

// The LandSet counterpart of PortExcept. The two differ: CND_FIN500 loses paper 7 alone here, and
// on model 131 alone, and CND_FINVORN has no exception.
bool LandExcept(const Facts& f, int family) {
    switch (family) {
        case CND_FIN500: return f.model == 131 && f.paper == 7;
        case CND_FIN1:
        case CND_FIN2:
        case CND_FIN50:
        case CND_FIN3: return f.model == 138 && f.paper == 11;
        default: return false;
    }
}

// CND_FIN1000, CND_FIN500 and CND_FINVORN are judged by the basic list, the other families by the
// extended one.
bool Lst(const Facts& f, int family) { return UsesExtendedList(family) ? f.Ext(family) : f.List(family); }

bool PortSet(const Facts& f, int family) {
    return f.Installed(family) && !PortExcept(f, family) && Lst(f, family) &&
           CndSourceHoldsPaper(f.ctx, SHORT(f.paper), 0);
}

// As PortSet, but for load orientation 1 and with long papers refused.
bool LandSet(const Facts& f, int family) {
    return f.Installed(family) && !LandExcept(f, family) && Lst(f, family) && !f.Long() &&
           CndSourceHoldsPaper(f.ctx, SHORT(f.paper), 1);
}

// ---- Staple rules ----

bool Staple(const Facts& f, int family) {
    // Tested first for every staple code. The branches below rely on it: where a code returns true
    // outright, Held has already shown that the paper is loaded in some direction.
    if (!f.Installed(family) || !f.List(family) || !f.Held()) return false;
    int32_t code = Item(f.ctx, QDV_qdmStapleType);
    if (family == CND_FIN4) {
        bool notB5 = f.paper != 13;
        // For paper 13 the b0 feed does not count, so b1 is required. For other papers either feed
        // will do, which Held has already established.
        if (In(code, {49, 50})) return f.b1 || notB5;
        if (In(code, {33, 65})) return (f.b0 && !f.landscape && notB5) || (f.b1 && f.landscape);
        if (In(code, {34, 66, 67})) return (f.b0 && f.landscape && notB5) || (f.b1 && !f.landscape);
        return code == 68 && f.b0 && notB5;
    }
    // A load bit taken as clear acts as if the paper were not loaded that way: b0 for paper 13 on
    // CND_FIN500, b1 for long papers on CND_FIN2250 with model 150.
    bool clearB0 = family == CND_FIN500 && f.paper == 13;
    bool clearB1 = family == CND_FIN2250 && f.model == 150 && f.Long();
    bool same = f.Same(clearB0, clearB1), cross = f.Cross(clearB0, clearB1);
    switch (family) {
        case CND_FIN2250:
            // These two codes do not depend on the page orientation, unlike the ones below.
            if (In(code, {49, 50})) return true;
            if (In(code, {33, 65, 17, 18})) return same;
            return In(code, {34, 66, 67, 1, 2}) && cross;
        case CND_FIN1000: return code == 33 ? same : code == 34 && cross;
        // In this family 49 and 50 do depend on the orientation, so it cannot share the branches
        // that accept them outright.
        case CND_FIN500: return code == 49 ? same : code == 50 && cross;
        case CND_FINVORN:
            if (In(code, {49, 50})) return true;
            if (code == 65) return same;
            return In(code, {66, 67}) && cross;
        default: {  // FIN1, FIN2, FIN3, Fin50
            if (In(code, {49, 50})) return true;
            if (In(code, {33, 65})) return same;
            if (In(code, {34, 66, 67})) return cross;
            if (code != 68) return false;
            bool z144 = f.model == 144;
            if (family == CND_FIN1)
                return f.b0 && !(z144 ? f.Is({5, 7, 13, 14, 93, 513, 514, 517}) : f.Is({5, 13}));
            // Code 68 on these two families also needs CND_FINBF11 installed. CND_FIN50 shares
            // this branch for the other codes but gets false for 68.
            if (family == CND_FIN2 || family == CND_FIN3)
                return f.Installed(CND_FINBF11) && f.b0 && !(z144 ? f.Is({7, 13, 93, 513, 514}) : f.Is({5, 13}));
            return false;
        }
    }
}

// ---- Punch rules ----

// A row of the hole-kind table: when any of its option items is set, the allowed codes.
struct HoleRow {
    // Unused places are zero, and AllowedKinds skips them.
    WORD items[4];
    int32_t kinds;  // bit k: the hole kind k (codes 16k+1 to 16k+3) is allowed
};
constexpr int32_t K0 = 1, K1 = 2, K2 = 4, K3 = 8;

// Options that rule out punching for the family altogether, tested before the hole kinds. CND_FIN2
// has none.
bool NoPunch(const Facts& f, int family) {
    switch (family) {
        case CND_FIN2250: return f.Opt(family, 10077) || f.Opt(family, 10081);
        case CND_FIN1: return f.Opt(family, 10089);
        case CND_FIN50: return f.Opt(family, 10093);
        case CND_FIN3: return f.Opt(family, 10097);
        case CND_FIN4: return f.Opt(family, 10101);
        default: return false;
    }
}

// The hole kinds the first set row allows; every kind when no row is set.
int32_t AllowedKinds(const Facts& f, int family) {
    // The order of the rows matters, since the first row with a set option decides. With 10074 and
    // 10080 both set, the earlier row gives kinds 0 and 1, and the later row is not consulted.
    static constexpr HoleRow kFin2250[] = {{{10058, 10050, 10078, 10079}, K0}, {{10074}, K0 | K1},
                                           {{10075}, K0 | K2},                 {{10076}, K3},
                                           {{10080}, K1}};
    static constexpr HoleRow kFin1[] = {{{10082}, K0}, {{10086}, K0 | K1}, {{10087}, K0 | K2}, {{10088}, K3}};
    static constexpr HoleRow kFin2[] = {{{10090, 10092}, K0}, {{10091}, K1}, {{10093}, K2}};
    static constexpr HoleRow kFin50[] = {{{10083}, K0}, {{10090}, K0 | K1}, {{10091}, K0 | K2}, {{10092}, K3}};
    static constexpr HoleRow kFin3[] = {{{10084}, K0}, {{10094}, K0 | K1}, {{10095}, K0 | K2}, {{10096}, K3}};
    static constexpr HoleRow kFin4[] = {{{10102}, K0}, {{10098}, K0 | K1}, {{10099}, K0}, {{10100}, K3},
                                        {{10103}, K2}};
    const HoleRow* rows = nullptr;
    size_t count = 0;
    switch (family) {
        case CND_FIN2250: rows = kFin2250, count = 5; break;
        case CND_FIN1: rows = kFin1, count = 4; break;
        case CND_FIN2: rows = kFin2, count = 3; break;
        case CND_FIN50: rows = kFin50, count = 4; break;
        case CND_FIN3: rows = kFin3, count = 4; break;
        case CND_FIN4: rows = kFin4, count = 5; break;
        // A family without a table allows no kind, so Punch refuses it.
        default: return 0;
    }
    for (size_t r = 0; r < count; ++r)
        for (WORD id : rows[r].items)
            if (id && f.Opt(family, id)) {
                // On model 144 this option allows kind 1 as well as the kind 0 in its row.
                if (family == CND_FIN3 && id == 10084 && f.model == 144) return K0 | K1;
                return rows[r].kinds;
            }
    return K0 | K1 | K2 | K3;
}

// A guarded group: top codes answer (B1, L, G1) or (B0, not L, G0); side codes
// (B1, not L, G1) or (B0, L, G0).
int32_t Guarded(const Facts& f, bool top, bool g1, bool g0, bool clearB1) {
    // With both guards true this gives the same answer as Same for top and Cross for side codes.
    // The guards switch off one feed direction each: g1 the b1 feed, g0 the b0 feed.
    bool b1 = f.b1 && !clearB1;
    if (top) return (b1 && f.landscape && g1) || (f.b0 && !f.landscape && g0);
    return (b1 && !f.landscape && g1) || (f.b0 && f.landscape && g0);
}

bool Punch(const Facts& f, int family) {
    if (NoPunch(f, family)) return false;
    if (!f.Installed(family) || !f.Ext(family) || !f.Held()) return false;
    int32_t code = Item(f.ctx, QDV_qdmPunchType);
    int32_t kind = code >> 4, position = code & 15;
    // The code is taken apart into 16 * kind + position: 35 is kind 2, position 3. Code 16 has
    // position 0 and is refused; 51 is the highest that passes. Kind is limited to 0 to 3 here,
    // before it is used as a shift count below.
    if (code < 1 || kind > 3 || position < 1 || position > 3) return false;
    if (!(AllowedKinds(f, family) & (1 << kind))) return false;
    // Position 1 is the top edge; positions 2 and 3 are the sides and share one rule.
    const bool top = position == 1;
    const bool notExcl = f.NotExcl(family);
    const bool m144 = f.model == 144;
    const bool clearB1 = family == CND_FIN2250 && f.model == 150 && f.Long();
    // The unguarded rule: load direction and page orientation decide, with no further paper
    // limits.
    auto direct = [&] { return top ? f.Same(false, clearB1) : f.Cross(false, clearB1); };
    switch (family) {
        case CND_FIN2250:
        case CND_FIN50:
            if (kind == 0 || kind == 3) return direct();
            // Kinds 1 and 2 are narrower than the direct ones: a paper on the exclusion list can
            // still be punched through the b1 feed, but not through b0.
            return Guarded(f, top, true, notExcl, clearB1);
        case CND_FIN1:
            if (kind == 0 || kind == 3) return direct();
            // On model 144 with option 10086 or 10087, paper 6 loses the b1 feed; its b0 feed
            // still depends on the exclusion list.
            return Guarded(f, top, !m144 || !(f.Opt(family, 10086) || f.Opt(family, 10087)) || f.paper != 6, notExcl,
                           false);
        case CND_FIN2:
            if (kind == 0) return direct();
            if (kind == 1) return Guarded(f, top, !m144 || !f.Opt(family, 10091) || f.paper != 6, notExcl, false);
            // On model 144 the b0 feed needs option 10093 and a paper other than 12, and with that
            // option the b1 feed loses papers 6 and 13. Other models look at the exclusion list
            // alone.
            if (kind == 2)
                return Guarded(f, top, !m144 || !f.Opt(family, 10093) || !f.Is({6, 13}),
                               notExcl && (!m144 || (f.Opt(family, 10093) && f.paper != 12)), false);
            return false;
        case CND_FIN3:
            if (kind == 0) return direct();
            // The one guard on the b0 feed that does not use the exclusion list: it is closed to
            // paper 6 on model 144 with option 10096.
            if (kind == 3) return Guarded(f, top, true, !m144 || !f.Opt(family, 10096) || f.paper != 6, false);
            if (kind == 1) return Guarded(f, top, !m144 || !f.Opt(family, 10094) || f.paper != 6, notExcl, false);
            // Only kind 2 is left here. It follows the pattern of kind 2 on CND_FIN2, with option
            // 10095.
            return Guarded(f, top, !m144 || !f.Opt(family, 10095) || !f.Is({6, 13}),
                           notExcl && (!m144 || (f.Opt(family, 10095) && f.paper != 12)), false);
        case CND_FIN4: {
            if (kind == 3) return direct();
            bool na2 = f.Opt(family, 10098);
            // Without option 10098 both feeds are open, as in the direct rule. With it, b1 is
            // limited to papers 9 and 1, and b0 refuses paper 12.
            if (kind == 0) return Guarded(f, top, !na2 || f.Is({9, 1}), !na2 || f.paper != 12, false);
            if (kind == 1) return Guarded(f, top, f.Is({9, 1}), notExcl, false);
            // Kind 2 is tied to one paper per feed: 9 through b1, and 8 through b0 if it is not
            // excluded.
            return Guarded(f, top, f.paper == 9, f.paper == 8 && notExcl, false);
        }
        default: return false;
    }
}

// ---- FinBF11 rules ----

bool FinBF11(const Facts& f, WORD id) {
    const bool installed = f.Installed(CND_FINBF11);
    // The two source lookups are wrapped so that they run after the installation and paper tests
    // have passed, and not for every id.
    auto h0 = [&] { return CndSourceHoldsPaper(f.ctx, SHORT(f.paper), 0) != 0; };
    auto h1 = [&] { return CndSourceHoldsPaper(f.ctx, SHORT(f.paper), 1) != 0; };
    switch (id) {
        case 787: return installed && f.Long() && h0();
        case 788: return installed && f.Is({9, 13, 1}) && h1();
        case 789: return installed && f.Is({9, 1}) && h0();
        case 790: return installed && (f.paper != 5 || f.model == 151) && (f.Is({9, 1}) || f.Long()) && h0();
        // Takes the papers of 787 and 789 together, but paper 5 on model 151 alone.
        case 791: return f.List(CND_FINBF11) || (f.paper == 13 && h1());
        // Paper 13 is accepted beyond the list when the source holds it in orientation 1.
        case 792: {
            if (!installed) return false;
            int32_t code = Item(f.ctx, QDV_qdmStapleType);
            // Id 792 builds on 787 to 790 and does not call itself, so the recursion is one level
            // deep. Codes 33 and 34 ignore the page orientation, while 65 to 67 pair it with the
            // load direction. Code 65 on a landscape page, for example, asks 788: paper 9, 13 or 1
            // in orientation 1.
            if (In(code, {33, 34})) return FinBF11(f, 787) || FinBF11(f, 788) || FinBF11(f, 789);
            if (code == 65) return (FinBF11(f, 787) && !f.landscape) || (FinBF11(f, 788) && f.landscape);
            if (In(code, {66, 67})) return (FinBF11(f, 787) && f.landscape) || (FinBF11(f, 788) && !f.landscape);
            return code == 68 && FinBF11(f, 790);
        }
        default: return false;
    }
}

// ---- Same paper and position classes ----

bool SamePaper(SettingsContext* ctx, int32_t trayValue) {
    // Looks up what the given tray holds, then asks whether the paper source holds the same paper
    // in the same orientation.
    SHORT paper = -1;
    LONG orientation = -1;
    CndGetTrayPaper(ctx, SHORT(trayValue), &paper, &orientation);
    return CndSourceHoldsPaperAutoTray1(ctx, paper, int(orientation)) != 0;
}

// The list ends with a zero. Machines other than 144 and 158 have none, so the tray walks answer 0
// for them.
const int16_t* ModelTrays(SettingsContext* ctx) {
    switch (StgGetItemValue(ctx, QDV_qdmMachineID, nullptr)) {
        case 144: return TblCndPaperList(CND_LIST_TRAYS_144);
        case 158: return TblCndPaperList(CND_LIST_TRAYS_158);
        default: return nullptr;
    }
}

// Walks the model's tray list for a source whose paper passes the test and whose load
// orientation is the one asked.
template <typename Test>
int AnyTray(SettingsContext* ctx, int orientation, Test test) {
    const int16_t* trays = ModelTrays(ctx);
    if (!trays) return 0;
    for (; *trays; ++trays) {
        // Set anew for each tray, so that a lookup which fills in nothing cannot match on the
        // values of the tray before it.
        SHORT paper = -1;
        LONG loaded = -1;
        CndGetTrayPaper(ctx, *trays, &paper, &loaded);
        if (loaded == orientation && test(paper)) return 1;
    }
    return 0;
}

// Ids 845 and 846 share this rule, with k true for landscape and false for portrait. The position
// class of the output paper decides which trays count, and the supply must lie in orientation 0.
int ClassSupply(const Facts& f, bool k) {
    if (!CndIsBypassFree(f.ctx)) return 0;
    switch (CndGetPaperPositionClass(f.ctx, SHORT(f.paper))) {
        case 1: return f.landscape == k ? CndAnyTrayHoldsPaper(f.ctx, SHORT(f.paper), 0) : 0;
        // A paper of class 2 with the page in direction k needs a tray with that very paper; in
        // the other direction a tray with some paper of class 1 is enough. Class 1 has no such
        // substitute and gives 0.
        case 2:
            return f.landscape == k ? CndAnyTrayHoldsPaper(f.ctx, SHORT(f.paper), 0)
                                    : CndAnyTrayHoldsClass(f.ctx, 1, 0);
        // For class 3 neither the direction nor the paper itself matters: a tray with a paper of
        // class 1 or 2 is enough.
        case 3: return CndAnyTrayHoldsClass(f.ctx, 1, 0) || CndAnyTrayHoldsClass(f.ctx, 2, 0) ? 1 : 0;
        default: return 0;
    }
}

// The family of the id's block of seven rules (PortSet, LandSet, List, Punch, Staple,
// Ext, NotExcl), or 0.
struct Block {
    WORD first;
    int family;
};
// Each entry covers seven ids from first on, and the ranges must not overlap, since the first
// match answers.
constexpr Block kSevenRuleBlocks[] = {{723, CND_FIN2250}, {759, CND_FIN50}, {775, CND_FIN4},
                                      {795, CND_FIN3},    {803, CND_FIN1},  {811, CND_FIN2}};
// Blocks of four (PortSet, LandSet, List, Staple).
constexpr Block kFourRuleBlocks[] = {{739, CND_FIN500}, {755, CND_FIN1000}, {771, CND_FINVORN}};

int Answer(const Facts& f, WORD id) {
    for (const Block& b : kSevenRuleBlocks) {
        // Id 778, for example, falls into the block that starts at 775; its offset 3 selects Punch
        // for CND_FIN4.
        if (id < b.first || id >= b.first + 7) continue;
        switch (id - b.first) {
            case 0: return PortSet(f, b.family);
            case 1: return LandSet(f, b.family);
            case 2: return f.List(b.family);
            case 3: return Punch(f, b.family);
            case 4: return Staple(f, b.family);
            case 5: return f.Ext(b.family);
            default: return f.NotExcl(b.family);
        }
    }
    for (const Block& b : kFourRuleBlocks) {
        if (id < b.first || id >= b.first + 4) continue;
        switch (id - b.first) {
            case 0: return PortSet(f, b.family);
            case 1: return LandSet(f, b.family);
            case 2: return f.List(b.family);
            default: return Staple(f, b.family);
        }
    }
    SettingsContext* ctx = f.ctx;
    SHORT p = SHORT(f.paper);
    switch (id) {
        case 787:
        case 788:
        case 789:
        case 790:
        case 791:
        case 792: return FinBF11(f, id);
        case 819: return f.landscape;
        case 820: return CndTrayHasPaper(ctx, 7, p);
        case 821: return CndTrayHasPaper(ctx, 1, p);
        case 822: return CndTrayHasPaper(ctx, 3, p);
        case 823: return CndTrayHasPaper(ctx, 2, p);
        case 824:
        case 829: return CndTrayHasPaper(ctx, 256, p);
        case 825: return CndTrayHasPaper(ctx, 11, p);
        case 826: return CndTrayHasPaper(ctx, 4, p);
        case 827: return CndNeedsShortEdgeFeed(ctx);
        case 828: return CndNeedsLongEdgeFeed(ctx);
        case 830: return CndTrayHasPaper(ctx, 261, p);
        case 832: return CndTrayHasPaper(ctx, 262, p);
        case 833: return CndTrayHasPaper(ctx, 263, p);
        case 836: return SamePaper(ctx, Item(ctx, QDV_qdmCoverInputTray));
        case 837: return SamePaper(ctx, Item(ctx, QDV_qdmMPInputTray));
        case 838: return SamePaper(ctx, Item(ctx, QDV_qdmBackCoverInputTray));
        case 839: return SamePaper(ctx, Item(ctx, QDV_wdmChapterTray));
        case 840: return SamePaper(ctx, Item(ctx, QDV_qdmReverseCoverInputTray));
        case 841: return StgIsA4FitOutput(ctx);
        case 842:
        // Maps ids 842, 843 and 844 to position classes 1, 2 and 3.
        case 843:
        case 844: return CndGetPaperPositionClass(ctx, p) == id - 841;
        case 845: return ClassSupply(f, true);
        case 846: return ClassSupply(f, false);
        default: return 0;
    }
}

}  // namespace

int CndEvaluateCondition(SettingsContext* ctx, WORD id) {
    if (!ctx || id < 723 || id > 914) return 0;
    // The resolution check refreshes the resolution and paper items before it reads them.
    if (id == 835) return CndGetResolutionFallbackBelow(ctx, 1) == 0 ? 1 : 0;
    // Ids without a rule answer at once.
    if ((id >= 730 && id <= 738) || (id >= 743 && id <= 754) || (id >= 766 && id <= 770) ||
        (id >= 782 && id <= 786) || id == 793 || id == 794 || id == 802 || id == 810 || id == 818 || id == 831 ||
        id == 834 || id > 846)
        return 0;
    // Facts is built here, behind the filters, because its constructor queries the settings
    // several times. Whatever number a rule returns, the caller gets 0 or 1.
    return Answer(Facts(ctx), id) ? 1 : 0;
}

int CndGetPaperPositionClass(SettingsContext* ctx, SHORT paper) {
    if (!ctx || paper == 0) return 0;
    DWORD machine = DWORD(StgGetItemValue(ctx, QDV_qdmMachineID, nullptr));
    if (machine != 144 && machine != 158) return 0;
    // The classes are tried in ascending order, so a paper found in several lists gets the lowest.
    // The list ids of the three classes must therefore be consecutive.
    for (int cls = 1; cls <= 3; ++cls)
        if (Listed(TblCndPaperList(CndPaperListId(CND_LIST_POSITION_CLASS_1 + cls - 1)), paper)) return cls;
    return 0;
}

int CndAnyTrayHoldsPaper(SettingsContext* ctx, SHORT paper, int orientation) {
    // Negative papers are refused because AnyTray uses -1 for a tray whose paper was not found;
    // asking for -1 would match such a tray.
    if (!ctx || paper < 0) return 0;
    return AnyTray(ctx, orientation, [&](SHORT held) { return held == paper; });
}

int CndAnyTrayHoldsClass(SettingsContext* ctx, int cls, int orientation) {
    if (!ctx) return 0;
    // The test for a positive paper drops trays without a known paper. Otherwise a question for
    // class 0 would count them, since a paper without a class also gives 0.
    return AnyTray(ctx, orientation,
                   [&](SHORT held) { return held > 0 && CndGetPaperPositionClass(ctx, held) == cls; });
}

// The paper source counts by itself; the tray of a function counts while that function is switched
// on. A cover tray set to the bypass with the cover function off still leaves the bypass free. A
// null context answers 0, the same as a bypass in use.
int CndIsBypassFree(SettingsContext* ctx) {
    if (!ctx) return 0;
    auto on = [&](WORD id) { return StgGetItemValue(ctx, id, nullptr) == 1; };
    if (Item(ctx, QDV_dmDefaultSource) == kBypass) return 0;
    if (Item(ctx, QDV_qdmCoverInputTray) == kBypass && on(QDV_qdmFuncSelectCover)) return 0;
    if (Item(ctx, QDV_qdmMPInputTray) == kBypass && on(QDV_qdmFuncSelectMark)) return 0;
    if (Item(ctx, QDV_qdmBackCoverInputTray) == kBypass && on(QDV_qdmFuncSelectBack)) return 0;
    if (Item(ctx, QDV_qdmReverseCoverInputTray) == kBypass && on(QDV_qdmFuncSelectReverseCover)) return 0;
    if (on(QDV_qdmFuncSelectChapter)) {
        bool chapterBypass = Item(ctx, QDV_wdmChapterTray) == kBypass;
        // One bypass among the chapter tray and the per-use trays is enough, though they matter
        // only while the chapter function is on.
        for (WORD id : kChapterUseTrays) chapterBypass = chapterBypass || Item(ctx, id) == kBypass;
        if (chapterBypass) return 0;
    }
    return 1;
}
