// Statements of a model description: settings, options, value records, command
// texts, scripts, font lists and module names, over the sample description and
// small fixtures with one quirk or fault each.
#include <cstring>

#include "tests/common/modeldata/mdl_test_util.h"

namespace {

using mdltest::Code;
using mdltest::NodeOf;
using mdltest::Options;
using mdltest::Setting;
using mdltest::UnitHolder;

// A null pointer becomes the text <null>, so a comparison reports it instead of constructing a
// string from null.
std::u16string Wide(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }
std::string Text(const char* s) { return s ? std::string(s) : std::string("<null>"); }

// Compiles sample.mdl anew for each test. The nodes, options and texts that a test looks at are
// reached through unit_ and must not be used after TearDown has freed it.
class SampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        MdlCompileError err{};
        unit_ = mdltest::CompileBytes(mdltest::Fixture("sample.mdl"), &err);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use unit_
        // without a check; TearDown still runs.
        ASSERT_NE(unit_, nullptr) << "code " << err.code << " line " << err.line << ": " << err.statement;
    }
    void TearDown() override { MdlFreeCompileUnit(unit_); }
    ModelCompileUnit* unit_ = nullptr;
};

TEST_F(SampleTest, PaperSizeNodeHasItsOptionsDefaultAndCommandTexts) {
    ModelNode* paper = NodeOf(unit_, "QDV_dmPaperSize");
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->itemId, 8);
    EXPECT_EQ(paper->kind, 257);
    auto opts = Options(paper);
    ASSERT_EQ(opts.size(), 3u);  // the duplicate and the unknown option are dropped
    EXPECT_EQ(opts[0]->value, 41);
    EXPECT_EQ(opts[1]->value, 48);
    EXPECT_EQ(opts[2]->value, 49);
    EXPECT_EQ(Text(opts[0]->command), "A4");
    // The default of a node with options is a position counted from 0 in its option chain, not an
    // option value: 1 means the second option, whose value is 48.
    EXPECT_EQ(paper->defaultValue, 1);
    ASSERT_NE(paper->commands, nullptr);
    EXPECT_EQ(Text(paper->commands->before), "@PJL SET PAPER=");
    EXPECT_EQ(Text(paper->commands->after), "\r\n");
    EXPECT_EQ(MdlFindNodeSlot(unit_->header, 8), paper);
}

TEST_F(SampleTest, PageOptionsHoldSizesAndPrintableAreas) {
    auto opts = Options(NodeOf(unit_, "QDV_dmPaperSize"));
    ASSERT_EQ(opts.size(), 3u);
    // Options returns the part that the option records have in common. This cast holds because the
    // node is the paper node; tray and font nodes carry other records behind the same pointer
    // type.
    auto* a4 = reinterpret_cast<ModelPageOption*>(opts[0]);
    auto* legal = reinterpret_cast<ModelPageOption*>(opts[2]);
    // Sizes are in tenths of a millimetre: A4 is 210 by 297 mm, and Legal is 215.9 by 355.6 mm.
    EXPECT_EQ(a4->width, 2100);
    EXPECT_EQ(a4->length, 2970);
    EXPECT_EQ(legal->width, 2159);
    EXPECT_EQ(legal->length, 3556);
    EXPECT_EQ(legal->areas, nullptr);
    auto areas = mdltest::Chain(a4->areas);
    ASSERT_EQ(areas.size(), 2u);
    struct Want {
        SHORT res, condKey, condValue;
        LONG l, t, w, h, m1, m2;
    } want[] = {
        {600, 0, 0, 50, 60, 2000, 2850, 40, 45},
        {1200, SHORT(Setting("QDV_qdmMediaType").key), SHORT(Code("IDS_MEDIATYPE_THICK")), 100, 100, 1900, 2770, 0, 0},
    };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(areas[i]->resolution, want[i].res);
        EXPECT_EQ(areas[i]->orientation, SHORT(Code("IDS_ORIENTATION_PORTRAIT")));
        EXPECT_EQ(areas[i]->conditionKey, want[i].condKey);
        EXPECT_EQ(areas[i]->conditionValue, want[i].condValue);
        EXPECT_EQ(areas[i]->left, want[i].l);
        EXPECT_EQ(areas[i]->top, want[i].t);
        EXPECT_EQ(areas[i]->width, want[i].w);
        EXPECT_EQ(areas[i]->height, want[i].h);
        EXPECT_EQ(areas[i]->margin1, want[i].m1);
        EXPECT_EQ(areas[i]->margin2, want[i].m2);
    }
}

