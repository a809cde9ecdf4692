// The conflict API of the settings module (vdlxexc.dll): the exports by which a print
// application that writes its own job header exchanges its "@PJL SET" lines with the
// driver. The module's definitions are compiled against these declarations, and a
// program that takes an export with GetProcAddress types it as
// decltype(&ExcGetExclusive) and the like. It needs no library. Text is ANSI; results
// are 0 success, 1 see the returned length, -1 failure, -2 invalid data. No C++
// exception leaves an export.
#pragma once

#include "platform/win32.h"

#ifndef EXCAPI
#define EXCAPI extern "C" __attribute__((visibility("default")))
#endif

// A handle on a printer's settings for the exchange, and its release.
EXCAPI void* WINAPI ExcGetExclusive(LPCSTR printerName) noexcept;
EXCAPI void WINAPI ExcFreeExclusive(void* handle) noexcept;

// The job's base lines, the lines applied one by one and the lines the driver changed.
EXCAPI LONG WINAPI ExcSetCommandBase(void* handle, LPCSTR text, LONG* length) noexcept;
EXCAPI LONG WINAPI ExcGetCommandBase(void* handle, LONG size, LPSTR buffer, LONG* length) noexcept;
EXCAPI LONG WINAPI ExcUpdateCommand(void* handle, LPCSTR line, LONG* length) noexcept;
EXCAPI LONG WINAPI ExcGetCommandChange(void* handle, LONG size, LPSTR buffer, LONG* length) noexcept;
EXCAPI LONG WINAPI ExcGetCommandValue(void* handle, LPCSTR name, LONG possibleNow, LONG size, LPSTR buffer,
                                      LONG* length) noexcept;

// The printer's options and values, and its watermarks.
EXCAPI LONG WINAPI ExcGetPrinterOption(void* handle, LPCSTR name, LONG size, LPSTR buffer, LONG* length) noexcept;
EXCAPI LONG WINAPI ExcGetPrinterValue(void* handle, LPCSTR name, LONG size, LPSTR buffer, LONG* length) noexcept;
EXCAPI LONG WINAPI ExcGetWaterMarkList(void* handle, LONG kind, LONG size, LPSTR buffer, LONG* length) noexcept;

// A printer's DEVMODE, and the path of its settings INI.
EXCAPI LONG WINAPI ExcGetDriverDevmode(LPCSTR printerName, DWORD flags, LONG size, void* devmode,
                                       LONG* length) noexcept;
EXCAPI LONG WINAPI ExcGetIniFileName(LPCSTR printerName, LONG size, LPSTR buffer, LONG* length) noexcept;

// The exports, as a program takes them from the loaded module with GetProcAddress.
struct VdlxConflictApi {
    decltype(&ExcGetExclusive) GetExclusive;
    decltype(&ExcFreeExclusive) FreeExclusive;
    decltype(&ExcSetCommandBase) SetCommandBase;
    decltype(&ExcGetCommandBase) GetCommandBase;
    decltype(&ExcUpdateCommand) UpdateCommand;
    decltype(&ExcGetCommandChange) GetCommandChange;
    decltype(&ExcGetCommandValue) GetCommandValue;
    decltype(&ExcGetPrinterOption) GetPrinterOption;
    decltype(&ExcGetPrinterValue) GetPrinterValue;
    decltype(&ExcGetWaterMarkList) GetWaterMarkList;
    decltype(&ExcGetDriverDevmode) GetDriverDevmode;
    decltype(&ExcGetIniFileName) GetIniFileName;
};
