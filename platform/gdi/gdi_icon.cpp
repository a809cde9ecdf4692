// Icons and cursors, and LoadImage: images of a module's icon and cursor groups
// (RT_GROUP_ICON, RT_GROUP_CURSOR with their RT_ICON and RT_CURSOR images), of
// .ico, .cur and .bmp files, and the system's own; drawn with their mask or
// their alpha channel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/resource_internal.h"

namespace plat::gdi {

namespace {

using plat::raster::Pixels;
using plat::raster::PixelMap;

// An icon or cursor: colour pixels (32 bits, alpha in the top byte when the
// image has an alpha channel) and a mask (1 where the background shows).
struct Icon {
    // True for an icon, false for a cursor. It picks which default size DrawIconEx uses and is
    // what GetIconInfo reports as fIcon.
    bool icon = true;
    // Set for images that LoadImageKey keeps in Shared(). DestroyImage reports success for them
    // but leaves them in place, so a handle given out twice stays valid for both holders.
    bool shared = false;
    // Size of both bitmaps, which must match: Paint uses this one size to sample the colour pixels
    // and the mask alike.
    LONG width = 0, height = 0;
    // Hot spot in pixels of the stored image, after any resizing. For icons the loaders set it to
    // the centre.
    POINT hot{};
    // Set when at least one colour pixel has a nonzero top byte. Paint then blends by that byte
    // and ignores the mask, provided both DI_MASK and DI_IMAGE are asked for.
    bool alpha = false;
    std::shared_ptr<Bitmap> colour;
    std::shared_ptr<Bitmap> mask;
};

// Guards Icons(), Shared() and g_next. It is not recursive, so AddIcon, IconOf and DestroyImage
// must not be called with it held.
std::mutex g_mutex;
// Handle table; callers hold g_mutex. The map is allocated once and not deleted, so calls made
// while the process's static objects are being destroyed still find it intact.
std::map<uintptr_t, std::shared_ptr<Icon>>& Icons() {
    static auto* m = new std::map<uintptr_t, std::shared_ptr<Icon>>;
    return *m;
}
// Shared images by module, type, name and size.
using SharedKey = std::tuple<HINSTANCE, UINT, WORD, std::u16string, int, int>;
// Holds handles, not images, so an entry is good only while its handle stays in the icon table or
// the object table. The shared flag on icons and the stock flag on bitmaps see to that. Callers
// hold g_mutex.
std::map<SharedKey, HANDLE>& Shared() {
    static auto* m = new std::map<SharedKey, HANDLE>;
    return *m;
}
// Next handle value. Handles are plain keys, not pointers: the first is 0x50000000, the next
// 0x50000004. The counter only grows, so the handle of a destroyed icon fails to be found instead
// of naming a newer one.
uintptr_t g_next = 0x50000000;

// Takes the lock itself, so callers must have released g_mutex. The image should be complete
// before this call, since other threads can look it up as soon as the lock is dropped.
HICON AddIcon(std::shared_ptr<Icon> icon) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const uintptr_t h = g_next;
    g_next += 4;
    Icons()[h] = std::move(icon);
    return reinterpret_cast<HICON>(h);
}

// Returns a counted reference, so the pixels stay alive while the caller draws or copies them even
// if another thread destroys the handle meanwhile. An unknown or null handle gives null with the
// last error set, which lets callers simply return.
std::shared_ptr<Icon> IconOf(HICON h) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Icons().find(reinterpret_cast<uintptr_t>(h));
    if (it == Icons().end()) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    return it->second;
}

// Serves both DestroyIcon and DestroyCursor, since icons and cursors share one table.
BOOL DestroyImage(HICON h) {
    // Declared before the lock so that it is destroyed after it: the mutex is released first, and
    // only then are the bitmaps freed, if this was the last reference.
    std::shared_ptr<Icon> doomed;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Icons().find(reinterpret_cast<uintptr_t>(h));
    if (it == Icons().end()) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    if (it->second->shared) return TRUE;
    doomed = std::move(it->second);
    Icons().erase(it);
    return TRUE;
}

// U16 and U32 build little-endian values byte by byte, so the data needs no alignment. They check
// no bounds: each caller must know that 2 or 4 bytes are there.
uint16_t U16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const BYTE* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

int DefaultSize(bool icon, bool x) {
    return GetSystemMetrics(icon ? (x ? SM_CXICON : SM_CYICON) : (x ? SM_CXCURSOR : SM_CYCURSOR));
}

// Copies a bitmap into a new one of another size, stretched (nearest pixel).
std::shared_ptr<Bitmap> Resized(const Bitmap& src, LONG width, LONG height) {
    // Keeps the source's depth and colour table, so the stretch below needs no colour map and
    // copies pixel values as they are, including the top byte of 32-bit pixels.
    auto out = NewBitmap(width, height, src.bpp, 4);
    if (!out) return nullptr;
    out->mono = src.mono;
    out->colours = src.colours;
    const Pixels from = src.View();
    plat::raster::Stretch op;
    op.dst = plat::raster::Rect{0, 0, width, height};
    op.srcRect = plat::raster::Rect{0, 0, src.width, src.height};
    op.src = &from;
    plat::raster::StretchBlt(out->View(), op, op.dst);
    return out;
}

