// The drawing state of a printer context: pens, brushes, fonts, colours, modes
// and the clip, with the engine objects made from them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/print/dc_internal.h"

namespace host::print {

namespace {

// Keeps a context's drawing state and manages the engine objects behind it. Each setter finds the
// context through DcOf and reports failure when there is none; the colour and mode setters
// otherwise hand back the value they replaced. Pens and brushes are stored as descriptions, and
// BrushOf makes the engine brush when a drawing call first needs it, whereas SelectFont realises
// its font at once because it needs the metrics. A changed pen, brush or font becomes a new shared
// object, so whoever still shares the old one keeps it intact.
constexpr COLORREF kInvalidColour = 0xFFFFFFFF;
constexpr UINT kGdiError = 0xFFFFFFFF;

template <class T>
T Swap(T* slot, T value) {
    T old = *slot;
    *slot = value;
    return old;
}

// The engine's font for a logical font with a given em height and simulations.
FONTOBJ* Realize(const LOGFONTW& lf, LONG em, FLONG simulations) {
    plat::eng::FontRequest req;
    // The search stops at LF_FACESIZE, so a name that fills the whole array without a terminator
    // is not read past its end.
    req.family = std::u16string(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + LF_FACESIZE, u'\0'));
    req.height = std::max<LONG>(em, 1);
    req.weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    req.italic = lf.lfItalic != 0;
    req.escapement = lf.lfEscapement;
    req.simulations = simulations;
    return plat::eng::CreateFont(req);
}

}  // namespace

BrushObject::~BrushObject() {
    // The brush goes before the colour translation and the pattern bitmap it was made from.
    if (bo) plat::eng::DeleteBrush(bo);
    if (xlate) plat::eng::DeleteXlate(xlate);
    if (pattern) plat::eng::DeleteBitmap(pattern);
}

FontObject::~FontObject() {
    if (fo) plat::eng::DeleteFont(fo);
}

Picture::~Picture() {
    if (so) plat::eng::DeleteBitmap(so);
}

BRUSHOBJ* BrushOf(Dc& dc, BrushObject& b) {
    // Once made, the engine brush is reused as it is; a later change of hostIcm does not reach it,
    // which is why SetHostIcm replaces the objects.
    if (b.bo) return b.bo;
    plat::eng::BrushRequest req;
    req.target = dc.pso;
    req.colorType = dc.hostIcm ? BR_HOST_ICM : 0;
    switch (b.desc.kind) {
        case Brush::Null:
            return nullptr;
        case Brush::Solid:
            req.solid = dc.DeviceColour(b.desc.colour);
            break;
        case Brush::Hatched:
            // The test for a negative hatch has to come before the cast to ULONG, which would turn
            // -1 into a huge index.
            if (b.desc.hatch < 0 || b.desc.hatch >= HS_DDI_MAX) return nullptr;
            req.pattern = true;
            req.hatch = ULONG(b.desc.hatch);
            req.foreground = dc.DeviceColour(b.desc.colour);
            req.background = dc.DeviceColour(dc.bkColour);
            break;
        case Brush::Pattern: {
            Picture pic;
            if (!MakePicture(b.desc.pattern, &pic)) return nullptr;
            b.xlate = PictureXlate(dc, pic);
            // Ownership moves here: the destructor of pic deletes whatever bitmap it still points
            // to, so its pointer must be cleared once the brush holds it.
            b.pattern = pic.so;
            pic.so = nullptr;  // kept with the brush
            req.pattern = true;
            req.patternSurface = b.pattern;
            req.xlate = b.xlate;
            break;
        }
    }
    b.bo = plat::eng::CreateBrush(req);
    return b.bo;
}

BOOL SetPen(HDC handle, const Pen& pen) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    // The same pen again keeps its brush, as a selected pen keeps its realisation.
    const bool same = dc->penDesc.style == pen.style && dc->penDesc.width == pen.width &&
                      dc->penDesc.colour == pen.colour && (dc->pen != nullptr) == ((pen.style & 0xF) != PS_NULL);
    if (same) return TRUE;
    dc->penDesc = pen;
    dc->pen.reset();
    // The line style sits in the low four bits, so a null pen is recognised even with other style
    // bits set. It is stored as no object, while penDesc still records it.
    if ((pen.style & 0xF) != PS_NULL) {
        dc->pen = std::make_shared<BrushObject>();
        dc->pen->desc.kind = Brush::Solid;
        dc->pen->desc.colour = pen.colour;
        dc->pen->solidPen = true;
    }
    return TRUE;
}

BOOL SetBrush(HDC handle, const Brush& brush) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    // The same solid colour again keeps its brush.
    if (brush.kind == Brush::Solid && dc->brush && dc->brush->desc.kind == Brush::Solid &&
        dc->brush->desc.colour == brush.colour)
        return TRUE;
    // Hatches and patterns are not compared with the current brush, so setting one again gives a
    // new object and a new realisation.
    dc->brush.reset();
    if (brush.kind != Brush::Null) {
        dc->brush = std::make_shared<BrushObject>();
        dc->brush->desc = brush;
    }
    return TRUE;
}

