// The job-header script interpreter: runs a script of the model image (a
// conditional record of element lists) against the settings of a context, once
// to measure its text and once to write it into a buffer of that size.
#include <cstdio>
#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"
#include "render/gr_script.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kFontNameCch = 32;
// The longest text item any script can name, in bytes.
constexpr DWORD kItemTextMax = 1024;

const CompiledModelHeader* HeaderOf(SettingsContext* ctx) {
    return (ctx && ctx->model) ? MdlImageHeader(ctx->model) : nullptr;
}

// The option of a list node whose value code is the low 16 bits of value.
const BYTE* FindOption(const BYTE* node, uint64_t value) {
    for (const BYTE* option = MdlNodeData(node); option; option = MdlOptionNext(option))
        if (MdlOptionValue(option) == WORD(value)) return option;
    return nullptr;
}

// A heap-held font list of count records of size bytes, with count bounded by
// the block the handle leads to; null (count 0) when there is none.
const BYTE* FontList(SettingsContext* ctx, WORD countItem, WORD listItem, DWORD size, LONG* count) {
    *count = 0;
    const auto stored = LONG(int16_t(StgGetItemValue(ctx, countItem, nullptr)));
    if (stored <= 0) return nullptr;
    void* block = StgFontListGet(DWORD(StgGetItemValue(ctx, listItem, nullptr)));
    if (!block) return nullptr;
    const SIZE_T records = GlobalSize(block) / size;
    *count = SIZE_T(stored) < records ? stored : LONG(records);
    return static_cast<const BYTE*>(block);
}

// A UTF-16 name of at most 32 characters, read through its byte offset, in ANSI.
void AppendFontName(GrTextSink* sink, const BYTE* at) {
    WCHAR wide[kFontNameCch + 1] = {};
    memcpy(wide, at, kFontNameCch * sizeof(WCHAR));
    char ansi[2 * kFontNameCch + 2];
    CmnWideToAnsi(ansi, wide, int(sizeof ansi));
    GrSinkAppendOutside(sink, ansi, sizeof ansi);
}

// A list line: lead, a double quote, the entries each ended by "/", then the last
// character written (the last "/", or the opening quote without entries) becomes
// the closing double quote, and " \r\n" follows.
template <class EachEntry>
void AppendListLine(GrTextSink* sink, const char* lead, EachEntry each) {
    GrSinkAppendText(sink, lead);
    GrSinkAppend(sink, "\"", 1);
    each();
    if (sink->buffer && !sink->overflow && sink->position > 0 && sink->position <= sink->capacity)
        sink->buffer[sink->position - 1] = '"';
    GrSinkAppend(sink, " \r\n", 3);
}

int DeviceFontList(SettingsContext* ctx, GrTextSink* sink) {
    LONG count = 0;
    const BYTE* list = FontList(ctx, QDV_qdmDeviceFontNum, QDV_qdmDeviceFont, sizeof(FontListEntry), &count);
    if (!list) return 0;
    AppendListLine(sink, "@PJL SET DEVFONTID = ", [&] {
        for (LONG i = 0; i < count; ++i) {
            const BYTE* entry = list + size_t(i) * sizeof(FontListEntry);
            const WORD id = WORD(MdlGet<uint32_t>(entry, offsetof(FontListEntry, id)));
            if (id == 0xFFFF) continue;
            char number[8];
            snprintf(number, sizeof number, "%u", unsigned(id));
            GrSinkAppendText(sink, number);
            GrSinkAppend(sink, "+", 1);
            AppendFontName(sink, entry + offsetof(FontListEntry, name));
            GrSinkAppend(sink, "/", 1);
        }
    });
    return 0;
}

// The substitution table of a FontTbl option that has substitution pairs.
void FontSubstitutionTable(SettingsContext* ctx, const BYTE* option, GrTextSink* sink) {
    if (!option || MdlGet<LONG>(option, MDL_FONT_COUNT) <= 0) return;
    LONG count = 0;
    const BYTE* list = FontList(ctx, QDV_qdmFontTableNum, QDV_qdmFontTable, sizeof(FontSubstEntry), &count);
    if (!list) return;
    AppendListLine(sink, "@PJL SET SUBFONTTABLE = ", [&] {
        for (LONG i = 0; i < count; ++i) {
            const BYTE* entry = list + size_t(i) * sizeof(FontSubstEntry);
            AppendFontName(sink, entry + offsetof(FontSubstEntry, face));
            GrSinkAppend(sink, "+", 1);
            AppendFontName(sink, entry + offsetof(FontSubstEntry, deviceFont));
            GrSinkAppend(sink, "/", 1);
        }
    });
}

