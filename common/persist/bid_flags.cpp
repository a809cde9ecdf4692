// The bidirectional record of a printer (printer data, or the printer's section of
// Orbek.ini for users who may not change printer data) and the served-printer
// support of the common library: the remote-configuration component, the link
// state, values fetched from the server and the adoption of a server's section.
#include <cstring>

#include "common/persist/prs_internal.h"
#include "data/item_ids.h"

namespace {

constexpr LPCWSTR kBidiFlag = u"BidiFlag";
constexpr LPCWSTR kBidiFunc = u"BidiFunc";
constexpr LPCWSTR kBidiExFlag = u"BidiExFlag";
constexpr LPCWSTR kPresetRefresh = u"PresetRefresh";
constexpr LPCWSTR kRemoteKey = u"Software\\QUARN\\Zuru Ruroduv Ozerid";
constexpr int kFlagAbsent = 7;
constexpr DWORD kImportFlags = 0x100;
constexpr int kAnsiNameBytes = 260;

bool ReadDword(HANDLE printer, LPCWSTR name, DWORD* value) {
    BYTE bytes[4] = {};
    if (!value || !CmnGetPrinterData(printer, bytes, sizeof bytes, name)) return false;
    *value = prs::Get32(bytes);
    return true;
}

bool WriteDword(HANDLE printer, LPCWSTR name, DWORD value) {
    BYTE bytes[4];
    prs::Put32(bytes, value);
    return CmnSetPrinterDataBinary(printer, bytes, sizeof bytes, name) != FALSE;
}

int IniInt(SettingsContext* ctx, LPCWSTR key, int defaultValue, LPCWSTR path) {
    return int(CmnIniGetInt(CmnGetPrinterName(ctx), key, defaultValue, path));
}

bool WriteIniNumber(SettingsContext* ctx, LPCWSTR key, DWORD value) {
    WCHAR path[CMN_PATH_CCH];
    if (!prs::OrbekPath(ctx, path)) return false;
    WCHAR text[16];
    wsprintfW(text, u"%u", value);
    return CmnIniWriteString(CmnGetPrinterName(ctx), key, text, path) != FALSE;
}

// The administrator locks as they stand; the import of a section that any user may
// write puts them back afterwards.
class LockItemsKept {
public:
    explicit LockItemsKept(SettingsContext* ctx) : ctx_(ctx) {
        ItemDescriptor* first = StgFindItem(ctx, QDV_qdmLockInfoLockInfo);
        ItemDescriptor* last = StgFindItem(ctx, QDV_qdmLockDstResolutionBoth);
        begin_ = StgItemAddress(ctx, first);
        BYTE* end = StgItemAddress(ctx, last);
        if (!begin_ || !end || end < begin_) {
            begin_ = nullptr;
            return;
        }
        size_ = size_t(end - begin_) + STG_TYPE_LENGTH(last->typeWord);
        if (size_ > sizeof saved_) {
            begin_ = nullptr;
            return;
        }
        std::memcpy(saved_, begin_, size_);
    }
    ~LockItemsKept() {
        if (begin_ && StgItemAddress(ctx_, StgFindItem(ctx_, QDV_qdmLockInfoLockInfo)) == begin_) {
            std::memcpy(begin_, saved_, size_);
        }
    }
    LockItemsKept(const LockItemsKept&) = delete;
    LockItemsKept& operator=(const LockItemsKept&) = delete;

private:
    SettingsContext* ctx_;
    BYTE* begin_ = nullptr;
    size_t size_ = 0;
    BYTE saved_[64];
};

// The context's printer name replaced for a scope.
class PrinterNameAs {
public:
    PrinterNameAs(SettingsContext* ctx, LPCWSTR name) : ctx_(ctx) {
        LPWSTR current = CmnGetPrinterName(ctx);
        lstrcpynW(saved_, current, STG_PRINTER_NAME_CCH);
        lstrcpynW(current, name, STG_PRINTER_NAME_CCH);
    }
    ~PrinterNameAs() { lstrcpynW(ctx_->state->printerName, saved_, STG_PRINTER_NAME_CCH); }
    PrinterNameAs(const PrinterNameAs&) = delete;
    PrinterNameAs& operator=(const PrinterNameAs&) = delete;

private:
    SettingsContext* ctx_;
    WCHAR saved_[STG_PRINTER_NAME_CCH];
};

// The active component: with switch 7 the newer one, else with switch 0 the older.
bool ActiveComponent(LPCWSTR* registryValue, LPCWSTR* file) {
    if (StgIsGlobalFeatureOn(7)) {
        *registryValue = u"POSKA_FLG";
        *file = u"VARIDAD.dll";
        return true;
    }
    if (StgIsGlobalFeatureOn(0)) {
        *registryValue = u"NEPTO_FLG";
        *file = u"DAVEZER.dll";
        return true;
    }
    return false;
}

BOOL ImportFrom(LPCWSTR path, SettingsContext* ctx) {
    BOOL result;
    {
        LockItemsKept locks(ctx);
        result = PrsLoadSettingsIni(ctx->printer, path, kImportFlags, ctx);
    }
    DmPutBidiFunc(ctx, IniInt(ctx, kBidiFunc, 0, path));
    return result;
}

}  // namespace

