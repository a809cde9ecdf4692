// The static template every context is copied from: the item descriptors made from
// the item templates, the dialog records, the shared symbol tables, the ModelRecord
// and a zero settings state. The only file that reads the generated tables' layout
// of items, dialogs and the model record.
#include <cstdlib>

#include "common/settings/settings_internal.h"
#include "data/tables_counts.h"

namespace {

// The template's own descriptors and their name records, made once from the item
// templates.
struct TemplateItems {
    ItemNameRef names[kTblItemTemplateCount];
    ItemDescriptor descriptors[kTblItemTemplateCount];
};
static_assert(kTblItemTemplateCount > 0 && kTblItemTemplateCount <= INT16_MAX, "an item table counts in 16 bits");

// Where the template's items live: a block of the process's heap, whose pages an
// earlier load of the module has usually touched already. A module that the spooler
// loads afresh for each question would otherwise take a page fault for every page of
// new static storage it fills (some fifty). Without heap memory the items go to static
// storage instead, so making the template cannot fail. The block goes with the module.
class TemplateStore {
public:
    TemplateStore() = default;
    TemplateStore(const TemplateStore&) = delete;
    TemplateStore& operator=(const TemplateStore&) = delete;
    ~TemplateStore() { std::free(heap_); }
    TemplateItems* Items() {
        if (!heap_) heap_ = static_cast<TemplateItems*>(std::calloc(1, sizeof(TemplateItems)));
        return heap_ ? heap_ : &fallback_;
    }

private:
    TemplateItems* heap_ = nullptr;
    TemplateItems fallback_{};
};
TemplateStore g_templateStore;
ItemTable g_templateItems;
DialogTable g_templateDialogs;
SettingsState g_templateState;
// The template's buffer slot: an all-zero area that nothing writes.
SettingsBuffer g_zeroArea;

// The type word of a template, with no storage when the value would not lie inside
// its block (item addresses rely on that).
uint32_t CheckedTypeWord(const ItemTemplate& t) {
    uint32_t block = STG_TYPE_BLOCK(t.typeWord);
    if (block != IB_NONE && uint64_t(t.offset) + stg::NeededBytes(t.typeWord) > stg::kBlockSize[block]) {
        return t.typeWord & 0x3fffffffu;
    }
    return t.typeWord;
}

// Records without padding, so that FillDescriptors writes every byte of them.
static_assert(sizeof(ItemDescriptor) == 11 * 8 && sizeof(ItemNameRef) == 2 * sizeof(void*));

void FillDescriptors(ItemDescriptor* items, ItemNameRef* names, int count) {
    const ItemTemplate* templates = TblItemTemplates();
    for (int i = 0; i < count; ++i) {
        const ItemTemplate& t = templates[i];
        names[i] = ItemNameRef{t.valueMap, t.keyName};
        items[i] = ItemDescriptor{t.id,     t.symbolKey, CheckedTypeWord(t),  t.offset,  t.storage, t.iniSection,
                                  t.iniKey, t.textKind,  t.classBits & 0x3ffu, &names[i], 0};
    }
}

SettingsContext MakeTemplate() {
    TemplateItems* items = g_templateStore.Items();
    FillDescriptors(items->descriptors, items->names, kTblItemTemplateCount);
    g_templateItems = ItemTable{int16_t(kTblItemTemplateCount), items->descriptors};
    // Read-only: only the rendering module's contexts share it, and they bind no pages.
    g_templateDialogs = DialogTable{int16_t(TblDialogCount()), const_cast<DialogRecord*>(TblDialogs())};
    SettingsContext t{};
    t.itemTable = &g_templateItems;
    t.dialogTable = &g_templateDialogs;
    t.itemSymbols = TblItemSymbols();
    t.valueSymbols = TblValueSymbols();
    t.stringSymbols = TblStringSymbols();
    t.messageSymbols = TblMessageSymbols();
    t.modelRecord = const_cast<ModelRecord*>(TblModelRecord());
    t.buffer = &g_zeroArea;
    t.state = &g_templateState;
    return t;
}

const ModelRecord& RecordOr(const ModelRecord* record) { return record ? *record : *TblModelRecord(); }

}  // namespace

