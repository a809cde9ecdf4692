// The user-code provider and the staple answer of the device capabilities.
#include "ui/setup/inst_services.h"

#include "common/modeldata/modeldata.h"

int UcdRefreshProviderCode(SettingsContext*) { return 0; }

int MdlHasVisibleCommandValue(SettingsContext* ctx, WORD itemId) {
    int32_t count = 0;
    return MdlGetCommandValues(ctx, itemId, 0, nullptr, &count, 1) == 1 ? 1 : 0;
}