TEST_F(SampleTest, VariantAndIdentityNodesShareTheOptionsOfTheOrdinaryNode) {
    ModelNode* paper = NodeOf(unit_, "QDV_dmPaperSize");
    ModelNode* variant = NodeOf(unit_, "QDV_dmPaperSize", 2);
    ASSERT_NE(variant, nullptr);
    // The pointers themselves are equal: the variant has its own default but the same options and
    // command texts. A change made through one node shows in the other, and the shared records
    // must not be freed once per node.
    EXPECT_EQ(variant->data, paper->data);
    EXPECT_EQ(variant->kind, 257);
    EXPECT_EQ(variant->defaultValue, 0);
    EXPECT_EQ(variant->commands, paper->commands);

    SHORT paperKey = SHORT(Setting("QDV_dmPaperSize").key);
    // For an identity node the variant argument is the key of the setting whose options it shares.
    // It has an item id of its own and therefore its own slot, 46, while the paper node stays in
    // slot 8.
    ModelNode* identity = NodeOf(unit_, "QDV_qdmOutPaperSize", paperKey);
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->kind, 4096 | 257);
    EXPECT_EQ(identity->itemId, 46);
    EXPECT_EQ(identity->data, paper->data);
    EXPECT_EQ(identity->defaultValue, 1);
    EXPECT_EQ(MdlFindNodeSlot(unit_->header, 46), identity);
    // The variant copy never takes the slot.
    EXPECT_EQ(MdlFindNodeSlot(unit_->header, 8), paper);
}

TEST_F(SampleTest, TrayNodeHasPaperArraysAndDefault) {
    ModelNode* tray = NodeOf(unit_, "QDV_dmDefaultSource");
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->kind, 513);
    auto opts = Options(tray);
    ASSERT_EQ(opts.size(), 3u);
    auto* t1 = reinterpret_cast<ModelSlotOption*>(opts[0]);
    auto* t2 = reinterpret_cast<ModelSlotOption*>(opts[1]);
    // The list holds paper option values, the same 41, 48 and 49 as in the paper node, not
    // positions. The count is asserted before papers is indexed, since papers is null for a
    // dropped list.
    ASSERT_EQ(t1->count, 3);
    EXPECT_EQ(t1->papers[0], 41);
    EXPECT_EQ(t1->papers[1], 48);
    EXPECT_EQ(t1->papers[2], 49);
    EXPECT_EQ(t2->count, 0);  // an unknown paper name drops the whole list
    EXPECT_EQ(t2->papers, nullptr);
    EXPECT_EQ(opts[2]->command, nullptr);  // an empty quoted text is no command text
    EXPECT_EQ(tray->defaultValue, 2);
}

TEST_F(SampleTest, ValueRecordsOfBooleanNumericAndString) {
    // data carries no type; the setting decides whether a BooleanValue, a NumericValue or a
    // StringValue is behind it, and the cast must match.
    auto* sort = static_cast<BooleanValue*>(NodeOf(unit_, "QDV_qdmFuncSelectSort")->data);
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->defaultValue, 1);
    EXPECT_EQ(Text(sort->trueCommand), "@PJL SET QTY=SORT\r\n");
    EXPECT_EQ(Text(sort->falseCommand), "@PJL SET QTY=OFF\r\n");

    ModelNode* copiesNode = NodeOf(unit_, "QDV_dmCopies");
    auto* copies = static_cast<NumericValue*>(copiesNode->data);
    ASSERT_NE(copies, nullptr);
    // lead is kept apart from the numbers, which fill number1, default, minimum, maximum, number5,
    // number6 and then multiplier and divisor. Copies has eight of them, 3 1 1 999 1 10 1 1; the
    // scale below stops after six.
    EXPECT_EQ(copies->lead, 7);
    EXPECT_EQ(copies->number1, 3);
    EXPECT_EQ(copies->defaultValue, 1);
    EXPECT_EQ(copies->minimum, 1);
    EXPECT_EQ(copies->maximum, 999);
    EXPECT_EQ(copies->number5, 1);
    EXPECT_EQ(copies->number6, 10);
    EXPECT_EQ(copies->multiplier, 1);
    EXPECT_EQ(copies->divisor, 1);
    EXPECT_EQ(Text(copiesNode->commands->before), "@PJL SET COPIES=");

    auto* scale = static_cast<NumericValue*>(NodeOf(unit_, "QDV_qdmScaleH")->data);
    EXPECT_EQ(scale->lead, 0);
    EXPECT_EQ(scale->defaultValue, 100);
    EXPECT_EQ(scale->minimum, 25);
    EXPECT_EQ(scale->maximum, 400);
    EXPECT_EQ(scale->number6, 1);
    EXPECT_EQ(scale->multiplier, 0);  // six numbers: no multiplier and divisor

    auto* code = static_cast<StringValue*>(NodeOf(unit_, "QDV_qdmUserCode")->data);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->number1, 8);
    EXPECT_EQ(code->textKind, 2);
    EXPECT_EQ(code->textDisplay, 256);
}

