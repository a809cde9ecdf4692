// The interface module's services that the common library calls. The interface
// module fills the table when it starts; the other modules leave the least forms.
#include "common/modeldata/modeldata.h"
#include "common/settings/settings.h"

namespace {

void NoItemCommand(SettingsContext*, WORD) {}

int RefreshInPlace(SettingsContext* ctx, const void* devmode, DWORD flags) {
    return StgRefreshSettings(ctx, devmode, flags);
}

void NoWarning(SettingsContext*, HWND, UINT, LPCWSTR) {}

const CmnUiServices kLeastServices = {NoItemCommand, RefreshInPlace, NoWarning};
CmnUiServices g_services = kLeastServices;

}  // namespace

void CmnSetUiServices(const CmnUiServices* services) {
    g_services = kLeastServices;
    if (!services) return;
    if (services->runItemCommand) g_services.runItemCommand = services->runItemCommand;
    if (services->applyDevmode) g_services.applyDevmode = services->applyDevmode;
    if (services->showWarningWithText) g_services.showWarningWithText = services->showWarningWithText;
}

void UiRunItemCommand(SettingsContext* ctx, WORD command) { g_services.runItemCommand(ctx, command); }

int UiApplyDevmode(SettingsContext* ctx, const void* devmode, DWORD flags) {
    return g_services.applyDevmode(ctx, devmode, flags);
}

void UiShowWarningWithText(SettingsContext* ctx, HWND owner, UINT messageId, LPCWSTR text) {
    g_services.showWarningWithText(ctx, owner, messageId, text);
}
