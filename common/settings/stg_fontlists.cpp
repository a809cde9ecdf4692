// The module's table of heap-held font lists. Items 10005, 10007 and 10009 are 32-bit
// slots, so they hold a handle into this table rather than an address. A handle
// carries a generation: once its list is freed the handle never finds a list again,
// so a stale copy of it (a history or defaults image) can neither read freed memory
// nor free a list twice.
#include <cstring>
#include <mutex>
#include <new>

#include "common/settings/settings_internal.h"

namespace {

constexpr DWORD kMaxSlots = 0xffff;
constexpr DWORD kFirstSlots = 16;
constexpr DWORD kNoSlot = 0xffffffffu;

struct Slot {
    void* block;
    WORD generation;
    DWORD nextFree;  // the next free slot while this one is free
};

// Slot i has handle index i + 1. The table grows by doubling; free slots form a
// list through nextFree.
struct SlotTable {
    Slot* slots = nullptr;
    DWORD size = 0;      // slots in use or freed
    DWORD capacity = 0;  // slots allocated
    DWORD firstFree = kNoSlot;
    long live = 0;

    ~SlotTable() { delete[] slots; }

    // A slot for a new list, or kNoSlot when the table is full or cannot grow.
    DWORD Take() {
        if (firstFree != kNoSlot) {
            DWORD index = firstFree;
            firstFree = slots[index].nextFree;
            return index;
        }
        if (size == capacity && !Grow()) return kNoSlot;
        slots[size] = Slot{nullptr, 0, kNoSlot};
        return size++;
    }

    bool Grow() {
        if (capacity >= kMaxSlots) return false;
        DWORD wanted = capacity ? capacity * 2 : kFirstSlots;
        if (wanted > kMaxSlots) wanted = kMaxSlots;
        Slot* grown = new (std::nothrow) Slot[wanted];
        if (!grown) return false;
        if (size) std::memcpy(grown, slots, size * sizeof(Slot));
        delete[] slots;
        slots = grown;
        capacity = wanted;
        return true;
    }
};

std::mutex g_mutex;
SlotTable g_table;

DWORD MakeHandle(DWORD index, WORD generation) { return (DWORD(generation) << 16) | (index + 1); }

Slot* SlotOf(DWORD handle) {
    DWORD index = (handle & 0xffff);
    if (index == 0 || index > g_table.size) return nullptr;
    Slot& slot = g_table.slots[index - 1];
    if (!slot.block || slot.generation != WORD(handle >> 16)) return nullptr;
    return &slot;
}

}  // namespace

DWORD StgFontListAdd(void* block) {
    if (!block) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    DWORD index = g_table.Take();
    if (index == kNoSlot) {
        StgFree(block);
        return 0;
    }
    Slot& slot = g_table.slots[index];
    // Generations start at 1 and skip 0 on wrap, so no handle is ever 0.
    slot.generation = WORD(slot.generation + 1);
    if (slot.generation == 0) slot.generation = 1;
    slot.block = block;
    ++g_table.live;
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
        slot->nextFree = g_table.firstFree;
        g_table.firstFree = DWORD(slot - g_table.slots);
        --g_table.live;
    }
    StgFree(block);
}

long StgFontListLiveCount(void) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_table.live;
}
