// The printer's items in its two stores: the spooler's printer data (block 2, under
// their INI keys) and the printer's section of the per-printer settings INI; the
// packed lock and job-action groups; the load at context creation.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>

#include "common/persist/persist.h"
#include "common/persist/prs_internal.h"
#include "data/item_ids.h"

namespace {

constexpr WORD kFirstWalked = QDV_qdmMachineID;
constexpr WORD kFirstUnstored = QDV_qdmIniFileName;
constexpr WORD kLastUnstored = 722;
constexpr WORD kCommandLockSnapshot = 312;
constexpr WORD kFirstCustomMedia = QDV_wdmCustomMediaDataNum;
constexpr WORD kLastCustomMedia = QDV_wdmMedia16NameCharSet;
constexpr DWORD kScratchBytes = 1044;

// The three packed lock runs: the first item names the group, the others are members.
struct LockGroup {
    WORD first;
    WORD last;
    DWORD valueType;
    LPCWSTR name;
};
constexpr LockGroup kLockGroups[] = {
    {10386, 10417, IVT_U32, u"qdmLockInfo"},
    {10418, 10425, IVT_U8, u"qdmLock000InfoBit"},
    {10426, 10433, IVT_U8, u"qdmLock001InfoBit"},
};
constexpr LPCWSTR kActionGroup = u"qdmAction";

bool In(uint64_t id, uint64_t first, uint64_t last) { return id >= first && id <= last; }

const LockGroup* LockGroupOf(uint64_t id) {
    for (const LockGroup& group : kLockGroups) {
        if (In(id, group.first, group.last)) return &group;
    }
    return nullptr;
}

bool IsBitType(uint32_t type) { return type >= IVT_BIT0 && type <= IVT_BIT31; }

// Value types whose stored bytes are the item's own: texts and byte blocks.
bool IsRawType(uint32_t type) { return type >= IVT_ANSI && type <= IVT_BYTE_BLOCK; }

// Value types kept as a text value of the registry.
bool IsRegistryTextType(uint32_t type) { return type >= IVT_INI_WIDE && type <= IVT_INI_WIDE2; }

// The context's open kind 1 and the modes of device capabilities, document
// properties and PDEV requests never read the settings INI.
bool ReadsSettingsIni(SettingsContext* ctx) {
    const SettingsState* state = ctx->state;
    return state->kind != 1 &&
           !(state->mode & (STG_MODE_PDEV_REQUEST | STG_MODE_DEVCAPS | STG_MODE_DOCPROP_SILENT));
}

// ---- The walk index of a context ----
//
// A load in any mode but by name can only do something for the items MayAct
// accepts; the others are passed over without a side effect. Which items those
// are follows from fields that never change in a context's table (id and block of
// the type word: a group scope changes only the value type) and from the storage
// kind, which does change: AdmitByName sets it to 2 for good, and a restored table
// snapshot puts back a kind the item held before. So every kind an item ever holds
// is the kind it had when its context was built, or 2.
//
// The index keeps one list of table positions per block and one of all blocks, in
// table order, of the items that may act. It is made from the kinds the items hold
// before their first admission (an admission makes it first), and every admission
// that turns an item into one that may act adds that item (the lists are then made
// again, and a walk under way goes on behind the item it stands at). The walk still
// tests every listed item as the full walk would: the index only leaves out items
// that cannot act under any kind they may hold. It lives in the state's second
// per-item side slot and is freed with the state.
// When an index cannot be made before an admission, no index of any context is
// trusted afterwards and every walk goes over the whole table.

constexpr int kIndexSide = 1;
constexpr int kBlockCount = 4;
constexpr int kAllBlocks = kBlockCount;  // the list of every block
static_assert(STG_TYPE_BLOCK(~0u) == kBlockCount - 1, "a type word's block is one of the lists");

std::atomic<bool> g_admissionUntracked{false};

struct WalkIndex {
    uint32_t generation;  // moves on whenever the lists are made again
    int32_t stale;        // the lists do not yet hold every member
    int32_t count;        // table positions
    int32_t start[kBlockCount + 1];
    int32_t length[kBlockCount + 1];
    // Followed by BYTE member[count] and int16_t positions[2 * count].
};

BYTE* Members(WalkIndex* index) { return reinterpret_cast<BYTE*>(index + 1); }
int16_t* Positions(WalkIndex* index) {
    return reinterpret_cast<int16_t*>(Members(index) + ((index->count + 1) & ~1));
}

bool MayAct(const ItemDescriptor& item) {
    uint64_t id = item.id;
    if (id < kFirstWalked || In(id, kFirstUnstored, kLastUnstored)) return false;
    if (In(id, QDV_wdmSpecial1, QDV_wdmLock000Info)) return true;
    if (In(id, QDV_wdmLock000Info + 1, QDV_wdmLock015Info)) return false;
    uint32_t block = STG_TYPE_BLOCK(item.typeWord);
    if (block == IB_DEVMODE || block == IB_EXTENDED) return item.storageKind == 2;
    return item.storageKind == 1 || item.storageKind == 2;
}

void MakeLists(WalkIndex* index, const ItemTable* table) {
    const BYTE* member = Members(index);
    int16_t* positions = Positions(index);
    // The list of all blocks first, counting each block's members on the way; then
    // each block's list taken from it in table order.
    int all = 0;
    int length[kBlockCount] = {};
    for (int i = 0; i < index->count; ++i) {
        if (!member[i]) continue;
        positions[all++] = int16_t(i);
        ++length[STG_TYPE_BLOCK(table->items[i].typeWord)];
    }
    index->start[kAllBlocks] = 0;
    index->length[kAllBlocks] = all;
    int next[kBlockCount];
    for (int block = 0, at = all; block < kBlockCount; ++block) {
        index->start[block] = next[block] = at;
        index->length[block] = length[block];
        at += length[block];
    }
    for (int k = 0; k < all; ++k) {
        const int i = positions[k];
        positions[next[STG_TYPE_BLOCK(table->items[i].typeWord)]++] = int16_t(i);
    }
    index->stale = 0;
    ++index->generation;
}

// The context's index, made on first use; null when it cannot be had.
WalkIndex* IndexOf(SettingsContext* ctx) {
    SettingsState* state = ctx->state;
    const ItemTable* table = ctx->itemTable;
    if (!state || !table || !table->items || table->count <= 0) return nullptr;
    auto* index = static_cast<WalkIndex*>(state->itemSide[kIndexSide]);
    if (index) return index;
    int count = table->count;
    index = static_cast<WalkIndex*>(
        StgAllocZero(uint32_t(sizeof(WalkIndex) + ((count + 1) & ~1) + 2 * count * sizeof(int16_t))));
    if (!index) return nullptr;
    index->count = count;
    BYTE* member = Members(index);
    for (int i = 0; i < count; ++i) member[i] = MayAct(table->items[i]) ? 1 : 0;
    MakeLists(index, table);
    state->itemSide[kIndexSide] = index;
    return index;
}

// Called before item's storage kind turns to 2.
void NoteAdmitted(SettingsContext* ctx, const ItemDescriptor* item) {
    WalkIndex* index = IndexOf(ctx);
    if (!index) {
        g_admissionUntracked.store(true);
        return;
    }
    ptrdiff_t at = item - ctx->itemTable->items;
    if (at < 0 || at >= index->count || Members(index)[at]) return;
    ItemDescriptor admitted = *item;
    admitted.storageKind = 2;
    if (!MayAct(admitted)) return;
    Members(index)[at] = 1;
    index->stale = 1;
}

// The index a walk of a load may use, its lists made.
WalkIndex* WalkIndexFor(SettingsContext* ctx) {
    if (g_admissionUntracked.load()) return nullptr;
    WalkIndex* index = IndexOf(ctx);
    if (index && index->stale) MakeLists(index, ctx->itemTable);
    return index;
}

// Mode 2: the feature modules decide which items they keep by their key names; an
// admitted item is a settings-INI item for good. Secrets are never admitted, and a
// context without modules admits nothing.
bool AdmitByName(SettingsContext* ctx, ItemDescriptor* item, DWORD mode, int32_t event) {
    const FeatureModuleList* modules = ctx->state->featureModules;
    if (!modules || modules->count == 0 || PrsIsSecretItem(item->id)) return false;
    ExtItemOffer offer{mode, item, 0};
    StgBroadcastEvent(ctx, event, &offer);
    if (offer.skip == 1) return false;
    NoteAdmitted(ctx, item);
    item->iniKey = item->nameRef ? item->nameRef->keyName : nullptr;
    item->storageKind = 2;
    return true;
}

// Whether a block-2 item (or the whole word of a group) equals its baseline value.
bool EqualsBaseline(SettingsContext* ctx, const ItemDescriptor* item) {
    const BYTE* now = StgItemAddress(ctx, item);
    const BYTE* then = StgBaselineItemAddress(ctx, item);
    if (!now || !then) return false;
    uint32_t type = STG_TYPE_VALUE(item->typeWord);
    if (IsBitType(type)) return StgReadItem(ctx, item) == StgReadBaselineItem(ctx, item);
    return std::memcmp(now, then, STG_TYPE_LENGTH(item->typeWord)) == 0;
}

// The bytes of a printer-data read: the settings state's share for the usual
// lengths, else a zeroed heap block. Always zeroed first, so that a shorter stored
// value leaves nothing of an earlier one behind.
class Scratch {
public:
    explicit Scratch(DWORD bytes) : size_(bytes) {
        if (bytes <= kScratchBytes) {
            std::memset(local_, 0, sizeof local_);
            bytes_ = local_;
        } else {
            bytes_ = static_cast<BYTE*>(StgAllocZero(bytes));
            heap_ = true;
        }
    }
    ~Scratch() {
        if (heap_) StgFree(bytes_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    BYTE* Bytes() const { return bytes_; }
    DWORD Size() const { return size_; }

private:
    BYTE local_[kScratchBytes];
    BYTE* bytes_ = nullptr;
    DWORD size_;
    bool heap_ = false;
};

// Reads exactly the bytes asked for (a shorter value leaves zeros behind it); a
// longer or missing value is not read.
bool ReadValue(HANDLE printer, LPCWSTR name, BYTE* dst, DWORD bytes, DWORD mode, RemoteConfigLink* link,
               DWORD registryType) {
    if (mode & PRS_MODE_FROM_SERVER) {
        DWORD type = 0, size = 0;
        return PrsFetchServerPrinterData(printer, name, &type, dst, bytes, &size, registryType, link) != FALSE;
    }
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, dst, bytes, &needed) == ERROR_SUCCESS;
}

DWORD RegistryTypeOf(const ItemDescriptor* item) { return item->id == QDV_qdmLogging ? REG_DWORD : REG_BINARY; }

// Value types 13-15 are kept as registry text (wide, terminated).
bool ReadRegistryText(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item, DWORD mode) {
    if (mode & PRS_MODE_FROM_SERVER) return false;
    WCHAR text[STG_TEXT_CCH] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(item->iniKey), &type, reinterpret_cast<BYTE*>(text),
                        (STG_TEXT_CCH - 1) * sizeof(WCHAR), &needed) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return false;
    }
    return StgWriteItemText(ctx, item, text) != nullptr;
}

