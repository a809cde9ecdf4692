// The display-list writer: reservations in chained blocks, the flush and its
// framing, writes in pieces to the consumer, text blocks and the abort mark.
#include <cstring>

#include "tests/render/render_fixture.h"

namespace {

using rtest::Bytes;
using rtest::StreamTest;

// Free bytes in the current block, the figure that decides whether the next record stays there. A
// reservation may replace the current block, so the value holds only until the next one.
uint32_t Left(const OutputStream* s) { return static_cast<uint32_t>(s->current->end - s->current->write); }

// A record stays in a block already in use only when it is smaller than the free space. Here 10240
// - 9840 leaves 400 bytes, and a record of 400 still moves to a new block.
TEST_F(StreamTest, ReservationThatWouldExactlyFillTheBlockOpensANewOne) {
    ASSERT_NE(GrReserveRecord(s(), kGrBlockDataSize - 400), nullptr);
    ASSERT_EQ(Left(s()), 400u);
    DisplayListBlock* first = s()->current;
    ASSERT_NE(GrReserveRecord(s(), 400), nullptr);
    EXPECT_NE(s()->current, first);
    EXPECT_EQ(first->write, first->end - 400) << "the old block keeps its 400 bytes unused";
    EXPECT_EQ(Left(s()), kGrBlockDataSize - 400);
    // Pending counts reserved bytes, 9840 + 400, and not the 400 bytes left unused at the end of
    // the first block.
    EXPECT_EQ(s()->pending, kGrBlockDataSize);
    EXPECT_EQ(s()->records, 2);
}

// The first record leaves 4 bytes, so the next one needs a new block. 25000 rounds up to three
// units, 30720, which leaves 5720. That is too little for 10240, so a third block opens, and a new
// block may be filled exactly, unlike one already in use.
TEST_F(StreamTest, LargeRecordTakesABlockOfWholeMultiplesOf10240) {
    ASSERT_NE(GrReserveRecord(s(), kGrBlockDataSize - 4), nullptr);
    ASSERT_NE(GrReserveRecord(s(), 25000), nullptr);
    EXPECT_EQ(Left(s()), 30720u - 25000u);
    ASSERT_NE(GrReserveRecord(s(), 10240), nullptr);
    EXPECT_EQ(Left(s()), 0u) << "a record of exactly 10240 bytes fills a block of 10240";
}

// Each block goes out as an 8-byte header and its used bytes. The header is the type 0xF5, three
// zero bytes and the length as a little-endian 32-bit number: 0x2800 is 10240.
TEST_F(StreamTest, FlushWritesEveryBlockAsA245BlockAndResetsTheChain) {
    auto* a = static_cast<uint8_t*>(GrReserveRecord(s(), 8));
    memset(a, 0x31, 8);
    auto* b = static_cast<uint8_t*>(GrReserveRecord(s(), kGrBlockDataSize));
    memset(b, 0x32, kGrBlockDataSize);
    // The first block is part of the stream itself, so two blocks in the chain count as one in the
    // pool.
    ASSERT_EQ(PoolBlocks(), 1u);
    ASSERT_TRUE(GrFlushStream(s()));
    const auto& out = consumer_.bytes;
    ASSERT_EQ(out.size(), 8u + 8 + 8 + kGrBlockDataSize);
    EXPECT_EQ(Bytes(out.data(), 8), (std::vector<uint8_t>{0xF5, 0, 0, 0, 8, 0, 0, 0}));
    EXPECT_EQ(Bytes(out.data() + 16, 8), (std::vector<uint8_t>{0xF5, 0, 0, 0, 0x00, 0x28, 0, 0}));
    // The second block's data starts at 24: 8 bytes of header, 8 of data and 8 of the next header.
    EXPECT_EQ(out[24], 0x32);
    EXPECT_EQ(PoolBlocks(), 0u);
    EXPECT_EQ(s()->head, &s()->inlineBlock);
    EXPECT_EQ(s()->pending, 0u);
    EXPECT_EQ(s()->records, 0);
    consumer_.calls.clear();
    EXPECT_TRUE(GrFlushStream(s()));
    EXPECT_TRUE(consumer_.calls.empty()) << "nothing pending writes nothing";
}

TEST_F(StreamTest, MoreThanAMegabytePendingIsFlushedWhenABlockFills) {
    // Fill blocks until more than 1 MB is pending and the current block is full.
    while (s()->pending <= kGrFlushThreshold) ASSERT_NE(GrReserveRecord(s(), 10236), nullptr);
    EXPECT_TRUE(consumer_.bytes.empty());
    auto* record = static_cast<uint8_t*>(GrReserveRecord(s(), 40));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(consumer_.bytes.empty()) << "the chain went out before the reservation";
    EXPECT_EQ(s()->pending, 40u);
    EXPECT_NE(s()->current, &s()->inlineBlock) << "the record goes into a pool block";
    EXPECT_EQ(s()->inlineBlock.write, s()->inlineData);
    memset(record, 0x37, 40);
    consumer_.bytes.clear();
    ASSERT_TRUE(GrFlushStream(s()));
    ASSERT_EQ(consumer_.bytes.size(), 8u + 8 + 40);
    // After the flush inside the reservation the inline block is empty but still heads the chain,
    // so it goes out as a header with length 0 before the 40-byte pool block.
    EXPECT_EQ(Bytes(consumer_.bytes.data(), 16),
              (std::vector<uint8_t>{0xF5, 0, 0, 0, 0, 0, 0, 0, 0xF5, 0, 0, 0, 40, 0, 0, 0}));
}

TEST_F(StreamTest, WritesGoOutInPiecesOfAt4096Bytes) {
    std::vector<uint8_t> data(10000, 0x5A);
    ASSERT_TRUE(GrWriteToConsumer(s(), data.data(), 10000));
    EXPECT_EQ(consumer_.calls, (std::vector<uint32_t>{4096, 4096, 1808}));
    EXPECT_EQ(consumer_.bytes, data);
}

// A write that comes up short counts as a failure just like a refused one. Either sets the abort
// mark in the PDEV, and later writes fail on that mark without reaching the consumer.
TEST_F(StreamTest, ShortOrFailedWriteAbortsTheStreamForGood) {
    struct Case {
        int shortAfter;
        bool refuse;
    };
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.refuse ? "refused" : "short");
        // The mark outlasts the first case, so it has to be cleared here or the second case would
        // fail before its first write.
        pdev_->flags = 0;
        consumer_ = {};
        consumer_.shortAfter = c.shortAfter;
        consumer_.refuse = c.refuse;
        std::vector<uint8_t> data(10000, 1);
        EXPECT_FALSE(GrWriteToConsumer(s(), data.data(), 10000));
        EXPECT_EQ(pdev_->flags, kGrPdevAborted);
        // With the consumer willing again, only the mark can stop the second write of the refused
        // case.
        consumer_.refuse = false;
        const size_t calls = consumer_.calls.size();
        EXPECT_FALSE(GrWriteToConsumer(s(), data.data(), 8));
        EXPECT_EQ(consumer_.calls.size(), calls) << "a broken stream writes nothing more";
        EXPECT_EQ(pdev_->flags, kGrPdevAborted);
    }
}

