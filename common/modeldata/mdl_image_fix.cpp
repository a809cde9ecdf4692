// Relocating a model image: every link, from the header along every node, rule and
// script, is checked and turned into an address. A cache file is outside input, so
// each record reached is claimed in a map of the image before it is read: records
// may not overlap (a link converted later could otherwise change a count or a link
// already checked), a record reached again must be reached as the same kind, and
// chains must run in the direction the writer writes them, so every chain ends.
#include <cstdint>
#include <initializer_list>

#include "common/modeldata/model_image.h"

namespace {

// What a position of the image holds; one entry per two bytes (records start at
// even offsets).
enum Kind : BYTE {
    K_FREE = 0,
    K_HEADER,
    K_NODE,
    K_COMMANDS,
    K_TEXT,
    K_WIDE_TEXT,
    K_COMMAND_TEXT,
    K_OPTION,
    K_PAGE,
    K_SLOT,
    K_FONT,
    K_AREA,
    K_PAPERS,
    K_NAME_ARRAY,
    K_BOOLEAN,
    K_NUMERIC,
    K_STRING,
    K_RULE,
    K_PROGRAM,
    K_OPTION_RULE,
    K_ACTION,
    K_GROUP,
    K_ALERT_ACTION,
    K_ALERT,
    K_BLOCK,
    K_ELEMENT,
    K_FONT_ARRAY,
    K_FONT_ENTRY,
    K_INSIDE = 0xFF,  // inside a record that starts earlier
};

// The record kind of a node's data by its UI kind word; K_FREE for kinds that
// have no option data.
Kind DataKind(WORD kind) {
    switch (kind & ~MDL_KIND_FLAGS) {
        case MDL_KIND_PICK_ONE:
        case MDL_KIND_PICK_MANY: return K_OPTION;
        case MDL_KIND_PICK_PAGE: return K_PAGE;
        case MDL_KIND_PICK_SLOT: return K_SLOT;
        case MDL_KIND_FONT_TABLE: return K_FONT;
        case MDL_KIND_BOOLEAN: return K_BOOLEAN;
        case MDL_KIND_NUMERIC: return K_NUMERIC;
        case MDL_KIND_STRING: return K_STRING;
        default: return K_FREE;
    }
}

DWORD OptionSize(Kind kind) {
    switch (kind) {
        case K_PAGE: return MDL_PAGE_SIZE;
        case K_SLOT: return MDL_SLOT_SIZE;
        case K_FONT: return MDL_FONT_SIZE;
        default: return MDL_OPTION_SIZE;
    }
}

class Relocator {
public:
    Relocator(BYTE* image, DWORD size, BYTE* map) : image_(image), size_(size), map_(map) {}

    bool Run() {
        if (size_ < MDL_IMAGE_HEADER_SIZE || size_ % 2 || Get<DWORD>(0, offsetof(CompiledModelHeader, totalSize)) != size_)
            return false;
        bool terminated = false;
        for (DWORD i = 0; i < 15 && !terminated; ++i) terminated = Get<WCHAR>(0, i * 2) == 0;
        if (!terminated || Claim(0, MDL_IMAGE_HEADER_SIZE, K_HEADER, false) != FRESH) return false;
        return FixNodes() && FixRules() && FixTail();
    }

private:
    enum ClaimResult { FRESH, SEEN, REFUSED };
    enum Direction { DOWN, UP };  // next links lead to lower or to higher offsets

    template <class T>
    T Get(DWORD record, DWORD field) const {
        return MdlGet<T>(image_ + record, field);
    }

    // Whether count entries of the map are all free, a word at a time.
    static bool Free(const BYTE* entries, DWORD count) {
        ULONGLONG any = 0;
        for (; count >= 8; entries += 8, count -= 8) {
            ULONGLONG word;
            std::memcpy(&word, entries, 8);
            any |= word;
        }
        for (; count; --count) any |= *entries++;
        return any == 0;
    }

