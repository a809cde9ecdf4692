// Packet trees: the format of queries, replies and status trees. Each packet is
// one global-heap block of the 48-byte header followed by its data.
#include <cstring>

#include "statusdata/nol_internal.h"

namespace nol {

namespace {

BYTE* DataOf(InfoPacket* packet) { return reinterpret_cast<BYTE*>(packet + 1); }

}  // namespace

InfoPacket* CreatePacket(InfoPacket* parent, DWORD kind, const void* data, DWORD length) {
    if (!data && length) return nullptr;
    SIZE_T bytes = SIZE_T(sizeof(InfoPacket)) + length;
    auto* packet = static_cast<InfoPacket*>(GlobalAlloc(GMEM_FIXED, bytes));
    if (!packet) return nullptr;
    std::memset(packet, 0, sizeof *packet);
    packet->kind = kind;
    packet->length = length;
    if (length) std::memcpy(DataOf(packet), data, length);
    if (parent) LinkPacket(parent, packet);
    return packet;
}

bool LinkPacket(InfoPacket* parent, InfoPacket* packet) {
    if (!parent || !packet || packet->parent || packet->nextSibling) return false;
    packet->parent = parent;
    if (parent->lastChild)
        parent->lastChild->nextSibling = packet;
    else
        parent->firstChild = packet;
    parent->lastChild = packet;
    return true;
}

bool PacketKind(const InfoPacket* packet, DWORD* kind, DWORD* length) {
    if (!packet) return false;
    if (kind) *kind = packet->kind;
    if (length) *length = packet->length;
    return true;
}

InfoPacket* FirstChild(const InfoPacket* packet) { return packet ? packet->firstChild : nullptr; }
InfoPacket* NextSibling(const InfoPacket* packet) { return packet ? packet->nextSibling : nullptr; }

InfoPacket* FindByKind(InfoPacket* packet, DWORD kind) {
    for (; packet; packet = packet->nextSibling)
        if (packet->kind == kind) return packet;
    return nullptr;
}

bool ReadData(const InfoPacket* packet, void* out, DWORD size) {
    if (!packet || packet->length != size) return false;
    if (size) std::memcpy(out, packet + 1, size);
    return true;
}

void* DataPointer(InfoPacket* packet, DWORD size) {
    if (!packet || packet->length != size) return nullptr;
    return DataOf(packet);
}

void FreeTree(InfoPacket* packet) {
    // Depth first without a stack: detach each first child, descend into it, and
    // climb back through the parent link once a packet has no children left.
    InfoPacket* p = packet;
    while (p) {
        if (InfoPacket* child = p->firstChild) {
            p->firstChild = child->nextSibling;
            child->parent = p;
            p = child;
            continue;
        }
        InfoPacket* up = p == packet ? nullptr : p->parent;
        GlobalFree(p);
        p = up;
    }
}

}  // namespace nol
