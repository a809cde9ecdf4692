// Pixel operations on plain bitmaps, shared by the graphics engine and GDI:
// pixel formats of 1, 4, 8, 16, 24 and 32 bits in either row direction,
// conversion between them, the three-operand raster operations (ROP3) and the
// masked four-operand form (ROP4), nearest-neighbour stretching with cropping
// and mirroring, and fills. Nothing here allocates objects of the caller or
// knows handles; callers describe their pixels with `Pixels`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Exported (a visibility pragma rather than a namespace attribute, which clang
// does not carry over to the definitions in the sources).
#pragma GCC visibility push(default)
namespace plat {
namespace raster {

// Pixel formats, numbered as the engine numbers its bitmap formats (BMF_*).
enum : uint32_t { kBpp1 = 1, kBpp4 = 2, kBpp8 = 3, kBpp16 = 4, kBpp24 = 5, kBpp32 = 6 };

// Bits of one pixel of a format; 0 for a format the core does not know.
int BitsPerPixel(uint32_t format);
// Bytes of a row of `width` pixels rounded up to a multiple of `align` (1, 2 or 4).
size_t RowBytes(uint32_t format, int32_t width, size_t align = 4);

// A bitmap the core reads or writes. It owns nothing: scan0 is the first byte of
// the top row and delta the signed distance from a row to the row below it, so a
// bitmap stored bottom-up has a negative delta. Within a byte the leftmost pixel
// takes the highest bits; 16-, 24- and 32-bit pixels are little-endian.
struct Pixels {
    uint8_t* scan0 = nullptr;
    ptrdiff_t delta = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t format = 0;
};

// A rectangle with exclusive right and bottom edges. Operations that take a
// destination or source rectangle accept it running either way round where they
// say so.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// How pixel values read as colours. Colours are 0x00RRGGBB (blue in the low
// byte, the byte order of a 24-bit pixel). An indexed format without a palette
// reads as a grey ramp over its values (0 black, the highest value white); a
// 16- or 32-bit format without bit fields reads as 5-5-5 or 8-8-8.
struct ColourModel {
    const uint32_t* palette = nullptr;
    uint32_t count = 0;
    uint32_t red = 0, green = 0, blue = 0;
};

// Reads the colour a pixel value means in a format and colour model.
uint32_t DecodeColour(uint32_t format, const ColourModel& model, uint32_t value);
// The pixel value of a format and colour model nearest to a colour (indexed
// formats: the nearest palette entry, the first of equals).
uint32_t EncodeColour(uint32_t format, const ColourModel& model, uint32_t colour);

// Turns source pixel values into destination pixel values.
class PixelMap {
public:
    // Values carry over unchanged, cut to the destination's depth.
    PixelMap() = default;
    // Source value i becomes table[i]; values past the table become 0.
    static PixelMap Table(const uint32_t* table, uint32_t count);
    // Source values are read as colours of the source model and written as the
    // nearest value of the destination model.
    static PixelMap Colours(uint32_t srcFormat, const ColourModel& src, uint32_t dstFormat, const ColourModel& dst);
    // Source values read as colours and reduced to the two colours of a 1-bit
    // destination by an ordered dither: a threshold matrix `size` pixels square
    // (2 to 16) laid over the destination from (originX, originY). A colour
    // lies between the two by its luminance, and that place sets the share of
    // the lighter colour's pixels, so that grey stays grey.
    static PixelMap Halftone(uint32_t srcFormat, const ColourModel& src, const ColourModel& dst, int size,
                             int32_t originX, int32_t originY);

    bool identity() const { return kind_ == Kind::Identity; }
    // Whether the value depends on the destination pixel (use At).
    bool dithers() const { return kind_ == Kind::Halftone; }
    uint32_t operator()(uint32_t value) const;
    // The destination value of a source value at destination pixel (x, y).
    uint32_t At(uint32_t value, int32_t x, int32_t y) const;

    // What At gives for destination pixels (x, y), (x + 1, y), ... in turn: the
    // matrix row of y and the cell of x in it, stepped a pixel at a time.
    class RowDither {
    public:
        uint32_t operator()(uint32_t value) {
            const uint32_t out = map_->Shade(value) > row_[cell_] ? map_->light_ : map_->dark_;
            if (++cell_ == size_) cell_ = 0;
            return out;
        }

