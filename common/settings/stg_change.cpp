// The change word (latest change code in the low half, change classes in the high
// half) and the status word of the last settings-file operation.
#include "common/settings/settings_internal.h"

namespace {

// Classes above this are history-wide: clearing them clears the history copies too.
constexpr DWORD kHistoryWide = 0x0fffffff;

}  // namespace

DWORD StgRaiseChange(SettingsContext* ctx, DWORD bits) {
    if (!ctx || !ctx->state) return 0;
    DWORD& word = ctx->state->changeWord;
    if (bits == 0) {
        word = 0;
        return 0;
    }
    if (bits & 0xffffu) word &= ~0xffffu;
    word |= bits;
    return word;
}

DWORD StgGetChangeWord(SettingsContext* ctx) { return (ctx && ctx->state) ? ctx->state->changeWord : 0; }

void StgClearChange(SettingsContext* ctx, DWORD bits) {
    if (!ctx || !ctx->state) return;
    ctx->state->changeWord &= ~bits;
    if (bits > kHistoryWide) {
        for (DWORD& copy : ctx->state->historyChange) copy &= ~bits;
    }
}

void StgSetLastStatus(SettingsContext* ctx, LONG value) {
    if (ctx && ctx->state) ctx->state->lastStatus = value;
}

LONG StgGetLastStatus(SettingsContext* ctx) { return (ctx && ctx->state) ? ctx->state->lastStatus : 0; }
