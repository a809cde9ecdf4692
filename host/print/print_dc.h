// The host's drawing front end: device contexts for printers, as an application
// sees them through GDI. A printer context loads the printer's graphics module
// by its driver information and drives it through its DRVFN table in the
// engine's order: PDEV and surface, document and pages, and the drawing calls,
// each to the module when its surface hooks the call and to the engine
// otherwise. Vector pages go to the module as they are drawn; banded pages are
// kept and drawn into each band, translated by the band's origin.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"
#include "platform/win32_ddi.h"

namespace host::print {

// Engine policies a caller may choose.
struct Options {
    ULONG gdiInfoSize = sizeof(GDIINFO);  // the buffers DrvEnablePDEV fills
    ULONG devInfoSize = sizeof(DEVINFO);
    // False: as when a spooled metafile plays into the bands, the engine calls no
    // DrvStartPage and leaves it to the module.
    bool startPageBeforeBanding = true;
    ULONG engineVersion = DDI_DRIVER_VERSION_NT5;  // what DrvEnableDriver is told
};

// ---- Contexts and documents (GDI's calls, with GDI's results) ----
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devmode, const Options* options = nullptr);
BOOL DeleteDC(HDC dc);
HDC ResetDCW(HDC dc, const DEVMODEW* devmode);
int StartDocW(HDC dc, const DOCINFOW* info);  // the job id, or SP_ERROR
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int GetDeviceCaps(HDC dc, int index);

#define SP_ERROR (-1)

// GetDeviceCaps indices.
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

// ---- The printer's DEVMODE as the spooler hands it out ----
// The DEVMODE `dm` points to in an information block the spooler answered: its
// bytes when its sizes (dmSize, covering at least dmFields, and dmDriverExtra) and
// all the bytes they give lie inside the block; empty otherwise, as for none.
std::vector<BYTE> DevmodeInBlock(const std::vector<BYTE>& block, const DEVMODEW* dm);
// The printer's level-2 DEVMODE (the user's own where there is one, else the
// printer's), as above; empty when it has none.
std::vector<BYTE> PrinterDevmode(HANDLE printer);

// ---- Drawing state ----
#define PS_SOLID 0
#define PS_NULL 5
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define OPAQUE 2
#define TRANSPARENT 1
#define ALTERNATE 1
#define WINDING 2
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define DIB_RGB_COLORS 0

// A pen: width 0 is a cosmetic one-pixel line; style PS_NULL draws nothing.
struct Pen {
    DWORD style = PS_SOLID;  // with PS_ENDCAP_* and PS_JOIN_*
    LONG width = 0;
    COLORREF colour = 0;
};

// A device-independent picture: its header, colour table and rows (the rows of
// a positive height run bottom-up, as in a BITMAPINFO).
struct Image {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colours;
    std::vector<BYTE> bits;
};

// A brush: none, a solid colour, a hatch in a colour, or a picture tiled.
struct Brush {
    enum Kind { Null, Solid, Hatched, Pattern } kind = Solid;
    COLORREF colour = 0xFFFFFF;
    int hatch = HS_HORIZONTAL;
    Image pattern;
};

BOOL SetPen(HDC dc, const Pen& pen);
BOOL SetBrush(HDC dc, const Brush& brush);
// Selects the font a logical font describes (a family the machine lacks falls
// back to one fontconfig finds).
BOOL SelectFont(HDC dc, const LOGFONTW& font);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
int SetROP2(HDC dc, int rop2);
int SetPolyFillMode(HDC dc, int mode);
int SetStretchBltMode(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);
// Colours of pictures and brushes were matched by the host: the translations and
// brushes say so (XO_HOST_ICM, BR_HOST_ICM).
BOOL SetHostIcm(HDC dc, BOOL on);
// The clip region as rectangles that do not overlap; none clips nothing.
BOOL SetClipRects(HDC dc, const std::vector<RECT>& rects);

// ---- Drawing ----
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count);
BOOL BeginPath(HDC dc);
BOOL CloseFigure(HDC dc);
BOOL EndPath(HDC dc);
BOOL StrokePath(HDC dc);
BOOL FillPath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
// A picture stretched into a rectangle (SRCCOPY or another ROP); answers the
// number of rows drawn, 0 on failure.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// A picture copied unscaled; answers the number of rows drawn, 0 on failure.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);

// ---- Pictures ----
// Reads a PNG file as a picture: palettes of up to 256 colours as 1, 4 or 8 bits
// with a colour table, grey as 8 bits with a grey table, colour as 24 bits and
// colour with transparency as 32 bits. False with a reason that names the file
// when it is not a PNG, cannot be read or declares more than its bytes hold.
bool ReadPng(const std::string& path, Image* out, std::string* error);
// The same from the bytes of a PNG file; the reason names no file.
bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* error);
// The BITMAPINFO of a picture (header and colour table) for the DIB calls.
std::vector<BYTE> InfoOf(const Image& image);

// ---- For tests of the engine side ----
// The surface a context draws on (the band bitmap of a banded context).
SURFOBJ* SurfaceOf(HDC dc);
// The module's PDEV of a context.
DHPDEV PdevOf(HDC dc);

}  // namespace host::print
