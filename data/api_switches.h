// The switch rows of the driver API's status table (data/api_status_switches.tsv).
#pragma once

#include <cstdint>

// A status whose function is switched by an item. flags 1: changes of the watched
// items are ignored while the switch item's node is disabled or hidden; flags 2:
// changes of items 122 and 124 are ignored while the switch item is 0.
struct ApiStatusSwitchRow {
    uint16_t status;
    uint16_t item;
    uint16_t flags;
};
const ApiStatusSwitchRow* TblApiStatusSwitchRows(int* count);  // 16 rows
