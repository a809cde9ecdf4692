// The bulk capability block as an outside program builds, reads and frees it through
// the loaded module: its layout, its agreement with the single capability queries,
// the fields it leaves 0, and its memory.
#include <map>
#include <vector>

#include "tests/settingsapi/caps_fixture.h"

namespace {

using apitest::DriverApi;

constexpr DWORD kBuild = 0x80000001, kFree = 0x80000002;

uint32_t U32(const BYTE* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }
const BYTE* Pointer(const BYTE* at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t(at[i]) << (8 * i);
    return reinterpret_cast<const BYTE*>(uintptr_t(v));
}

// The module loaded as an outside program loads it, with the UI module that names
// the options.
class BulkBlockTest : public apitest::CapsTest {
protected:
    void TearDown() override {
        plattest::FailAllocationAfter(0);
        CapsTest::TearDown();
    }
    // A handle of the demo printer at the level whose first build is done and freed:
    // what it compiles and caches stays out of the counts of later builds.
    DWORD WarmHandle(LONG level) {
        const DWORD h = EnableAt("P1", level);
        EXPECT_NE(h, 0u);
        if (!h) return 0;
        const BYTE* first = Build(h);
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(api_.GetCaps(h, kFree, const_cast<BYTE*>(first)), 1);
        return h;
    }
    // The block a handle builds; null when the build answers 0.
    const BYTE* Build(DWORD h) {
        const LONG answer = api_.GetCaps(h, kBuild, nullptr);
        // The 32-bit answer is the whole address, never a negative one.
        EXPECT_GE(answer, 0);
        return reinterpret_cast<const BYTE*>(uintptr_t(DWORD(answer)));
    }
    // Every field of the block against the single queries of the handle: a field the
    // block leaves out (`asked` false) is 0.
    void ExpectAgreement(DWORD h, const BYTE* block, LONG level) {
        int count = 0;
        const ApiCapsBlockField* fields = TblApiCapsBlockFields(&count);
        const LONG setSize = api_.GetCaps(h, 0, nullptr);
        ASSERT_EQ(setSize, level < 6 ? 32 : 64);
        std::vector<BYTE> set(static_cast<size_t>(setSize), 0);
        ASSERT_EQ(api_.GetCaps(h, 0, set.data()), setSize);
        const BYTE* blockSet = Pointer(block);
        ASSERT_NE(blockSet, nullptr);
        EXPECT_EQ(std::vector<BYTE>(blockSet, blockSet + setSize), set);
        std::map<uint32_t, LONG> answers;
        for (int i = 1; i < count; ++i) {
            const ApiCapsBlockField& f = fields[i];
            SCOPED_TRACE(f.cap);
            const bool asked = level >= f.level &&
                               (!f.status || (set[(f.status - 1) / 8] & (0x80 >> ((f.status - 1) % 8)))) &&
                               (!f.needs || answers[f.needs] != 0);
            const BYTE* at = block + f.offset;
            if (f.kind == kCapsBlockArray) {
                // The size, then the fill; a failing answer is the count, with no array.
                const LONG n = asked ? api_.GetCaps(h, f.cap, nullptr) : 0;
                answers[f.cap] = n;
                std::vector<BYTE> single(n > 0 ? size_t(n) * f.element : 0, 0);
                const LONG m = n > 0 ? api_.GetCaps(h, f.cap, single.data()) : n;
                EXPECT_EQ(LONG(U32(at)), m);
                if (m < 1) {
                    EXPECT_EQ(Pointer(block + f.pointer), nullptr);
                    continue;
                }
                ASSERT_EQ(m, n);
                const BYTE* array = Pointer(block + f.pointer);
                ASSERT_NE(array, nullptr);
                if (f.element > 8) {
                    // Name slots: the texts, up to their terminators.
                    for (LONG k = 0; k < n; ++k) {
                        EXPECT_STREQ(reinterpret_cast<const char*>(array + size_t(k) * f.element),
                                     reinterpret_cast<const char*>(single.data() + size_t(k) * f.element))
                            << k;
                    }
                } else {
                    EXPECT_EQ(std::vector<BYTE>(array, array + single.size()), single);
                }
            } else if (f.kind == kCapsBlockI32) {
                const LONG answer = asked ? api_.GetCaps(h, f.cap, nullptr) : 0;
                answers[f.cap] = answer;
                EXPECT_EQ(LONG(U32(at)), answer);
            } else {
                const size_t size = f.kind == kCapsBlockPair16 ? 4 : 8;
                BYTE pair[8] = {};
                answers[f.cap] = asked ? api_.GetCaps(h, f.cap, pair) : 0;
                EXPECT_EQ(std::vector<BYTE>(at, at + size), std::vector<BYTE>(pair, pair + size));
            }
        }
    }
    // The bytes of one field.
    static std::vector<BYTE> Field(const BYTE* block, uint32_t cap) {
        int count = 0;
        const ApiCapsBlockField* fields = TblApiCapsBlockFields(&count);
        for (int i = 0; i < count; ++i) {
            if (fields[i].cap != cap) continue;
            const uint32_t size = fields[i].kind == kCapsBlockArray ? fields[i].pointer + 8 - fields[i].offset
                                  : fields[i].kind == kCapsBlockI32 || fields[i].kind == kCapsBlockPair16 ? 4
                                                                                                           : 8;
            return std::vector<BYTE>(block + fields[i].offset, block + fields[i].offset + size);
        }
        ADD_FAILURE() << "no field of " << cap;
        return {};
    }
};

// The demo printer's block agrees, capability by capability, with the single queries,
// and freeing it once gives back every block it holds.
TEST_F(BulkBlockTest, BlockAgreesWithTheSingleQueries) {
    DriverApi& api = LoadModule();
    const DWORD h = WarmHandle(16);
    ASSERT_NE(h, 0u);
    const long heap = plattest::LiveHeapBlocks(), regions = plattest::LiveVirtualRegions();
    const BYTE* block = Build(h);
    ASSERT_NE(block, nullptr);
    EXPECT_LT(uintptr_t(block) + kApiCapsBlockSize, uintptr_t(0x80000000));
    EXPECT_EQ(plattest::LiveVirtualRegions(), regions + 1);
    ExpectAgreement(h, block, 16);
    // The demo's trays (the finisher's among them), with their names, and a flag.
    EXPECT_EQ(U32(block + 72), 5u);
    EXPECT_EQ(U32(block + 8), 1u);
    // The output paper follows the paper list as an identity: each of its values has a
    // name.
    EXPECT_GT(LONG(U32(block + 168)), 0);
    EXPECT_EQ(U32(block + 184), U32(block + 168));
    EXPECT_NE(Pointer(block + 192), nullptr);
    EXPECT_EQ(api.GetCaps(h, kFree, const_cast<BYTE*>(block)), 1);
    EXPECT_EQ(plattest::LiveHeapBlocks(), heap);
    EXPECT_EQ(plattest::LiveVirtualRegions(), regions);
    api.Disable(h);
    // Handles of the levels between ask what their levels offer.
    for (LONG level : {6, 10, 14}) {
        SCOPED_TRACE(level);
        const DWORD at = EnableAt("P1", level);
        ASSERT_NE(at, 0u);
        const BYTE* lower = Build(at);
        ASSERT_NE(lower, nullptr);
        ExpectAgreement(at, lower, level);
        EXPECT_EQ(api.GetCaps(at, kFree, const_cast<BYTE*>(lower)), 1);
        api.Disable(at);
    }
}

// At level 3 the set is 32 bytes and the block holds the capabilities up to 56 only.
TEST_F(BulkBlockTest, LevelThreeBlockStopsAtItsLimit) {
    DriverApi& api = LoadModule();
    const DWORD h = EnableAt("P1", 3);
    ASSERT_NE(h, 0u);
    const BYTE* block = Build(h);
    ASSERT_NE(block, nullptr);
    ExpectAgreement(h, block, 3);
    int count = 0;
    const ApiCapsBlockField* fields = TblApiCapsBlockFields(&count);
    for (int i = 1; i < count; ++i) {
        if (fields[i].cap <= 56) continue;
        const std::vector<BYTE> field = Field(block, fields[i].cap);
        EXPECT_EQ(field, std::vector<BYTE>(field.size(), 0)) << fields[i].cap;
    }
    EXPECT_EQ(api.GetCaps(h, kFree, const_cast<BYTE*>(block)), 1);
    api.Disable(h);
}

// A block stays when its handle closes, and any non-zero handle frees it; freeing it
// again, or a block the module did not build, frees nothing.
TEST_F(BulkBlockTest, FreeingIsOnceAndNeedsOnlyAHandleValue) {
    DriverApi& api = LoadModule();
    const DWORD h = WarmHandle(16);
    ASSERT_NE(h, 0u);
    const long heap = plattest::LiveHeapBlocks(), regions = plattest::LiveVirtualRegions();
    BYTE* block = const_cast<BYTE*>(Build(h));
    ASSERT_NE(block, nullptr);
    const std::vector<BYTE> trays = Field(block, 6);
    // What the handle itself held goes with it.
    const long withHandle = plattest::LiveHeapBlocks();
    api.Disable(h);
    const long handleBlocks = withHandle - plattest::LiveHeapBlocks();
    EXPECT_EQ(Field(block, 6), trays);
    EXPECT_EQ(api.GetCaps(0, kFree, block), -1);
    EXPECT_EQ(api.GetCaps(h, kFree, nullptr), 1);
    // Not a block of the module: nothing happens.
    BYTE other[kApiCapsBlockSize] = {};
    EXPECT_EQ(api.GetCaps(h, kFree, other), 1);
    EXPECT_EQ(plattest::LiveVirtualRegions(), regions + 1);
    // A caller that changed the block's pointers frees only what the module gave it.
    memset(block + 16, 0, 8);
    EXPECT_EQ(api.GetCaps(h, kFree, block), 1);
    EXPECT_EQ(plattest::LiveHeapBlocks(), heap - handleBlocks);
    EXPECT_EQ(plattest::LiveVirtualRegions(), regions);
    EXPECT_EQ(api.GetCaps(h, kFree, block), 1);
    EXPECT_EQ(plattest::LiveHeapBlocks(), heap - handleBlocks);
}

// Every allocation of a build that fails, one at a time: either the build copes or it
// answers 0 with error 100, and nothing is left behind.
TEST_F(BulkBlockTest, FailedAllocationsLeaveNothingBehind) {
    DriverApi& api = LoadModule();
    const DWORD h = WarmHandle(16);
    ASSERT_NE(h, 0u);
    const long heap = plattest::LiveHeapBlocks(), regions = plattest::LiveVirtualRegions();
    int failed = 0, built = 0;
    for (int nth = 1; nth <= 120; ++nth) {
        SCOPED_TRACE(nth);
        plattest::FailAllocationAfter(nth);
        const LONG answer = api.GetCaps(h, kBuild, nullptr);
        plattest::FailAllocationAfter(0);
        if (answer == 0) {
            ++failed;
            EXPECT_EQ(api.GetLastError(h), 100);
        } else {
            ++built;
            EXPECT_EQ(api.GetCaps(h, kFree, reinterpret_cast<void*>(uintptr_t(DWORD(answer)))), 1);
        }
        EXPECT_EQ(plattest::LiveHeapBlocks(), heap);
        EXPECT_EQ(plattest::LiveVirtualRegions(), regions);
    }
    EXPECT_GT(failed, 0);
    EXPECT_GT(built, 0) << "no build outlasted its allocations";
    api.Disable(h);
}

// The gates of the block, in the module's own process: a status whose bit is clear
// leaves the fields of its capabilities 0 although they answer, and the shift ranges
// are left out while capability 34 answers 0, although they answer -1.
class BulkBlockGateTest : public apitest::CapsTest {
protected:
    void TearDown() override {
        if (StatusRecord* r = ApiFindStatusRecord(kPaperStatus)) r->on = 1;
        ApiBuildSupportedSets();
        CapsTest::TearDown();
    }
    const BYTE* BuildBlock() {
        const LONG answer = ApiCapsBuildBlock(ctx_, kBuild, nullptr);
        return reinterpret_cast<const BYTE*>(uintptr_t(DWORD(answer)));
    }
    static constexpr long kPaperStatus = 7;
    static constexpr long kOutPaperNames = 16;
};

TEST_F(BulkBlockGateTest, ClearStatusBitAndDependentGroupLeaveFieldsZero) {
    // A printer without a binding-margin shift.
    OpenWith("", {"QDV_qdmShiftMarginX", "QDV_qdmShiftMarginY"});
    // The paper status off: capabilities 10-14 still answer.
    StatusRecord* paper = ApiFindStatusRecord(kPaperStatus);
    ASSERT_NE(paper, nullptr);
    paper->on = 0;
    ApiBuildSupportedSets();
    ASSERT_FALSE(ApiIsSupported(1, kPaperStatus));
    ASSERT_GT(ApiGetCaps(ctx_, 10, nullptr), 0);
    ASSERT_NE(ApiGetCaps(ctx_, 13, nullptr), 0);
    const BYTE* block = BuildBlock();
    ASSERT_NE(block, nullptr);
    // Capabilities 10, 11, 12 (count and pointer), 13, 14, 124 and 125.
    for (auto [offset, size] : {std::pair{112, 16}, {128, 16}, {144, 16}, {160, 8}, {1112, 16}}) {
        EXPECT_EQ(std::vector<BYTE>(block + offset, block + offset + size), std::vector<BYTE>(size_t(size), 0))
            << offset;
    }
    // The trays of status 4 are there (the finisher's among them).
    EXPECT_EQ(U32(block + 72), 5u);
    // Without a binding-margin shift 35-38 answer -1 but are not asked.
    ASSERT_EQ(ApiGetCaps(ctx_, 34, nullptr), 0);
    ASSERT_EQ(ApiGetCaps(ctx_, 35, nullptr), -1);
    EXPECT_EQ(std::vector<BYTE>(block + 308, block + 324), std::vector<BYTE>(16, 0));
    EXPECT_EQ(ApiCapsFreeBlock(ctx_, kFree, const_cast<BYTE*>(block)), 1);
}

// An array capability that answers a size below 0, or a fill below 1, fails the whole
// build: nothing is returned, error 100, and every block it took is given back.
TEST_F(BulkBlockGateTest, AFailedArrayFailsTheWholeBuild) {
    OpenWith();
    CapsRecord* names = ApiFindCapsRecord(kOutPaperNames);
    ASSERT_NE(names, nullptr);
    const CapsHandler own = names->handler;
    // A first build caches what the handle compiles, out of the counts below.
    const BYTE* first = BuildBlock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ApiCapsFreeBlock(ctx_, kFree, const_cast<BYTE*>(first)), 1);
    const struct {
        const char* what;
        CapsHandler handler;
        bool builds;
    } cases[] = {
        {"size -1", [](SettingsContext*, DWORD, void*) -> LONG { return -1; }, false},
        {"fill -1", [](SettingsContext*, DWORD, void* buffer) -> LONG { return buffer ? -1 : 2; }, false},
        {"fill 0", [](SettingsContext*, DWORD, void* buffer) -> LONG { return buffer ? 0 : 2; }, false},
        {"size 0", [](SettingsContext*, DWORD, void*) -> LONG { return 0; }, true},
        {"the capability's own answers", own, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        names->handler = c.handler;
        const long heap = plattest::LiveHeapBlocks(), regions = plattest::LiveVirtualRegions();
        ApiSetLastError(ctx_, 0);
        const BYTE* block = BuildBlock();
        names->handler = own;
        if (!c.builds) {
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(ApiGetLastError(ctx_), 100);
            EXPECT_EQ(plattest::LiveHeapBlocks(), heap);
            EXPECT_EQ(plattest::LiveVirtualRegions(), regions);
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Pointer(block + 192) == nullptr, U32(block + 184) == 0);
        EXPECT_EQ(ApiCapsFreeBlock(ctx_, kFree, const_cast<BYTE*>(block)), 1);
    }
}

}  // namespace
