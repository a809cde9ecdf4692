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
    plat::eng::ClipSpec spec;
    spec.complexity = DC_TRIVIAL;
    spec.bounds = bounds;
    return Clip(plat::eng::CreateClip(spec));
}

Clip RectClip(const RECTL& rect, ULONG uniq) {
    plat::eng::ClipSpec spec;
    spec.complexity = DC_RECT;
    spec.bounds = rect;
    spec.uniq = uniq;
    return Clip(plat::eng::CreateClip(spec));
}

Clip ComplexClip(const std::vector<RECTL>& rects, ULONG uniq, std::vector<plat::eng::Figure> outline) {
    plat::eng::ClipSpec spec;
    spec.complexity = DC_COMPLEX;
    spec.uniq = uniq;
    spec.rects = rects;
    spec.outline = std::move(outline);
    if (!rects.empty()) {
        spec.bounds = rects[0];
        for (const RECTL& r : rects) {
            spec.bounds.left = std::min(spec.bounds.left, r.left);
            spec.bounds.top = std::min(spec.bounds.top, r.top);
            spec.bounds.right = std::max(spec.bounds.right, r.right);
            spec.bounds.bottom = std::max(spec.bounds.bottom, r.bottom);
        }
    }
    return Clip(plat::eng::CreateClip(spec));
}

Xlate TableXlate(const std::vector<ULONG>& table, FLONG flags) {
    plat::eng::XlateSpec spec;
    spec.flags = flags;
    spec.srcType = PAL_INDEXED;
    spec.dstType = PAL_BGR;
    spec.table = table;
    spec.dst.mode = PAL_BGR;
    return Xlate(plat::eng::CreateXlate(spec));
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
    plat::eng::XlateSpec spec;
    spec.flags = flags;
    spec.srcType = USHORT(src.mode);
    spec.dstType = USHORT(dst.mode);
    spec.src = src;
    spec.dst = dst;
    return Xlate(plat::eng::CreateXlate(spec));
}

Brush SolidBrush(ULONG colour, FLONG colorType) {
    plat::eng::BrushSpec spec;
    spec.solid = colour;
    spec.colorType = colorType;
    return Brush(plat::eng::CreateBrush(spec));
}

Brush HatchBrush(ULONG hatch, ULONG foreground, ULONG background, SURFOBJ* target, PFN_DrvRealizeBrush realize) {
    plat::eng::BrushSpec spec;
    spec.pattern = true;
    spec.hatch = hatch;
    spec.foreground = foreground;
    spec.background = background;
    spec.target = target;
    spec.realize = realize;
    return Brush(plat::eng::CreateBrush(spec));
}

Brush PatternBrush(SURFOBJ* pattern, XLATEOBJ* xlate, SURFOBJ* target, PFN_DrvRealizeBrush realize,
                   FLONG colorType) {
    plat::eng::BrushSpec spec;
    spec.pattern = true;
    spec.patternSurface = pattern;
    spec.xlate = xlate;
    spec.target = target;
    spec.realize = realize;
    spec.colorType = colorType;
    return Brush(plat::eng::CreateBrush(spec));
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
    plat::eng::FontSpec spec;
    spec.family = family;
    spec.height = height;
    spec.escapement = escapement;
    spec.simulations = simulations;
    return Font(plat::eng::CreateFont(spec));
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

Font SyntheticFont(const SyntheticSpec& s) {
    plat::eng::FontSpec spec;
    spec.synthetic = true;
    spec.family = s.family;
    spec.face = s.face;
    spec.height = s.height;
    spec.uniq = s.uniq;
    spec.simulations = s.simulations;
    spec.escapement = s.escapement;
    spec.mirrored = s.mirrored;
    IFIMETRICS& m = spec.metrics;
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
        spec.glyphs.emplace_back(ch, std::move(g));
    }
    return Font(plat::eng::CreateFont(spec));
}

String MakeString(FONTOBJ* font, const std::u16string& text, POINTL origin, bool withPositions, ULONG batch,
                  FLONG accel, ULONG charInc) {
    plat::eng::StringSpec spec;
    spec.font = font;
    spec.text = text;
    spec.origin = origin;
    spec.withPositions = withPositions;
    spec.batch = batch;
    spec.accel = accel;
    spec.charInc = charInc;
    return String(plat::eng::CreateString(spec));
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