bool WriteRegistryText(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item) {
    WCHAR text[STG_TEXT_CCH] = {};
    if (STG_TYPE_LENGTH(item->typeWord) >= STG_TEXT_CCH || !StgReadItemText(ctx, item, text)) return false;
    DWORD bytes = DWORD((lstrlenW(text) + 1) * sizeof(WCHAR));
    return CmnSetPrinterDataTyped(printer, text, bytes, REG_SZ, item->iniKey) != FALSE;
}

}  // namespace

BOOL PrsIsSecretItem(uint64_t id) {
    return id == 207 || id == 208 || In(id, 608, 610) || In(id, 681, 683) || In(id, 1113, 1116);
}

BOOL PrsIsCustomMediaInForce(SettingsContext* ctx) {
    return StgIsGlobalFeatureOn(12) && StgHasModelFeature(ctx, 1);
}

// ---- Single items ----

BOOL PrsReadPrinterDataItem(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item, DWORD mode,
                            RemoteConfigLink* link) {
    if (!item || !item->iniKey) return TRUE;
    if (!ctx) return FALSE;
    uint32_t type = STG_TYPE_VALUE(item->typeWord);
    DWORD registryType = RegistryTypeOf(item);
    if (IsBitType(type)) {
        BYTE word[4] = {};
        if (!ReadValue(printer, item->iniKey, word, sizeof word, mode, link, registryType)) return FALSE;
        StgWriteItem(ctx, item, prs::Get32(word));
        return TRUE;
    }
    DWORD length = STG_TYPE_LENGTH(item->typeWord);
    BYTE* at = StgItemAddress(ctx, item);
    if (length == 0 || !at) return FALSE;
    if (IsRegistryTextType(type)) return ReadRegistryText(printer, ctx, item, mode);
    Scratch scratch(length);
    if (!scratch.Bytes() || !ReadValue(printer, item->iniKey, scratch.Bytes(), length, mode, link, registryType)) {
        return FALSE;
    }
    // A stored text that fills its item still ends inside it.
    if (type == IVT_ANSI || type == IVT_ANSI_TEXT) scratch.Bytes()[length - 1] = 0;
    if ((type == IVT_WIDE || type == IVT_WIDE_TEXT) && length >= 2) {
        scratch.Bytes()[length - 1] = scratch.Bytes()[length - 2] = 0;
    }
    std::memcpy(at, scratch.Bytes(), length);
    return TRUE;
}

