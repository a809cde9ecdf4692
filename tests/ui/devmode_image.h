// A DEVMODE image of a context's layout held by a test as a caller's DEVMODE, and its
// items read and written through the context's item table.
#pragma once

#include <cstring>
#include <vector>

#include "common/settings/settings.h"

namespace uitest {

// The context's DEVMODE as a caller's.
inline std::vector<BYTE> ContextDevmode(SettingsContext* ctx) {
    const BYTE* own = DmGetContextDevmode(ctx);
    return std::vector<BYTE>(own, own + STG_DEVMODE_SIZE);
}

// Runs the action with the image in the context's DEVMODE; the context gets its own
// back (the image keeps what the action wrote).
template <class Action>
void WithImage(SettingsContext* ctx, std::vector<BYTE>* image, Action action) {
    std::vector<BYTE> saved = ContextDevmode(ctx);
    std::memcpy(DmGetContextDevmode(ctx), image->data(), STG_DEVMODE_SIZE);
    action();
    std::memcpy(image->data(), DmGetContextDevmode(ctx), STG_DEVMODE_SIZE);
    std::memcpy(DmGetContextDevmode(ctx), saved.data(), STG_DEVMODE_SIZE);
}

inline uint64_t ItemIn(SettingsContext* ctx, std::vector<BYTE> image, WORD id) {
    uint64_t value = 0;
    WithImage(ctx, &image, [&] { value = StgGetItemValue(ctx, id, nullptr); });
    return value;
}

inline void SetItemIn(SettingsContext* ctx, std::vector<BYTE>* image, WORD id, uint64_t value) {
    WithImage(ctx, image, [&] { StgSetItemValue(ctx, id, value); });
}

}  // namespace uitest
