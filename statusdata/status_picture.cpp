// Layered status pictures: the layers of a device and its most urgent statuses,
// ordered and masked into the drawing list of NolCreateBitmapInfo.
#include <cstring>
#include <limits>

#include "statusdata/picture_internal.h"

namespace nol {

namespace {

bool HasDetail(DWORD functionType) { return (functionType & NOL_FUNC_DETAIL) != 0; }

// Statuses whose sub-value names the tray or bin at fault.
bool PointsAtTrayOrBin(DWORD code) {
    switch (code) {
    case 41000: case 1041000: case 40990: case 46000: case 47000: case 48000: case 40350:
        return true;
    default:
        return false;
    }
}

DWORD ReplaceLayer(GrowBuffer& layers, BYTE layer, const char* name) {
    RemoveLayer(layers, layer);
    return AddNamedLayer(layers, name, 0, 0, layer);
}

// The scanner unit covers parts of the machine with pictures of its own, chosen
// by the lowest paper source that the unit sits on.
DWORD AddScannerLayers(const PrnInfoEx* work, GrowBuffer& layers) {
    if (HasDeviceInfo(work, 102)) return ReplaceLayer(layers, 14, "BM_C_BANK2");
    if (HasDeviceInfo(work, 104)) return ReplaceLayer(layers, 10, "BM_C_LCT");
    if (HasDeviceInfo(work, 101)) {
        DWORD error = ReplaceLayer(layers, 12, "BM_C_BANK1");
        return error != NO_ERROR ? error : ReplaceLayer(layers, 2, "BM_C_SCAN2");
    }
    if (HasDeviceInfo(work, 33)) {
        DWORD error = ReplaceLayer(layers, 28, "BM_C_TABLE");
        return error != NO_ERROR ? error : ReplaceLayer(layers, 2, "BM_C_SCAN2");
    }
    return ReplaceLayer(layers, 2, "BM_C_SCAN3");
}

// A record of the drawing list: the layer's picture or its mask.
LayerRecord DrawingRecord(const LayerRecord& from, DWORD rop, bool mask) {
    LayerRecord r{};
    const size_t length = strnlen(from.name, sizeof from.name - 1);
    std::memcpy(r.name, from.name, length);
    if (mask) std::memcpy(r.name + length, "_B", 2);
    r.x = from.x;
    r.y = from.y;
    r.rop = rop;
    r.layer = from.layer;
    return r;
}

}  // namespace

DWORD CollectRankedLayers(DWORD functionType, const PrnInfoEx* work, std::span<const StatusEntry> ranked,
                          GrowBuffer& layers) {
    if (!IsFunctionType(functionType) || !work || work->version < NOL_PRNINFOEX_VERSION)
        return ERROR_INVALID_PARAMETER;

    // The base machine for every status, then each installed option for every
    // status. An addition that fails for lack of memory fails the picture rather
    // than showing it without the layers asked for.
    const LayerTable& base = *FindLayerTable(kBaseLayerKey);
    for (const StatusEntry& entry : ranked)
        if (DWORD error = AddStatusLayers(base, entry.code, layers)) return error;
    if (!ranked.empty()) {
        for (const InfoNode* node = work->pDeviceInfo; node; node = node->next) {
            if (node->id == kFaultPointerKey) continue;
            const LayerTable* table = FindLayerTable(node->id);
            if (!table) continue;
            for (const StatusEntry& entry : ranked)
                if (DWORD error = AddStatusLayers(*table, entry.code, layers)) return error;
        }
    }

    // The finisher stands on a bank or the large-capacity tray, on the tray-3
    // unit, or on a table of its own; without it and the duplex unit the outer
    // parts sit further right.
    if (HasDeviceInfo(work, 33)) {
        if (HasDeviceInfo(work, 102) || HasDeviceInfo(work, 104)) {
            MoveLayer(layers, 20, 0, 13);
        } else if (HasDeviceInfo(work, 101)) {
            MoveLayer(layers, 210, 0, -13);
        } else {
            if (DWORD error = AddNamedLayer(layers, "BM_TABLE", 0, 0, 28)) return error;
            MoveLayer(layers, 210, 0, -13);
        }
    } else if (!HasDeviceInfo(work, 135)) {
        MoveLayer(layers, 24, 12, 0);
        MoveLayer(layers, 28, 12, 0);
    }

    if (HasDeviceInfo(work, 203))
        if (DWORD error = AddScannerLayers(work, layers)) return error;

    // Pointers at the tray or bin concerned.
    const LayerTable& faults = *FindLayerTable(kFaultPointerKey);
    for (const StatusEntry& entry : ranked) {
        if (PointsAtTrayOrBin(entry.code)) {
            if (DWORD error = AddStatusLayers(faults, entry.subValue, layers)) return error;
        } else if (entry.code == 40210 || entry.code == 42008) {
            if (DWORD error = AddNamedLayer(layers, "BM_POINT_10", 229, 139, 250)) return error;
        }
    }

    // Warning marks only when details are asked for.
    if (!HasDetail(functionType)) {
        RemoveLayer(layers, 246);
        RemoveLayer(layers, 248);
    }
    return NO_ERROR;
}

DWORD CollectLayers(DWORD functionType, const PrnInfoEx* work, GrowBuffer& layers) {
    if (!IsFunctionType(functionType) || !work || work->version < NOL_PRNINFOEX_VERSION)
        return ERROR_INVALID_PARAMETER;
    // A function without a priority table has no ranked statuses: only the
    // options' own rules add layers.
    StatusEntry ranked[kRankForPicture];
    size_t count = 0;
    if (RankStatuses(functionType, work, ranked, kRankForPicture, &count) != NO_ERROR || count > kRankForPicture)
        count = 0;
    return CollectRankedLayers(functionType, work, std::span<const StatusEntry>(ranked, count), layers);
}

bool BuildDrawingList(const GrowBuffer& layers, GrowBuffer& list) {
    if (!list.Create(kPictureStep, 0)) return false;
    const size_t n = LayerCount(layers);
    unsigned previous = 0;
    for (;;) {
        // The next layer up; 0 and 255 are never drawn.
        unsigned next = 255;
        for (size_t i = 0; i < n; ++i) {
            const unsigned layer = LayerAt(layers, i)->layer;
            if (layer > previous && layer < next) next = layer;
        }
        if (next == 255) return true;
        for (size_t i = 0; i < n; ++i) {
            const LayerRecord& r = *LayerAt(layers, i);
            if (r.layer != next) continue;
            bool written;
            if (next % 2 == 1) {
                const LayerRecord copy = DrawingRecord(r, kRopCopy, false);
                written = list.Write(&copy, sizeof copy);
            } else {
                // The mask's name must fit the record with its terminator.
                if (strnlen(r.name, sizeof r.name) >= sizeof r.name - 2) {
                    list.Destroy();
                    return false;
                }
                const LayerRecord mask = DrawingRecord(r, kRopMask, true);
                const LayerRecord paint = DrawingRecord(r, kRopPaint, false);
                written = list.Write(&mask, sizeof mask) && list.Write(&paint, sizeof paint);
            }
            if (!written) {
                list.Destroy();
                return false;
            }
        }
        previous = next;
    }
}

BitmapInfo* CreatePicture(DWORD functionType, const PrnInfoEx* work, DWORD* error) {
    GrowBuffer layers;
    if (!layers.Create(kPictureStep, 1)) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    *error = CollectLayers(functionType, work, layers);
    if (*error != NO_ERROR) return nullptr;

    GrowBuffer list;
    const bool built = BuildDrawingList(layers, list);
    layers.Destroy();
    const size_t count = list.Used() / sizeof(LayerRecord);
    if (!built || count > std::numeric_limits<DWORD>::max()) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    auto* info = static_cast<BitmapInfo*>(GlobalAlloc(GPTR, sizeof(BitmapInfo)));
    if (!info) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }

    // Hand the records over in a block of exactly their size; when it cannot be
    // made smaller the larger one serves as well.
    const size_t used = list.Used();
    const size_t capacity = list.Capacity();
    void* block = list.Detach();
    if (block && used < capacity) {
        if (void* trimmed = GlobalReAlloc(block, used, GMEM_MOVEABLE)) block = trimmed;
    }
    info->marker = 200;
    info->count = DWORD(count);
    info->recordSize = sizeof(LayerRecord);
    info->records = static_cast<LayerRecord*>(block);
    *error = NO_ERROR;
    return info;
}

}  // namespace nol
