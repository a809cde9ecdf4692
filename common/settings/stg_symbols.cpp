// Items by symbol key, the symbol tables, dialogs, controls and messages.
#include <cstring>

#include "common/settings/settings_internal.h"

namespace {

// Answers lookups by id, key or name with linear scans that return a pointer to the first matching
// table entry, or null. Item and value symbols come by default from the one template context,
// while items, dialogs and controls come from the caller's context. Messages, and dialogs sought
// by name, can come from either. The pointers lead into the tables themselves, so the caller frees
// nothing, and a result from a context's own table lasts only as long as that table.
const SettingsContext& Template() { return stg::TemplateContext(); }

// A null name matches nothing, not even another null, so unnamed entries are skipped. Case counts.
bool SameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Codes repeat between items, so both item and code must agree.
const ValueSymbol* FindValueIn(const ValueSymbolTable* table, int16_t itemId, WORD code) {
    if (!table || !table->entries) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        const ValueSymbol& symbol = table->entries[i];
        if (symbol.item == itemId && symbol.code == code) return &symbol;
    }
    return nullptr;
}

const ValueSymbol* FindValueNamed(const ValueSymbolTable* table, LPCSTR name) {
    if (!table || !table->entries) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (SameName(table->entries[i].name, name)) return &table->entries[i];
    }
    return nullptr;
}

// Only a null context selects the template's dialogs; a context without a dialog table yields
// null.
DialogTable* DialogsOf(SettingsContext* ctx) { return ctx ? ctx->dialogTable : Template().dialogTable; }

// Unlike DialogsOf, this also falls back to the template when the context has no message table of
// its own.
const MessageSymbolTable* MessagesOf(SettingsContext* ctx) {
    return (ctx && ctx->messageSymbols) ? ctx->messageSymbols : Template().messageSymbols;
}

// The first control of the dialog, or of the context's dialogs in table order, that
// the predicate accepts.
template <class Match>
ControlRecord* FindControl(SettingsContext* ctx, DialogRecord* dialog, Match match) {
    auto search = [&](DialogRecord* d) -> ControlRecord* {
        // A copied dialog can keep a positive controlCount with null controls, so the pointer is
        // tested as well as the count.
        for (int i = 0; d->controls && i < d->controlCount; ++i) {
            if (match(d->controls[i])) return &d->controls[i];
        }
        return nullptr;
    };
    // A given dialog confines the search: a miss there does not go on to the context's other
    // dialogs, and ctx is not read.
    if (dialog) return search(dialog);
    DialogTable* table = ctx ? ctx->dialogTable : nullptr;
    if (!table || !table->dialogs) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (ControlRecord* found = search(&table->dialogs[i])) return found;
    }
    return nullptr;
}

}  // namespace

// A descriptor carrying the key itself wins. Otherwise the shared symbol table turns the key into
// an item id, which is then sought in this context; item 0 in a symbol means it names no item.
ItemDescriptor* StgFindItemByKey(SettingsContext* ctx, WORD key) {
    if (!ctx || !ctx->itemTable || !ctx->itemTable->items) return nullptr;
    for (int i = 0; i < ctx->itemTable->count; ++i) {
        if (ctx->itemTable->items[i].symbolKey == key) return &ctx->itemTable->items[i];
    }
    const ItemSymbol* symbol = StgFindSymbolByKey(key);
    return (symbol && symbol->item) ? StgFindItem(ctx, symbol->item) : nullptr;
}

// The text is the item template's own string, shared between contexts and not to be freed.
LPCWSTR StgGetItemKeyName(SettingsContext* ctx, WORD id) {
    ItemDescriptor* item = StgFindItem(ctx, id);
    return (item && item->nameRef) ? item->nameRef->keyName : nullptr;
}

const ItemSymbol* StgFindSymbolByKey(WORD key) {
    const ItemSymbolTable* table = Template().itemSymbols;
    if (!table || !table->entries) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (table->entries[i].key == key) return &table->entries[i];
    }
    return nullptr;
}

