// Model node queries on a context's relocated image: nodes by id and key, kinds,
// defaults, option lists, rules, printable areas, paper sizes and the font lists.
#include "tests/common/modeldata/mdl_query_fixture.h"

namespace {

using mdltest::Code;
using mdltest::Setting;

// The tests rely on what this text leaves out as much as on what it holds: there is no node for
// QDV_dmDefaultSource, no B5 page, no page entry for 1200 dpi and no A3 among the output papers.
// Adding one of these turns an expected miss below into a hit. The six numbers of a PageValue
// string are read as left, top, width, height and two margins. In the copies node's NumericValue
// the second number, 7, is the default and 999 the maximum.
const char* const kModel = R"(*FileVersion: 7.60
*OpenUI *QDV_dmOrientation: PickOne
*QDV_dmOrientation IDS_ORIENTATION_PORTRAIT: "P"
*QDV_dmOrientation IDS_ORIENTATION_LANDSCAPE: "Landscape"
*DefaultQDV_dmOrientation: IDS_ORIENTATION_PORTRAIT
*CloseUI
*OpenUI *QDV_dmPaperSize: PickPage
*QDV_dmPaperSize IDS_PAPERSIZE_A3: "A3"
*QDV_dmPaperSize IDS_PAPERSIZE_A4: "A4"
*QDV_dmPaperSize IDS_PAPERSIZE_LETTER: "LETTER"
*DefaultQDV_dmPaperSize: IDS_PAPERSIZE_LETTER
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A3: "2970 4200"
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_A4: "2100 2970"
*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_LETTER: "2159 2794"
*PageValue QDV_dmPaperSize IDS_PAPERSIZE_A4: IDS_DSTRESOLUTIONW_600 IDS_ORIENTATION_PORTRAIT "50 60 2000 2850 40 45"
*PageValue QDV_dmPaperSize IDS_PAPERSIZE_A3: IDS_DSTRESOLUTIONW_600 IDS_ORIENTATION_PORTRAIT QDV_qdmMediaType IDS_MEDIATYPE_THICK "1 2 3 4 5 6"
*PageValue QDV_dmPaperSize IDS_PAPERSIZE_A3: IDS_DSTRESOLUTIONW_600 IDS_ORIENTATION_PORTRAIT "10 20 30 40 50 60"
*CloseUI
*OpenUI *QDV_qdmOutPaperSize: PickOne
*QDV_qdmOutPaperSize IDS_PRINTSIZE_A4: "A4"
*QDV_qdmOutPaperSize IDS_PRINTSIZE_LETTER: "LETTER"
*DefaultQDV_qdmOutPaperSize: IDS_PRINTSIZE_A4
*CloseUI
*OpenUI *QDV_qdmMediaType: PickOne
*QDV_qdmMediaType IDS_MEDIATYPE_PLAIN: "PLAIN"
*QDV_qdmMediaType IDS_MEDIATYPE_THICK: "THICK"
*DefaultQDV_qdmMediaType: IDS_MEDIATYPE_PLAIN
*CloseUI
*OpenUI *QDV_qdmDstResolutionW: PickOne
*QDV_qdmDstResolutionW IDS_DSTRESOLUTIONW_600: "600"
*QDV_qdmDstResolutionW IDS_DSTRESOLUTIONW_1200: "1200"
*DefaultQDV_qdmDstResolutionW: IDS_DSTRESOLUTIONW_600
*CloseUI
*OpenUI *QDV_dmCopies: Numeric
*NumericValue: "1 7 1 999 1 1"
*CloseUI
*OpenUI *QDV_qdmFuncSelectDuplex: Boolean
*QDV_qdmFuncSelectDuplex True: "ON"
*QDV_qdmFuncSelectDuplex False: "OFF"
*DefaultQDV_qdmFuncSelectDuplex: True
*CloseUI
*OpenUI *QDV_qdmTonerSave: Boolean
*DefaultQDV_qdmTonerSave: False
*CloseUI
*OpenUI *QDV_qdmStapleType: PickMany
*QDV_qdmStapleType IDB_E_STP_1SL_P: "A"
*QDV_qdmStapleType IDB_E_STP_1SR_P: "B"
*CloseUI
*OpenUI *QDV_qdmUserCode: String
*StringValue: 8 Numeric
*CloseUI
*OpenUI *QDV_qdmTTFont: FontTbl
*QDV_qdmTTFont QDMTTFONT_0: ""
*QDV_qdmTTFont QDMTTFONT_1: ""
*TTFS QDV_qdmTTFont QDMTTFONT_1: IDList {
 { "Arial" "Helvetica" }
 { "Courier New" "Courier" }
}
*CloseUI
*DeviceFonts: IDList { { "Courier" 1 } { "Helvetica" 2 } { "Times Roman" 3 } }
*FontCartridge: IDList { { "CartA" 101 } { "CartB" 102 } }
*Judge 1=Thick: QDV_qdmMediaType == IDS_MEDIATYPE_THICK
*Item 1=MediaRules: { IDS_MEDIATYPE_THICK Thick NULL NULL }
*Exclusive: { QDV_qdmMediaType NULL NULL MediaRules NULL NULL NULL NULL }
)";

