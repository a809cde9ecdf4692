// What the set-up asks of the dialog engine: the option dialog a preset refresh opens,
// and the compact capability block a DEVMODE handed out with its copy count carries.
// The set-up knows the engine only through this table, which is handed in when the
// code that links them is initialised (dlg_modules.cpp); put back to none, each entry
// answers as when there is nothing to do (0).
#pragma once

#include "common/settings/settings.h"

struct InstEngineCalls {
    // One dialog of the table opened on its own (UiLaunchDialog): its result, 0 when it
    // is not in the table.
    int (*launchDialog)(SettingsContext* ctx, WORD dialogId, HWND owner);
    // The capability block into its items (UiBuildCompactChoiceBlock); 1, else 0.
    int (*buildCompactChoiceBlock)(SettingsContext* ctx);
};

// The engine's entries taken (copied); null puts back the ones that do nothing.
void InstSetEngineCalls(const InstEngineCalls* calls);
// The entries in force.
const InstEngineCalls& InstGetEngineCalls(void);
