// GDI objects of the process: one table shared by every module and the host, as
// the system keeps them on Windows, and the machinery the GDI calls share:
// bitmaps as the raster core sees them, regions, device contexts and the
// display's colours. Only platform/ includes this.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/raster.h"

namespace plat::user {
struct Window;
}

namespace plat::gdi {

struct GdiObject {
    virtual ~GdiObject() = default;
    virtual DWORD type() const = 0;  // OBJ_*
    bool stock = false;  // a stock object or one a window owns: DeleteObject leaves it alone
    int selected = 0;    // device contexts that have it selected
};

// Adds an object and answers its new handle (never reused within a process);
// null when there is no memory.
HGDIOBJ AddObject(std::shared_ptr<GdiObject> obj);
// The object behind a handle, or null.
std::shared_ptr<GdiObject> LookupObject(HGDIOBJ h);
// Removes a handle; false when unknown.
bool RemoveObject(HGDIOBJ h);

// The object behind a handle when it is of class T, else null (last error untouched).
template <class T>
std::shared_ptr<T> ObjectAs(HGDIOBJ h) {
    return std::dynamic_pointer_cast<T>(LookupObject(h));
}

// A shared object of class T without throwing; null with the last error
// ERROR_NOT_ENOUGH_MEMORY when there is no memory.
template <class T>
std::shared_ptr<T> Make() {
    T* p = new (std::nothrow) T;
    if (!p) return NoMemory(nullptr);
    try {
        return std::shared_ptr<T>(p);
    } catch (const std::bad_alloc&) {
        return NoMemory(nullptr);  // the control block could not be allocated; shared_ptr deleted p
    }
}

// ---- Colours ----

// The raster core's colours are 0x00RRGGBB (the byte order of a 24-bit pixel);
// a COLORREF is 0x00BBGGRR.
inline uint32_t ToRaster(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF FromRaster(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The display: true colour (32 bits a pixel), or a palette device of 256
// colours whose system palette holds the 20 static colours at 0-9 and 246-255
// and the colours realised by foreground palettes in between.
bool PaletteDisplay();
const uint32_t* SystemPalette();  // 256 raster colours

// ---- Bitmaps ----

// A bitmap: device-dependent (the display's format, monochrome, or a depth given
// to CreateBitmap, rows top-down padded to 2 bytes) or a DIB section (the
// caller's format, rows padded to 4 bytes, bottom-up unless its height was
// negative). The raster core reads and writes it through View().
struct Bitmap : GdiObject {
    ~Bitmap() override;
    DWORD type() const override { return OBJ_BITMAP; }

    LONG width = 0;
    LONG height = 0;
    int bpp = 32;
    size_t stride = 0;         // bytes a row
    uint8_t* bits = nullptr;   // the first stored row
    bool section = false;      // a DIB section
    bool bottomUp = false;     // stored rows run from the bottom row up
    bool mono = false;         // a device-dependent monochrome bitmap: 0 black, 1 white
    bool systemColours = false;  // a display bitmap of the palette display
    std::vector<uint32_t> colours;  // the colour table of an indexed bitmap (raster colours)
    uint32_t masks[3] = {};    // bit fields of a 16- or 32-bit DIB section (red, green, blue)
    DWORD compression = BI_RGB;
    HANDLE sectionHandle = nullptr;  // DIB section: the file mapping it lives in, if any
    DWORD sectionOffset = 0;
    bool mapped = false;       // bits are a mapped view (else allocated here)

    uint32_t Format() const;
    plat::raster::Pixels View() const;
    plat::raster::ColourModel Model() const;
    size_t Bytes() const { return stride * size_t(height); }
};

// A new bitmap of a depth with zeroed rows padded to `align` bytes; null (last
// error set) when the size is refused or there is no memory.
std::shared_ptr<Bitmap> NewBitmap(LONG width, LONG height, int bpp, size_t align);
// A bitmap in the display's format (the window surfaces and compatible bitmaps).
std::shared_ptr<Bitmap> NewDisplayBitmap(LONG width, LONG height);
// The 1 x 1 monochrome bitmap that a new memory DC holds.
HGDIOBJ DefaultBitmap();

// ---- Regions ----

// A set of pixels as non-overlapping rectangles in bands of rows (sorted by top,
// then left); equal sets have equal rectangle lists.
class Region {
public:
    Region() = default;
    explicit Region(const RECT& r);
    bool Empty() const { return rects_.empty(); }
    RECT Box() const;
    const std::vector<RECT>& Rects() const { return rects_; }
    bool Contains(LONG x, LONG y) const;
    bool Overlaps(const RECT& r) const;
    void Offset(LONG dx, LONG dy);
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Complexity() const;
    // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF (a without b) or RGN_COPY (a).
    static Region Combine(const Region& a, const Region& b, int mode);
    // The union of spans one row high (in any order).
    static Region FromRows(std::vector<RECT> spans);
    bool operator==(const Region& o) const;

private:
    std::vector<RECT> rects_;
};

struct Rgn : GdiObject {
    Region region;
    DWORD type() const override { return OBJ_REGION; }
};

// ---- Brushes, pens, fonts, palettes ----

struct Brush : GdiObject {
    UINT style = BS_SOLID;  // BS_SOLID, BS_NULL
    COLORREF color = 0;
    DWORD type() const override { return OBJ_BRUSH; }
};

struct Pen : GdiObject {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    DWORD type() const override { return OBJ_PEN; }
};

struct Font : GdiObject {
    LOGFONTW log{};
    DWORD type() const override { return OBJ_FONT; }
};

struct Palette : GdiObject {
    std::vector<PALETTEENTRY> entries;
    std::vector<int> realised;  // system palette index of each entry at the last realisation
    DWORD type() const override { return OBJ_PAL; }
};

// ---- Device contexts ----

// A figure of a path: points in device coordinates, closed or open.
struct Figure {
    std::vector<POINT> points;
    bool closed = false;
};

// A device context: of a window (its top-level window's surface, with the
// window's origin and visible area), of the display or of another device (no
// pixels here: the display's screen has none, a printer's drawing goes to its
// driver), or a memory DC (the bitmap selected into it).
struct Dc : GdiObject {
    enum class Kind { Memory, Window, Display, Device };
    Kind kind = Kind::Memory;
    HWND window = nullptr;
    POINT origin{};     // surface position of the logical origin
    Region visible;     // window and display DCs: what they may draw (surface coordinates)
    bool hasClip = false;
    Region clip;        // the clipping region a program selected (logical coordinates)
    HGDIOBJ surface = nullptr;  // window DCs: the top-level window's pixels
    HGDIOBJ bitmap = nullptr;   // memory DCs: the selected bitmap
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ palette = nullptr;
    bool paletteBackground = false;  // the palette was selected as a background palette
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    POINT pos{};
    // Paths.
    bool pathOpen = false;
    bool pathDone = false;
    std::vector<Figure> figures;
    DWORD type() const override { return kind == Kind::Memory ? OBJ_MEMDC : OBJ_DC; }
};

// The device context of a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<Dc> DcOf(HDC h);
// The bitmap a DC draws into (null for the display and an unpainted window).
std::shared_ptr<Bitmap> TargetOf(const Dc& dc);
// Where a DC may draw on its target: the visible area or the bitmap's extent,
// within the program's clipping region unless told otherwise (surface coordinates).
Region DrawArea(const Dc& dc, const Bitmap* target, bool withClip = true);
// The colour a COLORREF stands for in a DC (PALETTEINDEX and PALETTERGB through
// its logical palette), as a raster colour.
uint32_t ResolveColour(const Dc& dc, COLORREF c);
// The pixel value of a COLORREF on a bitmap of the DC.
uint32_t PixelOf(const Dc& dc, const Bitmap& target, COLORREF c);

// Fills a rectangle of surface coordinates with a colour, within the DC's area.
void FillDevice(Dc& dc, RECT r, COLORREF color);
// Fills a region of surface coordinates with a colour, within the DC's area.
void FillRegion(Dc& dc, const Region& area, COLORREF color);
// Sets single pixels (surface coordinates) through a two-operand mix with a colour.
void PlotPixels(Dc& dc, const std::vector<POINT>& points, COLORREF color, int rop2);

// The pixel buffer of a top-level window, sized to its window rectangle.
HGDIOBJ SurfaceOf(plat::user::Window& top);

// Text and shapes that paths record.
void AddPathFigure(Dc& dc, std::vector<POINT> devicePoints, bool closed);

// ---- Device-independent bitmaps ----

// A device-independent bitmap as a caller described it: its header, colour
// table and bits, read through one checked reader.
struct Dib {
    LONG width = 0;
    LONG height = 0;          // rows, always positive
    bool topDown = false;
    int bpp = 0;
    DWORD compression = BI_RGB;
    DWORD imageSize = 0;      // biSizeImage as given
    size_t stride = 0;
    std::vector<uint32_t> colours;  // raster colours (DIB_PAL_COLORS resolved)
    std::vector<WORD> indices;      // DIB_PAL_COLORS: the table as given
    uint32_t masks[3] = {};
    size_t headerBytes = 0;   // header plus masks plus colour table
};

// Reads a BITMAPINFO (core, info, V4 or V5 header) of at most `size` bytes
// (SIZE_MAX when the caller gave no size); without `table` only the header is
// read. DIB_PAL_COLORS tables name entries of the DC's palette (null: the
// default palette). False with ERROR_INVALID_PARAMETER when it is malformed or
// not supported.
bool ReadDibHeader(const void* info, size_t size, UINT usage, const Dc* dc, Dib* out, bool table = true);
// The rows of a DIB's bits as the raster core reads them: uncompressed rows in
// place, or RLE rows decoded into `scratch` (8 bits a pixel) with the pixels they
// set marked in `mask` (1 bit a pixel, top-down). `lines` rows of the image are
// present, from `start` (counted in stored order); `bitsSize` bounds the bytes
// read (SIZE_MAX when unknown). False when the bits are malformed.
struct DibRows {
    plat::raster::Pixels pixels;
    plat::raster::Pixels mask;  // scan0 null when every pixel is set
    std::vector<uint8_t> scratch, maskBits;
    int32_t firstRow = 0;       // image row (top-down) of pixels' first row
};
bool DibPixels(const Dib& dib, const void* bits, size_t bitsSize, UINT start, UINT lines, DibRows* out);
// The colour model of a DIB's pixels.
plat::raster::ColourModel DibModel(const Dib& dib);
// Draws a rectangle of a DIB (picture coordinates, top row 0) onto a rectangle
// of a bitmap, stretched when the sizes differ and mirrored where one of them
// runs backwards, within an area, through a ROP3 (the pattern is the DC's brush).
void DrawDib(Bitmap& dst, const Region& area, RECT dstRect, const Dib& dib, const DibRows& rows, RECT srcRect,
             uint8_t rop3, const Dc* dc);
// A bitmap of the display's format from a packed DIB of known size (a bitmap
// resource or the body of a .bmp file); null with ERROR_INVALID_DATA when it is
// malformed.
HBITMAP BitmapFromPackedDib(const BYTE* data, size_t size);

// ---- Transfers ----

// Runs a transfer onto a bitmap once for each rectangle of an area (surface
// coordinates); device-dependent bitmaps of 32 bits keep their unused byte 0.
void TransferInArea(Bitmap& dst, const Region& area, const plat::raster::Blt& op);
void StretchInArea(Bitmap& dst, const Region& area, const plat::raster::Stretch& op);

}  // namespace plat::gdi