BOOL PrsWritePrinterDataItem(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item) {
    if (!item || !item->iniKey) return TRUE;
    if (!ctx) return FALSE;
    uint32_t type = STG_TYPE_VALUE(item->typeWord);
    DWORD registryType = RegistryTypeOf(item);
    if (IsRegistryTextType(type)) return WriteRegistryText(printer, ctx, item);
    if (IsRawType(type)) {
        const BYTE* at = StgItemAddress(ctx, item);
        if (!at) return TRUE;
        return CmnSetPrinterDataTyped(printer, at, STG_TYPE_LENGTH(item->typeWord), registryType, item->iniKey);
    }
    BYTE bytes[4] = {};
    DWORD size = 4;
    uint64_t value = StgReadItem(ctx, item);
    if (type == IVT_I8 || type == IVT_U8) {
        size = 1;
    } else if (type == IVT_I16 || type == IVT_U16) {
        size = 2;
    }
    prs::Put32(bytes, uint32_t(value));
    return CmnSetPrinterDataTyped(printer, bytes, size, registryType, item->iniKey);
}

BOOL PrsWriteItem(HANDLE printer, SettingsContext* ctx, ItemDescriptor* item, LPCWSTR iniPath) {
    if (!item || !ctx) return TRUE;
    uint32_t block = STG_TYPE_BLOCK(item->typeWord);
    LPCWSTR path = iniPath ? iniPath : CmnGetSettingsIniPath(ctx);
    if (item->storageKind == 2) return PrsWriteIniItem(ctx, item, path, nullptr, nullptr);
    if (item->storageKind == 1 && block != IB_DEVMODE && block != IB_EXTENDED) {
        return PrsWritePrinterDataItem(printer, ctx, item);
    }
    return TRUE;
}