// A missing consumer is no error: writes and flushes report success and the abort mark stays
// clear.
TEST_F(StreamTest, WithoutAConsumerWritesSucceedAndVanish) {
    Unbind();
    std::vector<uint8_t> data(5000, 1);
    EXPECT_TRUE(GrWriteToConsumer(s(), data.data(), 5000));
    ASSERT_NE(GrReserveRecord(s(), 16), nullptr);
    EXPECT_TRUE(GrFlushStream(s()));
    EXPECT_TRUE(consumer_.calls.empty());
    EXPECT_EQ(pdev_->flags, 0u);
}

// The second record does not fit in the 240 bytes left, so the chain has one pool block. The flush
// must give it back even when the write fails, or it would stay allocated and pending would keep
// counting lost data.
TEST_F(StreamTest, FailedFlushStillFreesTheBlocksAndResetsTheChain) {
    ASSERT_NE(GrReserveRecord(s(), 10000), nullptr);
    ASSERT_NE(GrReserveRecord(s(), 10000), nullptr);
    ASSERT_EQ(PoolBlocks(), 1u);
    consumer_.refuse = true;
    EXPECT_FALSE(GrFlushStream(s()));
    EXPECT_EQ(PoolBlocks(), 0u);
    EXPECT_EQ(s()->pending, 0u);
    EXPECT_EQ(s()->current, &s()->inlineBlock);
}