int OptionText(const BYTE* node, const BYTE* option, GrTextSink* sink) {
    LPCSTR text = option ? MdlOptionCommand(option) : nullptr;
    if (text) GrAppendAffixed(node, text, sink);
    return 0;
}

int BooleanText(const BYTE* node, uint64_t value, GrTextSink* sink) {
    const BYTE* data = MdlNodeData(node);
    if (!data) return 0;
    auto* text = reinterpret_cast<LPCSTR>(MdlGetLink(data, value ? MDL_BOOLEAN_TRUE : MDL_BOOLEAN_FALSE));
    if (text) GrAppendAffixed(node, text, sink);
    return 0;
}

// Signed items are numbers below zero as well: value x multiplier / divisor is
// worked out in signed 64-bit arithmetic, so -10 with divisor 10 gives -1.
int NumericText(const ItemDescriptor* item, const BYTE* node, uint64_t value, GrTextSink* sink) {
    const BYTE* data = MdlNodeData(node);
    if (!data) return 0;
    const int64_t multiplier = MdlGet<WORD>(data, offsetof(NumericValue, multiplier));
    const int64_t divisor = MdlGet<WORD>(data, offsetof(NumericValue, divisor));
    if (divisor == 0) return 0;
    char text[24];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(GrSignedValue(item, value) * multiplier / divisor));
    GrAppendAffixed(node, text, sink);
    return 0;
}

// A text item's value in ANSI, read within the item's own length. Every text
// type held in UTF-16 is converted; the others are taken as they are.
int StringText(SettingsContext* ctx, const ItemDescriptor* item, const BYTE* node, GrTextSink* sink) {
    const BYTE* at = StgItemAddress(ctx, item);
    if (!at) return -1;
    DWORD bytes = STG_TYPE_LENGTH(item->typeWord);
    if (bytes > kItemTextMax) bytes = kItemTextMax;
    const uint32_t type = STG_TYPE_VALUE(item->typeWord);
    char ansi[kItemTextMax + 2];
    if (type == IVT_WIDE || type == IVT_WIDE_TEXT || type == IVT_INI_WIDE || type == IVT_INI_WIDE2) {
        WCHAR wide[kItemTextMax / 2 + 1] = {};
        memcpy(wide, at, bytes / 2 * sizeof(WCHAR));
        CmnWideToAnsi(ansi, wide, int(bytes / 2 * 2 + 2));
    } else {
        memcpy(ansi, at, bytes);
        ansi[bytes] = 0;
    }
    GrAppendAffixedOutside(node, ansi, sizeof ansi, sink);
    return 0;
}

}  // namespace

const BYTE* GrFindCommandNode(SHORT key, SHORT qualifier, SettingsContext* ctx) {
    const CompiledModelHeader* header = HeaderOf(ctx);
    if (!header) return nullptr;
    for (auto* node = reinterpret_cast<const BYTE*>(header->firstNode); node; node = MdlNodeNext(node)) {
        if (MdlNodeKey(node) != key) continue;
        if (MdlNodeVariant(node) == qualifier || (MdlNodeKindWord(node) & MDL_KIND_IDENTITY)) return node;
    }
    return nullptr;
}

namespace {

LPCSTR Affix(const BYTE* node, DWORD which) {
    const BYTE* affixes = node ? MdlNodeCommands(node) : nullptr;
    return affixes ? reinterpret_cast<LPCSTR>(MdlGetLink(affixes, which)) : nullptr;
}

}  // namespace

void GrAppendPrefix(const BYTE* node, GrTextSink* sink) { GrSinkAppendText(sink, Affix(node, MDL_COMMANDS_BEFORE)); }

void GrAppendSuffix(const BYTE* node, GrTextSink* sink) { GrSinkAppendText(sink, Affix(node, MDL_COMMANDS_AFTER)); }

int GrAppendAffixed(const BYTE* node, const char* text, GrTextSink* sink) {
    GrAppendPrefix(node, sink);
    GrSinkAppendText(sink, text);
    GrAppendSuffix(node, sink);
    return 0;
}

int GrAppendAffixedOutside(const BYTE* node, const char* text, size_t limit, GrTextSink* sink) {
    GrAppendPrefix(node, sink);
    GrSinkAppendOutside(sink, text, limit);
    GrAppendSuffix(node, sink);
    return 0;
}

