// Condition expressions, the program check and the rule statements.
#include "tests/common/modeldata/mdl_test_util.h"

namespace {

using mdltest::Code;
using mdltest::Program;
using mdltest::Setting;
using mdltest::UnitHolder;

// Each pair is {kind, operand}: kind 1 reads a setting's item, 2 pushes a constant, 3 applies an
// operator. The programs are postfix, so "a == 1" reads {1, a}, {2, 1}, {3, 1}, and {3, 10} ends
// every stored program.
typedef std::vector<ConditionOp> Ops;

// A Judge whose expression was refused is not in the list, so a null result is how these tests see
// a failed statement.
const JudgeEntry* FindJudge(ModelCompileUnit* u, LONG number) {
    for (JudgeEntry* j = u->judges; j; j = j->next)
        if (j->number == number) return j;
    return nullptr;
}

// The chain's "first" pointer has no type of its own. The caller casts it to the entry type that
// belongs to the list searched: OptionRule for items, ActionEntry for actions, ActionGroup for
// transacts, AlertEntry for alerts and AlertActionEntry for alertActions.
const RuleChain* FindChain(RuleChain* list, LONG number) {
    for (RuleChain* c = list; c; c = c->next)
        if (c->number == number) return c;
    return nullptr;
}

// Looks the id up by name, so an expected program does not depend on the number that the settings
// table gives the item.
WORD Item(const char* s) { return Setting(s).itemId; }

// Compiles "*Judge 1: <expr>" after the given statements; the program, or an
// empty list when the statement failed.
Ops CompileJudge(const std::string& expr, const std::string& before = "") {
    // Number 99 keeps clear of the Judges that callers declare in "before" (1 and 2 here), so the
    // lookup below finds this statement and no other.
    UnitHolder u(mdltest::Compile(before + "*Judge 99: " + expr + "\n"));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a list. The next line leaves by hand before the null unit is used.
    EXPECT_TRUE(u) << expr;
    if (!u) return {};
    const JudgeEntry* j = FindJudge(u.unit, 99);
    // An empty list can stand for failure because a program that passes the check has at least one
    // value and the end entry.
    return j ? Program(j) : Ops{};
}

TEST(ExpressionTest, SampleProgramsAreExact) {
    UnitHolder u(mdltest::CompileBytes(mdltest::Fixture("sample.mdl")));
    ASSERT_TRUE(u);
    const WORD sort = Item("QDV_qdmFuncSelectSort");
    struct {
        LONG number;
        Ops want;
    } cases[] = {
        {1, {{1, 8}, {2, 41}, {3, 1}, {3, 10}}},
        {2, {{1, 12}, {2, 1}, {3, 6}, {1, 8}, {2, 41}, {3, 1}, {3, 3}, {3, 10}}},
        {3, {{1, 12}, {2, 2}, {3, 8}, {1, sort}, {2, 0}, {3, 2}, {3, 4}, {3, 10}}},
        {4, {{1, Item("QDV_qdmMediaType")}, {2, Code("IDS_MEDIATYPE_THICK")}, {3, 1}, {1, 38}, {2, 1000}, {3, 7}, {3, 3}, {3, 10}}},
        {5, {{1, 12}, {2, 3}, {3, 9}, {3, 10}}},
        // "!" takes one operand: the check counts it so, and the program is stored.
        {6, {{1, sort}, {3, 5}, {3, 10}}},
    };
    for (auto& c : cases) {
        const JudgeEntry* j = FindJudge(u.unit, c.number);
        ASSERT_NE(j, nullptr) << c.number;
        EXPECT_EQ(Program(j), c.want) << c.number;
        // The length counts bytes, at 4 per entry: Judge 1 has four entries and a length of 16.
        EXPECT_EQ(j->length, LONG(c.want.size() * 4));
    }
    EXPECT_EQ(FindJudge(u.unit, 0), nullptr);  // number 0
    EXPECT_EQ(FindJudge(u.unit, 8), nullptr);  // "a ! b" leaves two values
    // Comparing the whole list also catches an extra or a repeated Judge, which a lookup by number
    // cannot show because it stops at the first match.
    std::vector<LONG> order;
    for (JudgeEntry* j = u->judges; j; j = j->next) order.push_back(j->number);
    EXPECT_EQ(order, (std::vector<LONG>{1, 2, 3, 4, 5, 6}));
}

// Operators apply strictly from left to right. The first case therefore means ((copies == 1) &&
// sort) == 0: with copies 2 and sort 0 it gives 0, then 0 && 0 = 0, then 0 == 0 = 1, although
// neither reading of "copies == 1" holds. An expression that opens with a group needs one more
// pair of brackets around the whole. Operands are 16 bits wide, so 65537 is stored as 1.
TEST(ExpressionTest, NoPrecedenceAndOneExtraPairForGroups) {
    const WORD c = Item("QDV_dmCopies"), s = Item("QDV_qdmFuncSelectSort");
    struct {
        const char* expr;
        Ops want;  // empty: the statement fails
    } cases[] = {
        {"QDV_dmCopies == 1 && QDV_qdmFuncSelectSort == 0", {{1, c}, {2, 1}, {3, 1}, {1, s}, {3, 3}, {2, 0}, {3, 1}, {3, 10}}},
        {"(QDV_dmCopies == 1) && (QDV_qdmFuncSelectSort == 0)", {}},
        {"((QDV_dmCopies == 1) && (QDV_qdmFuncSelectSort == 0))",
         {{1, c}, {2, 1}, {3, 1}, {1, s}, {2, 0}, {3, 1}, {3, 3}, {3, 10}}},
        {"! QDV_qdmFuncSelectSort", {{1, s}, {3, 5}, {3, 10}}},
        {"!", {}},
        {"QDV_qdmFuncSelectSort !", {{1, s}, {3, 10}}},  // a pending operator at the end is dropped
        {"QDV_dmCopies == -1", {{1, c}, {3, 10}}},  // "-" ends the expression
        {"QDV_dmCopies == 65537", {{1, c}, {2, 1}, {3, 1}, {3, 10}}},
        {"QDV_dmCopies => 1", {}},  // an unknown operator is none: two values remain
        {"QDV_dmCopies >= 1 { x }", {{1, c}, {2, 1}, {3, 8}, {3, 10}}},
        {"QDV_dmCopies == 12abc", {}},
        {"NO_SUCH_NAME", {}},
        {"", {}},
    };
    // A refused statement gives an empty list, which matches the cases written with {}.
    for (auto& cs : cases) EXPECT_EQ(CompileJudge(cs.expr), cs.want) << cs.expr;
}

TEST(ExpressionTest, UnbalancedGroupsFailWhereTheReaderLetsThemThrough) {
    // The reader refuses these values; the compiler refuses them on its own as well.
    UnitHolder u(MdlNewCompileUnit());
    // Each text is a copy, so the terminator can be added to it in place. The buffer is built by
    // hand because the reader would not pass on a value with unbalanced brackets.
    for (std::string text : {"QDV_dmCopies )", "(QDV_dmCopies == 1", "(QDV_dmCopies == 1 }"}) {
        text.push_back('\0');
        // Both sizes leave out the NUL just added: it stands behind the text but is not part of
        // it.
        TokenBuffer v{DWORD(text.size() - 1), DWORD(text.size() - 1), 0, text.data()};
        LONG length = 0;
        ConditionOp* p = MdlCompileExpression(u.unit, &v, &length);
        // Either step may refuse the text: the compiler with a null program or the check with 0.
        // The null test comes first so that the check never gets a null program, and the byte
        // length is divided by 4 because the check counts entries.
        EXPECT_FALSE(p && MdlCheckProgram(p, length / 4)) << text;
    }
}

TEST(ExpressionTest, NamesResolveAsSettingThenOptionThenJudge) {
    // A Judge named like an option: the option wins; a Judge name inlines its program.
    Ops p = CompileJudge("IDS_PAPERSIZE_A4 && Mine",
                         "*Judge 1=IDS_PAPERSIZE_A4: QDV_dmCopies\n*Judge 2=Mine: QDV_qdmFuncSelectSort\n");
    // The option's code 41 stands where Judge 1 would have brought in the copies item. "Mine" is
    // replaced by its program without the end entry, so {3, 10} occurs once, at the very end.
    EXPECT_EQ(p, (Ops{{2, 41}, {1, Item("QDV_qdmFuncSelectSort")}, {3, 3}, {3, 10}}));
    // A name declared by a failed Judge has no program to inline.
    EXPECT_EQ(CompileJudge("Broken", "*Judge 1=Broken: NO_SUCH_NAME\n"), Ops{});
    // Judges must be compiled before they are used.
    UnitHolder u(mdltest::Compile("*Judge 1: Later\n*Judge 2=Later: QDV_qdmFuncSelectSort\n"));
    // A statement that fails does not fail the compile: the unit exists and just lacks that Judge.
    ASSERT_TRUE(u);
    EXPECT_EQ(FindJudge(u.unit, 1), nullptr);
}

TEST(ExpressionTest, StackDepthAndProgramLengthAreBounded) {
    // Builds n + 1 constants that are all pushed before the first operator runs, since each "=="
    // waits for the group to its right. nested(2) is "(1 == (1 == (1)))", which needs three stack
    // entries.
    auto nested = [](int n) {
        std::string e = "(";
        for (int i = 0; i < n; ++i) e += "1 == (";
        e += "1";
        for (int i = 0; i < n; ++i) e += ")";
        return e + ")";
    };
    EXPECT_FALSE(CompileJudge(nested(126)).empty());  // 127 values at most
    EXPECT_TRUE(CompileJudge(nested(127)).empty());   // 128 values
    // This needs a single stack entry, so it is the nesting of the brackets that is refused here,
    // not the number of values.
    EXPECT_TRUE(CompileJudge(std::string(1000, '(') + "1" + std::string(1000, ')')).empty());

    // Each Judge doubles its predecessor; the program length stays bounded.
    std::string text = "*Judge 1=J1: QDV_dmCopies == 1\n";
    // Each program is twice its predecessor plus one operator. Without the end entry, J1 has 3
    // entries, J2 has 7 and J10 has 2047; J20 would have 2097151.
    for (int i = 2; i <= 20; ++i)
        text += "*Judge " + std::to_string(i) + "=J" + std::to_string(i) + ": ((J" + std::to_string(i - 1) +
                ") && (J" + std::to_string(i - 1) + "))\n";
    UnitHolder u(mdltest::Compile(text));
    ASSERT_TRUE(u);
    ASSERT_NE(FindJudge(u.unit, 10), nullptr);
    // The length bound need not be met at 20 itself: once one Judge is refused, the next finds no
    // program under that name and fails too.
    EXPECT_EQ(FindJudge(u.unit, 20), nullptr);
}

// A program passes when every operator finds its operands, exactly one value remains and the end
// entry is there. The check is stricter than a run: MdlEvalCondition passes over unknown kinds and
// operators, while here {3, 11} and {4, 0} are refused.
TEST(ExpressionTest, CheckCountsValuesAndOperators) {
    struct {
        Ops program;
        int want;
    } cases[] = {
        {{{1, 8}, {3, 10}}, 1},
        {{{1, 8}, {2, 1}, {3, 10}}, 0},
        {{{1, 8}, {3, 5}, {3, 10}}, 1},
        {{{3, 5}, {3, 10}}, 0},
        {{{1, 8}, {3, 1}, {3, 10}}, 0},
        {{{1, 8}, {2, 1}, {3, 11}, {3, 10}}, 0},
        {{{1, 8}, {4, 0}, {3, 10}}, 0},
        {{{1, 8}}, 0},
    };
    // The second argument counts entries, unlike JudgeEntry's length, which counts bytes.
    for (auto& c : cases) EXPECT_EQ(MdlCheckProgram(c.program.data(), LONG(c.program.size())), c.want);
}

// A reference holds the object kind in the high word and the number in the low word: "Judge12" is
// 0x10000 with 12, so 0x1000C. "AlertAction" has to be tried before "Alert", which is a prefix of
// it. "NULL" is the empty reference 0, whereas a text without a known prefix gives MDL_REF_NONE.
TEST(ObjectRefTest, PrefixesInTableOrder) {
    struct {
        const char* text;
        DWORD want;
    } cases[] = {
        {"Judge12", 0x1000C},       {"Item3", 0x20003}, {"Action7", 0x30007}, {"Transact2", 0x40002},
        {"AlertAction3", 0x60003},  {"Alert3", 0x50003}, {"NULL", 0},         {"IsA4", MDL_REF_NONE},
        {"Items", 0x20000},         {"Judge-1x2", 0xFFFFFFF4},
    };
    // "Judge-1x2" shows two details: the "x" is skipped, which makes the number -12, and the kind
    // is joined by OR. The sign bits already cover 0x10000, so the result stays 0xFFFFFFF4; an
    // addition would give 0xFFF4.
    for (auto& c : cases) EXPECT_EQ(MdlParseObjectRef(c.text), c.want) << c.text;
}

TEST(RuleStatementTest, SampleChainsAndReferences) {
    UnitHolder u(mdltest::CompileBytes(mdltest::Fixture("sample.mdl")));
    ASSERT_TRUE(u);

    // Item 1: two entries.
    const RuleChain* item1 = FindChain(u->items, 1);
    ASSERT_NE(item1, nullptr);
    auto rules = mdltest::Chain(static_cast<OptionRule*>(item1->first));
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0]->value, 49);
    // 0x10004 is Judge 4 by number. The entry holds the reference itself and no pointer to the
    // Judge.
    EXPECT_EQ(rules[0]->disable, 0x10004u);
    EXPECT_EQ(rules[0]->hide, 0u);
    EXPECT_EQ(rules[1]->value, 48);
    EXPECT_EQ(rules[1]->hide, 0x10005u);

    // Action 1: setting targets; "Default" is the current default of the target's node.
    auto a1 = mdltest::Chain(static_cast<ActionEntry*>(FindChain(u->actions, 1)->first));
    ASSERT_EQ(a1.size(), 3u);
    EXPECT_EQ(a1[0]->target, 8);
    EXPECT_EQ(a1[0]->value, 41);
    EXPECT_EQ(a1[1]->target, 12);
    EXPECT_EQ(a1[1]->value, 1);
    EXPECT_EQ(a1[2]->target, Item("QDV_qdmFuncSelectSort"));
    EXPECT_EQ(a1[2]->targetKind, 0);
    EXPECT_EQ(a1[2]->value, 1);
    auto a2 = mdltest::Chain(static_cast<ActionEntry*>(FindChain(u->actions, 2)->first));
    ASSERT_EQ(a2.size(), 2u);
    // Kind 1 is a target other than a settings item. Its number is only required to be resolved,
    // as an unknown target reads 0.
    EXPECT_EQ(a2[0]->targetKind, 1);
    EXPECT_NE(a2[0]->target, 0);
    std::vector<LONG> order;
    for (RuleChain* c = u->actions; c; c = c->next) order.push_back(c->number);
    EXPECT_EQ(order, (std::vector<LONG>{1, 2, 3, 7}));

    // Transacts: names resolve to numbers; a prefix may point forward.
    auto t1 = mdltest::Chain(static_cast<ActionGroup*>(FindChain(u->transacts, 1)->first));
    ASSERT_EQ(t1.size(), 2u);
    EXPECT_EQ(t1[0]->judge, 0x10001u);
    EXPECT_EQ(t1[0]->action, 0x30001u);
    // Judge 0 means that this group has no condition.
    EXPECT_EQ(t1[1]->judge, 0u);
    EXPECT_EQ(t1[1]->action, 0x30002u);
    EXPECT_EQ(static_cast<ActionGroup*>(FindChain(u->transacts, 2)->first)->action, 0x30007u);

    auto* aa = static_cast<AlertActionEntry*>(FindChain(u->alertActions, 1)->first);
    EXPECT_EQ(aa->key, SHORT(Setting("QDV_dmPaperSize").key));
    EXPECT_EQ(aa->transact, 0x40001u);
    EXPECT_NE(aa->dialog, 0);

    auto* alert = static_cast<AlertEntry*>(FindChain(u->alerts, 1)->first);
    EXPECT_EQ(alert->judge, 0x10002u);
    EXPECT_EQ(alert->message, 312);
    EXPECT_EQ(alert->icon, 0x30);
    EXPECT_EQ(alert->buttons, 1);
    EXPECT_EQ(alert->mode, 0);
    EXPECT_EQ(alert->alertAction, 0x60001u);

    // Exclusive records of every statement, in order.
    auto recs = mdltest::Chain(u->rules);
    ASSERT_EQ(recs.size(), 5u);
    const char* keys[] = {"QDV_dmPaperSize", "QDV_dmCopies", "QDV_qdmMediaType", "QDV_qdmHFFuncSelectDate", "QDV_ConvertDevmode"};
    // The records keep the key as a signed 16-bit number, so the looked-up key is narrowed the
    // same way before the comparison.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(recs[i]->key, SHORT(Setting(keys[i]).key)) << i;
    EXPECT_EQ(recs[0]->disable, 0x10003u);
    EXPECT_EQ(recs[0]->item, 0x20001u);
    EXPECT_EQ(recs[0]->alert, 0x50001u);
    EXPECT_EQ(recs[0]->transact1, 0x40001u);
    EXPECT_EQ(recs[1]->hide, 0x10005u);
    EXPECT_EQ(recs[1]->transact1, 0x40002u);
    EXPECT_EQ(recs[3]->item, 0x20002u);
    EXPECT_EQ(recs[4]->transact1, 0x40003u);
}

