// The driver's own finishing, paper and tray conditions on a context of the demo printer:
// tray matching, finisher paper lists, the effective orientation, the output-paper and
// feed-edge rules, the paper limits and resolution fallback, and the condition items.
#include "tests/common/settings/settings_fixture.h"

namespace {

enum : WORD {
    kOrientation = 7,
    kPaperSize = 8,
    kSource = 13,
    kPrintQuality = 14,
    kMachineId = 35,
    kSrcLength = 40,
    kSrcWidth = 41,
    kOutPaper = 46,
    kDstLength = 47,
    kDstWidth = 48,
    kSelectScale = 55,
    kSelectNup = 56,
    kSelectDuplex = 58,
    kSelectPunch = 62,
    kSelectStaple = 63,
    kScaleType = 87,
    kScaleH = 89,
    kNupPosterKind = 91,
    kNupType = 92,
    kDuplexType = 94,
    kPunch = 120,
    kStaple = 121,
    kCoverTray = 125,
    kLocale = 172,
    kLoadShare = 227,
    kDriverType = 242,
    kHidden16 = 365,
    kTray1Paper = 10175,
    kTray1Orient = 10143,
    kTray1Lock = 10239,
    kTray2Paper = 10176,
    kTray2Orient = 10144,
    kLctPaper = 10200,
    kManualOption = 10021,
    kMultiOption = 10022,
    kManualPaper = 10202,
    kMultiPaper = 10203,
};
constexpr SHORT kA3 = 8, kA4 = 9, kA5 = 11, kB5 = 13, kLetter = 1;

class CndTest : public settingstest::ContextTest {
protected:
    void SetUp() override {
        ContextTest::SetUp();
        ctx_ = Keep();
        ASSERT_NE(ctx_, nullptr);
        record_ = *ctx_->modelRecord;
        saved_ = ctx_->modelRecord;
        ctx_->modelRecord = &record_;
        // No finisher, no tray paper, portrait, A4 from tray 1 printed as it is.
        for (WORD id = 10049; id <= 10103; ++id) Set(id, 0);
        for (WORD id = 10175; id <= 10204; ++id) Set(id, 0);
        for (WORD id = 10239; id <= 10267; ++id) Set(id, 0);
        for (WORD id : {kSelectNup, kSelectDuplex, kSelectPunch, kSelectStaple, kSelectScale}) Set(id, 0);
        Set(kOrientation, 1);
        Set(kPaperSize, kA4);
        Set(kOutPaper, kA4);
        Set(kSource, 1);
        Model(0);
    }
    void TearDown() override {
        if (ctx_) ctx_->modelRecord = saved_;
        ContextTest::TearDown();
    }
    void Model(uint64_t code, uint64_t variant = 0) {
        record_.modelCode = code;
        record_.modelVariant = variant;
    }
    void Set(WORD item, uint64_t value) { StgSetItemValue(ctx_, item, value); }
    int Cond(WORD id) { return CndEvaluateCondition(ctx_, id); }
    // Paper P held by tray 1 with the load orientation, taken from tray 1.
    void Tray1(SHORT paper, int orientation) {
        Set(kTray1Paper, WORD(paper));
        Set(kTray1Orient, orientation);
        Set(kSource, 1);
        Set(kOutPaper, WORD(paper));
    }

