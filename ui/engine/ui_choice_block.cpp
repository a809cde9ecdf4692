// The compact choice exchange: the request block decoded into settings and the
// capability block.
#include "ui/engine/ui_choice_block.h"

#include <cstring>
#include <new>

#include "common/persist/bid_query.h"
#include "common/persist/persist.h"
#include "data/item_ids.h"
#include "ui/engine/ui_apply.h"

namespace {

// Carries small printer choices through a 32-byte block inside the private DEVMODE, in both
// directions. One path collects what the model offers from the settings context and turns it into
// capability bits through lookup tables. The other takes a marked request block, translates its
// codes into item values, runs the model actions of the changed items and writes the result back
// into the caller's DEVMODE. The change mask links setting and actions, its bits following the
// order of the choice item list. Decoding borrows the context's own DEVMODE, so saving, decoding,
// handing over and restoring must keep their order.
constexpr WORD kNone = 65535;

#define FINISHER_RUN4(first, second, third) \
    {first, second, third}, {first + 1, second, third}, {first + 2, second, third}, {first + 3, second, third}

// Searched in this order; the end row answers codes 0.
constexpr FinisherCodeRow kFinisherCodes[] = {
    {10049, kNone, 5},
    {10050, kNone, 7},
    {10058, 31, 32},
    {10059, 33, 34},
    {10060, kNone, 36},
    {10061, 37, 38},
    FINISHER_RUN4(10074, 31, 32),
    FINISHER_RUN4(10078, 6, 7),
    {10082, 39, 40},
    {10083, 42, 43},
    {10084, 44, 45},
    FINISHER_RUN4(10086, 39, 40),
    FINISHER_RUN4(10090, 42, 43),
    FINISHER_RUN4(10094, 44, 45),
    {10098, kNone, 33},
    {10099, kNone, 33},
    {10100, kNone, 33},
    {10101, kNone, 33},
    {10102, kNone, 33},
    {10103, kNone, 33},
    {0, 0, 0},
};
#undef FINISHER_RUN4
// Six single rows, two runs of four, three single rows, three runs of four, six single rows and
// the end row make 36. The searches stop at item 0, so a new row belongs before the end row.
static_assert(sizeof kFinisherCodes / sizeof kFinisherCodes[0] == 36);

// A value offered and the bit it sets in one byte of the block.
struct CodeBit {
    int32_t code;
    BYTE byte;
    // A mask to be ORed in, not a bit position.
    BYTE bit;
};

// The bits follow the request codes 2, 3 and 4 in order, which kSortCodes maps to the same values
// 1, 4 and 6. The byte differs, though: sort is byte 2 in this block and byte 3 in the request.
constexpr CodeBit kSortBits[] = {{1, 2, 0x01}, {4, 2, 0x02}, {6, 2, 0x04}};
constexpr CodeBit kPunchBits[] = {{1, 4, 0x01}, {2, 4, 0x02}, {3, 4, 0x04}};
// Request code n belongs to bit n - 2 counted from byte 5, so value 65 at bit 6 pairs with code 8
// in kStapleCodes.
constexpr CodeBit kStapleBits[] = {{34, 5, 0x01}, {33, 5, 0x02}, {18, 5, 0x04}, {17, 5, 0x08}, {2, 5, 0x10},
                                   {1, 5, 0x20},  {65, 5, 0x40}, {67, 5, 0x80}, {66, 6, 0x01}, {50, 6, 0x02},
                                   {49, 6, 0x04}};
// Request code n of kTrayCodes belongs to bit n - 1 counted from byte 7: value 13 at bit 2 is code
// 3, and value 14 at bit 15 is code 16. Bits 0x20 and 0x40 of byte 8 are absent here because
// MarkTrays sets them for the finisher codes 14 and 15.
constexpr CodeBit kTrayBits[] = {{0, 7, 0x01},  {2, 7, 0x02},  {13, 7, 0x04}, {4, 7, 0x08},  {15, 7, 0x10},
                                 {16, 7, 0x20}, {17, 7, 0x40}, {18, 7, 0x80}, {19, 8, 0x01}, {20, 8, 0x02},
                                 {21, 8, 0x04}, {22, 8, 0x08}, {23, 8, 0x10}, {14, 8, 0x80}};
constexpr CodeBit kResolutionBits[] = {{400, 10, 0x01}, {600, 10, 0x02}, {1200, 10, 0x04}};
// Request code n of kOutPaperCodes belongs to bit n - 1 counted from byte 13. Value 269 sits at
// bit 17, which is byte 15 mask 0x02, and so has code 18.
constexpr CodeBit kOutPaperBits[] = {{8, 13, 0x01},  {9, 13, 0x02},   {11, 13, 0x04},  {70, 13, 0x08},
                                     {12, 13, 0x10}, {13, 13, 0x20},  {88, 13, 0x40},  {1, 13, 0x80},
                                     {5, 14, 0x01},  {43, 14, 0x02},  {6, 14, 0x04},   {3, 14, 0x08},
                                     {267, 14, 0x10}, {268, 14, 0x20}, {66, 14, 0x40}, {269, 15, 0x02}};

// Sets the bit of the first row with this code and keeps the bits already in the byte. False means
// the code has no row, which MarkTrays uses to go on to the finisher table.
template <size_t N>
bool Mark(BYTE* block, const CodeBit (&bits)[N], int32_t code) {
    for (const CodeBit& b : bits) {
        if (b.code == code) {
            block[b.byte] |= b.bit;
            return true;
        }
    }
    return false;
}

// The condition-filtered command values of an item in a block of their own (freed
// by the caller with delete[]); null with count 0 when there are none.
int32_t* CommandValues(SettingsContext* ctx, WORD itemId, int32_t* count, bool* failed) {
    *count = 0;
    int32_t needed = 0;
    // The first call has no buffer and only asks for the size; the second fills a block of exactly
    // that many values.
    if (MdlListCommandValues(ctx, itemId, 0, nullptr, &needed) < 0) {
        *failed = true;
        return nullptr;
    }
    // An item without values is no failure: the caller marks nothing and the other features are
    // still published.
    if (needed <= 0) return nullptr;
    auto* values = new (std::nothrow) int32_t[size_t(needed)];
    if (!values || MdlListCommandValues(ctx, itemId, needed, values, count) != 0) {
        delete[] values;
        *count = 0;
        *failed = true;
        return nullptr;
    }
    return values;
}

// A failure leaves count at 0 and values null, so the loop and the delete[] do nothing and just
// the flag decides the answer. Values without a row in the table are passed over.
template <size_t N>
bool MarkCommandValues(SettingsContext* ctx, BYTE* block, WORD itemId, const CodeBit (&bits)[N]) {
    int32_t count = 0;
    bool failed = false;
    int32_t* values = CommandValues(ctx, itemId, &count, &failed);
    for (int32_t i = 0; i < count; ++i) Mark(block, bits, values[i]);
    delete[] values;
    return !failed;
}

bool MarkTrays(SettingsContext* ctx, BYTE* block) {
    // This is the bit of tray code 2 in kTrayBits, set before the model is asked and therefore
    // offered even when no tray code is found.
    block[7] |= 0x02;
    int count = UiGetOutputTrayCodes(ctx, nullptr);
    // The count is -1 when the item has no usable options. That is an answer, not a failure, so
    // the block is still built.
    if (count <= 0) return true;
    auto* codes = new (std::nothrow) WORD[size_t(count)];
    if (!codes) return false;
    count = UiGetOutputTrayCodes(ctx, codes);
    for (int i = 0; i < count; ++i) {
        if (Mark(block, kTrayBits, codes[i])) continue;
        // The third column is tried first, so a code standing in both columns counts as third.
        // Code 33 is second for item 10059 but third for item 10098, and sets 0x20. Code 31 stands
        // just in the second column and sets 0x40.
        if (UiIsFinisherCode(codes[i], u' '))
            block[8] |= 0x20;
        else if (UiIsFinisherCode(codes[i], u'2'))
            block[8] |= 0x40;
    }
    delete[] codes;
    return true;
}

bool MarkResolutions(SettingsContext* ctx, BYTE* block) {
    int count = MdlEnumResolutions(ctx, nullptr, 0);
    if (count <= 0) return true;
    // The count is in pairs, each holding two LONGs.
    auto* pairs = new (std::nothrow) LONG[size_t(count) * 2];
    if (!pairs) return false;
    count = MdlEnumResolutions(ctx, pairs, 0);
    for (int i = 0; i < count; ++i)
        if (pairs[2 * i] == pairs[2 * i + 1]) Mark(block, kResolutionBits, pairs[2 * i]);
    // Just pairs with equal halves can be marked, because the block has one number per resolution:
    // 600 with 600 sets 0x02, while 1200 with 600 sets nothing.
    delete[] pairs;
    return true;
}

// The 32 bytes of a block item of the context.
void PutBlock(SettingsContext* ctx, WORD itemId, const BYTE* bytes) {
    ItemDescriptor* item = StgFindItem(ctx, itemId);
    BYTE* at = item ? StgItemAddress(ctx, item) : nullptr;
    // A context without the item, or with one too short for the 32 bytes, is skipped silently, so
    // the copy cannot run past the item.
    if (!at || STG_TYPE_LENGTH(item->typeWord) < UI_CHOICE_BLOCK_SIZE) return;
    std::memcpy(at, bytes, UI_CHOICE_BLOCK_SIZE);
}

// ---- The request block ----

enum : BYTE {
    // Byte positions within the request block. They are not those of the capability block, where
    // for instance the tray bits start at byte 7 and the resolution bits stand in byte 10.
    kOperation = 0,
    kMarker = 1,
    kDuplexByte = 2,
    kSortByte = 3,
    kPunchByte = 4,
    kStapleByte = 5,
    kTrayByte = 6,
    kResolutionByte = 7,
    kPrintAreaByte = 8,
    kZoomLow = 10,
    kZoomHigh = 11,
    kNupByte = 12,
    kOutPaperByte = 13,
};
// A request counts as marked when its marker byte has exactly this value; other nonzero values are
// ignored too.
constexpr BYTE kMarked = 1;
constexpr BYTE kResetOperation = 2;
constexpr BYTE kQueryOperation = 3;
constexpr BYTE kReloadOperation = 4;
constexpr BYTE kOffCode = 1;
constexpr LONG kUnknownCode = -1;

// The items a request may set, in the order of their bits in the change mask.
constexpr WORD kChoiceItems[] = {QDV_qdmJobBinder, 38, 46, 53, 55, 56, 58, 61, 62, 63, 87, 89, 91, 92, 94,
                                 119, 120, 121, 173};
static_assert(sizeof kChoiceItems / sizeof kChoiceItems[0] == 19);

// The type values of one code of a feature that is switched on (kind 0: no kind item).
constexpr LONG kTypeByOrientation = -2;  // 1 for portrait (item 7 = 1), else 3
// Codes may share values: staple codes 4, 6 and 11 all give type 50.
struct SwitchCode {
    BYTE code;
    LONG kind;
    LONG type;
};
// A feature with an on/off item: code 0 leaves it, 1 switches it off, a listed code on
// with its values, any other code on with -1 in its kind and type items.
struct SwitchFeature {
    BYTE byte;
    WORD onItem;
    WORD kindItem;  // 0: none
    WORD typeItem;
    const SwitchCode* codes;
    size_t count;
};
constexpr SwitchCode kDuplexCodes[] = {{2, 0, 1}, {3, 0, 2}, {4, 0, 3}};
constexpr SwitchCode kSortCodes[] = {{2, 0, 1}, {3, 0, 4}, {4, 0, 6}};
constexpr SwitchCode kPunchCodes[] = {{2, 0, 1}, {3, 0, 2}, {4, 0, 3}};
constexpr SwitchCode kStapleCodes[] = {{2, 0, 34}, {3, 0, 33}, {4, 0, 50},  {6, 0, 50},  {11, 0, 50}, {5, 0, 49},
                                       {7, 0, 49}, {12, 0, 49}, {8, 0, 65}, {9, 0, 67}, {10, 0, 66}};
// The one feature with a kind item. Code 2 in portrait sets item 56 to 1, item 91 to 1 and item 92
// to 1; in landscape item 92 becomes 3. Code 4 gives kind 2 and type 33.
constexpr SwitchCode kNupCodes[] = {{2, 1, kTypeByOrientation}, {3, 1, 2},  {4, 2, 33},
                                    {5, 2, 34},                 {6, 2, 37}, {7, 2, 38}};
#define SWITCH_CODES(table) table, sizeof table / sizeof table[0]
constexpr SwitchFeature kDuplex = {kDuplexByte, 58, 0, 94, SWITCH_CODES(kDuplexCodes)};
constexpr SwitchFeature kSort = {kSortByte, 61, 0, 119, SWITCH_CODES(kSortCodes)};
constexpr SwitchFeature kPunch = {kPunchByte, 62, 0, 120, SWITCH_CODES(kPunchCodes)};
constexpr SwitchFeature kStaple = {kStapleByte, 63, 0, 121, SWITCH_CODES(kStapleCodes)};
constexpr SwitchFeature kNup = {kNupByte, 56, 91, 92, SWITCH_CODES(kNupCodes)};
#undef SWITCH_CODES

// The value of one code of a single-item byte; any code not listed sets -1.
constexpr LONG kFinisherThird = -2;   // the third column of the set finisher row
constexpr LONG kFinisherSecond = -3;  // its second column
struct ValueCode {
    BYTE code;
    LONG value;
};
struct SingleFeature {
    BYTE byte;
    WORD item;
    const ValueCode* codes;
    size_t count;
};
// The two finisher markers are negative, so they cannot collide with the tray values of the table.
// ApplySingle replaces them before anything is stored.
constexpr ValueCode kTrayCodes[] = {{1, 0},   {2, 2},   {3, 13},  {4, 4},   {5, 15},  {6, 16},
                                    {7, 17},  {8, 18},  {9, 19},  {10, 20}, {11, 21}, {12, 22},
                                    {13, 23}, {14, kFinisherThird}, {15, kFinisherSecond}, {16, 14}, {17, 1}};
constexpr ValueCode kResolutionCodes[] = {{1, 400}, {2, 600}, {3, 1200}};
constexpr ValueCode kPrintAreaCodes[] = {{1, 0}, {2, 1}};
constexpr ValueCode kOutPaperCodes[] = {{1, 8},   {2, 9},   {3, 11},   {4, 70},   {5, 12},  {6, 13},
                                        {7, 88},  {8, 1},   {9, 5},    {10, 43},  {11, 6},  {12, 3},
                                        {13, 267}, {14, 268}, {15, 66}, {18, 269}};
#define VALUE_CODES(table) table, sizeof table / sizeof table[0]
constexpr SingleFeature kTray = {kTrayByte, QDV_qdmOutputTrayID, VALUE_CODES(kTrayCodes)};
constexpr SingleFeature kResolution = {kResolutionByte, 38, VALUE_CODES(kResolutionCodes)};
constexpr SingleFeature kPrintArea = {kPrintAreaByte, 173, VALUE_CODES(kPrintAreaCodes)};
constexpr SingleFeature kOutPaper = {kOutPaperByte, QDV_qdmOutPaperSize, VALUE_CODES(kOutPaperCodes)};
#undef VALUE_CODES

// Zoom codes 16385-16391 stand for these percentages; any other code is the percentage.
constexpr WORD kFirstZoomCode = 16385;
constexpr LONG kZoomSteps[] = {67, 70, 75, 80, 88, 100, 115};

LONG Item(SettingsContext* ctx, WORD id) { return LONG(StgGetItemValue(ctx, id, nullptr)); }

DWORD ApplySwitch(SettingsContext* ctx, const BYTE* block, const SwitchFeature& feature) {
    const BYTE code = block[feature.byte];
    if (code == 0) return 0;
    // Switching off changes the on/off item alone; the kind and type items keep their values.
    if (code == kOffCode) return UiSetChoiceItem(ctx, feature.onItem, 0);
    LONG kind = kUnknownCode, type = kUnknownCode;
    for (size_t i = 0; i < feature.count; ++i) {
        if (feature.codes[i].code != code) continue;
        kind = feature.codes[i].kind;
        type = feature.codes[i].type;
        // The orientation is read from the context while the caller's DEVMODE lies over it, so it
        // is the orientation of the request and not the context's own.
        if (type == kTypeByOrientation) type = Item(ctx, QDV_dmOrientation) == DMORIENT_PORTRAIT ? 1 : 3;
        break;
    }
    DWORD mask = UiSetChoiceItem(ctx, feature.onItem, 1);
    if (feature.kindItem) mask |= UiSetChoiceItem(ctx, feature.kindItem, kind);
    return mask | UiSetChoiceItem(ctx, feature.typeItem, type);
}

DWORD ApplySingle(SettingsContext* ctx, const BYTE* block, const SingleFeature& feature) {
    const BYTE code = block[feature.byte];
    if (code == 0) return 0;
    LONG value = kUnknownCode;
    for (size_t i = 0; i < feature.count; ++i) {
        if (feature.codes[i].code == code) {
            value = feature.codes[i].value;
            break;
        }
    }
    // Both replacements read WORD columns, which are never negative as a LONG, so a result of the
    // first cannot be taken for the second marker. Without a set finisher the end row gives 0.
    if (value == kFinisherThird) value = UiFindSetFinisherRow(ctx)->third;
    if (value == kFinisherSecond) value = UiFindSetFinisherRow(ctx)->second;
    return UiSetChoiceItem(ctx, feature.item, value);
}

DWORD ApplyZoom(SettingsContext* ctx, const BYTE* block) {
    // The code is stored low byte first: bytes 0x01 and 0x40 make 16385, the first step, 67
    // percent.
    const WORD code = WORD(block[kZoomLow] | block[kZoomHigh] << 8);
    if (code == 0) return 0;
    const size_t step = size_t(code - kFirstZoomCode);
    // The lower bound is tested before step is used, since for smaller codes the subtraction wraps
    // to a huge number. Code 16390 has step 5 and gives 100; code 150 is below the range and stays
    // 150.
    LONG percent = code >= kFirstZoomCode && step < sizeof kZoomSteps / sizeof kZoomSteps[0] ? kZoomSteps[step] : code;
    DWORD mask = UiSetChoiceItem(ctx, QDV_qdmFuncSelectScale, 1);
    mask |= UiSetChoiceItem(ctx, QDV_qdmScaleType, 1);
    return mask | UiSetChoiceItem(ctx, QDV_qdmScaleH, percent);
}

// The codes of the block into the context's items, in the order the exchange defines;
// answers the change mask.
DWORD ApplyCodes(SettingsContext* ctx, const BYTE* block) {
    // Cleared for any request, even one whose codes are all 0. The item is first in the list, so
    // bit 0 of the mask is set and its actions run.
    DWORD mask = UiSetChoiceItem(ctx, QDV_qdmJobBinder, 0);
    mask |= ApplySwitch(ctx, block, kDuplex);
    mask |= ApplySwitch(ctx, block, kSort);
    // Collation follows the sort item just set, so this must come after ApplySwitch. Sort code 1
    // gives 0, code 2 gives 1, and code 0 leaves collation as it was. The item is written directly
    // and adds no bit to the mask.
    if (block[kSortByte] != 0) StgSetItemValue(ctx, QDV_dmCollate, Item(ctx, 61) != 0 ? 1 : 0);
    mask |= ApplySwitch(ctx, block, kPunch);
    mask |= ApplySwitch(ctx, block, kStaple);
    mask |= ApplySingle(ctx, block, kTray);
    mask |= ApplySingle(ctx, block, kResolution);
    mask |= ApplySingle(ctx, block, kPrintArea);
    mask |= ApplyZoom(ctx, block);
    mask |= ApplySwitch(ctx, block, kNup);
    return mask | ApplySingle(ctx, block, kOutPaper);
}

// Whether the DEVMODE is of the driver's own layout, the only one that holds the block
// where the exchange puts it.
bool IsDriverLayout(const BYTE* dm) {
    // Reads the two size fields byte by byte, low byte first, so the caller's buffer needs no
    // alignment. Both must match before the block's offset in it is used.
    auto word = [dm](size_t at) { return DWORD(dm[at] | dm[at + 1] << 8); };
    return word(offsetof(DEVMODEW, dmSize)) == DmGetPublicSize() &&
           word(offsetof(DEVMODEW, dmDriverExtra)) == DmGetPrivateSize();
}

}  // namespace

