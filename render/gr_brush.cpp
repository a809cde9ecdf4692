// Brush realisation: hatches and patterns become a 32 x 32 two-colour pattern of
// 1 bit a pixel or a 32 x 32 colour pattern of 24 bits a pixel (blue, green,
// red), rows top to bottom, that the brush-pattern record carries.
#include <cstring>

#include "render/gr_raster.h"

namespace {

const uint8_t kHatchRows[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Row y of a surface, counted from the top whichever way the bitmap runs.
const uint8_t* Row(const SURFOBJ* so, LONG y) {
    return static_cast<const uint8_t*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
}

// The pixel value at (x, y) of an engine bitmap of 1 to 32 bits.
uint32_t PixelAt(const SURFOBJ* so, LONG x, LONG y) {
    const uint8_t* r = Row(so, y);
    switch (so->iBitmapFormat) {
    case BMF_1BPP: return (r[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP: return (x & 1) ? r[x / 2] & 0x0F : r[x / 2] >> 4;
    case BMF_8BPP: return r[x];
    case BMF_16BPP: return r[2 * x] | r[2 * x + 1] << 8;
    case BMF_24BPP: return r[3 * x] | r[3 * x + 1] << 8 | static_cast<uint32_t>(r[3 * x + 2]) << 16;
    case BMF_32BPP: return r[4 * x] | r[4 * x + 1] << 8 | static_cast<uint32_t>(r[4 * x + 2]) << 16;
    default: return 0;
    }
}

void PutColour(uint8_t* at, uint32_t colour) {
    at[0] = static_cast<uint8_t>(colour);
    at[1] = static_cast<uint8_t>(colour >> 8);
    at[2] = static_cast<uint8_t>(colour >> 16);
}

// The 16-bit 5-5-5 value as an engine colour, each channel times 255 / 32.
uint32_t From555(uint32_t v) {
    const uint32_t b = (v & 0x1F) * 255 / 32, g = ((v >> 5) & 0x1F) * 255 / 32, r = ((v >> 10) & 0x1F) * 255 / 32;
    return b | g << 8 | r << 16;
}

bool IsSize(const SURFOBJ* so, LONG w, LONG h) { return so->sizlBitmap.cx == w && so->sizlBitmap.cy == h; }

// A square of `size` rows of 3 x size bytes tiled over the 32 x 32 colour pattern.
void TileSquare(const uint8_t* square, uint32_t size, uint8_t* out) {
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) memcpy(out + y * 96 + x * 3, square + ((y % size) * size + x % size) * 3, 3);
}

// The colour of pattern pixel (x, y) for the colour form: through the
// translation for indexed formats, read from the bytes for direct ones. Patterns
// smaller than the cell read repeat.
uint32_t ColourAt(const SURFOBJ* so, XLATEOBJ* xlate, LONG x, LONG y) {
    x %= so->sizlBitmap.cx;
    y %= so->sizlBitmap.cy;
    const uint32_t v = PixelAt(so, x, y);
    switch (so->iBitmapFormat) {
    case BMF_4BPP:
    case BMF_8BPP: return GrXlateEntry(xlate, v);
    case BMF_16BPP: return From555(v);
    default: return v;
    }
}

// The colour form of a pattern (kind 3): 32 rows of 96 bytes.
void ColourPattern(Pdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate, uint8_t* out) {
    const ULONG format = pattern->iBitmapFormat;
    const bool scalable = format == BMF_8BPP || format == BMF_24BPP;
    if (scalable && !IsSize(pattern, 8, 8) && GrScalePatternTo32(pdev, pattern, xlate, out)) return;
    if (format < BMF_4BPP || format > BMF_32BPP) {
        memset(out, 0, kGrColourPatternBytes);
        return;
    }
    // 8 x 8 cells repeated 4 x 4; what the scaler could not scale is tiled whole.
    const bool whole = scalable && !IsSize(pattern, 8, 8);
    for (LONG y = 0; y < 32; ++y)
        for (LONG x = 0; x < 32; ++x)
            PutColour(out + y * 96 + x * 3, whole ? ColourAt(pattern, xlate, x, y) : ColourAt(pattern, xlate, x % 8, y % 8));
}

// The two-colour form's bits of a 1-bit pattern or an 8 x 8 two-colour 24-bit
// one: a 1 bit marks the foreground.
void TwoColourBits(const SURFOBJ* pattern, uint32_t first, uint8_t* out) {
    const LONG w = pattern->sizlBitmap.cx, h = pattern->sizlBitmap.cy;
    const bool oneBit = pattern->iBitmapFormat == BMF_1BPP;
    const bool cell = IsSize(pattern, 8, 8);
    memset(out, 0, kGrTwoColourPatternBytes);
    for (LONG y = 0; y < 32; ++y) {
        for (LONG x = 0; x < 32; ++x) {
            // An 8 x 8 pattern is doubled to 16 x 16 and repeated; any other tiles.
            const LONG px = cell ? (x / 2) % 8 : x % w, py = cell ? (y / 2) % 8 : y % h;
            const uint32_t v = PixelAt(pattern, px, py);
            const bool fore = oneBit ? v == 0 : v == first;
            if (fore) out[y * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
}

}  // namespace

uint32_t GrXlateEntry(XLATEOBJ* xlate, uint32_t i) {
    if (!xlate) return i;
    if (xlate->pulXlate && xlate->cEntries) return i < xlate->cEntries ? xlate->pulXlate[i] : 0;
    return XLATEOBJ_iXlate(xlate, i);
}

int GrTwoColourTest(const uint8_t* pixels, uint32_t colours[2]) {
    const uint32_t first = pixels[0] | pixels[1] << 8 | static_cast<uint32_t>(pixels[2]) << 16;
    uint32_t second = 0;
    bool haveSecond = false;
    for (int i = 1; i < 64; ++i) {
        const uint8_t* p = pixels + 3 * i;
        const uint32_t c = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
        if (c == first || (haveSecond && c == second)) continue;
        if (haveSecond) return 0;
        second = c;
        haveSecond = true;
    }
    colours[0] = first;
    colours[1] = second;
    return 1;
}

int GrScalePatternTo32(Pdev* pdev, SURFOBJ* pattern, XLATEOBJ* xlate, uint8_t* out) {
    const ULONG format = pattern->iBitmapFormat;
    if ((format != BMF_8BPP && format != BMF_24BPP) || IsSize(pattern, 8, 8)) return 0;
    const LONG w = pattern->sizlBitmap.cx;
    const LONG size = w <= 2 ? 4 : w <= 4 ? 8 : w <= 10 ? 16 : 32;
    SURFOBJ* square = GrCreateTempSurface(pdev, size, size, BMF_24BPP);
    if (!square) return 0;
    RECTL dst{0, 0, size, size};
    RECTL src{0, 0, w, pattern->sizlBitmap.cy};
    const BOOL scaled = EngStretchBlt(square, pattern, nullptr, nullptr, format == BMF_8BPP ? xlate : nullptr,
                                      nullptr, nullptr, &dst, &src, nullptr, COLORONCOLOR);
    if (scaled) {
        uint8_t packed[kGrColourPatternBytes];
        for (LONG y = 0; y < size; ++y) memcpy(packed + y * size * 3, Row(square, y), static_cast<size_t>(size) * 3);
        TileSquare(packed, static_cast<uint32_t>(size), out);
    }
    GrDeleteTempSurface(square);
    return scaled ? 1 : 0;
}

BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate,
                              ULONG hatch) {
    Pdev* pdev = GrPdevOf(target);
    if (!GrCheckPdev(pdev)) return GrFail(FALSE, ERROR_INVALID_PARAMETER);
    RealizedBrush rb{};
    rb.patternSize = 32;
    rb.hostMatched = (brush && (brush->flColorType & BR_HOST_ICM)) ? 1 : 0;
    uint8_t bits[kGrColourPatternBytes];
    if (hatch < HS_DDI_MAX) {
        rb.kind = 2;
        rb.bitsPerPixel = 1;
        rb.foreground = xlate ? GrXlateEntry(xlate, 1) : 0;
        rb.background = xlate ? GrXlateEntry(xlate, 0) : 0xFFFFFF;
        // Each hatch row gives four rows, each hatch bit a nibble.
        for (int y = 0; y < 32; ++y) {
            const uint8_t h = kHatchRows[hatch][y / 4];
            for (int b = 0; b < 4; ++b)
                bits[y * 4 + b] = static_cast<uint8_t>(((h >> (7 - 2 * b)) & 1 ? 0xF0 : 0) | ((h >> (6 - 2 * b)) & 1 ? 0x0F : 0));
        }
    } else {
        if (!pattern || pattern->iType != STYPE_BITMAP || !pattern->pvScan0 || pattern->sizlBitmap.cx <= 0 ||
            pattern->sizlBitmap.cy <= 0)
            return FALSE;
        uint32_t colours[2] = {0, 0xFFFFFF};
        bool twoColour = pattern->iBitmapFormat == BMF_1BPP;
        if (twoColour) {
            if (xlate) {
                colours[0] = GrXlateEntry(xlate, 0);
                colours[1] = GrXlateEntry(xlate, 1);
            }
        } else if (pattern->iBitmapFormat == BMF_24BPP && IsSize(pattern, 8, 8)) {
            uint8_t cell[64 * 3];
            for (LONG y = 0; y < 8; ++y) memcpy(cell + y * 24, Row(pattern, y), 24);
            twoColour = GrTwoColourTest(cell, colours) != 0;
        }
        if (twoColour) {
            rb.kind = 2;
            rb.bitsPerPixel = 1;
            rb.foreground = colours[0];
            rb.background = colours[1];
            TwoColourBits(pattern, colours[0], bits);
        } else {
            rb.kind = 3;
            rb.bitsPerPixel = 24;
            rb.foreground = 0;
            rb.background = 0xFFFFFF;
            ColourPattern(pdev, pattern, xlate, bits);
        }
    }
    const uint32_t bytes = rb.kind == 2 ? kGrTwoColourPatternBytes : kGrColourPatternBytes;
    auto* kept = static_cast<uint8_t*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(RealizedBrush) + bytes));
    if (!kept) return FALSE;
    uint8_t* keptBits = kept + sizeof(RealizedBrush);
    memcpy(keptBits, bits, bytes);
    rb.bits = keptBits;
    memcpy(kept, &rb, sizeof rb);
    return TRUE;
}
