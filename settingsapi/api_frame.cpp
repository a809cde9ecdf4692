// The frame of the driver API: the process-wide levels, the status and capability
// tables with their lookups, the supported-id sets, the handle table and the
// per-handle last error.
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "settingsapi/api.h"

namespace {

// ---- Levels and supported sets (process-wide, shared by every handle) ----

struct ApiState {
    LONG activeLevel = 3;
    LONG requestedLevel = API_LEVEL_MAX;
    BYTE supportedCaps[API_SET_BYTES] = {};
    BYTE supportedStatus[API_SET_BYTES] = {};
};
ApiState g_api;

constexpr int kStatusFirst = 79;   // rows of the first status range
constexpr int kStatusSecond = 13;  // ids 257-269
constexpr int kCapsFirst = 127;
constexpr int kCapsSecond = 26;    // ids 257-282
constexpr long kSecondBase = 257;

struct Tables {
    StatusRecord status[kStatusFirst + kStatusSecond];
    uint16_t named[kStatusFirst + kStatusSecond];  // the handlers each status row names
    CapsRecord caps[kCapsFirst + kCapsSecond + 1];
    int capsCount = 0;
};

// The handlers a status row says it has, from the handler rows of its id.
void BindStatusHandlers(StatusRecord& r, uint16_t has) {
    for (const StatusHandlerRows* rows :
         {&kApiPaperStatusHandlers, &kApiMethodStatusHandlers, &kApiLayoutStatusHandlers, &kApiWatermarkStatusHandlers,
          &kApiOutputStatusHandlers, &kApiPrintoutStatusHandlers, &kApiColourStatusHandlers, &kApiQualityStatusHandlers,
          &kApiPageTextStatusHandlers, &kApiJobStatusHandlers, &kApiCoverStatusHandlers, &kApiSubItemStatusHandlers}) {
        for (const StatusHandlerRow& row : *rows) {
            if (row.id != r.id) continue;
            if (has & kApiHasSet) r.set = row.set;
            if (has & kApiHasVerify) r.verify = row.verify;
            if (has & kApiHasGet) r.get = row.get;
        }
    }
}

// The records made once from the static rows; a status row's handlers are bound
// from the handler rows of its id, a capability row's by the answer the row names
// (ApiCapsHandlerFor).
Tables& GetTables() {
    static Tables tables = [] {
        Tables t{};
        int n = 0;
        const ApiStatusRow* rows = TblApiStatusRows(&n);
        for (int i = 0; i < n && i < kStatusFirst + kStatusSecond; ++i) {
            StatusRecord& r = t.status[i];
            r.id = rows[i].id;
            r.on = rows[i].on;
            r.version = rows[i].version;
            r.mainItem = rows[i].mainItem;
            memcpy(r.watched, rows[i].watched, sizeof r.watched);
            t.named[i] = rows[i].handlers;
            BindStatusHandlers(r, rows[i].handlers);
        }
        const ApiCapsRow* caps = TblApiCapsRows(&n);
        for (int i = 0; i < n && i < kCapsFirst + kCapsSecond + 1; ++i) {
            t.caps[i] = CapsRecord{caps[i].id, caps[i].on, 1, caps[i].item, ApiCapsHandlerFor(&caps[i])};
        }
        t.capsCount = n;
        return t;
    }();
    return tables;
}

// Every handler that the row of a status names is bound; a row that names none (a
// status without handlers) is complete as it stands.
bool StatusComplete(const Tables& t, const StatusRecord* r) {
    const uint16_t named = t.named[r - t.status];
    return (!(named & kApiHasSet) || r->set) && (!(named & kApiHasVerify) || r->verify) &&
           (!(named & kApiHasGet) || r->get);
}

const ApiLevelLimit& LimitRow(LONG level) {
    if (level < 0) level = 0;
    if (level > API_LEVEL_MAX) level = API_LEVEL_MAX;
    return TblApiLevelLimits()[level];
}

// ---- Handles ----

struct HandleSlot {
    ApiHandle handle;
    SettingsContext* ctx;
};

std::mutex g_handleLock;
HandleSlot* g_slots = nullptr;
size_t g_slotCount = 0;
size_t g_slotCapacity = 0;
ApiHandle g_nextHandle = 1;

}  // namespace

// ---- Id sets ----

