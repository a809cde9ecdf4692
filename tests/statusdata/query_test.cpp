// The PJL status queries as a monitor receives them: packet trees with exactly
// the bytes the device must get.
#include <cstring>
#include <string>
#include <vector>

#include "tests/statusdata/nol_module.h"

namespace {

// Builds query trees through the exports of the loaded module and compares each child packet byte
// by byte with PJL text put together from the constants below. The fixture holds one record whose
// tray list decides which tray lines are asked for. Query makes a tree, checks its root, copies
// the children out and frees the tree, so a test compares plain values. The last tests cover the
// refusals: wrong arguments and failed allocations must give null, an error code and an unchanged
// count of live heap blocks.
const std::string kUel = "\x1b%-12345X";
const std::string kOpening = kUel + "@PJL\r\n";
const std::string kCover = "@PJL INQUIRE FRONTCOVERPRINTTRAY\r\n@PJL INQUIRE SLIPSHEETPRINTTRAY\r\n";
// The multi tray has three lines and no QUANT line, so it cannot be built with Tray().
const std::string kMulti = "@PJL INQUIRE INTRAYMSIZE\r\n@PJL INQUIRE INTRAYMMEDIA\r\n@PJL INQUIRE INTRAYMULTI\r\n";
// Four lines per tray, the bare INTRAY name last. A one-character name gives 26 + 27 + 27 + 22 =
// 102 bytes, and "LCT" gives 110.
std::string Tray(const std::string& n) {
    return "@PJL INQUIRE INTRAY" + n + "SIZE\r\n@PJL INQUIRE INTRAY" + n + "QUANT\r\n@PJL INQUIRE INTRAY" + n +
           "MEDIA\r\n@PJL INQUIRE INTRAY" + n + "\r\n";
}
const std::string kConfig = "@PJL INFO CONFIG\r\n";
const std::string kOutBins = "@PJL INFO OUTBINSTATUS\r\n";

class QueryTest : public noltest::NolModuleTest {
protected:
    void TearDown() override {
        // The nodes belong to the test, not to the module, so they are freed here. The next
        // pointer has to be read before its node is freed.
        for (InfoNode* n = record_.pTrayInfo; n;) {
            InfoNode* next = n->next;
            GlobalFree(n);
            n = next;
        }
        noltest::NolModuleTest::TearDown();
    }
    // Trays as a configuration reply would have listed them.
    void SetTrays(std::initializer_list<WORD> ids) {
        // Walks to the end first, so repeated calls extend the list instead of replacing it.
        InfoNode** link = &record_.pTrayInfo;
        while (*link) link = &(*link)->next;
        for (WORD id : ids) {
            // GPTR zeroes the block, so the next pointer of the newest node is null and the list
            // is terminated after every step.
            auto* node = static_cast<InfoNode*>(GlobalAlloc(GPTR, sizeof(TrayNode)));
            node->size = sizeof(TrayNode);
            node->id = id;
            *link = node;
            link = &node->next;
            ++record_.trayCount;
        }
    }
    // The children of a root as (kind, data) pairs.
    static std::vector<std::pair<DWORD, std::string>> Children(const InfoPacket* root) {
        std::vector<std::pair<DWORD, std::string>> out;
        for (const InfoPacket* p = root->firstChild; p; p = p->nextSibling) {
            // The tree is exactly two levels deep: each child points back to the root and has no
            // children of its own.
            EXPECT_EQ(p->parent, root);
            EXPECT_EQ(p->firstChild, nullptr);
            // The data lies directly behind the packet header and is taken by its length, so a
            // terminating zero that the length counts stays in the string.
            out.emplace_back(p->kind, std::string(reinterpret_cast<const char*>(p + 1), p->length));
        }
        return out;
    }
    // Builds a query, checks the root and answers its children; frees the tree.
    std::vector<std::pair<DWORD, std::string>> Query(DWORD flags) {
        // A stale error code is planted so that the check for 0 below proves that a successful
        // call clears it.
        SetLastError(99);
        InfoPacket* root = nol_.CreateQueryInfo(&record_, NOL_TAG_QUERY, flags);
        EXPECT_NE(root, nullptr);
        EXPECT_EQ(GetLastError(), 0u);
        // The fatal ASSERT macros need a function returning void, so a null root is reported by
        // EXPECT_NE and then left by hand.
        if (!root) return {};
        EXPECT_EQ(root->kind, DWORD(NOL_PACKET_GROUP));
        EXPECT_EQ(root->length, 0u);
        EXPECT_EQ(root->parent, nullptr);
        EXPECT_EQ(root->nextSibling, nullptr);
        // The children are copied into strings before the tree is freed, so nothing returned
        // points into released packets.
        auto children = Children(root);
        nolmon::FreePackets(root);
        return children;
    }
    // Appends the zero that the packet length counts: 40 characters of PJL make a packet of 41
    // bytes.
    static std::pair<DWORD, std::string> Text(const std::string& s) { return {NOL_PACKET_PJL, s + '\0'}; }
    // The request for the device ID is a packet without data; its kind alone says what is wanted.
    static std::pair<DWORD, std::string> DeviceId() { return {NOL_PACKET_DEVICE_ID, ""}; }

