// Preview pictures: the table of where each picture goes, the off-screen composition,
// transparency, colour adjustment, themed background and the palette of palette
// displays.
#include "ui/engine/ui_preview.h"

#include <array>
#include <cstring>

#include "data/item_ids.h"
#include "platform/win32_comctl.h"
#include "ui/engine/ui_bitmap_file.h"
#include "ui/engine/ui_choice_internal.h"
#include "ui/engine/ui_control_lookup.h"
#include "ui/engine/ui_dialog_table.h"
#include "ui/engine/ui_resource_pictures.h"

namespace {

// ---- The preview picture table ----

// Runs of picture ids that share size, anchor and flags.
struct PictureSpan {
    // Both ends are included: 6001 to 6006 stands for six pictures.
    int first, last;
    // UiPaintPreview adds x and y to the drawing position. It does not use width and height, since
    // the drawn size comes from the loaded bitmap.
    int width, height, x, y;
    // Added to the caller's flags in UiPaintPreview; a span can set a flag but not clear one.
    uint32_t flags;
};
// The spans need not be in rising order, but they should not overlap: the lookup returns the first
// row with the id, so a second one would never be reached. A changed number of ids must be matched
// in the assertion on kRowCount below.
constexpr PictureSpan kSpans[] = {
    {6001, 6006, 108, 91, 0, 0, 0x50},
    {6009, 6060, 108, 91, 0, 0, 0x50},
    {6063, 6073, 108, 91, 0, 0, 0x50},
    {6082, 6129, 108, 91, 0, 0, 0x50},
    {6170, 6173, 108, 91, 0, 0, 0x50},
    {6909, 6930, 108, 91, 0, 0, 0x50},
    {6967, 6968, 108, 91, 0, 0, 0x50},
    {6977, 6977, 108, 91, 0, 0, 0x50},
    {6581, 6582, 108, 91, 0, 0, 0x0},
    {7026, 7029, 108, 91, 0, 0, 0x0},
    {7325, 7327, 108, 91, 0, 0, 0x0},
    {7371, 7382, 108, 91, 0, 0, 0x0},
    {7413, 7413, 108, 91, 0, 0, 0x0},
    {7510, 7513, 108, 91, 0, 0, 0x0},
    {7773, 7774, 108, 91, 0, 0, 0x0},
    {7781, 7781, 108, 91, 0, 0, 0x0},
    {7785, 7785, 108, 91, 0, 0, 0x0},
    {7789, 7789, 108, 91, 0, 0, 0x0},
    {7890, 7891, 108, 91, 0, 0, 0x0},
    {8220, 8289, 108, 91, 0, 0, 0x0},
    {8299, 8299, 108, 91, 0, 0, 0x0},
    {8423, 8423, 108, 91, 0, 0, 0x0},
    {6205, 6208, 147, 123, 0, 0, 0x2},
    {6574, 6574, 147, 123, 0, 0, 0x0},
    {6203, 6204, 63, 81, 0, 0, 0x4},
    {6130, 6136, 63, 81, 0, 0, 0x0},
    {6145, 6151, 63, 81, 0, 0, 0x0},
    {6168, 6169, 63, 81, 0, 0, 0x0},
    {7323, 7324, 63, 81, 0, 0, 0x0},
    {6137, 6144, 42, 42, 0, 0, 0x0},
    {6152, 6159, 42, 42, 0, 0, 0x0},
    {6431, 6438, 42, 42, 0, 0, 0x0},
    {6969, 6976, 42, 42, 0, 0, 0x0},
    {7577, 7584, 42, 42, 0, 0, 0x0},
    {7803, 7842, 42, 42, 0, 0, 0x0},
    {6162, 6164, 152, 16, 0, 0, 0x0},
    {6165, 6167, 144, 16, 0, 0, 0x0},
    {6174, 6177, 32, 32, 0, 0, 0x0},
    {7007, 7008, 32, 32, 0, 0, 0x0},
    {6178, 6181, 22, 21, 0, 0, 0x0},
    {7436, 7437, 22, 21, 0, 0, 0x0},
    {6186, 6186, 22, 18, 0, 0, 0x0},
    {6187, 6187, 22, 48, 0, 0, 0x0},
    {6188, 6188, 77, 60, 0, 0, 0x0},
    {6189, 6190, 21, 21, 0, 0, 0x0},
    {6191, 6192, 70, 48, 0, 0, 0x0},
    {6193, 6194, 12, 12, 0, 0, 0x0},
    {7001, 7005, 12, 12, 0, 0, 0x0},
    {6195, 6200, 72, 40, 0, 0, 0x0},
    {6201, 6202, 105, 105, 0, 0, 0x0},
    {6407, 6408, 105, 105, 0, 0, 0x0},
    {7585, 7588, 105, 105, 0, 0, 0x0},
    {7438, 7438, 105, 78, 0, 0, 0x0},
    {6183, 6185, 16, 16, 0, 0, 0x0},
    {6209, 6209, 16, 16, 0, 0, 0x0},
    {6211, 6212, 16, 16, 0, 0, 0x0},
    {6978, 6979, 16, 16, 0, 0, 0x0},
    {7034, 7036, 16, 16, 0, 0, 0x0},
    {7453, 7453, 16, 16, 0, 0, 0x0},
    {6213, 6224, 63, 45, 0, 0, 0x0},
    {6570, 6573, 63, 45, 0, 0, 0x0},
    {6245, 6250, 77, 78, 0, 0, 0x0},
    {6255, 6275, 77, 78, 0, 0, 0x0},
    {6280, 6295, 77, 78, 0, 0, 0x0},
    {6300, 6315, 77, 78, 0, 0, 0x0},
    {6320, 6326, 77, 78, 0, 0, 0x0},
    {7355, 7370, 77, 78, 0, 0, 0x0},
    {7793, 7802, 77, 78, 0, 0, 0x0},
    {6327, 6350, 91, 51, 0, 0, 0x0},
    {6351, 6354, 77, 48, 0, 0, 0x0},
    {6409, 6411, 77, 48, 0, 0, 0x0},
    {6414, 6430, 77, 48, 0, 0, 0x0},
    {7045, 7056, 77, 48, 0, 0, 0x0},
    {7200, 7205, 77, 48, 0, 0, 0x0},
    {7328, 7331, 77, 48, 0, 0, 0x0},
    {7851, 7854, 77, 48, 0, 0, 0x0},
    {7416, 7435, 77, 45, 0, 0, 0x0},
    {6355, 6406, 49, 42, 0, 0, 0x0},
    {6901, 6908, 49, 42, 0, 0, 0x0},
    {6931, 6966, 49, 42, 0, 0, 0x0},
    {7332, 7337, 49, 42, 0, 0, 0x0},
    {7502, 7509, 49, 42, 0, 0, 0x0},
    {7855, 7858, 49, 42, 0, 0, 0x0},
    {8297, 8298, 49, 42, 0, 0, 0x0},
    {6439, 6450, 42, 78, 0, 0, 0x0},
    {6802, 6802, 13, 13, 0, 0, 0x0},
    {6809, 6811, 13, 13, 0, 0, 0x0},
    {7223, 7225, 13, 13, 0, 0, 0x0},
    {7265, 7265, 13, 13, 0, 0, 0x0},
    {7465, 7476, 13, 13, 0, 0, 0x0},
    {7888, 7889, 13, 13, 0, 0, 0x0},
    {7955, 7972, 13, 13, 0, 0, 0x0},
    {7983, 7999, 13, 13, 0, 0, 0x0},
    {8101, 8127, 13, 13, 0, 0, 0x0},
    {8184, 8204, 13, 13, 0, 0, 0x0},
    {7063, 7072, 15, 15, 0, 0, 0x0},
    {7081, 7084, 15, 15, 0, 0, 0x0},
    {7228, 7235, 15, 15, 0, 0, 0x0},
    {7477, 7477, 15, 15, 0, 0, 0x0},
    {7479, 7479, 15, 15, 0, 0, 0x0},
    {7489, 7489, 15, 15, 0, 0, 0x0},
    {7491, 7491, 15, 15, 0, 0, 0x0},
    {7555, 7556, 15, 15, 0, 0, 0x0},
    {8128, 8138, 15, 15, 0, 0, 0x0},
    {8150, 8158, 15, 15, 0, 0, 0x0},
    {8205, 8206, 15, 15, 0, 0, 0x0},
    {8209, 8210, 15, 15, 0, 0, 0x0},
    {8213, 8214, 15, 15, 0, 0, 0x0},
    {7073, 7076, 15, 16, 0, 0, 0x0},
    {7490, 7490, 15, 16, 0, 0, 0x0},
    {8139, 8149, 15, 16, 0, 0, 0x0},
    {8159, 8169, 15, 16, 0, 0, 0x0},
    {8207, 8208, 15, 16, 0, 0, 0x0},
    {8211, 8212, 15, 16, 0, 0, 0x0},
    {7576, 7576, 15, 13, 0, 0, 0x0},
    {6451, 6454, 14, 15, 0, 0, 0x0},
    {7032, 7033, 14, 15, 0, 0, 0x0},
    {7057, 7062, 14, 15, 0, 0, 0x0},
    {7077, 7080, 14, 15, 0, 0, 0x0},
    {7492, 7492, 14, 15, 0, 0, 0x0},
    {7236, 7237, 14, 14, 0, 0, 0x0},
    {7445, 7452, 14, 14, 0, 0, 0x0},
    {7493, 7494, 14, 14, 0, 0, 0x0},
    {6495, 6503, 24, 11, 0, 0, 0x0},
    {7480, 7488, 24, 11, 0, 0, 0x0},
    {6516, 6535, 203, 114, 0, 0, 0x0},
    {6980, 6985, 200, 144, 0, 0, 0x0},
    {6990, 6992, 200, 144, 0, 0, 0x0},
    {7668, 7668, 200, 144, 0, 0, 0x0},
    {7037, 7044, 273, 147, 0, 0, 0x0},
    {7769, 7772, 273, 147, 0, 0, 0x0},
    {7351, 7354, 133, 81, 0, 0, 0x0},
    {7414, 7415, 90, 91, 0, 0, 0x0},
    {7843, 7844, 54, 102, 0, 0, 0x0},
    {7761, 7768, 69, 57, 0, 0, 0x0},
    {7715, 7720, 64, 64, 0, 0, 0x0},
    {7589, 7589, 168, 51, 0, 0, 0x0},
    {7713, 7713, 168, 51, 0, 0, 0x0},
    {7738, 7739, 168, 51, 0, 0, 0x0},
    {7590, 7590, 181, 51, 0, 0, 0x0},
    {7714, 7714, 181, 51, 0, 0, 0x0},
    {7740, 7741, 181, 51, 0, 0, 0x0},
    {7695, 7698, 184, 51, 0, 0, 0x0},
    {7703, 7711, 375, 51, 0, 0, 0x0},
    {7689, 7694, 448, 224, 0, 0, 0x0},
    {7712, 7712, 448, 224, 0, 0, 0x0},
    {8917, 8917, 448, 224, 0, 0, 0x0},
    {6542, 6542, 53, 14, 92, 73, 0x0},
    {6543, 6543, 53, 14, 92, 81, 0x0},
    {6544, 6544, 53, 14, 92, 89, 0x0},
    {6545, 6545, 53, 14, 92, 97, 0x0},
    {6546, 6546, 53, 22, 92, 89, 0x0},
    {6547, 6547, 20, 12, 144, 65, 0x0},
    {6548, 6548, 13, 13, 42, 14, 0x0},
    {6549, 6549, 13, 13, 42, 33, 0x0},
    {6550, 6550, 13, 13, 42, 22, 0x0},
    {6551, 6551, 13, 13, 42, 41, 0x0},
    {6552, 6552, 13, 13, 85, 19, 0x0},
    {6553, 6553, 13, 13, 78, 19, 0x0},
    {6801, 6801, 13, 13, 111, 27, 0x0},
    {6803, 6803, 13, 13, 106, 17, 0x0},
    {6804, 6804, 13, 13, 106, 11, 0x0},
    {6805, 6805, 13, 13, 106, 5, 0x0},
    {6806, 6806, 13, 13, 106, 1, 0x0},
    {6807, 6807, 13, 13, 78, 28, 0x0},
    {6808, 6808, 13, 13, 78, 45, 0x0},
    {6821, 6821, 15, 15, 134, 72, 0x0},
    {6822, 6822, 15, 15, 140, 80, 0x0},
    {6823, 6823, 15, 15, 140, 88, 0x0},
    {6824, 6824, 15, 15, 140, 96, 0x0},
    {6825, 6825, 15, 15, 140, 92, 0x0},
    {6826, 6826, 15, 15, 162, 61, 0x0},
    {6831, 6831, 15, 16, 87, 72, 0x0},
    {6832, 6832, 15, 16, 82, 80, 0x0},
    {6833, 6833, 15, 16, 82, 88, 0x0},
    {6834, 6834, 15, 16, 82, 96, 0x0},
    {6835, 6835, 15, 16, 82, 92, 0x0},
    {6836, 6836, 15, 16, 134, 60, 0x0},
};

constexpr size_t CountRows() {
    size_t n = 0;
    // The + 1 counts the last id as well; a span with first equal to last gives one row.
    for (const PictureSpan& s : kSpans) n += size_t(s.last - s.first + 1);
    return n;
}
constexpr size_t kRowCount = CountRows();

// PreviewPictureTable: one row per picture id, in the order of the spans, then the end row.
constexpr std::array<PreviewPictureRow, kRowCount + 1> BuildTable() {
    // Zero-initialised with one row more than there are pictures, so the last row keeps picture 0,
    // the mark at which UiFindPreviewPicture stops.
    std::array<PreviewPictureRow, kRowCount + 1> rows{};
    size_t n = 0;
    for (const PictureSpan& s : kSpans)
        for (int id = s.first; id <= s.last; ++id)
            rows[n++] = PreviewPictureRow{uint16_t(id), 0, int16_t(s.x), int16_t(s.y), s.flags, int16_t(s.width),
                                          int16_t(s.height), 0, 0};
    return rows;
}
// Built by the compiler, so the table needs no set-up call before the first lookup.
constexpr auto kTable = BuildTable();
// Catches a span edited by mistake, and a table without its end row, at compile time.
static_assert(kRowCount == 1107 && kTable[kRowCount].picture == 0);
// Holds the row layout that readers of the table returned by UiPreviewPictureTable see.
static_assert(sizeof(PreviewPictureRow) == 24 && offsetof(PreviewPictureRow, flags) == 8 &&
              offsetof(PreviewPictureRow, width) == 12);

// ---- Pictures ----

constexpr uintptr_t kFirstPictureAddress = 0x10000;
// Black and white also serve as masks in the raster operations: AND with white keeps a pixel and
// with black clears it, while OR with black keeps it.
constexpr COLORREF kBlack = 0;
constexpr COLORREF kWhite = 0xFFFFFF;
// The middle of the adjustment scale; a value of 50 leaves the colour as it is.
constexpr int kNeutral = 50;

// A loaded picture: its bitmap and size, whether it came from a file, and the raw
// resource of a resource picture (checked; data null when there is none).
struct Picture {
    // Owned: the destructor deletes it. A copied Picture would delete it twice, so the helpers
    // take it by reference.
    HBITMAP bitmap = nullptr;
    int width = 0, height = 0;
    bool file = false;
    // Points into the raw resource and is not freed here. The colour table and the bits are read
    // through it, so Bits and Colours need it to be set.
    const BYTE* dib = nullptr;
    // Meaningful only while dib is set.
    UiBitmapLayout layout{};

