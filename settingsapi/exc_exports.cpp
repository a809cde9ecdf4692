// The exports of the conflict API. Text is ANSI; results are 0 success, 1 see the
// returned length, -1 failure, -2 invalid data. No C++ exception leaves an export.
#include "settingsapi/exc.h"
#include "settingsapi/vdlxexc_conflict.h"

namespace {

// Passes each outside call on to the ExcApi function that does the work, after turning the untyped
// handle back into an ExcHandle. ExcGetExclusive yields that handle, the calls on commands,
// options and watermarks take it, and ExcFreeExclusive gives it up and so must come last. The
// DEVMODE and ini file calls take a printer name and need no handle. The cast checks nothing: a
// null handle arrives as null at the called function.
ExcHandle* Of(void* handle) { return static_cast<ExcHandle*>(handle); }

}  // namespace

EXCAPI void* WINAPI ExcGetExclusive(LPCSTR printerName) noexcept {
    return static_cast<void*>(ExcApiGetExclusive(printerName));
}

EXCAPI void WINAPI ExcFreeExclusive(void* handle) noexcept {
    ExcApiFreeExclusive(Of(handle));
}

EXCAPI LONG WINAPI ExcSetCommandBase(void* handle, LPCSTR text, LONG* length) noexcept {
    return ExcApiSetCommandBase(Of(handle), text, length);
}

EXCAPI LONG WINAPI ExcGetCommandBase(void* handle, LONG size, LPSTR buffer, LONG* length) noexcept {
    return ExcApiGetCommandBase(Of(handle), size, buffer, length);
}

EXCAPI LONG WINAPI ExcUpdateCommand(void* handle, LPCSTR line, LONG* length) noexcept {
    return ExcApiUpdateCommand(Of(handle), line, length);
}

EXCAPI LONG WINAPI ExcGetCommandChange(void* handle, LONG size, LPSTR buffer, LONG* length) noexcept {
    return ExcApiGetCommandChange(Of(handle), size, buffer, length);
}

EXCAPI LONG WINAPI ExcGetCommandValue(void* handle, LPCSTR name, LONG possibleNow, LONG size, LPSTR buffer,
                                      LONG* length) noexcept {
    return ExcApiGetCommandValue(Of(handle), name, possibleNow, size, buffer, length);
}

EXCAPI LONG WINAPI ExcGetPrinterOption(void* handle, LPCSTR name, LONG size, LPSTR buffer, LONG* length) noexcept {
    return ExcApiGetPrinterOption(Of(handle), name, size, buffer, length);
}

EXCAPI LONG WINAPI ExcGetPrinterValue(void* handle, LPCSTR name, LONG size, LPSTR buffer, LONG* length) noexcept {
    return ExcApiGetPrinterValue(Of(handle), name, size, buffer, length);
}

// Kind 0 asks for the stamps stored with kind 1, another number for those stored with kind 2. A
// null or short buffer gives 1 with the needed byte count in *length, so a caller can ask for the
// size first.
EXCAPI LONG WINAPI ExcGetWaterMarkList(void* handle, LONG kind, LONG size, LPSTR buffer, LONG* length) noexcept {
    return ExcApiGetWaterMarkList(Of(handle), kind, size, buffer, length);
}

EXCAPI LONG WINAPI ExcGetDriverDevmode(LPCSTR printerName, DWORD flags, LONG size, void* devmode, LONG* length) noexcept {
    return ExcApiGetDriverDevmode(printerName, flags, size, devmode, length);
}

EXCAPI LONG WINAPI ExcGetIniFileName(LPCSTR printerName, LONG size, LPSTR buffer, LONG* length) noexcept {
    return ExcApiGetIniFileName(printerName, size, buffer, length);
}
