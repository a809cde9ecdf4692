// Stand-ins for operations whose owners are not linked into this library (printer
// setup, job control, plug-ins, device queries): the least form that lets a context
// open.
#pragma once

#include "common/settings/settings.h"

void JcRestoreInfoItems(SettingsContext* ctx, DWORD mask);
void JcWriteItemsOnce(SettingsContext* ctx, DWORD mask);

