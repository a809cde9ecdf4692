// The feature modules' handlers that the module linking this copy of the common
// library gives in place of the static table's (beside ExtSetModuleHandlers).
#pragma once

#include "common/persist/persist.h"

// The module's command handler (null: the table's); lists made afterwards carry it.
void ExtSetModuleCommand(int module, FeatureCommandHandler command);
