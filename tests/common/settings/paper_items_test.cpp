// Paper, resolution, duplex and media items on a context of the demo printer: paper-id
// kinds, resolution items, source and output paper items from ids and user sizes, and
// dmDuplex from the items.
#include "common/persist/persist.h"
#include "tests/common/modeldata/mdl_query_fixture.h"

namespace {

constexpr WORD kFirstUserPaper = 384;

// A4 with a 600-dpi portrait area: left 100, top 100, printable 4760 x 6816 dots of a
// 4960 x 7016-dot page.
const char* const kPaperModel = R"(*FileVersion: 7.60
*OpenUI *QDV_dmOrientation: PickOne
*QDV_dmOrientation IDS_ORIENTATION_PORTRAIT: "P"
*QDV_dmOrientation IDS_ORIENTATION_LANDSCAPE: "Landscape"
*DefaultQDV_dmOrientation: IDS_ORIENTATION_PORTRAIT
*CloseUI
*OpenUI *QDV_qdmDstResolutionW: PickOne
*QDV_qdmDstResolutionW IDS_DSTRESOLUTIONW_600: "600"
*QDV_qdmDstResolutionW IDS_DSTRESOLUTIONW_1200: "1200"
*DefaultQDV_qdmDstResolutionW: IDS_DSTRESOLUTIONW_600
*CloseUI
*OpenUI *QDV_dmPaperSize: PickPage
*QDV_dmPaperSize IDS_PAPERSIZE_A4: "A4"
*QDV_dmPaperSize IDS_PAPERSIZE_A3: "A3"
*DefaultQDV_dmPaperSize: IDS_PAPERSIZE_A4
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A4: "2100 2970"
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A3: "2970 4200"
*PageValue QDV_dmPaperSize IDS_PAPERSIZE_A4: IDS_DSTRESOLUTIONW_600 IDS_ORIENTATION_PORTRAIT "100 100 4760 6816 4960 7016"
*CloseUI
)";

class PaperItemsTest : public mdltest::QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        UseModel(kPaperModel);
        dm_ = reinterpret_cast<DEVMODEW*>(DmGetContextDevmode(ctx_));
        ASSERT_NE(dm_, nullptr);
        ctx_->state->freeSizesLoaded = 1;
    }
    void TearDown() override {
        if (ctx_ && savedRecord_) ctx_->modelRecord = savedRecord_;
        QueryTest::TearDown();
    }
    // User size n (paper 384 + n) in 1200-dpi units.
    void UserSize(int n, int32_t width, int32_t length) {
        FreeSizeSlot* slot = PrsGetFreeSizeSlot(ctx_, n);
        ASSERT_NE(slot, nullptr);
        slot->width = width;
        slot->length = length;
    }
    // A ModelRecord whose longest user size reaches beyond the DEVMODE's limit.
    void AllowLongUserSizes() {
        record_ = *ctx_->modelRecord;
        record_.userLengthMax = 200000;
        record_.userWidthMax = 200000;
        savedRecord_ = ctx_->modelRecord;
        ctx_->modelRecord = &record_;
    }
    std::vector<uint64_t> Items(WORD first, int count) {
        std::vector<uint64_t> v;
        for (int i = 0; i < count; ++i) v.push_back(Get(WORD(first + i)));
        return v;
    }

    DEVMODEW* dm_ = nullptr;
    ModelRecord record_{};
    ModelRecord* savedRecord_ = nullptr;
};

TEST_F(PaperItemsTest, PaperIdKinds) {
    struct Case {
        DWORD id;
        BOOL custom, user, same;
    } cases[] = {{0, FALSE, FALSE, FALSE},    {9, FALSE, FALSE, FALSE},   {256, TRUE, TRUE, FALSE},
                 {383, FALSE, FALSE, FALSE},  {384, TRUE, TRUE, FALSE},   {393, TRUE, TRUE, FALSE},
                 {394, FALSE, FALSE, FALSE},  {448, TRUE, TRUE, FALSE},   {1024, FALSE, FALSE, TRUE}};
    for (const Case& c : cases) {
        EXPECT_EQ(CndIsCustomPaperId(c.id, ctx_), c.custom) << c.id;
        EXPECT_EQ(CndIsUserSizePaper(c.id, ctx_), c.user) << c.id;
        EXPECT_EQ(CndIsSameAsSourcePaper(c.id, ctx_), c.same) << c.id;
    }
    Set(8, 386);
    Set(46, 9);
    EXPECT_EQ(StgGetPaperUserSlot(ctx_), 2);
    EXPECT_EQ(StgGetOutPaperUserSlot(ctx_), -1);
    Set(8, 256);
    Set(46, 393);
    EXPECT_EQ(StgGetPaperUserSlot(ctx_), -1);
    EXPECT_EQ(StgGetOutPaperUserSlot(ctx_), 9);
}

