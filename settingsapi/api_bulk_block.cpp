// The bulk capability block of the driver API's capability entry: every capability
// answer of a handle in one 1,144-byte block that outside programs read directly, each
// answer asked as VDLXDrvGetCaps answers it (data/api_caps_block.tsv gives the fields
// in the order they are asked).
//
// The export's result is 32 bits wide and carries the block's address, so the block is
// placed where its address is whole: below 2 GB, where it is also a positive result.
// Its arrays are heap blocks anywhere, reached through 8-byte pointers. The module
// keeps a table of the blocks it built with everything each one owns, and frees only
// what it finds there: an unknown or freed block, or pointers a caller changed in a
// block, free nothing else.
#include <cstring>
#include <mutex>
#include <new>

#include "settingsapi/api.h"

namespace {

constexpr uintptr_t kGranularity = 0x10000;
constexpr uintptr_t kLowest = 0x10000;
constexpr uintptr_t kLowLimit = 0x80000000;
constexpr int kMaxOwned = 64;  // the status set and the arrays (50)
constexpr uint32_t kEmulationCaps = 45;

// A block built and not yet freed, with the heap blocks it owns.
struct BuiltBlock {
    BYTE* block = nullptr;
    void* owned[kMaxOwned] = {};
    int ownedCount = 0;
    BuiltBlock* next = nullptr;
};

std::mutex g_blockLock;
BuiltBlock* g_blocks = nullptr;
uintptr_t g_nextLow = kLowest;  // where the search for low memory goes on

// A zeroed block low in the address space, or null when none can be had. Addresses
// are tried on the allocation granularity from where the last search ended.
BYTE* AllocLowBlock() {
    std::lock_guard<std::mutex> hold(g_blockLock);
    uintptr_t at = g_nextLow;
    for (uintptr_t tries = (kLowLimit - kLowest) / kGranularity; tries > 0; --tries) {
        void* p = VirtualAlloc(reinterpret_cast<void*>(at), kApiCapsBlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (p) {
            g_nextLow = at + kGranularity < kLowLimit ? at + kGranularity : kLowest;
            // Never a cut address.
            if (reinterpret_cast<uintptr_t>(p) + kApiCapsBlockSize <= kLowLimit) return static_cast<BYTE*>(p);
            VirtualFree(p, 0, MEM_RELEASE);
            return nullptr;
        }
        // Only a taken address is passed over; any other refusal is a shortage.
        if (GetLastError() != ERROR_INVALID_ADDRESS) return nullptr;
        at = at + kGranularity < kLowLimit ? at + kGranularity : kLowest;
    }
    return nullptr;
}

void Release(BuiltBlock* built) {
    for (int i = 0; i < built->ownedCount; ++i) StgFree(built->owned[i]);
    if (built->block) VirtualFree(built->block, 0, MEM_RELEASE);
    delete built;
}

// A zeroed heap block that the built block owns; null without memory.
void* Own(BuiltBlock* built, uint32_t bytes) {
    if (built->ownedCount == kMaxOwned) return nullptr;
    void* p = StgAllocZero(bytes);
    if (p) built->owned[built->ownedCount++] = p;
    return p;
}

// Frees the last heap block the built block took.
void Disown(BuiltBlock* built, void* p) {
    if (built->ownedCount > 0 && built->owned[built->ownedCount - 1] == p) --built->ownedCount;
    StgFree(p);
}

void PutI32(BYTE* block, uint32_t offset, LONG value) { ApiPutRecordU32(block, offset, DWORD(value)); }
void PutPointer(BYTE* block, uint32_t offset, const void* p) {
    const uint64_t value = reinterpret_cast<uintptr_t>(p);
    for (int i = 0; i < 8; ++i) block[offset + i] = BYTE(value >> (8 * i));
}

// One array capability: its size, then its elements into an array the block owns.
// False fails the build: a size below 0 (or 0 for a list that another capability says
// exists), a fill below 1, or memory the block cannot have. The emulation list of a
// model variant that refuses it is the one size below 0 that leaves its fields 0.
bool AskArray(SettingsContext* ctx, BuiltBlock* built, const ApiCapsBlockField& f, LONG* answer) {
    const LONG n = ApiGetCaps(ctx, f.cap, nullptr);
    *answer = n;
    if (n == 0) return f.needs == 0;
    if (n < 0) return f.cap == kEmulationCaps && ctx->modelRecord && ctx->modelRecord->modelVariant == 1;
    uint32_t bytes = 0;
    if (__builtin_mul_overflow(uint32_t(n), uint32_t(f.element), &bytes)) return false;
    void* array = Own(built, bytes);
    if (!array) return false;
    LONG filled = ApiGetCaps(ctx, f.cap, array);
    if (filled < 1) {
        Disown(built, array);
        return false;
    }
    // The count never claims more elements than the array holds.
    if (filled > n) filled = n;
    PutI32(built->block, f.offset, filled);
    PutPointer(built->block, f.pointer, array);
    return true;
}

// Every field of the block, asked in the table's order. False fails the build.
bool Fill(SettingsContext* ctx, BuiltBlock* built) {
    int count = 0;
    const ApiCapsBlockField* fields = TblApiCapsBlockFields(&count);
    // The supported status set decides which capabilities are asked.
    const LONG setSize = ApiGetCaps(ctx, 0, nullptr);
    if (setSize <= 0) return false;
    auto* set = static_cast<BYTE*>(Own(built, uint32_t(setSize)));
    if (!set || ApiGetCaps(ctx, 0, set) < 1) return false;
    PutPointer(built->block, fields[0].offset, set);

    LONG answers[256] = {};
    if (count > int(sizeof answers / sizeof answers[0])) return false;
    auto answerOf = [&](uint32_t cap) {
        for (int i = 0; i < count; ++i)
            if (fields[i].cap == cap) return answers[i];
        return LONG(0);
    };
    const LONG level = ApiGetActiveLevel();
    for (int i = 1; i < count; ++i) {
        const ApiCapsBlockField& f = fields[i];
        if (level < f.level || (f.status && !ApiIdInSet(set, DWORD(setSize), f.status))) continue;
        if (f.needs && answerOf(f.needs) == 0) continue;
        BYTE* at = built->block + f.offset;
        switch (f.kind) {
            case kCapsBlockI32:
                answers[i] = ApiGetCaps(ctx, f.cap, nullptr);
                PutI32(built->block, f.offset, answers[i]);
                break;
            case kCapsBlockPair16:
            case kCapsBlockPair32: {
                // A pair the query does not write stays 0.
                BYTE pair[8] = {};
                answers[i] = ApiGetCaps(ctx, f.cap, pair);
                memcpy(at, pair, f.kind == kCapsBlockPair16 ? 4 : 8);
                break;
            }
            case kCapsBlockArray:
                if (!AskArray(ctx, built, f, &answers[i])) return false;
                break;
            default: return false;
        }
    }
    return true;
}

}  // namespace

LONG ApiCapsBuildBlock(SettingsContext* ctx, DWORD, void*) {
    if (!ctx) return 0;
    // One printer for all the queries of the build.
    ApiCallPrinter printer(ctx);
    auto* built = new (std::nothrow) BuiltBlock;
    if (built) built->block = AllocLowBlock();
    if (!built || !built->block || !Fill(ctx, built)) {
        if (built) Release(built);
        ApiSetLastError(ctx, API_ERROR_GENERAL);
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(g_blockLock);
        built->next = g_blocks;
        g_blocks = built;
    }
    return LONG(reinterpret_cast<uintptr_t>(built->block));
}

LONG ApiCapsFreeBlock(SettingsContext*, DWORD, void* block) {
    if (!block) return 1;
    BuiltBlock* found = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_blockLock);
        for (BuiltBlock** link = &g_blocks; *link; link = &(*link)->next) {
            if ((*link)->block == block) {
                found = *link;
                *link = found->next;
                break;
            }
        }
    }
    if (found) Release(found);
    return 1;
}
