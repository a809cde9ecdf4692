// The job-control session of the interface module and the document start's
// preparation of the job-control module.
#include "ui/setup/inst_services.h"

DWORD JcBeginSession(SettingsContext*) { return 0; }

DWORD JcEndSession(SettingsContext*) { return 0; }

DWORD JcReadItemsOnce(SettingsContext*, DWORD) { return 0; }

DWORD JcSendEvent(SettingsContext*, DWORD) { return 0; }

DWORD JcSendLanguage(SettingsContext*) { return 0; }

DWORD JcSyncUserCode(SettingsContext*) { return 0; }

void JcPrepareDocument(HANDLE) {}
