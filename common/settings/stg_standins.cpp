// The least forms of operations whose owners are not linked into this library; see
// stg_standins.h.
#include <initializer_list>

#include "common/settings/settings_internal.h"
#include "common/settings/stg_standins.h"

namespace {

constexpr DWORD kEvalStackEntries = 256;

}  // namespace

int MdlAllocEvalStack(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return -1;
    ctx->state->evalTop = 0;
    ctx->state->evalStack = static_cast<int32_t*>(StgAllocZero(kEvalStackEntries * sizeof(int32_t)));
    return ctx->state->evalStack ? 0 : -1;
}

void MdlFreeEvalStack(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return;
    StgFree(ctx->state->evalStack);
    ctx->state->evalStack = nullptr;
}

// A zeroed buffer with the private header, so that every block is addressable.
SettingsBuffer* StgBuildDefaultSettings(SettingsContext* ctx, int) {
    if (!ctx) return nullptr;
    auto* buffer = static_cast<SettingsBuffer*>(StgAllocZero(sizeof(SettingsBuffer)));
    if (buffer) DmWritePrivateHeader(buffer->bytes, ctx);
    return buffer;
}

BOOL PrsLoadPrinterSettings(SettingsContext*) { return TRUE; }

BOOL PrsFreeFontLists(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer) return TRUE;
    for (WORD item : {WORD(10007), WORD(10009), WORD(10005)}) {
        DWORD handle = DWORD(StgGetItemValue(ctx, item, nullptr));
        if (handle) {
            StgFontListFree(handle);
            StgSetItemValue(ctx, item, 0);
        }
    }
    return TRUE;
}

void StgLoadUiString(SettingsContext*, UINT, LPWSTR buffer, int cch, int) {
    if (buffer && cch > 0) buffer[0] = 0;
}

int CndIsEffectiveLandscape(SettingsContext* ctx) { return StgGetItemValue(ctx, 7, nullptr) == 2 ? 1 : 0; }

LPCWSTR InstGetSystemIniPath(SettingsContext*) { return u""; }

int InstGetDrvInstSet(LPCWSTR, LPCWSTR) { return 0; }

void InstSetDrvInstSet(LPCWSTR, LPCWSTR, int) {}

int InstReadItemByAltName(HANDLE, SettingsContext*, ItemDescriptor*) { return 0; }

void JcRestoreInfoItems(SettingsContext*, DWORD) {}

void JcWriteItemsOnce(SettingsContext*, DWORD) {}
