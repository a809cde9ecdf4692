// The driver's own finishing, paper and tray conditions on a context of the demo printer:
// tray matching, finisher paper lists, the effective orientation, the output-paper and
// feed-edge rules, the paper limits and resolution fallback, and the condition items.
#include "tests/common/settings/settings_fixture.h"
#include "data/item_ids.h"

namespace {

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
        for (WORD id : {QDV_qdmFuncSelectNup, QDV_qdmFuncSelectDuplex, QDV_qdmFuncSelectPunch, QDV_qdmFuncSelectStaple, QDV_qdmFuncSelectScale}) Set(id, 0);
        Set(QDV_dmOrientation, 1);
        Set(QDV_dmPaperSize, kA4);
        Set(QDV_qdmOutPaperSize, kA4);
        Set(QDV_dmDefaultSource, 1);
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
        Set(QDV_qdmTray1Paper, WORD(paper));
        Set(QDV_qdmTrayOrient0, orientation);
        Set(QDV_dmDefaultSource, 1);
        Set(QDV_qdmOutPaperSize, WORD(paper));
    }

    SettingsContext* ctx_ = nullptr;
    ModelRecord record_{};
    ModelRecord* saved_ = nullptr;
};

TEST_F(CndTest, TrayMatchingFollowsSourcesLocksAndOptions) {
    Tray1(kA4, 0);
    Set(QDV_qdmTrayLock0, 1);
    EXPECT_EQ(CndTrayHoldsPaper(ctx_, 7, kA4, 0), 0);  // automatic selection skips a locked tray
    EXPECT_EQ(CndTrayHoldsPaper(ctx_, 1, kA4, 0), 1);  // an explicit source does not
    EXPECT_EQ(CndTrayHoldsPaper(ctx_, 1, kA4, 1), 0);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 1, kA4), 1);
    EXPECT_EQ(CndTrayHoldsPaper(ctx_, 1, -1, 0), 0);
    Set(QDV_qdmTrayLock0, 0);
    // Automatic selection finds A4 fed both ways: load bits 3.
    Set(QDV_qdmTray2Paper, kA4);
    Set(QDV_qdmTrayOrient1, 1);
    Set(QDV_dmDefaultSource, 7);
    EXPECT_EQ(CndGetSourceLoadBits(ctx_, kA4), 3);
    Set(QDV_dmDefaultSource, 3);
    EXPECT_EQ(CndGetSourceLoadBits(ctx_, kA4), 2);
    EXPECT_EQ(CndGetSourceLoadBits(ctx_, kA3), 0);

    // Source 4: the bypass tray on the bypass models, else by the manual, then the multi option.
    Set(QDV_qdmTray28PaperManual, kA4);
    Set(QDV_qdmTray29PaperMulti, kA3);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 4, kA4) + CndTrayHasPaper(ctx_, 4, kA3), 0);
    Set(QDV_qdmSourceOptionTypeMulti, 1);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 4, kA3), 1);
    Set(QDV_qdmSourceOptionTypeManual, 1);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 4, kA4), 1);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 4, kA3), 0);
    Set(QDV_qdmSourceOptionTypeManual, 0);
    Set(QDV_qdmSourceOptionTypeMulti, 0);
    Model(143);
    EXPECT_EQ(CndTrayHasPaper(ctx_, 4, kA4), 1);

    // Tray 5 reads the large-capacity tray except on models 140, 144 and 150.
    Set(QDV_qdmTray26PaperLCT1, kA5);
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
    Set(QDV_qdmTray2Paper, kA4);
    Set(QDV_dmDefaultSource, 7);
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
        Set(QDV_dmOrientation, c.orientation);
        Set(QDV_qdmFuncSelectNup, c.nup);
        Set(QDV_qdmNUPType, c.nupType);
        Set(QDV_qdmFuncSelectDuplex, c.duplex);
        Set(QDV_qdmDuplexType, c.duplexType);
        EXPECT_EQ(CndIsEffectiveLandscape(ctx_), c.landscape)
            << c.orientation << " " << c.nup << " " << c.nupType << " " << c.duplex << " " << c.duplexType;
        EXPECT_EQ(Cond(819), c.landscape);
    }
}

TEST_F(CndTest, OutputPaper) {
    Set(QDV_dmPaperSize, kA5);
    Set(QDV_qdmOutPaperSize, 1024);
    EXPECT_EQ(StgGetEffectiveOutPaper(ctx_), kA5);  // the empty automatic paper list: no A4 fit
    Set(QDV_qdmOutPaperSize, 1026);
    Set(QDV_qdmDriverType, 1);
    Set(QDV_qdmLocaleID, 1);
    Set(QDV_qdmHiddenFunc16, 0);
    EXPECT_EQ(StgGetEffectiveOutPaper(ctx_), kLetter);
    Set(QDV_qdmHiddenFunc16, 1);
    EXPECT_EQ(StgGetEffectiveOutPaper(ctx_), kA4);
    Set(QDV_qdmOutPaperSize, kA3);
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
        Set(QDV_qdmOutPaperSize, WORD(c.paper));
        Set(QDV_dmOrientation, c.orientation);
        Set(QDV_qdmFuncSelectPunch, c.punchOn);
        Set(QDV_qdmPunchType, c.punch);
        Set(QDV_qdmFuncSelectStaple, c.stapleOn);
        Set(QDV_qdmStapleType, c.staple);
        EXPECT_EQ(CndGetRequiredFeedEdge(ctx_), c.edge) << c.what;
        EXPECT_EQ(Cond(827), c.edge == 1) << c.what;
        EXPECT_EQ(Cond(828), c.edge == 2) << c.what;
    }
}

