// Binding a context's dialog table: once per context, the items and nodes of the
// controls, the table adjustments, the preset texts and the stamp check.
#include "tests/ui/page_fixture.h"
#include "ui/engine/ui_binding.h"

namespace {

class BindingTest : public uitest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ctx_ = UiContext();
        ASSERT_NE(ctx_, nullptr);
    }
    void TearDown() override {
        for (HWND page : pages_) DestroyWindow(page);
        PageTest::TearDown();
    }
    HWND Page(WORD id) {
        HWND page = MakePage(ctx_, id);
        EXPECT_NE(page, nullptr) << id;
        pages_.push_back(page);
        return page;
    }
    // The preset index of the printer's settings INI, with preset 0 alone.
    void WritePreset(const std::string& name, const std::string& comment) {
        WriteFile(CmnGetSettingsIniPath(ctx_), "[P1]\r\nCount=1\r\nPresetList0=user0000.qst\r\nPresetList0Name=" + name +
                                                   "\r\nPresetList0Comment=" + comment + "\r\n");
    }
    std::u16string Text(WORD id) {
        WCHAR text[STG_TEXT_CCH] = {};
        StgReadItemText(ctx_, StgFindItem(ctx_, id), text);
        return text;
    }

    SettingsContext* ctx_ = nullptr;
    std::vector<HWND> pages_;
};

// The preset's name and comment are read when the first page binds the table; the
// second page finds the table bound and reads nothing.
TEST_F(BindingTest, TheSecondPageDoesNotBindAgain) {
    WritePreset("Office", "Two-sided");
    StgSetItemValue(ctx_, QDV_qdmPresetNo, 0);  // preset 0
    Page(1001);
    EXPECT_EQ(Text(QDV_wdmPresetName), u"Office");
    EXPECT_EQ(Text(QDV_wdmPresetComment), u"Two-sided");
    WritePreset("Changed", "Changed too");
    ControlRecord* copies = Control(ctx_, 1002, 2005);
    ASSERT_NE(copies, nullptr);
    ASSERT_NE(copies->node, nullptr);
    Page(1002);
    EXPECT_EQ(Text(QDV_wdmPresetName), u"Office");
    EXPECT_EQ(Text(QDV_wdmPresetComment), u"Two-sided");
}

// The brushes a binding makes live as long as the context: the next binding replaces
// them, and the context's end deletes them.
TEST_F(BindingTest, TheBindingsBrushesEndWithTheContext) {
    Page(1001);
    HBRUSH face = ctx_->state->buttonFaceBrush, white = ctx_->state->whiteBrush;
    ASSERT_EQ(GetObjectType(face), DWORD(OBJ_BRUSH));
    ASSERT_EQ(GetObjectType(white), DWORD(OBJ_BRUSH));
    for (HWND page : pages_) DestroyWindow(page);
    pages_.clear();
    open_.erase(std::find(open_.begin(), open_.end(), ctx_));
    StgReleaseSettingsContext(ctx_, STG_RELEASE_DESTROY);
    ctx_ = nullptr;
    EXPECT_EQ(GetObjectType(face), 0u);
    EXPECT_EQ(GetObjectType(white), 0u);
}

TEST_F(BindingTest, APresetNumberOutsideTheSixteenLeavesTheTextsAlone) {
    WritePreset("Office", "Two-sided");
    StgWriteItemText(ctx_, StgFindItem(ctx_, QDV_wdmPresetName), u"Mine");
    StgSetItemValue(ctx_, QDV_qdmPresetNo, 20);
    UiBindDialogTable(ctx_, nullptr);
    EXPECT_EQ(Text(QDV_wdmPresetName), u"Mine");
    // Stored -1 and 0-15 are the preset lists' value codes 118-134.
    const struct {
        int64_t stored;
        uint64_t code;
    } map[] = {{-1, 118}, {0, 119}, {15, 134}, {20, 20}};
    for (const auto& m : map) {
        StgSetItemValue(ctx_, QDV_qdmPresetNo, uint64_t(m.stored));
        EXPECT_EQ(StgGetValueCode(ctx_, QDV_qdmPresetNo, nullptr), m.code) << m.stored;
    }
}

