// GDI: objects (bitmaps, DIB sections, brushes, pens, fonts, palettes, regions),
// device contexts of windows, memory and the display, block transfers, device-
// independent bitmaps, clipping, shapes and text.
#pragma once

#include "platform/win32_types.h"

// Every object handle below is this same void*, so the compiler accepts a brush where a font is
// meant. GetObjectType tells the kinds apart at run time.
typedef void* HGDIOBJ;
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HPEN;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HPALETTE;
typedef HGDIOBJ HRGN;
typedef void* HDC;
typedef DWORD COLORREF;

// Each channel is cut to a byte before it is shifted, so 256 becomes 0 and cannot spill into its
// neighbour. Red lands in the low byte: RGB(0x12, 0x34, 0x56) is 0x00563412. The top byte stays 0,
// which keeps a plain colour distinct from the two palette forms below.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) (LOBYTE(c))
// The WORD cast drops blue before the shift: 0x00563412 becomes 0x3412, then 0x34.
#define GetGValue(c) (LOBYTE(((WORD)(c)) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))
// Colours that name an entry of the DC's logical palette, by index or nearest colour.
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
// RGB leaves the top byte 0, so the OR only adds the marker 0x02: PALETTERGB(255, 0, 0) is
// 0x020000FF. The three channel macros still read such a value correctly.
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))

