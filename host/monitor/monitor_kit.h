// What the status monitor writes around the status module's exports: the packet trees it
// hands over (replies, status trees) and the release of everything the library
// put into its records. Header-only, so a monitor needs nothing but the module.
#pragma once

#include <cstring>
#include <initializer_list>

#include "statusdata/statusdata.h"

namespace nolmon {

// A packet with its data after the header, in one zero-filled global-heap block;
// null without memory.
inline InfoPacket* NewPacket(DWORD kind, const void* data, DWORD length) {
    auto* p = static_cast<InfoPacket*>(GlobalAlloc(GPTR, sizeof(InfoPacket) + length));
    if (!p) return nullptr;
    p->kind = kind;
    p->length = length;
    if (length) std::memcpy(p + 1, data, length);
    return p;
}

// Links a packet as the parent's last child.
inline void LinkPacket(InfoPacket* parent, InfoPacket* child) {
    child->parent = parent;
    (parent->lastChild ? parent->lastChild->nextSibling : parent->firstChild) = child;
    parent->lastChild = child;
}

// A new packet, linked under the parent when there is one; null without memory.
inline InfoPacket* AddPacket(InfoPacket* parent, DWORD kind, const void* data, DWORD length) {
    InfoPacket* p = NewPacket(kind, data, length);
    if (p && parent) LinkPacket(parent, p);
    return p;
}

// Frees a packet, everything below it and its following siblings.
inline void FreePackets(InfoPacket* p) {
    while (p) {
        FreePackets(p->firstChild);
        InfoPacket* next = p->nextSibling;
        GlobalFree(p);
        p = next;
    }
}

// Frees the list nodes and texts the library put into a record.
inline void FreeRecord(PrnInfoEx* r) {
    for (InfoNode** head : {&r->pEngineStatus, &r->pLoadedEmul, &r->pLoadedFont, &r->pTrayInfo, &r->pOutBinInfo,
                            &r->pDeviceInfo, &r->pEmulUniqInfo}) {
        while (*head) {
            InfoNode* next = (*head)->next;
            GlobalFree(*head);
            *head = next;
        }
    }
    for (char** text : {&r->pModelName, &r->pMakerName, &r->pDescription, &r->pSYSVersion, &r->pMainProgVersion,
                        &r->pKPSVersion}) {
        GlobalFree(*text);
        *text = nullptr;
    }
}

}  // namespace nolmon
