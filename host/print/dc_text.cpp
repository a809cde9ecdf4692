// Text: glyphs of the selected font placed along the baseline, with the opaque
// background and the underline and strike-out as extra rectangles.
#include <algorithm>
#include <cmath>

#include "host/print/dc_internal.h"

namespace host::print {

namespace {

// Turns a text call into a TextCommand that fixes the text, font, glyph positions, colours and
// extra rectangles at the time of the call. TextOutW goes through ExtTextOutW, which works all
// this out in page coordinates and passes the command to Submit, to be drawn now or kept for the
// bands. Draw then shifts the recorded geometry by the offset it is given, builds a temporary
// engine string and clip, and hands them to the module or the engine. Later changes to the
// context's font or colours therefore do not affect a kept command.
RECTL Moved(const RECTL& r, LONG dx, LONG dy) { return RECTL{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }
// Empty rectangles are ignored on either side; otherwise an unused one at (0, 0) would stretch the
// bounds to the surface's origin.
void Unite(RECTL* a, const RECTL& b) {
    if (Empty(b)) return;
    if (Empty(*a)) {
        *a = b;
        return;
    }
    *a = RECTL{std::min(a->left, b.left), std::min(a->top, b.top), std::max(a->right, b.right),
               std::max(a->bottom, b.bottom)};
}

struct TextCommand : Command {
    std::shared_ptr<FontObject> font;
    std::u16string text;
    std::vector<POINTL> positions;  // page coordinates of every glyph's origin
    FLONG accel = 0;
    ULONG charInc = 0;
    RECTL opaque{};                 // the ETO_OPAQUE rectangle
    bool opaqueBackground = false;  // OPAQUE mode: the glyphs' background
    std::shared_ptr<BrushObject> fore, back;
    std::vector<RECTL> extra;  // underline, strike-out
    MIX mix = 0x0D0D;

    bool Draw(Dc& dc, LONG dx, LONG dy) override {
        plat::eng::StringRequest req;
        req.font = font->fo;
        req.text = text;
        req.accel = accel;
        req.charInc = charInc;
        // The recorded positions stay untouched so the command can be drawn again with another
        // offset: with dy = -500, a glyph at y = 620 lands at 120.
        for (const POINTL& p : positions) req.positions.push_back(POINTL{p.x + dx, p.y + dy});
        if (!req.positions.empty()) req.origin = req.positions[0];
        STROBJ* str = plat::eng::CreateString(req);
        if (!str) return false;
        // An explicit rectangle takes precedence; without one, OPAQUE mode fills the background
        // box of the glyphs, and transparent text fills nothing.
        RECTL opaqueRect = Empty(opaque) ? (opaqueBackground ? str->rclBkGround : RECTL{}) : Moved(opaque, dx, dy);
        std::vector<RECTL> extras;
        for (const RECTL& r : extra) extras.push_back(Moved(r, dx, dy));
        RECTL bounds = str->rclBkGround;
        Unite(&bounds, opaqueRect);
        for (const RECTL& r : extras) Unite(&bounds, r);
        // The driver interface takes the extra rectangles as an array ended by an all-zero one.
        // That end mark is why a size above one, not above zero, means there is something to draw.
        extras.push_back(RECTL{0, 0, 0, 0});
        bool visible = false;
        CLIPOBJ* clip = Empty(bounds) ? nullptr : dc.MakeClip(*this, bounds, dx, dy, &visible);
        // Text that falls wholly outside the clip or the band counts as success, so ok starts out
        // true.
        bool ok = true;
        if (visible) {
            // The brush origin moves with the page.
            POINTL origin{dx, dy};
            BRUSHOBJ* foreBo = BrushOf(dc, *fore);
            BRUSHOBJ* backBo = Empty(opaqueRect) ? nullptr : BrushOf(dc, *back);
            RECTL* opaquePtr = Empty(opaqueRect) ? nullptr : &opaqueRect;
            RECTL* extraPtr = extras.size() > 1 ? extras.data() : nullptr;
            if (dc.Hooked(HOOK_TEXTOUT)) {
                LogDrv("DrvTextOut", [&] {
                    return plat::eng::Args()
                        .Add("glyphs", str->cGlyphs)
                        .Rect("opaque", opaquePtr)
                        .Hex("mix", mix)
                        .str();
                });
                ok = dc.Fn<PFN_DrvTextOut>(INDEX_DrvTextOut)(dc.pso, str, font->fo, clip, extraPtr, opaquePtr, foreBo,
                                                             backBo, &origin, mix) == TRUE;
            } else {
                // Without the module's hook the engine can draw only on a bitmap surface; on any
                // other kind the call fails.
                ok = dc.pso->iType == STYPE_BITMAP && EngTextOut(dc.pso, str, font->fo, clip, extraPtr, opaquePtr,
                                                                 foreBo, backBo, &origin, mix);
            }
        }
        // The clip and the string live for this one call and are released on every path once the
        // string exists, drawn or not.
        if (clip) plat::eng::DeleteClip(clip);
        plat::eng::DeleteString(str);
        return ok;
    }
};

// The colour is captured in an object of the command's own; BrushOf realises it at the first
// visible Draw, and later ones reuse it.
std::shared_ptr<BrushObject> SolidOf(COLORREF colour) {
    auto b = std::make_shared<BrushObject>();
    b->desc.kind = Brush::Solid;
    b->desc.colour = colour;
    return b;
}

}  // namespace

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    if (count && !text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!dc->font) {
        // With no font selected, Arial becomes the context's font. The zero height makes
        // SelectFont choose twelve points, and the six characters copied include the terminator.
        LOGFONTW lf{};
        const char16_t face[] = u"Arial";
        std::copy(face, face + 6, lf.lfFaceName);
        if (!SelectFont(handle, lf)) return FALSE;
    }
    FontObject& f = *dc->font;
    // The baseline's direction and the direction down the glyphs, turned by the escapement.
    const double a = f.logfont.lfEscapement / 10.0 * M_PI / 180.0;
    // Page y grows downwards, hence the minus sign. At an escapement of 900 (90 degrees) the
    // baseline direction is (0, -1), up the page, and the way down the glyphs is (1, 0), to the
    // right.
    const double bx = std::cos(a), by = -std::sin(a), downX = std::sin(a), downY = std::cos(a);
    double lift = 0;  // from the reference point down to the baseline
    // TA_BASELINE includes the bit of TA_BOTTOM, so it has to be tested first and in full.
    if ((dc->textAlign & TA_BASELINE) == TA_BASELINE)
        lift = 0;
    else if (dc->textAlign & TA_BOTTOM)
        lift = -f.descent;
    else
        lift = f.ascent;
    const double ox = x + downX * lift, oy = y + downY * lift;