int GrRunSettingElement(SettingsContext* ctx, const BYTE* element, GrTextSink* sink) {
    const SHORT key = MdlGet<SHORT>(element, MDL_ELEMENT_KEY);
    const SHORT qualifier = MdlGet<SHORT>(element, MDL_ELEMENT_VARIANT);
    ItemDescriptor* item = StgFindItemByKey(ctx, WORD(key));
    const BYTE* node = GrFindCommandNode(key, qualifier, ctx);
    if (!item || !node) return -1;
    const uint64_t value = StgReadValueCode(ctx, item);
    if (item->textKind && GrFormatSetting(ctx, item, value, node, sink)) return 0;

    const WORD kindWord = MdlNodeKindWord(node);
    if (kindWord & MDL_KIND_TYPE_UNKNOWN) return 0;
    switch (MdlKindOf(kindWord)) {
        case MDL_KIND_PICK_ONE:
        case MDL_KIND_PICK_PAGE:
        case MDL_KIND_PICK_SLOT:
            return OptionText(node, FindOption(node, value), sink);
        case MDL_KIND_FONT_TABLE: {
            const BYTE* option = FindOption(node, value);
            OptionText(node, option, sink);
            FontSubstitutionTable(ctx, option, sink);
            return 0;
        }
        case MDL_KIND_BOOLEAN:
            return BooleanText(node, value, sink);
        case MDL_KIND_NUMERIC:
            return NumericText(item, node, value, sink);
        case MDL_KIND_STRING:
            return StringText(ctx, item, node, sink);
        default:
            return 0;
    }
}

int GrRunScriptList(SettingsContext* ctx, const BYTE* first, GrTextSink* sink) {
    int result = 0;
    for (const BYTE* element = first; element; element = MdlGetLink(element, MDL_ELEMENT_NEXT)) {
        switch (MdlGet<ULONGLONG>(element, MDL_ELEMENT_KIND)) {
            case MDL_ELEMENT_GROUP:
                result = GrRunSettingElement(ctx, element, sink);
                break;
            case MDL_ELEMENT_STRING: {
                // The length counts the terminator; the text may hold zero bytes.
                const ULONGLONG length = MdlGet<ULONGLONG>(element, MDL_ELEMENT_LENGTH);
                auto* text = reinterpret_cast<const char*>(MdlGetLink(element, MDL_ELEMENT_TEXT));
                if (text && length > 1) GrSinkAppend(sink, text, size_t(length - 1));
                continue;
            }
            case MDL_ELEMENT_BLOCK:
                result = GrRunScriptBranch(ctx, MdlGetLink(element, MDL_ELEMENT_NESTED), sink);
                break;
            case MDL_ELEMENT_FONT:
                result = DeviceFontList(ctx, sink);
                break;
            default:
                result = -1;
                break;
        }
        if (result == -1) return -1;
    }
    return result;
}

// The image allows only a bounded nesting of blocks, so the recursion is bounded.
int GrRunScriptBranch(SettingsContext* ctx, const BYTE* block, GrTextSink* sink) {
    if (!block) return 0;
    auto* program = reinterpret_cast<const ConditionOp*>(MdlGetLink(block, MDL_BLOCK_PROGRAM));
    const bool then = !program || MdlEvalCondition(program, ctx) != 0;
    return GrRunScriptList(ctx, MdlGetLink(block, then ? MDL_BLOCK_THEN : MDL_BLOCK_ELSE), sink);
}

int GrRunScript(SettingsContext* ctx, int slot, int render, char* buffer, DWORD capacity, DWORD* length) {
    const CompiledModelHeader* header = HeaderOf(ctx);
    const bool rendering = render && buffer;
    GrTextSink sink{rendering ? buffer : nullptr, rendering ? capacity : 0, 0, false};
    int result = 0;
    if (header && slot >= 0 && slot < MDL_SCRIPT_COUNT)
        result = GrRunScriptBranch(ctx, reinterpret_cast<const BYTE*>(header->scripts[slot]), &sink);
    if (sink.overflow) result = -1;
    if (length) *length = DWORD(sink.position);
    if (!rendering && result == 0 && sink.position > 0) return 1;
    return result;
}

int GrScriptJobStart(SettingsContext* ctx, int render, char* buffer, DWORD capacity, DWORD* length) {
    return GrRunScript(ctx, kGrScriptJobStart, render, buffer, capacity, length);
}

int GrScriptPageStart(SettingsContext* ctx, int render, char* buffer, DWORD capacity, DWORD* length) {
    return GrRunScript(ctx, kGrScriptPageStart, render, buffer, capacity, length);
}

int GrScriptPageEnd(SettingsContext* ctx, int render, char* buffer, DWORD capacity, DWORD* length) {
    return GrRunScript(ctx, kGrScriptPageEnd, render, buffer, capacity, length);
}
