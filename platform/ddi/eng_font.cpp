// Fonts: real TrueType faces found through fontconfig and drawn by FreeType, or
// synthetic faces made by tests; their IFIMETRICS, transform and glyphs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/ddi/ddi_internal.h"
#include "platform/ddi/font_internal.h"
#include "platform/faces/faces_internal.h"
#include "platform/faces/font_libraries.h"

namespace plat::eng {

namespace {

// Creates fonts and serves their metrics, transform and glyphs from per-font caches. Creation
// either copies a synthetic description or has a file matched and opened by FreeType, then builds
// the metrics block and the transform before the font is registered. Glyphs are made on first
// request, bits before outline, and stay in the font, so the pointers handed to the module last as
// long as the font does. Work on FreeType faces is done under one shared mutex, which is taken by
// the functions that call the loader and not by the loader itself.
ULONG g_nextUniq = 1;

bool EqualFamily(const std::u16string& a, const std::u16string& b) { return EqualNoCase(a, b); }

// IFIMETRICS followed by its four names, zero-terminated UTF-16.
void BuildIfi(Font* f, const IFIMETRICS& base, const std::u16string& family, const std::u16string& style,
              const std::u16string& face, const std::u16string& unique) {
    const std::u16string* names[] = {&family, &style, &face, &unique};
    size_t total = sizeof(IFIMETRICS);
    // Sizes are in bytes with the terminator included, so a two-letter name takes 6.
    for (auto* n : names) total += (n->size() + 1) * 2;
    // The buffer is counted in 8-byte units, which rounds the size up and keeps the structure at
    // its start aligned.
    f->ifi.assign((total + 7) / 8, 0);
    auto* bytes = reinterpret_cast<uint8_t*>(f->ifi.data());
    IFIMETRICS ifi = base;
    ifi.cjThis = ULONG(total);
    ifi.cjIfiExtra = 0;
    ifi.dpFontSim = 0;
    ifi.dpCharSets = 0;
    PTRDIFF at = sizeof(IFIMETRICS);
    // Must stay in the same order as names, since both are walked with one index.
    PTRDIFF* offsets[] = {&ifi.dpwszFamilyName, &ifi.dpwszStyleName, &ifi.dpwszFaceName, &ifi.dpwszUniqueName};
    for (int i = 0; i < 4; ++i) {
        *offsets[i] = at;
        std::memcpy(bytes + at, names[i]->c_str(), (names[i]->size() + 1) * 2);
        at += PTRDIFF((names[i]->size() + 1) * 2);
    }
    // Copied last, because the loop above is what fills in the name offsets.
    std::memcpy(bytes, &ifi, sizeof ifi);
}

// The metrics of a real face in font units.
IFIMETRICS FaceMetrics(FT_Face face) {
    IFIMETRICS m{};
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    const bool fixed = FT_IS_FIXED_WIDTH(face);
    m.fwdUnitsPerEm = FWORD(face->units_per_EM);
    m.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_RETURNS_OUTLINES |
               FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED | (fixed ? FM_INFO_CONSTANT_WIDTH : 0);
    m.fwdWinAscender = FWORD(face->ascender);
    // FreeType gives the descender as a negative number below the baseline; this field holds it as
    // a positive distance.
    m.fwdWinDescender = FWORD(-face->descender);
    m.fwdMaxCharInc = FWORD(face->max_advance_width);
    m.rclFontBox = RECTL{LONG(face->bbox.xMin), LONG(face->bbox.yMax), LONG(face->bbox.xMax), LONG(face->bbox.yMin)};
    m.usWinWeight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? FW_BOLD : FW_NORMAL;
    m.jWinCharSet = ANSI_CHARSET;
    m.jWinPitchAndFamily = BYTE(fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_ROMAN));
    m.wcFirstChar = 0x20;
    m.wcLastChar = 0xFFFF;
    m.wcDefaultChar = 0x20;
    m.wcBreakChar = 0x20;
    // FreeType marks a missing OS/2 table with version 0xFFFF. In that case the values set above
    // from the face itself remain.
    if (os2 && os2->version != 0xFFFF) {
        m.usWinWeight = os2->usWeightClass;
        m.fsType = os2->fsType;
        m.fsSelection = os2->fsSelection;
        m.fwdWinAscender = FWORD(os2->usWinAscent);
        m.fwdWinDescender = FWORD(os2->usWinDescent);
        m.fwdTypoAscender = os2->sTypoAscender;
        m.fwdTypoDescender = os2->sTypoDescender;
        m.fwdTypoLineGap = os2->sTypoLineGap;
        m.fwdAveCharWidth = os2->xAvgCharWidth;
        m.fwdSubscriptXSize = os2->ySubscriptXSize;
        m.fwdSubscriptYSize = os2->ySubscriptYSize;
        m.fwdSubscriptXOffset = os2->ySubscriptXOffset;
        m.fwdSubscriptYOffset = os2->ySubscriptYOffset;
        m.fwdSuperscriptXSize = os2->ySuperscriptXSize;
        m.fwdSuperscriptYSize = os2->ySuperscriptYSize;
        m.fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
        m.fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
        m.fwdStrikeoutSize = os2->yStrikeoutSize;
        m.fwdStrikeoutPosition = os2->yStrikeoutPosition;
        m.wcFirstChar = os2->usFirstCharIndex;
        m.wcLastChar = os2->usLastCharIndex;
        // These four fields exist only from version 2 of the table on; older fonts keep the
        // defaults.
        if (os2->version >= 2) {
            m.fwdCapHeight = os2->sCapHeight;
            m.fwdXHeight = os2->sxHeight;
            m.wcDefaultChar = os2->usDefaultChar;
            m.wcBreakChar = os2->usBreakChar;
        }
        std::memcpy(&m.panose, os2->panose, sizeof m.panose);
        std::memcpy(m.achVendId, os2->achVendID, 4);
        // Bit 0 stands for Latin 1 and bit 17 for Japanese. A font that has both stays with the
        // ANSI set.
        if (!(os2->ulCodePageRange1 & 1) && (os2->ulCodePageRange1 & (1u << 17))) m.jWinCharSet = SHIFTJIS_CHARSET;
        // Sans-serif faces by their PANOSE serif style.
        if (!fixed && os2->panose[0] == 2 && os2->panose[1] >= 11 && os2->panose[1] <= 13)
            m.jWinPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    }
    if (hhea) {
        m.fwdMacAscender = hhea->Ascender;
        m.fwdMacDescender = hhea->Descender;
        m.fwdMacLineGap = hhea->Line_Gap;
    }
    if (post) {
        m.fwdUnderscoreSize = FWORD(post->underlineThickness);
        m.fwdUnderscorePosition = FWORD(post->underlinePosition);
    }
    // The byte-sized copies are capped, not truncated: 0x20AC becomes 0xFF rather than 0xAC.
    m.chFirstChar = BYTE(std::min<int>(m.wcFirstChar, 0xFF));
    m.chLastChar = BYTE(std::min<int>(m.wcLastChar, 0xFF));
    m.chDefaultChar = BYTE(std::min<int>(m.wcDefaultChar, 0xFF));
    m.chBreakChar = BYTE(std::min<int>(m.wcBreakChar, 0xFF));
    m.ptlBaseline = POINTL{1, 0};
    m.ptlAspect = POINTL{1, 1};
    m.ptlCaret = POINTL{0, 1};
    return m;
}

// Notional space to device space: em height over units per em, turned by the
// escapement, optionally mirrored on x.
XFORML NotionalToDevice(const FontRequest& req, double unitsPerEm) {
    // A height of 16 with 2048 units per em gives 1/128 pixel per unit. Without a valid em size
    // the scale is 1.
    const double s = unitsPerEm > 0 ? double(req.height) / unitsPerEm : 1.0;
    // The escapement is in tenths of a degree, so 900 is a quarter turn.
    const double a = double(req.escapement) / 10.0 * M_PI / 180.0;
    const double c = std::cos(a), sn = std::sin(a);
    XFORML m{};
    m.eM11 = FLOATL(s * c);
    m.eM12 = FLOATL(-s * sn);
    m.eM21 = FLOATL(s * sn);
    m.eM22 = FLOATL(s * c);
    // eM11 and eM12 are the factors of the notional x, so negating them mirrors the glyph along
    // its own baseline, before the turn.
    if (req.mirrored) {
        m.eM11 = -m.eM11;
        m.eM12 = -m.eM12;
    }
    return m;
}

// From 6 fractional bits to 4, rounding halves away from zero: 64 becomes 16, 6 becomes 2 and -6
// becomes -2. The separate negative branch keeps the rounding symmetric around the origin.
FIX ToFix(FT_Pos p26) { return FIX(p26 >= 0 ? (p26 + 2) / 4 : -((-p26 + 2) / 4)); }

// Loads a glyph of a real face at the font's size and transform.
bool LoadGlyph(Font* f, HGLYPH hg, FT_Int32 flags) {
    // The caller must hold the FreeType mutex, and keep it while it reads the slot: size,
    // transform and slot belong to the face, and the next load overwrites them.
    FT_Face face = f->face;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max<LONG>(f->req.height, 1))) != 0) return false;
    const double a = double(f->req.escapement) / 10.0 * M_PI / 180.0;
    FT_Matrix m;
    // FreeType matrices are 16.16 fixed point, where 65536 is 1. A turn of 45 degrees gives 46341
    // here.
    m.xx = FT_Fixed(std::lround(std::cos(a) * 65536));
    m.xy = FT_Fixed(std::lround(-std::sin(a) * 65536));
    m.yx = FT_Fixed(std::lround(std::sin(a) * 65536));
    m.yy = m.xx;
    if (f->req.mirrored) {
        // In this layout the x factors are xx and yx, so these are the two to negate for the same
        // mirror as in NotionalToDevice.
        m.xx = -m.xx;
        m.yx = -m.yx;
    }
    // Set before the load, because FT_Load_Glyph applies the transform while loading.
    FT_Set_Transform(face, &m, nullptr);
    if (FT_Load_Glyph(face, hg, flags) != 0) return false;
    // The simulations change the glyph in the slot, not the face, so they have to be repeated
    // after each load.
    if (f->req.simulations & FO_SIM_ITALIC) FT_GlyphSlot_Oblique(face->glyph);
    if (f->req.simulations & FO_SIM_BOLD) FT_GlyphSlot_Embolden(face->glyph);
    return true;
}

