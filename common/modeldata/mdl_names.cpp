// Binding of model description names to numbers through the symbol tables of the
// template context. A description names a setting or an option in almost every
// statement, so the two large tables get a hash index of their names, built once
// per process; it answers exactly as StgFindSymbol and StgFindValueSymbolByName do
// (the first row of a name; value symbols before string symbols). The small
// table of messages is asked directly; dialogs are indexed by name too, and a
// control is found through its setting's key.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "common/modeldata/mdl_internal.h"
#include "common/settings/settings.h"

namespace {

inline uint64_t Load8(const BYTE* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline uint64_t Load4(const BYTE* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline uint64_t Mix(uint64_t h, uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 29);
}

// Open-addressing index of records by name; the first record of a name wins. A
// slot holds the name's text, length and hash, so a probe reads the name's bytes
// straight from the slot; the record beside it is read only for the answer.
template <class Record, DWORD Capacity>
class NameIndex {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity is a power of two");

public:
    // Indexes count records; false (and no index) when they do not fit.
    bool Add(const Record* records, int count) {
        for (int i = 0; i < count; ++i) {
            const char* name = records[i].name;
            if (!name) continue;
            const MdlName n = MdlNameOf(name);
            if (Find(n)) continue;
            if ((used_ + 1) * 2 > Capacity) {
                ready_ = false;
                return false;
            }
            DWORD j = n.hash & (Capacity - 1);
            while (slots_[j].name) j = (j + 1) & (Capacity - 1);
            slots_[j] = {name, n.hash, n.length};
            records_[j] = &records[i];
            ++used_;
        }
        ready_ = true;
        return true;
    }
    bool ready() const { return ready_; }
    const Record* Find(const MdlName& name) const {
        for (DWORD j = name.hash & (Capacity - 1); slots_[j].name; j = (j + 1) & (Capacity - 1))
            if (MdlSameName(name, slots_[j].name, slots_[j].length, slots_[j].hash)) return records_[j];
        return nullptr;
    }

private:
    struct Slot {
        const char* name;
        DWORD hash;
        DWORD length;
    };
    Slot slots_[Capacity] = {};
    const Record* records_[Capacity] = {};
    DWORD used_ = 0;
    bool ready_ = false;
};

struct Indexes {
    NameIndex<ItemSymbol, 4096> settings;
    NameIndex<ValueSymbol, 16384> options;
    NameIndex<DialogRecord, 1024> dialogs;
};

Indexes* Build() {
    static Indexes indexes;
    if (const ItemSymbolTable* t = TblItemSymbols()) indexes.settings.Add(t->entries, t->count);
    const ValueSymbolTable* values = TblValueSymbols();
    const ValueSymbolTable* strings = TblStringSymbols();
    if (values && strings && indexes.options.Add(values->entries, values->count))
        indexes.options.Add(strings->entries, strings->count);
    if (const DialogRecord* dialogs = TblDialogs()) indexes.dialogs.Add(dialogs, TblDialogCount());
    return &indexes;
}

// The indexes, built on first use; a table too large for its index is asked
// through the settings helpers instead.
const Indexes& Index() {
    static const Indexes* const indexes = Build();
    return *indexes;
}

// The answer of a settings helper, which takes a zero-ended name, for a name of
// the description (whose bytes need not be followed by a zero).
template <class Ask>
auto AskByText(const MdlName& name, Ask ask) {
    char local[256];
    if (name.length < sizeof local) {
        std::memcpy(local, name.text, name.length);
        local[name.length] = 0;
        return ask(local);
    }
    // A longer name takes a copy of its own; without room for it, nothing answers.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size_t(name.length) + 1]);
    if (!copy) return decltype(ask(local)){};
    std::memcpy(copy.get(), name.text, name.length);
    copy[name.length] = 0;
    return ask(copy.get());
}

const ItemSymbol* Setting(const MdlName& name) {
    const Indexes& ix = Index();
    if (ix.settings.ready()) return ix.settings.Find(name);
    return AskByText(name, [](const char* text) { return StgFindSymbol(text); });
}

const ValueSymbol* Option(const MdlName& name) {
    const Indexes& ix = Index();
    if (ix.options.ready()) return ix.options.Find(name);
    return AskByText(name, [](const char* text) { return StgFindValueSymbolByName(text); });
}

const DialogRecord* Dialog(const MdlName& name) {
    const Indexes& ix = Index();
    if (ix.dialogs.ready()) return ix.dialogs.Find(name);
    return AskByText(name, [](const char* text) { return StgFindDialogByName(nullptr, text); });
}

// The dialog record of an id in the template's dialog table, null when none.
DialogRecord* DialogOf(WORD id) {
    DialogRecord* dialogs = const_cast<DialogRecord*>(TblDialogs());
    for (int i = 0; dialogs && i < TblDialogCount(); ++i)
        if (dialogs[i].id == id) return &dialogs[i];
    return nullptr;
}

}  // namespace

DWORD MdlHashName(const char* text, size_t length) {
    // Sixteen bytes at a time in two independent lanes; a short name is read as
    // two overlapping halves and the last 16 bytes of a long one overlap the
    // bytes before, so that no byte beyond the name is read.
    const auto* p = reinterpret_cast<const BYTE*>(text);
    uint64_t a = 0x9E3779B97F4A7C15ull ^ length, b = 0xC2B2AE3D27D4EB4Full;
    if (length >= 16) {
        for (size_t i = 0; i + 16 < length; i += 16) {
            a = Mix(a, Load8(p + i));
            b = Mix(b, Load8(p + i + 8));
        }
        a = Mix(a, Load8(p + length - 16));
        b = Mix(b, Load8(p + length - 8));
    } else if (length >= 8) {
        a = Mix(a, Load8(p));
        b = Mix(b, Load8(p + length - 8));
    } else if (length >= 4) {
        a = Mix(a, (Load4(p) << 32) | Load4(p + length - 4));
    } else if (length > 0) {
        a = Mix(a, (uint64_t(p[0]) << 16) | (uint64_t(p[length / 2]) << 8) | p[length - 1]);
    }
    uint64_t h = (a ^ (b << 32 | b >> 32)) * 0xC4CEB9FE1A85EC53ull;
    return DWORD(h ^ (h >> 32));
}

BOOL MdlFindSetting(const MdlName& name, MdlSettingSymbol* out) {
    const ItemSymbol* s = Setting(name);
    if (!s) return FALSE;
    out->itemId = s->item;
    out->key = s->key;
    return TRUE;
}

BOOL MdlFindOptionCode(const MdlName& name, WORD* code) {
    const ValueSymbol* v = Option(name);
    if (!v) return FALSE;
    *code = v->code;
    return TRUE;
}

BOOL MdlFindDialogId(const MdlName& name, WORD* id) {
    const DialogRecord* d = Dialog(name);
    if (!d) return FALSE;
    *id = d->id;
    return TRUE;
}

BOOL MdlFindControlId(const MdlName& name, WORD dialogId, WORD* id) {
    DialogRecord* dialog = dialogId ? DialogOf(dialogId) : nullptr;
    // The control of the setting's key, as StgFindControlBySymbol finds it.
    const ItemSymbol* symbol = dialog ? Setting(name) : nullptr;
    ControlRecord* c = symbol ? StgFindControlByKey(nullptr, dialog, int16_t(symbol->key)) : nullptr;
    if (!c) return FALSE;
    *id = c->controlId;
    return TRUE;
}

BOOL MdlFindSetting(const char* name, MdlSettingSymbol* out) {
    return name && MdlFindSetting(MdlNameOf(name), out);
}

BOOL MdlFindOptionCode(const char* name, WORD* code) { return name && MdlFindOptionCode(MdlNameOf(name), code); }

BOOL MdlFindDialogId(const char* name, WORD* id) { return name && MdlFindDialogId(MdlNameOf(name), id); }

BOOL MdlFindControlId(const char* name, WORD dialogId, WORD* id) {
    return name && MdlFindControlId(MdlNameOf(name), dialogId, id);
}

BOOL MdlFindMessageKey(const char* name, WORD* key) {
    const MessageSymbol* m = name ? StgFindMessageByName(nullptr, name) : nullptr;
    if (!m) return FALSE;
    *key = m->key;
    return TRUE;
}

BOOL MdlFindMessageKey(const MdlName& name, WORD* key) {
    return AskByText(name, [key](const char* text) { return MdlFindMessageKey(text, key); });
}
