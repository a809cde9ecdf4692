// Writing a compile unit as the unrelocated model image: the object area of Judge
// programs, rule chains and rules; the node area with each setting's option data
// and texts; and the tail of command strings, module names, scripts and font
// arrays. One writer serves both measuring (no image) and writing, so the size
// measured is exactly the size written.
#include <cstdint>

#include "common/modeldata/mdl_compile_state.h"
#include "common/modeldata/model_image.h"

// The setting records are copied field by field from their compile-time form,
// whose layout is the stored one.
static_assert(MDL_IMAGE_HEADER_SIZE == 15944);
static_assert(offsetof(ModelNode, commands) == MDL_NODE_COMMANDS && offsetof(ModelNode, rule) == MDL_NODE_RULE);
static_assert(offsetof(ModelNode, data) == MDL_NODE_DATA && offsetof(ModelNode, key) == MDL_NODE_KEY);
static_assert(offsetof(ModelNode, variant) == MDL_NODE_VARIANT && offsetof(ModelNode, itemId) == MDL_NODE_ITEM);
static_assert(offsetof(ModelNode, kind) == MDL_NODE_KIND && offsetof(ModelNode, defaultValue) == MDL_NODE_DEFAULT);
static_assert(offsetof(ModelOption, value) == MDL_OPTION_VALUE && offsetof(ModelOption, command) == MDL_OPTION_COMMAND);
static_assert(offsetof(ModelPageOption, width) == MDL_PAGE_WIDTH && offsetof(ModelPageOption, areas) == MDL_PAGE_AREAS);
static_assert(offsetof(ModelSlotOption, count) == MDL_SLOT_COUNT && offsetof(ModelSlotOption, papers) == MDL_SLOT_PAPERS);
static_assert(offsetof(ModelFontOption, faces) == MDL_FONT_FACES && offsetof(ModelFontOption, deviceFonts) == MDL_FONT_DEVICES);
static_assert(offsetof(PrintableAreaEntry, resolution) == MDL_AREA_RESOLUTION);
static_assert(offsetof(BooleanValue, trueCommand) == MDL_BOOLEAN_TRUE && sizeof(NumericValue) == MDL_NUMERIC_SIZE);
static_assert(sizeof(StringValue) == MDL_STRING_SIZE && sizeof(ModelFontEntry) == MDL_FONT_ENTRY_SIZE);

namespace {

inline ULONGLONG Tag(DWORD offset) { return offset ? ULONGLONG(offset) * 16 + 1 : 0; }
inline WORD BaseKind(WORD kind) { return WORD(kind & ~MDL_KIND_FLAGS); }

// Appends records to an image from an offset; without an image it only counts.
class Writer {
public:
    // An image holds its total size in its header; nothing is written beyond it.
    Writer(ModelCompileUnit* unit, BYTE* image, ULONGLONG at)
        : unit_(unit), out_(image), at_(at),
          limit_(image ? reinterpret_cast<const CompiledModelHeader*>(image)->totalSize : 0) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool writing() const { return out_ != nullptr; }
    bool failed() const { return failed_; }
    void Fail() { failed_ = true; }
    ULONGLONG at() const { return at_; }

    // Space for a record of n bytes; its offset.
    DWORD Record(ULONGLONG n) {
        DWORD offset = DWORD(at_);
        at_ += n;
        return offset;
    }
    template <class T>
    void Put(DWORD record, DWORD field, T value) {
        if (out_ && Fits(ULONGLONG(record) + field, sizeof value)) std::memcpy(out_ + record + field, &value, sizeof value);
    }
    void PutLink(DWORD record, DWORD field, DWORD target) { Put<ULONGLONG>(record, field, target); }
    void PutTagged(DWORD record, DWORD field, ULONGLONG tagged) { Put<ULONGLONG>(record, field, tagged); }
    // Bytes copied unpadded; their offset (0 for none).
    DWORD Bytes(const void* bytes, ULONGLONG n, ULONGLONG padded) {
        if (!bytes || !n) return 0;
        DWORD offset = Record(padded);
        if (out_ && Fits(offset, n)) std::memcpy(out_ + offset, bytes, size_t(n));
        return offset;
    }
    // An ANSI text with its terminator, padded to a multiple of 8 (0 for none).
    DWORD Text(const char* text) {
        if (!text) return 0;
        size_t n = std::strlen(text);
        return Bytes(text, n + 1, (n + 8) / 8 * 8);
    }
    DWORD WideText(LPCWSTR text) {
        if (!text) return 0;
        size_t n = 0;
        while (text[n]) ++n;
        return Bytes(text, (n + 1) * sizeof(WCHAR), (2 * n + 9) / 8 * 8);
    }