// The dropped page still counts as a successful flush and its blocks are freed. From page 2 on
// data goes out: 8 bytes of header and 4 of record make 12.
TEST_F(StreamTest, FirstPageOfAJobBinderJobIsDropped) {
    pdev_->jobBinder = 1;
    pdev_->pageCounter = 1;
    ASSERT_NE(GrReserveRecord(s(), 10000), nullptr);
    ASSERT_NE(GrReserveRecord(s(), 10000), nullptr);
    EXPECT_TRUE(GrFlushStream(s()));
    EXPECT_TRUE(consumer_.calls.empty());
    EXPECT_EQ(PoolBlocks(), 0u);
    pdev_->pageCounter = 2;
    ASSERT_NE(GrReserveRecord(s(), 4), nullptr);
    EXPECT_TRUE(GrFlushStream(s()));
    EXPECT_EQ(consumer_.bytes.size(), 12u);
}

TEST_F(StreamTest, TrimMovesTheNextRecordButKeepsPendingBytes) {
    auto* start = static_cast<uint8_t*>(GrReserveRecord(s(), 120));
    ASSERT_NE(start, nullptr);
    // The new write position is rounded up to a multiple of 4, so 30 becomes 32. Pending stays at
    // 120 and the next record makes it 124.
    GrTrimRecord(s(), start + 30);
    EXPECT_EQ(GrReserveRecord(s(), 4), start + 32);
    EXPECT_EQ(s()->pending, 124u);
    // An address outside the used part of the current block moves nothing.
    GrTrimRecord(s(), start + 200);
    EXPECT_EQ(GrReserveRecord(s(), 4), start + 36);
}

TEST_F(StreamTest, ReservationFailsWhenThePoolIsExhausted) {
    ASSERT_NE(GrReserveRecord(s(), 10000), nullptr);
    // The next block allocation fails. The refused reservation must leave pending, records and the
    // current block as they were, so that smaller records can still use the 240 bytes left.
    plattest::FailAllocationAfter(1);
    EXPECT_EQ(GrReserveRecord(s(), 10000), nullptr);
    EXPECT_EQ(s()->pending, 10000u);
    EXPECT_EQ(s()->records, 1);
    EXPECT_NE(GrReserveRecord(s(), 100), nullptr) << "the inline block still has room";
}

// Script runners of a text block.
int RunnerX(SettingsContext*, int render, char* buffer, DWORD capacity, DWORD* length) {
    if (render && buffer && capacity >= 1) buffer[0] = 'X';
    *length = 1;
    return 0;
}
int RunnerFails(SettingsContext*, int, char*, DWORD, DWORD* length) {
    *length = 0;
    return -1;
}
int RunnerFailsSecondRun(SettingsContext*, int render, char*, DWORD, DWORD* length) {
    *length = 5;
    return render ? -1 : 0;
}
// Renders one byte less than it measured, as a script whose settings changed
// between the two passes would.
int RunnerShortSecondRun(SettingsContext*, int render, char* buffer, DWORD capacity, DWORD* length) {
    if (render && buffer && capacity >= 2) buffer[0] = buffer[1] = 'Y';
    *length = render ? 2 : 3;
    return 0;
}