    // The bitmap must no longer be selected in a DC at this point, or DeleteObject fails. The
    // renderers therefore declare their PictureDc after the Picture, so that the DC goes first.
    ~Picture() {
        if (bitmap) DeleteObject(bitmap);
    }
    bool Indexed() const { return dib && layout.bitCount <= 8; }
    const BYTE* Bits() const { return dib + layout.bitsOffset; }
    // The colour table follows the 40 bytes of the BITMAPINFOHEADER.
    const RGBQUAD* Colours() const { return reinterpret_cast<const RGBQUAD*>(dib + 40); }
};

// Loads the picture that the value names (see UiRenderPreviewImage), with the raw
// resource of a resource picture when withResource is set.
bool LoadPicture(SettingsContext* ctx, uintptr_t picture, bool withResource, Picture* out) {
    if (picture == 0) return false;
    // Values below 0x10000 are resource ids and larger ones are pointers to a name, as with
    // MAKEINTRESOURCE.
    if (picture < kFirstPictureAddress) {
        out->bitmap = UiLoadPictureBitmap(ctx, int(picture));
        UiPictureResource raw{};
        // A resource that fails the check does not fail the load. dib stays null, and the picture
        // is then drawn without a mask or colour adjustment.
        if (out->bitmap && withResource && UiLoadPictureResource(ctx, int(picture), &raw) &&
            UiCheckPackedBitmap(raw.data, raw.size, &out->layout) == UI_BMP_OK)
            out->dib = raw.data;
    } else {
        auto name = reinterpret_cast<LPCWSTR>(picture);
        // A drive letter and colon, as in C:\, mark a file; other names are looked up as
        // resources. The test for an empty name keeps name[1] from being read past the terminator.
        out->file = name[0] != 0 && name[1] == u':';
        if (out->file) {
            LONG w = 0, h = 0;
            out->bitmap = UiLoadBitmapFile(name, &w, &h);
        } else {
            out->bitmap = UiLoadNamedPictureBitmap(ctx, name);
        }
    }
    BITMAP info{};
    // On failure a bitmap already loaded stays in out, and the Picture's destructor deletes it.
    if (!out->bitmap || !GetObjectW(out->bitmap, sizeof info, &info)) return false;
    out->width = info.bmWidth;
    out->height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    return true;
}

// COLORREF has red in its lowest byte while RGBQUAD starts with blue. Red, 0x0000FF, corresponds
// to the quad {0, 0, 255, 0}; QuadOf is the reverse.
COLORREF ColourOf(const RGBQUAD& q) { return COLORREF(q.rgbRed) | COLORREF(q.rgbGreen) << 8 | COLORREF(q.rgbBlue) << 16; }
RGBQUAD QuadOf(COLORREF c) { return RGBQUAD{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0}; }

// The info header and colour table of an indexed picture, to be drawn with colours of
// its own.
struct DibInfo {
    // Aligned to 4 because the bytes are read as a BITMAPINFO. The array has to hold
    // layout.headerBytes, which covers the header and the colour table.
    alignas(4) BYTE bytes[kUiBitmapMostHeaderBytes] = {};
    // The table is copied so that it can be recoloured while the resource stays as loaded. Needs a
    // picture with dib set, which the callers make sure of through Indexed.
    explicit DibInfo(const Picture& p) { std::memcpy(bytes, p.dib, p.layout.headerBytes); }
    RGBQUAD* Colours() { return reinterpret_cast<RGBQUAD*>(bytes + 40); }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(bytes); }
};

