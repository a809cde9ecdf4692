// Strings of glyphs (STROBJ) and the engine's own text drawing.
#include <algorithm>
#include <cmath>

#include "platform/ddi/font_internal.h"

namespace plat::eng {

// Builds strings of glyphs and draws them on engine bitmaps. CreateString places each glyph, works
// out the background box and keeps the result in the Strings() registry. A module then reads the
// glyphs through pgp or in batches with STROBJ_bEnum, whose position lives in the String and is
// reset by STROBJ_vEnumStart. EngTextOut walks the stored glyphs directly, without moving that
// position, and blits each one as a mask through the clip rectangles.
struct String {
    STROBJ pub{};
    std::u16string text;  // pwszOrg, zero-terminated
    std::vector<GLYPHPOS> glyphs;
    ULONG batch = 0;
    size_t next = 0;
    FONTOBJ* font = nullptr;
};

namespace {

Registry<String>& Strings() {
    static auto* r = new Registry<String>;
    return *r;
}

// Right and bottom are exclusive, so inverted rectangles count as empty as well.
bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

// Gives null for an unknown font. The glyphs keep pointers into the font's glyph entries, so the
// font must outlive the string.
STROBJ* CreateString(const StringRequest& req) {
    Font* f = FontOf(req.font);
    if (!f) return nullptr;
    auto s = std::make_unique<String>();
    s->text = req.text;
    s->font = req.font;
    s->batch = req.batch;
    const bool indices = (req.accel & SO_GLYPHINDEX_TEXTOUT) != 0;
    LONG ascent = 0, descent = 0;
    FontExtent(req.font, &ascent, &descent);
    // Glyphs placed from the origin by their advances, unless placed by the caller.
    FIX x = req.origin.x * 16, y = req.origin.y * 16;
    RECTL box{0, 0, 0, 0};
    bool level = true;
    for (size_t i = 0; i < req.text.size(); ++i) {
        GLYPHPOS gp{};
        gp.hg = indices ? HGLYPH(req.text[i]) : GlyphIndex(f, req.text[i]);
        if (i < req.positions.size()) {
            gp.ptl = req.positions[i];
        } else {
            // Rounds 28.4 to the nearest pixel, halves upward: 24 (1.5) gives 2 and -24 gives -1.
            // Floor is needed because integer division rounds towards zero, which would turn -20
            // (-1.25) into 0 instead of -1.
            gp.ptl = POINTL{LONG(std::floor((x + 8) / 16.0)), LONG(std::floor((y + 8) / 16.0))};
        }
        GlyphEntry* g = GlyphOfFont(f, gp.hg, FO_GLYPHBITS);
        // A glyph the font cannot give still takes its place in the string, with no advance and a
        // null pgdf.
        const POINTFIX adv = g ? g->advance : POINTFIX{0, 0};
        // The pen moves on for glyphs placed by the caller too, so if positions run out, the rest
        // follow from the origin plus all advances so far.
        x += adv.x;
        y += adv.y;
        if (g) gp.pgdf = &g->bits.gdf;
        if (!s->glyphs.empty() && gp.ptl.y != s->glyphs.front().ptl.y) level = false;
        // The cell of the glyph: its advance along the baseline, ascent to descent.
        const RECTL cell{std::min<LONG>(gp.ptl.x, gp.ptl.x + adv.x / 16), gp.ptl.y - ascent,
                         std::max<LONG>(gp.ptl.x + 1, gp.ptl.x + adv.x / 16), gp.ptl.y + descent};
        if (g && g->bits.gdf.pgb) {
            const GLYPHBITS* gb = g->bits.gdf.pgb;
            // The ink can reach outside the cell, as with slanted letters, so both go into the
            // box.
            const RECTL ink{gp.ptl.x + gb->ptlOrigin.x, gp.ptl.y + gb->ptlOrigin.y,
                            gp.ptl.x + gb->ptlOrigin.x + gb->sizlBitmap.cx,
                            gp.ptl.y + gb->ptlOrigin.y + gb->sizlBitmap.cy};
            for (const RECTL& r : {cell, ink}) {
                if (Empty(r)) continue;
                // The first rectangle replaces the empty box. Uniting with it would stretch the
                // background to the point 0,0.
                if (Empty(box)) {
                    box = r;
                    continue;
                }
                box = RECTL{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                            std::max(box.bottom, r.bottom)};
            }
        }
        s->glyphs.push_back(gp);
    }
    s->text.push_back(u'\0');
    STROBJ& so = s->pub;
    so.cGlyphs = ULONG(req.text.size());
    // An empty string or a single glyph counts as level.
    so.flAccel = req.accel | (level && !(req.accel & SO_VERTICAL) ? SO_HORIZONTAL : 0);
    so.ulCharInc = req.charInc;
    so.rclBkGround = Empty(req.background) ? box : req.background;
    // These pointers are taken after the last push_back, since growth could move the data. They
    // stay good because the String itself never moves once on the heap.
    so.pgp = req.withPositions ? s->glyphs.data() : nullptr;
    so.pwszOrg = reinterpret_cast<LPWSTR>(s->text.data());
    return &Strings().Add(std::move(s))->pub;
}

void DeleteString(STROBJ* string) { Strings().Remove(string); }

}  // namespace plat::eng

using namespace plat::eng;
namespace raster = plat::raster;

ENGAPI void WINAPI STROBJ_vEnumStart(STROBJ* string) try {
    String* s = Strings().Find(string);
    if (s) s->next = 0;
} PLAT_GUARD()

ENGAPI BOOL WINAPI STROBJ_bEnum(STROBJ* string, ULONG* count, PGLYPHPOS* positions) try {
    String* s = Strings().Find(string);
    if (!s || !count || !positions) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // DDI_ERROR is not zero, so a caller that tests only for FALSE takes it for success.
        return DDI_ERROR;
    }
    const size_t total = s->glyphs.size();
    const size_t n = std::min<size_t>(s->batch ? s->batch : total, total - std::min(s->next, total));
    *count = ULONG(n);
    *positions = n ? s->glyphs.data() + s->next : nullptr;
    s->next += n;
    return s->next < total ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

ENGAPI BOOL WINAPI EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                              RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix) try {
    if (RecordingCalls()) {
        Args args;
        args.Add("glyphs", string ? string->cGlyphs : 0).Rect("opaque", opaque).Hex("mix", mix);
        args.Point("brushorg", brushOrigin).Add("extra", extra ? "yes" : "none");
        LogCall("EngTextOut", args.str());
    }
    const raster::Pixels dst = PixelsOf(SurfaceOf(surface) ? surface : nullptr);
    String* s = Strings().Find(string);
    Font* f = FontOf(font);
    if (!dst.scan0 || !s || !f || !fore) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<raster::Rect> clipRects = RasterClip(clip, surface);
    auto brushOf = [&](BRUSHOBJ* b, raster::Brush* out, std::vector<uint8_t>* store, raster::Pixels* pat) {
        if (!BrushPixels(b, surface, out, store, pat)) return false;
        if (brushOrigin) out->originX = brushOrigin->x, out->originY = brushOrigin->y;
        return true;
    };
    // Fills one rectangle, once for each clip rectangle. The same operation stands in both bytes
    // of rop4, so it applies whether or not a mask bit is set.
    auto fillRect = [&](const RECTL& r, const raster::Brush& brush, uint8_t rop3) {
        raster::Blt b;
        b.dst = raster::Rect{r.left, r.top, r.right, r.bottom};
        b.brush = &brush;
        b.rop4 = uint32_t(rop3) | (uint32_t(rop3) << 8);
        for (const raster::Rect& c : clipRects) raster::BitBlt(dst, b, c);
    };

    // The opaque rectangle first, in the opaque brush.
    if (opaque && opaqueBrush && !Empty(*opaque)) {
        raster::Brush ob;
        std::vector<uint8_t> store;
        raster::Pixels pat;
        if (!brushOf(opaqueBrush, &ob, &store, &pat)) return FALSE;
        fillRect(*opaque, ob, 0xF0);
    }
    raster::Brush fb;
    std::vector<uint8_t> store;
    raster::Pixels pat;
    if (!brushOf(fore, &fb, &store, &pat)) return FALSE;
    // Only the low byte of the mix, the foreground one, is used.
    const uint8_t rop3 = Rop3OfRop2(mix & 0xFF);

    // Each glyph's bits as a mask: the brush where a bit is set, the page elsewhere.
    for (const GLYPHPOS& gp : s->glyphs) {
        GlyphEntry* g = GlyphOfFont(f, gp.hg, FO_GLYPHBITS);
        if (!g || !g->bits.gdf.pgb) continue;
        const GLYPHBITS* gb = g->bits.gdf.pgb;
        if (gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0) continue;
        raster::Pixels mask;
        mask.scan0 = const_cast<uint8_t*>(gb->aj);
        // Glyph rows are padded to whole bytes only: 10 pixels take 2 bytes.
        mask.delta = (gb->sizlBitmap.cx + 7) / 8;
        mask.width = gb->sizlBitmap.cx;
        mask.height = gb->sizlBitmap.cy;
        mask.format = raster::kBpp1;
        raster::Blt b;
        const LONG left = gp.ptl.x + gb->ptlOrigin.x, top = gp.ptl.y + gb->ptlOrigin.y;
        b.dst = raster::Rect{left, top, left + mask.width, top + mask.height};
        b.mask = &mask;
        b.brush = &fb;
        // The low byte acts where the mask is set. 0xAA in the high byte leaves the destination
        // alone elsewhere, so the page shows between the strokes.
        b.rop4 = rop3 | (0xAA << 8);
        for (const raster::Rect& c : clipRects) raster::BitBlt(dst, b, c);
    }
    // Underline and strike-out rectangles, up to the first empty one.
    for (RECTL* r = extra; r && !Empty(*r); ++r) fillRect(*r, fb, rop3);
    return TRUE;
} PLAT_GUARD(FALSE)
