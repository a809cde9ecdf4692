// Reply trees checked against their query and stored in the extended record.
#include <cstring>
#include <string>
#include <vector>

#include "statusdata/reply_internal.h"
#include "tests/statusdata/status_records.h"
#include "tests/support/testkit.h"

namespace {

// The Universal Exit Language sequence, which brackets a PJL job; kQuery opens and closes with it.
const std::string kUel = "\x1b%-12345X";
// Three commands go out in this one query, and kConfigReply, kTrayReply and kBinReply each answer
// one of them. Verification looks for the echo of a command in the reply, so a command added here
// also needs a reply in the tests that use kQuery.
const std::string kQuery = kUel + "@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE INTRAY1SIZE\r\n@PJL INFO OUTBINSTATUS\r\n" + kUel;
// The first line echoes the command and the form feed closes the answer. The number in brackets
// gives how many indented lines follow, and sections with 0 have none. MEMORY is 65536 here and is
// expected as 64 in the record, a division by 1024.
const std::string kConfigReply =
    "@PJL INFO CONFIG\r\nIN TRAYS [3 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY3\r\n\tINTRAYLCT\r\n"
    "DUPLEX [1 ENUMERATED]\r\n\tINSTALLED\r\nMSU [0 ENUMERATED]\r\nDISK [0 ENUMERATED]\r\nOUT TRAYS [2 ENUMERATED]\r\n\tOUTTRAYSTNDARD\r\n\tOUTTRAYMAILBOX\r\n"
    "PUNCH [1 ENUMERATED]\r\n\tEU4\r\nVERSION [3 ENUMERATED]\r\n\tFIRMWARE = \"1.20\"\r\n\tVDLX = \"2.5\"\r\n"
    "\tTarnel = \"3.0\"\r\nMEMORY=65536\r\n\f";
const std::string kTrayReply = "@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f";
const std::string kBinReply = "@PJL INFO OUTBINSTATUS\r\nUPPER=FULL\r\nLOWER=READY\r\n\f";

// Fixture for applying a reply tree to an extended record. Tree() builds the packets, Apply()
// parses them into record_, and the test then inspects the lists and texts hanging off the record.
// TearDown() releases both and compares the heap with the count taken in SetUp(), so every test
// here is a leak test as well, including those where applying fails.
class ReplyVerifyTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        // FreeRecordContents() runs on this record in TearDown() even when nothing was stored, so
        // its pointers have to start out null.
        std::memset(&record_, 0, sizeof record_);
        record_.version = NOL_PRNINFOEX_VERSION;
        // Taken after the base class has set itself up, so that its blocks count as part of the
        // baseline.
        live_ = plattest::LiveHeapBlocks();
    }
    void TearDown() override {
        // The tree and the record's contents both have to be released before the blocks are
        // counted, or they would show up as a leak.
        if (root_) nol::FreeTree(root_);
        nol::FreeRecordContents(&record_);
        EXPECT_EQ(plattest::LiveHeapBlocks(), live_) << "leak";
        RootTest::TearDown();
    }
    // A reply tree: the query group (when a query text or device-ID request is
    // given) and the replies.
    void Tree(const char* query, bool askId, const char* reply, const char* deviceId, DWORD kind = 2) {
        // The old root_ is overwritten without being freed. A test that builds more than one tree
        // has to free the previous one first.
        root_ = nol::CreatePacket(nullptr, kind, nullptr, 0);
        if (query || askId) {
            InfoPacket* group = nol::CreatePacket(root_, NOL_PACKET_GROUP, nullptr, 0);
            if (askId) nol::CreatePacket(group, NOL_PACKET_DEVICE_ID, nullptr, 0);
            // Query and device ID are stored with their terminating zero, the reply further down
            // without it, so the reply packet's length covers the text alone.
            if (query) nol::CreatePacket(group, NOL_PACKET_PJL, query, DWORD(std::strlen(query) + 1));
        }
        if (reply) nol::CreatePacket(root_, NOL_PACKET_PJL, reply, DWORD(std::strlen(reply)));
        if (deviceId) nol::CreatePacket(root_, NOL_PACKET_DEVICE_ID, deviceId, DWORD(std::strlen(deviceId) + 1));
    }
    DWORD Apply() { return nol::ApplyReplyTree(root_, &record_); }
    // Returns the ids in list order, which lets the tests check the order of the nodes along with
    // their presence.
    static std::vector<WORD> Ids(const InfoNode* head) {
        std::vector<WORD> ids;
        for (; head; head = head->next) ids.push_back(head->id);
        return ids;
    }
    // Building a std::string from a null pointer is undefined, so a text that was not stored is
    // compared as "(null)" and fails readably.
    static std::string Str(const char* s) { return s ? s : "(null)"; }
    PrnInfoEx record_;
    InfoPacket* root_ = nullptr;
    long live_ = 0;
};

