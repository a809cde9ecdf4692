// The device's answers read into items. The answers are outside input: every array is
// read only within its own entry count and the bytes the provider wrote, every text
// ends inside its buffer, and an answer larger than any device gives is refused.
#include <cstring>

#include "common/persist/bid_query.h"
#include "data/item_ids.h"

namespace {

// No device answers more than this; a larger claim fails the read.
constexpr DWORD kMaxAnswerBytes = 1u << 20;
constexpr DWORD kMediaNameBytes = 257;
constexpr int32_t kDefaultTrayCode = 3;
constexpr WORD kNothing1 = 2048, kNothing2 = 2049;

constexpr struct {
    WORD first, last;
} kClearedOptionRanges[] = {{10014, 10045}, {10046, 10109}, {10290, 10353}, {10111, 10174}};

// One answer by code: the zero-filled buffer and what the provider wrote into it.
class Answer {
public:
    Answer() = default;
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    ~Answer() { StgFree(bytes_); }

    // Asks for the size, then for the answer into a buffer of at least minBytes.
    // False only when the buffer cannot be had.
    bool Read(const BidiApiTable* api, HANDLE query, DWORD code, DWORD minBytes = 0) {
        DWORD needed = 0;
        LONG size = api->answerByCode(query, code, nullptr, 0, &needed);
        if (size <= 0) return true;
        size_ = DWORD(size) > minBytes ? DWORD(size) : minBytes;
        if (size_ > kMaxAnswerBytes) return false;
        // Four bytes more than the provider is told of: a text that fills the buffer
        // still ends inside it.
        bytes_ = static_cast<BYTE*>(StgAllocZero(size_ + 4));
        if (!bytes_) return false;
        result_ = api->answerByCode(query, code, bytes_, size_, &needed);
        return true;
    }
    DWORD Size() const { return bytes_ ? size_ : 0; }
    LONG Result() const { return result_; }
    bool Failed() const { return result_ == -1; }
    // The 32-bit entries that the provider says it wrote and that lie in the buffer.
    DWORD Entries() const {
        if (!bytes_ || result_ <= 0) return 0;
        DWORD fit = size_ / 4;
        return DWORD(result_) < fit ? DWORD(result_) : fit;
    }
    int32_t Entry(DWORD i) const {
        uint32_t v = 0;
        std::memcpy(&v, bytes_ + 4 * size_t(i), 4);
        return int32_t(v);
    }
    // The text at a byte offset, ending at its zero or at the buffer's end; the
    // offset moves past it.
    const char* Text(DWORD* offset, DWORD* length) const {
        static const char kEmpty[] = "";
        if (!bytes_ || *offset >= size_) {
            *length = 0;
            return kEmpty;
        }
        const char* text = reinterpret_cast<const char*>(bytes_) + *offset;
        *length = DWORD(strnlen(text, size_ - *offset));
        *offset += *length + 1;
        return text;
    }

private:
    BYTE* bytes_ = nullptr;
    DWORD size_ = 0;
    LONG result_ = 0;
};

WORD Find(int32_t code, const BidiCodeRow* table) { return BidFindItemByCode(code, table); }

// An item without a value map takes any value; one with a map only the values it holds.
bool Mapped(SettingsContext* ctx, WORD id, WORD value) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    if (!item) return false;
    if (!item->nameRef || !item->nameRef->valueMap) return true;
    return StgIsStoredValueMapped(ctx, item, value) != FALSE;
}

// Stores ANSI text in a text item: at most length bytes and never more than the item
// holds with its zero, never ending on the lead byte of a double-byte character.
void StoreAnsi(SettingsContext* ctx, WORD id, const char* text, DWORD length) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    if (!item) return;
    BYTE* at = StgWriteItemText(ctx, item, u"");
    DWORD room = STG_TYPE_LENGTH(item->typeWord);
    if (!at || room == 0) return;
    DWORD n = 0, limit = length < room - 1 ? length : room - 1;
    while (n < limit) {
        DWORD step = IsDBCSLeadByte(BYTE(text[n])) ? 2 : 1;
        if (n + step > limit) break;
        n += step;
    }
    std::memcpy(at, text, n);
}

// A media value of the device: "nothing" and values that item 54 does not map are 0.
WORD MediaValue(SettingsContext* ctx, int32_t code) {
    WORD value = Find(code, BidGetMediaCodeMap());
    if (value == kNothing1 || value == kNothing2) return 0;
    if (value && !Mapped(ctx, QDV_qdmMediaType, value)) return 0;
    return value;
}

