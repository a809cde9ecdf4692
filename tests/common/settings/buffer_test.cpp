// The settings buffer, the private DEVMODE header, its tests and field accessors.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/settings/settings.h"
#include "tests/support/testkit.h"

namespace {

uint32_t Get32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(BYTE* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

TEST(SettingsBufferTest, SizesOfTheLayout) {
    EXPECT_EQ(DmGetPublicSize(), 220u);
    EXPECT_EQ(DmGetPrivateSize(), 1016u);
    EXPECT_EQ(DmGetDevmodeSize(), 1236u);
    EXPECT_EQ(StgGetPrinterBlockSize(), 5264u);
    EXPECT_EQ(StgGetExtendedBlockSize(), 4228u);
    EXPECT_EQ(StgGetDriverDevmodeSize(), 10728u);
    EXPECT_EQ(sizeof(SettingsBuffer), 10728u);
}

TEST(SettingsBufferTest, PrivateHeaderBytes) {
    std::vector<BYTE> dm(1236, 0xcc);
    DmWritePrivateHeader(dm.data(), nullptr);
    EXPECT_EQ(std::memcmp(dm.data() + 220, "VDLX", 4), 0);
    EXPECT_EQ(Get32(dm.data() + 224), 0u);           // job-binder mode
    EXPECT_EQ(Get32(dm.data() + 349), 0x76697270u);  // "priv" little-endian
    EXPECT_EQ(std::memcmp(dm.data() + 349, "priv", 4), 0);
    EXPECT_EQ(Get32(dm.data() + 353), 1016u);
    EXPECT_EQ(Get32(dm.data() + 357), 322u);
    EXPECT_EQ(Get16(dm.data() + 361), 0u);
    EXPECT_EQ(Get16(dm.data() + 363), 1236u);
    EXPECT_EQ(Get16(dm.data() + 365), 6500u);
    EXPECT_EQ(dm[228], 0xcc);  // the texts in between are left alone
    EXPECT_EQ(dm[367], 0xcc);
}

void Put16(BYTE* p, uint16_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

// A private part of this driver (model code 147, driver type 0), then changed.
class PrivateTestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dm_.assign(1236, 0);
        Put16(dm_.data() + 68, 220);    // dmSize
        Put16(dm_.data() + 70, 1016);   // dmDriverExtra
        DmWritePrivateHeader(dm_.data(), nullptr);
        dm_[368] = 147;
    }
    std::vector<BYTE> dm_;
};

TEST_F(PrivateTestsTest, WhichPartsBelongToThisDriver) {
    const struct {
        const char* what;
        uint32_t offset, value;  // 32-bit field to change (offset 0: none)
        BYTE machine, driverType;
        BOOL current, sameModel, sameSize;
    } cases[] = {
        {"this driver", 0, 0, 147, 0, TRUE, TRUE, TRUE},
        {"another family", 349, 0x12345678, 147, 0, FALSE, FALSE, FALSE},
        {"private size 1024", 353, 1024, 147, 0, FALSE, TRUE, FALSE},
        {"layout 300", 357, 300, 147, 0, FALSE, TRUE, TRUE},
        {"another model", 0, 0, 148, 0, FALSE, FALSE, FALSE},
        {"driver type 1 on variant 0", 0, 0, 147, 1, FALSE, FALSE, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.offset) Put32(dm_.data() + c.offset, c.value);
        dm_[368] = c.machine;
        dm_[811] = c.driverType;
        EXPECT_EQ(DmIsPrivateCurrent(dm_.data(), 0), c.current);
        EXPECT_EQ(DmIsPrivateSameModel(dm_.data(), 0), c.sameModel);
        EXPECT_EQ(DmIsPrivateSameSize(dm_.data(), 0), c.sameSize);
    }
    EXPECT_FALSE(DmIsPrivateCurrent(nullptr, 0));
    EXPECT_FALSE(DmIsPrivateSameModel(nullptr, 0));
    EXPECT_FALSE(DmIsPrivateSameSize(nullptr, 0));
}

// The tests read only the bytes the DEVMODE says it has (dmSize + dmDriverExtra): a
// field they do not cover reads as not this driver's, even when the bytes behind
// hold it. Each case also runs on a copy of exactly the bytes claimed, where a read
// beyond them is a read beyond the buffer.
TEST_F(PrivateTestsTest, ReadOnlyWhatTheDevmodeHolds) {
    const struct {
        WORD size, extra;
        BOOL all;  // current, same model and same size alike
    } cases[] = {
        {220, 0, FALSE},     // public part only
        {220, 132, FALSE},   // ends one byte inside the family tag
        {220, 148, FALSE},   // ends just before the machine id
        {220, 591, FALSE},   // ends just before the driver type
        {220, 592, TRUE},
        {210, 602, TRUE},    // the same bytes, counted differently
        {0, 0, FALSE},
        {220, 1016, TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " + " + std::to_string(c.extra));
        SetUp();
        Put16(dm_.data() + 68, c.size);
        Put16(dm_.data() + 70, c.extra);
        std::vector<BYTE> exact(dm_.begin(), dm_.begin() + std::max(72, c.size + c.extra));
        for (const BYTE* dm : {static_cast<const BYTE*>(dm_.data()), static_cast<const BYTE*>(exact.data())}) {
            EXPECT_EQ(DmIsPrivateCurrent(dm, 0), c.all);
            EXPECT_EQ(DmIsPrivateSameModel(dm, 0), c.all);
            EXPECT_EQ(DmIsPrivateSameSize(dm, 0), c.all);
        }
    }
}

TEST(DevmodeFieldsTest, NoticeBitsKeepTheRestOfTheWord) {
    std::vector<BYTE> dm(1236, 0);
    Put32(dm.data() + 1020, 0xfffffff0u | 1u);
    DmWriteJobErrorNotify(dm.data(), 2);
    EXPECT_EQ(Get32(dm.data() + 1020), 0xfffffff3u);
    DmWriteJobCompleteNotify(dm.data(), 0);
    EXPECT_EQ(Get32(dm.data() + 1020), 0xfffffff2u);
    DmWriteJobErrorNotify(dm.data(), 1);  // bit 1 of the value, which is 0
    EXPECT_EQ(DmReadSupportFunc2Bits(dm.data()), LONG(0xfffffff0u));
}

TEST(DevmodeFieldsTest, HiddenBitsRoundTripChangesOneBit) {
    std::vector<BYTE> dm(1236, 0);
    Put32(dm.data() + 896, 0x80000001u);
    std::vector<BYTE> before = dm;
    DmWriteHidden2FuncBits(dm.data(), DmReadHidden2FuncBits(dm.data()) | 0x80);
    EXPECT_EQ(Get32(dm.data() + 896), 0x80000081u);
    dm[896] &= BYTE(~0x80);
    EXPECT_TRUE(testkit::BytesEqual(dm.data(), before.data(), dm.size()));
}

TEST(DevmodeFieldsTest, FieldsSitAtTheirOffsetsWithTheirWidths) {
    std::vector<BYTE> dm(1236, 0);
    DmWriteQualityFuncBits(dm.data(), 0x12345);
    EXPECT_EQ(Get16(dm.data() + 576), 0x2345u);
    EXPECT_EQ(dm[578], 0);
    DmWriteFrontFunc(dm.data(), -2);
    EXPECT_EQ(Get32(dm.data() + 852), 0xfffffffeu);
    DmWriteLockPrnMethod(dm.data(), 0x1ff);
    EXPECT_EQ(dm[1178], 0xff);
    EXPECT_EQ(DmReadLockPrnMethod(dm.data()), 0xff);
    const struct {
        void (*write)(void*, LONG);
        LONG (*read)(const void*);
        uint32_t offset;
    } bytes[] = {
        {DmWriteUserDefaultMode, DmReadUserDefaultMode, 1219}, {DmWriteOsKind, DmReadOsKind, 1220},
        {DmWriteFlag1221, DmReadFlag1221, 1221},               {DmWriteFlag1222, DmReadFlag1222, 1222},
        {DmWriteBidiActive, DmReadBidiActive, 1223},           {DmWriteNoPermission, DmReadNoPermission, 1224},
        {DmWriteServedPrinter, DmReadServedPrinter, 1227},     {DmWriteFlag1231, DmReadFlag1231, 1231},
        {DmWriteTerminalServer, DmReadTerminalServer, 1233},   {DmWriteAdministrator, DmReadAdministrator, 1234},
        {DmWriteBidiFunc, DmReadBidiFunc, 1235},
    };
    for (const auto& f : bytes) {
        std::vector<BYTE> copy(1236, 0);
        f.write(copy.data(), 0x105);
        EXPECT_EQ(copy[f.offset], 5) << f.offset;
        EXPECT_EQ(f.read(copy.data()), 5);
        copy[f.offset] = 0;
        EXPECT_TRUE(std::all_of(copy.begin(), copy.end(), [](BYTE b) { return b == 0; })) << f.offset;
    }
    dm[368] = 147;
    dm[811] = 2;
    EXPECT_EQ(DmReadMachineId(dm.data()), 147);
    EXPECT_EQ(DmReadDriverType(dm.data()), 2);
    EXPECT_EQ(DmReadOsKind(nullptr), 0);
}

TEST(FeatureSwitchesTest, FeaturesZeroToFiveAreOn) {
    for (WORD f = 0; f <= 5; ++f) EXPECT_TRUE(StgIsFeatureOn(nullptr, f, 0)) << f;
    EXPECT_FALSE(StgIsFeatureOn(nullptr, 6, 0));
    EXPECT_FALSE(StgIsFeatureOn(nullptr, 0xffff, 0));
    EXPECT_FALSE(StgConstFalse());
    EXPECT_TRUE(StgConstTrue());
}

TEST(MulDivTest, ProductThenTruncatedQuotient) {
    EXPECT_EQ(StgMulDiv(10, 3, 4), 7);
    EXPECT_EQ(StgMulDiv(-10, 3, 4), -7);
    EXPECT_EQ(StgMulDiv(5, 5, 0), -1);
    EXPECT_EQ(StgMulDiv(59530, 1200, 254), 281244);       // device units of the largest user length
    EXPECT_EQ(StgMulDiv(100000, 100000, 100000), 100000);  // the product passes 32 bits
}

}  // namespace
