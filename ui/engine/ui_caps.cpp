// Device capabilities. Lists of papers, bins, resolutions and loaded papers come
// from a settings context with the caller's DEVMODE merged; fixed answers from the
// module's template model record; duplex, colour and N-up from printer data and the
// printer's stored DEVMODE.
#include "ui/engine/ui_caps.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/modeldata/modeldata.h"
#include "common/persist/persist.h"
#include "common/settings/stg_rules.h"
#include "common/settings/stg_ui_strings.h"
#include "data/item_ids.h"
#include "ui/engine/ui_apply.h"
#include "ui/setup/inst_install.h"
#include "ui/setup/inst_printer_data.h"
#include "ui/setup/jc_session.h"
#include "ui/setup/ui_build.h"

namespace {

constexpr DWORD kError = GDI_ERROR;
constexpr WORD kLastIndex = DC_NUP;
constexpr int kTraySlots = 32;
constexpr int kPaperNameCch = 64;
constexpr int kBinNameCch = 24;
constexpr int kPersonalityCch = 32;
constexpr char16_t kPersonality[] = u"VDLX";
constexpr char16_t kPrintRateKey[] = u"PPM";

// Lock bits of the default lock byte (item 10418) and the colour lock byte (10426).
constexpr BYTE kLockNupKind = 0x08;
constexpr BYTE kLockNupKindAll = 0x10;
constexpr BYTE kLockDuplex = 0x20;
constexpr BYTE kLockColor = 0x01;
constexpr BYTE kColorMachine = 0x01;

// The N-up values and the stored N-up kind (item 91) under which each stays
// offered while the N-up kind is locked; code 0 is always offered.
struct NupRow {
    DWORD value;
    BYTE lockCode;
};
constexpr NupRow kNupRows[] = {{1, 0}, {2, 1}, {4, 2}, {9, 3}, {16, 4}};

const ModelRecord& Record() { return *TblModelRecord(); }

SettingsContext* Template() { return const_cast<SettingsContext*>(StgGetTemplateContext()); }

// A context offered to the cache when the answer is given.
class ContextHold {
public:
    explicit ContextHold(SettingsContext* ctx) : ctx_(ctx) {}
    ~ContextHold() {
        if (ctx_) UiReleaseSettingsContext(ctx_, STG_RELEASE_CACHE_DEVCAPS);
    }
    ContextHold(const ContextHold&) = delete;
    ContextHold& operator=(const ContextHold&) = delete;
    SettingsContext* get() const { return ctx_; }

private:
    SettingsContext* ctx_;
};

BYTE LockByte(HANDLE printer, WORD itemId) {
    BYTE bits = 0;
    if (!InstReadLockInfoBits(printer, &bits, itemId)) return 0;
    return bits;
}

bool LocksOn() { return StgIsFeatureOn(nullptr, STG_FEATURE_ADMIN_LOCKS, 0) != FALSE; }

// Printer data of the duplex option (item 10014, under the name the item is kept by).
DWORD DuplexAnswer(HANDLE printer) {
    const ItemDescriptor* item = StgFindItem(Template(), QDV_qdmSourceOptionTypeDuplex);
    BYTE value[4] = {};
    if (!item || !item->iniKey || !CmnGetPrinterData(printer, value, sizeof value, item->iniKey)) return kError;
    if (value[0] | value[1] | value[2] | value[3]) return 1;
    return LocksOn() && (LockByte(printer, QDV_qdmLock000InfoBitDefault) & kLockDuplex) ? 1 : 0;
}

DWORD ColorAnswer(HANDLE printer) {
    BYTE stored[STG_DEVMODE_SIZE] = {};
    if (!UiGetStoredDevmode(printer, stored)) return kError;
    BYTE lock = LockByte(printer, QDV_qdmLock001InfoBitColor);
    if (!(DmGetColorFlags(stored) & kColorMachine)) return 0;
    if (LocksOn() && (lock & kLockColor) && DmGetColor(stored) == DMCOLOR_MONOCHROME) return 0;
    return 1;
}

// All five N-up values, or while the N-up kind is locked those that the stored N-up
// kind allows (none without a stored DEVMODE). The count is the number written, with
// or without an output.
DWORD NupAnswer(HANDLE printer, DWORD* values) {
    BYTE lock = LockByte(printer, QDV_qdmLock000InfoBitDefault);
    bool locked = LocksOn() && (lock & kLockNupKind) && !(lock & kLockNupKindAll);
    BYTE kind = 0;
    if (locked) {
        BYTE stored[STG_DEVMODE_SIZE] = {};
        if (!UiGetStoredDevmode(printer, stored)) return 0;
        kind = DmGetNupKind(stored);
    }
    DWORD n = 0;
    for (const NupRow& row : kNupRows) {
        if (locked && row.lockCode != 0 && row.lockCode != kind) continue;
        if (values) values[n] = row.value;
        ++n;
    }
    return n;
}

DWORD PrintRate(HANDLE printer) {
    WCHAR path[CMN_PATH_CCH] = {};
    WCHAR section[CMN_PATH_CCH] = {};
    UiGetModelIniPath(printer, path, CMN_PATH_CCH);
    UiGetDriverNameSection(printer, section, CMN_PATH_CCH);
    return CmnIniGetInt(section, kPrintRateKey, 0, path);
}

DWORD Personality(LPWSTR output) {
    if (output) {
        std::memset(output, 0, kPersonalityCch * sizeof(WCHAR));
        std::memcpy(output, kPersonality, sizeof kPersonality - sizeof(WCHAR));
    }
    return 1;
}

// The name of a loaded paper into a zeroed slot: a user paper size by the name of its
// user-size slot, any other paper by the resource string of its value code.
void LoadedPaperName(SettingsContext* ctx, WORD paper, WORD valueCode, LPWSTR slot, bool* freeSizesLoaded) {
    std::memset(slot, 0, kPaperNameCch * sizeof(WCHAR));
    if (!PrsIsFreeSizePaper(paper)) {
        StgLoadUiString(ctx, valueCode, slot, kPaperNameCch, 1);
        return;
    }
    if (!*freeSizesLoaded) {
        PrsLoadAllFreeSizes(ctx);
        *freeSizesLoaded = true;
    }
    const FreeSizeSlot* size = PrsGetFreeSizeSlot(ctx, PrsPaperToFreeSizeSlot(paper, ctx));
    // The name may fill its field without a terminator; the slot keeps one.
    if (size)
        CmnAnsiToWideN(slot, kPaperNameCch, size->displayName,
                       int(strnlen(size->displayName, sizeof size->displayName)));
}

// The papers loaded in the present trays, each paper once, in tray order.
DWORD MediaReady(SettingsContext* ctx, LPWSTR names) {
    WORD papers[kTraySlots];
    WORD codes[kTraySlots];
    int n = 0;
    for (int slot = 0; slot < kTraySlots; ++slot) {
        const WORD present = WORD(StgGetItemValue(ctx, WORD(QDV_qdmTrayField0 + slot), nullptr));
        const WORD paper = WORD(StgGetItemValue(ctx, WORD(QDV_qdmTray1Paper + slot), nullptr));
        if (!present || !paper || std::find(papers, papers + n, paper) != papers + n) continue;
        papers[n] = paper;
        // The tray's paper item stores a paper id without a value map of its own: the
        // paper's string is the value code of that id as the paper size keeps it.
        codes[n] = WORD(StgStoredToValueCode(ctx, StgFindItem(ctx, QDV_dmPaperSize), paper));
        ++n;
    }
    if (names) {
        bool freeSizesLoaded = false;
        for (int i = 0; i < n; ++i)
            LoadedPaperName(ctx, papers[i], codes[i], names + ptrdiff_t(i) * kPaperNameCch, &freeSizesLoaded);
    }
    return DWORD(n);
}

// A count of a list query (-1 stays -1).
DWORD Count(int n) { return n < 0 ? kError : DWORD(n); }

DWORD Fields(SettingsContext* ctx) {
    DWORD fields = 0;
    std::memcpy(&fields, DmGetContextDevmode(ctx) + offsetof(DEVMODEW, dmFields), sizeof fields);
    return fields;
}

DWORD AnswerFromContext(SettingsContext* ctx, WORD index, PVOID output) {
    switch (index) {
        case DC_FIELDS: return Fields(ctx);
        case DC_PAPERS: return Count(MdlGetPaperIds(ctx, static_cast<WORD*>(output), QDV_dmPaperSize));
        case DC_PAPERSIZE: return Count(MdlGetPaperSizes(ctx, static_cast<LONG*>(output), QDV_dmPaperSize));
        case DC_BINS: return Count(MdlGetBinIds(ctx, static_cast<WORD*>(output), QDV_dmDefaultSource));
        case DC_BINNAMES:
            return Count(MdlGetBinNames(ctx, static_cast<LPWSTR>(output), kBinNameCch, QDV_dmDefaultSource));
        case DC_ENUMRESOLUTIONS: return Count(MdlEnumResolutions(ctx, static_cast<LONG*>(output), 0));
        case DC_TRUETYPE:
            return StgGetItemValue(ctx, QDV_qdmFrontFunc, nullptr) & 1 ? DCTT_BITMAP | DCTT_SUBDEV : DCTT_BITMAP;
        case DC_PAPERNAMES:
            return Count(MdlGetPaperNames(ctx, static_cast<LPWSTR>(output), kPaperNameCch, QDV_dmPaperSize));
        case DC_COLLATE: return StgIsSortSelectable(ctx) ? 1 : 0;
        case DC_MEDIAREADY: return MediaReady(ctx, static_cast<LPWSTR>(output));
        case DC_STAPLE: return MdlHasVisibleCommandValue(ctx, QDV_qdmStapleType) ? 1 : 0;
        default: return kError;
    }
}

}  // namespace

