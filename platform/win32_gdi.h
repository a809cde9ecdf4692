// GDI objects the modules use: bitmaps, DeleteObject, GetObject, and the handle
// types that windows and dialogs pass around (device contexts, fonts, brushes).
#pragma once

#include "platform/win32_types.h"

typedef void* HGDIOBJ;
typedef HGDIOBJ HBITMAP;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HPEN;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HPALETTE;
typedef HGDIOBJ HRGN;
typedef void* HDC;
typedef DWORD COLORREF;

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) (LOBYTE(c))
#define GetGValue(c) (LOBYTE(((WORD)(c)) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))

// Object types of GetObjectType.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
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
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID 0xFFFFFFFFu

#define LF_FACESIZE 32
typedef struct tagLOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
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
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
static_assert(sizeof(LOGFONTW) == 92);
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1

// Raster operations.
#define SRCCOPY 0x00CC0020u
#define SRCAND 0x008800C6u
#define SRCPAINT 0x00EE0086u

// A device-dependent bitmap as GetObject describes it.
typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;
static_assert(sizeof(BITMAP) == 32);
static_assert(offsetof(BITMAP, bmPlanes) == 16);
static_assert(offsetof(BITMAP, bmBits) == 24);

// Header of a device-independent bitmap (the data of an RT_BITMAP resource).
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);

#define BI_RGB 0
#define BI_BITFIELDS 3

// A colour-table entry of a device-independent bitmap.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;
static_assert(sizeof(BITMAPINFO) == 44);

// Bitmaps loaded from a module's resources become bitmaps of the display's format
// (32 bits per pixel, rows top-down); the caller deletes them with DeleteObject.
PLATAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);
PLATAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);
PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ object);
PLATAPI int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out);
PLATAPI int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out);
PLATAPI DWORD WINAPI GetObjectType(HGDIOBJ object);
PLATAPI LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);

// Device contexts and the objects selected into them.
PLATAPI HGDIOBJ WINAPI GetStockObject(int index);
PLATAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
PLATAPI HPEN WINAPI CreatePen(int style, int width, COLORREF color);
PLATAPI HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf);
PLATAPI HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
PLATAPI HDC WINAPI CreateCompatibleDC(HDC dc);
PLATAPI BOOL WINAPI DeleteDC(HDC dc);
PLATAPI COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
PLATAPI COLORREF WINAPI GetTextColor(HDC dc);
PLATAPI COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
PLATAPI COLORREF WINAPI GetBkColor(HDC dc);
PLATAPI int WINAPI SetBkMode(HDC dc, int mode);
PLATAPI int WINAPI GetBkMode(HDC dc);
PLATAPI int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
PLATAPI COLORREF WINAPI GetPixel(HDC dc, int x, int y);
PLATAPI COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
PLATAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
PLATAPI HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);

// Text.
typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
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
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;
static_assert(sizeof(TEXTMETRICW) == 60);
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_WORD_ELLIPSIS 0x00040000
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
PLATAPI BOOL WINAPI GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);
PLATAPI BOOL WINAPI GetTextMetricsW(HDC dc, LPTEXTMETRICW tm);
PLATAPI int WINAPI DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
PLATAPI BOOL WINAPI ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                                const INT* dx);
PLATAPI BOOL WINAPI TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
PLATAPI BOOL WINAPI DrawFocusRect(HDC dc, const RECT* rect);
PLATAPI BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT old);
PLATAPI BOOL WINAPI LineTo(HDC dc, int x, int y);
PLATAPI BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);

// Block transfers.
#define SRCINVERT 0x00660046u
#define NOTSRCCOPY 0x00330008u
#define DSTINVERT 0x00550009u
#define PATCOPY 0x00F00021u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
PLATAPI BOOL WINAPI BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, DWORD rop);
PLATAPI BOOL WINAPI PatBlt(HDC dc, int x, int y, int cx, int cy, DWORD rop);

// Character sets, pitch and family of fonts.
#define ANSI_CHARSET 0
#define SHIFTJIS_CHARSET 128
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

// Two-operand raster operations (the low byte of a MIX).
#define R2_BLACK 1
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
static_assert(sizeof(DOCINFOW) == 40);

// Escapes to a device's driver: greater than zero when done, zero when the
// escape is not implemented, less than zero on an error.
PLATAPI int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
