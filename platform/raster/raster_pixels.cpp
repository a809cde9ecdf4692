// Pixel formats, colours and the mapping of source to destination values.
#include "platform/raster/raster_internal.h"

namespace plat::raster {

namespace {

bool Indexed(uint32_t format) { return format == kBpp1 || format == kBpp4 || format == kBpp8; }

// The bit fields of a direct format: the model's own, else the format's standard.
void Fields(uint32_t format, const ColourModel& m, uint32_t* r, uint32_t* g, uint32_t* b) {
    if (m.red | m.green | m.blue) {
        *r = m.red, *g = m.green, *b = m.blue;
    } else if (format == kBpp16) {
        *r = 0x7C00, *g = 0x03E0, *b = 0x001F;
    } else {
        *r = 0xFF0000, *g = 0x00FF00, *b = 0x0000FF;
    }
}

int Shift(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }

// A field of a pixel value scaled to 0-255, and back.
uint32_t FieldToByte(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    const uint32_t max = mask >> Shift(mask);
    const uint32_t c = (v & mask) >> Shift(mask);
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
    const size_t bytes = (size_t(width) * size_t(BitsPerPixel(format)) + 7) / 8;
    return (bytes + align - 1) / align * align;
}

uint32_t DecodeColour(uint32_t format, const ColourModel& model, uint32_t value) {
    if (Indexed(format)) {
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
        const uint32_t limit = detail::AllOnes(BitsPerPixel(format)) + 1;
        const uint32_t n = model.count < limit ? model.count : limit;
        uint32_t best = 0;
        long bestDistance = -1;
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t c = model.palette[i];
            const int dr = int((c >> 16) & 0xFF) - r, dg = int((c >> 8) & 0xFF) - g, db = int(c & 0xFF) - b;
            const long d = long(dr) * dr + long(dg) * dg + long(db) * db;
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
    m.count_ = table ? count : 0;
    return m;
}

PixelMap PixelMap::Colours(uint32_t srcFormat, const ColourModel& src, uint32_t dstFormat, const ColourModel& dst) {
    PixelMap m;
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
    m.src_ = src;
    m.dst_ = dst;
    return m;
}

uint32_t PixelMap::operator()(uint32_t value) const {
    switch (kind_) {
        case Kind::Identity: return value;
        case Kind::Table: return value < count_ ? table_[value] : 0;
        case Kind::Lut: return lut_[value & 0xFF];
        case Kind::Colours: break;
    }
    if (haveLast_ && value == lastIn_) return lastOut_;
    lastIn_ = value;
    lastOut_ = EncodeColour(dstFormat_, dst_, DecodeColour(srcFormat_, src_, value));
    haveLast_ = true;
    return lastOut_;
}

uint32_t GetPixel(const Pixels& px, int32_t x, int32_t y) {
    uint32_t v = 0;
    detail::WithFormat(px.format, [&](auto f) { v = detail::Read<f()>(detail::Row(px, y), x); });
    return v;
}

void SetPixel(const Pixels& px, int32_t x, int32_t y, uint32_t value) {
    detail::WithFormat(px.format, [&](auto f) { detail::Write<f()>(detail::Row(px, y), x, value); });
}

}  // namespace plat::raster
