// The extended record condensed into the fixed PrnInfo.
#include <cstring>
#include <string>
#include <vector>

#include "statusdata/nol_internal.h"
#include "tests/support/testkit.h"

namespace {

// Converts an extended record into the fixed PrnInfo and checks the result mostly by byte offset,
// which pins the layout itself and not just the member names. Each test fills record_ with nodes,
// texts or plain fields, then calls ConvertToPrnInfo with a mask that selects the blocks to write.
// out_ starts as 0xCC bytes, so anything the conversion leaves alone is visible. TearDown frees
// whatever the test hung on the record.
class FixedRecordTest : public testkit::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        std::memset(&record_, 0, sizeof record_);
        record_.version = NOL_PRNINFOEX_VERSION;
        std::memset(&out_, 0xCC, sizeof out_);
    }
    void TearDown() override {
        nol::FreeRecordContents(&record_);
        RootTest::TearDown();
    }
    // The node is linked before it is returned, so the record owns it and the caller only fills in
    // the remaining fields.
    InfoNode* Add(nol::List list, DWORD size, WORD id) {
        InfoNode* node = nol::NewNode(size);
        node->id = id;
        nol::AddNode(&record_, list, node);
        return node;
    }
    DWORD U32(size_t offset) const {
        DWORD v;
        // Copying the bytes allows any offset without alignment or aliasing trouble.
        std::memcpy(&v, reinterpret_cast<const BYTE*>(&out_) + offset, 4);
        return v;
    }
    // Offsets of non-zero bytes.
    std::vector<size_t> NonZero() const {
        std::vector<size_t> at;
        auto* bytes = reinterpret_cast<const BYTE*>(&out_);
        for (size_t i = 0; i < sizeof out_; ++i)
            if (bytes[i]) at.push_back(i);
        return at;
    }
    PrnInfoEx record_;
    PrnInfo out_;
};

TEST_F(FixedRecordTest, FreshRecordHoldsOnlyTheSize) {
    EXPECT_EQ(nol::ConvertToPrnInfo(&record_, &out_, 0xFFFFFFFFu), 0u);
    // 2400 is 0x960, stored low byte first as 0x60 and 0x09, which is why exactly offsets 1384 and
    // 1385 show up as non-zero below.
    EXPECT_EQ(U32(1384), 2400u);
    // Everything else is zero except the engine summary 107 (no status node).
    EXPECT_EQ(NonZero(), (std::vector<size_t>{0, 1384, 1385}));
    EXPECT_EQ(U32(0), 107u);
    // Refilled so that zeros found after the second call come from that call and not from the
    // first. With mask 0 the size is still written, but the engine summary is not.
    std::memset(&out_, 0xCC, sizeof out_);
    EXPECT_EQ(nol::ConvertToPrnInfo(&record_, &out_, 0), 0u);
    EXPECT_EQ(NonZero(), (std::vector<size_t>{1384, 1385}));
}

