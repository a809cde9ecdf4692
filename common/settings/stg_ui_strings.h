// The UI resource module of a context and the strings loaded from it, decorated with
// the current values of their settings; number texts with a decimal comma; the check
// that a file is a Windows bitmap.
// Included by settings.h; not included on its own.
#pragma once

// The context's UI resource module (the model's module named for the display
// language, from the driver folder), loaded on first use and kept; null while it
// cannot be loaded.
HMODULE StgLoadUiResourceDll(SettingsContext* ctx);
// Frees both of the context's resource modules.
void StgUnloadUiResourceDll(SettingsContext* ctx);
// The string into buffer (cch characters with the terminator), decorated when asked;
// empty without the module, and then not decorated.
void StgLoadUiString(SettingsContext* ctx, UINT stringId, LPWSTR buffer, int cch, int decorate);
// Decorates a loaded string with the current values of its settings; strings that are
// not decorated stay as they are. Nothing is written beyond cch characters.
void StgDecorateUiString(SettingsContext* ctx, UINT stringId, LPWSTR buffer, int cch);

// value / divisor with as many decimals as the divisor has powers of ten (10: one ...
// 10000: four; any other divisor: the value as it is), with a decimal comma in a
// language that writes one. Cut to cch characters.
void StgFormatFixedPoint(LPWSTR buffer, int cch, LONG divisor, LONG value, SettingsContext* ctx);
// Every "." after the text's last "(" (the whole text without one) becomes ",".
void StgUseDecimalComma(LPWSTR text);

// 1 when the file opens for reading and is a bitmap with a BITMAPINFOHEADER (40 at byte
// 14): the open file is handed to the caller through file. Otherwise 0 and file -1; a
// path that does not convert to ANSI whole and without loss is not opened.
BOOL StgOpenBitmapFile(LPCWSTR path, HFILE* file);
