// The PJL command table as the conflict API reads it: commands by name and item,
// model nodes of the node-backed commands, and the conversions between an item's
// value and the PJL value text. Value texts come from outside programs: a number
// that does not fit or a scale that would divide by zero is refused, never wrapped.
#include <cstdio>
#include <cstring>

#include "common/modeldata/modeldata.h"
#include "settingsapi/exc.h"
#include "data/item_ids.h"

namespace {

// Looks up commands, values and model nodes and converts between item values and PJL text. A name
// or an item leads to a command record; its value list, or the model node for a node-backed
// command, then supplies the conversion. The conversions to text return the bytes needed with the
// NUL, or 0 when there is no text, and fill the buffer when it is large enough, so their callers
// must compare the result with the room before reading it. PjlFormatPrinterValue differs: it
// reports the size through its length argument.
constexpr uint64_t kLengthUnit = 1200;
constexpr uint64_t kLengthTextKind = 2;

// The value record of a numeric node, or null.
const BYTE* NumericRecord(const BYTE* node) {
    if (!node || MdlKindOf(MdlNodeKindWord(node)) != MDL_KIND_NUMERIC) return nullptr;
    return MdlNodeData(node);
}

// The scale of a numeric node: value x up / down is the other side. False for a
// zero factor or a zero resolution.
bool Scale(SettingsContext* ctx, const BYTE* node, const BYTE* record, bool toText, uint64_t* up, uint64_t* down) {
    const uint64_t pjlFactor = MdlGet<WORD>(record, offsetof(NumericValue, multiplier));
    const uint64_t itemFactor = MdlGet<WORD>(record, offsetof(NumericValue, divisor));
    if (pjlFactor == 0 || itemFactor == 0) return false;
    uint64_t resolution = 1, unit = 1;
    const ItemDescriptor* item = StgFindItemByKey(ctx, WORD(MdlNodeKey(node)));
    if (item && item->textKind == kLengthTextKind) {
        // With both factors 1 and a resolution of 600, an item value of 100 is written as 100 x
        // 600 / 1200 = 50, and 50 read back gives 50 x 1200 / 600 = 100.
        resolution = uint32_t(StgGetItemValue(ctx, QDV_qdmDstResolutionW, nullptr));
        if (resolution == 0) return false;
        unit = kLengthUnit;
    }
    // Factors are 16-bit and the resolution 32-bit: the products fit 64 bits.
    *up = toText ? pjlFactor * resolution : itemFactor * unit;
    *down = toText ? itemFactor * unit : pjlFactor * resolution;
    return true;
}

// v x up / down for v above 0, at least 1; false beyond 32 bits.
bool Scaled(uint64_t v, uint64_t up, uint64_t down, uint32_t* out) {
    if (v == 0) {
        *out = 0;
        return true;
    }
    // A 32-bit value times a 48-bit factor can need 80 bits, so the product is taken in 128. The
    // division cuts off: 3 x 1 / 2 gives 1, and 1 x 1 / 2 gives 0, which is then raised to 1 so
    // that a value above 0 does not turn into 0.
    unsigned __int128 r = (unsigned __int128)v * up / down;
    if (r > UINT32_MAX) return false;
    *out = r == 0 ? 1 : uint32_t(r);
    return true;
}

// A decimal number: blanks, an optional "+", the digits up to the first other
// character (none: 0). False for a "-" or a number beyond 32 bits.
bool ReadDecimal(const char* text, uint64_t* v) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '-') return false;
    if (*p == '+') ++p;
    uint64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + uint64_t(*p - '0');
        // Tested after every digit, so n cannot outgrow its 64 bits: 4294967295 is accepted and
        // 4294967296 refused.
        if (n > UINT32_MAX) return false;
    }
    *v = n;
    return true;
}