    SettingsContext* ctx_ = nullptr;
    ModelRecord record_{};
    ModelRecord* saved_ = nullptr;
};

TEST_F(CndTest, TrayMatchingFollowsSourcesLocksAndOptions) {
    Tray1(kA4, 0);
    Set(kTray1Lock, 1);
    EXPECT_EQ(CndTrayHoldsPaper(ctx_, 7, kA4, 0), 0);  // automatic selection skips a locked tray
    EXPECT_EQ(CndTrayHoldsPaper(ctx_, 1, kA4, 0), 1);  // an explicit source does not
    EXPECT_EQ(CndTrayHoldsPaper(ctx_, 1, kA4, 1), 0);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 1, kA4), 1);
    EXPECT_EQ(CndTrayHoldsPaper(ctx_, 1, -1, 0), 0);
    Set(kTray1Lock, 0);
    // Automatic selection finds A4 fed both ways: load bits 3.
    Set(kTray2Paper, kA4);
    Set(kTray2Orient, 1);
    Set(kSource, 7);
    EXPECT_EQ(CndGetSourceLoadBits(ctx_, kA4), 3);
    Set(kSource, 3);
    EXPECT_EQ(CndGetSourceLoadBits(ctx_, kA4), 2);
    EXPECT_EQ(CndGetSourceLoadBits(ctx_, kA3), 0);

    // Source 4: the bypass tray on the bypass models, else by the manual, then the multi option.
    Set(kManualPaper, kA4);
    Set(kMultiPaper, kA3);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 4, kA4) + CndTrayHasPaper(ctx_, 4, kA3), 0);
    Set(kMultiOption, 1);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 4, kA3), 1);
    Set(kManualOption, 1);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 4, kA4), 1);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 4, kA3), 0);
    Set(kManualOption, 0);
    Set(kMultiOption, 0);
    Model(143);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 4, kA4), 1);

    // Tray 5 reads the large-capacity tray except on models 140, 144 and 150.
    Set(kLctPaper, kA5);
    Model(151);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 261, kA5), 1);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 11, kA5), 1);
    Model(144);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 261, kA5), 0);

    // A source without paper items writes nothing.
    SHORT paper = -1;
    LONG orientation = -1;
    CndGetTrayPaper(ctx_, 7, &paper, &orientation);
    EXPECT_EQ(paper, -1);
    EXPECT_EQ(orientation, -1);
    CndGetTrayPaper(ctx_, 3, &paper, &orientation);
    EXPECT_EQ(paper, kA4);
    EXPECT_EQ(orientation, 1);
}

TEST_F(CndTest, AutomaticSelectionCountsAsTray1OutsideTheAnyTrayModels) {
    Set(kTray2Paper, kA4);
    Set(kSource, 7);
    Model(139);
    EXPECT_EQ(CndIsAutoSourceAnyTray(ctx_), 0);
    EXPECT_EQ(CndSourceHoldsPaperAutoTray1(ctx_, kA4, 0), 0);
    EXPECT_EQ(CndSourceHoldsPaper(ctx_, kA4, 0), 1);
    Model(145, 1);
    EXPECT_EQ(CndIsAutoSourceAnyTray(ctx_), 1);
    EXPECT_EQ(CndSourceHoldsPaperAutoTray1(ctx_, kA4, 0), 1);
}

TEST_F(CndTest, FinisherFamiliesAndPaperLists) {
    EXPECT_EQ(CndIsFinisherPaper(ctx_, CND_FIN4, kA5, 1), 0);
    EXPECT_EQ(CndIsFinisherPaper(ctx_, CND_FIN1, kA5, 1), 1);
    EXPECT_EQ(CndIsFinisherPaper(ctx_, CND_FIN1, kA5, 0), 0);
    EXPECT_EQ(CndIsFinisherPaper(ctx_, CND_FIN500, 93, 0), 1);
    Model(146);
    EXPECT_EQ(CndIsFinisherPaper(ctx_, CND_FIN500, 93, 0), 0);
    // Statement joins the extended list only with the family installed (Fin2250: a Fin2000 kind).
    EXPECT_EQ(CndIsFinisherPaper(ctx_, CND_FIN2250, 6, 1), 0);
    Set(10050, 1);  // Fin3000
    EXPECT_EQ(CndIsFinisherInstalled(ctx_, CND_FIN2250), 1);
    EXPECT_EQ(CndIsFinisherPaper(ctx_, CND_FIN2250, 6, 1), 0);
    Set(10074, 1);
    EXPECT_EQ(CndIsFinisherPaper(ctx_, CND_FIN2250, 6, 1), 1);
    // Fin50 shares the FIN2 items.
    EXPECT_EQ(CndIsFinisherInstalled(ctx_, CND_FIN50), 0);
    Set(10091, 1);
    EXPECT_EQ(CndIsFinisherInstalled(ctx_, CND_FIN2), 1);
    EXPECT_EQ(CndIsFinisherInstalled(ctx_, CND_FIN50), 1);
    EXPECT_EQ(CndIsNotExcludedPaper(ctx_, CND_FIN2250, kA4), 0);
    EXPECT_EQ(CndIsNotExcludedPaper(ctx_, CND_FIN4, kA5), 1);
    EXPECT_EQ(CndIsNotExcludedPaper(ctx_, CND_FIN4, 12), 0);
    EXPECT_EQ(CndIsLongPaper(ctx_, 512), 1);
    EXPECT_EQ(CndIsLongPaper(ctx_, kA4), 0);
}

