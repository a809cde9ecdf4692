// The preset images of a context: one copy of the preset-class items per preset.
#include "common/persist/persist.h"

// Mode 0 forgets every image without freeing it (a new state holds none of its own);
// mode 3 frees them all. Other modes answer 0.
int PrsManagePresetImages(SettingsContext* ctx, LPCWSTR, int mode) {
    if (!ctx || !ctx->state) return 0;
    void** images = ctx->state->presetImages;
    switch (mode) {
        case 0:
            for (int i = 0; i < PRS_PRESET_IMAGE_COUNT; ++i) images[i] = nullptr;
            return 0;
        case 3:
            for (int i = 0; i < PRS_PRESET_IMAGE_COUNT; ++i) {
                StgFree(images[i]);
                images[i] = nullptr;
            }
            return 0;
        default:
            return 0;
    }
}