class NodeQueryTest : public mdltest::QueryTest {
protected:
    // The base set-up has to run first: it opens the context and keeps its own model pointer in
    // cached_, which TearDown puts back. UseModel then overwrites ctx_->model, so calling it
    // earlier would have no context to write to.
    void SetUp() override {
        QueryTest::SetUp();
        UseModel(kModel);
    }
};

// A lookup by id and a lookup by key must end at the same node, so the pointers themselves are
// compared, not just their contents.
TEST_F(NodeQueryTest, NodesAreFoundBySlotAndByKey) {
    const BYTE* paper = MdlFindNode(8, ctx_);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(MdlNodeItemId(paper), 8);
    EXPECT_EQ(MdlFindNode(0, ctx_), nullptr);
    EXPECT_EQ(MdlFindNode(13, ctx_), nullptr);  // a slot without a node
    EXPECT_EQ(MdlFindNodeByKey(MdlNodeKey(paper), ctx_), paper);
    EXPECT_EQ(MdlGetNodeByKey(MdlNodeKey(paper), ctx_), paper);
    // The setting symbol exists, but the model has no node for it, so a valid key can still give
    // null.
    EXPECT_EQ(MdlFindNodeByKey(SHORT(Setting("QDV_dmDefaultSource").key), ctx_), nullptr);
    // Without an image nothing is found.
    ctx_->model = nullptr;
    EXPECT_EQ(MdlFindNode(8, ctx_), nullptr);
    EXPECT_EQ(MdlFindNodeByKey(MdlNodeKey(paper), ctx_), nullptr);
    // -1 means there is no node to count, which callers can tell from 0, the count of a node that
    // exists but has no option list.
    EXPECT_EQ(MdlGetOptionCount(8, ctx_), -1);
    EXPECT_EQ(MdlFindNode(8, nullptr), nullptr);
}

TEST_F(NodeQueryTest, AnIdOutsideTheSlotRangesIsFoundThroughTheNodeList) {
    // Item 1543 has no slot: the toner-save node is renumbered into it.
    UseModel(kModel, [](ModelCompileUnit* unit) {
        // The change is made on the compiled unit, before the image is built from it, so the image
        // already carries the new id and the empty slot.
        WORD toner = Setting("QDV_qdmTonerSave").itemId;
        ModelNode* n = MdlFindNodeSlot(unit->header, toner);
        ASSERT_NE(n, nullptr);
        n->itemId = 1543;
        // Slots are indexed by item id less one, so item 1 sits at index 0. Clearing the slot
        // leaves the node reachable through the node list alone; were it left filled, the old id
        // would still lead to the node and the last check of this test would fail.
        unit->header->slotsLow[toner - 1] = nullptr;
    });
    const BYTE* node = MdlFindNode(1543, ctx_);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(MdlNodeItemId(node), 1543);
    EXPECT_EQ(MdlGetNodeKind(1543, ctx_), MDL_KIND_BOOLEAN);
    // The neighbouring id has no node, which shows that the walk through the list needs an exact
    // match and ends in null.
    EXPECT_EQ(MdlFindNode(1544, ctx_), nullptr);
    EXPECT_EQ(MdlFindNode(Setting("QDV_qdmTonerSave").itemId, ctx_), nullptr);
}