// ---- Packed groups ----

namespace {

// The load of a packed group. With the key names of the printer's section (keys), a
// group or bit of the settings INI that the section does not hold is not asked for:
// the read would find nothing and change nothing.
BOOL LoadLockItemGroup(HANDLE printer, SettingsContext* ctx, ItemDescriptor* first, int source, DWORD valueType,
                       LPCWSTR groupName, WORD firstId, WORD lastId, prs::IniKeys* keys) {
    if (!first || !ctx) return FALSE;
    LPCWSTR path = CmnGetSettingsIniPath(ctx);
    auto readIni = [&](ItemDescriptor* item) {
        return (!keys || keys->MayHold(item)) && PrsReadIniItem(ctx, item, path, nullptr, nullptr) != FALSE;
    };
    bool read;
    {
        prs::GroupKeyed keyed(first, groupName, valueType);
        read = source == PRS_SOURCE_PRINTER_DATA ? PrsReadPrinterDataItem(printer, ctx, first, 0, nullptr) != FALSE
                                                 : readIni(first);
    }
    if (read) return TRUE;
    // An older store keeps the bits one by one: read them once and store the group.
    for (DWORD id = firstId; id <= lastId; ++id) {
        ItemDescriptor* item = StgFindItem(ctx, WORD(id));
        if (!item || !item->iniKey) continue;
        if (source == PRS_SOURCE_PRINTER_DATA) {
            PrsReadPrinterDataItem(printer, ctx, item, 0, nullptr);
        } else {
            readIni(item);
        }
    }
    prs::GroupKeyed keyed(first, groupName, valueType);
    PrsWriteItem(printer, ctx, first, nullptr);
    if (keys) keys->Forget();  // the write may have changed the file
    return TRUE;
}

}  // namespace