// Writes text (needed bytes with the NUL) when it fits; 0 for a null text.
int Put(const char* text, int room, char* buffer) {
    if (!text) return 0;
    const size_t n = std::strlen(text) + 1;
    if (n > size_t(INT32_MAX)) return 0;
    // A room of exactly n is enough. A shorter one leaves the buffer untouched while the return
    // value still tells the size needed.
    if (buffer && room >= 0 && size_t(room) >= n) std::memcpy(buffer, text, n);
    return int(n);
}

// The item's text in double quotes.
int QuotedItemText(SettingsContext* ctx, const BYTE* node, int room, char* buffer) {
    ItemDescriptor* item = nullptr;
    // For a text item the value is the address of the text, so 0 means there is none.
    const uint64_t raw = StgGetItemValue(ctx, MdlNodeItemId(node), &item);
    if (!item || !raw) return 0;
    const uint32_t type = STG_TYPE_VALUE(item->typeWord);
    const uint32_t bytes = uint32_t(item->typeWord & 0xffff);
    char ansi[kPjlTokenSize] = {};
    if (type == IVT_WIDE_TEXT || type == IVT_INI_WIDE) {
        WCHAR wide[kPjlTokenSize] = {};
        // The copy stops one character short of the zeroed array, so the text ends in a NUL even
        // when the field is full.
        const uint32_t cch = bytes / 2 < kPjlTokenSize - 1 ? bytes / 2 : kPjlTokenSize - 1;
        std::memcpy(wide, reinterpret_cast<const void*>(uintptr_t(raw)), cch * sizeof(WCHAR));
        CmnWideToAnsi(ansi, wide, int(sizeof ansi));
    } else if (StgIsTextValueType(type)) {
        const uint32_t n = bytes < kPjlTokenSize - 1 ? bytes : kPjlTokenSize - 1;
        std::memcpy(ansi, reinterpret_cast<const void*>(uintptr_t(raw)), n);
    } else {
        return 0;
    }
    const size_t n = strnlen(ansi, sizeof ansi);
    if (n == 0) return 0;
    // Two quotes and the NUL: a text of 5 characters needs 8 bytes.
    const int needed = int(n) + 3;
    if (buffer && room >= needed) {
        buffer[0] = '"';
        std::memcpy(buffer + 1, ansi, n);
        buffer[n + 1] = '"';
        buffer[n + 2] = 0;
    }
    return needed;
}

// True unless a pair contradicts the record. An item that was not recorded does not count against
// the chain, items from kExcBookletItem up are ignored, and an empty chain holds.
bool Holds(const ExcHandle* handle, const ConditionChain* pairs) {
    for (const ConditionChain* p = pairs; p; p = p->next) {
        const uint32_t item = uint32_t(p->item);
        if (item < kExcBookletItem && PjlIsRecorded(handle, item) && PjlRecordedValue(handle, item) != p->value)
            return false;
    }
    return true;
}

}  // namespace

// The first record with the name decides: when its usage does not match the mask, the search ends
// with null and no later record of that name is tried. A printer option with conditions also needs
// a handle whose settings meet them, so it is not found for a null handle.
const PjlCommandRecord* PjlFindCommand(ExcHandle* handle, const char* name, uint64_t mask) {
    if (!name) return nullptr;
    const PjlCommandTable* table = PjlGetCommandTable(nullptr);
    for (int i = 0; i < table->count; ++i) {
        const PjlCommandRecord* record = &table->records[i];
        if (!record->name || std::strcmp(record->name, name) != 0) continue;
        if (!(record->usage & mask)) return nullptr;
        if ((record->usage & PJLU_PRINTER_OPTION) && record->optionConditions &&
            !(handle && MdlEvalMappedConditionChain(handle->context, record->optionConditions)))
            return nullptr;
        return record;
    }
    return nullptr;
}

// The first record of the item decides here too, and a mask it does not match gives null.
const PjlCommandRecord* PjlFindCommandByItem(SettingsContext*, uint32_t item, uint64_t mask) {
    const PjlCommandTable* table = PjlGetCommandTable(nullptr);
    for (int i = 0; i < table->count; ++i) {
        const PjlCommandRecord* record = &table->records[i];
        if (record->item == item) return (record->usage & mask) ? record : nullptr;
    }
    return nullptr;
}