const ItemSymbol* StgFindSymbol(LPCSTR name) { return stg::FindSymbolIn(nullptr, name); }

// A null table stands for the template's item symbols, which is how StgFindSymbol calls it.
const ItemSymbol* stg::FindSymbolIn(const ItemSymbolTable* table, LPCSTR name) {
    if (!table) table = Template().itemSymbols;
    if (!name || !table || !table->entries) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (SameName(table->entries[i].name, name)) return &table->entries[i];
    }
    return nullptr;
}

// The string symbols are consulted only after the value symbols miss, so a pair present in both
// resolves to the value symbol.
const ValueSymbol* StgFindValueSymbol(int16_t itemId, WORD valueCode) {
    const ValueSymbol* found = FindValueIn(Template().valueSymbols, itemId, valueCode);
    return found ? found : FindValueIn(Template().stringSymbols, itemId, valueCode);
}

const ValueSymbol* StgFindValueSymbolByName(LPCSTR name) {
    if (!name) return nullptr;
    const ValueSymbol* found = FindValueNamed(Template().valueSymbols, name);
    return found ? found : FindValueNamed(Template().stringSymbols, name);
}

// A null context finds nothing here, whereas StgFindDialogByName then searches the template.
DialogRecord* StgFindDialog(SettingsContext* ctx, WORD dialogId) {
    DialogTable* table = ctx ? ctx->dialogTable : nullptr;
    if (!table || !table->dialogs) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (table->dialogs[i].id == dialogId) return &table->dialogs[i];
    }
    return nullptr;
}

// With a null context the record belongs to the template's constant dialog data, so it must not be
// written through.
DialogRecord* StgFindDialogByName(SettingsContext* ctx, LPCSTR name) {
    DialogTable* table = DialogsOf(ctx);
    if (!name || !table || !table->dialogs) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (SameName(table->dialogs[i].name, name)) return &table->dialogs[i];
    }
    return nullptr;
}

ControlRecord* StgGetControl(DialogRecord* dialog, int index) {
    // Indexes count from zero: a dialog with 5 controls accepts 0 to 4.
    if (!dialog || !dialog->controls || index < 0 || index >= dialog->controlCount) return nullptr;
    return &dialog->controls[index];
}

ControlRecord* StgFindControlById(SettingsContext* ctx, DialogRecord* dialog, WORD controlId) {
    return FindControl(ctx, dialog, [&](const ControlRecord& c) { return c.controlId == controlId; });
}

ControlRecord* StgFindControlByKey(SettingsContext* ctx, DialogRecord* dialog, int16_t key) {
    return FindControl(ctx, dialog, [&](const ControlRecord& c) { return c.symbolKey == key; });
}

ControlRecord* StgFindControlBySymbol(SettingsContext* ctx, DialogRecord* dialog, LPCSTR name) {
    const ItemSymbol* symbol = StgFindSymbol(name);
    // The key is reinterpreted as signed 16 bits, so 65535 is sought as -1.
    return symbol ? StgFindControlByKey(ctx, dialog, int16_t(symbol->key)) : nullptr;
}

const MessageSymbol* StgFindMessage(SettingsContext* ctx, WORD key) {
    // One table is chosen for the whole search: a key absent from the context's own table is not
    // retried in the template's.
    const MessageSymbolTable* table = MessagesOf(ctx);
    if (!table || !table->entries) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (table->entries[i].key == key) return &table->entries[i];
    }
    return nullptr;
}

const MessageSymbol* StgFindMessageByName(SettingsContext* ctx, LPCSTR name) {
    const MessageSymbolTable* table = MessagesOf(ctx);
    if (!name || !table || !table->entries) return nullptr;
    for (int i = 0; i < table->count; ++i) {
        if (SameName(table->entries[i].name, name)) return &table->entries[i];
    }
    return nullptr;
}