TEST_F(SampleTest, KindsIdListAndFontTable) {
    EXPECT_EQ(NodeOf(unit_, "QDV_qdmEmulation")->kind, 1 | 8192);
    EXPECT_EQ(NodeOf(unit_, "QDV_qdmImagePrint")->kind, 1);
    EXPECT_EQ(NodeOf(unit_, "QDV_qdmCharBlack")->kind, 2);

    ModelNode* media = NodeOf(unit_, "QDV_qdmMediaType");
    auto opts = Options(media);
    ASSERT_EQ(opts.size(), 3u);
    EXPECT_EQ(opts[0]->value, Code("IDS_MEDIATYPE_PLAIN"));
    EXPECT_EQ(opts[0]->command, nullptr);
    EXPECT_EQ(opts[1]->value, Code("IDS_MEDIATYPE_THICK"));
    EXPECT_EQ(Text(opts[1]->command), "@PJL SET MEDIATYPE=THICK\r\n");
    EXPECT_EQ(opts[2]->value, Code("IDS_MEDIATYPE_CUSTOM5"));
    EXPECT_EQ(media->defaultValue, 0);

    auto fonts = Options(NodeOf(unit_, "QDV_qdmTTFont"));
    ASSERT_EQ(fonts.size(), 2u);
    auto* on = reinterpret_cast<ModelFontOption*>(fonts[0]);
    // faces and deviceFonts run in parallel, and count is the length of both: the face at index 0
    // goes with the device font at index 0.
    ASSERT_EQ(on->count, 2);
    EXPECT_EQ(Text(on->faces[0]), "Arial");
    EXPECT_EQ(Text(on->deviceFonts[0]), "Helvetica");
    EXPECT_EQ(Text(on->faces[1]), "Times New Roman");
    EXPECT_EQ(Text(on->deviceFonts[1]), "Times");
    EXPECT_EQ(reinterpret_cast<ModelFontOption*>(fonts[1])->count, 0);
}

TEST_F(SampleTest, HeaderHoldsVersionModulesAndFontLists) {
    CompiledModelHeader* h = unit_->header;
    EXPECT_EQ(Wide(h->version), u"7.60");
    EXPECT_EQ(Wide(h->uiResourceModule), u"SMPLUIJP.DLL");
    EXPECT_EQ(Wide(h->dependentModule), u"SMPLDEPN.DLL");
    ASSERT_EQ(h->deviceFontCount, 3);
    EXPECT_EQ(Text(h->deviceFonts[0]->name), "Courier");
    EXPECT_EQ(h->deviceFonts[2]->id, 3);
    ASSERT_EQ(h->cartridgeCount, 2);
    EXPECT_EQ(Text(h->cartridges[1]->name), "CartB");
    EXPECT_EQ(h->cartridges[1]->id, 102);
}

TEST_F(SampleTest, CommandStringsAreUnquotedWithEscapesAndHex) {
    auto strings = mdltest::Chain(unit_->commandStrings);
    ASSERT_EQ(strings.size(), 4u);
    EXPECT_EQ(strings[0]->number, 1);
    // length includes the closing zero. The text has 15 bytes: the escape byte, 8 for %-12345X, 4
    // for @PJL and 2 for the line end.
    EXPECT_EQ(strings[0]->length, 16);
    EXPECT_EQ(std::string(strings[0]->text, 15), "\x1b%-12345X@PJL\r\n");
    EXPECT_EQ(strings[1]->number, 2);  // "Str2" by the loose number rule
    EXPECT_EQ(Text(strings[2]->text), "@PJL COMMENT \"q\" (x) {y}\r\n");
    EXPECT_EQ(Text(strings[3]->text), "@PJL SET A=1\r\n@PJL SET B=2\r\n");  // the physical line end is dropped
}