// Leads from a recorded switch item to the item whose command is written for it; 0 means that the
// map has no such row.
uint32_t PjlMapSwitchItem(uint32_t item) {
    const PjlSwitchMap* map = PjlGetSwitchValueMap();
    for (int i = 0; i < map->count; ++i)
        if (uint32_t(map->rows[i].item) == item) return uint32_t(map->rows[i].target);
    return 0;
}

// Prefers a node of the asked variant that has command texts, then the last node of that variant,
// then the first node of the item whatever its variant. With nodes of variants 1, 0 and 0, none
// with command texts, variant 0 yields the third and variant 2 the first.
const BYTE* PjlFindModelNode(SettingsContext* ctx, uint32_t item, uint32_t variant) {
    if (!ctx || !ctx->model || item == 0 || item > 0xffff) return nullptr;
    const BYTE* first = nullptr;
    const BYTE* lastOfVariant = nullptr;
    const BYTE* node = reinterpret_cast<const BYTE*>(MdlImageHeader(ctx->model)->firstNode);
    for (; node; node = MdlNodeNext(node)) {
        if (MdlNodeItemId(node) != item) continue;
        if (!first) first = node;
        if (uint32_t(uint16_t(MdlNodeVariant(node))) != variant) continue;
        if (MdlNodeCommands(node)) return node;
        lastOfVariant = node;
    }
    return lastOfVariant ? lastOfVariant : first;
}

// A null record or a missing list counts as 0 entries, so callers can loop without a test of their
// own and PjlValueAt returns null for every index.
int PjlValueCount(const PjlCommandRecord* record) {
    const PjlValueList* list = record ? PjlCommandValueList(record) : nullptr;
    return list && list->entries ? list->count : 0;
}

const PjlValueEntry* PjlValueAt(const PjlCommandRecord* record, int index) {
    return index >= 0 && index < PjlValueCount(record) ? &PjlCommandValueList(record)->entries[index] : nullptr;
}

// Entries may share a text under different conditions. The first whose condition holds is taken;
// when none holds, the first with the text is returned, so null means that the command does not
// list the text at all.
const PjlValueEntry* PjlFindValueEntry(SettingsContext* ctx, const PjlCommandRecord* record, const char* text) {
    const PjlValueEntry* first = nullptr;
    for (int i = 0; i < PjlValueCount(record); ++i) {
        const PjlValueEntry* entry = PjlValueAt(record, i);
        if (!entry->text || std::strcmp(entry->text, text) != 0) continue;
        if (MdlEvalConditionChain(ctx, entry->condition)) return entry;
        if (!first) first = entry;
    }
    return first;
}

// False means a number that was refused: a minus sign, more than 32 bits or a scale that fails. A
// name the node does not list, a missing node and a kind not handled here give true with the value
// 0, which looks the same as a real 0.
bool PjlNodeTextToValue(SettingsContext* ctx, const BYTE* node, uint64_t kind, const char* text, uint32_t* value) {
    *value = 0;
    if (!node || !text) return true;
    if (kind == PJLK_ENUM) {
        if (!MdlIsListKind(MdlNodeKindWord(node))) return true;
        for (const BYTE* option = MdlNodeData(node); option; option = MdlOptionNext(option)) {
            LPCSTR name = MdlOptionCommand(option);
            if (name && std::strcmp(name, text) == 0) {
                *value = MdlOptionValue(option);
                break;
            }
        }
        return true;
    }
    if (kind != PJLK_NUMERIC) return true;
    uint64_t v = 0;
    if (!ReadDecimal(text, &v)) return false;
    const BYTE* record = NumericRecord(node);
    // 0 needs no scale, and without a numeric record there is none, so the number is passed on as
    // read.
    if (v == 0 || !record) {
        *value = uint32_t(v);
        return true;
    }
    uint64_t up, down;
    return Scale(ctx, node, record, false, &up, &down) && Scaled(v, up, down, value);
}

