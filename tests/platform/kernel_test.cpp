// Kernel basics: last error, heap, clock, string helpers.
#include <algorithm>
#include <new>
#include <thread>

#include "tests/support/testkit.h"

namespace {

// Exercises basic Win32 calls: the last error, heap blocks, the tick clock, MulDiv, file times,
// and the helpers that format, parse and compare text. Most tests call a function and compare its
// result with literal values or a table of cases. The heap and clock tests also use plattest hooks
// to count live blocks, make a chosen allocation fail, or set the time. Those hooks act outside
// the test object, so the order of arming, calling and checking matters.
class KernelTest : public testkit::RootTest {};

TEST_F(KernelTest, LastErrorIsPerThread) {
    SetLastError(5);
    DWORD seen = 0;
    // The thread reads its error before setting its own, so it must see the initial 0 and not the
    // 5. Joining first makes seen ready to read.
    std::thread([&] {
        seen = GetLastError();
        SetLastError(87);
    }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), 5u);
}

TEST_F(KernelTest, GlobalAllocZeroesSizesAndFrees) {
    // The baseline for the leak check at the end: every block made in the loop must be gone by
    // then.
    long live = plattest::LiveHeapBlocks();
    // Small blocks, and large ones (which the heap places apart) up to megabytes.
    for (SIZE_T size : {SIZE_T(1236), SIZE_T(64) << 10, (SIZE_T(5) << 20) + 3}) {
        SCOPED_TRACE(size);
        auto* p = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, size));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        // The size reported is the one requested, not a rounded one: 1236 is no multiple of 16.
        EXPECT_EQ(GlobalSize(p), size);
        for (SIZE_T i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << i;
        // Since 7 is odd, the pattern runs through all 256 byte values before repeating, so bytes
        // copied to a shifted place show up.
        for (SIZE_T i = 0; i < size; ++i) p[i] = BYTE(i * 7);
        // A block grown or shrunk across the sizes keeps its bytes.
        for (SIZE_T other : {SIZE_T(100), size * 2}) {
            // On success the old pointer is given up and only q may be freed. GMEM_ZEROINIT
            // applies to the added tail, so bytes from size onwards must be zero; when shrinking
            // to 100 that check has nothing to visit.
            auto* q = static_cast<BYTE*>(GlobalReAlloc(p, other, GMEM_ZEROINIT));
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(GlobalSize(q), other);
            for (SIZE_T i = 0; i < std::min(size, other); ++i) ASSERT_EQ(q[i], BYTE(i * 7)) << i;
            for (SIZE_T i = size; i < other; ++i) ASSERT_EQ(q[i], 0) << i;
            EXPECT_EQ(GlobalFree(q), nullptr);
            // The previous block is gone, so the next size needs a fresh one. It is allocated
            // without zeroing and therefore refilled with the pattern.
            p = static_cast<BYTE*>(GlobalAlloc(0, size));
            ASSERT_NE(p, nullptr);
            for (SIZE_T i = 0; i < size; ++i) p[i] = BYTE(i * 7);
        }
        EXPECT_EQ(GlobalFree(p), nullptr);
    }
    EXPECT_EQ(plattest::LiveHeapBlocks(), live);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST_F(KernelTest, InjectedAllocationFailureHitsTheNthCall) {
    plattest::FailAllocationAfter(2);
    void* a = GlobalAlloc(GPTR, 8);
    // Clears the error first, so the code checked below must come from the failing LocalAlloc, the
    // second call of a count that both functions share.
    SetLastError(0);
    void* b = LocalAlloc(LPTR, 8);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    void* c = GlobalAlloc(GPTR, 8);  // not sticky: later calls succeed again
    EXPECT_NE(c, nullptr);
    GlobalFree(a);
    GlobalFree(c);
}

// A test program's own C++ allocations count towards the injected failure, each
// once: an array's too, though the C++ runtime's array new calls the plain new
// (which counted it a second time, so that the wrong allocation failed).
TEST_F(KernelTest, InjectedFailureCountsEachCppAllocationOnce) {
    void* array = nullptr;
    bool secondFailed = false;
    // From here until the reset, only the two allocations under test should run. Outcomes go into
    // locals and are asserted afterwards, because a test assertion may itself allocate.
    plattest::FailAllocationAfter(2);
    try {
        array = ::operator new[](16);
    } catch (const std::bad_alloc&) {
    }
    // A separate try block, so that this allocation runs even if the first one threw.
    try {
        ::operator delete(::operator new(16));
    } catch (const std::bad_alloc&) {
        secondFailed = true;
    }
    plattest::FailAllocationAfter(0);
    EXPECT_NE(array, nullptr) << "the first allocation failed";
    EXPECT_TRUE(secondFailed) << "the second allocation did not fail";
    ::operator delete[](array);
}

TEST_F(KernelTest, TestClockWrapsAt32Bits) {
    plattest::SetTickCount(0xFFFFFF00u);
    plattest::AdvanceTickCount(0x200);
    // 0xFFFFFF00 + 0x200 is 0x100000100, of which 32 bits keep 0x100.
    EXPECT_EQ(GetTickCount(), 0x100u);
}

