// The preset images of a context: the preset-class and stamp-class items of a preset as
// it was applied, so that selecting it again needs no file.
#include <cstring>

#include "common/persist/persist.h"

namespace {

constexpr uint64_t kImageClasses = 0x0c | 0xc0;  // preset class, stamp class
constexpr size_t kRecordHead = 4;                // u16 item id, u16 byte length

// An image: its byte count, then one record per item in table order.
struct Image {
    uint32_t used;
    uint32_t capacity;
    BYTE bytes[1];
};

bool TakesPart(const ItemDescriptor& item) {
    return item.id != 0 && item.id <= 0xffff && (item.stateBits & kImageClasses) != 0 &&
           STG_TYPE_LENGTH(item.typeWord) != 0 && !PrsIsSecretItem(item.id);
}

// "PresetList%d" with n from 0 to 15; -1 for any other key.
int ImageIndex(LPCWSTR key) {
    constexpr char16_t kPrefix[] = u"PresetList";
    constexpr int kPrefixCch = int(sizeof kPrefix / sizeof kPrefix[0]) - 1;
    if (!key || lstrlenW(key) <= kPrefixCch || _wcsnicmp(key, kPrefix, kPrefixCch) != 0) return -1;
    int n = 0;
    for (LPCWSTR p = key + kPrefixCch; *p; ++p) {
        if (*p < u'0' || *p > u'9' || p - key > kPrefixCch + 1) return -1;
        n = n * 10 + (*p - u'0');
    }
    return n < PRS_PRESET_IMAGE_COUNT ? n : -1;
}

uint32_t ImageSize(SettingsContext* ctx) {
    uint32_t size = 0;
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        const ItemDescriptor& item = ctx->itemTable->items[i];
        if (TakesPart(item)) size += uint32_t(kRecordHead + STG_TYPE_LENGTH(item.typeWord));
    }
    return size;
}

int Capture(SettingsContext* ctx, int index) {
    void*& slot = ctx->state->presetImages[index];
    uint32_t size = ImageSize(ctx);
    auto* image = static_cast<Image*>(slot);
    if (!image || image->capacity < size) {
        auto* grown = static_cast<Image*>(StgAllocZero(uint32_t(offsetof(Image, bytes) + size)));
        if (!grown) return 0;
        StgFree(slot);
        slot = grown;
        image = grown;
        image->capacity = size;
    }
    uint32_t at = 0;
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        const ItemDescriptor& item = ctx->itemTable->items[i];
        const BYTE* value = TakesPart(item) ? StgItemAddress(ctx, &item) : nullptr;
        if (!value) continue;
        uint32_t length = STG_TYPE_LENGTH(item.typeWord);
        BYTE* record = image->bytes + at;
        record[0] = BYTE(item.id);
        record[1] = BYTE(item.id >> 8);
        record[2] = BYTE(length);
        record[3] = BYTE(length >> 8);
        std::memcpy(record + kRecordHead, value, length);
        at += uint32_t(kRecordHead + length);
    }
    image->used = at;
    return 0;
}

// A single-bit item takes only its own bit from the image; the other bits of its
// word keep their current values.
void PutBack(BYTE* to, const BYTE* from, uint32_t length, uint32_t type) {
    if (type < IVT_BIT0 || type > IVT_BIT31) {
        std::memcpy(to, from, length);
        return;
    }
    uint32_t bit = type - IVT_BIT0;
    if (bit / 8 >= length) return;
    BYTE mask = BYTE(1u << (bit % 8));
    to[bit / 8] = BYTE((to[bit / 8] & ~mask) | (from[bit / 8] & mask));
}

int Apply(SettingsContext* ctx, int index) {
    const auto* image = static_cast<const Image*>(ctx->state->presetImages[index]);
    if (!image) return 0;
    for (uint32_t at = 0; at + kRecordHead <= image->used;) {
        const BYTE* record = image->bytes + at;
        WORD id = WORD(record[0] | record[1] << 8);
        uint32_t length = uint32_t(record[2] | record[3] << 8);
        at += uint32_t(kRecordHead + length);
        const ItemDescriptor* item = StgFindItem(ctx, id);
        BYTE* to = item && STG_TYPE_LENGTH(item->typeWord) == length ? StgItemAddress(ctx, item) : nullptr;
        if (to) PutBack(to, record + kRecordHead, length, STG_TYPE_VALUE(item->typeWord));
    }
    return 1;
}

}  // namespace

int PrsManagePresetImages(SettingsContext* ctx, LPCWSTR key, int mode) {
    if (!ctx || !ctx->state) return 0;
    void** images = ctx->state->presetImages;
    switch (mode) {
        case 0:
            // A new state holds none of its own.
            for (int i = 0; i < PRS_PRESET_IMAGE_COUNT; ++i) images[i] = nullptr;
            return 0;
        case 3:
            for (int i = 0; i < PRS_PRESET_IMAGE_COUNT; ++i) {
                StgFree(images[i]);
                images[i] = nullptr;
            }
            return 0;
        case 1:
        case 2: {
            int index = ImageIndex(key);
            if (index < 0 || !ctx->buffer || !ctx->itemTable) return 0;
            return mode == 2 ? Capture(ctx, index) : Apply(ctx, index);
        }
        default:
            return 0;
    }
}
