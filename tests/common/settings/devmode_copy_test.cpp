// DEVMODE versions (dmSpecVersion), the tolerant and strict copies, caller buffers
// that bound them, and the comparison of private layout versions.
#include <cstring>
#include <vector>

#include "common/settings/settings.h"
#include "tests/common/settings/settings_fixture.h"

namespace {

uint16_t Get16(const BYTE* p) { return uint16_t(p[0] | p[1] << 8); }
void Put16(BYTE* p, uint16_t v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
void Put32(BYTE* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

constexpr uint16_t kDriverVersion = 0x400;

// A DEVMODE of the given sizes in a buffer of exactly dmSize + dmDriverExtra bytes
// (or bufferBytes), every byte a pattern of its offset and seed, header words set.
std::vector<BYTE> MakeDevmode(uint16_t size, uint16_t extra, uint16_t specVersion, uint16_t driverVersion = kDriverVersion,
                              BYTE seed = 0x40, size_t bufferBytes = 0) {
    std::vector<BYTE> dm(bufferBytes ? bufferBytes : size_t(size) + extra);
    for (size_t i = 0; i < dm.size(); ++i) dm[i] = BYTE(i * 7 + seed);
    Put16(dm.data() + 64, specVersion);
    Put16(dm.data() + 66, driverVersion);
    Put16(dm.data() + 68, size);
    Put16(dm.data() + 70, extra);
    return dm;
}

// Header words and block offsets of the driver's own DEVMODE.
void StampDriverHeader(BYTE* dm) {
    Put16(dm + 64, 0x401);
    Put16(dm + 66, kDriverVersion);
    Put16(dm + 68, 220);
    Put16(dm + 70, 1016);
    DmWriteBlockOffsets(dm);
}

std::vector<BYTE> MakeTarget(uint16_t size = 220, uint16_t extra = 1016) {
    std::vector<BYTE> dm = MakeDevmode(size, extra, 0x401, kDriverVersion, 0x11);
    if (size == 220 && extra == 1016) DmWriteBlockOffsets(dm.data());
    return dm;
}

bool BlockOffsetsStamped(const BYTE* dm) {
    return Get16(dm + 361) == 0 && Get16(dm + 363) == 1236 && Get16(dm + 365) == 6500;
}

// Bytes [from, to) of a and b are the same.
bool SameBytes(const BYTE* a, const BYTE* b, size_t from, size_t to) {
    return std::memcmp(a + from, b + from, to - from) == 0;
}

TEST(DevmodeSpecVersionTest, VersionByPublicSize) {
    struct Case {
        uint16_t size, field, expected;
    } cases[] = {
        {188, 0x999, 0x320}, {212, 0x320, 0x400}, {220, 0x320, 0x401},
        {156, 0x320, 0x320}, {300, 0x500, 0x500}, {100, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> dm = MakeDevmode(c.size, 0, c.field);
        EXPECT_EQ(DmGetSpecVersion(dm.data()), c.expected) << c.size;
    }
    EXPECT_EQ(DmGetSpecVersion(nullptr), 0);
}

TEST(DevmodeCopyTest, OldVersionOfAnySizeIsAccepted) {
    std::vector<BYTE> source = MakeDevmode(156, 0, 0x320);
    std::vector<BYTE> target = MakeTarget();
    std::vector<BYTE> before = target;
    EXPECT_EQ(DmCopyDevmode(source.data(), target.data()), 156);
    EXPECT_TRUE(SameBytes(target.data(), source.data(), 0, 64));
    EXPECT_TRUE(SameBytes(target.data(), source.data(), 72, 156));
    EXPECT_TRUE(SameBytes(target.data(), before.data(), 156, target.size()));
    EXPECT_EQ(Get16(target.data() + 64), 0x401);  // the target's own version by its size
    EXPECT_EQ(Get16(target.data() + 68), 220);
    EXPECT_EQ(Get16(target.data() + 70), 1016);
}

TEST(DevmodeCopyTest, PublicSizeOtherThanCurrentIsOnlyForTheStrictCopy) {
    std::vector<BYTE> source = MakeDevmode(212, 1016, 0x400);
    std::vector<BYTE> target = MakeTarget();
    std::vector<BYTE> before = target;
    EXPECT_EQ(DmCopyDevmode(source.data(), target.data()), -1);
    EXPECT_EQ(target, before);

    EXPECT_EQ(DmCopyDevmodeStrict(source.data(), target.data()), 1228);
    EXPECT_TRUE(SameBytes(target.data(), source.data(), 72, 212));
    EXPECT_TRUE(SameBytes(target.data(), before.data(), 212, 220));
    EXPECT_EQ(std::memcmp(target.data() + 220, source.data() + 212, 141), 0);  // up to the block offsets
    EXPECT_EQ(std::memcmp(target.data() + 367, source.data() + 212 + 147, 1016 - 147), 0);
    EXPECT_TRUE(BlockOffsetsStamped(target.data()));
    EXPECT_EQ(Get16(target.data() + 64), 0x401);
    EXPECT_EQ(Get16(target.data() + 68), 220);
}

TEST(DevmodeCopyTest, SmallerTargetTakesWhatFitsAndTellsItsOwnVersion) {
    std::vector<BYTE> source = MakeDevmode(220, 0, 0x401);
    std::vector<BYTE> target = MakeTarget(188, 0);
    EXPECT_EQ(DmCopyDevmode(source.data(), target.data()), 188);
    EXPECT_TRUE(SameBytes(target.data(), source.data(), 72, 188));
    EXPECT_EQ(Get16(target.data() + 64), 0x320);
    EXPECT_EQ(Get16(target.data() + 68), 188);
}

TEST(DevmodeCopyTest, PrivatePartOfOtherLengths) {
    // Longer than the target's: cut to the target's and the block offsets re-stamped.
    std::vector<BYTE> longer = MakeDevmode(220, 2000, 0x401);
    std::vector<BYTE> target = MakeTarget();
    EXPECT_EQ(DmCopyDevmode(longer.data(), target.data()), 1236);
    EXPECT_TRUE(SameBytes(target.data(), longer.data(), 220, 361));
    EXPECT_TRUE(BlockOffsetsStamped(target.data()));
    EXPECT_TRUE(SameBytes(target.data(), longer.data(), 367, 1236));

    // Shorter: only its bytes; the rest and the stored block offsets stay.
    std::vector<BYTE> shorter = MakeDevmode(220, 500, 0x401, kDriverVersion, 0x77);
    target = MakeTarget();
    Put16(target.data() + 363, 4321);
    std::vector<BYTE> before = target;
    EXPECT_EQ(DmCopyDevmode(shorter.data(), target.data()), 720);
    EXPECT_TRUE(SameBytes(target.data(), shorter.data(), 220, 720));
    EXPECT_TRUE(SameBytes(target.data(), before.data(), 720, 1236));
    EXPECT_EQ(Get16(target.data() + 363), Get16(shorter.data() + 363));
}

TEST(DevmodeCopyTest, StrictCopyKeepsThePrivatePartOfAnotherDriverVersion) {
    std::vector<BYTE> source = MakeDevmode(220, 1016, 0x401, kDriverVersion + 1);
    std::vector<BYTE> target = MakeTarget();
    std::vector<BYTE> before = target;
    EXPECT_EQ(DmCopyDevmodeStrict(source.data(), target.data()), -1);
    EXPECT_TRUE(SameBytes(target.data(), source.data(), 72, 220));
    EXPECT_TRUE(SameBytes(target.data(), before.data(), 220, 1236));
    EXPECT_EQ(Get16(target.data() + 66), kDriverVersion);

    // The private part of another size is kept as well; the tolerant copy takes it.
    source = MakeDevmode(220, 1000, 0x401);
    target = before;
    EXPECT_EQ(DmCopyDevmodeStrict(source.data(), target.data()), -1);
    EXPECT_TRUE(SameBytes(target.data(), before.data(), 220, 1236));
    EXPECT_EQ(DmCopyDevmode(source.data(), target.data()), 1220);
}

TEST(DevmodeCopyTest, RefusedWithoutWriting) {
    std::vector<BYTE> good = MakeDevmode(220, 1016, 0x401);
    std::vector<BYTE> target = MakeTarget();
    EXPECT_EQ(DmCopyDevmode(nullptr, target.data()), -1);
    EXPECT_EQ(DmCopyDevmode(good.data(), nullptr), -1);
    EXPECT_EQ(DmCopyDevmodeStrict(nullptr, target.data()), -1);
    EXPECT_EQ(DmCopyDevmodeStrict(good.data(), nullptr), -1);

    // A target of no known version, a source of no known version.
    std::vector<BYTE> unknownTarget = MakeDevmode(200, 1016, 0);
    std::vector<BYTE> before = unknownTarget;
    EXPECT_EQ(DmCopyDevmode(good.data(), unknownTarget.data()), -1);
    EXPECT_EQ(unknownTarget, before);
    std::vector<BYTE> unknownSource = MakeDevmode(200, 1016, 0);
    before = target;
    EXPECT_EQ(DmCopyDevmode(unknownSource.data(), target.data()), -1);
    EXPECT_EQ(target, before);
}

// A caller's DEVMODE lies in a buffer of exactly bufferBytes: a claim beyond it is
// refused before any byte is read or written (the sanitizer build catches a read).
TEST(DevmodeCopyTest, CallerBufferBoundsTheCopy) {
    struct Case {
        const char* what;
        uint16_t size, extra, specVersion;
        size_t buffer;
        int tolerant, strict;
    } cases[] = {
        {"0x320 claiming 0xFFFF public bytes", 0xFFFF, 0, 0x320, 300, -1, -1},
        {"private part beyond the buffer", 220, 1016, 0x401, 1235, -1, -1},
        {"buffer too short for the header words", 220, 0, 0x401, 71, -1, -1},
        {"claims exactly its buffer", 220, 1016, 0x401, 1236, 1236, 1236},
        {"buffer larger than the claim", 156, 100, 0x320, 400, 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> source(c.buffer, 0x5a);
        std::vector<BYTE> full = MakeDevmode(c.size, c.extra, c.specVersion, kDriverVersion, 0x40, 72);
        std::memcpy(source.data(), full.data(), std::min<size_t>(72, c.buffer));
        for (int strict = 0; strict < 2; ++strict) {
            std::vector<BYTE> target = MakeTarget();
            std::vector<BYTE> before = target;
            int got = strict ? DmCopyDevmodeStrict(source.data(), target.data(), DWORD(source.size()))
                             : DmCopyDevmode(source.data(), target.data(), DWORD(source.size()));
            EXPECT_EQ(got, strict ? c.strict : c.tolerant) << "strict " << strict;
            if (got < 0) {
                EXPECT_EQ(target, before);
            }
        }
    }
}

// The public part is read no further than its version defines, whatever dmSize says.
TEST(DevmodeCopyTest, PublicPartReadUpToTheSizeOfItsVersion) {
    std::vector<BYTE> source = MakeDevmode(200, 0, 0x320);
    std::vector<BYTE> target = MakeTarget();
    std::vector<BYTE> before = target;
    EXPECT_EQ(DmCopyDevmode(source.data(), target.data(), DWORD(source.size())), 188);
    EXPECT_TRUE(SameBytes(target.data(), source.data(), 72, 188));
    EXPECT_TRUE(SameBytes(target.data(), before.data(), 188, 1236));
}

TEST(DevmodeVersionTest, CompareLayoutVersions) {
    struct Case {
        DWORD stored, current;
        int expected;
    } cases[] = {
        {322, 322, 0}, {320, 322, 1}, {321, 322, 1}, {300, 322, 1}, {222, 322, 2}, {422, 322, 0},
        {150, 250, 2}, {399, 400, 2}, {0, 322, 2},   {323, 322, 0}, {400, 422, 1}, {0xffffffffu, 322, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DmCompareVersions(c.stored, c.current), c.expected) << c.stored << " " << c.current;
}

TEST(DevmodeVersionTest, PrivateVersionOfADevmode) {
    EXPECT_EQ(DmCheckPrivateVersion(nullptr), -1);
    std::vector<BYTE> dm = MakeDevmode(220, 1016, 0x401);
    struct Case {
        DWORD layout;
        int expected;
    } cases[] = {{320, 1}, {322, 0}, {422, 0}, {222, 2}};
    for (const Case& c : cases) {
        Put32(dm.data() + 357, c.layout);
        EXPECT_EQ(DmCheckPrivateVersion(dm.data()), c.expected) << c.layout;
    }
    // A private part too short to hold the version has none to convert from.
    Put32(dm.data() + 357, 320);
    Put16(dm.data() + 70, 140);
    EXPECT_EQ(DmCheckPrivateVersion(dm.data()), 2);
}

// Every public size with every private length, copied into a context's DEVMODE and
// read back through its items.
class DevmodeIntoContextTest : public settingstest::ContextTest {};

TEST_F(DevmodeIntoContextTest, PublicAndPrivateSizesReadBack) {
    struct Public {
        uint16_t size, specVersion;
    } publics[] = {{156, 0x320}, {212, 0x400}, {220, 0x401}};
    const uint16_t privates[] = {0, 500, 1016, 2000};
    SettingsContext* ctx = Keep();
    ASSERT_NE(ctx, nullptr);
    BYTE* own = DmGetContextDevmode(ctx);
    for (const Public& p : publics) {
        for (uint16_t extra : privates) {
            SCOPED_TRACE(::testing::Message() << p.size << "/" << extra);
            StampDriverHeader(own);
            StgSetItemValue(ctx, 7, 2);
            StgSetItemValue(ctx, 54, 0x1234);
            std::vector<BYTE> before(own, own + 1236);
            // A DEVMODE of this driver: its private part holds the block offsets.
            std::vector<BYTE> source = MakeDevmode(p.size, extra, p.specVersion);
            BYTE* priv = source.data() + p.size;
            if (extra >= 147) {
                Put16(priv + 141, 0);
                Put16(priv + 143, 1236);
                Put16(priv + 145, 6500);
            }
            Put16(source.data() + 76, 1);                     // dmOrientation
            if (extra >= 212) Put16(priv + 210, 0x0507);  // qdmMediaType

            const int publicBytes = p.size;
            const int privateBytes = extra < 1016 ? extra : 1016;
            const bool accepted = p.size == 220 || p.specVersion == 0x320;
            int got = DmCopyDevmode(source.data(), own, DWORD(source.size()));
            ASSERT_EQ(got, accepted ? publicBytes + privateBytes : -1);
            bool privateTaken = accepted;
            if (!accepted) {
                ASSERT_TRUE(std::equal(before.begin(), before.end(), own));
                // The strict copy takes the public part, and the private part only when
                // it is of the current size.
                privateTaken = extra == 1016;
                ASSERT_EQ(DmCopyDevmodeStrict(source.data(), own, DWORD(source.size())),
                          privateTaken ? publicBytes + privateBytes : -1);
            }
            EXPECT_EQ(StgGetItemValue(ctx, 7, nullptr), 1u);
            EXPECT_EQ(Get16(own + 64), 0x401);
            EXPECT_EQ(Get16(own + 68), 220);
            EXPECT_EQ(Get16(own + 70), 1016);
            EXPECT_TRUE(SameBytes(own, source.data(), 72, publicBytes));
            EXPECT_TRUE(SameBytes(own, before.data(), publicBytes, 220));
            if (privateTaken) {
                EXPECT_EQ(std::memcmp(own + 220, priv, privateBytes), 0);
                EXPECT_TRUE(SameBytes(own, before.data(), 220 + privateBytes, 1236));
            } else {
                EXPECT_TRUE(SameBytes(own, before.data(), 220, 1236));
            }
            EXPECT_TRUE(BlockOffsetsStamped(own));
            EXPECT_EQ(StgGetItemValue(ctx, 54, nullptr), privateTaken && extra >= 212 ? 0x0507u : 0x1234u);
            // The item blocks are still addressable after every copy.
            EXPECT_NE(StgGetExtendedBlock(ctx), nullptr);
        }
    }
}

}  // namespace