    // Claims bytes for a record of a kind. A record that may be reached from more
    // than one place (shared) answers SEEN when it was claimed as the same kind.
    ClaimResult Claim(DWORD offset, ULONGLONG bytes, Kind kind, bool shared) {
        if (!bytes || offset % 2 || ULONGLONG(offset) + bytes > size_) return REFUSED;
        DWORD first = offset / 2, count = DWORD((bytes + 1) / 2);
        if (map_[first] == kind && shared) return SEEN;
        if (!Free(map_ + first, count)) return REFUSED;
        map_[first] = kind;
        std::memset(map_ + first + 1, K_INSIDE, count - 1);
        return FRESH;
    }

    // Reads a stored link, checks it and stores the address in its place. target
    // is 0 for no link. Plain links are even, tagged ones offset * 16 + 1 with the
    // offset a multiple of 4; every target lies behind the header.
    bool Link(DWORD record, DWORD field, bool tagged, DWORD* target) {
        ULONGLONG stored = Get<ULONGLONG>(record, field);
        *target = 0;
        if (stored == 0) return true;
        ULONGLONG offset = stored;
        if (tagged) {
            if ((stored & 0xF) != 1) return false;
            offset = stored >> 4;
            if (offset % 4) return false;
        }
        if (offset % 2 || offset < MDL_IMAGE_HEADER_SIZE || offset >= size_) return false;
        ULONGLONG address = ULONGLONG(uintptr_t(image_ + offset));
        std::memcpy(image_ + record + field, &address, sizeof address);
        *target = DWORD(offset);
        return true;
    }
    // A link that must lead somewhere.
    bool NonZeroLink(DWORD record, DWORD field, bool tagged, DWORD* target) {
        return Link(record, field, tagged, target) && *target != 0;
    }
    // The next link of a chain entry; it must lead onwards in the chain's direction.
    bool Next(DWORD record, bool tagged, Direction direction, DWORD* next) {
        if (!Link(record, 0, tagged, next)) return false;
        return *next == 0 || (direction == DOWN ? *next < record : *next > record);
    }

    // ---- Leaves ----

    bool Text(DWORD offset) {
        if (!offset) return true;
        const void* end = std::memchr(image_ + offset, 0, size_ - offset);
        return end && Claim(offset, ULONGLONG(static_cast<const BYTE*>(end) - (image_ + offset)) + 1, K_TEXT, true) != REFUSED;
    }
    bool TextAt(DWORD record, DWORD field) {
        DWORD text;
        return Link(record, field, false, &text) && Text(text);
    }
    bool WideText(DWORD offset) {
        if (!offset) return true;
        for (DWORD at = offset; at + 2 <= size_; at += 2)
            if (Get<WCHAR>(at, 0) == 0) return Claim(offset, at + 2 - offset, K_WIDE_TEXT, true) != REFUSED;
        return false;
    }
    // A Judge program: operations up to the end operator, well formed, so that the
    // evaluator never holds more than 127 values on its stack.
    bool Program(DWORD offset) {
        if (!offset) return true;
        if (map_[offset / 2] == K_PROGRAM) return true;
        if (map_[offset / 2] != K_FREE) return false;
        DWORD count = 0;
        for (DWORD at = offset;; at += 4) {
            if (ULONGLONG(at) + 4 > size_) return false;
            ++count;
            if (Get<WORD>(at, 0) == MDL_OP_OPERATOR && Get<WORD>(at, 2) == MDL_OPR_END) break;
        }
        if (!MdlCheckProgram(reinterpret_cast<const ConditionOp*>(image_ + offset), LONG(count))) return false;
        return Claim(offset, ULONGLONG(count) * 4, K_PROGRAM, true) == FRESH;
    }
    bool ProgramAt(DWORD record, DWORD field) {
        DWORD program;
        return Link(record, field, true, &program) && Program(program);
    }
    // An array of count links to texts of one font-table option.
    bool NameArray(DWORD record, DWORD field, LONG count) {
        DWORD array;
        if (!Link(record, field, false, &array)) return false;
        if (count == 0 || !array) return count == 0 && !array;
        if (Claim(array, ULONGLONG(count) * 8, K_NAME_ARRAY, false) != FRESH) return false;
        for (LONG i = 0; i < count; ++i) {
            DWORD text;
            if (!NonZeroLink(array, DWORD(i) * 8, false, &text) || !Text(text)) return false;
        }
        return true;
    }

