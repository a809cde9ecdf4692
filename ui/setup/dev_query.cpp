// The device query of the interface module and the bidirectional flags it keeps.
#include "ui/setup/inst_services.h"

int DevRefreshBidiState(SettingsContext*, HWND) { return 1; }

int DevQueryDeviceWithWait(SettingsContext*, HWND) { return 1; }

void DevApplyStoredDeviceValues(SettingsContext*) {}

int DevIsBidiExFlagSet(SettingsContext*) { return 1; }

int DevSetBidiExFlag(SettingsContext*) { return 1; }

DWORD DevSendBidiEvent(SettingsContext*, HWND) { return 0; }

void DevShowConnectWait(SettingsContext*, HWND) {}