TEST_F(CndTest, EffectiveLandscape) {
    struct Case {
        int orientation, nup, nupType, duplex, duplexType, landscape;
    } cases[] = {
        {1, 0, 0, 0, 0, 0},  {2, 0, 0, 0, 0, 1},   {1, 1, 1, 0, 0, 1},   {1, 1, 18, 0, 0, 1}, {1, 1, 33, 0, 0, 0},
        {2, 1, 1, 0, 0, 0},  {1, 0, 0, 1, 17, 1},  {1, 0, 0, 1, 16, 0},  {2, 0, 0, 1, 22, 0},
    };
    for (const Case& c : cases) {
        Set(kOrientation, c.orientation);
        Set(kSelectNup, c.nup);
        Set(kNupType, c.nupType);
        Set(kSelectDuplex, c.duplex);
        Set(kDuplexType, c.duplexType);
        EXPECT_EQ(CndIsEffectiveLandscape(ctx_), c.landscape)
            << c.orientation << " " << c.nup << " " << c.nupType << " " << c.duplex << " " << c.duplexType;
        EXPECT_EQ(Cond(819), c.landscape);
    }
}

TEST_F(CndTest, OutputPaper) {
    Set(kPaperSize, kA5);
    Set(kOutPaper, 1024);
    EXPECT_EQ(StgGetEffectiveOutPaper(ctx_), kA5);  // the empty automatic paper list: no A4 fit
    Set(kOutPaper, 1026);
    Set(kDriverType, 1);
    Set(kLocale, 1);
    Set(kHidden16, 0);
    EXPECT_EQ(StgGetEffectiveOutPaper(ctx_), kLetter);
    Set(kHidden16, 1);
    EXPECT_EQ(StgGetEffectiveOutPaper(ctx_), kA4);
    Set(kOutPaper, kA3);
    EXPECT_EQ(StgGetEffectiveOutPaper(ctx_), kA3);
}

TEST_F(CndTest, FeedEdge) {
    struct Case {
        const char* what;
        std::vector<WORD> options;
        SHORT paper;
        int orientation, punchOn, punch, stapleOn, staple, edge;
    } cases[] = {
        {"no finisher", {}, kA4, 1, 0, 0, 1, 49, 0},
        {"Fin1000 without 2T", {10049}, kA4, 1, 0, 0, 1, 65, 0},
        {"Fin1000 1SR", {10049}, kA4, 1, 0, 0, 1, 33, 1},
        {"Fin2250 side punch", {10058}, kA4, 1, 1, 18, 0, 0, 2},
        {"Fin2250 side punch landscape", {10058}, kA4, 2, 1, 18, 0, 0, 1},
        {"Fin2250 no punch", {10058, 10077}, kA4, 1, 1, 18, 0, 0, 3},
        {"FIN2 own no-punch item", {10093}, kA4, 2, 1, 33, 0, 0, 2},
        {"FIN2 barred by the FIN3 item", {10093, 10097}, kA4, 2, 1, 33, 0, 0, 3},
        {"FIN2 high hole kind", {10090}, kA4, 2, 1, 49, 1, 68, 1},
        {"FIN4 2M", {10098}, kA3, 1, 0, 0, 1, 68, 1},
        {"FIN4 A5", {10098}, kA5, 1, 0, 0, 1, 68, 0},
        {"Fin50 2M", {10083}, kA3, 1, 0, 0, 1, 68, 0},
        {"FinBF11 1SR", {10059}, kA4, 1, 0, 0, 1, 33, 3},
        {"Fin2250 before FIN4", {10058, 10098}, kA4, 1, 0, 0, 1, 68, 0},
    };
    for (const Case& c : cases) {
        for (WORD id = 10049; id <= 10103; ++id) Set(id, 0);
        for (WORD id : c.options) Set(id, 1);
        Set(kOutPaper, WORD(c.paper));
        Set(kOrientation, c.orientation);
        Set(kSelectPunch, c.punchOn);
        Set(kPunch, c.punch);
        Set(kSelectStaple, c.stapleOn);
        Set(kStaple, c.staple);
        EXPECT_EQ(CndGetRequiredFeedEdge(ctx_), c.edge) << c.what;
        EXPECT_EQ(Cond(827), c.edge == 1) << c.what;
        EXPECT_EQ(Cond(828), c.edge == 2) << c.what;
    }
}