    // A work stack of values (records of a list to write backwards, offsets of
    // texts to gather into an array). Mark() and Drop() keep it a stack when the
    // writing of one list nests another.
    DWORD Mark() const { return stack_.count(); }
    void Drop(DWORD mark) { stack_.Truncate(mark); }
    bool Push(ULONGLONG value) {
        if (stack_.Push(value)) return true;
        failed_ = true;
        return false;
    }
    ULONGLONG At(DWORD i) const { return stack_[i]; }
    void Reverse(DWORD from, DWORD to) {
        for (; from + 1 < to; ++from, --to) {
            ULONGLONG t = stack_[from];
            stack_[from] = stack_[to - 1];
            stack_[to - 1] = t;
        }
    }
    // Pushes the records of a list linked through their first field; false when
    // memory runs short.
    bool PushList(const void* first) {
        struct Linked {
            const Linked* next;
        };
        for (auto* r = static_cast<const Linked*>(first); r; r = r->next)
            if (!Push(ULONGLONG(uintptr_t(r)))) return false;
        return true;
    }
    template <class T>
    T* Item(DWORD i) const {
        return reinterpret_cast<T*>(uintptr_t(stack_[i]));
    }

    // The tagged link of the first Judge with the number (0 when none).
    ULONGLONG JudgeLink(DWORD reference) const {
        JudgeEntry* judge = (reference & 0xFFFF) ? MdlFindJudge(unit_, LONG(reference & 0xFFFF)) : nullptr;
        return judge ? judge->imageLink : 0;
    }
    // The tagged link of the first chain of the kind with the number (0 when none).
    ULONGLONG ChainLink(MdlObjectKind kind, DWORD reference) const {
        if (!(reference & 0xFFFF)) return 0;
        auto* chain = static_cast<RuleChain*>(MdlIndexFind(&unit_->state->chainByNumber[kind], reference & 0xFFFF));
        return chain ? chain->imageLink : 0;
    }
    // Sets a header link of the image.
    void Header(size_t field, ULONGLONG value) { Put<ULONGLONG>(0, DWORD(field), value); }

    ModelCompileUnit* unit() const { return unit_; }

private:
    bool Fits(ULONGLONG offset, ULONGLONG n) {
        if (offset + n <= limit_) return true;
        failed_ = true;
        return false;
    }