// Draws the picture's bits with the colours of info into dc at (x, y).
void DrawBits(HDC dc, int x, int y, const Picture& p, const DibInfo& info) {
    // Copies all lines at their own size; DIB_RGB_COLORS makes GDI take the colours from info,
    // which is how one set of bits gives the mask, the blackened picture and the adjusted picture.
    SetDIBitsToDevice(dc, x, y, DWORD(p.layout.width), p.layout.lines, 0, 0, 0, p.layout.lines, p.Bits(), info.Info(),
                      DIB_RGB_COLORS);
}

// The transparent colour: a 4-bit picture names it by its bottom-left pixel (the high
// nibble of the first byte of bottom-up bits; the first byte of the last line of
// top-down ones); other depths use UI_PREVIEW_KEY_COLOUR.
COLORREF KeyColour(const Picture& p) {
    if (p.layout.bitCount != 4) return UI_PREVIEW_KEY_COLOUR;
    // The pixel is always read from the bottom line on the screen, which comes first in bottom-up
    // bits and last in top-down ones.
    const BYTE* bottomLine = p.layout.height < 0 ? p.Bits() + size_t(p.layout.rowBytes) * (p.layout.lines - 1) : p.Bits();
    // A first byte of 0x3A gives entry 3. An index beyond the colour table falls back to the fixed
    // key colour.
    const DWORD index = bottomLine[0] >> 4;
    return index < p.layout.colours ? ColourOf(p.Colours()[index]) : UI_PREVIEW_KEY_COLOUR;
}

