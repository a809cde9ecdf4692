// GDI objects the modules use: bitmaps, DeleteObject, GetObject.
#pragma once

#include "platform/win32_types.h"

typedef void* HGDIOBJ;
typedef HGDIOBJ HBITMAP;

// Object types of GetObjectType.
#define OBJ_BITMAP 7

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

// Bitmaps loaded from a module's resources become bitmaps of the display's format
// (32 bits per pixel, rows top-down); the caller deletes them with DeleteObject.
PLATAPI HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name);
PLATAPI HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name);
PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ object);
PLATAPI int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out);
PLATAPI int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out);
PLATAPI DWORD WINAPI GetObjectType(HGDIOBJ object);
PLATAPI LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