TEST_F(CndTest, PaperLimits) {
    Set(kDstWidth, 30708);
    Set(kDstLength, 30709);
    EXPECT_EQ(CndIsDstPaperWithinLimit(ctx_), 0);
    EXPECT_EQ(CndIsDstPaperWithinWideLimit(ctx_), 1);
    Set(kSrcWidth, 32124);
    Set(kSrcLength, 32125);
    EXPECT_EQ(CndIsSrcPaperWithinWideLimit(ctx_), 0);
    // Zoom type 1 at 200 %: 16000 x 16000 becomes 32000 x 32000.
    Set(kSrcWidth, 16000);
    Set(kSrcLength, 16000);
    Set(kSelectScale, 1);
    Set(kScaleType, 1);
    Set(kScaleH, 200);
    EXPECT_EQ(CndIsScaledPaperWithinLimit(ctx_), 0);
    Set(kScaleType, 2);
    EXPECT_EQ(CndIsScaledPaperWithinLimit(ctx_), 1);
    // Poster 32769 doubles the shorter side; 32770 doubles both.
    Set(kSelectScale, 0);
    Set(kSelectNup, 1);
    Set(kNupPosterKind, 9);
    Set(kNupType, 32769);
    Set(kSrcWidth, 20000);
    Set(kSrcLength, 15000);
    EXPECT_EQ(CndIsScaledPaperWithinLimit(ctx_), 1);
    Set(kNupType, 32770);
    EXPECT_EQ(CndIsScaledPaperWithinLimit(ctx_), 0);
}

TEST_F(CndTest, ResolutionFallbackOnlyAbove600Dpi) {
    Set(kOutPaper, 1024);
    Set(kLoadShare, 3);
    Set(kPrintQuality, 600);
    EXPECT_EQ(CndGetResolutionFallbackExact(ctx_, 0), 0);
    EXPECT_EQ(Cond(835), 1);
}

TEST_F(CndTest, ConditionsWithoutRuleAnswerZero) {
    Tray1(kA4, 0);
    for (WORD id = 10049; id <= 10103; ++id) Set(id, 1);
    Set(kSelectStaple, 1);
    Set(kStaple, 49);
    for (int id : {722, 730, 818, 831, 834, 847, 863, 914, 915, 0xffff}) {
        if (id >= 723 && id <= 914) Set(WORD(id), 1);  // the stored bit is never read
        EXPECT_EQ(Cond(WORD(id)), 0) << id;
    }
    EXPECT_EQ(Cond(727), 1);  // the same settings answer a rule that has one
}

TEST_F(CndTest, Fin2250PunchAndStaple) {
    Set(10074, 1);  // only Fin2000NA
    Tray1(kA4, 0);
    Set(kPunch, 17);
    EXPECT_EQ(Cond(726), 0);  // A4 is in the exclusion list
    Set(kPunch, 1);
    EXPECT_EQ(Cond(726), 1);
    Set(kPunch, 33);
    EXPECT_EQ(Cond(726), 0);  // not a hole kind of the NA finisher
    Set(10077, 1);
    Set(kPunch, 1);
    EXPECT_EQ(Cond(726), 0);  // no-punch
    for (int orientation : {0, 1}) {
        Tray1(kA4, orientation);
        Set(kStaple, 49);
        EXPECT_EQ(Cond(727), 1) << orientation;
        Set(kStaple, 68);
        EXPECT_EQ(Cond(727), 0) << orientation;
    }
    Tray1(kA4, 0);
    Set(kStaple, 33);
    EXPECT_EQ(Cond(727), 1);  // top position, fed short edge first, portrait
    Set(kStaple, 34);
    EXPECT_EQ(Cond(727), 0);
    EXPECT_EQ(Cond(723), 1);
    EXPECT_EQ(Cond(724), 0);
    EXPECT_EQ(Cond(725), 1);
    EXPECT_EQ(Cond(728), 1);
    EXPECT_EQ(Cond(729), 0);
}

TEST_F(CndTest, PaperSetExceptionsAndFinBF11) {
    Set(10061, 1);  // FinVorn
    Model(142);
    Tray1(512, 0);
    EXPECT_EQ(Cond(771), 0);
    EXPECT_EQ(Cond(772), 0);
    Model(139);
    EXPECT_EQ(Cond(771), 1);
    Tray1(512, 1);
    EXPECT_EQ(Cond(772), 0);  // long paper is never set long edge first
    Tray1(kA4, 1);
    EXPECT_EQ(Cond(772), 1);

    Set(10061, 0);
    Set(10082, 1);  // FIN1
    Model(138);
    Tray1(kA5, 0);
    EXPECT_EQ(Cond(803), 0);
    EXPECT_EQ(Cond(804), 0);
    EXPECT_EQ(Cond(808), 1);
    EXPECT_EQ(Cond(805), 0);

    Tray1(kB5, 1);
    EXPECT_EQ(CndIsFinisherInstalled(ctx_, CND_FINBF11), 0);
    EXPECT_EQ(Cond(791), 1);
    Tray1(kB5, 0);
    EXPECT_EQ(Cond(791), 0);
}

