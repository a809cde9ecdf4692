// GDI objects of the process: one table shared by every module and the host, as
// the system keeps them on Windows. Only platform/ includes this.
#pragma once

#include <memory>
#include <vector>

#include "platform/internal.h"

namespace plat::gdi {

struct GdiObject {
    virtual ~GdiObject() = default;
    virtual DWORD type() const = 0;  // OBJ_*
    bool stock = false;  // a stock object: DeleteObject leaves it alone
};

// A device-dependent bitmap in the display's format: 32 bits per pixel, BGRX,
// rows top-down without padding.
struct Bitmap : GdiObject {
    LONG width = 0;
    LONG height = 0;
    std::vector<uint32_t> pixels;
    DWORD type() const override { return OBJ_BITMAP; }
};

// A logical brush.
struct Brush : GdiObject {
    UINT style = 0;  // BS_SOLID, BS_NULL
    COLORREF color = 0;
    DWORD type() const override { return OBJ_BRUSH; }
};

// A logical pen.
struct Pen : GdiObject {
    int style = 0;  // PS_SOLID, PS_NULL ...
    int width = 1;
    COLORREF color = 0;
    DWORD type() const override { return OBJ_PEN; }
};

// A logical font.
struct Font : GdiObject {
    LOGFONTW log{};
    DWORD type() const override { return OBJ_FONT; }
};

// A device context: of a window (its top-level window's surface, with the
// window's origin and clip) or a memory DC (the bitmap selected into it).
struct Dc : GdiObject {
    bool memory = false;
    HWND window = nullptr;
    POINT origin{};    // device coordinates of the logical origin
    RECT clip{};       // device coordinates; empty when nothing may be drawn
    bool clipSet = false;
    HGDIOBJ surface = nullptr;  // the bitmap drawn into
    HGDIOBJ bitmap = nullptr;   // memory DC: the selected bitmap
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ palette = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = 2;  // OPAQUE
    POINT pos{};
    int rop2 = 13;   // R2_COPYPEN
    DWORD type() const override { return memory ? OBJ_MEMDC : OBJ_DC; }
};

// Adds an object and answers its new handle (never reused within a process).
HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj);
// The object behind a handle, or null.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h);
// Removes a handle; false when unknown.
bool RemoveObject(HGDIOBJ h);

}  // namespace plat::gdi
