// Bitmaps of any format and row direction for the raster core's tests, and a
// per-pixel model of the raster operations to check the core against.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "platform/raster.h"

namespace rastertest {

using plat::raster::Pixels;

// A bitmap with its own storage, rows padded to 4 bytes.
class Bitmap {
public:
    Bitmap(uint32_t format, int32_t width, int32_t height, bool topDown = true) {
        const size_t stride = plat::raster::RowBytes(format, width);
        bytes_.assign(stride * size_t(height), 0);
        px_.format = format;
        px_.width = width;
        px_.height = height;
        px_.delta = topDown ? ptrdiff_t(stride) : -ptrdiff_t(stride);
        px_.scan0 = topDown ? bytes_.data() : bytes_.data() + stride * size_t(height - 1);
    }
    // A copy has its own pixels.
    Bitmap(const Bitmap& o) : bytes_(o.bytes_), px_(o.px_) {
        px_.scan0 = bytes_.data() + (o.px_.scan0 - o.bytes_.data());
    }
    Bitmap& operator=(const Bitmap&) = delete;
    const Pixels& px() const { return px_; }
    uint32_t At(int32_t x, int32_t y) const { return plat::raster::GetPixel(px_, x, y); }
    void Set(int32_t x, int32_t y, uint32_t v) { plat::raster::SetPixel(px_, x, y, v); }
    std::vector<uint8_t>& bytes() { return bytes_; }
    // Every pixel random within the format's depth.
    void Randomise(std::mt19937& rng) {
        const int bpp = plat::raster::BitsPerPixel(px_.format);
        const uint32_t top = bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
        for (int32_t y = 0; y < px_.height; ++y)
            for (int32_t x = 0; x < px_.width; ++x) Set(x, y, uint32_t(rng()) & top);
    }
    std::vector<uint32_t> Values() const {
        std::vector<uint32_t> v;
        for (int32_t y = 0; y < px_.height; ++y)
            for (int32_t x = 0; x < px_.width; ++x) v.push_back(At(x, y));
        return v;
    }

private:
    std::vector<uint8_t> bytes_;
    Pixels px_;
};

// A ROP3 applied bit by bit to pixel values of `bits` bits.
inline uint32_t ModelRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d, int bits) {
    uint32_t r = 0;
    for (int b = 0; b < bits; ++b) {
        const int index = int(((p >> b) & 1) * 4 + ((s >> b) & 1) * 2 + ((d >> b) & 1));
        r |= uint32_t((rop >> index) & 1) << b;
    }
    return r;
}

}  // namespace rastertest
