// The growing global-heap buffer: growth by whole steps, reading, seeking,
// deleting and handing its block over.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/testing.h"
#include "statusdata/grow_buffer.h"
#include "tests/support/testkit.h"

namespace {

using nol::GrowBuffer;
using Origin = GrowBuffer::Origin;

// Exercises a buffer that keeps a used size, a position and a capacity apart, the capacity growing
// in multiples of the step given to Create. Writes start at the position and may extend the used
// size, while reads, seeks and deletes are bounded by the used size and not by the capacity. Block
// counts taken before and after show who owns the memory, and injected allocation failures show
// what survives a failed growth. Contents pairs the data pointer with the used size, so unused
// capacity is never compared.
std::string Contents(const GrowBuffer& b) { return std::string(reinterpret_cast<const char*>(b.Data()), b.Used()); }

class GrowBufferTest : public testkit::RootTest {
protected:
    void TearDown() override {
        // Disarms the injected failure even when a test ends with it still set, as
        // CreateAllocatesTheStepsAskedFor does; otherwise it could reach into later tests.
        plattest::FailAllocationAfter(0);
        testkit::RootTest::TearDown();
    }
};

TEST_F(GrowBufferTest, CreateAllocatesTheStepsAskedFor) {
    const long live = plattest::LiveHeapBlocks();
    {
        GrowBuffer b;
        // The arguments are the step in bytes and the number of steps to allocate at once. With a
        // count of 0 no block exists until the first write.
        ASSERT_TRUE(b.Create(960, 1));
        EXPECT_EQ(b.Capacity(), 960u);
        EXPECT_EQ(GlobalSize(b.Data()), 960u);
        EXPECT_EQ(b.Used(), 0u);
        EXPECT_EQ(plattest::LiveHeapBlocks(), live + 1);

        // Creating again starts afresh and releases the old block.
        ASSERT_TRUE(b.Create(16, 0));
        EXPECT_EQ(b.Data(), nullptr);
        EXPECT_EQ(b.Capacity(), 0u);
        EXPECT_EQ(plattest::LiveHeapBlocks(), live);

        EXPECT_FALSE(b.Create(0, 1));  // no step, no growth
        // Three times SIZE_MAX / 2 does not fit in size_t; the wrapped product would pass for a
        // valid, smaller size.
        EXPECT_FALSE(b.Create(SIZE_MAX / 2, 3));
    }
    plattest::FailAllocationAfter(1);
    GrowBuffer failed;
    EXPECT_FALSE(failed.Create(960, 1));
    EXPECT_EQ(failed.Data(), nullptr);
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);
}

TEST_F(GrowBufferTest, WritesGrowByWholeStepsAndRaiseTheUsedSize) {
    GrowBuffer b;
    ASSERT_TRUE(b.Create(10, 0));
    // The rows share one buffer and build on each other, so their order matters. The last one
    // writes 22 bytes at 19 and ends at 41, which takes five steps of 10.
    struct Step {
        ptrdiff_t seekTo;
        const char* data;
        size_t capacity;
        const char* contents;
    } steps[] = {
        {0, "abcdefghijkl", 20, "abcdefghijkl"},                          // 12 bytes need two steps
        {12, "mnopqrst", 20, "abcdefghijklmnopqrst"},                     // exactly full
        {20, "u", 30, "abcdefghijklmnopqrstu"},                           // one byte more: one step
        {2, "XY", 30, "abXYefghijklmnopqrstu"},                           // inside: used size kept
        {19, "0123456789012345678901", 50, "abXYefghijklmnopqrs0123456789012345678901"},  // across the end
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(b.Seek(s.seekTo, Origin::Begin)) << s.data;
        ASSERT_TRUE(b.Write(s.data, std::strlen(s.data))) << s.data;
        // The position ends behind the written bytes, even when the write lay inside the used
        // size.
        EXPECT_EQ(b.Position(), size_t(s.seekTo) + std::strlen(s.data)) << s.data;
        EXPECT_EQ(b.Capacity(), s.capacity) << s.data;
        EXPECT_EQ(GlobalSize(b.Data()), s.capacity) << s.data;
        EXPECT_EQ(Contents(b), s.contents) << s.data;
    }
}

TEST_F(GrowBufferTest, AFailedGrowthKeepsWhatWasWritten) {
    GrowBuffer b;
    ASSERT_TRUE(b.Create(8, 1));
    // Fills the only step exactly, so the next byte cannot be stored without an allocation.
    ASSERT_TRUE(b.Write("12345678", 8));
    const long live = plattest::LiveHeapBlocks();
    plattest::FailAllocationAfter(1);
    EXPECT_FALSE(b.Write("9", 1));
    EXPECT_EQ(Contents(b), "12345678");
    EXPECT_EQ(b.Position(), 8u);
    EXPECT_EQ(b.Capacity(), 8u);
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);

    // A size whose end overflows is refused before anything is allocated.
    plattest::FailAllocationAfter(0);
    // At position 8 the end would wrap round to 7, which looks as if it fitted the capacity of 8.
    EXPECT_FALSE(b.Write("x", SIZE_MAX));
    EXPECT_EQ(Contents(b), "12345678");
    // The same write that failed before now succeeds, so a failed growth leaves the buffer usable.
    EXPECT_TRUE(b.Write("9", 1));
    EXPECT_EQ(Contents(b), "123456789");
}

