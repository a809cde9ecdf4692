// Condition expressions and the rule statements: Judge programs, the Item,
// Action, Transact, AlertAction and Alert chains and the Exclusive records.
#include <cstring>

#include "common/modeldata/mdl_compile_state.h"

namespace {

// Programs longer than this fail: inlined Judges could otherwise double at every step.
constexpr DWORD kMaxProgramOps = 16384;
// Parenthesis levels of one expression.
constexpr int kMaxDepth = 256;
// The check refuses the push that would bring the count to this number, so an accepted program
// never has more than 127 values pending.
constexpr int kMaxStackValues = 128;

// Brackets are parentheses and braces; TOK_OTHER covers both the end of the text and a character
// that fits no other kind.
enum TokenKind { TOK_NUMBER, TOK_NAME, TOK_BRACKET, TOK_OPERATOR, TOK_OTHER };

// A token of a value: its bytes stay in the value, where nothing ends them.
struct Token {
    TokenKind kind;
    // Points into the value, except for an empty literal at the end of the text and a one-byte
    // literal for an over-long run.
    const char* text;
    DWORD length;    // of text
    // Set for TOK_NUMBER and 0 otherwise; digits wrap modulo 2^32, so 4294967297 reads as 1.
    DWORD number;
    char bracket;
    bool end;        // the end of the text
    MdlName Name() const { return MdlNameOf(text, length); }
    // The lengths are compared first, so memcmp never reads behind the token's own bytes.
    bool Is(const char* word) const { return std::strlen(word) == length && std::memcmp(text, word, length) == 0; }
};

// Names this long cannot be symbols and stay unknown.
constexpr DWORD kMaxTokenText = 255;

// The cast to BYTE keeps characters from 0x80 up from becoming negative indexes where char is
// signed.
inline BYTE Cls(char c) { return ModelCharClass[BYTE(c)]; }
inline bool IsOperatorChar(char c) {
    return c == '=' || c == '!' || c == '&' || c == '|' || c == '>' || c == '<';
}

void SetText(Token* t, const char* s, DWORD n) {
    if (n > kMaxTokenText) {
        // An over-long run can be no symbol: it is kept as a text that matches nothing.
        t->text = "\x01";
        t->length = 1;
        return;
    }
    t->text = s;
    t->length = n;
}

// Next token of the value from its scan position.
void NextToken(TokenBuffer* v, Token* t) {
    const char* s = v->text;
    DWORD p = v->pos, end = v->length;
    while (p < end && (Cls(s[p]) & (MDL_CC_BLANK | MDL_CC_LINE_END))) ++p;
    // Start from an empty token, so that the end of the text leaves no field from the token
    // before.
    t->text = "";
    t->length = 0;
    t->number = 0;
    t->bracket = 0;
    t->end = p >= end;
    if (t->end) {
        t->kind = TOK_OTHER;
        v->pos = end;
        return;
    }
    DWORD start = p;
    char c = s[p];
    // Digits make a number only when no keyword character follows them directly. Otherwise p still
    // stands at the first digit and the cases below read the run again, so "12" is a number but
    // "12x" is not.
    if (Cls(c) & MDL_CC_DIGIT) {
        DWORD q = p;
        DWORD n = 0;
        while (q < end && (Cls(s[q]) & MDL_CC_DIGIT)) n = n * 10u + DWORD(s[q++] - '0');
        if (q >= end || !(Cls(s[q]) & MDL_CC_KEYWORD)) {
            t->kind = TOK_NUMBER;
            t->number = n;
            SetText(t, s + start, q - start);
            v->pos = q;
            return;
        }
    }
    // Names are tried after numbers, so a run that reaches this point is either no digit run or
    // one that goes on with keyword characters.
    if (Cls(c) & MDL_CC_KEYWORD) {
        const auto* bytes = reinterpret_cast<const BYTE*>(s);
        p = DWORD(MdlEndOfRun(bytes + p, bytes + end, MDL_CC_KEYWORD) - bytes);
        t->kind = TOK_NAME;
    } else if (c == '(' || c == ')' || c == '{' || c == '}') {
        ++p;
        t->kind = TOK_BRACKET;
        t->bracket = c;
    } else if (IsOperatorChar(c)) {
        while (p < end && IsOperatorChar(s[p])) ++p;
        t->kind = TOK_OPERATOR;
    } else {
        ++p;
        t->kind = TOK_OTHER;
    }
    SetText(t, s + start, p - start);
    v->pos = p;
}

// The closing entry carries 0, the value the expression compiler keeps for "no operator pending";
// an operator code of 0 would be taken for none.
const MdlNameEntry kOperators[] = {{"==", MDL_OPR_EQ}, {"!=", MDL_OPR_NE}, {"&&", MDL_OPR_AND}, {"||", MDL_OPR_OR},
                                   {"!", MDL_OPR_NOT},  {">=", MDL_OPR_GE}, {"<=", MDL_OPR_LE},  {">", MDL_OPR_GT},
                                   {"<", MDL_OPR_LT},   {nullptr, 0}};

// Program under construction, in global memory until it is copied into the unit.
class ProgramBuilder {
public:
    ~ProgramBuilder() {
        if (ops_) GlobalFree(ops_);
    }
    // Appends one op, doubling the buffer when it is full: 32, 64 and so on up to 16384. The op
    // after that is refused without noMemory_, so a program that is too long counts as a bad
    // expression and not as a shortage of memory.
    bool Emit(WORD kind, WORD operand) {
        if (count_ == cap_) {
            if (cap_ >= kMaxProgramOps) return false;
            DWORD cap = cap_ ? cap_ * 2 : 32;
            auto* grown = static_cast<ConditionOp*>(GlobalAlloc(GMEM_FIXED, SIZE_T(cap) * sizeof(ConditionOp)));
            if (!grown) {
                noMemory_ = true;
                return false;
            }
            if (ops_) {
                std::memcpy(grown, ops_, SIZE_T(count_) * sizeof(ConditionOp));
                GlobalFree(ops_);
            }
            ops_ = grown;
            cap_ = cap;
        }
        ops_[count_++] = {kind, operand};
        return true;
    }
    // Stays valid only until the next Emit, which may move the ops to a larger buffer.
    const ConditionOp* ops() const { return ops_; }
    DWORD count() const { return count_; }
    bool noMemory() const { return noMemory_; }

private:
    ConditionOp* ops_ = nullptr;
    DWORD count_ = 0;
    DWORD cap_ = 0;
    bool noMemory_ = false;
};

// Resolves a name of an expression: setting, option, then compiled Judge.
bool EmitName(ModelCompileUnit* unit, ProgramBuilder* b, const MdlName& name) {
    MdlSettingSymbol sym;
    WORD code;
    // The order decides for a name known in several tables: a setting hides an option code, and
    // both hide a Judge.
    if (MdlFindSetting(name, &sym)) return b->Emit(MDL_OP_SETTING, sym.itemId);
    if (MdlFindOptionCode(name, &code)) return b->Emit(MDL_OP_CONSTANT, code);
    LONG number = MdlLookupObjectName(unit, name, MDL_OBJ_JUDGE);
    // A Judge is entered by number only after its program has passed the check, so a name declared
    // by a refused Judge, with no other Judge under that number, ends the expression here.
    JudgeEntry* judge = number ? MdlFindJudge(unit, number) : nullptr;
    if (!judge) return false;
    // The Judge is copied in place, so the finished program needs no reference to it. Its length
    // is in bytes. A Judge A 1 EQ END has 4 ops, of which 3 are copied; they leave exactly one
    // value, like any other operand.
    DWORD n = DWORD(judge->length) / sizeof(ConditionOp);
    for (DWORD i = 0; i + 1 < n; ++i)  // without its end operator
        if (!b->Emit(judge->program[i].kind, judge->program[i].operand)) return false;
    return true;
}

}  // namespace