TEST_F(CndTest, PaperLimits) {
    Set(QDV_qdmDstPaperWidthDot, 30708);
    Set(QDV_qdmDstPaperLengthDot, 30709);
    EXPECT_EQ(CndIsDstPaperWithinLimit(ctx_), 0);
    EXPECT_EQ(CndIsDstPaperWithinWideLimit(ctx_), 1);
    Set(QDV_qdmSrcPaperWidthDot, 32124);
    Set(QDV_qdmSrcPaperLengthDot, 32125);
    EXPECT_EQ(CndIsSrcPaperWithinWideLimit(ctx_), 0);
    // Zoom type 1 at 200 %: 16000 x 16000 becomes 32000 x 32000.
    Set(QDV_qdmSrcPaperWidthDot, 16000);
    Set(QDV_qdmSrcPaperLengthDot, 16000);
    Set(QDV_qdmFuncSelectScale, 1);
    Set(QDV_qdmScaleType, 1);
    Set(QDV_qdmScaleH, 200);
    EXPECT_EQ(CndIsScaledPaperWithinLimit(ctx_), 0);
    Set(QDV_qdmScaleType, 2);
    EXPECT_EQ(CndIsScaledPaperWithinLimit(ctx_), 1);
    // Poster 32769 doubles the shorter side; 32770 doubles both.
    Set(QDV_qdmFuncSelectScale, 0);
    Set(QDV_qdmFuncSelectNup, 1);
    Set(QDV_qdmNUPPOSTKind, 9);
    Set(QDV_qdmNUPType, 32769);
    Set(QDV_qdmSrcPaperWidthDot, 20000);
    Set(QDV_qdmSrcPaperLengthDot, 15000);
    EXPECT_EQ(CndIsScaledPaperWithinLimit(ctx_), 1);
    Set(QDV_qdmNUPType, 32770);
    EXPECT_EQ(CndIsScaledPaperWithinLimit(ctx_), 0);
}

TEST_F(CndTest, ResolutionFallbackOnlyAbove600Dpi) {
    Set(QDV_qdmOutPaperSize, 1024);
    Set(QDV_qdmLoadShare, 3);
    Set(QDV_dmPrintQuality, 600);
    EXPECT_EQ(CndGetResolutionFallbackExact(ctx_, 0), 0);
    EXPECT_EQ(Cond(835), 1);
}

TEST_F(CndTest, ConditionsWithoutRuleAnswerZero) {
    Tray1(kA4, 0);
    for (WORD id = 10049; id <= 10103; ++id) Set(id, 1);
    Set(QDV_qdmFuncSelectStaple, 1);
    Set(QDV_qdmStapleType, 49);
    for (int id : {722, 730, 818, 831, 834, 847, 863, 914, 915, 0xffff}) {
        if (id >= 723 && id <= 914) Set(WORD(id), 1);  // the stored bit is never read
        EXPECT_EQ(Cond(WORD(id)), 0) << id;
    }
    EXPECT_EQ(Cond(727), 1);  // the same settings answer a rule that has one
}