// What a default means depends on the kind: a choice list stores a position and returns the code
// of the option there, a numeric node returns its number, and a boolean returns 1 or 0. For the
// paper size, position 2 counted from zero is LETTER, and its code is returned, not the 2.
TEST_F(NodeQueryTest, DefaultsFollowTheKind) {
    struct Case {
        const char* setting;
        DWORD expected;
    } cases[] = {
        {"QDV_dmPaperSize", Code("IDS_PAPERSIZE_LETTER")},  // PickPage, default position 2: the third option
        {"QDV_dmOrientation", Code("IDS_ORIENTATION_PORTRAIT")},
        {"QDV_dmCopies", 7},                                 // Numeric
        {"QDV_qdmStapleType", 0},                            // PickMany
        {"QDV_qdmFuncSelectDuplex", 1},                      // Boolean True
        {"QDV_qdmTonerSave", 0},                             // Boolean False
        {"QDV_dmDefaultSource", 0},                          // no node
    };
    // The second query takes the image header in place of the context, and both routes have to
    // agree for each kind, including the 0 for a setting without a node.
    const auto* header = MdlImageHeader(ctx_->model);
    for (const Case& c : cases) {
        WORD item = Setting(c.setting).itemId;
        EXPECT_EQ(MdlGetNodeDefault(item, ctx_), c.expected) << c.setting;
        EXPECT_EQ(MdlGetImageNodeDefault(item, header), c.expected) << c.setting;
    }
    // The -1 is a marker: MdlGetNodeData stores a position only for a kind with bit 0 set, so a
    // caller must set the variable beforehand if it reads it afterwards.
    SHORT position = -1;
    EXPECT_NE(MdlGetNodeData(8, ctx_, &position), nullptr);
    EXPECT_EQ(position, 2);
    position = -1;
    EXPECT_NE(MdlGetNodeData(12, ctx_, &position), nullptr);  // Numeric: kind without bit 0
    EXPECT_EQ(position, -1);
    EXPECT_EQ(MdlGetNodeData(13, ctx_, &position), nullptr);
}

TEST_F(NodeQueryTest, ADefaultPositionBeyondTheListGivesZero) {
    // The page list has three options at positions 0 to 2, so 3 is the first position past its
    // end. The query has to answer 0 there instead of reading beyond the last option.
    UseModel(kModel, [](ModelCompileUnit* unit) { MdlFindNodeSlot(unit->header, 8)->defaultValue = 3; });
    EXPECT_EQ(MdlGetNodeDefault(8, ctx_), 0u);
}

// Only real lists are counted. The duplex node has a True and a False line in the model and still
// counts 0, because it is a boolean; the missing node gives -1 with kind 0.
TEST_F(NodeQueryTest, OptionCountsAndKinds) {
    struct Case {
        const char* setting;
        int count;
        WORD kind;
    } cases[] = {
        {"QDV_dmPaperSize", 3, MDL_KIND_PICK_PAGE},  {"QDV_qdmFuncSelectDuplex", 0, MDL_KIND_BOOLEAN},
        {"QDV_dmCopies", 0, MDL_KIND_NUMERIC},       {"QDV_qdmUserCode", 0, MDL_KIND_STRING},
        {"QDV_qdmStapleType", 2, MDL_KIND_PICK_MANY}, {"QDV_dmDefaultSource", -1, 0},
    };
    for (const Case& c : cases) {
        WORD item = Setting(c.setting).itemId;
        EXPECT_EQ(MdlGetOptionCount(item, ctx_), c.count) << c.setting;
        EXPECT_EQ(MdlGetNodeKind(item, ctx_), c.kind) << c.setting;
    }
    EXPECT_EQ(MdlCountList(nullptr), 0);
}

