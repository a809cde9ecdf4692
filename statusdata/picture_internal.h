// Status pictures: the layer tables, the operations on a list of layers, the
// collection of a device's layers and the masked drawing list.
#pragma once

#include <cstddef>
#include <span>

#include "statusdata/grow_buffer.h"
#include "statusdata/nol_internal.h"

namespace nol {

// Both lists grow by 20 records.
constexpr size_t kPictureStep = 20 * sizeof(LayerRecord);

// Raster operations of the drawing list.
constexpr DWORD kRopCopy = 0x00CC0020;
constexpr DWORD kRopMask = 0x008800C6;
constexpr DWORD kRopPaint = 0x00EE0086;

// ---- Layer tables ----
struct LayerEntry {
    const char* name;
    LONG x;
    LONG y;
    BYTE layer;
};
// The layers of the statuses listed; a table's first row holding a status is
// the one that counts.
struct LayerRow {
    std::span<const LONG> statuses;
    std::span<const LayerEntry> entries;
};
struct LayerTable {
    DWORD key;
    std::span<const LayerRow> rows;
};

constexpr DWORD kBaseLayerKey = DWORD(-2);
constexpr DWORD kFaultPointerKey = 0xFF00;
constexpr LONG kDefaultRowStatus = -16;

// The table of a key (the base key, a device-info code or the fault-pointer
// key), or null.
const LayerTable* FindLayerTable(DWORD key);
// Every table, for checks over all names the pictures can use.
std::span<const LayerTable* const> AllLayerTables();
// The row of a status, else the table's default row, else null.
const LayerRow* FindLayerRow(const LayerTable& table, DWORD status);

// ---- Operations on a list of layers (a GrowBuffer of LayerRecord) ----
size_t LayerCount(const GrowBuffer& layers);
const LayerRecord* LayerAt(const GrowBuffer& layers, size_t index);
// Appends the record unless one with the same layer, position and name is there:
// 0, or 8 without memory.
DWORD AddLayer(GrowBuffer& layers, const LayerRecord& record);
// Adds a picture by name: 0x2000FFFF for a name of 32 characters or more,
// otherwise as AddLayer.
DWORD AddNamedLayer(GrowBuffer& layers, const char* name, LONG x, LONG y, BYTE layer);
// Removes every record of the layer.
void RemoveLayer(GrowBuffer& layers, BYTE layer);
// Moves every record of the layer by (dx, dy).
void MoveLayer(GrowBuffer& layers, BYTE layer, LONG dx, LONG dy);
// Adds the layers of the row for `status`; stops at the first failing addition
// and answers its error.
DWORD AddStatusLayers(const LayerTable& table, DWORD status, GrowBuffer& layers);

// ---- Pictures ----
// Collects the layers of a device for its ranked status entries: 0, 87 for a
// function type or record version that is refused, 8 without memory.
DWORD CollectRankedLayers(DWORD functionType, const PrnInfoEx* work, std::span<const StatusEntry> ranked,
                          GrowBuffer& layers);
// Ranks the statuses of the working record and collects the layers for them.
DWORD CollectLayers(DWORD functionType, const PrnInfoEx* work, GrowBuffer& layers);
// Orders the layers and adds the masks into a new list: false (the list empty)
// without memory or for a name whose mask name does not fit.
[[nodiscard]] bool BuildDrawingList(const GrowBuffer& layers, GrowBuffer& list);

}  // namespace nol
