// Default settings of a new context, the printer's stored DEVMODE, the private state
// bytes, the user-code defaults and the item fix-ups of the option queries.
#include <cstring>

#include "common/persist/persist.h"
#include "common/settings/settings_internal.h"
#include "data/item_ids.h"

namespace {

constexpr LONG kPresetOptionBase = 119;   // the model's preset options 119-134 are presets 0-15
constexpr WORD kFirstExtendedPosition = 723;
constexpr int kOneStepReply = 101;
constexpr int kCch = CMN_PATH_CCH;

// The heap-held font lists (item-class list 2) belong to the printer data, not to defaults.
bool IsFontListItem(WORD id) { return id >= 10004 && id <= 10009; }

bool InterfaceFlavour() { return CmnGetFlavour() == CMN_FLAVOUR_UI; }

// With the administrator's locks of the settings module, a locked item keeps its value.
bool KeepsLockedValue(SettingsContext* ctx, WORD id) {
    BOOL (*locked)(SettingsContext*) = nullptr;
    switch (id) {
        case 13: locked = CndIsTrayLocked; break;
        case 54: locked = CndIsMediaLocked; break;
        case 91: locked = CndIsNupKindLocked; break;
        case 58: locked = CndIsDuplexLocked; break;
        case 689: locked = CndIsPrintTypeLocked; break;
        case 10434: locked = CndIsResolutionLocked; break;
        case 15: locked = CndIsColorLocked; break;
        default: return false;
    }
    return CmnGetFlavour() == CMN_FLAVOUR_SETTINGS && StgIsFeatureOn(ctx, STG_FEATURE_ADMIN_LOCKS, 0) && locked(ctx);
}

void SetLanguageItems(SettingsContext* ctx, WORD language) {
    StgSetItemValue(ctx, QDV_qdmLanguageID, language);
    StgSetItemValue(ctx, QDV_qdmDspLanguageID, language);
}

void PutStateByte(BYTE* dm, DWORD offset, bool on) { dm[offset] = on ? 1 : 0; }

}  // namespace

void StgResetItemToDefault(SettingsContext* ctx, ItemDescriptor* item) {
    if (!ctx || !item) return;
    StgWriteValueCode(ctx, item, MdlGetNodeDefault(WORD(item->id), ctx));
}

void StgSetDriverNameItem(SettingsContext* ctx) {
    if (!ctx || !ctx->modelRecord) return;
    ItemDescriptor* item = StgFindItem(ctx, QDV_wdmDriverVersion);
    LPCWSTR text = ctx->modelRecord->modelFileVersion;
    if (item) StgWriteItemText(ctx, item, text ? text : u"");
}

void StgApplyItemDefaults(SettingsContext* ctx) { StgApplyItemDefaultsAs(ctx, InterfaceFlavour()); }

void StgApplyItemDefaultsAs(SettingsContext* ctx, BOOL interfaceBuild) {
    if (!ctx || !ctx->buffer || !ctx->itemTable) return;
    DmWritePrivateHeader(ctx->buffer->bytes, ctx);
    ItemTable* table = ctx->itemTable;
    for (int i = 0; i < table->count; ++i) {
        ItemDescriptor* item = &table->items[i];
        WORD id = WORD(item->id);
        if (id == QDV_qdmPresetNo) {
            // A model without a preset setting (default 0) would leave preset -119.
            LONG preset = LONG(MdlGetNodeDefault(id, ctx)) - kPresetOptionBase;
            StgWriteValueCode(ctx, item, uint64_t(preset));
            DmKeepOrClearPreset(ctx, preset);
            continue;
        }
        if (IsFontListItem(id) || (!interfaceBuild && KeepsLockedValue(ctx, id))) continue;
        StgSetItemFromStringId(ctx, id, MdlGetNodeDefault(id, ctx));
    }
    SetLanguageItems(ctx, interfaceBuild ? StgGetDriverHelpLanguageId(ctx) : StgGetResourceLanguageId(ctx));
    WCHAR face[kCch] = {};
    if (PrsGetDefaultFontName(ctx, face, kCch)) {
        if (ItemDescriptor* item = StgFindItem(ctx, QDV_qdmHFFontName)) StgWriteItemText(ctx, item, face);
        if (ItemDescriptor* item = StgFindItem(ctx, QDV_qdmCopyProtectFontName)) StgWriteItemText(ctx, item, face);
    }
    StgSetAuthCharsets(ctx, 3);
    StgLoadDriverId(ctx);
    StgSetItemToAnsiCharset(ctx, QDV_qdmCharSet);
}

void StgResetExtendedDefaults(SettingsContext* ctx) {
    if (!ctx || !ctx->itemTable) return;
    ItemTable* table = ctx->itemTable;
    for (int i = kFirstExtendedPosition; i < table->count; ++i) {
        ItemDescriptor* item = &table->items[i];
        if (STG_TYPE_BLOCK(item->typeWord) != IB_EXTENDED) continue;
        StgSetItemFromStringId(ctx, WORD(item->id), MdlGetNodeDefault(WORD(item->id), ctx));
    }
    StgSetDriverNameItem(ctx);
}