// Collects the contours that FreeType reports as figures. last holds the current point in
// FreeType's own units, unrounded, because the conic conversion needs it.
struct OutlineSink {
    std::vector<Figure> figures;
    FT_Vector last{};
    // FreeType's y grows upwards and the device's downwards, hence the minus.
    static POINTFIX P(const FT_Vector* v) { return POINTFIX{ToFix(v->x), ToFix(-v->y)}; }
    void Add(bool bezier, std::initializer_list<POINTFIX> pts) {
        // Points that arrive before a contour has begun have no figure to join and are dropped.
        if (figures.empty()) return;
        auto& runs = figures.back().runs;
        // Neighbouring pieces of the same kind share a run; a new one starts when lines change to
        // curves or back.
        if (runs.empty() || runs.back().bezier != bezier) runs.push_back(Figure::Run{bezier, {}});
        runs.back().points.insert(runs.back().points.end(), pts);
    }
};

int OutlineMove(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    Figure f;
    f.start = OutlineSink::P(to);
    f.closed = true;  // outline contours are closed
    s->figures.push_back(std::move(f));
    s->last = *to;
    // Zero tells FreeType to go on; another value would end the decomposition with an error.
    return 0;
}
int OutlineLine(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->Add(false, {OutlineSink::P(to)});
    s->last = *to;
    return 0;
}
int OutlineConic(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    // The quadratic curve as a cubic one: control points two thirds of the way to c.
    FT_Vector c1{s->last.x + 2 * (c->x - s->last.x) / 3, s->last.y + 2 * (c->y - s->last.y) / 3};
    // From (0,0) over c = (30,60) to (60,0), the control points are (20,40) and (40,40). They are
    // computed before the rounding to four fractional bits.
    FT_Vector c2{to->x + 2 * (c->x - to->x) / 3, to->y + 2 * (c->y - to->y) / 3};
    s->Add(true, {OutlineSink::P(&c1), OutlineSink::P(&c2), OutlineSink::P(to)});
    s->last = *to;
    return 0;
}
int OutlineCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    s->Add(true, {OutlineSink::P(c1), OutlineSink::P(c2), OutlineSink::P(to)});
    s->last = *to;
    return 0;
}

