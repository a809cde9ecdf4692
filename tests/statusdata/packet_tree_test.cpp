// Packet trees: creation, linking, lookups and data access.
#include <cstring>

#include "statusdata/nol_internal.h"
#include "tests/support/testkit.h"

namespace {

class PacketTreeTest : public testkit::RootTest {};

TEST_F(PacketTreeTest, PacketsCopyTheirDataAndJoinTheParentInOrder) {
    long live = plattest::LiveHeapBlocks();
    InfoPacket* root = nol::CreatePacket(nullptr, NOL_PACKET_REPLY, nullptr, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GlobalSize(root), 48u);
    char text[] = "@PJL INFO CONFIG\r\n";
    InfoPacket* a = nol::CreatePacket(root, NOL_PACKET_PJL, text, sizeof text);
    InfoPacket* b = nol::CreatePacket(root, NOL_PACKET_DEVICE_ID, nullptr, 0);
    InfoPacket* c = nol::CreatePacket(root, NOL_PACKET_GROUP, nullptr, 0);
    ASSERT_TRUE(a && b && c);
    text[0] = '#';  // the packet holds its own copy
    EXPECT_EQ(GlobalSize(a), 48u + sizeof text);
    EXPECT_EQ(std::memcmp(nol::DataPointer(a, sizeof text), "@PJL INFO CONFIG\r\n", sizeof text), 0);
    EXPECT_EQ(nol::FirstChild(root), a);
    EXPECT_EQ(nol::NextSibling(a), b);
    EXPECT_EQ(nol::NextSibling(b), c);
    EXPECT_EQ(root->lastChild, c);
    EXPECT_EQ(c->parent, root);
    EXPECT_EQ(nol::NextSibling(c), nullptr);
    EXPECT_EQ(nol::FindByKind(a, NOL_PACKET_GROUP), c);
    EXPECT_EQ(nol::FindByKind(a, NOL_PACKET_PJL), a);  // the packet itself first
    EXPECT_EQ(nol::FindByKind(b, NOL_PACKET_PJL), nullptr);
    DWORD kind = 0, length = 0;
    EXPECT_TRUE(nol::PacketKind(a, &kind, &length));
    EXPECT_EQ(kind, DWORD(NOL_PACKET_PJL));
    EXPECT_EQ(length, sizeof text);
    EXPECT_FALSE(nol::PacketKind(nullptr, &kind, &length));
    EXPECT_EQ(nol::FirstChild(nullptr), nullptr);
    nol::FreeTree(root);
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);
}

TEST_F(PacketTreeTest, CreationFailsWithoutDataOrMemory) {
    EXPECT_EQ(nol::CreatePacket(nullptr, NOL_PACKET_PJL, nullptr, 4), nullptr);
    InfoPacket* root = nol::CreatePacket(nullptr, NOL_PACKET_GROUP, nullptr, 0);
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(nol::CreatePacket(root, NOL_PACKET_DEVICE_ID, nullptr, 0), nullptr);
    EXPECT_EQ(root->firstChild, nullptr);
    nol::FreeTree(root);
}

TEST_F(PacketTreeTest, LinkingIsRefusedForAPacketThatIsLinkedAlready) {
    InfoPacket* reply = nol::CreatePacket(nullptr, NOL_PACKET_REPLY, nullptr, 0);
    InfoPacket* query = nol::CreatePacket(nullptr, NOL_PACKET_GROUP, nullptr, 0);
    InfoPacket* text = nol::CreatePacket(query, NOL_PACKET_PJL, "x", 2);
    InfoPacket* other = nol::CreatePacket(query, NOL_PACKET_DEVICE_ID, nullptr, 0);
    EXPECT_FALSE(nol::LinkPacket(reply, text));  // has a parent and a next sibling
    EXPECT_FALSE(nol::LinkPacket(reply, other));  // has a parent
    EXPECT_TRUE(nol::LinkPacket(reply, query));   // a query joins a reply tree as its group
    EXPECT_EQ(reply->firstChild, query);
    EXPECT_EQ(query->parent, reply);
    long live = plattest::LiveHeapBlocks();
    nol::FreeTree(reply);
    EXPECT_EQ(plattest::LiveHeapBlocks(), live - 4);
}

TEST_F(PacketTreeTest, DataIsReadOnlyAtItsExactLength) {
    DWORD emulation = 15;
    InfoPacket* root = nol::CreatePacket(nullptr, NOL_PACKET_EMUL_REPLY, &emulation, 4);
    DWORD got = 0;
    EXPECT_TRUE(nol::ReadData(root, &got, 4));
    EXPECT_EQ(got, 15u);
    BYTE big[8] = {};
    EXPECT_FALSE(nol::ReadData(root, big, 8));
    EXPECT_FALSE(nol::ReadData(root, big, 2));
    EXPECT_EQ(nol::DataPointer(root, 2), nullptr);
    EXPECT_NE(nol::DataPointer(root, 4), nullptr);
    EXPECT_FALSE(nol::ReadData(nullptr, big, 0));
    nol::FreeTree(root);
}

TEST_F(PacketTreeTest, FreeingATreeLeavesItsParentAlone) {
    InfoPacket* reply = nol::CreatePacket(nullptr, NOL_PACKET_REPLY, nullptr, 0);
    InfoPacket* group = nol::CreatePacket(reply, NOL_PACKET_GROUP, nullptr, 0);
    InfoPacket* deep = group;
    for (int i = 0; i < 1000; ++i) deep = nol::CreatePacket(deep, NOL_PACKET_GROUP, nullptr, 0);
    nol::CreatePacket(group, NOL_PACKET_PJL, "q", 2);
    long live = plattest::LiveHeapBlocks();
    nol::FreeTree(group);  // 1002 packets, however deep
    EXPECT_EQ(plattest::LiveHeapBlocks(), live - 1002);
    GlobalFree(reply);  // its child link is stale now

}

}  // namespace
