// When the device option query runs, and the provider: loaded from the driver folder
// around every query and probe, its table filled by its entry, its sessions always
// closed again.
#include <cstdio>
#include <cstring>

#include "common/persist/bid_query.h"
#include "common/settings/dm_public_fields.h"
#include "common/settings/stg_rules.h"
#include "common/system/system_internal.h"
#include "data/item_ids.h"

namespace {

constexpr char16_t kProvider[] = u"Solva64.dll";
constexpr char16_t kOldProvider[] = u"Uvra32.dll";
constexpr char kProviderEntry[] = "QuarnInitializeBidiApiV2W";
constexpr DWORD kModelNameChars = 33;

// The provider of one query or probe. Each holds a table of its own, so queries of
// several threads never call through another query's entries.
struct Provider {
    HMODULE module = nullptr;
    BidiApiTable api{};

    ~Provider() {
        if (module) FreeLibrary(module);
    }
    // Loaded, its entry found and the table filled with every entry the query calls.
    bool Load(SettingsContext* ctx, DWORD flags) {
        if ((flags & BID_FLAG_OLD_PROVIDER) && CmnIsWin9x()) {
            module = LoadLibraryW(kOldProvider);
        } else {
            LPWSTR path = CmnGetDriverFilePath(ctx, kProvider);
            if (!path || !path[0]) return false;
            module = LoadLibraryW(path);
        }
        if (!module) return false;
        auto init = cmn::ProcAs<PFN_QuarnInitializeBidiApiV2W>(module, kProviderEntry);
        if (!init || !init(&api)) return false;
        return api.open && api.close && api.beginQuery && api.retargetQuery && api.modelName && api.answerByCode &&
               api.value;
    }
};

// An open session, closed when the query ends.
struct Session {
    const BidiApiTable* api;
    HANDLE handle = nullptr;
    bool open = false;
    bool refused = false;  // the call failed (rather than answering without a session)
    explicit Session(const BidiApiTable* a) : api(a) {}
    ~Session() {
        if (open) api->close(handle);
    }
    bool Open(SettingsContext* ctx) {
        DWORD opened = 0;
        LPWSTR printer = CmnGetPrinterName(ctx);
        BOOL ok = api->open(printer ? printer : u"", &handle, &opened);
        refused = !ok;
        open = ok && opened;
        return open;
    }
};

bool IsDrivePath(LPCWSTR path) {
    if (!path) return false;
    WCHAR c = path[0];
    return ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) && path[1] == u':' && path[2] == u'\\';
}

DWORD QueryFlags(SettingsContext* ctx, DWORD flags) {
    if (flags & BID_FLAG_VERSIONS_ONLY) return BIDI_QUERY_VERSIONS;
    DWORD q = BIDI_QUERY_OPTIONS;
    if (PrsIsCustomMediaInForce(ctx) && StgIsGlobalFeatureOn(11)) q |= BIDI_QUERY_CUSTOM_MEDIA;
    return q;
}

// Steps through the model lists "Models1", "Models2" ... of the model INI. Answers
// whether the query may go on.
bool ModelMatches(SettingsContext* ctx, LPCWSTR deviceModel) {
    // With the model check off the device's model name plays no part.
    if (!DevIsBidiModelCheckOn(ctx)) return true;
    LPCWSTR driver = CmnGetDriverName(ctx);
    LPCWSTR ini = CmnGetModelIniPath(ctx);
    if (!driver || !ini) return false;
    WCHAR value[kModelNameChars];
    for (unsigned n = 1;; ++n) {
        WCHAR section[24];
        char narrow[24];
        snprintf(narrow, sizeof narrow, "Models%u", n);
        for (size_t i = 0; i < sizeof narrow; ++i) section[i] = WCHAR(narrow[i]);
        value[0] = 0;
        CmnIniGetString(section, driver, u"", value, kModelNameChars, ini);
        if (!value[0]) {
            if (n > 1) return false;
            break;
        }
        if (std::u16string_view(deviceModel) == std::u16string_view(value)) return true;
    }
    LPCWSTR own = ctx->state->modelName;
    return std::u16string_view(deviceModel) == std::u16string_view(own);
}

void EmptyVersionItems(SettingsContext* ctx) {
    for (WORD id : {QDV_qdmSystemVersion, QDV_qdmEmulationVersion})
        if (ItemDescriptor* item = StgFindItem(ctx, id)) StgWriteItemText(ctx, item, u"");
}

}  // namespace

void BidRecordError(SettingsContext* ctx, DWORD error) {
    if (CmnGetFlavour() == CMN_FLAVOUR_UI) return;
    if (ctx && ctx->state && ctx->state->apiHandle) ctx->state->apiHandle->lastError = BidMapError(error);
}

