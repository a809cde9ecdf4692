// Model node queries: the nodes, defaults, option lists and rules of the context's
// relocated model image, the printable areas of its page options, the paper that
// fits a size and its font lists.
#include "common/modeldata/mdl_nodes_internal.h"
#include "data/item_ids.h"

namespace {

// Slack added upwards only when a size is matched: an option width of 2100 accepts 2100 to 2117,
// but not 2099.
constexpr LONG kPaperTolerance = 17;
// Passed as the buffer size for every name converted here, so it must not exceed the name arrays
// of FontListEntry and FontSubstEntry.
constexpr int kFontNameCch = 32;

const CompiledModelHeader* HeaderOf(SettingsContext* ctx) {
    // A null context and a context without a model both come out as null, so callers have one test
    // to make.
    return ctx && ctx->model ? MdlImageHeader(ctx->model) : nullptr;
}

const BYTE* FirstListNode(const CompiledModelHeader* header) {
    return reinterpret_cast<const BYTE*>(header->firstNode);
}

// The first node of the node list that matches.
template <class Match>
const BYTE* WalkNodes(const CompiledModelHeader* header, Match match) {
    // List order matters: when several nodes match, the earliest one is the answer.
    for (const BYTE* node = FirstListNode(header); node; node = MdlNodeNext(node))
        if (match(node)) return node;
    return nullptr;
}

// The slot's node for ids with a slot, else the first node of the list with the id.
const BYTE* NodeInHeader(const CompiledModelHeader* header, WORD itemId) {
    // A slot that exists but is empty answers null; the list is not searched as a second chance.
    if (ModelNode* const* slot = MdlHeaderSlot(header, itemId)) return reinterpret_cast<const BYTE*>(*slot);
    return WalkNodes(header, [itemId](const BYTE* node) { return MdlNodeItemId(node) == itemId; });
}

// The default value of a node (0 without its option or value record).
DWORD NodeDefault(const BYTE* node) {
    if (!node) return 0;
    const BYTE* data = MdlNodeData(node);
    if (!data) return 0;
    WORD kind = MdlNodeKindWord(node);
    // Only the low byte selects the record layout; bits in the high byte must not change the
    // default.
    switch (kind & 0xff) {
        case 1: {
            // The position counts options from zero and a negative one means no default. Position
            // 2 steps over two options and returns the third one's value; position 5 in a list of
            // three runs off the end and gives 0.
            SHORT position = MdlNodeDefaultPosition(node);
            if (position < 0) return 0;
            for (const BYTE* option = data; option; option = MdlOptionNext(option), --position)
                if (position == 0) return MdlOptionValue(option);
            return 0;
        }
        // The record keeps 64 bits, of which the low 32 are returned.
        case MDL_KIND_BOOLEAN: return DWORD(MdlGet<LONGLONG>(data, MDL_BOOLEAN_DEFAULT));
        case MDL_KIND_NUMERIC: return DWORD(MdlNumericDefault(data));
        case MDL_KIND_STRING: return MdlGet<WORD>(data, offsetof(StringValue, defaultValue));
        default: return 0;
    }
}

// The page node: the node in the slot of item 8, when it is a page list.
const BYTE* PageNode(SettingsContext* ctx) {
    const CompiledModelHeader* header = HeaderOf(ctx);
    const BYTE* node = header ? MdlImageSlotNode(header, QDV_dmPaperSize) : nullptr;
    // The kind is checked because callers go on to read sizes and area lists from the options,
    // fields that belong to page options.
    if (!node || MdlKindOf(MdlNodeKindWord(node)) != MDL_KIND_PICK_PAGE) return nullptr;
    return node;
}

const BYTE* FindPageOption(const BYTE* pageNode, WORD value) {
    for (const BYTE* option = MdlNodeData(pageNode); option; option = MdlOptionNext(option))
        if (MdlOptionValue(option) == value) return option;
    return nullptr;
}

// Whether an area entry's condition holds: no condition setting, or that setting's
// value code is the entry's condition value.
bool AreaConditionHolds(SettingsContext* ctx, const BYTE* area) {
    SHORT key = MdlGet<SHORT>(area, MDL_AREA_CONDITION_KEY);
    // Key 0 marks an unconditional entry, so it must be tested before any item is looked up.
    if (key == 0) return true;
    ItemDescriptor* item = StgFindItemByKey(ctx, WORD(key));
    // A condition on a setting that this context lacks counts as not met, which makes the caller
    // pass over the entry.
    if (!item) return false;
    // The signed field is narrowed to WORD to compare as a code: a stored -1 is compared as 65535.
    return StgReadValueCode(ctx, item) == WORD(MdlGet<SHORT>(area, MDL_AREA_CONDITION_VALUE));
}

// A new array of the font entries of an image array, names in UTF-16.
FontListEntry* CopyFontArray(const ModelFontEntry* const* entries, LONG count, LONG* countOut) {
    if (!entries || count <= 0) {
        if (countOut) *countOut = 0;
        return nullptr;
    }
    // The array belongs to the caller. It starts zeroed, and the count reported below is 0 if the
    // allocation fails, so count and pointer agree.
    auto* list = static_cast<FontListEntry*>(StgAllocZero(uint32_t(count) * sizeof(FontListEntry)));
    if (countOut) *countOut = list ? count : 0;
    if (!list) return nullptr;
    const BYTE* array = reinterpret_cast<const BYTE*>(entries);
    for (LONG i = 0; i < count; ++i) {
        // The image array holds links of 8 bytes each, so entry 2 is read at offset 16.
        const BYTE* entry = MdlGetLink(array, DWORD(i) * 8);
        list[i].id = MdlGet<int32_t>(entry, MDL_FONT_ENTRY_ID);
        CmnAnsiToWide(list[i].name, reinterpret_cast<LPCSTR>(MdlGetLink(entry, MDL_FONT_ENTRY_NAME)), kFontNameCch);
    }
    return list;
}

}  // namespace

