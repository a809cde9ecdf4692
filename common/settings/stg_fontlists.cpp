// The module's table of heap-held font lists. Items 10005, 10007 and 10009 are 32-bit
// slots, so they hold a handle into this table rather than an address. A handle
// carries a generation: once its list is freed the handle never finds a list again,
// so a stale copy of it (a history or defaults image) can neither read freed memory
// nor free a list twice.
#include <mutex>
#include <vector>

#include "common/settings/settings_internal.h"

namespace {

constexpr DWORD kMaxSlots = 0xffff;

struct Slot {
    void* block = nullptr;
    WORD generation = 0;
};

std::mutex g_mutex;
std::vector<Slot> g_slots;  // slot i has handle index i + 1
std::vector<DWORD> g_freeSlots;
long g_live = 0;

DWORD MakeHandle(DWORD index, WORD generation) { return (DWORD(generation) << 16) | (index + 1); }

Slot* SlotOf(DWORD handle) {
    DWORD index = (handle & 0xffff);
    if (index == 0 || index > g_slots.size()) return nullptr;
    Slot& slot = g_slots[index - 1];
    if (!slot.block || slot.generation != WORD(handle >> 16)) return nullptr;
    return &slot;
}

}  // namespace

DWORD StgFontListAdd(void* block) {
    if (!block) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    DWORD index;
    if (!g_freeSlots.empty()) {
        index = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else if (g_slots.size() < kMaxSlots) {
        g_slots.emplace_back();
        index = DWORD(g_slots.size() - 1);
    } else {
        StgFree(block);
        return 0;
    }
    Slot& slot = g_slots[index];
    // Generations start at 1 and skip 0 on wrap, so no handle is ever 0.
    slot.generation = WORD(slot.generation + 1);
    if (slot.generation == 0) slot.generation = 1;
    slot.block = block;
    ++g_live;
    return MakeHandle(index, slot.generation);
}

void* StgFontListGet(DWORD handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Slot* slot = SlotOf(handle);
    return slot ? slot->block : nullptr;
}

void StgFontListFree(DWORD handle) {
    void* block = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Slot* slot = SlotOf(handle);
        if (!slot) return;
        block = slot->block;
        slot->block = nullptr;
        g_freeSlots.push_back(DWORD(slot - g_slots.data()));
        --g_live;
    }
    StgFree(block);
}

long StgFontListLiveCount(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_live;
}