// Draws into dc at (x, y) the picture's bits with every entry of the key colour made
// keyColour and every other entry otherColour.
void DrawTwoColour(HDC dc, int x, int y, const Picture& p, COLORREF key, COLORREF keyColour, COLORREF otherColour) {
    DibInfo info(p);
    RGBQUAD* table = info.Colours();
    // Entries are compared by colour, not by index, so a key colour that appears twice in the
    // table is transparent in both places.
    for (DWORD i = 0; i < p.layout.colours; ++i) table[i] = QuadOf(ColourOf(table[i]) == key ? keyColour : otherColour);
    DrawBits(dc, x, y, p, info);
}

using Scratch = UiScratchDc;

// A memory DC holding the picture while it is drawn from.
struct PictureDc {
    HDC dc = nullptr;
    HGDIOBJ saved = nullptr;
    // With no DC made, dc stays null and the renderers return 0 after testing it.
    PictureDc(HDC like, HBITMAP bitmap) {
        dc = CreateCompatibleDC(like);
        if (dc && bitmap) saved = SelectObject(dc, bitmap);
    }
    ~PictureDc() {
        // The first bitmap goes back in before the DC is deleted, which frees the picture's bitmap
        // for its own deletion.
        if (saved) SelectObject(dc, saved);
        if (dc) DeleteDC(dc);
    }
};

// Gives 1 for a setting value of 0 and 0 for any other value.
int Grey(SettingsContext* ctx) { return StgGetValueCode(ctx, QDV_qdmMachineTypeColor, nullptr) == 0 ? 1 : 0; }

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The composition step: while composing, the first picture makes the composition DC
// from the target's rectangle; while it exists it is the target, at the origin.
HDC CompositionTarget(SettingsState* state, HDC dc, RECT* rect) {
    // Outside a composition the picture goes straight to the DC it was meant for, and the
    // rectangle keeps its place.
    if (!state || !state->previewComposing) return dc;
    // Made by the first picture and not in UiBeginPreviewCompose, because the size comes from that
    // picture's rectangle. Later pictures share the DC whatever their own rectangle is.
    if (!state->previewDc) {
        HDC compose = CreateCompatibleDC(dc);
        // The bitmap is made compatible with dc and not with compose: a new memory DC holds a
        // monochrome bitmap and would give a monochrome one. The size is at least one pixel.
        HBITMAP bitmap = compose ? CreateCompatibleBitmap(dc, Width(*rect) > 0 ? Width(*rect) : 1,
                                                          Height(*rect) > 0 ? Height(*rect) : 1)
                                 : nullptr;
        // Without a bitmap the picture is drawn directly and the rectangle is left unchanged.
        if (!bitmap) {
            if (compose) DeleteDC(compose);
            return dc;
        }
        state->previewSavedBitmap = SelectObject(compose, bitmap);
        state->previewDc = compose;
        // Starts from what the target shows now, so that an overlay has something to show through
        // where it is transparent.
        BitBlt(compose, 0, 0, Width(*rect), Height(*rect), dc, rect->left, rect->top, SRCCOPY);
    }
    *rect = RECT{0, 0, Width(*rect), Height(*rect)};
    return state->previewDc;
}

// Lets the composition DC go: its bitmap is put back and deleted with it.
void DropComposition(SettingsState* state) {
    if (!state->previewDc) return;
    // SelectObject returns the composition bitmap, which can be deleted once the saved one has
    // taken its place in the DC.
    HGDIOBJ bitmap = SelectObject(state->previewDc, state->previewSavedBitmap);
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(state->previewDc);
    state->previewDc = nullptr;
    state->previewSavedBitmap = nullptr;
}

// Palette selections undone on every path: the palette put back and the one made
// for the drawing deleted.
struct PaletteHolder {
    HDC dc = nullptr;
    HPALETTE previous = nullptr;
    void Realise(HDC target) {
        dc = target;
        // Stays null when the display needs no palette or the palette could not be made; the
        // destructor then has nothing to undo.
        previous = UiPreviewPalette(target, -1, 0);
    }
    ~PaletteHolder() {
        if (!dc || !previous) return;
        // Putting the previous palette back returns the one made for the drawing, and a palette
        // may be deleted only when no DC has it selected. The holder must therefore go before its
        // DC, which the order of declaration in the renderers ensures.
        HPALETTE made = SelectPalette(dc, previous, FALSE);
        if (made && made != previous) DeleteObject(made);
    }
};