// Object types of GetObjectType.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
// A memory DC has its own type, so a test for any device context has to accept both this and
// OBJ_DC.
#define OBJ_MEMDC 10

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
// The style decides which of the other fields count: a solid brush uses the colour and ignores
// lbHatch, a null brush ignores both.
typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;
// 4 + 4 + 8 bytes: this holds only where ULONG_PTR is 8 bytes wide, so a 32-bit build stops here.
static_assert(sizeof(LOGBRUSH) == 16);
typedef struct tagLOGPEN {
    UINT lopnStyle;
    // Only x carries the pen's width; y is ignored. The POINT is still needed to keep the record
    // at 4 + 8 + 4 = 16 bytes.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;
static_assert(sizeof(LOGPEN) == 16);
#define TRANSPARENT 1
#define OPAQUE 2
// No result of RGB can equal this, since its top byte is 0. White is 0x00FFFFFF, so a failed
// GetPixel can be told from a white pixel.
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu

// The count includes the terminator, so a face name has at most 31 characters.
#define LF_FACESIZE 32
typedef struct tagLOGFONTW {
    // A positive height asks for the whole cell, a negative one for the characters without
    // internal leading, and 0 for a default. Ten points at 96 pixels per inch is -MulDiv(10, 96,
    // 72), which is -13.
    LONG lfHeight;
    LONG lfWidth;
    // Angles are in tenths of a degree, counter-clockwise, so 900 makes text run upwards.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    // Pitch sits in the low two bits and family in the high four, so the two are combined with OR:
    // FIXED_PITCH | FF_MODERN is 0x31.
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
// Five LONGs, eight BYTEs and 32 characters make 20 + 8 + 64 = 92. This also guards the width of
// WCHAR: with 4-byte characters the size would be 156.
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);

#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// Two-operand raster operations (the low byte of a MIX).
#define R2_BLACK 1
// Each code less one is a four-bit truth table, its bit number being 2 * pen + destination.
// R2_XORPEN is 7, and 6 is binary 0110: set where exactly one of pen and destination is set.
// R2_COPYPEN is 13, and 12 is binary 1100: set wherever the pen is.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Polygon fill modes.
#define ALTERNATE 1
// The two modes differ only where an outline overlaps itself. The centre of a five-pointed star
// drawn in one stroke is wound twice: ALTERNATE leaves it empty, WINDING fills it.
#define WINDING 2

// Region results and combinations.
#define ERROR 0
// An empty region is a success, not a failure, so compare a result with ERROR rather than with
// this.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// The order of the sources matters here alone: the result is the first region less the second.
// RGN_COPY takes the first and ignores the second.
#define RGN_DIFF 4
#define RGN_COPY 5

// Device capabilities (GetDeviceCaps).
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
// Colour depth is this times PLANES, so neither index is enough by itself.
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
// The answer is a set of the RC_ bits below. SIZEPALETTE, NUMRESERVED and COLORRES mean something
// only when RC_PALETTE is among them.
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
// These are answers to TECHNOLOGY. They share a prefix with the DrawTextW formats but not a
// meaning: DT_RASDISPLAY and DT_CENTER are both 1.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// Three-operand raster operations (the ROP3 code in bits 16-23).
#define SRCCOPY 0x00CC0020u
// The ROP3 byte is a truth table that can be computed from pattern 0xF0, source 0xCC and
// destination 0xAA. Here 0xCC | 0xAA gives 0xEE; SRCERASE is 0xCC & 0x55, which gives 0x44.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
// The table is the pattern's own 0xF0, so no source is needed. The same goes for PATINVERT,
// DSTINVERT, BLACKNESS and WHITENESS, which makes these five fit for PatBlt; PATPAINT does depend
// on the source.
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// A device-dependent bitmap as GetObject describes it.
typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Rows of a device-dependent bitmap are padded to 2 bytes, those of a device-independent one
    // to 4. Three pixels of 24 bits take 9 bytes, hence 10 in the first and 12 in the second.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;
static_assert(sizeof(BITMAP) == 32);
static_assert(offsetof(BITMAP, bmPlanes) == 16);
// The two WORDs end at 20, and four bytes of padding bring the pointer to its 8-byte boundary.
static_assert(offsetof(BITMAP, bmBits) == 24);

// Header of a device-independent bitmap (the data of an RT_BITMAP resource).
typedef struct tagBITMAPINFOHEADER {
    // The size tells the header's form, so it has to be read before any other field: 40 means this
    // record, 12 a BITMAPCOREHEADER.
    DWORD biSize;
    LONG biWidth;
    // A positive height means the bottom row comes first in memory, a negative one the top row.
    // Take the absolute value before computing sizes.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // This may be 0 for BI_RGB, and the size is then worked out from rows padded to 4 bytes. For 5
    // by 3 pixels of 24 bits a row is ((120 + 31) & ~31) / 8 = 16 bytes, and the image 48.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // At 8 bits or fewer, 0 means the full table of 2 to the power of biBitCount entries. An 8-bit
    // image then has 256 * 4 = 1024 bytes of colours, and its pixels start at 40 + 1024 = 1064.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);

// The header of the oldest form of a device-independent bitmap.
typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    // Being unsigned, this height cannot ask for top-down rows as a negative biHeight does.
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER, *PBITMAPCOREHEADER, *LPBITMAPCOREHEADER;
static_assert(sizeof(BITMAPCOREHEADER) == 12);

#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
// With this, three DWORD masks for red, green and blue follow the 40-byte header and have to be
// counted when finding the pixels.
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indexes into the DC's palette instead of RGBQUADs, so 16
// entries take 32 bytes, not 64.
#define DIB_PAL_COLORS 1
#define CBM_INIT 4

// A colour-table entry of a device-independent bitmap.
typedef struct tagRGBQUAD {
    // Blue comes first, the reverse of a COLORREF. Copying one over the other as a DWORD would
    // swap red and blue.
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // The array stands for a table of varying length, so sizeof covers one colour only. Room for
    // 256 colours is 40 + 256 * 4 = 1064 bytes, not 44.
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;
static_assert(sizeof(BITMAPINFO) == 44);

// What GetObject reports of a DIB section.
typedef struct tagDIBSECTION {
    // The BITMAP comes first, so the start of this record reads as the plain description of any
    // bitmap.
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;
static_assert(sizeof(DIBSECTION) == 104);
// The parts before it take 32 + 40 + 12 = 84 bytes, and four of padding align the handle at 88.
static_assert(offsetof(DIBSECTION, dshSection) == 88);

// Logical palettes.
typedef struct tagPALETTEENTRY {
    // Red comes first here and blue in RGBQUAD, so convert between the two field by field.
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;
typedef struct tagLOGPALETTE {
    WORD palVersion;
    // This gives the true length of the array below, of which sizeof counts one entry. A palette
    // of 256 colours needs 4 + 256 * 4 = 1028 bytes.
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;
static_assert(sizeof(LOGPALETTE) == 8);
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

// ---- Objects ----

// Bitmaps loaded from a module's resources become bitmaps of the display's
// format; the caller deletes them with DeleteObject.
PLATAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);
PLATAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);
// Select an object out of its DC before deleting it, by putting back the one SelectObject
// answered.
PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ object);
PLATAPI int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out);
PLATAPI int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out);
PLATAPI DWORD WINAPI GetObjectType(HGDIOBJ object);
PLATAPI HGDIOBJ WINAPI GetStockObject(int index);
PLATAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
PLATAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color);
PLATAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf);

