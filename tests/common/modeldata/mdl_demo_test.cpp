// The demo model that the driver installs: every statement of it is used, it
// exercises every keyword, and it holds the settings the rest of the driver needs.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "data/summary_rows.h"
#include "data/tables.h"
#include "tests/common/modeldata/mdl_test_util.h"

namespace {

using mdltest::Code;
using mdltest::NodeOf;
using mdltest::Options;
using mdltest::Setting;

std::string Demo() { return testkit::ReadHostFile(testkit::SourceDir() + "/models/VDLXDEMO.VDM"); }

TEST(DemoModelTest, IsAnsiWithCrLfAndEveryStatementIsUsed) {
    std::string text = Demo();
    ASSERT_FALSE(text.empty());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
        }
        if (text[i] == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    ModelReader* r = MdlOpenReaderOnMemory(text.data(), DWORD(text.size()));
    ModelStatement* st = MdlNewStatement();
    ModelCompileUnit* unit = MdlNewCompileUnit();
    std::set<std::string> keywords;
    int statements = 0;
    for (;;) {
        int res = MdlReadStatement(st, r);
        if (res == MDL_READ_END) break;
        ASSERT_EQ(res, MDL_READ_OK) << "syntax error near offset " << r->errorOffset;
        std::string kw = st->keyword.text;
        // No statement of the demo is ignored or dropped.
        EXPECT_EQ(MdlDispatchStatement(unit, st), 0) << "*" << kw << " " << st->option1.text << ": " << st->value.text;
        keywords.insert(kw);
        ++statements;
    }
    EXPECT_GT(statements, 200);
    for (const char* k : {"FileVersion", "OpenUI", "CloseUI", "NumericValue", "StringValue", "PageValue", "PageMMValue",
                          "SlotPaper", "OptionCommand", "CommandGroup", "DeviceFonts", "FontCartridge", "TTFS",
                          "CommandString", "Judge", "Item", "Action", "Transact", "AlertAction", "Alert", "Exclusive",
                          "UIResDLLName", "ExcDepDLLName", "QDV_dmPaperSize", "DefaultQDV_dmPaperSize", "QDV_qdmMediaType"})
        EXPECT_TRUE(keywords.count(k)) << k;
    MdlFreeCompileUnit(unit);
    MdlFreeStatement(st);
    MdlCloseReader(r);
}

// Line (from 1) of a byte offset of the demo model.
DWORD LineAt(const std::string& demo, size_t at) {
    return DWORD(std::count(demo.begin(), demo.begin() + long(at), '\n') + 1);
}

// Line (from 1) at which text first stands in the demo model.
DWORD LineOfText(const std::string& demo, const std::string& text) {
    const size_t at = demo.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return at == std::string::npos ? 0 : LineAt(demo, at);
}

// Offset just behind the line that holds text (its line end included).
size_t AfterLineOf(const std::string& demo, const std::string& text) {
    const size_t at = demo.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return at == std::string::npos ? 0 : demo.find('\n', at) + 1;
}

// Where the statement a cut falls in begins: the last line beginning with "*"
// (not a comment) that starts before the cut.
size_t StatementStartBefore(const std::string& demo, size_t cut) {
    size_t line = demo.rfind("\n*", cut - 1);
    while (line != std::string::npos && demo.compare(line + 1, 2, "*%") == 0) line = demo.rfind("\n*", line - 1);
    return line == std::string::npos ? 0 : line + 1;
}

// A description cut anywhere (a failed copy, a full disk) no longer compiles
// into a model that prints without its job header: it fails with the line of
// the statement or setting block it ends in, and a description that ends cleanly
// before its JobStart group compiles but cannot serve printing.
TEST(DemoModelTest, ADescriptionCutAnywhereDoesNotCompile) {
    const std::string demo = Demo();
    ASSERT_FALSE(demo.empty());
    const size_t jobStart = demo.find("*CommandGroup: JobStart");
    ASSERT_NE(jobStart, std::string::npos);
    struct Case {
        const char* name;
        size_t cut;
        MdlCompileErrorCode code;
        DWORD line;
        std::string statement;
    };
    std::vector<Case> cases;
    // Where the cuts that were seen fall: inside a statement.
    for (size_t percent : {50, 78, 99}) {
        // A share that falls on a comment, a line's start or its end (where the statement
        // is whole) moves into the next line.
        size_t cut = demo.size() * percent / 100;
        size_t lineStart = demo.rfind('\n', cut - 1) + 1;
        while (cut == lineStart || demo[cut] == '\r' || demo[cut] == '\n' ||
               demo.compare(lineStart, 2, "*%") == 0) {
            lineStart = demo.find('\n', cut) + 1;
            cut = lineStart + 3;
        }
        ASSERT_TRUE(cut > lineStart && demo.compare(lineStart, 2, "*%") != 0) << percent << "% falls in no statement";
        // The statement as far as the cut leaves its first line.
        const size_t start = StatementStartBefore(demo, cut);
        const std::string statement = demo.substr(start, std::min(demo.find('\r', start), cut) - start);
        cases.push_back({"a cut at a share of the file", cut, MDL_COMPILE_UNFINISHED, LineAt(demo, start),
                         statement});
    }
    cases.push_back({"a cut inside the JobStart group's braces", AfterLineOf(demo, "Type : StringType 7"),
                     MDL_COMPILE_UNFINISHED, LineOfText(demo, "*CommandGroup: JobStart"),
                     "*CommandGroup: JobStart {"});
    cases.push_back({"a cut behind an option line of a setting block",
                     AfterLineOf(demo, "*QDV_dmPaperSize IDS_PAPERSIZE_A5: \"A5\""), MDL_COMPILE_OPEN_BLOCK,
                     LineOfText(demo, "*OpenUI *QDV_dmPaperSize: PickPage"), "*OpenUI *QDV_dmPaperSize: PickPage"});
    cases.push_back({"a cut behind a lone asterisk", demo.find("*CloseUI") + 1, MDL_COMPILE_UNFINISHED,
                     LineOfText(demo, "*CloseUI"), "*"});
    const size_t lastEnd = demo.rfind("}\r\n") + 1;
    const size_t lastStart = StatementStartBefore(demo, lastEnd);
    cases.push_back({"the last statement without its line end", lastEnd, MDL_COMPILE_UNFINISHED, LineAt(demo, lastStart),
                     demo.substr(lastStart, lastEnd - lastStart)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at byte " + std::to_string(c.cut) + ": " + c.statement);
        const std::string cut = demo.substr(0, c.cut);
        for (DWORD flags : {DWORD(0), DWORD(MDL_COMPILE_FOR_PRINTING)}) {
            MdlCompileError err{};
            ModelCompileUnit* unit = MdlCompileModelText(cut.data(), DWORD(cut.size()), u"cut.vdm", &err, flags);
            EXPECT_EQ(unit, nullptr);
            MdlFreeCompileUnit(unit);
            EXPECT_EQ(err.code, c.code);
            EXPECT_EQ(err.line, c.line);
            EXPECT_EQ(std::string(err.statement), c.statement.substr(0, sizeof err.statement - 1));
        }
    }

    // Ended cleanly between statements before the job header: the settings can
    // use it, printing cannot; the line is the last one written.
    const std::string clean = demo.substr(0, jobStart);
    mdltest::UnitHolder settings(mdltest::CompileBytes(clean));
    EXPECT_TRUE(settings);
    MdlCompileError err{};
    EXPECT_EQ(MdlCompileModelText(clean.data(), DWORD(clean.size()), u"cut.vdm", &err, MDL_COMPILE_FOR_PRINTING),
              nullptr);
    EXPECT_EQ(err.code, MDL_COMPILE_NO_JOB_HEADER);
    EXPECT_EQ(err.line, LineOfText(demo, "*CommandGroup: JobStart") - 1);
    EXPECT_STREQ(err.statement, "");

    // The whole description serves printing.
    mdltest::UnitHolder whole(
        MdlCompileModelText(demo.data(), DWORD(demo.size()), u"demo.vdm", &err, MDL_COMPILE_FOR_PRINTING));
    EXPECT_TRUE(whole) << err.code << " line " << err.line;
    EXPECT_TRUE(MdlHasPrintGroups(whole ? whole->header : nullptr));
}

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        MdlCompileError err{};
        unit_ = mdltest::CompileBytes(Demo(), &err);
        ASSERT_NE(unit_, nullptr) << "code " << err.code << " line " << err.line << ": " << err.statement;
    }
    void TearDown() override { MdlFreeCompileUnit(unit_); }
    ModelCompileUnit* unit_ = nullptr;
};

