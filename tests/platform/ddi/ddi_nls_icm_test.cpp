// Code pages and local time as the engine reports them, and colour profiles and
// transforms.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/ddi/ddi_fixture.h"

namespace {

using namespace dditest;

// Checks text conversion, local time and colour management against settings the tests control. The
// code pages come from Profile() and the clock from SetLocalTime, so results don't depend on the
// host. The colour tests build minimal ICC headers in memory with Icc, open them with Open, and
// then create transforms from the profile handles. A profile must be open before a transform can
// be made towards it.
class NlsIcmTest : public EngineTest {};

// room is the output capacity in bytes and must not exceed the 16 of the buffer. The source length
// is also in bytes, two for each UTF-16 unit, and leaves out the terminator. The result holds as
// many bytes as the call reports.
std::string ToAnsi(const std::u16string& s, ULONG room = 16) {
    char out[16] = {};
    ULONG n = 99;
    EngUnicodeToMultiByteN(out, room, &n, const_cast<PWSTR>(s.c_str()), ULONG(s.size() * 2));
    return std::string(out, n);
}

TEST_F(NlsIcmTest, TextConvertsInTheSystemAnsiCodePage) {
    Profile().acp = 1252;
    Profile().oemcp = 850;
    USHORT oem = 0, ansi = 0;
    EngGetCurrentCodePage(&oem, &ansi);
    EXPECT_EQ(ansi, 1252);
    EXPECT_EQ(oem, 850);
    // Code page 1252 has the euro sign as the single byte 0x80. Code page 932 below has no euro
    // sign, so the same character becomes a question mark there.
    EXPECT_EQ(ToAnsi(u"A\u20AC"), "A\x80");
    Profile().acp = 932;
    EngGetCurrentCodePage(&oem, &ansi);
    EXPECT_EQ(ansi, 932);
    EXPECT_EQ(ToAnsi(u"\u20AC"), "?");
    EXPECT_EQ(ToAnsi(u"\u5916\u5B57"), "\x8A\x4F\x8E\x9A");
    // A double-byte character never comes half.
    EXPECT_EQ(ToAnsi(u"\u5916\u5B57", 3), "\x8A\x4F");
}

TEST_F(NlsIcmTest, LocalTimeFollowsTheMachineClock) {
    // SYSTEMTIME puts the day of the week before the day of the month, so 4 is Thursday and 29 is
    // the date.
    SYSTEMTIME st{2024, 2, 4, 29, 13, 5, 59, 250};  // a Thursday
    plattest::SetLocalTime(st);
    ENG_TIME_FIELDS t{};
    EngQueryLocalTime(&t);
    EXPECT_EQ(t.usYear, 2024);
    EXPECT_EQ(t.usMonth, 2);
    EXPECT_EQ(t.usDay, 29);
    EXPECT_EQ(t.usHour, 13);
    EXPECT_EQ(t.usMinute, 5);
    EXPECT_EQ(t.usSecond, 59);
    EXPECT_EQ(t.usMilliseconds, 250);
    EXPECT_EQ(t.usWeekday, 4);
}

// An ICC header: size at 0 (big-endian), "acsp" at 36.
std::vector<BYTE> Icc(uint32_t declared, size_t actual, const char* sig = "acsp") {
    // The declared size and the real length are separate so that a test can make them disagree. A
    // declared 300 is stored as 00 00 01 2C.
    std::vector<BYTE> b(actual, 0);
    if (actual >= 4) b[0] = BYTE(declared >> 24), b[1] = BYTE(declared >> 16), b[2] = BYTE(declared >> 8), b[3] = BYTE(declared);
    if (actual >= 40) std::memcpy(b.data() + 36, sig, 4);
    return b;
}

HPROFILE Open(std::vector<BYTE>& bytes) {
    // The profile is described by the caller's own memory and its real length, against which the
    // size in the header can be checked.
    PROFILE p{PROFILE_MEMBUFFER, bytes.data(), DWORD(bytes.size())};
    return OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
}

TEST_F(NlsIcmTest, OnlyProfilesWithAnIccHeaderOpen) {
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    } bad[] = {
        {"shorter than a header", Icc(100, 100)},
        {"wrong signature", Icc(200, 200, "acsq")},
        {"size beyond the bytes", Icc(300, 200)},
        {"size below a header", Icc(64, 200)},
    };
    for (Case& c : bad) {
        SCOPED_TRACE(c.name);
        // Clearing the error first ensures that the code checked below was set by this attempt and
        // not left by the previous case.
        SetLastError(0);
        EXPECT_EQ(Open(c.bytes), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PROFILE));
    }
    // The profile declares 132 bytes but 140 are supplied: bytes after the declared end are
    // accepted.
    std::vector<BYTE> good = Icc(132, 140);
    HPROFILE profile = Open(good);
    ASSERT_NE(profile, nullptr);
    LOGCOLORSPACEW lcs{};
    lcs.lcsSignature = LCS_SIGNATURE;
    lcs.lcsVersion = 0x400;
    lcs.lcsSize = sizeof lcs;
    lcs.lcsCSType = LCS_sRGB;
    lcs.lcsIntent = LCS_GM_IMAGES;
    HTRANSFORM xf = CreateColorTransformW(&lcs, profile, nullptr, BEST_MODE);
    ASSERT_NE(xf, nullptr);
    EXPECT_TRUE(DeleteColorTransform(xf));
    // The first deletion ends the handle's life, so a second one is refused. Profiles behave the
    // same way below.
    EXPECT_FALSE(DeleteColorTransform(xf));
    EXPECT_TRUE(CloseColorProfile(profile));
    EXPECT_FALSE(CloseColorProfile(profile));
    // A transform needs an open destination profile and a real colour space.
    EXPECT_EQ(CreateColorTransformW(&lcs, profile, nullptr, BEST_MODE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PROFILE));
    lcs.lcsSignature = 0;
    // A newly opened profile is passed so that the zero signature is the one thing left to refuse.
    EXPECT_EQ(CreateColorTransformW(&lcs, Open(good), nullptr, BEST_MODE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_COLORSPACE));
}

TEST_F(NlsIcmTest, ProfileAndTransformCreationCanBeMadeToFail) {
    std::vector<BYTE> good = Icc(128, 128);
    ddikit::FailEngine("OpenColorProfileW");
    EXPECT_EQ(Open(good), nullptr);
    HPROFILE profile = Open(good);
    ASSERT_NE(profile, nullptr);
    LOGCOLORSPACEW lcs{};
    lcs.lcsSignature = LCS_SIGNATURE;
    ddikit::FailEngine("CreateColorTransformW");
    EXPECT_EQ(CreateColorTransformW(&lcs, profile, nullptr, BEST_MODE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    CloseColorProfile(profile);
}

}  // namespace