namespace prs {

bool OrbekPath(SettingsContext* ctx, LPWSTR path) {
    path[0] = 0;
    CmnBuildSettingsPath(path, CMN_PATH_CCH, u"Orbek.ini", ctx);
    return path[0] != 0 && CmnGetPrinterName(ctx) != nullptr;
}

}  // namespace prs

// ---- Printer data ----

BOOL BidReadBidiFlag(HANDLE printer, DWORD* value, SettingsContext*) {
    return ReadDword(printer, kBidiFlag, value) ? TRUE : FALSE;
}

BOOL BidPrinterFlagOn(HANDLE printer, SettingsContext* ctx) {
    DWORD value = 0;
    return BidReadBidiFlag(printer, &value, ctx) && (value & 1) ? TRUE : FALSE;
}

BOOL BidWriteBidiFlag(HANDLE printer, DWORD value, SettingsContext*) {
    return WriteDword(printer, kBidiFlag, value) ? TRUE : FALSE;
}

BOOL BidWriteBidiFunc(HANDLE printer, DWORD value, SettingsContext*) {
    BYTE byte = BYTE(value);
    return CmnSetPrinterDataBinary(printer, &byte, 1, kBidiFunc);
}

BOOL BidHasPrinterFlag(SettingsContext* ctx) {
    if (!ctx) return FALSE;
    DWORD value = 0;
    return BidReadBidiFlag(ctx->printer, &value, ctx) && BidWriteBidiFlag(ctx->printer, value, ctx) ? TRUE : FALSE;
}

BOOL BidReadRemoteConnection(HANDLE printer, DWORD* value, SettingsContext*) {
    return ReadDword(printer, u"NeptoConnection", value) ? TRUE : FALSE;
}

// ---- Orbek.ini ----

BOOL BidIniHasFlag(SettingsContext* ctx) {
    WCHAR path[CMN_PATH_CCH];
    if (!ctx || !prs::OrbekPath(ctx, path)) return FALSE;
    return IniInt(ctx, kBidiFlag, kFlagAbsent, path) != kFlagAbsent ? TRUE : FALSE;
}

BOOL BidIniFlagOn(SettingsContext* ctx) {
    WCHAR path[CMN_PATH_CCH];
    if (!ctx || !prs::OrbekPath(ctx, path)) return FALSE;
    return IniInt(ctx, kBidiFlag, 0, path) != 0 ? TRUE : FALSE;
}

BOOL BidWriteIniBidiFlag(SettingsContext* ctx, BOOL on) {
    return ctx && WriteIniNumber(ctx, kBidiFlag, on ? 1 : 0) ? TRUE : FALSE;
}

BOOL BidWriteIniBidiFunc(SettingsContext* ctx, DWORD value) {
    return ctx && WriteIniNumber(ctx, kBidiFunc, BYTE(value)) ? TRUE : FALSE;
}

BOOL DevWriteIniBidiExFlag(SettingsContext* ctx, BOOL on) {
    return ctx && WriteIniNumber(ctx, kBidiExFlag, on ? 1 : 0) ? TRUE : FALSE;
}

BOOL BidReadIniBidiFunc(SettingsContext* ctx) {
    WCHAR path[CMN_PATH_CCH];
    if (!ctx || !prs::OrbekPath(ctx, path)) return FALSE;
    DmPutBidiFunc(ctx, IniInt(ctx, kBidiFunc, 0, path));
    return TRUE;
}

BOOL BidImportIniSettings(SettingsContext* ctx) {
    WCHAR path[CMN_PATH_CCH];
    if (!ctx || !ctx->state || !prs::OrbekPath(ctx, path)) return FALSE;
    return ImportFrom(path, ctx);
}

BOOL BidImportIniSettingsFrom(LPCWSTR path, SettingsContext* ctx) {
    if (!ctx || !ctx->state || !path || !CmnGetPrinterName(ctx)) return FALSE;
    return ImportFrom(path, ctx);
}

