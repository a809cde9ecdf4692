// Preview pictures: a preview is composed off screen from a base picture and overlay
// pictures (resource pictures or .bmp files), with one colour of a resource picture
// transparent, the base picture colour-adjusted, and the themed tab pane or the
// preview background showing through.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

// Layout flags of a picture (the caller's, ORed with those of its table row).
#define UI_PREVIEW_OVERLAY 0x1u    // transparent parts show what the target holds
#define UI_PREVIEW_BASE 0x2u       // natural size at the origin, colour-adjusted
#define UI_PREVIEW_OPAQUE 0x4u     // copied without transparency
#define UI_PREVIEW_HCENTRE 0x10u   // the anchor is the picture's horizontal centre
#define UI_PREVIEW_RIGHT 0x20u     // the anchor is the picture's right edge
#define UI_PREVIEW_VCENTRE 0x40u   // the anchor is the picture's vertical centre
#define UI_PREVIEW_BOTTOM 0x80u    // the anchor is the picture's bottom edge

// The transparent colour of resource pictures deeper than 4 bits.
#define UI_PREVIEW_KEY_COLOUR 0x3300CCu

// A row of the preview picture table: where a picture goes and its recorded size.
struct PreviewPictureRow {
    uint16_t picture;
    uint16_t reserved;
    int16_t x;
    int16_t y;
    uint32_t flags;
    int16_t width;
    int16_t height;
    int16_t reserved2;
    uint32_t reserved3;
};

// The row of a picture id; null when the table has none.
const PreviewPictureRow* UiFindPreviewPicture(int picture);
// The rows of the table, ended by a row of picture id 0.
const PreviewPictureRow* UiPreviewPictureTable(void);

// Starts a composition in the sheet state.
void UiBeginPreviewCompose(SettingsContext* ctx);
// Lays one picture of the table out in the window's client area (or, without a window,
// centred in the rectangle) and draws it into the target DC (the sheet's paint DC when
// one is set). callerDc: 1 when the caller paints into a DC of its own (never themed).
// Non-zero when something was drawn.
int UiPaintPreview(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, const RECT* rect,
                   uintptr_t picture, DWORD flags, int callerDc);
// Draws one picture with its anchor at (x, y) from the rectangle's top-left corner. A
// picture below 0x10000 is a resource picture id; otherwise the address of a wide
// string: a .bmp file's path when its second character is ':', else the name of a
// bitmap of the language-neutral module. Non-zero when something was drawn.
int UiRenderPreviewImage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HDC dc, const RECT* rect,
                         int x, int y, uintptr_t picture, DWORD flags, int noTheme);
// Draws a resource picture over the target's content at its natural size (adjusted
// with UI_PREVIEW_BASE), never themed; flags 0 draw nothing.
int UiRenderPreviewPlain(SettingsContext* ctx, HDC dc, const RECT* rect, int x, int y, uintptr_t picture,
                         DWORD flags);
// Copies the composition to the rectangle (or the window's client area), stretched
// from the base picture's natural size when one was drawn, and ends it.
void UiEndPreviewCompose(SettingsContext* ctx, HWND window, const RECT* rect);

// A memory DC with a bitmap compatible with another DC (at least 1 x 1); both deleted
// with it.
struct UiScratchDc {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ saved = nullptr;
    UiScratchDc(HDC like, int width, int height) {
        dc = CreateCompatibleDC(like);
        bitmap = dc ? CreateCompatibleBitmap(like, width > 0 ? width : 1, height > 0 ? height : 1) : nullptr;
        if (bitmap) saved = SelectObject(dc, bitmap);
    }
    ~UiScratchDc() {
        if (saved) SelectObject(dc, saved);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
    }
    bool Ready() const { return dc && bitmap; }
    UiScratchDc(const UiScratchDc&) = delete;
    UiScratchDc& operator=(const UiScratchDc&) = delete;
};

// The six colour adjustments (brightness, contrast, saturation, red, green and blue
// balance, 50 neutral) that the next pictures are drawn with.
void UiSetPreviewAdjustments(SettingsContext* ctx, const int32_t values[6]);
// All six back to 50.
void UiResetPreviewAdjustments(SettingsContext* ctx);
// One COLORREF through the six adjustments; grey: the machine prints in black only.
COLORREF UiAdjustPreviewColour(SettingsContext* ctx, COLORREF colour, int grey);

// The palette of previews on a display of 256 colours or fewer. Without a DC: non-null
// when the display uses palettes. With a DC on such a display: index 0 or more stores
// the colour in that entry (null answer); a negative index makes a palette of the 256
// entries, selects and realises it in the DC and answers the palette it replaced. On
// a true-colour display every call with a DC answers null and does nothing.
HPALETTE UiPreviewPalette(HDC dc, int index, COLORREF colour);
// The palette-display test is made again at the next use (after a display change).
void UiForgetPreviewPaletteDisplay(void);
// major x 100 + minor of the loaded common-controls library; 0 when unknown.
int UiGetCommonControlsVersion(void);