TEST_F(NodeQueryTest, KindFlagsAreKeptOnlyInTheWholeWord) {
    // The flag shares a word with the kind, so code that compares kinds must use MdlGetNodeKind,
    // which masks the flag off. Comparing the whole word with MDL_KIND_PICK_PAGE would fail for
    // this node.
    UseModel(kModel, [](ModelCompileUnit* unit) { MdlFindNodeSlot(unit->header, 8)->kind |= MDL_KIND_TYPE_UNKNOWN; });
    EXPECT_EQ(MdlGetNodeKindFlags(8, ctx_), MDL_KIND_PICK_PAGE | MDL_KIND_TYPE_UNKNOWN);
    EXPECT_EQ(MdlGetNodeKind(8, ctx_), MDL_KIND_PICK_PAGE);
}

// The rule comes from the Exclusive line, whose MediaRules item ties the thick option to the Thick
// judgement. Options not named in that item have no condition.
TEST_F(NodeQueryTest, RulesAreFoundByKeyAndOption) {
    WORD media = Setting("QDV_qdmMediaType").itemId;
    const BYTE* rule = MdlFindNodeRule(media, ctx_);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(MdlFindRuleByKey(SHORT(Setting("QDV_qdmMediaType").key), ctx_), rule);
    EXPECT_EQ(MdlFindRuleByKey(SHORT(Setting("QDV_dmCopies").key), ctx_), nullptr);
    // Item 12, the copies setting, does have a node; it is the rule that is missing, so having a
    // node does not imply having a rule.
    EXPECT_EQ(MdlFindNodeRule(12, ctx_), nullptr);
    const BYTE* thick = MdlFindOptionCondition(rule, SHORT(Code("IDS_MEDIATYPE_THICK")));
    ASSERT_NE(thick, nullptr);
    EXPECT_EQ(MdlOptionRuleValue(thick), SHORT(Code("IDS_MEDIATYPE_THICK")));
    EXPECT_EQ(MdlFindOptionCondition(rule, SHORT(Code("IDS_MEDIATYPE_PLAIN"))), nullptr);
    // A null rule is accepted, so the result of MdlFindNodeRule can be passed on without a check
    // of its own.
    EXPECT_EQ(MdlFindOptionCondition(nullptr, 1), nullptr);
}

// The A4 page has only a 600-dpi portrait entry; landscape turns it.
TEST_F(NodeQueryTest, PrintableAreaIsTurnedForAnOrientationWithoutAnEntry) {
    // Entries are chosen by resolution and orientation, so item 38 has to be set before the query,
    // and item 7 for each case.
    Set(38, 600);
    struct Case {
        uint64_t orientation;
        RECT rect;
        LONG margins[2];
    } cases[] = {
        {DMORIENT_PORTRAIT, {50, 60, 2050, 2910}, {40, 45}},
        {DMORIENT_LANDSCAPE, {60, 50, 2910, 2050}, {45, 40}},
    };
    // The stored width and height become right and bottom edges: 50 + 2000 = 2050 and 60 + 2850 =
    // 2910. For landscape each pair is swapped, so left and top become 60 and 50, right and bottom
    // 2910 and 2050, and the margins 45 and 40.
    for (const Case& c : cases) {
        Set(7, c.orientation);
        RECT r{};
        LONG m[2] = {};
        ASSERT_TRUE(MdlGetPrintableArea(ctx_, &r, m, Code("IDS_PAPERSIZE_A4"))) << c.orientation;
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        EXPECT_EQ(m[0], c.margins[0]);
        EXPECT_EQ(m[1], c.margins[1]);
    }
    RECT r{};
    LONG m[2] = {};
    Set(7, DMORIENT_PORTRAIT);
    // Turning replaces a missing orientation only; a missing resolution is not made up from the
    // 600-dpi entry, and the call fails.
    Set(38, 1200);  // no entry for 1200 dpi
    EXPECT_FALSE(MdlGetPrintableArea(ctx_, &r, m, Code("IDS_PAPERSIZE_A4")));
    Set(38, 600);
    EXPECT_FALSE(MdlGetPrintableArea(ctx_, &r, m, Code("IDS_PAPERSIZE_B5")));  // not a page option
}