// ---- Node lookup ----

const BYTE* MdlFindNode(WORD itemId, SettingsContext* ctx) {
    const CompiledModelHeader* header = HeaderOf(ctx);
    // Id 0 is refused here, before the list walk could match a node whose item id happens to be 0.
    if (!header || itemId == 0) return nullptr;
    return NodeInHeader(header, itemId);
}

const BYTE* MdlFindNodeRule(WORD itemId, SettingsContext* ctx) {
    const BYTE* node = MdlFindNode(itemId, ctx);
    return node ? MdlNodeRule(node) : nullptr;
}

// Slots are arranged by item id, so a lookup by key has to walk the list from its start.
const BYTE* MdlFindNodeByKey(SHORT key, SettingsContext* ctx) {
    const CompiledModelHeader* header = HeaderOf(ctx);
    if (!header) return nullptr;
    return WalkNodes(header, [key](const BYTE* node) { return MdlNodeKey(node) == key; });
}

const BYTE* MdlGetNodeByKey(SHORT key, SettingsContext* ctx) { return MdlFindNodeByKey(key, ctx); }

// ---- Node facts ----

WORD MdlGetNodeKind(WORD itemId, SettingsContext* ctx) { return MdlKindOf(MdlGetNodeKindFlags(itemId, ctx)); }

// A missing node gives 0, which MdlGetNodeKind then passes through MdlKindOf like any other kind
// word.
WORD MdlGetNodeKindFlags(WORD itemId, SettingsContext* ctx) {
    const BYTE* node = MdlFindNode(itemId, ctx);
    return node ? MdlNodeKindWord(node) : 0;
}

// A result of 0 can be a real default or a missing node; a caller that must tell them apart asks
// MdlFindNode first.
DWORD MdlGetNodeDefault(WORD itemId, SettingsContext* ctx) { return NodeDefault(MdlFindNode(itemId, ctx)); }

// Follows the same lookup and default rules as MdlGetNodeDefault, for an image that need not be
// attached to a context.
DWORD MdlGetImageNodeDefault(WORD itemId, const CompiledModelHeader* header) {
    return header ? NodeDefault(NodeInHeader(header, itemId)) : 0;
}

const BYTE* MdlGetNodeData(WORD itemId, SettingsContext* ctx, SHORT* defaultPosition) {
    const BYTE* node = MdlFindNode(itemId, ctx);
    if (!node) return nullptr;
    // The position is written only when bit 0 of the kind word is set; otherwise the caller's
    // variable keeps its earlier value.
    if (defaultPosition && (MdlNodeKindWord(node) & 1)) *defaultPosition = MdlNodeDefaultPosition(node);
    return MdlNodeData(node);
}

// Returns -1 without a node, which keeps that case apart from a node with no options (0).
int MdlGetOptionCount(WORD itemId, SettingsContext* ctx) {
    const BYTE* node = MdlFindNode(itemId, ctx);
    if (!node) return -1;
    // These three kinds hold a single value record, not a list. Counting them would take the
    // record's first bytes for a link to another record.
    switch (MdlNodeKindWord(node) & 0xff) {
        case MDL_KIND_BOOLEAN:
        case MDL_KIND_NUMERIC:
        case MDL_KIND_STRING: return 0;
        default: return MdlCountList(MdlNodeData(node));
    }
}

