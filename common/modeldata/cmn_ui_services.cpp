// The interface module's services that the common library calls. The interface
// module fills the table when it starts; the other modules leave the least forms.
#include "common/modeldata/modeldata.h"

namespace {

void NoItemCommand(SettingsContext*, WORD) {}

const CmnUiServices kLeastServices = {NoItemCommand};
CmnUiServices g_services = kLeastServices;

}  // namespace

void CmnSetUiServices(const CmnUiServices* services) {
    g_services = kLeastServices;
    if (services && services->runItemCommand) g_services.runItemCommand = services->runItemCommand;
}

void UiRunItemCommand(SettingsContext* ctx, WORD command) { g_services.runItemCommand(ctx, command); }