// The query group asks for the device ID and the three PJL commands, and the tree answers all of
// them, so verification passes and every part reaches the record.
TEST_F(ReplyVerifyTest, FullReplyFillsTheRecord) {
    std::string reply = kConfigReply + kTrayReply + kBinReply;
    Tree(kQuery.c_str(), true, reply.c_str(), "MFG:Acme;MDL:Model X;STS:10001,1;");
    ASSERT_EQ(Apply(), 0u);
    EXPECT_EQ(record_.memorySize, 64u);
    // INTRAY1, INTRAY3 and INTRAYLCT become ids 3, 5 and 11, in the order of the reply. The A4SRT
    // answer then lands in the existing node 3 as paper size 9 and adds no second node.
    EXPECT_EQ(Ids(record_.pTrayInfo), (std::vector<WORD>{3, 5, 11}));
    EXPECT_EQ(reinterpret_cast<TrayNode*>(record_.pTrayInfo)->paperSize, 9);
    // Options from several sections share this list. Id 3 occurs twice, so code that walks the
    // list must not assume that ids are unique.
    EXPECT_EQ(Ids(record_.pDeviceInfo), (std::vector<WORD>{104, 16, 101, 1, 3, 3, 15, 133}));
    EXPECT_EQ(Str(record_.pSYSVersion), "1.20");
    // VDLX is stored as emulation 15 with its version 2.5, while the Tarnel version goes to
    // pMainProgVersion.
    EXPECT_EQ(Ids(record_.pLoadedEmul), (std::vector<WORD>{15, 1}));
    EXPECT_EQ(std::string(reinterpret_cast<LoadedEmulNode*>(record_.pLoadedEmul)->version), "2.5");
    EXPECT_EQ(Str(record_.pMainProgVersion), "3.0");
    EXPECT_EQ(Ids(record_.pOutBinInfo), (std::vector<WORD>{1, 34}));
    EXPECT_EQ(reinterpret_cast<OutBinNode*>(record_.pOutBinInfo)->state, 2);
    EXPECT_EQ(record_.outBinWord, 255u);
    EXPECT_EQ(Str(record_.pMakerName), "Acme");
    EXPECT_EQ(record_.deviceState, 1);
}

// Verification comes before anything is stored. In the first case all echoes are present but the
// requested device ID is not; in the second the INTRAY1SIZE echo is absent; in the third it is
// there, but its answer ends without the form feed. The valid configuration reply at the front
// must leave no trace in any of them.
TEST_F(ReplyVerifyTest, VerificationFailuresLeaveTheRecordUntouched) {
    struct Case {
        const char* name;
        bool askId;
        std::string reply;
        const char* deviceId;
        DWORD error;
    } cases[] = {
        {"device ID asked but missing", true, kConfigReply + kTrayReply + kBinReply, nullptr, NOL_ERROR_REPLY},
        {"an echo missing", false, kConfigReply + kBinReply, nullptr, NOL_ERROR_REPLY},
        {"echo without form feed", false, kConfigReply + kBinReply + "@PJL INQUIRE INTRAY1SIZE\r\nA4", nullptr,
         NOL_ERROR_REPLY},
    };
    for (const Case& c : cases) {
        Tree(kQuery.c_str(), c.askId, c.reply.c_str(), c.deviceId);
        EXPECT_EQ(Apply(), c.error) << c.name;
        EXPECT_EQ(record_.pTrayInfo, nullptr) << c.name;
        EXPECT_EQ(record_.memorySize, 0u) << c.name;
        // Tree() overwrites root_ on the next round, so the tree is freed here. The pointer is
        // cleared as well, because TearDown() frees whatever it still holds.
        nol::FreeTree(root_);
        root_ = nullptr;
    }
}

