// The capability block of the compact choice exchange.
#include "ui/engine/ui_choice_block.h"

#include <cstring>
#include <new>

#include "data/item_ids.h"

namespace {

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
static_assert(sizeof kFinisherCodes / sizeof kFinisherCodes[0] == 36);

// A value offered and the bit it sets in one byte of the block.
struct CodeBit {
    int32_t code;
    BYTE byte;
    BYTE bit;
};

constexpr CodeBit kSortBits[] = {{1, 2, 0x01}, {4, 2, 0x02}, {6, 2, 0x04}};
constexpr CodeBit kPunchBits[] = {{1, 4, 0x01}, {2, 4, 0x02}, {3, 4, 0x04}};
constexpr CodeBit kStapleBits[] = {{34, 5, 0x01}, {33, 5, 0x02}, {18, 5, 0x04}, {17, 5, 0x08}, {2, 5, 0x10},
                                   {1, 5, 0x20},  {65, 5, 0x40}, {67, 5, 0x80}, {66, 6, 0x01}, {50, 6, 0x02},
                                   {49, 6, 0x04}};
constexpr CodeBit kTrayBits[] = {{0, 7, 0x01},  {2, 7, 0x02},  {13, 7, 0x04}, {4, 7, 0x08},  {15, 7, 0x10},
                                 {16, 7, 0x20}, {17, 7, 0x40}, {18, 7, 0x80}, {19, 8, 0x01}, {20, 8, 0x02},
                                 {21, 8, 0x04}, {22, 8, 0x08}, {23, 8, 0x10}, {14, 8, 0x80}};
constexpr CodeBit kResolutionBits[] = {{400, 10, 0x01}, {600, 10, 0x02}, {1200, 10, 0x04}};
constexpr CodeBit kOutPaperBits[] = {{8, 13, 0x01},  {9, 13, 0x02},   {11, 13, 0x04},  {70, 13, 0x08},
                                     {12, 13, 0x10}, {13, 13, 0x20},  {88, 13, 0x40},  {1, 13, 0x80},
                                     {5, 14, 0x01},  {43, 14, 0x02},  {6, 14, 0x04},   {3, 14, 0x08},
                                     {267, 14, 0x10}, {268, 14, 0x20}, {66, 14, 0x40}, {269, 15, 0x02}};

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
    if (MdlListCommandValues(ctx, itemId, 0, nullptr, &needed) < 0) {
        *failed = true;
        return nullptr;
    }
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
    block[7] |= 0x02;
    int count = UiGetOutputTrayCodes(ctx, nullptr);
    if (count <= 0) return true;
    auto* codes = new (std::nothrow) WORD[size_t(count)];
    if (!codes) return false;
    count = UiGetOutputTrayCodes(ctx, codes);
    for (int i = 0; i < count; ++i) {
        if (Mark(block, kTrayBits, codes[i])) continue;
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
    auto* pairs = new (std::nothrow) LONG[size_t(count) * 2];
    if (!pairs) return false;
    count = MdlEnumResolutions(ctx, pairs, 0);
    for (int i = 0; i < count; ++i)
        if (pairs[2 * i] == pairs[2 * i + 1]) Mark(block, kResolutionBits, pairs[2 * i]);
    delete[] pairs;
    return true;
}

// The 32 bytes of a block item of the context.
void PutBlock(SettingsContext* ctx, WORD itemId, const BYTE* bytes) {
    ItemDescriptor* item = StgFindItem(ctx, itemId);
    BYTE* at = item ? StgItemAddress(ctx, item) : nullptr;
    if (!at || STG_TYPE_LENGTH(item->typeWord) < UI_CHOICE_BLOCK_SIZE) return;
    std::memcpy(at, bytes, UI_CHOICE_BLOCK_SIZE);
}

}  // namespace

int UiBuildCompactChoiceBlock(SettingsContext* ctx) {
    if (!ctx) return 0;
    BYTE block[UI_CHOICE_BLOCK_SIZE] = {};
    block[1] = MdlHasDuplexOption(ctx) ? 7 : 0;
    block[3] = 3;
    block[11] = 1;
    block[12] = 63;
    block[17] = 1;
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
        if (!symbol || !symbol->name) return -1;
        if (MdlIsOptionDisabled(node, SHORT(MdlOptionValue(option)), ctx)) continue;
        if (codes) codes[count] = symbol->code;
        ++count;
    }
    return count ? count : -1;
}

int UiGetOutputTrayCodes(SettingsContext* ctx, WORD* codes) {
    return UiGetEnabledOptionCodes(ctx, codes, QDV_qdmOutputTrayID);
}

const FinisherCodeRow* UiFindSetFinisherRow(SettingsContext* ctx) {
    const FinisherCodeRow* row = kFinisherCodes;
    for (; row->item != 0; ++row)
        if (StgGetItemValue(ctx, row->item, nullptr) != 0) break;
    return row;
}

BOOL UiIsFinisherCode(WORD code, WCHAR selector) {
    for (const FinisherCodeRow* row = kFinisherCodes; row->item != 0; ++row) {
        WORD column = selector == u' ' ? row->third : row->second;
        if (column == code) return TRUE;
    }
    return FALSE;
}