    // ---- Nodes and their data ----

    bool FixNodes() {
        DWORD first;
        if (!Link(0, offsetof(CompiledModelHeader, firstNode), false, &first) || !Nodes(first)) return false;
        for (DWORD field = offsetof(CompiledModelHeader, slotsLow); field < offsetof(CompiledModelHeader, uiResourceModule);
             field += 8) {
            DWORD node;
            if (!Link(0, field, false, &node) || !Nodes(node)) return false;
        }
        return true;
    }

    bool Nodes(DWORD at) {
        while (at) {
            ClaimResult c = Claim(at, MDL_NODE_SIZE, K_NODE, true);
            if (c != FRESH) return c == SEEN;
            DWORD commands, rule, data;
            if (!Link(at, MDL_NODE_COMMANDS, false, &commands) || !Commands(commands)) return false;
            if (!Link(at, MDL_NODE_RULE, false, &rule) || !Rules(rule)) return false;
            if (!Link(at, MDL_NODE_DATA, false, &data)) return false;
            Kind kind = DataKind(Get<WORD>(at, MDL_NODE_KIND));
            if (data && (kind == K_FREE || !OptionData(data, kind))) return false;
            if (!Next(at, false, DOWN, &at)) return false;
        }
        return true;
    }

    bool Commands(DWORD at) {
        if (!at) return true;
        ClaimResult c = Claim(at, MDL_COMMANDS_SIZE, K_COMMANDS, true);
        if (c != FRESH) return c == SEEN;
        return TextAt(at, MDL_COMMANDS_BEFORE) && TextAt(at, MDL_COMMANDS_AFTER);
    }

    bool OptionData(DWORD at, Kind kind) {
        switch (kind) {
            case K_BOOLEAN: {
                ClaimResult c = Claim(at, MDL_BOOLEAN_SIZE, kind, true);
                if (c != FRESH) return c == SEEN;
                return TextAt(at, MDL_BOOLEAN_TRUE) && TextAt(at, MDL_BOOLEAN_FALSE);
            }
            case K_NUMERIC: return Claim(at, MDL_NUMERIC_SIZE, kind, true) != REFUSED;
            case K_STRING: return Claim(at, MDL_STRING_SIZE, kind, true) != REFUSED;
            default: break;
        }
        while (at) {
            ClaimResult c = Claim(at, OptionSize(kind), kind, true);
            if (c != FRESH) return c == SEEN;
            if (!TextAt(at, MDL_OPTION_COMMAND)) return false;
            if (kind == K_PAGE) {
                DWORD areas;
                if (!Link(at, MDL_PAGE_AREAS, false, &areas) || !Areas(areas)) return false;
            } else if (kind == K_SLOT) {
                LONG count = Get<LONG>(at, MDL_SLOT_COUNT);
                DWORD papers;
                if (count < 0 || !Link(at, MDL_SLOT_PAPERS, false, &papers)) return false;
                if (count == 0 || !papers) {
                    if (count != 0 || papers) return false;
                } else if (Claim(papers, ULONGLONG(count) * 2, K_PAPERS, false) != FRESH) {
                    return false;
                }
            } else if (kind == K_FONT) {
                LONG count = Get<LONG>(at, MDL_FONT_COUNT);
                if (count < 0 || !NameArray(at, MDL_FONT_FACES, count) || !NameArray(at, MDL_FONT_DEVICES, count))
                    return false;
            }
            if (!Next(at, false, DOWN, &at)) return false;
        }
        return true;
    }

