// The private state of one compilation: memory, indexes and list tails.
#pragma once

#include "common/modeldata/mdl_internal.h"

struct ArenaChunk {
    ArenaChunk* next;
    size_t size;
    size_t used;
};

struct NameSlot {
    const char* name;
    LONG number;
    DWORD hash;
    DWORD length;
};
struct NameTable {
    NameSlot* slots;
    DWORD mask;
    DWORD count;
};

// Open-addressing table from a 64-bit number (an item id, a symbol key, a key and
// variant, a record's address) to a record; a null value marks a free slot.
struct MdlIndexSlot {
    ULONGLONG key;
    void* value;
};
struct MdlIndex {
    MdlIndexSlot* slots;
    DWORD mask;
    DWORD count;
};

struct MdlCompileState {
    ArenaChunk* chunks;
    bool outOfMemory;
    MdlIndex nodeByKey;      // first node of each symbol key
    MdlIndex nodeByItem;     // first node of each item id
    MdlIndex nodeByVariant;  // first node of each symbol key and variant field
    MdlIndex areaTail;       // last printable area of each page option
    ModelNode* lastNode;
    // Nodes of the open block: the first with its key, and its own variant; the
    // length of the block's name (unit->blockName).
    ModelNode* openNode;
    ModelNode* openVariant;
    DWORD blockNameLength;
    // Tails of the unit's lists.
    CommandString* lastCommandString;
    JudgeEntry* lastJudge;
    RuleChain* lastChain[MDL_OBJ_KINDS];
    ModelRule* lastRule;
    MdlIndex judgeByNumber;  // first compiled Judge of each number
    MdlIndex chainByNumber[MDL_OBJ_KINDS];  // first Item, Action, ... chain of each number
    MdlIndex ruleByKey;      // first Exclusive rule of each symbol key
    MdlIndex stringByNumber; // first command string of each number
    NameTable names[MDL_OBJ_KINDS];
};

// The value entered for key, null when none.
void* MdlIndexFind(const MdlIndex* index, ULONGLONG key);
// Enters a non-null value for key: with replace an existing value is overwritten,
// otherwise the first one stays. False (and the unit out of memory) when memory is short.
bool MdlIndexPut(ModelCompileUnit* unit, MdlIndex* index, ULONGLONG key, void* value, bool replace);
void MdlIndexFree(MdlIndex* index);
ModelNode** MdlSlotOf(CompiledModelHeader* header, WORD itemId);

// Marks the compilation as out of memory; answers 0 for the failing handler.
inline int MdlNoMemory(ModelCompileUnit* unit) {
    unit->state->outOfMemory = true;
    return 0;
}