TEST_F(StreamTest, PageHeaderIsATextBlockThenTheEmptyEndBlock) {
    // The block has the same 8-byte header as the display list, with its own type byte: 0xF4,
    // length 1, then the text.
    ASSERT_TRUE(GrWriteTextBlock(s(), nullptr, kGrBlockPageHeader, RunnerX));
    EXPECT_EQ(consumer_.bytes, (std::vector<uint8_t>{0xF4, 0, 0, 0, 1, 0, 0, 0, 'X'}));
    EXPECT_EQ(PoolBlocks(), 0u) << "the text buffer goes back to the pool";
    consumer_ = {};
    // Without a model the page header is empty, followed by the end block.
    ASSERT_TRUE(GrWritePageHeader(s(), nullptr));
    EXPECT_EQ(consumer_.bytes, (std::vector<uint8_t>{0xF4, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(StreamTest, TextBlocksOfFailingOrMissingScripts) {
    EXPECT_FALSE(GrWriteTextBlock(s(), nullptr, kGrBlockPageHeader, RunnerFails));
    EXPECT_FALSE(GrWriteTextBlock(s(), nullptr, kGrBlockJobHeader, RunnerFailsSecondRun));
    EXPECT_FALSE(GrWriteTextBlock(s(), nullptr, kGrBlockJobHeader, RunnerShortSecondRun))
        << "a render pass that does not reach the measured length fails the block";
    EXPECT_TRUE(consumer_.bytes.empty());
    // A null runner gives an empty block and success. That this block and the next go out also
    // shows that a failing script does not abort the stream.
    ASSERT_TRUE(GrWriteTextBlock(s(), nullptr, kGrBlockPageTrailer, nullptr));
    ASSERT_TRUE(GrWriteTextBlock(s(), nullptr, kGrBlockJobHeader, RunnerX));
    EXPECT_EQ(consumer_.bytes,
              (std::vector<uint8_t>{0xF1, 0, 0, 0, 0, 0, 0, 0, 0xF3, 0, 0, 0, 1, 0, 0, 0, 'X'}));
    EXPECT_EQ(PoolBlocks(), 0u);
}

// Pending records go out first to keep the drawing order. The raw bytes then follow without a
// header.
TEST_F(StreamTest, PassThroughFlushesThenWritesRawBytes) {
    auto* r = static_cast<uint8_t*>(GrReserveRecord(s(), 4));
    memset(r, 0x61, 4);
    const uint8_t raw[3] = {'a', 'b', 'c'};
    ASSERT_TRUE(GrWritePassThrough(s(), raw, 3));
    EXPECT_EQ(consumer_.bytes,
              (std::vector<uint8_t>{0xF5, 0, 0, 0, 4, 0, 0, 0, 0x61, 0x61, 0x61, 0x61, 'a', 'b', 'c'}));
    consumer_ = {};
    ASSERT_NE(GrReserveRecord(s(), 4), nullptr);
    consumer_.refuse = true;
    EXPECT_FALSE(GrWritePassThrough(s(), raw, 3));
    EXPECT_EQ(consumer_.calls.size(), 1u) << "no raw bytes after a failed flush";
}

TEST_F(StreamTest, PoolFreeIgnoresForeignAddressesAndDestroyFreesEverything) {
    const long before = plattest::LiveHeapBlocks();
    GrPool* pool = GrPoolCreate();
    void* a = GrPoolAlloc(pool, 10);
    void* b = GrPoolAlloc(pool, 20);
    void* c = GrPoolAlloc(pool, 30);
    ASSERT_TRUE(a && b && c);
    // Three allocations and the pool's own block make four.
    EXPECT_EQ(plattest::LiveHeapBlocks(), before + 4);
    int foreign = 0;
    GrPoolFree(pool, &foreign);
    // Only the exact address that was handed out frees a block; one inside the block is ignored.
    GrPoolFree(pool, static_cast<uint8_t*>(b) + 1);
    EXPECT_EQ(plattest::LiveHeapBlocks(), before + 4);
    GrPoolFree(pool, b);
    EXPECT_EQ(plattest::LiveHeapBlocks(), before + 3);
    GrPoolDestroy(pool);
    EXPECT_EQ(plattest::LiveHeapBlocks(), before);
}

}  // namespace