int PjlNodeValueToText(SettingsContext* ctx, const BYTE* node, uint64_t value, uint64_t kind, int room, char* buffer) {
    if (!node) return 0;
    switch (kind) {
        case PJLK_ENUM: {
            if (!MdlIsListKind(MdlNodeKindWord(node))) return 0;
            for (const BYTE* option = MdlNodeData(node); option; option = MdlOptionNext(option)) {
                // Options are compared by the low 16 bits, and the first match ends the search
                // even if it has no name.
                if (MdlOptionValue(option) != WORD(value & 0xffff)) continue;
                LPCSTR name = MdlOptionCommand(option);
                return name && name[0] ? Put(name, room, buffer) : 0;
            }
            return 0;
        }
        case MDL_KIND_BOOLEAN: {
            const BYTE* record = MdlNodeData(node);
            if (!record || MdlKindOf(MdlNodeKindWord(node)) != MDL_KIND_BOOLEAN) return 0;
            auto text = reinterpret_cast<LPCSTR>(MdlGetLink(record, value ? MDL_BOOLEAN_TRUE : MDL_BOOLEAN_FALSE));
            return Put(text, room, buffer);
        }
        case PJLK_NUMERIC: {
            const BYTE* record = NumericRecord(node);
            uint32_t v = uint32_t(value);
            uint64_t up, down;
            // A value that cannot be scaled has no text. 0 skips the scale and is printed as 0, as
            // is every value when the node has no numeric record.
            if (record && v != 0 && !(Scale(ctx, node, record, true, &up, &down) && Scaled(v, up, down, &v)))
                return 0;
            char text[16];
            std::snprintf(text, sizeof text, "%u", record ? v : 0u);
            return Put(text, room, buffer);
        }
        case PJLK_TEXT:
            // The value argument is not used here: the text comes from the item's current setting.
            return QuotedItemText(ctx, node, room, buffer);
        default:
            return 0;
    }
}

// With a handle, the command's preset pairs and the entry's own set list must not contradict the
// record; a null handle switches both tests off. The index tells which entry was taken, but it is
// also 0 when nothing was found, so the return value has to be tested first.
int PjlFindListEntryText(ExcHandle* handle, const PjlCommandRecord* record, uint64_t value, int room, char* buffer,
                         int* index) {
    if (index) *index = 0;
    if (handle && !Holds(handle, record->presetPairs)) return 0;
    for (int i = 0; i < PjlValueCount(record); ++i) {
        const PjlValueEntry* entry = PjlValueAt(record, i);
        // A neutral entry fits whatever the value is, so it hides the entries after it as soon as
        // its set list holds.
        if (uint32_t(entry->value) != uint32_t(value) && !(entry->flags & PJLV_NEUTRAL)) continue;
        if (handle && !Holds(handle, entry->setList)) continue;
        if (index) *index = i;
        return Put(entry->text, room, buffer);
    }
    return 0;
}

// Returns 1 when the room is too small and 0 otherwise, with the needed size in *length. Preset
// pairs that do not hold give size 0, not a failure. Node-backed commands are converted from the
// value code, the others from the item value.
int PjlFormatPrinterValue(SettingsContext* ctx, const PjlCommandRecord* record, int room, char* buffer,
                          int* length) {
    int needed = 0;
    if (MdlEvalConditionChain(ctx, record->presetPairs)) {
        const WORD item = WORD(record->item);
        if (record->flags & PJLF_NODE)
            needed = PjlNodeValueToText(ctx, PjlFindModelNode(ctx, record->item, record->variant),
                                        StgGetValueCode(ctx, item, nullptr), record->kind, room, buffer);
        else
            needed = PjlFindListEntryText(nullptr, record, StgGetItemValue(ctx, item, nullptr), room, buffer,
                                          nullptr);
    }
    if (length) *length = needed;
    return room < needed ? 1 : 0;
}
