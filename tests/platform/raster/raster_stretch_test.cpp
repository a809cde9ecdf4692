// Stretching transfers: sampling, mirroring, cropping and clipping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/raster/raster_internal.h"
#include "tests/platform/raster/raster_fixture.h"

namespace {

using namespace rastertest;
using plat::raster::Rect;
using plat::raster::Stretch;

// A source whose pixel value tells where it came from: 16 * y + x + 1.
Bitmap Numbered(uint32_t format, int32_t w, int32_t h, bool topDown) {
    Bitmap bm(format, w, h, topDown);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bm.Set(x, y, uint32_t(16 * y + x + 1));
    return bm;
}

std::vector<uint32_t> Stretched(const Bitmap& src, Rect srcRect, Rect dstRect, int32_t dw, int32_t dh, Rect clip,
                          bool topDown = true) {
    Bitmap dst(src.px().format, dw, dh, topDown);
    Stretch op;
    op.dst = dstRect;
    op.srcRect = srcRect;
    op.src = &src.px();
    EXPECT_TRUE(plat::raster::StretchBlt(dst.px(), op, clip));
    return dst.Values();
}

// Checks a page that op was drawn onto (before: the page as it was) within
// clip: inside the clip and the destination rectangle each pixel is the source
// pixel the sampling formula names on each axis, (2t + 1) * srcLen / (2 * dstLen)
// counted from the far end where the axis mirrors, copied (ROP 0xCCCC) or XORed
// onto the page (0x6666); every other pixel stays as it was.
void ExpectSampled(const Bitmap& src, const Stretch& op, const Rect& clip, const Bitmap& before, const Bitmap& dst) {
    ASSERT_TRUE(op.rop4 == 0xCCCCu || op.rop4 == 0x6666u);
    // The source coordinate that destination coordinate d samples; false outside
    // the destination rectangle.
    auto sample = [](int32_t d, int32_t d0, int32_t d1, int32_t s0, int32_t s1, int32_t* s) {
        const int32_t lo = std::min(d0, d1), len = std::abs(d1 - d0);
        if (d < lo || d >= lo + len) return false;
        int64_t t = d - lo;
        if ((d1 < d0) != (s1 < s0)) t = len - 1 - t;
        *s = std::min(s0, s1) + int32_t((2 * t + 1) * std::abs(s1 - s0) / (2 * int64_t(len)));
        return true;
    };
    for (int32_t y = 0; y < dst.px().height; ++y) {
        for (int32_t x = 0; x < dst.px().width; ++x) {
            uint32_t want = before.At(x, y);
            int32_t sx = 0, sy = 0;
            if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom &&
                sample(x, op.dst.left, op.dst.right, op.srcRect.left, op.srcRect.right, &sx) &&
                sample(y, op.dst.top, op.dst.bottom, op.srcRect.top, op.srcRect.bottom, &sy)) {
                const uint32_t s = src.At(sx, sy);
                want = op.rop4 == 0xCCCCu ? s : s ^ want;
            }
            if (dst.At(x, y) != want) {
                ASSERT_EQ(dst.At(x, y), want) << "pixel " << x << ", " << y;
            }
        }
    }
}

TEST(RasterStretch, AnInvertedDestinationMirrorsTheImage) {
    for (bool topDown : {true, false}) {
        Bitmap src = Numbered(plat::raster::kBpp24, 4, 2, topDown);
        EXPECT_EQ(Stretched(src, Rect{0, 0, 4, 2}, Rect{4, 0, 0, 2}, 4, 2, Rect{0, 0, 4, 2}, !topDown),
                  (std::vector<uint32_t>{4, 3, 2, 1, 20, 19, 18, 17}));
        EXPECT_EQ(Stretched(src, Rect{0, 0, 4, 2}, Rect{0, 2, 4, 0}, 4, 2, Rect{0, 0, 4, 2}),
                  (std::vector<uint32_t>{17, 18, 19, 20, 1, 2, 3, 4}));
        // Both rectangles inverted: no mirror.
        EXPECT_EQ(Stretched(src, Rect{4, 0, 0, 2}, Rect{4, 0, 0, 2}, 4, 2, Rect{0, 0, 4, 2}),
                  (std::vector<uint32_t>{1, 2, 3, 4, 17, 18, 19, 20}));
    }
}