// The colour-adjusted table of an indexed base picture drawn into the picture itself,
// its colours put into the palette; the picture's DC realises the palette.
void AdjustBasePicture(SettingsContext* ctx, HDC pictureDc, int x, int y, const Picture& p, PaletteHolder* palette) {
    // Works on a copy of the colour table and redraws the bits over the loaded bitmap in
    // pictureDc, so that whatever is later copied from that DC has the adjusted colours.
    DibInfo info(p);
    RGBQUAD* table = info.Colours();
    const int grey = Grey(ctx);
    for (DWORD i = 0; i < p.layout.colours; ++i) {
        COLORREF adjusted = UiAdjustPreviewColour(ctx, ColourOf(table[i]), grey);
        table[i] = QuadOf(adjusted);
        // The entries are stored one by one first and the palette is made from them after the
        // loop. On a display without a palette these calls have no effect.
        UiPreviewPalette(pictureDc, int(i), adjusted);
    }
    // Realised before the bits are drawn, so that their colours are matched against the adjusted
    // palette.
    palette->Realise(pictureDc);
    DrawBits(pictureDc, x, y, p, info);
}

// UxTheme.DLL's functions for the themed tab pane, released on every path.
struct Theme {
    HMODULE library = nullptr;
    PFNOPENTHEMEDATA open = nullptr;
    PFNCLOSETHEMEDATA close = nullptr;
    PFNDRAWTHEMEBACKGROUND draw = nullptr;
    PFNISTHEMEACTIVE active = nullptr;
    HTHEME theme = nullptr;
    explicit Theme(HWND page) {
        library = LoadLibraryW(u"UxTheme.DLL");
        // Without the library the pointers stay null and PutBackground takes the plain colour.
        if (!library) return;
        open = reinterpret_cast<PFNOPENTHEMEDATA>(reinterpret_cast<void*>(GetProcAddress(library, "OpenThemeData")));
        close = reinterpret_cast<PFNCLOSETHEMEDATA>(reinterpret_cast<void*>(GetProcAddress(library, "CloseThemeData")));
        draw = reinterpret_cast<PFNDRAWTHEMEBACKGROUND>(reinterpret_cast<void*>(GetProcAddress(library, "DrawThemeBackground")));
        active = reinterpret_cast<PFNISTHEMEACTIVE>(reinterpret_cast<void*>(GetProcAddress(library, "IsThemeActive")));
        // A theme is opened only when it can also be closed; draw and active are tested where they
        // are used.
        if (open && close) theme = open(page, u"Tab");
    }
    // The theme is closed before the library is freed, because close points into that library.
    ~Theme() {
        if (theme && close) close(theme);
        if (library) FreeLibrary(library);
    }
};

// The page background behind a picture drawn without UI_PREVIEW_OVERLAY: the themed tab
// pane where the page shows one, else the preview background colour. The scratch holds
// the picture's mask (white where it is opaque) and is left holding the background
// where the picture is transparent and black where it is opaque.
void PutBackground(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HDC scratch, const RECT& rect,
                   int x, int y, const Picture& p, COLORREF key, int noTheme) {
    SettingsState* state = ctx->state;
    const COLORREF face = COLORREF(state->buttonFaceColour);
    HWND pageWindow = UiDialogWindow(page);
    HWND controlWindow = UiControlWindow(control);
    Theme theme(pageWindow);
    Scratch background(scratch, Width(rect), Height(rect));
    // The theme is used only when every condition holds; the plain colour covers the rest. A
    // version above 599 means common controls 6.0 or later, and noTheme is set for drawing into a
    // caller's DC. A preview colour other than the system's button face, such as the white of a
    // stamp preview, also selects the plain colour.
    const bool themed = theme.draw && theme.theme && background.Ready() && page && page->modal == 0 && !noTheme &&
                        theme.active && theme.active() == 1 && UiGetCommonControlsVersion() > 599 &&
                        face == GetSysColor(COLOR_BTNFACE) && pageWindow && controlWindow;
    if (themed) {
        RECT pane{}, clip{};
        GetClientRect(pageWindow, &pane);
        // wParam 0 asks for the display area that belongs to the given window rectangle.
        SendMessageW(pageWindow, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&pane));
        // The pane is expressed in the control's coordinates, where its left and top may be
        // negative. Drawn that way, the part behind the control continues the pane around it
        // without a visible seam.
        MapWindowPoints(pageWindow, controlWindow, reinterpret_cast<POINT*>(&pane), 2);
        GetClientRect(controlWindow, &clip);
        theme.draw(theme.theme, background.dc, TABP_PANE, 0, &pane, &clip);
        // Turns the mask round to white where the picture is transparent. The AND that follows
        // then keeps the background there and leaves black under the opaque pixels.
        PatBlt(scratch, 0, 0, Width(rect), Height(rect), DSTINVERT);
        BitBlt(scratch, 0, 0, Width(rect), Height(rect), background.dc, 0, 0, SRCAND);
        return;
    }
    HBRUSH brush = CreateSolidBrush(face);
    RECT all{0, 0, Width(rect), Height(rect)};
    if (brush) {
        FillRect(scratch, &all, brush);
        DeleteObject(brush);
    }
    // The whole scratch has the face colour by now; the picture's area is drawn again with key
    // pixels in that colour and the others black, ready for the picture to be OR-ed in.
    DrawTwoColour(scratch, x, y, p, key, face, kBlack);
}

}  // namespace

// ---- The table ----

const PreviewPictureRow* UiPreviewPictureTable(void) { return kTable.data(); }

// Searches the rows from the start up to the end row. No row means no flags and no offset in
// UiPaintPreview, not an error.
const PreviewPictureRow* UiFindPreviewPicture(int picture) {
    if (picture <= 0) return nullptr;
    for (const PreviewPictureRow* row = kTable.data(); row->picture != 0; ++row)
        if (row->picture == picture) return row;
    return nullptr;
}

// ---- Composition ----

