// The language of the interface module's resources.
#include "ui/engine/ui_language.h"

WORD UiGetResourceLanguageIndex(SettingsContext* ctx) { return StgGetDriverHelpLanguageId(ctx); }