    ModelCompileUnit* unit_;
    BYTE* out_;
    ULONGLONG at_;
    ULONGLONG limit_;
    MdlTempList<ULONGLONG> stack_;
    bool failed_ = false;
};

// ---- Object area ----

// Writes the entries of every chain of one kind, each chain in order, and keeps
// the tagged link of each chain's first entry. fill writes an entry's fields.
template <class Entry, class Fill>
void WriteChains(Writer& w, RuleChain* chains, DWORD size, Fill fill) {
    for (RuleChain* chain = chains; chain; chain = chain->next) {
        DWORD previous = 0;
        for (auto* e = static_cast<Entry*>(chain->first); e; e = e->next) {
            DWORD record = w.Record(size);
            fill(record, *e);
            if (previous)
                w.PutTagged(previous, 0, Tag(record));
            else if (w.writing())
                chain->imageLink = Tag(record);
            previous = record;
        }
        if (!chain->first && w.writing()) chain->imageLink = 0;
    }
}

void WriteObjects(Writer& w) {
    ModelCompileUnit* unit = w.unit();
    for (JudgeEntry* j = unit->judges; j; j = j->next) {
        DWORD record = w.Bytes(j->program, ULONGLONG(j->length), ULONGLONG(j->length));
        if (w.writing()) j->imageLink = Tag(record);
    }
    WriteChains<OptionRule>(w, unit->items, MDL_OPTION_RULE_SIZE, [&](DWORD r, const OptionRule& e) {
        w.PutTagged(r, MDL_OPTION_RULE_DISABLE, w.JudgeLink(e.disable));
        w.PutTagged(r, MDL_OPTION_RULE_HIDE, w.JudgeLink(e.hide));
        w.PutTagged(r, MDL_OPTION_RULE_THIRD, w.JudgeLink(e.third));
        w.Put<SHORT>(r, MDL_OPTION_RULE_VALUE, e.value);
    });
    WriteChains<ActionEntry>(w, unit->actions, MDL_ACTION_SIZE, [&](DWORD r, const ActionEntry& e) {
        w.Put<WORD>(r, MDL_ACTION_TARGET, e.target);
        w.Put<SHORT>(r, MDL_ACTION_TARGET_KIND, e.targetKind);
        w.Put<LONG>(r, MDL_ACTION_VALUE, e.value);
    });
    WriteChains<ActionGroup>(w, unit->transacts, MDL_GROUP_SIZE, [&](DWORD r, const ActionGroup& e) {
        w.PutTagged(r, MDL_GROUP_PROGRAM, w.JudgeLink(e.judge));
        w.PutTagged(r, MDL_GROUP_ACTIONS, w.ChainLink(MDL_OBJ_ACTION, e.action));
    });
    WriteChains<AlertActionEntry>(w, unit->alertActions, MDL_ALERT_ACTION_SIZE, [&](DWORD r, const AlertActionEntry& e) {
        w.Put<SHORT>(r, MDL_ALERT_ACTION_KEY, e.key);
        w.PutTagged(r, MDL_ALERT_ACTION_GROUPS, w.ChainLink(MDL_OBJ_TRANSACT, e.transact));
        w.Put<WORD>(r, MDL_ALERT_ACTION_DIALOG, e.dialog);
        w.Put<WORD>(r, MDL_ALERT_ACTION_CONTROL, e.control);
    });
    WriteChains<AlertEntry>(w, unit->alerts, MDL_ALERT_SIZE, [&](DWORD r, const AlertEntry& e) {
        w.PutTagged(r, MDL_ALERT_PROGRAM, w.JudgeLink(e.judge));
        w.Put<WORD>(r, MDL_ALERT_MESSAGE, e.message);
        w.Put<SHORT>(r, MDL_ALERT_ICON, e.icon);
        w.Put<SHORT>(r, MDL_ALERT_BUTTONS, e.buttons);
        w.Put<SHORT>(r, MDL_ALERT_MODE, e.mode);
        w.PutTagged(r, MDL_ALERT_ACTIONS, w.ChainLink(MDL_OBJ_ALERT_ACTION, e.alertAction));
    });
    // The rules stand one after another; their next links are plain.
    DWORD previous = 0;
    for (ModelRule* rule = unit->rules; rule; rule = rule->next) {
        DWORD r = w.Record(MDL_RULE_SIZE);
        if (previous)
            w.PutLink(previous, MDL_RULE_NEXT, r);
        else
            w.Header(offsetof(CompiledModelHeader, rules), r);
        if (w.writing()) rule->imageOffset = r;
        w.PutTagged(r, MDL_RULE_DISABLE, w.JudgeLink(rule->disable));
        w.PutTagged(r, MDL_RULE_HIDE, w.JudgeLink(rule->hide));
        w.PutTagged(r, MDL_RULE_OPTIONS, w.ChainLink(MDL_OBJ_ITEM, rule->item));
        w.PutTagged(r, MDL_RULE_ALERTS, w.ChainLink(MDL_OBJ_ALERT, rule->alert));
        w.PutTagged(r, MDL_RULE_ACTIONS1, w.ChainLink(MDL_OBJ_TRANSACT, rule->transact1));
        w.PutTagged(r, MDL_RULE_ACTIONS2, w.ChainLink(MDL_OBJ_TRANSACT, rule->transact2));
        w.PutTagged(r, MDL_RULE_THIRD, w.JudgeLink(rule->third));
        w.Put<SHORT>(r, MDL_RULE_KEY, rule->key);
        previous = r;
    }
}

// ---- Node area ----

// The printable areas of a page option, last to first; the offset of the first.
DWORD WriteAreas(Writer& w, PrintableAreaEntry* first) {
    DWORD mark = w.Mark();
    if (!w.PushList(first)) return 0;
    DWORD next = 0;
    for (DWORD i = w.Mark(); i-- > mark;) {
        auto* a = w.Item<PrintableAreaEntry>(i);
        DWORD r = w.Record(MDL_AREA_SIZE);
        w.PutLink(r, MDL_AREA_NEXT, next);
        w.Put(r, MDL_AREA_RESOLUTION, a->resolution);
        w.Put(r, MDL_AREA_ORIENTATION, a->orientation);
        w.Put(r, MDL_AREA_CONDITION_KEY, a->conditionKey);
        w.Put(r, MDL_AREA_CONDITION_VALUE, a->conditionValue);
        w.Put(r, MDL_AREA_LEFT, a->left);
        w.Put(r, MDL_AREA_TOP, a->top);
        w.Put(r, MDL_AREA_WIDTH, a->width);
        w.Put(r, MDL_AREA_HEIGHT, a->height);
        w.Put(r, MDL_AREA_MARGIN1, a->margin1);
        w.Put(r, MDL_AREA_MARGIN2, a->margin2);
        next = r;
    }
    w.Drop(mark);
    return next;
}

// The face and device-font texts of a font-table option pair by pair, then the
// array of links to the faces and the array of links to the device fonts.
void WriteFontPairs(Writer& w, const ModelFontOption* o, DWORD* faces, DWORD* devices) {
    *faces = *devices = 0;
    if (o->count <= 0 || !o->faces || !o->deviceFonts) return;
    DWORD mark = w.Mark();
    for (LONG i = 0; i < o->count; ++i)
        if (!w.Push(w.Text(o->faces[i])) || !w.Push(w.Text(o->deviceFonts[i]))) return;
    for (DWORD pass = 0; pass < 2; ++pass) {
        DWORD array = w.Record(ULONGLONG(o->count) * 8);
        for (LONG i = 0; i < o->count; ++i) w.PutLink(array, DWORD(i) * 8, DWORD(w.At(mark + 2 * DWORD(i) + pass)));
        (pass ? *devices : *faces) = array;
    }
    w.Drop(mark);
}

// The option data of an ordinary node, written by the writer of its kind: list
// options last to first, each after its dependent records and its command text;
// value records after their texts. The offset of the first option or the value
// record; 0 for kinds without a writer and for nodes without data.
DWORD WriteOptionData(Writer& w, const ModelNode* node) {
    if (!node->data) return 0;
    WORD kind = BaseKind(node->kind);
    switch (kind) {
        case MDL_KIND_BOOLEAN: {
            auto* v = static_cast<const BooleanValue*>(node->data);
            DWORD whenTrue = w.Text(v->trueCommand), whenFalse = w.Text(v->falseCommand);
            DWORD r = w.Record(MDL_BOOLEAN_SIZE);
            w.Put(r, MDL_BOOLEAN_DEFAULT, v->defaultValue);
            w.PutLink(r, MDL_BOOLEAN_TRUE, whenTrue);
            w.PutLink(r, MDL_BOOLEAN_FALSE, whenFalse);
            return r;
        }
        case MDL_KIND_NUMERIC: {
            DWORD r = w.Record(MDL_NUMERIC_SIZE);
            w.Put(r, 0, *static_cast<const NumericValue*>(node->data));
            return r;
        }
        case MDL_KIND_STRING: {
            DWORD r = w.Record(MDL_STRING_SIZE);
            w.Put(r, 0, *static_cast<const StringValue*>(node->data));
            return r;
        }
        case MDL_KIND_PICK_ONE:
        case MDL_KIND_PICK_MANY:
        case MDL_KIND_PICK_PAGE:
        case MDL_KIND_PICK_SLOT:
        case MDL_KIND_FONT_TABLE:
            break;
        default:
            return 0;
    }
    DWORD mark = w.Mark();
    if (!w.PushList(node->data)) return 0;
    DWORD next = 0;
    for (DWORD i = w.Mark(); i-- > mark;) {
        auto* o = w.Item<const ModelOption>(i);
        DWORD areas = 0, papers = 0, faces = 0, devices = 0;
        if (kind == MDL_KIND_PICK_PAGE) {
            areas = WriteAreas(w, reinterpret_cast<const ModelPageOption*>(o)->areas);
        } else if (kind == MDL_KIND_PICK_SLOT) {
            auto* slot = reinterpret_cast<const ModelSlotOption*>(o);
            if (slot->count > 0)
                papers = w.Bytes(slot->papers, ULONGLONG(slot->count) * 2, ULONGLONG(slot->count) * 2);
        } else if (kind == MDL_KIND_FONT_TABLE) {
            WriteFontPairs(w, reinterpret_cast<const ModelFontOption*>(o), &faces, &devices);
        }
        DWORD command = w.Text(o->command);
        DWORD size = kind == MDL_KIND_FONT_TABLE                                  ? MDL_FONT_SIZE
                     : (kind == MDL_KIND_PICK_PAGE || kind == MDL_KIND_PICK_SLOT) ? MDL_PAGE_SIZE
                                                                                  : MDL_OPTION_SIZE;
        DWORD r = w.Record(size);
        w.PutLink(r, MDL_OPTION_NEXT, next);
        w.Put(r, MDL_OPTION_VALUE, o->value);
        w.PutLink(r, MDL_OPTION_COMMAND, command);
        if (kind == MDL_KIND_PICK_PAGE) {
            auto* page = reinterpret_cast<const ModelPageOption*>(o);
            w.Put(r, MDL_PAGE_WIDTH, page->width);
            w.Put(r, MDL_PAGE_LENGTH, page->length);
            w.PutLink(r, MDL_PAGE_AREAS, areas);
        } else if (kind == MDL_KIND_PICK_SLOT) {
            LONG count = reinterpret_cast<const ModelSlotOption*>(o)->count;
            w.Put(r, MDL_SLOT_COUNT, papers ? count : 0);
            w.PutLink(r, MDL_SLOT_PAPERS, papers);
        } else if (kind == MDL_KIND_FONT_TABLE) {
            w.Put(r, MDL_FONT_COUNT, faces ? reinterpret_cast<const ModelFontOption*>(o)->count : 0);
            w.PutLink(r, MDL_FONT_FACES, faces);
            w.PutLink(r, MDL_FONT_DEVICES, devices);
        }
        next = r;
    }
    w.Drop(mark);
    return next;
}

// Pushes the node list in its stored order: variant and identity nodes that
// follow an ordinary node move to the head, the one moved last first; those that
// stand before the first ordinary node follow; then the ordinary nodes in
// declaration order.
bool PushNodesInListOrder(Writer& w, ModelNode* first) {
    DWORD mark = w.Mark();
    bool ordinarySeen = false;
    for (ModelNode* n = first; n; n = n->next) {
        ordinarySeen = ordinarySeen || n->variant == 0;
        if (n->variant != 0 && ordinarySeen && !w.Push(ULONGLONG(uintptr_t(n)))) return false;
    }
    w.Reverse(mark, w.Mark());
    for (ModelNode* n = first; n && n->variant != 0; n = n->next)
        if (!w.Push(ULONGLONG(uintptr_t(n)))) return false;
    for (ModelNode* n = first; n; n = n->next)
        if (n->variant == 0 && !w.Push(ULONGLONG(uintptr_t(n)))) return false;
    return true;
}


void WriteNodeArea(Writer& w) {
    ModelCompileUnit* unit = w.unit();
    MdlCompileState* s = unit->state;
    DWORD mark = w.Mark();
    if (!PushNodesInListOrder(w, unit->header->firstNode)) return;
    // Item ids that have an ordinary node: a variant takes the slot only without one.
    BYTE* ordinaryItems = static_cast<BYTE*>(GlobalAlloc(GPTR, 65536 / 8));
    if (!ordinaryItems) {
        w.Fail();
        return;
    }
    for (DWORD i = mark; i < w.Mark(); ++i) {
        auto* n = w.Item<const ModelNode>(i);
        if (n->variant == 0) ordinaryItems[n->itemId / 8] |= BYTE(1u << (n->itemId % 8));
    }
    // The option data written last for each symbol key (that of its first ordinary
    // node), plus one, for the variants that share it.
    MdlIndex shared{};
    DWORD next = 0;
    for (DWORD i = w.Mark(); i-- > mark && !w.failed();) {
        auto* n = w.Item<const ModelNode>(i);
        DWORD data = 0;
        if (n->variant == 0) {
            data = WriteOptionData(w, n);
            if (!MdlIndexPut(unit, &shared, WORD(n->key), reinterpret_cast<void*>(uintptr_t(data) + 1), true)) w.Fail();
        } else if (n->data) {
            WORD shareKey = (n->kind & MDL_KIND_IDENTITY) ? WORD(n->variant) : WORD(n->key);
            uintptr_t found = uintptr_t(MdlIndexFind(&shared, shareKey));
            data = found ? DWORD(found - 1) : 0;
        }
        DWORD commands = 0;
        if (n->commands) {
            DWORD before = w.Text(n->commands->before), after = w.Text(n->commands->after);
            commands = w.Record(MDL_COMMANDS_SIZE);
            w.PutLink(commands, MDL_COMMANDS_BEFORE, before);
            w.PutLink(commands, MDL_COMMANDS_AFTER, after);
        }
        auto* rule = static_cast<const ModelRule*>(MdlIndexFind(&s->ruleByKey, WORD(n->key)));
        DWORD r = w.Record(MDL_NODE_SIZE);
        w.PutLink(r, MDL_NODE_NEXT, next);
        w.PutLink(r, MDL_NODE_COMMANDS, commands);
        w.PutLink(r, MDL_NODE_RULE, rule ? rule->imageOffset : 0);
        w.PutLink(r, MDL_NODE_DATA, data);
        w.Put(r, MDL_NODE_KEY, n->key);
        w.Put(r, MDL_NODE_VARIANT, n->variant);
        w.Put(r, MDL_NODE_ITEM, n->itemId);
        w.Put(r, MDL_NODE_KIND, n->kind);
        w.Put(r, MDL_NODE_DEFAULT, n->defaultValue);
        // Written last to first, so the first ordinary node of an id keeps its slot.
        bool ordinaryExists = ordinaryItems[n->itemId / 8] & (1u << (n->itemId % 8));
        ModelNode** slot = MdlSlotOf(unit->header, n->itemId);
        if (slot && (n->variant == 0 || !ordinaryExists))
            w.Header(size_t(reinterpret_cast<BYTE*>(slot) - reinterpret_cast<BYTE*>(unit->header)), r);
        next = r;
    }
    w.Header(offsetof(CompiledModelHeader, firstNode), next);
    MdlIndexFree(&shared);
    GlobalFree(ordinaryItems);
    w.Drop(mark);
}

// ---- Tail ----

DWORD WriteBlock(Writer& w, const ScriptBlock* block);

// A list of script elements, last to first, a nested block before its element.
DWORD WriteElements(Writer& w, const ScriptElement* first) {
    MdlCompileState* s = w.unit()->state;
    DWORD mark = w.Mark();
    if (!w.PushList(first)) return 0;
    DWORD next = 0;
    for (DWORD i = w.Mark(); i-- > mark;) {
        auto* e = w.Item<const ScriptElement>(i);
        if (!MdlElementSize(e->kind)) continue;
        DWORD nested = e->kind == MDL_ELEMENT_BLOCK ? WriteBlock(w, e->block) : 0;
        DWORD r = w.Record(MdlElementSize(e->kind));
        w.PutLink(r, MDL_ELEMENT_NEXT, next);
        w.Put<ULONGLONG>(r, MDL_ELEMENT_KIND, e->kind);
        if (e->kind == MDL_ELEMENT_GROUP) {
            w.Put(r, MDL_ELEMENT_KEY, e->key);
            w.Put(r, MDL_ELEMENT_VARIANT, e->variant);
        } else if (e->kind == MDL_ELEMENT_STRING) {
            auto* cs = static_cast<const CommandString*>(MdlIndexFind(&s->stringByNumber, DWORD(e->stringNumber)));
            w.Put<ULONGLONG>(r, MDL_ELEMENT_LENGTH, cs ? ULONGLONG(cs->length) : 0);
            w.PutLink(r, MDL_ELEMENT_TEXT, cs ? cs->imageOffset : 0);
        } else if (e->kind == MDL_ELEMENT_BLOCK) {
            w.PutLink(r, MDL_ELEMENT_NESTED, nested);
        }
        next = r;
    }
    w.Drop(mark);
    return next;
}

DWORD WriteBlock(Writer& w, const ScriptBlock* block) {
    if (!block) return 0;
    DWORD thenList = WriteElements(w, block->thenList);
    DWORD elseList = WriteElements(w, block->elseList);
    DWORD r = w.Record(MDL_BLOCK_SIZE);
    w.PutTagged(r, MDL_BLOCK_PROGRAM, w.JudgeLink(DWORD(block->judge)));
    w.PutLink(r, MDL_BLOCK_THEN, thenList);
    w.PutLink(r, MDL_BLOCK_ELSE, elseList);
    return r;
}

// Each entry's name before its record, then the array of links to the records.
DWORD WriteFontArray(Writer& w, ModelFontEntry* const* entries, LONG count) {
    if (!entries || count <= 0) return 0;
    DWORD mark = w.Mark();
    for (LONG i = 0; i < count; ++i) {
        DWORD name = w.Text(entries[i]->name);
        DWORD r = w.Record(MDL_FONT_ENTRY_SIZE);
        w.Put(r, MDL_FONT_ENTRY_ID, entries[i]->id);
        w.PutLink(r, MDL_FONT_ENTRY_NAME, name);
        if (!w.Push(r)) return 0;
    }
    DWORD array = w.Record(ULONGLONG(count) * 8);
    for (LONG i = 0; i < count; ++i) w.PutLink(array, DWORD(i) * 8, DWORD(w.At(mark + DWORD(i))));
    w.Drop(mark);
    return array;
}

void WriteTailArea(Writer& w) {
    ModelCompileUnit* unit = w.unit();
    CompiledModelHeader* h = unit->header;
    for (CommandString* cs = unit->commandStrings; cs; cs = cs->next) {
        ULONGLONG length = cs->length > 0 ? ULONGLONG(cs->length) : 0;
        DWORD r = w.Bytes(cs->text, length, (length + 7) / 8 * 8);
        if (w.writing()) cs->imageOffset = r;
    }
    w.Header(offsetof(CompiledModelHeader, uiResourceModule), w.WideText(h->uiResourceModule));
    w.Header(offsetof(CompiledModelHeader, dependentModule), w.WideText(h->dependentModule));
    for (int i = 0; i < MDL_SCRIPT_COUNT; ++i)
        w.Header(offsetof(CompiledModelHeader, scripts) + size_t(i) * 8, WriteBlock(w, h->scripts[i]));
    w.Header(offsetof(CompiledModelHeader, deviceFonts), WriteFontArray(w, h->deviceFonts, h->deviceFontCount));
    w.Header(offsetof(CompiledModelHeader, cartridges), WriteFontArray(w, h->cartridges, h->cartridgeCount));
}

// Runs one area's writer from offset: its size without an image (MDL_MEASURE_FAILED
// when memory ran short), else the offset behind it (0 when memory ran short or it
// would pass the image's total size).
template <class Area>
ULONGLONG RunArea(ModelCompileUnit* unit, BYTE* image, ULONGLONG offset, Area area) {
    if (!unit) return image ? 0 : MDL_MEASURE_FAILED;
    Writer w(unit, image, offset);
    area(w);
    if (w.failed()) return image ? 0 : MDL_MEASURE_FAILED;
    return image ? w.at() : w.at() - offset;
}

}  // namespace