TEST_F(DemoTest, HeaderNamesTheVersionModulesAndFonts) {
    CompiledModelHeader* h = unit_->header;
    EXPECT_EQ(std::u16string(h->version), u"7.60");
    EXPECT_EQ(std::u16string(h->uiResourceModule), u"VDLXUIEN.DLL");
    EXPECT_EQ(std::u16string(h->dependentModule), u"VDLXDEP.DLL");
    EXPECT_EQ(h->deviceFontCount, 6);  // "No substitute" and the five faces
    EXPECT_EQ(h->cartridgeCount, 2);
    for (ScriptBlock* b : h->scripts) EXPECT_NE(b, nullptr);
}

TEST_F(DemoTest, PaperSizesHaveSizesAndPrintableAreas) {
    ModelNode* paper = NodeOf(unit_, "QDV_dmPaperSize");
    ASSERT_NE(paper, nullptr);
    auto opts = Options(paper);
    // The nine papers, the custom size and the ten user sizes.
    ASSERT_EQ(opts.size(), 20u);
    EXPECT_EQ(opts[paper->defaultValue]->value, Code("IDS_PAPERSIZE_A4"));
    std::set<WORD> typed = {Code("IDS_PAPERSIZE_CUSTOM")};
    for (int k = 1; k <= 10; ++k) typed.insert(Code(("IDS_PAPERSIZE_USER" + std::to_string(k)).c_str()));
    for (ModelOption* o : opts) {
        auto* p = reinterpret_cast<ModelPageOption*>(o);
        // The custom and user sizes are as large as the user types them.
        if (typed.count(o->value)) {
            EXPECT_EQ(p->width, 0) << o->value;
            continue;
        }
        EXPECT_GT(p->width, 1000) << o->value;
        EXPECT_GT(p->length, p->width - 1) << o->value;
        ASSERT_NE(p->areas, nullptr) << o->value;
        // Printable areas are looked up by the value code of the resolution setting,
        // so every entry must name one of its options, never a bare dpi number.
        for (PrintableAreaEntry* a = p->areas; a; a = a->next)
            EXPECT_TRUE(a->resolution == SHORT(Code("IDS_DSTRESOLUTIONW_600")) ||
                        a->resolution == SHORT(Code("IDS_DSTRESOLUTIONW_1200")))
                << o->value << " " << a->resolution;
    }
    // The variant keeps its own default, the output paper follows the same list.
    ModelNode* variant = NodeOf(unit_, "QDV_dmPaperSize", 1);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(opts[variant->defaultValue]->value, Code("IDS_PAPERSIZE_LETTER"));
    ModelNode* out = MdlFindNodeSlot(unit_->header, 46);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->data, paper->data);
    EXPECT_EQ(out->kind, 4096 | 257);
}