BOOL BidIniSwitchOn(SettingsContext* ctx, LPCWSTR key) {
    if (!ctx || !key) return FALSE;
    LPWSTR path = CmnGetSettingsIniPath(ctx);
    if (!IsDrivePath(path)) return FALSE;
    LPWSTR section = CmnGetUiLanguageCode(ctx);
    if (!section) return FALSE;
    return CmnIniGetInt(section, key, 1, path) == 1 ? TRUE : FALSE;
}

BOOL BidIsModelSupported(SettingsContext* ctx) { return BidIniSwitchOn(ctx, u"bIsBIDISupportForVDLX"); }

BOOL DevIsBidiModelCheckOn(SettingsContext* ctx) { return BidIniSwitchOn(ctx, u"bIsBIDISupportForVDLXModel"); }

int BidUpdateSupportFlag(SettingsContext* ctx) {
    if (BidIsModelSupported(ctx))
        DmSetBidiActive(ctx);
    else
        DmClearBidiActive(ctx);
    return 1;
}

int BidRefreshDeviceOptions(SettingsContext* ctx, BOOL queryWanted) {
    if (!ctx) return 0;
    bool stored = StgIsServedPrinter(ctx) || !BidIniHasFlag(ctx) ? BidPrinterFlagOn(ctx->printer, ctx)
                                                                 : BidIniFlagOn(ctx);
    if (stored) return BidUpdateSupportFlag(ctx);
    if (queryWanted) return BidQueryDeviceQuiet(ctx);
    DmClearBidiActive(ctx);
    return 0;
}

int BidQueryDeviceQuiet(SettingsContext* ctx) {
    DWORD flags = CmnGetFlavour() == CMN_FLAVOUR_UI ? BID_FLAG_NO_OLD_PROVIDER : BID_FLAG_OLD_PROVIDER;
    return BidQueryDeviceConfiguration(ctx, nullptr, flags);
}

void* BidNoSavedState(SettingsContext*, void*) { return nullptr; }

int BidQueryDeviceForState(SettingsContext* ctx, void* state) {
    BidNoSavedState(ctx, state);
    return BidQueryDeviceConfiguration(ctx, state, BID_FLAG_STATE);
}

int BidProbeApiProvider(SettingsContext* ctx, DWORD flags) {
    if (!ctx) return 0;
    Provider provider;
    if (!provider.Load(ctx, flags)) return 0;
    Session session(&provider.api);
    if (session.Open(ctx)) return 1;
    // The device refused the session: its reason is what the caller may learn.
    if (session.refused) BidRecordError(ctx, GetLastError());
    return 0;
}

int BidRunDeviceQuery(DWORD, DWORD flags, SettingsContext* ctx) {
    if (!ctx || !ctx->state) return 0;
    if (!StgReadModelsKey(ctx)) return 0;
    Provider provider;
    if (!provider.Load(ctx, flags)) return 0;
    const BidiApiTable* api = &provider.api;
    Session session(api);
    if (!session.Open(ctx)) {
        if (session.refused) BidRecordError(ctx, GetLastError());
        return 0;
    }
    WCHAR model[kModelNameChars + 1] = {};
    if (!api->modelName(session.handle, 0, model, kModelNameChars)) {
        BidRecordError(ctx, GetLastError());
        return 0;
    }
    model[kModelNameChars - 1] = 0;
    if (!ModelMatches(ctx, model)) return 0;
    HANDLE query = nullptr;
    uint64_t reserved = 0;
    if (!api->beginQuery(session.handle, &query, QueryFlags(ctx, flags), &reserved)) {
        DWORD error = GetLastError();
        if (error != BIDI_PARTIAL_ERROR) {
            BidRecordError(ctx, error);
            return 0;
        }
    }
    if (flags & BID_FLAG_VERSIONS_ONLY) return BidReadDeviceExtras(api, session.handle, query, ctx);
    return BidReadDeviceOptions(api, session.handle, query, ctx);
}

int BidQueryDeviceConfiguration(SettingsContext* ctx, void*, DWORD flags) {
    if (!ctx || !ctx->state) return 0;
    if ((StgIsGlobalFeatureOn(0) || StgIsGlobalFeatureOn(7)) && BidRemoteLinkState(ctx) == 1) return 1;
    int result = 0;
    if (!BidIsModelSupported(ctx)) {
        DmClearBidiActive(ctx);
        result = 1;
    } else if (StgIsBidiEnabledPrinter(ctx) && BidProbeApiProvider(ctx, flags)) {
        if (BidRunDeviceQuery(0, flags, ctx)) {
            BidWriteBidiFlag(ctx->printer, 1, ctx);
            BidWriteBidiFunc(ctx->printer, DWORD(DmGetBidiFunc(ctx)), ctx);
            DmSetBidiActive(ctx);
            if (BidHasPrinterFlag(ctx))
                BidDeleteIniSection(ctx);
            else if (!StgIsServedPrinter(ctx))
                BidSaveIniSettings(ctx);
            result = 1;
        } else {
            DmClearBidiActive(ctx);
        }
    } else {
        DmClearBidiActive(ctx);
    }
    if (result == 0) EmptyVersionItems(ctx);
    return result;
}