TEST(RasterStretch, NearestNeighbourSamplesPixelCentresInEveryFormat) {
    for (uint32_t format : {plat::raster::kBpp1, plat::raster::kBpp4, plat::raster::kBpp8, plat::raster::kBpp16,
                            plat::raster::kBpp24, plat::raster::kBpp32}) {
        SCOPED_TRACE(format);
        const uint32_t top = format == plat::raster::kBpp1 ? 1 : format == plat::raster::kBpp4 ? 15 : 0xFFFF;
        Bitmap src = Numbered(format, 3, 2, true);
        // 3 x 2 doubled to 6 x 4, and 3 columns shrunk to 2 (centres at 0.75 and 2.25).
        const std::vector<uint32_t> doubled = Stretched(src, Rect{0, 0, 3, 2}, Rect{0, 0, 6, 4}, 6, 4, Rect{0, 0, 6, 4});
        for (int i = 0; i < 24; ++i) {
            const int sourceRow = i / 12, sourceColumn = (i % 6) / 2;  // each pixel twice across and down
            ASSERT_EQ(doubled[size_t(i)], uint32_t(16 * sourceRow + sourceColumn + 1) & top) << i;
        }
        const std::vector<uint32_t> shrunk = Stretched(src, Rect{0, 0, 3, 2}, Rect{0, 0, 2, 2}, 2, 2, Rect{0, 0, 2, 2});
        EXPECT_EQ(shrunk, (std::vector<uint32_t>{1 & top, 3 & top, 17 & top, 19 & top}));
    }
}

TEST(RasterStretch, SourceOutsideTheBitmapAndClippedPixelsAreNotDrawn) {
    Bitmap src = Numbered(plat::raster::kBpp8, 4, 4, false);
    // The source rectangle runs from -2 to 4: the left third samples nothing.
    EXPECT_EQ(Stretched(src, Rect{-2, 0, 4, 1}, Rect{0, 0, 6, 1}, 6, 1, Rect{0, 0, 6, 1}),
              (std::vector<uint32_t>{0, 0, 1, 2, 3, 4}));
    // A part of the source, doubled, with the clip cutting the first and last column.
    EXPECT_EQ(Stretched(src, Rect{1, 1, 3, 2}, Rect{0, 0, 4, 2}, 4, 2, Rect{1, 0, 3, 2}),
              (std::vector<uint32_t>{0, 18, 19, 0, 0, 18, 19, 0}));
}

TEST(RasterStretch, AMaskKeepsTheDestinationWhereItIsZero) {
    Bitmap src = Numbered(plat::raster::kBpp8, 2, 1, true);
    Bitmap mask(plat::raster::kBpp1, 2, 1);
    mask.Set(1, 0, 1);
    Bitmap dst(plat::raster::kBpp8, 4, 1);
    plat::raster::Fill(dst.px(), Rect{0, 0, 4, 1}, 0x77);
    Stretch op;
    op.dst = Rect{0, 0, 4, 1};
    op.srcRect = Rect{0, 0, 2, 1};
    op.src = &src.px();
    op.mask = &mask.px();
    op.rop4 = 0xAACC;
    ASSERT_TRUE(plat::raster::StretchBlt(dst.px(), op, op.dst));
    EXPECT_EQ(dst.Values(), (std::vector<uint32_t>{0x77, 0x77, 2, 2}));
}

}  // namespace

namespace {

// One-bit stretches start at any bit of a destination byte.
TEST(RasterStretch, OneBitStretchesLandAtAnyBitPosition) {
    std::mt19937 rng(5);
    Bitmap src(plat::raster::kBpp1, 13, 1);
    src.Randomise(rng);
    for (int32_t left = 0; left < 8; ++left) {
        for (bool mirror : {false, true}) {
            SCOPED_TRACE(testing::Message() << left << (mirror ? " mirrored" : ""));
            Bitmap dst(plat::raster::kBpp1, 40, 1);
            Stretch op;
            op.dst = mirror ? Rect{left + 26, 0, left, 1} : Rect{left, 0, left + 26, 1};
            op.srcRect = Rect{0, 0, 13, 1};
            op.src = &src.px();
            ASSERT_TRUE(plat::raster::StretchBlt(dst.px(), op, Rect{0, 0, 40, 1}));
            for (int32_t x = 0; x < 40; ++x) {
                uint32_t want = 0;
                if (x >= left && x < left + 26) {
                    const int32_t t = x - left;
                    want = src.At((mirror ? 25 - t : t) / 2, 0);
                }
                ASSERT_EQ(dst.At(x, 0), want) << x;
            }
        }
    }
}

}  // namespace

