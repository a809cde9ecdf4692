// Hover tips. No control asks for a tip of its own, so a request schedules nothing and
// a hide request finds no tip.
#include "ui/engine/ui_hover_tips.h"

void UiTrackHoverTipAt(SettingsContext*, ControlRecord*, HWND, int, int, int) {}

void UiTrackHoverTip(SettingsContext* ctx, ControlRecord* control, HWND window, int x, int y) {
    UiTrackHoverTipAt(ctx, control, window, x, y, -1);
}

void UiPaintHoverTip(SettingsContext*) {}