    auto cmd = std::make_unique<TextCommand>();
    cmd->font = dc->font;
    cmd->text.assign(text ? text : u"", count);
    // Each position is rounded from the exact running sum, so rounding errors do not build up
    // along the line. Level text at x = 100 with advances 10, 12 and 9 has glyphs at 100, 110 and
    // 122; the last advance places nothing.
    if (dx) {
        double along = 0;
        for (UINT i = 0; i < count; ++i) {
            cmd->positions.push_back(POINTL{LONG(std::lround(ox + bx * along)), LONG(std::lround(oy + by * along))});
            along += dx[i];
        }
    } else {
        // The font's own placement, as the engine lays the glyphs out.
        plat::eng::StringRequest req;
        req.font = f.fo;
        req.text = cmd->text;
        req.origin = POINTL{LONG(std::lround(ox)), LONG(std::lround(oy))};
        // This string serves only to read the glyph positions, which are copied out before it is
        // deleted.
        STROBJ* probe = plat::eng::CreateString(req);
        if (!probe) return FALSE;
        for (ULONG i = 0; i < probe->cGlyphs; ++i) cmd->positions.push_back(probe->pgp[i].ptl);
        plat::eng::DeleteString(probe);
        cmd->accel |= SO_FLAG_DEFAULT_PLACEMENT;
        const IFIMETRICS* ifi = FONTOBJ_pifi(f.fo);
        if ((ifi->flInfo & FM_INFO_CONSTANT_WIDTH) && f.logfont.lfEscapement == 0 && count) {
            // Advances carry four fraction bits, so 160 is 10 pixels. The increment stays 0 unless
            // the font is fixed-pitch, the text level and the placement the font's own.
            const POINTFIX adv = plat::eng::GlyphAdvance(f.fo, plat::eng::GlyphOf(f.fo, cmd->text[0]));
            cmd->charInc = ULONG(std::max<LONG>(adv.x / 16, 0));
        }
    }
    if ((options & ETO_OPAQUE) && rect) cmd->opaque = RECTL{rect->left, rect->top, rect->right, rect->bottom};
    cmd->opaqueBackground = dc->bkMode == OPAQUE;
    cmd->fore = SolidOf(dc->textColour);
    cmd->back = SolidOf(dc->bkColour);
    // The low byte is the foreground mix and the high byte the background mix: 0x0D0D in OPAQUE
    // mode, 0x0B0D when transparent, which leaves the background alone.
    cmd->mix = R2_COPYPEN | (MIX(dc->bkMode == OPAQUE ? R2_COPYPEN : R2_NOP) << 8);
    // Underline and strike-out along level text, from the first glyph to past the last.
    if ((f.logfont.lfUnderline || f.logfont.lfStrikeOut) && f.logfont.lfEscapement == 0 && count) {
        // The last glyph's advance carries the line past its origin: with glyphs from 100 to 122
        // and an advance of 144 / 16 = 9, it runs from 100 to 131.
        const POINTFIX last = plat::eng::GlyphAdvance(f.fo, plat::eng::GlyphOf(f.fo, cmd->text.back()));
        const LONG left = cmd->positions.front().x, right = cmd->positions.back().x + last.x / 16;
        const LONG base = cmd->positions.front().y;
        if (f.logfont.lfUnderline)
            cmd->extra.push_back(
                RECTL{left, base + f.underlineOffset, right, base + f.underlineOffset + f.underlineSize});
        if (f.logfont.lfStrikeOut)
            cmd->extra.push_back(RECTL{left, base - f.strikeOffset, right, base - f.strikeOffset + f.strikeSize});
    }
    // No text and no rectangle is a success with nothing submitted; a rectangle alone still goes
    // on.
    if (!count && Empty(cmd->opaque)) return TRUE;
    return dc->Submit(std::move(cmd)) ? TRUE : FALSE;
}

BOOL TextOutW(HDC handle, int x, int y, LPCWSTR text, int count) {
    // A negative count is refused before the conversion to UINT, where -1 would become 4294967295
    // characters.
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ExtTextOutW(handle, x, y, 0, nullptr, text, UINT(count), nullptr);
}

}  // namespace host::print
