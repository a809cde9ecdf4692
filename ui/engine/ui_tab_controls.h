// Tab controls that show one group of their page's controls per tab, and the tree of
// every dialog of the context with the values of its controls' settings.
#pragma once

#include "common/settings/settings.h"

// Hides the controls listed under every tab but tab n of the tab control's groups, then
// shows those listed under tab n (a control listed under both stays shown). Nothing
// for a control without tab groups or a page without a window.
void UiShowTabGroup(DialogRecord* page, ControlRecord* control, int n);
