// The remote-configuration client: on a terminal server, a printer shown for the
// remote machine of a user takes its settings files, printer data and DEVMODE from that
// machine through the remote-configuration module of the system folder.
#pragma once

#include "common/persist/persist.h"
#include "common/settings/settings.h"
#include "interfaces/varidad_api.h"

#define RCF_ANSI_PATH_BYTES 260
#define RCF_PATH_CCH 260

// One use of the remote-configuration module: its entries, the served printer's name
// and the connection. The printer-data part is what the common library's loader reads.
struct RcfLink {
    TolRegFileGetSizeFn TolRegFileGetSize;
    void* TolRegFileGetData;
    TolGetPrinterDataFn TolGetPrinterData;
    TolGetPrinterDataSizeFn TolGetPrinterDataSize;
    TolDevmodeFn TolDevmode;
    TolDevmodeSizeFn TolDevmodeSize;
    TolSetDevmodeFn TolSetDevmode;
    void* TolSaveDevmodeClear;
    TolGetDataFileFn TolGetDataFile;
    TolPrintConfigDisConnectFn TolPrintConfigDisConnect;
    TolPrintConfigConnectFn TolPrintConfigConnect;
    TolPrintConfigConnectExFn TolPrintConfigConnectEx;
    TolSaveInformationClearFn TolSaveInformationClear;
    TolClientOSTypeFn TolClientOSType;
    TolGetServerTypeFn TolGetServerType;
    HMODULE module;
    BYTE serverType;
    BYTE serverData[TOL_BLOCK_BYTES];
    BYTE connectionData[TOL_BLOCK_BYTES];
    OSVERSIONINFOW remoteOs;
    char remotePathA[RCF_ANSI_PATH_BYTES];
    char localPathA[RCF_ANSI_PATH_BYTES];
    // Connection, server type and the served printer's name (UTF-16 and ANSI).
    RemoteConfigLink prs;
};

// Feature 7: VARIDAD.dll and RcfRefresh; feature 0: DAVEZER.dll and RcfRefreshLegacy.
// 0 unless that global feature is on; the second argument is not read.
int RcfDispatchRefresh(DWORD feature, DWORD unused, SettingsContext* ctx);
// 1 on a terminal server where the remote-configuration component is present.
int RcfIsAvailable(SettingsContext* ctx);
// The link zeroed, the module loaded and its entries looked up (fifteen, twelve for the
// legacy module): 1 only when every one was found.
int RcfLoadModule(RcfLink* link, SettingsContext* ctx);
int RcfLoadModuleLegacy(RcfLink* link, SettingsContext* ctx);
void RcfUnloadModule(RcfLink* link);

// The name made safe for a file name (InstMakeSafeFileName): the characters
// " * / < > ? \ | taken out, trailing dots and blanks dropped; 0 for a name that is
// then unusable or did not end within limit characters (a longer name is left as it is).
int RcfCleanFileName(LPWSTR name, DWORD limit);
// 1 for a file name of the remote machine that may name a file of a local folder as
// it stands: InstMakeSafeFileName accepts it and changes nothing.
int RcfIsUsableFileName(LPCWSTR name);
// The printer folder: the common settings folder, "\", the cleaned printer name (a name
// of 260 characters or more is refused); for the legacy refresh the common settings
// folder's "vdlx".
// The path's length in characters, 0 on failure (buffer: RCF_PATH_CCH characters).
DWORD RcfGetPrinterFolder(LPWSTR buffer, SettingsContext* ctx);
DWORD RcfGetLegacyFolder(LPWSTR buffer, SettingsContext* ctx);
// The common settings folder made sure of, then the folder created. 1 when it is there.
int RcfCreatePrinterFolder(SettingsContext* ctx);
int RcfCreateLegacyFolder(SettingsContext* ctx);
// The per-printer copy INI: the printer folder and the settings INI's file name.
DWORD RcfGetCopyIniPath(LPWSTR buffer, SettingsContext* ctx);

// One file fetched from the remote path to the local path; a remote file of size 0
// makes an empty local file in place of any older copy. 1 when the local file is the
// remote one.
int RcfFetchFile(RcfLink* link, LPCWSTR remotePath, LPCWSTR localPath, LPCWSTR fileName);
// The local file emptied (created when missing); a path beginning "%SYSTEMDRIVE%" is
// on the system drive. 1 when it is there and empty.
int RcfCreateEmptyLocalFile(LPCWSTR localPath);
// The fetched settings copied from the copy INI into the printer's own settings INI,
// then the presets and qualities saved into their local files. 0 when the settings INI
// is the shared one of the common settings folder.
int RcfApplyServerSettings(RcfLink* link, SettingsContext* ctx);
// Each fetched file's import step on its copy in the printer folder. 1 when all ran.
int RcfImportFetchedFiles(RcfLink* link, SettingsContext* ctx);

// Whether the printer's install stamps are current: 1 with code 0 current, code 1 when
// the install state must be renewed first. A test may put another answer in place.
typedef int (*RcfStampCheckFn)(HANDLE printer, DWORD* code);
void RcfSetStampCheck(RcfStampCheckFn check);

// ---- What the set-up and the sheets call ----

// 1 when the served printer's files were synchronised; 0: nothing to synchronise.
int RcfSyncServerFiles(SettingsContext* ctx);
int RcfRefresh(SettingsContext* ctx);
int RcfRefreshLegacy(SettingsContext* ctx);
int RcfClearServerInformation(SettingsContext* ctx);
// buffer: DmGetDevmodeSize bytes; serverType may be null.
int RcfFetchServerDevmode(SettingsContext* ctx, void* buffer, BYTE* serverType);
