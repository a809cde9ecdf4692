// The words the driver's PJL vocabulary gives the values of a setting, as outside
// programs exchange them and as a job prints them.
#pragma once

#include <cstdint>
#include <string>

#include "data/tables.h"

namespace hosttest {

// The job command of the vocabulary with its own value list for an item; null for none.
inline const PjlCommandRecord* VocabularyCommand(int item) {
    const PjlCommandTable* table = PjlGetCommandTable(nullptr);
    for (int i = 0; table && i < table->count; ++i) {
        const PjlCommandRecord& c = table->records[i];
        if (int(c.item) == item && (c.usage & PJLU_JOB) && (c.flags & PJLF_OWN_LIST) && c.values) return &c;
    }
    return nullptr;
}

// The text the vocabulary gives a value of an item ("" none), and its command's name.
inline std::string VocabularyText(int item, uint32_t value, std::string* name) {
    const PjlCommandRecord* c = VocabularyCommand(item);
    const auto* list = c ? static_cast<const PjlValueList*>(c->values) : nullptr;
    for (int k = 0; list && k < list->count; ++k) {
        if (list->entries[k].value != value) continue;
        *name = c->name;
        return list->entries[k].text;
    }
    return "";
}

// The commands whose job lines the demo model words in its own terms: the binding of a
// two-sided job is printed as the edge turned (LONGEDGE, SHORTEDGE), sorting as ON or OFF,
// pages per sheet as their number and order (NUP=4, NUPORDER=RIGHTTHENDOWN).
inline bool WordedByTheModel(const std::string& command) {
    return command == "BINDING" || command == "COLLATE" || command == "NUP";
}

}  // namespace hosttest