TEST(RuleStatementTest, EntriesFillByTokenCount) {
    UnitHolder u(mdltest::Compile(
        "*Judge 1=First: QDV_dmCopies\n"
        "*Item 3: { QDMHFFUNCSELECTDATE_OFF Judge1 NULL First QDMHFFUNCSELECTDATE_ON First Judge2 }\n"
        "*Transact 4: { Judge7 Judge7 Action7 Action7 }\n"
        "*Transact 5: { Unknown Action1 }\n"
        "*Item 6: QDMHFFUNCSELECTDATE_OFF Judge1 NULL NULL\n"
        "*Action 0: { QDV_dmCopies 1 }\n"
        "*Alert 2: { First NoSuchMessage NoIcon MB_YESNO AlertDialog Alert1 }\n"
        "*Action 5: { NO_TARGET 3 QDV_dmCopies QDMHFFUNCSELECTDATE_ON QDV_dmCopies Default }\n"));
    // The unknown names in these statements fail neither the unit nor, in most cases, their
    // statement: the slot gets its empty value and the next token goes to the next slot.
    ASSERT_TRUE(u);
    auto item = mdltest::Chain(static_cast<OptionRule*>(FindChain(u->items, 3)->first));
    ASSERT_EQ(item.size(), 2u);  // seven tokens: one whole entry and one partial
    EXPECT_EQ(item[0]->value, SHORT(Code("QDMHFFUNCSELECTDATE_OFF")));
    EXPECT_EQ(item[0]->third, 0x10001u);
    EXPECT_EQ(item[1]->value, SHORT(Code("QDMHFFUNCSELECTDATE_ON")));
    EXPECT_EQ(item[1]->disable, 0x10001u);
    // No Judge 2 is declared here. A prefixed reference is taken by its number without a lookup,
    // while a bare name such as "First" must be known.
    EXPECT_EQ(item[1]->hide, 0x10002u);
    EXPECT_EQ(item[1]->third, 0u);

    auto t = mdltest::Chain(static_cast<ActionGroup*>(FindChain(u->transacts, 4)->first));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0]->action, 0u);  // a Judge prefix in an Action slot is no object
    EXPECT_EQ(t[1]->judge, 0u);
    EXPECT_EQ(t[1]->action, 0x30007u);
    // The unknown name leaves the Judge slot empty, but the group is still stored.
    EXPECT_EQ(static_cast<ActionGroup*>(FindChain(u->transacts, 5)->first)->judge, 0u);
    EXPECT_EQ(FindChain(u->items, 6), nullptr);    // no brace list
    EXPECT_EQ(FindChain(u->actions, 0), nullptr);  // number 0

    auto* alert = static_cast<AlertEntry*>(FindChain(u->alerts, 2)->first);
    EXPECT_EQ(alert->judge, 0x10001u);
    EXPECT_EQ(alert->message, 0);
    // An unknown icon reads -1 where an unknown message reads 0, and the slots after both are
    // filled as usual.
    EXPECT_EQ(alert->icon, -1);
    EXPECT_EQ(alert->buttons, 4);
    EXPECT_EQ(alert->mode, 3);
    EXPECT_EQ(alert->alertAction, 0u);  // "Alert1" names an Alert, not an AlertAction

    auto a = mdltest::Chain(static_cast<ActionEntry*>(FindChain(u->actions, 5)->first));
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0]->target, 0);  // unknown target; its value is still taken
    EXPECT_EQ(a[0]->value, 3);
    EXPECT_EQ(a[1]->value, LONG(Code("QDMHFFUNCSELECTDATE_ON")));
    EXPECT_EQ(a[2]->value, 0);  // "Default" of a setting without a node
}