int MdlCountList(const BYTE* list) {
    int count = 0;
    // Works for any record type whose link to the next one stands at offset 0; a null list counts
    // as 0.
    for (const BYTE* record = list; record; record = MdlGetLink(record, 0)) ++count;
    return count;
}

// ---- Rules ----

const BYTE* MdlFindRuleByKey(SHORT key, SettingsContext* ctx) {
    const CompiledModelHeader* header = HeaderOf(ctx);
    if (!header) return nullptr;
    for (const BYTE* rule = reinterpret_cast<const BYTE*>(header->rules); rule; rule = MdlRuleNext(rule))
        if (MdlRuleKey(rule) == key) return rule;
    return nullptr;
}

const BYTE* MdlFindOptionCondition(const BYTE* rule, SHORT optionValue) {
    // Null is accepted so that the result of MdlFindNodeRule or MdlFindRuleByKey can be passed in
    // unchecked.
    if (!rule) return nullptr;
    for (const BYTE* entry = MdlRuleOptions(rule); entry; entry = MdlOptionRuleNext(entry))
        if (MdlOptionRuleValue(entry) == optionValue) return entry;
    return nullptr;
}

// ---- Pages and papers ----

// The entry for the current resolution and orientation, else one for the resolution
// in any orientation, turned.
BOOL MdlGetPrintableArea(SettingsContext* ctx, RECT* rect, LONG margins[2], WORD paperOption) {
    const BYTE* page = PageNode(ctx);
    if (!page || !rect || !margins) return FALSE;
    WORD resolution = WORD(StgGetValueCode(ctx, QDV_qdmDstResolutionW, nullptr));
    WORD orientation = WORD(StgGetValueCode(ctx, QDV_dmOrientation, nullptr));
    const BYTE* option = FindPageOption(page, paperOption);
    if (!option) return FALSE;
    const BYTE* first = MdlGetLink(option, MDL_PAGE_AREAS);
    // The first pass goes through the whole list before the second begins, so an entry of the
    // right orientation wins even when one to be turned stands earlier.
    for (int pass = 0; pass < 2; ++pass) {
        for (const BYTE* area = first; area; area = MdlGetLink(area, MDL_AREA_NEXT)) {
            if (WORD(MdlGet<SHORT>(area, MDL_AREA_RESOLUTION)) != resolution) continue;
            if (pass == 0 && WORD(MdlGet<SHORT>(area, MDL_AREA_ORIENTATION)) != orientation) continue;
            // Conditions apply in both passes; dropping the orientation test does not relax them.
            if (!AreaConditionHolds(ctx, area)) continue;
            LONG left = MdlGet<LONG>(area, MDL_AREA_LEFT), top = MdlGet<LONG>(area, MDL_AREA_TOP);
            LONG width = MdlGet<LONG>(area, MDL_AREA_WIDTH), height = MdlGet<LONG>(area, MDL_AREA_HEIGHT);
            LONG margin1 = MdlGet<LONG>(area, MDL_AREA_MARGIN1), margin2 = MdlGet<LONG>(area, MDL_AREA_MARGIN2);
            // With left 100, top 50, width 4000 and height 6000, the first pass gives the
            // rectangle 100, 50, 4100, 6050. The second swaps the axes to 50, 100, 6050, 4100, and
            // the margins change places with them.
            if (pass == 0) {
                *rect = RECT{left, top, left + width, top + height};
                margins[0] = margin1;
                margins[1] = margin2;
            } else {
                *rect = RECT{top, left, top + height, left + width};
                margins[0] = margin2;
                margins[1] = margin1;
            }
            return TRUE;
        }
    }
    // Neither rect nor margins has been written when this is reached.
    return FALSE;
}

BOOL MdlGetPaperDims(SettingsContext* ctx, LONG out[2], WORD itemId) {
    const BYTE* page = PageNode(ctx);
    if (!page || !out) return FALSE;
    // Item 0 stands for the page node's own setting. Another id looks up that setting's code among
    // the same page options.
    WORD item = itemId ? itemId : MdlNodeItemId(page);
    const BYTE* option = FindPageOption(page, WORD(StgGetValueCode(ctx, item, nullptr)));
    if (!option) return FALSE;
    bool turned = StgGetItemValue(ctx, QDV_dmOrientation, nullptr) == DMORIENT_LANDSCAPE;
    // Options store the upright size, so landscape exchanges the two: 2100 by 2970 becomes 2970 by
    // 2100.
    out[0] = turned ? MdlPageLength(option) : MdlPageWidth(option);
    out[1] = turned ? MdlPageWidth(option) : MdlPageLength(option);
    return TRUE;
}