TEST_F(SampleTest, JobStartScriptHasItsFiveElements) {
    // A section is itself a block with judge 0, meaning no condition, and its elements form the
    // thenList. A conditional command is an element that holds another block, so nesting repeats
    // the same two types.
    ScriptBlock* job = unit_->header->scripts[MDL_SCRIPT_JOB_START];
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->judge, 0);
    EXPECT_EQ(job->elseList, nullptr);
    auto els = mdltest::Chain(job->thenList);
    ASSERT_EQ(els.size(), 5u);
    EXPECT_EQ(els[0]->kind, MDL_ELEMENT_STRING);
    EXPECT_EQ(els[0]->stringNumber, 1);
    EXPECT_EQ(els[1]->stringNumber, 2);

    // Judge1 { GroupType PaperSize } ElseIf Judge5 { GroupType Copies }
    ASSERT_EQ(els[2]->kind, MDL_ELEMENT_BLOCK);
    ScriptBlock* b = els[2]->block;
    EXPECT_EQ(b->judge, 1);
    ASSERT_NE(b->thenList, nullptr);
    EXPECT_EQ(b->thenList->kind, MDL_ELEMENT_GROUP);
    EXPECT_EQ(b->thenList->key, SHORT(Setting("QDV_dmPaperSize").key));
    // ElseIf has no form of its own: the elseList of the Judge1 block holds a single element, a
    // block with judge 5, and the thenList of that block is the second branch.
    ASSERT_NE(b->elseList, nullptr);
    EXPECT_EQ(b->elseList->next, nullptr);
    ASSERT_EQ(b->elseList->kind, MDL_ELEMENT_BLOCK);
    EXPECT_EQ(b->elseList->block->judge, 5);
    EXPECT_EQ(b->elseList->block->thenList->key, SHORT(Setting("QDV_dmCopies").key));

    // ManyCopies { GroupType Sort } Else { FontType }
    ScriptBlock* m = els[3]->block;
    // The condition name has become the judge number 2. A plain Else puts its elements straight
    // into the elseList, without an inner block.
    EXPECT_EQ(m->judge, 2);
    ASSERT_NE(m->elseList, nullptr);
    EXPECT_EQ(m->elseList->kind, MDL_ELEMENT_FONT);

    // Always { StringType 4 }: unconditional
    ScriptBlock* a = els[4]->block;
    EXPECT_EQ(a->judge, 0);
    EXPECT_EQ(a->thenList->stringNumber, 4);
}

TEST_F(SampleTest, EverySectionLandsInItsSlot) {
    ScriptBlock** s = unit_->header->scripts;
    ASSERT_NE(s[MDL_SCRIPT_PAGE_START], nullptr);
    EXPECT_EQ(s[MDL_SCRIPT_PAGE_START]->thenList->key, SHORT(Setting("QDV_dmDefaultSource").key));
    EXPECT_EQ(s[MDL_SCRIPT_PAGE_END]->thenList->stringNumber, 3);
    EXPECT_EQ(s[MDL_SCRIPT_JOB_END]->thenList->stringNumber, 1);
    EXPECT_EQ(s[MDL_SCRIPT_DOC_RESET]->thenList->stringNumber, 1);
}

// ---- Small fixtures, one behaviour each ----

struct Case {
    const char* name;
    const char* text;
};

// The second OpenUI opens nothing, so NumericValue reaches the paper block and is ignored there.
// The first CloseUI closes the paper block; the second finds no open block, which is not an error.
TEST(StatementTest, SecondOpenUiInsideABlockIsIgnoredAndLinesGoToTheFirst) {
    UnitHolder u(mdltest::Compile(
        "*OpenUI *QDV_dmPaperSize: PickPage\n"
        "*OpenUI *QDV_dmCopies: Numeric\n"
        "*QDV_dmPaperSize IDS_PAPERSIZE_A4: \"A4\"\n"
        "*NumericValue: \"1 2 3 4 5 6\"\n"
        "*CloseUI\n"
        "*CloseUI\n"));
    ASSERT_TRUE(u);
    EXPECT_EQ(NodeOf(u.unit, "QDV_dmCopies"), nullptr);
    EXPECT_EQ(Options(NodeOf(u.unit, "QDV_dmPaperSize")).size(), 1u);
}

// With no earlier node to copy, the 3 is dropped: NodeOf finds the node without being given a
// variant, and the node takes the slot, which a variant copy does not.
TEST(StatementTest, VariantNumberWithoutAnEarlierNodeGivesAnOrdinaryNode) {
    UnitHolder u(mdltest::Compile("*OpenUI *QDV_qdmFuncSelectSort 3: Boolean\n*DefaultQDV_qdmFuncSelectSort: True\n*CloseUI\n"));
    ASSERT_TRUE(u);
    ModelNode* n = NodeOf(u.unit, "QDV_qdmFuncSelectSort");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->kind, 4);
    EXPECT_EQ(static_cast<BooleanValue*>(n->data)->defaultValue, 1);
    EXPECT_EQ(MdlFindNodeSlot(u->header, n->itemId), n);
}