BOOL BidSaveIniSettings(SettingsContext* ctx) {
    WCHAR path[CMN_PATH_CCH];
    if (!ctx || !ctx->state || !prs::OrbekPath(ctx, path)) return FALSE;
    BOOL result = PrsSaveSettingsIni(ctx->printer, path, kImportFlags, ctx);
    WriteIniNumber(ctx, kBidiFlag, 1);
    WriteIniNumber(ctx, kBidiFunc, BYTE(DmGetBidiFunc(ctx)));
    WriteIniNumber(ctx, kBidiExFlag, 1);
    return result;
}

BOOL BidDeleteIniSection(SettingsContext* ctx) {
    WCHAR path[CMN_PATH_CCH];
    if (!ctx || !prs::OrbekPath(ctx, path)) return FALSE;
    CmnIniWriteString(CmnGetPrinterName(ctx), nullptr, nullptr, path);
    return TRUE;
}

// ---- Served printers ----

BOOL BidRemoteComponentPresent(SettingsContext* ctx) {
    LPCWSTR registryValue = nullptr, file = nullptr;
    if (!ActiveComponent(&registryValue, &file)) return FALSE;
    DWORD on = 0;
    if (!CmnRegReadHklm(kRemoteKey, registryValue, &on, sizeof on) || on != 1) return FALSE;
    WCHAR path[CMN_PATH_CCH];
    return BidGetRemoteComponentPath(path, CMN_PATH_CCH, ctx)[0] && CmnFileExists(path) ? TRUE : FALSE;
}

LPWSTR BidGetRemoteComponentPath(LPWSTR buffer, DWORD capacity, SettingsContext*) {
    if (!buffer || capacity == 0) return buffer;
    buffer[0] = 0;
    LPCWSTR registryValue = nullptr, file = nullptr;
    if (!ActiveComponent(&registryValue, &file)) return buffer;
    return CmnBuildSystemPath(buffer, capacity, file);
}

int BidRemoteLinkState(SettingsContext* ctx) {
    if (!ctx || !CmnIsTerminalServer(ctx->printer) || !BidRemoteComponentPresent(ctx)) return 0;
    DWORD connection = 0;
    return BidReadRemoteConnection(ctx->printer, &connection, ctx) && connection == 1 ? 1 : 2;
}

BOOL PrsFetchServerPrinterData(HANDLE printer, LPCWSTR valueName, DWORD* type, BYTE* dst, DWORD expected,
                               DWORD* size, DWORD registryType, RemoteConfigLink* link) {
    if (!link || !valueName || !dst || !link->TolGetPrinterDataSize || !link->TolGetPrinterData) return FALSE;
    CmnWideToAnsi(link->keyName, u"PrinterDriverData", kAnsiNameBytes);
    CmnWideToAnsi(link->valueName, valueName, kAnsiNameBytes);
    DWORD served = 0;
    if (link->TolGetPrinterDataSize(link->connection, link->serverType, link->serverPrinterA, link->keyName,
                                    link->valueName, &served) != 0 ||
        served != expected || served == 0) {
        return FALSE;
    }
    BYTE* buffer = static_cast<BYTE*>(StgAllocZero(served));
    if (!buffer) return FALSE;
    BOOL fetched = FALSE;
    if (link->TolGetPrinterData(link->connection, link->serverType, link->serverPrinterA, link->keyName,
                                link->valueName, served, buffer) == 0) {
        // The local printer data keeps the server's value for the next load.
        CmnSetPrinterDataTyped(printer, buffer, served, registryType, valueName);
        if (type) *type = registryType;
        if (size) *size = served;
        std::memcpy(dst, buffer, served);
        fetched = TRUE;
    }
    StgFree(buffer);
    return fetched;
}

BOOL BidAdoptServerIniSection(LPCWSTR path, RemoteConfigLink* link, SettingsContext* ctx) {
    if (!path || !link || !ctx || !ctx->state || !CmnGetPrinterName(ctx)) return FALSE;
    WCHAR server[STG_PRINTER_NAME_CCH];
    lstrcpynW(server, link->serverPrinterW, STG_PRINTER_NAME_CCH);
    if (int(CmnIniGetInt(server, kBidiFlag, kFlagAbsent, path)) == kFlagAbsent) {
        BidDeleteIniSection(ctx);
        return TRUE;
    }
    {
        PrinterNameAs as(ctx, server);
        BidImportIniSettingsFrom(path, ctx);
    }
    BidSaveIniSettings(ctx);
    WriteDword(ctx->printer, kPresetRefresh, 1);
    CmnIniWriteString(CmnGetPrinterName(ctx), kPresetRefresh, u"1", CmnGetSettingsIniPath(ctx));
    return TRUE;
}
