// Preview pictures. A resource picture is drawn as it is stored, at its own size and
// without colour adjustment, transparency or themes; laid-out previews are not drawn.
#include "ui/engine/ui_preview.h"

#include "ui/engine/ui_build.h"

namespace {

// The picture from the UI resource module, else from the language-neutral module,
// which the context keeps as its second resource module once loaded.
HBITMAP LoadPicture(SettingsContext* ctx, WORD picture) {
    HMODULE module = StgLoadUiResourceDll(ctx);
    HBITMAP bitmap = module ? LoadBitmapW(module, MAKEINTRESOURCEW(picture)) : nullptr;
    if (bitmap) return bitmap;
    if (!ctx->uiResource2) {
        LPCWSTR path = UiGetNeutralResourcePath(ctx);
        if (path && path[0]) ctx->uiResource2 = LoadLibraryW(path);
    }
    return ctx->uiResource2 ? LoadBitmapW(ctx->uiResource2, MAKEINTRESOURCEW(picture)) : nullptr;
}

}  // namespace

int UiPaintPreview(SettingsContext*, DialogRecord*, ControlRecord*, HWND, const RECT*, uintptr_t, DWORD, int) {
    return 0;
}

int UiRenderPreviewImage(SettingsContext* ctx, DialogRecord*, ControlRecord*, HDC dc, const RECT* rect, int x, int y,
                         uintptr_t picture, DWORD, int) {
    if (!ctx || !dc || !rect || picture == 0 || picture >= 0x10000) return 0;
    HBITMAP bitmap = LoadPicture(ctx, WORD(picture));
    if (!bitmap) return 0;
    BITMAP info{};
    int drawn = 0;
    HDC source = CreateCompatibleDC(dc);
    if (source && GetObjectW(bitmap, sizeof info, &info)) {
        HGDIOBJ old = SelectObject(source, bitmap);
        drawn = BitBlt(dc, rect->left + x, rect->top + y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY) ? 1 : 0;
        SelectObject(source, old);
    }
    if (source) DeleteDC(source);
    DeleteObject(bitmap);
    return drawn;
}