TEST_F(PaperItemsTest, ResolutionItemsFollowTheirSource) {
    Set(38, 1200);
    DmApplyResolutionItems(nullptr, ctx_);
    EXPECT_EQ(Get(39), 1200u);
    EXPECT_EQ(Get(14), 1200u);
    EXPECT_EQ(Get(17), 1200u);
    Set(14, 300);
    DmApplyPrintQuality(nullptr, ctx_);
    EXPECT_EQ(Items(38, 2), (std::vector<uint64_t>{300, 300}));
    EXPECT_EQ(Get(17), 300u);
    EXPECT_EQ(DmGetFixedResolution(ctx_), 0);
}

TEST_F(PaperItemsTest, AStandardPaperTakesItsPrintableAreaAndDimensions) {
    Set(38, 600);
    Set(7, DMORIENT_PORTRAIT);
    Set(8, DMPAPER_A4);
    dm_->dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
    ASSERT_EQ(DmSetSourcePaperFromId(DMPAPER_A4, 8, ctx_, dm_), 1);
    EXPECT_EQ(Items(40, 6), (std::vector<uint64_t>{7016, 4960, 6816, 4760, 100, 100}));
    EXPECT_EQ(dm_->dmPaperWidth, 2100);
    EXPECT_EQ(dm_->dmPaperLength, 2970);
    EXPECT_EQ(dm_->dmFields, DWORD(DM_PAPERSIZE));
    EXPECT_EQ(Get(85), 0u);

    auto before = Items(40, 6);
    EXPECT_EQ(DmSetSourcePaperFromId(4321, 8, ctx_, dm_), 0);  // not a paper of the model
    EXPECT_EQ(Items(40, 6), before);
}

TEST_F(PaperItemsTest, AUserSizeBeyondTheDevmodeLimitLeavesTheIdAlone) {
    AllowLongUserSizes();
    Set(38, 1200);
    struct Case {
        int32_t length;
        uint64_t over;
    } cases[] = {{DM_FREE_SIZE_DEVMODE_MAX + 1, 1}, {DM_FREE_SIZE_DEVMODE_MAX, 0}};
    for (const Case& c : cases) {
        UserSize(0, 10000, c.length);
        dm_->dmPaperLength = 1234;
        dm_->dmPaperWidth = 567;
        dm_->dmFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
        ASSERT_NE(DmSetSourcePaperFromId(kFirstUserPaper, 8, ctx_, dm_), 0);
        EXPECT_EQ(Get(85), c.over) << c.length;
        EXPECT_EQ(Get(40), uint64_t(c.length)) << c.length;
        if (c.over) {
            EXPECT_EQ(dm_->dmPaperLength, 0);
            EXPECT_EQ(dm_->dmPaperWidth, 0);
            EXPECT_EQ(dm_->dmFields, DWORD(DM_PAPERSIZE));
        } else {
            EXPECT_EQ(dm_->dmPaperLength, SHORT(StgDotsToUserUnits(STG_UNIT_TENTH_MM, c.length, 1200)));
            EXPECT_EQ(dm_->dmPaperWidth, SHORT(StgDotsToUserUnits(STG_UNIT_TENTH_MM, 10000, 1200)));
            EXPECT_EQ(dm_->dmFields, DWORD(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH));
        }
    }
}

TEST_F(PaperItemsTest, AUserSizeNarrowerThanTheModelAllowsIsWidened) {
    Set(38, 1200);
    UserSize(1, 4000, 10000);  // the demo's narrowest width is 4250
    ASSERT_NE(DmSetSourcePaperFromId(kFirstUserPaper + 1, 8, ctx_, dm_), 0);
    EXPECT_EQ(Get(40), 10000u);
    EXPECT_GE(Get(41), 4250u);
    EXPECT_LT(Get(41), 4260u);
    EXPECT_EQ(Get(43), Get(41));  // no printable area for a user size: no margins
}