// Bitmaps and DIB sections.
PLATAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Pass the window's or display's DC for a colour bitmap. A new memory DC holds a monochrome bitmap
// of one pixel, and a bitmap compatible with that is monochrome too.
PLATAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
PLATAPI HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                      const BITMAPINFO* info, UINT usage);
// The pixel memory belongs to the bitmap when no section is given, so the pointer put into bits is
// dead once the bitmap is deleted.
PLATAPI HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                        DWORD offset);
PLATAPI LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
PLATAPI LONG WINAPI SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
// The bitmap must not be selected into a DC during the call, and info needs room for the colour
// table as well as the header at 8 bits or fewer.
PLATAPI int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                             UINT usage);
PLATAPI int WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                             UINT usage);
// The table is reached through the DC, so the DIB section has to be selected into it first.
PLATAPI UINT WINAPI GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours);
PLATAPI UINT WINAPI SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours);

// Palettes. The display is a true-colour device unless tests switch it to a
// palette device of 256 colours (plattest::SetPaletteDisplay).
PLATAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
// Palettes are selected with this, not with SelectObject, and take effect on the device only after
// RealizePalette.
PLATAPI HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
PLATAPI UINT WINAPI RealizePalette(HDC dc);
PLATAPI UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
PLATAPI UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
PLATAPI UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
PLATAPI UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);
PLATAPI COLORREF WINAPI GetNearestColor(HDC dc, COLORREF color);

// Regions.
PLATAPI HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
PLATAPI HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
PLATAPI BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// The destination must be an existing region, whose old content is replaced; it may also be one of
// the sources.
PLATAPI int WINAPI CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
PLATAPI int WINAPI GetRgnBox(HRGN region, LPRECT rect);
PLATAPI int WINAPI OffsetRgn(HRGN region, int dx, int dy);
PLATAPI BOOL WINAPI PtInRegion(HRGN region, int x, int y);
PLATAPI BOOL WINAPI RectInRegion(HRGN region, const RECT* rect);
PLATAPI BOOL WINAPI EqualRgn(HRGN a, HRGN b);

// ---- Device contexts ----

PLATAPI HDC WINAPI CreateCompatibleDC(HDC dc);
// "DISPLAY" is the only device: a context of the whole screen.
PLATAPI HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* devmode);
PLATAPI BOOL WINAPI DeleteDC(HDC dc);
PLATAPI int WINAPI GetDeviceCaps(HDC dc, int index);
// Keep the answer, the object selected before, to put it back later. For a region the answer is a
// region result such as SIMPLEREGION instead of a handle.
PLATAPI HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
PLATAPI HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type);
PLATAPI COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
PLATAPI COLORREF WINAPI GetTextColor(HDC dc);
PLATAPI COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
PLATAPI COLORREF WINAPI GetBkColor(HDC dc);
PLATAPI int WINAPI SetBkMode(HDC dc, int mode);
PLATAPI int WINAPI GetBkMode(HDC dc);
PLATAPI int WINAPI SetROP2(HDC dc, int mode);
PLATAPI int WINAPI GetROP2(HDC dc);
PLATAPI int WINAPI SetPolyFillMode(HDC dc, int mode);
PLATAPI int WINAPI GetPolyFillMode(HDC dc);

// Clipping, in logical coordinates of the DC.
PLATAPI int WINAPI SelectClipRgn(HDC dc, HRGN region);
PLATAPI int WINAPI ExtSelectClipRgn(HDC dc, HRGN region, int mode);
// The answers differ from the other clipping calls: 1 when a region was copied, 0 when the DC has
// none, -1 on an error.
PLATAPI int WINAPI GetClipRgn(HDC dc, HRGN region);
PLATAPI int WINAPI GetClipBox(HDC dc, LPRECT rect);
PLATAPI int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
PLATAPI int WINAPI ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
PLATAPI int WINAPI OffsetClipRgn(HDC dc, int dx, int dy);
PLATAPI BOOL WINAPI PtVisible(HDC dc, int x, int y);
PLATAPI BOOL WINAPI RectVisible(HDC dc, const RECT* rect);

// ---- Drawing ----

