// The administrator lock bits: which settings a lock of the printer fixes.
#include "common/settings/settings_internal.h"

namespace {

BOOL IsSet(SettingsContext* ctx, WORD item) { return StgGetItemValue(ctx, item, nullptr) != 0 ? TRUE : FALSE; }

}  // namespace

// Any bit of the first group (10418-10425), else any of the second (10426-10433).
BOOL CndIsAnyLockSet(SettingsContext* ctx) {
    for (WORD item = 10418; item <= 10433; ++item) {
        if (IsSet(ctx, item)) return TRUE;
    }
    return FALSE;
}

BOOL CndIsDefaultLocked(SettingsContext* ctx) { return IsSet(ctx, 10418); }
BOOL CndIsTrayLocked(SettingsContext* ctx) { return IsSet(ctx, 10419); }
BOOL CndIsMediaLocked(SettingsContext* ctx) { return IsSet(ctx, 10420); }
BOOL CndIsNupKindLocked(SettingsContext* ctx) { return IsSet(ctx, 10421); }
BOOL CndIsNupKindAllLocked(SettingsContext* ctx) { return IsSet(ctx, 10422); }
BOOL CndIsDuplexLocked(SettingsContext* ctx) { return IsSet(ctx, 10423); }
BOOL CndIsPrintTypeLocked(SettingsContext* ctx) { return IsSet(ctx, 10424); }
BOOL CndIsResolutionLocked(SettingsContext* ctx) { return IsSet(ctx, 10425); }
BOOL CndIsColorLocked(SettingsContext* ctx) { return IsSet(ctx, 10426); }
