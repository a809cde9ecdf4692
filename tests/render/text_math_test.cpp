// The integer trigonometry of rotated text, the device's multibyte text, and
// the font queries of a module without resident fonts.
#include <cmath>
#include <string>

#include "render/gr_text.h"
#include "tests/render/pdev_fixture.h"

namespace {

// The cases near an axis pin down the rounding. (100, 1) is 0.57 degrees and gives 1, yet (1, 100)
// is 89.43 degrees and gives 90, so an answer need not be the nearest whole degree. The negative x
// axis counts as 180, not -180.
TEST(TextMath, AnglesAreAtan2InWholeDegrees) {
    struct Case {
        int32_t x, y, degrees;
    } cases[] = {
        {100, 100, 45}, {0, -5, -90}, {-3, 0, 180}, {100, 1, 1}, {5, 0, 0},   {0, 7, 90},
        {-100, 100, 135}, {100, -100, -45}, {-100, -100, -135}, {1, 100, 90}, {-100, -1, -179},
        {0x10005, 0, 0},  // taken as 16-bit: x = 5
    };
    for (const Case& c : cases) EXPECT_EQ(GrAngleDegrees(c.x, c.y), c.degrees) << c.x << "," << c.y;
    // Against atan2 over a spread of directions, within the table's rounding.
    for (int deg = -179; deg <= 180; deg += 7) {
        const double rad = deg * std::acos(-1.0) / 180;
        // The radius of 30000 keeps both coordinates inside the signed 16-bit range in which
        // GrAngleDegrees takes them.
        const int32_t x = int32_t(std::lround(30000 * std::cos(rad))), y = int32_t(std::lround(30000 * std::sin(rad)));
        EXPECT_NEAR(GrAngleDegrees(x, y), deg, 1) << deg;
    }
    // Negating -32768 does not fit in 16 signed bits, so this input would upset code that folds
    // quadrants by changing the sign.
    EXPECT_EQ(GrAngleDegrees(-32768, 5), 180) << "the most negative 16-bit value still gives an angle";
}

// Results are fractions of 16384, which stands for 1.0, cut toward zero rather than rounded: the
// cosine of 30 is 14188.96 and gives 14188, the sine of 200 is -5603.66 and gives -5603.
TEST(TextMath, SineAndCosineOfWholeDegrees) {
    EXPECT_EQ(GrSin16384(21), 5871);
    struct Case {
        uint32_t degrees;
        int32_t sin, cos;
    } cases[] = {
        {0, 0, 16384}, {90, 16384, 0}, {180, 0, -16384}, {270, -16384, 0}, {360, 0, 16384}, {30, 8192, 14188},
        {200, -5603, -15395},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GrSin16384(c.degrees), c.sin) << c.degrees;
        EXPECT_EQ(GrCos16384(c.degrees), c.cos) << c.degrees;
    }
}

TEST(TextMath, HypotenuseRoundsUp) {
    EXPECT_EQ(GrHypot(3, 4), 5);
    EXPECT_EQ(GrHypot(1, 1), 2);
    EXPECT_EQ(GrHypot(0, -7), 7);
    EXPECT_EQ(GrHypot(-9, 0), 9);
    EXPECT_EQ(GrHypot(-3, -4), 5);
    EXPECT_EQ(GrHypot(10, 1), 11) << "sqrt(101) rounds up";
    // The squares add up to 2,500,000,000, more than a signed 32-bit sum can hold.
    EXPECT_EQ(GrHypot(30000, 40000), 50000);
}

class DeviceText : public testkit::RootTest {};

// The result is cut to the count the conversion returns and does not rely on a terminator. Room
// must not exceed the 64 bytes of the local buffer.
std::string Convert(const std::u16string& s, uint32_t room = 64, uint32_t mode = kGrToDeviceText) {
    char out[64];
    // The source length is passed in bytes, two for each UTF-16 unit, while the room is that of
    // the output.
    const uint32_t n = GrUnicodeToCodePage(out, room, s.data(), uint32_t(s.size() * 2), mode);
    return std::string(out, n);
}