void UiBeginPreviewCompose(SettingsContext* ctx) {
    SettingsState* state = ctx ? ctx->state : nullptr;
    if (!state) return;
    // A composition that was never ended lets its DC go rather than leak it.
    DropComposition(state);
    // Only switches the composition on; the DC is made when the first picture is rendered. The
    // natural size is cleared so that a base picture of an earlier paint does not set the size of
    // this one.
    state->previewComposing = 1;
    state->previewNaturalKnown = 0;
    state->previewNaturalWidth = state->previewNaturalHeight = 0;
}

// Works out the rectangle, anchor and flags, gets the DC and hands over to one of the two
// renderers. The anchor is half finished here: the share of the rectangle is added now, and the
// renderer takes off the share of the picture, whose size it learns on loading.
int UiPaintPreview(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, const RECT* rect,
                   uintptr_t picture, DWORD flags, int callerDc) {
    if (!ctx || !ctx->state || (!window && !rect)) return 0;
    SettingsState* state = ctx->state;
    const int32_t face = state->buttonFaceColour;

    // The working rectangle and the anchor.
    RECT work{};
    // A window takes precedence over a rectangle when both are given; a rectangle alone always
    // centres the picture.
    if (window) {
        GetClientRect(window, &work);
    } else {
        work = *rect;
        flags |= UI_PREVIEW_HCENTRE | UI_PREVIEW_VCENTRE;
    }
    int x = 0, y = 0;
    // A pointer to a name is not looked up; its picture has just the caller's flags.
    if (const PreviewPictureRow* row = picture < kFirstPictureAddress ? UiFindPreviewPicture(int(picture)) : nullptr) {
        x = row->x;
        y = row->y;
        flags |= row->flags;
    }
    // Tested after the row's flags are in, so that they count too. A base picture sets the size of
    // the work area, and through it that of the composition DC; a picture that fails to load
    // leaves the area as it was.
    if (flags & UI_PREVIEW_BASE) {
        Picture p;
        if (LoadPicture(ctx, picture, false, &p)) work = RECT{0, 0, p.width, p.height};
    }
    if (flags & UI_PREVIEW_RIGHT) x += Width(work);
    // For a picture 108 wide in an area 200 wide this adds 100; UiRenderPreviewImage later
    // subtracts 54, which puts the left edge at 46.
    if (flags & UI_PREVIEW_HCENTRE) x += Width(work) / 2;
    if (flags & UI_PREVIEW_VCENTRE) y += Height(work) / 2;
    if (flags & UI_PREVIEW_BOTTOM) y += Height(work);

    // Drawing, into the paint DC or the window's.
    HDC dc = UiGetPaintDc(ctx, window);
    if (!dc) return 0;
    int drawn;
    if (state->previewPlainOnce) {
        // Cleared before the drawing, so that it holds for one picture even when the renderer
        // gives up early.
        state->previewPlainOnce = 0;
        drawn = UiRenderPreviewPlain(ctx, dc, &work, x, y, picture, flags);
    } else {
        drawn = UiRenderPreviewImage(ctx, page, control, dc, &work, x, y, picture, flags, callerDc);
    }
    UiReleasePaintDc(ctx, window, dc);
    state->buttonFaceColour = face;
    return drawn;
}

// Draws a base picture directly. Any other picture is built in a scratch DC from a mask, the
// blackened picture and what shows through, and copied to the target in one step. Returns 0 when
// an input is missing, the picture does not load or a DC cannot be made.
int UiRenderPreviewImage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HDC dc, const RECT* rect,
                         int x, int y, uintptr_t picture, DWORD flags, int noTheme) {
    if (!ctx || !ctx->state || !dc || !rect) return 0;
    SettingsState* state = ctx->state;
    RECT r = *rect;
    // Also moves r to the origin while composing, so the lines below must use r and not rect.
    HDC target = CompositionTarget(state, dc, &r);

    Picture p;
    // The raw resource is loaded too, since the mask and the colour adjustment are made from its
    // bits and colour table.
    if (!LoadPicture(ctx, picture, true, &p)) return 0;
    // Declared after p so that it is destroyed first and releases the bitmap before p deletes it.
    PictureDc source(target, p.bitmap);
    if (!source.dc) return 0;

    // A base picture: at its natural size at the target's origin, its colours adjusted.
    if (flags & UI_PREVIEW_BASE) {
        // A file has no raw resource here, so it is stretched into the rectangle with its colours
        // unchanged.
        if (p.file) {
            return StretchBlt(target, r.left, r.top, Width(r), Height(r), source.dc, 0, 0, p.width, p.height, SRCCOPY)
                       ? 1
                       : 0;
        }
        PaletteHolder picturePalette, targetPalette;
        // Comes before the target's palette, because the palette made for the target is built from
        // the entries stored here.
        if (p.Indexed()) AdjustBasePicture(ctx, source.dc, x, y, p, &picturePalette);
        targetPalette.Realise(target);
        // Remembered for the rest of the composition: later pictures are placed in this size, and
        // UiEndPreviewCompose scales it to the destination.
        state->previewNaturalKnown = 1;
        state->previewNaturalWidth = p.width;
        state->previewNaturalHeight = p.height;
        return BitBlt(target, r.left, r.top, p.width, p.height, source.dc, 0, 0, SRCCOPY) ? 1 : 0;
    }

    // A picture placed in the rectangle.
    if (state->previewNaturalKnown) {
        r.right = state->previewNaturalWidth;
        r.bottom = state->previewNaturalHeight;
    }
    // The second half of the anchoring begun in UiPaintPreview: the picture's own width and height
    // are taken off, whole or halved.
    if (flags & UI_PREVIEW_RIGHT) x -= p.width;
    if (flags & UI_PREVIEW_HCENTRE) x -= p.width / 2;
    if (flags & UI_PREVIEW_BOTTOM) y -= p.height;
    if (flags & UI_PREVIEW_VCENTRE) y -= p.height / 2;
    Scratch scratch(target, Width(r), Height(r));
    if (!scratch.Ready()) return 0;

    if (p.file || (flags & UI_PREVIEW_OPAQUE)) {
        BitBlt(scratch.dc, 0, 0, Width(r), Height(r), target, r.left, r.top, SRCCOPY);
    } else {
        // Black means transparent in the mask, so the area around the picture counts as
        // transparent as well.
        PatBlt(scratch.dc, 0, 0, Width(r), Height(r), BLACKNESS);
        if (p.Indexed()) {
            // The mask (white where the picture is opaque), the picture blackened where it
            // is transparent, then what shows through: the target or the page.
            const COLORREF key = KeyColour(p);
            DrawTwoColour(scratch.dc, x, y, p, key, kBlack, kWhite);
            // Reads the mask from (x, y), where it was just drawn, and blackens the picture's key
            // pixels in the source DC.
            BitBlt(source.dc, 0, 0, p.width, p.height, scratch.dc, x, y, SRCAND);
            if (flags & UI_PREVIEW_OVERLAY) {
                // The inverted mask is white where the picture is transparent, so the AND keeps
                // the target there and clears the place for the opaque pixels.
                PatBlt(scratch.dc, 0, 0, Width(r), Height(r), DSTINVERT);
                BitBlt(scratch.dc, 0, 0, Width(r), Height(r), target, r.left, r.top, SRCAND);
            } else {
                PutBackground(ctx, page, control, scratch.dc, r, x, y, p, key, noTheme);
            }
        }
    }
    // The OR joins the two halves without mixing them, because in a masked picture one of them is
    // black at every pixel: colour | 0 where it is opaque, 0 | background where it is transparent.
    BitBlt(scratch.dc, x, y, p.width, p.height, source.dc, 0, 0, (flags & UI_PREVIEW_OPAQUE) ? SRCCOPY : SRCPAINT);
    return BitBlt(target, r.left, r.top, Width(r), Height(r), scratch.dc, 0, 0, SRCCOPY) ? 1 : 0;
}