TEST_F(NodeQueryTest, PrintableAreaEntryWithAConditionAppliesOnlyWhenItHolds) {
    // Both A3 entries are for 600 dpi and portrait, so with these two settings fixed the media
    // type alone decides between them.
    Set(38, 600);
    Set(7, DMORIENT_PORTRAIT);
    RECT r{};
    LONG m[2] = {};
    StgSetValueCode(ctx_, Setting("QDV_qdmMediaType").itemId, Code("IDS_MEDIATYPE_PLAIN"));
    ASSERT_TRUE(MdlGetPrintableArea(ctx_, &r, m, Code("IDS_PAPERSIZE_A3")));
    EXPECT_EQ(r.left, 10);
    StgSetValueCode(ctx_, Setting("QDV_qdmMediaType").itemId, Code("IDS_MEDIATYPE_THICK"));
    ASSERT_TRUE(MdlGetPrintableArea(ctx_, &r, m, Code("IDS_PAPERSIZE_A3")));
    EXPECT_EQ(r.left, 1);
    // The conditional entry starts at 1 with a width of 3, so its right edge is 1 + 3 = 4.
    EXPECT_EQ(r.right, 4);
    EXPECT_EQ(m[1], 6);
}

// Sizes are in tenths of a millimetre, so A4 is 2100 by 2970, and landscape swaps the two. The
// last argument names the paper item; 0 stands for item 8, as the failure after item 8 alone is
// changed to B5 shows.
TEST_F(NodeQueryTest, PaperDimsFollowTheItemAndTheOrientation) {
    LONG dims[2] = {};
    Set(8, DMPAPER_A4);
    Set(7, DMORIENT_PORTRAIT);
    ASSERT_TRUE(MdlGetPaperDims(ctx_, dims, 0));
    EXPECT_EQ(dims[0], 2100);
    EXPECT_EQ(dims[1], 2970);
    Set(7, DMORIENT_LANDSCAPE);
    ASSERT_TRUE(MdlGetPaperDims(ctx_, dims, 8));
    EXPECT_EQ(dims[0], 2970);
    EXPECT_EQ(dims[1], 2100);
    Set(8, DMPAPER_B5);  // not an option of the model
    EXPECT_FALSE(MdlGetPaperDims(ctx_, dims, 0));
}

// An id of 0 means no match. The tolerance works upwards only: 2110 by 2975 exceeds A4 by 10 and 5
// and is accepted, 2118 by 2988 exceeds it by 18 each way and is not, and 2099, a single unit
// short, is refused even when tolerant.
TEST_F(NodeQueryTest, PaperIdBySizeInEitherOrientationAndWithinTheTolerance) {
    struct Case {
        SHORT width, length, tolerant;
        WORD id;
    } cases[] = {
        {2100, 2970, 0, DMPAPER_A4}, {2970, 2100, 0, DMPAPER_A4}, {2110, 2975, 0, 0},
        {2110, 2975, 1, DMPAPER_A4}, {2118, 2988, 1, 0},          {2159, 2794, 0, DMPAPER_LETTER},
        {2099, 2970, 1, 0},
        {2970, 4200, 0, 0},  // A3 is a page but not an output paper of the model
    };
    for (const Case& c : cases)
        EXPECT_EQ(MdlFindPaperIdBySize(ctx_, c.width, c.length, c.tolerant), c.id)
            << c.width << " x " << c.length << " tolerant " << c.tolerant;
}