namespace {

// One-bit stretches by a whole factor (1 to 8, widened a byte at a time), mirrored
// or not, from any source bit, onto any destination bit and clipped on either
// side, against the sampling formula: destination pixel t of the rectangle takes
// source pixel (2t + 1) * srcLen / (2 * dstLen), counted from the far end when
// mirrored. The destination's pixels outside the drawn ones stay as they were.
TEST(RasterStretch, OneBitWholeFactorsMatchTheSamplingFormula) {
    std::mt19937 rng(11);
    Bitmap src(plat::raster::kBpp1, 90, 1);
    src.Randomise(rng);
    for (int32_t k = 1; k <= 8; ++k) {
        for (int32_t srcLeft : {0, 3, 13}) {
            for (int32_t left : {0, 5, 7}) {
                for (bool mirror : {false, true}) {
                    for (int32_t cut : {0, 3}) {
                        SCOPED_TRACE(testing::Message() << "factor " << k << " source " << srcLeft << " at " << left
                                                        << (mirror ? " mirrored" : "") << " cut " << cut);
                        const int32_t srcLen = 9, dstLen = srcLen * k, width = left + dstLen + 9;
                        Bitmap dst(plat::raster::kBpp1, width, 1);
                        dst.Randomise(rng);
                        const Bitmap before = dst;
                        Stretch op;
                        op.dst = mirror ? Rect{left + dstLen, 0, left, 1} : Rect{left, 0, left + dstLen, 1};
                        op.srcRect = Rect{srcLeft, 0, srcLeft + srcLen, 1};
                        op.src = &src.px();
                        const Rect clip{left + cut, 0, left + dstLen - cut, 1};
                        ASSERT_TRUE(plat::raster::StretchBlt(dst.px(), op, clip));
                        ASSERT_NO_FATAL_FAILURE(ExpectSampled(src, op, clip, before, dst));
                    }
                }
            }
        }
    }
}

// Long one-bit rows mirrored one to one and doubled, turned round many bytes at
// a time with AVX2, with SSSE3 and with the baseline code (each as far as the
// machine has the instructions): rows of lengths around the 16- and 32-byte
// steps, from the first or up to the last bit of the source bitmap (so that a
// read outside it shows), onto every bit of a destination byte, clipped or not,
// copied and XORed; against the sampling formula, the pixels around kept.
TEST(RasterStretch, LongMirroredOneBitRowsMatchTheSamplingFormula) {
    using plat::raster::detail::VectorUnits;
    std::mt19937 rng(29);
    for (VectorUnits widest : {VectorUnits::kAvx2, VectorUnits::kSsse3, VectorUnits::kNone}) {
        plat::raster::detail::LimitVectorUnits(widest);
        for (int32_t srcLen : {127, 191, 256, 263, 319, 385, 449, 520, 777}) {
            const int32_t srcWidth = (srcLen + 31) / 32 * 32;
            Bitmap src(plat::raster::kBpp1, srcWidth, 1);
            src.Randomise(rng);
            for (int32_t k : {1, 2}) {
                for (int32_t srcLeft : {0, srcWidth - srcLen}) {
                    for (int32_t left = 0; left < 8; ++left) {
                        for (int32_t cut : {0, 9}) {
                            for (uint32_t rop4 : {0xCCCCu, 0x6666u}) {
                                SCOPED_TRACE(testing::Message()
                                             << "vector units up to level " << int(widest) << " length " << srcLen
                                             << " factor " << k << " source " << srcLeft << " at " << left << " cut "
                                             << cut << " rop " << std::hex << rop4);
                                const int32_t dstLen = srcLen * k, width = left + dstLen + 5;
                                Bitmap dst(plat::raster::kBpp1, width, 1);
                                dst.Randomise(rng);
                                const Bitmap before = dst;
                                Stretch op;
                                op.dst = Rect{left + dstLen, 0, left, 1};
                                op.srcRect = Rect{srcLeft, 0, srcLeft + srcLen, 1};
                                op.src = &src.px();
                                op.rop4 = rop4;
                                const Rect clip{left + cut, 0, left + dstLen - cut, 1};
                                ASSERT_TRUE(plat::raster::StretchBlt(dst.px(), op, clip));
                                ASSERT_NO_FATAL_FAILURE(ExpectSampled(src, op, clip, before, dst));
                            }
                        }
                    }
                }
            }
        }
    }
    plat::raster::detail::LimitVectorUnits(VectorUnits::kAvx2);
}

// Whole-byte pixels copied in the page's own format, mirrored or not, shrunk,
// one to one or stretched, from a run that ends at the source row's last pixel or
// inside the row, against the sampling formula; pixels outside the clip stay.
TEST(RasterStretch, WholeBytePixelsMatchTheSamplingFormula) {
    std::mt19937 rng(5);
    for (uint32_t format : {plat::raster::kBpp8, plat::raster::kBpp16, plat::raster::kBpp24, plat::raster::kBpp32}) {
        Bitmap src(format, 23, 2);
        src.Randomise(rng);
        for (int32_t srcLen : {1, 2, 5, 9, 13}) {
            for (int32_t dstLen : {srcLen, 2 * srcLen, 3 * srcLen + 1, (srcLen + 1) / 2}) {
                for (int32_t srcLeft : {0, 23 - srcLen}) {
                    for (bool mirror : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "format " << format << " " << srcLen << " to " << dstLen
                                                        << " from " << srcLeft << (mirror ? " mirrored" : ""));
                        const int32_t left = 2, width = left + dstLen + 3;
                        Bitmap dst(format, width, 2);
                        dst.Randomise(rng);
                        const Bitmap before = dst;
                        Stretch op;
                        op.dst = mirror ? Rect{left + dstLen, 0, left, 2} : Rect{left, 0, left + dstLen, 2};
                        op.srcRect = Rect{srcLeft, 0, srcLeft + srcLen, 2};
                        op.src = &src.px();
                        const Rect clip{left, 0, left + dstLen - (dstLen > 2 ? 1 : 0), 2};
                        ASSERT_TRUE(plat::raster::StretchBlt(dst.px(), op, clip));
                        ASSERT_NO_FATAL_FAILURE(ExpectSampled(src, op, clip, before, dst));
                    }
                }
            }
        }
    }
}

}  // namespace

