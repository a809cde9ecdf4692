// The bulk capability block of the driver API's capability entry.
#include "settingsapi/api.h"

LONG ApiCapsBuildBlock(SettingsContext*, DWORD, void*) { return 0; }
LONG ApiCapsFreeBlock(SettingsContext*, DWORD, void*) { return 1; }
