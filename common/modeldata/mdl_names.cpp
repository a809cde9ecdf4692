// Binding of model description names to numbers through the symbol tables of the
// template context. A description names a setting or an option in almost every
// statement, so the two large tables get a hash index of their names, built once
// per process; it answers exactly as StgFindSymbol and StgFindValueSymbolByName do
// (the first row of a name; value symbols before string symbols). The small
// table of messages is asked directly; dialogs are indexed by name too, and a
// control is found through its setting's key.
#include <cstring>
#include <mutex>

#include "common/modeldata/mdl_internal.h"
#include "common/settings/settings.h"

namespace {

DWORD HashName(const char* s) {
    DWORD h = 2166136261u;
    for (; *s; ++s) h = (h ^ BYTE(*s)) * 16777619u;
    return h;
}

// Open-addressing index of records by name; the first record of a name wins.
template <class Record, DWORD Capacity>
class NameIndex {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity is a power of two");

public:
    // Indexes count records; false (and no index) when they do not fit.
    bool Add(const Record* records, int count) {
        for (int i = 0; i < count; ++i) {
            const char* name = records[i].name;
            if (!name || Find(name)) continue;
            if ((used_ + 1) * 2 > Capacity) {
                ready_ = false;
                return false;
            }
            DWORD h = HashName(name);
            DWORD j = h & (Capacity - 1);
            while (slots_[j].record) j = (j + 1) & (Capacity - 1);
            slots_[j] = {&records[i], h};
            ++used_;
        }
        ready_ = true;
        return true;
    }
    bool ready() const { return ready_; }
    const Record* Find(const char* name) const {
        DWORD h = HashName(name);
        for (DWORD j = h & (Capacity - 1); slots_[j].record; j = (j + 1) & (Capacity - 1))
            if (slots_[j].hash == h && std::strcmp(slots_[j].record->name, name) == 0) return slots_[j].record;
        return nullptr;
    }

private:
    struct Slot {
        const Record* record;
        DWORD hash;
    };
    Slot slots_[Capacity] = {};
    DWORD used_ = 0;
    bool ready_ = false;
};

struct Indexes {
    NameIndex<ItemSymbol, 4096> settings;
    NameIndex<ValueSymbol, 16384> options;
    NameIndex<DialogRecord, 1024> dialogs;
};

// The indexes, built on first use; a table too large for its index is asked
// through the settings helpers instead.
const Indexes& Index() {
    static Indexes indexes;
    static std::once_flag once;
    std::call_once(once, [] {
        if (const ItemSymbolTable* t = TblItemSymbols()) indexes.settings.Add(t->entries, t->count);
        const ValueSymbolTable* values = TblValueSymbols();
        const ValueSymbolTable* strings = TblStringSymbols();
        if (values && strings && indexes.options.Add(values->entries, values->count))
            indexes.options.Add(strings->entries, strings->count);
        if (const DialogRecord* dialogs = TblDialogs()) indexes.dialogs.Add(dialogs, TblDialogCount());
    });
    return indexes;
}

const ItemSymbol* Setting(const char* name) {
    const Indexes& ix = Index();
    return ix.settings.ready() ? ix.settings.Find(name) : StgFindSymbol(name);
}

const ValueSymbol* Option(const char* name) {
    const Indexes& ix = Index();
    return ix.options.ready() ? ix.options.Find(name) : StgFindValueSymbolByName(name);
}

const DialogRecord* Dialog(const char* name) {
    const Indexes& ix = Index();
    return ix.dialogs.ready() ? ix.dialogs.Find(name) : StgFindDialogByName(nullptr, name);
}

// The dialog record of an id in the template's dialog table, null when none.
DialogRecord* DialogOf(WORD id) {
    DialogRecord* dialogs = const_cast<DialogRecord*>(TblDialogs());
    for (int i = 0; dialogs && i < TblDialogCount(); ++i)
        if (dialogs[i].id == id) return &dialogs[i];
    return nullptr;
}

}  // namespace

BOOL MdlFindSetting(const char* name, MdlSettingSymbol* out) {
    const ItemSymbol* s = name ? Setting(name) : nullptr;
    if (!s) return FALSE;
    out->itemId = s->item;
    out->key = s->key;
    return TRUE;
}

BOOL MdlFindOptionCode(const char* name, WORD* code) {
    const ValueSymbol* v = name ? Option(name) : nullptr;
    if (!v) return FALSE;
    *code = v->code;
    return TRUE;
}

BOOL MdlFindDialogId(const char* name, WORD* id) {
    const DialogRecord* d = name ? Dialog(name) : nullptr;
    if (!d) return FALSE;
    *id = d->id;
    return TRUE;
}

BOOL MdlFindControlId(const char* name, WORD dialogId, WORD* id) {
    DialogRecord* dialog = dialogId ? DialogOf(dialogId) : nullptr;
    // The control of the setting's key, as StgFindControlBySymbol finds it.
    const ItemSymbol* symbol = name && dialog ? Setting(name) : nullptr;
    ControlRecord* c = symbol ? StgFindControlByKey(nullptr, dialog, int16_t(symbol->key)) : nullptr;
    if (!c) return FALSE;
    *id = c->controlId;
    return TRUE;
}

BOOL MdlFindMessageKey(const char* name, WORD* key) {
    const MessageSymbol* m = name ? StgFindMessageByName(nullptr, name) : nullptr;
    if (!m) return FALSE;
    *key = m->key;
    return TRUE;
}