namespace {

// Stretches by a whole factor across (1 to 8 destination pixels a source pixel)
// in every format, mirrored or not, with rows taken one to one, doubled and
// mirrored, or repeated unevenly; from the start, the inside or the end of the
// source rows (whose last pixel is the bitmap's last bytes); clipped on every
// side; as a plain copy and as a ROP that reads the page. One-bit rows are long
// enough to be moved a word at a time, and start at every bit of a byte. Each
// pixel is checked against the sampling formula on both axes; pixels outside
// the clip stay as they were.
void ExpectWholeFactorsAcrossToMatchTheSamplingFormula(uint32_t format) {
    struct Rows {
        int32_t srcLen, dstLen;
        bool mirror;
    };
    const Rows rowCases[] = {{3, 3, false}, {3, 6, true}, {2, 7, false}};
    std::mt19937 rng(17);
    const bool bits = format == plat::raster::kBpp1;
    const int32_t srcLen = bits ? 150 : 13, srcWidth = bits ? 160 : 16;
    Bitmap src(format, srcWidth, 4);
    src.Randomise(rng);
    for (int32_t k = 1; k <= 8; ++k) {
        for (int32_t srcLeft : {0, 1, srcWidth - srcLen}) {
            for (int32_t left = 0; left < (bits ? 8 : 2); ++left) {
                for (bool mirror : {false, true}) {
                    for (const Rows& rows : rowCases) {
                        for (int32_t cut : {0, 1, 3}) {
                            for (uint32_t rop4 : {0xCCCCu, 0x6666u}) {
                                SCOPED_TRACE(testing::Message()
                                             << "format " << format << " factor " << k << " source " << srcLeft
                                             << " at " << left << (mirror ? " mirrored" : "") << " rows "
                                             << rows.srcLen << " to " << rows.dstLen
                                             << (rows.mirror ? " mirrored" : "") << " cut " << cut << " rop "
                                             << std::hex << rop4);
                                const int32_t dstLen = srcLen * k, width = left + dstLen + 9;
                                const int32_t height = rows.dstLen + 1;
                                Bitmap dst(format, width, height);
                                dst.Randomise(rng);
                                const Bitmap before = dst;
                                Stretch op;
                                op.dst = mirror ? Rect{left + dstLen, 0, left, rows.dstLen}
                                                : Rect{left, 0, left + dstLen, rows.dstLen};
                                if (rows.mirror) std::swap(op.dst.top, op.dst.bottom);
                                op.srcRect = Rect{srcLeft, 1, srcLeft + srcLen, 1 + rows.srcLen};
                                op.src = &src.px();
                                op.rop4 = rop4;
                                const Rect clip{left + cut, cut > 1 ? 1 : 0, left + dstLen - cut, height};
                                ASSERT_TRUE(plat::raster::StretchBlt(dst.px(), op, clip));
                                ASSERT_NO_FATAL_FAILURE(ExpectSampled(src, op, clip, before, dst));
                            }
                        }
                    }
                }
            }
        }
    }
}

// With AVX2, with SSSE3 and with the baseline code (each as far as the machine
// has the instructions), one format at a time.
using plat::raster::detail::VectorUnits;
class RasterStretchWholeFactors : public testing::TestWithParam<std::tuple<VectorUnits, uint32_t>> {
protected:
    void TearDown() override { plat::raster::detail::LimitVectorUnits(VectorUnits::kAvx2); }
};

TEST_P(RasterStretchWholeFactors, AcrossMatchTheSamplingFormula) {
    const auto [widest, format] = GetParam();
    plat::raster::detail::LimitVectorUnits(widest);
    ExpectWholeFactorsAcrossToMatchTheSamplingFormula(format);
}

// The name of a case: the widest vector units and the bits a pixel ("Avx2_24Bpp").
std::string WholeFactorsCaseName(const testing::TestParamInfo<std::tuple<VectorUnits, uint32_t>>& info) {
    const char* level[] = {"Baseline", "Ssse3", "Avx2"};
    const char* bits[] = {"", "1", "4", "8", "16", "24", "32"};
    return std::string(level[int(std::get<0>(info.param))]) + "_" + bits[std::get<1>(info.param)] + "Bpp";
}

INSTANTIATE_TEST_SUITE_P(
    EveryLevelAndFormat, RasterStretchWholeFactors,
    testing::Combine(testing::Values(VectorUnits::kAvx2, VectorUnits::kSsse3, VectorUnits::kNone),
                     testing::Values(plat::raster::kBpp1, plat::raster::kBpp4, plat::raster::kBpp8,
                                     plat::raster::kBpp16, plat::raster::kBpp24, plat::raster::kBpp32)),
    WholeFactorsCaseName);

}  // namespace

