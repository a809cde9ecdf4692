// The argument checks of the exports whose work lies in other parts of the
// library: refused calls answer 87 and leave the caller's records alone.
#include <cstring>

#include "tests/statusdata/nol_module.h"

namespace {

// Calls library exports through nol_ with arguments that are wrong in one respect at a time, and
// reads the last error to tell a refusal from other outcomes. Most calls are preceded by
// SetLastError(0), so that Refused() does not see the error of an earlier call. SetUp builds a
// status tree, a bare reply and a bare group for each test, and TearDown frees all three. Accepted
// calls are judged only by not answering 87, since they may still fail for another reason.
class ExportChecksTest : public noltest::NolModuleTest {
protected:
    void SetUp() override {
        noltest::NolModuleTest::SetUp();
        // A well-formed status tree for the printer: the general record and the
        // printer's record, each by pointer.
        tree_ = nolmon::NewPacket(NOL_PACKET_STATUS, nullptr, 0);
        // The payload of each record packet is the pointer itself, eight bytes, so NewPacket gets
        // the address of a pointer variable and not that of the record.
        PrnInfoEx* general = &general_;
        PrnInfoEx* printer = &printer_;
        nolmon::LinkPacket(tree_, nolmon::NewPacket(2, &general, 8));
        nolmon::LinkPacket(tree_, nolmon::NewPacket(1, &printer, 8));
        reply_ = nolmon::NewPacket(NOL_PACKET_REPLY, nullptr, 0);
        group_ = nolmon::NewPacket(NOL_PACKET_GROUP, nullptr, 0);
    }
    void TearDown() override {
        nolmon::FreePackets(tree_);
        nolmon::FreePackets(reply_);
        nolmon::FreePackets(group_);
        noltest::NolModuleTest::TearDown();
    }
    // Whether a call was refused for its arguments.
    static bool Refused() { return GetLastError() == ERROR_INVALID_PARAMETER; }

    // The packets in tree_ carry the addresses of these two records, so the records have to
    // outlive the tree.
    PrnInfoEx general_ = Record();
    PrnInfoEx printer_ = Record();
    InfoPacket* tree_ = nullptr;
    InfoPacket* reply_ = nullptr;
    InfoPacket* group_ = nullptr;
};

TEST_F(ExportChecksTest, StatusExportsWantATreeAndTheStatusTag) {
    EXPECT_EQ(nol_.CreateBitmapInfo(1, nullptr, 3), nullptr);
    EXPECT_TRUE(Refused());
    EXPECT_EQ(nol_.CreateBitmapInfo(1, tree_, 2), nullptr);
    EXPECT_TRUE(Refused());
    BitmapInfo* info = nol_.CreateBitmapInfo(1, tree_, 0x103);  // only the low byte counts
    // The last error was 87 after the call before and is not reset here, so this also expects
    // CreateBitmapInfo to replace it.
    EXPECT_FALSE(Refused());
    if (info) nol_.DisposeBitmapInfo(info);

    char buf[64];
    DWORD size = sizeof buf;
    // Each row spoils one argument. In 0x302 the 3 sits in the second byte while the low byte is
    // 2, so the tag is refused.
    struct Case {
        InfoPacket* tree;
        DWORD tag;
        DWORD* size;
    } refused[] = {{nullptr, 3, &size}, {tree_, 3, nullptr}, {tree_, 2, &size}, {tree_, 0x302, &size}};
    for (const Case& c : refused) {
        SetLastError(0);
        EXPECT_FALSE(nol_.GetStatusString(1, c.tree, c.tag, 1, buf, c.size));
        EXPECT_TRUE(Refused());
        EXPECT_EQ(size, sizeof buf);
    }
    SetLastError(0);
    nol_.GetStatusString(1, tree_, 0x203, 1, buf, &size);
    EXPECT_FALSE(Refused());
}

// The accepted rows pair kinds 1 and 2 with check byte 0x97 and kind 3 with 0x96. Kinds 0 and 4
// lie just outside the range, and 0x1297 passes because its low byte is 0x97. The key is a string
// for kinds 1 and 2, but points to a DWORD for kind 3.
TEST_F(ExportChecksTest, DeviceNameWantsAKindItsCheckByteAndAKey) {
    char buf[64];
    DWORD size = sizeof buf;
    DWORD option = 143;
    struct Case {
        DWORD kind;
        const void* key;
        DWORD check;
        DWORD* size;
        bool refused;
    } cases[] = {
        {1, "Tray 1", 0x97, nullptr, true},
        {0, "Tray 1", 0x97, &size, true},
        {4, "Tray 1", 0x97, &size, true},
        {1, "Tray 1", 0x96, &size, true},
        {2, "Standard Tray", 0x96, &size, true},
        {3, &option, 0x97, &size, true},
        {1, nullptr, 0x97, &size, true},  // no key to look up
        {1, "Tray 1", 0x97, &size, false},
        {2, "Standard Tray", 0x1297, &size, false},
        {3, &option, 0x96, &size, false},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        size = sizeof buf;
        BOOL ok = nol_.GetDeviceName(c.kind, c.key, c.check, buf, c.size);
        EXPECT_EQ(Refused(), c.refused) << c.kind << " " << std::hex << c.check;
        if (c.refused) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(size, sizeof buf);
        }
    }
}

