// The context's UI resource module, strings loaded from it, and the bitmap-file check.
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

HMODULE StgLoadUiResourceDll(SettingsContext* ctx) {
    if (!ctx) return nullptr;
    if (!ctx->uiResource) {
        // A module that could not be loaded for this display language is not tried
        // again until the context lets its modules go: every string would try it.
        WORD language = WORD(StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr) + 1);
        if (ctx->uiResourceMissing == language) return nullptr;
        LPCWSTR path = CmnGetUiResourcePath(ctx);
        if (path && path[0]) ctx->uiResource = LoadLibraryW(path);
        ctx->uiResourceMissing = ctx->uiResource ? 0 : language;
    }
    return ctx->uiResource;
}

void StgUnloadUiResourceDll(SettingsContext* ctx) {
    if (!ctx) return;
    for (HMODULE* module : {&ctx->uiResource, &ctx->uiResource2}) {
        if (*module) FreeLibrary(*module);
        *module = nullptr;
    }
    ctx->uiResourceMissing = 0;
}

void StgLoadUiString(SettingsContext* ctx, UINT stringId, LPWSTR buffer, int cch, int decorate) {
    if (!buffer || cch <= 0) return;
    buffer[0] = 0;
    HMODULE module = StgLoadUiResourceDll(ctx);
    if (!module) return;
    LoadStringW(module, stringId, buffer, cch);
    if (decorate) StgDecorateUiString(ctx, stringId, buffer, cch);
}

namespace {

constexpr DWORD kBitmapInfoHeaderSize = 40;
constexpr LONG kInfoHeaderOffset = 14;

// The path in the ANSI code page into dst (MAX_PATH bytes); false when it does not fit
// or a character has no exact ANSI form: a cut or altered path could name another file.
bool ExactAnsiPath(LPCWSTR path, char* dst) {
    BOOL lossy = FALSE;
    bool utf8 = GetACP() == CP_UTF8;
    int n = WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, path, -1, dst, MAX_PATH,
                                nullptr, utf8 ? nullptr : &lossy);
    return n > 0 && !lossy;
}

}  // namespace

BOOL StgOpenBitmapFile(LPCWSTR path, HFILE* file) {
    if (!path || !file) return FALSE;
    *file = HFILE_ERROR;
    char ansi[MAX_PATH];
    if (!ExactAnsiPath(path, ansi)) return FALSE;
    HFILE h = _lopen(ansi, OF_READ);
    if (h == HFILE_ERROR) return FALSE;
    BYTE size[4] = {};
    bool isInfoHeader = _llseek(h, kInfoHeaderOffset, 0) == kInfoHeaderOffset &&
                        _lread(h, size, sizeof size) == sizeof size &&
                        (DWORD(size[0]) | DWORD(size[1]) << 8 | DWORD(size[2]) << 16 | DWORD(size[3]) << 24) ==
                            kBitmapInfoHeaderSize;
    if (!isInfoHeader) {
        _lclose(h);
        return FALSE;
    }
    *file = h;
    return TRUE;
}