// Copies 1-bit rows into a GLYPHBITS block.
void StoreBits(GlyphEntry* g, POINTL origin, SIZEL size, const uint8_t* rows, ptrdiff_t pitch) {
    const size_t rowBytes = (size_t(size.cx) + 7) / 8;
    // At least one byte of image data is reserved, so a glyph without ink, such as a space, still
    // gets a valid block.
    const size_t bytes = offsetof(GLYPHBITS, aj) + std::max<size_t>(rowBytes * size_t(size.cy), 1);
    g->bitsStore.assign((bytes + 7) / 8, 0);
    auto* gb = reinterpret_cast<GLYPHBITS*>(g->bitsStore.data());
    gb->ptlOrigin = origin;
    gb->sizlBitmap = size;
    auto* out = reinterpret_cast<uint8_t*>(g->bitsStore.data()) + offsetof(GLYPHBITS, aj);
    // Rows are copied singly because the source pitch may be wider than the packed row: 10 pixels
    // take 2 bytes here whatever the pitch.
    for (LONG y = 0; y < size.cy; ++y) std::memcpy(out + size_t(y) * rowBytes, rows + y * pitch, rowBytes);
    g->bits.gdf.pgb = gb;
}

bool RealBits(Font* f, HGLYPH hg, GlyphEntry* g) {
    // Held until the bits are copied, since the slot's bitmap is valid only until the next load on
    // this face.
    std::lock_guard<std::mutex> lock(faces::FreeTypeMutex());
    if (!LoadGlyph(f, hg, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO)) return false;
    FT_GlyphSlot slot = f->face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    // bitmap_top counts upwards from the baseline to the top row, so a value of 12 becomes an
    // origin of y = -12.
    StoreBits(g, POINTL{slot->bitmap_left, -slot->bitmap_top}, SIZEL{LONG(bm.width), LONG(bm.rows)}, bm.buffer,
              bm.pitch);
    g->advance = POINTFIX{ToFix(slot->advance.x), ToFix(-slot->advance.y)};
    return true;
}