// A token is its own bytes only: a reference's number, an operator and the names
// looked up in a table stop where the token does, whatever byte follows it.
TEST(RuleStatementTest, TokensEndWhereTheNextByteBelongsToAnotherToken) {
    UnitHolder u(mdltest::Compile(
        "*Judge 1: QDV_dmCopies==1\n"
        "*Transact 2: { Judge1-5 Action2}\n"
        "*Alert 3: { Judge1 QDV_ScaleIllegalMessage MB_ICONSTOP MB_YESNO AlertDialog}\n"
        "*Alert 4: { Judge1 QDV_ScaleIllegalMessage,MB_OK}\n"));
    ASSERT_TRUE(u);
    ASSERT_NE(FindJudge(u.unit, 1), nullptr);
    EXPECT_EQ(Program(FindJudge(u.unit, 1)), (Ops{{1, Item("QDV_dmCopies")}, {2, 1}, {3, 1}, {3, 10}}));

    auto t = mdltest::Chain(static_cast<ActionGroup*>(FindChain(u->transacts, 2)->first));
    // The tokens pair up as ("Judge1", "-") and ("5", "Action2"). Neither "-" nor "5" is a
    // reference, so each leaves its own slot at 0.
    ASSERT_EQ(t.size(), 2u);  // "Judge1", "-", "5", "Action2"
    EXPECT_EQ(t[0]->judge, 0x10001u);
    EXPECT_EQ(t[0]->action, 0u);
    EXPECT_EQ(t[1]->judge, 0u);
    EXPECT_EQ(t[1]->action, 0x30002u);

    auto* alert = static_cast<AlertEntry*>(FindChain(u->alerts, 3)->first);
    EXPECT_EQ(alert->message, 312);
    EXPECT_EQ(alert->icon, 0x10);
    EXPECT_EQ(alert->buttons, 4);
    // "AlertDialog" is followed directly by the brace, and is still found.
    EXPECT_EQ(alert->mode, 3);
    alert = static_cast<AlertEntry*>(FindChain(u->alerts, 4)->first);
    EXPECT_EQ(alert->message, 312);
    EXPECT_EQ(alert->icon, -1);  // ","
    EXPECT_EQ(alert->buttons, 0);
}

TEST(RuleStatementTest, AnAlertActionAnswerIsANumberOrASettingsKey) {
    UnitHolder u(mdltest::Compile("*AlertAction 1: { 2 NULL NULL NULL QDV_dmCopies NULL NULL NULL 7 NULL NULL NULL }\n"));
    ASSERT_TRUE(u);
    auto answers = mdltest::Chain(static_cast<AlertActionEntry*>(FindChain(u->alertActions, 1)->first));
    // Twelve tokens at four per entry make three answers. The same key field holds either a dialog
    // result, such as 2 for IDCANCEL, or a settings key.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0]->key, IDCANCEL);
    EXPECT_EQ(answers[1]->key, SHORT(Setting("QDV_dmCopies").key));
    EXPECT_EQ(answers[2]->key, IDNO);
}

}  // namespace
