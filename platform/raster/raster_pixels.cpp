// Pixel formats, colours and the mapping of source to destination values.
#include <algorithm>
#include <numeric>

#include "platform/raster/raster_internal.h"

namespace plat::raster {

namespace {

// Pixel values change format by way of a 0x00RRGGBB colour: DecodeColour reads one out of a value,
// EncodeColour finds the value nearest to it, and PixelMap joins the two. The PixelMap factories
// choose the work up front: nothing for equal layouts, a table for indexed sources, a computation
// per value for direct ones. Halftone adds a threshold matrix that DitherFrom hands out row by
// row. Const calls on a map with a direct source update its last-value cache, so one such map must
// not serve two threads at once.
bool Indexed(uint32_t format) { return format == kBpp1 || format == kBpp4 || format == kBpp8; }

// The bit fields of a direct format: the model's own, else the format's standard.
void Fields(uint32_t format, const ColourModel& m, uint32_t* r, uint32_t* g, uint32_t* b) {
    // One non-zero field is enough for the model to supply all three; a field left at 0 then reads
    // as 0 and receives no bits.
    if (m.red | m.green | m.blue) {
        *r = m.red, *g = m.green, *b = m.blue;
    } else if (format == kBpp16) {
        *r = 0x7C00, *g = 0x03E0, *b = 0x001F;
    } else {
        *r = 0xFF0000, *g = 0x00FF00, *b = 0x0000FF;
    }
}

// The test is needed because __builtin_ctz is undefined for 0.
int Shift(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }

// A field of a pixel value scaled to 0-255, and back.
uint32_t FieldToByte(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    const uint32_t max = mask >> Shift(mask);
    const uint32_t c = (v & mask) >> Shift(mask);
    // Adding max / 2 rounds to nearest: field value 16 under mask 0x7C00 (max 31) gives (4080 +
    // 15) / 31 = 132, which ByteToField turns back into 16.
    return max == 255 ? c : (c * 255 + max / 2) / max;
}

uint32_t ByteToField(uint32_t c, uint32_t mask) {
    if (!mask) return 0;
    const uint32_t max = mask >> Shift(mask);
    const uint32_t f = max == 255 ? c : (c * max + 127) / 255;
    return (f << Shift(mask)) & mask;
}

uint32_t Luminance(uint32_t colour) {
    const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    // The weights add up to 1000, so white stays exactly 255; the 500 rounds.
    return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

bool StandardTrueColour(uint32_t format, const ColourModel& m) {
    if (format != kBpp24 && format != kBpp32) return false;
    uint32_t r, g, b;
    Fields(format, m, &r, &g, &b);
    return r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF;
}

}  // namespace

int BitsPerPixel(uint32_t format) {
    switch (format) {
        case kBpp1: return 1;
        case kBpp4: return 4;
        case kBpp8: return 8;
        case kBpp16: return 16;
        case kBpp24: return 24;
        case kBpp32: return 32;
        default: return 0;
    }
}

size_t RowBytes(uint32_t format, int32_t width, size_t align) {
    if (width <= 0 || align == 0) return 0;
    // Ten 1-bit pixels take 2 bytes, which align 4 rounds up to 4. An unknown format has 0 bits
    // and so gives 0.
    const size_t bytes = (size_t(width) * size_t(BitsPerPixel(format)) + 7) / 8;
    return (bytes + align - 1) / align * align;
}

uint32_t DecodeColour(uint32_t format, const ColourModel& model, uint32_t value) {
    if (Indexed(format)) {
        // An index past the palette reads as black, and the entry's high byte is dropped.
        if (model.palette) return value < model.count ? model.palette[value] & 0xFFFFFF : 0;
        const uint32_t top = detail::AllOnes(BitsPerPixel(format));
        const uint32_t g = (value & top) * 255 / top;
        return (g << 16) | (g << 8) | g;
    }
    if (format == kBpp24 && !(model.red | model.green | model.blue)) return value & 0xFFFFFF;
    uint32_t r, g, b;
    Fields(format, model, &r, &g, &b);
    return (FieldToByte(value, r) << 16) | (FieldToByte(value, g) << 8) | FieldToByte(value, b);
}

uint32_t EncodeColour(uint32_t format, const ColourModel& model, uint32_t colour) {
    if (Indexed(format)) {
        if (!model.palette || model.count == 0) {
            const uint32_t top = detail::AllOnes(BitsPerPixel(format));
            return (Luminance(colour) * top + 127) / 255;
        }
        const int r = int((colour >> 16) & 0xFF), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
        // Entries that the pixel's depth cannot address are not searched: a 256-entry palette on a
        // 4-bit format offers its first 16.
        const uint32_t limit = detail::AllOnes(BitsPerPixel(format)) + 1;
        const uint32_t n = model.count < limit ? model.count : limit;
        uint32_t best = 0;
        long bestDistance = -1;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t c = model.palette[i];
            const int dr = int((c >> 16) & 0xFF) - r, dg = int((c >> 8) & 0xFF) - g, db = int(c & 0xFF) - b;
            const long d = long(dr) * dr + long(dg) * dg + long(db) * db;
            // The strict comparison keeps the first of equally near entries; -1 marks that none
            // has been measured yet.
            if (bestDistance < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
                if (d == 0) break;
            }
        }
        return best;
    }
    uint32_t rm, gm, bm;
    Fields(format, model, &rm, &gm, &bm);
    return ByteToField((colour >> 16) & 0xFF, rm) | ByteToField((colour >> 8) & 0xFF, gm) |
           ByteToField(colour & 0xFF, bm);
}

PixelMap PixelMap::Table(const uint32_t* table, uint32_t count) {
    PixelMap m;
    m.kind_ = Kind::Table;
    m.table_ = table;
    // The table is not copied, so it must outlive the map; a null one makes every value 0.
    m.count_ = table ? count : 0;
    return m;
}

PixelMap PixelMap::Colours(uint32_t srcFormat, const ColourModel& src, uint32_t dstFormat, const ColourModel& dst) {
    PixelMap m;
    // Returning the identity map lets the transfers use their plain copy paths.
    if (StandardTrueColour(srcFormat, src) && StandardTrueColour(dstFormat, dst)) return m;
    m.srcFormat_ = srcFormat;
    m.dstFormat_ = dstFormat;
    if (Indexed(srcFormat)) {
        // Every source value is mapped once; no pointer of the caller is kept.
        m.kind_ = Kind::Lut;
        const uint32_t n = detail::AllOnes(BitsPerPixel(srcFormat)) + 1;
        for (uint32_t i = 0; i < n; ++i) m.lut_[i] = EncodeColour(dstFormat, dst, DecodeColour(srcFormat, src, i));
        return m;
    }
    m.kind_ = Kind::Colours;
    // The models are copied but their palettes are not: an indexed destination's palette must
    // outlive the map.
    m.src_ = src;
    m.dst_ = dst;
    return m;
}

namespace {

// The dispersed order of a 16 x 16 matrix: each step halves the grid, the
// finest bits of a position weighing most, so that any level is spread evenly.
uint32_t DispersedRank(uint32_t x, uint32_t y) {
    uint32_t v = 0;
    // Bit 0 of the position ends up highest: (0,0), (1,1), (1,0), (0,1) rank 0, 64, 128, 192, so
    // neighbouring cells light up far apart in level.
    for (int bit = 0; bit < 4; ++bit) v = (v << 2) | ((((x ^ y) >> bit) & 1) << 1) | ((y >> bit) & 1);
    return v;
}

}  // namespace

PixelMap PixelMap::Halftone(uint32_t srcFormat, const ColourModel& src, const ColourModel& dst, int size,
                            int32_t originX, int32_t originY) {
    PixelMap m;
    m.kind_ = Kind::Halftone;
    m.srcFormat_ = srcFormat;
    m.dstFormat_ = kBpp1;
    m.src_ = src;
    m.dst_ = dst;
    // At most 16 x 16 cells fit the 256 entries of the matrix.
    m.size_ = std::clamp(size, 2, 16);
    m.originX_ = originX;
    m.originY_ = originY;
    // The matrix: its cells ranked by the dispersed order; the cell of rank r
    // shows the lighter colour from level (2r + 1) / (2 n) up.
    const uint32_t n = uint32_t(m.size_ * m.size_);
    std::array<uint16_t, 256> cells{};
    std::iota(cells.begin(), cells.begin() + n, uint16_t(0));
    auto rank = [&](uint16_t c) { return DispersedRank(c % uint32_t(m.size_), c / uint32_t(m.size_)); };
    std::sort(cells.begin(), cells.begin() + n, [&](uint16_t a, uint16_t b) { return rank(a) < rank(b); });
    // For size 2 the thresholds are 31, 95, 159 and 223, so level 128 lights two diagonal cells.
    // They stay within 0-254, hence level 0 is solidly dark and 255 solidly light.
    for (uint32_t r = 0; r < n; ++r) m.thresholds_[cells[r]] = uint16_t(((2 * r + 1) * 255) / (2 * n));
    // The two colours of the destination, darker first.
    const uint32_t c0 = DecodeColour(kBpp1, dst, 0), c1 = DecodeColour(kBpp1, dst, 1);
    const bool swap = Luminance(c1) < Luminance(c0);
    m.dark_ = swap ? 1 : 0;
    m.light_ = swap ? 0 : 1;
    m.darkY_ = Luminance(swap ? c1 : c0);
    m.lightY_ = Luminance(swap ? c0 : c1);
    // Needs darkY_ and lightY_ set, and must precede the loop below, whose Level calls read this
    // table.
    for (uint32_t y = 0; y < 256; ++y) m.levelOfY_[y] = uint8_t(m.LevelOfLuminance(y));
    if (Indexed(srcFormat)) {
        const uint32_t count = detail::AllOnes(BitsPerPixel(srcFormat)) + 1;
        for (uint32_t i = 0; i < count; ++i) m.lut_[i] = m.Level(i);
        m.indexed_ = true;
    }
    return m;
}

uint32_t PixelMap::Level(uint32_t value) const { return levelOfY_[Luminance(DecodeColour(srcFormat_, src_, value))]; }

uint32_t PixelMap::LevelOfLuminance(uint32_t y) const {
    // Also keeps the division below from a zero divisor.
    if (lightY_ <= darkY_) return y * 2 > darkY_ + lightY_ ? 255 : 0;  // two equal colours: the nearer
    if (y <= darkY_) return 0;
    if (y >= lightY_) return 255;
    // With luminances 50 and 200, a luminance of 125 gives 75 * 255 / 150 = 127.
    return (y - darkY_) * 255 / (lightY_ - darkY_);
}

uint32_t PixelMap::At(uint32_t value, int32_t x, int32_t y) const {
    if (kind_ != Kind::Halftone) return (*this)(value);
    return DitherFrom(x, y)(value);
}

PixelMap::RowDither PixelMap::DitherFrom(int32_t x, int32_t y) const {
    // The remainder takes the dividend's sign, so -1 with size 4 is moved to cell 3 below; 64 bits
    // keep the subtraction from overflowing.
    const int64_t cx = (int64_t(x) - originX_) % size_, cy = (int64_t(y) - originY_) % size_;
    // The result points into this map, which must outlive it and stay in place.
    return RowDither(this, thresholds_.data() + (cy < 0 ? cy + size_ : cy) * size_, int32_t(cx < 0 ? cx + size_ : cx));
}

uint32_t PixelMap::operator()(uint32_t value) const {
    switch (kind_) {
        case Kind::Identity: return value;
        case Kind::Table: return value < count_ ? table_[value] : 0;
        case Kind::Lut: return lut_[value & 0xFF];
        // Without a position the middle level decides. Level decodes through src_, so even an
        // indexed source's palette must still exist here.
        case Kind::Halftone: return Level(value) > 127 ? light_ : dark_;
        case Kind::Colours: break;
    }
    // Runs of one colour skip a possible palette search. Here the cache holds a pixel value, in
    // Shade a level; a map's kind is fixed, so they never mix.
    if (haveLast_ && value == lastIn_) return lastOut_;
    lastIn_ = value;
    lastOut_ = EncodeColour(dstFormat_, dst_, DecodeColour(srcFormat_, src_, value));
    haveLast_ = true;
    return lastOut_;
}

uint32_t GetPixel(const Pixels& px, int32_t x, int32_t y) {
    // Stays 0 for an unknown format.
    uint32_t v = 0;
    detail::WithFormat(px.format, [&](auto f) { v = detail::Read<f()>(detail::Row(px, y), x); });
    return v;
}

void SetPixel(const Pixels& px, int32_t x, int32_t y, uint32_t value) {
    // Pixels of 1 and 4 bits rewrite their whole byte, keeping the neighbours' bits; an unknown
    // format writes nothing.
    detail::WithFormat(px.format, [&](auto f) { detail::Write<f()>(detail::Row(px, y), x, value); });
}

}  // namespace plat::raster