int UiGetStoredDevmode(HANDLE printer, BYTE* buffer) {
    if (!buffer) return 0;
    CmnGlobalBlock info(StgGetPrinterInfo(printer, 2));
    const auto* pi = info.As<PRINTER_INFO_2W>();
    if (!pi || !pi->pDevMode) return 0;
    const DEVMODEW* dm = pi->pDevMode;
    size_t size = size_t(dm->dmSize) + dm->dmDriverExtra;
    if (size > STG_DEVMODE_SIZE) size = STG_DEVMODE_SIZE;
    std::memcpy(buffer, dm, size);
    return 1;
}

DWORD UiCapabilityFromContext(HANDLE printer, WORD index, PVOID output, const DEVMODEW* devmode) {
    CmnGlobalBlock info(StgGetPrinterInfo(printer, 2));
    if (!info.As<PRINTER_INFO_2W>() || InstUpdateInstallState(printer, 0, info.As<PRINTER_INFO_2W>()) != 1)
        return kError;
    ContextHold ctx(UiCreateSettingsContextWithInfo(printer, printer, 0, STG_MODE_DEVCAPS, info.As<PRINTER_INFO_2W>()));
    if (!ctx.get()) return kError;
    if (index != DC_TRUETYPE && index != DC_DATATYPE_PRODUCED &&
        !UiApplyDevmode(ctx.get(), devmode, UI_APPLY_CAPABILITIES | DM_IN_BUFFER))
        return kError;
    return AnswerFromContext(ctx.get(), index, output);
}

