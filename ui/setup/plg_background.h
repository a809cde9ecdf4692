// The background-pattern page of the device sheet.
#pragma once

#include "common/settings/settings.h"

// 1 when the page was added.
int PlgAddBackgroundPage(SettingsContext* ctx);
void PlgUnloadBackgroundPage(SettingsContext* ctx);