BOOL PrsLoadLockItemGroup(HANDLE printer, SettingsContext* ctx, ItemDescriptor* first, int source, DWORD valueType,
                          LPCWSTR groupName, WORD firstId, WORD lastId) {
    return LoadLockItemGroup(printer, ctx, first, source, valueType, groupName, firstId, lastId, nullptr);
}

BOOL PrsSaveLockItemGroup(HANDLE printer, SettingsContext* ctx, ItemDescriptor* first, int, DWORD valueType,
                          LPCWSTR groupName) {
    if (!first || !ctx) return FALSE;
    prs::GroupKeyed keyed(first, groupName, valueType);
    return PrsWriteItem(printer, ctx, first, nullptr);
}

// ---- Whole blocks ----

namespace {

// One load walk over a block: what it carries from item to item.
struct LoadWalk {
    HANDLE printer;
    SettingsContext* ctx;
    DWORD mode;
    RemoteConfigLink* link;
    LPCWSTR iniPath;
    bool iniReads;
    bool customMedia;
    prs::IniKeys& keys;
    bool actionGroup = false;
    int userInfoSwitch = 0;
    int switchesOn = 0;

    // An item of the walked block; items of the ids never loaded are not offered.
    void Load(ItemDescriptor* item);
};

void LoadWalk::Load(ItemDescriptor* item) {
    uint64_t id = item->id;
    uint32_t itemBlock = STG_TYPE_BLOCK(item->typeWord);
    // Global feature switches stand behind these items; the lock snapshots are
    // taken by the lock module.
    if (In(id, QDV_wdmSpecial1, QDV_wdmSpecial16)) {
        if (StgIsGlobalFeatureOn(DWORD(userInfoSwitch++))) ++switchesOn;
        return;
    }
    if (In(id, QDV_wdmLock000Info, QDV_wdmLock015Info)) {
        if (id == QDV_wdmLock000Info) {
            StgBroadcastCommand(ctx, kCommandLockSnapshot);
            keys.Forget();
        }
        return;
    }
    if (In(id, QDV_wdmGlobalFunc0, QDV_wdmGlobalFunc15)) {
        StgWriteItem(ctx, item, StgIsGlobalFeatureOn(DWORD(id - QDV_wdmGlobalFunc0)) ? 1 : 0);
        return;
    }

    if (itemBlock == IB_DEVMODE || itemBlock == IB_EXTENDED) {
        if (item->storageKind != 2 || !iniReads) return;
        if (In(id, QDV_qdmActionSecurity, QDV_qdmAction15)) {
            actionGroup = true;
            return;
        }
        if (keys.MayHold(item)) PrsReadIniItem(ctx, item, iniPath, nullptr, nullptr);
        return;
    }
    if (item->storageKind == 2) {
        if (iniReads && keys.MayHold(item)) PrsReadIniItem(ctx, item, iniPath, nullptr, nullptr);
        return;
    }
    if (item->storageKind != 1) return;
    if (const LockGroup* group = LockGroupOf(id)) {
        if (id == group->first)
            LoadLockItemGroup(printer, ctx, item, PRS_SOURCE_PRINTER_DATA, group->valueType, group->name,
                              group->first, group->last, &keys);
        return;
    }
    if (customMedia && In(id, kFirstCustomMedia, kLastCustomMedia)) {
        if (id == kFirstCustomMedia) {
            CmnLoadCustomMedia(printer, ctx);
            keys.Forget();
        }
        return;
    }
    PrsReadPrinterDataItem(printer, ctx, item, mode, link);
}

// The listed items of the block in table order. Lists made again under the walk
// (an item admitted meanwhile) are taken up behind the position reached.
void WalkListed(LoadWalk& walk, WalkIndex* index, int block) {
    if (block != -1 && (block < 0 || block >= kBlockCount)) return;
    int list = block == -1 ? kAllBlocks : block;
    ItemDescriptor* items = walk.ctx->itemTable->items;
    uint32_t generation = index->generation;
    for (int k = 0; k < index->length[list]; ++k) {
        const int16_t* positions = Positions(index) + index->start[list];
        int at = positions[k];
        walk.Load(&items[at]);
        if (index->stale) MakeLists(index, walk.ctx->itemTable);
        if (index->generation == generation) continue;
        generation = index->generation;
        positions = Positions(index) + index->start[list];
        k = -1;
        while (k + 1 < index->length[list] && positions[k + 1] <= at) ++k;
    }
}

}  // namespace

