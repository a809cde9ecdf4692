// Pictures and icons of the UI resource modules, taken by id from the module that holds
// them: the UI resource module of the display language or the language-neutral one.
#pragma once

#include "common/settings/settings.h"

// The raw bitmap resource of a picture: its info header, colour table and bits, as
// the module holds them (valid while the module stays loaded).
struct UiPictureResource {
    const BYTE* data;
    DWORD size;
};

// The language-neutral resource module of the context, loaded once and kept in it;
// none when it cannot be loaded.
HMODULE UiLoadNeutralResourceDll(SettingsContext* ctx);
// The module that holds a picture id: 1 language-neutral, 0 UI resource module, -1
// none (an id outside every range).
int UiPictureSource(int picture);
// The picture as a bitmap of the display; none when no module of its range has it.
HBITMAP UiLoadPictureBitmap(SettingsContext* ctx, int picture);
// The raw bitmap resource of the same picture; false when there is none.
bool UiLoadPictureResource(SettingsContext* ctx, int picture, UiPictureResource* resource);
// A bitmap by name from the language-neutral module.
HBITMAP UiLoadNamedPictureBitmap(SettingsContext* ctx, LPCWSTR name);
// The icon of the UI resource module drawn at (x, y); nothing without a DC or module.
void UiDrawResourceIcon(SettingsContext* ctx, HDC dc, int x, int y, int icon);
// The same at (0, 0) of the window's DC.
void UiDrawResourceIconInWindow(SettingsContext* ctx, HWND window, int icon);
