// Settings files loaded into a context and saved from it: the section a file keeps
// its settings under, the settling of the context after a plain load, and the
// custom media types that a file stores as the plain media type.
#include "common/persist/jc_bridge.h"
#include "common/persist/persist.h"
#include "data/item_ids.h"

namespace {

constexpr int kUserInfoCount = 16;
constexpr DWORD kSettlingRefresh = 0x10000008u;
constexpr DWORD kDmIcmMethod = 0x00800000u;
constexpr DWORD kDmIcmIntent = 0x01000000u;
constexpr DWORD kDmMediaType = 0x02000000u;

// The media items that a settings file holds as the plain media type (1) while they
// name a custom medium.
constexpr WORD kMediaItems[] = {29, 54, 404, 405, 406, 407, 409};
constexpr int kMediaSlots = int(sizeof kMediaItems / sizeof kMediaItems[0]);
constexpr DWORD kFirstCustomMedia = 1025;
constexpr DWORD kLastCustomMedia = 1040;
constexpr DWORD kPlainMedia = 1;

bool IsPlain(DWORD flags, DWORD direction) { return (flags & ~PRS_QUIET) == direction; }

// The context's printer name for the length of a load or save, put back on every path.
class PrinterNameScope {
public:
    explicit PrinterNameScope(SettingsContext* ctx) : ctx_(ctx) {
        LPCWSTR name = CmnGetPrinterName(ctx);
        lstrcpynW(saved_, name ? name : u"", STG_PRINTER_NAME_CCH);
    }
    ~PrinterNameScope() { Restore(); }
    PrinterNameScope(const PrinterNameScope&) = delete;
    PrinterNameScope& operator=(const PrinterNameScope&) = delete;

