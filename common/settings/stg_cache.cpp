// The context cache: two tables of two slots that keep released contexts for 500 ms,
// so that the spooler's and applications' frequent short calls reuse a context
// instead of building one. Table 1 serves capability queries (mode 0x1000000,
// released with kind 4), table 2 every other mode (released with kind 0).
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

constexpr DWORD kMaxAge = 500;

struct Slot {
    SettingsContext* ctx;
    DWORD tick;
};

Slot g_tables[2][2];

int TableForMode(DWORD mode) { return mode == STG_MODE_DEVCAPS ? 0 : 1; }
int LockOf(int table) { return table == 0 ? CMN_LOCK_CACHE_1 : CMN_LOCK_CACHE_2; }

bool SameText(LPCWSTR a, LPCWSTR b) {
    for (;; ++a, ++b) {
        if (*a != *b) return false;
        if (!*a) return true;
    }
}

// The age of an entry, right across the wrap of the 32-bit tick count.
DWORD AgeOf(const Slot& slot, DWORD now) { return DWORD(now - slot.tick); }

}  // namespace

void StgInitContextCache(void) {
    for (auto& table : g_tables) {
        for (Slot& slot : table) slot = Slot{nullptr, 0};
    }
}

int StgFlushContextCache(int all) {
    SettingsContext* collected[4] = {};
    int count = 0;
    DWORD now = GetTickCount();
    for (int t = 0; t < 2; ++t) {
        CmnEnterLock(LockOf(t));
        for (Slot& slot : g_tables[t]) {
            if (slot.ctx && (all || AgeOf(slot, now) > kMaxAge)) {
                collected[count++] = slot.ctx;
                slot = Slot{nullptr, 0};
            }
        }
        CmnLeaveLock(LockOf(t));
    }
    // Destruction runs outside the locks.
    for (int i = 0; i < count; ++i) stg::DestroyContext(collected[i], true);
    return count;
}

namespace stg {

// Takes the first cached context that matches the request out of its slot. The
// caller owns it afterwards; it gets the caller's printer handles, since a handle
// of the earlier caller may be closed by now. Without a printer name only a context
// of the same handle matches (the platform never hands out a handle twice).
SettingsContext* TakeCachedContext(HANDLE printer, HANDLE printer2, DWORD openFlags, DWORD mode,
                                   DWORD requestWord, LPCWSTR printerName) {
    bool byName = printerName && printerName[0];
    if (!byName && (!printer || (openFlags & STG_OPEN_ANY_HANDLE))) return nullptr;
    int t = TableForMode(mode);
    SettingsContext* found = nullptr;
    CmnEnterLock(LockOf(t));
    for (Slot& slot : g_tables[t]) {
        SettingsContext* ctx = slot.ctx;
        if (!ctx || !ctx->state) continue;
        if ((!byName || !(openFlags & STG_OPEN_ANY_HANDLE)) && ctx->printer != printer) continue;
        if ((openFlags & 0xffffu) != 0 && !(openFlags & STG_OPEN_REUSE_CACHED)) continue;
        if (ctx->state->mode != mode) continue;
        if (byName ? !SameText(ctx->state->printerName, printerName) : !ctx->state->printerName[0]) continue;
        if (mode == STG_MODE_DOCPROP_SILENT && requestWord == 2 && ctx->state->requestWord != 2) continue;
        found = ctx;
        slot = Slot{nullptr, 0};
        break;
    }
    CmnLeaveLock(LockOf(t));
    if (found) {
        found->printer = printer;
        found->printer2 = printer2;
    }
    return found;
}

}  // namespace stg

void StgReleaseSettingsContext(SettingsContext* ctx, DWORD releaseKind) {
    if (!ctx) return;
    DWORD kind = releaseKind & 0xffffu;
    bool cacheable = (kind == STG_RELEASE_CACHE || kind == STG_RELEASE_CACHE_DEVCAPS) &&
                     (StgGetItemValue(ctx, QDV_qdmJobBinder, nullptr) & 1) == 0;
    if (!cacheable) {
        stg::DestroyContext(ctx, true);
        return;
    }
    int t = kind == STG_RELEASE_CACHE_DEVCAPS ? 0 : 1;
    SettingsContext* displaced = nullptr;
    DWORD now = GetTickCount();
    CmnEnterLock(LockOf(t));
    Slot* target = nullptr;
    for (Slot& slot : g_tables[t]) {
        if (!slot.ctx) {
            target = &slot;
            break;
        }
    }
    if (!target) {
        // Both taken: the oldest goes (the first slot on equal ages).
        target = &g_tables[t][0];
        for (Slot& slot : g_tables[t]) {
            if (AgeOf(slot, now) > AgeOf(*target, now)) target = &slot;
        }
        displaced = target->ctx;
    }
    *target = Slot{ctx, now};
    CmnLeaveLock(LockOf(t));
    if (displaced) stg::DestroyContext(displaced, true);
}

void StgCloseSettingsContext(SettingsContext* ctx) { StgReleaseSettingsContext(ctx, STG_RELEASE_CACHE); }
