// Picture controls: the previews composed from the options of a control's node (kind 2)
// and the option icons (kind 3). Their click and update handlers are declared with the
// other kind handlers.
#pragma once

#include "common/settings/settings.h"
#include "ui/engine/ui_preview.h"

// Feature-module event 56: a module answers a brightness (answer other than 0xFFFF)
// for the option's picture.
struct UiPictureBrightnessEvent {
    ControlRecord* control;
    WORD value;
    WORD answer;
};
// Feature-module event 7: the stamp module paints the stamp into the preview.
struct UiStampPreviewEvent {
    ControlRecord* control;
    int32_t width;   // the stamp area: 50 x 69 on portrait paper, 68 x 50 on landscape
    int32_t height;
    HDC dc;          // the caller's DC, or none for the control window
    RECT rect;
    const PreviewPictureRow* row;  // the option's row of the preview table, or none
};
// Feature-module event 29: offered after the pictures of a control with control id 0.
struct UiPicturePaintedEvent {
    ControlRecord* control;
    RECT rect;
    int32_t zero;
};

// Paints the control's picture into its window, or with a DC into the rectangle of
// that DC; non-zero when a composition was made.
int UiPaintPictureControl(SettingsContext* ctx, DialogRecord* page, ControlRecord* control, HDC dc, const RECT* rect);
