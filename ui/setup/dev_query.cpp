// The device query of the interface module and the bidirectional flags it keeps.
#include "common/persist/persist.h"
#include "ui/engine/ui_messages.h"
#include "ui/setup/inst_services.h"

namespace {

// "BidiExFlag": the device's stored defaults were applied to the document settings.
constexpr LPCWSTR kBidiExFlag = u"BidiExFlag";
// An INI value of 7 counts as absent.
constexpr int kIniAbsent = 7;
constexpr UINT kConnectFailedMessage = 7002;

// The printer's "BidiExFlag" in Orbek.ini: 0 or 1, or kIniAbsent.
int IniBidiExFlag(SettingsContext* ctx) {
    WCHAR path[CMN_PATH_CCH] = {};
    if (!CmnBuildSettingsPath(path, CMN_PATH_CCH, u"Orbek.ini", ctx) || !path[0]) return kIniAbsent;
    int value = int(CmnIniGetInt(CmnGetPrinterName(ctx), kBidiExFlag, kIniAbsent, path));
    return value == kIniAbsent ? kIniAbsent : (value == 1 ? 1 : 0);
}

bool PrinterBidiExFlagOn(SettingsContext* ctx) {
    BYTE bytes[4] = {};
    return CmnGetPrinterData(ctx->printer, bytes, sizeof bytes, kBidiExFlag) && (bytes[0] & 1);
}

}  // namespace

int DevRefreshBidiState(SettingsContext*, HWND) { return 1; }

int DevQueryDeviceWithWait(SettingsContext*, HWND) { return 1; }

void DevApplyStoredDeviceValues(SettingsContext*) {}

int DevIsBidiExFlagSet(SettingsContext* ctx) {
    if (!ctx) return 1;
    int ini = IniBidiExFlag(ctx);
    bool on = ini == kIniAbsent ? PrinterBidiExFlagOn(ctx) : ini == 1;
    if (on) return 1;
    return BidHasPrinterFlag(ctx) ? 0 : 1;
}

int DevSetBidiExFlag(SettingsContext* ctx) {
    if (!ctx) return 0;
    if (!StgIsServedPrinter(ctx) && IniBidiExFlag(ctx) != kIniAbsent) return DevWriteIniBidiExFlag(ctx, TRUE);
    return DevWriteBidiExFlag(ctx->printer, 1, ctx);
}

int DevWriteBidiExFlag(HANDLE printer, DWORD value, SettingsContext*) {
    BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    return CmnSetPrinterDataBinary(printer, bytes, sizeof bytes, kBidiExFlag) ? 1 : 0;
}

DWORD DevSendBidiEvent(SettingsContext*, HWND) { return 0; }

// The device could not be reached: the user is told so (message 7002).
void DevShowConnectWait(SettingsContext* ctx, HWND owner) {
    if (ctx) UiShowWarningBox(ctx, owner, kConnectFailedMessage, 0);
}