BOOL SelectFont(HDC handle, const LOGFONTW& lf) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    // The em height: a negative height is the em, a positive one the cell; none
    // is twelve points.
    LONG em = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    // At 600 dots per inch this gives 12 * 600 / 72 = 100 pixels.
    if (lf.lfHeight == 0) em = LONG(std::lround(12.0 * std::max<ULONG>(dc->gdi.ulLogPixelsY, 1) / 72.0));
    // The font selected already keeps its realisation.
    if (dc->font && dc->font->em == em && std::memcmp(&dc->font->logfont, &lf, sizeof lf) == 0) return TRUE;
    // This first realisation supplies the face's metrics, and it is kept if they call for neither
    // another height nor a simulation.
    FONTOBJ* fo = Realize(lf, em, 0);
    if (!fo) return FALSE;
    const IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    const double units = std::max<double>(ifi->fwdUnitsPerEm, 1);
    LONG want = em;
    // A cell height is scaled down to the em that yields it: with 1000 units to the em and a cell
    // of 1250 units, a height of 100 asks for an em of 80.
    if (lf.lfHeight > 0 && ifi->fwdWinAscender + ifi->fwdWinDescender > 0)
        want = LONG(std::lround(double(lf.lfHeight) * units / (ifi->fwdWinAscender + ifi->fwdWinDescender)));
    // A face without the weight or slant asked for is made bold or oblique.
    FLONG sims = 0;
    if (lf.lfWeight >= 600 && ifi->usWinWeight < 600) sims |= FO_SIM_BOLD;
    if (lf.lfItalic && !(ifi->fsSelection & FM_SEL_ITALIC)) sims |= FO_SIM_ITALIC;
    if (want != em || sims) {
        plat::eng::DeleteFont(fo);
        fo = Realize(lf, want, sims);
        if (!fo) return FALSE;
        // The metrics are fetched again because the earlier pointer came from the font just
        // deleted.
        ifi = FONTOBJ_pifi(fo);
    }
    auto f = std::make_shared<FontObject>();
    f->logfont = lf;
    // This is the height before the cell conversion, because the early test for an unchanged font
    // compares that value and not the converted one.
    f->em = em;
    f->fo = fo;
    plat::eng::FontExtent(fo, &f->ascent, &f->descent);
    const double scale = double(want) / units;
    // Font units count upwards from the baseline, so the sign is turned: a position of -100 at 80
    // pixels to 1000 units becomes 8 pixels below it. Thicknesses are held to at least one pixel
    // so that a thin line does not round away.
    f->underlineOffset = LONG(std::lround(-ifi->fwdUnderscorePosition * scale));
    f->underlineSize = std::max<LONG>(1, LONG(std::lround(ifi->fwdUnderscoreSize * scale)));
    f->strikeOffset = LONG(std::lround(ifi->fwdStrikeoutPosition * scale));
    f->strikeSize = std::max<LONG>(1, LONG(std::lround(ifi->fwdStrikeoutSize * scale)));
    // A face that gives no strike-out position gets its line a third of the ascent above the
    // baseline.
    if (!ifi->fwdStrikeoutPosition) f->strikeOffset = f->ascent / 3;
    // The selection changes only here, so a failure above leaves the former font selected.
    dc->font = std::move(f);
    return TRUE;
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
    Dc* dc = DcOf(handle);
    return dc ? Swap(&dc->textColour, colour) : kInvalidColour;
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
    Dc* dc = DcOf(handle);
    return dc ? Swap(&dc->bkColour, colour) : kInvalidColour;
}

int SetBkMode(HDC handle, int mode) {
    Dc* dc = DcOf(handle);
    // Zero is not a valid mode, so callers can tell a refusal, which leaves the state unchanged,
    // from a previous value.
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    return Swap(&dc->bkMode, mode);
}

int SetROP2(HDC handle, int rop2) {
    Dc* dc = DcOf(handle);
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return Swap(&dc->rop2, rop2);
}

int SetPolyFillMode(HDC handle, int mode) {
    Dc* dc = DcOf(handle);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
    return Swap(&dc->fillMode, mode);
}

int SetStretchBltMode(HDC handle, int mode) {
    Dc* dc = DcOf(handle);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return Swap(&dc->stretchMode, mode);
}

UINT SetTextAlign(HDC handle, UINT align) {
    Dc* dc = DcOf(handle);
    return dc ? Swap(&dc->textAlign, align) : kGdiError;
}

BOOL SetHostIcm(HDC handle, BOOL on) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    dc->hostIcm = on != FALSE;
    dc->pen.reset();  // brushes say whether they were matched
    // Only the description is carried over. Copying the engine pointers too would make two
    // destructors delete the same objects.
    if (dc->brush) dc->brush = std::make_shared<BrushObject>(BrushObject{dc->brush->desc});
    // With the pen object already dropped, SetPen cannot take its shortcut for an unchanged pen
    // and builds a fresh one.
    if (dc->penDesc.style != PS_NULL) SetPen(handle, dc->penDesc);
    return TRUE;
}

BOOL SetClipRects(HDC handle, const std::vector<RECT>& rects) {
    Dc* dc = DcOf(handle);
    if (!dc) return FALSE;
    dc->clip.clear();
    for (const RECT& r : rects)
        if (r.left < r.right && r.top < r.bottom) dc->clip.push_back(RECTL{r.left, r.top, r.right, r.bottom});
    // This looks at the list as given, not at what was kept: an empty list turns clipping off,
    // while a list of only empty rectangles leaves it on with no rectangle in it.
    dc->clipSet = !rects.empty();
    return TRUE;
}

}  // namespace host::print