// An icon from the data of one image: a DIB of twice the image's height (the
// colour rows, then the 1-bit mask rows), at the size asked for (0: its own).
std::shared_ptr<Icon> IconFromDib(const BYTE* data, size_t size, bool icon, POINT hot, int cx, int cy) {
    Dib dib;
    // Only uncompressed, bottom-up data passes, because the place of the mask is worked out from
    // the row size and the order of the rows. At least two rows are needed to give one colour row
    // and one mask row.
    if (!ReadDibHeader(data, size, DIB_RGB_COLORS, nullptr, &dib) || dib.compression != BI_RGB || dib.topDown ||
        dib.height < 2) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    const LONG h = dib.height / 2, w = dib.width;
    // The same header with half the height, so that DibPixels sees the colour rows alone. A header
    // of 32 by 64 describes a 32 by 32 image.
    Dib part = dib;
    part.height = h;
    DibRows rows;
    // Colour rows and mask rows are each padded to 4 bytes. For 32 by 32 at 32 bits that is 128 *
    // 32 = 4096 colour bytes, then 4 * 32 = 128 mask bytes.
    const size_t colourBytes = dib.stride * size_t(h);
    const size_t maskStride = (size_t(w) + 31) / 32 * 4;
    const BYTE* bits = data + dib.headerBytes;
    // Cannot wrap: ReadDibHeader has already checked that the header and colour table lie within
    // size.
    const size_t left = size - dib.headerBytes;
    // Fails if the colour rows do not fit in what is left, so past this point only the mask may be
    // missing.
    if (!DibPixels(part, bits, left, 0, UINT(h), &rows)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto out = std::make_shared<Icon>();
    out->icon = icon;
    out->hot = hot;
    out->colour = NewBitmap(w, h, 32, 4);
    out->mask = NewBitmap(w, h, 1, 4);
    if (!out->colour || !out->mask) return nullptr;
    out->mask->mono = true;
    const PixelMap map = PixelMap::Colours(rows.pixels.format, DibModel(part), plat::raster::kBpp32, {});
    plat::raster::Blt op;
    op.dst = plat::raster::Rect{0, 0, w, h};
    op.src = &rows.pixels;
    op.map = &map;
    plat::raster::BitBlt(out->colour->View(), op, op.dst);
    const Pixels colour = out->colour->View(), mask = out->mask->View();
    // Only 32-bit sources have a spare byte for alpha. The inner break ends the row and the outer
    // condition ends the scan, so the first nonzero top byte decides.
    if (dib.bpp == 32)
        for (LONG y = 0; y < h && !out->alpha; ++y)
            for (LONG x = 0; x < w; ++x)
                if (plat::raster::GetPixel(colour, x, y) >> 24) {
                    out->alpha = true;
                    break;
                }
    // A complete mask is used as stored, even when there is an alpha channel.
    if (left >= colourBytes + maskStride * size_t(h)) {
        // The mask's rows run bottom-up like the colour rows.
        const Pixels stored{const_cast<BYTE*>(bits + colourBytes + maskStride * size_t(h - 1)), -ptrdiff_t(maskStride),
                            w, h, plat::raster::kBpp1};
        plat::raster::Blt copy;
        copy.dst = plat::raster::Rect{0, 0, w, h};
        copy.src = &stored;
        plat::raster::BitBlt(mask, copy, copy.dst);
    } else if (out->alpha) {
        // Data that ends before the mask is still usable with alpha: pixels of alpha 0 become
        // background in the mask, which keeps drawing by mask and GetIconInfo working.
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                if (!(plat::raster::GetPixel(colour, x, y) >> 24)) plat::raster::SetPixel(mask, x, y, 1);
    } else {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Each direction is settled separately, and a size of 0 or less means the image's own.
    // Resizing comes last so that colour and mask are stretched from matching pixels.
    const LONG tw = cx > 0 ? cx : w, th = cy > 0 ? cy : h;
    if (tw != w || th != h) {
        out->colour = Resized(*out->colour, tw, th);
        out->mask = Resized(*out->mask, tw, th);
        if (!out->colour || !out->mask) return nullptr;
        // The hot spot moves with the picture, rounding down: x = 8 in an image 32 wide becomes 8
        // * 48 / 32 = 12 at width 48.
        out->hot = POINT{hot.x * tw / w, hot.y * th / h};
    }
    out->width = tw;
    out->height = th;
    return out;
}

// One image of a group or file, for choosing.
struct Candidate {
    // A bpp of 0 stands for a depth that is not known, as for cursors in files.
    int width, height, bpp;
    // Position in the directory, which Choose returns so that the caller can go back to the entry.
    size_t index;
};

// The image nearest the size asked for; of those, the deepest (the shallowest
// for LR_MONOCHROME).
size_t Choose(const std::vector<Candidate>& all, int cx, int cy, UINT flags) {
    // The list must not be empty, since all[best] is read at the end; both callers refuse a
    // directory with a count of 0 first.
    size_t best = 0;
    long bestScore = -1;
    for (size_t i = 0; i < all.size(); ++i) {
        const Candidate& c = all[i];
        const long fit = std::labs(long(c.width) - cx) + std::labs(long(c.height) - cy);
        const long depth = (flags & LR_MONOCHROME) ? c.bpp : 64 - c.bpp;
        // The factor 128 makes one pixel of size difference outweigh depth for depths up to 64.
        // Asked for 32 by 32, an image of that size scores 32 at 32 bits and 56 at 8 bits, while
        // 48 by 48 at 32 bits scores 32 * 128 + 32 = 4128. The lowest score wins, and on a tie the
        // earlier entry stays.
        const long score = fit * 128 + depth;
        if (bestScore < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return all[best].index;
}

// The size an image is loaded at: the size given, else the default size with
// LR_DEFAULTSIZE, else (0) the image's own.
void TargetSize(bool icon, int cx, int cy, UINT flags, int* outX, int* outY) {
    *outX = cx ? cx : (flags & LR_DEFAULTSIZE) ? DefaultSize(icon, true) : 0;
    *outY = cy ? cy : (flags & LR_DEFAULTSIZE) ? DefaultSize(icon, false) : 0;
}

// ---- The system's own images ----

// Plain pictures for the system's icons and cursors: a coloured disc, a framed
// square, or an arrow.
std::shared_ptr<Icon> SystemImage(bool icon, WORD id) {
    // The picture is 32 by 32 whatever size was asked for, and its colours have a top byte of 0,
    // so alpha stays false and Paint goes by the mask.
    auto out = std::make_shared<Icon>();
    out->icon = icon;
    out->width = out->height = 32;
    out->colour = NewBitmap(32, 32, 32, 4);
    out->mask = NewBitmap(32, 32, 1, 4);
    if (!out->colour || !out->mask) return nullptr;
    out->mask->mono = true;
    const Pixels colour = out->colour->View(), mask = out->mask->View();
    // Everything starts as background; set() then clears the mask bit of each pixel it colours, so
    // the shape and its mask cannot drift apart.
    plat::raster::Fill(mask, plat::raster::Rect{0, 0, 32, 32}, 1);
    auto set = [&](LONG x, LONG y, uint32_t c) {
        plat::raster::SetPixel(colour, x, y, c);
        plat::raster::SetPixel(mask, x, y, 0);
    };
    if (!icon) {
        // An arrow from the hot spot (the top-left) for the arrow cursor, a
        // cross around the centre for the others.
        if (id == 32512) {
            // Row y covers x from 0 to y / 2, with black at both ends and white between: row 4 is
            // black, white, black. Row 19 is black throughout and closes the arrow at the bottom.
            for (LONG y = 0; y < 20; ++y)
                for (LONG x = 0; x <= y / 2; ++x) set(x, y, x == 0 || x == y / 2 || y == 19 ? 0x000000 : 0xFFFFFF);
        } else {
            out->hot = POINT{16, 16};
            for (LONG i = 4; i < 28; ++i) {
                set(i, 16, 0x000000);
                set(16, i, 0x000000);
            }
        }
        return out;
    }
    // Identifiers without a case below keep white.
    uint32_t fill = 0xFFFFFF;
    switch (id) {
    case 32513: fill = 0xFF0000; break;  // hand: red
    case 32514: fill = 0x0000FF; break;  // question: blue
    case 32515: fill = 0xFFFF00; break;  // exclamation: yellow
    case 32516: fill = 0x0000FF; break;  // asterisk: blue
    }
    for (LONG y = 0; y < 32; ++y)
        for (LONG x = 0; x < 32; ++x) {
            // Distance from the centre of the pixel to the centre of the picture at (16, 16); the
            // half pixel keeps the disc symmetrical. Distances from 13 up to 14 form the black
            // rim.
            const double dx = x + 0.5 - 16, dy = y + 0.5 - 16, r = std::sqrt(dx * dx + dy * dy);
            if (id == 32512 || id == 32517 || id == 32518) {
                if (x >= 2 && x < 30 && y >= 2 && y < 30) set(x, y, x == 2 || x == 29 || y == 2 || y == 29 ? 0 : fill);
            } else if (r < 14) {
                set(x, y, r >= 13 ? 0x000000 : fill);
            }
        }
    return out;
}

// SystemImage draws something for any identifier, so this test is what makes LoadImageKey refuse
// unknown ones.
bool KnownSystemImage(bool icon, WORD id) {
    return icon ? (id >= 32512 && id <= 32518) : ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651));
}

// ---- Modules and files ----

std::shared_ptr<Icon> FromGroup(HINSTANCE instance, LPCWSTR name, bool icon, int cx, int cy, UINT flags) {
    // Loading takes two lookups: the group resource lists the images, and the identifier picked
    // from it names the resource that holds the pixels.
    HRSRC res = FindResourceW(instance, name, icon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
    if (!res) return nullptr;
    const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(instance, res)));
    const DWORD size = SizeofResource(instance, res);
    // LookupIconIdFromDirectoryEx gets no size and relies on the count in the directory, so the
    // whole directory is checked here: a 6-byte header and 14 bytes an entry, or 48 bytes for
    // three images. The type must be 1 for icons and 2 for cursors.
    if (!dir || size < 6 || U16(dir + 2) != (icon ? 1 : 2) || size < 6 + size_t(U16(dir + 4)) * 14 || U16(dir + 4) == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    int wantX, wantY;
    TargetSize(icon, cx, cy, flags, &wantX, &wantY);
    const int id = LookupIconIdFromDirectoryEx(dir, icon, wantX, wantY, flags);
    HRSRC image = FindResourceW(instance, MAKEINTRESOURCEW(id), icon ? RT_ICON : RT_CURSOR);
    if (!image) return nullptr;
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, image)));
    const DWORD bytes = SizeofResource(instance, image);
    if (!data) return nullptr;
    // A cursor's image starts with its hot spot.
    if (!icon && bytes < 4) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The hot spot is in pixels of the stored image; IconFromDib scales it if it resizes.
    const POINT hot = icon ? POINT{} : POINT{U16(data), U16(data + 2)};
    std::shared_ptr<Icon> out = icon ? IconFromDib(data, bytes, true, hot, wantX, wantY)
                                     : IconFromDib(data + 4, bytes - 4, false, hot, wantX, wantY);
    // Done after loading because the centre depends on the final size.
    if (out && icon) out->hot = POINT{out->width / 2, out->height / 2};
    return out;
}