TEST_F(FixedRecordTest, OldVersionIsRefusedAndOutputUntouched) {
    record_.version = 403;
    EXPECT_EQ(nol::ConvertToPrnInfo(&record_, &out_, 0), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(U32(1384), 0xCCCCCCCCu);
}

TEST_F(FixedRecordTest, EngineStatuses) {
    ASSERT_TRUE(nol::AddEngineStatus(&record_, 10001));
    ASSERT_TRUE(nol::AddEngineStatus(&record_, 40990));
    record_.error = 1;
    EXPECT_EQ(nol::ConvertToPrnInfo(&record_, &out_, NOL_BLOCK_ENGINE), 0u);
    // The low half is 107 (0x6B). The high half equals the sum of the two codes: 0x2711 + 0xA01E =
    // 0xC72F.
    EXPECT_EQ(U32(0), 0xC72F006Bu);
    EXPECT_EQ(U32(1720), 10001u);
    EXPECT_EQ(U32(1724), 40990u);
    EXPECT_EQ(U32(1848), 2u);
    EXPECT_EQ(out_.error, 1);

    nol::ClearList(&record_, nol::List::EngineStatus);
    ASSERT_TRUE(nol::AddEngineStatus(&record_, 0x12345));
    EXPECT_EQ(nol::ConvertToPrnInfo(&record_, &out_, NOL_BLOCK_ENGINE), 0u);
    // A lone status gives its low 16 bits as the summary, 0x12345 becoming 0x2345. It is counted,
    // yet its slot at 1720 stays 0.
    EXPECT_EQ(U32(0), 0x2345u);
    EXPECT_EQ(U32(1848), 1u);
    EXPECT_EQ(U32(1720), 0u);

    // A count that the list does not back is not followed.
    nol::ClearList(&record_, nol::List::EngineStatus);
    record_.engineStatusCount = 1;
    EXPECT_EQ(nol::ConvertToPrnInfo(&record_, &out_, NOL_BLOCK_ENGINE), 0u);
    EXPECT_EQ(U32(0), 107u);
    EXPECT_EQ(U32(1848), 0u);
    record_.engineStatusCount = 0;
}

TEST_F(FixedRecordTest, TwentyTraysFillTheirTablesOnly) {
    // The three values run in separate ranges, from 101, 201 and 301, so a value landing in the
    // wrong table is noticed.
    for (WORD i = 1; i <= 20; ++i) {
        auto* tray = reinterpret_cast<TrayNode*>(Add(nol::List::TrayInfo, nol::kTrayNodeSize, i));
        tray->paperSize = WORD(100 + i);
        tray->paperLevel = WORD(200 + i);
        tray->media = WORD(300 + i);
    }
    record_.trayWord = 0xABCD;
    EXPECT_EQ(nol::ConvertToPrnInfo(&record_, &out_, NOL_BLOCK_TRAYS), 0u);
    EXPECT_EQ(U32(8), 0xABCDu);
    EXPECT_EQ(U32(848), 20u);
    EXPECT_EQ(U32(1552), 20u);
    for (DWORD i = 0; i < 20; ++i) {
        EXPECT_EQ(U32(336 + 8 * i), i + 1);
        EXPECT_EQ(U32(340 + 8 * i), 101 + i);
        EXPECT_EQ(U32(1864 + 8 * i), i + 1);
        EXPECT_EQ(U32(1868 + 8 * i), 301 + i);
    }
    // This table has room for 16 pairs only. A 17th level would land at 1428 + 8 * 16 = 1556,
    // inside the output-bin block, and its id at 1552, over the count.
    for (DWORD i = 0; i < 16; ++i) EXPECT_EQ(U32(1428 + 8 * i), 201 + i);
    EXPECT_EQ(U32(1556), 0u);  // the output-bin block is untouched
    EXPECT_EQ(U32(1684), 0u);
}

TEST_F(FixedRecordTest, TextsAreCutToTheirFields) {
    ASSERT_TRUE(nol::SetText(&record_, nol::Text::ModelName, std::string(300, 'm').c_str()));
    ASSERT_TRUE(nol::SetText(&record_, nol::Text::MakerName, "A maker with a long name"));
    ASSERT_TRUE(nol::SetText(&record_, nol::Text::KpsVersion, "2.01"));
    record_.modelIndex = 255;
    EXPECT_EQ(nol::ConvertToPrnInfo(&record_, &out_, NOL_BLOCK_IDENTITY | NOL_BLOCK_EMULATIONS), 0u);
    EXPECT_EQ(std::string(out_.modelName), std::string(255, 'm'));
    // Fifteen characters are kept, including the trailing blank, and a terminator follows. The
    // model name is likewise cut from 300 to 255.
    EXPECT_EQ(std::string(out_.makerName), "A maker with a ");
    // No description was set, so the field must become an empty string instead of keeping its 0xCC
    // fill.
    EXPECT_EQ(std::string(out_.description), "");
    EXPECT_EQ(std::string(out_.emul2Version), "2.01");
    EXPECT_EQ(out_.modelIndex, 255);
}

TEST_F(FixedRecordTest, OptionWordsFromDeviceInfo) {
    for (WORD code : {1, 3, 203, 33, 15, 204, 133}) Add(nol::List::DeviceInfo, nol::kDeviceInfoNodeSize, code);
    // Mask 0 already yields the words at 12 and from 1692 to 1712; the one at 1688 waits for
    // NOL_BLOCK_OPTIONS.
    EXPECT_EQ(nol::ConvertToPrnInfo(&record_, &out_, 0), 0u);
    EXPECT_EQ(U32(12), 1u);
    EXPECT_EQ(U32(1688), 0u);  // only with the options block
    EXPECT_EQ(U32(1692), 0x00010003u);
    EXPECT_EQ(U32(1700), 2u);
    EXPECT_EQ(U32(1704), 0x800u);
    EXPECT_EQ(U32(1708), 0x102u);
    EXPECT_EQ(U32(1712), 2u);
    EXPECT_EQ(nol::ConvertToPrnInfo(&record_, &out_, NOL_BLOCK_OPTIONS), 0u);
    EXPECT_EQ(U32(1688), 1u);
}

}  // namespace
