// The stamp and copy-guard painters: the stamp (text or picture) and the copy-guard
// text pattern drawn over the paper picture of a preview while it is composed, so that
// the user sees position, angle, size, colour, density and tiling.
#pragma once

#include "common/settings/settings.h"

// ---- Geometry and colour the painters share ----

// 100 sin a and 100 cos a rounded to whole numbers, a in whole degrees (any a).
int DlgStampSin(int degrees);
int DlgStampCos(int degrees);

// The value of the unnamed channels for a density: a stamp's density in percent, the
// copy guard's from 0 to 5 (5 full colour, 0 white).
int DlgStampChannel(int density);
int DlgCopyGuardChannel(int density);
// The colour of a colour code (1 red, 2 green, 3 blue, 4 cyan, 5 magenta, 6 yellow,
// others grey): named channels 255, the others the channel value.
COLORREF DlgStampColour(int colourCode, int channel);

// The font height in preview pixels for a size in points, the paper's short side in
// dots and the resolution in dots per inch (the short side drawn about 50 pixels
// long), raised to 2 (3 when the text is turned). A quotient of side by resolution
// below 1 counts as 1; 0 when the paper side or the size is not above 0 (nothing is
// drawn then).
int DlgStampFontHeight(int points, int paperDots, int dpi, int escapement);

// Turns points 1..count-1 of the five by the escapement (tenths of a degree, counter-
// clockwise on the screen) about (0, 0) and moves all five so that the smallest x and
// y are 0; the box is then the largest x and y.
void DlgTurnStampBox(POINT points[5], int escapement, SIZE* box);
// Turns one point about (0, 0) by the escapement.
POINT DlgTurnStampPoint(POINT point, int escapement);

// The top-left corner of a box of w x h placed by a position code (0 centre, 2 top
// centre, 4 top right, 8 bottom left, 16 bottom centre, 32 bottom right, other values
// top left) in an area of areaWidth x areaHeight.
POINT DlgPlaceStampBox(int position, int areaWidth, int areaHeight, int w, int h);
// Where the painter's drawing box of w x h goes in the preview rectangle.
POINT DlgStampDrawingOrigin(const RECT& preview, int w, int h, BOOL copyGuard);

// ---- The painters ----

// Draws the stamp of the control's stamp record into the composition of the preview
// (the paper's outline boxWidth x boxHeight inside rect); 0 when the control has no
// stamp record, the stamp is off or there is no composition.
int DlgPaintStampPreview(SettingsContext* ctx, ControlRecord* control, int boxWidth, int boxHeight, HDC dc,
                         const RECT* rect);
// Draws the copy-guard pattern for the printed-page and copy previews (2931, 2943)
// while the copy guard is on.
void DlgPaintCopyGuardPreview(SettingsContext* ctx, ControlRecord* control, int boxWidth, int boxHeight, HDC dc,
                              const RECT* rect);
