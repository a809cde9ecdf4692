// The page of the background-pattern plug-in.
#include "ui/setup/inst_services.h"

int PlgAddBackgroundPage(SettingsContext*) { return 0; }

void PlgUnloadBackgroundPage(SettingsContext*) {}