    bool Areas(DWORD at) {
        while (at) {
            ClaimResult c = Claim(at, MDL_AREA_SIZE, K_AREA, true);
            if (c != FRESH) return c == SEEN;
            if (!Next(at, false, DOWN, &at)) return false;
        }
        return true;
    }

    // ---- Rules and the object area ----

    bool FixRules() {
        DWORD first;
        return Link(0, offsetof(CompiledModelHeader, rules), false, &first) && Rules(first);
    }

    bool Rules(DWORD at) {
        while (at) {
            ClaimResult c = Claim(at, MDL_RULE_SIZE, K_RULE, true);
            if (c != FRESH) return c == SEEN;
            DWORD options, alerts, actions1, actions2;
            if (!ProgramAt(at, MDL_RULE_DISABLE) || !ProgramAt(at, MDL_RULE_HIDE) || !ProgramAt(at, MDL_RULE_THIRD) ||
                !Link(at, MDL_RULE_OPTIONS, true, &options) || !OptionRules(options) ||
                !Link(at, MDL_RULE_ALERTS, true, &alerts) || !Alerts(alerts) ||
                !Link(at, MDL_RULE_ACTIONS1, true, &actions1) || !Groups(actions1) ||
                !Link(at, MDL_RULE_ACTIONS2, true, &actions2) || !Groups(actions2))
                return false;
            if (!Next(at, false, UP, &at)) return false;
        }
        return true;
    }

    // Walks a chain of the object area: each new entry is claimed and its own
    // fields checked by fields(entry).
    template <class Fields>
    bool Chain(DWORD at, DWORD size, Kind kind, Fields fields) {
        while (at) {
            ClaimResult c = Claim(at, size, kind, true);
            if (c != FRESH) return c == SEEN;
            if (!fields(at) || !Next(at, true, UP, &at)) return false;
        }
        return true;
    }

    bool OptionRules(DWORD at) {
        return Chain(at, MDL_OPTION_RULE_SIZE, K_OPTION_RULE, [this](DWORD e) {
            return ProgramAt(e, MDL_OPTION_RULE_DISABLE) && ProgramAt(e, MDL_OPTION_RULE_HIDE) &&
                   ProgramAt(e, MDL_OPTION_RULE_THIRD);
        });
    }
    bool Actions(DWORD at) {
        return Chain(at, MDL_ACTION_SIZE, K_ACTION, [](DWORD) { return true; });
    }
    bool Groups(DWORD at) {
        return Chain(at, MDL_GROUP_SIZE, K_GROUP, [this](DWORD e) {
            DWORD actions;
            return ProgramAt(e, MDL_GROUP_PROGRAM) && Link(e, MDL_GROUP_ACTIONS, true, &actions) && Actions(actions);
        });
    }
    bool AlertActions(DWORD at) {
        return Chain(at, MDL_ALERT_ACTION_SIZE, K_ALERT_ACTION, [this](DWORD e) {
            DWORD groups;
            return Link(e, MDL_ALERT_ACTION_GROUPS, true, &groups) && Groups(groups);
        });
    }
    bool Alerts(DWORD at) {
        return Chain(at, MDL_ALERT_SIZE, K_ALERT, [this](DWORD e) {
            DWORD actions;
            return ProgramAt(e, MDL_ALERT_PROGRAM) && Link(e, MDL_ALERT_ACTIONS, true, &actions) && AlertActions(actions);
        });
    }

    // ---- Tail: module names, scripts, font arrays ----