BOOL PrsLoadItems(HANDLE printer, SettingsContext* ctx, int block, DWORD mode, RemoteConfigLink* link) {
    if (!ctx || !ctx->state || !ctx->itemTable || !ctx->itemTable->items) return TRUE;
    CmnGlobalMutexHold hold(ctx);
    LPCWSTR iniPath = CmnGetSettingsIniPath(ctx);
    // The group, snapshot and custom-media loads may write the file: the key names
    // are read again after them. A feature module offered an item by name only
    // answers whether it keeps it, so items kept by name are looked up alike.
    prs::IniKeys keys(ctx, iniPath);
    LoadWalk walk{printer, ctx, mode, link, iniPath, ReadsSettingsIni(ctx), PrsIsCustomMediaInForce(ctx) != FALSE,
                  keys};
    WalkIndex* index = mode == PRS_MODE_BY_NAME ? nullptr : WalkIndexFor(ctx);
    if (index) {
        WalkListed(walk, index, block);
    } else {
        ItemTable* table = ctx->itemTable;
        for (int i = 0; i < table->count; ++i) {
            ItemDescriptor* item = &table->items[i];
            uint64_t id = item->id;
            if (id < kFirstWalked || In(id, kFirstUnstored, kLastUnstored)) continue;
            if (mode == PRS_MODE_BY_NAME && !AdmitByName(ctx, item, mode, EXT_EVENT_LOAD_ITEM_BY_NAME)) continue;
            if (block != -1 && uint32_t(block) != STG_TYPE_BLOCK(item->typeWord)) continue;
            walk.Load(item);
        }
    }

    if (walk.actionGroup) {
        LoadLockItemGroup(printer, ctx, StgFindItem(ctx, QDV_qdmActionSecurity), PRS_SOURCE_INI, IVT_U16, kActionGroup,
                          QDV_qdmActionSecurity, QDV_qdmAction15, &keys);
    }
    ExtBlockTransfer done{block, mode};
    StgBroadcastEvent(ctx, EXT_EVENT_ITEMS_LOADED, &done);
    if (CndIsDefaultLocked(ctx)) CmnReadLockDefaultData(printer, ctx);
    if (walk.switchesOn > 0) {
        CmnLoadUserInfoFunctions(ctx);
        CmnLoadDriverSettingsEnabled(ctx);
    }
    return TRUE;
}

BOOL PrsLoadItemClass(HANDLE printer, SettingsContext* ctx, int block, int mode) {
    return PrsLoadItems(printer, ctx, block, DWORD(mode), nullptr);
}

