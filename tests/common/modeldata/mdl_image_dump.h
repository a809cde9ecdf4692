// A text form of a compiled model, made once from a compile unit and once from a
// relocated image: equal texts mean that the image holds what the unit held, in
// the order the image stores it (variant and identity nodes first, references
// resolved to the first object with their number).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/modeldata/mdl_compile_state.h"
#include "common/modeldata/model_image.h"

namespace mdltest {

// Takes a length because command strings may hold NUL bytes. The quote and the backslash are
// escaped as well, so different byte strings cannot give the same text; byte 0x1B becomes \x1b.
inline std::string Quote(const char* text, size_t length) {
    std::string out = "\"";
    for (size_t i = 0; i < length; ++i) {
        // Without the unsigned type a byte from 0x80 up could be negative and would print as
        // \xffffff80 where char is signed.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += char(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}
// A missing text is a bare dash. A text that consists of a dash has quotes around it, so the two
// stay distinct.
inline std::string Quote(const char* text) { return text ? Quote(text, strlen(text)) : "-"; }
inline std::string QuoteWide(LPCWSTR text) {
    if (!text) return "-";
    std::string out;
    // Characters from 0x80 up all become "?", so strings that differ only in those give equal
    // texts.
    for (; *text; ++text) out += *text < 0x80 ? char(*text) : '?';
    return "\"" + out + "\"";
}
// The count includes the end entry. The program "copies == 1" with item 12 prints as [1:12 2:1 3:1
// 3:10].
inline std::string Ops(const ConditionOp* ops, size_t count) {
    if (!ops) return "-";
    std::string out = "[";
    for (size_t i = 0; i < count; ++i)
        out += (i ? " " : "") + std::to_string(ops[i].kind) + ":" + std::to_string(ops[i].operand);
    return out + "]";
}

// ---- From a relocated image ----

class ImageDump {
public:
    // Reads the image by byte offsets and not through the unit's structures, so a field that was
    // stored at the wrong place shows up as a difference.
    explicit ImageDump(const CompiledModel* model) : base_(MdlImageBytes(model)) {}

    // The sections and the fields within a line have to follow the same order as in
    // UnitDump::Text, because the two results are compared as plain text. A change in one class
    // needs the same change in the other.
    std::string Text() {
        const CompiledModelHeader* h = MdlImageHeader(reinterpret_cast<const CompiledModel*>(base_));
        std::string o;
        o += "version " + QuoteWide(h->version) + "\n";
        o += "modules " + QuoteWide(h->uiResourceModule) + " " + QuoteWide(h->dependentModule) + "\n";
        // Nodes are numbered by their place in the chain. Addresses differ between a unit and its
        // image, so a slot can only be compared by such a number.
        std::map<const BYTE*, int> index;
        int n = 0;
        for (const BYTE* node = Link(base_, 40); node; node = Link(node, MDL_NODE_NEXT)) index[node] = n++;
        for (const BYTE* node = Link(base_, 40); node; node = Link(node, MDL_NODE_NEXT)) Node(o, node);
        // Walks the item ids upwards, which gives the same order as the sorted map in
        // UnitDump::Text. Ids without a slot are skipped.
        for (DWORD item = 1; item <= 10434; ++item) {
            // The cast is needed because MdlSlotOf takes a header that can be written; the slot is
            // only read here.
            ModelNode** slot = MdlSlotOf(const_cast<CompiledModelHeader*>(h), WORD(item));
            if (!slot) continue;
            auto* node = reinterpret_cast<const BYTE*>(*slot);
            // A slot that points to something outside the node chain prints -1. UnitDump never
            // prints that number, so such a slot makes the texts differ.
            if (node) o += "slot " + std::to_string(item) + " node " + std::to_string(index.count(node) ? index[node] : -1) + "\n";
        }
        for (const BYTE* rule = Link(base_, 15928); rule; rule = Link(rule, MDL_RULE_NEXT)) Rule(o, rule);
        for (int i = 0; i < MDL_SCRIPT_COUNT; ++i) {
            o += "script " + std::to_string(i) + "\n";
            // The script links are 8 bytes wide and stand next to each other: script 2 is at 15872
            // + 16 = 15888.
            Block(o, Link(base_, 15872 + 8 * DWORD(i)), "  ");
        }
        Fonts(o, "devicefont", Link(base_, 15912), h->deviceFontCount);
        Fonts(o, "cartridge", Link(base_, 15920), h->cartridgeCount);
        return o;
    }

private:
    // Every list walk in this class ends on a null link.
    static const BYTE* Link(const BYTE* record, DWORD field) { return MdlGetLink(record, field); }
    template <class T>
    static T Get(const BYTE* record, DWORD field) {
        return MdlGet<T>(record, field);
    }
    static std::string Str(const BYTE* record, DWORD field) {
        return Quote(reinterpret_cast<const char*>(Link(record, field)));
    }
    // The image has no length beside a program, so the end entry is the only thing that stops this
    // loop. UnitDump prints as many entries as the Judge's length says; equal texts thus also show
    // that the first end entry is the last one stored.
    std::string Program(const BYTE* ops) {
        if (!ops) return "-";
        std::vector<ConditionOp> v;
        for (;; ops += 4) {
            v.push_back({Get<WORD>(ops, 0), Get<WORD>(ops, 2)});
            // Tested after the push, so that the end entry is part of the text, as it is on the
            // unit's side.
            if (v.back().kind == MDL_OP_OPERATOR && v.back().operand == MDL_OPR_END) break;
        }
        return Ops(v.data(), v.size());
    }

    // The rule is printed by its key, since the link itself is an address. UnitDump::Node finds
    // the same rule through an index by key.
    void Node(std::string& o, const BYTE* n) {
        WORD kind = Get<WORD>(n, MDL_NODE_KIND);
        const BYTE* rule = Link(n, MDL_NODE_RULE);
        o += "node key=" + std::to_string(Get<SHORT>(n, MDL_NODE_KEY)) +
             " variant=" + std::to_string(Get<SHORT>(n, MDL_NODE_VARIANT)) +
             " item=" + std::to_string(Get<WORD>(n, MDL_NODE_ITEM)) + " kind=" + std::to_string(kind) +
             " default=" + std::to_string(Get<SHORT>(n, MDL_NODE_DEFAULT)) +
             " rule=" + (rule ? std::to_string(Get<SHORT>(rule, MDL_RULE_KEY)) : "-") + "\n";
        if (const BYTE* c = Link(n, MDL_NODE_COMMANDS))
            o += "  commands " + Str(c, MDL_COMMANDS_BEFORE) + " " + Str(c, MDL_COMMANDS_AFTER) + "\n";
        const BYTE* data = Link(n, MDL_NODE_DATA);
        // A node without data consists of the lines written so far.
        if (!data) return;
        // The flags are already in the line above. They have to be masked off here, or a flagged
        // node would match none of the kinds below.
        WORD base = WORD(kind & ~MDL_KIND_FLAGS);
        if (base == MDL_KIND_BOOLEAN) {
            o += "  boolean " + std::to_string(Get<LONGLONG>(data, 0)) + " " + Str(data, 8) + " " + Str(data, 16) + "\n";
            return;
        }
        if (base == MDL_KIND_NUMERIC || base == MDL_KIND_STRING) {
            o += "  value";
            // A numeric value has six 16-bit fields at 0 to 10 and three 32-bit fields at 12, 16
            // and 20. A string value has only the four 16-bit fields at 0 to 6.
            for (DWORD at = 0; at < (base == MDL_KIND_NUMERIC ? 12u : 8u); at += 2)
                o += " " + std::to_string(Get<SHORT>(data, at));
            if (base == MDL_KIND_NUMERIC)
                for (DWORD at = 12; at < 24; at += 4) o += " " + std::to_string(Get<LONG>(data, at));
            o += "\n";
            return;
        }
        for (const BYTE* opt = data; opt; opt = Link(opt, MDL_OPTION_NEXT)) {
            o += "  option " + std::to_string(Get<WORD>(opt, MDL_OPTION_VALUE)) + " " + Str(opt, MDL_OPTION_COMMAND);
            if (base == MDL_KIND_PICK_PAGE) {
                // The page branch ends its own line because the areas follow on lines of their
                // own. It then skips the line end that the other kinds share.
                o += " page " + std::to_string(Get<LONG>(opt, MDL_PAGE_WIDTH)) + "x" +
                     std::to_string(Get<LONG>(opt, MDL_PAGE_LENGTH)) + "\n";
                for (const BYTE* a = Link(opt, MDL_PAGE_AREAS); a; a = Link(a, MDL_AREA_NEXT)) {
                    o += "    area";
                    // Four 16-bit fields at 8 to 14, then six 32-bit fields at 16 to 36. They
                    // correspond to the resolution, orientation, condition key and condition
                    // value, then left, top, width, height and the two margins in UnitDump.
                    for (DWORD at = 8; at < 16; at += 2) o += " " + std::to_string(Get<SHORT>(a, at));
                    for (DWORD at = 16; at < 40; at += 4) o += " " + std::to_string(Get<LONG>(a, at));
                    o += "\n";
                }
                continue;
            }
            if (base == MDL_KIND_PICK_SLOT) {
                LONG count = Get<LONG>(opt, MDL_SLOT_COUNT);
                o += " papers";
                // The papers are an array of 16-bit codes, hence a step of 2.
                for (LONG i = 0; i < count; ++i) o += " " + std::to_string(Get<WORD>(Link(opt, MDL_SLOT_PAPERS), DWORD(i) * 2));
            }
            if (base == MDL_KIND_FONT_TABLE) {
                LONG count = Get<LONG>(opt, MDL_FONT_COUNT);
                o += " fonts";
                // Faces and device fonts are two parallel arrays of 8-byte links. Entry i of one
                // belongs to entry i of the other.
                for (LONG i = 0; i < count; ++i)
                    o += " " + Str(Link(opt, MDL_FONT_FACES), DWORD(i) * 8) + "=" + Str(Link(opt, MDL_FONT_DEVICES), DWORD(i) * 8);
            }
            o += "\n";
        }
    }

    // In the image a rule links straight to its programs and lists, where the unit's rule holds
    // references by number. Printing what stands behind the links makes both sides comparable.
    void Rule(std::string& o, const BYTE* r) {
        o += "rule key=" + std::to_string(Get<SHORT>(r, MDL_RULE_KEY)) + " disable=" + Program(Link(r, MDL_RULE_DISABLE)) +
             " hide=" + Program(Link(r, MDL_RULE_HIDE)) + " third=" + Program(Link(r, MDL_RULE_THIRD)) + "\n";
        for (const BYTE* e = Link(r, MDL_RULE_OPTIONS); e; e = Link(e, MDL_OPTION_RULE_NEXT))
            o += "  option " + std::to_string(Get<SHORT>(e, MDL_OPTION_RULE_VALUE)) +
                 " disable=" + Program(Link(e, MDL_OPTION_RULE_DISABLE)) + " hide=" + Program(Link(e, MDL_OPTION_RULE_HIDE)) +
                 " third=" + Program(Link(e, MDL_OPTION_RULE_THIRD)) + "\n";
        for (const BYTE* a = Link(r, MDL_RULE_ALERTS); a; a = Link(a, MDL_ALERT_NEXT)) {
            o += "  alert " + Program(Link(a, MDL_ALERT_PROGRAM));
            // Message, icon, buttons and mode, as signed 16-bit fields at 16, 18, 20 and 22.
            for (DWORD at = 16; at < 24; at += 2) o += " " + std::to_string(Get<SHORT>(a, at));
            o += "\n";
            for (const BYTE* aa = Link(a, MDL_ALERT_ACTIONS); aa; aa = Link(aa, MDL_ALERT_ACTION_NEXT)) {
                o += "    alertaction " + std::to_string(Get<SHORT>(aa, MDL_ALERT_ACTION_KEY)) + " " +
                     std::to_string(Get<WORD>(aa, MDL_ALERT_ACTION_DIALOG)) + " " +
                     std::to_string(Get<WORD>(aa, MDL_ALERT_ACTION_CONTROL)) + "\n";
                Groups(o, Link(aa, MDL_ALERT_ACTION_GROUPS), "      ");
            }
        }
        // Both headings are printed even when a list is empty. Without them a group that moved
        // from one list to the other could give the same text.
        o += "  actions1\n";
        Groups(o, Link(r, MDL_RULE_ACTIONS1), "    ");
        o += "  actions2\n";
        Groups(o, Link(r, MDL_RULE_ACTIONS2), "    ");
    }

    void Groups(std::string& o, const BYTE* g, const std::string& indent) {
        for (; g; g = Link(g, MDL_GROUP_NEXT)) {
            o += indent + "group " + Program(Link(g, MDL_GROUP_PROGRAM)) + "\n";
            // An action prints only values, no link, so this is the innermost level of a rule.
            for (const BYTE* a = Link(g, MDL_GROUP_ACTIONS); a; a = Link(a, MDL_ACTION_NEXT))
                o += indent + "  action " + std::to_string(Get<WORD>(a, MDL_ACTION_TARGET)) + " " +
                     std::to_string(Get<SHORT>(a, MDL_ACTION_TARGET_KIND)) + " " +
                     std::to_string(Get<LONG>(a, MDL_ACTION_VALUE)) + "\n";
        }
    }

    // Calls Elements, which calls back here for a nested block. A script without a block leaves
    // just its heading.
    void Block(std::string& o, const BYTE* b, const std::string& indent) {
        if (!b) return;
        o += indent + "block " + Program(Link(b, MDL_BLOCK_PROGRAM)) + "\n";
        // "then" and "else" are written for empty lists too, so an element on the wrong branch
        // changes the text.
        o += indent + "then\n";
        Elements(o, Link(b, MDL_BLOCK_THEN), indent + "  ");
        o += indent + "else\n";
        Elements(o, Link(b, MDL_BLOCK_ELSE), indent + "  ");
    }

    void Elements(std::string& o, const BYTE* e, const std::string& indent) {
        for (; e; e = Link(e, MDL_ELEMENT_NEXT)) {
            ULONGLONG kind = Get<ULONGLONG>(e, MDL_ELEMENT_KIND);
            if (kind == MDL_ELEMENT_GROUP) {
                o += indent + "group " + std::to_string(Get<SHORT>(e, MDL_ELEMENT_KEY)) + " " +
                     std::to_string(Get<SHORT>(e, MDL_ELEMENT_VARIANT)) + "\n";
            } else if (kind == MDL_ELEMENT_STRING) {
                auto* text = reinterpret_cast<const char*>(Link(e, MDL_ELEMENT_TEXT));
                // The stored length decides how much is printed, since a command string may
                // contain NUL bytes.
                ULONGLONG length = Get<ULONGLONG>(e, MDL_ELEMENT_LENGTH);
                o += indent + "string " + (text ? Quote(text, size_t(length)) : std::string("-")) + "\n";
            } else if (kind == MDL_ELEMENT_BLOCK) {
                // The nested block gets the indent of its element; its own lists are set two
                // further in.
                Block(o, Link(e, MDL_ELEMENT_NESTED), indent);
            } else {
                // Every remaining kind ends up here, and nothing but its presence is compared.
                o += indent + "font\n";
            }
        }
    }

    void Fonts(std::string& o, const char* what, const BYTE* array, LONG count) {
        // The null test on the array guards against a count without a table.
        for (LONG i = 0; array && i < count; ++i) {
            // The table holds links to entries, not the entries themselves. Each entry has its
            // number at 0 and the link to its name at 8.
            const BYTE* entry = Link(array, DWORD(i) * 8);
            o += std::string(what) + " " + std::to_string(Get<LONG>(entry, 0)) + " " + Str(entry, 8) + "\n";
        }
    }

    // Not owned: the image must outlive the dump.
    const BYTE* base_;
};

inline std::string DumpImage(const CompiledModel* model) { return ImageDump(model).Text(); }

// ---- From a compile unit ----

class UnitDump {
public:
    explicit UnitDump(ModelCompileUnit* unit) : u_(unit) {}

    // Predicts what the image should contain. It applies the image's node order, shared data and
    // slot choice to the unit's own lists, while the unit itself stays unchanged.
    std::string Text() {
        const CompiledModelHeader* h = u_->header;
        std::string o;
        o += "version " + QuoteWide(h->version) + "\n";
        o += "modules " + QuoteWide(h->uiResourceModule) + " " + QuoteWide(h->dependentModule) + "\n";
        // The stored order: moved variants (last moved first), leading variants, ordinary nodes.
        std::vector<ModelNode*> moved, leading, ordinary;
        // Becomes true at the first node with variant 0 and stays so. It separates variants that
        // already stand in front from those that have to be moved there.
        bool seen = false;
        for (ModelNode* n = h->firstNode; n; n = n->next) {
            seen = seen || n->variant == 0;
            (n->variant == 0 ? ordinary : seen ? moved : leading).push_back(n);
        }
        // For a unit list V1, O1, V2, O2, V3, with V for variants and O for ordinary nodes, the
        // moved ones are V2 and V3. The stored order is then V3, V2, V1, O1, O2.
        std::vector<ModelNode*> list(moved.rbegin(), moved.rend());
        list.insert(list.end(), leading.begin(), leading.end());
        list.insert(list.end(), ordinary.begin(), ordinary.end());
        std::map<WORD, const void*> shared;  // first ordinary node's data of each key
        for (ModelNode* n : ordinary)
            if (!shared.count(WORD(n->key))) shared[WORD(n->key)] = n->data;
        // Must be complete before the slots are chosen, because an ordinary node stands behind all
        // variants in the list.
        std::map<WORD, bool> hasOrdinary;
        for (ModelNode* n : ordinary) hasOrdinary[n->itemId] = true;
        std::map<WORD, int> slots;
        for (size_t i = 0; i < list.size(); ++i) Node(o, list[i], shared);
        // Runs backwards so that the last write, and with it the node nearest the front, wins. If
        // an item has ordinary nodes at places 3 and 5, its slot gets 3. A variant takes the slot
        // only when the item has no ordinary node.
        for (size_t i = list.size(); i-- > 0;) {
            ModelNode* n = list[i];
            if (MdlSlotOf(u_->header, n->itemId) && (n->variant == 0 || !hasOrdinary[n->itemId])) slots[n->itemId] = int(i);
        }
        // The map is sorted by item, as the image side's count through the ids requires.
        for (auto& [item, node] : slots) o += "slot " + std::to_string(item) + " node " + std::to_string(node) + "\n";
        for (ModelRule* r = u_->rules; r; r = r->next) Rule(o, r);
        for (int i = 0; i < MDL_SCRIPT_COUNT; ++i) {
            o += "script " + std::to_string(i) + "\n";
            Block(o, h->scripts[i], "  ");
        }
        Fonts(o, "devicefont", h->deviceFonts, h->deviceFontCount);
        Fonts(o, "cartridge", h->cartridges, h->cartridgeCount);
        return o;
    }

private:
    // The low word is the Judge's number, so 0x10004 looks up Judge 4. Number 0 and a number
    // without a Judge both print a dash, the text for a null program link in the image.
    std::string Program(DWORD reference) {
        JudgeEntry* j = (reference & 0xFFFF) ? MdlFindJudge(u_, LONG(reference & 0xFFFF)) : nullptr;
        // The length is in bytes, at 4 per entry.
        return j ? Ops(j->program, size_t(j->length) / 4) : "-";
    }
    // The caller's kind picks the index; the kind in the reference's high word is not looked at.
    // The result is untyped, so the cast at the call must fit the kind that was asked for.
    void* Chain(MdlObjectKind kind, DWORD reference) {
        auto* c = static_cast<RuleChain*>(MdlIndexFind(&u_->state->chainByNumber[kind], reference & 0xFFFF));
        return (reference & 0xFFFF) && c ? c->first : nullptr;
    }

    void Node(std::string& o, ModelNode* n, std::map<WORD, const void*>& shared) {
        // The unit's nodes have no link to their rule, so it is found by key.
        auto* rule = static_cast<ModelRule*>(MdlIndexFind(&u_->state->ruleByKey, WORD(n->key)));
        o += "node key=" + std::to_string(n->key) + " variant=" + std::to_string(n->variant) +
             " item=" + std::to_string(n->itemId) + " kind=" + std::to_string(n->kind) +
             " default=" + std::to_string(n->defaultValue) + " rule=" + (rule ? std::to_string(rule->key) : "-") + "\n";
        if (n->commands) o += "  commands " + Quote(n->commands->before) + " " + Quote(n->commands->after) + "\n";
        const void* data = n->data;
        // A variant prints the data of an ordinary node in place of its own: an identity node that
        // of the key in its variant field, any other variant that of its own key. With key 5 and
        // variant 7, an identity node shows the data of key 7. A variant that has no data of its
        // own stays without.
        if (n->variant != 0 && data) {
            WORD shareKey = (n->kind & MDL_KIND_IDENTITY) ? WORD(n->variant) : WORD(n->key);
            data = shared.count(shareKey) ? shared[shareKey] : nullptr;
        }
        if (!data) return;
        WORD base = WORD(n->kind & ~MDL_KIND_FLAGS);
        if (base == MDL_KIND_BOOLEAN) {
            auto* v = static_cast<const BooleanValue*>(data);
            o += "  boolean " + std::to_string(v->defaultValue) + " " + Quote(v->trueCommand) + " " +
                 Quote(v->falseCommand) + "\n";
            return;
        }
        if (base == MDL_KIND_NUMERIC || base == MDL_KIND_STRING) {
            auto* b = static_cast<const BYTE*>(data);
            o += "  value";
            // Reads the same offsets as ImageDump::Node, which fits as long as the unit's value
            // structure has the layout of the stored one.
            for (DWORD at = 0; at < (base == MDL_KIND_NUMERIC ? 12u : 8u); at += 2) o += " " + std::to_string(MdlGet<SHORT>(b, at));
            if (base == MDL_KIND_NUMERIC)
                for (DWORD at = 12; at < 24; at += 4) o += " " + std::to_string(MdlGet<LONG>(b, at));
            o += "\n";
            return;
        }
        // Data of any other kind is not an option list, and reading it as one would follow a wrong
        // next pointer.
        if (base != MDL_KIND_PICK_ONE && base != MDL_KIND_PICK_MANY && base != MDL_KIND_PICK_PAGE &&
            base != MDL_KIND_PICK_SLOT && base != MDL_KIND_FONT_TABLE)
            return;
        for (auto* opt = static_cast<const ModelOption*>(data); opt; opt = opt->next) {
            o += "  option " + std::to_string(opt->value) + " " + Quote(opt->command);
            if (base == MDL_KIND_PICK_PAGE) {
                // Page, slot and font options are linked and read as ModelOption, so they have to
                // begin with the same fields. The node's kind tells which larger type is really
                // there.
                auto* p = reinterpret_cast<const ModelPageOption*>(opt);
                o += " page " + std::to_string(p->width) + "x" + std::to_string(p->length) + "\n";
                for (PrintableAreaEntry* a = p->areas; a; a = a->next) {
                    o += "    area " + std::to_string(a->resolution) + " " + std::to_string(a->orientation) + " " +
                         std::to_string(a->conditionKey) + " " + std::to_string(a->conditionValue);
                    // The order of the list matters: it follows the image's fields from offset 16
                    // to 36.
                    for (LONG v : {a->left, a->top, a->width, a->height, a->margin1, a->margin2}) o += " " + std::to_string(v);
                    o += "\n";
                }
                continue;
            }
            if (base == MDL_KIND_PICK_SLOT) {
                auto* s = reinterpret_cast<const ModelSlotOption*>(opt);
                o += " papers";
                for (LONG i = 0; i < s->count; ++i) o += " " + std::to_string(s->papers[i]);
            }
            if (base == MDL_KIND_FONT_TABLE) {
                auto* f = reinterpret_cast<const ModelFontOption*>(opt);
                o += " fonts";
                for (LONG i = 0; i < f->count; ++i) o += " " + Quote(f->faces[i]) + "=" + Quote(f->deviceFonts[i]);
            }
            o += "\n";
        }
    }

    void Rule(std::string& o, ModelRule* r) {
        o += "rule key=" + std::to_string(r->key) + " disable=" + Program(r->disable) + " hide=" + Program(r->hide) +
             " third=" + Program(r->third) + "\n";
        // The reference is followed to the entries of the Item chain. Number 0 gives null and no
        // option lines.
        for (auto* e = static_cast<OptionRule*>(Chain(MDL_OBJ_ITEM, r->item)); e; e = e->next)
            o += "  option " + std::to_string(e->value) + " disable=" + Program(e->disable) + " hide=" + Program(e->hide) +
                 " third=" + Program(e->third) + "\n";
        for (auto* a = static_cast<AlertEntry*>(Chain(MDL_OBJ_ALERT, r->alert)); a; a = a->next) {
            // Narrowed because the image side reads the message as a signed 16-bit field. A
            // message 40000 then prints as -25536 on both sides.
            o += "  alert " + Program(a->judge) + " " + std::to_string(SHORT(a->message)) + " " + std::to_string(a->icon) +
                 " " + std::to_string(a->buttons) + " " + std::to_string(a->mode) + "\n";
            for (auto* aa = static_cast<AlertActionEntry*>(Chain(MDL_OBJ_ALERT_ACTION, a->alertAction)); aa; aa = aa->next) {
                o += "    alertaction " + std::to_string(aa->key) + " " + std::to_string(aa->dialog) + " " +
                     std::to_string(aa->control) + "\n";
                // The action's answer names a Transact by number, and its groups are printed in
                // full at each place that refers to it.
                Groups(o, static_cast<ActionGroup*>(Chain(MDL_OBJ_TRANSACT, aa->transact)), "      ");
            }
        }
        o += "  actions1\n";
        Groups(o, static_cast<ActionGroup*>(Chain(MDL_OBJ_TRANSACT, r->transact1)), "    ");
        o += "  actions2\n";
        Groups(o, static_cast<ActionGroup*>(Chain(MDL_OBJ_TRANSACT, r->transact2)), "    ");
    }

    void Groups(std::string& o, ActionGroup* g, const std::string& indent) {
        for (; g; g = g->next) {
            o += indent + "group " + Program(g->judge) + "\n";
            // A group names one Action, whose chain may hold several entries. All of them are
            // printed below the group.
            for (auto* a = static_cast<ActionEntry*>(Chain(MDL_OBJ_ACTION, g->action)); a; a = a->next)
                o += indent + "  action " + std::to_string(a->target) + " " + std::to_string(a->targetKind) + " " +
                     std::to_string(a->value) + "\n";
        }
    }

    void Block(std::string& o, const ScriptBlock* b, const std::string& indent) {
        if (!b) return;
        // The block keeps its Judge as a number, which is converted to the unsigned type that
        // Program takes.
        o += indent + "block " + Program(DWORD(b->judge)) + "\n";
        o += indent + "then\n";
        Elements(o, b->thenList, indent + "  ");
        o += indent + "else\n";
        Elements(o, b->elseList, indent + "  ");
    }

    void Elements(std::string& o, const ScriptElement* e, const std::string& indent) {
        for (; e; e = e->next) {
            if (e->kind == MDL_ELEMENT_GROUP) {
                o += indent + "group " + std::to_string(e->key) + " " + std::to_string(e->variant) + "\n";
            } else if (e->kind == MDL_ELEMENT_STRING) {
                // The element knows only the number of its string. An unknown number prints a
                // dash, just as a null text link does in the image.
                auto* cs = static_cast<CommandString*>(MdlIndexFind(&u_->state->stringByNumber, DWORD(e->stringNumber)));
                o += indent + "string " + (cs ? Quote(cs->text, size_t(cs->length)) : std::string("-")) + "\n";
            } else if (e->kind == MDL_ELEMENT_BLOCK) {
                Block(o, e->block, indent);
            } else {
                o += indent + "font\n";
            }
        }
    }

    void Fonts(std::string& o, const char* what, ModelFontEntry* const* entries, LONG count) {
        // The unit holds an array of pointers with its count in the header. A null array prints
        // nothing, whatever the count.
        for (LONG i = 0; entries && i < count; ++i)
            o += std::string(what) + " " + std::to_string(entries[i]->id) + " " + Quote(entries[i]->name) + "\n";
    }

    // Not owned. The unit must still have its indexes, since references, rules and strings are
    // looked up through them while the text is made.
    ModelCompileUnit* u_;
};

inline std::string DumpUnit(ModelCompileUnit* unit) { return UnitDump(unit).Text(); }

}  // namespace mdltest
