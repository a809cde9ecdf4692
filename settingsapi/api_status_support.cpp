// Routines that the status handlers of several concerns share: the value lists of
// capabilities.
#include "settingsapi/api_status_internal.h"

namespace apistatus {

CapsList::CapsList(SettingsContext* ctx, long id) {
    const LONG n = ApiQueryCapability(ctx, id, nullptr);
    if (n <= 0) return;
    uint32_t bytes = 0;
    if (__builtin_mul_overflow(uint32_t(n), uint32_t(sizeof(LONG)), &bytes) ||
        !(values_ = static_cast<LONG*>(StgAllocZero(bytes)))) {
        failed_ = true;
        return;
    }
    const LONG filled = ApiQueryCapability(ctx, id, values_);
    count_ = filled < 0 ? 0 : filled < n ? filled : n;
}

bool CapsList::Holds(LONG value) const {
    for (LONG i = 0; i < count_; ++i) {
        if (values_[i] == value) return true;
    }
    return false;
}

}  // namespace apistatus
