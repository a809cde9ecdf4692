// The bulk capability block of the driver API's capability entry.
#include "settingsapi/api.h"

// This module hands out no bulk block: a build answers 0, as a block that cannot be
// had does, and leaves the last error as it was.
LONG ApiCapsBuildBlock(SettingsContext*, DWORD, void*) { return 0; }

// No block was ever handed out here, so a pointer an outside program names is never
// freed on trust: nothing is freed and the answer is 1.
LONG ApiCapsFreeBlock(SettingsContext*, DWORD, void*) { return 1; }
