// The rows of the settings summaries (data/summary_rows.tsv) and the sub-kind 4 record of
// a summary text that points at them.
#pragma once

#include <cstddef>
#include <cstdint>

// One row of a settings summary: the label's UI string id, the symbol keys of the setting
// that switches the row's function on and of the setting the row shows (0 none).
struct SummaryRow {
    uint16_t label;
    uint16_t switchKey;
    uint16_t valueKey;
};
static_assert(sizeof(SummaryRow) == 6);

// Sub-kind 4 of a summary text: the fields of a list's record, then the rows.
struct KindDataSummary {
    uint16_t code;
    uint16_t zero;
    uint32_t refuse;
    uint32_t picture;
    int16_t rowCount;
    const SummaryRow* rows;
};
static_assert(sizeof(KindDataSummary) == 24 && offsetof(KindDataSummary, rowCount) == 12 &&
              offsetof(KindDataSummary, rows) == 16);