// The paper id and orientation of a device paper code for a tray's paper item.
void PaperOf(SettingsContext* ctx, int32_t code, WORD paperItem, WORD* paper, WORD* orientation) {
    *orientation = 0;
    WORD id = Find(code, BidGetPaperCodeMap());
    if (!id) {
        id = Find(code, BidGetPaperCodeMapRotated());
        if (id) *orientation = 1;
    }
    if (id == kNothing1 || id == kNothing2) id = 0;
    if (id && !Mapped(ctx, paperItem, id)) id = 0;
    *paper = id;
}

// The candidate that comes first in the preferred order; 0 when none is listed.
int32_t Preferred(const int32_t* candidates, DWORD count) {
    for (const int32_t* code = BidGetPreferredTrayOrder(); *code; ++code)
        for (DWORD i = 0; i < count; ++i)
            if (candidates[i] == *code) return *code;
    return 0;
}

bool ReadTrays(const BidiApiTable* api, HANDLE query, SettingsContext* ctx) {
    ExtWideAnswer detailsWanted{0};
    StgBroadcastEvent(ctx, EXT_EVENT_TRAY_DETAILS_WANTED, &detailsWanted);
    bool details = detailsWanted.answer != 0;
    Answer trays, paper, media, state;
    if (!trays.Read(api, query, BIDI_CODE_TRAYS)) return false;
    if (details) {
        if (!paper.Read(api, query, BIDI_CODE_TRAY_PAPER) || !media.Read(api, query, BIDI_CODE_TRAY_MEDIA) ||
            !state.Read(api, query, BIDI_CODE_TRAY_STATE))
            return false;
        if (!paper.Size() || !media.Size() || !state.Size()) return true;
        StgBroadcastEvent(ctx, EXT_EVENT_TRAYS_RESET, nullptr);
    }
    const DWORD count = trays.Entries();
    // Candidates per kind: cover, mark, reverse cover.
    auto* candidates = static_cast<int32_t*>(StgAllocZero(3 * (count + 1) * sizeof(int32_t)));
    if (!candidates) return false;
    DWORD candidateCount[3] = {};
    DWORD words[4] = {};
    BYTE flags = 0;
    for (DWORD i = 0; i < count; ++i) {
        const int32_t code = trays.Entry(i);
        WORD installed = Find(code, BidGetTrayFieldMap());
        // A tray the tables do not know has no items.
        if (!installed) continue;
        StgSetItemValue(ctx, installed, 1);
        if (!details) continue;
        const WORD trayValue = Find(code, BidGetTrayBinMap());
        if (i < paper.Entries()) {
            WORD id = 0, orientation = 0;
            WORD paperItem = Find(code, BidGetTrayPaperMap());
            PaperOf(ctx, paper.Entry(i), paperItem, &id, &orientation);
            StgSetItemValue(ctx, paperItem, id);
            StgSetItemValue(ctx, Find(code, BidGetTrayOrientMap()), orientation);
        }
        if (i < media.Entries()) {
            WORD value = MediaValue(ctx, media.Entry(i));
            if (value == 0 && !StgIsGlobalFeatureOn(13)) value = 1;
            StgSetItemValue(ctx, Find(code, BidGetTrayMediaMap()), value);
        }
        if (i >= state.Entries()) continue;
        const DWORD s = DWORD(state.Entry(i));
        const WORD lockItem = Find(code, BidGetTrayLockMap());
        StgSetItemValue(ctx, lockItem, s & 1);
        const DWORD index = lockItem - QDV_qdmTrayLock0;
        for (DWORD k = 1; k <= 3; ++k) {
            ExtTrayFlagEvent test{s, k, 0};
            StgBroadcastEvent(ctx, EXT_EVENT_TRAY_FLAG_TEST, &test);
            if (test.result && index < 32) words[k] |= 1u << index;
        }
        constexpr struct {
            DWORD bit;
            WORD item;
        } kKinds[] = {{1u << 2, QDV_qdmCoverDefTray}, {1u << 3, QDV_qdmMPDefTray}, {1u << 9, QDV_qdmReverseCoverDefTray}};
        for (int kind = 0; kind < 3; ++kind) {
            if (!(s & kKinds[kind].bit)) continue;
            StgSetItemValue(ctx, kKinds[kind].item, trayValue);
            candidates[kind * (count + 1) + candidateCount[kind]++] = code;
        }
        ExtTrayFlagEvent any{s, 0, 0};
        StgBroadcastEvent(ctx, EXT_EVENT_TRAY_FLAG_TEST, &any);
        if (any.result) {
            ExtTrayRecordEvent record{s, trayValue, &flags};
            StgBroadcastEvent(ctx, EXT_EVENT_TRAY_RECORDED, &record);
        }
    }
    if (details) {
        constexpr WORD kItems[] = {QDV_qdmCoverDefTray, QDV_qdmMPDefTray, QDV_qdmReverseCoverDefTray};
        constexpr BYTE kBits[] = {0x1, 0x2, 0x40};
        for (int kind = 0; kind < 3; ++kind) {
            int32_t chosen = Preferred(candidates + kind * (count + 1), candidateCount[kind]);
            StgSetItemValue(ctx, kItems[kind], Find(chosen ? chosen : kDefaultTrayCode, BidGetTrayBinMap()));
            if (candidateCount[kind]) flags |= kBits[kind];
        }
        constexpr BYTE kWordBits[] = {0, 0x4, 0x8, 0x10};
        for (int k = 1; k <= 3; ++k) {
            if (words[k]) flags |= kWordBits[k];
            StgSetItemValue(ctx, WORD(QDV_qdmTrayChapterSep1 + k - 1), words[k]);
        }
        DmPutBidiFunc(ctx, flags);
    }
    StgFree(candidates);
    return true;
}

