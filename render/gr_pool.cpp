// The PDEV's private pool: every block is one GlobalAlloc with a link word in
// front, listed newest first under a head cell, so that the whole PDEV goes in
// one pass.
#include "render/gr_stream.h"

struct GrPoolBlock {
    GrPoolBlock* next;
};

namespace {

uint8_t* DataOf(GrPoolBlock* block) { return reinterpret_cast<uint8_t*>(block) + sizeof(GrPoolBlock); }

}  // namespace

GrPool* GrPoolCreate() {
    auto* pool = static_cast<GrPool*>(GlobalAlloc(GMEM_FIXED, sizeof(GrPool)));
    if (pool) pool->first = nullptr;
    return pool;
}

// Answers null for an impossible size or when the heap is exhausted; the
// block is not zeroed.
void* GrPoolAlloc(GrPool* pool, size_t size) {
    if (!pool || size > SIZE_MAX - sizeof(GrPoolBlock)) return nullptr;
    auto* block = static_cast<GrPoolBlock*>(GlobalAlloc(GMEM_FIXED, size + sizeof(GrPoolBlock)));
    if (!block) return nullptr;
    block->next = pool->first;
    pool->first = block;
    return DataOf(block);
}

// An address that is not the data of one of the pool's blocks is ignored.
void GrPoolFree(GrPool* pool, void* address) {
    if (!pool || !address) return;
    for (GrPoolBlock** link = &pool->first; *link; link = &(*link)->next) {
        if (DataOf(*link) == address) {
            GrPoolBlock* block = *link;
            *link = block->next;
            GlobalFree(block);
            return;
        }
    }
}

void GrPoolDestroy(GrPool* pool) {
    if (!pool) return;
    for (GrPoolBlock* block = pool->first; block;) {
        GrPoolBlock* next = block->next;
        GlobalFree(block);
        block = next;
    }
    GlobalFree(pool);
}