int UiBuildCompactChoiceBlock(SettingsContext* ctx) {
    if (!ctx) return 0;
    BYTE block[UI_CHOICE_BLOCK_SIZE] = {};
    // Of the bytes set directly here, this one depends on the model; bytes 3, 11, 12 and 17 are
    // the same for any printer.
    block[1] = MdlHasDuplexOption(ctx) ? 7 : 0;
    block[3] = 3;
    block[11] = 1;
    block[12] = 63;
    block[17] = 1;
    // The block is filled on the stack and the chain stops at the first failure, so the two items
    // are written either both from a complete result or not at all.
    bool ok = MarkCommandValues(ctx, block, QDV_qdmSortType, kSortBits) &&
              MarkCommandValues(ctx, block, QDV_qdmPunchType, kPunchBits) &&
              MarkCommandValues(ctx, block, QDV_qdmStapleType, kStapleBits) && MarkTrays(ctx, block) &&
              MarkResolutions(ctx, block) && MarkCommandValues(ctx, block, QDV_qdmOutPaperSize, kOutPaperBits);
    if (!ok) return 0;
    const BYTE empty[UI_CHOICE_BLOCK_SIZE] = {};
    PutBlock(ctx, QDV_qdmQcomCaps, block);
    PutBlock(ctx, QDV_qdmQcomMember, empty);
    return 1;
}

