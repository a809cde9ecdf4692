// The printer of a handle and the model INI's "VDLXAPI" section: the requested
// driver-API level and the API function flags.
#include "common/system/cmn_call.h"
#include "settingsapi/api.h"

namespace {

// Finds the model INI beside the driver's files, reads level and function flags from it, and lends
// a context an open printer for the length of one API call. The INI readers build the path first
// and take an empty path as failure. ApiCallPrinter opens through ApiOpenPrinter, which puts the
// handle into the context, and its destructor closes the handle and puts the earlier values back.
constexpr WCHAR kApiSection[] = u"VDLXAPI";
constexpr WCHAR kApiVersionKey[] = u"VDLXAPIVer";
constexpr WCHAR kApiFuncKey[] = u"VDLXAPIFunc1";

// A printer handle closed when the holder goes.
class PrinterHolder {
public:
    PrinterHolder() = default;
    ~PrinterHolder() {
        if (h_) ClosePrinter(h_);
    }
    PrinterHolder(const PrinterHolder&) = delete;
    PrinterHolder& operator=(const PrinterHolder&) = delete;
    HANDLE* out() { return &h_; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_ = nullptr;
};

}  // namespace

LPWSTR ApiGetDriverDirectory(HANDLE printer, LPWSTR buffer, DWORD size) {
    if (!buffer || !size) return buffer;
    buffer[0] = 0;
    if (CmnIsWin9x()) {
        WCHAR dir[CMN_PATH_CCH];
        UINT n = GetSystemDirectoryW(dir, CMN_PATH_CCH);
        // n leaves out the terminator, so two more places are needed, for the backslash and the
        // zero: a folder of 17 characters needs a size of 19. A smaller buffer stays empty.
        if (n && n + 2 <= size && n + 2 <= CMN_PATH_CCH) {
            lstrcpynW(buffer, dir, int(size));
            buffer[n] = u'\\';
            buffer[n + 1] = 0;
        }
        return buffer;
    }
    return CmnGetDriverDirForPrinter(printer, buffer, size);
}

LPWSTR ApiGetModelIniPath(HANDLE printer, LPWSTR buffer, DWORD size) {
    if (!buffer || !size) return buffer;
    buffer[0] = 0;
    LPCWSTR name = StgGetModelIniName(nullptr);
    if (!name || !name[0]) return buffer;
    // A name with a drive letter is already a whole path and gets no folder; one that does not fit
    // leaves the buffer empty.
    if (name[1] == u':') {
        if (DWORD(lstrlenW(name)) < size) lstrcpynW(buffer, name, int(size));
        return buffer;
    }
    // Without a driver folder the name stands alone (the current folder's file).
    ApiGetDriverDirectory(printer, buffer, size);
    DWORD used = DWORD(lstrlenW(buffer)), add = DWORD(lstrlenW(name));
    // A sum equal to size is refused too, since the terminator needs a place: 20 + 12 characters
    // need a size of 33.
    if (used + add >= size) {
        buffer[0] = 0;
        return buffer;
    }
    lstrcpynW(buffer + used, name, int(size - used));
    return buffer;
}

// -1 stands both for a failure on the way and for a key that is absent.
LONG ApiReadModelIniInt(LPCSTR printerName, LPCWSTR section, LPCWSTR key) {
    if (!printerName || !printerName[0]) return -1;
    WCHAR name[STG_PRINTER_NAME_CCH];
    CmnAnsiToWide(name, printerName, STG_PRINTER_NAME_CCH);
    WCHAR path[CMN_PATH_CCH] = {};
    {
        PrinterHolder printer;
        if (!OpenPrinterW(name, printer.out(), nullptr)) return -1;
        ApiGetModelIniPath(printer.get(), path, CMN_PATH_CCH);
    }
    if (!path[0]) return -1;
    return LONG(CmnIniGetInt(section, key, -1, path));
}

LONG ApiReadRequestedLevel(LPCSTR printerName) { return ApiReadModelIniInt(printerName, kApiSection, kApiVersionKey); }

DWORD ApiGetFuncFlags(HANDLE printer) {
    WCHAR path[CMN_PATH_CCH];
    ApiGetModelIniPath(printer, path, CMN_PATH_CCH);
    if (!path[0]) return 0;
    return DWORD(CmnIniGetInt(kApiSection, kApiFuncKey, 0, path));
}

// One shared bit is enough for TRUE, not the whole mask.
BOOL ApiHasFuncFlags(SettingsContext* ctx, DWORD mask) {
    return ctx && (ApiGetFuncFlags(ctx->printer) & mask) ? TRUE : FALSE;
}

BOOL ApiIsFuncBit0On(SettingsContext* ctx) { return ApiHasFuncFlags(ctx, 0x1); }
BOOL ApiIsFuncBit1On(SettingsContext* ctx) { return ApiHasFuncFlags(ctx, 0x2); }
BOOL ApiIsFuncBit2On(SettingsContext* ctx) { return ApiHasFuncFlags(ctx, 0x4); }

BOOL ApiOpenPrinter(SettingsContext* ctx, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
    if (!ctx || !ctx->state || !printer || !ctx->state->printerName[0]) return FALSE;
    HANDLE h = nullptr;
    if (!OpenPrinterW(ctx->state->printerName, &h, defaults)) return FALSE;
    *printer = h;
    // Both fields share one handle, so it must be closed only once.
    ctx->printer = h;
    ctx->printer2 = h;
    return TRUE;
}

void ApiClosePrinter(HANDLE printer) {
    if (printer) ClosePrinter(printer);
}

ApiCallPrinter::ApiCallPrinter(SettingsContext* ctx, bool fullAccess) : ctx_(ctx) {
    if (!ctx || !ctx->state) return;
    CmnBeginApiCall(ctx);
    if (ctx->printer) {
        // A call made inside another call of the handle uses its printer.
        ok_ = true;
        return;
    }
    saved_[0] = ctx->printer;
    saved_[1] = ctx->printer2;
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    // Full access may be denied to the user; the open is then tried again with default rights.
    ok_ = (fullAccess && ApiOpenPrinter(ctx, &printer_, &all)) || ApiOpenPrinter(ctx, &printer_, nullptr);
}

ApiCallPrinter::~ApiCallPrinter() {
    // Pairs with the constructor's CmnBeginApiCall, even when no printer was opened.
    if (ctx_ && ctx_->state) CmnEndApiCall();
    if (!printer_) return;
    ApiClosePrinter(printer_);
    // Without this the context would keep a closed handle, and the next call would take it for an
    // open one.
    ctx_->printer = saved_[0];
    ctx_->printer2 = saved_[1];
}