TEST_F(NodeQueryTest, FontListsAreCopiedInTheirStoredLayout) {
    LONG count = -1;
    FontListEntry* cartridges = MdlGetCartridgeFontList(ctx_, &count);
    ASSERT_NE(cartridges, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cartridges[0].id, 101);
    EXPECT_EQ(std::u16string(cartridges[0].name), u"CartA");
    // The name field is zero to its end.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&cartridges[0]);
    // The name starts at byte 4 and holds 32 two-byte characters, so it ends at 4 + 64 = 68. CartA
    // fills the first 10 bytes, and the check runs from byte 14, the terminator, to the end of the
    // field.
    for (int i = 4 + 2 * 5; i < 68; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(cartridges[1].id, 102);
    // Each list is a copy that belongs to the caller and is released with StgFree; the strings are
    // compared before that.
    StgFree(cartridges);

    FontListEntry* device = MdlGetDeviceFontList(ctx_, &count);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::u16string(device[2].name), u"Times Roman");
    StgFree(device);

    FontSubstEntry* subst = MdlGetFontSubstTable(ctx_, &count);
    ASSERT_NE(subst, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::u16string(subst[0].face), u"Arial");
    EXPECT_EQ(std::u16string(subst[0].deviceFont), u"Helvetica");
    EXPECT_EQ(std::u16string(subst[1].face), u"Courier New");
    StgFree(subst);

    // Without an image the count is not written at all, so a caller has to test the pointer before
    // it uses the count.
    count = -1;
    ctx_->model = nullptr;
    EXPECT_EQ(MdlGetCartridgeFontList(ctx_, &count), nullptr);
    EXPECT_EQ(MdlGetFontSubstTable(ctx_, &count), nullptr);
    EXPECT_EQ(count, -1);
}

TEST_F(NodeQueryTest, FontNamesAreCutToThirtyOneCharacters) {
    std::string model = kModel;
    // The 7 covers the five letters and both quotes. Of the 40 characters put in, 31 survive,
    // since the last of the field's 32 places is kept for the terminator.
    model.replace(model.find("\"CartA\""), 7, "\"" + std::string(40, 'x') + "\"");
    UseModel(model);
    LONG count = 0;
    FontListEntry* cartridges = MdlGetCartridgeFontList(ctx_, &count);
    ASSERT_NE(cartridges, nullptr);
    EXPECT_EQ(std::u16string(cartridges[0].name), std::u16string(31, u'x'));
    StgFree(cartridges);
}

TEST_F(NodeQueryTest, OnlyTheFirstFontTableNodeIsConsidered) {
    // The first FontTbl node has only empty options; a later one has pairs.
    std::string model = kModel;
    // The new node goes in front of the existing one, because position in the model decides which
    // font table is used. The search stops at the first even though it yields no pairs, and leaves
    // the count untouched.
    model.insert(model.find("*OpenUI *QDV_qdmTTFont"),
                 "*OpenUI *QDV_qdmEmulation: FontTbl\n*QDV_qdmEmulation QDMEMULATION_0: \"\"\n*CloseUI\n");
    UseModel(model);
    LONG count = -1;
    EXPECT_EQ(MdlGetFontSubstTable(ctx_, &count), nullptr);
    EXPECT_EQ(count, -1);
}

TEST_F(NodeQueryTest, AModelWithoutFontsGivesNoLists) {
    UseModel("*FileVersion: 7.60\n");
    LONG count = -1;
    EXPECT_EQ(MdlGetDeviceFontList(ctx_, &count), nullptr);
    // A model that has an image but no fonts sets the count to 0, unlike a context without an
    // image, where it keeps its old value.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(MdlGetFontSubstTable(ctx_, &count), nullptr);
}

TEST_F(NodeQueryTest, AllocationFailureOfAFontListGivesNullAndCountZero) {
    LONG count = -1;
    plattest::FailAllocationAfter(1);
    FontListEntry* list = MdlGetCartridgeFontList(ctx_, &count);
    EXPECT_EQ(list, nullptr);
    // The model has two cartridge fonts, so the count must not stay at 2 when there is no list to
    // go with it.
    EXPECT_EQ(count, 0);
}