// Turns the infix text into a postfix program in one pass, holding one waiting operator per
// parenthesis level. "((A == 1) && (B == 2))" becomes A 1 EQ B 2 EQ AND END. The program lies in
// the unit's memory and is freed with it. The answer is null on failure, and *length, in bytes, is
// then left untouched. The result still has to pass MdlCheckProgram, since operand counts are not
// looked at here.
ConditionOp* MdlCompileExpression(ModelCompileUnit* unit, TokenBuffer* value, LONG* length) {
    ProgramBuilder b;
    // The operator waiting for its right operand at each open level, 0 for none.
    WORD pending[kMaxDepth] = {};
    int depth = 0;
    Token t;
    value->pos = 0;
    bool ok = true;
    for (bool done = false; ok && !done;) {
        NextToken(value, &t);
        switch (t.kind) {
            case TOK_NAME:
            case TOK_NUMBER:
                // An op's operand is a WORD, so a constant keeps its low 16 bits: 65535 stays as
                // it is, 65536 becomes 0.
                ok = t.kind == TOK_NAME ? EmitName(unit, &b, t.Name()) : b.Emit(MDL_OP_CONSTANT, WORD(t.number));
                // The operand completes the waiting operator, which is emitted at once. So there
                // is no precedence, only left to right: "1 || 0 == 0" becomes 1 0 OR 0 EQ and
                // gives 0, where C would give 1. Parentheses set another order.
                if (ok && pending[depth]) {
                    ok = b.Emit(MDL_OP_OPERATOR, pending[depth]);
                    pending[depth] = 0;
                }
                break;
            case TOK_OPERATOR:
                if (pending[depth]) ok = b.Emit(MDL_OP_OPERATOR, pending[depth]);
                pending[depth] = WORD(MdlLookupName(kOperators, t.text, t.length));
                break;
            case TOK_BRACKET:
                if (t.bracket == '(') {
                    // At most 255 levels can be open, which keeps depth a valid index of pending;
                    // the loop ends before a refused depth is used. A new level starts without a
                    // waiting operator, while that of the outer level is kept.
                    if (++depth >= kMaxDepth) ok = false;
                    else pending[depth] = 0;
                    break;
                }
                if (t.bracket == ')') {
                    // An operator still waiting here has a parenthesized group as its right
                    // operand: in "(A && (B))" the inner group closes first and leaves its value,
                    // and this closing emits the AND.
                    if (pending[depth]) ok = b.Emit(MDL_OP_OPERATOR, pending[depth]);
                    pending[depth] = 0;
                    if (depth == 0) {
                        // A group closed at the top: the marker stays, and the check refuses it.
                        ok = ok && b.Emit(MDL_OP_GROUP_END, 0);
                        done = true;
                    } else {
                        --depth;
                    }
                    break;
                }
                [[fallthrough]];  // a brace ends the expression
            default:
                // The end of the text, a brace or a foreign character ends the expression, and
                // what follows is not read. An open parenthesis makes it fail.
                if (depth > 0) ok = false;
                else ok = b.Emit(MDL_OP_OPERATOR, MDL_OPR_END);
                done = true;
                break;
        }
    }
    // Marks the unit, so that a shortage of memory can be told from an expression that was
    // refused.
    if (b.noMemory()) MdlNoMemory(unit);
    if (!ok) return nullptr;
    // The count is at least 1 here, because the loop ends without failure only after emitting an
    // end operator or a group marker.
    auto* program = static_cast<ConditionOp*>(MdlAlloc(unit, SIZE_T(b.count()) * sizeof(ConditionOp)));
    if (!program) return nullptr;
    std::memcpy(program, b.ops(), SIZE_T(b.count()) * sizeof(ConditionOp));
    if (length) *length = LONG(b.count() * sizeof(ConditionOp));
    return program;
}