WORD MdlFindPaperIdBySize(SettingsContext* ctx, SHORT width, SHORT length, SHORT tolerant) {
    const BYTE* page = PageNode(ctx);
    if (!page) return 0;
    LONG t = tolerant ? kPaperTolerance : 0;
    auto within = [t](LONG v, LONG low) { return low <= v && v <= low + t; };
    ItemDescriptor* pageItem = StgFindItem(ctx, MdlNodeItemId(page));
    for (const BYTE* option = MdlNodeData(page); option; option = MdlOptionNext(option)) {
        LONG w = MdlPageWidth(option), l = MdlPageLength(option);
        // The size may match either way round, but both sides must fit in the same arrangement.
        bool fits = (within(width, w) && within(length, l)) || (within(length, w) && within(width, l));
        if (!fits) continue;
        // Options carry value codes while the caller gets the stored id, so the code is
        // translated; without the item the code itself serves.
        uint64_t stored = pageItem ? StgValueCodeToStored(ctx, pageItem, MdlOptionValue(option))
                                   : MdlOptionValue(option);
        WORD id = WORD(stored);
        // The id comes from the page list but must also be allowed as output paper. A refused id
        // does not end the search, since a later option may have the same size.
        if (DmIsItemValueAllowed(QDV_qdmOutPaperSize, LONG(id), ctx) != 1) continue;
        // These ids are never returned, even when their size fits.
        if (id == 256 || (id >= 384 && id <= 393)) continue;
        return id;
    }
    return 0;
}

// ---- Fonts ----

FontListEntry* MdlGetDeviceFontList(SettingsContext* ctx, LONG* count) {
    const CompiledModelHeader* header = HeaderOf(ctx);
    if (!header) return nullptr;
    return CopyFontArray(header->deviceFonts, header->deviceFontCount, count);
}

FontListEntry* MdlGetCartridgeFontList(SettingsContext* ctx, LONG* count) {
    const CompiledModelHeader* header = HeaderOf(ctx);
    if (!header) return nullptr;
    return CopyFontArray(header->cartridges, header->cartridgeCount, count);
}

// The caller owns the returned array. The count is not written on every null return, so it should
// be set beforehand.
FontSubstEntry* MdlGetFontSubstTable(SettingsContext* ctx, LONG* count) {
    const CompiledModelHeader* header = HeaderOf(ctx);
    if (!header) return nullptr;
    const BYTE* table =
        WalkNodes(header, [](const BYTE* node) { return MdlNodeKindWord(node) == MDL_KIND_FONT_TABLE; });
    if (!table) return nullptr;
    // Options without pairs are stepped over; the first one with a nonzero count supplies the
    // whole table.
    const BYTE* option = MdlNodeData(table);
    while (option && MdlGet<LONG>(option, MDL_FONT_COUNT) == 0) option = MdlOptionNext(option);
    if (!option) return nullptr;
    LONG pairs = MdlGet<LONG>(option, MDL_FONT_COUNT);
    // A negative count must stop here, because the unsigned cast below would turn it into a huge
    // size.
    if (pairs < 0) return nullptr;
    auto* list = static_cast<FontSubstEntry*>(StgAllocZero(uint32_t(pairs) * sizeof(FontSubstEntry)));
    if (!list) {
        if (count) *count = 0;
        return nullptr;
    }
    // Faces and device fonts are parallel arrays of 8-byte links: index i in one belongs to index
    // i in the other.
    const BYTE* faces = MdlGetLink(option, MDL_FONT_FACES);
    const BYTE* devices = MdlGetLink(option, MDL_FONT_DEVICES);
    for (LONG i = 0; i < pairs; ++i) {
        CmnAnsiToWide(list[i].face, reinterpret_cast<LPCSTR>(MdlGetLink(faces, DWORD(i) * 8)), kFontNameCch);
        CmnAnsiToWide(list[i].deviceFont, reinterpret_cast<LPCSTR>(MdlGetLink(devices, DWORD(i) * 8)),
                      kFontNameCch);
    }
    if (count) *count = pairs;
    return list;
}