ULONGLONG MdlMeasureObjects(ModelCompileUnit* unit) { return RunArea(unit, nullptr, 0, WriteObjects); }
ULONGLONG MdlMeasureNodes(ModelCompileUnit* unit) { return RunArea(unit, nullptr, 0, WriteNodeArea); }
ULONGLONG MdlMeasureTail(ModelCompileUnit* unit) { return RunArea(unit, nullptr, 0, WriteTailArea); }

DWORD MdlWriteObjectArea(BYTE* image, DWORD offset, ModelCompileUnit* unit) {
    return image ? DWORD(RunArea(unit, image, offset, WriteObjects)) : 0;
}
DWORD MdlWriteNodes(BYTE* image, DWORD offset, ModelCompileUnit* unit) {
    return image ? DWORD(RunArea(unit, image, offset, WriteNodeArea)) : 0;
}
DWORD MdlWriteTail(BYTE* image, DWORD offset, ModelCompileUnit* unit) {
    return image ? DWORD(RunArea(unit, image, offset, WriteTailArea)) : 0;
}

BOOL MdlBuildImage(BYTE* image, DWORD size, ModelCompileUnit* unit) {
    BOOL ok = FALSE;
    if (image && unit && size >= MDL_IMAGE_HEADER_SIZE) {
        const CompiledModelHeader* h = unit->header;
        auto* out = reinterpret_cast<CompiledModelHeader*>(image);
        std::memcpy(out->version, h->version, sizeof h->version);
        out->totalSize = size;  // first: the writers keep within it
        out->deviceFontCount = h->deviceFontCount > 0 && h->deviceFonts ? h->deviceFontCount : 0;
        out->cartridgeCount = h->cartridgeCount > 0 && h->cartridges ? h->cartridgeCount : 0;
        DWORD at = MdlWriteObjectArea(image, MDL_IMAGE_HEADER_SIZE, unit);
        if (at) at = MdlWriteNodes(image, at, unit);
        if (at) at = MdlWriteTail(image, at, unit);
        ok = at != 0 && at <= size;
    }
    MdlFreeCompileUnit(unit);
    return ok;
}

BYTE* MdlMakeImage(ModelCompileUnit* unit, DWORD* size) {
    if (!unit) return nullptr;
    ULONGLONG objects = MdlMeasureObjects(unit), nodes = MdlMeasureNodes(unit), tail = MdlMeasureTail(unit);
    BYTE* image = nullptr;
    ULONGLONG total = MDL_IMAGE_HEADER_SIZE;
    if (objects != MDL_MEASURE_FAILED && nodes != MDL_MEASURE_FAILED && tail != MDL_MEASURE_FAILED) {
        total += objects + nodes + tail;
        if (total <= 0xFFFFFFF0ull) image = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(total)));
    }
    if (!image) {
        MdlFreeCompileUnit(unit);
        return nullptr;
    }
    if (!MdlBuildImage(image, DWORD(total), unit)) {
        GlobalFree(image);
        return nullptr;
    }
    if (size) *size = DWORD(total);
    return image;
}