// A fault in the query text itself is reported as NOL_ERROR_NOT_FOUND, which sets it apart from a
// reply that does not match its query, NOL_ERROR_REPLY.
TEST_F(ReplyVerifyTest, MalformedQueryText) {
    Tree("@PJL INFO", false, kConfigReply.c_str(), nullptr);
    EXPECT_EQ(Apply(), NOL_ERROR_NOT_FOUND);
}

TEST_F(ReplyVerifyTest, WithoutQueryGroupNothingIsVerified) {
    Tree(nullptr, false, kTrayReply.c_str(), nullptr);
    EXPECT_EQ(Apply(), 0u);
    EXPECT_EQ(Ids(record_.pTrayInfo), (std::vector<WORD>{3}));  // created and linked
}

// Without a query group there is no check up front. Replies are stored one after another, so tray
// 3 is already in the record when the trailing text is met, and the error does not undo it.
// Callers cannot take a failure to mean an unchanged record.
TEST_F(ReplyVerifyTest, TrailingTextWithoutPjlFailsAfterApplying) {
    std::string reply = kTrayReply + "garbage";
    Tree(nullptr, false, reply.c_str(), nullptr);
    EXPECT_EQ(Apply(), NOL_ERROR_REPLY);
    EXPECT_EQ(Ids(record_.pTrayInfo), (std::vector<WORD>{3}));
}

// The tray reply is placed before the configuration, so paper size 9 is written to node 3 first.
// The configuration then names three trays, the number already listed, and the 9 still being there
// shows that the nodes were not replaced.
TEST_F(ReplyVerifyTest, SameTrayCountKeepsTheTrayNodes) {
    Tree(nullptr, false, (kTrayReply + kConfigReply).c_str(), nullptr);
    // Three trays with paper data, then a configuration naming three trays.
    for (WORD id : {3, 5, 11}) nol::FindOrAddNode(&record_.pTrayInfo, nol::kTrayNodeSize, id, &record_.trayCount);
    ASSERT_EQ(Apply(), 0u);
    EXPECT_EQ(Ids(record_.pTrayInfo), (std::vector<WORD>{3, 5, 11}));
    EXPECT_EQ(reinterpret_cast<TrayNode*>(record_.pTrayInfo)->paperSize, 9);
}

TEST_F(ReplyVerifyTest, CountWithoutListIsNotTrusted) {
    // The configuration also names three trays, so comparing counts alone would find a match and
    // leave the list empty. The list itself has to be looked at too.
    record_.trayCount = 3;  // a count the list does not back
    Tree(nullptr, false, kConfigReply.c_str(), nullptr);
    ASSERT_EQ(Apply(), 0u);
    EXPECT_EQ(Ids(record_.pTrayInfo), (std::vector<WORD>{3, 5, 11}));
    EXPECT_EQ(record_.trayCount, 3u);
}

// Nodes are created in the order in which the replies first mention a tray: the large-capacity
// tray 11, then 3, then 1. The later INTRAYLCTQUANT reply finds node 11 and updates it.
TEST_F(ReplyVerifyTest, TrayInquiriesAndCoverTrays) {
    Tree(nullptr, false,
         "@PJL INQUIRE FRONTCOVERPRINTTRAY\r\nLCT\r\n\f@PJL INQUIRE INTRAY1\r\nLOCKED\r\n\f"
         "@PJL INQUIRE INTRAYLCTQUANT\r\n2/5\r\n\f@PJL INQUIRE INTRAYMMEDIA\r\nTHICK\r\n\f",
         nullptr);
    ASSERT_EQ(Apply(), 0u);
    EXPECT_EQ(Ids(record_.pTrayInfo), (std::vector<WORD>{11, 3, 1}));
    auto* lct = reinterpret_cast<TrayNode*>(record_.pTrayInfo);
    EXPECT_EQ(lct->flags, 4u);
    // A quantity of 2/5 is stored as a percentage: 2 * 100 / 5 = 40.
    EXPECT_EQ(lct->paperLevel, 40);
    EXPECT_EQ(reinterpret_cast<TrayNode*>(lct->next)->flags, 1u);
    EXPECT_EQ(reinterpret_cast<TrayNode*>(lct->next->next)->media, 6);
}