TEST_F(GrowBufferTest, ReadsAndSeeksStayWithinTheUsedSize) {
    GrowBuffer b;
    ASSERT_TRUE(b.Create(64, 1));
    ASSERT_TRUE(b.Write("abcdef", 6));
    // The block is larger than the data: reading past the used size is refused.
    ASSERT_TRUE(b.Seek(0, Origin::Begin));
    // Read returns a pointer to the bytes without a terminator, hence the explicit lengths when
    // strings are made from it.
    const char* p = static_cast<const char*>(b.Read(4));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, 4), "abcd");
    EXPECT_EQ(b.Position(), 4u);
    // Position 4 plus 3 is 7, beyond the 6 used bytes although the block has 64. A refused read
    // does not move the position.
    EXPECT_EQ(b.Read(3), nullptr);
    EXPECT_EQ(b.Position(), 4u);
    p = static_cast<const char*>(b.Read(2));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p, 2), "ef");
    EXPECT_NE(b.Read(0), nullptr);  // an empty read at the end is fine
    EXPECT_EQ(b.Read(1), nullptr);

    // Valid positions run from 0 to 6, the end included. Offsets from End count from the used
    // size, so -6 gives 0. Adding PTRDIFF_MAX to 3 would overflow, so such offsets must be refused
    // without relying on the sum.
    struct Case {
        ptrdiff_t offset;
        Origin origin;
        bool ok;
        size_t position;  // after the call, starting from 3
    } cases[] = {
        {0, Origin::Begin, true, 0},   {6, Origin::Begin, true, 6},   {7, Origin::Begin, false, 3},
        {-1, Origin::Begin, false, 3}, {2, Origin::Current, true, 5}, {-3, Origin::Current, true, 0},
        {-4, Origin::Current, false, 3}, {4, Origin::Current, false, 3}, {0, Origin::End, true, 6},
        {-6, Origin::End, true, 0},    {-7, Origin::End, false, 3},   {1, Origin::End, false, 3},
        {PTRDIFF_MAX, Origin::Current, false, 3}, {PTRDIFF_MIN, Origin::Current, false, 3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(b.Seek(3, Origin::Begin));
        EXPECT_EQ(b.Seek(c.offset, c.origin), c.ok) << c.offset << " from " << int(c.origin);
        EXPECT_EQ(b.Position(), c.position) << c.offset << " from " << int(c.origin);
    }
}

TEST_F(GrowBufferTest, DeleteMovesTheRestDown) {
    GrowBuffer b;
    ASSERT_TRUE(b.Create(4, 0));
    ASSERT_TRUE(b.Write("abcdefgh", 8));
    const size_t capacity = b.Capacity();
    ASSERT_TRUE(b.Seek(2, Origin::Begin));
    // Removes "cde" at position 2 and moves "fgh" down into its place; the position stays where it
    // was.
    ASSERT_TRUE(b.Delete(3));
    EXPECT_EQ(Contents(b), "abfgh");
    EXPECT_EQ(b.Position(), 2u);
    EXPECT_EQ(b.Capacity(), capacity);  // the block is not shrunk
    EXPECT_FALSE(b.Delete(4));          // only three bytes follow
    EXPECT_EQ(Contents(b), "abfgh");
    // Exactly the rest may be deleted, which leaves the position at the end, where deleting
    // nothing still succeeds.
    ASSERT_TRUE(b.Delete(3));
    EXPECT_EQ(Contents(b), "ab");
    EXPECT_TRUE(b.Delete(0));
}

TEST_F(GrowBufferTest, DetachHandsTheBlockOverAndLeavesTheBufferEmpty) {
    const long live = plattest::LiveHeapBlocks();
    void* block = nullptr;
    {
        GrowBuffer b;
        ASSERT_TRUE(b.Create(16, 0));
        ASSERT_TRUE(b.Write("records", 7));
        // From here on the caller owns the block and has to release it with GlobalFree, as done
        // below.
        block = b.Detach();
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(b.Data(), nullptr);
        EXPECT_EQ(b.Used(), 0u);
        EXPECT_EQ(b.Position(), 0u);
        EXPECT_EQ(b.Capacity(), 0u);
        // The buffer keeps its step and may be written again.
        ASSERT_TRUE(b.Write("x", 1));
        EXPECT_EQ(b.Capacity(), 16u);
    }
    // The destructor freed the second block only.
    EXPECT_EQ(plattest::LiveHeapBlocks(), live + 1);
    EXPECT_EQ(std::memcmp(block, "records", 7), 0);
    // GlobalFree returns null on success.
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);

    GrowBuffer empty;
    ASSERT_TRUE(empty.Create(16, 0));
    // Nothing was allocated or written, so there is no block to hand over.
    EXPECT_EQ(empty.Detach(), nullptr);
}

}  // namespace
