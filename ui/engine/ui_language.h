// The language of the interface module's resources.
#pragma once

#include "common/settings/settings.h"

// The language index of the help file named in the printer's driver information (the
// two letters in front of its extension); 1 when it cannot be read or names no
// language of the table.
WORD UiGetResourceLanguageIndex(SettingsContext* ctx);