TEST_F(NodeQueryTest, TheNextValueOfANodeIsFollowedOnlyInChoiceLists) {
    const BYTE* orientation = MdlFindNode(Setting("QDV_dmOrientation").itemId, ctx_);
    ASSERT_NE(orientation, nullptr);
    // The data of a choice node is its first option, and StgNextNodeValue steps on from there
    // until it returns null after the last.
    const BYTE* first = MdlNodeData(orientation);
    ASSERT_NE(first, nullptr);
    const BYTE* second = StgNextNodeValue(orientation, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(DWORD(MdlOptionValue(second)), Code("IDS_ORIENTATION_LANDSCAPE"));
    EXPECT_EQ(StgNextNodeValue(orientation, second), nullptr);
    // A page list and a pick-many list are lists too; a boolean node's values are not.
    for (const char* list : {"QDV_dmPaperSize", "QDV_qdmStapleType"}) {
        const BYTE* node = MdlFindNode(Setting(list).itemId, ctx_);
        ASSERT_NE(node, nullptr) << list;
        EXPECT_NE(StgNextNodeValue(node, MdlNodeData(node)), nullptr) << list;
    }
    const BYTE* duplex = MdlFindNode(Setting("QDV_qdmFuncSelectDuplex").itemId, ctx_);
    ASSERT_NE(duplex, nullptr);
    // The boolean's data is checked first, so that the null below can only come from the node's
    // kind and not from a missing value.
    ASSERT_NE(MdlNodeData(duplex), nullptr);
    EXPECT_EQ(StgNextNodeValue(duplex, MdlNodeData(duplex)), nullptr);
    EXPECT_EQ(StgNextNodeValue(nullptr, first), nullptr);
}

// A control's range in display units is its numeric node's range, the maximum rounded
// down and the minimum rounded up, so that both convert back inside the node's range.
TEST_F(NodeQueryTest, AControlsRangeInDisplayUnitsIsItsNumericNodesRoundedInwards) {
    ControlRecord control{};
    control.controlId = 2500;  // a control the feature modules know nothing of
    LONG min = -5, max = -5;
    // A return of 0 means there is no range, and min and max then keep what the caller put in
    // them.
    EXPECT_EQ(StgGetNodeRangeInUnits(ctx_, &control, &min, &max), 0);  // not bound to a node
    EXPECT_EQ(min, -5);
    EXPECT_EQ(max, -5);
    control.node = const_cast<BYTE*>(MdlFindNode(Setting("QDV_qdmFuncSelectDuplex").itemId, ctx_));
    EXPECT_EQ(StgGetNodeRangeInUnits(ctx_, &control, &min, &max), 0);  // no numeric range
    EXPECT_EQ(max, -5);

    // The copies node holds 1 to 999, taken here as 1200-dpi units.
    control.node = const_cast<BYTE*>(MdlFindNode(Setting("QDV_dmCopies").itemId, ctx_));
    ASSERT_NE(control.node, nullptr);
    const struct {
        uint64_t unit;  // item 171: 0 tenths of a millimetre, 1 hundredths of an inch
        LONG min, max;
    } cases[] = {{1, 1, 83}, {0, 1, 211}};
    // 999 units at 1200 dpi are 0.8325 inch, which is 83.25 hundredths of an inch, cut to 83, or
    // 211.5 tenths of a millimetre, cut to 211. The minimum of one unit is a fraction of either
    // display unit and is raised to 1.
    for (const auto& c : cases) {
        Set(171, c.unit);
        ASSERT_NE(StgGetNodeRangeInUnits(ctx_, &control, &min, &max), 0) << c.unit;
        EXPECT_EQ(min, c.min) << c.unit;
        EXPECT_EQ(max, c.max) << c.unit;
        EXPECT_LE(StgUserUnitsToItem(ctx_, 0, max), 999u) << c.unit;
        // One step more must fall outside the node's range, which proves that the maximum is the
        // largest usable value and not merely a valid one: 84 hundredths of an inch are already
        // 1008 units.
        EXPECT_GT(StgUserUnitsToItem(ctx_, 0, max + 1), 999u) << c.unit;
        EXPECT_GE(StgUserUnitsToItem(ctx_, 0, min), 1u) << c.unit;
    }
}

}  // namespace