TEST(StatementTest, ReopenedVariantBlockSetsTheDefaultOfTheFirstNodeOfThatVariant) {
    // Landscape is at position 1, portrait at 0. The ordinary node gets 1, and the variant copies
    // start from it. The last block adds a second node for variant 1, but its Default line goes to
    // the first node with that key and variant: the old node changes from 1 to 0, and the new one
    // keeps the copied 1.
    UnitHolder u(mdltest::Compile(
        "*OpenUI *QDV_dmOrientation: PickOne\n"
        "*QDV_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\n"
        "*QDV_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"L\"\n"
        "*DefaultQDV_dmOrientation: IDS_ORIENTATION_LANDSCAPE\n"
        "*CloseUI\n"
        "*OpenUI *QDV_qdmMediaType: PickOne\n*CloseUI\n"
        "*OpenUI *QDV_dmOrientation 1: PickOne\n*DefaultQDV_dmOrientation: IDS_ORIENTATION_LANDSCAPE\n*CloseUI\n"
        "*OpenUI *QDV_dmOrientation 2: PickOne\n*DefaultQDV_dmOrientation: IDS_ORIENTATION_LANDSCAPE\n*CloseUI\n"
        "*OpenUI *QDV_dmOrientation 1: PickOne\n*DefaultQDV_dmOrientation: IDS_ORIENTATION_PORTRAIT\n*CloseUI\n"));
    ASSERT_TRUE(u);
    SHORT key = SHORT(Setting("QDV_dmOrientation").key);
    std::vector<ModelNode*> ones;
    for (ModelNode* n = u->header->firstNode; n; n = n->next)
        if (n->key == key && n->variant == 1) ones.push_back(n);
    ASSERT_EQ(ones.size(), 2u);
    EXPECT_EQ(ones[0]->defaultValue, 0);  // the default of the second block went to the first node
    EXPECT_EQ(ones[1]->defaultValue, 1);  // the copy keeps the ordinary node's default
    EXPECT_EQ(NodeOf(u.unit, "QDV_dmOrientation", 2)->defaultValue, 1);
}

TEST(StatementTest, PageValueLinesOfTwoOptionsInterleavedKeepTheOrderOfEach) {
    std::string text = "*OpenUI *QDV_dmPaperSize: PickPage\n"
                       "*QDV_dmPaperSize IDS_PAPERSIZE_A4: \"A4\"\n"
                       "*QDV_dmPaperSize IDS_PAPERSIZE_LETTER: \"LETTER\"\n";
    // Odd numbers go to A4 and even ones to Letter, with the resolution as a serial number. A line
    // must be appended to the chain of its own option even though the line before it went to the
    // other.
    for (int i = 1; i <= 6; ++i)
        text += std::string("*PageValue QDV_dmPaperSize ") + (i % 2 ? "IDS_PAPERSIZE_A4" : "IDS_PAPERSIZE_LETTER") +
                ": " + std::to_string(i * 100) + " IDS_ORIENTATION_PORTRAIT \"1 2 3 4\"\n";
    UnitHolder u(mdltest::Compile(text + "*CloseUI\n"));
    ASSERT_TRUE(u);
    auto opts = Options(NodeOf(u.unit, "QDV_dmPaperSize"));
    ASSERT_EQ(opts.size(), 2u);
    std::vector<SHORT> a4, letter;
    for (auto* a : mdltest::Chain(reinterpret_cast<ModelPageOption*>(opts[0])->areas)) a4.push_back(a->resolution);
    for (auto* a : mdltest::Chain(reinterpret_cast<ModelPageOption*>(opts[1])->areas)) letter.push_back(a->resolution);
    EXPECT_EQ(a4, (std::vector<SHORT>{100, 300, 500}));
    EXPECT_EQ(letter, (std::vector<SHORT>{200, 400, 600}));
}

TEST(StatementTest, DefaultNotInTheBlockGivesPositionZero) {
    UnitHolder u(mdltest::Compile(
        "*OpenUI *QDV_qdmMediaType: PickOne\n"
        "*QDV_qdmMediaType IDS_MEDIATYPE_PLAIN: \"\"\n"
        "*QDV_qdmMediaType IDS_MEDIATYPE_THICK: \"\"\n"
        "*DefaultQDV_qdmMediaType: IDS_MEDIATYPE_CUSTOM5\n"
        "*CloseUI\n"));
    ASSERT_TRUE(u);
    // CUSTOM5 is a known name but not an option of this block. The result equals that of a default
    // on the first option, so the node does not tell the two cases apart.
    EXPECT_EQ(NodeOf(u.unit, "QDV_qdmMediaType")->defaultValue, 0);
}