    // The section name in place of the printer's name; false (nothing changed) without one.
    bool Use(LPCWSTR name) {
        if (!name || !name[0]) return false;
        lstrcpynW(ctx_->state->printerName, name, STG_PRINTER_NAME_CCH);
        return true;
    }
    void Restore() { lstrcpynW(ctx_->state->printerName, saved_, STG_PRINTER_NAME_CCH); }
    LPCWSTR Saved() const { return saved_; }

private:
    SettingsContext* ctx_;
    WCHAR saved_[STG_PRINTER_NAME_CCH];
};

// The custom media types replaced by the plain media type for a save.
struct MediaSlot {
    DWORD savedValue;
    DWORD substituted;
    DWORD item;
    DWORD substitute;
};

MediaSlot* SubstituteCustomMedia(SettingsContext* ctx) {
    auto* table = static_cast<MediaSlot*>(StgAllocZero(uint32_t(sizeof(MediaSlot) * kMediaSlots)));
    if (!table) return nullptr;
    for (int i = 0; i < kMediaSlots; ++i) {
        MediaSlot& slot = table[i];
        slot.item = kMediaItems[i];
        slot.substitute = kPlainMedia;
        ItemDescriptor* item = StgFindItem(ctx, WORD(slot.item));
        DWORD value = item ? DWORD(StgReadItem(ctx, item)) : 0;
        if (value < kFirstCustomMedia || value > kLastCustomMedia) continue;
        slot.savedValue = value;
        slot.substituted = 1;
        StgWriteItem(ctx, item, slot.substitute);
    }
    return table;
}

void RestoreCustomMedia(SettingsContext* ctx, MediaSlot* table) {
    for (int i = 0; table && i < kMediaSlots; ++i) {
        ItemDescriptor* item = table[i].substituted ? StgFindItem(ctx, WORD(table[i].item)) : nullptr;
        if (item) StgWriteItem(ctx, item, table[i].savedValue);
    }
    StgFree(table);
}

// The user-list values that a plain or preset save writes with the settings: the
// selected user sizes, stamp and quality list. The lists are found under the
// printer's own name, not under the section the file is written to.
void ApplyUserLists(SettingsContext* ctx, LPCWSTR printerName) {
    PrinterNameScope name(ctx);
    name.Use(printerName);
    int paperSlot = StgGetPaperUserSlot(ctx);
    if (paperSlot >= 0) PrsLoadFreeSize2(ctx, paperSlot);
    int outputSlot = StgGetOutPaperUserSlot(ctx);
    if (outputSlot >= 0) PrsLoadFreeSize(ctx, outputSlot);
    LONG stamp = StgGetWatermarkId(ctx);
    if (stamp >= 0) PrsApplyStamp(ctx, int(stamp));
    LONG quality = StgGetUserMacroIndex(ctx);
    if (quality >= 0) PrsApplyQualityListByIndex(ctx, int(quality));
    StgEnsureModulesLoaded(ctx);
    DmSyncDevmodeAndItems(DmGetContextDevmode(ctx), ctx, 2);
}

BOOL SaveWorker(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx, LPCWSTR printerName) {
    CmnGlobalMutexHold hold(ctx);
    flags |= PRS_WRITE;
    SettingsBuffer* copy = nullptr;
    if ((flags & ~(PRS_WRITE | PRS_PRESET | PRS_QUIET)) == 0) {
        copy = static_cast<SettingsBuffer*>(StgAllocZero(sizeof(SettingsBuffer)));
        if (!copy) return FALSE;
        *copy = *ctx->buffer;
        ApplyUserLists(ctx, printerName);
    }
    BOOL items = PrsTransferItemsIni(printer, path, flags, ctx);
    // The status of the item section stands; a failed option rewrite brings its own.
    BOOL options = items ? PrsTransferOptionItems(path, flags, ctx, STG_FIRST_OPTION_ID, STG_LAST_OPTION_ID) : FALSE;
    if (copy) {
        *ctx->buffer = *copy;
        StgFree(copy);
    }
    return items && options;
}

// Items that a plain load keeps aside and puts back.
struct Remembered {
    DWORD osKind;
    uint64_t userInfo[kUserInfoCount];
};

void Remember(SettingsContext* ctx, Remembered* kept) {
    kept->osKind = DWORD(StgGetItemValue(ctx, QDV_qdmOSKind, nullptr));
    for (int i = 0; i < kUserInfoCount; ++i) kept->userInfo[i] = StgGetItemValue(ctx, WORD(QDV_wdmSpecial1 + i), nullptr);
}

void SetDmFields(SettingsContext* ctx, DWORD set, DWORD clear) {
    DWORD fields = DWORD(StgGetItemValue(ctx, QDV_dmFields, nullptr));
    StgSetItemValue(ctx, QDV_dmFields, (fields & ~clear) | set);
}

// The consistency of the context after a plain load: what the file may not change
// comes back, the user lists follow the file's choices, and the settings are refreshed.
void Settle(SettingsContext* ctx, const Remembered& kept) {
    for (int i = 0; i < kUserInfoCount; ++i) StgSetItemValue(ctx, WORD(QDV_wdmSpecial1 + i), kept.userInfo[i]);

    int outputSlot = StgGetOutPaperUserSlot(ctx);
    if (outputSlot >= 0) {
        PrsSaveFreeSize(ctx, outputSlot);
        PrsItemsToFreeSizeSlot(ctx, outputSlot);
    }
    int paperSlot = StgGetPaperUserSlot(ctx);
    if (paperSlot >= 0) {
        PrsItemsToFreeSizeSlot2(ctx, paperSlot);
        PrsFreeSizeSlotToItems(ctx, paperSlot);
        PrsSaveFreeSize(ctx, paperSlot);
    }

    LONG stamp = StgGetWatermarkId(ctx);
    if (stamp >= 0) {
        int count = PrsGetStampCount(ctx);
        if (stamp >= count) {
            stamp = count;
            StgSetItemValue(ctx, QDV_qdmWmID, uint64_t(stamp));
        }
        PrsSaveStamp(ctx, int(stamp));
    }

    // A file written on a system without colour management or media-type fields.
    if (kept.osKind == 0 || kept.osKind == 1) {
        StgSetItemValue(ctx, QDV_dmICMMethod, 1);
        StgSetItemValue(ctx, QDV_dmICMIntent, 1);
        SetDmFields(ctx, 0, kDmIcmMethod | kDmIcmIntent);
        StgSetItemValue(ctx, QDV_qdmColorMatching, 0);
        StgSetItemValue(ctx, QDV_qdmICMType, MdlGetNodeDefault(QDV_qdmICMType, ctx));
        StgSetItemValue(ctx, QDV_qdmICMIntent, MdlGetNodeDefault(QDV_qdmICMIntent, ctx));
    }
    if (kept.osKind == 1 || kept.osKind == 2) SetDmFields(ctx, 0, kDmMediaType);
    if (kept.osKind == 0 || kept.osKind == 3) SetDmFields(ctx, kDmMediaType, 0);
    StgSetItemValue(ctx, QDV_qdmOSKind, kept.osKind);

    LONG quality = StgGetUserMacroIndex(ctx);
    if (quality >= 0) PrsSaveQualityListByIndex(ctx, int(quality));

    StgSetItemValue(ctx, QDV_qdmPresetNo, 255);
    bool uiMode = StgGetItemValue(ctx, QDV_qdmUIModeChange, nullptr) == 1;
    if (uiMode) StgSetItemValue(ctx, QDV_qdmUIModeChange, 0);
    StgApplyLocaleDefaults(ctx);
    switch (CmnGetFlavour()) {
        case CMN_FLAVOUR_UI:
            JcOpenSession(ctx);
            JcSendJobCommandsIfEnabled(ctx, JC_MASK_USER_CODE);
            JcSendExtendedCommandsIfEnabled(ctx, JC_MASK_JOB_SETTINGS);
            JcCloseSession(ctx);
            CmnApplyUiDevmode(ctx, nullptr, kSettlingRefresh);
            break;
        case CMN_FLAVOUR_RENDER:
            GrMergeDevmodeIntoContext(ctx, nullptr, kSettlingRefresh);
            break;
        default: {
            bool adjust = StgGetItemValue(ctx, QDV_qdmAdjustMode, nullptr) == 1;
            if (adjust) StgSetItemValue(ctx, QDV_qdmAdjustMode, 0);
            StgRefreshSettings(ctx, nullptr, kSettlingRefresh);
            if (adjust) StgSetItemValue(ctx, QDV_qdmAdjustMode, 1);
            break;
        }
    }
    StgNotifyCode11(ctx);
    if (uiMode) StgSetItemValue(ctx, QDV_qdmUIModeChange, 1);
}

}  // namespace