TEST_F(DeviceText, SingleBytesTheRowTableAndTheEngineConversion) {
    Profile().acp = 1252;
    EXPECT_EQ(Convert(u"A\u20AC"), "A\x80") << "the euro sign through the engine under 1252";
    EXPECT_EQ(Convert(u"\u0080"), "\x80") << "the only row entry that is not a lead byte";
    EXPECT_EQ(Convert(u"\u00E9"), "\xE9") << "0xA0-0xFF through the engine";
    EXPECT_EQ(Convert(u"\u2122"), "\x99") << "lead-byte rows go through the engine too";
    EXPECT_EQ(Convert(u"Report"), "Report");
    EXPECT_EQ(Convert(u"xyz", 64, 0), "") << "only the device-text mode converts";
    // Changing the code page within one test shows that U+0080 gives the same byte under 1252 and
    // 932.
    Profile().acp = 932;
    EXPECT_EQ(Convert(u"\u0080"), "\x80");
    EXPECT_EQ(Convert(u"a\u5916\u5B57"), "a\x8A\x4F\x8E\x9A");
    // Four bytes of room take the letter and one pair, three bytes in total. The second pair would
    // need a fifth byte, so the last one stays unused.
    EXPECT_EQ(Convert(u"a\u5916\u5B57", 4), "a\x8A\x4F") << "a double-byte character is never cut";
    EXPECT_EQ(Convert(u"ab", 1), "a");
}

class FontQueries : public rtest::PdevTest {};

TEST_F(FontQueries, AModuleWithoutResidentFontsAnswersForNone) {
    Enabled e = Enable();
    ASSERT_NE(e.pdev, nullptr);
    auto dh = static_cast<DHPDEV>(e.pdev);
    // The 55 is a marker: finding 0 afterwards proves that the call wrote the id.
    ULONG_PTR id = 55;
    SetLastError(0);
    EXPECT_EQ(Fn<PFN_DrvQueryFont>(INDEX_DrvQueryFont)(dh, 0, 1, &id), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(id, 0u);

    auto tree = Fn<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
    id = 55;
    auto* pairs = static_cast<const FD_KERNINGPAIR*>(tree(dh, 0, 1, QFT_KERNPAIRS, &id));
    // An empty kerning list is not a null pointer but an array holding just its all-zero closing
    // entry.
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[0].wcFirst, 0);
    EXPECT_EQ(pairs[0].wcSecond, 0);
    EXPECT_EQ(pairs[0].fwdKern, 0);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(tree(dh, 0, 1, QFT_GLYPHSET, &id), nullptr);
    SetLastError(0);
    EXPECT_EQ(tree(dh, 0, 1, 1, &id), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    SetLastError(0);
    EXPECT_EQ(ULONG(Fn<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData)(dh, nullptr, 0, 0, nullptr, nullptr, 0)),
              FD_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    auto widths = Fn<PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths);
    // With a count of 0 there is nothing to write, so null arrays are accepted. The same call with
    // a count of 2 has to fail.
    EXPECT_TRUE(widths(dh, nullptr, QAW_GETWIDTHS, nullptr, nullptr, 0));
    EXPECT_TRUE(widths(dh, nullptr, QAW_GETEASYWIDTHS, nullptr, nullptr, 0));
    SetLastError(0);
    EXPECT_FALSE(widths(dh, nullptr, QAW_GETWIDTHS, nullptr, nullptr, 2));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(widths(dh, nullptr, 2, nullptr, nullptr, 0));

    auto mode = Fn<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode);
    EXPECT_EQ(mode(dh, nullptr), ULONG(FO_GLYPHBITS));
    // A zeroed Pdev gives a handle that is not null but is still refused. The width query below
    // succeeded with the real handle, so the handle alone makes the difference.
    Pdev bad{};
    SetLastError(0);
    EXPECT_EQ(mode(static_cast<DHPDEV>(&bad), nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(widths(static_cast<DHPDEV>(&bad), nullptr, QAW_GETWIDTHS, nullptr, nullptr, 0));
}

}  // namespace