// Takes resource ids alone and always lets the target show through where the picture is
// transparent, without a page background. Like a base picture it records its natural size, to
// which the composition is then scaled.
int UiRenderPreviewPlain(SettingsContext* ctx, HDC dc, const RECT* rect, int x, int y, uintptr_t picture,
                         DWORD flags) {
    if (!ctx || !ctx->state || !dc || !rect || picture == 0 || picture >= kFirstPictureAddress) return 0;
    SettingsState* state = ctx->state;
    RECT r = *rect;
    HDC target = CompositionTarget(state, dc, &r);
    Picture p;
    // A call without any flag draws nothing and returns 0.
    if (!LoadPicture(ctx, picture, true, &p) || flags == 0) return 0;
    PictureDc source(target, p.bitmap);
    if (!source.dc) return 0;
    state->previewNaturalKnown = 1;
    state->previewNaturalWidth = p.width;
    state->previewNaturalHeight = p.height;
    // From here the work covers the picture's own size and not the rectangle given.
    r.right = p.width;
    r.bottom = p.height;
    Scratch scratch(target, Width(r), Height(r));
    if (!scratch.Ready()) return 0;
    PatBlt(scratch.dc, 0, 0, Width(r), Height(r), BLACKNESS);
    PaletteHolder picturePalette, targetPalette;
    if (p.Indexed()) {
        const COLORREF key = KeyColour(p);
        DrawTwoColour(scratch.dc, x, y, p, key, kBlack, kWhite);
        // Must come before the AND below: it redraws all the picture's bits and would bring back
        // the key pixels that the AND has blackened.
        if (flags & UI_PREVIEW_BASE) AdjustBasePicture(ctx, source.dc, x, y, p, &picturePalette);
        BitBlt(source.dc, 0, 0, p.width, p.height, scratch.dc, x, y, SRCAND);
        // Same steps as for an overlay: invert the mask, keep the target where the picture is
        // transparent, then OR the picture in.
        PatBlt(scratch.dc, 0, 0, Width(r), Height(r), DSTINVERT);
        BitBlt(scratch.dc, 0, 0, Width(r), Height(r), target, r.left, r.top, SRCAND);
    }
    targetPalette.Realise(target);
    BitBlt(scratch.dc, x, y, p.width, p.height, source.dc, 0, 0, SRCPAINT);
    return BitBlt(target, r.left, r.top, Width(r), Height(r), scratch.dc, 0, 0, SRCCOPY) ? 1 : 0;
}

// Copies the composed picture to its destination in a single step and lets the composition DC go.
// Without a matching UiBeginPreviewCompose it does nothing.
void UiEndPreviewCompose(SettingsContext* ctx, HWND window, const RECT* rect) {
    SettingsState* state = ctx ? ctx->state : nullptr;
    if (!state || (!window && !rect) || !state->previewComposing) return;
    state->previewComposing = 0;
    RECT dest{};
    // The rectangle decides the destination when it is given; otherwise the window's whole client
    // area is filled.
    if (rect)
        dest = *rect;
    else
        GetClientRect(window, &dest);
    if (state->previewDc) {
        if (HDC dc = UiGetPaintDc(ctx, window)) {
            // With a base picture its natural size is scaled to the destination: 108 x 91 goes
            // into a window of 216 x 182 at double size. Without one the copy is one to one.
            if (state->previewNaturalKnown)
                StretchBlt(dc, dest.left, dest.top, Width(dest), Height(dest), state->previewDc, 0, 0,
                           state->previewNaturalWidth, state->previewNaturalHeight, SRCCOPY);
            else
                BitBlt(dc, dest.left, dest.top, Width(dest), Height(dest), state->previewDc, 0, 0, SRCCOPY);
            UiReleasePaintDc(ctx, window, dc);
        }
    }
    // Runs even when no picture was drawn or no DC was to be had, so that nothing stays behind for
    // the next paint.
    state->previewNaturalKnown = 0;
    DropComposition(state);
}

// ---- Colour adjustment ----

void UiSetPreviewAdjustments(SettingsContext* ctx, const int32_t values[6]) {
    if (!ctx || !ctx->state || !values) return;
    // Stored as distances from neutral, so 0 means no change: 70 is kept as 20 and 30 as -20. The
    // order is brightness, contrast, saturation, red, green, blue.
    for (int i = 0; i < 6; ++i) ctx->state->previewAdjust[i] = values[i] - kNeutral;
}

void UiResetPreviewAdjustments(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    for (int32_t& delta : ctx->state->previewAdjust) delta = 0;
}