// Follows the number of values on the stack without computing them, and answers 1 only when END is
// reached with exactly one left. A 1 EQ END counts 1, 2, 1 and passes; A 1 END stops at 2 and
// fails. Count is in ops, not bytes. MdlEvalCondition takes no length and runs on until END or a
// failure, so a program without END must not pass.
int MdlCheckProgram(const ConditionOp* program, LONG count) {
    if (!program) return 0;
    int values = 0;
    for (LONG i = 0; i < count; ++i) {
        const ConditionOp& op = program[i];
        if (op.kind == MDL_OP_SETTING || op.kind == MDL_OP_CONSTANT) {
            if (++values >= kMaxStackValues) return 0;
            continue;
        }
        if (op.kind != MDL_OP_OPERATOR) return 0;
        if (op.operand == MDL_OPR_END) return values == 1;
        if (op.operand == MDL_OPR_NOT) {
            // One operand, replaced by its result.
            if (values < 1) return 0;
            continue;
        }
        // NOT and END are dealt with above, so the range leaves the binary operators. Each takes
        // two values and puts back one.
        if (op.operand < MDL_OPR_EQ || op.operand > MDL_OPR_LE || values < 2) return 0;
        --values;
    }
    // The ops ran out before an END.
    return 0;
}

// ---- Object references ----