TEST_F(ExportChecksTest, RecordConversionsWantBothRecords) {
    PrnInfoEx record = Record();
    alignas(8) BYTE pm[96] = {};
    // 2400 bytes is the size that the conversion itself writes into a PrnInfo.
    alignas(8) BYTE fixed[2400] = {};
    auto* pmInfo = reinterpret_cast<PMInfo*>(pm);
    auto* prnInfo = reinterpret_cast<PrnInfo*>(fixed);
    SetLastError(0);
    EXPECT_FALSE(nol_.PMInfoToPrnInfoEx(1, nullptr, 'd', 0, &record));
    EXPECT_TRUE(Refused());
    SetLastError(0);
    EXPECT_FALSE(nol_.PMInfoToPrnInfoEx(1, pmInfo, 'd', 0, nullptr));
    EXPECT_TRUE(Refused());
    SetLastError(0);
    EXPECT_FALSE(nol_.PrnInfoExToPrnInfo(nullptr, prnInfo, 0));
    EXPECT_TRUE(Refused());
    SetLastError(0);
    EXPECT_FALSE(nol_.PrnInfoExToPrnInfo(&record, nullptr, 0));
    EXPECT_TRUE(Refused());
    SetLastError(0);
    nol_.PrnInfoExToPrnInfo(&record, prnInfo, 0);
    EXPECT_FALSE(Refused());
}

TEST_F(ExportChecksTest, RepliesWantAReplyRootAndTheQueryTag) {
    PrnInfoEx record = Record();
    InfoPacket* emul = nolmon::NewPacket(NOL_PACKET_EMUL_REPLY, "\x0f\0\0\0", 4);
    struct Case {
        InfoPacket* tree;
        PrnInfoEx* record;
        DWORD tag;
        bool refused;
    } cases[] = {
        {nullptr, &record, 2, true},
        {reply_, nullptr, 2, true},
        {reply_, &record, 3, true},
        {group_, &record, 2, true},  // a query is no reply
        {tree_, &record, 2, true},
        {reply_, &record, 0x102, false},
        {emul, &record, 2, false},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        BOOL ok = nol_.SetCentroDataTo(c.tree, 0xFFFFFFFF, c.record, c.tag);
        EXPECT_EQ(Refused(), c.refused);
        if (c.refused) {
            EXPECT_FALSE(ok);
        }
    }
    // The comparison follows the accepted rows too, so neither the empty reply nor the emulation
    // reply may change a byte. general_ serves as reference because it comes from the same
    // Record().
    EXPECT_EQ(std::memcmp(&record, &general_, sizeof record), 0);  // nothing applied
    nolmon::FreePackets(emul);
}

}  // namespace
