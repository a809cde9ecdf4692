// Bitmap files that a user chose: the checked reading of their headers and the
// bitmap made from them.
#include "ui/engine/ui_bitmap_file.h"

#include <cstring>

#include "common/settings/settings.h"
#include "ui/engine/ui_head_reader.h"

namespace {

constexpr DWORD kInfoHeaderBytes = 40;
constexpr DWORD kChunkBytes = 0x4000;

using HeadReader = UiHeadReader;

// bfOffBits, in the file header.
constexpr size_t kOffBitsAt = 10;

bool IsKnownBitCount(WORD bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Closes the old-style file handle on every path.
struct FileHolder {
    HFILE file = HFILE_ERROR;
    ~FileHolder() {
        if (file != HFILE_ERROR) _lclose(file);
    }
};

struct BlockHolder {
    HGLOBAL block = nullptr;
    ~BlockHolder() {
        if (block) GlobalFree(block);
    }
};

// Opens the file (refused unless its info header has the size 40) and checks its head
// against its length; the file stays open in holder, its head in head.
UiBitmapCheck OpenChecked(LPCWSTR path, FileHolder* holder, BYTE (&head)[kUiBitmapFileHeaderBytes + kUiBitmapMostHeaderBytes],
                          UiBitmapLayout* layout) {
    // A file that is there but was not handed out has no info header of 40 bytes.
    if (!StgOpenBitmapFile(path, &holder->file))
        return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ? UI_BMP_NOT_INFO_HEADER : UI_BMP_UNREADABLE;
    LONG length = _llseek(holder->file, 0, 2);
    if (length == LONG(HFILE_ERROR) || length < 0 || _llseek(holder->file, 0, 0) != 0) return UI_BMP_UNREADABLE;
    UINT want = UINT(length) < sizeof head ? UINT(length) : UINT(sizeof head);
    UINT got = _lread(holder->file, head, want);
    if (got == UINT(HFILE_ERROR) || got != want) return UI_BMP_UNREADABLE;
    return UiCheckBitmapHead(head, got, uint64_t(length), layout);
}

}  // namespace

namespace {

// The checks of an info header at infoAt of the bytes held, in a file or resource of
// totalBytes; offBits: where the bits start (from the start of the bytes), 0 when they
// follow the colour table.
UiBitmapCheck CheckInfo(const HeadReader& in, size_t infoAt, uint64_t totalBytes, uint64_t offBits,
                        UiBitmapLayout* layout) {
    DWORD infoSize = 0, width = 0, height = 0, compression = 0, clrUsed = 0;
    WORD bitCount = 0;
    if (!in.Has(infoAt, kInfoHeaderBytes) || !in.U32(infoAt, &infoSize) || infoSize != kInfoHeaderBytes ||
        !in.U32(infoAt + 4, &width) || !in.U32(infoAt + 8, &height) || !in.U16(infoAt + 14, &bitCount) ||
        !in.U32(infoAt + 16, &compression) || !in.U32(infoAt + 32, &clrUsed))
        return UI_BMP_NOT_INFO_HEADER;

    // Dimensions, depth and compression.
    const LONG w = LONG(width), h = LONG(height);
    if (w <= 0) return UI_BMP_BAD_WIDTH;
    if (h == 0 || h == INT32_MIN) return UI_BMP_BAD_HEIGHT;
    if (!IsKnownBitCount(bitCount)) return UI_BMP_BAD_BIT_COUNT;
    if (compression != BI_RGB) return UI_BMP_COMPRESSED;

    // The colour table: biClrUsed entries when given, else the full table of a depth of
    // 8 bits or less; never more than the depth can name.
    const uint64_t fullTable = bitCount <= 8 ? uint64_t(1) << bitCount : 0;
    const uint64_t colours = clrUsed != 0 ? clrUsed : fullTable;
    if ((bitCount <= 8 && colours > fullTable) || colours > 256) return UI_BMP_BAD_COLOURS;
    const uint64_t headerBytes = kInfoHeaderBytes + 4 * colours;
    const uint64_t tableEnd = infoAt + headerBytes;
    if (tableEnd > totalBytes || !in.Has(infoAt, headerBytes)) return UI_BMP_BAD_COLOURS;

    // Where the bits start.
    const uint64_t bitsOffset = offBits != 0 ? offBits : tableEnd;
    if (bitsOffset < tableEnd || bitsOffset > totalBytes) return UI_BMP_BAD_OFFSET;

    // Sizes of the bits, checked and capped at the length held.
    const uint64_t lines = h < 0 ? uint64_t(-int64_t(h)) : uint64_t(h);
    uint64_t bitsPerRow = 0, imageBytes = 0;
    if (__builtin_mul_overflow(uint64_t(w), uint64_t(bitCount), &bitsPerRow)) return UI_BMP_TRUNCATED;
    const uint64_t rowBytes = (bitsPerRow + 31) / 32 * 4;
    if (__builtin_mul_overflow(rowBytes, lines, &imageBytes) || imageBytes > totalBytes - bitsOffset)
        return UI_BMP_TRUNCATED;

    layout->width = w;
    layout->height = h;
    layout->lines = DWORD(lines);
    layout->bitCount = bitCount;
    layout->colours = DWORD(colours);
    layout->headerBytes = DWORD(headerBytes);
    layout->bitsOffset = DWORD(bitsOffset);
    layout->rowBytes = DWORD(rowBytes);
    layout->imageBytes = DWORD(imageBytes);
    return UI_BMP_OK;
}

}  // namespace

UiBitmapCheck UiCheckBitmapHead(const BYTE* head, size_t headBytes, uint64_t fileBytes, UiBitmapLayout* layout) {
    if (!layout) return UI_BMP_UNREADABLE;
    *layout = UiBitmapLayout{};
    HeadReader in(head, headBytes < fileBytes ? headBytes : size_t(fileBytes));
    DWORD offBits = 0;
    if (!in.U32(kOffBitsAt, &offBits)) return UI_BMP_NOT_INFO_HEADER;
    return CheckInfo(in, kUiBitmapFileHeaderBytes, fileBytes, offBits, layout);
}

UiBitmapCheck UiCheckPackedBitmap(const BYTE* dib, size_t size, UiBitmapLayout* layout) {
    if (!layout) return UI_BMP_UNREADABLE;
    *layout = UiBitmapLayout{};
    return CheckInfo(HeadReader(dib, size), 0, size, 0, layout);
}

UiBitmapCheck UiCheckBitmapFile(LPCWSTR path) {
    FileHolder file;
    BYTE head[kUiBitmapFileHeaderBytes + kUiBitmapMostHeaderBytes];
    UiBitmapLayout layout;
    return OpenChecked(path, &file, head, &layout);
}

HBITMAP UiCreateBitmapFromParts(const UiBitmapLayout& layout, const BYTE* header, const void* bits) {
    if (!header || !bits || layout.headerBytes < kInfoHeaderBytes) return nullptr;
    // The info header as the file has it, with the image size and the colour count that
    // the check found, so that nothing reads past what was checked.
    BYTE info[kUiBitmapMostHeaderBytes] = {};
    if (layout.headerBytes > sizeof info) return nullptr;
    std::memcpy(info, header, layout.headerBytes);
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, info, sizeof bih);
    bih.biSizeImage = layout.imageBytes;
    bih.biClrUsed = layout.colours;
    bih.biPlanes = 1;
    std::memcpy(info, &bih, sizeof bih);
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (!display) return nullptr;
    HBITMAP bitmap = CreateDIBitmap(display, &bih, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(info),
                                    DIB_RGB_COLORS);
    DeleteDC(display);
    return bitmap;
}