bool RealOutline(Font* f, HGLYPH hg, GlyphEntry* g) {
    std::lock_guard<std::mutex> lock(faces::FreeTypeMutex());
    // Embedded bitmaps are refused so that the slot holds an outline, and hinting is off, so the
    // shape may differ slightly from the hinted bits.
    if (!LoadGlyph(f, hg, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING)) return false;
    FT_GlyphSlot slot = f->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    OutlineSink sink;
    FT_Outline_Funcs funcs{OutlineMove, OutlineLine, OutlineConic, OutlineCubic, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &sink) != 0) return false;
    g->outline = sink.figures;
    return true;
}

const SyntheticGlyph* SyntheticOf(Font* f, HGLYPH hg) {
    // Synthetic glyph handles start at 1, as GlyphIndex hands them out; 0 means no glyph.
    if (hg == 0 || hg > f->req.glyphs.size()) return nullptr;
    return &f->req.glyphs[hg - 1].second;
}

// The glyph's entry with what the mode asks for; null when it cannot be made.
GlyphEntry* Glyph(Font* f, HGLYPH hg, ULONG mode) {
    // firstGlyphs is a shortcut for low handles that stores pointers into f->glyphs, so that
    // container must keep its elements in place when it grows.
    GlyphEntry* known = hg < f->firstGlyphs.size() ? f->firstGlyphs[hg] : nullptr;
    if (!known) {
        known = &f->glyphs[hg];
        if (hg < f->firstGlyphs.size()) f->firstGlyphs[hg] = known;
    }
    GlyphEntry& g = *known;
    g.bits.hg = g.path.hg = hg;
    if (mode == FO_GLYPHBITS && !g.haveBits) {
        if (f->face) {
            if (!RealBits(f, hg, &g)) return nullptr;
        } else {
            const SyntheticGlyph* s = SyntheticOf(f, hg);
            const SyntheticGlyph empty{};
            // An unknown handle of a synthetic font gets the default glyph instead of an error.
            const SyntheticGlyph& src = s ? *s : empty;
            const size_t rowBytes = (size_t(std::max<LONG>(src.size.cx, 0)) + 7) / 8;
            // StoreBits copies without a length check, so a description with too few bytes for its
            // size is turned down here.
            if (src.bits.size() < rowBytes * size_t(std::max<LONG>(src.size.cy, 0))) return nullptr;
            StoreBits(&g, src.origin, src.size, src.bits.data(), ptrdiff_t(rowBytes));
            g.advance = POINTFIX{src.advance * 16, 0};
        }
        auto* gb = g.bits.gdf.pgb;
        g.bits.fxD = FIX(std::lround(std::hypot(g.advance.x, g.advance.y)));
        // Metrics are in sixteenths of a pixel, with ink heights counted upwards. An origin of
        // (1,-12) and a size of 8 by 12 give fxA = 16, fxAB = 144, fxInkTop = 192 and fxInkBottom
        // = 0.
        g.bits.fxA = gb->ptlOrigin.x * 16;
        g.bits.fxAB = (gb->ptlOrigin.x + gb->sizlBitmap.cx) * 16;
        g.bits.fxInkTop = -gb->ptlOrigin.y * 16;
        g.bits.fxInkBottom = -(gb->ptlOrigin.y + gb->sizlBitmap.cy) * 16;
        g.bits.rclInk = RECTL{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + gb->sizlBitmap.cx,
                              gb->ptlOrigin.y + gb->sizlBitmap.cy};
        // From 4 to 32 fractional bits: an advance of one pixel, 16, becomes 1 << 32.
        g.bits.ptqD.x.QuadPart = LONGLONG(g.advance.x) << 28;
        g.bits.ptqD.y.QuadPart = LONGLONG(g.advance.y) << 28;
        // Set last, so a failure above leaves the entry unfinished and the next request tries
        // again.
        g.haveBits = true;
    }
    if (mode == FO_PATHOBJ && !g.path.gdf.ppo) {
        // The outline's glyph data carries the same metrics as its bits.
        if (!g.haveBits && !Glyph(f, hg, FO_GLYPHBITS)) return nullptr;
        // The metrics are copied from the bits, but the glyph data must not be: it would put the
        // bitmap pointer where the path pointer belongs and make the test above take the outline
        // as done.
        GLYPHDEF keep = g.path.gdf;
        g.path = g.bits;
        g.path.gdf = keep;
        if (f->face) {
            if (!RealOutline(f, hg, &g)) return nullptr;
        } else {
            const SyntheticGlyph* s = SyntheticOf(f, hg);
            if (s) g.outline = s->outline;
        }
        // The path belongs to this entry and is removed in the font's destructor.
        g.path.gdf.ppo = CreatePath(g.outline);
    }
    return &g;
}

}  // namespace

