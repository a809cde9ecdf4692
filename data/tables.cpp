// Views of the PJL command records for the code that evaluates their conditions and values.
#include "data/tables.h"

const PjlValueList* PjlCommandValueList(const PjlCommandRecord* record) {
    if (!record || !(record->flags & PJLF_OWN_LIST)) return nullptr;
    return static_cast<const PjlValueList*>(record->values);
}

const PjlRangeRecord* PjlCommandRange(const PjlCommandRecord* record) {
    if (!record || (record->flags & PJLF_OWN_LIST) || record->kind != PJLK_NUMERIC) return nullptr;
    return static_cast<const PjlRangeRecord*>(record->values);
}

bool PjlIsValueTrialCommand(const PjlCommandRecord* record) {
    return record && (record->flags & PJLF_VALUE_TRIAL) != 0;
}

uint64_t PjlQueryUsage(const PjlCommandRecord* record) {
    if (!record) return 0;
    uint64_t usage = 0;
    const PjlValueList* list = PjlCommandValueList(record);
    if (list && list->count > 0) usage |= kPjlQueryValues;
    if (record->optionConditions) usage |= kPjlQueryOptionConditions;
    if (record->usage & PJLU_PRINTER_OPTION) usage |= kPjlQueryPrinterOption;
    return usage;
}