// The whole of a file named by a Windows path (at most 64 MiB); false with the
// file call's error.
bool ReadWholeFile(LPCWSTR path, std::vector<BYTE>* out) {
    HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // The limit also keeps the size within the DWORD that ReadFile takes.
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 && size.QuadPart <= (64 << 20);
    if (ok) {
        // An allocation failure is caught here so that the file handle is still closed below.
        try {
            out->resize(size_t(size.QuadPart));
        } catch (...) {
            ok = false;
        }
    }
    DWORD got = 0;
    // A short read counts as a failure. An empty file is read successfully with no ReadFile call,
    // and the callers turn it down by its size.
    ok = ok && (out->empty() || (ReadFile(f, out->data(), DWORD(out->size()), &got, nullptr) && got == out->size()));
    if (!ok && GetLastError() == 0) SetLastError(ERROR_INVALID_DATA);
    CloseHandle(f);
    return ok;
}

// An icon or cursor of an .ico or .cur file: its directory names the images by offset.
std::shared_ptr<Icon> FromIconFile(const std::vector<BYTE>& file, bool icon, int cx, int cy, UINT flags) {
    // The count is read only when the 6-byte header is there; otherwise n is 0 and the test below
    // refuses the file.
    const size_t n = file.size() >= 6 ? U16(file.data() + 4) : 0;
    if (file.size() < 6 || U16(file.data()) != 0 || U16(file.data() + 2) != (icon ? 1 : 2) || n == 0 ||
        file.size() < 6 + n * 16) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    std::vector<Candidate> all;
    for (size_t i = 0; i < n; ++i) {
        const BYTE* e = file.data() + 6 + i * 16;
        // Width and height are single bytes in which 0 means 256. In a cursor file the bytes at
        // offset 6 hold the hot spot's y, not a depth, so cursors get 0 and are chosen by size
        // alone, the first winning a tie.
        all.push_back(Candidate{e[0] ? e[0] : 256, e[1] ? e[1] : 256, icon ? U16(e + 6) : 0, i});
    }
    int wantX, wantY;
    TargetSize(icon, cx, cy, flags, &wantX, &wantY);
    // With no size wanted, the first image sets the size to match, and a deeper image of that same
    // size can still win.
    const size_t pick = Choose(all, wantX ? wantX : all[0].width, wantY ? wantY : all[0].height, flags);
    const BYTE* e = file.data() + 6 + pick * 16;
    const size_t bytes = U32(e + 8), offset = U32(e + 12);
    // Compares by subtraction, after checking the offset, so that large values from the file
    // cannot overflow a sum.
    if (offset > file.size() || bytes > file.size() - offset) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    const POINT hot = icon ? POINT{} : POINT{U16(e + 4), U16(e + 6)};
    auto out = IconFromDib(file.data() + offset, bytes, icon, hot, wantX, wantY);
    if (out && icon) out->hot = POINT{out->width / 2, out->height / 2};
    return out;
}