namespace {

struct RefPrefix {
    const char* prefix;
    size_t length;
    DWORD base;
};
// The first match wins, so "AlertAction" must stand before "Alert"; the other way round,
// "AlertAction3" would be taken for an Alert.
const RefPrefix kPrefixes[] = {
    {"Judge", 5, MDL_REF_JUDGE},         {"Item", 4, MDL_REF_ITEM},   {"Action", 6, MDL_REF_ACTION},
    {"Transact", 8, MDL_REF_TRANSACT},   {"AlertAction", 11, MDL_REF_ALERT_ACTION},
    {"Alert", 5, MDL_REF_ALERT},         {"NULL", 4, 0},
};
// Indexed by MdlObjectKind, so the entries must keep the order of that enumeration.
const DWORD kKindBase[MDL_OBJ_KINDS] = {MDL_REF_JUDGE,    MDL_REF_ITEM,         MDL_REF_ACTION,
                                        MDL_REF_TRANSACT, MDL_REF_ALERT_ACTION, MDL_REF_ALERT};

}  // namespace

DWORD MdlParseObjectRef(const char* text) { return text ? MdlParseObjectRef(text, std::strlen(text)) : MDL_REF_NONE; }

// Only the beginning of the text is compared, and the number is then parsed loosely from the whole
// text. Text that begins with no known prefix gives MDL_REF_NONE, which tells the caller to try it
// as a declared name.
DWORD MdlParseObjectRef(const char* text, size_t length) {
    if (!text) return MDL_REF_NONE;
    for (const RefPrefix& p : kPrefixes)
        if (length >= p.length && text[0] == p.prefix[0] && MdlSameBytes(text, p.prefix, p.length))
            return p.base | DWORD(MdlParseNumberLoose(text, length));
    return MDL_REF_NONE;
}

// Turns "Judge12" or a declared name into a reference of the wanted kind, or 0 when there is none.
// A numbered reference is not checked against the objects compiled so far, so it may point to a
// later statement; a name must have been declared before.
DWORD MdlResolveRef(ModelCompileUnit* unit, const MdlName& text, MdlObjectKind kind) {
    DWORD ref = MdlParseObjectRef(text.text, text.length);
    DWORD base = kKindBase[kind];
    if (ref == MDL_REF_NONE) {
        LONG number = MdlLookupObjectName(unit, text, kind);
        return number ? base | (DWORD(number) & 0xFFFF) : 0;
    }
    // A reference of another kind counts as none: "Item3" where a Judge is wanted gives 0.
    return (ref & MDL_REF_KIND_MASK) == base ? ref : 0;
}

// ---- Statements ----