int UiReadFileInChunks(HFILE file, HGLOBAL block, DWORD size) {
    if (file == HFILE_ERROR || !block || GlobalSize(block) < size) return 0;
    auto* at = static_cast<BYTE*>(GlobalLock(block));
    if (!at) return 0;
    int whole = 1;
    for (DWORD done = 0; done < size;) {
        const UINT piece = size - done < kChunkBytes ? UINT(size - done) : UINT(kChunkBytes);
        const UINT got = _lread(file, at + done, piece);
        if (got == UINT(HFILE_ERROR) || got != piece) {
            whole = 0;
            break;
        }
        done += piece;
    }
    GlobalUnlock(block);
    return whole;
}

HBITMAP UiLoadBitmapFile(LPCWSTR path, LONG* width, LONG* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    FileHolder file;
    BYTE head[kUiBitmapFileHeaderBytes + kUiBitmapMostHeaderBytes];
    UiBitmapLayout layout;
    if (OpenChecked(path, &file, head, &layout) != UI_BMP_OK) return nullptr;

    // The bits, read from where the file puts them into a zeroed movable block.
    BlockHolder bits;
    bits.block = GlobalAlloc(GHND, layout.imageBytes ? layout.imageBytes : 1);
    if (!bits.block || _llseek(file.file, LONG(layout.bitsOffset), 0) != LONG(layout.bitsOffset) ||
        !UiReadFileInChunks(file.file, bits.block, layout.imageBytes))
        return nullptr;
    const void* at = GlobalLock(bits.block);
    HBITMAP bitmap = at ? UiCreateBitmapFromParts(layout, head + kUiBitmapFileHeaderBytes, at) : nullptr;
    GlobalUnlock(bits.block);
    if (!bitmap) return nullptr;
    if (width) *width = layout.width;
    if (height) *height = LONG(layout.lines);
    return bitmap;
}