bool ApiIdInSet(const BYTE* set, DWORD size, long id) {
    uint32_t byte;
    BYTE mask;
    return set && ApiIdBit(id, &byte, &mask) && byte < size && (set[byte] & mask);
}

void ApiAddIdToSet(BYTE* set, DWORD size, long id) {
    uint32_t byte;
    BYTE mask;
    if (set && ApiIdBit(id, &byte, &mask) && byte < size) set[byte] |= mask;
}

// ---- Levels ----

LONG ApiGetActiveLevel(void) { return g_api.activeLevel; }
LONG ApiGetRequestedLevel(void) { return g_api.requestedLevel; }
void ApiSetActiveLevel(LONG level) { g_api.activeLevel = level; }
void ApiSetRequestedLevel(LONG level) { g_api.requestedLevel = level; }
DWORD ApiGetIdSetSize(void) { return g_api.activeLevel < 6 ? 32 : 64; }

LONG ApiGetStatusLimit(int range) {
    if (range < 0 || range > 1) return 0;
    return LimitRow(g_api.activeLevel).status[range];
}

LONG ApiGetCapsLimit(int range) {
    if (range == 2) return 1;
    if (range < 0 || range > 1) return 0;
    return LimitRow(g_api.activeLevel).caps[range];
}

// ---- Table lookups ----

StatusRecord* ApiFindStatusRecord(long id) {
    Tables& t = GetTables();
    long first = ApiGetStatusLimit(0);
    if (first > kStatusFirst) first = kStatusFirst;  // no row beyond id 79
    if (id >= 1 && id <= first) return &t.status[id - 1];
    if (id >= kSecondBase && id <= ApiGetStatusLimit(1) && id < kSecondBase + kStatusSecond)
        return &t.status[kStatusFirst + (id - kSecondBase)];
    return nullptr;
}

CapsRecord* ApiFindExtraCapsRecord(long id) {
    Tables& t = GetTables();
    for (int i = kCapsFirst + kCapsSecond; i < t.capsCount; ++i) {
        if (long(t.caps[i].id) == id) return &t.caps[i];
    }
    return nullptr;
}

CapsRecord* ApiFindCapsRecord(long id) {
    Tables& t = GetTables();
    if (id == 0) return nullptr;
    if (id >= 1 && id <= ApiGetCapsLimit(0) && id <= kCapsFirst) return &t.caps[id - 1];
    if (id >= kSecondBase && id <= ApiGetCapsLimit(1) && id < kSecondBase + kCapsSecond)
        return &t.caps[kCapsFirst + (id - kSecondBase)];
    return ApiFindExtraCapsRecord(id);
}

const BYTE* ApiGetBuildIdMask(int kind) {
    // Made afresh on each call: a build feature may be switched in tests.
    static thread_local BYTE masks[2][API_SET_BYTES];
    BYTE* mask = masks[kind == 1 ? 1 : 0];
    memset(mask, 0, API_SET_BYTES);
    for (const ApiIdMaskRow* r = TblApiIdMaskRows(); r->first; ++r) {
        if ((r->status ? 1 : 0) != (kind == 1 ? 1 : 0)) continue;
        if (r->feature >= 0 && !StgIsFeatureOn(nullptr, WORD(r->feature), 0)) continue;
        for (long id = r->first; id <= r->last; ++id) ApiAddIdToSet(mask, API_SET_BYTES, id);
    }
    return mask;
}

BOOL ApiIsSupported(int kind, long id) {
    if (kind == 0 && id != 0 && ApiFindExtraCapsRecord(id)) return TRUE;
    return ApiIdInSet(kind == 1 ? g_api.supportedStatus : g_api.supportedCaps, API_SET_BYTES, id) ? TRUE : FALSE;
}

