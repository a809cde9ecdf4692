// Device contexts, stock objects, brushes, pens, fonts and solid fills: windows
// draw into the pixels of their top-level window, memory DCs into the bitmap
// selected into them.
#include <algorithm>
#include <cstring>

#include "platform/gdi_internal.h"
#include "platform/user/user_internal.h"

namespace {

using plat::gdi::Bitmap;
using plat::gdi::Brush;
using plat::gdi::Dc;
using plat::gdi::Font;
using plat::gdi::Pen;

template <class T>
std::shared_ptr<T> As(HGDIOBJ h, DWORD type) {
    auto obj = plat::gdi::LookupObject(h);
    if (!obj) return nullptr;
    DWORD t = obj->type();
    if (type == OBJ_DC ? (t != OBJ_DC && t != OBJ_MEMDC) : t != type) return nullptr;
    return std::static_pointer_cast<T>(obj);
}

std::shared_ptr<Dc> DcOf(HDC h) {
    auto dc = As<Dc>(h, OBJ_DC);
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

HGDIOBJ MakeStockBrush(UINT style, COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->style = style;
    b->color = color;
    b->stock = true;
    return plat::gdi::AddObject(std::move(b));
}

HGDIOBJ MakeStockPen(int style, COLORREF color) {
    auto p = std::make_shared<Pen>();
    p->style = style;
    p->color = color;
    p->stock = true;
    return plat::gdi::AddObject(std::move(p));
}

HGDIOBJ MakeStockFont(const char16_t* face, LONG height, LONG weight) {
    auto f = std::make_shared<Font>();
    f->log.lfHeight = height;
    f->log.lfWeight = weight;
    f->log.lfCharSet = DEFAULT_CHARSET;
    std::u16string name = face;
    std::copy(name.begin(), name.end(), f->log.lfFaceName);
    f->stock = true;
    return plat::gdi::AddObject(std::move(f));
}

struct Stock {
    HGDIOBJ objects[20] = {};
    HGDIOBJ sysBrushes[31] = {};
    HGDIOBJ defaultBitmap = nullptr;
};

Stock& Stocks() {
    static Stock* s = [] {
        auto* st = new Stock;
        st->objects[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, 0xFFFFFF);
        st->objects[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, 0xC0C0C0);
        st->objects[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, 0x808080);
        st->objects[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, 0x404040);
        st->objects[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, 0x000000);
        st->objects[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
        st->objects[WHITE_PEN] = MakeStockPen(PS_SOLID, 0xFFFFFF);
        st->objects[BLACK_PEN] = MakeStockPen(PS_SOLID, 0);
        st->objects[NULL_PEN] = MakeStockPen(PS_NULL, 0);
        st->objects[SYSTEM_FONT] = MakeStockFont(u"System", 16, FW_BOLD);
        st->objects[DEFAULT_GUI_FONT] = MakeStockFont(u"MS Shell Dlg", -11, FW_NORMAL);
        st->objects[DC_BRUSH] = MakeStockBrush(BS_SOLID, 0xFFFFFF);
        st->objects[DC_PEN] = MakeStockPen(PS_SOLID, 0);
        // The 1 x 1 monochrome bitmap that a new memory DC holds.
        auto bm = std::make_shared<Bitmap>();
        bm->width = 1;
        bm->height = 1;
        bm->pixels.assign(1, 0);
        bm->stock = true;
        st->defaultBitmap = plat::gdi::AddObject(std::move(bm));
        return st;
    }();
    return *s;
}

std::shared_ptr<Dc> NewDc(bool memory) {
    auto dc = std::make_shared<Dc>();
    dc->memory = memory;
    Stock& s = Stocks();
    dc->brush = s.objects[WHITE_BRUSH];
    dc->pen = s.objects[BLACK_PEN];
    dc->font = s.objects[SYSTEM_FONT];
    return dc;
}

// The bitmap a DC draws into.
std::shared_ptr<Bitmap> Target(const Dc& dc) { return As<Bitmap>(dc.surface, OBJ_BITMAP); }

}  // namespace

namespace plat::gdi {

// The pixel buffer of a top-level window, sized to its window rectangle.
HGDIOBJ SurfaceOf(plat::user::Window& top) {
    LONG width = top.rect.right - top.rect.left, height = top.rect.bottom - top.rect.top;
    auto bm = As<Bitmap>(top.surface, OBJ_BITMAP);
    if (!bm || bm->width != width || bm->height != height) {
        if (top.surface) RemoveObject(top.surface);
        auto fresh = std::make_shared<Bitmap>();
        fresh->width = std::max<LONG>(width, 0);
        fresh->height = std::max<LONG>(height, 0);
        fresh->pixels.assign(size_t(fresh->width) * size_t(fresh->height), 0xFFFFFF);
        fresh->stock = true;  // owned by the window
        top.surface = AddObject(std::move(fresh));
    }
    return top.surface;
}

// Fills a rectangle of device coordinates with a colour, inside the clip.
void FillDevice(Dc& dc, RECT r, COLORREF color) {
    auto bm = Target(dc);
    if (!bm) return;
    RECT bounds{0, 0, bm->width, bm->height};
    if (dc.clipSet) IntersectRect(&bounds, &bounds, &dc.clip);
    if (!IntersectRect(&r, &r, &bounds)) return;
    uint32_t px = uint32_t(GetBValue(color)) | (uint32_t(GetGValue(color)) << 8) | (uint32_t(GetRValue(color)) << 16);
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint32_t* row = bm->pixels.data() + size_t(y) * size_t(bm->width);
        std::fill(row + r.left, row + r.right, px);
    }
}

HGDIOBJ StockObject(int index) { return GetStockObject(index); }

}  // namespace plat::gdi

namespace plat::user {

HDC WindowDc(HWND h, bool client, const RECT* clip) {
    auto dc = NewDc(false);
    dc->window = h;
    if (!h) {
        // The screen: nothing is drawn there.
        dc->clipSet = true;
        return plat::gdi::AddObject(std::move(dc));
    }
    WindowPtr w = Peek(h);
    if (!w) return nullptr;
    WindowPtr top = w;
    while (top->parent)
        if (WindowPtr p = Peek(top->parent))
            top = p;
        else
            break;
    dc->surface = plat::gdi::SurfaceOf(*top);
    // Device coordinates are those of the top-level window's rectangle.
    RECT topScreen = ScreenRect(*top);
    RECT area = client ? ScreenClient(*w) : ScreenRect(*w);
    OffsetRect(&area, -topScreen.left, -topScreen.top);
    dc->origin = POINT{area.left, area.top};
    RECT visible = area;
    for (WindowPtr a = w->parent ? Peek(w->parent) : nullptr; a; a = a->parent ? Peek(a->parent) : nullptr) {
        RECT c = ScreenClient(*a);
        OffsetRect(&c, -topScreen.left, -topScreen.top);
        IntersectRect(&visible, &visible, &c);
    }
    if (clip) {
        RECT c = *clip;
        OffsetRect(&c, dc->origin.x, dc->origin.y);
        IntersectRect(&visible, &visible, &c);
    }
    dc->clip = visible;
    dc->clipSet = true;
    if (WindowPtr t = Peek(h); t && t->dialog && t->dialog->font) dc->font = t->dialog->font;
    return plat::gdi::AddObject(std::move(dc));
}

void ReleaseWindowDc(HDC dc) {
    auto d = As<Dc>(dc, OBJ_DC);
    if (d && !d->memory) plat::gdi::RemoveObject(dc);
}

}  // namespace plat::user

PLATAPI HGDIOBJ WINAPI GetStockObject(int index) {
    if (index < 0 || index >= 20) return nullptr;
    return Stocks().objects[index];
}

PLATAPI HBRUSH WINAPI GetSysColorBrush(int index) {
    if (index < 0 || index > 30) return nullptr;
    Stock& s = Stocks();
    if (!s.sysBrushes[index]) s.sysBrushes[index] = MakeStockBrush(BS_SOLID, GetSysColor(index));
    return s.sysBrushes[index];
}

PLATAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<Brush>();
    b->style = BS_SOLID;
    b->color = color & 0xFFFFFF;
    return plat::gdi::AddObject(std::move(b));
}

PLATAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    auto p = std::make_shared<Pen>();
    p->style = style;
    p->width = width;
    p->color = color & 0xFFFFFF;
    return plat::gdi::AddObject(std::move(p));
}

PLATAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->log = *lf;
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return plat::gdi::AddObject(std::move(f));
}

PLATAPI HGDIOBJ WINAPI SelectObject(HDC h, HGDIOBJ object) {
    auto dc = DcOf(h);
    auto obj = plat::gdi::LookupObject(object);
    if (!dc || !obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ old = nullptr;
    switch (obj->type()) {
    case OBJ_BRUSH:
        old = dc->brush;
        dc->brush = object;
        break;
    case OBJ_PEN:
        old = dc->pen;
        dc->pen = object;
        break;
    case OBJ_FONT:
        old = dc->font;
        dc->font = object;
        break;
    case OBJ_BITMAP:
        if (!dc->memory) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        old = dc->bitmap;
        dc->bitmap = object;
        dc->surface = object;
        dc->clipSet = false;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return old;
}

PLATAPI HDC WINAPI CreateCompatibleDC(HDC) {
    auto dc = NewDc(true);
    dc->bitmap = Stocks().defaultBitmap;
    dc->surface = dc->bitmap;
    return plat::gdi::AddObject(std::move(dc));
}

PLATAPI BOOL WINAPI DeleteDC(HDC h) {
    if (!DcOf(h)) return FALSE;
    return plat::gdi::RemoveObject(h) ? TRUE : FALSE;
}

PLATAPI COLORREF WINAPI SetTextColor(HDC h, COLORREF color) {
    auto dc = DcOf(h);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->textColor;
    dc->textColor = color;
    return old;
}

PLATAPI COLORREF WINAPI GetTextColor(HDC h) {
    auto dc = DcOf(h);
    return dc ? dc->textColor : CLR_INVALID;
}

PLATAPI COLORREF WINAPI SetBkColor(HDC h, COLORREF color) {
    auto dc = DcOf(h);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bkColor;
    dc->bkColor = color;
    return old;
}

PLATAPI COLORREF WINAPI GetBkColor(HDC h) {
    auto dc = DcOf(h);
    return dc ? dc->bkColor : CLR_INVALID;
}

PLATAPI int WINAPI SetBkMode(HDC h, int mode) {
    auto dc = DcOf(h);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

PLATAPI int WINAPI GetBkMode(HDC h) {
    auto dc = DcOf(h);
    return dc ? dc->bkMode : 0;
}

// A brush handle below 32 is a system colour index plus one.
PLATAPI int WINAPI FillRect(HDC h, const RECT* rect, HBRUSH brush) {
    auto dc = DcOf(h);
    if (!dc || !rect) return 0;
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    COLORREF color;
    if (v > 0 && v <= 31) {
        color = GetSysColor(int(v - 1));
    } else {
        auto b = As<Brush>(brush, OBJ_BRUSH);
        if (!b) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        if (b->style == BS_NULL) return 1;
        color = b->color;
    }
    RECT r = *rect;
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    plat::gdi::FillDevice(*dc, r, color);
    return 1;
}

PLATAPI COLORREF WINAPI GetPixel(HDC h, int x, int y) {
    auto dc = DcOf(h);
    if (!dc) return CLR_INVALID;
    auto bm = Target(*dc);
    POINT p{x + dc->origin.x, y + dc->origin.y};
    if (!bm || p.x < 0 || p.y < 0 || p.x >= bm->width || p.y >= bm->height) return CLR_INVALID;
    if (dc->clipSet && !PtInRect(&dc->clip, p)) return CLR_INVALID;
    uint32_t px = bm->pixels[size_t(p.y) * size_t(bm->width) + size_t(p.x)];
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

PLATAPI COLORREF WINAPI SetPixel(HDC h, int x, int y, COLORREF color) {
    auto dc = DcOf(h);
    if (!dc) return CLR_INVALID;
    RECT r{x + dc->origin.x, y + dc->origin.y, x + dc->origin.x + 1, y + dc->origin.y + 1};
    plat::gdi::FillDevice(*dc, r, color);
    return GetPixel(h, x, y) == CLR_INVALID ? CLR_INVALID : color & 0xFFFFFF;
}

PLATAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (width < 0 || height < 0 || planes != 1 || (uint64_t(width) * uint64_t(height)) > (1u << 28)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bm = std::make_shared<Bitmap>();
    bm->width = width;
    bm->height = height;
    bm->pixels.assign(size_t(width) * size_t(height), 0);
    if (bits && bitsPerPixel == 32) std::memcpy(bm->pixels.data(), bits, bm->pixels.size() * 4);
    return plat::gdi::AddObject(std::move(bm));
}

PLATAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC h, int width, int height) {
    if (!DcOf(h)) return nullptr;
    return CreateBitmap(width, height, 1, 32, nullptr);
}

namespace {

// One pixel through a raster operation of source, destination and pattern.
bool Rop(DWORD rop, uint32_t s, uint32_t d, uint32_t p, uint32_t* out) {
    switch (rop) {
    case SRCCOPY: *out = s; return true;
    case SRCAND: *out = s & d; return true;
    case SRCPAINT: *out = s | d; return true;
    case SRCINVERT: *out = s ^ d; return true;
    case NOTSRCCOPY: *out = ~s & 0xFFFFFF; return true;
    case DSTINVERT: *out = ~d & 0xFFFFFF; return true;
    case PATCOPY: *out = p; return true;
    case BLACKNESS: *out = 0; return true;
    case WHITENESS: *out = 0xFFFFFF; return true;
    }
    return false;
}

uint32_t Pixel(COLORREF c) { return uint32_t(GetBValue(c)) | (uint32_t(GetGValue(c)) << 8) | (uint32_t(GetRValue(c)) << 16); }

}  // namespace

PLATAPI BOOL WINAPI BitBlt(HDC hdst, int x, int y, int cx, int cy, HDC hsrc, int sx, int sy, DWORD rop) {
    auto dst = DcOf(hdst);
    if (!dst) return FALSE;
    auto dbm = Target(*dst);
    std::shared_ptr<Dc> src = hsrc ? DcOf(hsrc) : nullptr;
    if (hsrc && !src) return FALSE;
    std::shared_ptr<Bitmap> sbm = src ? Target(*src) : nullptr;
    uint32_t pattern = 0;
    if (auto b = As<Brush>(dst->brush, OBJ_BRUSH)) pattern = Pixel(b->color);
    uint32_t probe;
    if (!Rop(rop, 0, 0, 0, &probe)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!dbm) return TRUE;
    RECT bounds{0, 0, dbm->width, dbm->height};
    if (dst->clipSet) IntersectRect(&bounds, &bounds, &dst->clip);
    for (int j = 0; j < cy; ++j) {
        int dy = y + j + dst->origin.y;
        if (dy < bounds.top || dy >= bounds.bottom) continue;
        for (int i = 0; i < cx; ++i) {
            int dx = x + i + dst->origin.x;
            if (dx < bounds.left || dx >= bounds.right) continue;
            uint32_t s = 0;
            if (sbm) {
                int px = sx + i + src->origin.x, py = sy + j + src->origin.y;
                if (px < 0 || py < 0 || px >= sbm->width || py >= sbm->height) continue;
                s = sbm->pixels[size_t(py) * size_t(sbm->width) + size_t(px)] & 0xFFFFFF;
            }
            uint32_t& d = dbm->pixels[size_t(dy) * size_t(dbm->width) + size_t(dx)];
            uint32_t out;
            Rop(rop, s, d & 0xFFFFFF, pattern, &out);
            d = out;
        }
    }
    return TRUE;
}

PLATAPI BOOL WINAPI PatBlt(HDC dc, int x, int y, int cx, int cy, DWORD rop) {
    if (rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == SRCINVERT || rop == NOTSRCCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return BitBlt(dc, x, y, cx, cy, nullptr, 0, 0, rop);
}

// Icons are drawn as a plain framed square of their size.
PLATAPI BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
    if (!icon) return FALSE;
    RECT r{x, y, x + 32, y + 32};
    FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
    RECT edge{x, y, x + 32, y + 1};
    FillRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
    return TRUE;
}
