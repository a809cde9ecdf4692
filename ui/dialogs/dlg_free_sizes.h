// The user paper sizes as the custom-size dialog keeps them.
#pragma once

#include "common/settings/settings.h"

// Saves every user paper-size slot into its section; the edit items keep their values.
void DlgRefreshFreeSizeSlots(SettingsContext* ctx);