BOOL PrsSaveItems(HANDLE printer, SettingsContext* ctx, int block, DWORD flags) {
    if (!ctx || !ctx->state || !ctx->itemTable || !ctx->itemTable->items) return TRUE;
    DWORD mode = flags & ~PRS_SAVE_ALWAYS;
    {
        CmnGlobalMutexHold hold(ctx);
        bool customMedia = PrsIsCustomMediaInForce(ctx) != FALSE;
        // Only block 2 leaves out what equals the context's baseline. The settings-INI
        // items of blocks 1 and 3 are always written: another process may have taken
        // a key out of the file since this context read it.
        bool unchangedTest = ctx->state->kind == 0 && block == IB_PRINTER && ctx->state->baseline &&
                             !(flags & PRS_SAVE_ALWAYS);
        auto unchanged = [&](const ItemDescriptor* item) { return unchangedTest && EqualsBaseline(ctx, item); };
        bool served = StgIsServedPrinter(ctx) && StgGetItemValue(ctx, QDV_qdmServerLogCode, nullptr) == 0;
        bool actionGroup = false;
        ItemTable* table = ctx->itemTable;
        for (int i = 0; i < table->count; ++i) {
            ItemDescriptor* item = &table->items[i];
            uint64_t id = item->id;
            if ((flags & PRS_SAVE_CUSTOM_FUNCS) && !In(id, QDV_wdmCustomFunc0, QDV_wdmCustomFunc31)) continue;
            if (flags & PRS_SAVE_OPTIONS) {
                if (!PrsIsPrinterOptionItem(item) && !PrsIsCustomMediaItem(ctx, item)) continue;
                if (customMedia && In(id, kFirstCustomMedia, kLastCustomMedia) && item->storageKind != 2) continue;
            }
            if (mode == PRS_MODE_BY_NAME && !AdmitByName(ctx, item, mode, EXT_EVENT_SAVE_ITEM_BY_NAME)) continue;
            if (block != -1 && uint32_t(block) != STG_TYPE_BLOCK(item->typeWord)) continue;
            if (In(id, QDV_qdmFontTableNum, QDV_qdmOptionFont)) continue;
            if (const LockGroup* group = LockGroupOf(id)) {
                if (id != group->first) continue;
                prs::GroupKeyed keyed(item, group->name, group->valueType);
                if (unchanged(item)) continue;
                PrsWriteItem(printer, ctx, item, nullptr);
                continue;
            }
            if (served && (id == QDV_qdmLogCodeUse || id == QDV_qdmLogCode)) continue;
            if (unchanged(item)) continue;
            if (In(id, QDV_qdmActionSecurity, QDV_qdmAction15)) {
                actionGroup = true;
                continue;
            }
            PrsWriteItem(printer, ctx, item, nullptr);
        }
        if (actionGroup) {
            PrsSaveLockItemGroup(printer, ctx, StgFindItem(ctx, QDV_qdmActionSecurity), PRS_SOURCE_INI, IVT_U16,
                                 kActionGroup);
        }
        if ((flags & PRS_SAVE_OPTIONS) && customMedia) CmnSaveCustomMedia(printer, ctx);
        ExtBlockTransfer done{block, mode};
        StgBroadcastEvent(ctx, EXT_EVENT_ITEMS_SAVED, &done);
    }
    // The items the feature modules keep by name follow every plain save of block 3.
    if (block == IB_EXTENDED && mode == 0) PrsSaveItems(printer, ctx, IB_EXTENDED, PRS_MODE_BY_NAME);
    return TRUE;
}

BOOL StgSaveWorkItems(SettingsContext* ctx) {
    return ctx ? PrsSaveItems(ctx->printer, ctx, IB_EXTENDED, PRS_MODE_BY_NAME) : TRUE;
}

BOOL PrsSaveAllItems(HANDLE printer, SettingsContext* ctx) {
    PrsSaveItems(printer, ctx, IB_EXTENDED, 0);
    PrsSaveItems(printer, ctx, IB_DEVMODE, 0);
    return TRUE;
}

// ---- Loads of a context ----

BOOL PrsLoadPrinterData(HANDLE printer, int selection, SettingsContext* ctx) {
    // One hold for both loads of a context: the mutex lets its owner in again, and
    // other processes find the printer's stores as both loads found them.
    std::optional<CmnGlobalMutexHold> hold;
    if (ctx && ctx->state) hold.emplace(ctx);
    switch (selection) {
        case -1:
            PrsLoadItemClass(printer, ctx, -1, 0);
            PrsLoadFontLists(printer, ctx);
            break;
        case 1:
            PrsLoadItemClass(printer, ctx, IB_EXTENDED, 0);
            PrsLoadItemClass(printer, ctx, IB_DEVMODE, 0);
            break;
        case 2:
            PrsLoadItemClass(printer, ctx, IB_PRINTER, 0);
            PrsLoadFontLists(printer, ctx);
            break;
        default:
            break;
    }
    return TRUE;
}

// The record of a printer whose users could not change printer data lives in
// Orbek.ini; once printer data holds a "BidiFlag" this context may write, the
// record moves there and the section goes.
BOOL PrsLoadPrinterSettings(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return TRUE;
    PrsLoadPrinterData(ctx->printer, -1, ctx);
    if (DmGetServedPrinter(ctx) == 1 || !BidIniFlagOn(ctx)) return TRUE;
    BidImportIniSettings(ctx);
    if (CmnGetFlavour() == CMN_FLAVOUR_RENDER || !BidHasPrinterFlag(ctx)) return TRUE;
    PrsSaveItems(ctx->printer, ctx, IB_PRINTER, PRS_SAVE_ALWAYS | PRS_SAVE_OPTIONS);
    BidDeleteIniSection(ctx);
    return TRUE;
}