// A bitmap of LoadImage: the display's format, a DIB section of the picture's
// own format (LR_CREATEDIBSECTION) or monochrome (LR_MONOCHROME), at the size
// asked for.
HBITMAP BitmapImage(const BYTE* dib, size_t size, int cx, int cy, UINT flags) {
    // The picture is decoded into an ordinary bitmap first. That bitmap is the result when neither
    // a size nor a format is asked for; otherwise it is only the source of the stretch below and
    // is deleted at the end.
    HBITMAP plain = BitmapFromPackedDib(dib, size);
    if (!plain) return nullptr;
    if (!cx && !cy && !(flags & (LR_CREATEDIBSECTION | LR_MONOCHROME))) return plain;
    auto src = ObjectAs<Bitmap>(plain);
    const LONG w = cx ? cx : src->width, h = cy ? cy : src->height;
    std::shared_ptr<Bitmap> out;
    // LR_MONOCHROME is tested first, so it wins when LR_CREATEDIBSECTION is given too.
    if (flags & LR_MONOCHROME) {
        out = NewBitmap(w, h, 1, 2);
        if (out) out->mono = true;
    } else if (flags & LR_CREATEDIBSECTION) {
        Dib header;
        ReadDibHeader(dib, size, DIB_RGB_COLORS, nullptr, &header);
        const bool compressed = header.compression == BI_RLE8 || header.compression == BI_RLE4;
        out = NewBitmap(w, h, header.bpp, 4);
        if (out) {
            out->section = true;
            out->bottomUp = true;
            out->colours = header.colours;
            // The section receives decoded pixels, so a run-length picture is recorded as plain
            // BI_RGB; bit fields keep their compression and masks.
            out->compression = compressed ? BI_RGB : header.compression;
            std::memcpy(out->masks, header.masks, sizeof out->masks);
        }
    } else {
        out = NewDisplayBitmap(w, h);
    }
    if (out) {
        const Pixels from = src->View();
        const PixelMap map = PixelMap::Colours(src->Format(), src->Model(), out->Format(), out->Model());
        plat::raster::Stretch op;
        op.dst = plat::raster::Rect{0, 0, w, h};
        op.srcRect = plat::raster::Rect{0, 0, src->width, src->height};
        op.src = &from;
        op.map = &map;
        plat::raster::StretchBlt(out->View(), op, op.dst);
    }
    // Needed whether or not the new bitmap was made, as the temporary one has a handle of its own.
    DeleteObject(plain);
    return out ? AddObject(std::move(out)) : nullptr;
}

