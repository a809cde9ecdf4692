// Bitmap files that a user chose (stamp pictures, overlays, backgrounds): checked
// before use and loaded into a bitmap of the display.
#pragma once

#include <cstddef>

#include "platform/win32.h"

// Why a bitmap file is refused; UI_BMP_OK when it serves.
enum UiBitmapCheck {
    UI_BMP_OK = 0,
    UI_BMP_UNREADABLE,       // the file cannot be opened or read
    UI_BMP_NOT_INFO_HEADER,  // shorter than its headers, or a header size other than 40
    UI_BMP_BAD_WIDTH,        // width 0 or negative
    UI_BMP_BAD_HEIGHT,       // height 0 (or one whose line count has no positive form)
    UI_BMP_BAD_BIT_COUNT,    // not 1, 4, 8, 16, 24 or 32 bits per pixel
    UI_BMP_COMPRESSED,       // anything but BI_RGB
    UI_BMP_BAD_COLOURS,      // more colours than the depth names, or a table past the file
    UI_BMP_BAD_OFFSET,       // the bits would start inside the headers or past the file
    UI_BMP_TRUNCATED,        // the bits claimed do not fit in the file
};

// The facts of a checked bitmap file; every size is within the file's length.
struct UiBitmapLayout {
    LONG width;
    LONG height;         // as stored: negative for a top-down bitmap
    DWORD lines;         // the number of scan lines
    WORD bitCount;
    DWORD colours;       // colour-table entries in the file
    DWORD headerBytes;   // the info header and its colour table: 40 + 4 x colours
    DWORD bitsOffset;    // where the bits start in the file
    DWORD rowBytes;      // bytes of one scan line, padded to 32 bits
    DWORD imageBytes;    // rowBytes x lines
};

// The largest header and colour table a bitmap file can carry (an 8-bit table).
constexpr DWORD kUiBitmapMostHeaderBytes = 40 + 4 * 256;
// Bytes of the file header in front of the info header.
constexpr DWORD kUiBitmapFileHeaderBytes = 14;

// Checks the start of a bitmap file (head: its first headBytes bytes, at least the file
// header, the info header and the colour table when the file has them) against the
// file's length. Answers UI_BMP_OK and fills layout, or the reason of the refusal.
// biClrUsed gives the size of the colour table when it is not 0, and bfOffBits where
// the bits start when it is not 0; every size is computed with checked arithmetic.
[[nodiscard]] UiBitmapCheck UiCheckBitmapHead(const BYTE* head, size_t headBytes, uint64_t fileBytes,
                                              UiBitmapLayout* layout);
// The same checks of a packed bitmap (an info header, its colour table and the bits
// right after it, as a bitmap resource holds them) of size bytes.
[[nodiscard]] UiBitmapCheck UiCheckPackedBitmap(const BYTE* dib, size_t size, UiBitmapLayout* layout);
// The checked bitmap file at path, without loading it: UI_BMP_OK when it serves.
[[nodiscard]] UiBitmapCheck UiCheckBitmapFile(LPCWSTR path);
// A bitmap of the display from a checked layout, the file's info header and colour
// table (layout.headerBytes bytes) and its bits (layout.imageBytes bytes); none on failure.
HBITMAP UiCreateBitmapFromParts(const UiBitmapLayout& layout, const BYTE* header, const void* bits);
// A device-dependent bitmap of a .bmp file, with its width and height (the number of
// scan lines); none, and width and height 0, when the file is refused.
HBITMAP UiLoadBitmapFile(LPCWSTR path, LONG* width, LONG* height);
// Reads size bytes from the file's current position into the movable block, in pieces
// of at most 0x4000 bytes; 1 when all were read.
int UiReadFileInChunks(HFILE file, HGLOBAL block, DWORD size);