DWORD UiDeviceCapabilities(HANDLE printer, LPWSTR, DWORD index, PVOID output, PDEVMODEW devmode) {
    const WORD capability = WORD(index & 0xffff);
    if (capability == 0 || capability > kLastIndex) return kError;
    switch (capability) {
        case DC_MINEXTENT:
        case DC_MAXEXTENT: return MdlGetPaperExtent(Template(), nullptr, capability);
        case DC_DUPLEX: return DuplexAnswer(printer);
        case DC_SIZE: return DmGetPublicSize();
        case DC_EXTRA: return DmGetDevmodeSize() - DmGetPublicSize();
        case DC_VERSION: return DWORD(Record().specVersion);
        case DC_DRIVER: return DWORD(Record().driverVersion);
        case DC_FILEDEPENDENCIES: return 0;
        case DC_ORIENTATION: return DWORD(MdlGetLandscapeAngle(Template()));
        case DC_COPIES: return DWORD(Record().maxCopies);
        case DC_BINADJUST:
        case DC_EMF_COMPLIANT:
        case DC_DATATYPE_PRODUCED:
        case DC_MANUFACTURER:
        case DC_MODEL:
        case DC_PRINTERMEM: return kError;
        case DC_PERSONALITY: return Personality(static_cast<LPWSTR>(output));
        case DC_PRINTRATE:
        case DC_PRINTRATEPPM: return PrintRate(printer);
        case DC_PRINTRATEUNIT: return PRINTRATEUNIT_PPM;
        case DC_COLORDEVICE: return ColorAnswer(printer);
        case DC_NUP: return NupAnswer(printer, static_cast<DWORD*>(output));
        default: return UiCapabilityFromContext(printer, capability, output, devmode);
    }
}
