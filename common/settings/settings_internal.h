// Helpers shared by the files of common/settings only.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/settings/settings.h"

namespace stg {

// Little-endian accessors for the unaligned fields of stored records.
inline uint16_t Get16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const BYTE* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Put16(BYTE* p, uint32_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
inline void Put32(BYTE* p, uint32_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

// Bytes a typed access touches from the item's address.
inline uint32_t NeededBytes(uint32_t typeWord) {
    uint32_t type = STG_TYPE_VALUE(typeWord);
    switch (type) {
        case IVT_I8:
        case IVT_U8:
            return 1;
        case IVT_I16:
        case IVT_U16:
            return 2;
        case IVT_I32:
        case IVT_U32:
            return 4;
        default:
            break;
    }
    if (type >= IVT_BIT0 && type <= IVT_BIT31) return (type - IVT_BIT0) / 8 + 1;
    return STG_TYPE_LENGTH(typeWord);
}

// Sizes of the blocks by ItemBlock; every descriptor lies inside its block (the
// descriptors are checked when they are made).
inline constexpr uint32_t kBlockSize[4] = {0, STG_DEVMODE_SIZE, STG_PRINTER_BLOCK_SIZE, STG_EXTENDED_BLOCK_SIZE};

// Address of an item inside one buffer image: the block offset comes from the
// image's own private header. Null for block 0, for a null image, or when the
// header puts the block outside the image (a header from a foreign DEVMODE).
inline BYTE* ItemIn(SettingsBuffer* image, const ItemDescriptor* item) {
    if (!image || !item) return nullptr;
    uint32_t block = STG_TYPE_BLOCK(item->typeWord);
    if (block == IB_NONE) return nullptr;
    uint32_t base = Get16(image->bytes + DM_OFF_BLOCK1 + 2 * (block - 1));
    if (base + kBlockSize[block] > STG_SETTINGS_BUFFER_SIZE) return nullptr;
    return image->bytes + base + item->offset;
}

// True when an image carries the block offsets of this layout in its header.
inline bool HasBlockOffsets(const SettingsBuffer* image) {
    return image && Get16(image->bytes + DM_OFF_BLOCK1) == 0 &&
           Get16(image->bytes + DM_OFF_BLOCK2) == STG_DEVMODE_SIZE &&
           Get16(image->bytes + DM_OFF_BLOCK3) == STG_DEVMODE_SIZE + STG_PRINTER_BLOCK_SIZE;
}

// A DEVMODE from outside, read only inside the bytes it has: its dmSize plus its
// dmDriverExtra, and within the buffer that holds it when the caller names one
// (bufferBytes 0: none named, the DEVMODE's own sizes bound it). A DEVMODE that
// claims more than its buffer, or a buffer too short for the header words, is not
// read at all: every read then fails.
class DevmodeReader {
public:
    // dmSpecVersion, dmDriverVersion, dmSize and dmDriverExtra: 16-bit words ending here.
    static constexpr DWORD kHeaderEnd = offsetof(DEVMODEW, dmFields);
    static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64 && offsetof(DEVMODEW, dmDriverVersion) == 66 &&
                  offsetof(DEVMODEW, dmSize) == 68 && offsetof(DEVMODEW, dmDriverExtra) == 70 && kHeaderEnd == 72);

    explicit DevmodeReader(const void* devmode, DWORD bufferBytes = 0) : dm_(static_cast<const BYTE*>(devmode)) {
        if (!dm_ || (bufferBytes != 0 && bufferBytes < kHeaderEnd)) return;
        DWORD claimed = DWORD(Get16(dm_ + 68)) + Get16(dm_ + 70);
        if (bufferBytes != 0 && claimed > bufferBytes) return;
        size_ = claimed;
        valid_ = true;
    }

    bool Valid() const { return valid_; }
    const BYTE* Data() const { return valid_ ? dm_ : nullptr; }
    WORD SpecVersionField() const { return Get16(dm_ + 64); }
    WORD DriverVersion() const { return Get16(dm_ + 66); }
    WORD PublicSize() const { return Get16(dm_ + 68); }
    WORD PrivateSize() const { return Get16(dm_ + 70); }

    bool Byte(DWORD offset, BYTE* value) const {
        if (!valid_ || offset >= size_) return false;
        *value = dm_[offset];
        return true;
    }
    bool Word32(DWORD offset, DWORD* value) const {
        if (!valid_ || offset > size_ || size_ - offset < 4) return false;
        *value = Get32(dm_ + offset);
        return true;
    }
    bool Word32Is(DWORD offset, DWORD wanted) const {
        DWORD value = 0;
        return Word32(offset, &value) && value == wanted;
    }

private:
    const BYTE* dm_;
    DWORD size_ = 0;
    bool valid_ = false;
};

// Typed read of a stored value (see ItemValueType).
uint64_t ReadValue(const BYTE* at, uint32_t typeWord);
// Typed store without side effects.
void WriteValue(BYTE* at, uint32_t typeWord, uint64_t value);

// The item symbol of that name in a symbol table (the template's for null).
const ItemSymbol* FindSymbolIn(const ItemSymbolTable* table, LPCSTR name);

// Facts of a ModelRecord (the template's when record is null).
DWORD ModelFamilyTag(const ModelRecord* record);
DWORD ModelLayoutVersion(const ModelRecord* record);
DWORD ModelCode(const ModelRecord* record);
DWORD ModelVariant(const ModelRecord* record);
LPCWSTR ModelDriverIniName(const ModelRecord* record);
LPCWSTR ModelIniName(const ModelRecord* record);
LPCWSTR ModelFallbackDriverName(const ModelRecord* record);

// ---- The static template (stg_template.cpp: the only file that reads the tables) ----
const SettingsContext& TemplateContext();
const SettingsState& TemplateState();
// New copies for a context; null when memory runs out (nothing half-made is left).
ItemTable* CopyItemTable();
void FreeItemTable(ItemTable* table);
DialogTable* CopyDialogTable(const DialogTable* source);
void FreeDialogTable(DialogTable* table);
ModelRecord* CopyModelRecord(const ModelRecord* source);
// The feature mask of a model-list entry (0 for null).
DWORD ModelListMask(const ModelListEntry* entry);

// Takes a matching context out of the cache (stg_cache.cpp); null when none matches.
SettingsContext* TakeCachedContext(HANDLE printer, HANDLE printer2, DWORD openFlags, DWORD mode, DWORD requestWord,
                                   LPCWSTR printerName);

// Context construction and destruction (shared by the cache and the builder).
SettingsContext* BuildContext(HANDLE printer, HANDLE printer2, DWORD openFlags, DWORD mode, DWORD requestWord,
                              const void* printerInfo2);
// Frees a context and everything it owns; freeFontLists says whether the three
// heap-held font lists of its buffer go too.
void DestroyContext(SettingsContext* ctx, bool freeFontLists);

// ---- The item passes' lists (stg_item_index.cpp) ----
// What the rule pass and the validate-or-default pass need of each item follows from
// the context's item table (ids, symbol keys) and its model image alone, and neither
// changes during the context's life: the lists are made once per context and kept.
// They name the table and image they were made from and are made again when either
// is another (a context handed another image).

// An item of the rule pass: its node, or null for an item whose node varies
// (MdlItemNodeVaries), which is looked up at its turn.
struct RuleEntry {
    const BYTE* node;
    WORD id;
};
// An item of the validate-or-default pass: row null, the model judges the item (it
// is open and its node may exist); else the item is not open and goes to the row's
// callback.
struct ValidateEntry {
    const ItemDefaultRow* row;
    WORD id;
};

// The lists of the context, made when missing or stale; null without a state or an
// item table, or when memory runs short (the passes then walk everything).
const StgItemIndex* GetItemIndex(SettingsContext* ctx);
// The items, in table order, whose node has actions or varies.
const RuleEntry* RuleEntries(const StgItemIndex* index, int* count);
// Items 35-634, in id order, that the pass acts on.
const ValidateEntry* ValidateEntries(const StgItemIndex* index, int* count);
// Fills entries (room for kValidateItemCount) with the validate-or-default pass's
// items of the context (dm_item_defaults.cpp); answers their count.
constexpr int kValidateItemCount = 600;
int ListValidateEntries(SettingsContext* ctx, ValidateEntry* entries);
void FreeItemIndex(SettingsState* state);

// The first row of each id below Ids in a static table, made once per process by
// the caller (the table never changes): a lookup answers the row's position, -1 when
// no row has the id, or -2 for an id outside the index, which the caller searches.
template <int Ids>
class FirstRowIndex {
public:
    template <class IdOf>
    FirstRowIndex(int count, IdOf idOf) : firstRow_{} {
        for (int i = count - 1; i >= 0; --i) {
            const int id = idOf(i);
            if (id >= 0 && id < Ids) firstRow_[id] = i + 1;
        }
    }
    int Find(int id) const { return id >= 0 && id < Ids ? firstRow_[id] - 1 : -2; }

private:
    int32_t firstRow_[Ids];
};

// Copies at most cch - 1 characters and terminates.
inline void CopyText(LPWSTR dst, size_t cch, LPCWSTR src) {
    if (!dst || cch == 0) return;
    size_t n = 0;
    if (src) {
        while (n + 1 < cch && src[n]) {
            dst[n] = src[n];
            ++n;
        }
    }
    dst[n] = 0;
}

}  // namespace stg