TEST_F(CndTest, SamePaperAndPositionClasses) {
    Tray1(kA4, 0);
    Set(kCoverTray, 7);
    EXPECT_EQ(Cond(836), 0);
    Set(kCoverTray, 1);
    EXPECT_EQ(Cond(836), 1);

    Set(kMachineId, 150);
    for (WORD id = 842; id <= 846; ++id) EXPECT_EQ(Cond(id), 0) << id;
    Set(kMachineId, 144);
    EXPECT_EQ(Cond(843), 1);  // A4 is of class 2
    EXPECT_EQ(CndGetPaperPositionClass(ctx_, kA3), 1);
    EXPECT_EQ(CndGetPaperPositionClass(ctx_, 390), 3);
    // Class 2, portrait (k = 0): tray 1 holds A4 fed short edge first.
    EXPECT_EQ(Cond(846), 1);
    // k = 1 with a portrait page: a tray holding a class-1 paper is needed.
    EXPECT_EQ(Cond(845), 0);
    Set(kTray2Paper, kA3);
    EXPECT_EQ(Cond(845), 1);
    Set(kSource, 4);
    EXPECT_EQ(Cond(845), 0);
    EXPECT_EQ(Cond(846), 0);
}

// Staple code 68 (two staples in the middle) and the rules that read B0, the paper held
// fed short edge first: FIN1 outside its Z1 papers, FIN2 and FIN3 with the FinBF11
// bookletter outside Z2, FIN4 except B5; Fin500 never counts B5 as held short edge first.
TEST_F(CndTest, StapleRulesOfTheShortEdgeFeed) {
    constexpr SHORT kLegal = 5, kExecutive = 7;
    enum : WORD { kFin1 = 10082, kFin2 = 10090, kFin3 = 10084, kFin4 = 10098, kFin500 = 10060, kFinBF11 = 10059 };
    struct Case {
        const char* what;
        std::vector<WORD> options;
        uint64_t model;
        SHORT paper;
        int load;  // tray 1's load orientation: 0 short edge first (B0), 1 long edge first (B1)
        int staple;
        WORD condition;
        int answer;
    } cases[] = {
        {"FIN1 A4 B0", {kFin1}, 0, kA4, 0, 68, 807, 1},
        {"FIN1 A4 B1", {kFin1}, 0, kA4, 1, 68, 807, 0},
        {"FIN1 B5 is in Z1", {kFin1}, 0, kB5, 0, 68, 807, 0},
        {"FIN1 Executive", {kFin1}, 0, kExecutive, 0, 68, 807, 1},
        {"FIN1 Executive on 144", {kFin1}, 144, kExecutive, 0, 68, 807, 0},
        {"FIN2 without FinBF11", {kFin2}, 0, kA4, 0, 68, 815, 0},
        {"FIN2 with FinBF11", {kFin2, kFinBF11}, 0, kA4, 0, 68, 815, 1},
        {"FIN2 with FinBF11, B1", {kFin2, kFinBF11}, 0, kA4, 1, 68, 815, 0},
        {"FIN2 Legal is in Z2", {kFin2, kFinBF11}, 0, kLegal, 0, 68, 815, 0},
        {"FIN3 Legal on 144", {kFin3, kFinBF11}, 144, kLegal, 0, 68, 799, 1},
        {"FIN3 Executive on 144", {kFin3, kFinBF11}, 144, kExecutive, 0, 68, 799, 0},
        {"FIN4 A4 B0", {kFin4}, 0, kA4, 0, 68, 779, 1},
        {"FIN4 B5", {kFin4}, 0, kB5, 0, 68, 779, 0},
        {"FIN4 A4 B1", {kFin4}, 0, kA4, 1, 68, 779, 0},
        {"Fin500 A4 B0", {kFin500}, 0, kA4, 0, 49, 742, 1},
        {"Fin500 B5 B0 counts as clear", {kFin500}, 0, kB5, 0, 49, 742, 0},
        {"Fin500 B5 B1 on the cross side", {kFin500}, 0, kB5, 1, 50, 742, 1},
    };
    for (const Case& c : cases) {
        for (WORD id = 10049; id <= 10103; ++id) Set(id, 0);
        for (WORD id : c.options) Set(id, 1);
        Model(c.model);
        Tray1(c.paper, c.load);
        Set(kSelectStaple, 1);
        Set(kStaple, c.staple);
        EXPECT_EQ(Cond(c.condition), c.answer) << c.what;
    }
}

}  // namespace
