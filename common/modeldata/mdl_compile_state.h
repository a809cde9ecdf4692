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
};
struct NameTable {
    NameSlot* slots;
    DWORD mask;
    DWORD count;
};

// The first node of each 16-bit number (symbol key or item id).
struct NodeSlot {
    ModelNode* node;
    WORD number;
};
struct NodeIndex {
    NodeSlot* slots;
    DWORD mask;
    DWORD count;
};

struct MdlCompileState {
    ArenaChunk* chunks;
    bool outOfMemory;
    NodeIndex nodeByKey;
    NodeIndex nodeByItem;
    ModelNode* lastNode;
    // Nodes of the open block: the first with its key, and its own variant.
    ModelNode* openNode;
    ModelNode* openVariant;
    // Tails of the unit's lists.
    CommandString* lastCommandString;
    JudgeEntry* lastJudge;
    RuleChain* lastChain[MDL_OBJ_KINDS];
    ModelRule* lastRule;
    // First compiled Judge of each number.
    JudgeEntry** judgeSlots;
    DWORD judgeMask;
    DWORD judgeCount;
    NameTable names[MDL_OBJ_KINDS];
};

bool MdlIndexJudge(ModelCompileUnit* unit, JudgeEntry* entry);
// The first node entered for the number, null when none.
ModelNode* MdlIndexedNode(const NodeIndex* index, WORD number);
// Enters the node unless the number has one; false when memory is short.
bool MdlIndexNode(ModelCompileUnit* unit, NodeIndex* index, WORD number, ModelNode* node);
ModelNode** MdlSlotOf(CompiledModelHeader* header, WORD itemId);

// Marks the compilation as out of memory; answers 0 for the failing handler.
inline int MdlNoMemory(ModelCompileUnit* unit) {
    unit->state->outOfMemory = true;
    return 0;
}