void BidSettleOptionFlags(int finisherCode, SettingsContext* ctx) { StgFixFinisherNoPunch(finisherCode, ctx); }

bool ReadOptions(const BidiApiTable* api, HANDLE query, SettingsContext* ctx) {
    Answer options;
    if (!options.Read(api, query, BIDI_CODE_OPTIONS)) return false;
    int32_t finisher = 0;
    const BidiCodeRow* map = BidGetOptionCodeMap(0);
    for (DWORD i = 0; i < options.Entries(); ++i) {
        const int32_t code = options.Entry(i);
        if (WORD item = Find(code, map)) {
            StgSetItemValue(ctx, item, 1);
            StgMapOneStepSource(item, code, nullptr, ctx);
        }
        if (BidIsFinisherCode(code)) finisher = code;
    }
    BidSettleOptionFlags(finisher, ctx);
    return true;
}

bool ReadMemory(const BidiApiTable* api, HANDLE query, SettingsContext* ctx) {
    Answer memory;
    if (!memory.Read(api, query, BIDI_CODE_MEMORY)) return false;
    if (memory.Size() > 3 && !memory.Failed())
        StgSetItemValue(ctx, QDV_qdmPrinterMemory, uint32_t(memory.Entry(0)) >> 10);
    return true;
}

DWORD ItemBytes(SettingsContext* ctx, WORD id) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    return item ? STG_TYPE_LENGTH(item->typeWord) : 0;
}

bool ReadSystemVersion(const BidiApiTable* api, HANDLE query, SettingsContext* ctx) {
    Answer version;
    if (!version.Read(api, query, BIDI_CODE_SYSTEM_VERSION, ItemBytes(ctx, QDV_qdmSystemVersion))) return false;
    if (version.Result() != 0 && !version.Failed()) {
        DWORD offset = 0, length = 0;
        const char* text = version.Text(&offset, &length);
        StoreAnsi(ctx, QDV_qdmSystemVersion, text, length);
    }
    return true;
}

int SlotCount() {
    int n = 0;
    for (const CustomMediaSlot* s = StgGetCustomMediaSlotTable(); s && s->slot; ++s) ++n;
    return n;
}

bool ReadCustomMedia(const BidiApiTable* api, HANDLE query, SettingsContext* ctx) {
    CmnResetCustomMediaItems(ctx->printer, ctx);
    Answer countAnswer;
    if (!countAnswer.Read(api, query, BIDI_CODE_MEDIA_COUNT)) return false;
    if (countAnswer.Result() <= 0) return true;
    // More media than the slots can hold are never taken.
    DWORD count = DWORD(countAnswer.Result());
    DWORD slots = DWORD(SlotCount());
    if (count > slots) count = slots;
    Answer codes, names, charsets;
    if (!codes.Read(api, query, BIDI_CODE_MEDIA_CODES) ||
        !names.Read(api, query, BIDI_CODE_MEDIA_NAMES, count * kMediaNameBytes) ||
        !charsets.Read(api, query, BIDI_CODE_MEDIA_CHARSETS))
        return false;
    if (!codes.Size() || !names.Size() || !charsets.Size()) return true;
    if (codes.Entries() < count) count = codes.Entries();
    if (charsets.Entries() < count) count = charsets.Entries();
    StgSetValueCode(ctx, QDV_wdmCustomMediaDataNum, count);
    const CustomMediaSlot* slot = StgGetCustomMediaSlotTable();
    DWORD offset = 0;
    for (DWORD i = 0; i < count; ++i, ++slot) {
        WORD value = MediaValue(ctx, codes.Entry(i));
        StgSetItemValue(ctx, slot->quoteItem, value ? value : 1);
        DWORD length = 0;
        const char* name = names.Text(&offset, &length);
        StoreAnsi(ctx, slot->nameItem, name, length < kMediaNameBytes - 1 ? length : kMediaNameBytes - 1);
        StgSetItemValue(ctx, slot->charsetItem, uint32_t(charsets.Entry(i)));
    }
    return true;
}