namespace {

// The number of a rule statement from its first option word, and its name after
// "=" entered in the kind's list; 0 when the number is 0 or memory is short.
LONG DeclareObject(ModelCompileUnit* unit, ModelStatement* st, MdlObjectKind kind) {
    const TokenBuffer& word = st->option1;
    // 0 is the lookup's answer for an unknown name, so it cannot serve as an object's number.
    LONG number = MdlParseNumberLoose(word.text);
    if (number == 0) return 0;
    const char* eq = static_cast<const char*>(std::memchr(word.text, '=', word.length));
    // An "=" with nothing behind it enters no name. A name already declared for the kind keeps its
    // first number. The name is entered before the statement's value is read, so it stays even
    // when the value is refused.
    if (eq && eq[1] && !MdlAddObjectName(unit, MdlNameOf(eq + 1, word.text + word.length - (eq + 1)), number, kind))
        return 0;
    return number;
}

// An unknown name gives 0, which callers cannot tell from a code of 0.
WORD OptionCode(const MdlName& name) {
    WORD code = 0;
    return MdlFindOptionCode(name, &code) ? code : 0;
}

// Gives the symbol key, not the item id; 0 when the setting is unknown.
WORD SettingKey(const MdlName& name) {
    MdlSettingSymbol sym;
    return MdlFindSetting(name, &sym) ? sym.key : 0;
}

// The values are those of the Win32 MessageBox flags. The closing entries of these three tables
// carry -1 because 0 is a real value in two of them: MB_OK and AlertAtOnce.
const MdlNameEntry kIcons[] = {{"MB_ICONEXCLAMATION", 0x30}, {"MB_ICONINFORMATION", 0x40},
                               {"MB_ICONQUESTION", 0x20},    {"MB_ICONSTOP", 0x10},
                               {nullptr, -1}};
const MdlNameEntry kButtons[] = {{"MB_ABORTRETRYIGNORE", 2}, {"MB_OK", 0},    {"MB_OKCANCEL", 1}, {"MB_RETRYCANCEL", 5},
                                 {"MB_YESNO", 4},            {"MB_YESNOCANCEL", 3}, {nullptr, -1}};
const MdlNameEntry kModes[] = {{"AlertAtOnce", 0}, {"AlertProperty", 1}, {"AlertOkApply", 2}, {"AlertDialog", 3},
                               {nullptr, -1}};

// The value of "Default" in an Action: the current default of the target's node.
LONG NodeDefault(ModelCompileUnit* unit, WORD itemId) {
    ModelNode* node = MdlFindNodeByItem(unit, itemId);
    if (!node || !node->data) return 0;
    // For this kind defaultValue is a position in the option list, counted from 0: with 2, the
    // third option's value is the answer. A position outside the list gives 0.
    if ((node->kind & 0xFF) == 1) {
        SHORT i = 0;
        for (auto* o = static_cast<ModelOption*>(node->data); o; o = o->next, ++i)
            if (i == node->defaultValue) return o->value;
        return 0;
    }
    // The flag bits are masked off, so a flagged node is still recognized by its base kind.
    switch (node->kind & ~MDL_KIND_FLAGS) {
        case MDL_KIND_BOOLEAN:
            return LONG(static_cast<BooleanValue*>(node->data)->defaultValue);
        case MDL_KIND_NUMERIC:
            return static_cast<NumericValue*>(node->data)->defaultValue;
        case MDL_KIND_STRING:
            return static_cast<StringValue*>(node->data)->defaultValue;
        default:
            return 0;
    }
}

// Fills field f of a chain entry from one token.
typedef void (*FieldFiller)(ModelCompileUnit*, void* entry, int field, const Token& t);

// Names that cannot be resolved leave 0 in their field and do not fail the statement; the same
// goes for the judges, actions and transacts of the other fillers.
void FillOptionRule(ModelCompileUnit* unit, void* entry, int f, const Token& t) {
    auto* e = static_cast<OptionRule*>(entry);
    if (f == 0) e->value = SHORT(OptionCode(t.Name()));
    else if (f == 1) e->disable = MdlResolveRef(unit, t.Name(), MDL_OBJ_JUDGE);
    else if (f == 2) e->hide = MdlResolveRef(unit, t.Name(), MDL_OBJ_JUDGE);
    else e->third = MdlResolveRef(unit, t.Name(), MDL_OBJ_JUDGE);
}

void FillAction(ModelCompileUnit* unit, void* entry, int f, const Token& t) {
    auto* e = static_cast<ActionEntry*>(entry);
    if (f == 0) {
        WORD dialog;
        MdlSettingSymbol sym;
        const MdlName name = t.Name();
        // A dialog id goes before a setting of the same name. Entries start zeroed, so targetKind
        // 0 stands for a setting, and an unknown name leaves target 0 as well.
        if (MdlFindDialogId(name, &dialog)) {
            e->target = dialog;
            e->targetKind = 1;
        } else if (MdlFindSetting(name, &sym)) {
            e->target = sym.itemId;
        }
        return;
    }
    // Relies on field 0 being filled first, as "Default" needs the target. The default is copied
    // as it stands now, so a later change to the node does not reach this entry. For a dialog or
    // an unknown target it is 0.
    if (t.kind == TOK_NUMBER)
        e->value = LONG(t.number);
    else if (t.Is("Default"))
        e->value = e->targetKind == 0 && e->target ? NodeDefault(unit, e->target) : 0;
    else
        e->value = OptionCode(t.Name());
}

void FillActionGroup(ModelCompileUnit* unit, void* entry, int f, const Token& t) {
    auto* e = static_cast<ActionGroup*>(entry);
    if (f == 0) e->judge = MdlResolveRef(unit, t.Name(), MDL_OBJ_JUDGE);
    else e->action = MdlResolveRef(unit, t.Name(), MDL_OBJ_ACTION);
}

void FillAlertAction(ModelCompileUnit* unit, void* entry, int f, const Token& t) {
    auto* e = static_cast<AlertActionEntry*>(entry);
    WORD id = 0;
    // The answer a choice stands for: a message-box result as a number, or a setting's key.
    if (f == 0) e->key = SHORT(t.kind == TOK_NUMBER ? t.number : SettingKey(t.Name()));
    else if (f == 1) e->transact = MdlResolveRef(unit, t.Name(), MDL_OBJ_TRANSACT);
    else if (f == 2) e->dialog = MdlFindDialogId(t.Name(), &id) ? id : 0;
    else e->control = MdlFindControlId(t.Name(), e->dialog, &id) ? id : 0;
}

// The three table lookups take the token's bytes with their length, as no terminator follows them
// in the value.
void FillAlert(ModelCompileUnit* unit, void* entry, int f, const Token& t) {
    auto* e = static_cast<AlertEntry*>(entry);
    WORD key = 0;
    switch (f) {
        case 0: e->judge = MdlResolveRef(unit, t.Name(), MDL_OBJ_JUDGE); break;
        case 1: e->message = MdlFindMessageKey(t.Name(), &key) ? key : 0; break;
        case 2: e->icon = SHORT(MdlLookupName(kIcons, t.text, t.length)); break;
        case 3: e->buttons = SHORT(MdlLookupName(kButtons, t.text, t.length)); break;
        case 4: e->mode = SHORT(MdlLookupName(kModes, t.text, t.length)); break;
        default: e->alertAction = MdlResolveRef(unit, t.Name(), MDL_OBJ_ALERT_ACTION); break;
    }
}

// The field numbers follow the order of the tokens in the statement, so the third Judge comes
// last, as field 7.
void FillRule(ModelCompileUnit* unit, void* entry, int f, const Token& t) {
    auto* e = static_cast<ModelRule*>(entry);
    switch (f) {
        case 0: e->key = SHORT(SettingKey(t.Name())); break;
        case 1: e->disable = MdlResolveRef(unit, t.Name(), MDL_OBJ_JUDGE); break;
        case 2: e->hide = MdlResolveRef(unit, t.Name(), MDL_OBJ_JUDGE); break;
        case 3: e->item = MdlResolveRef(unit, t.Name(), MDL_OBJ_ITEM); break;
        case 4: e->alert = MdlResolveRef(unit, t.Name(), MDL_OBJ_ALERT); break;
        case 5: e->transact1 = MdlResolveRef(unit, t.Name(), MDL_OBJ_TRANSACT); break;
        case 6: e->transact2 = MdlResolveRef(unit, t.Name(), MDL_OBJ_TRANSACT); break;
        default: e->third = MdlResolveRef(unit, t.Name(), MDL_OBJ_JUDGE); break;
    }
}

// Reads a brace list into a chain of entries of size bytes, fields tokens each.
// Answers the first entry through *first and 1, or 0 when the list is not closed
// or memory is short. Every entry begins with its next link.
int ReadChain(ModelCompileUnit* unit, TokenBuffer* v, size_t size, int fields, FieldFiller fill, void** first) {
    // Lets one loop link every entry type, which works only while the next link is the first
    // member of each.
    struct Linked {
        Linked* next;
    };
    Linked* last = nullptr;
    *first = nullptr;
    // Braces only decide where the list ends; entries are made by counting tokens. With two
    // fields, "{{a b}{c d}}" and "{a b c d}" give the same two entries, and a missing token shifts
    // all that follow.
    int depth = 0, field = 0;
    Token t;
    v->pos = 0;
    for (;;) {
        NextToken(v, &t);
        if (t.kind == TOK_BRACKET && t.bracket == '{') {
            ++depth;
            continue;
        }
        if (t.kind == TOK_BRACKET && t.bracket == '}') {
            // A closing brace with none open fails. The one that brings depth back to 0 ends the
            // list, and text behind it is not read. "{}" succeeds with *first null.
            if (depth == 0) return 0;
            if (--depth == 0) return 1;
            continue;
        }
        if (t.end) return 0;  // the list is not closed
        // The first token of an entry allocates it and links it in before it is filled. MdlAlloc
        // gives zeroed memory, so an entry cut short by the last brace has 0 in its remaining
        // fields.
        if (field == 0) {
            auto* e = static_cast<Linked*>(MdlAlloc(unit, size));
            if (!e) return 0;
            if (last) last->next = e;
            else *first = e;
            last = e;
        }
        fill(unit, last, field, t);
        field = (field + 1) % fields;
    }
}

// Shared path of the five chain statements: declare the number, read the list, then publish the
// chain. Nothing is linked into the unit until the whole list has been read; entries of a refused
// list stay in the unit's memory until it is freed.
int HandleChain(ModelCompileUnit* unit, ModelStatement* st, MdlObjectKind kind, size_t size, int fields,
                FieldFiller fill) {
    LONG number = DeclareObject(unit, st, kind);
    if (number == 0) return 0;
    void* first;
    if (!ReadChain(unit, &st->value, size, fields, fill, &first)) return 0;
    auto* chain = MdlNew<RuleChain>(unit);
    if (!chain) return 0;
    chain->number = number;
    chain->first = first;
    MdlCompileState* s = unit->state;
    RuleChain** head = nullptr;
    switch (kind) {
        case MDL_OBJ_ITEM: head = &unit->items; break;
        case MDL_OBJ_ACTION: head = &unit->actions; break;
        case MDL_OBJ_TRANSACT: head = &unit->transacts; break;
        case MDL_OBJ_ALERT_ACTION: head = &unit->alertActions; break;
        default: head = &unit->alerts; break;
    }
    // The first chain of a number stays the one the index finds, while a later one with that
    // number is still appended to the list. Indexing comes before linking, so a failure here
    // leaves the list unchanged.
    if (!MdlIndexPut(unit, &s->chainByNumber[kind], DWORD(number), chain, false)) return 0;
    if (s->lastChain[kind]) s->lastChain[kind]->next = chain;
    else *head = chain;
    s->lastChain[kind] = chain;
    return 1;
}

}  // namespace

