// Small lookups over the generated tables, shared by the table tests.
#pragma once

#include <cstring>
#include <string>

#include "data/tables.h"

namespace tbltest {

// The template of an item id, or null.
inline const ItemTemplate* Item(int id) {
    const ItemTemplate* t = TblItemTemplates();
    for (int i = 0; i < TblItemTemplateCount(); ++i)
        if (t[i].id == id) return &t[i];
    return nullptr;
}

inline std::string Utf8(const char16_t* s) {
    std::string out;
    if (s)
        for (; *s; ++s) out += static_cast<char>(*s < 128 ? *s : '?');
    return out;
}

inline uint32_t Type(const ItemTemplate* t) { return ItemType(t->typeWord); }
inline uint32_t Length(const ItemTemplate* t) { return ItemLength(t->typeWord); }
inline uint32_t Block(const ItemTemplate* t) { return ItemBlockOf(t->typeWord); }

// The item symbol of a name, or null.
inline const ItemSymbol* Symbol(const char* name) {
    const ItemSymbolTable* t = TblItemSymbols();
    for (int i = 0; i < t->count; ++i)
        if (std::strcmp(t->entries[i].name, name) == 0) return &t->entries[i];
    return nullptr;
}

inline const ItemSymbol* SymbolByKey(int key) {
    const ItemSymbolTable* t = TblItemSymbols();
    for (int i = 0; i < t->count; ++i)
        if (t->entries[i].key == key) return &t->entries[i];
    return nullptr;
}

// The value code of a stored value in a section of an item's map; -1 when the map has no entry.
inline int MapCode(const ItemTemplate* t, uint32_t stored, int section = 0) {
    const ValueMapEntry* e = t->valueMap;
    if (!e) return -1;
    for (int s = 0; s < section; ++s) {
        while (e->code) ++e;
        ++e;
    }
    for (; e->code; ++e)
        if (e->stored == stored) return e->code;
    return -1;
}

// Number of sections of a value map (every map ends with a second, possibly empty, section).
inline int MapSections(const ItemTemplate* t) {
    if (!t->valueMap) return 0;
    const ValueMapEntry* e = t->valueMap;
    while (e->code) ++e;
    return e[1].code ? 2 : 1;
}

}  // namespace tbltest