BOOL PrsLoadSettingsIni(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->buffer) return FALSE;
    flags |= PRS_READ;
    bool plain = IsPlain(flags, PRS_READ);
    CmnGlobalMutexHold hold(ctx);
    PrinterNameScope name(ctx);

    // A file saved by a plain save keeps its settings under the driver's name.
    if ((plain || (flags & PRS_PRESET_ON_WRITE)) && path && path[0] && path[1] == u':') {
        WCHAR section[STG_PRINTER_NAME_CCH] = {};
        LPCWSTR driver = CmnGetDriverName(ctx);
        if (driver && driver[0]) {
            lstrcpynW(section, driver, STG_PRINTER_NAME_CCH);
            CmnCleanSectionName(section);
            WCHAR version[16] = {};
            CmnIniGetString(section, u"QstVersion", u"*", version, 16, path);
            if (lstrcmpW(version, u"*") != 0) name.Use(driver);
        }
    }
    Remembered kept{};
    if (plain) Remember(ctx, &kept);

    BOOL result = PrsTransferItemsIni(printer, path, flags, ctx);
    LONG status = StgGetLastStatus(ctx);
    // Nothing more is read from a file that was refused.
    if (status == PRS_STATUS_DONE && !PrsTransferOptionItems(path, flags, ctx, STG_FIRST_OPTION_ID, STG_LAST_OPTION_ID)) {
        result = FALSE;
    }
    if (status == PRS_STATUS_HEADER && (flags & PRS_QUALITY)) {
        // A quality file of another model takes its rules from the driver's own copy,
        // but only a file of this printer's settings folders is rewritten: the path
        // may come from a shared settings INI and point anywhere.
        WCHAR driverCopy[CMN_PATH_CCH] = {};
        if (PrsIsListPathAllowed(ctx, path) && CmnGetQsqPathInDriverDir(driverCopy, path, CMN_PATH_CCH, ctx) &&
            driverCopy[0]) {
            CmnCopyRuleSections(path, driverCopy, PRS_QUALITY, ctx);
        }
        result = TRUE;
    }
    name.Restore();
    if (plain && status == PRS_STATUS_DONE) Settle(ctx, kept);
    StgSetLastStatus(ctx, status);
    return result;
}

BOOL PrsSaveSettingsIni(HANDLE printer, LPCWSTR path, DWORD flags, SettingsContext* ctx) {
    if (!ctx || !ctx->state || !ctx->buffer) return FALSE;
    MediaSlot* media = nullptr;
    if (PrsIsCustomMediaInForce(ctx) && (flags == 0 || (flags & PRS_SAVE_LANGUAGE)) &&
        StgGetItemValue(ctx, QDV_qdmHidden2Func21, nullptr) == 0) {
        media = SubstituteCustomMedia(ctx);
        if (!media) return FALSE;
    }
    BOOL result = FALSE;
    {
        PrinterNameScope name(ctx);
        if (flags & PRS_SAVE_LANGUAGE) {
            if (name.Use(StgCopyLanguageCode(ctx)))
                result = SaveWorker(printer, path, flags & ~PRS_SAVE_LANGUAGE, ctx, name.Saved());
        } else if ((flags & ~(PRS_WRITE | PRS_QUIET)) == 0) {
            if (name.Use(CmnGetDriverName(ctx))) result = SaveWorker(printer, path, flags, ctx, name.Saved());
        } else {
            result = SaveWorker(printer, path, flags, ctx, name.Saved());
        }
    }
    RestoreCustomMedia(ctx, media);
    return result;
}
