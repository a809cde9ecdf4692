// Binding a context's copy of the dialog table: every control gets its item and model
// node, the copy and the item table are adjusted for the user interface, and the sheet
// state gets its cursors, brushes, preset name and undo baseline.
#pragma once

#include "common/settings/settings.h"

// Called on every WM_INITDIALOG (record null: the table's first record is tested). The
// work is done once per context: a table whose record has a bound node is left as it
// is; a context without a compiled model is bound anew each time.
void UiBindDialogTable(SettingsContext* ctx, DialogRecord* record);