// An id is offered when its record is found at the active level and on, the build
// offers it, and the record answers: a status row's handlers are all bound, a
// capability row has its answer.
void ApiBuildSupportedSets(void) {
    const Tables& t = GetTables();
    memset(g_api.supportedCaps, 0, API_SET_BYTES);
    memset(g_api.supportedStatus, 0, API_SET_BYTES);
    BYTE capsMask[API_SET_BYTES], statusMask[API_SET_BYTES];
    memcpy(capsMask, ApiGetBuildIdMask(0), API_SET_BYTES);
    memcpy(statusMask, ApiGetBuildIdMask(1), API_SET_BYTES);
    for (long id = 1; id <= 282; ++id) {
        const CapsRecord* r = ApiFindCapsRecord(id);
        if (r && r->on && r->id == DWORD(id) && r->handler && ApiIdInSet(capsMask, API_SET_BYTES, id))
            ApiAddIdToSet(g_api.supportedCaps, API_SET_BYTES, id);
    }
    for (long id = 1; id <= 269; ++id) {
        const StatusRecord* r = ApiFindStatusRecord(id);
        if (r && r->on && StatusComplete(t, r) && ApiIdInSet(statusMask, API_SET_BYTES, id))
            ApiAddIdToSet(g_api.supportedStatus, API_SET_BYTES, id);
    }
}

DWORD ApiGetSupportedStatusSet(BYTE* buffer) {
    DWORD size = ApiGetIdSetSize();
    if (!buffer) return size;
    memset(buffer, 0, size);
    for (long id = 1; id <= ApiGetStatusLimit(0); ++id) {
        if (ApiIsSupported(1, id)) ApiAddIdToSet(buffer, size, id);
    }
    for (long id = kSecondBase; id <= ApiGetStatusLimit(1); ++id) {
        if (ApiIsSupported(1, id)) ApiAddIdToSet(buffer, size, id);
    }
    return size;
}

// ---- Last error ----

namespace {
ApiHandleRecord* RecordOf(SettingsContext* ctx) { return ctx && ctx->state ? ctx->state->apiHandle : nullptr; }
}  // namespace

BOOL ApiSetLastError(SettingsContext* ctx, DWORD code) {
    ApiHandleRecord* rec = RecordOf(ctx);
    if (!rec || g_api.activeLevel <= 8) return FALSE;
    rec->lastError = code;
    return TRUE;
}

LONG ApiGetLastError(SettingsContext* ctx) {
    ApiHandleRecord* rec = RecordOf(ctx);
    if (!rec || g_api.activeLevel <= 8) return -1;
    return LONG(rec->lastError);
}

// ---- The handle table ----

namespace {

// Adds a context; its new handle, or 0 without memory.
ApiHandle AddHandle(SettingsContext* ctx) {
    std::lock_guard<std::mutex> hold(g_handleLock);
    if (g_slotCount == g_slotCapacity) {
        size_t capacity = g_slotCapacity ? g_slotCapacity * 2 : 8;
        auto* grown = new (std::nothrow) HandleSlot[capacity];
        if (!grown) return 0;
        if (g_slotCount) memcpy(grown, g_slots, g_slotCount * sizeof(HandleSlot));
        delete[] g_slots;
        g_slots = grown;
        g_slotCapacity = capacity;
    }
    // Values are never issued twice while the counter lasts; 0 is skipped.
    ApiHandle handle = g_nextHandle++;
    if (g_nextHandle == 0) g_nextHandle = 1;
    g_slots[g_slotCount++] = HandleSlot{handle, ctx};
    return handle;
}

void RemoveContext(SettingsContext* ctx) {
    std::lock_guard<std::mutex> hold(g_handleLock);
    for (size_t i = 0; i < g_slotCount; ++i) {
        if (g_slots[i].ctx == ctx) {
            g_slots[i] = g_slots[--g_slotCount];
            break;
        }
    }
    // The table goes with its last handle, so that an unloaded module leaves nothing.
    if (g_slotCount == 0) {
        delete[] g_slots;
        g_slots = nullptr;
        g_slotCapacity = 0;
    }
}

}  // namespace

SettingsContext* ApiContextOfHandle(ApiHandle handle) {
    if (!handle) return nullptr;
    std::lock_guard<std::mutex> hold(g_handleLock);
    for (size_t i = 0; i < g_slotCount; ++i) {
        if (g_slots[i].handle == handle) return g_slots[i].ctx;
    }
    return nullptr;
}

ApiHandle ApiHandleOfContext(SettingsContext* ctx) {
    if (!ctx) return 0;
    std::lock_guard<std::mutex> hold(g_handleLock);
    for (size_t i = 0; i < g_slotCount; ++i) {
        if (g_slots[i].ctx == ctx) return g_slots[i].handle;
    }
    return 0;
}

ApiHandle ApiRegisterContext(SettingsContext* ctx) { return AddHandle(ctx); }
void ApiForgetContext(SettingsContext* ctx) { RemoveContext(ctx); }