// A description that ends inside a setting block was cut short: it does not
// compile, and the error names the block's OpenUI.
TEST(StatementTest, ABlockLeftOpenAtTheEndFailsWithTheLineOfItsOpenUI) {
    const struct {
        const char* text;
        DWORD line;
        const char* statement;
    } cases[] = {
        {"*OpenUI *QDV_qdmMediaType: PickOne\n"
         "*QDV_qdmMediaType IDS_MEDIATYPE_PLAIN: \"\"\n"
         "*DefaultQDV_qdmMediaType: IDS_MEDIATYPE_PLAIN\n",
         1, "*OpenUI *QDV_qdmMediaType: PickOne"},
        {"*OpenUI *QDV_qdmMediaType: PickOne\n"
         "*QDV_qdmMediaType IDS_MEDIATYPE_PLAIN: \"\"\n"
         "*CloseUI\n"
         "*% a variant, never closed\n"
         "*OpenUI *QDV_qdmMediaType 1: PickOne\n"
         "*OpenUI *QDV_dmCopies: Numeric\n",
         5, "*OpenUI *QDV_qdmMediaType 1: PickOne"},
    };
    for (const auto& c : cases) {
        MdlCompileError err{};
        EXPECT_EQ(mdltest::Compile(c.text, &err), nullptr) << c.text;
        EXPECT_EQ(err.code, MDL_COMPILE_OPEN_BLOCK) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_STREQ(err.statement, c.statement);
    }
    UnitHolder closed(mdltest::Compile("*OpenUI *QDV_qdmMediaType: PickOne\n*CloseUI\n"));
    EXPECT_TRUE(closed);
}

TEST(StatementTest, CommandGroupBraceAgainstTheSectionNameIsConsumed) {
    // The brace ends the section word, so the scan runs to the next brace: none.
    UnitHolder u(mdltest::Compile(
        "*CommandString 1: \"x\"\n"
        "*CommandGroup: JobStart{ Type : StringType 1 }\n"
        "*CommandGroup: NoSuchSection { Type : StringType 1 }\n"
        "*CommandGroup: PageEnd Type : StringType 1\n"));
    ASSERT_TRUE(u);
    // None of the three groups gives a script, and none is an error: the first loses its brace to
    // the section word, the second names an unknown section, and the third has no opening brace.
    for (ScriptBlock* b : u->header->scripts) EXPECT_EQ(b, nullptr);
}

TEST(StatementTest, TagAgainstItsColonSkipsToTheNextColon) {
    // "Type:" consumes its colon, so the scan passes over "StringType 1" to the
    // next colon and reads "StringType 2" as the element.
    UnitHolder u(mdltest::Compile(
        "*CommandGroup: JobEnd {\nType: StringType 1\nType : StringType 2\n}\n"));
    ASSERT_TRUE(u);
    ScriptBlock* b = u->header->scripts[MDL_SCRIPT_JOB_END];
    ASSERT_NE(b, nullptr);
    auto els = mdltest::Chain(b->thenList);
    ASSERT_EQ(els.size(), 1u);
    EXPECT_EQ(els[0]->stringNumber, 2);
}

TEST(StatementTest, ElseAfterAnUnconditionalBlockIsNotRead) {
    UnitHolder u(mdltest::Compile(
        "*CommandGroup: JobStart {\n"
        "Command : Always { Type : StringType 1 } Else { Type : StringType 2 }\n"
        "}\n"));
    ASSERT_TRUE(u);
    ScriptBlock* b = u->header->scripts[MDL_SCRIPT_JOB_START];
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->thenList, nullptr);
    // The section's first element holds the Always block. Always means judge 0, which leaves no
    // second branch to choose, and the Else with string 2 is passed over without an error.
    EXPECT_EQ(b->thenList->block->elseList, nullptr);
}

TEST(StatementTest, SecondDeviceFontsReplacesAndEmptyClears) {
    UnitHolder u(mdltest::Compile(
        "*DeviceFonts: IDList { { \"A\" 1 } { \"B\" 2 } }\n"
        "*DeviceFonts: IDList { { \"C\" -3 } }\n"));
    // Lists are not merged: after the second statement just C is left, with its negative id kept.
    // A statement with an empty value takes the list back to count 0 and a null array.
    ASSERT_TRUE(u);
    ASSERT_EQ(u->header->deviceFontCount, 1);
    EXPECT_EQ(Text(u->header->deviceFonts[0]->name), "C");
    EXPECT_EQ(u->header->deviceFonts[0]->id, -3);

    UnitHolder cleared(mdltest::Compile("*DeviceFonts: IDList { { \"A\" 1 } }\n*DeviceFonts:\n"));
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->header->deviceFontCount, 0);
    EXPECT_EQ(cleared->header->deviceFonts, nullptr);
}