    PrnInfoEx record_ = Record();
};

// With an empty tray list the query falls back to the multi tray and trays 1 and 2. The text is
// written out in full here, so a mistake in the shared constants cannot hide a wrong query.
TEST_F(QueryTest, TrayQueryOfAnUnknownDeviceAsksForTheDefaultTrays) {
    auto children = Query(NOL_BLOCK_TRAYS);
    ASSERT_EQ(children.size(), 1u);
    const std::string expected = "\x1b%-12345X@PJL\r\n"
                                 "@PJL INQUIRE FRONTCOVERPRINTTRAY\r\n"
                                 "@PJL INQUIRE SLIPSHEETPRINTTRAY\r\n"
                                 "@PJL INQUIRE INTRAYMSIZE\r\n"
                                 "@PJL INQUIRE INTRAYMMEDIA\r\n"
                                 "@PJL INQUIRE INTRAYMULTI\r\n"
                                 "@PJL INQUIRE INTRAY1SIZE\r\n"
                                 "@PJL INQUIRE INTRAY1QUANT\r\n"
                                 "@PJL INQUIRE INTRAY1MEDIA\r\n"
                                 "@PJL INQUIRE INTRAY1\r\n"
                                 "@PJL INQUIRE INTRAY2SIZE\r\n"
                                 "@PJL INQUIRE INTRAY2QUANT\r\n"
                                 "@PJL INQUIRE INTRAY2MEDIA\r\n"
                                 "@PJL INQUIRE INTRAY2\r\n"
                                 "\x1b%-12345X";
    // 15 for the opening, 67 for the two cover lines, 79 for the multi tray, 2 * 102 for the trays
    // and 9 for the closing make 374.
    ASSERT_EQ(expected.size(), 374u);
    EXPECT_EQ(children[0].first, DWORD(NOL_PACKET_PJL));
    ASSERT_EQ(children[0].second.size(), 375u);  // the zero is counted
    EXPECT_TRUE(testkit::BytesEqual(children[0].second.data(), expected.c_str(), 375));
}

// The flags choose the lines but not their order: device ID packet first, then one text with
// configuration, trays and output bins. Output bins also bring in the configuration request, while
// trays alone do not. Several flags served by the same request, such as engine and identity, yield
// it once. No flags at all still give a valid root without children.
TEST_F(QueryTest, BlocksSelectTheRequestAndTheLines) {
    struct Case {
        DWORD flags;
        std::vector<std::pair<DWORD, std::string>> children;
    } cases[] = {
        {0, {}},
        {NOL_BLOCK_STATE, {DeviceId()}},
        {NOL_BLOCK_ENGINE | NOL_BLOCK_IDENTITY, {DeviceId()}},
        {NOL_BLOCK_OUTBINS, {Text(kOpening + kConfig + kOutBins + kUel)}},
        {NOL_BLOCK_SYSTEM, {Text(kOpening + kConfig + kUel)}},
        {NOL_BLOCK_EMULATIONS | NOL_BLOCK_OPTIONS, {Text(kOpening + kConfig + kUel)}},
        {NOL_BLOCK_FONTS, {}},  // fonts come only from management records
        {NOL_BLOCK_STATE | NOL_BLOCK_SYSTEM, {DeviceId(), Text(kOpening + kConfig + kUel)}},
        {NOL_BLOCK_TRAYS | NOL_BLOCK_OUTBINS | NOL_BLOCK_IDENTITY,
         {DeviceId(), Text(kOpening + kConfig + kCover + kMulti + Tray("1") + Tray("2") + kOutBins + kUel)}},
    };
    for (const Case& c : cases) EXPECT_EQ(Query(c.flags), c.children) << std::hex << c.flags;
}

TEST_F(QueryTest, KnownTraysAreAskedForInListOrder) {
    // Id 3 stands for INTRAY1 and 11 for INTRAYLCT. Once the list has usable trays the defaults
    // are not added, so the multi tray is missing from the expected text.
    SetTrays({3, 11});
    EXPECT_EQ(Query(NOL_BLOCK_TRAYS), (std::vector{Text(kOpening + kCover + Tray("1") + Tray("LCT") + kUel)}));
}

TEST_F(QueryTest, ATrayTheDeviceReportsTwiceIsAskedForOnce) {
    // Tray 0 is a word the device listed that no tray id matches.
    SetTrays({4, 3, 4, 0, 3, 4, 99, 1});
    // The first appearance sets the place: 4 gives tray 2, 3 gives tray 1, and 1 gives the multi
    // tray. The repeats of 4 and 3 are skipped, and 0 and 99 add no lines.
    EXPECT_EQ(Query(NOL_BLOCK_TRAYS),
              (std::vector{Text(kOpening + kCover + Tray("2") + Tray("1") + kMulti + kUel)}));
}

TEST_F(QueryTest, EveryBlockWithEveryTrayFitsItsBuffer) {
    SetTrays({1, 3, 4, 5, 6, 11});
    // The list grows to 6 + 400 nodes, yet the text must stay as long as for the first six.
    for (int i = 0; i < 200; ++i) SetTrays({6, 11});  // a long repeated list adds nothing more
    auto children = Query(0xFFFFFFFFu);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], DeviceId());
    EXPECT_EQ(children[1], Text(kOpening + kConfig + kCover + kMulti + Tray("1") + Tray("2") + Tray("3") +
                                Tray("4") + Tray("LCT") + kOutBins + kUel));
    // 15 + 18 + 67 + 79 + 4 * 102 + 110 + 24 + 9 = 730, plus the zero. A new tray or line changes
    // this largest text, so its buffer has to be checked along with this number.
    EXPECT_EQ(children[1].second.size(), 731u);
}

