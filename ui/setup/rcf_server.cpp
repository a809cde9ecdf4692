// The served printer's DEVMODE through the remote configuration.
#include "ui/setup/inst_services.h"

int RcfFetchServerDevmode(SettingsContext*, void*, BYTE*) { return 0; }
