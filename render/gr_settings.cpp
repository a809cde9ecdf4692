// The rendering module's merge of a DEVMODE into its settings context.
#include "render/gr_settings.h"

// The common library runs its rendering flavour of the refresh pass in this module.
int GrMergeDevmodeIntoContext(SettingsContext* ctx, const DEVMODEW* devmode, DWORD flags) {
    return StgRefreshSettings(ctx, devmode, flags);
}

// The document-start refresh: the DEVMODE is merged again.
int GrRefreshJobSettings(SettingsContext* ctx, const DEVMODEW* devmode, DWORD flags, HANDLE, DWORD) {
    return GrMergeDevmodeIntoContext(ctx, devmode, flags);
}