TEST(StatementTest, FileVersionIsTakenAsItStandsAndCutTo14) {
    // name is the version text expected in the header. The cut keeps 14 characters, so
    // 7.60-extended-tag with its 17 loses the last three. Quotes and a trailing blank stay and
    // count as part of the version.
    Case cases[] = {
        {"7.60", "*FileVersion: 7.60\n"},
        {"\"7.60\"", "*FileVersion: \"7.60\"\n"},  // not unquoted: never equal to 7.60
        {"7.60-extended-", "*FileVersion: 7.60-extended-tag\n"},
        {"7.60 ", "*FileVersion: 7.60 \n"},
    };
    for (const Case& c : cases) {
        UnitHolder u(mdltest::Compile(c.text));
        ASSERT_TRUE(u) << c.text;
        std::u16string v = Wide(u->header->version);
        EXPECT_EQ(std::string(v.begin(), v.end()), c.name);
    }
}

// The bar ends the word ASCII and is consumed with it, so the search for a bar after the word
// finds none. Password is then not read, and textDisplay stays 0.
TEST(StatementTest, StringValueBarAgainstTheKindWordIsNotFound) {
    UnitHolder u(mdltest::Compile("*OpenUI *QDV_qdmUserCode: String\n*StringValue: 8 ASCII|Password\n*CloseUI\n"));
    ASSERT_TRUE(u);
    auto* rec = static_cast<StringValue*>(NodeOf(u.unit, "QDV_qdmUserCode")->data);
    EXPECT_EQ(rec->textKind, 2);
    EXPECT_EQ(rec->textDisplay, 0);
}

TEST(StatementTest, StatementsOfTheWrongKindOrOptionAreIgnored) {
    // The dropped lines do not stop the compile. Their faults are a record that does not fit the
    // kind of the block, a paper that is not one of its options, a resolution of 0, an unknown
    // orientation, a missing quoted area and an unknown condition setting.
    UnitHolder u(mdltest::Compile(
        "*OpenUI *QDV_qdmMediaType: PickOne\n"
        "*QDV_qdmMediaType IDS_MEDIATYPE_PLAIN: \"\"\n"
        "*PageMMValue QDV_qdmMediaType IDS_MEDIATYPE_PLAIN: \"10 20\"\n"
        "*NumericValue: \"1 2 3 4 5 6\"\n"
        "*StringValue: 8 ASCII\n"
        "*CloseUI\n"
        "*OpenUI *QDV_dmPaperSize: PickPage\n"
        "*QDV_dmPaperSize IDS_PAPERSIZE_A4: \"\"\n"
        "*PageMMValue QDV_dmPaperSize IDS_PAPERSIZE_LEGAL: \"10 20\"\n"
        "*PageValue QDV_dmPaperSize IDS_PAPERSIZE_A4: 0 IDS_ORIENTATION_PORTRAIT \"1 2 3 4\"\n"
        "*PageValue QDV_dmPaperSize IDS_PAPERSIZE_A4: 600 NO_SUCH \"1 2 3 4\"\n"
        "*PageValue QDV_dmPaperSize IDS_PAPERSIZE_A4: 600 IDS_ORIENTATION_PORTRAIT\n"
        "*PageValue QDV_dmPaperSize IDS_PAPERSIZE_A4: 600 IDS_ORIENTATION_PORTRAIT NO_SUCH_SETTING X \"1 2 3 4\"\n"
        "*PageValue QDV_dmPaperSize IDS_PAPERSIZE_A4: 300 IDS_ORIENTATION_LANDSCAPE QDV_qdmFuncSelectSort True \"1 2 3 4\"\n"
        "*CloseUI\n"));
    ASSERT_TRUE(u);
    EXPECT_EQ(Options(NodeOf(u.unit, "QDV_qdmMediaType")).size(), 1u);
    EXPECT_EQ(NodeOf(u.unit, "QDV_qdmMediaType")->kind, 1);
    auto paper = Options(NodeOf(u.unit, "QDV_dmPaperSize"));
    ASSERT_EQ(paper.size(), 1u);
    auto areas = mdltest::Chain(reinterpret_cast<ModelPageOption*>(paper[0])->areas);
    ASSERT_EQ(areas.size(), 1u);  // only the last PageValue is whole
    EXPECT_EQ(areas[0]->resolution, 300);
    EXPECT_EQ(areas[0]->conditionKey, SHORT(Setting("QDV_qdmFuncSelectSort").key));
    // True as the value of a Boolean condition is stored as 1, and the height is the last of the
    // four quoted numbers.
    EXPECT_EQ(areas[0]->conditionValue, 1);
    EXPECT_EQ(areas[0]->height, 4);
}

