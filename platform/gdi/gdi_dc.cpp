// Device contexts: of windows (drawing into the pixels of their top-level
// window), of the display, and memory DCs (drawing into the bitmap selected into
// them); the objects selected into them, their attributes and capabilities, and
// the pixel-level drawing the other GDI calls share.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/user/user_internal.h"

namespace plat::gdi {

namespace {

// The two-operand mix of a pen as a three-operand code (the source unused).
uint8_t Rop3OfRop2(int rop2) {
    // Raster codes run from 1 to 16, so code minus one is a four-bit truth table indexed by pen *
    // 2 + destination. Each of its bits is written for both values of the source, which makes the
    // result independent of the source. R2_COPYPEN is 13: table 1100b has the two pen = 1 bits
    // set, they land in bits 4 to 7, and the code is 0xF0.
    const unsigned table = unsigned(rop2 - 1) & 0xF;
    uint8_t rop3 = 0;
    for (unsigned p = 0; p < 2; ++p)
        for (unsigned s = 0; s < 2; ++s)
            for (unsigned d = 0; d < 2; ++d)
                if ((table >> (p * 2 + d)) & 1) rop3 |= uint8_t(1u << (p * 4 + s * 2 + d));
    return rop3;
}

// Takes and gives back a DC's hold on a selected object.
void Hold(HGDIOBJ h) {
    if (auto obj = LookupObject(h)) ++obj->selected;
}
void Unhold(HGDIOBJ h) {
    // The count stops at zero. SelectObject reads it to tell whether a bitmap is already in some
    // DC, so every Hold needs exactly one matching Unhold.
    if (auto obj = LookupObject(h); obj && obj->selected > 0) --obj->selected;
}

std::shared_ptr<Dc> NewDc(Dc::Kind kind) {
    auto dc = Make<Dc>();
    if (!dc) return nullptr;
    dc->kind = kind;
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->pen = GetStockObject(BLACK_PEN);
    dc->font = GetStockObject(SYSTEM_FONT);
    dc->palette = GetStockObject(DEFAULT_PALETTE);
    // Only memory DCs get a bitmap here; window DCs draw through `surface` instead, and TargetOf
    // picks between the two by kind.
    if (kind == Dc::Kind::Memory) dc->bitmap = DefaultBitmap();
    for (HGDIOBJ h : {dc->brush, dc->pen, dc->font, dc->palette, dc->bitmap}) Hold(h);
    return dc;
}

// Gives back the holds taken by NewDc or SelectObject before the handle goes, so the objects can
// be selected elsewhere. The surface is not released, because it belongs to the top-level window
// and outlives the DC.
void DropDc(HDC h, Dc& dc) {
    for (HGDIOBJ o : {dc.brush, dc.pen, dc.font, dc.palette, dc.bitmap}) Unhold(o);
    RemoveObject(h);
}

RECT ScreenBox() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

}  // namespace

// Sets the last error itself, so callers need only return their own failure value.
std::shared_ptr<Dc> DcOf(HDC h) {
    auto dc = ObjectAs<Dc>(h);
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// Null for a DC without pixels, such as one for the display. The drawing functions here take that
// as nothing to draw, not as an error.
std::shared_ptr<Bitmap> TargetOf(const Dc& dc) {
    return ObjectAs<Bitmap>(dc.kind == Dc::Kind::Memory ? dc.bitmap : dc.surface);
}

// The result is in surface coordinates. A memory DC may draw on its whole bitmap, or nowhere
// without one; other DCs use the visible region worked out when WindowDc made them.
Region DrawArea(const Dc& dc, const Bitmap* target, bool withClip) {
    Region area;
    if (dc.kind == Dc::Kind::Memory) {
        if (target) area = Region(RECT{0, 0, target->width, target->height});
    } else {
        area = dc.visible;
    }
    if (withClip && dc.hasClip) {
        // The clip region is kept relative to the DC's origin, so a copy is shifted and the stored
        // one stays as it was. With origin (30, 40), a clip of (0, 0, 10, 10) limits drawing to
        // (30, 40, 40, 50).
        Region clip = dc.clip;
        clip.Offset(dc.origin.x, dc.origin.y);
        area = Region::Combine(area, clip, RGN_AND);
    }
    return area;
}

uint32_t ResolveColour(const Dc& dc, COLORREF c) {
    // The top byte tells how to read a COLORREF: 1 means the low word is an index into the DC's
    // palette, 2 means the nearest palette colour to the given RGB, and other values mean plain
    // RGB.
    const BYTE kind = BYTE(c >> 24);
    if (kind == 1 || kind == 2) {
        auto pal = ObjectAs<Palette>(dc.palette);
        if (pal && !pal->entries.empty()) {
            size_t index = 0;
            if (kind == 1) {
                // An index past the end of the palette falls back to entry 0, which exists because
                // empty palettes were ruled out above.
                index = WORD(c) < pal->entries.size() ? WORD(c) : 0;
            } else {
                std::vector<uint32_t> colours;
                for (auto& e : pal->entries) colours.push_back((uint32_t(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue);
                // The search is made as if for an 8-bit pixel, so no more than the first 256
                // entries can be matched.
                plat::raster::ColourModel m{colours.data(), uint32_t(std::min<size_t>(colours.size(), 256))};
                index = plat::raster::EncodeColour(plat::raster::kBpp8, m, ToRaster(c & 0xFFFFFF));
            }
            const PALETTEENTRY& e = pal->entries[index];
            return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
        }
    }
    // Also reached for palette colours when the DC has no palette or an empty one; the mask drops
    // the kind byte.
    return ToRaster(c & 0xFFFFFF);
}

// The value is encoded for this target's format and colour table, so it must not be reused for
// another bitmap.
uint32_t PixelOf(const Dc& dc, const Bitmap& target, COLORREF c) {
    return plat::raster::EncodeColour(target.Format(), target.Model(), ResolveColour(dc, c));
}

void FillRegion(Dc& dc, const Region& area, COLORREF color) {
    auto bm = TargetOf(dc);
    if (!bm) return;
    // The area is taken in surface coordinates and cut to what the DC may draw, clip region
    // included, so callers need not clip first.
    Region r = Region::Combine(area, DrawArea(dc, bm.get()), RGN_AND);
    const uint32_t value = PixelOf(dc, *bm, color);
    const plat::raster::Pixels px = bm->View();
    for (const RECT& rc : r.Rects())
        plat::raster::Fill(px, plat::raster::Rect{rc.left, rc.top, rc.right, rc.bottom}, value);
}

// The rectangle is in surface coordinates; the DC's origin is not added here.
void FillDevice(Dc& dc, RECT r, COLORREF color) { FillRegion(dc, Region(r), color); }

void PlotPixels(Dc& dc, const std::vector<POINT>& points, COLORREF color, int rop2) {
    auto bm = TargetOf(dc);
    if (!bm || rop2 == R2_NOP) return;
    Region area = DrawArea(dc, bm.get());
    if (area.Empty()) return;
    const uint32_t pen = PixelOf(dc, *bm, color);
    const uint8_t rop3 = Rop3OfRop2(rop2);
    const plat::raster::Pixels px = bm->View();
    for (const POINT& p : points) {
        if (!area.Contains(p.x, p.y)) continue;
        // The destination is read afresh for each point, so repeated points count: under R2_XORPEN
        // a point listed twice ends as it began. The source operand passed below is 0, which is
        // harmless since Rop3OfRop2 ignores it.
        const uint32_t d = plat::raster::GetPixel(px, p.x, p.y);
        plat::raster::SetPixel(px, p.x, p.y, uint32_t(plat::raster::ApplyRop3(rop3, pen, 0, d)));
    }
}

// Keeps one bitmap per top-level window and replaces it when the window's size or the display's
// palette mode has changed. The old contents are not carried over; the new bitmap starts white.
// DCs store the handle, so one made before a replacement does not pick up the new surface.
HGDIOBJ SurfaceOf(plat::user::Window& top) {
    LONG width = std::max<LONG>(top.rect.right - top.rect.left, 0);
    LONG height = std::max<LONG>(top.rect.bottom - top.rect.top, 0);
    auto bm = ObjectAs<Bitmap>(top.surface);
    const bool paletteSurface = PaletteDisplay();
    if (!bm || bm->width != width || bm->height != height || bm->systemColours != paletteSurface) {
        if (top.surface) RemoveObject(top.surface);
        // Cleared before the allocation, so that a failure leaves the window with no surface
        // instead of a dead handle, and the next call tries again.
        top.surface = nullptr;
        auto fresh = NewDisplayBitmap(width, height);
        if (!fresh) return nullptr;
        plat::raster::Fill(fresh->View(), plat::raster::Rect{0, 0, width, height},
                           plat::raster::EncodeColour(fresh->Format(), fresh->Model(), 0xFFFFFF));
        fresh->stock = true;  // owned by the window
        top.surface = AddObject(std::move(fresh));
    }
    return top.surface;
}

}  // namespace plat::gdi

using plat::gdi::Bitmap;
using plat::gdi::Dc;
using plat::gdi::Region;

namespace plat::user {

HDC WindowDc(HWND h, bool client, const RECT* clip) {
    if (!h) {
        // The screen: a context without pixels.
        auto dc = plat::gdi::NewDc(Dc::Kind::Display);
        if (!dc) return nullptr;
        dc->visible = Region(plat::gdi::ScreenBox());
        return plat::gdi::AddObject(std::move(dc));
    }
    WindowPtr w = Peek(h);
    if (!w) return nullptr;
    auto dc = plat::gdi::NewDc(Dc::Kind::Window);
    if (!dc) return nullptr;
    dc->window = h;
    WindowPtr top = w;
    // Climbs to the outermost window that can still be found, since that is the one whose surface
    // holds the pixels.
    while (top->parent)
        if (WindowPtr p = Peek(top->parent))
            top = p;
        else
            break;
    // This may be null when no bitmap could be made; the DC is still handed out, and drawing
    // through it does nothing.
    dc->surface = plat::gdi::SurfaceOf(*top);
    // Surface coordinates are those of the top-level window's rectangle.
    RECT topScreen = ScreenRect(*top);
    auto toSurface = [&](RECT r) {
        OffsetRect(&r, -topScreen.left, -topScreen.top);
        return r;
    };
    RECT area = toSurface(client ? ScreenClient(*w) : ScreenRect(*w));
    // The origin turns the DC's coordinates into surface ones. If the top-level window is at (100,
    // 50) on the screen and the client area starts at (108, 80), it is (8, 30).
    dc->origin = POINT{area.left, area.top};
    // What the window may draw: its area within every ancestor's client area,
    // less its children (WS_CLIPCHILDREN) and the siblings above it
    // (WS_CLIPSIBLINGS); nothing while it is hidden.
    Region visible(area);
    // The steps below only intersect or subtract, so a region emptied here stays empty.
    if (!ReallyVisible(*w)) visible = Region();
    for (WindowPtr a = w->parent ? Peek(w->parent) : nullptr; a; a = a->parent ? Peek(a->parent) : nullptr)
        visible = Region::Combine(visible, Region(toSurface(ScreenClient(*a))), RGN_AND);
    if (w->style & WS_CLIPCHILDREN)
        for (HWND c : w->children)
            if (WindowPtr cw = Peek(c); cw && (cw->style & WS_VISIBLE))
                visible = Region::Combine(visible, Region(toSurface(ScreenRect(*cw))), RGN_DIFF);
    if ((w->style & WS_CLIPSIBLINGS) && w->parent)
        if (WindowPtr p = Peek(w->parent))
            for (HWND s : p->children) {
                if (s == h) break;  // siblings after this one lie below it
                if (WindowPtr sw = Peek(s); sw && (sw->style & WS_VISIBLE))
                    visible = Region::Combine(visible, Region(toSurface(ScreenRect(*sw))), RGN_DIFF);
            }
    if (clip) {
        // The caller's clip is relative to the same area as the DC's coordinates, so it needs the
        // origin added before it meets the visible region.
        RECT c = *clip;
        OffsetRect(&c, dc->origin.x, dc->origin.y);
        visible = Region::Combine(visible, Region(c), RGN_AND);
    }
    // This is a snapshot: later moves, resizes or restacking of windows do not alter it, and a new
    // DC is needed to see them.
    dc->visible = std::move(visible);
    if (w->dialog && w->dialog->font) {
        // NewDc already holds the system font, so that hold is given back before the dialog's font
        // takes the slot.
        plat::gdi::Unhold(dc->font);
        dc->font = w->dialog->font;
        plat::gdi::Hold(dc->font);
    }
    return plat::gdi::AddObject(std::move(dc));
}

void ReleaseWindowDc(HDC h) {
    auto dc = plat::gdi::ObjectAs<Dc>(h);
    // Memory DCs are left alone here; DeleteDC is what ends them.
    if (dc && (dc->kind == Dc::Kind::Window || dc->kind == Dc::Kind::Display)) plat::gdi::DropDc(h, *dc);
}

}  // namespace plat::user

PLATAPI HDC WINAPI CreateCompatibleDC(HDC h) try {
    // The given DC is only checked for validity. The new one starts with the default bitmap
    // whatever is selected in the other.
    if (h && !plat::gdi::DcOf(h)) return nullptr;
    auto dc = plat::gdi::NewDc(Dc::Kind::Memory);
    return dc ? plat::gdi::AddObject(std::move(dc)) : nullptr;
} PLAT_GUARD(nullptr)

PLATAPI HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void*) try {
    const LPCWSTR name = driver ? driver : device;
    if (!name || !plat::EqualNoCase(name, u"DISPLAY")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return plat::user::WindowDc(nullptr, false, nullptr);
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI DeleteDC(HDC h) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return FALSE;
    plat::gdi::DropDc(h, *dc);
    return TRUE;
} PLAT_GUARD(FALSE)

PLATAPI int WINAPI GetDeviceCaps(HDC h, int index) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return 0;
    const bool palette = plat::gdi::PaletteDisplay();
    const RECT screen = plat::gdi::ScreenBox();
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // One pixel is 25.4 / 96 mm, or 254 / 960, and adding 480 rounds to nearest. A width of 1920
    // gives 488160 / 960, which is 508 mm.
    case HORZSIZE: return (screen.right * 254 + 480) / 960;  // millimetres at 96 pixels an inch
    case VERTSIZE: return (screen.bottom * 254 + 480) / 960;
    case HORZRES: return screen.right;
    case VERTRES: return screen.bottom;
    case BITSPIXEL: return palette ? 8 : 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return palette ? 20 : -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
               (palette ? RC_PALETTE : 0);
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of the two aspects above: the square root of 36² + 36² is about 50.9.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return palette ? 256 : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return palette ? 18 : 24;
    default: return 0;
    }
} PLAT_GUARD(0)

PLATAPI HGDIOBJ WINAPI SelectObject(HDC h, HGDIOBJ object) try {
    auto dc = plat::gdi::DcOf(h);
    auto obj = plat::gdi::LookupObject(object);
    if (!dc || !obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ* slot = nullptr;
    switch (obj->type()) {
    case OBJ_BRUSH: slot = &dc->brush; break;
    case OBJ_PEN: slot = &dc->pen; break;
    case OBJ_FONT: slot = &dc->font; break;
    case OBJ_REGION: {
        // A region becomes the clipping region; the answer is its complexity.
        int kind = SelectClipRgn(h, object);
        // No slot is involved, so the value returned is a region kind cast to a handle, not an
        // object that could be selected back.
        return kind == ERROR ? reinterpret_cast<HGDIOBJ>(uintptr_t(GDI_ERROR)) : reinterpret_cast<HGDIOBJ>(intptr_t(kind));
    }
    case OBJ_BITMAP: {
        // Only a memory DC takes a bitmap, a bitmap is in one DC at a time (the
        // default bitmap of new memory DCs is in all of them), and a device-
        // dependent colour bitmap must have the display's format.
        auto bm = std::static_pointer_cast<Bitmap>(obj);
        // On a palette display the bitmap must use the system colours; otherwise it must have 32
        // bits a pixel. DIB sections and monochrome bitmaps are exempt from this test.
        const bool displayFormat = plat::gdi::PaletteDisplay() ? bm->systemColours : bm->bpp == 32;
        if (dc->kind != Dc::Kind::Memory || (!bm->section && !bm->mono && !displayFormat) ||
            (bm->selected > 0 && object != dc->bitmap && object != plat::gdi::DefaultBitmap())) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        slot = &dc->bitmap;
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HGDIOBJ old = *slot;
    // Selecting the object already in the slot changes no counts. The bitmap test above lets this
    // case through although the bitmap is counted as selected.
    if (old == object) return old;
    plat::gdi::Unhold(old);
    plat::gdi::Hold(object);
    *slot = object;
    return old;
} PLAT_GUARD(nullptr)

PLATAPI HGDIOBJ WINAPI GetCurrentObject(HDC h, UINT type) try {
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_FONT: return dc->font;
    case OBJ_PAL: return dc->palette;
    case OBJ_BITMAP: return dc->kind == Dc::Kind::Memory ? dc->bitmap : nullptr;
    default: return nullptr;
    }
} PLAT_GUARD(nullptr)

namespace {

// Sets one attribute of a DC and answers the old value; `fail` on a bad handle.
template <class T>
T Swap(HDC h, T Dc::*field, T value, T fail) {
    // The field is named by a member pointer, so one body serves colours and modes alike. `fail`
    // should be a value the attribute cannot hold, or callers cannot tell an error from an old
    // value.
    auto dc = plat::gdi::DcOf(h);
    if (!dc) return fail;
    T old = (*dc).*field;
    (*dc).*field = value;
    return old;
}

template <class T>
T Read(HDC h, T Dc::*field, T fail) {
    auto dc = plat::gdi::DcOf(h);
    return dc ? (*dc).*field : fail;
}

}  // namespace

// The colour is stored as given, palette kind byte included. It is resolved only when something is
// drawn, so it follows the palette the DC has by then.
PLATAPI COLORREF WINAPI SetTextColor(HDC h, COLORREF color) try { return Swap(h, &Dc::textColor, color, CLR_INVALID); } PLAT_GUARD(CLR_INVALID)
PLATAPI COLORREF WINAPI GetTextColor(HDC h) try { return Read(h, &Dc::textColor, CLR_INVALID); } PLAT_GUARD(CLR_INVALID)
PLATAPI COLORREF WINAPI SetBkColor(HDC h, COLORREF color) try { return Swap(h, &Dc::bkColor, color, CLR_INVALID); } PLAT_GUARD(CLR_INVALID)
PLATAPI COLORREF WINAPI GetBkColor(HDC h) try { return Read(h, &Dc::bkColor, CLR_INVALID); } PLAT_GUARD(CLR_INVALID)

namespace {

// Sets a mode of a DC that must be one of its values; 0 (ERROR_INVALID_PARAMETER)
// for another value.
int SwapMode(HDC h, int Dc::*field, int value, bool valid) {
    if (!valid) {
        // DcOf is called for its side effect: with a bad handle its ERROR_INVALID_HANDLE stands,
        // and the parameter error is set only when the DC exists.
        if (plat::gdi::DcOf(h)) SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Swap(h, field, value, 0);
}

}  // namespace

PLATAPI int WINAPI SetBkMode(HDC h, int mode) try {
    return SwapMode(h, &Dc::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE);
} PLAT_GUARD(0)
PLATAPI int WINAPI GetBkMode(HDC h) try { return Read(h, &Dc::bkMode, 0); } PLAT_GUARD(0)
PLATAPI int WINAPI SetROP2(HDC h, int mode) try { return SwapMode(h, &Dc::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE); } PLAT_GUARD(0)
PLATAPI int WINAPI GetROP2(HDC h) try { return Read(h, &Dc::rop2, 0); } PLAT_GUARD(0)
PLATAPI int WINAPI SetPolyFillMode(HDC h, int mode) try {
    return SwapMode(h, &Dc::polyFillMode, mode, mode == ALTERNATE || mode == WINDING);
} PLAT_GUARD(0)
PLATAPI int WINAPI GetPolyFillMode(HDC h) try { return Read(h, &Dc::polyFillMode, 0); } PLAT_GUARD(0)

PLATAPI HWND WINAPI WindowFromDC(HDC h) try {
    // ObjectAs is used in place of DcOf, so this function does not itself set the last error for a
    // bad handle.
    auto dc = plat::gdi::ObjectAs<Dc>(h);
    return dc ? dc->window : nullptr;
} PLAT_GUARD(nullptr)