HANDLE LoadImageKey(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool icon = type == IMAGE_ICON;
    if (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Files are handled entirely in this branch, before the table of shared images, so LR_SHARED
    // has no effect on them.
    if (flags & LR_LOADFROMFILE) {
        std::vector<BYTE> file;
        if (IS_INTRESOURCE(name) || !ReadWholeFile(name, &file)) {
            if (IS_INTRESOURCE(name)) SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        if (type == IMAGE_BITMAP) {
            if (file.size() < 14 || file[0] != 'B' || file[1] != 'M') {
                SetLastError(ERROR_INVALID_DATA);
                return nullptr;
            }
            // Steps over the 14-byte file header; the rest is read as a packed DIB, the same form
            // an RT_BITMAP resource has.
            return BitmapImage(file.data() + 14, file.size() - 14, cx, cy, flags);
        }
        auto img = FromIconFile(file, icon, cx, cy, flags);
        return img ? AddIcon(std::move(img)) : nullptr;
    }
    const plat::rsrc::Key key = plat::rsrc::KeyFromW(name);
    const SharedKey sharedKey{instance, type, key.id, key.name, cx, cy};
    if (flags & LR_SHARED) {
        // The lock covers only the search. Loading below ends in AddIcon, which takes the same
        // mutex and would deadlock if it were still held.
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = Shared().find(sharedKey);
        if (it != Shared().end()) return it->second;
    }
    HANDLE made = nullptr;
    if (type == IMAGE_BITMAP) {
        if (!instance) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        HRSRC res = FindResourceW(instance, name, RT_BITMAP);
        const BYTE* data = res ? static_cast<const BYTE*>(LockResource(LoadResource(instance, res))) : nullptr;
        if (!data) return nullptr;
        made = BitmapImage(data, SizeofResource(instance, res), cx, cy, flags);
        // Shared bitmaps stay as long as the process (DeleteObject leaves them).
        if (made && (flags & LR_SHARED))
            if (auto bm = LookupObject(made)) bm->stock = true;
    } else {
        std::shared_ptr<Icon> img;
        if (!instance) {
            // Without a module only the system's numbered images exist, so a name given as text is
            // refused as well.
            if (!KnownSystemImage(icon, key.id) || !key.name.empty()) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return nullptr;
            }
            img = SystemImage(icon, key.id);
            flags |= LR_SHARED;  // the system's images are always shared
        } else {
            img = FromGroup(instance, name, icon, cx, cy, flags);
        }
        if (!img) return nullptr;
        // Must be set before AddIcon publishes the image, so that no DestroyIcon can remove a
        // shared one.
        img->shared = (flags & LR_SHARED) != 0;
        made = AddIcon(std::move(img));
    }
    if (made && (flags & LR_SHARED)) {
        std::lock_guard<std::mutex> lock(g_mutex);
        Shared()[sharedKey] = made;
    }
    return made;
}

// Draws an icon's mask and colour (or blends its colour by its alpha channel)
// over a rectangle of a DC (surface coordinates).
void Paint(Dc& dc, Bitmap& target, const Icon& img, RECT r, UINT flags) {
    // Nothing outside this area is touched. Every pixel visited below lies inside r, so w and h
    // are at least 1 where they are used as divisors.
    const Region area = Region::Combine(DrawArea(dc, &target), Region(r), RGN_AND);
    if (area.Empty()) return;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    const Pixels colour = img.colour->View(), mask = img.mask->View();
    if (img.alpha && (flags & DI_NORMAL) == DI_NORMAL) {
        const Pixels px = target.View();
        const auto model = target.Model();
        for (const RECT& c : area.Rects())
            for (LONG y = c.top; y < c.bottom; ++y)
                for (LONG x = c.left; x < c.right; ++x) {
                    // Maps the target pixel back to the nearest source pixel: drawing 32 pixels
                    // over 64, column 63 reads 63 * 32 / 64 = 31, the last one.
                    const uint32_t s = plat::raster::GetPixel(colour, (x - r.left) * img.width / w,
                                                              (y - r.top) * img.height / h);
                    const uint32_t a = s >> 24;
                    if (a == 0) continue;
                    const uint32_t d = plat::raster::DecodeColour(target.Format(), model, plat::raster::GetPixel(px, x, y));
                    uint32_t out = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t sc = (s >> shift) & 0xFF, dcol = (d >> shift) & 0xFF;
                        // Blends each channel with rounding; the source colours are not yet
                        // multiplied by alpha. For source 200, alpha 128 and background 100:
                        // (25600 + 12700 + 127) / 255 = 150. Alpha 255 gives the source value
                        // exactly.
                        out |= ((sc * a + dcol * (255 - a) + 127) / 255) << shift;
                    }
                    plat::raster::SetPixel(px, x, y, plat::raster::EncodeColour(target.Format(), model, out));
                }
        return;
    }
    plat::raster::Stretch op;
    op.dst = plat::raster::Rect{r.left, r.top, r.right, r.bottom};
    // With both parts the mask is ANDed in first and the colour XORed on top, so the order of the
    // two steps matters. Mask 0 shows the colour, mask 1 with black keeps the background, and mask
    // 1 with another colour XORs it into the background. A part drawn alone is simply copied.
    const bool both = (flags & DI_NORMAL) == DI_NORMAL;
    if (flags & DI_MASK) {
        // Mask bits 1 keep the background (AND with white), 0 clear it.
        const uint32_t table[2] = {plat::raster::EncodeColour(target.Format(), target.Model(), 0),
                                   plat::raster::EncodeColour(target.Format(), target.Model(), 0xFFFFFF)};
        const PixelMap map = PixelMap::Table(table, 2);
        op.srcRect = plat::raster::Rect{0, 0, img.width, img.height};
        op.src = &mask;
        op.map = &map;
        op.rop4 = both ? 0x8888 : 0xCCCC;  // SRCAND, SRCCOPY
        StretchInArea(target, area, op);
    }
    if (flags & DI_IMAGE) {
        const PixelMap map = PixelMap::Colours(plat::raster::kBpp32, {}, target.Format(), target.Model());
        // op is reused from the mask step, whose map no longer exists here, so source and map must
        // both be set again before the call.
        op.srcRect = plat::raster::Rect{0, 0, img.width, img.height};
        op.src = &colour;
        op.map = &map;
        op.rop4 = both ? 0x6666 : 0xCCCC;  // SRCINVERT, SRCCOPY
        StretchInArea(target, area, op);
    }
}