// Keywords and the lines of the open block are matched whole: a keyword or block
// name with a byte added, dropped or changed is an unknown keyword.
TEST(StatementTest, OnlyWholeKeywordsAndBlockNamesAreKnown) {
    const char* keywords[] = {"FileVersion", "OpenUI",      "CloseUI",     "NumericValue",  "StringValue",
                              "PageValue",   "PageMMValue", "SlotPaper",   "OptionCommand", "CommandGroup",
                              "DeviceFonts", "FontCartridge", "TTFS",      "CommandString", "Judge",
                              "Item",        "Action",      "Transact",    "AlertAction",   "Alert",
                              "Exclusive",   "UIResDLLName", "ExcDepDLLName"};
    for (std::string kw : keywords) {
        MdlCompileError err{};
        UnitHolder known(mdltest::Compile("*FileVersion: 1\n*" + kw + ": x\n", &err));
        EXPECT_NE(err.code, MDL_COMPILE_UNKNOWN_KEYWORD) << kw;
        std::string middle = kw;
        // Flipping bit 0x20 changes the case of an ASCII letter: OpenUI has six letters, so index
        // 3 is flipped and gives OpeNUI. Matching must therefore be case-sensitive.
        middle[kw.size() / 2] ^= 0x20;  // the case of a middle letter
        // When a keyword is added to the list, none of these near forms may be a keyword itself.
        for (const std::string& near : {kw + "s", kw.substr(0, kw.size() - 1), kw.substr(1), middle}) {
            UnitHolder u(mdltest::Compile("*FileVersion: 1\n*" + near + ": x\n", &err));
            EXPECT_FALSE(u) << near;
            EXPECT_EQ(err.code, MDL_COMPILE_UNKNOWN_KEYWORD) << near;
            EXPECT_EQ(err.line, 2u) << near;
        }
    }
    const std::string open = "*OpenUI *QDV_dmOrientation: PickOne\n*QDV_dmOrientation IDS_ORIENTATION_PORTRAIT: \"P\"\n";
    for (const char* line : {"*QDV_dmOrientation IDS_ORIENTATION_LANDSCAPE: \"L\"", "*DefaultQDV_dmOrientation: x"}) {
        MdlCompileError err{};
        UnitHolder u(mdltest::Compile(open + line + "\n*CloseUI: *QDV_dmOrientation\n", &err));
        EXPECT_TRUE(u) << line << ": code " << err.code;
    }
    for (const char* line : {"*QDV_dmOrientatio IDS_ORIENTATION_LANDSCAPE: \"L\"",
                             "*QDV_dmOrientationX IDS_ORIENTATION_LANDSCAPE: \"L\"", "*DefaultQDV_dmOrientatio: x",
                             "*DefaultQDV_dmOrientationX: x", "*DefaulQDV_dmOrientation: x"}) {
        MdlCompileError err{};
        UnitHolder u(mdltest::Compile(open + line + "\n*CloseUI: *QDV_dmOrientation\n", &err));
        EXPECT_FALSE(u) << line;
        EXPECT_EQ(err.code, MDL_COMPILE_UNKNOWN_KEYWORD) << line;
        EXPECT_EQ(err.line, 3u) << line;
    }
}

TEST(StatementTest, UnknownOpenUiSettingIgnoresItsBlock) {
    MdlCompileError err{};
    UnitHolder u(mdltest::Compile(
        "*OpenUI *QDV_NoSuchSetting: PickOne\n*DefaultQDV_NoSuchSetting: X\n*CloseUI\n", &err));
    // The block's own lines are unknown keywords, reported at the first of them.
    EXPECT_FALSE(u);
    EXPECT_EQ(err.code, MDL_COMPILE_UNKNOWN_KEYWORD);
    EXPECT_EQ(err.line, 2u);

    // The Copies block is open, so the OpenUI of the sort setting is ignored. Its Default line
    // does not belong to the open block, yet it passes because the setting is known. CloseUI then
    // closes the Copies block; without it the text would fail as left open.
    UnitHolder known(mdltest::Compile(
        "*OpenUI *QDV_dmCopies: Numeric\n*OpenUI *QDV_qdmFuncSelectSort: Boolean\n*DefaultQDV_qdmFuncSelectSort: True\n*CloseUI\n"));
    // A known setting whose block could not open: its lines are ignored.
    ASSERT_TRUE(known);
    EXPECT_EQ(NodeOf(known.unit, "QDV_qdmFuncSelectSort"), nullptr);
}

}  // namespace