// Applies the steps in a fixed order: brightness and saturation, then grey or the red, green and
// blue shifts, then contrast. Values may leave 0 to 255 on the way; the clamp at the end brings
// them back.
COLORREF UiAdjustPreviewColour(SettingsContext* ctx, COLORREF colour, int grey) {
    if (!ctx || !ctx->state) return colour;
    const int32_t* delta = ctx->state->previewAdjust;
    const int64_t brightness = kNeutral + int64_t(delta[0]), contrast = kNeutral + int64_t(delta[1]),
                  saturation = kNeutral + int64_t(delta[2]);
    bool neutral = true;
    for (int i = 0; i < 6; ++i) neutral = neutral && delta[i] == 0;
    // With all six at neutral the colour comes back untouched, whatever grey says.
    if (neutral) return colour;

    int64_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // The weights add up to 100, so a grey colour has its own level as luma, and white gives 255.
    int64_t luma = (30 * r + 59 * g + 11 * b) / 100;
    // Brightness and saturation work on the luma and the two colour differences.
    if (brightness != kNeutral || saturation != kNeutral) {
        int64_t cr = r - luma, cb = b - luma;
        // Keeps 0 and 255 in place and moves the middle. With k = 30, 64 becomes 158 * 64 / 128 =
        // 79, 200 becomes 212 and 255 stays 255. Negative differences take the second branch and
        // are scaled in proportion.
        auto stretch = [](int64_t v, int64_t k) { return v > 128 ? ((128 - k) * v + 255 * k) / 128 : (k + 128) * v / 128; };
        // A brightness of 70 is 20 above neutral and gives k = 30.
        if (brightness != kNeutral) luma = stretch(luma, (brightness - kNeutral) * 3 / 2);
        if (saturation != kNeutral) {
            const int64_t k = (saturation - kNeutral) * 3 / 2;
            cr = stretch(cr, k);
            cb = stretch(cb, k);
        }
        r = luma + cr;
        // Green follows from the luma formula: the weighted differences of the three channels must
        // add up to 0, so green's is -(30 * cr + 11 * cb) / 59.
        g = luma - 30 * cr / 59 - 11 * cb / 59;
        b = luma + cb;
        if (r < 0) r = 0;
        if (g < 0) g = 0;
        if (b < 0) b = 0;
    }
    if (grey) {
        // Uses the luma after the brightness step; the shifts of red, green and blue do not apply
        // to grey.
        r = g = b = luma;
    } else {
        r += delta[3];
        g += delta[4];
        b += delta[5];
    }
    if (contrast != kNeutral) {
        // k is 100 at neutral, where the formula gives c back. At a contrast of 70, k is 120: 128
        // stays 128, 0 falls to -20 and 255 rises to 274, and the clamp limits the last two.
        const int64_t k = contrast + kNeutral;
        auto apply = [k](int64_t c) { return (2 * k + 56) * c / 256 + 100 - k; };
        r = apply(r);
        g = apply(g);
        b = apply(b);
    }
    auto clamp = [](int64_t c) { return COLORREF(c < 0 ? 0 : c > 255 ? 255 : c); };
    return clamp(r) | clamp(g) << 8 | clamp(b) << 16;
}

// ---- The palette of palette displays ----

namespace {

// Decided on the first UiPreviewPalette call and kept until UiForgetPreviewPaletteDisplay asks for
// a new test.
int g_paletteDisplay = -1;  // -1 undecided, then 0 or 1
// Laid out like LOGPALETTE, whose own entry array has a single element, so that CreatePalette can
// read it through the cast.
struct PreviewLogPalette {
    WORD version;
    WORD entries;
    PALETTEENTRY entry[256];
};
// Entries stay from one picture to the next; a picture with fewer colours overwrites just its
// first ones.
PreviewLogPalette g_palette;  // kept for the process; version 0 until first use

}  // namespace

void UiForgetPreviewPaletteDisplay(void) { g_paletteDisplay = -1; }

// Three uses in one: without a DC it tells whether the display needs a palette; with an index from
// 0 it stores a colour; with a negative index it makes the palette, selects it into dc and returns
// the previous one. The caller then has to select that one back and delete the palette made, as
// PaletteHolder does.
HPALETTE UiPreviewPalette(HDC dc, int index, COLORREF colour) {
    if (g_paletteDisplay < 0) {
        HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        constexpr COLORREF kProbe = 0xFF3333;
        // A true-colour display returns the probe colour exactly, and one that cannot show it
        // returns its nearest match. If no display DC can be made, the display counts as one
        // without a palette.
        g_paletteDisplay = display && GetNearestColor(display, kProbe) != kProbe ? 1 : 0;
        if (display) DeleteDC(display);
    }
    // The 1 is a mere yes and not a handle; it must not be selected or deleted.
    if (!dc) return g_paletteDisplay ? reinterpret_cast<HPALETTE>(uintptr_t{1}) : nullptr;
    if (!g_paletteDisplay) return nullptr;
    if (g_palette.version == 0) {
        g_palette.version = 0x300;
        g_palette.entries = 256;
    }
    if (index >= 0) {
        // Indexes from 256 up are ignored, as the table has 256 entries.
        if (index < 256)
            g_palette.entry[index] = PALETTEENTRY{BYTE(colour), BYTE(colour >> 8), BYTE(colour >> 16), 0};
        return nullptr;
    }
    HPALETTE made = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&g_palette));
    if (!made) return nullptr;
    HPALETTE previous = SelectPalette(dc, made, FALSE);
    // If the selection fails, the new palette is deleted here, since a null return tells the
    // caller that there is nothing to undo.
    if (!previous) {
        DeleteObject(made);
        return nullptr;
    }
    RealizePalette(dc);
    return previous;
}

// Gives major * 100 + minor, so 5.82 becomes 582 and 6.0 becomes 600. The result is 0 when the
// library or its DllGetVersion is not available, which PutBackground treats as too old for themes.
int UiGetCommonControlsVersion(void) {
    HMODULE library = LoadLibraryW(u"comctl32.dll");
    if (!library) return 0;
    int version = 0;
    auto get = reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(library, "DllGetVersion")));
    DLLVERSIONINFO info{};
    // DllGetVersion checks the size to learn which form of the structure it is given.
    info.cbSize = sizeof info;
    if (get && get(&info) >= 0) version = int(info.dwMajorVersion * 100 + info.dwMinorVersion);
    // Balances the load above; the version has been copied out by then.
    FreeLibrary(library);
    return version;
}