int MdlHandleJudge(ModelCompileUnit* unit, ModelStatement* st) {
    LONG number = DeclareObject(unit, st, MDL_OBJ_JUDGE);
    if (number == 0) return 0;
    LONG length = 0;
    ConditionOp* program = MdlCompileExpression(unit, &st->value, &length);
    // The length comes in bytes and the check wants ops. Only programs that pass are entered,
    // which is what lets EmitName copy them unchecked.
    if (!program || !MdlCheckProgram(program, length / LONG(sizeof(ConditionOp)))) return 0;
    auto* entry = MdlNew<JudgeEntry>(unit);
    if (!entry) return 0;
    entry->number = number;
    entry->length = length;
    entry->program = program;
    // As with the chains, the first Judge of a number is the one found later, and a repeated one
    // is only added to the list.
    if (!MdlIndexPut(unit, &unit->state->judgeByNumber, DWORD(number), entry, false)) return 0;
    MdlCompileState* s = unit->state;
    if (s->lastJudge) s->lastJudge->next = entry;
    else unit->judges = entry;
    s->lastJudge = entry;
    return 1;
}

// The entry type, the token count and the filler belong together: a count of 4 makes ReadChain
// pass fields 0 to 3, and the filler must handle exactly those. This holds for each of the
// handlers below.
int MdlHandleItem(ModelCompileUnit* unit, ModelStatement* st) {
    return HandleChain(unit, st, MDL_OBJ_ITEM, sizeof(OptionRule), 4, FillOptionRule);
}