namespace stg {

const SettingsContext& TemplateContext() {
    static const SettingsContext kTemplate = MakeTemplate();
    return kTemplate;
}

const SettingsState& TemplateState() { return g_templateState; }

ItemTable* CopyItemTable() {
    int count = TblItemTemplateCount();
    uint32_t itemBytes, nameBytes;
    if (count <= 0 || __builtin_mul_overflow(uint32_t(count), uint32_t(sizeof(ItemDescriptor)), &itemBytes) ||
        __builtin_mul_overflow(uint32_t(count), uint32_t(sizeof(ItemNameRef)), &nameBytes)) {
        return nullptr;
    }
    auto* table = static_cast<ItemTable*>(StgAllocZero(sizeof(ItemTable)));
    // FillDescriptors writes every field of every record: the two large blocks (about
    // 200 KB a context) are not zeroed first.
    auto* items = static_cast<ItemDescriptor*>(GlobalAlloc(0, itemBytes));
    auto* names = static_cast<ItemNameRef*>(GlobalAlloc(0, nameBytes));
    if (!table || !items || !names) {
        StgFree(table);
        StgFree(items);
        StgFree(names);
        return nullptr;
    }
    FillDescriptors(items, names, count);
    table->count = int16_t(count);
    table->items = items;
    return table;
}

// The name records of a table sit in one block, the first descriptor's.
void FreeItemTable(ItemTable* table) {
    if (!table) return;
    if (table->items) {
        if (table->count > 0) StgFree(table->items[0].nameRef);
        StgFree(table->items);
    }
    StgFree(table);
}

DialogTable* CopyDialogTable(const DialogTable* source) {
    if (!source) return nullptr;
    auto* table = static_cast<DialogTable*>(StgAllocZero(sizeof(DialogTable)));
    if (!table) return nullptr;
    int count = source->count > 0 ? source->count : 0;
    if (count) {
        table->dialogs = static_cast<DialogRecord*>(StgAllocZero(uint32_t(count) * sizeof(DialogRecord)));
        if (!table->dialogs) {
            StgFree(table);
            return nullptr;
        }
        table->count = int16_t(count);
        std::memcpy(table->dialogs, source->dialogs, size_t(count) * sizeof(DialogRecord));
    }
    // No record of the copy points at a source list, not even while a later copy fails:
    // freeing the copy frees only what it allocated.
    for (int i = 0; i < count; ++i) table->dialogs[i].controls = nullptr;
    for (int i = 0; i < count; ++i) {
        const DialogRecord& from = source->dialogs[i];
        if (!from.controls || from.controlCount <= 0) continue;
        uint32_t bytes = uint32_t(from.controlCount) * sizeof(ControlRecord);
        DialogRecord& dialog = table->dialogs[i];
        dialog.controls = static_cast<ControlRecord*>(StgAllocZero(bytes));
        if (!dialog.controls) {
            FreeDialogTable(table);
            return nullptr;
        }
        std::memcpy(dialog.controls, from.controls, bytes);
    }
    return table;
}

void FreeDialogTable(DialogTable* table) {
    if (!table) return;
    for (int i = 0; i < table->count && table->dialogs; ++i) StgFree(table->dialogs[i].controls);
    StgFree(table->dialogs);
    StgFree(table);
}

ModelRecord* CopyModelRecord(const ModelRecord* source) {
    if (!source) return nullptr;
    auto* record = static_cast<ModelRecord*>(StgAllocZero(sizeof(ModelRecord)));
    if (record) *record = *source;
    return record;
}

DWORD ModelListMask(const ModelListEntry* entry) { return entry ? DWORD(entry->featureMask) : 0; }

DWORD ModelFamilyTag(const ModelRecord* record) { return DWORD(RecordOr(record).familyTag); }
DWORD ModelLayoutVersion(const ModelRecord* record) { return DWORD(RecordOr(record).layoutVersion); }
DWORD ModelCode(const ModelRecord* record) { return DWORD(RecordOr(record).modelCode); }
DWORD ModelVariant(const ModelRecord* record) { return DWORD(RecordOr(record).modelVariant); }
LPCWSTR ModelDriverIniName(const ModelRecord* record) { return RecordOr(record).driverIni; }
LPCWSTR ModelIniName(const ModelRecord* record) { return RecordOr(record).modelIni; }

// The driver name of the model list's first entry.
LPCWSTR ModelFallbackDriverName(const ModelRecord* record) {
    const ModelList* models = RecordOr(record).models;
    return (models && models->count > 0 && models->entries) ? models->entries[0].driverName : nullptr;
}

}  // namespace stg

namespace {

const ModelRecord* RecordOf(SettingsContext* ctx) { return ctx ? ctx->modelRecord : nullptr; }

}  // namespace

LPCWSTR StgGetDriverIniName(SettingsContext* ctx) { return stg::ModelDriverIniName(RecordOf(ctx)); }
LPCWSTR StgGetModelIniName(SettingsContext* ctx) { return stg::ModelIniName(RecordOf(ctx)); }
LPCWSTR StgGetFallbackDriverName(SettingsContext* ctx) { return stg::ModelFallbackDriverName(RecordOf(ctx)); }

const ModelListEntry* StgFindModelListEntry(SettingsContext* ctx, LPCWSTR driverName) {
    if (!driverName) return nullptr;
    const ModelList* models = RecordOr(RecordOf(ctx)).models;
    if (!models || !models->entries) return nullptr;
    for (int i = 0; i < models->count; ++i) {
        LPCWSTR name = models->entries[i].driverName;
        if (name && std::u16string_view(name) == std::u16string_view(driverName)) return &models->entries[i];
    }
    return nullptr;
}