void DmInitPrivateState(SettingsContext* ctx) { DmInitPrivateStateAs(ctx, InterfaceFlavour()); }

void DmInitPrivateStateAs(SettingsContext* ctx, BOOL interfaceBuild) {
    BYTE* dm = DmGetContextDevmode(ctx);
    if (!dm) return;
    dm[1219] = 1;
    dm[1220] = CmnIsNt5OrLater() ? 2 : 1;
    PutStateByte(dm, 1233, CmnIsTerminalServer(ctx->printer));
    PutStateByte(dm, 1234, CmnIsAdminCtx(ctx));
    dm[1221] = 1;
    dm[1222] = dm[1223] = dm[1224] = 0;
    PutStateByte(dm, 1225, StgGetItemValue(ctx, QDV_qdmUIModeChange, nullptr) != 0);
    PutStateByte(dm, 1226, StgIsBidiEnabledPrinter(ctx));
    PutStateByte(dm, 1227, StgIsServedPrinter(ctx));
    PutStateByte(dm, 1228, StgGetItemValue(ctx, QDV_qdmLogCodeUse, nullptr) != 0);
    dm[1229] = dm[1230] = dm[1218] = dm[1231] = dm[1232] = 0;
    if (interfaceBuild) {
        PutStateByte(dm, 1230, CmnIsZavudoziRozInstalled(2, ctx));
        PutStateByte(dm, 1218, CmnIsZavudoziRozInstalled(8, ctx));
    }
}

void StgInitDefaultSettings(SettingsContext* ctx) {
    if (!ctx || !ctx->buffer) return;
    BYTE* dm = DmGetContextDevmode(ctx);
    StgApplyItemDefaults(ctx);
    StgSetDriverNameItem(ctx);
    DmValidatePublicFields(0, ctx);
    DmFinishDefaultSettings(dm, ctx);
    DmInitPrivateState(ctx);
    SetLanguageItems(ctx, StgGetResourceLanguageId(ctx));
}

namespace {

// The spooler's printer DEVMODE over the context's when it is current; whether it was.
bool CopyCurrentPrinterDevmode(SettingsContext* ctx) {
    BYTE* own = DmGetContextDevmode(ctx);
    if (!own) return false;
    auto* info = static_cast<PRINTER_INFO_2W*>(StgGetPrinterInfo(ctx->printer, 2));
    if (!info) return false;
    auto* block = reinterpret_cast<const BYTE*>(info);
    auto* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
    SIZE_T size = GlobalSize(info);
    const DWORD whole = DmGetDevmodeSize();
    bool copied = false;
    // The spooler's block is read only within its own size.
    if (dm && dm >= block && SIZE_T(dm - block) <= size && size - SIZE_T(dm - block) >= whole) {
        stg::DevmodeReader stored(dm);
        const WORD extra = stg::Get16(own + 70), pub = stg::Get16(own + 68), version = stg::Get16(own + 66);
        if (stored.PrivateSize() != 0 && stored.PublicSize() != 0 && stored.DriverVersion() != 0 &&
            stored.PrivateSize() == extra && stored.PublicSize() == pub && stored.DriverVersion() == version &&
            DmIsPrivateCurrent(dm, 0)) {
            std::memcpy(own, dm, whole);
            DmWriteBlockOffsets(own);
            copied = true;
        }
    }
    StgFree(info);
    return copied;
}

}  // namespace

void DmLoadPrinterDevmode(SettingsContext* ctx) { CopyCurrentPrinterDevmode(ctx); }

SettingsBuffer* StgBuildDefaultSettings(SettingsContext* ctx, int kind) {
    if (!ctx) return nullptr;
    auto* buffer = static_cast<SettingsBuffer*>(StgAllocZero(StgGetDriverDevmodeSize()));
    if (!buffer) return nullptr;
    SettingsBuffer* previous = ctx->buffer;
    ctx->buffer = buffer;
    // A stored DEVMODE holds the DEVMODE only: the printer's own items start from the
    // model's defaults too (printer data overrides them later), never from zeros.
    const bool defaulted = kind != 3 && CmnGetFlavour() != CMN_FLAVOUR_RENDER;
    if (defaulted) StgInitDefaultSettings(ctx);
    BOOL copied = FALSE;
    bool stored = false;
    if (kind != 3 && CmnLoadPrinterDevmode(ctx, &copied)) {
        stored = true;
        DmWriteBlockOffsets(buffer->bytes);
        if (CmnGetFlavour() != CMN_FLAVOUR_RENDER) StgResetExtendedDefaults(ctx);
        if (kind == 1) DmRefreshItemsFromDevmode(buffer->bytes, ctx, 1);
    } else {
        // Defaults are made from a zeroed buffer. Those made above stand unless the
        // stored DEVMODE was copied over them before it failed the checks.
        if (copied || !defaulted) {
            std::memset(buffer->bytes, 0, StgGetDriverDevmodeSize());
            StgInitDefaultSettings(ctx);
        }
        stored = CopyCurrentPrinterDevmode(ctx);
    }
    // A stored DEVMODE (the printer's or the user's own) comes from outside: its public
    // fields are judged before anyone reads them, as a caller's DEVMODE is.
    if (stored) DmJudgeStoredPublicFields(ctx);
    ctx->buffer = previous;
    // Defaults are no change of the user's: a new context starts without change marks.
    if (ctx->itemTable)
        for (int i = 0; i < ctx->itemTable->count; ++i) ctx->itemTable->items[i].stateBits &= ~uint64_t(3);
    return buffer;
}