namespace {

// A stretch from a bitmap onto itself reads each source row before it writes
// the row: rows mirrored onto themselves, and rows doubled downwards over the
// rows they come from.
TEST(RasterStretch, AStretchWithinOneBitmapReadsEachRowBeforeWritingIt) {
    std::mt19937 rng(23);
    for (uint32_t format : {plat::raster::kBpp1, plat::raster::kBpp24}) {
        SCOPED_TRACE(format);
        const int32_t width = 70;
        Bitmap bm(format, width, 4);
        bm.Randomise(rng);
        const Bitmap before = bm;
        Stretch op;
        op.dst = Rect{width, 0, 0, 2};
        op.srcRect = Rect{0, 0, width, 2};
        op.src = &bm.px();
        ASSERT_TRUE(plat::raster::StretchBlt(bm.px(), op, Rect{0, 0, width, 4}));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < width; ++x) ASSERT_EQ(bm.At(x, y), before.At(width - 1 - x, y)) << x << ", " << y;
        // Row 2 doubled onto rows 2 and 3, and across from its first half.
        op.dst = Rect{0, 2, width, 4};
        op.srcRect = Rect{0, 2, width / 2, 3};
        ASSERT_TRUE(plat::raster::StretchBlt(bm.px(), op, Rect{0, 0, width, 4}));
        for (int32_t y = 2; y < 4; ++y)
            for (int32_t x = 0; x < width; ++x) ASSERT_EQ(bm.At(x, y), before.At(x / 2, 2)) << x << ", " << y;
    }
}

}  // namespace