TEST_F(PaperItemsTest, OrientedUserSizeByModuleFlavour) {
    Set(38, 1200);
    UserSize(2, 10000, 14000);
    const SHORT portraitLength = SHORT(StgDotsToUserUnits(STG_UNIT_TENTH_MM, 14000, 1200));
    const SHORT portraitWidth = SHORT(StgDotsToUserUnits(STG_UNIT_TENTH_MM, 10000, 1200));
    struct Case {
        CmnFlavour flavour;
        bool oriented;
        uint64_t item40;
        SHORT dmLength;
    } cases[] = {
        {CMN_FLAVOUR_SETTINGS, true, 10000, portraitLength},  // turned for the items, back for the DEVMODE
        {CMN_FLAVOUR_SETTINGS, false, 14000, portraitLength},
        {CMN_FLAVOUR_UI, true, 10000, portraitWidth},         // not turned back
        {CMN_FLAVOUR_RENDER, false, 10000, portraitWidth},    // always turned
    };
    for (const Case& c : cases) {
        CmnSetFlavourForTest(c.flavour);
        dm_->dmOrientation = DMORIENT_LANDSCAPE;
        if (c.oriented)
            DmSetSourcePaperFromIdOriented(kFirstUserPaper + 2, 8, ctx_, dm_);
        else
            DmSetSourcePaperFromId(kFirstUserPaper + 2, 8, ctx_, dm_);
        EXPECT_EQ(Get(40), c.item40) << c.flavour << " " << c.oriented;
        EXPECT_EQ(Get(41), 24000u - c.item40) << c.flavour << " " << c.oriented;
        EXPECT_EQ(dm_->dmPaperLength, c.dmLength) << c.flavour << " " << c.oriented;
    }
}

TEST_F(PaperItemsTest, OutputPaperFollowingAUserSizeSourceCopiesTheSourceItems) {
    Set(38, 600);
    Set(39, 600);
    UserSize(3, 9000, 12000);
    Set(8, kFirstUserPaper + 3);
    ASSERT_NE(DmSetSourcePaperFromId(kFirstUserPaper + 3, 8, ctx_, dm_), 0);
    Set(47, 1);
    DmSetOutPaperFromId(1024, 46, ctx_, dm_);
    EXPECT_EQ(Items(47, 6), Items(40, 6));
    EXPECT_EQ(Get(47), 6000u);

    // A standard output paper takes its own area.
    Set(8, DMPAPER_A4);
    Set(7, DMORIENT_PORTRAIT);
    DmSetOutPaperFromId(DMPAPER_A4, 46, ctx_, dm_);
    EXPECT_EQ(Items(47, 6), (std::vector<uint64_t>{7016, 4960, 6816, 4760, 100, 100}));
    Set(38, 1200);  // no area at 1200 dpi: the items stay
    DmSetOutPaperFromId(DMPAPER_A3, 46, ctx_, dm_);
    EXPECT_EQ(Get(47), 7016u);
}

TEST_F(PaperItemsTest, DuplexFromTheItems) {
    struct Case {
        uint64_t function, type, customFunc0;
        SHORT orientation, before, expected;
    } cases[] = {
        {0, 17, 0, DMORIENT_PORTRAIT, 3, DMDUP_SIMPLEX},
        {1, 17, 0, DMORIENT_PORTRAIT, 1, DMDUP_HORIZONTAL},
        {1, 17, 0, DMORIENT_LANDSCAPE, 1, DMDUP_VERTICAL},
        {1, 2, 0, DMORIENT_LANDSCAPE, 1, DMDUP_HORIZONTAL},
        {1, 2, 0, DMORIENT_PORTRAIT, 1, DMDUP_VERTICAL},
        {1, 0, 0, DMORIENT_PORTRAIT, 2, DMDUP_SIMPLEX},
        {1, 17, 1, DMORIENT_PORTRAIT, 1, DMDUP_SIMPLEX},      // the custom function keeps the caller's value
        {1, 17, 1, DMORIENT_PORTRAIT, 2, DMDUP_HORIZONTAL},
    };
    for (const Case& c : cases) {
        Set(58, c.function);
        Set(94, c.type);
        Set(1461, c.customFunc0);
        DEVMODEW dm{};
        dm.dmOrientation = c.orientation;
        dm.dmDuplex = c.before;
        DmSetDuplexFromItems(&dm, ctx_);
        EXPECT_EQ(dm.dmDuplex, c.expected) << c.function << " " << c.type << " " << c.customFunc0 << " "
                                           << c.orientation << " " << c.before;
    }
    Set(54, 3);
    DEVMODEW dm{};
    DmSetMediaTypeFromItem(&dm, ctx_);
    EXPECT_EQ(dm.dmMediaType, 3u);
}

}  // namespace