TEST_F(DemoTest, TraysBinsMediaAndFinishingSettingsAreThere) {
    struct {
        const char* symbol;
        WORD kind;
        size_t options;
    } cases[] = {
        {"QDV_dmDefaultSource", 513, 5}, {"QDV_qdmOutputTrayID", 1, 4},    {"QDV_qdmMediaType", 1, 7},
        {"QDV_qdmDstResolutionW", 1, 3}, {"QDV_qdmDuplexType", 1, 8},      {"QDV_qdmNUPType", 1, 22},
        {"QDV_qdmStapleType", 1, 8},     {"QDV_qdmPunchType", 1, 5},       {"QDV_qdmSortType", 1, 4},
        {"QDV_qdmTTFont", 1025, 3},      {"QDV_qdmEmulation", 1, 2},
    };
    for (auto& c : cases) {
        ModelNode* n = NodeOf(unit_, c.symbol);
        ASSERT_NE(n, nullptr) << c.symbol;
        EXPECT_EQ(n->kind, c.kind) << c.symbol;
        EXPECT_EQ(Options(n).size(), c.options) << c.symbol;
    }
    for (const char* b : {"QDV_qdmFuncSelectDuplex", "QDV_qdmFuncSelectNup", "QDV_qdmFuncSelectStaple",
                          "QDV_qdmFuncSelectPunch", "QDV_qdmOutputOptionTypeFin1000", "QDV_qdmFuncSelectTonerSave"}) {
        ModelNode* n = NodeOf(unit_, b);
        ASSERT_NE(n, nullptr) << b;
        EXPECT_EQ(n->kind, MDL_KIND_BOOLEAN) << b;
        EXPECT_NE(n->data, nullptr) << b;
    }
    auto trays = Options(NodeOf(unit_, "QDV_dmDefaultSource"));
    EXPECT_EQ(reinterpret_cast<ModelSlotOption*>(trays[4])->count, 9);  // the bypass tray takes every size
    EXPECT_EQ(NodeOf(unit_, "QDV_dmCopies")->kind, MDL_KIND_NUMERIC);
    EXPECT_EQ(static_cast<StringValue*>(NodeOf(unit_, "QDV_qdmJOBPassword")->data)->textDisplay, 256);
}

