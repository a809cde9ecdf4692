// Factories of the graphics engine's objects for tests.
#include "tests/support/ddikit.h"

#include <cmath>

namespace ddikit {

namespace {
POINTFIX Fix(POINTL p) { return POINTFIX{p.x * 16, p.y * 16}; }
}  // namespace

Bitmap::Bitmap(ULONG format, LONG width, LONG height, bool topDown, FLONG extraFlags) {
    handle_ = EngCreateBitmap(SIZEL{width, height}, 0, format, (topDown ? BMF_TOPDOWN : 0) | extraFlags, nullptr);
    if (handle_) so_ = EngLockSurface(handle_);
}

Bitmap::~Bitmap() {
    if (so_) EngUnlockSurface(so_);
    if (handle_) EngDeleteSurface(handle_);
}

uint32_t Bitmap::At(LONG x, LONG y) const { return plat::raster::GetPixel(plat::eng::SurfacePixels(so_), x, y); }
void Bitmap::Set(LONG x, LONG y, uint32_t value) {
    plat::raster::SetPixel(plat::eng::SurfacePixels(so_), x, y, value);
}
void Bitmap::Fill(uint32_t value) {
    plat::raster::Fill(plat::eng::SurfacePixels(so_), plat::raster::Rect{0, 0, so_->sizlBitmap.cx, so_->sizlBitmap.cy},
                       value);
}
std::vector<uint32_t> Bitmap::RowValues(LONG y) const {
    std::vector<uint32_t> row;
    for (LONG x = 0; x < so_->sizlBitmap.cx; ++x) row.push_back(At(x, y));
    return row;
}

FigureBuilder::FigureBuilder(LONG x, LONG y) { figure_.start = Fix(POINTL{x, y}); }

void FigureBuilder::Add(bool bezier, std::initializer_list<POINTL> points) {
    auto& runs = figure_.runs;
    if (runs.empty() || runs.back().bezier != bezier) runs.push_back(plat::eng::Figure::Run{bezier, {}});
    for (POINTL p : points) runs.back().points.push_back(Fix(p));
    count_ += points.size();
}

FigureBuilder& FigureBuilder::Lines(std::initializer_list<POINTL> points) {
    Add(false, points);
    return *this;
}
FigureBuilder& FigureBuilder::Beziers(std::initializer_list<POINTL> points) {
    Add(true, points);
    return *this;
}
FigureBuilder& FigureBuilder::Break() {
    figure_.breaks.push_back(count_);
    return *this;
}
FigureBuilder& FigureBuilder::Close() {
    figure_.closed = true;
    return *this;
}

Path MakePath(const std::vector<plat::eng::Figure>& figures, size_t maxBatchPoints) {
    return Path(plat::eng::CreatePath(figures, maxBatchPoints));
}

std::vector<PATHDATA> Enumerate(PATHOBJ* path) {
    std::vector<PATHDATA> out;
    PATHOBJ_vEnumStart(path);
    PATHDATA pd;
    BOOL more;
    do {
        more = PATHOBJ_bEnum(path, &pd);
        if (pd.count) out.push_back(pd);
    } while (more);
    return out;
}

Clip TrivialClip(const RECTL& bounds) {
    plat::eng::ClipRequest req;
    req.complexity = DC_TRIVIAL;
    req.bounds = bounds;
    return Clip(plat::eng::CreateClip(req));
}

Clip RectClip(const RECTL& rect, ULONG uniq) {
    plat::eng::ClipRequest req;
    req.complexity = DC_RECT;
    req.bounds = rect;
    req.uniq = uniq;
    return Clip(plat::eng::CreateClip(req));
}

Clip ComplexClip(const std::vector<RECTL>& rects, ULONG uniq, std::vector<plat::eng::Figure> outline) {
    plat::eng::ClipRequest req;
    req.complexity = DC_COMPLEX;
    req.uniq = uniq;
    req.rects = rects;
    req.outline = std::move(outline);
    if (!rects.empty()) {
        req.bounds = rects[0];
        for (const RECTL& r : rects) {
            req.bounds.left = std::min(req.bounds.left, r.left);
            req.bounds.top = std::min(req.bounds.top, r.top);
            req.bounds.right = std::max(req.bounds.right, r.right);
            req.bounds.bottom = std::max(req.bounds.bottom, r.bottom);
        }
    }
    return Clip(plat::eng::CreateClip(req));
}

Xlate TableXlate(const std::vector<ULONG>& table, FLONG flags) {
    plat::eng::XlateRequest req;
    req.flags = flags;
    req.srcType = PAL_INDEXED;
    req.dstType = PAL_BGR;
    req.table = table;
    req.dst.mode = PAL_BGR;
    return Xlate(plat::eng::CreateXlate(req));
}

Xlate GreyRamp(int bits, FLONG flags) {
    const ULONG n = 1u << bits;
    std::vector<ULONG> table;
    for (ULONG i = 0; i < n; ++i) {
        const ULONG g = i * 255 / (n - 1);
        table.push_back((g << 16) | (g << 8) | g);
    }
    return TableXlate(table, flags);
}

Xlate PaletteXlate(const plat::eng::PaletteInfo& src, const plat::eng::PaletteInfo& dst, FLONG flags) {
    plat::eng::XlateRequest req;
    req.flags = flags;
    req.srcType = USHORT(src.mode);
    req.dstType = USHORT(dst.mode);
    req.src = src;
    req.dst = dst;
    return Xlate(plat::eng::CreateXlate(req));
}

Brush SolidBrush(ULONG colour, FLONG colorType) {
    plat::eng::BrushRequest req;
    req.solid = colour;
    req.colorType = colorType;
    return Brush(plat::eng::CreateBrush(req));
}

Brush HatchBrush(ULONG hatch, ULONG foreground, ULONG background, SURFOBJ* target, PFN_DrvRealizeBrush realize) {
    plat::eng::BrushRequest req;
    req.pattern = true;
    req.hatch = hatch;
    req.foreground = foreground;
    req.background = background;
    req.target = target;
    req.realize = realize;
    return Brush(plat::eng::CreateBrush(req));
}

Brush PatternBrush(SURFOBJ* pattern, XLATEOBJ* xlate, SURFOBJ* target, PFN_DrvRealizeBrush realize,
                   FLONG colorType) {
    plat::eng::BrushRequest req;
    req.pattern = true;
    req.patternSurface = pattern;
    req.xlate = xlate;
    req.target = target;
    req.realize = realize;
    req.colorType = colorType;
    return Brush(plat::eng::CreateBrush(req));
}

Xform IdentityXform() { return Xform(plat::eng::CreateXform(XFORML{1, 0, 0, 1, 0, 0})); }
Xform ScaleXform(float sx, float sy) { return Xform(plat::eng::CreateXform(XFORML{sx, 0, 0, sy, 0, 0})); }
Xform RotationXform(double degrees, float scale) {
    const double a = degrees * M_PI / 180;
    return Xform(plat::eng::CreateXform(XFORML{FLOATL(scale * std::cos(a)), FLOATL(-scale * std::sin(a)),
                                               FLOATL(scale * std::sin(a)), FLOATL(scale * std::cos(a)), 0, 0}));
}
Xform MirrorXform() { return Xform(plat::eng::CreateXform(XFORML{-1, 0, 0, 1, 0, 0})); }

LINEATTRS CosmeticLine(std::vector<FLOAT_LONG>* style, FLONG extra) {
    LINEATTRS la{};
    la.fl = extra | (style ? LA_STYLED : 0);
    la.elWidth.l = 1;
    la.eMiterLimit = 10;
    if (style) {
        la.cstyle = ULONG(style->size());
        la.pstyle = style->data();
    }
    return la;
}

LINEATTRS GeometricLine(float width, ULONG join, ULONG cap, float miter) {
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.iJoin = join;
    la.iEndCap = cap;
    la.elWidth.e = width;
    la.eMiterLimit = miter;
    return la;
}

Font RealFont(const std::u16string& family, LONG height, LONG escapement, FLONG simulations) {
    plat::eng::FontRequest req;
    req.family = family;
    req.height = height;
    req.escapement = escapement;
    req.simulations = simulations;
    return Font(plat::eng::CreateFont(req));
}

std::vector<BYTE> SyntheticBits(char16_t ch, SIZEL cell) {
    const size_t rowBytes = (size_t(cell.cx) + 7) / 8;
    std::vector<BYTE> bits;
    for (LONG y = 0; y < cell.cy; ++y)
        for (size_t i = 0; i < rowBytes; ++i) {
            BYTE b = BYTE((ch * 37 + y * 11 + LONG(i) * 5) | 0x80);
            if (i + 1 == rowBytes && cell.cx % 8) b &= BYTE(0xFF << (8 - cell.cx % 8));
            bits.push_back(b);
        }
    return bits;
}

Font SyntheticFont(const SyntheticFontRequest& s) {
    plat::eng::FontRequest req;
    req.synthetic = true;
    req.family = s.family;
    req.face = s.face;
    req.height = s.height;
    req.uniq = s.uniq;
    req.simulations = s.simulations;
    req.escapement = s.escapement;
    req.mirrored = s.mirrored;
    IFIMETRICS& m = req.metrics;
    m.fwdUnitsPerEm = s.unitsPerEm;
    m.fwdWinAscender = FWORD(s.ascent * s.unitsPerEm / std::max<LONG>(s.height, 1));
    m.fwdWinDescender = FWORD((s.height - s.ascent) * s.unitsPerEm / std::max<LONG>(s.height, 1));
    m.fwdAveCharWidth = FWORD((s.cell.cx + 1) * s.unitsPerEm / std::max<LONG>(s.height, 1));
    m.fwdMaxCharInc = m.fwdAveCharWidth;
    m.usWinWeight = FW_NORMAL;
    m.fsType = s.fsType;
    m.jWinCharSet = ANSI_CHARSET;
    m.jWinPitchAndFamily = FIXED_PITCH | FF_MODERN;
    m.wcDefaultChar = u' ';
    for (char16_t ch : s.chars) {
        plat::eng::SyntheticGlyph g;
        g.origin = POINTL{0, -s.ascent};
        g.size = s.cell;
        g.bits = SyntheticBits(ch, s.cell);
        g.advance = s.cell.cx + 1;
        FigureBuilder box(0, -s.ascent);
        box.Lines({{s.cell.cx, -s.ascent}, {s.cell.cx, s.cell.cy - s.ascent}, {0, s.cell.cy - s.ascent}}).Close();
        g.outline = {box.Done()};
        req.glyphs.emplace_back(ch, std::move(g));
    }
    return Font(plat::eng::CreateFont(req));
}

String MakeString(FONTOBJ* font, const std::u16string& text, POINTL origin, bool withPositions, ULONG batch,
                  FLONG accel, ULONG charInc) {
    plat::eng::StringRequest req;
    req.font = font;
    req.text = text;
    req.origin = origin;
    req.withPositions = withPositions;
    req.batch = batch;
    req.accel = accel;
    req.charInc = charInc;
    return String(plat::eng::CreateString(req));
}

std::vector<std::vector<GLYPHPOS>> EnumerateGlyphs(STROBJ* string) {
    std::vector<std::vector<GLYPHPOS>> out;
    STROBJ_vEnumStart(string);
    BOOL more;
    do {
        ULONG n = 0;
        GLYPHPOS* gp = nullptr;
        more = STROBJ_bEnum(string, &n, &gp);
        if (more == BOOL(DDI_ERROR)) break;
        if (n) out.emplace_back(gp, gp + n);
    } while (more);
    return out;
}

std::vector<plat::eng::Call> CallsNamed(const std::string& name) {
    std::vector<plat::eng::Call> out;
    for (const auto& c : plat::eng::Calls())
        if (c.name == name) out.push_back(c);
    return out;
}

void FailEngine(const std::string& name, int nth, bool sticky) {
    plattest::FailCall(name, ERROR_NOT_ENOUGH_MEMORY, nth, sticky);
}

}  // namespace ddikit
