// Where the user code comes from when job control does not give it, the user-code
// provider that this system leaves out, the device capability word in printer data and
// the staple answer of the device capabilities.
#include "ui/setup/jc_session.h"

#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/settings/stg_defaults.h"
#include "data/item_ids.h"

namespace {

// The printer-data user code: ANSI text of at most 9 bytes.
constexpr DWORD kUserCodeBytes = 9;

// A 1-byte printer-data value; a missing one reads as 0.
BYTE ReadByte(HANDLE printer, LPCWSTR name) {
    BYTE value = 0;
    if (!CmnGetPrinterData(printer, &value, 1, name)) value = 0;
    return value;
}

}  // namespace

int UcdReadLocalUserCode(SettingsContext* ctx) {
    if (!ctx || StgIsServedPrinter(ctx)) return 0;
    if (!ReadByte(ctx->printer, u"ServerUse")) return StgLoadUserCodeDefaults(ctx);
    StgSetItemValue(ctx, QDV_qdmLogCodeUse, ReadByte(ctx->printer, u"UserCodeUse"));
    // One byte more than the value may hold keeps the text terminated whatever is stored.
    char code[kUserCodeBytes + 1] = {};
    if (!CmnGetPrinterData(ctx->printer, code, kUserCodeBytes, u"UserCode")) std::memset(code, 0, sizeof code);
    WCHAR wide[kUserCodeBytes] = {};
    CmnAnsiToWide(wide, code, int(kUserCodeBytes));
    if (ItemDescriptor* item = StgFindItem(ctx, QDV_qdmLogCode)) StgWriteItemText(ctx, item, wide);
    return 1;
}

// The provider switch (StgConstFalse) is off in this build: the callers go on with the
// user code that the settings and the printer data hold.
int UcdRefreshProviderCode(SettingsContext*) { return 0; }

int UcdSaveUserCodeDefaults(SettingsContext*) { return 0; }

int DevWriteCapabilityWord(HANDLE printer, DWORD value, SettingsContext*) {
    return CmnSetPrinterDataTyped(printer, &value, sizeof value, REG_DWORD, u"QCapability") ? 1 : 0;
}

int MdlHasVisibleCommandValue(SettingsContext* ctx, WORD itemId) {
    int32_t count = 0;
    return MdlGetCommandValues(ctx, itemId, 0, nullptr, &count, 1) == 1 ? 1 : 0;
}