// Every property page of the dialog table has its page node, and every setting of the model
// but the rule-only one has a control of a page or a sub-dialog that shows it (the duplex
// unit and the hard disk through entries of the device sheet's option list, the trays' present marks through
// the rows of its tray list), a row of a settings summary that names it, or a status of the
// driver API that carries it to outside programs; the colour machine is a fact of the
// printer that the device's capabilities tell, the fitted bypass tray and the finisher's
// second option are what the driver's PJL vocabulary reads to offer their trays and punch,
// and the folding unit is what it reads to offer the fold types.
TEST_F(DemoTest, PagesHaveNodesAndEverySettingAControl) {
    std::set<int> pageKeys, shownKeys;
    const DialogRecord* d = TblDialogs();
    for (int i = 0; i < TblDialogCount(); ++i) {
        for (int k = 0; k < d[i].controlCount; ++k) {
            const ControlRecord& c = d[i].controls[k];
            shownKeys.insert(c.symbolKey);
            const auto* summary = static_cast<const KindDataSummary*>(c.kindData);
            if (c.kind != 1 || !summary || summary->code != KDC_LIST) continue;
            for (int r = 0; r < summary->rowCount; ++r) {
                shownKeys.insert(summary->rows[r].switchKey);
                shownKeys.insert(summary->rows[r].valueKey);
            }
        }
        if (d[i].flags & 0x0023) {
            SCOPED_TRACE(d[i].name);
            ASSERT_NE(d[i].symbolKey, 0);
            pageKeys.insert(d[i].symbolKey);
        }
    }
    EXPECT_EQ(pageKeys.size(), 15u);
    std::set<int> nodeKeys;
    for (ModelNode* n = unit_->header->firstNode; n; n = n->next) nodeKeys.insert(n->key);
    for (int key : pageKeys) EXPECT_TRUE(nodeKeys.count(key)) << "page symbol " << key;
    const SHORT rule = SHORT(Setting("QDV_ConditionOption").key);
    std::set<SHORT> listed;
    for (const char* s :
         {"QDV_qdmSourceOptionTypeDuplex", "QDV_qdmTrayField0", "QDV_qdmTrayField1", "QDV_qdmTrayField27",
          "QDV_qdmTray1Paper", "QDV_qdmTray2Paper", "QDV_qdmTray26PaperLCT1", "QDV_qdmTray28PaperManual",
          "QDV_qdmTray1Media", "QDV_qdmTray2Media", "QDV_qdmTray26MediaLCT1", "QDV_qdmTray28MediaManual",
          "QDV_qdmMachineTypeColor", "QDV_qdmSourceOptionTypeManual", "QDV_qdmOutputOptionTypeFin2000",
          "QDV_qdmOutputOptionTypeHDD", "QDV_qdmOutputOption3TypeFoldingUnit"})
        listed.insert(SHORT(Setting(s).key));
    std::set<WORD> statusItems;
    int rows = 0;
    const ApiStatusRow* statuses = TblApiStatusRows(&rows);
    for (int i = 0; i < rows; ++i) {
        statusItems.insert(statuses[i].mainItem);
        for (uint16_t watched : statuses[i].watched) statusItems.insert(watched);
    }
    for (ModelNode* n = unit_->header->firstNode; n; n = n->next) {
        if (!n->itemId || n->key == rule || listed.count(n->key) || statusItems.count(n->itemId)) continue;
        EXPECT_TRUE(shownKeys.count(n->key)) << "item " << n->itemId;
    }
}

TEST_F(DemoTest, FinishingRulesNameTheConditionItems) {
    // Every Judge compiled, and the finisher's condition items appear in the programs.
    int judges = 0;
    std::set<WORD> items;
    for (JudgeEntry* j = unit_->judges; j; j = j->next, ++judges)
        for (LONG i = 0; i < j->length / 4; ++i)
            if (j->program[i].kind == MDL_OP_SETTING) items.insert(j->program[i].operand);
    EXPECT_EQ(judges, 157);
    for (const char* c : {"QDV_Fin1000SupportSize", "QDV_Fin1000PortSet", "QDV_Fin1000LandSet",
                          "QDV_PrintPaperOrient", "QDV_SameSizeTray1"})
        EXPECT_TRUE(items.count(Setting(c).itemId)) << c;

    // Rules: staple options disabled without a finisher, punch options hidden
    // without a punch unit, and the layout conversion steps.
    std::set<SHORT> ruled;
    ModelRule* convert = nullptr;
    for (ModelRule* r = unit_->rules; r; r = r->next) {
        ruled.insert(r->key);
        if (r->key == SHORT(Setting("QDV_ConvertDevmode").key)) convert = r;
    }
    for (const char* s : {"QDV_qdmStapleType", "QDV_qdmPunchType", "QDV_qdmMediaType", "QDV_qdmOutputTrayID",
                          "QDV_qdmNUPType", "QDV_dmCopies", "QDV_qdmFoldType", "QDV_qdmFuncSelectFold"})
        EXPECT_TRUE(ruled.count(SHORT(Setting(s).key))) << s;
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->transact1 & MDL_REF_KIND_MASK, MDL_REF_TRANSACT);
}

}  // namespace