// A device-dependent copy of a bitmap (for GetIconInfo).
HBITMAP Copy(const Bitmap& src, bool mono) {
    // The copy gets a handle of its own, so whoever receives it can change or delete it without
    // affecting the icon.
    auto out = mono ? NewBitmap(src.width, src.height, 1, 2) : NewDisplayBitmap(src.width, src.height);
    if (!out) return nullptr;
    out->mono = mono;
    const Pixels from = src.View();
    const PixelMap map = PixelMap::Colours(src.Format(), src.Model(), out->Format(), out->Model());
    plat::raster::Blt op;
    op.dst = plat::raster::Rect{0, 0, src.width, src.height};
    op.src = &from;
    op.map = &map;
    TransferInArea(*out, Region(RECT{0, 0, src.width, src.height}), op);
    return AddObject(std::move(out));
}

}  // namespace

}  // namespace plat::gdi

using plat::gdi::Bitmap;
using plat::gdi::Icon;

PLATAPI HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) try {
    return plat::gdi::LoadImageKey(instance, name, type, cx, cy, flags);
} PLAT_GUARD(nullptr)

PLATAPI HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) try {
    // An integer identifier is carried in the pointer itself and must not be read as text, so it
    // is passed on unchanged.
    if (IS_INTRESOURCE(name)) return LoadImageW(instance, reinterpret_cast<LPCWSTR>(name), type, cx, cy, flags);
    std::u16string wide;
    // The first call only measures. With a length of -1 the count includes the terminating zero,
    // so the buffer filled by the second call is a complete string.
    const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (n <= 0) return nullptr;
    wide.resize(size_t(n));
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n);
    return LoadImageW(instance, wide.c_str(), type, cx, cy, flags);
} PLAT_GUARD(nullptr)