Registry<Font>& Fonts() {
    // Allocated and never deleted, so fonts still registered at exit are not destroyed after the
    // registries and the FreeType library they depend on.
    static auto* r = new Registry<Font>;
    return *r;
}

Font::~Font() {
    for (auto& [hg, g] : glyphs)
        if (g.path.gdf.ppo) Paths().Remove(g.path.gdf.ppo);
    if (xform) DeleteXform(xform);
    if (face) {
        // The destructor takes the FreeType mutex itself, so a font with an open face must not be
        // destroyed by a thread that already holds it.
        std::lock_guard<std::mutex> lock(faces::FreeTypeMutex());
        FT_Done_Face(face);
    }
}

FONTOBJ* CreateFont(const FontRequest& req) {
    auto f = std::make_unique<Font>();
    f->req = req;
    IFIMETRICS metrics{};
    std::u16string family, style = u"Regular", face;
    if (req.synthetic) {
        metrics = req.metrics;
        family = req.family;
        // A description without a face name uses its family name for both.
        face = req.face.empty() ? req.family : req.face;
        f->family = family;
    } else {
        std::string file;
        int index = 0;
        std::u16string found;
        {
            // Confined to this block, so the mutex is free again before an early return or an
            // exception destroys the font.
            std::lock_guard<std::mutex> lock(faces::FreeTypeMutex());
            if (!faces::Library() ||
                !faces::MatchFile(req.family, req.weight, req.italic, nullptr, &file, &index, &found)) {
                LogCall("CreateFont", [&] {
                    return Args().Add("family", ToUtf8(req.family)).Add("found", "none").str();
                });
                return nullptr;
            }
            if (FT_New_Face(faces::Library(), file.c_str(), index, &f->face) != 0) {
                // Makes sure the destructor does not close a face that was never opened.
                f->face = nullptr;
                LogCall("CreateFont", [&] { return Args().Add("family", ToUtf8(req.family)).Add("file", file).str(); });
                return nullptr;
            }
            metrics = FaceMetrics(f->face);
        }
        // A family the machine lacks is replaced by the one fontconfig finds.
        const bool fallback = !EqualFamily(found, req.family);
        LogCall("CreateFont", [&] {
            return Args()
                .Add("family", '"' + ToUtf8(req.family) + '"')
                .Add("found", '"' + ToUtf8(found) + '"')
                .Add("fallback", fallback ? "yes" : "no")
                .Add("file", file)
                .str();
        });
        f->file = file;
        f->family = family = found;
        style = f->face->style_name ? FromUtf8(f->face->style_name) : u"Regular";
        // Plain styles go by the family name alone, while another style is appended, as in the
        // family name followed by Bold.
        face = (style == u"Regular" || style == u"Book" || style.empty()) ? family : family + u" " + style;
    }
    BuildIfi(f.get(), metrics, family, style, face, face + u" " + style);
    f->xform = CreateXform(NotionalToDevice(req, metrics.fwdUnitsPerEm));
    FONTOBJ& fo = f->pub;
    // A requested identifier is used as it stands; otherwise the counter supplies the next one.
    fo.iUniq = req.uniq ? req.uniq : g_nextUniq++;
    fo.iFace = 1;
    // The widest advance scaled to pixels: 2400 units at height 16 and 2048 units per em are
    // 18.75, stored as 19.
    fo.cxMax = ULONG(std::lround(std::max<double>(metrics.fwdMaxCharInc, 0) * double(req.height) /
                                 std::max<double>(metrics.fwdUnitsPerEm, 1)));
    fo.flFontType = FO_TYPE_TRUETYPE | (req.simulations & (FO_SIM_BOLD | FO_SIM_ITALIC));
    fo.iTTUniq = fo.iUniq;
    fo.iFile = reinterpret_cast<ULONG_PTR>(f.get());
    return &Fonts().Add(std::move(f))->pub;
}