TEST_F(CndTest, Fin2250PunchAndStaple) {
    Set(10074, 1);  // only Fin2000NA
    Tray1(kA4, 0);
    Set(QDV_qdmPunchType, 17);
    EXPECT_EQ(Cond(726), 0);  // A4 is in the exclusion list
    Set(QDV_qdmPunchType, 1);
    EXPECT_EQ(Cond(726), 1);
    Set(QDV_qdmPunchType, 33);
    EXPECT_EQ(Cond(726), 0);  // not a hole kind of the NA finisher
    Set(10077, 1);
    Set(QDV_qdmPunchType, 1);
    EXPECT_EQ(Cond(726), 0);  // no-punch
    for (int orientation : {0, 1}) {
        Tray1(kA4, orientation);
        Set(QDV_qdmStapleType, 49);
        EXPECT_EQ(Cond(727), 1) << orientation;
        Set(QDV_qdmStapleType, 68);
        EXPECT_EQ(Cond(727), 0) << orientation;
    }
    Tray1(kA4, 0);
    Set(QDV_qdmStapleType, 33);
    EXPECT_EQ(Cond(727), 1);  // top position, fed short edge first, portrait
    Set(QDV_qdmStapleType, 34);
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
    Set(QDV_qdmCoverInputTray, 7);
    EXPECT_EQ(Cond(836), 0);
    Set(QDV_qdmCoverInputTray, 1);
    EXPECT_EQ(Cond(836), 1);

    Set(QDV_qdmMachineID, 150);
    for (WORD id = 842; id <= 846; ++id) EXPECT_EQ(Cond(id), 0) << id;
    Set(QDV_qdmMachineID, 144);
    EXPECT_EQ(Cond(843), 1);  // A4 is of class 2
    EXPECT_EQ(CndGetPaperPositionClass(ctx_, kA3), 1);
    EXPECT_EQ(CndGetPaperPositionClass(ctx_, 390), 3);
    // Class 2, portrait (k = 0): tray 1 holds A4 fed short edge first.
    EXPECT_EQ(Cond(846), 1);
    // k = 1 with a portrait page: a tray holding a class-1 paper is needed.
    EXPECT_EQ(Cond(845), 0);
    Set(QDV_qdmTray2Paper, kA3);
    EXPECT_EQ(Cond(845), 1);
    Set(QDV_dmDefaultSource, 4);
    EXPECT_EQ(Cond(845), 0);
    EXPECT_EQ(Cond(846), 0);
}

// Staple code 68 (two staples in the middle) and the rules that read B0, the paper held
// fed short edge first: FIN1 outside its Z1 papers, FIN2 and FIN3 with the FinBF11
// bookletter outside Z2, FIN4 except B5; Fin500 never counts B5 as held short edge first.
TEST_F(CndTest, StapleRulesOfTheShortEdgeFeed) {
    constexpr SHORT kLegal = 5, kExecutive = 7;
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
        {"FIN1 A4 B0", {QDV_qdmOutputOption2TypeFinMF}, 0, kA4, 0, 68, 807, 1},
        {"FIN1 A4 B1", {QDV_qdmOutputOption2TypeFinMF}, 0, kA4, 1, 68, 807, 0},
        {"FIN1 B5 is in Z1", {QDV_qdmOutputOption2TypeFinMF}, 0, kB5, 0, 68, 807, 0},
        {"FIN1 Executive", {QDV_qdmOutputOption2TypeFinMF}, 0, kExecutive, 0, 68, 807, 1},
        {"FIN1 Executive on 144", {QDV_qdmOutputOption2TypeFinMF}, 144, kExecutive, 0, 68, 807, 0},
        {"FIN2 without FinBF11", {QDV_qdmOutputOption2TypeFIN2NA}, 0, kA4, 0, 68, 815, 0},
        {"FIN2 with FinBF11", {QDV_qdmOutputOption2TypeFIN2NA, QDV_qdmOutputOptionTypeFinBF}, 0, kA4, 0, 68, 815, 1},
        {"FIN2 with FinBF11, B1", {QDV_qdmOutputOption2TypeFIN2NA, QDV_qdmOutputOptionTypeFinBF}, 0, kA4, 1, 68, 815, 0},
        {"FIN2 Legal is in Z2", {QDV_qdmOutputOption2TypeFIN2NA, QDV_qdmOutputOptionTypeFinBF}, 0, kLegal, 0, 68, 815, 0},
        {"FIN3 Legal on 144", {QDV_qdmOutputOption2TypeFin100, QDV_qdmOutputOptionTypeFinBF}, 144, kLegal, 0, 68, 799, 1},
        {"FIN3 Executive on 144", {QDV_qdmOutputOption2TypeFin100, QDV_qdmOutputOptionTypeFinBF}, 144, kExecutive, 0, 68, 799, 0},
        {"FIN4 A4 B0", {QDV_qdmOutputOption2TypeFIN4NA2}, 0, kA4, 0, 68, 779, 1},
        {"FIN4 B5", {QDV_qdmOutputOption2TypeFIN4NA2}, 0, kB5, 0, 68, 779, 0},
        {"FIN4 A4 B1", {QDV_qdmOutputOption2TypeFIN4NA2}, 0, kA4, 1, 68, 779, 0},
        {"Fin500 A4 B0", {QDV_qdmOutputOptionType14}, 0, kA4, 0, 49, 742, 1},
        {"Fin500 B5 B0 counts as clear", {QDV_qdmOutputOptionType14}, 0, kB5, 0, 49, 742, 0},
        {"Fin500 B5 B1 on the cross side", {QDV_qdmOutputOptionType14}, 0, kB5, 1, 50, 742, 1},
    };
    for (const Case& c : cases) {
        for (WORD id = 10049; id <= 10103; ++id) Set(id, 0);
        for (WORD id : c.options) Set(id, 1);
        Model(c.model);
        Tray1(c.paper, c.load);
        Set(QDV_qdmFuncSelectStaple, 1);
        Set(QDV_qdmStapleType, c.staple);
        EXPECT_EQ(Cond(c.condition), c.answer) << c.what;
    }
}

}  // namespace
