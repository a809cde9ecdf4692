// Printer information a context fetches from the spooler and keeps: names, the
// printer's attributes and whether another machine serves the printer.
#include "common/settings/settings_internal.h"

namespace {

// The spooler's two-call protocol: a first call without a buffer must fail with
// ERROR_INSUFFICIENT_BUFFER and a size; the block of that size is then filled.
template <class Fetch>
void* FetchBlock(Fetch fetch) {
    DWORD needed = 0;
    // Success without a buffer means there is no size to work with, so it is treated as a failure.
    if (fetch(nullptr, 0, &needed)) return nullptr;
    // The error code must be read straight after the call, before another system call can replace
    // it.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
    // The block holds the structure and the strings its pointers refer to. The caller therefore
    // frees it once with StgFree, and only after the last use of a string.
    void* block = StgAllocZero(needed);
    if (!block) return nullptr;
    // If the data has grown since the size was asked, this call fails. The block is then released
    // and null is answered, without a second try.
    if (!fetch(static_cast<LPBYTE>(block), needed, &needed)) {
        StgFree(block);
        return nullptr;
    }
    return block;
}

}  // namespace

void* StgGetPrinterDriverInfo(HANDLE printer, DWORD level) {
    return FetchBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
        return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
    });
}

void* StgGetPrinterInfo(HANDLE printer, DWORD level) {
    return FetchBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
        return GetPrinterW(printer, level, buffer, size, needed);
    });
}

void StgCachePrinterInfo(const void* printerInfo2, SettingsContext* ctx) {
    if (!printerInfo2 || !ctx || !ctx->state) return;
    auto* info = static_cast<const PRINTER_INFO_2W*>(printerInfo2);
    SettingsState* state = ctx->state;
    // Each value is filled only while it is still unset, so the first answer stays. In servedCache
    // 0 means not yet known, 1 served by another machine and 2 not served.
    if (state->servedCache == 0) state->servedCache = info->pServerName ? 1 : 2;
    if (!state->printerName[0]) stg::CopyText(state->printerName, STG_PRINTER_NAME_CCH, info->pPrinterName);
    if (!state->driverName[0]) stg::CopyText(state->driverName, STG_DRIVER_NAME_CCH, info->pDriverName);
    // Attributes of 0 are a valid answer, so a separate flag tells whether they have been read.
    if (!state->attributesCached) {
        state->attributes = info->Attributes;
        state->attributesCached = 1;
    }
}

namespace {

// Fetches level 2 for the context and keeps what it tells; null when it fails.
PRINTER_INFO_2W* FetchAndCache(SettingsContext* ctx) {
    auto* info = static_cast<PRINTER_INFO_2W*>(StgGetPrinterInfo(ctx->printer, 2));
    // A null block is accepted and ignored there, so a failed fetch needs no test here. The caller
    // owns the block that is returned.
    StgCachePrinterInfo(info, ctx);
    return info;
}

}  // namespace

BOOL StgIsBidiEnabledPrinter(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return FALSE;
    if (ctx->state->attributesCached) return (ctx->state->attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) != 0;
    PRINTER_INFO_2W* info = FetchAndCache(ctx);
    // Nothing is remembered after a failure, so the next call asks the spooler again.
    if (!info) return FALSE;
    BOOL on = (info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) != 0;
    StgFree(info);
    return on;
}

BOOL StgIsServedPrinter(SettingsContext* ctx) {
    if (!ctx || !ctx->state) return FALSE;
    SettingsState* state = ctx->state;
    if (state->servedCache == 1 || state->servedCache == 2) return state->servedCache == 1;
    PRINTER_INFO_2W* info = FetchAndCache(ctx);
    if (!info) {
        // Here a failure is remembered as "not served", so later calls with this context answer
        // FALSE without asking the spooler again.
        state->servedCache = 2;
        return FALSE;
    }
    // Caching above writes this field only when it was 0; this assignment also replaces any other
    // value that is neither 1 nor 2.
    state->servedCache = info->pServerName ? 1 : 2;
    StgFree(info);
    return state->servedCache == 1;
}

BOOL StgPrinterHasServerName(HANDLE printer) {
    // With only a handle there is no state to keep the answer in, so every call goes to the
    // spooler.
    auto* info = static_cast<PRINTER_INFO_2W*>(StgGetPrinterInfo(printer, 2));
    if (!info) return FALSE;
    BOOL served = info->pServerName != nullptr;
    StgFree(info);
    return served;
}

BOOL StgIsServedPrinterHandle(HANDLE printer) { return StgPrinterHasServerName(printer); }

LPWSTR StgCopyLanguageCode(SettingsContext* ctx) { return CmnGetUiLanguageCode(ctx); }

LPWSTR StgGetLanguageCode(SettingsContext* ctx) { return CmnGetUiLanguageCode(ctx); }

// The code comes from the display-language item, unlike the two functions above, which ask
// CmnGetUiLanguageCode.
LPCWSTR StgGetLanguageCodeStatic(SettingsContext* ctx) { return StgGetItemLanguageCode(ctx); }