void DeleteFont(FONTOBJ* font) { Fonts().Remove(font); }

Font* FontOf(FONTOBJ* font) { return font ? Fonts().Find(font) : nullptr; }

GlyphEntry* GlyphOfFont(Font* f, HGLYPH hg, ULONG mode) { return Glyph(f, hg, mode); }

HGLYPH GlyphIndex(Font* f, char16_t ch) {
    // The table holds the handle plus one, so 0 means not looked up yet. A character without a
    // glyph is stored as 1 and is not searched for again.
    if (ch < f->firstIndices.size() && f->firstIndices[ch]) return f->firstIndices[ch] - 1;
    if (auto it = f->indices.find(ch); it != f->indices.end()) return it->second;
    HGLYPH hg = 0;
    if (f->face) {
        std::lock_guard<std::mutex> lock(faces::FreeTypeMutex());
        hg = FT_Get_Char_Index(f->face, ch);
    } else {
        // The first entry for the character wins if it is listed twice.
        for (size_t i = 0; i < f->req.glyphs.size() && !hg; ++i)
            if (f->req.glyphs[i].first == ch) hg = HGLYPH(i + 1);
    }
    if (ch < f->firstIndices.size())
        f->firstIndices[ch] = hg + 1;
    else
        f->indices.emplace(ch, hg);
    return hg;
}