PLATAPI HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) try {
    // With LR_SHARED, repeated calls for one cursor return the same handle, and DestroyCursor
    // leaves it in place. LoadIconW works the same way.
    return LoadImageW(instance, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
} PLAT_GUARD(nullptr)

PLATAPI HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) try {
    return LoadImageW(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI DestroyCursor(HCURSOR cursor) try { return plat::gdi::DestroyImage(cursor); } PLAT_GUARD(FALSE)
PLATAPI BOOL WINAPI DestroyIcon(HICON icon) try { return plat::gdi::DestroyImage(icon); } PLAT_GUARD(FALSE)

PLATAPI int WINAPI LookupIconIdFromDirectoryEx(const BYTE* dir, BOOL icon, int cx, int cy, UINT flags) try {
    // The directory comes without a size, so the caller must make sure that all the entries it
    // counts are really there, as FromGroup does.
    if (!dir || plat::gdi::U16(dir + 2) != (icon ? 1 : 2) || plat::gdi::U16(dir + 4) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t n = plat::gdi::U16(dir + 4);
    std::vector<plat::gdi::Candidate> all;
    for (size_t i = 0; i < n; ++i) {
        // Icon entries hold the size in single bytes, 0 meaning 256. Cursor entries hold 16-bit
        // values, with a height that counts colour and mask rows together: 32 by 64 is a 32 by 32
        // cursor.
        const BYTE* e = dir + 6 + i * 14;
        if (icon)
            all.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, plat::gdi::U16(e + 6), i});
        else
            all.push_back({plat::gdi::U16(e), plat::gdi::U16(e + 2) / 2, plat::gdi::U16(e + 6), i});
    }
    if (!cx && (flags & LR_DEFAULTSIZE)) cx = plat::gdi::DefaultSize(icon, true);
    if (!cy && (flags & LR_DEFAULTSIZE)) cy = plat::gdi::DefaultSize(icon, false);
    const size_t pick = plat::gdi::Choose(all, cx ? cx : all[0].width, cy ? cy : all[0].height, flags);
    // The identifier is the last field of the 14-byte entry. For the third entry it is at 6 + 28 +
    // 12 = 46, the final two bytes of a 48-byte directory.
    return plat::gdi::U16(dir + 6 + pick * 14 + 12);
} PLAT_GUARD(0)

PLATAPI HICON WINAPI CreateIconFromResourceEx(const BYTE* bits, DWORD size, BOOL icon, DWORD, int cx, int cy,
                                              UINT) try {
    // A cursor's data starts with a 4-byte hot spot, so anything shorter would make size - 4 wrap
    // around.
    if (!bits || (!icon && size < 4)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const POINT hot = icon ? POINT{} : POINT{plat::gdi::U16(bits), plat::gdi::U16(bits + 2)};
    auto img = icon ? plat::gdi::IconFromDib(bits, size, true, hot, cx, cy)
                    : plat::gdi::IconFromDib(bits + 4, size - 4, false, hot, cx, cy);
    if (!img) return nullptr;
    if (icon) img->hot = POINT{img->width / 2, img->height / 2};
    // The image is not marked as shared, so the caller owns the handle and DestroyIcon really
    // removes it.
    return plat::gdi::AddIcon(std::move(img));
} PLAT_GUARD(nullptr)

// Without a colour bitmap the mask is twice the image's height: the AND rows,
// then the XOR rows.
PLATAPI HICON WINAPI CreateIconIndirect(const ICONINFO* info) try {
    auto mask = info ? plat::gdi::ObjectAs<Bitmap>(info->hbmMask) : nullptr;
    auto colour = info && info->hbmColor ? plat::gdi::ObjectAs<Bitmap>(info->hbmColor) : nullptr;
    // With a null info the mask is null too, and the test stops before info is read.
    if (!mask || (info->hbmColor && !colour)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const LONG w = mask->width, h = colour ? colour->height : mask->height / 2;
    if (w <= 0 || h <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The icon gets its own copies of the pixels, so the caller keeps its bitmaps and may delete
    // them afterwards.
    auto img = std::make_shared<Icon>();
    img->icon = info->fIcon != 0;
    img->width = w;
    img->height = h;
    // The hot spot passed in counts for cursors only.
    img->hot = img->icon ? POINT{w / 2, h / 2} : POINT{LONG(info->xHotspot), LONG(info->yHotspot)};
    img->colour = plat::gdi::NewBitmap(w, h, 32, 4);
    img->mask = plat::gdi::NewBitmap(w, h, 1, 4);
    if (!img->colour || !img->mask) return nullptr;
    img->mask->mono = true;
    const auto maskPx = mask->View();
    const plat::raster::PixelMap toMono = plat::raster::PixelMap::Colours(mask->Format(), mask->Model(),
                                                                          plat::raster::kBpp1, {});
    plat::raster::Blt op;
    op.dst = plat::raster::Rect{0, 0, w, h};
    op.src = &maskPx;
    // A monochrome mask is copied bit for bit; one of another format is first reduced to 1 bit.
    op.map = mask->mono ? nullptr : &toMono;
    plat::raster::BitBlt(img->mask->View(), op, op.dst);
    plat::raster::Pixels colourPx;
    plat::raster::PixelMap toColour;
    const uint32_t monoTable[2] = {0x000000, 0xFFFFFF};
    if (colour) {
        colourPx = colour->View();
        toColour = plat::raster::PixelMap::Colours(colour->Format(), colour->Model(), plat::raster::kBpp32, {});
        op.srcY = 0;
        if (colour->bpp == 32)
            toColour = plat::raster::PixelMap();  // keeps an alpha channel
    } else {
        colourPx = maskPx;
        toColour = plat::raster::PixelMap::Table(monoTable, 2);
        // Starts reading at the second half of the mask bitmap. A mask of 32 by 64 gives h = 32:
        // rows 0 to 31 became the mask above, and rows 32 to 63 become black or white colour
        // pixels through monoTable.
        op.srcY = h;
    }
    op.src = &colourPx;
    op.map = &toColour;
    plat::raster::BitBlt(img->colour->View(), op, op.dst);
    if (colour && colour->bpp == 32) {
        const auto px = img->colour->View();
        for (LONG y = 0; y < h && !img->alpha; ++y)
            for (LONG x = 0; x < w; ++x)
                if (plat::raster::GetPixel(px, x, y) >> 24) {
                    img->alpha = true;
                    break;
                }
    }
    return plat::gdi::AddIcon(std::move(img));
} PLAT_GUARD(nullptr)

PLATAPI BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) try {
    auto img = plat::gdi::IconOf(icon);
    // For an unknown handle IconOf has already set the last error.
    if (!img || !info) return FALSE;
    info->fIcon = img->icon ? TRUE : FALSE;
    info->xHotspot = DWORD(img->hot.x);
    info->yHotspot = DWORD(img->hot.y);
    info->hbmMask = plat::gdi::Copy(*img->mask, true);
    info->hbmColor = plat::gdi::Copy(*img->colour, false);
    return info->hbmMask && info->hbmColor ? TRUE : FALSE;
} PLAT_GUARD(FALSE)

PLATAPI BOOL WINAPI DrawIconEx(HDC h, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH background, UINT flags) try {
    auto dc = plat::gdi::DcOf(h);
    auto img = dc ? plat::gdi::IconOf(icon) : nullptr;
    if (!dc || !img) return FALSE;
    // At least one of DI_MASK and DI_IMAGE must be given, or there would be nothing to draw.
    if (!(flags & DI_NORMAL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A size given wins, then the system's default with DI_DEFAULTSIZE, then the image's own;
    // width and height are settled separately.
    const int w = cx ? cx : (flags & DI_DEFAULTSIZE) ? plat::gdi::DefaultSize(img->icon, true) : img->width;
    const int hgt = cy ? cy : (flags & DI_DEFAULTSIZE) ? plat::gdi::DefaultSize(img->icon, false) : img->height;
    RECT r{x, y, x + w, y + hgt};
    // FillRect gets the DC's own coordinates, so the background is filled before r is moved to
    // surface coordinates for Paint.
    if (background) FillRect(h, &r, background);
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    // A DC without a target bitmap draws nothing, and the call still succeeds.
    if (auto target = plat::gdi::TargetOf(*dc)) plat::gdi::Paint(*dc, *target, *img, r, flags);
    return TRUE;
} PLAT_GUARD(FALSE)

// Draws at the default icon size.
PLATAPI BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) try {
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
} PLAT_GUARD(FALSE)