// Probes a kind-15 text value and reads it into a text item.
void ReadValueText(const BidiApiTable* api, HANDLE query, SettingsContext* ctx, DWORD code, WORD id) {
    DWORD needed = 0;
    BOOL probed = api->value(query, BIDI_VALUE_KIND, code, nullptr, 0, &needed);
    if (!probed && GetLastError() != ERROR_ACCESS_DENIED) return;
    if (needed == 0 || needed > kMaxAnswerBytes) return;
    DWORD size = needed > ItemBytes(ctx, id) ? needed : ItemBytes(ctx, id);
    auto* buffer = static_cast<char*>(StgAllocZero(size + 1));
    if (!buffer) return;
    DWORD got = 0;
    if (api->value(query, BIDI_VALUE_KIND, code, buffer, size, &got))
        StoreAnsi(ctx, id, buffer, DWORD(strnlen(buffer, size)));
    StgFree(buffer);
}

bool Retarget(const BidiApiTable* api, HANDLE session, HANDLE* query, SettingsContext* ctx) {
    if (api->retargetQuery(session, query, BIDI_VALUE_KIND, 1)) return true;
    DWORD error = GetLastError();
    if (error == BIDI_PARTIAL_ERROR) return true;
    BidRecordError(ctx, error);
    return false;
}

}  // namespace

int BidReadDeviceBlocks(const BidiApiTable* api, HANDLE session, HANDLE query, SettingsContext* ctx) {
    if (!Retarget(api, session, &query, ctx)) return 1;
    BYTE value[4] = {};
    DWORD needed = 0;
    if (api->value(query, BIDI_VALUE_KIND, BIDI_VALUE_MEMORY_TYPE, value, sizeof value, &needed)) {
        uint32_t v = uint32_t(value[0]) | uint32_t(value[1]) << 8 | uint32_t(value[2]) << 16 | uint32_t(value[3]) << 24;
        StgSetItemValue(ctx, QDV_qdmMemoryType, needed != 0 && v == 2 ? 0 : 1);
    }
    ReadValueText(api, query, ctx, BIDI_VALUE_EMULATION_VERSION, QDV_qdmEmulationVersion);
    ReadValueText(api, query, ctx, BIDI_VALUE_OTHER, QDV_qdmOther);
    return 1;
}

int BidReadDeviceBlock(const BidiApiTable* api, HANDLE session, HANDLE query, SettingsContext* ctx) {
    if (!Retarget(api, session, &query, ctx)) return 1;
    ReadValueText(api, query, ctx, BIDI_VALUE_EMULATION_VERSION, QDV_qdmEmulationVersion);
    return 1;
}

int BidReadDeviceExtras(const BidiApiTable* api, HANDLE session, HANDLE query, SettingsContext* ctx) {
    if (!ReadSystemVersion(api, query, ctx)) return 0;
    BidReadDeviceBlock(api, session, query, ctx);
    return 1;
}

int BidReadDeviceOptions(const BidiApiTable* api, HANDLE session, HANDLE query, SettingsContext* ctx) {
    BYTE* block = StgGetPrinterBlock(ctx);
    const DWORD blockSize = StgGetPrinterBlockSize();
    if (!block) return 0;
    auto* saved = static_cast<BYTE*>(StgAllocZero(blockSize));
    if (!saved) return 0;
    std::memcpy(saved, block, blockSize);
    for (const auto& range : kClearedOptionRanges)
        for (DWORD id = range.first; id <= range.last; ++id)
            if (StgFindItem(ctx, WORD(id))) StgSetItemValue(ctx, WORD(id), 0);
    bool ok = ReadTrays(api, query, ctx) && ReadOptions(api, query, ctx) && ReadMemory(api, query, ctx) &&
              ReadSystemVersion(api, query, ctx);
    if (ok && PrsIsCustomMediaInForce(ctx) && StgIsGlobalFeatureOn(11)) ok = ReadCustomMedia(api, query, ctx);
    if (ok) {
        StgBroadcastEvent(ctx, EXT_EVENT_DEVICE_READ, nullptr);
        BidReadDeviceBlocks(api, session, query, ctx);
        PrsSaveItems(ctx->printer, ctx, 2, 1);
    } else {
        std::memcpy(block, saved, blockSize);
    }
    StgFree(saved);
    return ok ? 1 : 0;
}
