// The library's allocator: zero-filled global memory blocks.
#include "common/settings/settings_internal.h"

void* StgAllocZero(uint32_t size) { return GlobalAlloc(GMEM_ZEROINIT, size); }

void StgFree(void* block) {
    if (block) GlobalFree(block);
}