    bool FixTail() {
        DWORD text;
        for (size_t field : {offsetof(CompiledModelHeader, uiResourceModule), offsetof(CompiledModelHeader, dependentModule)})
            if (!Link(0, DWORD(field), false, &text) || !WideText(text)) return false;
        for (DWORD i = 0; i < MDL_SCRIPT_COUNT; ++i) {
            DWORD block;
            if (!Link(0, DWORD(offsetof(CompiledModelHeader, scripts)) + i * 8, false, &block) || !Block(block, 0))
                return false;
        }
        return FontArray(offsetof(CompiledModelHeader, deviceFonts), offsetof(CompiledModelHeader, deviceFontCount)) &&
               FontArray(offsetof(CompiledModelHeader, cartridges), offsetof(CompiledModelHeader, cartridgeCount));
    }

    // A script block and its lists; lists stand before their block and a nested
    // block before its element, so following them always leads to lower offsets.
    bool Block(DWORD at, int depth) {
        if (!at) return true;
        if (depth > MDL_MAX_SCRIPT_DEPTH) return false;
        ClaimResult c = Claim(at, MDL_BLOCK_SIZE, K_BLOCK, true);
        if (c != FRESH) return c == SEEN;
        DWORD thenList, elseList;
        return ProgramAt(at, MDL_BLOCK_PROGRAM) && Link(at, MDL_BLOCK_THEN, false, &thenList) && thenList < at &&
               Elements(thenList, depth) && Link(at, MDL_BLOCK_ELSE, false, &elseList) && elseList < at &&
               Elements(elseList, depth);
    }

    bool Elements(DWORD at, int depth) {
        while (at) {
            if (ULONGLONG(at) + 16 > size_) return false;
            ULONGLONG kind = Get<ULONGLONG>(at, MDL_ELEMENT_KIND);
            DWORD size = MdlElementSize(kind);
            ClaimResult c = size ? Claim(at, size, K_ELEMENT, true) : REFUSED;
            if (c != FRESH) return c == SEEN;
            if (kind == MDL_ELEMENT_STRING) {
                ULONGLONG length = Get<ULONGLONG>(at, MDL_ELEMENT_LENGTH);
                DWORD text;
                if (!Link(at, MDL_ELEMENT_TEXT, false, &text)) return false;
                if (!text) {
                    if (length) return false;
                } else if (length == 0 || length > size_ - text || image_[text + length - 1] != 0 ||
                           Claim(text, length, K_COMMAND_TEXT, true) == REFUSED) {
                    return false;
                }
            } else if (kind == MDL_ELEMENT_BLOCK) {
                DWORD nested;
                if (!NonZeroLink(at, MDL_ELEMENT_NESTED, false, &nested) || nested >= at || !Block(nested, depth + 1))
                    return false;
            }
            if (!Next(at, false, DOWN, &at)) return false;
        }
        return true;
    }

    bool FontArray(DWORD arrayField, DWORD countField) {
        LONG count = Get<LONG>(0, countField);
        DWORD array;
        if (count < 0 || !Link(0, arrayField, false, &array)) return false;
        if (count == 0 || !array) return count == 0 && !array;
        if (Claim(array, ULONGLONG(count) * 8, K_FONT_ARRAY, false) != FRESH) return false;
        for (LONG i = 0; i < count; ++i) {
            DWORD entry;
            if (!NonZeroLink(array, DWORD(i) * 8, false, &entry)) return false;
            ClaimResult c = Claim(entry, MDL_FONT_ENTRY_SIZE, K_FONT_ENTRY, true);
            if (c == REFUSED) return false;
            DWORD name;
            if (c == FRESH && (!NonZeroLink(entry, MDL_FONT_ENTRY_NAME, false, &name) || !Text(name))) return false;
        }
        return true;
    }

    BYTE* image_;
    DWORD size_;
    BYTE* map_;
};

}  // namespace

BOOL MdlRelocateImage(BYTE* image, DWORD size) {
    if (!image || size < MDL_IMAGE_HEADER_SIZE) return FALSE;
    auto* map = static_cast<BYTE*>(GlobalAlloc(GPTR, SIZE_T(size) / 2 + 1));
    if (!map) return FALSE;
    bool ok = Relocator(image, size, map).Run();
    GlobalFree(map);
    return ok ? TRUE : FALSE;
}