HGLYPH GlyphOf(FONTOBJ* font, char16_t ch) {
    Font* f = FontOf(font);
    return f ? GlyphIndex(f, ch) : 0;
}

POINTFIX GlyphAdvance(FONTOBJ* font, HGLYPH glyph) {
    Font* f = FontOf(font);
    // Asks for the bits because the advance is filled in along with them, so the first call for a
    // glyph also renders it.
    GlyphEntry* g = f ? Glyph(f, glyph, FO_GLYPHBITS) : nullptr;
    return g ? g->advance : POINTFIX{0, 0};
}

// Both results are written even for an unknown font, as zeros. Otherwise they are rounded up so
// that no ink row is lost: 1900 units at height 16 and 2048 units per em are 14.84, returned as
// 15.
void FontExtent(FONTOBJ* font, LONG* ascent, LONG* descent) {
    Font* f = FontOf(font);
    *ascent = *descent = 0;
    if (!f) return;
    const auto* ifi = reinterpret_cast<const IFIMETRICS*>(f->ifi.data());
    const double s = double(f->req.height) / std::max<double>(ifi->fwdUnitsPerEm, 1);
    *ascent = LONG(std::ceil(ifi->fwdWinAscender * s));
    *descent = LONG(std::ceil(ifi->fwdWinDescender * s));
}

std::u16string FontFamily(FONTOBJ* font) {
    Font* f = FontOf(font);
    return f ? f->family : std::u16string();
}

std::string FontFile(FONTOBJ* font) {
    Font* f = FontOf(font);
    // A synthetic font has no file, so its result is empty too.
    return f ? f->file : std::string();
}

}  // namespace plat::eng

using namespace plat::eng;
namespace raster = plat::raster;

ENGAPI IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* font) try {
    Font* f = FontOf(font);
    // Points into the font's own buffer, so it is valid only until the font is deleted.
    return f ? reinterpret_cast<IFIMETRICS*>(f->ifi.data()) : nullptr;
} PLAT_GUARD(nullptr)

ENGAPI XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* font) try {
    Font* f = FontOf(font);
    return f ? f->xform : nullptr;
} PLAT_GUARD(nullptr)

ENGAPI ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs, PVOID* data) try {
    LogCall("FONTOBJ_cGetGlyphs", [&] {
        return Args().Add("mode", mode).Add("glyph", glyphs ? *glyphs : 0).str();
    });
    Font* f = FontOf(font);
    if (!f || !glyphs || !data || count == 0 || (mode != FO_GLYPHBITS && mode != FO_PATHOBJ)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (ShouldFail("FONTOBJ_cGetGlyphs")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // One glyph is served per call whatever the count; the module has to call again for the next
    // handle.
    GlyphEntry* g = Glyph(f, *glyphs, mode);
    if (!g) return 0;
    *data = mode == FO_GLYPHBITS ? &g->bits : &g->path;
    return 1;
} PLAT_GUARD(0)