int UiGetEnabledOptionCodes(SettingsContext* ctx, WORD* codes, WORD itemId) {
    const BYTE* node = MdlGetItemNode(itemId, ctx);
    if (!node || (MdlNodeKindWord(node) & 0xff) != 1) return -1;
    const BYTE* option = MdlNodeData(node);
    if (!option) return -1;
    int count = 0;
    for (; option; option = MdlOptionNext(option)) {
        const ValueSymbol* symbol = StgFindValueSymbol(int16_t(itemId), MdlOptionValue(option));
        // The symbol is looked up before the option is tested, so even a disabled option without a
        // symbol ends the search with -1. Codes already written to the buffer then have no
        // meaning.
        if (!symbol || !symbol->name) return -1;
        if (MdlIsOptionDisabled(node, SHORT(MdlOptionValue(option)), ctx)) continue;
        // The code stored is the symbol's, not the option value. With a null buffer the same walk
        // just counts, which is how callers learn the size to allocate.
        if (codes) codes[count] = symbol->code;
        ++count;
    }
    return count ? count : -1;
}

int UiGetOutputTrayCodes(SettingsContext* ctx, WORD* codes) {
    return UiGetEnabledOptionCodes(ctx, codes, QDV_qdmOutputTrayID);
}

// The answer is never null, so callers may read its columns directly. When several finisher items
// are set, the table order decides.
const FinisherCodeRow* UiFindSetFinisherRow(SettingsContext* ctx) {
    const FinisherCodeRow* row = kFinisherCodes;
    for (; row->item != 0; ++row)
        if (StgGetItemValue(ctx, row->item, nullptr) != 0) break;
    return row;
}