TEST_F(KernelTest, MulDivRoundsHalvesAwayFromZeroAndRefusesOverflow) {
    // The product needs 64 bits: 2^30 * 4 is already 2^32 before the division. Rounding is to
    // nearest, so 255 * 63 / 100 = 160.65 gives 161 and 250 / 72 = 3.47 gives 3. Overflow and a
    // zero divisor both answer -1, which can also be a genuine result.
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {7, 1, 2, 4},          {-7, 1, 2, -4},       {7, -1, 2, -4},    {7, 1, -2, -4},
        {5, 50, 72, 3},        {255, 100 - 37, 100, 161},
        {1 << 30, 4, 2, -1},                       // 2^31 does not fit
        {-(1 << 30), 4, 2, INT32_MIN},             // -2^31 does
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {3, 4, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << c.c);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

TEST_F(KernelTest, FileTimeRoundTripsThroughSystemTime) {
    // The third field is the weekday, passed as 0 and ignored by the conversion; the way back
    // computes the real one, counting from Sunday as 0.
    SYSTEMTIME st{2024, 2, 0, 29, 13, 45, 30, 250};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 2024);
    EXPECT_EQ(back.wMonth, 2);
    EXPECT_EQ(back.wDay, 29);
    EXPECT_EQ(back.wDayOfWeek, 4);  // a Thursday
    EXPECT_EQ(back.wMilliseconds, 250);
    // A file time counts 100-nanosecond steps from the start of 1601, so zero is that very moment.
    FILETIME epoch{0, 0};
    ASSERT_TRUE(FileTimeToSystemTime(&epoch, &back));
    EXPECT_EQ(back.wYear, 1601);
    EXPECT_EQ(back.wDayOfWeek, 1);  // 1601-01-01 was a Monday
}

TEST_F(KernelTest, FormattingMatchesWsprintf) {
    WCHAR buf[1100];
    // The count returned leaves out the terminator.
    EXPECT_EQ(wsprintfW(buf, u"(%ld.%01d x %ld.%02d", LONG(-21), 5, LONG(297), 7), 15);
    EXPECT_EQ(std::u16string(buf), u"(-21.5 x 297.07");
    // In the wide form %s takes wide text and %S narrow text. The l prefix still means 32 bits,
    // and %lu must not print the largest value as -1.
    wsprintfW(buf, u"%ld.%03u|%s|%S|%5d|%-3d|%x|%lu", LONG(12), 4u, u"wide", "ansi", 42, 7, 0xBEEFu, 4294967295u);
    EXPECT_EQ(std::u16string(buf), u"12.004|wide|ansi|   42|7  |beef|4294967295");
    wsprintfW(buf, u"QualityList%d", 3);
    EXPECT_EQ(std::u16string(buf), u"QualityList3");
    // wsprintfW stops at 1024 characters, terminator included.
    std::u16string big(2000, u'x');
    // The buffer holds 1100 characters, so the limit of 1024 is what stops the text: 1023 letters
    // and the terminator.
    EXPECT_EQ(wsprintfW(buf, u"%s", big.c_str()), 1023);
    // The bounded form reports a cut.
    WCHAR small[6];
    // Six places hold five digits and the terminator, so the seven-digit number is cut but still
    // terminated.
    EXPECT_EQ(wnsprintfW(small, 6, u"%d", 1234567), -1);
    EXPECT_EQ(std::u16string(small), u"12345");
}

TEST_F(KernelTest, TextToNumberFollowsTheRuntimeRules) {
    struct {
        const char16_t* text;
        int value;
    } cases[] = {
        {u"  42xyz", 42},          {u"-17", -17},          {u"+8", 8},
        {u"", 0},                  {u"abc", 0},            {u"2147483647", 2147483647},
        {u"2147483648", 2147483647}, {u"-2147483649", INT32_MIN}, {u"99999999999999999999", 2147483647},
    };
    // Leading blanks and one sign are accepted, parsing ends at the first non-digit, and values
    // out of range clamp to the nearest 32-bit limit. Both functions agree because LONG has 32
    // bits too.
    for (auto& c : cases) {
        EXPECT_EQ(_wtoi(c.text), c.value) << testkit::Utf8(c.text);
        EXPECT_EQ(_wtol(c.text), c.value) << testkit::Utf8(c.text);
    }
}

TEST_F(KernelTest, CaseInsensitiveCompareFoldsAsciiOnly) {
    EXPECT_EQ(lstrcmpiW(u"Software\\QUARN", u"SOFTWARE\\quarn"), 0);
    EXPECT_NE(lstrcmpW(u"Software", u"SOFTWARE"), 0);
    // Folding decides the sign here: by raw codes 'a' (97) would sort after 'A' (65).
    EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
    // Only the first four characters count; the tails differ.
    EXPECT_EQ(_wcsnicmp(u"VDLXabc", u"vdlxXYZ", 4), 0);
    EXPECT_EQ(lstrlenW(nullptr), 0);
}

}  // namespace