TEST_F(BindingTest, AStampThatIsNotThereSwitchesTheWatermarkOff) {
    ASSERT_EQ(PrsGetStampCount(ctx_), 0);
    StgSetItemValue(ctx_, QDV_qdmFuncSelectWaterMark, 1);
    StgSetItemValue(ctx_, QDV_qdmWmKind, 1);
    StgSetItemValue(ctx_, QDV_qdmWmID, 2);
    UiBindDialogTable(ctx_, nullptr);
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmFuncSelectWaterMark, nullptr), 0u);
    EXPECT_EQ(StgGetItemValue(ctx_, QDV_qdmWmID, nullptr), 0u);
    // The binding leaves no item marked as changed, and the settings as its undo point.
    for (int i = 0; i < ctx_->itemTable->count; ++i) EXPECT_EQ(ctx_->itemTable->items[i].stateBits & 3, 0u) << i;
    EXPECT_EQ(ctx_->state->dirty, 0u);
}

TEST_F(BindingTest, ControlsGetTheirItemsNodesAndInterfaceAdjustments) {
    // The copy starts from the static table; a key taken over is put back by binding.
    ControlRecord* shared = Control(ctx_, 1003, 2078);
    ASSERT_NE(shared, nullptr);
    shared->symbolKey = 0;
    UiBindDialogTable(ctx_, nullptr);
    ControlRecord* selector = Control(ctx_, 1002, 2036);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(shared->symbolKey, selector->symbolKey);
    EXPECT_EQ(selector->item, StgFindItem(ctx_, QDV_qdmPresetNo));
    ControlRecord* source = Control(ctx_, 1002, 2007);
    EXPECT_EQ(source->item, StgFindItem(ctx_, QDV_dmDefaultSource));
    EXPECT_NE(source->node, nullptr);

    const struct {
        WORD item;
        uint64_t word;
    } words[] = {{7, 0x1030000}, {10062, 0x1130000}, {10070, 0x1130000}, {8, 0x1030000}, {12, 0}, {96, 0x80000000u}};
    for (const auto& w : words) {
        ItemDescriptor* item = StgFindItem(ctx_, w.item);
        ASSERT_NE(item, nullptr) << w.item;
        EXPECT_EQ(item->notifyClasses, w.word) << w.item;
    }
    const struct {
        WORD dialog, control;
        uint32_t flags;
    } flags[] = {{1004, 2100, 0x10000 | 0x8000000}, {1002, 2036, 0x4000000},
                 {1023, 2341, 0x400000}, {1001, 2007, 0}};
    for (const auto& f : flags) EXPECT_EQ(Control(ctx_, f.dialog, f.control)->flags, f.flags) << f.control;
    // The version text's help is suppressed while the property type is 0.
    EXPECT_EQ(Control(ctx_, 1025, 2361)->flags, 0x20000000u);
    // The inch fields of the custom size share the storage of the item they stand for.
    EXPECT_EQ(StgFindItem(ctx_, 954)->offset, StgFindItem(ctx_, 92)->offset);
    EXPECT_EQ(StgFindItem(ctx_, 954)->typeWord, StgFindItem(ctx_, 92)->typeWord);
    // A spin takes the node of its number field; a partner id of 0 becomes the control's own.
    ControlRecord* spin = Control(ctx_, 1001, 2006);
    EXPECT_EQ(spin->node, Control(ctx_, 1001, 2005)->node);
    EXPECT_EQ(spin->partnerId, 2006);
}

TEST_F(BindingTest, KindDataNamesTheItemsThePreviewsWatch) {
    UiBindDialogTable(ctx_, nullptr);
    ControlRecord* sample = Control(ctx_, 1038, 2249);
    ASSERT_NE(sample, nullptr);
    auto* colour = static_cast<const KindDataColourSample*>(UiGetControlKindData(sample, KDC_COLOUR_SAMPLE));
    ASSERT_NE(colour, nullptr);
    const WORD sliders[] = {2264, 2267, 2270, 2273, 2275, 2277};
    for (int i = 0; i < 6; ++i) {
        ControlRecord* slider = StgFindControlById(ctx_, nullptr, sliders[i]);
        ASSERT_NE(slider, nullptr) << sliders[i];
        EXPECT_EQ(colour->ids[i], StgFindItemByKey(ctx_, WORD(slider->symbolKey))->id) << sliders[i];
    }
    const void* stamp = UiGetControlKindData(Control(ctx_, 1001, 2001), KDC_STAMP_PREVIEW);
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(UiGetControlKindData(Control(ctx_, 1007, 2139), KDC_STAMP_PREVIEW), stamp);
    EXPECT_EQ(UiGetControlKindData(Control(ctx_, 1023, 2039), KDC_STAMP_PREVIEW), stamp);
    auto* words = static_cast<const KindDataStampPreview*>(stamp);
    // The roles the stamp painter reads: text, font face, font style ... pages.
    const WORD kRoles[14] = {929, 945, 951, 938, 947, 937, 944, 946, 930, 952, 939, 940, 935, 941};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(words->keys[i], kRoles[i]) << i;
}

}  // namespace