BOOL UiIsFinisherCode(WORD code, WCHAR selector) {
    // The end row is left out, so its zeros do not make code 0 a finisher code.
    for (const FinisherCodeRow* row = kFinisherCodes; row->item != 0; ++row) {
        WORD column = selector == u' ' ? row->third : row->second;
        if (column == code) return TRUE;
    }
    return FALSE;
}

int UiApplyCompactChoiceBlock(SettingsContext* ctx, void* devmode) {
    if (!ctx || !devmode) return 1;
    auto* caller = static_cast<BYTE*>(devmode);
    if (!IsDriverLayout(caller)) return 1;
    BYTE block[UI_CHOICE_BLOCK_SIZE];
    // Copied out first, because handOver later overwrites the caller's whole DEVMODE, including
    // the block being decoded.
    std::memcpy(block, caller + DM_OFF_QCOM_MEMBER, sizeof block);
    // Nothing to decode answers 1, the same as a success; 0 is kept for real failures.
    if (block[kMarker] != kMarked) return 1;
    BYTE* own = DmGetContextDevmode(ctx);
    if (!own || !ctx->state) return 0;
    ctx->state->refreshFlags |= UI_APPLY_CHOICE_BLOCK;
    const DWORD whole = DmGetDevmodeSize();
    // A decoded request is spent: the DEVMODE handed back carries no marked block, so
    // the merge does not keep it in the context to be decoded again.
    auto handOver = [&] {
        std::memcpy(caller, own, whole);
        std::memset(caller + DM_OFF_QCOM_MEMBER, 0, sizeof block);
        return 1;
    };
    switch (block[kOperation]) {
        case kResetOperation:
            // Unlike the decoding of codes below, this operation changes the context for good: its
            // own DEVMODE is not saved or put back.
            StgInitDefaultSettings(ctx);
            return handOver();
        case kQueryOperation:
            // When the query fails, the caller's DEVMODE is still untouched and its block still
            // marked.
            if (!BidQueryDeviceQuiet(ctx)) return 0;
            return handOver();
        case kReloadOperation:
            StgInitDefaultSettings(ctx);
            PrsLoadPrinterData(ctx->printer, 2, ctx);
            // Handed over once before the query, so that if the query fails the caller still has
            // the defaults with the printer data and an emptied block. The second call adds what
            // the query found.
            handOver();
            if (!BidQueryDeviceQuiet(ctx)) return 0;
            return handOver();
        default:
            break;
    }
    // The codes are decoded in the context's items over the caller's DEVMODE; the
    // context gets its own DEVMODE back.
    auto* saved = new (std::nothrow) BYTE[whole];
    if (!saved) return 0;
    std::memcpy(saved, own, whole);
    std::memcpy(own, caller, whole);
    // The argument is evaluated first, so all codes are in the items before the first model action
    // runs and the actions see the complete request.
    UiRunChoiceItemActions(ctx, ApplyCodes(ctx, block));
    DmApplyResolutionItems(own, ctx);
    DmSetDuplexFromItems(own, ctx);
    // The result must reach the caller before the next line puts the saved DEVMODE back; the other
    // way round the caller would get the context's old settings.
    handOver();
    std::memcpy(own, saved, whole);
    delete[] saved;
    return 1;
}

DWORD UiSetChoiceItem(SettingsContext* ctx, WORD itemId, LONG value) {
    for (size_t n = 0; n < sizeof kChoiceItems / sizeof kChoiceItems[0]; ++n) {
        if (kChoiceItems[n] != itemId) continue;
        // The value is widened with its sign, so -1 for an unknown code is stored as 64 one bits.
        StgSetItemValue(ctx, itemId, uint64_t(int64_t(value)));
        // The position in the list is the bit: item 46 is third and answers 4. The 19 items fit in
        // the 32 bits of the mask.
        return DWORD(1) << n;
    }
    return 0;
}

void UiRunChoiceItemActions(SettingsContext* ctx, DWORD mask) {
    // Actions run in list order, whatever order the items were set in. An item the model has no
    // node for is skipped.
    for (size_t n = 0; n < sizeof kChoiceItems / sizeof kChoiceItems[0]; ++n) {
        if (!(mask & (DWORD(1) << n))) continue;
        if (const BYTE* node = MdlGetItemNode(kChoiceItems[n], ctx)) MdlRunNodeActions(node, ctx);
    }
}