PLATAPI int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
PLATAPI COLORREF WINAPI GetPixel(HDC dc, int x, int y);
PLATAPI COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
PLATAPI BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT old);
// The end point itself is not drawn but becomes the current position, so joined lines do not paint
// their corners twice.
PLATAPI BOOL WINAPI LineTo(HDC dc, int x, int y);
PLATAPI BOOL WINAPI Polyline(HDC dc, const POINT* points, int count);
PLATAPI BOOL WINAPI Polygon(HDC dc, const POINT* points, int count);
PLATAPI BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
PLATAPI BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
PLATAPI BOOL WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                        int yEnd);
// The frame is drawn by XOR, so a second call with the same rectangle removes it.
PLATAPI BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect);
// Paths: lines, shapes and text drawn between BeginPath and EndPath are kept
// as figures and drawn by StrokePath (with the pen) or FillPath (with the brush).
PLATAPI BOOL WINAPI BeginPath(HDC dc);
PLATAPI BOOL WINAPI EndPath(HDC dc);
PLATAPI BOOL WINAPI AbortPath(HDC dc);
PLATAPI BOOL WINAPI StrokePath(HDC dc);
PLATAPI BOOL WINAPI FillPath(HDC dc);
// This is no shorthand for the two calls above: each of them uses up the path, leaving nothing for
// the other.
PLATAPI BOOL WINAPI StrokeAndFillPath(HDC dc);

// Block transfers.
PLATAPI BOOL WINAPI BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop);
PLATAPI BOOL WINAPI PatBlt(HDC dc, int x, int y, int cx, int cy, DWORD rop);
PLATAPI BOOL WINAPI StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy,
                               DWORD rop);
// Copies with stretching, leaving the destination where the source has the colour given.
PLATAPI BOOL WINAPI TransparentBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy,
                                   UINT transparent);
PLATAPI int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD cx, DWORD cy, int sx, int sy, UINT start, UINT lines,
                                     const void* bits, const BITMAPINFO* info, UINT usage);
PLATAPI int WINAPI StretchDIBits(HDC dc, int x, int y, int cx, int cy, int sx, int sy, int scx, int scy,
                                 const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// ---- Text ----

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    // Cell height less this is the character height, the one a negative lfHeight asks for.
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    // The lowest bit reads the opposite way to FIXED_PITCH: set, it means the font is of variable
    // pitch.
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;
// Eleven LONGs, four characters and five BYTEs make 44 + 8 + 5 = 57, rounded up to 60 for the
// alignment of LONG.
static_assert(sizeof(TEXTMETRICW) == 60);

// What EnumFontFamiliesW hands its callback for a TrueType family.
typedef struct tagNEWTEXTMETRICW {
    TEXTMETRICW tm;
    DWORD ntmFlags;
    UINT ntmSizeEM;
    UINT ntmCellHeight;
    UINT ntmAvgWidth;
} NEWTEXTMETRICW, *LPNEWTEXTMETRICW;
static_assert(sizeof(NEWTEXTMETRICW) == 76);
#define LF_FULLFACESIZE 64
typedef struct tagENUMLOGFONTW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[LF_FULLFACESIZE];
    WCHAR elfStyle[LF_FACESIZE];
} ENUMLOGFONTW, *LPENUMLOGFONTW;
static_assert(sizeof(ENUMLOGFONTW) == 284);
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
// A callback answers nonzero to go on and 0 to stop the listing.
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM param);
PLATAPI int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM param);

// The widths of a character: the space before it, its glyph, and the space after.
typedef struct _ABC {
    // The first and last widths may be negative where a glyph overhangs its neighbours. The
    // advance is the sum of all three: -1, 8 and 1 move the pen by 8.
    int abcA;
    UINT abcB;
    int abcC;
} ABC, *LPABC;

// Top and left are the absence of other bits, so they cannot be tested for with &.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// This and DT_BOTTOM work only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// The text is measured into the rectangle and not drawn, so drawing takes a second call without
// this bit.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_WORD_ELLIPSIS 0x00040000
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
PLATAPI BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
PLATAPI BOOL WINAPI GetTextMetricsW(HDC dc, LPTEXTMETRICW tm);
PLATAPI BOOL WINAPI GetCharABCWidthsW(HDC dc, UINT first, UINT last, LPABC widths);
PLATAPI int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
PLATAPI BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                                const INT* dx);
PLATAPI BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);

// Hatch styles.
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Stretching modes.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

// The colour-adjustment record of halftoning stretches.
typedef struct tagCOLORADJUSTMENT {
    // The caller sets this to the record's size, 24, as eight WORDs and four SHORTs make it.
    WORD caSize;
    WORD caFlags;
    WORD caIlluminantIndex;
    WORD caRedGamma;
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT, *LPCOLORADJUSTMENT;
static_assert(sizeof(COLORADJUSTMENT) == 24);

// A print job's document, as StartDoc takes it.
typedef struct _DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
} DOCINFOW, *LPDOCINFOW;
// Padding after cbSize and after fwType brings 4 + 24 + 4 bytes up to 40.
static_assert(sizeof(DOCINFOW) == 40);

// Escapes to a device's driver: greater than zero when done, zero when the
// escape is not implemented, less than zero on an error.
PLATAPI int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