TEST_F(ReplyVerifyTest, OutputBinsManualOnlyClears) {
    Tree(nullptr, false, "@PJL INFO OUTBINSTATUS\r\nMANUAL=READY\r\n\f", nullptr);
    // Bin 1 is put in beforehand. A reply that names just the manual bin adds no node and empties
    // the old list, setting both the pointer and the count.
    nol::FindOrAddNode(&record_.pOutBinInfo, nol::kOutBinNodeSize, 1, &record_.outBinCount);
    ASSERT_EQ(Apply(), 0u);
    EXPECT_EQ(record_.pOutBinInfo, nullptr);
    EXPECT_EQ(record_.outBinCount, 0u);
}

// For this packet kind the root's own data says which emulation the reply belongs to. The first
// tree has none and is refused; the second carries 15 and is stored.
TEST_F(ReplyVerifyTest, EmulationUniqueReply) {
    const char reply[] = "@PJL INFO VDLX\r\nMEMORYUSAGE=USER\r\nIMAGEROTATION=IMPOSSIBLE\r\nOTHER=x \"abc\"\r\n\f";
    Tree(nullptr, false, reply, nullptr, NOL_PACKET_EMUL_REPLY);
    EXPECT_EQ(Apply(), DWORD(ERROR_INVALID_PARAMETER));  // no emulation value on the root
    nol::FreeTree(root_);
    DWORD vdlx = 15;
    // The emulation number travels as the root's data, four bytes long.
    root_ = nol::CreatePacket(nullptr, NOL_PACKET_EMUL_REPLY, &vdlx, 4);
    nol::CreatePacket(root_, NOL_PACKET_PJL, reply, sizeof reply);
    ASSERT_EQ(Apply(), 0u);
    auto* node = reinterpret_cast<EmulUniqNode*>(record_.pEmulUniqInfo);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->id, 15);
    EXPECT_EQ(node->memoryUsage, 2u);
    EXPECT_EQ(node->imageRotation, 2u);
    // Of the value x "abc" just the part between the quotes is kept.
    EXPECT_EQ(std::string(node->text), "abc");
}

// Out of memory at any allocation: applying replies either fails with 8 or stores
// everything they report; never success with an engine status, tray, bin, option,
// emulation or text left out.
TEST_F(ReplyVerifyTest, OutOfMemoryNeverSucceedsWithSomethingLeftOut) {
    std::string reply = kConfigReply + kTrayReply + kBinReply;
    const char emulReply[] = "@PJL INFO VDLX\r\nMEMORYUSAGE=USER\r\nIMAGEROTATION=IMPOSSIBLE\r\nOTHER=\"abc\"\r\n\f";
    const std::string deviceId = "MFG:Acme;MDL:Model X;DES:Acme X;STS:10001/40990/41000,1;";
    for (bool emulation : {false, true}) {
        SCOPED_TRACE(emulation ? "emulation reply" : "reply");
        // A fresh tree for every application: parsing ends list items in place.
        auto fresh = [&] {
            // The previous tree goes first, whichever kind it was: on the second pass of the outer
            // loop the first tree found here is still an ordinary reply.
            if (root_) nol::FreeTree(root_);
            root_ = nullptr;
            if (emulation) {
                DWORD vdlx = 15;
                root_ = nol::CreatePacket(nullptr, NOL_PACKET_EMUL_REPLY, &vdlx, 4);
                nol::CreatePacket(root_, NOL_PACKET_PJL, emulReply, sizeof emulReply);
            } else {
                Tree(kQuery.c_str(), true, reply.c_str(), deviceId.c_str());
            }
            // The record has to be empty before each application, or data from an earlier one
            // would hide what a later one left out. The version set in SetUp() is not written
            // again here.
            nol::FreeRecordContents(&record_);
        };
        EXPECT_GT(noltest::ExpectWholeOrOutOfMemory(record_, 40, fresh, [&] { return Apply(); }), 0);
    }
}

TEST_F(ReplyVerifyTest, EmptyPacketsAndOldRecords) {
    Tree(nullptr, false, nullptr, nullptr);
    // A device ID packet without data is a malformed tree and gives ERROR_INVALID_PARAMETER, where
    // a missing but requested device ID gives NOL_ERROR_REPLY.
    nol::CreatePacket(root_, NOL_PACKET_DEVICE_ID, nullptr, 0);
    EXPECT_EQ(Apply(), DWORD(ERROR_INVALID_PARAMETER));
    record_.version = 403;
    EXPECT_EQ(Apply(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
