// Draws a page's records as the device would, closely enough for a person to
// check a page: rectangles, filled and stroked paths, images, glyph bitmaps
// and glyph runs in the current colours and clip. Device-font text (records
// 0x51 cells and 0x52 strings) is drawn as the printer draws it, with its own
// faces: the machine's face of the font's name, or where the machine has none
// its monospaced face for a fixed-pitch font and its sans face for any other,
// at the size, angle and place the records give. Glyphs
// the device keeps belong to the downloaded font they came in: each header
// 0x56 of the page names a font, and selecting the same header again selects
// the same font with the glyphs it already holds.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/faces.h"
#include "platform/raster.h"
#include "streamreader/vdlx_stream.h"

namespace vdlxstream {
namespace {

namespace rs = plat::raster;

struct Glyph {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bits;  // rows of (width + 7) / 8 bytes
};

// The device font selected by a 0x50 record: the face the printer draws it
// with, its em size and its angle.
struct DeviceFont {
    plat::faces::FaceId face = 0;
    double emHeight = 0, emWidth = 0;
    double angle = 0;  // radians, counter-clockwise
    double ascent = 0;
    bool vertical = false;
};

DeviceFont DeviceFontOf(const Record& r) {
    DeviceFont f;
    // The face name is the device's single-byte text; its family only decides fixed or not.
    std::u16string name;
    for (char c : r.face) name += static_cast<char16_t>(static_cast<unsigned char>(c));
    const uint8_t pitch = r.b3;
    const bool bold = r.weight >= 600 || (r.style & 0x22);
    const bool italic = r.style & 0x01;
    const bool fixed = (pitch & 3) == 1 || (pitch & 0xF0) == 0x30 ||
                       plat::faces::FaceFixedPitch(plat::faces::MatchFace(name, r.weight, italic, pitch));
    // The face of that name, else the generic face of its pitch.
    f.face = plat::faces::MatchFace(name, bold ? 700 : 400, italic, fixed ? 0x31 : 0x20);
    f.emHeight = r.emHeight;
    f.emWidth = r.emWidth;
    f.angle = (r.escapement % 360) * M_PI / 180.0;
    f.ascent = plat::faces::FaceExtent(f.face, f.emHeight).ascent;
    f.vertical = r.style & 0x80;
    return f;
}

struct Canvas {
    rs::Pixels px;
    rs::Rect clip;
    rs::Rect page;
    uint32_t first = 0, second = 0xFFFFFF, pen = 0;
    bool hasPen = false, opaque = false;
    uint16_t lineWidth = 1;
    // The page's downloaded fonts by their header bytes, the one selected (-1: none), and the glyphs kept per font.
    std::map<std::vector<uint8_t>, int> fonts;
    int font = -1;
    std::map<std::pair<int, uint16_t>, Glyph> glyphs;
    DeviceFont device;

    void SelectDownloadFont(const Record& r) {
        std::vector<uint8_t> key(r.bytes.begin() + 1, r.bytes.end());
        font = fonts.emplace(std::move(key), static_cast<int>(fonts.size())).first->second;
    }
    const Glyph* Kept(uint16_t ch) const {
        const auto it = glyphs.find({font, ch});
        return it == glyphs.end() ? nullptr : &it->second;
    }

