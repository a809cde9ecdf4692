// Tray labels (a tray's name, the paper loaded in it, its feed direction and its media,
// painted on a static control) and the hit test of the paper-path pictures' areas.
#pragma once

#include "common/settings/settings.h"

// Paints the tray label of the tray on the control: mode 0 the label, the paper size,
// the feed-direction picture, "/" and the media; mode 1 the label, the paper size and
// the picture; mode 2 the label only. WM_PAINT paints, WM_ERASEBKGND posts WM_PAINT
// to the control; both answer 1, every other message 0.
int UiPaintTrayLabel(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, int tray,
                     int mode);
int UiPaintTrayLabelFull(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, int tray);
int UiPaintTrayLabelSize(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, int tray);
int UiPaintTrayLabelText(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message, int tray);
// A control of the tray-label table goes to the painter in mode 0 with its tray; with
// no control, WM_ERASEBKGND paints the first label of the table that the page shows.
// 0 for a hidden control or one the table does not hold.
int UiPaintTrayLabels(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, UINT message);
// The first row (up to the row with tray 0) whose conditions hold and whose area,
// shifted by the installed options, holds the point; area receives that area. Null
// when no row does. A negative x is measured from the right: it lies in [right, left).
const PictureAreaRow* UiFindPictureArea(SettingsContext* ctx, RECT* area, POINT point, const PictureAreaRow* rows);
