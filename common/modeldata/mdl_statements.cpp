// Statements of a model description: the dispatch of each statement to the open
// setting block or to one of the 23 keywords, and the handlers of the settings,
// value records, command texts, scripts, font lists and module names.
#include <cstdint>
#include <cstring>

#include "common/modeldata/mdl_compile_state.h"

namespace {

const MdlNameEntry kUiKinds[] = {{"PickOne", 1},       {"PickMany", 2},     {"Boolean", 4},  {"Numeric", 8},
                                 {"String", 16},       {"PickPage", 257},   {"PickSlot", 513}, {"FontTbl", 1025},
                                 {"Identity", 4096},   {"TypeUnknown", 8192}, {nullptr, 1}};
const MdlNameEntry kTextKinds[] = {{"MultiByte", 1}, {"ASCII", 2}, {"Numeric", 4},
                                   {"Capital", 8},   {"Small", 16}, {nullptr, 1}};
const MdlNameEntry kTextDisplays[] = {{"Password", 256}, {"ShowCapital", 512}, {"ShowSmall", 1024}, {nullptr, 0}};
const MdlNameEntry kScriptTags[] = {{"Command", 1}, {"Type", 2}, {nullptr, 0}};
const MdlNameEntry kElementTypes[] = {{"GroupType", 1}, {"StringType", 2}, {"FontType", 4}, {nullptr, 0}};
const MdlNameEntry kSections[] = {{"JobStart", 1}, {"JobEnd", 2},   {"PageStart", 3},
                                  {"PageEnd", 4},  {"DocReset", 5}, {nullptr, 0}};
// Header slot of each section (JobStart, JobEnd, PageStart, PageEnd, DocReset).
const int kSectionSlot[6] = {-1, MDL_SCRIPT_JOB_START, MDL_SCRIPT_JOB_END, MDL_SCRIPT_PAGE_START,
                             MDL_SCRIPT_PAGE_END, MDL_SCRIPT_DOC_RESET};

inline WORD BaseKind(WORD kind) { return WORD(kind & ~MDL_KIND_FLAGS); }
inline bool IsListKind(WORD kind) { return (kind & 3) != 0; }
inline bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

size_t OptionSize(WORD kind) {
    switch (BaseKind(kind)) {
        case MDL_KIND_PICK_PAGE:
            return sizeof(ModelPageOption);
        case MDL_KIND_PICK_SLOT:
            return sizeof(ModelSlotOption);
        case MDL_KIND_FONT_TABLE:
            return sizeof(ModelFontOption);
        default:
            return sizeof(ModelOption);
    }
}

inline ULONGLONG VariantKey(WORD key, SHORT variant) { return (ULONGLONG(key) << 16) | WORD(variant); }

bool AppendNode(ModelCompileUnit* unit, ModelNode* node) {
    MdlCompileState* s = unit->state;
    if (!MdlIndexPut(unit, &s->nodeByKey, WORD(node->key), node, false) ||
        !MdlIndexPut(unit, &s->nodeByItem, node->itemId, node, false) ||
        !MdlIndexPut(unit, &s->nodeByVariant, VariantKey(WORD(node->key), node->variant), node, false))
        return false;
    if (s->lastNode)
        s->lastNode->next = node;
    else
        unit->header->firstNode = node;
    s->lastNode = node;
    return true;
}

ModelNode* FirstNodeOfKey(ModelCompileUnit* unit, WORD key) {
    return static_cast<ModelNode*>(MdlIndexFind(&unit->state->nodeByKey, key));
}

// The first node with the key and variant field.
ModelNode* FindVariant(ModelCompileUnit* unit, WORD key, SHORT variant) {
    return static_cast<ModelNode*>(MdlIndexFind(&unit->state->nodeByVariant, VariantKey(key, variant)));
}

// Appends an option with the value code unless the list has it; the option added
// or null (duplicate or no memory).
ModelOption* AddOption(ModelCompileUnit* unit, ModelNode* node, WORD code, char* command) {
    ModelOption* last = nullptr;
    for (auto* o = static_cast<ModelOption*>(node->data); o; o = o->next) {
        if (o->value == code) return nullptr;
        last = o;
    }
    auto* opt = static_cast<ModelOption*>(MdlAlloc(unit, OptionSize(node->kind)));
    if (!opt) return nullptr;
    opt->value = code;
    opt->command = command;
    if (last)
        last->next = opt;
    else
        node->data = opt;
    return opt;
}

template <class T>
T* EnsureRecord(ModelCompileUnit* unit, ModelNode* node) {
    if (!node->data) node->data = MdlNew<T>(unit);
    return static_cast<T*>(node->data);
}

// The word from the position up to a blank, a line end, the stop byte (0: none)
// or the end, copied into buf (cut to fit); the position moves past it. Answers
// the length of the copy.
size_t TakeRawWord(TokenBuffer* v, char stop, char* buf, size_t cap) {
    MdlPeekByte(v);
    size_t n = 0;
    while (v->pos < v->length) {
        char c = v->text[v->pos];
        if (c == ' ' || c == '\t' || IsLineEnd(c) || (stop && c == stop)) break;
        if (n + 1 < cap) buf[n++] = c;
        ++v->pos;
    }
    buf[n] = 0;
    return n;
}

inline MdlName NameOf(const TokenBuffer& word) { return MdlNameOf(word.text, word.length); }

// ---- OpenUI ----

void ReadKind(ModelCompileUnit* unit, TokenBuffer* v, ModelNode* node) {
    char word[64];
    v->pos = 0;
    TakeRawWord(v, '|', word, sizeof word);
    node->kind = WORD(MdlLookupName(kUiKinds, word));
    if (std::strcmp(word, "Identity") == 0) {
        char term;
        const char* name = MdlNextWord(v, &term);
        MdlSettingSymbol ref;
        if (name && MdlFindSetting(name, &ref)) {
            node->variant = SHORT(ref.key);
            if (ModelNode* target = FirstNodeOfKey(unit, ref.key)) {
                node->kind |= target->kind;
                node->defaultValue = target->defaultValue;
                node->data = target->data;
            }
        }
        return;
    }
    if (MdlSkipPastChar(v, '|')) {
        char second[64];
        TakeRawWord(v, 0, second, sizeof second);
        node->kind |= WORD(MdlLookupName(kUiKinds, second));
    }
}

int HandleOpenUI(ModelCompileUnit* unit, ModelStatement* st) {
    MdlCompileState* s = unit->state;
    if (unit->blockName || st->option1.text[0] != '*') return 0;
    const MdlName name = MdlNameOf(st->option1.text + 1, st->option1.length - 1);
    MdlSettingSymbol sym;
    if (!MdlFindSetting(name, &sym)) return 0;
    char* blockName = MdlCopyText(unit, name.text, name.length);
    auto* node = MdlNew<ModelNode>(unit);
    if (!blockName || !node) return 0;
    ModelNode* first = FirstNodeOfKey(unit, sym.key);
    if (st->option2.length && first) {
        // A variant copy shares the first node's options, records, texts and kind.
        *node = *first;
        node->next = nullptr;
        node->variant = SHORT(MdlParseSigned(st->option2.text, nullptr));
    } else {
        node->key = SHORT(sym.key);
        node->itemId = sym.itemId;
        ReadKind(unit, &st->value, node);
        if (ModelNode** slot = MdlSlotOf(unit->header, node->itemId)) *slot = node;
    }
    if (!AppendNode(unit, node)) return 0;
    unit->blockName = blockName;
    s->blockNameLength = name.length;
    unit->blockKey = WORD(node->key);
    unit->blockVariant = node->variant;
    s->openNode = FirstNodeOfKey(unit, unit->blockKey);
    s->openVariant = s->openNode == node ? node : FindVariant(unit, unit->blockKey, node->variant);
    return 1;
}

// ---- Lines of the open block ----

void ReadIdList(ModelCompileUnit* unit, TokenBuffer* v, ModelNode* node) {
    char term;
    v->pos = 0;
    const char* w = MdlNextWord(v, &term);
    if (!w || std::strcmp(w, "IDList") != 0) return;
    if (term != '{' && !MdlSkipPastChar(v, '{')) return;
    for (;;) {
        DWORD length;
        w = MdlNextWord(v, &term, &length);
        if (!w) return;
        WORD code;
        if (*w) {
            if (!MdlFindOptionCode(MdlNameOf(w, length), &code)) return;
            AddOption(unit, node, code, nullptr);
            if (term == '}' || term == 0) return;
            continue;
        }
        if (term != '{') return;
        // { name "command" }
        char t2;
        const char* name = MdlNextWord(v, &t2, &length);
        if (!name || !*name || !MdlFindOptionCode(MdlNameOf(name, length), &code)) return;
        char* command = nullptr;
        bool closed = t2 == '}';
        if (!closed) {
            if (MdlPeekByte(v) == '"') command = MdlTakeQuotedText(unit, v, nullptr, nullptr);
            closed = MdlPeekByte(v) == '}';
            if (closed) ++v->pos;
        }
        AddOption(unit, node, code, command);
        if (!closed) return;
    }
}

void OptionLine(ModelCompileUnit* unit, ModelStatement* st) {
    ModelNode* node = unit->state->openNode;
    if (!node) return;
    TokenBuffer* v = &st->value;
    v->pos = 0;
    if (st->option1.length) {
        if (IsListKind(node->kind)) {
            WORD code;
            if (!MdlFindOptionCode(NameOf(st->option1), &code)) return;
            for (auto* o = static_cast<ModelOption*>(node->data); o; o = o->next)
                if (o->value == code) return;
            char* command = v->length ? MdlTakeQuotedText(unit, v, nullptr, nullptr) : nullptr;
            AddOption(unit, node, code, command);
        } else if (BaseKind(node->kind) == MDL_KIND_BOOLEAN) {
            auto* rec = EnsureRecord<BooleanValue>(unit, node);
            if (!rec || !v->length) return;
            char* text = MdlTakeQuotedText(unit, v, nullptr, nullptr);
            if (std::strcmp(st->option1.text, "True") == 0)
                rec->trueCommand = text;
            else
                rec->falseCommand = text;
        }
    } else if (IsListKind(node->kind)) {
        ReadIdList(unit, v, node);
    }
}

void DefaultLine(ModelCompileUnit* unit, ModelStatement* st) {
    ModelNode* node = unit->state->openVariant;
    if (!node) return;
    char word[256];
    st->value.pos = 0;
    const MdlName name = MdlNameOf(word, TakeRawWord(&st->value, 0, word, sizeof word));
    WORD code = 0;
    if (node->kind & 1) {
        node->defaultValue = MdlFindOptionCode(name, &code) ? SHORT(code) : 0;
    } else if (BaseKind(node->kind) == MDL_KIND_BOOLEAN) {
        if (auto* rec = EnsureRecord<BooleanValue>(unit, node)) rec->defaultValue = std::strcmp(word, "True") == 0;
    } else if (BaseKind(node->kind) == MDL_KIND_STRING) {
        if (MdlFindOptionCode(name, &code))
            if (auto* rec = EnsureRecord<StringValue>(unit, node)) rec->defaultValue = SHORT(code);
    }
}

int HandleCloseUI(ModelCompileUnit* unit, ModelStatement*) {
    if (!unit->blockName) return 1;
    ModelNode* node = unit->state->openVariant;
    if (node && (node->kind & 1)) {
        // The default option value becomes the option's position.
        SHORT count = 0, found = -1;
        for (auto* o = static_cast<ModelOption*>(node->data); o; o = o->next, ++count)
            if (found < 0 && o->value == WORD(node->defaultValue)) found = count;
        bool shared = node->variant != 0 || (node->kind & MDL_KIND_IDENTITY);
        if (found >= 0)
            node->defaultValue = found;
        else if (!(shared && node->defaultValue >= 0 && node->defaultValue < count))
            node->defaultValue = 0;
    }
    unit->blockName = nullptr;
    unit->blockKey = 0;
    unit->blockVariant = 0;
    unit->state->openNode = nullptr;
    unit->state->openVariant = nullptr;
    return 1;
}

// ---- Value records ----

int HandleStringValue(ModelCompileUnit* unit, ModelStatement* st) {
    ModelNode* node = unit->state->openNode;
    TokenBuffer* v = &st->value;
    if (!node || BaseKind(node->kind) != MDL_KIND_STRING || !v->length) return 0;
    auto* rec = EnsureRecord<StringValue>(unit, node);
    if (!rec) return 0;
    *rec = StringValue{rec->defaultValue, 0, 0, 0};
    char next;
    v->pos = 0;
    rec->number1 = SHORT(MdlNextNumber(v, &next));
    if (next) {
        char term;
        rec->textKind = WORD(MdlLookupName(kTextKinds, MdlNextWord(v, &term)));
        if (term) {
            MdlSkipPastChar(v, '|');
            rec->textDisplay = WORD(MdlLookupName(kTextDisplays, MdlNextWord(v, &term)));
        }
    }
    return 1;
}

int HandleNumericValue(ModelCompileUnit* unit, ModelStatement* st) {
    ModelNode* node = unit->state->openNode;
    TokenBuffer* v = &st->value;
    if (!node || BaseKind(node->kind) != MDL_KIND_NUMERIC || !v->length) return 0;
    auto* rec = EnsureRecord<NumericValue>(unit, node);
    if (!rec) return 0;
    *rec = NumericValue{};
    v->pos = 0;
    if (v->text[0] != '"') {
        char term;
        const char* w = MdlNextWord(v, &term);
        rec->lead = w ? SHORT(MdlParseSigned(w, nullptr)) : 0;
    }
    if (!MdlSkipPastChar(v, '"')) return 1;
    for (int i = 0; i < 8; ++i) {
        char next;
        LONG n = MdlNextNumber(v, &next);
        switch (i) {
            case 0: rec->number1 = SHORT(n); break;
            case 1: rec->defaultValue = n; break;
            case 2: rec->minimum = n; break;
            case 3: rec->maximum = n; break;
            case 4: rec->number5 = SHORT(n); break;
            case 5: rec->number6 = SHORT(n); break;
            case 6: rec->multiplier = SHORT(n); break;
            default: rec->divisor = SHORT(n); break;
        }
        if (next == '"' || next == 0) break;
    }
    return 1;
}

// ---- Statements on one option of the open block ----

ModelOption* NamedOption(ModelCompileUnit* unit, ModelStatement* st, WORD kind) {
    ModelNode* node = unit->state->openNode;
    WORD code;
    if (!node || !st->value.length || !st->option2.length || BaseKind(node->kind) != kind) return nullptr;
    if (!MdlFindOptionCode(NameOf(st->option2), &code)) return nullptr;
    for (auto* o = static_cast<ModelOption*>(node->data); o; o = o->next)
        if (o->value == code) return o;
    return nullptr;
}

// Numbers into fields until the byte after one is the closing quote or the end.
void ReadQuotedNumbers(TokenBuffer* v, LONG* const* fields, int count) {
    for (int i = 0; i < count; ++i) {
        char next;
        *fields[i] = MdlNextNumber(v, &next);
        if (next == '"' || next == 0) return;
    }
}

int HandlePageValue(ModelCompileUnit* unit, ModelStatement* st) {
    auto* opt = reinterpret_cast<ModelPageOption*>(NamedOption(unit, st, MDL_KIND_PICK_PAGE));
    if (!opt) return 0;
    TokenBuffer* v = &st->value;
    v->pos = 0;
    char term;
    WORD code;
    DWORD length;
    const char* w = MdlNextWord(v, &term, &length);
    if (!w) return 0;
    LONG resolution = MdlFindOptionCode(MdlNameOf(w, length), &code) ? LONG(code) : MdlParseSigned(w, nullptr);
    if (resolution == 0) return 0;
    w = MdlNextWord(v, &term, &length);
    WORD orientation;
    if (!w || !MdlFindOptionCode(MdlNameOf(w, length), &orientation) || term == 0) return 0;
    SHORT condKey = 0, condValue = 0;
    if (MdlPeekByte(v) != '"') {
        MdlSettingSymbol sym;
        w = MdlNextWord(v, &term, &length);
        if (!w || !MdlFindSetting(MdlNameOf(w, length), &sym)) return 0;
        w = MdlNextWord(v, &term, &length);
        if (!w || !*w) return 0;
        condKey = SHORT(sym.key);
        condValue = MdlFindOptionCode(MdlNameOf(w, length), &code) ? SHORT(code) : SHORT(std::strcmp(w, "True") == 0);
    }
    auto* area = MdlNew<PrintableAreaEntry>(unit);
    if (!area) return 0;
    area->resolution = SHORT(resolution);
    area->orientation = SHORT(orientation);
    area->conditionKey = condKey;
    area->conditionValue = condValue;
    if (MdlSkipPastChar(v, '"')) {
        LONG* const fields[] = {&area->left, &area->top, &area->width, &area->height, &area->margin1, &area->margin2};
        ReadQuotedNumbers(v, fields, 6);
    }
    // The last area of each option is kept, so that a long list grows in constant time.
    MdlIndex* tails = &unit->state->areaTail;
    auto* last = static_cast<PrintableAreaEntry*>(MdlIndexFind(tails, ULONGLONG(uintptr_t(opt))));
    if (!MdlIndexPut(unit, tails, ULONGLONG(uintptr_t(opt)), area, true)) return 0;
    if (last)
        last->next = area;
    else
        opt->areas = area;
    return 1;
}

int HandlePageMMValue(ModelCompileUnit* unit, ModelStatement* st) {
    auto* opt = reinterpret_cast<ModelPageOption*>(NamedOption(unit, st, MDL_KIND_PICK_PAGE));
    if (!opt) return 0;
    TokenBuffer* v = &st->value;
    v->pos = 0;
    if (!MdlSkipPastChar(v, '"')) return 0;
    LONG* const fields[] = {&opt->width, &opt->length};
    ReadQuotedNumbers(v, fields, 2);
    return 1;
}

int HandleSlotPaper(ModelCompileUnit* unit, ModelStatement* st) {
    auto* opt = reinterpret_cast<ModelSlotOption*>(NamedOption(unit, st, MDL_KIND_PICK_SLOT));
    if (!opt) return 0;
    TokenBuffer* v = &st->value;
    v->pos = 0;
    if (!MdlSkipPastChar(v, '{')) return 0;
    MdlTempList<WORD> papers;
    for (;;) {
        char term;
        DWORD length;
        const char* w = MdlNextWord(v, &term, &length);
        if (!w) break;
        if (!*w && term == '}') break;
        WORD code;
        if (!MdlFindOptionCode(MdlNameOf(w, length), &code)) return 0;  // one unknown name drops the whole list
        if (!papers.Push(code)) return MdlNoMemory(unit);
        if (term == '}') break;
    }
    WORD* array = papers.CopyTo(unit);
    if (papers.count() && !array) return 0;
    opt->papers = array;
    opt->count = LONG(papers.count());
    return 1;
}

// "IDList" and the opening brace of a list value; false when the value has neither.
bool OpenIdList(TokenBuffer* v) {
    char term;
    v->pos = 0;
    const char* w = MdlNextWord(v, &term);
    if (!w || std::strcmp(w, "IDList") != 0) return false;
    return term == '{' || MdlSkipPastChar(v, '{');
}

// "{" at the position, consumed; false when the next byte is something else.
bool TakeByte(TokenBuffer* v, char c) {
    if (MdlPeekByte(v) != c) return false;
    ++v->pos;
    return true;
}

int HandleTTFS(ModelCompileUnit* unit, ModelStatement* st) {
    auto* opt = reinterpret_cast<ModelFontOption*>(NamedOption(unit, st, MDL_KIND_FONT_TABLE));
    TokenBuffer* v = &st->value;
    if (!opt || !OpenIdList(v)) return 0;
    MdlTempList<char*> faces, devices;
    while (TakeByte(v, '{')) {
        char* face = MdlPeekByte(v) == '"' ? MdlTakeQuotedText(unit, v, nullptr, nullptr) : nullptr;
        char* device = face && MdlPeekByte(v) == '"' ? MdlTakeQuotedText(unit, v, nullptr, nullptr) : nullptr;
        if (!device || !TakeByte(v, '}')) break;
        if (!faces.Push(face) || !devices.Push(device)) return MdlNoMemory(unit);
    }
    char** faceArray = faces.CopyTo(unit);
    char** deviceArray = devices.CopyTo(unit);
    if (faces.count() && (!faceArray || !deviceArray)) return 0;
    opt->faces = faceArray;
    opt->deviceFonts = deviceArray;
    opt->count = LONG(faces.count());
    return 1;
}

int HandleOptionCommand(ModelCompileUnit* unit, ModelStatement* st) {
    ModelNode* node = unit->state->openVariant;
    if (!node) return 0;
    auto* rec = MdlNew<OptionCommandTexts>(unit);
    if (!rec) return 0;
    TokenBuffer* v = &st->value;
    v->pos = 0;
    char next = 0;
    rec->before = MdlTakeQuotedText(unit, v, &next, nullptr);
    if (rec->before && next) rec->after = MdlTakeQuotedText(unit, v, nullptr, nullptr);
    node->commands = rec;
    return 1;
}

// ---- Command strings and scripts ----

int HandleCommandString(ModelCompileUnit* unit, ModelStatement* st) {
    TokenBuffer* v = &st->value;
    v->pos = 0;
    DWORD length = 0;
    char* text = MdlTakeQuotedText(unit, v, nullptr, &length);
    if (!text) return 0;
    auto* entry = MdlNew<CommandString>(unit);
    if (!entry) return 0;
    entry->number = MdlParseNumberLoose(st->option1.text);
    entry->length = LONG(length);
    entry->text = text;
    MdlCompileState* s = unit->state;
    if (!MdlIndexPut(unit, &s->stringByNumber, DWORD(entry->number), entry, false)) return 0;
    if (s->lastCommandString)
        s->lastCommandString->next = entry;
    else
        unit->commandStrings = entry;
    s->lastCommandString = entry;
    return 1;
}

// The number of a script condition: a Judge reference or a declared Judge name; 0 unconditional.
LONG ScriptJudge(ModelCompileUnit* unit, const char* word, DWORD length) {
    if (!word) return 0;
    return LONG(MdlResolveRef(unit, MdlNameOf(word, length), MDL_OBJ_JUDGE) & 0xFFFF);
}

ScriptBlock* ReadBlock(ModelCompileUnit* unit, TokenBuffer* v, bool allowElse, int depth);

ScriptElement* ReadConditional(ModelCompileUnit* unit, TokenBuffer* v, int depth) {
    char term;
    DWORD length;
    const char* word = MdlNextWord(v, &term, &length);
    LONG judge = ScriptJudge(unit, word, length);
    if (!MdlSkipPastChar(v, '{') || depth >= MDL_MAX_SCRIPT_DEPTH) return nullptr;
    ScriptBlock* nested = ReadBlock(unit, v, judge != 0, depth + 1);
    if (!nested || (!nested->thenList && !nested->elseList)) return nullptr;
    nested->judge = judge;
    auto* el = MdlNew<ScriptElement>(unit);
    if (!el) return nullptr;
    el->kind = MDL_ELEMENT_BLOCK;
    el->block = nested;
    return el;
}

ScriptElement* ReadTyped(ModelCompileUnit* unit, TokenBuffer* v) {
    char term;
    LONG type = MdlLookupName(kElementTypes, MdlNextWord(v, &term));
    if (type == 0) return nullptr;
    auto* el = MdlNew<ScriptElement>(unit);
    if (!el) return nullptr;
    el->kind = ULONGLONG(type);
    if (type == MDL_ELEMENT_GROUP) {
        MdlSettingSymbol sym;
        DWORD length;
        const char* w = MdlNextWord(v, &term, &length);
        if (!w || !MdlFindSetting(MdlNameOf(w, length), &sym)) {
            // Unknown setting: the rest of its line goes with it.
            while (term && !IsLineEnd(term) && v->pos < v->length) term = v->text[v->pos++];
            return nullptr;
        }
        el->key = SHORT(sym.key);
        if (term && !IsLineEnd(term)) {
            char c = MdlPeekInLine(v);
            if (c && !IsLineEnd(c)) el->variant = SHORT(MdlNextNumber(v, nullptr));
        }
    } else if (type == MDL_ELEMENT_STRING) {
        el->stringNumber = MdlParseNumberLoose(MdlNextWord(v, &term));
        if (el->stringNumber == 0) return nullptr;
    }
    return el;
}

// Elements up to the closing brace of the list (consumed) or the end of the text.
void ReadList(ModelCompileUnit* unit, TokenBuffer* v, ScriptElement** head, int depth) {
    ScriptElement** tail = head;
    for (;;) {
        char term;
        LONG tag = MdlLookupName(kScriptTags, MdlNextWord(v, &term));
        if (tag == 0 || !MdlSkipPastChar(v, ':')) return;
        ScriptElement* el = tag == 1 ? ReadConditional(unit, v, depth) : ReadTyped(unit, v);
        if (el) {
            *tail = el;
            tail = &el->next;
        }
        char c = MdlPeekByte(v);
        if (c == '}') {
            ++v->pos;
            return;
        }
        if (c == 0) return;
    }
}

// True when the text continues with the keyword-character word w (consumed then).
bool TakeKeyword(TokenBuffer* v, const char* w) {
    MdlPeekByte(v);
    size_t n = std::strlen(w);
    if (v->length - v->pos < n || std::memcmp(v->text + v->pos, w, n) != 0) return false;
    if (v->pos + n < v->length && (ModelCharClass[BYTE(v->text[v->pos + n])] & MDL_CC_KEYWORD)) return false;
    v->pos += DWORD(n);
    return true;
}

ScriptBlock* ReadBlock(ModelCompileUnit* unit, TokenBuffer* v, bool allowElse, int depth) {
    auto* block = MdlNew<ScriptBlock>(unit);
    if (!block) return nullptr;
    ReadList(unit, v, &block->thenList, depth);
    if (!allowElse) return block;
    if (TakeKeyword(v, "ElseIf")) {
        if (MdlSkipPastChar(v, ':')) block->elseList = ReadConditional(unit, v, depth);
    } else if (TakeKeyword(v, "Else")) {
        if (MdlSkipPastChar(v, '{')) ReadList(unit, v, &block->elseList, depth);
    }
    return block;
}

int HandleCommandGroup(ModelCompileUnit* unit, ModelStatement* st) {
    TokenBuffer* v = &st->value;
    v->pos = 0;
    char term;
    LONG section = MdlLookupName(kSections, MdlNextWord(v, &term));
    if (section == 0 || !MdlSkipPastChar(v, '{')) return 0;
    ScriptBlock* block = ReadBlock(unit, v, false, 0);
    if (!block) return 0;
    unit->header->scripts[kSectionSlot[section]] = block;
    return 1;
}

// ---- Font lists and module names ----

int ReadFontList(ModelCompileUnit* unit, ModelStatement* st, ModelFontEntry*** list, LONG* count) {
    *list = nullptr;
    *count = 0;
    TokenBuffer* v = &st->value;
    if (!v->length) return 1;
    if (!OpenIdList(v)) return 0;
    MdlTempList<ModelFontEntry*> entries;
    while (TakeByte(v, '{')) {
        char* name = MdlPeekByte(v) == '"' ? MdlTakeQuotedText(unit, v, nullptr, nullptr) : nullptr;
        if (!name) break;
        auto* e = MdlNew<ModelFontEntry>(unit);
        if (!e || !entries.Push(e)) return MdlNoMemory(unit);
        e->name = name;
        char c = MdlPeekByte(v);
        if (c == '-' || (ModelCharClass[BYTE(c)] & MDL_CC_DIGIT)) e->id = MdlNextNumber(v, nullptr);
        if (!TakeByte(v, '}')) break;
    }
    ModelFontEntry** array = entries.CopyTo(unit);
    if (entries.count() && !array) return 0;
    *list = array;
    *count = LONG(entries.count());
    return 1;
}

int HandleDeviceFonts(ModelCompileUnit* unit, ModelStatement* st) {
    return ReadFontList(unit, st, &unit->header->deviceFonts, &unit->header->deviceFontCount);
}

int HandleFontCartridge(ModelCompileUnit* unit, ModelStatement* st) {
    return ReadFontList(unit, st, &unit->header->cartridges, &unit->header->cartridgeCount);
}

LPWSTR WideQuotedText(ModelCompileUnit* unit, TokenBuffer* v) {
    v->pos = 0;
    DWORD length = 0;
    char* text = MdlTakeQuotedText(unit, v, nullptr, &length);
    if (!text) return nullptr;
    auto* wide = static_cast<LPWSTR>(MdlAlloc(unit, SIZE_T(length) * sizeof(WCHAR)));
    if (wide) CmnAnsiToWide(wide, text, int(length));
    return wide;
}

int HandleUIResDLLName(ModelCompileUnit* unit, ModelStatement* st) {
    unit->header->uiResourceModule = WideQuotedText(unit, &st->value);
    return 1;
}

int HandleExcDepDLLName(ModelCompileUnit* unit, ModelStatement* st) {
    unit->header->dependentModule = WideQuotedText(unit, &st->value);
    return 1;
}

int HandleFileVersion(ModelCompileUnit* unit, ModelStatement* st) {
    CmnAnsiToWide(unit->header->version, st->value.text, 15);
    return 1;
}

// ---- Dispatch ----

typedef int (*Handler)(ModelCompileUnit*, ModelStatement*);
struct KeywordEntry {
    const char* keyword;
    Handler handler;
};
constexpr KeywordEntry kKeywords[] = {
    {"FileVersion", HandleFileVersion},       {"OpenUI", HandleOpenUI},
    {"CloseUI", HandleCloseUI},               {"NumericValue", HandleNumericValue},
    {"StringValue", HandleStringValue},       {"PageValue", HandlePageValue},
    {"PageMMValue", HandlePageMMValue},       {"SlotPaper", HandleSlotPaper},
    {"OptionCommand", HandleOptionCommand},   {"CommandGroup", HandleCommandGroup},
    {"DeviceFonts", HandleDeviceFonts},       {"FontCartridge", HandleFontCartridge},
    {"TTFS", HandleTTFS},                     {"CommandString", HandleCommandString},
    {"Judge", MdlHandleJudge},                {"Item", MdlHandleItem},
    {"Action", MdlHandleAction},              {"Transact", MdlHandleTransact},
    {"AlertAction", MdlHandleAlertAction},    {"Alert", MdlHandleAlert},
    {"Exclusive", MdlHandleExclusive},        {"UIResDLLName", HandleUIResDLLName},
    {"ExcDepDLLName", HandleExcDepDLLName},   {nullptr, nullptr},
};
constexpr LONG kKeywordCount = LONG(sizeof kKeywords / sizeof kKeywords[0]) - 1;

constexpr size_t Length(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// The slot of a keyword in the table below, from its length and its first and
// last bytes, which tell the 23 keywords nearly apart.
constexpr DWORD kKeywordSlots = 64;
constexpr DWORD KeywordSlot(const char* keyword, size_t length) {
    return DWORD(length * 7 + BYTE(keyword[0]) * 3 + BYTE(keyword[length - 1])) & (kKeywordSlots - 1);
}

// Open addressing over the rows of kKeywords, laid out at compile time: a
// statement's keyword is compared with one row, seldom two.
struct KeywordTable {
    struct Slot {
        signed char row;  // of kKeywords; -1 for a free slot
        BYTE length;
    };
    Slot slots[kKeywordSlots] = {};
    constexpr KeywordTable() {
        for (Slot& slot : slots) slot = {-1, 0};
        for (LONG i = 0; i < kKeywordCount; ++i) {
            const size_t length = Length(kKeywords[i].keyword);
            DWORD j = KeywordSlot(kKeywords[i].keyword, length);
            while (slots[j].row >= 0) j = (j + 1) & (kKeywordSlots - 1);
            slots[j] = {static_cast<signed char>(i), BYTE(length)};
        }
    }
    // The row of the keyword, -1 when it is none of them.
    LONG Find(const char* keyword, size_t length) const {
        if (length == 0) return -1;
        for (DWORD j = KeywordSlot(keyword, length); slots[j].row >= 0; j = (j + 1) & (kKeywordSlots - 1))
            if (slots[j].length == length && MdlSameBytes(kKeywords[slots[j].row].keyword, keyword, length))
                return slots[j].row;
        return -1;
    }
};
constexpr KeywordTable kKeywordTable;

constexpr char kDefault[] = "Default";
constexpr DWORD kDefaultLength = sizeof kDefault - 1;

// 0 used, 3 ignored or failed, -1 unknown keyword.
int Dispatch(ModelCompileUnit* unit, ModelStatement* st) {
    const char* kw = st->keyword.text;
    const DWORD length = st->keyword.length;
    const bool isDefault = length >= kDefaultLength && std::memcmp(kw, kDefault, kDefaultLength) == 0;
    if (unit->blockName) {
        const DWORD n = unit->state->blockNameLength;
        if (length == n && MdlSameBytes(kw, unit->blockName, n)) {
            OptionLine(unit, st);
            return 0;
        }
        if (isDefault && length - kDefaultLength == n && MdlSameBytes(kw + kDefaultLength, unit->blockName, n)) {
            DefaultLine(unit, st);
            return 0;
        }
    }
    const LONG row = kKeywordTable.Find(kw, length);
    if (row < 0) {
        // Lines of a setting block that is not open (its OpenUI failed) are ignored;
        // any other keyword is unknown.
        MdlSettingSymbol sym;
        if (MdlFindSetting(NameOf(st->keyword), &sym)) return 3;
        return isDefault && MdlFindSetting(MdlNameOf(kw + kDefaultLength, length - kDefaultLength), &sym) ? 3 : -1;
    }
    return kKeywords[row].handler(unit, st) == 1 ? 0 : 3;
}

}  // namespace

int MdlDispatchStatement(ModelCompileUnit* unit, ModelStatement* st) {
    int result = Dispatch(unit, st);
    // A record that could not be allocated ends the compilation: nothing half-built is used.
    return unit->state->outOfMemory ? -1 : result;
}