    void Span(int32_t y, int32_t x0, int32_t x1, uint32_t colour) {
        if (y < clip.top || y >= clip.bottom) return;
        x0 = std::max(x0, clip.left);
        x1 = std::min(x1, clip.right);
        for (int32_t x = x0; x < x1; ++x) rs::SetPixel(px, x, y, colour);
    }
    void Dot(int32_t x, int32_t y, uint32_t colour) { Span(y, x, x + 1, colour); }
    void Box(const Rect& r, uint32_t colour) {
        for (int32_t y = r.top; y < r.bottom; ++y) Span(y, r.left, r.right, colour);
    }
};

struct PointF {
    double x, y;
};

// The figures of a path in pixels, Beziers flattened.
std::vector<std::vector<PointF>> Flatten(const std::vector<Subpath>& subpaths, int32_t dx = 0, int32_t dy = 0) {
    std::vector<std::vector<PointF>> figures;
    for (const Subpath& sp : subpaths) {
        std::vector<PointF> f{{(sp.x + dx) / 16.0, (sp.y + dy) / 16.0}};
        for (const Segment& seg : sp.segments) {
            if (!seg.bezier) {
                f.push_back({(seg.pts[0] + dx) / 16.0, (seg.pts[1] + dy) / 16.0});
                continue;
            }
            const PointF p0 = f.back();
            const PointF p1{(seg.pts[0] + dx) / 16.0, (seg.pts[1] + dy) / 16.0};
            const PointF p2{(seg.pts[2] + dx) / 16.0, (seg.pts[3] + dy) / 16.0};
            const PointF p3{(seg.pts[4] + dx) / 16.0, (seg.pts[5] + dy) / 16.0};
            for (int i = 1; i <= 16; ++i) {
                const double t = i / 16.0, u = 1 - t;
                f.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                             u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
            }
        }
        figures.push_back(std::move(f));
    }
    return figures;
}

// Scanline fill at pixel centres, alternate or winding.
void FillFigures(Canvas& c, const std::vector<std::vector<PointF>>& figures, bool winding, uint32_t colour) {
    double top = 1e18, bottom = -1e18;
    for (const auto& f : figures) {
        for (const PointF& p : f) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    if (figures.empty()) return;
    const int32_t y0 = std::max<int32_t>(c.clip.top, static_cast<int32_t>(std::floor(top)));
    const int32_t y1 = std::min<int32_t>(c.clip.bottom, static_cast<int32_t>(std::ceil(bottom)) + 1);
    for (int32_t y = y0; y < y1; ++y) {
        const double sy = y + 0.5;
        std::vector<std::pair<double, int>> crossings;
        for (const auto& f : figures) {
            for (size_t i = 0; i < f.size(); ++i) {
                const PointF a = f[i], b = f[(i + 1) % f.size()];
                if ((a.y <= sy) == (b.y <= sy)) continue;
                crossings.push_back({a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
            }
        }
        std::sort(crossings.begin(), crossings.end());
        int count = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            count = winding ? count + crossings[i].second : count + 1;
            const bool inside = winding ? count != 0 : (count & 1);
            if (inside) {
                c.Span(y, static_cast<int32_t>(std::lround(crossings[i].first)),
                       static_cast<int32_t>(std::lround(crossings[i + 1].first)), colour);
            }
        }
    }
}

void StrokeFigures(Canvas& c, const std::vector<std::vector<PointF>>& figures, bool closed, uint32_t colour) {
    const int w = std::max<int>(1, c.lineWidth);
    for (const auto& f : figures) {
        const size_t n = closed ? f.size() : f.size() - 1;
        for (size_t i = 0; i < n && f.size() > 1; ++i) {
            const PointF a = f[i], b = f[(i + 1) % f.size()];
            const int steps = static_cast<int>(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y))) + 1;
            for (int k = 0; k <= steps; ++k) {
                const double x = a.x + (b.x - a.x) * k / steps, y = a.y + (b.y - a.y) * k / steps;
                const auto x0 = static_cast<int32_t>(std::floor(x - (w - 1) / 2.0));
                const auto y0 = static_cast<int32_t>(std::floor(y - (w - 1) / 2.0));
                for (int yy = 0; yy < w; ++yy) c.Span(y0 + yy, x0, x0 + w, colour);
            }
        }
    }
}

void DrawBits(Canvas& c, int32_t left, int32_t top, const Glyph& g) {
    const uint32_t row = (g.width + 7) / 8;
    for (uint32_t y = 0; y < g.height; ++y) {
        for (uint32_t x = 0; x < g.width; ++x) {
            const size_t at = y * row + x / 8;
            if (at < g.bits.size() && (g.bits[at] & (0x80 >> (x % 8)))) c.Dot(left + static_cast<int32_t>(x), top + static_cast<int32_t>(y), c.first);
        }
    }
}

// Draws a character of the device font with its pen at (x, y) on the baseline.
void DrawDeviceCharacter(Canvas& c, double x, double y, char16_t ch) {
    const DeviceFont& f = c.device;
    plat::faces::GlyphStyle style;
    style.height = f.emHeight;
    style.width = f.emWidth;
    style.angle = f.angle;
    plat::faces::Glyph g;
    if (ch <= u' ' || !f.face || !plat::faces::RenderGlyph(f.face, ch, style, &g)) return;
    const auto left = static_cast<int32_t>(std::lround(x)) + g.left;
    const auto top = static_cast<int32_t>(std::lround(y)) + g.top;
    const size_t row = (static_cast<size_t>(g.width) + 7) / 8;
    for (int32_t yy = 0; yy < g.height; ++yy)
        for (int32_t xx = 0; xx < g.width; ++xx)
            if (g.bits[yy * row + xx / 8] & (0x80 >> (xx % 8))) c.Dot(left + xx, top + yy, c.first);
}

// A character cell: the cell's top-left corner lies the ascent back from the
// character's pen, across the baseline.
void DrawCell(Canvas& c, const Record& r) {
    const DeviceFont& f = c.device;
    DrawDeviceCharacter(c, r.x + f.ascent * std::sin(f.angle), r.y + f.ascent * std::cos(f.angle), r.ch);
}

// A string: from the top-left of its first cell, each character the advance
// after the one before (down the page for vertical text).
void DrawString(Canvas& c, const Record& r) {
    double x = r.x, y = r.y + c.device.ascent;
    for (size_t i = 0; i < r.chars.size(); ++i) {
        DrawDeviceCharacter(c, x, y, r.chars[i]);
        const int16_t advance = r.advances.size() == r.chars.size() ? r.advances[i] : r.advances.empty() ? 0 : r.advances[0];
        (c.device.vertical ? y : x) += advance;
    }
}

bool GlyphOf(const Record& r, Glyph* g) {
    g->width = r.bitmapWidth;
    g->height = r.bitmapHeight;
    const size_t size = static_cast<size_t>((r.bitmapWidth + 7) / 8) * r.bitmapHeight;
    if (size > (64u << 20)) return false;
    if (r.compression == 2) return UnpackGlyph(r.bitmap, size, &g->bits);
    g->bits = r.bitmap;
    return true;
}

void DrawImage(Canvas& c, const Record& r) {
    const bool grey = (r.b2 & 0x10) && (r.b2 & 0x0F) == 2;
    rs::Pixels src;
    src.scan0 = const_cast<uint8_t*>(r.pixelData.data());
    src.delta = r.rowBytes;
    src.width = static_cast<int32_t>(r.pixels);
    src.height = static_cast<int32_t>(r.rows);
    src.format = r.bits == 1 ? rs::kBpp1 : r.bits == 4 ? rs::kBpp4 : r.bits == 8 ? rs::kBpp8 : rs::kBpp24;
    std::vector<uint32_t> palette;
    for (size_t i = 0; i + 2 < r.palette.size(); i += 3) {
        palette.push_back(r.palette[i] | r.palette[i + 1] << 8 | static_cast<uint32_t>(r.palette[i + 2]) << 16);
    }
    rs::ColourModel from;
    if (!grey && !palette.empty()) {
        from.palette = palette.data();
        from.count = static_cast<uint32_t>(palette.size());
    }
    rs::ColourModel to;
    const rs::PixelMap map = rs::PixelMap::Colours(src.format, from, rs::kBpp32, to);
    rs::Stretch op;
    op.dst = rs::Rect{r.dest.left, r.dest.top, r.dest.left + r.dest.right, r.dest.top + r.dest.bottom};
    op.srcRect = rs::Rect{0, 0, src.width, src.height};
    op.src = &src;
    op.map = &map;
    rs::StretchBlt(c.px, op, c.clip);
}

}  // namespace

bool Draw(const Page& page, Picture* out, Error* error) {
    if (page.records.empty() || page.records.front().op != 0x60) {
        if (error) *error = Error{0, "page without a page begin"};
        return false;
    }
    const Record& begin = page.records.front();
    if (begin.width == 0 || begin.height == 0 || begin.width > 20000 || begin.height > 20000) {
        if (error) *error = Error{begin.offset, "page size out of range"};
        return false;
    }
    out->width = static_cast<int>(begin.width);
    out->height = static_cast<int>(begin.height);
    out->pixels.assign(static_cast<size_t>(out->width) * out->height, 0xFFFFFF);
    Canvas c;
    c.px = rs::Pixels{reinterpret_cast<uint8_t*>(out->pixels.data()), out->width * 4, out->width, out->height, rs::kBpp32};
    c.page = rs::Rect{0, 0, out->width, out->height};
    c.clip = c.page;
    for (const Record& r : page.records) {
        switch (r.op) {
        case 0x30:
            c.first = r.colours[0];
            c.opaque = r.b2 & 0x08;
            c.hasPen = r.b2 & 0x10;
            if (c.opaque) c.second = r.colours[1];
            if (c.hasPen) c.pen = r.colours.back();
            break;
        case 0x33:
            c.lineWidth = r.lineWidth;
            break;
        case 0x37:
            c.clip = c.page;
            break;
        case 0x10: {
            if (r.b2 == 5 || r.b2 == 6) {
                c.clip = rs::Rect{std::max(0, r.rect.left), std::max(0, r.rect.top), std::min(out->width, r.rect.right),
                                  std::min(out->height, r.rect.bottom)};
            } else {
                c.Box(r.rect, c.first);
            }
            break;
        }
        case 0x11: case 0x12: {
            const uint8_t mode = r.b2 & 7;
            if (mode == 5) {
                c.clip = rs::Rect{std::max(0, r.rect.left), std::max(0, r.rect.top),
                                  std::min(out->width, r.rect.right + 1), std::min(out->height, r.rect.bottom + 1)};
                break;
            }
            const auto figures = Flatten(r.subpaths);
            if (mode >= 1) FillFigures(c, figures, mode == 2 || mode == 4, c.first);
            if (mode == 0 || mode >= 3) StrokeFigures(c, figures, r.b2 & 0x08, mode == 0 ? c.first : (c.hasPen ? c.pen : c.first));
            break;
        }
        case 0x20:
            DrawImage(c, r);
            break;
        case 0x51:
            if (r.b2 == 1) {
                FillFigures(c, Flatten(r.subpaths, r.rect.left * 16, r.rect.top * 16), true, c.first);
            } else {
                DrawCell(c, r);
            }
            break;
        case 0x52:
            DrawString(c, r);
            break;
        case 0x50:
            c.font = -1;
            c.device = DeviceFontOf(r);
            break;
        case 0x56:
            c.SelectDownloadFont(r);
            break;
        case 0x53: case 0x57: {
            Glyph g;
            if (!r.bitmap.empty() && GlyphOf(r, &g)) {
                DrawBits(c, r.bitmapX, r.bitmapY, g);
                if (r.op == 0x53) c.glyphs[{c.font, r.ch}] = std::move(g);
            } else if (const Glyph* kept = c.Kept(r.ch)) {
                DrawBits(c, r.bitmapX, r.bitmapY, *kept);
            }
            break;
        }
        case 0x54: {
            Glyph g;
            if (GlyphOf(r, &g)) c.glyphs[{c.font, r.ch}] = std::move(g);
            break;
        }
        case 0x55: {
            int32_t x = r.x, y = r.y;
            for (const RunEntry& e : r.run) {
                x += e.dx;
                y += e.dy;
                if (const Glyph* kept = c.Kept(e.ch)) DrawBits(c, x, y, *kept);
            }
            break;
        }
        default:
            break;
        }
    }
    return true;
}

}  // namespace vdlxstream