// ---- User-code defaults ----

int StgLoadUserCodeDefaults(SettingsContext* ctx) {
    if (!ctx) return 0;
    LPCWSTR printer = CmnGetPrinterName(ctx);
    auto* path = static_cast<LPWSTR>(StgAllocZero(kCch * sizeof(WCHAR)));
    auto* code = static_cast<LPWSTR>(StgAllocZero(kCch * sizeof(WCHAR)));
    auto* text = static_cast<LPWSTR>(StgAllocZero(kCch * sizeof(WCHAR)));
    int result = 0;
    if (path && code && text && printer && printer[0] && CmnBuildSettingsPath(path, kCch, u"Vinsk.ini", ctx)) {
        int mode = 0;
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
            CmnIniGetString(printer, u"UserCode", u"", text, kCch, path);
            if (text[0]) {
                mode = CmnIniGetInt(printer, u"UserCode", 0, path);
                CmnIniGetString(printer, u"UserCodeString", u"", code, kCch, path);
            } else {
                CmnIniGetString(u"QUARN UserCode", u"MRUUserCode", u"", code, kCch, path);
                CmnIniWriteString(printer, u"UserCode", u"0", path);
                CmnIniWriteString(printer, u"UserCodeString", code, path);
            }
        } else {
            CmnIniWriteString(printer, u"UserCode", u"0", path);
            CmnIniWriteString(printer, u"UserCodeString", u"", path);
            CmnIniWriteString(u"QUARN UserCode", u"MRUUserCode", u"", path);
        }
        int fixed = CmnIniGetInt(printer, u"UserCodeFIX", 0, path);
        StgSetItemValue(ctx, QDV_qdmLogCodeUse, uint64_t(LONG(mode)));
        if (ItemDescriptor* item = StgFindItem(ctx, QDV_qdmLogCode)) StgWriteItemText(ctx, item, code);
        if (ItemDescriptor* item = StgFindItem(ctx, QDV_qdmDllLogCode)) StgWriteItemText(ctx, item, code);
        if (BYTE* dm = DmGetContextDevmode(ctx)) dm[1228] = BYTE(fixed);
        result = 1;
    }
    StgFree(path);
    StgFree(code);
    StgFree(text);
    return result;
}

int StgApplyUserCodeDefaults(SettingsContext* ctx) {
    if (!StgConstFalse()) return 1;
    if (StgIsServedPrinter(ctx) && StgGetItemValue(ctx, QDV_qdmServerLogCode, nullptr) != 0) return 1;
    return StgLoadUserCodeDefaults(ctx);
}

// ---- Item fix-ups ----

void StgFixFinisherNoPunch(int finisherCode, SettingsContext* ctx) {
    if (StgGetItemValue(ctx, QDV_qdmLanguageID, nullptr) == 0) return;
    if (finisherCode == 0 && StgGetItemValue(ctx, QDV_qdmOutputOptionTypeFin2000, nullptr) != 0)
        StgSetItemValue(ctx, QDV_qdmOutputOptionTypeFin2000NoPunch, 1);
    StgSetItemValue(ctx, QDV_qdmOutputOptionTypeFin2000, 0);
}

void StgMapOneStepSource(WORD itemId, int replyValue, int* outFlag, SettingsContext* ctx) {
    if (itemId != QDV_qdmSourceOptionType1Step || replyValue != kOneStepReply) return;
    StgSetItemValue(ctx, QDV_qdm1StepOptionNum, 1);
    if (outFlag) *outFlag = 1;
}

void StgSetDefaultOptionText(SettingsContext* ctx) {
    ItemDescriptor* item = StgFindItem(ctx, QDV_qdmOther);
    if (!item) return;
    bool first = StgGetItemValue(ctx, QDV_qdmDriverType, nullptr) == 0;
    StgWriteItemText(ctx, item, first ? u"8703870207d014" : u"8702870207d014");
}