    private:
        friend class PixelMap;
        RowDither(const PixelMap* map, const uint16_t* row, int32_t cell)
            : map_(map), row_(row), cell_(cell), size_(map->size_) {}
        const PixelMap* map_;
        const uint16_t* row_;
        int32_t cell_, size_;
    };
    // Halftone only (dithers()).
    RowDither DitherFrom(int32_t x, int32_t y) const;

private:
    enum class Kind : uint8_t { Identity, Table, Lut, Colours, Halftone };
    // A source value's place between the two destination colours, 0-255.
    uint32_t Level(uint32_t value) const;
    // That place of a luminance (0-255).
    uint32_t LevelOfLuminance(uint32_t y) const;
    // Level as a halftone takes it: an indexed source's from its table, else the
    // last value's kept.
    uint32_t Shade(uint32_t value) const {
        if (indexed_) return lut_[value & 0xFF];
        if (!haveLast_ || value != lastIn_) {
            lastOut_ = Level(value);
            lastIn_ = value;
            haveLast_ = true;
        }
        return lastOut_;
    }
    Kind kind_ = Kind::Identity;
    const uint32_t* table_ = nullptr;  // Table: the caller's table
    uint32_t count_ = 0;
    uint32_t dstFormat_ = 0;
    uint32_t srcFormat_ = 0;
    ColourModel src_, dst_;             // Colours from a 16-, 24- or 32-bit source
    std::array<uint32_t, 256> lut_{};   // Lut: every value of an indexed source, mapped once
    mutable uint32_t lastIn_ = 0, lastOut_ = 0;
    mutable bool haveLast_ = false;
    // Halftone: the matrix (size x size thresholds, a level above one gives
    // the lighter colour), its origin, the two destination values and their
    // luminances; an indexed source's levels are in lut_.
    std::array<uint16_t, 256> thresholds_{};
    int32_t size_ = 0, originX_ = 0, originY_ = 0;
    bool indexed_ = false;
    std::array<uint8_t, 256> levelOfY_{};  // LevelOfLuminance of every luminance
    uint32_t dark_ = 0, light_ = 0, darkY_ = 0, lightY_ = 0;
};

// The pattern operand of a raster operation: a solid pixel value, or a pattern in
// the destination's format tiled from the origin (the destination pixel where
// the pattern's top left pixel lies).
struct Brush {
    uint32_t solid = 0;
    const Pixels* pattern = nullptr;
    int32_t originX = 0;
    int32_t originY = 0;
};

// A bit-block transfer. The destination rectangle must be well ordered. The
// source pixel (srcX, srcY) and the mask pixel (maskX, maskY) land on the
// rectangle's top left. rop4: the low byte is the ROP3 where the mask is 1 (and
// everywhere without a mask), the next byte the ROP3 where it is 0. Pixels whose
// source or mask pixel lies outside its bitmap are left alone.
struct Blt {
    Rect dst;
    const Pixels* src = nullptr;
    int32_t srcX = 0, srcY = 0;
    const PixelMap* map = nullptr;  // null: values carry over
    const Pixels* mask = nullptr;   // 1 bit a pixel
    int32_t maskX = 0, maskY = 0;
    const Brush* brush = nullptr;   // null: a solid brush of value 0
    uint32_t rop4 = 0xCCCC;
};

// A stretching transfer, nearest neighbour. Either rectangle may run right to
// left or bottom to top; when exactly one of them does on an axis, the image is
// mirrored on that axis. The source rectangle is sampled at pixel centres and
// its parts outside the source bitmap are not drawn. The mask, when given, is
// sampled like the source: mask pixel (maskX, maskY) belongs to the source
// rectangle's top left (the smaller coordinates).
struct Stretch {
    Rect dst;
    Rect srcRect;
    const Pixels* src = nullptr;
    const PixelMap* map = nullptr;
    const Pixels* mask = nullptr;
    int32_t maskX = 0, maskY = 0;
    const Brush* brush = nullptr;
    uint32_t rop4 = 0xCCCC;
};

// The ROP3 code applied to single bits p, s, d: bit (p * 4 + s * 2 + d) of the code.
constexpr bool RopUsesSource(uint8_t rop3) { return ((rop3 >> 2) ^ rop3) & 0x33; }
constexpr bool RopUsesPattern(uint8_t rop3) { return ((rop3 >> 4) ^ rop3) & 0x0F; }
constexpr bool RopUsesDestination(uint8_t rop3) { return ((rop3 >> 1) ^ rop3) & 0x55; }
// The ROP3 code applied to 64 pixels' worth of bits at once.
uint64_t ApplyRop3(uint8_t rop3, uint64_t p, uint64_t s, uint64_t d);

// Each operation draws only inside `clip` (and inside the destination bitmap)
// and answers false, drawing nothing, when an operand it needs is missing or a
// format is unknown.
bool BitBlt(const Pixels& dst, const Blt& op, const Rect& clip);
bool StretchBlt(const Pixels& dst, const Stretch& op, const Rect& clip);
// Sets every pixel of a rectangle (clipped to the bitmap) to a pixel value.
bool Fill(const Pixels& dst, const Rect& rect, uint32_t value);

// Single pixels, for callers that draw point by point. Coordinates must lie inside.
uint32_t GetPixel(const Pixels& px, int32_t x, int32_t y);
void SetPixel(const Pixels& px, int32_t x, int32_t y, uint32_t value);

}  // namespace raster
}  // namespace plat
#pragma GCC visibility pop
