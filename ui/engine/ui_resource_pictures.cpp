// Pictures and icons of the UI resource modules.
#include "ui/engine/ui_resource_pictures.h"

#include "ui/setup/ui_build.h"

namespace {

// PictureSourceRange: searched in order, the first row whose range holds the id names
// the module.
struct PictureSourceRange {
    int first;
    int last;
    // 1 sends the id to the language-neutral module, 0 to the UI resource module; ModuleOf and
    // UiPictureSource rely on these two values.
    int neutral;
};
// The rows do not overlap and together cover 6001 to 10000 without a gap, so their order does not
// change the answer. A new row must keep a nonzero first, because the row with first 0 ends the
// walk.
constexpr PictureSourceRange kPictureSources[] = {
    {8213, 10000, 1}, {6001, 6228, 0}, {6239, 6400, 0}, {7955, 7972, 0}, {7983, 7999, 0}, {8101, 8169, 0},
    {8184, 8212, 0},  {6229, 6238, 1}, {6401, 7954, 1}, {7973, 7982, 1}, {8000, 8100, 1}, {8170, 8183, 1},
    {0, 0, 0},
};

HMODULE ModuleOf(SettingsContext* ctx, int neutral) {
    return neutral ? UiLoadNeutralResourceDll(ctx) : StgLoadUiResourceDll(ctx);
}

// Walks the ranges that hold the picture and answers the first thing take finds in
// their modules; a module that does not load lets the walk go on.
template <class Take>
bool FromSources(SettingsContext* ctx, int picture, Take take) {
    if (!ctx) return false;
    for (const PictureSourceRange* row = kPictureSources; row->first != 0; ++row) {
        if (picture < row->first || picture > row->last) continue;
        // Once a module loads, the answer of take is final, even when it is false: a picture
        // missing from its module is not looked for elsewhere.
        if (HMODULE module = ModuleOf(ctx, row->neutral)) return take(module);
    }
    return false;
}

}  // namespace

HMODULE UiLoadNeutralResourceDll(SettingsContext* ctx) {
    if (!ctx) return nullptr;
    // A failed load leaves the field null, so the next call tries again. The handle stays with the
    // context, so callers must not free it.
    if (!ctx->uiResource2) {
        LPCWSTR path = UiGetNeutralResourcePath(ctx);
        if (path && path[0]) ctx->uiResource2 = LoadLibraryW(path);
    }
    return ctx->uiResource2;
}

int UiPictureSource(int picture) {
    // 6228 answers 0, 6229 answers 1 and 10001 falls through to -1, so a caller must test for -1
    // before taking the answer as a yes or no.
    for (const PictureSourceRange* row = kPictureSources; row->first != 0; ++row)
        if (picture >= row->first && picture <= row->last) return row->neutral;
    return -1;
}

// The caller owns the bitmap and releases it with DeleteObject.
HBITMAP UiLoadPictureBitmap(SettingsContext* ctx, int picture) {
    HBITMAP bitmap = nullptr;
    FromSources(ctx, picture, [&](HMODULE module) {
        bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(picture));
        return bitmap != nullptr;
    });
    return bitmap;
}

bool UiLoadPictureResource(SettingsContext* ctx, int picture, UiPictureResource* resource) {
    if (!resource) return false;
    *resource = UiPictureResource{};
    // The output was cleared first, so a failure at any step leaves null data and size 0. On
    // success data points into the module and nothing is copied or has to be freed.
    return FromSources(ctx, picture, [&](HMODULE module) {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(picture), RT_BITMAP);
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        const void* data = loaded ? LockResource(loaded) : nullptr;
        if (!data) return false;
        resource->data = static_cast<const BYTE*>(data);
        resource->size = SizeofResource(module, found);
        return true;
    });
}

HBITMAP UiLoadNamedPictureBitmap(SettingsContext* ctx, LPCWSTR name) {
    HMODULE module = name ? UiLoadNeutralResourceDll(ctx) : nullptr;
    return module ? LoadBitmapW(module, name) : nullptr;
}

void UiDrawResourceIcon(SettingsContext* ctx, HDC dc, int x, int y, int icon) {
    if (!dc) return;
    HMODULE module = StgLoadUiResourceDll(ctx);
    // LoadIconW hands out a shared icon, so it is not destroyed after drawing.
    HICON handle = module ? LoadIconW(module, MAKEINTRESOURCEW(icon)) : nullptr;
    if (handle) DrawIcon(dc, x, y, handle);
}

void UiDrawResourceIconInWindow(SettingsContext* ctx, HWND window, int icon) {
    if (!window) return;
    HDC dc = GetDC(window);
    if (!dc) return;
    UiDrawResourceIcon(ctx, dc, 0, 0, icon);
    ReleaseDC(window, dc);
}
