// Entry point of the settings module for outside programs and the exports of its
// driver API. Every export refuses handle 0 before doing anything, and no C++
// exception leaves an export: a failure inside answers the export's failure result.
#include "common/modeldata/model_image.h"
#include "settingsapi/api.h"
#include "settingsapi/vdlxexc_api.h"

namespace {

BOOL ExcDllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        CmnProcessAttach();
    } else if (reason == DLL_PROCESS_DETACH) {
        CmnProcessDetach();
    }
    return TRUE;
}

// The context of a handle for a status call, or null: an id outside the supported
// status set stores error 2 on the handle.
SettingsContext* StatusContext(DWORD handle, DWORD id) {
    SettingsContext* ctx = ApiContextOfHandle(handle);
    if (ctx && !ApiIsSupported(1, long(id))) {
        ApiSetLastError(ctx, API_ERROR_UNSUPPORTED);
        return nullptr;
    }
    return ctx;
}

}  // namespace

VDLX_DLL_ENTRY(ExcDllMain)

EXCAPI LONG WINAPI VDLXDrvCheckAPIVer(LPCSTR printerName) noexcept {
    return ApiCheckApiVersion(printerName);
}

EXCAPI DWORD WINAPI VDLXDrvEnable(LPCSTR printerName) noexcept {
    if (!printerName || !printerName[0]) return 0;
    ApiCheckApiVersion(printerName);
    // The supported sets follow the requested level, whatever level is active.
    const LONG active = ApiGetActiveLevel();
    ApiSetActiveLevel(ApiGetRequestedLevel());
    ApiBuildSupportedSets();
    ApiSetActiveLevel(active);
    return ApiOpenHandle(printerName);
}

EXCAPI BOOL WINAPI VDLXDrvInit(DWORD handle, const DWORD* information) noexcept {
    if (!handle || !information || !ApiContextOfHandle(handle)) return FALSE;
    const LONG caller = LONG(information[1]);
    const LONG requested = ApiGetRequestedLevel();
    ApiSetActiveLevel(caller < requested ? caller : requested);
    return TRUE;
}

EXCAPI BOOL WINAPI VDLXDrvDisable(DWORD handle) noexcept {
    if (SettingsContext* ctx = ApiContextOfHandle(handle)) ApiCloseContext(ctx);
    return TRUE;
}

EXCAPI LONG WINAPI VDLXDrvGetLastError(DWORD handle) noexcept {
    return ApiGetLastError(ApiContextOfHandle(handle));
}

EXCAPI LONG WINAPI VDLXDrvGetDevmode(DWORD handle, DWORD flags, void* output) noexcept {
    SettingsContext* ctx = ApiContextOfHandle(handle);
    return ctx ? ApiGetDevmode(ctx, flags, output) : -1;
}

EXCAPI LONG WINAPI VDLXDrvGetDevmodeEx(DWORD handle, DWORD flags, void* output, const void* input) noexcept {
    SettingsContext* ctx = ApiContextOfHandle(handle);
    if (!ctx) return -1;
    if (flags & (API_DM_DEFAULTS | API_DM_CURRENT | API_DM_FIXED_RES)) return ApiGetDevmode(ctx, flags, output);
    if (flags != API_DM_MERGE) {
        ApiSetLastError(ctx, API_ERROR_FLAGS);
        return -1;
    }
    if (!input) {
        ApiSetLastError(ctx, API_ERROR_NO_RECORD);
        return -1;
    }
    return ApiMergeDevmode(ctx, output, input);
}

EXCAPI BOOL WINAPI VDLXDrvSaveQualityData(DWORD handle) noexcept {
    return ApiSaveQualityData(ApiContextOfHandle(handle));
}

EXCAPI BOOL WINAPI VDLXDrvRestoreQualityData(DWORD handle) noexcept {
    return ApiRestoreQualityData(ApiContextOfHandle(handle));
}

EXCAPI LONG WINAPI VDLXDrvGetCaps(DWORD handle, DWORD id, void* buffer) noexcept {
    // The bulk block's two ids come before any capability lookup; a block outlives
    // the handle it was built for.
    if (id == API_CAPS_FREE_BLOCK) return handle ? ApiCapsFreeBlock(ApiContextOfHandle(handle), id, buffer) : -1;
    SettingsContext* ctx = ApiContextOfHandle(handle);
    if (!ctx) return -1;
    if (id == API_CAPS_BUILD_BLOCK) return ApiCapsBuildBlock(ctx, id, buffer);
    return ApiGetCaps(ctx, id, buffer);
}

EXCAPI LONG WINAPI VDLXDrvSetStatus(DWORD handle, DWORD id, void* record, BYTE* changed, DWORD mode) noexcept {
    SettingsContext* ctx = StatusContext(handle, id);
    if (!ctx) return -1;
    return ApiSetStatus(ctx, long(id), record, changed, mode);
}

EXCAPI LONG WINAPI VDLXDrvGetStatus(DWORD handle, DWORD id, void* record, DWORD version) noexcept {
    SettingsContext* ctx = StatusContext(handle, id);
    if (!ctx) return -1;
    return ApiGetStatus(ctx, long(id), record, version);
}