TEST_F(QueryTest, EmulationQueryAsksForTheVdlxSettings) {
    // 0x7F000F has 15 in its low half, so both values must give the same query. The tag 0x102 is
    // accepted here, while 0x203 is refused in the next test.
    for (DWORD emulation : {15u, 0x7F000Fu}) {  // only the low 16 bits count
        InfoPacket* root = nol_.CreateEmulUniqQueryInfo(&record_, 0x102, emulation, 0xDEAD);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(GetLastError(), 0u);
        auto children = Children(root);
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0].first, DWORD(NOL_PACKET_PJL));
        ASSERT_EQ(children[0].second.size(), 41u);
        EXPECT_TRUE(testkit::BytesEqual(children[0].second.data(),
                                        "\x1b%-12345X@PJL\r\n@PJL INFO VDLX\r\n\x1b%-12345X", 41));
        nolmon::FreePackets(root);
    }
}

TEST_F(QueryTest, RefusedQueriesReturnNothingAndLeaveNothingBehind) {
    PrnInfoEx old = Record();
    old.version = 403;
    struct Case {
        const char* what;
        // Lambdas without captures convert to a plain function pointer, so the module and both
        // records are passed in as arguments.
        InfoPacket* (*call)(noltest::Exports&, PrnInfoEx*, PrnInfoEx*);
    } cases[] = {
        {"no record", [](noltest::Exports& n, PrnInfoEx*, PrnInfoEx*) { return n.CreateQueryInfo(nullptr, 2, 8); }},
        {"status tag", [](noltest::Exports& n, PrnInfoEx* r, PrnInfoEx*) { return n.CreateQueryInfo(r, 3, 8); }},
        {"old record", [](noltest::Exports& n, PrnInfoEx*, PrnInfoEx* o) { return n.CreateQueryInfo(o, 2, 8); }},
        {"old record, no blocks", [](noltest::Exports& n, PrnInfoEx*, PrnInfoEx* o) { return n.CreateQueryInfo(o, 2, 0); }},
        {"emulation 14", [](noltest::Exports& n, PrnInfoEx* r, PrnInfoEx*) { return n.CreateEmulUniqQueryInfo(r, 2, 14, 0); }},
        {"emulation, old record",
         [](noltest::Exports& n, PrnInfoEx*, PrnInfoEx* o) { return n.CreateEmulUniqQueryInfo(o, 2, 15, 0); }},
        {"emulation, no record",
         [](noltest::Exports& n, PrnInfoEx*, PrnInfoEx*) { return n.CreateEmulUniqQueryInfo(nullptr, 2, 15, 0); }},
        {"emulation, tag 0x203",
         [](noltest::Exports& n, PrnInfoEx* r, PrnInfoEx*) { return n.CreateEmulUniqQueryInfo(r, 0x203, 15, 0); }},
    };
    // Taken after both records exist, so a difference later comes from the refused call alone.
    long live = plattest::LiveHeapBlocks();
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.call(nol_, &record_, &old), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
        EXPECT_EQ(plattest::LiveHeapBlocks(), live) << c.what;
    }
}

TEST_F(QueryTest, AFailedPacketFailsTheQueryAndFreesWhatWasBuilt) {
    long live = plattest::LiveHeapBlocks();
    // The root, then the device-ID request, then the text packet.
    for (int failing = 1; failing <= 3; ++failing) {
        plattest::FailAllocationAfter(failing);
        SetLastError(0);
        EXPECT_EQ(nol_.CreateQueryInfo(&record_, NOL_TAG_QUERY, NOL_BLOCK_STATE | NOL_BLOCK_TRAYS), nullptr)
            << failing;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY)) << failing;
        EXPECT_EQ(plattest::LiveHeapBlocks(), live) << failing;
    }
    // The emulation query has only a root and one text packet, hence two rounds.
    for (int failing = 1; failing <= 2; ++failing) {
        plattest::FailAllocationAfter(failing);
        EXPECT_EQ(nol_.CreateEmulUniqQueryInfo(&record_, NOL_TAG_QUERY, 15, 0), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(plattest::LiveHeapBlocks(), live);
    }
    plattest::FailAllocationAfter(0);
}

}  // namespace