int MdlHandleAction(ModelCompileUnit* unit, ModelStatement* st) {
    return HandleChain(unit, st, MDL_OBJ_ACTION, sizeof(ActionEntry), 2, FillAction);
}

int MdlHandleTransact(ModelCompileUnit* unit, ModelStatement* st) {
    return HandleChain(unit, st, MDL_OBJ_TRANSACT, sizeof(ActionGroup), 2, FillActionGroup);
}

int MdlHandleAlertAction(ModelCompileUnit* unit, ModelStatement* st) {
    return HandleChain(unit, st, MDL_OBJ_ALERT_ACTION, sizeof(AlertActionEntry), 4, FillAlertAction);
}

int MdlHandleAlert(ModelCompileUnit* unit, ModelStatement* st) {
    return HandleChain(unit, st, MDL_OBJ_ALERT, sizeof(AlertEntry), 6, FillAlert);
}

// These records have no number or name of their own. The entries of all Exclusive statements form
// one list in the order written, and are found by setting key.
int MdlHandleExclusive(ModelCompileUnit* unit, ModelStatement* st) {
    void* first;
    if (!ReadChain(unit, &st->value, sizeof(ModelRule), 8, FillRule, &first)) {
        // A shortage of memory drops the whole rule list, with its tail, while a malformed list
        // leaves the earlier rules in place.
        if (unit->state->outOfMemory) {
            unit->rules = nullptr;
            unit->state->lastRule = nullptr;
        }
        return 0;
    }
    // An empty list is accepted and adds nothing.
    if (!first) return 1;
    MdlCompileState* s = unit->state;
    // The key is stored as a SHORT; without the cast to WORD, keys from 0x8000 up would be
    // sign-extended and missed by a lookup with the plain 16-bit key. The first rule of a key
    // stays in the index.
    for (auto* r = static_cast<ModelRule*>(first); r; r = r->next)
        if (!MdlIndexPut(unit, &s->ruleByKey, WORD(r->key), r, false)) return 0;
    if (s->lastRule) s->lastRule->next = static_cast<ModelRule*>(first);
    else unit->rules = static_cast<ModelRule*>(first);
    // The statement may have added several rules, so the new tail is found by walking to the last
    // of them.
    ModelRule* r = static_cast<ModelRule*>(first);
    while (r->next) r = r->next;
    s->lastRule = r;
    return 1;
}
