// Preview pictures: the resource pictures that lists, picture controls and previews
// draw.
#pragma once

#include <cstdint>

#include "common/settings/settings.h"

// Lays one picture out in the window (or, without one, in the rectangle of the
// sheet's paint DC) and draws it; non-zero when something was drawn.
int UiPaintPreview(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HWND window, const RECT* rect,
                   uintptr_t picture, DWORD flags, int callerDc);
// Draws one picture into the DC with its top-left corner at (x, y) from the
// rectangle's top-left corner; non-zero when something was drawn. A picture below
// 0x10000 is a picture id of the UI resource module.
int UiRenderPreviewImage(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HDC dc, const RECT* rect,
                         int x, int y, uintptr_t picture, DWORD flags, int noTheme);
